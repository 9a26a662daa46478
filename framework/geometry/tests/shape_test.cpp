// Planar outline elements and region vertices, checked against Eigen and
// against points sampled along each element.
#include "QnGeShape.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using V2 = Eigen::Vector2d;

V2 v2(const QnGePoint& p) { return V2(p.x, p.y); }

// Points along the element from its start to its end, from its own fields.
std::vector<V2> sample(const QnGeShape& s, int n = 4000)
{
    std::vector<V2> pts;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        if (s.B == 0.0)
            pts.emplace_back(s.x + t * s.R * std::cos(s.A), s.y + t * s.R * std::sin(s.A));
        else
            pts.emplace_back(s.x + s.R * std::cos(s.A + t * s.B),
                             s.y + s.R * std::sin(s.A + t * s.B));
    }
    return pts;
}

double cross2(const V2& a, const V2& b) { return a.x() * b.y() - a.y() * b.x(); }

void expectNear(const QnGePoint& p, double x, double y, double eps = 1e-9)
{
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
}

} // namespace

TEST(VennickShape, BulgeConstructorExamples)
{
    const QnGeShape cw(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0), M_PI / 2);
    EXPECT_EQ(cw.IsArc(), 1);
    expectNear(cw, 1, 0);
    EXPECT_NEAR(cw.R, 1.0, 1e-12);
    EXPECT_NEAR(cw.A, M_PI, 1e-12);
    EXPECT_NEAR(cw.B, -M_PI, 1e-12);
    expectNear(cw.GetStartPoint(), 0, 0);
    expectNear(cw.GetMiddlePoint(), 1, 1);
    expectNear(cw.GetEndPoint(), 2, 0);

    const QnGeShape ccw(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0), -M_PI / 2);
    EXPECT_NEAR(ccw.R, -1.0, 1e-12);
    EXPECT_NEAR(ccw.A, 0.0, 1e-12);
    EXPECT_NEAR(ccw.B, M_PI, 1e-12);
    EXPECT_NEAR(ccw.GetStartAngle(), M_PI, 1e-12);
    EXPECT_NEAR(ccw.GetR(), 1.0, 1e-12);
    expectNear(ccw.GetStartPoint(), 0, 0);
    expectNear(ccw.GetMiddlePoint(), 1, -1);
    expectNear(ccw.GetEndPoint(), 2, 0);

    // Bulge 0: a segment with the direction of ge_get_angle.
    const QnGeShape seg(QnGePoint(1, 1, 0), QnGePoint(1, -2, 0), 0.0);
    EXPECT_EQ(seg.IsLine(), 1);
    EXPECT_NEAR(seg.R, 3.0, 1e-12);
    EXPECT_NEAR(seg.A, 1.5 * M_PI, 1e-12);
    expectNear(seg.GetEndPoint(), 1, -2);
}

TEST(VennickShape, BulgeConstructorRunsFromFirstToSecondPoint)
{
    const double cases[][5] = {{0, 0, 4, 1, 0.3},   {0, 0, 4, 1, -0.3},
                               {-2, 5, 1, -1, 1.2}, {-2, 5, 1, -1, -2.5},
                               {3, 3, 3, 7, 3.0},   {1e4, -1e4, 1e4 + 2, -1e4, 0.01}};
    for (const auto& c : cases) {
        const V2 p1(c[0], c[1]), p2(c[2], c[3]);
        const double g = c[4];
        const QnGeShape s(QnGePoint(c[0], c[1], 0), QnGePoint(c[2], c[3], 0), g);
        const double eps = 1e-9 * (1 + p1.norm());
        EXPECT_NEAR((v2(s.GetStartPoint()) - p1).norm(), 0.0, eps);
        EXPECT_NEAR((v2(s.GetEndPoint()) - p2).norm(), 0.0, eps);
        // Radius chord / (2 |sin g|), sweep -2g, bulge left of the chord for g > 0.
        EXPECT_NEAR(s.GetRadius(), (p2 - p1).norm() / (2 * std::fabs(std::sin(g))), eps);
        EXPECT_NEAR(s.GetB(), -2 * g, 1e-12);
        const V2 mid = v2(s.GetMiddlePoint());
        EXPECT_NEAR((mid - V2(s.x, s.y)).norm(), s.GetRadius(), eps);
        EXPECT_EQ(cross2(p2 - p1, mid - p1) > 0, g > 0);
        // The tangent at the start is turned by g from the chord.
        const V2 tangent = sample(s, 100000)[1] - p1;
        const double turn = std::atan2(cross2(p2 - p1, tangent), (p2 - p1).dot(tangent));
        EXPECT_NEAR(turn, g, 1e-4);
    }
}

TEST(VennickShape, ThreePointArc)
{
    // Documented examples: start at the second point, sweep by side.
    const QnGeShape a(QnGePoint(1, 0, 0), QnGePoint(-1, 0, 0), QnGePoint(0, -1, 0));
    expectNear(a.GetStartPoint(), -1, 0);
    EXPECT_NEAR(a.GetB(), M_PI, 1e-12);
    const QnGeShape b(QnGePoint(1, 0, 0), QnGePoint(-1, 0, 0), QnGePoint(0, 1, 0));
    expectNear(b.GetStartPoint(), -1, 0);
    EXPECT_NEAR(b.GetB(), -M_PI, 1e-12);

    const double cases[][6] = {{0, 0, 4, 0, 2, 1},  {0, 0, 4, 0, 2, -1}, {3, 1, -2, 4, 0, 0},
                               {3, 1, -2, 4, 1, 6}, {5, 5, 6, 6, 9, 1},  {-1, 0, 1, 0, 0.3, 5}};
    for (const auto& c : cases) {
        const V2 p1(c[0], c[1]), p2(c[2], c[3]), p3(c[4], c[5]);
        const QnGeShape s(QnGePoint(c[0], c[1], 0), QnGePoint(c[2], c[3], 0),
                          QnGePoint(c[4], c[5], 0));
        ASSERT_EQ(s.IsArc(), 1);
        const V2 o(s.x, s.y);
        for (const V2& p : {p1, p2, p3})
            EXPECT_NEAR((p - o).norm(), s.GetRadius(), 1e-9);
        EXPECT_NEAR((v2(s.GetStartPoint()) - p2).norm(), 0.0, 1e-9);
        EXPECT_NEAR((v2(s.GetEndPoint()) - p1).norm(), 0.0, 1e-9);
        // The middle point lies on the swept part: some sample is next to it.
        double best = 1e300;
        for (const V2& q : sample(s))
            best = std::min(best, (q - p3).norm());
        EXPECT_LT(best, 1e-2 * s.GetRadius());
        EXPECT_EQ(s.OnShape(QnGePoint(c[4], c[5], 0), 1e-9), 1);
    }
    // Collinear points: the segment from the first to the second point.
    const QnGeShape line(QnGePoint(0, 0, 0), QnGePoint(2, 2, 0), QnGePoint(5, 5, 0));
    EXPECT_EQ(line.IsLine(), 1);
    expectNear(line.GetStartPoint(), 0, 0);
    expectNear(line.GetEndPoint(), 2, 2);
    // Coincident first and second points give a finite element, not a NaN arc.
    const QnGeShape same(QnGePoint(1, 1, 0), QnGePoint(1, 1, 0), QnGePoint(3, 0, 0));
    EXPECT_FALSE(same.IsArc());
    EXPECT_TRUE(std::isfinite(same.x) && std::isfinite(same.R));
}

TEST(VennickShape, KindsAndMeasures)
{
    struct Case {
        double r, b;
        int point, line, arc, circle;
        double len;
    };
    const Case cases[] = {{0, 0, 1, 0, 0, 0, 0},    {2, 0, 0, 1, 0, 0, 2},
                          {-2, 0, 0, 1, 0, 0, 2},   {2, 1.5, 0, 0, 1, 0, 3},
                          {2, -1.5, 0, 0, 1, 0, 3}, {2, 2 * M_PI, 0, 0, 0, 1, 4 * M_PI},
                          {-1, -7.0, 0, 0, 0, 1, 7}};
    for (const Case& c : cases) {
        const QnGeShape s(QnGePoint(1, 2, 0), c.r, 0.3, c.b);
        EXPECT_EQ(s.IsPoint(), c.point);
        EXPECT_EQ(s.IsLine(), c.line);
        EXPECT_EQ(s.IsArc(), c.arc);
        EXPECT_EQ(s.IsCircle(), c.circle);
        EXPECT_NEAR(s.GetLength(), c.len, 1e-12);
    }
    // The middle point of a circle is straight above its centre.
    expectNear(QnGeShape(QnGePoint(1, 2, 0), -3, 0.3, 2 * M_PI).GetMiddlePoint(), 1, 5);
    // Unit segment from a point in a direction.
    expectNear(QnGeShape(QnGePoint(1, 1, 0), M_PI / 2).GetEndPoint(), 1, 2);
    // Segment constructor: atan2 direction, length in space.
    const QnGeShape seg(QnGePoint(0, 0, 0), QnGePoint(-1, -1, 0));
    EXPECT_NEAR(seg.A, -3 * M_PI / 4, 1e-12);
    EXPECT_NEAR(seg.R, std::sqrt(2.0), 1e-12);
}

TEST(VennickShape, SpanCoversTheArcWhicheverWayItRuns)
{
    // The same quarter arc (centre (1,1), radius 2, from angle 0.2 to 0.2 + pi/2)
    // stored four ways.
    const QnGePoint c(1, 1, 0);
    const double a = 0.2, q = M_PI / 2;
    const QnGeShape forms[] = {QnGeShape(c, 2, a, q), QnGeShape(c, 2, a + q, -q),
                               QnGeShape(c, -2, a + M_PI, q), QnGeShape(c, -2, a + q + M_PI, -q)};
    for (const QnGeShape& s : forms) {
        double sa, ea;
        s.GetSpan(sa, ea);
        EXPECT_NEAR(sa, a, 1e-12);
        EXPECT_NEAR(ea, a + q, 1e-12);
        // Every sampled point of the element lies on the span.
        for (const V2& p : sample(s, 50)) {
            double t = std::atan2(p.y() - 1, p.x() - 1);
            if (t < 0)
                t += 2 * M_PI;
            EXPECT_GE(t, sa - 1e-9);
            EXPECT_LE(t, ea + 1e-9);
        }
    }
}

TEST(VennickShape, DistanceSideAndOnShape)
{
    const QnGeShape seg(QnGePoint(0, 0, 0), QnGePoint(4, 0, 0));
    EXPECT_NEAR(seg.Distance(QnGePoint(10, 3, 0)), 3.0, 1e-12); // to the unbounded line
    EXPECT_EQ(seg.AtLeft(QnGePoint(1, 1, 0)), 1);
    EXPECT_EQ(seg.AtLeft(QnGePoint(1, -1, 0)), 0);
    EXPECT_EQ(seg.AtLeft(QnGePoint(1, 0, 0)), 0);
    EXPECT_EQ(seg.OnShape(QnGePoint(2, 0, 0), 0.0), 0); // perpendicular test is strict
    EXPECT_EQ(seg.OnShape(QnGePoint(2, 0, 0), 1e-9), 1);
    EXPECT_EQ(seg.OnShape(QnGePoint(4.05, 0, 0), 0.1), 1); // up to tol beyond an end
    EXPECT_EQ(seg.OnShape(QnGePoint(-0.05, 0, 0), 0.1), 1);
    EXPECT_EQ(seg.OnShape(QnGePoint(4.2, 0, 0), 0.1), 0);
    EXPECT_EQ(seg.HitTest(QnGePoint(2, 0.05, 0), 0.1), 1);
    // A segment with negative R runs opposite to A.
    const QnGeShape back(QnGePoint(0, 0, 0), -4, 0.0, 0.0);
    expectNear(back.GetEndPoint(), -4, 0);
    EXPECT_EQ(back.OnShape(QnGePoint(-2, 0, 0), 1e-9), 1);
    EXPECT_EQ(back.OnShape(QnGePoint(2, 0, 0), 1e-9), 0);

    // Clockwise half circle above the x axis from (0,0) to (2,0).
    const QnGeShape cw(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0), M_PI / 2);
    EXPECT_NEAR(cw.Distance(QnGePoint(1, 3, 0)), 2.0, 1e-12);
    EXPECT_EQ(cw.OnShape(QnGePoint(1, 1, 0), 1e-9), 1);
    EXPECT_EQ(cw.OnShape(QnGePoint(1, -1, 0), 1e-9), 0);
    EXPECT_EQ(cw.OnShape(QnGePoint(1 + std::cos(0.3), std::sin(0.3), 0), 1e-9), 1);
    EXPECT_EQ(QnGeShape(QnGePoint(0, 0, 0), 1, 0, 2 * M_PI).OnShape(QnGePoint(0, -1, 0), 1e-9), 1);
}

TEST(VennickShape, OverLine)
{
    const QnGeShape vert(QnGePoint(3, -1, 0), QnGePoint(3, 1, 0));
    EXPECT_EQ(vert.OverLine(QnGePoint(0, 0, 0), 0.0, 0.0), 1); // unbounded ray
    EXPECT_EQ(vert.OverLine(QnGePoint(0, 0, 0), 0.0, 5.0), 1);
    EXPECT_EQ(vert.OverLine(QnGePoint(0, 0, 0), 0.0, 2.0), 0);  // too short
    EXPECT_EQ(vert.OverLine(QnGePoint(5, 0, 0), 0.0, -3.0), 1); // backwards from p
    EXPECT_EQ(vert.OverLine(QnGePoint(5, 0, 0), 0.0, 3.0), 0);
    EXPECT_EQ(vert.OverLine(QnGePoint(0, 5, 0), 0.0, 0.0), 0);       // passes above the segment
    EXPECT_EQ(vert.OverLine(QnGePoint(3, -5, 0), M_PI / 2, 0.0), 0); // parallel carrier
    EXPECT_EQ(vert.OverLine(QnGePoint(0, 3, 0), -M_PI / 4, 0.0), 1);
    EXPECT_EQ(QnGeShape(1.0, 1.0).OverLine(QnGePoint(0, 1, 0), 0.0, 0.0), 0); // a point

    // Arcs of the circle of radius 1 about (3, 0); the ray along +x from the
    // origin meets the circle at (2, 0) (angle pi) and (4, 0) (angle 0).
    struct Case {
        double r, a, b, length;
        int expect;
    };
    const Case arcs[] = {
        {1, M_PI / 2, M_PI, 0.0, 1},         // left half: (2, 0)
        {1, -M_PI / 2, M_PI, 0.0, 1},        // right half: (4, 0)
        {1, -M_PI / 2, M_PI, 3.0, 0},        // right half, test segment too short
        {1, 0.2, M_PI - 0.4, 0.0, 0},        // upper part, misses both
        {1, M_PI, 1.2 * M_PI, 0.0, 1},       // from pi past 2*pi: holds both crossings
        {1, 1.1 * M_PI, 1.8 * M_PI, 3.5, 0}, // holds (4,0) only, segment ends at 3.5
        {1, 1.1 * M_PI, 1.8 * M_PI, 4.5, 1},
        {1, M_PI + 0.3, -0.2, 0.0, 0}, // clockwise, below the axis on the left
        {-1, 0.1, 3.5, 0.0, 1},        // negative radius: really from pi + 0.1
        {-1, 0.1, 2.0, 0.0, 0},
    };
    for (const Case& c : arcs) {
        const QnGeShape s(QnGePoint(3, 0, 0), c.r, c.a, c.b);
        // Independent expectation: sampled points on both sides of the x axis
        // between x = 0 and the test length.
        bool crosses = false;
        const std::vector<V2> pts = sample(s, 20000);
        for (size_t i = 1; i < pts.size(); ++i) {
            const V2 &p = pts[i - 1], &q = pts[i];
            if ((p.y() <= 0) != (q.y() <= 0)) {
                const double x = p.x() + (q.x() - p.x()) * (0 - p.y()) / (q.y() - p.y());
                crosses = crosses || (x >= 0 && (c.length == 0 || x <= c.length));
            }
        }
        ASSERT_EQ(crosses, c.expect == 1) << "table entry a=" << c.a << " b=" << c.b;
        EXPECT_EQ(s.OverLine(QnGePoint(0, 0, 0), 0.0, c.length), c.expect)
            << "a=" << c.a << " b=" << c.b << " len=" << c.length;
    }
}

TEST(VennickShape, WindowAndCrossingSelection)
{
    const QnGeShape seg(QnGePoint(1, 1, 0), QnGePoint(3, 2, 0));
    // Left to right: only what lies inside entirely.
    EXPECT_EQ(seg.Contain(QnGePoint(0, 0, 0), QnGePoint(4, 3, 0)), 1);
    EXPECT_EQ(seg.Contain(QnGePoint(0, 0, 0), QnGePoint(2, 3, 0)), 0);
    // Right to left: a window cutting through the segment selects it.
    EXPECT_EQ(seg.Contain(QnGePoint(2, 0, 0), QnGePoint(0, 3, 0)), 1);
    EXPECT_EQ(seg.Contain(QnGePoint(10, 0, 0), QnGePoint(8, 3, 0)), 0);
    EXPECT_EQ(seg.Contain(QnGePoint(4, 0, 0), QnGePoint(0, 3, 0)), 1); // inside entirely

    // Upper half circle of radius 1 about (0, 0), clockwise.
    const QnGeShape arc(QnGePoint(-1, 0, 0), QnGePoint(1, 0, 0), M_PI / 2);
    EXPECT_EQ(arc.Contain(QnGePoint(-2, -0.5, 0), QnGePoint(2, 2, 0)), 1);
    EXPECT_EQ(arc.Contain(QnGePoint(0.5, 0.5, 0), QnGePoint(-0.5, 2, 0)), 1);   // cuts the top
    EXPECT_EQ(arc.Contain(QnGePoint(0.5, -2, 0), QnGePoint(-0.5, -0.5, 0)), 0); // below it
    EXPECT_EQ(arc.Contain(QnGePoint(-0.5, -2, 0), QnGePoint(0.5, 2, 0)), 0);
}

TEST(VennickShape, BoundingRectangles)
{
    auto check = [](const QnGeShape& s, const char* what) {
        QnGePoint mn(9, 9, 9), mx(9, 9, 9);
        s.GetRect(mn, mx);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const V2& p : sample(s, 200000)) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        EXPECT_NEAR(mn.x, x0, 1e-6) << what;
        EXPECT_NEAR(mn.y, y0, 1e-6) << what;
        EXPECT_NEAR(mx.x, x1, 1e-6) << what;
        EXPECT_NEAR(mx.y, y1, 1e-6) << what;
        EXPECT_EQ(mn.z, 9.0) << what; // only x and y are written
    };
    const QnGePoint o(0, 0, 0);
    check(QnGeShape(o, 1, 0, M_PI / 2), "quarter arc");
    check(QnGeShape(o, 1, 0, 2 * M_PI), "full circle");
    check(QnGeShape(QnGePoint(2, -1, 0), 3, 2.5, -2.0), "clockwise arc");
    check(QnGeShape(QnGePoint(2, -1, 0), -3, 5.0, 4.0), "negative radius");
    check(QnGeShape(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0), M_PI / 2), "bulge arc");
    check(QnGeShape(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0), -2.8), "long bulge arc");
    check(QnGeShape(QnGePoint(1, 5, 0), QnGePoint(-3, 2, 0)), "segment");
    QnGePoint mn, mx;
    QnGeShape(o, 1, 0, M_PI / 2).GetRect(mn, mx);
    expectNear(mn, 0, 0);
    expectNear(mx, 1, 1);
}

TEST(VennickShape, IntersectionTestsAndPoints)
{
    const QnGePoint o(0, 0, 0);
    QnGePoint out[2];
    // Segments crossing in an X.
    const QnGeShape s1(QnGePoint(0, 0, 0), QnGePoint(2, 2, 0)),
        s2(QnGePoint(0, 2, 0), QnGePoint(2, 0, 0));
    EXPECT_EQ(s1.Intersect(s2, 1e-9), 1);
    ASSERT_EQ(s1.Intersect(s2, out, 0, 0), 1);
    expectNear(out[0], 1, 1);
    // Collinear overlap: -1; unbounded lines meeting beyond the segments.
    EXPECT_EQ(QnGeShape(QnGePoint(0, 0, 0), QnGePoint(4, 0, 0))
                  .Intersect(QnGeShape(QnGePoint(2, 0, 0), QnGePoint(6, 0, 0)), out, 0, 0),
              -1);
    const QnGeShape a1(QnGePoint(0, 0, 0), QnGePoint(1, 0, 0)),
        a2(QnGePoint(3, 1, 0), QnGePoint(3, 2, 0));
    EXPECT_EQ(a1.Intersect(a2, out, 0, 0), 0);
    ASSERT_EQ(a1.Intersect(a2, out, 1, 1), 1);
    expectNear(out[0], 3, 0);
    // First unbounded, second bounded: (3, 0) is not on the second segment.
    EXPECT_EQ(a1.Intersect(a2, out, 1, 0), 0);
    EXPECT_EQ(a1.Intersect(QnGeShape(QnGePoint(3, -1, 0), QnGePoint(3, 2, 0)), out, 1, 0), 1);
    // A point takes part in no intersection.
    EXPECT_EQ(QnGeShape(1.0, 1.0).Intersect(s1, 1e-3), 0);
    EXPECT_EQ(s1.Intersect(QnGeShape(1.0, 1.0), out, 0, 0), 0);

    // Two counter-clockwise arcs meeting in two points.
    const QnGeShape c1(o, 2, -M_PI / 2, M_PI), c2(QnGePoint(3, 0, 0), 2, M_PI / 2, M_PI);
    EXPECT_EQ(c1.Intersect(c2, 1e-9), 1);
    ASSERT_EQ(c1.Intersect(c2, out, 0, 0), 2);
    const double h = std::sqrt(1.75);
    EXPECT_NEAR(out[0].x, 1.5, 1e-9);
    EXPECT_NEAR(out[1].x, 1.5, 1e-9);
    EXPECT_NEAR(std::fabs(out[0].y), h, 1e-9);
    EXPECT_NEAR(out[0].y, -out[1].y, 1e-9);

    // A clockwise arc is tested where it really runs: the upper half circle of
    // radius 1 about (1, 0), stored clockwise, meets a vertical segment above
    // the x axis and not one below it.
    const QnGeShape cw(QnGePoint(0, 0, 0), QnGePoint(2, 0, 0), M_PI / 2);
    const QnGeShape up(QnGePoint(1, 0.5, 0), QnGePoint(1, 2, 0));
    const QnGeShape down(QnGePoint(1, -2, 0), QnGePoint(1, -0.5, 0));
    EXPECT_EQ(cw.Intersect(up, 1e-9), 1);
    EXPECT_EQ(up.Intersect(cw, 1e-9), 1);
    EXPECT_EQ(cw.Intersect(down, 1e-9), 0);
    ASSERT_EQ(cw.Intersect(up, out, 0, 0), 1);
    expectNear(out[0], 1, 1);
    EXPECT_EQ(down.Intersect(cw, out, 0, 0), 0);
    // Clockwise arcs against a circle about (1, 1.5) of radius 1, which meets
    // the circle about (1, 0) only above the x axis.
    const QnGeShape cwLow(QnGePoint(2, 0, 0), QnGePoint(0, 0, 0), M_PI / 2); // lower half
    const QnGeShape ring(QnGePoint(1, 1.5, 0), 1, 0, 2 * M_PI);
    EXPECT_EQ(cw.Intersect(ring, 1e-9), 1);
    EXPECT_EQ(cwLow.Intersect(ring, 1e-9), 0);
    EXPECT_EQ(cwLow.Intersect(ring, out, 0, 0), 0);
    ASSERT_EQ(cw.Intersect(ring, out, 0, 0), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::hypot(out[i].x - 1, out[i].y), 1.0, 1e-9);
        EXPECT_NEAR(std::hypot(out[i].x - 1, out[i].y - 1.5), 1.0, 1e-9);
        EXPECT_GT(out[i].y, 0.0);
    }
    // Two arcs of one circle that overlap along a stretch.
    EXPECT_EQ(QnGeShape(o, 1, 0, 2).Intersect(QnGeShape(o, 1, 1, 2), out, 0, 0), -1);
}

TEST(VennickShape, ParallelCopiesAndSimilarity)
{
    const QnGeShape seg(QnGePoint(0, 0, 0), QnGePoint(4, 0, 0));
    const QnGeShape right = seg.VertMove(1.0);
    expectNear(right.GetStartPoint(), 0, -1);
    expectNear(right.GetEndPoint(), 4, -1);
    expectNear(seg.VertMove(-2.0).GetStartPoint(), 0, 2);
    expectNear(seg, 0, 0); // the element itself is unchanged
    const QnGeShape arc(QnGePoint(1, 1, 0), 2, 0, 1);
    EXPECT_NEAR(arc.VertMove(0.5).R, 2.5, 1e-12);
    EXPECT_NEAR(QnGeShape(QnGePoint(1, 1, 0), -2, 0, 1).VertMove(0.5).R, -1.5, 1e-12);

    for (double tol : {0.0, 1e-9, 0.5}) {
        EXPECT_EQ(seg.Similar(seg, tol), 1);
        EXPECT_EQ(arc.Similar(arc, tol), 1);
    }
    EXPECT_EQ(arc.Similar(QnGeShape(QnGePoint(1, 1, 0), 2, 0.1, 1), 1e-3), 0);
    EXPECT_EQ(arc.Similar(QnGeShape(QnGePoint(1, 1, 0), 2.1, 0, 1), 1e-3), 0);
    EXPECT_EQ(arc.Similar(QnGeShape(QnGePoint(1, 1, 0), 2, 0, 1.1), 1e-3), 0);
    EXPECT_EQ(arc.Similar(QnGeShape(QnGePoint(1.1, 1, 0), 2, 0, 1), 1e-3), 0);
}

TEST(VennickShape, TransformsMoveTheWholeElement)
{
    const QnGeShape shapes[] = {QnGeShape(QnGePoint(1, 2, 0), QnGePoint(4, -1, 0)),
                                QnGeShape(QnGePoint(1, 2, 0), QnGePoint(4, -1, 0), 0.7),
                                QnGeShape(QnGePoint(1, 2, 0), QnGePoint(4, -1, 0), -1.1)};
    const V2 c(0.5, -3);
    const double a = 0.9;
    const Eigen::Rotation2Dd rot(a);
    for (const QnGeShape& s0 : shapes) {
        QnGeShape s(s0);
        s.Rotate(QnGePoint(c.x(), c.y(), 0), a);
        EXPECT_NEAR((v2(s.GetStartPoint()) - (c + rot * (v2(s0.GetStartPoint()) - c))).norm(), 0,
                    1e-9);
        EXPECT_NEAR((v2(s.GetEndPoint()) - (c + rot * (v2(s0.GetEndPoint()) - c))).norm(), 0, 1e-9);

        // Mirror in the line through (0, 1) and (2, 3): reflection matrix I - 2nn^T.
        QnGeShape m(s0);
        const V2 l1(0, 1), l2(2, 3);
        m.Mirror(QnGePoint(l1.x(), l1.y(), 0), QnGePoint(l2.x(), l2.y(), 0));
        const V2 n = V2(-(l2 - l1).y(), (l2 - l1).x()).normalized();
        const Eigen::Matrix2d refl = Eigen::Matrix2d::Identity() - 2 * n * n.transpose();
        for (auto get :
             {&QnGeShape::GetStartPoint, &QnGeShape::GetMiddlePoint, &QnGeShape::GetEndPoint}) {
            const V2 ref = l1 + refl * (v2((s0.*get)()) - l1);
            EXPECT_NEAR((v2((m.*get)()) - ref).norm(), 0.0, 1e-9);
        }

        QnGeShape st(s0);
        st.Stretch(QnGePoint(c.x(), c.y(), 0), 2.5);
        EXPECT_NEAR((v2(st.GetStartPoint()) - (c + 2.5 * (v2(s0.GetStartPoint()) - c))).norm(), 0,
                    1e-9);
        EXPECT_NEAR((v2(st.GetEndPoint()) - (c + 2.5 * (v2(s0.GetEndPoint()) - c))).norm(), 0,
                    1e-9);

        QnGeShape off(s0);
        off.Offset(QnGePoint(3, 4, 0));
        EXPECT_NEAR((v2(off.GetEndPoint()) - (v2(s0.GetEndPoint()) + V2(3, 4))).norm(), 0, 1e-9);
    }
    // SetA and SetR keep the real start angle and the sign of R.
    QnGeShape neg(QnGePoint(0, 0, 0), -2, 0.0, 1.0);
    neg.SetA(0.5);
    // Angles are not normalised: compare directions.
    EXPECT_NEAR(std::cos(neg.GetStartAngle()), std::cos(0.5), 1e-12);
    EXPECT_NEAR(std::sin(neg.GetStartAngle()), std::sin(0.5), 1e-12);
    expectNear(neg.GetStartPoint(), 2 * std::cos(0.5), 2 * std::sin(0.5));
    neg.SetR(3);
    EXPECT_EQ(neg.R, -3.0);
    EXPECT_EQ(neg.GetR(), 3.0);
    neg.SetB(-0.25);
    EXPECT_EQ(neg.GetB(), -0.25);
    EXPECT_NEAR(std::cos(neg.GetEndAngle()), std::cos(0.25), 1e-12);
    EXPECT_NEAR(std::sin(neg.GetEndAngle()), std::sin(0.25), 1e-12);
}

TEST(VennickShape, RegionVertex)
{
    QnGeShoot v(2, 3, 0.5);
    EXPECT_EQ(v.x, 2.0);
    EXPECT_EQ(v.z, 0.0);
    EXPECT_EQ(v.IsArc(), 1);
    EXPECT_EQ(v.IsLine(), 0);
    EXPECT_EQ(v.IsCircle(), 0);
    v.dData[3] = 7.5;
    v.nData[9] = -4;
    const QnGeShoot copy(v);
    EXPECT_EQ(copy.dData[3], 7.5);
    EXPECT_EQ(copy.nData[9], -4);
    QnGeShoot assigned;
    EXPECT_EQ(assigned.IsLine(), 1);
    assigned = v;
    EXPECT_EQ(assigned.GetC(), 0.5);
    EXPECT_EQ(assigned.nData[9], -4);
    assigned.SetC(-(2 * M_PI));
    EXPECT_EQ(assigned.IsCircle(), 1);
    const QnGeShoot fromPoint(QnGePoint(1, 1, 5), 0.0);
    EXPECT_EQ(fromPoint.z, 0.0);
    EXPECT_EQ(fromPoint.IsLine(), 1);
}
