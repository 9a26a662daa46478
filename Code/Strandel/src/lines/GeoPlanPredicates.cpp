/*
 * Answers plan (x, y) questions about segments, boxes, rings and angles, with one segment test in
 * space that the plan test falls back on. Most decisions rest on the sign or size of a cross
 * product, usually after a cheap box or interval test has ruled out distant input. Two tolerances
 * are in play: the parameter t given by the caller, and the global point tolerance, which some
 * helpers read themselves. Nothing is stored between calls, and the result codes differ from
 * function to function, so they must not be mixed.
 */
#include "GeoPlanPredicates.h"

#include "CGeoContext.h"
#include "GeoCompare.h"

#include <algorithm>
#include <cmath>

namespace QmdTriMesh {

using Vask::compareDouble;

namespace {

double equalPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// Positive when w points to the left of u. The size is the length of u times the distance of w's
// tip from u's line, so comparing it with a tolerance compares an area, not a distance.
double cross(double ux, double uy, double wx, double wy) { return ux * wy - uy * wx; }

// Orientation of P against the segment SE computed from its lexicographically
// smaller end, so that both directions of one segment give the same value.
double canonicalOrientation(double px, double py, double sx, double sy, double ex, double ey)
{
    // Both directions evaluate the same products, so the magnitude is identical and only the sign
    // follows the direction. For P (1, 1), the segment (0, 0) to (2, 0) gives 2 and the reversed
    // one -2. Callers test -t < o < t, which is symmetric, and so get one answer for both.
    const bool sFirst = sx < ex || (sx == ex && sy <= ey);
    if (sFirst)
        return cross(ex - sx, ey - sy, px - sx, py - sy);
    return -cross(sx - ex, sy - ey, px - ex, py - ey);
}

// Outside the segment's box, compared with the global point tolerance.
bool outsideBox(double px, double py, double sx, double sy, double ex, double ey)
{
    const double t = equalPoint();
    return compareDouble(px, std::max(sx, ex), t) > 0 ||
           compareDouble(px, std::min(sx, ex), t) < 0 ||
           compareDouble(py, std::max(sy, ey), t) > 0 || compareDouble(py, std::min(sy, ey), t) < 0;
}

bool samePlan(double ax, double ay, double bx, double by, double t)
{
    return compareDouble(ax, bx, t) == 0 && compareDouble(ay, by, t) == 0;
}

double wrapAngle(double a)
{
    // The order of the loops matters: a tiny negative angle plus a full turn can round to exactly
    // 2 pi, which the second loop then brings to 0. The result lies in [0, 2 pi). The angle must
    // be finite.
    while (a < 0.0)
        a += 2 * M_PI;
    while (a >= 2 * M_PI)
        a -= 2 * M_PI;
    return a;
}

} // namespace

// True when an end of one interval reaches into the other by more than t; merely touching does not
// count. [0, 1] and [1, 2] give false with t = 0.1. Needs a <= b and c <= d.
bool intervalsOverlapTol(double a, double b, double c, double d, double t)
{
    return (c >= a - t && c < b - t) || (d > a + t && d <= b + t) || (a >= c - t && a < d - t) ||
           (b > c + t && b <= d + t);
}

// Touching counts here, and each range is widened by t: [0, 1] and [1.05, 2] overlap with t = 0.1.
// Testing the ends both ways also catches a box that contains the other. Minimums must not exceed
// maximums.
int boxesOverlap2d(double xmin1, double ymin1, double xmax1, double ymax1, double xmin2,
                   double ymin2, double xmax2, double ymax2, double t)
{
    auto in = [t](double v, double lo, double hi) { return v >= lo - t && v <= hi + t; };
    const bool xs = in(xmin2, xmin1, xmax1) || in(xmax2, xmin1, xmax1) || in(xmin1, xmin2, xmax2) ||
                    in(xmax1, xmin2, xmax2);
    const bool ys = in(ymin2, ymin1, ymax1) || in(ymax2, ymin1, ymax1) || in(ymin1, ymin2, ymax2) ||
                    in(ymax1, ymin2, ymax2);
    return xs && ys ? 1 : 0;
}

namespace {

int segmentBoxesOverlap(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y,
                        double q2x, double q2y, double t)
{
    return boxesOverlap2d(std::min(p1x, p2x), std::min(p1y, p2y), std::max(p1x, p2x),
                          std::max(p1y, p2y), std::min(q1x, q2x), std::min(q1y, q2y),
                          std::max(q1x, q2x), std::max(q1y, q2y), t);
}

} // namespace

bool segmentsCross2d(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y,
                     double q2x, double q2y, double t)
{
    if (!segmentBoxesOverlap(p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y, t))
        return false;
    // Zero counts as negative, so a touching end belongs to the right-hand side. Against P (0, 0)
    // to (2, 0), the segment (1, 0) to (1, 1) crosses, while (1, 0) to (1, -1) does not. Segments
    // on one line never cross, as all four signs agree.
    auto s = [](double v) { return v > 0.0 ? 1 : -1; };
    const double dpx = p2x - p1x, dpy = p2y - p1y;
    if (s(cross(dpx, dpy, q1x - p1x, q1y - p1y)) == s(cross(dpx, dpy, q2x - p1x, q2y - p1y)))
        return false;
    const double dqx = q2x - q1x, dqy = q2y - q1y;
    return s(cross(dqx, dqy, p1x - q1x, p1y - q1y)) != s(cross(dqx, dqy, p2x - q1x, p2y - q1y));
}

bool segmentsCrossStrict2d(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y,
                           double q2x, double q2y, double t)
{
    if (!intervalsOverlapTol(std::min(p1x, p2x), std::max(p1x, p2x), std::min(q1x, q2x),
                             std::max(q1x, q2x), t) ||
        !intervalsOverlapTol(std::min(p1y, p2y), std::max(p1y, p2y), std::min(q1y, q2y),
                             std::max(q1y, q2y), t))
        return false;
    const double eq = equalPoint();
    // Values within the point tolerance become 0, which makes the product 0 and the result false.
    // Both ends must therefore lie clearly on opposite sides, and a touch or a shared line is no
    // crossing. The parameter t only serves the interval test above.
    auto sigma = [eq](double v) {
        return (v == 0.0 || std::fabs(v) < eq) ? 0 : (v > 0.0 ? 1 : -1);
    };
    const double dpx = p2x - p1x, dpy = p2y - p1y;
    const double dqx = q2x - q1x, dqy = q2y - q1y;
    return sigma(cross(dpx, dpy, q1x - p1x, q1y - p1y)) *
                   sigma(cross(dpx, dpy, q2x - p1x, q2y - p1y)) <
               0 &&
           sigma(cross(dqx, dqy, p1x - q1x, p1y - q1y)) *
                   sigma(cross(dqx, dqy, p2x - q1x, p2y - q1y)) <
               0;
}

// Returns 2 for a shared end, 1 for a crossing and 0 for none; x and y are written only for 1 and
// 2. Shared ends are tested first, so they report P's own end point exactly instead of a computed
// one.
int intersectSegments2d(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y,
                        double q2x, double q2y, double& x, double& y, double t)
{
    auto near = [t](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) < t && std::fabs(ay - by) < t;
    };
    if (near(p1x, p1y, q1x, q1y) || near(p1x, p1y, q2x, q2y)) {
        x = p1x;
        y = p1y;
        return 2;
    }
    if (near(p2x, p2y, q2x, q2y) || near(p2x, p2y, q1x, q1y)) {
        x = p2x;
        y = p2y;
        return 2;
    }
    if (!segmentBoxesOverlap(p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y, t))
        return 0;
    // Direction of P1P2, kept in double precision throughout.
    const double dx = p2x - p1x, dy = p2y - p1y;
    double theta;
    if (dx == 0.0)
        theta = dy < 0.0 ? 1.5 * M_PI : 0.5 * M_PI;
    else {
        // The arctangent only covers the right half plane, so the quadrant is restored from the
        // signs: dx = -1, dy = 1 gives -45 degrees, and adding 180 makes 135.
        theta = std::atan(dy / dx);
        if (dx < 0.0)
            theta += M_PI;
        else if (dy < 0.0)
            theta += 2 * M_PI;
    }
    const double len = std::sqrt(dx * dx + dy * dy);
    const double c = std::cos(theta), s = std::sin(theta);
    // Moves Q into a frame with P1 at the origin and P1P2 along the positive X axis. The crossing
    // is then where Q meets Y = 0.
    const double ax = q1x - p1x, ay = q1y - p1y, bx = q2x - p1x, by = q2y - p1y;
    const double x1 = c * ax + s * ay, y1 = c * ay - s * ax;
    const double x2 = c * bx + s * by, y2 = c * by - s * bx;
    if ((y1 > t && y2 > t) || (y1 < -t && y2 < -t))
        return 0;
    const double ddx = x2 - x1, ddy = y2 - y1;
    double X;
    // Takes the form whose divisor is the larger difference. From (1, -1) to (3, 1), k is 1 and X
    // = 1 + 1 = 2. A slope below the point tolerance counts as parallel and gives no crossing.
    if (std::fabs(ddy) <= std::fabs(ddx)) {
        const double k = ddy / ddx;
        if (std::fabs(k) < equalPoint())
            return 0;
        X = x1 - y1 / k;
    } else {
        X = x1 - y1 * ddx / ddy;
    }
    if (X < -t || X > len + t)
        return 0;
    x = p1x + c * X;
    y = p1y + s * X;
    return 1;
}

// Returns 1 at S, 2 at E, 3 in between and 0 when off the segment. The ends are tested first, so a
// point close to an end is never reported as 3, and S wins if both match.
int classifyPointOnSegment2d(double px, double py, double sx, double sy, double ex, double ey,
                             double t)
{
    if (samePlan(px, py, sx, sy, t))
        return 1;
    if (samePlan(px, py, ex, ey, t))
        return 2;
    if (outsideBox(px, py, sx, sy, ex, ey))
        return 0;
    // The value is distance times segment length. With t = 0.001 and length 10, a point must lie
    // within 0.0001 of the line.
    const double o = canonicalOrientation(px, py, sx, sy, ex, ey);
    return (o > -t && o < t) ? 3 : 0;
}

bool isPointOnSegment2d(double px, double py, double sx, double sy, double ex, double ey, double t)
{
    if (samePlan(px, py, sx, sy, t) || samePlan(px, py, ex, ey, t))
        return true;
    if (outsideBox(px, py, sx, sy, ex, ey))
        return false;
    const double o = canonicalOrientation(px, py, sx, sy, ex, ey);
    if (o > -t && o < t)
        return true;
    // The space test measures the real distance to the foot point and so accepts points the area
    // test rejects on long segments. At length 100 and t = 0.001, a point 0.0005 away has
    // orientation 0.05 but still passes here.
    return classifyPointOnSegment3d(CGeoPoint3d(px, py, 0.0), CGeoPoint3d(sx, sy, 0.0),
                                    CGeoPoint3d(ex, ey, 0.0), t) != -1;
}

// Returns 0 at either end, 1 between the ends and -1 when off the segment.
int classifyPointOnSegment3d(const CGeoPoint3d& p, const CGeoPoint3d& s, const CGeoPoint3d& e,
                             double t)
{
    const double t2 = t * t;
    const double ds = (p - s).lengthSqrd();
    const double de = (p - e).lengthSqrd();
    if (ds == 0.0 || ds < t2 || de == 0.0 || de < t2)
        return 0;
    for (unsigned k = 0; k < 3; ++k) {
        if (compareDouble(p[k], std::max(s[k], e[k]), t) > 0 ||
            compareDouble(p[k], std::min(s[k], e[k]), t) < 0)
            return -1;
    }
    const Vask::CGeoVector3d se = e - s;
    const double u = (p - s).dotProduct(se);
    const double len = se.length();
    // Written as a negation so that a NaN length is turned away along with zero, before the
    // division.
    if (!(len > 0.0))
        return -1;
    const double d = u / len;
    if (d == 0.0)
        return 0;
    if (d < 0.0)
        return -1;
    if (d == len)
        return 0;
    if (d > len)
        return -1;
    const CGeoPoint3d foot = s + se * (u / (len * len));
    return (foot - p).lengthSqrd() < t2 ? 1 : -1;
}

// Casts a ray from P towards larger x and flips the state at each edge crossed: 1 is inside, 0
// outside, -1 on the boundary. The ring closes itself through the modulo, and fewer than three
// points count as outside.
int pointInPolygon2d(const std::vector<CGeoPoint3d>& ring, double px, double py, double t)
{
    const size_t n = ring.size();
    if (n < 3)
        return 0;
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const CGeoPoint3d& a = ring[i];
        const CGeoPoint3d& b = ring[(i + 1) % n];
        const int ca = compareDouble(a.y, py, t);
        const int cb = compareDouble(b.y, py, t);
        if (ca * cb == 1)
            continue;
        if (ca == 0 && cb == 0) {
            if ((a.x - px) * (b.x - px) <= 0.0)
                return -1;
            continue;
        }
        // Signed x distance from P to the edge at P's height. Edge (4, 0) to (6, 2) with P (1, 1)
        // gives 3 + 1 = 4, so it is met at x = 5. The ends compare differently with P's height
        // here, so the divisor is not zero.
        const double v = (a.x - px) - (b.x - a.x) * (a.y - py) / (b.y - a.y);
        if (std::fabs(v) < t)
            return -1;
        if (v >= 0.0) {
            // An edge whose end at P's height has its other end above does
            // not count (half-open rule).
            const bool skip = (ca == 0 && cb == 1) || (cb == 0 && ca == 1);
            if (!skip)
                inside = !inside;
        }
    }
    return inside ? 1 : 0;
}

// Measures the counter-clockwise turn from VB to VA, so the argument order matters. With V at the
// origin, A (1, 0) and B (0, 1) give 270 degrees; exchanged they give 90.
double angleAtVertex2d(double ax, double ay, double vx, double vy, double bx, double by)
{
    const double a = wrapAngle(std::atan2(ay - vy, ax - vx));
    const double b = wrapAngle(std::atan2(by - vy, bx - vx));
    return wrapAngle(a - b);
}

double closestPointOnSegment2d(double sx, double sy, double ex, double ey, double px, double py,
                               double& x, double& y)
{
    const double dx = ex - sx, dy = ey - sy;
    const double d = (px - sx) * dx + (py - sy) * dy;
    const double t = equalPoint();
    // A segment of zero length has d = 0 and ends here, before anything is divided by l2. For S
    // (0, 0), E (4, 0), P (1, 3), d is 4 and l2 is 16, so the foot is (1, 0) and the distance 3.
    if (compareDouble(d, 0.0, t) <= 0) {
        x = sx;
        y = sy;
    } else {
        const double l2 = dx * dx + dy * dy;
        if (compareDouble(l2, d, t) > 0) {
            x = sx + d / l2 * dx;
            y = sy + d / l2 * dy;
        } else {
            x = ex;
            y = ey;
        }
    }
    return std::hypot(px - x, py - y);
}

bool polygonCentroid2d(const std::vector<CGeoPoint3d>& ring, CGeoPoint3d& out)
{
    const size_t n = ring.size();
    if (n < 3)
        return false;
    // Relative to the first point, so that survey coordinates keep their
    // digits in the products.
    const double ox = ring[0].x, oy = ring[0].y;
    double a2 = 0.0, cx = 0.0, cy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x0 = ring[i].x - ox, y0 = ring[i].y - oy;
        const double x1 = ring[(i + 1) % n].x - ox, y1 = ring[(i + 1) % n].y - oy;
        const double c = x0 * y1 - x1 * y0;
        a2 += c;
        cx += (x0 + x1) * c;
        cy += (y0 + y1) * c;
    }
    // a2 is twice the signed area, and its sign cancels in the quotient, so either winding works.
    // The unit square has a2 = 2 and cx = 3, giving 3 / 6 = 0.5. A zero or non-finite area returns
    // false and leaves out unchanged.
    if (!(a2 != 0.0) || !std::isfinite(a2))
        return false;
    out = CGeoPoint3d(ox + cx / (3.0 * a2), oy + cy / (3.0 * a2), 0.0);
    return true;
}

} // namespace QmdTriMesh
