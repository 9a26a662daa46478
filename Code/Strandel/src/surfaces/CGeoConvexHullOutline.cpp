// The free functions that outline a point cloud in plan.
#include "CGeoConvexHull.h"

#include "CGeoPointSets.h"
#include "CGeoPolyline3d.h"
#include "GeoAlgorithmAdapter.h"
#include "HullChain.h"

namespace Vask {

// hull is written only after the chain has succeeded, so a false return leaves the caller's
// polyline as it was.
bool convex(const std::vector<CGeoPoint3d>& points, bool keepColinear, CGeoPolyline3d& hull)
{
    if (points.size() < 2)
        return false;
    std::vector<CGeoPoint3d> ring;
    bool collinear = false;
    if (hull::monotoneChain(points, CGeoContext::gTol, ring, collinear) < 2)
        return false;
    if (collinear) {
        // A hull without area: the line's end points (every point with
        // keepColinear), left open.
        if (!keepColinear)
            ring = {ring.front(), ring.back()};
        hull.setControlPoints(ring);
        return true;
    }
    if (!keepColinear)
        hull::removeNonConvex(ring);
    hull.setControlPoints(ring);
    hull.setClosed(true);
    return true;
}

bool ConvexHull(const std::vector<CGeoPoint3d>& points, CGeoPolyline3d& hull, unsigned int mode)
{
    // The point set sorts the points by x, y and z before the scan, and mode reaches it unchanged
    // as the method number.
    CGeoPointSets3d set;
    set.setPoints(points);
    return set.convexHull(hull, mode);
}

bool boundaryLineOfPnts(const std::vector<CGeoPoint3d>& points, CGeoPolyline3d& boundary)
{
    // When the triangulation has several border lines, the set returns the one with the most
    // control points, whatever its length or area.
    CGeoPointSets3d set;
    set.setPoints(points);
    return set.boundary(boundary);
}

bool boundingBox(const std::vector<CGeoPoint3d>& points, std::vector<CGeoPoint3d>& corners)
{
    // The connection lives until the function returns, so its context is still there throughout
    // the call.
    AlgorithmAdapterConnection adapter;
    return adapterOptimalBoundingBox(adapter.context(), points, corners);
}

} // namespace Vask
