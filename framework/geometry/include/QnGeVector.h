/*
 * Holds a 3D vector as three consecutive doubles and gives it arithmetic, products, tolerance
 * tests, projections and transformations. The simple arithmetic is inline, while what needs a
 * matrix or a tolerance is only declared here. Functions that return a reference change the vector
 * they are called on and can be chained; those that return a value leave it as it was. Where a
 * tolerance parameter has a default, it is QnGeContext::gTol, read at the time of the call, so a
 * change to that shared record alters later results.
 */
#pragma once
// 3D vector of doubles.
#include "QnGeContext.h"
#include "QnGeTol.h"
#include "VennickExport.h"

// A forward declaration is enough because the matrix appears below only as a reference or a return
// type; code that calls those functions needs the full class.
class QnGeMatrix;

class VENNICK_API QnGeVector {
public:
    // Indexing and the pointer conversions rely on these three lying first and in this order. A
    // virtual function or a field placed before x would break them.
    double x, y, z;

    static const QnGeVector kIdentity; // the zero vector
    static const QnGeVector kXAxis;
    static const QnGeVector kYAxis;
    static const QnGeVector kZAxis;

    constexpr QnGeVector() noexcept : x(0.0), y(0.0), z(0.0) {}
    constexpr QnGeVector(double xx, double yy, double zz) noexcept : x(xx), y(yy), z(zz) {}
    // Reads a[0] to a[2] without a check, so a must point to at least three doubles.
    QnGeVector(const double* a) : x(a[0]), y(a[1]), z(a[2]) {}
    QnGeVector(const QnGeVector&) = default;
    QnGeVector& operator=(const QnGeVector&) = default;

    QnGeVector& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }

    // The index is not checked and must be 0, 1 or 2; v[1] is y.
    double operator[](unsigned i) const { return reinterpret_cast<const double*>(this)[i]; }
    double& operator[](unsigned i) { return reinterpret_cast<double*>(this)[i]; }
    // The pointer leads into this object, so writes through it change the vector and it dies with
    // it. It lets a vector be passed where a double* to three components is expected, as in
    // ge_vector_len.
    operator double*() { return &x; }
    operator const double*() const { return &x; }

    QnGeVector operator+(const QnGeVector& v) const
    {
        return QnGeVector(x + v.x, y + v.y, z + v.z);
    }
    QnGeVector operator-(const QnGeVector& v) const
    {
        return QnGeVector(x - v.x, y - v.y, z - v.z);
    }
    QnGeVector operator-() const { return QnGeVector(-x, -y, -z); }
    QnGeVector& negate()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }
    QnGeVector operator*(double s) const { return QnGeVector(x * s, y * s, z * s); }
    // There is no test for s == 0; the components then become infinite or NaN.
    QnGeVector operator/(double s) const { return QnGeVector(x / s, y / s, z / s); }
    QnGeVector& operator+=(const QnGeVector& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    QnGeVector& operator-=(const QnGeVector& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    QnGeVector& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    QnGeVector& operator/=(double s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Either operand may be this vector itself, since each component is computed from the same
    // component only.
    QnGeVector& setToSum(const QnGeVector& a, const QnGeVector& b)
    {
        x = a.x + b.x;
        y = a.y + b.y;
        z = a.z + b.z;
        return *this;
    }
    QnGeVector& setToProduct(const QnGeVector& v, double s)
    {
        x = s * v.x;
        y = s * v.y;
        z = s * v.z;
        return *this;
    }

    double dotProduct(const QnGeVector& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed, and the order matters: (1,0,0) x (0,1,0) gives (0,0,1), the reverse gives
    // (0,0,-1).
    QnGeVector crossProduct(const QnGeVector& v) const
    {
        return QnGeVector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    double length() const;
    // Saves the square root, but has to be compared with a squared limit: 1e-6 for a length of
    // 0.001.
    double lengthSqrd() const { return x * x + y * y + z * z; }
    int largestElement() const;

    // Tolerance tests (strict comparisons).
    bool isZeroLength(const QnGeTol& tol = QnGeContext::gTol) const;
    bool isUnitLength(const QnGeTol& tol = QnGeContext::gTol) const;
    bool isEqualTo(const QnGeVector& v, const QnGeTol& tol = QnGeContext::gTol) const;
    bool operator==(const QnGeVector& v) const;
    bool operator!=(const QnGeVector& v) const;
    bool isParallelTo(const QnGeVector& v, const QnGeTol& tol = QnGeContext::gTol) const;
    // Stricter than parallel, which opposite vectors also satisfy: (1,0,0) and (-2,0,0) are
    // parallel but not codirectional.
    bool isCodirectionalTo(const QnGeVector& v, const QnGeTol& tol = QnGeContext::gTol) const;
    bool isPerpendicularTo(const QnGeVector& v, const QnGeTol& tol = QnGeContext::gTol) const;

    // Angle between v and this vector, in [0, pi].
    double angleTo(const QnGeVector& v) const;
    // Angle between a and b; the vector it is called on takes no part.
    double angleTo(const QnGeVector& a, const QnGeVector& b, const QnGeTol& tol) const;

    QnGeVector normal(const QnGeTol& tol = QnGeContext::gTol) const;
    QnGeVector& normalize(const QnGeTol& tol = QnGeContext::gTol);
    QnGeVector perpVector() const;

    // Transformations (translation ignored except by getTransformOf).
    QnGeVector& setToProduct(const QnGeMatrix& m, const QnGeVector& v);
    QnGeVector& transformBy(const QnGeMatrix& m);
    QnGeVector getTransformOf(const QnGeMatrix& m) const;
    QnGeVector& mirror(const QnGeVector& n);
    QnGeVector& rotateBy(double angle, const QnGeVector& axis);
    // Matrix that turns this vector's direction onto v's (the second vector is unused).
    QnGeMatrix rotateTo(const QnGeVector& v, const QnGeVector& unused = QnGeVector()) const;

    bool decomposite(const QnGeVector& v, QnGeVector& parallel, QnGeVector& perpendicular) const;
    QnGeVector project(const QnGeVector& v) const;
    QnGeVector orthoProject(const QnGeVector& v) const;
    // Moves this vector, taken as a position, along dir onto the plane through
    // the origin with normal n.
    QnGeVector project(const QnGeVector& n, const QnGeVector& dir,
                       const QnGeTol& tol = QnGeContext::gTol) const;
};

inline QnGeVector operator*(double s, const QnGeVector& v)
{
    return QnGeVector(v.x * s, v.y * s, v.z * s);
}
// Upper-left 3x3 block: column form (M x v) and row form (v x M).
VENNICK_API QnGeVector operator*(const QnGeMatrix& m, const QnGeVector& v);
// The row form equals the transposed block times v, so for a pure rotation it undoes the column
// form.
VENNICK_API QnGeVector operator*(const QnGeVector& v, const QnGeMatrix& m);
