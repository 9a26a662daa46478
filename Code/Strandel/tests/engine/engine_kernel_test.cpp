// The kernel's meshes and point sets running on the engine once it is
// installed: triangulating again, swapping edges, border lines by kind and
// the boundary of a point set.
#include "CGeoMeshTrangular3d.h"
#include "CGeoPointSets.h"
#include "CGeoTriangle3d.h"
#include "MeshEngineBridge.h"
#include "../trimesh/trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vask;
using TrimeshFixtures::planArea;

namespace {

// Installs the engine for one test.
struct WithEngine {
    QmdTriMesh::CQnMeshEngine engine;
    WithEngine() { setMeshEngine(&engine); }
    ~WithEngine() { setMeshEngine(nullptr); }
};

CGeoPolyline3d square(double lo, double hi)
{
    return CGeoPolyline3d({{lo, lo, 0}, {hi, lo, 0}, {hi, hi, 0}, {lo, hi, 0}, {lo, lo, 0}});
}

} // namespace

TEST(EngineKernel, RefreshTriangulatesAgainAndKeepsItsInputs)
{
    WithEngine on;
    std::vector<CGeoPoint3d> grid;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j)
            grid.emplace_back(i, j, 0.5 * i);
    CGeoMeshTinSurface3d mesh;
    const CGeoTal engine(0, 1, 1);
    ASSERT_TRUE(mesh.refresh(square(0, 10), {square(4, 6)}, {}, grid, engine));
    // The square less the hole, with every triangle counter-clockwise.
    EXPECT_NEAR(planArea(mesh), 100.0 - 4.0, 1e-9);
    EXPECT_EQ(mesh.discretePoints().size(), grid.size());
    EXPECT_EQ(mesh.holes().size(), 1u);
    EXPECT_EQ(mesh.settings().algorithmLibrary(), 0);

    // Border lines by kind: the outer one, the hole, both.
    std::vector<CGeoPolyline3d> lines;
    ASSERT_TRUE(mesh.get(lines, eTinBoundaryOuter));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].isClosed());
    EXPECT_NEAR(std::fabs(lines[0].GetArea_Temp()), 100.0, 1e-9);
    ASSERT_TRUE(mesh.get(lines, eTinBoundaryHoles));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(std::fabs(lines[0].GetArea_Temp()), 4.0, 1e-9);
    ASSERT_TRUE(mesh.get(lines, eTinBoundaryAll));
    EXPECT_EQ(lines.size(), 2u);

    // Refusals: a library that is not offered keeps the new inputs; a
    // failed triangulation leaves the mesh without faces.
    EXPECT_FALSE(mesh.refresh(square(0, 10), {}, {}, {}, CGeoTal(1, 1, 1)));
    EXPECT_EQ(mesh.getLastError(), eMeshMethodUnsupported);
    EXPECT_TRUE(mesh.holes().empty());
    EXPECT_FALSE(mesh.refresh(CGeoPolyline3d(), {}, {}, grid, CGeoTal(2, 1, 1)));
    EXPECT_EQ(mesh.getLastError(), eMeshNoBoundary);
    EXPECT_FALSE(mesh.refresh(CGeoPolyline3d(), {}, {}, {{0, 0, 0}, {1, 1, 1}}, engine));
    EXPECT_EQ(mesh.numTriangles(), 0u);
    CGeoMeshTinSolid3d solid;
    EXPECT_FALSE(solid.refresh(square(0, 1), {}, {}, {}, engine));
    EXPECT_EQ(solid.getLastError(), eMeshInvalidTinObject);
}

TEST(EngineKernel, SwapEdgeAndPointSetBoundary)
{
    WithEngine on;
    // Two triangles on the diagonal (0,0)-(1,1) of the unit square.
    CGeoMeshTinSurface3d mesh;
    ASSERT_TRUE(mesh.set(std::vector<CGeoTriangle3d>{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                                                     {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
                         true));
    EXPECT_FALSE(mesh.swapEdge(CGeoPolyline3d({{2, 2, 0}, {3, 3, 0}})));
    EXPECT_FALSE(mesh.swapEdge(CGeoPolyline3d({{0.2, 0.8, 0}})));
    ASSERT_TRUE(mesh.swapEdge(CGeoPolyline3d({{0.2, 0.8, 0}, {0.8, 0.2, 0}})));
    std::vector<CGeoTriangle3d> tris;
    mesh.get(tris);
    ASSERT_EQ(tris.size(), 2u);
    for (const CGeoTriangle3d& t : tris) {
        // Each now has both ends of the other diagonal (1,0)-(0,1).
        int ends = 0;
        for (int k = 0; k < 3; ++k)
            ends += (t[k].x == 1 && t[k].y == 0) || (t[k].x == 0 && t[k].y == 1);
        EXPECT_EQ(ends, 2);
    }
    EXPECT_NEAR(planArea(mesh), 1.0, 1e-12);

    // The boundary of a point set: the border of its triangulation.
    std::vector<CGeoPoint3d> pts;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            pts.emplace_back(i, j, 0);
    pts.emplace_back(1.2, 0.9, 0);
    CGeoPointSets3d set(pts);
    CGeoPolyline3d border;
    ASSERT_TRUE(set.boundary(border));
    EXPECT_TRUE(border.isClosed());
    EXPECT_EQ(border.numControlPoints(), 9u); // the eight on the hull and the repeat
    EXPECT_NEAR(std::fabs(border.GetArea_Temp()), 4.0, 1e-12);
}

// With no engine installed the kernel answers on its own through the
// in-house engine: a point set's boundary, the position of points against a
// closed mesh and the inclusion of one mesh in another; a stand-in can be
// installed in its place and null brings the in-house engine back.
TEST(EngineKernel, TheKernelRunsOnTheInHouseEngineWithNoneInstalled)
{
    setMeshEngine(nullptr);
    EXPECT_NE(dynamic_cast<QmdTriMesh::CQnMeshEngine*>(&meshEngine()), nullptr);
    std::vector<CGeoPoint3d> pts{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1.2, 0}};
    CGeoPolyline3d border;
    ASSERT_TRUE(CGeoPointSets3d(pts).boundary(border));
    EXPECT_NEAR(std::fabs(border.GetArea_Temp()), 4.0, 1e-12);

    const CGeoMeshTinSolid3d box(CGeoExtents3d(0, 0, 0, 2, 2, 2));
    const CGeoMeshTinSolid3d inner(CGeoExtents3d(0.5, 0.5, 0.5, 1.5, 1.5, 1.5));
    const CGeoVector3d up(0, 0, 1);
    const struct {
        CGeoPoint3d p;
        _Geo_Ubiety_Enum expected;
    } points[] = {
        {{1, 1, 1}, GEO_UBIETY_INSIDE},
        {{3, 1, 1}, GEO_UBIETY_OUTSIDE},
        {{1, 1, -0.5}, GEO_UBIETY_OUTSIDE},
        {{1, 1, 2}, GEO_UBIETY_ON_SURFACE_OUTWARD},
    };
    for (const auto& c : points)
        EXPECT_EQ(box.ubietyAbout(c.p, up), c.expected) << c.p.x << "," << c.p.z;
    EXPECT_TRUE(box.isInclusion(inner));
    EXPECT_FALSE(inner.isInclusion(box));

    // A stand-in answers while it is installed; null restores the engine.
    CGeoMeshEngine plain;
    setMeshEngine(&plain);
    EXPECT_EQ(box.ubietyAbout(CGeoPoint3d(1, 1, 1), up), GEO_UBIETY_UNDETERMINED);
    EXPECT_FALSE(CGeoPointSets3d(pts).boundary(border));
    setMeshEngine(nullptr);
    EXPECT_EQ(box.ubietyAbout(CGeoPoint3d(1, 1, 1), up), GEO_UBIETY_INSIDE);
    installInHouseMeshEngine();
    EXPECT_EQ(&meshEngine(), dynamic_cast<QmdTriMesh::CQnMeshEngine*>(&meshEngine()));
    setMeshEngine(nullptr);
}
