// Straight 2D entities: reach, distances, relations between segments, sides
// of points, plan predicates and subdivision.
#include "CGeoLine2d.h"
#include "CGeoLine3d.h"
#include "strandel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace Vask;
using namespace StrandelTestSupport;
using P = CGeoPoint2d;
using Seg = CGeoLineSeg2d;

namespace {

// Distance from p to the segment ab by projection with clamping, written out
// independently of the kernel.
double refSegmentDistance(const P& p, const P& a, const P& b)
{
    // For p (5, 4) and the segment (0, 0)-(2, 0), t is 10 / 4 = 2.5, clamped to 1. The nearest
    // point is then the end (2, 0), and the distance is hypot(3, 4) = 5.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; with t = 0 the result is the distance to a.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    const double cx = a.x + t * dx, cy = a.y + t * dy;
    return std::hypot(p.x - cx, p.y - cy);
}

} // namespace

TEST(Line2dBasics, DefaultsConstantsAndRuntimeClasses)
{
    // Entities built without arguments have both points at the origin, so length and vector are
    // exactly zero.
    Seg s;
    EXPECT_EQ(s.length(), 0.0);
    expectPoint(s.startPoint(), P(0, 0));
    expectPoint(s.endPoint(), P(0, 0));
    CGeoRay2d r;
    EXPECT_EQ(r.vector().x, 0.0);
    EXPECT_EQ(r.vector().y, 0.0);

    expectPoint(CGeoLine2d::kXAxis.endPoint(), P(1, 0));
    expectPoint(CGeoLine2d::kYAxis.endPoint(), P(0, 1));

    // Each class must be creatable from its name alone, and the object must start with both points
    // at the origin.
    for (const char* name : {"CGeoLine2d", "CGeoLineSeg2d", "CGeoRay2d"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CObject> o(CRuntimeClass::createObject(name));
        // The fatal check ends the test before the pointer is used; the same holds for the cast
        // below.
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, name);
        // The runtime class names CObject as its base although the object is also a
        // CGeoLinearEnt2d in C++. That middle type is therefore reached with dynamic_cast here,
        // not through the runtime class chain.
        EXPECT_EQ(o->GetRuntimeClass()->baseClass(), CObject::GetThisClass());
        const auto* e = dynamic_cast<CGeoLinearEnt2d*>(o.get());
        ASSERT_NE(e, nullptr);
        expectPoint(e->startPoint(), P(0, 0));
        expectPoint(e->endPoint(), P(0, 0));
    }
}

// The ray's vector has to equal end minus start after each way of changing the points:
// construction, set, copy and assignment.
TEST(Line2dBasics, RayKeepsItsVectorThroughChanges)
{
    CGeoRay2d r(P(1, 1), CGeoVector2d(2, 0));
    EXPECT_EQ(r.vector().x, 2.0);
    r.set(P(0, 0), P(0, 3));
    EXPECT_EQ(r.vector().y, 3.0);
    CGeoRay2d c(r);
    EXPECT_EQ(c.vector().y, 3.0);
    CGeoRay2d a(P(5, 5), P(6, 5));
    a = r;
    expectPoint(a.endPoint(), P(0, 3));
    EXPECT_EQ(a.vector().y, 3.0);
    // Assignment through the base keeps the vector too.
    CGeoLinearEnt2d& base = a;
    // The vector was (0, 3) before this line, so finding (4, 4) afterwards shows that it was
    // derived anew from the segment's points and is not left over.
    base = Seg(P(0, 0), P(4, 4));
    EXPECT_EQ(a.vector().x, 4.0);
    EXPECT_EQ(a.vector().y, 4.0);
}

TEST(Line2dBasics, SegmentMeasures)
{
    // From start to end is (-4, 3), so the length is 5 and the direction (-0.8, 0.6). The start
    // has the larger x and the smaller y, so the box must sort each coordinate separately.
    Seg s(P(3, -1), P(-1, 2));
    EXPECT_DOUBLE_EQ(s.length(), 5.0);
    expectPoint(s.midPoint(), P(1, 0.5));
    const CGeoExtents2d box = s.extents();
    expectPoint(box.minPoint(), P(-1, -1));
    expectPoint(box.maxPoint(), P(3, 2));
    const CGeoVector2d u = s.direction();
    EXPECT_NEAR(u.x, -0.8, 1e-15);
    EXPECT_NEAR(u.y, 0.6, 1e-15);
    // A segment without length answers a zero direction instead of dividing by its length.
    EXPECT_EQ(Seg().direction().length(), 0.0);
}

TEST(Line2dReach, LineDistanceIsSignedAndOnTestUsesItsMagnitude)
{
    // The distance is positive to the left of the running direction and negative to the right. The
    // on-test has to accept small offsets on both sides, at places far outside the two defining
    // points too.
    CGeoLine2d l(P(0, 0), P(1, 0));
    EXPECT_DOUBLE_EQ(l.distanceTo(P(3, 2)), 2.0);
    EXPECT_DOUBLE_EQ(l.distanceTo(P(3, -2)), -2.0);
    EXPECT_TRUE(l.isOn(P(3, 1e-11)));
    EXPECT_TRUE(l.isOn(P(-30, -1e-11)));
    EXPECT_FALSE(l.isOn(P(3, 1e-9)));
    // For a line this answers the start point, not the perpendicular foot, which would be (5, 0).
    expectPoint(l.closestPointTo(P(5, 5)), P(0, 0));
}

TEST(Line2dReach, OnTestByKind)
{
    struct Case {
        const char* name;
        P p;
        bool line, segment, ray;
    };
    // All three run from (0, 0) through (2, 0).
    const Case cases[] = {
        {"inside", P(1, 0), true, true, true},
        {"start", P(0, 0), true, true, false}, // the ray's origin is not on it
        {"end", P(2, 0), true, true, true},
        {"behind the start", P(-1, 0), true, false, false},
        {"beyond the end", P(3, 0), true, false, true},
        {"beside", P(1, 1e-6), false, false, false},
        // The ray compares directions with the vector tolerance of gTol.
        {"within the point tolerance", P(1, 5e-11), true, true, false},
    };
    // All three kinds share the same two points, so a difference between the columns comes from
    // the kind alone: the segment ends at both points, the ray runs on past the second, and the
    // line has no ends.
    const CGeoLine2d l(P(0, 0), P(2, 0));
    const Seg s(P(0, 0), P(2, 0));
    const CGeoRay2d r(P(0, 0), P(2, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(l.isOn(c.p), c.line);
        EXPECT_EQ(s.isOn(c.p), c.segment);
        EXPECT_EQ(r.isOn(c.p), c.ray);
    }
    // The end point test has the point tolerance, and a point in the middle fails it although it
    // lies on the segment.
    EXPECT_TRUE(s.isOnEndpoint(P(2, 5e-11)));
    EXPECT_FALSE(s.isOnEndpoint(P(1, 0)));
}

TEST(Line2dReach, SegmentDistancesAreTrueDistances)
{
    const Seg s(P(0, 0), P(2, 0));
    // Beside the segment, outside the circle on it as diameter: still the
    // perpendicular distance, from both the base and the segment's own rule.
    EXPECT_NEAR(s.distanceTo(P(0.5, 1)), 1.0, 1e-15);
    // Beside the segment, only the magnitude is checked through the base, so either sign passes.
    // Off the ends a plain positive 5 is expected: (-3, 4) is measured from (0, 0) and (5, 4) from
    // (2, 0), both 3-4-5 triangles.
    const CGeoLinearEnt2d& base = s;
    EXPECT_NEAR(std::fabs(base.distanceTo(P(0.5, 1))), 1.0, 1e-15);
    EXPECT_NEAR(base.distanceTo(P(-3, 4)), 5.0, 1e-15);
    EXPECT_NEAR(base.distanceTo(P(5, 4)), 5.0, 1e-15);

    // The fixed seed repeats the same cases on each run of a build. The fatal checks in the loop
    // stop at the first mismatch instead of reporting hundreds.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int i = 0; i < 500; ++i) {
        const P a(u(rng), u(rng)), b(u(rng), u(rng)), p(u(rng), u(rng));
        const Seg g(a, b);
        const double want = refSegmentDistance(p, a, b);
        ASSERT_NEAR(g.distanceTo(p), want, 1e-9);
        ASSERT_NEAR(std::fabs(static_cast<const CGeoLinearEnt2d&>(g).distanceTo(p)), want, 1e-9);
    }
}

TEST(Line2dReach, RayDistanceAndClosestPoints)
{
    // Behind the origin the ray answers the unsigned distance to its start; beside its run it
    // answers the signed distance of the line, negative on the right.
    const CGeoRay2d r(P(0, 0), P(1, 0));
    EXPECT_NEAR(r.distanceTo(P(-3, 4)), 5.0, 1e-15);   // behind the origin
    EXPECT_NEAR(r.distanceTo(P(10, -2)), -2.0, 1e-15); // beside, signed
    expectPoint(r.closestPointTo(P(10, 10)), P(0, 0));

    // The closest point of a segment is the nearer of its two ends, not the foot on it: x = 0.4 is
    // nearer to 0 than to 2.
    const Seg s(P(0, 0), P(2, 0));
    expectPoint(s.closestPointTo(P(0.4, 3)), P(0, 0));
    expectPoint(s.closestPointTo(P(1, 3)), P(2, 0)); // a tie gives the end
}

TEST(Line2dRelations, DistanceBetweenEntities)
{
    // Parallel lines answer their spacing. Lines that are not parallel meet somewhere, here at (2,
    // 0), and answer 0 however far apart their defining points are.
    EXPECT_NEAR(CGeoLine2d(P(0, 0), P(1, 0)).distanceTo(CGeoLine2d(P(5, 3), P(7, 3))), 3.0, 1e-15);
    EXPECT_EQ(CGeoLine2d(P(0, 0), P(1, 0)).distanceTo(CGeoLine2d(P(5, 3), P(6, 4))), 0.0);

    struct Case {
        const char* name;
        P a0, a1, b0, b1;
        double d;
    };
    // In the third case the nearest pair is (2, 0) and (3, 1), which gives the square root of 2.
    // The collinear pair is measured between the facing ends, 5 - 2 = 3. In the last case the
    // carriers meet at (2, 0), but the second segment starts only at y = 1.
    const Case cases[] = {
        {"crossing", P(0, 0), P(2, 2), P(0, 2), P(2, 0), 0.0},
        {"touching", P(0, 0), P(2, 0), P(1, 0), P(1, 1), 0.0},
        {"not parallel, apart", P(0, 0), P(2, 0), P(3, 1), P(4, 3), std::sqrt(2.0)},
        {"parallel", P(0, 0), P(2, 0), P(1, 3), P(5, 3), 3.0},
        {"collinear, gap", P(0, 0), P(2, 0), P(5, 0), P(7, 0), 3.0},
        {"end over the other's middle", P(0, 0), P(4, 0), P(2, 1), P(2, 5), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance must not depend on which segment is asked, so each pair is tried both ways.
        EXPECT_NEAR(Seg(c.a0, c.a1).distanceTo(Seg(c.b0, c.b1)), c.d, 1e-12);
        EXPECT_NEAR(Seg(c.b0, c.b1).distanceTo(Seg(c.a0, c.a1)), c.d, 1e-12);
    }
}

TEST(Line2dRelations, ParallelPerpendicularCollinear)
{
    const Seg s(P(0, 0), P(2, 0));
    // Opposite directions count as parallel: the other segment runs towards smaller x.
    EXPECT_TRUE(s.isParallelTo(Seg(P(5, 1), P(3, 1))));
    EXPECT_FALSE(s.isParallelTo(Seg(P(0, 0), P(2, 1e-6))));
    EXPECT_TRUE(s.isPerpendicularTo(CGeoLine2d(P(7, 7), P(7, 9))));
    EXPECT_FALSE(s.isPerpendicularTo(CGeoLine2d(P(0, 0), P(1, 1))));
    // A degenerate direction is neither parallel nor perpendicular.
    EXPECT_FALSE(s.isParallelTo(Seg()));
    EXPECT_FALSE(s.isPerpendicularTo(Seg()));
    // Collinear needs the other's start within this entity's reach.
    EXPECT_TRUE(s.isColinearTo(Seg(P(1, 0), P(5, 0))));
    // The start (3, 0) lies beyond this segment's end at x = 2; the line through the same points
    // has no end, so it accepts that start in the next check.
    EXPECT_FALSE(s.isColinearTo(Seg(P(3, 0), P(5, 0))));
    EXPECT_TRUE(CGeoLine2d(P(0, 0), P(2, 0)).isColinearTo(Seg(P(3, 0), P(5, 0))));
}

TEST(Line2dRelations, IntersectionByKind)
{
    // The values (9, 9) match no expected intersection, so a stray write on a miss would show.
    P p(9, 9);
    EXPECT_TRUE(Seg(P(0, 0), P(2, 0)).intersectWith(Seg(P(1, -1), P(1, 1)), p));
    expectPoint(p, P(1, 0));

    // Missed: the point is not written.
    p.set(9, 9);
    // The carriers do meet at (3, 0), but that is past the end of the first segment, so the answer
    // is false.
    EXPECT_FALSE(Seg(P(0, 0), P(2, 0)).intersectWith(Seg(P(3, -1), P(3, 1)), p));
    expectPoint(p, P(9, 9));
    EXPECT_FALSE(Seg(P(0, 0), P(2, 0)).intersectWith(Seg(P(0, 1), P(2, 1)), p));
    expectPoint(p, P(9, 9));

    // The carriers decide for a line; a ray only forwards.
    EXPECT_TRUE(CGeoLine2d(P(0, 0), P(1, 0)).intersectWith(Seg(P(3, -1), P(3, 1)), p));
    expectPoint(p, P(3, 0));
    EXPECT_TRUE(CGeoRay2d(P(0, 0), P(1, 1)).intersectWith(CGeoLine2d(P(0, 4), P(1, 4)), p));
    expectPoint(p, P(4, 4));
    // The carriers meet at (-4, -4), which lies behind the ray's origin.
    EXPECT_FALSE(CGeoRay2d(P(0, 0), P(1, 1)).intersectWith(CGeoLine2d(P(0, -4), P(1, -4)), p));
}

TEST(Line2dRelations, OverlapOfSegments)
{
    // The ranges 0 to 2 and 1 to 3 share 1 to 2. The other segment runs backwards here, yet the
    // result follows the direction of the segment that is asked.
    Seg common(P(7, 7), P(8, 8));
    EXPECT_TRUE(Seg(P(0, 0), P(2, 0)).overlap(Seg(P(3, 0), P(1, 0)), common));
    expectPoint(common.startPoint(), P(1, 0));
    expectPoint(common.endPoint(), P(2, 0));
    // Runs the way this segment runs.
    EXPECT_TRUE(Seg(P(2, 0), P(0, 0)).overlap(Seg(P(1, 0), P(3, 0)), common));
    expectPoint(common.startPoint(), P(2, 0));
    expectPoint(common.endPoint(), P(1, 0));

    // The refusals below share this output, and its points are checked once at the end: none of
    // them may write to it. The line is refused although it shares a stretch with the segment.
    Seg untouched(P(7, 7), P(8, 8));
    EXPECT_FALSE(Seg(P(0, 0), P(1, 0)).overlap(Seg(P(1, 0), P(2, 0)), untouched)); // one point
    EXPECT_FALSE(Seg(P(0, 0), P(1, 0)).overlap(Seg(P(0, 1), P(1, 1)), untouched));
    EXPECT_FALSE(CGeoLine2d(P(0, 0), P(2, 0)).overlap(Seg(P(1, 0), P(3, 0)), untouched));
    expectPoint(untouched.startPoint(), P(7, 7));
    expectPoint(untouched.endPoint(), P(8, 8));
}

TEST(Line2dRelations, UbietyOfSegments)
{
    struct Case {
        const char* name;
        P b0, b1;
        _Geo_Ubiety_Enum want;
    };
    // Against the segment (0, 0)-(2, 0).
    const Case cases[] = {
        {"cross", P(1, -1), P(1, 1), GEO_UBIETY_CROSS},
        {"touch", P(1, 0), P(1, 1), GEO_UBIETY_TOUCH},
        {"joint", P(2, 0), P(3, 1), GEO_UBIETY_JOINT},
        {"joint at the start", P(0, 0), P(-1, 5), GEO_UBIETY_JOINT},
        {"collinear, apart", P(3, 0), P(4, 0), GEO_UBIETY_APART},
        {"parallel", P(0, 1), P(2, 1), GEO_UBIETY_APART},
        {"not meeting", P(3, -1), P(3, 1), GEO_UBIETY_APART},
        {"overlap", P(1, 0), P(3, 0), GEO_UBIETY_OVERLAP},
        {"inside", P(0.5, 0), P(1.5, 0), GEO_UBIETY_OVERLAP},
        {"coincide reversed", P(2, 0), P(0, 0), GEO_UBIETY_COINCIDE},
        {"coincide", P(0, 0), P(2, 0), GEO_UBIETY_COINCIDE},
        {"collinear, end to end", P(2, 0), P(3, 0), GEO_UBIETY_JOINT},
        {"collinear, end to end reversed", P(3, 0), P(2, 0), GEO_UBIETY_JOINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seg a(P(0, 0), P(2, 0));
        EXPECT_EQ(a.ubietyAbout(Seg(c.b0, c.b1)), c.want);
    }
    // Lines and rays take no part.
    Seg a(P(0, 0), P(2, 0));
    // This line would cross the segment if it were classed like one; the answer is NONE because
    // both sides have to be segments.
    EXPECT_EQ(a.ubietyAbout(CGeoLine2d(P(1, -1), P(1, 1))), GEO_UBIETY_NONE);
    EXPECT_EQ(CGeoRay2d(P(1, -1), P(1, 1)).ubietyAbout(a), GEO_UBIETY_NONE);
    EXPECT_EQ(CGeoLine2d(P(0, 0), P(1, 0)).ubietyAbout(CGeoRay2d(P(1, -1), P(1, 1))),
              GEO_UBIETY_NONE);
}

TEST(Line2dRelations, SideOfPoint)
{
    struct Case {
        P s, e, p;
        _Geo_Ubiety_Enum want;
    };
    // The sign of the cross product of the segment's run and the vector from its start to the
    // point decides. For (0, 0)-(2, 0) and (1, 1) it is 2 * 1 - 0 * 1 = 2, so left; reversing the
    // segment gives -2, so right.
    const Case cases[] = {
        {P(0, 0), P(2, 0), P(1, 1), GEO_UBIETY_LEFT},
        {P(2, 0), P(0, 0), P(1, 1), GEO_UBIETY_RIGHT},
        {P(0, 0), P(2, 0), P(1, -1), GEO_UBIETY_RIGHT},
        {P(2, 0), P(0, 0), P(1, -1), GEO_UBIETY_LEFT},
        {P(0, 0), P(2, 0), P(1, 0), GEO_UBIETY_ON},
        {P(0, 0), P(2, 0), P(7, 0), GEO_UBIETY_ON},   // on the carrier beyond the end
        {P(0, 2), P(0, 0), P(1, 1), GEO_UBIETY_LEFT}, // vertical, downwards
        {P(0, 0), P(0, 2), P(1, 1), GEO_UBIETY_RIGHT},
    };
    for (const Case& c : cases) {
        Seg s(c.s, c.e);
        EXPECT_EQ(s.ubietyAbout(c.p), c.want)
            << c.s.x << "," << c.s.y << " -> " << c.e.x << "," << c.e.y;
    }
    // The cross product is compared unscaled: a tiny lateral offset on a long
    // segment still counts.
    EXPECT_EQ(Seg(P(0, 0), P(1000, 0)).ubietyAbout(P(500, 1e-12)), GEO_UBIETY_LEFT);
}

TEST(Line2dPredicates, LeftAndCrossings)
{
    const Seg s(P(0, 0), P(2, 0));
    // A point on the segment itself also counts as left, so this predicate means "not on the
    // right".
    EXPECT_TRUE(s.isOnLeft(P(1, 0)));
    EXPECT_TRUE(s.isOnLeft(P(1, 1)));
    EXPECT_FALSE(s.isOnLeft(P(1, -1)));

    struct Case {
        const char* name;
        P a0, a1, b0, b1;
        bool prop, any;
    };
    // A proper crossing needs the interiors to pass through each other; the wider test also
    // accepts touching, shared ends and overlap. In the last case the carriers meet at (1.5, 1.5),
    // outside both segments.
    const Case cases[] = {
        {"proper crossing", P(0, 0), P(2, 2), P(0, 2), P(2, 0), true, true},
        {"touching (collinear triple)", P(0, 0), P(2, 0), P(1, 0), P(1, 1), false, true},
        {"shared end", P(0, 0), P(2, 0), P(2, 0), P(3, 1), false, true},
        {"collinear overlap", P(0, 0), P(2, 0), P(1, 0), P(3, 0), false, true},
        {"apart", P(0, 0), P(2, 0), P(3, -1), P(3, 1), false, false},
        {"carriers cross outside", P(0, 0), P(1, 1), P(3, 0), P(2, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seg a(c.a0, c.a1), b(c.b0, c.b1);
        EXPECT_EQ(a.isIntersectProp(b), c.prop);
        EXPECT_EQ(b.isIntersectProp(a), c.prop);
        EXPECT_EQ(a.isIntersect(b), c.any);
        EXPECT_EQ(b.isIntersect(a), c.any);
    }
}

TEST(Line2dPredicates, EqualityHorizontalVertical)
{
    const Seg s(P(0, 0), P(2, 0));
    // Equality allows the point tolerance but compares start with start and end with end, so the
    // reversed segment is not equal.
    EXPECT_TRUE(s.isEqualTo(Seg(P(5e-11, 0), P(2, 0))));
    EXPECT_FALSE(s.isEqualTo(Seg(P(2, 0), P(0, 0))));
    // Unlike equality, this test ignores the direction. One shared end is not enough, as the next
    // check shows.
    EXPECT_TRUE(s.isCoplanarTo(Seg(P(2, 0), P(0, 0))));
    EXPECT_FALSE(s.isCoplanarTo(Seg(P(2, 0), P(0, 1))));
    EXPECT_TRUE(s.isHorizontal());
    EXPECT_FALSE(s.isVertical());
    EXPECT_TRUE(Seg(P(3, 0), P(3, 5)).isVertical());
    // A drift of 1e-9 in x over a height of 5 is already too much to count as vertical.
    EXPECT_FALSE(Seg(P(3, 0), P(3 + 1e-9, 5)).isVertical());
}

TEST(Line2dAverage, EqualPartsAndSteps)
{
    const Seg s(P(0, 0), P(4, 0));
    // The old entry shows both rules: a refused call leaves the list alone, while a successful one
    // replaces it, giving five points and not six.
    std::vector<P> pts = {P(7, 7)};
    EXPECT_FALSE(s.average(0, pts));
    ASSERT_EQ(pts.size(), 1u); // unchanged when refused
    ASSERT_TRUE(s.average(4, pts));
    ASSERT_EQ(pts.size(), 5u);
    for (int i = 0; i <= 4; ++i)
        expectPoint(pts[i], P(i, 0));

    // The type of the argument picks the meaning: an integer is the number of parts, a
    // floating-point value the length of a step.
    ASSERT_TRUE(s.average(1.6, pts)); // 2.5 parts round up to 3
    ASSERT_EQ(pts.size(), 4u);
    expectPoint(pts[1], P(4.0 / 3.0, 0));
    expectPoint(pts[2], P(8.0 / 3.0, 0));
    // The count is rounded to the nearest whole number, not always up: 4 / 3 = 1.33 gives one
    // part, while the 2.5 above gave three.
    ASSERT_TRUE(s.average(3.0, pts)); // 1.33 parts: just the ends
    ASSERT_EQ(pts.size(), 2u);
    expectPoint(pts[0], P(0, 0));
    expectPoint(pts[1], P(4, 0));

    // The list is reset to one entry so that the refused step can again be seen to leave it
    // unchanged.
    pts = {P(7, 7)};
    EXPECT_FALSE(s.average(1e-12, pts));
    ASSERT_EQ(pts.size(), 1u);

    // A degenerate segment gives copies of its point.
    ASSERT_TRUE(Seg(P(1, 1), P(1, 1)).average(3, pts));
    // Three parts need four points, even when they all fall together.
    ASSERT_EQ(pts.size(), 4u);
    for (const P& p : pts)
        expectPoint(p, P(1, 1));
}

TEST(Line2dConvert, LinePlanView)
{
    // The plan view keeps x and y and drops z, so the opposite signs of the two heights do not
    // matter.
    const CGeoLine2d l = CGeoLine3d(CGeoPoint3d(1, 2, 3), CGeoPoint3d(4, 5, -6)).convert2d();
    expectPoint(l.startPoint(), P(1, 2));
    expectPoint(l.endPoint(), P(4, 5));
}
