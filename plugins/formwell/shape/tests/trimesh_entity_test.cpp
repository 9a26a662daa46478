// The triangle-mesh and multi-mesh entities: data setters, render modes,
// drawing through a recording world geometry, stream round trips of the
// current version and hand-made older records, and hostile records refused.
#include "DbHostApplicationServices.h"
#include "FormwellModule.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "QnEntityGraphInfo.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxFramework.h"
#include "VyMulSpTriMesh.h"
#include "VySpTriMesh.h"
#include "orv_fake_draw.h"
#include "formwell_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Records the mesh operations of the world geometry with their sizes.
class RecordingGeometry : public FakeWorldGeometry {
public:
    // The four numbers are points, flat indices, render mode and value count, so "TriMesh 4 6 5 4"
    // means two triangles over four points, drawn in mode 5 with one value per point.
    int TriMesh(const QnGePoint*, int32_t points, const int32_t*, int32_t indices, int32_t mode,
                const double*, int32_t values) override
    {
        meshCalls.push_back("TriMesh " + std::to_string(points) + " " + std::to_string(indices) +
                            " " + std::to_string(mode) + " " + std::to_string(values));
        return 1;
    }
    int texturedTriMesh(const QnGePoint*, int32_t points, const QnGePoint2d*, const int32_t*,
                        int32_t indices, double scale, const VyDbCmColor&) override
    {
        meshCalls.push_back("texturedTriMesh " + std::to_string(points) + " " +
                            std::to_string(indices) + " " +
                            std::to_string(static_cast<int>(scale)));
        return 1;
    }
    // The first loop entry is recorded as well, which is the length of the first polyline; with no
    // loops -1 stands in its place and the array is not touched. The result 7 differs from the 1
    // of the other calls, so a test can tell that worldDraw passed this value on.
    int delaunayMesh(const QnGePoint*, int32_t points, const int32_t* loops, int32_t loopCount,
                     const VyDbCmColor&, int32_t wireframe) override
    {
        meshCalls.push_back(
            "delaunayMesh " + std::to_string(points) + " " + std::to_string(loopCount) + " " +
            std::to_string(loopCount > 0 ? loops[0] : -1) + " " + std::to_string(wireframe));
        return 7;
    }
    int delaunayTriangulate(const QnGePoint*, int32_t points, const VyDbCmColor&,
                            int32_t wireframe) override
    {
        meshCalls.push_back("delaunayTriangulate " + std::to_string(points) + " " +
                            std::to_string(wireframe));
        return 1;
    }
    // Null text is recorded as empty, because a std::string must not be built from a null pointer.
    // The call then goes on to the base class, so whatever that does with the text still happens.
    int autoTransformText(const QnGePoint& p, const char* text, VyDbCmColor c, double size,
                          int alignment, bool autoScale, const char* font, float lo,
                          float hi) override
    {
        meshCalls.push_back(std::string("autoTransformText ") + (text ? text : ""));
        return FakeWorldGeometry::autoTransformText(p, text, c, size, alignment, autoScale, font,
                                                    lo, hi);
    }
    // Entries stay in call order and are not cleared between draws, so a comparison must account
    // for each draw made since the fixture was built.
    std::vector<std::string> meshCalls;
};

// Packs red into the low byte and blue into the third: red 0x56, green 0x34 and blue 0x12 give
// 0x123456. A plain 0x0000FF is therefore red, not blue.
unsigned long rgbOf(const VyDbCmColor& c)
{
    return c.red() | (static_cast<unsigned long>(c.green()) << 8) |
           (static_cast<unsigned long>(c.blue()) << 16);
}

// GoogleTest builds a new fixture for each test, so the recorded calls start out empty. The draw
// object holds bare pointers to the geometry and traits members, which live as long as it does.
class TriMeshEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
        draw.geo = &geometry;
        draw.traits = &traits;
    }
    // Runs after the test body has returned, so meshes that are locals of the test are destroyed
    // while the module is still loaded.
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }

    // A square of two triangles.
    static void fill(VySpTriMesh& m)
    {
        // The heights are 0, 0, 1, 1, so the square is tilted. The assembly test relies on this
        // range and on its centre at 0.5.
        WqArray<QnGePoint> pts;
        pts.append(QnGePoint(0, 0, 0));
        pts.append(QnGePoint(1, 0, 0));
        pts.append(QnGePoint(1, 1, 1));
        pts.append(QnGePoint(0, 1, 1));
        m.PointArray(pts);
        WqArray<int> idx;
        // Seven indices are given on purpose: two triangles use six, and the trailing 1 completes
        // none, so the setter has to drop it.
        for (int k : {0, 1, 2, 0, 2, 3, 1})
            idx.append(k);
        m.FaceIndexArray(idx);
    }

    RecordingGeometry geometry;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
};

TEST_F(TriMeshEntityTest, DataSettersAndGetters)
{
    VySpTriMesh m;
    fill(m);
    // This counts triangles, while GetFaceIndexArray below is flat with three entries per
    // triangle: 2 against 6.
    EXPECT_EQ(m.GetFaceIndexCount(), 2);
    WqArray<int32_t>& flat = m.GetFaceIndexArray();
    ASSERT_EQ(flat.length(), 6);
    EXPECT_EQ(flat[5], 3);
    EXPECT_EQ(m.FaceIndexArray().length(), 2); // drawn faces follow
    // An index outside the range gives null instead of reading past the array; with four points, 4
    // is the first one past the end.
    EXPECT_EQ(m.PointByIndex(-1), nullptr);
    EXPECT_EQ(m.PointByIndex(4), nullptr);
    EXPECT_EQ(m.PointByIndex(3)->y, 1.0);

    CGeDataTriMesh record;
    for (double x : {0.0, 1.0, 2.0})
        record.points.append(new CGeDataPoint3D{x, 0.0, 0.0});
    record.points.append(new CGeDataPoint3D{0.0, 0.0, 1.0});
    record.indexes.append(new CGeDataIndex3{0, 1, 2});
    record.indexes.append(new CGeDataIndex3{1, 1, 3}); // two equal indices: left out
    VySpTriMesh fromRecord(record, true);
    EXPECT_EQ(fromRecord.GetFaceIndexCount(), 1);
    EXPECT_EQ(fromRecord.FaceIndexArray().length(), 1);
    CGeDataTriMesh back;
    EXPECT_TRUE(fromRecord.GetGeDataTriMesh(back));
    // The fourth point was used by the dropped triangle alone, yet it stays. Removing points would
    // shift the positions that the remaining indices refer to.
    EXPECT_EQ(back.points.length(), 4);
    EXPECT_EQ(back.indexes.length(), 1);

    // One normal per point gives every drawn face a normal triple; no
    // normals leave no triple pointing into them.
    WqArray<QnGePoint> normals;
    for (int i = 0; i < 4; ++i)
        normals.append(QnGePoint(0, 0, 1));
    m.NormalIndexArray(normals);
    EXPECT_EQ(m.NormalArray().length(), 4);
    EXPECT_EQ(m.NormalIndexArray().length(), 2);
    m.NormalIndexArray(WqArray<QnGePoint>());
    EXPECT_EQ(m.NormalArray().length(), 0);
    EXPECT_EQ(m.NormalIndexArray().length(), 0);

    // The path keeps whole GBK characters within 252 bytes.
    std::string longPath(251, 'a');
    longPath += "\xd6\xd0"; // one two-byte character across the limit
    m.ImagePath(longPath.c_str());
    // 251 bytes plus a two-byte character make 253, one over the limit. Cutting at 252 would leave
    // half a character, so the whole character goes and 251 bytes remain.
    EXPECT_EQ(std::strlen(m.ImagePath()), 251u);

    // Copies own their data.
    VySpTriMesh copy(m);
    EXPECT_EQ(copy.GetPoint3dCount(), 4);
    // Different addresses show that the points were duplicated, so the two meshes can be changed
    // and destroyed independently.
    EXPECT_NE(copy.PointByIndex(0), m.PointByIndex(0));
    EXPECT_STREQ(copy.ImagePath(), m.ImagePath());
}

TEST_F(TriMeshEntityTest, LargeRecordsKeepEveryPointAndTriangleInPlace)
{
    // More points and triangles than are made at one go, with null points
    // (kept as null places) and null or degenerate triangles (left out)
    // scattered through them.
    CGeDataTriMesh record;
    const int points = 10001;
    // Null points fall at 7, 1007 and so on up to 9007, ten in all.
    for (int i = 0; i < points; ++i)
        record.points.append(i % 1000 == 7 ? nullptr
                                           : new CGeDataPoint3D{double(i), -double(i), 0.5});
    int kept = 0;
    for (int t = 0; t < 9000; ++t) {
        // 4500 leaves 6 when divided by 7, so the null triangle does not coincide with a
        // degenerate one and the two cases are counted apart.
        if (t == 4500) {
            record.indexes.append(nullptr);
            continue;
        }
        const bool degenerate = t % 7 == 3;
        record.indexes.append(new CGeDataIndex3{t, degenerate ? t : t + 1, t + 2});
        // Of 9000 entries, one is null and 1286 are degenerate (3, 10, 17 and so on), which leaves
        // 7713.
        kept += degenerate ? 0 : 1;
    }
    // The same record is read again by ResetData at the end of the test, so building a mesh from
    // it must leave its contents usable.
    VySpTriMesh mesh(record, true);
    ASSERT_EQ(mesh.GetPoint3dCount(), points);
    for (int i = 0; i < points; ++i) {
        const QnGePoint* p = mesh.PointByIndex(i);
        if (i % 1000 == 7) {
            ASSERT_EQ(p, nullptr) << i;
        } else {
            ASSERT_NE(p, nullptr) << i;
            ASSERT_EQ(p->x, double(i));
            ASSERT_EQ(p->y, -double(i));
        }
    }
    // Triangles with a corner on a null point still count: triangle 5 uses points 5, 6 and 7, and
    // 7 is null. Just null triangles and those with equal indices are left out.
    ASSERT_EQ(mesh.GetFaceIndexCount(), kept);
    const auto& drawn = mesh.FaceIndexArray();
    ASSERT_EQ(drawn.length(), kept);
    // k walks the mesh's triangles and t the record's. Order is kept and gaps close up, so record
    // triangles 0, 1, 2, 4 land in slots 0, 1, 2, 3.
    int k = 0;
    for (int t = 0; t < 9000; ++t) {
        if (t == 4500 || t % 7 == 3)
            continue;
        ASSERT_EQ(drawn[k]->a, t);
        ASSERT_EQ(drawn[k]->b, t + 1);
        ASSERT_EQ(drawn[k]->c, t + 2);
        ++k;
    }
    // Normals set by value and through pointers (null ones kept as null
    // places) land in order across batches, and every drawn face gets its
    // corners' normals; setting them again replaces them.
    WqArray<QnGePoint> byValue;
    WqArray<QnGePoint*> byPointer;
    for (int i = 0; i < points; ++i)
        byValue.append(QnGePoint(0.0, double(i), 1.0));
    // The pointers refer to elements of byValue, so that array is filled completely first; growing
    // it later could move them. The step of 999 puts the null normals at other places than the
    // null points.
    for (int i = 0; i < points; ++i)
        byPointer.append(i % 999 == 5 ? nullptr : &byValue[i]);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            mesh.NormalIndexArray(byValue);
        else
            mesh.NormalIndexArray(byPointer);
        const auto& normals = mesh.NormalArray();
        // On the second pass the length is still the point count and not twice that, which shows
        // that the new normals replace the old ones instead of being appended.
        ASSERT_EQ(normals.length(), points);
        for (int i = 0; i < points; ++i) {
            if (pass == 1 && i % 999 == 5) {
                ASSERT_EQ(normals[i], nullptr) << i;
                continue;
            }
            ASSERT_NE(normals[i], nullptr) << i;
            ASSERT_EQ(normals[i]->y, double(i)) << i;
        }
        const auto& triples = mesh.NormalIndexArray();
        ASSERT_EQ(triples.length(), kept);
        for (int t = 0; t < kept; ++t) {
            ASSERT_NE(triples[t], drawn[t]) << t; // a triple of its own
            ASSERT_EQ(triples[t]->a, drawn[t]->a) << t;
            ASSERT_EQ(triples[t]->b, drawn[t]->b) << t;
            ASSERT_EQ(triples[t]->c, drawn[t]->c) << t;
        }
    }
    // Copies own their data, and making the data again frees the old.
    VySpTriMesh copy(mesh);
    EXPECT_EQ(copy.GetPoint3dCount(), points);
    EXPECT_NE(copy.PointByIndex(1), mesh.PointByIndex(1));
    mesh.ResetData(record, true);
    // The count equals that of a single build, so the earlier triangles are gone and the record
    // gave the same result a second time.
    EXPECT_EQ(mesh.GetFaceIndexCount(), kept);
}

TEST_F(TriMeshEntityTest, RenderModesCallTheirWorldGeometry)
{
    VySpTriMesh m;
    fill(m);
    m.TextureScale(40.0);
    EXPECT_EQ(m.worldDraw(&draw), 1);
    WqArray<double> values;
    for (double v : {1.0, 2.0, 3.0, 4.0})
        values.append(v);
    // The four values reach the world geometry as the last number of the "TriMesh" entry, next to
    // the mode.
    m.SwitchMode(static_cast<RenderEntityMode>(5), values, DbObjectId(), 0);
    m.worldDraw(&draw);
    m.SwitchMode(static_cast<RenderEntityMode>(4), values, DbObjectId(), 0);
    // Mode 4 makes the mesh white although the colour argument is 0, whereas mode 3 below takes
    // the colour it is given.
    EXPECT_EQ(rgbOf(m.color()), 0xFFFFFFul);
    m.SwitchMode(static_cast<RenderEntityMode>(3), values, DbObjectId(), 0x123456);
    EXPECT_EQ(rgbOf(m.color()), 0x123456ul);

    // Points only: Delaunay of the points; with edge pairs but no faces:
    // nothing; with a constraint polyline: the constrained mesh, no label.
    VySpTriMesh points;
    // The points (0,0), (1,1) and (2,4) lie on a curve rather than a line, so they do span a
    // triangle.
    WqArray<QnGePoint> pts;
    for (double x : {0.0, 1.0, 2.0})
        pts.append(QnGePoint(x, x * x, 0));
    points.PointArray(pts);
    // The line mode reaches the meshes the graphics module triangulates.
    points.IsLineMode(1);
    points.worldDraw(&draw);
    WqArray<int> pairs;
    pairs.append(0);
    pairs.append(1);
    points.PointIndexArray(pairs);
    // This draw leaves no entry in the expected list: edge pairs switch off the triangulation of
    // the bare points, and without faces there is nothing else to draw.
    points.worldDraw(&draw);
    QnGePoint a(0, 0, 0), b(2, 0, 0);
    WqArray<QnGePoint*> line;
    line.append(&a);
    line.append(&b);
    points.ConstraintEdge(line);
    points.SetEntLable(L"label", QnGePoint(), 0, true, 2.0, 5, L"", false, 0, 1);
    // The recorded call is "delaunayMesh 5 1 2 1": three own points plus two from the polyline,
    // one loop of length 2, and line mode 1. The 7 is the fake's result handed through.
    EXPECT_EQ(points.worldDraw(&draw), 7);
    VySpTriMesh empty;
    EXPECT_EQ(empty.worldDraw(&draw), 0);
    m.SetEntLable(L"body", QnGePoint(), 0, true, 2.0, 5, L"", false, 0, 1);
    // After mode 3 the mesh draws textured again, and its label follows the mesh. The label set on
    // the point mesh above must not appear in the list.
    m.worldDraw(&draw);

    // Seven draws give six entries: the one with edge pairs and the one of the empty mesh add
    // none, and the last draw adds two.
    EXPECT_EQ(geometry.meshCalls,
              (std::vector<std::string>{"texturedTriMesh 4 6 40", "TriMesh 4 6 5 4",
                                        "delaunayTriangulate 3 1", "delaunayMesh 5 1 2 1",
                                        "texturedTriMesh 4 6 40", "autoTransformText body"}));
}

TEST_F(TriMeshEntityTest, AssemblyRaisesAndRestores)
{
    VySpTriMesh m;
    fill(m); // z from 0 to 1, centre 0.5
    m.SetAssemblyeMode(1, 1, QnGePoint(0, 0, -1));
    m.worldDraw(&draw);
    EXPECT_DOUBLE_EQ(m.assemblyOffsetZ, 2.25);
    // The raise changes the stored points themselves: point 0 started at z 0 and now holds the
    // full offset.
    EXPECT_DOUBLE_EQ(m.PointByIndex(0)->z, 2.25);
    m.SetAssemblyeMode(1, 0, QnGePoint());
    m.worldDraw(&draw);
    EXPECT_DOUBLE_EQ(m.assemblyOffsetZ, 0.0);
    // Switching the raise off takes the offset out of the points again. Point 2 is back at its
    // original 1, so repeated switching does not make the mesh drift.
    EXPECT_DOUBLE_EQ(m.PointByIndex(2)->z, 1.0);
}

// Writes the shape-symbol part of a fresh mesh, then `own` after it.
ByteVector handMade(const std::function<void(QnDbFiler&)>& own)
{
    VySpTriMesh plain;
    QnDbFileMemFiler f;
    // The qualified call bypasses the mesh's own override and writes the base part alone. Since
    // `own` continues on the same filer, its first value lands directly behind that part, where
    // the mesh expects its version.
    plain.VyShapeSymbol::fileOutFields(&f);
    own(f);
    return memFilerBytes(f);
}

void oldTail(QnDbFiler& f, int version)
{
    // Path and scale, then the two ignored words of versions 4 and 5.
    f.writeString(L"tex.png");
    f.writeDouble(40.0);
    // Versions 6 and 7 end directly after the scale, so the caller must pass the same version that
    // it wrote at the head of the record.
    if (version == 4 || version == 5) {
        f.writeUInt16(0);
        f.writeUInt16(0);
    }
}

// Builds one small triangle record in the layout of versions 1 to 5. Version 2 adds normals,
// version 3 widens counts and indices from 16 to 32 bits, and version 5 drops points, normals,
// triangles and pairs. A badIndex of 0 means the valid third index 2; another value replaces it,
// so 3 points just past the three points.
ByteVector oldRecord(int version, uint32_t badIndex = 0)
{
    return handMade([&](QnDbFiler& f) {
        const bool wide = version >= 3;
        auto count = [&](uint32_t n) { wide ? f.writeUInt32(n) : f.writeUInt16(uint16_t(n)); };
        f.writeInt16(int16_t(version));
        if (version <= 4) {
            count(3);
            for (double x : {0.0, 1.0, 0.0})
                f.writePoint3d(QnGePoint(x, x == 0.0 ? 0.0 : 0.0, 0.0));
            if (version >= 2) {
                count(3);
                for (int i = 0; i < 3; ++i)
                    f.writePoint3d(QnGePoint(0, 0, 1));
            }
            // One triangle: its count, then the corners 0, 1 and 2 in the same width as the count.
            count(1);
            count(0);
            count(1);
            count(badIndex ? badIndex : 2);
        }
        f.writeUInt16(1); // line mode
        if (version <= 4) {
            // The number of pairs stays 16 bits wide in these versions, while the two indices
            // after it follow the wide rule.
            f.writeUInt16(1); // one pair
            count(0);
            count(1);
        }
        if (version <= 5) {
            // Here too the count keeps 16 bits, and the three indices take 32 bits from version 3
            // on.
            f.writeUInt16(1); // one edge triple
            for (int k = 0; k < 3; ++k)
                (wide || version == 5) ? f.writeUInt32(uint32_t(k)) : f.writeUInt16(uint16_t(k));
            f.writeUInt16(1); // one constraint polyline of two points
            f.writeUInt16(2);
            f.writePoint3d(QnGePoint(0, 0, 0));
            f.writePoint3d(QnGePoint(5, 5, 5));
        }
        oldTail(f, version);
    });
}

TEST_F(TriMeshEntityTest, CurrentRecordRoundTripsWithConstraintsAndOffset)
{
    VySpTriMesh m;
    fill(m);
    m.IsLineMode(1);
    // In memory the path is GBK bytes, but the record holds wide text: these four bytes are the
    // two characters U+5730 and U+5C42 expected in the hand-made tail below.
    m.ImagePath("\xb5\xd8\xb2\xe3.png"); // GBK text
    m.TextureScale(40.0);
    QnGePoint a(1, 2, 3), b(4, 5, 6);
    WqArray<QnGePoint*> line;
    line.append(&a);
    line.append(&b);
    m.ConstraintEdge(line);
    m.SetAssemblyeMode(1, 1, QnGePoint(0, 0, 0));
    // Drawn before streaming so that the assembly state set above is applied to the mesh that gets
    // written.
    m.worldDraw(&draw);
    const ByteVector bytes = streamOf(m);

    VySpTriMesh back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.IsLineMode(), 1);
    EXPECT_STREQ(back.ImagePath(), "\xb5\xd8\xb2\xe3.png");
    EXPECT_EQ(back.TextureScale(), 40.0);
    ASSERT_EQ(back.ConstraintEdges().length(), 1);
    EXPECT_EQ((*back.ConstraintEdges()[0])[1]->z, 6.0);
    EXPECT_DOUBLE_EQ(back.assemblyOffsetZ, m.assemblyOffsetZ);
    EXPECT_EQ(back.GetPoint3dCount(), 4);
    // Writing the mesh that was read gives identical bytes, so neither the polylines nor the
    // offset is lost or doubled on the way.
    EXPECT_EQ(streamOf(back), bytes);
    // The extended data carries the extras within the stream alone; once read, it is no longer
    // found on the entity.
    EXPECT_EQ(back.xData(L"FormwellRecord"), nullptr);

    // The record is version 6's layout (line mode, path, scale, nothing
    // after); the polylines and the offset travel in the base part's
    // extended data.
    QnDbFileMemFiler own;
    own.writeInt16(6);
    own.writeUInt16(1);
    own.writeString(L"\u5730\u5c42.png");
    own.writeDouble(40.0);
    const ByteVector tail = memFilerBytes(own);
    const ByteVector base = basePart(m);
    ASSERT_EQ(bytes.size(), base.size() + tail.size());
    EXPECT_EQ(ByteVector(bytes.begin() + base.size(), bytes.end()), tail);
    QnDbFileMemFiler plain;
    m.VyShapeSymbol::fileOutFields(&plain);
    // The plain base part lacks the polylines and the offset, so the streamed one must be longer
    // than it.
    EXPECT_GT(base.size(), memFilerBytes(plain).size());

    // Version 7 (written before) filed them in the record.
    const ByteVector v7 = handMade([&](QnDbFiler& f) {
        f.writeInt16(7);
        f.writeUInt16(2);
        oldTail(f, 7);
        // Behind the scale, version 7 holds a 32-bit polyline count, then per polyline a 32-bit
        // point count and the points, and last the offset.
        f.writeUInt32(1);
        f.writeUInt32(2);
        f.writePoint3d(QnGePoint(7, 8, 9));
        f.writePoint3d(QnGePoint(1, 1, 1));
        f.writeDouble(1.5);
    });
    VySpTriMesh seven;
    ASSERT_EQ(readInto(seven, v7), Ncad::eOk);
    EXPECT_EQ(seven.IsLineMode(), 2);
    ASSERT_EQ(seven.ConstraintEdges().length(), 1);
    EXPECT_EQ((*seven.ConstraintEdges()[0])[0]->y, 8.0);
    EXPECT_EQ(seven.assemblyOffsetZ, 1.5);
    // Writing a mesh that came from version 7 uses the current layout, so its polyline and offset
    // have to survive the move into the extended data.
    VySpTriMesh sevenAgain;
    ASSERT_EQ(readInto(sevenAgain, streamOf(seven)), Ncad::eOk);
    EXPECT_EQ(sevenAgain.assemblyOffsetZ, 1.5);
    EXPECT_EQ(sevenAgain.ConstraintEdges().length(), 1);

    // A record of version 6: line mode, path and scale only.
    const ByteVector v6 = handMade([](QnDbFiler& f) {
        f.writeInt16(6);
        f.writeUInt16(3);
        oldTail(f, 6);
    });
    VySpTriMesh six;
    ASSERT_EQ(readInto(six, v6), Ncad::eOk);
    EXPECT_EQ(six.IsLineMode(), 3);
    EXPECT_STREQ(six.ImagePath(), "tex.png");
    EXPECT_EQ(six.ConstraintEdges().length(), 0);
}

TEST_F(TriMeshEntityTest, OlderRecordsReadAsTheyWereWritten)
{
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        VySpTriMesh m;
        ASSERT_EQ(readInto(m, oldRecord(version)), Ncad::eOk);
        EXPECT_EQ(m.IsLineMode(), 1);
        EXPECT_STREQ(m.ImagePath(), "tex.png");
        EXPECT_EQ(m.TextureScale(), 40.0);
        EXPECT_EQ(m.EdgeIndexArray().length(), 1);
        ASSERT_EQ(m.ConstraintEdges().length(), 1);
        EXPECT_EQ((*m.ConstraintEdges()[0])[1]->x, 5.0);
        // Version 5 records hold no points or triangles, so these checks stop at version 4;
        // normals exist from version 2.
        if (version <= 4) {
            EXPECT_EQ(m.GetPoint3dCount(), 3);
            EXPECT_EQ(m.GetFaceIndexCount(), 1);
            EXPECT_EQ(m.PointIndexArray().length(), 1);
            EXPECT_EQ(m.NormalArray().length(), version >= 2 ? 3 : 0);
            EXPECT_EQ(m.FaceIndexArray().length(), 1);
        }
    }
}

TEST_F(TriMeshEntityTest, HostileRecordsAreRefusedAndChangeNothing)
{
    VySpTriMesh m;
    fill(m);
    // The path acts as a marker: a reader that stored values before checking the whole record
    // would overwrite it with "tex.png".
    m.ImagePath("keep");
    // An index equal to the point count, in every version that has triangles.
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        EXPECT_EQ(readInto(m, oldRecord(version, 3)), Ncad::eInvalidInput);
        EXPECT_STREQ(m.ImagePath(), "keep");
    }
    // Newer version, truncated records, an over-long path.
    ByteVector newer = streamOf(m);
    const ByteVector base = handMade([](QnDbFiler&) {});
    // The version word begins right after the base part. The plain base length fits here because
    // this mesh has no polylines or offset that would lengthen its own.
    newer[base.size()] = 8;
    EXPECT_EQ(readInto(m, newer), Ncad::eMakeMeProxy);
    const ByteVector whole = oldRecord(3);
    // The cuts begin behind the two-byte version and advance by 7, a step that matches no field
    // size, so they fall between fields as well as inside them.
    for (size_t cut = base.size() + 2; cut < whole.size(); cut += 7) {
        VySpTriMesh t;
        t.ImagePath("keep");
        EXPECT_NE(readInto(t, ByteVector(whole.begin(), whole.begin() + cut)), Ncad::eOk);
        EXPECT_STREQ(t.ImagePath(), "keep");
    }
    const ByteVector longPath = handMade([](QnDbFiler& f) {
        f.writeInt16(6);
        f.writeUInt16(0);
        f.writeString(std::wstring(300, L'x').c_str());
        f.writeDouble(1.0);
    });
    EXPECT_NE(readInto(m, longPath), Ncad::eOk);
    EXPECT_STREQ(m.ImagePath(), "keep");
    // A count far beyond the record ends with the record.
    const ByteVector huge = handMade([](QnDbFiler& f) {
        f.writeInt16(3);
        f.writeUInt32(0xFFFFFFFFu);
    });
    EXPECT_NE(readInto(m, huge), Ncad::eOk);
    EXPECT_STREQ(m.ImagePath(), "keep");
}

TEST_F(TriMeshEntityTest, MultiMeshOwnsDrawsFilesAndColoursItsMeshes)
{
    VyMulSpTriMesh multi;
    // With no meshes the multi-mesh still returns 1, unlike an empty single mesh, which returns 0.
    EXPECT_EQ(multi.worldDraw(&draw), 1);
    EXPECT_TRUE(geometry.meshCalls.empty());
    VySpTriMesh* parts[3];
    for (VySpTriMesh*& p : parts) {
        p = new VySpTriMesh();
        fill(*p);
        // Adding hands the mesh over to the multi-mesh, so the test deletes just the one it takes
        // out again.
        multi.AddTriMesh(p);
    }
    multi.AddTriMesh(nullptr);
    EXPECT_EQ(multi.GetSubNum(), 3);
    EXPECT_EQ(multi.GetSubMesh(3), nullptr);
    EXPECT_EQ(multi.GetSubMesh(-1), nullptr);
    parts[1]->TextureScale(7.0);
    // Removing gives ownership back to the caller and closes the gap: the former mesh 2 is now
    // mesh 1.
    multi.RemoveTriMesh(1);
    EXPECT_EQ(multi.GetSubNum(), 2);
    EXPECT_EQ(parts[1]->TextureScale(), 7.0); // still the caller's
    delete parts[1];
    multi.worldDraw(&draw);
    EXPECT_EQ(geometry.meshCalls.size(), 2u);
    const unsigned long red = 0x0000FF;
    multi.setColor(red, 1);
    EXPECT_EQ(rgbOf(multi.GetSubMesh(0)->color()), red);
    EXPECT_EQ(rgbOf(multi.color()), red);
    WqArray<QnDbEntity*> ents;
    // The null placed first shows that GetSubEnts appends to what is there: one old entry plus two
    // meshes make 3, with parts[2] last.
    ents.append(nullptr);
    multi.GetSubEnts(&ents);
    ASSERT_EQ(ents.length(), 3);
    EXPECT_EQ(ents[2], parts[2]);

    VySpTriMesh notMulti;
    EXPECT_FALSE(multi.appendEntptrArrToDbDealMaterial(&notMulti, nullptr, nullptr));

    const ByteVector bytes = streamOf(multi);
    VyMulSpTriMesh back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.GetSubNum(), 2);
    EXPECT_EQ(streamOf(back), bytes);
    VyMulSpTriMesh copy(multi);
    EXPECT_EQ(copy.GetSubNum(), 2);
    EXPECT_NE(copy.GetSubMesh(0), multi.GetSubMesh(0));

    // A failed sub record leaves the list whole, with no empty slot.
    ByteVector cut(bytes.begin(), bytes.end() - 5);
    // The target already holds two meshes, and the missing five bytes break the last sub record.
    // The read reports the failure, yet two usable entries must remain.
    EXPECT_NE(readInto(back, cut), Ncad::eOk);
    EXPECT_EQ(back.GetSubNum(), 2);
    EXPECT_NE(back.GetSubMesh(1), nullptr);
    ByteVector newer = bytes;
    const ByteVector base = streamOf(VyMulSpTriMesh());
    // The stream of an empty multi-mesh ends with a two-byte version and a four-byte count, so the
    // version starts six bytes before its end, and at the same place in the filled one.
    newer[base.size() - 6] = 3; // version after the base part
    EXPECT_EQ(readInto(back, newer), Ncad::eMakeMeProxy);
}

// Two meshes handed to one graph-information record: each becomes one
// sub-geometry with its faces, points and matrix.
TEST_F(TriMeshEntityTest, MeshesAppendThemselvesToTheGraphInformation)
{
    VySpTriMesh first, second;
    fill(first);
    fill(second);
    QnGeMatrix placed;
    placed.setTranslation(QnGeVector(5, 0, 0));
    second.SetVyDbEntityMartix(placed);
    QnEntityGraphInfo info;
    // A null target is ignored; the count of 2 below comes from the other two calls.
    first.DealThisDataToEntInfo(nullptr);
    first.DealThisDataToEntInfo(&info);
    second.DealThisDataToEntInfo(&info);
    EXPECT_EQ(info.GetSubNumGeo(), 2);
    EXPECT_EQ(info.indexCounts.length(), 2);
    EXPECT_EQ(info.indexCounts[1], 6);
    EXPECT_EQ(info.vertexCounts[1], 4);
    WqArray<int> list;
    // The getters by number count from 1, while the arrays above are indexed from 0, so 2 here is
    // the same mesh as indexCounts[1].
    info.GetGeoVertexIndexListbyNum(2, list);
    ASSERT_EQ(list.length(), 6);
    // Indices stay local to their mesh: the last one is 3 and is not shifted by the four points of
    // the first mesh.
    EXPECT_EQ(list[5], 3);
    WqArray<QnGePoint> points;
    info.GetGeoPointsArrbyNum(2, points);
    ASSERT_EQ(points.length(), 4);
    EXPECT_EQ(points[2].z, 1.0);
    QnGeMatrix m;
    info.GetGeoMatrixArrbyNum(2, m);
    EXPECT_EQ(m.translation().x, 5.0);
    // The record's own flat mesh: three corners per triangle.
    info.CreateMesh();
    WqArray<QnGePoint> mesh;
    info.GetMesh(mesh);
    EXPECT_EQ(mesh.length(), 12);
}

// Texture image and coordinates through the material-texture record of a
// working database.
class TextureDocument : public VyDbDocumentLink {
public:
    // Hands out the same lock on each call; being recursive, it can be taken again by a thread
    // that already holds it.
    std::recursive_mutex* currentClientLock() override { return &lock; }
    void resetCurrentClient() override {}
    std::recursive_mutex lock;
};

TEST_F(TriMeshEntityTest, TextureImageAndCoordinatesGoThroughTheMaterialRecord)
{
    // Without the sample image the test is skipped rather than failed, since it depends on files
    // outside the source tree.
    if (access("/usr/share/assimp/models/3DS/test.png", R_OK) != 0)
        GTEST_SKIP() << "the sample images of assimp-testmodels are not installed";
    VySpTriMesh m;
    fill(m);
    CString path(L"/usr/share/assimp/models/3DS/test.png");
    // No working database: nothing changes.
    m.ResetImagePath(path, 40.0);
    EXPECT_EQ(m.TextureScale(), 0.0);
    EXPECT_TRUE(m.MaterialTextureTableRecordId().isNull());

    TextureDocument document;
    // The link is in place before the database is created, and the previous one is kept so that it
    // can be put back at the end.
    VyDbDocumentLink* previous = vydbSetDocumentLink(&document);
    auto* db = new VyDbDatabase(true);
    dbHostApplicationServices()->setWorkingDatabase(db);

    WqArray<QnGePoint2d> coords;
    coords.append(QnGePoint2d(0.25, 0.5));
    EXPECT_FALSE(m.SetCoords(coords)); // no record yet
    m.ResetImagePath(path, 40.0);
    EXPECT_EQ(m.TextureScale(), 40.0);
    ASSERT_FALSE(m.MaterialTextureTableRecordId().isNull());
    // SetCoords returns false with a record just as it did without one, so the result does not
    // tell whether the coordinates were stored. Reading them back does.
    EXPECT_FALSE(m.SetCoords(coords));
    WqArray<QnGePoint2d> back;
    // The dummy entry shows that GetCoords replaces the array's contents: the length stays 1 and
    // (9, 9) is gone, even though the call returns false.
    back.append(QnGePoint2d(9, 9));
    EXPECT_FALSE(m.GetCoords(back));
    ASSERT_EQ(back.length(), 1);
    EXPECT_EQ(back[0].x, 0.25);
    EXPECT_EQ(back[0].y, 0.5);
    // A second image reuses the record and its unit 0.
    const DbObjectId record = m.MaterialTextureTableRecordId();
    CString other(L"/usr/share/assimp/models/3DS/IMAGE1.jpg");
    m.ResetImagePath(other, 20.0);
    EXPECT_EQ(m.MaterialTextureTableRecordId(), record);
    EXPECT_EQ(m.TextureScale(), 20.0);

    // The working database is cleared before the delete so that the services keep no pointer to a
    // freed object. The document link goes last, because it must still be there while the database
    // is destroyed.
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    vydbSetDocumentLink(previous);
}

} // namespace
