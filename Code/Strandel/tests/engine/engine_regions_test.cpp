// Plan questions of the mesh query (heights over a fold, vertices in a
// polygon or around a vertex, draping edge cases) and the region borders
// that labelled vertices mark.
#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangleTopology.h"
#include "CQnMeshBorder.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "GeoMeshEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;
using Vask::CGeoVector3d;

namespace {

const CGeoVector3d kShifts[] = {CGeoVector3d(0, 0, 0), CGeoVector3d(5e5, 3.5e6, 1e3)};

// An n x n grid of unit cells (each split along its rising diagonal),
// moved by s, heights 0.1 x.
Vask::CGeoTriangleTopology grid(int n, const CGeoVector3d& s)
{
    std::vector<CGeoPoint3d> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.emplace_back(i + s.x, j + s.y, 0.1 * i + s.z);
    std::vector<std::vector<int>> lists;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            lists.push_back({a, a + 1, a + n + 2});
            lists.push_back({a, a + n + 2, a + n + 1});
        }
    Vask::CGeoTriangleTopology topo;
    topo.set(pts, lists);
    return topo;
}

// A sheet over [0, 10]^2 at z 0 folded back over itself at x = 10 to z 2:
// every plan point inside has two heights.
Vask::CGeoTriangleTopology fold(const CGeoVector3d& s)
{
    const std::vector<CGeoPoint3d> pts{{0, 0, 0},  {10, 0, 0},  {10, 10, 0}, {0, 10, 0},
                                       {10, 0, 2}, {10, 10, 2}, {0, 0, 2},   {0, 10, 2}};
    std::vector<CGeoPoint3d> moved;
    for (const CGeoPoint3d& p : pts)
        moved.emplace_back(p.x + s.x, p.y + s.y, p.z + s.z);
    // Lower sheet facing up, the wall at x = 10, the upper sheet facing down.
    const std::vector<std::vector<int>> lists{{0, 1, 2}, {0, 2, 3}, {1, 4, 5},
                                              {1, 5, 2}, {4, 6, 7}, {4, 7, 5}};
    Vask::CGeoTriangleTopology topo;
    topo.set(moved, lists);
    return topo;
}

double ringArea(const std::vector<CGeoPoint3d>& p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return std::fabs(a / 2);
}

// Whether q lies inside the closed ring (crossing rule).
bool inside(const std::vector<CGeoPoint3d>& ring, double x, double y)
{
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].y > y) != (ring[j].y > y) &&
            x < (ring[j].x - ring[i].x) * (y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            in = !in;
    return in;
}

} // namespace

TEST(EngineQueryPlan, HeightsOverAFoldAndVerticesNearby)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        CQnMeshData store;
        store.setTopology(fold(s), true, 1e-10);
        CQnMeshQuery query(&store);
        // (5, 5) lies on the diagonal shared by two triangles of each sheet:
        // each height once, ascending.
        for (const auto& xy : {std::make_pair(5.0, 5.0), std::make_pair(3.0, 7.5)}) {
            std::vector<double> h;
            ASSERT_TRUE(query.queryAtPlanPoint(xy.first + s.x, xy.second + s.y, h, 1e-6));
            ASSERT_EQ(h.size(), 2u);
            EXPECT_NEAR(h[0], s.z, 1e-9);
            EXPECT_NEAR(h[1], 2 + s.z, 1e-9);
        }
        std::vector<double> none{42};
        EXPECT_FALSE(query.queryAtPlanPoint(-1 + s.x, 5 + s.y, none, 1e-6));
        EXPECT_EQ(none.size(), 1u);

        // Around a corner of the lower sheet: the walk stops at the wall
        // (it faces sideways) and never reaches the upper sheet.
        std::vector<MeshVertex*> around;
        ASSERT_TRUE(query.verticesAround(CGeoPoint3d(s.x, s.y, s.z), 100.0, around));
        EXPECT_EQ(around.size(), 4u);
        for (const MeshVertex* v : around)
            EXPECT_EQ(v->z, s.z);
        around.clear();
        EXPECT_TRUE(query.verticesAround(CGeoPoint3d(s.x, s.y, s.z), 10.0, around));
        EXPECT_EQ(around.size(), 3u); // (10, 10) lies farther than 10
        around.clear();
        EXPECT_FALSE(query.verticesAround(CGeoPoint3d(3 + s.x, 3 + s.y, s.z), 5.0, around));
    }
}

TEST(EngineQueryPlan, VerticesStrictlyInsideAPolygon)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        CQnMeshData store;
        store.setTopology(grid(6, s), true, 1e-10);
        CQnMeshQuery query(&store);
        // The square [1, 3]^2: its corners and edge vertices are dropped.
        const std::vector<CGeoPoint3d> sq{{1 + s.x, 1 + s.y, 0},
                                          {3 + s.x, 1 + s.y, 0},
                                          {3 + s.x, 3 + s.y, 0},
                                          {1 + s.x, 3 + s.y, 0}};
        std::vector<MeshVertex*> in;
        ASSERT_TRUE(query.verticesInPolygon(sq, in));
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(in[0]->x, 2 + s.x);
        EXPECT_EQ(in[0]->y, 2 + s.y);
        const std::vector<CGeoPoint3d> wide{
            {0.5 + s.x, 0.5 + s.y, 0}, {3.5 + s.x, 0.5 + s.y, 0}, {3.5 + s.x, 2.5 + s.y, 0}};
        ASSERT_TRUE(query.verticesInPolygon(wide, in));
        EXPECT_EQ(in.size(), 3u); // (1, 1), (2, 1), (3, 1) lie below the slanted edge
        EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
        EXPECT_FALSE(query.verticesInPolygon({sq[0], sq[1]}, in));
    }
}

TEST(EngineQueryPlan, DrapingEdgeCases)
{
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        CQnMeshData store;
        store.setTopology(grid(6, s), true, 1e-10);
        CQnMeshQuery query(&store);
        std::vector<CGeoPolyline3d> lines{CGeoPolyline3d()};
        // Wholly outside the mesh: false, nothing left.
        EXPECT_FALSE(query.projectPolyline({{10 + s.x, 10 + s.y, 0}, {12 + s.x, 14 + s.y, 0}},
                                           false, lines, 1e-10));
        EXPECT_TRUE(lines.empty());
        // Fewer than two points: false, untouched.
        lines.assign(1, CGeoPolyline3d());
        EXPECT_FALSE(query.projectPolyline({{1 + s.x, 1 + s.y, 0}}, false, lines, 1e-10));
        EXPECT_EQ(lines.size(), 1u);
        // Along a mesh edge (y = 2): the piece of each cell once although
        // the triangles on both sides give it.
        std::vector<Vask::CGeoLineSeg3d> pieces;
        query.drapeSegment(CGeoPoint3d(0.5 + s.x, 2 + s.y, 0), CGeoPoint3d(3.5 + s.x, 2 + s.y, 0),
                           pieces, 1e-10);
        double len = 0;
        for (Vask::CGeoLineSeg3d& p : pieces)
            len += p.startPoint().distanceTo(p.endPoint());
        EXPECT_NEAR(len, 3.0 * std::sqrt(1.01), 1e-9);
        EXPECT_EQ(pieces.size(), 4u);
        // Draping the same segment again adds nothing.
        query.drapeSegment(CGeoPoint3d(0.5 + s.x, 2 + s.y, 0), CGeoPoint3d(3.5 + s.x, 2 + s.y, 0),
                           pieces, 1e-10);
        EXPECT_EQ(pieces.size(), 4u);
        // A closed ring drapes into one closed polyline.
        ASSERT_TRUE(query.projectPolyline({{1.5 + s.x, 1.5 + s.y, 0},
                                           {4.5 + s.x, 1.5 + s.y, 0},
                                           {4.5 + s.x, 4.5 + s.y, 0},
                                           {1.5 + s.x, 1.5 + s.y, 0}},
                                          true, lines, 1e-10));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].isClosed());
    }
}

namespace {

struct Regions {
    std::vector<CGeoPolyline3d> outers;
    std::vector<std::vector<CGeoPolyline3d>> holes;
};

// Labels the grid's vertices with label(i, j) and asks for the regions.
template <class Label> Regions labelled(int n, const CGeoVector3d& s, Label label)
{
    CQnMeshData store;
    store.setTopology(grid(n, s), true, 1e-10);
    for (MeshVertex* v : store.vertices())
        v->index = label(static_cast<int>(std::lround(v->x - s.x)),
                         static_cast<int>(std::lround(v->y - s.y)));
    CQnMeshBorder border(&store);
    Regions r;
    border.getBorderLines(r.outers, r.holes);
    return r;
}

} // namespace

TEST(EngineBorderLabels, RegionsWithTheirOwnHoles)
{
    const int n = 8;
    for (const CGeoVector3d& s : kShifts) {
        SCOPED_TRACE(s.x);
        // All vertices in the region: one region, the mesh border.
        Regions all = labelled(n, s, [](int, int) { return 0; });
        ASSERT_EQ(all.outers.size(), 1u);
        ASSERT_EQ(all.holes.size(), 1u);
        EXPECT_NEAR(ringArea(all.outers[0].controlPoints()), n * n, 1e-6);
        EXPECT_TRUE(all.holes[0].empty());

        // The region everywhere but vertex (3, 3), and a lone piece at the
        // corner (8, 0), whose only triangle keeps the small corner piece.
        // Vertex (3, 3) has six triangles of area 1/2: the region loses a
        // quarter of each.
        Regions two = labelled(n, s, [](int i, int j) {
            if (i == 3 && j == 3)
                return 2;
            if (i == 8 && j == 0)
                return 0;
            return i >= 7 || j <= 1 ? 2 : 0;
        });
        ASSERT_EQ(two.outers.size(), 2u);
        // One hole list per outer, in step with the outers.
        ASSERT_EQ(two.holes.size(), two.outers.size());
        size_t withHole = 2;
        for (size_t k = 0; k < two.outers.size(); ++k) {
            const std::vector<CGeoPoint3d>& o = two.outers[k].controlPoints();
            for (const CGeoPolyline3d& h : two.holes[k])
                for (const CGeoPoint3d& p : h.controlPoints())
                    EXPECT_TRUE(inside(o, p.x, p.y)) << k;
            if (!two.holes[k].empty())
                withHole = k;
        }
        ASSERT_LT(withHole, 2u);
        ASSERT_EQ(two.holes[withHole].size(), 1u);
        const double hole = ringArea(two.holes[withHole][0].controlPoints());
        EXPECT_NEAR(hole, 6 * 0.5 / 4, 1e-6);
        // Outer minus hole is the labelled area: the 6 x 6 cells between
        // region vertices, half of each of the 12 cells along the right and
        // the bottom side, an eighth of the corner cell, less the hole.
        const double outer = ringArea(two.outers[withHole].controlPoints());
        EXPECT_NEAR(outer, 36 + 12 * 0.5 + 0.125, 1e-6);
        EXPECT_NEAR(outer - hole, 41.375, 1e-6);
        EXPECT_NEAR(ringArea(two.outers[1 - withHole].controlPoints()), 0.5 / 4, 1e-9);
    }
}

TEST(EngineBorderLabels, StripsAlongConstraintsKeepTheirHeights)
{
    CQnMeshData store;
    MeshVertex* p = store.addVertex(CGeoPoint3d(0, 0, 5), 2);
    MeshVertex* b = store.addVertex(CGeoPoint3d(4, 0, 7), 1);
    MeshVertex* c = store.addVertex(CGeoPoint3d(4, 4, 9), 1);
    MeshTriangle* t = store.addTriangle(p, b, c);
    ASSERT_NE(t, nullptr);
    CQnMeshBorder border(&store);
    border.constraints.push_back(CGeoPolyline3d({{4, -1, 0}, {4, 5, 0}}));
    std::vector<Vask::CGeoTriangle3d> pieces;
    ASSERT_TRUE(border.clipTriangleByLabels(t, pieces));
    ASSERT_EQ(pieces.size(), 2u);
    // b, c, mid(p, b) and c, mid(p, c), mid(p, b), at the corners' heights.
    EXPECT_EQ(pieces[0][0].z, 7);
    EXPECT_EQ(pieces[0][1].z, 9);
    EXPECT_EQ(pieces[0][2].z, 6);
    EXPECT_EQ(pieces[1][1].z, 7);
    // Without a constraint through b and c the triangle keeps nothing.
    border.constraints.clear();
    pieces.clear();
    EXPECT_FALSE(border.clipTriangleByLabels(t, pieces));
    EXPECT_TRUE(pieces.empty());
}

TEST(EngineBorderLabels, TheMeshBridgeLabelsVerticesNearThePoints)
{
    Vask::installInHouseMeshEngine();
    const Vask::CGeoTriangleTopology topo = grid(6, CGeoVector3d(0, 0, 0));
    Vask::CGeoMeshTinSurface3d mesh(topo, true);
    // Points a little off the vertices label them; unlabelled vertices
    // take their labels from the labelled ones.
    std::vector<Vask::CGeoVertex3d> pts;
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 6; ++i)
            pts.emplace_back(CGeoPoint3d(i + 0.004, j - 0.003, 0), i <= 3 ? 0 : 2);
    std::vector<CGeoPolyline3d> lines;
    std::vector<std::vector<CGeoPolyline3d>> groups;
    ASSERT_TRUE(mesh.getBorderLineByPts(lines, groups, pts));
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(groups.size(), 1u);
    // x from 0 to 3.5, with the diagonals' triangles cut at midpoints.
    EXPECT_NEAR(ringArea(lines[0].controlPoints()), 3.5 * 6, 1e-6);
}

TEST(EngineUbietyBridge, TheMeshAnswersPositionsAndInclusion)
{
    Vask::installInHouseMeshEngine();
    const Vask::CGeoMeshTinSolid3d big(Vask::CGeoExtents3d(0, 0, 0, 10, 10, 10));
    const Vask::CGeoMeshTinSolid3d small(Vask::CGeoExtents3d(2, 2, 2, 4, 4, 4));
    const Vask::CGeoMeshTinSolid3d across(Vask::CGeoExtents3d(8, 8, 8, 12, 12, 12));
    ASSERT_TRUE(big.isValid());
    using Vask::CGeoVector3d;
    EXPECT_EQ(big.ubietyAbout(CGeoPoint3d(5, 5, 5), CGeoVector3d(0, 0, 1)),
              Vask::GEO_UBIETY_INSIDE);
    EXPECT_EQ(big.ubietyAbout(CGeoPoint3d(15, 5, 5), CGeoVector3d(0, 0, 1)),
              Vask::GEO_UBIETY_OUTSIDE);
    EXPECT_EQ(big.ubietyAbout(CGeoPoint3d(5, 5, 10), CGeoVector3d(0, 0, 1)),
              Vask::GEO_UBIETY_ON_SURFACE_OUTWARD);
    EXPECT_EQ(big.ubietyAbout(CGeoPoint3d(5, 5, 10), CGeoVector3d(0, 0, -1)),
              Vask::GEO_UBIETY_ON_SURFACE_INWARD);
    EXPECT_EQ(Vask::CGeoMeshTinSolid3d().ubietyAbout(CGeoPoint3d(0, 0, 0), CGeoVector3d(0, 0, 1)),
              Vask::GEO_UBIETY_UNDETERMINED);
    EXPECT_TRUE(big.isInclusion(small));
    EXPECT_FALSE(big.isInclusion(across));
    EXPECT_FALSE(small.isInclusion(big));
}
