// The program's host of the geology load: shape-library triangle meshes in
// the working database, their normals, the GUID index the panes use, and
// inflow points and chambers.
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "FormwellModule.h"
#include "GeoShapeHost.h"
#include "OrvTesting.h"
#include "VyRxDynamicLinker.h"
#include "VySpChamber.h"
#include "VySpSitePoints.h"
#include "VySpTriMesh.h"
#include "vyplat/Text.h"
#include "shape_test_support.h"

namespace {

// The shape host as a program runs it, with what it tells the user kept.
class RecordingShapeHost : public GeoShapeHost {
public:
    void progress(int step, int, const CString&) override { steps.push_back(step); }
    void message(const CString& text, const CString&) override { messages.push_back(text); }
    void log(const CString& line) override { logged.push_back(line); }
    int configInt(const CString& section, const CString& key, int value) override
    {
        return construction && section == L"SPECIAL" && key == L"construction" ? 1 : value;
    }
    bool construction = false;
    std::vector<int> steps;
    std::vector<CString> messages, logged;
};

class GeoShapeHostTest : public ShapeTest {
protected:
    RecordingShapeHost host;
    std::vector<int>& steps = host.steps;
    std::vector<CString>& messages = host.messages;
    std::vector<CString>& log = host.logged;
};

TEST_F(GeoShapeHostTest, MeshEntitiesCarryTheMeshAndUnitNormals)
{
    // A square in the plane z = x, seen from above counter-clockwise: every
    // normal is (-1, 0, 1) / sqrt(2). The triangle naming a missing vertex
    // is left out.
    GeoMeshData square;
    square.points = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}};
    square.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 2, 9}};
    std::unique_ptr<VyDbEntity> made(MakeGeoTriMeshEntity(square));
    VySpTriMesh* m = VySpTriMesh::cast(made.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetPoint3dCount(), 4);
    EXPECT_EQ(m->GetFaceIndexCount(), 2);
    ASSERT_EQ(m->NormalArray().length(), 4);
    const double r = 1.0 / std::sqrt(2.0);
    for (int i = 0; i < 4; ++i) {
        const QnGePoint* n = m->NormalArray()[i];
        EXPECT_NEAR(n->x, -r, 1e-12);
        EXPECT_NEAR(n->y, 0.0, 1e-12);
        EXPECT_NEAR(n->z, r, 1e-12);
    }
    // Nothing to draw: no entity.
    GeoMeshData broken;
    broken.points = {{0, 0, 0}};
    broken.triangles = {{0, 0, 5}};
    EXPECT_EQ(MakeGeoTriMeshEntity(broken), nullptr);
    EXPECT_EQ(MakeGeoTriMeshEntity(GeoMeshData()), nullptr);
}

TEST_F(GeoShapeHostTest, NormalsOfTheReadMeshAreThoseOfTheEntitysOwnPointsAndTriangles)
{
    // A wavy grid at survey coordinates with degenerate triangles (each
    // pair of equal corners), a triangle naming a missing point and a point
    // no triangle uses: every normal is, to the last bit, the unit sum of
    // the area-weighted normals of the entity's own triangles around it, and
    // the unused point's is +z.
    GeoMeshData grid;
    const int side = 7;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            grid.points.push_back({512345.25 + 0.5 * c + 0.01 * r, 3456789.5 + 0.75 * r,
                                   100.0 + std::sin(0.7 * c) * std::cos(0.4 * r)});
    grid.points.push_back({512000.0, 3456000.0, 0.0});
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            const int a = r * side + c, b = a + 1, d = a + side, e = d + 1;
            grid.triangles.push_back({a, b, e});
            grid.triangles.push_back({a, e, d});
        }
    grid.triangles.push_back({3, 3, 10});
    grid.triangles.push_back({4, 11, 11});
    grid.triangles.push_back({12, 5, 12});
    grid.triangles.push_back({0, 1, 1000});
    std::unique_ptr<VyDbEntity> made(MakeGeoTriMeshEntity(grid));
    VySpTriMesh* m = VySpTriMesh::cast(made.get());
    ASSERT_NE(m, nullptr);
    const int n = m->GetPoint3dCount();
    ASSERT_EQ(n, side * side + 1);
    ASSERT_EQ(m->GetFaceIndexCount(), 2 * (side - 1) * (side - 1));
    std::vector<std::array<double, 3>> sums(n, {0.0, 0.0, 0.0});
    const auto& faces = m->FaceIndexArray();
    for (int f = 0; f < faces.length(); ++f) {
        const QnGePoint& a = *m->PointByIndex(faces[f]->a);
        const QnGePoint& b = *m->PointByIndex(faces[f]->b);
        const QnGePoint& c = *m->PointByIndex(faces[f]->c);
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        for (int k : {faces[f]->a, faces[f]->b, faces[f]->c})
            for (int i = 0; i < 3; ++i)
                sums[k][i] += w[i];
    }
    ASSERT_EQ(m->NormalArray().length(), n);
    for (int k = 0; k < n; ++k) {
        const auto& s = sums[k];
        const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        const QnGePoint& got = *m->NormalArray()[k];
        if (len == 0.0) {
            EXPECT_TRUE(got.x == 0.0 && got.y == 0.0 && got.z == 1.0) << k;
            continue;
        }
        EXPECT_TRUE(got.x == s[0] / len && got.y == s[1] / len && got.z == s[2] / len)
            << k << ": " << got.x << " " << got.y << " " << got.z;
        EXPECT_GT(got.z, 0.5) << k;
    }
    EXPECT_EQ(m->NormalArray()[side * side]->z, 1.0);
}

TEST_F(GeoShapeHostTest, ModelBecomesTriangleMeshesFoundByTheirGuids)
{
    const std::string path = model(1.215);
    std::vector<DbObjectId> ids;
    GeoModelLoader loader(host);
    const CString xml = loader.LoadGeologyModel(w(path), ids);
    const GeoLoadReport& report = loader.Report();
    ASSERT_TRUE(report.ok) << u(report.error);
    EXPECT_EQ(report.meshEntities, 14);
    // The meshes and the inflow point, a shape of its own.
    EXPECT_EQ(static_cast<int>(ids.size()), 15);
    EXPECT_EQ(report.inflowPoints, 1);
    EXPECT_TRUE(report.missingClasses.empty());
    EXPECT_TRUE(log.empty());
    VySpInflowPoint* inflow = nullptr;
    for (const auto& entry : host.guids)
        if (VySpInflowPoint* p = VySpInflowPoint::cast(entry.second.objectPtr()))
            inflow = p;
    ASSERT_NE(inflow, nullptr);
    EXPECT_DOUBLE_EQ(inflow->Radius(), 0.5);
    EXPECT_EQ(vyplat::ansiToWide(inflow->text()), std::wstring(inflow->GetEntNumber().GetString()));
    EXPECT_EQ(inflow->GetEntColor(), 0xC4620Cul);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back(), -1);
    int meshes = 0;
    for (const DbObjectId& id : ids) {
        EXPECT_EQ(host.findEntity(VyDbEntity::cast(id.objectPtr())->GetEntGUID()), id);
        VySpTriMesh* m = mesh(id);
        if (!m)
            continue;
        ++meshes;
        EXPECT_GT(m->GetFaceIndexCount(), 0);
        // Normals were computed again after the model transform.
        EXPECT_EQ(m->NormalArray().length(), m->GetPoint3dCount());
        // The points stay in model coordinates; the entity's placement puts
        // them at the project's base point.
        QnGePoint p = *m->PointByIndex(0);
        EXPECT_LT(std::fabs(p.x), 5000.0);
        p.transformBy(m->GetVyDbShapeEntityMartix());
        EXPECT_NEAR(p.x, kGeoFixtureBaseX, 5000.0);
        EXPECT_NEAR(p.y, kGeoFixtureBaseY, 5000.0);
    }
    EXPECT_EQ(meshes, 14);
    // Every entity item of the tree names an entity of the index.
    int entityItems = 0;
    for (int at = xml.Find(L"Type=\"Entity\""); at != -1; at = xml.Find(L"Type=\"Entity\"", at + 1))
        ++entityItems;
    EXPECT_EQ(entityItems, 15);
    EXPECT_TRUE(host.findEntity(L"no such GUID").isNull());
    host.clearIndex();
    EXPECT_TRUE(host.findEntity(mesh(ids[0])->GetEntGUID()).isNull());
}

TEST_F(GeoShapeHostTest, ChambersAreSweptShapesAndRefusedFilesAreReported)
{
    const std::string path = model(1.215);
    host.construction = true;
    // Through the construction database and back.
    host.constructionPath = w(dir + "/Construction.db");
    std::vector<DbObjectId> ids;
    GeoModelLoader loader(host);
    loader.LoadGeologyModel(w(path), ids);
    EXPECT_TRUE(loader.Report().ok);
    EXPECT_EQ(loader.Report().chambers, 1);
    EXPECT_TRUE(loader.Report().missingClasses.empty());
    VySpChamber* chamber = nullptr;
    for (const auto& entry : host.guids)
        if (VySpChamber* c = VySpChamber::cast(entry.second.objectPtr()))
            chamber = c;
    ASSERT_NE(chamber, nullptr);
    WqArray<QnGePoint> section, axis;
    chamber->GetSectPloyGonAndPline(section, axis);
    EXPECT_GE(section.length(), 3);
    EXPECT_GE(axis.length(), 2);
    // The outline drawn flat (z = 0) stands in the shape's YZ plane.
    for (int i = 0; i < section.length(); ++i)
        EXPECT_EQ(section[i].x, 0.0) << i;
    EXPECT_EQ(chamber->transparency(), 90);
    // A chamber without an axis is left out and said so.
    EXPECT_EQ(host.createChamber({QnGePoint(0, 0, 0), QnGePoint(1, 0, 0), QnGePoint(0, 1, 0)}, {}),
              nullptr);
    ASSERT_EQ(log.size(), 1u);

    // A file that is no model: a message naming it, nothing added.
    const std::string bad = dir + "/bad.qnqmd";
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("not a database", f);
    std::fclose(f);
    std::vector<DbObjectId> none;
    GeoModelLoader again(host);
    again.LoadGeologyModel(w(bad), none);
    EXPECT_FALSE(again.Report().ok);
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find(L"bad.qnqmd"), -1);
}

} // namespace
