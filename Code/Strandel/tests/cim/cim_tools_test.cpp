// The CIM tools on a map TIN: scaling, draping outlines onto the map, the
// failure texts, the list forms and the adapter tools.
#include "CCimToolsInterface.h"
#include "GeoMeshEngine.h"

#include "adapter_required.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vask;

namespace {

// The map: a tilted plane sampled on a grid, in the caller's units.
double mapHeight(double x, double y) { return 0.05 * x + 0.1 * y; }

std::vector<CGeoPoint3d> mapGrid(double size, int n)
{
    std::vector<CGeoPoint3d> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = size * i / n, y = size * j / n;
            pts.emplace_back(x, y, mapHeight(x, y));
        }
    return pts;
}

std::vector<CGeoPoint3d> square(double x0, double y0, double x1, double y1, double z = 0.0)
{
    return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

class CimTools : public testing::Test {
protected:
    void SetUp() override
    {
        installInHouseMeshEngine();
        m_saved = CGeoContext::gTal;
    }
    void TearDown() override
    {
        CGeoContext::gTal = m_saved;
        setMeshEngine(nullptr);
    }

private:
    CGeoTal m_saved;
};

} // namespace

TEST_F(CimTools, FreshObjectHasNoMap)
{
    CCimToolsInterface tools;
    EXPECT_FALSE(tools.isValid());
    EXPECT_EQ(tools.scaling(), 1.0);
    CGeoTriangleTopology patch;
    EXPECT_FALSE(tools.converges(square(1, 1, 2, 2), patch));
    EXPECT_EQ(tools.getLastErrorMsg(), L"");
}

TEST_F(CimTools, ScalesPlanCoordinatesOnlyAndDrapesInCallerUnits)
{
    REQUIRE_ADAPTER();
    CCimToolsInterface tools;
    tools.setScaling(2.0);
    const std::vector<CGeoPoint3d> grid = mapGrid(10, 10);
    ASSERT_TRUE(tools.setMap(grid));
    ASSERT_TRUE(tools.isValid());
    // The map points are held scaled in plan; heights are never scaled.
    ASSERT_EQ(tools.mapPoints().size(), grid.size());
    double zMax = 0.0;
    for (const CGeoPoint3d& p : tools.mapPoints()) {
        EXPECT_NEAR(p.z, mapHeight(p.x / 2, p.y / 2), 1e-12);
        zMax = std::max(zMax, p.z);
    }
    EXPECT_NEAR(zMax, mapHeight(10, 10), 1e-12);

    // A square outline on the ground: the patch lies on the map inside the
    // square, in the caller's units.
    CGeoTriangleTopology patch;
    ASSERT_TRUE(tools.converges(square(2.5, 3.5, 6.5, 7.5), patch)) << tools.getLastErrorMsg();
    ASSERT_FALSE(patch.points().empty());
    double area = 0.0;
    for (const std::vector<int>& t : patch.indexs()) {
        const CGeoPoint3d& a = patch.points()[t[0]];
        const CGeoPoint3d& b = patch.points()[t[1]];
        const CGeoPoint3d& c = patch.points()[t[2]];
        area += 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    EXPECT_NEAR(area, 16.0, 1e-6);
    for (const CGeoPoint3d& p : patch.points()) {
        EXPECT_GE(p.x, 2.5 - 1e-9);
        EXPECT_LE(p.x, 6.5 + 1e-9);
        EXPECT_GE(p.y, 3.5 - 1e-9);
        EXPECT_LE(p.y, 7.5 + 1e-9);
        EXPECT_NEAR(p.z, mapHeight(p.x, p.y), 1e-6);
    }
}

TEST_F(CimTools, OutlinesLeavingTheMapAreRefusedWithTheirCount)
{
    REQUIRE_ADAPTER();
    CCimToolsInterface tools;
    ASSERT_TRUE(tools.setMap(mapGrid(10, 10)));
    // A strip across the whole map: its wall meets the map along both long
    // sides, two lines.
    CGeoTriangleTopology patch;
    EXPECT_FALSE(tools.converges(square(-5, 4, 15, 6), patch));
    EXPECT_EQ(tools.getLastErrorMsg(), L"构网边界在地图网上的投影错误:边界线数量为2个。");
    // Beside the map: the wall does not meet it.
    EXPECT_FALSE(tools.converges(square(20, 20, 30, 30), patch));
    EXPECT_EQ(tools.getLastErrorMsg(), L"实体边界在地图上投影失败。");

    // The list form goes on after a failure and keeps the input's length;
    // a later success leaves the last failure's text.
    std::vector<std::vector<CGeoPoint3d>> solids = {square(20, 20, 30, 30), square(2, 2, 4, 4)};
    std::vector<CGeoTriangleTopology> patches(5);
    EXPECT_FALSE(tools.converges(solids, patches));
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_FALSE(patches[1].points().empty());
    EXPECT_EQ(tools.getLastErrorMsg(), L"实体边界在地图上投影失败。");
}

TEST_F(CimTools, FailedMapLeavesNoMap)
{
    REQUIRE_ADAPTER();
    CCimToolsInterface tools;
    ASSERT_TRUE(tools.setMap(mapGrid(10, 4)));
    // Two points triangulate nothing.
    EXPECT_FALSE(tools.setMap(std::vector<CGeoPoint3d>{{0, 0, 0}, {1, 1, 1}}));
    EXPECT_FALSE(tools.isValid());
    EXPECT_EQ(tools.getLastErrorMsg().rfind(L"地图构网错误:", 0), 0u);
    CGeoTriangleTopology patch;
    EXPECT_FALSE(tools.converges(square(1, 1, 2, 2), patch));
}

TEST_F(CimTools, AdapterToolsWorkOnTheirOwnMeshes)
{
    REQUIRE_ADAPTER();
    CCimToolsInterface tools;
    const CGeoPoint3d o(0, 0, 0), x(10, 0, 0), xy(10, 10, 0), y(0, 10, 0);
    const CGeoMeshTinSurface3d ground(std::vector<CGeoTriangle3d>{{o, x, xy}, {o, xy, y}}, true);
    ASSERT_TRUE(ground.isValid());
    const CGeoMeshTinSolid3d block(CGeoExtents3d(2, 3, -1, 5, 7, 1));
    ASSERT_TRUE(block.isValid());
    CGeoMeshTinSurface3d part;
    ASSERT_TRUE(tools.divide(ground, block, part));
    EXPECT_NEAR(part.area(), 12.0, 1e-9);
    std::vector<CGeoMeshTrangular3d> parts;
    ASSERT_TRUE(tools.divide(ground, std::vector<CGeoMeshTinSolid3d>{block}, parts));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NEAR(parts[0].area(), 12.0, 1e-9);
    // The tools leave the map's own text alone.
    EXPECT_EQ(tools.getLastErrorMsg(), L"");
}
