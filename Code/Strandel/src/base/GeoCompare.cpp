/*
 * Compares numbers and points within tolerances, and uses that to search, de-duplicate, merge and
 * thin point lists. The pointSimilarity functions sort their list and hand it to keepDistinct(),
 * so the input order is lost. pointsMerge() instead adds to a list that is already in plan order
 * and keeps it so. pointFilter() thins large clouds with a grid, and the last two functions
 * convert between 2D and 3D.
 */
#include "GeoCompare.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

namespace Vask {

namespace {

// Exact x-then-y order of plan positions.
inline bool planLess(double ax, double ay, double bx, double by)
{
    if (coordLess(ax, bx))
        return true;
    if (coordLess(bx, ax))
        return false;
    return coordLess(ay, by);
}

// A zero tolerance means exact equality, which the strict distance test would deny even to
// identical points.
inline bool planEqual(double ax, double ay, double bx, double by, double t)
{
    if (t == 0.0)
        return ax == bx && ay == by;
    const double dx = ax - bx, dy = ay - by;
    return std::sqrt(dx * dx + dy * dy) < t;
}

// De-duplication pass over a list sorted in exact lexicographic order: every
// element that is equal within tolerance to an element kept before it is
// dropped.  Kept elements are compared through a sliding window of those
// whose x lies within twice the tolerance, indexed by y, so that clusters
// whose coordinates interleave in the sorted order still merge.
template <typename T, typename Equal>
void keepDistinct(std::vector<T>& points, double t, Equal equal)
{
    if (points.size() < 2)
        return;
    // Written as a negation so that a NaN tolerance also lands here.
    if (!(t > 0.0)) {
        // Only exact repeats are equal: they are neighbours in the sorted list.
        std::size_t kept = 0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (!equal(points[kept], points[i]))
                points[++kept] = points[i];
        }
        points.resize(kept + 1);
        return;
    }
    // Equal points lie less than t apart, so a reach of 2t on each axis misses none and leaves
    // room for rounding.
    const double w = 2.0 * t;
    std::multimap<double, std::size_t> windowByY; // y -> index into `kept`
    std::deque<std::multimap<double, std::size_t>::iterator> windowOrder;
    std::vector<T> kept;
    kept.reserve(points.size());
    for (const T& p : points) {
        // A NaN key would break the ordering of the multimap, so such points bypass the window.
        if (!(p.x == p.x) || !(p.y == p.y)) { // NaN: equal to nothing
            kept.push_back(p);
            continue;
        }
        // x only grows along the sorted list, so entries that fall behind can't match any later
        // point. Multimap iterators survive other insertions and erasures, which lets the deque
        // hold them.
        while (!windowOrder.empty() && kept[windowOrder.front()->second].x < p.x - w) {
            windowByY.erase(windowOrder.front());
            windowOrder.pop_front();
        }
        bool duplicate = false;
        for (auto it = windowByY.lower_bound(p.y - w);
             it != windowByY.end() && it->first <= p.y + w; ++it) {
            // Only kept elements are compared, so matches don't chain: with t = 1 and x = 0, 0.6,
            // 1.2 on one line, 0.6 is dropped but 1.2 stays.
            if (equal(kept[it->second], p)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            continue;
        kept.push_back(p);
        windowOrder.push_back(windowByY.emplace(p.y, kept.size() - 1));
    }
    points.swap(kept);
}

} // namespace

int CompDouble(double a, double b, double tol)
{
    // The exact test comes first so that equal infinities, whose difference is NaN, and a zero
    // tolerance still give 0.
    if (a == b || std::fabs(a - b) < tol)
        return 0;
    return a > b ? 1 : -1;
}

// Below magnitude 1 the difference must also be small relative to the larger value. With tol
// 0.001, 0.5 and 0.5002 are equal, but 0.0004 and 0.0002 are not, since their ratio is 0.5. A zero
// operand skips the ratio, which would come out as 1.
int compareDouble(double a, double b, double tol)
{
    if (a == b)
        return 0;
    const double diff = std::fabs(a - b);
    if (diff < tol) {
        if (a == 0.0 || b == 0.0)
            return 0;
        const double m = std::max(std::fabs(a), std::fabs(b));
        if (m >= 1.0)
            return 0;
        if (diff / m < tol)
            return 0;
    }
    return a > b ? 1 : -1;
}

bool pointFind(const std::vector<CGeoPoint3d>& points, const CGeoPoint3d& p, const CGeoTol& tol)
{
    for (const CGeoPoint3d& q : points) {
        if (q.isEqualTo(p, tol))
            return true;
    }
    return false;
}

bool pointFind(const std::vector<CGeoPoint2d>& points, const CGeoPoint2d& p, const CGeoTol& tol)
{
    for (const CGeoPoint2d& q : points) {
        if (q.isEqualTo(p, tol))
            return true;
    }
    return false;
}

// Matches on x and y alone and returns the height of the first match; z is untouched when there is
// none.
bool pointFind(const std::vector<CGeoPoint3d>& points, const CGeoPoint2d& p, double& z,
               const CGeoTol& tol)
{
    const double t = tol.equalPoint();
    for (const CGeoPoint3d& q : points) {
        if (planEqual(q.x, q.y, p.x, p.y, t)) {
            z = q.z;
            return true;
        }
    }
    return false;
}

void pointSimilarity(std::vector<CGeoPoint2d>& points, const CGeoTol& tol)
{
    if (points.size() < 2)
        return;
    std::sort(points.begin(), points.end(), &CGeoPoint2d::lexicographicLess);
    keepDistinct(points, tol.equalPoint(), [&tol](const CGeoPoint2d& kept, const CGeoPoint2d& p) {
        return p.isEqualTo(kept, tol);
    });
}

void pointSimilarity(std::vector<CGeoPoint3d>& points, const CGeoTol& tol)
{
    if (points.size() < 2)
        return;
    std::sort(points.begin(), points.end(), &CGeoPoint3d::lexicographicLess);
    keepDistinct(points, tol.equalPoint(), [&tol](const CGeoPoint3d& kept, const CGeoPoint3d& p) {
        return p.isEqualTo(kept, tol);
    });
}

void pointSimilarity(std::vector<CGeoVertex3d>& points, const CGeoTol& tol)
{
    if (points.size() < 2)
        return;
    // Position alone decides the order and std::sort is not stable, so which of several vertices
    // at one position survives is unspecified.
    std::sort(points.begin(), points.end(), [](const CGeoVertex3d& a, const CGeoVertex3d& b) {
        return CGeoPoint3d::lexicographicLess(a, b);
    });
    keepDistinct(points, tol.equalPoint(), [&tol](const CGeoVertex3d& kept, const CGeoVertex3d& p) {
        return p.isEqualTo(kept, tol);
    });
}

void pointSimilarity(const std::vector<CGeoPoint3d>& in, std::vector<CGeoPoint3d>& out,
                     const CGeoTol& tol)
{
    out.clear();
    if (in.size() < 2)
        return;
    out = in;
    pointSimilarity(out, tol);
}

// Sorting by z last means that, of points with identical x and y, the lowest is kept: heights 5
// and 2 leave 2.
void pointSimilarity2d(std::vector<CGeoPoint3d>& points, const CGeoTol& tol)
{
    if (points.size() < 2)
        return;
    std::sort(points.begin(), points.end(), &CGeoPoint3d::lexicographicLess);
    const double t = tol.equalPoint();
    keepDistinct(points, t, [t](const CGeoPoint3d& kept, const CGeoPoint3d& p) {
        return planEqual(kept.x, kept.y, p.x, p.y, t);
    });
}

// target must already be in x-then-y order, since both searches are binary; every insertion keeps
// that order. source must be another vector, because target grows during the loop. Points added
// from source also count as present for later ones.
void pointsMerge(std::vector<CGeoPoint3d>& target, const std::vector<CGeoPoint3d>& source,
                 const CGeoTol& tol)
{
    const double d = tol.equalPoint();
    const double dd = d * d;
    const double g = CGeoContext::gTol.equalPoint();
    auto xyLess = [](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        return planLess(a.x, a.y, b.x, b.y);
    };
    for (const CGeoPoint3d& p : source) {
        if (target.empty()) {
            target.push_back(p);
            continue;
        }
        const CGeoPoint3d low(p.x - d, p.y - d, 0.0);
        const CGeoPoint3d high(p.x + d, p.y + d, 0.0);
        auto lower = std::lower_bound(target.begin(), target.end(), low, xyLess);
        if (lower == target.end()) {
            target.push_back(p);
            continue;
        }
        auto upper = std::upper_bound(lower, target.end(), high, xyLess);
        // The element at upper lies beyond high and therefore after p, so including it ensures
        // that an insertion place is found whenever one exists before the end.
        auto last = upper == target.end() ? target.end() : upper + 1;
        bool present = false;
        auto insertAt = target.end();
        bool insertFound = false;
        for (auto it = lower; it != last; ++it) {
            const double dx = it->x - p.x, dy = it->y - p.y;
            // Squared distances are compared, with the global tolerance as slack on the squares:
            // for d = 0.1 and g = 0.001, anything under 0.011 counts as present.
            if (CompDouble(dx * dx + dy * dy, dd, g) <= 0) {
                present = true;
                break;
            }
            if (!insertFound && xyLess(p, *it)) {
                insertAt = it;
                insertFound = true;
            }
        }
        if (present)
            continue;
        if (insertFound)
            target.insert(insertAt, p);
        else
            target.push_back(p);
    }
}

// Up to 3000 points pass unchanged. A larger cloud is cut to one point per occupied cell, or left
// alone with a false result when either side exceeds 50000.
bool pointFilter(std::vector<CGeoPoint3d>& points)
{
    const std::size_t n = points.size();
    if (n <= 3000)
        return true;

    double xmin = points[0].x, xmax = points[0].x, ymin = points[0].y, ymax = points[0].y;
    for (const CGeoPoint3d& p : points) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    if (!(xmax - xmin <= 50000.0) || !(ymax - ymin <= 50000.0))
        return false;

    // The added 0.1 keeps both sides positive for a flat cloud, so no ratio or cell size divides
    // by zero.
    const double W = xmax - xmin + 0.1;
    const double H = ymax - ymin + 0.1;
    // Aims at about 2000 nearly square cells. For W = 400 and H = 100, r is 4, t is 22 and u is
    // 88, giving 88 columns by 22 rows, or 1936 cells.
    const double r = std::max(W, H) / std::min(W, H);
    // Very elongated clouds would get no cell across: keep at least one.
    double t = std::max(1.0, std::trunc(std::sqrt(2000.0 / r)));
    double u = std::max(1.0, std::trunc(t * r));
    double columns = W >= H ? u : t;
    double rows = W >= H ? t : u;

    // Grid cell of every point as (cell key, point index).
    std::vector<std::pair<int64_t, std::size_t>> cells(n);
    auto fillCells = [&](double cols, double rws) {
        const double cw = W / cols, ch = H / rws;
        const int64_t maxX = static_cast<int64_t>(cols) - 1, maxY = static_cast<int64_t>(rws) - 1;
        for (std::size_t i = 0; i < n; ++i) {
            int64_t ix = static_cast<int64_t>(std::trunc((points[i].x - xmin) / cw));
            int64_t iy = static_cast<int64_t>(std::trunc((points[i].y - ymin) / ch));
            ix = std::min(std::max<int64_t>(ix, 0), maxX);
            iy = std::min(std::max<int64_t>(iy, 0), maxY);
            cells[i] = {ix * static_cast<int64_t>(rws) + iy, i};
        }
        // Groups points by cell and puts the one with the lowest x, then y, first, which is the
        // one kept below.
        std::sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            const CGeoPoint3d& pa = points[a.second];
            const CGeoPoint3d& pb = points[b.second];
            return planLess(pa.x, pa.y, pb.x, pb.y);
        });
        std::size_t occupied = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i == 0 || cells[i].first != cells[i - 1].first)
                ++occupied;
        }
        return occupied;
    };

    // Refine until at least 1000 cells are occupied.  A cloud with fewer
    // distinct positions never gets there: the refinement stops when the grid
    // no longer separates more points or reaches its size bound.
    const double maxSide = 1u << 20;
    // The first round uses the grid as computed. With k = 250 occupied cells s becomes 0.25, so
    // each side doubles; rounding up makes a side grow even when k is just short of 1000. cells
    // holds the grid of the last round when the loop ends.
    double s = 1.0;
    for (int round = 0; round < 64; ++round) {
        columns = std::min(maxSide, std::ceil(columns / std::sqrt(s)));
        rows = std::min(maxSide, std::ceil(rows / std::sqrt(s)));
        const std::size_t k = fillCells(columns, rows);
        if (k >= 1000 || (columns >= maxSide && rows >= maxSide))
            break;
        s = static_cast<double>(k) * 0.001;
    }

    std::vector<CGeoPoint3d> kept;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0 || cells[i].first != cells[i - 1].first)
            kept.push_back(points[cells[i].second]);
    }
    points.swap(kept);
    return true;
}

bool pointsTo2D(const std::vector<CGeoPoint3d>& in, std::vector<CGeoPoint2d>& out)
{
    out.clear();
    out.resize(in.size());
    // out already has its full size, so each iteration writes its own element and threads share no
    // writes.
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(in.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (std::ptrdiff_t i = 0; i < n; ++i)
        out[i] = CGeoPoint2d(in[i].x, in[i].y);
    return true;
}

// Heights are set to 0, so a trip through pointsTo2D() and back loses z.
bool pointsTo3D(const std::vector<CGeoPoint2d>& in, std::vector<CGeoPoint3d>& out)
{
    out.clear();
    out.resize(in.size());
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(in.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (std::ptrdiff_t i = 0; i < n; ++i)
        out[i] = CGeoPoint3d(in[i].x, in[i].y, 0.0);
    return true;
}

} // namespace Vask
