// Colour ramp: colour of a value checked against hand-computed channels,
// snapping values to stops, legend keys, clearing and the process's ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "OrvandelixTestSurface.h"
#include "VydbRibbonColor.h"

namespace {

// A bare channel triple, so that expected colours are compared by components and the colour index
// gets checks of its own.
struct Rgb {
    int r, g, b;
};

Rgb rgbOf(const VyDbCmColor& c) { return {c.red(), c.green(), c.blue()}; }

::testing::AssertionResult sameRgb(const VyDbCmColor& c, Rgb want)
{
    const Rgb got = rgbOf(c);
    if (got.r == want.r && got.g == want.g && got.b == want.b)
        return ::testing::AssertionSuccess();
    // Both triples go into the message, since a plain boolean would not tell which channel
    // differs.
    return ::testing::AssertionFailure() << "got " << got.r << "/" << got.g << "/" << got.b
                                         << ", want " << want.r << "/" << want.g << "/" << want.b;
}

// Red at 0 and blue at 10.
VydbRibbonColor redToBlue(bool gradient)
{
    VydbRibbonColor ramp;
    ramp.AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
    ramp.AddToColorMap(10.0, VyDbCmColor(0, 0, 255));
    // The same two stops serve both modes: at 5 the gradient gives 127/0/127, while without it the
    // interval keeps 255/0/0.
    ramp.SetGradient(gradient);
    return ramp;
}

// A colour as a caller passes it in, with components the ramp never gives,
// so that a channel left unwritten shows.
VyDbCmColor callerColour() { return VyDbCmColor(1, 2, 3); }

struct ValueCase {
    double x;
    Rgb want;
};

TEST(RibbonColor, EmptyRampGivesBlackEverywhere)
{
    VydbRibbonColor ramp;
    for (double x : {-1e9, -1.0, 0.0, 0.5, 1e9}) {
        VyDbCmColor out = callerColour();
        EXPECT_TRUE(ramp.GetColorByVal(out, x));
        EXPECT_TRUE(sameRgb(out, {0, 0, 0})) << "x " << x;
        // The index has to be rewritten along with the channels, or the colour would still carry
        // what the caller brought in.
        EXPECT_EQ(out.ColorIndex(), 0) << "x " << x;
    }
    // Interpolation needs two stops, so the empty ramp is tried with the gradient on as well.
    ramp.SetGradient(true);
    VyDbCmColor out = callerColour();
    ramp.GetColorByVal(out, 3.0);
    EXPECT_TRUE(sameRgb(out, {0, 0, 0}));
}

TEST(RibbonColor, SingleStopGivesItsColourEverywhere)
{
    VydbRibbonColor ramp;
    ramp.AddToColorMap(5.0, VyDbCmColor(10, 20, 30));
    ramp.SetGradient(true);
    // The values lie far from the stop, just beside it and on it. With one stop there is no
    // interval, and the gradient must not change the result.
    for (double x : {-100.0, 4.999, 5.0, 5.001, 100.0}) {
        VyDbCmColor out = callerColour();
        ramp.GetColorByVal(out, x);
        EXPECT_TRUE(sameRgb(out, {10, 20, 30})) << "x " << x;
    }
}

TEST(RibbonColor, GradientInterpolatesEachChannelAndTruncates)
{
    const VydbRibbonColor ramp = redToBlue(true);
    // Channel = (int)(lower + (upper - lower) * x / 10), by hand:
    // x 5: 255 - 127.5 = 127.5 -> 127, 0 + 127.5 -> 127.
    // x 2.5: 255 - 63.75 = 191.25 -> 191, 63.75 -> 63.
    // x 9.99: 255 - 254.745 = 0.255 -> 0, 254.745 -> 254.
    // x 0.01: 255 - 0.255 = 254.745 -> 254, 0.255 -> 0.
    const std::vector<ValueCase> cases = {
        {5.0, {127, 0, 127}}, {2.5, {191, 0, 63}}, {9.99, {0, 0, 254}},
        {0.01, {254, 0, 0}},  {0.0, {255, 0, 0}},  {10.0, {0, 0, 255}},
        {12.0, {0, 0, 255}},  {-3.0, {255, 0, 0}}, {1e300, {0, 0, 255}},
    };
    // Beyond the outer stops the end colour holds instead of the formula being carried on: -3
    // gives red, 12 and 1e300 give blue.
    for (const ValueCase& c : cases) {
        VyDbCmColor out = callerColour();
        EXPECT_TRUE(ramp.GetColorByVal(out, c.x));
        EXPECT_TRUE(sameRgb(out, c.want)) << "x " << c.x;
    }
}

// Rebuilds the expected colour independently at 131 positions. The channels rise, fall and stay
// equal across the stops, so a mixed-up channel or a wrong sign in the difference shows.
TEST(RibbonColor, GradientMatchesAHandComputationOverThreeStopsAndAllChannels)
{
    VydbRibbonColor ramp;
    ramp.AddToColorMap(-2.0, VyDbCmColor(10, 200, 40));
    ramp.AddToColorMap(6.0, VyDbCmColor(250, 0, 40));
    ramp.AddToColorMap(7.0, VyDbCmColor(0, 100, 255));
    ramp.SetGradient(true);
    // Counting in whole tenths keeps rounding errors from adding up. The range -4.0 to 9.0 covers
    // both sides of the ramp, and -2.0, 6.0 and 7.0 are hit exactly.
    for (int step = -40; step <= 90; ++step) {
        const double x = step / 10.0;
        double v, u;
        int lo[3], hi[3];
        // Picks the interval's two ends. The value 6.0 counts as the upper end of the first
        // interval, so the branch for x >= u below gives it the middle stop's 250/0/40.
        if (x <= 6.0) {
            v = -2.0;
            u = 6.0;
            lo[0] = 10;
            lo[1] = 200;
            lo[2] = 40;
            hi[0] = 250;
            hi[1] = 0;
            hi[2] = 40;
        } else {
            v = 6.0;
            u = 7.0;
            lo[0] = 250;
            lo[1] = 0;
            lo[2] = 40;
            hi[0] = 0;
            hi[1] = 100;
            hi[2] = 255;
        }
        Rgb want;
        // Below the first stop the fraction would be negative, so the first colour is taken as it
        // is.
        if (x < -2.0) {
            want = {10, 200, 40};
        } else if (x >= u) { // on the upper stop, or above the last one
            want = {hi[0], hi[1], hi[2]};
        } else {
            // The fraction runs from 0 up to just under 1 here. For x 2 it is 4 / 8 = 0.5, giving
            // 130/100/40; for x 6.5 it is 0.5 as well, giving 125/50/147, where 147.5 has been
            // truncated.
            const double t = (x - v) / (u - v);
            int ch[3];
            for (int k = 0; k < 3; ++k)
                ch[k] = static_cast<int>(std::trunc(lo[k] + (hi[k] - lo[k]) * t));
            want = {ch[0], ch[1], ch[2]};
        }
        VyDbCmColor out = callerColour();
        ramp.GetColorByVal(out, x);
        EXPECT_TRUE(sameRgb(out, want)) << "x " << x;
    }
}

TEST(RibbonColor, WithoutGradientEachIntervalHasItsLowerColour)
{
    const VydbRibbonColor ramp = redToBlue(false);
    // A stop opens the interval above it: 9.99 is still red, and blue starts at exactly 10.
    const std::vector<ValueCase> cases = {
        {5.0, {255, 0, 0}},  {9.99, {255, 0, 0}}, {0.0, {255, 0, 0}},
        {10.0, {0, 0, 255}}, {12.0, {0, 0, 255}}, {-3.0, {255, 0, 0}},
    };
    for (const ValueCase& c : cases) {
        VyDbCmColor out = callerColour();
        ramp.GetColorByVal(out, c.x);
        EXPECT_TRUE(sameRgb(out, c.want)) << "x " << c.x;
    }
}

TEST(RibbonColor, StopsCloserThanTheToleranceMakeOneColour)
{
    VydbRibbonColor ramp;
    ramp.AddToColorMap(0.0, VyDbCmColor(255, 0, 0));
    ramp.AddToColorMap(0.00005, VyDbCmColor(0, 255, 0));
    ramp.SetGradient(true);
    VyDbCmColor out;
    ramp.GetColorByVal(out, 0.0);
    EXPECT_TRUE(sameRgb(out, {255, 0, 0}));
    // This lies 80 percent of the way to the second stop, where interpolation would give about
    // 51/204/0. The interval is narrower than the tolerance, so the lower colour is kept whole.
    ramp.GetColorByVal(out, 0.00004);
    EXPECT_TRUE(sameRgb(out, {255, 0, 0}));
    ramp.GetColorByVal(out, 1.0);
    EXPECT_TRUE(sameRgb(out, {0, 255, 0}));
}

TEST(RibbonColor, ExactStopHandsOverTheStopsWholeColour)
{
    VydbRibbonColor ramp;
    VyDbCmColor byIndex;
    byIndex.SetColorIndex(30); // 255,127,0 from the palette
    VyDbCmColor sameRgbOtherIndex(255, 127, 0);
    ASSERT_EQ(sameRgbOtherIndex.ColorIndex(), 30);
    ramp.AddToColorMap(0.0, VyDbCmColor(0, 0, 0));
    ramp.AddToColorMap(1.0, byIndex);
    ramp.SetGradient(true);
    VyDbCmColor out = callerColour();
    // The value lies on the last stop, so out receives that stop's colour, index included, instead
    // of a computed one.
    ramp.GetColorByVal(out, 1.0);
    EXPECT_TRUE(sameRgb(out, {255, 127, 0}));
    EXPECT_EQ(out.ColorIndex(), 30);
}

TEST(RibbonColor, InterpolatedColourTakesTheIndexOfItsNewComponents)
{
    const VydbRibbonColor ramp = redToBlue(true);
    // Half-way is 127/0/127, not in the palette: index 260.
    VyDbCmColor out(255, 0, 0);
    // out comes in as pure red. Its old index must not survive when new components are written
    // into it.
    ramp.GetColorByVal(out, 5.0);
    EXPECT_EQ(out.ColorIndex(), VyDbCmColor::kNotInPalette);
    EXPECT_STREQ(out.colorNameForDisplay(), L"(127,0,127)");

    // Red to black: at 0 the components are the palette's red, index 1.
    VydbRibbonColor dark;
    dark.AddToColorMap(0.0, VyDbCmColor(0, 0, 0));
    dark.AddToColorMap(255.0, VyDbCmColor(255, 0, 0));
    dark.SetGradient(true);
    // Just under the stop the red channel is about 254.99997. Truncation gives 254, where rounding
    // would give 255.
    dark.GetColorByVal(out, 255.0 * 0.9999999);
    EXPECT_TRUE(sameRgb(out, {254, 0, 0}));
    dark.GetColorByVal(out, 237.5); // 237.5 -> 237: palette entry 12
    EXPECT_TRUE(sameRgb(out, {237, 0, 0}));
    EXPECT_EQ(out.ColorIndex(), 12);
}

TEST(RibbonColor, NotANumberDoesNotCrashAndTakesTheLastColour)
{
    const VydbRibbonColor ramp = redToBlue(true);
    VyDbCmColor out;
    // Ordered comparisons with NaN are false, so no interval can be found by comparing. The
    // expected answer is the last stop's colour and a true result.
    EXPECT_TRUE(ramp.GetColorByVal(out, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(sameRgb(out, {0, 0, 255}));
}

TEST(RibbonColor, AddingAStopAtAnExistingValueReplacesIt)
{
    VydbRibbonColor ramp;
    ramp.AddToColorMap(1.0, VyDbCmColor(1, 1, 1));
    ramp.AddToColorMap(1.0, VyDbCmColor(2, 2, 2));
    EXPECT_EQ(ramp.colorMap().size(), 1u);
    VyDbCmColor out;
    EXPECT_TRUE(ramp.FinfFromColorMap(1.0, out));
    EXPECT_TRUE(sameRgb(out, {2, 2, 2}));
    VyDbCmColor untouched(9, 9, 9);
    // The lookup is exact and has none of the 0.001 tolerance used for snapping. When it fails,
    // the caller's colour must stay as it was.
    EXPECT_FALSE(ramp.FinfFromColorMap(1.0000001, untouched));
    EXPECT_TRUE(sameRgb(untouched, {9, 9, 9}));
}

struct SnapCase {
    double x;
    double start; // value of out before the call
    double want;
};

TEST(RibbonColor, SnappingAValueToAStop)
{
    VydbRibbonColor ramp;
    for (double k : {0.0, 10.0, 20.0})
        ramp.AddToColorMap(k, VyDbCmColor());
    const std::vector<SnapCase> cases = {
        {5.0, -1.0, 10.0},   {10.0005, -1.0, 10.0}, {15.0, -1.0, 20.0},
        {25.0, -1.0, -1.0},  {-5.0, -1.0, 10.0},    {10.0, -1.0, 10.0},
        {0.0009, -1.0, 0.0}, {20.0009, -1.0, 20.0}, {20.002, 7.0, 7.0},
    };
    for (const SnapCase& c : cases) {
        double out = c.start;
        // The result is true even when no stop was found, so a caller learns of a miss only by
        // presetting out. The starts -1 and 7 show that out is left alone.
        EXPECT_TRUE(ramp.GetColorMapValue(c.x, out));
        EXPECT_EQ(out, c.want) << "x " << c.x;
    }
    VydbRibbonColor empty;
    double out = 3.0;
    EXPECT_TRUE(empty.GetColorMapValue(1.0, out));
    EXPECT_EQ(out, 3.0);
}

TEST(RibbonColor, SnappingWithTheStrictTestAndTheSkipRule)
{
    VydbRibbonColor ramp;
    for (double k : {0.0, 10.0, 20.0})
        ramp.AddToColorMap(k, VyDbCmColor());
    // skip is the optional third argument. The previous test leaves it out and gets 10 for the
    // value 10, as skip 0 does here, while skip 1 moves on to 20.
    struct Case {
        double x;
        int skip;
        double want;
    };
    const std::vector<Case> cases = {
        {10.0, 1, 20.0},    // on stop 10 seen from stop 0: skipped to 20
        {10.0, 0, 10.0},    // no skip: the walk reaches stop 10 itself
        {10.0005, 1, 20.0}, // within 0.001 of 10 and above it
        {9.9995, 1, 10.0},  // below 10: the strict test already holds
        {5.0, 1, 10.0},
        {20.0, 1, -1.0}, // on the last stop, seen from 10: nothing above it,
                         // walk ends
        {20.0, 0, 20.0},
        {25.0, 1, -1.0},
        {-5.0, 0, 10.0},
    };
    for (const Case& c : cases) {
        double out = -1.0;
        EXPECT_TRUE(ramp.GetColorMapValue(c.x, out, c.skip));
        EXPECT_EQ(out, c.want) << "x " << c.x << " skip " << c.skip;
    }
}

TEST(RibbonColor, SkipRulePassesOverTheStopWhenNothingAboveFollows)
{
    // Stops 0, 10, 10.0004 and x 10.0002 with skip: from stop 0 the next
    // stop (10) is not above x and lies within 0.001, the stop after it
    // (10.0004) is above x: taken.
    VydbRibbonColor ramp;
    for (double k : {0.0, 10.0, 10.0004})
        ramp.AddToColorMap(k, VyDbCmColor());
    double out = -1.0;
    ramp.GetColorMapValue(10.0002, out, 1);
    EXPECT_EQ(out, 10.0004);

    // Stops 0, 10 and x 10.0002: nothing after 10, the walk ends with out
    // untouched (without the skip it would reach stop 10 and snap to it).
    VydbRibbonColor two;
    two.AddToColorMap(0.0, VyDbCmColor());
    two.AddToColorMap(10.0, VyDbCmColor());
    out = -1.0;
    two.GetColorMapValue(10.0002, out, 1);
    EXPECT_EQ(out, -1.0);
    two.GetColorMapValue(10.0002, out, 0);
    EXPECT_EQ(out, 10.0);
}

TEST(RibbonColor, LegendKeysFollowTheOrderOfAddition)
{
    VydbRibbonColor ramp;
    EXPECT_EQ(ramp.isEnabledLegend(), 0);
    // A text entry gets a running number from 1000 and a comma in front. That makes B sort before
    // A here, so the legend keeps the order of addition.
    ramp.AddToColorMap(CString(L"B"), VyDbCmColor(0, 0, 255));
    ramp.AddToColorMap(CString(L"A"), VyDbCmColor(255, 0, 0));
    ramp.AddToColorMap(CString(L"砂岩"), VyDbCmColor(0, 255, 0));
    EXPECT_EQ(ramp.isEnabledLegend(), 1);
    // Text entries and value stops are counted apart: filling the legend does not enable the
    // colour part.
    EXPECT_EQ(ramp.isEnabledColor(), 0);

    CStringArray keys;
    keys.Add(L"before");
    // Keys are appended to what the array already holds, and the result is the new total: one old
    // entry and three keys make 4.
    EXPECT_EQ(ramp.GetValueList(keys), 4);
    ASSERT_EQ(keys.GetSize(), 4);
    EXPECT_EQ(keys[0], CString(L"before"));
    EXPECT_EQ(keys[1], CString(L"1000,B"));
    EXPECT_EQ(keys[2], CString(L"1001,A"));
    EXPECT_EQ(keys[3], CString(L"1002,砂岩"));
    // Four digits and the comma are five characters, so Mid(5) gives the label back.
    EXPECT_EQ(keys[3].Mid(5), CString(L"砂岩"));

    VyDbCmColor out;
    EXPECT_TRUE(ramp.FinfFromColorMap(CString(L"1001,A"), out));
    EXPECT_TRUE(sameRgb(out, {255, 0, 0}));
    // The full key is needed and case matters: neither a lower-case letter nor the label without
    // its number is found.
    EXPECT_FALSE(ramp.FinfFromColorMap(CString(L"1001,a"), out));
    EXPECT_FALSE(ramp.FinfFromColorMap(CString(L"A"), out));

    ramp.ClearLegend();
    EXPECT_EQ(ramp.isEnabledLegend(), 0);
    ramp.AddToColorMap(CString(L"C"), VyDbCmColor());
    // Clearing the legend also restarts the numbering, so C gets 1000 and not 1003.
    EXPECT_TRUE(ramp.FinfFromColorMap(CString(L"1000,C"), out));
}

TEST(RibbonColor, StopValuesAreAppendedInAscendingOrder)
{
    VydbRibbonColor ramp;
    for (double k : {3.0, -1.5, 10.0, 0.0})
        ramp.AddToColorMap(k, VyDbCmColor());
    EXPECT_EQ(ramp.isEnabledColor(), 1);
    WqArray<double> values;
    values.append(99.0);
    // The values are appended as a sorted run behind the caller's 99.0, which is not sorted in.
    // The result counts that one as well, hence 5.
    EXPECT_EQ(ramp.GetValueList(values), 5);
    const std::vector<double> got(values.asArrayPtr(), values.asArrayPtr() + values.length());
    EXPECT_EQ(got, (std::vector<double>{99.0, -1.5, 0.0, 3.0, 10.0}));
}

// A ramp with every field away from its default.
VydbRibbonColor filledRamp()
{
    VydbRibbonColor ramp;
    ramp.AddToColorMap(1.0, VyDbCmColor(1, 2, 3));
    ramp.AddToColorMap(CString(L"L"), VyDbCmColor(4, 5, 6));
    ramp.SetSpaceBtn(2.5);
    ramp.SetGradient(true);
    ramp.SetDrawGradientLine(true);
    ramp.SetTitle(L"高程");
    ramp.SetEigenvalue(7.5, 0x00FF00u, true);
    ramp.SetRect(1, 100, 200);
    return ramp;
}

TEST(RibbonColor, DefaultsAndAccessors)
{
    VydbRibbonColor ramp;
    EXPECT_EQ(ramp.GetRect(), CRect(20, 20, 50, 320));
    EXPECT_EQ(ramp.GetSpaceBtn(), 0.0);
    EXPECT_FALSE(ramp.GetGradient());
    EXPECT_FALSE(ramp.GetDrawGradientLine());
    EXPECT_TRUE(ramp.GetTitle().IsEmpty());
    // The outputs start away from 0, because the call writes both of them even when it answers
    // false.
    double value = -1.0;
    unsigned long colour = 5;
    EXPECT_FALSE(ramp.GetEigenvalue(value, colour));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(colour, 0u);

    const VydbRibbonColor filled = filledRamp();
    EXPECT_EQ(filled.GetSpaceBtn(), 2.5);
    EXPECT_TRUE(filled.GetGradient());
    EXPECT_TRUE(filled.GetDrawGradientLine());
    EXPECT_EQ(filled.GetTitle(), CString(L"高程"));
    EXPECT_TRUE(filled.GetEigenvalue(value, colour));
    EXPECT_EQ(value, 7.5);
    EXPECT_EQ(colour, 0x00FF00u);
}

TEST(RibbonColor, SetRectOnlyForKindOne)
{
    VydbRibbonColor ramp;
    ramp.SetRect(1, 100, 200);
    // The upper left corner stays at 20,20 and the size is added to it: 20 + 100 and 20 + 200.
    EXPECT_EQ(ramp.GetRect(), CRect(20, 20, 120, 220));
    // The kinds on either side of 1 must leave the rectangle alone.
    ramp.SetRect(0, 5, 5);
    EXPECT_EQ(ramp.GetRect(), CRect(20, 20, 120, 220));
    ramp.SetRect(2, 5, 5);
    EXPECT_EQ(ramp.GetRect(), CRect(20, 20, 120, 220));
}

TEST(RibbonColor, ClearKeepsTheMarkedValueShownAndClearColorHidesIt)
{
    VydbRibbonColor ramp = filledRamp();
    ramp.Clear();
    EXPECT_EQ(ramp.isEnabledColor(), 0);
    EXPECT_EQ(ramp.isEnabledLegend(), 0);
    EXPECT_EQ(ramp.GetSpaceBtn(), 0.0);
    EXPECT_FALSE(ramp.GetGradient());
    EXPECT_FALSE(ramp.GetDrawGradientLine());
    double value;
    unsigned long colour;
    EXPECT_TRUE(ramp.GetEigenvalue(value, colour));
    EXPECT_EQ(ramp.GetTitle(), CString(L"高程"));       // the title stays
    EXPECT_EQ(ramp.GetRect(), CRect(20, 20, 120, 220)); // so does the rectangle

    // Clear has emptied the ramp, so it is filled again before the second way of clearing is
    // tried.
    ramp = filledRamp();
    ramp.ClearColor();
    EXPECT_EQ(ramp.isEnabledColor(), 0);
    EXPECT_EQ(ramp.isEnabledLegend(), 1); // the legend stays
    EXPECT_EQ(ramp.GetSpaceBtn(), 0.0);
    EXPECT_FALSE(ramp.GetGradient());
    EXPECT_FALSE(ramp.GetDrawGradientLine());
    EXPECT_FALSE(ramp.GetEigenvalue(value, colour));
    EXPECT_EQ(value, 7.5); // value kept, only hidden
}

TEST(RibbonColor, CopiesAreIndependent)
{
    VydbRibbonColor source = filledRamp();
    VydbRibbonColor copy(source);
    VydbRibbonColor assigned;
    assigned = source;
    // The source is emptied after both copies were made. Stops, legend or title shared with it
    // would be missing from the copies below.
    source.Clear();
    source.SetTitle(L"x");
    for (const VydbRibbonColor* r : {&copy, &assigned}) {
        EXPECT_EQ(r->isEnabledColor(), 1);
        EXPECT_EQ(r->isEnabledLegend(), 1);
        EXPECT_EQ(r->GetSpaceBtn(), 2.5);
        EXPECT_TRUE(r->GetGradient());
        EXPECT_TRUE(r->GetDrawGradientLine());
        EXPECT_EQ(r->GetTitle(), CString(L"高程"));
        EXPECT_EQ(r->GetRect(), CRect(20, 20, 120, 220));
        double value;
        unsigned long colour;
        EXPECT_TRUE(r->GetEigenvalue(value, colour));
        EXPECT_EQ(value, 7.5);
    }
}

TEST(RibbonColor, TheProcessRampIsCreatedOnceAndFreshAfterRelease)
{
    // The ramp belongs to the process, so one left by earlier code has to go before the start
    // state can be checked.
    vyReleaseRibbonColorData();
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(vygsGetOrCreateRibbonColorData(), ramp);
    EXPECT_EQ(ramp->isEnabledColor(), 0);
    EXPECT_EQ(ramp->GetRect(), CRect(20, 20, 50, 320));
    ramp->AddToColorMap(1.0, VyDbCmColor(1, 2, 3));
    ramp->SetTitle(L"kept");
    EXPECT_EQ(vygsGetOrCreateRibbonColorData()->GetTitle(), CString(L"kept"));

    vyReleaseRibbonColorData();
    vyReleaseRibbonColorData(); // a second release finds nothing to delete
    // The new ramp may get the address of the deleted one, so the checks look at its content and
    // do not compare pointers. The old pointer must not be used any more.
    VydbRibbonColor* fresh = vygsGetOrCreateRibbonColorData();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->isEnabledColor(), 0);
    EXPECT_TRUE(fresh->GetTitle().IsEmpty());
    vyReleaseRibbonColorData();
}

} // namespace
