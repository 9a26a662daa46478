// Containment and crossing tests of planar figures, checked against
// independent geometry written out here (winding numbers, distances,
// sampled points).
#include "ge_planar.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using V2 = Eigen::Vector2d;

double refAngle(double dx, double dy)
{
    double a = std::atan2(dy, dx);
    return a < 0 ? a + 2 * M_PI : a;
}

// Winding number of a closed polyline around p (sum of turned angles).
int windingNumber(const std::vector<V2>& poly, const V2& p)
{
    double sum = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const V2 a = poly[i] - p, b = poly[(i + 1) % poly.size()] - p;
        sum += std::atan2(a.x() * b.y() - a.y() * b.x(), a.dot(b));
    }
    return static_cast<int>(std::lround(sum / (2 * M_PI)));
}

struct Vertex {
    double x, y, bulge;
};

int crossingCount(const std::vector<Vertex>& region, double px, double py)
{
    int n = 0;
    for (size_t i = 0; i < region.size(); ++i) {
        const Vertex& a = region[i];
        const Vertex& b = region[(i + 1) % region.size()];
        n += ge_in_left(px, py, a.x, a.y, b.x, b.y, a.bulge);
    }
    return n;
}

} // namespace

// ---------------------------------------------------------- point tests

TEST(VennickPlanarContain, PointInRect)
{
    EXPECT_EQ(ge_test_point_in_rect(0, 0, 2, 1, 1, 0.5, 0), 1);
    EXPECT_EQ(ge_test_point_in_rect(0, 0, 2, 1, 2, 1, 0), 1);       // corner, tol 0
    EXPECT_EQ(ge_test_point_in_rect(0, 0, 2, 1, 2.1, 0.5, 0.1), 1); // exactly tol outside
    EXPECT_EQ(ge_test_point_in_rect(0, 0, 2, 1, 2.2, 0.5, 0.1), 0);
    EXPECT_EQ(ge_test_point_in_rect(0, 0, 2, 1, 1, -0.2, 0.1), 0);
}

TEST(VennickPlanarContain, PointInConvexPolygon)
{
    const double sx[] = {0, 1, 1, 0}, sy[] = {0, 0, 1, 1};
    EXPECT_EQ(ge_test_point_in_tu_polygon(0.5, 0.5, 4, sx, sy, 0), 1);
    EXPECT_EQ(ge_test_point_in_tu_polygon(1.05, 0.5, 4, sx, sy, 0.01), 0);
    EXPECT_EQ(ge_test_point_in_tu_polygon(1.05, 0.5, 4, sx, sy, 0.1), 1);
    EXPECT_EQ(ge_test_point_in_tu_polygon(1, 1, 4, sx, sy, 0), 1); // vertex
    // Listed clockwise the square contains only its border region.
    const double cx[] = {0, 0, 1, 1}, cy[] = {0, 1, 1, 0};
    EXPECT_EQ(ge_test_point_in_tu_polygon(0.5, 0.5, 4, cx, cy, 0), 0);
    // No vertices: nothing excludes the point.
    EXPECT_EQ(ge_test_point_in_tu_polygon(5, 5, 0, sx, sy, 0), 1);

    // A hexagon against the half-plane test of every edge, on a grid of points.
    std::vector<double> hx, hy;
    for (int i = 0; i < 6; ++i) {
        hx.push_back(3 + 2 * std::cos(0.3 + i * (2 * M_PI) / 6));
        hy.push_back(-1 + 1.5 * std::sin(0.3 + i * (2 * M_PI) / 6));
    }
    const double tol = 0.05;
    for (double x = 0.5; x <= 5.5; x += 0.173) {
        for (double y = -3; y <= 1; y += 0.191) {
            bool inside = true;
            for (int i = 0; i < 6; ++i) {
                const V2 a(hx[i], hy[i]), b(hx[(i + 1) % 6], hy[(i + 1) % 6]);
                const V2 e = b - a, q = V2(x, y) - a;
                const double signedDist = (e.x() * q.y() - e.y() * q.x()) / e.norm();
                inside = inside && signedDist >= -tol;
            }
            EXPECT_EQ(ge_test_point_in_tu_polygon(x, y, 6, hx.data(), hy.data(), tol),
                      inside ? 1 : 0)
                << x << "," << y;
        }
    }
}

TEST(VennickPlanarContain, PointInCircleArcRingAndBand)
{
    EXPECT_EQ(ge_test_point_in_circle(1, 1, 0, 0, 2, 0), 1);
    EXPECT_EQ(ge_test_point_in_circle(2.05, 0, 0, 0, 2, 0.1), 1);
    EXPECT_EQ(ge_test_point_in_circle(2.2, 0, 0, 0, 2, 0.1), 0);

    // Arc of radius 2 from 0 to pi/2.
    EXPECT_EQ(ge_test_point_in_arc(std::sqrt(2.0), std::sqrt(2.0), 0, 0, 2, 0, M_PI / 2, 1e-9), 1);
    EXPECT_EQ(ge_test_point_in_arc(1, 1, 0, 0, 2, 0, M_PI / 2, 1e-9), 0);    // off the curve
    EXPECT_EQ(ge_test_point_in_arc(-2, 0, 0, 0, 2, 0, M_PI / 2, 1e-9), 0);   // off the span
    EXPECT_EQ(ge_test_point_in_arc(-0.05, 2, 0, 0, 2, 0, M_PI / 2, 0.1), 1); // within tol
    EXPECT_EQ(ge_test_point_in_arc(-0.3, 2, 0, 0, 2, 0, M_PI / 2, 0.1), 0);
    EXPECT_EQ(ge_test_point_in_arc(2, -0.05, 0, 0, 2, 0, M_PI / 2, 0.1), 1); // below angle 0
    EXPECT_EQ(ge_test_point_in_arc(2, -0.3, 0, 0, 2, 0, M_PI / 2, 0.1), 0);
    // An arc passing angle 0.
    EXPECT_EQ(ge_test_point_in_arc(2, 0, 0, 0, 2, 3 * M_PI / 2, M_PI / 2, 1e-9), 1);

    // Ring: middle radius 3, width 1 (radii 2.5 to 3.5), from pi/4 to 3*pi/4.
    struct Case {
        double px, py;
        int expect;
    };
    const Case ring[] = {{0, 3, 1},  {0, 2.4, 0},   {0, 3.6, 0}, {3, 0, 0},
                         {-2, 2, 1}, {2.2, 2.2, 1}, {0, 2.55, 1}};
    for (const Case& c : ring) {
        const double d = std::hypot(c.px, c.py);
        const double a = refAngle(c.px, c.py);
        const bool ref = d > 2.5 && d < 3.5 && a >= M_PI / 4 - 1e-12 && a <= 3 * M_PI / 4 + 1e-12;
        ASSERT_EQ(ref, c.expect == 1) << "table entry " << c.px << "," << c.py;
        EXPECT_EQ(ge_test_point_in_partial_ring(c.px, c.py, 0, 0, 3, 1, M_PI / 4, 3 * M_PI / 4, 0),
                  c.expect)
            << c.px << "," << c.py;
    }

    // The band around a segment is square at its ends: the corner
    // (L + tol, tol) in the segment's frame is accepted.
    const double tol = 0.1, theta = 0.6, len = 5;
    const V2 p1(1, 2), dir(std::cos(theta), std::sin(theta)),
        nrm(-std::sin(theta), std::cos(theta));
    const V2 p2 = p1 + len * dir;
    const V2 corner = p1 + (len + tol * 0.999) * dir + tol * 0.999 * nrm;
    EXPECT_EQ(
        ge_test_point_in_line_section(corner.x(), corner.y(), p1.x(), p1.y(), p2.x(), p2.y(), tol),
        1);
    const V2 beyond = p1 + (len + 1.01 * tol) * dir;
    EXPECT_EQ(
        ge_test_point_in_line_section(beyond.x(), beyond.y(), p1.x(), p1.y(), p2.x(), p2.y(), tol),
        0);
    const V2 aside = p1 + 2 * dir - 1.01 * tol * nrm;
    EXPECT_EQ(
        ge_test_point_in_line_section(aside.x(), aside.y(), p1.x(), p1.y(), p2.x(), p2.y(), tol),
        0);
}

// ------------------------------------------------- crossing-number step

TEST(VennickPlanarContain, CrossingStepOnStraightEdges)
{
    EXPECT_EQ(ge_in_left(-1, 0, 0, 0, 0, 2, 0), 0); // lower end excluded
    EXPECT_EQ(ge_in_left(-1, 2, 0, 0, 0, 2, 0), 1); // upper end included
    EXPECT_EQ(ge_in_left(1, 1, 0, 0, 0, 2, 0), 0);  // right of the edge
    EXPECT_EQ(ge_in_left(-1, 1, 0, 2, 0, 0, 0), 1); // either direction
    EXPECT_EQ(ge_in_left(-5, 0, 0, 0, 3, 0, 0), 0); // horizontal edges never count

    // Parity of the count against the winding number of a concave polygon,
    // on a grid that avoids vertex heights.
    const std::vector<Vertex> poly = {{0, 0, 0},     {6, 0, 0}, {6, 5, 0},
                                      {3.5, 2.2, 0}, {1, 5, 0}, {-1.3, 2.7, 0}};
    std::vector<V2> outline;
    for (const Vertex& v : poly)
        outline.emplace_back(v.x, v.y);
    for (double x = -2.03; x < 7; x += 0.31) {
        for (double y = -0.97; y < 6; y += 0.29) {
            const bool inside = windingNumber(outline, V2(x, y)) != 0;
            EXPECT_EQ(crossingCount(poly, x, y) % 2 == 1, inside) << x << "," << y;
        }
    }
}

TEST(VennickPlanarContain, CrossingStepOnArcEdges)
{
    // Regions bounded by arcs, each compared with its own exact description.
    // A disc of radius 2 about (1, -1): two half circles, counter-clockwise
    // (bulge -pi/2) and clockwise (bulge +pi/2).
    const std::vector<Vertex> ccwDisc = {{3, -1, -M_PI / 2}, {-1, -1, -M_PI / 2}};
    const std::vector<Vertex> cwDisc = {{3, -1, M_PI / 2}, {-1, -1, M_PI / 2}};
    // A half disc: diameter from (-1,-1) to (3,-1), then the upper half circle back.
    const std::vector<Vertex> halfDisc = {{-1, -1, 0}, {3, -1, -M_PI / 2}};
    // A circular segment: chord from (0,0) to (4,0) and a shallow arc below it
    // (bulge -0.4, counter-clockwise, bulging right of the chord (4,0)->(0,0)
    // ... i.e. above), then its mirror: arc bulging below.
    const double g = 0.5;
    const std::vector<Vertex> lens = {{0, 0, g}, {4, 0, g}};

    auto inDisc = [](double x, double y) { return std::hypot(x - 1, y + 1) < 2; };
    auto inHalf = [&](double x, double y) { return inDisc(x, y) && y > -1; };
    // The lens: the arc from (0,0) to (4,0) with bulge g (left of the chord
    // direction +x, so above), and from (4,0) back with bulge g (below).
    const double c = 2, rr = c / std::sin(g);
    const double cyBelowCentre = -rr * std::cos(g); // centre of the upper arc
    auto inLens = [&](double x, double y) {
        return std::hypot(x - 2, y - cyBelowCentre) < rr &&
               std::hypot(x - 2, y + cyBelowCentre) < rr;
    };
    struct Region {
        const std::vector<Vertex>* r;
        std::function<bool(double, double)> in;
    };
    const Region regions[] = {
        {&ccwDisc, inDisc}, {&cwDisc, inDisc}, {&halfDisc, inHalf}, {&lens, inLens}};
    int idx = 0;
    for (const Region& reg : regions) {
        int insideCount = 0;
        for (double x = -1.97; x < 3.9; x += 0.23) {
            for (double y = -3.13; y < 1.9; y += 0.21) {
                const bool inside = reg.in(x, y);
                insideCount += inside;
                EXPECT_EQ(crossingCount(*reg.r, x, y) % 2 == 1, inside)
                    << "region " << idx << " at " << x << "," << y;
            }
        }
        EXPECT_GT(insideCount, 10) << "region " << idx;
        ++idx;
    }
    // Coincident ends of an arc edge never count.
    EXPECT_EQ(ge_in_left(0, 0, 1, 1, 1, 1, 0.5), 0);
}

// ------------------------------------------------------ curve crossings

TEST(VennickPlanarCross, CircleAgainstSegmentCurveAndDisc)
{
    struct Case {
        double x1, y1, x2, y2;
        int curve, disc;
    };
    const Case cases[] = {
        {-0.5, 0, 0.5, 0.2, 0, 1}, // wholly inside the circle: no curve crossing, disc meets
        {-3, 0, 3, 0, 1, 1},       // through
        {0, 0, 3, 0, 1, 1},        // from inside out
        {-3, 2, 3, 2, 1, 1},       // tangent
        {-3, 2.5, 3, 2.5, 0, 0},   // apart
        {3, 3, 5, 5, 0, 0},        // apart along the diagonal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ge_test_cross_circle_line_section(0, 0, 2, c.x1, c.y1, c.x2, c.y2, 1e-9), c.curve)
            << c.x1 << "," << c.y1;
        EXPECT_EQ(ge_test_cross_region_circle_line_section(0, 0, 2, c.x1, c.y1, c.x2, c.y2, 1e-9),
                  c.disc)
            << c.x1 << "," << c.y1;
    }
}

TEST(VennickPlanarCross, SegmentAgainstArc)
{
    // Segment y = 1 from x = -3 to 3 crosses the circle of radius 2 at angles
    // pi/6 and 5*pi/6; an arc holding either crossing is met.
    struct Case {
        double s, e;
        int expect;
    };
    const Case cases[] = {{0, M_PI / 2, 1},
                          {M_PI / 2, M_PI, 1},
                          {M_PI / 3, 2 * M_PI / 3, 0},
                          {M_PI, 0, 0},
                          {3 * M_PI / 2, M_PI / 4, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ge_test_cross_line_section_arc(-3, 1, 3, 1, 0, 0, 2, c.s, c.e, 1e-9), c.expect)
            << c.s << " " << c.e;
        EXPECT_EQ(ge_test_cross_region_line_section_arc(-3, 1, 3, 1, 0, 0, 2, c.s, c.e, 1e-9),
                  c.expect)
            << c.s << " " << c.e;
    }
    // A segment inside the circle meets no arc of it.
    EXPECT_EQ(ge_test_cross_line_section_arc(-0.5, 0, 0.5, 0, 0, 0, 2, 0, 2 * M_PI - 0.01, 1e-9),
              0);
}

// ----------------------------------------------------- region crossings

TEST(VennickPlanarCross, DiscsSegmentsAndArcs)
{
    EXPECT_EQ(ge_test_cross_region_circle_circle(0, 0, 1, 1.9, 0, 1, 0), 1);
    EXPECT_EQ(ge_test_cross_region_circle_circle(0, 0, 1, 2, 0, 1, 0), 0);
    EXPECT_EQ(ge_test_cross_region_circle_circle(0, 0, 1, 2, 0, 1, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_circle_circle(0, 0, 5, 1, 0, 1, 0), 1); // nested

    EXPECT_EQ(ge_test_cross_region_line_section_line_section(0, 0, 2, 2, 0, 2, 2, 0, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_line_section_line_section(0, 0, 4, 0, 1, 0, 6, 0, 1e-5), 1);
    EXPECT_EQ(ge_test_cross_region_line_section_line_section(0, 0, 1, 0, 0, 1, 1, 1, 1e-5), 0);

    // Two arcs of one circle that overlap.
    EXPECT_EQ(ge_test_cross_region_arc_arc(0, 0, 2, 0, 1.5, 0, 0, 2, 1, 3, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_arc_arc(0, 0, 2, 0, 1, 0, 0, 2, 2, 3, 1e-9), 0);
    // Crossing circles whose arcs hold / miss the crossings.
    EXPECT_EQ(ge_test_cross_region_arc_arc(0, 0, 2, 0, M_PI, 3, 0, 2, 0, M_PI, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_arc_arc(0, 0, 2, M_PI / 2, 3 * M_PI / 2, 3, 0, 2, 0, M_PI, 1e-9),
              0);
}

TEST(VennickPlanarCross, DiscAgainstArc)
{
    // Arc: radius 2 about the origin from 0 to pi/2.
    struct Case {
        double cx, cy, r;
        int expect;
        const char* what;
    };
    const Case cases[] = {
        {1, 1, 3, 1, "disc holds the whole arc"},
        {0, 0, 1, 0, "disc inside the arc's circle, apart"},
        {0, 4, 2, 1, "the arc's end point lies on the disc's edge"},
        {4, 4, 3.8, 1, "crosses the arc in its middle"},
        {-3, -3, 3.6, 0, "crosses the circle away from the arc"},
        {0, 0, 2, 1, "the arc's own circle"},
        {10, 0, 1, 0, "far away"},
    };
    for (const Case& c : cases) {
        // Independent: sample the arc densely and ask whether a sample lies in the disc.
        bool ref = false;
        for (int i = 0; i <= 2000; ++i) {
            const double a = M_PI / 2 * i / 2000.0;
            ref = ref || std::hypot(2 * std::cos(a) - c.cx, 2 * std::sin(a) - c.cy) < c.r + 1e-6;
        }
        ASSERT_EQ(ref, c.expect == 1) << c.what;
        EXPECT_EQ(ge_test_cross_region_circle_arc(c.cx, c.cy, c.r, 0, 0, 2, 0, M_PI / 2, 1e-9),
                  c.expect)
            << c.what;
    }
    // Circles that only touch within tol, with the arc's ends outside the disc.
    EXPECT_EQ(ge_test_cross_region_circle_arc(3, 0, 1, 0, 0, 2, M_PI / 4 - 1, M_PI / 4 + 1, 1e-6),
              0);
    EXPECT_EQ(ge_test_cross_region_circle_arc(0, 0, 2, 0, 0, 2, 0, 1, 0.0), 1);
}

TEST(VennickPlanarCross, ConvexPolygons)
{
    const double sx[] = {0, 2, 2, 0}, sy[] = {0, 0, 2, 2};
    // Segments.
    EXPECT_EQ(ge_test_cross_region_line_section_tu_polygon(4, sx, sy, 0.5, 0.5, 1, 1, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_line_section_tu_polygon(4, sx, sy, -1, 1, 3, 1.2, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_line_section_tu_polygon(4, sx, sy, -1, 3, 3, 2.5, 1e-9), 0);
    // Discs.
    EXPECT_EQ(ge_test_cross_region_circle_tu_polygon(1, 1, 0.1, 4, sx, sy, 1e-9), 1); // centre in
    EXPECT_EQ(ge_test_cross_region_circle_tu_polygon(3, 3, 1.5, 4, sx, sy, 1e-9),
              1); // holds a vertex
    EXPECT_EQ(ge_test_cross_region_circle_tu_polygon(1, -0.5, 0.6, 4, sx, sy, 1e-9),
              1); // cuts an edge
    EXPECT_EQ(ge_test_cross_region_circle_tu_polygon(1, -0.5, 0.4, 4, sx, sy, 1e-9), 0);
    EXPECT_EQ(ge_test_cross_region_circle_tu_polygon(3, 3, 1.3, 4, sx, sy, 1e-9), 0);
    // Arcs: the quarter arc of radius 1 about (3, 1) from pi/2 to pi enters
    // the square only if its radius reaches x = 2.
    EXPECT_EQ(ge_test_cross_region_arc_tu_polygon(4, sx, sy, 3, 1, 1.5, M_PI / 2, M_PI, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_arc_tu_polygon(4, sx, sy, 3, 1, 0.9, M_PI / 2, M_PI, 1e-9), 0);
    EXPECT_EQ(ge_test_cross_region_arc_tu_polygon(4, sx, sy, 3, 1, 1.5, -M_PI / 4 + 2 * M_PI,
                                                  M_PI / 4, 1e-9),
              0); // the part of that circle facing away
    EXPECT_EQ(ge_test_cross_region_arc_tu_polygon(4, sx, sy, 1, 1, 0.5, 0, 1, 1e-9), 1); // inside

    // Polygon against polygon.
    const double tx[] = {1, 3, 2}, ty[] = {1, 1, 3};
    EXPECT_EQ(ge_test_cross_region_tu_polygon_tu_polygon(4, sx, sy, 3, tx, ty, 1e-9), 1);
    const double fx[] = {3, 5, 4}, fy[] = {0, 0, 2};
    EXPECT_EQ(ge_test_cross_region_tu_polygon_tu_polygon(4, sx, sy, 3, fx, fy, 1e-9), 0);
    // Crossing like a plus sign: no vertex of either lies in the other.
    const double px[] = {-1, 3, 3, -1}, py[] = {0.8, 0.8, 1.2, 1.2};
    const double qx[] = {0.8, 1.2, 1.2, 0.8}, qy[] = {-1, -1, 3, 3};
    EXPECT_EQ(ge_test_cross_region_tu_polygon_tu_polygon(4, px, py, 4, qx, qy, 1e-9), 1);
    // An empty polygon meets nothing (its first vertex is not read).
    EXPECT_EQ(ge_test_cross_region_tu_polygon_tu_polygon(0, nullptr, nullptr, 4, qx, qy, 1e-9), 0);
}

TEST(VennickPlanarCross, PartialRings)
{
    // Ring: radii 2 to 4 about the origin, from 0 to pi/2.
    const double r = 3, w = 2, s = 0, e = M_PI / 2;
    // Discs.
    EXPECT_EQ(ge_test_cross_region_circle_partial_ring(2, 2, 0.1, 0, 0, r, w, s, e, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_circle_partial_ring(0, 0, 1, 0, 0, r, w, s, e, 1e-9), 0);
    EXPECT_EQ(ge_test_cross_region_circle_partial_ring(0, 0, 2.5, 0, 0, r, w, s, e, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_circle_partial_ring(-1, 3, 1.2, 0, 0, r, w, s, e, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_region_circle_partial_ring(-2, -2, 1, 0, 0, r, w, s, e, 1e-9), 0);
    EXPECT_EQ(ge_test_cross_region_circle_partial_ring(6, 6, 1, 0, 0, r, w, s, e, 1e-9), 0);
    // Segments.
    EXPECT_EQ(ge_test_cross_region_line_section_partial_ring(2, 2, 10, 10, 0, 0, r, w, s, e, 1e-9),
              1);
    EXPECT_EQ(ge_test_cross_region_line_section_partial_ring(-5, 3, 5, 3, 0, 0, r, w, s, e, 1e-9),
              1);
    EXPECT_EQ(ge_test_cross_region_line_section_partial_ring(-1, 1, 1, -1, 0, 0, r, w, s, e, 1e-9),
              0);
    EXPECT_EQ(ge_test_cross_region_line_section_partial_ring(-5, -3, 5, -3, 0, 0, r, w, s, e, 1e-9),
              0);
    // Arcs.
    EXPECT_EQ(ge_test_cross_region_arc_partial_ring(0, 0, 3, 1, 2, 0, 0, r, w, s, e, 1e-9), 1);
    EXPECT_EQ(
        ge_test_cross_region_arc_partial_ring(0, 0, 3, M_PI, 1.5 * M_PI, 0, 0, r, w, s, e, 1e-9),
        0);
    EXPECT_EQ(
        ge_test_cross_region_arc_partial_ring(5, 0, 2, M_PI / 2, M_PI, 0, 0, r, w, s, e, 1e-9), 1);
    // Polygons.
    const double ax[] = {2, 3, 3, 2}, ay[] = {2, 2, 3, 3};
    EXPECT_EQ(ge_test_cross_region_tu_polygon_partial_ring(4, ax, ay, 0, 0, r, w, s, e, 1e-9), 1);
    const double bx[] = {-3, -2, -2, -3}, by[] = {-3, -3, -2, -2};
    EXPECT_EQ(ge_test_cross_region_tu_polygon_partial_ring(4, bx, by, 0, 0, r, w, s, e, 1e-9), 0);
    const double cx[] = {-10, 10, 10, -10}, cy[] = {-10, -10, 10, 10}; // holds the whole ring
    EXPECT_EQ(ge_test_cross_region_tu_polygon_partial_ring(4, cx, cy, 0, 0, r, w, s, e, 1e-9), 1);
    // Ring against ring.
    EXPECT_EQ(ge_test_cross_region_partial_ring_partial_ring(0, 0, r, w, s, e, 0, 0, r, w, 1.0, 2.0,
                                                             1e-9),
              1);
    EXPECT_EQ(ge_test_cross_region_partial_ring_partial_ring(0, 0, r, w, s, e, 0, 0, r, w, M_PI,
                                                             1.5 * M_PI, 1e-9),
              0);
    EXPECT_EQ(ge_test_cross_region_partial_ring_partial_ring(0, 0, r, w, s, e, 5, 5, 3, 1, M_PI,
                                                             1.5 * M_PI, 1e-9),
              1);
    EXPECT_EQ(
        ge_test_cross_region_partial_ring_partial_ring(0, 0, r, w, s, e, 0, 0, 6, 1, s, e, 1e-9),
        0);
}

TEST(VennickPlanarCross, PartialRingsCrossingLikeAPlusSign)
{
    // A: a thin spoke about the origin, radii 1 to 3 around the +y axis.
    const double ar = 2, aw = 2, as = M_PI / 2 - 0.05, ae = M_PI / 2 + 0.05;
    // B: a thin band about (0, -8), radii 9.9 to 10.1, also around +y; it
    // runs across the spoke near (0, 2).
    const double bcy = -8, br = 10, bw = 0.2, bs = M_PI / 2 - 0.1, be = M_PI / 2 + 0.1;
    // By hand: (0, 2) is 2 from the origin (within 1..3) and 10 from (0, -8)
    // (within 9.9..10.1), at the polar angle pi/2 of both spans: they overlap.
    // No corner of either lies in the other: A's corners are 9.0 and 11.0 from
    // (0, -8); B's corners are about 2.2 from the origin at polar angles near
    // 1.1 and 2.0, outside pi/2 +- 0.05.
    for (double a : {as, ae}) {
        for (double rad : {1.0, 3.0}) {
            const double d = std::hypot(rad * std::cos(a), rad * std::sin(a) - bcy);
            EXPECT_TRUE(d < 9.9 || d > 10.1);
        }
    }
    for (double a : {bs, be}) {
        for (double rad : {9.9, 10.1}) {
            const double x = rad * std::cos(a), y = bcy + rad * std::sin(a);
            const double pa = std::atan2(y, x);
            EXPECT_TRUE(pa < as || pa > ae);
        }
    }
    EXPECT_EQ(ge_test_cross_region_partial_ring_partial_ring(0, 0, ar, aw, as, ae, 0, bcy, br, bw,
                                                             bs, be, 1e-9),
              1);
    EXPECT_EQ(ge_test_cross_region_partial_ring_partial_ring(0, bcy, br, bw, bs, be, 0, 0, ar, aw,
                                                             as, ae, 1e-9),
              1);
    // The same band moved out to radii 11.9..12.1 (y near 4) passes beyond the spoke.
    EXPECT_EQ(ge_test_cross_region_partial_ring_partial_ring(0, 0, ar, aw, as, ae, 0, bcy, 12, bw,
                                                             bs, be, 1e-9),
              0);
    EXPECT_EQ(ge_test_cross_region_partial_ring_partial_ring(0, bcy, 12, bw, bs, be, 0, 0, ar, aw,
                                                             as, ae, 1e-9),
              0);
}
