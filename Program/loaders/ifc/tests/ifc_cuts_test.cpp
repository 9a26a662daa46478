// Cut products of the IFC engine: the faces that openings and clippings
// split are drawn again as few triangles while the solid stays closed and
// keeps its volume, and half-spaces bounded by a polygon clip where their
// plane lies.
#include "IfcCrossCheck.h"
#include "IfcEngine.h"
#include "IfcTessellate.h"
#include "ifc_mesh_measure.h"

#include <vyplat/Locale.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace orvista::ifc;
using namespace orvista::ifc::testing;

namespace {

using P3 = std::array<double, 3>;

std::string Data(const std::string& body)
{
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
           "FILE_NAME('t.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC2X3'));\n"
           "ENDSEC;\nDATA;\n"
           "#20=IFCLOCALPLACEMENT($,#21);\n#21=IFCAXIS2PLACEMENT3D(#22,$,$);\n"
           "#22=IFCCARTESIANPOINT((0.,0.,0.));\n#23=IFCDIRECTION((0.,0.,1.));\n"
           "#24=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n" +
           body + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// The measures of a mesh given as points and triangles.
Solid Measure(const std::vector<double>& points, const std::vector<std::array<uint32_t, 3>>& tris)
{
    ItemMesh m;
    m.points = points;
    m.triangles = tris;
    return orvista::ifc::testing::Measure(m);
}

Solid Product(const std::string& body, Instance product)
{
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    EXPECT_TRUE(engine->openText(Data(body), error)) << error;
    EXPECT_TRUE(engine->useSchema(IfcSchema::Ifc2x3));
    std::vector<std::string> log;
    engine->setLog([&log](const std::string& line) { log.push_back(line); });
    ProductGeometry g;
    EXPECT_TRUE(engine->calculateProduct(product, g));
    for (const std::string& line : log)
        ADD_FAILURE() << line;
    return Measure(g.points, g.triangles);
}

// A box extrusion (dx x dy x h, centred on its placement in plan) as item
// #id, with its profile #id+1.
std::string Box(int id, double dx, double dy, double h)
{
    auto n = [&](int k) { return "#" + std::to_string(id + k); };
    return n(0) + "=IFCEXTRUDEDAREASOLID(" + n(1) + ",#21,#23," + std::to_string(h) + ");\n" +
           n(1) + "=IFCRECTANGLEPROFILEDEF(.AREA.,$,$," + std::to_string(dx) + "," +
           std::to_string(dy) + ");\n";
}

// A product #id of the body item `item` at the placement `at`, its shape
// #id+1 and representation #id+2.
std::string Product(int id, const char* type, int item, const char* at)
{
    auto n = [&](int k) { return "#" + std::to_string(id + k); };
    return n(0) + "=" + type + "('" + std::to_string(id) + "',$,$,$,$," + at + "," + n(1) +
           ",$);\n" + n(1) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + n(2) + "));\n" + n(2) +
           "=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#" + std::to_string(item) + "));\n";
}

// A local placement #id at (x, y, z).
std::string At(int id, double x, double y, double z)
{
    auto n = [&](int k) { return "#" + std::to_string(id + k); };
    return n(0) + "=IFCLOCALPLACEMENT(#20," + n(1) + ");\n" + n(1) + "=IFCAXIS2PLACEMENT3D(" +
           n(2) + ",$,$);\n" + n(2) + "=IFCCARTESIANPOINT((" + std::to_string(x) + "," +
           std::to_string(y) + "," + std::to_string(z) + "));\n";
}

} // namespace

// A wall 4 x 0.3 x 3 with two windows of 1 x 1 through it, side by side,
// and with a door of 1 x 2 standing on its floor: each opening's sides cut
// the wall's faces, and the kernel leaves corners along their edges. Drawn
// again, each face is its outline and holes with no corner more: a face of
// c corners and h holes takes c + 2h - 2 triangles.
TEST(IfcCuts, OpeningsLeaveFacesOfFewTrianglesInAClosedWallOfTheSameVolume)
{
    const std::string wall = Box(100, 4, 0.3, 3) + Product(1, "IFCWALL", 100, "#20");
    // An opening element of a box dx x 1 x h at (x, 0, z), voiding #1.
    auto opening = [](int id, double x, double z, double dx, double h) {
        return Box(id, dx, 1, h) + At(id + 10, x, 0, z) +
               Product(id + 20, "IFCOPENINGELEMENT", id, ("#" + std::to_string(id + 10)).c_str()) +
               "#" + std::to_string(id + 30) + "=IFCRELVOIDSELEMENT('v" + std::to_string(id) +
               "',$,$,$,#1,#" + std::to_string(id + 20) + ");\n";
    };
    struct Case {
        const char* name;
        std::string openings;
        double volume;
        size_t triangles;
    };
    const std::vector<Case> cases = {
        // Front and back 4 + 8 corners, 2 holes: 14 each; top, bottom, two
        // ends: 2 each; 8 window sides: 2 each.
        {"two windows", opening(200, -1, 1, 1, 1) + opening(300, 1, 1, 1, 1), 3.6 - 2 * 0.3, 52},
        // Front and back: 8 corners, no hole: 6 each; the bottom is split
        // in two: 2 each; top and ends: 2 each; the door's two sides and
        // lintel: 2 each.
        {"door on the floor", opening(200, 0, 0, 1, 2), 3.6 - 2 * 0.3, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Solid s = Product(wall + c.openings, 1);
        EXPECT_NEAR(s.volume, c.volume, 1e-9);
        EXPECT_EQ(s.unpairedEdges, 0);
        EXPECT_EQ(s.triangles, c.triangles);
        EXPECT_NEAR(s.lo[2], 0, 1e-12);
        EXPECT_NEAR(s.hi[2], 3, 1e-12);
    }
}

// The redrawing on its own, on a unit cube whose top and front are fanned
// from a corner halfway along the edge between them: the corner goes from
// both (12 triangles); raised off the edge it stays; a surface that is not
// closed is left as it is.
TEST(IfcCuts, RedrawingKeepsEveryCornerTwoFacesDoNotBothLose)
{
    // Corners 0-7 of the cube, 8 the edge's middle (0.5, 0, 1).
    const std::vector<double> cube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1,   0, 0, 0,
                                      1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0.5, 0, 1};
    using T = std::array<uint32_t, 3>;
    const std::vector<T> plain = {{0, 2, 1}, {0, 3, 2}, {1, 2, 6}, {1, 6, 5},
                                  {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    // Top and front each fanned from the middle corner.
    std::vector<T> split = plain;
    split.insert(split.end(), {{8, 5, 6}, {8, 6, 7}, {8, 7, 4}, {0, 1, 8}, {1, 5, 8}, {0, 8, 4}});
    ItemMesh m;
    m.points = cube;
    m.triangles = split;
    MergeCoplanarFaces(m);
    Solid s = Measure(m.points, m.triangles);
    EXPECT_EQ(s.triangles, 12u);
    EXPECT_EQ(s.unpairedEdges, 0);
    EXPECT_NEAR(s.volume, 1, 1e-12);
    EXPECT_EQ(m.points.size(), 8u * 3);

    // A duplicated triangle: no closed surface, nothing changes.
    m.points = cube;
    m.triangles = split;
    m.triangles.push_back(split.back());
    MergeCoplanarFaces(m);
    EXPECT_EQ(m.triangles.size(), split.size() + 1);
    EXPECT_EQ(m.points, cube);

    // The middle corner raised a little: no longer within a straight edge,
    // it stays, and the surface stays closed around it.
    std::vector<double> bent = cube;
    bent[26] = 1.01;
    m.points = bent;
    m.triangles = split;
    MergeCoplanarFaces(m);
    s = Measure(m.points, m.triangles);
    EXPECT_EQ(s.unpairedEdges, 0);
    EXPECT_EQ(m.points.size(), 9u * 3);
    EXPECT_NEAR(s.volume, Measure(bent, split).volume, 1e-12);
}

// A box 2 x 1 x 3 (x from -1 to 1) clipped as a gable wall is: the left
// half by a polygonal bounded half-space whose plane rises 30 degrees from
// (0, 0, 2) toward the middle, the right half by its mirror image. The
// planes lean against the boundaries' upright prisms, so each prism is cut
// where its edges meet the plane: the wall's top is the ridge at z = 2,
// and its volume is 2 x (2 - tan 30 / 2) = 4 - 1 / sqrt 3. The same with
// the first plane's normal turned over and AgreementFlag false; and an
// upright plane at x = 0.5 (the boundary's axis within it) keeps the right
// quarter, 0.5 x 1 x 3. None of them logs a failed subtraction.
TEST(IfcCuts, PolygonalBoundedHalfSpacesClipWhereTheirPlanesLie)
{
    const double s = std::sqrt(0.75);
    auto num = [](double v) { return vyplat::c_format("%.17g", v); };
    // A half-space #id of the plane through (x, 0, z) with normal (nx, 0,
    // nz), its flag, bounded by x from x0 to x1 (y from -0.6 to 0.6).
    auto half = [&](int id, double x, double z, double nx, double nz, const char* flag, double x0,
                    double x1) {
        auto n = [&](int k) { return "#" + std::to_string(id + k); };
        return n(1) + "=IFCCARTESIANPOINT((" + num(x) + ",0.," + num(z) + "));\n" + n(2) +
               "=IFCDIRECTION((" + num(nx) + ",0.," + num(nz) + "));\n" + n(3) +
               "=IFCDIRECTION((0.,1.,0.));\n" + n(4) + "=IFCAXIS2PLACEMENT3D(" + n(1) + "," + n(2) +
               "," + n(3) + ");\n" + n(5) + "=IFCPLANE(" + n(4) + ");\n" + n(6) +
               "=IFCCARTESIANPOINT((" + num(x0) + ",-0.6));\n" + n(7) + "=IFCCARTESIANPOINT((" +
               num(x1) + ",-0.6));\n" + n(8) + "=IFCCARTESIANPOINT((" + num(x1) + ",0.6));\n" +
               n(9) + "=IFCCARTESIANPOINT((" + num(x0) + ",0.6));\n" + n(10) + "=IFCPOLYLINE((" +
               n(6) + "," + n(7) + "," + n(8) + "," + n(9) + "," + n(6) + "));\n" + n(0) +
               "=IFCPOLYGONALBOUNDEDHALFSPACE(" + n(5) + "," + flag + ",#21," + n(10) + ");\n";
    };
    auto clip = [](int id, int first, int second) {
        return "#" + std::to_string(id) + "=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#" +
               std::to_string(first) + ",#" + std::to_string(second) + ");\n";
    };
    struct Case {
        const char* name;
        std::string clips; // the body item is #300
        double top, volume;
    };
    const std::string right = half(220, 0, 2, -0.5, -s, ".T.", 0, 1.01);
    const std::vector<Case> cases = {
        {"gable",
         half(200, 0, 2, 0.5, -s, ".T.", -1.01, 0) + right + clip(250, 100, 200) +
             clip(300, 250, 220),
         2, 4 - 1 / std::sqrt(3.0)},
        {"gable, one flag false",
         half(200, 0, 2, -0.5, s, ".F.", -1.01, 0) + right + clip(250, 100, 200) +
             clip(300, 250, 220),
         2, 4 - 1 / std::sqrt(3.0)},
        {"upright plane", half(200, 0.5, 0, 1, 0, ".T.", -1.01, 0.6) + clip(300, 100, 200), 3, 1.5},
        // A wall 4.201 x 0.55 x 2.795 (x from 0, y about 0) thinned to
        // y >= -0.218 by a boundary drawn on its faces (with a corner more
        // along its top), then clipped by a plane on its end face x = 4.201,
        // which takes nothing. The numbers are a file's own: its faces and
        // the boundary's differ in the last digits.
        {"boundary on the faces, plane on the end",
         "#400=IFCCARTESIANPOINT((2.100499999999993,0.));#401=IFCDIRECTION((-1.,0.));\n"
         "#402=IFCAXIS2PLACEMENT2D(#400,#401);\n"
         "#403=IFCRECTANGLEPROFILEDEF(.AREA.,$,#402,4.200999999999985,0.5500000000000006);\n"
         "#404=IFCEXTRUDEDAREASOLID(#403,#21,#23,2.795000000000196);\n"
         "#405=IFCDIRECTION((0.,1.,0.));#406=IFCDIRECTION((-1.,0.,0.));\n"
         "#407=IFCCARTESIANPOINT((0.,-0.2180000000000003,2.795000000000196));\n"
         "#408=IFCAXIS2PLACEMENT3D(#407,#405,#406);#409=IFCPLANE(#408);\n"
         "#410=IFCCARTESIANPOINT((0.,0.));#411=IFCCARTESIANPOINT((-3.707999999999989,0.));\n"
         "#412=IFCCARTESIANPOINT((-4.200999999999985,0.));#413=IFCCARTESIANPOINT((-4."
         "200999999999985,-2.795000000000196));\n"
         "#414=IFCCARTESIANPOINT((0.,-2.795000000000196));\n"
         "#415=IFCPOLYLINE((#410,#411,#412,#413,#414,#410));\n"
         "#416=IFCPOLYGONALBOUNDEDHALFSPACE(#409,.T.,#408,#415);\n"
         "#420=IFCCARTESIANPOINT((4.200999999999985,0.2750000000000003,0.));#421=IFCDIRECTION((0.,-"
         "1.,0.));\n"
         "#422=IFCAXIS2PLACEMENT3D(#420,#406,#421);#423=IFCPLANE(#422);\n"
         "#424=IFCCARTESIANPOINT((0.4930000000000147,0.));#425=IFCCARTESIANPOINT((0."
         "4930000000000147,2.795000000000196));\n"
         "#426=IFCCARTESIANPOINT((0.,2.795000000000196));\n"
         "#427=IFCPOLYLINE((#410,#424,#425,#426,#410));\n"
         "#428=IFCPOLYGONALBOUNDEDHALFSPACE(#423,.T.,#422,#427);\n" +
             clip(430, 404, 416) + clip(300, 430, 428),
         2.795, 4.201 * 0.493 * 2.795},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Solid m = Product(Box(100, 2, 1, 3) + c.clips + Product(1, "IFCWALL", 300, "#20"), 1);
        EXPECT_NEAR(m.hi[2], c.top, 1e-9);
        EXPECT_NEAR(m.volume, c.volume, 1e-9);
        EXPECT_EQ(m.unpairedEdges, 0);
    }
}

// A wall's face with windows in a row, each as high as the others (their
// sides on one line), and the same windows turned each its own way: every
// triangle turns with the face, they cover its area, and a face of c
// corners and h holes takes c + 2h - 2 of them. And a frame whose bounds
// come the other way round.
TEST(IfcCuts, FacesWithWindowsInARowAreTriangulatedWhole)
{
    using Ring = std::vector<std::array<double, 2>>;
    const Ring outer = {{-2.7, 0.3}, {0, 0.3}, {0, 11.7}, {-2.7, 11.7}};
    const Ring w1 = {{-0.8, 1.05}, {-2, 1.05}, {-2, 3.05}, {-0.8, 3.05}};
    const Ring w2 = {{-2, 4.66}, {-2, 6.66}, {-0.8, 6.66}, {-0.8, 4.66}};
    const Ring w3 = {{-0.8, 8.795}, {-2, 8.795}, {-2, 10.795}, {-0.8, 10.795}};
    // The same three beside each other along x, the first turned back.
    const Ring outerWide = {{0, 0}, {12, 0}, {12, 3}, {0, 3}};
    auto along = [](double x) { return Ring{{x, 1}, {x + 2, 1}, {x + 2, 2}, {x, 2}}; };
    Ring back = along(1);
    std::reverse(back.begin(), back.end());
    struct Case {
        const char* name;
        std::vector<Ring> rings;
    };
    const std::vector<Case> cases = {
        {"one above the other", {outer, w1, w2, w3}},
        {"side by side", {outerWide, back, along(5), along(9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<uint32_t, 3>> tris;
        ASSERT_TRUE(TriangulatePolygon(c.rings, tris));
        std::vector<std::array<double, 2>> pts;
        double area = 0;
        for (size_t k = 0; k < c.rings.size(); ++k) {
            pts.insert(pts.end(), c.rings[k].begin(), c.rings[k].end());
            double a = 0;
            for (size_t i = 0, n = c.rings[k].size(); i < n; ++i) {
                const auto &p = c.rings[k][i], &q = c.rings[k][(i + 1) % n];
                a += (p[0] * q[1] - q[0] * p[1]) / 2;
            }
            area += k ? -std::fabs(a) : std::fabs(a);
        }
        double covered = 0;
        for (const auto& t : tris) {
            const auto &a = pts[t[0]], &b = pts[t[1]], &d = pts[t[2]];
            const double s = ((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0])) / 2;
            EXPECT_GT(s, 0);
            covered += s;
        }
        EXPECT_NEAR(covered, area, 1e-9);
        EXPECT_EQ(tris.size(), 16u + 2 * 3 - 2);
    }
    // A window frame whose file gives the opening as the outer bound
    // (counter-clockwise) and the frame's outline as its hole (clockwise):
    // the larger ring is the outline, and the frame turns as it does.
    const Ring opening = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 1.9}, {0.1, 1.9}};
    const Ring frame = {{0, 2}, {1, 2}, {1, 0}, {0, 0}};
    std::vector<std::array<uint32_t, 3>> tris;
    ASSERT_TRUE(TriangulatePolygon({opening, frame}, tris));
    std::vector<std::array<double, 2>> pts = opening;
    pts.insert(pts.end(), frame.begin(), frame.end());
    double covered = 0;
    for (const auto& t : tris) {
        const auto &a = pts[t[0]], &b = pts[t[1]], &d = pts[t[2]];
        const double s = ((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0])) / 2;
        EXPECT_LT(s, 0);
        covered -= s;
    }
    EXPECT_NEAR(covered, 2 - 0.8 * 1.8, 1e-12);
    EXPECT_EQ(tris.size(), 8u);
}

// Every wall of the sample files that openings cut stays a closed surface
// once its faces are drawn again: no crack, no corner one face keeps and
// its neighbour lost. Walls whose cut failed (kept whole and logged) are
// not counted.
TEST(IfcCuts, CutWallsOfTheSampleFilesStayClosed)
{
    for (const char* name : {"AC20-FZK-Haus.ifc", "duplex.ifc", "Office_A_20110811.ifc",
                             "tested_sample_project.ifc", "IfcOpenHouse_IFC4.ifc"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<IfcEngine> engine = CreateStepEngine();
        std::string error;
        ASSERT_TRUE(engine->open(std::string(IFC_TEST_SAMPLES) + "/" + name, error)) << error;
        bool present = false;
        ASSERT_TRUE(engine->useSchema(SchemaForFileSchema(engine->fileSchema(present), present)));
        std::vector<std::string> log;
        engine->setLog([&log](const std::string& line) { log.push_back(line); });
        size_t cut = 0;
        for (const char* type : {"IFCWALL", "IFCWALLSTANDARDCASE"})
            for (Instance wall : engine->extent(type)) {
                if (engine->inverse(wall, "HasOpenings").empty())
                    continue;
                log.clear();
                ProductGeometry g;
                if (!engine->calculateProduct(wall, g) || !log.empty())
                    continue;
                ++cut;
                EXPECT_EQ(Measure(g.points, g.triangles).unpairedEdges, 0) << "#" << wall;
            }
        EXPECT_GT(cut, 0u);
    }
}

namespace {

// A box in a frame: its corners from `lo` to `hi` along the frame's axes x
// (turned by `turn` radians about z) and z, placed at `at`; faces outwards.
ItemMesh FramedBox(const P3& lo, const P3& hi, double turn, const P3& at)
{
    ItemMesh m;
    const double c = std::cos(turn), s = std::sin(turn);
    for (int k = 0; k < 8; ++k) {
        const double x = k & 1 ? hi[0] : lo[0], y = k & 2 ? hi[1] : lo[1],
                     z = k & 4 ? hi[2] : lo[2];
        m.points.insert(m.points.end(), {at[0] + c * x - s * y, at[1] + s * x + c * y, at[2] + z});
    }
    const uint32_t faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                   {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                   {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : faces)
        m.triangles.push_back({f[0], f[1], f[2]});
    return m;
}

// The volume about the first point, so that survey coordinates keep their
// digits.
double LocalVolume(const ItemMesh& m)
{
    double v = 0;
    const double* o = m.points.data();
    for (const auto& t : m.triangles) {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                p[k][c] = m.points[3 * size_t(t[size_t(k)]) + size_t(c)] - o[c];
        v += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
              p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
              p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) /
             6;
    }
    return v;
}

} // namespace

// Walls (0.24 thick, 2.5 high) less the boxes of openings and half-spaces,
// cut in doubles and by the exact boolean: both closed, of the same volume,
// and of the volume a hand computation gives where the cutter is a box in
// the wall's own axes.
TEST(IfcCuts, ConvexCutsInDoublesMatchTheExactBooleanOnWallsAndOpenings)
{
    struct Cut {
        P3 lo, hi;
        double turn; // of the cutter against the wall
    };
    struct Case {
        const char* name;
        double turn; // of the whole wall, about z
        P3 at;       // where the wall stands
        std::vector<Cut> cuts;
        double removed;   // by hand, -1: the exact boolean alone says
        CutOutcome first; // what the first cut answers
    };
    const P3 near{0, 0, 0}, survey{512345.678, 3123456.789, 412.5};
    const std::vector<Case> cases = {
        {"through",
         0,
         near,
         {{{1, -0.1, 0.8}, {2.2, 0.34, 2}, 0}},
         1.2 * 0.24 * 1.2,
         CutOutcome::Cut},
        {"flush with both faces",
         0,
         near,
         {{{1, 0, 0.8}, {2.2, 0.24, 2}, 0}},
         1.2 * 0.24 * 1.2,
         CutOutcome::Cut},
        {"touching a face from outside",
         0,
         near,
         {{{1, -0.24, 0.8}, {2.2, 0, 2}, 0}},
         0,
         CutOutcome::Unchanged},
        {"door on the floor",
         0,
         near,
         {{{1, -0.1, 0}, {1.9, 0.34, 2.1}, 0}},
         0.9 * 0.24 * 2.1,
         CutOutcome::Cut},
        {"door below the floor",
         0,
         near,
         {{{1, -0.1, -0.3}, {1.9, 0.34, 2.1}, 0}},
         0.9 * 0.24 * 2.1,
         CutOutcome::Cut},
        {"niche from one face",
         0,
         near,
         {{{1, -0.1, 0.8}, {2.2, 0.1, 2}, 0}},
         1.2 * 0.1 * 1.2,
         CutOutcome::Cut},
        {"through the wall's end",
         0,
         near,
         {{{4.5, -0.1, 0.8}, {5.5, 0.34, 2}, 0}},
         0.5 * 0.24 * 1.2,
         CutOutcome::Cut},
        {"through a corner edge",
         0,
         near,
         {{{4.7, 0.1, 2.2}, {5.3, 0.5, 2.9}, 0}},
         0.3 * 0.14 * 0.3,
         CutOutcome::Cut},
        {"two halves meeting mid-wall",
         0,
         near,
         {{{1, -0.1, 0.8}, {2.2, 0.12, 2}, 0}, {{1, 0.12, 0.8}, {2.2, 0.34, 2}, 0}},
         1.2 * 0.24 * 1.2,
         CutOutcome::Cut},
        {"windows in a row on one sill",
         0,
         near,
         {{{0.5, -0.1, 0.8}, {1.5, 0.34, 2}, 0},
          {{1.5, -0.1, 0.8}, {2.5, 0.34, 1.6}, 0},
          {{3, -0.1, 0.8}, {4, 0.34, 2}, 0}},
         0.24 * (1.2 + 0.8 + 1.2),
         CutOutcome::Cut},
        {"a turned cutter",
         0,
         near,
         {{{-0.4, -0.4, 0.5}, {0.4, 0.4, 1.5}, 0.5}},
         -1,
         CutOutcome::Cut},
        {"a half-space box under a leaning plane",
         0,
         near,
         {{{-1, -1, 2.2}, {7, 1, 9}, 0.3}},
         -1,
         CutOutcome::Cut},
        {"a turned wall at survey coordinates",
         0.7,
         survey,
         {{{1, -0.1, 0.8}, {2.2, 0.34, 2}, 0}, {{3, 0, 0}, {3.9, 0.24, 2.1}, 0}},
         0.24 * (1.2 * 1.2 + 0.9 * 2.1),
         CutOutcome::Cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemMesh wall = FramedBox({0, 0, 0}, {5, 0.24, 2.5}, c.turn, c.at);
        ItemMesh fast = wall, exact = wall;
        bool firstCut = true;
        for (const Cut& k : c.cuts) {
            // The cutter in the wall's frame, turned about its own middle.
            const double mx = 0.5 * (k.lo[0] + k.hi[0]), my = 0.5 * (k.lo[1] + k.hi[1]);
            const double cw = std::cos(c.turn), sw = std::sin(c.turn);
            const P3 middle{c.at[0] + cw * mx - sw * my, c.at[1] + sw * mx + cw * my, c.at[2]};
            const ItemMesh cutter =
                FramedBox({k.lo[0] - mx, k.lo[1] - my, k.lo[2]},
                          {k.hi[0] - mx, k.hi[1] - my, k.hi[2]}, c.turn + k.turn, middle);
            const CutOutcome outcome = SubtractConvex(fast, cutter);
            if (firstCut)
                EXPECT_EQ(int(outcome), int(c.first));
            EXPECT_NE(int(outcome), int(CutOutcome::Failed));
            firstCut = false;
            ASSERT_TRUE(SubtractExact(exact, cutter) || outcome == CutOutcome::Unchanged);
        }
        // Closed with corners welded within a micrometre (the exact
        // boolean's corners at survey coordinates differ in their last
        // digits).
        EXPECT_EQ(Measure(fast).unpairedEdges, 0);
        EXPECT_TRUE(ifccheck::ClosedMesh(fast.points, fast.triangles, 1e-6));
        EXPECT_TRUE(ifccheck::ClosedMesh(exact.points, exact.triangles, 1e-6));
        const double whole = 5 * 0.24 * 2.5;
        EXPECT_NEAR(LocalVolume(fast), LocalVolume(exact), 1e-9 * whole);
        if (c.removed >= 0)
            EXPECT_NEAR(LocalVolume(fast), whole - c.removed, 1e-9 * whole);
        // The cut solid keeps its far corners to the last digit.
        EXPECT_EQ(Measure(fast).lo[2], Measure(wall).lo[2]);
    }
}

// What the cut in doubles leaves to the exact boolean: a cutter that is
// not convex, or not closed.
TEST(IfcCuts, ConvexCutsLeaveOtherCuttersToTheExactBoolean)
{
    const ItemMesh wall = FramedBox({0, 0, 0}, {5, 0.24, 2.5}, 0, {0, 0, 0});
    // Two boxes as one mesh: closed, but not convex.
    ItemMesh two = FramedBox({1, -0.1, 0.5}, {1.5, 0.34, 1}, 0, {0, 0, 0});
    const ItemMesh other = FramedBox({3, -0.1, 0.5}, {3.5, 0.34, 1}, 0, {0, 0, 0});
    for (const auto& t : other.triangles)
        two.triangles.push_back({t[0] + 8, t[1] + 8, t[2] + 8});
    two.points.insert(two.points.end(), other.points.begin(), other.points.end());
    ItemMesh leaf = wall;
    EXPECT_EQ(int(SubtractConvex(leaf, two)), int(CutOutcome::Failed));
    EXPECT_EQ(leaf.points, wall.points);
    // A box without its lid.
    ItemMesh open = FramedBox({1, -0.1, 0.5}, {1.5, 0.34, 1}, 0, {0, 0, 0});
    open.triangles.resize(10);
    EXPECT_EQ(int(SubtractConvex(leaf, open)), int(CutOutcome::Failed));
    EXPECT_EQ(leaf.triangles, wall.triangles);
}
