/*
 * Keeps an ordered list of 2D points and edits, measures, tests and cleans the chain of straight
 * segments between them. There is no flag for a closed curve: it is closed when its last point
 * equals its first, closeList adds or removes that copy, and several methods leave it out or step
 * past it. Many queries answer a bad index with a neutral value such as the origin or zero, while
 * lookups through the local helper at throw. Cleaning either rewrites the list in place or returns
 * a new polyline.
 */
#include "CGeoSplineEnt2d.h"
#include "CGeoPlane.h"
#include "CGeoPoint3d.h"
#include "CGeoPolyline2d.h"
#include "GeoCurveHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Vask {

namespace {

[[noreturn]] void outOfRange() { throw std::out_of_range("invalid vector subscript"); }

const CGeoPoint2d& at(const std::vector<CGeoPoint2d>& v, long long i)
{
    if (i < 0 || static_cast<unsigned long long>(i) >= v.size())
        outOfRange();
    return v[static_cast<size_t>(i)];
}

// Identical points are 0 apart and 0 < 0 is false, so a zero tolerance needs the exact comparison.
bool samePoint(const CGeoPoint2d& a, const CGeoPoint2d& b)
{
    const double t = CGeoContext::gTol.equalPoint();
    if (t == 0.0)
        return a.x == b.x && a.y == b.y;
    return a.distanceTo(b) < t;
}

} // namespace

CGeoSplineEnt2d& CGeoSplineEnt2d::operator=(const CGeoSplineEnt2d& other)
{
    if (this != &other)
        m_controlPoints = other.m_controlPoints;
    return *this;
}

void CGeoSplineEnt2d::setControlPoints(const std::vector<CGeoPoint2d>& points)
{
    if (&points != &m_controlPoints)
        m_controlPoints = points;
}

CGeoPoint2d CGeoSplineEnt2d::controlPointAt(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= m_controlPoints.size())
        return CGeoPoint2d(0, 0);
    return m_controlPoints[static_cast<size_t>(i)];
}

CGeoSplineEnt2d& CGeoSplineEnt2d::setControlPointAt(int i, const CGeoPoint2d& p)
{
    if (i >= 0 && static_cast<size_t>(i) < m_controlPoints.size())
        m_controlPoints[static_cast<size_t>(i)] = p;
    return *this;
}

void CGeoSplineEnt2d::appendControlPoint(const CGeoPoint2d& p) { m_controlPoints.push_back(p); }

// An index equal to the number of points appends; an index outside that range is ignored without
// notice.
CGeoSplineEnt2d& CGeoSplineEnt2d::insertControlPointAt(int i, const CGeoPoint2d& p)
{
    if (i >= 0 && static_cast<size_t>(i) <= m_controlPoints.size()) {
        // p may refer to a point in this same list, whose storage the insertion shifts, so its
        // value is taken first.
        const CGeoPoint2d copy = p;
        m_controlPoints.insert(m_controlPoints.begin() + i, copy);
    }
    return *this;
}

bool CGeoSplineEnt2d::removeControlPointAt(int i)
{
    if (i < 0 || static_cast<size_t>(i) >= m_controlPoints.size())
        return false;
    m_controlPoints.erase(m_controlPoints.begin() + i);
    return true;
}

void CGeoSplineEnt2d::reverse() { std::reverse(m_controlPoints.begin(), m_controlPoints.end()); }

// Returns the first match, so on a closed curve the shared end point gives 0; -1 means no match.
int CGeoSplineEnt2d::indexAt(const CGeoPoint2d& p) const
{
    for (size_t i = 0; i < m_controlPoints.size(); ++i)
        if (m_controlPoints[i] == p)
            return static_cast<int>(i);
    return -1;
}

CGeoPoint2d CGeoSplineEnt2d::startPoint() const
{
    return m_controlPoints.empty() ? CGeoPoint2d(0, 0) : m_controlPoints.front();
}

CGeoPoint2d CGeoSplineEnt2d::endPoint() const
{
    return m_controlPoints.empty() ? CGeoPoint2d(0, 0) : m_controlPoints.back();
}

// An empty list and a single point both count as closed.
bool CGeoSplineEnt2d::isClosed() const
{
    if (m_controlPoints.empty())
        return true;
    return m_controlPoints.front() == m_controlPoints.back();
}

// Closing A, B, C gives A, B, C, A, and opening that gives A, B, C again. Lists of fewer than
// three points and lists already in the wanted state are not changed.
void CGeoSplineEnt2d::closeList(std::vector<CGeoPoint2d>& points, bool closed)
{
    if (points.size() < 3)
        return;
    const bool ends = points.front() == points.back();
    if (closed && !ends) {
        const CGeoPoint2d first = points.front();
        points.push_back(first);
    } else if (!closed && ends) {
        points.pop_back();
    }
}

void CGeoSplineEnt2d::setClosed(bool closed) { closeList(m_controlPoints, closed); }

CGeoSplineEnt2d& CGeoSplineEnt2d::transformBy(const CGeoVector2d& v)
{
    for (CGeoPoint2d& p : m_controlPoints)
        p += v;
    return *this;
}

// Each point is lifted to height 0 in the XY plane, taken to global coordinates and then
// multiplied by m; the resulting height is dropped.
CGeoSplineEnt2d& CGeoSplineEnt2d::transformBy(const CGeoMatrix3d& m)
{
    const CGeoMatrix3d toGlobal = CGeoPlane::kXYPlane.transformToGlobalCS();
    for (CGeoPoint2d& p : m_controlPoints) {
        CGeoPoint3d a, b;
        a.setToProduct(toGlobal, CGeoPoint3d(p.x, p.y, 0.0));
        b.setToProduct(m, a);
        p = CGeoPoint2d(b.x, b.y);
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Measures

double CGeoSplineEnt2d::length() const
{
    return length(0, static_cast<int>(m_controlPoints.size()) - 1);
}

double CGeoSplineEnt2d::length(int i) const { return length(0, i); }

double CGeoSplineEnt2d::length(int i, int j) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (n < 2 || i < 0 || j < 0 || i >= n || j >= n)
        return 0.0;
    double sum = 0.0;
    for (int k = i; k < j; ++k)
        sum += m_controlPoints[k].distanceTo(m_controlPoints[k + 1]);
    return sum;
}

// Distance along the curve from its start to p, or -1 when p is off it. Where several segments
// hold p the first one counts, so on a closed curve the shared end point measures 0 and not the
// full length.
double CGeoSplineEnt2d::length(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    if (!isOn(p, tol))
        return -1.0;
    for (size_t k = 0; k + 1 < m_controlPoints.size(); ++k)
        if (CGeoLineSeg2d(m_controlPoints[k], m_controlPoints[k + 1]).isOn(p, tol))
            return length(0, static_cast<int>(k)) + p.distanceTo(m_controlPoints[k]);
    return -1.0;
}

bool CGeoSplineEnt2d::isOn(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    for (size_t k = 0; k + 1 < m_controlPoints.size(); ++k)
        if (CGeoLineSeg2d(m_controlPoints[k], m_controlPoints[k + 1]).isOn(p, tol))
            return true;
    return false;
}

bool CGeoSplineEnt2d::isOn(const CGeoLineSeg2d& s, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    if (n == 2 && m_controlPoints[0] == m_controlPoints[1])
        return false;
    return isOn(s.startPoint(), tol) && isOn(s.endPoint(), tol);
}

double CGeoSplineEnt2d::area() const
{
    return area(0, static_cast<int>(m_controlPoints.size()) - 1);
}

// Shoelace sum over points i to j - 1, closed from j - 1 back to i; point j is the closing copy
// and does not enter the sum. The square (0,0), (2,0), (2,2), (0,2), (0,0) with i = 0 and j = 4
// sums to 8 and gives 4. Clockwise order gives a negative area.
double CGeoSplineEnt2d::area(int i, int j) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    // j = 0 leaves no ring to close: an empty ring has no area.
    if (n < 2 || i < 0 || j <= 0 || i >= n || j >= n)
        return 0.0;
    double sum = 0.0;
    for (long long k = i; k <= j - 2; ++k)
        sum += m_controlPoints[k].x * m_controlPoints[k + 1].y -
               m_controlPoints[k].y * m_controlPoints[k + 1].x;
    sum += m_controlPoints[j - 1].x * m_controlPoints[i].y -
           m_controlPoints[j - 1].y * m_controlPoints[i].x;
    return sum * 0.5;
}

// Gives the vector of segment i at its full length. The last point has no segment after it and
// takes the one before; an index outside the list, such as the -1 of a failed indexAt, gives the
// zero vector.
CGeoVector2d CGeoSplineEnt2d::direction(int i) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (n < 2)
        return CGeoVector2d();
    long long k = i;
    if (k == n - 1)
        k = n - 2;
    if (k < 0 || k > n - 2)
        return CGeoVector2d();
    return m_controlPoints[k + 1] - m_controlPoints[k];
}

CGeoVector2d CGeoSplineEnt2d::direction(const CGeoPoint2d& p) const
{
    return direction(indexAt(p));
}

// At a corner the unit normal is the bisector pointing into the angle; at an open end or on a
// straight run it is the left perpendicular of the direction. The side can therefore change from
// corner to corner.
CGeoVector2d CGeoSplineEnt2d::normal(int i) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (n < 2 || i < 0 || i >= n)
        return CGeoVector2d();
    const bool closed = isClosed();
    if (closed || (i > 0 && i < n - 1)) {
        long long prev = i - 1, next = i + 1;
        // The first and last points share one place, so the neighbour is taken from beyond the
        // copy: index 0 looks back to n - 2 and index n - 1 looks ahead to 1.
        if (closed) {
            if (i == 0)
                prev = n - 2;
            if (i == n - 1)
                next = 1;
        }
        const CGeoPoint2d& P = at(m_controlPoints, prev);
        const CGeoPoint2d& V = m_controlPoints[i];
        const CGeoPoint2d& C = at(m_controlPoints, next);
        if (!P.isConllinear(V, C, CGeoContext::gTol)) {
            const double pc = P.distanceTo(C);
            const double vc = V.distanceTo(C);
            const double pv = P.distanceTo(V);
            // The bisector at V cuts the side PC in the ratio of pv to vc. With V = (0,0), P =
            // (0,3) and C = (4,0) the sides are 3, 4 and 5, D lies 20/7 from C at (12/7, 12/7),
            // and the normal is about (0.707, 0.707).
            const CGeoPoint2d D = C + curves::unit2d(P - C) * (pc * vc / (pv + vc));
            return curves::unit2d(D - V);
        }
    }
    const CGeoVector2d d = direction(i);
    return curves::unit2d(CGeoVector2d(-d.y, d.x));
}

// A vertex other than the first is answered by its own corner normal; other points must lie on a
// segment. v is the zero vector whenever the result is false.
bool CGeoSplineEnt2d::normal(CGeoVector2d& v, const CGeoPoint2d& p, const CGeoTol& tol) const
{
    v = CGeoVector2d(0, 0);
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    const int k = indexAt(p);
    if (k >= 1) {
        v = normal(k);
        return true;
    }
    if (!isOn(p, tol))
        return false;
    const size_t m = isClosed() ? n : n - 1;
    for (size_t s = 0; s < m; ++s) {
        const CGeoLineSeg2d seg(m_controlPoints[s], m_controlPoints[(s + 1) % n]);
        if (seg.isOn(p, tol)) {
            // Inserting p into a copy lets normal(int) serve a point between two vertices: its
            // neighbours become the ends of the segment, and this curve is not changed.
            CGeoPolyline2d copy(*this);
            const int e = static_cast<int>((s + 1) % n);
            copy.insertControlPointAt(e, p);
            v = copy.normal(e);
            return true;
        }
    }
    return false;
}

// Angle between the two sides that meet at a point, so a straight run gives pi. The two ends
// borrow the angle of the nearest inner point, and an index outside the list throws through at
// once there are three points.
double CGeoSplineEnt2d::angle(int i) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (n < 3)
        return 0.0;
    long long b = i;
    if (b == 0)
        b = 1;
    if (b == n - 1)
        b = n - 2;
    const CGeoVector2d a = at(m_controlPoints, b) - at(m_controlPoints, b - 1);
    const CGeoVector2d c = -(at(m_controlPoints, b + 1) - at(m_controlPoints, b));
    return a.angleTo(c, CGeoContext::gTol);
}

CGeoExtents2d CGeoSplineEnt2d::extents() const
{
    CGeoExtents2d box;
    for (const CGeoPoint2d& p : m_controlPoints)
        box.addPoint(p);
    return box;
}

// ---------------------------------------------------------------------------
// Predicates

bool CGeoSplineEnt2d::isValid() const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    const size_t m = isClosed() ? n - 1 : n;
    // Coincident points are found through a sort by x: only points within the
    // tolerance in x need comparing.
    std::vector<CGeoPoint2d> sorted(m_controlPoints.begin(), m_controlPoints.begin() + m);
    std::sort(sorted.begin(), sorted.end(), CGeoPoint2d::lexicographicLess);
    const double t = CGeoContext::gTol.equalPoint();
    for (size_t a = 0; a < sorted.size(); ++a)
        for (size_t b = a + 1; b < sorted.size() && sorted[b].x - sorted[a].x <= t; ++b)
            if (samePoint(sorted[a], sorted[b]))
                return false;
    return !isSelfIntersection();
}

bool CGeoSplineEnt2d::isSelfIntersection() const
{
    const size_t n = m_controlPoints.size();
    if (n < 3)
        return false;
    const size_t segs = n - 1;
    for (size_t c = 0; c < segs; ++c) {
        const CGeoLineSeg2d sc(m_controlPoints[c], m_controlPoints[c + 1]);
        const CGeoPoint2d& B = m_controlPoints[c];
        const CGeoPoint2d& E = m_controlPoints[c + 1];
        // Neighbouring segments meet at their shared points, so contacts at end points are counted
        // rather than reported at once: an inner segment of a plain chain has two, one at each
        // end. A contact clear of all four end points is a crossing.
        int touches = 0;
        for (size_t s = 0; s < segs; ++s) {
            if (s == c)
                continue;
            const CGeoPoint2d& F = m_controlPoints[s];
            const CGeoPoint2d& H = m_controlPoints[s + 1];
            // Boxes apart: the segments cannot meet.
            if (std::max(F.x, H.x) < std::min(B.x, E.x) - 1e-9 ||
                std::min(F.x, H.x) > std::max(B.x, E.x) + 1e-9 ||
                std::max(F.y, H.y) < std::min(B.y, E.y) - 1e-9 ||
                std::min(F.y, H.y) > std::max(B.y, E.y) + 1e-9)
                continue;
            CGeoPoint2d X;
            if (!sc.intersectWith(CGeoLineSeg2d(F, H), X, CGeoContext::gTol))
                continue;
            if (samePoint(X, B) || samePoint(X, E) || samePoint(X, F))
                ++touches;
            else if (!samePoint(X, H))
                return true;
            else
                ++touches;
        }
        // A third contact means that a further segment touches this one, as when the curve passes
        // through one of its own vertices.
        if (touches > 2)
            return true;
    }
    return false;
}

bool CGeoSplineEnt2d::isSelfOverlap() const
{
    const size_t n = m_controlPoints.size();
    if (n < 3)
        return false;
    for (size_t a = 0; a + 1 < n; ++a) {
        const CGeoLineSeg2d sa(m_controlPoints[a], m_controlPoints[a + 1]);
        for (size_t b = a + 1; b + 1 < n; ++b) {
            CGeoLineSeg2d common;
            if (sa.overlap(CGeoLineSeg2d(m_controlPoints[b], m_controlPoints[b + 1]), common,
                           CGeoContext::gTol))
                return true;
        }
    }
    return false;
}

bool CGeoSplineEnt2d::isLinear(CGeoLine2d& line, const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    // Neighbouring segment vectors are compared whole, length included: points at 0, 1, 2 on an
    // axis pass and points at 0, 1, 3 do not. The line is set only when all pairs pass.
    for (size_t k = 0; k + 2 < n; ++k) {
        const CGeoVector2d a = m_controlPoints[k + 1] - m_controlPoints[k];
        const CGeoVector2d b = m_controlPoints[k + 2] - m_controlPoints[k + 1];
        if (!((a - b).length() < tol.equalVector()))
            return false;
    }
    line.set(m_controlPoints.front(), m_controlPoints.back());
    return true;
}

bool CGeoSplineEnt2d::isConllinear(const CGeoTol& tol) const
{
    if (m_controlPoints.size() < 2)
        return false;
    for (size_t k = 0; k + 2 < m_controlPoints.size(); ++k)
        if (!m_controlPoints[k].isConllinear(m_controlPoints[k + 1], m_controlPoints[k + 2], tol))
            return false;
    return true;
}

bool CGeoSplineEnt2d::isCoincidencePnt(const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return false;
    const size_t m = isClosed() ? n - 1 : n;
    for (size_t k = 0; k < m; ++k) {
        const size_t next = (k + 1) % m;
        if (next != k && m_controlPoints[k].isEqualTo(m_controlPoints[next], tol))
            return true;
    }
    return false;
}

bool CGeoSplineEnt2d::isEqualTo(const CGeoSplineEnt2d& other, const CGeoTol& tol) const
{
    if (m_controlPoints.size() != other.m_controlPoints.size())
        return false;
    for (size_t k = 0; k < m_controlPoints.size(); ++k)
        if (!m_controlPoints[k].isEqualTo(other.m_controlPoints[k], tol))
            return false;
    return true;
}

bool CGeoSplineEnt2d::evalValue(const CGeoPoint2d&, double&) { return false; }

// ---------------------------------------------------------------------------
// Cleaning

void CGeoSplineEnt2d::normalize()
{
    if (m_controlPoints.size() < 2)
        return;
    const bool closed = isClosed();
    std::vector<CGeoPoint2d> kept;
    kept.reserve(m_controlPoints.size());
    // Compares with the last kept point, so the first of a run stays; mergeCoincidencePnt keeps
    // the last one instead.
    for (const CGeoPoint2d& p : m_controlPoints)
        if (kept.empty() || !(kept.back() == p))
            kept.push_back(p);
    // A closed curve whose closing point merged away gets it back.
    if (closed && kept.size() >= 3 && !(kept.front() == kept.back()))
        kept.push_back(kept.front());
    m_controlPoints.swap(kept);
}

CGeoPolyline2d CGeoSplineEnt2d::mergeConllinear(const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n <= 2)
        return CGeoPolyline2d(m_controlPoints);
    const bool closed = isClosed();
    std::vector<CGeoPoint2d> list{m_controlPoints[0]};
    for (size_t k = 1; k + 1 < n; ++k)
        if (!m_controlPoints[k - 1].isConllinear(m_controlPoints[k], m_controlPoints[k + 1], tol))
            list.push_back(m_controlPoints[k]);
    if (!closed)
        list.push_back(m_controlPoints[n - 1]);
    // The loop above does not test the start point. In the ring (1,0), (2,0), (2,2), (0,2), (0,0),
    // (1,0) it lies on the straight run from (0,0) to (2,0), so it is dropped and the ring
    // restarts at (2,0). The size test leaves at least three points.
    if (closed && list.size() > 3 && list.back().isConllinear(list[0], list[1], tol))
        list.erase(list.begin());
    CGeoPolyline2d result(list);
    result.setClosed(closed);
    return result;
}

CGeoPolyline2d CGeoSplineEnt2d::mergeCoincidencePnt(const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    std::vector<CGeoPoint2d> list;
    if (n < 2)
        return CGeoPolyline2d(m_controlPoints);
    // The index wraps, so on a closed curve the final copy of the start is dropped here and
    // closeList adds it back.
    for (size_t k = 0; k < n; ++k)
        if (!m_controlPoints[k].isEqualTo(m_controlPoints[(k + 1) % n], tol))
            list.push_back(m_controlPoints[k]);
    // When all points coincide the loop drops every one, so a single point is put back.
    if (list.empty())
        list.push_back(m_controlPoints[n - 1]);
    closeList(list, isClosed());
    return CGeoPolyline2d(list);
}

} // namespace Vask
