/*
 * Keeps an ordered list of 3D control points and measures, edits and cleans it as a chain of
 * straight segments between neighbours. Whether the curve is closed is not stored: it is worked
 * out from the first and last points matching within the global tolerance, so a closed curve
 * carries its start twice. setClosed and the merging methods go through closeList to add or drop
 * that repeated point. Bad indexes are handled differently from method to method: some throw,
 * others return a default value or do nothing.
 */
#include "CGeoSplineEnt3d.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Vask {

namespace {

[[noreturn]] void outOfRange() { throw std::out_of_range("invalid vector subscript"); }

// The index is signed so that a neighbour computed as below zero throws, instead of wrapping to a
// huge unsigned number.
const CGeoPoint3d& at(const std::vector<CGeoPoint3d>& v, long long i)
{
    if (i < 0 || static_cast<unsigned long long>(i) >= v.size())
        outOfRange();
    return v[static_cast<size_t>(i)];
}

CGeoVector3d unit(CGeoVector3d v)
{
    v.normalize(CGeoContext::gTol);
    return v;
}

// Compares x and y and ignores height. A zero tolerance needs its own exact test, because no
// distance is less than 0.
bool samePlanPosition(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoTol& tol)
{
    const double t = tol.equalPoint();
    if (t == 0.0)
        return a.x == b.x && a.y == b.y;
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy) < t;
}

} // namespace

CGeoSplineEnt3d& CGeoSplineEnt3d::operator=(const CGeoSplineEnt3d& other)
{
    if (this != &other)
        m_controlPoints = other.m_controlPoints;
    return *this;
}

// ---------------------------------------------------------------------------
// Editing and access

void CGeoSplineEnt3d::clear() { std::vector<CGeoPoint3d>().swap(m_controlPoints); }

void CGeoSplineEnt3d::setControlPoints(const std::vector<CGeoPoint3d>& points)
{
    // The list is emptied before the copy, so being handed its own list would lose every point.
    if (&points == &m_controlPoints)
        return;
    // Swapping with a temporary releases the old storage too, which clear() on the vector need not
    // do.
    std::vector<CGeoPoint3d>().swap(m_controlPoints);
    m_controlPoints = points;
}

// Past the end this gives the origin, which a caller can't tell from a real point there;
// operator[] throws instead.
CGeoPoint3d CGeoSplineEnt3d::controlPointAt(uint64_t i) const
{
    return i < m_controlPoints.size() ? m_controlPoints[static_cast<size_t>(i)]
                                      : CGeoPoint3d(0, 0, 0);
}

CGeoPoint3d CGeoSplineEnt3d::operator[](unsigned int i) const { return at(m_controlPoints, i); }

CGeoPoint3d& CGeoSplineEnt3d::operator[](unsigned int i)
{
    if (i >= m_controlPoints.size())
        outOfRange();
    return m_controlPoints[i];
}

CGeoSplineEnt3d& CGeoSplineEnt3d::setControlPointAt(uint64_t i, const CGeoPoint3d& p)
{
    // An index past the end is ignored without any sign to the caller.
    if (i < m_controlPoints.size())
        m_controlPoints[static_cast<size_t>(i)] = p;
    return *this;
}

void CGeoSplineEnt3d::appendControlPoint(const CGeoPoint3d& p) { m_controlPoints.push_back(p); }

void CGeoSplineEnt3d::appendControlPoints(const std::vector<CGeoPoint3d>& points)
{
    const std::vector<CGeoPoint3d> copy = points; // the argument may be our own list
    m_controlPoints.insert(m_controlPoints.end(), copy.begin(), copy.end());
}

CGeoSplineEnt3d& CGeoSplineEnt3d::insertControlPointAt(uint64_t i, const CGeoPoint3d& p)
{
    // An index equal to the size is allowed and appends; anything beyond throws.
    if (i > m_controlPoints.size())
        outOfRange();
    const CGeoPoint3d copy = p;
    m_controlPoints.insert(m_controlPoints.begin() + static_cast<std::ptrdiff_t>(i), copy);
    return *this;
}

bool CGeoSplineEnt3d::removeControlPointAt(uint64_t i)
{
    if (i >= m_controlPoints.size())
        return false;
    m_controlPoints.erase(m_controlPoints.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

void CGeoSplineEnt3d::replace(const CGeoPoint3d& from, const CGeoPoint3d& to, const CGeoTol& tol)
{
    // Both arguments may refer to points in this list. Without the copies, replacing the first
    // match could change the very value being searched for in the rest of the loop.
    const CGeoPoint3d f = from, t = to;
    for (CGeoPoint3d& p : m_controlPoints)
        if (p.isEqualTo(f, tol))
            p = t;
}

void CGeoSplineEnt3d::reverse() { std::reverse(m_controlPoints.begin(), m_controlPoints.end()); }

// Returns the first match, so on a closed curve the shared point is reported as index 0 and not as
// the last one.
int CGeoSplineEnt3d::indexAt(const CGeoPoint3d& p) const
{
    for (size_t i = 0; i < m_controlPoints.size(); ++i)
        if (m_controlPoints[i].isEqualTo(p, CGeoContext::gTol))
            return static_cast<int>(i);
    return -1;
}

CGeoPoint3d CGeoSplineEnt3d::startPoint() const
{
    return m_controlPoints.empty() ? CGeoPoint3d(0, 0, 0) : m_controlPoints.front();
}

CGeoPoint3d CGeoSplineEnt3d::endPoint() const
{
    return m_controlPoints.empty() ? CGeoPoint3d(0, 0, 0) : m_controlPoints.back();
}

// ---------------------------------------------------------------------------
// Closing and transforms

bool CGeoSplineEnt3d::isClosed() const
{
    // An empty list counts as closed.
    if (m_controlPoints.empty())
        return true;
    return m_controlPoints.front().isEqualTo(m_controlPoints.back(), CGeoContext::gTol);
}

// Works on whichever list it is given, so the merging methods can use it before storing or
// returning a result. A, B, C becomes A, B, C, A when closed, and goes back to A, B, C when
// opened. Lists of fewer than three points are left alone.
void CGeoSplineEnt3d::closeList(std::vector<CGeoPoint3d>& points, bool closed)
{
    if (points.size() < 3)
        return;
    const bool ends = points.front().isEqualTo(points.back(), CGeoContext::gTol);
    if (closed && !ends) {
        const CGeoPoint3d first = points.front();
        points.push_back(first);
    } else if (!closed && ends) {
        points.pop_back();
    }
}

void CGeoSplineEnt3d::setClosed(bool closed) { closeList(m_controlPoints, closed); }

CGeoSplineEnt3d& CGeoSplineEnt3d::transformBy(const CGeoVector3d& v)
{
    for (CGeoPoint3d& p : m_controlPoints)
        p += v;
    return *this;
}

CGeoSplineEnt3d& CGeoSplineEnt3d::transformBy(const CGeoMatrix3d& m)
{
    for (CGeoPoint3d& p : m_controlPoints) {
        CGeoPoint3d q;
        // The product goes into a separate point, so p keeps its old coordinates while they are
        // being read.
        q.setToProduct(m, p);
        p = q;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Measures and queries

double CGeoSplineEnt3d::length() const
{
    // For an empty list the last index is -1, which the range check in the two-index form turns
    // into 0.
    return length(0, static_cast<int>(m_controlPoints.size()) - 1);
}

double CGeoSplineEnt3d::length(int i) const { return length(0, i); }

// Sums the segments from point i up to point j. An index out of range gives 0 rather than an
// exception, and so does i greater than j, since the loop never runs.
double CGeoSplineEnt3d::length(int i, int j) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (i < 0 || j < 0 || i >= n || j >= n)
        return 0.0;
    double sum = 0.0;
    for (int k = i; k < j; ++k)
        sum += m_controlPoints[k].distanceTo(m_controlPoints[k + 1]);
    return sum;
}

// Distance along the curve from its start to p, or -1 when p is not on it. The first segment
// holding p decides, so where the curve crosses itself the earlier pass counts. For (0,0,0),
// (10,0,0), (10,5,0) and p = (10,2,0), segment 1 matches and the result is 10 + 2 = 12.
double CGeoSplineEnt3d::length(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    if (!isOn(p, tol))
        return -1.0;
    for (size_t k = 0; k + 1 < m_controlPoints.size(); ++k) {
        const CGeoLineSeg3d seg(m_controlPoints[k], m_controlPoints[k + 1]);
        if (seg.isOn(p, tol))
            return length(0, static_cast<int>(k)) + p.distanceTo(m_controlPoints[k]);
    }
    return -1.0;
}

bool CGeoSplineEnt3d::isOn(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    for (size_t k = 0; k + 1 < m_controlPoints.size(); ++k)
        if (CGeoLineSeg3d(m_controlPoints[k], m_controlPoints[k + 1]).isOn(p, tol))
            return true;
    return false;
}

CGeoVector3d CGeoSplineEnt3d::direction(int i) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (n < 2)
        return CGeoVector3d();
    // The last point has no segment leaving it, so it takes the one arriving. Other indexes
    // outside the list give a default vector.
    long long k = i;
    if (k == n - 1)
        k = n - 2;
    if (k < 0 || k > n - 2)
        return CGeoVector3d();
    return m_controlPoints[k + 1] - m_controlPoints[k];
}

CGeoVector3d CGeoSplineEnt3d::direction(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    // Control points are looked up first, so a corner takes the segment that leaves it. The
    // segment search alone would meet the arriving one first.
    const int k = indexAt(p);
    if (k >= 0)
        return direction(k);
    for (size_t s = 0; s + 1 < m_controlPoints.size(); ++s)
        if (CGeoLineSeg3d(m_controlPoints[s], m_controlPoints[s + 1]).isOn(p, tol))
            return unit(m_controlPoints[s + 1] - m_controlPoints[s]);
    return CGeoVector3d();
}

// Cross product of the leaving and the arriving segment, not scaled to unit length; the end points
// borrow the nearest inner corner. The order of the factors sets the sign: for (0,0,0), (1,0,0),
// (1,1,0) it is (0,1,0) x (1,0,0) = (0,0,-1), so a left turn seen from above points down. Unlike
// direction, a bad index throws once there are three points.
CGeoVector3d CGeoSplineEnt3d::normal(int i) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (n < 3)
        return CGeoVector3d();
    long long k = i;
    if (k == 0)
        k = 1;
    if (k == n - 1)
        k = n - 2;
    if (k < 1 || k > n - 2)
        outOfRange();
    const CGeoPoint3d& prev = m_controlPoints[k - 1];
    const CGeoPoint3d& v = m_controlPoints[k];
    const CGeoPoint3d& next = m_controlPoints[k + 1];
    return (next - v).crossProduct(v - prev);
}

double CGeoSplineEnt3d::angle(int i) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (n < 3)
        return 0.0;
    long long prev, vertex, next;
    // On a closed curve the first and last index are the same corner, so both use the neighbours n
    // - 2 and 1; with n = 5 those are points 3 and 1. An open curve has no corner at its ends and
    // uses the nearest inner one.
    if (isClosed()) {
        if (i == 0) {
            prev = n - 2;
            vertex = 0;
            next = 1;
        } else if (i == n - 1) {
            prev = n - 2;
            vertex = n - 1;
            next = 1;
        } else {
            prev = i - 1LL;
            vertex = i;
            next = i + 1LL;
        }
    } else {
        if (i == 0) {
            prev = 0;
            vertex = 1;
            next = 2;
        } else if (i == n - 1) {
            prev = n - 3;
            vertex = n - 2;
            next = n - 1;
        } else {
            // The long long constant keeps the sums from overflowing for extreme values of i; at()
            // then rejects whatever lies outside the list.
            prev = i - 1LL;
            vertex = i;
            next = i + 1LL;
        }
    }
    const CGeoPoint3d& pp = at(m_controlPoints, prev);
    const CGeoPoint3d& pv = at(m_controlPoints, vertex);
    const CGeoPoint3d& pn = at(m_controlPoints, next);
    const CGeoVector3d a = unit(pv - pp);
    const CGeoVector3d b = unit(pn - pv);
    // Reversing b measures the angle between the two sides as seen from the vertex: a straight run
    // gives a half turn, and a path doubling back on itself gives 0.
    return a.angleTo(-b, CGeoContext::gTol);
}

CGeoExtents3d CGeoSplineEnt3d::extents() const
{
    CGeoExtents3d box;
    for (const CGeoPoint3d& p : m_controlPoints)
        box.addPoint(p);
    return box;
}

// ---------------------------------------------------------------------------
// Predicates

bool CGeoSplineEnt3d::isValid() const
{
    if (m_controlPoints.empty())
        return false;
    // Only neighbours in the list are compared, with no wrap from last to first, so the repeated
    // point of a closed curve does not make it invalid. A single point passes.
    for (size_t k = 0; k + 1 < m_controlPoints.size(); ++k)
        if (m_controlPoints[k].isEqualTo(m_controlPoints[k + 1], CGeoContext::gTol))
            return false;
    return true;
}

bool CGeoSplineEnt3d::isConllinear(const CGeoTol& tol) const
{
    if (m_controlPoints.size() < 2)
        return false;
    // Tests each run of three neighbours. Two points have no such run and count as collinear,
    // while fewer than two do not.
    for (size_t k = 0; k + 2 < m_controlPoints.size(); ++k)
        if (!m_controlPoints[k].isConllinear(m_controlPoints[k + 1], m_controlPoints[k + 2], tol))
            return false;
    return true;
}

bool CGeoSplineEnt3d::isCoincidencePnt(const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    // The modulo also compares the last point with the first, so a curve that ends where it starts
    // is reported as well, unlike in isValid.
    for (size_t k = 0; k < n; ++k)
        if (m_controlPoints[k].isEqualTo(m_controlPoints[(k + 1) % n], tol))
            return true;
    return false;
}

bool CGeoSplineEnt3d::isEqualTo(const CGeoSplineEnt3d& other, const CGeoTol& tol) const
{
    // Points are compared position by position, so the same ring begun at another corner, or run
    // backwards, is unequal.
    if (isClosed() != other.isClosed() || m_controlPoints.size() != other.m_controlPoints.size())
        return false;
    for (size_t k = 0; k < m_controlPoints.size(); ++k)
        if (!m_controlPoints[k].isEqualTo(other.m_controlPoints[k], tol))
            return false;
    return true;
}

bool CGeoSplineEnt3d::evalValue(const CGeoPoint3d&, double&) { return false; }

bool CGeoSplineEnt3d::isSelfIntersection() const { return false; }

// ---------------------------------------------------------------------------
// Cleaning and explosion

void CGeoSplineEnt3d::normalize()
{
    if (m_controlPoints.size() < 2)
        return;
    // Going from back to front keeps the positions still to be visited valid after an erase. The
    // first point of a run stays, and stopping at 1 keeps k - 1 from wrapping below zero.
    for (size_t k = m_controlPoints.size() - 1; k >= 1; --k)
        if (m_controlPoints[k].isEqualTo(m_controlPoints[k - 1], CGeoContext::gTol))
            m_controlPoints.erase(m_controlPoints.begin() + static_cast<std::ptrdiff_t>(k));
}

std::vector<CGeoPoint3d> CGeoSplineEnt3d::mergeConllinearPoints(const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n <= 2)
        return m_controlPoints;
    std::vector<CGeoPoint3d> list;
    list.push_back(m_controlPoints[0]);
    // Each inner point is tested against its neighbours in the original list, not against the last
    // one kept.
    for (size_t k = 1; k + 1 < n; ++k)
        if (!m_controlPoints[k - 1].isConllinear(m_controlPoints[k], m_controlPoints[k + 1], tol))
            list.push_back(m_controlPoints[k]);
    list.push_back(m_controlPoints[n - 1]);

    const bool closed = isClosed();
    const size_t m = list.size();
    // The loop never tests the start of a closed curve. If it lies on a straight run, both its
    // copies go and closeList repeats the new first point. A square begun at (5,0), with (10,0)
    // next and (0,0) last before closing, loses (5,0) and becomes four corners plus a repeated
    // (10,0).
    if (closed && m > 3 && list[m - 2].isConllinear(list[0], list[1], tol)) {
        list.pop_back();
        list.erase(list.begin());
    }
    closeList(list, closed);
    return list;
}

std::vector<CGeoPoint3d> CGeoSplineEnt3d::mergeCoincidencePoints(const CGeoTol& tol) const
{
    const size_t n = m_controlPoints.size();
    if (n <= 2)
        return m_controlPoints;
    std::vector<CGeoPoint3d> list;
    // A point survives only if it differs from the next one around the ring, so the last of a run
    // stays, where normalize keeps the first. For A, A, B, C, A the first and the final A are
    // dropped, leaving A, B, C, and closeList puts the closing A back.
    for (size_t k = 0; k < n; ++k)
        if (!m_controlPoints[k].isEqualTo(m_controlPoints[(k + 1) % n], tol))
            list.push_back(m_controlPoints[k]);
    // All points equal: one run around the whole ring; its last point stays.
    if (list.empty())
        list.push_back(m_controlPoints[n - 1]);
    closeList(list, isClosed());
    return list;
}

void CGeoSplineEnt3d::mergeCoincidencePnt2D(const CGeoTol& tol)
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return;
    const bool closed = isClosed();
    std::vector<CGeoPoint3d> list;
    // Height plays no part here, so a vertical step shrinks to its later point: (0,0,0), (0,0,5),
    // (3,0,5) becomes (0,0,5), (3,0,5).
    for (size_t k = 0; k < n; ++k)
        if (!samePlanPosition(m_controlPoints[k], m_controlPoints[(k + 1) % n], tol))
            list.push_back(m_controlPoints[k]);
    // Every point at one plan position (a vertical curve): keep the last
    // rather than losing the curve.
    if (list.empty())
        list.push_back(m_controlPoints[n - 1]);
    // The closing point repeats the first and was dropped with it: a closed
    // curve stays closed.
    closeList(list, closed);
    m_controlPoints.swap(list);
}

// Gives one segment fewer than there are points. A closed curve needs no extra step, because its
// repeated last point already yields the closing segment.
std::vector<CGeoLineSeg3d> CGeoSplineEnt3d::explode() const
{
    std::vector<CGeoLineSeg3d> segs;
    if (m_controlPoints.size() < 2)
        return segs;
    segs.reserve(m_controlPoints.size() - 1);
    for (size_t k = 0; k + 1 < m_controlPoints.size(); ++k)
        segs.emplace_back(m_controlPoints[k], m_controlPoints[k + 1]);
    return segs;
}

} // namespace Vask
