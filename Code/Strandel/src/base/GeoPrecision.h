// Allowances for the rounding of coordinates far from the world origin.
// Internal to the kernel.
#pragma once

#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoTol.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace Vask {
namespace precision {

// How far a point computed at coordinates of this magnitude may stray from
// the line or plane it was built on through rounding alone: a few units in
// the last place of the largest coordinate. Negligible near the origin (below
// 2e-15 for coordinates up to 1), about 6e-9 at survey coordinates of a few
// million.
inline double roundingSlack(std::initializer_list<CGeoPoint3d> points)
{
    double m = 0.0;
    for (const CGeoPoint3d& p : points)
        m = std::max({m, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    return 8.0 * DBL_EPSILON * m;
}

inline double roundingSlack(std::initializer_list<CGeoPoint2d> points)
{
    double m = 0.0;
    for (const CGeoPoint2d& p : points)
        m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
    return 8.0 * DBL_EPSILON * m;
}

// tol with its point tolerance widened by slack (vector tolerance kept).
inline CGeoTol widened(const CGeoTol& tol, double slack)
{
    CGeoTol t(tol);
    const double v = t.equalVector();
    t.setEqualPoint(t.equalPoint() + slack);
    t.setEqualVector(v);
    return t;
}

// The direction test of a ray's on-test. a and b are the unit directions from
// the ray's start to the point and to its second point, reach the distance
// from the start to the point, slack the rounding allowance of the points
// involved. Equal within eqV, or else pointing the same way and apart by no
// more than the rounding of the point's coordinates can turn the direction:
// slack / reach. Near the origin the allowance is negligible.
template <class Vec>
bool sameRayDirection(const Vec& a, const Vec& b, double reach, double slack, double eqV)
{
    const double gap = (a - b).length();
    if (gap < eqV)
        return true;
    if (!(a.dotProduct(b) > 0.0) || !(reach > 0.0))
        return false;
    return gap < eqV + slack / reach;
}

} // namespace precision
} // namespace Vask
