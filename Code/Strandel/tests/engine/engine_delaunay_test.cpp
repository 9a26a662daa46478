// The triangulator's own rules: small inputs, merging, indexes, clipping by
// boundary and holes, the plan point location and the polygon filler.
#include "CQnDelaunay.h"
#include "CQnMeshData.h"
#include "MeshPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace {

// Half the cross product of the two sides leaving v[0], taken in plan, so heights play no part.
// The sign carries the winding: positive for counter-clockwise, negative for clockwise. Corners
// (0,0), (4,0), (0,3) give (4 * 3 - 0 * 0) / 2 = 6.
double planArea(const MeshTriangle* t)
{
    return ((t->v[1]->x - t->v[0]->x) * (t->v[2]->y - t->v[0]->y) -
            (t->v[2]->x - t->v[0]->x) * (t->v[1]->y - t->v[0]->y)) /
           2.0;
}

// Adds signed areas, so a clockwise triangle would lower the sum and an overlapping one would
// raise it. Comparing the sum with a known area therefore tests winding and coverage together.
double totalArea(const CQnMeshData& s)
{
    double a = 0;
    for (const MeshTriangle* t : s.triangles())
        a += planArea(t);
    return a;
}

} // namespace

TEST(EngineDelaunay, ThreePointsGiveOneCounterClockwiseTriangleInAnyOrder)
{
    // The first order is counter-clockwise in plan (+6) and the second clockwise (-6). Both must
    // come out as +6, so the winding of the input may not leak into the result.
    const std::vector<std::vector<CGeoPoint3d>> orders = {{{0, 0, 1}, {4, 0, 2}, {0, 3, 3}},
                                                          {{0, 3, 3}, {4, 0, 2}, {0, 0, 1}}};
    for (const auto& pts : orders) {
        // A fresh store for each order, so that the triangle count below belongs to one run only.
        CQnMeshData store;
        CQnDelaunay tri(&store);
        ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, {}, pts, {}));
        ASSERT_EQ(store.triangles().size(), 1u);
        EXPECT_DOUBLE_EQ(planArea(*store.triangles().begin()), 6.0);
    }
}

TEST(EngineDelaunay, TooFewOrCollinearPointsFailAndKeepTheirVertices)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    // The third point is 0.001 from the second, inside this radius, so three input points shrink
    // to two vertices, too few for a triangle.
    tri.mergeRadius = 0.01;
    EXPECT_FALSE(
        tri.triangulate(CGeoPolyline3d(), {}, {}, {{0, 0, 0}, {1, 0, 0}, {1.001, 0, 0}}, {}));
    EXPECT_EQ(store.vertices().size(), 2u);
    EXPECT_TRUE(store.triangles().empty());
    // Four points that are far enough apart to stay separate, but all on y = 0: this run has to
    // fail for lack of area, not for lack of points.
    EXPECT_FALSE(tri.triangulate(CGeoPolyline3d(), {}, {},
                                 {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}));
    EXPECT_TRUE(store.triangles().empty());
}

TEST(EngineDelaunay, FirstPointAtAPlanPositionWinsAndIndexesAreKept)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    tri.mergeRadius = 0.01;
    // The last point is 0.005 from the first in plan and so within the merge radius, although
    // their heights are 5 and 9. Merging goes by plan distance, and the earlier height of 5 must
    // survive.
    std::vector<CGeoPoint3d> pts = {{0, 0, 5}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {0.005, 0, 9}};
    // One indexed point falls on the existing (10, 10) and must pass its index to that vertex; the
    // other is new. That makes 4 merged points plus 1, the 5 vertices expected below.
    std::vector<IndexedPoint> idx = {{10, 10, 0, 7}, {3, 3, 0, 8}};
    ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, {}, pts, idx));
    EXPECT_EQ(store.vertices().size(), 5u);
    const MeshVertex* origin = store.findVertex(CGeoPoint3d(0, 0, 5), 0.0, true);
    ASSERT_NE(origin, nullptr);
    // The search radius of 0.001 is smaller than the 0.005 to the kept vertex, so a hit here would
    // mean the merged point was stored after all.
    EXPECT_EQ(store.findVertex(CGeoPoint3d(0.005, 0, 9), 0.001, false), nullptr);
    EXPECT_EQ(store.findVertex(CGeoPoint3d(10, 10, 0), 0.0, true)->index, 7);
    EXPECT_EQ(store.findVertex(CGeoPoint3d(3, 3, 0), 0.0, true)->index, 8);
    EXPECT_TRUE(tri.report().clean());
}

TEST(EngineDelaunay, BulkPointsMergeAsOneByOne)
{
    // Points in tight clusters that straddle cell borders, beside the ends of
    // a constraint (vertices stored before the points come): the whole list
    // merges onto exactly the vertices that adding the points one by one in
    // input order keeps.
    for (const double radius : {0.01, 0.3, 1.0}) {
        // A fixed seed per radius keeps the points the same from run to run, so a mismatch can be
        // reproduced.
        std::mt19937_64 rng(static_cast<unsigned>(radius * 1000));
        std::uniform_real_distribution<double> centre(-20.0, 20.0), near(-radius, radius);
        std::vector<CGeoPoint3d> pts;
        // Centres sit on multiples of 4 * radius and points stray at most one radius per axis, so
        // points of different centres stay at least 2 * radius apart and merging happens only
        // around a shared centre. The height k tells which point of a group was kept.
        for (int c = 0; c < 300; ++c) {
            const double x = std::round(centre(rng)) * 4 * radius,
                         y = std::round(centre(rng)) * 4 * radius;
            for (int k = 0; k < 4; ++k)
                pts.emplace_back(x + near(rng), y + near(rng), k);
        }
        // One end coincides with pts[5]; the other is half a radius from pts[9], so that point has
        // a vertex at a different position to merge onto.
        const CGeoPolyline3d line({pts[5], CGeoPoint3d(pts[9].x + radius / 2, pts[9].y, 0)});
        CQnMeshData bulk, single;
        CQnDelaunay a(&bulk), b(&single);
        a.mergeRadius = b.mergeRadius = radius;
        a.triangulate(CGeoPolyline3d(), {}, {line}, pts, {});
        // The constraint has to go in before the points: the first vertex at a position wins, so
        // adding it later would keep other vertices than the bulk run does.
        b.addConstraint(line.controlPoints(), false);
        for (const CGeoPoint3d& p : pts)
            b.findOrAdd(p);
        auto key = [](const MeshVertex* v) { return std::make_tuple(v->x, v->y, v->z); };
        // Coordinates are compared exactly and in the order the stores give them, so a different
        // survivor or a different vertex order fails as well.
        std::vector<std::tuple<double, double, double>> got, want;
        for (const MeshVertex* v : bulk.vertices())
            got.push_back(key(v));
        for (const MeshVertex* v : single.vertices())
            want.push_back(key(v));
        EXPECT_EQ(got, want) << "radius " << radius;
        // Guards against point sets in which nothing merges, where the comparison above would
        // prove little.
        EXPECT_LT(want.size(), pts.size());
    }
}

TEST(EngineDelaunay, BoundaryAndHolesClipTheResult)
{
    // A 10 x 10 square boundary with a 2 x 2 hole, points on a 1 m lattice
    // over a larger area.
    std::vector<CGeoPoint3d> pts;
    // The offsets 0.5 and 0.25 keep lattice points off the boundary and hole lines, which run
    // along whole coordinates.
    for (int i = -3; i <= 13; ++i)
        for (int j = -3; j <= 13; ++j)
            pts.emplace_back(i + 0.5, j + 0.25, 0);
    // The boundary leaves its last side open while the hole repeats its first point, so both ways
    // of writing a ring are used.
    CGeoPolyline3d boundary({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    CGeoPolyline3d hole({{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}, {4, 4, 0}});
    CQnMeshData store;
    CQnDelaunay tri(&store);
    tri.splitConstraints = true;
    tri.mergeRadius = 0.01;
    ASSERT_TRUE(tri.triangulate(boundary, {hole}, {}, pts, {}));
    EXPECT_TRUE(tri.report().clean());
    EXPECT_NEAR(totalArea(store), 100.0 - 4.0, 1e-9);
    // No vertex is left inside the hole or outside the boundary.
    for (const MeshVertex* v : store.vertices()) {
        // The comparisons are strict because vertices on the rings themselves, such as the hole's
        // corners, belong to the result.
        EXPECT_FALSE(v->x > 4 && v->x < 6 && v->y > 4 && v->y < 6);
        EXPECT_FALSE(v->x < 0 || v->x > 10 || v->y < 0 || v->y > 10);
    }
}

TEST(EngineDelaunay, CrossingConstraintsMeetAtANewVertexWithTheFirstEdgesHeight)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    tri.splitConstraints = true;
    std::vector<CGeoPoint3d> pts = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    std::vector<CGeoPolyline3d> lines = {CGeoPolyline3d({{-4, 0, 10}, {4, 0, 20}}),
                                         CGeoPolyline3d({{0, -4, 0}, {0, 4, 0}})};
    ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, lines, pts, {}));
    EXPECT_EQ(tri.report().crossingPoints, 1u);
    // The vertex expected here has height 15 while the query has height 0, so this lookup must go
    // by plan position alone.
    const MeshVertex* x = store.findVertex(CGeoPoint3d(0, 0, 0), 1e-9, false);
    ASSERT_NE(x, nullptr);
    // Halfway along the first line: 10 + (20 - 10) * 4 / 8 = 15. The second line would have given
    // 0.
    EXPECT_DOUBLE_EQ(x->z, 15.0);
    for (const CGeoPoint3d& end : {CGeoPoint3d(-4, 0, 10), CGeoPoint3d(4, 0, 20),
                                   CGeoPoint3d(0, -4, 0), CGeoPoint3d(0, 4, 0)}) {
        const MeshVertex* e = store.findVertex(end, 1e-9, false);
        ASSERT_NE(e, nullptr);
        // Each line must now exist as two edges that meet at the new vertex, one to each of its
        // ends.
        EXPECT_NE(store.findEdge(x, e), nullptr);
    }
}

TEST(EngineDelaunay, WithoutSplittingTheLaterCrossingConstraintWinsAndIsReported)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    std::vector<CGeoPoint3d> pts = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    // The lines cross at (0, 0), where neither has a vertex, and splitConstraints is left at its
    // default.
    std::vector<CGeoPolyline3d> lines = {CGeoPolyline3d({{-4, 0, 0}, {4, 0, 0}}),
                                         CGeoPolyline3d({{0, -4, 0}, {0, 4, 0}})};
    ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, lines, pts, {}));
    const MeshVertex* a = store.findVertex(CGeoPoint3d(0, -4, 0), 0, false);
    const MeshVertex* b = store.findVertex(CGeoPoint3d(0, 4, 0), 0, false);
    // An unbroken edge between the second line's ends passes through the crossing, so the first
    // line's edge cannot remain beside it in a plan triangulation.
    EXPECT_NE(store.findEdge(a, b), nullptr);
    EXPECT_GT(tri.report().overriddenConstraintEdges, 0u);
}

TEST(EngineDelaunay, BuildOnVerticesAddedByTheCaller)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    // The 25 grid points go through findOrAdd, while the extra vertex below uses the store's
    // addVertex directly and so ends up on top of the grid vertex at (2, 2.2), whose height is 4.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            tri.findOrAdd(CGeoPoint3d(i, j * 1.1, i + j));
    // Same plan position, another height: cannot be placed, reported.
    store.addVertex(CGeoPoint3d(2, 2.2, 99));
    // Both ends lie on grid corners and the diagonal runs through the grid vertices between them,
    // so the constraint should add no vertex to the count.
    ASSERT_TRUE(tri.addConstraint({{0, 0, 0}, {4, 4.4, 0}}, false));
    ASSERT_TRUE(tri.build());
    EXPECT_EQ(tri.report().droppedPoints.size(), 1u);
    // The store held 26 vertices before the build, so the one that could not be placed is also
    // removed from it.
    EXPECT_EQ(store.vertices().size(), 25u);
    EXPECT_NEAR(totalArea(store), 4 * 4.4, 1e-9);
}

TEST(EngineDelaunay, TriangulationIsLinkedAsTriangleByTriangleAndRepeats)
{
    // Scattered points with close pairs (merged at radius 0.01) and columns
    // whose points alternate their x by less than the equal-point distance
    // (x ties in the tolerant order, so an edge's ends follow y there). The
    // store a run fills at once is linked exactly as the same triangles
    // added one by one in the store's triangle order: corners, edges with
    // their ends in the tolerant order and their two sides, and the
    // vertices' triangles; a second run gives the same triangles in the same
    // order.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 100.0), near(-0.004, 0.004);
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < 1500; ++i) {
        pts.emplace_back(5e5 + u(rng), 3e6 + u(rng), u(rng));
        // Each partner is at most 0.004 away per axis, about 0.0057 in all, and so merges at
        // radius 0.01 but stays separate at radius 0.
        if (i % 7 == 0)
            pts.emplace_back(pts.back().x + near(rng), pts.back().y + near(rng), -1.0);
    }
    // Near 5e5 neighbouring doubles are about 5.8e-11 apart. Adding 3e-11, just over half of that,
    // moves x by one such step; a slightly smaller value would be rounded away and the columns
    // would lose their alternation. They start at 101, clear of the scattered points.
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 6; ++j)
            pts.emplace_back(5e5 + 101.0 + 2.0 * c + (j % 2 ? 3e-11 : 0.0), 3e6 + 1.5 * j, j);
    for (const double radius : {0.01, 0.0}) {
        SCOPED_TRACE(radius);
        CQnMeshData bulk, again;
        CQnDelaunay a(&bulk), b(&again);
        a.mergeRadius = b.mergeRadius = radius;
        ASSERT_TRUE(a.triangulate(CGeoPolyline3d(), {}, {}, pts, {}));
        ASSERT_TRUE(b.triangulate(CGeoPolyline3d(), {}, {}, pts, {}));
        if (radius > 0.0)
            EXPECT_LT(bulk.vertices().size(), pts.size());
        else
            EXPECT_EQ(bulk.vertices().size(), pts.size());

        CQnMeshData single;
        // Pointers differ between the stores, so twin maps vertices and made maps triangles from
        // the bulk store to the rebuilt one. Vertices are copied in the bulk store's order.
        std::map<const MeshVertex*, MeshVertex*> twin;
        for (MeshVertex* v : bulk.vertices())
            twin[v] = single.addVertex(v->point(), v->index);
        std::vector<const MeshTriangle*> order(bulk.triangles().begin(), bulk.triangles().end());
        std::map<const MeshTriangle*, const MeshTriangle*> made;
        for (const MeshTriangle* t : order) {
            const MeshTriangle* s = single.addTriangle(twin[t->v[0]], twin[t->v[1]], twin[t->v[2]]);
            ASSERT_NE(s, nullptr);
            made[t] = s;
        }
        ASSERT_EQ(single.edges().size(), bulk.edges().size());
        // An edge on the outer rim has no triangle on one side; null is passed through so that
        // such sides compare as well.
        auto sideOf = [&](const MeshTriangle* t) { return t ? made.at(t) : nullptr; };
        std::vector<const MeshTriangle*> singleOrder(single.triangles().begin(),
                                                     single.triangles().end());
        ASSERT_EQ(singleOrder.size(), order.size());
        for (size_t k = 0; k < order.size(); ++k) {
            const MeshTriangle* t = order[k];
            ASSERT_EQ(singleOrder[k], made[t]);
            for (int i = 0; i < 3; ++i) {
                const MeshEdge *e = t->e[i], *f = made[t]->e[i];
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(twin[e->end0], f->end0);
                EXPECT_EQ(twin[e->end1], f->end1);
                // Equal points are allowed, hence the test that end1 does not come before end0
                // rather than that end0 comes first.
                EXPECT_FALSE(tolerantPointLess(e->end1->point(), e->end0->point()));
                EXPECT_EQ(sideOf(e->t0), f->t0);
                EXPECT_EQ(sideOf(e->t1), f->t1);
                EXPECT_TRUE(t->v[i]->triangles.contains(const_cast<MeshTriangle*>(t)));
            }
        }
        for (const MeshVertex* v : bulk.vertices()) {
            ASSERT_EQ(v->triangles.size(), twin[v]->triangles.size());
            // The order is by address. std::less is used because it gives a total order over
            // unrelated pointers, which the built-in < does not promise.
            EXPECT_TRUE(std::is_sorted(v->triangles.begin(), v->triangles.end(),
                                       std::less<MeshTriangle*>()));
        }

        // The two runs have separate stores, so triangles are compared by their corner
        // coordinates, including which corner comes first.
        std::vector<std::array<double, 9>> first, second;
        for (const MeshTriangle* t : bulk.triangles())
            first.push_back({t->v[0]->x, t->v[0]->y, t->v[0]->z, t->v[1]->x, t->v[1]->y, t->v[1]->z,
                             t->v[2]->x, t->v[2]->y, t->v[2]->z});
        for (const MeshTriangle* t : again.triangles())
            second.push_back({t->v[0]->x, t->v[0]->y, t->v[0]->z, t->v[1]->x, t->v[1]->y,
                              t->v[1]->z, t->v[2]->x, t->v[2]->y, t->v[2]->z});
        EXPECT_EQ(first, second);
    }
}

TEST(EngineDelaunay, LocatePointInTriangleDecidesSharedEdgesOneWay)
{
    // Two triangles sharing the edge (0,0)-(2,2); a point exactly on it lies
    // in exactly one of them with tolerance 0.
    const CGeoPoint3d a(0, 0, 0), b(2, 0, 0), c(2, 2, 0), d(0, 2, 0), p(1, 1, 0);
    const int first = locatePointInTriangle2d(p, a, b, c, 0.0);
    const int second = locatePointInTriangle2d(p, a, c, d, 0.0);
    // Comparing the two truth values with != is an exclusive or: it fails if both triangles claim
    // the point and also if neither does.
    EXPECT_TRUE((first == 0) != (second == 0)) << first << " " << second;
    // With a tolerance, a point on an edge gives that edge's negative number: (1, 1) is on c-a,
    // the third edge. Below, (3, 1) lies beyond b-c and gives a positive 2, while 0 stands for
    // inside.
    EXPECT_EQ(locatePointInTriangle2d(p, a, b, c, 1e-9), -3);
    EXPECT_EQ(locatePointInTriangle2d(CGeoPoint3d(3, 1, 0), a, b, c, 0.0), 2);
    EXPECT_EQ(locatePointInTriangle2d(CGeoPoint3d(1.5, 0.5, 0), a, b, c, 0.0), 0);
}

TEST(EngineDelaunay, PolygonFillerTriangulatesAndRefusesWhatItCannot)
{
    // A convex hexagon: n - 2 triangles covering its area.
    std::vector<CGeoPoint3d> hex;
    // Corners at steps of 60 degrees on the unit circle, running counter-clockwise, which is the
    // winding the filler needs.
    for (int k = 0; k < 6; ++k)
        hex.emplace_back(std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 0);
    std::vector<std::array<int, 3>> out;
    ASSERT_TRUE(triangulatePolygonDelaunay(hex, out));
    ASSERT_EQ(out.size(), 4u);
    double area = 0;
    // The triples index into hex. Their areas are signed, so a triangle with the wrong winding
    // would spoil the sum.
    for (const auto& t : out)
        area += ((hex[t[1]].x - hex[t[0]].x) * (hex[t[2]].y - hex[t[0]].y) -
                 (hex[t[2]].x - hex[t[0]].x) * (hex[t[1]].y - hex[t[0]].y)) /
                2;
    // Six equilateral triangles of side 1, each sqrt(3) / 4, make about 2.598.
    EXPECT_NEAR(area, 3 * std::sqrt(3.0) / 2, 1e-12);
    // Clockwise: no apex turns left of the base edge.
    std::vector<CGeoPoint3d> cw(hex.rbegin(), hex.rend());
    // Emptied first, so that the last check shows the refused call left no triangles behind.
    out.clear();
    EXPECT_FALSE(triangulatePolygonDelaunay(cw, out));
    EXPECT_TRUE(out.empty());
}
