// Plan predicates of the mesh engine and the plane frame.
#include "GeoPlanPredicates.h"
#include "GeoPlaneFrame.h"
#include "CGeoContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoVector3d;

namespace {

// One row of the crossing table: segment p1-p2 against q1-q2, with `cross` expected from
// segmentsCross2d and `strict` from segmentsCrossStrict2d.
struct SegPair {
    const char* what;
    double p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y;
    bool cross;
    bool strict;
};

} // namespace

TEST(PlanPredicates, SegmentCrossingTable)
{
    // The two answers differ where a segment merely ends on the other, as in "shared end" and "T
    // stem above". In the T rows the stem starts on the bar and counts as negative: a far end at y
    // = -1 is negative too, so there is no crossing, while y = 1 is on the other side and gives
    // one. By the same rule both ends of "collinear overlap" are negative, so it does not cross.
    const SegPair cases[] = {
        {"proper X", 0, 0, 2, 2, 0, 2, 2, 0, true, true},
        {"disjoint boxes", 0, 0, 1, 1, 5, 5, 6, 7, false, false},
        {"shared end", 0, 0, 1, 0, 1, 0, 1, 1, true, false},
        // A T whose stem ends on the bar: the stem's far end decides, an end
        // exactly on the line counting as the negative side.
        {"T stem below", 0, 0, 2, 0, 1, 0, 1, -1, false, false},
        {"T stem above", 0, 0, 2, 0, 1, 0, 1, 1, true, false},
        {"parallel apart", 0, 0, 2, 0, 0, 1, 2, 1, false, false},
        {"collinear overlap", 0, 0, 2, 0, 1, 0, 3, 0, false, false},
        {"near miss", 0, 0, 1, 1, 1.0001, 1.0, 2, 0, false, false},
    };
    for (const SegPair& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(segmentsCross2d(c.p1x, c.p1y, c.p2x, c.p2y, c.q1x, c.q1y, c.q2x, c.q2y, 1e-10),
                  c.cross);
        EXPECT_EQ(
            segmentsCrossStrict2d(c.p1x, c.p1y, c.p2x, c.p2y, c.q1x, c.q1y, c.q2x, c.q2y, 1e-10),
            c.strict);
    }
}

TEST(PlanPredicates, IntervalsAndBoxes)
{
    // Intervals that only touch do not overlap here, whereas boxes that only touch do. Swapping
    // one test for the other would change the result for neighbours that share a border.
    EXPECT_TRUE(intervalsOverlapTol(0, 2, 1, 3, 1e-9));
    EXPECT_FALSE(intervalsOverlapTol(0, 1, 1, 2, 1e-9)); // only touching
    EXPECT_TRUE(intervalsOverlapTol(0, 10, 2, 3, 1e-9)); // contained
    EXPECT_FALSE(intervalsOverlapTol(0, 1, 1.5, 2, 1e-9));
    EXPECT_EQ(boxesOverlap2d(0, 0, 1, 1, 1, 1, 2, 2, 0.0), 1); // corner touch counts
    // The gap in x is 1.1 - 1 = 0.1: too wide at tolerance 0.0, bridged at 0.2 in the next check.
    EXPECT_EQ(boxesOverlap2d(0, 0, 1, 1, 1.1, 0, 2, 1, 0.0), 0);
    EXPECT_EQ(boxesOverlap2d(0, 0, 1, 1, 1.1, 0, 2, 1, 0.2), 1);
    EXPECT_EQ(boxesOverlap2d(0, 0, 10, 10, 2, 2, 3, 3, 0.0), 1);
}

TEST(PlanPredicates, IntersectSegments)
{
    double x = -1, y = -1;
    // Shared end within t: result 2 with that end, no further test.
    EXPECT_EQ(intersectSegments2d(0, 0, 1, 0, 1e-12, 0, 5, 5, x, y, 1e-9), 2);
    // Exactly 0, not 1e-12: of the two nearly equal ends, the one of the first segment is
    // returned.
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(intersectSegments2d(0, 0, 2, 2, 0, 2, 2, 0, x, y, 1e-9), 1);
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);
    // Vertical first segment, downward and upward.
    EXPECT_EQ(intersectSegments2d(1, 2, 1, -2, 0, 0, 2, 0.5, x, y, 1e-9), 1);
    // A vertical segment has no finite slope, so y must come from the other line: 0.5 / 2 at x = 1
    // gives 0.25.
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 0.25, 1e-12);
    EXPECT_EQ(intersectSegments2d(0, 0, 1, 0, 0, 1, 1, 1, x, y, 1e-9), 0);  // parallel
    // The carrier lines do meet, at (2, 0), which lies on the second segment but past the first
    // one's end at x = 1.
    EXPECT_EQ(intersectSegments2d(0, 0, 1, 0, 2, -1, 2, 1, x, y, 1e-9), 0); // beyond the end
    // Long segments at survey coordinates: the crossing is found to well
    // under a millimetre (the angle is kept in double precision).
    const double ox = 512345.678, oy = 3456789.123;
    const double L = 10000.0;
    // The first segment has slope 0.37 from the origin (ox, oy); the second climbs 1.4 L while x
    // advances 0.4 L.
    EXPECT_EQ(intersectSegments2d(ox, oy, ox + L, oy + 0.37 * L, ox + 0.3 * L, oy - 0.5 * L,
                                  ox + 0.7 * L, oy + 0.9 * L, x, y, 1e-6),
              1);
    // Exact crossing of the two carrier lines.
    const double s1 = 0.37, x3 = 0.3 * L, y3 = -0.5 * L, dx = 0.4 * L, dy = 1.4 * L;
    // Putting the second line's point (x3 + t dx, y3 + t dy) into y = s1 x and solving for t gives
    // 6110 / 12520, about 0.488, so the crossing lies near (4952, 1832) from the origin. Working
    // relative to (ox, oy) keeps the reference free of the rounding of large coordinates.
    const double t = (s1 * x3 - y3) / (dy - s1 * dx);
    EXPECT_NEAR(x, ox + x3 + t * dx, 1e-6);
    EXPECT_NEAR(y, oy + y3 + t * dy, 1e-6);
}

TEST(PlanPredicates, PointOnSegmentTable)
{
    // cls is 0 off the segment, 1 at the start, 2 at the end and 3 in between; `on` is true just
    // for the nonzero classes. In the zero-length row both ends match and the start wins.
    struct Case {
        const char* what;
        double px, py, sx, sy, ex, ey;
        int cls;
        bool on;
    };
    const Case cases[] = {
        {"at start", 0, 0, 0, 0, 4, 0, 1, true},
        {"at end", 4, 0, 0, 0, 4, 0, 2, true},
        {"zero length, at the point", 1, 1, 1, 1, 1, 1, 1, true},
        {"between", 2, 0, 0, 0, 4, 0, 3, true},
        {"off to the side", 2, 0.5, 0, 0, 4, 0, 0, false},
        {"beyond the end", 5, 0, 0, 0, 4, 0, 0, false},
        {"diagonal middle", 1, 1, 0, 0, 2, 2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classifyPointOnSegment2d(c.px, c.py, c.sx, c.sy, c.ex, c.ey, 1e-9), c.cls);
        EXPECT_EQ(isPointOnSegment2d(c.px, c.py, c.sx, c.sy, c.ex, c.ey, 1e-9), c.on);
        // Both directions of the segment give the same answer away from the
        // ends.
        if (c.cls == 3 || c.cls == 0) {
            // Reversing the segment turns class 1 into 2 and back, so the end rows are left out of
            // this check.
            EXPECT_EQ(classifyPointOnSegment2d(c.px, c.py, c.ex, c.ey, c.sx, c.sy, 1e-9), c.cls);
        }
    }
    const CGeoPoint3d s(0, 0, 0), e(2, 2, 2);
    // The 3D version uses other codes: 1 strictly between, 0 at either end, -1 off the segment.
    // Its 0 means "at an end", while 0 in 2D means "off", so the results cannot be interchanged.
    EXPECT_EQ(classifyPointOnSegment3d(CGeoPoint3d(1, 1, 1), s, e, 1e-9), 1);
    EXPECT_EQ(classifyPointOnSegment3d(CGeoPoint3d(0, 0, 0), s, e, 1e-9), 0);
    EXPECT_EQ(classifyPointOnSegment3d(CGeoPoint3d(2, 2, 2), s, e, 1e-9), 0);
    EXPECT_EQ(classifyPointOnSegment3d(CGeoPoint3d(1, 1, 1.1), s, e, 1e-9), -1);
    EXPECT_EQ(classifyPointOnSegment3d(CGeoPoint3d(3, 3, 3), s, e, 1e-9), -1);
}

TEST(PlanPredicates, PointInPolygonTable)
{
    const std::vector<CGeoPoint3d> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    // The point (2, 2) dents the top edge inwards. Rings are listed without repeating the first
    // point.
    const std::vector<CGeoPoint3d> notch = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 2, 0}, {0, 4, 0}};
    struct Case {
        const char* what;
        const std::vector<CGeoPoint3d>* ring;
        double x, y;
        int want;
    };
    // 1 is inside, 0 outside and -1 on an edge or vertex, so a caller that tests for nonzero also
    // accepts the boundary. From (1, 2) a ray to the right touches the dent at (2, 2) and then
    // leaves through x = 4: counting the dent once would give two crossings and the wrong answer
    // "outside". At height 4 the ray from x = -1 merely grazes two peaks, which must not add up to
    // an odd count.
    const Case cases[] = {
        {"inside", &square, 1, 1, 1},
        {"outside", &square, 5, 1, 0},
        {"on an edge", &square, 4, 2, -1},
        {"on a vertex", &square, 0, 0, -1},
        {"on the bottom edge", &square, 2, 0, -1},
        {"ray through a vertex", &notch, 1, 2, 1},
        {"in the notch", &notch, 2, 3, 0},
        {"left of the ring at vertex height", &notch, -1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pointInPolygon2d(*c.ring, c.x, c.y, 1e-9), c.want);
    }
    // Fewer than three points make no polygon: the answer is 0 even though the point lies on the
    // segment.
    EXPECT_EQ(pointInPolygon2d({{0, 0, 0}, {1, 0, 0}}, 0.5, 0, 1e-9), 0);
}

TEST(PlanPredicates, PointInPolygonMatchesBruteForceOnStarShape)
{
    // A star-shaped ring around the origin: inside exactly when the point is
    // nearer the centre than the boundary along its ray.
    std::vector<CGeoPoint3d> ring;
    const int n = 40;
    // The radius swings between 7 and 13, so samples from -14 to 14 fall on both sides of the
    // ring.
    auto radius = [](double a) { return 10.0 + 3.0 * std::sin(5.0 * a); };
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        ring.emplace_back(radius(a) * std::cos(a), radius(a) * std::sin(a), 0);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-14, 14);
    int checked = 0;
    for (int k = 0; k < 2000; ++k) {
        const double x = u(rng), y = u(rng);
        const double r = std::hypot(x, y);
        // Reference: the polygon's own edge along the ray's angle.
        const double a = std::atan2(y, x) < 0 ? std::atan2(y, x) + 2 * M_PI : std::atan2(y, x);
        // Vertices are evenly spaced in angle, so the sector number is the index of the edge. The
        // modulo catches an angle that rounds up to the full 2 pi and would otherwise give 40.
        const int i = static_cast<int>(std::floor(a / (2 * M_PI / n))) % n;
        const CGeoPoint3d& p = ring[i];
        const CGeoPoint3d& q = ring[(i + 1) % n];
        // Where the ray at angle a meets the edge pq.
        const double dx = std::cos(a), dy = std::sin(a);
        const double ex = q.x - p.x, ey = q.y - p.y;
        // Solves t * d = p + s * e for t by crossing both sides with the edge e, which removes s.
        // At angle 0 with p = (10, 0) it gives 10 ey / ey = 10, the radius there.
        const double t = (p.x * ey - p.y * ex) / (dx * ey - dy * ex);
        // So close to the edge, rounding could tip the reference either way, and the function may
        // answer -1 for "on the boundary".
        if (std::fabs(r - t) < 1e-6)
            continue;
        ++checked;
        EXPECT_EQ(pointInPolygon2d(ring, x, y, 1e-9), r < t ? 1 : 0) << x << " " << y;
    }
    // Guards the skip above: were it to drop many samples, the test could pass while checking
    // little.
    EXPECT_GT(checked, 1900);
}

TEST(PlanPredicates, AnglesClosestPointsCentroids)
{
    // The angle runs counter-clockwise from the last point's arm to the first one's: from (0, 1)
    // round to (1, 0) is 270 degrees, and with the arms swapped 90. The order of the arguments
    // therefore matters.
    EXPECT_NEAR(angleAtVertex2d(1, 0, 0, 0, 0, 1), 1.5 * M_PI, 1e-12);
    EXPECT_NEAR(angleAtVertex2d(0, 1, 0, 0, 1, 0), 0.5 * M_PI, 1e-12);
    EXPECT_EQ(angleAtVertex2d(1, 0, 0, 0, 2, 0), 0.0);

    double x, y;
    EXPECT_NEAR(closestPointOnSegment2d(0, 0, 4, 0, 2, 3, x, y), 3.0, 1e-15);
    EXPECT_EQ(x, 2.0);
    // The foot of the perpendicular, x = -3, is before the start, so it is clamped to (0, 0) and
    // the distance is that of a 3-4-5 triangle. The next case clamps to the other end.
    EXPECT_NEAR(closestPointOnSegment2d(0, 0, 4, 0, -3, 4, x, y), 5.0, 1e-15);
    EXPECT_EQ(x, 0.0);
    EXPECT_NEAR(closestPointOnSegment2d(0, 0, 4, 0, 7, 4, x, y), 5.0, 1e-15);
    EXPECT_EQ(x, 4.0);
    // Zero-length segment: the start point and its distance.
    EXPECT_NEAR(closestPointOnSegment2d(1, 1, 1, 1, 4, 5, x, y), 5.0, 1e-15);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);

    CGeoPoint3d c(-7, -7, -7);
    ASSERT_TRUE(polygonCentroid2d({{0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3}}, c));
    EXPECT_NEAR(c.x, 0.5, 1e-15);
    EXPECT_NEAR(c.y, 0.5, 1e-15);
    // The ring lies at z = 3 and c started at -7, so the function writes z = 0 itself rather than
    // keeping or averaging it.
    EXPECT_EQ(c.z, 0.0);
    // Survey coordinates keep their digits.
    const double ox = 512345.25, oy = 3456789.5;
    ASSERT_TRUE(
        polygonCentroid2d({{ox, oy, 0}, {ox + 3, oy, 0}, {ox + 3, oy + 1, 0}, {ox, oy + 1, 0}}, c));
    // Products of the raw coordinates are near 1.8e12, where doubles are 0.00024 apart, too coarse
    // for an area of 3. This bound holds only if the sums are taken relative to a nearby point.
    EXPECT_NEAR(c.x, ox + 1.5, 1e-9);
    EXPECT_NEAR(c.y, oy + 0.5, 1e-9);
    // Too few points, or no area: no centroid (not a non-finite one).
    c = CGeoPoint3d(9, 9, 9);
    EXPECT_FALSE(polygonCentroid2d({{0, 0, 0}, {1, 0, 0}}, c));
    EXPECT_FALSE(polygonCentroid2d({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, c));
    // On failure the output keeps its previous value, so callers have to look at the return value.
    EXPECT_EQ(c.x, 9.0);
}

TEST(PlaneFrame, AxesTable)
{
    struct Case {
        const char* what;
        CGeoVector3d n, x, y;
    };
    // The rows agree with x = world Y cross n for normals near the Z axis, x = world Z cross n for
    // the rest, and y = n cross x. For -z that turns the x axis to (-1, 0, 0) while y stays (0, 1,
    // 0).
    const Case cases[] = {
        {"+z", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"-z", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {"+x", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"+z scaled", {0, 0, 5}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaneFrame f;
        ASSERT_TRUE(buildPlaneFrame(f, c.n, CGeoPoint3d(1, 2, 3)));
        EXPECT_NEAR((f.xAxis - c.x).length(), 0.0, 1e-15);
        EXPECT_NEAR((f.yAxis - c.y).length(), 0.0, 1e-15);
        EXPECT_NEAR(f.normal.length(), 1.0, 1e-15);
    }
    // |x| exactly 1/64 after normalising takes the world Z rule.
    const double nx = 1.0 / 64.0;
    PlaneFrame f;
    // World Z cross this normal is (0, 1/64, 0), normalised to (0, 1, 0). The other rule would
    // give an x axis close to (1, 0, 0), so the two checks below tell which side of the limit was
    // taken.
    ASSERT_TRUE(buildPlaneFrame(f, CGeoVector3d(nx, 0, std::sqrt(1 - nx * nx)), CGeoPoint3d()));
    EXPECT_NEAR(f.xAxis.x, 0.0, 1e-15);
    EXPECT_NEAR(f.xAxis.y, 1.0, 1e-15);
}

TEST(PlaneFrame, ZeroNormalAndRoundTrip)
{
    PlaneFrame zero;
    EXPECT_FALSE(buildPlaneFrame(zero, CGeoVector3d(0, 0, 0), CGeoPoint3d(1, 1, 1)));
    // A value-initialised frame that buildPlaneFrame never filled: both mappings must refuse it.
    // They fail differently: the single point stays as it was, but the list is emptied.
    PlaneFrame filled{};
    CGeoPoint3d out(5, 5, 5);
    EXPECT_FALSE(mapWorldPointToPlane(filled, out, CGeoPoint3d(1, 2, 3)));
    EXPECT_EQ(out.x, 5.0);
    std::vector<CGeoPoint3d> pts = {{1, 1, 1}};
    EXPECT_FALSE(mapPlanePointsToWorld(filled, pts, {{1, 2, 0}}));
    EXPECT_TRUE(pts.empty());

    // A point mapped into the plane and back lands on its projection.
    PlaneFrame f;
    const CGeoVector3d n(1, 2, 2);
    const CGeoPoint3d o(512000.5, 3456000.25, 120.0);
    ASSERT_TRUE(buildPlaneFrame(f, n, o));
    EXPECT_NEAR(f.xAxis.dotProduct(f.yAxis), 0.0, 1e-15);
    // normal cross x must be y itself, not its opposite.
    EXPECT_NEAR(f.normal.crossProduct(f.xAxis).dotProduct(f.yAxis), 1.0, 1e-15); // right-handed
    const CGeoPoint3d p(512010.0, 3456003.0, 118.0);
    CGeoPoint3d local;
    ASSERT_TRUE(mapWorldPointToPlane(f, local, p));
    // The distance from the plane is dropped here, so the way back cannot return p, only its
    // projection.
    EXPECT_EQ(local.z, 0.0);
    std::vector<CGeoPoint3d> back;
    ASSERT_TRUE(mapPlanePointsToWorld(f, back, {local}));
    ASSERT_EQ(back.size(), 1u);
    const CGeoVector3d un(1.0 / 3, 2.0 / 3, 2.0 / 3);
    // p - o is (9.5, 2.75, -2), and its product with the unit normal is 11 / 3, so p lies about
    // 3.67 off the plane and the projection really moves it.
    const CGeoPoint3d proj = p - un * (p - o).dotProduct(un);
    EXPECT_NEAR(back[0].distanceTo(proj), 0.0, 1e-8);
}

TEST(PlaneFrame, LessPoint3dIsExactLexicographic)
{
    EXPECT_TRUE(lessPoint3d({0, 5, 5}, {1, 0, 0}));
    EXPECT_TRUE(lessPoint3d({1, 0, 5}, {1, 1, 0}));
    // No tolerance: a difference of 1e-300 decides. Equal points are not less than each other, as
    // a sort requires.
    EXPECT_TRUE(lessPoint3d({1, 1, 0}, {1, 1, 1e-300}));
    EXPECT_FALSE(lessPoint3d({1, 1, 1}, {1, 1, 1}));
    // The tiny excess in x settles the order before y and z are looked at.
    EXPECT_FALSE(lessPoint3d({1 + 1e-15, 0, 0}, {1, 9, 9}));
}
