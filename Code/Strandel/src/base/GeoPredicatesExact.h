#pragma once
// Exact signs of the planar orientation and in-circle determinants.
//
// Each predicate first evaluates its determinant in double precision and
// accepts the sign when the magnitude exceeds a forward error bound. Only
// when the value lies inside that bound is the determinant recomputed with
// floating-point expansions (sums of non-overlapping doubles), which carry
// every product and sum exactly. The result is therefore the sign of the
// determinant of the exact input values, zero included.
#include <cmath>
#include <cstddef>
#include <vector>

namespace Vask {
namespace exact {

// A number represented exactly as the sum of its components, ordered by
// increasing magnitude, none of them zero.
class Expansion {
public:
    Expansion() = default;
    explicit Expansion(double v)
    {
        if (v != 0.0)
            m_terms.push_back(v);
    }

    static Expansion difference(double a, double b)
    {
        double x = a - b;
        double bv = a - x;
        double av = x + bv;
        double br = bv - b;
        double ar = a - av;
        double y = ar + br;
        Expansion e;
        if (y != 0.0)
            e.m_terms.push_back(y);
        if (x != 0.0)
            e.m_terms.push_back(x);
        return e;
    }

    Expansion operator+(const Expansion& o) const
    {
        Expansion r = *this;
        for (double t : o.m_terms)
            r.grow(t);
        return r;
    }

    Expansion operator-(const Expansion& o) const
    {
        Expansion r = *this;
        for (double t : o.m_terms)
            r.grow(-t);
        return r;
    }

    Expansion operator*(const Expansion& o) const
    {
        Expansion r;
        for (double a : m_terms)
            for (double b : o.m_terms) {
                double x = a * b;
                double y = std::fma(a, b, -x);
                r.grow(y);
                r.grow(x);
            }
        return r;
    }

    int sign() const
    {
        // Components do not overlap, so the largest one decides the sign.
        if (m_terms.empty())
            return 0;
        return m_terms.back() > 0.0 ? 1 : -1;
    }

private:
    // Adds one double exactly (Shewchuk's grow-expansion with zero
    // elimination).
    void grow(double b)
    {
        if (b == 0.0)
            return;
        std::vector<double> out;
        out.reserve(m_terms.size() + 1);
        double q = b;
        for (double e : m_terms) {
            double x = q + e;
            double bv = x - q;
            double av = x - bv;
            double br = e - bv;
            double ar = q - av;
            double h = ar + br;
            q = x;
            if (h != 0.0)
                out.push_back(h);
        }
        if (q != 0.0)
            out.push_back(q);
        m_terms.swap(out);
    }

    std::vector<double> m_terms;
};

constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// Sign of (b - a) x (c - a): 1 counter-clockwise, -1 clockwise, 0 collinear.
inline int orient2d(double ax, double ay, double bx, double by, double cx, double cy)
{
    double detLeft = (ax - cx) * (by - cy);
    double detRight = (ay - cy) * (bx - cx);
    double det = detLeft - detRight;
    double bound = kOrientBound * (std::fabs(detLeft) + std::fabs(detRight));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    if (!std::isfinite(det))
        return det > 0 ? 1 : (det < 0 ? -1 : 0);

    Expansion acx = Expansion::difference(ax, cx);
    Expansion bcy = Expansion::difference(by, cy);
    Expansion acy = Expansion::difference(ay, cy);
    Expansion bcx = Expansion::difference(bx, cx);
    return (acx * bcy - acy * bcx).sign();
}

constexpr double kOrient3dBound = (7.0 + 56.0 * kEpsilon) * kEpsilon;

// Sign of ((b - a) x (c - a)) . (d - a): 1 when d lies on the side the
// right-handed normal of a, b, c points to, -1 on the other side, 0 in the
// plane. The decision is exact for the given coordinates.
inline int orient3d(const double* a, const double* b, const double* c, const double* d)
{
    const double bx = b[0] - a[0], by = b[1] - a[1], bz = b[2] - a[2];
    const double cx = c[0] - a[0], cy = c[1] - a[1], cz = c[2] - a[2];
    const double dx = d[0] - a[0], dy = d[1] - a[1], dz = d[2] - a[2];
    const double m1 = by * cz, m2 = bz * cy, m3 = bz * cx, m4 = bx * cz, m5 = bx * cy, m6 = by * cx;
    const double det = (m1 - m2) * dx + (m3 - m4) * dy + (m5 - m6) * dz;
    const double permanent = (std::fabs(m1) + std::fabs(m2)) * std::fabs(dx) +
                             (std::fabs(m3) + std::fabs(m4)) * std::fabs(dy) +
                             (std::fabs(m5) + std::fabs(m6)) * std::fabs(dz);
    // The differences above are rounded too: the bound covers them with
    // room to spare, and anything closer goes to the exact expansion.
    const double bound = 4.0 * kOrient3dBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    if (!std::isfinite(det))
        return det > 0 ? 1 : (det < 0 ? -1 : 0);
    const Expansion ebx = Expansion::difference(b[0], a[0]),
                    eby = Expansion::difference(b[1], a[1]),
                    ebz = Expansion::difference(b[2], a[2]);
    const Expansion ecx = Expansion::difference(c[0], a[0]),
                    ecy = Expansion::difference(c[1], a[1]),
                    ecz = Expansion::difference(c[2], a[2]);
    const Expansion edx = Expansion::difference(d[0], a[0]),
                    edy = Expansion::difference(d[1], a[1]),
                    edz = Expansion::difference(d[2], a[2]);
    return ((eby * ecz - ebz * ecy) * edx + (ebz * ecx - ebx * ecz) * edy +
            (ebx * ecy - eby * ecx) * edz)
        .sign();
}

// Sign of the in-circle determinant of a, b, c against d; positive when d
// lies inside the circle through a, b, c taken counter-clockwise.
inline int inCircleDet(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                       double dy)
{
    double adx = ax - dx, ady = ay - dy;
    double bdx = bx - dx, bdy = by - dy;
    double cdx = cx - dx, cdy = cy - dy;

    double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    double alift = adx * adx + ady * ady;
    double cdxady = cdx * ady, adxcdy = adx * cdy;
    double blift = bdx * bdx + bdy * bdy;
    double adxbdy = adx * bdy, bdxady = bdx * ady;
    double clift = cdx * cdx + cdy * cdy;

    double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                       (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                       (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    double bound = kInCircleBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    if (!std::isfinite(det))
        return det > 0 ? 1 : (det < 0 ? -1 : 0);

    Expansion eadx = Expansion::difference(ax, dx), eady = Expansion::difference(ay, dy);
    Expansion ebdx = Expansion::difference(bx, dx), ebdy = Expansion::difference(by, dy);
    Expansion ecdx = Expansion::difference(cx, dx), ecdy = Expansion::difference(cy, dy);
    Expansion ealift = eadx * eadx + eady * eady;
    Expansion eblift = ebdx * ebdx + ebdy * ebdy;
    Expansion eclift = ecdx * ecdx + ecdy * ecdy;
    Expansion e = ealift * (ebdx * ecdy - ecdx * ebdy) + eblift * (ecdx * eady - eadx * ecdy) +
                  eclift * (eadx * ebdy - ebdx * eady);
    return e.sign();
}

} // namespace exact
} // namespace Vask
