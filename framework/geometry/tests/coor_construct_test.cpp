// Screen/world mapping and the construction points of planar drawing,
// checked against the documented cases and against hand-derived geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "QnGeCoor.h"
#include "QnGeRegion.h"
#include "ge_construct.h"

namespace {

// The sine of 60 degrees, about 0.866. It is the height of the tangent and crossing points in the
// unit-circle cases below.
const double kS3 = std::sqrt(3.0) / 2.0;

QnGePoint P(double x, double y, double z = 0.0) { return QnGePoint(x, y, z); }

// A view whose float device mapping is the plain figure point, for the
// ortho point in a 3D view: a plan turned by 30 degrees.
class PlanView : public QnGeCoor {
public:
    // The base class version returns zeros, as the placeholder test checks, so GetOrthoPointZ
    // needs this override to have screen directions to compare.
    QnGePoint FPtoDPF(const QnGePoint& p) const override
    {
        // World x is drawn along (0.866, 0.5), world y along (-0.5, 0.866) and world z along (0,
        // 0.5).
        const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
        // x to the right, y up; z drawn straight up the screen.
        return QnGePoint(c * p.x - s * p.y, s * p.x + c * p.y + 0.5 * p.z, 0.0);
    }
};

} // namespace

// ------------------------------------------------------------- coordinate map

TEST(CoorTest, DeviceRoundingAndPlanarMapping)
{
    QnGeCoor def;
    // Without the reverse flag device y is the negated figure y. Half is added and the fraction
    // cut off: -4.7 + 0.5 = -4.2 gives -4.
    CPoint d = def.FP2toDP(P(3.2, 4.7));
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, -4);

    // The arguments are the origin, the scale and the reverse flag. The origin's z of 7 is
    // dropped.
    QnGeCoor c(P(100, 200, 7), 10.0, 1);
    EXPECT_EQ(c.GetOrigin().z, 0.0);
    d = c.FP2toDP(P(101.25, 199));
    // (101.25 - 100) * 10 = 12.5, and adding 0.5 gives 13. The way back yields 13 / 10 + 100 =
    // 101.3, so a round trip through whole pixels does not restore the input.
    EXPECT_EQ(d.x, 13);
    EXPECT_EQ(d.y, 10);
    const QnGePoint back = c.DPtoFP(CPoint(13, 10));
    EXPECT_NEAR(back.x, 101.3, 1e-12);
    EXPECT_NEAR(back.y, 199.0, 1e-12);
    c.SetReverse(0x100); // only the low byte is kept
    EXPECT_EQ(c.IsReverseY(), 0);
    d = c.FP2toDP(P(101.25, 199));
    // With the flag cleared y is negative: -10 + 0.5 = -9.5 is cut to -9, where the reversed
    // mapping gave 10.
    EXPECT_EQ(d.y, -9);

    struct Case {
        double v;
        int n;
    };
    // Cutting toward zero after adding 0.5 makes negative values uneven: -1.2 becomes -0.7 and
    // then 0, and -2.5 becomes exactly -2.
    const Case rounding[] = {{2.4, 2}, {2.5, 3}, {-0.7, 0}, {-1.2, 0}, {-1.6, -1}, {-2.5, -2}};
    QnGeCoor plain(P(0, 0), 1.0, 0);
    for (const Case& r : rounding)
        EXPECT_EQ(plain.FP2toDP(P(r.v, 0)).x, r.n) << r.v;
    // Far beyond the device range: clamped, not undefined.
    EXPECT_EQ(plain.FP2toDP(P(1e300, 0)).x, INT32_MAX / 2);
    // NaN is false in comparisons with both limits, and converting it to int is undefined in C++,
    // so it needs a defined result of its own.
    EXPECT_EQ(plain.FP2toDP(P(std::nan(""), 0)).x, 0);

    QnGeCoor ten(P(0, 0), 10.0, 1);
    EXPECT_EQ(ten.FPtoDP(2.5), 25.0);
    EXPECT_EQ(ten.DPtoFP(25), 2.5);
}

TEST(CoorTest, RectanglesProjectionAndInverseProjection)
{
    QnGeCoor up(P(0, 0), 1.0, 0), rev(P(0, 0), 1.0, 1);
    // Top takes the figure's ymax, so top is numerically above bottom while y points up.
    CRect r = up.FPtoDP(QnGeRect(0, 0, 10, 5));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 0);
    r = rev.FPtoDP(QnGeRect(0, 0, 10, 5));
    // Reversed, ymax becomes -5 + 0.5 = -4.5, cut to -4. Mapping back therefore gives a ymax of 4,
    // one unit short of the original 5.
    EXPECT_EQ(r.top, -4);
    const QnGeRect fr = rev.DPtoFP(CRect(0, -4, 10, 0));
    EXPECT_EQ(fr.xmax, 10.0);
    EXPECT_EQ(fr.ymax, 4.0);

    // Built from an origin: an elevation; the default object: a plan.
    QnGeCoor elev(P(0, 0), 1.0, 0);
    // An elevation ignores y and draws z as the height, so (1,2,5) lands where the planar point
    // (1,5) does.
    const CPoint e = elev.FPtoDP(P(1, 2, 5));
    const CPoint e2 = elev.FP2toDP(P(1, 5));
    EXPECT_EQ(e.x, e2.x);
    EXPECT_EQ(e.y, e2.y);
    QnGeCoor plan;
    const QnGePoint pt = plan.PointTouYing(P(1, 2, 5));
    EXPECT_NEAR(pt.x, 1.0, 1e-12);
    EXPECT_NEAR(pt.y, 2.0, 1e-6);

    double X, Y, Z;
    // With both angles zero the second screen coordinate becomes Z, as in an elevation. With the
    // second angle at 90 degrees it becomes Y, as in a plan.
    plan.FanTouYing2Dto3D(3, 4, 0, 0, X, Y, Z);
    EXPECT_EQ(X, 3.0);
    EXPECT_EQ(Y, 0.0);
    EXPECT_EQ(Z, 4.0);
    plan.FanTouYing2Dto3D(3, 4, 0, M_PI / 2, X, Y, Z);
    EXPECT_NEAR(X, 3.0, 1e-12);
    EXPECT_NEAR(Y, 4.0, 1e-12);
    EXPECT_EQ(Z, 0.0);
    // The inverse undoes a turned plan projection.
    double u, v;
    // The point has Z = 0 because two screen numbers cannot carry a third free coordinate back.
    plan.TouYing3Dto2D(1.5, -2.0, 0.0, 0.7, 1.2, u, v);
    plan.FanTouYing2Dto3D(u, v, 0.7, 1.2, X, Y, Z);
    EXPECT_NEAR(X, 1.5, 1e-12);
    EXPECT_NEAR(Y, -2.0, 1e-12);
    const QnGePoint p3 = plan.DPtoFP3(CPoint(5, 7));
    EXPECT_NEAR(p3.x, 5.0, 1e-6);
    EXPECT_NEAR(p3.y, -7.0, 1e-6);
}

TEST(CoorTest, ViewportNormalisingAndPlaceholders)
{
    QnGeCoor c;
    c.SetViewport(CRect(0, 0, 800, 600));
    EXPECT_EQ(c.getXnormalized(0), -1.0);
    // x runs from -1 at the left to 1 at the right: 400 of 800 is the middle, 0. y is flipped, so
    // the bottom row 600 gives -1 and the top row 0 gives 1.
    EXPECT_EQ(c.getXnormalized(400), 0.0);
    EXPECT_EQ(c.getXnormalized(800), 1.0);
    EXPECT_EQ(c.getYnormalized(600), -1.0);
    EXPECT_EQ(c.getYnormalized(0), 1.0);
    QnGeCoor copy(c);
    EXPECT_EQ(copy.GetViewport().right, 800);

    // The base class conversions from here on yield zeros whatever the input, so nonzero arguments
    // are passed to tell zeros from an echo.
    const QnGePoint z = c.WPtoFP(P(5, 6, 7));
    EXPECT_EQ(z.x, 0.0);
    EXPECT_EQ(c.FPtoDPF(P(5, 6)).y, 0.0);
    EXPECT_EQ(c.WPtoDPF(P(5, 6)).x, 0.0);
    EXPECT_EQ(c.WPtoDP(P(5, 6)).x, 0);
    EXPECT_EQ(c.FPtoDPF(QnGeRect(1, 2, 3, 4)).xmax, 0.0);
    EXPECT_EQ(c.DPtoFP(tagRECT{1, 2, 3, 4}).xmax, 0.0);
    QnGeRegion reg;
    // Starts at (1,1,1) to show that the point form of FPtoWP returns 0 without writing its
    // output.
    QnGePoint out(1, 1, 1);
    EXPECT_EQ(c.FPtoWP(QnGeRect(0, 0, 1, 1), QnGePlane(), reg), 0);
    EXPECT_EQ(reg.GetSize(), 0);
    EXPECT_EQ(c.FPtoWP(P(1, 2), QnGePlane(), out), 0);
    EXPECT_EQ(out.x, 1.0);
}

// ----------------------------------------------------------- construction

TEST(ConstructTest, SegmentsRaysAndFeet)
{
    // The 9s are markers: a miss must leave x and y as they were.
    double x = 9, y = 9;
    EXPECT_EQ(GetInterPoint_LineSection_LineSection(0, 0, 2, 0, 1, -1, 1, 1, x, y), 1);
    EXPECT_NEAR(x, 1.0, 1e-15);
    EXPECT_NEAR(y, 0.0, 1e-15);
    x = 9;
    EXPECT_EQ(GetInterPoint_LineSection_LineSection(0, 0, 2, 0, 3, -1, 3, 1, x, y), 0);
    EXPECT_EQ(x, 9.0);
    // The second segment starts on the first one, and such a touch at an end counts as a meeting.
    EXPECT_EQ(GetInterPoint_LineSection_LineSection(0, 0, 2, 0, 1, 0, 1, 1, x, y), 1);
    EXPECT_EQ(GetInterPoint_LineSection_LineSection(0, 0, 2, 0, 0, 1, 2, 1, x, y), 0); // parallel

    EXPECT_EQ(TestPointOnRay(0, 0, 1, 1, 2, 2, 0.01), 1);
    EXPECT_EQ(TestPointOnRay(0, 0, 1, 1, -1, -1, 0.01), 0);
    // (2, 2.1) is about 0.07 off the ray's line, well over the 0.01 tolerance. The start point
    // itself counts as on the ray.
    EXPECT_EQ(TestPointOnRay(0, 0, 1, 1, 2, 2.1, 0.01), 0);
    EXPECT_EQ(TestPointOnRay(0, 0, 1, 1, 0, 0, 0.01), 1);

    // The z of 3 must survive, since the foot is computed in x and y and written there alone.
    QnGePoint foot(7, 7, 3);
    GetPerpendicularPointToLine(0, 0, 2, 0, 1, 5, foot);
    EXPECT_NEAR(foot.x, 1.0, 1e-15);
    EXPECT_NEAR(foot.y, 0.0, 1e-15);
    EXPECT_EQ(foot.z, 3.0);
    foot = P(7, 7);
    // The foot would be at x = 1, outside 2 to 4, so the call returns 0 and leaves the point
    // alone.
    EXPECT_EQ(GetPerpendicularPointToLineSection(2, 0, 4, 0, 1, 5, foot), 0);
    EXPECT_EQ(foot.x, 7.0);
    // A foot 0.0005 before the start is still accepted, and it is returned where it falls rather
    // than moved to the segment's end.
    EXPECT_EQ(GetPerpendicularPointToLineSection(2, 0, 4, 0, 1.9995, 5, foot), 1);
    EXPECT_NEAR(foot.x, 1.9995, 1e-12);
}

TEST(ConstructTest, PerpendicularAndTangentPointsOfCircles)
{
    // n starts at a wrong count, so a call that fails to set it is noticed.
    int n = 5;
    double xs[2], ys[2];
    // (3,4) is 5 from the centre, so its direction (0.6, 0.8) times the radius 2 gives (1.2, 1.6).
    // The near point comes first and the opposite one second.
    EXPECT_EQ(GetPerpendicularPointToCircle(0, 0, 2, 3, 4, n, xs, ys), 1);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(xs[0], 1.2, 1e-12);
    EXPECT_NEAR(ys[0], 1.6, 1e-12);
    EXPECT_NEAR(xs[1], -1.2, 1e-12);
    EXPECT_NEAR(ys[1], -1.6, 1e-12);
    n = 5;
    // From the centre itself there is no direction to follow, so no point is reported and n
    // becomes 0.
    EXPECT_EQ(GetPerpendicularPointToCircle(0, 0, 2, 0, 0, n, xs, ys), 0);
    EXPECT_EQ(n, 0);
    // The two candidates lie at about 53 and 233 degrees. The arc from 0 to 90 keeps the first,
    // while the arc from 180 to 216 below holds neither.
    EXPECT_EQ(GetPerpendicularPointToArc(0, 0, 2, 0, M_PI / 2, 3, 4, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(xs[0], 1.2, 1e-12);
    EXPECT_EQ(GetPerpendicularPointToArc(0, 0, 2, M_PI, 1.2 * M_PI, 3, 4, n, xs, ys), 0);

    // The touching radius makes an angle of acos(1/2) = 60 degrees with the direction to the point
    // (2,0), which gives (0.5, 0.866) and its mirror image.
    EXPECT_EQ(GetTangentPointCircleLine(0, 0, 1, 2, 0, n, xs, ys), 1);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(xs[0], 0.5, 1e-12);
    EXPECT_NEAR(ys[0], kS3, 1e-12);
    EXPECT_NEAR(xs[1], 0.5, 1e-12);
    EXPECT_NEAR(ys[1], -kS3, 1e-12);
    EXPECT_EQ(GetTangentPointCircleLine(0, 0, 1, 0.5, 0, n, xs, ys), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(GetTangentPointCircleLine(0, 0, -1, 2, 0, n, xs, ys), 0);
    // Random outside points: each tangent point is on the circle and the
    // radius there is perpendicular to the line from P.
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int i = 0; i < 200; ++i) {
        const double cx = u(rng), cy = u(rng), r = 1 + std::fabs(u(rng)) / 2, px = u(rng) * 3,
                     py = u(rng) * 3;
        // Points inside the circle have no tangent, and close to it the two tangent points nearly
        // merge, so both are skipped.
        if (std::hypot(px - cx, py - cy) <= r * 1.01)
            continue;
        ASSERT_EQ(GetTangentPointCircleLine(cx, cy, r, px, py, n, xs, ys), 1);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(std::hypot(xs[k] - cx, ys[k] - cy), r, 1e-9);
            EXPECT_NEAR((xs[k] - cx) * (px - xs[k]) + (ys[k] - cy) * (py - ys[k]), 0, 1e-8);
        }
        // The first lies left of the direction from the centre to P.
        EXPECT_GT((px - cx) * (ys[0] - cy) - (py - cy) * (xs[0] - cx), 0);
    }
    // Of the tangent points at 60 and -60 degrees, the arc from 0 to 180 holds the first.
    EXPECT_EQ(GetTangentPointArcLine(0, 0, 1, 0, M_PI, 2, 0, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_GT(ys[0], 0);
}

TEST(ConstructTest, LinesSegmentsArcsAndCircles)
{
    int n;
    double xs[2], ys[2];
    // The first result is the one further along from the line's first point to its second, here x
    // = 1 before x = -1.
    EXPECT_EQ(GetInterPoint_LineCircle(-2, 0, 2, 0, 0, 0, 1, n, xs, ys), 1);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(xs[0], 1, 1e-15);
    EXPECT_NEAR(xs[1], -1, 1e-15);
    // A line that just touches the circle reports one point, not the same point twice.
    EXPECT_EQ(GetInterPoint_LineCircle(-2, 1, 2, 1, 0, 0, 1, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(xs[0], 0, 1e-15);
    EXPECT_NEAR(ys[0], 1, 1e-15);
    EXPECT_EQ(GetInterPoint_LineCircle(-2, 3, 2, 3, 0, 0, 1, n, xs, ys), 0);
    // The segment starts at the centre, so the crossing at x = -1 is off it and drops out.
    EXPECT_EQ(GetInterPoint_LineSection_Circle(0, 0, 2, 0, 0, 0, 1, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(xs[0], 1, 1e-15);
    EXPECT_EQ(
        GetInterPoint_LineSection_Arc(-2, 0, 2, 0, 0, 0, 1, M_PI / 2, 3 * M_PI / 2, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(xs[0], -1, 1e-15);
    // An arc that passes angle 0 (start above end).
    EXPECT_EQ(
        GetInterPoint_LineSection_Arc(-2, 0, 2, 0, 0, 0, 1, 1.5 * M_PI, 0.5 * M_PI, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(xs[0], 1, 1e-15);

    // Unit circles one apart cross at x = 0.5, where y is the root of 1 - 0.25. The upper point
    // comes first.
    EXPECT_EQ(GetInterSection_Circle_Circle(0, 0, 1, 1, 0, 1, n, xs, ys), 1);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(xs[0], 0.5, 1e-12);
    EXPECT_NEAR(ys[0], kS3, 1e-12);
    EXPECT_NEAR(ys[1], -kS3, 1e-12);
    EXPECT_EQ(GetInterSection_Circle_Circle(0, 0, 1, 2, 0, 1, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(xs[0], 1, 1e-12);
    // Touching from inside: the centre distance 1 equals 2 - 1, so the circles share the single
    // point (2,0).
    EXPECT_EQ(GetInterSection_Circle_Circle(0, 0, 2, 1, 0, 1, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(xs[0], 2, 1e-12);
    EXPECT_EQ(GetInterSection_Circle_Circle(0, 0, 1, 0, 0, 2, n, xs, ys), 0);
    EXPECT_EQ(GetInterSection_Circle_Circle(0, 0, 1, 5, 0, 1, n, xs, ys), 0);
    // Random pairs: both points lie on both circles.
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-5, 5);
    for (int i = 0; i < 300; ++i) {
        const double x1 = u(rng), y1 = u(rng), x2 = u(rng), y2 = u(rng);
        const double d = std::hypot(x2 - x1, y2 - y1);
        const double r1 = 0.2 + std::fabs(u(rng)), r2 = 0.2 + std::fabs(u(rng));
        const bool meet = d < r1 + r2 - 1e-3 && d > std::fabs(r1 - r2) + 1e-3;
        EXPECT_EQ(GetInterSection_Circle_Circle(x1, y1, r1, x2, y2, r2, n, xs, ys), meet ? 1 : 0);
        if (!meet)
            continue;
        ASSERT_EQ(n, 2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(std::hypot(xs[k] - x1, ys[k] - y1), r1, 1e-9);
            EXPECT_NEAR(std::hypot(xs[k] - x2, ys[k] - y2), r2, 1e-9);
        }
    }
    // The full circles cross at 60 and -60 degrees as seen from the first centre, and the arc from
    // 0 to 90 keeps the upper one.
    EXPECT_EQ(GetInterSection_Arc_Circle(0, 0, 1, 0, M_PI / 2, 1, 0, 1, n, xs, ys), 1);
    ASSERT_EQ(n, 1);
    EXPECT_GT(ys[0], 0);
    // Seen from the second centre the upper crossing lies at 120 degrees. An arc from 180 to 270
    // misses it, and the one from 90 to 180 below holds it.
    EXPECT_EQ(GetInterSection_Arc_Arc(0, 0, 1, 0, M_PI / 2, 1, 0, 1, M_PI, 1.5 * M_PI, n, xs, ys),
              0);
    EXPECT_EQ(GetInterSection_Arc_Arc(0, 0, 1, 0, M_PI / 2, 1, 0, 1, M_PI / 2, M_PI, n, xs, ys), 1);
}

TEST(ConstructTest, AnglesCommonValuesAndOrthoPoints)
{
    // These angles are in degrees, and the end may pass 360: 10 matches because 370 is the same
    // direction.
    EXPECT_EQ(TestAngleInArc(10, 350, 370), 1);
    EXPECT_EQ(TestAngleInArc(355, 350, 370), 1);
    EXPECT_EQ(TestAngleInArc(90, 0, 80), 0);
    // An angle 0.005 beyond the end still passes, so the test has a small tolerance.
    EXPECT_EQ(TestAngleInArc(80.005, 0, 80), 1);

    // Both pairs agree within 0.1, 1 with 0.98 and 2 with 2.05. The result is the value from the
    // first array, so 1.0 and not 0.98.
    double a[2] = {1, 2}, b[2] = {2.05, 0.98}, out = -1;
    EXPECT_EQ(FindCommonValue(a, 2, b, 2, out, 0.1), 1);
    EXPECT_EQ(out, 1.0);
    double c[1] = {7};
    out = -1;
    EXPECT_EQ(FindCommonValue(a, 2, c, 1, out, 0.1), 0);
    EXPECT_EQ(out, -1.0);

    // The axis with the larger offset keeps the target's coordinate, and the other comes from the
    // base point: offsets 5 and 1 give (5,0). z also comes from the base.
    QnGePoint o = GetOrthoPoint(P(0, 0), P(5, 1));
    EXPECT_EQ(o.x, 5.0);
    EXPECT_EQ(o.y, 0.0);
    o = GetOrthoPoint(P(0, 0), P(1, 5));
    EXPECT_EQ(o.x, 0.0);
    EXPECT_EQ(o.y, 5.0);
    o = GetOrthoPoint(P(0, 0), P(-5, 1));
    EXPECT_EQ(o.x, -5.0);
    o = GetOrthoPoint(P(0, 0, 3), P(1, -5));
    EXPECT_EQ(o.y, -5.0);
    EXPECT_EQ(o.z, 3.0);

    PlanView view;
    // The first target is drawn at about (-0.27, 1.96), almost straight up, so the z axis wins.
    // The second is offset by about (2.50, 1.67), some 34 degrees, close to the x axis drawn at
    // 30.
    QnGePoint z;
    // Towards screen up: the z axis (drawn straight up), 2.
    EXPECT_EQ(GetOrthoPointZ(&view, QnGePlane(), P(0, 0, 0), P(-0.25, 0.1, 4), z), 2);
    EXPECT_EQ(z.x, 0.0);
    EXPECT_GT(z.z, 0.0);
    // Along the turned x axis: 1 with the x offset.
    EXPECT_EQ(GetOrthoPointZ(&view, QnGePlane(), P(1, 1, 1), P(4, 1.2, 1), z), 1);
    EXPECT_EQ(z.x, 4.0);
    EXPECT_EQ(z.y, 1.0);
    EXPECT_EQ(z.z, 1.0);
}
