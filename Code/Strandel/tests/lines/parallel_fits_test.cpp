// The per-point parallel loops of the closed spline fit and of point-set
// centring: bit-identical results on 1, 2 and 8 threads, checked against
// the relation each result must satisfy.
#include "CGeoMatrix3d.h"
#include "CGeoNurbCurve2d.h"
#include "CGeoPointSets.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Vask;

namespace {

// Runs `body` on 1, 2 and 8 threads and restores the setting.
template <class F> void onThreadCounts(F body)
{
    // The old limit is read before the loop overwrites it, so tests that run later in this process
    // do not inherit the last count, 8.
    const int saved = omp_get_max_threads();
    // The 1-thread run comes first, which makes entry 0 of each result vector filled by `body` the
    // serial reference for the others.
    for (int threads : {1, 2, 8}) {
        omp_set_num_threads(threads);
        body(threads);
    }
    omp_set_num_threads(saved);
}

TEST(ParallelFits, SplineControlPointsAreTheSameOnAnyThreadCountAndReproduceTheFitPoints)
{
    // An ellipse of 20,001 fit points around survey coordinates, with noise.
    std::mt19937_64 rng(7);
    // The fixed seed repeats the same noise on each run, so a failing index can be looked up
    // again.
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    const int n = 20001;
    std::vector<CGeoPoint2d> fit;
    for (int i = 0; i < n; ++i) {
        // i stops at n - 1, so the start point is not repeated at the end; the closed fit joins
        // the last point to the first itself.
        const double t = 2.0 * M_PI * i / n;
        fit.emplace_back(512345.0 + 800.0 * std::cos(t) + noise(rng),
                         3456789.0 + 300.0 * std::sin(t) + noise(rng));
    }
    std::vector<std::vector<CGeoPoint2d>> results;
    // Each count gets a fresh curve, so nothing carries over from the run before. The lambda is
    // called serially, outside any parallel region, so push_back needs no lock.
    onThreadCounts([&](int) {
        CGeoNurbCurve2d curve;
        curve.setFitPoints(fit);
        results.push_back(curve.controlPoints());
    });
    // One control point per fit point. This has to be an ASSERT, as the loops below index the
    // control points up to n - 1.
    ASSERT_EQ(results[0].size(), fit.size());
    for (size_t k = 1; k < results.size(); ++k) {
        ASSERT_EQ(results[k].size(), results[0].size());
        for (size_t i = 0; i < results[0].size(); ++i) {
            // Exact comparison on purpose: a split that changed the order of roundings would
            // differ in the last bits. ASSERT stops at the first mismatch instead of reporting
            // thousands.
            ASSERT_EQ(results[k][i].x, results[0][i].x) << k << " " << i;
            ASSERT_EQ(results[k][i].y, results[0][i].y) << k << " " << i;
        }
    }
    // Fit point m is the start of the B-spline segment P[m] .. P[m+3]:
    // Q[m] = (P[m] + 4 P[m+1] + P[m+2]) / 6 (indices modulo n).
    const std::vector<CGeoPoint2d>& p = results[0];
    double worst = 0.0;
    // The indices wrap because the curve is closed: for m = 20000 the three control points are
    // p[20000], p[0] and p[1].
    for (int m = 0; m < n; ++m) {
        const CGeoPoint2d& a = p[m];
        const CGeoPoint2d& b = p[(m + 1) % n];
        const CGeoPoint2d& c = p[(m + 2) % n];
        worst = std::max(worst, std::fabs((a.x + 4.0 * b.x + c.x) / 6.0 - fit[m].x));
        worst = std::max(worst, std::fabs((a.y + 4.0 * b.y + c.y) / 6.0 - fit[m].y));
    }
    // Near 3.4 million neighbouring doubles lie about 4.7e-10 apart, so the bound leaves some
    // twenty steps for rounding. Checking results[0] is enough, since the other runs equal it bit
    // for bit.
    EXPECT_LT(worst, 1e-8);
}

TEST(ParallelFits, TooFewFitPointsLeaveNoControlPoints)
{
    // The relation above needs three distinct control points; with n = 2, P[m+2] would be P[m]
    // again. The fit must then leave the list empty.
    for (size_t count : {0u, 1u, 2u}) {
        CGeoNurbCurve2d curve;
        curve.setFitPoints(std::vector<CGeoPoint2d>(count, CGeoPoint2d(1.0, 2.0)));
        EXPECT_TRUE(curve.controlPoints().empty()) << count;
    }
}

TEST(ParallelFits, CentringIsTheSameOnAnyThreadCountAndTheMatrixCarriesTheSetBack)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> x(500000.0, 502000.0), y(3400000.0, 3401500.0),
        z(-80.0, 40.0);
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < 100000; ++i)
        pts.emplace_back(x(rng), y(rng), z(rng));
    // The centre of the box, by hand.
    double lo[3] = {pts[0].x, pts[0].y, pts[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    // lo and hi start from the first point, not from zero, which would stay the minimum of x and y
    // here.
    for (const CGeoPoint3d& p : pts) {
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    // The matrix entries are compared with this exactly, so keep the form (lo + hi) / 2; lo + (hi
    // - lo) / 2 may round differently.
    const double centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};

    std::vector<std::vector<CGeoPoint3d>> moved;
    std::vector<CGeoMatrix3d> matrices;
    onThreadCounts([&](int) {
        // transformToCenter changes the set in place, so each run starts again from the untouched
        // pts.
        CGeoPointSets3d set(pts);
        matrices.push_back(set.transformToCenter());
        moved.push_back(set.points());
    });
    // The set sorts its points: compare against its own order.
    const std::vector<CGeoPoint3d> sorted = CGeoPointSets3d(pts).points();
    ASSERT_EQ(moved[0].size(), sorted.size());
    for (size_t k = 0; k < moved.size(); ++k) {
        SCOPED_TRACE(k);
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(matrices[k](a, b), matrices[0](a, b));
        // The translation sits in row 3 and is plus the centre: the matrix undoes the move and
        // does not describe it.
        EXPECT_EQ(matrices[k](3, 0), centre[0]);
        EXPECT_EQ(matrices[k](3, 1), centre[1]);
        EXPECT_EQ(matrices[k](3, 2), centre[2]);
        ASSERT_EQ(moved[k].size(), moved[0].size());
        for (size_t i = 0; i < moved[0].size(); ++i) {
            // Bit-identical across thread counts, and equal to the point
            // minus the centre.
            ASSERT_EQ(moved[k][i].x, moved[0][i].x) << i;
            ASSERT_EQ(moved[k][i].y, moved[0][i].y) << i;
            ASSERT_EQ(moved[k][i].z, moved[0][i].z) << i;
            // Exact as well: each coordinate may be rounded once only, in the subtraction of the
            // centre.
            ASSERT_EQ(moved[k][i].x, sorted[i].x - centre[0]) << i;
            ASSERT_EQ(moved[k][i].y, sorted[i].y - centre[1]) << i;
            ASSERT_EQ(moved[k][i].z, sorted[i].z - centre[2]) << i;
        }
    }
    // The returned matrix carries every point back.
    for (size_t i = 0; i < sorted.size(); i += 997) {
        // Every 997th point is taken, 101 of the 100,000.
        CGeoPoint3d back = moved[0][i];
        back.transformBy(matrices[0]);
        EXPECT_NEAR(back.x, sorted[i].x, 1e-9);
        EXPECT_NEAR(back.y, sorted[i].y, 1e-9);
        // z stays within 80 of zero, where doubles are far denser than at survey x and y, hence
        // the tighter bound.
        EXPECT_NEAR(back.z, sorted[i].z, 1e-12);
    }
}

TEST(ParallelFits, ASetCentredAtTheOriginStaysWhereItIs)
{
    // The box runs from (-2, -1, -3) to (2, 1, 3), so its centre is exactly zero and the
    // comparisons below need no tolerance.
    const std::vector<CGeoPoint3d> pts = {{-2, -1, -3}, {2, 1, 3}, {0.5, -0.25, 1}};
    CGeoPointSets3d set(pts);
    const std::vector<CGeoPoint3d> before = set.points();
    const CGeoMatrix3d m = set.transformToCenter();
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(m(a, b), a == b ? 1.0 : 0.0);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(set.points()[i].x, before[i].x);
        EXPECT_EQ(set.points()[i].y, before[i].y);
        EXPECT_EQ(set.points()[i].z, before[i].z);
    }
}

} // namespace
