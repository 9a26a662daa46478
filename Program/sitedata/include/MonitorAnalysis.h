#pragma once
// The monitoring data analysis without its window: the caption, columns and
// filter choices of each analysis kind, and the rows it lists for the points
// of the monitoring database (current data, characteristic values, data
// within a date range).
#include "MonitorQueries.h"

#include <string>
#include <vector>

namespace orvista {

enum class AnalysisKind : int {
    Current = 0,
    Characteristic = 1,
    TimeEffect = 2,
    Alarm = 3,
    Regression = 4,
};

struct AnalysisColumn {
    enum Align { Left, Centre, Right };
    std::wstring title;
    Align align = Left;
    int width = 100;
};

// The window caption of a kind ("...- 未知" for any other number).
std::wstring AnalysisCaption(int kind);
// The columns of a kind (none for kinds 3, 4 and others).
std::vector<AnalysisColumn> AnalysisColumns(int kind);
// The filter choices of a kind, the first ("所有") chosen at first; none
// for kind 2 and above.
std::vector<std::wstring> AnalysisFilters(int kind);

// One row: column 0 holds the row number (from 1, counted over the rows
// listed), then one text per column.
using AnalysisRow = std::vector<std::wstring>;

// Current data: one row per point with its last observation (date,
// accumulated change, rate), its limits and the check result. Filter 1
// keeps the points whose last accumulated change or rate lies above its
// limit, filter 2 the others.
std::vector<AnalysisRow> CurrentDataRows(const std::vector<AnalysisPointRecord>& points,
                                         int filter = 0);
// Characteristic values: per point a row for the accumulated change and one
// for the rate (where the point has those limits): this month's maximum and
// minimum with their dates, the historical ones, the range, the mean and
// the last value. A point with no history shows "-" for it. Filter 1 keeps
// rows whose month maximum passes the historical one, filter 2 those whose
// month minimum passes the historical one, filter 3 the rest.
std::vector<AnalysisRow> CharacteristicRows(const std::vector<AnalysisPointRecord>& points,
                                            int filter = 0);
// The earliest and latest valid observation date; false when there is none.
bool AnalysisDateRange(const std::vector<AnalysisPointRecord>& points, OleDate& earliest,
                       OleDate& latest);
// Data within start .. end (inclusive, to half a second): per point with
// observations in the range its first and last date, count, maximum and
// minimum accumulated change, and the counts above its limits.
std::vector<AnalysisRow> TimeEffectRows(const std::vector<AnalysisPointRecord>& points,
                                        const OleDate& start, const OleDate& end);

struct SeriesStatistics {
    double maximum = -1.7976931348623157e308, minimum = 1.7976931348623157e308;
    OleDate earliest, latest;
    int aboveAccumulated = 0, aboveRate = 0;
};
SeriesStatistics ComputeSeriesStatistics(const std::vector<double>& values,
                                         const std::vector<double>& rates,
                                         const std::vector<OleDate>& dates, double accUpper,
                                         double rateUpper);

} // namespace orvista
