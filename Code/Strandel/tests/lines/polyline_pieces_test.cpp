// 3D polylines: pieces between two lengths, extension, restarting a ring,
// vertices of a ring between two points, and warping.
#include "CGeoPolyline3d.h"
#include "strandel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vask;
using StrandelTestSupport::expectPoint;
using P = CGeoPoint3d;

namespace {

// The size check comes first because ASSERT_EQ returns from this helper on a mismatch, so the loop
// never reads past the shorter list. It leaves only the helper: the calling test goes on to its
// next check. The trace puts the index of the failing point into the message.
void expectPoints(const std::vector<P>& got, const std::vector<P>& want, double tol = 1e-12)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        expectPoint(got[i], want[i], tol);
    }
}

CGeoPolyline3d line10() { return CGeoPolyline3d(std::vector<P>{{0, 0, 0}, {10, 0, 0}}); }

// Counter-clockwise seen from +z, with the first corner repeated at the end. The repeat is what
// makes it a ring: getPtsInPtA_PtB refuses the same four corners without it.
CGeoPolyline3d square10()
{
    return CGeoPolyline3d(
        std::vector<P>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
}

} // namespace

TEST(PolylinePieces, SubPolylineTable)
{
    // The segments are 4, 3 and 5 long, so the corners lie at lengths 4 and 7 and the end at 12.
    const CGeoPolyline3d bent(std::vector<P>{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {4, 3, 5}});
    struct Case {
        const char* what;
        CGeoPolyline3d src;
        double a, b;
        std::vector<P> want;
    };
    // Lengths run from the first vertex and are cut to the polyline's range, so -1 to 20 gives the
    // whole line, while 12 to 15 on a line of length 10 gives true with no points. With a larger
    // than b the piece runs backwards. On bent, 2 to 9 takes in the corners at 4 and 7, and 9 - 7
    // = 2 puts the last point at z = 2.
    const Case cases[] = {
        {"reversed piece", line10(), 3, 1, {{3, 0, 0}, {1, 0, 0}}},
        {"whole", line10(), -1, 20, {{0, 0, 0}, {10, 0, 0}}},
        {"beyond the end", line10(), 12, 15, {}},
        {"from the start", bent, 0, 5, {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}}},
        {"inner piece over two corners", bent, 2, 9, {{2, 0, 0}, {4, 0, 0}, {4, 3, 0}, {4, 3, 2}}},
        {"to the end", bent, 6, 100, {{4, 2, 0}, {4, 3, 0}, {4, 3, 5}}},
        {"piece ending on a vertex", bent, 1, 4, {{1, 0, 0}, {4, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop because getSubPolyline appends: a shared object would carry the
        // points of earlier cases along.
        CGeoPolyline3d out;
        EXPECT_TRUE(c.src.getSubPolyline(c.a, c.b, out));
        expectPoints(out.controlPoints(), c.want);
    }
    CGeoPolyline3d out;
    EXPECT_FALSE(line10().getSubPolyline(std::nan(""), 3, out));
    // The piece is appended to what out holds.
    CGeoPolyline3d held(std::vector<P>{{-5, 0, 0}});
    EXPECT_TRUE(line10().getSubPolyline(0, 2, held));
    expectPoints(held.controlPoints(), {{-5, 0, 0}, {0, 0, 0}, {2, 0, 0}});
}

TEST(PolylinePieces, ExtendTable)
{
    // The chord of the three-vertex case runs from (0,0,0) to (1,1,0) and is sqrt(2) long, so an
    // extension of 2 along it moves x and y by 2 / sqrt(2) each.
    const double r = 2.0 / std::sqrt(2.0);
    struct Case {
        const char* what;
        std::vector<P> pts;
        double len;
        bool along;
        int which;
        bool ok;
        std::vector<P> want;
    };
    // In these cases a which of 0 extends the start, 1 the end, and 2 or 5 both. With along set,
    // the direction is that of the segment at that end, otherwise that of the chord from first to
    // last vertex. The old vertices stay and the new ones go outside them. A refused call leaves
    // the points as they were.
    const Case cases[] = {
        {"end along segment",
         {{0, 0, 0}, {1, 0, 0}},
         2,
         true,
         1,
         true,
         {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}},
        {"start along segment",
         {{0, 0, 0}, {1, 0, 0}},
         2,
         true,
         0,
         true,
         {{-2, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
        {"zero length", {{0, 0, 0}, {1, 0, 0}}, 0, true, 1, false, {{0, 0, 0}, {1, 0, 0}}},
        {"one vertex", {{0, 0, 0}}, 2, true, 1, false, {{0, 0, 0}}},
        {"both along the chord",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         2,
         false,
         2,
         true,
         {{-r, -r, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1 + r, 1 + r, 0}}},
        {"both along end segments",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         1,
         true,
         5,
         true,
         {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGeoPolyline3d p(c.pts);
        EXPECT_EQ(p.extend(c.len, c.along, c.which, false), c.ok);
        expectPoints(p.controlPoints(), c.want);
    }
    // A closed ring along its chord has no direction: a repeated end vertex.
    CGeoPolyline3d ring = square10();
    // The first and last vertex coincide, so the chord has length zero. The call still answers
    // true and puts one more vertex on top of the end, taking the count from 5 to 6.
    EXPECT_TRUE(ring.extend(1, false, 1, false));
    EXPECT_EQ(ring.numControlPoints(), 6u);
    expectPoint(ring.endPoint(), P(0, 0, 0));
}

TEST(PolylinePieces, ResortNodes)
{
    // Already counter-clockwise from its lower-left corner: unchanged.
    CGeoPolyline3d ccw = square10();
    ccw.resortNodes();
    EXPECT_TRUE(ccw == square10());

    // Clockwise with equal heights: the start stays, the order turns.
    CGeoPolyline3d cw(std::vector<P>{{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}});
    cw.resortNodes();
    expectPoints(cw.controlPoints(), square10().controlPoints());

    // A lower corner in all three coordinates becomes the start, and the ring
    // is closed again at its new start.
    CGeoPolyline3d tilted(
        std::vector<P>{{10, 10, 5}, {0, 10, 3}, {0, 0, 0}, {10, 0, 2}, {10, 10, 5}});
    // This ring already runs counter-clockwise, so only its start moves, by two places to (0,0,0).
    // The old closing copy of (10,10,5) has to go, or that corner would appear twice in the middle
    // of the list.
    tilted.resortNodes();
    expectPoints(tilted.controlPoints(),
                 {{0, 0, 0}, {10, 0, 2}, {10, 10, 5}, {0, 10, 3}, {0, 0, 0}});
    EXPECT_TRUE(tilted.isClosed());
    EXPECT_GT(tilted.GetArea_Temp(), 0.0);

    // An open polyline is left alone.
    CGeoPolyline3d open(std::vector<P>{{5, 5, 5}, {0, 0, 0}, {1, 0, 0}});
    // The vertex (0,0,0) is lower than the start in all three coordinates, so only the missing
    // closure keeps the order as it is.
    open.resortNodes();
    expectPoints(open.controlPoints(), {{5, 5, 5}, {0, 0, 0}, {1, 0, 0}});
}

TEST(PolylinePieces, VerticesBetweenTwoPointsTable)
{
    struct Case {
        const char* what;
        P a, b, via;
        bool ok;
        std::vector<P> want;
    };
    // The marks a and b cut the ring into two ways round, and via picks the one to list. From
    // (5,0,0) to (5,10,0), via (10,5,0) gives the two right-hand corners and via (0,5,0) the two
    // left-hand ones. The corners come in walking order from a to b, so exchanging the marks
    // reverses the list.
    const Case cases[] = {
        {"right side", {5, 0, 0}, {5, 10, 0}, {10, 5, 0}, true, {{10, 0, 0}, {10, 10, 0}}},
        // The repeated corner of the ring is listed once.
        {"left side, across the start",
         {5, 0, 0},
         {5, 10, 0},
         {0, 5, 0},
         true,
         {{0, 0, 0}, {0, 10, 0}}},
        {"from b's side", {5, 10, 0}, {5, 0, 0}, {10, 5, 0}, true, {{10, 10, 0}, {10, 0, 0}}},
        {"from b's side across the start",
         {5, 10, 0},
         {5, 0, 0},
         {0, 5, 0},
         true,
         {{0, 10, 0}, {0, 0, 0}}},
        // Marks on corners: the marks themselves are never listed.
        {"corner marks", {10, 0, 0}, {0, 10, 0}, {10, 5, 0}, true, {{10, 10, 0}}},
        {"a equal to via", {5, 0, 0}, {5, 10, 0}, {5, 0, 0}, false, {}},
        {"point off the ring", {5, 0, 0}, {5, 10, 0}, {5, 5, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler point shows that out is replaced, not appended to, and that a refused call
        // empties it too.
        std::vector<P> out = {{99, 99, 99}};
        EXPECT_EQ(square10().getPtsInPtA_PtB(c.a, c.b, c.via, out), c.ok);
        expectPoints(out, c.want);
    }
    std::vector<P> out;
    const CGeoPolyline3d open(std::vector<P>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_FALSE(open.getPtsInPtA_PtB({5, 0, 0}, {5, 10, 0}, {10, 5, 0}, out));
}

TEST(PolylineWarping, FalloffTable)
{
    auto straight = [] {
        return CGeoPolyline3d(
            std::vector<P>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    };
    const double g = std::exp(-0.5 * (1.0 / 3.0) * (1.0 / 3.0));
    struct Case {
        const char* what;
        double r;
        int type;
        std::vector<double> ys;
    };
    // The vertex at x = 2 takes the full drag and its neighbours are at distance 1. Linear gives 1
    // - 1/2 = 0.5 and 1 - 1/10 = 0.9, quadratic 1 - (1/10)^2 = 0.99, and gaussian uses the radius
    // as its sigma. The end vertices keep y = 0 even where the radius of 10 reaches well past
    // them.
    const Case cases[] = {
        // Radius 1.5 is stretched to 2, the distance of the first vertex
        // outside it.
        {"linear, stretched radius", 1.5, 0, {0, 0.5, 1, 0.5, 0}},
        {"linear, wide radius", 10, 0, {0, 0.9, 1, 0.9, 0}},
        {"quadratic", 10, 1, {0, 0.99, 1, 0.99, 0}},
        {"gaussian", 3, 2, {0, g, 1, g, 0}},
        {"no falloff", 10, -1, {0, 0, 1, 0, 0}},
        {"unknown kind", 10, 7, {0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new line for each case, since warping changes the polyline in place.
        CGeoPolyline3d p = straight();
        EXPECT_TRUE(p.warping({2, 0, 0}, {0, 1, 0}, c.r, c.r, c.type, false));
        ASSERT_EQ(p.numControlPoints(), 5u);
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_NEAR(p[i].y, c.ys[i], 1e-12) << i;
            EXPECT_EQ(p[i].x, double(i));
        }
    }
}

TEST(PolylineWarping, ModesAndRefusals)
{
    // The first vertex with the larger x: the polyline comes back reversed.
    CGeoPolyline3d back(std::vector<P>{{4, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    EXPECT_TRUE(back.warping({2, 0, 0}, {0, 1, 0}, 10, 10, 0, false));
    EXPECT_EQ(back[0].x, 0.0);
    EXPECT_NEAR(back[1].y, 0.9, 1e-12);

    // y-only mode changes y alone.
    CGeoPolyline3d y(std::vector<P>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    EXPECT_TRUE(y.warping({2, 0, 0}, {5, 1, 7}, 10, 10, 0, true));
    // The drag vector also has x = 5 and z = 7, which must leave no trace here.
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(y[i].x, double(i));
        EXPECT_EQ(y[i].z, 0.0);
    }
    EXPECT_EQ(y[2].y, 1.0);
    EXPECT_NEAR(y[1].y, 0.9, 1e-12);

    const CGeoPolyline3d orig(std::vector<P>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // One copy goes through all the refused calls, so the single comparison after them shows that
    // none of them moved a vertex.
    CGeoPolyline3d p = orig;
    EXPECT_FALSE(p.warping({1, 0, 0}, {0, 0, 0}, 1, 1, 0, false));
    EXPECT_FALSE(p.warping({1, 0, 0}, {0, 1, 0}, 0, 0, 0, false));
    EXPECT_FALSE(p.warping({1, 0, 0}, {0, 1}, 1, 1, 0, false));
    // A point that is no vertex drags nothing.
    EXPECT_FALSE(p.warping({1.5, 0, 0}, {0, 1, 0}, 1, 1, 0, false));
    EXPECT_TRUE(p == orig);
    // No falloff and no vertex at pt: true, nothing moves.
    EXPECT_TRUE(p.warping({1.5, 0, 0}, {0, 1, 0}, 1, 1, -1, false));
    EXPECT_TRUE(p == orig);
}
