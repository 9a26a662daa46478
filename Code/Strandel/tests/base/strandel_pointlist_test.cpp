// Tolerant comparison of doubles, point-list de-duplication, merging,
// thinning and conversion.
#include "GeoCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>

using namespace Vask;

namespace {
CGeoTol pointTol(double t)
{
    CGeoTol tol;
    tol.setEqualPoint(t);
    return tol;
}

bool tupleSorted(const std::vector<CGeoPoint3d>& pts)
{
    for (std::size_t i = 1; i < pts.size(); ++i) {
        if (std::make_tuple(pts[i].x, pts[i].y, pts[i].z) <
            std::make_tuple(pts[i - 1].x, pts[i - 1].y, pts[i - 1].z))
            return false;
    }
    return true;
}
} // namespace

TEST(StrandelCompare, CompDoubleAndCompareDoubleTable)
{
    struct Case {
        double a, b, tol;
        int comp, compare;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {1.0, 1.0 + 5e-11, 1e-10, 0, 0},
        {2, 1, 0.5, 1, 1},
        {1, 2, 0, -1, -1},
        {1e-11, 2e-11, 1e-10, 0, -1}, // relative difference 0.5 for small magnitudes
        {0, 5e-11, 1e-10, 0, 0},      // a zero operand stays absolute
        {3, 3 + 5e-11, 1e-10, 0, 0},
        {0.5, 0.5 + 2e-11, 1e-10, 0, 0},      // relative 4e-11: equal
        {0.001, 0.001 + 5e-11, 1e-10, 0, -1}, // relative 5e-8: different
        {1.5, 1.0, 0.5, 1, 1},                // exactly the tolerance apart: different
        {nan, 1.0, 1.0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompDouble(c.a, c.b, c.tol), c.comp) << c.a << " " << c.b;
        EXPECT_EQ(compareDouble(c.a, c.b, c.tol), c.compare) << c.a << " " << c.b;
    }
    EXPECT_EQ(compareDouble(0.3, 0.3 + 1.5e-10 * 0.3, 1e-9), 0);
    EXPECT_EQ(compareDouble(2e-10, 1e-10, 1e-9), 1);
}

TEST(StrandelPointList, SimilarityComparesWithTheLastKeptPoint)
{
    std::vector<CGeoPoint2d> pts = {{1.2e-10, 0}, {0, 0}, {6e-11, 0}};
    pointSimilarity(pts, pointTol(1e-10));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].x, 0.0);
    EXPECT_EQ(pts[1].x, 1.2e-10);

    std::vector<CGeoPoint3d> plan = {{1, 1, 5}, {1, 1, 2}};
    pointSimilarity2d(plan, pointTol(1e-10));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].z, 2.0);

    std::vector<CGeoPoint3d> out = {{9, 9, 9}};
    pointSimilarity(std::vector<CGeoPoint3d>{{1, 2, 3}}, out, pointTol(1e-10));
    EXPECT_TRUE(out.empty());

    std::vector<CGeoVertex3d> verts = {
        {CGeoPoint3d(2, 0, 0), 5}, {CGeoPoint3d(0, 0, 0), 3}, {CGeoPoint3d(2, 0, 5e-11), 8}};
    pointSimilarity(verts, pointTol(1e-10));
    ASSERT_EQ(verts.size(), 2u);
    EXPECT_EQ(verts[0].index, 3);
    EXPECT_EQ(verts[1].x, 2.0);
    EXPECT_TRUE(verts[1].index == 5 || verts[1].index == 8);

    // Zero tolerance: only exact repeats go.
    std::vector<CGeoPoint3d> exact = {{1, 1, 1}, {1, 1, 1 + 1e-15}, {1, 1, 1}};
    pointSimilarity(exact, pointTol(0.0));
    EXPECT_EQ(exact.size(), 2u);
}

// Near-equal points whose tolerant "order" has cycles: sorting must still
// produce the exact lexicographic order, and the de-duplication pass must
// leave one representative per cluster.
TEST(StrandelPointList, NearEqualClustersSortAndMergeSoundly)
{
    const double tol = 1e-6;
    std::mt19937_64 gen(77);
    std::uniform_real_distribution<double> jitter(-tol / 8, tol / 8);
    std::uniform_int_distribution<int> grid(0, 40);

    // Cluster centres on a grid (1 apart); each cluster gets points within
    // tol/4 of its centre, and the x jitter makes the tolerant order
    // intransitive across clusters sharing an x.
    std::set<std::tuple<int, int, int>> centres;
    while (centres.size() < 300)
        centres.emplace(grid(gen), grid(gen), grid(gen));
    std::vector<CGeoPoint3d> pts;
    for (const auto& c : centres) {
        const int copies = 1 + static_cast<int>(gen() % 6);
        for (int k = 0; k < copies; ++k)
            pts.emplace_back(std::get<0>(c) + jitter(gen), std::get<1>(c) + jitter(gen),
                             std::get<2>(c) + jitter(gen));
    }
    std::shuffle(pts.begin(), pts.end(), gen);

    // The cycle exists among these inputs: three points, tolerant order c < b < a < c.
    const CGeoPoint3d a(5, 2, 0), b(5 + 0.6 * tol, 1, 0), c(5 + 1.2 * tol, 0, 0);
    ASSERT_TRUE(b.less(a, pointTol(tol)) && c.less(b, pointTol(tol)) && a.less(c, pointTol(tol)));
    pts.push_back(a);
    pts.push_back(b);
    pts.push_back(c);

    std::vector<CGeoPoint3d> input = pts;
    pointSimilarity(pts, pointTol(tol));

    EXPECT_TRUE(tupleSorted(pts));
    EXPECT_EQ(pts.size(), centres.size() + 3);
    for (std::size_t i = 1; i < pts.size(); ++i)
        EXPECT_FALSE(pts[i].isEqualTo(pts[i - 1], pointTol(tol)));
    // Every input point is represented within the tolerance.
    for (const CGeoPoint3d& p : input) {
        bool found = false;
        for (const CGeoPoint3d& q : pts)
            found = found || p.isEqualTo(q, pointTol(tol));
        ASSERT_TRUE(found) << p.x << "," << p.y << "," << p.z;
    }

    // The same with NaN coordinates mixed in: sorting stays well-defined and
    // the NaN points end up last.
    std::vector<CGeoPoint3d> withNan = input;
    withNan.insert(withNan.begin() + 10, CGeoPoint3d(std::nan(""), 0, 0));
    withNan.insert(withNan.begin() + 50, CGeoPoint3d(std::nan(""), 1, 0));
    pointSimilarity(withNan, pointTol(tol));
    ASSERT_GE(withNan.size(), 2u);
    EXPECT_TRUE(std::isnan(withNan.back().x));
    EXPECT_FALSE(std::isnan(withNan[withNan.size() - 3].x));
}

TEST(StrandelPointList, MergeKeepsTargetSortedAndDropsPresentPoints)
{
    std::vector<CGeoPoint3d> target = {{0, 0, 0}, {10, 0, 0}};
    pointsMerge(target, {{5, 0, 7}}, pointTol(1));
    ASSERT_EQ(target.size(), 3u);
    EXPECT_EQ(target[1].x, 5.0);
    EXPECT_EQ(target[1].z, 7.0);
    pointsMerge(target, {{5.5, 0, 0}}, pointTol(1));
    EXPECT_EQ(target.size(), 3u);
    // A point exactly the tolerance away counts as present.
    pointsMerge(target, {{10, 1, 0}}, pointTol(1));
    EXPECT_EQ(target.size(), 3u);

    // Random merge against a brute-force reference.
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> coord(0, 20);
    std::vector<CGeoPoint3d> merged, reference;
    for (int round = 0; round < 5; ++round) {
        std::vector<CGeoPoint3d> source;
        for (int i = 0; i < 300; ++i)
            source.emplace_back(coord(gen), coord(gen), static_cast<double>(i));
        pointsMerge(merged, source, pointTol(0.5));
        for (const CGeoPoint3d& p : source) {
            bool present = false;
            for (const CGeoPoint3d& q : reference)
                present = present || (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) <= 0.25;
            if (!present)
                reference.push_back(p);
        }
    }
    ASSERT_EQ(merged.size(), reference.size());
    for (std::size_t i = 1; i < merged.size(); ++i)
        EXPECT_TRUE(std::make_pair(merged[i - 1].x, merged[i - 1].y) <
                    std::make_pair(merged[i].x, merged[i].y));
    std::sort(reference.begin(), reference.end(), &CGeoPoint3d::lexicographicLess);
    std::vector<CGeoPoint3d> sortedMerged = merged;
    std::sort(sortedMerged.begin(), sortedMerged.end(), &CGeoPoint3d::lexicographicLess);
    for (std::size_t i = 0; i < merged.size(); ++i) {
        EXPECT_EQ(sortedMerged[i].x, reference[i].x);
        EXPECT_EQ(sortedMerged[i].z, reference[i].z);
    }
}

TEST(StrandelPointList, FindConvertAndFilter)
{
    const std::vector<CGeoPoint3d> list = {{1, 2, 3}, {4, 5, 6}};
    double z = -1;
    EXPECT_TRUE(pointFind(list, CGeoPoint2d(4, 5), z, pointTol(0.0)));
    EXPECT_EQ(z, 6.0);
    z = -1;
    EXPECT_FALSE(pointFind(list, CGeoPoint2d(4, 5 + 1e-12), z, pointTol(0.0)));
    EXPECT_EQ(z, -1.0);
    EXPECT_TRUE(pointFind(list, CGeoPoint2d(4, 5 + 1e-12), z, pointTol(1e-10)));
    EXPECT_TRUE(pointFind(list, CGeoPoint3d(1, 2, 3 + 5e-11)));
    EXPECT_FALSE(pointFind(std::vector<CGeoPoint3d>{}, CGeoPoint3d()));
    EXPECT_FALSE(pointFind(std::vector<CGeoPoint2d>{{0, 0}}, CGeoPoint2d(1, 0)));

    std::vector<CGeoPoint2d> flat = {{9, 9}};
    EXPECT_TRUE(pointsTo2D(list, flat));
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[1].y, 5.0);
    std::vector<CGeoPoint3d> lifted;
    std::vector<CGeoPoint2d> many(50000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i].set(static_cast<double>(i), -static_cast<double>(i));
    EXPECT_TRUE(pointsTo3D(many, lifted));
    ASSERT_EQ(lifted.size(), many.size());
    EXPECT_EQ(lifted[49999].y, -49999.0);
    EXPECT_EQ(lifted[49999].z, 0.0);

    // 3000 points: unchanged.
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> c(0, 1000);
    std::vector<CGeoPoint3d> cloud(3000);
    for (auto& p : cloud)
        p.set(c(gen), c(gen), c(gen));
    std::vector<CGeoPoint3d> copy = cloud;
    EXPECT_TRUE(pointFilter(copy));
    EXPECT_EQ(copy.size(), 3000u);

    // 3001 points wider than 50000: refused, unchanged.
    std::vector<CGeoPoint3d> wide = cloud;
    wide.emplace_back(60000, 0, 0);
    EXPECT_FALSE(pointFilter(wide));
    EXPECT_EQ(wide.size(), 3001u);

    // A dense cloud is thinned to one point per occupied cell; every kept
    // point comes from the input and none repeats.
    std::vector<CGeoPoint3d> dense(20000);
    for (auto& p : dense)
        p.set(c(gen), c(gen), c(gen));
    std::vector<CGeoPoint3d> thin = dense;
    EXPECT_TRUE(pointFilter(thin));
    EXPECT_GE(thin.size(), 1000u);
    EXPECT_LT(thin.size(), 20000u);
    std::set<std::tuple<double, double, double>> inputSet;
    for (const auto& p : dense)
        inputSet.emplace(p.x, p.y, p.z);
    std::set<std::tuple<double, double, double>> keptSet;
    for (const auto& p : thin) {
        EXPECT_EQ(inputSet.count(std::make_tuple(p.x, p.y, p.z)), 1u);
        keptSet.emplace(p.x, p.y, p.z);
    }
    EXPECT_EQ(keptSet.size(), thin.size());

    // A cloud with only 50 distinct positions cannot reach 1000 cells: the
    // refinement stops and one point per position is left.
    std::vector<CGeoPoint3d> few;
    for (int i = 0; i < 4000; ++i)
        few.emplace_back((i % 50) * 3.0, (i % 50) * 2.0, i);
    EXPECT_TRUE(pointFilter(few));
    EXPECT_EQ(few.size(), 50u);

    // An extremely elongated cloud still gets a grid.
    std::vector<CGeoPoint3d> line;
    for (int i = 0; i < 5000; ++i)
        line.emplace_back(i * 9.0, 0.0, 0.0);
    EXPECT_TRUE(pointFilter(line));
    EXPECT_GE(line.size(), 1000u);
}
