// Curve intersections, distances, nearest points, Douglas-Peucker thinning
// and offsets checked against Boost.Geometry on random and nearly degenerate
// input, at the origin and at survey coordinates.
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Vask;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using BPolygon = bg::model::polygon<BPoint>;
using BMultiPolygon = bg::model::multi_polygon<BPolygon>;

namespace {

struct Site {
    const char* name;
    double x, y;
};
const Site kSites[] = {{"origin", 0.0, 0.0}, {"survey", 5e5, 3.5e6}};

BLine toBoost(const std::vector<CGeoPoint2d>& pts)
{
    BLine l;
    for (const CGeoPoint2d& p : pts)
        l.emplace_back(p.x, p.y);
    return l;
}

// A random walk of n vertices with steps of 1 to 3 (times `step`) around the site.
std::vector<CGeoPoint2d> walk(std::mt19937_64& rng, int n, const Site& s, double spread = 50.0,
                              double step = 1.0)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<CGeoPoint2d> pts;
    double x = s.x + spread * (u(rng) - 0.5), y = s.y + spread * (u(rng) - 0.5);
    for (int i = 0; i < n; ++i) {
        pts.emplace_back(x, y);
        const double a = 2 * M_PI * u(rng), r = step * (1.0 + 2.0 * u(rng));
        x += r * std::cos(a);
        y += r * std::sin(a);
    }
    return pts;
}

} // namespace

TEST(CurvesReference, IntersectionsMatchBoostGeometry)
{
    for (const Site& s : kSites) {
        SCOPED_TRACE(s.name);
        std::mt19937_64 rng(11);
        for (int trial = 0; trial < 20; ++trial) {
            const std::vector<CGeoPoint2d> a = walk(rng, 60, s), b = walk(rng, 60, s);
            std::vector<CGeoPoint2d> got;
            CGeoPolyline2d(a).intersectWith(CGeoPolyline2d(b), got);
            bg::model::multi_point<BPoint> want;
            bg::intersection(toBoost(a), toBoost(b), want);
            // Crossings closer together than the tolerance count once in both.
            ASSERT_EQ(got.size(), want.size()) << "trial " << trial;
            for (const BPoint& w : want) {
                double best = 1e300;
                for (const CGeoPoint2d& g : got)
                    best = std::min(best, std::hypot(g.x - w.x(), g.y - w.y()));
                EXPECT_LT(best, 1e-7);
            }
        }
    }
}

TEST(CurvesReference, LongSegmentsAcrossShortOnesMatchBoostGeometry)
{
    for (const Site& s : kSites) {
        SCOPED_TRACE(s.name);
        std::mt19937_64 rng(21);
        // A zigzag of long segments across a dense walk: the long ones span
        // many cells of the short ones' grid, and the reverse.
        const std::vector<CGeoPoint2d> dense = walk(rng, 3000, s, 10.0);
        std::vector<CGeoPoint2d> zig;
        for (int i = 0; i < 12; ++i)
            zig.emplace_back(s.x - 120 + 20 * i, s.y + (i % 2 ? 120 : -120));
        for (int order = 0; order < 2; ++order) {
            const std::vector<CGeoPoint2d>& a = order ? zig : dense;
            const std::vector<CGeoPoint2d>& b = order ? dense : zig;
            std::vector<CGeoPoint2d> got;
            CGeoPolyline2d(a).intersectWith(CGeoPolyline2d(b), got);
            bg::model::multi_point<BPoint> want;
            bg::intersection(toBoost(a), toBoost(b), want);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_GT(got.size(), 10u);
        }
    }
}

TEST(CurvesReference, NearlyDegenerateCrossings)
{
    for (const Site& s : kSites) {
        SCOPED_TRACE(s.name);
        // Almost parallel segments crossing at a shallow angle, a crossing
        // through a vertex, and a segment that ends on the other.
        const double e = 1e-6;
        const std::vector<CGeoPoint2d> a{{s.x, s.y}, {s.x + 100, s.y + e}, {s.x + 200, s.y}};
        const std::vector<CGeoPoint2d> b{{s.x, s.y + e / 2}, {s.x + 200, s.y + e / 2}};
        std::vector<CGeoPoint2d> got;
        CGeoPolyline2d(a).intersectWith(CGeoPolyline2d(b), got);
        bg::model::multi_point<BPoint> want;
        bg::intersection(toBoost(a), toBoost(b), want);
        ASSERT_EQ(got.size(), want.size());
        ASSERT_EQ(got.size(), 2u);
        // A slope of 1e-8 turns the rounding of y far from the origin into
        // centimetres along x: both libraries answer within that.
        const double slack = s.x == 0.0 ? 1e-3 : 0.1;
        EXPECT_NEAR(got[0].x, s.x + 50, slack);
        EXPECT_NEAR(got[1].x, s.x + 150, slack);
        EXPECT_NEAR(got[0].x, std::min(want[0].x(), want[1].x()), slack);
        const std::vector<CGeoPoint2d> v{{s.x + 100, s.y - 5}, {s.x + 100, s.y + e}};
        CGeoPolyline2d(a).intersectWith(CGeoPolyline2d(v), got);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0].x, s.x + 100, 1e-9);
        EXPECT_NEAR(got[0].y, s.y + e, 1e-9);
    }
}

TEST(CurvesReference, DistancesAndNearestPointsMatchBoostGeometry)
{
    for (const Site& s : kSites) {
        SCOPED_TRACE(s.name);
        std::mt19937_64 rng(12);
        std::uniform_real_distribution<double> u(-40.0, 40.0);
        for (int trial = 0; trial < 10; ++trial) {
            const std::vector<CGeoPoint2d> a = walk(rng, 80, s);
            const CGeoPolyline2d line(a);
            std::vector<CGeoPoint3d> lifted;
            for (const CGeoPoint2d& p : a)
                lifted.emplace_back(p.x, p.y, 3.0);
            const CGeoPolyline3d line3(lifted);
            const BLine bl = toBoost(a);
            for (int q = 0; q < 50; ++q) {
                const CGeoPoint2d p(s.x + u(rng), s.y + u(rng));
                const double want = bg::distance(BPoint(p.x, p.y), bl);
                const double tol = 1e-9 * (1.0 + want);
                EXPECT_NEAR(line.distanceTo(p), want, tol);
                EXPECT_NEAR(line3.distanceTo(CGeoPoint3d(p.x, p.y, 3.0)), want, 1e-8);
                const CGeoPoint2d f = line.closestFitPointTo(p);
                EXPECT_NEAR(f.distanceTo(p), want, 1e-8);
                EXPECT_LT(bg::distance(BPoint(f.x, f.y), bl), 1e-8);
                const CGeoPoint3d g = line3.closestFitPointTo(p);
                EXPECT_NEAR(g.z, 3.0, 1e-9);
                EXPECT_NEAR(std::hypot(g.x - p.x, g.y - p.y), want, 1e-8);
            }
        }
    }
}

TEST(CurvesReference, DouglasPeuckerMatchesBoostSimplify)
{
    for (const Site& s : kSites) {
        SCOPED_TRACE(s.name);
        std::mt19937_64 rng(13);
        for (double eps : {0.5, 2.0, 5.0}) {
            SCOPED_TRACE(eps);
            // Steps no shorter than the tolerance: the kernel's spacing pass
            // then keeps every point and both apply the same rule.
            const std::vector<CGeoPoint2d> a = walk(rng, 2000, s, 50.0 * eps, eps);
            CGeoTol tol;
            tol.setEqualPoint(eps);
            CGeoPolyline2d line(a);
            const CGeoPolyline2d got = line.sparse(tol);
            BLine want;
            bg::simplify(toBoost(a), want, eps);
            ASSERT_EQ(got.numControlPoints(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got.controlPointAt(static_cast<int>(i)).x, want[i].x());
                EXPECT_EQ(got.controlPointAt(static_cast<int>(i)).y, want[i].y());
            }
        }
    }
}

namespace {

// The outline of Boost.Geometry's mitred buffer of a polygon ring.
BMultiPolygon bufferRing(const std::vector<CGeoPoint2d>& ring, double d)
{
    BPolygon poly;
    for (const CGeoPoint2d& p : ring)
        bg::append(poly.outer(), BPoint(p.x, p.y));
    bg::correct(poly);
    BMultiPolygon out;
    bg::buffer(poly, out, bg::strategy::buffer::distance_symmetric<double>(d),
               bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_miter(100.0),
               bg::strategy::buffer::end_flat(), bg::strategy::buffer::point_square());
    return out;
}

double distanceToOutline(const BMultiPolygon& mp, const CGeoPoint2d& p)
{
    double best = 1e300;
    for (const BPolygon& poly : mp) {
        BLine ring(poly.outer().begin(), poly.outer().end());
        best = std::min(best, bg::distance(BPoint(p.x, p.y), ring));
    }
    return best;
}

} // namespace

TEST(CurvesReference, OffsetsLieOnTheBufferOutline)
{
    for (const Site& s : kSites) {
        SCOPED_TRACE(s.name);
        auto at = [&](double x, double y) { return CGeoPoint2d(s.x + x, s.y + y); };
        struct Shape {
            const char* name;
            std::vector<CGeoPoint2d> ring; // counter-clockwise, closed
        };
        const Shape shapes[] = {
            {"convex", {at(0, 0), at(20, -3), at(30, 10), at(12, 25), at(-4, 12), at(0, 0)}},
            {"concave",
             {at(0, 0), at(30, 0), at(30, 10), at(10, 10), at(10, 30), at(0, 30), at(0, 0)}},
        };
        for (const Shape& sh : shapes) {
            SCOPED_TRACE(sh.name);
            for (double d : {0.5, 2.0}) {
                // Right of a counter-clockwise ring is outside, left inside.
                for (bool left : {false, true}) {
                    CGeoPolyline2d out;
                    ASSERT_TRUE(CGeoPolyline2d(sh.ring).GetOffset2D_Temp(d, out, left));
                    const BMultiPolygon buf = bufferRing(sh.ring, left ? -d : d);
                    ASSERT_FALSE(buf.empty());
                    // The buffer's own corners stray by some 1e-5 from the
                    // exact mitre points.
                    for (const CGeoPoint2d& p : out.controlPoints())
                        EXPECT_LT(distanceToOutline(buf, p), 5e-5);
                    // Every offset edge runs at distance d from the ring:
                    // its midpoint lies d away from the original outline.
                    const std::vector<CGeoPoint2d> o = out.controlPoints();
                    for (size_t k = 0; k + 1 < o.size(); ++k) {
                        const CGeoPoint2d m((o[k].x + o[k + 1].x) / 2, (o[k].y + o[k + 1].y) / 2);
                        EXPECT_NEAR(CGeoPolyline2d(sh.ring).distanceTo(m), d, 1e-7);
                    }
                }
            }
        }
    }
}
