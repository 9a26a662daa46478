// 3D vector operations.
#include "QnGeVector.h"

#include <cmath>

#include "QnGeMatrix.h"
#include "QnGeQuaternion.h"
#include "QnGeVecMat.h"

namespace {

// Any nonzero gMatrixForm counts as the row form, where a vector multiplies from the left (v * m)
// and the translation sits in row 3. Form 0 uses m * v with the translation in column 3.
bool rowForm() { return QnGeContext::gMatrixForm != 0; }

} // namespace

double QnGeVector::length() const { return std::sqrt(x * x + y * y + z * z); }

// Signs are ignored: (-5, 2, 1) gives 0, the index of x.
int QnGeVector::largestElement() const
{
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax > ay && ax > az)
        return 0;
    if (ay > ax && ay > az)
        return 1;
    return 2;
}

bool QnGeVector::isZeroLength(const QnGeTol& tol) const { return length() < tol.equalPoint(); }

bool QnGeVector::isUnitLength(const QnGeTol& tol) const
{
    return std::fabs(length() - 1.0) < tol.equalPoint();
}

bool QnGeVector::isEqualTo(const QnGeVector& v, const QnGeTol& tol) const
{
    return (*this - v).length() < tol.equalVector();
}

bool QnGeVector::operator==(const QnGeVector& v) const { return isEqualTo(v, QnGeContext::gTol); }
bool QnGeVector::operator!=(const QnGeVector& v) const { return !isEqualTo(v, QnGeContext::gTol); }

// Compares the absolute cosine with 1, so opposite directions count too: (1, 0, 0) and (-2, 0, 0)
// give 2 / 1 / 2 - 1 = 0. A vector shorter than equalPoint has no direction and is parallel to
// nothing.
bool QnGeVector::isParallelTo(const QnGeVector& v, const QnGeTol& tol) const
{
    const double l = length(), lv = v.length();
    if (l < tol.equalPoint() || lv < tol.equalPoint())
        return false;
    return tol.equalVector() > std::fabs(std::fabs(dotProduct(v)) / l / lv - 1.0);
}

bool QnGeVector::isCodirectionalTo(const QnGeVector& v, const QnGeTol& tol) const
{
    const QnGeVector a = normal(QnGeContext::gTol), b = v.normal(QnGeContext::gTol);
    return a.dotProduct(b) > tol.equalVector();
}

// Both vectors are normalized with gTol, while tol judges the cosine. normal() turns a too short
// vector into zero, whose dot product is 0, so it passes for any positive equalVector.
bool QnGeVector::isPerpendicularTo(const QnGeVector& v, const QnGeTol& tol) const
{
    const QnGeVector a = normal(QnGeContext::gTol), b = v.normal(QnGeContext::gTol);
    return std::fabs(a.dotProduct(b)) < tol.equalVector();
}

double QnGeVector::angleTo(const QnGeVector& v) const
{
    return angleTo(*this, v, QnGeContext::gTol);
}

// Works on a and b alone, not on this vector. The angle is unsigned, so swapping them changes
// nothing, and it is 0 when either is too short to have a direction.
double QnGeVector::angleTo(const QnGeVector& a, const QnGeVector& b, const QnGeTol& tol) const
{
    const double la = a.length(), lb = b.length();
    if (la < tol.equalPoint() || lb < tol.equalPoint())
        return 0.0;
    return ge_safe_acos(a.dotProduct(b) / la / lb);
}

// Below equalPoint the result is the zero vector instead of a quotient by almost nothing, so
// callers can't assume unit length.
QnGeVector QnGeVector::normal(const QnGeTol& tol) const
{
    const double l = length();
    if (l < tol.equalPoint())
        return QnGeVector(0.0, 0.0, 0.0);
    return QnGeVector(x / l, y / l, z / l);
}

QnGeVector& QnGeVector::normalize(const QnGeTol& tol)
{
    *this = normal(tol);
    return *this;
}

// Without a gOrthoVector hook the candidate is (z, 0, -x) when x and y are both small, else (-y,
// x, 0); both have a zero dot product with this vector. The split matters near the z axis: for (0,
// 0, 1) the second form would be the zero vector, while the first gives (1, 0, 0).
QnGeVector QnGeVector::perpVector() const
{
    QnGeVector candidate;
    if (QnGeContext::gOrthoVector) {
        QnGeContext::gOrthoVector(*this, candidate);
    } else if (std::fabs(x) < 0.015625 && std::fabs(y) < 0.015625) {
        candidate.set(z, 0.0, -x);
    } else {
        candidate.set(-y, x, 0.0);
    }
    return candidate.normal(QnGeContext::gTol);
}

QnGeVector operator*(const QnGeMatrix& m, const QnGeVector& v)
{
    return QnGeVector(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                      m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                      m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

QnGeVector operator*(const QnGeVector& v, const QnGeMatrix& m)
{
    return QnGeVector(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0),
                      v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
                      v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2));
}

// The product is complete before the assignment, so v may be this vector. It uses the 3x3 part of
// m; getTransformOf adds the translation as well.
QnGeVector& QnGeVector::setToProduct(const QnGeMatrix& m, const QnGeVector& v)
{
    *this = rowForm() ? v * m : m * v;
    return *this;
}

QnGeVector& QnGeVector::transformBy(const QnGeMatrix& m)
{
    const QnGeVector copy(*this);
    return setToProduct(m, copy);
}

QnGeVector QnGeVector::getTransformOf(const QnGeMatrix& m) const
{
    if (rowForm())
        return QnGeVector(x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + m(3, 0),
                          x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + m(3, 1),
                          x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + m(3, 2));
    return QnGeVector(m(0, 0) * x + m(0, 1) * y + m(0, 2) * z + m(0, 3),
                      m(1, 0) * x + m(1, 1) * y + m(1, 2) * z + m(1, 3),
                      m(2, 0) * x + m(2, 1) * y + m(2, 2) * z + m(2, 3));
}

QnGeVector& QnGeVector::mirror(const QnGeVector& n)
{
    return transformBy(QnGeMatrix::mirroring(n));
}

// The angle is in radians, counter-clockwise about the axis: (1, 0, 0) turned by pi / 2 about z
// becomes (0, 1, 0). An axis that matches none of the three constants goes through the quaternion.
QnGeVector& QnGeVector::rotateBy(double angle, const QnGeVector& axis)
{
    const double c = std::cos(angle), s = std::sin(angle);
    QnGeMatrix m;
    bool basic = true;
    if (axis == kZAxis) {
        m(0, 0) = c;
        m(0, 1) = -s;
        m(1, 0) = s;
        m(1, 1) = c;
    } else if (axis == kYAxis) {
        m(0, 0) = c;
        m(0, 2) = s;
        m(2, 0) = -s;
        m(2, 2) = c;
    } else if (axis == kXAxis) {
        m(1, 1) = c;
        m(1, 2) = -s;
        m(2, 1) = s;
        m(2, 2) = c;
    } else {
        basic = false;
        QnGeQuaternion q;
        q.setToRotateAboutAxis(axis, angle);
        m = q.ToMatrix();
    }
    // The three axis matrices are written for column vectors and turned for
    // the row form (exactly form 1).
    if (basic && QnGeContext::gMatrixForm == kMatrixFormRow)
        m.transposeIt();
    return transformBy(m);
}

QnGeMatrix QnGeVector::rotateTo(const QnGeVector& v, const QnGeVector&) const
{
    const QnGeVector c = crossProduct(v);
    const double lc = c.length();
    const double d = dotProduct(v);
    double block[9];
    // The cross product vanishes for equal and for opposite directions and then gives no axis; the
    // sign of the dot product tells the two apart.
    if (lc < 1e-10) {
        const double la = length(), lb = v.length();
        if (d > 0.0 || la < QnGeContext::gTol.equalPoint() || lb < QnGeContext::gTol.equalPoint()) {
            // Same direction (or nothing to turn): no rotation.
            const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            for (int i = 0; i < 9; ++i)
                block[i] = id[i];
        } else {
            // Opposite directions: a half turn about a perpendicular axis.
            const QnGeVector k = perpVector();
            const double kk[3] = {k.x, k.y, k.z};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    block[i * 3 + j] = 2.0 * kk[i] * kk[j] - (i == j ? 1.0 : 0.0);
        }
    } else {
        const double theta = ge_safe_acos(d / (length() * v.length()));
        const double ct = std::cos(theta), st = std::sin(theta);
        const QnGeVector k = c / lc;
        const double kk[3] = {k.x, k.y, k.z};
        const double cross[9] = {0, -k.z, k.y, k.z, 0, -k.x, -k.y, k.x, 0};
        // Rotation by theta about the unit axis k: cos I + (1 - cos) k k^T + sin [k]x, laid out
        // for column vectors and transposed below for the row form.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                block[i * 3 + j] =
                    (i == j ? ct : 0.0) + (1.0 - ct) * kk[i] * kk[j] + st * cross[i * 3 + j];
    }
    QnGeMatrix m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = block[i * 3 + j];
    if (rowForm())
        m.transposeIt();
    return m;
}

bool QnGeVector::decomposite(const QnGeVector& v, QnGeVector& parallel,
                             QnGeVector& perpendicular) const
{
    if (v.isZeroLength(QnGeContext::gTol)) {
        parallel.set(0.0, 0.0, 0.0);
        perpendicular.set(0.0, 0.0, 0.0);
        return false;
    }
    // (3, 4, 0) along (2, 0, 0) gives the factor 6 / 4 = 1.5, so (3, 0, 0) and the rest (0, 4, 0).
    // parallel is written before *this is read again, so it must not refer to this vector.
    parallel = v * (dotProduct(v) / v.lengthSqrd());
    perpendicular = *this - parallel;
    return true;
}

// Divides by the squared length of v, so v must not be zero; orthoProject checks that before it
// calls this.
QnGeVector QnGeVector::project(const QnGeVector& v) const
{
    return v * (dotProduct(v) / v.lengthSqrd());
}

QnGeVector QnGeVector::orthoProject(const QnGeVector& v) const
{
    if (v.isZeroLength(QnGeContext::gTol))
        return QnGeVector(0.0, 0.0, 0.0);
    return *this - project(v);
}

// Slides this vector along dir until its dot product with n is 0, so dir must not be perpendicular
// to n. For (1, 2, 3), n = (0, 0, 1) and dir = (0, 1, 1), t is -3 and the result (1, -1, 0). The
// check on n compares its squared length with the tolerance.
QnGeVector QnGeVector::project(const QnGeVector& n, const QnGeVector& dir, const QnGeTol& tol) const
{
    if (std::fabs(n.dotProduct(n)) < tol.equalPoint())
        return QnGeVector(0.0, 0.0, 0.0);
    const double t = -n.dotProduct(*this) / n.dotProduct(dir);
    return *this + dir * t;
}
