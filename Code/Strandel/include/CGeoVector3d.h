// 3D vector of the kernel.
#pragma once

#include "CGeoVector2d.h"

namespace Vask {

class CGeoMatrix3d;

class STRANDEL_API CGeoVector3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr CGeoVector3d() = default;
    constexpr CGeoVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
    explicit CGeoVector3d(const double* p) : x(p[0]), y(p[1]), z(p[2]) {}
    CGeoVector3d(const CGeoVector3d&) = default;
    CGeoVector3d& operator=(const CGeoVector3d&) = default;
    CGeoVector3d(const CGeoVector2d& v) : x(v.x), y(v.y), z(0.0) {}
    CGeoVector3d& operator=(const CGeoVector2d& v)
    {
        x = v.x;
        y = v.y;
        z = 0.0;
        return *this;
    }

    CGeoVector3d& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }
    CGeoVector2d convert2d() const { return CGeoVector2d(x, y); }

    operator double*() const { return const_cast<double*>(&x); }
    double operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }

    CGeoVector3d operator+(const CGeoVector3d& v) const
    {
        return CGeoVector3d(x + v.x, y + v.y, z + v.z);
    }
    CGeoVector3d operator-(const CGeoVector3d& v) const
    {
        return CGeoVector3d(x - v.x, y - v.y, z - v.z);
    }
    CGeoVector3d& operator+=(const CGeoVector3d& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    CGeoVector3d& operator-=(const CGeoVector3d& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    CGeoVector3d operator-() const { return CGeoVector3d(0.0 - x, 0.0 - y, 0.0 - z); }
    CGeoVector3d& negate()
    {
        x = 0.0 - x;
        y = 0.0 - y;
        z = 0.0 - z;
        return *this;
    }
    CGeoVector3d operator*(double s) const { return CGeoVector3d(x * s, y * s, z * s); }
    CGeoVector3d operator/(double s) const { return CGeoVector3d(x / s, y / s, z / s); }
    CGeoVector3d& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    CGeoVector3d& operator/=(double s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    CGeoVector3d& setToProduct(const CGeoVector3d& v, double s)
    {
        x = s * v.x;
        y = s * v.y;
        z = s * v.z;
        return *this;
    }
    CGeoVector3d& setToSum(const CGeoVector3d& a, const CGeoVector3d& b)
    {
        x = a.x + b.x;
        y = a.y + b.y;
        z = a.z + b.z;
        return *this;
    }

    double dotProduct(const CGeoVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    double operator*(const CGeoVector3d& v) const { return dotProduct(v); }
    // Components that come out as zero, or as not a number, are stored as
    // positive zero.
    CGeoVector3d crossProduct(const CGeoVector3d& v) const;
    CGeoVector3d operator^(const CGeoVector3d& v) const { return crossProduct(v); }

    double lengthSqrd() const { return x * x + y * y + z * z; }
    double length() const;

    bool isZeroLength(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isUnitLength(const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoVector3d& normalize(const CGeoTol& tol = CGeoContext::gTol);
    CGeoVector3d normal(const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoVector3d perpVector() const;
    int largestElement() const;

    // Unsigned angle in [0, pi].
    double angleTo(const CGeoVector3d& v, const CGeoTol& tol = CGeoContext::gTol) const;
    // A copy rotated by `angle` about `axis`.
    CGeoVector3d angleTo(const CGeoVector3d& axis, double angle) const;
    bool isParallelTo(const CGeoVector3d& v, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCodirectionalTo(const CGeoVector3d& v, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isPerpendicularTo(const CGeoVector3d& v, const CGeoTol& tol = CGeoContext::gTol) const;
    double normalizedDotProduct(const CGeoVector3d& v) const;
    // first: pi/2 minus the angle to the horizontal; second: azimuth
    // clockwise from +Y in [0, 2 pi) of the upward-pointing vector.
    void getAngles(double& first, double& second) const;

    // Projection onto the plane through the origin with normal n along d.
    CGeoVector3d project(const CGeoVector3d& n, const CGeoVector3d& d,
                         const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoVector3d orthoProject(const CGeoVector3d& n) const;
    CGeoVector3d project(const CGeoVector3d& v) const;
    // this - 2 (this.n) n; a reflection only for a unit n.  Changes the vector.
    CGeoVector3d& mirror(const CGeoVector3d& n);
    bool decomposite(const CGeoVector3d& v, CGeoVector3d& along, CGeoVector3d& across) const;
    // Rotation (vector column form) turning this direction onto target's.
    CGeoMatrix3d rotateTo(const CGeoVector3d& target, const CGeoVector3d& other = kIdentity) const;
    // Right-handed rotation by +angle about axis; changes the vector.
    CGeoVector3d& rotateBy(double angle, const CGeoVector3d& axis);

    // Vector column form: x' = m(0,0) x + m(0,1) y + m(0,2) z, ...
    CGeoVector3d& transformBy(const CGeoMatrix3d& m);
    CGeoVector3d& setToProduct(const CGeoMatrix3d& m, const CGeoVector3d& v);
    CGeoVector3d getTransformOf(const CGeoMatrix3d& m) const;

    bool isEqualTo(const CGeoVector3d& v, const CGeoTol& tol = CGeoContext::gTol) const;
    bool operator==(const CGeoVector3d& v) const { return isEqualTo(v, CGeoContext::gTol); }
    bool operator!=(const CGeoVector3d& v) const { return !isEqualTo(v, CGeoContext::gTol); }

    static const CGeoVector3d kXAxis;
    static const CGeoVector3d kYAxis;
    static const CGeoVector3d kZAxis;
    static const CGeoVector3d kIdentity; // the zero vector
};

inline CGeoVector3d operator*(double s, const CGeoVector3d& v)
{
    return CGeoVector3d(s * v.x, s * v.y, s * v.z);
}
// Vector column form.
STRANDEL_API CGeoVector3d operator*(const CGeoMatrix3d& m, const CGeoVector3d& v);
// Vector row form.
STRANDEL_API CGeoVector3d operator*(const CGeoVector3d& v, const CGeoMatrix3d& m);

} // namespace Vask
