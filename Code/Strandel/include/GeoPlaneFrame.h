// A right-handed orthonormal frame on a plane (unit normal, two in-plane
// axes, origin) for working on the plane's points in 2D, and the exact
// lexicographic order of 3D points.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <vector>

namespace QmdTriMesh {

using Vask::CGeoPoint3d;
using Vask::CGeoVector3d;

// A zero-filled frame, or one whose build failed, has a zero normal; the
// mappings refuse to work with it.
struct PlaneFrame {
    CGeoVector3d normal;
    CGeoVector3d xAxis;
    CGeoVector3d yAxis;
    CGeoPoint3d origin;
};

// Normal and origin are copied in; the axes follow from the normal by the
// arbitrary-axis rule. False (axes untouched) when the normal is zero within
// the global point tolerance.
STRANDEL_API bool buildPlaneFrame(PlaneFrame& frame, const CGeoVector3d& normal,
                                  const CGeoPoint3d& origin);
// p in the frame's 2D coordinates (z 0).
STRANDEL_API bool mapWorldPointToPlane(const PlaneFrame& frame, CGeoPoint3d& out,
                                       const CGeoPoint3d& p);
// Local points (x, y; z ignored) back in the world; out is emptied first.
STRANDEL_API bool mapPlanePointsToWorld(const PlaneFrame& frame, std::vector<CGeoPoint3d>& out,
                                        const std::vector<CGeoPoint3d>& points);
// Strict exact order by x, then y, then z.
STRANDEL_API bool lessPoint3d(const CGeoPoint3d& a, const CGeoPoint3d& b);

} // namespace QmdTriMesh
