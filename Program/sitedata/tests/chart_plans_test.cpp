// What the monitoring chart draws for a selection: several points'
// histories, the distributions over ten observation epochs (points with
// fewer observations included) and an inclinometer's depth profiles.
#include "ChartPlans.h"

#include <gtest/gtest.h>

using namespace orvista;

namespace {

// A point's history: one observation a day from 2021-03-15 (OLE 44270).
std::vector<PointSeriesRecord> History(const wchar_t* code, const std::vector<double>& values)
{
    std::vector<PointSeriesRecord> s;
    for (size_t i = 0; i < values.size(); ++i) {
        PointSeriesRecord r;
        r.code = code;
        r.date = {44270.0 + static_cast<double>(i), true};
        r.value = values[i];
        s.push_back(r);
    }
    return s;
}

std::vector<std::wstring> names(const ChartPlan& plan)
{
    std::vector<std::wstring> n;
    for (const PlannedSeries& s : plan.series)
        n.push_back(s.name);
    return n;
}

} // namespace

TEST(ChartPlans, SeveralPointsDrawOneLineEachOfThoseWithData)
{
    const ChartPlan plan = PlanPointsHistory(
        L"沉降", {History(L"A", {1, 2}), {}, History(L"C", {3, 4, 5})}, L"累积变化量");
    ASSERT_TRUE(plan.drawn);
    EXPECT_EQ(plan.title, L"沉降 监测点观测数据历时过程线");
    EXPECT_EQ(plan.xTitle, L"观测日期");
    EXPECT_EQ(plan.leftTitle, L"累积变化量");
    EXPECT_EQ(names(plan), (std::vector<std::wstring>{L"A", L"C"}));
    EXPECT_EQ(plan.series[0].colour, 0u);
    EXPECT_EQ(plan.series[1].colour, 1u);
    EXPECT_EQ(plan.min, 44270.0);
    EXPECT_EQ(plan.max, 44272.0);
    // Water level has its own axis title; nothing with data draws nothing.
    EXPECT_EQ(PlanPointsHistory(L"监测水位", {History(L"W", {7})}, L"x").leftTitle,
              L"水位高程(米)");
    EXPECT_FALSE(PlanPointsHistory(L"沉降", {{}, {}}, L"x").drawn);
}

TEST(ChartPlans, ATypesOwnSeriesDrawsBarsOfItsValues)
{
    std::vector<PointSeriesRecord> type = History(L"监测水位", {12.5, 11, 13});
    for (PointSeriesRecord& r : type)
        r.key = L"T1";
    const ChartPlan plan = PlanTypeBars(type);
    ASSERT_TRUE(plan.drawn);
    EXPECT_EQ(plan.title, L"监测水位");
    EXPECT_EQ(plan.xTitle, L"观测日期");
    EXPECT_EQ(plan.leftTitle, L"最低水位高程(米)");
    ASSERT_EQ(plan.series.size(), 1u);
    EXPECT_TRUE(plan.series[0].bars);
    EXPECT_EQ(plan.series[0].name, L"监测水位");
    EXPECT_EQ(plan.series[0].ys, (std::vector<double>{12.5, 11, 13})); // the values, not 0
    EXPECT_EQ(plan.min, 44270.0);
    EXPECT_EQ(plan.max, 44272.0);
    EXPECT_FALSE(PlanTypeBars({}).drawn);
}

TEST(ChartPlans, DistributionsTakeTheEpochsEachPointHas)
{
    // A has 12 observations, B only 3, C 5: ten lines, the later ones
    // without B (and C), none reading past the end of a point.
    std::vector<double> a(12), b = {-1, -2, -3}, c = {5, 6, 7, 8, 9};
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = -10.0 - static_cast<double>(i);
    const ChartPlan h =
        PlanDistribution(L"沉降", {History(L"A", a), History(L"B", b), History(L"C", c)}, false);
    ASSERT_TRUE(h.drawn);
    EXPECT_EQ(h.chartKind, 4);
    EXPECT_EQ(h.title, L"沉降 监测点观测数据水平分布图");
    EXPECT_EQ(h.labels, (std::vector<std::wstring>{L"A", L"B", L"C"}));
    ASSERT_EQ(h.series.size(), 10u);
    EXPECT_EQ(h.series[0].name, L"2021-3-15");
    EXPECT_EQ(h.series[0].xs, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(h.series[0].ys, (std::vector<double>{-10, -1, 5}));
    EXPECT_EQ(h.series[3].xs, (std::vector<double>{0, 2})); // B has ended
    EXPECT_EQ(h.series[9].xs, (std::vector<double>{0}));
    EXPECT_EQ(h.series[9].colour, 9u);
    // The range covers the ten epochs only (A's 11th and 12th are left).
    EXPECT_EQ(h.min, -19.0);
    EXPECT_EQ(h.max, 9.0);

    // Vertical: values along the bottom, points up the left side.
    const ChartPlan v = PlanDistribution(L"测斜", {History(L"P1", {1}), History(L"P2", {4})}, true);
    ASSERT_TRUE(v.drawn);
    EXPECT_EQ(v.chartKind, 5);
    EXPECT_EQ(v.xTitle, L"累积位移量(mm)");
    ASSERT_EQ(v.series.size(), 1u);
    EXPECT_EQ(v.series[0].xs, (std::vector<double>{1, 4}));
    EXPECT_EQ(v.series[0].ys, (std::vector<double>{0, 1}));

    // One point with data: the title, nothing else.
    const ChartPlan one = PlanDistribution(L"沉降", {History(L"A", {1}), {}}, false);
    EXPECT_FALSE(one.drawn);
    EXPECT_EQ(one.title, L"沉降 监测点观测数据水平分布图");
    EXPECT_TRUE(one.series.empty());
}

TEST(ChartPlans, InclinometerDrawsADepthLinePerDateAndSkipsEmptyGroups)
{
    std::vector<std::vector<InclinometerReading>> groups;
    const double days[] = {44260, 44270, 44280};
    for (double day : days) {
        std::vector<InclinometerReading> g;
        for (double depth : {3.0, 1.0, 2.0}) {
            InclinometerReading r;
            r.code = L"CX-1";
            r.date = {day, true};
            r.depth = depth;
            r.accumulatedChange = depth * 10 + (day - 44260);
            g.push_back(r);
        }
        groups.push_back(g);
    }
    groups.insert(groups.begin() + 1, std::vector<InclinometerReading>()); // no readings
    const ChartPlan plan = PlanInclinometer(L"测斜", groups);
    ASSERT_TRUE(plan.drawn);
    EXPECT_EQ(plan.title, L"测斜 测斜仪 CX-1 分布图");
    EXPECT_EQ(names(plan), (std::vector<std::wstring>{L"2021-3-5", L"2021-3-15", L"2021-3-25"}));
    EXPECT_EQ(plan.series[0].ys, (std::vector<double>{1, 2, 3})); // ordered by depth
    EXPECT_EQ(plan.series[0].xs, (std::vector<double>{10, 20, 30}));
    EXPECT_TRUE(plan.series[0].onTop);
    EXPECT_EQ(plan.min, 1.0);
    EXPECT_EQ(plan.max, 3.0);
    EXPECT_FALSE(PlanInclinometer(L"测斜", {}).drawn);
    EXPECT_FALSE(PlanInclinometer(L"测斜", {{}}).drawn);
}
