// 3D point operations.
#include "QnGePoint.h"

#include <algorithm>
#include <cmath>

#include "QnGeLine.h"
#include "QnGeMatrix.h"
#include "QnGePlane.h"
#include "QnGeSlotPool.h"
#include "QnGeQuaternion.h"

namespace {

// The global is read on every call, so changing it alters how matrices passed in afterwards are
// read: nonzero for row vectors, zero for column vectors.
bool rowForm() { return QnGeContext::gMatrixForm != 0; }

} // namespace

double QnGePoint::distanceTo(const QnGePoint& q) const
{
    const double dx = x - q.x, dy = y - q.y, dz = z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Compares by straight-line distance, without w. The test is strict: with a tolerance of 0 even a
// point and its own copy are unequal.
bool QnGePoint::isEqualTo(const QnGePoint& q, const QnGeTol& tol) const
{
    return distanceTo(q) < tol.equalPoint();
}

bool QnGePoint::operator==(const QnGePoint& q) const { return isEqualTo(q, QnGeContext::gTol); }
bool QnGePoint::operator!=(const QnGePoint& q) const { return !isEqualTo(q, QnGeContext::gTol); }

bool QnGePoint::Similar(const QnGePoint& q, const QnGeTol& tol) const
{
    const double e = tol.equalPoint() * tol.equalPoint();
    return std::fabs(x - q.x) < e && std::fabs(y - q.y) < e && std::fabs(z - q.z) < e;
}

bool QnGePoint::HitTest(const QnGePoint& q, const QnGeTol& tol) const { return Similar(q, tol); }

bool QnGePoint::Contain(const QnGePoint& a, const QnGePoint& b) const
{
    // min and max let a and b be opposite corners in either order. The faces count as inside and
    // no tolerance is added.
    return std::min(a.x, b.x) <= x && x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= y &&
           y <= std::max(a.y, b.y) && std::min(a.z, b.z) <= z && z <= std::max(a.z, b.z);
}

namespace {

// Two doubles side by side; each lane is an ordinary IEEE product or sum, so
// a lane gives the bits the scalar expression gives (no contraction: the
// build sets -ffp-contract=off).
typedef double Pair __attribute__((vector_size(16)));

inline Pair pairOf(double a, double b) { return Pair{a, b}; }

// out = ((k0 v0 + k1 v1) + k2 v2) + k3 v3 for three outputs at once: lanes
// 0 and 1 of the pair, lane 0 of the second (its lane 1 is not used).
// kXY[k] holds the coefficients of outputs 0 and 1, kZ[k] those of output 2.
inline void productsOf(const Pair* kXY, const Pair* kZ, const QnGePoint* in, QnGePoint* out,
                       size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const QnGePoint& q = in[i];
        // All four inputs are copied before out[i] is written, so in and out may be the same
        // array. The w of the output is left as it was.
        const Pair v0 = pairOf(q.x, q.x), v1 = pairOf(q.y, q.y), v2 = pairOf(q.z, q.z),
                   v3 = pairOf(q.w, q.w);
        const Pair xy = ((kXY[0] * v0 + kXY[1] * v1) + kXY[2] * v2) + kXY[3] * v3;
        const Pair zz = ((kZ[0] * v0 + kZ[1] * v1) + kZ[2] * v2) + kZ[3] * v3;
        out[i].x = xy[0];
        out[i].y = xy[1];
        out[i].z = zz[0];
    }
}

} // namespace

void QnGePoint::setToProducts(const QnGeMatrix& m, const QnGePoint* in, QnGePoint* out,
                              size_t count)
{
    // Products commute bit for bit, so m(i, k) v[k] and v[k] m(k, j) may be
    // written either way round; the sums keep setToProduct's order.
    Pair kXY[4], kZ[4];
    // Output j takes column j in row form and row j in column form, so the translation comes from
    // m(3, j) or m(j, 3) respectively.
    if (rowForm()) {
        for (int k = 0; k < 4; ++k) {
            kXY[k] = pairOf(m(k, 0), m(k, 1));
            kZ[k] = pairOf(m(k, 2), 0.0);
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            kXY[k] = pairOf(m(0, k), m(1, k));
            kZ[k] = pairOf(m(2, k), 0.0);
        }
    }
    productsOf(kXY, kZ, in, out, count);
}

// The stored w multiplies the translation column, so a point with w 0 is not moved by it. The
// fourth row of the matrix is not evaluated.
QnGePoint operator*(const QnGeMatrix& m, const QnGePoint& q)
{
    const double v[4] = {q.x, q.y, q.z, q.w};
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2] + m(i, 3) * v[3];
    return QnGePoint(r[0], r[1], r[2]);
}

QnGePoint operator*(const QnGePoint& q, const QnGeMatrix& m)
{
    const double d = m(0, 3) * q.x + m(1, 3) * q.y + m(2, 3) * q.z + m(3, 3);
    // 1 / 1 is 1 exactly: affine matrices need no division.
    const double h = d == 1.0 ? 1.0 : 1.0 / d;
    const double v[4] = {q.x, q.y, q.z, h};
    double r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = v[0] * m(0, j) + v[1] * m(1, j) + v[2] * m(2, j) + v[3] * m(3, j);
    return QnGePoint(r[0], r[1], r[2]);
}

QnGePoint QnGePoint::getTransformOf(const QnGeMatrix& m) const
{
    return rowForm() ? *this * m : m * *this;
}

QnGePoint& QnGePoint::scaleBy(double s, const QnGePoint& centre)
{
    // Only the offset from centre is scaled: centre.x 1, x 3 and s 2 give 1 + 2 * 2 = 5. A factor
    // of 0 collapses the point onto centre.
    x = centre.x + (x - centre.x) * s;
    y = centre.y + (y - centre.y) * s;
    z = centre.z + (z - centre.z) * s;
    return *this;
}

QnGePoint& QnGePoint::Stretch(const QnGePoint& centre, double s) { return scaleBy(s, centre); }

QnGePoint QnGePoint::projectOnLine(const QnGeLine& line) const
{
    const QnGeVector d = line.getNormDirectionVector();
    const QnGePoint s = line.startPoint();
    // Dividing by d . d cancels the length of d, which must not be zero. g is not clamped, so the
    // foot may lie beyond the points that define the line.
    const double g = (d.dotProduct(asVector()) - d.dotProduct(s.asVector())) / d.dotProduct(d);
    return s + d * g;
}

QnGePoint& QnGePoint::Mirror(const QnGePoint& p1, const QnGePoint& p2, const QnGeTol& tol)
{
    QnGePoint f;
    // Two nearly coincident points give no usable direction, so their midpoint serves as the foot
    // and the result is a reflection through a point.
    if ((p2 - p1).length() < tol.equalPoint())
        f.set((p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0, (p1.z + p2.z) / 2.0);
    else
        f = projectOnLine(QnGeLine(p1, p2));
    // The foot lies midway between the point and its image: x 1 with f.x 3 gives 5.
    x = 2.0 * f.x - x;
    y = 2.0 * f.y - y;
    z = 2.0 * f.z - z;
    return *this;
}

QnGePoint& QnGePoint::mirror(const QnGePlane& plane, const QnGeTol& tol)
{
    double a, b, c, d;
    plane.getCoefficients(a, b, c, d);
    if (std::sqrt(a * a + b * b + c * c) < tol.equalPoint()) {
        z = -z;
        return *this;
    }
    // Dividing by the squared normal length allows unnormalised coefficients. For the plane 2z - 2
    // = 0 and z 4, f is -(8 - 2) / 4 = -1.5, and z becomes 4 + 2 * 2 * -1.5 = -2.
    const double f = -(a * x + b * y + c * z + d) / (a * a + b * b + c * c);
    x += 2.0 * a * f;
    y += 2.0 * b * f;
    z += 2.0 * c * f;
    return *this;
}

QnGePoint QnGePoint::project(const QnGePlane& plane, const QnGeVector& dir, const QnGeTol&) const
{
    double a, b, c, d;
    plane.getCoefficients(a, b, c, d);
    // dir must not be parallel to the plane, because r is then zero and is the divisor below. The
    // length of dir cancels out.
    const double r = a * dir.x + b * dir.y + c * dir.z;
    const double k = -(a * x + b * y + c * z + d) / r;
    return QnGePoint(x + k * dir.x, y + k * dir.y, z + k * dir.z);
}

QnGePoint QnGePoint::orthoProject(const QnGePlane& plane, const QnGeTol& tol) const
{
    double a, b, c, d;
    plane.getCoefficients(a, b, c, d);
    return project(plane, QnGeVector(a, b, c), tol);
}

QnGePoint& QnGePoint::rotateBy(double angle, const QnGeVector& axis, const QnGePoint& centre)
{
    QnGeQuaternion q;
    q.setToRotateAboutAxis(axis, angle);
    // The matrix turns about the origin, so the point is shifted there and back. centre is read
    // again after x, y and z have changed, so it must not refer to this same point.
    x -= centre.x;
    y -= centre.y;
    z -= centre.z;
    transformBy(q.ToMatrix());
    x += centre.x;
    y += centre.y;
    z += centre.z;
    return *this;
}

QnGePoint& QnGePoint::Rotate(const QnGePoint& centre, double angle, const QnGePoint&)
{
    return rotateBy(angle, QnGeVector::kZAxis, centre);
}

// ---- pooled storage ----------------------------------------------------------------

namespace {

// Never destroyed: points may still be freed while the process ends.
QnGeSlotPool& pointPool()
{
    static QnGeSlotPool* const pool = new QnGeSlotPool(sizeof(QnGePoint));
    return *pool;
}

} // namespace

void* QnGePoint::operator new(std::size_t size) { return pointPool().takeSized(size); }

void QnGePoint::operator delete(void* p, std::size_t size) noexcept
{
    pointPool().giveSized(p, size);
}

void QnGePoint::allocateMany(std::size_t n, void** slots) { pointPool().takeMany(n, slots); }

void QnGePoint::reserveSlots(std::size_t n) { pointPool().reserve(n); }

void QnGePoint::deleteMany(QnGePoint* const* points, std::size_t n) noexcept
{
    // The pool receives bare addresses, so no destructor runs here. The lambda converts one
    // pointer at a time, which avoids building a second array of void pointers.
    pointPool().giveMany(n, [points](std::size_t i) { return static_cast<void*>(points[i]); });
}
