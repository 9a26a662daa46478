// The 3D polyline: construction, comparison, point tests, points at a length,
// plan lengths, heights, joins and point-list thinning.
#include "CGeoPolyline3d.h"
#include "CGeoLine2d.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

CGeoPoint2d plan(const CGeoPoint3d& p) { return CGeoPoint2d(p.x, p.y); }

} // namespace

// ---------------------------------------------------------------------------
// Construction, assignment, comparison

CGeoPolyline3d::CGeoPolyline3d(size_t n) { m_controlPoints.assign(n, CGeoPoint3d(0, 0, 0)); }

CGeoPolyline3d::CGeoPolyline3d(const CGeoPolyline3d& other) : CGeoSplineEnt3d(other) {}

CGeoPolyline3d::CGeoPolyline3d(const std::vector<CGeoPoint3d>& points) { m_controlPoints = points; }

CGeoPolyline3d& CGeoPolyline3d::operator=(const CGeoPolyline3d& other)
{
    if (this != &other)
        CopyObj(other);
    return *this;
}

CGeoPolyline3d& CGeoPolyline3d::operator=(const std::vector<CGeoPoint3d>& points)
{
    if (&points != &m_controlPoints)
        m_controlPoints = points;
    return *this;
}

void CGeoPolyline3d::CopyObj(const CGeoPolyline3d& other)
{
    if (this == &other)
        return;
    m_controlPoints.resize(other.m_controlPoints.size());
    std::copy(other.m_controlPoints.begin(), other.m_controlPoints.end(), m_controlPoints.begin());
}

// Points are compared by index, so the same path reversed or started at another vertex is not
// equal.
bool CGeoPolyline3d::operator==(const CGeoPolyline3d& other) const
{
    const size_t n = m_controlPoints.size();
    if (n != other.m_controlPoints.size() || isClosed() != other.isClosed())
        return false;
    for (size_t k = 0; k < n; ++k)
        if (!m_controlPoints[k].isEqualTo(other.m_controlPoints[k], CGeoContext::gTol))
            return false;
    return true;
}

void CGeoPolyline3d::setZ(double z)
{
    for (CGeoPoint3d& p : m_controlPoints)
        p.z = z;
}

// ---------------------------------------------------------------------------
// Point against the polyline

size_t CGeoPolyline3d::segmentCount() const
{
    const size_t n = m_controlPoints.size();
    // n is unsigned, so n - 1 would wrap round for an empty list.
    if (n == 0)
        return 0;
    return n - 1 + (isClosed() ? 1 : 0);
}

bool CGeoPolyline3d::isOnVertex(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    if (m_controlPoints.size() < 2)
        return false;
    for (const CGeoPoint3d& v : m_controlPoints)
        if (v.isEqualTo(p, tol))
            return true;
    return false;
}

bool CGeoPolyline3d::isOnEdge(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    // Points at a vertex are left out here, so isOnVertex and isOnEdge are not both true for the
    // same point and tolerance.
    if (n < 2 || isOnVertex(p, tol))
        return false;
    const size_t segs = segmentCount();
    for (size_t k = 0; k < segs; ++k)
        if (CGeoLineSeg3d(m_controlPoints[k], m_controlPoints[(k + 1) % n]).isOn(p, tol))
            return true;
    return false;
}

// Counts in plan the edges crossed on the way from p towards smaller x; an odd number means
// inside. The last point is joined to the first whether or not the polyline is closed, and z plays
// no part.
bool CGeoPolyline3d::isInside(const CGeoPoint3d& p) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const CGeoPoint3d& a = m_controlPoints[i];
        const CGeoPoint3d& b = m_controlPoints[i == 0 ? n - 1 : i - 1];
        // The lower end of an edge is excluded and the upper one included, so a vertex shared by
        // two rising edges counts once. A horizontal edge does not straddle, which keeps b.y - a.y
        // below from being 0. In the square from (0,0) to (4,4), (2,4) is therefore inside and
        // (2,0) is not.
        const bool straddles = (a.y < p.y && p.y <= b.y) || (b.y < p.y && p.y <= a.y);
        // An edge with both ends to the right of p cannot be crossed on the way left.
        if (!straddles || !(p.x >= a.x || p.x >= b.x))
            continue;
        const double xc = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
        if (p.x > xc)
            inside = !inside;
    }
    return inside;
}

// This is the negation of isOn, not of isInside.
bool CGeoPolyline3d::isOutside(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return !isOn(p, tol);
}

// The return value tells only whether the test was made; its outcome is in where. With fewer than
// 3 points there is no ring, and where keeps its old value.
bool CGeoPolyline3d::HitTest_Temp(const CGeoPoint3d& p, int& where, double tol) const
{
    if (m_controlPoints.size() < 3)
        return false;
    std::vector<CGeoPoint2d> ring;
    ring.reserve(m_controlPoints.size());
    for (const CGeoPoint3d& v : m_controlPoints)
        ring.push_back(plan(v));
    where = isPointInPolygon2d(ring, plan(p), tol);
    return true;
}

// Returns 1 for a vertex with its index in i, 2 for a segment with its ends in i and j, and 0 for
// neither. Outputs that do not belong to the result keep their old values.
int CGeoPolyline3d::HitTest_Temp(const CGeoPoint3d& p, int& i, int& j, double dist) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return 0;
    const double g = CGeoContext::gTol.equalPoint();
    // Vertices go first, because a vertex lies on its segments too. The first one within dist
    // wins, not the nearest. dist counts only here; the segments below are tested with the global
    // tolerance.
    for (size_t k = 0; k < n; ++k) {
        if (compareDouble(m_controlPoints[k].distanceTo(p), dist, g) <= 0) {
            i = static_cast<int>(k);
            return 1;
        }
    }
    const size_t segs = segmentCount();
    for (size_t k = 0; k < segs; ++k) {
        if (CGeoLineSeg3d(m_controlPoints[k], m_controlPoints[(k + 1) % n])
                .isOn(p, CGeoContext::gTol)) {
            i = static_cast<int>(k);
            j = static_cast<int>((k + 1) % n);
            return 2;
        }
    }
    return 0;
}

bool CGeoPolyline3d::IsOn2D_Temp(const CGeoPoint3d& p, double dist) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    const size_t segs = segmentCount();
    for (size_t k = 0; k < segs; ++k) {
        const CGeoPoint3d& a = m_controlPoints[k];
        const CGeoPoint3d& b = m_controlPoints[(k + 1) % n];
        if (isPointOnSegmentBox2d(p.x, p.y, a.x, a.y, b.x, b.y, dist))
            return true;
    }
    return false;
}

// Vertices are tried before segments, since a vertex would also pass as a point of its edge.
// OnVertex sets i alone and OnEdge sets both; on the closing segment j is 0. Off leaves both
// unchanged.
_Geo_Ubiety_Enum CGeoPolyline3d::ubietyAbout(const CGeoPoint3d& p, int& i, int& j,
                                             const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return Geo_Ubiety_Off;
    for (size_t k = 0; k < n; ++k) {
        if (m_controlPoints[k].isEqualTo(p, tol)) {
            i = static_cast<int>(k);
            return Geo_Ubiety_OnVertex;
        }
    }
    const size_t segs = segmentCount();
    for (size_t k = 0; k < segs; ++k) {
        if (CGeoLineSeg3d(m_controlPoints[k], m_controlPoints[(k + 1) % n]).isOn(p, tol)) {
            i = static_cast<int>(k);
            j = static_cast<int>((k + 1) % n);
            return Geo_Ubiety_OnEdge;
        }
    }
    return Geo_Ubiety_Off;
}

// ---------------------------------------------------------------------------
// Points at a length

long long CGeoPolyline3d::walkTo(double len, double t, double& sum) const
{
    const size_t n = m_controlPoints.size();
    const size_t segs = segmentCount();
    sum = 0.0;
    for (size_t k = 0; k < segs; ++k) {
        sum += m_controlPoints[k].distanceTo(m_controlPoints[(k + 1) % n]);
        if (compareDouble(sum, len, t) != -1)
            return static_cast<long long>(k);
    }
    return -1;
}

// Goes back from the segment's end b by the excess sum - len, so sum must be the value walkTo gave
// for this k. With sum = 7, len = 5 and L = 4, f is 0.5 and the point is the middle of the
// segment.
CGeoPoint3d CGeoPolyline3d::pointOnSegment(size_t k, double len, double sum, double t) const
{
    const size_t n = m_controlPoints.size();
    const CGeoPoint3d& a = m_controlPoints[k];
    const CGeoPoint3d& b = m_controlPoints[(k + 1) % n];
    const double L = a.distanceTo(b);
    // Keeps the division below from a length of zero or nearly zero.
    if (L <= t)
        return a;
    const double f = (sum - len) / L;
    return CGeoPoint3d(b.x - f * (b.x - a.x), b.y - f * (b.y - a.y), b.z - f * (b.z - a.z));
}

// A length past the end is answered with the last control point, whereas the GetPoint overload
// with indices rejects it.
bool CGeoPolyline3d::fitPoint(double len, CGeoPoint3d& p, const CGeoTol& tol) const
{
    if (m_controlPoints.size() < 2 || len < 0.0)
        return false;
    const double t = tol.equalPoint();
    double sum = 0.0;
    const long long k = walkTo(len, t, sum);
    if (k >= 0) {
        p = pointOnSegment(static_cast<size_t>(k), len, sum, t);
        return true;
    }
    if (std::fabs(len) <= t) {
        p = m_controlPoints.front();
        return true;
    }
    // walkTo ran out of segments, so sum is the full length here.
    if (std::fabs(len - sum) > t) {
        p = m_controlPoints.back();
        return true;
    }
    return false;
}

// On success i and j are the ends of the segment that holds the point, and j wraps to 0 on the
// closing one. On failure p, i and j are left alone.
bool CGeoPolyline3d::GetPoint(double len, CGeoPoint3d& p, int& i, int& j) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2 || len < 0.0)
        return false;
    const double t = CGeoContext::gTol.equalPoint();
    double sum = 0.0;
    const long long k = walkTo(len, t, sum);
    if (k < 0)
        return false;
    p = pointOnSegment(static_cast<size_t>(k), len, sum, t);
    i = static_cast<int>(k);
    j = static_cast<int>((static_cast<size_t>(k) + 1) % n);
    return true;
}

bool CGeoPolyline3d::getPointAndIndexs(double len, CGeoPoint3d& p, int& i, int& j) const
{
    return GetPoint(len, p, i, j);
}

// Accepts a length that overshoots the end by less than tol and returns the last control point for
// it. With a full length of 7 and tol = 0.5, 7.3 is accepted and 7.6 is not. The walk itself still
// uses the global tolerance.
bool CGeoPolyline3d::GetPoint(double len, CGeoPoint3d& p, double tol) const
{
    if (m_controlPoints.size() < 2 || len < 0.0)
        return false;
    const double t = CGeoContext::gTol.equalPoint();
    double sum = 0.0;
    const long long k = walkTo(len, t, sum);
    if (k >= 0) {
        p = pointOnSegment(static_cast<size_t>(k), len, sum, t);
        return true;
    }
    if (len == 0.0 || std::fabs(len) < tol) {
        p = m_controlPoints.front();
        return true;
    }
    if (len == sum || std::fabs(len - sum) < tol) {
        p = m_controlPoints.back();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Plan lengths and heights

double CGeoPolyline3d::GetLength2d() const { return summedLength(true, -1); }

double CGeoPolyline3d::GetLength2d(int k) const
{
    if (k < 0 || static_cast<size_t>(k) >= m_controlPoints.size())
        return -1.0;
    return summedLength(true, k);
}

// Takes the height from the first segment that holds (x, y) in plan. Where the path crosses itself
// in plan, the earlier segment decides. Without a hit z is left unchanged.
bool CGeoPolyline3d::getZ(double x, double y, double& z, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n == 0)
        return false;
    const double g = CGeoContext::gTol.equalPoint();
    const CGeoPoint2d q(x, y);
    const size_t segs = segmentCount();
    for (size_t k = 0; k < segs; ++k) {
        const CGeoPoint3d& a = m_controlPoints[k];
        const CGeoPoint3d& b = m_controlPoints[(k + 1) % n];
        if (!CGeoLineSeg2d(plan(a), plan(b)).isOn(q, tol))
            continue;
        // At either end the vertex height is taken as it is, free of interpolation rounding.
        if (compareDouble(x, a.x, g) == 0 && compareDouble(y, a.y, g) == 0) {
            z = a.z;
        } else if (compareDouble(x, b.x, g) == 0 && compareDouble(y, b.y, g) == 0) {
            z = b.z;
        } else {
            const double dx = std::fabs(a.x - b.x);
            const double dy = std::fabs(a.y - b.y);
            if (dx == 0.0 && dy == 0.0) {
                // A segment without plan extent (vertical, or a repeated
                // vertex) holds the position only near its foot.
                z = a.z;
            } else {
                // The longer plan extent is the divisor, which avoids dividing by a small or zero
                // one. From (0, 0, 10) to (4, 2, 20) at (1, 0.5), t = 1 / 4 and z = 7.5 + 5 =
                // 12.5.
                const double t = dx > dy ? std::fabs(a.x - x) / dx : std::fabs(a.y - y) / dy;
                z = a.z * (1.0 - t) + b.z * t;
            }
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Joins

bool CGeoPolyline3d::append(const CGeoPolyline3d& other, const CGeoTol& tol)
{
    if (m_controlPoints.empty()) {
        m_controlPoints = other.m_controlPoints;
        return true;
    }
    // A copy: other may be this polyline.
    const std::vector<CGeoPoint3d> o = other.m_controlPoints;
    const CGeoPoint3d oFirst = o.empty() ? CGeoPoint3d(0, 0, 0) : o.front();
    const CGeoPoint3d oLast = o.empty() ? CGeoPoint3d(0, 0, 0) : o.back();
    const CGeoPoint3d first = m_controlPoints.front();
    const CGeoPoint3d last = m_controlPoints.back();
    // Signed, so that n - 2 goes below zero for a short list and the loops do not run, where an
    // unsigned value would wrap round.
    const long long n = static_cast<long long>(o.size());
    std::vector<CGeoPoint3d> front;
    // Start meets start: the other one goes in front, reversed. A, B with A, C, D becomes D, C, A,
    // B.
    if (first.isEqualTo(oFirst, tol)) {
        for (long long k = n - 1; k >= 1; --k)
            front.push_back(o[static_cast<size_t>(k)]);
        m_controlPoints.insert(m_controlPoints.begin(), front.begin(), front.end());
        return true;
    }
    // End meets end: the other one follows, reversed. A, B with C, D, B becomes A, B, D, C.
    if (last.isEqualTo(oLast, tol)) {
        for (long long k = n - 2; k >= 0; --k)
            m_controlPoints.push_back(o[static_cast<size_t>(k)]);
        return true;
    }
    if (last.isEqualTo(oFirst, tol)) {
        for (long long k = 1; k < n; ++k)
            m_controlPoints.push_back(o[static_cast<size_t>(k)]);
        return true;
    }
    if (first.isEqualTo(oLast, tol)) {
        for (long long k = 0; k <= n - 2; ++k)
            front.push_back(o[static_cast<size_t>(k)]);
        m_controlPoints.insert(m_controlPoints.begin(), front.begin(), front.end());
        return true;
    }
    return false;
}

// Tries the ends in the same order as the polyline overload; only the segment's far end is added,
// as the near one is already there. An empty polyline takes both points.
bool CGeoPolyline3d::append(const CGeoLineSeg3d& seg, const CGeoTol& tol)
{
    CGeoLineSeg3d s(seg);
    const CGeoPoint3d ss = s.startPoint(), se = s.endPoint();
    if (m_controlPoints.empty()) {
        m_controlPoints.push_back(ss);
        m_controlPoints.push_back(se);
        return true;
    }
    const CGeoPoint3d first = m_controlPoints.front();
    const CGeoPoint3d last = m_controlPoints.back();
    if (first.isEqualTo(ss, tol)) {
        m_controlPoints.insert(m_controlPoints.begin(), se);
        return true;
    }
    if (last.isEqualTo(se, tol)) {
        m_controlPoints.push_back(ss);
        return true;
    }
    if (last.isEqualTo(ss, tol)) {
        m_controlPoints.push_back(se);
        return true;
    }
    if (first.isEqualTo(se, tol)) {
        m_controlPoints.insert(m_controlPoints.begin(), ss);
        return true;
    }
    return false;
}

// Chains segments given in any order and removes the joined ones from the list. For AB, CD, BC on
// an empty polyline, AB starts the chain, CD is skipped and BC joins. BC then trades places with
// CD, which fits on the next try.
void CGeoPolyline3d::append(std::vector<CGeoLineSeg3d>& segments, const CGeoTol& tol)
{
    if (segments.empty())
        return;
    append(segments[0], tol);
    size_t consumed = 1;
    bool haveSkipped = false;
    size_t skipped = 0;
    size_t j = 1;
    // While a skipped segment is remembered, consumed equals its index, so everything before it
    // has been joined. Each step back follows a join, which bounds the number of restarts.
    while (j < segments.size()) {
        if (append(segments[j], tol)) {
            ++consumed;
            if (haveSkipped) {
                // The joined segment takes the place of the first skipped
                // one; the skipped ones get another chance from there on.
                std::swap(segments[skipped], segments[j]);
                haveSkipped = false;
                j = skipped + 1;
                continue;
            }
        } else if (!haveSkipped) {
            haveSkipped = true;
            skipped = j;
        }
        ++j;
    }
    // The joined segments fill the front of the list.
    segments.erase(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(consumed));
}

// ---------------------------------------------------------------------------
// Thinning a point list

namespace {

// Angle at vertex k from the ray to the following point to the ray to the
// preceding point, in plan, in [0, 2 pi); pi where the path goes straight on.
double planAngleAt(const std::vector<CGeoPoint3d>& pts, size_t k)
{
    // k needs a neighbour on both sides; at() throws for the first and the last point.
    const CGeoPoint3d& v = pts.at(k);
    const CGeoPoint3d& prev = pts.at(k - 1);
    const CGeoPoint3d& next = pts.at(k + 1);
    const double ux = next.x - v.x, uy = next.y - v.y;
    const double wx = prev.x - v.x, wy = prev.y - v.y;
    // The cross and dot products give the signed angle in atan2's range from -pi to pi. With next
    // at (1, 0) and prev at (-1, 0) from v they are 0 and -1, which gives pi.
    double a = std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
    if (a < 0.0)
        a += 2.0 * M_PI;
    // Adding 2 pi to a tiny negative angle can round to 2 pi itself, which lies outside the range.
    if (a >= 2.0 * M_PI)
        a = 0.0;
    return a;
}

// Both values are squared lengths. A length of zero counts as short whatever the limit, even if
// the tolerance would call the two equal.
bool shorterThan(double lengthSqrd, double limitSqrd)
{
    return lengthSqrd == 0.0 ||
           compareDouble(lengthSqrd, limitSqrd, CGeoContext::gTol.equalPoint()) < 0;
}

} // namespace

// Thins the list in place, in rounds, until no inner segment is shorter than spacing. The result
// tells whether enough points are left, and the list stays thinned even when it is false.
bool CGeoPolyline3d::Simply_Temp(std::vector<CGeoPoint3d>& points, double spacing, bool closed,
                                 bool)
{
    if (points.size() < 2)
        return false;
    const double limit = spacing * spacing;
    for (;;) {
        const size_t n = points.size();
        // Points are only marked during the pass, so each angle is measured on the unchanged list.
        std::vector<char> marked(n, 0);
        bool any = false;
        // Segments 1 .. n - 3, from the end backwards.
        for (size_t i = n >= 2 ? n - 2 : 0; i >= 2 && i < n; --i) {
            if (!shorterThan(points[i - 1].distanceToSqrd(points[i]), limit))
                continue;
            const double straightI = std::fabs(M_PI - planAngleAt(points, i));
            const double straightPrev = std::fabs(M_PI - planAngleAt(points, i - 1));
            // Of the two ends, the one where the path bends less goes, as it shapes the path
            // least; a tie removes i - 1. With spacing 1 and (0,0), (5,0), (5.5,0), (9,3), the
            // segment of 0.5 is short, and (5,0) goes because the path runs straight through it. i
            // stays within 2 and n - 2, so the first and last points are not marked.
            marked[straightI < straightPrev ? i : i - 1] = 1;
            any = true;
        }
        if (!any)
            break;
        // Erasing from the back leaves the indices of the remaining marks valid.
        for (size_t k = n; k-- > 0;)
            if (marked[k])
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(k));
    }

    const double tiny = CGeoContext::gTol.equalPoint();
    // The rounds leave out the first and last segments. These are checked against the much smaller
    // limit tiny, and it is the neighbour of the end point that goes.
    if (points.size() > 2) {
        if (shorterThan(points[0].distanceToSqrd(points[1]), tiny))
            points.erase(points.begin() + 1);
        // Counted again, since the erase above may have shortened the list.
        const size_t n = points.size();
        if (shorterThan(points[n - 2].distanceToSqrd(points[n - 1]), tiny))
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(n - 2));
    }
    if (points.size() < 2)
        return false;
    if (!closed)
        return true;
    const double gap = points.front().distanceToSqrd(points.back());
    // A closed path also has the segment from last to first. If that is no longer than spacing,
    // the last point goes, which needs at least 4 points so that 3 remain.
    if (compareDouble(gap, limit, CGeoContext::gTol.equalPoint()) != 1) {
        if (points.size() <= 3)
            return false;
        points.pop_back();
    }
    return true;
}

} // namespace Vask
