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
#include <cstdint>
#include <cmath>

namespace Vask {

// Answers nearest-point, intersection and overlap questions about a 2D curve taken as the straight
// segments between its control points, and makes thinned or evenly resampled copies. The fit-point
// queries rest on closestSegmentTo, and the ray intersection picks one point from the general line
// intersection. Two curves are intersected through a grid built over the second one, while
// overlaps are lifted to 3D polylines and decided there. Intersection and overlap lists are
// cleared on entry, so results do not accumulate across calls. Thinning and resampling leave this
// curve's points alone and hand back a new polyline.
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

// Looks at the control points only, not at the segments between them. A later point replaces the
// current best only when it is nearer by more than the tolerance, so near ties keep the earlier
// point: with a tolerance of 0.1 and distances 5.0, 4.95 and 4.85, the second is passed over and
// the third taken. An empty curve gives (0, 0).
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

// Finds the segment nearest to q, its foot point f and the indices of its two ends. On failure i1
// and i2 keep the values the caller gave them.
bool CGeoSplineEnt2d::closestSegmentTo(const CGeoPoint2d& q, CGeoPoint2d& f, int& i1, int& i2) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    // A closed curve has one more segment, from the last point back to the first. With four
    // points, k = 3 pairs index 3 with (3 + 1) % 4 = 0.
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
            // A foot point that coincides with q within the global tolerance ends the search, so
            // where several segments touch q the first in curve order is reported.
            if (compareDouble(d, 0.0, CGeoContext::gTol.equalPoint()) == 0)
                break;
        }
    }
    // Still -1 when no distance compared below DBL_MAX, as happens with NaN coordinates.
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

// Returns (0, 0) when there is no segment to search, which looks the same as a real foot point at
// the origin. Callers that must tell the two apart should use closestSegmentTo and its return
// value.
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
    // Rays and segments are the kinds handled here; any other linear entity yields false with an
    // empty list.
    const bool isRay = e.IsKindOf(CGeoRay2d::GetThisClass());
    const bool isSeg = e.IsKindOf(CGeoLineSeg2d::GetThisClass());
    if (!isRay && !isSeg)
        return false;
    for (size_t k = 0; k + 1 < n; ++k) {
        const CGeoLineSeg2d seg(m_controlPoints[k], m_controlPoints[k + 1]);
        if (isSeg) {
            CGeoLineSeg2d common;
            // A segment that shares a stretch with e has no single meeting point, so it adds
            // nothing to the list. This test uses the global tolerance, while the intersection
            // below uses the caller's.
            if (seg.overlap(e, common, CGeoContext::gTol))
                continue;
        }
        CGeoPoint2d x;
        if (seg.intersectWith(e, x, tol))
            points.push_back(x);
    }
    // Read before pointSimilarity works on the list, so the result tells whether a segment met e,
    // whatever that call does to the points.
    const bool any = !points.empty();
    pointSimilarity(points, CGeoContext::gTol);
    return any;
}

// Reduces the list from the general overload to the point nearest the ray's start. The strict
// comparison keeps the earlier point on equal distances, and point is left untouched when nothing
// is met.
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

// Indexes the other curve's segments by grid cell, then walks this curve's segments, collects the
// candidates near each, drops those clearly to one side and runs the exact test on the rest. The
// filters must stay looser than the exact test, or meeting points within tolerance would be lost.
bool CGeoSplineEnt2d::intersectWith(const CGeoSplineEnt2d& other, std::vector<CGeoPoint2d>& points,
                                    const CGeoTol& tol) const
{
    points.clear();
    const size_t n = m_controlPoints.size();
    const size_t m = other.m_controlPoints.size();
    if (n < 2 || m < 2)
        return false;
    // The other curve's segments in a uniform grid of cells about as large as
    // its segments, so that each segment of this curve meets only those near it.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX, sizes = 0.0;
    for (size_t k = 0; k < m; ++k) {
        const CGeoPoint2d& p = other.m_controlPoints[k];
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
        if (k + 1 < m) {
            const CGeoPoint2d& q = other.m_controlPoints[k + 1];
            sizes += std::fmax(std::fabs(q.x - p.x), std::fabs(q.y - p.y));
        }
    }
    if (!(maxX - minX < DBL_MAX) || !(maxY - minY < DBL_MAX))
        return false; // coordinates that are not finite meet nothing
    const double w = maxX - minX, h = maxY - minY;
    // The mean of each segment's larger extent, but at least 1/4096 of the box's longer side, so
    // many tiny segments cannot make the cells arbitrarily small.
    double cell = std::fmax(sizes / static_cast<double>(m - 1), std::fmax(w, h) / 4096.0);
    // Reached when the other curve's points all coincide; the divisions by cell below need a
    // positive size.
    if (!(cell > 0.0))
        cell = 1.0;
    // Keeps the cell count in proportion to the number of points. A diagonal of 20 equal segments
    // across a 100 by 100 box has m = 21 and a limit of 148: cell 5 would give 21 * 21 = 441
    // cells, so it doubles to 10, which gives 11 * 11 = 121.
    while ((w / cell + 1.0) * (h / cell + 1.0) > 4.0 * static_cast<double>(m) + 64.0)
        cell *= 2.0;
    const long long nx = static_cast<long long>(w / cell) + 1;
    const long long ny = static_cast<long long>(h / cell) + 1;
    // Clamping puts coordinates just outside the box into the border cells, so a query widened by
    // its slack still gets valid indices.
    auto cellX = [&](double x) {
        return std::min(nx - 1, std::max(0LL, static_cast<long long>((x - minX) / cell)));
    };
    auto cellY = [&](double y) {
        return std::min(ny - 1, std::max(0LL, static_cast<long long>((y - minY) / cell)));
    };
    // The segments of all cells sit in one array, items, and start says where each cell's share
    // begins. The extra entry lets cell c end at start[c + 1] even for the last cell.
    std::vector<uint32_t> start(static_cast<size_t>(nx * ny) + 1, 0);
    // Calls f for each cell the box touches, numbered row by row. The corners must come ordered
    // low to high, otherwise the loops visit nothing.
    auto forCells = [&](double x0, double y0, double x1, double y1, auto&& f) {
        for (long long cy = cellY(y0); cy <= cellY(y1); ++cy)
            for (long long cx = cellX(x0); cx <= cellX(x1); ++cx)
                f(static_cast<size_t>(cy * nx + cx));
    };
    // Segments spanning many cells are kept apart and met by every query,
    // which bounds the grid's size by the number of segments.
    constexpr long long kMaxCells = 64;
    // Set in the counting pass and read in the filling pass: both must leave out the same
    // segments, or the cell ranges would not match what is written into them.
    std::vector<char> wide(m - 1, 0);
    std::vector<uint32_t> wideList;
    for (size_t k = 0; k + 1 < m; ++k) {
        const CGeoPoint2d& a = other.m_controlPoints[k];
        const CGeoPoint2d& b = other.m_controlPoints[k + 1];
        const long long span = (cellX(std::fmax(a.x, b.x)) - cellX(std::fmin(a.x, b.x)) + 1) *
                               (cellY(std::fmax(a.y, b.y)) - cellY(std::fmin(a.y, b.y)) + 1);
        if (span > kMaxCells) {
            wide[k] = 1;
            wideList.push_back(static_cast<uint32_t>(k));
            continue;
        }
        forCells(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y),
                 [&](size_t c) { ++start[c + 1]; });
    }
    // Turns counts into offsets. Cells holding 2, 0 and 3 segments were counted as 0, 2, 0, 3 and
    // become 0, 2, 2, 5, so the middle cell's range is empty.
    for (size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    // Write positions that advance as cells fill. They are a copy because start must keep the
    // original offsets for the queries.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> items(start.back());
    for (size_t k = 0; k + 1 < m; ++k) {
        if (wide[k])
            continue;
        const CGeoPoint2d& a = other.m_controlPoints[k];
        const CGeoPoint2d& b = other.m_controlPoints[k + 1];
        forCells(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y),
                 [&](size_t c) { items[fill[c]++] = static_cast<uint32_t>(k); });
    }
    // Reach of the tolerance tests: the point tolerance and the rounding of
    // the coordinates.
    const double reach = 4.0 * CGeoContext::gTol.equalPoint() + 4.0 * tol.equalPoint();
    bool any = false;
    std::vector<size_t> hits;
    for (size_t k = 0; k + 1 < n; ++k) {
        const CGeoPoint2d& a = m_controlPoints[k];
        const CGeoPoint2d& b = m_controlPoints[k + 1];
        // The rounding part grows with the coordinates: for values near 1e6 it is about 64 *
        // 2.2e-16 * 4e6, or 5.7e-8.
        const double slack =
            reach + 64.0 * DBL_EPSILON *
                        (std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y) + 1.0);
        const double lo = std::fmin(a.x, b.x) - slack, hi = std::fmax(a.x, b.x) + slack;
        const double ylo = std::fmin(a.y, b.y) - slack, yhi = std::fmax(a.y, b.y) + slack;
        hits.clear();
        // Needed before the grid lookup, since clamping would otherwise send a distant segment to
        // the border cells and give it candidates it cannot meet.
        if (hi < minX || lo > maxX || yhi < minY || ylo > maxY)
            continue;
        hits.insert(hits.end(), wideList.begin(), wideList.end());
        forCells(lo, ylo, hi, yhi, [&](size_t c) {
            for (uint32_t t = start[c]; t < start[c + 1]; ++t)
                hits.push_back(items[t]);
        });
        std::sort(hits.begin(), hits.end()); // the other curve's order
        // A segment is listed in each cell it spans and would come up several times, adding its
        // meeting point each time. unique removes neighbouring repeats only, so it depends on the
        // sort.
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        const CGeoLineSeg2d mine(a, b);
        const CGeoVector2d ab = b - a;
        const double abLen = ab.length();
        for (size_t j : hits) {
            const CGeoPoint2d& c = other.m_controlPoints[j];
            const CGeoPoint2d& d = other.m_controlPoints[j + 1];
            // Both ends of the other segment well to one side of this one's
            // line, or the reverse: no meeting point within any tolerance.
            if (abLen > 0.0) {
                // The cross product divided by the length is the signed distance of the point from
                // this segment's line, so it can be compared with slack directly. Zero-length
                // segments skip the test because they define no line.
                const double sc = ab.crossProduct(c - a) / abLen;
                const double sd = ab.crossProduct(d - a) / abLen;
                if ((sc > slack && sd > slack) || (sc < -slack && sd < -slack))
                    continue;
            }
            const CGeoVector2d cd = d - c;
            const double cdLen = cd.length();
            if (cdLen > 0.0) {
                const double sa = cd.crossProduct(a - c) / cdLen;
                const double sb = cd.crossProduct(b - c) / cdLen;
                if ((sa > slack && sb > slack) || (sa < -slack && sb < -slack))
                    continue;
            }
            const CGeoLineSeg2d theirs(c, d);
            CGeoLineSeg2d common;
            // Collinear segments sharing a stretch are the overlap queries' concern and give no
            // point here.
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
    // Closed here means that the first and last points are exactly equal, with no tolerance; the
    // result's closed flag follows from that rather than from isClosed().
    const bool closed =
        !m_controlPoints.empty() && m_controlPoints.front() == m_controlPoints.back();
    if (!withFixed) {
        std::vector<CGeoPoint2d> copy = m_controlPoints;
        CGeoPolyline2d::Simply_Temp(copy, spacing, closed, false);
        result.setControlPoints(copy);
    } else {
        // Goes through the fixed-point overload with an empty list of fixed points.
        result = sparse(std::vector<CGeoPoint2d>(), spacing, true, tol);
    }
    result.setClosed(closed);
    return result;
}

CGeoPolyline2d CGeoSplineEnt2d::sparse(const std::vector<CGeoPoint2d>& fixedPoints, double spacing,
                                       bool enable, const CGeoTol& tol)
{
    // Starts as a copy of this curve, which is what the caller gets when enable is false or
    // sparsePointList reports failure.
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
    // The 3D thinning of the curve at z = 0, worked on the plan points.
    std::vector<CGeoPoint2d> kept = curves::douglasPeucker(m_controlPoints, tol.equalPoint());
    CGeoPolyline2d result;
    // Swapping hands the kept points over without copying them.
    static_cast<CGeoSplineEnt2d&>(result).m_controlPoints.swap(kept);
    result.setClosed(isClosed());
    return result;
}

CGeoPolyline2d CGeoSplineEnt2d::dense(double step)
{
    CGeoPolyline2d result;
    // The return value is dropped, so a step of 0.01 or less, which average refuses, yields the
    // polyline just as average cleared it.
    average(result, step, 0.01, true);
    return result;
}

bool CGeoSplineEnt2d::average(CGeoPolyline2d& out, double step, double minSpacing,
                              bool thinFirst) const
{
    out.clear();
    const size_t n = m_controlPoints.size();
    // Written as negated comparisons so that a NaN step is refused as well.
    if (n < 2 || !(step > CGeoContext::gTol.equalPoint()) || !(step > minSpacing))
        return false;
    const std::vector<CGeoPoint2d> t =
        thinFirst ? curves::keyPoints(m_controlPoints, minSpacing) : m_controlPoints;
    std::vector<CGeoPoint2d> result{t[0]};
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        std::vector<CGeoPoint2d> pts;
        // The first sample of each segment is skipped because the previous segment already
        // supplied it: samples 0, 5, 10 and then 10, 15, 20 join as 0, 5, 10, 15, 20.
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
    // Points are stored only once the size checks have passed, so a refusal leaves out as it was
    // cleared on entry.
    out.setControlPoints(result);
    return true;
}

} // namespace Vask
