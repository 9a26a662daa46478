// Planar predicates and triangle planes, checked against hand computations
// and against CGAL's exact predicates on seeded random input.
#include "GeoPredicates.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace Vask;
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using KPoint = K::Point_2;

namespace {

int cgalInCircle(const KPoint& a, const KPoint& b, const KPoint& c, const KPoint& p)
{
    if (CGAL::collinear(a, b, c))
        return -1;
    switch (CGAL::side_of_bounded_circle(a, b, c, p)) {
    case CGAL::ON_BOUNDED_SIDE:
        return 1;
    case CGAL::ON_BOUNDARY:
        return 0;
    default:
        return -1;
    }
}

// The in-circle sign as the plain double formula gives it, for showing that
// the near-degenerate sets below really need more than double precision.
int naiveInCircle(double px, double py, double x1, double y1, double x2, double y2, double x3,
                  double y3)
{
    double t = x1 * y2 + x2 * y3 + y1 * x3 - y1 * x2 - y2 * x3 - x1 * y3;
    if (t == 0.0)
        return -1;
    double ax = x1 - px, ay = y1 - py, bx = x2 - px, by = y2 - py, cx = x3 - px, cy = y3 - py;
    double d = (bx * bx + by * by) * (cx * ay - cy * ax) +
               (cy * bx - cx * by) * (ax * ax + ay * ay) +
               (cx * cx + cy * cy) * (by * ax - bx * ay);
    if (d == 0.0)
        return 0;
    return (d > 0) == (t > 0) ? 1 : -1;
}

} // namespace

TEST(PlanarMeasures, DirectionAngleAndPointSegmentDistance)
{
    struct AngleCase {
        double x2, y2, expected;
    };
    const AngleCase angles[] = {
        {1, 0, 0.0},           {1, 1, M_PI / 4},      {0, 1, M_PI / 2},
        {-1, 1, 3 * M_PI / 4}, {-1, 0, M_PI},         {-1, -1, 5 * M_PI / 4},
        {0, -1, 3 * M_PI / 2}, {1, -1, 7 * M_PI / 4}, {0, 0, M_PI / 2}, // equal points
    };
    for (const AngleCase& c : angles)
        EXPECT_NEAR(directionAngle2d(0, 0, c.x2, c.y2), c.expected, 1e-15) << c.x2 << "," << c.y2;

    struct DistCase {
        double px, py, ax, ay, bx, by, expected;
    };
    const DistCase dists[] = {
        {2, 1, 0, 0, 1, 0, std::sqrt(2.0)},  // beyond B
        {0.5, 1, 0, 0, 1, 0, 1.0},           // beside the segment
        {-1, 0, 0, 0, 1, 0, 1.0},            // before A
        {1, 1, 0, 0, 2, 2, 0.0},             // on a diagonal segment
        {0, 2, 0, 0, 2, 2, std::sqrt(2.0)},  // square to a diagonal segment
        {3, 4, 1, 1, 1, 1, std::sqrt(13.0)}, // degenerate segment
        {2, -2, 4, 0, 0, 0, 2.0},            // reversed direction, beside
    };
    for (const DistCase& c : dists)
        EXPECT_NEAR(distancePointSegment2d(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.expected, 1e-12);
    EXPECT_DOUBLE_EQ(ge_get_dist(1, 2, 4, 6), 5.0);
}

TEST(InCircle, HandCases)
{
    // Either vertex order gives the same answer.
    EXPECT_EQ(inCircle(0.25, 0.25, 0, 0, 1, 0, 0, 1), 1);
    EXPECT_EQ(inCircle(0.25, 0.25, 0, 0, 0, 1, 1, 0), 1);
    EXPECT_EQ(inCircle(2, 2, 0, 0, 1, 0, 0, 1), -1);
    EXPECT_EQ(inCircle(2, 2, 0, 0, 0, 1, 1, 0), -1);
    // (1, 1) lies on the circle through (0,0), (1,0), (0,1).
    EXPECT_EQ(inCircle(1, 1, 0, 0, 1, 0, 0, 1), 0);
    // Collinear vertices.
    EXPECT_EQ(inCircle(0.5, 0.1, 0, 0, 1, 0, 2, 0), -1);
}

TEST(SignedArea, RingOrientationAndFarCoordinates)
{
    const double xs[] = {0, 1, 1, 0};
    const double ys[] = {0, 0, 1, 1};
    EXPECT_DOUBLE_EQ(signedArea2d(4, xs, ys), 1.0);
    const double rx[] = {0, 0, 1, 1};
    const double ry[] = {0, 1, 1, 0};
    EXPECT_DOUBLE_EQ(signedArea2d(4, rx, ry), -1.0);
    // A repeated closing vertex only adds an edge of zero length.
    const double cx[] = {0, 1, 1, 0, 0};
    const double cy[] = {0, 0, 1, 1, 0};
    EXPECT_DOUBLE_EQ(signedArea2d(5, cx, cy), 1.0);
    EXPECT_EQ(signedArea2d(0, xs, ys), 0.0);

    // A 0.1 x 0.1 square in projected coordinates keeps its area.
    const double gx[] = {512345.1, 512345.2, 512345.2, 512345.1};
    const double gy[] = {3456789.1, 3456789.1, 3456789.2, 3456789.2};
    const double w = gx[1] - gx[0], h = gy[2] - gy[1];
    EXPECT_NEAR(signedArea2d(4, gx, gy), w * h, 1e-12);

    EXPECT_TRUE(isAntiClockwise(CGeoPoint2d(0, 0), CGeoPoint2d(1, 0), CGeoPoint2d(0, 1)));
    EXPECT_FALSE(isAntiClockwise(CGeoPoint2d(0, 0), CGeoPoint2d(0, 1), CGeoPoint2d(1, 0)));
    EXPECT_FALSE(isAntiClockwise(CGeoPoint2d(0, 0), CGeoPoint2d(1, 1), CGeoPoint2d(2, 2)));
}

TEST(PointInPolygon, UnitSquareAndVerticesOnTheScanLine)
{
    const std::vector<CGeoPoint2d> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        double x, y;
        int expected;
    };
    const Case cases[] = {
        {0.5, 0.5, 1}, {2, 0.5, 0},  {1, 0.5, -1},       {0.5, 0, -1},
        {0.5, 1.5, 0}, {0, 0, -1},   {1, 1, -1},         {-0.5, 0, 0},
        {1.5, 1, 0},   {0.5, 1, -1}, {0.5, 1 + 1e-9, 0}, {0.5, 1 - 1e-9, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPointInPolygon2d(square, CGeoPoint2d(c.x, c.y), 1e-10), c.expected)
            << c.x << "," << c.y;

    // A diamond whose left and right vertices lie on the line y = 0 of the
    // query: the ray passes through vertex (2, 0) exactly once.
    const std::vector<CGeoPoint2d> diamond = {{0, 0}, {1, -1}, {2, 0}, {1, 1}};
    EXPECT_EQ(isPointInPolygon2d(diamond, CGeoPoint2d(1, 0), 1e-10), 1);
    EXPECT_EQ(isPointInPolygon2d(diamond, CGeoPoint2d(-1, 0), 1e-10), 0);
    // A spike that touches the scan line from above at (3, 0) adds no crossing.
    const std::vector<CGeoPoint2d> spike = {{0, -1}, {2, -1}, {2, 2}, {3, 0},
                                            {4, 2},  {4, 3},  {0, 3}};
    EXPECT_EQ(isPointInPolygon2d(spike, CGeoPoint2d(1, 0), 1e-10), 1);
    // Fewer than three vertices: outside.
    EXPECT_EQ(isPointInPolygon2d({{0, 0}, {1, 1}}, CGeoPoint2d(0.5, 0.5), 1e-10), 0);
}

TEST(PointOnSegment, BoxAndDistance)
{
    EXPECT_TRUE(isPointOnSegmentBox2d(0.5, 0.5, 0, 0, 1, 1, 1e-9));
    EXPECT_TRUE(isPointOnSegmentBox2d(1, 1, 0, 0, 1, 1, 1e-9));
    EXPECT_FALSE(isPointOnSegmentBox2d(1.5, 1.5, 0, 0, 1, 1, 1e-9)); // on the carrier, beyond B
    EXPECT_FALSE(isPointOnSegmentBox2d(0.5, 0.6, 0, 0, 1, 1, 1e-3));
    EXPECT_TRUE(isPointOnSegmentBox2d(0.5, 0.5005, 0, 0, 1, 1, 1e-3));
    // A vertical segment has no x range to reject by.
    EXPECT_TRUE(isPointOnSegmentBox2d(2e-4, 0.5, 0, 0, 0, 1, 1e-3));
    EXPECT_FALSE(isPointOnSegmentBox2d(2e-3, 0.5, 0, 0, 0, 1, 1e-3));
}

TEST(TrianglePlanes, NormalsConstantsAndDegenerateInput)
{
    const double p0[] = {0, 0, 1}, p1[] = {1, 0, 1}, p2[] = {0, 1, 1};
    CGeoVector3d n;
    double d = 0;
    ASSERT_EQ(planeOfTriangleXYZ(p0, p1, p2, n, d), 1);
    EXPECT_DOUBLE_EQ(n.x, 0.0);
    EXPECT_DOUBLE_EQ(n.y, 0.0);
    EXPECT_DOUBLE_EQ(n.z, 1.0);
    EXPECT_DOUBLE_EQ(d, -1.0);

    // A tilted triangle: the normal is the normalised cross product of the
    // edges, (1, 1, 1) / sqrt(3) for the plane x + y + z = 1.
    CGeoPoint3d origin;
    ASSERT_EQ(planeOfTriangle(CGeoPoint3d(1, 0, 0), CGeoPoint3d(0, 1, 0), CGeoPoint3d(0, 0, 1), n,
                              origin),
              1);
    const double s = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(n.x, s, 1e-15);
    EXPECT_NEAR(n.y, s, 1e-15);
    EXPECT_NEAR(n.z, s, 1e-15);
    EXPECT_EQ(origin.x, 1.0);

    ASSERT_EQ(planeOfTriangleRaw(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 0, 0), CGeoPoint3d(0, 3, 0),
                                 n, origin),
              1);
    EXPECT_DOUBLE_EQ(n.z, 6.0); // not normalised

    // Coincident and collinear points.
    EXPECT_EQ(planeOfTriangleRaw(CGeoPoint3d(0, 0, 0), CGeoPoint3d(0, 0, 0), CGeoPoint3d(0, 3, 0),
                                 n, origin),
              0);
    EXPECT_EQ(planeOfTriangleRaw(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0), CGeoPoint3d(1, 0, 0),
                                 n, origin),
              0);
    EXPECT_EQ(planeOfTriangle(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), CGeoPoint3d(2, 2, 2), n,
                              origin),
              0);
    EXPECT_EQ(n.length(), 0.0);
    const double q[] = {5, 5, 5};
    EXPECT_EQ(planeOfTriangleXYZ(q, q, p2, n, d), 0);
}

TEST(AgainstCgal, OrientationOnRandomAndNearlyCollinearPoints)
{
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        KPoint a(u(rng), u(rng)), b(u(rng), u(rng)), c(u(rng), u(rng));
        ASSERT_EQ(isAntiClockwise({a.x(), a.y()}, {b.x(), b.y()}, {c.x(), c.y()}),
                  CGAL::orientation(a, b, c) == CGAL::LEFT_TURN);
        ++checked;
    }
    // Points on a line through far-off coordinates, rounded to doubles: the
    // exact sign is tiny or zero and the plain formula often gets it wrong.
    int naiveWrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const double ox = 1e6 * u(rng), oy = 1e6 * u(rng), dx = u(rng), dy = u(rng);
        const double t1 = u(rng) * 100, t2 = u(rng) * 100;
        KPoint a(ox, oy), b(ox + t1 * dx, oy + t1 * dy), c(ox + t2 * dx, oy + t2 * dy);
        const bool ccw = CGAL::orientation(a, b, c) == CGAL::LEFT_TURN;
        ASSERT_EQ(isAntiClockwise({a.x(), a.y()}, {b.x(), b.y()}, {c.x(), c.y()}), ccw) << i;
        const double naive = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
        if ((naive > 0) != ccw)
            ++naiveWrong;
    }
    EXPECT_GT(naiveWrong, 0) << "the nearly collinear set never needed the exact path";
    EXPECT_EQ(checked, 20000);
}

TEST(AgainstCgal, InCircleOnRandomAndNearlyCocircularPoints)
{
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 20000; ++i) {
        KPoint a(u(rng), u(rng)), b(u(rng), u(rng)), c(u(rng), u(rng)), p(u(rng), u(rng));
        ASSERT_EQ(inCircle(p.x(), p.y(), a.x(), a.y(), b.x(), b.y(), c.x(), c.y()),
                  cgalInCircle(a, b, c, p))
            << i;
    }
    // Four points on one circle, each rounded to doubles: the exact answer
    // is decided by the rounding alone.
    int naiveWrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const double cx = 1e3 * u(rng), cy = 1e3 * u(rng), r = 1 + 10 * std::fabs(u(rng));
        auto on = [&](double ang) {
            return KPoint(cx + r * std::cos(ang), cy + r * std::sin(ang));
        };
        KPoint a = on(0.3 + u(rng)), b = on(2.3 + u(rng)), c = on(4.3 + u(rng)),
               p = on(10 * u(rng));
        const int expected = cgalInCircle(a, b, c, p);
        ASSERT_EQ(inCircle(p.x(), p.y(), a.x(), a.y(), b.x(), b.y(), c.x(), c.y()), expected) << i;
        if (naiveInCircle(p.x(), p.y(), a.x(), a.y(), b.x(), b.y(), c.x(), c.y()) != expected)
            ++naiveWrong;
    }
    EXPECT_GT(naiveWrong, 0) << "the nearly cocircular set never needed the exact path";

    // Integer points exactly on the circle x^2 + y^2 = 25 give 0.
    EXPECT_EQ(inCircle(-3, 4, 5, 0, 0, 5, 3, -4), 0);
    EXPECT_EQ(cgalInCircle(KPoint(5, 0), KPoint(0, 5), KPoint(3, -4), KPoint(-3, 4)), 0);
}

TEST(AgainstCgal, PointInPolygonAwayFromTheBoundary)
{
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int polygons = 0, compared = 0, inside = 0;
    for (int iter = 0; iter < 400; ++iter) {
        // Star-shaped ring; every fourth one is snapped to an integer grid so
        // that query points share y with vertices.
        const bool grid = iter % 4 == 0;
        const int n = 3 + static_cast<int>(u(rng) * 30);
        std::vector<double> angles(n);
        for (double& a : angles)
            a = 2 * M_PI * u(rng);
        std::sort(angles.begin(), angles.end());
        std::vector<KPoint> kring;
        std::vector<CGeoPoint2d> ring;
        for (double a : angles) {
            const double r = 20 + 80 * u(rng);
            double x = r * std::cos(a), y = r * std::sin(a);
            if (grid) {
                x = std::round(x);
                y = std::round(y);
            }
            kring.emplace_back(x, y);
            ring.emplace_back(x, y);
        }
        if (iter % 2 == 1) { // clockwise rings too
            std::reverse(kring.begin(), kring.end());
            std::reverse(ring.begin(), ring.end());
        }
        if (!CGAL::is_simple_2(kring.begin(), kring.end(), K()))
            continue;
        ++polygons;
        for (int q = 0; q < 200; ++q) {
            double x = -110 + 220 * u(rng), y = -110 + 220 * u(rng);
            if (grid && q % 2 == 0)
                y = std::round(y); // on the height of some vertices
            const KPoint kp(x, y);
            double minDist2 = 1e300;
            for (size_t i = 0; i < kring.size(); ++i) {
                K::Segment_2 s(kring[i], kring[(i + 1) % kring.size()]);
                minDist2 = std::min(minDist2, CGAL::to_double(CGAL::squared_distance(kp, s)));
            }
            if (minDist2 < 1e-12)
                continue;
            const CGAL::Bounded_side side =
                CGAL::bounded_side_2(kring.begin(), kring.end(), kp, K());
            const int expected = side == CGAL::ON_BOUNDED_SIDE ? 1 : 0;
            ASSERT_EQ(isPointInPolygon2d(ring, CGeoPoint2d(x, y), 1e-10), expected)
                << "polygon " << iter << " point " << x << "," << y;
            ++compared;
            inside += expected;
        }
    }
    EXPECT_GT(polygons, 200);
    EXPECT_GT(inside, compared / 10);
}
