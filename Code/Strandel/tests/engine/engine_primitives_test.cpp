// The engine's geometric primitives against hand computations.
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "MeshPrimitives.h"
#include "PointGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace QmdTriMesh;
using Vask::CGeoLineSeg3d;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;
using Vask::CGeoVector3d;

TEST(EnginePrimitives, DistancesAndCollinearity)
{
    EXPECT_DOUBLE_EQ(distancePointLine3d({0, 5, 0}, {-1, 0, 0}, {1, 0, 0}), 5.0);
    EXPECT_DOUBLE_EQ(distancePointLine3d({3, 4, 0}, {0, 0, 0}, {0, 0, 0}), 5.0);
    EXPECT_DOUBLE_EQ(distancePointSegment3d({-3, 4, 0}, {0, 0, 0}, {5, 0, 0}), 5.0);
    EXPECT_DOUBLE_EQ(distancePointSegment3d({8, 4, 0}, {0, 0, 0}, {5, 0, 0}), 5.0);
    EXPECT_DOUBLE_EQ(squaredDistancePointTriangle3d({0.2, 0.2, 3}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                     9.0);
    EXPECT_NEAR(squaredDistancePointTriangle3d({2, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 2.0,
                1e-12);
    EXPECT_EQ(squaredDistancePointTriangle3d({2, 0, 1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}), -1.0);
    // Collinearity is a distance test at any scale: 1e-11 off a 1e6 line is
    // collinear, 1e-6 off a 1e-3 line is not.
    EXPECT_TRUE(isCollinear3d({0, 0, 0}, {1e6, 0, 0}, {5e5, 1e-11, 0}));
    EXPECT_FALSE(isCollinear3d({0, 0, 0}, {1e-3, 0, 0}, {5e-4, 1e-6, 0}));
}

TEST(EnginePrimitives, SegmentAndLineAgainstPlanesAndTriangles)
{
    const CGeoPoint3d p(0.1, 0.3, -1), q(0.7, 0.2, 2);
    CGeoPoint3d x1, x2;
    ASSERT_EQ(intersectSegmentPlane(p, q, {0, 0, 0.37}, {0.1, 0.2, 3}, x1, 1e-12), 1);
    ASSERT_EQ(intersectSegmentPlane(q, p, {0, 0, 0.37}, {0.1, 0.2, 3}, x2, 1e-12), 1);
    EXPECT_EQ(std::memcmp(&x1, &x2, sizeof x1), 0);
    CGeoPoint3d untouched(9, 9, 9);
    EXPECT_EQ(intersectSegmentPlane({0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 1}, untouched, 1e-12),
              2);
    EXPECT_EQ(untouched.x, 9.0);

    CGeoPoint3d hit;
    EXPECT_EQ(intersectLineTriangle3d({5, 5, 10}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, hit,
                                      1e-12),
              0);
    EXPECT_DOUBLE_EQ(hit.z, 0.0); // the plane crossing is written on a miss
    EXPECT_EQ(intersectLineTriangle3d({0.2, 0.2, 10}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                      hit, 1e-12),
              1);

    CGeoPoint3d e1, e2;
    // One corner on the plane, the others on one side: that corner twice.
    EXPECT_EQ(sectionTriangleByPlane({0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}, e1, e2,
                                     1e-12),
              2);
    EXPECT_TRUE(e1.isEqualTo(CGeoPoint3d(0, 0, 0)) && e2.isEqualTo(CGeoPoint3d(0, 0, 0)));
    EXPECT_EQ(classifyTriangleByPlane({0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}, 1e-12),
              1);
    EXPECT_EQ(
        classifyTriangleByPlane({0, 0, -1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}, 1e-12), 0);
    // Two triangles crossing along x = 0.25 .. 0.5 on the line y = 0.25.
    EXPECT_EQ(intersectTriangles3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25, 0.25, -1},
                                   {0.25, 0.25, 1}, {2, 0.25, 0}, e1, e2, 1e-12),
              2);
    EXPECT_NEAR(std::fabs(e1.x - e2.x), 0.5, 1e-12);
}

TEST(EnginePrimitives, SegmentsAgainstSegmentsAndLines)
{
    CGeoPoint3d e1, e2;
    // Collinear segments touching at one point give that point in either
    // order.
    EXPECT_EQ(overlapCollinearSegments3d({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, e1, e2), 1);
    EXPECT_EQ(e1.x, 1.0);
    EXPECT_EQ(overlapCollinearSegments3d({1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, e1, e2), 1);
    EXPECT_EQ(e1.x, 1.0);
    EXPECT_EQ(overlapCollinearSegments3d({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, e1, e2), 2);
    EXPECT_EQ(overlapCollinearSegments3d({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, e1, e2), 0);

    EXPECT_EQ(intersectSegments3d({0, 0, 0}, {2, 2, 2}, {0, 2, 0}, {2, 0, 2}, e1, e2, 1e-9), 1);
    EXPECT_NEAR(e1.x, 1.0, 1e-12);
    EXPECT_NEAR(e1.z, 1.0, 1e-12);
    // Skew segments at survey coordinates do not meet.
    EXPECT_EQ(intersectSegments3d({5e5, 3e6, 0}, {5e5 + 2, 3e6 + 2, 0}, {5e5, 3e6 + 2, 1},
                                  {5e5 + 2, 3e6, 1}, e1, e2, 1e-9),
              0);

    // The second operand is an unbounded line.
    CGeoPoint3d x;
    EXPECT_EQ(intersectSegmentLine2dZ({100, -1, 0}, {100, 1, 10}, {0, 0, 0}, {1, 0, 0}, x), 1);
    EXPECT_DOUBLE_EQ(x.z, 5.0);
    EXPECT_EQ(intersectSegmentLine2dZ({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}, x), 2);
}

TEST(EnginePrimitives, PointAgainstTriangle)
{
    const CGeoPoint3d a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case {
        CGeoPoint3d p;
        int code;
    } cases[] = {{{1, 1, 0}, 0},  {{0, 0, 0}, -4}, {{4, 0, 0}, -5},   {{0, 4, 0}, -6},
                 {{2, 0, 0}, -1}, {{2, 2, 0}, -2}, {{0, 2, 0}, -3},   {{2, -1, 0}, 1},
                 {{3, 3, 0}, 2},  {{-1, 2, 0}, 3}, {{1, 1, 2e-10}, 4}};
    for (const Case& k : cases)
        EXPECT_EQ(classifyPointTriangle3d(a, b, c, k.p), k.code) << k.p.x << "," << k.p.y;
}

namespace {
using P = CGeoPoint3d;
CGeoLineSeg3d seg(const P& a, const P& b) { return CGeoLineSeg3d(a, b); }
} // namespace

TEST(EnginePrimitives, LinkingSegments)
{
    std::list<CGeoLineSeg3d> segs = {seg(P(0, 0, 0), P(1, 0, 0)), seg(P(0, 1, 0), P(0, 0, 0)),
                                     seg(P(1, 0, 0), P(0, 1, 0))};
    std::vector<CGeoPolyline3d> out;
    ASSERT_TRUE(linkSegmentsToPolylines(segs, out));
    EXPECT_TRUE(segs.empty());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].controlPoints().size(), 4u);

    // Ends 5e-5 apart join in the second phase; an open chain whose ends lie
    // 0.005 apart is closed.
    std::list<CGeoLineSeg3d> loose = {seg(P(0, 0, 0), P(1, 0, 0)),
                                      seg(P(1.00005, 0, 0), P(1, 1, 0)),
                                      seg(P(1, 1, 0), P(0.005, 0, 0))};
    out.clear();
    ASSERT_TRUE(linkSegmentsToPolylines(loose, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].controlPoints().front().isEqualTo(out[0].controlPoints().back()));
    std::list<CGeoLineSeg3d> none;
    EXPECT_FALSE(linkSegmentsToPolylines(none, out));
}

// The point grid hands every point within the search radius to its caller
// (checked against a scan of all points, at survey coordinates, across the
// table's growth), in insertion order within a cell, and keeps points too far
// out for a cell index aside without losing them.
TEST(EnginePrimitives, PointGridFindsEveryNearPointInInsertionOrder)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 40.0);
    const double radius = 0.5;
    PointGrid grid(1.0, radius);
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < 20000; ++i) {
        // Clusters of repeated points share cells and chains.
        const CGeoPoint3d p = i % 7 == 3 ? pts[static_cast<size_t>(i / 2)]
                                         : CGeoPoint3d(5e5 + u(rng), 3.5e6 + u(rng), u(rng) * 0.05);
        pts.push_back(p);
        grid.insert(p, i);
    }
    const CGeoPoint3d far(1e300, 0, 0);
    grid.insert(far, 20000);
    for (int q = 0; q < 500; ++q) {
        const CGeoPoint3d c(5e5 + u(rng), 3.5e6 + u(rng), u(rng) * 0.05);
        std::vector<char> seen(pts.size() + 1, 0);
        std::vector<int64_t> order;
        grid.near(c, [&](const PointGrid::Entry& e) {
            seen[static_cast<size_t>(e.tag)] = 1;
            order.push_back(e.tag);
            return true;
        });
        EXPECT_TRUE(seen[20000]) << "the far point is always a candidate";
        for (size_t i = 0; i < pts.size(); ++i)
            if (pts[i].distanceTo(c) <= radius) {
                ASSERT_TRUE(seen[i]) << "query " << q << " missed point " << i;
            }
        // Within one cell the tags come in insertion order: a cell's entries
        // form an increasing run, so a descent only happens between cells
        // (at most one per cell visited, 27 at most).
        int descents = 0;
        for (size_t k = 1; k < order.size(); ++k)
            descents += order[k] < order[k - 1];
        EXPECT_LE(descents, 27);
    }
    // A search stops when the caller says so.
    int calls = 0;
    grid.near(pts[0], [&](const PointGrid::Entry&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}
