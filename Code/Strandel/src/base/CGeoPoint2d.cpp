/*
 * Gives 2D vectors and points their conversions from and to 3D, lengths, unit vectors, angles and
 * comparisons under a tolerance. Going to 2D drops z, and going back to a 3D vector sets it to 0.
 * Length and distance tests use the tolerance's equalPoint, while vector equality and collinearity
 * use equalVector. The operators < and > read the global gTol and need both coordinates to agree,
 * whereas less and greater take a tolerance and order by x, then y.
 */
#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <cmath>

namespace Vask {

const CGeoVector2d CGeoVector2d::kXAxis(1.0, 0.0);
const CGeoVector2d CGeoVector2d::kYAxis(0.0, 1.0);
const CGeoVector2d CGeoVector2d::kIdentity(0.0, 0.0);

// ---- CGeoVector2d ----------------------------------------------------------

CGeoVector2d::CGeoVector2d(const CGeoVector3d& v) : x(v.x), y(v.y) {}

CGeoVector2d& CGeoVector2d::operator=(const CGeoVector3d& v)
{
    x = v.x;
    y = v.y;
    return *this;
}

CGeoVector3d CGeoVector2d::convert3d() const { return CGeoVector3d(x, y, 0.0); }

double CGeoVector2d::length() const { return std::sqrt(x * x + y * y); }

bool CGeoVector2d::isZeroLength(const CGeoTol& tol) const { return length() < tol.equalPoint(); }

bool CGeoVector2d::isUnitLength(const CGeoTol& tol) const
{
    return std::fabs(length() - 1.0) < tol.equalPoint();
}

// A vector shorter than the tolerance becomes zero, and one that is unit within it stays
// untouched, so repeated calls add no rounding. With equalPoint 0.01 a length of 1.005 is kept.
CGeoVector2d& CGeoVector2d::normalize(const CGeoTol& tol)
{
    const double len = length();
    const double t = tol.equalPoint();
    if (len < t) {
        x = 0.0;
        y = 0.0;
    } else if (!(std::fabs(len - 1.0) < t)) {
        x /= len;
        y /= len;
    }
    return *this;
}

CGeoVector2d CGeoVector2d::normal(const CGeoTol& tol) const
{
    const double len = length();
    if (len < tol.equalPoint())
        return CGeoVector2d();
    return CGeoVector2d(x / len, y / len);
}

// A tie, the zero vector included, gives 1.
int CGeoVector2d::maxAxis() const { return std::fabs(x) > std::fabs(y) ? 0 : 1; }
int CGeoVector2d::largestElement() const { return maxAxis(); }

double CGeoVector2d::angleTo(const CGeoVector2d& v, const CGeoTol& tol) const
{
    const double l1 = length();
    const double l2 = v.length();
    const double t = tol.equalPoint();
    // A zero vector has no direction, also under a zero tolerance: angle 0.
    if (l1 < t || l2 < t || l1 == 0.0 || l2 == 0.0)
        return 0.0;
    const double c = dotProduct(v) / (l1 * l2);
    // Rounding can push c slightly past -1 or 1, where acos returns NaN.
    if (c <= -1.0)
        return 3.14159265358979323846;
    if (c >= 1.0)
        return 0.0;
    return std::acos(c);
}

bool CGeoVector2d::isEqualTo(const CGeoVector2d& v, const CGeoTol& tol) const
{
    return (*this - v).length() < tol.equalVector();
}

// Takes the dot product of the steps 1-2 and 2-3, so a right-angled turn still counts: (0,0),
// (1,0), (1,1) gives 0 >= -tol.
bool CGeoVector2d::isSameDirection(double x1, double y1, double x2, double y2, double x3, double y3,
                                   double tol)
{
    return (x2 - x1) * (x3 - x2) + (y2 - y1) * (y3 - y2) >= -tol;
}

// ---- CGeoPoint2d -----------------------------------------------------------

CGeoPoint2d::CGeoPoint2d(const CGeoPoint3d& p) : x(p.x), y(p.y) {}

CGeoPoint2d& CGeoPoint2d::operator=(const CGeoPoint3d& p)
{
    x = p.x;
    y = p.y;
    return *this;
}

double CGeoPoint2d::distanceTo(const CGeoPoint2d& p) const { return std::sqrt(distanceToSqrd(p)); }

bool CGeoPoint2d::isEqualTo(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    // No distance is below 0, so a zero tolerance needs the exact comparison.
    if (t == 0.0)
        return x == p.x && y == p.y;
    return distanceTo(p) < t;
}

bool CGeoPoint2d::operator<(const CGeoPoint2d& p) const
{
    // This is no full order: of (1, 5) and (2, 3) neither is < or > the other.
    return !isEqualTo(p, CGeoContext::gTol) && x < p.x && y < p.y;
}

bool CGeoPoint2d::operator>(const CGeoPoint2d& p) const
{
    return !isEqualTo(p, CGeoContext::gTol) && x > p.x && y > p.y;
}

bool CGeoPoint2d::less(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    // An x difference within tolerance is a tie, which y then decides without a tolerance.
    if (std::fabs(x - p.x) > tol.equalPoint())
        return x < p.x;
    return y < p.y;
}

bool CGeoPoint2d::greater(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    if (std::fabs(x - p.x) > tol.equalPoint())
        return x > p.x;
    return y > p.y;
}

bool CGeoPoint2d::isConllinear(const CGeoPoint2d& p1, const CGeoPoint2d& p2,
                               const CGeoTol& tol) const
{
    CGeoVector2d u = p1 - *this;
    CGeoVector2d w = p2 - *this;
    const double tv = tol.equalVector();
    if (u.length() < tv || w.length() < tv)
        return true;
    u.normalize(CGeoContext::gTol);
    w.normalize(CGeoContext::gTol);
    // With both legs at unit length this is the sine of the angle between them, however long they
    // were.
    return std::fabs(u.x * w.y - u.y * w.x) < tv;
}

} // namespace Vask
