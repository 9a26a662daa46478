#pragma once
// The monitoring chart's layouts without drawing: which axis sits on each
// side for the five chart kinds and the chart modes, the range of the
// rainfall overlay's axis, and the series colours.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvista {

// What the selection of monitoring points is drawn as.
enum ChartMode : int {
    kChartOnePoint = 1,      // one point's history
    kChartSeveralPoints = 2, // several points' histories
    kChartHorizontal = 4,    // horizontal distribution
    kChartVertical = 8,      // vertical distribution
    kChartInclinometer = 16, // inclinometer profile
};

// One side's axis.
struct ChartAxisSpec {
    enum Kind { None, Value, Date, Label };
    Kind kind = None;
    bool visible = true;
    bool inverted = false;   // values grow downwards (or to the left)
    bool automatic = false;  // the range follows the series
    bool fixedRange = false; // the range given to the layout
    bool titled = false;     // carries the layout's title for its side
    bool grid = true;
};

// The four axes of a chart kind (1 time history, 2 time history with the
// values downwards, 3 depth profile, 4 horizontal distribution, 5
// vertical distribution) in a mode; any other kind attaches no axis.
struct ChartAxesLayout {
    ChartAxisSpec bottom, left, right, top;
};
ChartAxesLayout AxesLayoutFor(int chartKind, int mode);

// The top of the rainfall overlay's axis (its bottom is 0): the bars fill
// the lower part of the chart, below the history lines.
double RainfallAxisMaximum(double minimum, double maximum);

// The colour of series i: the list cycles. 0 (black) for an empty list.
int32_t SeriesColour(const std::vector<int32_t>& colours, std::size_t i);

} // namespace orvista
