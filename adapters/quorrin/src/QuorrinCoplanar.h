// The orientation of four coplanar points, decided in plain double
// arithmetic whenever its rounding cannot have changed the sign, and handed
// to the kernel's own filtered predicate otherwise.
//
// The self-check asks it of every pair of faces that share an edge and lie
// in one plane, which on flat parts of a mesh is nearly every such pair.
// The kernel's predicate has no filter in doubles: each call runs its
// interval filter, with the processor's rounding switched to and fro.
#pragma once

#include <CGAL/enum.h>

#include <cmath>
#include <initializer_list>

namespace quorrin {

// The sign of (qx - px)(ry - py) - (qy - py)(rx - px) over the exact
// coordinates, into `sign` (1, 0 or -1); false when double arithmetic
// cannot be sure of it.
//
// A difference of two doubles is zero exactly when they are equal and has
// the sign of the exact difference, so the signs of the two products are
// exact: when they are not both positive or both negative, they decide.
// Otherwise the determinant's sign is certain when it exceeds the rounding
// error bound of the differences, products and difference (3 + 16e) e
// times the products' magnitudes, e = 2^-53, as long as the products are
// normal numbers well away from overflow.
inline bool planarOrientationSure(double px, double py, double qx, double qy, double rx, double ry,
                                  int& sign)
{
    const double a = qx - px, b = ry - py, c = qy - py, d = rx - px;
    const auto signOf = [](double v) { return (v > 0) - (v < 0); };
    const int left = signOf(a) * signOf(b), right = signOf(c) * signOf(d);
    if (left != right || left == 0) {
        sign = left != 0 ? left : -right;
        return true;
    }
    const double l = std::fabs(a * b), r = std::fabs(c * d);
    if (!(l >= 1e-280 && r >= 1e-280 && l <= 1e280 && r <= 1e280))
        return false;
    const double eps = 1.1102230246251565e-16; // 2^-53
    const double bound = (3.0 + 16.0 * eps) * eps * (l + r);
    const double det = left > 0 ? l - r : r - l;
    if (det > bound)
        sign = 1;
    else if (-det > bound)
        sign = -1;
    else
        return false;
    return true;
}

// The sign CGAL's coplanar_orientation(p, q, r, s) gives for points p, q,
// r, s in one plane, p, q and r not on a line: positive when r and s lie on
// the same side of the line pq, negative on opposite sides, zero when s is
// on the line. Its steps are those of the kernel's own: the first of the
// projections onto xy, yz and xz in which p, q, r do not fall on a line
// decides. False when one of the signs it needs is not sure.
inline bool coplanarOrientationSure(const double p[3], const double q[3], const double r[3],
                                    const double s[3], CGAL::Orientation& result)
{
    // The projections xy, yz, xz as pairs of axes.
    static const int axes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (int k = 0; k < 3; ++k) {
        const int u = axes[k][0], v = axes[k][1];
        int pqr = 0;
        if (!planarOrientationSure(p[u], p[v], q[u], q[v], r[u], r[v], pqr))
            return false;
        if (pqr == 0 && k < 2)
            continue;
        int pqs = 0;
        if (!planarOrientationSure(p[u], p[v], q[u], q[v], s[u], s[v], pqs))
            return false;
        result = static_cast<CGAL::Orientation>(pqr * pqs);
        return true;
    }
    return false;
}

// A triangle's corners, or a segment's ends, as coordinate triples.
using Corners = double[3][3];

// The projection onto two axes (u, v) in which the triangle is not flat, and
// the sign of its corners' turn there; false when none is sure. Points of
// the triangle's plane project one to one onto those axes, so figures in
// that plane meet exactly where their projections do.
inline bool projectionOf(const Corners& t, int& u, int& v, int& turn)
{
    static const int axes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto& a : axes) {
        int s = 0;
        if (planarOrientationSure(t[0][a[0]], t[0][a[1]], t[1][a[0]], t[1][a[1]], t[2][a[0]],
                                  t[2][a[1]], s) &&
            s != 0) {
            u = a[0];
            v = a[1];
            turn = s;
            return true;
        }
    }
    return false;
}

// Whether the line through `from` and `to` (projected onto u, v) leaves the
// `count` points strictly on the side of sign `side`: 1 yes, 0 no, -1 not
// sure.
inline int allStrictlyOn(const double from[3], const double to[3], const double (*points)[3],
                         int count, int u, int v, int side)
{
    bool unsure = false;
    for (int k = 0; k < count; ++k) {
        int s = 0;
        if (!planarOrientationSure(from[u], from[v], to[u], to[v], points[k][u], points[k][v], s))
            unsure = true;
        else if (s != side)
            return 0;
    }
    return unsure ? -1 : 1;
}

// Whether the line through an edge of the triangle `own`, whose corners
// turn by `turn` in the projection, leaves the `count` points strictly
// outside: 1 when one does, -1 when the first that may is not sure, 0 when
// none does.
inline int apartByEdges(const Corners& own, int turn, const double (*points)[3], int count, int u,
                        int v)
{
    for (int i = 0; i < 3; ++i)
        if (const int apart = allStrictlyOn(own[i], own[(i + 1) % 3], points, count, u, v, -turn))
            return apart;
    return 0;
}

// Whether two closed triangles of one plane meet, into `meet`; false when
// doubles cannot tell. Two convex figures of a plane that do not meet are
// kept strictly apart by the line through one of their edges, with the
// figure of that edge on its inner side: when no edge's line leaves every
// corner of the other triangle strictly outside, they meet. `b` must lie in
// the plane of `a`.
inline bool coplanarTrianglesMeetSure(const Corners& a, const Corners& b, bool& meet)
{
    int u = 0, v = 1, turnA = 0, turnB = 0;
    if (!projectionOf(a, u, v, turnA) ||
        !planarOrientationSure(b[0][u], b[0][v], b[1][u], b[1][v], b[2][u], b[2][v], turnB) ||
        turnB == 0)
        return false;
    int apart = apartByEdges(a, turnA, b, 3, u, v);
    if (apart == 0)
        apart = apartByEdges(b, turnB, a, 3, u, v);
    if (apart < 0)
        return false;
    meet = apart == 0;
    return true;
}

// The same for a closed triangle and a closed segment of its plane (`s`
// holds the segment's two ends): the lines that may keep them apart are
// those of the triangle's edges and the segment's own, with the triangle
// wholly on one side.
inline bool coplanarTriangleSegmentMeetSure(const Corners& t, const double (*s)[3], bool& meet)
{
    int u = 0, v = 1, turn = 0;
    if (!projectionOf(t, u, v, turn))
        return false;
    int apart = apartByEdges(t, turn, s, 2, u, v);
    for (const int side : {1, -1})
        if (apart == 0)
            apart = allStrictlyOn(s[0], s[1], t, 3, u, v, side);
    if (apart < 0)
        return false;
    meet = apart == 0;
    return true;
}

// The kernel's coplanar orientation functor with the test in doubles first.
template <class Filtered, class Point> class CoplanarOrientationInDoubles {
public:
    using result_type = CGAL::Orientation;

    CoplanarOrientationInDoubles() = default;
    explicit CoplanarOrientationInDoubles(const Filtered& filtered) : m_filtered(filtered) {}

    CGAL::Orientation operator()(const Point& p, const Point& q, const Point& r) const
    {
        return m_filtered(p, q, r);
    }
    CGAL::Orientation operator()(const Point& p, const Point& q, const Point& r,
                                 const Point& s) const
    {
        const double a[3] = {p.x(), p.y(), p.z()}, b[3] = {q.x(), q.y(), q.z()},
                     c[3] = {r.x(), r.y(), r.z()}, d[3] = {s.x(), s.y(), s.z()};
        CGAL::Orientation sure = CGAL::COLLINEAR;
        if (coplanarOrientationSure(a, b, c, d, sure))
            return sure;
        return m_filtered(p, q, r, s);
    }

private:
    Filtered m_filtered;
};

// The kernel's intersection test with triangles and segments lying in one
// plane with a triangle tested in doubles first: their exact coplanarity is
// asked of the kernel's orientation, and only what doubles cannot tell goes
// on to its own test. Every other pair of objects goes to the kernel.
template <class Kernel> class DoIntersectInDoubles {
public:
    using result_type = bool;
    using Filtered = typename Kernel::Do_intersect_3;
    using Orientation = typename Kernel::Orientation_3;
    using Point = typename Kernel::Point_3;
    using Triangle = typename Kernel::Triangle_3;
    using Segment = typename Kernel::Segment_3;

    DoIntersectInDoubles(const Filtered& filtered, const Orientation& orientation)
        : m_filtered(filtered),
          m_orientation(orientation)
    {
    }

    template <class A, class B> bool operator()(const A& a, const B& b) const
    {
        return m_filtered(a, b);
    }

    bool operator()(const Triangle& a, const Triangle& b) const
    {
        bool meet = false;
        if (inPlaneOf(a, {b.vertex(0), b.vertex(1), b.vertex(2)})) {
            Corners ca, cb;
            corners(a, ca);
            corners(b, cb);
            if (coplanarTrianglesMeetSure(ca, cb, meet))
                return meet;
        }
        return m_filtered(a, b);
    }

    bool operator()(const Triangle& a, const Segment& b) const
    {
        bool meet = false;
        if (inPlaneOf(a, {b.source(), b.target()})) {
            Corners ca;
            double ends[2][3];
            corners(a, ca);
            copy(b.source(), ends[0]);
            copy(b.target(), ends[1]);
            if (coplanarTriangleSegmentMeetSure(ca, ends, meet))
                return meet;
        }
        return m_filtered(a, b);
    }

private:
    static void copy(const Point& p, double out[3])
    {
        out[0] = p.x();
        out[1] = p.y();
        out[2] = p.z();
    }
    static void corners(const Triangle& t, Corners& out)
    {
        for (int i = 0; i < 3; ++i)
            copy(t.vertex(i), out[i]);
    }
    // Whether every point lies exactly in the triangle's plane; the first
    // that does not ends the test.
    bool inPlaneOf(const Triangle& t, std::initializer_list<Point> points) const
    {
        for (const Point& p : points)
            if (m_orientation(t.vertex(0), t.vertex(1), t.vertex(2), p) != CGAL::COPLANAR)
                return false;
        return true;
    }

    Filtered m_filtered;
    Orientation m_orientation;
};

} // namespace quorrin
