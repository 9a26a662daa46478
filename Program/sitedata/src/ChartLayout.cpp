/*
 * Describes, as plain data, which axes a chart kind shows and how they behave, and gives two small
 * drawing rules for rainfall range and series colour. AxesLayoutFor starts from a value axis and a
 * hidden copy of it, then sets the four sides by kind; the mode matters for kinds 1 and 2 alone.
 */
#include "ChartLayout.h"

namespace orvista {

ChartAxesLayout AxesLayoutFor(int chartKind, int mode)
{
    ChartAxesLayout l;
    ChartAxisSpec value;
    value.kind = ChartAxisSpec::Value;
    ChartAxisSpec hidden = value;
    hidden.visible = false;
    switch (chartKind) {
    case 1:
    case 2: {
        l.bottom.kind = ChartAxisSpec::Date;
        l.bottom.automatic = true; // its ticks; the range is the layout's
        l.bottom.fixedRange = true;
        l.bottom.titled = true;
        l.left = value;
        l.left.automatic = true;
        l.left.titled = true;
        l.left.inverted = chartKind == 2;
        l.right = value;
        l.top = value;
        // For kind 2 these start non-automatic; the one-point branch below then turns the right
        // axis back on.
        l.right.automatic = l.top.automatic = chartKind == 1;
        if (mode == kChartOnePoint) {
            l.top.visible = false;
            l.right.titled = true;
            l.right.grid = false;
            l.right.automatic = true;
        } else if (mode == kChartSeveralPoints) {
            l.top.visible = false;
            l.right.visible = false;
        }
        break;
    }
    case 3:
        l.bottom = hidden;
        l.left = value;
        l.left.inverted = l.left.fixedRange = l.left.titled = true;
        l.right = hidden;
        l.top = value;
        l.top.automatic = l.top.titled = true;
        break;
    case 4:
        l.bottom.kind = ChartAxisSpec::Label;
        l.bottom.titled = true;
        l.left = value;
        l.left.inverted = l.left.fixedRange = l.left.titled = true;
        l.right = l.top = hidden;
        break;
    case 5:
        l.bottom = value;
        l.bottom.fixedRange = l.bottom.titled = true;
        l.left.kind = ChartAxisSpec::Label;
        l.left.titled = true;
        l.right = l.top = hidden;
        break;
    default:
        l.bottom.visible = l.left.visible = l.right.visible = l.top.visible = false;
        break;
    }
    return l;
}

double RainfallAxisMaximum(double minimum, double maximum)
{
    // Widens the upper half of the range by 1/0.618 about its middle: 0 to 10 gives 5/0.618 + 5,
    // about 13.09, leaving headroom above the data.
    return (maximum - minimum) * 0.5 / 0.618 + (maximum + minimum) * 0.5;
}

int32_t SeriesColour(const std::vector<int32_t>& colours, std::size_t i)
{
    // Colours repeat after the last; an empty list must be caught first because the remainder by
    // zero is undefined.
    return colours.empty() ? 0 : colours[i % colours.size()];
}

} // namespace orvista
