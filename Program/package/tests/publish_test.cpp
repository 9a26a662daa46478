/*
 * Publishes small packages from made-up entities and reads them back to check what was stored.
 * Each test fills a fake entity source, passes an item tree as XML to one of the two publishing
 * functions, and compares the outcome with the package's JSON members, its SQLite property
 * database and its decoded meshes. A fixture owns a temporary folder, the source, the recorded
 * progress and the last message, so these carry over between publications within one test. Helpers
 * unpack the package again for every member they read and therefore see the state of the latest
 * publication. A separate Python script can examine the same package without using the C++ reader.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "PackagePublish.h"
#include "ViewPointRecord.h"
#include "vyplat/CommaLocale.h"
#include "vyplat/Folders.h"
#include "vyplat/Text.h"

namespace {

// Answers the publisher from memory. Tests fill the public fields before publishing; an id that is
// in the tree but not in the map plays the part of an entity that no longer exists.
class FakeSource : public PublishSource {
public:
    std::map<std::wstring, PublishedEntity> entities;
    bool entity(const std::wstring& guid, PublishedEntity& out) override
    {
        const auto it = entities.find(guid);
        if (it == entities.end())
            return false;
        // Hands out a copy, so whatever the publisher does to it leaves the stored entity
        // unchanged for a second publication or a later comparison.
        out = it->second;
        return true;
    }
    // Lower corner first, then upper corner: {100, 200, 0, 300, 400, 50} spans x 100 to 300, y 200
    // to 400 and z 0 to 50.
    std::array<double, 6> model{};
    bool haveModel = true;
    bool modelBounds(std::array<double, 6>& bounds) override
    {
        // The bounds are filled in even when the answer is false, so a caller has to go by the
        // return value and not by the numbers.
        bounds = model;
        return haveModel;
    }
    bool captureView(ViewPointRecord& record) override
    {
        record.Org.x = 1.0;
        return true;
    }
};

// A strip of `triangles` triangles at survey coordinates.
PublishedEntity strip(const std::string& guid, size_t triangles, double x)
{
    PublishedEntity e;
    e.name = guid + "-name";
    e.geometry.guid = guid;
    e.geometry.typeCode = "S";
    PackageTriMesh mesh;
    // A strip of n triangles needs n + 2 vertices, laid in a zigzag: i / 2 is an integer division
    // that advances x every second vertex, while i % 2 switches y. For x = 0 the first four are
    // (0, 0), (0, 1), (1, 0) and (1, 1), with y counted from 3500000.
    for (size_t i = 0; i < triangles + 2; ++i) {
        mesh.vertices.insert(mesh.vertices.end(),
                             {x + double(i / 2), 3500000.0 + double(i % 2), 100.0});
    }
    // Neighbouring triangles share two vertices, as in 0 1 2 and then 1 2 3, so the winding
    // alternates from face to face.
    for (uint32_t i = 0; i < triangles; ++i)
        mesh.faces.insert(mesh.faces.end(), {i, i + 1, i + 2});
    e.geometry.meshes.push_back(mesh);
    return e;
}

// Gives each test a fresh folder and source. GoogleTest builds a new fixture object per test, so
// nothing recorded here reaches another test.
struct PublishCase : public ::testing::Test {
    void SetUp() override
    {
        folder = vyplat::makeUniqueFolder(L"/tmp/pubtest");
        // The check has to come before the slash is added. A fatal failure leaves SetUp at once
        // but TearDown still runs, and with the slash already appended to an empty name it would
        // be told to remove "/".
        ASSERT_FALSE(folder.empty());
        folder += L"/";
    }
    void TearDown() override { vyplat::removeFolderTree(folder); }

    PublishResult publish(const std::wstring& tree, const std::wstring& views = std::wstring())
    {
        // Only the steps are cleared; the total, the last text and the message keep their values
        // until the publisher writes them again.
        steps.clear();
        return PublishVnpFile(
            tree, views, folder + L"p.vnp", source,
            [this](int step, int total, const std::wstring& text) {
                steps.push_back(step);
                totals = total;
                // The closing call comes with step -1. Its text is ignored so that lastText still
                // holds the text of the last real step.
                lastText = step >= 0 ? text : lastText;
            },
            message);
    }

    // A member file of a package as it is stored.
    std::string memberBytes(const char* name, const std::wstring& package = L"p.vnp")
    {
        // The status of the read is not looked at here: a package or member that cannot be opened
        // ends as an empty string, which callers have to tell apart from real content.
        CqnPublishVNP reader(folder + package, 1);
        reader.ReadPackage();
        std::string bytes;
        FILE* f = std::fopen((vyplat::wideToUtf8(reader.workFolder) + name).c_str(), "rb");
        if (f) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                bytes.append(buffer, n);
            std::fclose(f);
        }
        return bytes;
    }

    Json::Value member(const char* name)
    {
        Json::Value root;
        // The stored bytes are converted to UTF-8 before parsing, because the tests compare with
        // UTF-8 literals. The parser's answer is dropped, so tests check sizes before they index
        // into the result.
        Json::Reader().parse(vyplat::wideToUtf8(vyplat::ansiToWide(memberBytes(name))), root);
        return root;
    }

    bool checked()
    {
        // Probes for the interpreter first, so a machine without it skips the independent check
        // with a printed note and does not fail every test that asks for it.
        if (std::system("/usr/bin/python3 -c 'import zipfile' 2>/dev/null") != 0) {
            std::printf("python3 is not installed: the package was not checked independently\n");
            return true;
        }
        // The single quotes keep each path one shell argument. The script's exit status decides:
        // only 0 counts as a pass.
        const std::string command = "/usr/bin/python3 '" + std::string(PACKAGE_CHECKER) + "' '" +
                                    vyplat::wideToUtf8(folder) + "p.vnp'";
        return std::system(command.c_str()) == 0;
    }

    std::wstring folder;
    FakeSource source;
    std::vector<int> steps;
    int totals = 0;
    std::wstring lastText, message;
};

} // namespace

TEST_F(PublishCase, NodeWithEntitiesBecomesOneGroupAndOneTreeNode)
{
    source.entities[L"E1"] = strip("E1", 4, 500000);
    source.entities[L"E2"] = strip("E2", 4, 500010);
    // A value containing a quote and a property without a name: neither may keep the package from
    // being published.
    source.entities[L"E2"].properties = {{"基本", {{"名称", "A'B"}, {"", "skipped"}}}};
    source.entities[L"E3"] = strip("E3", 4, 500020);
    source.entities[L"E3"].visible = false;
    // Of the four entity items, E1 and E2 can be stored, E3 is invisible and E9 is unknown to the
    // source. All four still count towards the progress total.
    const std::wstring tree = LR"(<root Name="工程一"><Item ID="N1" Name="A" Type="Node">
        <Item ID="E1" ParentID="N1" Type="Entity"/><Item ID="E2" ParentID="N1" Type="Entity"/>
        <Item ID="E3" ParentID="N1" Type="Entity"/><Item ID="E9" ParentID="N1" Type="Entity"/></Item></root>)";
    ASSERT_EQ(publish(tree), PublishResult::ePublished) << vyplat::wideToUtf8(message);
    EXPECT_TRUE(checked());
    // Progress: the node and its four entity items; the last prepared step
    // stays below 100 %, then the package's name, then the end.
    EXPECT_EQ(totals, 5);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, -1}));
    EXPECT_EQ(lastText, L"正在发布文件：p.vnp");

    const Json::Value elements = member("ElementsTree/ElementsTree.json");
    ASSERT_EQ(elements["Cid"].size(), 1u);
    const Json::Value& node = elements["Cid"][0];
    EXPECT_EQ(node["Id"].asString(), "N1");
    EXPECT_EQ(node["IsE"].asInt(), 0);
    ASSERT_EQ(node["Cid"].size(), 2u); // the invisible and the missing entity are left out
    EXPECT_EQ(node["Cid"][1]["Id"].asString(), "E2");
    EXPECT_EQ(node["Cid"][1]["IsE"].asInt(), 1);
    const Json::Value groups = member("Elements/GeometryMetadata.json");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]["Gfn"].asString(), "0");
    EXPECT_EQ(groups[0]["Cdn"].asString(), "0");
    EXPECT_EQ(groups[0]["Group"][0]["Eles"].size(), 2u);
    EXPECT_EQ(member("BaseInfo.json")["name"].asString(), "工程一");
}

TEST_F(PublishCase, GeometryFilesCloseAfterTheLimitWithoutAnEmptyTrailingGroup)
{
    // 36 000 triangles estimate 48 bytes each: two pass the limit together.
    for (const wchar_t* id : {L"E1", L"E2", L"E3"})
        source.entities[id] = strip(vyplat::wideToUtf8(id), 36000, 500000);
    const std::wstring three =
        LR"(<root><Item ID="N" Name="A" Type="Node"><Item ID="E1" ParentID="N" Type="Entity"/>
        <Item ID="E2" ParentID="N" Type="Entity"/><Item ID="E3" ParentID="N" Type="Entity"/></Item></root>)";
    ASSERT_EQ(publish(three), PublishResult::ePublished);
    Json::Value groups = member("Elements/GeometryMetadata.json");
    ASSERT_EQ(groups.size(), 2u);
    // One entity is estimated at 36000 * 48 = 1728000 bytes and stays under the limit; the second
    // brings the file to 3456000 and closes it. E3 therefore opens the next group.
    EXPECT_EQ(groups[0]["Group"][0]["Eles"].size(), 2u);
    EXPECT_EQ(groups[1]["Gfn"].asString(), "1");
    EXPECT_TRUE(groups[1]["Group"][0]["Eles"][0]["Subcid"].isMember("1-0-0"));
    EXPECT_TRUE(checked());
    // The last entity passes the limit: no group without its file.
    const std::wstring two =
        LR"(<root><Item ID="N" Name="A" Type="Node"><Item ID="E1" ParentID="N" Type="Entity"/>
        <Item ID="E2" ParentID="N" Type="Entity"/></Item></root>)";
    // Publishes over the package of three entities. Finding one group afterwards also shows that
    // the old content was replaced and not added to.
    ASSERT_EQ(publish(two), PublishResult::ePublished);
    EXPECT_EQ(member("Elements/GeometryMetadata.json").size(), 1u);
    EXPECT_TRUE(checked());
}

TEST_F(PublishCase, ViewpointsOfOneNameKeepTheirOwnCameraFiles)
{
    source.entities[L"E1"] = strip("E1", 2, 0);
    const std::wstring tree =
        LR"(<root><Item ID="N" Name="A" Type="Node"><Item ID="E1" ParentID="N" Type="Entity"/></Item></root>)";
    ViewPointRecord a, b;
    // Equal names containing a slash test two rules at once: the slash becomes an underscore in
    // the file name, and the second file gets " (2)". The name shown in the database stays as
    // given.
    a.name = b.name = L"视点/一";
    a.Org.x = 5;
    b.Org.x = 6;
    const std::wstring views =
        L"<exchange><viewpoints>" + a.ToXml() + b.ToXml() + L"</viewpoints></exchange>";
    ASSERT_EQ(publish(tree, views), PublishResult::ePublished);
    CqnPublishVNP reader(folder + L"p.vnp", 1);
    ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(vyplat::wideToUtf8(reader.propertyDbPath).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select Name, JsonfileName, IsDefault from ViewPoint", -1, &s,
                                 nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    // SQLite's text pointers are valid only until the next step, so every row is copied into a
    // string straight away.
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + "|" +
                       reinterpret_cast<const char*>(sqlite3_column_text(s, 1)) + "|" +
                       std::to_string(sqlite3_column_int(s, 2)));
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has an open statement.
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"视点/一|视点_一|0", "视点/一|视点_一 (2)|0",
                                              "默认视点|默认视点|1"}));
    EXPECT_EQ(vyplat::listFolder(reader.cameraFolder).size(), 3u);
    EXPECT_TRUE(checked());
}

TEST_F(PublishCase, NothingToPublishAndFailuresAreReported)
{
    // Pairs a tree with its expected result. Only the malformed text counts as a bad tree; a wrong
    // root, or a tree that yields no stored entity, is merely nothing to publish.
    struct Case {
        std::wstring tree;
        PublishResult result;
    } cases[] = {
        {L"", PublishResult::eNothingToPublish},
        {L"<root", PublishResult::eBadItemTree},
        {L"<other><Item ID='N' Name='A' Type='Node'/></other>", PublishResult::eNothingToPublish},
        {L"<root><Item ID='N' Type='Node'/></root>", PublishResult::eNothingToPublish},
        // Counted, but no entity stored: no package.
        {L"<root><Item ID='N' Name='A' Type='Node'><Item ID='X' ParentID='N' "
         L"Type='Entity'/></Item></root>",
         PublishResult::eNothingToPublish},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(publish(c.tree), c.result) << vyplat::wideToUtf8(c.tree);
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(vyplat::pathExists(folder + L"p.vnp"));
    }
    // A package where nothing can be written.
    source.entities[L"E1"] = strip("E1", 2, 0);
    // The target's folder does not exist, so the tree and entity are valid and only the writing
    // can fail. The null progress callback is accepted as well.
    PublishResult result = PublishVnpFile(
        LR"(<root><Item ID="N" Name="A" Type="Node"><Item ID="E1" ParentID="N" Type="Entity"/></Item></root>)",
        L"", folder + L"missing/p.vnp", source, nullptr, message);
    EXPECT_EQ(result, PublishResult::eFailed);
    EXPECT_FALSE(message.empty());
    // Looks at the whole folder and not just the target, so a temporary file left behind by this
    // or an earlier case would show up.
    EXPECT_EQ(vyplat::listFolder(folder).size(), 0u);
}

TEST_F(PublishCase, LayerPackageIsRelativeToTheModelCentre)
{
    // The centre is (100 + 300) / 2 = 200 and (200 + 400) / 2 = 300. Height is not centred: the
    // expected base level is 0, not the middle value 25.
    source.model = {100, 200, 0, 300, 400, 50};
    PublishedEntity wall = strip("W", 4, 150);
    wall.hasBounds = true;
    // These bounds deliberately disagree with the strip, whose y values lie near 3500000. The box
    // expected below can only come from the bounds the entity supplies.
    wall.bounds = {150, 250, 10, 250, 350, 20};
    wall.properties = {{"G", {{"N", "V"}}}};
    source.entities[L"W"] = wall;
    PublishedEntity multi = strip("M", 4, 160);
    // Its geometry is published like the wall's, but its properties must not appear among the rows
    // compared at the end.
    multi.multiMesh = true;
    multi.properties = {{"G", {{"N", "left out"}}}};
    source.entities[L"M"] = multi;
    source.entities[L"H"] = strip("H", 4, 170);
    source.entities[L"H"].visible = false;
    const std::wstring tree = LR"(<root><Item ID="L" Name="层" Type="Node" Layer="地层"
        ExtAttribute="&lt;x Number=&quot;7&quot;&gt;&lt;A CUN=&quot;地层属性&quot;&gt;&lt;P KeyName=&quot;k&quot;/&gt;&lt;P KeyVal=&quot;no name&quot;/&gt;&lt;/A&gt;&lt;/x&gt;">
        <Item ID="W" Name="墙" Type="Entity" TypeCode="Q1"/><Item ID="M" Name="多" Type="Entity"/>
        <Item ID="H" Name="隐" Type="Entity"/></Item></root>)";
    ASSERT_EQ(PublishVnpFile(tree, L"", folder + L"plain.vnp", source, nullptr, message),
              PublishResult::eNothingToPublish); // no entity items of a named parent there
    ASSERT_EQ(PublishVnpForCim(tree, L"地层", folder + L"p.vnp", source, nullptr, message),
              PublishResult::ePublished)
        << vyplat::wideToUtf8(message);
    EXPECT_TRUE(checked());
    const Json::Value base = member("BaseInfo.json");
    EXPECT_EQ(base["OffsetParam"]["BaseCoordX"].asDouble(), 200);
    EXPECT_EQ(base["OffsetParam"]["BaseCoordY"].asDouble(), 300);
    EXPECT_EQ(base["OffsetParam"]["BaseLevel"].asDouble(), 0);
    EXPECT_EQ(base["Basematrix"][3].asDouble(), 200);
    const Json::Value elements = member("ElementsTree/ElementsTree.json");
    EXPECT_EQ(elements["sphere"].size(), 4u);
    EXPECT_TRUE(elements["sphere"][0].isNull());
    EXPECT_EQ(elements["box"].size(), 6u);
    // The wall is a direct child of the root, so the layer's own node adds no level to this tree.
    const Json::Value& w = elements["Cid"][0];
    EXPECT_EQ(w["IsE"].asInt(), 1);
    // The wall's bounds minus the centre: x 150 - 200 = -50 and 250 - 200 = 50, y 250 - 300 = -50
    // and 350 - 300 = 50, with z kept at 10 and 20.
    const double box[] = {-50, -50, 10, 50, 50, 20};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(w["box"][i].asDouble(), box[i]) << i;
    // The radius is half the box's diagonal, here 0.5 * sqrt(20100), about 70.89.
    EXPECT_DOUBLE_EQ(w["sphere"][3].asDouble(), 0.5 * std::sqrt(100.0 * 100 + 100 * 100 + 10 * 10));
    // Unlike in the plain package, an invisible entity keeps its place in the tree, but without a
    // sphere. It has no geometry either, which is why only two elements are stored below.
    EXPECT_FALSE(elements["Cid"][2].isMember("sphere")); // the invisible one
    EXPECT_EQ(elements["Cid"][2]["IsE"].asInt(), 1);

    // Geometry comes back relative to the centre; adding the offset gives
    // the model's coordinates.
    CqnPublishVNP reader(folder + L"p.vnp", 1);
    ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
    const Json::Value groups = member("Elements/GeometryMetadata.json");
    const Json::Value& eles = groups[0]["Group"][0]["Eles"];
    ASSERT_EQ(eles.size(), 2u);
    const std::string sid = eles[0]["Subcid"].getMemberNames()[0];
    std::vector<double> world;
    ASSERT_TRUE(PackageMeshWorldVertices(reader.FindCtmContext("0", 0),
                                         eles[0]["Subcid"][sid]["Trs"][0].asString(), world));
    const PackageTriMesh& mesh = wall.geometry.meshes[0];
    // The decoded mesh lists a full vertex per face corner, while the source shares vertices, so
    // the comparison goes through the face indexes. Corner 3 is the second triangle's first:
    // faces[3] is 1, so world[10] + 300 must match vertices[4].
    for (size_t k = 0; k < mesh.faces.size(); ++k) {
        EXPECT_NEAR(world[k * 3] + 200, mesh.vertices[mesh.faces[k] * 3], 1e-3);
        EXPECT_NEAR(world[k * 3 + 1] + 300, mesh.vertices[mesh.faces[k] * 3 + 1], 1e-3);
        EXPECT_NEAR(world[k * 3 + 2], mesh.vertices[mesh.faces[k] * 3 + 2], 1e-3);
    }

    // Property rows: the wall's own, the node's extension attribute (the
    // one without a name gives none), the wall's type code.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(vyplat::wideToUtf8(reader.propertyDbPath).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(
            db,
            "select ElementID||'|'||PropertyGroup||'|'||PropertyName||'|'||PropertyValue "
            "from ElementProperty union all select ElementID||'|'||PropertyValue from stdProperty",
            -1, &s, nullptr),
        SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    // The row for k ends in an empty value, so the missing value was stored as empty text: joining
    // a NULL with || would have made the whole row NULL.
    EXPECT_EQ(rows, (std::vector<std::string>{"7|地层属性|k|", "W|G|N|V", "W|Q1"}));

    // No visible model, or no item of the layer: nothing.
    EXPECT_EQ(PublishVnpForCim(tree, L"其他", folder + L"q.vnp", source, nullptr, message),
              PublishResult::eNothingToPublish);
    // The tree and layer are those published successfully above, so the missing model alone
    // accounts for this result.
    source.haveModel = false;
    EXPECT_EQ(PublishVnpForCim(tree, L"地层", folder + L"q.vnp", source, nullptr, message),
              PublishResult::eNothingToPublish);
    EXPECT_FALSE(vyplat::pathExists(folder + L"q.vnp"));
}

TEST_F(PublishCase, ACommaLocaleWritesAndReadsTheTextsOfTheCLocale)
{
    // A translucent strip far from the origin: its placement and its
    // material's transparency are texts with fractions.
    PublishedEntity e = strip("E1", 4, 500000.5);
    e.geometry.meshes[0].transparency = 40;
    source.entities[L"E1"] = e;
    const std::wstring tree = LR"(<root Name="P"><Item ID="N1" Name="A" Type="Node">
        <Item ID="E1" ParentID="N1" Type="Entity"/></Item></root>)";
    const char* members[] = {"Elements/GeometryMetadata.json", "Elements/Materials.json",
                             "ElementsTree/ElementsTree.json"};
    // The reference package is written before the locale changes; the one written under the comma
    // locale must match it byte for byte in these members.
    ASSERT_EQ(PublishVnpFile(tree, L"", folder + L"c.vnp", source, nullptr, message),
              PublishResult::ePublished)
        << vyplat::wideToUtf8(message);
    {
        vyplat_testing::CommaLocale comma;
        // Without the locale both packages would be written alike and the comparison would prove
        // nothing, so the test fails here.
        ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed (tools/install-deps.sh)";
        ASSERT_EQ(publish(tree), PublishResult::ePublished) << vyplat::wideToUtf8(message);
        for (const char* name : members) {
            SCOPED_TRACE(name);
            const std::string c = memberBytes(name, L"c.vnp");
            // Two members that could not be read would both be empty and compare equal; this rules
            // that out.
            EXPECT_FALSE(c.empty());
            EXPECT_EQ(memberBytes(name), c);
        }
        // The placement reads back in this locale too.
        const Json::Value groups = member("Elements/GeometryMetadata.json");
        const Json::Value& sub = groups[0]["Group"][0]["Eles"][0]["Subcid"];
        ASSERT_EQ(sub.size(), 1u);
        const std::string trs = sub[sub.getMemberNames()[0]]["Trs"][0].asString();
        // The placement separates its numbers with commas, so a decimal comma would make the text
        // ambiguous. The pattern shows a decimal point followed by a separating comma.
        EXPECT_NE(trs.find(".000000,"), std::string::npos) << trs;
        CqnPublishVNP reader(folder + L"p.vnp", 1);
        ASSERT_EQ(reader.ReadPackage(), PackageStatus::eOk);
        std::vector<double> world;
        ASSERT_TRUE(PackageMeshWorldVertices(reader.FindCtmContext("0", 0), trs, world));
        const PackageTriMesh& mesh = e.geometry.meshes[0];
        ASSERT_EQ(world.size(), mesh.faces.size() * 3);
        // World holds three numbers per face corner, so k / 3 is the corner and k % 3 the
        // coordinate. No offset is added, as this kind of package decodes to the model's own
        // coordinates.
        for (size_t k = 0; k < world.size(); ++k)
            EXPECT_NEAR(world[k], mesh.vertices[mesh.faces[k / 3] * 3 + k % 3], 1e-3) << k;
    }
    // The material's id is the hash of its key in the C locale: colour,
    // image, shininess, then "%f" of transparency 0.6, the four texture
    // placements and the angle.
    const Json::Value materials = member("Elements/Materials.json");
    ASSERT_EQ(materials.size(), 1u);
    const std::string id = materials.getMemberNames()[0];
    // The transparency of 40 percent enters the key as the opacity 1 - 0.4 = 0.6. This package was
    // written under the comma locale, so a key built with "0,600000" would give a different id.
    const std::string key = materials[id]["Col"].asString() + "0" + "0.600000" + "0.000000" +
                            "0.000000" + "0.000000" + "0.000000" + "0.000000";
    EXPECT_EQ(id, PackageMaterialId(key));
}
