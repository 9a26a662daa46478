#include "FaceContact.h"
#include "GeoParallel.h"
#include "WeldCellHash.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <omp.h>

namespace Vask {

namespace {

double dot(const CGeoVector3d& a, const CGeoVector3d& b) { return a.dotProduct(b); }

// a x b without crossOf's care for the signs of zeros.
CGeoVector3d plainCross(const CGeoVector3d& a, const CGeoVector3d& b)
{
    return CGeoVector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double norm1(const CGeoVector3d& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

double largestOf(const CGeoPoint3d& p)
{
    return std::max(std::max(std::fabs(p.x), std::fabs(p.y)), std::fabs(p.z));
}

// Coordinates of at most this and lengths of at least kShortest keep
// overflow and underflow out of clearOfAnEdge's sums.
constexpr double kLargest = 1e40;
constexpr double kShortest = 1e-30;

// Closest distance between segments p0-p1 and q0-q1.
double segmentDistance(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& q0,
                       const CGeoPoint3d& q1)
{
    const CGeoVector3d d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    double s = 0.0, t = 0.0;
    if (a <= 0.0 && e <= 0.0)
        return std::sqrt(r.lengthSqrd());
    if (a <= 0.0) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = dot(d1, r);
        if (e <= 0.0) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = dot(d1, d2);
            const double denom = a * e - b * b;
            s = denom > 0.0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    const CGeoPoint3d cp = p0 + d1 * s;
    const CGeoPoint3d cq = q0 + d2 * t;
    return std::sqrt(cp.distanceToSqrd(cq));
}

// Whether segments p0-p1 and q0-q1 lie apart along an axis by more than tol
// and than segmentDistance's rounding: its closest points lie within the
// segments' ranges on each axis but for a few units in the last place of
// the largest coordinate, so the distance it gives then exceeds tol too.
bool apartAlongAnAxis(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& q0,
                      const CGeoPoint3d& q1, double tol)
{
    const double p[2][3] = {{p0.x, p0.y, p0.z}, {p1.x, p1.y, p1.z}};
    const double q[2][3] = {{q0.x, q0.y, q0.z}, {q1.x, q1.y, q1.z}};
    for (unsigned c = 0; c < 3; ++c) {
        const double pLo = std::min(p[0][c], p[1][c]), pHi = std::max(p[0][c], p[1][c]);
        const double qLo = std::min(q[0][c], q[1][c]), qHi = std::max(q[0][c], q[1][c]);
        const double gap = std::max(qLo - pHi, pLo - qHi);
        const double big = std::max(std::max(std::fabs(pLo), std::fabs(pHi)),
                                    std::max(std::fabs(qLo), std::fabs(qHi)));
        if (gap > tol * (1.0 + 1e-12) + 1e-13 * big)
            return true;
    }
    return false;
}

// The grid both welds file points by: cells of twice the tolerance. A point
// within tolerance of p lies in p's cell or, along each axis, in the
// neighbour on the side p is nearer to (eight cells in all).
struct WeldGrid {
    explicit WeldGrid(const CGeoTol& t) : cell(std::max(2.0 * t.equalPoint(), 1e-300)) {}

    std::array<double, 3> cellOf(const CGeoPoint3d& p) const
    {
        return {std::floor(p.x / cell), std::floor(p.y / cell), std::floor(p.z / cell)};
    }

    // -1 or 1 along each axis: the neighbour of cell c that p is nearer to.
    std::array<double, 3> nearerSide(const CGeoPoint3d& p, const std::array<double, 3>& c) const
    {
        return {p.x / cell - c[0] < 0.5 ? -1.0 : 1.0, p.y / cell - c[1] < 0.5 ? -1.0 : 1.0,
                p.z / cell - c[2] < 0.5 ? -1.0 : 1.0};
    }

    double cell;
};

} // namespace

TriangleEdges::TriangleEdges(const CGeoTriangle3d& t)
    : m_n(crossOf(t.B() - t.A(), t.C() - t.A())),
      m_len(0.0),
      m_el{0.0, 0.0, 0.0}
{
    const double nn = m_n.lengthSqrd();
    if (!(nn > 0.0))
        return; // no area: m_len stays 0, and holds answers no
    m_len = std::sqrt(nn);
    for (unsigned k = 0; k < 3; ++k)
        m_el[k] = lengthOf(t[(k + 1) % 3] - t[k]);
    for (unsigned k = 0; k < 3; ++k)
        m_big = std::max(m_big, largestOf(t[k]));
    if (!(m_len >= kShortest) || !(m_big <= kLargest))
        return;
    for (unsigned k = 0; k < 3; ++k) {
        const CGeoPoint3d& o = t[k];
        m_in[k] = plainCross(m_n, t[(k + 1) % 3] - o);
        m_scale[k] = m_len * m_el[k];
        // The third corner on the inner side by more than the rounding of
        // its side (see clearOfAnEdge).
        const CGeoVector3d w = t[(k + 2) % 3] - o;
        m_usable[k] = m_el[k] >= kShortest && dot(m_in[k], w) > 1e-12 * norm1(w) * m_scale[k];
    }
}

bool TriangleEdges::holds(const CGeoTriangle3d& t, const CGeoPoint3d& p, double tol) const
{
    if (!(m_len > 0.0))
        return false;
    for (unsigned k = 0; k < 3; ++k) {
        // Signed distance of p from edge k inside the plane.
        const double along = dot(crossOf(t[(k + 1) % 3] - t[k], p - t[k]), m_n);
        // A point on the inner side of the edge (or on it) passes it
        // without the divisions when tol is not negative: the distance
        // then has along's sign and cannot fall below -tol.
        if (along >= 0.0 && tol >= 0.0)
            continue;
        const double side = along / m_len;
        if (m_el[k] > 0.0 && side / m_el[k] < -tol)
            return false;
    }
    return true;
}

bool clearOfAnEdge(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoTriangle3d& t,
                   const TriangleEdges& edges, double d0, double d1, double tol)
{
    // Why the full tests answer no when this answers yes (u = 2^-53;
    // coordinates of at most kLargest and lengths of at least kShortest keep
    // overflow and underflow out).
    //
    // Both ends beyond edge k. With n the raw normal and e = t[k+1] - t[k]
    // as computed (exact values of those doubles), f(x) = ((e x (x - t[k]))
    // . n) / (|n| |e|) changes by at most |x - y| between points x and y,
    // and is linear along a segment. Its numerator worked out as (n x e) .
    // (x - t[k]) (the side's `along` below), or as holds works it out, is
    // within 100 u |e| |x - t[k]| |n| of the exact one, and len and el within
    // a few u of |n| and |e|. So when both ends pass `along < -m len el` with
    // m = tol (1 + 1e-12) + 1e-12 s + 2e-13 big (s: the larger 1-norm of
    // p - t[k], big: the largest coordinate), every point of the segment has
    // f < -(tol (1 + 0.99e-12) + 0.98e-12 s + 1.9e-13 big). Corners k and
    // k + 1 have f >= -u |e|, and the third corner f > 0 (the edge is usable
    // only then), so every point of t has f > -4e-16 big: the segment lies
    // farther than tol (1 + 0.99e-12) + 1.8e-13 big from t. Then
    // - in the plane: holds rejects both ends at edge k (or earlier), and
    //   segmentDistance to each edge exceeds tol: its closest points lie
    //   within 6 u big of each segment on every axis (see apartAlongAnAxis);
    // - across the plane (d0 and d1 finite, so not both within tol, and not
    //   equal): the crossing point x lies within 1.2e-15 big of the segment,
    //   so f(x) < -(tol (1 + 0.98e-12) + 0.98e-12 s), and holds rejects x
    //   at edge k (its `along` is off by at most 100 u (s + 1e-15 big)).
    // Not-a-number distances (a crossing point not a number, which holds
    // takes) are left to the tests.
    //
    // In the plane, each end beyond some edge and t beyond the segment's
    // line. holds rejects each end as above. With d = p1 - p0 and m = n x d
    // as computed, |m| >= |n| |d| / 2 (asked below), g(x) = m . (x - p0) /
    // |m| is the signed distance from a plane through p0 on which p1 lies
    // but for 9 u |d|. When each corner passes `m . (t[j] - p0) > m' len |d|`
    // (m' as m, s the largest 1-norm of t[j] - p0), every point of t has
    // g > tol (1 + 0.99e-12) + 0.99e-12 s + 1.99e-13 big and every point of
    // the segment |g| < 4e-15 big: segmentDistance to each edge exceeds tol
    // as above. (Likewise with all corners on the other side.)
    if (!(tol >= 0.0) || !(std::fabs(d0 - d1) <= DBL_MAX))
        return false; // d0 - d1 finite: both finite
    double big = -1.0;
    bool out0 = false, out1 = false; // each end beyond some edge
    for (unsigned k = 0; k < 3; ++k) {
        if (!edges.usable(k))
            continue;
        const CGeoPoint3d& o = t[k];
        const CGeoVector3d& in = edges.inward(k);
        const CGeoVector3d w0 = p0 - o, w1 = p1 - o;
        const double a0 = dot(in, w0), a1 = dot(in, w1);
        if (!(a0 < 0.0) && !(a1 < 0.0))
            continue;
        if (big < 0.0) {
            big = std::max(edges.largest(), std::max(largestOf(p0), largestOf(p1)));
            if (!(big <= kLargest))
                return false;
        }
        const double s = std::max(norm1(w0), norm1(w1));
        const double margin =
            (tol * (1.0 + 1e-12) + 1e-12 * s + 2e-13 * big) * edges.inwardScale(k);
        const bool beyond0 = a0 < -margin, beyond1 = a1 < -margin;
        if (beyond0 && beyond1)
            return true;
        out0 = out0 || beyond0;
        out1 = out1 || beyond1;
    }
    if (!out0 || !out1 || !(std::fabs(d0) <= tol && std::fabs(d1) <= tol))
        return false;
    const CGeoVector3d d = p1 - p0;
    const CGeoVector3d m = plainCross(edges.normal(), d);
    const double len = edges.normalLength();
    const double dd = dot(d, d);
    if (!(dd >= kShortest * kShortest) || !(dot(m, m) >= 0.3 * (len * len) * dd))
        return false;
    double b[3], s = 0.0;
    for (unsigned j = 0; j < 3; ++j) {
        const CGeoVector3d w = t[j] - p0;
        b[j] = dot(m, w);
        s = std::max(s, norm1(w));
    }
    const double margin = (tol * (1.0 + 1e-12) + 1e-12 * s + 2e-13 * big) * (len * std::sqrt(dd));
    return (b[0] > margin && b[1] > margin && b[2] > margin) ||
           (b[0] < -margin && b[1] < -margin && b[2] < -margin);
}

bool segmentNearPlaneMeetsTriangle(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                   const CGeoTriangle3d& t, const TriangleEdges& edges, double d0,
                                   double d1, double tol)
{
    if (clearOfAnEdge(p0, p1, t, edges, d0, d1, tol))
        return false;
    return segmentNearPlaneMeetsTriangleInFull(p0, p1, t, edges, d0, d1, tol);
}

bool segmentNearPlaneMeetsTriangleInFull(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                         const CGeoTriangle3d& t, const TriangleEdges& edges,
                                         double d0, double d1, double tol)
{
    if (std::fabs(d0) <= tol && std::fabs(d1) <= tol) {
        // The segment lies in the plane: an end inside, or crossing an edge.
        if (edges.holds(t, p0, tol) || edges.holds(t, p1, tol))
            return true;
        for (unsigned k = 0; k < 3; ++k)
            if (!apartAlongAnAxis(p0, p1, t[k], t[(k + 1) % 3], tol) &&
                segmentDistance(p0, p1, t[k], t[(k + 1) % 3]) <= tol)
                return true;
        return false;
    }
    const double s = d0 / (d0 - d1);
    const CGeoPoint3d x = p0 + (p1 - p0) * std::clamp(s, 0.0, 1.0);
    return edges.holds(t, x, tol);
}

bool segmentMeetsTriangleBothWays(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                  const CGeoTriangle3d& t, double tol, bool& clear, bool& full)
{
    clear = full = false;
    const CGeoVector3d& n = t.normal();
    const double d0 = (p0 - t.A()).dotProduct(n);
    const double d1 = (p1 - t.A()).dotProduct(n);
    if ((d0 > tol && d1 > tol) || (d0 < -tol && d1 < -tol))
        return false;
    const TriangleEdges edges(t);
    clear = clearOfAnEdge(p0, p1, t, edges, d0, d1, tol);
    full = segmentNearPlaneMeetsTriangleInFull(p0, p1, t, edges, d0, d1, tol);
    return true;
}

bool trianglesMeet(const CGeoTriangle3d& a, TriangleEdgesOnce& ea, const CGeoTriangle3d& b,
                   TriangleEdgesOnce& eb, double tol)
{
    // Each corner's distance from the other's plane, worked out once for
    // the two edges it ends (as segmentMeetsTriangle works it out).
    double da[3], db[3];
    for (unsigned i = 0; i < 3; ++i) {
        da[i] = (a[i] - b.A()).dotProduct(b.normal());
        db[i] = (b[i] - a.A()).dotProduct(a.normal());
    }
    const auto apart = [tol](double d0, double d1) {
        return (d0 > tol && d1 > tol) || (d0 < -tol && d1 < -tol);
    };
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned j = (k + 1) % 3;
        if (!apart(da[k], da[j]) &&
            segmentNearPlaneMeetsTriangle(a[k], a[j], b, eb.get(), da[k], da[j], tol))
            return true;
        if (!apart(db[k], db[j]) &&
            segmentNearPlaneMeetsTriangle(b[k], b[j], a, ea.get(), db[k], db[j], tol))
            return true;
    }
    return false;
}

bool trianglesMeetBothWays(const CGeoTriangle3d& a, const CGeoTriangle3d& b, double tol,
                           bool& byEdges)
{
    byEdges = false;
    for (unsigned k = 0; k < 3; ++k)
        byEdges = byEdges || segmentMeetsTriangle(a[k], a[(k + 1) % 3], b, tol) ||
                  segmentMeetsTriangle(b[k], b[(k + 1) % 3], a, tol);
    TriangleEdgesOnce ea(a), eb(b);
    return trianglesMeet(a, ea, b, eb, tol);
}

void mergeCorners(const std::vector<CGeoPoint3d>& pts, const CGeoTol& t, std::vector<int>& slot,
                  std::vector<CGeoPoint3d>& kept)
{
    const size_t n = pts.size();
    // Exact lexicographic order (x, then y, then z), equal points in input
    // order: the coordinates are sorted beside their numbers, which keeps
    // the comparisons in the cache.
    struct Sorted {
        double x, y, z;
        uint32_t i;
    };
    auto before = [](const Sorted& p, const Sorted& q) {
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        if (p.z != q.z)
            return p.z < q.z;
        return p.i < q.i;
    };
    std::vector<Sorted> sorted(n);
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n);
    bool unordered = false; // a coordinate that is not a number
#pragma omp parallel for schedule(static) reduction(|| : unordered) if (parallel::worth(count))
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const CGeoPoint3d& p = pts[static_cast<size_t>(i)];
        sorted[static_cast<size_t>(i)] = {p.x, p.y, p.z, static_cast<uint32_t>(i)};
        unordered = unordered || p.x != p.x || p.y != p.y || p.z != p.z;
    }
    // Without NaN the order is total (equal points by their numbers), so
    // runs sorted apart and merged give the one order std::sort gives.
    const int runs = std::min(omp_get_max_threads(), 8);
    if (unordered || runs < 2 || !parallel::worth(count, 2 * parallel::kCopyItems)) {
        std::sort(sorted.begin(), sorted.end(), before);
    } else {
        std::vector<size_t> bound(static_cast<size_t>(runs) + 1);
        for (int k = 0; k <= runs; ++k)
            bound[static_cast<size_t>(k)] = n * static_cast<size_t>(k) / static_cast<size_t>(runs);
#pragma omp parallel for schedule(static, 1) num_threads(runs)
        for (int k = 0; k < runs; ++k)
            std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(bound[static_cast<size_t>(k)]),
                      sorted.begin() +
                          static_cast<std::ptrdiff_t>(bound[static_cast<size_t>(k) + 1]),
                      before);
        std::vector<Sorted> merged(n);
        for (int width = 1; width < runs; width *= 2) {
            const int pairs = (runs + 2 * width - 1) / (2 * width);
#pragma omp parallel for schedule(static, 1) num_threads(pairs)
            for (int k = 0; k < pairs; ++k) {
                const size_t a = bound[static_cast<size_t>(2 * width * k)];
                const size_t m = bound[static_cast<size_t>(std::min(2 * width * k + width, runs))];
                const size_t b = bound[static_cast<size_t>(std::min(2 * width * (k + 1), runs))];
                std::merge(sorted.begin() + static_cast<std::ptrdiff_t>(a),
                           sorted.begin() + static_cast<std::ptrdiff_t>(m),
                           sorted.begin() + static_cast<std::ptrdiff_t>(m),
                           sorted.begin() + static_cast<std::ptrdiff_t>(b),
                           merged.begin() + static_cast<std::ptrdiff_t>(a), before);
            }
            sorted.swap(merged);
        }
    }
    slot.assign(n, -1);
    kept.clear();
    kept.reserve(n);
    // The kept points filed by cell of the weld grid: an open-addressed table
    // of cells, each with a chain of its kept points, newest first. Most of
    // the neighbours a point looks at hold none; a bit per hash spares their
    // look-up in the table, whose slots lie far apart in memory.
    const WeldGrid grid(t);
    using Cell = std::array<double, 3>;
    // Cells of whole numbers within range hash by their numbers; others, too
    // far out, by their bits (both zeros on one key).
    auto hashOf = [](const Cell& c) {
        const double limit = 4.0e18;
        if (std::fabs(c[0]) < limit && std::fabs(c[1]) < limit && std::fabs(c[2]) < limit)
            return weldCellHash(static_cast<int64_t>(c[0]), static_cast<int64_t>(c[1]),
                                static_cast<int64_t>(c[2]));
        int64_t bits[3];
        for (unsigned k = 0; k < 3; ++k) {
            const double w = c[k] + 0.0;
            std::memcpy(&bits[k], &w, sizeof w);
        }
        return weldCellHash(bits[0], bits[1], bits[2]);
    };
    // The table's slots hold a cell's hash (the cell's own key: cells whose
    // hashes agree share a chain, which the tolerance test sorts out) and
    // its chain; it grows at half full.
    constexpr int kNone = -1;
    size_t slots = 16;
    while (slots < n / 2 + 16)
        slots <<= 1;
    std::vector<uint64_t> keys(slots);
    std::vector<int> head(slots, kNone), next;
    next.reserve(n);
    auto find = [&](uint64_t h) {
        size_t s = static_cast<size_t>(h) & (slots - 1);
        while (head[s] != kNone && keys[s] != h)
            s = (s + 1) & (slots - 1);
        return s;
    };
    size_t used = 0;
    size_t bits = 64;
    while (bits < 8 * n)
        bits <<= 1;
    std::vector<uint64_t> filled(bits / 64, 0);
    const uint64_t bitMask = bits - 1;
    // Where each point looks, worked out a block of the order at a time on
    // the team: the hashes of its own cell (first) and of the seven
    // neighbours on its nearer sides, or none for a cell that is not finite
    // or a point that repeats the one before it.
    struct Look {
        uint64_t h[8];
        bool finite;
    };
    constexpr size_t kBlock = 8192;
    std::vector<Look> looks(std::min(n, kBlock));
    for (size_t from = 0; from < n; from += kBlock) {
        const size_t to = std::min(n, from + kBlock);
        const std::ptrdiff_t span = static_cast<std::ptrdiff_t>(to - from);
#pragma omp parallel for schedule(static) if (parallel::worth(span, parallel::kSearchItems))
        for (std::ptrdiff_t j = 0; j < span; ++j) {
            const size_t r = from + static_cast<size_t>(j);
            Look& look = looks[static_cast<size_t>(j)];
            look.finite = false;
            const CGeoPoint3d& p = pts[sorted[r].i];
            if (r > 0) {
                const CGeoPoint3d& q = pts[sorted[r - 1].i];
                if (p.x == q.x && p.y == q.y && p.z == q.z)
                    continue;
            }
            const Cell c = grid.cellOf(p);
            if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])))
                continue;
            look.finite = true;
            const std::array<double, 3> side = grid.nearerSide(p, c);
            for (int dx = 0; dx <= 1; ++dx)
                for (int dy = 0; dy <= 1; ++dy)
                    for (int dz = 0; dz <= 1; ++dz)
                        look.h[4 * dx + 2 * dy + dz] =
                            hashOf({c[0] + dx * side[0], c[1] + dy * side[1], c[2] + dz * side[2]});
        }
        for (size_t r = from; r < to; ++r) {
            const uint32_t i = sorted[r].i;
            const CGeoPoint3d& p = pts[i];
            // Exact repeats follow each other in the order.
            if (r > 0) {
                const CGeoPoint3d& q = pts[sorted[r - 1].i];
                if (p.x == q.x && p.y == q.y && p.z == q.z) {
                    slot[i] = slot[sorted[r - 1].i];
                    continue;
                }
            }
            const Look& look = looks[r - from];
            int found = -1;
            if (look.finite) {
                for (uint64_t h : look.h) {
                    if (!((filled[(h & bitMask) >> 6] >> (h & 63)) & 1u))
                        continue;
                    // The earliest kept point within tolerance wins.
                    for (int k = head[find(h)]; k != kNone; k = next[static_cast<size_t>(k)])
                        if ((found < 0 || k < found) &&
                            p.isEqualTo(kept[static_cast<size_t>(k)], t))
                            found = k;
                }
            }
            if (found < 0) {
                found = static_cast<int>(kept.size());
                kept.push_back(p);
                // A cell that is not finite is never looked at: the
                // neighbours of a finite cell are finite.
                next.push_back(kNone);
                if (look.finite) {
                    const uint64_t h = look.h[0];
                    filled[(h & bitMask) >> 6] |= uint64_t(1) << (h & 63);
                    const size_t s = find(h);
                    if (head[s] == kNone) {
                        keys[s] = h;
                        ++used;
                    }
                    next.back() = head[s];
                    head[s] = found;
                    if (2 * used > slots) {
                        // Grown: the chains move with their keys.
                        std::vector<uint64_t> oldKeys(std::move(keys));
                        std::vector<int> oldHead(std::move(head));
                        slots <<= 1;
                        keys.assign(slots, 0);
                        head.assign(slots, kNone);
                        for (size_t o = 0; o < oldKeys.size(); ++o)
                            if (oldHead[o] != kNone) {
                                const size_t at = find(oldKeys[o]);
                                keys[at] = oldKeys[o];
                                head[at] = oldHead[o];
                            }
                    }
                }
            }
            slot[i] = found;
        }
    }
}

bool mergeExactWhenApart(const std::vector<CGeoPoint3d>& pts, const CGeoTol& t,
                         std::vector<uint32_t>& slot)
{
    const size_t n = pts.size();
    if (n >= UINT32_MAX)
        return false;
    slot.resize(n);
    // The cells are mergeCorners's; each holds the distinct points in it as
    // a chain, in input order. Each point's cell and its hash are worked out
    // on the team.
    const WeldGrid grid(t);
    const double limit = 4.0e18;
    std::vector<std::array<int64_t, 3>> cellOf(n);
    std::vector<uint64_t> hashOf(n);
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n);
    bool outside = false;
#pragma omp parallel for schedule(static) reduction(|| : outside) if (parallel::worth(count))
    for (std::ptrdiff_t si = 0; si < count; ++si) {
        const size_t i = static_cast<size_t>(si);
        const std::array<double, 3> c = grid.cellOf(pts[i]);
        if (!(std::fabs(c[0]) < limit && std::fabs(c[1]) < limit && std::fabs(c[2]) < limit)) {
            outside = true;
            continue;
        }
        for (unsigned k = 0; k < 3; ++k)
            cellOf[i][k] = static_cast<int64_t>(c[k]);
        hashOf[i] = weldCellHash(cellOf[i][0], cellOf[i][1], cellOf[i][2]);
    }
    if (outside)
        return false;
    // The cells are shared out among parts by the top bits of their hashes;
    // each part files its own cells in a table of its own, on a thread of
    // the team. A cell's points all go to one part, which takes them in
    // input order, so the first point with given coordinates is the same as
    // for one table filled in order.
    constexpr unsigned kPartBits = 3;
    constexpr size_t kParts = size_t(1) << kPartBits;
    constexpr uint32_t kNone = UINT32_MAX;
    const auto partOf = [](uint64_t h) { return static_cast<size_t>(h >> (64 - kPartBits)); };
    // Per part: per table slot the first distinct point of its cell; per
    // point (shared, each written by its cell's part) the next distinct
    // point of the same cell.
    struct Part {
        size_t slots = 16;
        std::vector<uint32_t> head, tail;
        // Cells holding a point, by a bit of their hash: most neighbours
        // looked at below hold none, and a clear bit spares their look-up
        // in the table, whose slots lie far apart in memory.
        std::vector<uint64_t> filled;
        uint64_t bitMask = 63;
        std::vector<uint32_t> distinct;
        size_t find(const std::vector<std::array<int64_t, 3>>& cells,
                    const std::array<int64_t, 3>& c, uint64_t h) const
        {
            size_t s = static_cast<size_t>(h) & (slots - 1);
            while (head[s] != kNone && !sameWeldCell(cells[head[s]], c))
                s = (s + 1) & (slots - 1);
            return s;
        }
        bool holds(uint64_t h) const { return (filled[(h & bitMask) >> 6] >> (h & 63)) & 1u; }
    };
    std::vector<Part> parts(kParts);
    std::vector<uint32_t> next(n, kNone);
    const bool team = parallel::worth(count);
#pragma omp parallel for schedule(static, 1) if (team)
    for (std::ptrdiff_t sp = 0; sp < static_cast<std::ptrdiff_t>(kParts); ++sp) {
        const size_t me = static_cast<size_t>(sp);
        Part& part = parts[me];
        size_t mine = 0;
        for (size_t i = 0; i < n; ++i)
            mine += partOf(hashOf[i]) == me;
        while (part.slots < 2 * mine)
            part.slots <<= 1;
        part.head.assign(part.slots, kNone);
        part.tail.assign(part.slots, kNone);
        size_t bits = 64;
        while (bits < 8 * mine)
            bits <<= 1;
        part.filled.assign(bits / 64, 0);
        part.bitMask = bits - 1;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t h = hashOf[i];
            if (partOf(h) != me)
                continue;
            const CGeoPoint3d& p = pts[i];
            part.filled[(h & part.bitMask) >> 6] |= uint64_t(1) << (h & 63);
            const size_t s = part.find(cellOf, cellOf[i], h);
            uint32_t same = kNone;
            for (uint32_t k = part.head[s]; k != kNone; k = next[k]) {
                const CGeoPoint3d& q = pts[k];
                if (p.x == q.x && p.y == q.y && p.z == q.z) {
                    same = k;
                    break;
                }
            }
            if (same != kNone) {
                slot[i] = slot[same];
                continue;
            }
            slot[i] = static_cast<uint32_t>(i);
            part.distinct.push_back(static_cast<uint32_t>(i));
            if (part.head[s] == kNone)
                part.head[s] = static_cast<uint32_t>(i);
            else
                next[part.tail[s]] = static_cast<uint32_t>(i);
            part.tail[s] = static_cast<uint32_t>(i);
        }
    }
    // Each distinct point looks where mergeCorners would look for an earlier
    // one: its cell and, along each axis, the neighbour on its nearer side.
    // The tables are only read now; any part that finds two points within
    // the tolerance answers for all.
    std::atomic<bool> near{false};
#pragma omp parallel for schedule(static, 1) if (team)
    for (std::ptrdiff_t sp = 0; sp < static_cast<std::ptrdiff_t>(kParts); ++sp)
        for (uint32_t i : parts[static_cast<size_t>(sp)].distinct) {
            if (near.load(std::memory_order_relaxed))
                break;
            const CGeoPoint3d& p = pts[i];
            const std::array<int64_t, 3>& c = cellOf[i];
            const std::array<double, 3> nearer =
                grid.nearerSide(p, {static_cast<double>(c[0]), static_cast<double>(c[1]),
                                    static_cast<double>(c[2])});
            const int64_t side[3] = {static_cast<int64_t>(nearer[0]),
                                     static_cast<int64_t>(nearer[1]),
                                     static_cast<int64_t>(nearer[2])};
            for (int dx = 0; dx <= 1; ++dx)
                for (int dy = 0; dy <= 1; ++dy)
                    for (int dz = 0; dz <= 1; ++dz) {
                        const std::array<int64_t, 3> at = {c[0] + dx * side[0], c[1] + dy * side[1],
                                                           c[2] + dz * side[2]};
                        const uint64_t h = weldCellHash(at[0], at[1], at[2]);
                        const Part& there = parts[partOf(h)];
                        if (!there.holds(h))
                            continue;
                        for (uint32_t k = there.head[there.find(cellOf, at, h)]; k != kNone;
                             k = next[k])
                            if (k != i && p.isEqualTo(pts[k], t))
                                near.store(true, std::memory_order_relaxed);
                    }
        }
    return !near.load();
}

} // namespace Vask
