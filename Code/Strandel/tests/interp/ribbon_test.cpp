// The colour ribbon: band colours with and without gradient, band values with
// and without stepping, and telling "no value" apart.
#include "CGeoRibbon.h"

#include <gtest/gtest.h>

using namespace Vask;

TEST(ColourRibbon, ColoursOfBandsAndOutside)
{
    CGeoRibbon r;
    r.add(0, 0x0000FF);
    r.add(10, 0xFF0000);
    r.setGradient(true);
    const unsigned long mid = r.color(5);
    EXPECT_EQ(mid & 0xFF, 127u);
    EXPECT_EQ((mid >> 8) & 0xFF, 0u);
    EXPECT_EQ((mid >> 16) & 0xFF, 127u);
    EXPECT_EQ(mid >> 24, 0u);
    EXPECT_EQ(r.color(10), 0xFF0000u);
    EXPECT_EQ(r.color(-3), 0x0000FFu);
    EXPECT_EQ(r.color(20), 0xFF0000u);
    r.setGradient(false);
    EXPECT_EQ(r.color(5), 0x0000FFu);
    EXPECT_EQ(CGeoRibbon().color(1), 0u);

    CGeoRibbon close;
    close.add(0, 0x111111);
    close.add(1e-5, 0x222222);
    close.setGradient(true);
    EXPECT_EQ(close.color(5e-6), 0x111111u);

    CGeoRibbon replaced;
    replaced.add(5, 1);
    replaced.add(5, 2);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced.color(5), 2u);
}

TEST(ColourRibbon, BandValues)
{
    CGeoRibbon r;
    for (double v : {0.0, 10.0, 20.0})
        r.add(v, 0);
    struct Case {
        double x;
        double plain;
        double stepped;
    } cases[] = {
        {3, 10, 10}, {10.0005, 10, 10}, {25, 0.0, 1.0}, {-4, 10, 10}, {20.0002, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(r.getValue(c.x), c.plain);
        EXPECT_EQ(r.getValue(c.x, false), c.stepped);
    }
    // A next value within 0.001 below x is stepped over; past the last one
    // the stepping form has nothing to answer.
    EXPECT_EQ(r.getValue(10.0005, true), 20.0);
    EXPECT_EQ(r.getValue(20.0002, true), 1.0);
    EXPECT_EQ(r.getValue(9.9995, true), 10.0);
    // 0 and 1 are real answers only when findValue says so.
    double v = -1;
    EXPECT_FALSE(r.findValue(25, v));
    EXPECT_TRUE(r.findValue(3, v));
    EXPECT_EQ(v, 10.0);
    std::vector<double> values;
    EXPECT_EQ(CGeoRibbon().getValues(values), 0u);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(r.getValues(values), 3u);
}
