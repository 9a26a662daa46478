// Triangles against lines, segments and other triangles, in space and in the
// plan, with distances checked against dense sampling of both operands.
#include "CGeoCircArc3d.h"
#include "CGeoLine2d.h"
#include "CGeoLine3d.h"
#include "CGeoPlane.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "CGeoTriangle2d.h"
#include "CGeoTriangle3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace Vask;
using P = CGeoPoint3d;
using Q = CGeoPoint2d;

namespace {

// Checks triangle queries against answers worked out by hand and, for distances and cut segments,
// against random triangles from fixed seeds. The two right triangles below, with legs of 4 and
// vertices in anticlockwise order, are the same shape in space and in the plan, so most expected
// values can be read off the lines x = 0, y = 0 and x + y = 4. The sampling helpers give an
// independent upper bound on a distance, which the random test turns into a two-sided check.
// Output segments are often preloaded with a far-off value, so that a call which fails shows
// whether it wrote to them.
const CGeoTriangle3d kTri(P(0, 0, 0), P(4, 0, 0), P(0, 4, 0));
const CGeoTriangle2d kTri2(Q(0, 0), Q(4, 0), Q(0, 4));

// The comparison is strict, so a tolerance of 0 would reject even identical points; callers
// wanting exact equality pass a tiny positive value instead.
bool near(const P& a, const P& b, double e = 1e-9) { return a.distanceTo(b) < e; }
bool near(const Q& a, const Q& b, double e = 1e-9) { return a.distanceTo(b) < e; }

// Points of the closed triangle on a barycentric grid of n steps per side.
std::vector<P> samples(const CGeoTriangle3d& t, int n)
{
    std::vector<P> out;
    // Gives (n + 1)(n + 2) / 2 points, 1225 for n = 48, with the corners and edges included. n
    // must be positive, since the weights divide by it.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
            const double u = double(i) / n, v = double(j) / n, w = 1.0 - u - v;
            out.emplace_back(w * t[0].x + u * t[1].x + v * t[2].x,
                             w * t[0].y + u * t[1].y + v * t[2].y,
                             w * t[0].z + u * t[1].z + v * t[2].z);
        }
    return out;
}

std::vector<P> samples(const P& a, const P& b, int n)
{
    std::vector<P> out;
    // Both ends are included, so n steps give n + 1 points.
    for (int i = 0; i <= n; ++i)
        out.push_back(a + (b - a) * (double(i) / n));
    return out;
}

double sampledDistance(const std::vector<P>& a, const std::vector<P>& b)
{
    // Samples lie on the operands, so the result can exceed the true distance but not undercut it,
    // apart from rounding. If either list is empty the start value 1e300 comes back.
    double best = 1e300;
    for (const P& p : a)
        for (const P& q : b)
            best = std::min(best, p.distanceTo(q));
    return best;
}

// Divided by n, this bounds how far a point of the triangle can be from the nearest grid sample,
// because the grid cells are copies of the triangle scaled by 1/n.
double longestEdge(const CGeoTriangle3d& t)
{
    return std::max({t[0].distanceTo(t[1]), t[1].distanceTo(t[2]), t[2].distanceTo(t[0])});
}

} // namespace

TEST(TriangleRelations, LinearEntityAgainstTheEdges)
{
    CGeoLineSeg3d seg;
    // The line y = 1 meets x = 0 at (0,1) and x + y = 4 at (3,1). The stretch follows the
    // direction of the line, so the reversed line below must swap the ends.
    ASSERT_TRUE(kTri.intersectWithEdge(CGeoLine3d(P(-1, 1, 0), P(5, 1, 0)), seg));
    EXPECT_TRUE(near(seg.startPoint(), P(0, 1, 0)) && near(seg.endPoint(), P(3, 1, 0)));
    ASSERT_TRUE(kTri.intersectWithEdge(CGeoLine3d(P(5, 1, 0), P(-1, 1, 0)), seg));
    EXPECT_TRUE(near(seg.startPoint(), P(3, 1, 0)) && near(seg.endPoint(), P(0, 1, 0)));

    // One crossing: the inside end of the segment completes the stretch.
    ASSERT_TRUE(kTri.intersectWithEdge(CGeoLineSeg3d(P(1, 1, 0), P(5, 1, 0)), seg));
    EXPECT_TRUE(near(seg.startPoint(), P(1, 1, 0)) && near(seg.endPoint(), P(3, 1, 0)));
    ASSERT_TRUE(kTri.intersectWithEdge(CGeoLineSeg3d(P(5, 1, 0), P(1, 1, 0)), seg));
    EXPECT_TRUE(near(seg.startPoint(), P(3, 1, 0)) && near(seg.endPoint(), P(1, 1, 0)));

    // Through the vertex (0,0,0) and on to edge 1.
    ASSERT_TRUE(kTri.intersectWithEdge(CGeoLine3d(P(0, 0, 0), P(1, 1, 0)), seg));
    EXPECT_TRUE(near(seg.startPoint(), P(0, 0, 0)) && near(seg.endPoint(), P(2, 2, 0)));

    // Crossing the interior only, and a segment wholly inside: no stretch,
    // seg untouched.
    const CGeoLineSeg3d before(P(7, 7, 7), P(8, 8, 8));
    seg = before;
    EXPECT_FALSE(kTri.intersectWithEdge(CGeoLine3d(P(1, 1, -1), P(1, 1, 1)), seg));
    EXPECT_FALSE(kTri.intersectWithEdge(CGeoLineSeg3d(P(1, 1, 0), P(1.5, 1, 0)), seg));
    EXPECT_TRUE(seg.isEqualTo(before));
}

TEST(TriangleRelations, SharedEdgeAndCutSegment)
{
    const CGeoTriangle3d a(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    const CGeoTriangle3d b(P(1, 0, 0), P(0, 0, 0), P(0, 0, 1));
    CGeoLineSeg3d seg;
    // The shared edge runs from (0,0,0) to (1,0,0) in a and the other way in b; the result takes
    // a's direction. The planes are perpendicular, so the general cut below finds the same
    // stretch.
    ASSERT_TRUE(a.isCoplanarToEdge(b, seg));
    EXPECT_TRUE(near(seg.startPoint(), P(0, 0, 0)) && near(seg.endPoint(), P(1, 0, 0)));
    ASSERT_TRUE(a.intersectWithTri(b, seg));
    EXPECT_TRUE(near(seg.startPoint(), P(0, 0, 0)) && near(seg.endPoint(), P(1, 0, 0)));

    // A vertical triangle standing through the flat one: the cut runs along
    // x = 1 from y = 0 to y = 2.5 wherever both triangles reach.
    const CGeoTriangle3d wall(P(1, -1, -1), P(1, 3, -1), P(1, 1, 3));
    // At z = 0 the wall's slanted sides are a quarter of the way up, at y = -1 + 0.5 = -0.5 and y
    // = 3 - 0.5 = 2.5. The flat triangle covers y from 0 to 3 at x = 1, which leaves 0 to 2.5 in
    // common.
    ASSERT_TRUE(kTri.intersectWithTri(wall, seg));
    const P s = seg.startPoint(), e = seg.endPoint();
    // Either direction of the cut is accepted; only the pair of ends is fixed.
    const bool forward = near(s, P(1, 0, 0)) && near(e, P(1, 2.5, 0));
    const bool backward = near(e, P(1, 0, 0)) && near(s, P(1, 2.5, 0));
    EXPECT_TRUE(forward || backward)
        << s.x << "," << s.y << "," << s.z << " " << e.x << "," << e.y << "," << e.z;
    EXPECT_TRUE(kTri.isAcrossTri(wall));

    // A triangle standing on the flat one's edge without crossing it.
    const CGeoTriangle3d leaning(P(1, 0, 0), P(3, 0, 0), P(2, -1, 2));
    // Its base lies on the edge y = 0 and its apex is at y = -1, so the two touch along that base
    // and neither passes through the other.
    EXPECT_FALSE(kTri.isAcrossTri(leaning));

    // Coplanar triangles never give a cut, even when they overlap.
    const CGeoTriangle3d flat(P(1, 1, 0), P(5, 1, 0), P(1, 5, 0));
    seg = CGeoLineSeg3d(P(7, 7, 7), P(8, 8, 8));
    EXPECT_FALSE(kTri.intersectWithTri(flat, seg));
    EXPECT_TRUE(near(seg.startPoint(), P(7, 7, 7)));
    EXPECT_FALSE(kTri.isAcrossTri(flat));
    // The common region is the triangle (1,1), (3,1), (1,3), of area 2, so overlap is the query
    // that reports coplanar contact.
    EXPECT_TRUE(kTri.overlap(flat));

    // Planes that meet beyond the triangles: false, seg reset.
    const CGeoTriangle3d far(P(10, -1, -1), P(10, 3, -1), P(10, 1, 3));
    EXPECT_FALSE(kTri.intersectWithTri(far, seg));
}

TEST(TriangleRelations, CutSegmentsOfRandomPairsLieOnBothTriangles)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Large coordinates put the rounding to the test: near 3e6 neighbouring doubles are about
    // 4.7e-10 apart, so the 1e-7 allowed below is some two hundred steps.
    auto rp = [&]() { return P(5e5 + u(rng), 3e6 + u(rng), 100.0 + u(rng)); };
    int cuts = 0;
    for (int k = 0; k < 400; ++k) {
        const CGeoTriangle3d a(rp(), rp(), rp()), b(rp(), rp(), rp());
        CGeoLineSeg3d seg;
        if (!a.intersectWithTri(b, seg))
            continue;
        ++cuts;
        const CGeoTol loose(1e-7, 0.01, 1e-3);
        for (const P& p : {seg.startPoint(), seg.endPoint()}) {
            EXPECT_TRUE(a.isOn(p, loose) && b.isOn(p, loose)) << "pair " << k;
            EXPECT_LT(a.planeDistance(p), 1e-7);
            EXPECT_LT(b.planeDistance(p), 1e-7);
        }
        // Triangles with a common cut share points, so their distance has to vanish.
        EXPECT_DOUBLE_EQ(a.distanceTo(b), 0.0);
    }
    // Pairs without a cut are skipped, so this count keeps the loop from passing without having
    // checked much.
    EXPECT_GT(cuts, 40);
}

TEST(TriangleRelations, NearestVertexTowardsAnotherTriangle)
{
    const CGeoTriangle3d above(P(0, 0, 5), P(4, 0, 1), P(0, 4, 3));
    P fit(9, 9, 9);
    // The vertices of the upper triangle are 5, 1 and 3 above the flat one, so the answer is its
    // own vertex at height 1, not a point of the argument.
    EXPECT_TRUE(near(above.closestPointTo(kTri), P(4, 0, 1)));
    // The fit argument starts away from both triangles, and the next check requires that the call
    // leaves it alone.
    EXPECT_TRUE(near(above.closestFitPointTo(kTri, fit), P(4, 0, 1)));
    EXPECT_TRUE(near(fit, P(9, 9, 9)));
}

TEST(TriangleRelations, DistancesAgreeWithSampling)
{
    // Separate, touching, parallel and coplanar pairs with a known answer
    // first.
    const CGeoTriangle3d lifted(P(0, 0, 2), P(4, 0, 2), P(0, 4, 2));
    EXPECT_NEAR(kTri.distanceTo(lifted), 2.0, 1e-12);
    const CGeoTriangle3d apart(P(6, 0, 0), P(9, 0, 0), P(6, 3, 0));
    EXPECT_NEAR(kTri.distanceTo(apart), 2.0, 1e-12);
    const CGeoTriangle3d touching(P(4, 0, 0), P(6, 0, 0), P(5, 0, 3));
    EXPECT_EQ(kTri.distanceTo(touching), 0.0);

    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = 48;
    for (int k = 0; k < 12; ++k) {
        // The order in which constructor arguments are evaluated is unspecified in C++, so the
        // same seed may give other triangles elsewhere. The bounds below must therefore hold for
        // whatever shapes come out.
        const P shift(3 * u(rng), 3 * u(rng), 3 * u(rng));
        const CGeoTriangle3d a(P(u(rng), u(rng), u(rng)), P(u(rng), u(rng), u(rng)),
                               P(u(rng), u(rng), u(rng)));
        const CGeoTriangle3d b(P(u(rng), u(rng), u(rng)) + shift.asVector(),
                               P(u(rng), u(rng), u(rng)) + shift.asVector(),
                               P(u(rng), u(rng), u(rng)) + shift.asVector());
        const double sampled = sampledDistance(samples(a, n), samples(b, n));
        const double d = a.distanceTo(b);
        // The closest point of each triangle has a sample within its longest edge over n, so the
        // sampled distance exceeds the true one by at most the sum of both. With edges of at most
        // 2 * sqrt(3), h stays below 0.15.
        const double h = (longestEdge(a) + longestEdge(b)) / n;
        EXPECT_LE(d, sampled + 1e-12);
        EXPECT_GE(d, sampled - h) << "pair " << k;
        EXPECT_DOUBLE_EQ(d, b.distanceTo(a));

        // A segment and the (unbounded) line through it.
        const P s(u(rng) + 2, u(rng), u(rng)), e(u(rng), u(rng) + 2, u(rng) + 1);
        const double ds = sampledDistance(samples(a, n), samples(s, e, 200));
        EXPECT_LE(a.distanceTo(CGeoLineSeg3d(s, e)), ds + 1e-12);
        EXPECT_GE(a.distanceTo(CGeoLineSeg3d(s, e)), ds - h);
        // An unbounded line can't be sampled, so a window of 20 + 1 + 20 = 41 segment lengths
        // stands for it. With 8000 steps the spacing is about 1/195 of the segment, close to the
        // 1/200 used for the segment itself.
        const P ls = s + (s - e) * 20.0, le = e + (e - s) * 20.0;
        const double dl = sampledDistance(samples(a, n), samples(ls, le, 8000));
        EXPECT_LE(a.distanceTo(CGeoLine3d(s, e)), dl + 1e-12);
        EXPECT_GE(a.distanceTo(CGeoLine3d(s, e)), dl - h);
        // The line contains the segment, so it can't be farther away.
        EXPECT_LE(a.distanceTo(CGeoLine3d(s, e)), a.distanceTo(CGeoLineSeg3d(s, e)) + 1e-15);
    }
}

TEST(TriangleRelations, SegmentsOnInsideAndOutside)
{
    EXPECT_TRUE(kTri.isOn(CGeoLineSeg3d(P(4, 0, 0), P(0, 0, 0))));
    EXPECT_TRUE(kTri.isOn(CGeoLineSeg3d(P(1, 0, 0), P(2, 0, 0))));
    // Lying on the edge's line isn't enough: this one runs past the vertex at x = 4.
    EXPECT_FALSE(kTri.isOn(CGeoLineSeg3d(P(1, 0, 0), P(5, 0, 0))));
    EXPECT_TRUE(kTri.isInside(CGeoLineSeg3d(P(1, 1, 0), P(1, 2, 0))));
    EXPECT_FALSE(kTri.isOutside(CGeoLineSeg3d(P(1, 1, 0), P(1, 2, 0))));
    // Outside doesn't mean disjoint here: the segment starts at the inner point (1,1) and leaves
    // through (3,1), yet counts as outside because it isn't contained.
    EXPECT_TRUE(kTri.isOutside(CGeoLineSeg3d(P(1, 1, 0), P(5, 1, 0))));
    EXPECT_FALSE(kTri.isOutside(CGeoLineSeg3d(P(1, 1, -1), P(1, 1, 1)))); // pierces
    EXPECT_TRUE(kTri.isOutside(CGeoLineSeg3d(P(5, 5, -1), P(5, 5, 1))));
    EXPECT_TRUE(kTri.isCoplanarWith(CGeoLine3d(P(9, 9, 0), P(10, 3, 0))));
    EXPECT_FALSE(kTri.isCoplanarWith(CGeoLineSeg3d(P(9, 9, 0), P(10, 3, 1))));
    EXPECT_TRUE(kTri.isCoplanarWith(CGeoRay3d(P(9, 9, 0), CGeoVector3d(1, 2, 0))));
    EXPECT_FALSE(kTri.isCoplanarWith(CGeoRay3d(P(9, 9, 0), CGeoVector3d(1, 2, 1))));
}

TEST(TriangleRelations, PlanTrianglePositionCodes)
{
    struct Case {
        Q p;
        _Geo_Ubiety_Enum code;
    };
    // Edge i runs from vertex i to the next one, so edge 0 is y = 0, edge 1 is x + y = 4 and edge
    // 2 is x = 0.
    const Case cases[] = {
        {Q(0, 0), GEO_UBIETY_VERTEX0},       {Q(2, 0), GEO_UBIETY_EDGE0},
        {Q(2, 2), GEO_UBIETY_EDGE1},         {Q(0, 2), GEO_UBIETY_EDGE2},
        {Q(1, 1), GEO_UBIETY_INSIDE},        {Q(1, -1), GEO_UBIETY_OUTSIDE_EDGE0},
        {Q(3, 3), GEO_UBIETY_OUTSIDE_EDGE1}, {Q(-1, 1), GEO_UBIETY_OUTSIDE_EDGE2},
        {Q(4, 0), GEO_UBIETY_VERTEX1},       {Q(0, 4), GEO_UBIETY_VERTEX2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kTri2.ubietyAbout(c.p), c.code) << c.p.x << "," << c.p.y;
    const CGeoTriangle2d clockwise(Q(0, 0), Q(0, 4), Q(4, 0));
    // The codes depend on anticlockwise order. Here edge 0 runs up x = 0 with (1,1) on its right,
    // so a point within the outline is still reported as outside that edge.
    EXPECT_EQ(clockwise.ubietyAbout(Q(1, 1)), GEO_UBIETY_OUTSIDE_EDGE0);

    EXPECT_TRUE(kTri2.isInside(Q(1, 1)));
    EXPECT_FALSE(kTri2.isInside(Q(2, 0)));
    EXPECT_TRUE(kTri2.isOn(Q(2, 0)));
    EXPECT_TRUE(kTri2.isOutside(Q(3, 3)));
    EXPECT_TRUE(kTri2.isOnVertex(Q(4, 0)));
    EXPECT_FALSE(kTri2.isOnVertex(Q(4, 1e-9)));
}

TEST(TriangleRelations, PlanTriangleMeasuresAndCopies)
{
    EXPECT_DOUBLE_EQ(kTri2.area(), 8.0);
    EXPECT_DOUBLE_EQ(CGeoTriangle2d(Q(0, 0), Q(0, 4), Q(4, 0)).area(), 8.0);
    EXPECT_DOUBLE_EQ(kTri2.perimeter(), 8.0 + 4.0 * std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(kTri2.angle(Q(0, 0)), M_PI / 2);
    EXPECT_DOUBLE_EQ(kTri2.angle(1), M_PI / 4);
    // The point has to match a vertex more closely than 1e-13, and a failed lookup answers -1, as
    // does the index 3 below.
    EXPECT_EQ(kTri2.angle(Q(1e-13, 0)), -1.0);
    EXPECT_EQ(kTri2.angle(3), -1.0);
    // Twice the area of 8, with a negative sign for this anticlockwise triangle.
    EXPECT_DOUBLE_EQ(kTri2.determinant(), -16.0);
    EXPECT_TRUE(kTri2.isValid());
    EXPECT_FALSE(CGeoTriangle2d(Q(0, 0), Q(1, 1), Q(2, 2)).isValid());
    const CGeoExtents2d box = kTri2.extents();
    EXPECT_EQ(box.maxPoint().x, 4.0);
    EXPECT_EQ(box.minPoint().y, 0.0);

    CGeoTriangle2d src(Q(1, 2), Q(3, 4), Q(5, 7));
    src.setOrigin(Q(9, 9));
    const CGeoTriangle2d copy(src);
    // The qualified call reads the base class's own origin, which the copy doesn't take over from
    // src. The triangle's origin() is vertex 0, which setOrigin left in place.
    EXPECT_EQ(copy.CGeoEntity2d::origin().x, 0.0);
    EXPECT_TRUE(near(copy.origin(), Q(1, 2)));
    EXPECT_TRUE(copy.isEqualTo(src));
    CGeoTriangle2d t = src;
    t.anticlockwise();
    EXPECT_FALSE(t.isEqualTo(src));
    EXPECT_TRUE(t.isCoincidenceTo(src));
    // One call shifts the vertices round by one place, which changes the order but not the shape;
    // after three calls in all they are back where they began.
    t.anticlockwise();
    t.anticlockwise();
    EXPECT_TRUE(t.isEqualTo(src));
    // Writing to index 7 is ignored, whereas reading index 9 just below yields vertex 0.
    t.set(Q(0, 0), 7);
    EXPECT_TRUE(t.isEqualTo(src));
    EXPECT_TRUE(near(t[9], Q(1, 2)));
    EXPECT_TRUE(CGeoTriangle2d(Q(0, 0), Q(1, 0), Q(0, 1)) <
                CGeoTriangle2d(Q(0, 0), Q(1, 0), Q(0, 2)));
}

TEST(TriangleRelations, PlanTriangleCentresByTheirDefiningProperties)
{
    const CGeoTriangle2d t(Q(0.3, -1.2), Q(5.1, 0.4), Q(1.7, 3.9));
    const Q a = t[0], b = t[1], c = t[2];
    // The cross product is the parallelogram's area, and dividing by the base gives the
    // perpendicular distance to the unbounded line. s and e must differ.
    auto lineDist = [](const Q& p, const Q& s, const Q& e) {
        return std::fabs((e - s).crossProduct(p - s)) / (e - s).length();
    };
    const CGeoCircArc2d in = t.inscribedCircle();
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(lineDist(in.center(), t[i], t[(i + 1) % 3]), in.radius(), 1e-12);
    EXPECT_NEAR(in.radius(), 2 * t.area() / t.perimeter(), 1e-12);

    const CGeoCircArc2d out = t.circumscribedCircle();
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(out.center().distanceTo(t[i]), out.radius(), 1e-12);

    // The nine-point circle passes through the edge midpoints.
    const CGeoCircArc2d nine = t.eulerCircle();
    for (unsigned i = 0; i < 3; ++i) {
        const Q m = (t[i] + (t[(i + 1) % 3] - t[i]) * 0.5);
        EXPECT_NEAR(nine.center().distanceTo(m), nine.radius(), 1e-12);
    }
    // The orthocentre's lines to the vertices are altitudes.
    const Q h = t.orthocenter();
    EXPECT_NEAR((h - a).dotProduct(c - b), 0.0, 1e-12);
    EXPECT_NEAR((h - b).dotProduct(a - c), 0.0, 1e-12);
    // The Euler line holds the orthocentre.
    const CGeoLine2d euler = t.eulerLine();
    EXPECT_NEAR(lineDist(h, euler.startPoint(), euler.endPoint()), 0.0, 1e-12);

    // Escribed circle opposite b: tangent to all three edge lines, centre on
    // the far side of edge c-a.
    const CGeoCircArc2d ex = t.escribedCircle(b);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(lineDist(ex.center(), t[i], t[(i + 1) % 3]), ex.radius(), 1e-12);
    EXPECT_GT(ex.radius(), in.radius());
    EXPECT_TRUE(near(t.escribedCenter(b), ex.center()));
    // The two cross products tell on which side of the line a-c the centre and b lie; opposite
    // signs make the product negative.
    EXPECT_LT((c - a).crossProduct(ex.center() - a) * (c - a).crossProduct(b - a), 0.0);
}

TEST(TriangleRelations, PlanTriangleDistancesAndSegments)
{
    // For a point inside, the distance is measured to the boundary and isn't 0: (1,1) is 1 from
    // both legs and sqrt(2) from the third edge.
    EXPECT_DOUBLE_EQ(kTri2.distanceTo(Q(1, 1)), 1.0);
    EXPECT_DOUBLE_EQ(kTri2.distanceTo(Q(-3, 0)), 3.0);
    // This returns the nearest vertex, not the nearest boundary point, so it lies sqrt(2) away
    // although distanceTo gives 1 for the same point.
    EXPECT_TRUE(near(kTri2.closestPointTo(Q(1, 1)), Q(0, 0)));
    EXPECT_TRUE(kTri2.isOutside(CGeoLineSeg2d(Q(1, 1), Q(5, 1))));
    EXPECT_FALSE(kTri2.isOutside(CGeoLineSeg2d(Q(1, 1), Q(1, 2))));
    EXPECT_TRUE(kTri2.isInside(CGeoLineSeg2d(Q(1, 1), Q(1, 2))));
    EXPECT_TRUE(kTri2.isOn(CGeoLineSeg2d(Q(1, 0), Q(3, 0))));
    EXPECT_TRUE(kTri2.isCoplanarWith(CGeoLine2d(Q(7, 7), Q(8, 1))));
    // Three collinear points define no plane, so even in the plan the answer is false.
    EXPECT_FALSE(
        CGeoTriangle2d(Q(0, 0), Q(1, 1), Q(2, 2)).isCoplanarWith(CGeoLine2d(Q(7, 7), Q(8, 1))));

    // True distances: a line, segment or ray that passes by, and one that
    // cuts the triangle.
    EXPECT_NEAR(kTri2.distanceTo(CGeoLine2d(Q(0, 6), Q(6, 0))), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(kTri2.distanceTo(CGeoLineSeg2d(Q(5, 5), Q(9, 5))), std::sqrt(2.0) * 3, 1e-12);
    EXPECT_EQ(kTri2.distanceTo(CGeoLineSeg2d(Q(1, 1), Q(9, 5))), 0.0);
    // Pointing away, the ray is nearest at its start: from (6,1) to (4,0) is sqrt(4 + 1). Turned
    // downwards it passes (6,0), 2 from the same vertex, and turned left it hits the triangle.
    EXPECT_NEAR(kTri2.distanceTo(CGeoRay2d(Q(6, 1), CGeoVector2d(1, 0))), std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(kTri2.distanceTo(CGeoRay2d(Q(6, 1), CGeoVector2d(0, -1))), 2.0, 1e-12);
    EXPECT_EQ(kTri2.distanceTo(CGeoRay2d(Q(6, 1), CGeoVector2d(-1, 0))), 0.0);
    EXPECT_TRUE(near(kTri2.closestPointTo(CGeoLineSeg2d(Q(5, -1), Q(5, 1))), Q(4, 0)));

    // Two plan triangles: apart, touching, overlapping.
    const CGeoTriangle2d apart(Q(6, 0), Q(9, 0), Q(6, 3));
    EXPECT_NEAR(kTri2.distanceTo(apart), 2.0, 1e-12);
    const CGeoTriangle2d over(Q(1, 1), Q(5, 1), Q(1, 5));
    EXPECT_EQ(kTri2.distanceTo(over), 0.0);
    EXPECT_TRUE(kTri2.overlap(over));
    EXPECT_FALSE(kTri2.overlap(apart));
    CGeoLineSeg2d seg(Q(7, 7), Q(8, 8));
    EXPECT_FALSE(kTri2.intersectWithTri(over, seg));
    EXPECT_TRUE(near(seg.startPoint(), Q(7, 7)) && near(seg.endPoint(), Q(8, 8)));
    EXPECT_FALSE(kTri2.isAcrossTri(over));
    EXPECT_FALSE(kTri2.isIntersectAcrossWithTri(over));

    const CGeoTriangle2d neighbour(Q(4, 0), Q(0, 4), Q(4, 4));
    ASSERT_TRUE(kTri2.isCoplanarToEdge(neighbour, seg));
    EXPECT_TRUE(near(seg.startPoint(), Q(4, 0)) && near(seg.endPoint(), Q(0, 4)));
    EXPECT_FALSE(kTri2.overlap(neighbour));
    EXPECT_FALSE(kTri2.isCoplanarToEdge(apart, seg));
    // A failed search for a shared edge overwrites seg with (0,0)-(1,0), unlike intersectWithTri
    // above, which leaves it as it was.
    EXPECT_TRUE(near(seg.startPoint(), Q(0, 0)) && near(seg.endPoint(), Q(1, 0)));

    Q fit(5, 5);
    EXPECT_TRUE(near(apart.closestFitPointTo(kTri2, fit), Q(6, 0)));
    EXPECT_TRUE(near(fit, Q(5, 5)));
}

TEST(TriangleRelations, PlanTriangleEdgeStretch)
{
    CGeoLineSeg2d seg;
    ASSERT_TRUE(kTri2.intersectWithEdge(CGeoLine2d(Q(-1, 1), Q(5, 1)), seg));
    EXPECT_TRUE(near(seg.startPoint(), Q(0, 1)) && near(seg.endPoint(), Q(3, 1)));
    ASSERT_TRUE(kTri2.intersectWithEdge(CGeoLine2d(Q(5, 1), Q(-1, 1)), seg));
    EXPECT_TRUE(near(seg.startPoint(), Q(3, 1)) && near(seg.endPoint(), Q(0, 1)));
    ASSERT_TRUE(kTri2.intersectWithEdge(CGeoLineSeg2d(Q(1, 1), Q(5, 1)), seg));
    EXPECT_TRUE(near(seg.startPoint(), Q(1, 1)) && near(seg.endPoint(), Q(3, 1)));
    ASSERT_TRUE(kTri2.intersectWithEdge(CGeoLineSeg2d(Q(5, 1), Q(1, 1)), seg));
    EXPECT_TRUE(near(seg.startPoint(), Q(3, 1)) && near(seg.endPoint(), Q(1, 1)));
    const CGeoLineSeg2d before(Q(7, 7), Q(8, 8));
    seg = before;
    // A segment wholly inside crosses no edge, and the line x = 9 misses the triangle; both leave
    // seg alone.
    EXPECT_FALSE(kTri2.intersectWithEdge(CGeoLineSeg2d(Q(1, 1), Q(1.5, 1)), seg));
    EXPECT_FALSE(kTri2.intersectWithEdge(CGeoLine2d(Q(9, 0), Q(9, 1)), seg));
    EXPECT_TRUE(seg.isEqualTo(before));
}

TEST(TriangleRelations, RectangleCopiesKeepPlaneAndExtents)
{
    CGeoRectangle r;
    r.set(P(5e5, 3e6, 12), CGeoVector3d(0.3, -0.2, 1.0), 7.5, 2.25);
    const CGeoRectangle copy(r);
    CGeoRectangle assigned;
    assigned = r;
    const CGeoRectangle* both[] = {&copy, &assigned};
    for (const CGeoRectangle* x : both) {
        EXPECT_EQ(x->width(), 7.5);
        EXPECT_EQ(x->height(), 2.25);
        // With coordinates this large, a distance below 1e-300 means the copied point is
        // identical, not just close.
        EXPECT_TRUE(near(x->pointOnPlane(), r.pointOnPlane(), 0.0 + 1e-300));
        EXPECT_EQ(x->normal().x, r.normal().x);
        EXPECT_EQ(x->xAxis().y, r.xAxis().y);
        EXPECT_TRUE(near(x->thirdPoint(), r.thirdPoint(), 1e-300));
    }
    // Assigning through the reference makes the object its own source, so the assignment must not
    // lose the values before it has read them.
    CGeoRectangle& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.width(), 7.5);
    EXPECT_EQ(assigned.normal().z, r.normal().z);
    CGeoRectangle moved(std::move(assigned));
    EXPECT_EQ(moved.height(), 2.25);
}
