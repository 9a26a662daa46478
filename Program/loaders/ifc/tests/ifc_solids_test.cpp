// Swept, revolved and constructive solids made by the triangulation:
// volumes, boxes and triangle counts against hand computations.
#include "IfcEngine.h"
#include "IfcTessellate.h"
#include "StepFile.h"
#include "ifc_mesh_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace orvista::ifc;
using namespace orvista::ifc::testing;

namespace {

const char* const kHead = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
                          "FILE_NAME('t.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\n"
                          "ENDSEC;\nDATA;\n"
                          "#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
                          "#3=IFCDIRECTION((0.,0.,1.));\n#4=IFCDIRECTION((1.,0.,0.));\n"
                          "#5=IFCDIRECTION((0.,1.,0.));\n#6=IFCAXIS2PLACEMENT2D(#7,$);\n"
                          "#7=IFCCARTESIANPOINT((0.,0.));\n";

// Makes item #100 of the data lines at the circle-segment setting.
Solid Make(const std::string& lines, int segments, bool withKernel = false)
{
    StepFile file;
    std::string error;
    EXPECT_TRUE(file.openText(std::string(kHead) + lines + "ENDSEC;\nEND-ISO-10303-21;\n", error))
        << error;
    Tessellator t(file, IfcSchema::Ifc4);
    t.setCircleSegments(segments);
    Solid s;
    t.log = [&s](const std::string& line) { s.log.push_back(line); };
    (void)withKernel;
    ItemMesh mesh;
    const bool made = t.item(100, Affine(), mesh);
    auto log = s.log;
    s = Measure(mesh);
    s.made = made;
    s.log = log;
    return s;
}

// A regular polygon's area.
double PolygonArea(double r, int n) { return n / 2.0 * r * r * std::sin(2 * M_PI / n); }

// The extents of a regular polygon of n corners (the first on +x) of
// radius r: lo x, lo y, hi x, hi y.
std::array<double, 4> PolygonBox(double r, int n)
{
    std::array<double, 4> box{1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i < n; ++i) {
        const double x = r * std::cos(2 * M_PI * i / n), y = r * std::sin(2 * M_PI * i / n);
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
    return box;
}

// A rectangle profile #10 (x by y, centred) and an L-shaped path #20 from
// the origin 4 along x, then 3 along y.
const char* const kRectAndL =
    "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,0.4,0.2);\n"
    "#21=IFCCARTESIANPOINT((0.,0.,0.));#22=IFCCARTESIANPOINT((4.,0.,0.));"
    "#23=IFCCARTESIANPOINT((4.,3.,0.));\n#20=IFCPOLYLINE((#21,#22,#23));\n";

TEST(IfcSolidsTest, SolidsAreClosedWithTheirVolumesBoxesAndTriangles)
{
    struct Case {
        const char* name;
        std::string lines;
        int segments;
        double volume;
        std::array<double, 6> box; // lo x, y, z, hi x, y, z
        size_t triangles;
        // A disk's polygon falls short of its circle by up to its sagitta.
        double boxTolerance = 1e-9;
    };
    const double sagitta = 1 - std::cos(M_PI / 11);
    const std::array<double, 4> c11 = PolygonBox(1, 11), c12 = PolygonBox(2, 12);
    // A revolution's step through the angle d about an axis turns a
    // rectangle x0..x1 (from the axis) by h into a wedge of
    // h (x1^2 - x0^2) sin(d) / 2.
    auto wedges = [](int steps, double angle, double x0, double x1, double h) {
        return steps * h * (x1 * x1 - x0 * x0) * std::sin(angle / steps) / 2;
    };
    const std::string revolve = "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,#11,2.,1.);\n"
                                "#11=IFCAXIS2PLACEMENT2D(#12,$);#12=IFCCARTESIANPOINT((3.,0.));\n"
                                "#13=IFCAXIS1PLACEMENT(#1,#5);\n";
    const std::vector<Case> cases = {
        {"block from its corner", "#100=IFCBLOCK(#2,2.,3.,4.);\n", 12, 24, {0, 0, 0, 2, 3, 4}, 12},
        {"pyramid", "#100=IFCRECTANGULARPYRAMID(#2,2.,3.,6.);\n", 12, 12, {0, 0, 0, 2, 3, 6}, 6},
        // Radius 1, height 2: 11 sides at 12 segments.
        {"cylinder",
         "#100=IFCRIGHTCIRCULARCYLINDER(#2,2.,1.);\n",
         12,
         PolygonArea(1, 11) * 2,
         {c11[0], c11[1], 0, c11[2], c11[3], 2},
         2 * 11 + 2 * 9},
        // Base radius 2, height 4: 12 around, the base a fan about its
        // centre.
        {"cone",
         "#100=IFCRIGHTCIRCULARCONE(#2,4.,2.);\n",
         12,
         PolygonArea(2, 12) * 4 / 3,
         {c12[0], c12[1], 0, c12[2], c12[3], 4},
         24},
        // Cones and spheres keep 12 around below 12 segments.
        {"cone at 6 segments",
         "#100=IFCRIGHTCIRCULARCONE(#2,4.,2.);\n",
         6,
         PolygonArea(2, 12) * 4 / 3,
         {c12[0], c12[1], 0, c12[2], c12[3], 4},
         24},
        // A quarter turn about y of a 2 x 1 rectangle 2..4 from the axis:
        // three steps at 12 segments, capped at both ends.
        {"quarter revolution",
         revolve + "#100=IFCREVOLVEDAREASOLID(#10,#2,#13,1.5707963267948966);\n",
         12,
         wedges(3, M_PI / 2, 2, 4, 1),
         {0, -0.5, -4, 4, 0.5, 0},
         3 * 8 + 4},
        // The same in degrees, at 36 segments: nine steps.
        {"quarter revolution in degrees",
         revolve + "#100=IFCREVOLVEDAREASOLID(#10,#2,#13,90.);\n"
                   "#30=IFCCONVERSIONBASEDUNIT(#31,.PLANEANGLEUNIT.,'DEGREE',#32);\n"
                   "#31=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
                   "#32=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#33);\n"
                   "#33=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
                   "#34=IFCUNITASSIGNMENT((#30));\n",
         36,
         wedges(9, M_PI / 2, 2, 4, 1),
         {0, -0.5, -4, 4, 0.5, 0},
         9 * 8 + 4},
        // A full turn: twelve steps and no caps.
        {"full revolution",
         revolve + "#100=IFCREVOLVEDAREASOLID(#10,#2,#13,6.283185307179586);\n",
         12,
         wedges(12, 2 * M_PI, 2, 4, 1),
         {-4, -0.5, -4, 4, 0.5, 4},
         12 * 8},
        // A composite profile of that rectangle and one 3 higher along the
        // axis: each part turns on its own.
        {"revolution of a composite profile",
         revolve + "#14=IFCCARTESIANPOINT((3.,3.));#15=IFCAXIS2PLACEMENT2D(#14,$);\n"
                   "#16=IFCRECTANGLEPROFILEDEF(.AREA.,$,#15,2.,1.);\n"
                   "#17=IFCCOMPOSITEPROFILEDEF(.AREA.,$,(#10,#16),$);\n"
                   "#100=IFCREVOLVEDAREASOLID(#17,#2,#13,6.283185307179586);\n",
         12,
         2 * wedges(12, 2 * M_PI, 2, 4, 1),
         {-4, -0.5, -4, 4, 3.5, 4},
         2 * 12 * 8},
        // A 4 x 4 square tapering to 2 x 2 over 3: a frustum.
        {"tapered extrusion",
         "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,4.,4.);#11=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,2.,"
         "2.);\n"
         "#100=IFCEXTRUDEDAREASOLIDTAPERED(#10,#2,#3,3.,#11);\n",
         12,
         3.0 / 3 * (16 + 4 + 8),
         {-2, -2, 0, 2, 2, 3},
         12},
        // A 3 x 2 rectangle extruded 2 along (1, 0, 1): a slanted prism of
        // base times height.
        {"oblique extrusion",
         "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,3.,2.);#11=IFCDIRECTION((1.,0.,1.));\n"
         "#100=IFCEXTRUDEDAREASOLID(#10,#2,#11,2.);\n",
         12,
         6 * std::sqrt(2.0),
         {-1.5, -1, 0, 1.5 + std::sqrt(2.0), 1, std::sqrt(2.0)},
         12},
        // A disk of radius 1 with a hole of 0.5 along 5 on z: 11 sides.
        {"hollow swept disk",
         "#20=IFCPOLYLINE((#1,#21));#21=IFCCARTESIANPOINT((0.,0.,5.));\n"
         "#100=IFCSWEPTDISKSOLID(#20,1.,0.5,0.,1.);\n",
         12,
         (PolygonArea(1, 11) - PolygonArea(0.5, 11)) * 5,
         {-1, -1, 0, 1, 1, 5},
         8 * 11,
         sagitta},
        // The disk along the L: a mitred joint keeps the area times the
        // length of the path.
        {"swept disk along an L",
         std::string(kRectAndL) + "#100=IFCSWEPTDISKSOLID(#20,0.5,$,$,$);\n",
         12,
         PolygonArea(0.5, 11) * 7,
         {0, -0.5, -0.5, 4.5, 3, 0.5},
         2 * 11 * 2 + 2 * 9,
         0.5 * sagitta},
        // Parameters 0.5..1.5 run from the middle of one leg to the middle
        // of the other: 2 + 1.5 long.
        {"swept disk between parameters",
         std::string(kRectAndL) + "#100=IFCSWEPTDISKSOLID(#20,0.5,$,0.5,1.5);\n",
         12,
         PolygonArea(0.5, 11) * 3.5,
         {2, -0.5, -0.5, 4.5, 1.5, 0.5},
         2 * 11 * 2 + 2 * 9,
         0.5 * sagitta},
        // The corner of the L rounded with radius 1: a quarter circle in
        // three steps at 12 segments between 3 on the first leg and 2 on
        // the second.
        {"polygonal swept disk with a fillet",
         std::string(kRectAndL) + "#100=IFCSWEPTDISKSOLIDPOLYGONAL(#20,0.25,$,$,$,1.);\n",
         12,
         PolygonArea(0.25, 11) * (3 + 2 + 6 * std::sin(M_PI / 12)),
         {0, -0.25, -0.25, 4.25, 3, 0.25},
         5 * 2 * 11 + 2 * 9,
         0.25 * sagitta},
        // The profile upright on the plane z = 0 (its x along the plane's
        // normal), along the L.
        {"surface curve sweep",
         std::string(kRectAndL) +
             "#30=IFCPLANE(#2);#100=IFCSURFACECURVESWEPTAREASOLID(#10,#2,#20,$,$,#30);\n",
         12,
         0.08 * 7,
         {0, -0.1, -0.2, 4.1, 3, 0.2},
         2 * 4 * 2 + 2 * 2},
        // The profile's x along y: flat on the plane, along the L.
        {"fixed reference sweep",
         std::string(kRectAndL) + "#100=IFCFIXEDREFERENCESWEPTAREASOLID(#10,#2,#20,$,$,#3);\n",
         12,
         0.08 * 7,
         {0, -0.1, -0.2, 4.1, 3, 0.2},
         2 * 4 * 2 + 2 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Solid s = Make(c.lines, c.segments);
        ASSERT_TRUE(s.made);
        EXPECT_EQ(s.unpairedEdges, 0);
        EXPECT_NEAR(s.volume, c.volume, 1e-9 * std::max(1.0, c.volume));
        EXPECT_EQ(s.triangles, c.triangles);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(s.lo[k], c.box[k], c.boxTolerance) << k;
            EXPECT_NEAR(s.hi[k], c.box[3 + k], c.boxTolerance) << k;
        }
    }
}

// The triangles' areas (positive turning counter-clockwise), and whether
// any turns the other way.
double CoveredArea(const std::vector<std::vector<std::array<double, 2>>>& rings,
                   const std::vector<std::array<uint32_t, 3>>& tris, bool& inverted)
{
    std::vector<std::array<double, 2>> pts;
    for (const auto& r : rings)
        pts.insert(pts.end(), r.begin(), r.end());
    double area = 0;
    inverted = false;
    for (const auto& t : tris) {
        const auto &a = pts[t[0]], &b = pts[t[1]], &c = pts[t[2]];
        const double twice = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        inverted = inverted || twice < -1e-12;
        area += twice / 2;
    }
    return area;
}

TEST(IfcSolidsTest, PolygonsWithHolesAreTriangulatedWhole)
{
    // Rings of many corners: the clipping ran out before their last ears.
    for (int n : {11, 12, 24, 35, 36, 47}) {
        std::vector<std::vector<std::array<double, 2>>> rings(2);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            rings[0].push_back({std::cos(a), std::sin(a)});
            rings[1].push_back({0.5 * std::cos(a), -0.5 * std::sin(a)});
        }
        std::vector<std::array<uint32_t, 3>> out;
        ASSERT_TRUE(TriangulatePolygon(rings, out));
        bool inverted = false;
        EXPECT_NEAR(CoveredArea(rings, out, inverted), PolygonArea(1, n) * 0.75, 1e-9) << n;
        EXPECT_FALSE(inverted) << n;
        EXPECT_EQ(out.size(), size_t(2 * n)) << n;
    }
}

} // namespace

namespace {

// A product #50 whose body is item #100, made by the program's engine (the
// booleans go through the kernel).
Solid MakeProduct(const std::string& lines, std::vector<std::string>& log)
{
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    EXPECT_TRUE(engine->openText(std::string(kHead) + lines +
                                     "#40=IFCSHAPEREPRESENTATION($,'Body','CSG',(#100));\n"
                                     "#41=IFCPRODUCTDEFINITIONSHAPE($,$,(#40));\n"
                                     "#42=IFCLOCALPLACEMENT($,#2);\n"
                                     "#50=IFCBUILDINGELEMENTPROXY('p',$,'P',$,$,#42,#41,$,$);\n"
                                     "ENDSEC;\nEND-ISO-10303-21;\n",
                                 error))
        << error;
    EXPECT_TRUE(engine->useSchema(IfcSchema::Ifc4));
    engine->setLog([&log](const std::string& line) { log.push_back(line); });
    ProductGeometry g;
    Solid s;
    s.made = engine->calculateProduct(50, g);
    ItemMesh mesh;
    mesh.points = g.points;
    mesh.triangles = g.triangles;
    const bool made = s.made;
    s = Measure(mesh);
    s.made = made;
    return s;
}

} // namespace

TEST(IfcSolidsTest, UnionAndIntersectionOfTwoSolids)
{
    // Two 2 x 3 x 4 boxes, the second moved 1 along x: they share half.
    const std::string boxes =
        "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,2.,3.);\n"
        "#11=IFCEXTRUDEDAREASOLID(#10,#2,#3,4.);\n"
        "#12=IFCCARTESIANPOINT((1.,0.,0.));#13=IFCAXIS2PLACEMENT3D(#12,$,$);\n"
        "#14=IFCEXTRUDEDAREASOLID(#10,#13,#3,4.);\n";
    struct Case {
        const char* op;
        double volume, loX, hiX;
    } const cases[] = {{"UNION", 36, -1, 2}, {"INTERSECTION", 12, 0, 1}, {"DIFFERENCE", 12, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        std::vector<std::string> log;
        const Solid s =
            MakeProduct(boxes + "#100=IFCBOOLEANRESULT(." + c.op + ".,#11,#14);\n", log);
        ASSERT_TRUE(s.made);
        ASSERT_TRUE(log.empty()) << log.front();
        EXPECT_EQ(s.unpairedEdges, 0);
        EXPECT_NEAR(s.volume, c.volume, 1e-9);
        EXPECT_NEAR(s.lo[0], c.loX, 1e-9);
        EXPECT_NEAR(s.hi[0], c.hiX, 1e-9);
        EXPECT_NEAR(s.hi[2] - s.lo[2], 4, 1e-9);
    }
    // Boxes apart: their intersection is nothing, and the product has no
    // body.
    std::vector<std::string> log;
    const Solid apart =
        MakeProduct(boxes + "#15=IFCCARTESIANPOINT((5.,0.,0.));#16=IFCAXIS2PLACEMENT3D(#15,$,$);\n"
                            "#17=IFCEXTRUDEDAREASOLID(#10,#16,#3,4.);\n"
                            "#18=IFCBOOLEANRESULT(.INTERSECTION.,#11,#17);#100=IFCCSGSOLID(#18);\n",
                    log);
    EXPECT_FALSE(apart.made);
    EXPECT_EQ(apart.triangles, 0u);
}

TEST(IfcSolidsTest, SampleSolidsMatchWebIfc)
{
    // Triangles and boxes as web-ifc 0.0.81 gives them at 12 circle
    // segments (its boxes turned back to the file's z up); the
    // intersection's triangles are the kernel's own, its volume the two
    // boxes' common part.
    struct Case {
        const char* file;
        Instance product;
        size_t triangles; // 0: not compared
        std::array<double, 6> box;
        double volume; // 0: not compared
    } const cases[] = {
        {"revolved-quarter.ifc", 27, 28, {0, -0.5, -4, 4, 0.5, 0}, 9},
        {"swept-disk-hollow.ifc", 22, 88, {-1, -0.9898214, 0, 0.9594929, 0.9898214, 5}, 0},
        {"csg-cone.ifc", 21, 24, {-2, -2, 0, 2, 2, 4}, 16},
        {"csg-sphere.ifc", 21, 120, {-2, -2, -2, 2, 2, 2}, 0},
        {"tapered-extrusion-with-hole.ifc", 38, 32, {-2, -2, 0, 2, 2, 3}, 21},
        {"fixed-reference-sweep.ifc",
         46,
         92,
         {-0.003566985, -0.003566985, -0.1, 2.049873, 2.049873, 0.1},
         0},
        {"surface-curve-sweep-on-extrusion.ifc",
         46,
         92,
         {-0.007133971, -0.007133971, -0.05, 2.099745, 2.099745, 0.05},
         0},
        {"boolean-intersection.ifc", 29, 0, {0, -1.5, 0, 1, 1.5, 4}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<IfcEngine> engine = CreateStepEngine();
        std::string error;
        ASSERT_TRUE(engine->open(IFC_SAMPLES_IN_TREE + "/" + c.file, error)) << error;
        bool present = false;
        ASSERT_TRUE(engine->useSchema(SchemaForFileSchema(engine->fileSchema(present), present)));
        std::vector<std::string> log;
        engine->setLog([&log](const std::string& line) { log.push_back(line); });
        engine->setCircleSegments(12);
        ProductGeometry g;
        ASSERT_TRUE(engine->calculateProduct(c.product, g));
        EXPECT_TRUE(log.empty()) << log.front();
        ItemMesh mesh;
        mesh.points = g.points;
        mesh.triangles = g.triangles;
        const Solid s = Measure(mesh);
        EXPECT_EQ(s.unpairedEdges, 0);
        if (c.triangles) {
            EXPECT_EQ(s.triangles, c.triangles);
        }
        if (c.volume > 0) {
            EXPECT_NEAR(s.volume, c.volume, 1e-6 * c.volume);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(s.lo[k], c.box[k], 1e-6) << k;
            EXPECT_NEAR(s.hi[k], c.box[3 + k], 1e-6) << k;
        }
    }
}

TEST(IfcSolidsTest, NestedConstructiveSolidsStayInsideTheirShapes)
{
    // Two trees of unions, differences and intersections of blocks,
    // pyramids, cylinders, cones and a sphere (millimetres). The true solid
    // spans x -1179.4 .. 8000 (the sphere's cap over the block's floor, of
    // radius sqrt(5000^2 - 4500^2)), y -6179.4 .. 6000 and z 0 .. 6000 (the
    // pyramid's apex); polygons lie within their circles.
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    ASSERT_TRUE(engine->open(IFC_SAMPLES_IN_TREE + "/csg-primitives.ifc", error)) << error;
    ASSERT_TRUE(engine->useSchema(IfcSchema::Ifc2x3));
    std::vector<std::string> log;
    engine->setLog([&log](const std::string& line) { log.push_back(line); });
    engine->setCircleSegments(36);
    ProductGeometry g;
    ASSERT_TRUE(engine->calculateProduct(116, g));
    EXPECT_TRUE(log.empty()) << log.front();
    ASSERT_EQ(g.items.size(), 2u);
    ItemMesh mesh;
    mesh.points = g.points;
    mesh.triangles = g.triangles;
    const Solid s = Measure(mesh);
    EXPECT_EQ(s.unpairedEdges, 0);
    const double cap = std::sqrt(5000.0 * 5000 - 4500.0 * 4500);
    const double lo[3] = {1000 - cap, -4000 - cap, 0}, hi[3] = {8000, 6000, 6000};
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(s.lo[k], lo[k] - 1e-6) << k;
        EXPECT_LE(s.lo[k], lo[k] + 0.03 * cap) << k;
        EXPECT_NEAR(s.hi[k], hi[k], 1e-6) << k;
    }
}

TEST(IfcSolidsTest, CutFacesAreDrawnAgainWithFewTriangles)
{
    // A unit cube whose bottom face is split at the middle of two edges
    // (fan from the centre) and whose side faces follow those splits: the
    // extra corners lie within straight edges between two plane faces.
    ItemMesh cube;
    const double p[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},   {0, 1, 0},     {0, 0, 1},  {1, 0, 1},
                           {1, 1, 1}, {0, 1, 1}, {0.5, 0, 0}, {0.5, 0.5, 0}, {1, 0.5, 0}};
    for (const auto& q : p)
        cube.points.insert(cube.points.end(), q, q + 3);
    cube.triangles = {// bottom (down), fanned about its centre 9
                      {0, 9, 8},
                      {8, 9, 1},
                      {1, 9, 10},
                      {10, 9, 2},
                      {2, 9, 3},
                      {3, 9, 0},
                      // top
                      {4, 5, 6},
                      {4, 6, 7},
                      // front y = 0, with 8 on its lower edge
                      {0, 8, 5},
                      {0, 5, 4},
                      {8, 1, 5},
                      // right x = 1, with 10 on its lower edge
                      {1, 10, 6},
                      {1, 6, 5},
                      {10, 2, 6},
                      // back y = 1, left x = 0
                      {2, 3, 7},
                      {2, 7, 6},
                      {3, 0, 4},
                      {3, 4, 7}};
    Solid before = Measure(cube);
    ASSERT_EQ(before.unpairedEdges, 0);
    ASSERT_NEAR(before.volume, 1, 1e-12);
    MergeCoplanarFaces(cube);
    const Solid after = Measure(cube);
    EXPECT_EQ(after.triangles, 12u);
    EXPECT_EQ(cube.points.size(), 8u * 3);
    EXPECT_EQ(after.unpairedEdges, 0);
    EXPECT_NEAR(after.volume, 1, 1e-12);

    // The same cube whose front face keeps its lower edge whole while the
    // bottom is split at the edge's middle: a triangle of no area (corners
    // 1, 0 and 8 in a line) closes the seam, as booleans leave it. It lies
    // in the bottom's plane and goes with it.
    ItemMesh seam;
    seam.points.assign(&p[0][0], &p[0][0] + 11 * 3);
    seam.triangles = {{0, 9, 8}, {8, 9, 1},  {1, 9, 10}, {10, 9, 2}, {2, 9, 3}, {3, 9, 0},
                      {4, 5, 6}, {4, 6, 7},  {0, 1, 5},  {0, 5, 4},  {1, 0, 8}, {1, 10, 6},
                      {1, 6, 5}, {10, 2, 6}, {2, 3, 7},  {2, 7, 6},  {3, 0, 4}, {3, 4, 7}};
    before = Measure(seam);
    ASSERT_EQ(before.unpairedEdges, 0);
    MergeCoplanarFaces(seam);
    const Solid merged = Measure(seam);
    EXPECT_EQ(merged.triangles, 12u);
    EXPECT_EQ(merged.unpairedEdges, 0);
    EXPECT_NEAR(merged.volume, 1, 1e-12);

    // A wall 4 x 0.3 x 3 with a 1 x 1 opening through it: two faces with a
    // hole (8 triangles each), the hole's four sides and the wall's four
    // edges (2 each), as web-ifc draws it.
    std::vector<std::string> log;
    const std::string wall = "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,4.,0.3);\n"
                             "#11=IFCEXTRUDEDAREASOLID(#10,#2,#3,3.);\n"
                             "#12=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1.,1.);\n"
                             "#13=IFCCARTESIANPOINT((0.,0.,1.));#14=IFCAXIS2PLACEMENT3D(#13,$,$);\n"
                             "#15=IFCEXTRUDEDAREASOLID(#12,#14,#3,1.);\n"
                             "#100=IFCBOOLEANRESULT(.DIFFERENCE.,#11,#15);\n";
    const Solid holed = MakeProduct(wall, log);
    ASSERT_TRUE(holed.made);
    ASSERT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(holed.triangles, 32u);
    EXPECT_EQ(holed.unpairedEdges, 0);
    EXPECT_NEAR(holed.volume, 4 * 0.3 * 3 - 0.3, 1e-9);
}

TEST(IfcSolidsTest, ABoundedHalfSpaceCutsAlongALeaningPlane)
{
    // A wall 4 x 0.3 x 3 clipped by the plane x + z = 2 (its normal
    // leaning, the boundary prism upright and wider than the wall): what
    // is left is the wall below the plane, 0.3 times (3 + 2 + 2.5).
    const std::string text = "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,4.,0.3);\n"
                             "#11=IFCEXTRUDEDAREASOLID(#10,#2,#3,3.);\n"
                             "#20=IFCCARTESIANPOINT((0.,0.,2.));#21=IFCDIRECTION((1.,0.,1.));\n"
                             "#22=IFCAXIS2PLACEMENT3D(#20,#21,$);#23=IFCPLANE(#22);\n"
                             "#24=IFCCARTESIANPOINT((-3.,-1.));#25=IFCCARTESIANPOINT((3.,-1.));\n"
                             "#26=IFCCARTESIANPOINT((3.,1.));#27=IFCCARTESIANPOINT((-3.,1.));\n"
                             "#28=IFCPOLYLINE((#24,#25,#26,#27,#24));\n"
                             "#29=IFCPOLYGONALBOUNDEDHALFSPACE(#23,.F.,#2,#28);\n"
                             "#100=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#11,#29);\n";
    std::vector<std::string> log;
    const Solid s = MakeProduct(text, log);
    ASSERT_TRUE(s.made);
    ASSERT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(s.unpairedEdges, 0);
    EXPECT_NEAR(s.volume, 0.3 * 7.5, 1e-6);
    EXPECT_NEAR(s.hi[0], 2, 1e-6);
    EXPECT_NEAR(s.hi[2], 3, 1e-6);
    EXPECT_NEAR(s.lo[2], 0, 1e-6);
    // Each face of the wall is the quadrilateral (-2, 0), (2, 0), (-1, 3),
    // (-2, 3): two triangles, and four sides of two.
    EXPECT_EQ(s.triangles, 2u * 2 + 4u * 2);
}

TEST(IfcSolidsTest, BadSolidsAreRefusedAndCyclesEnd)
{
    struct Case {
        const char* name;
        std::string lines;
        bool made;
        const char* logged; // part of a log line, or null
    } const cases[] = {
        {"negative disk radius",
         "#20=IFCPOLYLINE((#1,#21));#21=IFCCARTESIANPOINT((0.,0.,5.));\n"
         "#100=IFCSWEPTDISKSOLID(#20,-1.,$,$,$);\n",
         false, nullptr},
        {"disk along one point", "#20=IFCPOLYLINE((#1,#1));#100=IFCSWEPTDISKSOLID(#20,1.,$,$,$);\n",
         false, nullptr},
        {"revolution through no angle",
         "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,2.,1.);#13=IFCAXIS1PLACEMENT(#1,#5);\n"
         "#100=IFCREVOLVEDAREASOLID(#10,#2,#13,0.);\n",
         false, nullptr},
        {"flat block", "#100=IFCBLOCK(#2,2.,0.,4.);\n", false, nullptr},
        {"sphere without radius", "#100=IFCSPHERE(#2,$);\n", false, nullptr},
        {"CSG solid of itself", "#100=IFCCSGSOLID(#100);\n", false, nullptr},
        {"union with itself", "#100=IFCBOOLEANRESULT(.UNION.,#100,#100);\n", false, nullptr},
        // End and start profiles that cannot be matched point for point:
        // straight through, and said so.
        {"taper between unlike profiles",
         "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,4.,4.);#11=IFCCIRCLEPROFILEDEF(.AREA.,$,$,1.);\n"
         "#100=IFCEXTRUDEDAREASOLIDTAPERED(#10,#2,#3,3.,#11);\n",
         true, "does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Solid s = Make(c.lines, 12);
        EXPECT_EQ(s.made, c.made);
        if (c.made) {
            EXPECT_EQ(s.unpairedEdges, 0);
        }
        bool found = !c.logged;
        for (const std::string& line : s.log)
            found = found || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found);
    }
}

TEST(IfcSolidsTest, ACurveBoundedPlaneIsOneFaceWithItsHoles)
{
    // A 4 x 4 square less a 2 x 2 one on the plane z = 1, its boundaries
    // given clockwise and counter-clockwise alike: 12 square units, all
    // facing up.
    const Solid s = Make("#20=IFCCARTESIANPOINT((0.,0.,1.));#21=IFCAXIS2PLACEMENT3D(#20,$,$);\n"
                         "#22=IFCPLANE(#21);\n"
                         "#30=IFCCARTESIANPOINT((-2.,-2.));#31=IFCCARTESIANPOINT((-2.,2.));\n"
                         "#32=IFCCARTESIANPOINT((2.,2.));#33=IFCCARTESIANPOINT((2.,-2.));\n"
                         "#34=IFCPOLYLINE((#30,#31,#32,#33,#30));\n"
                         "#40=IFCCARTESIANPOINT((-1.,-1.));#41=IFCCARTESIANPOINT((1.,-1.));\n"
                         "#42=IFCCARTESIANPOINT((1.,1.));#43=IFCCARTESIANPOINT((-1.,1.));\n"
                         "#44=IFCPOLYLINE((#40,#41,#42,#43,#40));\n"
                         "#100=IFCCURVEBOUNDEDPLANE(#22,#34,(#44));\n",
                         12);
    ASSERT_TRUE(s.made);
    EXPECT_EQ(s.triangles, 8u);
    EXPECT_NEAR(s.flux[2], 12, 1e-12);
    EXPECT_NEAR(std::fabs(s.flux[0]) + std::fabs(s.flux[1]), 0, 1e-12);
    EXPECT_NEAR(s.lo[2], 1, 1e-12);
    EXPECT_NEAR(s.hi[2], 1, 1e-12);
    EXPECT_NEAR(s.hi[0] - s.lo[0], 4, 1e-12);
}
