// Planarity, linearity and plan area of 3D control-point curves.
#include "CGeoPlane.h"
#include "CGeoSplineEnt3d.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"

#include <cfloat>
#include <cmath>

namespace Vask {

namespace {

// Decides whether a 3D curve lies in a plane or on a line, finds a common plane for two curves or
// for a curve and a line, and measures plan area. Most of it rests on isPlanar, which picks three
// well-spread control points, spans a plane and checks every point against it. The coplanarity
// tests combine isPlanar and isLinear with point-to-plane distances, and area uses isPlanar as a
// gate before summing. Distances are divided by the normal's length, so a plane's normal need not
// be of unit length.
double planeDistance(const CGeoPlane& plane, const CGeoPoint3d& q)
{
    const CGeoVector3d& n = plane.normal();
    return std::fabs((q - plane.pointOnPlane()).dotProduct(n)) / n.length();
}

// The limit is strict: a point exactly eq away fails, and so does a NaN distance. An empty list
// passes.
bool allWithin(const std::vector<CGeoPoint3d>& pts, const CGeoPlane& plane, double eq)
{
    for (const CGeoPoint3d& q : pts)
        if (!(planeDistance(plane, q) < eq))
            return false;
    return true;
}

} // namespace

// Fewer than four points return false and leave plane untouched. From four points on, plane is
// written even when the answer is false, so callers must go by the return value.
bool CGeoSplineEnt3d::isPlanar(CGeoPlane& plane, const CGeoTol& tol) const
{
    const std::vector<CGeoPoint3d>& p = m_controlPoints;
    const size_t n = p.size();
    const double eq = tol.equalPoint();
    if (n < 4)
        return false;
    if (n == 4) {
        plane.set(p[0], p[1], p[2]);
        // The fourth point is tested too: four points in general position
        // span no plane.
        return allWithin(p, plane, eq);
    }
    // Spanning points: the farthest point from p_0, then the point whose
    // chord from p_0 meets the bisector plane of that chord farthest out.
    long long b = -1;
    // Only points more than 1 away from p[0] qualify. If there is none, b stays -1, a unit step
    // along x stands in for the chord, and the fallback below picks the points.
    double best = 1.0;
    for (size_t j = 1; j < n; ++j) {
        const double len = p[0].distanceTo(p[j]);
        if (len > best) {
            best = len;
            b = static_cast<long long>(j);
        }
    }
    const CGeoPoint3d refEnd = b >= 0 ? p[static_cast<size_t>(b)] : p[0] + CGeoVector3d(1, 0, 0);
    const CGeoPoint3d mid = p[0] + (refEnd - p[0]) * 0.5;
    CGeoVector3d dir = refEnd - p[0];
    dir.normalize(CGeoContext::gTol);
    CGeoPlane bisector;
    bisector.set(mid, dir);
    long long f = -1;
    double far = 0.0;
    for (size_t j = 2; j < n; ++j) {
        CGeoPoint3d x;
        // Where the line to p[j] crosses the bisector shows how far p[j] lies off the chord. With
        // the chord from (0,0,0) to (10,0,0), the point (8,8,0) crosses at (5,5,0), 5 from the
        // middle, while points along the chord cross at the middle itself and score about 0.
        if (bisector.intersectWith(CGeoLineSeg3d(p[0], p[j]), x, tol)) {
            const double d = x.distanceTo(mid);
            if (d > far) {
                far = d;
                f = static_cast<long long>(j);
            }
        }
    }
    // No usable pair was found, so the first three control points span the plane.
    if (f < 0 || b < 0 || b == f) {
        b = 2;
        f = 1;
    }
    // Keeps the three spanning points in curve order.
    const size_t lo = static_cast<size_t>(std::min(b, f)), hi = static_cast<size_t>(std::max(b, f));
    plane.set(p[0], p[lo], p[hi]);
    const bool planar = allWithin(p, plane, eq);
    CGeoVector3d normal = plane.normal();
    if (planar) {
        std::vector<CGeoPoint2d> local;
        pointsTo2D(p, plane, local);
        std::vector<double> xs(local.size()), ys(local.size());
        for (size_t k = 0; k < local.size(); ++k) {
            xs[k] = local[k].x;
            ys[k] = local[k].y;
        }
        // Turns the normal so that the points run with positive area in the plane's own axes,
        // which ties its direction to the order of the points.
        if (!(signedArea2d(static_cast<int>(local.size()), xs.data(), ys.data()) > 0.0))
            normal = -normal;
    }
    // Snapping to the axes, kept only when every point still lies in the
    // snapped plane: near-axis planes are reported square to the axes without
    // tilting a real plane away from its points.
    CGeoVector3d snapped = normal;
    for (int c = 0; c < 3; ++c) {
        double& v = snapped[c];
        // A normal of (0.03, 0, 0.9995) snaps to (0, 0, 1). A curve 10 long on that slope rises
        // about 0.3, so with a tolerance of 0.001 the check below rejects the snapped plane and
        // keeps the real normal.
        if (std::fabs(v) < 0.05)
            v = 0.0;
        if (v > 0.95)
            v = 1.0;
        if (v < -0.95)
            v = -1.0;
    }
    CGeoPlane snappedPlane;
    snappedPlane.set(p[0], snapped);
    if (!planar || allWithin(p, snappedPlane, eq))
        plane.set(p[0], snapped);
    else
        plane.set(p[0], normal);
    return planar;
}

// Averages the turning of the curve into one plane through p[0]. The cross products are summed at
// full length, so long edges count for more: a right-angled corner between edges of 10 and 4
// weighs 40, one between edges of 1 and 1 weighs 1. With fewer than two usable corners the XY
// plane is returned.
CGeoPlane CGeoSplineEnt3d::weightPlanar(const CGeoTol& tol) const
{
    CGeoPlane result(CGeoPlane::kXYPlane);
    const std::vector<CGeoPoint3d>& p = m_controlPoints;
    const size_t n = p.size();
    if (n < 3)
        return result;
    std::vector<CGeoVector3d> normals;
    for (size_t k = 1; k + 2 < n; ++k) {
        const CGeoVector3d c = (p[k] - p[k - 1]).crossProduct(p[k + 1] - p[k]);
        // Nearly straight corners and repeated points have almost no cross product and say nothing
        // about the plane.
        if (!(c.length() < tol.equalPoint()))
            normals.push_back(c);
    }
    if (normals.size() < 2)
        return result;
    CGeoVector3d s;
    for (const CGeoVector3d& c : normals)
        s += c;
    s.normalize(CGeoContext::gTol);
    result.set(p[0], s);
    return result;
}

bool CGeoSplineEnt3d::isCoplanarTo(const CGeoLinearEnt3d& line, CGeoPlane& plane,
                                   const CGeoTol& tol) const
{
    if (!isPlanar(plane, tol))
        return false;
    // A line parallel to the plane keeps one distance from it, so checking its start point is
    // enough afterwards.
    if (!plane.isParallelTo(line, tol))
        return false;
    CGeoLinearEnt3d& l = const_cast<CGeoLinearEnt3d&>(line);
    return planeDistance(plane, l.startPoint()) < tol.equalPoint();
}

bool CGeoSplineEnt3d::isCoplanarTo(const CGeoSplineEnt3d& other, CGeoPlane& plane,
                                   const CGeoTol& tol) const
{
    const double eq = tol.equalPoint();
    CGeoPlane a(CGeoPoint3d::kOrigin, CGeoVector3d::kZAxis);
    CGeoPlane b(CGeoPoint3d::kOrigin, CGeoVector3d::kZAxis);
    // Two planes coincide when their normals are parallel and a point of one lies in the other;
    // parallel normals alone would also accept stacked planes.
    if (isPlanar(a, tol) && other.isPlanar(b, tol) && a.normal().isParallelTo(b.normal(), tol) &&
        planeDistance(a, b.pointOnPlane()) < eq) {
        plane = a;
        return true;
    }
    CGeoLine3d l;
    auto lineIn = [&](const CGeoPlane& pl) {
        return planeDistance(pl, l.startPoint()) < eq && planeDistance(pl, l.endPoint()) < eq;
    };
    // isPlanar refuses curves of fewer than four points, so shorter straight curves can only match
    // through this and the following cases. Here a is overwritten with the other curve's plane.
    if (isLinear(l, tol) && other.isPlanar(a, tol) && lineIn(a)) {
        plane = a;
        return true;
    }
    if (isPlanar(a, tol) && other.isLinear(l, tol) && lineIn(a)) {
        plane = a;
        return true;
    }
    CGeoLine3d l2;
    if (isLinear(l, tol) && other.isLinear(l2, tol)) {
        const CGeoPoint3d p1 = l.startPoint(), p2 = l.endPoint();
        const CGeoPoint3d q1 = l2.startPoint(), q2 = l2.endPoint();
        // The triple product is zero when the four end points share a plane. For p1 = (0,0,0), p2
        // = (1,0,0), q1 = (0,1,0) and q2 = (1,1,0) it is 0; lifting q2 to z = 1 makes it 1.
        const double triple = (p2 - p1).dotProduct((p2 - q1).crossProduct(p2 - q2));
        if (std::fabs(triple) < tol.equalVector()) {
            plane.set(p1, (q2 - p1).crossProduct(p1 - q1));
            return true;
        }
    }
    return false;
}

bool CGeoSplineEnt3d::isLinear(CGeoLine3d& line, const CGeoTol& tol) const
{
    const std::vector<CGeoPoint3d>& p = m_controlPoints;
    const size_t n = p.size();
    if (n < 2)
        return false;
    // Compares neighbouring edges only. Two points have no pair to compare and count as linear; on
    // failure line is not written.
    for (size_t k = 0; k + 2 < n; ++k)
        if (!(p[k + 1] - p[k]).isParallelTo(p[k + 2] - p[k + 1], tol))
            return false;
    line.set(p.front(), p.back());
    return true;
}

double CGeoSplineEnt3d::area() const
{
    return area(0, static_cast<int>(m_controlPoints.size()) - 1);
}

// Signed plan area of the ring through points i to j - 1, using x and y alone: counterclockwise is
// positive, and a ring in a vertical plane gives 0. Curves that isPlanar rejects also give 0.
double CGeoSplineEnt3d::area(int i, int j) const
{
    CGeoPlane q;
    if (!isPlanar(q, CGeoContext::gTol))
        return 0.0;
    const long long n = static_cast<long long>(m_controlPoints.size());
    // j = 0 leaves no ring to close: an empty ring has no area.
    if (i < 0 || j <= 0 || i >= n || j >= n)
        return 0.0;
    const std::vector<CGeoPoint3d>& p = m_controlPoints;
    double sum = 0.0;
    for (long long k = i; k <= j - 2; ++k)
        sum += p[k].x * p[k + 1].y - p[k].y * p[k + 1].x;
    // Closes the ring from p[j - 1] back to p[i]; p[j] does not enter, as suits a curve that
    // repeats its first point. For (0,0), (2,0), (2,2), (0,2), (0,0) with i = 0 and j = 4, the
    // terms are 0, 4, 4 and 0, and half their sum is 4.
    sum += p[j - 1].x * p[i].y - p[j - 1].y * p[i].x;
    return sum * 0.5;
}

} // namespace Vask
