// The local-database layer: read-only connections, bound values, one
// statement per call, record-set access and damage detection.
#include <cmath>
#include <fstream>
#include <iterator>

#include "LocalData.h"
#include "geo_test_support.h"

namespace {

class LocalDataTest : public GeoTest {
protected:
    std::string makeDb()
    {
        const std::string path = dir + "/t.db";
        sql(path, "create table t(a integer, b real, c text, d text);"
                  "insert into t values(7, 2.5, 'x''y', null);"
                  "insert into t values(-3, 3.9, '12.5abc', '中文');");
        return path;
    }
};

TEST_F(LocalDataTest, RowsReadByIndexAndByNameWithoutRegardToCase)
{
    CLocalData data;
    const CString path = w(makeDb());
    ASSERT_EQ(data.OpenDB(path), LocalDB::eOk);
    RESLOC rows;
    ASSERT_EQ(data.SelectSQL(L"select a, b, c, d from t order by a", &rows, path, 0), LocalDB::eOk);
    ASSERT_EQ(rows.GetRecordCount(), 2);
    EXPECT_EQ(rows._int(0, L"A"), -3);
    EXPECT_EQ(rows._int(0, 1), 3); // a real read as an integer is cut toward zero
    EXPECT_DOUBLE_EQ(rows._dabl(1, L"b"), 2.5);
    EXPECT_DOUBLE_EQ(rows._dabl(0, L"c"), 12.5); // leading number of a text
    EXPECT_EQ(rows._str(1, 2), CString(L"x'y"));
    EXPECT_EQ(rows._str(0, L"d"), CString(L"中文"));
    EXPECT_EQ(rows._str(1, L"B"), CString(L"2.5"));
    EXPECT_TRUE(rows.FieldIsNull(1, 3));
    EXPECT_FALSE(rows.FieldIsNull(0, 3));
    // A column or row the result does not have reads as null.
    EXPECT_TRUE(rows.FieldIsNull(0, 9));
    EXPECT_EQ(rows._str(5, 0), CString());
    EXPECT_EQ(rows._int(0, L"nope"), 0);
    // An aggregate over no rows reads as an empty text.
    ASSERT_EQ(data.SelectSQL(L"select max(a) from t where a > 100", &rows, path, 0), LocalDB::eOk);
    EXPECT_EQ(rows.GetRecordCount(), 1);
    EXPECT_EQ(rows._str(0, 0), CString());
}

TEST_F(LocalDataTest, ValuesAreBoundAndOnlyOneStatementRuns)
{
    CLocalData data;
    const CString path = w(makeDb());
    ASSERT_EQ(data.OpenDB(path), LocalDB::eOk);
    RESLOC rows;
    // A code holding quotes and SQL is a value, not a statement.
    ASSERT_EQ(data.SelectSQL(L"select a from t where c = ?", {LocalSqlValue(L"x'y")}, &rows),
              LocalDB::eOk);
    EXPECT_EQ(rows.GetRecordCount(), 1);
    ASSERT_EQ(
        data.SelectSQL(L"select a from t where c = ?", {LocalSqlValue(L"' or '1'='1")}, &rows),
        LocalDB::eOk);
    EXPECT_EQ(rows.GetRecordCount(), 0);
    EXPECT_NE(data.SelectSQL(L"select a from t; drop table t", &rows, path, 0), LocalDB::eOk);
    // The file is opened read-only.
    EXPECT_NE(data.ExecuteSQL(L"delete from t", path), LocalDB::eOk);
    ASSERT_EQ(data.SelectSQL(L"select count(*) from t", &rows, path, 0), LocalDB::eOk);
    EXPECT_EQ(rows._int(0, 0), 2);
    EXPECT_TRUE(data.HasTable(L"T"));
    EXPECT_FALSE(data.HasTable(L"m_o_ZK"));
    EXPECT_FALSE(data.IsDamaged());
}

// Rows handed over one at a time read as the record set's rows; a reader
// that stops early still gets the statement's own outcome (here an error
// on a later row); a statement prepared once runs again with new values,
// also after it failed.
TEST_F(LocalDataTest, RowsReadOneAtATimeAndStatementsRunAgain)
{
    CLocalData data;
    const CString path = w(makeDb());
    ASSERT_EQ(data.OpenDB(path), LocalDB::eOk);
    const wchar_t* const query = L"select a, b, c, d from t where a > ? order by a";
    RESLOC rows;
    ASSERT_EQ(data.SelectSQL(query, {LocalSqlValue(-100)}, &rows), LocalDB::eOk);
    int seen = 0;
    ASSERT_EQ(data.SelectRows(query, {LocalSqlValue(-100)},
                              [&](const LocalRow& row) {
                                  EXPECT_EQ(row.GetFieldCount(), 4);
                                  for (int c = 0; c < 5; ++c) {
                                      EXPECT_EQ(row._int(c), rows._int(seen, c)) << seen << c;
                                      EXPECT_EQ(row._dabl(c), rows._dabl(seen, c)) << seen << c;
                                  }
                                  ++seen;
                                  return true;
                              }),
              LocalDB::eOk);
    EXPECT_EQ(seen, 2);
    ASSERT_EQ(data.SelectSQL(query, {LocalSqlValue(0)}, &rows), LocalDB::eOk);
    ASSERT_EQ(rows.GetRecordCount(), 1);
    EXPECT_EQ(rows._int(0, 0), 7);

    const wchar_t* const failing =
        L"select a, case when a = ? then abs(a * 0 - 9223372036854775807 - 1) "
        L"else a end from t";
    seen = 0;
    // Rows come in the order they were written: the second one fails.
    EXPECT_EQ(data.SelectRows(failing, {LocalSqlValue(-3)},
                              [&](const LocalRow&) {
                                  ++seen;
                                  return false;
                              }),
              LocalDB::eSqlError);
    EXPECT_EQ(seen, 1);
    EXPECT_NE(data.SelectSQL(failing, {LocalSqlValue(-3)}, &rows), LocalDB::eOk);
    EXPECT_EQ(rows.GetRecordCount(), 0);
    ASSERT_EQ(data.SelectSQL(failing, {LocalSqlValue(100)}, &rows), LocalDB::eOk);
    EXPECT_EQ(rows.GetRecordCount(), 2);
    EXPECT_FALSE(data.IsDamaged());
}

// Texts read as numbers convert as SQLite's own CAST does: "inf", "nan" and
// hexadecimal texts are no numbers (0), a leading number is taken, and only
// a number beyond the double range gives an infinity. SQLite itself is the
// reference.
TEST_F(LocalDataTest, TextsReadAsNumbersConvertAsSqliteCastsThem)
{
    const char* const texts[] = {
        "inf",
        "-inf",
        "Infinity",
        "-infinity",
        "nan",
        "NaN",
        "-nan",
        "1e999",
        "-1e999",
        "1e-999",
        " 12abc",
        "0x10",
        ".5",
        "-.5e1",
        "1e",
        "1e+",
        ".",
        "-",
        "+3",
        "  \t7",
        "\v\f8",
        " 1.5e-3x",
        "1,5",
        "2.5.1",
        "1e5e3",
        "",
        "  ",
        "12.5abc",
        "0.1",
        "-0",
        "+.e3",
        "98.7654321",
        "1E2",
        "3.14159265358979",
        "123456789012345678",
        "4.9e-324",
        "1.7976931348623157e308",
        "中文",
        "٣",
    };
    const std::string path = dir + "/n.db";
    sql(path, "create table t(k integer, v text)");
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, "insert into t values(?, ?)", -1, &st, nullptr), SQLITE_OK);
        int k = 0;
        for (const char* text : texts) {
            sqlite3_bind_int(st, 1, k++);
            sqlite3_bind_text(st, 2, text, -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    CLocalData data;
    ASSERT_EQ(data.OpenDB(w(path)), LocalDB::eOk);
    RESLOC rows;
    ASSERT_EQ(data.SelectSQL(L"select v, cast(v as real), typeof(v) from t order by k", {}, &rows),
              LocalDB::eOk);
    ASSERT_EQ(rows.GetRecordCount(), static_cast<int>(std::size(texts)));
    for (int r = 0; r < rows.GetRecordCount(); ++r) {
        SCOPED_TRACE(texts[r]);
        ASSERT_EQ(rows._str(r, 2), CString(L"text"));
        const double sqlite = rows._dabl(r, 1);
        // Both read as a number and converted directly.
        EXPECT_EQ(rows._dabl(r, 0), sqlite);
        EXPECT_EQ(SqliteTextToReal(texts[r]), sqlite);
        EXPECT_EQ(std::isfinite(rows._dabl(r, 0)), std::isfinite(sqlite));
    }
    // The words never give what strtod would.
    EXPECT_EQ(SqliteTextToReal("nan"), 0.0);
    EXPECT_EQ(SqliteTextToReal("infinity"), 0.0);
    EXPECT_EQ(SqliteTextToReal("1e999"), HUGE_VAL);
}

// A file's views and triggers are its author's code: a statement that reads
// through one is refused when it is prepared (here a view that would never
// end), and a statement that runs beyond its budget of steps is stopped.
// Either marks the file damaged; what the file's tables hold still reads.
TEST_F(LocalDataTest, ViewsAndTriggersDoNotRunAndLongStatementsAreStopped)
{
    const std::string path = dir + "/v.db";
    sql(path, "create table t(a integer);"
              "with recursive c(x) as (select 1 union all select x + 1 from c where x < 300) "
              "insert into t select x from c;"
              "create view endless as with recursive c(x) as (select 1 union all select x + 1 "
              "from c) select x as a from c where x < 0;"
              "create table log(a integer);"
              "create trigger spin after insert on log begin select count(*) from endless; end;");
    {
        CLocalData data;
        ASSERT_EQ(data.OpenDB(w(path)), LocalDB::eOk);
        RESLOC rows;
        EXPECT_EQ(data.SelectSQL(L"select count(*) from t", {}, &rows), LocalDB::eOk);
        EXPECT_EQ(rows._int(0, 0), 300);
        EXPECT_FALSE(data.HasTable(L"endless")); // a view is no table
        EXPECT_NE(data.SelectSQL(L"select a from endless", {}, &rows), LocalDB::eOk);
        EXPECT_TRUE(data.IsDamaged());
        EXPECT_FALSE(data.TooComplex());
        EXPECT_EQ(data.RefusedObject(), CString(L"endless"));
    }
    {
        // 27 million rows of a cross join: far more than 100000 steps.
        CLocalData data;
        ASSERT_EQ(data.OpenDB(w(path)), LocalDB::eOk);
        data.SetStepBudget(100000);
        RESLOC rows;
        EXPECT_EQ(data.SelectSQL(L"select count(*) from t", {}, &rows), LocalDB::eOk);
        EXPECT_NE(data.SelectSQL(L"select count(*) from t a, t b, t c", {}, &rows), LocalDB::eOk);
        EXPECT_TRUE(data.TooComplex());
        EXPECT_TRUE(data.IsDamaged());
        EXPECT_TRUE(data.RefusedObject().IsEmpty());
    }
    {
        // A connection of its own to a copy (as the construction database
        // is written): the trigger of an insert does not run.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
        LocalDbGuard guard;
        guard.attach(h);
        guard.startStatement();
        EXPECT_NE(sqlite3_exec(h, "insert into log values(1)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(guard.refusedObject(), "spin");
        EXPECT_EQ(sqlite3_exec(h, "insert into t values(1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    }
}

TEST_F(LocalDataTest, MissingAndForeignFiles)
{
    CLocalData data;
    EXPECT_EQ(data.OpenDB(w(dir + "/none.db")), LocalDB::eCannotOpen);
    std::ofstream(dir + "/text.db") << "this is no database at all, but long enough to be read";
    ASSERT_EQ(data.OpenDB(w(dir + "/text.db")), LocalDB::eOk); // SQLite opens lazily
    RESLOC rows;
    EXPECT_NE(data.SelectSQL(L"select * from sqlite_master", &rows, L"", 0), LocalDB::eOk);
    EXPECT_TRUE(data.IsDamaged());
    EXPECT_FALSE(data.LastError().empty());
    CLocalDataX x;
    EXPECT_EQ(x.OpenDB(w(dir + "/none.db")), LocalDB::eCannotOpen);
}

} // namespace
