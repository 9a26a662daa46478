/*
 * Turns monitoring points and their observations into text tables for display, and supplies the
 * caption, column layout and filter choices for each kind of table. The three row builders share
 * one pattern: build a row of fixed width per point or quantity, fill its cells by index, drop it
 * if it doesn't qualify, then number the survivors. Cell indexes must agree with the column lists,
 * since nothing but position links them. The last observation of a point is taken as its current
 * one, so observations have to arrive in time order. Functions keep no state between calls.
 */
#include "MonitorAnalysis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <vyplat/Locale.h>

namespace orvista {

namespace {

// Formats with three decimals, so 1.23456 becomes 1.235. The char-by-char widening is enough
// because the text holds only ASCII digits, sign and point.
std::wstring number(double v)
{
    // The start values of maxima and minima mean "none seen".
    if (!std::isfinite(v) || std::fabs(v) >= DBL_MAX)
        return L"-";
    char text[64];
    vyplat::c_snprintf(text, sizeof text, "%.3f", v);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

std::wstring count(int n) { return std::to_wstring(n); }

std::wstring dateText(const OleDate& d)
{
    if (!d.valid)
        return std::wstring();
    // The day, and its time when it has one.
    std::wstring text = FormatOleDate(d);
    // Cutting at index 10 relies on the day part taking exactly ten characters; a time other than
    // midnight is left in place.
    if (text.size() > 10 && text.compare(10, 9, L" 00:00:00") == 0)
        text.resize(10);
    return text;
}

// Inclusive comparison with a little slack: a may lie after b by less than kOleDateHalfSecond and
// still pass, so rounding in the floating-point dates doesn't drop an observation at the edge of a
// range.
bool atOrBefore(const OleDate& a, const OleDate& b)
{
    return a.value < b.value + kOleDateHalfSecond;
}

// Writes 1, 2, 3 and so on into cell 0, which the builders leave blank. It must run after
// filtering, or the numbers would have gaps.
void number(std::vector<AnalysisRow>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i][0] = std::to_wstring(i + 1);
}

// The first day of the month of a date, at midnight.
OleDate monthStart(const OleDate& d)
{
    int y, m, day, h, mi, s;
    if (!d.valid || !OleDateToParts(d.value, y, m, day, h, mi, s))
        return OleDate{};
    return OleDateFromParts(y, m, 1);
}

} // namespace

// Kinds outside 0 to 4 get the fallback name instead of indexing past the array. Kinds 3 and 4
// have a caption here but no columns.
std::wstring AnalysisCaption(int kind)
{
    const wchar_t* const names[] = {L"当前数据", L"当前特征值", L"时效数据", L"报警统计",
                                    L"回归分析"};
    return std::wstring(L"监测模型数据统计分析- ") +
           (kind >= 0 && kind <= 4 ? names[kind] : L"未知");
}

// The order is a contract with the row builders: kind 0 matches the 9 cells of CurrentDataRows,
// kind 1 the 13 of CharacteristicRows, kind 2 the 13 of TimeEffectRows. Adding or moving a column
// means changing the cell indexes there too.
std::vector<AnalysisColumn> AnalysisColumns(int kind)
{
    using C = AnalysisColumn;
    switch (kind) {
    case 0:
        return {{L"序号", C::Centre, 40},       {L"类型", C::Left, 100},
                {L"编码", C::Left, 80},         {L"当前测时", C::Centre, 120},
                {L"当前值", C::Right, 100},     {L"当前速率", C::Right, 100},
                {L"设计指标", C::Right, 100},   {L"速率指标", C::Right, 100},
                {L"综合检查结果", C::Left, 260}};
    case 1:
        return {{L"序号", C::Centre, 40},       {L"类型", C::Left, 100},
                {L"编码", C::Left, 60},         {L"物理量", C::Centre, 60},
                {L"本月最大值", C::Right, 100}, {L"最大值日期", C::Right, 100},
                {L"历史最大值", C::Right, 100}, {L"本月最小值", C::Right, 100},
                {L"最小值日期", C::Right, 100}, {L"历史最小值", C::Right, 100},
                {L"变幅", C::Right, 60},        {L"平均值", C::Right, 100},
                {L"当前值", C::Right, 100}};
    case 2:
        return {{L"序号", C::Centre, 40},
                {L"类型", C::Left, 100},
                {L"编码", C::Left, 60},
                {L"起始日期", C::Right, 100},
                {L"终止日期", C::Right, 100},
                {L"测次", C::Right, 40},
                {L"最大值", C::Right, 80},
                {L"最小值", C::Right, 80},
                {L"设计指标", C::Right, 80},
                {L"设计指标超界次数", C::Right, 120},
                {L"速率指标", C::Right, 80},
                {L"速率指标超界次数", C::Right, 120},
                {L"综合检查超界次数", C::Right, 120}};
    default:
        return {};
    }
}

// The position of an entry is the filter number the row builders test: 0 keeps everything, and the
// others select as their branches say.
std::vector<std::wstring> AnalysisFilters(int kind)
{
    if (kind == 0)
        return {L"所有", L"超界", L"未超界"};
    if (kind == 1)
        return {L"所有", L"超历史最大值", L"超历史最小值", L"未超历史极值"};
    return {};
}

// One row per point, judged on its last observation. A point without observations keeps blank
// cells and counts as not beyond, so filter 2 shows it and filter 1 hides it.
std::vector<AnalysisRow> CurrentDataRows(const std::vector<AnalysisPointRecord>& points, int filter)
{
    std::vector<AnalysisRow> rows;
    for (const AnalysisPointRecord& p : points) {
        AnalysisRow row(9);
        row[1] = p.typeName;
        row[2] = p.code;
        bool beyond = false;
        if (!p.observations.empty()) {
            const AnalysisObservation& last = p.observations.back();
            row[3] = dateText(last.date);
            row[4] = number(last.accumulatedChange);
            row[5] = number(last.speed);
            std::wstring check;
            // An empty name means the limit isn't set, so its cell stays blank and no test is
            // made. A value equal to the limit is still within it.
            if (!p.accName.empty()) {
                row[6] = number(p.accUpper);
                if (last.accumulatedChange > p.accUpper) {
                    check = p.accName + L"超界";
                    beyond = true;
                }
            }
            if (!p.rateName.empty()) {
                row[7] = number(p.rateUpper);
                if (last.speed > p.rateUpper) {
                    check += (check.empty() ? L"" : L"；") + p.rateName + L"超界";
                    beyond = true;
                }
            }
            // Normal is reported only if at least one limit was there to check; with none the cell
            // stays blank.
            if (check.empty() && (!p.accName.empty() || !p.rateName.empty()))
                check = L"正常";
            row[8] = check;
        }
        if ((filter == 1 && !beyond) || (filter == 2 && beyond))
            continue;
        rows.push_back(std::move(row));
    }
    number(rows);
    return rows;
}

// Gives up to two rows per point, one for each named quantity, comparing the month of the last
// observation with everything before it.
std::vector<AnalysisRow> CharacteristicRows(const std::vector<AnalysisPointRecord>& points,
                                            int filter)
{
    std::vector<AnalysisRow> rows;
    for (const AnalysisPointRecord& p : points) {
        for (int which = 0; which < 2; ++which) {
            const std::wstring& name = which == 0 ? p.accName : p.rateName;
            if (name.empty())
                continue;
            AnalysisRow row(13);
            row[1] = p.typeName;
            row[2] = p.code;
            row[3] = name;
            bool aboveMax = false, belowMin = false;
            if (!p.observations.empty()) {
                auto valueOf = [which](const AnalysisObservation& o) {
                    return which == 0 ? o.accumulatedChange : o.speed;
                };
                const AnalysisObservation& last = p.observations.back();
                // Observations before the first day of the last one's month
                // are history; an undated last one leaves everything history.
                const OleDate start = monthStart(last.date);
                double mMax = -DBL_MAX, mMin = DBL_MAX, hMax = -DBL_MAX, hMin = DBL_MAX, sum = 0;
                OleDate mMaxDate, mMinDate;
                bool history = false;
                for (const AnalysisObservation& o : p.observations) {
                    const double v = valueOf(o);
                    // Summed before the history branch continues, because the average covers all
                    // observations.
                    sum += v;
                    const bool old = !start.valid || (o.date.valid && o.date.value < start.value);
                    if (old) {
                        history = true;
                        hMax = std::max(hMax, v);
                        hMin = std::min(hMin, v);
                        continue;
                    }
                    // Strict comparison keeps the date of the first observation to reach an
                    // extreme when later ones equal it.
                    if (v > mMax) {
                        mMax = v;
                        mMaxDate = o.date;
                    }
                    if (v < mMin) {
                        mMin = v;
                        mMinDate = o.date;
                    }
                }
                row[4] = number(mMax);
                row[5] = dateText(mMaxDate);
                row[6] = number(hMax);
                row[7] = number(mMin);
                row[8] = dateText(mMinDate);
                row[9] = number(hMin);
                // The unused start values lose in max and min, so this holds even when one side is
                // empty. With history 2 to 5 and month 4 to 7 the range is 7 - 2 = 5.
                row[10] = number(std::max(hMax, mMax) - std::min(hMin, mMin));
                row[11] = number(sum / static_cast<double>(p.observations.size()));
                row[12] = number(valueOf(last));
                // Without the history flag, any month value would beat the start value -DBL_MAX
                // and a point with no earlier data would be reported as a new record.
                aboveMax = history && mMax > hMax;
                belowMin = history && mMin < hMin;
            }
            if ((filter == 1 && !aboveMax) || (filter == 2 && !belowMin) ||
                (filter == 3 && (aboveMax || belowMin)))
                continue;
            rows.push_back(std::move(row));
        }
    }
    number(rows);
    return rows;
}

// Both outputs are reset first, so their previous contents don't matter. The result is false when
// there are no observations at all.
bool AnalysisDateRange(const std::vector<AnalysisPointRecord>& points, OleDate& earliest,
                       OleDate& latest)
{
    earliest = latest = OleDate{};
    for (const AnalysisPointRecord& p : points)
        for (const AnalysisObservation& o : p.observations)
            WidenDateRange(o.date, earliest, latest);
    return earliest.valid;
}

// The values set the length; rates and dates may be shorter and are simply not read past their
// end. Limits are compared whether or not they are in use, so the caller must ignore counts for an
// unset one.
SeriesStatistics ComputeSeriesStatistics(const std::vector<double>& values,
                                         const std::vector<double>& rates,
                                         const std::vector<OleDate>& dates, double accUpper,
                                         double rateUpper)
{
    SeriesStatistics s;
    for (size_t i = 0; i < values.size(); ++i) {
        s.maximum = std::max(s.maximum, values[i]);
        s.minimum = std::min(s.minimum, values[i]);
        if (values[i] > accUpper)
            ++s.aboveAccumulated;
        if (i < rates.size() && rates[i] > rateUpper)
            ++s.aboveRate;
        if (i < dates.size())
            WidenDateRange(dates[i], s.earliest, s.latest);
    }
    return s;
}

// Covers observations from start to end, both inclusive. Undated ones are skipped, and a point
// with nothing in the range gets no row.
std::vector<AnalysisRow> TimeEffectRows(const std::vector<AnalysisPointRecord>& points,
                                        const OleDate& start, const OleDate& end)
{
    std::vector<AnalysisRow> rows;
    for (const AnalysisPointRecord& p : points) {
        std::vector<double> values, rates;
        std::vector<OleDate> dates;
        for (const AnalysisObservation& o : p.observations) {
            if (!o.date.valid || !atOrBefore(start, o.date) || !atOrBefore(o.date, end))
                continue;
            // The three vectors grow together so that one index means the same observation in
            // each.
            values.push_back(o.accumulatedChange);
            rates.push_back(o.speed);
            dates.push_back(o.date);
        }
        if (values.empty())
            continue;
        const SeriesStatistics s =
            ComputeSeriesStatistics(values, rates, dates, p.accUpper, p.rateUpper);
        AnalysisRow row(13);
        row[1] = p.typeName;
        row[2] = p.code;
        row[3] = dateText(s.earliest);
        row[4] = dateText(s.latest);
        row[5] = count(static_cast<int>(values.size()));
        row[6] = number(s.maximum);
        row[7] = number(s.minimum);
        const bool acc = !p.accName.empty(), rate = !p.rateName.empty();
        row[8] = acc ? number(p.accUpper) : L"-";
        row[9] = acc ? count(s.aboveAccumulated) : L"-";
        row[10] = rate ? number(p.rateUpper) : L"-";
        row[11] = rate ? count(s.aboveRate) : L"-";
        // Adds the two counts, so an observation beyond both limits counts twice: 3 and 2 give 5.
        // An unset limit contributes 0, and a dash appears only when neither is set.
        row[12] =
            (acc || rate) ? count((acc ? s.aboveAccumulated : 0) + (rate ? s.aboveRate : 0)) : L"-";
        rows.push_back(std::move(row));
    }
    number(rows);
    return rows;
}

} // namespace orvista
