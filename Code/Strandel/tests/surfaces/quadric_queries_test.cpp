// Lines through the quadric solids, their extents along coordinate lines,
// plane sections, ellipsoid sections as ellipses and surface patch measures,
// each checked against the solid's own equation or a closed form.
#include "CGeoEllipArc3d.h"
#include "CGeoLine3d.h"
#include "CGeoQuadricSurfacEnt.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"

#include "vyplat/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace Vask;
using P = CGeoPoint3d;
using V = CGeoVector3d;

namespace {

bool near(const P& a, const P& b, double e = 1e-9) { return a.distanceTo(b) < e; }

// Length of the cross product, the parallelogram's area, divided by its base gives the height of p
// over the line. a and b must differ, or the division is 0 / 0. The line is infinite, so a foot
// beyond a or b counts as well.
double lineDistance(const P& p, const P& a, const P& b)
{
    const V d = b - a;
    return d.crossProduct(p - a).length() / d.length();
}

// Local image of p in the ellipsoid's axis-aligned frame, by a rotation of
// -angle about the vertical through the centre.
double ellipsoidValue(const CGeoEllipsoid& e, const P& p)
{
    P c;
    double a, b, cz;
    e.get(c, a, b, cz);
    const double t = -e.angle();
    const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    const double lx = std::cos(t) * dx - std::sin(t) * dy, ly = std::sin(t) * dx + std::cos(t) * dy;
    // The left side of the ellipsoid's equation: 0 at the centre, below 1 inside, 1 on the surface
    // and above 1 outside. The tests use it as a check that does not depend on the intersection
    // code.
    return lx * lx / (a * a) + ly * ly / (b * b) + dz * dz / (cz * cz);
}

} // namespace

TEST(QuadricQueries, SphereCrossings)
{
    const CGeoSphere s(2.0, P(0, 0, 0));
    int n = -1;
    P p1, p2;
    ASSERT_TRUE(s.intersectWith(CGeoLine3d(P(-5, 0, 0), P(5, 0, 0)), n, p1, p2));
    EXPECT_EQ(n, 2);
    // The order is fixed: p1 is the crossing farther along the line's direction, p2 the nearer
    // one.
    EXPECT_TRUE(near(p1, P(2, 0, 0)) && near(p2, P(-2, 0, 0)));
    ASSERT_TRUE(s.intersectWith(CGeoLineSeg3d(P(0, 0, 0), P(5, 0, 0)), n, p1, p2));
    EXPECT_EQ(n, 1);
    // With a single crossing both outputs receive the same point, so a caller may read p2 even
    // when n is 1.
    EXPECT_TRUE(near(p1, P(2, 0, 0)) && near(p2, P(2, 0, 0)));
    // The line x = 2 touches the sphere of radius 2, and the two roots fall together into one
    // crossing.
    ASSERT_TRUE(s.intersectWith(CGeoLine3d(P(2, 0, -5), P(2, 0, 5)), n, p1, p2));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(near(p1, P(2, 0, 0)));
    EXPECT_FALSE(s.intersectWith(CGeoLine3d(P(3, 0, -5), P(3, 0, 5)), n, p1, p2));
    EXPECT_EQ(n, 0);
    // Two equal points give no direction, so the call refuses the line although the point lies
    // inside the sphere.
    EXPECT_FALSE(s.intersectWith(CGeoLine3d(P(1, 1, 1), P(1, 1, 1)), n, p1, p2));
    // A ray starting inside meets the sphere once.
    ASSERT_TRUE(s.intersectWith(CGeoRay3d(P(0, 0, 0), V(0, 1, 1)), n, p1, p2));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(near(p1, P(0, std::sqrt(2.0), std::sqrt(2.0))));

    // Random lines at survey coordinates: every crossing on the sphere and
    // on the line, and two of them exactly when the line passes closer than
    // the radius.
    std::mt19937 rng(3);
    // Offsets up to 3 on each axis around a sphere of radius 2 give lines that cross it and lines
    // that pass by.
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    const P c(5e5, 3e6, 250.0);
    const CGeoSphere big(2.0, c);
    for (int k = 0; k < 300; ++k) {
        const P a(c.x + u(rng), c.y + u(rng), c.z + u(rng)),
            b(c.x + u(rng), c.y + u(rng), c.z + u(rng));
        const double d = lineDistance(c, a, b);
        // So close to touching, rounding may decide between no crossing, one and two, so such
        // lines are left out.
        if (std::fabs(d - 2.0) < 1e-6)
            continue;
        const bool hit = big.intersectWith(CGeoLine3d(a, b), n, p1, p2);
        EXPECT_EQ(hit, d < 2.0);
        if (hit) {
            EXPECT_EQ(n, 2);
            for (const P& p : {p1, p2}) {
                // Near 3e6 neighbouring doubles are about 5e-10 apart, so the tolerance is wider
                // here than for the solids near the origin.
                EXPECT_NEAR(p.distanceTo(c), 2.0, 1e-8);
                EXPECT_LT(lineDistance(p, a, b), 1e-8);
            }
        }
    }
}

TEST(QuadricQueries, CylinderCrossings)
{
    const double r = 1.5;
    const CGeoCylinder cyl(P(0, 0, 0), P(0, 0, 4), r);
    int n = -1;
    P p1, p2;
    EXPECT_FALSE(cyl.intersectWith(CGeoLine3d(P(1, 0, 0), P(1, 0, 9)), n, p1, p2));
    // A line parallel to the axis has no crossing, but the outputs are still written: they receive
    // the two points that define the line.
    EXPECT_TRUE(near(p1, P(1, 0, 0)) && near(p2, P(1, 0, 9)));

    // Crossing the axis at 45 degrees and at a right angle.
    ASSERT_TRUE(cyl.intersectWith(CGeoLine3d(P(-5, 0, -3), P(5, 0, 7)), n, p1, p2));
    EXPECT_EQ(n, 2);
    // The line meets the axis at (0, 0, 2). At 45 degrees the way from the axis to the wall is r *
    // sqrt(2), about 2.12 for r = 1.5.
    EXPECT_NEAR(p1.distanceTo(P(0, 0, 2)), r * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(p2.distanceTo(P(0, 0, 2)), r * std::sqrt(2.0), 1e-12);
    ASSERT_TRUE(cyl.intersectWith(CGeoLine3d(P(0, -5, 1), P(0, 5, 1)), n, p1, p2));
    EXPECT_NEAR(p1.distanceTo(P(0, 0, 1)), r, 1e-12);
    EXPECT_NEAR(p2.distanceTo(P(0, 0, 1)), r, 1e-12);

    // Touching at distance r; passing by; beyond the stored ends (the
    // cylinder is infinite).
    ASSERT_TRUE(cyl.intersectWith(CGeoLine3d(P(r, -5, 1), P(r, 5, 2)), n, p1, p2));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(near(p1, p2));
    EXPECT_NEAR(std::hypot(p1.x, p1.y), r, 1e-9);
    EXPECT_FALSE(cyl.intersectWith(CGeoLine3d(P(2, -5, 1), P(2, 5, 1)), n, p1, p2));
    EXPECT_TRUE(cyl.isOn(P(r, 0, 40)));
    ASSERT_TRUE(cyl.intersectWith(CGeoLine3d(P(-5, 0.3, 40), P(5, 0.7, 41)), n, p1, p2));
    EXPECT_EQ(n, 2);

    // Skew lines at random: crossings on the surface and on the line.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    const CGeoCylinder tilted(P(1, 2, 3), P(2, 4, 9), r);
    int hits = 0;
    for (int k = 0; k < 300; ++k) {
        // The ranges are shifted to centre on (0, 2, 5), near the tilted axis, so that enough
        // lines cross the cylinder.
        const P a(u(rng), u(rng) + 2, u(rng) + 5), b(u(rng), u(rng) + 2, u(rng) + 5);
        if (!tilted.intersectWith(CGeoLine3d(a, b), n, p1, p2))
            continue;
        ++hits;
        // Both points are checked whatever n is, which works because a touching line fills p1 and
        // p2 alike.
        for (const P& p : {p1, p2}) {
            EXPECT_NEAR(lineDistance(p, P(1, 2, 3), P(2, 4, 9)), r, 1e-9);
            EXPECT_LT(lineDistance(p, a, b), 1e-9);
        }
    }
    // Misses are skipped without a check, so this lower bound keeps the loop from passing with
    // hardly a crossing tested.
    EXPECT_GT(hits, 50);
}

TEST(QuadricQueries, RotatedEllipsoidCrossingsAndExtents)
{
    CGeoEllipsoid e(P(10, -4, 2), 3.0, 1.5, 0.75);
    // Turns the ellipsoid about the vertical through its centre by 0.6 radians; ellipsoidValue
    // reads the angle back to undo the turn.
    e.set(0.6);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    int n = -1, hits = 0;
    P p1, p2;
    for (int k = 0; k < 300; ++k) {
        const P a(10 + u(rng), -4 + u(rng), 2 + u(rng)), b(10 + u(rng), -4 + u(rng), 2 + u(rng));
        if (!e.intersectWith(CGeoLine3d(a, b), n, p1, p2))
            continue;
        ++hits;
        for (const P& p : {p1, p2}) {
            EXPECT_NEAR(ellipsoidValue(e, p), 1.0, 1e-9);
            EXPECT_LT(lineDistance(p, a, b), 1e-9);
        }
    }
    EXPECT_GT(hits, 50);

    // Extents along coordinate lines.
    const CGeoSphere s(1.0, P(0, 0, 0));
    // 7 is no possible answer for a unit sphere at the origin, so a limit left unwritten is
    // noticed.
    double lo = 7, hi = 7;
    ASSERT_TRUE(s.getAxisValue(0, 0, lo, hi, V(0, 0, 1)));
    EXPECT_NEAR(lo, -1.0, 1e-12);
    EXPECT_NEAR(hi, 1.0, 1e-12);
    // The vector picks the coordinate line, and the two numbers place it on the other two axes. At
    // distance 0.6 from the centre the half chord is sqrt(1 - 0.36) = 0.8.
    ASSERT_TRUE(s.getAxisValue(0.6, 0, lo, hi, V(0, 1, 0)));
    EXPECT_NEAR(hi, 0.8, 1e-12);
    ASSERT_TRUE(s.getAxisValue(0, 0.6, lo, hi, V(1, 0, 0)));
    EXPECT_NEAR(lo, -0.8, 1e-12);
    lo = hi = 7;
    EXPECT_FALSE(s.getAxisValue(2, 0, lo, hi, V(0, 0, 1)));
    // The line passes outside the sphere, and a refused call leaves the limits as they were.
    EXPECT_EQ(lo, 7);
    EXPECT_FALSE(CGeoCone().getAxisValue(0, 0, lo, hi, V(0, 0, 1)));
}

// The cone and the cuboid answer every surface query neutrally, even for
// points and lines that meet their bodies.
TEST(QuadricQueries, ConeAndCuboidGiveNeutralAnswers)
{
    const CGeoCone cone(P(1, 2, 3), 2.0, 4.0, V(0, 0, 1));
    const CGeoCuboid box(P(1, 2, 3), 2.0, 3.0, 4.0);
    // The queries go through base class pointers, as a caller holding a mix of solids would make
    // them.
    const CGeoQuadricSurfacEnt* solids[] = {&cone, &box};
    for (const CGeoQuadricSurfacEnt* s : solids) {
        EXPECT_FALSE(s->isOn(P(1, 2, 3)));
        EXPECT_FALSE(s->isOn(P(3, 2, 3)));
        // The start values tell two kinds of output apart: the count must be reset to 0, while lo
        // and hi must keep their 7.
        int count = 5;
        P p1(9, 9, 9), p2(9, 9, 9);
        EXPECT_FALSE(s->intersectWith(CGeoLine3d(P(1, 2, -10), P(1, 2, 10)), count, p1, p2));
        EXPECT_EQ(count, 0);
        double lo = 7, hi = 7;
        EXPECT_FALSE(s->getAxisValue(1.5, 2.5, lo, hi, V(0, 0, 1)));
        EXPECT_EQ(lo, 7);
        EXPECT_EQ(hi, 7);
        // A zero normal is the sign that there is no tangent plane; a caller has to test for it
        // before normalising.
        EXPECT_EQ(s->tangentPlane(P(1, 2, 3)).normal().length(), 0.0);
    }
    // A sphere answers the same queries, so the neutral answers above come
    // from the solid's kind and not from the inputs.
    const CGeoSphere ball(2.0, P(1, 2, 3));
    EXPECT_TRUE(ball.isOn(P(3, 2, 3)));
    EXPECT_GT(ball.tangentPlane(P(3, 2, 3)).normal().length(), 0.0);
}

TEST(QuadricQueries, PlaneSections)
{
    const CGeoSphere s(2.0, P(1, 1, 1));
    const CGeoPlane tilted(0.5, 0.2, -1.0, 1.0); // z = 0.5 x + 0.2 y + 1
    P p1, p2;
    // The number fixes x, and the plane and the solid are solved together there. At x = 1.5 the
    // plane becomes z = 0.2 y + 1.75, which leaves a quadratic in y with two roots.
    ASSERT_TRUE(s.intersectWithPlane(tilted, 1.5, p1, p2));
    for (const P& p : {p1, p2}) {
        EXPECT_EQ(p.x, 1.5);
        EXPECT_NEAR(p.distanceTo(P(1, 1, 1)), 2.0, 1e-12);
        EXPECT_NEAR(tilted.distanceTo(p), 0.0, 1e-12);
    }
    EXPECT_FALSE(near(p1, p2));
    // The sphere spans x from -1 to 3, so there is no section at 3.5.
    EXPECT_FALSE(s.intersectWithPlane(tilted, 3.5, p1, p2));
    const CGeoPlane upright(0.0, 1.0, 0.0, -1.5); // y = 1.5
    ASSERT_TRUE(s.intersectWithPlane(upright, 2.0, p1, p2));
    // An upright plane does not give z as a function of x and y. Here x = 2 and y = 1.5 are both
    // fixed and the sphere alone gives z = 1 -+ sqrt(2.75), the lower point first.
    EXPECT_NEAR(p1.z, 1 - std::sqrt(4 - 1 - 0.25), 1e-12);
    EXPECT_NEAR(p2.z, 1 + std::sqrt(4 - 1 - 0.25), 1e-12);

    const CGeoEllipsoid e(P(0, 0, 0), 3.0, 2.0, 1.0);
    P pts[2];
    const CGeoPlane through(0.5, 0.2, -1.0, 0.0); // z = 0.5 x + 0.2 y
    ASSERT_TRUE(e.intersectWithPlane(through, 0.5, pts));
    for (const P& p : pts) {
        EXPECT_EQ(p.x, 0.5);
        EXPECT_NEAR(ellipsoidValue(e, p), 1.0, 1e-12);
        EXPECT_NEAR(through.distanceTo(p), 0.0, 1e-12);
    }
    EXPECT_FALSE(e.intersectWithPlane(tilted, 0.5, pts)); // passes above
    ASSERT_TRUE(e.intersectWithPlane(upright, 0.5, pts));
    EXPECT_NEAR(ellipsoidValue(e, pts[0]), 1.0, 1e-12);
    // 3.5 lies beyond the semi-axis 3 along x.
    EXPECT_FALSE(e.intersectWithPlane(through, 3.5, pts));

    // Sections Y = y as ellipses.
    CGeoEllipArc3d arc(P(9, 9, 9), V(0, 0, 1), 5, 5);
    // At y = 2, the end of the semi-axis, the section shrinks to a point and counts as none. The
    // refused calls leave arc with its centre at 9.
    EXPECT_FALSE(e.intersectWithPlane(2.0, arc));
    EXPECT_FALSE(e.intersectWithPlane(-2.5, arc));
    EXPECT_EQ(arc.center().x, 9.0);
    ASSERT_TRUE(e.intersectWithPlane(0.0, arc));
    double r1, r2;
    arc.getParameter(r1, r2);
    EXPECT_DOUBLE_EQ(r1, 3.0);
    EXPECT_DOUBLE_EQ(r2, 1.0);
    // Away from the centre both radii shrink by sqrt(1 - (1.2 / 2)^2) = 0.8, so 3 and 1 become 2.4
    // and 0.8.
    ASSERT_TRUE(e.intersectWithPlane(1.2, arc));
    arc.getParameter(r1, r2);
    EXPECT_EQ(arc.normal().y, 1.0);
    // Walks round the section with the first radius along x and the second along z; swapped radii
    // would leave the ellipsoid.
    for (double t = 0.0; t < 6.3; t += 0.7) {
        const P q(arc.center().x + r1 * std::cos(t), 1.2, arc.center().z + r2 * std::sin(t));
        EXPECT_NEAR(ellipsoidValue(e, q), 1.0, 1e-12);
    }
}

TEST(QuadricQueries, PatchMeasures)
{
    const double r = 2.5;
    const CGeoSphere s(r, P(1, 2, 3));
    const P a(1 + r, 2, 3), b(1, 2 + r, 3), c(1, 2, 3 + r);
    // The three points lie on the three axis directions from the centre and bound one octant: an
    // eighth of 4 pi r^2 is pi r^2 / 2, and an eighth of the ball is pi r^3 / 6.
    EXPECT_NEAR(s.area(a, b, c), M_PI * r * r / 2, 1e-12);
    EXPECT_NEAR(s.volume(a, b, c), M_PI * r * r * r / 6, 1e-12);
    EXPECT_EQ(s.area(a, P(1 - r, 2, 3), P(1, 2, 3)), 0.0); // collinear
    EXPECT_EQ(s.area(a, b, P(1, 2, 3 + r + 0.1)), 0.0);    // off the surface

    // A round ellipsoid measures like the sphere.
    const CGeoEllipsoid round(P(1, 2, 3), r, r, r);
    EXPECT_NEAR(round.area(a, b, c), M_PI * r * r / 2, 1e-9);
    const CGeoEllipsoid flat(P(0, 0, 0), 3, 2, 1);
    // (0, 0, 1.5) lies above the top of the ellipsoid at z = 1, and one vertex off the surface is
    // enough for area 0. With (0, 0, 1) the patch is valid.
    EXPECT_EQ(flat.area(P(3, 0, 0), P(0, 2, 0), P(0, 0, 1.5)), 0.0);
    EXPECT_GT(flat.area(P(3, 0, 0), P(0, 2, 0), P(0, 0, 1)), 0.0);

    // A cylinder patch whose unrolled image is the triangle (0, 0),
    // (theta r, h), (theta r, -h): area theta r h.
    const double cr = 1.25, theta = 0.9, h = 0.8;
    const CGeoCylinder cyl(P(0, 0, 0), P(0, 0, 5), cr);
    const P q0(cr, 0, 2), q1(cr * std::cos(theta), cr * std::sin(theta), 2 + h),
        q2(cr * std::cos(theta), cr * std::sin(theta), 2 - h);
    // The unrolled triangle has base 2 h and height theta r, so its area is 0.9 * 1.25 * 0.8 =
    // 0.9.
    EXPECT_NEAR(cyl.areaLateral(q0, q1, q2), theta * cr * h, 1e-12);
    // The general call gives the same area, here with the vertices in rotated order.
    EXPECT_NEAR(cyl.area(q1, q2, q0), theta * cr * h, 1e-12);
    // The third point is on the axis, not on the wall, so there is no patch to measure.
    EXPECT_EQ(cyl.areaLateral(q0, q1, P(0, 0, 1)), 0.0);
}

TEST(QuadricQueries, EllipseCrossingsAndInsideTest)
{
    const CGeoEllipArc3d e(P(0, 5, 0), V(0, 1, 0), 2.0, 1.0);
    std::vector<P> pts{P(9, 9, 9)};
    // The line runs at y = 7, yet the crossings have y = 5: it is projected along the normal onto
    // the ellipse's plane before the equation is solved. They come in the line's direction and
    // replace the old contents of pts.
    ASSERT_TRUE(e.intersectWith(CGeoLine3d(P(-10, 7, 0), P(10, 7, 0)), pts));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_TRUE(near(pts[0], P(-2, 5, 0)) && near(pts[1], P(2, 5, 0)));
    // z = 1 is the end of the short radius, so the line touches the ellipse and gives one point
    // rather than two equal ones.
    ASSERT_TRUE(e.intersectWith(CGeoLine3d(P(-10, 0, 1), P(10, 0, 1)), pts));
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_TRUE(near(pts[0], P(0, 5, 1)));
    EXPECT_FALSE(e.intersectWith(CGeoLine3d(P(-10, 0, 3), P(10, 0, 3)), pts));
    // Unlike the section calls above, a miss does clear the output.
    EXPECT_TRUE(pts.empty());
    ASSERT_TRUE(e.intersectWith(CGeoLine3d(P(2, 0, -5), P(2, 0, 5)), pts));
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_TRUE(near(pts[0], P(2, 5, 0)));
    // This line is parallel to the normal, so its projection is a single point with no direction
    // to follow, and it is refused although that point lies inside the ellipse.
    EXPECT_FALSE(e.intersectWith(CGeoLine3d(P(1, 0, 0), P(1, 9, 0)), pts));

    // Slanted lines: the crossings satisfy the ellipse's equation.
    ASSERT_TRUE(e.intersectWith(CGeoLine3d(P(-3, 0, -1), P(3, 0, 0.7)), pts));
    ASSERT_EQ(pts.size(), 2u);
    for (const P& p : pts)
        EXPECT_NEAR(p.x * p.x / 4 + p.z * p.z, 1.0, 1e-12);

    // The segment starts at the centre and leaves through the right end only; the crossing at x =
    // -2 is behind its start.
    ASSERT_TRUE(e.intersectWith(CGeoLineSeg3d(P(0, 0, 0), P(10, 0, 0)), pts));
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_TRUE(near(pts[0], P(2, 5, 0)));
    // A segment along Z keeps only the crossings within its reach.
    ASSERT_TRUE(e.intersectWith(CGeoLineSeg3d(P(1, 0, 0), P(1, 0, 5)), pts));
    ASSERT_EQ(pts.size(), 1u);
    // At x = 1 the ellipse has z^2 = 1 - 1 / 4, so z is about -0.866 and 0.866. The reach 0 to 5
    // keeps the upper one, while the reach -0.5 to 0.5 below holds neither.
    EXPECT_NEAR(pts[0].z, std::sqrt(0.75), 1e-12);
    EXPECT_FALSE(e.intersectWith(CGeoLineSeg3d(P(1, 0, -0.5), P(1, 0, 0.5)), pts));
    // The same through the linear entity.
    ASSERT_TRUE(CGeoLine3d(P(0, 0, 0), P(10, 0, 0)).intersectWith(e, pts));
    EXPECT_EQ(pts.size(), 1u);

    EXPECT_EQ(e.isInEllip(P(0, 5, 0)), 1);
    // The rim counts as inside, but the point must also lie in the ellipse's plane: 1e-7 off it
    // already gives 0.
    EXPECT_EQ(e.isInEllip(P(2, 5, 0)), 1);
    EXPECT_EQ(e.isInEllip(P(0, 5.0000001, 0)), 0);
    EXPECT_EQ(e.isInEllip(P(3, 5, 0)), 0);
}

TEST(QuadricQueries, EllipseRecords)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("vy_ellipse_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The folder sub does not exist after the removal above, so the export has to create the
    // missing folders itself.
    const fs::path file = dir / "sub" / "ellipse.txt";
    const CString path(vyplat::utf8ToWide(file.string()).c_str());

    const CGeoEllipArc3d e(P(5e5, 3e6, 12.25), V(0, 1, 0), 2.5, 0.125);
    ASSERT_TRUE(e.exportFile(path));
    CGeoEllipArc3d back;
    ASSERT_TRUE(back.fromFile(path));
    double r1, r2;
    back.getParameter(r1, r2);
    // These values have short exact decimal forms, so the text round trip must return them bit for
    // bit, with no tolerance.
    EXPECT_EQ(back.center().x, 5e5);
    EXPECT_EQ(back.center().z, 12.25);
    EXPECT_EQ(back.normal().y, 1.0);
    EXPECT_EQ(r1, 2.5);
    EXPECT_EQ(r2, 0.125);

    // The last line of eight numbers wins; seven and nine fields are skipped.
    {
        // The inner block closes the stream, and so flushes the file, before it is read back.
        std::ofstream out(file);
        out << "1,2,3,4,5,6,7,8\n9,9,9,9,9,9,9,9\n1,1,1,1,1,1,1\n2,2,2,2,2,2,2,2,2\n";
    }
    ASSERT_TRUE(back.fromFile(path));
    EXPECT_EQ(back.center().x, 9.0);
    {
        std::ofstream out(file);
        // One line is a field short, one starts with a word and one ends in nan, so none is
        // accepted. The read fails and back keeps the centre from the previous read.
        out << "1,2,3,4,5,6,7\nx,1,1,1,1,1,1,1\n1,1,1,1,1,1,1,nan\n";
    }
    EXPECT_FALSE(back.fromFile(path));
    EXPECT_EQ(back.center().x, 9.0);
    EXPECT_FALSE(back.fromFile(CString((vyplat::utf8ToWide((dir / "none.txt").string())).c_str())));
    fs::remove_all(dir);
}
