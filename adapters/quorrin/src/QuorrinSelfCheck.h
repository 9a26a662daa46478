// The tests of the self-check entry on the mesh it has built from its soup.
#pragma once

#include "QuorrinSoup.h"

namespace quorrin {

// The first fault of `m`, or null: faces that cross, and for a solid an
// open mesh or one that does not bound a volume facing outward. `m` must be
// a valid triangle mesh without degenerate faces, as the self-check entry
// builds it.
const char* checkedMeshFault(const Mesh& m, bool solid);

// Whether two faces of `m` cross or a face has no area (collinear corners);
// `m` a valid triangle mesh.
bool meshCrossesItself(const Mesh& m);

} // namespace quorrin
