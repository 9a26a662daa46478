/*
 * Measures, compares, projects and rotates 3D vectors. Most tests lean on length() and
 * dotProduct() and take their limits either from the caller's tolerance or from CGeoContext::gTol,
 * so a tolerance scope can change results even where no tolerance is passed. Rotations build a
 * matrix and apply it through one of two products at the end of the file: matrix times column, or
 * row times matrix. The two turn in opposite senses for the same rotation matrix, so a matrix must
 * be paired with the product it was built for.
 */
#include "CGeoVector3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoQuaternion.h"

#include <cmath>

namespace Vask {

namespace {

// A cross-product component: zero of either sign, and a component that is
// not a number, are stored as positive zero.
inline double crossComponent(double v) { return v == 0.0 || std::isnan(v) ? 0.0 : v; }
} // namespace

const CGeoVector3d CGeoVector3d::kXAxis(1.0, 0.0, 0.0);
const CGeoVector3d CGeoVector3d::kYAxis(0.0, 1.0, 0.0);
const CGeoVector3d CGeoVector3d::kZAxis(0.0, 0.0, 1.0);
// The neutral element of addition, a zero vector, and so not a direction like the three above.
const CGeoVector3d CGeoVector3d::kIdentity(0.0, 0.0, 0.0);

CGeoVector3d CGeoVector3d::crossProduct(const CGeoVector3d& v) const
{
    return CGeoVector3d(crossComponent(y * v.z - z * v.y), crossComponent(z * v.x - x * v.z),
                        crossComponent(x * v.y - y * v.x));
}

double CGeoVector3d::length() const { return std::sqrt(x * x + y * y + z * z); }

bool CGeoVector3d::isZeroLength(const CGeoTol& tol) const { return length() < tol.equalPoint(); }

bool CGeoVector3d::isUnitLength(const CGeoTol& tol) const
{
    return std::fabs(length() - 1.0) < tol.equalPoint();
}

CGeoVector3d& CGeoVector3d::normalize(const CGeoTol& tol)
{
    const double len = length();
    const double t = tol.equalPoint();
    if (len < t) {
        set(0.0, 0.0, 0.0);
    } else if (!(std::fabs(len - 1.0) < t)) {
        x /= len;
        y /= len;
        z /= len;
    }
    return *this;
}

CGeoVector3d CGeoVector3d::normal(const CGeoTol& tol) const
{
    CGeoVector3d v(*this);
    return v.normalize(tol);
}

// Both candidates have a zero dot product with this vector. For a unit vector close to the z axis
// (-y, x, 0) would nearly vanish, so (z, 0, -x) is used: (0, 0, 1) gives (1, 0, 0).
CGeoVector3d CGeoVector3d::perpVector() const
{
    const double limit = 1.0 / 64.0;
    CGeoVector3d p = (std::fabs(x) < limit && std::fabs(y) < limit) ? CGeoVector3d(z, 0.0, -x)
                                                                    : CGeoVector3d(-y, x, 0.0);
    return p.normalize(CGeoContext::gTol);
}

int CGeoVector3d::largestElement() const
{
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax > ay && ax > az)
        return 0;
    if (ay > ax && ay > az)
        return 1;
    return 2;
}

double CGeoVector3d::angleTo(const CGeoVector3d& v, const CGeoTol& tol) const
{
    const double l1 = length();
    const double l2 = v.length();
    const double t = tol.equalPoint();
    // A zero tolerance needs its own test, since no length is below zero and a zero vector would
    // reach the division.
    if (t == 0.0) {
        if (l1 == 0.0 || l2 == 0.0)
            return 0.0;
    } else if (l1 < t || l2 < t) {
        return 0.0;
    }
    // Rounding can push the quotient just past 1 or -1, where acos gives NaN, hence the clamping
    // below. The result is unsigned, from 0 to pi.
    const double c = dotProduct(v) / (l1 * l2);
    if (c <= -1.0)
        return M_PI;
    if (c >= 1.0)
        return 0.0;
    return std::acos(c);
}

CGeoVector3d CGeoVector3d::angleTo(const CGeoVector3d& axis, double angle) const
{
    CGeoVector3d v(*this);
    return v.rotateBy(angle, axis);
}

bool CGeoVector3d::isParallelTo(const CGeoVector3d& v, const CGeoTol& tol) const
{
    const double l1 = length();
    const double l2 = v.length();
    const double t = tol.equalPoint();
    if (l1 < t || l2 < t)
        return false;
    return std::fabs(std::fabs(dotProduct(v)) / (l1 * l2) - 1.0) < tol.equalVector();
}

// Compares the cosine itself with the tolerance, so angles up to just under 90 degrees pass: (1,
// 0, 0) and (1, 1, 0) give 0.707.
bool CGeoVector3d::isCodirectionalTo(const CGeoVector3d& v, const CGeoTol& tol) const
{
    return normal(CGeoContext::gTol).dotProduct(v.normal(CGeoContext::gTol)) > tol.equalVector();
}

bool CGeoVector3d::isPerpendicularTo(const CGeoVector3d& v, const CGeoTol& tol) const
{
    return std::fabs(normal(CGeoContext::gTol).dotProduct(v.normal(CGeoContext::gTol))) <
           tol.equalVector();
}

double CGeoVector3d::normalizedDotProduct(const CGeoVector3d& v) const
{
    return normal(CGeoContext::gTol).dotProduct(v.normal(CGeoContext::gTol));
}

void CGeoVector3d::getAngles(double& first, double& second) const
{
    const CGeoVector3d h(x, y, 0.0);
    first = M_PI / 2.0 - angleTo(h, CGeoContext::gTol);
    double hx = x, hy = y;
    // Flipping the horizontal part of a downward vector gives v and -v the same second angle
    // whenever z is not zero. That angle runs from +y towards +x: (1, 0, 1) gives pi/2 and (-1, 0,
    // 1) gives 3*pi/2.
    if (z < 0.0) {
        hx = -hx;
        hy = -hy;
    }
    second = CGeoVector3d(hx, hy, 0.0).angleTo(kYAxis, CGeoContext::gTol);
    if (hx < 0.0)
        second = 2.0 * M_PI - second;
}

// Slides this vector along d until it lies in the plane through the origin with normal n. For (1,
// 2, 3), n (0, 0, 1) and d (0, 0, 2), t is -1.5 and the result (1, 2, 0). d must not be
// perpendicular to n, as d.n is the divisor.
CGeoVector3d CGeoVector3d::project(const CGeoVector3d& n, const CGeoVector3d& d,
                                   const CGeoTol& tol) const
{
    if (std::fabs(n.dotProduct(n)) < tol.equalPoint())
        return CGeoVector3d();
    const double t = -dotProduct(n) / d.dotProduct(n);
    return *this + d * t;
}

CGeoVector3d CGeoVector3d::orthoProject(const CGeoVector3d& n) const
{
    if (n.length() < CGeoContext::gTol.equalPoint())
        return CGeoVector3d();
    return *this - n * (dotProduct(n) / n.dotProduct(n));
}

CGeoVector3d CGeoVector3d::project(const CGeoVector3d& v) const
{
    return v * (dotProduct(v) / v.dotProduct(v));
}

CGeoVector3d& CGeoVector3d::mirror(const CGeoVector3d& n)
{
    return transformBy(CGeoMatrix3d::mirroring(n));
}

// Splits this vector into two parts that add up to it, unless v is too short, when both are zero
// and false is returned. along is written before this vector is read again, so it must not be this
// vector.
bool CGeoVector3d::decomposite(const CGeoVector3d& v, CGeoVector3d& along,
                               CGeoVector3d& across) const
{
    if (v.length() < CGeoContext::gTol.equalPoint()) {
        along = CGeoVector3d();
        across = CGeoVector3d();
        return false;
    }
    along = v * (dotProduct(v) / v.dotProduct(v));
    across = *this - along;
    return true;
}

CGeoMatrix3d CGeoVector3d::rotateTo(const CGeoVector3d& target, const CGeoVector3d&) const
{
    const CGeoVector3d& t = *this;
    const CGeoVector3d& b = target;
    const double c = t.dotProduct(b) / (t.length() * b.length());
    const double angle = c <= -1.0 ? M_PI : (c >= 1.0 ? 0.0 : std::acos(c));
    CGeoVector3d k = t.crossProduct(b);
    CGeoMatrix3d m;
    if (k.length() < 1e-10) {
        const double s = t.dotProduct(b) > 0.0 ? 1.0 : -1.0;
        m(0, 0) = s;
        m(1, 1) = s;
        m(2, 2) = s;
        return m;
    }
    // Axis-angle rotation about the unit axis k, in column form. From x to y, k is (0, 0, 1) and
    // the angle pi/2, so m(1, 0) is 1 and m(0, 1) is -1.
    k /= k.length();
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    const double oc = 1.0 - cs;
    m(0, 0) = k.x * k.x * oc + cs;
    m(1, 1) = k.y * k.y * oc + cs;
    m(2, 2) = k.z * k.z * oc + cs;
    m(0, 1) = k.x * k.y * oc - k.z * sn;
    m(1, 0) = k.x * k.y * oc + k.z * sn;
    m(0, 2) = k.x * k.z * oc + k.y * sn;
    m(2, 0) = k.x * k.z * oc - k.y * sn;
    m(1, 2) = k.y * k.z * oc - k.x * sn;
    m(2, 1) = k.y * k.z * oc + k.x * sn;
    return m;
}

CGeoVector3d& CGeoVector3d::rotateBy(double angle, const CGeoVector3d& axis)
{
    const double tv = CGeoContext::gTol.equalVector();
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    CGeoMatrix3d m;
    // The shortcuts match only unit axes in the positive direction; (0, 0, 5) or a negated axis
    // takes the general branch, which normalizes. They set just the turning entries and rely on a
    // new matrix being the identity.
    if ((axis - kZAxis).length() < tv) {
        m(0, 0) = cs;
        m(1, 1) = cs;
        m(0, 1) = -sn;
        m(1, 0) = sn;
    } else if ((axis - kYAxis).length() < tv) {
        m(0, 0) = cs;
        m(2, 2) = cs;
        m(0, 2) = sn;
        m(2, 0) = -sn;
    } else if ((axis - kXAxis).length() < tv) {
        m(1, 1) = cs;
        m(2, 2) = cs;
        m(1, 2) = -sn;
        m(2, 1) = sn;
    } else {
        // The quaternion matrix is the row-form rotation: apply it as a row.
        const CGeoVector3d k = axis.normal(CGeoContext::gTol);
        const double s = std::sin(angle / 2.0);
        const CGeoMatrix3d r =
            CGeoQuaternion(std::cos(angle / 2.0), s * k.x, s * k.y, s * k.z).ToMatrix();
        *this = *this * r;
        return *this;
    }
    return transformBy(m);
}

CGeoVector3d& CGeoVector3d::transformBy(const CGeoMatrix3d& m)
{
    *this = m * *this;
    return *this;
}

CGeoVector3d& CGeoVector3d::setToProduct(const CGeoMatrix3d& m, const CGeoVector3d& v)
{
    *this = m * v;
    return *this;
}

CGeoVector3d CGeoVector3d::getTransformOf(const CGeoMatrix3d& m) const { return m * *this; }

// Uses the vector tolerance, which setEqualPoint() makes a hundredth of the point tolerance.
bool CGeoVector3d::isEqualTo(const CGeoVector3d& v, const CGeoTol& tol) const
{
    return (*this - v).length() < tol.equalVector();
}

// Reads only the 3x3 part, so a translation in the matrix has no effect on a vector.
CGeoVector3d operator*(const CGeoMatrix3d& m, const CGeoVector3d& v)
{
    return CGeoVector3d(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                        m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                        m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

CGeoVector3d operator*(const CGeoVector3d& v, const CGeoMatrix3d& m)
{
    return CGeoVector3d(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0),
                        v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
                        v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2));
}

} // namespace Vask
