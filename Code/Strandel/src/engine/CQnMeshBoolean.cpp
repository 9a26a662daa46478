#include "CQnMeshBoolean.h"

#include "BoxGrid.h"
#include "BoxOctree.h"
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "CQnMeshQuery.h"
#include "GeoSideBySide.h"
#include "MeshPrimitives.h"
#include "PointGrid.h"

#include <algorithm>
#include <cstdint>
#include <list>

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// Rebuilds both stores' triangle octrees when it goes out of scope, at
// once or (later) when they are next asked for.
struct IndexRestore {
    CQnMeshData& a;
    CQnMeshData& b;
    bool later;
    ~IndexRestore()
    {
        for (CQnMeshData* s : {&a, &b}) {
            if (later)
                s->requestTriangleIndex();
            else
                s->buildTriangleIndex();
        }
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

} // namespace

CQnMeshBoolean::~CQnMeshBoolean() = default;

void CQnMeshBoolean::forEachCandidatePair(
    CQnMeshData& a, CQnMeshData& b, const std::function<bool(MeshTriangle*, MeshTriangle*)>& f,
    bool rebuildLater)
{
    IndexRestore restore{a, b, rebuildLater};
    const bool aLarge = a.triangles().size() > b.triangles().size();
    CQnMeshData& large = aLarge ? a : b;
    CQnMeshData& small = aLarge ? b : a;
    // Each store's octree is made (if it is to be) beside the other's.
    BoxOctree* smallIndex = nullptr;
    BoxOctree* largeIndex = nullptr;
    Vask::parallel::sideBySide(
        small.triangles().size() >= Vask::parallel::kSideBySideItems,
        [&] { smallIndex = small.triangleIndex(); }, [&] { largeIndex = large.triangleIndex(); });
    if (!smallIndex || !largeIndex)
        return;
    smallIndex->pruneAgainst(*largeIndex);
    largeIndex->pruneAgainst(*smallIndex);
    std::vector<void*> mine, theirs;
    smallIndex->collectAll(mine);
    largeIndex->collectAll(theirs);
    // The large store's triangles found through a grid of triangle-sized
    // cells, each listed by its place in the octree's walk: the grid then
    // answers what the octree's query answers, in the same order (every
    // entry lies within its node's box, so the nodes the walk skips hold no
    // entry that meets the box), without walking a crowded octree leaf.
    const BoxGrid grid(theirs.size(), [&theirs](size_t i) {
        return CQnMeshData::triangleBox(static_cast<const MeshTriangle*>(theirs[i]));
    });
    std::vector<uint32_t> found;
    std::vector<void*> near;
    for (void* p : mine) {
        MeshTriangle* s = static_cast<MeshTriangle*>(p);
        const OctBox box = CQnMeshData::triangleBox(s);
        near.clear();
        if (grid.query(box, found))
            for (uint32_t i : found)
                near.push_back(theirs[i]);
        else
            largeIndex->queryBox(box, near);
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
