// The local-database layer: read-only connections, bound values, one
// statement per call, record-set access and damage detection.
#include <fstream>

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
