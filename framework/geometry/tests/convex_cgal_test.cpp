// Convex hull: the documented small cases, and random, collinear and
// duplicate-heavy sets against CGAL's convex_hull_2.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "QnGeConvex.h"
#include "QnGeRegion.h"

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CPoint2 = K::Point_2;

namespace {

QnGePoint P(double x, double y, double z = 0.0) { return QnGePoint(x, y, z); }

// Drops z so that hulls compare by plan position. Pairs compare with ==, so an expected 0 also
// matches a returned -0.0.
std::vector<std::pair<double, double>> xy(const std::vector<QnGePoint>& pts)
{
    std::vector<std::pair<double, double>> out;
    for (const QnGePoint& p : pts)
        out.emplace_back(p.x, p.y);
    return out;
}

using Pts = std::vector<std::pair<double, double>>;

// CGAL returns the extreme points counterclockwise, without repeats and without points inside an
// edge. expectSameHull relies on that order but not on where the ring starts.
std::vector<CPoint2> cgalHull(const std::vector<QnGePoint>& pts)
{
    std::vector<CPoint2> in, out;
    for (const QnGePoint& p : pts)
        in.emplace_back(p.x, p.y);
    CGAL::convex_hull_2(in.begin(), in.end(), std::back_inserter(out));
    return out;
}

// Exact test with no tolerance, so it suits coordinates whose products are exact, such as small
// integers. For a = (0,0) and b = (2,2), the point (1,1) gives 2*1 - 2*1 = 0 and lies in the box;
// (3,3) also gives 0, but the box rejects it.
bool onSegment(const std::pair<double, double>& p, const CPoint2& a, const CPoint2& b)
{
    const double cr = (b.x() - a.x()) * (p.second - a.y()) - (b.y() - a.y()) * (p.first - a.x());
    return cr == 0.0 && std::min(a.x(), b.x()) <= p.first && p.first <= std::max(a.x(), b.x()) &&
           std::min(a.y(), b.y()) <= p.second && p.second <= std::max(a.y(), b.y());
}

// Our hull against CGAL's: the same corners in the same cyclic order, every
// extra point on a hull edge, starting at the lowest point.
void expectSameHull(const std::vector<QnGePoint>& pts, int exactCoords)
{
    QnGeConvex cvx;
    std::vector<QnGePoint> hull;
    const int ans = cvx.Convex(pts, hull);
    const std::vector<CPoint2> ref = cgalHull(pts);
    // Fewer than three reference corners means a degenerate set, for which the expected answer of
    // 1 would not hold. A failed ASSERT leaves this helper, while the caller's loop goes on.
    ASSERT_GE(ref.size(), 3u);
    EXPECT_EQ(ans, 1);
    const Pts ours = xy(hull);
    // Exact lookup works because the hull corners are input points handed through, not newly
    // computed ones.
    std::set<std::pair<double, double>> refSet;
    for (const CPoint2& c : ref)
        refSet.emplace(c.x(), c.y());
    Pts corners;
    for (const auto& p : ours)
        if (refSet.count(p))
            corners.push_back(p);
    // Fails on a missing or repeated corner, and must hold before the loop below indexes both
    // lists together.
    ASSERT_EQ(corners.size(), ref.size());
    const auto it =
        std::find(corners.begin(), corners.end(), std::make_pair(ref[0].x(), ref[0].y()));
    ASSERT_NE(it, corners.end());
    // Lines up the two starting points while keeping our order, so a clockwise hull still fails
    // the comparison below.
    std::rotate(corners.begin(), it, corners.end());
    for (size_t i = 0; i < ref.size(); ++i) {
        EXPECT_EQ(corners[i].first, ref[i].x());
        EXPECT_EQ(corners[i].second, ref[i].y());
    }
    const auto lowest = *std::min_element(ours.begin(), ours.end(), [](auto& a, auto& b) {
        return a.second < b.second || (a.second == b.second && a.first < b.first);
    });
    EXPECT_EQ(ours.front(), lowest);
    // Nonzero means exact grid input: extra points are allowed if they lie on a hull edge. Zero
    // means random input, where the hull must hold the corners and nothing more.
    if (exactCoords) {
        for (const auto& p : ours) {
            bool on = false;
            // The modulo closes the ring, so the edge from the last corner back to the first is
            // tried too.
            for (size_t i = 0; i < ref.size() && !on; ++i)
                on = onSegment(p, ref[i], ref[(i + 1) % ref.size()]);
            EXPECT_TRUE(on) << p.first << ", " << p.second;
        }
    } else {
        EXPECT_EQ(ours.size(), ref.size());
    }
    std::set<std::pair<double, double>> seen(ours.begin(), ours.end());
    EXPECT_EQ(seen.size(), ours.size()); // no repeats
}

} // namespace

TEST(ConvexTest, DocumentedSmallCases)
{
    // The answer tells whether the hull encloses an area, not whether it was filled: (3,1), (1,0)
    // answers 0 yet gives both points, lowest first.
    struct Case {
        std::vector<QnGePoint> in;
        Pts hull;
        int answer;
    };
    const Case cases[] = {
        {{P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0.5, 0.5)}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {{P(0.5, 0.5), P(0, 1), P(1, 1), P(1, 0), P(0, 0)}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        // Collinear hull points stay; the hull encloses an area.
        {{P(0, 0), P(1, 0), P(2, 0), P(0, 2)}, {{0, 0}, {1, 0}, {2, 0}, {0, 2}}, 1},
        {{P(0, 0), P(-2, 1), P(0, 2)}, {{0, 0}, {0, 2}, {-2, 1}}, 1},
        {{P(0, 0), P(2, 1), P(0, 2)}, {{0, 0}, {2, 1}, {0, 2}}, 1},
        {{P(0, 0), P(1, 1), P(2, 2)}, {{0, 0}, {1, 1}, {2, 2}}, 0},
        {{P(3, 1), P(1, 0)}, {{1, 0}, {3, 1}}, 0},
        // A negative zero sorts as zero: the left point of the two starts.
        {{P(1, -0.0), P(0, 0.0), P(0.5, 1)}, {{0, 0}, {1, 0}, {0.5, 1}}, 1},
    };
    // One object serves all the cases, so state left over from an earlier call would show up as a
    // wrong hull.
    QnGeConvex cvx;
    for (const Case& c : cases) {
        std::vector<QnGePoint> hull;
        EXPECT_EQ(cvx.Convex(c.in, hull), c.answer);
        EXPECT_EQ(xy(hull), c.hull);
    }
}

TEST(ConvexTest, TooFewPointsLeaveTheHullAndEmptyTheRegion)
{
    QnGeConvex cvx;
    // A marker point that must survive the three calls below, since too few points leave the
    // caller's hull alone.
    std::vector<QnGePoint> hull = {P(9, 9)};
    EXPECT_EQ(cvx.Convex(std::vector<QnGePoint>{}, hull), 0);
    EXPECT_EQ(cvx.Convex(std::vector<QnGePoint>{P(1, 1)}, hull), 0);
    // Two points 5e-6 apart count as one, so this input falls short just like the single point
    // above.
    EXPECT_EQ(cvx.Convex(std::vector<QnGePoint>{P(1, 1), P(1 + 5e-6, 1)}, hull), 0);
    ASSERT_EQ(hull.size(), 1u);
    EXPECT_EQ(hull[0].x, 9.0);

    QnGePointArray arr;
    QnGeRegion region;
    // The region starts with one entry, so a size of zero afterwards proves that the call emptied
    // it.
    region.Add(QnGeShoot(5, 5, 0.3));
    EXPECT_EQ(cvx.Convex(arr, region).GetSize(), 0);
    EXPECT_EQ(region.GetSize(), 0);
    // Collinear points give an empty region here, although the vector form returns the same three
    // points with answer 0.
    arr.append(P(0, 0));
    arr.append(P(1, 1));
    arr.append(P(2, 2));
    EXPECT_EQ(cvx.Convex(arr, region).GetSize(), 0);
}

TEST(ConvexTest, UndefinedCoordinatesDoNotBreakTheSort)
{
    std::vector<QnGePoint> pts;
    // NaN is false in every < comparison, so comparing raw coordinates would not be a strict weak
    // order, which std::sort requires. The loop mixes the kinds: i = 0 has a NaN y, 1 a NaN x, 2
    // is the plain point (2,1), and 3 is NaN in both.
    for (int i = 0; i < 200; ++i)
        pts.push_back(P(i % 2 ? std::nan("") : i, i % 3 ? 1.0 : std::nan("")));
    QnGeConvex cvx;
    std::vector<QnGePoint> hull;
    cvx.Convex(pts, hull); // any answer, but a strict order and no stray reads
    EXPECT_LE(hull.size(), pts.size());
}

TEST(ConvexTest, RegionFormAndCarriedZ)
{
    QnGeConvex cvx;
    QnGePointArray arr;
    // The fourth point lies inside the triangle, so three remain.
    for (const QnGePoint& p : {P(0, 0, 4), P(2, 1, 5), P(0, 2, 6), P(0.5, 1, 7)})
        arr.append(p);
    QnGeRegion region;
    const QnGeRegion copy = cvx.Convex(arr, region);
    ASSERT_EQ(region.GetSize(), 3);
    ASSERT_EQ(copy.GetSize(), 3);
    EXPECT_EQ(region[1].x, 2.0);
    // The region form writes z as 0, while the vector form below carries the input's z of 5
    // through.
    EXPECT_EQ(region[1].z, 0.0);
    EXPECT_EQ(region[1].C, 0.0);
    EXPECT_EQ(region.IsOrder(), 1);

    std::vector<QnGePoint> hull;
    cvx.Convex(std::vector<QnGePoint>{P(0, 0, 4), P(2, 1, 5), P(0, 2, 6)}, hull);
    EXPECT_EQ(hull[1].z, 5.0);
}

TEST(ConvexTest, RandomSetsMatchCgal)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int iter = 0; iter < 60; ++iter) {
        std::vector<QnGePoint> pts;
        // Sizes run from 3 to 3 + 59 * 37 = 2186 points.
        const int n = 3 + iter * 37;
        for (int i = 0; i < n; ++i)
            pts.push_back(P(500000 + u(rng), 3000000 + u(rng)));
        // Points drawn from a continuous range practically never line up, hence the strict mode
        // without extra edge points.
        expectSameHull(pts, 0);
    }
}

TEST(ConvexTest, DuplicateHeavyAndCollinearGridSetsMatchCgal)
{
    std::mt19937 rng(9);
    for (int iter = 0; iter < 60; ++iter) {
        // The span runs from 2 to 8, so 200 draws fall on at most 9 * 9 = 81 grid points and
        // duplicates are certain.
        const int span = 2 + iter % 7;
        std::uniform_int_distribution<int> ui(0, span);
        std::vector<QnGePoint> pts;
        for (int i = 0; i < 200; ++i)
            pts.push_back(P(ui(rng), ui(rng)));
        // A few collinear runs along a diagonal and the box edges.
        for (int k = 0; k <= span; ++k) {
            // These runs guarantee (0,0), (span,0) and (span,span), so the reference hull has at
            // least three corners whatever was drawn.
            pts.push_back(P(k, k));
            pts.push_back(P(k, 0));
        }
        // Mixes the appended runs into the draws, so the hull code cannot lean on input order.
        std::shuffle(pts.begin(), pts.end(), rng);
        expectSameHull(pts, 1);
    }
}
