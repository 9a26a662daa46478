#pragma once
// One triangle of a mesh: the indices of its three corners, in corner order.
// Mesh entities and the mesh-building functions keep triangles as separately
// allocated triples.
#include <cstdint>

struct tagGeIndex3 {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};
