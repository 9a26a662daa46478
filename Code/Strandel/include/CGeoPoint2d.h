// 2D point of the kernel.
#pragma once

#include "CGeoVector2d.h"

namespace Vask {

class CGeoPoint3d;
class CGeoPlane;

inline bool coordLess(double a, double b);

class STRANDEL_API CGeoPoint2d {
public:
    double x = 0.0;
    double y = 0.0;

    constexpr CGeoPoint2d() = default;
    constexpr CGeoPoint2d(double xx, double yy) : x(xx), y(yy) {}
    CGeoPoint2d(const CGeoPoint2d&) = default;
    CGeoPoint2d& operator=(const CGeoPoint2d&) = default;
    CGeoPoint2d(const CGeoPoint3d& p); // drops z
    CGeoPoint2d& operator=(const CGeoPoint3d& p);
    // (x, y, 0) of the plane's local frame, in world coordinates.
    CGeoPoint3d convert3d(const CGeoPlane& plane) const;

    CGeoPoint2d& set(double xx, double yy)
    {
        x = xx;
        y = yy;
        return *this;
    }
    CGeoPoint2d& reset()
    {
        x = 0.0;
        y = 0.0;
        return *this;
    }
    CGeoVector2d asVector() const { return CGeoVector2d(x, y); }

    operator double*() const { return const_cast<double*>(&x); }
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    CGeoPoint2d operator+(const CGeoVector2d& v) const { return CGeoPoint2d(x + v.x, y + v.y); }
    CGeoPoint2d operator-(const CGeoVector2d& v) const { return CGeoPoint2d(x - v.x, y - v.y); }
    CGeoPoint2d& operator+=(const CGeoVector2d& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    CGeoPoint2d& operator-=(const CGeoVector2d& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    CGeoVector2d operator-(const CGeoPoint2d& p) const { return CGeoVector2d(x - p.x, y - p.y); }
    CGeoPoint2d operator-() const { return CGeoPoint2d(0.0 - x, 0.0 - y); }
    CGeoPoint2d operator*(double s) const { return CGeoPoint2d(x * s, y * s); }
    CGeoPoint2d operator/(double s) const { return CGeoPoint2d(x / s, y / s); }
    CGeoPoint2d& operator*=(double s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    CGeoPoint2d& operator/=(double s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    CGeoPoint2d& offset(const CGeoPoint2d& q)
    {
        x += q.x;
        y += q.y;
        return *this;
    }
    CGeoPoint2d& setToSum(const CGeoPoint2d& p, const CGeoVector2d& v)
    {
        x = p.x + v.x;
        y = p.y + v.y;
        return *this;
    }

    double distanceToSqrd(const CGeoPoint2d& p) const
    {
        return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
    }
    double distanceTo(const CGeoPoint2d& p) const;

    // Distance < equalPoint; with a zero tolerance the coordinates must be equal.
    bool isEqualTo(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool operator==(const CGeoPoint2d& p) const { return isEqualTo(p, CGeoContext::gTol); }
    bool operator!=(const CGeoPoint2d& p) const { return !isEqualTo(p, CGeoContext::gTol); }
    // Not equal, and both coordinates smaller (greater), compared exactly.
    bool operator<(const CGeoPoint2d& p) const;
    bool operator>(const CGeoPoint2d& p) const;
    // x first when x differs by more than the point tolerance, then y exactly.
    // Not an ordering for sorting: use lexicographicLess for that.
    bool less(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool greater(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    // Whether this point, p1 and p2 lie on one line (sine of the angle).
    bool isConllinear(const CGeoPoint2d& p1, const CGeoPoint2d& p2,
                      const CGeoTol& tol = CGeoContext::gTol) const;

    // Exact order x, then y (NaN after every number): a strict weak order,
    // safe for std::sort.  No tolerance takes part.
    static bool lexicographicLess(const CGeoPoint2d& a, const CGeoPoint2d& b)
    {
        if (coordLess(a.x, b.x))
            return true;
        if (coordLess(b.x, a.x))
            return false;
        return coordLess(a.y, b.y);
    }
};

// Total order of coordinates used by the sorting helpers: numbers in their
// order, NaN after every number (and equivalent to NaN).
inline bool coordLess(double a, double b) { return a < b || (b != b && a == a); }

inline CGeoPoint2d operator*(double s, const CGeoPoint2d& p)
{
    return CGeoPoint2d(s * p.x, s * p.y);
}

} // namespace Vask
