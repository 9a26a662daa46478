// The kernel's test surface: the few internals that the kernel's own test
// programs and benchmarks drive directly, where a case is reached only by
// cutting or filling data at chosen places or by comparing two ways of
// working out the same answer. Outside the kernel nothing else calls these:
// the program and the other libraries go through its ordinary headers.
#pragma once

#include "CGeoPoint3d.h"
#include "CGeoTol.h"
#include "CGeoTriangle3d.h"
#include "CGeoVector3d.h"
#include "StrandelExport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Vask {

// Fills the gaps of the slope's node grid g (rows 0 .. R, columns 0 .. C;
// NaN where no strip value was put), columns C down to 1 and in each the rows
// R - 1 down to 1. `directions` 1 replaces a node by the blend of its left and
// lower-left neighbours unless it holds a value and its left neighbour none;
// any other value gives an empty node its left neighbour's value (its lower
// neighbour's, or 0, when the left one is empty too) and blends a held value
// with the lower neighbour. The blend of a and b is their sum when either is
// 0, else their mean, an empty operand counting as 0. Empty nodes of rows 0
// and R then become 0.
STRANDEL_API void fillSlopeNodeGrid(std::vector<std::vector<double>>& g, int directions);

// Reads the ASCII STL `text` as the line-by-line read does (lists emptied
// first; false at the first vertex line that does not parse, with what came
// before it kept), in parts read side by side: a part starts after the first
// line feed at or after each of `cuts`. Without cuts the read is one part on
// the calling thread. The result is the same wherever the cuts fall.
STRANDEL_API bool readAsciiStlInParts(std::string_view text, const std::vector<size_t>& cuts,
                                      std::vector<CGeoPoint3d>& points,
                                      std::vector<CGeoVector3d>& normals);

// Contacts between triangles and the merging of coincident corners.

// segmentMeetsTriangle for segment p0-p1 and t within tol, past its plane
// test, worked out both ways: `clear` whether clearOfAnEdge gives its quick
// answer, `full` the answer of the tests in full. False (and both false)
// when the plane test answers.
STRANDEL_API bool segmentMeetsTriangleBothWays(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                               const CGeoTriangle3d& t, double tol, bool& clear,
                                               bool& full);
// trianglesMeet for a and b within tol, and in `byEdges` the answer of
// segmentMeetsTriangle asked for each of the six edges on its own.
STRANDEL_API bool trianglesMeetBothWays(const CGeoTriangle3d& a, const CGeoTriangle3d& b,
                                        double tol, bool& byEdges);
// Merges points equal under tol: `kept` receives one point per cluster in
// exact lexicographic order (the first of a run survives), slot[i] the
// cluster of point i.
STRANDEL_API void mergeCorners(const std::vector<CGeoPoint3d>& pts, const CGeoTol& tol,
                               std::vector<int>& slot, std::vector<CGeoPoint3d>& kept);
// When mergeCorners would merge only exactly equal points (no two points of
// different coordinates are equal under tol): slot[i] the first point with
// point i's coordinates, and true. False otherwise, and for points too far
// out for a grid of cells of the tolerance; slot is then unspecified.
STRANDEL_API bool mergeExactWhenApart(const std::vector<CGeoPoint3d>& pts, const CGeoTol& tol,
                                      std::vector<uint32_t>& slot);

// The merged shared-vertex form of unshared faces as flat index triples.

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

// The same for faces made from the numbering's points, bit for bit (so that
// the faces need not be there): false, both outputs empty, unless the
// points are finite and numbered in order of first use.
STRANDEL_API bool mergedNumbering(const FaceNumbering& numbering, double pointTol,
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

} // namespace Vask
