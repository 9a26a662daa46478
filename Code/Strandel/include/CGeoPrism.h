// Small value types: the vertical triangular prism and the real roots of a
// quadratic.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint2d.h"
#include "CGeoVector3d.h"

namespace Vask {

// A prism with vertical sides over a triangle in plan, from `bottom` to `top`.
class STRANDEL_API CGeoPrism {
public:
    CGeoPrism() = default;
    CGeoPrism(const CGeoPrism&) = default;
    CGeoPrism& operator=(const CGeoPrism&) = default;

    CGeoPrism& set(double bottom, double top, const CGeoPoint2d& p0, const CGeoPoint2d& p1,
                   const CGeoPoint2d& p2);
    void get(double& bottom, double& top, CGeoPoint2d& p0, CGeoPoint2d& p1, CGeoPoint2d& p2) const;
    const CGeoPoint2d& vertex(unsigned i) const { return m_vertices[i < 3 ? i : 0]; }
    double top() const { return m_top; }
    double bottom() const { return m_bottom; }

    // Plan area times height; 0 when top - bottom is not above the global
    // point tolerance.
    double volume() const;
    // Moves the vertices by +d (add) or -d; the heights stay.
    void Offset(const CGeoPoint2d& d, bool add);
    CGeoPrism& operator+=(const CGeoVector3d& v);
    CGeoPrism& operator-=(const CGeoVector3d& v);
    CGeoPrism operator+(const CGeoVector3d& v) const;
    CGeoPrism operator-(const CGeoVector3d& v) const;

private:
    CGeoPoint2d m_vertices[3];
    double m_top = 0.0;
    double m_bottom = 0.0;
};

// Real roots of a x^2 + b x + c = 0: 0 when |a| <= tol (no linear fallback)
// or the discriminant is below -tol, 1 (x1 = x2) when |discriminant| <= tol,
// else 2 with x1 = (-b + sqrt(D)) / 2a. Outputs are untouched without roots.
STRANDEL_API int quadratic(double a, double b, double c, double& x1, double& x2, double tol);

} // namespace Vask
