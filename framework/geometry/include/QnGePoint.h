#pragma once
// 3D point of doubles with a homogeneous fourth coordinate w. Every
// constructor sets w to 1.0; only the matrix products read it.
#include <cstddef>
#include "QnGeContext.h"
#include "QnGeTol.h"
#include "QnGeVector.h"
#include "VennickExport.h"

class QnGeMatrix;
class QnGeLine;
class QnGePlane;

class VENNICK_API QnGePoint {
public:
    double x, y, z, w;

    static const QnGePoint kOrigin;

    constexpr QnGePoint() noexcept : x(0.0), y(0.0), z(0.0), w(1.0) {}
    constexpr QnGePoint(double xx, double yy, double zz) noexcept : x(xx), y(yy), z(zz), w(1.0) {}
    QnGePoint(const double* a) : x(a[0]), y(a[1]), z(a[2]), w(1.0) {}
    // Copies x, y, z; w starts again at 1.0.
    constexpr QnGePoint(const QnGePoint& q) noexcept : x(q.x), y(q.y), z(q.z), w(1.0) {}
    // Copies all four coordinates.
    QnGePoint& operator=(const QnGePoint& q)
    {
        x = q.x;
        y = q.y;
        z = q.z;
        w = q.w;
        return *this;
    }

    double getX() const { return x; }
    double getY() const { return y; }
    double getZ() const { return z; }
    void SetX(double v) { x = v; }
    void SetY(double v) { y = v; }
    void SetZ(double v) { z = v; }
    QnGePoint& set(double xx, double yy, double zz)
    {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }

    // Index 3 reaches w.
    double operator[](int i) const { return reinterpret_cast<const double*>(this)[i]; }
    double& operator[](int i) { return reinterpret_cast<double*>(this)[i]; }
    operator double*() { return &x; }
    operator const double*() const { return &x; }
    QnGeVector asVector() const { return QnGeVector(x, y, z); }

    QnGePoint operator+(const QnGeVector& v) const { return QnGePoint(x + v.x, y + v.y, z + v.z); }
    QnGePoint operator-(const QnGeVector& v) const { return QnGePoint(x - v.x, y - v.y, z - v.z); }
    QnGeVector operator-(const QnGePoint& q) const { return QnGeVector(x - q.x, y - q.y, z - q.z); }
    QnGePoint operator-() const { return QnGePoint(-x, -y, -z); }
    QnGePoint& negate()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }
    QnGePoint operator*(double s) const { return QnGePoint(x * s, y * s, z * s); }
    QnGePoint operator/(double s) const { return QnGePoint(x / s, y / s, z / s); }
    QnGePoint& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    QnGePoint& operator/=(double s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    QnGePoint& operator+=(const QnGeVector& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    QnGePoint& operator-=(const QnGeVector& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    QnGePoint& Offset(const QnGePoint& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        return *this;
    }
    QnGePoint& setToSum(const QnGePoint& q, const QnGeVector& v)
    {
        x = q.x + v.x;
        y = q.y + v.y;
        z = q.z + v.z;
        return *this;
    }
    double distanceTo(const QnGePoint& q) const;
    double Distance(const QnGePoint& q) const { return distanceTo(q); }

    // Comparisons: equal when the distance is below the equal-point value
    // (strict); Similar/HitTest compare each coordinate with its square.
    bool isEqualTo(const QnGePoint& q, const QnGeTol& tol = QnGeContext::gTol) const;
    bool operator==(const QnGePoint& q) const;
    bool operator!=(const QnGePoint& q) const;
    bool Similar(const QnGePoint& q, const QnGeTol& tol = QnGeContext::gTol) const;
    bool HitTest(const QnGePoint& q, const QnGeTol& tol = QnGeContext::gTol) const;
    // Inside the axis-aligned box spanned by a and b (inclusive).
    bool Contain(const QnGePoint& a, const QnGePoint& b) const;

    // Products with a matrix; see QnGeMatrix for the layouts. setToProduct
    // and transformBy are worked out inline (QnGeMatrix.h), as they are
    // called once per point in long loops.
    inline QnGePoint& setToProduct(const QnGeMatrix& m, const QnGePoint& q);
    // out[i].setToProduct(m, in[i]) for count points, the matrix form read
    // once: the same sums in the same order, so the same bits. in and out
    // may be the same array; w of the outputs stays as it was.
    static void setToProducts(const QnGeMatrix& m, const QnGePoint* in, QnGePoint* out,
                              size_t count);
    inline QnGePoint& transformBy(const QnGeMatrix& m);
    QnGePoint getTransformOf(const QnGeMatrix& m) const;
    QnGePoint& scaleBy(double s, const QnGePoint& centre);
    QnGePoint& Stretch(const QnGePoint& centre, double s);

    // Lines, planes and rotations.
    QnGePoint projectOnLine(const QnGeLine& line) const;
    QnGePoint& Mirror(const QnGePoint& p1, const QnGePoint& p2,
                      const QnGeTol& tol = QnGeContext::gTol);
    QnGePoint& mirror(const QnGePlane& plane, const QnGeTol& tol = QnGeContext::gTol);
    QnGePoint project(const QnGePlane& plane, const QnGeVector& dir,
                      const QnGeTol& tol = QnGeContext::gTol) const;
    QnGePoint orthoProject(const QnGePlane& plane, const QnGeTol& tol = QnGeContext::gTol) const;
    QnGePoint& rotateBy(double angle, const QnGeVector& axis,
                        const QnGePoint& centre = QnGePoint());
    QnGePoint& Rotate(const QnGePoint& centre, double angle, const QnGePoint& third);

    // Points made with new come from a pool of equal slots (QnGeSlotPool.h),
    // as meshes hold them by the million; those of derived classes come from
    // the heap. Use ::new for placement forms.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Room for n points at one go (construct each with ::new); each is freed
    // by delete as any other.
    static void allocateMany(std::size_t n, void** slots);
    // Makes room for n more points at one go before many are made
    // (QnGeSlotPool::reserve).
    static void reserveSlots(std::size_t n);
    // Deletes the n points (null ones passed over) at one go.
    static void deleteMany(QnGePoint* const* points, std::size_t n) noexcept;
};

// Column product M x (x, y, z, w) and row product (x, y, z, h) x M with
// h = 1 / (M03 x + M13 y + M23 z + M33), whatever the matrix form.
VENNICK_API QnGePoint operator*(const QnGeMatrix& m, const QnGePoint& q);
VENNICK_API QnGePoint operator*(const QnGePoint& q, const QnGeMatrix& m);

// The inline products need the whole matrix class.
#include "QnGeMatrix.h"
