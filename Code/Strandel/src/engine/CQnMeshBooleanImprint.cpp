// One mesh cut along another: the cut of one triangle pair, the imprint of
// all candidate pairs, the rebuild of the crossed triangles and the sorting
// of the cut mesh's triangles by where they lie against the other mesh.
#include "CQnMeshBoolean.h"

#include "CGeoPolyline3d.h"
#include "CGeoTriangle3d.h"
#include "CQnMeshQuery.h"
#include "CQnMeshTrans.h"
#include "GeoPlaneFrame.h"
#include "GeoPredicates.h"
#include "GeoPredicatesExact.h"
#include "MeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// The reconciliation's distances for a cut between meshes: the point
// tolerance.
ReconcileReach tightReach()
{
    ReconcileReach reach;
    reach.nearSquared = eqPoint() * eqPoint();
    reach.edgeReach = eqPoint();
    return reach;
}

// The cut of one triangle pair, before anything is recorded.
struct PairCut {
    int overlap = 0;
    CGeoPoint3d x, y;
    std::vector<EdgeCut> cutsA, cutsB;
    int edgeA = -1, edgeB = -1;
};

void corners(const MeshTriangle* t, double c[3][3])
{
    for (int i = 0; i < 3; ++i) {
        c[i][0] = t->v[i]->x;
        c[i][1] = t->v[i]->y;
        c[i][2] = t->v[i]->z;
    }
}

// Sides of t's corners against the plane of the triangle with corners p:
// exact signs, signed distances along the unit normal n about o.
void sidesAgainst(const MeshTriangle* t, const double p[3][3], const CGeoPoint3d& o,
                  const CGeoVector3d& n, int side[3], double dist[3])
{
    for (int i = 0; i < 3; ++i) {
        const double q[3] = {t->v[i]->x, t->v[i]->y, t->v[i]->z};
        side[i] = Vask::exact::orient3d(p[0], p[1], p[2], q);
        dist[i] = n.dotProduct(t->v[i]->point() - o);
    }
}

// -1 / -2 degenerate a / b, 0 no cut, 1 one plane, 2 cut (overlap set).
int cutPair(MeshTriangle* a, MeshTriangle* b, const std::unordered_set<const MeshVertex*>* borderB,
            double borderTol, bool wantB, PairCut& cut)
{
    CGeoVector3d nA, nB;
    CGeoPoint3d oA, oB;
    if (!Vask::planeOfTriangleRaw(a->v[0]->point(), a->v[1]->point(), a->v[2]->point(), nA, oA))
        return -1;
    if (!Vask::planeOfTriangleRaw(b->v[0]->point(), b->v[1]->point(), b->v[2]->point(), nB, oB))
        return -2;
    double pa[3][3], pb[3][3];
    corners(a, pa);
    corners(b, pb);
    CGeoVector3d uA = nA, uB = nB;
    uA.normalize(Vask::CGeoContext::gTol);
    uB.normalize(Vask::CGeoContext::gTol);
    int sa[3], sb[3];
    double da[3], db[3];
    sidesAgainst(a, pb, oB, uB, sa, da);
    if (sa[0] == 0 && sa[1] == 0 && sa[2] == 0)
        return 1;
    if (sa[0] == sa[1] && sa[1] == sa[2])
        return 0;
    sidesAgainst(b, pa, oA, uA, sb, db);
    if (borderB)
        for (int i = 0; i < 3; ++i)
            if (borderB->count(b->v[i]) && std::fabs(db[i]) <= borderTol)
                sb[i] = 0;
    if (sb[0] == sb[1] && sb[1] == sb[2])
        return sb[0] == 0 ? 1 : 0;
    CGeoPoint3d p1, p2, q1, q2;
    if (sectionBySides(a, sa, da, oB, uB, p1, p2, &cut.cutsA, &cut.edgeA) != 2 ||
        sectionBySides(b, sb, db, oA, uA, q1, q2, wantB ? &cut.cutsB : nullptr, &cut.edgeB) != 2)
        return 0;
    cut.overlap = overlapCollinearSegments3d(p1, p2, q1, q2, cut.x, cut.y);
    return cut.overlap == 0 ? 0 : 2;
}

// Every triangle with points recorded inside one of its edges is rebuilt,
// also where no segment of its own crosses it: its neighbour across that
// edge is split there, and both must meet at the same points.
void addEdgeNeighbours(EdgePointTable& edges, TraceTable& traces)
{
    for (auto& kv : edges.entries()) {
        const EdgePoints& e = kv.second;
        bool inner = false;
        for (const MeshVertex* p : e.points)
            inner |= !p->point().isEqualTo(e.edge->end0->point()) &&
                     !p->point().isEqualTo(e.edge->end1->point());
        if (!inner)
            continue;
        for (MeshTriangle* t : {e.edge->t0, e.edge->t1})
            if (t && !traces.find(t))
                traces.entry(t);
    }
}

// Rebuilds every traced triangle; false when one could not be rebuilt.
bool rebuildTraced(CQnMeshData& store, EdgePointTable& edges, TraceTable& traces)
{
    store.resetMarks();
    CQnMeshTrans trans(&store);
    bool ok = true;
    for (auto& kv : traces.entries())
        ok = trans.retriangulateTriangle(kv.second, edges) && ok;
    store.removeFreeEdges();
    return ok;
}

// A mesh that no other mesh cuts goes whole to one list.
void classifyWhole(CQnMeshData& a, const CQnMeshData& b, TriangleList& outside,
                   TriangleList& inside, bool assumeOutside)
{
    const TriangleList all(a.triangles().begin(), a.triangles().end());
    if (assumeOutside) {
        outside.insert(outside.begin(), all.begin(), all.end());
        return;
    }
    const CQnMeshQuery query(&b);
    for (MeshTriangle* t : all) {
        const int code =
            query.ubietyOfTriangle(t->v[0]->point(), t->v[1]->point(), t->v[2]->point());
        if (code == 1 || code == 2) {
            TriangleList& to = code == 1 ? outside : inside;
            to.insert(to.begin(), all.begin(), all.end());
            return;
        }
    }
}

// Sorts the cut mesh's triangles; the constraint marks of the cut bound
// the regions, so only the triangles' marks are reset first.
void classifyCut(CQnMeshData& a, const CQnMeshData& b, TriangleList* lists)
{
    for (int i = 0; i < 5; ++i)
        lists[i].clear();
    for (MeshTriangle* t : a.triangles())
        t->mark = t->mark2 = -1;
    CQnMeshTrans(&a).classifyTriangles(b, lists[0], lists[1], lists[2], lists[3], lists[4]);
    a.resetMarks();
}

} // namespace

void CQnMeshBoolean::borderVertexSet(const CQnMeshData& store,
                                     std::unordered_set<const MeshVertex*>& out)
{
    out.clear();
    for (const MeshEdge* e : store.edges())
        if ((e->t0 == nullptr) != (e->t1 == nullptr)) {
            out.insert(e->end0);
            out.insert(e->end1);
        }
}

int CQnMeshBoolean::imprintTrianglePair(MeshTriangle* a, MeshTriangle* b, TracePoints& points,
                                        EdgePointTable& edges, TraceTable& traces,
                                        const std::unordered_set<const MeshVertex*>& borderB,
                                        double snap, double tol, double borderTol)
{
    PairCut cut;
    const int r = cutPair(a, b, &borderB, borderTol, false, cut);
    if (r != 2)
        return r;
    return recordTriangleCut(a, cut.overlap, cut.x, cut.y, cut.cutsA, cut.edgeA, snap, tol, points,
                             edges, traces, snap);
}

void CQnMeshBoolean::imprint(CQnMeshData& a, CQnMeshData& b, TracePoints& points,
                             EdgePointTable& edges, TraceTable& traces)
{
    std::unordered_set<const MeshVertex*> border;
    borderVertexSet(b, border);
    // Cut points move onto corners, merge on edges and link into chains
    // only within the point tolerance (not within 0.01), so the cut runs
    // where B is and thin layers keep their thickness.
    const double tol = eqPoint();
    const double snap = tol * tol;
    forEachCandidatePair(a, b, [&](MeshTriangle* ta, MeshTriangle* tb) {
        if (imprintTrianglePair(ta, tb, points, edges, traces, border, snap, tol, 0.01) == 1)
            ta->flag = 1;
        return true;
    });
    reconcileTraces(edges, traces, tightReach());
}

bool CQnMeshBoolean::splitAndClassify(CQnMeshData& b, CQnMeshData& a, TriangleList& outside,
                                      TriangleList& inside, TriangleList& same,
                                      TriangleList& opposite, TriangleList& undetermined,
                                      bool assumeOutside)
{
    if (a.triangles().empty())
        return true;
    if (b.triangles().empty()) {
        outside.insert(outside.begin(), a.triangles().begin(), a.triangles().end());
        return true;
    }
    TracePoints points(eqPoint());
    EdgePointTable edges;
    TraceTable traces;
    imprint(a, b, points, edges, traces);
    if (traces.empty()) {
        classifyWhole(a, b, outside, inside, assumeOutside);
        return true;
    }
    addEdgeNeighbours(edges, traces);
    const bool ok = rebuildTraced(a, edges, traces);
    TriangleList lists[5];
    classifyCut(a, b, lists);
    outside.swap(lists[0]);
    inside.swap(lists[1]);
    same.swap(lists[2]);
    opposite.swap(lists[3]);
    undetermined.swap(lists[4]);
    return ok;
}

bool CQnMeshBoolean::splitAndClassifyBoth(CQnMeshData& a, CQnMeshData& b, TriangleList listsA[5],
                                          TriangleList listsB[5], bool assumeOutside)
{
    if (a.triangles().empty() || b.triangles().empty()) {
        if (b.triangles().empty())
            listsA[0].assign(a.triangles().begin(), a.triangles().end());
        if (a.triangles().empty())
            listsB[0].assign(b.triangles().begin(), b.triangles().end());
        return true;
    }
    // The points of the cut are shared: each pair's crossing is worked out
    // once and recorded for both triangles. The rebuild and the sorting
    // below ask neither store's triangle octree, so the octrees are remade
    // only if asked for afterwards. Points closer than rounding are
    // one; no wider snap, so thin layers keep their thickness.
    const double tol = eqPoint();
    const double snap = tol * tol;
    TracePoints points(tol);
    EdgePointTable edgesA, edgesB;
    TraceTable tracesA, tracesB;
    forEachCandidatePair(
        a, b,
        [&](MeshTriangle* ta, MeshTriangle* tb) {
            PairCut cut;
            const int r = cutPair(ta, tb, nullptr, 0.0, true, cut);
            if (r == 1) {
                ta->flag = 1;
                tb->flag = 1;
            }
            if (r != 2)
                return true;
            recordTriangleCut(ta, cut.overlap, cut.x, cut.y, cut.cutsA, cut.edgeA, snap, tol,
                              points, edgesA, tracesA, snap);
            recordTriangleCut(tb, cut.overlap, cut.x, cut.y, cut.cutsB, cut.edgeB, snap, tol,
                              points, edgesB, tracesB, snap);
            return true;
        },
        true);
    reconcileTraces(edgesA, tracesA, tightReach());
    reconcileTraces(edgesB, tracesB, tightReach());
    addEdgeNeighbours(edgesA, tracesA);
    addEdgeNeighbours(edgesB, tracesB);
    bool ok = true;
    if (!tracesA.empty())
        ok = rebuildTraced(a, edgesA, tracesA) && ok;
    if (!tracesB.empty())
        ok = rebuildTraced(b, edgesB, tracesB) && ok;
    if (!ok)
        return false;
    // Each store's query indexes go as soon as the other mesh is sorted.
    if (tracesA.empty())
        classifyWhole(a, b, listsA[0], listsA[1], assumeOutside);
    else
        classifyCut(a, b, listsA);
    b.releaseQueryIndexes();
    if (tracesB.empty())
        classifyWhole(b, a, listsB[0], listsB[1], assumeOutside);
    else
        classifyCut(b, a, listsB);
    a.releaseQueryIndexes();
    return true;
}

Vask::CGeoTriangleTopology topologyOfTriangles(const TriangleList& list, bool reversed)
{
    // Each corner record once (its index field marks it as taken), then
    // numbered by position (a store holds one vertex at a place), so two
    // runs number the result alike whatever the records' addresses.
    constexpr int32_t kTaken = -2;
    for (const MeshTriangle* t : list)
        for (MeshVertex* v : t->v)
            v->index = -1;
    std::vector<MeshVertex*> corners;
    corners.reserve(list.size() / 2 + 3);
    for (const MeshTriangle* t : list)
        for (MeshVertex* v : t->v)
            if (v->index != kTaken) {
                v->index = kTaken;
                corners.push_back(v);
            }
    std::sort(corners.begin(), corners.end(), [](const MeshVertex* a, const MeshVertex* b) {
        return lessPoint3d(a->point(), b->point());
    });
    std::vector<double> coords;
    coords.reserve(3 * corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        corners[i]->index = static_cast<int32_t>(i);
        coords.insert(coords.end(), {corners[i]->x, corners[i]->y, corners[i]->z});
    }
    std::vector<uint64_t> idx;
    idx.reserve(3 * list.size());
    for (const MeshTriangle* t : list) {
        const int o0 = reversed ? 1 : 0, o1 = reversed ? 0 : 1;
        idx.insert(idx.end(),
                   {static_cast<uint64_t>(t->v[o0]->index), static_cast<uint64_t>(t->v[o1]->index),
                    static_cast<uint64_t>(t->v[2]->index)});
    }
    Vask::CGeoTriangleTopology topo;
    topo.set(coords, idx);
    // Only repeats within the point tolerance: the default radius of 0.01
    // would fold thin layers and small pieces of the cut.
    topo.DuplicateRemoval(eqPoint());
    return topo;
}

bool CQnMeshBoolean::trimBy(CQnMeshData& b, CQnMeshData& a, int side)
{
    TriangleList out, in, same, opp, und;
    if (!splitAndClassify(b, a, out, in, same, opp, und, false))
        return false;
    for (MeshTriangle* t : a.triangles())
        t->mark = 0;
    for (const TriangleList* l : {&same, &opp, &und, (side & 0xff) ? &in : &out})
        for (MeshTriangle* t : *l)
            t->mark = 1;
    CQnMeshTrans(&a).removeMarkedTriangles(1);
    return true;
}

bool CQnMeshBoolean::trimByPoint(CQnMeshData& b, CQnMeshData& a, const CGeoPoint3d& point, int mode)
{
    if (a.triangles().empty() || b.triangles().empty())
        return true;
    std::vector<MeshTriangle*> near;
    CQnMeshQuery(&a).trianglesNear(point, near, true);
    if (near.empty())
        return false;
    TracePoints points(eqPoint());
    EdgePointTable edges;
    TraceTable traces;
    imprint(a, b, points, edges, traces);
    if (traces.empty())
        return true;
    addEdgeNeighbours(edges, traces);
    if (!rebuildTraced(a, edges, traces))
        return false;
    // The cut's constraint edges bound the piece: only the triangles' marks
    // are reset.
    for (MeshTriangle* t : a.triangles())
        t->mark = t->mark2 = -1;
    std::vector<MeshTriangle*> piece;
    CQnMeshTrans trans(&a);
    if (!trans.collectRegionAtPoint(point, piece))
        return false;
    for (MeshTriangle* t : a.triangles())
        t->mark = 0;
    for (MeshTriangle* t : piece)
        t->mark = 1;
    trans.removeMarkedTriangles(static_cast<uint8_t>(mode));
    return true;
}

bool CQnMeshBoolean::split(CQnMeshData& a, CQnMeshData& b, CQnMeshData& out, CQnMeshData& in)
{
    out.clear();
    in.clear();
    TriangleList lo, li, same, opp, und;
    if (!splitAndClassify(b, a, lo, li, same, opp, und, false))
        return false;
    out.setTopology(topologyOfTriangles(lo, false), true, eqPoint());
    in.setTopology(topologyOfTriangles(li, false), true, eqPoint());
    return true;
}

void CQnMeshBoolean::merge(CQnMeshData& b, CQnMeshData& a, const Vask::CGeoTol& tol)
{
    CQnMeshQuery qb(&b);
    qb.buildBorders();
    std::vector<Vask::CGeoPolyline3d> bordersB = qb.borders();
    if (bordersB.empty())
        return;
    CQnMeshQuery qa(&a);
    qa.buildBorders();
    std::vector<Vask::CGeoPolyline3d> bordersA = qa.borders();
    if (!bordersA.empty()) {
        for (Vask::CGeoPolyline3d& lb : bordersB)
            for (Vask::CGeoPolyline3d& la : bordersA)
                lb.addPointWithPolylineEx(la, tol);
        std::vector<Vask::CGeoPolyline3d> all = bordersB;
        all.insert(all.end(), bordersA.begin(), bordersA.end());
        CQnMeshTrans(&b).conformBorders(all);
        CQnMeshTrans(&a).conformBorders(all);
        Vask::CGeoTriangleTopology topo;
        b.getTopology(topo);
        a.setTopology(topo, false, tol.equalPoint());
        return;
    }
    if (&a == &b)
        return;
    std::vector<Vask::CGeoTriangle3d> tris;
    b.getTriangles(tris);
    a.setTriangles(tris, true, eqPoint());
}

bool isClosedOriented(const CQnMeshData& store)
{
    if (store.triangles().empty())
        return false;
    for (const MeshEdge* e : store.edges()) {
        if (!e->t0 && !e->t1)
            continue;
        if (!e->t0 || !e->t1)
            return false;
        // Each triangle runs the edge from one end to the other; the two
        // must run it in opposite directions.
        auto runsForward = [e](const MeshTriangle* t) {
            for (int i = 0; i < 3; ++i)
                if (t->v[i] == e->end0 && t->v[(i + 1) % 3] == e->end1)
                    return true;
            return false;
        };
        if (runsForward(e->t0) == runsForward(e->t1))
            return false;
    }
    return true;
}

} // namespace QmdTriMesh
