// The analysis lists over a hand-made data set: current data with its check
// and filters, characteristic values split at the last observation's month,
// and the data of a date range.
#include "MonitorAnalysis.h"

#include <gtest/gtest.h>
#include <vyplat/CommaLocale.h>

using namespace orvista;

namespace {

AnalysisObservation Obs(int y, int m, int d, double acc, double speed, int hour = 0)
{
    AnalysisObservation o;
    o.date = OleDateFromParts(y, m, d, hour);
    o.year = y;
    o.accumulatedChange = acc;
    o.speed = speed;
    return o;
}

AnalysisPointRecord Point(const wchar_t* code, bool accLimit, bool rateLimit,
                          std::vector<AnalysisObservation> observations)
{
    AnalysisPointRecord p;
    p.id = code;
    p.typeName = L"沉降";
    p.code = code;
    if (accLimit) {
        p.accName = L"累积变化量";
        p.accUpper = 10;
    }
    if (rateLimit) {
        p.rateName = L"变化速率";
        p.rateUpper = 2;
    }
    p.observations = std::move(observations);
    return p;
}

// S1: history up to 28 February (the last one at noon), this month 5 and
// 15 March; S2 no limits; S3 no observations; S4 all in its last month.
std::vector<AnalysisPointRecord> Points()
{
    return {Point(L"S1", true, true,
                  {Obs(2021, 1, 10, 3, 0.5), Obs(2021, 2, 20, 12, 1), Obs(2021, 2, 28, 20, 0.7, 12),
                   Obs(2021, 3, 5, 15, 3), Obs(2021, 3, 15, 11, 1.5, 10)}),
            Point(L"S2", false, false, {Obs(2021, 3, 1, 1, 0.1)}), Point(L"S3", true, true, {}),
            Point(L"S4", true, false, {Obs(2021, 3, 2, 4, 0.2), Obs(2021, 3, 3, 6, 0.4)})};
}

std::vector<std::wstring> Column(const std::vector<AnalysisRow>& rows, size_t c)
{
    std::vector<std::wstring> out;
    for (const AnalysisRow& r : rows)
        out.push_back(r[c]);
    return out;
}

} // namespace

TEST(MonitorAnalysis, CaptionsColumnsAndFiltersByKind)
{
    struct Case {
        int kind;
        const wchar_t* caption;
        size_t columns, filters;
    };
    const Case cases[] = {{0, L"当前数据", 9, 3},  {1, L"当前特征值", 13, 4},
                          {2, L"时效数据", 13, 0}, {3, L"报警统计", 0, 0},
                          {4, L"回归分析", 0, 0},  {7, L"未知", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(AnalysisCaption(c.kind), std::wstring(L"监测模型数据统计分析- ") + c.caption);
        EXPECT_EQ(AnalysisColumns(c.kind).size(), c.columns) << c.kind;
        EXPECT_EQ(AnalysisFilters(c.kind).size(), c.filters) << c.kind;
    }
    EXPECT_EQ(AnalysisColumns(0)[8].title, L"综合检查结果");
    EXPECT_EQ(AnalysisColumns(0)[8].width, 260);
    EXPECT_EQ(AnalysisColumns(2)[9].title, L"设计指标超界次数");
}

TEST(MonitorAnalysis, CurrentDataShowsTheLastObservationAndFilters)
{
    const auto rows = CurrentDataRows(Points());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (AnalysisRow{L"1", L"沉降", L"S1", L"2021-03-15 10:00:00", L"11.000",
                                    L"1.500", L"10.000", L"2.000", L"累积变化量超界"}));
    // No limits: columns 6 to 8 stay empty; no observations: only the names.
    EXPECT_EQ(rows[1], (AnalysisRow{L"2", L"沉降", L"S2", L"2021-03-01", L"1.000", L"0.100", L"",
                                    L"", L""}));
    EXPECT_EQ(rows[2], (AnalysisRow{L"3", L"沉降", L"S3", L"", L"", L"", L"", L"", L""}));
    EXPECT_EQ(rows[3][8], L"正常");
    // Beyond a limit, and the rest, numbered afresh.
    const auto beyond = CurrentDataRows(Points(), 1);
    EXPECT_EQ(Column(beyond, 2), (std::vector<std::wstring>{L"S1"}));
    const auto within = CurrentDataRows(Points(), 2);
    EXPECT_EQ(Column(within, 2), (std::vector<std::wstring>{L"S2", L"S3", L"S4"}));
    EXPECT_EQ(Column(within, 0), (std::vector<std::wstring>{L"1", L"2", L"3"}));
    // The user's decimal-comma locale changes no text.
    vyplat_testing::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed (tools/install-deps.sh)";
    EXPECT_EQ(CurrentDataRows(Points()), rows);
}

TEST(MonitorAnalysis, CharacteristicValuesSplitAtTheLastObservationsMonth)
{
    const auto rows = CharacteristicRows(Points());
    // S1 twice (change and rate), S3 twice without values, S4 once.
    ASSERT_EQ(rows.size(), 5u);
    // The observation of 28 February at noon is history, though later in
    // the day than the last one's time.
    EXPECT_EQ(rows[0], (AnalysisRow{L"1", L"沉降", L"S1", L"累积变化量", L"15.000", L"2021-03-05",
                                    L"20.000", L"11.000", L"2021-03-15 10:00:00", L"3.000",
                                    L"17.000", L"12.200", L"11.000"}));
    EXPECT_EQ(rows[1][3], L"变化速率");
    EXPECT_EQ(rows[1][4], L"3.000");
    EXPECT_EQ(rows[1][6], L"1.000");
    EXPECT_EQ(rows[2], (AnalysisRow{L"3", L"沉降", L"S3", L"累积变化量", L"", L"", L"", L"", L"",
                                    L"", L"", L"", L""}));
    // No history: "-" for the historical extremes; the range from the month.
    EXPECT_EQ(rows[4][6], L"-");
    EXPECT_EQ(rows[4][9], L"-");
    EXPECT_EQ(rows[4][10], L"2.000");
    EXPECT_EQ(rows[4][11], L"5.000");

    // The S1 rate passes its historical maximum; nothing passes a minimum.
    const auto above = CharacteristicRows(Points(), 1);
    ASSERT_EQ(above.size(), 1u);
    EXPECT_EQ(above[0][3], L"变化速率");
    EXPECT_TRUE(CharacteristicRows(Points(), 2).empty());
    EXPECT_EQ(CharacteristicRows(Points(), 3).size(), 4u);
}

TEST(MonitorAnalysis, TimeEffectCountsWithinTheRange)
{
    OleDate earliest, latest;
    ASSERT_TRUE(AnalysisDateRange(Points(), earliest, latest));
    EXPECT_EQ(FormatOleDate(earliest), L"2021-01-10 00:00:00");
    EXPECT_EQ(FormatOleDate(latest), L"2021-03-15 10:00:00");
    EXPECT_FALSE(AnalysisDateRange({}, earliest, latest));

    const auto all =
        TimeEffectRows(Points(), OleDateFromParts(1970, 1, 1), OleDateFromParts(9999, 1, 1));
    ASSERT_EQ(all.size(), 3u); // S3 has nothing to show
    EXPECT_EQ(all[0],
              (AnalysisRow{L"1", L"沉降", L"S1", L"2021-01-10", L"2021-03-15 10:00:00", L"5",
                           L"20.000", L"3.000", L"10.000", L"4", L"2.000", L"1", L"5"}));
    EXPECT_EQ(all[1], (AnalysisRow{L"2", L"沉降", L"S2", L"2021-03-01", L"2021-03-01", L"1",
                                   L"1.000", L"1.000", L"-", L"-", L"-", L"-", L"-"}));
    // Without a rate limit only the change counts in the sum.
    EXPECT_EQ(all[2][10], L"-");
    EXPECT_EQ(all[2][12], L"0");

    // From 2 March: S2 drops out; both ends count, to half a second.
    const auto march =
        TimeEffectRows(Points(), OleDateFromParts(2021, 3, 2), OleDateFromParts(2021, 3, 15, 10));
    EXPECT_EQ(Column(march, 2), (std::vector<std::wstring>{L"S1", L"S4"}));
    EXPECT_EQ(march[0][5], L"2");
    EXPECT_EQ(march[1][5], L"2");

    const SeriesStatistics none = ComputeSeriesStatistics({}, {}, {}, 0, 0);
    EXPECT_EQ(none.maximum, -1.7976931348623157e308);
    EXPECT_FALSE(none.earliest.valid);
}
