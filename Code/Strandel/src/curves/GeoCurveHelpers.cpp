/*
 * Answers small plan-geometry questions along polylines and builds a thinning routine on them,
 * which first drops points lying on a chord and then measures the others by their nearest-point
 * distance. x and y decide most results; z is interpolated or carried along, and point equality is
 * tested in 3D. Nothing is stored between calls, but apart from the corner angle the results
 * depend on the shared CGeoContext::gTol.
 */
#include "GeoCurveHelpers.h"
#include "GeoCompare.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vask {
namespace curves {

CGeoVector2d unit2d(const CGeoVector2d& v)
{
    const double eq = CGeoContext::gTol.equalPoint();
    const double len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len < eq)
        return CGeoVector2d(0.0, 0.0);
    if (std::fabs(len - 1.0) < eq)
        return v;
    return CGeoVector2d(v.x / len, v.y / len);
}

double closestPointOnSegment2d(double ax, double ay, double bx, double by, double px, double py,
                               double& cx, double& cy)
{
    const double eq = CGeoContext::gTol.equalPoint();
    const double dx = bx - ax, dy = by - ay;
    // s is the projection of AP on AB times the length of AB. For A (0, 0), B (10, 0) and P (4,
    // 3), s is 40, l2 is 100, t is 0.4 and the foot (4, 0) lies 3 away. When A and B coincide, s
    // is 0 and the first branch takes A, which keeps a zero l2 out of the division.
    const double s = (px - ax) * dx + (py - ay) * dy;
    const double l2 = dx * dx + dy * dy;
    if (compareDouble(s, 0.0, eq) <= 0) {
        cx = ax;
        cy = ay;
    } else if (compareDouble(l2, s, eq) <= 0) {
        cx = bx;
        cy = by;
    } else {
        const double t = s / l2;
        cx = ax + t * dx;
        cy = ay + t * dy;
    }
    return std::hypot(px - cx, py - cy);
}

double angleAtVertex2d(double px, double py, double cx, double cy, double nx, double ny)
{
    // With C at the origin, P (0, 1) and N (1, 0) give pi/2; swapped, they give 3 pi/2.
    double a = std::atan2(py - cy, px - cx);
    double b = std::atan2(ny - cy, nx - cx);
    if (a < 0.0)
        a += 2 * M_PI;
    if (b < 0.0)
        b += 2 * M_PI;
    double r = a - b;
    if (r < 0.0)
        r += 2 * M_PI;
    return r;
}

int intersectSegments2dZ(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& q1,
                         const CGeoPoint3d& q2, CGeoPoint3d& out)
{
    const double g = CGeoContext::gTol.equalPoint();
    const double r = (q2.y - q1.y) * (p2.x - p1.x) - (q2.x - q1.x) * (p2.y - p1.y);
    const double s = (p1.y - q1.y) * (q2.x - q1.x) - (p1.x - q1.x) * (q2.y - q1.y);
    // Only the position t along P is limited, since Q stands for its whole line. With P from (0,
    // 0, 0) to (10, 0, 10) and Q from (4, -1) to (4, 1), r is 20, s is 8, t is 0.4 and out is (4,
    // 0, 4).
    if (std::fabs(r) >= g) {
        const double t = s / r;
        if (t < 0.0 || t > 1.0)
            return 0;
        out = CGeoPoint3d(p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y),
                          p1.z + t * (p2.z - p1.z));
        return 1;
    }
    // For near-parallel directions both cross products must vanish, which puts P and Q on one
    // line. Two long segments then answer 2 and leave out untouched, while a P too short to count
    // as long is reported as a point.
    const double c = (p1.y - q1.y) * (p2.x - p1.x) - (p1.x - q1.x) * (p2.y - p1.y);
    if (!(std::fabs(c) <= g && std::fabs(s) <= g))
        return 0;
    const bool pLong = p1.distanceToSqrd(p2) > g;
    const bool qLong = q1.distanceToSqrd(q2) > g;
    if (pLong)
        return qLong ? 2 : 0;
    if (!qLong && !p1.isEqualTo(q1, CGeoContext::gTol))
        return 0;
    out = p1;
    return 1;
}

bool isPointOnSegment2d(double px, double py, double ax, double ay, double bx, double by,
                        double tol)
{
    if (compareDouble(px, ax, tol) == 0 && compareDouble(py, ay, tol) == 0)
        return true;
    if (compareDouble(px, bx, tol) == 0 && compareDouble(py, by, tol) == 0)
        return true;
    const double g = CGeoContext::gTol.equalPoint();
    if (compareDouble(px, std::min(ax, bx), g) < 0 || compareDouble(px, std::max(ax, bx), g) > 0 ||
        compareDouble(py, std::min(ay, by), g) < 0 || compareDouble(py, std::max(ay, by), g) > 0)
        return false;
    // Ordering the ends makes cross come out the same whichever way round the segment is passed.
    double lx = ax, ly = ay, ux = bx, uy = by;
    if (bx < ax || (bx == ax && by < ay)) {
        std::swap(lx, ux);
        std::swap(ly, uy);
    }
    // cross is the distance from the line times the segment's length, so a long segment can fail
    // here and still pass on h. From (0, 0) to (6, 8), with P (2.96, 4.03) and tol 0.1, cross is
    // 0.5 but h is 0.05.
    const double cross = (ux - lx) * (py - ly) - (uy - ly) * (px - lx);
    if (cross > -tol && cross < tol)
        return true;
    // The distance test at z = 0.
    const double t2 = tol * tol;
    if ((px - ax) * (px - ax) + (py - ay) * (py - ay) < t2 ||
        (px - bx) * (px - bx) + (py - by) * (py - by) < t2)
        return true;
    if (compareDouble(px, std::min(ax, bx) - tol, g) < 0 ||
        compareDouble(px, std::max(ax, bx) + tol, g) > 0 ||
        compareDouble(py, std::min(ay, by) - tol, g) < 0 ||
        compareDouble(py, std::max(ay, by) + tol, g) > 0)
        return false;
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    if (l2 == 0.0)
        return false;
    const double t = ((px - ax) * dx + (py - ay) * dy) / l2;
    if (t < 0.0 || t > 1.0)
        return false;
    if (t == 0.0 || t == 1.0)
        return true;
    const double h = std::fabs(dx * (py - ay) - dy * (px - ax)) / std::sqrt(l2);
    return h < tol;
}

double interpolateZOnSegment(const CGeoPoint3d& a, const CGeoPoint3d& b, CGeoPoint3d& p)
{
    const double eq = CGeoContext::gTol.equalPoint();
    double z;
    if (compareDouble(p.x, a.x, eq) == 0 && compareDouble(p.y, a.y, eq) == 0) {
        z = a.z;
    } else if (compareDouble(p.x, b.x, eq) == 0 && compareDouble(p.y, b.y, eq) == 0) {
        z = b.z;
    } else {
        // Dividing along the longer plan axis keeps the ratio stable. From (0, 0, 0) to (10, 2,
        // 5), a p at (4, 0.8) gives t = 0.4 and z = 2. The absolute differences lose the sign, so
        // p has to lie between a and b in plan.
        const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
        double t = dx > dy ? std::fabs(a.x - p.x) / dx : std::fabs(a.y - p.y) / dy;
        if (!std::isfinite(t))
            t = 0.0; // a vertical segment: the plan position says nothing more
        z = a.z * (1.0 - t) + b.z * t;
    }
    p.z = z;
    return z;
}

bool sparsePointList(std::vector<CGeoPoint3d>& target, const std::vector<CGeoPoint3d>& source,
                     const std::vector<CGeoPoint3d>& fixedPoints, double spacing, double matchTol)
{
    target = source;
    if (!(spacing > 0.0) || compareDouble(spacing, 0.0, CGeoContext::gTol.equalPoint()) == 0)
        return true;
    const size_t n = source.size();
    const bool closed = n > 0 && source.front().isEqualTo(source.back(), CGeoContext::gTol);
    if (n < 2 || (closed && n < 3))
        return false;
    auto isFixed = [&](const CGeoPoint3d& p) {
        // The equality test still finds a coinciding fixed point when matchTol is 0.
        for (const CGeoPoint3d& f : fixedPoints)
            if (p.distanceTo(f) < matchTol || p.isEqualTo(f, CGeoContext::gTol))
                return true;
        return false;
    };
    auto deviation = [](const CGeoPoint3d& a, const CGeoPoint3d& p, const CGeoPoint3d& b) {
        double cx, cy;
        return closestPointOnSegment2d(a.x, a.y, b.x, b.y, p.x, p.y, cx, cy);
    };
    std::vector<CGeoPoint3d> pts = source;
    std::vector<char> fixed(n);
    for (size_t i = 0; i < n; ++i)
        fixed[i] = isFixed(pts[i]) ? 1 : 0;
    // Interior points on the chord of their neighbours go first.
    {
        // Each point is tested against the last kept point, so a straight run shrinks to its two
        // ends. The first and last points are not candidates, which keeps a ring closed.
        std::vector<CGeoPoint3d> kept{pts[0]};
        std::vector<char> keptFixed{fixed[0]};
        for (size_t i = 1; i + 1 < n; ++i) {
            if (!fixed[i] &&
                isPointOnSegment2d(pts[i].x, pts[i].y, kept.back().x, kept.back().y, pts[i + 1].x,
                                   pts[i + 1].y, CGeoContext::gTol.equalPoint()))
                continue;
            kept.push_back(pts[i]);
            keptFixed.push_back(fixed[i]);
        }
        kept.push_back(pts[n - 1]);
        keptFixed.push_back(fixed[n - 1]);
        pts.swap(kept);
        fixed.swap(keptFixed);
    }
    // Then repeatedly the least deviating interior point within spacing.
    for (;;) {
        // Each removal gives the neighbours a new chord, so the deviations are measured again
        // every round. With spacing 0.2 and points (0, 0), (4, 0.3), (8, 0.3), (12, 0), both
        // interior points deviate by about 0.15; once one is gone, the other deviates by 0.3 and
        // stays.
        double best = spacing;
        size_t bestI = 0;
        bool found = false;
        for (size_t i = 1; i + 1 < pts.size(); ++i) {
            if (fixed[i])
                continue;
            const double d = deviation(pts[i - 1], pts[i], pts[i + 1]);
            if (d <= spacing && (!found || d < best)) {
                best = d;
                bestI = i;
                found = true;
            }
        }
        if (!found)
            break;
        // pts and fixed are parallel arrays and must lose the same index.
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(bestI));
        fixed.erase(fixed.begin() + static_cast<std::ptrdiff_t>(bestI));
    }
    if (closed && pts.size() < 4) { // a ring of fewer than three distinct points
        target = source;
        return false;
    }
    target.swap(pts);
    return true;
}

} // namespace curves
} // namespace Vask
