/*
 * Checks the built-in colour tables through their public functions: what happens to ramp indexes
 * out of range, how many colours each ramp has, selected colours by value, and that callers get
 * copies. The chart colours must be one fixed list whatever index is passed.
 */
#include <gtest/gtest.h>

#include "ColorScheme.h"

using Chromaven::ColourList;
using Chromaven::GetColourbarByIndex;

TEST(ChromavenTables, RampIndexesAreClamped)
{
    const ColourList ramp0 = {0x00FFFF, 0x663300, 0x3300FF};
    const ColourList ramp16 = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF7F00, 0xFF0000};
    // Values at and beyond both ends pin the clamp: 17 must give ramp 16, just as 16 does.
    const struct {
        int index;
        ColourList expected;
    } cases[] = {{-5, ramp0}, {0, ramp0}, {16, ramp16}, {17, ramp16}, {1000, ramp16}};
    for (const auto& c : cases)
        EXPECT_EQ(GetColourbarByIndex(c.index), c.expected) << c.index;
}

TEST(ChromavenTables, RampsHoldTheirListedColours)
{
    const size_t counts[17] = {3, 3, 4, 4, 4, 4, 4, 6, 6, 6, 6, 6, 6, 7, 17, 17, 6};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(GetColourbarByIndex(i).size(), counts[i]) << i;
    EXPECT_EQ(GetColourbarByIndex(7), GetColourbarByIndex(8));
    ColourList r11 = GetColourbarByIndex(11), r7 = GetColourbarByIndex(7);
    EXPECT_EQ(r7[3], 0x6600F4u);
    EXPECT_EQ(r11[3], 0x6600CCu);
    // Putting one entry of ramp 7 into ramp 11 makes them equal, which proves that they differ
    // only at index 3.
    r11[3] = r7[3];
    EXPECT_EQ(r11, r7);
    EXPECT_EQ(GetColourbarByIndex(14).front(), 0x124A73u);
    EXPECT_EQ(GetColourbarByIndex(15).back(), 0x2323A1u);
    // A copy: changing it changes nothing inside.
    ColourList r = GetColourbarByIndex(0);
    r[0] = 1;
    EXPECT_EQ(GetColourbarByIndex(0)[0], 0x00FFFFu);
}

TEST(ChromavenTables, ChartColoursIgnoreTheirIndex)
{
    const ColourList all = Chromaven::GetChartColorByIndex(0);
    ASSERT_EQ(all.size(), 20u);
    // Index 19 lies within the 20 colours and -1 does not, yet both must give the whole list.
    EXPECT_EQ(Chromaven::GetChartColorByIndex(19), all);
    EXPECT_EQ(Chromaven::GetChartColorByIndex(-1), all);
    EXPECT_EQ(all.front(), 0xED7D31u);
    EXPECT_EQ(all.back(), 0x5135EEu);
    EXPECT_EQ(all[9], all[11]); // the same grey twice
    EXPECT_EQ(all[9], 0x636363u);
    EXPECT_TRUE(Chromaven::ChartColorView(L"/any/path.xml").empty());
}
