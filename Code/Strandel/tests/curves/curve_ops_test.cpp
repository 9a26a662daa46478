// Circles with their records, planarity and queries of 3D curves, 3D
// thinning, plan offsets of 3D polylines, draping and segment linking.
#include "CGeoCircArc3d.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoPlane.h"
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "CGeoRay3d.h"
#include "GeoSegmentLink.h"
#include "curves_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

using namespace Vask;
using CurvesTestSupport::expectPoints;
using StrandelTestSupport::expectPoint;

namespace {

using P = CGeoPoint3d;
using Pts = std::vector<CGeoPoint3d>;

// The directory is shared by the tests that call this, so file names must differ between them; an
// existing directory is no error.
std::string scratch(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / "strandel_curves_records";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void writeText(const std::string& path, const std::string& text)
{
    // Binary mode keeps "\r\n" exactly as the case gives it. The temporary stream closes at the
    // end of the statement, so the file is complete before it is read.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(Circle, SamplingAndQueries)
{
    CGeoCircArc3d c(P(0, 0, 0), CGeoVector3d(0, 0, 2), 1);
    // Sampling starts on +X and runs counter-clockwise about the normal, whose length of 2 does
    // not matter. Four parts give five points, as the first is repeated to close the ring.
    expectPoints(c.convert(4).controlPoints(),
                 {P(1, 0, 0), P(0, 1, 0), P(-1, 0, 0), P(0, -1, 0), P(1, 0, 0)}, 1e-15);
    // Two parts give two points, not three: there is no closing point here.
    EXPECT_EQ(c.convert(2).numControlPoints(), 2u);
    EXPECT_EQ(c.convert(-3).numControlPoints(), 0u); // refused, not thrown
    // isOn tests the circle's plane, not its rim: (5, 5, 0) is far outside radius 1. distanceTo
    // likewise answers the signed height over that plane, so (0, 0, -3) gives -3.
    EXPECT_TRUE(c.isOn(P(5, 5, 0)));
    EXPECT_DOUBLE_EQ(c.distanceTo(P(0, 0, -3)), -3.0);
    EXPECT_TRUE(c.isValid());
    // Without a normal there is no plane to sample in, so the result is empty.
    CGeoCircArc3d flat(P(0, 0, 0), CGeoVector3d(0, 0, 0), 1);
    EXPECT_EQ(flat.convert(8).numControlPoints(), 0u);
    EXPECT_FALSE(flat.isValid());
    EXPECT_FALSE(CGeoCircArc3d(P(0, 0, 0), CGeoVector3d(0, 0, 1), 1e-12).isValid());
    // Every sample lies on the circle, also far from the origin and tilted.
    const CGeoCircArc3d far(P(5e5, 3.5e6, 120), CGeoVector3d(1, 2, 3), 25);
    const CGeoPolyline3d ring = far.convert(1000);
    ASSERT_EQ(ring.numControlPoints(), 1001u);
    for (const CGeoPoint3d& q : ring.controlPoints()) {
        // Near 3.5e6 neighbouring doubles are about 4.7e-10 apart, so 1e-8 is close to what the
        // coordinates can hold.
        EXPECT_NEAR(q.distanceTo(far.center()), 25.0, 1e-8);
        EXPECT_NEAR(far.distanceTo(q), 0.0, 1e-8);
    }
    // The plan circle keeps centre and radius and drops the tilt; it is not the ellipse that the
    // tilted circle projects to.
    const CGeoCircArc2d plan(far);
    EXPECT_EQ(plan.center().x, 5e5);
    EXPECT_EQ(plan.radius(), 25);
}

TEST(Circle, MeetingPoints)
{
    const CGeoCircArc3d c(P(0, 0, 0), CGeoVector3d(0, 0, 2), 1);
    std::vector<CGeoPoint3d> pts{P(9, 9, 9)};
    // A line crossing the plane meets the disc, not just the rim: x = 0.5 counts and x = 2 does
    // not. The hit is appended, so the point already in the list stays.
    EXPECT_TRUE(c.intersectWith(CGeoLine3d(P(0.5, 0, -1), P(0.5, 0, 1)), pts));
    expectPoints(pts, {P(9, 9, 9), P(0.5, 0, 0)});
    pts.clear();
    EXPECT_FALSE(c.intersectWith(CGeoLine3d(P(2, 0, -1), P(2, 0, 1)), pts));
    EXPECT_TRUE(c.intersectWith(CGeoLineSeg3d(P(-2, 0, 0), P(2, 0, 0)), pts));
    expectPoints(pts, {P(-1, 0, 0), P(1, 0, 0)});
    // For an entity lying in the plane, the rim crossings replace the list, as the result holds
    // nothing from the call before. The segment's end at y = -0.5 leaves out the crossing at y =
    // 1.
    EXPECT_TRUE(c.intersectWith(CGeoLineSeg3d(P(0, -2, 0), P(0, -0.5, 0)), pts));
    expectPoints(pts, {P(0, -1, 0)});
    // A tangent touches once and gives one point, not a doubled one.
    EXPECT_TRUE(c.intersectWith(CGeoLine3d(P(-2, 1, 0), P(2, 1, 0)), pts));
    expectPoints(pts, {P(0, 1, 0)});
    // Asked from the circle's side, the ray counts as its whole line, so (-1, 0, 0) behind its
    // origin is reported too.
    EXPECT_TRUE(c.intersectWith(CGeoRay3d(P(0, 0, 0), P(2, 0, 0)), pts));
    expectPoints(pts, {P(-1, 0, 0), P(1, 0, 0)});
    // From the straight entity's side only its segment counts.
    EXPECT_TRUE(CGeoRay3d(P(0, 0, 0), P(2, 0, 0)).intersectWith(c, pts));
    expectPoints(pts, {P(1, 0, 0)});
}

TEST(Circle, RecordRoundTripAndHostileRecords)
{
    const std::string path = scratch("circle.txt");
    // The coordinates are exact in binary but 0.8 is not, so exact equality after reading needs
    // enough digits in the text. The normal has unit length.
    const CGeoCircArc3d c(P(512345.125, 3456789.5, -12.25), CGeoVector3d(0, 0.6, 0.8), 7.5);
    ASSERT_TRUE(c.exportFile(CString(path.c_str())));
    CGeoCircArc3d back;
    ASSERT_TRUE(back.fromFile(CString(path.c_str())));
    EXPECT_EQ(back.center().x, 512345.125);
    EXPECT_EQ(back.center().y, 3456789.5);
    EXPECT_EQ(back.normal().z, 0.8);
    EXPECT_EQ(back.radius(), 7.5);

    struct Case {
        const char* name;
        const char* text;
        bool ok;
    };
    // A record is centre, normal and radius, seven numbers in all. "nan" and "1e999" are here
    // because C number parsing accepts the first and turns the second into infinity.
    const Case cases[] = {
        {"seven fields", "1,2,3,0,0,1,5\n", true},
        {"last good line wins", "9,9,9,0,0,1,1\n1,2,3,0,0,1,5\r\n", true},
        {"six fields", "1,2,3,0,0,1\n", false},
        {"trailing text", "1abc,2,3,0,0,1,5\n", false},
        {"not a number", "nan,2,3,0,0,1,5\n", false},
        {"infinite", "1,2,3,0,0,1,1e999\n", false},
        {"eight fields", "1,2,3,0,0,1,5,6\n", false},
        {"empty", "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        writeText(path, k.text);
        // The circle starts with values found in no case, so a refused record can be seen to leave
        // it unchanged.
        CGeoCircArc3d r(P(7, 7, 7), CGeoVector3d(1, 0, 0), 3);
        EXPECT_EQ(r.fromFile(CString(path.c_str())), k.ok);
        if (k.ok) {
            expectPoint(r.center(), P(1, 2, 3));
            EXPECT_EQ(r.radius(), 5);
        } else {
            expectPoint(r.center(), P(7, 7, 7));
            EXPECT_EQ(r.radius(), 3);
        }
    }
    CGeoCircArc3d missing;
    EXPECT_FALSE(missing.fromFile(CString((path + ".none").c_str())));
    std::filesystem::remove(path);
}

TEST(Curve3d, PlanarityLinearityAndArea)
{
    // The plane starts with values no case produces, which shows that a refusal leaves it
    // untouched. A polyline of three points is refused, although three points would fix a plane.
    CGeoPlane plane(P(9, 9, 9), CGeoVector3d(1, 0, 0));
    EXPECT_FALSE(CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}).isPlanar(plane));
    expectPoint(plane.pointOnPlane(), P(9, 9, 9));
    // Four points in general position span no plane.
    EXPECT_FALSE(
        CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)}).isPlanar(plane));
    const Pts sq{P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(0, 4, 0), P(0, 0, 0)};
    ASSERT_TRUE(CGeoPolyline3d(sq).isPlanar(plane));
    // The normal follows the running direction: counter-clockwise seen from above gives +Z, the
    // reversed ring -Z.
    EXPECT_NEAR(plane.normal().z, 1.0, 1e-12);
    Pts rev(sq.rbegin(), sq.rend());
    ASSERT_TRUE(CGeoPolyline3d(rev).isPlanar(plane));
    EXPECT_NEAR(plane.normal().z, -1.0, 1e-12);
    // A real plane tilted by a little over one degree keeps its normal.
    const double t = 0.02;
    Pts tilted;
    for (const CGeoPoint3d& q : sq)
        tilted.emplace_back(q.x, q.y, -t * q.x);
    ASSERT_TRUE(CGeoPolyline3d(tilted).isPlanar(plane));
    CGeoVector3d n = plane.normal();
    n.normalize();
    EXPECT_NEAR(n.x, t / std::sqrt(1 + t * t), 1e-9);
    Pts lifted = sq;
    lifted[2].z = 0.1;
    EXPECT_FALSE(CGeoPolyline3d(lifted).isPlanar(plane));

    const Pts sq5{P(0, 0, 5), P(2, 0, 5), P(2, 2, 5), P(0, 2, 5), P(0, 0, 5)};
    // Adding the normal to the origin makes a point of it, so expectPoint can compare it.
    expectPoint(P(0, 0, 0) + CGeoPolyline3d(sq5).weightPlanar().normal(), P(0, 0, 1), 1e-12);
    expectPoint(P(0, 0, 0) +
                    CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)}).weightPlanar().normal(),
                P(0, 0, 1), 1e-12);

    CGeoLine3d line;
    EXPECT_TRUE(CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0), P(3, 0, 0)}).isLinear(line));
    expectPoint(line.endPoint(), P(3, 0, 0));
    // The repeated point gives a piece without direction, and the polyline is refused although all
    // its points lie on one line.
    EXPECT_FALSE(
        CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(2, 0, 0)}).isLinear(line));
    EXPECT_TRUE(CGeoPolyline3d(Pts{P(0, 0, 0), P(5, 0, 0)})
                    .isCoplanarTo(CGeoPolyline3d(Pts{P(0, 1, 0), P(5, 1, 0)}), plane));
    // One line runs along X at z = 0 and the other along Y at z = 1. They are skew, so no plane
    // holds both.
    EXPECT_FALSE(CGeoPolyline3d(Pts{P(0, 0, 0), P(5, 0, 0)})
                     .isCoplanarTo(CGeoPolyline3d(Pts{P(0, 1, 1), P(0, 5, 1)}), plane));

    // The sign gives the running direction: 4 x 4 counter-clockwise is 16, reversed -16. An open
    // polyline has area 0 rather than that of the triangle its ends would close.
    EXPECT_DOUBLE_EQ(CGeoPolyline3d(sq).area(), 16.0);
    EXPECT_DOUBLE_EQ(CGeoPolyline3d(rev).area(), -16.0);
    EXPECT_DOUBLE_EQ(CGeoPolyline3d(sq5).area(), 4.0);
    EXPECT_DOUBLE_EQ(CGeoPolyline3d(sq).area(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)}).area(), 0.0);
}

TEST(Curve3d, QueriesAndIntersections)
{
    const CGeoPolyline3d s(Pts{P(0, 0, 0), P(10, 0, 0)});
    // A single point has no segment to measure to, and DBL_MAX stands for "no distance".
    EXPECT_EQ(CGeoPolyline3d(Pts{P(1, 1, 1)}).distanceTo(P(0, 0, 0)), DBL_MAX);
    EXPECT_DOUBLE_EQ(s.distanceTo(P(5, 3, 0)), 3.0);
    // The true distance to the segment, not to its nearer end.
    EXPECT_DOUBLE_EQ(s.distanceTo(P(1, 5, 0)), 5.0);
    // closestPointTo answers a control point, not the foot on the segment. Both ends are 1 away
    // here, and the first one wins.
    expectPoint(CGeoPolyline3d(Pts{P(0, 0, 0), P(2, 0, 0)}).closestPointTo(P(1, 0, 0)), P(0, 0, 0));
    const CGeoPolyline3d ramp(Pts{P(0, 0, 0), P(10, 0, 10)});
    // The height is interpolated at the plan position: halfway along gives 5. A position off the
    // curve, such as (5, 5), gives z = 0, which cannot be told from a real height of 0.
    expectPoint(ramp.getPoint3d(CGeoPoint2d(5, 0)), P(5, 0, 5));
    EXPECT_EQ(ramp.getPoint3d(CGeoPoint2d(10, 0)).z, 10.0);
    EXPECT_EQ(ramp.getPoint3d(CGeoPoint2d(5, 5)).z, 0.0);
    int i1 = -1, i2 = -1;
    // The foot is found in plan, (5, 0), and then takes the ramp's height there; i2 is the index
    // of the segment's end point.
    expectPoint(ramp.closestFitPointTo(CGeoPoint2d(5, 3), i1, i2), P(5, 0, 5));
    EXPECT_EQ(i2, 1);

    const CGeoPolyline3d l(Pts{P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)});
    std::vector<CGeoPoint3d> pts;
    EXPECT_TRUE(l.intersectWith(CGeoLineSeg3d(P(5, -5, 0), P(5, 5, 0)), pts));
    expectPoints(pts, {P(5, 0, 0)});
    // The corner (10, 0, 0) belongs to both sides of the polyline but is reported once, and the
    // point of the previous call is gone.
    EXPECT_TRUE(l.intersectWith(CGeoLineSeg3d(P(10, 0, 0), P(20, 0, 0)), pts));
    expectPoints(pts, {P(10, 0, 0)});
    EXPECT_TRUE(CGeoPolyline3d(Pts{P(0, 0, 0), P(10, 0, 0)})
                    .isOverlap(CGeoPolyline3d(Pts{P(10, 0, 0), P(0, 0, 0)})));
    // Sharing a single end point is no overlap, whereas the same segment run backwards is one.
    EXPECT_FALSE(s.isOverlap(CGeoPolyline3d(Pts{P(10, 0, 0), P(10, 5, 0)})));
    std::vector<CGeoPolyline3d> pieces;
    ASSERT_TRUE(s.overlap(CGeoPolyline3d(Pts{P(5, 0, 0), P(15, 0, 0)}), pieces));
    ASSERT_EQ(pieces.size(), 1u);
    expectPoints(pieces[0].controlPoints(), {P(5, 0, 0), P(10, 0, 0)});
    CGeoPolyline3d r = l;
    r.reverse();
    EXPECT_TRUE(l.isSimilarTo(r));
    EXPECT_FALSE(s.isSimilarTo(CGeoPolyline3d(Pts{P(0, 0, 0), P(5, 0, 0)})));
}

TEST(Curve3d, ThinningAndResampling)
{
    CGeoPolyline3d out;
    // The spacing of 0.5 splits the length of 2 into four parts, hence five points.
    ASSERT_TRUE(CGeoPolyline3d(Pts{P(0, 0, 0), P(2, 0, 0)}).average(out, 0.5, false, 0.01, false));
    expectPoints(out.controlPoints(),
                 {P(0, 0, 0), P(0.5, 0, 0), P(1, 0, 0), P(1.5, 0, 0), P(2, 0, 0)});
    EXPECT_FALSE(CGeoPolyline3d(Pts{P(0, 0, 0), P(2, 0, 0)}).average(out, 1e-11, false, 0, false));
    CGeoPolyline3d thin(Pts{P(0, 0, 0), P(0.5, 0, 0), P(3, 0, 0), P(3.4, 0, 0)});
    // (0.5, 0, 0) lies closer than 1 to the start, and (3, 0, 0) is only 0.4 from the end. Both
    // ends are kept, so the inner points give way.
    ASSERT_TRUE(thin.average(out, 10, false, 1, true));
    expectPoints(out.controlPoints(), {P(0, 0, 0), P(3.4, 0, 0)});
    // Thinning would leave this closed polyline nothing but its two equal ends, so it fails.
    EXPECT_FALSE(
        CGeoPolyline3d(Pts{P(0, 0, 0), P(0.5, 0, 0), P(0, 0, 0)}).average(out, 10, false, 1, true));
    ASSERT_TRUE(
        CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0), P(0, 0, 0)}).average(out, 10, false, 1, false));
    EXPECT_EQ(out.numControlPoints(), 3u);
    // A step of 0.01 is refused with an empty polyline.
    EXPECT_EQ(CGeoPolyline3d(Pts{P(0, 0, 0), P(1, 0, 0)}).dense(0.01, false).numControlPoints(),
              0u);
    EXPECT_EQ(CGeoPolyline3d(Pts{P(1, 1, 1)}).sparse(CGeoContext::gTol).numControlPoints(), 0u);
    CGeoPolyline3d any(Pts{P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)});
    EXPECT_EQ(any.sparse({}, 5.0, true, true).numControlPoints(), 3u);
}

TEST(Polyline3dPlan, OffsetsKeepHeightsAndSurviveSurveyCoordinates)
{
    CGeoPolyline3d p(Pts{P(0, 0, 1), P(10, 0, 2), P(10, 10, 3)});
    // The offset goes to the left of the running direction in plan, and each point keeps its
    // height. The corner moves to the meeting point of the shifted sides, (9, 1).
    p.offset(1, true);
    expectPoints(p.controlPoints(), {P(0, 1, 1), P(9, 1, 2), P(9, 10, 3)});
    CGeoPolyline3d ring(Pts{P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0), P(0, 0, 0)});
    // In a closed ring the seam is a corner like the others: it moves to (1, 1), where an open
    // line's end would move to (0, 1).
    ring.offset(1, true);
    expectPoints(ring.controlPoints(),
                 {P(1, 1, 0), P(9, 1, 0), P(9, 9, 0), P(1, 9, 0), P(1, 1, 0)});
    // offsetV moves every edge of a ring inwards by a positive distance,
    // whichever way the ring runs, and answers it counter-clockwise.
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        Pts sq{P(5e5, 3.5e6, 7), P(5e5 + 10, 3.5e6, 7), P(5e5 + 10, 3.5e6 + 10, 7),
               P(5e5, 3.5e6 + 10, 7), P(5e5, 3.5e6, 7)};
        if (clockwise)
            std::reverse(sq.begin(), sq.end());
        CGeoPolyline3d v(sq);
        v.offsetV(2);
        ASSERT_EQ(v.numControlPoints(), 5u);
        EXPECT_TRUE(v.isClosed());
        // A positive area means counter-clockwise, expected here for both running directions.
        EXPECT_GT(v.GetArea_Temp(), 0.0);
        const CGeoExtents3d box = v.extents();
        EXPECT_NEAR(box.minPoint().x, 5e5 + 2, 1e-6);
        EXPECT_NEAR(box.maxPoint().y, 3.5e6 + 8, 1e-6);
        EXPECT_EQ(v.startPoint().z, 7);
        EXPECT_NEAR(v.startPoint().x, 5e5 + 2, 1e-6);
        EXPECT_NEAR(v.startPoint().y, 3.5e6 + 2, 1e-6);
    }
    CGeoPolyline2d flat(std::vector<CGeoPoint2d>{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    // A negative distance moves the sides outwards: the side grows from 4 to 6, and the area to
    // 36.
    flat.offsetV(-1);
    EXPECT_NEAR(flat.GetArea_Temp(), 36.0, 1e-9);
}

TEST(Polyline3dPlan, DrapingOntoAMesh)
{
    // A tilted plane z = x / 10 over [0, 20] x [0, 20] in two triangles.
    const std::vector<CGeoTriangle3d> tris{CGeoTriangle3d(P(0, 0, 0), P(20, 0, 2), P(20, 20, 2)),
                                           CGeoTriangle3d(P(0, 0, 0), P(20, 20, 2), P(0, 20, 0))};
    const CGeoMeshTinSurface3d mesh(tris, false);
    ASSERT_EQ(mesh.faceCount(), 2u);
    const CGeoPolyline2d path(std::vector<CGeoPoint2d>{{2, 5}, {18, 5}, {18, 15}});
    CGeoPolyline2d copy(path);
    // Draping works on a copy, and path stays the reference for the distance check below.
    const std::vector<CGeoPolyline3d> draped = copy.project(mesh);
    ASSERT_EQ(draped.size(), 1u);
    const Pts got = draped[0].controlPoints();
    // The path crosses the diagonal between the triangles at (5, 5), so draping may add points
    // there; the count is therefore a lower bound.
    ASSERT_GE(got.size(), 3u);
    for (const CGeoPoint3d& q : got) {
        EXPECT_NEAR(q.z, q.x / 10.0, 1e-9);
        EXPECT_LT(path.distanceTo(CGeoPoint2d(q.x, q.y)), 1e-9);
    }
    // The running direction of the draped line is left open, so either end may be the one at x =
    // 2.
    EXPECT_NEAR(std::min(got.front().x, got.back().x), 2.0, 1e-9);
}

TEST(SegmentLinking, ChainsRingsAndGaps)
{
    // The sides come unordered and with mixed directions, so linking has to turn some of them
    // round.
    std::vector<CGeoLineSeg3d> sides{
        CGeoLineSeg3d(P(1, 1, 0), P(0, 1, 0)), CGeoLineSeg3d(P(0, 0, 0), P(1, 0, 0)),
        CGeoLineSeg3d(P(0, 0, 0), P(0, 1, 0)), CGeoLineSeg3d(P(1, 1, 0), P(1, 0, 0))};
    std::vector<CGeoPolyline3d> out;
    ASSERT_TRUE(LinkSeg(sides, out));
    // LinkSeg uses up the list it is given; a caller that still needs the segments must copy them
    // first.
    EXPECT_TRUE(sides.empty());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].numControlPoints(), 5u);
    EXPECT_TRUE(out[0].isClosed());

    std::vector<CGeoLineSeg3d> gap{CGeoLineSeg3d(P(0, 0, 0), P(1, 0, 0)),
                                   CGeoLineSeg3d(P(1.00005, 0, 0), P(2, 0, 0))};
    // The gap of 5e-5 is bridged, and the joint keeps one point, (1, 0, 0), not both. The results
    // replace those left in out by the previous call.
    ASSERT_TRUE(LinkSeg(gap, out));
    ASSERT_EQ(out.size(), 1u);
    expectPoints(out[0].controlPoints(), {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)});

    std::vector<CGeoLineSeg3d> nearRing{CGeoLineSeg3d(P(0, 0, 0), P(1, 0, 0)),
                                        CGeoLineSeg3d(P(1, 0, 0), P(1, 1, 0)),
                                        CGeoLineSeg3d(P(1, 1, 0), P(0.005, 0, 0))};
    ASSERT_TRUE(LinkSeg(nearRing, out));
    ASSERT_EQ(out.size(), 1u);
    // Three linked segments give four points; the fifth is added for the gap of 0.005 between the
    // last point and the start.
    EXPECT_EQ(out[0].numControlPoints(), 5u);
    std::vector<CGeoLineSeg3d> none;
    EXPECT_FALSE(LinkSeg(none, out));

    // Shuffled pieces of a long ring and of an open line at survey
    // coordinates come back as one ring and one line.
    std::vector<CGeoLineSeg3d> many;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        const P p0(5e5 + 100 * std::cos(a0), 3.5e6 + 100 * std::sin(a0), 0);
        // The last piece ends on the exact start coordinates, because sin(2 * M_PI) is not exactly
        // 0 in floating point.
        const P p1 = i + 1 == n ? P(5e5 + 100, 3.5e6, 0)
                                : P(5e5 + 100 * std::cos(a1), 3.5e6 + 100 * std::sin(a1), 0);
        // Every other ring piece is reversed. The open line runs 500 above the centre of a ring of
        // radius 100, so the two cannot touch.
        many.emplace_back(i % 2 ? p1 : p0, i % 2 ? p0 : p1);
        many.emplace_back(P(5e5 + i, 3.5e6 + 500, 1), P(5e5 + i + 1, 3.5e6 + 500, 1));
    }
    // The fixed seed keeps the order the same from run to run.
    std::shuffle(many.begin(), many.end(), std::mt19937(7));
    ASSERT_TRUE(LinkSeg(many, out));
    ASSERT_EQ(out.size(), 2u);
    // The ring is expected before the open line, and n pieces give n + 1 points in each.
    EXPECT_TRUE(out[0].isClosed());
    EXPECT_EQ(out[0].numControlPoints(), static_cast<uint64_t>(n + 1));
    EXPECT_EQ(out[1].numControlPoints(), static_cast<uint64_t>(n + 1));
}

TEST(SegmentLinking, SplicingAndBoundaries)
{
    std::vector<CGeoPolyline3d> out;
    // The same segment there and back counts once: two points result, not a path of three
    // returning to its start.
    ASSERT_TRUE(splicingSegs(
        {CGeoLineSeg3d(P(0, 0, 0), P(1, 0, 0)), CGeoLineSeg3d(P(1, 0, 0), P(0, 0, 0))}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].numControlPoints(), 2u);

    // Reversing the list keeps the same start, as the first and last points are equal; startPoint
    // can thus identify a square in either direction.
    auto square = [](double x0, double y0, double s, bool ccw) {
        Pts p{P(x0, y0, 0), P(x0 + s, y0, 0), P(x0 + s, y0 + s, 0), P(x0, y0 + s, 0), P(x0, y0, 0)};
        if (!ccw)
            std::reverse(p.begin(), p.end());
        return CGeoPolyline3d(p);
    };
    std::vector<CGeoPolyline3d> holes;
    CGeoPolyline3d boundary;
    // The boundary is the large square although it comes second. Of the others just the one at (2,
    // 2) is a hole: the one at (5, 5) runs clockwise, and the one at (9.5, 5) reaches x = 10.5,
    // outside the boundary.
    ASSERT_TRUE(ExplainBjxAndHolds({square(2, 2, 1, true), square(0, 0, 10, true),
                                    square(5, 5, 1, false), square(9.5, 5, 1, true)},
                                   holes, boundary));
    EXPECT_EQ(boundary.extents().maxPoint().x, 10.0);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].startPoint().x, 2.0);
    CGeoPolyline3d tall(Pts{P(0, 0, 0), P(4, 0, 0), P(4, 6, 0), P(0, 6, 0), P(0, 0, 0)});
    // Both rings are 4 wide and share a corner; the one with area 24 beats the one with 16, again
    // independent of input order.
    ASSERT_TRUE(ExplainBjxAndHolds({square(0, 0, 4, true), tall}, holes, boundary));
    EXPECT_EQ(boundary.extents().maxPoint().y, 6.0);
    EXPECT_FALSE(ExplainBjxAndHolds({}, holes, boundary));
}
