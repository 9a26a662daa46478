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

} // namespace quorrin
