// The closed interpolating spline (its control points checked against Eigen's
// sparse LU on the same periodic system, 10^5 fit points) and the point
// lattice on the outlines worked out by hand.
#include "CGeoNurbCurve2d.h"
#include "CGeoPolyline2d.h"
#include "CGeoRegion2d.h"
#include "CPointHomogenize.h"

#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Vask;
using Rings = std::vector<std::vector<CGeoPoint2d>>;

namespace {

// Tests two things: a closed spline through given fit points, and a lattice of points filled into
// an outline. The spline tests set fit points, then look at the control points and at the samples
// taken from them. The lattice tests set a step and an outline, optionally with holes, constraint
// lines or given points, then run the generator and fetch the result. Settings stay in the
// generator between runs, so a test clears one input before it tries the next.
std::vector<CGeoPoint2d> circlePoints(int n, double r)
{
    std::vector<CGeoPoint2d> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n));
    return pts;
}

} // namespace

TEST(ClosedSpline, PassesThroughEveryFitPointAndCloses)
{
    CGeoNurbCurve2d curve;
    curve.setFitPoints(circlePoints(8, 1.0));
    ASSERT_EQ(curve.controlPoints().size(), 8u);
    // Ten samples for each of the 8 segments plus the closing one make 81, and fit point i sits at
    // sample 10 * i.
    const std::vector<CGeoPoint2d> pts = curve.convertToPoints(10);
    ASSERT_EQ(pts.size(), 81u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(pts[i * 10].x, curve.fitPoints()[i].x, 1e-12);
        EXPECT_NEAR(pts[i * 10].y, curve.fitPoints()[i].y, 1e-12);
    }
    // Exact on purpose: the last sample must repeat the first, not merely come near it.
    EXPECT_EQ(pts.back().x, pts.front().x);
    // Samples of a spline through a circle's points stay near the circle.
    for (const CGeoPoint2d& p : pts)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 0.01);

    // Below two segments: the closed polygon of the fit points.
    EXPECT_EQ(curve.convertToPoints(1.5).size(), 9u);

    CGeoNurbCurve2d three;
    three.setFitPoints({{0, 0}, {1, 0}, {0, 1}});
    EXPECT_EQ(three.controlPoints().size(), 3u);
    EXPECT_EQ(three.convertToPoints(4).size(), 13u);

    CGeoNurbCurve2d copy(curve);
    EXPECT_EQ(copy.convertToPoints(10).size(), 81u);
    EXPECT_TRUE(CGeoNurbCurve2d(circlePoints(5, 1), true).convertToPoints(10).empty());

    // Fewer than three fit points give no closed spline: both the control points and the samples
    // stay empty.
    CGeoNurbCurve2d few;
    few.setFitPoints({{0, 0}, {1, 1}});
    EXPECT_TRUE(few.controlPoints().empty());
    EXPECT_TRUE(few.convertToPoints(10).empty());
    few.setFitPoints({{0, 0}});
    EXPECT_TRUE(few.convertToPoints(10).empty());
}

TEST(ClosedSpline, HundredThousandPointsMatchEigenSparseLU)
{
    const int n = 100000;
    // The fixed seed makes every run use the same fit points.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> wobble(0.9, 1.1);
    std::vector<CGeoPoint2d> fit;
    for (int i = 0; i < n; ++i) {
        // Neighbours are about 0.06 apart along the circle, but their radii vary between 900 and
        // 1100, so the fit points are far from smooth.
        const double a = 2 * M_PI * i / n, r = 1000.0 * wobble(rng);
        fit.emplace_back(512000.0 + r * std::cos(a), 3456000.0 + r * std::sin(a));
    }
    CGeoNurbCurve2d curve;
    curve.setFitPoints(fit);
    ASSERT_EQ(curve.controlPoints().size(), static_cast<std::size_t>(n));

    // The same periodic system: fit point m = (P[m] + 4 P[m+1] + P[m+2]) / 6.
    Eigen::SparseMatrix<double> A(n, n);
    std::vector<Eigen::Triplet<double>> entries;
    // The indices wrap around, which closes the curve: the last row, m = n - 1, uses P[n-1], P[0]
    // and P[1]. In each row the 4 outweighs the two ones together, so the system has exactly one
    // solution and is well conditioned.
    for (int m = 0; m < n; ++m) {
        entries.emplace_back(m, m, 1.0);
        entries.emplace_back(m, (m + 1) % n, 4.0);
        entries.emplace_back(m, (m + 2) % n, 1.0);
    }
    A.setFromTriplets(entries.begin(), entries.end());
    Eigen::VectorXd bx(n), by(n);
    for (int m = 0; m < n; ++m) {
        // Both sides are multiplied by 6, which keeps the matrix entries at 1, 4 and 1.
        bx[m] = 6.0 * fit[m].x;
        by[m] = 6.0 * fit[m].y;
    }
    Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
    lu.compute(A);
    ASSERT_EQ(lu.info(), Eigen::Success);
    const Eigen::VectorXd px = lu.solve(bx), py = lu.solve(by);
    double worst = 0.0;
    for (int m = 0; m < n; ++m) {
        // Control points are compared index by index, so a curve with the right shape but its
        // control points numbered from another start would fail.
        worst = std::max(worst, std::fabs(curve.controlPoints()[m].x - px[m]));
        worst = std::max(worst, std::fabs(curve.controlPoints()[m].y - py[m]));
    }
    EXPECT_LT(worst, 1e-6); // survey coordinates: 1e-6 m of 3.5e6
}

namespace {

std::vector<CGeoPoint2d> unitSquare() { return {{0, 0}, {1, 0}, {1, 1}, {0, 1}}; }

} // namespace

TEST(PointLattice, SquareHolesAndGivenPoints)
{
    CPointHomogenize gen;
    // Nodes fall at 0.25, 0.5 and 0.75 in each direction, 3 * 3 = 9. Those on the outline itself
    // are not returned.
    gen.SetStep(0.25);
    gen.SetOutline(unitSquare());
    ASSERT_TRUE(gen.RunGenerate());
    std::vector<CGeoPoint2d> pts;
    gen.GetPtAdd(pts);
    ASSERT_EQ(pts.size(), 9u);
    EXPECT_EQ(pts.front().x, 0.25);
    EXPECT_EQ(pts.front().y, 0.25);
    EXPECT_EQ(pts[1].y, 0.5); // up the column first
    EXPECT_EQ(pts.back().x, 0.75);

    // A second run starts afresh instead of piling up.
    ASSERT_TRUE(gen.RunGenerate());
    gen.GetPtAdd(pts);
    EXPECT_EQ(pts.size(), 9u);

    // The given point lies 0.01 from the node (0.5, 0.5), which is dropped, leaving 8.
    gen.SetLSD({{0.51, 0.5}});
    ASSERT_TRUE(gen.RunGenerate());
    gen.GetPtAdd(pts);
    EXPECT_EQ(pts.size(), 8u);
    for (const CGeoPoint2d& p : pts)
        EXPECT_FALSE(p.x == 0.5 && p.y == 0.5);

    // The given point is cleared first, so that the missing node can only be due to the hole,
    // which surrounds (0.5, 0.5).
    gen.SetLSD({});
    gen.SetHole(Rings{{{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}, {0.4, 0.4}}});
    ASSERT_TRUE(gen.RunGenerate());
    gen.GetPtAdd(pts);
    EXPECT_EQ(pts.size(), 8u);

    // A constraint line passing 0.01 from a node drops it.
    gen.SetHole(Rings{});
    // Only (0.25, 0.25) is that near. The next node, (0.5, 0.25), is about 0.1 from the end of the
    // line and stays.
    gen.SetYSX(Rings{{{0.1, 0.26}, {0.4, 0.26}}});
    ASSERT_TRUE(gen.RunGenerate());
    gen.GetPtAdd(pts);
    EXPECT_EQ(pts.size(), 8u);
}

TEST(PointLattice, RefusedRequests)
{
    CPointHomogenize gen;
    gen.SetOutline(unitSquare());
    gen.SetStep(0.0);
    EXPECT_FALSE(gen.RunGenerate());
    gen.SetStep(1e-7); // 10^14 nodes
    EXPECT_FALSE(gen.RunGenerate());
    // The dummy entry shows that fetching after a refused run empties the vector.
    std::vector<CGeoPoint2d> pts{{9, 9}};
    gen.GetPtAdd(pts);
    EXPECT_TRUE(pts.empty());

    CPointHomogenize noOutline;
    noOutline.SetStep(0.25);
    EXPECT_FALSE(noOutline.RunGenerate());
    // Given points are enough for a run to succeed without an outline, but no lattice points come
    // out.
    noOutline.SetLSD({{0, 0}, {1, 1}});
    EXPECT_TRUE(noOutline.RunGenerate());
    noOutline.GetPtAdd(pts);
    EXPECT_TRUE(pts.empty());

    // A step of 0.01 or less is not resampled: the lines stay empty, the
    // inside test alone limits the points.
    CPointHomogenize fine;
    fine.SetOutline(unitSquare());
    fine.SetStep(0.01);
    ASSERT_TRUE(fine.RunGenerate());
    std::vector<CGeoPoint2d> dense;
    fine.GetOutline(dense);
    EXPECT_TRUE(dense.empty());
    fine.GetPtAdd(pts);
    // 1 / 0.01 = 100 intervals a side leave 99 inner nodes in each direction.
    EXPECT_EQ(pts.size(), 99u * 99u);
}

TEST(PointLattice, PolylineInputsGiveTheSameLattice)
{
    CPointHomogenize fromPoints, fromPolylines;
    fromPoints.SetStep(0.25);
    fromPoints.SetOutline(unitSquare());
    fromPoints.SetHole(Rings{{{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}, {0.4, 0.4}}});
    std::vector<CGeoPoint2d> ring = unitSquare();
    // The polyline is closed by repeating its first point, while the point list above is passed
    // with its four corners only.
    ring.push_back(ring.front());
    fromPolylines.SetStep(0.25);
    fromPolylines.SetOutline(CGeoPolyline2d(ring));
    fromPolylines.SetHole({CGeoPolyline2d(
        std::vector<CGeoPoint2d>{{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}, {0.4, 0.4}})});
    ASSERT_TRUE(fromPoints.RunGenerate());
    ASSERT_TRUE(fromPolylines.RunGenerate());
    std::vector<CGeoPoint2d> a, b;
    fromPoints.GetPtAdd(a);
    fromPolylines.GetPtAdd(b);
    // Nine nodes less the one inside the hole.
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), a.size());
    CGeoPolyline2d dense;
    fromPolylines.GetOutline(dense);
    EXPECT_EQ(dense.numControlPoints(), 17u); // four sides of four pieces, closed
}

TEST(ClosedSpline, PolylineOfTheSamplesAndRegionFromAPolyline)
{
    CGeoNurbCurve2d curve;
    curve.setFitPoints(circlePoints(8, 1.0));
    EXPECT_EQ(curve.convertToPolyline2d(10).numControlPoints(), 81u);
    // The 64 points do not repeat the first one. Their polygon has area 32 * sin(2 * pi / 64),
    // about 3.137, which is within 0.01 of pi.
    const CGeoRegion2d region(CGeoPolyline2d(circlePoints(64, 1.0)));
    EXPECT_TRUE(region.isInsideByQuadTree({0.1, 0.2}));
    EXPECT_NEAR(region.area(), M_PI, 0.01);
}
