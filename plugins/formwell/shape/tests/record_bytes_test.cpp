// Every shape class with fields away from their defaults, filed through the
// memory filer and through the file filer: the records must match, byte for
// byte, the ones stored in data/shape_records.hex (written by the classes'
// earlier hand-written filing). A record read back files the same bytes
// again, and so does a copy of the object.
//
// To write the stored records anew (only when a layout changes on purpose),
// run the test with FORMWELL_WRITE_RECORDS=<path of the .hex file>.
#include "FormwellModule.h"
#include "FormwellShapes.h"
#include "QnDbVybFiler.h"
#include "QnGeDriverPathPoint.h"
#include "QnGeMatrix.h"
#include "VyMulSpTriMesh.h"
#include "VySpTriMesh.h"
#include "formwell_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// gtest builds a new fixture for each test, so the module is loaded before every test body and
// unloaded after it. Objects held in a test's local variables are destroyed when the body returns,
// which is before TearDown; keep shapes out of fixture members and statics, or they would outlive
// the module.
class RecordBytesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The object model has to be up before the module gets its load message. TearDown only
        // unloads the module, so this call is repeated for each test in the same process.
        startObjectModel();
        vyrxEntryPoint(kVyRxLoadModule, nullptr);
    }
    void TearDown() override { vyrxEntryPoint(kVyRxUnloadModule, nullptr); }
};

// Keeps the order of the braced list, and an empty list gives an empty array. It lets the samples
// write their coordinates inline.
WqArray<QnGePoint> pointsOf(std::initializer_list<QnGePoint> list)
{
    WqArray<QnGePoint> out;
    for (const QnGePoint& p : list)
        out.append(p);
    return out;
}

// The base part away from its defaults too.
template <class T> void shapeBase(T& e)
{
    // Called first by the fill of every sample but VySpEyePoint, whose colour and transparency
    // stay as its constructor left them. Changing either number changes nearly all the stored
    // records.
    e.setColorIndex(3);
    e.setTransparency(40);
}

// One class under test. The tests never name the class itself: they go through make, copy and the
// object's own class descriptor, so a new class needs only an entry in samples() and its two
// stored lines.
struct Sample {
    // Half of the key into the stored records, as in "VySpCircle mem". storedRecords() splits on
    // whitespace, so the name must not contain any.
    std::string name;
    // Builds and fills a new object at each call, so tests can change or destroy what they get
    // without affecting one another.
    std::function<std::unique_ptr<QnDbObject>()> make;
    // A copy through the class's copy constructor, or null for classes
    // without one.
    std::function<std::unique_ptr<QnDbObject>(const QnDbObject&)> copy;
};

// T has to be given explicitly, since it can't be deduced from a lambda passed as std::function.
template <class T> Sample sample(const char* name, std::function<void(T&)> fill)
{
    Sample s;
    s.name = name;
    // fill is captured by value because make runs long after this function's parameter is gone.
    s.make = [fill] {
        auto e = std::make_unique<T>();
        fill(*e);
        return std::unique_ptr<QnDbObject>(std::move(e));
    };
    // The branch must be dropped at compile time: for a class without a copy constructor, the new
    // T(...) inside would not compile. copy then stays empty, and CopiesFileTheSameRecord skips
    // the sample.
    if constexpr (std::is_copy_constructible_v<T>)
        s.copy = [](const QnDbObject& o) {
            // The cast is unchecked, so copy may only be given an object that came from the make
            // of the same sample.
            return std::unique_ptr<QnDbObject>(new T(static_cast<const T&>(o)));
        };
    return s;
}

// Four corners of a tilted unit square: the edge at y = 1 lies one higher than the edge at y = 0.
// With lift 2 the z values are 2, 2, 3, 3.
void squareMesh(VySpTriMesh& m, double lift)
{
    m.PointArray(pointsOf({{0, 0, lift}, {1, 0, lift}, {1, 1, 1 + lift}, {0, 1, 1 + lift}}));
    WqArray<int> idx;
    // Three indices per triangle: 0-1-2 and 0-2-3, which share the diagonal from corner 0 to
    // corner 2.
    for (int k : {0, 1, 2, 0, 2, 3})
        idx.append(k);
    m.FaceIndexArray(idx);
}

// Any edit to a value here makes the stored records stale. Within a sample, fields of the same
// type mostly get different values, so that two fields filed in the wrong order change the bytes.
// The order of the samples only decides the order of the lines when records are written, as lookup
// goes by name.
std::vector<Sample> samples()
{
    std::vector<Sample> out;
    out.push_back(sample<VySpCircle>("VySpCircle", [](VySpCircle& e) {
        shapeBase(e);
        e.Center(QnGePoint(1, 2, 3));
        // Unit length: 0.36 + 0.64 = 1. The other slanted directions below use the same 0.6 and
        // 0.8.
        e.Normal(QnGeVector(0.6, 0, 0.8));
        e.Radius(4.5);
        e.IsLineMode(1);
        e.Num(72);
    }));
    out.push_back(sample<VySpEllipse>("VySpEllipse", [](VySpEllipse& e) {
        shapeBase(e);
        e.Center(QnGePoint(-1, 2, 3));
        e.Normal(QnGeVector(0, 1, 0));
        e.Axis(5.0, 2.5);
        e.IsLineMode(1);
        e.Num(40);
    }));
    out.push_back(sample<VySpArc>("VySpArc", [](VySpArc& e) {
        shapeBase(e);
        e.ArcCenter(QnGePoint(1, 1, 1));
        e.StartAngle(0.25);
        e.EndAngle(2.5);
        e.Radius(3.0);
        e.Delta_Angle(0.125);
        e.IsLineMode(1);
    }));
    out.push_back(sample<VySpPolyline>("VySpPolyline", [](VySpPolyline& e) {
        shapeBase(e);
        e.PointArray(pointsOf({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}));
        e.IsClose(1);
        e.IsLineMode(0);
    }));
    out.push_back(sample<VySpPoint>("VySpPoint", [](VySpPoint& e) {
        shapeBase(e);
        QnGePoint a(1, 2, 3), b(-4, 5, 6.5);
        // The array holds the addresses of two locals, while the object is filed after this lambda
        // has returned. The test therefore relies on the points being taken over during the call;
        // the same goes for the other pointer arrays below.
        WqArray<QnGePoint*> p;
        p.append(&a);
        p.append(&b);
        e.pointArray(p);
    }));
    out.push_back(sample<VySpTriangle>("VySpTriangle", [](VySpTriangle& e) {
        shapeBase(e);
        e.points(QnGePoint(0, 0, 1), QnGePoint(3, 0, 1), QnGePoint(0, 4, 2));
        e.IsLineMode(1);
    }));
    out.push_back(sample<VySpRectFace>("VySpRectFace", [](VySpRectFace& e) {
        shapeBase(e);
        const QnGePoint corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}};
        e.points(corners);
        QnGePoint w1(1, 0, 1), w2(2.5, 0, 1.5);
        WqArray<QnGePoint*> windows;
        windows.append(&w1);
        windows.append(&w2);
        e.PointArray(windows);
        e.vec(QnGePoint(0.5, 0.75, 0));
        e.width(640);
        e.height(480);
        e.Image_RectFace("/tex/wall.png");
        // A hex escape runs on for as long as hex digits follow, and here the dot ends it. A
        // letter from a to f or a digit straight after the escape would be swallowed into it.
        e.Image_Window("/tex/\xb4\xb0.png"); // GBK text
    }));
    out.push_back(sample<VySpArcRectFace>("VySpArcRectFace", [](VySpArcRectFace& e) {
        shapeBase(e);
        e.Center(QnGePoint(2, 3, 4));
        e.Radius(6.0);
        e.Height(2.5);
        e.DetaAngle(0.2);
        e.StratAngle(0.1);
        e.EndAngle(1.7);
        e.ImagePath("/tex/arc.jpg");
        e.ImageWidth(512);
        e.ImageHeight(256);
    }));
    out.push_back(sample<VySpAutoTransform>("VySpAutoTransform", [](VySpAutoTransform& e) {
        shapeBase(e);
        e.Position(QnGePoint(7, 8, 9));
        e.text("\xb1\xea\xd7\xa2 label");
        e.characterSize(4.5);
        e.autoScale(true);
        e.timesFont("simhei.ttf");
        e.minScale(0.5);
        e.maxScale(8.0);
        e.SetColor(VyDbCmColor(10, 20, 30));
    }));
    out.push_back(sample<VySpText>("VySpText", [](VySpText& e) {
        shapeBase(e);
        e.FontName(L"宋体");
        e.FontSize(14);
        e.ConText(L"文字 text");
        e.setPos(QnGePoint(1.5, 2.5, 3.5));
        e.TextType(static_cast<TextAlignEnumOsg>(4));
    }));
    out.push_back(sample<VySpBillBoard>("VySpBillBoard", [](VySpBillBoard& e) {
        shapeBase(e);
        e.Center(QnGePoint(3, 2, 1));
        e.Radius(2.5);
        e.DisplayText("board");
        e.IsDisplayText(false);
    }));
    // Nothing beyond the base part is set here, nor for VySpShadow, so what else these records
    // hold comes from the constructor.
    out.push_back(sample<VySpShape>("VySpShape", [](VySpShape& e) { shapeBase(e); }));
    out.push_back(sample<VySpLight>("VySpLight", [](VySpLight& e) {
        shapeBase(e);
        e.SetPosition(QnGePoint(10, 20, 30));
        e.SetLightType(VySpLight::kSpot);
        e.SetDirection(QnGePoint(0, 0, -1));
        e.SetLightAmbint(QnGePoint(0.1, 0.2, 0.3));
        e.SetLightDiffuse(QnGePoint(0.4, 0.5, 0.6));
        e.SetLightSpe(QnGePoint(0.7, 0.8, 0.9));
        e.SetSpotCutoff(30.0);
        e.SetSpotExponent(2.0);
        e.SetIsShowGeo(0);
        e.SetConstantAttenuation(1.5);
        e.SetLinearAttenuation(0.25);
        e.SetQuadraticAttenuation(0.125);
        e.SetLuminance(0.75);
        e.SetSimulate(1);
    }));
    out.push_back(sample<VySpShadow>("VySpShadow", [](VySpShadow& e) { shapeBase(e); }));
    out.push_back(sample<VySp3ds>("VySp3ds", [](VySp3ds& e) {
        shapeBase(e);
        QnGePoint at(1, 2, 3);
        QnGeVector axis(0, 0, 1);
        e.SetModelInfo(L"/nowhere/model.3ds", at, axis, 0.5, 2.0);
    }));
    out.push_back(sample<VySpDxf>("VySpDxf", [](VySpDxf& e) {
        shapeBase(e);
        QnGePoint at(4, 5, 6);
        QnGeVector axis(1, 0, 0);
        e.SetModelInfo(L"/m/a.dxf", at, axis, 0.25, 3.0);
    }));
    out.push_back(sample<VySpIve>("VySpIve", [](VySpIve& e) {
        shapeBase(e);
        QnGePoint at(-1, -2, -3);
        QnGeVector axis(0, 1, 0);
        e.SetModelInfo(L"/m/c.ive", at, axis, 1.25, 0.5);
    }));
    out.push_back(sample<VySpFbx>("VySpFbx", [](VySpFbx& e) {
        shapeBase(e);
        e.SetModelInfo(L"/m/\u6a21\u578b.fbx");
    }));
    out.push_back(sample<VySpUnivesal>("VySpUnivesal", [](VySpUnivesal& e) {
        shapeBase(e);
        e.PointArray(pointsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}}));
    }));
    out.push_back(sample<VySpSectPline>("VySpSectPline", [](VySpSectPline& e) {
        shapeBase(e);
        e.setratioFine(8);
        e.SetSectPloyGonAndPline(pointsOf({{0, -1, 0}, {0, 1, 0}, {0, 0, 2}}),
                                 pointsOf({{0, 0, 0}, {10, 0, 0}, {10, 5, 1}}));
    }));
    out.push_back(sample<VyDriverPathLine>("VyDriverPathLine", [](VyDriverPathLine& e) {
        shapeBase(e);
        // Sixteen different numbers over the two points, so any two coordinates swapped, within a
        // point or between them, show up in the record.
        QnGeDriverPathPoint a(1, 2, 3, 4, 5, 6, 7, 8), b(9, 10, 11, 12, 13, 14, 15, 16);
        WqArray<QnGeDriverPathPoint*> p;
        p.append(&a);
        p.append(&b);
        e.PointArray(p);
    }));
    out.push_back(sample<VySpRoad>("VySpRoad", [](VySpRoad& e) {
        shapeBase(e);
        QnGePoint a(0, 0, 0), b(10, 0, 0), c(10, 7, 0), d(0, 7, 0);
        // Both arrays share the points a and b: road is the 10 long base edge, and edge goes on
        // around the 10 by 7 rectangle.
        WqArray<QnGePoint*> road, edge;
        road.append(&a);
        road.append(&b);
        edge.append(&a);
        edge.append(&b);
        edge.append(&c);
        edge.append(&d);
        e.PointArray(road);
        e.PointArray_polyline(edge);
        e.points(QnGePoint(1, 1, 0), QnGePoint(9, 1, 0));
        e.IsLineMode(1);
        // The numbers agree with each other: 2 rows of 3.5 make the width of 7, which is also the
        // y of corners c and d.
        e.wide_each(3.5);
        e.Wide(7.0);
        e.Row(2);
        e.ImagePath_Road("/tex/road/road.jpeg");
        e.ImagePath_railingSide("/tex/side.png");
        e.ImagePath_railingMain("/tex/main.png");
    }));
    out.push_back(sample<VySpClipBox>("VySpClipBox", [](VySpClipBox& e) {
        shapeBase(e);
        QnGeMatrix m;
        m.setToTranslation(QnGeVector(1, 2, 3));
        QnGePoint lo(-1, -2, -3), hi(4, 5, 6);
        e.SetClipAllParamter(lo, hi, m);
        e.SetClipType(VySpClipBox::kClipPlane);
        e.SetDelFlag(true);
    }));
    out.push_back(sample<VySpSignBase>("VySpSignBase", [](VySpSignBase& e) {
        shapeBase(e);
        e.MartixInsert(QnGePoint(5, 6, 7));
    }));
    // The one sample without shapeBase: only the view is set.
    out.push_back(sample<VySpEyePoint>("VySpEyePoint", [](VySpEyePoint& e) {
        e.setView(QnGePoint(1, 2, 3), QnGePoint(4, 5, 6), QnGeVector(0, 0.6, 0.8));
    }));
    out.push_back(sample<VySpMonitoringPoint>("VySpMonitoringPoint", [](VySpMonitoringPoint& e) {
        shapeBase(e);
        e.IsInc(true);
        e.Center(QnGePoint(2, 4, 6));
        e.Radius(1.5);
        e.Depth(12.5);
        e.isDisPlayText(false);
        e.text("JC-01 \xb2\xe2\xb5\xe3");
    }));
    out.push_back(sample<VySpInflowPoint>("VySpInflowPoint", [](VySpInflowPoint& e) {
        shapeBase(e);
        e.Center(QnGePoint(3, 5, 7));
        e.Radius(0.75);
        e.Direction(QnGeVector(0.6, 0.8, 0));
        e.isDisPlayText(false);
        e.text("Q-2");
    }));
    out.push_back(sample<VySpBox>("VySpBox", [](VySpBox& e) {
        shapeBase(e);
        e.Center(QnGePoint(1, 2, 3));
        e.LengthX(4);
        e.LengthY(5);
        e.LengthZ(6);
        e.ImagePath("/tex/box.png");
    }));
    out.push_back(sample<VySpCylinder>("VySpCylinder", [](VySpCylinder& e) {
        shapeBase(e);
        e.Center(QnGePoint(1, 2, 3));
        e.Normal(QnGeVector(0, 0.6, 0.8));
        e.Radius(2.0);
        e.Height(9.0);
        e.ImagePath("/tex/cyl.png");
    }));
    out.push_back(sample<VySpSphere>("VySpSphere", [](VySpSphere& e) {
        shapeBase(e);
        e.Center(QnGePoint(-1, 0, 1));
        e.Radius(3.25);
    }));
    out.push_back(sample<VySpCone>("VySpCone", [](VySpCone& e) {
        shapeBase(e);
        e.Center(QnGePoint(0, 1, 2));
        e.Radius(1.25);
        e.Height(4.5);
    }));
    out.push_back(sample<VySpEllipsoid>("VySpEllipsoid", [](VySpEllipsoid& e) {
        shapeBase(e);
        e.Center(QnGePoint(1, 1, 2));
        e.Normal(QnGeVector(1, 0, 0));
        e.Axis(3, 2, 1);
        e.IsLineMode(1);
        e.Precision(4.0);
    }));
    out.push_back(sample<VySpComboX>("VySpComboX", [](VySpComboX& e) {
        shapeBase(e);
        e.Center(QnGePoint(2, 2, 0));
        e.Radius(1.5);
        e.Height(3.0);
        e.LengthX(2.0);
        e.LengthZ(1.0);
    }));
    out.push_back(sample<VySpChamber>("VySpChamber", [](VySpChamber& e) {
        shapeBase(e);
        e.SetSectPloyGonAndPline(pointsOf({{0, -3, 0}, {0, 3, 0}, {0, 3, 4}, {0, -3, 4}}),
                                 pointsOf({{500000, 3000000, 10}, {500100, 3000000, 10}}));
        e.SetMileageLine(0x0000FF, 1.5, 0x00FF00, 4.0, 25.0, CString(L"K%d+%03d"), 12, 345.5,
                         VySpChamber::kRight, 0.1, 0.2);
        e.ShowMileageLine(true);
    }));
    out.push_back(sample<VySpMileageLine>("VySpMileageLine", [](VySpMileageLine& e) {
        shapeBase(e);
        e.SetSectPloyGonAndPline(pointsOf({{0, -1, 0}, {0, 1, 0}}),
                                 pointsOf({{0, 0, 0}, {50, 0, 0}, {80, 10, 0}}));
        e.SetMileageLine(0x112233, 0.75, 0x445566, 2.0, 10.0, CString(L"DK%d+%03d"), 3, 12.5,
                         VySpChamber::kLeft, 0.5, 0.25);
        e.ShowMileageLine(true);
    }));
    out.push_back(sample<CDbGeoSlope>("CDbGeoSlope", [](CDbGeoSlope& s) {
        shapeBase(s);
        CGeDataTriMesh mesh;
        // Seven points in a zigzag: y alternates between 0 and 1 while z climbs by 0.5, so point 3
        // is (3, 1, 1.5).
        for (int i = 0; i < 7; ++i)
            mesh.points.append(new CGeDataPoint3D{double(i), double(i % 2), 0.5 * i});
        // Each triangle takes three points in a row, so seven points give 7 - 2 = 5 triangles. The
        // last is 4-5-6; a k of 5 would point past the end.
        for (int k : {0, 1, 2, 3, 4})
            mesh.indexes.append(new CGeDataIndex3{k, k + 1, k + 2});
        s.SetParameter(mesh);
        s.SetSoilStrips({Vask::CGeoPoint3d(1, 1, 2), Vask::CGeoPoint3d(1, 2, 3)}, 2, 3);
        // The three lists run in parallel with two entries each: "FS" goes with 300 and five
        // values, "fs" with 2 and two values. The different lengths make a mix-up between the
        // entries visible.
        s.SetIndexAttributes({L"FS", L"fs"}, {300, 2}, {{1.5, 7.0, 2, 3, 4}, {0.5, 0.25}});
        // The two names differ only in case, so this picks the second entry only if names are
        // compared with case.
        s.SetCurIndex(L"fs");
        s.SetColors({0x123456, 0x00FF00});
    }));
    out.push_back(sample<VySpTriMesh>("VySpTriMesh", [](VySpTriMesh& m) {
        shapeBase(m);
        squareMesh(m, 0.0);
        m.IsLineMode(1);
        m.ImagePath("/tex/\xb5\xd8\xb2\xe3.png");
        m.TextureScale(40.0);
        QnGePoint a(1, 2, 3), b(4, 5, 6);
        WqArray<QnGePoint*> line;
        line.append(&a);
        line.append(&b);
        m.ConstraintEdge(line);
        WqArray<int> pairs;
        for (int k : {0, 1, 2, 3})
            pairs.append(k);
        m.PointIndexArray(pairs);
        WqArray<double> values;
        // Four values, as many as squareMesh has points.
        for (double v : {0.5, 1.5, 2.5, 3.5})
            values.append(v);
        m.SetFieldGraphData(values);
    }));
    out.push_back(sample<VyMulSpTriMesh>("VyMulSpTriMesh", [](VyMulSpTriMesh& multi) {
        shapeBase(multi);
        // The two meshes differ in height and in texture scale (1 and 3), so filing them in the
        // wrong order changes the record.
        for (double lift : {0.0, 2.0}) {
            auto* m = new VySpTriMesh();
            squareMesh(*m, lift);
            m->TextureScale(lift + 1.0);
            multi.AddTriMesh(m);
        }
    }));
    return out;
}

// ---- the stored records ----------------------------------------------------------------

std::string hexOf(const ByteVector& b)
{
    // Two lower-case digits per byte, high half first: 0xb4 becomes "b4". The tests compare these
    // strings rather than the bytes, so a failure prints as readable hex.
    static const char* const digits = "0123456789abcdef";
    std::string s;
    for (uint8_t v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The inverse of hexOf, taking digits of either case. Writing the bound as i + 1 < size() keeps it
// right for an empty string, where size() - 1 would wrap around, and leaves out an odd last digit:
// "b4b" gives one byte. A pair that doesn't start as a number makes std::stoi throw.
ByteVector bytesOfHex(const std::string& s)
{
    ByteVector b;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
}

// "<class> <filer> <hex>" lines; the filer is "mem" or "file".
std::map<std::string, ByteVector> storedRecords()
{
    std::map<std::string, ByteVector> out;
    const std::string path = FORMWELL_TEST_DATA + "/shape_records.hex";
    std::ifstream in(path);
    // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value. With
    // no file the map comes back empty, and the ASSERT on stored.count in the tests stops them.
    EXPECT_TRUE(in.good()) << "no " << path;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, filer, hex;
        // Lines with fewer than three fields, blank ones included, are skipped. If a class and
        // filer occur twice, the later line wins.
        if (fields >> name >> filer >> hex)
            out[name + " " + filer] = bytesOfHex(hex);
    }
    return out;
}

// The file filer's typed fields go to a stdio temporary file.
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// std::tmpfile opens the file in binary update mode, so no newline translation touches the record,
// and the file is removed once it is closed.
File temporaryFile() { return File(std::tmpfile(), &std::fclose); }

// Returns the whole file, wherever the position stood. C requires a flush or a seek between
// writing and reading on the same stream.
ByteVector contentsOf(FILE* f)
{
    std::fflush(f);
    std::fseek(f, 0, SEEK_END);
    ByteVector b(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
    return b;
}

// The record as the file filer writes it, header-free in the sense that only fileOutFields runs. A
// failed status is reported but the bytes written so far are still returned, so the caller's
// comparison shows how far it got.
ByteVector fileRecord(const QnDbObject& o)
{
    const File file = temporaryFile();
    QnDbVybFiler filer;
    filer.controller()->file = file.get();
    EXPECT_EQ(o.fileOutFields(&filer), Ncad::eOk);
    // Detached before the stream is read and closed, so the filer, which is destroyed before file,
    // no longer holds it.
    filer.controller()->file = nullptr;
    return contentsOf(file.get());
}

Ncad::ErrorStatus readFromFile(QnDbObject& o, const ByteVector& bytes)
{
    const File file = temporaryFile();
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // After the write the position is at the end; without going back to the start the filer would
    // find nothing to read.
    std::rewind(file.get());
    QnDbVybFiler filer;
    filer.bindFile(file.get());
    // The status is kept so that the filer can let go of the stream before file closes it. The
    // caller decides whether a failure ends the test.
    const Ncad::ErrorStatus es = o.fileInFields(&filer);
    filer.unbindFile();
    return es;
}

// A new object of the same runtime class, made through the class descriptor, with none of o's
// field values carried over. What it files after reading must therefore come from the record or
// from its constructor. Null if there is no descriptor or it creates nothing.
std::unique_ptr<QnDbObject> freshOf(const QnDbObject& o)
{
    VyRxObject* made = o.isA() ? o.isA()->create() : nullptr;
    return std::unique_ptr<QnDbObject>(static_cast<QnDbObject*>(made));
}

TEST_F(RecordBytesTest, EveryClassFilesItsStoredRecord)
{
    const std::vector<Sample> all = samples();
    if (const char* target = std::getenv("FORMWELL_WRITE_RECORDS")) {
        // Opening truncates the target. The stream is closed at the end of this block, before
        // storedRecords() opens the data file, so when both are the same file the comparison below
        // already sees the new records. With another path it still compares with the old ones.
        std::ofstream out(target);
        for (const Sample& s : all) {
            const std::unique_ptr<QnDbObject> e = s.make();
            // Must keep to the three fields that storedRecords() parses: name, filer, hex.
            out << s.name << " mem " << hexOf(streamOf(*e)) << "\n";
            out << s.name << " file " << hexOf(fileRecord(*e)) << "\n";
        }
        ASSERT_TRUE(out.good());
    }
    const std::map<std::string, ByteVector> stored = storedRecords();
    for (const Sample& s : all) {
        SCOPED_TRACE(s.name);
        const std::unique_ptr<QnDbObject> e = s.make();
        // Stops here with a clear message, since at() below would throw for a missing key.
        ASSERT_EQ(stored.count(s.name + " mem"), 1u);
        const ByteVector& mem = stored.at(s.name + " mem");
        const ByteVector& file = stored.at(s.name + " file");
        EXPECT_EQ(hexOf(streamOf(*e)), hexOf(mem));
        EXPECT_EQ(hexOf(fileRecord(*e)), hexOf(file));
    }
}

TEST_F(RecordBytesTest, StoredRecordsReadBackToTheSameRecord)
{
    const std::map<std::string, ByteVector> stored = storedRecords();
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        // Only tells freshOf which class to create; its own field values are not compared here.
        const std::unique_ptr<QnDbObject> e = s.make();
        ASSERT_EQ(stored.count(s.name + " mem"), 1u);

        const std::unique_ptr<QnDbObject> fromMem = freshOf(*e);
        ASSERT_NE(fromMem, nullptr);
        QnDbFileMemFiler in;
        const ByteVector& mem = stored.at(s.name + " mem");
        in.MemFile()->assign(mem.data(), mem.size());
        ASSERT_EQ(fromMem->fileInFields(&in), Ncad::eOk);
        // Nothing may be left over: a field that is filed out but not read in at the end of the
        // record would leave its bytes here.
        EXPECT_EQ(in.bytesRemaining(), 0);
        EXPECT_EQ(hexOf(streamOf(*fromMem)), hexOf(mem));

        // A second new object, so that values already read through the memory filer can't hide a
        // field the file filer fails to read.
        const std::unique_ptr<QnDbObject> fromFile = freshOf(*e);
        const ByteVector& file = stored.at(s.name + " file");
        ASSERT_EQ(readFromFile(*fromFile, file), Ncad::eOk);
        EXPECT_EQ(hexOf(fileRecord(*fromFile)), hexOf(file));
    }
}

TEST_F(RecordBytesTest, CopiesFileTheSameRecord)
{
    for (const Sample& s : samples()) {
        if (!s.copy)
            continue;
        SCOPED_TRACE(s.name);
        const std::unique_ptr<QnDbObject> e = s.make();
        const std::unique_ptr<QnDbObject> c = s.copy(*e);
        // Compared with the original rather than with the stored records, so this test needs no
        // data file. A field the copy constructor forgets shows up only because the sample moved
        // it away from its default.
        EXPECT_EQ(hexOf(streamOf(*c)), hexOf(streamOf(*e)));
        EXPECT_EQ(hexOf(fileRecord(*c)), hexOf(fileRecord(*e)));
    }
}

} // namespace
