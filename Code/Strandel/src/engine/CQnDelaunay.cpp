#include "CQnDelaunay.h"

#include "DelaunayCore.h"
#include "GeoPredicates.h"
#include "GeoPredicatesExact.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

using Vask::CGeoPolyline3d;

namespace QmdTriMesh {

namespace {

// Largest cell coordinate the plan lookup uses before it falls back to exact
// positions.
constexpr double kMaxCell = 4.0e18;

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
    m_grid.clear();
    m_gridCount = 0;
    m_gridCell = -1.0;
}

MeshVertex* CQnDelaunay::findOrAdd(const CGeoPoint3d& p, int32_t index)
{
    if (!m_store)
        return nullptr;
    const double r = mergeRadius > 0.0 ? mergeRadius : 0.0;
    auto cellOf = [r](double x, double y, int64_t& cx, int64_t& cy) {
        if (r > 0.0 && std::fabs(x / r) < kMaxCell && std::fabs(y / r) < kMaxCell) {
            cx = static_cast<int64_t>(std::floor(x / r));
            cy = static_cast<int64_t>(std::floor(y / r));
            return true;
        }
        std::memcpy(&cx, &x, sizeof cx);
        std::memcpy(&cy, &y, sizeof cy);
        return false;
    };
    if (m_gridCell != r || m_gridCount != m_store->vertices().size()) {
        m_grid.clear();
        m_gridCell = r;
        for (MeshVertex* v : m_store->vertices()) {
            int64_t cx, cy;
            cellOf(v->x, v->y, cx, cy);
            m_grid[{cx, cy}].push_back(v);
        }
        m_gridCount = m_store->vertices().size();
    }
    int64_t cx, cy;
    const bool cells = cellOf(p.x, p.y, cx, cy);
    MeshVertex* best = nullptr;
    const VertexLess less;
    auto consider = [&](const std::vector<MeshVertex*>& list) {
        for (MeshVertex* v : list) {
            const double dx = v->x - p.x, dy = v->y - p.y;
            const bool near = cells ? dx * dx + dy * dy <= r * r : (dx == 0.0 && dy == 0.0);
            if (near && (!best || less(v, best)))
                best = v;
        }
    };
    if (cells) {
        for (int64_t i = -1; i <= 1; ++i)
            for (int64_t j = -1; j <= 1; ++j) {
                auto it = m_grid.find({cx + i, cy + j});
                if (it != m_grid.end())
                    consider(it->second);
            }
    } else {
        auto it = m_grid.find({cx, cy});
        if (it != m_grid.end())
            consider(it->second);
    }
    if (best)
        return best;
    const size_t before = m_store->vertices().size();
    MeshVertex* v = m_store->addVertex(p, index);
    if (m_store->vertices().size() != before) {
        m_grid[{cx, cy}].push_back(v);
        m_gridCount = m_store->vertices().size();
    }
    return v;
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
    for (size_t i = 1; i < w.size(); ++i)
        if (w[i - 1] != w[i])
            m_constraints.push_back({w[i - 1], w[i]});
    if (closed && w.back() != w.front())
        m_constraints.push_back({w.back(), w.front()});
    return true;
}

bool CQnDelaunay::triangulate(const CGeoPolyline3d& boundary,
                              const std::vector<CGeoPolyline3d>& holes,
                              const std::vector<CGeoPolyline3d>& constraints,
                              const std::vector<CGeoPoint3d>& points,
                              const std::vector<IndexedPoint>& indexed)
{
    if (!m_store)
        return false;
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
        for (const CGeoPoint3d& p : points)
            findOrAdd(p, -1);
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
    // Uniform grid over the constraint edges; each edge is filed under the
    // cells its line passes (widened by one cell against rounding).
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
    double cell = std::max(totalLen / static_cast<double>(n), span / 2048.0);
    if (!(cell > 0.0) || !std::isfinite(cell))
        return;
    const int64_t nx = static_cast<int64_t>((x1 - x0) / cell) + 1;
    const int64_t ny = static_cast<int64_t>((y1 - y0) / cell) + 1;
    // Calls f(cell key) for every cell the segment a-b passes, widened by one
    // cell on each side.
    auto forCellsAlong = [&](const MeshVertex* a, const MeshVertex* b, auto&& f) {
        const double len = std::hypot(b->x - a->x, b->y - a->y);
        const int steps = static_cast<int>(std::ceil(2.0 * len / cell)) + 1;
        int64_t lastKey = -1;
        for (int s = 0; s <= steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            const int64_t cx = static_cast<int64_t>((a->x + t * (b->x - a->x) - x0) / cell);
            const int64_t cy = static_cast<int64_t>((a->y + t * (b->y - a->y) - y0) / cell);
            const int64_t centre = cy * nx + cx;
            if (centre == lastKey)
                continue;
            lastKey = centre;
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const int64_t gx = cx + dx, gy = cy + dy;
                    if (gx >= 0 && gy >= 0 && gx < nx && gy < ny)
                        f(gy * nx + gx);
                }
        }
    };

    // First, constraint edges are split at the vertices lying on them (in
    // plan, within the equal-point distance of their line).
    {
        std::unordered_map<int64_t, std::vector<MeshVertex*>> vertexCells;
        for (MeshVertex* v : m_store->vertices()) {
            if (v->x < x0 || v->x > x1 || v->y < y0 || v->y > y1)
                continue;
            const int64_t cx = static_cast<int64_t>((v->x - x0) / cell);
            const int64_t cy = static_cast<int64_t>((v->y - y0) / cell);
            vertexCells[cy * nx + cx].push_back(v);
        }
        const double eq = Vask::CGeoContext::gTol.equalPoint();
        std::vector<ConstraintEdge> split;
        split.reserve(n);
        for (const ConstraintEdge& e : m_constraints) {
            const MeshVertex *a = e.start, *b = e.end;
            const double dx = b->x - a->x, dy = b->y - a->y, len2 = dx * dx + dy * dy;
            std::vector<std::pair<double, MeshVertex*>> on;
            forCellsAlong(a, b, [&](int64_t key) {
                auto it = vertexCells.find(key);
                if (it == vertexCells.end())
                    return;
                for (MeshVertex* v : it->second) {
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
            });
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

    const size_t m = m_constraints.size();
    std::unordered_map<int64_t, std::vector<int>> cells;
    for (size_t i = 0; i < m; ++i)
        forCellsAlong(m_constraints[i].start, m_constraints[i].end, [&](int64_t key) {
            std::vector<int>& list = cells[key];
            if (list.empty() || list.back() != static_cast<int>(i))
                list.push_back(static_cast<int>(i));
        });
    struct Cut {
        double t;
        MeshVertex* v;
    };
    std::vector<std::vector<Cut>> cuts(m);
    std::unordered_set<uint64_t> tested;
    for (auto& kv : cells) {
        std::vector<int>& list = kv.second;
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (size_t p = 0; p < list.size(); ++p)
            for (size_t q = p + 1; q < list.size(); ++q) {
                const int i = list[p], k = list[q];
                if (!tested.insert((static_cast<uint64_t>(i) << 32) | static_cast<uint32_t>(k))
                         .second)
                    continue;
                const ConstraintEdge& ei = m_constraints[i];
                const ConstraintEdge& ek = m_constraints[k];
                if (ei.start == ek.start || ei.start == ek.end || ei.end == ek.start ||
                    ei.end == ek.end)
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

bool CQnDelaunay::build()
{
    if (!m_store)
        return false;
    m_report = DelaunayReport();
    bool result = false;
    try {
        if (splitConstraints)
            prepareConstraints();
        // Triangles of an earlier run go first, with their edges.
        while (!m_store->triangles().empty())
            m_store->deleteTriangle(*m_store->triangles().begin());
        m_store->removeFreeEdges();
        std::vector<MeshVertex*> verts(m_store->vertices().begin(), m_store->vertices().end());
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
            DelaunayCore core;
            core.reserve(verts.size());
            std::unordered_map<const MeshVertex*, int> number;
            number.reserve(verts.size());
            for (size_t i = 0; i < verts.size(); ++i) {
                core.addPoint(verts[i]->x, verts[i]->y);
                number.emplace(verts[i], static_cast<int>(i));
            }
            if (core.triangulate()) {
                m_store->reserveEdges(3 * verts.size());
                for (size_t i = 0; i < verts.size(); ++i)
                    if (!core.isInserted(static_cast<int>(i)))
                        m_report.droppedPoints.push_back(verts[i]->point());
                for (const ConstraintEdge& c : m_constraints) {
                    const int a = number.at(c.start), b = number.at(c.end);
                    if (!core.insertConstraint(a, b))
                        m_report.lostConstraints.push_back({c.start->point(), c.end->point()});
                }
                m_report.overriddenConstraintEdges = core.lostConstraintEdges();
                m_report.failedCorridors = core.failedCorridors();
                // Clipping by the holes and the boundary, decided once per
                // region between constraint edges when every constraint held.
                const bool clipBoundary = m_boundary.isValid();
                const bool clip = clipBoundary || !m_holes.empty();
                auto outside = [&](const std::vector<DelaunayCore::Tri>& tris, int t) {
                    const DelaunayCore::Tri& T = tris[t];
                    const CGeoPoint3d c((core.x(T.v[0]) + core.x(T.v[1]) + core.x(T.v[2])) / 3.0,
                                        (core.y(T.v[0]) + core.y(T.v[1]) + core.y(T.v[2])) / 3.0,
                                        0.0);
                    for (const CGeoPolyline3d& h : m_holes)
                        if (h.isInside(c))
                            return true;
                    return clipBoundary && !m_boundary.isInside(c);
                };
                const auto& tris = core.triangles();
                std::vector<int> regionOf;
                std::vector<int8_t> regionOut;
                const bool byRegion = clip && m_report.clean();
                if (byRegion) {
                    const int count = core.regions(regionOf);
                    regionOut.assign(static_cast<size_t>(count), -1);
                }
                for (size_t t = 0; t < tris.size(); ++t) {
                    const int ti = static_cast<int>(t);
                    if (!core.isFinite(ti))
                        continue;
                    if (clip) {
                        bool drop;
                        if (byRegion) {
                            int8_t& r = regionOut[static_cast<size_t>(regionOf[t])];
                            if (r < 0)
                                r = outside(tris, ti) ? 1 : 0;
                            drop = r == 1;
                        } else {
                            drop = outside(tris, ti);
                        }
                        if (drop)
                            continue;
                    }
                    m_store->addTriangle(verts[tris[t].v[0]], verts[tris[t].v[1]],
                                         verts[tris[t].v[2]]);
                }
                m_store->removeFreeVertices();
            }
            result = !m_store->triangles().empty();
        }
    } catch (const std::exception&) {
        result = false;
    }
    m_store->recomputeExtents();
    m_store->buildTriangleIndex();
    resetGrid();
    return result;
}

} // namespace QmdTriMesh
