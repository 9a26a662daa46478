// The monitoring row of the loader: a point workbook confirmed into the
// monitoring database, and the database itself, become one monitoring
// point entity per point on the monitoring layer, bound to the point's ID.
#include "workbook_fixtures.h"
#include "MonitorImport.h"
#include "MonitorQueries.h"
#include "MonitoringPort.h"
#include "load_test_support.h"
#include "orvista/FormatTable.h"
#include "orvista/LoadFile.h"
#include "orvista/StlReader.h"

#include <QnDbExtents.h>
#include <VySpSitePoints.h>
#include <gtest/gtest.h>
#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <set>
#include <sqlite3.h>

using namespace orvista;

namespace {

// The program's side of a monitoring load: the database path and the
// import confirmed without asking.
class MonitoringHost : public ShapeLoadHost, public MonitoringPort {
public:
    // Tests reassign this between loads: the same host then serves another database, or none once
    // the string is cleared.
    std::wstring database, templates;
    // Raised before the import runs, so it counts attempts. A load that reads a database directly
    // must leave it unchanged.
    int imports = 0;
    std::wstring monitorDbPath() override { return database; }
    std::wstring monitorTemplateFolder() override { return templates; }
    std::wstring importMonitorPoints(std::vector<MonitorPointRecord>& points) override
    {
        ++imports;
        // commit() takes no arguments, so the points and the database path reach it through
        // prepare(), which has to run first.
        MonitorPointImport import;
        import.prepare(points, database);
        return import.commit();
    }
    int configInt(const CString& section, const CString& key, int defaultValue) override
    {
        // The one configured value is the colour of type 水位. Any other key answers the caller's
        // default, which is why JC-1 of type 沉降 is expected in 65280 (0x00FF00) below.
        return section == L"MON" && key == L"水位" ? 0x0000FF : defaultValue;
    }
};

// Gives a test its own folder and database path. Model space is cleared on both sides of a test,
// so the entity counts cover what that test loaded itself.
class MonitoringLoad : public LoadTest {
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        eraseAll();
        folder = vyplat::makeUniqueFolder(L"/tmp/orv_monitoring_");
        // Just the path is set. The folder is new and nothing creates the file here, so the first
        // workbook load starts without a database on disk.
        monitoring.database = folder + L"/Monitor.db";
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: entities and folder go while the base fixture is still up, and
        // the base comes down last.
        eraseAll();
        vyplat::removeFolderTree(folder);
        LoadTest::TearDown();
    }
    // A workbook of the one point JC-1 of type 沉降 at (10, 20, 30); "" when
    // it cannot be written.
    std::wstring onePointBook() const
    {
        const std::wstring book = folder + L"/points.xlsx";
        // A failed write is reported as an empty path because fatal gtest assertions need a
        // function returning void. Callers therefore assert that the path is not empty before they
        // load it.
        return sitedata_test::WriteXlsx(
                   vyplat::wideToUtf8(book),
                   {{"点", {{"点号", "类型", "X", "Y", "Z"}, {"JC-1", "沉降", 10, 20, 30}}}})
                   ? book
                   : std::wstring();
    }

    std::wstring folder;
    MonitoringHost monitoring;
};

// Holds copies of an entity's values, so they can still be compared after a later load has
// replaced the entity.
struct Placed {
    std::wstring guid, code, layer;
    unsigned long colour;
    double x;
};

// Follows the order of ids but skips entities that are not monitoring points, so the result can be
// shorter: three ids of which one is a template mesh give two entries.
std::vector<Placed> PlacedPoints(const std::vector<DbObjectId>& ids)
{
    std::vector<Placed> out;
    for (const DbObjectId& id : ids) {
        auto* p = VySpMonitoringPoint::cast(id.objectPtr());
        if (!p)
            continue;
        CString guid, code, name, showName, typeCode;
        p->GetBaseProperties(guid, code, name, showName, typeCode);
        // A null layer becomes an empty string, since a std::wstring must not be built from a null
        // pointer.
        out.push_back({guid.GetString(), code.GetString(), p->layer() ? p->layer() : L"",
                       p->GetEntColor(), p->Center().x});
    }
    return out;
}

} // namespace

// Loads one workbook twice into the same database. The second round shows that the first round's
// entities are replaced, not added to, and that the points keep their IDs across a repeated
// import.
TEST_F(MonitoringLoad, APointWorkbookBecomesMonitoringPointsBoundToTheirIds)
{
    const std::wstring book = folder + L"/points.xlsx";
    ASSERT_TRUE(
        sitedata_test::WriteXlsx(vyplat::wideToUtf8(book), {{"点",
                                                             {{"点号", "类型", "X", "Y", "Z"},
                                                              {"JC-1", "沉降", 10, 20, 30},
                                                              {"SW-1", "水位", 11, 21, 31},
                                                              {"O-1", "沉降", 0, 0, 0}}}}));
    BimLoadFile loader;
    std::vector<std::wstring> firstGuids;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const LoadResult r = loader.LoadFile(monitoring, book);
        EXPECT_TRUE(r.error.empty()) << vyplat::wideToUtf8(r.error);
        EXPECT_NE(r.xml.find(L"Category=\"MonitorModel\""), std::wstring::npos);
        // The point at the origin has no place; the earlier load's entities
        // were replaced.
        EXPECT_EQ(ModelSpaceEntities().size(), 2u);
        const std::vector<Placed> placed = PlacedPoints(r.ids);
        ASSERT_EQ(placed.size(), 2u);
        std::set<std::wstring> stored;
        // Read back from the database in each round, so the entity GUIDs are checked against what
        // was really stored. The check is for membership and does not compare the number of stored
        // points.
        for (const MonitorPointRecord& p : ReadMonitorPoints(monitoring.database))
            stored.insert(p.id);
        std::vector<std::wstring> guids;
        for (const Placed& p : placed) {
            EXPECT_EQ(stored.count(p.guid), 1u) << vyplat::wideToUtf8(p.guid);
            EXPECT_EQ(p.layer, L"监测模型");
            // SW-1 is of type 水位 and takes the host's configured 0x0000FF; JC-1 has no configured
            // colour and gets the default 65280.
            EXPECT_EQ(p.colour, p.code == L"SW-1" ? 0x0000FFul : 65280ul);
            guids.push_back(p.guid);
        }
        // Round 0 compares the list with itself. The real check is in round 1, where both the
        // GUIDs and their order must match the first load.
        if (round == 0)
            firstGuids = guids;
        EXPECT_EQ(guids, firstGuids);
    }
    // Each workbook load imports exactly once, also when the database already holds the points.
    EXPECT_EQ(monitoring.imports, 2);
}

// The point's type selects the mesh by file name. 沉降 has a template and becomes a mesh, while 水位
// has none and \"../outside\" points out of the folder, so both stay plain point entities: three
// ids, one of them a mesh.
TEST_F(MonitoringLoad, ATypeWithATemplateGetsItsMeshAtThePoint)
{
    monitoring.templates = folder + L"/Template";
    ASSERT_TRUE(vyplat::makeFolderPath(monitoring.templates));
    // One facet about the origin; a file beside the folder is never looked at.
    const std::vector<float> facet = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ASSERT_TRUE(stl::WriteStlBinary(vyplat::wideToUtf8(monitoring.templates + L"/沉降.STL"), facet,
                                    0xFFF8F8));
    // Joined to the template folder, the type \"../outside\" would lead to exactly this file. It
    // has to exist, or the test would pass merely because nothing was found.
    ASSERT_TRUE(stl::WriteStlBinary(vyplat::wideToUtf8(folder + L"/outside.stl"), facet, 0));
    const std::wstring book = folder + L"/points.xlsx";
    ASSERT_TRUE(
        sitedata_test::WriteXlsx(vyplat::wideToUtf8(book), {{"点",
                                                             {{"点号", "类型", "X", "Y", "Z"},
                                                              {"JC-1", "沉降", 100, 200, 300},
                                                              {"W-1", "水位", 1, 2, 3},
                                                              {"X-1", "../outside", 4, 5, 6}}}}));
    BimLoadFile loader;
    const LoadResult r = loader.LoadFile(monitoring, book);
    ASSERT_TRUE(r.error.empty()) << vyplat::wideToUtf8(r.error);
    ASSERT_EQ(r.ids.size(), 3u);
    std::vector<std::wstring> meshes;
    for (const DbObjectId& id : r.ids)
        if (VySpTriMesh* m = mesh(id)) {
            QnDbExtents box;
            // The facet spans 0 to 1 in x and y at z 0. Moved to (100, 200, 300) it starts at x
            // 100, ends at y 201 and lies at z 300.
            ASSERT_TRUE(monitoring.entityBox(id, box));
            EXPECT_EQ(box.minPoint().x, 100);
            EXPECT_EQ(box.maxPoint().y, 201);
            EXPECT_EQ(box.minPoint().z, 300);
            meshes.push_back(m->layer());
        }
    // Comparing the whole list checks two things at once: there is exactly one mesh, and it lies
    // on the monitoring layer.
    EXPECT_EQ(meshes, std::vector<std::wstring>{L"监测模型"});
    // The template mesh carries the point's code as its shown label, of the
    // configured size 16, where the template's top is.
    for (const DbObjectId& id : r.ids)
        if (VySpTriMesh* m = mesh(id)) {
            CString text, font;
            QnGePoint at;
            unsigned long colour = 0;
            // The starting values differ from the expected ones, so a call that fills nothing in
            // fails the checks below.
            bool shown = false, autoScale = true;
            double size = 0, minScale = 0, maxScale = 0;
            int alignment = 0;
            m->GetEntLable(text, at, colour, shown, size, alignment, font, autoScale, minScale,
                           maxScale);
            EXPECT_EQ(std::wstring(text.GetString()), L"JC-1");
            EXPECT_TRUE(shown);
            EXPECT_EQ(size, 16.0);
            EXPECT_EQ(colour, 65280ul);
            // The facet is flat, so its top is the point's own height. For x the label may sit
            // anywhere within the mesh's width, 100 to 101.
            EXPECT_EQ(at.z, 300);
            EXPECT_GE(at.x, 100);
            EXPECT_LE(at.x, 101);
        }
    // The mesh is no monitoring point entity, so W-1 and X-1 remain.
    EXPECT_EQ(PlacedPoints(r.ids).size(), 2u);
}

// First the database file alone has to bring the points back, then a load with no database path
// has to fail and leave model space empty.
TEST_F(MonitoringLoad, TheDatabaseLoadsWithoutAWorkbookAndNothingLoadsWithoutADatabase)
{
    const std::wstring book = onePointBook();
    ASSERT_FALSE(book.empty());
    BimLoadFile loader;
    ASSERT_TRUE(loader.LoadFile(monitoring, book).error.empty());
    // The workbook load has filled the database. With its entities erased, the point found next
    // can come from the database alone.
    eraseAll();
    const LoadResult fromDb = loader.LoadFile(monitoring, monitoring.database);
    EXPECT_TRUE(fromDb.error.empty()) << vyplat::wideToUtf8(fromDb.error);
    EXPECT_EQ(PlacedPoints(fromDb.ids).size(), 1u);
    // Still the one import of the workbook: opening the database file reads it and does not import
    // again.
    EXPECT_EQ(monitoring.imports, 1);

    eraseAll();
    monitoring.database.clear();
    const LoadResult none = loader.LoadFile(monitoring, book);
    EXPECT_FALSE(none.error.empty());
    EXPECT_TRUE(none.ids.empty());
    EXPECT_TRUE(ModelSpaceEntities().empty());
    // A file that is no workbook is refused with the reason.
    monitoring.database = folder + L"/Monitor.db";
    // Nothing was written at this path. It contains .db but ends in .xlsx, and the load reports
    // the open failure.
    const LoadResult broken = loader.LoadFile(monitoring, folder + L"/Monitor.db.xlsx");
    // rfind from position 0 can match at the very start alone, so this tests the beginning of the
    // message and allows details after it.
    EXPECT_EQ(broken.error.rfind(L"打开文件失败。", 0), 0u);
}

TEST_F(MonitoringLoad, AChosenDatabaseIsReadAndOneThatCannotBeReadChangesNothing)
{
    // Two databases: the project's with one point, another with two.
    const std::wstring other = folder + L"/其他.db";
    const std::wstring book = onePointBook(), book2 = folder + L"/more.xlsx";
    ASSERT_FALSE(book.empty());
    ASSERT_TRUE(sitedata_test::WriteXlsx(
        vyplat::wideToUtf8(book2),
        {{"点",
          {{"点号", "类型", "X", "Y", "Z"}, {"A-1", "水位", 1, 2, 3}, {"A-2", "水位", 4, 5, 6}}}}));
    BimLoadFile loader;
    const std::wstring project = monitoring.database;
    // The host points at the other database for one load, so A-1 and A-2 are imported there.
    // Switching back before the next load keeps them out of the project's database.
    monitoring.database = other;
    ASSERT_TRUE(loader.LoadFile(monitoring, book2).error.empty());
    monitoring.database = project;
    const LoadResult first = loader.LoadFile(monitoring, book);
    ASSERT_EQ(first.ids.size(), 1u) << vyplat::wideToUtf8(first.error);

    // The chosen database replaces the points shown; the project's stays as
    // it was.
    const LoadResult chosen = loader.LoadFile(monitoring, other);
    ASSERT_TRUE(chosen.error.empty()) << vyplat::wideToUtf8(chosen.error);
    std::set<std::wstring> codes;
    for (const Placed& p : PlacedPoints(chosen.ids))
        codes.insert(p.code);
    EXPECT_EQ(codes, (std::set<std::wstring>{L"A-1", L"A-2"}));
    EXPECT_EQ(ModelSpaceEntities().size(), 2u);
    // Showing the two points of the other database must not import them into the project's, which
    // still holds just JC-1.
    EXPECT_EQ(ReadMonitorPoints(project).size(), 1u);

    // Files that are no monitoring database leave every point in place.
    const std::wstring text = folder + L"/text.db", empty = folder + L"/empty.db";
    FILE* f = std::fopen(vyplat::wideToUtf8(text).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("no database", f);
    std::fclose(f);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(vyplat::wideToUtf8(empty).c_str(), &db), SQLITE_OK);
    // SQLite writes a new database file lazily, so creating a table turns it into a real database,
    // one without the monitoring tables.
    sqlite3_exec(db, "CREATE TABLE other(a);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (const std::wstring& bad : {folder + L"/missing.db", text, empty}) {
        const LoadResult r = loader.LoadFile(monitoring, bad);
        EXPECT_FALSE(r.error.empty()) << vyplat::wideToUtf8(bad);
        EXPECT_TRUE(r.ids.empty());
        // Comparing the ids, not just their number, shows that the entities were left alone and
        // not erased and made again.
        EXPECT_EQ(ModelSpaceEntities(), chosen.ids);
    }
}

// The ID stored with the point is the GUID of its entity. A lookup by that ID must lead to the
// entity of the latest load, although an earlier one carried the same GUID.
TEST_F(MonitoringLoad, AReimportBindsThePointIdsToTheNewEntities)
{
    const std::wstring book = onePointBook();
    ASSERT_FALSE(book.empty());
    BimLoadFile loader;
    ASSERT_TRUE(loader.LoadFile(monitoring, book).error.empty());
    // at() throws if the import stored nothing, which fails the test instead of reading past the
    // end.
    const std::wstring id = ReadMonitorPoints(monitoring.database).at(0).id;
    // The first round replaces the entity made from the workbook, the second one that was itself
    // made from the database.
    for (int round = 0; round < 2; ++round) {
        const LoadResult r = loader.LoadFile(monitoring, monitoring.database);
        ASSERT_EQ(r.ids.size(), 1u);
        // The erased entity gave its GUID up: the point's ID finds the new one.
        EXPECT_EQ(monitoring.findEntity(CString(id)), r.ids[0]);
        CString guid, code, name, showName, typeCode;
        VyDbEntity::cast(r.ids[0].objectPtr())
            ->GetBaseProperties(guid, code, name, showName, typeCode);
        EXPECT_EQ(std::wstring(guid.GetString()), id);
        EXPECT_EQ(std::wstring(showName.GetString()), L"JC-1");
        EXPECT_EQ(std::wstring(typeCode.GetString()), L"QNMON");
    }
}
