// Section sweeps, driving paths, roads, primitive solids, curves, point sets
// and triangles: setters, drawing through a recording world geometry, the
// record layout written field by field, and hostile records.
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "QnDbExtents.h"
#include "QnGeMatrix.h"
#include "formwell_test_support.h"
#include "shape_recording_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class PrimitiveShapesTest : public ::testing::Test {
protected:
    // The registry comes first and the module second, as the module's classes are registered in
    // it. Geometry and traits are borrowed by the draw context and belong to the same fixture.
    void SetUp() override
    {
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
        draw.geo = &geometry;
        draw.traits = &traits;
    }
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }

    // Returns an empty list when no such call was recorded, so a comparison fails with a readable
    // message instead of reading through a null pointer. Do not use it to check for an empty list
    // of numbers, as both cases look alike.
    std::vector<double> numbers(const std::string& name) const
    {
        const DrawCall* c = geometry.find(name);
        return c ? c->numbers : std::vector<double>{};
    }

    ShapeRecordingGeometry geometry;
    QnGiNonEntityTraits traits;
    FakeWorldDraw draw;
};

// Lets a test write its points as nested braces, which the framework's array is filled from one by
// one.
WqArray<QnGePoint> pointsOf(std::initializer_list<QnGePoint> list)
{
    WqArray<QnGePoint> out;
    for (const QnGePoint& p : list)
        out.append(p);
    return out;
}

void expectBounds(const VyDbEntity& e, QnGePoint lo, QnGePoint hi)
{
    QnDbExtents box;
    // ASSERT leaves only this helper, not the test that called it; the test goes on but is marked
    // as failed. Without it, the comparisons below would run on a box that was never filled.
    ASSERT_TRUE(e.subGetBounds(box));
    EXPECT_NEAR(box.minPoint().x, lo.x, 1e-12);
    EXPECT_NEAR(box.minPoint().y, lo.y, 1e-12);
    EXPECT_NEAR(box.minPoint().z, lo.z, 1e-12);
    EXPECT_NEAR(box.maxPoint().x, hi.x, 1e-12);
    EXPECT_NEAR(box.maxPoint().y, hi.y, 1e-12);
    EXPECT_NEAR(box.maxPoint().z, hi.z, 1e-12);
}

// A record of the base part, the version and own fields written by `own`.
template <class T, class F> ByteVector recordOf(const T& e, int16_t version, F own)
{
    Expected x;
    // The base part is taken from the entity itself, so what it keeps beside the record is
    // included. A comparison with the result therefore checks the version and the entity's own
    // fields, not the content of the base part.
    x.bytes(basePart(e));
    x.f.writeInt16(version);
    own(x.f);
    return x.result();
}

// Every cut of a record is refused and leaves the entity's stream unchanged.
template <class T> void expectCutsRefused(const ByteVector& bytes, size_t from)
{
    // A fresh object serves as the reference because each target below is also made fresh; the
    // type needs a default constructor whose result always files the same bytes.
    T pristine;
    const ByteVector before = streamOf(pristine);
    // Tries each shorter length from `from` up to one byte less than the whole record, which is
    // valid and so left out. Callers whose version follows the base part start one byte past that
    // part, where the version is cut in half. Sphere and cone start at 2, right after their
    // leading version.
    for (size_t cut = from; cut < bytes.size(); ++cut) {
        T target;
        EXPECT_NE(readInto(target, ByteVector(bytes.begin(), bytes.begin() + cut)), Ncad::eOk)
            << cut;
        EXPECT_EQ(streamOf(target), before) << cut;
    }
}

// ---- section sweep and driving path ------------------------------------------------

TEST_F(PrimitiveShapesTest, SectionSweepBuildsCircleAndRectangleSections)
{
    VySpSectPline s;
    const WqArray<QnGePoint> path = pointsOf({{0, 0, 0}, {10, 0, 0}});
    ASSERT_EQ(s.SetSectCircleAndPline(2.0, path), 1);
    // The default fineness of 12 puts a point every 30 degrees in the YZ plane. Point 0 lies at
    // angle 0, so y is 2; point 3 lies at 90 degrees, so y is 0 and z is 2.
    ASSERT_EQ(s.sectPolygon().length(), 12);
    EXPECT_NEAR(s.sectPolygon()[0].y, 2.0, 1e-12);
    EXPECT_NEAR(s.sectPolygon()[3].y, 0.0, 1e-12);
    EXPECT_NEAR(s.sectPolygon()[3].z, 2.0, 1e-12);
    s.setratioFine(0);
    // With a fineness of 0 the call still answers 1, but the section from before is emptied and
    // not kept.
    EXPECT_EQ(s.SetSectCircleAndPline(2.0, path), 1);
    EXPECT_TRUE(s.sectPolygon().isEmpty());
    ASSERT_EQ(s.SetSectRectAndPline(4, 2, path), 1);
    const WqArray<QnGePoint>& r = s.sectPolygon();
    EXPECT_EQ((std::vector<double>{r[0].y, r[0].z, r[1].y, r[1].z, r[2].y, r[2].z, r[3].y, r[3].z}),
              (std::vector<double>{-2, -1, -2, 1, 2, 1, 2, -1}));
    // An empty path is refused with 0 before anything changes, so the four corners from the call
    // before are still there.
    EXPECT_EQ(s.SetSectRectAndPline(4, 2, WqArray<QnGePoint>()), 0);
    EXPECT_EQ(s.sectPolygon().length(), 4);

    EXPECT_EQ(s.worldDraw(&draw), 1);
    // Four section points and two path points reach the geometry.
    EXPECT_EQ(numbers("sweepSection"), (std::vector<double>{4, 2}));

    // Filed: both arrays; the circle fineness comes back as 12.
    s.setratioFine(30);
    const ByteVector bytes = streamOf(s);
    EXPECT_EQ(bytes, recordOf(s, 1, [&](QnDbFileMemFiler& f) {
                  f.writeUInt16(4);
                  for (int i = 0; i < 4; ++i)
                      f.writePoint3d(r[i]);
                  f.writeUInt16(2);
                  f.writePoint3d(path[0]);
                  f.writePoint3d(path[1]);
              }));
    VySpSectPline back;
    // Set to a value other than 12 so the check shows that reading resets it. The fineness has no
    // field in the record, and neither the 30 of the saved entity nor this 5 may remain.
    back.setratioFine(5);
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(back.ratioFine(), 12);
    EXPECT_EQ(streamOf(back), bytes);
    expectCutsRefused<VySpSectPline>(bytes, basePart(s).size() + 1);
}

TEST_F(PrimitiveShapesTest, DrivingPathFilesItsRecordsAndDrawsNothing)
{
    QnGeDriverPathPoint a(1, 2, 3, 4, 5, 6, 7, 8), b(9, 10, 11, 12, 13, 14, 15, 16);
    WqArray<QnGeDriverPathPoint*> ptrs;
    // The null in the middle is dropped when the pointers are copied, so three entries become two
    // and the second stored point is `b`, whose last value is 16.
    ptrs.append(&a);
    ptrs.append(nullptr);
    ptrs.append(&b);
    VyDriverPathLine d;
    d.PointArray(ptrs);
    ASSERT_EQ(d.PointArray().length(), 2);
    EXPECT_EQ(d.PointArray()[1]->v[7], 16.0);
    // The answer is 1 although nothing is sent to the geometry, so the result alone does not show
    // whether something was drawn.
    EXPECT_EQ(d.worldDraw(&draw), 1);
    EXPECT_TRUE(geometry.drawn.empty());

    const ByteVector bytes = streamOf(d);
    EXPECT_EQ(bytes, recordOf(d, 1, [&](QnDbFileMemFiler& f) {
                  f.writeUInt16(2);
                  f.writeDriverPathPoint(a);
                  f.writeDriverPathPoint(b);
              }));
    VyDriverPathLine back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(streamOf(back), bytes);
    VyDriverPathLine copy(back);
    EXPECT_NE(copy.PointArray()[0], back.PointArray()[0]); // owned, not shared
    EXPECT_EQ(streamOf(copy), bytes);

    // The flag is cleared first, so the 1 below can only come from setting the array. An empty
    // array counts as a change and empties the path.
    d.ChangeAttribute(0);
    d.PointArray(WqArray<QnGeDriverPathPoint>());
    EXPECT_TRUE(d.PointArray().isEmpty());
    EXPECT_EQ(d.IsChangeAttribute(), 1);
    expectCutsRefused<VyDriverPathLine>(bytes, basePart(d).size() + 1);
}

// ---- road -----------------------------------------------------------------------------

TEST_F(PrimitiveShapesTest, RoadLanesWidthAndTextureName)
{
    VySpRoad r;
    r.Row(4);
    // Four lanes of 3 units give 12. Setting two lanes afterwards changes the lane count only and
    // leaves the width at 12.
    EXPECT_EQ(r.roadWidth(), 12.0);
    r.Row(2);
    EXPECT_EQ(r.roadWidth(), 12.0);
    EXPECT_EQ(r.Row(), 2);
    r.Wide(10.0);
    // A width sets the lanes as well, by whole lanes of 3 units: 10 gives 3 and the rest is
    // dropped. A width of 0 must leave the lane count as it was.
    EXPECT_EQ(r.Row(), 3);
    r.Wide(0.0);
    EXPECT_EQ(r.Row(), 3);
    r.Wide(7.9);
    // The width is read back as a whole number, cut and not rounded, so 7.9 gives 7.
    EXPECT_EQ(r.Wide(), 7);

    // The result keeps the folder, up to the last slash or backslash, and replaces the file name
    // with one made from the lane count. The old name and its extension play no part, so an empty
    // path gives just the new name.
    struct Case {
        const char* path;
        int lanes;
        const char* name;
    } cases[] = {{"D:\\tex\\lanes.jpg", 3, "D:\\tex\\road3.jpeg"},
                 {"lanes.jpg", 1, "road1.jpeg"},
                 {"/srv/tex/a.png", 2, "/srv/tex/road2.jpeg"},
                 {"", 1, "road1.jpeg"}};
    for (const Case& c : cases)
        EXPECT_EQ(VySpRoad::GetRoadImagePath(c.path, c.lanes), c.name) << c.path;
}

TEST_F(PrimitiveShapesTest, RoadDrawsAlongTheMiddleOfItsEdgePolyline)
{
    VySpRoad r;
    // The setter takes a non-const char pointer, hence the cast around the literals here and in
    // the tests below.
    r.ImagePath_Road(const_cast<char*>("/tex/x.jpg"));
    r.ImagePath_railingMain(const_cast<char*>("/tex/main.png"));
    r.ImagePath_railingSide(const_cast<char*>("/tex/side.png"));
    // Two points: one road point, the width their distance.
    QnGePoint a(0, 0, 0), b(0, 6, 0);
    WqArray<QnGePoint*> two;
    two.append(&a);
    two.append(&b);
    r.PointArray_polyline(two);
    EXPECT_EQ(r.worldDraw(&draw), 1);
    const DrawCall* c = geometry.find("road");
    ASSERT_NE(c, nullptr);
    // The middle between (0, 0, 0) and (0, 6, 0) is (0, 3, 0), which gives one road point, and the
    // distance gives the width 6.
    EXPECT_EQ(c->numbers, (std::vector<double>{1, 6}));
    EXPECT_EQ(c->points[0].y, 3.0);
    // The road image is drawn under its lane name, so x.jpg becomes road1.jpeg in the same folder.
    // The two railing images go through unchanged.
    EXPECT_EQ(c->text, "/tex/road1.jpeg|/tex/main.png|/tex/side.png");

    // Four points along one edge and back: the middle line, end to end.
    QnGePoint e[4] = {{0, 0, 0}, {100, 0, 0}, {100, 8, 0}, {0, 8, 0}};
    WqArray<QnGePoint*> four;
    for (QnGePoint& p : e)
        four.append(&p);
    r.PointArray_polyline(four);
    geometry.drawn.clear();
    r.worldDraw(&draw);
    // The polyline runs out along one edge and back along the other, so the first point belongs
    // with the last and the second with the third. Their middles are (0, 4, 0) and (100, 4, 0),
    // and each pair is 8 apart.
    ASSERT_EQ(geometry.drawn[0].points.size(), 2u);
    EXPECT_EQ(geometry.drawn[0].points[0].x, 0.0);
    EXPECT_EQ(geometry.drawn[0].points[0].y, 4.0);
    EXPECT_EQ(geometry.drawn[0].points[1].x, 100.0);
    EXPECT_EQ(geometry.drawn[0].numbers[1], 8.0);

    // Without an edge polyline the stored road points and width are drawn.
    VySpRoad plain;
    plain.PointArray(four);
    plain.Wide(5.0);
    geometry.drawn.clear();
    plain.worldDraw(&draw);
    // The stored points are passed as they are, all four of them, with the width that was set; no
    // middle line is formed.
    EXPECT_EQ(geometry.drawn[0].numbers, (std::vector<double>{4, 5}));
}

TEST_F(PrimitiveShapesTest, RoadRecordFollowsItsFieldTable)
{
    VySpRoad r;
    QnGePoint a(1, 2, 3), b(4, 5, 6);
    WqArray<QnGePoint*> pts;
    pts.append(&a);
    pts.append(&b);
    r.PointArray(pts);
    r.PointArray_polyline(pts);
    r.points(QnGePoint(7, 8, 9), QnGePoint(10, 11, 12));
    r.IsLineMode(1);
    r.Row(3);
    // The name is set as bytes of a double-byte Chinese encoding but filed as Unicode text, so the
    // expected record below holds the two characters themselves. A reader does not depend on the
    // code page of the machine that wrote it.
    r.ImagePath_Road(const_cast<char*>("\xB5\xC0\xC2\xB7.jpg")); // 道路.jpg
    const ByteVector bytes = streamOf(r);
    EXPECT_EQ(bytes, recordOf(r, 1, [&](QnDbFileMemFiler& f) {
                  // The road points and the edge polyline are filed one after the other in the
                  // same form. The test gives both the same two points, so one loop writes the two
                  // arrays.
                  for (int k = 0; k < 2; ++k) {
                      f.writeUInt16(2);
                      f.writePoint3d(a);
                      f.writePoint3d(b);
                  }
                  f.writePoint3d(QnGePoint(7, 8, 9));
                  f.writePoint3d(QnGePoint(10, 11, 12));
                  f.writeUInt16(1);
                  f.writeUInt16(3);
                  // Three lanes on a new road make the width 9. The image names come last and are
                  // filed even when empty, as a missing string would leave the record cut short.
                  f.writeDouble(9.0);
                  f.writeDouble(3.0);
                  f.writeString(L"\u9053\u8DEF.jpg");
                  f.writeString(L"");
                  f.writeString(L"");
              }));
    VySpRoad back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(streamOf(back), bytes);
    VySpRoad copy(back);
    // The copy has points of its own, so changing or destroying one road leaves the other alone.
    EXPECT_NE(copy.PointArray()[0], back.PointArray()[0]);
    EXPECT_EQ(streamOf(copy), bytes);
    expectCutsRefused<VySpRoad>(bytes, basePart(r).size() + 1);
}

// ---- primitive solids ------------------------------------------------------------------

TEST_F(PrimitiveShapesTest, BoxDrawsBoundsAndTransforms)
{
    VySpBox box;
    box.Center(QnGePoint(1, 2, 3));
    box.LengthX(4);
    box.LengthY(6);
    box.LengthZ(8);
    EXPECT_EQ(box.worldDraw(&draw), 1);
    // Without an image the texture call is left out entirely, and the box is the only thing
    // recorded.
    EXPECT_EQ(geometry.names(), (std::vector<std::string>{"box"}));
    EXPECT_EQ(numbers("box"), (std::vector<double>{1, 2, 3, 4, 6, 8}));
    box.ImagePath(const_cast<char*>("/img/brick.png"));
    geometry.drawn.clear();
    box.worldDraw(&draw);
    // One image is repeated for each of the six faces, and a semicolon also follows the last one.
    EXPECT_EQ(geometry.find("cubeMapTexture")->text,
              "/img/brick.png;/img/brick.png;/img/brick.png;/img/brick.png;/img/brick.png;/img/"
              "brick.png;");
    // The centre lies in the middle in x and y but at the bottom in z: x runs over 1 plus or minus
    // 2, y over 2 plus or minus 3, and z from 3 up to 3 + 8 = 11.
    expectBounds(box, {-1, -1, 3}, {3, 5, 11});

    // Face textures: nothing is drawn, the bounds stay.
    DbObjectId ids[6];
    // Even ids that refer to nothing switch the box to face textures, which is enough to stop the
    // drawing.
    box.ImagePath(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
    geometry.drawn.clear();
    EXPECT_EQ(box.worldDraw(&draw), 1);
    EXPECT_TRUE(geometry.drawn.empty());
    expectBounds(box, {-1, -1, 3}, {3, 5, 11});

    // A move and a uniform scale of 2 about the origin: the centre and the
    // lengths follow.
    QnGeMatrix m;
    m(0, 0) = m(1, 1) = m(2, 2) = 2.0;
    m.setTranslation(QnGeVector(10, 0, 0));
    VySpBox moved;
    moved.Center(QnGePoint(1, 2, 3));
    moved.LengthX(4);
    moved.LengthY(6);
    moved.LengthZ(8);
    EXPECT_EQ(moved.transformBy(m), Ncad::eOk);
    // The scale is applied before the move: 1 * 2 + 10 = 12 in x and 3 * 2 = 6 in z. Lengths take
    // the scale only, so 4 becomes 8 and 8 becomes 16.
    EXPECT_EQ(moved.Center().x, 12.0);
    EXPECT_EQ(moved.Center().z, 6.0);
    EXPECT_EQ(moved.LengthX(), 8.0);
    EXPECT_EQ(moved.LengthZ(), 16.0);
}

// Bounds of an oriented cylinder against a hand computation: an axis along
// +X of length 10 and radius 2 reaches y and z by 2 and x from 0 to 10; a
// 45-degree axis in XZ reaches x and z by 2*sqrt(1/2).
TEST_F(PrimitiveShapesTest, CylinderBoundsFollowItsAxis)
{
    // The first case has no axis at all and must give the same box as an upright one. The second
    // shows that the length of the axis does not matter, only its direction. In the last, the end
    // centre lies at 10 * sqrt(1/2), about 7.07, in x and z, and the tilted disc adds about 1.41.
    struct Case {
        QnGeVector axis;
        QnGePoint lo, hi;
    } cases[] = {
        {{0, 0, 0}, {-2, -2, 0}, {2, 2, 10}},
        {{0, 0, 5}, {-2, -2, 0}, {2, 2, 10}},
        {{1, 0, 0}, {0, -2, -2}, {10, 2, 2}},
        {{1, 0, 1},
         {-std::sqrt(2.0), -2, -std::sqrt(2.0)},
         {10 / std::sqrt(2.0) + std::sqrt(2.0), 2, 10 / std::sqrt(2.0) + std::sqrt(2.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis.x);
        VySpCylinder cyl;
        cyl.Normal(c.axis);
        cyl.Radius(2);
        cyl.Height(10);
        expectBounds(cyl, c.lo, c.hi);
    }
    VySpCylinder upright;
    upright.Radius(1);
    upright.Height(2);
    upright.worldDraw(&draw);
    // A cylinder whose axis was never set is passed to the geometry with (0, 0, 1), not with a
    // zero vector. Radius and height are the last two numbers.
    EXPECT_EQ(numbers("cylinder"), (std::vector<double>{0, 0, 0, 0, 0, 1, 1, 2}));
    EXPECT_EQ(geometry.find("cubeMapTexture"), nullptr);
}

TEST_F(PrimitiveShapesTest, ComboShapeDrawsCylinderThenBox)
{
    VySpComboX combo;
    combo.Radius(30);
    combo.Height(30);
    combo.LengthX(50);
    combo.LengthZ(70);
    EXPECT_EQ(combo.worldDraw(&draw), 1);
    EXPECT_EQ(numbers("cylinder"), (std::vector<double>{0, 0, 0, 0, 0, 1, 30, 30}));
    // The box stands on top of the cylinder, so its base is at z = 30, the cylinder's height.
    // There is one length for both horizontal directions, which is why 50 appears twice.
    EXPECT_EQ(numbers("box"), (std::vector<double>{0, 0, 30, 50, 50, 70}));
    // The cylinder's radius of 30 reaches further than half the box, 25, and decides x and y. In z
    // the two add up to 30 + 70 = 100.
    expectBounds(combo, {-30, -30, 0}, {30, 30, 100});
}

TEST_F(PrimitiveShapesTest, SphereConeAndEllipsoidDraw)
{
    VySpSphere s;
    s.Center(QnGePoint(1, 2, 3));
    s.Radius(4);
    s.worldDraw(&draw);
    VySpCone c;
    c.Center(QnGePoint(5, 6, 7));
    c.Radius(1);
    c.Height(3);
    c.worldDraw(&draw);
    VySpEllipsoid e;
    e.Axis(1, 2, 3);
    e.Precision(2.9);
    // The getter gives the whole part only, while the drawing below still receives 2.9, so the
    // full value is what is stored.
    EXPECT_EQ(e.Precision(), 2);
    // The result of the geometry call is passed through, so callers must not expect 1 for success
    // here.
    EXPECT_EQ(e.worldDraw(&draw), 7); // the operation's own answer
    EXPECT_EQ(numbers("sphere"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(numbers("cone"), (std::vector<double>{5, 6, 7, 0, 0, 1, 1, 3}));
    EXPECT_EQ(numbers("ellipsoid"), (std::vector<double>{0, 0, 1, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(geometry.extras["ellipsoidDetailed"], (std::vector<double>{0, 2.9}));
}

TEST_F(PrimitiveShapesTest, SolidRecordsFollowTheirFieldTables)
{
    VySpBox box;
    box.Center(QnGePoint(1, 2, 3));
    box.LengthX(4);
    box.ImagePath(const_cast<char*>("a.png"));
    const ByteVector boxBytes = streamOf(box);
    EXPECT_EQ(boxBytes, recordOf(box, 1, [](QnDbFileMemFiler& f) {
                  f.writePoint3d(QnGePoint(1, 2, 3));
                  f.writeDouble(4);
                  // The lengths that were not set are filed as 0. Each field has its place whether
                  // or not it was used.
                  f.writeDouble(0);
                  f.writeDouble(0);
                  f.writeString(L"a.png");
              }));

    VySpCylinder cyl;
    cyl.Radius(2);
    cyl.Height(5);
    cyl.Normal(QnGeVector(1, 0, 0));
    const ByteVector cylBytes = streamOf(cyl);
    // Version 1: the axis goes through the vector type, which records drop
    // (it travels beside them).
    EXPECT_EQ(cylBytes, recordOf(cyl, 1, [](QnDbFileMemFiler& f) {
                  f.writePoint3d(QnGePoint());
                  f.writeDouble(2);
                  f.writeDouble(5);
                  f.writeString(L"");
              }));

    VySpEllipsoid ell;
    ell.Axis(1, 2, 3);
    ell.IsLineMode(7);
    const ByteVector ellBytes = streamOf(ell);
    EXPECT_EQ(ellBytes, recordOf(ell, 1, [](QnDbFileMemFiler& f) {
                  f.writePoint3d(QnGePoint());
                  for (double v : {1.0, 2.0, 3.0})
                      f.writeDouble(v);
                  // The line mode was set to 7 but is kept as a plain yes or no, so the record
                  // holds 1.
                  f.writeUInt16(1);
                  f.writeDouble(1.0);
              }));

    VySpComboX combo;
    combo.Radius(1);
    combo.LengthZ(4);
    const ByteVector comboBytes = streamOf(combo);
    EXPECT_EQ(comboBytes, recordOf(combo, 1, [](QnDbFileMemFiler& f) {
                  f.writePoint3d(QnGePoint());
                  for (double v : {1.0, 0.0, 0.0, 4.0})
                      f.writeDouble(v);
              }));

    // Sphere and cone put their version first.
    VySpSphere s;
    s.Radius(2);
    Expected es;
    // The version is written before the base part, so the base part starts two bytes in. basePart
    // allows for this when it takes the part out of such a record.
    es.f.writeInt16(1);
    es.bytes(basePart(s));
    es.f.writePoint3d(QnGePoint());
    es.f.writeDouble(2);
    const ByteVector sBytes = streamOf(s);
    EXPECT_EQ(sBytes, es.result());
    VySpCone cone;
    cone.Radius(1);
    cone.Height(2);
    Expected ec;
    ec.f.writeInt16(1);
    ec.bytes(basePart(cone));
    ec.f.writePoint3d(QnGePoint());
    ec.f.writeDouble(1);
    ec.f.writeDouble(2);
    const ByteVector cBytes = streamOf(cone);
    EXPECT_EQ(cBytes, ec.result());

    // Read back whole; a box read back has no face textures.
    VySpBox boxBack;
    DbObjectId ids[6];
    // Face textures are set before reading so that there is something for the read to clear.
    boxBack.ImagePath(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
    ASSERT_EQ(readInto(boxBack, boxBytes), Ncad::eOk);
    EXPECT_EQ(streamOf(boxBack), boxBytes);
    VySpCylinder cylBack;
    ASSERT_EQ(readInto(cylBack, cylBytes), Ncad::eOk);
    EXPECT_EQ(cylBack.Height(), 5.0);
    VySpEllipsoid ellBack;
    ASSERT_EQ(readInto(ellBack, ellBytes), Ncad::eOk);
    EXPECT_EQ(ellBack.IsLineMode(), 1);
    VySpComboX comboBack;
    ASSERT_EQ(readInto(comboBack, comboBytes), Ncad::eOk);
    EXPECT_EQ(streamOf(comboBack), comboBytes);
    VySpSphere sBack;
    ASSERT_EQ(readInto(sBack, sBytes), Ncad::eOk);
    EXPECT_EQ(sBack.Radius(), 2.0);
    VySpCone cBack(cone);
    EXPECT_EQ(streamOf(cBack), cBytes);

    expectCutsRefused<VySpBox>(boxBytes, basePart(box).size() + 1);
    expectCutsRefused<VySpComboX>(comboBytes, basePart(combo).size() + 1);
    // The first two bytes are the version, so cuts begin where the base part would start and also
    // run through all of it, unlike for the box.
    expectCutsRefused<VySpSphere>(sBytes, 2);
    expectCutsRefused<VySpCone>(cBytes, 2);
}

TEST_F(PrimitiveShapesTest, VersionRulesOfTheSolids)
{
    // Version 2 after the base part is refused.
    VySpBox box;
    ByteVector b = streamOf(box);
    // Overwrites the low byte of the version, which comes right after the base part, and so makes
    // it 2.
    b[basePart(box).size()] = 2;
    EXPECT_EQ(readInto(box, b), Ncad::eMakeMeProxy);
    // Sphere and cone: 0 gives eBadVersion and 2 eMakeMeProxy, before the
    // base part; a negative version reads the base part only.
    struct Case {
        int16_t version;
        Ncad::ErrorStatus status;
    } cases[] = {{0, Ncad::eBadVersion}, {2, Ncad::eMakeMeProxy}, {-3, Ncad::eOk}};
    VySpCone source;
    source.Radius(5);
    const ByteVector good = streamOf(source);
    for (const Case& c : cases) {
        ByteVector bytes = good;
        // The version is patched in low byte first. For -3 the two bytes are FD and FF.
        bytes[0] = static_cast<uint8_t>(c.version & 0xFF);
        bytes[1] = static_cast<uint8_t>((c.version >> 8) & 0xFF);
        VySpCone target;
        target.Radius(9);
        EXPECT_EQ(readInto(target, bytes), c.status) << c.version;
        // The 9 must survive in each case. For -3 the read succeeds, yet the 5 in the record is
        // not taken over, because the fields after the base part are not read.
        EXPECT_EQ(target.Radius(), 9.0);
    }
}

// ---- curves, point sets and triangles ---------------------------------------------------

TEST_F(PrimitiveShapesTest, CurvesDrawWithTheirSegmentsAndSteps)
{
    VySpCircle c;
    c.Radius(2);
    c.IsLineMode(1);
    EXPECT_EQ(c.Num(), 3600);
    EXPECT_EQ(c.worldDraw(&draw), 5);
    EXPECT_EQ(numbers("circle"), (std::vector<double>{0, 0, 0, 0, 0, 0, 2, 0, 3600}));
    // Both values are ignored and the earlier count stays. The count is filed as a 16-bit number,
    // so 70000 could not be kept in the record.
    c.Num(0);
    c.Num(70000);
    EXPECT_EQ(c.Num(), 3600);

    VySpEllipse e;
    e.Axis(3, 1);
    EXPECT_EQ(e.worldDraw(&draw), 6);
    EXPECT_EQ(numbers("ellipse"), (std::vector<double>{0, 0, 0, 0, 0, 0, 3, 1, 1, 3600}));

    VySpArc a;
    // The default step is pi / 36, that is 5 degrees, or 72 steps for a full turn.
    EXPECT_DOUBLE_EQ(a.Delta_Angle(), std::acos(-1.0) / 36);
    // A step of 0 or less would never reach the end angle. A NaN fails every comparison, so a test
    // such as "less than or equal to 0" alone would let it through.
    for (double bad : {0.0, -1.0, std::nan("")})
        a.Delta_Angle(bad);
    EXPECT_DOUBLE_EQ(a.Delta_Angle(), std::acos(-1.0) / 36);
    a.Delta_Angle(0.5);
    a.StartAngle(0.25);
    a.EndAngle(1.5);
    a.Radius(3);
    EXPECT_EQ(a.worldDraw(&draw), 4);
    EXPECT_EQ(numbers("arc"), (std::vector<double>{0, 0, 0, 0.25, 1.5, 3, 0, 0, 1}));
    // The step and the line mode go along.
    EXPECT_EQ(geometry.extras["arcStepped"], (std::vector<double>{0.5, 0}));
    a.IsLineMode(1);
    a.worldDraw(&draw);
    EXPECT_EQ(geometry.extras["arcStepped"], (std::vector<double>{0.5, 1}));
}

TEST_F(PrimitiveShapesTest, PolylinesAndPointSetsOwnTheirPoints)
{
    VySpPolyline line;
    EXPECT_EQ(line.IsClose(), 0);
    EXPECT_EQ(line.IsLineMode(), 1);
    QnGePoint p1(1, 1, 1), p3(3, 3, 3);
    WqArray<QnGePoint*> withNull;
    withNull.append(&p1);
    withNull.append(nullptr);
    withNull.append(&p3);
    line.PointArray(withNull);
    // All three give null for different reasons: the slot holds a null, the index is just past the
    // end, and the index is negative. Unlike the driving path, the polyline keeps a null slot, so
    // the indices of later points do not shift.
    EXPECT_EQ(line.PointByIndex(1), nullptr);
    EXPECT_EQ(line.PointByIndex(3), nullptr);
    EXPECT_EQ(line.PointByIndex(-1), nullptr);
    EXPECT_NE(line.PointByIndex(0), &p1);
    EXPECT_EQ(line.worldDraw(&draw), 1);
    // Only the two real points are drawn; the null slot is left out. The 0 and 1 at the end match
    // the defaults checked above, not closed and line mode on.
    EXPECT_EQ(numbers("polyline"), (std::vector<double>{2, 5.0, 0, 1}));

    // The null slot is filed as the point before it.
    const ByteVector bytes = streamOf(line);
    EXPECT_EQ(bytes, recordOf(line, 1, [&](QnDbFileMemFiler& f) {
                  f.writeUInt16(3);
                  f.writePoint3d(p1);
                  f.writePoint3d(p1);
                  f.writePoint3d(p3);
                  f.writeUInt16(0);
                  f.writeUInt16(1);
              }));
    VySpPolyline back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    // After a save and a read the slot is no longer null but holds a point equal to the first, so
    // three points come back. A second save gives the same bytes.
    EXPECT_EQ(back.PointByIndex(1)->x, 1.0);
    EXPECT_EQ(streamOf(back), bytes);
    expectCutsRefused<VySpPolyline>(bytes, basePart(line).size() + 1);

    // More than 65,535 points are refused; an empty array empties.
    WqArray<QnGePoint> many;
    many.setLogicalLength(65536);
    back.PointArray(many);
    // The count is filed in 16 bits, and 65536 would be written as 0. The setter therefore refuses
    // the array and keeps the three points it had; 65535 is the largest number it takes.
    EXPECT_EQ(back.PointArray()->length(), 3);
    many.setLogicalLength(65535);
    back.PointArray(many);
    EXPECT_EQ(back.PointArray()->length(), 65535);
    back.PointArray(WqArray<QnGePoint>());
    EXPECT_EQ(back.PointArray()->length(), 0);

    VySpPoint set;
    WqArray<QnGePoint*> three;
    QnGePoint q[3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (QnGePoint& p : q)
        three.append(&p);
    set.pointArray(three);
    const ByteVector setBytes = streamOf(set);
    EXPECT_EQ(setBytes, recordOf(set, 1, [&](QnDbFileMemFiler& f) {
                  f.writeUInt16(3);
                  for (const QnGePoint& p : q)
                      f.writePoint3d(p);
                  f.writeUInt16(3);
              }));
    VySpPoint setBack;
    ASSERT_EQ(readInto(setBack, setBytes), Ncad::eOk);
    EXPECT_EQ(setBack.pointArray()->length(), 3);
    setBack.worldDraw(&draw);
    EXPECT_EQ(numbers("points"), (std::vector<double>{3}));
    expectCutsRefused<VySpPoint>(setBytes, basePart(set).size() + 1);
}

TEST_F(PrimitiveShapesTest, TriangleAreaDrawingAndRecord)
{
    VySpTriangle t;
    t.points(QnGePoint(0, 0, 0), QnGePoint(3, 0, 0), QnGePoint(0, 4, 0));
    // The legs are 3 and 4 long and meet at a right angle, so the area is 3 * 4 / 2 = 6.
    EXPECT_DOUBLE_EQ(t.GetArea(), 6.0);
    t.points(QnGePoint(1, 2, 3), QnGePoint(4, 5, 6), QnGePoint(7, 8, 9));
    // The sides from the first point are (3, 3, 3) and (6, 6, 6). Their cross product is exactly
    // zero, so no tolerance is needed. The flat triangle is still drawn and filed like others.
    EXPECT_EQ(t.GetArea(), 0.0); // collinear
    EXPECT_EQ(t.worldDraw(&draw), 1);
    const DrawCall* c = geometry.find("triangle");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->points[2].z, 9.0);
    EXPECT_EQ(c->numbers, (std::vector<double>{0}));
    t.IsLineMode(1);
    geometry.drawn.clear();
    t.worldDraw(&draw);
    // Looked up again because clearing the list ended the entry that `c` pointed to.
    c = geometry.find("triangle");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->numbers, (std::vector<double>{1})); // drawn as its outline
    const ByteVector bytes = streamOf(t);
    EXPECT_EQ(bytes, recordOf(t, 1, [](QnDbFileMemFiler& f) {
                  f.writePoint3d(QnGePoint(1, 2, 3));
                  f.writePoint3d(QnGePoint(4, 5, 6));
                  f.writePoint3d(QnGePoint(7, 8, 9));
                  f.writeUInt16(1);
              }));
    VySpTriangle back;
    ASSERT_EQ(readInto(back, bytes), Ncad::eOk);
    EXPECT_EQ(streamOf(back), bytes);
    expectCutsRefused<VySpTriangle>(bytes, basePart(t).size() + 1);
}

TEST_F(PrimitiveShapesTest, CurveRecordsRepairBadStepsAndSegments)
{
    VySpArc a;
    const ByteVector hostile = recordOf(a, 1, [](QnDbFileMemFiler& f) {
        f.writePoint3d(QnGePoint());
        // The last of the four values is the step. A negative one is replaced with the default and
        // the read still succeeds, so an otherwise good record is not lost over it.
        for (double v : {0.0, 1.0, 2.0, -0.5})
            f.writeDouble(v);
        f.writeUInt16(0);
    });
    VySpArc back;
    ASSERT_EQ(readInto(back, hostile), Ncad::eOk);
    EXPECT_DOUBLE_EQ(back.Delta_Angle(), VySpArc::kDefaultStep);

    VySpCircle c;
    const ByteVector zero = recordOf(c, 1, [](QnDbFileMemFiler& f) {
        f.writePoint3d(QnGePoint());
        f.writeVector3d(QnGeVector());
        f.writeDouble(1.0);
        f.writeUInt16(0);
        // A segment count of 0 could not draw a circle. Reading puts the default of 3600 in its
        // place, the same count that the setter protects.
        f.writeUInt16(0);
    });
    VySpCircle cBack;
    ASSERT_EQ(readInto(cBack, zero), Ncad::eOk);
    EXPECT_EQ(cBack.Num(), 3600);
}

} // namespace
