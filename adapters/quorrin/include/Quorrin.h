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
}
