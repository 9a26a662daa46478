// The charts' axes without drawing: automatic tick steps over ranges from
// hundredths to thousands, the ticks they give, the label axis of point
// codes, and the date axis's Chinese tick labels against hand values.
#include "ChartAxes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvista;

TEST(ChartAxes, AutomaticStepIsOneTwoFiveOrTenTimesAPowerOfTen)
{
    const struct {
        double minimum, maximum;
        int pixels;
        bool horizontal;
        double step;
        int decimals;
    } cases[] = {
        {0, 100, 300, true, 10, 0},     // 10 ticks fit, 10 per tick exactly
        {0, 95, 300, true, 10, 0},      // 9.5 rounds up to 10
        {0, 1, 300, true, 0.1, 1},      // 0.1: one decimal
        {0, 0.95, 300, true, 0.1, 1},   // 0.095 -> 10 x 0.01: one decimal less
        {0, 3, 300, true, 0.5, 1},      // 0.3 -> 5 x 0.1
        {0, 2, 300, true, 0.2, 1},      // exactly 2 x 0.1 stays 0.2
        {0, 0.17, 200, false, 0.02, 2}, // vertical: 20 pixels a tick
        {-40, 2460, 250, true, 500, 0}, // 8 ticks: 312.5 -> 5 x 100
        {2, 10, 10, false, 10, 0},      // shorter than one tick: one tick
    };
    for (const auto& c : cases) {
        int decimals = -1;
        const double step =
            AutoTickIncrement(c.minimum, c.maximum, c.pixels, c.horizontal, &decimals);
        EXPECT_NEAR(step, c.step, c.step * 1e-12) << c.minimum << " .. " << c.maximum;
        EXPECT_EQ(decimals, c.decimals) << c.minimum << " .. " << c.maximum;
    }
    // An empty range has no step, and ticks of no step are none.
    EXPECT_EQ(AutoTickIncrement(5, 5, 300, true), 0.0);
    EXPECT_TRUE(TickValues({5, 0, 0}, 5).empty());
}

TEST(ChartAxes, TicksStartOnAMultipleAndStopAtTheMaximum)
{
    const struct {
        double minimum, increment, first;
    } firsts[] = {{0, 5, 0}, {3, 2, 4}, {4, 2, 4}, {-3, 2, -2}, {0.3, 0.1, 0.3}, {7, 0, 7}};
    for (const auto& f : firsts)
        EXPECT_NEAR(FirstTickValue(f.minimum, f.increment), f.first, 1e-12)
            << f.minimum << " by " << f.increment;

    EXPECT_EQ(TickValues({0, 1, 0}, 2), (std::vector<double>{0, 1, 2}));
    // A discrete axis starts one step earlier.
    EXPECT_EQ(TickValues({0, 1, 0}, 2, true), (std::vector<double>{-1, 0, 1, 2}));
    // Tenths up to 1 are eleven ticks, the last one on the maximum.
    const std::vector<double> tenths = TickValues({0, 0.1, 1}, 1.0);
    ASSERT_EQ(tenths.size(), 11u);
    EXPECT_NEAR(tenths.back(), 1.0, 1e-12);
    // A discrete value is drawn in the middle of its interval.
    EXPECT_DOUBLE_EQ(DiscretePosition(2.3, 1), 2.5);
    EXPECT_DOUBLE_EQ(DiscretePosition(4.0, 2), 5.0);
}

TEST(ChartAxes, LabelAxisNamesItsTicksAndRefusesAnEmptyList)
{
    LabelAxis axis;
    ASSERT_TRUE(axis.setLabels({L"A", L"B", L"C"}));
    EXPECT_EQ(axis.minimum(), 0.0);
    EXPECT_EQ(axis.maximum(), 2.0);
    const struct {
        double v;
        const wchar_t* text;
    } cases[] = {{0, L"A"}, {1, L"B"}, {2, L"C"}, {2.7, L"C"}, {3, L""}, {-0.5, L""}, {NAN, L""}};
    for (const auto& c : cases)
        EXPECT_EQ(axis.label(c.v), c.text) << c.v;

    // An empty list would give the range 0 .. (unsigned) -1: refused, and
    // the axis keeps its labels.
    EXPECT_FALSE(axis.setLabels({}));
    EXPECT_EQ(axis.maximum(), 2.0);
    EXPECT_EQ(axis.label(1), L"B");
    // One label is a range of one point.
    ASSERT_TRUE(axis.setLabels({L"JC-1"}));
    EXPECT_EQ(axis.maximum(), 0.0);
    EXPECT_EQ(axis.label(0), L"JC-1");
}

TEST(ChartAxes, DateTicksAreLabelledByTheirBaseInterval)
{
    // 2021-03-15 08:30:45 as an OLE date: serial 44270 is 2021-03-15.
    const double when = 44270.0 + (8 * 3600 + 30 * 60 + 45) / 86400.0;
    const double minute = 1.0 / 1440.0;
    const struct {
        double spanDays;
        int ticks;
        DateBase base;
        const char* format;
        const char* label;
    } cases[] = {
        {30.0 / 86400.0, 5, DateBase::Seconds, "HH:mm:ss", "08:30:45"},
        {120 * minute, 6, DateBase::Minutes, "HH:mm", "08:30"},
        {2.0, 6, DateBase::Hours, "HH:00", "08:00"},
        {21.0, 6, DateBase::Days, "MM月dd日", "03月15日"},
        {2 * 365.0, 8, DateBase::Months, "yyyy年MM月", "2021年03月"},
        {10 * 365.0, 5, DateBase::Years, "yyyy年", "2021年"},
    };
    for (const auto& c : cases) {
        const DateBase base = ChooseDateBase(c.spanDays, c.ticks);
        EXPECT_EQ(base, c.base) << c.spanDays;
        EXPECT_STREQ(DateAxisFormat(base), c.format);
        EXPECT_EQ(DateAxisLabel(when, base), c.label);
    }
    // A single date (no span) still has a base.
    EXPECT_EQ(ChooseDateBase(0.0, 0), DateBase::Seconds);
    EXPECT_EQ(DateAxisLabel(NAN, DateBase::Days), "");

    // The chart counts milliseconds from 1970-01-01 (OLE day 25569).
    EXPECT_EQ(OleDateToMsecs(25569.0), 0.0);
    EXPECT_EQ(OleDateToMsecs(44270.0), 1615766400000.0); // 2021-03-15T00:00Z
    EXPECT_NEAR(MsecsToOleDate(OleDateToMsecs(when)), when, 1e-9);
}
