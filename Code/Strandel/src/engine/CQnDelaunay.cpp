#include "CQnDelaunay.h"

#include "DelaunayCore.h"
#include "GeoPredicates.h"
#include "GeoPredicatesExact.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vyplat/System.h>
#include <stdexcept>
#include <tuple>

using Vask::CGeoPolyline3d;

namespace QmdTriMesh {

namespace {

// Largest cell coordinate the plan lookup uses before it falls back to exact
// positions.
constexpr double kMaxCell = 4.0e18;

// Triangle count from which a run hands the core's freed heap pages back to
// the system before the store fills.
constexpr size_t kTrimAfterTriangles = 100000;

int sideOf(const CGeoPoint3d& s, const CGeoPoint3d& e, const CGeoPoint3d& p, double tol)
{
    // Orientation measured from the lexicographically smaller end, so two
    // triangles sharing the edge never disagree about a point near it.
    const bool forward = (s.x < e.x) || (s.x == e.x && s.y <= e.y);
    const CGeoPoint3d& a = forward ? s : e;
    const CGeoPoint3d& b = forward ? e : s;
    if (tol <= 0.0) {
        // Exactly on the edge: inside where the edge runs from its smaller to
        // its greater end, outside where it runs the other way.
        const int o = Vask::exact::orient2d(a.x, a.y, b.x, b.y, p.x, p.y);
        if (forward)
            return o >= 0 ? 1 : -1;
        return -o > 0 ? 1 : -1;
    }
    double o = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (!forward)
        o = -o;
    if (o >= tol)
        return 1;
    if (o <= -tol)
        return -1;
    return 0;
}

// Sorts grid items on (cx, cy). When every item lies in a cell and the
// columns span a range not much wider than the count, the items are counted
// into columns and each column is sorted on its rows; else one sort.
template <class Item> void sortByCell(LargeVector<Item>& items, bool inCells)
{
    const size_t n = items.size();
    if (n == 0)
        return;
    if (inCells && n < UINT32_MAX) {
        int64_t lo = items[0].cx, hi = lo;
        for (const Item& it : items) {
            lo = std::min(lo, it.cx);
            hi = std::max(hi, it.cx);
        }
        const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
        if (span < 2 * static_cast<uint64_t>(n) + 1024) {
            auto column = [lo](const Item& it) {
                return static_cast<size_t>(static_cast<uint64_t>(it.cx) -
                                           static_cast<uint64_t>(lo));
            };
            LargeVector<uint32_t> start(static_cast<size_t>(span) + 2, 0);
            for (const Item& it : items)
                ++start[column(it) + 1];
            for (size_t c = 1; c < start.size(); ++c)
                start[c] += start[c - 1];
            LargeVector<Item> out(n);
            {
                LargeVector<uint32_t> next(start.begin(), start.end() - 1);
                for (const Item& it : items)
                    out[next[column(it)]++] = it;
            }
            items = LargeVector<Item>();
            for (size_t c = 0; c + 1 < start.size(); ++c)
                if (start[c + 1] - start[c] > 1)
                    std::sort(out.begin() + start[c], out.begin() + start[c + 1],
                              [](const Item& a, const Item& b) { return a.cy < b.cy; });
            items.swap(out);
            return;
        }
    }
    std::sort(items.begin(), items.end());
}

} // namespace

int locatePointInTriangle2d(const CGeoPoint3d& p, const CGeoPoint3d& u0, const CGeoPoint3d& u1,
                            const CGeoPoint3d& u2, double tol)
{
    const CGeoPoint3d* u[3] = {&u0, &u1, &u2};
    int side[3];
    for (int i = 0; i < 3; ++i)
        side[i] = sideOf(*u[i], *u[(i + 1) % 3], p, tol);
    const int code = triangleSideCode(side);
    if (code != kSideCodeOpen)
        return code;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p.x - u[i]->x) < tol && std::fabs(p.y - u[i]->y) < tol)
            return -4;
    // Near-degenerate triangle: name the zero-side edge nearest to P.
    int best = -1;
    double bestD = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (side[i] != 0)
            continue;
        const double d = Vask::distancePointSegment2d(p.x, p.y, u[i]->x, u[i]->y, u[(i + 1) % 3]->x,
                                                      u[(i + 1) % 3]->y);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    return -(best + 1);
}

bool triangulatePolygonDelaunay(const std::vector<CGeoPoint3d>& points,
                                std::vector<std::array<int, 3>>& out)
{
    struct Job {
        std::vector<int> idx;
        bool rotate;
    };
    std::vector<std::array<int, 3>> result;
    std::vector<Job> jobs;
    {
        Job first;
        for (size_t i = 0; i < points.size(); ++i)
            first.idx.push_back(static_cast<int>(i));
        first.rotate = false;
        jobs.push_back(std::move(first));
    }
    const double eq = Vask::CGeoContext::gTol.equalPoint();
    auto same = [&](int a, int b) {
        return std::fabs(points[a].x - points[b].x) <= eq &&
               std::fabs(points[a].y - points[b].y) <= eq &&
               std::fabs(points[a].z - points[b].z) <= eq;
    };
    while (!jobs.empty()) {
        Job job = std::move(jobs.back());
        jobs.pop_back();
        std::vector<int>& id = job.idx;
        const size_t n = id.size();
        if (n < 3)
            return false;
        if (n == 3) {
            result.push_back({id[0], id[1], id[2]});
            continue;
        }
        if (job.rotate) {
            size_t longest = 0;
            double best = -1.0;
            for (size_t k = 0; k < n; ++k) {
                const CGeoPoint3d& a = points[id[k]];
                const CGeoPoint3d& b = points[id[(k + 1) % n]];
                const double d = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
                if (d > best) {
                    best = d;
                    longest = k;
                }
            }
            std::rotate(id.begin(), id.begin() + static_cast<long>(longest), id.end());
        }
        const CGeoPoint3d& p0 = points[id[0]];
        const CGeoPoint3d& p1 = points[id[1]];
        size_t apex = 0;
        for (size_t i = 2; i < n && apex == 0; ++i) {
            const CGeoPoint3d& pi = points[id[i]];
            if (Vask::exact::orient2d(p0.x, p0.y, p1.x, p1.y, pi.x, pi.y) <= 0)
                continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                if (j == i || same(id[j], id[0]) || same(id[j], id[1]) || same(id[j], id[i]))
                    continue;
                const CGeoPoint3d& pj = points[id[j]];
                if (Vask::inCircle(pj.x, pj.y, p0.x, p0.y, p1.x, p1.y, pi.x, pi.y) == 1)
                    empty = false;
            }
            if (empty)
                apex = i;
        }
        if (apex == 0)
            return false;
        result.push_back({id[0], id[1], id[apex]});
        if (apex != 2)
            jobs.push_back(Job{
                std::vector<int>(id.begin() + 1, id.begin() + static_cast<long>(apex) + 1), true});
        if (apex != n - 1) {
            std::vector<int> rest{id[0]};
            rest.insert(rest.end(), id.begin() + static_cast<long>(apex), id.end());
            jobs.push_back(Job{std::move(rest), true});
        }
    }
    out = std::move(result);
    return true;
}

CQnDelaunay::~CQnDelaunay()
{
    if (m_store)
        m_store->clear();
    m_store = nullptr;
}

void CQnDelaunay::clear()
{
    if (m_store)
        m_store->clear();
    m_store = nullptr;
    m_holes.clear();
    m_constraints.clear();
    m_boundary.clear();
    splitConstraints = false;
    m_report = DelaunayReport();
    resetGrid();
}

void CQnDelaunay::resetGrid()
{
    m_gridCells.clear();
    m_gridCells.shrink_to_fit();
    m_gridEntries.clear();
    m_gridEntries.shrink_to_fit();
    m_gridUsed = 0;
    m_gridCount = 0;
    m_gridCell = -1.0;
}

int32_t* CQnDelaunay::gridHead(int64_t cx, int64_t cy, bool create)
{
    if (create && (m_gridUsed + 1) * 2 > m_gridCells.size()) {
        std::vector<GridCell> old(m_gridCells.empty() ? 64 : m_gridCells.size() * 2);
        old.swap(m_gridCells);
        m_gridUsed = 0;
        for (const GridCell& c : old)
            if (c.head >= 0)
                *gridHead(c.cx, c.cy, true) = c.head;
    }
    if (m_gridCells.empty())
        return nullptr;
    uint64_t h = static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                 (static_cast<uint64_t>(cy) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    const size_t mask = m_gridCells.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
        GridCell& c = m_gridCells[i];
        if (c.head < 0) {
            if (!create)
                return nullptr;
            c.cx = cx;
            c.cy = cy;
            ++m_gridUsed;
            return &c.head;
        }
        if (c.cx == cx && c.cy == cy)
            return &c.head;
    }
}

void CQnDelaunay::gridAdd(int64_t cx, int64_t cy, const CGeoPoint3d& p, MeshVertex* v)
{
    int32_t* head = gridHead(cx, cy, true);
    m_gridEntries.push_back(GridEntry{p.x, p.y, p.z, v, *head});
    *head = static_cast<int32_t>(m_gridEntries.size() - 1);
}

bool CQnDelaunay::gridCellOf(double x, double y, int64_t& cx, int64_t& cy) const
{
    // Cells four radii wide: a disc of the radius meets at most two cells
    // per axis, the point's own and, near its border, the one beyond.
    const double r = m_gridCell, cell = 4.0 * r;
    if (r > 0.0 && std::isfinite(cell) && std::fabs(x / cell) < kMaxCell &&
        std::fabs(y / cell) < kMaxCell) {
        cx = static_cast<int64_t>(std::floor(x / cell));
        cy = static_cast<int64_t>(std::floor(y / cell));
        return true;
    }
    std::memcpy(&cx, &x, sizeof cx);
    std::memcpy(&cy, &y, sizeof cy);
    return false;
}

void CQnDelaunay::gridSync()
{
    const double r = mergeRadius > 0.0 ? mergeRadius : 0.0;
    if (m_gridCell == r && m_gridCount == m_store->vertices().size())
        return;
    resetGrid();
    m_gridCell = r;
    m_gridEntries.reserve(m_store->vertices().size());
    for (MeshVertex* v : m_store->vertices()) {
        int64_t cx, cy;
        gridCellOf(v->x, v->y, cx, cy);
        gridAdd(cx, cy, v->point(), v);
    }
    m_gridCount = m_store->vertices().size();
}

void CQnDelaunay::gridSides(double q, int64_t c, int64_t& from, int64_t& to) const
{
    // Which neighbours to look at on one axis: the one across a cell border
    // nearer than the radius (widened against the rounding of the cell
    // position).
    const double cell = 4.0 * m_gridCell;
    const double f = q / cell - static_cast<double>(c);
    const double slack = 1e-9 + 8.0 * DBL_EPSILON * (std::fabs(q / cell) + 1.0);
    from = f < 0.25 + slack ? -1 : 0;
    to = f > 0.75 - slack ? 1 : 0;
}

int32_t CQnDelaunay::gridNearest(const CGeoPoint3d& p, int64_t& cx, int64_t& cy)
{
    const double r = m_gridCell;
    const bool cells = gridCellOf(p.x, p.y, cx, cy);
    int32_t best = -1;
    auto consider = [&](int64_t kx, int64_t ky) {
        const int32_t* head = gridHead(kx, ky, false);
        for (int32_t k = head ? *head : -1; k >= 0; k = m_gridEntries[k].next) {
            const GridEntry& e = m_gridEntries[k];
            const double dx = e.x - p.x, dy = e.y - p.y;
            const bool near = cells ? dx * dx + dy * dy <= r * r : (dx == 0.0 && dy == 0.0);
            if (!near)
                continue;
            // The first in vertex order (exact x, then y, then z).
            const GridEntry* b = best < 0 ? nullptr : &m_gridEntries[best];
            if (!b || e.x < b->x || (e.x == b->x && (e.y < b->y || (e.y == b->y && e.z < b->z))))
                best = k;
        }
    };
    if (cells) {
        int64_t x0, x1, y0, y1;
        gridSides(p.x, cx, x0, x1);
        gridSides(p.y, cy, y0, y1);
        for (int64_t i = x0; i <= x1; ++i)
            for (int64_t j = y0; j <= y1; ++j)
                consider(cx + i, cy + j);
    } else {
        consider(cx, cy);
    }
    return best;
}

MeshVertex* CQnDelaunay::findOrAdd(const CGeoPoint3d& p, int32_t index)
{
    if (!m_store)
        return nullptr;
    gridSync();
    int64_t cx, cy;
    const int32_t k = gridNearest(p, cx, cy);
    if (k >= 0)
        return m_gridEntries[k].vertex;
    const size_t before = m_store->vertices().size();
    MeshVertex* v = m_store->addVertex(p, index);
    if (m_store->vertices().size() != before) {
        gridAdd(cx, cy, v->point(), v);
        m_gridCount = m_store->vertices().size();
    }
    return v;
}

void CQnDelaunay::addPoints(const std::vector<CGeoPoint3d>& points)
{
    // The same as findOrAdd(p) for each point in turn. First, points with no
    // other point or vertex within the radius are found by sorting all of
    // them by grid cell; only the others need the merging walk in input
    // order. The new vertices are made at the end in vertex order, so their
    // records lie in memory as the triangulation walks them.
    gridSync();
    struct Item {
        int64_t cx, cy;
        double x, y, z; // the position, kept here so that the sweep and the
                        // collection of the points apart read items only
        int64_t id;     // input position, or -1 - k for stored vertex k
        bool operator<(const Item& o) const { return cx < o.cx || (cx == o.cx && cy < o.cy); }
    };
    std::vector<MeshVertex*> stored(m_store->vertices().begin(), m_store->vertices().end());
    LargeVector<Item> items;
    items.reserve(points.size() + stored.size());
    // Whether every item lies in a plan cell (columns then follow x).
    bool inCells = true;
    for (size_t i = 0; i < points.size(); ++i) {
        Item it;
        inCells = gridCellOf(points[i].x, points[i].y, it.cx, it.cy) && inCells;
        it.x = points[i].x;
        it.y = points[i].y;
        it.z = points[i].z;
        it.id = static_cast<int64_t>(i);
        items.push_back(it);
    }
    for (size_t k = 0; k < stored.size(); ++k) {
        Item it;
        inCells = gridCellOf(stored[k]->x, stored[k]->y, it.cx, it.cy) && inCells;
        it.x = stored[k]->x;
        it.y = stored[k]->y;
        it.z = stored[k]->z;
        it.id = -1 - static_cast<int64_t>(k);
        items.push_back(it);
    }
    sortByCell(items, inCells);
    const double r = m_gridCell;
    // The items are read in cell order, column by column; for the columns
    // cx - 1, cx and cx + 1 a cursor stands at the first item of the column
    // whose row is not below the current item's row less one (rows only grow
    // within a column), so every neighbouring cell is read from there.
    std::vector<uint8_t> crowded(points.size(), 0);
    const size_t count = items.size();
    size_t colEnd[3] = {0, 0, 0}, cursor[3] = {0, 0, 0};
    bool colOpen = false;
    int64_t col = 0;
    for (size_t at = 0; at < count; ++at) {
        const Item& a = items[at];
        if (!colOpen || a.cx != col) {
            colOpen = true;
            col = a.cx;
            for (int i = 0; i < 3; ++i) {
                // A column past either end of the cell range holds nothing.
                if ((i == 0 && col == INT64_MIN) || (i == 2 && col == INT64_MAX)) {
                    cursor[i] = colEnd[i] = 0;
                    continue;
                }
                const int64_t c = col + (i - 1);
                const auto lo = std::lower_bound(items.begin(), items.end(),
                                                 Item{c, INT64_MIN, 0.0, 0.0, 0.0, 0});
                const auto hi =
                    std::upper_bound(lo, items.end(), Item{c, INT64_MAX, 0.0, 0.0, 0.0, 0});
                cursor[i] = static_cast<size_t>(lo - items.begin());
                colEnd[i] = static_cast<size_t>(hi - items.begin());
            }
        }
        if (a.id < 0)
            continue;
        const int64_t cx = a.cx, cy = a.cy;
        int64_t sameX, sameY, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        const bool cells = gridCellOf(a.x, a.y, sameX, sameY);
        if (cells) {
            gridSides(a.x, cx, x0, x1);
            gridSides(a.y, cy, y0, y1);
        }
        for (int64_t i = x0; i <= x1 && !crowded[a.id]; ++i) {
            const size_t c = static_cast<size_t>(i + 1);
            for (; cursor[c] < colEnd[c]; ++cursor[c]) {
                const int64_t row = items[cursor[c]].cy;
                if (row >= cy || static_cast<uint64_t>(cy) - static_cast<uint64_t>(row) <= 1)
                    break;
            }
            for (size_t k = cursor[c]; k < colEnd[c]; ++k) {
                const Item& it = items[k];
                if (it.cy > cy + y1)
                    break;
                if (it.cy < cy + y0 || it.id == a.id)
                    continue;
                const double dx = it.x - a.x, dy = it.y - a.y;
                if (cells ? dx * dx + dy * dy <= r * r : (dx == 0.0 && dy == 0.0)) {
                    crowded[a.id] = 1;
                    break;
                }
            }
        }
    }

    // The points that stand apart, in vertex order: with every item in a
    // cell the columns come in x order, so only each column needs sorting.
    const auto less = [](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z)));
    };
    LargeVector<CGeoPoint3d> fresh;
    fresh.reserve(points.size());
    if (inCells) {
        for (size_t at = 0; at < count;) {
            const size_t from = fresh.size();
            const int64_t column = items[at].cx;
            for (; at < count && items[at].cx == column; ++at)
                if (items[at].id >= 0 && !crowded[static_cast<size_t>(items[at].id)])
                    fresh.emplace_back(items[at].x, items[at].y, items[at].z);
            std::sort(fresh.begin() + static_cast<std::ptrdiff_t>(from), fresh.end(), less);
        }
    } else {
        for (size_t i = 0; i < points.size(); ++i)
            if (!crowded[i])
                fresh.push_back(points[i]);
    }
    items = LargeVector<Item>();
    stored = std::vector<MeshVertex*>();
    // The crowded ones, merged in input order.
    const size_t first = m_gridEntries.size();
    for (size_t i = 0; i < points.size(); ++i) {
        if (!crowded[i])
            continue;
        int64_t cx, cy;
        if (gridNearest(points[i], cx, cy) < 0)
            gridAdd(cx, cy, points[i], nullptr);
    }
    const size_t apart = fresh.size();
    for (size_t k = first; k < m_gridEntries.size(); ++k)
        fresh.emplace_back(m_gridEntries[k].x, m_gridEntries[k].y, m_gridEntries[k].z);
    resetGrid();
    if (inCells) {
        std::sort(fresh.begin() + static_cast<std::ptrdiff_t>(apart), fresh.end(), less);
        std::inplace_merge(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(apart),
                           fresh.end(), less);
    } else {
        std::sort(fresh.begin(), fresh.end(), less);
    }
    // Every fresh point stands apart in plan from the stored vertices and
    // from the other fresh points.
    m_store->reserveVertices(m_store->vertices().size() + fresh.size());
    m_store->addNewVertices(fresh.data(), fresh.size());
}

bool CQnDelaunay::setBoundary(const std::vector<CGeoPoint3d>& points)
{
    if (points.size() < 3 || !m_store)
        return false;
    std::vector<MeshVertex*> verts;
    for (const CGeoPoint3d& p : points)
        verts.push_back(findOrAdd(p));
    for (size_t i = verts.size() - 1; i >= 1; --i)
        if (verts[i] == verts[i - 1])
            verts.erase(verts.begin() + static_cast<long>(i));
    std::vector<CGeoPoint3d> ring;
    for (MeshVertex* v : verts)
        ring.push_back(v->point());
    m_boundary.setControlPoints(ring);
    m_boundary.setClosed(true);
    addConstraint(points, true);
    return true;
}

bool CQnDelaunay::addConstraint(const std::vector<CGeoPoint3d>& points, bool closed)
{
    if (points.size() < 2 || !m_store)
        return false;
    std::vector<MeshVertex*> w;
    for (const CGeoPoint3d& p : points)
        w.push_back(findOrAdd(p));
    addConstraintChain(w, closed);
    return true;
}

void CQnDelaunay::addConstraintChain(const std::vector<MeshVertex*>& w, bool closed)
{
    if (w.empty())
        return;
    for (size_t i = 1; i < w.size(); ++i)
        if (w[i - 1] != w[i])
            m_constraints.push_back({w[i - 1], w[i]});
    if (closed && w.back() != w.front())
        m_constraints.push_back({w.back(), w.front()});
}

bool CQnDelaunay::triangulate(const CGeoPolyline3d& boundary,
                              const std::vector<CGeoPolyline3d>& holes,
                              const std::vector<CGeoPolyline3d>& constraints,
                              const std::vector<CGeoPoint3d>& points,
                              const std::vector<IndexedPoint>& indexed)
{
    if (!m_store)
        return false;
    // The working arrays of one step are handed to the next (and to the
    // store's records) rather than given back and asked for anew.
    large::ReuseScope reuse;
    try {
        m_store->clear();
        resetGrid();
        setBoundary(boundary.controlPoints());
        for (const CGeoPolyline3d& h : holes) {
            if (h.controlPoints().size() <= 2)
                continue;
            addConstraint(h.controlPoints(), true);
            m_holes.push_back(h);
        }
        for (const CGeoPolyline3d& c : constraints)
            addConstraint(c.controlPoints(), false);
        addPoints(points);
        for (const IndexedPoint& ip : indexed) {
            MeshVertex* v = findOrAdd(CGeoPoint3d(ip.x, ip.y, ip.z), ip.index);
            if (v->index == -1 && ip.index != -1)
                v->index = ip.index;
        }
    } catch (const std::exception&) {
        return false;
    }
    return build();
}

void CQnDelaunay::prepareConstraints()
{
    const size_t n = m_constraints.size();
    if (n == 0)
        return;
    // Uniform grid over the constraint edges. An edge is filed, piece by
    // piece (pieces no longer than a cell), under every cell that the box
    // of a piece, widened by `pad` and by a margin for the rounding of the
    // piece's ends, touches. Two edges that share a point therefore share a
    // cell, and a vertex within `pad` of an edge lies in one of its cells.
    double x0 = m_constraints[0].start->x, x1 = x0, y0 = m_constraints[0].start->y, y1 = y0;
    double totalLen = 0.0;
    for (const ConstraintEdge& e : m_constraints) {
        for (const MeshVertex* v : {e.start, e.end}) {
            x0 = std::min(x0, v->x);
            x1 = std::max(x1, v->x);
            y0 = std::min(y0, v->y);
            y1 = std::max(y1, v->y);
        }
        totalLen += std::hypot(e.end->x - e.start->x, e.end->y - e.start->y);
    }
    const double span = std::max({x1 - x0, y1 - y0, 1e-300});
    const double cell = std::max(0.5 * totalLen / static_cast<double>(n), span / 4096.0);
    if (!(cell > 0.0) || !std::isfinite(cell))
        return;
    const int64_t nx = static_cast<int64_t>((x1 - x0) / cell) + 1;
    const int64_t ny = static_cast<int64_t>((y1 - y0) / cell) + 1;
    const double margin =
        1e-7 * cell +
        16.0 * DBL_EPSILON * std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    auto cellRange = [&](double lo, double hi, double origin, int64_t count, int64_t& from,
                         int64_t& to) {
        // A range that is not a number covers no cell.
        const double a = std::floor((lo - origin) / cell), b = std::floor((hi - origin) / cell);
        if (!(a == a) || !(b == b)) {
            from = 0;
            to = -1;
            return;
        }
        from = a < 0.0 ? 0 : (a >= static_cast<double>(count) ? count : static_cast<int64_t>(a));
        to = b < 0.0 ? -1 : (b >= static_cast<double>(count) ? count - 1 : static_cast<int64_t>(b));
    };
    // Appends (cell key, id) for every cell of the edge a-b.
    std::vector<int64_t> edgeCells;
    auto fileEdge = [&](const MeshVertex* a, const MeshVertex* b, double pad, int id,
                        std::vector<std::pair<int64_t, int>>& out) {
        const double dx = b->x - a->x, dy = b->y - a->y;
        const double len = std::hypot(dx, dy);
        const double pieces = std::max(1.0, std::ceil(len / cell));
        if (!(pieces < 1e7))
            return;
        const int count = static_cast<int>(pieces);
        const double w = pad + margin;
        edgeCells.clear();
        double px = a->x, py = a->y;
        for (int s = 1; s <= count; ++s) {
            const double t = static_cast<double>(s) / pieces;
            const double qx = s == count ? b->x : a->x + t * dx;
            const double qy = s == count ? b->y : a->y + t * dy;
            int64_t gx0, gx1, gy0, gy1;
            cellRange(std::min(px, qx) - w, std::max(px, qx) + w, x0, nx, gx0, gx1);
            cellRange(std::min(py, qy) - w, std::max(py, qy) + w, y0, ny, gy0, gy1);
            for (int64_t gy = gy0; gy <= gy1; ++gy)
                for (int64_t gx = gx0; gx <= gx1; ++gx)
                    edgeCells.push_back(gy * nx + gx);
            px = qx;
            py = qy;
        }
        std::sort(edgeCells.begin(), edgeCells.end());
        edgeCells.erase(std::unique(edgeCells.begin(), edgeCells.end()), edgeCells.end());
        for (int64_t key : edgeCells)
            out.push_back({key, id});
    };

    // First, constraint edges are split at the vertices lying on them (in
    // plan, within the equal-point distance of their line).
    const double eq = Vask::CGeoContext::gTol.equalPoint();
    {
        std::vector<std::pair<int64_t, MeshVertex*>> vertexCells;
        for (MeshVertex* v : m_store->vertices()) {
            if (v->x < x0 || v->x > x1 || v->y < y0 || v->y > y1)
                continue;
            int64_t cx, cx1, cy, cy1;
            cellRange(v->x, v->x, x0, nx, cx, cx1);
            cellRange(v->y, v->y, y0, ny, cy, cy1);
            if (cx > cx1 || cy > cy1)
                continue;
            vertexCells.push_back({cy * nx + cx, v});
        }
        std::sort(vertexCells.begin(), vertexCells.end(),
                  [](const std::pair<int64_t, MeshVertex*>& p,
                     const std::pair<int64_t, MeshVertex*>& q) { return p.first < q.first; });
        std::vector<ConstraintEdge> split;
        split.reserve(n);
        std::vector<std::pair<int64_t, int>> cells;
        std::vector<std::pair<double, MeshVertex*>> on;
        for (const ConstraintEdge& e : m_constraints) {
            const MeshVertex *a = e.start, *b = e.end;
            const double dx = b->x - a->x, dy = b->y - a->y, len2 = dx * dx + dy * dy;
            cells.clear();
            on.clear();
            fileEdge(a, b, eq, 0, cells);
            for (const auto& c : cells) {
                auto it = std::lower_bound(vertexCells.begin(), vertexCells.end(), c.first,
                                           [](const std::pair<int64_t, MeshVertex*>& p,
                                              int64_t key) { return p.first < key; });
                for (; it != vertexCells.end() && it->first == c.first; ++it) {
                    MeshVertex* v = it->second;
                    if (v == a || v == b)
                        continue;
                    const double t = ((v->x - a->x) * dx + (v->y - a->y) * dy) / len2;
                    if (!(t > 0.0 && t < 1.0))
                        continue;
                    const double off = std::fabs((v->x - a->x) * dy - (v->y - a->y) * dx);
                    if (Vask::exact::orient2d(a->x, a->y, b->x, b->y, v->x, v->y) == 0 ||
                        off <= eq * std::sqrt(len2))
                        on.push_back({t, v});
                }
            }
            if (on.empty()) {
                split.push_back(e);
                continue;
            }
            std::sort(on.begin(), on.end());
            MeshVertex* prev = e.start;
            for (const auto& o : on) {
                if (o.second != prev)
                    split.push_back({prev, o.second});
                prev = o.second;
            }
            if (prev != e.end)
                split.push_back({prev, e.end});
        }
        m_constraints.swap(split);
    }

    // Then every pair of edges that share a cell is tested once, in the
    // order of the pair's positions in the list.
    const size_t m = m_constraints.size();
    std::vector<uint64_t> pairs;
    {
        std::vector<std::pair<int64_t, int>> cells;
        for (size_t i = 0; i < m; ++i)
            fileEdge(m_constraints[i].start, m_constraints[i].end, 0.0, static_cast<int>(i), cells);
        std::sort(cells.begin(), cells.end());
        for (size_t lo = 0; lo < cells.size();) {
            size_t hi = lo + 1;
            while (hi < cells.size() && cells[hi].first == cells[lo].first)
                ++hi;
            for (size_t p = lo; p < hi; ++p)
                for (size_t q = p + 1; q < hi; ++q)
                    pairs.push_back((static_cast<uint64_t>(cells[p].second) << 32) |
                                    static_cast<uint32_t>(cells[q].second));
            lo = hi;
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    struct Cut {
        double t;
        MeshVertex* v;
    };
    std::vector<std::vector<Cut>> cuts(m);
    for (const uint64_t pair : pairs) {
        const int i = static_cast<int>(pair >> 32), k = static_cast<int>(pair & 0xFFFFFFFFu);
        const ConstraintEdge& ei = m_constraints[i];
        const ConstraintEdge& ek = m_constraints[k];
        if (ei.start == ek.start || ei.start == ek.end || ei.end == ek.start || ei.end == ek.end)
            continue;
        const MeshVertex *ai = ei.start, *bi = ei.end, *ak = ek.start, *bk = ek.end;
        using Vask::exact::orient2d;
        const int o1 = orient2d(ai->x, ai->y, bi->x, bi->y, ak->x, ak->y);
        const int o2 = orient2d(ai->x, ai->y, bi->x, bi->y, bk->x, bk->y);
        const int o3 = orient2d(ak->x, ak->y, bk->x, bk->y, ai->x, ai->y);
        const int o4 = orient2d(ak->x, ak->y, bk->x, bk->y, bi->x, bi->y);
        if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0 || o1 == o2 || o3 == o4)
            continue;
        const double rx = bi->x - ai->x, ry = bi->y - ai->y;
        const double sx = bk->x - ak->x, sy = bk->y - ak->y;
        const double den = rx * sy - ry * sx;
        const double t = ((ak->x - ai->x) * sy - (ak->y - ai->y) * sx) / den;
        const double u = ((ak->x - ai->x) * ry - (ak->y - ai->y) * rx) / den;
        const double tc = std::min(1.0, std::max(0.0, t));
        // z follows the edge that comes first in the list.
        const CGeoPoint3d x(ai->x + tc * rx, ai->y + tc * ry, ai->z + tc * (bi->z - ai->z));
        MeshVertex* v = findOrAdd(x, -1);
        ++m_report.crossingPoints;
        cuts[i].push_back({tc, v});
        cuts[k].push_back({std::min(1.0, std::max(0.0, u)), v});
    }
    std::vector<ConstraintEdge> out;
    out.reserve(m);
    for (size_t i = 0; i < m; ++i) {
        if (cuts[i].empty()) {
            out.push_back(m_constraints[i]);
            continue;
        }
        std::sort(cuts[i].begin(), cuts[i].end(),
                  [](const Cut& a, const Cut& b) { return a.t < b.t; });
        MeshVertex* prev = m_constraints[i].start;
        for (const Cut& c : cuts[i]) {
            if (c.v != prev)
                out.push_back({prev, c.v});
            prev = c.v;
        }
        if (prev != m_constraints[i].end)
            out.push_back({prev, m_constraints[i].end});
    }
    m_constraints.swap(out);
}

bool CQnDelaunay::keepTriangles(DelaunayCore& core, const std::vector<MeshVertex*>& verts,
                                LargeVector<std::array<int, 3>>& kept, bool& rising)
{
    rising = true;
    const VertexLess less;
    // A vertex's number, -1 when it is no longer stored.
    auto number = [&](const MeshVertex* v) {
        const auto it = std::lower_bound(verts.begin(), verts.end(), v, less);
        return it != verts.end() && *it == v ? static_cast<int>(it - verts.begin()) : -1;
    };
    for (size_t i = 0; i < verts.size(); ++i)
        if (!core.isInserted(static_cast<int>(i)))
            m_report.droppedPoints.push_back(verts[i]->point());
    for (const ConstraintEdge& c : m_constraints) {
        const int a = number(c.start), b = number(c.end);
        if (a < 0 || b < 0 || !core.insertConstraint(a, b))
            m_report.lostConstraints.push_back({c.start->point(), c.end->point()});
    }
    m_report.overriddenConstraintEdges = core.lostConstraintEdges();
    m_report.failedCorridors = core.failedCorridors();
    // Clipping by the holes and the boundary, decided once per region
    // between constraint edges when every constraint held.
    const bool clipBoundary = m_boundary.isValid();
    const bool clip = clipBoundary || !m_holes.empty();
    const auto& tris = core.triangles();
    auto outside = [&](int t) {
        const DelaunayCore::Tri& T = tris[t];
        const CGeoPoint3d c((core.x(T.v[0]) + core.x(T.v[1]) + core.x(T.v[2])) / 3.0,
                            (core.y(T.v[0]) + core.y(T.v[1]) + core.y(T.v[2])) / 3.0, 0.0);
        for (const CGeoPolyline3d& h : m_holes)
            if (h.isInside(c))
                return true;
        return clipBoundary && !m_boundary.isInside(c);
    };
    std::vector<int> regionOf;
    std::vector<int8_t> regionOut;
    const bool byRegion = clip && m_report.clean();
    if (byRegion) {
        const int count = core.regions(regionOf);
        regionOut.assign(static_cast<size_t>(count), -1);
    }
    size_t count = 0;
    bool clipped = false;
    std::vector<uint8_t> keep(tris.size(), 0);
    for (size_t t = 0; t < tris.size(); ++t) {
        const int ti = static_cast<int>(t);
        if (!core.isFinite(ti))
            continue;
        if (clip) {
            bool drop;
            if (byRegion) {
                int8_t& r = regionOut[static_cast<size_t>(regionOf[t])];
                if (r < 0)
                    r = outside(ti) ? 1 : 0;
                drop = r == 1;
            } else {
                drop = outside(ti);
            }
            if (drop) {
                clipped = true;
                continue;
            }
        }
        keep[t] = 1;
        ++count;
    }
    regionOf = std::vector<int>();
    // The kept triangles as point-number triples in the order of the store's
    // triangle set (exact centroid order, the centroid summed corner by
    // corner as the store sums it), so that the store finds them in order
    // and need not sort them: a bucket sort on the centroid's x over equal
    // slices of its range (the slice of an x never decreases with x), then
    // each bucket sorted on its own.
    // The core holds the same plan coordinates as the vertices, by corner
    // number (so near each other in memory); z is read from the vertices
    // only where x and y tie.
    auto centreY = [&](size_t t) {
        const int* v = tris[t].v;
        return (core.y(v[0]) + core.y(v[1]) + core.y(v[2])) / 3.0;
    };
    auto centreZ = [&](size_t t) {
        const int* v = tris[t].v;
        auto z = [&](int i) { return verts[static_cast<size_t>(core.pointOf(v[i]))]->z; };
        return (z(0) + z(1) + z(2)) / 3.0;
    };
    LargeVector<double> centreX(tris.size(), 0.0);
    double lowX = DBL_MAX, highX = -DBL_MAX;
    for (size_t t = 0; t < tris.size(); ++t)
        if (keep[t]) {
            const int* v = tris[t].v;
            centreX[t] = (core.x(v[0]) + core.x(v[1]) + core.x(v[2])) / 3.0;
            lowX = std::min(lowX, centreX[t]);
            highX = std::max(highX, centreX[t]);
        }
    const size_t buckets = std::max<size_t>(count, 1);
    const double scale = highX > lowX ? static_cast<double>(buckets) / (highX - lowX) : 0.0;
    auto bucketOf = [&](size_t t) {
        const double f = (centreX[t] - lowX) * scale;
        if (!(f > 0.0))
            return size_t(0);
        return f >= static_cast<double>(buckets - 1) ? buckets - 1 : static_cast<size_t>(f);
    };
    LargeVector<uint32_t> first(buckets + 1, 0);
    for (size_t t = 0; t < tris.size(); ++t)
        if (keep[t])
            ++first[bucketOf(t) + 1];
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    LargeVector<uint32_t> order(count);
    {
        LargeVector<uint32_t> next(first.begin(), first.end() - 1);
        for (size_t t = 0; t < tris.size(); ++t)
            if (keep[t])
                order[next[bucketOf(t)]++] = static_cast<uint32_t>(t);
    }
    keep = std::vector<uint8_t>();
    for (size_t i = 0; i < buckets; ++i) {
        if (first[i + 1] - first[i] < 2)
            continue;
        auto from = order.begin() + first[i], to = order.begin() + first[i + 1];
        std::sort(from, to, [&](uint32_t p, uint32_t q) {
            if (centreX[p] != centreX[q])
                return centreX[p] < centreX[q];
            const double yp = centreY(p), yq = centreY(q);
            return yp < yq || (yp == yq && centreZ(p) < centreZ(q));
        });
        // Buckets follow x: only within one can two centroids be the same.
        for (auto at = from + 1; at != to && rising; ++at)
            if (centreX[*(at - 1)] == centreX[*at] && centreY(*(at - 1)) == centreY(*at) &&
                centreZ(*(at - 1)) == centreZ(*at))
                rising = false;
    }
    kept.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const DelaunayCore::Tri& T = tris[order[k]];
        kept[k] = {core.pointOf(T.v[0]), core.pointOf(T.v[1]), core.pointOf(T.v[2])};
    }
    return count > 0 && !clipped && m_report.droppedPoints.empty();
}

bool CQnDelaunay::build()
{
    if (!m_store)
        return false;
    large::ReuseScope reuse;
    m_report = DelaunayReport();
    bool result = false;
    try {
        if (splitConstraints)
            prepareConstraints();
        // Triangles of an earlier run go first, with their edges; the plan
        // lookup of the input is not needed from here on.
        resetGrid();
        m_store->deleteAllTriangles();
        // The store's own ordered vertex array numbers the vertices: the
        // vertices do not change until the triangles are in.
        const std::vector<MeshVertex*>& verts = m_store->vertices().ordered();
        if (verts.size() == 3) {
            MeshVertex *u0 = verts[0], *u1 = verts[1], *u2 = verts[2];
            const double s =
                ((u1->y - u0->y) * (u2->x - u0->x) - (u2->y - u0->y) * (u1->x - u0->x)) / 2.0;
            if (std::fabs(s) >= Vask::CGeoContext::gTol.equalPoint()) {
                if (s > 0)
                    m_store->addTriangle(u2, u1, u0);
                else
                    m_store->addTriangle(u0, u1, u2);
            }
            result = !m_store->triangles().empty();
        } else if (verts.size() > 3) {
            // The triangles to keep, as vertex numbers; the core is let go
            // before the store fills.
            LargeVector<std::array<int, 3>> kept;
            bool triangulated = false, rising = false, allUsed = false;
            {
                DelaunayCore core;
                core.reserve(verts.size());
                for (MeshVertex* v : verts)
                    core.addPoint(v->x, v->y);
                triangulated = core.triangulate();
                if (triangulated)
                    allUsed = keepTriangles(core, verts, kept, rising);
            }
            // The core's arrays went back to the heap in pieces the allocator
            // keeps; after a large run, handing their pages back now keeps
            // them from adding to the store's own (a small run's pages are
            // not worth the walk over the heap).
            if (kept.size() >= kTrimAfterTriangles)
                vyplat::releaseFreeHeap();
            if (triangulated) {
                m_store->addMeshTriangles(verts, kept.data(), kept.size(), rising);
                if (!allUsed)
                    m_store->removeFreeVertices();
            }
            result = !m_store->triangles().empty();
        }
    } catch (const std::exception&) {
        result = false;
    }
    m_store->recomputeExtents();
    m_store->requestTriangleIndex();
    resetGrid();
    return result;
}

} // namespace QmdTriMesh
