// The point import without its dialog: types sorted into known and new,
// IDs kept across imports, and a workbook's way into the database.
#include "MonitorDb.h"
#include "MonitorExcel.h"
#include "MonitorImport.h"
#include "sitedata_test_support.h"
#include "workbook_fixtures.h"

using namespace orvista;
using namespace sitedata_test;

namespace {

// Each call makes a fresh ID, so points built from the same code still differ in ID.
MonitorPointRecord Point(const wchar_t* code, const wchar_t* type, double x = 1)
{
    MonitorPointRecord p;
    p.id = vyplat::newGuidText();
    p.code = code;
    p.type = type;
    p.x = x;
    p.y = 2;
    p.z = 3;
    return p;
}

} // namespace

TEST(MonitorImport, NewTypesComeFirstAndEveryPointGetsItsTypeId)
{
    ScratchFolder dir;
    const std::wstring path = dir.file(L"m.mon");
    ASSERT_TRUE(CreateMonitorSchema(path));
    MonitorPointTypeRecord known;
    known.id = L"K1";
    known.name = L"沉降";
    ASSERT_TRUE(WriteMonitorPointTypes({known}, path));
    ASSERT_TRUE(Sql(path, "INSERT INTO MonitorPointType VALUES('K2','位移',2,'','',0,'');"));

    MonitorPointImport import;
    // Two of the three points share 水位, which the database lacks, so prepare must make one type
    // for both.
    ASSERT_TRUE(import.prepare(
        {Point(L"SW-1", L"水位", 1.5), Point(L"JC-1", L"沉降"), Point(L"SW-2", L"水位", 100)},
        path));
    ASSERT_EQ(import.newTypeRecords().size(), 1u);
    const MonitorPointTypeRecord& made = import.newTypeRecords()[0];
    EXPECT_EQ(made.name, L"水位");
    EXPECT_EQ(made.chartStyle, 1);
    EXPECT_EQ(made.color, 16775416);
    // The known types follow the new one as 位移, 沉降, which is not the order they were written in.
    EXPECT_EQ(import.typeNames(), (std::vector<std::wstring>{L"水位", L"位移", L"沉降"}));
    EXPECT_EQ(import.typeId(L"沉降"), L"K1");
    EXPECT_EQ(import.typeId(L"水位"), made.id);

    // Numbers count within the type: SW-2 is the third point passed in but row 2 here.
    const auto rows = import.rowsOfType(made.id);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, L"1");
    EXPECT_EQ(rows[0].code, L"SW-1");
    EXPECT_EQ(rows[0].x, L"1.5");
    EXPECT_EQ(rows[1].number, L"2");
    EXPECT_EQ(rows[1].x, L"100");
    EXPECT_TRUE(import.rowsOfType(L"K2").empty()); // a type without imported points

    EXPECT_FALSE(import.commit().empty());
    // The inner join drops a point whose type ID matches no type, so three rows show that all the
    // points were stored under types that exist.
    EXPECT_EQ(Rows(path, "SELECT p.CODE, t.CNAME FROM MonitorPoint p JOIN MonitorPointType t ON "
                         "t.ID = p.MPTPID ORDER BY p.CODE"),
              (std::vector<std::string>{"JC-1|沉降", "SW-1|水位", "SW-2|水位"}));
}

TEST(MonitorImport, AWorkbookImportedTwiceKeepsItsPointsAndTheirObservations)
{
    ScratchFolder dir;
    const std::wstring path = dir.file(L"m.mon");
    ASSERT_TRUE(
        WriteXlsx(dir.narrow(L"points.xlsx"), {{"点",
                                                {{"点号", "类型", "X", "Y", "Z", "累积变化量指标"},
                                                 {"JC-1", "沉降", 10, 20, 30, 40},
                                                 {"JC'2", "沉降", 11, 21, 31, 41},
                                                 {"SW-1", "水位", 12, 22, 32}}}}));
    ASSERT_TRUE(
        WriteXlsx(dir.narrow(L"data.xlsx"), {{"数据",
                                              {{"点号", "类型", "监测时间", "沉降量"},
                                               {"JC-1", "沉降", Cell::date(44000), 1},
                                               {"JC'2", "沉降", "2020-06-18", 2},
                                               {"SW-1", "水位", Cell::date(38000.25), 3}}}}));
    std::vector<std::string> firstIds;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        MonitorPointImport import;
        // Each round reads the workbook anew into its own import object, so only the database can
        // carry IDs from one round to the next. In the first round that file does not exist yet
        // and the import has to create it.
        ASSERT_TRUE(import.prepare(ReadMonitorPointsFromExcel(dir.file(L"points.xlsx")), path));
        EXPECT_EQ(import.newTypeRecords().size(), round == 0 ? 2u : 0u);
        const std::wstring xml = import.commit();
        // An apostrophe may stand unescaped in a double-quoted XML attribute, so the code is
        // expected here as it was in the workbook.
        EXPECT_NE(xml.find(L"Name=\"JC'2\""), std::wstring::npos);
        const auto ids = Rows(path, "SELECT ID, CODE FROM MonitorPoint ORDER BY CODE");
        ASSERT_EQ(ids.size(), 3u);
        if (round == 0)
            firstIds = ids;
        // In round 0 this compares the list with itself; it is round 1 that shows the IDs were
        // kept.
        EXPECT_EQ(ids, firstIds);
        // JC-1 and JC'2 have a limit, while the row of SW-1 ends before that column. Limits added
        // again by the second round would make 4.
        EXPECT_EQ(Rows(path, "SELECT count(*) FROM MonitorPointIndex"),
                  std::vector<std::string>{"2"});

        std::vector<MonitorObservationRecord> data =
            ReadMonitorDataFromExcel(dir.file(L"data.xlsx"));
        StoreReport report;
        ASSERT_TRUE(StoreMonitorData(data, path, nullptr, &report));
        // Observations that replace earlier ones count as stored, so both rounds report 3.
        EXPECT_EQ(report.stored, 3u);
    }
    // The second import replaced the values at the same keys.
    EXPECT_EQ(Rows(path, "SELECT p.CODE, d.SUVDATE, d.CURVAL FROM MonitorPointDatas d JOIN "
                         "MonitorPoint p ON p.ID = d.MPID ORDER BY p.CODE"),
              (std::vector<std::string>{"JC'2|44000|2.0", "JC-1|44000|1.0", "SW-1|38000.25|3.0"}));
}

TEST(MonitorImport, NoPointsMakeNoDatabaseAndWriteNothing)
{
    ScratchFolder dir;
    const std::wstring path = dir.file(L"m.mon");
    MonitorPointImport import;
    // An empty import succeeds, yet neither prepare nor commit may create the file.
    EXPECT_TRUE(import.prepare({}, path));
    EXPECT_TRUE(import.typeNames().empty());
    EXPECT_EQ(import.commit(), L"");
    EXPECT_FALSE(vyplat::pathExists(path));
}

TEST(MonitorImport, ADatabaseThatCannotBeReadTakesNoPoints)
{
    ScratchFolder dir;
    RecordingUi ui;
    // A file that is no database: its schema is not made, its types not read.
    const std::wstring path = dir.file(L"m.mon");
    // The temporary stream is closed at the end of this statement, so the text is written before
    // prepare opens the file.
    std::ofstream(dir.narrow(L"m.mon")) << "somebody's notes";
    MonitorPointImport import;
    EXPECT_FALSE(import.prepare({Point(L"SW-1", L"水位")}, path, &ui));
    // After a failed prepare the point still carries its type name, with no type ID put in its
    // place.
    EXPECT_EQ(import.points()[0].type, L"水位");
    EXPECT_EQ(import.commit(&ui), L"");
    // commit was given the same ui, so a single message shows that it does not report the failure
    // a second time.
    EXPECT_EQ(ui.messages, std::vector<std::wstring>{L"打开监测模型数据文件失败"});
}

TEST(MonitorImport, ListNumbersLoseTrailingZeros)
{
    // At most six decimals are kept, so 4500123.4567891 ends in .456789. Only zeros after the
    // decimal point may go: 100 must not shrink to 1, nor 0 to an empty text.
    const std::pair<double, const wchar_t*> cases[] = {{1.5, L"1.5"},
                                                       {100, L"100"},
                                                       {0, L"0"},
                                                       {-2.25, L"-2.25"},
                                                       {4500123.4567891, L"4500123.456789"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatListNumber(c.first), c.second);
}
