#pragma once
// How a reader puts an entity it made into the host's database: its base
// properties, its layer, the database, the GUID index and the list of what
// the load added, in that order, written once for every reader.
#include "LoadHost.h"

#include <functional>
#include <string>
#include <vector>

// Which base properties an added entity is given.
enum class EntityProperties {
    kAll,      // GUID, code, name, show name and type code
    kGuidOnly, // the GUID alone; the entity's other properties stay
    kNone      // none: the GUID lives only in the index (and where beforeClose puts it)
};

// What an entity brings besides its code and name.
struct EntityExtras {
    EntityProperties properties = EntityProperties::kAll;
    std::wstring showName, typeCode;
    // Sees the added entity, still open, with the GUID the index took.
    std::function<void(VyDbEntity& entity, const std::wstring& guid)> beforeClose;
};

// Adds the entity to the host's database with its base properties (the
// GUID, `code` as number, `name`, the extras' show name and type code) and,
// when not null, the layer; registers the GUID (the index may replace a
// taken one: the entity then carries the replacement, and so does `guid`)
// and appends the id to `added`. guid "" takes a new one. On failure (no
// entity, no database, the database refused it) the entity is deleted and
// a null id answered.
DbObjectId AddLoadedEntity(LoadHost& host, VyDbEntity* entity, const std::wstring& code,
                           const std::wstring& name, const DbObjectId& layer, std::wstring& guid,
                           std::vector<DbObjectId>& added, const EntityExtras& extras = {});
