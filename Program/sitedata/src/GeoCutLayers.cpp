// Placement for the cut planes and the cuts.
#include "GeoCutsImpl.h"

#include "VyDbEntity.h"

namespace geocut {

QnGeMatrix placement(const VyDbEntity* entity)
{
    // In the framework's product the left matrix applies first.
    return entity->GetVyDbHeftEntityMartix() * entity->GetVyDbShapeEntityMartix();
}

} // namespace geocut
