// The triangulator's own rules: small inputs, merging, indexes, clipping by
// boundary and holes, the plan point location and the polygon filler.
#include "CQnDelaunay.h"
#include "CQnMeshData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace {

double planArea(const MeshTriangle* t)
{
    return ((t->v[1]->x - t->v[0]->x) * (t->v[2]->y - t->v[0]->y) -
            (t->v[2]->x - t->v[0]->x) * (t->v[1]->y - t->v[0]->y)) /
           2.0;
}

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
    const std::vector<std::vector<CGeoPoint3d>> orders = {{{0, 0, 1}, {4, 0, 2}, {0, 3, 3}},
                                                          {{0, 3, 3}, {4, 0, 2}, {0, 0, 1}}};
    for (const auto& pts : orders) {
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
    tri.mergeRadius = 0.01;
    EXPECT_FALSE(
        tri.triangulate(CGeoPolyline3d(), {}, {}, {{0, 0, 0}, {1, 0, 0}, {1.001, 0, 0}}, {}));
    EXPECT_EQ(store.vertices().size(), 2u);
    EXPECT_TRUE(store.triangles().empty());
    EXPECT_FALSE(tri.triangulate(CGeoPolyline3d(), {}, {},
                                 {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}));
    EXPECT_TRUE(store.triangles().empty());
}

TEST(EngineDelaunay, FirstPointAtAPlanPositionWinsAndIndexesAreKept)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    tri.mergeRadius = 0.01;
    std::vector<CGeoPoint3d> pts = {{0, 0, 5}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {0.005, 0, 9}};
    std::vector<IndexedPoint> idx = {{10, 10, 0, 7}, {3, 3, 0, 8}};
    ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, {}, pts, idx));
    EXPECT_EQ(store.vertices().size(), 5u);
    const MeshVertex* origin = store.findVertex(CGeoPoint3d(0, 0, 5), 0.0, true);
    ASSERT_NE(origin, nullptr);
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
        std::mt19937_64 rng(static_cast<unsigned>(radius * 1000));
        std::uniform_real_distribution<double> centre(-20.0, 20.0), near(-radius, radius);
        std::vector<CGeoPoint3d> pts;
        for (int c = 0; c < 300; ++c) {
            const double x = std::round(centre(rng)) * 4 * radius,
                         y = std::round(centre(rng)) * 4 * radius;
            for (int k = 0; k < 4; ++k)
                pts.emplace_back(x + near(rng), y + near(rng), k);
        }
        const CGeoPolyline3d line({pts[5], CGeoPoint3d(pts[9].x + radius / 2, pts[9].y, 0)});
        CQnMeshData bulk, single;
        CQnDelaunay a(&bulk), b(&single);
        a.mergeRadius = b.mergeRadius = radius;
        a.triangulate(CGeoPolyline3d(), {}, {line}, pts, {});
        b.addConstraint(line.controlPoints(), false);
        for (const CGeoPoint3d& p : pts)
            b.findOrAdd(p);
        auto key = [](const MeshVertex* v) { return std::make_tuple(v->x, v->y, v->z); };
        std::vector<std::tuple<double, double, double>> got, want;
        for (const MeshVertex* v : bulk.vertices())
            got.push_back(key(v));
        for (const MeshVertex* v : single.vertices())
            want.push_back(key(v));
        EXPECT_EQ(got, want) << "radius " << radius;
        EXPECT_LT(want.size(), pts.size());
    }
}

TEST(EngineDelaunay, BoundaryAndHolesClipTheResult)
{
    // A 10 x 10 square boundary with a 2 x 2 hole, points on a 1 m lattice
    // over a larger area.
    std::vector<CGeoPoint3d> pts;
    for (int i = -3; i <= 13; ++i)
        for (int j = -3; j <= 13; ++j)
            pts.emplace_back(i + 0.5, j + 0.25, 0);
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
    const MeshVertex* x = store.findVertex(CGeoPoint3d(0, 0, 0), 1e-9, false);
    ASSERT_NE(x, nullptr);
    EXPECT_DOUBLE_EQ(x->z, 15.0);
    for (const CGeoPoint3d& end : {CGeoPoint3d(-4, 0, 10), CGeoPoint3d(4, 0, 20),
                                   CGeoPoint3d(0, -4, 0), CGeoPoint3d(0, 4, 0)}) {
        const MeshVertex* e = store.findVertex(end, 1e-9, false);
        ASSERT_NE(e, nullptr);
        EXPECT_NE(store.findEdge(x, e), nullptr);
    }
}

TEST(EngineDelaunay, WithoutSplittingTheLaterCrossingConstraintWinsAndIsReported)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    std::vector<CGeoPoint3d> pts = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    std::vector<CGeoPolyline3d> lines = {CGeoPolyline3d({{-4, 0, 0}, {4, 0, 0}}),
                                         CGeoPolyline3d({{0, -4, 0}, {0, 4, 0}})};
    ASSERT_TRUE(tri.triangulate(CGeoPolyline3d(), {}, lines, pts, {}));
    const MeshVertex* a = store.findVertex(CGeoPoint3d(0, -4, 0), 0, false);
    const MeshVertex* b = store.findVertex(CGeoPoint3d(0, 4, 0), 0, false);
    EXPECT_NE(store.findEdge(a, b), nullptr);
    EXPECT_GT(tri.report().overriddenConstraintEdges, 0u);
}

TEST(EngineDelaunay, BuildOnVerticesAddedByTheCaller)
{
    CQnMeshData store;
    CQnDelaunay tri(&store);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            tri.findOrAdd(CGeoPoint3d(i, j * 1.1, i + j));
    // Same plan position, another height: cannot be placed, reported.
    store.addVertex(CGeoPoint3d(2, 2.2, 99));
    ASSERT_TRUE(tri.addConstraint({{0, 0, 0}, {4, 4.4, 0}}, false));
    ASSERT_TRUE(tri.build());
    EXPECT_EQ(tri.report().droppedPoints.size(), 1u);
    EXPECT_EQ(store.vertices().size(), 25u);
    EXPECT_NEAR(totalArea(store), 4 * 4.4, 1e-9);
}

TEST(EngineDelaunay, LocatePointInTriangleDecidesSharedEdgesOneWay)
{
    // Two triangles sharing the edge (0,0)-(2,2); a point exactly on it lies
    // in exactly one of them with tolerance 0.
    const CGeoPoint3d a(0, 0, 0), b(2, 0, 0), c(2, 2, 0), d(0, 2, 0), p(1, 1, 0);
    const int first = locatePointInTriangle2d(p, a, b, c, 0.0);
    const int second = locatePointInTriangle2d(p, a, c, d, 0.0);
    EXPECT_TRUE((first == 0) != (second == 0)) << first << " " << second;
    EXPECT_EQ(locatePointInTriangle2d(p, a, b, c, 1e-9), -3);
    EXPECT_EQ(locatePointInTriangle2d(CGeoPoint3d(3, 1, 0), a, b, c, 0.0), 2);
    EXPECT_EQ(locatePointInTriangle2d(CGeoPoint3d(1.5, 0.5, 0), a, b, c, 0.0), 0);
}

TEST(EngineDelaunay, PolygonFillerTriangulatesAndRefusesWhatItCannot)
{
    // A convex hexagon: n - 2 triangles covering its area.
    std::vector<CGeoPoint3d> hex;
    for (int k = 0; k < 6; ++k)
        hex.emplace_back(std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 0);
    std::vector<std::array<int, 3>> out;
    ASSERT_TRUE(triangulatePolygonDelaunay(hex, out));
    ASSERT_EQ(out.size(), 4u);
    double area = 0;
    for (const auto& t : out)
        area += ((hex[t[1]].x - hex[t[0]].x) * (hex[t[2]].y - hex[t[0]].y) -
                 (hex[t[2]].x - hex[t[0]].x) * (hex[t[1]].y - hex[t[0]].y)) /
                2;
    EXPECT_NEAR(area, 3 * std::sqrt(3.0) / 2, 1e-12);
    // Clockwise: no apex turns left of the base edge.
    std::vector<CGeoPoint3d> cw(hex.rbegin(), hex.rend());
    out.clear();
    EXPECT_FALSE(triangulatePolygonDelaunay(cw, out));
    EXPECT_TRUE(out.empty());
}
