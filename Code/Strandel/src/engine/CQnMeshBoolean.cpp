#include "CQnMeshBoolean.h"

#include "BoxOctree.h"
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "CQnMeshQuery.h"
#include "MeshPrimitives.h"
#include "PointGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// Rebuilds both stores' triangle octrees when it goes out of scope.
struct IndexRestore {
    CQnMeshData& a;
    CQnMeshData& b;
    ~IndexRestore()
    {
        a.buildTriangleIndex();
        b.buildTriangleIndex();
    }
};

// The crossing of two triangles as a segment of non-zero length.
bool crossingSegment(const MeshTriangle* s, const MeshTriangle* t, CGeoPoint3d& p, CGeoPoint3d& q)
{
    const int r =
        intersectTriangles3d(s->v[0]->point(), s->v[1]->point(), s->v[2]->point(), t->v[0]->point(),
                             t->v[1]->point(), t->v[2]->point(), p, q, eqPoint());
    return r == 2 && !p.isEqualTo(q, Vask::CGeoContext::gTol);
}

// Drops every segment whose start and end equal those of an earlier one
// (same direction), keeping the first; a grid on the starts stands in for
// the comparison with every earlier segment.
void dropRepeatedSegments(std::vector<std::pair<CGeoPoint3d, CGeoPoint3d>>& segs)
{
    const double eq = eqPoint();
    PointGrid starts(eq, eq);
    std::vector<std::pair<CGeoPoint3d, CGeoPoint3d>> kept;
    kept.reserve(segs.size());
    for (const auto& s : segs) {
        bool repeat = false;
        starts.near(s.first, [&](const PointGrid::Entry& e) {
            const auto& k = kept[static_cast<size_t>(e.tag)];
            repeat = k.first.isEqualTo(s.first, Vask::CGeoContext::gTol) &&
                     k.second.isEqualTo(s.second, Vask::CGeoContext::gTol);
            return !repeat;
        });
        if (repeat)
            continue;
        starts.insert(s.first, static_cast<int64_t>(kept.size()));
        kept.push_back(s);
    }
    segs.swap(kept);
}

// The large store's triangles left after pruning, for the candidate search:
// a grid of cells about as wide as the triangles, each listing the triangles
// whose boxes reach it by their place in the octree's walk. A query answers
// what the octree's query answers, in the same order: every entry lies
// within its node's box, so an entry whose box meets the query box lies in
// nodes that the walk visits, and the walk lists entries in this order.
// Only large stores need it: a query then costs what the triangles near
// the box cost, not what a crowded octree leaf holds.
class CandidateGrid {
public:
    CandidateGrid(const BoxOctree& tree, std::vector<void*> items) : m_tree(tree)
    {
        m_items.swap(items);
        if (m_items.empty())
            return;
        double lo[3], hi[3], sum = 0.0;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::numeric_limits<double>::max();
            hi[k] = std::numeric_limits<double>::lowest();
        }
        for (void* p : m_items) {
            const OctBox b = boxOf(p);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], b.lo[k]);
                hi[k] = std::max(hi[k], b.hi[k]);
            }
            sum += std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
        }
        const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        m_cell = std::max({sum / static_cast<double>(m_items.size()), span / kMaxCells, 1e-9});
        for (int k = 0; k < 3; ++k)
            m_origin[k] = lo[k];
        m_cells.reserve(2 * m_items.size());
        for (size_t i = 0; i < m_items.size(); ++i) {
            int64_t c0[3], c1[3];
            cellRange(boxOf(m_items[i]), c0, c1);
            if ((c1[0] - c0[0] + 1) * (c1[1] - c0[1] + 1) * (c1[2] - c0[2] + 1) > kMaxSpread) {
                m_big.push_back(static_cast<uint32_t>(i));
                continue;
            }
            for (int64_t x = c0[0]; x <= c1[0]; ++x)
                for (int64_t y = c0[1]; y <= c1[1]; ++y)
                    for (int64_t z = c0[2]; z <= c1[2]; ++z)
                        m_cells.emplace_back(key(x, y, z), static_cast<uint32_t>(i));
        }
        std::sort(m_cells.begin(), m_cells.end());
    }

    // The triangles whose boxes meet the box, in the octree's order.
    void query(const OctBox& box, std::vector<void*>& out)
    {
        out.clear();
        int64_t c0[3], c1[3];
        cellRange(box, c0, c1);
        if (m_items.empty() ||
            (c1[0] - c0[0] + 1) * (c1[1] - c0[1] + 1) * (c1[2] - c0[2] + 1) > kMaxSpread) {
            m_tree.queryBox(box, out);
            return;
        }
        m_found.clear();
        for (int64_t x = c0[0]; x <= c1[0]; ++x)
            for (int64_t y = c0[1]; y <= c1[1]; ++y)
                for (int64_t z = c0[2]; z <= c1[2]; ++z) {
                    const uint64_t k = key(x, y, z);
                    auto it = std::lower_bound(m_cells.begin(), m_cells.end(),
                                               std::make_pair(k, uint32_t(0)));
                    for (; it != m_cells.end() && it->first == k; ++it)
                        m_found.push_back(it->second);
                }
        m_found.insert(m_found.end(), m_big.begin(), m_big.end());
        std::sort(m_found.begin(), m_found.end());
        m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
        for (uint32_t i : m_found)
            if (boxOf(m_items[i]).overlaps(box))
                out.push_back(m_items[i]);
    }

private:
    static constexpr double kMaxCells = 1 << 20;
    static constexpr int64_t kMaxSpread = 64;

    static OctBox boxOf(const void* p)
    {
        return CQnMeshData::triangleBox(static_cast<const MeshTriangle*>(p));
    }
    void cellRange(const OctBox& b, int64_t c0[3], int64_t c1[3]) const
    {
        for (int k = 0; k < 3; ++k) {
            c0[k] = cellOf(b.lo[k], k);
            c1[k] = cellOf(b.hi[k], k);
        }
    }
    int64_t cellOf(double v, int k) const
    {
        // Clamped to the grid: cells beyond it hold nothing, and the
        // clamp keeps far boxes from spanning the whole key range.
        double c = std::floor((v - m_origin[k]) / m_cell);
        if (!(c >= -1.0))
            c = -1.0;
        return static_cast<int64_t>(std::min(std::max(c, -1.0), kMaxCells + 1));
    }
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        const uint64_t m = (uint64_t(1) << 21) - 1;
        return ((uint64_t(x + 1) & m) << 42) | ((uint64_t(y + 1) & m) << 21) |
               (uint64_t(z + 1) & m);
    }

    const BoxOctree& m_tree;
    std::vector<void*> m_items;
    double m_origin[3] = {0.0, 0.0, 0.0};
    double m_cell = 1.0;
    std::vector<std::pair<uint64_t, uint32_t>> m_cells;
    std::vector<uint32_t> m_big;
    std::vector<uint32_t> m_found;
};

} // namespace

CQnMeshBoolean::~CQnMeshBoolean() = default;

void CQnMeshBoolean::forEachCandidatePair(
    CQnMeshData& a, CQnMeshData& b, const std::function<bool(MeshTriangle*, MeshTriangle*)>& f)
{
    IndexRestore restore{a, b};
    const bool aLarge = a.triangles().size() > b.triangles().size();
    CQnMeshData& large = aLarge ? a : b;
    CQnMeshData& small = aLarge ? b : a;
    BoxOctree* smallIndex = small.triangleIndex();
    BoxOctree* largeIndex = large.triangleIndex();
    if (!smallIndex || !largeIndex)
        return;
    smallIndex->pruneAgainst(*largeIndex);
    largeIndex->pruneAgainst(*smallIndex);
    std::vector<void*> mine, theirs;
    smallIndex->collectAll(mine);
    largeIndex->collectAll(theirs);
    CandidateGrid grid(*largeIndex, std::move(theirs));
    std::vector<void*> near;
    for (void* p : mine) {
        MeshTriangle* s = static_cast<MeshTriangle*>(p);
        grid.query(CQnMeshData::triangleBox(s), near);
        for (void* q : near) {
            MeshTriangle* t = static_cast<MeshTriangle*>(q);
            if (!(aLarge ? f(t, s) : f(s, t)))
                return;
        }
    }
}

void CQnMeshBoolean::intersectLines(CQnMeshData& a, CQnMeshData& b,
                                    std::vector<Vask::CGeoLineSeg3d>& segments)
{
    segments.clear();
    if (a.triangles().empty() || b.triangles().empty())
        return;
    const bool aLarge = a.triangles().size() > b.triangles().size();
    std::vector<std::pair<CGeoPoint3d, CGeoPoint3d>> found;
    forEachCandidatePair(a, b, [&](MeshTriangle* s, MeshTriangle* t) {
        CGeoPoint3d p, q;
        // The small store's triangle comes first.
        if (aLarge ? crossingSegment(t, s, p, q) : crossingSegment(s, t, p, q))
            found.emplace_back(p, q);
        return true;
    });
    dropRepeatedSegments(found);
    std::list<Vask::CGeoLineSeg3d> loose;
    for (const auto& s : found)
        loose.emplace_back(s.first, s.second);
    std::vector<Vask::CGeoPolyline3d> chains;
    linkSegmentsToPolylines(loose, chains);
    for (const Vask::CGeoPolyline3d& c : chains) {
        std::vector<CGeoPoint3d> pts;
        c.OutputData_Temp(pts);
        for (size_t k = 0; k + 1 < pts.size(); ++k)
            if (!pts[k].isEqualTo(pts[k + 1], Vask::CGeoContext::gTol))
                segments.emplace_back(pts[k], pts[k + 1]);
    }
}

bool CQnMeshBoolean::intersects(CQnMeshData& a, CQnMeshData& b)
{
    if (a.triangles().empty() || b.triangles().empty())
        return false;
    const bool aLarge = a.triangles().size() > b.triangles().size();
    bool hit = false;
    forEachCandidatePair(a, b, [&](MeshTriangle* s, MeshTriangle* t) {
        CGeoPoint3d p, q;
        hit = aLarge ? crossingSegment(t, s, p, q) : crossingSegment(s, t, p, q);
        return !hit;
    });
    return hit;
}

int CQnMeshBoolean::ubietyAbout(CQnMeshData& a, CQnMeshData& b)
{
    const bool crossing = intersects(a, b);
    if (a.triangles().empty() || b.triangles().empty())
        return 0;
    const double x0 = std::max(a.minX, b.minX), x1 = std::min(a.maxX, b.maxX);
    const double y0 = std::max(a.minY, b.minY), y1 = std::min(a.maxY, b.maxY);
    if (x0 > x1 || y0 > y1)
        return 0;
    const double z0 = std::min(a.minZ, b.minZ), z1 = std::max(a.maxZ, b.maxZ);
    const OctBox probe(x0, y0, z0, x1, y1, z1);
    auto inProbe = [&](const MeshVertex* v) {
        return v->x >= x0 && v->x <= x1 && v->y >= y0 && v->y <= y1 && v->z >= z0 && v->z <= z1;
    };
    // The first vertex of `from` over `to`: its z and the top of `to` there.
    auto firstOver = [&](CQnMeshData& from, CQnMeshData& to, double& z, double& top) {
        const CQnMeshQuery query(&to);
        std::vector<void*> tris;
        if (BoxOctree* index = from.triangleIndex())
            index->queryBox(probe, tris);
        for (void* p : tris)
            for (const MeshVertex* v : static_cast<MeshTriangle*>(p)->v)
                if (inProbe(v) && query.topZAt(v->x, v->y, top, eqPoint())) {
                    z = v->z;
                    return true;
                }
        return false;
    };
    int code = 0;
    double z = 0, top = 0;
    if (firstOver(a, b, z, top))
        code = z > top ? 1 : 2;
    else if (firstOver(b, a, z, top))
        code = top <= z ? 2 : 1;
    if (crossing && code != 0)
        code += 2;
    return code;
}

} // namespace QmdTriMesh
