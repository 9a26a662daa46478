// Point queries, intersections, overlaps, thinning and resampling of 2D
// control-point curves.
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "CGeoSplineEnt2d.h"
#include "GeoCompare.h"
#include "GeoCurveHelpers.h"
#include "GeoPredicates.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Vask {

double CGeoSplineEnt2d::distanceTo(const CGeoPoint2d& p) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return DBL_MAX;
    double best = DBL_MAX;
    for (size_t k = 0; k + 1 < n; ++k) {
        const CGeoPoint2d& a = m_controlPoints[k];
        const CGeoPoint2d& b = m_controlPoints[k + 1];
        const double d = distancePointSegment2d(p.x, p.y, a.x, a.y, b.x, b.y);
        if (d < best)
            best = d;
    }
    return best;
}

CGeoPoint2d CGeoSplineEnt2d::closestPointTo(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    CGeoPoint2d result(0, 0);
    double best = DBL_MAX;
    for (const CGeoPoint2d& q : m_controlPoints) {
        const double d = q.distanceTo(p);
        if (d < best && best - d > tol.equalPoint()) {
            best = d;
            result = q;
        }
    }
    return result;
}

bool CGeoSplineEnt2d::closestSegmentTo(const CGeoPoint2d& q, CGeoPoint2d& f, int& i1, int& i2) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    const size_t m = isClosed() ? n : n - 1;
    double best = DBL_MAX;
    long long found = -1;
    for (size_t k = 0; k < m; ++k) {
        const CGeoPoint2d& a = m_controlPoints[k];
        const CGeoPoint2d& b = m_controlPoints[(k + 1) % n];
        double cx, cy;
        const double d = curves::closestPointOnSegment2d(a.x, a.y, b.x, b.y, q.x, q.y, cx, cy);
        if (d < best) {
            best = d;
            f = CGeoPoint2d(cx, cy);
            found = static_cast<long long>(k);
            if (compareDouble(d, 0.0, CGeoContext::gTol.equalPoint()) == 0)
                break;
        }
    }
    if (found < 0)
        return false;
    i1 = static_cast<int>(found);
    i2 = static_cast<int>((found + 1) % static_cast<long long>(n));
    return true;
}

CGeoPoint2d CGeoSplineEnt2d::closestFitPointTo(const CGeoPoint2d& q) const
{
    int i1 = 0, i2 = 0;
    return closestFitPointTo(q, i1, i2);
}

CGeoPoint2d CGeoSplineEnt2d::closestFitPointTo(const CGeoPoint2d& q, int& i1, int& i2) const
{
    CGeoPoint2d f(0, 0);
    if (!closestSegmentTo(q, f, i1, i2))
        return CGeoPoint2d(0, 0);
    return f;
}

bool CGeoSplineEnt2d::intersectWith(const CGeoLinearEnt2d& e, std::vector<CGeoPoint2d>& points,
                                    const CGeoTol& tol) const
{
    points.clear();
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    const bool isRay = e.IsKindOf(CGeoRay2d::GetThisClass());
    const bool isSeg = e.IsKindOf(CGeoLineSeg2d::GetThisClass());
    if (!isRay && !isSeg)
        return false;
    for (size_t k = 0; k + 1 < n; ++k) {
        const CGeoLineSeg2d seg(m_controlPoints[k], m_controlPoints[k + 1]);
        if (isSeg) {
            CGeoLineSeg2d common;
            if (seg.overlap(e, common, CGeoContext::gTol))
                continue;
        }
        CGeoPoint2d x;
        if (seg.intersectWith(e, x, tol))
            points.push_back(x);
    }
    const bool any = !points.empty();
    pointSimilarity(points, CGeoContext::gTol);
    return any;
}

bool CGeoSplineEnt2d::intersectWith(const CGeoRay2d& r, CGeoPoint2d& point,
                                    const CGeoTol& tol) const
{
    std::vector<CGeoPoint2d> pts;
    if (!intersectWith(static_cast<const CGeoLinearEnt2d&>(r), pts, tol) || pts.empty())
        return false;
    const CGeoPoint2d s = r.startPoint();
    size_t best = 0;
    for (size_t k = 1; k < pts.size(); ++k)
        if (pts[k].distanceTo(s) < pts[best].distanceTo(s))
            best = k;
    point = pts[best];
    return true;
}

bool CGeoSplineEnt2d::intersectWith(const CGeoSplineEnt2d& other, std::vector<CGeoPoint2d>& points,
                                    const CGeoTol& tol) const
{
    points.clear();
    const size_t n = m_controlPoints.size();
    const size_t m = other.m_controlPoints.size();
    if (n < 2 || m < 2)
        return false;
    // The other curve's segments sorted by their least x, so that each
    // segment of this curve meets only those whose x range reaches it.
    struct Seg {
        double minX, maxX, minY, maxY;
        size_t k;
    };
    std::vector<Seg> segs;
    segs.reserve(m - 1);
    double widest = 0.0;
    for (size_t k = 0; k + 1 < m; ++k) {
        const CGeoPoint2d& a = other.m_controlPoints[k];
        const CGeoPoint2d& b = other.m_controlPoints[k + 1];
        segs.push_back({std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y),
                        std::fmax(a.y, b.y), k});
        widest = std::fmax(widest, segs.back().maxX - segs.back().minX);
    }
    std::sort(segs.begin(), segs.end(), [](const Seg& a, const Seg& b) { return a.minX < b.minX; });
    // Reach of the tolerance tests: the point tolerance and the rounding of
    // the coordinates.
    double reach = 4.0 * CGeoContext::gTol.equalPoint() + 4.0 * tol.equalPoint();
    bool any = false;
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t k = 0; k + 1 < n; ++k) {
        const CGeoPoint2d& a = m_controlPoints[k];
        const CGeoPoint2d& b = m_controlPoints[k + 1];
        const double slack =
            reach +
            1e-15 * (std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y) + 1.0) * 8.0;
        const double lo = std::fmin(a.x, b.x) - slack, hi = std::fmax(a.x, b.x) + slack;
        const double ylo = std::fmin(a.y, b.y) - slack, yhi = std::fmax(a.y, b.y) + slack;
        auto it = std::lower_bound(segs.begin(), segs.end(), lo - widest,
                                   [](const Seg& s, double v) { return s.minX < v; });
        std::vector<size_t> hits;
        for (; it != segs.end() && it->minX <= hi; ++it)
            if (it->maxX >= lo && it->maxY >= ylo && it->minY <= yhi)
                hits.push_back(it->k);
        std::sort(hits.begin(), hits.end()); // the other curve's order
        for (size_t j : hits) {
            const CGeoLineSeg2d mine(a, b);
            const CGeoLineSeg2d theirs(other.m_controlPoints[j], other.m_controlPoints[j + 1]);
            CGeoLineSeg2d common;
            if (theirs.overlap(mine, common, CGeoContext::gTol))
                continue;
            CGeoPoint2d x;
            if (theirs.intersectWith(mine, x, tol)) {
                points.push_back(x);
                any = true;
            }
        }
    }
    pointSimilarity(points, CGeoContext::gTol);
    return any;
}

bool CGeoSplineEnt2d::isOverlap(const CGeoSplineEnt2d& other, const CGeoTol& tol) const
{
    const CGeoPolyline3d a{CGeoPolyline2d(*this)};
    const CGeoPolyline3d b{CGeoPolyline2d(other)};
    return a.isOverlap(b, tol);
}

bool CGeoSplineEnt2d::overlap(const CGeoPolyline2d& other, std::vector<CGeoPolyline2d>& pieces,
                              const CGeoTol& tol) const
{
    pieces.clear();
    const CGeoPolyline3d a{CGeoPolyline2d(*this)};
    const CGeoPolyline3d b(other);
    std::vector<CGeoPolyline3d> found;
    a.overlap(b, found, tol);
    for (const CGeoPolyline3d& p : found)
        pieces.emplace_back(p);
    return !pieces.empty();
}

// ---------------------------------------------------------------------------
// Thinning and resampling

CGeoPolyline2d CGeoSplineEnt2d::sparse(double spacing, bool withFixed, const CGeoTol& tol)
{
    CGeoPolyline2d result(*this);
    const bool closed =
        !m_controlPoints.empty() && m_controlPoints.front() == m_controlPoints.back();
    if (!withFixed) {
        std::vector<CGeoPoint2d> copy = m_controlPoints;
        CGeoPolyline2d::Simply_Temp(copy, spacing, closed, false);
        result.setControlPoints(copy);
    } else {
        result = sparse(std::vector<CGeoPoint2d>(), spacing, true, tol);
    }
    result.setClosed(closed);
    return result;
}

CGeoPolyline2d CGeoSplineEnt2d::sparse(const std::vector<CGeoPoint2d>& fixedPoints, double spacing,
                                       bool enable, const CGeoTol& tol)
{
    CGeoPolyline2d result(*this);
    if (enable) {
        std::vector<CGeoPoint3d> lifted, fixed, thinned;
        pointsTo3D(m_controlPoints, lifted);
        pointsTo3D(fixedPoints, fixed);
        if (curves::sparsePointList(thinned, lifted, fixed, spacing, tol.equalPoint()))
            result = CGeoPolyline2d(CGeoPolyline3d(thinned));
    }
    const bool closed =
        !m_controlPoints.empty() && m_controlPoints.front() == m_controlPoints.back();
    result.setClosed(closed);
    return result;
}

CGeoPolyline2d CGeoSplineEnt2d::sparse(const CGeoTol& tol)
{
    CGeoPolyline3d lifted{CGeoPolyline2d(*this)};
    return CGeoPolyline2d(lifted.sparse(tol));
}

CGeoPolyline2d CGeoSplineEnt2d::dense(double step)
{
    CGeoPolyline2d result;
    average(result, step, 0.01, true);
    return result;
}

bool CGeoSplineEnt2d::average(CGeoPolyline2d& out, double step, double minSpacing,
                              bool thinFirst) const
{
    out.clear();
    const size_t n = m_controlPoints.size();
    if (n < 2 || !(step > CGeoContext::gTol.equalPoint()) || !(step > minSpacing))
        return false;
    const std::vector<CGeoPoint2d> t =
        thinFirst ? curves::keyPoints(m_controlPoints, minSpacing) : m_controlPoints;
    std::vector<CGeoPoint2d> result{t[0]};
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        std::vector<CGeoPoint2d> pts;
        if (CGeoLineSeg2d(t[k], t[k + 1]).average(step, pts) && !pts.empty())
            result.insert(result.end(), pts.begin() + 1, pts.end());
    }
    if (isClosed()) {
        result.pop_back();
        closeList(result, true);
        if (result.size() < 3)
            return false;
    } else if (result.size() < 2) {
        return false;
    }
    out.setControlPoints(result);
    return true;
}

} // namespace Vask
