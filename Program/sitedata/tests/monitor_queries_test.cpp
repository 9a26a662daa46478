// The read side of the monitoring database over files the writers made and
// over older files without the change columns.
#include "MonitorDb.h"
#include "MonitorQueries.h"
#include "sitedata_test_support.h"

#include <pugixml.hpp>
#include <vyplat/System.h>

using namespace orvista;
using namespace sitedata_test;

namespace {

// Types T1 (settlement, chart kind 1) and TI (inclinometer, kind 3);
// points P0 at the origin, P1 at (0, 0, 1) with a limit on 沉降量, P2
// without limits, and inclinometer I1.
std::wstring Filled(const ScratchFolder& dir)
{
    const std::wstring path = dir.file(L"m.db");
    EXPECT_TRUE(CreateMonitorSchema(path));
    EXPECT_TRUE(Sql(path, "INSERT INTO MonitorPointType VALUES('T1','沉降',1,'','',0,''),"
                          "('TI','测斜',3,'','',0,'');"
                          "INSERT INTO MonitorPoint VALUES('P0','JC-0','T1',0,0,0,''),"
                          "('P1','JC-1','T1',0,0,1,''),('P2','JC-2','T1',5,6,7,''),"
                          "('I1','CX-1','TI',1,1,1,'');"
                          "INSERT INTO MonitorPointIndex VALUES('L1','P1','沉降量',30,0,'mm',''),"
                          "('L2','P1','累积变化量指标',40,-1,'mm',''),"
                          "('L3','P1','变化速率指标',2,0,'mm/d','');"));
    std::vector<MonitorObservationRecord> rows;
    auto add = [&](const wchar_t* code, const wchar_t* type, double day, double value,
                   const wchar_t* field) {
        MonitorObservationRecord o;
        o.id = vyplat::newGuidText();
        o.code = code;
        o.type = type;
        o.date = OleDateFromSerial(day);
        o.value = value;
        o.field = field;
        rows.push_back(o);
    };
    add(L"JC-1", L"沉降", 44002, 3, L"沉降量");
    add(L"JC-1", L"沉降", 44000, 1, L"沉降量");
    add(L"JC-1", L"沉降", 44001, 9, L"水平位移");
    add(L"JC-2", L"沉降", 44000, 5, L"倾斜");
    add(L"JC-2", L"沉降", 44001, 6, L"倾斜");
    add(L"T1", L"沉降", 44000, 7, L"沉降量");
    EXPECT_TRUE(StoreMonitorData(rows, path));
    return path;
}

std::vector<std::string> Describe(const std::vector<PointSeriesRecord>& series)
{
    std::vector<std::string> out;
    for (const PointSeriesRecord& r : series)
        out.push_back(vyplat::wideToUtf8(
            r.key + L"|" + r.code + L"|" + r.typeName + L"|" + std::to_wstring(r.chartStyle) +
            L"|" + std::to_wstring(int(r.date.value)) + L"|" + std::to_wstring(int(r.value)) +
            L"|" + r.field + L"|" + std::to_wstring(int(r.limit))));
    return out;
}

} // namespace

TEST(MonitorQueries, PointsTypesAndChartKinds)
{
    ScratchFolder dir;
    const std::wstring path = Filled(dir);
    std::vector<std::wstring> codes;
    for (const MonitorPointRecord& p : ReadMonitorPoints(path))
        codes.push_back(p.code + L"/" + p.type);
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"JC-1/沉降", L"JC-2/沉降", L"CX-1/测斜"}));

    EXPECT_EQ(GetPointChartStyle(L"P1", path), 1);
    EXPECT_EQ(GetPointChartStyle(L"I1", path), 3);
    EXPECT_EQ(GetPointChartStyle(L"TI", path), 3); // a type's ID
    EXPECT_EQ(GetPointChartStyle(L"none", path), 0);
    EXPECT_EQ(GetPointTypeName(L"P2", path), L"沉降");
    EXPECT_EQ(GetPointTypeName(L"T1", path), L"");

    std::vector<std::wstring> names = {L"kept"};
    EXPECT_EQ(ReadPointTypeNames(names, path), 3);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"kept", L"沉降", L"测斜"}));

    RecordingUi ui;
    EXPECT_TRUE(ReadMonitorPoints(dir.file(L"missing.db"), &ui).empty());
    EXPECT_EQ(GetPointChartStyle(L"P1", dir.file(L"missing.db"), &ui), 0);
    EXPECT_EQ(ui.messages, std::vector<std::wstring>(2, L"打开监测模型数据文件失败"));
    EXPECT_FALSE(vyplat::pathExists(dir.file(L"missing.db")));
}

TEST(MonitorQueries, AHistoryChartsWithOrWithoutALimitAndADefaultField)
{
    ScratchFolder dir;
    const std::wstring path = Filled(dir);
    // The configured field, with the point's limit for it, in date order.
    EXPECT_EQ(Describe(ReadPointSeries(L"P1", L"沉降量", path)),
              (std::vector<std::string>{"|JC-1|沉降|1|44000|1|沉降量|30",
                                        "|JC-1|沉降|1|44002|3|沉降量|30"}));
    // A field without a limit row still charts, with limit 0.
    EXPECT_EQ(Describe(ReadPointSeries(L"P1", L"水平位移", path)),
              (std::vector<std::string>{"|JC-1|沉降|1|44001|9|水平位移|0"}));
    // No field configured, or one the point lacks: its first observed field.
    for (const wchar_t* field : {L"", L"无此字段"})
        EXPECT_EQ(Describe(ReadPointSeries(L"P2", field, path)),
                  (std::vector<std::string>{"|JC-2|沉降|1|44000|5|倾斜|0",
                                            "|JC-2|沉降|1|44001|6|倾斜|0"}));
    // A type's ID: the type's own series.
    EXPECT_EQ(Describe(ReadPointSeries(L"T1", L"沉降量", path)),
              (std::vector<std::string>{"T1|沉降|沉降|1|44000|7||0"}));
    EXPECT_TRUE(ReadPointSeries(L"P0", L"", path).empty());
}

TEST(MonitorQueries, InclinometerProfilesOfTheTenEarliestDatesWhateverTheirDigits)
{
    ScratchFolder dir;
    const std::wstring path = Filled(dir);
    // Inclinometer readings carry the fixed type of their own.
    std::string sql = "INSERT INTO MonitorPointType VALUES('F5AD6CBB-47B6-4C78-9490-CF98FC624070',"
                      "'测斜读数',3,'','',0,'');"
                      "INSERT INTO InclinometerEx VALUES('D1','I1',0.5,''),('D2','I1',1.0,'');";
    for (int day = 0; day < 12; ++day) {
        // Dates with more digits than six decimals.
        const std::string date = std::to_string(44000 + day) + ".1234567891234";
        for (const char* depth : {"D1", "D2"})
            sql += "INSERT INTO MonitorPointDatas(ID,MPID,MPTPID,SUVDATE,CURVAL,FLDCODE,"
                   "UPLOADDATE,CURVAR,ACCVAR,SPEED) VALUES('" +
                   std::string(depth) + std::to_string(day) + "','" + depth +
                   "','F5AD6CBB-47B6-4C78-9490-CF98FC624070'," + date + ",0,'位移',44000," +
                   std::to_string(day) + ",2,3);";
    }
    ASSERT_TRUE(Sql(path, sql));
    const auto groups = ReadInclinometerProfiles(L"I1", path);
    ASSERT_EQ(groups.size(), 10u);
    for (size_t g = 0; g < groups.size(); ++g) {
        ASSERT_EQ(groups[g].size(), 2u) << g;
        EXPECT_EQ(int(groups[g][0].date.value), 44000 + int(g));
        EXPECT_EQ(groups[g][0].depth, 0.5);
        EXPECT_EQ(groups[g][1].depth, 1.0);
        EXPECT_EQ(groups[g][1].currentChange, double(g));
        EXPECT_EQ(groups[g][1].code, L"CX-1");
        EXPECT_EQ(groups[g][1].typeName, L"测斜");
    }
    EXPECT_TRUE(ReadInclinometerProfiles(L"P1", path).empty());
}

TEST(MonitorQueries, AnalysisAndFieldGraphReadTheComputedChanges)
{
    ScratchFolder dir;
    const std::wstring path = Filled(dir);
    ASSERT_TRUE(Sql(path, "INSERT INTO Environment VALUES('E1',44000.5,2020,21.5,3,44000,'');"));
    const auto environment = ReadEnvironmentData(path);
    ASSERT_EQ(environment.size(), 1u);
    EXPECT_EQ(environment[0].date.value, 44000.5);
    EXPECT_EQ(environment[0].temperature, 21.5);
    EXPECT_EQ(environment[0].rainfall, 3);

    const auto points = ReadAnalysisPoints(path);
    ASSERT_EQ(points.size(), 4u);
    const AnalysisPointRecord& p1 = points[1];
    EXPECT_EQ(p1.code, L"JC-1");
    EXPECT_EQ(p1.accName, L"累积变化量");
    EXPECT_EQ(p1.accUnit, L"mm");
    EXPECT_EQ(p1.accUpper, 40);
    EXPECT_EQ(p1.accLower, -1);
    EXPECT_EQ(p1.rateName, L"变化速率");
    EXPECT_EQ(p1.rateUpper, 2);
    ASSERT_EQ(p1.observations.size(), 3u);
    EXPECT_TRUE(points[2].accName.empty());
    double accumulated = 0;
    for (const AnalysisObservation& o : p1.observations) {
        EXPECT_EQ(o.year, 2020);
        if (o.date.value == 44002)
            accumulated = o.accumulatedChange;
    }
    EXPECT_EQ(accumulated, 2); // 3 on day 44002 against 1 on day 44000

    const auto samples = ReadTypeAccumulatedSeries(L"沉降", path);
    std::vector<std::string> seen;
    for (const TypeSeriesSample& s : samples)
        seen.push_back(std::to_string(int(s.date.value)) + "|" + std::to_string(int(s.z)) + "|" +
                       std::to_string(int(s.attribute)));
    EXPECT_EQ(seen, (std::vector<std::string>{"44000|1|0", "44000|7|0", "44001|1|0", "44001|7|1",
                                              "44002|1|2"}));
}

TEST(MonitorQueries, OlderFilesWithoutChangeColumnsGiveNoChangeRows)
{
    ScratchFolder dir;
    if (!vyplat::pathExists(L"/usr/bin/sqlite3"))
        GTEST_SKIP() << "the sqlite3 program is not installed";
    const std::wstring path = ReferenceDatabase(dir);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Sql(path, "INSERT INTO MonitorPointType VALUES('T1','沉降',1,'','',0,''),"
                          "('F5AD6CBB-47B6-4C78-9490-CF98FC624070','测斜读数',3,'','',0,'');"
                          "INSERT INTO MonitorPoint VALUES('P1','JC-1','T1',1,2,3,'');"
                          "INSERT INTO InclinometerEx VALUES('D1','P1',0.5,'');"
                          "INSERT INTO MonitorPointDatas VALUES('O1','D1',"
                          "'F5AD6CBB-47B6-4C78-9490-CF98FC624070',44000,1,'位移',44000,'');"
                          "INSERT INTO MonitorPointDatas VALUES('O2','P1','T1',44000,1,'沉降量',"
                          "44000,'');"));
    const auto groups = ReadInclinometerProfiles(L"P1", path);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].empty());
    const auto points = ReadAnalysisPoints(path);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(points[0].observations.empty());
    EXPECT_TRUE(ReadTypeAccumulatedSeries(L"沉降", path).empty());
    // What needs no change column still reads.
    EXPECT_EQ(ReadPointSeries(L"P1", L"", path).size(), 1u);
    EXPECT_EQ(ReadMonitorPoints(path).size(), 1u);
}

namespace {

// A view that never ends and never gives a row.
const char* const kEndless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";

std::vector<std::wstring> Codes(const std::vector<MonitorPointRecord>& points)
{
    std::vector<std::wstring> codes;
    for (const MonitorPointRecord& p : points)
        codes.push_back(p.code + L"@" + std::to_wstring(int(p.x)));
    return codes;
}

bool CopyFile(const std::wstring& from, const std::wstring& to)
{
    std::ifstream in(vyplat::wideToUtf8(from), std::ios::binary);
    std::ofstream out(vyplat::wideToUtf8(to), std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in.good() && out.good();
}

} // namespace

// A monitoring database from outside (a project container) may hold views or
// triggers where the tables belong: they are refused, never run, so that a
// view over an endless query cannot hold the program. Each row replaces one
// table of a filled database.
TEST(MonitorQueries, ViewsAndTriggersOfTheFileAreRefusedNotRun)
{
    const std::string endlessPoints =
        std::string("ALTER TABLE MonitorPoint RENAME TO Kept; CREATE VIEW MonitorPoint AS ") +
        kEndless +
        "SELECT 'P' || x AS ID, 'C' AS CODE, 'T1' AS MPTPID, 1.0 AS PX, 1.0 AS PY, "
        "1.0 AS PZ, '' AS REMARK FROM c WHERE x < 0;";
    const std::string endlessTypes =
        std::string(
            "ALTER TABLE MonitorPointType RENAME TO Kept; CREATE VIEW MonitorPointType AS ") +
        kEndless + "SELECT 'T' || x AS ID, 'N' AS CNAME, 1 AS CHARTSTYLE FROM c WHERE x < 0;";
    const struct {
        const char* what;
        std::string sql;
    } rows[] = {{"points", endlessPoints}, {"types", endlessTypes}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchFolder dir;
        const std::wstring path = Filled(dir);
        ASSERT_TRUE(Sql(path, row.sql));
        RecordingUi ui;
        std::vector<MonitorPointRecord> points(1);
        EXPECT_FALSE(ReadMonitorPoints(path, points, &ui));
        EXPECT_TRUE(points.empty());
        EXPECT_TRUE(ReadMonitorPoints(path).empty());
        EXPECT_TRUE(ReadAnalysisPoints(path).empty());
        EXPECT_EQ(GetPointChartStyle(L"P1", path), 0);
        // The tree holds no point of the view.
        pugi::xml_document doc;
        ASSERT_TRUE(
            doc.load_string(vyplat::wideToUtf8(BuildMonitorModelTree(path, L"t", &ui)).c_str()));
        EXPECT_FALSE(doc.select_node("//Item[@Type='Entity']"));
        EXPECT_TRUE(ui.messages.empty());
    }

    // A trigger on the points' table: the write fails whole instead of
    // running it, and the table is as it was.
    ScratchFolder dir;
    const std::wstring path = Filled(dir);
    ASSERT_TRUE(Sql(path, std::string("CREATE VIEW Spin AS ") + kEndless +
                              "SELECT x FROM c WHERE x < 0;"
                              "CREATE TRIGGER Hold AFTER INSERT ON MonitorPoint BEGIN "
                              "SELECT count(*) FROM Spin; END;"));
    MonitorPointRecord p;
    p.id = L"P9";
    p.code = L"JC-9";
    p.type = L"T1";
    p.x = 9;
    RecordingUi ui;
    WriteMonitorPoints({p}, path, &ui);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind(L"写入监测点数据失败", 0), 0u)
        << vyplat::wideToUtf8(ui.messages[0]);
    EXPECT_EQ(Codes(ReadMonitorPoints(path)),
              (std::vector<std::wstring>{L"JC-1@0", L"JC-2@5", L"CX-1@1"}));
}

// A writer killed in the middle of a write leaves its journal beside the
// file, with the pages as they were; the file itself may hold half of the
// write. The readers open read-only, which cannot roll a journal back: they
// roll it back first and read the data as it was before the write.
TEST(MonitorQueries, AWriteStoppedMidwayIsRolledBackBeforeReading)
{
    ScratchFolder dir;
    const std::wstring path = Filled(dir);
    const std::wstring copy = dir.file(L"copy.db");
    {
        // The copy is taken while a large transaction has spilled into the
        // file: what a kill at that moment leaves.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(vyplat::wideToUtf8(path).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA cache_size = 10; BEGIN; UPDATE MonitorPoint SET PX = PX + "
                               "1000; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                               "FROM c WHERE x < 5000) INSERT INTO MonitorPoint SELECT 'N' || x, "
                               "'N' || x, 'T1', 1, 2, 3, printf('%0300d', x) FROM c;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(vyplat::pathExists(path + L"-journal"));
        ASSERT_TRUE(CopyFile(path, copy));
        ASSERT_TRUE(CopyFile(path + L"-journal", copy + L"-journal"));
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    {
        // A plain read-only connection cannot read the copy.
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(vyplat::wideToUtf8(copy).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        EXPECT_NE(sqlite3_exec(db, "SELECT count(*) FROM MonitorPoint;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_extended_errcode(db), SQLITE_READONLY_ROLLBACK);
        sqlite3_close(db);
    }
    RecordingUi ui;
    EXPECT_EQ(Codes(ReadMonitorPoints(copy, &ui)),
              (std::vector<std::wstring>{L"JC-1@0", L"JC-2@5", L"CX-1@1"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(vyplat::pathExists(copy + L"-journal"));
    EXPECT_EQ(Rows(copy, "SELECT count(*) FROM MonitorPoint;"), (std::vector<std::string>{"4"}));
}
