// Plan regions: area, centroid, position codes and containment on the
// square worked out by hand, and the quadtree look-ups against
// Boost.Geometry's within on star-shaped outlines at the origin and at survey
// coordinates.
#include "CGeoRegion2d.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Vask;
namespace bg = boost::geometry;

namespace {

// Counter-clockwise and without repeating the first point; the region supplies the closing segment
// from (0, 10) to (0, 0) itself.
std::vector<CGeoPoint2d> square() { return {{0, 0}, {10, 0}, {10, 10}, {0, 10}}; }

} // namespace

TEST(Region, SquareMeasuresAndPositionCodes)
{
    const CGeoRegion2d r(square());
    EXPECT_TRUE(r.isValid());
    EXPECT_DOUBLE_EQ(r.area(), 100.0);
    EXPECT_DOUBLE_EQ(r.focus().x, 5.0);
    EXPECT_DOUBLE_EQ(r.focus().y, 5.0);
    std::vector<CGeoPoint2d> cw = square();
    std::reverse(cw.begin(), cw.end());
    const CGeoRegion2d rc(cw);
    // The area is signed by the direction of travel, negative for clockwise. The centroid must not
    // be affected, since the sign cancels when the moments are divided by the area.
    EXPECT_DOUBLE_EQ(rc.area(), -100.0);
    EXPECT_DOUBLE_EQ(rc.focus().x, 5.0);

    const struct {
        CGeoPoint2d p;
        _Geo_Ubiety_Enum code;
    } cases[] = {{{0, 0}, GEO_UBIETY_ON_VERTEX},
                 {{5, 0}, GEO_UBIETY_ON_SEGMENT},
                 {{0, 5}, GEO_UBIETY_ON_SEGMENT}, // the closing segment
                 {{5, 5}, GEO_UBIETY_INSIDE},
                 {{15, 5}, GEO_UBIETY_OUTSIDE}};
    for (const auto& c : cases)
        EXPECT_EQ(r.ubietyAbout(c.p), c.code) << c.p.x << "," << c.p.y;
    // The crossing rule is half-open.
    EXPECT_TRUE(r.isInside({10, 5}));
    // Points on the right and top edges count as inside, those on the left and bottom edges as
    // outside. Two squares sharing an edge therefore do not both claim a point on it.
    EXPECT_TRUE(r.isInside({5, 10}));
    EXPECT_FALSE(r.isInside({0, 5}));
    EXPECT_FALSE(r.isInside({5, 0}));
}

TEST(Region, QuadTreeLookupsAndDegenerateRegions)
{
    const CGeoRegion2d r(square());
    // The two look-ups are not opposites: beyond the outline's bounding box both answer false, so
    // a false from isOutside does not prove that a point is inside.
    EXPECT_FALSE(r.isOutside({20, 20}));
    EXPECT_FALSE(r.isInsideByQuadTree({20, 20}));
    EXPECT_FALSE(r.isOutside({5, 5}));
    EXPECT_TRUE(r.isInsideByQuadTree({5, 5}));

    // Two points enclose nothing. Area and centroid fall back to 0, and isOutside answers false
    // here even though the position code says outside.
    const CGeoRegion2d two(std::vector<CGeoPoint2d>{{0, 0}, {1, 1}});
    EXPECT_FALSE(two.isValid());
    EXPECT_EQ(two.ubietyAbout({0.5, 0.5}), GEO_UBIETY_OUTSIDE);
    EXPECT_EQ(two.area(), 0.0);
    EXPECT_EQ(two.focus().x, 0.0);
    EXPECT_FALSE(two.isOutside({0.5, 0.5}));
    EXPECT_FALSE(CGeoRegion2d().isInsideByQuadTree({0, 0}));

    // A notch cut in along the closing edge: its cells must not count as
    // inside, and cells cut by the outline at the deepest level answer
    // exactly.
    const CGeoRegion2d notch(std::vector<CGeoPoint2d>{
        {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5.001}, {9.9, 5.0005}, {0, 5}});
    // At x = 5 the notch runs from about y = 5.00025 to 5.00075, so this point lies in a gap only
    // 0.0005 wide.
    EXPECT_FALSE(notch.isInsideByQuadTree({5, 5.0005}));
    EXPECT_TRUE(notch.isOutside({5, 5.0005}));
    EXPECT_TRUE(notch.isInsideByQuadTree({5, 4.99}));
}

TEST(Region, InclusionAndSelfAssignment)
{
    const CGeoRegion2d big(square());
    const CGeoRegion2d small(std::vector<CGeoPoint2d>{{2, 2}, {4, 2}, {4, 4}});
    // The vertex (0, 5) lies on the square's left edge, and contact with the boundary is enough to
    // refuse inclusion.
    const CGeoRegion2d touching(std::vector<CGeoPoint2d>{{0, 5}, {4, 2}, {4, 4}});
    EXPECT_TRUE(big.isInclusion(small));
    EXPECT_TRUE(small.isInclusionBy(big));
    EXPECT_FALSE(big.isInclusion(touching));
    // An empty region counts as included in another, but includes nothing itself.
    EXPECT_TRUE(big.isInclusion(CGeoRegion2d()));
    EXPECT_FALSE(CGeoRegion2d().isInclusion(small));

    CGeoRegion2d copy(big);
    // Self-assignment must leave both the outline and the look-up tree usable. Going through *&
    // keeps compilers from warning about it.
    copy = *&copy;
    EXPECT_EQ(copy.outline().size(), 4u);
    EXPECT_TRUE(copy.isInsideByQuadTree({5, 5}));
    CGeoRegion2d assigned;
    assigned = small;
    EXPECT_TRUE(assigned.isInsideByQuadTree({3.5, 2.5}));
}

TEST(Region, QuadTreeAgreesWithBoostWithin)
{
    using BPoint = bg::model::d2::point_xy<double>;
    using BPolygon = bg::model::polygon<BPoint>;
    // The fixed seed makes every run draw the same outlines and points, so a mismatch can be
    // repeated.
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double cx : {0.0, 512000.0}) {
        for (int n : {5, 60, 2000}) {
            SCOPED_TRACE(n);
            // Large offsets leave fewer bits for the fraction of a coordinate, which puts more
            // strain on the crossing tests than the same shape at the origin.
            const double cy = cx == 0.0 ? 0.0 : 3456000.0;
            std::vector<double> angles(n);
            for (double& a : angles)
                a = 2 * M_PI * u(rng);
            // Visiting the vertices in order round the centre keeps the edges from crossing,
            // provided no gap between neighbouring angles reaches half a turn.
            std::sort(angles.begin(), angles.end());
            std::vector<CGeoPoint2d> ring;
            BPolygon poly;
            for (double a : angles) {
                const double r = 200.0 + 800.0 * u(rng);
                ring.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
                bg::append(poly.outer(), BPoint(ring.back().x, ring.back().y));
            }
            // Boost's default polygon is clockwise and closed, while this ring is
            // counter-clockwise and open. Without the correction within could not be relied on as
            // the reference.
            bg::correct(poly);
            const CGeoRegion2d region(ring);
            double minX = ring[0].x, maxX = ring[0].x, minY = ring[0].y, maxY = ring[0].y;
            for (const CGeoPoint2d& q : ring) {
                minX = std::min(minX, q.x);
                maxX = std::max(maxX, q.x);
                minY = std::min(minY, q.y);
                maxY = std::max(maxY, q.y);
            }
            int mismatches = 0, inside = 0;
            for (int k = 0; k < 20000; ++k) {
                // Radii stay below 1000, so a margin of 1100 also draws points beyond the
                // outline's box.
                const CGeoPoint2d p(cx - 1100 + 2200 * u(rng), cy - 1100 + 2200 * u(rng));
                const bool want = bg::within(BPoint(p.x, p.y), poly);
                inside += want;
                // Both look-ups answer false outside the outline's box.
                const bool inBox =
                    bg::within(BPoint(p.x, p.y), bg::return_envelope<bg::model::box<BPoint>>(poly));
                if (region.isInsideByQuadTree(p) != want)
                    ++mismatches;
                // Outside is expected only for points within the box but not in the polygon.
                if (region.isOutside(p) != (inBox && !want))
                    ++mismatches;
            }
            EXPECT_EQ(mismatches, 0);
            // Guards against agreement without content: if hardly any of the 20000 points fell
            // inside, zero mismatches would prove little.
            EXPECT_GT(inside, 1000);
        }
    }
}
