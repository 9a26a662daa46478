// The engine's editing records and cores: points recorded on edges, the
// reconciliation of traces, plane sections of triangles, segments traced onto
// triangles and triangles rebuilt along them. Mesh-level cases also run moved
// to survey coordinates.
#include "CGeoTol.h"
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"
#include "CQnMeshData.h"
#include "CQnMeshTrans.h"
#include "MeshEditRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoVector3d;

namespace {

const CGeoVector3d kShifts[] = {CGeoVector3d(0, 0, 0), CGeoVector3d(5e5, 3.5e6, 1e3)};

// A store with one triangle over the given corners.
struct OneTriangle {
    CQnMeshData store;
    MeshTriangle* t = nullptr;
    OneTriangle(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
    {
        t = store.addTriangle(store.addVertex(a), store.addVertex(b), store.addVertex(c));
    }
};

// An n x n grid of cells over [0, n]^2 moved by s, heights 0.1 x + 0.05 y.
void loadGrid(CQnMeshData& store, int n, const CGeoVector3d& s)
{
    std::vector<CGeoPoint3d> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.emplace_back(i + s.x, j + s.y, 0.1 * i + 0.05 * j + s.z);
    std::vector<std::vector<int>> lists;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            lists.push_back({a, a + 1, a + n + 2});
            lists.push_back({a, a + n + 2, a + n + 1});
        }
    Vask::CGeoTriangleTopology topo;
    topo.set(pts, lists);
    store.setTopology(topo, true, 0.0);
}

// Lays the plan polyline into the store as constraint edges: every segment
// traced on every triangle, the tables reconciled and the traced triangles
// rebuilt; the number of rebuilds that failed.
int layLine(CQnMeshData& store, const std::vector<CGeoPoint3d>& line)
{
    store.resetMarks();
    TracePoints points(Vask::CGeoContext::gTol.equalPoint());
    EdgePointTable edges;
    TraceTable traces;
    const std::vector<MeshTriangle*> tris(store.triangles().begin(), store.triangles().end());
    for (size_t k = 0; k + 1 < line.size(); ++k)
        for (MeshTriangle* t : tris)
            CQnMeshTrans::traceSegmentOnTriangle(t, line[k], line[k + 1], points, edges, traces,
                                                 1e-4);
    reconcileTraces(edges, traces);
    CQnMeshTrans trans(&store);
    int failed = 0;
    for (auto& kv : traces.entries())
        failed += trans.retriangulateTriangle(kv.second, edges) ? 0 : 1;
    // The rebuilt triangles' old edges, as the editing operations leave them
    // for their clean-up.
    store.removeFreeEdges();
    return failed;
}

double area(const CQnMeshData& store)
{
    double a = 0;
    for (const MeshTriangle* t : store.triangles()) {
        const CGeoVector3d u = t->v[1]->point() - t->v[0]->point();
        const CGeoVector3d v = t->v[2]->point() - t->v[0]->point();
        a += u.crossProduct(v).length() / 2;
    }
    return a;
}

// Every edge has one or two triangles, and two neighbours run it in
// opposite directions.
void expectManifoldOriented(const CQnMeshData& store)
{
    std::map<std::pair<const MeshVertex*, const MeshVertex*>, int> directed;
    for (const MeshTriangle* t : store.triangles())
        for (int i = 0; i < 3; ++i)
            ++directed[{t->v[i], t->v[(i + 1) % 3]}];
    for (const auto& kv : directed)
        EXPECT_EQ(kv.second, 1);
    for (MeshEdge* e : store.edges())
        EXPECT_TRUE(e->t0 || e->t1);
}

} // namespace

TEST(EngineEditRecords, PointsOnAnEdgeMergeWithinTheirRadiusAndKeepTheirOrder)
{
    OneTriangle one({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    MeshEdge* e = one.store.findEdge(one.t->v[0], one.t->v[1]);
    ASSERT_NE(e, nullptr);
    TracePoints pts(1e-10);
    EdgePointTable table;
    const double x0 = e->end0->x;
    const double dir = e->end1->x > x0 ? 1.0 : -1.0;
    auto at = [&](double d) { return pts.findOrAdd(CGeoPoint3d(x0 + dir * d, 0, 0)); };
    MeshVertex* p4 = at(4);
    EXPECT_EQ(table.recordPointOnEdge(e, p4, 1e-4), p4);
    MeshVertex* p2 = at(2);
    MeshVertex* p6 = at(6);
    EXPECT_EQ(table.recordPointOnEdge(e, p6, 1e-4), p6);
    EXPECT_EQ(table.recordPointOnEdge(e, p2, 1e-4), p2);
    // Exactly 0.01 away is the recorded point; a little further is a new one.
    EXPECT_EQ(table.recordPointOnEdge(e, at(4.01), 1e-4), p4);
    MeshVertex* far = at(4.0101);
    EXPECT_EQ(table.recordPointOnEdge(e, far, 1e-4), far);
    const std::vector<MeshVertex*> expected{p2, p4, far, p6};
    EXPECT_EQ(table.find(e)->points, expected);
    EXPECT_EQ(table.size(), 1u);
}

TEST(EngineEditRecords, TracePointsAreSharedWithinTheToleranceFirstMadeFirst)
{
    for (const CGeoVector3d& s : kShifts) {
        TracePoints pts(1e-6);
        MeshVertex* a = pts.findOrAdd(CGeoPoint3d(s.x + 1, s.y + 1, s.z));
        MeshVertex* b = pts.findOrAdd(CGeoPoint3d(s.x + 1 + 1.5e-6, s.y + 1, s.z));
        EXPECT_NE(a, b);
        // Within reach of both: the first made answers.
        EXPECT_EQ(pts.findOrAdd(CGeoPoint3d(s.x + 1 + 0.8e-6, s.y + 1, s.z)), a);
        EXPECT_EQ(pts.findOrAdd(CGeoPoint3d(s.x + 1 + 1.5e-6, s.y + 1 + 0.9e-6, s.z)), b);
        EXPECT_EQ(pts.size(), 2u);
    }
    TracePoints exact(0.0);
    MeshVertex* a = exact.findOrAdd(CGeoPoint3d(1, 2, 3));
    EXPECT_EQ(exact.findOrAdd(CGeoPoint3d(1, 2, 3)), a);
    EXPECT_NE(exact.findOrAdd(CGeoPoint3d(1, 2, std::nextafter(3.0, 4.0))), a);
}

TEST(EngineEditRecords, ReconcileDropsBareEdgesLinksChainsAndRecordsNearEnds)
{
    OneTriangle one({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    MeshTriangle* t = one.t;
    TracePoints pts(1e-10);
    EdgePointTable table;
    TraceTable traces;
    // e0 holds only its own two ends: dropped. e1 holds a third point: kept.
    MeshEdge* e0 = t->e[0];
    table.recordPointOnEdge(e0, pts.findOrAdd(e0->end0->point()), 1e-4);
    table.recordPointOnEdge(e0, pts.findOrAdd(e0->end1->point()), 1e-4);
    MeshEdge* e1 = t->e[1];
    table.recordPointOnEdge(e1, pts.findOrAdd(e1->end0->point()), 1e-4);
    table.recordPointOnEdge(e1, pts.findOrAdd(e1->end1->point()), 1e-4);
    table.recordPointOnEdge(e1, pts.findOrAdd(CGeoPoint3d(5, 5, 0)), 1e-4);
    // X on e2 (x = 0), Y inside 0.005 from e0's line (y = 0); the chain
    // runs X, M, M' (a separate record at M's place), Y.
    MeshVertex* x = pts.findOrAdd(CGeoPoint3d(0, 5, 0));
    x = table.recordPointOnEdge(t->e[2], x, 1e-4);
    MeshVertex* m = pts.findOrAdd(CGeoPoint3d(2, 3, 0));
    TracePoints other(1e-10);
    MeshVertex* mTwin = other.findOrAdd(CGeoPoint3d(2, 3, 0));
    MeshVertex* y = pts.findOrAdd(CGeoPoint3d(4, 0.005, 0));
    TriangleTrace& trace = traces.entry(t);
    trace.segments = {{mTwin, y}, {x, m}};
    reconcileTraces(table, traces);
    ASSERT_NE(table.find(e1), nullptr);
    EXPECT_EQ(table.find(e1)->points.size(), 3u);
    // e0 lost its two ends; y is now recorded on it and marked as a boundary point.
    ASSERT_NE(table.find(e0 = t->e[0]), nullptr);
    EXPECT_EQ(table.find(e0)->points.size(), 1u);
    EXPECT_EQ(table.find(e0)->points[0], y);
    EXPECT_EQ(y->index, 0);
    EXPECT_EQ(x->index, 0);
    // One chain y - m - x (grown from x, then turned at its loose end),
    // stored last pair first; then the runs from e1's traced corner along
    // e1 (no chain reaches that edge, so each runs its whole length).
    const std::vector<TraceSegment> expected{{m, x}, {y, m}};
    ASSERT_EQ(trace.segments.size(), 4u);
    EXPECT_EQ(std::vector<TraceSegment>(trace.segments.begin(), trace.segments.begin() + 2),
              expected);
}

TEST(EngineEditRecords, TracedCornerIsJoinedAlongItsEdgeToTheChain)
{
    OneTriangle one({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    MeshTriangle* t = one.t;
    TracePoints pts(1e-10);
    EdgePointTable table;
    TraceTable traces;
    // Edge e0 from its first end holds that end, then p (a chain end), then q.
    MeshEdge* e = t->e[0];
    const CGeoPoint3d s = e->end0->point(), f = e->end1->point();
    auto along = [&](double u) { return CGeoPoint3d(s.x + (f.x - s.x) * u, 0, 0); };
    MeshVertex* c = table.recordPointOnEdge(e, pts.findOrAdd(s), 1e-4);
    MeshVertex* p = table.recordPointOnEdge(e, pts.findOrAdd(along(0.3)), 1e-4);
    table.recordPointOnEdge(e, pts.findOrAdd(along(0.6)), 1e-4);
    MeshVertex* inner = pts.findOrAdd(CGeoPoint3d(3, 5, 0));
    MeshVertex* out = table.recordPointOnEdge(t->e[2], pts.findOrAdd(CGeoPoint3d(0, 7, 0)), 1e-4);
    traces.entry(t).segments = {{p, inner}, {inner, out}};
    reconcileTraces(table, traces);
    const std::vector<TraceSegment>& segs = traces.find(t)->segments;
    bool joined = false;
    for (const TraceSegment& g : segs)
        joined |= (g.first == c && g.second == p);
    EXPECT_TRUE(joined);
    EXPECT_EQ(segs.size(), 3u); // the chain's two segments and the corner run
}

TEST(EngineMeshTrans, PlaneSectionsOfATriangle)
{
    OneTriangle one({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    const MeshTriangle* t = one.t;
    struct Case {
        const char* name;
        CGeoPoint3d o;
        CGeoVector3d n;
        int result;
        size_t cuts;
        int edgeIndex;
    };
    const Case cases[] = {
        {"through one corner, rest on one side", {0, 0, 0}, {1, 1, 0}, 2, 2, -1},
        {"corner at the tolerance", {-1e-3, 0, 0}, {1, 1, 0}, 2, 2, -1},
        {"through a corner and across", {0, 0, 0}, {1, -1, 0}, 2, 3, -1},
        {"along an edge", {0, 0, 0}, {0, 1, 0}, 2, 4, -1},
        {"across two edges", {1, 0, 0}, {1, 0, 0}, 2, 2, -1},
        {"beside it", {5, 0, 0}, {1, 0, 0}, 0, 0, -1},
        {"its own plane", {0, 0, 0}, {0, 0, 1}, 1, 0, -1},
    };
    const double tol = 1e-3 / std::sqrt(2.0) + 1e-15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoPoint3d e1, e2;
        std::vector<EdgeCut> cuts;
        int edgeIndex = -1;
        EXPECT_EQ(CQnMeshTrans::splitTriangleByPlane(t, c.o, c.n, e1, e2, cuts, edgeIndex, tol),
                  c.result);
        EXPECT_EQ(cuts.size(), c.cuts);
        for (const EdgeCut& k : cuts) {
            // Every recorded point lies on its edge.
            const CGeoPoint3d a = k.edge->end0->point(), b = k.edge->end1->point();
            const double along = (k.point - a).length() + (k.point - b).length();
            EXPECT_NEAR(along, (b - a).length(), 1e-9);
        }
        if (std::string(c.name) == "along an edge") {
            EXPECT_EQ(t->e[edgeIndex]->end0->y, 0.0);
            EXPECT_EQ(t->e[edgeIndex]->end1->y, 0.0);
        } else {
            EXPECT_EQ(edgeIndex, -1);
        }
        if (std::string(c.name) == "through one corner, rest on one side") {
            EXPECT_EQ(e1, CGeoPoint3d(0, 0, 0));
            EXPECT_EQ(e2, CGeoPoint3d(0, 0, 0));
        }
        if (std::string(c.name) == "across two edges") {
            EXPECT_NEAR(e1.x, 1, 1e-12);
            EXPECT_NEAR(e2.x, 1, 1e-12);
            EXPECT_NEAR(std::fabs(e1.y - e2.y), 3, 1e-12);
        }
    }
    // A border corner counts as on the plane within its own wider tolerance.
    CGeoPoint3d e1, e2;
    const std::unordered_set<const MeshVertex*> near{t->v[0]};
    const CGeoPoint3d o(-0.005, 0, 0);
    EXPECT_EQ(
        CQnMeshTrans::intersectTriangleWithPlane(t, o, {1, 1, 0}, e1, e2, nullptr, 1e-10, 0.01), 0);
    EXPECT_EQ(CQnMeshTrans::intersectTriangleWithPlane(t, o, {1, 1, 0}, e1, e2, &near, 1e-10, 0.01),
              2);
}

TEST(EngineMeshTrans, TracingASegmentOntoSingleTriangles)
{
    for (const CGeoVector3d& s : kShifts) {
        auto P = [&s](double x, double y, double z) {
            return CGeoPoint3d(x + s.x, y + s.y, z + s.z);
        };
        OneTriangle one(P(0, 0, 0), P(4, 0, 1), P(0, 4, 2));
        TracePoints pts(1e-10);
        EdgePointTable edges;
        TraceTable traces;
        // Touching the triangle at its corner only: a trace point, no segment.
        EXPECT_EQ(CQnMeshTrans::traceSegmentOnTriangle(one.t, P(-1, -1, 0), P(0, 0, 0), pts, edges,
                                                       traces, 1e-4),
                  3);
        EXPECT_TRUE(traces.empty());
        // Across it, then again backwards: one segment.
        EXPECT_EQ(CQnMeshTrans::traceSegmentOnTriangle(one.t, P(-1, 1, 0), P(5, 1, 0), pts, edges,
                                                       traces, 1e-4),
                  2);
        EXPECT_EQ(CQnMeshTrans::traceSegmentOnTriangle(one.t, P(5, 1, 0), P(-1, 1, 0), pts, edges,
                                                       traces, 1e-4),
                  2);
        ASSERT_EQ(traces.size(), 1u);
        const TriangleTrace& tr = traces.entries().begin()->second;
        ASSERT_EQ(tr.segments.size(), 1u);
        // The ends lie on the triangle's plane z = x/4 + y/2 at y = 1.
        for (const MeshVertex* v : {tr.segments[0].first, tr.segments[0].second}) {
            EXPECT_NEAR(v->y - s.y, 1, 1e-9);
            EXPECT_NEAR(v->z - s.z, (v->x - s.x) / 4 + 0.5, 1e-9);
        }
        EXPECT_EQ(edges.size(), 2u);

        // A vertical triangle gets no trace; one in the wall's own plane is 1.
        OneTriangle wall(P(0, 0, 0), P(4, 0, 0), P(0, 0, 4));
        EXPECT_EQ(CQnMeshTrans::traceSegmentOnTriangle(wall.t, P(-1, 0, 0), P(5, 0, 0), pts, edges,
                                                       traces, 1e-4),
                  1);
        EXPECT_EQ(CQnMeshTrans::traceSegmentOnTriangle(wall.t, P(-1, 1, 0), P(5, 1, 0), pts, edges,
                                                       traces, 1e-4),
                  0);
        EXPECT_EQ(CQnMeshTrans::traceSegmentOnTriangle(wall.t, P(1, -1, 0), P(1, 1, 0), pts, edges,
                                                       traces, 1e-4),
                  0);
        EXPECT_EQ(traces.size(), 1u);
    }
}

TEST(EngineMeshTrans, LayingALineRebuildsTrianglesAlongIt)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        CQnMeshData store;
        loadGrid(store, 4, s);
        const double before = area(store);
        const size_t trianglesBefore = store.triangles().size();
        // A polyline through a grid vertex, along no edge, ending inside.
        const std::vector<CGeoPoint3d> line{CGeoPoint3d(s.x - 1, s.y + 0.5, 0),
                                            CGeoPoint3d(s.x + 2, s.y + 2, 0),
                                            CGeoPoint3d(s.x + 3.3, s.y + 3.1, 0)};
        const Vask::CGeoTol tolBefore = Vask::CGeoContext::gTol;
        EXPECT_EQ(layLine(store, line), 0);
        EXPECT_EQ(Vask::CGeoContext::gTol.equalPoint(), tolBefore.equalPoint());
        EXPECT_EQ(Vask::CGeoContext::gTol.equalVector(), tolBefore.equalVector());
        EXPECT_GT(store.triangles().size(), trianglesBefore);
        EXPECT_NEAR(area(store), before, 1e-9 * before);
        expectManifoldOriented(store);
        // The marked edges lie on the line and cover its part over the grid.
        double marked = 0;
        for (MeshEdge* e : store.edges()) {
            if (e->mark != 1)
                continue;
            marked += std::hypot(e->end1->x - e->end0->x, e->end1->y - e->end0->y);
            for (const MeshVertex* v : {e->end0, e->end1}) {
                const double x = v->x - s.x, y = v->y - s.y;
                const double off = x <= 2 ? std::fabs(y - (0.5 + 0.5 * (x + 1)))
                                          : std::fabs(y - (2 + (x - 2) * 1.1 / 1.3));
                EXPECT_LT(off, 1e-6);
                EXPECT_NEAR(v->z - s.z, 0.1 * x + 0.05 * y, 1e-6);
            }
        }
        const double inside = std::hypot(2.0, 1.0) + std::hypot(1.3, 1.1);
        EXPECT_NEAR(marked, inside, 1e-6);
    }
}

TEST(EngineMeshTrans, LayingTheSameLineTwiceGivesTheSameMesh)
{
    auto run = [](bool reversedLoad) {
        CQnMeshData store;
        std::vector<Vask::CGeoTriangle3d> tris;
        {
            CQnMeshData grid;
            loadGrid(grid, 5, kShifts[1]);
            grid.getTriangles(tris);
        }
        if (reversedLoad)
            std::reverse(tris.begin(), tris.end());
        store.setTriangles(tris, true, 0.0);
        layLine(store,
                {CGeoPoint3d(5e5 + 0.3, 3.5e6 - 1, 0), CGeoPoint3d(5e5 + 4.1, 3.5e6 + 6, 0)});
        std::vector<double> out;
        for (const MeshTriangle* t : store.triangles())
            for (const MeshVertex* v : t->v)
                out.insert(out.end(), {v->x, v->y, v->z});
        return out;
    };
    EXPECT_EQ(run(false), run(true));
}

TEST(EngineMeshTrans, RemovingMarkedTrianglesTakesTheirLooseEdgesAndVertices)
{
    CQnMeshData store;
    loadGrid(store, 2, kShifts[0]);
    CQnMeshTrans trans(&store);
    const size_t n = store.triangles().size();
    for (MeshTriangle* t : store.triangles())
        t->mark = 7;
    trans.removeMarkedTriangles(3);
    EXPECT_EQ(store.triangles().size(), n);
    for (const MeshTriangle* t : store.triangles())
        EXPECT_EQ(t->mark, -1);
    // Take the two triangles of the cell at the far corner.
    for (MeshTriangle* t : store.triangles())
        if (t->center().x > 1 && t->center().y > 1)
            t->mark = 1;
    trans.removeMarkedTriangles(1);
    EXPECT_EQ(store.triangles().size(), n - 2);
    EXPECT_EQ(store.vertices().size(), 8u);
    for (MeshEdge* e : store.edges())
        EXPECT_TRUE(e->t0 || e->t1);
}

TEST(EngineMeshTrans, ATriangleThatCannotBeRebuiltKeepsItsPlaceMarked)
{
    // Corners on one line: no plane to rebuild in.
    OneTriangle one({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    ASSERT_NE(one.t, nullptr);
    EdgePointTable edges;
    TracePoints pts(1e-10);
    TriangleTrace trace;
    trace.triangle = one.t;
    trace.segments.emplace_back(pts.findOrAdd({0.5, 0.5, 0.5}), pts.findOrAdd({1.5, 1.5, 1.5}));
    one.t->mark = 5;
    const double point = Vask::CGeoContext::gTol.equalPoint();
    const double vector = Vask::CGeoContext::gTol.equalVector();
    CQnMeshTrans trans(&one.store);
    EXPECT_FALSE(trans.retriangulateTriangle(trace, edges));
    EXPECT_EQ(one.t->mark, -1);
    EXPECT_EQ(one.store.triangles().size(), 1u);
    EXPECT_EQ(Vask::CGeoContext::gTol.equalPoint(), point);
    EXPECT_EQ(Vask::CGeoContext::gTol.equalVector(), vector);
}

TEST(EngineMeshRegions, ClassifyingByRegionsBoundedByConstraintEdges)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        // A closed box over x in [-1, 1]; the grid runs over x in [0, 4].
        CQnMeshData box;
        {
            const double x0 = -1 + s.x, x1 = 1 + s.x, y0 = -5 + s.y, y1 = 5 + s.y, z0 = -1 + s.z,
                         z1 = 2 + s.z;
            std::vector<CGeoPoint3d> p;
            for (int i = 0; i < 8; ++i)
                p.emplace_back(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
            const std::vector<std::vector<int>> quads{{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
            std::vector<std::vector<int>> tris;
            for (const auto& q : quads) {
                tris.push_back({q[0], q[1], q[2]});
                tris.push_back({q[0], q[2], q[3]});
            }
            Vask::CGeoTriangleTopology topo;
            topo.set(p, tris);
            box.setTopology(topo, true, 0.0);
        }
        CQnMeshData grid;
        loadGrid(grid, 4, s);
        // Without constraint edges the whole grid is one region: it goes
        // where its first seed lies.
        {
            std::vector<MeshTriangle*> lists[5];
            CQnMeshTrans(&grid).classifyTriangles(box, lists[0], lists[1], lists[2], lists[3],
                                                  lists[4]);
            size_t nonEmpty = 0;
            for (const auto& l : lists)
                nonEmpty += l.empty() ? 0 : 1;
            EXPECT_EQ(nonEmpty, 1u);
            EXPECT_EQ(lists[0].size() + lists[1].size(), grid.triangles().size());
            grid.resetMarks();
        }
        // A line laid along the box's wall x = 1 splits it into two regions;
        // a triangle marked 1 inside is left to classify itself.
        ASSERT_EQ(
            layLine(grid, {CGeoPoint3d(s.x + 1, s.y - 1, 0), CGeoPoint3d(s.x + 1, s.y + 5, 0)}), 0);
        MeshTriangle* fenced = nullptr;
        for (MeshTriangle* t : grid.triangles())
            if (!fenced && t->center().x - s.x < 1 && t->center().y - s.y > 2) {
                fenced = t;
                t->mark = 1;
            }
        std::vector<MeshTriangle*> out, in, same, opp, und;
        CQnMeshTrans(&grid).classifyTriangles(box, out, in, same, opp, und);
        EXPECT_TRUE(same.empty() && opp.empty() && und.empty());
        EXPECT_EQ(out.size() + in.size(), grid.triangles().size());
        for (const MeshTriangle* t : out)
            EXPECT_GT(t->center().x - s.x, 1);
        for (const MeshTriangle* t : in)
            EXPECT_LT(t->center().x - s.x, 1);
        EXPECT_NE(std::find(in.begin(), in.end(), fenced), in.end());
    }
}

TEST(EngineMeshRegions, PathsBetweenTwoPointsOfAPolyline)
{
    const Vask::CGeoPolyline3d ring(
        std::vector<CGeoPoint3d>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    struct Case {
        const char* name;
        CGeoPoint3d a, b;
        std::vector<CGeoPoint3d> path;
    };
    const Case cases[] = {
        {"neighbours", {1, 0, 0}, {2, 0, 0}, {{1, 0, 0}, {2, 0, 0}}},
        {"along the straight run, b first",
         {2, 0, 0},
         {0, 0, 0},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"the other way about",
         {1, 0, 0},
         {2, 2, 0},
         {{2, 2, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
        {"not on the polyline", {1, 0, 0}, {5, 5, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CGeoPoint3d> out;
        EXPECT_EQ(pathBetweenPoints(c.a, c.b, {ring}, out), !c.path.empty());
        EXPECT_EQ(out, c.path);
    }
}

TEST(EngineMeshRegions, BorderEdgesFollowThePointsOfAPolyline)
{
    OneTriangle one({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    const Vask::CGeoPolyline3d line(
        std::vector<CGeoPoint3d>{{0, 0, 0}, {0.5, 0, 0}, {1.5, 0, 0}, {2, 0, 0}});
    CQnMeshTrans trans(&one.store);
    EXPECT_FALSE(trans.conformBorders({}));
    EXPECT_TRUE(trans.conformBorders({line}));
    EXPECT_EQ(one.store.triangles().size(), 3u);
    EXPECT_NEAR(area(one.store), 2.0, 1e-12);
    expectManifoldOriented(one.store);
    // A point away from every triangle gives no region.
    std::vector<MeshTriangle*> region{nullptr};
    EXPECT_FALSE(trans.collectRegionAtPoint({5, 5, 0}, region));
    EXPECT_EQ(region.size(), 1u);
    EXPECT_TRUE(trans.collectRegionAtPoint({0.5, 0, 0}, region));
    EXPECT_EQ(region.size(), 4u);
}
