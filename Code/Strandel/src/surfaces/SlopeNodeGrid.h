// The slope's node grid (kernel internal, reached by the kernel's tests).
#pragma once

#include "StrandelExport.h"

#include <vector>

namespace Vask {

// Fills the gaps of the node grid g (rows 0 .. R, columns 0 .. C; NaN where
// no strip value was put), columns C down to 1 and in each the rows R - 1
// down to 1. `directions` 1 replaces a node by the blend of its left and
// lower-left neighbours unless it holds a value and its left neighbour none;
// any other value gives an empty node its left neighbour's value (its lower
// neighbour's, or 0, when the left one is empty too) and blends a held value
// with the lower neighbour. The blend of a and b is their sum when either is
// 0, else their mean, an empty operand counting as 0. Empty nodes of rows 0
// and R then become 0.
STRANDEL_API void fillSlopeNodeGrid(std::vector<std::vector<double>>& g, int directions);

} // namespace Vask
