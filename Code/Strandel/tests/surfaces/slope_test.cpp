// Thrust lines of a slope, and what they stand on: the triangulation through
// the algorithm adapter and the section of a mesh by a plane, checked
// against hand computations on planes and boxes.
#include "CGeoMeshTrangular3d.h"
#include "CGeoSlope.h"
#include "adapter_required.h"
#include "GeoMeshEngine.h"
#include "StrandelTestSurface.h"
#include "../trimesh/trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Vask;
using TrimeshFixtures::planArea;
using P = CGeoPoint3d;

namespace {

class SlopeTest : public ::testing::Test {
protected:
    void SetUp() override { installInHouseMeshEngine(); }
    void TearDown() override { setMeshEngine(nullptr); }
};

CGeoPolyline3d ring(const std::vector<P>& pts)
{
    CGeoPolyline3d line(pts);
    line.setClosed(true);
    return line;
}

double planLength(const CGeoPolyline3d& line)
{
    const std::vector<P>& p = line.controlPoints();
    double len = 0.0;
    for (size_t i = 1; i < p.size(); ++i)
        len += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return len;
}

} // namespace

TEST_F(SlopeTest, AdapterTriangulationKeepsAPlaneAndLeavesTheHoleOut)
{
    REQUIRE_ADAPTER();
    // Heights on the plane z = 2x + 3y + 5 at survey coordinates: the refined
    // triangulation's added points take their heights by natural neighbours,
    // which reproduce a plane exactly.
    const double X = 5e5, Y = 3e6;
    auto h = [&](double x, double y) { return 2 * (x - X) + 3 * (y - Y) + 5; };
    auto at = [&](double x, double y) { return P(X + x, Y + y, h(X + x, Y + y)); };
    const CGeoPolyline3d outer = ring({at(0, 0), at(10, 0), at(10, 10), at(0, 10), at(0, 0)});
    const CGeoPolyline3d hole = ring({at(4, 4), at(6, 4), at(6, 6), at(4, 6), at(4, 4)});
    std::vector<P> pts;
    for (int i = 1; i < 10; i += 2)
        for (int j = 1; j < 10; j += 2)
            if (!(i == 5 && j == 5))
                pts.push_back(at(i, j));
    CGeoMeshTinSurface3d mesh;
    CGeoTal tal(2, 1, 1);
    tal.setOptimizationParameters(true, true, 0.05, 0.05, 1.0);
    ASSERT_TRUE(mesh.refresh(outer, {hole}, {}, pts, tal));
    EXPECT_TRUE(mesh.isValid());
    EXPECT_EQ(mesh.getLastError(), eMeshSuccess);
    EXPECT_NEAR(planArea(mesh), 100.0 - 4.0, 1e-6);
    std::vector<CGeoTriangle3d> tris;
    mesh.get(tris);
    // A size bound of 5 % of the diagonal (0.707) refines well past the 40
    // triangles of the bare input.
    EXPECT_GT(tris.size(), 200u);
    double worst = 0.0;
    for (const CGeoTriangle3d& t : tris)
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::fabs(t[k].z - h(t[k].x, t[k].y)));
    EXPECT_LT(worst, 1e-6);

    // Without refinement only the given points are used.
    CGeoTal bare(2, 1, 1);
    bare.setOptimizationParameters(false, true, 0.0, 0.0, 0.0);
    ASSERT_TRUE(mesh.refresh(outer, {hole}, {}, pts, bare));
    mesh.get(tris);
    std::vector<P> corners;
    mesh.get(corners);
    EXPECT_EQ(corners.size(), 4u + 4u + pts.size());
    EXPECT_NEAR(planArea(mesh), 96.0, 1e-6);
}

TEST_F(SlopeTest, AdapterTriangulationRefusals)
{
    REQUIRE_ADAPTER();
    CGeoMeshTinSurface3d mesh;
    const CGeoPolyline3d outer = ring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    // Only interpolation method 1 is offered.
    CGeoTal other(2, 2, 1);
    EXPECT_FALSE(mesh.refresh(outer, {}, {}, {}, other));
    EXPECT_EQ(mesh.getLastError(), eMeshMethodUnsupported);
    EXPECT_EQ(mesh.faceCount(), 0u);
    // A boundary of two points encloses nothing: the adapter's failure is
    // recorded and the mesh stays empty and not valid.
    const CGeoPolyline3d line({{0, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(mesh.refresh(line, {}, {}, {{0.5, 0.5, 0}}, CGeoTal(2, 1, 1)));
    EXPECT_EQ(mesh.getLastError(), eMeshInvalidResult);
    EXPECT_FALSE(mesh.isValid());
    EXPECT_EQ(mesh.faceCount(), 0u);
}

TEST_F(SlopeTest, PlaneSectionOfMeshes)
{
    REQUIRE_ADAPTER();
    // The plane z = x over [0, 10]^2 in two triangles, cut at z = 4: the line
    // x = 4 from y = 0 to y = 10.
    CGeoMeshTinSurface3d ramp(
        std::vector<CGeoTriangle3d>{CGeoTriangle3d({0, 0, 0}, {10, 0, 10}, {10, 10, 10}),
                                    CGeoTriangle3d({0, 0, 0}, {10, 10, 10}, {0, 10, 0})},
        true);
    ASSERT_TRUE(ramp.isValid());
    std::vector<CGeoPolyline3d> cut;
    ASSERT_TRUE(ramp.intersectWith(CGeoPlane(P(0, 0, 4), CGeoVector3d::kZAxis), cut));
    ASSERT_EQ(cut.size(), 1u);
    for (const P& p : cut[0].controlPoints()) {
        EXPECT_NEAR(p.x, 4.0, 1e-9);
        EXPECT_NEAR(p.z, 4.0, 1e-9);
    }
    EXPECT_NEAR(planLength(cut[0]), 10.0, 1e-9);

    // A box cut half way up: one closed ring around it, of length 2 (2 + 3).
    CGeoMeshTinSolid3d box(CGeoExtents3d(0, 0, 0, 2, 3, 4));
    ASSERT_TRUE(box.isValid());
    ASSERT_TRUE(box.intersectWith(CGeoPlane(P(1, 1, 1.5), CGeoVector3d(0, 0, 1)), cut));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(cut[0].isClosed());
    EXPECT_NEAR(planLength(cut[0]), 10.0, 1e-9);

    // A plane that misses, and a mesh that is not valid: false, nothing.
    EXPECT_FALSE(box.intersectWith(CGeoPlane(P(0, 0, 9), CGeoVector3d::kZAxis), cut));
    EXPECT_TRUE(cut.empty());
    CGeoMeshTinSurface3d empty;
    cut.push_back(CGeoPolyline3d());
    EXPECT_FALSE(empty.intersectWith(CGeoPlane(P(0, 0, 1), CGeoVector3d::kZAxis), cut));
    EXPECT_TRUE(cut.empty());
}

TEST(SlopeNodeGrid, FillsGapsByDirection)
{
    const double N = std::numeric_limits<double>::quiet_NaN();
    // Rows 0 .. 2, columns 0 .. 1: only node (1, 1) is visited.
    struct Case {
        int directions;
        double node, left, diagonal, below, expected;
    } cases[] = {
        {1, 4, 2, 0, 9, 2}, // sum: one operand is 0
        {1, 4, 2, 6, 9, 4}, // mean
        {1, 4, N, 6, 9, 4}, // a value with no left neighbour stays
        {1, N, N, 6, 9, 6}, // empty left counts as 0
        {2, N, 3, 8, 9, 3}, // empty node takes its left neighbour
        {2, 4, 3, 8, N, 4}, // held value with empty lower neighbour stays
        {2, 4, 3, 8, 6, 5}, // held value blended with the lower one
        {2, N, N, 8, 7, 7}, // empty node and left: the lower neighbour
        {2, N, N, 8, N, 0}, // ... or 0
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> g = {{c.diagonal, c.below}, {c.left, c.node}, {N, N}};
        fillSlopeNodeGrid(g, c.directions);
        EXPECT_DOUBLE_EQ(g[1][1], c.expected) << c.directions << " " << c.node << " " << c.left;
        // Rows 0 and R are left without gaps.
        for (double v : g[2])
            EXPECT_FALSE(std::isnan(v));
    }
}

TEST_F(SlopeTest, ThrustOfAStripOnAPlaneSlope)
{
    REQUIRE_ADAPTER();
    // One row of six unit cells on the plane z = 0.3x + 0.2y + 10; cell c
    // holds the value c. The vertices at x = c take node c's value (c), the
    // last column node 0: the field rises as x up to x = 5 and falls to 0 at
    // x = 6. Level 2.5 is met on the lines x = 2.5 and x = 5.5, each draped
    // onto the slope across the whole strip.
    const int C = 6;
    auto z = [](double x, double y) { return 0.3 * x + 0.2 * y + 10.0; };
    std::vector<P> pts;
    for (int c = 0; c <= C; ++c)
        for (int r = 0; r <= 1; ++r)
            pts.emplace_back(c, r, z(c, r));
    auto id = [](int c, int r) { return 2 * c + r; };
    std::vector<std::vector<int>> tris;
    std::vector<P> cells;
    std::vector<double> values;
    for (int c = 0; c < C; ++c) {
        tris.push_back({id(c, 0), id(c + 1, 0), id(c + 1, 1)});
        tris.push_back({id(c, 0), id(c + 1, 1), id(c, 1)});
        cells.emplace_back(0, c, 2);
        values.push_back(c);
    }
    CGeoSlope slope;
    slope.setMesh(pts, tris);
    slope.setSoilStrips(cells, values);
    slope.setRanks(1, C);
    std::vector<CGeoPolyline3d> lines(1, CGeoPolyline3d({{7, 7, 7}, {8, 8, 8}}));

    // Not ready: directions 0.
    EXPECT_FALSE(slope.thrust(2.5, lines));
    EXPECT_EQ(lines.size(), 1u);

    slope.setDirections(1);
    ASSERT_TRUE(slope.thrust(2.5, lines));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].controlPoints()[0].x, 7.0); // kept
    std::vector<double> xs;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<P>& p = lines[i].controlPoints();
        ASSERT_GE(p.size(), 2u);
        xs.push_back(p[0].x);
        double minY = 1e9, maxY = -1e9;
        for (const P& q : p) {
            EXPECT_NEAR(q.x, p[0].x, 1e-6);
            EXPECT_NEAR(q.z, z(q.x, q.y), 1e-6);
            minY = std::min(minY, q.y);
            maxY = std::max(maxY, q.y);
        }
        EXPECT_NEAR(minY, 0.0, 1e-6);
        EXPECT_NEAR(maxY, 1.0, 1e-6);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 2.5, 1e-6);
    EXPECT_NEAR(xs[1], 5.5, 1e-6);

    // A level below every value of the field: no line, the old ones stay.
    std::vector<CGeoPolyline3d> none(1, CGeoPolyline3d({{7, 7, 7}, {8, 8, 8}}));
    EXPECT_TRUE(slope.thrust(-1.0, none));
    EXPECT_EQ(none.size(), 1u);

    // Strips that do not fit the grid or the mesh, and a slope that cannot
    // be triangulated, are refused and add nothing.
    const struct {
        int cell;
        P strip;
    } bad[] = {
        {0, P(1, 0, 2)},   // row past the grid
        {2, P(0, -1, 2)},  // column before it
        {5, P(0, 5, 3)},   // its triangles run past the list
        {0, P(0, 0, 1e6)}, // far past it
    };
    for (const auto& b : bad) {
        std::vector<P> wrong = cells;
        wrong[b.cell] = b.strip;
        CGeoSlope s = slope;
        s.setSoilStrips(wrong, values);
        std::vector<CGeoPolyline3d> out(1);
        EXPECT_FALSE(s.thrust(2.5, out)) << b.cell;
        EXPECT_EQ(out.size(), 1u);
    }
    const CGeoTal saved = CGeoContext::gTal;
    CGeoContext::gTal.setAlgorithmLibrary(7);
    std::vector<CGeoPolyline3d> out;
    EXPECT_FALSE(slope.thrust(2.5, out));
    CGeoContext::gTal = saved;
    EXPECT_TRUE(out.empty());
}

TEST_F(SlopeTest, ThrustThroughTheDiagonalPassOfATwoByTwoGrid)
{
    REQUIRE_ADAPTER();
    // Four unit cells holding 4 each, directions 2: the node grid is
    // rows (4 4 0) (4 4 4) (0 0 0). The diagonal pass gives (1, 1) node
    // (1, 1)'s 4, (1, 2) the left cell's 4, (2, 1) node (1, 2)'s 4 and (2, 2)
    // node (2, 2)'s 0; the remaining pass gives (2, 0) node (0, 2)'s 0 and
    // the other vertices 4. Level 2 is thus met around the corners (2, 0)
    // and (2, 2), half way along their edges.
    auto z = [](double x, double y) { return 0.5 * x - 0.25 * y + 3.0; };
    std::vector<P> pts;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 2; ++c)
            pts.emplace_back(c, r, z(c, r));
    auto id = [](int c, int r) { return 3 * r + c; };
    std::vector<std::vector<int>> tris;
    std::vector<P> cells;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            tris.push_back({id(c, r), id(c + 1, r), id(c + 1, r + 1)});
            tris.push_back({id(c, r), id(c + 1, r + 1), id(c, r + 1)});
            cells.emplace_back(r, c, 2);
        }
    CGeoSlope slope;
    slope.setMesh(pts, tris);
    slope.setSoilStrips(cells, std::vector<double>(4, 4.0));
    slope.setRanks(2, 2);
    slope.setDirections(2);
    std::vector<CGeoPolyline3d> lines;
    ASSERT_TRUE(slope.thrust(2.0, lines));
    ASSERT_EQ(lines.size(), 2u);
    // Each line's ends, in either order, against the hand-computed ones.
    std::vector<std::vector<P>> ends;
    for (const CGeoPolyline3d& l : lines) {
        std::vector<P> p = l.controlPoints();
        std::vector<P> e = {p.front(), p.back()};
        std::sort(e.begin(), e.end(), [](const P& a, const P& b) { return a.y < b.y; });
        ends.push_back(e);
        for (const P& q : p)
            EXPECT_NEAR(q.z, z(q.x, q.y), 1e-9);
    }
    std::sort(ends.begin(), ends.end(),
              [](const std::vector<P>& a, const std::vector<P>& b) { return a[0].y < b[0].y; });
    const P expected[2][2] = {{{1.5, 0, 0}, {2, 0.5, 0}}, {{2, 1.5, 0}, {1.5, 2, 0}}};
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(ends[l][k].x, expected[l][k].x, 1e-6) << l << k;
            EXPECT_NEAR(ends[l][k].y, expected[l][k].y, 1e-6) << l << k;
        }
}
