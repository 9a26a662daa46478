// The entries of the algorithm adapter that this build provides. Containers
// are owned by the caller and passed by pointer; an output container may
// receive storage of the adapter, which the caller hands back through the
// release entry of its kind before destroying it.
#pragma once

#include "QuorrinExport.h"

#include <cstdint>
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
}
