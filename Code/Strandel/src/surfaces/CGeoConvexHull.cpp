/*
 * Builds convex hulls of a point set in plan, carrying z along unchecked. set() keeps the points
 * sorted by y, then x, without exact repeats, and three scans work from that list: GrahamScan
 * reorders it by angle in place, GrahamScanHori hands a copy to the chain code, and melkman sorts
 * it again before use. Turns are decided by orient, except in the interior filter and the chain,
 * which compute cross products themselves and compare them with margins.
 */
#include "CGeoConvexHull.h"

#include "CGeoPolyline3d.h"
#include "GeoCompare.h"
#include "GeoPredicatesExact.h"
#include "HullChain.h"

#include <algorithm>
#include <cmath>

namespace Vask {

// One value shared by all hull objects: every GrahamScan that gets past its size check overwrites
// it with its pivot.
CGeoPoint3d CGeoConvexHull::mPntmin;

namespace {

int orient(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
{
    return exact::orient2d(a.x, a.y, b.x, b.y, c.x, c.y);
}

bool yThenXLess(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    if (coordLess(a.y, b.y))
        return true;
    if (coordLess(b.y, a.y))
        return false;
    return coordLess(a.x, b.x);
}

double planDistSqrd(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

namespace hull {

// Thins large sets before the chain is built. The eight extreme points span a polygon inside the
// hull, so whatever lies well within it cannot be a hull corner. The remaining points keep their
// order.
void dropInterior(std::vector<CGeoPoint3d>& points, double pointTol)
{
    if (points.size() < 256)
        return;
    // Extreme points along the directions at 0, 45, ..., 315 degrees from
    // straight down, in counter-clockwise order.
    static const double dirs[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                      {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    std::size_t best[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double bestValue[8];
    for (int k = 0; k < 8; ++k)
        bestValue[k] = -HUGE_VAL;
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CGeoPoint3d& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return; // leave unusual input to the full scan
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        for (int k = 0; k < 8; ++k) {
            const double v = dirs[k][0] * p.x + dirs[k][1] * p.y;
            if (v > bestValue[k]) {
                bestValue[k] = v;
                best[k] = i;
            }
        }
    }
    std::vector<CGeoPoint3d> poly;
    for (int k = 0; k < 8; ++k) {
        const CGeoPoint3d& p = points[best[k]];
        // One point is often extreme in neighbouring directions. A repeat would make an edge of
        // zero length, whose cross product is never above the margin, and then no point would be
        // dropped.
        if (poly.empty() || poly.back().x != p.x || poly.back().y != p.y)
            poly.push_back(p);
    }
    while (poly.size() > 1 && poly.front().x == poly.back().x && poly.front().y == poly.back().y)
        poly.pop_back();
    if (poly.size() < 3)
        return;
    // A point is dropped only when it lies inside every edge by more than a
    // margin that covers the point tolerance and the rounding of the test.
    const double scale = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY),
                                   std::fabs(maxY), maxX - minX, maxY - minY});
    // With a tolerance of 0.001 and coordinates up to 1000 this is 0.008 + 0.000001.
    const double margin = 8.0 * pointTol + 1e-9 * scale;
    const std::size_t m = poly.size();
    std::vector<double> ex(m), ey(m), elen(m);
    for (std::size_t k = 0; k < m; ++k) {
        const CGeoPoint3d& a = poly[k];
        const CGeoPoint3d& b = poly[(k + 1) % m];
        ex[k] = b.x - a.x;
        ey[k] = b.y - a.y;
        elen[k] = std::sqrt(ex[k] * ex[k] + ey[k] * ey[k]);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CGeoPoint3d& p = points[i];
        bool inside = true;
        for (std::size_t k = 0; k < m && inside; ++k) {
            const CGeoPoint3d& a = poly[k];
            const double cross = ex[k] * (p.y - a.y) - ey[k] * (p.x - a.x);
            // The cross product is distance times edge length, so the margin is scaled by that
            // length instead of dividing.
            inside = cross > margin * elen[k];
        }
        // kept never runs ahead of i, so compacting in place overwrites only points already
        // examined.
        if (!inside)
            points[kept++] = p;
    }
    points.resize(kept);
}

// Takes the points by value because it thins and reorders them. Returns the number left after
// that; below 2, out is not written. The chain depends on the sorted order present after
// pointSimilarity2d.
std::size_t monotoneChain(std::vector<CGeoPoint3d> points, const CGeoTol& tol,
                          std::vector<CGeoPoint3d>& out, bool& collinear)
{
    collinear = false;
    dropInterior(points, tol.equalPoint());
    pointSimilarity2d(points, tol);
    const std::size_t n = points.size();
    if (n < 2)
        return n;
    const double eqP = tol.equalPoint();
    // Drops b on a right turn, or on a nearly straight line when p steps back from b. With a (0,
    // 0) and b (2, 0), p (1, 0) gives dot = -2 and drops b, while p (3, 0) keeps it, so points
    // along a straight side stay.
    auto popIt = [&](const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& p) {
        const double cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
        const double dot = (p.y - b.y) * (b.y - a.y) + (p.x - b.x) * (b.x - a.x);
        return cross < -1e-10 || (cross <= 1e-10 && dot < -eqP);
    };
    std::vector<std::size_t> stack;
    stack.reserve(n + 1);
    stack.push_back(0);
    stack.push_back(1);
    for (std::size_t j = 2; j < n; ++j) {
        while (stack.size() >= 2 &&
               popIt(points[stack[stack.size() - 2]], points[stack.back()], points[j]))
            stack.pop_back();
        stack.push_back(j);
    }
    std::vector<char> used(n, 0);
    // Starts at 1 so that point 0 remains unused: the backward pass must reach it again to close
    // the ring and check the last turns.
    for (std::size_t k = 1; k < stack.size(); ++k)
        used[stack[k]] = 1;
    for (std::size_t j = n; j-- > 0;) {
        if (used[j])
            continue;
        while (stack.size() >= 2 &&
               popIt(points[stack[stack.size() - 2]], points[stack.back()], points[j]))
            stack.pop_back();
        stack.push_back(j);
    }
    stack.pop_back(); // the closing repeat of point 0
    out.clear();
    out.reserve(stack.size());
    for (std::size_t k : stack)
        out.push_back(points[k]);
    // One line: every point lies exactly on the line through the first and
    // the last point of the sorted list.
    collinear = true;
    const CGeoPoint3d& a = points.front();
    const CGeoPoint3d& b = points.back();
    for (const CGeoPoint3d& p : points) {
        if (orient(a, b, p) != 0) {
            collinear = false;
            break;
        }
    }
    if (collinear)
        out = points;
    return n;
}

// Expects a counter-clockwise ring; a clockwise convex one would lose every point. Straight
// corners go too. Dropping a corner changes its neighbours' turns, hence the repeated passes,
// which end because each changing pass shortens the ring. Fewer than three points may remain.
void removeNonConvex(std::vector<CGeoPoint3d>& ring)
{
    bool changed = true;
    while (changed && ring.size() >= 3) {
        changed = false;
        std::vector<CGeoPoint3d> kept;
        kept.reserve(ring.size());
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (orient(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]) > 0)
                kept.push_back(ring[i]);
            else
                changed = true;
        }
        ring.swap(kept);
    }
}

} // namespace hull

CGeoConvexHull::CGeoConvexHull(const std::vector<CGeoPoint2d>& points) { set(points); }

CGeoConvexHull::CGeoConvexHull(const std::vector<CGeoPoint3d>& points) { set(points); }

CGeoConvexHull& CGeoConvexHull::set(const std::vector<CGeoPoint3d>& points)
{
    m_points = points;
    std::stable_sort(m_points.begin(), m_points.end(), yThenXLess);
    // Only exact x, y repeats are removed. The first of each run stays and supplies the z.
    auto last = std::unique(
        m_points.begin(), m_points.end(),
        [](const CGeoPoint3d& a, const CGeoPoint3d& b) { return a.x == b.x && a.y == b.y; });
    m_points.erase(last, m_points.end());
    return *this;
}

CGeoConvexHull& CGeoConvexHull::set(const std::vector<CGeoPoint2d>& points)
{
    std::vector<CGeoPoint3d> lifted;
    pointsTo3D(points, lifted);
    return set(lifted);
}

bool CGeoConvexHull::GrahamScan(std::vector<CGeoPoint3d>& hull)
{
    const std::size_t n = m_points.size();
    if (n < 2)
        return false;
    // Pivot: smallest y, then smallest x; after set() that is the first point.
    std::size_t pivot = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (yThenXLess(m_points[i], m_points[pivot]))
            pivot = i;
    std::swap(m_points[0], m_points[pivot]);
    const CGeoPoint3d m = m_points[0];
    mPntmin = m;
    // Sorts counter-clockwise around the pivot, nearer points first within one direction. No point
    // lies below the pivot, so the directions span at most half a turn and the turn sign gives a
    // consistent order.
    std::sort(m_points.begin() + 1, m_points.end(),
              [&m](const CGeoPoint3d& a, const CGeoPoint3d& b) {
                  const int o = orient(m, a, b);
                  if (o != 0)
                      return o > 0;
                  return planDistSqrd(m, a) < planDistSqrd(m, b);
              });
    // The points of the last direction are walked from far to near.
    std::size_t j = 0;
    for (std::size_t i = n - 1; i >= 2; --i) {
        if (orient(m, m_points[i - 1], m_points[i]) != 0)
            break;
        ++j;
    }
    // The closing side runs back to the pivot, so its points must come far to near. Distances 1,
    // 2, 3 give j = 2 and become 3, 2, 1; in the old order, reaching the far point would pop the
    // nearer ones.
    if (j >= 1)
        std::reverse(m_points.end() - static_cast<std::ptrdiff_t>(j + 1), m_points.end());
    std::vector<CGeoPoint3d> out;
    out.reserve(n);
    out.push_back(m_points[0]);
    out.push_back(m_points[1]);
    for (std::size_t i = 2; i < n; ++i) {
        const CGeoPoint3d& p = m_points[i];
        // Only a strict right turn pops, so points on straight sides stay in the ring.
        while (out.size() >= 2 && orient(out[out.size() - 2], out.back(), p) < 0)
            out.pop_back();
        out.push_back(p);
    }
    hull.swap(out);
    return true;
}

bool CGeoConvexHull::GrahamScan(std::vector<CGeoPoint2d>& hull)
{
    std::vector<CGeoPoint3d> h3;
    if (!GrahamScan(h3))
        return false;
    pointsTo2D(h3, hull);
    return !hull.empty();
}

bool CGeoConvexHull::GrahamScanHori(std::vector<CGeoPoint3d>& hull)
{
    if (m_points.size() < 2)
        return false;
    std::vector<CGeoPoint3d> out;
    bool collinear = false;
    if (hull::monotoneChain(m_points, CGeoContext::gTol, out, collinear) < 2)
        return false;
    // For a single line the chain returns the whole sorted list; the hull is reduced to its two
    // ends.
    if (collinear)
        out = {out.front(), out.back()};
    hull.swap(out);
    return true;
}

bool CGeoConvexHull::melkman(std::vector<CGeoPoint3d>& hull)
{
    hull.clear();
    const std::size_t n = m_points.size();
    if (n < 3)
        return false;
    // An earlier GrahamScan may have left the list in angular order. The scan below needs a path
    // that does not cross itself, which the sorted order provides.
    std::stable_sort(m_points.begin(), m_points.end(), yThenXLess);
    const std::vector<CGeoPoint3d>& P = m_points;
    std::size_t i = 1;
    // Skips the leading points on one line, so that P[0], P[i] and P[i + 1] form a real triangle
    // to start from.
    while (i + 1 < n && orient(P[0], P[i], P[i + 1]) == 0)
        ++i;
    if (i + 1 >= n) {
        // Every point on one line: its two end points.
        hull = {P.front(), P.back()};
        return true;
    }
    // Room to grow both ways from the middle: at most n - 3 points follow the first triangle, so b
    // stays at 3 or above and t at 2n or below.
    std::vector<CGeoPoint3d> D(2 * n + 2);
    std::ptrdiff_t b = static_cast<std::ptrdiff_t>(n);
    std::ptrdiff_t t = b + 3;
    D[b] = P[i + 1];
    D[b + 1] = P[0];
    D[b + 2] = P[i];
    D[b + 3] = P[i + 1];
    // Makes the start counter-clockwise. From here on D[b] and D[t] hold the same point, and the
    // entries between them run counter-clockwise.
    if (orient(P[0], P[i], P[i + 1]) < 0)
        std::swap(D[b + 1], D[b + 2]);
    for (std::size_t k = i + 2; k < n; ++k) {
        const CGeoPoint3d& p = P[k];
        // A point left of both edges that meet at the shared end point is already inside the hull.
        if (orient(D[b], D[b + 1], p) > 0 && orient(D[t - 1], D[t], p) > 0)
            continue;
        // Popping on zero as well removes points on straight sides, so only true corners remain,
        // unlike in GrahamScan.
        while (t - b > 1 && orient(D[b], D[b + 1], p) <= 0)
            ++b;
        D[--b] = p;
        while (t - b > 1 && orient(D[t - 1], D[t], p) <= 0)
            --t;
        D[++t] = p;
    }
    // Leaves out D[t], which repeats D[b].
    hull.assign(D.begin() + b, D.begin() + t);
    return !hull.empty();
}

} // namespace Vask
