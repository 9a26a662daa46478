// Relations of the 3D triangle with segments, lines, rays and a second
// triangle: boundary stretches, shared edges, cut segments and distances.
#include "CGeoTriangle3d.h"

#include "CGeoCircArc3d.h"
#include "CGeoLine3d.h"
#include "CGeoPlane.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "GeoCompare.h"
#include "GeoTriangleNearest.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Vask {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The two defining points of a linear entity (its accessors are not const).
CGeoPoint3d startOf(const CGeoLinearEnt3d& e)
{
    return const_cast<CGeoLinearEnt3d&>(e).startPoint();
}
CGeoPoint3d endOf(const CGeoLinearEnt3d& e) { return const_cast<CGeoLinearEnt3d&>(e).endPoint(); }

// v normalised as the kernel normalises a direction: zero when shorter than
// the point tolerance, unchanged when within it of unit length.
CGeoVector3d normalizedDirection(CGeoVector3d v)
{
    const double len = v.length();
    const double e = CGeoContext::gTol.equalPoint();
    if (len < e)
        return CGeoVector3d(0.0, 0.0, 0.0);
    if (std::fabs(len - 1.0) < e)
        return v;
    return v / len;
}

double clampTo(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }

// Smallest distance between p + s u (s in [s0, s1]) and q + t v (t in
// [t0, t1]); the ranges may be unbounded. The squared distance is a convex
// quadratic over the box of parameters: its minimum is the free one when that
// lies inside, else it lies on a finite side of the box.
double linearPiecesDistance(const CGeoPoint3d& p, const CGeoVector3d& u, double s0, double s1,
                            const CGeoPoint3d& q, const CGeoVector3d& v, double t0, double t1)
{
    const CGeoVector3d w = p - q;
    const double a = u.dotProduct(u), b = u.dotProduct(v), c = v.dotProduct(v);
    const double d = u.dotProduct(w), e = v.dotProduct(w);
    auto dist = [&](double s, double t) { return ((p + u * s) - (q + v * t)).length(); };
    // Best t for a fixed s, and best s for a fixed t.
    auto tFor = [&](double s) {
        return c > 0.0 ? clampTo((b * s + e) / c, t0, t1) : clampTo(0.0, t0, t1);
    };
    auto sFor = [&](double t) {
        return a > 0.0 ? clampTo((b * t - d) / a, s0, s1) : clampTo(0.0, s0, s1);
    };

    const double den = a * c - b * b;
    if (den > 1e-14 * a * c) {
        const double s = (b * e - c * d) / den, t = (a * e - b * d) / den;
        if (s >= s0 && s <= s1 && t >= t0 && t <= t1)
            return dist(s, t);
    }
    double best = kInf;
    bool side = false;
    for (double s : {s0, s1})
        if (std::isfinite(s)) {
            best = std::min(best, dist(s, tFor(s)));
            side = true;
        }
    for (double t : {t0, t1})
        if (std::isfinite(t)) {
            best = std::min(best, dist(sFor(t), t));
            side = true;
        }
    if (!side) // two parallel unbounded lines
        return c > 0.0 ? v.crossProduct(w).length() / std::sqrt(c) : w.length();
    return best;
}

} // namespace

// Regions of the vertices, edges and face in turn.
CGeoPoint3d closestOnTriangle(const CGeoPoint3d& p, const CGeoPoint3d& a, const CGeoPoint3d& b,
                              const CGeoPoint3d& c)
{
    const CGeoVector3d ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dotProduct(ap), d2 = ac.dotProduct(ap);
    if (d1 <= 0.0 && d2 <= 0.0)
        return a;
    const CGeoVector3d bp = p - b;
    const double d3 = ab.dotProduct(bp), d4 = ac.dotProduct(bp);
    if (d3 >= 0.0 && d4 <= d3)
        return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0)
        return a + ab * (d1 / (d1 - d3));
    const CGeoVector3d cp = p - c;
    const double d5 = ab.dotProduct(cp), d6 = ac.dotProduct(cp);
    if (d6 >= 0.0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0)
        return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double den = va + vb + vc;
    if (!(den > 0.0)) // no area: the nearest of the three edges
    {
        CGeoPoint3d best = a;
        double bd = kInf;
        const CGeoPoint3d ends[3][2] = {{a, b}, {b, c}, {c, a}};
        for (const auto& s : ends) {
            const CGeoVector3d d = s[1] - s[0];
            const double l2 = d.lengthSqrd();
            const double t = l2 > 0.0 ? clampTo((p - s[0]).dotProduct(d) / l2, 0.0, 1.0) : 0.0;
            const CGeoPoint3d x = s[0] + d * t;
            if (x.distanceTo(p) < bd) {
                bd = x.distanceTo(p);
                best = x;
            }
        }
        return best;
    }
    return a + ab * (vb / den) + ac * (vc / den);
}

namespace {

// Whether p + s u, s in [s0, s1], meets the closed triangle. The test runs
// in coordinates relative to the triangle's first vertex, so that survey
// coordinates do not swamp the crossing point's rounding.
bool linearMeetsTriangle(const CGeoTriangle3d& tri, const CGeoPoint3d& pw, const CGeoVector3d& u,
                         double s0, double s1)
{
    const double e = CGeoContext::gTol.equalPoint();
    const CGeoPoint3d o(0, 0, 0);
    const CGeoPoint3d b = o + (tri[1] - tri[0]), c = o + (tri[2] - tri[0]);
    const CGeoPoint3d p = o + (pw - tri[0]);
    const CGeoVector3d n = b.asVector().crossProduct(c.asVector());
    const double nl = n.length();
    if (!(nl > 0.0))
        return false;
    const double un = u.dotProduct(n) / nl;
    const double pd = p.asVector().dotProduct(n) / nl;
    if (std::fabs(un) > 1e-12 * std::max(1.0, u.length())) {
        const double s = -pd / un;
        if (s < s0 - 1e-12 || s > s1 + 1e-12)
            return false;
        const CGeoPoint3d x = p + u * clampTo(s, s0, s1);
        return closestOnTriangle(x, o, b, c).distanceTo(x) < e;
    }
    if (std::fabs(pd) >= e) // parallel, off the plane
        return false;
    // In the plane: it meets the triangle when an edge comes within the
    // tolerance or its start lies in the triangle.
    const CGeoPoint3d v[3] = {o, b, c};
    for (unsigned i = 0; i < 3; ++i)
        if (linearPiecesDistance(p, u, s0, s1, v[i], v[(i + 1) % 3] - v[i], 0.0, 1.0) < e)
            return true;
    const CGeoPoint3d x = p + u * clampTo(0.0, s0, s1);
    return closestOnTriangle(x, o, b, c).distanceTo(x) < e;
}

// True distance between p + s u (s in [s0, s1]) and the closed triangle.
double linearToTriangle(const CGeoTriangle3d& tri, const CGeoPoint3d& p, const CGeoVector3d& u,
                        double s0, double s1)
{
    if (linearMeetsTriangle(tri, p, u, s0, s1))
        return 0.0;
    double best = kInf;
    for (unsigned i = 0; i < 3; ++i)
        best = std::min(
            best, linearPiecesDistance(p, u, s0, s1, tri[i], tri[(i + 1) % 3] - tri[i], 0.0, 1.0));
    const CGeoPoint3d o(0, 0, 0);
    for (double s : {s0, s1})
        if (std::isfinite(s)) {
            const CGeoPoint3d x = o + ((p - tri[0]) + u * s);
            best =
                std::min(best, closestOnTriangle(x, o, o + (tri[1] - tri[0]), o + (tri[2] - tri[0]))
                                   .distanceTo(x));
        }
    return best;
}

// The nearest-vertex rule: P0 when its distance is within the tolerance of
// the smallest, else P1 when it is, else P2.
CGeoPoint3d nearestVertex(const CGeoTriangle3d& t, double d0, double d1, double d2,
                          const CGeoTol& tol)
{
    double m = std::min(d0, d1);
    if (!(d2 > m))
        m = d2;
    if (std::fabs(m - d0) < tol.equalPoint())
        return t[0];
    if (std::fabs(m - d1) < tol.equalPoint())
        return t[1];
    return t[2];
}

bool sameEnds(const CGeoLineSeg3d& a, const CGeoLineSeg3d& b)
{
    const CGeoTol& g = CGeoContext::gTol;
    const CGeoPoint3d as = startOf(a), ae = endOf(a), bs = startOf(b), be = endOf(b);
    return (as.isEqualTo(bs, g) && ae.isEqualTo(be, g)) ||
           (as.isEqualTo(be, g) && ae.isEqualTo(bs, g));
}

} // namespace

bool CGeoTriangle3d::isOn(const CGeoLineSeg3d& s, const CGeoTol& tol) const
{
    // Both ends on one edge: the segment equals the edge or lies within it
    // (a segment only partly along an edge is not on the triangle).
    const CGeoPoint3d a = startOf(s), b = endOf(s);
    for (unsigned i = 0; i < 3; ++i) {
        const CGeoLineSeg3d edge((*this)[i], (*this)[(i + 1) % 3]);
        if (edge.isOn(a, tol) && edge.isOn(b, tol))
            return true;
    }
    return false;
}

bool CGeoTriangle3d::isInside(const CGeoLineSeg3d& s, const CGeoTol& tol) const
{
    return isInside(startOf(s), tol) && isInside(endOf(s), tol);
}

bool CGeoTriangle3d::isOutside(const CGeoLineSeg3d& s, const CGeoTol& tol) const
{
    if (isOn(s, tol) || isInside(s, tol))
        return false;
    // A crossing of the plane inside or on the closed triangle.
    const CGeoPoint3d a = startOf(s), b = endOf(s);
    const double da = m_normal.dotProduct(a - m_origin), db = m_normal.dotProduct(b - m_origin);
    const double e = tol.equalPoint();
    if (std::fabs(da - db) < e * 1e-3 || (da > e && db > e) || (da < -e && db < -e))
        return true; // parallel to the plane or wholly on one side
    const double t = clampTo(da / (da - db), 0.0, 1.0);
    const CGeoPoint3d x = a + (b - a) * t;
    return !(isOnEdge(x, tol) || isInside(x, tol));
}

bool CGeoTriangle3d::isCoplanarWith(const CGeoLine3d& l, const CGeoTol& tol) const
{
    return planeDistance(startOf(l)) < tol.equalPoint() &&
           planeDistance(endOf(l)) < tol.equalPoint();
}

bool CGeoTriangle3d::isCoplanarWith(const CGeoLineSeg3d& s, const CGeoTol& tol) const
{
    return planeDistance(startOf(s)) < tol.equalPoint() &&
           planeDistance(endOf(s)) < tol.equalPoint();
}

bool CGeoTriangle3d::isCoplanarWith(const CGeoRay3d& r, const CGeoTol& tol) const
{
    const CGeoVector3d d = normalizedDirection(endOf(r) - startOf(r));
    const double nl = m_normal.length();
    if (!(nl > 0.0))
        return false;
    return std::fabs(d.dotProduct(m_normal) / nl) < tol.equalVector() &&
           planeDistance(startOf(r)) < tol.equalPoint();
}

double CGeoTriangle3d::distanceTo(const CGeoLine3d& l) const
{
    const CGeoPoint3d p = startOf(l);
    return linearToTriangle(*this, p, endOf(l) - p, -kInf, kInf);
}

double CGeoTriangle3d::distanceTo(const CGeoLineSeg3d& s) const
{
    const CGeoPoint3d p = startOf(s);
    return linearToTriangle(*this, p, endOf(s) - p, 0.0, 1.0);
}

double CGeoTriangle3d::distanceTo(const CGeoRay3d& r) const
{
    const CGeoPoint3d p = startOf(r);
    return linearToTriangle(*this, p, endOf(r) - p, 0.0, kInf);
}

CGeoPoint3d CGeoTriangle3d::closestPointTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    return nearestVertex(*this, e.distanceTo(m_origin), e.distanceTo(m_b), e.distanceTo(m_c), tol);
}

CGeoCircArc3d CGeoTriangle3d::circumscribedCircle() const
{
    return CGeoCircArc3d(outerCore(), m_normal, circumradius());
}

CGeoCircArc3d CGeoTriangle3d::inscribedCircle() const
{
    const CGeoPoint3d c = heart();
    return CGeoCircArc3d(c, m_normal, CGeoLineSeg3d(m_origin, m_b).distanceTo(c));
}

CGeoCircArc3d CGeoTriangle3d::eulerCircle() const
{
    const CGeoPoint3d o = outerCore(), h = orthocenter();
    return CGeoCircArc3d(CGeoPoint3d((o.x + h.x) / 2, (o.y + h.y) / 2, (o.z + h.z) / 2), m_normal,
                         circumradius() / 2);
}

CGeoCircArc3d CGeoTriangle3d::escribedCircle(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return CGeoCircArc3d(escribedCenter(p, tol), m_normal, escribedRadius(p, tol));
}

bool CGeoTriangle3d::intersectWithEdge(const CGeoLinearEnt3d& e, CGeoLineSeg3d& seg,
                                       const CGeoTol& tol) const
{
    const CGeoTol& g = CGeoContext::gTol;
    std::vector<CGeoPoint3d> points;
    for (unsigned i = 0; i < 3; ++i) {
        CGeoPoint3d x;
        if (CGeoLineSeg3d((*this)[i], (*this)[(i + 1) % 3]).intersectWith(e, x, tol))
            points.push_back(x);
    }
    pointSimilarity(points, g);
    const CGeoPoint3d es = startOf(e), ee = endOf(e);
    const CGeoVector3d d = normalizedDirection(ee - es);
    auto orient = [&](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        const CGeoVector3d u = normalizedDirection(b - a);
        if ((u - d).length() < g.equalVector())
            seg.set(a, b);
        else
            seg.set(b, a);
    };
    if (points.size() == 2) {
        if (points[0].isEqualTo(points[1], g))
            return false;
        orient(points[0], points[1]);
    } else if (points.size() == 1) {
        const CGeoPoint3d x = points[0];
        CGeoPoint3d q = x;
        if (dynamic_cast<const CGeoLineSeg3d*>(&e)) {
            if (isInside(es, tol))
                q = es;
            if (isInside(ee, tol))
                q = ee;
        }
        orient(x, q);
    } else {
        return false;
    }
    return isCoplanarWith(seg, tol);
}

bool CGeoTriangle3d::isCoplanarToEdge(const CGeoTriangle3d& t, CGeoLineSeg3d& seg) const
{
    for (unsigned i = 0; i < 3; ++i) {
        const CGeoLineSeg3d mine((*this)[i], (*this)[(i + 1) % 3]);
        for (unsigned j = 0; j < 3; ++j)
            if (sameEnds(mine, CGeoLineSeg3d(t[j], t[(j + 1) % 3]))) {
                seg = mine;
                return true;
            }
    }
    return false;
}

bool CGeoTriangle3d::intersectWithTri(const CGeoTriangle3d& t, CGeoLineSeg3d& seg,
                                      const CGeoTol& tol) const
{
    const CGeoPlane planeA = plane(), planeB = t.plane();
    if (planeA.isCoplanarTo(planeB, tol))
        return false;
    if (isCoplanarToEdge(t, seg))
        return true;

    // Each copy starts at its vertex nearest to the other's plane (a cyclic
    // turn, so the orientation stays); the common line is then found through
    // well-conditioned reference points.
    CGeoTriangle3d a(*this), b(t);
    auto reorder = [](CGeoTriangle3d& x, const CGeoPlane& other) {
        const double d0 = other.distanceTo(x[0]), d1 = other.distanceTo(x[1]),
                     d2 = other.distanceTo(x[2]);
        double m = std::min(d0, d1);
        if (!(d2 > m))
            m = d2;
        const CGeoPoint3d p0 = x[0], p1 = x[1], p2 = x[2];
        if (m == d1 && m != d0)
            x.set(p1, p2, p0);
        else if (m == d2 && m != d0)
            x.set(p2, p0, p1);
    };
    reorder(b, planeA);
    reorder(a, b.plane());

    const CGeoPlane pa = a.plane(), pb = b.plane();
    CGeoLine3d common;
    if (!pa.intersectWith(pb, common, tol))
        return false;
    CGeoLineSeg3d s1, s2;
    if (!a.intersectWithEdge(common, s1, tol))
        return false;
    if (!b.intersectWithEdge(common, s2, tol))
        return false;

    auto onBoth = [&](const CGeoPoint3d& p) {
        return (isOnEdge(p, tol) || isInside(p, tol)) && (t.isOnEdge(p, tol) || t.isInside(p, tol));
    };
    CGeoLineSeg3d both;
    if (s2.overlap(s1, both, tol) && onBoth(startOf(both)) && onBoth(endOf(both))) {
        seg = both;
        return true;
    }
    CGeoPoint3d o1, o2;
    if (QmdTriMesh::overlapCollinearSegments3d(startOf(s2), endOf(s2), startOf(s1), endOf(s1), o1,
                                               o2) == 2 &&
        !o1.isEqualTo(o2, CGeoContext::gTol)) {
        seg.set(o1, o2);
        return true;
    }
    seg.set(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0));
    return false;
}

bool CGeoTriangle3d::isAcrossTri(const CGeoTriangle3d& t, const CGeoTol& tol) const
{
    CGeoLineSeg3d scratch;
    return intersectWithTri(t, scratch, tol) && isIntersectAcrossWithTri(t);
}

CGeoPoint3d CGeoTriangle3d::closestPointTo(const CGeoTriangle3d& t, const CGeoTol& tol) const
{
    return nearestVertex(*this, t.distanceTo(m_origin), t.distanceTo(m_b), t.distanceTo(m_c), tol);
}

CGeoPoint3d CGeoTriangle3d::closestFitPointTo(const CGeoTriangle3d& t, CGeoPoint3d& fit,
                                              const CGeoTol& tol) const
{
    (void)fit;
    return closestPointTo(t, tol);
}

double CGeoTriangle3d::distanceTo(const CGeoTriangle3d& t) const
{
    // Two closed triangles that do not meet are nearest between a pair of
    // edges or between a vertex and the other triangle's face; they meet
    // exactly when an edge of one meets the other.
    double best = kInf;
    const CGeoTriangle3d* tris[2] = {this, &t};
    for (int k = 0; k < 2; ++k) {
        const CGeoTriangle3d& s = *tris[k];
        const CGeoTriangle3d& o = *tris[1 - k];
        for (unsigned i = 0; i < 3; ++i) {
            best = std::min(best, linearToTriangle(o, s[i], s[(i + 1) % 3] - s[i], 0.0, 1.0));
            if (best == 0.0)
                return 0.0;
        }
    }
    return best;
}

} // namespace Vask
