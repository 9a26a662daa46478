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

} // namespace Vask
