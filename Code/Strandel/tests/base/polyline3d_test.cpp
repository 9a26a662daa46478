// The 3D polyline: construction and comparison, point tests, points at a
// length, plan lengths, heights, joins and point-list thinning.
#include "CGeoPolyline3d.h"
#include "strandel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vask {
// Reaches the private plan-length and point-at-length helpers.
struct CGeoPolyline3dTestAccess {
    // These calls compile only because the polyline class grants this struct access to its private
    // members, so its name and namespace have to stay in step with that grant.
    static double length2d(const CGeoPolyline3d& p) { return p.GetLength2d(); }
    static double length2d(const CGeoPolyline3d& p, int k) { return p.GetLength2d(k); }
    static bool getPoint(const CGeoPolyline3d& p, double len, CGeoPoint3d& q, double tol)
    {
        return p.GetPoint(len, q, tol);
    }
    static void setGC(CGeoPolyline3d& p, double z) { p.SetGC(z); }
};
} // namespace Vask

using namespace Vask;
using namespace StrandelTestSupport;
using P = CGeoPoint3d;
using Access = CGeoPolyline3dTestAccess;

namespace {

// A size mismatch ends this helper at once, so the loop can't index past the shorter list. The
// calling test still runs on, because a fatal assertion leaves only the function it stands in.
void expectPoints(const std::vector<P>& got, const std::vector<P>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        expectPoint(got[i], want[i]);
    }
}

// The unit square, counter-clockwise, first vertex repeated at the end.
CGeoPolyline3d closedSquare()
{
    // Each side has length 1, so whole-number lengths along the curve fall on corners and the
    // perimeter is 4. The length tests rely on this.
    return CGeoPolyline3d(
        std::vector<P>{P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), P(0, 0, 0)});
}

} // namespace

TEST(Polyline3dModel, ConstructionAssignmentAndHeights)
{
    // A count builds that many vertices at the origin; it doesn't merely reserve room.
    CGeoPolyline3d zeros(3);
    expectPoints(zeros.controlPoints(), {P(0, 0, 0), P(0, 0, 0), P(0, 0, 0)});

    const std::vector<P> pts = {P(1, 2, 3), P(4, 5, 6)};
    CGeoPolyline3d a(pts);
    CGeoPolyline3d b(a);
    expectPoints(b.controlPoints(), pts);
    // Starts longer than the source, so the assignment must also drop the surplus vertices.
    CGeoPolyline3d c(5);
    c = a;
    expectPoints(c.controlPoints(), pts);
    // Self-assignment must not clear the vertices before they are copied.
    c = c;
    expectPoints(c.controlPoints(), pts);
    c = std::vector<P>{P(7, 7, 7)};
    expectPoints(c.controlPoints(), {P(7, 7, 7)});
    // The reference to the base type selects assignment from a general curve, a different overload
    // from the polyline copy above.
    const CGeoSplineEnt3d& curve = a;
    c = curve;
    expectPoints(c.controlPoints(), pts);
    // Copies are deep.
    b.setControlPointAt(0, P(9, 9, 9));
    expectPoint(a.startPoint(), P(1, 2, 3));

    a.setZ(-2.5);
    expectPoints(a.controlPoints(), {P(1, 2, -2.5), P(4, 5, -2.5)});
    // Has the same visible effect as setZ: every vertex takes the given z, while x and y stay.
    Access::setGC(a, 4.0);
    expectPoints(a.controlPoints(), {P(1, 2, 4), P(4, 5, 4)});
}

TEST(Polyline3dModel, Equality)
{
    const CGeoPolyline3d base(std::vector<P>{P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    CGeoPolyline3d near(base);
    // The two offsets bracket the comparison tolerance: a difference of 1e-11 in one coordinate
    // still counts as equal, 1e-9 no longer does.
    near.setControlPointAt(2, P(1, 1 + 1e-11, 0));
    EXPECT_TRUE(base == near);
    EXPECT_FALSE(base != near);
    CGeoPolyline3d far(base);
    far.setControlPointAt(2, P(1, 1 + 1e-9, 0));
    EXPECT_FALSE(base == far);
    CGeoPolyline3d shorter(std::vector<P>{P(0, 0, 0), P(1, 0, 0)});
    EXPECT_FALSE(base == shorter);
    EXPECT_TRUE(base != shorter);
    EXPECT_TRUE(CGeoPolyline3d() == CGeoPolyline3d());
    // The order matters.
    CGeoPolyline3d reversed(base);
    reversed.reverse();
    EXPECT_FALSE(base == reversed);
}

TEST(Polyline3dPointTests, TooFewVertices)
{
    // With fewer than two vertices there is no segment. Such a polyline counts as closed, yet
    // every point query fails, even for a point that coincides with the single vertex.
    const CGeoPolyline3d empty;
    const CGeoPolyline3d one(std::vector<P>{P(1, 1, 0)});
    for (const CGeoPolyline3d* p : {&empty, &one}) {
        EXPECT_TRUE(p->isClosed());
        EXPECT_FALSE(p->isOnVertex(P(1, 1, 0)));
        EXPECT_FALSE(p->isOnEdge(P(1, 1, 0)));
        EXPECT_FALSE(p->isInside(P(1, 1, 0)));
        // The odd starting values serve as markers: a query that finds nothing must leave its
        // output arguments as they were.
        int i = -7, j = -7;
        EXPECT_EQ(p->ubietyAbout(P(1, 1, 0), i, j), Geo_Ubiety_Off);
        EXPECT_EQ(i, -7);
        // The distance of 10 would easily reach the single vertex, so the 0 comes from the vertex
        // count and not from the distance.
        EXPECT_EQ(p->HitTest_Temp(P(1, 1, 0), i, j, 10.0), 0);
        int where = 99;
        EXPECT_FALSE(p->HitTest_Temp(P(1, 1, 0), where, 1e-6));
        EXPECT_EQ(where, 99);
        EXPECT_FALSE(p->IsOn2D_Temp(P(1, 1, 0), 1.0));
        P q(5, 5, 5);
        EXPECT_FALSE(p->fitPoint(0.0, q));
        EXPECT_FALSE(p->getPointAndIndexs(0.0, q, i, j));
        expectPoint(q, P(5, 5, 5));
    }
    // Two vertices are too few for the plan ring test.
    int where = 99;
    EXPECT_FALSE(CGeoPolyline3d(std::vector<P>{P(0, 0, 0), P(1, 0, 0)})
                     .HitTest_Temp(P(0.5, 0, 0), where, 1e-6));
}

TEST(Polyline3dPointTests, VertexEdgeAndUbiety)
{
    // The second segment climbs from (2,0,0) to (2,2,2), so y equals z along it. That makes
    // (2,1,1.001) a miss and shows that the edge test works in 3D, not in plan.
    const CGeoPolyline3d pl(std::vector<P>{P(0, 0, 0), P(2, 0, 0), P(2, 2, 2)});
    EXPECT_TRUE(pl.isOnVertex(P(2, 0, 0)));
    EXPECT_FALSE(pl.isOnEdge(P(2, 0, 0))); // a vertex is not an edge point
    EXPECT_TRUE(pl.isOnEdge(P(2, 1, 1)));
    EXPECT_FALSE(pl.isOnEdge(P(2, 1, 1.001)));
    // isOutside means "not on the curve" in 3D and says nothing about an enclosed area.
    EXPECT_FALSE(pl.isOutside(P(2, 1, 1)));
    EXPECT_TRUE(pl.isOutside(P(2, 1, 1.001)));

    struct Case {
        P p;
        _Geo_Ubiety_Enum want;
        int i, j;
    };
    // A vertex hit fills only the first index, an edge hit fills both ends of the segment, and a
    // miss fills neither. The point (3,0,0) is in line with the first segment but past its end, so
    // it is off.
    const Case cases[] = {
        {P(0, 0, 0), Geo_Ubiety_OnVertex, 0, -1}, {P(2, 2, 2), Geo_Ubiety_OnVertex, 2, -1},
        {P(1, 0, 0), Geo_Ubiety_OnEdge, 0, 1},    {P(2, 1.5, 1.5), Geo_Ubiety_OnEdge, 1, 2},
        {P(1, 1, 0), Geo_Ubiety_Off, -1, -1},     {P(3, 0, 0), Geo_Ubiety_Off, -1, -1},
    };
    for (const Case& c : cases) {
        // Reset for every case, because the expected -1 means "not written" and would otherwise be
        // hidden by the indices of the case before.
        int i = -1, j = -1;
        EXPECT_EQ(pl.ubietyAbout(c.p, i, j), c.want) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.j);
    }
}

TEST(Polyline3dPointTests, HitTestByDistance)
{
    const CGeoPolyline3d pl(std::vector<P>{P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)});
    int i = -1, j = -1;
    // The lowest-indexed vertex within the distance wins, not the nearest.
    EXPECT_EQ(pl.HitTest_Temp(P(9, 0, 0), i, j, 100.0), 1);
    // Vertex 0 is 9 away and vertex 1 only 1 away, but both are within 100, so the lower index is
    // reported.
    EXPECT_EQ(i, 0);
    EXPECT_EQ(pl.HitTest_Temp(P(9, 0, 0), i, j, 1.0), 1); // exactly at the distance
    EXPECT_EQ(i, 1);
    // Segments use the global tolerance, not the distance.
    i = j = -1;
    // The nearest vertices are 5 away, beyond the distance of 1, so the vertex test fails and the
    // segment from 1 to 2 answers with code 2.
    EXPECT_EQ(pl.HitTest_Temp(P(10, 5, 0), i, j, 1.0), 2);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(pl.HitTest_Temp(P(10, 5, 1e-6), i, j, 1.0), 0);
    // Open: no closing segment from the last vertex back to the first.
    EXPECT_EQ(pl.HitTest_Temp(P(0, 5, 0), i, j, 1.0), 0);
    EXPECT_FALSE(pl.isOnEdge(P(0, 5, 0)));
}

TEST(Polyline3dPointTests, InsideInPlan)
{
    // Both directions of travel must give the same answers, so the inside test can't depend on the
    // sign of the area.
    CGeoPolyline3d ccw = closedSquare();
    CGeoPolyline3d cw = closedSquare();
    cw.reverse();
    for (CGeoPolyline3d* pl : {&ccw, &cw}) {
        EXPECT_TRUE(pl->isInside(P(0.5, 0.5, 100))); // z takes no part
        // The same plan position is both inside and outside here: isInside asks about the area in
        // plan, isOutside about the curve itself. The two are not opposites.
        EXPECT_TRUE(pl->isOutside(P(0.5, 0.5, 0)));  // not on the curve
        EXPECT_FALSE(pl->isInside(P(1.5, 0.5, 0)));
        EXPECT_FALSE(pl->isInside(P(-0.5, 0.5, 0)));
        EXPECT_FALSE(pl->isInside(P(0.5, 1.5, 0)));
    }
    // A concave outline, given open (the ring closes implicitly): an L shape.
    const CGeoPolyline3d l(
        std::vector<P>{P(0, 0, 0), P(4, 0, 0), P(4, 1, 0), P(1, 1, 0), P(1, 4, 0), P(0, 4, 0)});
    struct Case {
        P p;
        bool in;
    };
    // The points (2,2) and (3,3) lie in the notch of the L, within its bounding box but outside
    // the outline. For (0.5,1), a ray to the right meets the end of the side x = 4 and the start
    // of the side x = 1; counting both would give an even number and wrongly report outside.
    const Case cases[] = {
        {P(0.5, 0.5, 0), true},
        {P(3, 0.5, 0), true},
        {P(0.5, 3, 0), true},
        {P(2, 2, 0), false},
        {P(3, 3, 0), false},
        {P(-1, 0.5, 0), false},
        // On the level of a vertex: the vertex is counted once.
        {P(0.5, 1, 0), true},
        {P(2, 1.0 - 1e-9, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(l.isInside(c.p), c.in) << c.p.x << "," << c.p.y;

    int where = 99;
    // The return value says only that the test could be made. The answer is in the output
    // argument: 1 for inside, 0 for outside, -1 for on the outline. The z of 7 plays no part.
    ASSERT_TRUE(l.HitTest_Temp(P(0.5, 3, 7), where, 1e-6));
    EXPECT_EQ(where, 1);
    ASSERT_TRUE(l.HitTest_Temp(P(2, 2, 0), where, 1e-6));
    EXPECT_EQ(where, 0);
    ASSERT_TRUE(l.HitTest_Temp(P(2, 1, 0), where, 1e-6));
    EXPECT_EQ(where, -1);
}

TEST(Polyline3dPointTests, OnInPlan)
{
    const CGeoPolyline3d pl(std::vector<P>{P(0, 0, 0), P(4, 0, 5), P(4, 4, 0)});
    // Plan distance to the first segment is 0.05, within 0.1; the z of -30 and the slope of the
    // segment are ignored.
    EXPECT_TRUE(pl.IsOn2D_Temp(P(2, 0.05, -30), 0.1));
    EXPECT_FALSE(pl.IsOn2D_Temp(P(2, 0.2, 0), 0.1));
    EXPECT_TRUE(pl.IsOn2D_Temp(P(4.05, 2, 0), 0.1));
    // This point lies on the line from the last vertex back to the first, so a miss shows that the
    // polyline isn't closed implicitly here, unlike in the ring test.
    EXPECT_FALSE(pl.IsOn2D_Temp(P(2, 2, 0), 0.1));
}

TEST(Polyline3dLength, PointsAtALengthOnAClosedSquare)
{
    const CGeoPolyline3d sq = closedSquare();
    P p;
    int i = -1, j = -1;
    // The full perimeter is still a valid length and gives the last vertex, which coincides with
    // the first.
    ASSERT_TRUE(sq.fitPoint(4.0, p));
    expectPoint(p, P(0, 0, 0));
    // A length that falls exactly on a corner belongs to the segment ending there, hence indices 1
    // and 2 and not 2 and 3.
    ASSERT_TRUE(sq.getPointAndIndexs(2.0, p, i, j));
    expectPoint(p, P(1, 1, 0));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    // Two sides use up 2.0, and the remaining 0.5 runs from (1,1) towards (0,1), giving (0.5,1) on
    // the segment from 2 to 3.
    ASSERT_TRUE(sq.getPointAndIndexs(2.5, p, i, j));
    expectPoint(p, P(0.5, 1, 0));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 3);
    ASSERT_TRUE(sq.getPointAndIndexs(0.0, p, i, j));
    expectPoint(p, P(0, 0, 0));
    EXPECT_EQ(i, 0);

    // Beyond the perimeter: clamped by fitPoint, refused by getPointAndIndexs.
    ASSERT_TRUE(sq.fitPoint(4.5, p));
    expectPoint(p, P(0, 0, 0));
    p.set(9, 9, 9);
    EXPECT_FALSE(sq.getPointAndIndexs(4.5, p, i, j));
    expectPoint(p, P(9, 9, 9));
    // Only the far end is clamped; a negative length is refused.
    EXPECT_FALSE(sq.fitPoint(-0.1, p));
}

TEST(Polyline3dLength, PointsAtALengthOnAnOpenPolyline)
{
    // Segments of 3D length 5 and 13.
    const CGeoPolyline3d pl(std::vector<P>{P(0, 0, 0), P(3, 4, 0), P(3, 16, 5)});
    struct Case {
        double len;
        P want;
        int i;
    };
    // The total length is 18. At 5.0 + 6.5 the point is halfway along the second segment, since
    // 6.5 / 13 = 0.5, which gives (3,10,2.5). At 5.0, the joint, the first segment is still the
    // one reported.
    const Case cases[] = {
        {0.0, P(0, 0, 0), 0},          {2.5, P(1.5, 2, 0), 0}, {5.0, P(3, 4, 0), 0},
        {5.0 + 6.5, P(3, 10, 2.5), 1}, {18.0, P(3, 16, 5), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        P p;
        int i = -1, j = -1;
        ASSERT_TRUE(pl.fitPoint(c.len, p));
        expectPoint(p, c.want, 1e-12);
        ASSERT_TRUE(pl.getPointAndIndexs(c.len, p, i, j));
        expectPoint(p, c.want, 1e-12);
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(j, c.i + 1);
    }
    P p;
    ASSERT_TRUE(pl.fitPoint(100.0, p));
    expectPoint(p, P(3, 16, 5));

    // The private form: beyond the end within its tolerance the last vertex,
    // further beyond nothing.
    ASSERT_TRUE(Access::getPoint(pl, 18.05, p, 0.1));
    expectPoint(p, P(3, 16, 5));
    p.set(1, 1, 1);
    EXPECT_FALSE(Access::getPoint(pl, 18.5, p, 0.1));
    expectPoint(p, P(1, 1, 1));
    // One unit into a segment of length 13 whose y grows by 12 and z by 5, hence the fractions.
    ASSERT_TRUE(Access::getPoint(pl, 6.0, p, 0.1));
    expectPoint(p, P(3, 4 + 12.0 / 13.0, 5.0 / 13.0));
}

TEST(Polyline3dLength, ZeroLengthFirstSegment)
{
    // The repeated vertex makes a segment of length 0. Dividing by that length would give no
    // usable point, so a length of 0 must still return the vertex. At 2.5 the point is halfway
    // along the second segment, whose length is 5.
    const CGeoPolyline3d pl(std::vector<P>{P(1, 1, 1), P(1, 1, 1), P(4, 5, 1)});
    P p;
    ASSERT_TRUE(pl.fitPoint(0.0, p));
    expectPoint(p, P(1, 1, 1));
    ASSERT_TRUE(pl.fitPoint(2.5, p));
    expectPoint(p, P(2.5, 3, 1));
}

TEST(Polyline3dLength, PlanLengths)
{
    const CGeoPolyline3d pl(std::vector<P>{P(0, 0, 0), P(3, 4, 10), P(3, 10, -5), P(0, 0, 7)});
    // Plan length leaves out z: the legs are 5, 6 and the root of 3² + 10² = 109.
    EXPECT_DOUBLE_EQ(Access::length2d(pl), 5.0 + 6.0 + std::sqrt(109.0));
    // The second argument is a vertex index, and the result is the plan length from the start to
    // that vertex: 0 at vertex 0, 5 + 6 = 11 at vertex 2. An index outside 0 to 3 returns -1,
    // which can't be mistaken for a length.
    EXPECT_EQ(Access::length2d(pl, 0), 0.0);
    EXPECT_DOUBLE_EQ(Access::length2d(pl, 2), 11.0);
    EXPECT_EQ(Access::length2d(pl, 4), -1.0);
    EXPECT_EQ(Access::length2d(pl, -1), -1.0);
    EXPECT_DOUBLE_EQ(Access::length2d(closedSquare()), 4.0);
    EXPECT_EQ(Access::length2d(CGeoPolyline3d(std::vector<P>{P(1, 1, 1)})), 0.0);
}

TEST(Polyline3dHeight, HeightAtAPlanPosition)
{
    // The last segment is a single point in plan, rising from z 1 to z 9. Neither x nor y can
    // serve for interpolation there.
    const CGeoPolyline3d pl(std::vector<P>{P(0, 0, 1), P(4, 0, 5), P(4, 8, 1), P(4, 8, 9)});
    struct Case {
        double x, y;
        bool ok;
        double z;
    };
    // At (1,0), a quarter of the way from z 1 to z 5, the height is 2. At (4,2) x is constant, so
    // y decides: a quarter of the way down from 5 to 1 gives 4. At (4,8) the second segment
    // answers before the upright one, so the result is 1.
    const Case cases[] = {
        {1, 0, true, 2.0}, // along x
        {4, 0, true, 5.0}, // a vertex: its own z
        {4, 2, true, 4.0}, // vertical in plan: interpolated by y
        {4, 8, true, 1.0}, // the first segment that holds the position
        {0, 0, true, 1.0}, {2, 1, false, 0.0}, {5, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // The marker shows that a failed lookup leaves the caller's height alone.
        double z = -99;
        EXPECT_EQ(pl.getZ(c.x, c.y, z), c.ok);
        if (c.ok)
            EXPECT_NEAR(z, c.z, 1e-12);
        else
            EXPECT_EQ(z, -99);
    }
    double z = -99;
    EXPECT_FALSE(CGeoPolyline3d().getZ(0, 0, z));
}

// Joining needs a shared end vertex. The polyline being extended keeps its own direction; the
// other one is reversed where needed, and the shared vertex appears once.
TEST(Polyline3dJoin, AppendPolylineAtEachEnd)
{
    const P a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), x(5, 5, 0), y(6, 6, 0);
    struct Case {
        const char* name;
        std::vector<P> self, other, want;
        bool ok;
    };
    // In the first case the shared point a is first in both, so the other list is turned round and
    // placed in front: y, x, a, b. A vertex shared only in the middle is no join, and a refused
    // join leaves the polyline unchanged.
    const Case cases[] = {
        {"first to first", {a, b}, {a, x, y}, {y, x, a, b}, true},
        {"last to last", {a, b}, {y, x, b}, {a, b, x, y}, true},
        {"last to first", {a, b}, {b, x, y}, {a, b, x, y}, true},
        {"first to last", {a, b}, {y, x, a}, {y, x, a, b}, true},
        {"no common end", {a, b}, {c, x}, {a, b}, false},
        {"inner vertex only", {a, b, c}, {x, b, y}, {a, b, c}, false},
        {"empty takes a copy", {}, {x, y}, {x, y}, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        CGeoPolyline3d pl(t.self);
        EXPECT_EQ(pl.append(CGeoPolyline3d(t.other)), t.ok);
        expectPoints(pl.controlPoints(), t.want);
    }
    // Joined to itself at its first point.
    CGeoPolyline3d self(std::vector<P>{a, b, c});
    // Both its ends match themselves, and the result shows that first-to-first is tried before
    // last-to-last, which would have given a, b, c, b, a. The argument is the object being
    // changed, so its points must not be read after they have been altered.
    ASSERT_TRUE(self.append(self));
    expectPoints(self.controlPoints(), {c, b, a, b, c});
}

TEST(Polyline3dJoin, AppendSegments)
{
    const P p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0), p3(2, 1, 0), far0(9, 9, 9), far1(10, 9, 9);
    CGeoPolyline3d pl;
    // Segment 2 joins only after segment 3 has grown the chain; the segment
    // far away stays in the list.
    std::vector<CGeoLineSeg3d> segs = {CGeoLineSeg3d(p0, p1), CGeoLineSeg3d(p3, p2),
                                       CGeoLineSeg3d(far0, far1), CGeoLineSeg3d(p2, p1)};
    // From p0-p1, the reversed segment p2-p1 adds p2, and only then can p3-p2 add p3. One forward
    // pass over the list would miss it. Segments that were used are removed from the caller's
    // list.
    pl.append(segs);
    expectPoints(pl.controlPoints(), {p0, p1, p2, p3});
    ASSERT_EQ(segs.size(), 1u);
    expectPoint(segs[0].startPoint(), far0);

    // Joining at the front.
    CGeoPolyline3d front;
    // The second segment meets the chain with its end, at the chain's first vertex, so p0 has to
    // be put in front.
    std::vector<CGeoLineSeg3d> two = {CGeoLineSeg3d(p1, p2), CGeoLineSeg3d(p0, p1)};
    front.append(two);
    expectPoints(front.controlPoints(), {p0, p1, p2});
    EXPECT_TRUE(two.empty());

    CGeoPolyline3d none;
    std::vector<CGeoLineSeg3d> empty;
    // An empty list must be accepted without reading a first segment from it.
    none.append(empty);
    EXPECT_TRUE(none.empty());

    // One segment at a time, in the order of the tests.
    CGeoPolyline3d one(std::vector<P>{p1, p2});
    // Either end of a segment may touch the chain. Here its start meets the first vertex, so its
    // other end becomes the new first vertex.
    EXPECT_TRUE(one.append(CGeoLineSeg3d(p1, p0)));
    expectPoints(one.controlPoints(), {p0, p1, p2});
    // Here the segment's end meets the last vertex, so its start, p3, is added at the back.
    EXPECT_TRUE(one.append(CGeoLineSeg3d(p3, p2)));
    expectPoints(one.controlPoints(), {p0, p1, p2, p3});
    EXPECT_FALSE(one.append(CGeoLineSeg3d(far0, far1)));
    EXPECT_EQ(one.numControlPoints(), 4u);
}

// Thinning edits the list in place. Of two points closer than the spacing, the one that matters
// less to the shape is dropped, and the result says whether the list could be processed, not
// whether it changed.
TEST(Polyline3dThin, SimplyTemp)
{
    struct Case {
        const char* name;
        std::vector<P> in;
        double spacing;
        bool closed;
        bool ok;
        std::vector<P> want;
    };
    // In the first case the middle points are 0.3 apart; (10,0,0) lies on a straight run and goes,
    // while (10.3,0,0) is a right-angled corner and stays. In the tiny-segment cases the inner
    // neighbour goes, so the open ends keep their place. A ring loses its repeated last point even
    // when no side is short, but with three points that would leave two, so it is refused and left
    // as given.
    const Case cases[] = {
        {"the straighter of two close points goes",
         {P(0, 0, 0), P(10, 0, 0), P(10.3, 0, 0), P(10.3, 10, 0)},
         1.0,
         false,
         true,
         {P(0, 0, 0), P(10.3, 0, 0), P(10.3, 10, 0)}},
        {"a run of close points",
         {P(0, 0, 0), P(10, 0, 0), P(10.1, 0, 0), P(10.2, 0, 0), P(10.2, 10, 0)},
         1.0,
         false,
         true,
         {P(0, 0, 0), P(10.2, 0, 0), P(10.2, 10, 0)}},
        {"nothing short",
         {P(0, 0, 0), P(5, 0, 0), P(5, 5, 0)},
         1.0,
         false,
         true,
         {P(0, 0, 0), P(5, 0, 0), P(5, 5, 0)}},
        {"a tiny first segment",
         {P(0, 0, 0), P(1e-6, 0, 0), P(5, 0, 0)},
         0.1,
         false,
         true,
         {P(0, 0, 0), P(5, 0, 0)}},
        {"a tiny last segment",
         {P(0, 0, 0), P(5, 0, 0), P(5, 1e-6, 0)},
         0.1,
         false,
         true,
         {P(0, 0, 0), P(5, 1e-6, 0)}},
        {"one point", {P(1, 1, 1)}, 1.0, false, false, {P(1, 1, 1)}},
        {"a ring drops its repeated point",
         {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0), P(0, 0, 0)},
         1.0,
         true,
         true,
         {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)}},
        {"a ring too small to lose a point",
         {P(0, 0, 0), P(10, 0, 0), P(0, 0, 0)},
         1.0,
         true,
         false,
         {P(0, 0, 0), P(10, 0, 0), P(0, 0, 0)}},
        {"a ring whose ends are apart",
         {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)},
         1.0,
         true,
         true,
         {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy because the call changes its argument; the comparison afterwards also
        // proves that refused lists stay untouched.
        std::vector<P> pts = c.in;
        EXPECT_EQ(CGeoPolyline3d::Simply_Temp(pts, c.spacing, c.closed, false), c.ok);
        expectPoints(pts, c.want);
    }
    std::vector<P> none;
    // An empty list is refused just like a single point.
    EXPECT_FALSE(CGeoPolyline3d::Simply_Temp(none, 1.0, false, true));
}
