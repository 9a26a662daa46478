// The monitoring chart's axis layouts for its five kinds, the rainfall
// overlay's axis range and the cycling series colours.
#include "ChartLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvista;

namespace {

// One side as a short text: kind (-, V, D, L), then h (hidden), i
// (inverted), a (automatic), f (fixed range), t (titled), g (no grid).
std::string describe(const ChartAxisSpec& a)
{
    std::string s(1, "-VDL"[a.kind]);
    if (!a.visible)
        s += 'h';
    if (a.inverted)
        s += 'i';
    if (a.automatic)
        s += 'a';
    if (a.fixedRange)
        s += 'f';
    if (a.titled)
        s += 't';
    if (!a.grid)
        s += 'g';
    return s;
}

} // namespace

TEST(ChartLayout, FiveKindsPutTheirAxesOnTheirSides)
{
    const struct {
        int kind, mode;
        const char *bottom, *left, *right, *top;
    } cases[] = {
        // Histories: dates along the bottom; one point also shows the
        // right axis (the overlay's), several points do not.
        {1, kChartOnePoint, "Daft", "Vat", "Vatg", "Vha"},
        {1, kChartSeveralPoints, "Daft", "Vat", "Vha", "Vha"},
        {2, kChartOnePoint, "Daft", "Viat", "Vatg", "Vh"},
        {2, kChartSeveralPoints, "Daft", "Viat", "Vh", "Vh"},
        {2, kChartInclinometer, "Daft", "Viat", "V", "V"},
        // Depth profile: depth downwards on the left, values on top.
        {3, kChartInclinometer, "Vh", "Vift", "Vh", "Vat"},
        // Distributions: point codes along the bottom or the left side.
        {4, kChartHorizontal, "Lt", "Vift", "Vh", "Vh"},
        {5, kChartVertical, "Vft", "Lt", "Vh", "Vh"},
        // Anything else attaches no axis.
        {0, kChartOnePoint, "-h", "-h", "-h", "-h"},
        {6, kChartOnePoint, "-h", "-h", "-h", "-h"},
    };
    for (const auto& c : cases) {
        const ChartAxesLayout l = AxesLayoutFor(c.kind, c.mode);
        EXPECT_EQ(describe(l.bottom), c.bottom) << c.kind << "/" << c.mode;
        EXPECT_EQ(describe(l.left), c.left) << c.kind << "/" << c.mode;
        EXPECT_EQ(describe(l.right), c.right) << c.kind << "/" << c.mode;
        EXPECT_EQ(describe(l.top), c.top) << c.kind << "/" << c.mode;
    }
}

TEST(ChartLayout, RainfallAxisLeavesTheUpperPartToTheLines)
{
    // Rainfall from 2 to 10: 8 * 0.5 / 0.618 + 6 = 12.4725...
    EXPECT_NEAR(RainfallAxisMaximum(2, 10), 12.47, 0.005);
    // One rainfall value: the axis reaches that value.
    EXPECT_DOUBLE_EQ(RainfallAxisMaximum(7, 7), 7.0);
}

TEST(ChartLayout, SeriesColoursCycleThroughTheList)
{
    const std::vector<int32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000};
    const int32_t expected[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF, 0x00FF00};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(SeriesColour(colours, i), expected[i]) << i;
    EXPECT_EQ(SeriesColour(colours, 20), 0xFF0000);
    EXPECT_EQ(SeriesColour({}, 3), 0);
}
