// Bounding boxes: growing, splitting, point classification and box relations.
#include "CGeoExtents2d.h"
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Vask;

namespace {

// Compares without tolerance. This works because the expected corners are small multiples of 0.5,
// which doubles represent exactly; a case with sides such as 0.1 would need a near comparison.
void expectBox2(const CGeoExtents2d& b, double x0, double y0, double x1, double y1)
{
    EXPECT_EQ(b.minPoint().x, x0);
    EXPECT_EQ(b.minPoint().y, y0);
    EXPECT_EQ(b.maxPoint().x, x1);
    EXPECT_EQ(b.maxPoint().y, y1);
}
} // namespace

TEST(StrandelExtents, GrowingExpandingAndSplitting)
{
    // An empty box is stored inverted, with its minimum at the largest double and its maximum at
    // the lowest. The first added point is therefore below the one and above the other and becomes
    // both corners, with no special case.
    CGeoExtents3d box;
    EXPECT_EQ(box.minPoint().x, DBL_MAX);
    EXPECT_EQ(box.maxPoint().z, -DBL_MAX);
    box.addPoint(CGeoPoint3d(1, 2, 3));
    EXPECT_EQ(box.minPoint().x, 1.0);
    EXPECT_EQ(box.maxPoint().x, 1.0);
    EXPECT_EQ(box.minPoint().z, 3.0);
    EXPECT_EQ(box.maxPoint().z, 3.0);
    box.addPoint(CGeoPoint3d(-1, 5, 0));
    // The y range is now 2 to 5, so its middle is 3.5.
    EXPECT_EQ(box.centrePoint().y, 3.5);

    CGeoExtents2d sq(0, 0, 1, 1);
    // The arguments are the total growth per axis, half of it at each end: x goes from 0..1 to
    // -1..2 with 2, y to -2..3 with 4.
    sq.expandBy(2, 4);
    expectBox2(sq, -1, -2, 2, 3);

    CGeoExtents2d parts[4];
    // The quarters come in the order lower left, upper left, upper right, lower right. Code that
    // picks a quarter by index depends on this order.
    CGeoExtents2d(0, 0, 4, 2).split(parts, 0.0);
    expectBox2(parts[0], 0, 0, 2, 1);
    expectBox2(parts[1], 0, 1, 2, 2);
    expectBox2(parts[2], 2, 1, 4, 2);
    expectBox2(parts[3], 2, 0, 4, 1);
    // The second argument enlarges each part by that fraction of its size. The lower left quarter
    // measures 2 by 1, keeps its corner at (0, 0) and grows to 2 + 1 = 3 by 1 + 0.5 = 1.5.
    CGeoExtents2d(0, 0, 4, 2).split(parts, 0.5);
    expectBox2(parts[0], 0, 0, 3, 1.5);

    CGeoExtents3d octs[8];
    CGeoExtents3d(0, 0, 0, 2, 2, 2).split(octs, 0.0);
    EXPECT_EQ(octs[0].minPoint().z, 1.0); // upper layer first
    EXPECT_EQ(octs[0].maxPoint().x, 1.0);
    EXPECT_EQ(octs[0].maxPoint().y, 1.0);
    EXPECT_EQ(octs[4].maxPoint().z, 1.0);
    // Index 6 lies in the lower layer and plays the part that index 2 has in the flat split: high
    // x and high y.
    EXPECT_EQ(octs[6].minPoint().x, 1.0);
    EXPECT_EQ(octs[6].minPoint().y, 1.0);

    std::vector<CGeoPoint3d> corners;
    CGeoExtents3d(0, 0, 0, 1, 2, 3).get(corners);
    ASSERT_EQ(corners.size(), 8u);
    // Corners run around the bottom face first and then around the top one, so index 2 is (1, 2)
    // below and index 5 is x = 1 at height 3.
    EXPECT_EQ(corners[2].x, 1.0);
    EXPECT_EQ(corners[2].y, 2.0);
    EXPECT_EQ(corners[5].z, 3.0);
    EXPECT_EQ(corners[5].x, 1.0);

    CGeoExtents3d s(0, 0, 0, 2, 2, 1);
    s.average(CGeoExtents3d(0, 0, 0, 4, 0, 1));
    // The x sizes are 2 and 4. The box grows to their mean, 3, and keeps its centre at 1, which
    // gives -0.5 to 2.5.
    EXPECT_EQ(s.minPoint().x, -0.5);
    EXPECT_EQ(s.maxPoint().x, 2.5);
    EXPECT_EQ(s.minPoint().y, -0.5); // against a size-0 side it also grows by 0.5
    CGeoExtents3d z(0, 0, 0, 1, 1, 1);
    // In z the two ranges are joined instead of averaged: 0..1 and 5..6 become 0..6, gap included.
    z.average2D(CGeoExtents3d(0, 0, 5, 1, 1, 6));
    EXPECT_EQ(z.minPoint().z, 0.0);
    EXPECT_EQ(z.maxPoint().z, 6.0);

    CGeoExtents3d idx;
    // Indices 0 to 2 address the minimum and 3 to 5 the maximum, so 4 is the maximum y. The calls
    // with 6 and -1 are out of range and must not write; a wrong write to the last slot would show
    // as 100 in z.
    idx.set(0, 0, 0, 1, 1, 1).set(4, 9.0).set(6, 100.0).set(-1, 100.0);
    EXPECT_EQ(idx.maxPoint().y, 9.0);
    EXPECT_EQ(idx.maxPoint().z, 1.0);
}

TEST(StrandelExtents, ValidityAndTransformKeepMinimumBelowMaximum)
{
    struct Case {
        CGeoExtents3d box;
        bool valid;
    };
    const Case cases[] = {
        {CGeoExtents3d(0, 0, 2, 1, 1, 2), true},   // flat
        {CGeoExtents3d(0, 0, 0, 1, 1, 1), true},   // a proper box is valid
        {CGeoExtents3d(), false},                  // empty
        {CGeoExtents3d(0, 0, 0, -1, 1, 1), false}, // maximum below minimum
        {CGeoExtents3d(5, 5, 5, 5, 5, 5), true},   // a single point
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.box.isValid(), c.valid) << c.box.minPoint().x << " " << c.box.maxPoint().x;

    // A half-turn about z: the transformed box encloses the turned cube.
    CGeoExtents3d cube(0, 0, 0, 1, 1, 1);
    cube.transformBy(CGeoMatrix3d::rotation(M_PI, CGeoVector3d(0, 0, 1)));
    EXPECT_NEAR(cube.minPoint().x, -1.0, 1e-15);
    EXPECT_NEAR(cube.minPoint().y, -1.0, 1e-15);
    EXPECT_NEAR(cube.maxPoint().x, 0.0, 1e-15);
    EXPECT_NEAR(cube.maxPoint().y, 0.0, 1e-15);
    // Turning about z leaves z exact, while x and y carry the rounding of sin and cos at M_PI and
    // need the small tolerance.
    EXPECT_EQ(cube.minPoint().z, 0.0);
    EXPECT_EQ(cube.maxPoint().z, 1.0);
    EXPECT_TRUE(cube.isValid());

    // A quarter turn of a long box: the extents of all corners, not of two.
    CGeoExtents3d bar(0, 0, 0, 4, 1, 1);
    bar.transformBy(CGeoMatrix3d::rotation(M_PI / 4, CGeoVector3d(0, 0, 1)));
    // With h = sqrt(0.5) the corner (0, 1) goes to (-h, h), (4, 0) to (4h, 4h) and (4, 1) to (3h,
    // 5h). Three different corners thus supply the checked extremes; moving just the minimum and
    // maximum corner would give 3h as the largest x.
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(bar.minPoint().x, -h, 1e-14);
    EXPECT_NEAR(bar.maxPoint().x, 4 * h, 1e-14);
    EXPECT_NEAR(bar.maxPoint().y, 5 * h, 1e-14);

    // Sending the corners of an inverted box through the matrix and collecting them again would
    // produce a huge valid box. An empty box has to come out still empty.
    CGeoExtents3d empty;
    empty.transformBy(CGeoMatrix3d::translation(CGeoVector3d(1, 1, 1)));
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.minPoint().x, DBL_MAX);
}

TEST(StrandelExtents, PointClassificationTable)
{
    const CGeoExtents2d sq(0, 0, 1, 1);
    struct Case {
        CGeoPoint2d p;
        int code;
    };
    // Code 0 means on the border within the default point tolerance of 1e-10, -1 inside and 1
    // outside. At x = 5e-11 the point counts as on the side x = 0; at 2e-10 from both sides it is
    // already inside.
    const Case cases[] = {
        {{5e-11, 0.5}, 0},   {{0.5, 0.5}, -1},      {{-1, 0.5}, 1},
        {{1 + 5e-11, 1}, 0}, {{0.5, 1 + 2e-10}, 1}, {{2e-10, 2e-10}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sq.intersectWith(c.p), c.code) << c.p.x << "," << c.p.y;
        EXPECT_EQ(sq.isOn(c.p), c.code == 0);
        const CGeoExtents3d cube(0, 0, 0, 1, 1, 1);
        // Halfway up the cube the top and bottom are 0.5 away, so the planar code has to come out
        // again in 3D.
        const CGeoPoint3d p3(c.p.x, c.p.y, 0.5);
        EXPECT_EQ(cube.intersectWith(p3), c.code) << c.p.x << "," << c.p.y;
    }
}

TEST(StrandelExtents, BoxRelationTable)
{
    // Codes: 2 when a contains b, 3 when b contains a, 1 for overlap or contact, 0 for apart, and
    // -1 for boxes that cross with no corner of either inside the other. The touching flag decides
    // whether mere contact gives 1 or 0.
    struct Case2 {
        CGeoExtents2d a, b;
        bool touching;
        int code;
        const char* what;
    };
    const Case2 cases2[] = {
        {{0, 0, 1, 1}, {0, 0, 0.5, 0.5}, true, 2, "contains, shared sides allowed"},
        {{0, 0, 1, 1}, {0, 0, 2, 3}, true, 3, "contained"},
        {{0, 0, 1, 1}, {1, 0, 2, 1}, true, 1, "edge contact counted"},
        {{0, 0, 1, 1}, {1, 0, 2, 1}, false, 0, "edge contact not counted"},
        {{0, 0, 1, 1}, {1, 1, 2, 2}, true, 1, "corner contact"},
        {{0, 0, 1, 1}, {1.5, 0, 2, 1}, true, 0, "apart"},
        {{0, 3, 0, 3}, {5, 5, 6, 6}, true, 0, "point box apart"},
        {{0, 1, 3, 2}, {1, 0, 2, 3}, true, -1, "crossing like a plus"},
        {{0, 0, 2, 2}, {1, 1, 3, 3}, true, 1, "overlapping"},
        {{0, 0, 1, 1}, {1e-11, 0, 1, 1}, true, 2, "equal within tolerance"},
    };
    for (const Case2& c : cases2)
        EXPECT_EQ(c.a.intersectWith(c.b, c.touching), c.code) << c.what;

    struct Case3 {
        CGeoExtents3d a, b;
        bool touching;
        int code;
        const char* what;
    };
    const Case3 cases3[] = {
        {{0, 0, 0, 1, 1, 1}, {0.25, 0.25, 0.25, 0.5, 0.5, 0.5}, true, 2, "strictly inside"},
        {{0.25, 0.25, 0.25, 0.5, 0.5, 0.5}, {0, 0, 0, 1, 1, 1}, true, 3, "strictly contained"},
        {{0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 2}, true, 1, "stacked in z"},
        {{0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 1, 2}, false, 0, "stacked, contact not counted"},
        {{0, 0, 0, 1, 1, 1}, {0, 0, 1.5, 1, 1, 2.5}, true, 0, "0.5 apart"},
        {{0, 0, 0, 1, 1, 1}, {1, 1, 3, 2, 2, 4}, true, 0, "apart diagonally"},
        {{0, 0, 0, 2, 2, 2}, {1, 1, 1, 3, 3, 3}, true, 1, "overlapping"},
    };
    for (const Case3& c : cases3)
        EXPECT_EQ(c.a.intersectWith(c.b, c.touching), c.code) << c.what;

    // Strict 3D inclusion: a shared corner is not inside.
    EXPECT_FALSE(
        CGeoExtents3d(0, 0, 0, 1, 1, 1).isInclusion(CGeoExtents3d(0, 0, 0, 0.5, 0.5, 0.5)));
    // The same layout that 3D inclusion just refused is accepted in 2D, where shared sides are
    // allowed. Code moved from one box class to the other must allow for this difference.
    EXPECT_TRUE(CGeoExtents2d(0, 0, 1, 1).isInclusion(CGeoExtents2d(0, 0, 0.5, 0.5)));
    EXPECT_TRUE(CGeoExtents2d(0, 0, 1, 1).isInclusionBy(CGeoExtents2d(0, 0, 2, 3)));
    EXPECT_TRUE(CGeoExtents3d(0, 0, 0, 1, 1, 1).isContact(CGeoExtents3d(0, 0, 1, 1, 1, 2)));
    EXPECT_FALSE(CGeoExtents3d(0, 0, 0, 1, 1, 1).isContact(CGeoExtents3d(1, 1, 3, 2, 2, 4)));
    // Sharing a face while overlapping along it is no contact.
    EXPECT_FALSE(CGeoExtents3d(0, 0, 0, 2, 1, 1).isContact(CGeoExtents3d(1, 0, 0, 2, 1, 1)));

    // The corners differ by 1e-11, below the tolerance of 1e-10. Both operators use the tolerant
    // comparison, so == and != stay opposites of each other.
    const CGeoExtents2d a(0, 0, 1, 1), b(1e-11, 0, 1, 1);
    EXPECT_TRUE(a.isEqualTo(b));
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a == b);
}
