#pragma once
// What the cut-plane and cutting code share: the working database, its
// layers, and where an entity is drawn.
#include <vector>

#include "DbObjectId.h"
#include "GeoModelLoader.h"
#include "QnGeMatrix.h"
#include "vyplat/CString.h"

class VyDbDatabase;
class VyDbEntity;

namespace geocut {

VyDbDatabase* workingDatabase();
// The layer of exactly that name; null when none.
DbObjectId findLayer(const CString& name);
// The model entities on the layer, in database order.
std::vector<DbObjectId> entitiesOnLayer(const DbObjectId& layer);
// Erases the layer record when no entity uses it.
bool eraseLayerIfUnused(const DbObjectId& layer);
// Where the entity's stored points are drawn: its heft matrix, then its
// shape entity matrix (the one that moving it in the view changes).
QnGeMatrix placement(const VyDbEntity* entity);

} // namespace geocut
