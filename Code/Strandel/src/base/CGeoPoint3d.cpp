/*
 * Compares, mirrors, projects, scales, rotates and transforms 3D points, and rounds coordinates by
 * way of decimal text. Transformations treat the point as a row vector: transformBy, setToProduct
 * and getTransformOf all use point times matrix, and rotateBy reaches that product through a
 * quaternion's matrix. The free operator with the matrix on the left treats the point as a column
 * instead. The comparison operators read the global gTol, while the named tests take their
 * tolerance as an argument.
 */
#include "CGeoPoint3d.h"
#include "CGeoLine3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoQuaternion.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace Vask {

const CGeoPoint3d CGeoPoint3d::kOrigin(0.0, 0.0, 0.0);

namespace {

// The value in the general format of the given precision (C locale):
// fixed or exponent notation, trailing zeros and point removed.
std::string formatGeneral(double v, int precision)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::general, precision);
    // An empty text makes parseOrZero return 0.
    if (res.ec != std::errc())
        return std::string();
    return std::string(buf, res.ptr);
}

// The text read back as a double; 0 when it is not a number.
double parseOrZero(const std::string& text)
{
    double v = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading minus but no plus.
    if (first != last && *first == '+')
        ++first;
    auto res = std::from_chars(first, last, v);
    if (res.ec != std::errc())
        return 0.0;
    return v;
}

} // namespace

double CGeoPoint3d::distanceTo(const CGeoPoint3d& p) const { return std::sqrt(distanceToSqrd(p)); }

bool CGeoPoint3d::isEqualTo(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    if (t == 0.0)
        return x == p.x && y == p.y && z == p.z;
    return distanceTo(p) < t;
}

bool CGeoPoint3d::operator<(const CGeoPoint3d& p) const
{
    const double t = CGeoContext::gTol.equalPoint();
    return x - p.x < -t && y - p.y < -t && z - p.z < -t;
}

// Each coordinate may exceed its counterpart by less than the tolerance. This is wider than < or
// equal: (0, 5, 0) <= (1, 5, 1) holds, although the equal y makes < fail.
bool CGeoPoint3d::operator<=(const CGeoPoint3d& p) const
{
    const double t = CGeoContext::gTol.equalPoint();
    return x - p.x < t && y - p.y < t && z - p.z < t;
}

bool CGeoPoint3d::operator>(const CGeoPoint3d& p) const
{
    const double t = CGeoContext::gTol.equalPoint();
    return x - p.x > t && y - p.y > t && z - p.z > t;
}

bool CGeoPoint3d::operator>=(const CGeoPoint3d& p) const
{
    const double t = CGeoContext::gTol.equalPoint();
    return x - p.x > -t && y - p.y > -t && z - p.z > -t;
}

bool CGeoPoint3d::less(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    if (std::fabs(x - p.x) > t)
        return x < p.x;
    if (std::fabs(y - p.y) > t)
        return y < p.y;
    return z < p.z;
}

bool CGeoPoint3d::greater(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    if (std::fabs(x - p.x) > t)
        return x > p.x;
    if (std::fabs(y - p.y) > t)
        return y > p.y;
    return z > p.z;
}

bool CGeoPoint3d::isConllinear(const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                               const CGeoTol& tol) const
{
    const CGeoVector3d u = p1 - *this;
    const CGeoVector3d w = p2 - *this;
    const double tv = tol.equalVector();
    if (u.length() < tv || w.length() < tv)
        return true;
    // The legs are not brought to unit length, so the value grows with both: two legs of 100 at an
    // angle of 1e-6 give 0.01. The 2D test compares the sine alone.
    return u.crossProduct(w).length() < tv;
}

// Finds the foot f of the point on the axis p1-p2 and sets the point to 2 f - p. For the x axis
// and (3, 2, 0), f is (3, 0, 0) and the result (3, -2, 0). If p1 and p2 coincide, their midpoint
// serves as f.
CGeoPoint3d& CGeoPoint3d::mirror(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoTol& tol)
{
    CGeoPoint3d f;
    if (p1.distanceTo(p2) < tol.equalPoint()) {
        f.set((p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0, (p1.z + p2.z) / 2.0);
    } else {
        const CGeoVector3d u = (p2 - p1).normal(CGeoContext::gTol);
        const double t = (u.dotProduct(asVector()) - u.dotProduct(p1.asVector())) / u.dotProduct(u);
        f = p1 + u * t;
    }
    set(2.0 * f.x - x, 2.0 * f.y - y, 2.0 * f.z - z);
    return *this;
}

CGeoPoint3d CGeoPoint3d::projectOnLine(const CGeoLine3d& line) const
{
    CGeoLine3d l(line);
    const CGeoPoint3d start = l.startPoint();
    const CGeoVector3d u = (l.endPoint() - start).normal(CGeoContext::gTol);
    const double uu = u.dotProduct(u);
    if (uu == 0.0)
        return start;
    // t is not limited to the stretch between the two points, so the foot may lie beyond either of
    // them.
    const double t = (u.dotProduct(asVector()) - u.dotProduct(start.asVector())) / uu;
    return start + u * t;
}

// A factor of 1 keeps the point, 0 puts it on base and a negative one carries it to the other
// side. The new coordinates are computed before set stores them, so base may be this very point.
CGeoPoint3d& CGeoPoint3d::stretch(const CGeoPoint3d& base, double s)
{
    set(base.x + s * (x - base.x), base.y + s * (y - base.y), base.z + s * (z - base.z));
    return *this;
}

CGeoPoint3d& CGeoPoint3d::scaleBy(double s, const CGeoPoint3d& base) { return stretch(base, s); }

CGeoPoint3d& CGeoPoint3d::rotateBy(double angle, const CGeoVector3d& axis, const CGeoPoint3d& base)
{
    const CGeoVector3d k = axis.normal(CGeoContext::gTol);
    // A rotation quaternion holds the cosine and sine of half the angle and needs a unit axis,
    // hence the normalized k.
    const double s = std::sin(angle / 2.0);
    const CGeoMatrix3d r =
        CGeoQuaternion(std::cos(angle / 2.0), s * k.x, s * k.y, s * k.z).ToMatrix();
    // The matrix turns about the origin, so base is moved there first and added back afterwards.
    CGeoPoint3d q(x - base.x, y - base.y, z - base.z);
    q.transformBy(r);
    set(q.x + base.x, q.y + base.y, q.z + base.z);
    return *this;
}

// axisPoint serves as a direction seen from the origin; the axis itself runs through base.
CGeoPoint3d& CGeoPoint3d::rotate(const CGeoPoint3d& axisPoint, double angle,
                                 const CGeoPoint3d& base)
{
    return rotateBy(angle, axisPoint.asVector(), base);
}

CGeoPoint3d& CGeoPoint3d::transformBy(const CGeoMatrix3d& m)
{
    *this = *this * m;
    return *this;
}

CGeoPoint3d& CGeoPoint3d::setToProduct(const CGeoMatrix3d& m, const CGeoPoint3d& q)
{
    *this = q * m;
    return *this;
}

CGeoPoint3d CGeoPoint3d::getTransformOf(const CGeoMatrix3d& m) const { return *this * m; }

// Cuts b to the number of decimals that a can show in 15 digits. For a = 12345.5 the point is at
// index 5, which allows 10 decimals, so b = 0.123456789012345 becomes 0.123456789.
double CGeoPoint3d::precision(double a, double b) const
{
    if (std::fabs(a) < 1e-10)
        a = 0.0;
    if (std::fabs(b) < 1e-10)
        b = 0.0;
    const std::string textA = formatGeneral(a, 15);
    const std::size_t dA = textA.find('.');
    const std::size_t allowed = dA == std::string::npos ? 0 : 15 - dA;
    // A value of a without a decimal point sets no limit on b.
    if (allowed == 0)
        return b;
    std::string textB = formatGeneral(b, 15);
    const std::size_t dB = textB.find('.');
    const std::size_t allowedB = dB == std::string::npos ? 0 : 15 - dB;
    if (allowedB > allowed) {
        for (std::size_t i = dB + 1 + allowed; i < textB.size(); ++i)
            textB[i] = '0';
    }
    const double l = parseOrZero(textB);
    // The cut value is taken only if it moves b by no more than 1e-10.
    return std::fabs(b - l) <= 1e-10 ? l : b;
}

CGeoPoint3d& CGeoPoint3d::precisionFormatting()
{
    for (double* v : {&x, &y, &z}) {
        if (std::fabs(*v) < 1e-10)
            *v = 0.0;
        // Writing 14 digits and reading them back removes rounding noise: 0.30000000000000004
        // becomes 0.3. Infinities and NaN stay as they are.
        if (std::isfinite(*v))
            *v = parseOrZero(formatGeneral(*v, 14));
    }
    return *this;
}

CGeoPoint3d rowProduct(const CGeoPoint3d& p, const CGeoMatrix3d& m)
{
    const double d = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
    // 1 / 1 is 1 exactly: affine matrices need no division.
    const double w = d == 1.0 ? 1.0 : 1.0 / d;
    // For an affine matrix w is 1, which adds the translation in the fourth row in full.
    const double row[4] = {p.x, p.y, p.z, w};
    double out[4];
    multiplyMatrices(out, row, static_cast<const double*>(m), 1, 4);
    return CGeoPoint3d(out[0], out[1], out[2]);
}

// Here the translation comes from the fourth column, so m * p and p * m are not interchangeable.
CGeoPoint3d operator*(const CGeoMatrix3d& m, const CGeoPoint3d& p)
{
    const double w = 1.0 / (p.x * m(3, 0) + p.y * m(3, 1) + p.z * m(3, 2) + m(3, 3));
    const double col[4] = {p.x, p.y, p.z, w};
    double out[4];
    multiplyMatrices(out, static_cast<const double*>(m), col, 4, 1);
    return CGeoPoint3d(out[0], out[1], out[2]);
}

} // namespace Vask
