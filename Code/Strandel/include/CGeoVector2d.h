// 2D vector of the kernel.
#pragma once

#include "CGeoTol.h"

namespace Vask {

// Declared forward only, because CGeoVector3d.h includes this header; members that need the full
// 3D type can therefore only be declared here, not defined inline.
class CGeoVector3d;

// A plain pair of doubles with no invariant to keep: any values may be stored, and the inline
// arithmetic is exact component work that never consults a tolerance.
class STRANDEL_API CGeoVector2d {
public:
    // x must stay directly before y, since the double* conversion hands out the address of x and
    // callers reach y as element 1.
    double x = 0.0;
    double y = 0.0;

    constexpr CGeoVector2d() = default;
    constexpr CGeoVector2d(double xx, double yy) : x(xx), y(yy) {}
    CGeoVector2d(const CGeoVector2d&) = default;
    CGeoVector2d& operator=(const CGeoVector2d&) = default;
    // Not explicit, and CGeoVector3d converts back just as implicitly with z = 0, so a round trip
    // through 2D compiles silently and flattens the vector.
    CGeoVector2d(const CGeoVector3d& v); // drops z
    CGeoVector2d& operator=(const CGeoVector3d& v);

    CGeoVector2d& set(double xx, double yy)
    {
        x = xx;
        y = yy;
        return *this;
    }
    CGeoVector3d convert3d() const;

    // The pointer aliases this vector, even a const one: writes through it change x and y, and it
    // is valid only while the vector lives.
    operator double*() const { return const_cast<double*>(&x); }
    // No range check: every index other than 0 selects y.
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    CGeoVector2d operator+(const CGeoVector2d& v) const { return CGeoVector2d(x + v.x, y + v.y); }
    CGeoVector2d operator-(const CGeoVector2d& v) const { return CGeoVector2d(x - v.x, y - v.y); }
    CGeoVector2d& operator+=(const CGeoVector2d& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    CGeoVector2d& operator-=(const CGeoVector2d& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    // Subtracting from 0.0 turns a zero component into +0.0, where a unary minus would give -0.0.
    CGeoVector2d operator-() const { return CGeoVector2d(0.0 - x, 0.0 - y); }
    CGeoVector2d& negate()
    {
        x = 0.0 - x;
        y = 0.0 - y;
        return *this;
    }
    CGeoVector2d operator*(double s) const { return CGeoVector2d(x * s, y * s); }
    CGeoVector2d operator/(double s) const { return CGeoVector2d(x / s, y / s); }
    CGeoVector2d& operator*=(double s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // s is a copy, so v /= v.x is well defined: (4, 2) becomes (1, 0.5). A zero s is not caught
    // and yields infinities or NaN.
    CGeoVector2d& operator/=(double s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    CGeoVector2d& setToProduct(const CGeoVector2d& v, double s)
    {
        x = s * v.x;
        y = s * v.y;
        return *this;
    }
    CGeoVector2d& setToSum(const CGeoVector2d& a, const CGeoVector2d& b)
    {
        x = a.x + b.x;
        y = a.y + b.y;
        return *this;
    }

    double dotProduct(const CGeoVector2d& v) const { return x * v.x + y * v.y; }
    double operator*(const CGeoVector2d& v) const { return dotProduct(v); }
    // Scalar cross product x*v.y - y*v.x.
    double crossProduct(const CGeoVector2d& v) const { return x * v.y - y * v.x; }
    // ^ binds looser than + and ==, so a ^ b + c means a ^ (b + c); parenthesise it. The result is
    // positive when v lies anticlockwise of this vector: (1, 0) ^ (0, 1) = 1.
    double operator^(const CGeoVector2d& v) const { return crossProduct(v); }

    double lengthSqrd() const { return x * x + y * y; }
    double length() const;

    bool isZeroLength(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isUnitLength(const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoVector2d& normalize(const CGeoTol& tol = CGeoContext::gTol);
    // Normalised copy; divides every vector not shorter than the point tolerance.
    CGeoVector2d normal(const CGeoTol& tol = CGeoContext::gTol) const;
    // Quarter turn anticlockwise with the length kept: (3, 4) gives (-4, 3).
    CGeoVector2d perpVector() const { return CGeoVector2d(-y, x); }
    int maxAxis() const;
    int largestElement() const;
    double angleTo(const CGeoVector2d& v, const CGeoTol& tol = CGeoContext::gTol) const;

    bool isEqualTo(const CGeoVector2d& v, const CGeoTol& tol = CGeoContext::gTol) const;
    // Always uses the global tolerance; call isEqualTo to compare under another one.
    bool operator==(const CGeoVector2d& v) const { return isEqualTo(v, CGeoContext::gTol); }
    bool operator!=(const CGeoVector2d& v) const { return !isEqualTo(v, CGeoContext::gTol); }

    // True when the path p1, p2, p3 does not turn back at p2.
    static bool isSameDirection(double x1, double y1, double x2, double y2, double x3, double y3,
                                double tol);

    static const CGeoVector2d kXAxis;
    static const CGeoVector2d kYAxis;
    static const CGeoVector2d kIdentity; // the zero vector
};

inline CGeoVector2d operator*(double s, const CGeoVector2d& v)
{
    return CGeoVector2d(s * v.x, s * v.y);
}

} // namespace Vask
