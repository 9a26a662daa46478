// Planar functions on coordinates, each result checked against an
// independent computation (Eigen or arithmetic written out here).
#include "ge_planar.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using V2 = Eigen::Vector2d;

double refAngle(double dx, double dy) // polar angle in [0, 2*pi)
{
    double a = std::atan2(dy, dx);
    return a < 0 ? a + 2 * M_PI : a;
}

// Is angle a on the counter-clockwise span from s to e (e >= s)?
bool onCcwSpan(double a, double s, double e, double eps = 1e-9)
{
    double d = std::fmod(a - s, 2 * M_PI);
    if (d < 0)
        d += 2 * M_PI;
    return d <= (e - s) + eps || d >= 2 * M_PI - eps;
}

double cross2(const V2& a, const V2& b) { return a.x() * b.y() - a.y() * b.x(); }

// Intersection of two infinite lines by Eigen, false when parallel.
bool eigenLineLine(V2 p1, V2 p2, V2 p3, V2 p4, V2& out)
{
    Eigen::Matrix2d m;
    m.col(0) = p2 - p1;
    m.col(1) = p3 - p4;
    if (std::fabs(m.determinant()) < 1e-12)
        return false;
    const Eigen::Vector2d t = m.colPivHouseholderQr().solve(p3 - p1);
    out = p1 + t(0) * (p2 - p1);
    return true;
}

} // namespace

// ------------------------------------------------------------ angles

TEST(VennickPlanarAngles, PolarAndDirectionAngles)
{
    struct Case {
        double x0, y0, x, y;
    };
    const Case cases[] = {{0, 0, 1, 0},    {0, 0, 1, 1},    {0, 0, 0, 1},
                          {0, 0, -1, 0},   {0, 0, -1, -1},  {0, 0, 1, -1},
                          {2, 3, 2, -5},   {2, 3, -4, 3.5}, {1e6, 1e6, 1e6 + 3, 1e6 - 4},
                          {-7, 2, -6.5, 9}};
    for (const Case& c : cases) {
        const double ref = refAngle(c.x - c.x0, c.y - c.y0);
        EXPECT_NEAR(ge_get_angle(c.x0, c.y0, c.x, c.y), ref, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(ge_get_line_angle(c.x0, c.y0, c.x, c.y), ref, 1e-7) << c.x << "," << c.y;
        const int lengthMode = 1;
        EXPECT_NEAR(ge_polar(c.x - c.x0, c.y - c.y0, lengthMode),
                    std::hypot(c.x - c.x0, c.y - c.y0), 1e-9);
    }
    // Coincident points and the documented values.
    EXPECT_DOUBLE_EQ(ge_get_angle(0, 0, 0, 0), M_PI / 2);
    EXPECT_DOUBLE_EQ(ge_get_line_angle(0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(ge_get_angle(0, 0, -1, 0), M_PI);
    EXPECT_NEAR(ge_get_angle(0, 0, 1, -1), 7 * M_PI / 4, 1e-15);
    EXPECT_DOUBLE_EQ(ge_get_angle(0, 0, 0, -2), 1.5 * M_PI);

    // Counter-clockwise angle at a vertex from the first ray to the second.
    EXPECT_NEAR(ge_get_two_line_angle(1, 0, 0, 0, 0, 1), M_PI / 2, 1e-7);
    EXPECT_NEAR(ge_get_two_line_angle(0, 1, 0, 0, 1, 0), 3 * M_PI / 2, 1e-7);
    EXPECT_NEAR(ge_get_two_line_angle(3, 1, 2, 1, 2 + std::cos(2.0), 1 + std::sin(2.0)), 2.0, 1e-7);
}

TEST(VennickPlanarAngles, ReductionToOneTurn)
{
    // Reference: the reduction done in long double arithmetic.
    const double cases[] = {-0.5,         0.0,   1.0,    M_PI,     (2 * M_PI), 3 * M_PI,
                            7 * M_PI / 2, -13.0, 100.25, -1000.75, 12345.678,  -(2 * M_PI)};
    for (double a : cases) {
        long double r = std::fmod(static_cast<long double>(a), static_cast<long double>(2 * M_PI));
        if (r < 0)
            r += 2 * M_PI;
        for (double got : {ge_set_2PI(a), ge_set2PI(a)}) {
            EXPECT_GE(got, 0.0) << a;
            EXPECT_LT(got, 2 * M_PI) << a;
            EXPECT_NEAR(got, static_cast<double>(r), 1e-12) << a;
        }
    }
    EXPECT_NEAR(ge_set_2PI(-0.5), 2 * M_PI - 0.5, 1e-15);
    EXPECT_EQ(ge_set2PI(2 * M_PI), 0.0);
    // A tiny negative angle must not come back as 2*pi itself.
    EXPECT_LT(ge_set_2PI(-1e-18), 2 * M_PI);

    // Angles far beyond a 32-bit turn count still land on the same direction.
    for (double a : {1e10, -3e11, 7.5e12}) {
        const double got = ge_set_2PI(a);
        EXPECT_GE(got, 0.0);
        EXPECT_LT(got, 2 * M_PI);
        EXPECT_NEAR(std::cos(got), std::cos(a), 1e-3) << a;
        EXPECT_NEAR(std::sin(got), std::sin(a), 1e-3) << a;
    }

    // Non-finite angles are refused (NaN) instead of looping or overflowing.
    for (double a : {kInf, -kInf, kNaN}) {
        EXPECT_TRUE(std::isnan(ge_set_2PI(a)));
        EXPECT_TRUE(std::isnan(ge_set2PI(a)));
        EXPECT_EQ(ge_test_angle_in_arc(a, 0.0, M_PI, 0.0), 0);
    }
}

TEST(VennickPlanarAngles, AngleOnArc)
{
    struct Case {
        double a, s, e, tol;
        int expect;
    };
    const Case cases[] = {
        {0.0, 3 * M_PI / 2, M_PI / 2, 0.0, 1}, // arc passes angle 0
        {M_PI, 3 * M_PI / 2, M_PI / 2, 0.0, 0},
        {1.0, 0.5, 2.0, 0.0, 1},
        {2.5, 0.5, 2.0, 0.0, 0},
        {2.05, 0.5, 2.0, 0.1, 1}, // within the angular tolerance
        {0.45, 0.5, 2.0, 0.1, 1},
        {0.3, 0.5, 2.0, 0.1, 0},
        {1.0 + 2 * M_PI, 0.5, 2.0, 0.0, 1},       // the angle is reduced first
        {-0.2, 6.0, 0.5, 0.0, 1},                 // -0.2 is 2*pi - 0.2
        {3.0, 1.0, 1.0 + 2 * M_PI - 0.5, 0.0, 1}, // end given as start + sweep
        {0.7, 1.0, 1.0 + 2 * M_PI - 0.5, 0.0, 0},
        // Within the tolerance below a start at angle 0: the reduced angle is
        // almost 2*pi.
        {2 * M_PI - 0.01, 0.0, M_PI / 2, 0.05, 1},
        {2 * M_PI - 0.01, 0.0, M_PI / 2, 0.005, 0},
        {-0.01, 0.2, 1.0, 0.05, 0},
        {0.17, 0.2, 1.0, 0.05, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ge_test_angle_in_arc(c.a, c.s, c.e, c.tol), c.expect)
            << c.a << " in (" << c.s << ", " << c.e << ")";
}

TEST(VennickPlanarAngles, MovesAndTurnsMatchEigenRotation)
{
    const double pts[][2] = {{1, 0}, {0.3, -2.5}, {-4, 7}, {1e5, 2e5}};
    const double angles[] = {0.0, 0.7, -2.2, M_PI, 5.0};
    for (const auto& p : pts) {
        for (double a : angles) {
            const V2 turned = Eigen::Rotation2Dd(a) * V2(p[0], p[1]);
            double x = p[0], y = p[1];
            ge_rotate_xy(x, y, a);
            EXPECT_NEAR(x, turned.x(), 1e-9 * (1 + turned.norm()));
            EXPECT_NEAR(y, turned.y(), 1e-9 * (1 + turned.norm()));
            // Coordinates in axes turned by a: the inverse rotation.
            const V2 inFrame = Eigen::Rotation2Dd(-a) * V2(p[0], p[1]);
            x = p[0];
            y = p[1];
            ge_rotate_point0(&x, &y, a);
            EXPECT_NEAR(x, inFrame.x(), 1e-9 * (1 + inFrame.norm()));
            EXPECT_NEAR(y, inFrame.y(), 1e-9 * (1 + inFrame.norm()));
        }
    }
    double x = 2, y = 3;
    ge_move_point0(&x, &y, 0.5, -1);
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_DOUBLE_EQ(y, 4.0);
    ge_offset_xy(x, y, -1.5, 1);
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
}

// ----------------------------------------------------------- measures

TEST(VennickPlanarMeasures, AreasAndDeterminants)
{
    const double tris[][6] = {{0, 0, 1, 0, 0, 1},
                              {0, 0, 0, 1, 1, 0},
                              {2, 3, -1, 4, 5, -6},
                              {1, 1, 2, 2, 3, 3},
                              {1e3, -2e3, 1e3 + 1, -2e3, 1e3, -2e3 + 5}};
    for (const auto& t : tris) {
        const V2 a(t[0], t[1]), b(t[2], t[3]), c(t[4], t[5]);
        const double twice = cross2(b - a, c - a);
        EXPECT_NEAR(ge_area_tri(t[0], t[1], t[2], t[3], t[4], t[5]), twice / 2, 1e-9);
        EXPECT_NEAR(ge_get_det_tri(t[0], t[1], t[2], t[3], t[4], t[5]), twice, 1e-9);
    }
    Eigen::Matrix3d m;
    m << 2, -1, 3, 0.5, 4, -2, 7, 1, 1;
    EXPECT_NEAR(ge_det3(2, -1, 3, 0.5, 4, -2, 7, 1, 1), m.determinant(), 1e-12);
    EXPECT_EQ(ge_det3(1, 2, 3, 2, 4, 6, 0, 1, 5), 0.0);
}

TEST(VennickPlanarMeasures, ArcLengthCountsCounterClockwise)
{
    // Quarter turn counter-clockwise on radius 2, and the long way round.
    EXPECT_NEAR(ge_get_len_arc(0, 0, 2, 0, 0, 2), 2 * M_PI / 2, 1e-12);
    EXPECT_NEAR(ge_get_len_arc(0, 0, 0, 2, 2, 0), 2 * 3 * M_PI / 2, 1e-12);
    EXPECT_NEAR(ge_get_len_arc(1, 1, 4, 1, 1 + 3 * std::cos(2.5), 1 + 3 * std::sin(2.5)), 7.5,
                1e-12);
}

TEST(VennickPlanarMeasures, DistancesToLinesAndSections)
{
    struct Case {
        double px, py, x1, y1, x2, y2;
    };
    const Case cases[] = {{0, 1, -1, 0, 1, 0},   {5, 2, -1, 0, 1, 0},   {-3, -4, -1, 0, 1, 0},
                          {2, 2, 0, 0, 4, 4},    {0, 4, 0, 0, 4, 4},    {1, -7, 3, 2, -5, 6},
                          {10, 10, 3, 2, -5, 6}, {0.5, 0.5, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        const V2 p(c.px, c.py), a(c.x1, c.y1), b(c.x2, c.y2);
        const V2 d = b - a;
        if (d.norm() > 0) {
            EXPECT_NEAR(ge_get_min_dist_point_to_line(c.px, c.py, c.x1, c.y1, c.x2, c.y2),
                        std::fabs(cross2(d, p - a)) / d.norm(), 1e-9);
        }
        double t = d.squaredNorm() > 0 ? (p - a).dot(d) / d.squaredNorm() : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        EXPECT_NEAR(ge_get_min_dist_point_to_line_section(c.px, c.py, c.x1, c.y1, c.x2, c.y2),
                    (p - (a + t * d)).norm(), 1e-9);
    }
}

TEST(VennickPlanarMeasures, OutlookRectGrowsOnlyOutwards)
{
    double x0 = 1, y0 = 1, x1 = 1, y1 = 1;
    const double pts[][2] = {{3, 0}, {-2, 5}, {0, 0}, {2, 2}};
    for (const auto& p : pts)
        ge_update_outlook_rect(&x0, &y0, &x1, &y1, p[0], p[1]);
    EXPECT_EQ(x0, -2.0);
    EXPECT_EQ(y0, 0.0);
    EXPECT_EQ(x1, 3.0);
    EXPECT_EQ(y1, 5.0);
}

// ------------------------------------------------------ projections

TEST(VennickPlanarProjections, PointAlongDirectionOntoPlane)
{
    struct Case {
        double a, b, c, d, vx, vy, vz, px, py, pz;
    };
    const Case cases[] = {{0, 0, 1, -2, 0, 0, 1, 3, 4, 7},
                          {1, 2, -1, 4, 1, 1, 1, 0.5, -3, 2},
                          {0.3, -0.4, 0.5, 1, 0, 1, 0.2, 10, -10, 3}};
    for (const Case& c : cases) {
        double ox, oy, oz;
        ASSERT_TRUE(ge_point_project_on_plane(c.a, c.b, c.c, c.d, c.vx, c.vy, c.vz, c.px, c.py,
                                              c.pz, ox, oy, oz, 1e-9));
        const Eigen::Vector3d n(c.a, c.b, c.c), v(c.vx, c.vy, c.vz), p(c.px, c.py, c.pz),
            o(ox, oy, oz);
        EXPECT_NEAR(n.dot(o) + c.d, 0.0, 1e-9);          // on the plane
        EXPECT_NEAR((o - p).cross(v).norm(), 0.0, 1e-9); // moved along v
    }
    // Orthogonal projection: the foot of the normal.
    double ox, oy, oz;
    ASSERT_TRUE(ge_point_ortho_project_on_plane(1, 1, 0, -2, 3, 3, 5, ox, oy, oz));
    EXPECT_NEAR(ox, 1.0, 1e-12);
    EXPECT_NEAR(oy, 1.0, 1e-12);
    EXPECT_NEAR(oz, 5.0, 1e-12);
    // A direction parallel to the plane answers false.
    EXPECT_FALSE(ge_point_project_on_plane(0, 0, 1, 0, 1, 0, 0, 1, 2, 3, ox, oy, oz, 1e-9));
}

TEST(VennickPlanarProjections, LineThroughPlane)
{
    double ox = 9, oy = 9, oz = 9;
    // The infinite line: the crossing lies beyond the second point.
    ASSERT_TRUE(
        ge_line_intersect_point_with_plane(0, 0, 0, 1, 2, 1, 0, 0, 1, -3, ox, oy, oz, 1e-9));
    EXPECT_NEAR(ox, 3.0, 1e-12);
    EXPECT_NEAR(oy, 6.0, 1e-12);
    EXPECT_NEAR(oz, 3.0, 1e-12);
    // Parallel: false and the outputs untouched.
    ox = oy = oz = 9;
    EXPECT_FALSE(
        ge_line_intersect_point_with_plane(0, 0, 0, 1, 2, 0, 0, 0, 1, -3, ox, oy, oz, 1e-9));
    EXPECT_EQ(ox, 9.0);
    EXPECT_EQ(oz, 9.0);
}

// --------------------------------------------------- ranges and rects

TEST(VennickPlanarRanges, LappedRange)
{
    struct Case {
        double a1, a2, b1, b2, m, tol;
        bool ok;
        double lo, hi;
    };
    const Case cases[] = {
        {0, 10, 2, 5, 0, 0, true, 2, 5}, {10, 0, 5, 2, 0, 0, true, 2, 5}, // either end order
        {2, 5, 0, 10, 0, 0, true, 2, 5}, {0, 5, 3, 10, 1, 0, true, 3, 5},
        {3, 10, 0, 5, 1, 0, true, 3, 5}, {0, 5, 4.5, 10, 1, 0, false, 0, 0},
        {0, 5, 5, 10, 0, 0, true, 5, 5}, {0, 5, 6, 10, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        double lo = -99, hi = -99;
        EXPECT_EQ(ge_get_inter_lapped_range(c.a1, c.a2, c.b1, c.b2, lo, hi, c.m, c.tol), c.ok);
        if (c.ok) {
            EXPECT_EQ(lo, c.lo);
            EXPECT_EQ(hi, c.hi);
        } else {
            EXPECT_EQ(lo, -99.0);
            EXPECT_EQ(hi, -99.0);
        }
    }
}

TEST(VennickPlanarRanges, DomainAndRectCrossingAreStrict)
{
    EXPECT_EQ(ge_test_cross_double_domain(0, 2, 1, 3, 0), 1);
    EXPECT_EQ(ge_test_cross_double_domain(0, 2, 2, 3, 0), 0); // touching, tol 0
    EXPECT_EQ(ge_test_cross_double_domain(0, 2, 2, 3, 1e-9), 1);
    EXPECT_EQ(ge_test_cross_double_domain(0, 10, 3, 4, 0), 1); // nested
    EXPECT_EQ(ge_test_cross_double_domain(0, 1, 5, 6, 0.5), 0);
    EXPECT_EQ(ge_test_cross_region_rect(0, 0, 2, 2, 1, 1, 3, 3, 0), 1);
    EXPECT_EQ(ge_test_cross_region_rect(0, 0, 2, 2, 1, 3, 3, 4, 0), 0);
    EXPECT_EQ(ge_test_cross_region_rect(0, 0, 2, 2, 2, 0, 3, 2, 0), 0);
}

// ---------------------------------------------------- lines and segments

TEST(VennickPlanarLines, LineFunctionHoldsBothPoints)
{
    const double segs[][4] = {{0, 0, 1, 2},  {0, 0, 2, 1}, {-3, 5, 4, 5},
                              {2, -1, 2, 7}, {1, 1, 3, 3}, {1e4, 2e4, 1e4 + 3, 2e4 - 1}};
    for (const auto& s : segs) {
        double p, q, r;
        ge_get_line_function(s[0], s[1], s[2], s[3], &p, &q, &r);
        EXPECT_NEAR(p * s[1] - q * s[0], r, 1e-9 * (1 + std::fabs(r)));
        EXPECT_NEAR(p * s[3] - q * s[2], r, 1e-9 * (1 + std::fabs(r)));
        // The coefficient of the dominant direction is 1.
        if (std::fabs(s[3] - s[1]) > std::fabs(s[2] - s[0])) {
            EXPECT_EQ(q, 1.0);
        } else {
            EXPECT_EQ(p, 1.0);
        }
        double p2, q2, r2;
        ge_line_func(s[0], s[1], s[2], s[3], &p2, &q2, &r2);
        EXPECT_EQ(p2, p);
        EXPECT_EQ(q2, q);
        EXPECT_EQ(r2, r);
    }
}

TEST(VennickPlanarLines, LineLineMatchesEigen)
{
    const double cases[][8] = {{0, 0, 2, 2, 0, 2, 2, 0},
                               {-1, 3, 4, 3, 1, -5, 1, 9},
                               {0, 0, 1, 0.1, 5, -3, 4, 7},
                               {1e3, 1e3, 1e3 + 1, 1e3 + 2, 0, 0, 1, 0}};
    for (const auto& c : cases) {
        V2 ref;
        ASSERT_TRUE(
            eigenLineLine(V2(c[0], c[1]), V2(c[2], c[3]), V2(c[4], c[5]), V2(c[6], c[7]), ref));
        double x = 0, y = 0;
        ASSERT_EQ(ge_get_inter_point_line_line(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], &x,
                                               &y, 1e-10),
                  1);
        EXPECT_NEAR(x, ref.x(), 1e-8 * (1 + ref.norm()));
        EXPECT_NEAR(y, ref.y(), 1e-8 * (1 + ref.norm()));
    }
    double x = 7, y = 7;
    EXPECT_EQ(ge_get_inter_point_line_line(0, 0, 1, 1, 0, 1, 1, 2, &x, &y, 1e-10), 0);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 7.0);
}

TEST(VennickPlanarLines, SegmentSegment)
{
    struct Case {
        double s[8];
        double tol;
        int expect;
    };
    const Case cases[] = {
        {{0, 0, 2, 2, 0, 2, 2, 0}, 1e-9, 1}, // X
        {{-1, 0.5, 3, 0.5, 1, -2, 1.5, 4}, 1e-9, 1},
        {{0, 0, 4, 0, 1, 0, 6, 0}, 1e-5, 2}, // collinear overlap
        {{0, 0, 1, 0, 0, 1, 1, 1}, 1e-5, 0}, // parallel apart
        {{0, 0, 1, 1, 3, 0, 2, 1}, 1e-5, 0}, // lines meet beyond both ends
        {{0, 0, 2, 0, 1, 0, 1, 1}, 0.0, 0},  // end touches, tol 0
        {{0, 0, 2, 0, 1, 0, 1, 1}, 1e-5, 1}, // the same with a tolerance
        {{0, 0, 2, 0, 1, 1, 1, 3}, 1e-5, 0}, // one side
    };
    for (const Case& c : cases) {
        const double* s = c.s;
        double x = 99, y = 99;
        const int n = ge_get_inter_point_line_section_line_section(s[0], s[1], s[2], s[3], s[4],
                                                                   s[5], s[6], s[7], &x, &y, c.tol);
        EXPECT_EQ(n, c.expect) << s[0] << " " << s[1] << " " << s[4] << " " << s[5];
        if (n == 1) {
            V2 ref;
            ASSERT_TRUE(
                eigenLineLine(V2(s[0], s[1]), V2(s[2], s[3]), V2(s[4], s[5]), V2(s[6], s[7]), ref));
            EXPECT_NEAR(x, ref.x(), 1e-9);
            EXPECT_NEAR(y, ref.y(), 1e-9);
        } else {
            EXPECT_EQ(x, 99.0); // nothing written
            EXPECT_EQ(y, 99.0);
        }
    }
    double x, y;
    ASSERT_EQ(ge_get_inter_point_line_section_line_section(0, 0, 2, 0, 1, 0, 1, 1, &x, &y, 1e-5),
              1);
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 0.0, 1e-12);
}

TEST(VennickPlanarLines, SegmentAgainstZeroLengthSegment)
{
    // A second segment of no length that lies on the first is its own crossing;
    // off the first segment it is no crossing. No non-finite point is reported.
    double x = 99, y = 99;
    EXPECT_EQ(
        ge_get_inter_point_line_section_line_section(0, 0, 4, 0, 1.5, 0, 1.5, 0, &x, &y, 1e-6), 1);
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_NEAR(y, 0.0, 1e-12);
    x = y = 99;
    EXPECT_EQ(
        ge_get_inter_point_line_section_line_section(0, 0, 4, 0, 5.5, 0, 5.5, 0, &x, &y, 1e-6), 0);
    EXPECT_EQ(x, 99.0);

    EXPECT_EQ(ge_test_inter_point_line_section_line_section(0, 0, 4, 0, 2, 0, 2, 0, &x, &y, 1e-6),
              1);
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(y, 0.0);
    // First segment a point on the second.
    EXPECT_EQ(ge_test_inter_point_line_section_line_section(1, 1, 1, 1, 0, 0, 2, 2, &x, &y, 1e-6),
              1);
    EXPECT_EQ(x, 1.0);
    // The test variant reports 0 for collinear overlap, 1 for a crossing.
    EXPECT_EQ(ge_test_inter_point_line_section_line_section(0, 0, 4, 0, 1, 0, 6, 0, &x, &y, 1e-5),
              0);
    EXPECT_EQ(ge_test_inter_point_line_section_line_section(0, 0, 2, 2, 0, 2, 2, 0, &x, &y, 1e-9),
              1);
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);
}

TEST(VennickPlanarLines, PointOnLineAndSection)
{
    // The line test bounds twice the triangle area, the section test the
    // detour |PP1| + |PP2| - |P1P2|.
    EXPECT_EQ(ge_test_point_on_line(5, 5, 0, 0, 1, 1, 1e-9), 1);
    EXPECT_EQ(ge_test_point_on_line(5, 5.1, 0, 0, 1, 1, 1e-9), 0);
    EXPECT_EQ(ge_test_point_on_line(0.5, 0.01, 0, 0, 1, 0, 0.011), 1); // 2*area = 0.01
    EXPECT_EQ(ge_test_point_on_line(0.5, 0.01, 0, 0, 1, 0, 0.009), 0);
    EXPECT_EQ(ge_test_point_on_line_section(0.5, 0.5, 0, 0, 1, 1, 1e-9), 1);
    EXPECT_EQ(ge_test_point_on_line_section(5, 5, 0, 0, 1, 1, 1e-9), 0);
    EXPECT_EQ(ge_test_point_on_line_section(0, 0, 0, 0, 1, 1, 1e-9), 1);
}

TEST(VennickPlanarLines, PerpendicularFeetMatchEigenProjection)
{
    struct Case {
        double px, py, x1, y1, x2, y2;
    };
    const Case cases[] = {
        {0, 5, -2, 0, 3, 0}, {7, 1, 0, 0, 2, 2}, {-4, -4, 1, 3, 2, -1}, {2, 2, 0, 0, 1, 1}};
    for (const Case& c : cases) {
        const V2 p(c.px, c.py), a(c.x1, c.y1), d = V2(c.x2, c.y2) - a;
        const double t = (p - a).dot(d) / d.squaredNorm();
        const V2 foot = a + t * d;
        double fx, fy;
        ge_get_perpendicular_point_to_line(c.px, c.py, c.x1, c.y1, c.x2, c.y2, &fx, &fy);
        EXPECT_NEAR(fx, foot.x(), 1e-9);
        EXPECT_NEAR(fy, foot.y(), 1e-9);
        fx = fy = 99;
        const int on = ge_get_perpendicular_point_to_line_section(c.px, c.py, c.x1, c.y1, c.x2,
                                                                  c.y2, &fx, &fy, 1e-9);
        EXPECT_EQ(on, (t >= 0 && t <= 1) ? 1 : 0);
        EXPECT_NEAR(fx, foot.x(), 1e-9); // written in every case
        EXPECT_NEAR(fy, foot.y(), 1e-9);
    }
    // Foot on an arc: on the radius through P, only when P's angle is on the arc.
    double fx = 99, fy = 99;
    EXPECT_EQ(ge_get_perpendicular_point_to_arc(3, 3, 0, 0, 2, 0, M_PI / 2, &fx, &fy, 1e-9), 1);
    EXPECT_NEAR(fx, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(fy, std::sqrt(2.0), 1e-12);
    fx = 99;
    EXPECT_EQ(ge_get_perpendicular_point_to_arc(-3, 3, 0, 0, 2, 0, M_PI / 2, &fx, &fy, 1e-9), 0);
    EXPECT_EQ(fx, 99.0);
}

// -------------------------------------------------- circles and arcs

TEST(VennickPlanarCircles, CircumcentreMatchesEigen)
{
    const double tris[][6] = {{1, 0, 0, 1, -1, 0},
                              {0, 0, 2, 0, 0, 2},
                              {3, -1, 7, 4, -2, 6},
                              {100, 200, 101, 205, 96, 199}};
    for (const auto& t : tris) {
        // |X - A|^2 = |X - B|^2 = |X - C|^2 as a linear system.
        Eigen::Matrix2d m;
        m << 2 * (t[2] - t[0]), 2 * (t[3] - t[1]), 2 * (t[4] - t[0]), 2 * (t[5] - t[1]);
        Eigen::Vector2d rhs(t[2] * t[2] + t[3] * t[3] - t[0] * t[0] - t[1] * t[1],
                            t[4] * t[4] + t[5] * t[5] - t[0] * t[0] - t[1] * t[1]);
        const Eigen::Vector2d ref = m.fullPivLu().solve(rhs);
        double cx = 0, cy = 0;
        ASSERT_EQ(ge_circle_func(t[0], t[1], t[2], t[3], t[4], t[5], &cx, &cy), 1);
        EXPECT_NEAR(cx, ref.x(), 1e-8);
        EXPECT_NEAR(cy, ref.y(), 1e-8);
    }
    double cx = 42, cy = 42;
    EXPECT_EQ(ge_circle_func(0, 0, 1, 1, 2, 2, &cx, &cy), 0); // collinear
    EXPECT_EQ(cx, 42.0);
    EXPECT_EQ(ge_circle_func(1, 1, 1, 1, 1, 1, &cx, &cy), 0); // one point
}

TEST(VennickPlanarCircles, ArcThroughThreePointsPassesTheMiddlePoint)
{
    // P1, P2 and a middle point on either side of the chord, short and long arcs.
    const double cases[][6] = {
        {-1, 0, 1, 0, 0, -0.5},    {-1, 0, 1, 0, 0, 0.5},    {-1, 0, 1, 0, 0, 3},
        {-1, 0, 1, 0, 0.2, -4},    {2, 3, 5, -1, 6, 4},      {2, 3, 5, -1, 1, -2},
        {10, 10, 10, 12, 9.5, 11}, {10, 10, 10, 12, 30, 11}, {0, 1, 0, -1, 1, 0}};
    for (const auto& c : cases) {
        double cx, cy, r, s, e;
        ASSERT_EQ(ge_arc_func(c[0], c[1], c[2], c[3], c[4], c[5], &cx, &cy, &r, &s, &e), 1);
        const V2 o(cx, cy);
        // The centre is equidistant from the three points, at the radius.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((V2(c[2 * i], c[2 * i + 1]) - o).norm(), r, 1e-9);
        // The span runs counter-clockwise from one end point to the other ...
        EXPECT_GE(s, 0.0);
        EXPECT_LT(s, 2 * M_PI);
        EXPECT_GT(e, s);
        EXPECT_LT(e - s, 2 * M_PI);
        const double a1 = refAngle(c[0] - cx, c[1] - cy), a2 = refAngle(c[2] - cx, c[3] - cy);
        const double ae = std::fmod(e, 2 * M_PI);
        EXPECT_TRUE((std::fabs(s - a1) < 1e-9 && std::fabs(ae - a2) < 1e-9) ||
                    (std::fabs(s - a2) < 1e-9 && std::fabs(ae - a1) < 1e-9));
        // ... and the middle point lies on it.
        const double a3 = refAngle(c[4] - cx, c[5] - cy);
        EXPECT_TRUE(onCcwSpan(a3, s, e)) << "middle point (" << c[4] << ", " << c[5] << ")";
        EXPECT_EQ(ge_test_angle_in_arc(a3, s, e, 0.0), 1);
    }
    // The documented arc below the chord.
    double cx, cy, r, s, e;
    ASSERT_EQ(ge_arc_func(-1, 0, 1, 0, 0, -0.5, &cx, &cy, &r, &s, &e), 1);
    EXPECT_NEAR(cx, 0.0, 1e-12);
    EXPECT_NEAR(cy, 0.75, 1e-12);
    EXPECT_NEAR(r, 1.25, 1e-12);
    EXPECT_NEAR(s, M_PI + std::atan2(0.75, 1.0), 1e-12);     // about 3.7851
    EXPECT_NEAR(e, 2 * M_PI - std::atan2(0.75, 1.0), 1e-12); // about 5.6397
    // Above the chord the arc is the one through (0, 0.5), not its mirror image.
    ASSERT_EQ(ge_arc_func(-1, 0, 1, 0, 0, 0.5, &cx, &cy, &r, &s, &e), 1);
    EXPECT_NEAR(cy, -0.75, 1e-12);
    EXPECT_NEAR(r, 1.25, 1e-12);
    EXPECT_NEAR(s, std::atan2(0.75, 1.0), 1e-12);
    EXPECT_NEAR(e, M_PI - std::atan2(0.75, 1.0), 1e-12);

    // Degenerate: collinear, coincident, or far too small.
    cx = 77;
    EXPECT_EQ(ge_arc_func(0, 0, 1, 1, 2, 2, &cx, &cy, &r, &s, &e), 0);
    EXPECT_EQ(ge_arc_func(0, 0, 0, 0, 1, 1, &cx, &cy, &r, &s, &e), 0);
    EXPECT_EQ(ge_arc_func(1, 1, 1, 1, 1, 1, &cx, &cy, &r, &s, &e), 0);
    EXPECT_EQ(ge_arc_func(0, 0, 2e-6, 0, 1e-6, 1e-6, &cx, &cy, &r, &s, &e), 0);
    EXPECT_EQ(ge_arc_func(0, 0, 1, 0, kNaN, 1, &cx, &cy, &r, &s, &e), 0);
    EXPECT_EQ(cx, 77.0);
}

TEST(VennickPlanarCircles, CircleAgainstSegment)
{
    struct Case {
        double cx, cy, r, x1, y1, x2, y2;
        int expect;
    };
    const Case cases[] = {
        {0, 0, 1, -2, 0, 2, 0, 2}, {0, 0, 1, 0, 0, 2, 0, 1},      {0, 0, 1, 2, 0, -0.5, 0, 1},
        {0, 0, 1, -2, 1, 2, 1, 1}, {0, 0, 1, -2, 1.5, 2, 1.5, 0}, {0, 0, 1, -0.5, 0, 0.5, 0, 0},
        {3, 4, 5, 0, 0, 10, 0, 2}, {1, 1, 2, 1, 1, 1, 5, 1},      {0, 0, 1, 2, 2, 3, 3, 0}};
    for (const Case& c : cases) {
        double ax = 99, ay = 99, bx = 99, by = 99;
        const int n = ge_ge_inter_point_circle_line_section(c.cx, c.cy, c.r, c.x1, c.y1, c.x2, c.y2,
                                                            &ax, &ay, &bx, &by, 1e-9);
        EXPECT_EQ(n, c.expect) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        const V2 p1(c.x1, c.y1), p2(c.x2, c.y2), o(c.cx, c.cy);
        std::vector<V2> pts;
        if (n >= 1)
            pts.emplace_back(ax, ay);
        if (n == 2)
            pts.emplace_back(bx, by);
        for (const V2& p : pts) {
            EXPECT_NEAR((p - o).norm(), c.r, 1e-9);
            EXPECT_NEAR((p - p1).norm() + (p - p2).norm(), (p2 - p1).norm(), 1e-9);
        }
        if (n == 2) { // the first point is the one farther along the segment
            EXPECT_GT((pts[0] - p1).norm(), (pts[1] - p1).norm());
        }
    }
}

TEST(VennickPlanarCircles, SegmentAgainstArc)
{
    // Horizontal chord y = 0.5 through the unit circle meets it at angles
    // pi/6 and 5*pi/6; an arc keeps only the crossings on it.
    struct Case {
        double s, e;
        int expect;
        double ax;
    };
    const double c30 = std::cos(M_PI / 6);
    const Case cases[] = {{0, M_PI / 2, 1, c30},
                          {M_PI / 2, M_PI, 1, -c30},
                          {0, M_PI, 2, c30},
                          {M_PI, 2 * M_PI - 0.1, 0, 0},
                          {3 * M_PI / 2, 0.6, 1, c30}};
    for (const Case& c : cases) {
        double ax = 99, ay = 99, bx, by;
        const int n = ge_get_inter_point_line_section_arc(-2, 0.5, 2, 0.5, 0, 0, 1, c.s, c.e, &ax,
                                                          &ay, &bx, &by, 1e-9);
        EXPECT_EQ(n, c.expect) << c.s << " " << c.e;
        if (n >= 1) {
            EXPECT_NEAR(ax, c.ax, 1e-9);
            EXPECT_NEAR(ay, 0.5, 1e-9);
        }
    }
}

TEST(VennickPlanarCircles, CircleAgainstCircle)
{
    struct Case {
        double c1x, c1y, r1, c2x, c2y, r2, tol;
        int expect;
    };
    const Case cases[] = {
        {0, 0, 2, 3, 0, 2, 1e-9, 2}, {1, 2, 3, -1, 5, 2.5, 1e-9, 2}, {0, 0, 1, 5, 0, 1, 1e-9, 0},
        {0, 0, 1, 2, 0, 1, 1e-9, 1}, {0, 0, 3, 1, 0, 2, 1e-9, 1},    {0, 0, 1, 2, 0, 3, 1e-9, 1},
        {0, 0, 5, 1, 0, 1, 1e-9, 0}, {0, 0, 2, 0, 0, 2, 1e-9, -1},   {0, 0, 2, 0, 0, 2, 0.0, -1},
        {0, 0, 2, 0, 0, 3, 0.0, 0},
    };
    for (const Case& c : cases) {
        double ax = 99, ay = 99, bx = 99, by = 99;
        const int n = ge_get_inter_point_circle_circle(c.c1x, c.c1y, c.r1, c.c2x, c.c2y, c.r2, &ax,
                                                       &ay, &bx, &by, c.tol);
        EXPECT_EQ(n, c.expect) << c.c2x << "," << c.c2y << " r2 " << c.r2;
        const V2 o1(c.c1x, c.c1y), o2(c.c2x, c.c2y);
        if (n >= 1) {
            EXPECT_NEAR((V2(ax, ay) - o1).norm(), c.r1, 1e-9);
            EXPECT_NEAR((V2(ax, ay) - o2).norm(), c.r2, 1e-9);
        }
        if (n == 2) {
            EXPECT_NEAR((V2(bx, by) - o1).norm(), c.r1, 1e-9);
            EXPECT_NEAR((V2(bx, by) - o2).norm(), c.r2, 1e-9);
            EXPECT_GT(cross2(o2 - o1, V2(ax, ay) - o1), 0.0); // A left of C1->C2
            EXPECT_LT(cross2(o2 - o1, V2(bx, by) - o1), 0.0);
        }
        if (n <= 0) {
            EXPECT_EQ(ax, 99.0);
            EXPECT_EQ(bx, 99.0);
        }
    }
    // Outer contact without tolerance: both points at the contact point.
    double ax, ay, bx, by;
    ASSERT_EQ(ge_get_inter_point_circle_circle(0, 0, 1, 2, 0, 1, &ax, &ay, &bx, &by, 0.0), 2);
    EXPECT_NEAR(ax, 1.0, 1e-12);
    EXPECT_NEAR(bx, 1.0, 1e-12);
    EXPECT_TRUE(std::isfinite(ay) && std::isfinite(by));
}

TEST(VennickPlanarCircles, CircleAgainstArcAndArcAgainstArc)
{
    // Circles of radius 2 about (0,0) and (3,0) meet at (1.5, +-sqrt(1.75)).
    const double h = std::sqrt(1.75);
    const double up = refAngle(1.5, h), down = refAngle(1.5, -h);     // seen from (0,0)
    const double up2 = refAngle(-1.5, h), down2 = refAngle(-1.5, -h); // from (3,0)
    double ax = 99, ay = 99, bx, by;
    // The arc on circle 2 covers only the upper crossing.
    EXPECT_EQ(
        ge_get_inter_point_circle_arc(0, 0, 2, 3, 0, 2, M_PI / 2, M_PI, &ax, &ay, &bx, &by, 1e-9),
        1);
    EXPECT_NEAR(ax, 1.5, 1e-9);
    EXPECT_NEAR(ay, h, 1e-9);
    // Only the lower one: copied into the first pair.
    EXPECT_EQ(ge_get_inter_point_circle_arc(0, 0, 2, 3, 0, 2, M_PI, 3 * M_PI / 2, &ax, &ay, &bx,
                                            &by, 1e-9),
              1);
    EXPECT_NEAR(ay, -h, 1e-9);
    EXPECT_EQ(ge_get_inter_point_circle_arc(0, 0, 2, 3, 0, 2, 3 * M_PI / 2, M_PI / 2, &ax, &ay, &bx,
                                            &by, 1e-9),
              0);
    EXPECT_EQ(ge_get_inter_point_circle_arc(0, 0, 2, 0, 0, 2, 1, 2, &ax, &ay, &bx, &by, 1e-9), -1);

    // Arc against arc: a crossing counts when it lies on both arcs.
    EXPECT_EQ(
        ge_get_inter_point_arc_arc(0, 0, 2, 0, M_PI, 3, 0, 2, 0, M_PI, &ax, &ay, &bx, &by, 1e-9),
        1);
    EXPECT_NEAR(ay, h, 1e-9);
    EXPECT_EQ(ge_get_inter_point_arc_arc(0, 0, 2, down - 0.1, up + 0.1, 3, 0, 2, up2 - 0.1,
                                         down2 + 0.1, &ax, &ay, &bx, &by, 1e-9),
              2);
    EXPECT_NEAR(ay, h, 1e-9);
    EXPECT_NEAR(by, -h, 1e-9);
    EXPECT_EQ(ge_get_inter_point_arc_arc(0, 0, 2, M_PI, 3 * M_PI / 2, 3, 0, 2, 0, M_PI, &ax, &ay,
                                         &bx, &by, 1e-9),
              0);
    // Two arcs of one circle: overlapping gives -1, apart gives 0.
    EXPECT_EQ(
        ge_get_inter_point_arc_arc(1, 1, 3, 0.2, 1.5, 1, 1, 3, 1.0, 2.5, &ax, &ay, &bx, &by, 1e-9),
        -1);
    EXPECT_EQ(
        ge_get_inter_point_arc_arc(1, 1, 3, 0.2, 1.0, 1, 1, 3, 2.0, 2.5, &ax, &ay, &bx, &by, 1e-9),
        0);
    EXPECT_EQ(
        ge_get_inter_point_arc_arc(1, 1, 3, 0.2, 1.0, 1, 1, 3, 2.0, 2.5, &ax, &ay, &bx, &by, 0.0),
        0);
}

TEST(VennickPlanarCircles, LineAndRaysAgainstCircle)
{
    // Infinite line y = 1 through a circle of radius 2 at (1, 0).
    double xs[2], ys[2];
    ASSERT_EQ(ge_get_inter_point_line_circle(1, 0, 2, -5, 1, 5, 1, xs, ys, 1e-9), 2);
    EXPECT_NEAR(xs[0], 1 + std::sqrt(3.0), 1e-9); // the first lies ahead along P1->P2
    EXPECT_NEAR(xs[1], 1 - std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(ys[0], 1.0, 1e-9);
    EXPECT_NEAR(ys[1], 1.0, 1e-9);
    ASSERT_EQ(ge_get_inter_point_line_circle(1, 0, 2, -5, 2, 5, 2, xs, ys, 1e-9), 1);
    EXPECT_NEAR(xs[0], 1.0, 1e-9);
    EXPECT_NEAR(ys[0], 2.0, 1e-9);
    EXPECT_EQ(ge_get_inter_point_line_circle(1, 0, 2, -5, 3, 5, 3, xs, ys, 1e-9), 0);
    // A slanted line: both points on the circle and on the line.
    ASSERT_EQ(ge_get_inter_point_line_circle(0, 0, 5, -1, -7, 3, 1, xs, ys, 1e-9), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::hypot(xs[i], ys[i]), 5.0, 1e-9);
        EXPECT_NEAR(ge_get_det_tri(-1, -7, 3, 1, xs[i], ys[i]), 0.0, 1e-9);
    }

    struct Case {
        double x1, y1, x2, y2;
        int expect;
    };
    const Case rays[] = {
        {-5, 0, -4, 0, 2}, // from outside through the centre
        {0, 0, 1, 0, 1},   // from inside
        {5, 0, 6, 0, 0},   // pointing away
        {1, 0, 0, 0, 1},   // starts on the circle: the crossing at the origin is dropped
        {1, 0, 2, 0, 0},
    };
    for (const Case& c : rays) {
        double rx[2] = {99, 99}, ry[2] = {99, 99};
        const int n = ge_get_inter_point_ray_cirlce(0, 0, 1, c.x1, c.y1, c.x2, c.y2, rx, ry, 0.0);
        EXPECT_EQ(n, c.expect) << c.x1;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(std::hypot(rx[i], ry[i]), 1.0, 1e-9);
            EXPECT_GT((c.x2 - c.x1) * (rx[i] - c.x1) + (c.y2 - c.y1) * (ry[i] - c.y1), 0.0);
        }
    }
    ASSERT_EQ(ge_get_inter_point_ray_cirlce(0, 0, 1, 1, 0, 0, 0, xs, ys, 0.0), 1);
    EXPECT_NEAR(xs[0], -1.0, 1e-12);
}

TEST(VennickPlanarCircles, RayAgainstArc)
{
    // Ray along +x from (-5, 0.5) crosses the unit circle at angles 5*pi/6
    // (first) and pi/6.
    struct Case {
        double s, e;
        int expect;
        double firstX;
    };
    const double c30 = std::cos(M_PI / 6);
    const Case cases[] = {
        {0, M_PI, 2, 0}, // both (order of the ray)
        {M_PI / 2, M_PI, 1, -c30},
        {0, M_PI / 2, 1, c30},
        {M_PI, 2 * M_PI - 0.1, 0, 0},
        {M_PI + 0.5, M_PI / 2 + 2 * M_PI, 1, c30}, // end beyond 2*pi: passes angle 0
        {M_PI + 0.5, M_PI / 2, 1, c30},            // the same arc with e < s
    };
    for (const Case& c : cases) {
        double xs[2] = {99, 99}, ys[2] = {99, 99};
        const int n = ge_get_inter_point_ray_arc(0, 0, 1, c.s, c.e, -5, 0.5, 5, 0.5, xs, ys, 1e-9);
        EXPECT_EQ(n, c.expect) << c.s << " " << c.e;
        if (n == 1) {
            EXPECT_NEAR(xs[0], c.firstX, 1e-9);
        }
        if (n == 2) {
            EXPECT_NEAR(xs[0], c30, 1e-9); // ge_get_inter_point_line_circle lists ahead first
            EXPECT_NEAR(xs[1], -c30, 1e-9);
        }
    }
}

TEST(VennickPlanarLines, RaysAgainstLinesSectionsAndRays)
{
    struct Case {
        double r[8];
        int line, section, ray;
    };
    const Case cases[] = {
        // ray from (0,0) along +x against the vertical through x = 2
        {{0, 0, 1, 0, 2, -1, 2, 1}, 1, 1, 1},
        // the vertical segment stops below the ray; its ray points up
        {{0, 0, 1, 0, 2, -3, 2, -1}, 1, 0, 1},
        // the vertical ray points down, away from the crossing
        {{0, 0, 1, 0, 2, -1, 2, -3}, 1, 0, 0},
        // crossing behind the ray's origin
        {{0, 0, 1, 0, -2, -1, -2, 1}, 0, 0, 0},
        // parallel
        {{0, 0, 1, 0, 0, 1, 1, 1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const double* r = c.r;
        double x = 99, y = 99;
        EXPECT_EQ(ge_get_inter_point_ray_line(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], &x,
                                              &y, 1e-10),
                  c.line);
        if (c.line) {
            V2 ref;
            ASSERT_TRUE(
                eigenLineLine(V2(r[0], r[1]), V2(r[2], r[3]), V2(r[4], r[5]), V2(r[6], r[7]), ref));
            EXPECT_NEAR(x, ref.x(), 1e-12);
            EXPECT_NEAR(y, ref.y(), 1e-12);
        } else {
            EXPECT_EQ(x, 99.0);
        }
        EXPECT_EQ(ge_get_inter_point_ray_line_section(r[0], r[1], r[2], r[3], r[4], r[5], r[6],
                                                      r[7], &x, &y, 1e-10),
                  c.section);
        EXPECT_EQ(ge_get_inter_point_ray_ray(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], &x, &y,
                                             1e-10),
                  c.ray);
    }
    // An intersection exactly at the ray's origin never counts.
    double x, y;
    EXPECT_EQ(ge_get_inter_point_ray_line(0, 0, 1, 0, 0, -1, 0, 1, &x, &y, 1e-10), 0);
}

// ---------------------------------------------------------- in space

TEST(VennickPlanarSpace, LineTriangleHits)
{
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    struct Case {
        double o[3], d[3];
        bool hit;
    };
    const Case cases[] = {
        {{0.5, 0.5, 5}, {0, 0, -1}, true},   // from the front
        {{0.5, 0.5, -5}, {0, 0, 3}, true},   // from the back side
        {{0.5, 0.5, -5}, {0, 0, -1}, true},  // triangle behind the origin
        {{1.5, 1.5, 5}, {0, 0, -1}, false},  // outside the hypotenuse
        {{1, 0, 5}, {0, 0, -1}, true},       // on an edge
        {{0, 0, 5}, {0, 0, -1}, true},       // on a vertex
        {{0.5, 0.5, 5}, {1, 0, 0}, false},   // parallel to the plane
        {{-1, -1, 2}, {1.2, 1.3, -2}, true}, // slanted
    };
    for (const Case& k : cases) {
        double out[3] = {99, 99, 99};
        EXPECT_EQ(ge_ray_triangle_intersection(k.d, k.o, a, b, c, out), k.hit) << k.o[2];
        if (!k.hit) {
            EXPECT_EQ(out[0], 99.0);
            continue;
        }
        // Independent: solve o + t d = a + u (b - a) + v (c - a) with Eigen.
        Eigen::Matrix3d m;
        const Eigen::Vector3d A(a), B(b), C(c), O(k.o), D(k.d);
        m.col(0) = D;
        m.col(1) = A - B;
        m.col(2) = A - C;
        const Eigen::Vector3d tuv = m.fullPivLu().solve(A - O);
        const Eigen::Vector3d ref = O + tuv(0) * D;
        EXPECT_NEAR(out[0], ref.x(), 1e-9);
        EXPECT_NEAR(out[1], ref.y(), 1e-9);
        EXPECT_NEAR(out[2], ref.z(), 1e-9);
    }
    // det has the dimension of a squared length: a tiny triangle is never hit,
    // the same triangle scaled by 100 is.
    const double sa[3] = {0, 0, 0}, sb[3] = {0.005, 0, 0}, sc[3] = {0, 0.005, 0};
    const double o[3] = {0.001, 0.001, 1}, d[3] = {0, 0, -1};
    double out[3];
    EXPECT_FALSE(ge_ray_triangle_intersection(d, o, sa, sb, sc, out));
    const double lb[3] = {0.5, 0, 0}, lc[3] = {0, 0.5, 0}, lo[3] = {0.1, 0.1, 1};
    EXPECT_TRUE(ge_ray_triangle_intersection(d, lo, sa, lb, lc, out));
    // A degenerate triangle is never hit.
    EXPECT_FALSE(ge_ray_triangle_intersection(d, lo, sa, lb, lb, out));
}

TEST(VennickPlanarDegenerate, FallbacksWithoutNonFinitePoints)
{
    double x = 99, y = 99;
    // Lines through coincident points, and parallel lines without a
    // tolerance, have no crossing (instead of a non-finite one).
    EXPECT_EQ(ge_get_inter_point_line_line(1, 1, 1, 1, 0, 0, 5, 3, &x, &y, 1e-10), 0);
    EXPECT_EQ(ge_get_inter_point_line_line(0, 0, 1, 1, 0, 1, 1, 2, &x, &y, 0.0), 0);
    EXPECT_EQ(ge_get_inter_point_ray_ray(0, 0, 1, 0, 0, 1, 1, 1, &x, &y, 0.0), 0);
    EXPECT_EQ(ge_get_inter_point_ray_line(0, 0, 0, 0, 3, -1, 3, 1, &x, &y, 0.0), 0);
    EXPECT_EQ(x, 99.0);
    EXPECT_EQ(y, 99.0);

    // A zero radius with a positive tolerance lets every angle pass the arc test.
    EXPECT_EQ(ge_test_point_in_arc(2, 3, 2, 3, 0, 0.1, 0.2, 1e-6), 1);
    double fx = 99, fy = 99;
    EXPECT_EQ(ge_get_perpendicular_point_to_arc(5, 5, 2, 3, 0, 0.1, 0.2, &fx, &fy, 1e-6), 1);
    EXPECT_EQ(fx, 2.0);
    EXPECT_EQ(fy, 3.0);

    // A first segment of no length: the local frame is still defined, and a
    // point lying on the second segment is the crossing.
    EXPECT_EQ(ge_get_inter_point_line_section_line_section(1, 0, 1, 0, 0, 0, 2, 0, &x, &y, 1e-6),
              1);
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 0.0, 1e-12);
    EXPECT_EQ(ge_get_inter_point_line_section_line_section(1, 5, 1, 5, 0, 0, 2, 0, &x, &y, 1e-6),
              0);
    // A circle against a zero-length segment on it / off it.
    double ax = 99, ay = 99, bx, by;
    EXPECT_EQ(ge_ge_inter_point_circle_line_section(0, 0, 1, 1, 0, 1, 0, &ax, &ay, &bx, &by, 1e-9),
              1);
    EXPECT_NEAR(ax, 1.0, 1e-12);
    EXPECT_EQ(
        ge_ge_inter_point_circle_line_section(0, 0, 1, 0.5, 0, 0.5, 0, &ax, &ay, &bx, &by, 1e-9),
        0);
    // Concentric circles of different radii never meet, whatever the tolerance.
    EXPECT_EQ(ge_get_inter_point_circle_circle(0, 0, 1, 0, 0, 2, &ax, &ay, &bx, &by, 0.0), 0);
    EXPECT_EQ(ge_get_inter_point_circle_circle(0, 0, 1, 0, 0, 2, &ax, &ay, &bx, &by, 1e-6), 0);
    // Non-finite input gives no result rather than a hang.
    EXPECT_EQ(ge_get_inter_point_circle_circle(kNaN, 0, 1, 0, 0, 2, &ax, &ay, &bx, &by, 1e-6) > 0 &&
                  std::isfinite(ax),
              false);
    EXPECT_EQ(ge_test_angle_in_arc(1.0, kNaN, kNaN, 0.0), 0);
    double xs[2], ys[2];
    EXPECT_EQ(ge_get_inter_point_ray_arc(0, 0, 1, kNaN, kNaN, -5, 0, 5, 0, xs, ys, 0.0), 0);
}
