// Cleanings of control-point curves that hand back polylines, and segments
// turned into polylines and plan segments.
#include "CGeoPolyline3d.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vask;
using P = CGeoPoint3d;

namespace {

// The sizes are asserted before the loop so that it cannot index past the shorter list. A failed
// ASSERT leaves just this helper; the calling test goes on.
void expectPoints(const std::vector<P>& got, const std::vector<P>& want, double eps = 1e-12)
{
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
    // In the closed row the seam (1, 0, 0) lies between (0, 0, 0) and (2, 0, 0), so it goes as
    // well. The ring then starts at (2, 0, 0), which is repeated at the end to keep it closed.
    const Case cases[] = {
        {"open, a straight vertex", {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(2, 1, 0)},
         {P(0, 0, 0), P(2, 0, 0), P(2, 1, 0)}},
        {"closed, the seam point lies on a side",
         {P(1, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0), P(1, 0, 0)},
         {P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0), P(2, 0, 0)}},
        {"two points are copied", {P(0, 0, 0), P(5, 5, 5)}, {P(0, 0, 0), P(5, 5, 5)}},
        {"nothing to merge", {P(0, 0, 0), P(1, 0, 0), P(1, 1, 1)}, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoPolyline3d pl(c.in);
        // The call goes through the base class reference, and the result is a new polyline.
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
    // A run keeps its last point: (1, 0, 0) and (1, 0, 5e-11) leave the second. Equal ends of a
    // closed curve are not neighbours and both stay. A two-point curve is copied even when its
    // points coincide, so it does not shrink to one.
    const Case cases[] = {
        {"open, runs of repeated points", {P(0, 0, 0), P(0, 0, 0), P(1, 0, 0), P(1, 0, 5e-11), P(2, 0, 0)},
         {P(0, 0, 0), P(1, 0, 5e-11), P(2, 0, 0)}},
        {"closed stays closed", {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(1, 1, 0), P(0, 0, 0)},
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
