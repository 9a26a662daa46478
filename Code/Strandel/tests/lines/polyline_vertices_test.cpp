// 3D polylines: the direct vertex list and the measures.
#include "CGeoPolyline3d.h"
#include "strandel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vask {
// Static forwarders to the measuring and offset methods of the polyline. They add no checks of
// their own, so the results tested below are those of the class itself.
struct CGeoPolyline3dLinesAccess {
    static double length(const CGeoPolyline3d& p) { return p.GetLength(); }
    static double length(const CGeoPolyline3d& p, int k) { return p.GetLength(k); }
    static double length(const CGeoPolyline3d& p, const CGeoPoint3d& q)
    {
        // With zero as the second argument, the points passed below are chosen to lie exactly on a
        // segment, apart from the one that is expected to fail.
        return p.GetLength(q, 0.0);
    }
    static bool normal(const CGeoPolyline3d& p, CGeoVector3d& n) { return p.GetNor(n); }
    static int inLen(const CGeoPolyline3d& p, double len, bool fromStart)
    {
        return p.PtNumInLen(len, fromStart);
    }
    static void offset(CGeoPolyline3d& p, const CGeoPoint3d& v, bool add) { p.Offset(v, add); }
};
} // namespace Vask

using namespace Vask;
using StrandelTestSupport::expectPoint;
using P = CGeoPoint3d;
using A = CGeoPolyline3dLinesAccess;

namespace {

CGeoPolyline3d unitSquare(bool ccw, bool closed)
{
    std::vector<P> v = ccw ? std::vector<P>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}
                           : std::vector<P>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    // Closing adds the fourth side, so the length goes from 3 to 4. The standard allows push_back
    // of a reference to the vector's own element, even when the storage has to grow.
    if (closed)
        v.push_back(v.front());
    return CGeoPolyline3d(v);
}

} // namespace

TEST(PolylineVertices, EditingTable)
{
    CGeoPolyline3d p;
    P got(7, 7, 7);
    // A failed read leaves got at its old value of 7.
    EXPECT_FALSE(p.GetVertex_Temp(0, got));
    EXPECT_EQ(got.x, 7.0);
    p.DelVertex_Temp(0); // nothing on an empty list
    // Setting a vertex replaces an existing one and never adds: on the empty list the count stays
    // 0.
    p.SetVertex_Temp(0, P(1, 1, 1));
    EXPECT_EQ(p.NumVerts_Temp(), 0u);
    p.InsertVertex_Temp(5, P(1, 0, 0)); // appends on an empty list
    p.AddVertex_Temp(P(3, 0, 0));
    p.InsertVertex_Temp(1, P(2, 0, 0));
    p.InsertVertex_Temp(3, P(4, 0, 0));  // index = count appends
    p.InsertVertex_Temp(99, P(5, 0, 0)); // beyond the count: appends, list intact
    std::vector<P> out;
    // By x, the list has grown from 1 to 1 3, then 1 2 3, 1 2 3 4 and 1 2 3 4 5.
    p.OutputData_Temp(out);
    ASSERT_EQ(out.size(), 5u);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(out[i].x, double(i + 1));
    // Index 9 is past the end and deletes nothing. Deleting index 0 then leaves 2 3 4 5, setting
    // it gives -2 3 4 5, and inverting gives 5 4 3 -2. The output call replaces what out held,
    // hence four entries and not nine.
    p.DelVertex_Temp(9);
    p.DelVertex_Temp(0);
    p.SetVertex_Temp(0, P(-2, 0, 0));
    p.Invert_Temp();
    p.OutputData_Temp(out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out.front().x, 5.0);
    EXPECT_EQ(out.back().x, -2.0);
    EXPECT_TRUE(p.GetVertex_Temp(3, got));
    EXPECT_EQ(got.x, -2.0);
    p.Clear_Temp();
    EXPECT_EQ(p.NumVerts_Temp(), 0u);

    // Only consecutive repeats go.
    p.SetVertex_Temp(
        std::vector<P>{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    // The last (0,0,0) survives because its neighbour is (1,0,0), although an equal point stands
    // at the front.
    p.OutputData_Temp(out);
    ASSERT_EQ(out.size(), 3u);
    expectPoint(out[0], P(0, 0, 0));
    expectPoint(out[1], P(1, 0, 0));
    expectPoint(out[2], P(0, 0, 0));

    CGeoPolyline3d q(std::vector<P>{{1, 2, 3}, {4, 5, 6}});
    A::offset(q, P(1, 1, 1), true);
    expectPoint(q[1], P(5, 6, 7));
    A::offset(q, P(1, 1, 1), false);
    expectPoint(q[0], P(1, 2, 3));
}

TEST(PolylineVertices, MeasuresTable)
{
    struct Case {
        const char* what;
        CGeoPolyline3d p;
        double area, length;
    };
    // The area is signed, positive for counter-clockwise. An open polyline has area 0 even when
    // its corners would outline a square, and its length leaves out the missing side.
    const Case cases[] = {
        {"closed counter-clockwise", unitSquare(true, true), 1.0, 4.0},
        {"closed clockwise", unitSquare(false, true), -1.0, 4.0},
        {"open", unitSquare(true, false), 0.0, 3.0},
        {"empty", CGeoPolyline3d(), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.p.GetArea_Temp(), c.area);
        EXPECT_DOUBLE_EQ(A::length(c.p), c.length);
    }
    // A ring at survey coordinates keeps its area.
    std::vector<P> far;
    // The ring becomes 3 by 2, so its area is 6. Products of the raw coordinates are about 1.8e12,
    // where neighbouring doubles are some 2.4e-4 apart, so summing them directly could not hold
    // the 1e-8 asked for below. The area has to be taken from coordinate differences or an equally
    // exact form.
    for (const P& v : unitSquare(true, true).controlPoints())
        far.emplace_back(v.x * 3 + 512345.678, v.y * 2 + 3456789.123, 40);
    EXPECT_NEAR(CGeoPolyline3d(far).GetArea_Temp(), 6.0, 1e-8);

    const CGeoPolyline3d four(std::vector<P>{{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    // The number counts segments from the start: 3 + 4 + 12 = 19 for all three, and 0 for none.
    // Four vertices have only three segments, so 4 answers -1, as does a negative number.
    EXPECT_DOUBLE_EQ(A::length(four, 3), 19.0);
    EXPECT_DOUBLE_EQ(A::length(four, 0), 0.0);
    EXPECT_EQ(A::length(four, 4), -1.0);
    EXPECT_EQ(A::length(four, -1), -1.0);
    // Up to a point: a shared vertex counts on the first segment holding it.
    EXPECT_DOUBLE_EQ(A::length(four, P(3, 0, 0)), 3.0);
    EXPECT_DOUBLE_EQ(A::length(four, P(3, 2, 0)), 5.0);
    // Two full segments and half of the third: 3 + 4 + 6 = 13.
    EXPECT_DOUBLE_EQ(A::length(four, P(3, 4, 6)), 13.0);
    EXPECT_EQ(A::length(four, P(1, 1, 0)), -1.0);

    P lo(9, 9, 9), hi(9, 9, 9);
    // An empty polyline has no bounds and leaves both corners as the caller set them.
    CGeoPolyline3d().GetBound_Temp(lo, hi);
    EXPECT_EQ(lo.x, 9.0);
    four.GetBound_Temp(lo, hi);
    expectPoint(lo, P(0, 0, 0));
    expectPoint(hi, P(3, 4, 12));

    EXPECT_EQ(four.GetIndex_Temp(P(3, 4, 0), 0.0), 2);
    // The point is 5e-7 away from vertex 2: too far for tolerance 0, near enough for 1e-6.
    EXPECT_EQ(four.GetIndex_Temp(P(3, 4, 5e-7), 0.0), -1);
    EXPECT_EQ(four.GetIndex_Temp(P(3, 4, 5e-7), 1e-6), 2);
    EXPECT_EQ(four.GetIndex_Temp(P(8, 8, 8), 1e-6), -1);
}

TEST(PolylineVertices, NormalOfThePolyline)
{
    CGeoVector3d n;
    // An open polyline has a normal too, with the closing side implied. Its direction follows the
    // right-hand rule, so turning the order round flips the sign.
    ASSERT_TRUE(A::normal(unitSquare(true, false), n));
    EXPECT_NEAR((n - CGeoVector3d(0, 0, 1)).length(), 0.0, 1e-15);
    ASSERT_TRUE(A::normal(unitSquare(false, true), n));
    EXPECT_NEAR((n - CGeoVector3d(0, 0, -1)).length(), 0.0, 1e-15);
    // A vertical ring in the plane x = 2.
    ASSERT_TRUE(
        A::normal(CGeoPolyline3d(std::vector<P>{{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}}), n));
    // Seen from above this ring has no area, so its normal can't come from the xy projection. The
    // sign is left open here by fabs.
    EXPECT_NEAR(std::fabs(n.x), 1.0, 1e-15);
    // Two points, or three on one line, span no plane and are refused.
    EXPECT_FALSE(A::normal(CGeoPolyline3d(std::vector<P>{{0, 0, 0}, {1, 1, 1}}), n));
    EXPECT_FALSE(A::normal(CGeoPolyline3d(std::vector<P>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), n));
}

TEST(PolylineVertices, VertexCountsWithinALength)
{
    const CGeoPolyline3d open(std::vector<P>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    struct Case {
        double len;
        bool fromStart;
        int want;
    };
    // The vertices of the open line are 1 apart. A vertex exactly at the length counts, so 1.0
    // gives 2, and 0.5 still gives 1 for the vertex at the end itself. A length of 0 or less gives
    // 0, not 1.
    const Case cases[] = {{0, true, 0},   {-1, false, 0},  {1.5, true, 2}, {1.5, false, 2},
                          {1.0, true, 2}, {2.0, false, 3}, {3.0, true, 4}, {50, false, 4},
                          {0.5, true, 1}, {0.5, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(A::inLen(open, c.len, c.fromStart), c.want) << c.len << " " << c.fromStart;
    EXPECT_EQ(A::inLen(CGeoPolyline3d(), 5, true), 0);
    // A closed ring counts from its repeated end vertex.
    EXPECT_EQ(A::inLen(unitSquare(true, true), 1.5, false), 3);
    EXPECT_EQ(A::inLen(unitSquare(true, true), 1.5, true), 2);
}
