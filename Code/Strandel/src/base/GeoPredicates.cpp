/*
 * Planar tests and measures for points, segments, circles and polygons, plus the plane through a
 * 3D triangle. Orientation and in-circle answers rest on the exact signs of the exact namespace
 * and take no tolerance. The polygon, segment box and triangle plane tests work within tolerances,
 * some passed in and some read from CGeoContext::gTol, so a change of that global shifts the
 * answers that depend on it.
 */
#include "GeoPredicates.h"

#include "GeoPredicatesExact.h"
#include "GeoCompare.h"

#include <cmath>

namespace Vask {

namespace {

// Closest point of the segment AB to P with the kernel's end-point rule:
// positions within the global point tolerance of an end snap to that end.
double closestPointOnSegment(double ax, double ay, double bx, double by, double px, double py,
                             double& cx, double& cy)
{
    const double t = CGeoContext::gTol.equalPoint();
    const double abx = bx - ax, aby = by - ay;
    const double s = (px - ax) * abx + (py - ay) * aby;
    const double len2 = abx * abx + aby * aby;
    // s is the projection of AP on AB times the length of AB, hence the comparison with len2. A
    // zero-length segment has s = 0 and ends here, before the division. For A (0,0), B (4,0), P
    // (1,3): s = 4, len2 = 16, r = 0.25, foot (1,0), distance 3.
    if (compareDouble(s, 0.0, t) <= 0) {
        cx = ax;
        cy = ay;
    } else if (compareDouble(len2, s, t) <= 0) {
        cx = bx;
        cy = by;
    } else {
        const double r = s / len2;
        cx = ax + r * abx;
        cy = ay + r * aby;
    }
    return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
}

} // namespace

double ge_get_dist(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

// Angle from point 1 to point 2, counter-clockwise from the x axis, in the range 0 to 2 pi. atan
// covers only the right half plane, so the left half adds pi: the direction (-1,-1) gives pi/4 +
// pi. Coinciding points give pi/2.
double directionAngle2d(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (dx != 0.0) {
        const double a = std::atan(dy / dx);
        if (dx < 0.0)
            return a + M_PI;
        if (dy < 0.0)
            return a + 2.0 * M_PI;
        return a;
    }
    return dy < 0.0 ? 1.5 * M_PI : 0.5 * M_PI;
}

double distancePointSegment2d(double px, double py, double ax, double ay, double bx, double by)
{
    const double theta = directionAngle2d(ax, ay, bx, by);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    // Position of P along AB, measured from A; before A or past B the nearer end gives the
    // distance.
    const double h = s * (py - ay) + c * (px - ax);
    if (h < 0.0)
        return ge_get_dist(px, py, ax, ay);
    if (h <= ge_get_dist(ax, ay, bx, by))
        return std::fabs(c * (py - ay) - s * (px - ax));
    return ge_get_dist(px, py, bx, by);
}

int inCircle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const int t = exact::orient2d(x1, y1, x2, y2, x3, y3);
    if (t == 0)
        return -1;
    const int d = exact::inCircleDet(x1, y1, x2, y2, x3, y3, px, py);
    if (d == 0)
        return 0;
    // The determinant changes sign with the winding of the three points, so comparing it with t
    // gives 1 for inside under either winding. Collinear points have no circle and answered -1
    // above.
    return d == t ? 1 : -1;
}

// Positive for a counter-clockwise ring, which is closed from the last vertex to the first: (0,0),
// (2,0), (2,1) gives 1.
double signedArea2d(int n, const double* xs, const double* ys)
{
    if (n <= 0 || !xs || !ys)
        return 0.0;
    // Measured from the first vertex: the same area, without the cancellation
    // that far-off coordinates would cause in the plain shoelace sum.
    const double ox = xs[0], oy = ys[0];
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1 == n) ? 0 : i + 1;
        sum += (xs[i] - ox) * (ys[j] - oy) - (xs[j] - ox) * (ys[i] - oy);
    }
    return 0.5 * sum;
}

bool isAntiClockwise(const CGeoPoint2d& a, const CGeoPoint2d& b, const CGeoPoint2d& c)
{
    return exact::orient2d(a.x, a.y, b.x, b.y, c.x, c.y) > 0;
}

// Counts the edges crossed to the right of p, an odd count meaning inside. Returns 1 inside, 0
// outside or for fewer than three vertices, and -1 as soon as an edge passes within tol.
int isPointInPolygon2d(const std::vector<CGeoPoint2d>& ring, const CGeoPoint2d& p, double tol)
{
    const size_t n = ring.size();
    if (n < 3)
        return 0;
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const CGeoPoint2d& a = ring[i];
        const CGeoPoint2d& b = ring[(i + 1) % n];
        const int gi = compareDouble(a.y, p.y, tol);
        const int gj = compareDouble(b.y, p.y, tol);
        if (gi * gj > 0)
            continue;
        if (gi != 0 || gj != 0) {
            // Here gi and gj differ, so the two heights differ and the division is defined. xc is
            // the horizontal offset from p to the edge at p's height, not the perpendicular
            // distance.
            const double xc = a.x - p.x - (a.y - p.y) * (b.x - a.x) / (b.y - a.y);
            if (std::fabs(xc) < tol)
                return -1;
            if (xc >= 0.0) {
                // A vertex on p's line counts only with an edge that leaves it
                // downwards, so a ring touching the line from above adds no
                // crossing and one passing through it adds exactly one.
                bool count = true;
                if (compareDouble(p.y, a.y, tol) == 0 && gj == 1)
                    count = false;
                if (compareDouble(p.y, b.y, tol) == 0 && gi == 1)
                    count = false;
                if (count)
                    inside = !inside;
            }
        } else if ((a.x - p.x) * (b.x - p.x) <= 0.0) {
            return -1;
        }
    }
    return inside ? 1 : 0;
}

bool isPointOnSegmentBox2d(double px, double py, double ax, double ay, double bx, double by,
                           double tol)
{
    if ((std::fabs(px - ax) < tol && std::fabs(py - ay) < tol) ||
        (std::fabs(px - bx) < tol && std::fabs(py - by) < tol))
        return true;
    const double t = CGeoContext::gTol.equalPoint();
    const double minX = std::fmin(ax, bx), maxX = std::fmax(ax, bx);
    const double minY = std::fmin(ay, by), maxY = std::fmax(ay, by);
    // A side thinner than t is not tested: on a level segment it would reject points lying just
    // above or below, which the distance test at the end may still accept.
    if (maxX - minX >= t && (px < minX || px > maxX))
        return false;
    if (maxY - minY >= t && (py < minY || py > maxY))
        return false;
    double cx = 0.0, cy = 0.0;
    return closestPointOnSegment(ax, ay, bx, by, px, py, cx, cy) <= tol + 1e-10;
}

// Gives the plane as normal . x + d = 0 with the normal from planeOfTriangle. On 0, d is unchanged
// but normal may have been overwritten.
int planeOfTriangleXYZ(const double* p0, const double* p1, const double* p2, CGeoVector3d& normal,
                       double& d)
{
    CGeoPoint3d origin;
    const int ok =
        planeOfTriangle(CGeoPoint3d(p0[0], p0[1], p0[2]), CGeoPoint3d(p1[0], p1[1], p1[2]),
                        CGeoPoint3d(p2[0], p2[1], p2[2]), normal, origin);
    if (!ok)
        return 0;
    d = -(normal.x * p0[0] + normal.y * p0[1] + normal.z * p0[2]);
    return 1;
}

int planeOfTriangle(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                    CGeoVector3d& normal, CGeoPoint3d& origin)
{
    const double t = CGeoContext::gTol.equalPoint();
    const CGeoVector3d u = p1 - p0;
    const CGeoVector3d w = p2 - p0;
    if (u.length() < t || w.length() < t)
        return 0;
    normal = u.crossProduct(w);
    normal.normalize(CGeoContext::gTol);
    // Catches collinear points, including p1 equal to p2, whose cross product vanishes although
    // both sides from p0 are long enough.
    if (normal.length() < t)
        return 0;
    origin = p0;
    return 1;
}

int planeOfTriangleRaw(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                       CGeoVector3d& normal, CGeoPoint3d& origin)
{
    const double t = CGeoContext::gTol.equalPoint();
    if ((p1 - p0).length() < t || (p2 - p0).length() < t || (p2 - p1).length() < t)
        return 0;
    normal = (p1 - p0).crossProduct(p2 - p0);
    // The normal stays unscaled, its length being twice the triangle's area, so t acts here as a
    // limit on that figure: perpendicular sides of 3 and 4 give length 12.
    if (normal.length() < t)
        return 0;
    origin = p0;
    return 1;
}

} // namespace Vask
