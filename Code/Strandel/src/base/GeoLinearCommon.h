// Steps shared by the straight 2D and 3D entities and the 3D segment: the
// direction tests, the reach of a segment or ray around a point, the
// subdivision of a segment and the end point contacts of two collinear
// entities. Internal to the kernel.
#pragma once

#include "CGeoLine3d.h"
#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "GeoPrecision.h"

#include <cmath>
#include <vector>

namespace Vask {
namespace linear {

// v normalised with the global tolerance.
template <class Vec> Vec normalized(Vec v)
{
    v.normalize(CGeoContext::gTol);
    return v;
}

// The direction half of a ray's on-test: p lies ahead of start, the way to
// end, within the vector tolerance of gTol (widened by the rounding of
// coordinates far from the origin).
template <class Pt> bool aheadOnRay(const Pt& start, const Pt& end, const Pt& p)
{
    const auto w = p - start;
    return precision::sameRayDirection(normalized(w), normalized(end - start), w.length(),
                                       precision::roundingSlack({start, end, p}),
                                       CGeoContext::gTol.equalVector());
}

// Unit directions a and b parallel or opposite within eqV. Divided by their
// own length once more: a degenerate direction becomes NaN and fails both
// comparisons.
template <class Vec> bool parallelDirections(Vec a, Vec b, double eqV)
{
    a = a / a.length();
    b = b / b.length();
    if ((a - b).length() < eqV)
        return true;
    return (a + b).length() < eqV;
}

// The cosine of the angle between a and b at most eqV in magnitude.
template <class Vec> bool perpendicularDirections(const Vec& a, const Vec& b, double eqV)
{
    const double q = std::fabs(a.dotProduct(b)) / (a.length() * b.length());
    return q <= eqV;
}

// The part of the point distance where a segment or ray ends. When the foot
// of p on the carrier of start -> end falls before start (or, for a segment,
// beyond end), or the entity is a single point, `dist` is the distance from
// that end point and the answer true. Otherwise false, with the position of
// the foot in `t` (0 at start, 1 at end).
template <class Pt>
bool distanceBeyondEnds(const Pt& start, const Pt& end, const Pt& p, bool segment, double& dist,
                        double& t)
{
    const auto w = p - start;
    const auto d = end - start;
    const double len2 = d.lengthSqrd();
    if (!(len2 > 0.0)) {
        dist = w.length();
        return true;
    }
    t = d.dotProduct(w) / len2;
    if (t <= 0.0) {
        dist = w.length();
        return true;
    }
    if (segment && t >= 1.0) {
        dist = p.distanceTo(end);
        return true;
    }
    return false;
}

inline bool isFinite(const CGeoPoint2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool isFinite(const CGeoPoint3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The n + 1 points that cut start -> end into n equal parts, into `points`;
// false (points unchanged) for n <= 0. Each inner point is interpolated from
// the start by the fraction i / n, so the points stay on the segment to the
// last bit, also far from the origin; false with no points when one
// overflows.
template <class Pt> bool cutEvenly(const Pt& start, const Pt& end, int n, std::vector<Pt>& points)
{
    if (n <= 0)
        return false;
    std::vector<Pt>().swap(points);
    points.push_back(start);
    const auto d = end - start;
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const Pt pi = start + d * t;
        if (!isFinite(pi)) {
            std::vector<Pt>().swap(points);
            return false;
        }
        points.push_back(pi);
    }
    points.push_back(end);
    return true;
}

// The points that cut start -> end into parts of about `step` (the count of
// parts rounded half up); just the two ends below two parts, false beyond the
// range of int. The caller checks the step.
template <class Pt>
bool cutByStep(const Pt& start, const Pt& end, double step, std::vector<Pt>& points)
{
    std::vector<Pt>().swap(points);
    const double parts = (end - start).length() / step;
    double whole = std::floor(parts);
    if (parts - whole >= 0.5)
        whole += 1.0;
    if (whole >= 2.0) {
        if (whole > 2147483647.0)
            return false;
        return cutEvenly(start, end, static_cast<int>(whole), points);
    }
    points.push_back(start);
    points.push_back(end);
    return true;
}

// How the end points of entity a (as -> ae) and entity b (bs -> be) lie on
// each other, each tested within the other's reach.
struct EndContacts {
    bool aStartOnB = false;
    bool aEndOnB = false;
    bool bStartOnA = false;
    bool bEndOnA = false;
    // Both ends of one entity lie on the other.
    bool contained = false;
    // An end of each lies on the other, at distinct points.
    bool shared = false;
};

// False when the carriers of a and b are not one line; otherwise true with
// the contacts. Distinct points are told apart with gTol.
inline bool collinearContacts(const CGeoLinearEnt3d& a, const CGeoPoint3d& as,
                              const CGeoPoint3d& ae, const CGeoLinearEnt3d& b,
                              const CGeoPoint3d& bs, const CGeoPoint3d& be, const CGeoTol& tol,
                              EndContacts& out)
{
    const CGeoLine3d lineA(as, ae);
    const CGeoLine3d lineB(bs, be);
    if (!lineA.isParallelTo(lineB, tol) || !lineA.isOn(bs, tol))
        return false;
    out.aStartOnB = b.isOn(as, tol);
    out.aEndOnB = b.isOn(ae, tol);
    out.bStartOnA = a.isOn(bs, tol);
    out.bEndOnA = a.isOn(be, tol);
    const bool s1 = out.aStartOnB, e1 = out.aEndOnB, s2 = out.bStartOnA, e2 = out.bEndOnA;
    const CGeoTol& g = CGeoContext::gTol;
    out.contained = (s1 && e1) || (s2 && e2);
    out.shared = (s1 && s2 && !as.isEqualTo(bs, g)) || (s1 && e2 && !as.isEqualTo(be, g)) ||
                 (e1 && s2 && !ae.isEqualTo(bs, g)) || (e1 && e2 && !ae.isEqualTo(be, g));
    return true;
}

} // namespace linear
} // namespace Vask
