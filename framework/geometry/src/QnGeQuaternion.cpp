// Rotation quaternions.
#include "QnGeQuaternion.h"

#include <cmath>

#include "QnGeVecMat.h"

namespace {

// The single-precision constant 0.9999 as the library has always compared it.
const double kNearOne = static_cast<double>(0.9999f);

} // namespace

// The half angle goes into w and the vector part, so 90 degrees about z gives w = z = 0.7071. The
// axis is used as given: it must have unit length for the result to be a unit quaternion, unlike
// setToRotateAboutAxis, which normalises first.
QnGeQuaternion::QnGeQuaternion(const QnGeVector& axis, double angle)
{
    const double s = std::sin(angle / 2.0);
    w = std::cos(angle / 2.0);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
}

// For a rotation matrix each t[i] equals four times the square of one component (w, x, y, z in
// that order) minus one. The largest component is taken from the diagonal and the other three from
// off-diagonal pairs.
QnGeQuaternion::QnGeQuaternion(const QnGeMatrix& m)
{
    const QnGeVector c[3] = {m.getRotData(0), m.getRotData(1), m.getRotData(2)};
    // R(r, c) = component r of the image of axis c.
    auto R = [&c](int r, int col) { return c[col][static_cast<unsigned>(r)]; };
    const double t[4] = {R(0, 0) + R(1, 1) + R(2, 2), R(0, 0) - R(1, 1) - R(2, 2),
                         R(1, 1) - R(0, 0) - R(2, 2), R(2, 2) - R(0, 0) - R(1, 1)};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (t[i] > t[best])
            best = i;
    // The four squares sum to 1, so the largest is at least 1/4; that keeps the root real, v at
    // 0.5 or more and the division below well away from zero. A half turn about z has t = {-1, -1,
    // -1, 3}, which gives v = 1 and k = 0.25.
    const double v = 0.5 * std::sqrt(t[best] + 1.0);
    const double k = 0.25 / v;
    // Differences of mirrored entries carry products with w, such as R(2, 1) - R(1, 2) = 4wx, and
    // sums carry the others, such as R(1, 0) + R(0, 1) = 4xy. Multiplying by k = 1 / (4v) leaves
    // the wanted component.
    switch (best) {
    case 0:
        w = v;
        x = (R(2, 1) - R(1, 2)) * k;
        y = (R(0, 2) - R(2, 0)) * k;
        z = (R(1, 0) - R(0, 1)) * k;
        break;
    case 1:
        x = v;
        w = (R(2, 1) - R(1, 2)) * k;
        y = (R(1, 0) + R(0, 1)) * k;
        z = (R(0, 2) + R(2, 0)) * k;
        break;
    case 2:
        y = v;
        w = (R(0, 2) - R(2, 0)) * k;
        x = (R(1, 0) + R(0, 1)) * k;
        z = (R(2, 1) + R(1, 2)) * k;
        break;
    default:
        z = v;
        w = (R(1, 0) - R(0, 1)) * k;
        x = (R(0, 2) + R(2, 0)) * k;
        y = (R(2, 1) + R(1, 2)) * k;
        break;
    }
}

QnGeQuaternion& QnGeQuaternion::identity()
{
    w = 1.0;
    x = y = z = 0.0;
    return *this;
}

QnGeQuaternion& QnGeQuaternion::setToRotateAboutX(double angle)
{
    w = std::cos(angle / 2.0);
    x = std::sin(angle / 2.0);
    y = z = 0.0;
    return *this;
}

QnGeQuaternion& QnGeQuaternion::setToRotateAboutY(double angle)
{
    w = std::cos(angle / 2.0);
    y = std::sin(angle / 2.0);
    x = z = 0.0;
    return *this;
}

QnGeQuaternion& QnGeQuaternion::setToRotateAboutZ(double angle)
{
    w = std::cos(angle / 2.0);
    z = std::sin(angle / 2.0);
    x = y = 0.0;
    return *this;
}

QnGeQuaternion& QnGeQuaternion::setToRotateAboutAxis(const QnGeVector& axis, double angle)
{
    const QnGeVector n = axis.normal(QnGeContext::gTol);
    const double s = std::sin(angle / 2.0);
    w = std::cos(angle / 2.0);
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
    return *this;
}

// The cross terms have the opposite sign to the Hamilton product, so a * b means a first and b
// second when turned into a rotation by ToMatrix. Swapping the operands changes the result unless
// the axes are parallel.
QnGeQuaternion QnGeQuaternion::operator*(const QnGeQuaternion& b) const
{
    return QnGeQuaternion(
        w * b.w - x * b.x - y * b.y - z * b.z, w * b.x + x * b.w + z * b.y - y * b.z,
        w * b.y + y * b.w + x * b.z - z * b.x, w * b.z + z * b.w + y * b.x - x * b.y);
}

QnGeQuaternion& QnGeQuaternion::operator*=(const QnGeQuaternion& b)
{
    *this = *this * b;
    return *this;
}

QnGeQuaternion& QnGeQuaternion::normalize()
{
    const double l = std::sqrt(w * w + x * x + y * y + z * z);
    if (l > 0.0) {
        w /= l;
        x /= l;
        y /= l;
        z /= l;
    } else {
        // A zero quaternion has no direction to keep, so it becomes the identity instead of being
        // divided by zero.
        identity();
    }
    return *this;
}

// Needs a unit quaternion. The angle can exceed pi: w = -0.7071 gives about 4.71, since the sign
// of w is not folded away.
double QnGeQuaternion::getRotationAngle() const { return 2.0 * ge_safe_acos(w); }

QnGeVector QnGeQuaternion::getRotationAxis() const
{
    // For a unit quaternion this is the squared sine of the half angle. At zero, or just below it
    // through rounding, there is no axis to recover and the x axis stands in.
    const double s2 = 1.0 - w * w;
    if (s2 <= 0.0)
        return QnGeVector(1.0, 0.0, 0.0);
    const double s = std::sqrt(s2);
    return QnGeVector(x / s, y / s, z / s);
}

QnGeMatrix QnGeQuaternion::ToMatrix() const
{
    const double r[3][3] = {
        {1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y},
        {2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x},
        {2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * x * x - 2 * y * y}};
    QnGeMatrix m(QnGeMatrix::kIdentity);
    // r holds the images of the axes in its columns; the row form stores the transpose. Both
    // describe the same rotation, so code that reads the matrix has to go by gMatrixForm too.
    const bool rows = QnGeContext::gMatrixForm != 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = rows ? r[j][i] : r[i][j];
    return m;
}

double dotProduct(const QnGeQuaternion& a, const QnGeQuaternion& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

// Halfway from the identity to 90 degrees about z, c = 0.7071, omega = pi / 4 and both weights are
// 0.5412, so w becomes 0.9239, the cosine of 22.5 degrees. Both inputs should be unit quaternions.
QnGeQuaternion slerp(const QnGeQuaternion& a, const QnGeQuaternion& bIn, double t)
{
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return bIn;
    QnGeQuaternion b(bIn);
    double c = dotProduct(a, b);
    // q and -q are the same rotation; flipping b when the dot product is negative makes the path
    // take the shorter way round.
    if (c < 0.0) {
        b = QnGeQuaternion(-b.w, -b.x, -b.y, -b.z);
        c = -c;
    }
    double k0, k1;
    // Close to 1 the sine s nears zero and the divisions lose precision, so plain linear weights
    // are used there.
    if (c > kNearOne) {
        k0 = 1.0 - t;
        k1 = t;
    } else {
        const double s = std::sqrt(1.0 - c * c);
        const double omega = std::atan2(s, c);
        k0 = std::sin((1.0 - t) * omega) / s;
        k1 = std::sin(t * omega) / s;
    }
    return QnGeQuaternion(k0 * a.w + k1 * b.w, k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y,
                          k0 * a.z + k1 * b.z);
}

QnGeQuaternion conjugate(const QnGeQuaternion& q) { return QnGeQuaternion(q.w, -q.x, -q.y, -q.z); }

QnGeQuaternion pow(const QnGeQuaternion& q, double exponent)
{
    if (std::fabs(q.w) > kNearOne)
        return q;
    const double alpha = std::acos(q.w);
    // alpha is half the rotation angle. Squaring the root works out as expected: 90 degrees with
    // exponent 0.5 gives k = 0.5412 and scales a z of 0.7071 to 0.3827, a 45 degree turn about the
    // same axis.
    const double k = std::sin(alpha * exponent) / std::sin(alpha);
    return QnGeQuaternion(std::cos(alpha * exponent), q.x * k, q.y * k, q.z * k);
}
