/*
 * Describes an upright triangular prism by a bottom level, a top level and three plan vertices,
 * and gives its volume and its translation. The vector operators all lead to +=, with -= negating
 * the vector and the binary forms working on a copy, while Offset shifts the plan vertices alone.
 * A separate function solves quadratic equations.
 */
#include "CGeoPrism.h"

#include "CGeoTol.h"

#include <cmath>

namespace Vask {

CGeoPrism& CGeoPrism::set(double bottom, double top, const CGeoPoint2d& p0, const CGeoPoint2d& p1,
                          const CGeoPoint2d& p2)
{
    m_bottom = bottom;
    m_top = top;
    m_vertices[0] = p0;
    m_vertices[1] = p1;
    m_vertices[2] = p2;
    return *this;
}

void CGeoPrism::get(double& bottom, double& top, CGeoPoint2d& p0, CGeoPoint2d& p1,
                    CGeoPoint2d& p2) const
{
    bottom = m_bottom;
    top = m_top;
    p0 = m_vertices[0];
    p1 = m_vertices[1];
    p2 = m_vertices[2];
}

double CGeoPrism::volume() const
{
    const double h = m_top - m_bottom;
    // Written as a negation so that a NaN height also gives zero, as do a flat prism and a top
    // below the bottom.
    if (!(h > CGeoContext::gTol.equalPoint()))
        return 0.0;
    const CGeoPoint2d* v = m_vertices;
    // Shoelace formula; the absolute value makes the winding irrelevant. Vertices (0, 0), (4, 0),
    // (0, 3) give 12 / 2 = 6, and a height of 2 a volume of 12.
    const double area = std::fabs(v[0].x * v[1].y - v[1].x * v[0].y + v[1].x * v[2].y -
                                  v[2].x * v[1].y + v[2].x * v[0].y - v[0].x * v[2].y) /
                        2.0;
    return area * h;
}

void CGeoPrism::Offset(const CGeoPoint2d& d, bool add)
{
    const double s = add ? 1.0 : -1.0;
    for (CGeoPoint2d& p : m_vertices) {
        p.x += s * d.x;
        p.y += s * d.y;
    }
}

CGeoPrism& CGeoPrism::operator+=(const CGeoVector3d& v)
{
    for (CGeoPoint2d& p : m_vertices) {
        p.x += v.x;
        p.y += v.y;
    }
    m_top += v.z;
    m_bottom += v.z;
    return *this;
}

CGeoPrism& CGeoPrism::operator-=(const CGeoVector3d& v)
{
    return *this += CGeoVector3d(-v.x, -v.y, -v.z);
}

CGeoPrism CGeoPrism::operator+(const CGeoVector3d& v) const
{
    CGeoPrism r(*this);
    r += v;
    return r;
}

CGeoPrism CGeoPrism::operator-(const CGeoVector3d& v) const
{
    CGeoPrism r(*this);
    r -= v;
    return r;
}

// Returns the number of real roots written; on 0 x1 and x2 are untouched, also when a is too small
// for a quadratic. For 1, -3, 2, d is 1 and the roots are 2 and 1.
int quadratic(double a, double b, double c, double& x1, double& x2, double tol)
{
    if (tol >= std::fabs(a))
        return 0;
    const double d = b * b - 4.0 * a * c;
    if (tol >= std::fabs(d)) {
        x1 = x2 = -b / (2.0 * a);
        return 1;
    }
    if (d > tol) {
        const double r = std::sqrt(d) / (2.0 * a);
        x1 = -b / (2.0 * a) + r;
        x2 = -b / (2.0 * a) - r;
        return 2;
    }
    return 0;
}

} // namespace Vask
