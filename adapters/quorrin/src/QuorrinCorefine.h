// The booleans' corefinement and the readying of their operands, run
// without CGAL's preconditions: the boolean entries have tested once what
// those would test in every call (see QuorrinCorefine.cpp).
#pragma once

#include "QuorrinSoup.h"

#include <functional>

namespace quorrin {

// A closed mesh made ready for a boolean: the reason it cannot be used (it
// is open), or null; a closed mesh that does not bound a volume is turned
// so that it does. `m` must be a valid triangle mesh without isolated
// vertices, as soupToMesh builds it.
const char* solidReady(Mesh& m);

enum class BooleanOp { Union, Intersection, Difference };

enum class Corefined : char {
    Done,
    NotManifold, // the result would not be a manifold
    Unsound,     // the result, rounded to doubles, is not `sound`
    Unfinished,  // the corefinement found its own meshes inconsistent
    TooLong,     // the corefinement did not end in its time
};

// `op` of two meshes that solidReady passed and that were tested whole for
// faces crossing their own or without area, into `out` (Difference: the
// second less the first), on exact constructions in a child process with a
// deadline, the result's points then rounded to doubles. `place` moves the result's points to where
// they are kept; `sound` judges the result there (and may change it). One that it refuses has its
// faces without area and the slivers rounding tipped over mended, and is kept only if that leaves
// its volume as it was and `sound` then takes it.
Corefined corefinedBoolean(BooleanOp op, Mesh& first, Mesh& second, Mesh& out,
                           const std::function<void(Mesh&)>& place,
                           const std::function<bool(Mesh&)>& sound);

} // namespace quorrin
