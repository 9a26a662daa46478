// The monitoring database: its schema against a reference made by the
// sqlite3 program, the writers' batches, the mapping of observations to
// points and types, the change columns and the item tree.
#include "MonitorDb.h"
#include "sitedata_test_support.h"

#include <pugixml.hpp>
#include <vyplat/Folders.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

using namespace orvista;
using namespace sitedata_test;

namespace {

// Columns (name, declared type, not null, default) and indexes (name,
// unique, columns) of every table, one text per line.
std::vector<std::string> Layout(const std::wstring& path)
{
    // Each table gives a heading line, then its columns, its indexes and its unique constraints,
    // the last three indented by two spaces. Two databases can then be compared as plain lists of
    // lines.
    std::vector<std::string> out;
    // Ordering by rowid keeps the tables in the order of their creation, so a comparison covers
    // that order as well.
    for (const std::string& table :
         Rows(path, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid")) {
        out.push_back("table " + table);
        // The columns come in table order, with the parts joined by "|" and an empty text for a
        // missing default, as in "  REMARK|NVARCHAR2(200)|0|". The name notnull is quoted because
        // it is also an SQL keyword.
        for (const std::string& c :
             Rows(path, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('" +
                            table + "')"))
            out.push_back("  " + c);
        // Origin 'c' marks indexes made by CREATE INDEX. Their names are part of the schema, so
        // they are compared along with the columns.
        for (const std::string& i : Rows(path, "SELECT l.name, l.\"unique\", group_concat("
                                               "c.name) FROM pragma_index_list('" +
                                                   table +
                                                   "') l, pragma_index_info(l.name) c "
                                                   "WHERE l.origin='c' GROUP BY l.name "
                                                   "ORDER BY l.name"))
            out.push_back("  index " + i);
        // Origin 'u' marks UNIQUE constraints. SQLite names their indexes itself, so only the
        // columns are listed, sorted by their text; the order in which the constraints were
        // declared then makes no difference.
        for (const std::string& i :
             Rows(path, "SELECT group_concat(c.name) FROM pragma_index_list('" + table +
                            "') l, pragma_index_info(l.name) c WHERE l.origin='u' GROUP BY "
                            "l.name ORDER BY 1"))
            out.push_back("  unique " + i);
    }
    return out;
}

// A database with one type "沉降" (T1), its point "JC-1" (P1) and a limit.
std::wstring SmallDatabase(const ScratchFolder& dir, const wchar_t* name = L"m.db")
{
    const std::wstring path = dir.file(name);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a path.
    EXPECT_TRUE(CreateMonitorSchema(path));
    MonitorPointTypeRecord type;
    type.id = L"T1";
    type.name = L"沉降";
    EXPECT_TRUE(WriteMonitorPointTypes({type}, path));
    MonitorPointRecord point;
    point.id = L"P1";
    point.code = L"JC-1";
    // The type is given by its ID here, whereas the points handed to the import dialog name their
    // type.
    point.type = L"T1";
    point.x = 1.23456;
    point.y = 2;
    point.z = 3;
    point.indexNames = {L"累积变化量指标"};
    point.indexValues = {30};
    EXPECT_FALSE(WriteMonitorPoints({point}, path).empty());
    return path;
}

// Code and type are given as the names a data source would use. StoreMonitorData overwrites both
// with the IDs it finds, so a stored record afterwards holds "P1" and "T1". The date is a day
// serial, in which 1 is one day.
MonitorObservationRecord Observation(const std::wstring& code, const std::wstring& type,
                                     double date, double value,
                                     const std::wstring& field = L"沉降量")
{
    MonitorObservationRecord o;
    o.id = vyplat::newGuidText();
    o.code = code;
    o.type = type;
    o.date = OleDateFromSerial(date);
    o.value = value;
    o.field = field;
    return o;
}

} // namespace

TEST(MonitorSchema, MatchesTheReferenceLayoutWithTheChangeColumnsAndOneRowPerDepth)
{
    ScratchFolder dir;
    if (!vyplat::pathExists(L"/usr/bin/sqlite3"))
        GTEST_SKIP() << "the sqlite3 program is not installed";
    const std::wstring reference = ReferenceDatabase(dir);
    ASSERT_FALSE(reference.empty());
    const std::wstring ours = dir.file(L"Monitor.db");
    ASSERT_TRUE(CreateMonitorSchema(ours));

    std::vector<std::string> expected = Layout(reference);
    // What the writers add: change columns after the observation's own, and
    // an inclinometer that may have many depths (the pair stays unique).
    auto at = std::find(expected.begin(), expected.end(), "table MonitorPointDatas");
    ASSERT_NE(at, expected.end());
    // The search goes on from the table's heading, so a REMARK column of an earlier table cannot
    // be taken for this one.
    at = std::find(at, expected.end(), "  REMARK|NVARCHAR2(200)|0|");
    ASSERT_NE(at, expected.end());
    expected.insert(at + 1, {"  YEAR|NUMBER(4)|0|", "  CURVAR|DOUBLE(18, 3)|0|",
                             "  ACCVAR|DOUBLE(18, 3)|0|", "  SPEED|DOUBLE(18, 3)|0|",
                             "  IDXNOTE|NVARCHAR2(200)|0|", "  SPDNOTE|NVARCHAR2(200)|0|"});
    // Only lines equal to the whole text go, so a constraint over both columns together would stay
    // in the expected layout.
    expected.erase(std::remove(expected.begin(), expected.end(), "  unique MPID"), expected.end());
    expected.erase(std::remove(expected.begin(), expected.end(), "  unique DEPTH"), expected.end());
    EXPECT_EQ(Layout(ours), expected);

    // Two depths of one inclinometer; the same depth twice is refused.
    EXPECT_TRUE(Sql(ours, "INSERT INTO InclinometerEx VALUES('D1','I1',0.5,''),"
                          "('D2','I1',1.0,''),('D3','I2',0.5,'');"));
    // D1 and D2 share the instrument, D1 and D3 the depth. A constraint on either column alone
    // would have refused the statement and left no rows.
    EXPECT_EQ(Rows(ours, "SELECT count(*) FROM InclinometerEx"), std::vector<std::string>{"3"});
    sqlite3* db = nullptr;
    sqlite3_open(vyplat::wideToUtf8(ours).c_str(), &db);
    // D4 is a new ID, so only the pair of I1 and 1.0, already taken by D2, can make the insert
    // fail.
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO InclinometerEx VALUES('D4','I1',1.0,'')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(MonitorSchema, RunsOnAMissingOrEmptyFileOnlyAndLeavesOtherFilesAlone)
{
    ScratchFolder dir;
    RecordingUi ui;
    const std::wstring empty = dir.file(L"empty.db");
    // Opening and closing the stream leaves a file of zero bytes, which SQLite takes as an empty
    // database.
    std::ofstream(dir.narrow(L"empty.db")).close();
    ASSERT_TRUE(CreateMonitorSchema(empty, &ui));
    EXPECT_EQ(Rows(empty, "SELECT count(*) FROM sqlite_master WHERE type='table'"),
              std::vector<std::string>{"8"});

    const std::string junk = "not a database, but somebody's file";
    std::ofstream(dir.narrow(L"other.db")) << junk;
    // True is returned although no table was made: a file with content is left as it is and does
    // not count as a failure. Success alone therefore does not tell the caller that the tables
    // exist.
    EXPECT_TRUE(CreateMonitorSchema(dir.file(L"other.db"), &ui));
    std::ifstream back(dir.narrow(L"other.db"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), junk);

    // A folder that is not there: reported, nothing left behind.
    EXPECT_FALSE(CreateMonitorSchema(dir.file(L"no/such/folder/m.db"), &ui));
    EXPECT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.back().find(L"失败") != std::wstring::npos);
    // The two entries are empty.db and other.db, so the failed call made no folder and no partial
    // file.
    EXPECT_EQ(vyplat::listFolder(dir.file(L"")).size(), 2u);
}

TEST(MonitorWriters, StoreTextsWithQuotesAsTheyAreAndLimitsOnlyWhenTheyPair)
{
    ScratchFolder dir;
    const std::wstring path = dir.file(L"m.db");
    ASSERT_TRUE(CreateMonitorSchema(path));
    MonitorPointTypeRecord type;
    type.id = L"T'1";
    // The quotes would end the text early if it were pasted into a statement. Reading the name
    // back unchanged, and MonitorPoint still being there, shows that it was stored as data.
    type.name = L"O'Neil 类型'); DROP TABLE MonitorPoint; --";
    ASSERT_TRUE(WriteMonitorPointTypes({type}, path));

    MonitorPointRecord paired, unpaired;
    paired.id = L"P1";
    paired.code = L"J'1";
    paired.type = type.id;
    paired.x = 4500123.45678; // large coordinates keep their millimetres
    paired.y = -12.0004;
    paired.z = 0;
    paired.indexNames = {L"累积变化量指标", L"", L"变化速率'指标"};
    // Names and values pair by position. The second name is empty, so its value 1 is dropped and
    // 2.5 still belongs to the third name.
    paired.indexValues = {30, 1, 2.5};
    unpaired = paired;
    unpaired.id = L"P2";
    unpaired.code = L"J2";
    unpaired.indexValues = {30};
    const std::wstring xml = WriteMonitorPoints({paired, unpaired}, path);
    // P2's limits do not pair, yet the call succeeds: a mismatch drops the limits and not the
    // point.
    ASSERT_FALSE(xml.empty());

    // Only the ID and the name were set on the record, so the other columns show the defaults.
    EXPECT_EQ(
        Rows(path, "SELECT ID, CNAME, CHARTSTYLE, MPQ, UNITDES, COLOR FROM "
                   "MonitorPointType"),
        std::vector<std::string>{"T'1|O'Neil 类型'); DROP TABLE MonitorPoint; --|1|||16775416"});
    // Coordinates are rounded to three decimals: 4500123.45678 becomes 4500123.457 and -12.0004
    // becomes -12.0.
    EXPECT_EQ(Rows(path, "SELECT ID, CODE, MPTPID, PX, PY, PZ FROM MonitorPoint ORDER BY ID"),
              (std::vector<std::string>{"P1|J'1|T'1|4500123.457|-12.0|0.0",
                                        "P2|J2|T'1|4500123.457|-12.0|0.0"}));
    // The empty limit name is left out; P2's single value for three names
    // pairs with none of them.
    EXPECT_EQ(
        Rows(path, "SELECT MPID, FLDCODE, UPLIMIT, LOWLIMIT, INDEXUNIT FROM "
                   "MonitorPointIndex ORDER BY FLDCODE"),
        (std::vector<std::string>{"P1|变化速率'指标|2.5|0.0|", "P1|累积变化量指标|30.0|0.0|"}));
}

TEST(MonitorWriters, AFailingBatchLeavesTheDatabaseAsItWas)
{
    ScratchFolder dir;
    const std::wstring path = SmallDatabase(dir);
    std::vector<MonitorObservationRecord> first = {Observation(L"JC-1", L"沉降", 44000, 1)};
    ASSERT_TRUE(StoreMonitorData(first, path));
    // Every column is read, so a change to the computed ones would be noticed too.
    const auto before = Rows(path, "SELECT * FROM MonitorPointDatas");
    const auto pointsBefore = Rows(path, "SELECT * FROM MonitorPoint");
    // The triggers let a chosen row fail inside SQLite. RAISE(ABORT) undoes only the statement at
    // hand, so rows written earlier in the batch disappear only if the writer rolls the whole
    // batch back.
    ASSERT_TRUE(Sql(path, "CREATE TRIGGER boom BEFORE INSERT ON MonitorPointDatas WHEN "
                          "NEW.FLDCODE='boom' BEGIN SELECT RAISE(ABORT, 'boom'); END;"
                          "CREATE TRIGGER boom2 BEFORE INSERT ON MonitorPoint WHEN "
                          "NEW.CODE='boom' BEGIN SELECT RAISE(ABORT, 'boom'); END;"));

    RecordingUi ui;
    StoreReport report;
    std::vector<MonitorObservationRecord> batch = {
        Observation(L"JC-1", L"沉降", 44000, 99), // would replace the stored value
        Observation(L"JC-1", L"沉降", 44001, 2),  // a new row
        Observation(L"JC-1", L"沉降", 44002, 3, L"boom")};
    EXPECT_FALSE(StoreMonitorData(batch, path, &ui, &report));
    // Nothing counts as stored once the batch has failed, even though two of its rows were good.
    EXPECT_EQ(report.stored, 0u);
    EXPECT_NE(report.error.find(L"boom"), std::wstring::npos);
    EXPECT_EQ(ui.messages.size(), 1u);
    // What the writer begins on the ui it also ends when it fails.
    EXPECT_EQ(ui.begun, ui.ended);
    EXPECT_EQ(Rows(path, "SELECT * FROM MonitorPointDatas"), before);

    MonitorPointRecord good, bad;
    good.id = L"P9";
    good.code = L"JC-9";
    good.type = L"T1";
    // The two points differ only in ID and code, so the trigger alone separates the good one from
    // the bad one.
    bad = good;
    bad.id = L"P10";
    bad.code = L"boom";
    WriteMonitorPoints({good, bad}, path, &ui);
    EXPECT_EQ(Rows(path, "SELECT * FROM MonitorPoint"), pointsBefore);
    // The ui is shared with the failed store above, so the point writer's own message is the
    // second.
    ASSERT_EQ(ui.messages.size(), 2u);
    // rfind with position 0 tests how the message starts; the text after "Err:" is left open.
    EXPECT_EQ(ui.messages[1].rfind(L"写入监测点数据失败。Err:", 0), 0u);
}

TEST(MonitorWriters, ObservationsMapToPointsAndTypesAndStrayRowsAreCounted)
{
    ScratchFolder dir;
    const std::wstring path = SmallDatabase(dir);
    const double day = OleDateFromParts(2020, 6, 18).value;
    std::vector<MonitorObservationRecord> rows = {
        Observation(L"JC-1", L"沉降", day, 10),     // a point's row
        Observation(L"T1", L"沉降", day, 7),        // the type's own series
        Observation(L"JC-404", L"沉降", day, 1),    // no such point: left out
        Observation(L"JC-1", L"无此类型", day, 1),  // no such type: left out
        Observation(L"JC-1", L"沉降", day + 1, 12), // the point's series goes on
        Observation(L"JC-1", L"沉降", day + 3, 15),
        Observation(L"JC-1", L"沉降", day + 1, 11)}; // replaces the value of day + 1
    // The row is good except for the flag cleared next, so the valid flag alone must keep it out,
    // whatever serial the date holds.
    rows.push_back(Observation(L"JC-1", L"沉降", day + 5, 1));
    rows.back().date.valid = false;
    StoreReport report;
    ASSERT_TRUE(StoreMonitorData(rows, path, nullptr, &report));
    // A replacement counts as stored, so the two rows for day + 1 both count: five stored, but
    // four rows in the table.
    EXPECT_EQ(report.stored, 5u);
    EXPECT_EQ(report.unknownPoint, 1u);
    EXPECT_EQ(report.unknownType, 1u);
    EXPECT_EQ(report.invalidDate, 1u);
    // The caller's vector is changed in place, with the code and type name replaced by the IDs
    // they were matched to.
    EXPECT_EQ(rows[0].code, L"P1");
    EXPECT_EQ(rows[0].type, L"T1");

    // CURVAR is the step from the row before, ACCVAR the distance from the first row and SPEED the
    // step per day. At day + 3 that gives 15 - 11 = 4, 15 - 10 = 5 and 4 / 2 days = 2. The
    // replaced value 12 leaves no trace, and the type's own series T1 is computed apart from P1.
    EXPECT_EQ(Rows(path, "SELECT MPID, MPTPID, SUVDATE - " + std::to_string(day) +
                             ", CURVAL, FLDCODE, YEAR, CURVAR, ACCVAR, SPEED FROM "
                             "MonitorPointDatas ORDER BY MPID, SUVDATE"),
              (std::vector<std::string>{"P1|T1|0.0|10.0|沉降量|2020|0.0|0.0|0.0",
                                        "P1|T1|1.0|11.0|沉降量|2020|1.0|1.0|1.0",
                                        "P1|T1|3.0|15.0|沉降量|2020|4.0|5.0|2.0",
                                        "T1|T1|0.0|7.0|沉降量|2020|0.0|0.0|0.0"}));
    // UPLOADDATE is the whole day of the write.
    const auto upload = Rows(path, "SELECT DISTINCT UPLOADDATE FROM MonitorPointDatas");
    ASSERT_EQ(upload.size(), 1u);
    // A whole day is stored without a decimal point.
    EXPECT_EQ(upload[0].find('.'), std::string::npos);
    EXPECT_GT(std::stol(upload[0]), 44000);

    // A row stored before the others later: the series is computed anew.
    std::vector<MonitorObservationRecord> earlier = {Observation(L"JC-1", L"沉降", day - 1, 8)};
    // The series now reads 8, 10, 11, 15. Its first row has moved, so every accumulated change is
    // counted from 8: 0, 2, 3 and 7. The old first row also gets a step of 2 in place of 0.
    ASSERT_TRUE(StoreMonitorData(earlier, path));
    EXPECT_EQ(Rows(path, "SELECT CURVAR, ACCVAR FROM MonitorPointDatas WHERE MPID='P1' ORDER "
                         "BY SUVDATE"),
              (std::vector<std::string>{"0.0|0.0", "2.0|2.0", "1.0|3.0", "4.0|7.0"}));

    // Later rows extend the series from its last stored row and its first.
    std::vector<MonitorObservationRecord> later = {Observation(L"JC-1", L"沉降", day + 7, 21),
                                                   Observation(L"JC-1", L"沉降", day + 5, 20)};
    // The rows come in with the later date first and are still computed in date order. Day + 5
    // follows the stored 15 of day + 3: 20 - 15 = 5, over two days 2.5, and 20 - 8 = 12 from the
    // first row. Day + 7 then gives 1, 0.5 and 13.
    ASSERT_TRUE(StoreMonitorData(later, path));
    EXPECT_EQ(Rows(path, "SELECT CURVAR, ACCVAR, SPEED FROM MonitorPointDatas WHERE MPID='P1' "
                         "AND SUVDATE > " +
                             std::to_string(day + 3) + " ORDER BY SUVDATE"),
              (std::vector<std::string>{"5.0|12.0|2.5", "1.0|13.0|0.5"}));
}

TEST(MonitorWriters, OlderFilesWithoutChangeColumnsStillTakeObservations)
{
    ScratchFolder dir;
    if (!vyplat::pathExists(L"/usr/bin/sqlite3"))
        GTEST_SKIP() << "the sqlite3 program is not installed";
    // The reference layout has no YEAR, CURVAR, ACCVAR or SPEED column, so it stands for a file
    // made before these were added.
    const std::wstring path = ReferenceDatabase(dir);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Sql(path, "INSERT INTO MonitorPointType VALUES('T1','沉降',1,'','',0,'');"
                          "INSERT INTO MonitorPoint VALUES('P1','JC-1','T1',1,2,3,'');"));
    std::vector<MonitorObservationRecord> rows = {Observation(L"JC-1", L"沉降", 44000, 1)};
    EXPECT_TRUE(StoreMonitorData(rows, path));
    // The code must still be mapped to P1 and the value stored; the change columns are not looked
    // at here.
    EXPECT_EQ(Rows(path, "SELECT MPID, CURVAL FROM MonitorPointDatas"),
              std::vector<std::string>{"P1|1.0"});
}

TEST(MonitorWriters, AFileThatCannotBeOpenedIsReportedAndNotMade)
{
    ScratchFolder dir;
    RecordingUi ui;
    StoreReport report;
    std::vector<MonitorObservationRecord> rows = {Observation(L"JC-1", L"沉降", 44000, 1)};
    EXPECT_FALSE(StoreMonitorData(rows, dir.file(L"missing.db"), &ui, &report));
    EXPECT_EQ(report.error, L"打开监测模型数据文件失败");
    EXPECT_EQ(ui.messages.size(), 1u);
    // SQLite's plain open call would make a missing file, so its absence shows that the writer
    // opens existing files only.
    EXPECT_FALSE(vyplat::pathExists(dir.file(L"missing.db")));

    // A file without the tables: reported as well.
    const std::wstring bare = dir.file(L"bare.db");
    ASSERT_TRUE(Sql(bare, "CREATE TABLE x(a);"));
    // This file opens without trouble and fails only for want of the monitoring tables. The ui is
    // the same one, so its count goes from one to two.
    EXPECT_FALSE(StoreMonitorData(rows, bare, &ui, &report));
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST(MonitorTree, ListsTypesWithTheirPointsUnderAFreshRoot)
{
    ScratchFolder dir;
    const std::wstring path = SmallDatabase(dir);
    // A type without points must still be listed, as an item with no children.
    MonitorPointTypeRecord empty;
    empty.id = L"T2";
    empty.name = L"水位";
    ASSERT_TRUE(WriteMonitorPointTypes({empty}, path));
    const std::string xml = vyplat::wideToUtf8(BuildMonitorModelTree(path, L"监测模型"));
    // The root's ID is a new GUID for each tree, so the pattern captures it, and \1 demands the
    // same ID as the ParentID of both types. The optional space before "/>" accepts either way of
    // closing an empty element.
    const std::regex shape(
        "<\\?xml version=\"1.0\" encoding=\"utf-8\"\\?><root Category=\"MonitorModel\" "
        "ID=\"([0-9A-F-]{36})\" Type=\"Node\" Name=\"监测模型\" IsHide=\"0\">"
        "<Item ID=\"T1\" ParentID=\"\\1\" Type=\"Node\" Name=\"沉降\" IsHide=\"0\">"
        "<Item ID=\"P1\" ParentID=\"T1\" Type=\"Entity\" Name=\"JC-1\" IsHide=\"0\" ?/></Item>"
        "<Item ID=\"T2\" ParentID=\"\\1\" Type=\"Node\" Name=\"水位\" IsHide=\"0\" ?/></root>");
    // regex_match must cover the whole text, so extra items, attributes or line breaks would fail
    // the test.
    EXPECT_TRUE(std::regex_match(xml, shape)) << xml;

    // Without tables: the root with its four attributes and nothing under it.
    const std::wstring bare = dir.file(L"bare.db");
    ASSERT_TRUE(Sql(bare, "CREATE TABLE x(a);"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(vyplat::wideToUtf8(BuildMonitorModelTree(bare, L"t")).c_str()));
    const pugi::xml_node root = doc.child("root");
    EXPECT_STREQ(root.attribute("Category").value(), "MonitorModel");
    // 36 characters are a GUID with its hyphens and without braces.
    EXPECT_EQ(std::string(root.attribute("ID").value()).size(), 36u);
    EXPECT_STREQ(root.attribute("Name").value(), "t");
    EXPECT_FALSE(root.first_child());
}
