// The kernel's test surface: the few internals that the kernel's own test
// programs drive directly, where cutting or filling data at chosen places is
// the only way to reach a case. Outside the kernel nothing else calls these:
// the program and the other libraries go through its ordinary headers.
#pragma once

#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"
#include "StrandelExport.h"

#include <cstddef>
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

} // namespace Vask
