// Planar helpers shared by the curve classes: nearest points on segments,
// corner angles, segment-line crossings, heights along segments, the
// Douglas-Peucker marking and the deviation thinning with fixed points.
// Internal to the kernel.
#pragma once

#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoTol.h"
#include "CGeoVector2d.h"

#include <cstddef>
#include <vector>

namespace Vask {
namespace curves {

// The kernel's normalising rule: zero below the point tolerance of gTol,
// unchanged within it of unit length, else divided by its length.
CGeoVector2d unit2d(const CGeoVector2d& v);

// Nearest point C of the segment AB to P; answers |P - C|.
double closestPointOnSegment2d(double ax, double ay, double bx, double by, double px, double py,
                               double& cx, double& cy);

// Counter-clockwise angle at C from C->N to C->P in [0, 2 pi).
double angleAtVertex2d(double px, double py, double cx, double cy, double nx, double ny);

// Crossing in plan of the segment P1P2 with the line through Q1, Q2: 1 with
// `out` (z interpolated along P1P2), 2 for a collinear overlap, else 0.
int intersectSegments2dZ(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& q1,
                         const CGeoPoint3d& q2, CGeoPoint3d& out);

// P on the segment AB within tol.
bool isPointOnSegment2d(double px, double py, double ax, double ay, double bx, double by,
                        double tol);

// Height at p's plan position on the segment a -> b; also written to p.z.
double interpolateZOnSegment(const CGeoPoint3d& a, const CGeoPoint3d& b, CGeoPoint3d& p);

// Douglas-Peucker marks of q between the kept first and last point: the
// point farthest from the chord (squared distance above eps2) is kept and
// both halves are examined in turn. Works with an explicit stack.
void markSignificantPoints(const std::vector<CGeoPoint3d>& q, std::vector<char>& marks,
                           double eps2);

// The points kept before resampling: the first point, every later point at
// least minSpacing (and not 0) from the last kept one, and the last point,
// which replaces a kept point too close to it (never the first).
template <class Pt> std::vector<Pt> keyPoints(const std::vector<Pt>& pts, double minSpacing)
{
    std::vector<Pt> t;
    if (pts.empty())
        return t;
    const double min2 = minSpacing * minSpacing;
    auto farEnough = [&](const Pt& p) {
        const double d2 = p.distanceToSqrd(t.back());
        return d2 > 0.0 && !(d2 < min2);
    };
    t.push_back(pts.front());
    for (std::size_t k = 1; k + 1 < pts.size(); ++k)
        if (farEnough(pts[k]))
            t.push_back(pts[k]);
    if (pts.size() > 1) {
        if (!farEnough(pts.back()) && t.size() >= 2)
            t.pop_back();
        t.push_back(pts.back());
    }
    return t;
}

// Copies source into target, then removes interior points that are not
// fixed (no fixed point within matchTol) and deviate in plan from the chord
// of their neighbours by at most `spacing`, the least deviating first. A
// spacing not above the point tolerance thins nothing (true). False, with
// target = source, for a curve too short or a ring that would keep fewer
// than three points.
bool sparsePointList(std::vector<CGeoPoint3d>& target, const std::vector<CGeoPoint3d>& source,
                     const std::vector<CGeoPoint3d>& fixedPoints, double spacing, double matchTol);

} // namespace curves
} // namespace Vask
