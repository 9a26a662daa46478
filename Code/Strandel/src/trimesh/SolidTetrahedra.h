// Tetrahedralisation of a closed triangulated solid (kernel internal).
#pragma once

#include "CGeoTriangleTopology.h"

#include <cstdint>
#include <vector>

namespace Vask {

// Fills the closed surface `topo` with tetrahedra whose faces on the surface
// are its own triangles (no point is added on the surface; inner points may
// be). Writes the points as x, y, z per point and twelve indexes per
// tetrahedron A, B, C, D: the corners of its faces (A, B, C), (A, D, B),
// (A, C, D), (B, D, C). False (outputs emptied) for a surface that does not
// bound a body: open, self-crossing or degenerate.
bool tetrahedralizeSolid(const CGeoTriangleTopology& topo, std::vector<double>& coords,
                         std::vector<uint64_t>& idx);

} // namespace Vask
