// The entries of the algorithm adapter that this build provides. Containers
// are owned by the caller and passed by pointer; an output container may
// receive storage of the adapter, which the caller hands back through the
// release entry of its kind before destroying it.
#pragma once

#include "QuorrinExport.h"

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

extern "C" {

// Release entries: each empties its container and frees its storage.
QUORRIN_API void clear_vector_double(std::vector<double>* list);
QUORRIN_API void clear_vector_size(std::vector<uint64_t>* list);
QUORRIN_API void clear_string(std::string* text);
QUORRIN_API void clear_pair(std::pair<bool, std::string>* pair);

// Points given flat (x, y, z each) and named by `indices`: `kept` receives,
// in the order of `indices`, each point index whose point lies at least
// `tolerance` from every point kept before it. `status` gets (true, "") or
// (false, reason). False for a coordinate list that is not whole triples, an
// index outside it or a negative or non-finite tolerance.
QUORRIN_API bool Tools_CGAL_Deduplication(const std::vector<double>* points,
                                          const std::vector<uint64_t>* indices,
                                          std::vector<uint64_t>* kept, double tolerance,
                                          std::pair<bool, std::string>* status);

// The oriented bounding box of smallest volume of the points given flat:
// its eight corners, flat, into `corners` (the box's corners in CGAL's
// order: 0-1-2-3 one face, 4-5-6-7 the opposite one). False for fewer than
// one whole point or a non-finite coordinate.
QUORRIN_API bool Tools_CGAL_OptimalBoundingBox(const std::vector<double>* points,
                                               std::vector<double>* corners);

// Constrained Delaunay triangulation in plan of the triangulation input
// (coordinates of the boundary, the holes, the constraint lines and the
// points, in that order; `header` holds 1, the boundary's point count, the
// number of holes and each hole's point count, the number of constraint
// lines and each one's point count, then the number of points). `values`
// holds at least the refinement flag (non-zero: refine to triangles of
// angles not below about 20.7 degrees) and the largest edge length as a
// share of the boundary's plan diagonal (0: no bound); further values are
// not used. Only triangles inside the boundary and outside every hole are
// returned: `outCoords` x, y, z per vertex, `outIdx` three vertex numbers
// per triangle, counter-clockwise in plan. Points the triangulation adds
// take their heights from the given points by natural-neighbour
// interpolation (the nearest given point outside their hull). `status` gets
// (true, "") on success; `error` the reason of a failure.
QUORRIN_API bool Delaunay_CGAL_NNI(const std::vector<double>* coords,
                                   const std::vector<uint64_t>* header,
                                   const std::vector<double>* values,
                                   std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                                   std::string* error, std::pair<bool, std::string>* status);

// The polylines where two triangle meshes (soups: x, y, z per corner and
// three corner numbers per triangle) meet: `coords` all their points in
// order, `counts` the number of doubles of each. True when there is at least
// one; `error` gets the reason of a failure.
QUORRIN_API bool
Tools_CGAL_IntersectPolylines(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                              const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                              std::vector<double>* coords, std::vector<uint64_t>* counts,
                              std::string* error, std::pair<bool, std::string>* status);

// Cuts each of two meshes (soups as above) along the other and classifies
// every triangle of each against the other at its centroid: 0 inside, 1
// outside, 2 on the other's surface facing the same way, 3 facing the
// opposite way, 4 undetermined (the other is not closed; with
// `assumeOutside` such triangles count as outside). The cut meshes come
// back with shared vertices, one code per triangle in their order.
QUORRIN_API bool
Bool_CGAL_SplitClassify(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                        const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                        bool assumeOutside, std::vector<double>* outCoordsA,
                        std::vector<uint64_t>* outIdxA, std::vector<uint64_t>* codesA,
                        std::vector<double>* outCoordsB, std::vector<uint64_t>* outIdxB,
                        std::vector<uint64_t>* codesB, std::string* error);
// Booleans of two closed meshes given as soups (x, y, z per corner, three
// corner numbers per triangle). Each mesh must be closed and free of
// self-intersection; one turned inside out is turned to bound its volume.
// The result comes back with shared vertices; `status` gets (true, "") or,
// for an empty result, (false, reason). The difference answers the second
// mesh less the first. False with `error` set when a mesh is refused or the
// result would not be a manifold.
QUORRIN_API bool Bool_CGAL_Union(const std::vector<double>* coordsA,
                                 const std::vector<uint64_t>* idxA,
                                 const std::vector<double>* coordsB,
                                 const std::vector<uint64_t>* idxB, std::vector<double>* outCoords,
                                 std::vector<uint64_t>* outIdx, std::string* error,
                                 std::pair<bool, std::string>* status);
QUORRIN_API bool
Bool_CGAL_Intersection(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                       const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                       std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                       std::string* error, std::pair<bool, std::string>* status);
QUORRIN_API bool Bool_CGAL_Difference(const std::vector<double>* coordsA,
                                      const std::vector<uint64_t>* idxA,
                                      const std::vector<double>* coordsB,
                                      const std::vector<uint64_t>* idxB,
                                      std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                                      std::string* error, std::pair<bool, std::string>* status);
// The same with `extra`: further triangles of the first mesh, three corner
// numbers each into its coordinate list, added to it before the boolean.
QUORRIN_API bool Bool_CGAL_UnionEx(const std::vector<double>* coordsA,
                                   const std::vector<uint64_t>* idxA,
                                   const std::vector<double>* coordsB,
                                   const std::vector<uint64_t>* idxB,
                                   std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                                   std::vector<uint64_t>* extra, std::string* error,
                                   std::pair<bool, std::string>* status);
QUORRIN_API bool
Bool_CGAL_IntersectionEx(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                         const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                         std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                         std::vector<uint64_t>* extra, std::string* error,
                         std::pair<bool, std::string>* status);
QUORRIN_API bool Bool_CGAL_DifferenceEx(const std::vector<double>* coordsA,
                                        const std::vector<uint64_t>* idxA,
                                        const std::vector<double>* coordsB,
                                        const std::vector<uint64_t>* idxB,
                                        std::vector<double>* outCoords,
                                        std::vector<uint64_t>* outIdx, std::vector<uint64_t>* extra,
                                        std::string* error, std::pair<bool, std::string>* status);

// The first mesh clipped by the closed second one: the part inside it; with
// `clipVolume` and a closed first mesh, closed again along the cut.
QUORRIN_API bool
Clip_CGAL_Surface(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                  const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                  std::vector<double>* outCoords, std::vector<uint64_t>* outIdx, bool clipVolume,
                  std::string* error, std::pair<bool, std::string>* status);

// The mesh split by the plane through the three points of `plane` (nine
// doubles): the part on the side its normal (counter-clockwise points)
// faces first, the other second; a closed mesh with `solid` is closed
// along the cut: its points on the plane stay, an edge crossing it is cut
// once for both its faces, its faces lying in the plane go to the side they
// bound, each side is closed by the section with its holes and checked
// (closed, not self-crossing, outward) before it is given. False when the
// plane leaves one side empty, also when it only touches the mesh.
QUORRIN_API bool
Subdivision_CGAL_Plane(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                       const std::vector<double>* plane, std::vector<double>* coordsAbove,
                       std::vector<uint64_t>* idxAbove, std::vector<double>* coordsBelow,
                       std::vector<uint64_t>* idxBelow, bool solid, std::string* error,
                       std::pair<bool, std::string>* statusAbove,
                       std::pair<bool, std::string>* statusBelow);
// The sections of a closed mesh by planes (nine doubles a plane, its three
// points): per plane, the region of the plane inside the solid or covered by
// its faces lying in the plane, outer boundaries with their holes, as
// triangles facing along the plane's normal. `tags` gives two numbers a
// face: its plane's and its connected region's within that plane. False,
// with the outputs empty, when the mesh is not closed or a section could
// not be made soundly.
QUORRIN_API bool Section_CGAL_Planes(const std::vector<double>* coords,
                                     const std::vector<uint64_t>* idx,
                                     const std::vector<double>* planes,
                                     std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                                     std::vector<uint64_t>* tags, std::string* error);
// The volume a closed mesh bounds (negative when its faces point inwards);
// 0 for a mesh that is not closed or is refused.
QUORRIN_API void Tools_CGAL_Volume(const std::vector<double>* coords,
                                   const std::vector<uint64_t>* idx, double* volume);

// The mesh as given (equal corners merged, nothing repaired): true when it
// has triangles, none of them degenerate, its edges run consistently and
// no two triangles cross; with `solid` it must also be closed and bound
// its volume with outward faces. `error` names the first fault.
QUORRIN_API bool Tools_CGAL_SelfChecking(const std::vector<double>* coords,
                                         const std::vector<uint64_t>* idx, bool solid,
                                         std::string* error);

// The triangles that cross another triangle of the mesh, and the others.
QUORRIN_API bool Tools_CGAL_SelfIntersection(const std::vector<double>* coords,
                                             const std::vector<uint64_t>* idx,
                                             std::vector<double>* crossCoords,
                                             std::vector<uint64_t>* crossIdx,
                                             std::vector<double>* restCoords,
                                             std::vector<uint64_t>* restIdx, std::string* error);

// Whether two meshes meet (touching counts), with the triangles of each
// that meet the other.
QUORRIN_API bool
Tools_CGAL_IntersectDetect(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                           const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                           std::vector<double>* facesACoords, std::vector<uint64_t>* facesAIdx,
                           std::vector<double>* facesBCoords, std::vector<uint64_t>* facesBIdx,
                           std::string* error);

// Whether both meshes are closed and free of self-intersection, so that a
// boolean can run; `points` gets the corners of every crossing triangle.
QUORRIN_API bool Tools_CGAL_BooleanCheck(const std::vector<double>* coordsA,
                                         const std::vector<uint64_t>* idxA,
                                         const std::vector<double>* coordsB,
                                         const std::vector<uint64_t>* idxB,
                                         std::vector<double>* points, std::string* error);

// Every hole of the mesh filled, refined and faired; false when a hole
// stays open. `status` says whether the result is closed and free of
// self-intersection.
QUORRIN_API bool Tools_CGAL_HoleFilling(const std::vector<double>* coords,
                                        const std::vector<uint64_t>* idx,
                                        std::vector<double>* outCoords,
                                        std::vector<uint64_t>* outIdx,
                                        std::pair<bool, std::string>* status);

// The soup repaired: equal corners merged, degenerate and repeated
// triangles dropped, triangles turned alike and sewn along equal edges; a
// closed result bounds its volume. `status` says whether it is free of
// self-intersection.
QUORRIN_API bool Tools_CGAL_Repair(const std::vector<double>* coords,
                                   const std::vector<uint64_t>* idx, std::vector<double>* outCoords,
                                   std::vector<uint64_t>* outIdx,
                                   std::pair<bool, std::string>* status);

// Isotropic remeshing to `targetLength`. `extra` adds triangles over the
// mesh's corners first (as for the Ex booleans); `faceList` names the faces
// to remesh (all when empty); `unused` and `reserved` are not read.
// `iterations` (default 3 below 1) and `relaxation` steps (default 1 when
// negative) are rounded down; `keepBorders` keeps the border in place
// (its long edges split first).
QUORRIN_API bool Tools_CGAL_IsotropicRemeshing(
    const std::vector<double>* coords, const std::vector<uint64_t>* idx,
    const std::vector<uint64_t>* extra, const std::vector<uint64_t>* faceList,
    const std::vector<uint64_t>* unused, std::vector<double>* outCoords,
    std::vector<uint64_t>* outIdx, double targetLength, double iterations, double relaxation,
    double reserved, bool keepBorders, std::string* error, std::pair<bool, std::string>* status);

// The mesh again with a normal per corner (nine doubles per triangle, the
// vertex's normal) and per face (three).
QUORRIN_API bool
Tools_CGAL_ComputeNormals(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                          std::vector<double>* outCoords, std::vector<double>* cornerNormals,
                          std::vector<uint64_t>* outIdx, std::vector<double>* faceNormals);

// The border cycles of the mesh, each closed (its first point repeated).
QUORRIN_API bool Tools_CGAL_GetPolylines(const std::vector<double>* coords,
                                         const std::vector<uint64_t>* idx,
                                         std::vector<double>* lineCoords,
                                         std::vector<uint64_t>* counts, std::string* error);

// Edge collapse down to `ratio` (0 < ratio <= 1) of the edges.
QUORRIN_API bool Tools_CIM_Simplification(const std::vector<double>* coords,
                                          const std::vector<uint64_t>* idx,
                                          std::vector<double>* outCoords,
                                          std::vector<uint64_t>* outIdx, double ratio,
                                          std::pair<bool, std::string>* status);
// The soup's corners welded at `tolerance` (a corner within it of a corner
// kept before it merges into the first such; 0 merges equal corners only),
// in first-use order; triangles left with fewer than three corners are
// dropped.
QUORRIN_API bool Tools_CGAL_TopoDeduplication(const std::vector<double>* coords,
                                              const std::vector<uint64_t>* idx,
                                              std::vector<double>* outCoords,
                                              std::vector<uint64_t>* outIdx, double tolerance,
                                              std::pair<bool, std::string>* status);

// Resolved by the kernel and never called: they answer false.
QUORRIN_API bool Divide_CGAL_Surface();
QUORRIN_API bool Tools_CGAL_RepairNormals();

// Delaunay_CGAL_NNI with the isotropic set of nine values, of which the
// first two mean what they mean there.
QUORRIN_API bool Delaunay_CGAL_NNI_Isotropic(const std::vector<double>* coords,
                                             const std::vector<uint64_t>* header,
                                             const std::vector<double>* values,
                                             std::vector<double>* outCoords,
                                             std::vector<uint64_t>* outIdx, std::string* error,
                                             std::pair<bool, std::string>* status);
// The surface (second soup) cut by the closed polyhedron (first soup):
// `outCoords` its vertices after the cut, `allIdx` all its triangles,
// `insideIdx` those inside the polyhedron, `outsideIdx` the others. A
// closed surface with `solid` is closed again along the cut on both sides.
// False when no triangle lies inside.
QUORRIN_API bool Tools_CIM_DivideSurfaceByPolyhedron(
    const std::vector<double>* polyCoords, const std::vector<uint64_t>* polyIdx,
    const std::vector<double>* coords, const std::vector<uint64_t>* idx,
    std::vector<double>* outCoords, std::vector<uint64_t>* allIdx, std::vector<uint64_t>* insideIdx,
    std::vector<uint64_t>* outsideIdx, bool solid, std::string* error,
    std::pair<bool, std::string>* insideStatus, std::pair<bool, std::string>* outsideStatus);

// One facade of a block of buildings: the surfaces (keyed by building, the
// keys of the two lists in the same order) joined, their corners welded at
// `tolerance`, and the walls two buildings share left out. `ids` gets the
// building of every result triangle.
QUORRIN_API bool
Tools_CIM_BuildingFacades(const std::list<std::pair<uint64_t, std::vector<double>>>* keyedCoords,
                          const std::list<std::pair<uint64_t, std::vector<uint64_t>>>* keyedIdx,
                          std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                          std::vector<uint64_t>* ids, double tolerance,
                          std::pair<bool, std::string>* status);
// Tetrahedra filling the closed mesh: x, y, z per vertex and twelve vertex
// numbers per tetrahedron (the corners of its four faces).
QUORRIN_API bool Tools_CGAL_ToTetrahedron(const std::vector<double>* coords,
                                          const std::vector<uint64_t>* idx,
                                          std::vector<double>* outCoords,
                                          std::vector<uint64_t>* outIdx,
                                          std::pair<bool, std::string>* status);
}
