// Chamber entities drawn from the project's construction database.
#include "ConstructionDb.h"
#include "ShapeLoadHost.h"
#include "VySpChamber.h"
#include "shape_test_support.h"

namespace {

class ChamberEntityTest : public ShapeTest {
protected:
    ShapeLoadHost host;
};

TEST_F(ChamberEntityTest, EveryStoredChamberBecomesAnEntity)
{
    ChamberRecord tunnel;
    tunnel.id = L"8F14E45F-CEEA-467A-9575-5A3B5E6F7D01";
    tunnel.code = L"SD-1";
    tunnel.name = L"主洞";
    tunnel.initial = L"K";
    tunnel.start = 12.5;
    for (double x : {0.0, 50.0, 100.0})
        tunnel.axis.appendControlPoint(Vask::CGeoPoint3d(x, 10.0, -30.0));
    // The profile drawn in its own x-y plane.
    for (auto p : {std::array<double, 2>{-3, 0}, {3, 0}, {3, 4}, {-3, 4}})
        tunnel.section.appendControlPoint(Vask::CGeoPoint3d(p[0], p[1], 0.5));
    ChamberRecord noAxis = tunnel;
    noAxis.id = L"8F14E45F-CEEA-467A-9575-5A3B5E6F7D02";
    noAxis.code = L"SD-2";
    noAxis.axis = Vask::CGeoPolyline3d();
    host.constructionPath = w(dir + "/Construction.db");
    ASSERT_EQ(WriteChamberRecords({tunnel, noAxis}, host.constructionPath),
              ConstructionDbStatus::kOk);

    ConstructionDbStatus status = ConstructionDbStatus::kNoPath;
    const std::vector<DbObjectId> ids = CreateChamberEntities(host, &status);
    EXPECT_EQ(status, ConstructionDbStatus::kOk);
    // The chamber without an axis has no shape to draw.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(host.findEntity(tunnel.id), ids[0]);
    VySpChamber* chamber = VySpChamber::cast(ids[0].objectPtr());
    ASSERT_NE(chamber, nullptr);
    WqArray<QnGePoint> section, axis;
    chamber->GetSectPloyGonAndPline(section, axis);
    ASSERT_EQ(section.length(), 4);
    ASSERT_EQ(axis.length(), 3);
    // Section (x, y, z) is handed over as (z, x, y).
    EXPECT_EQ(section[2].x, 0.5);
    EXPECT_EQ(section[2].y, 3.0);
    EXPECT_EQ(section[2].z, 4.0);
    EXPECT_EQ(axis[1].x, 50.0);
    EXPECT_EQ(axis[1].z, -30.0);
    EXPECT_EQ(chamber->GetEntColor(), 0xFFFFFFul);
    EXPECT_EQ(chamber->transparency(), 90);
    EXPECT_EQ(chamber->GetEntName(), CString(L"主洞"));
    EXPECT_EQ(chamber->GetEntGUID(), tunnel.id);
    EXPECT_EQ(chamber->layerId(), GetOrCreateLayer(db, CString(GeoLayers::kChambers)));

    // Without a construction database nothing is made.
    host.constructionPath = CString();
    EXPECT_TRUE(CreateChamberEntities(host, &status).empty());
    EXPECT_EQ(status, ConstructionDbStatus::kNoPath);
}

} // namespace
