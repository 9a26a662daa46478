#pragma once
// What the cut-plane and cutting code share besides the working database's
// layer helpers (GeoModelLoader.h): where an entity is drawn.
#include <vector>

#include "DbObjectId.h"
#include "GeoModelLoader.h"
#include "QnGeMatrix.h"
#include "vyplat/CString.h"

class VyDbDatabase;
class VyDbEntity;

namespace geocut {

// Where the entity's stored points are drawn: its heft matrix, then its
// shape entity matrix (the one that moving it in the view changes).
QnGeMatrix placement(const VyDbEntity* entity);

} // namespace geocut
