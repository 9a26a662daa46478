#pragma once
// What the monitoring chart draws for a selection, worked out without
// drawing: the title, the axis titles and range, the label axis's labels
// and the series (points, name, colour index), for the histories of
// several points, the horizontal and vertical distributions over ten
// observation epochs, and the depth profiles of an inclinometer.
#include "MonitorQueries.h"

#include <string>
#include <vector>

namespace orvista {

struct PlannedSeries {
    std::wstring name;
    std::vector<double> xs, ys;
    size_t colour = 0;  // index into the chart colours
    bool onTop = false; // on the top axis (else the bottom one)
    bool bars = false;  // drawn as bars at its x values
};

struct ChartPlan {
    bool drawn = false; // false: the selection draws nothing (title may be set)
    int chartKind = 0;  // 0: the kind stays the point type's
    std::wstring title, xTitle, leftTitle, rightTitle, topTitle;
    double min = 0, max = 0;          // the fixed axis's range (OLE dates for histories)
    std::vector<std::wstring> labels; // the label axis's, for distributions
    std::vector<PlannedSeries> series;
};

// "2021-3-5": a date as the series names print it; "" when invalid.
std::wstring ShortDateText(const OleDate& date);

// The histories of several points (series without observations are left
// out); valueTitle is the left axis's title for types other than water
// level.
ChartPlan PlanPointsHistory(const std::wstring& typeName,
                            const std::vector<std::vector<PointSeriesRecord>>& series,
                            const std::wstring& valueTitle);
// The series of a monitoring point type itself (rows of the type, not of a
// point): bars at the observation dates with the observed values, named
// and titled by the type, left axis "最低水位高程(米)". Nothing drawn for
// an empty series.
ChartPlan PlanTypeBars(const std::vector<PointSeriesRecord>& series);
// The distribution of the points along the bottom (horizontal) or the
// left side (vertical): one line per observation epoch k = 0..9 holding
// the k-th observation of every point that has one. A point with fewer
// observations is missing from the later epochs' lines; an epoch no
// point reaches has no line. Fewer than two points draw nothing.
ChartPlan PlanDistribution(const std::wstring& typeName,
                           const std::vector<std::vector<PointSeriesRecord>>& series,
                           bool vertical);
// One line per survey date of an inclinometer (accumulated change along
// the top against depth); a date group without readings is skipped.
ChartPlan PlanInclinometer(const std::wstring& typeName,
                           const std::vector<std::vector<InclinometerReading>>& groups);

} // namespace orvista
