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
    const std::string dropped = model(1.215, "dropped.qnqmd");
    sql(dropped, "drop table m_Res_Mesh_Pts");
    const std::string huge = model(1.215, "huge.qnqmd");
    sql(huge, "update m_res_Mesh set P1ID = 2147483648 where LayName = 'J1'");
    const std::string nan = model(1.215, "nan.qnqmd");
    sql(nan, "update m_Res_Mesh_Pts set PZ = 1e999 where LayName = 'T3' and XH = 2");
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
        {dropped, "缺少数据表 m_Res_Mesh_Pts"},
        {huge, "J1"},
        {nan, "T3"},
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

TEST_F(GeoLoaderTest, WithoutAMeshClassNothingIsAddedButTheTreeStands)
{
    host.makeMeshes = false;
    const CString xml = load(model(1.215));
    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(report.missingClasses[L"VySpTriMesh"], 14);
    EXPECT_NE(xml.Find(L"工程地质模型"), -1);
}

TEST_F(GeoLoaderTest, ChambersGoToTheConstructionDatabase)
{
    host.construction = 1;
    host.constructionPath = w(dir + "/Construction.db");
    // The axis starts at a coordinate of more than six decimals.
    const std::string path = model(1.215);
    sql(path, "update m_o_PLine set PX = 40.1234567 where PLID = 1 and XH = 0");
    load(path);
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(report.chamberRecords, 1);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/Construction.db").c_str(), &h), SQLITE_OK);
    auto count = [&](const char* q) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, q, -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_EQ(count("select count(*) from ChamberModel"), 1);
    EXPECT_EQ(count("select count(*) from ChamberData where DTYPE = 0"), 2); // collinear merged
    EXPECT_EQ(count("select count(*) from ChamberData where DTYPE = 0 and PIDX = 0 and PX = "
                    "40.123457"),
              1);
    EXPECT_EQ(count("select count(*) from ChamberProperties where INITIAL = 'DK' and START = "
                    "1250.5"),
              1);
    EXPECT_EQ(count("select count(*) from sqlite_master where type = 'table'"), 5);
    sqlite3_close(h);
    // Loading again replaces the chamber of the same layer and mesh name.
    ids.clear();
    load(model(1.215, "again.qnqmd"));
    EXPECT_EQ(report.missingClasses[L"VySpChamber"], 1);
    ASSERT_EQ(sqlite3_open((dir + "/Construction.db").c_str(), &h), SQLITE_OK);
    EXPECT_EQ(count("select count(*) from ChamberModel"), 1);
    sqlite3_close(h);
    // A model without chambers writes no record, so the chamber already in
    // the database gets no entity from it.
    ids.clear();
    load(model(1.190, "without.qnqmd"));
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(report.chamberRecords, 0);
    EXPECT_EQ(report.missingClasses.count(L"VySpChamber"), 0u);
}

TEST_F(GeoLoaderTest, SamplesAndRoutesReachTheProgram)
{
    load(model(1.215));
    ASSERT_TRUE(report.ok);
    pugi::xml_document d = parse(host.namedText(L"QnTavrel", L"Sampling"));
    pugi::xml_node item = d.child("NodeInfo").child("Item");
    EXPECT_STREQ(item.attribute("ID").value(), "含水率");
    EXPECT_FALSE(item.next_sibling("Item")); // constant 密度 left out
    EXPECT_EQ(std::distance(item.children().begin(), item.children().end()), 3);
    EXPECT_NEAR(item.child("Item").attribute("pntZ").as_double(), 101.0 - 3.0, 1e-9);
    EXPECT_NEAR(item.child("Item").attribute("pntX").as_double(), kGeoFixtureBaseX + 60, 1e-9);
    ASSERT_EQ(host.routes.size(), 1u);
    EXPECT_EQ(host.routes[0].first, CString(L"XL1"));
    EXPECT_DOUBLE_EQ(host.routes[0].second[0].x, kGeoFixtureBaseX + 10);
    // A second load appends to the indicator and moves it to the end.
    ids.clear();
    load(model(1.215, "second.qnqmd"));
    d = parse(host.namedText(L"QnTavrel", L"Sampling"));
    item = d.child("NodeInfo").child("Item");
    EXPECT_EQ(std::distance(item.children().begin(), item.children().end()), 6);
}

TEST_F(GeoLoaderTest, ConstructionDatabaseIsMadeWithoutChambersAndAForeignFileIsKept)
{
    host.construction = 1;
    const std::string file = dir + "/Construction.db";
    host.constructionPath = w(file);
    // A model before chambers: the database still gets its schema.
    load(model(1.190));
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(report.chamberRecords, 0);
    EXPECT_TRUE(host.messages.empty());
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto names = [&](const char* type) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "select name from sqlite_master where type = ? order by name", -1,
                           &st, nullptr);
        sqlite3_bind_text(st, 1, type, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(names("table"), (std::vector<std::string>{"BaseInfo", "ChamberData", "ChamberModel",
                                                        "ChamberProgress", "ChamberProperties"}));
    EXPECT_EQ(names("index"), (std::vector<std::string>{"ChamberModel_I", "ChamberProgress_I"}));
    sqlite3_close(h);

    // A file in its place that is no database is neither used nor
    // overwritten; its chamber gets no entity.
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "not a database, but somebody's notes";
    }
    host = GeoTestHost();
    host.construction = 1;
    host.constructionPath = w(file);
    ids.clear();
    load(model(1.215, "chambers.qnqmd"));
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(report.chamberRecords, 0);
    EXPECT_EQ(report.missingClasses[L"VySpChamber"], 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], CString(L"提示:打开施工进度模型数据文件失败"));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "not a database, but somebody's notes");
    // No temporary file is left beside it.
    std::vector<std::string> beside;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d))
            if (std::string(entry->d_name).rfind("Construction", 0) == 0)
                beside.push_back(entry->d_name);
        closedir(d);
    }
    EXPECT_EQ(beside, (std::vector<std::string>{"Construction.db"}));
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
    ASSERT_EQ(host.rockGradeColors.size(), 1u);
    EXPECT_EQ(host.rockGradeColors.begin()->first, CString(L"III"));
    EXPECT_EQ(host.rockGradeColors.begin()->second, rock->GetEntColor());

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
