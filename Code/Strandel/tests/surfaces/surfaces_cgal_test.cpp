// The area's checks against CGAL, kept in one translation unit: the planar
// hulls against convex_hull_2 on the same points (random discs, points on a
// circle, points on one line and sets full of repeated points; CGAL's hull
// has no vertex on an edge, so the scans that keep such vertices are compared
// after dropping them), and tetrahedron and prism volumes against exact
// rational determinants.
#include "CGeoConvexHull.h"
#include "CGeoPolyline3d.h"
#include "CGeoPrism.h"
#include "CGeoTetrahedron.h"

#include <CGAL/Exact_rational.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace Vask;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

// Checks hulls and volumes against independent results from CGAL. For the hulls, point sets are
// reduced to x and y, passed both to CGAL and to the scans under test, and the resulting rings are
// rotated to a common starting vertex so that they can be compared element by element. Scans that
// may keep vertices on an edge go through an extra reduction first. For the volumes, determinants
// are computed in exact rationals and turned into doubles only at the end.
struct XY {
    double x, y;
    bool operator==(const XY& o) const { return x == o.x && y == o.y; }
};

// Rotates a ring so that its lexicographically smallest point comes first.
std::vector<XY> canonical(std::vector<XY> ring)
{
    if (ring.empty())
        return ring;
    // Equal x is settled by y, so rings of distinct points get one definite start. The direction
    // is not normalised: a clockwise ring would not match CGAL's counterclockwise one.
    auto smallest = std::min_element(ring.begin(), ring.end(), [](const XY& a, const XY& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::rotate(ring.begin(), smallest, ring.end());
    return ring;
}

// The height is ignored, so points above each other count as one.
std::vector<XY> cgalHull(const std::vector<CGeoPoint3d>& pts)
{
    std::vector<K::Point_2> in, out;
    for (const CGeoPoint3d& p : pts)
        in.emplace_back(p.x, p.y);
    CGAL::convex_hull_2(in.begin(), in.end(), std::back_inserter(out));
    std::vector<XY> r;
    for (const K::Point_2& p : out)
        r.push_back({p.x(), p.y()});
    return canonical(r);
}

// Drops ring vertices that make no strict left turn, decided exactly.
std::vector<XY> strictlyConvex(std::vector<XY> ring)
{
    // Each pass judges vertices by their neighbours in the ring as it was before the pass. A
    // removal gives others new neighbours, so passes repeat until one removes nothing. For (0, 0),
    // (5, 0), (10, 0), (10, 10) the first pass drops (5, 0) and the second confirms the rest.
    bool changed = true;
    while (changed && ring.size() >= 3) {
        changed = false;
        std::vector<XY> kept;
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Adding n keeps the unsigned index from wrapping below zero at i = 0.
            const XY& a = ring[(i + n - 1) % n];
            const XY& b = ring[i];
            const XY& c = ring[(i + 1) % n];
            // A right turn is dropped like a straight one, so a clockwise ring does not survive.
            if (CGAL::orientation(K::Point_2(a.x, a.y), K::Point_2(b.x, b.y),
                                  K::Point_2(c.x, c.y)) == CGAL::LEFT_TURN)
                kept.push_back(b);
            else
                changed = true;
        }
        ring.swap(kept);
    }
    return canonical(ring);
}

std::vector<XY> toXY(const std::vector<CGeoPoint3d>& pts, bool dropClosing)
{
    std::vector<XY> r;
    for (const CGeoPoint3d& p : pts)
        r.push_back({p.x, p.y});
    // A closed polyline repeats its first point at the end, CGAL's ring does not. The size check
    // keeps a lone point.
    if (dropClosing && r.size() > 1 && r.front() == r.back())
        r.pop_back();
    return r;
}

struct Cloud {
    const char* name;
    std::vector<CGeoPoint3d> points;
};

std::vector<Cloud> clouds()
{
    std::vector<Cloud> out;
    // All the random clouds draw from this one generator in turn, so a change to an early cloud
    // also changes the later ones.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double cx : {0.0, 512000.0}) {
        Cloud disc{cx == 0.0 ? "disc at origin" : "disc at survey coordinates", {}};
        for (int i = 0; i < 20000; ++i) {
            // The square root spreads the points evenly over the disc's area; a plain uniform
            // radius would crowd them at the centre.
            const double r = 300.0 * std::sqrt(u(rng)), a = 2 * M_PI * u(rng);
            disc.points.emplace_back(cx + r * std::cos(a), 3.4e6 * (cx != 0.0) + r * std::sin(a),
                                     u(rng));
        }
        out.push_back(disc);
    }
    // The ring points are half a degree apart at radius 1000. The others stay within 450 of the
    // centre on each axis, at most about 636 away, so they cannot be hull vertices.
    Cloud circle{"circle", {}};
    for (int i = 0; i < 720; ++i) {
        const double a = 2 * M_PI * i / 720.0;
        circle.points.emplace_back(1000.0 * std::cos(a), 1000.0 * std::sin(a), 0.0);
    }
    for (int i = 0; i < 2000; ++i) // interior points among them
        circle.points.emplace_back(900.0 * (u(rng) - 0.5), 900.0 * (u(rng) - 0.5), 0.0);
    out.push_back(circle);
    // 5000 points share at most 100 positions in x and y, while the height cycles through 0, 1 and
    // 2.
    Cloud dup{"duplicate-heavy grid", {}};
    std::uniform_int_distribution<int> g(0, 9);
    for (int i = 0; i < 5000; ++i)
        dup.points.emplace_back(g(rng), g(rng), i % 3);
    out.push_back(dup);
    Cloud square{"square with points on its edges", {}};
    // Every corner is added twice, so 44 points cover 40 positions, of which four are hull
    // vertices.
    for (int i = 0; i <= 10; ++i) {
        square.points.emplace_back(i, 0, 0);
        square.points.emplace_back(i, 10, 0);
        square.points.emplace_back(0, i, 0);
        square.points.emplace_back(10, i, 0);
    }
    out.push_back(square);
    return out;
}

} // namespace

TEST(HullAgainstCgal, EveryScanFindsCgalsHullVertices)
{
    for (const Cloud& c : clouds()) {
        SCOPED_TRACE(c.name);
        const std::vector<XY> want = cgalHull(c.points);
        ASSERT_GE(want.size(), 3u);

        CGeoPolyline3d poly;
        ASSERT_TRUE(convex(c.points, false, poly));
        EXPECT_TRUE(poly.isClosed());
        EXPECT_EQ(canonical(toXY(poly.controlPoints(), true)), want);

        // With true the ring may keep vertices on its edges, so it is reduced before comparison.
        // With false it has to match as it is.
        ASSERT_TRUE(convex(c.points, true, poly));
        EXPECT_EQ(strictlyConvex(toXY(poly.controlPoints(), true)), want);

        CGeoConvexHull hull(c.points);
        // The same vector takes each scan's result, so a scan must replace what the previous one
        // left.
        std::vector<CGeoPoint3d> h;
        ASSERT_TRUE(hull.GrahamScanHori(h));
        EXPECT_EQ(strictlyConvex(toXY(h, false)), want);
        ASSERT_TRUE(hull.GrahamScan(h));
        EXPECT_EQ(strictlyConvex(toXY(h, false)), want);
        // This result is not reduced: it must hold only true corners, with no closing point.
        ASSERT_TRUE(hull.melkman(h));
        EXPECT_EQ(canonical(toXY(h, false)), want);
    }
}

TEST(HullAgainstCgal, PointsOnOneLineGiveTheTwoEndPoints)
{
    std::vector<CGeoPoint3d> pts;
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> g(-50, 50);
    for (int i = 0; i < 500; ++i) {
        // There are only 101 values for 500 draws, so repeats are certain. The coordinates are
        // whole numbers, which puts the points exactly on one line.
        const int t = g(rng);
        pts.emplace_back(3.0 * t + 10.0, -2.0 * t + 4.0, 0.0);
    }
    const std::vector<XY> want = cgalHull(pts);
    ASSERT_EQ(want.size(), 2u);

    CGeoPolyline3d poly;
    ASSERT_TRUE(convex(pts, false, poly));
    // Two end points make an open segment, not a ring.
    EXPECT_FALSE(poly.isClosed());
    EXPECT_EQ(canonical(toXY(poly.controlPoints(), false)), want);

    CGeoConvexHull hull(pts);
    std::vector<CGeoPoint3d> h;
    ASSERT_TRUE(hull.melkman(h));
    EXPECT_EQ(canonical(toXY(h, false)), want);
    ASSERT_TRUE(hull.GrahamScanHori(h));
    EXPECT_EQ(canonical(toXY(h, false)), want);
}

namespace {

using Q = CGAL::Exact_rational;

// Six times the signed volume of the tetrahedron, in exact arithmetic.
Q det6(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3)
{
    // Each double converts to a rational without loss, and the subtraction follows the conversion.
    // Subtracting first would bring rounding into the reference value.
    const Q ax = Q(p1.x) - Q(p0.x), ay = Q(p1.y) - Q(p0.y), az = Q(p1.z) - Q(p0.z);
    const Q bx = Q(p2.x) - Q(p0.x), by = Q(p2.y) - Q(p0.y), bz = Q(p2.z) - Q(p0.z);
    const Q cx = Q(p3.x) - Q(p0.x), cy = Q(p3.y) - Q(p0.y), cz = Q(p3.z) - Q(p0.z);
    return ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
}

} // namespace

TEST(VolumesAgainstExactDeterminants, TetrahedraAtTheOriginAndAtSurveyCoordinates)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    for (double ox : {0.0, 512000.0}) {
        const double oy = ox == 0.0 ? 0.0 : 3456000.0;
        for (int k = 0; k < 500; ++k) {
            CGeoPoint3d p[4];
            for (CGeoPoint3d& q : p)
                q = CGeoPoint3d(ox + u(rng), oy + u(rng), u(rng));
            const CGeoTetrahedron t(p[0], p[1], p[2], p[3]);
            const double want = std::fabs(CGAL::to_double(det6(p[0], p[1], p[2], p[3]))) / 6.0;
            // The kernel works in doubles; its error grows with the offset of
            // the coordinates.
            const double scale = (std::fabs(ox) + std::fabs(oy) + 100.0);
            // At the origin the scale is 100, so the first term is 1e-9. At survey coordinates it
            // is 3968100, and the term grows to about 1.6.
            EXPECT_NEAR(t.volume(), want, 1e-15 * scale * scale * 100.0 + 1e-12 * want);
        }
    }
    // An apex in the base plane: exactly zero volume.
    const CGeoPoint3d a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), d(1, 1, 0);
    // Confirms that the reference is itself zero before the same is asked of the class.
    EXPECT_EQ(det6(a, b, c, d), Q(0));
    EXPECT_EQ(CGeoTetrahedron(a, b, c, d).volume(), 0.0);
}

TEST(VolumesAgainstExactDeterminants, PrismIsThreeTetrahedra)
{
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> u(-20.0, 20.0);
    for (int k = 0; k < 200; ++k) {
        const CGeoPoint2d v0(u(rng), u(rng)), v1(u(rng), u(rng)), v2(u(rng), u(rng));
        // The top lies at least 1 above the bottom, so no prism is flat or upside down.
        const double bottom = u(rng), top = bottom + 1.0 + std::fabs(u(rng));
        CGeoPrism prism;
        prism.set(bottom, top, v0, v1, v2);
        const CGeoPoint3d A(v0.x, v0.y, bottom), B(v1.x, v1.y, bottom), C(v2.x, v2.y, bottom);
        const CGeoPoint3d D(v0.x, v0.y, top), E(v1.x, v1.y, top), F(v2.x, v2.y, top);
        // The three tetrahedra share the faces BCD and CDE and fill the prism without overlap.
        // Absolute values are needed because the signs depend on the winding of the random
        // triangle.
        const Q six =
            CGAL::abs(det6(A, B, C, D)) + CGAL::abs(det6(B, C, D, E)) + CGAL::abs(det6(C, D, E, F));
        EXPECT_NEAR(prism.volume(), CGAL::to_double(six) / 6.0, 1e-9);
    }
}
