// The program's host of the geology load: shape-library triangle meshes in
// the working database, their normals, the GUID index the panes use, and
// inflow points and chambers.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ConstructionDb.h"
#include "FormwellModule.h"
#include "ShapeLoadHost.h"
#include "OrvTesting.h"
#include "VyRxDynamicLinker.h"
#include "VySpChamber.h"
#include "VySpSitePoints.h"
#include "VyDbLayerTable.h"
#include "VyRxClass.h"
#include "VySpTriMesh.h"
#include "vyplat/Text.h"
#include "shape_test_support.h"

namespace {

// The shape host as a program runs it, with what it tells the user kept.
class RecordingShapeHost : public ShapeLoadHost {
public:
    int64_t sqlStepBudget() override
    {
        return stepBudget > 0 ? stepBudget : ShapeLoadHost::sqlStepBudget();
    }
    int64_t stepBudget = 0;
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

// The same host with the readers on a thread beside the test's, which
// makes the entities as they are staged; it can stop the load at the
// reader's n-th question.
class BesideShapeHost : public RecordingShapeHost {
public:
    bool offersThreadBeside() const override { return true; }
    void runBeside(const std::function<void()>& work, const std::function<void()>& turn) override
    {
        std::atomic<bool> done{false};
        std::thread reader([&] {
            work();
            done = true;
        });
        while (!done) {
            turn();
            ++turns;
            std::this_thread::yield();
        }
        reader.join();
    }
    bool cancelRequested() override { return stopAt >= 0 && ++asked >= stopAt; }
    int stopAt = -1;
    std::atomic<int> asked{0};
    int turns = 0;
};

class GeoShapeLoadTest : public ShapeTest {
protected:
    RecordingShapeHost host;
    std::vector<int>& steps = host.steps;
    std::vector<CString>& messages = host.messages;
    std::vector<CString>& log = host.logged;
};

TEST_F(GeoShapeLoadTest, MeshEntitiesCarryTheMeshAndUnitNormals)
{
    // A square in the plane z = x, seen from above counter-clockwise: every
    // normal is (-1, 0, 1) / sqrt(2). The triangle naming a missing vertex
    // is left out.
    GeoMeshData square;
    square.points = {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}};
    square.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 2, 9}};
    std::unique_ptr<VyDbEntity> made(MakeTriMeshEntity(square));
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
    EXPECT_EQ(MakeTriMeshEntity(broken), nullptr);
    EXPECT_EQ(MakeTriMeshEntity(GeoMeshData()), nullptr);
}

TEST_F(GeoShapeLoadTest, NormalsOfTheReadMeshAreThoseOfTheEntitysOwnPointsAndTriangles)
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
    std::unique_ptr<VyDbEntity> made(MakeTriMeshEntity(grid));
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

TEST_F(GeoShapeLoadTest, ModelBecomesTriangleMeshesFoundByTheirGuids)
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

TEST_F(GeoShapeLoadTest, ChambersAreSweptShapesAndRefusedFilesAreReported)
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
    ChamberRecord noAxis;
    for (auto p : {std::array<double, 2>{0, 0}, {1, 0}, {0, 1}})
        noAxis.section.appendControlPoint(Vask::CGeoPoint3d(p[0], p[1], 0.0));
    EXPECT_EQ(MakeChamberEntity(host, noAxis), nullptr);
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

namespace {

// A load as text: the item tree with its GUIDs numbered in the order they
// appear, then every new entity in list order with its class, layer, GUID
// number, names, colour, transparency, visibility, label, properties,
// points, triangles and normals (17 digits).
std::string utf(const CString& s) { return vyplat::wideToUtf8(s.GetString()); }

std::string describeLoad(const CString& xml, const std::vector<DbObjectId>& ids)
{
    std::string tree = vyplat::wideToUtf8(xml.GetString());
    std::map<std::string, int> numbers;
    const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::string numbered;
    std::sregex_iterator it(tree.begin(), tree.end(), guid), end;
    size_t at = 0;
    for (; it != end; ++it) {
        numbered += tree.substr(at, size_t(it->position()) - at);
        const auto n = numbers.emplace(it->str(), int(numbers.size())).first->second;
        numbered += "#" + std::to_string(n);
        at = size_t(it->position() + it->length());
    }
    numbered += tree.substr(at);
    std::string out = numbered + "\n";
    char line[160];
    for (const DbObjectId& id : ids) {
        VyDbEntity* e = VyDbEntity::cast(id.objectPtr());
        if (!e) {
            out += "no entity\n";
            continue;
        }
        CString g, number, name, show, type;
        e->GetBaseProperties(g, number, name, show, type);
        const auto n = numbers.find(vyplat::wideToUtf8(g.GetString()));
        auto* layer = VyDbLayerTableRecord::cast(e->layerId().objectPtr());
        out += vyplat::wideToUtf8(e->isA()->name()) + " layer " +
               (layer && layer->name() ? vyplat::wideToUtf8(layer->name()) : "?") + " guid " +
               (n == numbers.end() ? "?" : std::to_string(n->second)) + " " + utf(number) + "/" +
               utf(name) + "/" + utf(show) + "/" + utf(type);
        std::snprintf(line, sizeof line, " colour %lx transparency %u visibility %u\n",
                      e->GetEntColor(), unsigned(e->transparency()), unsigned(e->visibility()));
        out += line;
        CString label, font;
        QnGePoint where;
        unsigned long colour = 0;
        bool shown = false;
        double size = 0;
        int weight = 0;
        bool bold = false;
        double angle = 0, scale = 0;
        e->GetEntLable(label, where, colour, shown, size, weight, font, bold, angle, scale);
        std::snprintf(line, sizeof line, " label %.17g %.17g %.17g %lx %d %.17g\n", where.x,
                      where.y, where.z, colour, int(shown), size);
        out += " " + utf(label) + line;
        std::vector<CString> groups;
        std::vector<std::vector<CString>> keys, values;
        e->GetExtProperties(groups, keys, values);
        for (size_t k = 0; k < groups.size(); ++k) {
            out += " [" + utf(groups[k]) + "]";
            for (size_t j = 0; j < keys[k].size(); ++j)
                out +=
                    " " + utf(keys[k][j]) + "=" + (j < values[k].size() ? utf(values[k][j]) : "");
            out += "\n";
        }
        if (VySpTriMesh* m = VySpTriMesh::cast(e)) {
            auto points = [&](const VySpTriMesh::PointArray_t& list, const char* what) {
                for (int i = 0; i < list.length(); ++i) {
                    std::snprintf(line, sizeof line, " %s %.17g %.17g %.17g\n", what, list[i]->x,
                                  list[i]->y, list[i]->z);
                    out += line;
                }
            };
            points(m->PointArray(), "p");
            points(m->NormalArray(), "n");
            const auto& faces = m->FaceIndexArray();
            for (int i = 0; i < faces.length(); ++i) {
                std::snprintf(line, sizeof line, " t %d %d %d\n", faces[i]->a, faces[i]->b,
                              faces[i]->c);
                out += line;
            }
            const QnGeMatrix placed = m->GetVyDbShapeEntityMartix();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    std::snprintf(line, sizeof line, " %.17g", placed(r, c));
                    out += line;
                }
            out += "\n";
        }
    }
    return out;
}

} // namespace

// With the readers on a thread beside the load's (and the bodies' meshes
// read on two connections), the load makes the same model as on one thread:
// the same tree, and the same entities in the same order with the same
// names, looks, properties, placement, points and normals (boreholes as
// layer meshes and as strata tubes, the inflow point, chambers); a damaged
// body is left out and named alike, a damaged file refused alike.
TEST_F(GeoShapeLoadTest, ReadersBesideTheLoadsThreadMakeTheSameModel)
{
    struct Case {
        const char* name;
        bool boreholeLayers;
        bool construction;
        bool damagedMesh;
        bool endlessView;
    };
    for (const Case& c : {Case{"layer boreholes", true, false, false, false},
                          Case{"strata tubes", false, true, false, false},
                          Case{"damaged body", true, false, true, false},
                          Case{"damaged file", true, false, false, true}}) {
        const std::string path = dir + "/" + c.name + ".qnqmd";
        GeoFixtureOptions options;
        options.boreholeLayers = c.boreholeLayers;
        options.damagedMesh = c.damagedMesh;
        options.endlessView = c.endlessView;
        // Bodies enough for both connections to read some.
        options.extraBodies = 6;
        options.bodyTriangles = 2000;
        std::string error;
        ASSERT_TRUE(WriteGeoFixture(path, options, &error)) << error;
        auto load = [&](RecordingShapeHost& h, GeoLoadReport& report) {
            auto* fresh = new VyDbDatabase(true);
            dbHostApplicationServices()->setWorkingDatabase(fresh);
            h.construction = c.construction;
            std::vector<DbObjectId> ids;
            GeoModelLoader loader(h);
            const CString xml = loader.LoadGeologyModel(w(path), ids);
            report = loader.Report();
            const std::string text = describeLoad(xml, ids);
            dbHostApplicationServices()->setWorkingDatabase(db);
            delete fresh;
            return text;
        };
        RecordingShapeHost alone;
        BesideShapeHost beside;
        GeoLoadReport aloneReport, besideReport;
        // A file whose outline table never ends runs each statement to its
        // budget: a small one keeps the test short.
        if (c.endlessView)
            alone.stepBudget = beside.stepBudget = 200000;
        const std::string one = load(alone, aloneReport);
        const std::string two = load(beside, besideReport);
        if (c.endlessView) {
            EXPECT_FALSE(besideReport.ok) << c.name;
            EXPECT_FALSE(aloneReport.ok) << c.name;
            EXPECT_EQ(u(besideReport.error), u(aloneReport.error)) << c.name;
            EXPECT_EQ(beside.messages, alone.messages) << c.name;
            EXPECT_TRUE(one == two) << c.name;
            continue;
        }
        ASSERT_TRUE(besideReport.ok) << c.name << ": " << u(besideReport.error);
        EXPECT_EQ(besideReport.damagedMeshes, aloneReport.damagedMeshes) << c.name;
        EXPECT_EQ(besideReport.damagedMeshes.size(), c.damagedMesh ? 1u : 0u) << c.name;
        EXPECT_GT(beside.turns, 0) << c.name;
        EXPECT_GT(besideReport.meshEntities, 10) << c.name;
        EXPECT_EQ(besideReport.meshEntities, aloneReport.meshEntities) << c.name;
        EXPECT_EQ(besideReport.inflowPoints, aloneReport.inflowPoints) << c.name;
        EXPECT_EQ(besideReport.chambers, aloneReport.chambers) << c.name;
        EXPECT_EQ(besideReport.entitiesByLayer, aloneReport.entitiesByLayer) << c.name;
        EXPECT_TRUE(besideReport.missingClasses.empty()) << c.name;
        EXPECT_EQ(beside.steps, alone.steps) << c.name;
        EXPECT_EQ(beside.messages, alone.messages) << c.name;
        EXPECT_TRUE(one == two) << c.name << ": one thread\n"
                                << one.substr(0, 3000) << "\nbeside\n"
                                << two.substr(0, 3000);
    }
}

// A load stopped while its readers run beside adds nothing, says nothing
// and ends its progress.
TEST_F(GeoShapeLoadTest, ALoadStoppedBesideAddsNothing)
{
    const std::string path = model(1.215);
    for (int stopAt : {1, 3, 6}) {
        BesideShapeHost h;
        h.stopAt = stopAt;
        std::vector<DbObjectId> ids;
        GeoModelLoader loader(h);
        const CString xml = loader.LoadGeologyModel(w(path), ids);
        const GeoLoadReport& report = loader.Report();
        EXPECT_TRUE(report.cancelled) << stopAt;
        EXPECT_FALSE(report.ok) << stopAt;
        EXPECT_TRUE(ids.empty()) << stopAt;
        EXPECT_EQ(xml, CString(GeoModelLoader::EmptyTreeXml())) << stopAt;
        EXPECT_TRUE(h.messages.empty()) << stopAt;
        EXPECT_TRUE(h.guids.empty()) << stopAt;
        ASSERT_FALSE(h.steps.empty()) << stopAt;
        EXPECT_EQ(h.steps.back(), -1) << stopAt;
        DbObjectIdArray all;
        vyedDbGet(all);
        EXPECT_EQ(all.length(), 0) << stopAt;
    }
}

// Refining a placed mesh keeps the normals it was made with, which are
// those of its own points (the placement moves no point), and gives a mesh
// without normals its normals.
TEST_F(GeoShapeLoadTest, RefiningKeepsTheNormalsOfTheMeshsOwnPointsAndMakesMissingOnes)
{
    GeoMeshData wave;
    const int side = 12;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i)
            wave.points.push_back({500000.0 + i, 3500000.0 + j, std::sin(0.7 * i) * std::cos(j)});
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int a = j * (side + 1) + i;
            wave.triangles.push_back({a, a + 1, a + side + 2});
            wave.triangles.push_back({a, a + side + 2, a + side + 1});
        }
    QnGeMatrix turn;
    turn.setToRotation(0.6, QnGeVector(0, 0, 1), QnGePoint(0, 0, 0));
    auto normalsOf = [](VySpTriMesh* m) {
        std::vector<std::array<double, 3>> out;
        for (int i = 0; i < m->NormalArray().length(); ++i)
            out.push_back({m->NormalArray()[i]->x, m->NormalArray()[i]->y, m->NormalArray()[i]->z});
        return out;
    };
    for (const bool withNormals : {true, false}) {
        VyDbEntity* made = MakeTriMeshEntity(wave);
        VySpTriMesh* m = VySpTriMesh::cast(made);
        ASSERT_NE(m, nullptr);
        const auto before = normalsOf(m);
        ASSERT_EQ(before.size(), wave.points.size());
        if (!withNormals)
            m->NormalIndexArray(WqArray<QnGePoint>());
        made->transformBy(turn);
        DbObjectId id;
        ASSERT_EQ(db->addWqDbEntity(id, made), Ncad::eOk);
        made->close();
        host.refineEntity(id);
        // Bit for bit: made again from the same points, or kept.
        EXPECT_EQ(normalsOf(mesh(id)), before) << withNormals;
        EXPECT_EQ(mesh(id)->PointByIndex(0)->x, 500000.0) << withNormals;
    }
}
