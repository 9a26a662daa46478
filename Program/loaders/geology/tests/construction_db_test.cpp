// The construction database: its tables as the schema makes them, records
// stored and read back, a second store that replaces rather than adds, and
// files that are not written over.
#include <fstream>
#include <iterator>

#include "ConstructionDb.h"
#include "geo_test_support.h"

namespace {

// Checks the construction database by writing chamber records to a file in the fixture's temporary
// folder and then looking at that file in three ways: through ReadChamberRecords, through direct
// SQL queries, and as raw bytes. Expected values follow from a record builder that derives point
// coordinates from their index, so a count or coordinate can be worked out from the arguments. The
// direct queries see leftover or missing rows that a read might not show. The byte comparisons
// take a snapshot before a store that must fail and expect the same content after it.
class ConstructionDbTest : public GeoTest {
protected:
    static ChamberRecord record(const wchar_t* id, const wchar_t* code, const wchar_t* name,
                                double start, int points)
    {
        ChamberRecord r;
        r.id = id;
        r.code = code;
        r.name = name;
        r.initial = L"K";
        r.start = start;
        // Axis and section get the same number of points, so a chamber of n points accounts for 2n
        // rows in ChamberData. Point i = 2 gives axis (102, 198, 0.2469134) and section (2, 4, 0).
        // With points = 0 both lines stay empty.
        for (int i = 0; i < points; ++i) {
            r.axis.appendControlPoint(Vask::CGeoPoint3d(100.0 + i, 200.0 - i, 0.1234567 * i));
            r.section.appendControlPoint(Vask::CGeoPoint3d(i, 2.0 * i, 0.0));
        }
        return r;
    }
    // One number a query answers.
    static double scalar(const std::string& path, const std::string& sql)
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        double v = -1;
        // Only the first column of the first row is used. A statement that does not prepare, or
        // that gives no row, fails the test with its SQL text and answers -1, which no expected
        // count equals.
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_double(st, 0);
        else
            ADD_FAILURE() << sql;
        // The statement has to be finalized before the close, since sqlite3_close refuses a
        // connection that still has one. Finalizing a null statement does nothing, so the failure
        // path can share this line.
        sqlite3_finalize(st);
        sqlite3_close(h);
        return v;
    }
    static std::string bytes(const std::string& path)
    {
        // Binary mode keeps the content exact for before-and-after comparisons. A file that cannot
        // be opened gives an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ConstructionDbTest, NewFileHasTheSchemaAndOneRowPerChamberAndPoint)
{
    const std::string file = dir + "/Construction.db";
    ASSERT_EQ(WriteChamberRecords(
                  {record(L"A-1", L"C1", L"主洞", 1250.5, 3), record(L"B-2", L"C2", L"支洞", 0, 0)},
                  w(file)),
              ConstructionDbStatus::kOk);
    // Tables and indexes of the schema, the indexes unique.
    for (const char* table :
         {"BaseInfo", "ChamberModel", "ChamberData", "ChamberProperties", "ChamberProgress"})
        EXPECT_EQ(scalar(file, std::string("select count(*) from sqlite_master where type = "
                                           "'table' and name = '") +
                                   table + "'"),
                  1)
            << table;
    EXPECT_EQ(scalar(file, "select count(*) from pragma_index_list('ChamberModel') where name = "
                           "'ChamberModel_I' and [unique] = 1"),
              1);
    EXPECT_EQ(scalar(file, "select count(*) from pragma_index_list('ChamberProgress') where name "
                           "= 'ChamberProgress_I' and [unique] = 1"),
              1);
    // SQLite reports a default as the text of its expression, hence the comparison with the string
    // '0'.
    EXPECT_EQ(scalar(file, "select count(*) from pragma_table_info('ChamberModel') where name = "
                           "'MILINE' and [notnull] = 1 and dflt_value = '0'"),
              1);
    // Rows: the chamber without points keeps its model and properties.
    EXPECT_EQ(scalar(file, "select count(*) from ChamberModel"), 2);
    EXPECT_EQ(scalar(file, "select count(*) from ChamberProperties"), 2);
    // DTYPE 0 marks axis rows and DTYPE 1 section rows.
    EXPECT_EQ(scalar(file, "select count(*) from ChamberData where CMID = 'A-1' and DTYPE = 0"), 3);
    EXPECT_EQ(scalar(file, "select count(*) from ChamberData where CMID = 'A-1' and DTYPE = 1"), 3);
    EXPECT_EQ(scalar(file, "select count(*) from ChamberData where CMID = 'B-2'"), 0);
    EXPECT_EQ(scalar(file, "select sum(MILINE) from ChamberModel"), 0);
    EXPECT_EQ(scalar(file, "select count(*) from BaseInfo"), 0);
    // Axis x is 100 + i, so PX = 102 belongs to the third point; its PIDX of 2 shows that the
    // index counts from zero.
    EXPECT_EQ(scalar(file, "select PIDX from ChamberData where CMID = 'A-1' and DTYPE = 0 and "
                           "PX = 102"),
              2);
}

TEST_F(ConstructionDbTest, RecordsReadBackAsWritten)
{
    const std::string file = dir + "/Construction.db";
    // A quote in a text is a character like any other.
    ChamberRecord quoted =
        record(L"Q-1", L"C'3", L"O'Neil 洞'); drop table ChamberData;--", 7.25, 2);
    ASSERT_EQ(
        WriteChamberRecords({record(L"A-1", L"C1", L"主洞", 1250.1234567, 4), quoted}, w(file)),
        ConstructionDbStatus::kOk);
    std::vector<ChamberRecord> read;
    ASSERT_EQ(ReadChamberRecords(w(file), read), ConstructionDbStatus::kOk);
    ASSERT_EQ(read.size(), 2u);
    // The two records are told apart by ID, so the test does not depend on the order in which they
    // are read.
    const ChamberRecord& a = read[0].id == L"A-1" ? read[0] : read[1];
    const ChamberRecord& q = read[0].id == L"A-1" ? read[1] : read[0];
    EXPECT_EQ(a.code, CString(L"C1"));
    EXPECT_EQ(a.name, CString(L"主洞"));
    EXPECT_EQ(a.initial, CString(L"K"));
    EXPECT_FALSE(a.miline);
    // The start 1250.1234567 was written, so the seventh decimal is rounded away.
    EXPECT_DOUBLE_EQ(a.start, 1250.123457); // six decimals
    ASSERT_EQ(a.axis.numControlPoints(), 4u);
    for (uint64_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(a.axis.controlPointAt(i).x, 100.0 + i);
        // Rounding to six decimals moves a value by at most half a unit of the last one, 5e-7. For
        // i = 2, 0.2469134 comes back as 0.246913, off by 4e-7.
        EXPECT_NEAR(a.axis.controlPointAt(i).z, 0.1234567 * i, 5e-7);
        EXPECT_DOUBLE_EQ(a.section.controlPointAt(i).y, 2.0 * i);
    }
    EXPECT_EQ(q.code, quoted.code);
    EXPECT_EQ(q.name, quoted.name);
    EXPECT_EQ(q.axis.numControlPoints(), 2u);
    // Four axis and four section points of A-1 plus two and two of Q-1 make 12. The count also
    // shows that the SQL inside the name was stored as text and not run.
    EXPECT_EQ(scalar(file, "select count(*) from ChamberData"), 12);
}

TEST_F(ConstructionDbTest, StoringAgainReplacesTheChambersRows)
{
    const std::string file = dir + "/Construction.db";
    ASSERT_EQ(WriteChamberRecords({record(L"A-1", L"C1", L"主洞", 10, 4)}, w(file)),
              ConstructionDbStatus::kOk);
    // The same chamber again with fewer points, and a chamber of the same
    // code and name under a new ID.
    ASSERT_EQ(
        WriteChamberRecords(
            {record(L"A-1", L"C1", L"主洞", 20, 2), record(L"B-2", L"C2", L"支洞", 5, 3)}, w(file)),
        ConstructionDbStatus::kOk);
    // The store answers every chamber the file then holds, as a read of
    // the file gives it.
    std::vector<ChamberRecord> stored;
    // B-9 has the code and name of B-2 and so takes its place, although the ID differs. A-1 is not
    // passed here but stays in the file, and must therefore appear in stored too.
    ASSERT_EQ(WriteChamberRecords({record(L"B-9", L"C2", L"支洞", 6, 1)}, w(file),
                                  LocalDbGuard::kDefaultStepBudget, &stored),
              ConstructionDbStatus::kOk);
    std::vector<ChamberRecord> read;
    ASSERT_EQ(ReadChamberRecords(w(file), read), ConstructionDbStatus::kOk);
    ASSERT_EQ(read.size(), 2u);
    ASSERT_EQ(stored.size(), read.size());
    // Comparing index by index requires the same order as well as the same content.
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(stored[i].id, read[i].id);
        EXPECT_EQ(stored[i].code, read[i].code);
        EXPECT_EQ(stored[i].name, read[i].name);
        EXPECT_EQ(stored[i].initial, read[i].initial);
        EXPECT_EQ(stored[i].start, read[i].start);
        EXPECT_EQ(stored[i].axis.controlPoints(), read[i].axis.controlPoints());
        EXPECT_EQ(stored[i].section.controlPoints(), read[i].section.controlPoints());
    }
    const ChamberRecord& a = read[0].id == L"A-1" ? read[0] : read[1];
    const ChamberRecord& b = read[0].id == L"A-1" ? read[1] : read[0];
    EXPECT_EQ(b.id, CString(L"B-9"));
    EXPECT_DOUBLE_EQ(a.start, 20);
    EXPECT_EQ(a.axis.numControlPoints(), 2u);
    EXPECT_EQ(b.axis.numControlPoints(), 1u);
    EXPECT_EQ(scalar(file, "select count(*) from ChamberProperties"), 2);
    // A-1 now has two points and B-9 one, each in two lines, which makes 6. Rows left from the
    // four-point A-1 or from B-2 would raise the count.
    EXPECT_EQ(scalar(file, "select count(*) from ChamberData"), 2 * 2 + 2 * 1);
}

TEST_F(ConstructionDbTest, MissingPropertiesLeaveTheChamberOut)
{
    const std::string file = dir + "/Construction.db";
    ASSERT_EQ(
        WriteChamberRecords(
            {record(L"A-1", L"C1", L"主洞", 10, 2), record(L"B-2", L"C2", L"支洞", 5, 2)}, w(file)),
        ConstructionDbStatus::kOk);
    // The ChamberModel and ChamberData rows of B-2 remain; losing the properties row alone is
    // enough to drop the chamber from the result.
    sql(file, "delete from ChamberProperties where MID = 'B-2'");
    const std::vector<ChamberRecord> read = ReadChamberRecords(w(file));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, CString(L"A-1"));
}

TEST_F(ConstructionDbTest, FilesThatCannotBeUsedAreLeftAsTheyWere)
{
    std::vector<ChamberRecord> read;
    // No path: nothing is read or written anywhere.
    EXPECT_EQ(WriteChamberRecords({record(L"A-1", L"C1", L"主洞", 1, 1)}, CString()),
              ConstructionDbStatus::kNoPath);
    EXPECT_EQ(ReadChamberRecords(CString(), read), ConstructionDbStatus::kNoPath);
    // A missing file is not made by a read.
    const std::string missing = dir + "/none.db";
    EXPECT_EQ(ReadChamberRecords(w(missing), read), ConstructionDbStatus::kOpenFailed);
    EXPECT_TRUE(bytes(missing).empty());
    // A file that is no database stays as it was.
    const std::string text = dir + "/text.db";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // store opens the file.
    std::ofstream(text) << "not a database";
    EXPECT_EQ(WriteChamberRecords({record(L"A-1", L"C1", L"主洞", 1, 1)}, w(text)),
              ConstructionDbStatus::kOpenFailed);
    EXPECT_EQ(bytes(text), "not a database");
    // A failing statement keeps the whole store out of the file.
    const std::string file = dir + "/Construction.db";
    ASSERT_EQ(WriteChamberRecords({record(L"A-1", L"C1", L"主洞", 1, 2)}, w(file)),
              ConstructionDbStatus::kOk);
    sql(file, "create table Blocker(x); drop table ChamberData;");
    // Taken after the table is dropped, so the comparison covers only what the failed store does.
    const std::string before = bytes(file);
    EXPECT_EQ(WriteChamberRecords({record(L"B-2", L"C2", L"支洞", 1, 2)}, w(file)),
              ConstructionDbStatus::kWriteFailed);
    EXPECT_EQ(bytes(file), before);
    // A trigger of the file runs nothing, on the chamber's row or on its
    // point rows.
    for (const char* table : {"ChamberModel", "ChamberData"}) {
        SCOPED_TRACE(table);
        // Each table gets its own file, so only one trigger is present per case.
        const std::string trig = dir + "/trigger-" + table + ".db";
        // Storing an empty list still creates the schema, which the trigger needs because its
        // table must exist.
        ASSERT_EQ(WriteChamberRecords({}, w(trig)), ConstructionDbStatus::kOk);
        sql(trig, std::string("create trigger t after insert on ") + table +
                      " begin delete from ChamberProperties; end;");
        const std::string beforeTrigger = bytes(trig);
        EXPECT_EQ(WriteChamberRecords({record(L"A-1", L"C1", L"主洞", 1, 1)}, w(trig)),
                  ConstructionDbStatus::kDamaged);
        // The store is refused with kDamaged and leaves no trace: neither the new chamber nor any
        // effect of the trigger reaches the file.
        EXPECT_EQ(bytes(trig), beforeTrigger);
    }
}

} // namespace
