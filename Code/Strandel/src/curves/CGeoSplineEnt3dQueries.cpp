// Point queries, intersections and overlaps of 3D control-point curves.
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "CGeoSplineEnt3d.h"
#include "GeoCompare.h"
#include "GeoCurveHelpers.h"
#include "GeoPrecision.h"

#include <cfloat>
#include <cmath>

namespace Vask {

// Answers nearest-point, height, intersection and overlap questions about a 3D curve taken as
// straight segments between control points, and makes thinned or resampled copies. Fit-point
// queries work in plan: the 2D curve finds the nearest segment and the height is then interpolated
// on the matching 3D segment. Curve intersections run each segment of this curve through the
// segment overload of the other. Both overlap queries take their segments from overlapSegments, so
// they compare the same cleaned geometry. Output lists are cleared before they are filled.
double CGeoSplineEnt3d::distanceTo(const CGeoPoint3d& p) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return DBL_MAX;
    double best = DBL_MAX;
    for (size_t k = 0; k + 1 < n; ++k) {
        const double d = CGeoLineSeg3d(m_controlPoints[k], m_controlPoints[k + 1]).distanceTo(p);
        if (d < best)
            best = d;
    }
    return best;
}

// Considers control points only. A later point wins only if it is nearer by more than the
// tolerance, so near ties keep the earlier one; an empty curve gives the origin.
CGeoPoint3d CGeoSplineEnt3d::closestPointTo(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    CGeoPoint3d result(0, 0, 0);
    double best = DBL_MAX;
    for (const CGeoPoint3d& q : m_controlPoints) {
        const double d = q.distanceTo(p);
        if (d < best && best - d > tol.equalPoint()) {
            best = d;
            result = q;
        }
    }
    return result;
}

CGeoPoint3d CGeoSplineEnt3d::closestFitPointTo(const CGeoPoint2d& q) const
{
    int i1 = 0, i2 = 0;
    return closestFitPointTo(q, i1, i2);
}

// Nearness is judged in x and y alone, so a segment far above or below can still be the nearest.
// With fewer than two points the result is the origin and i1 and i2 stay unchanged.
CGeoPoint3d CGeoSplineEnt3d::closestFitPointTo(const CGeoPoint2d& q, int& i1, int& i2) const
{
    std::vector<CGeoPoint2d> plan;
    pointsTo2D(m_controlPoints, plan);
    const CGeoPolyline2d curve(plan);
    CGeoPoint2d f(0, 0);
    int a = 0, b = 0;
    if (!curve.closestSegmentTo(q, f, a, b))
        return getPoint3d(CGeoPoint2d(0, 0), CGeoContext::gTol);
    // The indices found on the plan curve are used directly on the 3D points, which relies on plan
    // holding the same points in the same order.
    i1 = a;
    i2 = b;
    // The height comes from the segment the search found: searching again for
    // a segment holding the foot point can miss it by rounding far from the
    // origin.
    CGeoPoint3d result(f.x, f.y, 0.0);
    curves::interpolateZOnSegment(m_controlPoints[static_cast<size_t>(a)],
                                  m_controlPoints[static_cast<size_t>(b)], result);
    return result;
}

// Gives q the height of the first segment, in curve order, whose plan passes through it; where the
// curve crosses itself in plan, later segments are not consulted. If none passes through q the
// height is 0, which cannot be told from a real height of 0.
CGeoPoint3d CGeoSplineEnt3d::getPoint3d(const CGeoPoint2d& q, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    CGeoPoint3d result(q.x, q.y, 0.0);
    if (n < 2)
        return result;
    // A closed curve also offers the segment from its last point back to its first.
    const size_t m = isClosed() ? n : n - 1;
    for (size_t k = 0; k < m; ++k) {
        const CGeoPoint3d& a = m_controlPoints[k];
        const CGeoPoint3d& b = m_controlPoints[(k + 1) % n];
        const CGeoPoint2d pa(a.x, a.y), pb(b.x, b.y);
        // Widened by the rounding of the coordinates, which far from the
        // origin exceeds the point tolerance.
        const CGeoTol t = precision::widened(tol, precision::roundingSlack({pa, pb, q}));
        if (CGeoLineSeg2d(pa, pb).isOn(q, t)) {
            curves::interpolateZOnSegment(a, b, result);
            return result;
        }
    }
    return result;
}

bool CGeoSplineEnt3d::intersectWith(const CGeoLineSeg3d& s, std::vector<CGeoPoint3d>& points,
                                    const CGeoTol& tol) const
{
    points.clear();
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    bool any = false;
    for (size_t k = 0; k + 1 < n; ++k) {
        CGeoPoint3d x;
        if (CGeoLineSeg3d(m_controlPoints[k], m_controlPoints[k + 1]).intersectWith(s, x, tol)) {
            points.push_back(x);
            // Tracked apart from the list, so the return value does not depend on what
            // pointSimilarity does to the points.
            any = true;
        }
    }
    pointSimilarity(points, tol);
    return any;
}

bool CGeoSplineEnt3d::intersectWith(const CGeoSplineEnt3d& other, std::vector<CGeoPoint3d>& points,
                                    const CGeoTol& tol) const
{
    points.clear();
    const size_t n = m_controlPoints.size();
    if (n < 2 || other.m_controlPoints.size() < 2)
        return false;
    bool any = false;
    std::vector<CGeoPoint3d> found;
    for (size_t k = 0; k + 1 < n; ++k) {
        // found is reused between passes. The callee clears it on entry, so a segment without a
        // meeting point adds nothing in the insert below.
        if (other.intersectWith(CGeoLineSeg3d(m_controlPoints[k], m_controlPoints[k + 1]), found,
                                tol))
            any = true;
        points.insert(points.end(), found.begin(), found.end());
    }
    pointSimilarity(points, tol);
    return any;
}

namespace {

// This curve's segments and those of the other curve cleaned of coincident,
// then collinear points.
void overlapSegments(const CGeoSplineEnt3d& self, const CGeoSplineEnt3d& other, const CGeoTol& tol,
                     std::vector<CGeoLineSeg3d>& a, std::vector<CGeoLineSeg3d>& b)
{
    // Only the other curve is cleaned. This curve keeps its own corners, so stretches found later
    // are split at its control points first.
    const CGeoPolyline3d cleaned = other.mergeCoincidencePnt(tol).mergeConllinear(tol);
    a = self.explode();
    b = cleaned.explode();
}

} // namespace

// Stops at the first pair of segments sharing a stretch, where overlap has to go through them all.
bool CGeoSplineEnt3d::isOverlap(const CGeoSplineEnt3d& other, const CGeoTol& tol) const
{
    std::vector<CGeoLineSeg3d> a, b;
    overlapSegments(*this, other, tol, a, b);
    for (const CGeoLineSeg3d& sa : a)
        for (const CGeoLineSeg3d& sb : b) {
            CGeoLineSeg3d common;
            if (sa.overlap(sb, common, tol))
                return true;
        }
    return false;
}

// Works in two stages: for each segment of this curve it gathers the stretches shared with the
// other curve, then joins stretches that touch end to end into longer pieces.
bool CGeoSplineEnt3d::overlap(const CGeoPolyline3d& other, std::vector<CGeoPolyline3d>& pieces,
                              const CGeoTol& tol) const
{
    pieces.clear();
    std::vector<CGeoLineSeg3d> a, b;
    overlapSegments(*this, other, tol, a, b);
    for (const CGeoLineSeg3d& sa : a) {
        std::vector<CGeoLineSeg3d> list;
        for (const CGeoLineSeg3d& sb : b) {
            CGeoLineSeg3d c;
            if (!sa.overlap(sb, c, tol))
                continue;
            bool merged = false;
            for (CGeoLineSeg3d& l : list)
                if (l.merge(c, tol)) {
                    merged = true;
                    break;
                }
            if (!merged)
                list.push_back(c);
        }
        for (CGeoLineSeg3d& l : list)
            pieces.emplace_back(std::vector<CGeoPoint3d>{l.startPoint(), l.endPoint()});
    }
    if (pieces.size() > 1) {
        size_t i = 0;
        while (i < pieces.size()) {
            // A copy, because pieces is erased from while p grows; it is written back after the
            // inner loop.
            CGeoPolyline3d p = pieces[i];
            bool joined = false;
            // Runs from the back so that erasing entry j moves only entries already visited.
            for (size_t j = pieces.size() - 1; j > i; --j) {
                const CGeoPolyline3d& q = pieces[j];
                const CGeoPoint3d pf = p.startPoint(), pl = p.endPoint();
                const CGeoPoint3d qf = q.startPoint(), ql = q.endPoint();
                // Start and end are compared in all four pairings, since touching pieces may run
                // in opposite directions.
                if (pf.isEqualTo(qf, tol) || pl.isEqualTo(ql, tol) || pl.isEqualTo(qf, tol) ||
                    pf.isEqualTo(ql, tol)) {
                    p.append(q, CGeoContext::gTol);
                    // q refers into pieces and is invalid from here on, so the append has to come
                    // first.
                    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
            }
            pieces[i] = p;
            // After a join the same entry is tried again, because its new ends may touch pieces
            // passed over before. With 0-1, 1-2 and 2-3, the first pass skips 2-3 and joins 1-2,
            // and the second joins 2-3. Each join shortens the list, so the loop ends.
            if (!joined)
                ++i;
        }
    }
    return !pieces.empty();
}

// Similar means that each curve's control points lie on the other. Both directions are needed: a
// short part of a long straight curve has its points on the long one, but not the reverse. Two
// empty curves are similar, an empty and a filled one are not.
bool CGeoSplineEnt3d::isSimilarTo(const CGeoSplineEnt3d& other, const CGeoTol& tol) const
{
    if (m_controlPoints.empty() != other.m_controlPoints.empty())
        return false;
    for (const CGeoPoint3d& p : m_controlPoints)
        if (!other.isOn(p, tol))
            return false;
    for (const CGeoPoint3d& p : other.m_controlPoints)
        if (!isOn(p, tol))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Thinning and resampling

CGeoPolyline3d CGeoSplineEnt3d::sparse(double spacing, bool mode)
{
    std::vector<CGeoPoint3d> copy = m_controlPoints;
    CGeoPolyline3d::Simply_Temp(copy, spacing, isClosed(), mode);
    CGeoPolyline3d result(copy);
    result.setClosed(isClosed());
    return result;
}

CGeoPolyline3d CGeoSplineEnt3d::sparse(const std::vector<CGeoPoint3d>&, double, bool, bool)
{
    CGeoPolyline3d result(m_controlPoints);
    result.setClosed(isClosed());
    return result;
}

CGeoPolyline3d CGeoSplineEnt3d::sparse(const CGeoTol& tol)
{
    const std::vector<CGeoPoint3d> kept = curves::douglasPeucker(m_controlPoints, tol.equalPoint());
    // With nothing kept, a default polyline is returned and the closed flag is not carried over.
    if (kept.empty())
        return CGeoPolyline3d();
    CGeoPolyline3d result(kept);
    result.setClosed(isClosed());
    return result;
}

CGeoPolyline3d CGeoSplineEnt3d::dense(double step, bool flag)
{
    // Stays as average cleared it when average refuses the step, for instance one of 0.01 or less,
    // since the return value is not passed on.
    CGeoPolyline3d tmp;
    average(tmp, step, flag, 0.01, false);
    return tmp;
}

bool CGeoSplineEnt3d::average(CGeoPolyline3d& out, double step, bool, double minSpacing,
                              bool thinFirst) const
{
    out.clear();
    const size_t n = m_controlPoints.size();
    // The negated comparisons refuse a NaN step too.
    if (n < 2 || !(step > CGeoContext::gTol.equalPoint()) || !(step > minSpacing))
        return false;
    const std::vector<CGeoPoint3d> t =
        thinFirst ? curves::keyPoints(m_controlPoints, minSpacing) : m_controlPoints;
    std::vector<CGeoPoint3d> result{t[0]};
    const size_t m = t.size();
    for (size_t k = 0; k + 1 < m; ++k) {
        std::vector<CGeoPoint3d> pts;
        if (CGeoLineSeg3d(t[k], t[k + 1]).average(step, pts)) {
            // Skips the segment's first sample, which is already the last point in result. This
            // needs at least one sample whenever the segment's average succeeds.
            result.insert(result.end(), pts.begin() + 1, pts.end());
        } else if (k + 2 < m) {
            // A segment that cannot be sampled still contributes its end point, so the corner is
            // not cut off. The last segment is left out because the check after the loop supplies
            // the curve's end.
            result.push_back(t[k + 1]);
        }
    }
    // Makes the resampled curve end at the original last control point when the samples stop short
    // of it, without doubling a point that is already there.
    if (result.size() > 1 && !result.back().isEqualTo(m_controlPoints[n - 1], CGeoContext::gTol))
        result.push_back(m_controlPoints[n - 1]);
    const bool closed = isClosed();
    // A closed curve needs three points and an open one two; otherwise out stays as cleared on
    // entry.
    if ((closed && result.size() < 3) || (!closed && result.size() < 2))
        return false;
    out.setControlPoints(result);
    return true;
}

} // namespace Vask
