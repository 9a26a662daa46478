// The ASCII STL read in parts side by side (kernel internal; the tests cut
// files at chosen places through it).
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Vask {

// Reads the ASCII STL `text` as the line-by-line read does (lists emptied
// first; false at the first vertex line that does not parse, with what came
// before it kept), in parts read side by side: a part starts after the first
// line feed at or after each of `cuts`. Without cuts the read is one part on
// the calling thread. The result is the same wherever the cuts fall.
STRANDEL_API bool readAsciiStlInParts(std::string_view text, const std::vector<size_t>& cuts,
                                      std::vector<CGeoPoint3d>& points,
                                      std::vector<CGeoVector3d>& normals);

} // namespace Vask
