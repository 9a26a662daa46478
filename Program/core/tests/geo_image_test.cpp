#include "orvista/GeoImageMapping.h"

#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace orvista;

namespace {
GeoImageReference ref(int w, int h, double px1, double py1, double x1, double y1, double px2,
                      double py2, double x2, double y2)
{
    GeoImageReference r;
    r.width = w;
    r.height = h;
    r.px1 = px1;
    r.py1 = py1;
    r.x1 = x1;
    r.y1 = y1;
    r.px2 = px2;
    r.py2 = py2;
    r.x2 = x2;
    r.y2 = y2;
    return r;
}
} // namespace

TEST(GeoImageMapping, AlignedReferencesScaleByTheDistanceRatio)
{
    // 200 x 100 pixels; world (10,20) at pixel (0,0), world (30,30) at pixel (200,100).
    GeoImageReference r = ref(200, 100, 0, 0, 10, 20, 200, 100, 30, 30);
    auto uv = ComputeGeoImageTexCoords(r, {{{20, 25}}, {{10, 20}}, {{30, 30}}}, 20);
    EXPECT_NEAR(uv[0][0], 0.5, 1e-12); // scale 10: (20,25) -> pixel (100,50)
    EXPECT_NEAR(uv[0][1], 0.5, 1e-12);
    EXPECT_NEAR(uv[1][0], 0.0, 1e-12);
    EXPECT_NEAR(uv[2][0], 1.0, 1e-12);
    EXPECT_NEAR(uv[2][1], 1.0, 1e-12);
}

TEST(GeoImageMapping, TurnedPicturesLandEachReferenceOnItsPixelWithTheTurnsSense)
{
    // Table of turns in both senses and a mirror-free scale: the two reference
    // points, and a third point checked by hand, must land exactly.
    for (double degrees : {90.0, -90.0, 30.0, -150.0, 180.0}) {
        const double a = degrees * M_PI / 180.0;
        // World vector (4, 0) from (100, 200); pixel vector of length 40 turned by a.
        const double px2 = 50 + 40 * std::cos(a), py2 = 60 + 40 * std::sin(a);
        GeoImageReference r = ref(400, 300, 50, 60, 100, 200, px2, py2, 104, 200);
        auto uv = ComputeGeoImageTexCoords(r, {{{100, 200}}, {{104, 200}}, {{100, 202}}}, 10);
        EXPECT_NEAR(uv[0][0] * 400, 50, 1e-9) << degrees;
        EXPECT_NEAR(uv[0][1] * 300, 60, 1e-9) << degrees;
        EXPECT_NEAR(uv[1][0] * 400, px2, 1e-9) << degrees;
        EXPECT_NEAR(uv[1][1] * 300, py2, 1e-9) << degrees;
        // World +Y (2 units) turns the same way: pixel (50,60) + 20 * (-sin a, cos a).
        EXPECT_NEAR(uv[2][0] * 400, 50 - 20 * std::sin(a), 1e-9) << degrees;
        EXPECT_NEAR(uv[2][1] * 300, 60 + 20 * std::cos(a), 1e-9) << degrees;
    }
}

TEST(GeoImageMapping, SideCarFileAndItsFallBacks)
{
    char tmpl[] = "/tmp/orv-geo-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::wstring image = vyplat::utf8ToWide(dir) + L"/地表.jpg";
    EXPECT_EQ(GeoImageSideCarPath(image), vyplat::utf8ToWide(dir) + L"/地表.txt");
    FILE* f = std::fopen((dir + "/地表.txt").c_str(), "w");
    std::fputs("200,100\n0,0,10,20\n200,100,30\n", f); // third line does not fit
    std::fclose(f);
    GeoImageReference r;
    ASSERT_TRUE(ReadGeoImageReference(GeoImageSideCarPath(image), r));
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.px2, 0); // left at its default
    EXPECT_FALSE(GeoImageReferenceUsable(r));
    GeoImageReference missing;
    EXPECT_FALSE(ReadGeoImageReference(L"/nonexistent/a.txt", missing));
    EXPECT_EQ(missing.width, 100);
    // Two references sharing a pixel x are not usable.
    EXPECT_FALSE(GeoImageReferenceUsable(ref(10, 10, 5, 1, 0, 0, 5, 2, 1, 1)));
    EXPECT_TRUE(GeoImageReferenceUsable(ref(10, 10, 5, 1, 0, 0, 6, 2, 1, 1)));
    // A scale below 0.0001 spans the picture's width over the x extent.
    GeoImageReference tiny = ref(100, 100, 0, 0, 0, 0, 0.00001, 0.00001, 1000, 1000);
    auto uv = ComputeGeoImageTexCoords(tiny, {{{50, 0}}}, 100);
    EXPECT_NEAR(uv[0][0], 0.5, 1e-9);
    unlink((dir + "/地表.txt").c_str());
    rmdir(dir.c_str());
}

TEST(GeoImageMapping, SideCarNumbersReadInTheCLocaleAndOnlyWhenFinite)
{
    char tmpl[] = "/tmp/orv-geo-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string file = dir + "/terrain.txt";
    struct Case {
        const char* text;
        int width;
        double px1, x1, y2;
    } const cases[] = {
        // Decimal points, whatever the program's locale; units after a number.
        {"4000px,3000px\n120.5,80.25,500010.5,3000020.25\n3880.5,2900.75,501010.5,3000820.75\n",
         4000, 120.5, 500010.5, 3000820.75},
        // A number beyond the double range leaves
        // its whole line at the defaults.
        {"640,480\n1e400,1,2,3\n5,6,-1e999,8\n", 640, 0, 0, 0},
        // A size beyond the integer range does too.
        {"99999999999,480\n1,2,3,4\n", 100, 1, 3, 0},
    };
    const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases) {
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs(c.text, f);
        std::fclose(f);
        GeoImageReference r;
        ASSERT_TRUE(ReadGeoImageReference(vyplat::utf8ToWide(file), r)) << c.text;
        EXPECT_EQ(r.width, c.width) << c.text;
        EXPECT_EQ(r.px1, c.px1) << c.text;
        EXPECT_EQ(r.x1, c.x1) << c.text;
        EXPECT_EQ(r.y2, c.y2) << c.text;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german)
        std::printf("de_DE.UTF-8 is not installed: read in the C locale only\n");
    // Values that are not finite, or whose scale is not, map nothing.
    EXPECT_FALSE(GeoImageReferenceUsable(ref(10, 10, NAN, 1, 0, 0, 6, 2, 1, 1)));
    EXPECT_FALSE(GeoImageReferenceUsable(ref(10, 10, 5, 1, 0, 0, 6, 2, 1e-320, 1e-320)));
    unlink(file.c_str());
    rmdir(dir.c_str());
}
