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

// Faces as the points they were made from and three point numbers per face,
// the points numbered in order of first use.
struct FaceNumbering {
    std::vector<CGeoPoint3d> points;
    std::vector<std::array<uint32_t, 3>> faces;
};

// The numbering of faces made from `points` (x, y, z each) by the index
// triples `idx` (three per face, each below the point count): the points
// the triples use, in order of first use, and each triple on them. False,
// both lists empty, when some used point is not finite or there are more
// points than the numbers hold.
STRANDEL_API bool numberFaces(const double* points, size_t pointCount, const uint64_t* idx,
                              size_t faceCount, FaceNumbering& out);

// mergedFaceTriples(faces, pointTol, points, tris) taken from a numbering
// of the faces, which spares finding their equal corners. False, both
// outputs empty, unless every face's corners are, bit for bit, the points
// the numbering gives it, the points are finite and numbered in order of
// first use: then the caller merges the faces themselves.
STRANDEL_API bool mergedNumberedTriples(const std::vector<CGeoTriangleFace>& faces,
                                        const FaceNumbering& numbering, double pointTol,
                                        std::vector<CGeoPoint3d>& points,
                                        std::vector<std::array<int32_t, 3>>& tris);

// mergedFaceTriples(faces, pointTol, points, tris), given for each corner
// (three per face, in face order) the first corner with equal coordinates,
// the two zeros as one (as mergeExactWhenApart numbers them): the exact
// pass over the corners is then skipped. A numbering that does not fit the
// corners (wrong size, a corner naming a later one or one with other
// coordinates) is not used; an empty one is not given.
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
bool pointsApartForMerge(const std::vector<CGeoPoint3d>& points, double pointTol);

} // namespace Vask
