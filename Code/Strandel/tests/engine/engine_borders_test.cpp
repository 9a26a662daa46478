// Vertex thinning, closed-border normalisation, mesh borders and the calls
// the kernel's meshes make into the engine.
#include "CGeoTriangleTopology.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "MeshEngineBridge.h"
#include "VertexThinning.h"

#include <gtest/gtest.h>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace {

double signedArea(const std::vector<CGeoPoint3d>& p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return a / 2;
}

// A square of n x n unit cells, each split in two, without the cells listed
// as holes.
Vask::CGeoTriangleTopology gridTopology(int n, const std::vector<std::pair<int, int>>& holes)
{
    std::vector<CGeoPoint3d> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.emplace_back(i, j, 0.1 * i);
    std::vector<std::vector<int>> lists;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (std::find(holes.begin(), holes.end(), std::make_pair(i, j)) != holes.end())
                continue;
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            lists.push_back({a, b, c});
            lists.push_back({a, c, d});
        }
    Vask::CGeoTriangleTopology topo;
    topo.set(pts, lists);
    return topo;
}

} // namespace

TEST(EngineThinning, SparsePointList)
{
    CGeoPolyline3d out;
    const CGeoPolyline3d line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_TRUE(sparsePointList(out, line, {}, 0.0, 1e-6));
    EXPECT_EQ(out.controlPoints().size(), 3u);
    EXPECT_TRUE(sparsePointList(out, line, {}, 0.1, 1e-6));
    EXPECT_EQ(out.controlPoints().size(), 2u);
    EXPECT_TRUE(sparsePointList(out, line, {{1, 0, 0}}, 0.1, 1e-6));
    EXPECT_EQ(out.controlPoints().size(), 3u);

    const CGeoPolyline3d zigzag({{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0}});
    const struct {
        double d;
        size_t left;
    } cases[] = {{0.4, 3}, {0.5, 2}, {0.6, 2}};
    for (const auto& c : cases) {
        EXPECT_TRUE(sparsePointList(out, zigzag, {}, c.d, 1e-6));
        EXPECT_EQ(out.controlPoints().size(), c.left) << c.d;
    }
    // A closed triangle thinned below three vertices comes back unchanged.
    const CGeoPolyline3d tri({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
    EXPECT_FALSE(sparsePointList(out, tri, {}, 5.0, 1e-6));
    EXPECT_EQ(out.controlPoints().size(), 4u);
}

TEST(EngineThinning, ClosedBordersTurnCounterClockwiseFromTheirLowestCorner)
{
    int cw = -1;
    EXPECT_TRUE(isClockwise({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, cw));
    EXPECT_EQ(cw, 1);
    EXPECT_TRUE(isClockwise({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, cw));
    EXPECT_EQ(cw, 0);
    EXPECT_FALSE(isClockwise({{0, 0, 0}, {1, 0, 0}}, cw));

    CGeoPolyline3d square({{1, 1, 1}, {1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}});
    normaliseClosedBorder(square);
    const auto& p = square.controlPoints();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_TRUE(square.isClosed());
    EXPECT_TRUE(p[0].isEqualTo(CGeoPoint3d(0, 0, 0)));
    EXPECT_GT(signedArea(p), 0.0);

    CGeoPolyline3d open({{1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    normaliseClosedBorder(open);
    EXPECT_TRUE(open.controlPoints()[0].isEqualTo(CGeoPoint3d(1, 1, 0)));
}

TEST(EngineBorders, BordersOfMeshes)
{
    // One triangle: one closed border through its corners.
    {
        CQnMeshData s;
        s.addTriangle(s.addVertex({0, 0, 0}), s.addVertex({2, 0, 0}), s.addVertex({0, 2, 0}));
        CQnMeshQuery q(&s);
        q.buildBorders();
        ASSERT_EQ(q.borders().size(), 1u);
        EXPECT_EQ(q.borders()[0].controlPoints().size(), 4u);
        EXPECT_TRUE(q.borders()[0].isClosed());
    }
    // A 4 x 4 grid with one cell missing inside: outer border and hole, both
    // counter-clockwise and closed; the main border is the outer one.
    {
        CQnMeshData s;
        s.setTopology(gridTopology(4, {{1, 2}}), true, 1e-10);
        CQnMeshQuery q(&s);
        q.buildBorders();
        ASSERT_EQ(q.borders().size(), 2u);
        double areas = 0;
        for (const CGeoPolyline3d& b : q.borders()) {
            EXPECT_TRUE(b.isClosed());
            EXPECT_GT(signedArea(b.controlPoints()), 0.0);
            areas += signedArea(b.controlPoints());
        }
        EXPECT_DOUBLE_EQ(areas, 17.0);
        CGeoPolyline3d main;
        ASSERT_TRUE(q.getMainBorder(main));
        EXPECT_DOUBLE_EQ(signedArea(main.controlPoints()), 16.0);
    }
    // Two triangles touching at one vertex: two closed borders.
    {
        CQnMeshData s;
        MeshVertex* o = s.addVertex({0, 0, 0});
        s.addTriangle(o, s.addVertex({1, 0, 0}), s.addVertex({1, 1, 0}));
        s.addTriangle(o, s.addVertex({-1, 0, 0}), s.addVertex({-1, -1, 0}));
        CQnMeshQuery q(&s);
        q.buildBorders();
        ASSERT_EQ(q.borders().size(), 2u);
        for (const CGeoPolyline3d& b : q.borders())
            EXPECT_EQ(b.controlPoints().size(), 4u);
    }
    // A closed tetrahedron has no border.
    {
        CQnMeshData s;
        MeshVertex *a = s.addVertex({0, 0, 0}), *b = s.addVertex({1, 0, 0}),
                   *c = s.addVertex({0, 1, 0}), *d = s.addVertex({0, 0, 1});
        s.addTriangle(a, c, b);
        s.addTriangle(a, b, d);
        s.addTriangle(b, c, d);
        s.addTriangle(c, a, d);
        CQnMeshQuery q(&s);
        CGeoPolyline3d keep({{5, 5, 5}, {6, 6, 6}});
        EXPECT_FALSE(q.getMainBorder(keep));
        EXPECT_EQ(keep.controlPoints().size(), 2u);
    }
}

TEST(EngineBorders, LinkingBranchesAndOpenChains)
{
    // Two vertices of degree 3 joined by three paths: two paths make one
    // closed border, the third stays open.
    CQnMeshData s;
    MeshVertex* p = s.addVertex({0, 0, 0});
    MeshVertex* q = s.addVertex({4, 0, 0});
    MeshVertex* u = s.addVertex({2, 1, 0});
    MeshVertex* m = s.addVertex({2, 0, 0});
    MeshVertex* w = s.addVertex({2, -1, 0});
    std::vector<BorderEdge> edges = {{p, u}, {u, q}, {p, m}, {m, q}, {p, w}, {w, q}};
    std::vector<CGeoPolyline3d> out;
    ASSERT_TRUE(CQnMeshQuery::linkBorderEdges(edges, out));
    size_t closed = 0, open = 0;
    for (const CGeoPolyline3d& l : out)
        (l.isClosed() ? closed : open) += 1;
    EXPECT_EQ(closed, 1u);
    EXPECT_EQ(open, 1u);
    // A lone edge between two end vertices: a two-vertex polyline.
    out.clear();
    ASSERT_TRUE(CQnMeshQuery::linkBorderEdges({{p, q}}, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].controlPoints().size(), 2u);
    EXPECT_FALSE(CQnMeshQuery::linkBorderEdges({}, out));
}

TEST(EngineBridge, KernelCallsIntoTheEngine)
{
    // Border lines of a kernel topology.
    CQnMeshEngine engine;
    std::vector<CGeoPolyline3d> lines;
    EXPECT_TRUE(engine.borderLines(gridTopology(3, {{1, 1}}), lines));
    EXPECT_EQ(lines.size(), 2u);

    // The boundary of a lattice of points is its convex hull.
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            pts.emplace_back(i, j, 0);
    CGeoPolyline3d boundary;
    ASSERT_TRUE(pointSetBoundary(pts, boundary));
    EXPECT_TRUE(boundary.isClosed());
    EXPECT_DOUBLE_EQ(signedArea(boundary.controlPoints()), 81.0);

    // A mesh re-triangulated inside a boundary, then one edge swapped by a
    // line across it.
    Vask::CGeoMeshTinSurface3d mesh;
    ASSERT_TRUE(refreshMesh(mesh, CGeoPolyline3d({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), {},
                            {}, {{1, 1, 0}, {3, 2, 0}, {9, 9, 0}}));
    EXPECT_EQ(mesh.numTriangles(), 6u);
    Vask::CGeoMeshTinSurface3d two;
    ASSERT_TRUE(
        refreshMesh(two, CGeoPolyline3d(), {}, {}, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1.2, 0}}));
    ASSERT_EQ(two.numTriangles(), 2u);
    std::vector<Vask::CGeoTriangle3d> before, after;
    two.get(before);
    EXPECT_TRUE(swapMeshEdges(two, CGeoPolyline3d({{0.5, -1, 0}, {1.5, 2, 0}})));
    two.get(after);
    EXPECT_EQ(after.size(), 2u);
    EXPECT_FALSE(before[0].isCoincidenceTo(after[0]) && before[1].isCoincidenceTo(after[1]));
    EXPECT_FALSE(swapMeshEdges(two, CGeoPolyline3d({{-5, -5, 0}, {-4, -4, 0}})));
}
