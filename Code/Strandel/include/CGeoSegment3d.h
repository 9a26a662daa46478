// The 3D segment CGeoLineSeg3d and its own operations.
#pragma once

#include "CGeoLine3d.h"

#include <vector>

namespace Vask {

class CGeoLineSeg2d;
class CGeoPlane;
class CGeoPolyline3d;

class STRANDEL_API CGeoLineSeg3d : public CGeoLinearEnt3d {
    VASK_DECLARE_DYNCREATE(CGeoLineSeg3d)
public:
    // The unit segment from (0, 0, 0) to (1, 0, 0).
    CGeoLineSeg3d() : CGeoLinearEnt3d(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0)) {}
    CGeoLineSeg3d(const CGeoPoint3d& p, const CGeoVector3d& v) : CGeoLinearEnt3d(p, p + v) {}
    CGeoLineSeg3d(const CGeoPoint3d& p1, const CGeoPoint3d& p2) : CGeoLinearEnt3d(p1, p2) {}
    CGeoLineSeg3d(const CGeoLine3d& line);
    CGeoLineSeg3d(const CGeoLineSeg3d& other) : CGeoLinearEnt3d(other) {}
    ~CGeoLineSeg3d() override = default;

    CGeoLineSeg3d& operator=(const CGeoLineSeg3d& other)
    {
        CGeoLinearEnt3d::operator=(other);
        return *this;
    }
    CGeoLineSeg3d& set(const CGeoPoint3d& p, const CGeoVector3d& v)
    {
        setPoints(p, p + v);
        return *this;
    }
    CGeoLineSeg3d& set(const CGeoPoint3d& p1, const CGeoPoint3d& p2)
    {
        setPoints(p1, p2);
        return *this;
    }

    // Both end points in the plane's local frame, their x and y.
    CGeoLineSeg2d convert2d(const CGeoPlane& plane) const;
    // The plan view: from (start.x, start.y) to (end.x, end.y) (CGeoLine2d.h).
    CGeoLineSeg2d convert2d() const;
    // An open polyline (CGeoPolyline3d.h) through the points that cut the
    // segment into n equal parts, n = the 3D length (in3d) or the plan length
    // over `step`, rounded half up; just the two ends for n <= 1. Empty for a
    // step not above the point tolerance of tol.
    CGeoPolyline3d convert(double step, bool in3d, const CGeoTol& tol = CGeoContext::gTol) const;
    double length() const;
    CGeoPoint3d midPoint();
    CGeoExtents3d extents();

    // End points equal in order (global tolerance, resp. tol).
    bool operator==(const CGeoLineSeg3d& other) const;
    bool operator!=(const CGeoLineSeg3d& other) const { return !(*this == other); }
    bool isEqualTo(const CGeoLineSeg3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // The same two end points in either order.
    bool isCoincidenceTo(const CGeoLineSeg3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // Some end point of this segment equals some end point of the other.
    bool isCanLinkTo(const CGeoLineSeg3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // The two share a stretch of positive length shorter than this segment.
    bool isContainTo(const CGeoLineSeg3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // Becomes the union with a collinear segment that overlaps it or shares an
    // end point with it; keeps its direction. Unchanged when false.
    bool merge(const CGeoLineSeg3d& other, const CGeoTol& tol = CGeoContext::gTol);
    // The n + 1 points that cut the segment into n equal parts; false for n <= 0.
    bool average(int n, std::vector<CGeoPoint3d>& points) const;
    // The points that cut it into parts of about `step` (count rounded half up).
    bool average(double step, std::vector<CGeoPoint3d>& points) const;
};

} // namespace Vask
