/*
 * Represents 3D rotations as a scalar w and a vector part x, y, z, and converts them to and from
 * an axis with an angle and to and from matrices. The matrix constructor, ToMatrix and the product
 * share one convention: the matrix is the transpose of the usual column-vector form and the
 * product has its cross term reversed to match, so for unit values ToMatrix(a * b) equals
 * ToMatrix(a) times ToMatrix(b). The conversions and pow expect unit length, which normalize
 * restores.
 */
#include "CGeoQuaternion.h"

#include <cmath>

namespace Vask {

namespace {
// The single-precision value of 0.9999.
constexpr double kNearlyOne = static_cast<double>(0.9999f);
} // namespace

const CGeoQuaternion CGeoQuaternion::kQuaternionIdentity(1.0, 0.0, 0.0, 0.0);

// The angle is in radians and the axis must already have unit length, as it is scaled just as it
// comes. A 90 degree turn about Z gives w = z = 0.7071, for which ToMatrix puts 1 at (0, 1) and -1
// at (1, 0).
CGeoQuaternion::CGeoQuaternion(const CGeoVector3d& axis, double angle)
{
    const double s = std::sin(angle / 2.0);
    w = std::cos(angle / 2.0);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

CGeoQuaternion::CGeoQuaternion(const CGeoMatrix3d& M)
{
    // For a rotation matrix each of these sums is four times the square of one component, less 1.
    // Solving for the largest component keeps the division by r well away from zero: four squares
    // that add up to 1 include one of at least 0.25, so r is at least 0.5.
    const double tw = M(0, 0) + M(1, 1) + M(2, 2);
    const double tx = M(0, 0) - M(1, 1) - M(2, 2);
    const double ty = M(1, 1) - M(0, 0) - M(2, 2);
    const double tz = M(2, 2) - M(0, 0) - M(1, 1);
    int which = 0;
    double t = tw;
    if (tx > t) {
        which = 1;
        t = tx;
    }
    if (ty > t) {
        which = 2;
        t = ty;
    }
    if (tz > t) {
        which = 3;
        t = tz;
    }
    const double r = std::sqrt(t + 1.0) / 2.0;
    // Off-diagonal pairs hold four times a product of two components, for example M(1, 2) - M(2,
    // 1) = 4wx, so multiplying by 0.25 / r leaves the other factor. A half turn about X has the
    // diagonal 1, -1, -1: tx = 3 wins, r = 1 and x = 1.
    const double v = 0.25 / r;
    switch (which) {
    case 0:
        w = r;
        x = (M(1, 2) - M(2, 1)) * v;
        y = (M(2, 0) - M(0, 2)) * v;
        z = (M(0, 1) - M(1, 0)) * v;
        break;
    case 1:
        x = r;
        w = (M(1, 2) - M(2, 1)) * v;
        y = (M(0, 1) + M(1, 0)) * v;
        z = (M(0, 2) + M(2, 0)) * v;
        break;
    case 2:
        y = r;
        w = (M(2, 0) - M(0, 2)) * v;
        x = (M(0, 1) + M(1, 0)) * v;
        z = (M(1, 2) + M(2, 1)) * v;
        break;
    default:
        z = r;
        w = (M(0, 1) - M(1, 0)) * v;
        x = (M(0, 2) + M(2, 0)) * v;
        y = (M(1, 2) + M(2, 1)) * v;
        break;
    }
}

CGeoQuaternion& CGeoQuaternion::identity()
{
    w = 1.0;
    x = y = z = 0.0;
    return *this;
}

CGeoQuaternion& CGeoQuaternion::setToRotateAboutX(double angle)
{
    *this = CGeoQuaternion(CGeoVector3d::kXAxis, angle);
    return *this;
}

CGeoQuaternion& CGeoQuaternion::setToRotateAboutY(double angle)
{
    *this = CGeoQuaternion(CGeoVector3d::kYAxis, angle);
    return *this;
}

CGeoQuaternion& CGeoQuaternion::setToRotateAboutZ(double angle)
{
    *this = CGeoQuaternion(CGeoVector3d::kZAxis, angle);
    return *this;
}

CGeoQuaternion& CGeoQuaternion::setToRotateAboutAxis(const CGeoVector3d& axis, double angle)
{
    *this = CGeoQuaternion(axis.normal(CGeoContext::gTol), angle);
    return *this;
}

CGeoQuaternion CGeoQuaternion::operator*(const CGeoQuaternion& q) const
{
    const double w1 = w, x1 = x, y1 = y, z1 = z;
    const double w2 = q.w, x2 = q.x, y2 = q.y, z2 = q.z;
    return CGeoQuaternion(
        w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + z1 * y2 - y1 * z2,
        w1 * y2 + y1 * w2 + x1 * z2 - z1 * x2, w1 * z2 + z1 * w2 + y1 * x2 - x1 * y2);
}

CGeoQuaternion& CGeoQuaternion::operator*=(const CGeoQuaternion& q) { return *this = *this * q; }

CGeoQuaternion& CGeoQuaternion::normalize()
{
    const double len = std::sqrt(w * w + x * x + y * y + z * z);
    // A zero length fails this test, and so does NaN; both end as the identity instead of being
    // divided.
    if (len > 0.0) {
        w /= len;
        x /= len;
        y /= len;
        z /= len;
    } else {
        identity();
    }
    return *this;
}

double CGeoQuaternion::getRotationAngle() const
{
    // Rounding can push w slightly past 1 in size, where acos would return NaN. The result runs
    // from 0 to 2 pi, not just to pi.
    if (w <= -1.0)
        return 2.0 * M_PI;
    if (w >= 1.0)
        return 0.0;
    return 2.0 * std::acos(w);
}

CGeoVector3d CGeoQuaternion::getRotationAxis() const
{
    // For unit length this is the squared length of the vector part. With no rotation the axis is
    // undefined, so X stands in for it.
    const double s2 = 1.0 - w * w;
    if (s2 <= 0.0)
        return CGeoVector3d(1.0, 0.0, 0.0);
    const double s = std::sqrt(s2);
    return CGeoVector3d(x / s, y / s, z / s);
}

CGeoMatrix3d CGeoQuaternion::ToMatrix() const
{
    CGeoMatrix3d m;
    m(0, 0) = 1.0 - 2.0 * y * y - 2.0 * z * z;
    m(0, 1) = 2.0 * x * y + 2.0 * w * z;
    m(0, 2) = 2.0 * x * z - 2.0 * w * y;
    m(1, 0) = 2.0 * x * y - 2.0 * w * z;
    m(1, 1) = 1.0 - 2.0 * x * x - 2.0 * z * z;
    m(1, 2) = 2.0 * y * z + 2.0 * w * x;
    m(2, 0) = 2.0 * x * z + 2.0 * w * y;
    m(2, 1) = 2.0 * y * z - 2.0 * w * x;
    m(2, 2) = 1.0 - 2.0 * x * x - 2.0 * y * y;
    return m;
}

double CGeoQuaternion::dotProduct(const CGeoQuaternion& q1, const CGeoQuaternion& q2)
{
    return q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
}

CGeoQuaternion CGeoQuaternion::conjugate(const CGeoQuaternion& q)
{
    return CGeoQuaternion(q.w, -q.x, -q.y, -q.z);
}

CGeoQuaternion CGeoQuaternion::slerp(const CGeoQuaternion& q1, const CGeoQuaternion& q2, double t)
{
    if (t <= 0.0)
        return q1;
    if (t >= 1.0)
        return q2;
    double c = dotProduct(q1, q2);
    CGeoQuaternion b = q2;
    // Negating all four components leaves the rotation the same, so a negative dot product is
    // turned round to take the shorter arc.
    if (c < 0.0) {
        c = -c;
        b = CGeoQuaternion(-q2.w, -q2.x, -q2.y, -q2.z);
    }
    double s1, s2;
    // Nearly equal inputs have a sine close to zero, so plain linear weights replace the division.
    // Otherwise, with c = 0 and t = 0.5, theta is 90 degrees and both weights are 0.7071.
    if (c > kNearlyOne) {
        s1 = 1.0 - t;
        s2 = t;
    } else {
        const double theta = std::atan2(std::sqrt(1.0 - c * c), c);
        const double st = std::sin(theta);
        s1 = std::sin((1.0 - t) * theta) / st;
        s2 = std::sin(t * theta) / st;
    }
    return CGeoQuaternion(s1 * q1.w + s2 * b.w, s1 * q1.x + s2 * b.x, s1 * q1.y + s2 * b.y,
                          s1 * q1.z + s2 * b.z);
}

CGeoQuaternion CGeoQuaternion::pow(const CGeoQuaternion& q, double t)
{
    // Here sin(alpha) is too near zero to divide by, so q comes back whatever t is.
    if (std::fabs(q.w) > kNearlyOne)
        return q;
    // alpha is half the rotation angle. A 90 degree turn has alpha = 45 degrees; t = 0.5 makes it
    // 22.5, which is a 45 degree turn about the same axis.
    const double alpha = std::acos(q.w);
    const double f = std::sin(alpha * t) / std::sin(alpha);
    return CGeoQuaternion(std::cos(alpha * t), q.x * f, q.y * f, q.z * f);
}

} // namespace Vask
