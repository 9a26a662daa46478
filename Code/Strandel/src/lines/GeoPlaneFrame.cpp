/*
 * Sets up a right-handed axis system on a plane from its normal and origin, and maps points
 * between world and plane coordinates with it. buildPlaneFrame must have succeeded before either
 * mapping is used, since both rely on unit axes.
 */
#include "GeoPlaneFrame.h"

#include "CGeoContext.h"
#include "GeoCompare.h"

#include <cmath>

namespace QmdTriMesh {

namespace {

bool zeroWithin(double v)
{
    return Vask::compareDouble(v, 0.0, Vask::CGeoContext::gTol.equalPoint()) == 0;
}

} // namespace

bool buildPlaneFrame(PlaneFrame& frame, const CGeoVector3d& normal, const CGeoPoint3d& origin)
{
    frame.normal = normal;
    frame.origin = origin;
    // On this return the frame already holds the given normal and origin, but its axes are not
    // set.
    if (zeroWithin(normal.x) && zeroWithin(normal.y) && zeroWithin(normal.z))
        return false;
    CGeoVector3d& n = frame.normal;
    n.normalize(Vask::CGeoContext::gTol);
    const double limit = 1.0 / 64.0;
    // Crosses the world Y axis with a nearly vertical normal, otherwise the world Z axis, so the
    // two are never almost parallel. Normal (0, 0, 1) gives x axis (1, 0, 0) and y axis (0, 1, 0).
    if (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
        frame.xAxis = CGeoVector3d(n.z, 0.0, -n.x);
    else
        frame.xAxis = CGeoVector3d(-n.y, n.x, 0.0);
    frame.yAxis = n.crossProduct(frame.xAxis);
    frame.xAxis.normalize(Vask::CGeoContext::gTol);
    frame.yAxis.normalize(Vask::CGeoContext::gTol);
    return true;
}

bool mapWorldPointToPlane(const PlaneFrame& frame, CGeoPoint3d& out, const CGeoPoint3d& p)
{
    if (zeroWithin(frame.normal.length()))
        return false;
    const CGeoVector3d d = p - frame.origin;
    // The height above the plane is dropped, so mapping back gives the foot point on the plane.
    out = CGeoPoint3d(d.dotProduct(frame.xAxis), d.dotProduct(frame.yAxis), 0.0);
    return true;
}

bool mapPlanePointsToWorld(const PlaneFrame& frame, std::vector<CGeoPoint3d>& out,
                           const std::vector<CGeoPoint3d>& points)
{
    std::vector<CGeoPoint3d>().swap(out);
    if (zeroWithin(frame.normal.length()))
        return false;
    out.reserve(points.size());
    for (const CGeoPoint3d& q : points)
        out.push_back(frame.origin + frame.xAxis * q.x + frame.yAxis * q.y);
    return true;
}

bool lessPoint3d(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

} // namespace QmdTriMesh
