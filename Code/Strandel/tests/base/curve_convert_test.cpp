// Cleanings of control-point curves that hand back polylines, and segments
// turned into polylines and plan segments.
#include "CGeoLine2d.h"
#include "CGeoPolyline3d.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vask;
using P = CGeoPoint3d;

namespace {

// Compares each coordinate on its own within eps. The default 1e-12 is tighter than the 5e-11
// offset used in the repeated-point cases, so a result that kept the wrong one of two nearly equal
// points fails.
void expectPoints(const std::vector<P>& got, const std::vector<P>& want, double eps = 1e-12)
{
    // A fatal failure here leaves only this helper: the loop below never indexes past the shorter
    // list, and the calling test goes on with its next check.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, want[i].x, eps);
        EXPECT_NEAR(got[i].y, want[i].y, eps);
        EXPECT_NEAR(got[i].z, want[i].z, eps);
    }
}

} // namespace

TEST(CurveMergeToPolyline, Collinear)
{
    struct Case {
        const char* name;
        std::vector<P> in, want;
    };
    // In the closed case the seam (1, 0, 0) lies on the side from (0, 0, 0) to (2, 0, 0). It is
    // dropped, so the ring now starts at (2, 0, 0) and must repeat that point at its end to stay
    // closed.
    const Case cases[] = {
        {"open, a straight vertex",
         {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(2, 1, 0)},
         {P(0, 0, 0), P(2, 0, 0), P(2, 1, 0)}},
        {"closed, the seam point lies on a side",
         {P(1, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0), P(1, 0, 0)},
         {P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0), P(2, 0, 0)}},
        {"two points are copied", {P(0, 0, 0), P(5, 5, 5)}, {P(0, 0, 0), P(5, 5, 5)}},
        {"nothing to merge",
         {P(0, 0, 0), P(1, 0, 0), P(1, 1, 1)},
         {P(0, 0, 0), P(1, 0, 0), P(1, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoPolyline3d pl(c.in);
        // The reference makes the call go through the curve type's interface, not the polyline's
        // own.
        const CGeoSplineEnt3d& curve = pl;
        const CGeoPolyline3d merged = curve.mergeConllinear();
        expectPoints(merged.controlPoints(), c.want);
        expectPoints(pl.controlPoints(), c.in); // the curve is not changed
    }
}

TEST(CurveMergeToPolyline, Coincident)
{
    struct Case {
        const char* name;
        std::vector<P> in, want;
    };
    // Of a run of repeated points the last one stays: (1, 0, 0) gives way to (1, 0, 5e-11). A
    // curve of just two points is handed back whole, even when both are the same.
    const Case cases[] = {
        {"open, runs of repeated points",
         {P(0, 0, 0), P(0, 0, 0), P(1, 0, 0), P(1, 0, 5e-11), P(2, 0, 0)},
         {P(0, 0, 0), P(1, 0, 5e-11), P(2, 0, 0)}},
        {"closed stays closed",
         {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(1, 1, 0), P(0, 0, 0)},
         {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 0, 0)}},
        {"two points are copied", {P(3, 3, 3), P(3, 3, 3)}, {P(3, 3, 3), P(3, 3, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoPolyline3d pl(c.in);
        const CGeoPolyline3d merged = pl.mergeCoincidencePnt();
        expectPoints(merged.controlPoints(), c.want);
        expectPoints(pl.controlPoints(), c.in);
    }
}

TEST(SegmentConvert, PolylineByStep)
{
    struct Case {
        const char* name;
        P s, e;
        double step;
        bool in3d;
        std::vector<P> want;
    };
    // The length, in plan or in 3D, divided by the step gives the number of parts. A vertical
    // segment has no plan length, and a step longer than the segment gives less than one part;
    // both still return the two ends. A refused step gives an empty polyline.
    const Case cases[] = {
        {"vertical, measured in plan",
         P(0, 0, 0),
         P(0, 0, 10),
         1.0,
         false,
         {P(0, 0, 0), P(0, 0, 10)}},
        {"vertical, measured in 3D",
         P(0, 0, 0),
         P(0, 0, 4),
         1.0,
         true,
         {P(0, 0, 0), P(0, 0, 1), P(0, 0, 2), P(0, 0, 3), P(0, 0, 4)}},
        // Plan length 5 gives two parts, spaced along the 3D segment.
        {"sloping, measured in plan",
         P(0, 0, 0),
         P(3, 4, 12),
         2.5,
         false,
         {P(0, 0, 0), P(1.5, 2, 6), P(3, 4, 12)}},
        // 3D length 13 over 5 is 2.6: three parts.
        {"sloping, measured in 3D",
         P(0, 0, 0),
         P(3, 4, 12),
         5.0,
         true,
         {P(0, 0, 0), P(1, 4.0 / 3.0, 4), P(2, 8.0 / 3.0, 8), P(3, 4, 12)}},
        {"2.5 parts round up",
         P(0, 0, 0),
         P(4, 0, 0),
         1.6,
         true,
         {P(0, 0, 0), P(4.0 / 3.0, 0, 0), P(8.0 / 3.0, 0, 0), P(4, 0, 0)}},
        {"longer step than the segment",
         P(1, 1, 1),
         P(2, 1, 1),
         3.0,
         true,
         {P(1, 1, 1), P(2, 1, 1)}},
        {"zero step", P(0, 0, 0), P(4, 0, 0), 0.0, true, {}},
        {"step within the tolerance", P(0, 0, 0), P(4, 0, 0), 1e-10, true, {}},
        {"negative step", P(0, 0, 0), P(4, 0, 0), -1.0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoPolyline3d pl = CGeoLineSeg3d(c.s, c.e).convert(c.step, c.in3d);
        expectPoints(pl.controlPoints(), c.want, 1e-12);
    }
    // A larger tolerance refuses a step that the global one accepts.
    CGeoTol coarse;
    // The step 0.4 lies below this tolerance of 0.5 and is refused. With the default tolerance 4 /
    // 0.4 gives ten parts, hence eleven points.
    coarse.setEqualPoint(0.5);
    EXPECT_TRUE(CGeoLineSeg3d(P(0, 0, 0), P(4, 0, 0)).convert(0.4, true, coarse).empty());
    EXPECT_EQ(CGeoLineSeg3d(P(0, 0, 0), P(4, 0, 0)).convert(0.4, true).numControlPoints(), 11u);
}

TEST(SegmentConvert, PlanView)
{
    // Only z is dropped; x and y must come through unchanged, so the checks are exact.
    const CGeoLineSeg2d s = CGeoLineSeg3d(P(1, 2, 3), P(-4, 5, 6)).convert2d();
    EXPECT_EQ(s.startPoint().x, 1.0);
    EXPECT_EQ(s.startPoint().y, 2.0);
    EXPECT_EQ(s.endPoint().x, -4.0);
    EXPECT_EQ(s.endPoint().y, 5.0);
}
