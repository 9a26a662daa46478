#pragma once
// Entity and layer helpers over the framework's working database. Each
// function opens what it needs by id, does its work and closes it again;
// an id that is null or does not open is passed over.
#include <DbObjectId.h>
#include <vyplat/CString.h>

#include <vector>

// Appends the id of every model entity.
void CollectAllEntityIds(std::vector<DbObjectId>& ids);
// Appends the ids of the visible model entities.
void CollectVisibleEntityIds(std::vector<DbObjectId>& ids);
// The model entities on a layer, in database order (ids emptied first).
int CollectEntityIdsOnLayer(std::vector<DbObjectId>& ids, const DbObjectId& layer);

// The first layer named exactly so (case counts); null when none.
DbObjectId FindLayerByName(const CString& name);
// Every layer record in table order, "0" included (ids emptied first).
int CollectLayerIds(std::vector<DbObjectId>& ids);
// Switches a layer off or on: 0 when the layer table does not open for
// write, else 1 (also when the record does not open).
int SetLayerOff(const DbObjectId& layer, bool off);
// 1 when the layer is off, and when it cannot be read as a layer.
int IsLayerOff(const DbObjectId& layer);
// Shows or hides entities; one on a switched-off layer is left as it is.
void SetEntitiesVisibility(const std::vector<DbObjectId>& ids, bool shown);
// Every layer but the engineering-geology model's switched off (or on
// again with off false).
void SetLayersOffExceptGeology(bool off);
