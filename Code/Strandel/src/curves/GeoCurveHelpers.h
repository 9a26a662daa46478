// Planar helpers shared by the curve classes: nearest points on segments,
// corner angles, segment-line crossings, heights along segments, the
// Douglas-Peucker marking and the deviation thinning with fixed points.
// Internal to the kernel.
#pragma once

#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoTol.h"
#include "CGeoVector2d.h"
#include "CGeoVector3d.h"

#include <cstddef>
#include <utility>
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
template <class Pt>
void markSignificantPoints(const std::vector<Pt>& q, std::vector<char>& marks, double eps2)
{
    if (q.size() < 3)
        return;
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    stack.emplace_back(0, q.size() - 1);
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b - a < 2)
            continue;
        const Pt& qa = q[a];
        const auto ab = q[b] - qa;
        const double d = ab.lengthSqrd();
        double best = -1.0;
        std::size_t j = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const auto w = q[i] - qa;
            const double t = w.dotProduct(ab);
            double dist;
            if (t <= 0.0)
                dist = w.lengthSqrd();
            else if (t >= d)
                dist = (q[i] - q[b]).lengthSqrd();
            else
                dist = (w - ab * (t / d)).lengthSqrd();
            if (dist > best) {
                best = dist;
                j = i;
            }
        }
        if (best > eps2) {
            marks[j] = 1;
            // (j, b) is examined after (a, j), as the recursive form does.
            stack.emplace_back(j, b);
            stack.emplace_back(a, j);
        }
    }
}

// Douglas-Peucker thinning of a point list with the point tolerance e: a
// ring's repeated last point is left out, points closer than e to the last
// kept one are dropped, then the significant points are kept.
template <class Pt> std::vector<Pt> douglasPeucker(const std::vector<Pt>& pts, double e)
{
    const std::size_t n = pts.size();
    std::vector<Pt> q;
    if (n <= 1)
        return q;
    const double e2 = e * e;
    std::size_t count = n;
    if (pts[0].isEqualTo(pts[n - 1], CGeoContext::gTol))
        --count;
    q.reserve(count);
    q.push_back(pts[0]);
    bool lastTaken = true;
    for (std::size_t k = 1; k < count; ++k) {
        lastTaken = !(pts[k].distanceToSqrd(q.back()) < e2);
        if (lastTaken)
            q.push_back(pts[k]);
    }
    if (!lastTaken)
        q.push_back(pts[count - 1]);
    std::vector<char> marks(q.size(), 0);
    marks.front() = 1;
    marks.back() = 1;
    markSignificantPoints(q, marks, e2);
    std::size_t w = 0;
    for (std::size_t k = 0; k < q.size(); ++k)
        if (marks[k])
            q[w++] = q[k];
    q.resize(w);
    return q;
}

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
