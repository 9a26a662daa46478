// The 2D control-point curve: editing, measures, normals, predicates,
// cleaning, point queries, intersections and resampling.
#include "CGeoMatrix3d.h"
#include "CGeoPolyline2d.h"
#include "curves_test_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <stdexcept>

using namespace Vask;
using CurvesTestSupport::expectPoints;
using StrandelTestSupport::expectPoint;

namespace {

using P = CGeoPoint2d;
using Pts = std::vector<CGeoPoint2d>;

// Taking the list by value lets a test pass a braced list or the shared constant alike.
CGeoPolyline2d curve(Pts pts) { return CGeoPolyline2d(pts); }

// Counter-clockwise, with the first point repeated as the last to close it. Side i runs from point
// i to point i + 1, so side 3 is the left one, on x = 0.
const Pts kClosedSquare{P(0, 0), P(4, 0), P(4, 4), P(0, 4), P(0, 0)};

} // namespace

TEST(Spline2d, ClosingTransformAndLength)
{
    // A curve without points counts as closed, so isClosed() is no proof that a first point
    // exists.
    CGeoPolyline2d empty;
    EXPECT_TRUE(empty.isClosed());
    CGeoPolyline2d c = curve({P(0, 0), P(1, 0), P(1, 1)});
    // Closing appends a copy of the first point and opening takes it off again: 3 points, 4, then
    // 3.
    c.setClosed(true);
    expectPoints(c.controlPoints(), {P(0, 0), P(1, 0), P(1, 1), P(0, 0)});
    c.setClosed(false);
    EXPECT_EQ(c.numControlPoints(), 3u);

    CGeoPolyline2d t = curve({P(1, 2)});
    CGeoMatrix3d m;
    // The z part, 7, has no effect on a 2D point: (1 + 5, 2 + 6) = (6, 8).
    m.setToTranslation(CGeoVector3d(5, 6, 7));
    t.transformBy(m);
    expectPoint(t.controlPointAt(0), P(6, 8));

    const CGeoPolyline2d l = curve({P(0, 0), P(10, 0), P(10, 10)});
    // Measured along the curve up to the point: 10 for the first side plus 5 on the second. A
    // point off the curve gives -1, because 0 is a real length.
    EXPECT_DOUBLE_EQ(l.length(P(10, 5), CGeoContext::gTol), 15.0);
    EXPECT_DOUBLE_EQ(l.length(P(3, 3), CGeoContext::gTol), -1.0);
    EXPECT_DOUBLE_EQ(curve({P(1, 1)}).length(), 0.0);
    EXPECT_EQ(l.controlPointAt(-1).x, 0.0);
    EXPECT_FALSE(CGeoPolyline2d().removeControlPointAt(0));
    // An index outside 0 .. count inserts nothing.
    CGeoPolyline2d e = l;
    e.insertControlPointAt(7, P(9, 9));
    e.insertControlPointAt(-1, P(9, 9));
    EXPECT_EQ(e.numControlPoints(), 3u);
}

TEST(Spline2d, AreaAngleAndNormals)
{
    EXPECT_DOUBLE_EQ(curve(kClosedSquare).area(), 16.0);
    CGeoPolyline2d cw = curve(kClosedSquare);
    // Reversing makes the ring clockwise and flips the sign, so callers that want a plain size
    // must take the absolute value.
    cw.reverse();
    EXPECT_DOUBLE_EQ(cw.area(), -16.0);
    // An empty ring (j = 0) has no area instead of failing.
    EXPECT_DOUBLE_EQ(curve(kClosedSquare).area(0, 0), 0.0);

    const CGeoPolyline2d corner = curve({P(0, 0), P(1, 0), P(1, 1)});
    // Point 0 has only one side and so no turn to measure, yet it answers pi/2 just like the real
    // corner at point 1.
    EXPECT_NEAR(corner.angle(0), M_PI / 2, 1e-12);
    EXPECT_NEAR(corner.angle(1), M_PI / 2, 1e-12);
    EXPECT_THROW(corner.angle(7), std::out_of_range);
    // Normals point to the left of the direction of travel. At the corner those of the two sides,
    // (0, 1) and (-1, 0), add up to (-1, 1), which has unit length as (-h, h). An end point takes
    // the normal of its single side.
    const double h = std::sqrt(0.5);
    expectPoint(P(0, 0) + corner.normal(1), P(-h, h), 1e-12);
    expectPoint(P(0, 0) + corner.normal(0), P(0, 1), 1e-12);
    expectPoint(P(0, 0) + curve({P(0, 0), P(1, 0), P(2, 0)}).normal(1), P(0, 1), 1e-12);

    CGeoVector2d v(9, 9);
    EXPECT_TRUE(corner.normal(v, P(0.5, 0), CGeoContext::gTol));
    expectPoint(P(v.x, v.y), P(0, 1), 1e-12);
    // The point is 0.5 away from both sides. v still holds (0, 1) here, so the zero y below shows
    // that a miss resets the vector.
    EXPECT_FALSE(corner.normal(v, P(0.5, 0.5), CGeoContext::gTol));
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 0.0);
}

TEST(Spline2d, Predicates)
{
    // Coming back to the first point at the end is allowed; the next list comes back to an inner
    // point, (1, 0), and is not valid.
    EXPECT_TRUE(curve({P(0, 0), P(1, 0), P(0, 0)}).isValid());
    EXPECT_FALSE(curve({P(0, 0), P(1, 0), P(2, 0), P(1, 0)}).isValid());
    // The two diagonals cross at (5, 5).
    const Pts eight{P(0, 0), P(10, 10), P(10, 0), P(0, 10), P(0, 0)};
    EXPECT_FALSE(curve(eight).isValid());
    EXPECT_TRUE(curve(eight).isSelfIntersection());
    EXPECT_FALSE(curve(kClosedSquare).isSelfIntersection());
    // Here the curve passes through its first side at the control point (5, 0). In the next list
    // it merely ends there, which does not count as an intersection.
    EXPECT_TRUE(curve({P(0, 0), P(10, 0), P(10, 5), P(5, 0), P(5, -5)}).isSelfIntersection());
    EXPECT_FALSE(curve({P(0, 0), P(10, 0), P(10, 10), P(5, 0)}).isSelfIntersection());
    EXPECT_TRUE(curve({P(0, 0), P(10, 0), P(5, 0)}).isSelfOverlap());
    EXPECT_FALSE(curve(kClosedSquare).isSelfOverlap());

    CGeoLine2d line;
    EXPECT_TRUE(curve({P(0, 0), P(1, 0), P(2, 0)}).isLinear(line));
    expectPoint(line.endPoint(), P(2, 0));
    // These points are collinear too, but their steps are 1 and 2: isLinear() also asks for even
    // spacing.
    EXPECT_FALSE(curve({P(0, 0), P(1, 0), P(3, 0)}).isLinear(line));
    EXPECT_TRUE(curve({P(0, 0), P(1, 0)}).isLinear(line));

    const CGeoPolyline2d ring = curve({P(0, 0), P(1, 0), P(0, 0)});
    EXPECT_TRUE(ring.isEqualTo(CGeoPolyline2d(ring)));
    const CGeoPolyline2d l = curve({P(0, 0), P(10, 0), P(10, 10)});
    // Both ends of the segment are on the curve while its middle, (5, 5), is 5 away, so isOn()
    // answers for the ends alone.
    EXPECT_TRUE(l.isOn(CGeoLineSeg2d(P(0, 0), P(10, 10))));
    // Preset so that a failed evaluation is seen to leave the output untouched.
    double value = 7;
    EXPECT_FALSE(CGeoPolyline2d(l).evalValue(P(0, 0), value));
    EXPECT_EQ(value, 7);
}

TEST(Spline2d, CleaningKeepsTheCurveOrder)
{
    // Repeated neighbours go; the order of the curve stays (sorting would
    // turn the curve into another one).
    CGeoPolyline2d c = curve({P(3, 0), P(1, 0), P(1, 0), P(2, 0)});
    c.normalize();
    expectPoints(c.controlPoints(), {P(3, 0), P(1, 0), P(2, 0)});
    CGeoPolyline2d ring = curve({P(0, 0), P(2, 0), P(2, 0), P(2, 2), P(0, 0)});
    // The closing point equals the first one but is not its neighbour in the list, so it stays and
    // the ring remains closed.
    ring.normalize();
    expectPoints(ring.controlPoints(), {P(0, 0), P(2, 0), P(2, 2), P(0, 0)});

    expectPoints(curve({P(0, 0), P(1, 0), P(2, 0), P(2, 1)}).mergeConllinear().controlPoints(),
                 {P(0, 0), P(2, 0), P(2, 1)});
    // The seam (1, 0) lies inside the bottom side. Dropping it moves the start to (2, 0), and the
    // ring is closed again there.
    expectPoints(curve({P(1, 0), P(2, 0), P(2, 2), P(0, 2), P(0, 0), P(1, 0)})
                     .mergeConllinear()
                     .controlPoints(),
                 {P(2, 0), P(2, 2), P(0, 2), P(0, 0), P(2, 0)});
    expectPoints(
        curve({P(0, 0), P(0, 0), P(1, 0), P(1, 1), P(0, 0)}).mergeCoincidencePnt().controlPoints(),
        {P(0, 0), P(1, 0), P(1, 1), P(0, 0)});
}

TEST(Spline2d, DistancesAndNearestPoints)
{
    // One point makes no side, so the answer is DBL_MAX and not the distance to that point.
    EXPECT_EQ(curve({P(1, 1)}).distanceTo(P(0, 0)), DBL_MAX);
    EXPECT_DOUBLE_EQ(curve({P(0, 0), P(10, 0)}).distanceTo(P(1, 5)), 5.0);
    const CGeoPolyline2d c = curve({P(0, 0), P(2, 0)});
    // closestPointTo() picks a control point, never a foot on a side; on a tie, as here, the first
    // one wins.
    expectPoint(c.closestPointTo(P(1, 0)), P(0, 0));
    expectPoint(curve({P(0, 0), P(10, 0), P(20, 0)}).closestPointTo(P(9, 0)), P(10, 0));

    int i1 = -5, i2 = -5;
    // closestFitPointTo() does project onto the sides, and returns the indices of the two ends of
    // the side it chose.
    expectPoint(curve(kClosedSquare).closestFitPointTo(P(2, 1), i1, i2), P(2, 0));
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, 1);
    // Near the seam of a ring: a real side, not the zero-length wrap.
    expectPoint(curve(kClosedSquare).closestFitPointTo(P(-0.5, 0.1), i1, i2), P(0, 0.1));
    EXPECT_EQ(i1, 3);
    // Without a side to choose, the indices keep whatever the caller put in them.
    i1 = i2 = -5;
    curve({P(0, 0)}).closestFitPointTo(P(1, 1), i1, i2);
    EXPECT_EQ(i1, -5);
}

TEST(Spline2d, Intersections)
{
    const Pts square{P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)};
    std::vector<CGeoPoint2d> pts;
    EXPECT_TRUE(curve(square).intersectWith(CGeoLineSeg2d(P(0, 0), P(10, 0)), pts));
    expectPoints(pts, {P(0, 0), P(10, 0)});
    // pts still holds two points from the call above, so its being empty afterwards shows that a
    // miss clears the output.
    EXPECT_FALSE(curve(square).intersectWith(CGeoLine2d(P(0, 5), P(1, 5)), pts));
    EXPECT_TRUE(pts.empty());
    CGeoPoint2d hit;
    EXPECT_TRUE(curve(square).intersectWith(CGeoRay2d(P(-5, 5), P(0, 5)), hit));
    expectPoint(hit, P(0, 5));
    std::vector<CGeoPoint2d> cross;
    EXPECT_TRUE(curve(square).intersectWith(curve({P(-1, 5), P(11, 5)}), cross));
    expectPoints(cross, {P(0, 5), P(10, 5)});
    // Direction does not matter: the shared stretch from 5 to 10 is run backwards by the second
    // curve. Sharing only the point (10, 0) is no overlap.
    EXPECT_TRUE(curve({P(0, 0), P(10, 0)}).isOverlap(curve({P(10, 0), P(5, 0), P(5, 5)})));
    EXPECT_FALSE(curve({P(0, 0), P(10, 0)}).isOverlap(curve({P(10, 0), P(10, 5)})));
    std::vector<CGeoPolyline2d> pieces;
    EXPECT_TRUE(curve({P(0, 0), P(10, 0)}).overlap(curve({P(5, 0), P(15, 0)}), pieces));
    ASSERT_EQ(pieces.size(), 1u);
    expectPoints(pieces[0].controlPoints(), {P(5, 0), P(10, 0)});
}

TEST(Spline2d, ThinningAndResampling)
{
    CGeoPolyline2d out;
    EXPECT_TRUE(curve({P(0, 0), P(2, 0)}).average(out, 0.5, 0.01, false));
    expectPoints(out.controlPoints(), {P(0, 0), P(0.5, 0), P(1, 0), P(1.5, 0), P(2, 0)});
    // A step of 0.01 is refused, and the five points left in out by the previous call are cleared.
    EXPECT_FALSE(curve({P(0, 0), P(2, 0)}).average(out, 0.01, 0.01, false));
    EXPECT_EQ(out.numControlPoints(), 0u);
    EXPECT_EQ(curve({P(0, 0), P(1, 0)}).dense(0.25).numControlPoints(), 5u);
    EXPECT_EQ(curve({P(0, 0), P(1, 0)}).dense(0.01).numControlPoints(), 0u);

    CGeoTol coarse;
    coarse.setEqualPoint(0.1);
    // The middle point is 0.05 off the chord: within 0.1 it goes, while with the finer 0.01 below
    // it stays.
    expectPoints(curve({P(0, 0), P(1, 0.05), P(2, 0)}).sparse(coarse).controlPoints(),
                 {P(0, 0), P(2, 0)});
    CGeoTol fine;
    fine.setEqualPoint(0.01);
    EXPECT_EQ(curve({P(0, 0), P(1, 0.05), P(2, 0)}).sparse(fine).numControlPoints(), 3u);
    expectPoints(
        curve({P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)}).sparse(coarse).controlPoints(),
        {P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)});

    // Deviation thinning keeps fixed points.
    const CGeoPolyline2d wiggle = curve({P(0, 0), P(1, 0.01), P(2, 0), P(3, -0.01), P(4, 0)});
    CGeoPolyline2d w = wiggle;
    EXPECT_EQ(w.sparse(0.1, true).numControlPoints(), 2u);
    // The fixed point survives along with the two ends, making three. With the last argument
    // false, no point is dropped.
    EXPECT_EQ(w.sparse({P(2, 0)}, 0.1, true).numControlPoints(), 3u);
    EXPECT_EQ(w.sparse({P(2, 0)}, 0.1, false).numControlPoints(), 5u);
}
