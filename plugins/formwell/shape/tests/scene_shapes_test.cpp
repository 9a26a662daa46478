// Faces, lights, labels, clip boxes, sign bases and eye points: drawing
// through a recording world geometry, records written field by field, the
// older versions, and hostile records.
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "QnDbExtents.h"
#include "QnGeMatrix.h"
#include "formwell_test_support.h"
#include "shape_recording_geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

// Gtest builds one fixture per test, so the recording, its extras and the next light number start
// afresh each time. Within a test the recording keeps growing until the test clears it.
class SceneShapesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The object model has to be up before the module gets its load message. Teardown sends
        // the matching unload message, so the next test loads the module again.
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
        draw.geo = &geometry;
        draw.traits = &traits;
    }
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }

    // Gives the numbers of the first recorded call with that name. An operation that was not
    // called gives an empty list, so the comparison fails instead of reading through null. Clear
    // geometry.drawn before drawing a second time, or the earlier call is the one found.
    std::vector<double> numbers(const std::string& name) const
    {
        const DrawCall* c = geometry.find(name);
        return c ? c->numbers : std::vector<double>{};
    }

    // draw holds plain pointers to geometry and traits. Declared after them, it is destroyed
    // first, so the pointers stay valid for its whole life.
    ShapeRecordingGeometry geometry;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
};

// Builds the expected bytes: the base part of e, the 16-bit version, then the fields own writes.
// The base part is taken from e itself, so values that travel beside the record are in it too. A
// comparison therefore pins down the class's own fields and leaves the base layout unchecked.
template <class T, class F> ByteVector recordOf(const T& e, int16_t version, F own)
{
    Expected x;
    x.bytes(basePart(e));
    x.f.writeInt16(version);
    own(x.f);
    return x.result();
}

// A record as written before, with nothing kept beside it.
template <class T, class F> ByteVector oldRecordOf(const T& e, int16_t version, F own)
{
    // Differs from recordOf in using plainBasePart. With no value beside the record, a reader has
    // to take it from the record itself or fall back to its default, which is what the tests of
    // older versions rely on.
    Expected x;
    x.bytes(plainBasePart(e));
    x.f.writeInt16(version);
    own(x.f);
    return x.result();
}

// Reads each proper prefix of bytes, from length from up to one byte short of the whole, and wants
// an error and an unchanged target. With a base part of 40 bytes, a total of 100 and from at 41,
// that is lengths 41 to 99, the first ending in the middle of the version number.
template <class T> void expectCutsRefused(const ByteVector& bytes, size_t from)
{
    T pristine;
    // The target is compared through its whole stream, base part included. A record passed in must
    // therefore have a default base part, or a read that failed after the base part would show up
    // as a difference.
    const ByteVector before = streamOf(pristine);
    for (size_t cut = from; cut < bytes.size(); ++cut) {
        // A new target for each cut keeps one failed read from hiding the effect of the next.
        T target;
        EXPECT_NE(readInto(target, ByteVector(bytes.begin(), bytes.begin() + cut)), Ncad::eOk)
            << cut;
        EXPECT_EQ(streamOf(target), before) << cut;
    }
}

// ---- faces ---------------------------------------------------------------------------

TEST_F(SceneShapesTest, RectangularFaceComposesItsImage)
{
    // The face is drawn in three states: window image alone, both images, and base image alone.
    // The face call is present in each of them; the composing calls need the base image and the
    // pasting calls need both.
    VySpRectFace f;
    const QnGePoint corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}};
    f.points(corners);
    // The fractions and the z of 5 are there to be dropped: x 12.9 and y 40.2 must arrive as the
    // whole pixels 12 and 40.
    QnGePoint w1(12.9, 40.2, 5), w3(100, 7, 0);
    WqArray<QnGePoint*> windows;
    windows.append(&w1);
    // A null entry in the middle must be skipped when drawing, so three entries give two pasted
    // images. It still counts in the record.
    windows.append(nullptr);
    windows.append(&w3);
    f.PointArray(windows);
    f.width(512);
    f.height(256);
    f.Image_Window(const_cast<char*>("/img/window.png"));
    // Without a base image only the face is drawn.
    f.worldDraw(&draw);
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"polygonFace"}));
    EXPECT_EQ(geometry.drawn[0].points[2].z, 3.0);

    f.Image_RectFace(const_cast<char*>("/img/wall.jpg"));
    geometry.drawn.clear();
    f.worldDraw(&draw);
    // The order matters here: the sized base image is opened first, the windows are pasted into
    // it, and the face comes last.
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"beginComposedImageSized", "pasteImage",
                                                          "pasteImage", "polygonFace"}));
    EXPECT_EQ(numbers("beginComposedImageSized"), (std::vector<double>{512, 256}));
    // Entry 1 is the first window. 12.9 and 40.2 are cut to 12 and 40, and the third number is the
    // flag, not the point's z of 5.
    EXPECT_EQ(geometry.drawn[1].numbers, (std::vector<double>{12, 40, 0}));
    EXPECT_EQ(geometry.drawn[1].text, "/img/window.png");

    // Base image without a window image: nothing pasted.
    VySpRectFace plain;
    plain.Image_RectFace(const_cast<char*>("/img/wall.jpg"));
    plain.PointArray(windows);
    geometry.drawn.clear();
    plain.worldDraw(&draw);
    EXPECT_EQ(geometry.names(),
              (std::vector<std::string>{"beginComposedImageSized", "polygonFace"}));

    // The record: version 1 with the width unsigned and the height signed
    // in 16 bits; the null window filed as the one before it.
    const ByteVector bytes = streamOf(f);
    EXPECT_EQ(bytes, recordOf(f, 1, [&](QnDbFileMemFiler& x) {
                  // The count is 3 because the null entry is included. Its place is filled by
                  // repeating w1, so count and points agree when the record is read back.
                  x.writeUInt16(3);
                  x.writePoint3d(w1);
                  x.writePoint3d(w1);
                  x.writePoint3d(w3);
                  for (const QnGePoint& p : corners)
                      x.writePoint3d(p);
                  // A fifth point follows the four corners. It was not set here and is filed as
                  // the origin.
                  x.writePoint3d(QnGePoint());
                  x.writeUInt16(512);
                  x.writeInt16(256);
                  x.writeString(L"/img/wall.jpg");
                  x.writeString(L"/img/window.png");
              }));
    VySpRectFace back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(streamOf(back), bytes);
    VySpRectFace copy(back);
    // The copy must hold window points of its own. Shared pointers would tie the lifetime of one
    // face's points to the other face.
    EXPECT_NE(copy.PointArray()->at(0), back.PointArray()->at(0));
    EXPECT_EQ(streamOf(copy), bytes);
    expectCutsRefused<VySpRectFace>(bytes, basePart(f).size() + 1);

    // Sizes beyond those fields travel beside the record and come back;
    // the record holds their low bits.
    VySpRectFace wide;
    // Both values overflow 16 bits. 70000 - 65536 leaves 4464 in the unsigned width field, and
    // -40000 + 65536 leaves 25536 in the signed height field, so the record alone could not give
    // them back.
    wide.width(70000);
    wide.height(-40000);
    const ByteVector wideBytes = streamOf(wide);
    EXPECT_EQ(wideBytes, recordOf(wide, 1, [&](QnDbFileMemFiler& x) {
                  // No windows, then five default points: the four corners and the additional one.
                  x.writeUInt16(0);
                  for (int k = 0; k < 5; ++k)
                      x.writePoint3d(QnGePoint());
                  x.writeUInt16(static_cast<uint16_t>(70000));
                  x.writeInt16(static_cast<int16_t>(-40000));
                  x.writeString(L"");
                  x.writeString(L"");
              }));
    VySpRectFace wideBack;
    ASSERT_EQ(readInto(wideBack, wideBytes), Ncad::eOk);
    EXPECT_EQ(wideBack.width(), 70000);
    EXPECT_EQ(wideBack.height(), -40000);

    // Version 2 (written before) held them as Int32 in the record.
    const ByteVector v2 = oldRecordOf(wide, 2, [&](QnDbFileMemFiler& x) {
        x.writeUInt16(0);
        for (int k = 0; k < 5; ++k)
            x.writePoint3d(QnGePoint());
        x.writeInt32(512);
        x.writeInt32(256);
        x.writeString(L"");
        x.writeString(L"");
    });
    ASSERT_EQ(readInto(wideBack, v2), Ncad::eOk);
    EXPECT_EQ(wideBack.width(), 512);
    EXPECT_EQ(wideBack.height(), 256);

    // Version 1 holds the width as UInt16 and the height as Int16.
    const ByteVector v1 = oldRecordOf(f, 1, [&](QnDbFileMemFiler& x) {
        x.writeUInt16(0);
        for (const QnGePoint& p : corners)
            x.writePoint3d(p);
        x.writePoint3d(QnGePoint());
        // 40000 fits an unsigned 16-bit field but not a signed one, where it would read as -25536.
        // This tells the two field types apart.
        x.writeUInt16(40000);
        x.writeInt16(300);
        x.writeString(L"a.jpg");
        x.writeString(L"");
    });
    VySpRectFace old;
    ASSERT_EQ(readInto(old, v1), Ncad::eOk);
    EXPECT_EQ(old.width(), 40000);
    EXPECT_EQ(old.height(), 300);
    EXPECT_STREQ(old.Image_RectFace(), "a.jpg");
}

TEST_F(SceneShapesTest, ArcFaceStepsAndImageSize)
{
    VySpArcRectFace a;
    // The default step is pi / 18, which is 10 degrees in radians. Zero and negative steps are
    // ignored and leave the previous value in place.
    EXPECT_DOUBLE_EQ(a.DetaAngle(), std::acos(-1.0) / 18);
    a.DetaAngle(0.0);
    a.DetaAngle(-1.0);
    EXPECT_DOUBLE_EQ(a.DetaAngle(), std::acos(-1.0) / 18);
    a.Radius(5);
    a.Height(3);
    a.StratAngle(0.5);
    a.EndAngle(2.0);
    a.worldDraw(&draw);
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"arcFace"}));
    // The recorder writes "(none)" for a null image pointer, so this shows that a face without an
    // image passes null and not an empty path.
    EXPECT_EQ(geometry.drawn[0].text, "(none)");
    a.ImagePath(const_cast<char*>("/img/tunnel.jpg"));
    a.ImageWidth(300);
    geometry.drawn.clear();
    a.worldDraw(&draw);
    // Only the image width was set, so the height of 1024 is the default.
    EXPECT_EQ(numbers("beginComposedImageSized"), (std::vector<double>{300, 1024}));
    // The shorter operation gets the swept angle, 2.0 - 0.5 = 1.5, between centre and radius. The
    // separate start, end and step values are visible only in the extras checked next.
    EXPECT_EQ(numbers("arcFace"), (std::vector<double>{0, 0, 0, 1.5, 5, 3}));
    EXPECT_EQ(geometry.extras["arcFaceStepped"],
              (std::vector<double>{0.5, 2.0, std::acos(-1.0) / 18}));

    const ByteVector bytes = streamOf(a);
    EXPECT_EQ(bytes, recordOf(a, 1, [&](QnDbFileMemFiler& x) {
                  x.writePoint3d(QnGePoint());
                  // The order in the record is radius, height, step, start angle, end angle.
                  for (double v : {5.0, 3.0, std::acos(-1.0) / 18, 0.5, 2.0})
                      x.writeDouble(v);
                  x.writeString(L"/img/tunnel.jpg");
              }));
    VySpArcRectFace back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.ImageWidth(), 1024); // not filed
    // The streams match although the image widths are 300 and 1024, because the width is not part
    // of the stream.
    EXPECT_EQ(streamOf(back), bytes);
    expectCutsRefused<VySpArcRectFace>(bytes, basePart(a).size() + 1);
}

// ---- lights --------------------------------------------------------------------------

TEST_F(SceneShapesTest, LightDrawsWithItsColoursAndKeepsNoRunTimeNumber)
{
    VySpLight l;
    // -1 stands for a light that has not been given a number yet.
    EXPECT_EQ(l.lightNumber(), -1);
    EXPECT_EQ(l.GetIsShowGeo(), 1);
    l.SetLightType(VySpLight::kPoint);
    l.SetPosition(QnGePoint(1, 2, 3));
    // Setting the position also sets the translation of the placement matrix, which the light
    // operation receives.
    EXPECT_EQ(l.GetVyDbShapeMartix().translation().x, 1.0);
    EXPECT_EQ(l.GetVyDbShapeMartix().translation().z, 3.0);
    QnGePoint dim(0.3, 0.3, 0.3), low(0.1, 0.1, 0.1);
    l.SetLightAmbint(dim);
    l.SetLightDiffuse(dim);
    l.SetLightSpe(low);
    l.SetLinearAttenuation(0.5);
    EXPECT_EQ(l.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"light", "lightMarker"}));
    const QnGiLightRecord& r = geometry.lastLight;
    EXPECT_EQ(r.type, 2);
    // Colours are set as points with three components. The fourth component in the light record is
    // filled with 1.
    EXPECT_EQ((std::vector<double>{r.ambient[0], r.ambient[3], r.specular[2], r.specular[3]}),
              (std::vector<double>{0.3, 1, 0.1, 1}));
    EXPECT_EQ(r.linearAttenuation, 0.5);
    // Position, then the type 2 of a point light, the show flag 1 and the marker size 1.
    EXPECT_EQ(numbers("lightMarker"), (std::vector<double>{1, 2, 3, 2, 1, 1}));
    // The light asks for a number and keeps the one it is given.
    EXPECT_EQ(geometry.extras["numberedLight"], (std::vector<double>{-1, 1}));
    EXPECT_EQ(l.lightNumber(), 4);
    geometry.drawn.clear();
    l.worldDraw(&draw);
    EXPECT_EQ(geometry.extras["numberedLight"], (std::vector<double>{4, 1}));

    QnDbExtents box;
    EXPECT_TRUE(l.subGetBounds(box));
    EXPECT_EQ(box.maxPoint().x, 0.0);

    // The record: the shape part, then version 1 of the light, whose light
    // number is filed and never taken back; version 2 (written before) left
    // the number out.
    l.setLightNumber(4);
    const ByteVector bytes = streamOf(l);
    auto lightRecord = [&](int16_t version) {
        // The record carries two version numbers: the 2 given here belongs to the shape part, and
        // the light's own version follows directly as the first field of its part.
        return recordOf(l, 2, [&](QnDbFileMemFiler& x) {
            x.writeInt16(version);
            x.writePoint3d(QnGePoint(1, 2, 3));
            x.writeDouble(0.0);
            x.writeUInt8(2);
            for (double v : {0.0, 0.5, 0.0, 0.0, 0.0})
                x.writeDouble(v);
            x.writePoint3d(QnGePoint());
            x.writePoint3d(dim);
            x.writePoint3d(dim);
            x.writePoint3d(low);
            // The number sits between the specular colour and the show flag. Leaving it out for
            // version 2 moves the flag forward by four bytes.
            if (version == 1)
                x.writeInt32(4);
            x.writeBoolean(1);
        });
    };
    EXPECT_EQ(bytes, lightRecord(1));
    VySpLight back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.lightNumber(), -1);
    VySpLight copy(l);
    EXPECT_EQ(copy.lightNumber(), -1);
    // The copy is compared with back and not with bytes: both hold -1 as their number, while bytes
    // was filed with 4, so those streams differ.
    EXPECT_EQ(streamOf(copy), streamOf(back));
    const ByteVector v2 = lightRecord(2);
    VySpLight fromV2;
    ASSERT_EQ(readInto(fromV2, v2), Ncad::eOk);
    EXPECT_EQ(streamOf(fromV2), streamOf(back));

    // Version 1 of the light part held the number before the show flag.
    const ByteVector v1 = recordOf(l, 2, [&](QnDbFileMemFiler& x) {
        x.writeInt16(1);
        x.writePoint3d(QnGePoint(1, 2, 3));
        x.writeDouble(0.0);
        x.writeUInt8(1);
        for (double v : {0.0, 0.5, 0.0, 30.0, 2.0})
            x.writeDouble(v);
        for (int k = 0; k < 4; ++k)
            x.writePoint3d(QnGePoint());
        x.writeInt32(3);
        x.writeBoolean(0);
    });
    VySpLight old;
    ASSERT_EQ(readInto(old, v1), Ncad::eOk);
    EXPECT_EQ(old.GetLightType(), VySpLight::kSpot);
    EXPECT_EQ(old.GetCutOff(), 30.0);
    EXPECT_EQ(old.GetIsShowGeo(), 0);
    EXPECT_EQ(old.lightNumber(), -1);

    ByteVector newer = bytes;
    // The low byte of the light's version lies two bytes past the base part, behind the 16-bit
    // shape version. A 3 is newer than either known version and must give a proxy.
    newer[basePart(l).size() + 2] = 3;
    EXPECT_EQ(readInto(old, newer), Ncad::eMakeMeProxy);
    // The light's version is put back to a known one first, so the shape version patched next is
    // the sole cause of the refusal.
    newer[basePart(l).size() + 2] = 2;
    newer[basePart(l).size()] = 3;
    EXPECT_EQ(readInto(old, newer), Ncad::eMakeMeProxy);
    // Cut records (of a light whose base part is the default one).
    VySpLight plainLight;
    plainLight.SetLightType(VySpLight::kSpot);
    plainLight.SetLightDiffuse(dim);
    const ByteVector plainBytes = streamOf(plainLight);
    // The start is 3 past the base part: two bytes of shape version and one byte of the light's
    // version, so the first cut splits the latter.
    expectCutsRefused<VySpLight>(plainBytes, basePart(plainLight).size() + 3);
}

TEST_F(SceneShapesTest, PlacedShapeVersionsAndShadow)
{
    VySpShape s;
    // Version 2 of the shape part has no fields after its version number.
    EXPECT_EQ(streamOf(s), recordOf(s, 2, [](QnDbFileMemFiler&) {}));
    // Version 1 carries the shape matrix.
    const ByteVector v1 = recordOf(s, 1, [](QnDbFileMemFiler& x) {
        // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, so this writes 2.0 along
        // it and zero elsewhere.
        for (int i = 0; i < 16; ++i)
            x.writeDouble(i % 5 == 0 ? 2.0 : 0.0);
    });
    VySpShape old;
    ASSERT_EQ(readInto(old, v1), Ncad::eOk);
    EXPECT_EQ(old.GetVyDbShapeMartix()(1, 1), 2.0);
    ByteVector v3 = streamOf(s);
    v3[basePart(s).size()] = 3;
    EXPECT_EQ(readInto(old, v3), Ncad::eMakeMeProxy);

    VySpShadow shadow;
    EXPECT_EQ(shadow.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"shadowScene"}));
    // The shadow adds nothing of its own to the stream, not even a version number.
    EXPECT_EQ(streamOf(shadow), basePart(shadow));
}

// ---- labels ----------------------------------------------------------------------------

TEST_F(SceneShapesTest, AutoTransformLabelDrawsAndFilesItsColour)
{
    VySpAutoTransform t;
    t.text(const_cast<char*>("K1+200"));
    EXPECT_EQ(t.worldDraw(&draw), 1);
    const DrawCall* c = geometry.find("autoTransformText");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text, "K1+200|fonts/simsun.ttc");
    // In order: position, the default red, size 3, alignment 5, auto scale off, and the scale
    // limits from 0 to FLT_MAX. The limit is widened to double because the recorder stores floats
    // that way.
    EXPECT_EQ(c->numbers, (std::vector<double>{0, 0, 0, 255, 0, 0, 3.0, 5, 0, 0, double(FLT_MAX)}));
    // The alignment, at index 7 of the recorded numbers, changes from 5 to 7. The record further
    // down still has the earlier text, size 3 and font, so the empty strings given here did not
    // overwrite them.
    t.SetEntLable(CString(L""), QnGePoint(), 0, false, 1.0, 7, CString(L""), false, 0, 1);
    geometry.drawn.clear();
    t.worldDraw(&draw);
    EXPECT_EQ(numbers("autoTransformText")[7], 7.0);

    QnGeMatrix move;
    move.setTranslation(QnGeVector(1, 2, 3));
    // The placement is kept to show that transformBy moves the label's own position and leaves the
    // placement's z alone. Changing both would shift the label twice.
    const QnGeMatrix placement = t.GetVyDbShapeMartix();
    EXPECT_EQ(t.transformBy(move), Ncad::eOk);
    EXPECT_EQ(t.Position().z, 3.0);
    EXPECT_EQ(t.GetVyDbShapeMartix().translation().z, placement.translation().z);

    t.SetColor(VyDbCmColor(0, 128, 255));
    const ByteVector bytes = streamOf(t);
    // Version 1: the colour travels beside the record.
    EXPECT_EQ(bytes, recordOf(t, 1, [](QnDbFileMemFiler& x) {
                  x.writePoint3d(QnGePoint(1, 2, 3));
                  for (double v : {3.0, 0.0, double(FLT_MAX)})
                      x.writeDouble(v);
                  x.writeBool(false);
                  x.writeString(L"K1+200");
                  x.writeString(L"fonts/simsun.ttc");
              }));
    VySpAutoTransform back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.GetColor(), VyDbCmColor(0, 128, 255));
    EXPECT_EQ(streamOf(back), bytes);
    VySpAutoTransform plain; // a default base part for the cut records
    plain.text(const_cast<char*>("cut"));
    plain.SetColor(VyDbCmColor(0, 128, 255));
    expectCutsRefused<VySpAutoTransform>(streamOf(plain), basePart(plain).size() + 1);

    // Version 2 (written before) filed the colour in the record.
    const ByteVector v2 = oldRecordOf(t, 2, [](QnDbFileMemFiler& x) {
        x.writePoint3d(QnGePoint());
        for (double v : {2.0, 0.0, 1.0})
            x.writeDouble(v);
        x.writeBool(true);
        x.writeString(L"a");
        x.writeString(L"f.ttf");
        VyDbCmColor(4, 5, 6).fileOutFields(&x);
    });
    // back holds another colour from the read above, so the result shows that the colour in the
    // record replaces it.
    ASSERT_EQ(readInto(back, v2), Ncad::eOk);
    EXPECT_EQ(back.GetColor(), VyDbCmColor(4, 5, 6));

    // Version 1 alone ends after the font and reads red.
    const ByteVector v1 = oldRecordOf(t, 1, [](QnDbFileMemFiler& x) {
        x.writePoint3d(QnGePoint());
        for (double v : {2.0, 0.0, 1.0})
            x.writeDouble(v);
        x.writeBool(true);
        x.writeString(L"a");
        x.writeString(L"f.ttf");
    });
    VySpAutoTransform old;
    // The colour is set to something other than red beforehand, to show that reading resets a
    // missing colour instead of leaving what the object had.
    old.SetColor(VyDbCmColor(1, 2, 3));
    ASSERT_EQ(readInto(old, v1), Ncad::eOk);
    EXPECT_EQ(old.GetColor(), VyDbCmColor(255, 0, 0));
    EXPECT_TRUE(old.autoScale());
}

TEST_F(SceneShapesTest, ScreenTextKeepsPositionAndAlignmentInItsNewVersion)
{
    VySpText t;
    t.FontName(const_cast<wchar_t*>(L"a-very-long-font-name.ttf"));
    // The setter cuts a long name to 14 units without an error. Reading is stricter: the 15-unit
    // name at the end of this test is refused.
    EXPECT_EQ(std::wstring(t.FontName()), L"a-very-long-fo"); // 14 units
    t.FontSize(static_cast<short>(-2));
    t.ConText(const_cast<wchar_t*>(L"\u5de5\u7a0b"));
    t.setPos(QnGePoint(5, 6, 0));
    t.TextType(static_cast<TextAlignEnumOsg>(4));
    t.worldDraw(&draw);
    // The size -2 reaches the drawing as an unsigned 16-bit value, 65536 - 2 = 65534, while the
    // record keeps it as -2. The alignment 4 is passed in the place of the text operation's value
    // argument.
    EXPECT_EQ(numbers("text"), (std::vector<double>{5, 6, 0, 65534, 4, 255, 0, 0}));
    const ByteVector bytes = streamOf(t);
    // Version 1: position and alignment travel beside the record.
    EXPECT_EQ(bytes, recordOf(t, 1, [](QnDbFileMemFiler& x) {
                  x.writeString(L"a-very-long-fo");
                  x.writeInt16(-2);
                  x.writeString(L"\u5de5\u7a0b");
              }));
    VySpText back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.TextType(), 4);
    EXPECT_EQ(back.pos().y, 6.0);
    EXPECT_EQ(streamOf(back), bytes);
    expectCutsRefused<VySpText>(bytes, basePart(t).size() + 1);

    // Version 2 (written before) filed them in the record.
    const ByteVector v2 = oldRecordOf(t, 2, [](QnDbFileMemFiler& x) {
        x.writeString(L"f");
        x.writeInt16(12);
        x.writeString(L"old");
        x.writePoint3d(QnGePoint(1, 2, 3));
        x.writeInt32(5);
    });
    VySpText fromV2;
    ASSERT_EQ(readInto(fromV2, v2), Ncad::eOk);
    EXPECT_EQ(fromV2.pos().z, 3.0);
    EXPECT_EQ(fromV2.TextType(), 5);

    const ByteVector v1 = oldRecordOf(t, 1, [](QnDbFileMemFiler& x) {
        x.writeString(L"f");
        x.writeInt16(12);
        x.writeString(L"old");
    });
    VySpText old;
    // The position is set away from the origin so that the read has something to reset. Version 1
    // with nothing beside it gives the origin and alignment 9.
    old.setPos(QnGePoint(9, 9, 9));
    ASSERT_EQ(readInto(old, v1), Ncad::eOk);
    EXPECT_EQ(old.pos().x, 0.0);
    EXPECT_EQ(old.TextType(), 9);
    // A font name of 15 units does not fit and is refused.
    const ByteVector tooLong = oldRecordOf(t, 2, [](QnDbFileMemFiler& x) {
        x.writeString(L"123456789012345");
        x.writeInt16(1);
        x.writeString(L"");
        x.writePoint3d(QnGePoint());
        x.writeInt32(9);
    });
    VySpText refused;
    EXPECT_EQ(readInto(refused, tooLong), Ncad::eStreamTooLarge);
    // The refused record leaves the font name empty, with no part of the long name stored.
    EXPECT_EQ(std::wstring(refused.FontName()), L"");
}

TEST_F(SceneShapesTest, BillboardStoresAndMovesButDrawsNothing)
{
    VySpBillBoard b;
    EXPECT_EQ(b.Radius(), 1.0);
    b.DisplayText(const_cast<char*>("sign"));
    // The answer is 1 although no operation was called, so the return value alone does not tell
    // whether something was drawn.
    EXPECT_EQ(b.worldDraw(&draw), 1);
    EXPECT_TRUE(geometry.drawn.empty());
    QnGeMatrix move;
    move.setTranslation(QnGeVector(1, 0, 0));
    b.transformBy(move);
    // The move goes into the centre, which is one of the class's own fields, and the record files
    // the moved point.
    EXPECT_EQ(b.Center().x, 1.0);
    const ByteVector bytes = streamOf(b);
    EXPECT_EQ(bytes, recordOf(b, 1, [](QnDbFileMemFiler& x) {
                  x.writePoint3d(QnGePoint(1, 0, 0));
                  x.writeDouble(1.0);
                  x.writeBool(true);
                  x.writeString(L"sign");
              }));
    VySpBillBoard back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(streamOf(back), bytes);
    expectCutsRefused<VySpBillBoard>(bytes, basePart(b).size() + 1);
}

// ---- clip box, sign base, eye point ------------------------------------------------------

TEST_F(SceneShapesTest, ClipBoxSetsOrRemovesTheClipping)
{
    VySpClipBox c;
    EXPECT_EQ(c.worldDraw(&draw), 0); // degenerate box
    EXPECT_TRUE(geometry.drawn.empty());
    QnGePoint lo(0, 0, 0), hi(10, 10, 10);
    c.SetClipAllParamter(lo, hi, QnGeMatrix());
    EXPECT_EQ(c.worldDraw(&draw), 1);
    // The last two numbers are what the recorder keeps of the matrix: element (0, 0) and the x
    // translation, which are 1 and 0 for the identity.
    EXPECT_EQ(numbers("clipBox"), (std::vector<double>{0, 0, 0, 10, 10, 10, 1, 0}));
    c.SetClipType(VySpClipBox::kClipPlane);
    QnGePoint planeLo(4, 0, 0), planeHi(9, 8, 7);
    QnGeMatrix planeMatrix;
    planeMatrix.setTranslation(QnGeVector(7, 0, 0));
    c.SetClipAllParamter(planeLo, planeHi, planeMatrix);
    geometry.drawn.clear();
    c.worldDraw(&draw);
    // The plane's offset is the minimum's x, handed over as it stands.
    EXPECT_EQ(numbers("clipPlane"), (std::vector<double>{4, 7}));
    // With the flag set, drawing removes the clipping instead of setting it, even though a valid
    // plane is still stored.
    c.SetDelFlag(true);
    geometry.drawn.clear();
    EXPECT_EQ(c.worldDraw(&draw), 1);
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"removeClip"}));

    QnDbExtents ext(QnGePoint(1, 2, 3), QnGePoint(4, 5, 6));
    QnGeMatrix m;
    m.setTranslation(QnGeVector(7, 0, 0));
    // The overload taking extents fills the same minimum and maximum as the one taking two points.
    c.SetClipAllParamter(ext, m);
    EXPECT_EQ(c.GetMinPoint().z, 3.0);
    EXPECT_EQ(c.GetMaxPoint().x, 4.0);

    // Version 1 has no clip type: a plane's travels beside the record;
    // version 2 (written before) held it in the record; version 1 alone
    // reads as a box clip.
    auto own = [&](QnDbFileMemFiler& x) {
        x.writePoint3d(QnGePoint(1, 2, 3));
        x.writePoint3d(QnGePoint(4, 5, 6));
        const double* v = m;
        for (int i = 0; i < 16; ++i)
            x.writeDouble(v[i]);
        x.writeBool(true);
    };
    const ByteVector bytes = streamOf(c);
    EXPECT_EQ(bytes, recordOf(c, 1, own));
    VySpClipBox back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.GetClipType(), VySpClipBox::kClipPlane);
    EXPECT_EQ(back.GetMat().translation().x, 7.0);
    EXPECT_EQ(streamOf(back), bytes);
    ByteVector v2 = oldRecordOf(c, 2, own);
    // The clip type as a little-endian 32-bit integer, appended after the shared fields because
    // version 2 ends with it. The value 1 is the plane clip.
    const ByteVector typeBytes = {1, 0, 0, 0};
    v2.insert(v2.end(), typeBytes.begin(), typeBytes.end());
    VySpClipBox fromV2;
    ASSERT_EQ(readInto(fromV2, v2), Ncad::eOk);
    EXPECT_EQ(fromV2.GetClipType(), VySpClipBox::kClipPlane);
    const ByteVector v1 = oldRecordOf(c, 1, own);
    VySpClipBox old;
    // Starting as a plane clip shows that version 1 sets the type back to a box instead of leaving
    // the old one.
    old.SetClipType(VySpClipBox::kClipPlane);
    ASSERT_EQ(readInto(old, v1), Ncad::eOk);
    EXPECT_EQ(old.GetClipType(), VySpClipBox::kClipBox);
    expectCutsRefused<VySpClipBox>(bytes, basePart(c).size() + 1);
}

TEST_F(SceneShapesTest, SignBaseAndEyePoint)
{
    VySpSignBase s;
    s.MartixInsert(QnGePoint(1, 2, 3));
    EXPECT_EQ(s.worldDraw(&draw), 3); // what the operation answers
    EXPECT_EQ(numbers("signBase"), (std::vector<double>{1, 2, 3}));
    const ByteVector sb = streamOf(s);
    EXPECT_EQ(sb, recordOf(s, 1, [](QnDbFileMemFiler& x) { x.writePoint3d(QnGePoint(1, 2, 3)); }));
    VySpSignBase sBack;
    ASSERT_EQ(readInto(sBack, sb), Ncad::eOk);
    EXPECT_EQ(sBack.MartixInsert().y, 2.0);

    VySpEyePoint e;
    e.setView(QnGePoint(1, 2, 3), QnGePoint(4, 5, 6), QnGeVector(0, 0, 1));
    QnDbFileMemFiler base;
    // The qualified call bypasses the eye point's own override and writes just the object part.
    // That part is built by hand here, where the other tests use basePart.
    e.QnDbObject::fileOutFields(&base);
    Expected x;
    x.bytes(memFilerBytes(base));
    x.f.writeInt16(1);
    x.f.writePoint3d(QnGePoint(1, 2, 3));
    x.f.writePoint3d(QnGePoint(4, 5, 6));
    // The up vector is filed in the form of a point, as three doubles.
    x.f.writePoint3d(QnGePoint(0, 0, 1));
    const ByteVector eb = streamOf(e);
    EXPECT_EQ(eb, x.result());
    VySpEyePoint eBack;
    ASSERT_EQ(readInto(eBack, eb), Ncad::eOk);
    EXPECT_EQ(eBack.upVector().z, 1.0);
    EXPECT_EQ(eBack.target().x, 4.0);
    VySpEyePoint copy(eBack);
    EXPECT_EQ(streamOf(copy), eb);
    ByteVector newer = eb;
    // The first byte after the object part is the low byte of the version. Version 2 is newer than
    // this class knows, so the reader answers with a proxy.
    newer[memFilerBytes(base).size()] = 2;
    EXPECT_EQ(readInto(eBack, newer), Ncad::eMakeMeProxy);
    expectCutsRefused<VySpEyePoint>(eb, memFilerBytes(base).size() + 1);
}

} // namespace
