// Regions, domains, point-array functions and region measures. Straight
// outlines are checked against Boost.Geometry (area, centroid, perimeter,
// within/covered_by); outlines with arc edges against closed forms and
// against dense polygons built here from the arc geometry alone.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "QnGeConvex.h"
#include "QnGeMatrix.h"
#include "QnGePointInDomain.h"
#include "QnGeRect.h"
#include "QnGeRegion.h"
#include "ge_region.h"
#include "test_support.h"

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>; // counter-clockwise, closed

namespace {

// One outline vertex together with the bulge c of the edge that leaves it for the next vertex.
// Zero means a straight edge; otherwise the edge is an arc of sweep -2c, so a negative bulge runs
// counter-clockwise. From (1, 0) to (-1, 0), c = -pi/2 gives a sweep of pi through (0, 1). The
// same list feeds both the region under test and the reference polygon, so the two sides cannot
// drift apart.
struct V {
    double x, y, c;
};

// The outline stays open: the first vertex is not repeated, because the last vertex's bulge
// already describes the edge back to the first. Repeating it would add an edge of zero length.
QnGeRegion makeRegion(const std::vector<V>& vs)
{
    QnGeRegion r;
    for (const V& v : vs)
        r.Add(QnGeShoot(v.x, v.y, v.c));
    return r;
}

// Gives the edge form that QnGePointInDomain works on, one edge per vertex. The vector is sized
// before the call because ChangeToEdge writes through a plain pointer and cannot enlarge it.
std::vector<QnGeDomainEdge> edgesOf(const QnGeRegion& r)
{
    std::vector<QnGeDomainEdge> e(static_cast<size_t>(r.GetSize()));
    ChangeToEdge(r, e.data());
    return e;
}

// Counter-clockwise from the origin. kSquareCw holds the same vertices in exactly reversed order,
// so any difference between the results for the two comes from orientation alone.
const std::vector<V> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<V> kSquareCw = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
// Half disc over the x axis: a straight edge (-1,0)-(1,0), then the arc back.
const std::vector<V> kHalfDisc = {{-1, 0, 0}, {1, 0, -M_PI / 2}};
// Unit circle as two counter-clockwise half circles.
const std::vector<V> kDisc = {{1, 0, -M_PI / 2}, {-1, 0, -M_PI / 2}};

QnGePoint P(double x, double y) { return QnGePoint(x, y, 0.0); }

// Points along the edge from (x1, y1) to (x2, y2) with bulge c (sweep -2c),
// from the chord alone; the end point is left out.
void appendEdge(std::vector<BPoint>& out, const V& a, const V& b, int steps)
{
    // A straight edge needs only its start point, whatever the value of steps. Returning here also
    // keeps a zero bulge away from the division by tan below.
    if (a.c == 0.0) {
        out.emplace_back(a.x, a.y);
        return;
    }
    const double sweep = -2.0 * a.c;
    const double L = std::hypot(b.x - a.x, b.y - a.y);
    const double tx = (b.x - a.x) / L, ty = (b.y - a.y) / L;
    // Signed distance from the chord's midpoint to the centre. For |c| below pi/2 it is positive;
    // above that tan turns negative and the centre moves to the other side of the chord, so arcs
    // longer than a half circle need no separate case. With L = 2 and |c| = pi/2 it is practically
    // 0 and the centre is the midpoint. The two ends must differ, since L was a divisor above.
    const double h = (L / 2.0) / std::tan(std::fabs(a.c));
    // (-ty, tx) points to the left of the chord. A counter-clockwise arc shorter than a half
    // circle has its centre on that side and a clockwise one on the right, hence the sign.
    const double sgn = sweep > 0 ? 1.0 : -1.0;
    const double cx = (a.x + b.x) / 2 - sgn * ty * h, cy = (a.y + b.y) / 2 + sgn * tx * h;
    // Turns the start point about the centre in equal steps. Stopping before k == steps keeps the
    // end out, because the following edge adds it as its own start; otherwise each joint would
    // appear twice.
    for (int k = 0; k < steps; ++k) {
        const double t = sweep * k / steps, ct = std::cos(t), st = std::sin(t);
        const double ux = a.x - cx, uy = a.y - cy;
        out.emplace_back(cx + ux * ct - uy * st, cy + ux * st + uy * ct);
    }
}

// Reference polygon whose corners lie on the true arcs. Its error falls with the square of the
// step angle: a sweep of 0.6 in 4000 steps turns 1.5e-4 per step, which changes a circular
// sector's area by only a few parts in 1e9.
BPolygon densePolygon(const std::vector<V>& vs, int steps = 4000)
{
    std::vector<BPoint> pts;
    for (size_t i = 0; i < vs.size(); ++i)
        appendEdge(pts, vs[i], vs[(i + 1) % vs.size()], steps);
    BPolygon poly;
    for (const BPoint& p : pts)
        bg::append(poly.outer(), p);
    // BPolygon is a closed type, so the ring has to end with its first point. The edges leave that
    // point out, and it is added here once.
    bg::append(poly.outer(), pts.front());
    return poly;
}

// Star-shaped counter-clockwise polygon with integer vertices.
std::vector<V> randomStar(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> ua(0.0, 2 * M_PI), ur(5.0, 50.0);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = ua(rng);
    // Sorting by angle about the origin is what makes the outline counter-clockwise and keeps its
    // edges from crossing before rounding.
    std::sort(angles.begin(), angles.end());
    std::vector<V> vs;
    for (double a : angles) {
        const double r = ur(rng);
        const V v{std::round(r * std::cos(a)), std::round(r * std::sin(a)), 0.0};
        // Rounding can put neighbours on the same integer point, so repeats are dropped and fewer
        // than n vertices may come back. Only successive vertices are compared; a last vertex
        // equal to the first, or an outline that touches itself after rounding, is left for
        // validPolygon to sort out.
        if (vs.empty() || v.x != vs.back().x || v.y != vs.back().y)
            vs.push_back(v);
    }
    return vs;
}

// Fills poly as a by-product, so callers use it only after a true result; with fewer than three
// vertices it is left as it was. The signed area must exceed 1, which also demands the
// counter-clockwise order and keeps tolerances relative to the area from shrinking to nothing.
bool validPolygon(const std::vector<V>& vs, BPolygon& poly)
{
    if (vs.size() < 3)
        return false;
    poly = densePolygon(vs, 1);
    return bg::is_valid(poly) && bg::area(poly) > 1.0;
}

} // namespace

// ------------------------------------------------------------------ regions

TEST(RegionTest, SquareInsideOrientationAndHalfOpenBorder)
{
    const QnGeRegion sq = makeRegion(kSquare);
    EXPECT_EQ(sq.InRegion(P(0.5, 0.5)), 1);
    EXPECT_EQ(sq.InRegion(P(2, 0.5)), 0);
    EXPECT_EQ(sq.HitTest(P(0.5, 0.5), 100.0), 1);
    EXPECT_EQ(sq.IsOrder(), 1);
    EXPECT_EQ(makeRegion(kSquareCw).IsOrder(), 0);
    // Right and top edges count as inside, left and bottom as outside.
    EXPECT_EQ(sq.InRegion(P(1, 0.5)), 1);
    // On both axes the square behaves like the interval (0, 1]. For two such squares laid side by
    // side, a point on the common edge therefore belongs to one of them and not to both.
    EXPECT_EQ(sq.InRegion(P(0.5, 1)), 1);
    EXPECT_EQ(sq.InRegion(P(0, 0.5)), 0);
    EXPECT_EQ(sq.InRegion(P(0.5, 0)), 0);
    EXPECT_EQ(sq.InRegion(QnGeShape(P(0.2, 0.2), P(0.3, 0.3))), 0);
    EXPECT_EQ(sq.Similar(sq, 1.0), 0);
}

TEST(RegionTest, OrientationAtAReflexFirstVertex)
{
    // An L shape listed from its reflex corner (1, 1).
    const std::vector<V> ccw = {{1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}};
    std::vector<V> cw(ccw.rbegin(), ccw.rend());
    // Reversal leaves (1, 1) at the end, and the rotation brings it back to the front. At that
    // corner the counter-clockwise outline arrives along (-1, 0) and leaves along (0, 1), a cross
    // product of -1, so a decision based only on the first vertex's turn would give the opposite
    // orientation in both lists.
    std::rotate(cw.begin(), cw.end() - 1, cw.end()); // start at (1, 1) again
    EXPECT_EQ(makeRegion(ccw).IsOrder(), 1);
    EXPECT_EQ(makeRegion(cw).IsOrder(), 0);
    // The two vertices alone enclose no area, so the orientation can only come from the bulges.
    EXPECT_EQ(makeRegion(kDisc).IsOrder(), 1);
}

TEST(RegionTest, ConstructionFromRectanglePointsAndArrays)
{
    // The rectangle orders its fields first, so corners (3, 4) and (1, 2) still give a
    // counter-clockwise region that starts at the lower left, with straight edges.
    const QnGeRegion r(QnGeRect(3, 4, 1, 2));
    ASSERT_EQ(r.GetSize(), 4);
    const double want[4][2] = {{1, 2}, {3, 2}, {3, 4}, {1, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].x, want[i][0]);
        EXPECT_EQ(r[i].y, want[i][1]);
        EXPECT_EQ(r[i].C, 0.0);
    }
    EXPECT_EQ(r.IsOrder(), 1);

    QnGePoint pts[3] = {P(0, 0), P(4, 0), P(0, 3)};
    QnGeRegion t(pts, 3);
    EXPECT_EQ(t.GetSize(), 3);
    double xs[2] = {5, 6}, ys[2] = {7, 8};
    // Init replaces the three vertices held so far rather than adding to them, so the size drops
    // to 2.
    t.Init(xs, ys, 2);
    ASSERT_EQ(t.GetSize(), 2);
    EXPECT_EQ(t[1].x, 6);
    EXPECT_EQ(t[1].y, 8);
}

TEST(RegionTest, SelfAssignmentKeepsTheRegion)
{
    QnGeRegion r = makeRegion(kSquare);
    QnGeRegion& alias = r;
    // Source and target are the same object here. Clearing the target before reading the source
    // would leave nothing to copy, and the same holds for Init below.
    r = alias;
    EXPECT_EQ(r.GetSize(), 4);
    r.Init(alias);
    EXPECT_EQ(r.GetSize(), 4);
    QnGeRegion copy(r);
    EXPECT_EQ(copy.GetSize(), 4);
    EXPECT_EQ(copy[2].x, 1.0);
}

TEST(RegionTest, EmptyRegionAnswersNothing)
{
    const QnGeRegion e;
    QnGePoint out[4];
    EXPECT_EQ(e.InRegion(P(0, 0)), 0);
    EXPECT_EQ(e.IsOrder(), 0);
    EXPECT_EQ(e.Intersect(QnGeShape(P(-1, 0), P(1, 0)), out), 0);
    EXPECT_EQ(e.Intersect(makeRegion(kSquare), 0), 0);
    EXPECT_EQ(makeRegion(kSquare).Intersect(e, 0), 0);
    EXPECT_EQ(e.Contain(P(-1, -1), P(1, 1)), 0);
    // Recognisable start values show that GetRect leaves its outputs alone when there are no
    // vertices, so a caller must not expect a zero rectangle.
    QnGePoint mn(7, 7, 0), mx(8, 8, 0);
    e.GetRect(mn, mx);
    EXPECT_EQ(mn.x, 7.0);
    EXPECT_EQ(GetMianJi(e), 0.0);
    EXPECT_EQ(GetZhouChang(e), 0.0);
    const QnGePoint g = GetXingXin(e);
    EXPECT_EQ(g.x, 0.0);
    // With no vertices there is no size to wrap the index by; a remainder by zero must not be
    // reached, and a vertex with zero bulge comes back instead.
    EXPECT_EQ(GetElement(e, 3).C, 0.0);
    EXPECT_EQ(IsNiShiZhen(e), 0);
    EXPECT_EQ(Point_Inside_Region(e, 0, 0, 1e-6), 0);
    EXPECT_EQ(Point_Bordering_Region(e, 0, 0, 1e-6), 0);
}

TEST(RegionTest, ModifiersMoveVerticesAndMirrorFlipsBulges)
{
    QnGeRegion r = makeRegion(kHalfDisc);
    // The half disc's centre moves from the origin to (2, 3), which then serves as the fixed point
    // of the turn and the stretch. Vertex 0 goes from (1, 3) to (2, 2) by the quarter turn and to
    // (2, 1) by the doubling. The bulge is an angle, so none of the three steps changes it.
    r.Offset(P(2, 3));
    EXPECT_EQ(r[0].x, 1.0);
    EXPECT_EQ(r[0].y, 3.0);
    EXPECT_EQ(r[1].C, -M_PI / 2);
    r.Rotate(P(2, 3), M_PI / 2);
    EXPECT_NEAR(r[0].x, 2.0, 1e-12);
    EXPECT_NEAR(r[0].y, 2.0, 1e-12);
    EXPECT_EQ(r[1].C, -M_PI / 2);
    r.Stretch(P(2, 3), 2.0);
    EXPECT_NEAR(r[0].y, 1.0, 1e-12);
    EXPECT_NEAR(GetMianJi(r), 2 * M_PI, 1e-9); // radius 2 now

    QnGeRegion m = makeRegion(kHalfDisc);
    // Both vertices lie on the mirror axis and stay put, so only the bulge's sign can move the arc
    // below the axis. The outline then runs clockwise, which makes the area -pi/2.
    m.Mirror(P(-5, 0), P(5, 0)); // the x axis
    EXPECT_EQ(m[1].C, M_PI / 2);
    EXPECT_NEAR(GetMianJi(m), -M_PI / 2, 1e-12);
    QnGePoint mn, mx;
    m.GetRect(mn, mx);
    EXPECT_NEAR(mn.y, -1.0, 1e-9);
    EXPECT_NEAR(mx.y, 0.0, 1e-9);
}

TEST(RegionTest, TransformByKeepsArcsUnderAMirroringMatrix)
{
    QnGeMatrix flip = QnGeMatrix::kIdentity;
    flip(0, 0) = -1.0; // x -> -x in either matrix form
    const QnGeRegion r = makeRegion(kHalfDisc);
    const QnGeRegion t = r.getTransformOf(flip);
    EXPECT_EQ(r[0].x, -1.0); // the source is unchanged
    EXPECT_EQ(t[0].x, 1.0);
    // The absolute value leaves the orientation after mirroring open. The test fixes the size of
    // the area and, through the rectangle below, the side on which the arc lies.
    EXPECT_NEAR(std::fabs(GetMianJi(t)), M_PI / 2, 1e-12);
    QnGePoint mn, mx;
    t.GetRect(mn, mx);
    EXPECT_NEAR(mn.y, 0.0, 1e-9);
    EXPECT_NEAR(mx.y, 1.0, 1e-9); // still the upper half disc

    QnGeMatrix shift = QnGeMatrix::kIdentity;
    shift.setToTranslation(QnGeVector(1, 2, 3));
    QnGeRegion s = makeRegion(kSquare);
    // Only the x and y parts of the shift reach the vertices: (1, 1) becomes (2, 3), while z stays
    // 0 despite the shift of 3.
    s.transformBy(shift);
    EXPECT_NEAR(s[2].x, 2.0, 1e-12);
    EXPECT_NEAR(s[2].y, 3.0, 1e-12);
    EXPECT_EQ(s[2].z, 0.0);
}

TEST(RegionTest, BoundingRectangleTakesArcExtremes)
{
    QnGePoint mn, mx;
    // Both vertices have y = 0, so the upper bound of 1 can only come from the top of the arc at
    // (0, 1).
    makeRegion(kHalfDisc).GetRect(mn, mx);
    EXPECT_NEAR(mn.x, -1, 1e-9);
    EXPECT_NEAR(mn.y, 0, 1e-9);
    EXPECT_NEAR(mx.x, 1, 1e-9);
    EXPECT_NEAR(mx.y, 1, 1e-9);
}

TEST(RegionTest, WindowAndCrossingSelection)
{
    const QnGeRegion sq = makeRegion(kSquare);
    // The order of the two corners selects the mode. From lower left to upper right the region
    // must lie wholly in the box; in the opposite order it is enough that an edge meets the box.
    // That is why the same half-covering box gives 0 on the next line and 1 after it, and why a
    // crossing box that lies inside the square without reaching an edge gives 0.
    EXPECT_EQ(sq.Contain(P(-1, -1), P(2, 2)), 1);       // window around it
    EXPECT_EQ(sq.Contain(P(-1, -1), P(0.5, 2)), 0);     // window over a part
    EXPECT_EQ(sq.Contain(P(0.5, 2), P(-1, -1)), 1);     // crossing over two edges
    EXPECT_EQ(sq.Contain(P(0.8, 0.8), P(0.2, 0.2)), 0); // crossing inside, no edge
    EXPECT_EQ(sq.Contain(P(5, 5), P(4, 4)), 0);
}

TEST(RegionTest, IntersectionsWithElementsAndRegions)
{
    const QnGeRegion sq = makeRegion(kSquare);
    QnGePoint out[8];
    EXPECT_EQ(sq.Intersect(QnGeShape(P(-1, 0.5), P(2, 0.5)), out), 2);
    // A shared stretch has no finite number of common points and is reported as -1, so the result
    // must be checked for a negative value before it is used as a count of points in out.
    EXPECT_EQ(sq.Intersect(QnGeShape(P(0, 0), P(1, 0)), out), -1); // along an edge

    // Containment looks at the other region's vertices only.
    const QnGeRegion big = makeRegion({{-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0}});
    // Two vertices lie in the square and the third, (0.5, 3), far above it, so containment has to
    // fail although most of the vertices are inside.
    const QnGeRegion dent = makeRegion({{0.2, 0.2, 0}, {0.8, 0.2, 0}, {0.5, 3.0, 0}});
    EXPECT_EQ(big.Intersect(sq, 1), 1);
    EXPECT_EQ(sq.Intersect(big, 1), 0);
    EXPECT_EQ(sq.Intersect(dent, 1), 0);
    // A cross: neither holds a vertex of the other, the edges cross.
    const QnGeRegion bar = makeRegion({{-1, 0.4, 0}, {2, 0.4, 0}, {2, 0.6, 0}, {-1, 0.6, 0}});
    EXPECT_EQ(sq.Intersect(bar, 0), 1);
    // The bar's two long edges each cross the square's sides x = 0 and x = 1, giving 2 * 2 = 4
    // points.
    EXPECT_EQ(sq.Intersect(bar, out, 0), 4);
    EXPECT_EQ(sq.Intersect(bar, out, 1), 2);
    const QnGeRegion far = makeRegion({{5, 5, 0}, {6, 5, 0}, {6, 6, 0}});
    EXPECT_EQ(sq.Intersect(far, 0), 0);
}

TEST(RegionTest, OverlapSearchWithManyCrossingsOnOneEdge)
{
    // A comb of 60 teeth: the other region's long edge crosses it 120 times.
    std::vector<V> comb = {{60, -1, 0}, {0, -1, 0}};
    // Each tooth rises from (i, 0) to (i + 0.5, 10) and falls to the next tooth's start. A
    // horizontal line at 4.9 cuts both flanks, so 60 teeth give 120 crossings on one edge.
    for (int i = 0; i < 60; ++i) {
        comb.push_back({double(i), 0, 0});
        comb.push_back({i + 0.5, 10, 0});
    }
    comb.push_back({60, 0, 0});
    const QnGeRegion a = makeRegion(comb);
    const QnGeRegion b = makeRegion({{-1, 4.9, 0}, {61, 4.9, 0}, {61, 5.1, 0}, {-1, 5.1, 0}});
    EXPECT_EQ(a.Intersect(b, 0), 1);
    // Room for two points for each pair of edges: the comb has 123 vertices and the bar 4 edges,
    // so 984 entries. The bar's edges at 4.9 and 5.1 cross 120 flanks each, which makes 240, and
    // its short ends at x = -1 and x = 61 miss the comb.
    std::vector<QnGePoint> out(2 * 4 * comb.size());
    EXPECT_EQ(a.Intersect(b, out.data(), 0), 240);
}

// ------------------------------------------------------------------ domains

TEST(DomainTest, UnitSquareMeasuresAndPoints)
{
    auto e = edgesOf(makeRegion(kSquare));
    QnGePointInDomain d;
    EXPECT_EQ(d.Point_In_Domain(4, e.data(), 0.5, 0.5, 1e-6), 1);
    EXPECT_EQ(d.Point_In_Domain(4, e.data(), 1, 0.5, 1e-6), 1);
    EXPECT_EQ(d.Point_In_Domain(4, e.data(), 2, 0.5, 1e-6), 0);
    EXPECT_EQ(d.xmax, 1.0); // the box of the last outlook test
    EXPECT_NEAR(d.Get_Area(4, e.data()), 1.0, 1e-15);
    double gx, gy;
    d.Get_Centroid(4, e.data(), gx, gy);
    EXPECT_NEAR(gx, 0.5, 1e-15);
    EXPECT_NEAR(gy, 0.5, 1e-15);
    EXPECT_NEAR(d.Get_ZhouChang(4, e.data()), 4.0, 1e-15);
    // Crossings are counted on the horizontal ray towards larger x. From (0.5, 0.5) it meets only
    // the right side, from (-0.5, 0.5) both sides; an odd count means inside and an even one
    // outside.
    EXPECT_EQ(d.Find_Cross_Points_H(4, e.data(), 0.5, 0.5, 1e-6), 1);
    EXPECT_EQ(d.Find_Cross_Points_H(4, e.data(), -0.5, 0.5, 1e-6), 2);

    auto cw = edgesOf(makeRegion(kSquareCw));
    EXPECT_NEAR(d.Get_Area(4, cw.data()), -1.0, 1e-15);
    // A clockwise outline has the same centroid.
    d.Get_Centroid(4, cw.data(), gx, gy);
    EXPECT_NEAR(gx, 0.5, 1e-12);
    EXPECT_NEAR(gy, 0.5, 1e-12);
}

TEST(DomainTest, VerticesOnTheRayCountOnlyWhereTheOutlineCrosses)
{
    struct Case {
        std::vector<V> tri;
        int crossings;
    };
    // The ray from the origin passes through the vertex (2, 0) in each case. In the first its
    // neighbours lie above and below, so the outline crosses once. In the second it crosses there
    // and again on the side x = 3. In the third both neighbours lie above, so the outline only
    // touches the ray and adds nothing. Counting the vertex once per adjoining edge would spoil
    // the parity.
    const Case cases[] = {
        {{{2, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, 1},
        {{{2, 0, 0}, {3, -1, 0}, {3, 1, 0}}, 2},
        {{{2, 0, 0}, {3, 1, 0}, {4, 1, 0}}, 0},
    };
    QnGePointInDomain d;
    for (const Case& c : cases) {
        auto e = edgesOf(makeRegion(c.tri));
        EXPECT_EQ(d.Find_Cross_Points_H(3, e.data(), 0, 0, 1e-9), c.crossings);
    }
}

TEST(DomainTest, DiscOfTwoArcs)
{
    auto e = edgesOf(makeRegion(kDisc));
    // kind 1 marks an arc; direction is 1 for counter-clockwise and 0 for clockwise, as the
    // reversed disc below shows. The centre is not stored in the region and has to be derived from
    // the chord and the bulge.
    EXPECT_EQ(e[0].kind, 1);
    EXPECT_EQ(e[0].direction, 1);
    EXPECT_NEAR(e[0].cx, 0.0, 1e-12);
    QnGePointInDomain d;
    EXPECT_NEAR(d.Get_Area(2, e.data()), M_PI, 1e-12);
    EXPECT_NEAR(d.Get_ZhouChang(2, e.data()), 2 * M_PI, 1e-12);
    double gx, gy;
    d.Get_Centroid(2, e.data(), gx, gy);
    EXPECT_NEAR(gx, 0.0, 1e-12);
    EXPECT_NEAR(gy, 0.0, 1e-12);
    EXPECT_EQ(d.Point_In_Domain(2, e.data(), 0, 0.5, 1e-6), 1);
    EXPECT_EQ(d.Point_In_Domain(2, e.data(), 0.9, -0.3, 1e-6), 1);
    // (0.9, 0.9) lies inside the bounding box but outside the circle, since 0.81 + 0.81 exceeds 1,
    // so the box test alone cannot settle it.
    EXPECT_EQ(d.Point_In_Domain(2, e.data(), 0.9, 0.9, 1e-6), 0);
    EXPECT_EQ(d.Point_In_Domain(2, e.data(), -1.0, 0.0, 1e-6), 1); // on the outline
    double x0, y0, x1, y1;
    d.Get_OutLook_Domain(2, e.data(), x0, y0, x1, y1);
    EXPECT_NEAR(y0, -1.0, 1e-12);
    EXPECT_NEAR(y1, 1.0, 1e-12);

    // The same disc run clockwise.
    auto cw = edgesOf(makeRegion({{1, 0, M_PI / 2}, {-1, 0, M_PI / 2}}));
    EXPECT_EQ(cw[0].direction, 0);
    EXPECT_NEAR(d.Get_Area(2, cw.data()), -M_PI, 1e-12);
    EXPECT_NEAR(d.Get_ZhouChang(2, cw.data()), 2 * M_PI, 1e-12);
    EXPECT_EQ(d.Point_In_Domain(2, cw.data(), 0.3, 0.5, 1e-6), 1);
    EXPECT_EQ(d.Point_In_Domain(2, cw.data(), -0.3, -0.5, 1e-6), 1);
    EXPECT_EQ(d.Point_Into_Domain(2, cw.data(), 0.75, 0.75, 1e-6), 0);
}

TEST(DomainTest, CrossingTestsAgainstCirclesPolygonsAndDomains)
{
    auto sq = edgesOf(makeRegion(kSquare));
    QnGePointInDomain d;
    // This circle lies wholly inside and meets no edge, so only a containment test finds it. The
    // next one just touches the corner (1, 1), sqrt(2) from its centre, which also counts. The
    // third has its centre below the square and reaches up to y = 0.2.
    EXPECT_EQ(d.Test_CrossRegon_Domain_Circle(4, sq.data(), 0.5, 0.5, 0.1, 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Circle(4, sq.data(), 2, 2, std::sqrt(2.0), 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Circle(4, sq.data(), 0.5, -1, 1.2, 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Circle(4, sq.data(), 5, 5, 1, 1e-6), 0);

    // Four relations to the square: inside it, around it, crossing it with no vertex of either
    // inside the other, and apart. The first two have no edge crossings and the third no contained
    // vertex, so neither kind of test is enough alone.
    double inX[4] = {0.4, 0.6, 0.6, 0.4}, inY[4] = {0.4, 0.4, 0.6, 0.6};
    double aroundX[4] = {-1, 2, 2, -1}, aroundY[4] = {-1, -1, 2, 2};
    double barX[4] = {-1, 2, 2, -1}, barY[4] = {0.4, 0.4, 0.6, 0.6};
    double farX[4] = {5, 6, 6, 5}, farY[4] = {5, 5, 6, 6};
    EXPECT_EQ(d.Test_CrossRegon_Domain_Rect(4, sq.data(), inX, inY, 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Rect(4, sq.data(), aroundX, aroundY, 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Rect(4, sq.data(), barX, barY, 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Rect(4, sq.data(), farX, farY, 1e-6), 0);

    auto bar = edgesOf(makeRegion({{-1, 0.4, 0}, {2, 0.4, 0}, {2, 0.6, 0}, {-1, 0.6, 0}}));
    auto far = edgesOf(makeRegion({{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}));
    auto inner = edgesOf(makeRegion({{0.2, 0.2, 0}, {0.8, 0.2, 0}, {0.5, 0.8, 0}}));
    // Centre (1.2, 0.5) and radius 0.3, so the disc spans x from 0.9 to 1.5 and its arcs cross the
    // side x = 1. farDisc starts at x = 2.5 and stays clear.
    auto disc = edgesOf(makeRegion({{1.5, 0.5, -M_PI / 2}, {0.9, 0.5, -M_PI / 2}}));
    auto farDisc = edgesOf(makeRegion({{3.5, 0.5, -M_PI / 2}, {2.5, 0.5, -M_PI / 2}}));
    EXPECT_EQ(d.Test_CrossRegon_Domain_Domain(4, sq.data(), 4, bar.data(), 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Domain(4, sq.data(), 3, far.data(), 1e-6), 0);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Domain(4, sq.data(), 3, inner.data(), 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Domain(3, inner.data(), 4, sq.data(), 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Domain(4, sq.data(), 2, disc.data(), 1e-6), 1);
    EXPECT_EQ(d.Test_CrossRegon_Domain_Domain(4, sq.data(), 2, farDisc.data(), 1e-6), 0);
    // A domain without edges must be answered before its array is touched, as the pointer here is
    // null.
    EXPECT_EQ(d.Test_CrossRegon_Domain_Domain(0, nullptr, 4, sq.data(), 1e-6), 0);
}

// ------------------------------------------------------ point-array functions

TEST(PointArrayTest, TurningSenseAndReversal)
{
    QnGePoint ccw[4] = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
    QnGePoint cw[4] = {P(0, 1), P(1, 1), P(1, 0), P(0, 0)};
    EXPECT_EQ(IsNiShiZhen(ccw, 4), 1);
    EXPECT_EQ(IsNiShiZhen(cw, 4), 0);
    MakeNiShiZhen(cw, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cw[i].x, ccw[i].x);
        EXPECT_EQ(cw[i].y, ccw[i].y);
    }
    QnGePoint line[3] = {P(0, 0), P(1, 1), P(2, 2)};
    // Collinear points and lists of fewer than three have no turning sense and also give 0. A
    // result of 0 therefore means not counter-clockwise, which is not the same as clockwise.
    EXPECT_EQ(IsNiShiZhen(line, 3), 0);
    EXPECT_EQ(IsNiShiZhen(line, 2), 0);
    EXPECT_EQ(IsNiShiZhen(line, 1), 0);
    EXPECT_EQ(IsNiShiZhen(line, 0), 0);
    QnGePointArray arr;
    for (const QnGePoint& p : ccw)
        arr.append(p);
    EXPECT_EQ(IsNiShiZhen(arr), 1);
}

TEST(PointArrayTest, RepeatsBuffersAndConversions)
{
    QnGePointArray src, dst;
    for (const QnGePoint& p : {QnGePoint(0, 0, 0), QnGePoint(0.001, 0, 0), QnGePoint(1, 0, 0),
                               QnGePoint(1, 0, 0), QnGePoint(0, 0, 0)})
        src.append(p);
    // Only neighbours are compared. The points at 0 and 0.001 merge and the repeated (1, 0, 0)
    // goes, but the last point stays although it equals the first, which leaves three. An empty
    // source empties dst as well.
    GetPointsUnDuplicated(src, dst);
    ASSERT_EQ(dst.length(), 3);
    EXPECT_EQ(dst[1].x, 1.0);
    EXPECT_EQ(dst[2].x, 0.0);
    GetPointsUnDuplicated(QnGePointArray(), dst);
    EXPECT_EQ(dst.length(), 0);

    QnGePointArray two;
    two.append(QnGePoint(1, 2, 3));
    two.append(QnGePoint(4, 5, 6));
    // This layout holds all x values, then all y, then all z; the interleaved call below puts the
    // three coordinates of a point together and adds a 1 after them, so it needs four doubles per
    // point instead of three. The caller owns each array and frees it with delete[].
    double* blocks = GetQnGePointArrayPtr(two, 0, 0);
    const double wantBlocks[6] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blocks[i], wantBlocks[i]);
    delete[] blocks;
    double* inter = GetQnGePointArrayPtr(two, 1, 1);
    const double wantInter[8] = {1, 2, 3, 1, 4, 5, 6, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(inter[i], wantInter[i]);
    delete[] inter;
    QnGeVectorArray vecs;
    vecs.append(QnGeVector(1, 2, 3));
    double* vb = GetQnGeVectorArrayPtr(vecs, 0);
    EXPECT_EQ(vb[2], 3.0);
    delete[] vb;

    QnGeRectToPointArray(QnGeRect(0, 0, 2, 1), dst);
    ASSERT_EQ(dst.length(), 4);
    EXPECT_EQ(dst[2].x, 2.0);
    EXPECT_EQ(dst[3].y, 1.0);
    QnGeRegionToPointArray(makeRegion(kHalfDisc), dst);
    ASSERT_EQ(dst.length(), 2);
    EXPECT_EQ(dst[1].x, 1.0);

    QnGeMatrix shift = QnGeMatrix::kIdentity;
    shift.setToTranslation(QnGeVector(1, 0, 0));
    // This call must leave its source alone: the in-place transform that follows expects x to go
    // from 1 to 2, and it would reach 3 if the source had already been shifted.
    GetPointArrayTransformOf(two, shift, dst);
    EXPECT_EQ(dst[1].x, 5.0);
    PointArrayTransformBy(two, shift);
    EXPECT_EQ(two[0].x, 2.0);
    QnGeMatrix twice = QnGeMatrix::kIdentity;
    twice.setToScaling(2.0);
    VectorArrayTransformBy(vecs, twice);
    EXPECT_EQ(vecs[0].x, 2.0);
    EXPECT_EQ(vecs[0].z, 6.0);
    DisplayQnGePointArray(two);
    DisplayRegion(makeRegion(kSquare));
}

TEST(PointArrayTest, PlaneEquationsAndPlanarRegions)
{
    QnGePointArray sq;
    for (const QnGePoint& p :
         {QnGePoint(0, 0, 2), QnGePoint(1, 0, 2), QnGePoint(1, 1, 2), QnGePoint(0, 1, 2)})
        sq.append(p);
    QnGeRegion r;
    double plane[4] = {9, 9, 9, 9};
    ASSERT_EQ(ConstructRegion(sq, r, plane), 1);
    EXPECT_EQ(r.GetSize(), 4);
    EXPECT_EQ(r[0].z, 2.0);
    EXPECT_NEAR(plane[0], 0, 1e-15);
    EXPECT_NEAR(plane[1], 0, 1e-15);
    EXPECT_NEAR(plane[2], 1, 1e-15);
    EXPECT_NEAR(plane[3], -2, 1e-15);

    QnGePointArray rev;
    for (int i = 3; i >= 0; --i)
        rev.append(sq[i]);
    // The reversed order gives the same plane, z - 2 = 0 with the normal upwards, so the sign of
    // the normal here does not tell the order of the points.
    ASSERT_EQ(ConstructRegion(rev, r, plane), 1);
    EXPECT_NEAR(plane[2], 1, 1e-15);
    EXPECT_NEAR(plane[3], -2, 1e-15);

    // Lifting one corner by 0.01 takes the four points out of a common plane. Failure empties the
    // region left from the earlier call but does not write to the plane array, so callers have to
    // check the result before using the coefficients.
    sq[2].z = 2.01;
    double untouched[4] = {7, 7, 7, 7};
    EXPECT_EQ(ConstructRegion(sq, r, untouched), 0);
    EXPECT_EQ(r.GetSize(), 0);
    EXPECT_EQ(untouched[0], 7.0);

    double a, b, c, d;
    // The first three vertices are collinear and define no plane, so the search has to move on to
    // the next triple.
    const QnGeRegion straightFirst = makeRegion({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}});
    ASSERT_EQ(GetRegionPlaneEquation(straightFirst, a, b, c, d), 1);
    EXPECT_NEAR(std::fabs(c), 1.0, 1e-15);
    // The middle vertex of the triple used is (2, 0): the second triple.
    const QnGeRegion ccwSq = makeRegion(kSquare);
    ASSERT_EQ(GetRegionPlaneEquation(ccwSq, a, b, c, d), 1);
    // The sign is opposite to that of ConstructRegion, which gives +1 for a counter-clockwise
    // square. The two normals cannot be exchanged without regard to sign.
    EXPECT_NEAR(c, -1.0, 1e-15); // the turn at the first convex corner
    EXPECT_EQ(GetRegionPlaneEquation(makeRegion({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}), a, b, c, d), 0);
    EXPECT_EQ(GetRegionPlaneEquation(makeRegion({{0, 0, 0}, {1, 1, 0}}), a, b, c, d), 0);
    // Coincident neighbours are skipped, not read as a direction.
    EXPECT_EQ(GetRegionPlaneEquation(makeRegion({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), a, b,
                                     c, d),
              1);
}

TEST(PointArrayTest, BorderAndInsideOfRegions)
{
    const QnGeRegion sq = makeRegion(kSquare);
    // Inside is strict and leaves the border to Point_Bordering_Region, so for one tolerance a
    // point gets at most one of the two answers. Point_In_Domain differs in that it accepts the
    // border.
    EXPECT_EQ(Point_Inside_Region(sq, 1.0, 0.5, 0.001), 0);
    EXPECT_EQ(Point_Bordering_Region(sq, 1.0, 0.5, 0.001), 1);
    EXPECT_EQ(Point_Inside_Region(sq, 0.5, 0.5, 0.001), 1);
    EXPECT_EQ(Point_Bordering_Region(sq, 0.5, 0.5, 0.001), 0);
    EXPECT_EQ(Point_Inside_Region(sq, 1.5, 0.5, 0.001), 0);
}

TEST(PointArrayTest, TransposeInPlaceAndApart)
{
    double m[6] = {1, 2, 3, 4, 5, 6}, t[6];
    const double want[6] = {1, 4, 2, 5, 3, 6};
    TransposeMatrix(m, t, 2, 3);
    // In place, a 2 by 3 matrix cannot be transposed by swapping pairs: slot 1 moves to 2, 2 to 4,
    // 4 to 3 and 3 back to 1, one cycle of four. It runs second because it overwrites the input of
    // the call above.
    TransposeMatrix(m, m, 2, 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t[i], want[i]);
        EXPECT_EQ(m[i], want[i]);
    }
}

// ------------------------------------------------------------ region measures

TEST(RegionMeasureTest, TrianglesSquaresAndCircles)
{
    EXPECT_EQ(GetSanJiaoMianJi(P(0, 0), P(1, 0), P(0, 1)), 0.5);
    EXPECT_EQ(GetSanJiaoMianJi(P(0, 0), P(0, 1), P(1, 0)), -0.5);

    const QnGeRegion sq = makeRegion(kSquare), cw = makeRegion(kSquareCw);
    EXPECT_NEAR(GetMianJi(sq), 1.0, 1e-15);
    EXPECT_NEAR(GetMianJi(cw), -1.0, 1e-15);
    // Reversal changes the sign of the area and of the first moments together, so their quotient,
    // the centroid, stays the same. The perimeter carries no sign.
    for (const QnGeRegion* r : {&sq, &cw}) {
        const QnGePoint g = GetXingXin(*r);
        EXPECT_NEAR(g.x, 0.5, 1e-15);
        EXPECT_NEAR(g.y, 0.5, 1e-15);
        EXPECT_NEAR(GetZhouChang(*r), 4.0, 1e-15);
    }
    EXPECT_EQ(IsNiShiZhen(sq), 1);
    EXPECT_EQ(IsNiShiZhen(cw), 0);

    const QnGeRegion disc = makeRegion(kDisc);
    // The piece between an arc and its chord is half the disc. The polygon of the two vertices has
    // no area of its own, so the full area is the sum of two such pieces.
    EXPECT_NEAR(GetXuanMianJi(disc[0], disc[1]), M_PI / 2, 1e-12);
    EXPECT_NEAR(GetMianJi(disc), M_PI, 1e-12);
    const QnGePoint g = GetXingXin(disc);
    EXPECT_NEAR(g.x, 0, 1e-12);
    EXPECT_NEAR(g.y, 0, 1e-12);
    EXPECT_NEAR(GetZhouChang(disc), 2 * M_PI, 1e-12);
    EXPECT_EQ(IsNiShiZhen(disc), 1);
}

TEST(RegionMeasureTest, HalfDiscCentroidIsTheClosedForm)
{
    const QnGeRegion half = makeRegion(kHalfDisc);
    EXPECT_NEAR(GetMianJi(half), M_PI / 2, 1e-12);
    const QnGePoint g = GetXingXin(half);
    EXPECT_NEAR(g.x, 0.0, 1e-12);
    // A half disc of radius r has its centroid 4r / (3 pi) from the diameter, about 0.4244 for r =
    // 1. The perimeter below is the diameter 2 plus the arc pi.
    EXPECT_NEAR(g.y, 4.0 / (3.0 * M_PI), 1e-12);
    auto e = edgesOf(half);
    QnGePointInDomain d;
    double gx, gy;
    d.Get_Centroid(2, e.data(), gx, gy);
    EXPECT_NEAR(gx, 0.0, 1e-12);
    EXPECT_NEAR(gy, 4.0 / (3.0 * M_PI), 1e-12);
    EXPECT_NEAR(GetZhouChang(half), 2 + M_PI, 1e-12);
    EXPECT_NEAR(d.Get_ZhouChang(2, e.data()), 2 + M_PI, 1e-12);
    // The segment's own centroid lies on the bulge side.
    const QnGePoint s = GetXuanXingXin(half[1], half[0]);
    EXPECT_NEAR(s.y, 4.0 / (3.0 * M_PI), 1e-12);
}

TEST(RegionMeasureTest, AngleReductionElementsAndElementVertices)
{
    struct Case {
        double in, out;
    };
    // 7 pi loses three full turns and becomes pi. The value 4e-6 snaps to 0, but 2 pi - 1e-6 is
    // not pulled to either end. 1e12 holds about 1.6e11 turns, which a remainder removes in one
    // step while subtracting them one at a time would not finish in reasonable time.
    const Case cases[] = {{-M_PI / 2, 1.5 * M_PI},
                          {7 * M_PI, M_PI},
                          {4e-6, 0.0},
                          {2 * M_PI - 1e-6, 2 * M_PI - 1e-6},
                          {0.0, 0.0},
                          {1e12, std::fmod(1e12, 2 * M_PI)}};
    for (const Case& c : cases)
        EXPECT_NEAR(Get2PIAngle(c.in), c.out, 1e-9) << c.in;
    // Infinity has no remainder, and a loop that takes off full turns would never end on it. NaN
    // is the expected answer for both inputs.
    EXPECT_TRUE(std::isnan(Get2PIAngle(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(Get2PIAngle(std::nan(""))));

    const QnGeRegion sq = makeRegion(kSquare);
    EXPECT_EQ(GetElement(sq, -1).x, 0.0);
    EXPECT_EQ(GetElement(sq, -1).y, 1.0);
    EXPECT_EQ(GetElement(sq, 9).x, 1.0);
    EXPECT_EQ(GetElement(sq, 9).y, 0.0);
    // Indices wrap in both directions: 9 gives 1, while -1 and -9 both give 3. The remainder in
    // C++ keeps the sign of the dividend, -9 % 4 being -1, so negative indices need a correction
    // on top of it.
    EXPECT_EQ(GetElement(sq, -9).y, 1.0);

    QnGeShape arc(P(0, 0), P(2, 0), M_PI / 2);
    // The same arc seen from its two ends: travelled from the far end it turns the other way, so
    // the bulge changes sign there.
    const QnGeShoot s = GetFShoot(&arc, 0), e = GetFShoot(&arc, 1);
    EXPECT_NEAR(s.x, 0, 1e-12);
    EXPECT_NEAR(s.C, M_PI / 2, 1e-12);
    EXPECT_NEAR(e.x, 2, 1e-12);
    EXPECT_NEAR(e.C, -M_PI / 2, 1e-12);
    QnGeShape seg(P(0, 0), P(2, 0));
    EXPECT_EQ(GetFShoot(&seg, 1).C, 0.0);
    // The chord's direction, 0 here, plus the bulge. For an arc of sweep -2C this is the tangent
    // direction at the start.
    EXPECT_NEAR(GetAngle(QnGeShoot(0, 0, 0.25), P(1, 0)), 0.25, 1e-15);
}

TEST(RegionMeasureTest, ReversalKeepsArcsAndOrientationSumsAreFullTurns)
{
    // Clockwise half disc: reversed it becomes the counter-clockwise one.
    QnGeRegion cw = makeRegion({{1, 0, 0}, {-1, 0, M_PI / 2}});
    EXPECT_NEAR(GetMianJi(cw), -M_PI / 2, 1e-12);
    EXPECT_EQ(IsNiShiZhen(cw), 0);
    // A bulge belongs to the vertex its edge leaves. On reversal it therefore has to move to the
    // arc's other end and change sign; reversing the vertices alone would put the arc on the wrong
    // edge. The rectangle below confirms that the shape itself stays where it was.
    MakeNiShiZhen(cw);
    EXPECT_EQ(IsNiShiZhen(cw), 1);
    EXPECT_NEAR(GetMianJi(cw), M_PI / 2, 1e-12);
    QnGePoint mn, mx;
    cw.GetRect(mn, mx);
    EXPECT_NEAR(mx.y, 1.0, 1e-9);
    EXPECT_NEAR(mn.y, 0.0, 1e-9);

    // A doubling back at a vertex between two arcs (the lens tip) and
    // between an arc and a chord still sums to one full turn.
    const QnGeRegion lens = makeRegion({{0, 0, -0.6}, {4, 0, -0.6}});
    double sum = 0;
    // Each arc turns by 1.2 and each tip by pi - 1.2, so the two halves add up to 2 pi. GetElement
    // wraps the indices, which a lens of only two vertices needs to supply a third one.
    for (int i = 0; i < 2; ++i)
        sum += GetShiLiangJiao(lens[i], GetElement(lens, i + 1), GetElement(lens, i + 2));
    EXPECT_NEAR(sum, 2 * M_PI, 1e-9);
    EXPECT_EQ(IsNiShiZhen(lens), 1);
    // A large-radius pair of arcs is judged 100 units along each arc.
    const QnGeRegion bigLens = makeRegion({{0, 0, -0.3}, {1000, 0, -0.3}});
    EXPECT_EQ(IsNiShiZhen(bigLens), 1);
    const QnGeRegion bigLensCw = makeRegion({{0, 0, 0.3}, {1000, 0, 0.3}});
    EXPECT_EQ(IsNiShiZhen(bigLensCw), 0);

    double cx, cy, r, s, e;
    QnGeShoot a(1, 0, -M_PI / 2), b(-1, 0, 0);
    GetArcNetLineParameter(a, b, cx, cy, r, s, e);
    EXPECT_NEAR(cx, 0, 1e-12);
    EXPECT_NEAR(cy, 0, 1e-12);
    EXPECT_NEAR(r, 1, 1e-12);
    EXPECT_NEAR(e - s, M_PI, 1e-12);
    QnGeShoot c(0, 0, -2.5), d(1, 0, 0); // a major arc: the centre lies right of D->E
    GetArcNetLineParameter(c, d, cx, cy, r, s, e);
    // The radius is half the chord over sin|C|: 0.5 / sin(2.5), about 0.835. The sweep is 2 * 2.5
    // = 5, more than pi, so an angle difference reduced to the shorter way round would fail here.
    EXPECT_NEAR(r, 0.5 / std::sin(2.5), 1e-12);
    EXPECT_NEAR(e - s, 5.0, 1e-12);
}

// ------------------------------------------------- against Boost.Geometry

TEST(RegionBoostTest, StraightPolygonMeasuresAgreeInBothForms)
{
    // The seed fixes the generator's sequence, but how the distributions map it is left to the
    // standard library. The counts required at the end are therefore well below the number of
    // rounds.
    std::mt19937 rng(11);
    int checked = 0;
    for (int iter = 0; iter < 300; ++iter) {
        std::vector<V> vs = randomStar(rng, 3 + iter % 40);
        BPolygon poly;
        if (!validPolygon(vs, poly))
            continue;
        ++checked;
        const QnGeRegion r = makeRegion(vs);
        auto e = edgesOf(r);
        const int n = r.GetSize();
        QnGePointInDomain d;
        const double area = bg::area(poly);
        BPoint c;
        bg::centroid(poly, c);
        const double per = bg::perimeter(poly);
        EXPECT_NEAR(GetMianJi(r), area, 1e-9 * area);
        EXPECT_NEAR(d.Get_Area(n, e.data()), area, 1e-9 * area);
        const QnGePoint g = GetXingXin(r);
        double gx, gy;
        d.Get_Centroid(n, e.data(), gx, gy);
        EXPECT_NEAR(g.x, c.x(), 1e-9);
        EXPECT_NEAR(g.y, c.y(), 1e-9);
        EXPECT_NEAR(gx, c.x(), 1e-9);
        EXPECT_NEAR(gy, c.y(), 1e-9);
        EXPECT_NEAR(GetZhouChang(r), per, 1e-9 * per);
        EXPECT_NEAR(d.Get_ZhouChang(n, e.data()), per, 1e-9 * per);
        EXPECT_EQ(IsNiShiZhen(r), 1);
        EXPECT_EQ(r.IsOrder(), 1);

        // The same outline clockwise: negative area, the same centroid.
        std::vector<V> rev(vs.rbegin(), vs.rend());
        const QnGeRegion rr = makeRegion(rev);
        auto re = edgesOf(rr);
        EXPECT_NEAR(GetMianJi(rr), -area, 1e-9 * area);
        d.Get_Centroid(n, re.data(), gx, gy);
        EXPECT_NEAR(gx, c.x(), 1e-9);
        EXPECT_NEAR(gy, c.y(), 1e-9);
        EXPECT_EQ(IsNiShiZhen(rr), 0);
        EXPECT_EQ(rr.IsOrder(), 0);
    }
    // Invalid outlines are skipped without a failure, so this makes sure that the comparisons
    // really took place.
    EXPECT_GT(checked, 100);
}

TEST(RegionBoostTest, PointInRegionAndDomainMatchWithinOnRandomPolygons)
{
    std::mt19937 rng(5);
    // Vertices and grid points are integers and midpoints are multiples of 0.5, all exact in a
    // double. With edges no longer than about 101, a query off an edge's line is at least about
    // 0.005 away from it, far more than the 1e-9 tolerance, so border and interior separate
    // cleanly.
    std::uniform_int_distribution<int> ui(-55, 55);
    int polys = 0, onEdge = 0, strict = 0;
    for (int iter = 0; iter < 150; ++iter) {
        std::vector<V> vs = randomStar(rng, 3 + iter % 30);
        BPolygon poly;
        if (!validPolygon(vs, poly))
            continue;
        ++polys;
        const QnGeRegion r = makeRegion(vs);
        auto e = edgesOf(r);
        const int n = r.GetSize();
        QnGePointInDomain d;

        // Grid points (some on edges), the vertices and the edge midpoints.
        std::vector<BPoint> queries;
        for (int k = 0; k < 300; ++k)
            queries.emplace_back(ui(rng), ui(rng));
        for (size_t i = 0; i < vs.size(); ++i) {
            const V& a = vs[i];
            const V& b = vs[(i + 1) % vs.size()];
            queries.emplace_back(a.x, a.y);
            queries.emplace_back((a.x + b.x) / 2, (a.y + b.y) / 2);
        }
        for (const BPoint& q : queries) {
            const bool within = bg::within(q, poly);
            const bool covered = bg::covered_by(q, poly);
            const double x = q.x(), y = q.y();
            EXPECT_EQ(d.Point_In_Domain(n, e.data(), x, y, 1e-9), covered ? 1 : 0)
                << iter << ": " << x << ", " << y;
            EXPECT_EQ(Point_Inside_Region(r, x, y, 1e-9), within ? 1 : 0)
                << iter << ": " << x << ", " << y;
            EXPECT_EQ(Point_Bordering_Region(r, x, y, 1e-9), (covered && !within) ? 1 : 0);
            if (covered && !within) {
                // On the outline InRegion depends on which side the edge lies, so it has no
                // counterpart in within or covered_by. Such points are counted and leave the
                // comparison here.
                ++onEdge;
                continue;
            }
            ++strict;
            EXPECT_EQ(r.InRegion(P(x, y)), within ? 1 : 0) << iter << ": " << x << ", " << y;
            EXPECT_EQ(d.Point_Into_Domain(n, e.data(), x, y, 1e-9), within ? 1 : 0)
                << iter << ": " << x << ", " << y;
        }
    }
    EXPECT_GT(polys, 60);
    EXPECT_GT(onEdge, 500);
    EXPECT_GT(strict, 10000);
}

TEST(RegionBoostTest, ArcOutlinesAgreeWithDensePolygons)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> uc(-0.3, 0.3), uo(-20, 20), ur(3, 12), u01(0, 1);
    for (int iter = 0; iter < 40; ++iter) {
        // A regular polygon turned and moved, with bulging or dented edges.
        const int m = 3 + iter % 6;
        const double R = ur(rng), ox = uo(rng), oy = uo(rng), turn = u01(rng) * 6;
        std::vector<V> vs;
        for (int i = 0; i < m; ++i) {
            const double a = turn + 2 * M_PI * i / m;
            // The fan measures take bulges up to about 0.1 degree as straight.
            double c = uc(rng);
            // Small negative values also become +0.01, so a slight bulge may turn into a slight
            // dent; the reference polygon is built afterwards from the same list and follows
            // along.
            if (std::fabs(c) < 0.01)
                c = 0.01;
            // Every third edge is straight, which mixes both kinds in one outline. Even the
            // triangle's corners of about 1.05 radians stay open when two dents take 0.3 each, so
            // the edges do not run into each other.
            vs.push_back({ox + R * std::cos(a), oy + R * std::sin(a), (i % 3 == 2) ? 0.0 : c});
        }
        const BPolygon poly = densePolygon(vs);
        std::string why;
        // A reference that crosses itself would have no meaningful area or centroid, so the test
        // stops here instead of comparing against it.
        ASSERT_TRUE(bg::is_valid(poly, why)) << why;
        const double area = bg::area(poly);
        BPoint c;
        bg::centroid(poly, c);
        const double per = bg::perimeter(poly);
        const QnGeRegion r = makeRegion(vs);
        auto e = edgesOf(r);
        QnGePointInDomain d;
        EXPECT_NEAR(GetMianJi(r), area, 1e-5 * area);
        EXPECT_NEAR(d.Get_Area(m, e.data()), area, 1e-5 * area);
        const QnGePoint g = GetXingXin(r);
        double gx, gy;
        d.Get_Centroid(m, e.data(), gx, gy);
        EXPECT_NEAR(g.x, c.x(), 1e-5 * R);
        EXPECT_NEAR(g.y, c.y(), 1e-5 * R);
        EXPECT_NEAR(gx, c.x(), 1e-5 * R);
        EXPECT_NEAR(gy, c.y(), 1e-5 * R);
        EXPECT_NEAR(GetZhouChang(r), per, 1e-5 * per);
        EXPECT_NEAR(d.Get_ZhouChang(m, e.data()), per, 1e-5 * per);
        EXPECT_EQ(IsNiShiZhen(r), 1);
        EXPECT_EQ(r.IsOrder(), 1);

        // Points well away from the outline: the crossing counts and the
        // domain test agree with within on the dense polygon.
        std::uniform_real_distribution<double> ux(ox - 1.5 * R, ox + 1.5 * R),
            uy(oy - 1.5 * R, oy + 1.5 * R);
        for (int k = 0; k < 200; ++k) {
            const BPoint q(ux(rng), uy(rng));
            if (bg::distance(q, poly.outer()) < 1e-3 * R)
                continue;
            const int want = bg::within(q, poly) ? 1 : 0;
            EXPECT_EQ(r.InRegion(P(q.x(), q.y())), want) << iter << ": " << q.x() << ", " << q.y();
            EXPECT_EQ(d.Point_In_Domain(m, e.data(), q.x(), q.y(), 1e-9), want)
                << iter << ": " << q.x() << ", " << q.y();
        }
    }
}
