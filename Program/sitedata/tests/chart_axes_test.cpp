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
    // The base is the largest unit the span holds twice.
    const struct {
        double spanDays;
        DateBase base;
        const char* format;
        const char* label;
    } cases[] = {
        {30.0 / 86400.0, DateBase::Seconds, "HH:mm:ss", "08:30:45"},
        {100 * minute, DateBase::Minutes, "HH:mm", "08:30"},
        {1.5, DateBase::Hours, "HH:00", "08:00"},
        {21.0, DateBase::Days, "MM月dd日", "03月15日"},
        {59.0, DateBase::Days, "MM月dd日", "03月15日"},
        {61.0, DateBase::Months, "yyyy年MM月", "2021年03月"},
        {2 * 365.0, DateBase::Years, "yyyy年", "2021年"},
        {4.5 * 365.0, DateBase::Years, "yyyy年", "2021年"},
    };
    for (const auto& c : cases) {
        const DateBase base = ChooseDateBase(c.spanDays);
        EXPECT_EQ(base, c.base) << c.spanDays;
        EXPECT_STREQ(DateAxisFormat(base), c.format);
        EXPECT_EQ(DateAxisLabel(when, base), c.label);
    }
    // A single date (no span) still has a base.
    EXPECT_EQ(ChooseDateBase(0.0), DateBase::Seconds);
    EXPECT_EQ(DateAxisLabel(NAN, DateBase::Days), "");
}

// Ticks fall on whole units of their base, as many as fit one per 60
// pixels; dates by hand from the calendar.
TEST(ChartAxes, DateTicksFallOnWholeUnits)
{
    auto day = [](int y, int m, int d) { return OleDateFromParts(y, m, d).value; };
    const struct {
        const char* name;
        double lo, hi;
        int pixels;
        DateBase base;
        int step;
        std::vector<double> dates;
    } cases[] = {
        // 2019-07-01 .. 2021-12-31 in 600 pixels: by year, on January 1.
        {"years",
         day(2019, 7, 1),
         day(2021, 12, 31),
         600,
         DateBase::Years,
         1,
         {day(2020, 1, 1), day(2021, 1, 1)}},
        // Twenty years in 300 pixels: five fit, every fifth year.
        {"decades",
         day(2001, 3, 1),
         day(2021, 3, 1),
         300,
         DateBase::Years,
         5,
         {day(2005, 1, 1), day(2010, 1, 1), day(2015, 1, 1), day(2020, 1, 1)}},
        // 2021-01-10 .. 2021-12-20 in 360 pixels: six fit, every second
        // month from January.
        {"months",
         day(2021, 1, 10),
         day(2021, 12, 20),
         360,
         DateBase::Months,
         2,
         {day(2021, 3, 1), day(2021, 5, 1), day(2021, 7, 1), day(2021, 9, 1), day(2021, 11, 1)}},
        // Under three days in 600 pixels: every day, from the first whole
        // one.
        {"days",
         day(2021, 3, 15) + 0.25,
         day(2021, 3, 18),
         600,
         DateBase::Days,
         1,
         {day(2021, 3, 16), day(2021, 3, 17), day(2021, 3, 18)}},
        // A day and a half in 240 pixels: four fit, every 12 hours.
        {"hours",
         day(2021, 3, 15) + 0.1,
         day(2021, 3, 16) + 0.6,
         240,
         DateBase::Hours,
         12,
         {day(2021, 3, 15) + 0.5, day(2021, 3, 16), day(2021, 3, 16) + 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DateTicks t = DateAxisTicks(c.lo, c.hi, c.pixels);
        EXPECT_EQ(t.base, c.base);
        EXPECT_EQ(t.step, c.step);
        ASSERT_EQ(t.dates.size(), c.dates.size());
        for (size_t i = 0; i < c.dates.size(); ++i)
            EXPECT_NEAR(t.dates[i], c.dates[i], 1e-9) << i;
    }
    // Dates outside the calendar have no ticks.
    EXPECT_TRUE(DateAxisTicks(NAN, 1.0, 600).dates.empty());
}

TEST(ChartAxes, DateAxisCountsMillisecondsFrom1970)
{
    const double when = 44270.0 + (8 * 3600 + 30 * 60 + 45) / 86400.0;
    // The chart counts milliseconds from 1970-01-01 (OLE day 25569).
    EXPECT_EQ(OleDateToMsecs(25569.0), 0.0);
    EXPECT_EQ(OleDateToMsecs(44270.0), 1615766400000.0); // 2021-03-15T00:00Z
    EXPECT_NEAR(MsecsToOleDate(OleDateToMsecs(when)), when, 1e-9);
}
