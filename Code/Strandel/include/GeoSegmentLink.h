// Chaining loose segments into polylines and telling an outer boundary from
// the holes inside it.
#pragma once

#include "StrandelExport.h"
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"

#include <vector>

namespace Vask {

// Chains the segments by their end points (the list is used up). Segments
// whose ends are equal within the point tolerance of tol chain first; the
// resulting open chains are then joined where their ends lie closer than
// equalProject / 100, and a chain whose ends lie closer than equalProject is
// closed. `out` lists the rings of the first step, then the joined chains.
// False when there are no segments.
STRANDEL_API bool LinkSeg(std::vector<CGeoLineSeg3d>& segments, std::vector<CGeoPolyline3d>& out,
                          const CGeoTol& tol);
// The same with the global tolerances (joining within 1e-4, closing within
// 0.01 by default).
STRANDEL_API bool LinkSeg(std::vector<CGeoLineSeg3d>& segments, std::vector<CGeoPolyline3d>& out);

// Orients, sorts and de-duplicates the segments, then grows polylines with
// CGeoPolyline3d::append. False when there are no segments.
STRANDEL_API bool splicingSegs(const std::vector<CGeoLineSeg3d>& segments,
                               std::vector<CGeoPolyline3d>& out,
                               const CGeoTol& tol = CGeoContext::gTol);

// Chooses the widest loop (then the tallest, then the largest area) as the
// closed boundary and collects the other loops lying inside it as holes;
// degenerate, clockwise and tiny holes are dropped. False without loops or
// when every loop has zero extent.
STRANDEL_API bool ExplainBjxAndHolds(const std::vector<CGeoPolyline3d>& loops,
                                     std::vector<CGeoPolyline3d>& holes, CGeoPolyline3d& boundary);

} // namespace Vask
