// Tetrahedra, prisms and the quadratic solver on the cases worked out by hand.
#include "CGeoPrism.h"
#include "CGeoTetrahedron.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vask;

// Compares tetrahedron volumes, prism volumes and moves, and quadratic roots with results worked
// out by hand. Degenerate solids must give exactly zero, while the hand-computed non-zero volumes
// are allowed rounding. Each test builds its own values, so the tests can run in any order.
TEST(Tetrahedron, VolumesAndVertexAccess)
{
    EXPECT_NEAR(CGeoTetrahedron({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}).volume(), 1.0 / 6.0,
                1e-15);
    const CGeoTetrahedron xz({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    EXPECT_NEAR(xz.volume(), 1.0 / 6.0, 1e-15);
    EXPECT_NEAR(std::fabs(xz.baseFace().normal().y), 1.0, 1e-15); // recomputed, not +z
    EXPECT_EQ(CGeoTetrahedron({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}).volume(), 0.0);
    // An apex in the base plane but off the triangle gives no volume either.
    EXPECT_EQ(CGeoTetrahedron({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}).volume(), 0.0);

    const CGeoTetrahedron t({1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {-1, -2, -3});
    EXPECT_EQ(t[3].x, -1.0);
    // An index just past the last vertex reads the first one, whose x is 1.
    EXPECT_EQ(t[4].x, 1.0);
    const CGeoTetrahedron copy(t);
    EXPECT_EQ(copy.volume(), t.volume());
    EXPECT_EQ(CGeoTetrahedron().volume(), 0.0);
}

TEST(Prism, VolumeMovesAndAccess)
{
    CGeoPrism p;
    p.set(1, 4, {0, 0}, {2, 0}, {0, 2});
    // Base area 2 * 2 / 2 = 2 times height 4 - 1 = 3.
    EXPECT_DOUBLE_EQ(p.volume(), 6.0);
    CGeoPrism flat = p;
    // A height of 1e-11 counts as none: exactly 0 is expected, not 2e-11.
    flat.set(1, 1 + 1e-11, {0, 0}, {2, 0}, {0, 2});
    EXPECT_EQ(flat.volume(), 0.0);
    // A top below the bottom also gives 0, not a negative volume.
    flat.set(4, 1, {0, 0}, {2, 0}, {0, 2});
    EXPECT_EQ(flat.volume(), 0.0);

    double b, t;
    CGeoPoint2d a0, a1, a2;
    p.get(b, t, a0, a1, a2);
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(t, 4.0);
    EXPECT_EQ(a1.x, 2.0);
    EXPECT_EQ(a2.y, 2.0);

    const CGeoPrism moved = p + CGeoVector3d(1, 2, 3);
    EXPECT_EQ(moved.vertex(0).x, 1.0);
    EXPECT_EQ(moved.vertex(1).x, 3.0);
    EXPECT_EQ(moved.vertex(2).y, 4.0);
    EXPECT_EQ(moved.bottom(), 4.0);
    EXPECT_EQ(moved.top(), 7.0);
    EXPECT_EQ(p.bottom(), 1.0);
    CGeoPrism back = moved - CGeoVector3d(1, 2, 3);
    EXPECT_EQ(back.vertex(1).x, 2.0);

    // With false the point is subtracted, so (0, 0) goes to (-1, -1) while the top stays.
    p.Offset({1, 1}, false);
    EXPECT_EQ(p.vertex(0).x, -1.0);
    EXPECT_EQ(p.vertex(0).y, -1.0);
    EXPECT_EQ(p.top(), 4.0);
}

TEST(Quadratic, RootCounts)
{
    double x1 = 7, x2 = 7;
    // The larger root comes first.
    EXPECT_EQ(quadratic(1, -3, 2, x1, x2, 1e-12), 2);
    EXPECT_DOUBLE_EQ(x1, 2.0);
    EXPECT_DOUBLE_EQ(x2, 1.0);
    EXPECT_EQ(quadratic(1, 2, 1, x1, x2, 1e-12), 1);
    EXPECT_DOUBLE_EQ(x1, -1.0);
    // Marker values: x1 must still be 7 after both calls that find no root.
    x1 = x2 = 7;
    EXPECT_EQ(quadratic(0, 1, 1, x1, x2, 1e-12), 0);
    EXPECT_EQ(quadratic(1, 0, 1, x1, x2, 1e-12), 0);
    EXPECT_EQ(x1, 7.0);
}
