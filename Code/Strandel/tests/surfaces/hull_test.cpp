// The hull class and the free outline functions on the small sets whose
// answers are worked out by hand.
#include "CGeoConvexHull.h"
#include "CGeoPointSets.h"
#include "CGeoPolyline3d.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Vask;

namespace {

std::vector<CGeoPoint3d> squareWithCentre()
{
    return {{0.5, 0.5, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
}

// Compares in order from the first vertex, so a ring that is right but starts elsewhere fails; z
// is not compared. The ASSERT leaves only this helper, not the calling test, but it keeps the loop
// from reading past the end of a shorter result.
void expectRing(const std::vector<CGeoPoint3d>& got, const std::vector<CGeoPoint3d>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << "vertex " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "vertex " << i;
    }
}

} // namespace

TEST(ConvexHullClass, SquareWithCentreGivesTheCornersCounterClockwise)
{
    CGeoConvexHull hull(squareWithCentre());
    std::vector<CGeoPoint3d> h;
    ASSERT_TRUE(hull.GrahamScan(h));
    // The input starts with the centre, yet both scans begin their ring at (0, 0), so the full
    // order can be compared.
    expectRing(h, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(hull.GrahamScanHori(h));
    expectRing(h, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(hull.melkman(h));
    ASSERT_EQ(h.size(), 4u);
    // Melkman starts at the last point it added; the ring is the same.
    CGeoPolyline3d ring(h);
    ring.setClosed(true);
    // A positive cross product of the first three vertices is a left turn. This holds from
    // whichever corner a counter-clockwise square starts.
    EXPECT_GT((h[1].x - h[0].x) * (h[2].y - h[0].y) - (h[1].y - h[0].y) * (h[2].x - h[0].x), 0.0);
}

TEST(ConvexHullClass, EdgeMidpointKeptByGrahamAndChainDroppedByMelkman)
{
    std::vector<CGeoPoint3d> pts = squareWithCentre();
    pts.emplace_back(0.5, 0, 0);
    CGeoConvexHull hull(pts);
    std::vector<CGeoPoint3d> h;
    ASSERT_TRUE(hull.GrahamScan(h));
    // (0.5, 0) lies on the bottom edge between two corners: both scans keep it as a vertex, while
    // Melkman returns the four corners alone.
    expectRing(h, {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(hull.GrahamScanHori(h));
    expectRing(h, {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(hull.melkman(h));
    EXPECT_EQ(h.size(), 4u);
}

TEST(ConvexHullClass, TwoPointsAndCollinearInput)
{
    CGeoConvexHull two(std::vector<CGeoPoint3d>{{2, 3, 0}, {0, 0, 0}});
    std::vector<CGeoPoint3d> h;
    ASSERT_TRUE(two.GrahamScan(h));
    expectRing(h, {{0, 0, 0}, {2, 3, 0}});
    EXPECT_FALSE(two.melkman(h));
    // h still held the two points of the scan above, so this shows that a refused call empties its
    // output.
    EXPECT_TRUE(h.empty());

    CGeoConvexHull line(std::vector<CGeoPoint3d>{{2, 2, 0}, {0, 0, 0}, {3, 3, 0}, {1, 1, 0}});
    ASSERT_TRUE(line.GrahamScan(h));
    // With all points on one ray from the start, the Graham scan keeps every point: first the
    // start, then the others from the farthest to the nearest. The other two methods keep just the
    // two ends.
    expectRing(h, {{0, 0, 0}, {3, 3, 0}, {2, 2, 0}, {1, 1, 0}});
    ASSERT_TRUE(line.melkman(h));
    expectRing(h, {{0, 0, 0}, {3, 3, 0}});
    ASSERT_TRUE(line.GrahamScanHori(h));
    expectRing(h, {{0, 0, 0}, {3, 3, 0}});

    CGeoConvexHull one(std::vector<CGeoPoint3d>{{1, 1, 0}, {1, 1, 5}});
    EXPECT_EQ(one.points().size(), 1u); // equal plan positions count once
    EXPECT_FALSE(one.GrahamScan(h));
    EXPECT_FALSE(one.GrahamScanHori(h));
}

TEST(ConvexHullClass, PointsCloserThanThePointToleranceCountOnceInTheChain)
{
    // The first two points are 1e-11 apart, and the chain merges them into one corner of a
    // triangle.
    CGeoConvexHull hull(std::vector<CGeoPoint3d>{{0, 0, 0}, {1e-11, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<CGeoPoint3d> h;
    ASSERT_TRUE(hull.GrahamScanHori(h));
    EXPECT_EQ(h.size(), 3u);
}

TEST(ConvexHullClass, ConcurrentGrahamScansDoNotDisturbEachOther)
{
    std::vector<CGeoPoint3d> a, b;
    for (int i = 0; i < 2000; ++i) {
        // The factors are coprime to the prime moduli, so a pair would repeat only after 101 * 97
        // = 9797 steps, and after 89 * 83 = 7387 in b: the 2000 points of each set are distinct.
        // The small integer grid still gives many equal coordinates. The sets lie far apart, so a
        // point that strayed from one scan into the other would show.
        a.emplace_back((i * 37) % 101, (i * 53) % 97, 0);
        b.emplace_back(1000 + (i * 41) % 89, -500 + (i * 29) % 83, 0);
    }
    std::vector<CGeoPoint3d> wantA, wantB;
    // The expected rings come from scans run one after the other, before a thread exists.
    CGeoConvexHull(a).GrahamScan(wantA);
    CGeoConvexHull(b).GrahamScan(wantB);
    bool okA = true, okB = true;
    // Each thread writes only its own flag, and the flags are read after both joins, so they need
    // no lock.
    auto run = [](const std::vector<CGeoPoint3d>& pts, const std::vector<CGeoPoint3d>& want,
                  bool& ok) {
        for (int k = 0; k < 50; ++k) {
            std::vector<CGeoPoint3d> h;
            CGeoConvexHull(pts).GrahamScan(h);
            if (h.size() != want.size())
                ok = false;
            // Testing ok first ends the loop at the first difference. It also keeps a ring of the
            // wrong size from indexing past the end of want.
            for (std::size_t i = 0; ok && i < h.size(); ++i)
                ok = h[i].x == want[i].x && h[i].y == want[i].y;
        }
    };
    // std::thread copies its arguments, so the wrappers are needed to reach the caller's vectors
    // and flags. Those must outlive the joins.
    std::thread t1(run, std::cref(a), std::cref(wantA), std::ref(okA));
    std::thread t2(run, std::cref(b), std::cref(wantB), std::ref(okB));
    t1.join();
    t2.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

TEST(ConvexOutline, ClosedRingAndKeepColinear)
{
    CGeoPolyline3d hull;
    ASSERT_TRUE(convex(squareWithCentre(), false, hull));
    // Unlike the class methods, convex repeats the first vertex at the end, so a square has five
    // points.
    expectRing(hull.controlPoints(), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});

    std::vector<CGeoPoint3d> pts = squareWithCentre();
    pts.emplace_back(0.5, 0, 0);
    ASSERT_TRUE(convex(pts, true, hull));
    expectRing(hull.controlPoints(),
               {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    ASSERT_TRUE(convex(pts, false, hull));
    EXPECT_EQ(hull.numControlPoints(), 5u);
}

TEST(ConvexOutline, TooFewPositionsLeaveTheHullAlone)
{
    // The odd point (9, 9, 9) is a marker: if a refused call wrote to the hull, the checks at the
    // end would see it.
    CGeoPolyline3d hull(std::vector<CGeoPoint3d>{{9, 9, 9}});
    EXPECT_FALSE(convex({{1, 1, 1}}, false, hull));
    // Two points that differ only in z are a single plan position, too few for a hull.
    EXPECT_FALSE(convex({{1, 1, 1}, {1, 1, 2}}, false, hull));
    ASSERT_EQ(hull.numControlPoints(), 1u);
    EXPECT_EQ(hull.controlPointAt(0).x, 9.0);
}

TEST(ConvexOutline, ModesOfThePointSetHull)
{
    std::vector<CGeoPoint3d> pts = squareWithCentre();
    pts.emplace_back(0.5, 0, 0);
    CGeoPolyline3d m1, m5, m2;
    ASSERT_TRUE(ConvexHull(pts, m1, 1));
    ASSERT_TRUE(ConvexHull(pts, m5, 5));
    EXPECT_TRUE(m1 == m5);
    EXPECT_TRUE(m1.isClosed());
    ASSERT_TRUE(ConvexHull(pts, m2, 2));
    // The input also holds the edge midpoint (0.5, 0), which mode 2 leaves out.
    EXPECT_EQ(m2.numControlPoints(), 5u); // four corners and the closing repeat
}
