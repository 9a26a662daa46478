// Inverse distance, Kriging and radial-basis interpolation: the documented
// values, the neighbour search against a brute-force box filter, and the
// linear systems against dense solves in Eigen.
#include "CInterpolationIDW.h"
#include "CInterpolationKriging.h"
#include "CInterpolationRBF.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace Vask;

namespace {

std::vector<CGeoAttributePoint3d> randomSamples(size_t n, double origin, double spread,
                                                unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, spread);
    std::vector<CGeoAttributePoint3d> out;
    for (size_t i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        out.emplace_back(origin + x, origin + y, 0.0, std::sin(x / spread * 3) + y / spread);
    }
    return out;
}

double planDistance(const CGeoAttributePoint3d& a, const CGeoAttributePoint3d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Ordinary Kriging by a dense solve of the semivariance system.
double denseOrdinaryKriging(const std::vector<CGeoAttributePoint3d>& s, _Fitting_Type type,
                            double c, double range, const CGeoAttributePoint3d& p)
{
    const int n = static_cast<int>(s.size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n + 1, n + 1);
    Eigen::VectorXd b(n + 1);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k)
            a(i, k) = i == k ? 0.0 : semivariogram(type, c, range, planDistance(s[i], s[k]));
        a(i, n) = a(n, i) = 1.0;
        b(i) = semivariogram(type, c, range, planDistance(s[i], p));
    }
    b(n) = 1.0;
    const Eigen::VectorXd w = a.fullPivLu().solve(b);
    double v = 0.0;
    for (int i = 0; i < n; ++i)
        v += w(i) * s[i].attribute();
    return v;
}

} // namespace

TEST(InverseDistance, DocumentedValues)
{
    CInterpolationIDW idw({CGeoAttributePoint3d(0, 0, 0, 0), CGeoAttributePoint3d(2, 0, 0, 10)});
    struct Case {
        double x;
        double want;
    } cases[] = {{1.0, 5.0}, {0.5, 1.0}, {0.0, 0.0}, {2.0 + 5e-6, 10.0}};
    for (const Case& c : cases) {
        CGeoAttributePoint3d p(c.x, 0, 0, -7);
        idw.calculation(p);
        EXPECT_NEAR(p.attribute(), c.want, 1e-12) << c.x;
        EXPECT_EQ(p.x, c.x);
    }
    CGeoPoint3d q(1, 0, 123);
    CInterpolationIDW flat({CGeoAttributePoint3d(0, 0, 0, 0), CGeoAttributePoint3d(2, 0, 0, 10)});
    flat.calculation(q);
    // Equally far from both samples: their mean replaces z.
    EXPECT_NEAR(q.z, 5.0, 1e-12);
    EXPECT_EQ(q.x, 1.0);

    CInterpolationIDW one({CGeoAttributePoint3d(3, 3, 3, 42)});
    CGeoAttributePoint3d far(100, -5, 7, 0);
    one.calculation(far);
    EXPECT_EQ(far.attribute(), 42.0);

    // No samples: nothing to weight, the point keeps its value.
    CInterpolationIDW none(std::vector<CGeoAttributePoint3d>{});
    CGeoAttributePoint3d keep(0, 0, 0, 9);
    none.calculation(keep);
    EXPECT_EQ(keep.attribute(), 9.0);
    EXPECT_FALSE(none.hasIndex());
    EXPECT_FALSE(none.extents().isValid());
    idw.clear();
    idw.calculation(keep);
    EXPECT_EQ(keep.attribute(), 9.0);
}

TEST(InverseDistance, ListsMatchSinglePointsOnAnyThreadCount)
{
    // Two samples at one position with different values: the first given
    // stays, whatever their order in memory after sorting.
    auto samples = randomSamples(300, 5e5, 1000.0, 41);
    samples.push_back(CGeoAttributePoint3d(samples[5].point(), 1234.5));
    samples.insert(samples.begin(), CGeoAttributePoint3d(samples[10].point(), -7.0));
    const CInterpolationIDW idw(samples);
    auto list = randomSamples(3000, 5e5, 1000.0, 42);
    list.push_back(CGeoAttributePoint3d(samples[6].point(), 0.0)); // old samples[5]
    list.push_back(CGeoAttributePoint3d(samples[0].point(), 0.0));
    std::vector<double> expected;
    for (auto p : list) {
        idw.calculation(p);
        expected.push_back(p.attribute());
    }
    EXPECT_EQ(expected[list.size() - 2], samples[6].attribute());
    EXPECT_EQ(expected.back(), -7.0);
    for (const int threads : {1, 3, 8}) {
        omp_set_num_threads(threads);
        auto work = list;
        idw.calculation(work);
        for (size_t i = 0; i < work.size(); ++i) {
            const double got = work[i].attribute();
            ASSERT_EQ(std::memcmp(&got, &expected[i], sizeof got), 0)
                << threads << " threads, point " << i;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

// The weighted mean as one plain loop over the samples in their stored
// order: the first sample within the tolerance (compared with d²) gives its
// value, else the sum of value/d² over the sum of 1/d².
double plainInverseDistance(const std::vector<CGeoAttributePoint3d>& s, double x, double y,
                            double z)
{
    const double coincident = CGeoContext::gTol.equalPoint();
    double num = 0.0, den = 0.0;
    for (const CGeoAttributePoint3d& q : s) {
        const double d2 = (q.x - x) * (q.x - x) + (q.y - y) * (q.y - y) + (q.z - z) * (q.z - z);
        if (d2 < coincident)
            return q.attribute();
        const double w = 1.0 / d2;
        num += q.attribute() * w;
        den += w;
    }
    return num / den;
}

TEST(InverseDistance, BlockedSumsStayWithinRoundingOfThePlainSum)
{
    // Sample counts around the block length, at the origin and at survey
    // coordinates; values in [1, 2], so a relative bound is meaningful.
    // Queries: random points, points on samples (first, inside, last), a
    // point between two samples that are both within the tolerance (the
    // first stored wins), one far off, and the same under a tolerance too
    // small for the paired weights.
    struct Case {
        size_t count;
        double x0, y0;
        double tolerance;
    } cases[] = {{2, 0, 0, 1e-10},           {3, 5e5, 3.5e6, 1e-10}, {8, 0, 0, 1e-10},
                 {9, 5e5, 3.5e6, 1e-10},     {17, 0, 0, 1e-10},      {1003, 5e5, 3.5e6, 1e-10},
                 {1003, 5e5, 3.5e6, 1e-170}, {64, 5e5, 3.5e6, 0.5}};
    std::mt19937_64 rng(2024);
    for (const Case& c : cases) {
        CGeoTolScope scope(CGeoTol(c.tolerance, 0.01, 0.0019198621771937625));
        std::uniform_real_distribution<double> u(0.0, 2000.0), depth(-300.0, 0.0), v(1.0, 2.0);
        std::vector<CGeoAttributePoint3d> given;
        for (size_t i = 0; i + 1 < c.count; ++i)
            given.emplace_back(c.x0 + u(rng), c.y0 + u(rng), depth(rng), v(rng));
        // Two samples 4e-6 apart: distinct samples, both within 1e-5 of
        // the point between them.
        given.emplace_back(given[0].x + 4e-6, given[0].y, given[0].z, 7.5);
        const CInterpolationIDW idw(given);
        const auto& s = idw.samples();
        std::vector<CGeoAttributePoint3d> list;
        for (int i = 0; i < 400; ++i)
            list.emplace_back(c.x0 - 100 + u(rng) * 1.1, c.y0 - 100 + u(rng) * 1.1, depth(rng), 0);
        for (const size_t k : {size_t{0}, s.size() / 2, s.size() - 1})
            list.emplace_back(s[k].x, s[k].y, s[k].z, 0);
        list.emplace_back(s[s.size() / 3].x + 1e-6, s[s.size() / 3].y, s[s.size() / 3].z, 0);
        list.emplace_back(given[0].x + 2e-6, given[0].y, given[0].z, 0);
        list.emplace_back(1e80, -3e79, 0, 0);
        for (const int threads : {1, 2}) {
            omp_set_num_threads(threads);
            auto work = list;
            idw.calculation(work);
            for (size_t i = 0; i < list.size(); ++i) {
                const double want = plainInverseDistance(s, list[i].x, list[i].y, list[i].z);
                auto single = list[i];
                idw.calculation(single);
                const double got = work[i].attribute(), alone = single.attribute();
                ASSERT_EQ(std::memcmp(&got, &alone, sizeof got), 0)
                    << c.count << " samples, point " << i;
                ASSERT_NEAR(got, want, 1e-12 * std::fabs(want))
                    << c.count << " samples, tolerance " << c.tolerance << ", point " << i;
                if (i >= 400 && i < list.size() - 1 && c.tolerance >= 1e-10) {
                    ASSERT_EQ(got, want) << "on a sample, point " << i;
                }
            }
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

TEST(InverseDistance, NearDuplicatesCollapseToTheFirstInSortOrder)
{
    // Samples are the same point when closer than the point tolerance (a
    // distance, 1e-10); the one first in x, y, z order stays.
    CInterpolationIDW idw({CGeoAttributePoint3d(0, 0, 5e-11, 2), CGeoAttributePoint3d(0, 0, 0, 1),
                           CGeoAttributePoint3d(0, 0, 5e-6, 3)});
    ASSERT_EQ(idw.samples().size(), 2u);
    EXPECT_EQ(idw.samples()[0].attribute(), 1.0);
    EXPECT_EQ(idw.samples()[1].attribute(), 3.0);
    // Plain points carry their z as attribute.
    CInterpolationIDW heights(std::vector<CGeoPoint3d>{{0, 0, 4}, {2, 0, 8}});
    CGeoPoint3d mid(1, 0, 6); // equally far from both in 3D
    heights.calculation(mid);
    EXPECT_NEAR(mid.z, 6.0, 1e-12);
}

TEST(NeighbourSearch, FindsTheBoxAroundTheQueryPoint)
{
    // A 40 x 40 grid at survey coordinates; 1,600 samples, range 20..30.
    std::vector<CGeoAttributePoint3d> grid;
    const double x0 = 5e5, y0 = 3.5e6;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            grid.emplace_back(x0 + i * 10.0, y0 + j * 10.0, 0.0, i + j);
    CInterpolationRBF rbf(grid);
    rbf.setRange(20, 30);
    std::vector<CGeoAttributePoint3d> nb;
    for (const auto& q : {CGeoAttributePoint3d(x0 + 200, y0 + 200, 0, 0),
                          CGeoAttributePoint3d(x0 + 5, y0 + 385, 0, 0),
                          CGeoAttributePoint3d(x0 + 123.4, y0 + 17.9, 0, 0)}) {
        const size_t n = rbf.neighboursOf(q, nb);
        ASSERT_EQ(n, nb.size());
        EXPECT_GE(n, 20u);
        EXPECT_LE(n, 30u);
        // Every grid sample inside the bounding box of the found ones was
        // found (the result is a box query), and the box is centred on q.
        double hx = 0, hy = 0;
        for (const auto& s : nb) {
            hx = std::max(hx, std::fabs(s.x - q.x));
            hy = std::max(hy, std::fabs(s.y - q.y));
        }
        size_t inside = 0;
        for (const auto& s : grid)
            if (std::fabs(s.x - q.x) <= hx && std::fabs(s.y - q.y) <= hy)
                ++inside;
        EXPECT_EQ(inside, n);
    }
    // At most maxNeighbours samples: every sample, wherever the query is.
    std::vector<CGeoAttributePoint3d> few(grid.begin(), grid.begin() + 25);
    CInterpolationRBF small(few);
    EXPECT_EQ(small.neighboursOf(CGeoAttributePoint3d(-1e6, 0, 0, 0), nb), 25u);
}

namespace {

// The bisection of the neighbour box, with every count taken by brute force
// over the samples (box grown by the point tolerance, touching counts).
std::vector<CGeoAttributePoint3d> referenceNeighbours(const std::vector<CGeoAttributePoint3d>& s,
                                                      const CGeoAttributePoint3d& p, size_t lo,
                                                      size_t hi)
{
    if (s.size() <= hi)
        return s;
    const double t = CGeoContext::gTol.equalProject();
    CGeoExtents3d ext;
    for (const auto& q : s)
        ext.addPoint(q.point());
    auto inBox = [&](double hx, double hy) {
        std::vector<CGeoAttributePoint3d> out;
        for (const auto& q : s)
            if (p.x - hx - t <= q.x && q.x <= p.x + hx + t && p.y - hy - t <= q.y &&
                q.y <= p.y + hy + t)
                out.push_back(q);
        return out;
    };
    auto fits = [&](size_t c) { return lo <= c && c <= hi; };
    double ox = ext.maxPoint().x - ext.minPoint().x, oy = ext.maxPoint().y - ext.minPoint().y;
    if (fits(inBox(ox, oy).size()))
        return inBox(ox, oy);
    double ix = t, iy = t;
    if (fits(inBox(ix, iy).size()))
        return inBox(ix, iy);
    double mx = ix + std::fabs(ix - ox) / 2.0, my = iy + std::fabs(iy - oy) / 2.0;
    double kx = mx, ky = my;
    size_t found = inBox(mx, my).size();
    const double zlo = ext.minPoint().z, zhi = ext.maxPoint().z;
    for (int step = 0; step < 2000 && !fits(found); ++step) {
        if (CGeoExtents3d(p.x - ox, p.y - oy, zlo, p.x + ox, p.y + oy, zhi)
                .isEqualTo(CGeoExtents3d(p.x - mx, p.y - my, zlo, p.x + mx, p.y + my, zhi),
                           CGeoContext::gTol))
            break;
        if (found < lo) {
            ix = mx;
            iy = my;
            mx += std::fabs(mx - ox) / 2.0;
            my += std::fabs(my - oy) / 2.0;
        } else {
            const double oldX = mx, oldY = my;
            ox = mx;
            oy = my;
            mx = ix + std::fabs(ix - oldX) / 2.0;
            my = iy + std::fabs(iy - oldY) / 2.0;
        }
        const size_t c = inBox(mx, my).size();
        if (c == 0)
            break;
        kx = mx;
        ky = my;
        found = c;
    }
    return found == 0 ? s : inBox(kx, ky);
}

} // namespace

TEST(NeighbourSearch, TheBucketIndexAnswersAsABruteForceBisection)
{
    struct Case {
        const char* name;
        std::vector<CGeoAttributePoint3d> samples;
    };
    std::mt19937_64 rng(7);
    std::normal_distribution<double> g(0.0, 30.0);
    std::vector<CGeoAttributePoint3d> clustered, boreholes, line, heights;
    for (int c = 0; c < 6; ++c) {
        const double cx = 5e5 + 400.0 * c, cy = 3.4e6 + 250.0 * (c % 3);
        for (int i = 0; i < 300; ++i)
            clustered.emplace_back(cx + g(rng), cy + g(rng), 0.0, i % 17);
    }
    // Boreholes: many samples at one plan position, at different depths.
    for (int b = 0; b < 40; ++b)
        for (int d = 0; d < 25; ++d)
            boreholes.emplace_back(1000.0 + 37.0 * (b % 8), 2000.0 + 53.0 * (b / 8), -2.0 * d, d);
    // One plan coordinate shared by every sample.
    for (int i = 0; i < 500; ++i)
        line.emplace_back(12.5, i * 0.75, 0.0, i);
    // A spread of heights: the probes span every sample's height.
    for (const auto& q : randomSamples(800, 0.0, 500.0, 11))
        heights.emplace_back(q.x, q.y, q.attribute() * 40.0, q.attribute());
    const std::vector<Case> cases = {
        {"uniform at survey coordinates", randomSamples(2000, 5e5, 3000.0, 5)},
        {"clustered", clustered},
        {"boreholes", boreholes},
        {"one column", line},
        {"heights", heights},
    };
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInterpolationIDW idw(c.samples);
        idw.setRange(10, 16);
        const CGeoExtents3d& e = idw.extents();
        const std::vector<CGeoAttributePoint3d>& kept = idw.samples();
        std::vector<CGeoAttributePoint3d> nb;
        for (int q = 0; q < 150; ++q) {
            // Query points inside, on and outside the sample box.
            CGeoAttributePoint3d p(e.minPoint().x + u(rng) * (e.maxPoint().x - e.minPoint().x),
                                   e.minPoint().y + u(rng) * (e.maxPoint().y - e.minPoint().y), 0.0,
                                   0.0);
            if (q % 10 == 0)
                p = kept[static_cast<size_t>(q) % kept.size()];
            idw.neighboursOf(p, nb);
            const auto want = referenceNeighbours(kept, p, 10, 16);
            ASSERT_EQ(nb.size(), want.size()) << "query " << q;
            for (size_t i = 0; i < nb.size(); ++i)
                ASSERT_TRUE(nb[i].x == want[i].x && nb[i].y == want[i].y && nb[i].z == want[i].z &&
                            nb[i].attribute() == want[i].attribute())
                    << "query " << q << " neighbour " << i;
        }
    }
}

namespace {

// The textbook Crout loop, one sum at a time.
bool plainCrout(std::vector<double>& a, int m, std::vector<int>& piv)
{
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i * m + j];
            for (int k = 0; k < i; ++k)
                sum -= a[i * m + k] * a[k * m + j];
            a[i * m + j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < m; ++i) {
            double sum = a[i * m + j];
            for (int k = 0; k < j; ++k)
                sum -= a[i * m + k] * a[k * m + j];
            a[i * m + j] = sum;
            if (std::fabs(sum) > big) {
                big = std::fabs(sum);
                imax = i;
            }
        }
        if (!(big > 0.0))
            return false;
        if (imax != j)
            for (int k = 0; k < m; ++k)
                std::swap(a[imax * m + k], a[j * m + k]);
        piv[j] = imax;
        for (int i = j + 1; i < m; ++i)
            a[i * m + j] *= 1.0 / a[j * m + j];
    }
    return true;
}

} // namespace

TEST(Kriging, TheLuFactorsAreTheTextbookOnesBitForBitAndSolveAsEigen)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int m : {1, 2, 3, 4, 5, 7, 8, 9, 31, 36, 40}) {
        SCOPED_TRACE(m);
        std::vector<double> a(static_cast<size_t>(m) * m);
        for (double& v : a)
            v = u(rng) * 1e3;
        if (m > 1)
            a[0] = 0.0; // a Kriging system's first pivot is not on the diagonal
        std::vector<double> ours = a, plain = a;
        std::vector<int> pOurs(m), pPlain(m);
        ASSERT_TRUE(plainCrout(plain, m, pPlain));
        ASSERT_TRUE(luDecompose(ours.data(), m, pOurs.data()));
        EXPECT_EQ(ours, plain);
        EXPECT_EQ(pOurs, pPlain);
        Eigen::MatrixXd e(m, m);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                e(i, j) = a[static_cast<size_t>(i) * m + j];
        Eigen::VectorXd b = Eigen::VectorXd::Random(m);
        std::vector<double> x(b.data(), b.data() + m);
        luSolve(ours.data(), m, pOurs.data(), x.data());
        const Eigen::VectorXd want = e.fullPivLu().solve(b);
        for (int i = 0; i < m; ++i)
            EXPECT_NEAR(x[i], want[i], 1e-9 * (1.0 + std::fabs(want[i])));
    }
    // A zero column is singular.
    std::vector<double> z{1.0, 0.0, 2.0, 0.0};
    std::vector<int> p(2);
    EXPECT_FALSE(luDecompose(z.data(), 2, p.data()));
}

TEST(Kriging, AListGivesEachPointItsOwnAnswerAndEndsOnTheLastPoint)
{
    CInterpolationKriging k(randomSamples(3000, 5e5, 2000.0, 21));
    k.setRange(12, 18);
    k.setVariogramRange(100.0);
    auto list = randomSamples(400, 5e5, 2000.0, 22);
    for (auto& p : list)
        p.set(0.0);
    auto one = list;
    k.calculation(list);
    const std::vector<double> lastOfList = k.lastWeights();
    for (auto& p : one)
        k.calculation(p);
    for (size_t i = 0; i < list.size(); ++i)
        ASSERT_EQ(list[i].attribute(), one[i].attribute()) << i;
    EXPECT_EQ(lastOfList, k.lastWeights());
}

TEST(Kriging, ListsGiveTheSameBitsOnAnyThreadCountAndReusedSystemsMatchFreshOnes)
{
    const auto samples = randomSamples(3000, 5e5, 2000.0, 31);
    auto list = randomSamples(500, 5e5, 2000.0, 32);
    // Runs of targets that share one neighbourhood (the same point, and
    // points a millimetre apart), where a decomposed system is used again.
    for (int i = 0; i < 40; ++i)
        list.push_back(list[7]);
    for (int i = 0; i < 40; ++i)
        list.emplace_back(list[9].x + 0.001 * i, list[9].y, 0.0, 0.0);
    for (auto& p : list)
        p.set(0.0);
    for (const bool fixed : {false, true}) {
        CInterpolationKriging k(samples);
        k.setRange(12, 18);
        k.setParameter(kOrdinaryKriging, 3, 0);
        k.setVariogramRange(150.0);
        if (fixed)
            k.fixVariogram(2.0);
        // Reference: every point on an object of its own.
        std::vector<double> expected;
        for (const auto& p : list) {
            CInterpolationKriging fresh(k);
            auto q = p;
            fresh.calculation(q);
            expected.push_back(q.attribute());
        }
        for (const int threads : {1, 2, 8}) {
            omp_set_num_threads(threads);
            auto work = list;
            k.calculation(work);
            for (size_t i = 0; i < work.size(); ++i) {
                const double got = work[i].attribute();
                ASSERT_EQ(std::memcmp(&got, &expected[i], sizeof got), 0)
                    << "fixed " << fixed << ", " << threads << " threads, point " << i;
            }
        }
        // A changed setting never reuses a system built under the old one.
        auto p = list[7];
        k.calculation(p);
        k.setVariogramRange(400.0);
        auto again = list[7];
        k.calculation(again);
        CInterpolationKriging fresh(k);
        auto q = list[7];
        fresh.calculation(q);
        EXPECT_NE(p.attribute(), again.attribute());
        EXPECT_EQ(again.attribute(), q.attribute());
        EXPECT_EQ(k.lastWeights(), fresh.lastWeights());
    }
    omp_set_num_threads(omp_get_num_procs());
}

TEST(Kriging, DocumentedCasesAndMendedOnes)
{
    // One neighbour: weight 1.
    CInterpolationKriging one({CGeoAttributePoint3d(1, 1, 0, 7)});
    CGeoAttributePoint3d p(5, 5, 0, 0);
    one.calculation(p);
    EXPECT_NEAR(p.attribute(), 7.0, 1e-12);

    // All neighbours share one value: that value, not a singular system.
    CInterpolationKriging same({CGeoAttributePoint3d(0, 0, 0, 3), CGeoAttributePoint3d(1, 0, 0, 3),
                                CGeoAttributePoint3d(0, 1, 0, 3)});
    same.setParameter(kOrdinaryKriging, 1, 0);
    CGeoAttributePoint3d q(0.3, 0.3, 0, -1);
    same.calculation(q);
    EXPECT_EQ(q.attribute(), 3.0);
    EXPECT_EQ(same.singularCount(), 0u);

    // A flat model (coefficient 0) over differing values, and two samples
    // on one plan position (one above the other) with differing values:
    // singular systems, counted, the attribute left as it was.
    const std::vector<CGeoAttributePoint3d> spread{CGeoAttributePoint3d(0, 0, 0, 1),
                                                   CGeoAttributePoint3d(1, 0, 0, 2),
                                                   CGeoAttributePoint3d(0, 1, 0, 4)};
    std::vector<CGeoAttributePoint3d> stacked = spread;
    stacked.emplace_back(1, 0, 5, 9);
    for (const auto& [samples, coefficient] : {std::pair(spread, 0.0), std::pair(stacked, 1.0)}) {
        CInterpolationKriging k(samples);
        k.fixVariogram(coefficient);
        CGeoAttributePoint3d at(0.3, 0.3, 0, -1);
        k.calculation(at);
        EXPECT_EQ(at.attribute(), -1.0) << samples.size();
        EXPECT_EQ(k.singularCount(), 1u) << samples.size();
    }

    // Plain point lists: only points with z exactly 0 are filled in.
    CInterpolationKriging heights(std::vector<CGeoPoint3d>{{0, 0, 1}, {4, 0, 5}, {0, 4, 3}});
    std::vector<CGeoPoint3d> pts{{1, 1, 0}, {2, 2, 0.5}};
    heights.calculation(pts);
    EXPECT_NE(pts[0].z, 0.0);
    EXPECT_EQ(pts[1].z, 0.5);
}

TEST(Kriging, WeightsSumToOneAndTheSystemMatchesADenseSolve)
{
    const auto samples = randomSamples(45, 5e5, 50.0, 7);
    // A negative coefficient turns the model upside down: the weights stay
    // those of the positive one, but the system is no longer the positive
    // definite one of increments and takes the general solve.
    for (const double coefficient : {0.8, -0.8})
        for (_Fitting_Type type : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", C " << coefficient);
            CInterpolationKriging k(samples);
            k.setParameter(kOrdinaryKriging, type, 0);
            k.setVariogramRange(20.0);
            k.fixVariogram(coefficient);
            std::mt19937_64 rng(3);
            std::uniform_real_distribution<double> u(0.0, 50.0);
            for (int t = 0; t < 10; ++t) {
                CGeoAttributePoint3d p(5e5 + u(rng), 5e5 + u(rng), 0, 0);
                k.calculation(p);
                double sum = 0;
                for (double w : k.lastWeights())
                    sum += w;
                EXPECT_NEAR(sum, 1.0, 1e-9);
                const double want = denseOrdinaryKriging(samples, type, 0.8, 20.0, p);
                EXPECT_NEAR(p.attribute(), want, 1e-9 * std::max(1.0, std::fabs(want)));
            }
            // An exact interpolator: at a sample it answers the sample.
            for (size_t i = 0; i < samples.size(); i += 11) {
                CGeoAttributePoint3d at(samples[i].x, samples[i].y, 0, 0);
                k.calculation(at);
                EXPECT_NEAR(at.attribute(), samples[i].attribute(), 1e-9);
            }
            EXPECT_EQ(k.singularCount(), 0u);
        }
}

TEST(Kriging, UniversalKrigingReproducesItsDrift)
{
    std::vector<CGeoAttributePoint3d> linear, quadratic;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    for (int i = 0; i < 30; ++i) {
        const double x = u(rng), y = u(rng);
        linear.emplace_back(x, y, 0, 2 + 3 * x - 0.5 * y);
        quadratic.emplace_back(x, y, 0, 1 + x * x - 2 * x * y + 0.25 * y * y + y);
    }
    CInterpolationKriging k1(linear), k2(quadratic);
    k1.setParameter(kUniversalKriging, 0, 1);
    k2.setParameter(kUniversalKriging, 0, 2);
    for (int t = 0; t < 5; ++t) {
        const double x = u(rng) * 0.5, y = u(rng) * 0.5;
        CGeoAttributePoint3d a(x, y, 0, 0), b(x, y, 0, 0);
        k1.calculation(a);
        k2.calculation(b);
        EXPECT_NEAR(a.attribute(), 2 + 3 * x - 0.5 * y, 1e-8);
        EXPECT_NEAR(b.attribute(), 1 + x * x - 2 * x * y + 0.25 * y * y + y, 1e-7);
    }
}

TEST(Kriging, TheFitFindsTheLeastSquaresCoefficient)
{
    // The linear model has a closed-form least-squares coefficient.
    std::vector<double> h, g;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.1, 30.0);
    double shh = 0, shg = 0;
    for (int i = 0; i < 200; ++i) {
        h.push_back(u(rng));
        g.push_back(0.37 * h.back() + std::sin(i) * 0.5);
        shh += h.back() * h.back();
        shg += h.back() * g.back();
    }
    EXPECT_NEAR(fit(h.size(), h.data(), g.data(), 0), shg / shh, 1e-9);
    EXPECT_EQ(fit(0, nullptr, nullptr, 0), 0.0);
    EXPECT_EQ(fit(h.size(), h.data(), g.data(), 7), 0.0);
    // An exponential model recovered from its own values.
    std::vector<double> e;
    for (double d : h)
        e.push_back(semivariogram(3, 2.5, 1.0, d));
    EXPECT_NEAR(fit(h.size(), h.data(), e.data(), 3), 2.5, 1e-8);
}

TEST(RadialBasis, DocumentedValueAndADenseSolve)
{
    CInterpolationRBF two({CGeoAttributePoint3d(0, 0, 0, 1), CGeoAttributePoint3d(3, 4, 0, 3)});
    CGeoAttributePoint3d p(0, 0, 0, 0);
    two.calculation(p);
    EXPECT_NEAR(p.attribute(), 1.0, 1e-12);

    const auto samples = randomSamples(50, 0.0, 20.0, 9);
    CInterpolationRBF rbf(samples);
    const int n = static_cast<int>(rbf.samples().size());
    Eigen::MatrixXd a(n, n);
    Eigen::VectorXd b(n);
    const auto& s = rbf.samples();
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k)
            a(i, k) = std::sqrt(std::pow(planDistance(s[i], s[k]), 2) + 1.0);
        b(i) = s[i].attribute();
    }
    const Eigen::VectorXd w = a.fullPivLu().solve(b);
    for (const auto& q : {CGeoAttributePoint3d(3, 4, 0, 0), CGeoAttributePoint3d(17, 2, 0, 0)}) {
        double want = 0;
        for (int i = 0; i < n; ++i)
            want += w(i) * std::sqrt(std::pow(planDistance(s[i], q), 2) + 1.0);
        CGeoAttributePoint3d got = q;
        rbf.calculation(got);
        EXPECT_NEAR(got.attribute(), want, 1e-8 * std::max(1.0, std::fabs(want)));
    }
    CInterpolationRBF empty;
    CGeoAttributePoint3d keep(1, 2, 3, 4);
    empty.calculation(keep);
    EXPECT_EQ(keep.attribute(), 4.0);
}

TEST(Interpolators, CopiesOwnTheirIndex)
{
    const auto samples = randomSamples(500, 0.0, 100.0, 13);
    auto original = std::make_unique<CInterpolationRBF>(samples);
    CInterpolationRBF copy(*original);
    CInterpolationRBF assigned;
    assigned = *original;
    CGeoAttributePoint3d a(50, 50, 0, 0), b(50, 50, 0, 0), c(50, 50, 0, 0);
    original->calculation(a);
    original.reset();
    copy.calculation(b);
    assigned.calculation(c);
    EXPECT_EQ(a.attribute(), b.attribute());
    EXPECT_EQ(a.attribute(), c.attribute());
}
