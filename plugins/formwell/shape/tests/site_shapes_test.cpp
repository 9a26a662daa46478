// Monitoring points, inflow points, chambers and mileage lines: drawing
// through a recording world geometry, the record layout written field by
// field, older and hostile records, and the setters' rules.
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "formwell_test_support.h"
#include "shape_recording_geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

namespace {

// Exercises four site shapes through their public calls: a test sets an entity up, then draws it
// into a recording geometry, streams it to bytes or reads its fields back, and compares the result
// with values worked out by hand. The fixture starts the object model before it sends the module
// its load message, and sends the unload message afterwards. Record tests build the expected bytes
// alongside, taking the base part from the entity so that the shape's own fields are spelled out
// one by one. Damaged records are made by patching or cutting good bytes at offsets that follow
// from that layout.
class SiteShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
        // The draw context points at the fixture's own recorder and traits. Both are declared
        // before it, so they outlive it, and since gtest builds a new fixture for each test the
        // recorder starts out fresh.
        draw.geo = &geometry;
        draw.traits = &traits;
    }
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }

    ShapeRecordingGeometry geometry;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
};

std::vector<double> numbersOf(const ShapeRecordingGeometry& g, const std::string& name)
{
    // A call that was not recorded gives an empty list, so a comparison with expected numbers
    // fails in the normal way instead of following a null pointer.
    const DrawCall* c = g.find(name);
    return c ? c->numbers : std::vector<double>{};
}

// ---- monitoring and inflow points ----------------------------------------------------

TEST_F(SiteShapesTest, MonitoringPointStacksItsSymbolOnTheCentre)
{
    VySpMonitoringPoint p;
    p.Radius(2.0);
    p.Center(QnGePoint(10, 20, 30));
    p.text(const_cast<char*>("JC-01"));
    p.isDisPlayText(false); // the label is drawn all the same
    EXPECT_EQ(p.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.names(),
              (std::vector<std::string>{"cylinder", "cylinderMarker", "autoTransformText"}));
    // The cylinder floats three radii above the centre, 30 + 3 * 2 = 36, and its last two sizes
    // grow with the radius as well. The marker below stays on the centre itself.
    EXPECT_EQ(numbersOf(geometry, "cylinder"),
              (std::vector<double>{10, 20, 36, 0, 0, 1, 0.78 * 2, 0.4 * 2}));
    EXPECT_EQ(numbersOf(geometry, "cylinderMarker"), (std::vector<double>{10, 20, 30, 2}));
    const DrawCall* label = geometry.find("autoTransformText");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "JC-01|fonts/simsun.ttc");
    // The label's numbers run: position (0 to 2), colour (3 to 5), size (6), alignment (7),
    // auto-scale (8), then two limits. The reference points into the recorder, so it holds only
    // until the recorded calls are cleared.
    const std::vector<double>& n = label->numbers;
    EXPECT_EQ((std::vector<double>{n[0], n[1], n[2]}), (std::vector<double>{10, 20, 36}));
    EXPECT_EQ(n[6], 8.0); // size 4r
    EXPECT_EQ(n[7], 5.0); // centre, bottom
    EXPECT_EQ(n[8], 0.0); // no auto-scale
    EXPECT_EQ(n[9], 0.0);
    EXPECT_EQ(n[10], double(FLT_MAX));
}

TEST_F(SiteShapesTest, InflowPointDrawsCylinderConeAndLabelAbove)
{
    VySpInflowPoint p;
    p.Radius(0.5);
    // The packed colour keeps red in its low byte, so 0xFF0000 is pure blue and is recorded
    // further down as 0, 0, 255.
    unsigned long blue = 0xFF0000;
    p.setColor(blue);
    p.text(const_cast<char*>("YS-3"));
    EXPECT_EQ(p.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.names(),
              (std::vector<std::string>{"cylinder", "cone", "autoTransformText"}));
    EXPECT_EQ(numbersOf(geometry, "cylinder"), (std::vector<double>{0, 0, 0, 0, 0, 1, 0.5, 1}));
    EXPECT_EQ(numbersOf(geometry, "cone"), (std::vector<double>{0, 0, 0.5, 0, 0, 1, 1, 2}));
    const std::vector<double> n = numbersOf(geometry, "autoTransformText");
    ASSERT_EQ(n.size(), 11u);
    // The height fits 2.2 + 5r: with r = 0.5 that is 2.2 + 2.5 = 4.7, and a default point with r =
    // 0 gives the 2.2 checked in the next test. The sum may round in its last bit, hence the
    // tolerant comparison.
    EXPECT_DOUBLE_EQ(n[2], 4.7);
    EXPECT_EQ((std::vector<double>{n[3], n[4], n[5]}), (std::vector<double>{0, 0, 255}));
    EXPECT_EQ(n[6], 2.0);
    EXPECT_EQ(n[7], 3.0); // centre, top
}

TEST_F(SiteShapesTest, DefaultPointsHaveDegenerateSymbolsAndPlacedLabels)
{
    VySpMonitoringPoint m;
    EXPECT_TRUE(m.isDisPlayText());
    m.worldDraw(&draw);
    EXPECT_EQ(numbersOf(geometry, "autoTransformText")[2], 0.0);
    // Both points record a label under the same name, so the first one's calls must go before the
    // second is looked up.
    geometry.drawn.clear();
    VySpInflowPoint i;
    EXPECT_EQ(i.Direction().z, 1.0);
    i.worldDraw(&draw);
    EXPECT_EQ(numbersOf(geometry, "cone")[6], 0.0);
    EXPECT_DOUBLE_EQ(numbersOf(geometry, "autoTransformText")[2], 2.2);
}

TEST_F(SiteShapesTest, PointRecordsFollowTheirFieldTables)
{
    VySpMonitoringPoint m;
    m.Center(QnGePoint(512345.25, 3123456.5, -12.125));
    m.Radius(1.5);
    m.Depth(42.0);
    m.IsInc(true);
    m.isDisPlayText(false);
    m.text(const_cast<char*>("\xBC\xE0\xB2\xE2-7")); // 监测-7 in GBK
    Expected em;
    // Point records put their version ahead of the base part. The chamber record further down has
    // it after the base part, which is why the two kinds are patched at different offsets.
    em.f.writeInt16(1);
    em.bytes(basePart(m));
    em.f.writePoint3d(QnGePoint(512345.25, 3123456.5, -12.125));
    em.f.writeDouble(1.5);
    em.f.writeDouble(42.0);
    em.f.writeBool(true);
    em.f.writeBool(false);
    // The label is held as GBK bytes but filed as wide text: BC E0 and B2 E2 become the code
    // points 76D1 and 6D4B.
    em.f.writeString(L"\u76D1\u6D4B-7");
    const ByteVector mBytes = streamOf(m);
    EXPECT_EQ(mBytes, em.result());
    VySpMonitoringPoint m2;
    ASSERT_EQ(readInto(m2, mBytes), Ncad::eOk);
    // Streaming the copy again compares the whole record at once, so a field without a check of
    // its own still shows up if it was lost in reading.
    EXPECT_EQ(streamOf(m2), mBytes);
    EXPECT_STREQ(m2.text(), m.text());
    EXPECT_EQ(m2.Depth(), 42.0);
    EXPECT_TRUE(m2.IsInc());
    VySpMonitoringPoint copy(m);
    EXPECT_EQ(streamOf(copy), mBytes);

    VySpInflowPoint i;
    i.Center(QnGePoint(1, 2, 3));
    i.Radius(0.5);
    i.Direction(QnGeVector(0.6, 0.8, 0));
    i.text(const_cast<char*>("IN"));
    // Version 1: the direction goes through the vector type, which records
    // drop; it travels beside the record.
    Expected ei;
    ei.f.writeInt16(1);
    ei.bytes(basePart(i));
    ei.f.writePoint3d(QnGePoint(1, 2, 3));
    ei.f.writeDouble(0.5);
    // No setter above touches this flag, so the record carries the value a new inflow point starts
    // with.
    ei.f.writeBool(true);
    ei.f.writeString(L"IN");
    const ByteVector iBytes = streamOf(i);
    EXPECT_EQ(iBytes, ei.result());
    VySpInflowPoint i2;
    ASSERT_EQ(readInto(i2, iBytes), Ncad::eOk);
    EXPECT_EQ(streamOf(i2), iBytes);
    EXPECT_EQ(i2.Direction().y, 0.8);
    // A new point has z = 1, so a zero here shows that the direction really came back although the
    // record has no field for it.
    EXPECT_EQ(i2.Direction().z, 0.0);
    VySpInflowPoint assigned;
    assigned = i;
    EXPECT_EQ(streamOf(assigned), iBytes);
}

// Version 0 and newer versions are refused before the base part; a
// negative version reads the base part only; a cut record changes nothing.
TEST_F(SiteShapesTest, PointRecordsRefuseBadVersionsAndCutRecords)
{
    VySpInflowPoint source;
    source.Radius(3.0);
    source.text(const_cast<char*>("keep"));
    const ByteVector good = streamOf(source);
    // The radius is 9.0 in each row because the source's 3.0 must not reach the target, even for
    // version -1, which reports success.
    struct Case {
        int16_t version;
        Ncad::ErrorStatus status;
        double radiusAfter;
    } cases[] = {{0, Ncad::eBadVersion, 9.0}, {3, Ncad::eMakeMeProxy, 9.0}, {-1, Ncad::eOk, 9.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ByteVector bytes = good;
        // The version is the first field, low byte first: 3 becomes 03 00 and -1 becomes FF FF.
        bytes[0] = static_cast<uint8_t>(c.version & 0xFF);
        bytes[1] = static_cast<uint8_t>((c.version >> 8) & 0xFF);
        VySpInflowPoint target;
        target.Radius(9.0);
        EXPECT_EQ(readInto(target, bytes), c.status);
        EXPECT_EQ(target.Radius(), c.radiusAfter);
    }
    // Cuts run from an empty record to one byte short of the full one. A fresh target per cut
    // keeps the result of one read from hiding that of the next.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        VySpInflowPoint target;
        target.Radius(9.0);
        target.text(const_cast<char*>("old"));
        EXPECT_NE(readInto(target, ByteVector(good.begin(), good.begin() + cut)), Ncad::eOk);
        EXPECT_EQ(target.Radius(), 9.0);
        EXPECT_STREQ(target.text(), "old");
    }
}

TEST_F(SiteShapesTest, LabelsAreBoundedOnWholeCharacters)
{
    // 300 bytes of two-byte GBK characters: 126 whole ones fit in 252 bytes.
    std::string longGbk;
    for (int k = 0; k < 150; ++k)
        longGbk += "\xB5\xE3"; // 点
    VySpMonitoringPoint m;
    m.text(const_cast<char*>(longGbk.c_str()));
    EXPECT_EQ(std::strlen(m.text()), 252u);
    // An odd limit: 251 ASCII bytes then a two-byte character does not fit.
    std::string mixed(251, 'a');
    mixed += "\xB5\xE3";
    m.text(const_cast<char*>(mixed.c_str()));
    // 251 + 2 = 253 bytes would pass the limit of 252, so the last character goes as a whole and
    // no lone lead byte is left behind.
    EXPECT_EQ(std::strlen(m.text()), 251u);
    // A stream label of 256 units or more is refused.
    VySpMonitoringPoint writer;
    ByteVector bytes = streamOf(writer);
    // Measures how many bytes an empty string takes in the stream, so that the test need not know
    // how strings are encoded.
    const ByteVector empty = [] {
        QnDbFileMemFiler f;
        f.writeString(L"");
        return memFilerBytes(f);
    }();
    // Cutting the tail off works because the label is the last field and a new point's label is
    // empty. The oversized label then takes its place.
    bytes.resize(bytes.size() - empty.size());
    QnDbFileMemFiler tail;
    tail.writeString(std::wstring(256, L'x').c_str());
    const ByteVector longLabel = memFilerBytes(tail);
    bytes.insert(bytes.end(), longLabel.begin(), longLabel.end());
    VySpMonitoringPoint target;
    EXPECT_EQ(readInto(target, bytes), Ncad::eStreamTooLarge);
    EXPECT_STREQ(target.text(), "");
}

TEST_F(SiteShapesTest, OnlyTheTextSettersMarkThePointChanged)
{
    VySpMonitoringPoint m;
    // The mark is cleared first so that what is read afterwards comes from the setters under test.
    m.ChangeAttribute(0);
    m.Radius(2.0);
    m.Center(QnGePoint(1, 1, 1));
    EXPECT_EQ(m.IsChangeAttribute(), 0);
    m.text(const_cast<char*>("x"));
    EXPECT_EQ(m.IsChangeAttribute(), 1);
}

// ---- chambers and mileage lines --------------------------------------------------------

WqArray<QnGePoint> pointsOf(std::initializer_list<QnGePoint> list)
{
    WqArray<QnGePoint> out;
    for (const QnGePoint& p : list)
        out.append(p);
    return out;
}

// A 6 m wide, 4 m high section (y -3..3, z 0..4) on a straight path.
void shapeChamber(VySpChamber& c)
{
    // ASSERT_EQ needs a function returning void, and a failure leaves only this helper, not the
    // test that called it. The section lies in the y-z plane while the path runs 100 along x.
    ASSERT_EQ(c.SetSectPloyGonAndPline(pointsOf({{0, -3, 0}, {0, 3, 0}, {0, 3, 4}, {0, -3, 4}}),
                                       pointsOf({{500000, 3000000, 10}, {500100, 3000000, 10}})),
              1);
}

TEST_F(SiteShapesTest, ChamberDrawsSweepLabelAndMileageLine)
{
    VySpChamber c;
    shapeChamber(c);
    EXPECT_EQ(c.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"sweepSection"}));
    // The numbers are the point counts handed over: four for the section and two for the path.
    EXPECT_EQ(numbersOf(geometry, "sweepSection"), (std::vector<double>{4, 2}));

    geometry.drawn.clear();
    c.SetEntLable(CString(L"DK1"), QnGePoint(5, 6, 7), 0x00FF00, true, 2.5, 4, CString(L"f.ttf"),
                  true, 0.5, 2.0);
    c.SetMileageLine(0x0000FF, 1.5, 0x00FF00, 4.0, 25.0, CString(L"K%d+%03d"), 12, 345.5,
                     VySpChamber::kRight, 0.1, 0.2);
    c.ShowMileageLine(true);
    EXPECT_EQ(c.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.names(),
              (std::vector<std::string>{"sweepSection", "autoTransformText", "mileageLabels"}));
    const DrawCall* m = geometry.find("mileageLabels");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text, "K%d+%03d");
    // In order: two path points, the line colour (0x0000FF is red), the label colour (green), the
    // interval and the start distance.
    EXPECT_EQ(m->numbers, (std::vector<double>{2, 255, 0, 0, 0, 255, 0, 25.0, 345.5}));
    // Line width, label size and start count.
    EXPECT_EQ(geometry.extras["mileageLine"], (std::vector<double>{1.5, 4.0, 12}));
    ASSERT_EQ(m->points.size(), 2u);
    EXPECT_EQ(m->points[1].x, 500100.0);
    EXPECT_EQ(m->points[1].y, 3000003.0); // moved by half the width
    EXPECT_EQ(m->points[1].z, 10.0);
}

// Where each alignment puts the mileage line; a one-point or empty section
// leaves it on the path.
TEST_F(SiteShapesTest, MileageLineAlignmentTable)
{
    // Half the section's size gives the shifts: 6 / 2 = 3 in y and 4 / 2 = 2 in z. Values 6 and 7
    // combine two shifts, while 0, 1 and the out-of-range 8 and -1 move nothing.
    struct Case {
        int alignment;
        double dy, dz;
    } cases[] = {{0, 0, 0},  {1, 0, 0},   {2, -3, 0}, {3, 3, 0}, {4, 0, 2},
                 {5, 0, -2}, {6, -3, -2}, {7, 3, -2}, {8, 0, 0}, {-1, 0, 0}};
    VySpMileageFields f;
    f.sectPolygon = pointsOf({{0, -3, 0}, {0, 3, 0}, {0, 3, 4}, {0, -3, 4}});
    f.pathPline = pointsOf({{1, 2, 3}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        f.alignment = c.alignment;
        const WqArray<QnGePoint> moved = f.mileagePath();
        ASSERT_EQ(moved.length(), 1);
        EXPECT_EQ(moved[0].x, 1.0);
        EXPECT_EQ(moved[0].y, 2.0 + c.dy);
        EXPECT_EQ(moved[0].z, 3.0 + c.dz);
    }
    // A single point has no width or height, so half of it is zero; its own position (5, 5) must
    // not leak into the shift. Alignments 2 to 7 are the ones that do move the line with a full
    // section.
    for (const WqArray<QnGePoint>& section : {pointsOf({{0, 5, 5}}), WqArray<QnGePoint>()}) {
        for (int a = 2; a <= 7; ++a) {
            f.sectPolygon = section;
            f.alignment = a;
            const WqArray<QnGePoint> moved = f.mileagePath();
            EXPECT_EQ(moved[0].y, 2.0);
            EXPECT_EQ(moved[0].z, 3.0);
        }
    }
}

TEST_F(SiteShapesTest, ChamberSetterRulesAndChangeMarks)
{
    VySpChamber c;
    shapeChamber(c);
    // An empty path or an array beyond the 16-bit count is refused.
    EXPECT_EQ(c.SetSectPloyGonAndPline(pointsOf({{0, 1, 1}}), WqArray<QnGePoint>()), 0);
    WqArray<QnGePoint> tooLong;
    // The record stores its point counts in 16 bits, so 65535 is the most it can hold and 65536 is
    // the first length to be refused.
    tooLong.setLogicalLength(65536);
    EXPECT_EQ(c.SetSectPloyGonAndPline(WqArray<QnGePoint>(), tooLong), 0);
    WqArray<QnGePoint> sect, path;
    // The two refused calls must leave the earlier arrays alone, so the four and two points from
    // shapeChamber are still there.
    EXPECT_EQ(c.GetSectPloyGonAndPline(sect, path), 1);
    EXPECT_EQ(sect.length(), 4);
    EXPECT_EQ(path.length(), 2);
    // An empty section with a path is taken.
    EXPECT_EQ(c.SetSectPloyGonAndPline(WqArray<QnGePoint>(), path), 1);

    c.ChangeAttribute(0);
    c.ShowMileageLine(false); // unchanged value
    EXPECT_EQ(c.IsChangeAttribute(), 0);
    c.ShowMileageLine(true);
    EXPECT_EQ(c.IsChangeAttribute(), 1);
    EXPECT_TRUE(c.GetShowMileageLine());
    c.ChangeAttribute(0);
    // The chamber marks itself changed here, whereas the same setter on the mileage line below
    // does not.
    c.SetInterval(10.0);
    EXPECT_EQ(c.IsChangeAttribute(), 1);

    // The mileage line's own setters store without marking, except showing
    // and the arrays.
    VySpMileageLine l;
    l.ChangeAttribute(0);
    l.SetOffset(1, 2);
    l.SetAlignment(VySpChamber::kTop);
    l.SetInterval(5.0);
    l.SetMileageStart(3, 4.5);
    l.SetMileageLine(1, 1, 1, 1, 1, CString(L"%d"), 1, 1, VySpChamber::kLeft, 1, 1);
    EXPECT_EQ(l.IsChangeAttribute(), 0);
    // The value 2 is kLeft from the last call, which replaced the kTop set before it. The setters
    // did store their values although no mark was raised.
    EXPECT_EQ(l.fields().alignment, 2);
    l.ShowMileageLine(true);
    EXPECT_EQ(l.IsChangeAttribute(), 1);
}

TEST_F(SiteShapesTest, DefaultsTakeTheEntityColour)
{
    VySpChamber c;
    // The reference looks into the chamber's own fields, so it is valid only while the chamber
    // lives.
    const VySpMileageFields& f = c.fields();
    EXPECT_EQ(f.lineWidth, 0.5);
    EXPECT_EQ(f.labelSize, 3.0);
    EXPECT_EQ(f.interval, 20.0);
    EXPECT_FALSE(f.mileageShown);
    unsigned long rgb = c.GetEntColor();
    EXPECT_EQ(f.lineColor, VyDbCmColor(rgb));
    EXPECT_EQ(f.labelColor, VyDbCmColor(rgb));
}

// Only integer conversions, at most two, reach the formatter.
TEST_F(SiteShapesTest, LabelPatternsWithOtherConversionsAreDropped)
{
    // The pattern is used with integers. %s and %n would treat one as a pointer, a third %d or the
    // star in %*d would ask for an argument that is not supplied, and a lone % at the end is
    // incomplete. A doubled %% prints a percent sign and does not count as a conversion. Length,
    // precision and very wide fields are refused even with %d.
    struct Case {
        const wchar_t* pattern;
        bool kept;
    } cases[] = {{L"K%d+%03d", true}, {L"DK%d+%d m", true}, {L"%d", true},  {L"100%% %d", true},
                 {L"", true},         {L"%s", false},       {L"%n", false}, {L"%d%d%d", false},
                 {L"%x", false},      {L"%9999d", false},   {L"K%", false}, {L"%ld", false},
                 {L"%*d", false},     {L"%.3d", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.pattern));
        VySpChamber ch;
        ch.SetMileageLine(0, 1, 0, 1, 1, CString(c.pattern), 0, 0, VySpChamber::kNone, 0, 0);
        EXPECT_EQ(std::string(ch.fields().labelPattern),
                  c.kept ? vyplat::wideToAnsi(c.pattern) : std::string());
    }
    // Longer patterns keep 127 bytes.
    VySpChamber ch;
    // Plain letters hold no conversion, so the pattern passes that check and the length limit
    // alone shortens it.
    ch.SetMileageLine(0, 1, 0, 1, 1, CString(std::wstring(200, L'K')), 0, 0, VySpChamber::kNone, 0,
                      0);
    EXPECT_EQ(std::strlen(ch.fields().labelPattern), 127u);
}

TEST_F(SiteShapesTest, ChamberRecordFollowsItsFieldTable)
{
    VySpChamber c;
    shapeChamber(c);
    // Most values differ from one another and from the defaults, so two fields written in the
    // wrong order would change the bytes.
    c.SetMileageLine(0x102030, 1.25, 0x405060, 3.5, 20.0, CString(L"K%d+%03d"), 7, 12.5,
                     VySpChamber::kBottomRight, -1.0, 2.0);
    c.ShowMileageLine(true);
    Expected e;
    e.bytes(basePart(c));
    e.f.writeInt16(1);
    e.f.writeUInt16(4);
    for (const QnGePoint& p :
         {QnGePoint(0, -3, 0), QnGePoint(0, 3, 0), QnGePoint(0, 3, 4), QnGePoint(0, -3, 4)})
        e.f.writePoint3d(p);
    e.f.writeUInt16(2);
    e.f.writePoint3d(QnGePoint(500000, 3000000, 10));
    e.f.writePoint3d(QnGePoint(500100, 3000000, 10));
    e.f.writeBool(true);
    unsigned long line = 0x102030, label = 0x405060;
    // The colour files itself through its own method, so the test fixes where it stands in the
    // record and leaves its inner layout to that type.
    VyDbCmColor(line).fileOutFields(&e.f);
    e.f.writeDouble(1.25);
    VyDbCmColor(label).fileOutFields(&e.f);
    e.f.writeDouble(3.5);
    e.f.writeDouble(20.0);
    e.f.writeString(L"K%d+%03d");
    e.f.writeUInt32(7);
    e.f.writeDouble(12.5);
    // This 7 is the alignment kBottomRight; the equal number two fields earlier is the start
    // count.
    e.f.writeUInt32(7);
    e.f.writeDouble(-1.0);
    e.f.writeDouble(2.0);
    const ByteVector bytes = streamOf(c);
    EXPECT_EQ(bytes, e.result());

    VySpChamber back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(streamOf(back), bytes);
    VySpChamber copy(c);
    EXPECT_EQ(streamOf(copy), bytes);
    // The mileage line files the same record.
    VySpMileageLine l;
    ASSERT_EQ(readInto(l, bytes), Ncad::eOk);
    EXPECT_EQ(streamOf(l), bytes);
    EXPECT_EQ(l.fields().mileageStartCount, 7u);

    // A newer version is refused; a cut record leaves the entity as it was.
    ByteVector newer = bytes;
    // The version follows the base part, so the length of the base part is its offset. Changing
    // the low byte from 1 to 2 makes the record newer than the one written here.
    const size_t versionAt = basePart(c).size();
    newer[versionAt] = 2;
    VySpChamber target;
    EXPECT_EQ(readInto(target, newer), Ncad::eMakeMeProxy);
    // Cuts begin right after the two version bytes and go in steps of three to keep the loop
    // short. The record holds a path and a shown line, so an empty path and a hidden line prove
    // that nothing was taken over halfway.
    for (size_t cut = versionAt + 2; cut < bytes.size(); cut += 3) {
        VySpChamber t;
        EXPECT_NE(readInto(t, ByteVector(bytes.begin(), bytes.begin() + cut)), Ncad::eOk);
        EXPECT_TRUE(t.fields().pathPline.isEmpty());
        EXPECT_FALSE(t.fields().mileageShown);
    }
}

// A hostile record: a count beyond the data, and an unsafe pattern that is
// read but not kept.
TEST_F(SiteShapesTest, HostileChamberRecords)
{
    VySpChamber c;
    shapeChamber(c);
    const ByteVector good = streamOf(c);
    // The section's point count comes right after the base part and the two-byte version.
    const size_t countAt = basePart(c).size() + 2;
    ByteVector bigCount = good;
    // Both bytes at FF claim 65535 points where four are stored. The read must report this and
    // leave the path empty.
    bigCount[countAt] = 0xFF;
    bigCount[countAt + 1] = 0xFF;
    VySpChamber t;
    EXPECT_EQ(readInto(t, bigCount), Ncad::eStreamTooLarge);
    EXPECT_TRUE(t.fields().pathPline.isEmpty());

    // Replace the stored pattern by "%s%n": the record reads, the pattern
    // does not survive.
    Expected e;
    e.bytes(basePart(c));
    e.f.writeInt16(1);
    // An empty section is valid as long as there is a path, so one path point is enough for a
    // record that reads.
    e.f.writeUInt16(0);
    e.f.writeUInt16(1);
    e.f.writePoint3d(QnGePoint(1, 2, 3));
    e.f.writeBool(true);
    VyDbCmColor().fileOutFields(&e.f);
    e.f.writeDouble(1.0);
    VyDbCmColor().fileOutFields(&e.f);
    e.f.writeDouble(1.0);
    e.f.writeDouble(1.0);
    e.f.writeString(L"%s%n");
    e.f.writeUInt32(0);
    e.f.writeDouble(0.0);
    e.f.writeUInt32(0);
    e.f.writeDouble(0.0);
    e.f.writeDouble(0.0);
    VySpMileageLine l;
    ASSERT_EQ(readInto(l, e.result()), Ncad::eOk);
    EXPECT_STREQ(l.fields().labelPattern, "");
    // Losing the pattern must not cost the rest of the record, so the single path point is still
    // there.
    EXPECT_EQ(l.fields().pathPline.length(), 1);
}

} // namespace
