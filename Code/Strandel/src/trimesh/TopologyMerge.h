// The merged shared-vertex form of unshared faces as flat index triples,
// for callers that would only read a CGeoTriangleTopology's lists.
#pragma once

#include "StrandelTestSurface.h"
#include "CGeoTriangle3d.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Vask {

// mergedFaceTriples, the face numbering and the triples taken from it are
// declared in the kernel's test surface (StrandelTestSurface.h), which the
// kernel's tests and benchmarks reach them through.

// Whether the points, taken as distinct, are each finite, on the merge's
// grid and no two of them as close as the merge of mergedFaceTriples at
// `pointTol` (a positive finite tolerance) joins them; then exactFaceTriples
// would keep each apart. False when some two are that close or equal, or
// the test cannot tell.
bool pointsApartForMerge(const std::vector<CGeoPoint3d>& points, double pointTol);

} // namespace Vask
