/*
 * Turns observation records into chart plans: titles, axis range and series of x and y values,
 * with no drawing done here. Each planner first leaves out empty input, then collects points while
 * a Range tracks the limits of the fixed axis, and sets drawn at the end. A plan returned early
 * keeps drawn unset, even if its title or labels are already filled in, so drawn is what a caller
 * must test.
 */
#include "ChartPlans.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace orvista {

namespace {

constexpr const wchar_t* kWaterLevel = L"监测水位";

// The result points into the caller's vectors, so it must not outlive them or be used after they
// change.
std::vector<const std::vector<PointSeriesRecord>*>
withData(const std::vector<std::vector<PointSeriesRecord>>& series)
{
    std::vector<const std::vector<PointSeriesRecord>*> kept;
    for (const auto& s : series)
        if (!s.empty())
            kept.push_back(&s);
    return kept;
}

// Starts inverted, with lo at plus infinity, so the first value sets both ends and empty() is true
// until then.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

} // namespace

// Month and day carry no leading zeros, as in 2024-3-5; an invalid date gives an empty text.
std::wstring ShortDateText(const OleDate& date)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!date.valid || !OleDateToParts(date.value, y, mo, d, h, mi, s))
        return std::wstring();
    wchar_t text[32];
    std::swprintf(text, 32, L"%d-%d-%d", y, mo, d);
    return text;
}

ChartPlan PlanPointsHistory(const std::wstring& typeName,
                            const std::vector<std::vector<PointSeriesRecord>>& series,
                            const std::wstring& valueTitle)
{
    ChartPlan plan;
    const auto kept = withData(series);
    if (kept.empty())
        return plan;
    plan.title = typeName + L" 监测点观测数据历时过程线";
    plan.xTitle = L"观测日期";
    plan.leftTitle = typeName == kWaterLevel ? L"水位高程(米)" : valueTitle;
    Range dates;
    for (size_t i = 0; i < kept.size(); ++i) {
        PlannedSeries line;
        line.name = kept[i]->front().code;
        // Counted over the kept series, so points without data use up no colour.
        line.colour = i;
        for (const PointSeriesRecord& r : *kept[i]) {
            // Undated records are skipped. A series with no valid date at all still gets its name
            // and an empty line, and if no date is found the plan's default range stays.
            if (!r.date.valid)
                continue;
            dates.add(r.date.value);
            line.xs.push_back(r.date.value);
            line.ys.push_back(r.value);
        }
        plan.series.push_back(std::move(line));
    }
    if (!dates.empty()) {
        plan.min = dates.lo;
        plan.max = dates.hi;
    }
    plan.drawn = true;
    return plan;
}

// Reuses the history plan with a single series and replaces its titles. A drawn plan proves the
// series is not empty, which front() and series[0] below rely on.
ChartPlan PlanTypeBars(const std::vector<PointSeriesRecord>& series)
{
    ChartPlan plan = PlanPointsHistory(std::wstring(), {series}, std::wstring());
    if (!plan.drawn)
        return plan;
    plan.title = series.front().code;
    plan.leftTitle = L"最低水位高程(米)";
    plan.series[0].bars = true;
    return plan;
}

ChartPlan PlanDistribution(const std::wstring& typeName,
                           const std::vector<std::vector<PointSeriesRecord>>& series, bool vertical)
{
    ChartPlan plan;
    const auto kept = withData(series);
    if (kept.empty())
        return plan;
    plan.title =
        typeName + (vertical ? L" 监测点观测数据垂直分布图" : L" 监测点观测数据水平分布图");
    for (const auto* s : kept)
        plan.labels.push_back(s->front().code);
    // A distribution needs two points or more; with fewer, the plan goes back undrawn.
    if (plan.labels.size() < 2)
        return plan;
    Range values;
    // Line k joins the k-th observation of each point, for the first ten at most. Two points with
    // 3 and 5 observations give 5 lines, the last two holding just the second point's value.
    for (size_t k = 0; k < 10; ++k) {
        PlannedSeries line;
        line.colour = k;
        for (size_t p = 0; p < kept.size(); ++p) {
            if (k >= kept[p]->size())
                continue; // this point has fewer observations
            const PointSeriesRecord& r = (*kept[p])[k];
            // Named by the date of the first point that has a k-th observation, and that date
            // stands for the whole line.
            if (line.name.empty())
                line.name = ShortDateText(r.date);
            values.add(r.value);
            const double index = static_cast<double>(p);
            // The point's position in labels is its coordinate on the label axis: y when vertical,
            // x otherwise.
            line.xs.push_back(vertical ? r.value : index);
            line.ys.push_back(vertical ? index : r.value);
        }
        if (!line.xs.empty())
            plan.series.push_back(std::move(line));
    }
    plan.chartKind = vertical ? 5 : 4;
    if (vertical) {
        plan.xTitle = L"累积位移量(mm)";
        plan.leftTitle = L"监测点";
    } else {
        plan.xTitle = L"监测点";
        plan.leftTitle = L"累积沉降量(mm)";
    }
    // The kept series are not empty, so round k = 0 has already fed the range from each point.
    plan.min = values.lo;
    plan.max = values.hi;
    plan.drawn = true;
    return plan;
}

ChartPlan PlanInclinometer(const std::wstring& typeName,
                           const std::vector<std::vector<InclinometerReading>>& groups)
{
    ChartPlan plan;
    // The title takes its code from the first reading of the first group, so that group must not
    // be empty.
    if (groups.empty() || groups.front().empty())
        return plan;
    plan.title = typeName + L" 测斜仪 " + groups.front().front().code + L" 分布图";
    plan.leftTitle = L"深度(m)";
    plan.topTitle = L"偏移量(mm)";
    Range depths;
    for (size_t j = 0; j < groups.size(); ++j) {
        const std::vector<InclinometerReading>& group = groups[j];
        if (group.empty())
            continue; // no reading to name the line from
        PlannedSeries line;
        line.name = ShortDateText(group.front().date);
        line.colour = j;
        line.onTop = true;
        // Sorted in a copy, as the input is const, so that the line runs steadily along the depth
        // axis. The stable sort keeps readings of equal depth in their given order.
        std::vector<InclinometerReading> byDepth = group;
        std::stable_sort(byDepth.begin(), byDepth.end(),
                         [](const InclinometerReading& a, const InclinometerReading& b) {
                             return a.depth < b.depth;
                         });
        for (const InclinometerReading& r : byDepth) {
            depths.add(r.depth);
            line.xs.push_back(r.accumulatedChange);
            line.ys.push_back(r.depth);
        }
        plan.series.push_back(std::move(line));
    }
    plan.min = depths.lo;
    plan.max = depths.hi;
    plan.drawn = true;
    return plan;
}

} // namespace orvista
