// The slope entity: strips and indexes, the legend it fills into the shared
// colour ramp, the face values it hands to the graphics module, and its
// record (codes kept whole from version 2 on).
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "VydbRibbonColor.h"
#include "formwell_test_support.h"
#include "shape_recording_geometry.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>

using Vask::CGeoPoint3d;

namespace {

class StripRecorder : public ShapeRecordingGeometry {
public:
    int valueColoredStrips(const QnGePoint* points, int32_t pointCount, const double* values,
                           int32_t valueCount, const int32_t* sizes, int32_t stripCount) override
    {
        corners.assign(points, points + pointCount);
        faceValues.assign(values, values + valueCount);
        stripSizes.assign(sizes, sizes + stripCount);
        ++calls;
        return 1;
    }
    std::vector<QnGePoint> corners;
    std::vector<double> faceValues;
    std::vector<int32_t> stripSizes;
    int calls = 0;
};

class SlopeEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
        draw.geo = &geometry;
        draw.traits = &traits;
        ramp().Clear();
    }
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }
    static VydbRibbonColor& ramp() { return *vygsGetOrCreateRibbonColorData(); }

    // Five faces over a strip of 2 and a strip of 3 faces; one degenerate
    // triangle that is left out.
    static void build(CDbGeoSlope& s, const std::vector<double>& values,
                      const std::vector<unsigned long>& colours)
    {
        CGeDataTriMesh mesh;
        for (int i = 0; i < 7; ++i)
            mesh.points.append(new CGeDataPoint3D{double(i), double(i % 2), 0.0});
        for (int k : {0, 1, 2, 3, 4})
            mesh.indexes.append(new CGeDataIndex3{k, k + 1, k + 2});
        mesh.indexes.append(new CGeDataIndex3{1, 1, 2});
        s.SetParameter(mesh);
        s.SetSoilStrips({CGeoPoint3d(1, 1, 2), CGeoPoint3d(1, 2, 3)}, 7, 9);
        s.SetIndexAttributes({L"FS", L"fs"}, {300, 2}, {values, {0.5, 0.25}});
        s.SetCurIndex(L"FS");
        s.SetColors(colours);
    }

    StripRecorder geometry;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
};

std::map<double, unsigned> rampEntries(const VydbRibbonColor& r,
                                       const std::vector<unsigned long>& colours)
{
    std::map<double, unsigned> out;
    for (const auto& [value, colour] : r.colorMap())
        for (unsigned i = 0; i < colours.size(); ++i) {
            unsigned long c = colours[i];
            if (VyDbCmColor(c) == colour)
                out[value] = i;
        }
    return out;
}

TEST_F(SlopeEntityTest, FacesTakeTheirStripsValues)
{
    CDbGeoSlope s;
    build(s, {1.5, 7.0}, {0x0000FF, 0x00FF00});
    std::vector<CGeoPoint3d> vertices;
    std::vector<std::vector<int>> triangles;
    s.GetSoilStrips(vertices, triangles);
    EXPECT_EQ(triangles.size(), 5u); // the degenerate triangle is gone
    EXPECT_EQ(s.worldDraw(&draw), 1);
    ASSERT_EQ(geometry.calls, 1);
    EXPECT_EQ(geometry.faceValues, (std::vector<double>{1.5, 1.5, 7, 7, 7}));
    EXPECT_EQ(geometry.stripSizes, (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(geometry.corners.size(), 15u);
    EXPECT_EQ(geometry.corners[14].x, 6.0);
    ASSERT_EQ(s.samples().size(), 2u);
    EXPECT_EQ(s.samples()[0].x, 1.5); // faces 0-1 span x 0..3
    EXPECT_EQ(s.samples()[1].m_attribute, 7.0);
    EXPECT_EQ(ramp().GetTitle(), CString(L"FS"));
}

// The legend of the Part's cases: the values, the colour count and the ramp
// entries as value -> colour position.
TEST_F(SlopeEntityTest, LegendTable)
{
    struct Case {
        std::vector<double> values; // two strips, then a third copied to strip 2
        size_t colours;
        double step;
        std::map<double, unsigned> entries;
    } cases[] = {
        {{2, 12}, 5, 2, {{12, 0}, {10, 1}, {8, 2}, {6, 3}, {4, 4}, {2, 4}}},
        {{-20, 4}, 3, 8, {{4, 2}, {-4, 1}, {-12, 0}, {-20, 0}}},
        {{7, 7}, 4, 0, {{7, 3}}},
        {{-7, -7}, 2, 0, {{-7, 0}}},
    };
    const std::vector<unsigned long> palette = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values[0]);
        CDbGeoSlope s;
        const std::vector<unsigned long> colours(palette.begin(), palette.begin() + c.colours);
        build(s, c.values, colours);
        s.worldDraw(&draw);
        EXPECT_EQ(ramp().GetSpaceBtn(), c.step);
        EXPECT_TRUE(ramp().GetGradient());
        EXPECT_FALSE(ramp().GetDrawGradientLine());
        if (c.values[0] == -7) {
            // Equal magnitudes keep the order: the value takes the last colour.
            EXPECT_EQ(rampEntries(ramp(), colours), (std::map<double, unsigned>{{-7, 1}}));
            continue;
        }
        EXPECT_EQ(rampEntries(ramp(), colours), c.entries);
    }
}

TEST_F(SlopeEntityTest, NothingIsDrawnWithoutColoursWhenHiddenOrWhenDataDisagree)
{
    CDbGeoSlope s;
    build(s, {1, 2}, {0x0000FF});
    s.SetColors({}); // ignored
    std::vector<unsigned long> kept;
    s.GetColors(kept);
    EXPECT_EQ(kept.size(), 1u);

    CDbGeoSlope empty;
    ramp().AddToColorMap(1.0, VyDbCmColor(1, 2, 3));
    EXPECT_EQ(empty.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.calls, 0);
    EXPECT_FALSE(ramp().isEnabledColor()); // cleared

    // Hidden: nothing drawn, the ramp left alone; hiding clears its colours.
    s.worldDraw(&draw);
    EXPECT_TRUE(ramp().isEnabledColor());
    s.setVisibility(WqDb::kInvisible);
    EXPECT_FALSE(ramp().isEnabledColor());
    ramp().AddToColorMap(5.0, VyDbCmColor(1, 2, 3));
    geometry.calls = 0;
    EXPECT_EQ(s.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.calls, 0);
    EXPECT_TRUE(ramp().isEnabledColor());

    // Strip face counts that do not cover the faces, or a value list of the
    // wrong length: no face values are handed over.
    CDbGeoSlope short1;
    build(short1, {1, 2}, {0x0000FF});
    short1.SetSoilStrips({CGeoPoint3d(1, 1, 2), CGeoPoint3d(1, 2, 2)}, 0, 0);
    short1.worldDraw(&draw);
    CDbGeoSlope short2;
    build(short2, {1}, {0x0000FF});
    short2.worldDraw(&draw);
    EXPECT_EQ(geometry.calls, 0);
}

TEST_F(SlopeEntityTest, CurrentIndexByExactName)
{
    CDbGeoSlope s;
    build(s, {1, 2}, {0x0000FF});
    s.SetCurIndex(L"fs");
    EXPECT_EQ(s.GetCurIndex(), 1);
    s.SetCurIndex(L"Fs");
    EXPECT_EQ(s.GetCurIndex(), 1);
    s.SetIndexAttributes({L"A", L"A"}, {1, 2}, {{1, 1}, {2, 2}});
    s.SetCurIndex(L"A");
    EXPECT_EQ(s.GetCurIndex(), 0);
    std::wstring name;
    int code = 0;
    std::vector<double> values;
    ASSERT_TRUE(s.GetIndexAttributes(name, code, values));
    EXPECT_EQ(code, 1);
}

TEST_F(SlopeEntityTest, RecordKeepsCodesWholeAndReadsTheFirstVersion)
{
    CDbGeoSlope s;
    build(s, {1.5, 7.0}, {0x123456, 0x00FF00});
    const ByteVector bytes = streamOf(s);
    Expected e;
    e.bytes(basePart(s));
    e.f.writeInt16(1);
    e.f.writeBool(true);
    e.f.writeUInt64(2);
    for (uint8_t b : {0x56, 0x34, 0x12, 0x00, 0xFF, 0x00})
        e.f.writeUInt8(b);
    e.f.writeInt32(0);
    e.f.writeUInt64(2);
    e.f.writeString(L"FS");
    e.f.writeString(L"fs");
    // The codes' low bytes; 300 travels whole beside the record.
    e.f.writeUInt64(2);
    e.f.writeUInt8(300 & 0xFF);
    e.f.writeUInt8(2);
    e.f.writeUInt64(2);
    for (const std::vector<double>& list : {std::vector<double>{1.5, 7.0}, {0.5, 0.25}}) {
        e.f.writeUInt64(list.size());
        for (double v : list)
            e.f.writeDouble(v);
    }
    e.f.writeUInt64(7);
    e.f.writeUInt64(9);
    e.f.writeUInt64(2);
    for (uint64_t v : {1, 1, 2, 1, 2, 3})
        e.f.writeUInt64(v);
    EXPECT_EQ(bytes, e.result());

    CDbGeoSlope back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    std::wstring name;
    int code = 0;
    std::vector<double> values;
    ASSERT_TRUE(back.GetIndexAttributes(name, code, values));
    EXPECT_EQ(code, 300);
    EXPECT_TRUE(back.samples().empty());
    EXPECT_EQ(streamOf(back), bytes);
    CDbGeoSlope copy(s);
    EXPECT_EQ(streamOf(copy), bytes);

    // Version 2 (written before) held the codes whole in the record.
    Expected v2;
    v2.bytes(plainBasePart(s));
    v2.f.writeInt16(2);
    v2.f.writeBool(true);
    v2.f.writeUInt64(0);
    v2.f.writeInt32(0);
    v2.f.writeUInt64(1);
    v2.f.writeString(L"X");
    v2.f.writeUInt64(1);
    v2.f.writeInt32(1000);
    for (int k = 0; k < 4; ++k)
        v2.f.writeUInt64(0);
    CDbGeoSlope fromV2;
    ASSERT_EQ(readInto(fromV2, v2.result()), Ncad::eOk);
    ASSERT_TRUE(fromV2.GetIndexAttributes(name, code, values));
    EXPECT_EQ(code, 1000);

    // Version 1 alone: codes as bytes.
    Expected v1;
    v1.bytes(plainBasePart(s));
    v1.f.writeInt16(1);
    v1.f.writeBool(true);
    v1.f.writeUInt64(0);
    v1.f.writeInt32(0);
    v1.f.writeUInt64(1);
    v1.f.writeString(L"X");
    v1.f.writeUInt64(1);
    v1.f.writeUInt8(44);
    v1.f.writeUInt64(0);
    v1.f.writeUInt64(0);
    v1.f.writeUInt64(0);
    v1.f.writeUInt64(0);
    CDbGeoSlope old;
    ASSERT_EQ(readInto(old, v1.result()), Ncad::eOk);
    ASSERT_TRUE(old.GetIndexAttributes(name, code, values));
    EXPECT_EQ(name, L"X");
    EXPECT_EQ(code, 44);

    // Newer versions, huge counts and cut records are refused.
    ByteVector newer = bytes;
    newer[basePart(s).size()] = 3;
    EXPECT_EQ(readInto(old, newer), Ncad::eMakeMeProxy);
    ByteVector huge = bytes;
    for (int k = 0; k < 8; ++k)
        huge[basePart(s).size() + 3 + k] = 0xFF;
    CDbGeoSlope h;
    EXPECT_EQ(readInto(h, huge), Ncad::eStreamTooLarge);
    for (size_t cut = basePart(s).size() + 1; cut < bytes.size(); cut += 5) {
        CDbGeoSlope t;
        EXPECT_NE(readInto(t, ByteVector(bytes.begin(), bytes.begin() + cut)), Ncad::eOk);
        std::vector<std::wstring> names;
        t.GetIndexAttributes(names);
        EXPECT_TRUE(names.empty());
    }
}

// A band of six plan cells, two triangles each, in three strips of two cells;
// the band bends in plan (y grows with x squared) and climbs.
void buildBand(CDbGeoSlope& s, const std::vector<double>& values)
{
    CGeDataTriMesh mesh;
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 1; ++j)
            mesh.points.append(new CGeDataPoint3D{double(i), 2.0 * j + 0.1 * i * i, 0.5 * i});
    for (int i = 0; i < 6; ++i) {
        mesh.indexes.append(new CGeDataIndex3{2 * i, 2 * i + 2, 2 * i + 3});
        mesh.indexes.append(new CGeDataIndex3{2 * i, 2 * i + 3, 2 * i + 1});
    }
    s.SetParameter(mesh);
    s.SetSoilStrips({CGeoPoint3d(1, 1, 4), CGeoPoint3d(1, 2, 4), CGeoPoint3d(1, 3, 4)}, 3, 0);
    s.SetIndexAttributes({L"A", L"B"}, {1, 2}, {values, {9, 9, 9}});
    s.SetCurIndex(L"A");
    s.SetColors({0x0000FF, 0x00FF00, 0xFF0000});
}

// Ordinary Kriging with the linear semivariogram of plan distance, solved
// densely: the estimate at (x, y) from the samples.
double krigedByHand(const std::vector<std::array<double, 3>>& samples, double x, double y)
{
    const int n = static_cast<int>(samples.size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n + 1, n + 1);
    Eigen::VectorXd b(n + 1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            a(i, j) = std::hypot(samples[i][0] - samples[j][0], samples[i][1] - samples[j][1]);
        a(i, n) = a(n, i) = 1.0;
        b(i) = std::hypot(x - samples[i][0], y - samples[i][1]);
    }
    b(n) = 1.0;
    const Eigen::VectorXd w = a.fullPivLu().solve(b);
    double v = 0.0;
    for (int i = 0; i < n; ++i)
        v += w(i) * samples[i][2];
    return v;
}

// A record may hold per-strip values off: the slope read from it has no
// samples of its own and colours every face corner by Kriging of the
// current index, kept within the index's range.
TEST_F(SlopeEntityTest, WithoutPerStripValuesCornersAreKriged)
{
    CDbGeoSlope source;
    buildBand(source, {1, 5, 2});
    ByteVector bytes = streamOf(source);
    const size_t flag = basePart(source).size() + 2;
    ASSERT_EQ(bytes[flag], 1);
    bytes[flag] = 0;
    CDbGeoSlope s;
    ASSERT_EQ(readInto(s, bytes), Ncad::eOk);
    ASSERT_TRUE(s.samples().empty());
    EXPECT_EQ(s.worldDraw(&draw), 1);
    ASSERT_EQ(geometry.calls, 1);
    ASSERT_EQ(geometry.corners.size(), 36u);
    ASSERT_EQ(geometry.faceValues.size(), 36u); // one value per corner
    EXPECT_EQ(geometry.stripSizes, (std::vector<int32_t>{4, 4, 4}));

    // Strip j covers cells 2j and 2j + 1: its box runs over x 2j..2j+2 and
    // y 0.1 (2j)^2 .. 2 + 0.1 (2j+2)^2.
    std::vector<std::array<double, 3>> samples;
    const double value[3] = {1, 5, 2};
    for (int j = 0; j < 3; ++j) {
        const double x0 = 2.0 * j, x1 = 2.0 * j + 2;
        samples.push_back({(x0 + x1) / 2, (0.1 * x0 * x0 + 2 + 0.1 * x1 * x1) / 2, value[j]});
    }
    bool blended = false;
    for (size_t k = 0; k < geometry.corners.size(); ++k) {
        const QnGePoint& c = geometry.corners[k];
        const double want = std::min(5.0, std::max(1.0, krigedByHand(samples, c.x, c.y)));
        EXPECT_NEAR(geometry.faceValues[k], want, 1e-9) << k;
        blended = blended || (want != 1 && want != 5 && want != 2);
    }
    EXPECT_TRUE(blended);
    // The legend still runs over the index's values.
    EXPECT_EQ(s.valueMaximum(), 5.0);
    EXPECT_EQ(s.valueMinimum(), 1.0);

    // Another index: its own values are kriged, not the samples' first index.
    geometry.calls = 0;
    s.SetCurIndex(L"B");
    EXPECT_EQ(s.worldDraw(&draw), 1);
    ASSERT_EQ(geometry.calls, 1);
    EXPECT_EQ(geometry.faceValues, std::vector<double>(36, 9.0));

    // With per-strip values on, the same surface takes one value per face.
    geometry.calls = 0;
    EXPECT_EQ(source.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.faceValues, (std::vector<double>{1, 1, 1, 1, 5, 5, 5, 5, 2, 2, 2, 2}));
}

} // namespace
