// 3D point of the kernel.
#pragma once

#include "CGeoPoint2d.h"
#include "CGeoVector3d.h"

#include <cstdint>

namespace Vask {

class CGeoMatrix3d;
class CGeoLine3d;
class CGeoPlane;

class STRANDEL_API CGeoPoint3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr CGeoPoint3d() = default;
    constexpr CGeoPoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    CGeoPoint3d(const CGeoPoint3d&) = default;
    CGeoPoint3d& operator=(const CGeoPoint3d&) = default;
    CGeoPoint3d(const CGeoPoint2d& p) : x(p.x), y(p.y), z(0.0) {}
    CGeoPoint3d& operator=(const CGeoPoint2d& p)
    {
        x = p.x;
        y = p.y;
        z = 0.0;
        return *this;
    }

    CGeoPoint3d& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    CGeoPoint3d& setToOrigin()
    {
        x = 0.0;
        y = 0.0;
        z = 0.0;
        return *this;
    }
    CGeoPoint2d convert2d() const { return CGeoPoint2d(x, y); }
    // x and y of the point in the plane's local frame.
    CGeoPoint2d convert2d(const CGeoPlane& plane) const;
    CGeoVector3d asVector() const { return CGeoVector3d(x, y, z); }

    operator double*() const { return const_cast<double*>(&x); }
    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

    CGeoPoint3d operator+(const CGeoVector3d& v) const
    {
        return CGeoPoint3d(x + v.x, y + v.y, z + v.z);
    }
    CGeoPoint3d operator-(const CGeoVector3d& v) const
    {
        return CGeoPoint3d(x - v.x, y - v.y, z - v.z);
    }
    CGeoPoint3d& operator+=(const CGeoVector3d& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    CGeoPoint3d& operator-=(const CGeoVector3d& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    CGeoVector3d operator-(const CGeoPoint3d& p) const
    {
        return CGeoVector3d(x - p.x, y - p.y, z - p.z);
    }
    CGeoPoint3d operator-() const { return CGeoPoint3d(0.0 - x, 0.0 - y, 0.0 - z); }
    CGeoPoint3d operator*(double s) const { return CGeoPoint3d(x * s, y * s, z * s); }
    CGeoPoint3d operator/(double s) const { return CGeoPoint3d(x / s, y / s, z / s); }
    CGeoPoint3d& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    CGeoPoint3d& operator/=(double s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    CGeoPoint3d& offset(const CGeoPoint3d& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        return *this;
    }
    CGeoPoint3d& setToSum(const CGeoPoint3d& p, const CGeoVector3d& v)
    {
        x = p.x + v.x;
        y = p.y + v.y;
        z = p.z + v.z;
        return *this;
    }

    double distanceToSqrd(const CGeoPoint3d& p) const
    {
        return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) + (z - p.z) * (z - p.z);
    }
    double distanceTo(const CGeoPoint3d& p) const;

    // Distance < equalPoint; with a zero tolerance the coordinates must be equal.
    bool isEqualTo(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool operator==(const CGeoPoint3d& p) const { return isEqualTo(p, CGeoContext::gTol); }
    bool operator!=(const CGeoPoint3d& p) const { return !isEqualTo(p, CGeoContext::gTol); }
    // Coordinate-wise dominance with the point tolerance of gTol (every
    // coordinate smaller by more than it, ...).  Not an ordering for sorting:
    // use lexicographicLess for that.
    bool operator<(const CGeoPoint3d& p) const;
    bool operator<=(const CGeoPoint3d& p) const;
    bool operator>(const CGeoPoint3d& p) const;
    bool operator>=(const CGeoPoint3d& p) const;
    // x, then y when x is within the point tolerance, then z exactly.
    bool less(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool greater(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool lessX(const CGeoPoint3d& p) const { return x < p.x; }
    bool lessY(const CGeoPoint3d& p) const { return y < p.y; }
    bool lessZ(const CGeoPoint3d& p) const { return z < p.z; }
    bool greaterX(const CGeoPoint3d& p) const { return x > p.x; }
    bool greaterY(const CGeoPoint3d& p) const { return y > p.y; }
    bool greaterZ(const CGeoPoint3d& p) const { return z > p.z; }

    // Whether this point, p1 and p2 lie on one line (unnormalised cross product).
    bool isConllinear(const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                      const CGeoTol& tol = CGeoContext::gTol) const;

    // Projection along d onto the plane given by its coefficients; tol is not
    // used. A direction parallel to the plane gives non-finite coordinates.
    CGeoPoint3d project(const CGeoPlane& plane, const CGeoVector3d& d,
                        const CGeoTol& tol = CGeoContext::gTol) const;
    // Foot of the perpendicular on the plane given by its coefficients; the
    // point itself for coefficients without a normal.
    CGeoPoint3d orthoProject(const CGeoPlane& plane) const;
    // Reflection in the plane given by its coefficients, or in z = 0 when
    // (a, b, c) is shorter than the point tolerance; changes the point.
    CGeoPoint3d& mirror(const CGeoPlane& plane, const CGeoTol& tol = CGeoContext::gTol);
    // Reflection in the line through p1 and p2; changes the point.
    CGeoPoint3d& mirror(const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                        const CGeoTol& tol = CGeoContext::gTol);
    // Foot of the perpendicular from this point on the line (its direction
    // normalised with gTol).  A line whose two points are closer than the
    // point tolerance of gTol has no direction: its start is returned.
    CGeoPoint3d projectOnLine(const CGeoLine3d& line) const;
    // base + s (p - base); changes the point.
    CGeoPoint3d& stretch(const CGeoPoint3d& base, double s);
    CGeoPoint3d& scaleBy(double s, const CGeoPoint3d& base = kOrigin);
    // Right-handed rotation by +angle about the line through base along axis.
    CGeoPoint3d& rotateBy(double angle, const CGeoVector3d& axis,
                          const CGeoPoint3d& base = kOrigin);
    CGeoPoint3d& rotate(const CGeoPoint3d& axisPoint, double angle,
                        const CGeoPoint3d& base = kOrigin);

    // Point row form: (x, y, z, w) M with w = 1 / (x m03 + y m13 + z m23 + m33).
    CGeoPoint3d& transformBy(const CGeoMatrix3d& m);
    CGeoPoint3d& setToProduct(const CGeoMatrix3d& m, const CGeoPoint3d& q);
    CGeoPoint3d getTransformOf(const CGeoMatrix3d& m) const;

    // b cut to the decimals a leaves room for, when that moves it by at most 1e-10.
    double precision(double a, double b) const;
    // Rounds every coordinate to 14 significant digits; changes the point.
    CGeoPoint3d& precisionFormatting();

    // Exact order x, then y, then z (NaN after every number): a strict weak
    // order, safe for std::sort.  No tolerance takes part.
    static bool lexicographicLess(const CGeoPoint3d& a, const CGeoPoint3d& b)
    {
        if (coordLess(a.x, b.x))
            return true;
        if (coordLess(b.x, a.x))
            return false;
        if (coordLess(a.y, b.y))
            return true;
        if (coordLess(b.y, a.y))
            return false;
        return coordLess(a.z, b.z);
    }

    static const CGeoPoint3d kOrigin;
};

inline CGeoPoint3d operator*(double s, const CGeoPoint3d& p)
{
    return CGeoPoint3d(s * p.x, s * p.y, s * p.z);
}
// Point row form: inline where no division is needed (defined with the
// matrix), the same bits as rowProduct, which takes every point.
inline CGeoPoint3d operator*(const CGeoPoint3d& p, const CGeoMatrix3d& m);
STRANDEL_API CGeoPoint3d rowProduct(const CGeoPoint3d& p, const CGeoMatrix3d& m);
// Point column form.
STRANDEL_API CGeoPoint3d operator*(const CGeoMatrix3d& m, const CGeoPoint3d& p);

// Point with a mesh index (-1: no index).
class STRANDEL_API CGeoVertex3d : public CGeoPoint3d {
public:
    int32_t index = -1;

    CGeoVertex3d() = default;
    CGeoVertex3d(const CGeoPoint3d& p, int i) : CGeoPoint3d(p), index(i) {}
    CGeoVertex3d(const CGeoVertex3d&) = default;
    CGeoVertex3d& operator=(const CGeoVertex3d&) = default;
    CGeoVertex3d& operator=(const CGeoPoint3d& p)
    {
        CGeoPoint3d::operator=(p);
        index = -1;
        return *this;
    }

    CGeoVertex3d& set(const CGeoPoint3d& p, int i)
    {
        CGeoPoint3d::operator=(p);
        index = i;
        return *this;
    }
    CGeoVertex3d& set(const CGeoVertex3d& v) { return *this = v; }
    CGeoVertex3d& set(const CGeoPoint3d& p) { return *this = p; }
    using CGeoPoint3d::set;
};

} // namespace Vask

// The row form's inline part needs the whole matrix.
#include "CGeoMatrix3d.h"
