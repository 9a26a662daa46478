// The merged shared-vertex form of unshared faces as flat index triples,
// for callers that would only read a CGeoTriangleTopology's lists.
#pragma once

#include "StrandelExport.h"
#include "CGeoTriangle3d.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Vask {

// The points and index triples CGeoTriangleTopology::set(faces) followed by
// DuplicateRemoval(pointTol) would hold, without a list per face. False,
// both outputs empty, for more faces than the record can number.
STRANDEL_API bool mergedFaceTriples(const std::vector<CGeoTriangleFace>& faces, double pointTol,
                                    std::vector<CGeoPoint3d>& points,
                                    std::vector<std::array<int32_t, 3>>& tris);

// The same, given for each corner (three per face, in face order) the first
// corner with equal coordinates, the two zeros as one (as mergeExactWhenApart
// numbers them): the exact pass over the corners is then skipped. A
// numbering that does not fit the corners (wrong size, a corner naming a
// later one or one with other coordinates) is not used; an empty one is
// not given.
STRANDEL_API bool mergedFaceTriples(const std::vector<CGeoTriangleFace>& faces, double pointTol,
                                    const std::vector<uint32_t>& firstCorner,
                                    std::vector<CGeoPoint3d>& points,
                                    std::vector<std::array<int32_t, 3>>& tris);

// The corners of `faces` numbered by exact position (equal bits, the two
// zeros as one), three numbers per face in face order, and the count of
// numbers, when no two distinct corners lie as close as the merge of
// mergedFaceTriples at `pointTol` joins them: that merge then keeps every
// distinct corner, so these triples are its triples before it drops faces,
// with the points numbered otherwise. False, both outputs empty, when some
// corners lie that close or for more faces than the record can number.
STRANDEL_API bool exactFaceTriples(const std::vector<CGeoTriangleFace>& faces, double pointTol,
                                   std::vector<std::array<int32_t, 3>>& tris, size_t& points);

// Whether the points, taken as distinct, are each finite, on the merge's
// grid and no two of them as close as the merge of mergedFaceTriples at
// `pointTol` (a positive finite tolerance) joins them; then exactFaceTriples
// would keep each apart. False when some two are that close or equal, or
// the test cannot tell.
STRANDEL_API bool pointsApartForMerge(const std::vector<CGeoPoint3d>& points, double pointTol);

} // namespace Vask
