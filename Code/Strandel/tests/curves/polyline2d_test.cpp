// The 2D polyline: editing, text export, positions, point queries, offsets,
// extension and chaining, thinning and local deformation.
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "curves_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Vask;
using CurvesTestSupport::expectPoints;
using StrandelTestSupport::expectPoint;

namespace {

using P = CGeoPoint2d;
using Pts = std::vector<CGeoPoint2d>;

// Binary mode keeps line endings as they are on disk, so the export test can compare exact bytes.
// A file that can't be opened gives an empty string, which matches none of the expected texts.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Polyline2d, EditingAndConversion)
{
    // The constructor keeps repeated points, whereas SetVertex_Temp below drops them.
    EXPECT_EQ(CGeoPolyline2d(Pts{P(0, 0), P(0, 0), P(1, 0)}).NumVerts_Temp(), 3u);
    CGeoPolyline2d p;
    p.SetVertex_Temp(Pts{P(0, 0), P(0, 0), P(1, 0)});
    expectPoints(p.controlPoints(), {P(0, 0), P(1, 0)});
    // Neighbours are 5e-11 apart and the last point is 1e-10 from the first. Both count as
    // repeats, so one vertex is left.
    p.SetVertex_Temp(Pts{P(0, 0), P(5e-11, 0), P(1e-10, 0)});
    expectPoints(p.controlPoints(), {P(0, 0)});

    CGeoPolyline2d q(Pts{P(0, 0), P(1, 0), P(2, 0)});
    // An index past the end appends: 7 in a list of three puts (9, 9) last. Index 0 then inserts
    // in front.
    q.InsertVertex_Temp(7, P(9, 9));
    q.InsertVertex_Temp(0, P(-1, 0));
    expectPoints(q.controlPoints(), {P(-1, 0), P(0, 0), P(1, 0), P(2, 0), P(9, 9)});
    CGeoPolyline2d e;
    // On an empty polyline both edits are ignored; neither may create a vertex.
    e.DelVertex_Temp(0);
    e.SetVertex_Temp(0, P(1, 1));
    EXPECT_EQ(e.NumVerts_Temp(), 0u);
    CGeoPoint2d v(3, 3);
    // q has five vertices, so index 5 is one too far. The call fails and v keeps its old value.
    EXPECT_FALSE(q.GetVertex_Temp(5, v));
    EXPECT_EQ(v.x, 3);
    // Four vectors for five vertices: the lengths disagree, so the first vertex must stay where it
    // was.
    q.offset(std::vector<CGeoVector2d>(4, CGeoVector2d(1, 1)));
    expectPoint(q.controlPointAt(0), P(-1, 0));

    CGeoPolyline3d out(std::vector<CGeoPoint3d>{CGeoPoint3d(5, 5, 5)});
    // The conversion replaces what the target held: the point (5, 5, 5) is gone and the new
    // vertices get z = 0.
    CGeoPolyline2d(Pts{P(1, 2), P(3, 4)}).convert3d(out);
    ASSERT_EQ(out.numControlPoints(), 2u);
    EXPECT_EQ(out.controlPointAt(1).z, 0.0);
    const CGeoPolyline2d back = out.convert2d();
    expectPoints(back.controlPoints(), {P(1, 2), P(3, 4)});

    // The do-nothing members report that they did nothing.
    int idx = 0;
    CGeoPoint2d pt;
    EXPECT_FALSE(back.append(back));
    EXPECT_FALSE(CGeoPolyline2d(back).controlPointIndex(1.0, idx, pt));
}

TEST(Polyline2d, TextExport)
{
    // The parent folder is removed first, so the first export only succeeds if it creates both
    // missing folder levels itself.
    const auto dir = std::filesystem::temp_directory_path() / "strandel_curves_export" / "sub";
    std::filesystem::remove_all(dir.parent_path());
    const std::string path = (dir / "line.txt").string();
    const CGeoPolyline2d p(Pts{P(0, 0), P(1, 2)});
    // With true each point ends its own line; with false a $ separates the points. Either way the
    // text ends in one newline, and a later export replaces the earlier content.
    ASSERT_TRUE(p.exportFile(CString(path.c_str()), true));
    EXPECT_EQ(readAll(path), "0.000000000000000,0.000000000000000,0.0\n"
                             "1.000000000000000,2.000000000000000,0.0\n");
    ASSERT_TRUE(p.exportFile(CString(path.c_str()), false));
    EXPECT_EQ(readAll(path), "0.000000000000000,0.000000000000000,0.0$"
                             "1.000000000000000,2.000000000000000,0.0\n");
    // An empty polyline still writes a file, holding just the final newline.
    ASSERT_TRUE(CGeoPolyline2d().exportFile(CString(path.c_str()), true));
    EXPECT_EQ(readAll(path), "\n");
    // A folder in the way of the file: refused, nothing replaced.
    std::filesystem::create_directories(dir / "blocked.txt");
    EXPECT_FALSE(p.exportFile(CString((dir / "blocked.txt").string().c_str()), true));
    std::filesystem::remove_all(dir.parent_path());
}

TEST(Polyline2d, PositionsAndLengths)
{
    const CGeoPolyline2d p(Pts{P(0, 0), P(10, 0), P(10, 10)});
    CGeoPoint2d q(7, 7);
    // Distance 15 uses up the first leg of 10 and goes 5 up the second, giving (10, 5). Both ends,
    // 0 and 20, are valid; anything outside that range is refused.
    ASSERT_TRUE(p.fitPoint(15, q));
    expectPoint(q, P(10, 5));
    ASSERT_TRUE(p.fitPoint(0, q));
    expectPoint(q, P(0, 0));
    ASSERT_TRUE(p.fitPoint(20, q));
    expectPoint(q, P(10, 10));
    EXPECT_FALSE(p.fitPoint(20.5, q));
    EXPECT_FALSE(p.fitPoint(-1, q));
    int i0 = -1, i1 = -1;
    ASSERT_TRUE(p.getPointAndIndexs(15, q, i0, i1));
    EXPECT_EQ(i0, 1);
    EXPECT_EQ(i1, 2);
    // Distance 10 falls exactly on the middle vertex, which ends one segment and starts the next.
    // The earlier segment is reported, hence index 0.
    ASSERT_TRUE(p.getPointAndIndexs(10, q, i0, i1));
    EXPECT_EQ(i0, 0);
    // The first segment has no length, yet distance 0 must still be found at its start.
    ASSERT_TRUE(CGeoPolyline2d(Pts{P(0, 0), P(0, 0), P(5, 0)}).getPointAndIndexs(0, q, i0, i1));
    EXPECT_EQ(i0, 0);
    const CGeoPolyline2d s(Pts{P(0, 0), P(10, 0)});
    // The last argument is the slack allowed past the end: 10.4 overshoots the length of 10 by
    // less than 0.5, 10.6 by more.
    EXPECT_TRUE(s.GetPoint(10.4, q, 0.5));
    EXPECT_FALSE(s.GetPoint(10.6, q, 0.5));

    const CGeoPolyline2d l(Pts{P(0, 0), P(3, 4), P(3, 10)});
    // The legs measure 5 and 6, so vertex 2 lies at 11. An index outside the list gives -1 instead
    // of a length.
    EXPECT_DOUBLE_EQ(l.GetLength(2), 11.0);
    EXPECT_DOUBLE_EQ(l.GetLength(3), -1.0);
    EXPECT_DOUBLE_EQ(l.GetLength(-1), -1.0);
    // (3, 7) lies 3 up the second leg: 5 + 3 = 8. A point off the polyline gives -1.
    EXPECT_DOUBLE_EQ(l.GetLength(P(3, 7), 0), 8.0);
    EXPECT_DOUBLE_EQ(l.GetLength(P(9, 9), 0), -1.0);

    const CGeoPolyline2d unit(Pts{P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)});
    EXPECT_DOUBLE_EQ(unit.GetArea_Temp(), 1.0);
    // An open polyline has area 0; closing it in thought would give a triangle of area 9.
    EXPECT_DOUBLE_EQ(l.GetArea_Temp(), 0.0);
    bool cw = true;
    CGeoPolyline2d tri(Pts{P(0, 0), P(1, 0), P(0, 1)});
    // The triangle doesn't repeat its first point but is still accepted. cw starts as true so that
    // the false proves it was written.
    EXPECT_TRUE(tri.isClosedAndClockwise(cw));
    EXPECT_FALSE(cw);
    CGeoPolyline2d flat(Pts{P(0, 0), P(1, 0), P(2, 0)});
    // Points on one line enclose nothing and have no turning sense; the answer is then clockwise.
    EXPECT_TRUE(flat.isClosedAndClockwise(cw));
    EXPECT_TRUE(cw);
    CGeoVector2d nv(4, 4);
    EXPECT_TRUE(tri.GetNor(nv));
    // Points on one line have no normal, so the call fails. nv.x still holds its 4 after both
    // calls, the successful one included.
    EXPECT_FALSE(CGeoPolyline2d(Pts{P(0, 0), P(1, 1), P(2, 2), P(3, 3)}).GetNor(nv));
    EXPECT_EQ(nv.x, 4);
}

TEST(Polyline2d, PointQueries)
{
    CGeoPolyline2d p(Pts{P(0, 0), P(10, 0), P(10, 10)});
    int i0 = -1, i1 = -1;
    EXPECT_EQ(p.ubietyAbout(P(10, 0), i0, i1), GEO_UBIETY_ON_VERTEX);
    EXPECT_EQ(i0, 1);
    EXPECT_EQ(p.ubietyAbout(P(10, 3), i0, i1), GEO_UBIETY_ON_SEGMENT);
    EXPECT_EQ(i1, 2);
    EXPECT_EQ(p.ubietyAbout(P(5, 5), i0, i1), GEO_UBIETY_OFF);
    // The result is 1 on a vertex, 2 inside a segment and 0 for a miss; 0.001 off the line is
    // already a miss.
    EXPECT_EQ(p.HitTest2D_Temp(P(10, 0), i0, i1), 1);
    EXPECT_EQ(p.HitTest2D_Temp(P(10, 5), i0, i1), 2);
    EXPECT_EQ(p.HitTest2D_Temp(P(10.001, 5), i0, i1), 0);
    EXPECT_TRUE(p.IsSegOnPLine2D(P(2, 0), P(8, 0)));
    // The chord from (2, 0) to (10, 5) cuts the corner and still counts, because its ends lie on
    // neighbouring segments. In the next check the ends are two segments apart and the answer is
    // false.
    EXPECT_TRUE(p.IsSegOnPLine2D(P(2, 0), P(10, 5)));
    EXPECT_FALSE(CGeoPolyline2d(Pts{P(0, 0), P(10, 0), P(10, 10), P(20, 10)})
                     .IsSegOnPLine2D(P(2, 0), P(15, 10)));
    int where = 9;
    // (1, 1) is inside the square although the ring isn't closed by a repeated vertex. where
    // starts at 9 to show that it is written.
    EXPECT_TRUE(
        CGeoPolyline2d(Pts{P(0, 0), P(4, 0), P(4, 4), P(0, 4)}).HitTest_Temp(P(1, 1), where, 1e-9));
    EXPECT_EQ(where, 1);

    std::vector<CGeoPoint2d> between, outside;
    const CGeoPolyline2d line(Pts{P(0, 0), P(10, 0), P(20, 0), P(30, 0)});
    ASSERT_TRUE(line.GetPtsByPtA_PtB(P(5, 0), P(25, 0), between, outside));
    expectPoints(between, {P(10, 0), P(20, 0)});
    expectPoints(outside, {P(0, 0), P(30, 0)});
    // A now sits on the vertex (10, 0), which then goes into neither list. The lists are refilled,
    // not appended to.
    ASSERT_TRUE(line.GetPtsByPtA_PtB(P(10, 0), P(25, 0), between, outside));
    expectPoints(between, {P(20, 0)});
    expectPoints(outside, {P(0, 0), P(30, 0)});

    std::vector<CGeoPoint2d> ring;
    // An open line offers no choice of two ways round, so the ring query refuses it. Two equal end
    // points are refused as well.
    EXPECT_FALSE(line.GetPtsInPtA_PtB(P(5, 0), P(25, 0), P(15, 0), ring));
    EXPECT_TRUE(ring.empty());
    const CGeoPolyline2d sq(Pts{P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)});
    EXPECT_FALSE(sq.GetPtsInPtA_PtB(P(5, 0), P(5, 0), P(10, 5), ring));
    // The third point picks the way round: through (10, 5) the corners are (10, 0) and (10, 10),
    // while the other way would pass (0, 0) and (0, 10).
    ASSERT_TRUE(sq.GetPtsInPtA_PtB(P(5, 0), P(5, 10), P(10, 5), ring));
    expectPoints(ring, {P(10, 0), P(10, 10)});
}

TEST(Polyline2d, OffsetsFollowTheCornerAndEndRules)
{
    struct Case {
        const char* name;
        Pts in;
        bool left;
        double d;
        Pts want;
    };
    // Corners go where the shifted legs meet: in "open left" y = 1 and x = 9 meet at (9, 1). Open
    // ends move square to their leg, while a closed ring mitres its first vertex too and repeats
    // it at the end. In "narrow U" the 0.5 leg would turn round, running from (9, 1) down to (9,
    // -0.5), and that second point is left out.
    const Case cases[] = {
        {"open left", {P(0, 0), P(10, 0), P(10, 10)}, true, 1, {P(0, 1), P(9, 1), P(9, 10)}},
        {"open right", {P(0, 0), P(10, 0), P(10, 10)}, false, 1, {P(0, -1), P(11, -1), P(11, 10)}},
        {"straight vertex", {P(0, 0), P(5, 0), P(10, 0)}, true, 2, {P(0, 2), P(5, 2), P(10, 2)}},
        {"closed inner",
         {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)},
         true,
         1,
         {P(1, 1), P(9, 1), P(9, 9), P(1, 9), P(1, 1)}},
        {"closed outer",
         {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)},
         false,
         1,
         {P(-1, -1), P(11, -1), P(11, 11), P(-1, 11), P(-1, -1)}},
        {"two vertices", {P(0, 0), P(1, 0)}, true, 5, {P(0, 5), P(1, 5)}},
        {"narrow U",
         {P(0, 0), P(10, 0), P(10, 0.5), P(0, 0.5)},
         true,
         1,
         {P(0, 1), P(9, 1), P(0, -0.5)}},
        // A fold-back vertex moves square to its incoming leg instead of to
        // infinity.
        {"fold-back", {P(0, 0), P(10, 0), P(5, 0)}, true, 1, {P(0, 1), P(10, 1), P(5, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoPolyline2d out;
        ASSERT_TRUE(CGeoPolyline2d(c.in).GetOffset2D_Temp(c.d, out, c.left));
        expectPoints(out.controlPoints(), c.want);
        CGeoPolyline2d viaLift(c.in);
        // The in-place overload is only held to finite coordinates here, not to the expected
        // points.
        viaLift.offset(c.d, c.left);
        for (const CGeoPoint2d& q : viaLift.controlPoints())
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    }
    CGeoPolyline2d p(Pts{P(0, 0), P(10, 0), P(10, 10)});
    p.offset(std::vector<double>{1, 1}, true);
    EXPECT_EQ(p.NumVerts_Temp(), 3u); // refused: left as it was
    CGeoPolyline2d out(Pts{P(7, 7)});
    // Two equal points give no direction to offset from. The call fails and out must keep the (7,
    // 7) it came with.
    EXPECT_FALSE(CGeoPolyline2d(Pts{P(0, 0), P(0, 0)}).GetOffset2D_Temp(1, out, true));
    expectPoints(out.controlPoints(), {P(7, 7)});

    CGeoVector2d dir;
    const CGeoPolyline2d s(Pts{P(0, 0), P(10, 0)});
    // The direction has unit length: left of a line along +x is +y, right is -y. Index 2 is past
    // the last vertex.
    ASSERT_TRUE(s.getOffsetDir(0, true, dir));
    expectPoint(P(dir.x, dir.y), P(0, 1));
    ASSERT_TRUE(s.getOffsetDir(0, false, dir));
    expectPoint(P(dir.x, dir.y), P(0, -1));
    EXPECT_FALSE(s.getOffsetDir(2, true, dir));
}

TEST(Polyline2d, TaperedOffsets)
{
    const CGeoPolyline2d four(Pts{P(0, 0), P(2, 0), P(4, 0), P(6, 0)});
    // The vertices lie at 0, 2, 4 and 6. A length of 3 covers two of them from either end, 6
    // includes the far end, and 0 counts nothing, not even the first vertex.
    EXPECT_EQ(four.PtNumInLen(3, true), 2);
    EXPECT_EQ(four.PtNumInLen(3, false), 2);
    EXPECT_EQ(four.PtNumInLen(6, true), 4);
    EXPECT_EQ(four.PtNumInLen(0, true), 0);
    const CGeoPolyline2d sq(Pts{P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)});
    EXPECT_EQ(sq.PtNumInLen(4, false), 2);

    struct Case {
        const char* name;
        Pts in;
        double taper, d;
        bool left, ts, te;
        Pts want;
    };
    // The offset grows from nothing at a tapered end to d at the taper length, where a point is
    // inserted: 10 in from each end gives (10, 2) and (90, 2). In "long taper" 8 exceeds half the
    // length of 10, so the ramp stops at 5. A vertex already at the ramp's end isn't doubled.
    const Case cases[] = {
        {"both",
         {P(0, 0), P(100, 0)},
         10,
         2,
         true,
         true,
         true,
         {P(0, 0), P(10, 2), P(90, 2), P(100, 0)}},
        {"long taper", {P(0, 0), P(10, 0)}, 8, 2, true, true, false, {P(0, 0), P(5, 2), P(10, 2)}},
        {"start only",
         {P(0, 0), P(100, 0)},
         10,
         2,
         true,
         true,
         false,
         {P(0, 0), P(10, 2), P(100, 2)}},
        {"on a vertex",
         {P(0, 0), P(10, 0), P(100, 0)},
         10,
         2,
         true,
         true,
         false,
         {P(0, 0), P(10, 2), P(100, 2)}},
        {"end only right",
         {P(0, 0), P(50, 0), P(100, 0)},
         10,
         2,
         false,
         false,
         true,
         {P(0, -2), P(50, -2), P(90, -2), P(100, 0)}},
        // A ramp of no length keeps the full distance at both ends.
        {"no ramp", {P(0, 0), P(10, 0)}, 0, 2, true, true, true, {P(0, 2), P(10, 2)}},
        {"no ramp, three points",
         {P(0, 0), P(5, 0), P(10, 0)},
         0,
         2,
         false,
         true,
         true,
         {P(0, -2), P(5, -2), P(10, -2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoPolyline2d a(c.in);
        a.offset(c.taper, c.d, c.left, c.ts, c.te);
        expectPoints(a.controlPoints(), c.want);
        CGeoPolyline2d b;
        // The overload that fills an output must agree with the in-place one.
        ASSERT_TRUE(CGeoPolyline2d(c.in).GetOffset2D_Temp(c.taper, c.d, b, c.left, c.ts, c.te));
        expectPoints(b.controlPoints(), c.want);
        // The spatial polyline tapers its plan the same way.
        std::vector<CGeoPoint3d> spatial;
        for (const P& p : c.in)
            spatial.emplace_back(p.x, p.y, 0.0);
        CGeoPolyline3d line(spatial);
        line.offset(c.taper, c.d, c.left, c.ts, c.te);
        Pts plan;
        for (const CGeoPoint3d& p : line.controlPoints())
            plan.emplace_back(p.x, p.y);
        expectPoints(plan, c.want);
    }
}

TEST(Polyline2d, ExtensionChainingAndCuts)
{
    CGeoPolyline2d a(Pts{P(0, 0), P(10, 0)});
    ASSERT_TRUE(a.extend(2, true, 0));
    expectPoints(a.controlPoints(), {P(-2, 0), P(0, 0), P(10, 0)});
    CGeoPolyline2d b(Pts{P(0, 0), P(10, 0)});
    ASSERT_TRUE(b.extend(2, true, 1));
    expectPoints(b.controlPoints(), {P(0, 0), P(10, 0), P(12, 0)});
    CGeoPolyline2d c(Pts{P(0, 0), P(10, 0), P(10, 10)});
    // This call lengthens both ends, along the chord from first to last vertex and not along the
    // end legs. A length of 2 on that diagonal is sqrt(2) in x and in y.
    ASSERT_TRUE(c.extend(2, false, 5));
    const double r = std::sqrt(2.0);
    expectPoints(c.controlPoints(), {P(-r, -r), P(0, 0), P(10, 0), P(10, 10), P(10 + r, 10 + r)});
    EXPECT_FALSE(c.extend(0, true, 0));
    EXPECT_FALSE(c.extend(-1, true, 0));

    CGeoPolyline2d l;
    // Parts are joined by their nearest ends, whatever their order or direction: the second is
    // reversed to go from (1, 0) on to (2, 0), and the third goes in front because it ends at (0,
    // 1), next to (0, 0).
    l.link({CGeoPolyline2d(Pts{P(0, 0), P(1, 0)}), CGeoPolyline2d(Pts{P(5, 0), P(2, 0)}),
            CGeoPolyline2d(Pts{P(1, 1), P(0, 1)})});
    expectPoints(l.controlPoints(), {P(1, 1), P(0, 1), P(0, 0), P(1, 0), P(2, 0), P(5, 0)});
    EXPECT_FALSE(CGeoPolyline2d().BuildPLine({}));
    // Empty parts are left out instead of being read past their end.
    CGeoPolyline2d withEmpty;
    EXPECT_TRUE(withEmpty.BuildPLine({CGeoPolyline2d(), CGeoPolyline2d(Pts{P(0, 0), P(1, 0)})}));
    expectPoints(withEmpty.controlPoints(), {P(0, 0), P(1, 0)});

    const CGeoPolyline2d open(Pts{P(0, 0), P(10, 0), P(10, 10), P(0, 10)});
    CGeoPoint3d hit;
    // The two points act as a ray from the first through the second. It runs on past (0, 5) to hit
    // x = 10, but from (20, 5) towards (25, 5) it finds nothing behind it.
    ASSERT_TRUE(open.IntersectWithLine2D_Temp(P(-5, 5), P(0, 5), hit));
    expectPoint(hit, CGeoPoint3d(10, 5, 0));
    ASSERT_TRUE(open.IntersectWithLine2D_Temp(P(20, 5), P(15, 5), hit));
    EXPECT_FALSE(open.IntersectWithLine2D_Temp(P(20, 5), P(25, 5), hit));

    CGeoPolyline2d A(Pts{P(0, 0), P(10, 1)}), B(Pts{P(12, 0), P(5, 2), P(3, 2)});
    // Both are cut to the shared range x = 3 to 10, and B is turned to run with rising x. At x =
    // 10, B lies 5/7 of the way from (5, 2) to (12, 0), so y = 2 - 10/7 = 4/7.
    ASSERT_TRUE(CGeoPolyline2d().GetOverLapX(A, B));
    expectPoints(A.controlPoints(), {P(3, 0.3), P(10, 1)});
    expectPoints(B.controlPoints(), {P(3, 2), P(5, 2), P(10, 4.0 / 7.0)});
    // Far from the origin the cut lines still reach the polylines.
    CGeoPolyline2d A2(Pts{P(0, 3.5e6), P(10, 3.5e6 + 1)}), B2(Pts{P(3, 3.5e6 + 2), P(12, 3.5e6)});
    ASSERT_TRUE(CGeoPolyline2d().GetOverLapX(A2, B2));
    EXPECT_NEAR(A2.controlPointAt(0).x, 3.0, 1e-9);
    EXPECT_NEAR(B2.endPoint().x, 10.0, 1e-9);

    const CGeoPolyline2d wave(Pts{P(0, 0), P(5, 1), P(10, 0)});
    EXPECT_TRUE(wave.isSimilarTo(CGeoPolyline2d(wave)));
    CGeoPolyline2d shifted(wave);
    shifted.offset(CGeoVector2d(0, 1));
    CGeoTol half;
    half.setEqualPoint(0.5);
    EXPECT_FALSE(wave.isSimilarTo(shifted, half));
}

TEST(Polyline2d, ThinningResamplingAndDeformation)
{
    CGeoPolyline2d out;
    // 1.5 is closer than 1 to the kept point at 1 and is dropped. The last point always stays: 5.2
    // is too close to 5, so it takes that point's place.
    CGeoPolyline2d(Pts{P(0, 0), P(1, 0), P(1.5, 0), P(5, 0), P(5.2, 0)})
        .Sample2D_Temp(1, out, true);
    expectPoints(out.controlPoints(), {P(0, 0), P(1, 0), P(5.2, 0)});
    CGeoPolyline2d(Pts{P(0, 0), P(5, 0), P(5, 1), P(10, 1)}).Sample2D_Temp(1, out, false);
    expectPoints(out.controlPoints(), {P(0, 0), P(5, 1), P(10, 1)});

    // The three middle points are closer together than 0.5 and shrink to one, the peak. The list
    // is edited in place.
    Pts spike{P(0, 0), P(5, 0), P(5.1, 0.3), P(5.2, 0), P(10, 0)};
    EXPECT_TRUE(CGeoPolyline2d::Simply_Temp(spike, 0.5, false));
    expectPoints(spike, {P(0, 0), P(5.1, 0.3), P(10, 0)});
    Pts sq{P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)};
    // For a closed ring the repeated closing vertex is removed, leaving four corners. The next
    // list has just two distinct points and is refused.
    EXPECT_TRUE(CGeoPolyline2d::Simply_Temp(sq, 0.5, true));
    EXPECT_EQ(sq.size(), 4u);
    Pts tiny{P(0, 0), P(1, 0), P(0, 0)};
    EXPECT_FALSE(CGeoPolyline2d::Simply_Temp(tiny, 0.5, true));

    const CGeoPolyline2d ten(Pts{P(0, 0), P(10, 0)});
    // 2.5 yields two equal parts of 5, not steps of 2.5. The refused call after it empties out,
    // unlike GetOffset2D_Temp, which leaves it alone.
    ASSERT_TRUE(ten.Average(2.5, out, false, 0, false));
    expectPoints(out.controlPoints(), {P(0, 0), P(5, 0), P(10, 0)});
    EXPECT_FALSE(ten.Average(0.5, out, false, 0, false));
    EXPECT_EQ(out.NumVerts_Temp(), 0u);
    EXPECT_FALSE(ten.Average(1, out, false, 2, false));
    // The length of 5 is split into three equal parts of 5/3; the original vertices at 1 and 1.5
    // don't survive.
    ASSERT_TRUE(
        CGeoPolyline2d(Pts{P(0, 0), P(1, 0), P(1.5, 0), P(5, 0)}).Average(3, out, false, 2, true));
    expectPoints(out.controlPoints(), {P(0, 0), P(5.0 / 3, 0), P(10.0 / 3, 0), P(5, 0)});

    const Pts profile{P(0, 0), P(10, 0), P(20, 0), P(30, 0), P(40, 0)};
    struct Case {
        int type;
        double rise;
    };
    // The vertices 10 away rise by part of the 5, and those 20 away, beyond the reach of 15, stay
    // put. The expected values fit u = 10/20 = 0.5, measured to the first fixed vertex: 5(1 - u) =
    // 2.5, 5(1 - u²) = 3.75 and 5 exp(-u²/2).
    for (const Case& c : {Case{0, 2.5}, Case{1, 3.75}, Case{2, 5 * std::exp(-0.125)}}) {
        SCOPED_TRACE(c.type);
        CGeoPolyline2d m(profile);
        ASSERT_TRUE(m.DiverseTypeMove(P(20, 0), {0, 5, 0}, 15, 15, c.type, true));
        expectPoints(m.controlPoints(),
                     {P(0, 0), P(10, c.rise), P(20, 5), P(30, c.rise), P(40, 0)});
    }
    CGeoPolyline2d rev(Pts{P(40, 0), P(30, 0), P(20, 0), P(10, 0), P(0, 0)});
    // A profile given with falling x comes back with rising x, so its start is now (0, 0).
    ASSERT_TRUE(rev.DiverseTypeMove(P(20, 0), {0, 5, 0}, 15, 15, 0, true));
    expectPoint(rev.startPoint(), P(0, 0));
    CGeoPolyline2d same(profile);
    EXPECT_TRUE(same.DiverseTypeMove(P(21, 0), {0, 5}, 15, 15, -1, true));
    // This differs from the accepted type 0 move only in its list, which lacks the third entry,
    // and it is refused. The last check shows that none of these calls moved a vertex.
    EXPECT_FALSE(same.DiverseTypeMove(P(20, 0), {0, 5}, 15, 15, 0, true));
    // A move list without its y displacement is refused, not read past.
    EXPECT_FALSE(same.DiverseTypeMove(P(20, 0), {1}, 15, 15, -1, false));
    expectPoints(same.controlPoints(), profile);
}
