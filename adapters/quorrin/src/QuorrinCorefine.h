// The booleans' corefinement and the readying of their operands, run
// without CGAL's preconditions: the boolean entries have tested once what
// those would test in every call (see QuorrinCorefine.cpp).
#pragma once

#include "QuorrinSoup.h"

namespace quorrin {

// A closed mesh made ready for a boolean: the reason it cannot be used (it
// is open), or null; a closed mesh that does not bound a volume is turned
// so that it does. `m` must be a valid triangle mesh without isolated
// vertices, as soupToMesh builds it.
const char* solidReady(Mesh& m);

enum class BooleanOp { Union, Intersection, Difference };

enum class Corefined {
    Done,
    NotManifold,   // the result would not be a manifold
    CrossesItself, // an operand's faces along the cut cross or collapse
};

// `op` of two meshes that solidReady passed, into `out` (Difference: the
// second less the first). Both operands are corefined in place. Faces of
// an operand that the cut reaches and that cross faces of their own mesh,
// or have no area, refuse the operation; a crossing away from the other
// operand stays in the result as it was.
Corefined corefinedBoolean(BooleanOp op, Mesh& first, Mesh& second, Mesh& out);

} // namespace quorrin
