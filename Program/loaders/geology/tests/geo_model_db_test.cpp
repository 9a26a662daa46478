// The geology model reader: version gates, layer lists, meshes, JSON
// attributes, boreholes and their trajectories, layer properties.
#include <cmath>
#include <cstdio>
#include <string>

#include "CGeoPolyline3d.h"
#include "GeoModelDb.h"
#include "geo_test_support.h"

namespace {

using GeoModelDbTest = GeoTest;

// The range is closed at both ends: 0.0 and 1.215 open, while -0.5 and 1.216 are refused. A
// refused file leaves IsOpen false and GetCurVer at -1, a value no accepted version can have.
TEST_F(GeoModelDbTest, VersionsAcceptedFromZeroTo1215)
{
    const struct {
        double version;
        bool opens;
    } cases[] = {{1.215, true}, {0.0, true}, {1.1, true}, {1.216, false}, {-0.5, false}};
    for (const auto& c : cases) {
        const std::string path = model(c.version);
        GeoModelDb db;
        EXPECT_EQ(db.Open(w(path)), c.opens) << c.version;
        EXPECT_EQ(db.IsOpen(), c.opens);
        if (c.opens)
            EXPECT_DOUBLE_EQ(db.GetCurVer(), c.version);
        else
            EXPECT_DOUBLE_EQ(db.GetCurVer(), -1.0);
    }
    // Two version rows, or none with SoftVer set: the version is unreadable.
    const std::string two = model(1.2, "two.qnqmd");
    sql(two, "insert into DbVer values(1.2, 3.0)");
    GeoModelDb db;
    EXPECT_FALSE(db.Open(w(two)));
    const std::string none = model(1.2, "none.qnqmd");
    // The row stays but its version is null. Reading null as 0 would let the file open, because
    // 0.0 is an accepted version, so null has to be told apart from zero.
    sql(none, "update DbVer set SoftVer = null");
    EXPECT_FALSE(db.Open(w(none)));
}

// Two thresholds are checked from both sides. From 1.106 the coordinate name, project code, angle
// and height offset are read; from 1.146 the angle and offset come from ZbxAng and ZbxZ instead of
// GcBaseAng and GcBaseZ.
TEST_F(GeoModelDbTest, ModelInfoColumnsFollowTheVersion)
{
    const struct {
        double version;
        bool extra, zbx;
    } cases[] = {
        {1.105, false, false}, {1.106, true, false}, {1.145, true, false}, {1.146, true, true}};
    for (const auto& c : cases) {
        const std::string path = model(c.version);
        // All four columns are filled whatever the version, with different values in each pair, so
        // the result shows which column was read: 0.5 and 7, or 0.25 and 3. At 1.105 the expected
        // 0 means that both pairs were ignored.
        sql(path, "update m_x_Model set ZbxAng = 0.5, ZbxZ = 7, GcBaseAng = 0.25, GcBaseZ = 3");
        GeoModelDb db;
        ASSERT_TRUE(db.Open(w(path)));
        GeoModelInfo info;
        // The preset text shows that ReadModelInfo leaves coordName alone when the version has no
        // such column. A caller that reuses one GeoModelInfo for several files would keep the name
        // of the earlier file.
        info.coordName = L"keep";
        ASSERT_TRUE(db.ReadModelInfo(info));
        EXPECT_EQ(info.modelName, CString(L"合成地质模型"));
        EXPECT_DOUBLE_EQ(info.baseX, kGeoFixtureBaseX);
        EXPECT_EQ(info.coordName, c.extra ? CString(L"CGCS2000") : CString(L"keep")) << c.version;
        EXPECT_EQ(info.projectCode.IsEmpty(), !c.extra);
        EXPECT_DOUBLE_EQ(info.angle, !c.extra ? 0.0 : c.zbx ? 0.5 : 0.25) << c.version;
        EXPECT_DOUBLE_EQ(info.offsetZ, !c.extra ? 0.0 : c.zbx ? 7.0 : 3.0);
        EXPECT_EQ(info.outline.size(), 4u);
    }
    const std::string path = model(1.2, "two.qnqmd");
    // Open does not look at the number of model rows. It is ReadModelInfo that fails when there
    // are two, rather than taking the first.
    sql(path, "insert into m_x_Model(MXMC) values('second')");
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    GeoModelInfo info;
    EXPECT_FALSE(db.ReadModelInfo(info));
}

TEST_F(GeoModelDbTest, LayerTypeLists)
{
    const std::string path = model(1.215);
    // Type 19 must turn up in the hydrogeology list, while type 200 must stay out of the borehole
    // list although the table now has a row for it.
    sql(path, "insert into m_Res_Lay values(19, 'W', 'w', ''); insert into m_Res_Lay values(200, "
              "'ZK1', '1', '')");
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    // Sorting a copy makes the comparisons independent of the order in which the reader returns
    // the types. The later check of types[0].name does depend on that order.
    auto codes = [](const std::vector<GeoLayerType>& types) {
        std::vector<int> out;
        for (const auto& t : types)
            out.push_back(t.layType);
        std::sort(out.begin(), out.end());
        return out;
    };
    // One vector serves all the list reads, so each successful read has to replace its contents.
    // If the reads appended, the second list would still hold 4, 102 and 103.
    std::vector<GeoLayerType> types;
    ASSERT_TRUE(db.ReadEngineeringLayerTypes(types));
    EXPECT_EQ(codes(types), (std::vector<int>{4, 102, 103}));
    ASSERT_TRUE(db.ReadHydroLayerTypes(types));
    EXPECT_EQ(codes(types), (std::vector<int>{11, 19, 11002}));
    ASSERT_TRUE(db.ReadBoreholeLayerTypes(types));
    EXPECT_EQ(codes(types), (std::vector<int>{201, 203})); // never 200
    EXPECT_EQ(types[0].name, CString(L"钻孔地层"));
    ASSERT_TRUE(db.ReadChamberLayerType(types));
    EXPECT_EQ(codes(types), (std::vector<int>{12001}));
    GeoLayerType terrain;
    ASSERT_TRUE(db.ReadTerrainLayerType(terrain));
    EXPECT_EQ(terrain.name, CString(L"地表地形面"));

    // Older files have no hydrogeology, structure or chamber lists.
    GeoModelDb old;
    ASSERT_TRUE(old.Open(w(model(1.184, "old.qnqmd"))));
    // The vector still holds the chamber type from the file before, so the check that it is empty
    // shows that a refused read clears its output.
    EXPECT_FALSE(old.ReadHydroLayerTypes(types));
    EXPECT_TRUE(types.empty());
    EXPECT_FALSE(old.ReadStructureLayerType(types));
    EXPECT_FALSE(old.ReadChamberLayerType(types));
}

TEST_F(GeoModelDbTest, BoreholeMeshesSortByDepthExceptLoggedJoints)
{
    const std::string path = model(1.215);
    // Mesh names are text, and as text "12.5" sorts before "3". The expected order 3, 12.5, 40 for
    // type 204 therefore needs the names compared as numbers; type 212 is the exception and keeps
    // 12.5 ahead of 3.
    sql(path, "insert into m_Res_Lay values(204, 'ZK9', '12.5', ''), (204, 'ZK9', '3', ''), "
              "(204, 'ZK9', '40', ''), (212, 'ZK9', '12.5', ''), (212, 'ZK9', '3', '')");
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    std::vector<GeoLayerKey> keys;
    ASSERT_TRUE(db.ReadLayerMeshes(204, L"ZK9", keys));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].meshName, CString(L"3"));
    EXPECT_EQ(keys[1].meshName, CString(L"12.5"));
    EXPECT_EQ(keys[2].meshName, CString(L"40"));
    // Cleared so that keys[0] below belongs to type 212 whether the reader replaces the list or
    // adds to it.
    keys.clear();
    ASSERT_TRUE(db.ReadLayerMeshes(212, L"ZK9", keys));
    EXPECT_EQ(keys[0].meshName, CString(L"12.5")); // text order kept
}

TEST_F(GeoModelDbTest, MeshVerticesMustBeNumberedFromZero)
{
    const std::string path = model(1.215);
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    GeoMeshData mesh;
    ASSERT_TRUE(db.ReadLayerMesh({103, L"Q4", L"粉质黏土"}, mesh));
    EXPECT_EQ(mesh.points.size(), 8u);
    EXPECT_EQ(mesh.triangles.size(), 12u);
    // The reader is closed before each edit of the file and opened again after it, so every read
    // below starts from the changed tables.
    db.Close();

    // P0ID stored as 3.9 names vertex 3.
    sql(path, "update m_res_Mesh set P0ID = 3.9 where LayName = 'Q4' and TriID = 1");
    ASSERT_TRUE(db.Open(w(path)));
    ASSERT_TRUE(db.ReadLayerMesh({103, L"Q4", L"粉质黏土"}, mesh));
    // The fraction is cut off, not rounded, since rounding 3.9 would give vertex 4. The row with
    // TriID 1 lands at index 1 of the triangles.
    EXPECT_EQ(mesh.triangles[1][0], 3);
    db.Close();

    // Numbering from 1 is refused, without damage.
    sql(path, "update m_Res_Mesh_Pts set XH = -XH - 10 where LayName = 'Q4';"
              "update m_Res_Mesh_Pts set XH = -XH - 9 where LayName = 'Q4'");
    // The renumbering takes two steps so that no row passes through a number another row still
    // holds. Vertices 0 to 7 first become -10 to -17, then -(-10) - 9 = 1 up to -(-17) - 9 = 8.
    ASSERT_TRUE(db.Open(w(path)));
    // The mesh still holds the eight points of the last good read, so a refusal must empty it.
    // LastMeshDamaged tells the two kinds of failure apart: numbering the reader does not take
    // leaves it false, a broken reference sets it.
    EXPECT_FALSE(db.ReadLayerMesh({103, L"Q4", L"粉质黏土"}, mesh));
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_FALSE(db.LastMeshDamaged());
    db.Close();

    // A triangle naming a vertex beyond the mesh is damage.
    sql(path, "update m_res_Mesh set P2ID = 1e9 where LayName = 'J1' and TriID = 0");
    ASSERT_TRUE(db.Open(w(path)));
    EXPECT_FALSE(db.ReadLayerMesh({102, L"J1", L"砂岩上段"}, mesh));
    EXPECT_TRUE(db.LastMeshDamaged());
    EXPECT_FALSE(db.ReadLayerMesh({0, L"J1", L"砂岩上段"}, mesh)); // type 0 is no mesh
}

TEST_F(GeoModelDbTest, JsonAttributes)
{
    int color = 0;
    EXPECT_TRUE(JsonAttrGetColor(color, L"{\"ATTR_COLOR\":255}"));
    EXPECT_EQ(color, 255);
    // A colour must be an integer literal that fits an int, inside a well-formed object. In turn
    // these are a quoted number, a number with a fraction, a missing member, empty text, an array
    // at the root, a trailing comma and a value beyond the int range.
    for (const wchar_t* text : {L"{\"ATTR_COLOR\":\"255\"}", L"{\"ATTR_COLOR\":255.0}", L"{}", L"",
                                L"[1]", L"{\"ATTR_COLOR\":255,}", L"{\"ATTR_COLOR\":4294967295}"}) {
        EXPECT_FALSE(JsonAttrGetColor(color, text)) << vyplat::wideToUtf8(text);
        // Failure overwrites the 255 read before with -1. The last text would also give -1 if its
        // 32 bits were simply reinterpreted, so the return value has to be checked as well.
        EXPECT_EQ(color, -1);
    }
    double number = 1;
    // Unlike the colour, a number may be written with an exponent, and blanks around the object
    // are allowed: 3e-1 reads as 0.3.
    EXPECT_TRUE(JsonAttrGetNumber(number, L" {\"ATTR_TMD\": 3e-1}\n", L"ATTR_TMD"));
    EXPECT_DOUBLE_EQ(number, 0.3);
    EXPECT_FALSE(JsonAttrGetNumber(number, L"{\"ATTR_TMD\":\"0.3\"}", L"ATTR_TMD"));
    // Member names are compared with regard to case, so "attr_tmd" does not answer for "ATTR_TMD".
    EXPECT_FALSE(JsonAttrGetNumber(number, L"{\"attr_tmd\":1}", L"ATTR_TMD"));
    CString text;
    EXPECT_TRUE(JsonAttrGetString(text, L"{\"冠号\":\"DK\"}", L"冠号"));
    EXPECT_EQ(text, CString(L"DK"));
    std::vector<CString> names, values;
    // Names and values stay parallel, one pair for each member, repeats included. The second "a"
    // gets "x", the value of the first member of that name, and members that are not strings, here
    // 2 and null, give an empty value.
    JsonAttrGetMembers(L"{\"a\":\"x\",\"b\":2,\"a\":\"y\",\"c\":null}", names, values);
    EXPECT_EQ(names, (std::vector<CString>{L"a", L"b", L"a", L"c"}));
    EXPECT_EQ(values, (std::vector<CString>{L"x", L"", L"x", L""}));
    // Deep nesting neither parses nor overflows the stack.
    std::wstring deep = L"{\"a\":" + std::wstring(100000, L'[') + L"}";
    // The vectors still hold the four members of the previous call, so empty names show that text
    // which cannot be parsed clears them.
    JsonAttrGetMembers(deep, names, values);
    EXPECT_TRUE(names.empty());
}

TEST_F(GeoModelDbTest, BoreholesStrataAndTrajectories)
{
    const std::string path = model(1.215);
    // This adds a third stratum with its bottom at depth 13, whose code matches no stratum object.
    sql(path, "insert into m_o_zk_dc values('ZK3', 13, -1, 'XX')");
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    GeoBorehole zk3;
    ASSERT_TRUE(db.ReadBorehole(L"ZK3", zk3));
    ASSERT_EQ(zk3.strata.size(), 3u);
    // A thickness is the stratum's bottom depth less that of the stratum above, so 6 here means
    // bottoms at 4 and 10.
    EXPECT_DOUBLE_EQ(zk3.strata[1].thickness, 6.0);
    EXPECT_DOUBLE_EQ(zk3.strata[2].thickness, 3.0); // 13 - 10
    EXPECT_EQ(zk3.strata[2].code, CString());       // no stratum object XX
    EXPECT_EQ(zk3.strata[0].name, CString(L"粉质黏土"));
    EXPECT_EQ(zk3.strata[0].color, 3381708);
    EXPECT_FALSE(zk3.inclined);
    // A hole that is not inclined gets a straight two-point trajectory from the collar to its
    // bottom: collar height 99 less depth 13 puts the end at z = 86.
    ASSERT_EQ(zk3.trajectory.points.length(), 2);
    EXPECT_DOUBLE_EQ(zk3.trajectory.points[1]->z, 99.0 - 13.0);

    // Readings (10, 90, 90) then (20, 0, 0): down 10, then 10 toward +Y.
    GeoBorehole hole;
    // Each leg takes its direction from the reading at its lower end. Depths 0 to 10 follow the
    // first reading and end at z = -10; depths 10 to 20 follow the second, so y grows to 10 and z
    // stays. The collar comes first, which makes three points from two readings.
    hole.readings = {{10, 90, 90}, {20, 0, 0}};
    ASSERT_TRUE(hole.BuildTrajectory(0));
    ASSERT_EQ(hole.trajectory.points.length(), 3);
    EXPECT_NEAR(hole.trajectory.points[1]->x, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(hole.trajectory.points[1]->z, -10.0);
    EXPECT_NEAR(hole.trajectory.points[2]->y, 10.0, 1e-12);
    EXPECT_DOUBLE_EQ(hole.trajectory.points[2]->z, -10.0);
    GeoBorehole bare;
    // With neither readings nor strata there is nothing to build from, and the argument 5 does not
    // make up for that.
    EXPECT_FALSE(bare.BuildTrajectory(5));

    // Older files keep collars relative to the base point.
    GeoModelDb old;
    ASSERT_TRUE(old.Open(w(model(1.144, "old.qnqmd"))));
    GeoBorehole zk1;
    ASSERT_TRUE(old.ReadBorehole(L"ZK1", zk1));
    EXPECT_DOUBLE_EQ(zk1.x, 60.0);
    EXPECT_DOUBLE_EQ(zk1.y, 60.0);
}

TEST_F(GeoModelDbTest, SubTrajectoryAlongTheHole)
{
    GeoBorehole hole;
    for (double z : {0.0, -10.0, -20.0})
        hole.trajectory.points.append(new CGeDataPoint3D{0, 0, z});
    // Distances run along the hole, which is 20 long. Vertices inside the range are kept, so 5 to
    // 15 also gives -10, and an empty range gives one point. Starting on the middle vertex gives
    // it twice, as the start and as a vertex, so users of the result must cope with a segment of
    // zero length. A range past the end or running backwards fails and is not clipped.
    const struct {
        double from, to;
        std::vector<double> z; // empty: fails
    } cases[] = {{5, 15, {-5, -10, -15}},   {0, 10, {0, -10}}, {5, 5, {-5}},
                 {10, 15, {-10, -10, -15}}, {5, 25, {}},       {7, 3, {}}};
    for (const auto& c : cases) {
        CGeDataPLine3D out;
        const bool ok = hole.GetSubTrajectory(c.from, c.to, out);
        EXPECT_EQ(ok, !c.z.empty()) << c.from << "-" << c.to;
        if (!ok)
            continue;
        // A wrong length ends the test here, before the loop indexes past the points returned.
        ASSERT_EQ(out.points.length(), static_cast<int>(c.z.size())) << c.from << "-" << c.to;
        for (size_t i = 0; i < c.z.size(); ++i)
            EXPECT_NEAR(out.points[static_cast<int>(i)]->z, c.z[i], 1e-12);
    }
}

TEST_F(GeoModelDbTest, StructureSectionIsCentredAndTheAxisMoved)
{
    const std::string path = model(1.215);
    // Section: square (2,2)-(4,4); axis from (100,0,0) along +X.
    sql(path, "delete from m_o_PLine; insert into m_o_PLine values(1,0,100,0,0,0),(1,1,110,0,0,0),"
              "(2,0,2,2,0,1),(2,1,4,2,0,1),(2,2,4,4,0,1),(2,3,2,4,0,1),(2,4,2,2,0,1);"
              "update m_gzw_sggl set BZ = '{}'");
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    CGeDataPLine3D axis, section;
    // The preset values show that the read sets both outputs. BZ is an empty object, so the crown
    // number becomes empty and the mileage 0, and the read still succeeds.
    CString crown = L"x";
    double mileage = 9;
    ASSERT_TRUE(
        db.ReadStructureSection({12001, L"1号硐室", L"主洞"}, axis, section, crown, mileage));
    EXPECT_EQ(crown, CString());
    EXPECT_DOUBLE_EQ(mileage, 0.0);
    // The square's centre (3,3) is taken off the section, so (2,2) becomes (-1,-1) and (4,4)
    // becomes (1,1). A plain mean of the five stored points would be 2.8, because the closing
    // point repeats the first, and would not give these values.
    EXPECT_DOUBLE_EQ(section.points[0]->x, -1.0);
    EXPECT_DOUBLE_EQ(section.points[0]->y, -1.0);
    EXPECT_DOUBLE_EQ(section.points[2]->x, 1.0);
    // The centre removed from the section is added to the axis, at right angles to its direction.
    // For an axis along +X that raises y and z from 0 to 3 and leaves x at 100, so the swept body
    // stays where it was.
    EXPECT_NEAR(axis.points[0]->x, 100.0, 1e-12);
    EXPECT_NEAR(axis.points[0]->y, 3.0, 1e-12);
    EXPECT_NEAR(axis.points[0]->z, 3.0, 1e-12);
    // One row of a polyline is no polyline.
    Vask::CGeoPolyline3d line;
    sql(path, "delete from m_o_PLine where PLID = 1 and XH = 1");
    // A second reader opens the changed file, so nothing the first one has already read can
    // answer.
    GeoModelDb again;
    ASSERT_TRUE(again.Open(w(path)));
    EXPECT_FALSE(again.ReadPolyline(1, line));
}

// A layer's attribute row is found as the query on the table finds it,
// whatever the file's table holds: exact bytes of the names, a repeated
// row (no single row), a table comparing names without regard to case,
// and key fields stored as other types than an integer and texts.
TEST_F(GeoModelDbTest, LayerAttributeRowsAreFoundAsTheTableCompares)
{
    // SQLite cannot change a column's type or collation in place, so the rows wait in a copy while
    // the table is made anew. The two placeholders take the type of LayType and the collation of
    // LayName.
    const char* const recreate =
        "create table t as select * from m_Res_Lay; drop table m_Res_Lay; "
        "create table m_Res_Lay(LayType %s, LayName text %s, MeshName text, LayAttr text); "
        "insert into m_Res_Lay select * from t; drop table t;";
    auto table = [&](const char* type, const char* collate) {
        // The filled-in script has to fit in this buffer, since snprintf would cut a longer one
        // short without an error.
        char text[512];
        std::snprintf(text, sizeof text, recreate, type, collate);
        return std::string(text);
    };
    // Rows with LayType 103.5 or 5000000000 belong to other layers and must not stop Q4 from being
    // found. An empty column type makes SQLite keep each value as stored: the text '103' then does
    // not equal the integer 103, while the real 103.0 does. A name stored as a blob never equals a
    // text, even with the same bytes.
    const struct {
        std::string change;
        int layType;
        const wchar_t* layName;
        bool found;
    } cases[] = {
        {"", 103, L"Q4", true},
        {"", 103, L"q4", false},
        {"", 103, L"Q4 ", false},
        {"", 102, L"Q4", false},
        {"insert into m_Res_Lay select * from m_Res_Lay where LayName = 'Q4'", 103, L"Q4", false},
        {table("integer", "collate nocase"), 103, L"q4", true},
        {table("integer", "collate nocase"), 103, L"Q4", true},
        {table("integer", "") + "insert into m_Res_Lay values(103.5, 'x', 'y', '')", 103, L"Q4",
         true},
        {table("integer", "") + "insert into m_Res_Lay values(5000000000, 'x', 'y', '')", 103,
         L"Q4", true},
        {table("", "") + "update m_Res_Lay set LayType = '103' where LayName = 'Q4'", 103, L"Q4",
         false},
        {table("", "") + "update m_Res_Lay set LayType = 103.0 where LayName = 'Q4'", 103, L"Q4",
         true},
        {"update m_Res_Lay set LayName = cast('Q4' as blob) where LayName = 'Q4'", 103, L"Q4",
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file of its own, so a change to the table does not carry over into the
        // next case.
        const std::string path = model(1.215, "attr" + std::to_string(n++) + ".qnqmd");
        if (!c.change.empty())
            sql(path, c.change);
        GeoModelDb db;
        ASSERT_TRUE(db.Open(w(path)));
        CString code, name;
        EXPECT_EQ(db.ReadLayerObjectKey({c.layType, c.layName, L"粉质黏土"}, code, name), c.found)
            << c.change << " / " << c.layType;
        // The same layer read again, after another, gives the same answer.
        GeoLayerColor color;
        db.ReadLayerColor({6, L"none", L"none"}, color);
        EXPECT_EQ(db.ReadLayerObjectKey({c.layType, c.layName, L"粉质黏土"}, code, name), c.found);
    }
}

TEST_F(GeoModelDbTest, LayerPropertiesAndColours)
{
    const std::string path = model(1.215);
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    // A stratum body: standard names first ("地层编号" before "颜色"), the
    // further LayAttr member, then the other rows; reserved keys never.
    std::vector<CString> names, values;
    ASSERT_TRUE(db.ReadLayerProperties({103, L"Q4", L"粉质黏土"}, names, values));
    EXPECT_EQ(names, (std::vector<CString>{L"地层编号", L"颜色", L"天然重度γ(kN/m3)", L"备注",
                                           L"含水率"}));
    EXPECT_EQ(values[0], CString(L"Q4"));
    GeoLayerColor color;
    ASSERT_TRUE(db.ReadLayerColor({103, L"Q4", L"粉质黏土"}, color));
    EXPECT_EQ(color.color, 3381708);
    EXPECT_DOUBLE_EQ(color.transparency, 0.255);
    // An empty LayAttr takes the stratum colour of the layer name.
    ASSERT_TRUE(db.ReadLayerColor({102, L"T3", L"灰岩"}, color));
    EXPECT_EQ(color.color, 8421504);
    // No LayAttr row: the default of the type (0 for type 6).
    ASSERT_TRUE(db.ReadLayerColor({6, L"none", L"none"}, color));
    EXPECT_EQ(color.color, 0);
    ASSERT_TRUE(db.ReadLayerColor({4, L"none", L"none"}, color));
    // The default depends on the layer type: type 4 gives 0x0000FF where type 6 gave 0.
    EXPECT_EQ(color.color, 0x0000FF);
    names.clear();
    values.clear();
    // A layer for which no property can be found is reported as a failure, not as success with
    // empty lists.
    EXPECT_FALSE(db.ReadLayerProperties({10, L"none", L"none"}, names, values));
    // Borehole stratum layer rows end with depth, thickness and 0 dips.
    names.clear();
    values.clear();
    ASSERT_TRUE(db.ReadLayerProperties({201, L"ZK1", L"12"}, names, values));
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], CString(L"地层编号"));
    EXPECT_EQ(values[0], CString(L"J1"));
    // The depth row is looked up by name because its place depends on how many stratum properties
    // come before it. The mesh name "12" comes back as a number with six decimals.
    const auto depth = std::find(names.begin(), names.end(), CString(L"层底深度"));
    ASSERT_NE(depth, names.end());
    EXPECT_EQ(values[static_cast<size_t>(depth - names.begin())], CString(L"12.000000"));
    EXPECT_EQ(values.back(), CString(L"0.000000"));
    // Rock class grade.
    names.clear();
    values.clear();
    ASSERT_TRUE(db.ReadLayerProperties({13000, L"III", L"III级围岩"}, names, values));
    EXPECT_EQ(names.back(), CString(L"围岩等级"));
    // The grade is the layer name "III", not the longer mesh name.
    EXPECT_EQ(values.back(), CString(L"III"));
}

TEST_F(GeoModelDbTest, OlderFilesNamePropertiesThroughTheCodeTable)
{
    const std::string path = model(1.115);
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(path)));
    std::vector<CString> names, values;
    ASSERT_TRUE(db.ReadObjectProperties(0, L"J1", names, values));
    EXPECT_EQ(names, (std::vector<CString>{L"地层编号", L"岩性名称"}));
    db.Close();
    // Removing one code leaves the property without a name but does not drop it. The entry stays
    // in place with an empty name, so names and values keep matching by index. Only when the whole
    // table is gone does the read fail.
    sql(path, "delete from m_p_DiCeng where BLBH = 'P02'");
    ASSERT_TRUE(db.Open(w(path)));
    names.clear();
    values.clear();
    ASSERT_TRUE(db.ReadObjectProperties(0, L"J1", names, values));
    EXPECT_EQ(names[1], CString());
    db.Close();
    sql(path, "drop table m_p_DiCeng");
    ASSERT_TRUE(db.Open(w(path)));
    EXPECT_FALSE(db.ReadObjectProperties(0, L"J1", names, values));
}

TEST_F(GeoModelDbTest, SamplesAndRoutes)
{
    GeoModelDb db;
    ASSERT_TRUE(db.Open(w(model(1.215))));
    std::vector<CString> indicators;
    ASSERT_TRUE(db.ReadSampleIndicators(indicators));
    EXPECT_EQ(indicators.size(), 2u);
    std::vector<CGeDataPoint3D> points;
    std::vector<double> values;
    ASSERT_TRUE(db.ReadSamples(L"含水率", points, values));
    ASSERT_EQ(points.size(), 3u);
    // An unknown indicator is a failure, and it also clears the three points left by the read
    // before.
    EXPECT_FALSE(db.ReadSamples(L"none", points, values));
    EXPECT_TRUE(points.empty());
    std::vector<CString> routes;
    ASSERT_TRUE(db.ReadRouteIds(routes));
    EXPECT_EQ(routes, (std::vector<CString>{L"XL1", L"XL2"}));
    GeoModelDb old;
    ASSERT_TRUE(old.Open(w(model(1.154, "old.qnqmd"))));
    // Version 1.154 is too old for sample indicators; the file opens, and only this read is
    // refused.
    EXPECT_FALSE(old.ReadSampleIndicators(indicators));
}

} // namespace
