/*
 * Holds a point cloud in a sorted vector and answers nearness, duplicate, hull, border and
 * closest-pair queries on it. The order is the rule the searches share: setPoints establishes it,
 * appendPoint inserts in place to keep it, and findNear and the distance-based uniquePoint start
 * their scans by binary search in it. The base class runs the algorithms, while the two derived
 * classes supply the order and the squared distance, one in plan and one in space. Hulls go to the
 * scan class and borders to the mesh engine.
 */
#include "CGeoPointSets.h"

#include "CGeoConvexHull.h"
#include "CGeoPolyline3d.h"
#include "GeoAlgorithmAdapter.h"
#include "GeoMeshEngine.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace Vask {

namespace {

// Orders by x, then by y when coordLess ranks the x values neither way. z is ignored, so points
// above one another are equivalent and a stable sort leaves them in input order.
bool lessXY(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    if (coordLess(a.x, b.x))
        return true;
    if (coordLess(b.x, a.x))
        return false;
    return coordLess(a.y, b.y);
}

bool lessXYZ(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return CGeoPoint3d::lexicographicLess(a, b);
}

// Divide-and-conquer closest pair over xs[first..last] (sorted by x).
double closestIn(const std::vector<CGeoPoint3d>& xs, std::ptrdiff_t first, std::ptrdiff_t last,
                 const std::function<double(const CGeoPoint3d&, const CGeoPoint3d&)>& dist)
{
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(xs.size());
    // A range of one point holds no pair; DBL_MAX lets the other half win the std::min in the
    // caller.
    if (first < 0 || last >= n || first >= last)
        return DBL_MAX;
    if (last == first + 1)
        return dist(xs[first], xs[last]);
    const std::ptrdiff_t mid = (first + last) / 2;
    double delta = std::min(closestIn(xs, first, mid, dist), closestIn(xs, mid + 1, last, dist));
    // The halves miss pairs that straddle the split. Such a pair can beat delta only if both
    // points lie within delta of the dividing x, so just those go into the strip. For x = 0, 3, 4
    // on one level, the left half gives 3 and the right half DBL_MAX; the strip then finds the
    // pair 3, 4 and returns 1.
    const double xm = xs[mid].x;
    std::vector<CGeoPoint3d> strip;
    for (std::ptrdiff_t i = first; i <= last; ++i)
        if (std::fabs(xs[i].x - xm) <= delta)
            strip.push_back(xs[i]);
    std::sort(strip.begin(), strip.end(),
              [](const CGeoPoint3d& a, const CGeoPoint3d& b) { return coordLess(a.y, b.y); });
    // The distance is at least the y gap, so with the strip sorted by y the inner loop may stop at
    // the first gap that reaches delta. delta shrinks as closer pairs turn up, which shortens the
    // later scans.
    for (std::size_t i = 0; i < strip.size(); ++i)
        for (std::size_t j = i + 1; j < strip.size() && strip[j].y - strip[i].y < delta; ++j)
            delta = std::min(delta, dist(strip[i], strip[j]));
    return delta;
}

} // namespace

CGeoPointSetsBase::CGeoPointSetsBase(LessThan lessThan) : m_lessThan(lessThan) {}

CGeoPointSetsBase::~CGeoPointSetsBase() = default;

void CGeoPointSetsBase::setPoints(const std::vector<CGeoPoint3d>& points)
{
    m_points = points;
    // Every binary search in this class needs this order; the stable sort keeps input order among
    // equivalent points, so which duplicate comes first is predictable.
    std::stable_sort(m_points.begin(), m_points.end(), m_lessThan);
    m_pointCount = m_points.size();
    // Without the reset the box would still cover the points of the previous set.
    m_extents.reset();
    for (const CGeoPoint3d& p : m_points)
        m_extents.addPoint(p);
}

void CGeoPointSetsBase::getPoints(std::vector<CGeoPoint3d>& out) const
{
    if (&out != &m_points)
        out = m_points;
}

// Works on squared distances to spare the root, so the tolerance is applied to squared values too.
// It also lets d = 0 match points that differ by rounding.
bool CGeoPointSetsBase::within(double dist2, double d) const
{
    const double dd = d * d;
    return dist2 <= dd || std::fabs(dist2 - dd) < CGeoContext::gTol.equalPoint();
}

// Drops a point when any earlier one lies within d, even if that earlier one is dropped as well.
// Chains therefore collapse: x = 0, 1, 2 with d = 1 leaves only 0, although 2 is farther than d
// from it.
void CGeoPointSetsBase::uniquePoint(double d)
{
    const std::size_t n = m_points.size();
    if (n < 2)
        return;
    // The small margin widens the search window, so that a point exactly d away is not lost to
    // rounding of the bound.
    const double e = d + 1e-6;
    std::vector<char> marked(n, 0);
    for (std::size_t i = n - 1; i >= 1; --i) {
        const CGeoPoint3d& p = m_points[i];
        const CGeoPoint3d lo(p.x - e, p.y - e, p.z - e);
        // Only points before i are candidates, and none that sorts before lo can be within d, so
        // the scan starts there. Point 0 has no predecessor and is never marked.
        auto it = std::lower_bound(m_points.begin(), m_points.begin() + i, lo, m_lessThan);
        for (; it != m_points.begin() + i; ++it) {
            if (within(CalcDist2(*it, p), d)) {
                marked[i] = 1;
                break;
            }
        }
    }
    // Compacts in place and keeps the order; kept never runs ahead of i, so no unread point is
    // overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!marked[i])
            m_points[kept++] = m_points[i];
    m_points.resize(kept);
    m_pointCount = kept;
}

void CGeoPointSetsBase::uniquePoint(const CGeoTol& tol)
{
    AlgorithmAdapterConnection adapter;
    std::vector<CGeoPoint3d> pts = m_points;
    // The adapter works on a copy, so a result of zero leaves the stored points untouched.
    if (adapterDeduplication(adapter.context(), pts, tol) == 0)
        return;
    m_points.swap(pts);
    m_pointCount = m_points.size();
}

// Adds p unless a stored point lies within d; the stored point then wins and the set does not
// change. Only the stretch of the order between lo and hi has to be checked, since a point within
// d has each coordinate within d.
void CGeoPointSetsBase::appendPoint(const CGeoPoint3d& p, double d)
{
    const double e = d + 1e-6;
    const CGeoPoint3d lo(p.x - e, p.y - e, p.z - e);
    const CGeoPoint3d hi(p.x + e, p.y + e, p.z + e);
    auto first = std::lower_bound(m_points.begin(), m_points.end(), lo, m_lessThan);
    auto last = std::upper_bound(first, m_points.end(), hi, m_lessThan);
    for (auto it = first; it != last; ++it)
        if (within(CalcDist2(*it, p), d))
            return;
    // Not near any candidate: insert at its place in the order.
    auto at = std::upper_bound(m_points.begin(), m_points.end(), p, m_lessThan);
    // The place after any equivalent points keeps the vector sorted without another sort. The
    // insertion shifts the tail, so earlier indices and iterators may no longer hold.
    m_points.insert(at, p);
    m_pointCount = m_points.size();
    m_extents.addPoint(p);
}

void CGeoPointSetsBase::appendPoints(const std::vector<CGeoPoint3d>& points, double d)
{
    for (const CGeoPoint3d& p : points) {
        appendPoint(p, d);
        // This also widens the box by points that appendPoint turned away as near duplicates.
        m_extents.addPoint(p);
    }
}

// Returns the index of the first match in sort order, which need not be the nearest, or -1 if
// there is none. The index holds only until the set is changed.
int64_t CGeoPointSetsBase::findNear(const CGeoPoint3d& q, double d) const
{
    const double e = d + 1e-6;
    const CGeoPoint3d lo(q.x - e, q.y - e, 0.0);
    const CGeoPoint3d hi(q.x + e, q.y + e, 0.0);
    auto first = std::lower_bound(m_points.begin(), m_points.end(), lo, m_lessThan);
    // In the 3D order the slab runs to the last point not above (x + e, y + e)
    // in x and y; z plays no part in the bound.
    for (auto it = first; it != m_points.end(); ++it) {
        // x is the leading sort key, so no later point can come back into reach.
        if (it->x > hi.x)
            break;
        if (within(CalcDist2(*it, q), d))
            return it - m_points.begin();
    }
    return -1;
}

double CGeoPointSetsBase::closestPair(bool planOnly) const
{
    if (m_points.size() < 2)
        return DBL_MAX;
    // The search needs the points sorted by x; a copy is sorted so that the set's own order stays
    // intact.
    std::vector<CGeoPoint3d> xs = m_points;
    std::sort(xs.begin(), xs.end(),
              [](const CGeoPoint3d& a, const CGeoPoint3d& b) { return coordLess(a.x, b.x); });
    auto dist = [planOnly](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        const double dx = a.x - b.x, dy = a.y - b.y, dz = planOnly ? 0.0 : a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    return closestIn(xs, 0, static_cast<std::ptrdiff_t>(xs.size()) - 1, dist);
}

// Method 0 selects GrahamScanHori, 2 melkman and any other number GrahamScan. The hull is cleared
// first, so after a failure it is empty and does not hold an old outline.
bool CGeoPointSetsBase::convexHull(CGeoPolyline3d& hull, unsigned int method)
{
    hull.clear();
    CGeoConvexHull scan(m_points);
    std::vector<CGeoPoint3d> out;
    bool ok = false;
    if (method == 0)
        ok = scan.GrahamScanHori(out);
    else if (method == 2)
        ok = scan.melkman(out);
    else
        ok = scan.GrahamScan(out);
    if (!ok)
        return false;
    hull.setControlPoints(out);
    hull.setClosed(true);
    return true;
}

bool CGeoPointSetsBase::boundary(CGeoPolyline3d& result)
{
    CGeoTriangleTopology mesh;
    if (!meshEngine().triangulatePoints(m_points, mesh))
        return false;
    std::vector<CGeoPolyline3d> lines;
    if (!meshEngine().borderLines(mesh, lines) || lines.empty())
        return false;
    // The strict comparison keeps the first of several lines with equally many points. result is
    // not touched until one has been chosen.
    std::size_t best = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].numControlPoints() > lines[best].numControlPoints())
            best = i;
    result = lines[best];
    result.setClosed(true);
    return true;
}

// Shifts the points by minus the centre of the box and returns the translation that takes them
// back. With the centre at (10, 20, 0), the point (12, 20, 0) becomes (2, 0, 0).
CGeoMatrix3d CGeoPointSetsBase::transformToCenter()
{
    const CGeoPoint3d c = m_extents.centrePoint();
    CGeoMatrix3d m;
    m.setTranslation(CGeoVector3d(c.x, c.y, c.z));
    // The inverse is the same for every point: it is made once, before the
    // loop, and exactly: the negated translation. (An elimination with full
    // pivoting would pivot on the translation itself and round it, half a
    // nanometre at survey coordinates.)
    CGeoMatrix3d back;
    back.setTranslation(CGeoVector3d(-c.x, -c.y, -c.z));
    // Bounds from the list's size; each iteration moves its own point.
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(m_points.size());
    CGeoPoint3d* pts = m_points.data();
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (std::ptrdiff_t i = 0; i < n; ++i)
        pts[i].setToProduct(back, pts[i]);
    return m;
}

CGeoPointSets2d::CGeoPointSets2d() : CGeoPointSetsBase(&lessXY) {}
CGeoPointSets2d::~CGeoPointSets2d() = default;

// Leaving z out makes the inherited duplicate and nearness tests work in plan: points at different
// heights over one spot are at distance 0.
double CGeoPointSets2d::CalcDist2(const CGeoPoint3d& a, const CGeoPoint3d& b) const
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// z is written only on a hit. If several points share the spot, the height is that of the first in
// the set's order.
bool CGeoPointSets2d::IsExistPt2D(double x, double y, double& z, double d) const
{
    const int64_t i = findNear(CGeoPoint3d(x, y, 0.0), d);
    if (i < 0)
        return false;
    z = points()[static_cast<std::size_t>(i)].z;
    return true;
}

CGeoPointSets3d::CGeoPointSets3d() : CGeoPointSetsBase(&lessXYZ) {}
CGeoPointSets3d::CGeoPointSets3d(const std::vector<CGeoPoint3d>& points)
    : CGeoPointSetsBase(&lessXYZ)
{
    setPoints(points);
}
CGeoPointSets3d::~CGeoPointSets3d() = default;

double CGeoPointSets3d::CalcDist2(const CGeoPoint3d& a, const CGeoPoint3d& b) const
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool CGeoPointSets3d::IsExistPt3D(double x, double y, double& z, double d) const
{
    const int64_t i = findNear(CGeoPoint3d(x, y, 0.0), d);
    if (i < 0)
        return false;
    z = points()[static_cast<std::size_t>(i)].z;
    return true;
}

double CGeoPointSets3d::getMindistance() const { return closestPair(false); }
double CGeoPointSets3d::getMindistanceByXOY() const { return closestPair(true); }

} // namespace Vask
