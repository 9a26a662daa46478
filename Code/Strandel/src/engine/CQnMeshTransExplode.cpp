// Dividing a mesh into its edge-connected parts: closed shells with the
// inward shells they hold, and every other part on its own.
#include "CQnMeshTrans.h"

#include "CGeoContext.h"
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"
#include "CQnMeshQuery.h"
#include "PointOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace QmdTriMesh {

namespace {

// The signed volume of n triangles, corner(k, i) giving corner i of
// triangle k, about the middle of their box so that far coordinates keep
// their digits.
template <class Corner> double signedVolume(size_t n, Corner corner)
{
    const CGeoPoint3d& first = corner(0, 0);
    double lo[3] = {first.x, first.y, first.z};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (size_t k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i) {
            const CGeoPoint3d& v = corner(k, i);
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
    const double o[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    double sum = 0.0;
    for (size_t k = 0; k < n; ++k) {
        double p[3][3];
        for (int i = 0; i < 3; ++i) {
            const CGeoPoint3d& v = corner(k, i);
            p[i][0] = v.x - o[0];
            p[i][1] = v.y - o[1];
            p[i][2] = v.z - o[2];
        }
        sum += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
               p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
               p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
    return sum / 6.0;
}

// Every triangle of the inward shell (in its store's order) lies inside
// the shell's store.
bool liesInside(const CQnMeshData& shell, const CQnMeshData& inner)
{
    const CQnMeshQuery query(&shell);
    for (const MeshTriangle* t : inner.triangles())
        if (query.ubietyOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point()) != 2)
            return false;
    return !inner.triangles().empty();
}

// One part as the walk found it: whether every edge has a second
// triangle, and its signed volume.
struct PartShape {
    bool closed = true;
    double volume = 0.0;
};

// The inward shells (closed, volume not positive) each with the first
// shell in order that is larger and holds it: (inward, shell) pairs. store(p)
// gives part p's store loaded alone.
template <class StoreOf>
std::vector<std::pair<size_t, size_t>> placeInwardShells(const std::vector<PartShape>& parts,
                                                         StoreOf&& store)
{
    std::vector<std::pair<size_t, size_t>> placed;
    for (size_t c = 0; c < parts.size(); ++c) {
        const PartShape& cavity = parts[c];
        if (!cavity.closed || cavity.volume > 0.0)
            continue;
        for (size_t s = 0; s < parts.size(); ++s) {
            const PartShape& shell = parts[s];
            if (shell.closed && shell.volume > 0.0 && shell.volume > -cavity.volume &&
                liesInside(store(s), store(c))) {
                placed.emplace_back(c, s);
                break;
            }
        }
    }
    return placed;
}

} // namespace

void CQnMeshTrans::explode(std::vector<std::unique_ptr<CQnMeshData>>& out)
{
    const double radius = Vask::CGeoContext::gTol.equalPoint();
    for (MeshTriangle* t : m_store->triangles())
        t->mark2 = -1;
    std::vector<std::vector<MeshTriangle*>> members;
    std::vector<PartShape> shapes;
    std::vector<MeshTriangle*> stack;
    for (MeshTriangle* seed : m_store->triangles()) {
        if (seed->mark2 != -1)
            continue;
        members.emplace_back();
        shapes.emplace_back();
        std::vector<MeshTriangle*>& part = members.back();
        seed->mark2 = 1;
        stack.push_back(seed);
        // An explicit stack: a walk over millions of triangles needs no
        // deep calls.
        while (!stack.empty()) {
            MeshTriangle* t = stack.back();
            stack.pop_back();
            part.push_back(t);
            for (const MeshEdge* e : t->e) {
                MeshTriangle* n = e ? e->other(t) : nullptr;
                if (!n) {
                    shapes.back().closed = false;
                    continue;
                }
                if (n->mark2 == -1) {
                    n->mark2 = 1;
                    stack.push_back(n);
                }
            }
        }
        // Only closed parts are weighed against each other.
        if (shapes.back().closed)
            shapes.back().volume = signedVolume(part.size(), [&](size_t k, int i) -> CGeoPoint3d {
                return part[k]->v[i]->point();
            });
    }
    std::vector<std::unique_ptr<CQnMeshData>> stores(members.size());
    std::vector<MeshVertex*> made;
    for (size_t p = 0; p < members.size(); ++p) {
        stores[p] = std::make_unique<CQnMeshData>();
        stores[p]->setTrianglesOf(members[p], true, radius, made);
    }
    m_store->resetMarks();
    // Inward shells join their shells once every one has been placed.
    const auto placed =
        placeInwardShells(shapes, [&](size_t p) -> const CQnMeshData& { return *stores[p]; });
    std::vector<bool> taken(members.size(), false);
    for (const auto& cs : placed) {
        taken[cs.first] = true;
        std::vector<Vask::CGeoTriangle3d> tris;
        stores[cs.first]->getTriangles(tris);
        stores[cs.second]->setTriangles(tris, false, radius);
    }
    for (size_t p = 0; p < members.size(); ++p)
        if (!taken[p])
            out.push_back(std::move(stores[p]));
}

namespace {

bool samePoint(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Distinct points on a grid of cells far wider than `reach`, each cell a
// chain in an open-addressed table. A point that lies within reach of a
// distinct one along every axis makes add() fail: the store would have to
// decide whether to merge the two.
class PointCells {
public:
    PointCells(size_t n, double reach) : m_reach(reach), m_cell(reach > 0.0 ? 64.0 * reach : 1.0)
    {
        size_t cap = 16;
        while (cap < 2 * n)
            cap *= 2;
        m_mask = cap - 1;
        m_heads.assign(cap, Slot{kFree, 0});
        m_points.reserve(n);
        m_next.reserve(n);
    }
    const std::vector<CGeoPoint3d>& points() const { return m_points; }

    // The number of the point equal to p, added when new; false when p
    // lies near a distinct point or off the grid.
    bool add(const CGeoPoint3d& p, uint32_t& id)
    {
        const double c[3] = {p.x, p.y, p.z};
        int64_t own[3], lo[3], hi[3];
        for (int a = 0; a < 3; ++a)
            if (!cellOf(c[a], own[a]) || !cellOf(c[a] - m_reach, lo[a]) ||
                !cellOf(c[a] + m_reach, hi[a]))
                return false;
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z)
                    for (uint32_t k = head(Cell{{x, y, z}}); k != kFree; k = m_next[k]) {
                        const CGeoPoint3d& q = m_points[k];
                        if (samePoint(p, q)) {
                            id = k;
                            return true;
                        }
                        if (std::fabs(q.x - p.x) <= m_reach && std::fabs(q.y - p.y) <= m_reach &&
                            std::fabs(q.z - p.z) <= m_reach)
                            return false;
                    }
        id = static_cast<uint32_t>(m_points.size());
        const Cell cell{{own[0], own[1], own[2]}};
        uint32_t& h = head(cell);
        m_points.push_back(p);
        m_next.push_back(h);
        h = id;
        return true;
    }
    // Asks early for the table slot where add(p) starts looking.
    void prefetch(const CGeoPoint3d& p) const
    {
        int64_t c[3];
        if (cellOf(p.x, c[0]) && cellOf(p.y, c[1]) && cellOf(p.z, c[2]))
            __builtin_prefetch(&m_heads[slotOf(Cell{{c[0], c[1], c[2]}})]);
    }
    // The number of the point equal to p, or kFree.
    uint32_t find(const CGeoPoint3d& p)
    {
        Cell cell;
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a)
            if (!cellOf(c[a], cell.c[a]))
                return kFree;
        for (uint32_t k = head(cell); k != kFree; k = m_next[k])
            if (samePoint(p, m_points[k]))
                return k;
        return kFree;
    }

    static constexpr uint32_t kFree = UINT32_MAX;

private:
    struct Cell {
        int64_t c[3];
    };
    bool cellOf(double v, int64_t& c) const
    {
        const double q = std::floor(v / m_cell);
        if (!(std::fabs(q) < 4e18))
            return false;
        c = static_cast<int64_t>(q);
        return true;
    }
    // The cell's hash: its numbers hashed as a point (equal cells, equal
    // hashes). The low bits give its first slot, the high ones its tag.
    size_t hashOf(const Cell& cell) const
    {
        return hashPoint(static_cast<double>(cell.c[0]), static_cast<double>(cell.c[1]),
                         static_cast<double>(cell.c[2]));
    }
    size_t slotOf(const Cell& cell) const { return hashOf(cell) & m_mask; }
    // The head of the cell's chain (a free slot, taken by the caller's
    // write, when the cell holds no point yet).
    uint32_t& head(const Cell& cell)
    {
        const size_t h = hashOf(cell);
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            Slot& s = m_heads[i];
            if (s.head == kFree) {
                s.tag = tag;
                return s.head;
            }
            // Another tag is another cell; with the same tag, the cell of
            // the chain's first point, which the caller reads next (every
            // point added lies on the grid).
            if (s.tag != tag)
                continue;
            const CGeoPoint3d& q = m_points[s.head];
            int64_t o[3];
            if (cellOf(q.x, o[0]) && cellOf(q.y, o[1]) && cellOf(q.z, o[2]) && o[0] == cell.c[0] &&
                o[1] == cell.c[1] && o[2] == cell.c[2])
                return s.head;
        }
    }

    // A chain's head and its cell's tag.
    struct Slot {
        uint32_t head;
        uint32_t tag;
    };
    double m_reach;
    double m_cell;
    size_t m_mask = 0;
    std::vector<Slot> m_heads;
    std::vector<CGeoPoint3d> m_points;
    std::vector<uint32_t> m_next;
};

// explodeIndexed over `given` and `faceCount` faces, corners(f, c) giving
// face f's first three point numbers (false for a face with fewer).
template <class Corners>
bool explodeFaces(const std::vector<CGeoPoint3d>& given, size_t faceCount, Corners corners,
                  const CGeoPoint3d& origin, double radius,
                  std::vector<std::vector<uint32_t>>& parts)
{
    if (given.size() >= UINT32_MAX / 4 || faceCount >= UINT32_MAX / 4)
        return false;
    // The points as the store would hold them: moved by the origin, equal
    // ones as one vertex. The store's box test reaches a radius and the
    // point tolerance; twice that is asked here.
    PointCells cells(given.size(), 2.0 * (radius + Vask::CGeoContext::gTol.equalPoint()));
    std::vector<uint32_t> vertexOf(given.size());
    auto moved = [&](size_t i) {
        return CGeoPoint3d(given[i].x - origin.x, given[i].y - origin.y, given[i].z - origin.z);
    };
    // The table slots a few points ahead are asked for early.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < given.size(); ++i) {
        if (i + kAhead < given.size())
            cells.prefetch(moved(i + kAhead));
        if (!cells.add(moved(i), vertexOf[i]))
            return false;
    }
    const std::vector<CGeoPoint3d>& pts = cells.points();
    // The faces the store would keep, in load order, with their numbers.
    std::vector<std::array<uint32_t, 3>> tris;
    std::vector<uint32_t> faceOf;
    tris.reserve(faceCount);
    faceOf.reserve(faceCount);
    const int64_t n = static_cast<int64_t>(given.size());
    for (size_t f = 0; f < faceCount; ++f) {
        std::array<int64_t, 3> list;
        if (!corners(f, list))
            continue;
        if (list[0] < 0 || list[0] >= n || list[1] < 0 || list[1] >= n || list[2] < 0 ||
            list[2] >= n)
            continue;
        const std::array<uint32_t, 3> t = {vertexOf[static_cast<size_t>(list[0])],
                                           vertexOf[static_cast<size_t>(list[1])],
                                           vertexOf[static_cast<size_t>(list[2])]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        tris.push_back(t);
        faceOf.push_back(static_cast<uint32_t>(f));
    }
    if (tris.empty()) {
        parts.clear();
        return true;
    }
    // The faces at each vertex.
    std::vector<uint32_t> first(pts.size() + 1, 0);
    for (const auto& t : tris)
        for (uint32_t v : t)
            ++first[v + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());
    // Lists written whole before they are read are left uninitialised:
    // zeroing them would only add a pass over fresh memory.
    std::unique_ptr<uint32_t[]> at(new uint32_t[first.back()]);
    {
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (uint32_t k = 0; k < tris.size(); ++k)
            for (uint32_t v : tris[k])
                at[fill[v]++] = k;
    }
    // The face across each edge. An edge of three faces, or two faces that
    // run along it the same way (a repeated face among them), is left to
    // the store, which refuses or drops faces in load order.
    constexpr uint32_t kNone = UINT32_MAX;
    std::unique_ptr<std::array<uint32_t, 3>[]> across(new std::array<uint32_t, 3>[tris.size()]);
    for (uint32_t k = 0; k < tris.size(); ++k)
        for (int i = 0; i < 3; ++i) {
            const uint32_t p = tris[k][i], q = tris[k][(i + 1) % 3];
            uint32_t found = kNone;
            for (uint32_t j = first[p]; j < first[p + 1]; ++j) {
                const uint32_t m = at[j];
                if (m == k)
                    continue;
                const auto& o = tris[m];
                const int qi = o[0] == q ? 0 : (o[1] == q ? 1 : (o[2] == q ? 2 : -1));
                if (qi < 0)
                    continue;
                if (found != kNone || o[(qi + 1) % 3] != p)
                    return false;
                found = m;
            }
            across[k][i] = found;
        }
    // The parts as sets first (any walk finds the same ones).
    std::vector<uint32_t> compOf(tris.size(), kNone);
    std::vector<bool> compOpen;
    std::vector<uint32_t> stack;
    for (uint32_t seed = 0; seed < tris.size(); ++seed) {
        if (compOf[seed] != kNone)
            continue;
        const uint32_t id = static_cast<uint32_t>(compOpen.size());
        bool open = false;
        compOf[seed] = id;
        stack.push_back(seed);
        while (!stack.empty()) {
            const uint32_t t = stack.back();
            stack.pop_back();
            for (uint32_t m : across[t]) {
                if (m == kNone)
                    open = true;
                else if (compOf[m] == kNone) {
                    compOf[m] = id;
                    stack.push_back(m);
                }
            }
        }
        compOpen.push_back(open);
    }
    const size_t comps = compOpen.size();
    // Each part's triangles in triangle order: exact centroids; equal
    // centroids are left to the store, which tells them apart by record.
    std::vector<uint32_t> start(comps + 1, 0);
    for (uint32_t c : compOf)
        ++start[c + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    using Keyed = PointKeyed;
    auto keyLess = pointKeyLess;
    std::unique_ptr<Keyed[]> keyed(new Keyed[tris.size()]);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (uint32_t k = 0; k < tris.size(); ++k) {
            const CGeoPoint3d &a = pts[tris[k][0]], &b = pts[tris[k][1]], &c = pts[tris[k][2]];
            keyed[fill[compOf[k]]++] = Keyed{
                {(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0}, k};
        }
    }
    PointSortScratch scratch;
    for (size_t c = 0; c < comps; ++c) {
        sortByPoint(keyed.get() + start[c], start[c + 1] - start[c], scratch);
        for (size_t k = start[c] + 1; k < start[c + 1]; ++k)
            if (!keyLess(keyed[k - 1], keyed[k]))
                return false;
    }
    // The parts in the order the store's walk finds them: by their first
    // triangle.
    std::vector<uint32_t> byFirst(comps);
    std::iota(byFirst.begin(), byFirst.end(), 0u);
    std::sort(byFirst.begin(), byFirst.end(),
              [&](uint32_t x, uint32_t y) { return keyLess(keyed[start[x]], keyed[start[y]]); });
    for (size_t p = 1; p < comps; ++p)
        if (!keyLess(keyed[start[byFirst[p - 1]]], keyed[start[byFirst[p]]]))
            return false;
    // Closed parts are walked again as explode() walks them, from their
    // first triangle, neighbours across the edges in corner order, for the
    // order their volume is summed in and their stores loaded in.
    std::vector<std::vector<uint32_t>> members(comps);
    std::vector<PartShape> shapes(comps);
    std::vector<bool> seen(tris.size(), false);
    for (size_t p = 0; p < comps; ++p) {
        const uint32_t c = byFirst[p];
        shapes[p].closed = !compOpen[c];
        if (!shapes[p].closed)
            continue;
        std::vector<uint32_t>& part = members[p];
        const uint32_t seed = keyed[start[c]].at;
        seen[seed] = true;
        stack.push_back(seed);
        while (!stack.empty()) {
            const uint32_t t = stack.back();
            stack.pop_back();
            part.push_back(t);
            for (uint32_t m : across[t])
                if (!seen[m]) {
                    seen[m] = true;
                    stack.push_back(m);
                }
        }
        shapes[p].volume = signedVolume(
            part.size(), [&](size_t k, int i) -> CGeoPoint3d { return pts[tris[part[k]][i]]; });
    }
    // Inward shells are placed by the stores of the closed parts alone.
    std::vector<std::unique_ptr<CQnMeshData>> stores(members.size());
    auto storeOf = [&](size_t p) -> CQnMeshData& {
        if (!stores[p]) {
            std::vector<Vask::CGeoTriangle3d> list;
            list.reserve(members[p].size());
            for (uint32_t t : members[p])
                list.emplace_back(pts[tris[t][0]], pts[tris[t][1]], pts[tris[t][2]]);
            stores[p] = std::make_unique<CQnMeshData>();
            stores[p]->setTriangles(list, true, radius);
        }
        return *stores[p];
    };
    const auto placed = placeInwardShells(shapes, storeOf);
    std::vector<bool> taken(members.size(), false);
    for (const auto& cs : placed) {
        taken[cs.first] = true;
        std::vector<Vask::CGeoTriangle3d> list;
        storeOf(cs.first).getTriangles(list);
        storeOf(cs.second).setTriangles(list, false, radius);
    }
    // Each part in triangle order. A part that went through a store is read
    // from it, each stored face found again by its corners.
    std::vector<std::vector<uint32_t>> out(members.size());
    for (size_t p = 0; p < comps; ++p)
        if (!stores[p]) {
            const uint32_t c = byFirst[p];
            out[p].reserve(start[c + 1] - start[c]);
            for (size_t k = start[c]; k < start[c + 1]; ++k)
                out[p].push_back(faceOf[keyed[k].at]);
        }
    for (size_t p = 0; p < members.size(); ++p) {
        if (!stores[p] || taken[p])
            continue;
        for (const MeshTriangle* t : stores[p]->triangles()) {
            uint32_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = cells.find(t->v[i]->point());
            uint32_t face = kNone;
            for (uint32_t j = c[0] == kNone ? 0 : first[c[0]];
                 c[0] != kNone && j < first[c[0] + 1] && face == kNone; ++j) {
                const auto& o = tris[at[j]];
                const int r = o[0] == c[0] ? 0 : (o[1] == c[0] ? 1 : 2);
                if (o[(r + 1) % 3] == c[1] && o[(r + 2) % 3] == c[2])
                    face = faceOf[at[j]];
            }
            if (face == kNone)
                return false;
            out[p].push_back(face);
        }
    }
    parts.clear();
    for (size_t p = 0; p < members.size(); ++p)
        if (!taken[p])
            parts.push_back(std::move(out[p]));
    return true;
}

} // namespace

bool explodeIndexed(const Vask::CGeoTriangleTopology& topo, const CGeoPoint3d& origin,
                    double radius, std::vector<std::vector<uint32_t>>& parts)
{
    const std::vector<std::vector<int>>& lists = topo.indexs();
    return explodeFaces(
        topo.points(), lists.size(),
        [&](size_t f, std::array<int64_t, 3>& c) {
            const std::vector<int>& list = lists[f];
            if (list.size() < 3)
                return false;
            c = {list[0], list[1], list[2]};
            return true;
        },
        origin, radius, parts);
}

bool explodeIndexed(const std::vector<CGeoPoint3d>& points,
                    const std::vector<std::array<int32_t, 3>>& faces, const CGeoPoint3d& origin,
                    double radius, std::vector<std::vector<uint32_t>>& parts)
{
    return explodeFaces(
        points, faces.size(),
        [&](size_t f, std::array<int64_t, 3>& c) {
            c = {faces[f][0], faces[f][1], faces[f][2]};
            return true;
        },
        origin, radius, parts);
}

} // namespace QmdTriMesh
