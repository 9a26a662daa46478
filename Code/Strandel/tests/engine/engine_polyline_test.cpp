// The polyline's plan queries, crossings, thinning, dividing and chaining,
// against hand-computed values.
#include "CGeoPolyline3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vask {

struct CGeoPolyline3dPlanAccess {
    static bool split(const CGeoPolyline3d& p, const CGeoPoint3d& a, const CGeoPoint3d& b,
                      std::vector<CGeoPoint3d>& in, std::vector<CGeoPoint3d>& out)
    {
        return p.GetPtsByPtA_PtB(a, b, in, out);
    }
    static bool dir(const CGeoPolyline3d& p, const CGeoPoint3d& q, CGeoVector3d& d)
    {
        return p.GetPtDir(q, d);
    }
    static bool average(const CGeoPolyline3d& p, double parts, CGeoPolyline3d& out,
                        double minSpacing, bool thin)
    {
        return p.Average(parts, out, false, minSpacing, thin);
    }
    static bool build(CGeoPolyline3d& p, const std::vector<CGeoPolyline3d>& parts)
    {
        return p.BuildPLine(parts);
    }
};

} // namespace Vask

using namespace Vask;
using Access = CGeoPolyline3dPlanAccess;

namespace {

std::vector<double> xsOf(const std::vector<CGeoPoint3d>& pts)
{
    std::vector<double> xs;
    for (const CGeoPoint3d& p : pts)
        xs.push_back(p.x);
    return xs;
}

CGeoPolyline3d alongX(const std::vector<double>& xs)
{
    std::vector<CGeoPoint3d> pts;
    for (double x : xs)
        pts.emplace_back(x, 0, 0);
    return CGeoPolyline3d(pts);
}

} // namespace

TEST(EnginePolyline, NearestPointHitTestAndHeight)
{
    // An L: (0,0,0) -> (10,0,10) -> (10,10,20).
    const CGeoPolyline3d l({{0, 0, 0}, {10, 0, 10}, {10, 10, 20}});
    CGeoPoint3d p;
    int i = -1, j = -1;
    ASSERT_TRUE(l.NearPt2D_Temp(CGeoPoint3d(4, -3, 99), p, i, j));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 1);
    EXPECT_DOUBLE_EQ(p.x, 4);
    EXPECT_DOUBLE_EQ(p.y, 0);
    EXPECT_DOUBLE_EQ(p.z, 4); // interpolated along x
    // Exactly on the shared vertex: the first of the two segments.
    ASSERT_TRUE(l.NearPt2D_Temp(CGeoPoint3d(10, 0, 0), p, i, j));
    EXPECT_EQ(i, 0);
    EXPECT_DOUBLE_EQ(p.z, 10);
    // On the vertical (in plan: along y) leg the height goes by y.
    ASSERT_TRUE(l.NearPt2D_Temp(CGeoPoint3d(12, 2.5, 0), p, i, j));
    EXPECT_EQ(i, 1);
    EXPECT_DOUBLE_EQ(p.z, 12.5);
    EXPECT_FALSE(CGeoPolyline3d({{1, 1, 1}}).NearPt2D_Temp(CGeoPoint3d(0, 0, 0), p));

    // A vertex wins over the segment that also holds the point.
    EXPECT_EQ(l.HitTest2D_Temp(CGeoPoint3d(10, 0.05, 0), i, j, 0.1), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(l.HitTest2D_Temp(CGeoPoint3d(10, 5, 0), i, j, 0.1), 2);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(l.HitTest2D_Temp(CGeoPoint3d(5, 5, 0), i, j, 0.1), 0);

    double z = 0;
    ASSERT_TRUE(l.GetZbyXY_Temp(10, 7.5, z, 1e-6));
    EXPECT_DOUBLE_EQ(z, 17.5);
    ASSERT_TRUE(l.GetZbyXY_Temp(10, 10, z, 1e-6));
    EXPECT_EQ(z, 20.0); // the end's own z
    EXPECT_FALSE(l.GetZbyXY_Temp(5, 5, z, 1e-6));
    EXPECT_FALSE(CGeoPolyline3d().GetZbyXY_Temp(0, 0, z, 1));
}

TEST(EnginePolyline, SplitAtTwoPointsAndDirection)
{
    const CGeoPolyline3d line = alongX({0, 1, 2, 3, 4});
    std::vector<CGeoPoint3d> in, out;
    ASSERT_TRUE(line.getPtsByPtA_PtB(CGeoPoint3d(3.5, 0, 0), CGeoPoint3d(1, 0, 0), in, out));
    EXPECT_EQ(xsOf(in), (std::vector<double>{2, 3}));
    EXPECT_EQ(xsOf(out), (std::vector<double>{0, 4}));
    // The 3D test misses a point above the line that the plan test places.
    EXPECT_FALSE(line.getPtsByPtA_PtB(CGeoPoint3d(0.5, 0, 1), CGeoPoint3d(3, 0, 0), in, out));
    EXPECT_TRUE(in.empty() && out.empty());
    ASSERT_TRUE(Access::split(line, CGeoPoint3d(0.5, 0, 1), CGeoPoint3d(3, 0, 0), in, out));
    EXPECT_EQ(xsOf(in), (std::vector<double>{1, 2}));
    EXPECT_EQ(xsOf(out), (std::vector<double>{0, 4}));
    EXPECT_FALSE(line.getPtsByPtA_PtB(CGeoPoint3d(1, 0, 0), CGeoPoint3d(1, 0, 0), in, out));

    CGeoVector3d d;
    const CGeoPolyline3d corner({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    ASSERT_TRUE(Access::dir(corner, CGeoPoint3d(5, 0, 0), d));
    EXPECT_NEAR(d.x, 1, 1e-12);
    EXPECT_NEAR(d.y, 0, 1e-12);
    ASSERT_TRUE(Access::dir(corner, CGeoPoint3d(10, 0, 0), d));
    EXPECT_NEAR(d.x, std::sqrt(0.5), 1e-12); // (w - u) normalised: (1, 1) / sqrt 2
    EXPECT_NEAR(d.y, std::sqrt(0.5), 1e-12);
    ASSERT_TRUE(Access::dir(corner, CGeoPoint3d(10, 10, 0), d));
    EXPECT_NEAR(d.y, 1, 1e-12);
    // At the seam of a closed square the neighbours are the two other
    // corners, not the repeated first vertex.
    const CGeoPolyline3d square({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
    ASSERT_TRUE(Access::dir(square, CGeoPoint3d(0, 0, 0), d));
    EXPECT_NEAR(d.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(d.y, -std::sqrt(0.5), 1e-12);
    EXPECT_FALSE(Access::dir(corner, CGeoPoint3d(3, 3, 0), d));
}

TEST(EnginePolyline, Crossings)
{
    const CGeoPolyline3d zig({{0, 0, 0}, {2, 2, 0}, {4, 0, 0}});
    const CGeoPolyline3d flat({{-1, 1, 0}, {5, 1, 0}});
    std::vector<CGeoPoint3d> pts;
    ASSERT_TRUE(zig.IntersectWithPolyLine3D_Temp(flat, pts, 1e-9));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0].x, 1, 1e-12);
    EXPECT_NEAR(pts[1].x, 3, 1e-12);
    CGeoPoint3d x;
    ASSERT_TRUE(zig.IntersectWithPolyLine_Temp(flat, x, 1e-9));
    EXPECT_NEAR(x.x, 1, 1e-12);
    // Crossing other exactly at one of its interior vertices: once.
    const CGeoPolyline3d vertical({{2, -1, 0}, {2, 1, 0}, {2, 3, 0}});
    const CGeoPolyline3d across({{0, 1, 0}, {4, 1, 0}});
    ASSERT_TRUE(across.IntersectWithPolyLine3D_Temp(vertical, pts, 1e-9));
    EXPECT_EQ(pts.size(), 1u);
    EXPECT_FALSE(
        zig.IntersectWithPolyLine3D_Temp(CGeoPolyline3d({{0, 5, 0}, {4, 5, 0}}), pts, 1e-9));
    EXPECT_TRUE(pts.empty());

    // The line y = 1 meets the zigzag at x = 1 and 3 (z along the segment).
    const CGeoPolyline3d up({{0, 0, 0}, {2, 2, 8}, {4, 0, 0}});
    ASSERT_TRUE(up.IntersectWithLine2D_Temp(CGeoPoint3d(2, 1, 0), CGeoPoint3d(5, 1, 0), x));
    EXPECT_NEAR(x.x, 3, 1e-12);
    EXPECT_NEAR(x.z, 4, 1e-12);
    ASSERT_TRUE(up.IntersectWithLine2D_Temp(CGeoPoint3d(2, 1, 0), CGeoPoint3d(-5, 1, 0), x));
    EXPECT_NEAR(x.x, 1, 1e-12);
    // A crossing exactly at a is not ahead of it.
    ASSERT_TRUE(up.IntersectWithLine2D_Temp(CGeoPoint3d(1, 1, 4), CGeoPoint3d(5, 1, 0), x));
    EXPECT_NEAR(x.x, 3, 1e-12);
    EXPECT_FALSE(up.IntersectWithLine2D_Temp(CGeoPoint3d(3, 1, 4), CGeoPoint3d(5, 1, 0), x));
}

TEST(EnginePolyline, SampleAverageAndLink)
{
    CGeoPolyline3d out;
    alongX({0, 0.2, 0.4, 1, 1.3}).Sample2D_Temp(0.5, out, true);
    EXPECT_EQ(xsOf(out.controlPoints()), (std::vector<double>{0, 1.3}));
    // A 170 degree spike goes, a right-angle corner stays (turn pi/2 is not
    // above pi/2).
    const CGeoPolyline3d spike(
        {{0, 0, 0}, {10, 0, 0}, {0, 10 * std::tan(10.0 * M_PI / 180.0), 0}, {0, 10, 0}});
    spike.Sample2D_Temp(M_PI / 2, out, false);
    ASSERT_EQ(out.controlPoints().size(), 3u);
    for (const CGeoPoint3d& p : out.controlPoints())
        EXPECT_EQ(p.x, 0.0);
    const CGeoPolyline3d corner({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    corner.Sample2D_Temp(M_PI / 2, out, false);
    EXPECT_EQ(out.controlPoints().size(), 3u);

    ASSERT_TRUE(Access::average(alongX({0, 4}), 4, out, 0, false));
    EXPECT_EQ(xsOf(out.controlPoints()), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(Access::average(alongX({0, 4}), 0.5, out, 0, false));
    EXPECT_TRUE(out.controlPoints().empty());
    // A count of parts above the spacing is not needed: 2 parts, spacing 3.
    ASSERT_TRUE(Access::average(alongX({0, 0.5, 4, 8}), 2, out, 3, true));
    EXPECT_EQ(xsOf(out.controlPoints()), (std::vector<double>{0, 2, 4, 6, 8}));
    // A closed square in two parts a side stays closed with 8 + 1 vertices.
    const CGeoPolyline3d square({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
    ASSERT_TRUE(Access::average(square, 2, out, 0, false));
    EXPECT_EQ(out.controlPoints().size(), 9u);
    EXPECT_TRUE(out.isClosed());

    // The second part is reversed and joined at the end.
    CGeoPolyline3d chain;
    chain.link({CGeoPolyline3d({{0, 0, 0}, {1, 0, 0}}), CGeoPolyline3d({{3, 0, 0}, {1, 0.1, 0}})});
    const std::vector<CGeoPoint3d> c = chain.controlPoints();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[2], CGeoPoint3d(1, 0.1, 0));
    EXPECT_EQ(c[3], CGeoPoint3d(3, 0, 0));
    // A shared joint is kept once; the nearer part goes first, at the start.
    chain.link({CGeoPolyline3d({{5, 0, 0}, {6, 0, 0}}), CGeoPolyline3d(),
                CGeoPolyline3d({{9, 0, 0}, {8, 0, 0}}), CGeoPolyline3d({{4, 0, 0}, {5, 0, 0}})});
    EXPECT_EQ(xsOf(chain.controlPoints()), (std::vector<double>{4, 5, 6, 8, 9}));
    EXPECT_FALSE(Access::build(chain, {}));
    EXPECT_EQ(chain.controlPoints().size(), 5u);
}
