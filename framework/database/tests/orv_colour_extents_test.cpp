// Entity colour with its fixed palette and names, and the extents box.
#include <cmath>
#include <limits>
#include <string>

#include "QnDbMemoryFiler.h"
#include "VyDbCmColor.h"
#include "orv_support.h"

namespace {

// One row of the lookup table: the components handed to the constructor, then the palette index
// and display name expected back. The components are read back too, so finding a palette entry
// must not change them.
struct RgbCase {
    unsigned char r, g, b;
    uint16_t index;
    const wchar_t* name;
};

class ColourLookup : public ::testing::TestWithParam<RgbCase> {};

// The constructor alone has to settle the index, since nothing else is called on the colour. A
// colour outside the palette, such as 10,20,30, gets index 260 and a name spelled from its
// components.
TEST_P(ColourLookup, LowestPaletteIndexWinsAndNameFollowsIndex)
{
    const RgbCase c = GetParam();
    VyDbCmColor colour(c.r, c.g, c.b);
    EXPECT_EQ(colour.ColorIndex(), c.index);
    EXPECT_STREQ(colour.colorNameForDisplay(), c.name);
    EXPECT_EQ(colour.red(), c.r);
    EXPECT_EQ(colour.green(), c.g);
    EXPECT_EQ(colour.blue(), c.b);
}

// Expected values read off the palette table by hand: entries 7 and 255 are
// both white, 1 and 10 both red, 8 and 251 both grey 162.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourLookup,
    ::testing::Values(RgbCase{255, 255, 255, 7, L"白"}, RgbCase{0, 0, 0, 0, L"黑"},
                      RgbCase{255, 0, 0, 1, L"红"}, RgbCase{255, 0, 255, 6, L"洋红"},
                      RgbCase{162, 162, 162, 8, L"8"}, RgbCase{93, 93, 93, 250, L"250"},
                      RgbCase{255, 63, 0, 20, L"20"}, RgbCase{164, 82, 102, 249, L"249"},
                      RgbCase{10, 20, 30, 260, L"(10,20,30)"}));

TEST(VyDbCmColorTest, SetColorIndexTakesPaletteEntryOrWhiteAbove255)
{
    struct Case {
        unsigned short index;
        unsigned char r, g, b;
        const wchar_t* name;
    } cases[] = {
        {137, 98, 193, 193, L"137"},
        {200, 191, 0, 255, L"200"},
        {256, 255, 255, 255, L"ByLayer"},
        {1000, 255, 255, 255, L"1000"},
    };
    for (const Case& c : cases) {
        // Each colour starts as 1,2,3, so components left over from before the index was set would
        // show up below.
        VyDbCmColor colour(1, 2, 3);
        colour.SetColorIndex(c.index);
        EXPECT_EQ(colour.ColorIndex(), c.index);
        EXPECT_EQ(colour.red(), c.r);
        EXPECT_EQ(colour.green(), c.g);
        EXPECT_EQ(colour.blue(), c.b);
        EXPECT_STREQ(colour.colorNameForDisplay(), c.name);
    }
}

TEST(VyDbCmColorTest, EqualityLooksAtComponentsOnlyAndPackedValueSplits)
{
    VyDbCmColor a(255, 255, 255);
    VyDbCmColor b;
    b.SetColorIndex(256);
    // Colour a is found in the palette as 7 and b is set to 256, both white: they differ in index
    // and still compare equal. Code that must tell by-layer white from plain white has to compare
    // the indices.
    EXPECT_NE(a.ColorIndex(), b.ColorIndex());
    EXPECT_TRUE(a == b);
    unsigned long packed = 0x00302010ul; // blue 0x30, green 0x20, red 0x10
    VyDbCmColor c(packed);
    EXPECT_EQ(c.red(), 0x10);
    EXPECT_EQ(c.green(), 0x20);
    EXPECT_EQ(c.blue(), 0x30);
    EXPECT_FALSE(c == a);
}

TEST(VyDbCmColorTest, StreamKeepsFieldsAndCutsLongNamesUntilRecomputed)
{
    VyDbCmColor out(100, 200, 150); // not in the palette: a 13-character name
    QnDbFileMemFiler filer;
    ASSERT_EQ(out.fileOutFields(&filer), Ncad::eOk);
    // version, r, g, b (4 bytes), index (2), flag (1), 24 name bytes
    EXPECT_EQ(filer.tell(), 31);
    // Writing leaves the position at the end of the data, 31, so it goes back to the start before
    // the read.
    filer.seek(0, 0);
    VyDbCmColor in;
    ASSERT_EQ(in.fileInFields(&filer), Ncad::eOk);
    EXPECT_EQ(in.red(), 100);
    EXPECT_EQ(in.green(), 200);
    EXPECT_EQ(in.blue(), 150);
    EXPECT_EQ(in.ColorIndex(), 260);
    EXPECT_FALSE(in.IsAvailColor());
    // The 24 name bytes hold 12 characters of two bytes each, so the thirteenth, the closing
    // bracket, does not survive the stream.
    EXPECT_STREQ(in.storedName(), L"(100,200,150");
    EXPECT_STREQ(in.colorNameForDisplay(), L"(100,200,150)");
}

TEST(VyDbCmColorTest, ShortStreamIsReportedAndLeavesColourAlone)
{
    QnDbFileMemFiler filer;
    filer.writeUInt8(1);
    filer.writeUInt8(9); // red only, then the data ends
    filer.seek(0, 0);
    // The stream offers red as 9 while the colour holds 1. A reader that stored each field as it
    // came would leave the 9 behind; the fields have to be taken over together, once all have been
    // read.
    VyDbCmColor colour(1, 2, 3);
    EXPECT_NE(colour.fileInFields(&filer), Ncad::eOk);
    EXPECT_EQ(colour.red(), 1);
    EXPECT_EQ(colour.green(), 2);
    EXPECT_EQ(colour.blue(), 3);
}

// Passes the corners on in the order given, without sorting them, so that a case can ask for an
// inverted box.
QnDbExtents box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return QnDbExtents(QnGePoint(x0, y0, z0), QnGePoint(x1, y1, z1));
}

TEST(QnDbExtentsTest, AddPointLeavesCentreAddExtRecomputesIt)
{
    QnDbExtents e = box(0, 0, 0, 2, 2, 2);
    // The new point moves the corners but not the stored centre: x now runs from 0 to 10, whose
    // middle is 5, while mcenter().x stays 1. Whoever reads the centre after adding points gets
    // the old one.
    e.addPoint(QnGePoint(10, -4, 1));
    EXPECT_EQ(e.maxPoint().x, 10.0);
    EXPECT_EQ(e.minPoint().y, -4.0);
    EXPECT_EQ(e.mcenter().x, 1.0); // still the centre of the old box
    EXPECT_EQ(e.mcenter().y, 1.0);

    QnDbExtents f = box(0, 0, 0, 2, 2, 2);
    f.addExt(box(-2, 1, 1, 1, 6, 3));
    EXPECT_EQ(f.minPoint().x, -2.0);
    EXPECT_EQ(f.maxPoint().y, 6.0);
    EXPECT_EQ(f.maxPoint().z, 3.0);
    EXPECT_EQ(f.mcenter().x, 0.0); // (-2 + 2) / 2
    EXPECT_EQ(f.mcenter().y, 3.0); // (0 + 6) / 2
    EXPECT_EQ(f.mcenter().z, 1.5); // (0 + 3) / 2

    QnDbExtents d;
    EXPECT_EQ(d.mcenter().x, 0.5);
}

// Ordered comparisons with NaN are false. For the NaN row to come out as apart, overlap must be
// what the comparisons prove, equality included, and apart what remains; a test for separation
// would report an overlap there.
TEST(QnDbExtentsTest, CompareCountsTouchingAsOverlapAndNanAsApart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QnDbExtents other;
        Ncad::ErrorStatus expected;
    } cases[] = {
        {box(1, 0, 0, 2, 1, 1), Ncad::eBoxesOverlap}, // shares the face x = 1
        {box(1, 1, 1, 2, 2, 2), Ncad::eBoxesOverlap}, // shares one corner
        {box(0.5, 0.5, 0.5, 3, 3, 3), Ncad::eBoxesOverlap},
        {box(1.0001, 0, 0, 2, 1, 1), Ncad::eBoxesApart},
        {box(0, 0, -3, 1, 1, -0.5), Ncad::eBoxesApart},
        {box(nan, 0, 0, 0.5, 0.5, 0.5), Ncad::eBoxesApart},
    };
    const QnDbExtents unit = box(0, 0, 0, 1, 1, 1);
    for (const Case& c : cases)
        EXPECT_EQ(unit.compare(c.other), c.expected);
}

// One axis may have no extent, as with 5 to 5 in z, but a height of 1e-6 is neither flat nor a
// volume. A single point, flat on all three axes, is refused too.
TEST(QnDbExtentsTest, ValidityAcceptsVolumesAndBoxesFlatOnOneAxis)
{
    struct Case {
        QnDbExtents e;
        bool valid;
    } cases[] = {
        {box(0, 0, 0, 1, 1, 1), true},      {box(0, 0, 5, 3, 2, 5), true}, // flat in z
        {box(0, 4, 0, 3, 4, 2), true},                                     // flat in y
        {box(7, 0, 0, 7, 3, 2), true},                                     // flat in x
        {box(0, 0, 0, 1, 1, 1e-6), false},  // height between 1e-10 and 1e-4
        {box(1, 1, 1, 0, 0, 0), false},     // inverted
        {box(-2e10, 0, 0, 1, 1, 1), false}, // outside the working range
        {box(0, 0, 0, 0, 0, 0), false},     // a single point
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e.isValidExtends(), c.valid) << c.e.minPoint().x << " " << c.e.maxPoint().z;
}

} // namespace
