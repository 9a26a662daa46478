// Point sets: near-duplicate removal, insertion, look-ups, closest pairs
// (checked against a brute-force scan), centring and the boundary handed to
// the mesh engine.
#include "CGeoPointSets.h"
#include "CGeoPolyline3d.h"
#include "GeoMeshEngine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using namespace Vask;

TEST(PointSets, UniquePointKeepsTheFirstOfEveryChain)
{
    CGeoPointSets3d set({{0.6, 0, 0}, {0, 0, 0}, {0.3, 0, 0}});
    set.uniquePoint(0.5);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.points()[0].x, 0.0);

    CGeoPointSets3d edge({{0, 0, 0}, {1, 0, 0}});
    edge.uniquePoint(1.0); // a distance equal to d counts as near
    EXPECT_EQ(edge.size(), 1u);
}

TEST(PointSets, AppendDropsNearPointsButTheBoxGrowsThroughAppendPoints)
{
    CGeoPointSets3d set({{5.05, 5, 0}, {9, 9, 0}});
    set.appendPoint({5, 5, 0}, 0.1);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.extents().minPoint().x, 5.05);
    set.appendPoints({{5, 5, 0}}, 0.1);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.extents().minPoint().x, 5.0);

    set.appendPoint({7, 1, 0}, 0.1);
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set.points()[1].x, 7.0); // inserted in order
}

TEST(PointSets, AppendChecksEveryCandidateOfTheSlab)
{
    // The new point sorts before the first candidate (1.05, 0), which is far;
    // the near candidate (1.05, 5) comes after it and must still refuse it.
    CGeoPointSets2d set;
    set.setPoints({{1.05, 0.0, 0}, {1.05, 5.0, 0}});
    set.appendPoint({1.0, 5.0, 0}, 0.1);
    EXPECT_EQ(set.size(), 2u);
}

TEST(PointSets, LookupsMeasureInPlanOrInSpace)
{
    CGeoPointSets3d s3({{1, 1, 10}});
    double z = -1;
    EXPECT_FALSE(s3.IsExistPt3D(1, 1, z, 0.1));
    EXPECT_EQ(z, -1);
    CGeoPointSets2d s2;
    s2.setPoints({{1, 1, 10}});
    EXPECT_TRUE(s2.IsExistPt2D(1.05, 1, z, 0.1));
    EXPECT_EQ(z, 10);
}

TEST(PointSets, ClosestPairMatchesABruteForceScan)
{
    CGeoPointSets3d one({{1, 2, 3}});
    EXPECT_EQ(one.getMindistance(), DBL_MAX);
    CGeoPointSets3d three({{0, 0, 0}, {3, 4, 0}, {10, 0, 0}});
    EXPECT_DOUBLE_EQ(three.getMindistance(), 5.0);
    CGeoPointSets3d stacked({{0, 0, 0}, {0, 0, 7}});
    EXPECT_EQ(stacked.getMindistanceByXOY(), 0.0);
    EXPECT_EQ(stacked.getMindistance(), 7.0);

    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < 1500; ++i)
        pts.emplace_back(u(rng), u(rng), u(rng));
    CGeoPointSets3d set(pts);
    double best3 = DBL_MAX, best2 = DBL_MAX;
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (std::size_t j = i + 1; j < pts.size(); ++j) {
            const double dx = pts[i].x - pts[j].x, dy = pts[i].y - pts[j].y,
                         dz = pts[i].z - pts[j].z;
            best3 = std::min(best3, std::sqrt(dx * dx + dy * dy + dz * dz));
            best2 = std::min(best2, std::sqrt(dx * dx + dy * dy));
        }
    EXPECT_DOUBLE_EQ(set.getMindistance(), best3);
    EXPECT_DOUBLE_EQ(set.getMindistanceByXOY(), best2);
}

TEST(PointSets, TransformToCenterMovesThePointsAndAnswersTheWayBack)
{
    CGeoPointSets3d set({{500000, 3400000, 10}, {500010, 3400020, 30}});
    const CGeoMatrix3d m = set.transformToCenter();
    EXPECT_EQ(set.points()[0].x, -5.0);
    EXPECT_EQ(set.points()[1].y, 10.0);
    EXPECT_EQ(set.points()[1].z, 10.0);
    CGeoPoint3d back = set.points()[0];
    back.transformBy(m);
    EXPECT_EQ(back.x, 500000.0);
    EXPECT_EQ(back.y, 3400000.0);
    EXPECT_EQ(set.extents().minPoint().x, 500000.0);
}

namespace {

// Triangulates a 3 x 3 grid of points the way a Delaunay engine would (two
// triangles per cell), whatever order the points come in.
class GridEngine : public CGeoMeshEngine {
public:
    bool triangulatePoints(const std::vector<CGeoPoint3d>& points,
                           CGeoTriangleTopology& mesh) override
    {
        ++calls;
        auto index = [&](double x, double y) {
            for (std::size_t i = 0; i < points.size(); ++i)
                if (points[i].x == x && points[i].y == y)
                    return static_cast<int>(i);
            return -1;
        };
        std::vector<std::vector<int>> tris;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1),
                          d = index(i, j + 1);
                tris.push_back({a, b, c});
                tris.push_back({a, c, d});
            }
        mesh.set(points, tris);
        return true;
    }
    int calls = 0;
};

} // namespace

TEST(PointSets, BoundaryIsTheBorderOfTheEnginesTriangulation)
{
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            pts.emplace_back(i, j, 0);
    CGeoPointSets3d set(pts);
    CGeoPolyline3d border;
    // With no engine installed the in-house one triangulates: the same
    // border as the stand-in's below.
    ASSERT_TRUE(set.boundary(border));
    EXPECT_EQ(border.numControlPoints(), 9u);

    GridEngine engine;
    setMeshEngine(&engine);
    const bool ok = set.boundary(border);
    setMeshEngine(nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(engine.calls, 1);
    EXPECT_TRUE(border.isClosed());
    EXPECT_EQ(border.numControlPoints(), 9u); // eight border vertices and the repeat
    for (const CGeoPoint3d& p : border.controlPoints())
        EXPECT_FALSE(p.x == 1 && p.y == 1);
}
