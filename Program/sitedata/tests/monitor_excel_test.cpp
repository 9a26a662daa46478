// Points and observations read from workbooks written by libxlsxwriter and,
// where python has them, by openpyxl and xlwt.
#include "MonitorExcel.h"
#include "sitedata_test_support.h"
#include "workbook_fixtures.h"

#include <cmath>
#include <functional>

using namespace orvista;
using namespace sitedata_test;

namespace {

// Writes the sheets with each writer there is and runs the check on each.
void ForEachWriter(const ScratchFolder& dir, const std::vector<Sheet>& sheets,
                   const std::function<void(const std::wstring&)>& check)
{
    struct Writer {
        const wchar_t* file;
        std::function<bool(const std::string&)> write;
    };
    // Both python writers are given the same script path, w.py, so they have to run one after the
    // other.
    const std::vector<Writer> writers = {
        {L"shared.xlsx", [&](const std::string& p) { return WriteXlsx(p, sheets, false); }},
        {L"inline.xlsx", [&](const std::string& p) { return WriteXlsx(p, sheets, true); }},
        {L"openpyxl.xlsx",
         [&](const std::string& p) { return WriteWithPython(p, sheets, dir.narrow(L"w.py")); }},
        {L"xlwt.xls",
         [&](const std::string& p) { return WriteWithPython(p, sheets, dir.narrow(L"w.py")); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(vyplat::wideToUtf8(w.file));
        // A writer that fails is passed over with a printed note and does not fail the test, so
        // check sees only workbooks that were written.
        if (!w.write(dir.narrow(w.file))) {
            std::printf("python3 with openpyxl or xlwt is not installed: %ls not checked\n",
                        w.file);
            continue;
        }
        check(dir.file(w.file));
    }
}

// Joins a record into one string, so that one comparison covers it whole. %g drops trailing zeros
// (2.0 gives 2) and keeps six significant digits, so finer differences do not show.
std::string Describe(const MonitorObservationRecord& o)
{
    char value[32];
    std::snprintf(value, sizeof value, "%g", o.value);
    return vyplat::wideToUtf8(o.code + L"|" + o.type + L"|" + FormatOleDate(o.date) + L"|" +
                              o.field + L"|") +
           value;
}

} // namespace

TEST(MonitorExcel, PointSheetsGivePointsWithTheirNamedLimits)
{
    ScratchFolder dir;
    // Only the first two sheets qualify as point sheets: 四列 lacks the Z heading and 其他 starts with
    // 编号 instead of 点号, so neither may add points or count as read.
    const std::vector<Sheet> sheets = {
        {"点",
         {{"点号", "类型", "X", "Y", "Z", "累积变化量指标", Cell(), "变化速率指标"},
          {"JC-1", "沉降", 4500123.457, 2, "3.5m", 30, 99, 2},
          {"JC-2", "沉降", 1, 2, 3, 25},
          {},
          {Cell(), "沉降", 1, 2, 3},
          {"JC'3", "位移", "abc", Cell(), 7, Cell(), Cell(), 1.5}}},
        {"五列", {{"点号", "类型", "X", "Y", "Z"}, {"SW-1", "水位", 1, 1, 1, 8}}},
        {"四列", {{"点号", "类型", "X", "Y"}, {"N-1", "水位", 1, 1}}},
        {"其他", {{"编号", "类型", "X", "Y", "Z"}, {"N-2", "水位", 1, 1, 1}}},
    };
    ForEachWriter(dir, sheets, [](const std::wstring& path) {
        RecordingUi ui;
        ExcelReadReport report;
        const std::vector<MonitorPointRecord> points =
            ReadMonitorPointsFromExcel(path, &ui, &report);
        // Three points come from the first sheet and one from 五列. The wholly empty row gives no
        // point and is not counted as skipped either.
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(report.sheetsRead, 2u);
        EXPECT_EQ(report.skippedRows, 1u); // the row without a code
        EXPECT_EQ(ui.begun, 1);
        EXPECT_GE(ui.ended, 1);

        EXPECT_EQ(points[0].code, L"JC-1");
        EXPECT_EQ(points[0].type, L"沉降");
        EXPECT_EQ(points[0].x, 4500123.457);
        EXPECT_EQ(points[0].z, 3.5); // the leading number of a text
        // The blank heading takes its column out: the 99 under it appears nowhere, and names and
        // values stay paired by position, 30 with the first and 2 with the second.
        EXPECT_EQ(points[0].indexNames,
                  (std::vector<std::wstring>{L"累积变化量指标", L"变化速率指标"}));
        EXPECT_EQ(points[0].indexValues, (std::vector<double>{30, 2}));
        EXPECT_EQ(points[0].id.size(), 36u);
        EXPECT_NE(points[0].id, points[1].id);
        // A row ends at its last cell.
        EXPECT_EQ(points[1].indexNames, std::vector<std::wstring>{L"累积变化量指标"});
        EXPECT_EQ(points[2].code, L"JC'3");
        // A text without a leading number reads as 0 and the row is still kept.
        EXPECT_EQ(points[2].x, 0);
        // A blank cell before the row's last cell counts as 0, whereas JC-2, whose row stops after
        // 25, has no second limit at all.
        EXPECT_EQ(points[2].indexValues, (std::vector<double>{0, 1.5}));
        // A heading of exactly five cells: points without limits.
        EXPECT_EQ(points[3].code, L"SW-1");
        EXPECT_TRUE(points[3].indexNames.empty());
    });
}

TEST(MonitorExcel, ObservationRowsUseTheirCellTypesAndEveryRowCounts)
{
    ScratchFolder dir;
    const double noon = OleDateFromParts(2020, 6, 18, 12).value;
    const double early = OleDateFromParts(2005, 3, 1, 8, 30).value;
    // Each good row gives one record per named value column, here 沉降量 and 水平位移; the 99 under the
    // blank heading gives none. The third sheet has X where 监测时间 belongs and is passed over.
    const std::vector<Sheet> sheets = {
        {"观测",
         {{"点号", "类型", "监测时间", "沉降量", Cell(), "水平位移"},
          {"JC-1", "沉降", Cell::date(noon), 1.5, 99, 2},
          {"JC-1", "沉降", "2020-06-18 12:00", 1.6, Cell(), 2.1},
          {"JC-1", "沉降", Cell::date(early), 1.7},          // a short row
          {"JC-1", "沉降", "2005/3/1", "0.8mm", Cell(), -1}, // a date text before 2009
          {"JC-1", "沉降", "2020-02-30", 1, Cell(), 1},      // no such day
          {"JC-1", "沉降", "下午", 1, Cell(), 1},            // no date at all
          {Cell(), "沉降", Cell::date(noon), 1, Cell(), 1},  // no code
          {"JC-2", "沉降", 44000, 1, Cell(), 2, "beyond"},   // wider than the headings
          {"JC-3", "沉降", "43971.25", 5, Cell(), 6}}},      // the last row
        {"一行", {{"点号", "类型", "监测时间", "水位"}, {"SW-1", "水位", 38000, 3}}},
        {"点", {{"点号", "类型", "X", "Y", "Z"}, {"JC-1", "沉降", 1, 2, 3}}},
    };
    ForEachWriter(dir, sheets, [](const std::wstring& path) {
        ExcelReadReport report;
        const std::vector<MonitorObservationRecord> rows =
            ReadMonitorDataFromExcel(path, nullptr, &report);
        std::vector<std::string> seen;
        for (const MonitorObservationRecord& o : rows)
            seen.push_back(Describe(o));
        // Five good rows of two fields and one row of one field make 11 records, in sheet, row and
        // column order. The short row still gives 水平位移, as 0. The text 43971.25 is taken as a
        // serial: 29 days before 2020-06-18 (44000) is 2020-05-20, and .25 of a day is 06:00.
        EXPECT_EQ(seen, (std::vector<std::string>{
                            "JC-1|沉降|2020-06-18 12:00:00|沉降量|1.5",
                            "JC-1|沉降|2020-06-18 12:00:00|水平位移|2",
                            "JC-1|沉降|2020-06-18 12:00:00|沉降量|1.6",
                            "JC-1|沉降|2020-06-18 12:00:00|水平位移|2.1",
                            "JC-1|沉降|2005-03-01 08:30:00|沉降量|1.7",
                            "JC-1|沉降|2005-03-01 08:30:00|水平位移|0",
                            "JC-1|沉降|2005-03-01 00:00:00|沉降量|0.8",
                            "JC-1|沉降|2005-03-01 00:00:00|水平位移|-1",
                            "JC-3|沉降|2020-05-20 06:00:00|沉降量|5",
                            "JC-3|沉降|2020-05-20 06:00:00|水平位移|6",
                            "SW-1|水位|2004-01-14 00:00:00|水位|3",
                        }));
        EXPECT_EQ(report.sheetsRead, 2u);
        EXPECT_EQ(report.invalidDates, 2u);
        // These are the row without a code and the row with seven cells under six headings; rows
        // dropped for their date are counted only in invalidDates.
        EXPECT_EQ(report.skippedRows, 2u);
        // Serial and text forms of one time are the same date value.
        ASSERT_GE(rows.size(), 3u);
        // The first rows give two records each, so rows[0] comes from the date cell and rows[2]
        // from the text.
        EXPECT_EQ(rows[0].date.value, rows[2].date.value);
        EXPECT_TRUE(rows[0].date.valid);
    });
}

TEST(MonitorExcel, AnUnreadableWorkbookIsReportedAndGivesNothing)
{
    ScratchFolder dir;
    RecordingUi ui;
    ExcelReadReport report;
    EXPECT_TRUE(ReadMonitorDataFromExcel(dir.file(L"none.xlsx"), &ui, &report).empty());
    EXPECT_FALSE(report.error.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind(L"打开文件失败。", 0), 0u);
    // The progress must be closed on the failure path too, and just once.
    EXPECT_EQ(ui.ended, 1);
}

TEST(OleDates, CalendarSerialAndTextFormsAgree)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* shown; // "" when the text is no date
    };
    // 1900 is divisible by 100 but not by 400 and so has no 29 February, while 2000 has one. Hour
    // 24, a trailing character or a year alone makes the whole text no date; nothing is carried
    // over or cut off.
    const Case cases[] = {
        {L"2020-06-18 12:00", L"2020-06-18 12:00:00"},
        {L"2020/6/18T12:00:30", L"2020-06-18 12:00:30"},
        {L"2020年6月18日", L"2020-06-18 00:00:00"},
        {L"1899.12.30", L"1899-12-30 00:00:00"},
        {L"2000-02-29", L"2000-02-29 00:00:00"},
        {L"1900-02-29", L""},
        {L"2020-13-01", L""},
        {L"2020-06-18 24:00", L""},
        {L"2020-06-18x", L""},
        {L"2020", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatOleDate(OleDateFromText(c.text)), c.shown) << vyplat::wideToUtf8(c.text);
    EXPECT_EQ(OleDateFromParts(2009, 7, 6).value, 40000);
    EXPECT_EQ(OleDateFromParts(1899, 12, 30).value, 0);
    EXPECT_EQ(OleDateFromParts(2020, 6, 18, 12).value, 44000.5);
    // Before the epoch the fraction counts forward within the day.
    EXPECT_EQ(OleDateFromParts(1899, 12, 29, 6).value, -1.25);
    // The whole part -1 is the day before 1899-12-30, and the fraction .25 is read as 06:00 of
    // that day.
    EXPECT_EQ(FormatOleDate(OleDateFromSerial(-1.25)), L"1899-12-29 06:00:00");
    // A serial keeps whole seconds; out of range serials are no dates.
    EXPECT_EQ(OleDateFromSerial(44000.5 + 0.4 / 86400).value, 44000.5);
    EXPECT_FALSE(OleDateFromSerial(3e6).valid);
    // NaN compares false with every bound, so a check for too small or too large alone would let
    // it pass.
    EXPECT_FALSE(OleDateFromSerial(std::nan("")).valid);
}
