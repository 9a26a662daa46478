// Vertical prisms trimmed to a closed solid, and the inside/outside/on
// classification of two solids written out for inspection.
#pragma once

#include "StrandelExport.h"
#include "CGeoPrism.h"

#include "vyplat/CString.h"

#include <vector>

namespace Vask {

class CGeoMeshTinSolid3d;

// `out` receives the prisms of `in` trimmed to the solid's height span on the
// vertical line through each prism's plan centroid (the lowest and highest
// crossing); prisms over which the solid has fewer than two crossings, or
// whose span misses the solid's, are dropped. Order is kept. False (out
// empty) for an empty input.
STRANDEL_API bool TriPrismsInterSolid3d(const std::vector<CGeoPrism>& in,
                                        const CGeoMeshTinSolid3d& solid,
                                        std::vector<CGeoPrism>& out);

// Cuts the two solids along each other and, when `folder` exists, writes the
// triangles of each against the other into "MeshA_In.txt", "MeshA_Out.txt",
// "MeshA_Same.txt", "MeshA_Opposite.txt" and the same four "MeshB_" files
// there (a file only for a non-empty list). `option` counts triangles whose
// position cannot be told as outside.
STRANDEL_API void OutputSplitData(const CString& folder, CGeoMeshTinSolid3d& a,
                                  CGeoMeshTinSolid3d& b, bool option);

} // namespace Vask
