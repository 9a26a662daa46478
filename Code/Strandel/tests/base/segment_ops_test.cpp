// The segment's own operations: merging, containment, subdivision, equality
// and measures.
#include "CGeoSegment3d.h"
#include "strandel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vask;
using namespace StrandelTestSupport;
using P = CGeoPoint3d;

// Each row merges segment b into segment a and then checks both the return value and a's end
// points. The union is taken only when the two are collinear and overlap or touch, and a keeps its
// own direction whichever way b runs: a from 2 to 0 merged with 1 to 3 becomes 3 to 0. A segment
// strictly inside a is refused, while one that shares an end with a is accepted even though a does
// not change.
TEST(SegmentMerge, Table)
{
    struct Case {
        const char* name;
        P a0, a1, b0, b1;
        bool result;
        // Refused merges must leave a as it was, so rows with a false result repeat a0 and a1
        // here.
        P r0, r1; // the segment afterwards
    };
    const Case cases[] = {
        {"overlapping", P(0, 0, 0), P(2, 0, 0), P(1, 0, 0), P(3, 0, 0), true, P(0, 0, 0),
         P(3, 0, 0)},
        {"overlapping, other reversed", P(0, 0, 0), P(2, 0, 0), P(3, 0, 0), P(1, 0, 0), true,
         P(0, 0, 0), P(3, 0, 0)},
        {"overlapping at the start", P(0, 0, 0), P(2, 0, 0), P(-1, 0, 0), P(1, 0, 0), true,
         P(-1, 0, 0), P(2, 0, 0)},
        {"touching", P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(2, 0, 0), true, P(0, 0, 0), P(2, 0, 0)},
        {"touching, other reversed", P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(1, 0, 0), true,
         P(0, 0, 0), P(2, 0, 0)},
        {"touching at this start", P(0, 0, 0), P(1, 0, 0), P(-2, 0, 0), P(0, 0, 0), true,
         P(-2, 0, 0), P(1, 0, 0)},
        {"this runs backwards", P(2, 0, 0), P(0, 0, 0), P(1, 0, 0), P(3, 0, 0), true, P(3, 0, 0),
         P(0, 0, 0)},
        {"strictly inside", P(0, 0, 0), P(3, 0, 0), P(1, 0, 0), P(2, 0, 0), false, P(0, 0, 0),
         P(3, 0, 0)},
        {"inside, sharing the start", P(0, 0, 0), P(3, 0, 0), P(0, 0, 0), P(1, 0, 0), true,
         P(0, 0, 0), P(3, 0, 0)},
        {"this inside the other", P(0, 0, 0), P(1, 0, 0), P(0, 0, 0), P(3, 0, 0), true, P(0, 0, 0),
         P(3, 0, 0)},
        {"parallel, not collinear", P(0, 0, 0), P(2, 0, 0), P(0, 1, 0), P(2, 1, 0), false,
         P(0, 0, 0), P(2, 0, 0)},
        {"gap between them", P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), false, P(0, 0, 0),
         P(1, 0, 0)},
        {"crossing", P(0, 0, 0), P(2, 0, 0), P(1, -1, 0), P(1, 1, 0), false, P(0, 0, 0),
         P(2, 0, 0)},
        {"oblique overlap", P(0, 0, 0), P(2, 2, 2), P(1, 1, 1), P(3, 3, 3), true, P(0, 0, 0),
         P(3, 3, 3)},
    };
    for (const Case& c : cases) {
        // Tags each failure in this pass, including those raised inside expectPoint, with the
        // row's name.
        SCOPED_TRACE(c.name);
        CGeoLineSeg3d a(c.a0, c.a1);
        EXPECT_EQ(a.merge(CGeoLineSeg3d(c.b0, c.b1)), c.result);
        expectPoint(a.startPoint(), c.r0);
        expectPoint(a.endPoint(), c.r1);
    }
}

// The relation is one-sided and needs a shared stretch of some length. A partial overlap such as 0
// to 4 with 3 to 6 already counts, but equal segments, a single shared point, and a segment lying
// inside the other do not.
TEST(SegmentContain, Table)
{
    struct Case {
        P a0, a1, b0, b1;
        bool result;
    };
    const Case cases[] = {
        {P(0, 0, 0), P(4, 0, 0), P(1, 0, 0), P(2, 0, 0), true},  // other inside
        {P(1, 0, 0), P(2, 0, 0), P(0, 0, 0), P(4, 0, 0), false}, // this inside the other
        {P(0, 0, 0), P(4, 0, 0), P(3, 0, 0), P(6, 0, 0), true},  // partial overlap
        {P(0, 0, 0), P(4, 0, 0), P(0, 0, 0), P(4, 0, 0), false}, // equal
        {P(0, 0, 0), P(4, 0, 0), P(4, 0, 0), P(6, 0, 0), false}, // touching only
        {P(0, 0, 0), P(4, 0, 0), P(1, 1, 0), P(2, 1, 0), false}, // parallel
    };
    for (const Case& c : cases) {
        const CGeoLineSeg3d a(c.a0, c.a1);
        EXPECT_EQ(a.isContainTo(CGeoLineSeg3d(c.b0, c.b1)), c.result) << c.b0.x << "-" << c.b1.x;
    }
}

// The type of the first argument selects the overload: an int is a number of parts, a double is a
// step length. Writing 3 instead of 3.0 would therefore test something else.
TEST(SegmentAverage, EqualPartsAndStepLengths)
{
    const CGeoLineSeg3d s(P(0, 0, 0), P(4, 0, 0));
    // The list starts with a stray point to show that a successful call replaces the contents
    // instead of appending. Four parts give five points, as both ends are included.
    std::vector<P> pts = {P(7, 7, 7)};
    ASSERT_TRUE(s.average(4, pts));
    ASSERT_EQ(pts.size(), 5u);
    for (int i = 0; i < 5; ++i)
        expectPoint(pts[i], P(i, 0, 0));

    pts = {P(7, 7, 7)};
    EXPECT_FALSE(s.average(0, pts));
    EXPECT_FALSE(s.average(-3, pts));
    ASSERT_EQ(pts.size(), 1u); // unchanged on refusal
    ASSERT_TRUE(s.average(1, pts));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1], P(4, 0, 0));

    // Step lengths: 4 / 1.6 = 2.5 rounds up to 3 parts; 4 / 3 = 1.33 gives 1.
    ASSERT_TRUE(s.average(1.6, pts));
    // Three parts need four points, and the first division falls at 4 / 3 because the parts are
    // made equal instead of keeping the requested step of 1.6.
    ASSERT_EQ(pts.size(), 4u);
    expectPoint(pts[1], P(4.0 / 3, 0, 0));
    ASSERT_TRUE(s.average(3.0, pts));
    ASSERT_EQ(pts.size(), 2u);
    pts = {P(7, 7, 7)};
    // A step length this close to zero is refused like a part count of zero, and the list again
    // keeps its one old point.
    EXPECT_FALSE(s.average(1e-11, pts));
    EXPECT_EQ(pts.size(), 1u);

    // A degenerate segment gives copies of its point.
    CGeoLineSeg3d dot(P(1, 2, 3), P(1, 2, 3));
    // Zero length is no reason for refusal when a part count is given: three parts still yield
    // four points.
    ASSERT_TRUE(dot.average(3, pts));
    ASSERT_EQ(pts.size(), 4u);
    for (const P& p : pts)
        EXPECT_EQ(p, P(1, 2, 3));
}

TEST(SegmentAverage, FarFromTheOriginThePointsStayOnTheSegment)
{
    // Projected coordinates of a site: every division point lies on the
    // segment at its share of the length.
    const P a(3456789.123, 512345.678, 100.5), b(3456799.456, 512355.321, 110.25);
    CGeoLineSeg3d s(a, b);
    std::vector<P> pts;
    ASSERT_TRUE(s.average(7, pts));
    ASSERT_EQ(pts.size(), 8u);
    for (int i = 0; i <= 7; ++i) {
        const double t = i / 7.0;
        // The expected point is interpolated from a by the share t = i / 7, separately in x, y and
        // z. The tolerance is passed explicitly because coordinates in the millions leave rounding
        // errors well above those near the origin.
        expectPoint(pts[i], P(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t),
                    1e-9);
    }
    EXPECT_EQ(pts.front(), a);
    EXPECT_EQ(pts.back(), b);
}

TEST(SegmentMeasures, EqualityLinkingAndBox)
{
    CGeoLineSeg3d s(P(0, 0, 0), P(3, 4, 12));
    // 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_DOUBLE_EQ(s.length(), 13.0);
    EXPECT_EQ(s.midPoint(), P(1.5, 2, 6));
    // Neither end is the smaller one in all coordinates, so the box has to combine them: the
    // lowest x and z come from the end point, the lowest y from the start point.
    CGeoLineSeg3d r(P(3, 1, 5), P(-1, 4, 2));
    CGeoExtents3d box = r.extents();
    EXPECT_EQ(box.minPoint(), P(-1, 1, 2));
    EXPECT_EQ(box.maxPoint(), P(3, 4, 5));

    // Equality allows a small offset, with the default limit lying between 1e-11 and 1e-9, and it
    // compares start with start and end with end. A reversed copy is therefore unequal, while
    // isCoincidenceTo below accepts it.
    EXPECT_TRUE(s == CGeoLineSeg3d(P(1e-11, 0, 0), P(3, 4, 12)));
    EXPECT_FALSE(s == CGeoLineSeg3d(P(1e-9, 0, 0), P(3, 4, 12)));
    EXPECT_TRUE(s != CGeoLineSeg3d(P(3, 4, 12), P(0, 0, 0)));
    CGeoTol loose;
    loose.setEqualPoint(1e-3);
    EXPECT_TRUE(s.isEqualTo(CGeoLineSeg3d(P(1e-4, 0, 0), P(3, 4, 12)), loose));
    EXPECT_TRUE(s.isCoincidenceTo(CGeoLineSeg3d(P(3, 4, 12), P(0, 0, 0))));
    EXPECT_FALSE(s.isCoincidenceTo(CGeoLineSeg3d(P(3, 4, 12), P(0, 0, 1))));

    // Any shared end point is enough to link: here the two ends meet, in the next check the two
    // starts. The last pair leaves a gap of 1 and cannot link.
    EXPECT_TRUE(
        CGeoLineSeg3d(P(0, 0, 0), P(1, 0, 0)).isCanLinkTo(CGeoLineSeg3d(P(5, 0, 0), P(1, 0, 0))));
    EXPECT_TRUE(
        CGeoLineSeg3d(P(0, 0, 0), P(1, 0, 0)).isCanLinkTo(CGeoLineSeg3d(P(0, 0, 0), P(0, 7, 0))));
    EXPECT_FALSE(
        CGeoLineSeg3d(P(0, 0, 0), P(1, 0, 0)).isCanLinkTo(CGeoLineSeg3d(P(2, 0, 0), P(3, 0, 0))));

    CGeoLine3d line(P(1, 1, 1), P(2, 2, 2));
    CGeoLineSeg3d fromLine = line; // a line converts to the segment between its points
    EXPECT_EQ(fromLine.startPoint(), P(1, 1, 1));
    EXPECT_EQ(fromLine.endPoint(), P(2, 2, 2));
}
