// The geology model load: the version matrix of synthetic models, the item
// tree, entity properties and placement, and refusal of hostile files.
#include <pugixml.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include <dirent.h>

#include "CGeoPolyline3d.h"
#include "VyDbLayerTable.h"
#include "geo_test_support.h"
#include "vyplat/CommaLocale.h"

namespace {

class GeoLoaderTest : public GeoTest {
protected:
    CString load(const std::string& path)
    {
        GeoModelLoader loader(host);
        const CString xml = loader.LoadGeologyModel(w(path), ids);
        report = loader.Report();
        return xml;
    }
    GeoTestMesh* entity(size_t i)
    {
        // The entity the id holds (no document here to open it through).
        return dynamic_cast<GeoTestMesh*>(ids.at(i).objectPtr());
    }
    // The first entity whose display name is the text.
    GeoTestMesh* named(const CString& name)
    {
        for (size_t i = 0; i < ids.size(); ++i) {
            GeoTestMesh* m = entity(i);
            if (m && m->GetEntShowName() == name)
                return m;
        }
        return nullptr;
    }
    static pugi::xml_document parse(const CString& xml)
    {
        pugi::xml_document d;
        EXPECT_TRUE(d.load_string(u(xml).c_str()));
        return d;
    }
    static CString ext(VyDbEntity* e, const CString& group, const CString& key)
    {
        std::vector<CString> groups;
        std::vector<std::vector<CString>> keys, values;
        e->GetExtProperties(groups, keys, values);
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g] == group)
                for (size_t k = 0; k < keys[g].size(); ++k)
                    if (keys[g][k] == key)
                        return values[g][k];
        return L"<none>";
    }

    GeoTestHost host;
    std::vector<DbObjectId> ids;
    GeoLoadReport report;
};

TEST_F(GeoLoaderTest, VersionMatrixLoadsTheRightEntities)
{
    const struct {
        double version;
        bool boreholeLayers;
        int meshes, bodies, boreholes, inflow, chambers, indicators;
    } cases[] = {
        // version: bodies, terrain, boreholes (tubes below 1.185 or without
        // layers), inflow points and chambers missing their shape classes.
        {1.100, true, 13, 5, 7, 0, 0, 0}, {1.115, true, 13, 5, 7, 0, 0, 0},
        {1.144, true, 13, 5, 7, 0, 0, 0}, {1.150, true, 13, 5, 7, 0, 0, 0},
        {1.160, true, 13, 5, 7, 0, 0, 1}, {1.190, true, 14, 5, 4, 1, 0, 1},
        {1.215, true, 14, 5, 4, 1, 1, 1}, {1.215, false, 17, 5, 7, 1, 1, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path =
            model(c.version, "m" + std::to_string(n++) + ".qnqmd", c.boreholeLayers);
        host = GeoTestHost();
        host.construction = 1;
        ids.clear();
        load(path);
        SCOPED_TRACE(c.version);
        EXPECT_TRUE(report.ok) << u(report.error);
        EXPECT_EQ(report.meshEntities, c.meshes);
        EXPECT_EQ(static_cast<int>(ids.size()), c.meshes);
        EXPECT_EQ(report.entitiesByLayer[GeoLayers::kEngineering], c.bodies);
        EXPECT_EQ(report.entitiesByLayer[GeoLayers::kBoreholes], c.boreholes);
        EXPECT_EQ(report.entitiesByLayer[GeoLayers::kTerrain], 1);
        EXPECT_EQ(report.missingClasses[L"VySpInflowPoint"], c.inflow);
        EXPECT_EQ(report.missingClasses[L"VySpChamber"], c.chambers);
        EXPECT_EQ(report.sampleIndicators, c.indicators);
        EXPECT_EQ(report.routeLines, 1); // XL2 has two points only
        EXPECT_EQ(host.project,
                  c.version > 1.105 ? CString(L"KC-2026-01") : CString(L"合成地质模型"));
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(host.steps.back().step, -1);
    }
}

TEST_F(GeoLoaderTest, TreeOfTheModel)
{
    const CString xml = load(model(1.215));
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(xml.Left(38), CString(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    pugi::xml_document d = parse(xml);
    pugi::xml_node root = d.child("root");
    EXPECT_STREQ(root.attribute("Name").value(), "KC-2026-01");
    EXPECT_NE(std::string(root.attribute("ExtAttribute").value()).find("500000.000"),
              std::string::npos);
    std::vector<std::string> top;
    for (pugi::xml_node item : root.children("Item"))
        top.push_back(item.attribute("Name").value());
    EXPECT_EQ(top, (std::vector<std::string>{"勘察模型", "工程地质模型", "水文地质模型",
                                             "围岩分级模型", "构筑物模型"}));
    pugi::xml_node survey = root.child("Item");
    pugi::xml_node boreholes = survey.first_child();
    EXPECT_STREQ(boreholes.attribute("Name").value(), "钻孔");
    pugi::xml_node terrain = survey.last_child();
    EXPECT_STREQ(terrain.attribute("IsHide").value(), "1");
    EXPECT_STREQ(terrain.first_child().attribute("IsHide").value(), "1");
    // Two J1 meshes share one name group.
    pugi::xpath_node j1 = d.select_node("//Item[@Name='岩层体']/Item[@Name='J1']");
    ASSERT_TRUE(j1);
    EXPECT_EQ(std::distance(j1.node().children("Item").begin(), j1.node().children("Item").end()),
              2);
    // Every entity item names an entity by its GUID.
    int entityItems = 0;
    for (pugi::xpath_node item : d.select_nodes("//Item[@Type='Entity']")) {
        ++entityItems;
        EXPECT_TRUE(host.guids.count(w(item.node().attribute("ID").value())))
            << item.node().attribute("Name").value();
    }
    EXPECT_EQ(entityItems, 14);
    // The inflow point has no entity, so no inflow group either.
    EXPECT_FALSE(d.select_node("//Item[@Name='涌水点']"));
}

TEST_F(GeoLoaderTest, EntitiesArePlacedAtSurveyCoordinatesWithTheirProperties)
{
    load(model(1.215, "m.qnqmd", false));
    ASSERT_TRUE(report.ok);
    GeoTestMesh* q4 = named(L"粉质黏土");
    ASSERT_NE(q4, nullptr);
    QnGePoint origin(0, 0, 0);
    origin.transformBy(q4->GetVyDbShapeEntityMartix());
    EXPECT_DOUBLE_EQ(origin.x, kGeoFixtureBaseX);
    EXPECT_DOUBLE_EQ(origin.y, kGeoFixtureBaseY);
    EXPECT_EQ(q4->GetEntColor(), 3381708ul);
    EXPECT_EQ(q4->transparency(), 25); // 0.255 stored
    EXPECT_EQ(q4->GetEntNumber(), CString(L"Q4"));
    EXPECT_EQ(ext(q4, L"基本属性", L"地层编号"), CString(L"Q4"));
    EXPECT_EQ(ext(q4, L"物理性质指标", L"含水率"), CString(L"23.5"));
    EXPECT_EQ(ext(q4, L"其他", L"颜色"), CString(L"黄褐色"));
    // The label sits on the top face of the box body.
    EXPECT_DOUBLE_EQ(q4->labelPosition().z, 98.0);
    EXPECT_DOUBLE_EQ(q4->labelPosition().x, 100.0);
    // Terrain starts hidden with one property group.
    GeoTestMesh* terrain = named(L"地表地形面");
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->visibility(), WqDb::kInvisible);
    EXPECT_EQ(ext(terrain, L"地层信息", L"坡度"), CString(L"缓"));
    // Tubes: 3 strata of ZK1, collar shown at survey coordinates.
    GeoTestMesh* tube = named(L"T3"); // a tube shows its stratum code
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(ext(tube, L"钻孔信息", L"大地坐标X(m)"), CString(L"500060.000"));
    EXPECT_EQ(tube->mesh.triangles.size(), 72u);
    EXPECT_EQ(tube->GetEntColor(), 8421504ul);
}

TEST_F(GeoLoaderTest, TransparencyIsHeldToAPercentage)
{
    EXPECT_EQ(GeoTransparencyPercent(0.255), 25);
    EXPECT_EQ(GeoTransparencyPercent(30.0), 100); // files that hold percentages
    EXPECT_EQ(GeoTransparencyPercent(-0.5), 0);
    EXPECT_EQ(GeoTransparencyPercent(std::nan("")), 0);
    EXPECT_EQ(GeoTransparencyPercent(1.0), 100);
}

TEST_F(GeoLoaderTest, LongNamesAreCutAtACharacterBoundary)
{
    const std::string path = model(1.215);
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "岩";
    sql(path, "update m_Res_Lay set MeshName = '" + name +
                  "' where LayName = 'T3';"
                  "update m_Res_Mesh_Pts set MeshName = '" +
                  name +
                  "' where LayName = 'T3';"
                  "update m_res_Mesh set MeshName = '" +
                  name + "' where LayName = 'T3';");
    load(path);
    ASSERT_TRUE(report.ok);
    GeoTestMesh* t3 = nullptr;
    for (size_t i = 0; i < ids.size(); ++i)
        if (entity(i)->GetEntNumber() == CString(L"T3"))
            t3 = entity(i);
    ASSERT_NE(t3, nullptr);
    // 63 two-byte characters fit 127 bytes; no half character remains.
    EXPECT_EQ(t3->GetEntName(), CString(std::wstring(63, L'岩')));
    EXPECT_EQ(GeoCutToAnsiBytes(std::wstring(200, L'岩'), 253), CString(std::wstring(126, L'岩')));
    EXPECT_EQ(GeoCutToAnsiBytes(L"a" + std::wstring(200, L'岩'), 253),
              CString(L"a" + std::wstring(125, L'岩')));
}

TEST_F(GeoLoaderTest, HostileFilesAreRefusedAndAddNothing)
{
    const int before = db->approxNumObjects();
    const std::string good = model(1.215);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir + "/" + name, std::ios::binary) << content;
        return dir + "/" + name;
    };
    // Tables that are views over a query without end: the version table,
    // and a table read late in the load.
    const char* const endless = "as with recursive c(x) as (select 1 union all select x + 1 from "
                                "c) select x as ";
    const std::string viewVersion = model(1.215, "viewver.qnqmd");
    sql(viewVersion, std::string("drop table DbVer; create view DbVer ") + endless +
                         "CurVer, 1 as SoftVer from c where x < 0");
    const std::string viewBound = model(1.215, "viewbound.qnqmd");
    sql(viewBound, std::string("drop table m_x_Bound; create view m_x_Bound ") + endless +
                       "XH, 0 as PX, 0 as PY from c where x < 0");
    const std::string viewRoute = model(1.215, "viewroute.qnqmd");
    sql(viewRoute, std::string("drop table m_o_XianLU; create view m_o_XianLU ") + endless +
                       "XH, 'A' as XLBH, 0 as PX, 0 as PY, 0 as PZ from c where x < 0");
    const std::string newer = model(1.3, "newer.qnqmd");
    const std::string noVersion = model(1.215, "nover.qnqmd");
    sql(noVersion, "drop table DbVer");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {write("truncated.qnqmd", bytes.substr(0, bytes.size() / 2)), "损坏"},
        {write("text.qnqmd", std::string(4096, 'x')), "损坏"},
        {write("empty.qnqmd", ""), "DbVer"},
        {dir + "/missing.qnqmd", "无法打开文件"},
        {viewVersion, "“DbVer”是视图或触发器"},
        {viewBound, "“m_x_Bound”是视图或触发器"},
        {viewRoute, "“m_o_XianLU”是视图或触发器"},
        {newer, "1.300"},
        {noVersion, "缺少数据表 DbVer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        host = GeoTestHost();
        ids.clear();
        const CString xml = load(c.path);
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(xml, CString(GeoModelLoader::EmptyTreeXml()));
        ASSERT_EQ(host.messages.size(), 1u);
        const std::string message = u(host.messages[0]);
        EXPECT_NE(message.find("错误:读取地质模型文件失败"), std::string::npos) << message;
        const std::string file = c.path.substr(c.path.rfind('/') + 1);
        EXPECT_NE(message.find(file), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_TRUE(ids.empty());
        EXPECT_TRUE(host.guids.empty());
        EXPECT_TRUE(host.project.IsEmpty());
        EXPECT_EQ(db->approxNumObjects(), before);
    }
}

// A statement that runs beyond the host's budget of steps ends the load: the
// file is refused as damaged or too complex, and nothing is added.
TEST_F(GeoLoaderTest, AStatementBeyondTheStepBudgetRefusesTheModel)
{
    struct TightHost : GeoTestHost {
        int64_t sqlStepBudget() override { return 20000; }
    } tight;
    GeoFixtureOptions o;
    o.extraBodies = 1;
    o.bodyTriangles = 20000;
    const std::string path = dir + "/big.qnqmd";
    ASSERT_TRUE(WriteGeoFixture(path, o));
    const int before = db->approxNumObjects();
    GeoModelLoader loader(tight);
    const CString xml = loader.LoadGeologyModel(w(path), ids);
    EXPECT_FALSE(loader.Report().ok);
    EXPECT_EQ(xml, CString(GeoModelLoader::EmptyTreeXml()));
    ASSERT_EQ(tight.messages.size(), 1u);
    EXPECT_NE(u(tight.messages[0]).find("过于复杂"), std::string::npos) << u(tight.messages[0]);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(db->approxNumObjects(), before);
    // The same file loads with the default budget.
    GeoTestHost plain;
    GeoModelLoader again(plain);
    again.LoadGeologyModel(w(path), ids);
    EXPECT_TRUE(again.Report().ok);
    EXPECT_TRUE(plain.messages.empty());
}

// Damaged geometry leaves out only the meshes it concerns: their items stay,
// the rest of the model is added, and one warning names them all.
TEST_F(GeoLoaderTest, DamagedMeshesAreLeftOutAndNamedInOneMessage)
{
    const std::string path = model(1.215);
    sql(path,
        "update m_res_Mesh set P1ID = 2147483648 where LayName = 'J1' and MeshName = '砂岩上段';"
        "update m_res_Mesh set P2ID = -1 where LayName = 'T3';"
        "update m_Res_Mesh_Pts set PZ = 1e999 where LayName = 'Q4' and XH = 2;");
    const CString xml = load(path);
    ASSERT_TRUE(report.ok);
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string message = u(host.messages[0]);
    EXPECT_EQ(message.rfind("警告:", 0), 0u) << message;
    EXPECT_NE(message.find("model.qnqmd"), std::string::npos) << message;
    for (const char* name : {"J1 / 砂岩上段", "T3 / 灰岩", "Q4 / 粉质黏土"})
        EXPECT_NE(message.find(name), std::string::npos) << name << " in " << message;
    EXPECT_EQ(report.damagedMeshes.size(), 3u);
    // The other meshes are in; the damaged ones keep their items without
    // an entity.
    EXPECT_EQ(report.meshEntities, 14 - 3);
    EXPECT_EQ(static_cast<int>(ids.size()), 14 - 3);
    pugi::xml_document d = parse(xml);
    int entityItems = 0, withoutEntity = 0;
    for (pugi::xpath_node item : d.select_nodes("//Item[@Type='Entity']")) {
        ++entityItems;
        if (!host.guids.count(w(item.node().attribute("ID").value())))
            ++withoutEntity;
    }
    EXPECT_EQ(withoutEntity, 3);
    EXPECT_EQ(entityItems - withoutEntity, 14 - 3);
    for (size_t i = 0; i < ids.size(); ++i)
        for (const CGeDataPoint3D& p : entity(i)->mesh.points)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// A model without its project record (the table missing, or holding two
// rows) or without its triangle table loads what the rest of the file
// holds: no project name and the identity transform (the root stands as
// "未知工程", so that the model stays one item of the tree, which a project
// saves whole); mesh items without entities.
TEST_F(GeoLoaderTest, MissingTablesLeaveOutWhatTheyHold)
{
    const struct {
        const char* file;
        const char* change;
    } records[] = {
        {"nomodel.qnqmd", "drop table m_x_Model"},
        {"twomodels.qnqmd", "insert into m_x_Model select * from m_x_Model"},
    };
    CString xml;
    pugi::xml_document d;
    for (const auto& r : records) {
        SCOPED_TRACE(r.file);
        host = GeoTestHost();
        ids.clear();
        const std::string noModel = model(1.215, r.file, false);
        sql(noModel, r.change);
        xml = load(noModel);
        ASSERT_TRUE(report.ok) << u(report.error);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.project.IsEmpty());
        // The model still stands as one item of the tree.
        d = parse(xml);
        EXPECT_EQ(std::string(d.child("root").attribute("ID").value()).size(), 36u);
        EXPECT_STREQ(d.child("root").attribute("Name").value(), "未知工程");
        EXPECT_FALSE(d.child("root").attribute("ExtAttribute"));
        EXPECT_STREQ(d.child("root").child("Item").attribute("Name").value(), "勘察模型");
        EXPECT_STREQ(d.child("root").child("Item").attribute("ParentID").value(),
                     d.child("root").attribute("ID").value());
        EXPECT_EQ(report.meshEntities, 17);
        GeoTestMesh* q4 = named(L"粉质黏土");
        ASSERT_NE(q4, nullptr);
        QnGePoint origin(0, 0, 0);
        origin.transformBy(q4->GetVyDbShapeEntityMartix());
        EXPECT_DOUBLE_EQ(origin.x, 0.0);
        EXPECT_DOUBLE_EQ(origin.y, 0.0);
    }

    host = GeoTestHost();
    ids.clear();
    const std::string noMesh = model(1.215, "nomesh.qnqmd", false);
    sql(noMesh, "drop table m_res_Mesh");
    xml = load(noMesh);
    ASSERT_TRUE(report.ok) << u(report.error);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.project, CString(L"KC-2026-01"));
    // The tubes of the boreholes are built, not read.
    EXPECT_EQ(report.meshEntities, 7);
    d = parse(xml);
    EXPECT_TRUE(d.select_node("//Item[@Name='岩层体']/Item[@Name='J1']/Item[@Type='Entity']"));
    EXPECT_FALSE(named(L"粉质黏土"));
}

// Every load makes the survey layers, boreholes or not, and the layers of
// the models it reads in the order the readers take them.
TEST_F(GeoLoaderTest, LayersAreMadeInReaderOrder)
{
    auto layerNames = [&] {
        std::vector<std::string> names;
        VyDbLayerTable* table = nullptr;
        EXPECT_EQ(db->getLayerTable(table, WqDb::kForRead), Ncad::eOk);
        VyDbLayerTableIterator* it = nullptr;
        EXPECT_EQ(table->newIterator(it), Ncad::eOk);
        for (it->start(); !it->done(); it->step()) {
            VyDbLayerTableRecord* record = nullptr;
            if (it->getRecord(record, WqDb::kForRead) == Ncad::eOk && record) {
                names.push_back(vyplat::wideToUtf8(record->name()));
                record->close();
            }
        }
        delete it;
        table->close();
        return names;
    };
    const std::vector<std::string> before = layerNames();
    const std::string path = model(1.215);
    sql(path, "delete from m_o_ZK; delete from m_Res_Lay where LayType between 201 and 212");
    load(path);
    ASSERT_TRUE(report.ok);
    std::vector<std::string> added = layerNames();
    added.erase(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(before.size()));
    EXPECT_EQ(added, (std::vector<std::string>{"勘察模型", "勘察-钻孔", "勘察-地表地形面",
                                               "工程地质模型", "水文地质模型", "水文地质-涌水点",
                                               "围岩分级模型", "构筑物模型"}));
}

// A layer the user erased is made again, once, when a later load needs it.
TEST_F(GeoLoaderTest, ALayerErasedAndMadeAgainIsOneLiveLayer)
{
    const CString name(GeoLayers::kChambers);
    auto liveLayers = [&] {
        std::vector<DbObjectId> found;
        VyDbLayerTable* table = nullptr;
        EXPECT_EQ(db->getLayerTable(table, WqDb::kForRead), Ncad::eOk);
        VyDbLayerTableIterator* it = nullptr;
        EXPECT_EQ(table->newIterator(it, true, true), Ncad::eOk);
        for (it->start(); !it->done(); it->step()) {
            VyDbLayerTableRecord* record = nullptr;
            if (it->getRecord(record, WqDb::kForRead) == Ncad::eOk && record) {
                if (name == CString(record->name()))
                    found.push_back(record->objectId());
                record->close();
            }
        }
        delete it;
        table->close();
        return found;
    };
    const DbObjectId first = GetOrCreateLayer(db, name);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(GetOrCreateLayer(db, name), first);
    auto* record = dynamic_cast<VyDbLayerTableRecord*>(first.objectPtr());
    ASSERT_NE(record, nullptr);
    record->erase(1);
    EXPECT_TRUE(liveLayers().empty());

    const DbObjectId again = GetOrCreateLayer(db, name);
    ASSERT_FALSE(again.isNull());
    EXPECT_NE(again, first);
    EXPECT_EQ(GetOrCreateLayer(db, name), again);
    EXPECT_EQ(GetOrCreateLayer(db, CString(L"施工模型-硐室")), again);
    EXPECT_EQ(liveLayers(), std::vector<DbObjectId>{again});
}

// Borehole values read as SQLite converts texts: "nan" and "inf" are 0, so
// the borehole is drawn; a collar that is an infinite number leaves its
// tubes out, named, while the rest of the model loads.
TEST_F(GeoLoaderTest, BoreholeValuesConvertAsSqliteDoesAndInfiniteCollarsAreLeftOut)
{
    const std::string path = model(1.215, "holes.qnqmd", false);
    sql(path, "update m_o_ZK set ZKX = 'inf', ZKY = 'nan' where ZKBH = 'ZK3';"
              "update m_o_zk_dc set DCDSD = 'infinity' where ZKBH = 'ZK3' and DCBH = 'Q4';"
              "update m_o_ZK set ZKBG = 1e999 where ZKBH = 'ZK1';");
    load(path);
    ASSERT_TRUE(report.ok);
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string message = u(host.messages[0]);
    for (const char* name : {"ZK1 / Q4", "ZK1 / J1", "ZK1 / T3"})
        EXPECT_NE(message.find(name), std::string::npos) << name << " in " << message;
    EXPECT_EQ(report.damagedMeshes.size(), 3u);
    EXPECT_EQ(report.meshEntities, 17 - 3);
    for (size_t i = 0; i < ids.size(); ++i)
        for (const CGeDataPoint3D& p : entity(i)->mesh.points)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                << u(entity(i)->GetEntShowName());
    // ZK3 stands at the base point, its tubes around x = 0 before the
    // model transform.
    GeoTestMesh* zk3 = nullptr;
    for (size_t i = 0; i < ids.size() && !zk3; ++i)
        if (ext(entity(i), L"钻孔信息", L"钻孔编号") == CString(L"ZK3"))
            zk3 = entity(i);
    ASSERT_NE(zk3, nullptr);
    EXPECT_EQ(ext(zk3, L"钻孔信息", L"大地坐标X(m)"), CString(L"500000.000"));
    EXPECT_EQ(ext(zk3, L"钻孔信息", L"大地坐标Y(m)"), CString(L"3500000.000"));
    for (const CGeDataPoint3D& p : zk3->mesh.points)
        EXPECT_LE(std::fabs(p.x), 0.5 + 1e-9);
}

// A trigger of the project's construction database runs nothing (here it
// would read a view without end): writing the chambers fails with a message
// that says why, the file stays as it was and no chamber gets an entity;
// the rest of the model loads.
TEST_F(GeoLoaderTest, AConstructionDatabaseTriggerDoesNotRun)
{
    host.construction = 1;
    const std::string file = dir + "/Construction.db";
    host.constructionPath = w(file);
    load(model(1.190, "first.qnqmd")); // makes the database with its schema
    ASSERT_TRUE(report.ok);
    sql(file, "create view endless as with recursive c(x) as (select 1 union all select x + 1 "
              "from c) select x from c where x < 0;"
              "create trigger spin after insert on ChamberModel begin select count(*) from "
              "endless; end;");
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    host = GeoTestHost();
    host.construction = 1;
    host.constructionPath = w(file);
    ids.clear();
    load(model(1.215, "chambers.qnqmd"));
    ASSERT_TRUE(report.ok);
    EXPECT_GT(report.meshEntities, 0);
    EXPECT_EQ(report.chamberRecords, 0);
    EXPECT_EQ(report.missingClasses.count(L"VySpChamber"), 0u);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(u(host.messages[0]).find("写入施工模型数据失败"), std::string::npos);
    EXPECT_NE(u(host.messages[0]).find("过于复杂"), std::string::npos);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST_F(GeoLoaderTest, TextsAndRockGradeColoursStayInTheWorkingDatabase)
{
    const int before = db->approxNumObjects();
    // A text never written reads empty and creates nothing.
    EXPECT_TRUE(GetNamedObjectText(db, L"QnTavrel", L"QnGeo").IsEmpty());
    EXPECT_EQ(db->approxNumObjects(), before);
    ASSERT_TRUE(SetNamedObjectText(db, L"<root/>", L"QnTavrel", L"QnGeo"));
    ASSERT_TRUE(SetNamedObjectText(db, L"<root><Item/></root>", L"QnTavrel", L"QnGeo"));
    EXPECT_EQ(GetNamedObjectText(db, L"QnTavrel", L"QnGeo"), CString(L"<root><Item/></root>"));
    EXPECT_TRUE(GetNamedObjectText(db, L"QnTavrel", L"ViewPoint").IsEmpty());
    EXPECT_FALSE(SetNamedObjectText(nullptr, L"x", L"QnTavrel", L"QnGeo"));

    // The load keeps the sampling text beside it and fills the rock-grade
    // colours from the rock-class body.
    load(model(1.215));
    ASSERT_TRUE(report.ok);
    const CString sampling = GetNamedObjectText(db, L"QnTavrel", L"Sampling");
    EXPECT_EQ(sampling.Find(L"<NodeInfo><Item ID=\"含水率\">"), 38) << u(sampling);
    EXPECT_EQ(GetNamedObjectText(db, L"QnTavrel", L"QnGeo"), CString(L"<root><Item/></root>"));
    GeoTestMesh* rock = named(L"III级围岩");
    ASSERT_NE(rock, nullptr);
    ASSERT_EQ(report.rockGradeColors.size(), 1u);
    EXPECT_EQ(report.rockGradeColors.begin()->first, CString(L"III"));
    EXPECT_EQ(report.rockGradeColors.begin()->second, rock->GetEntColor());

    // Over hand-made bodies: the first body of a grade decides its colour;
    // a body on another layer or with an empty grade counts for nothing.
    DbObjectId rockLayer, otherLayer;
    {
        VyDbLayerTable* table = nullptr;
        ASSERT_EQ(db->getLayerTable(table, WqDb::kForWrite), Ncad::eOk);
        ASSERT_EQ(table->getAt(GeoLayers::kRockClass, rockLayer, false), Ncad::eOk);
        auto* record = new VyDbLayerTableRecord();
        record->setName(L"别的图层");
        ASSERT_EQ(table->add(otherLayer, record), Ncad::eOk);
        table->close();
    }
    const struct {
        DbObjectId layer;
        const wchar_t* group;
        const wchar_t* grade;
        unsigned long colour;
    } bodies[] = {
        {rockLayer, L"其他", L"IV", 0x0000FFul},    {rockLayer, L"其他", L"IV", 0x00FF00ul},
        {rockLayer, L"基本属性", L"V", 0x123456ul}, {otherLayer, L"其他", L"VI", 0xABCDEFul},
        {rockLayer, L"其他", L"", 0x111111ul},
    };
    for (const auto& b : bodies) {
        auto* e = new GeoTestMesh();
        e->setLayer(b.layer, 1, false);
        e->SetEntColor(b.colour);
        e->SetExtProperties({b.group}, {{L"岩性", L"围岩等级"}}, {{L"砂岩", b.grade}});
        DbObjectId id;
        ASSERT_EQ(db->addWqDbEntity(id, e), Ncad::eOk);
        e->close();
    }
    std::map<CString, unsigned long> colours{{L"stale", 1ul}};
    BuildRockGradeColorMap(db, colours);
    EXPECT_EQ(colours,
              (std::map<CString, unsigned long>{
                  {L"III", rock->GetEntColor()}, {L"IV", 0x0000FFul}, {L"V", 0x123456ul}}));
    BuildRockGradeColorMap(nullptr, colours);
    EXPECT_TRUE(colours.empty());
}

TEST(GeoHelpers, GroupsLabelsTubesAndTransforms)
{
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys, values;
    GroupLayerProperties({L"地层编号", L"含水率", L"颜色", L"压缩系数α0.1-0.2(1/MPa)", L"压缩系数"},
                         {L"1", L"2", L"3", L"4", L"5"}, groups, keys, values);
    EXPECT_EQ(groups, (std::vector<CString>{L"基本属性", L"物理性质指标", L"固 结", L"其他"}));
    EXPECT_EQ(keys[3], (std::vector<CString>{L"颜色", L"压缩系数α0.1-0.2(1/MPa)"}));
    EXPECT_EQ(values[2], (std::vector<CString>{L"5"}));

    // A ring (no triangle under the box centre): the top face's centre.
    GeoMeshData ring;
    ring.points = {{0, 0, 0}, {10, 0, 0}, {10, 1, 5}, {0, 1, 5}};
    ring.triangles = {{0, 1, 2}, {0, 2, 3}};
    QnGePoint p = MeshLabelPoint(ring);
    EXPECT_DOUBLE_EQ(p.x, 5.0);
    EXPECT_DOUBLE_EQ(p.z, 2.5); // hit on the sloped sheet
    GeoMeshData off;
    off.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 3}, {10, 10, 9}};
    off.triangles = {{0, 1, 2}};
    p = MeshLabelPoint(off);
    EXPECT_DOUBLE_EQ(p.z, 9.0);

    GeoMeshData tube;
    tube.points = {{1, 1, 1}};
    EXPECT_FALSE(BuildTubeMesh(tube, Vask::CGeoPolyline3d({Vask::CGeoPoint3d(0, 0, 0)}), 0.5));
    EXPECT_EQ(tube.points.size(), 1u);
    ASSERT_TRUE(BuildTubeMesh(
        tube, Vask::CGeoPolyline3d({Vask::CGeoPoint3d(0, 0, 0), Vask::CGeoPoint3d(0, 0, -5)}),
        0.5));
    EXPECT_EQ(tube.triangles.size(), 72u);
    EXPECT_EQ(tube.points.size(), 216u);
    EXPECT_DOUBLE_EQ(tube.points[1].x, 0.5);
    ASSERT_TRUE(
        BuildTubeMesh(tube,
                      Vask::CGeoPolyline3d({Vask::CGeoPoint3d(0, 0, 0), Vask::CGeoPoint3d(0, 0, -5),
                                            Vask::CGeoPoint3d(1, 0, -9)}),
                      0.5));
    EXPECT_EQ(tube.triangles.size(), 126u);

    // Offsets below 1e-10 vanish; the base point always applies.
    GeoModelInfo info;
    info.baseX = 100;
    info.baseY = 200;
    info.offsetX = 5e-11;
    info.offsetZ = 1e-9;
    QnGePoint q(1, 2, 3);
    q.transformBy(MakeGeoModelTransform(info));
    EXPECT_DOUBLE_EQ(q.x, 101.0);
    EXPECT_DOUBLE_EQ(q.y, 202.0);
    EXPECT_DOUBLE_EQ(q.z, 3.0 + 1e-9);
    EXPECT_EQ(BoreholeInfoGroupName(212), CString(L"扩展信息"));
}

} // namespace

TEST_F(GeoLoaderTest, SamplingTextIsTheSameInACommaLocale)
{
    const std::string file = model(1.215);
    load(file);
    ASSERT_TRUE(report.ok);
    const CString plain = GetNamedObjectText(db, L"QnTavrel", L"Sampling");
    // The XML library's own form of a double.
    EXPECT_NE(plain.Find(L"value=\"23.5\""), -1) << u(plain);
    EXPECT_NE(plain.Find(L"value=\"18.100000000000001\""), -1) << u(plain);
    ASSERT_TRUE(SetNamedObjectText(db, L"", L"QnTavrel", L"Sampling"));

    vyplat_testing::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed (tools/install-deps.sh)";
    host = GeoTestHost();
    ids.clear();
    load(file);
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(GetNamedObjectText(db, L"QnTavrel", L"Sampling").str(), plain.str());
}
