// Curves and profiles of the IFC engine: trimmed arcs in either angle unit
// and sense, composite curves with reversed segments, arcs of indexed poly
// curves, rational B-splines, the outline of every parameterised profile
// against hand-computed areas and boxes, and hostile input refused.
#include "IfcEngine.h"
#include "IfcTessellate.h"
#include "StepFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace orvista::ifc;

namespace {

using P3 = std::array<double, 3>;

std::string Data(const std::string& body)
{
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
           "FILE_NAME('t.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('IFC2X3'));\n"
           "ENDSEC;\nDATA;\n" +
           body + "ENDSEC;\nEND-ISO-10303-21;\n";
}

// Angles in degrees: the unit assignment the trims below read.
const char* const kDegrees =
    "#900=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
    "#901=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
    "#902=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#901);\n"
    "#903=IFCCONVERSIONBASEDUNIT(#900,.PLANEANGLEUNIT.,'DEGREE',#902);\n"
    "#904=IFCUNITASSIGNMENT((#903));\n";

// A circle of radius 2 about (1, 1) as #1, with points and placements.
const char* const kCircle = "#1=IFCCIRCLE(#2,2.);\n#2=IFCAXIS2PLACEMENT2D(#3,$);\n"
                            "#3=IFCCARTESIANPOINT((1.,1.));\n"
                            "#4=IFCCARTESIANPOINT((3.,1.));\n#5=IFCCARTESIANPOINT((1.,3.));\n";

struct Fixture {
    StepFile file;
    std::unique_ptr<Tessellator> tess;
    std::vector<std::string> logged;
    explicit Fixture(const std::string& body, int segments = 12)
    {
        std::string error;
        EXPECT_TRUE(file.openText(Data(body), error)) << error;
        tess = std::make_unique<Tessellator>(file, IfcSchema::Ifc2x3);
        tess->setCircleSegments(segments);
        tess->log = [this](const std::string& s) { logged.push_back(s); };
    }
};

// An engine on the text, its schema in use.
std::unique_ptr<IfcEngine> EngineOn(const std::string& text, IfcSchema schema)
{
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    EXPECT_TRUE(engine->openText(text, error)) << error;
    EXPECT_TRUE(engine->useSchema(schema));
    return engine;
}

double Angle(const P3& p) { return std::atan2(p[1] - 1, p[0] - 1); }

TEST(IfcCurves, TrimmedArcsByUnitSenseAndPoint)
{
    struct Case {
        const char* name;
        bool degrees;
        std::string trim;
        double from, to; // expected start and end angle (radians)
        double mid;      // the angle halfway along
    };
    const double q = M_PI / 2;
    const std::vector<Case> cases = {
        {"degrees", true,
         "IFCTRIMMEDCURVE(#1,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(90.)),.T.,"
         ".PARAMETER.)",
         0, q, q / 2},
        {"radians", false,
         "IFCTRIMMEDCURVE(#1,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(1.5707963267949)),.T.,"
         ".PARAMETER.)",
         0, q, q / 2},
        // Against the sense the arc runs clockwise the long way round.
        {"sense false", true,
         "IFCTRIMMEDCURVE(#1,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(90.)),.F.,.PARAMETER.)", 0,
         q, -3 * q / 2},
        {"by point", true, "IFCTRIMMEDCURVE(#1,(#4),(#5),.T.,.CARTESIAN.)", 0, q, q / 2},
        // The point wins when it is the master; otherwise the parameter.
        {"point is master", true,
         "IFCTRIMMEDCURVE(#1,(#5,IFCPARAMETERVALUE(0.)),(#4,IFCPARAMETERVALUE(90.)),.T.,"
         ".CARTESIAN.)",
         q, 0, q + 3 * q / 2 - 2 * M_PI},
        {"parameter is master", true,
         "IFCTRIMMEDCURVE(#1,(#5,IFCPARAMETERVALUE(0.)),(#4,IFCPARAMETERVALUE(90.)),.T.,"
         ".PARAMETER.)",
         0, q, q / 2},
        // Ends past a full turn wrap; equal ends give the whole circle.
        {"wrapping", true,
         "IFCTRIMMEDCURVE(#1,(IFCPARAMETERVALUE(270.)),(IFCPARAMETERVALUE(450.)),.T.,"
         ".PARAMETER.)",
         -q, q, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(std::string(kCircle) + (c.degrees ? kDegrees : "") + "#10=" + c.trim + ";\n");
        std::vector<P3> pts;
        ASSERT_TRUE(f.tess->curve(10, pts));
        // An arc of any opening gets one segment fewer than a full circle.
        ASSERT_EQ(pts.size(), 12u);
        for (const P3& p : pts)
            EXPECT_NEAR(std::hypot(p[0] - 1, p[1] - 1), 2, 1e-9);
        auto same = [](double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)); };
        EXPECT_LT(same(Angle(pts.front()), c.from), 1e-6);
        EXPECT_LT(same(Angle(pts.back()), c.to), 1e-6);
        // Halfway along: between points 5 and 6 of the 11 segments.
        const P3 m = {(pts[5][0] + pts[6][0]) / 2, (pts[5][1] + pts[6][1]) / 2, 0};
        EXPECT_LT(same(Angle(m), c.mid), 1e-6) << Angle(m);
    }
}

TEST(IfcCurves, CompositeCurvesFollowTheirSegmentsSense)
{
    // (0,0)-(1,0), then (1,1)-(1,0) reversed, then a nested composite whose
    // one segment (2,1)-(1,1) is reversed as well: (1,1)-(2,1).
    Fixture f("#1=IFCCARTESIANPOINT((0.,0.));\n#2=IFCCARTESIANPOINT((1.,0.));\n"
              "#3=IFCCARTESIANPOINT((1.,1.));\n#4=IFCCARTESIANPOINT((2.,1.));\n"
              "#10=IFCPOLYLINE((#1,#2));\n#11=IFCPOLYLINE((#3,#2));\n#12=IFCPOLYLINE((#4,#3));\n"
              "#20=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#10);\n"
              "#21=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#11);\n"
              "#22=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#12);\n"
              "#23=IFCCOMPOSITECURVE((#22),.F.);\n"
              "#24=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#23);\n"
              "#30=IFCCOMPOSITECURVE((#20,#21,#24),.F.);\n");
    std::vector<P3> pts;
    ASSERT_TRUE(f.tess->curve(30, pts));
    const std::vector<P3> want = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    EXPECT_EQ(pts, want);
}

TEST(IfcCurves, IndexedArcsAndRationalSplinesLieOnTheirCircles)
{
    // An arc through three points of a 2D list is halved until it has at
    // least as many points as the setting (12: 3, 5, 9, 17 points); a 3D
    // list's arc gets the setting.
    Fixture f("#1=IFCCARTESIANPOINTLIST2D(((1.,0.),(0.,1.),(-1.,0.),(-1.,-1.)));\n"
              "#2=IFCINDEXEDPOLYCURVE(#1,(IFCARCINDEX((1,2,3)),IFCLINEINDEX((3,4))),$);\n"
              "#3=IFCCARTESIANPOINTLIST3D(((0.,0.,1.),(0.,1.,0.),(0.,0.,-1.)));\n"
              "#4=IFCINDEXEDPOLYCURVE(#3,(IFCARCINDEX((1,2,3))),$);\n"
              // A quarter circle as a rational quadratic B-spline.
              "#10=IFCCARTESIANPOINT((1.,0.));\n#11=IFCCARTESIANPOINT((1.,1.));\n"
              "#12=IFCCARTESIANPOINT((0.,1.));\n"
              "#13=IFCRATIONALBSPLINECURVEWITHKNOTS(2,(#10,#11,#12),.CIRCULAR_ARC.,.F.,.F.,"
              "(3,3),(0.,1.),.UNSPECIFIED.,(1.,0.707106781186548,1.));\n");
    std::vector<P3> arc;
    ASSERT_TRUE(f.tess->curve(2, arc));
    ASSERT_EQ(arc.size(), 18u); // 17 on the arc, then the line's end
    for (size_t i = 0; i < 17; ++i)
        EXPECT_NEAR(std::hypot(arc[i][0], arc[i][1]), 1, 1e-9);
    EXPECT_NEAR(arc[8][0], 0, 1e-9); // the middle point is the arc's second
    EXPECT_NEAR(arc[8][1], 1, 1e-9);
    EXPECT_EQ(arc.back(), (P3{-1, -1, 0}));
    std::vector<P3> arc3;
    ASSERT_TRUE(f.tess->curve(4, arc3));
    ASSERT_EQ(arc3.size(), 13u);
    for (const P3& p : arc3) {
        EXPECT_NEAR(p[0], 0, 1e-12);
        EXPECT_NEAR(std::hypot(p[1], p[2]), 1, 1e-9);
        EXPECT_GE(p[1], -1e-12); // through (0, 1, 0), not the other side
    }
    std::vector<P3> spline;
    ASSERT_TRUE(f.tess->curve(13, spline));
    ASSERT_GE(spline.size(), 10u);
    for (const P3& p : spline)
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1, 1e-9);
    EXPECT_EQ(spline.front(), (P3{1, 0, 0}));
    EXPECT_NEAR(spline.back()[1], 1, 1e-12);
}

// Offset curves move their basis to the left of its direction for a
// positive distance: a counter-clockwise square and circle shrink, an open
// line moves up; the circle's corners sit on the mitres.
TEST(IfcCurves, OffsetCurvesMoveToTheLeft)
{
    Fixture f("#1=IFCCARTESIANPOINT((0.,0.));\n#2=IFCCARTESIANPOINT((4.,0.));\n"
              "#3=IFCCARTESIANPOINT((4.,4.));\n#4=IFCCARTESIANPOINT((0.,4.));\n"
              "#5=IFCPOLYLINE((#1,#2,#3,#4,#1));\n#6=IFCOFFSETCURVE2D(#5,1.,.F.);\n"
              "#7=IFCPOLYLINE((#1,#2));\n#8=IFCOFFSETCURVE2D(#7,-1.,.F.);\n"
              "#9=IFCAXIS2PLACEMENT2D(#1,$);\n#10=IFCCIRCLE(#9,2.);\n"
              "#11=IFCOFFSETCURVE2D(#10,0.5,.F.);\n");
    std::vector<P3> square, line, circle;
    ASSERT_TRUE(f.tess->curve(6, square));
    const std::vector<P3> inner = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}, {1, 1, 0}};
    ASSERT_EQ(square.size(), inner.size());
    for (size_t i = 0; i < inner.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(square[i][k], inner[i][k], 1e-12);
    ASSERT_TRUE(f.tess->curve(8, line));
    EXPECT_EQ(line, (std::vector<P3>{{0, -1, 0}, {4, -1, 0}}));
    ASSERT_TRUE(f.tess->curve(11, circle));
    ASSERT_EQ(circle.size(), 12u);
    for (const P3& p : circle)
        EXPECT_NEAR(std::hypot(p[0], p[1]), 2 - 0.5 / std::cos(M_PI / 12), 1e-12);
}

double RingArea(const std::vector<std::array<double, 2>>& r)
{
    double a = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const auto& p = r[i];
        const auto& q = r[(i + 1) % r.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(a) / 2;
}

TEST(IfcProfiles, OutlinesMatchHandComputedAreasAndBoxes)
{
    struct Case {
        std::string profile; // #P names the 2D placement at the origin
        double area;         // outer less holes, by hand
        size_t corners;      // of the outer ring
        double x0, y0, x1, y1;
        double tolerance = 1e-9;
    };
    const double c12 = 3; // a 12-gon's area per squared radius: 12/2 sin 30°
    const std::vector<Case> cases = {
        {"IFCRECTANGLEPROFILEDEF(.AREA.,$,#P,4.,2.)", 8, 4, -2, -1, 2, 1},
        // Placed at (10, 5) and turned a quarter: the sides swap.
        {"IFCRECTANGLEPROFILEDEF(.AREA.,$,#Q,4.,2.)", 8, 4, 9, 3, 11, 7},
        // IFC4 leaves the position out: centred on the origin.
        {"IFCRECTANGLEPROFILEDEF(.AREA.,$,$,4.,2.)", 8, 4, -2, -1, 2, 1},
        {"IFCISHAPEPROFILEDEF(.AREA.,$,#P,25.,50.,5.,5.,$)", 450, 12, -12.5, -25, 12.5, 25},
        // Fillets cut straight across add a right triangle of r²/2 each.
        {"IFCISHAPEPROFILEDEF(.AREA.,$,#P,25.,50.,5.,5.,2.)", 458, 16, -12.5, -25, 12.5, 25},
        // 20 x 10 top flange, 25 x 5 bottom flange, 5 x 35 web.
        {"IFCASYMMETRICISHAPEPROFILEDEF(.AREA.,$,#P,25.,50.,5.,5.,$,20.,10.,$,$)", 500, 12, -12.5,
         -25, 12.5, 25},
        {"IFCLSHAPEPROFILEDEF(.AREA.,$,#P,50.,25.,5.,$,$,$,$,$)", 350, 6, -12.5, -25, 12.5, 25},
        // Width absent: equal legs.
        {"IFCLSHAPEPROFILEDEF(.AREA.,$,#P,50.,$,5.,$,$,$,$,$)", 475, 6, -25, -25, 25, 25},
        // The inner fillet adds 4 - pi, each rounded leg end takes it off.
        {"IFCLSHAPEPROFILEDEF(.AREA.,$,#P,50.,25.,5.,2.,2.,$,$,$)", 350 - (4 - M_PI), 39, -12.5,
         -25, 12.5, 25, 0.05},
        {"IFCTSHAPEPROFILEDEF(.AREA.,$,#P,50.,25.,5.,8.,$,$,$,$,$,$)", 25 * 8 + 5 * 42, 8, -12.5,
         -25, 12.5, 25},
        {"IFCUSHAPEPROFILEDEF(.AREA.,$,#P,50.,25.,5.,5.,$,$,$,$)", 450, 8, -12.5, -25, 12.5, 25},
        // Web 5 x 50, flanges 20 x 5, lips 5 x 5.
        {"IFCCSHAPEPROFILEDEF(.AREA.,$,#P,50.,25.,5.,10.,$,$)", 500, 12, -12.5, -25, 12.5, 25},
        {"IFCZSHAPEPROFILEDEF(.AREA.,$,#P,50.,25.,5.,5.,$,$)", 350, 8, -12.5, -25, 12.5, 25},
        {"IFCTRAPEZIUMPROFILEDEF(.AREA.,$,#P,50.,30.,25.,0.)", 1000, 4, -25, -12.5, 25, 12.5},
        {"IFCTRAPEZIUMPROFILEDEF(.AREA.,$,#P,50.,60.,25.,-20.)", 1375, 4, -45, -12.5, 25, 12.5},
        {"IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#P,40.,30.,4.,$,$)", 1200 - 32 * 22, 4, -20, -15,
         20, 15},
        // Corners of radius 5 lose (4 - pi) 25 to the arcs (11 chords each).
        {"IFCROUNDEDRECTANGLEPROFILEDEF(.AREA.,$,#P,40.,30.,5.)", 1200 - (4 - M_PI) * 25, 48, -20,
         -15, 20, 15, 0.3},
        {"IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,#P,20.,3.)", c12 * (400 - 289), 12, -20, -20, 20, 20},
        {"IFCELLIPSEPROFILEDEF(.AREA.,$,#P,25.,15.)", c12 * 25 * 15, 12, -25, -15, 25, 15},
        // A centre line (0,0)-(4,0)-(4,3) one thick: 7 long, so 7 in area
        // with its corner mitred.
        {"IFCCENTERLINEPROFILEDEF(.AREA.,$,#49,1.)", 7, 6, 0, -0.5, 4.5, 3},
        // Walls that leave no hole: drawn solid.
        {"IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#P,4.,4.,2.,$,$)", 16, 4, -2, -2, 2, 2},
        {"IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,#P,1.,1.)", c12, 12, -1, -1, 1, 1},
        // A derived profile: scaled 2 and 3, moved by (1, 1).
        {"IFCDERIVEDPROFILEDEF(.AREA.,$,#40,#41,$)", 6, 4, 0, -0.5, 2, 2.5},
        // Mirrored through a second axis against the turned first.
        {"IFCDERIVEDPROFILEDEF(.AREA.,$,#42,#43,$)", 350, 6, -12.5, -25, 12.5, 25},
    };
    const std::string shared =
        "#1=IFCCARTESIANPOINT((0.,0.));\n#2=IFCAXIS2PLACEMENT2D(#1,$);\n"
        "#3=IFCCARTESIANPOINT((10.,5.));\n#4=IFCDIRECTION((0.,1.));\n"
        "#5=IFCAXIS2PLACEMENT2D(#3,#4);\n"
        "#40=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1.,1.);\n"
        "#44=IFCCARTESIANPOINT((1.,1.));\n"
        "#41=IFCCARTESIANTRANSFORMATIONOPERATOR2DNONUNIFORM($,$,#44,2.,3.);\n"
        "#42=IFCLSHAPEPROFILEDEF(.AREA.,$,#2,50.,25.,5.,$,$,$,$,$);\n"
        "#45=IFCDIRECTION((0.,-1.));\n"
        "#43=IFCCARTESIANTRANSFORMATIONOPERATOR2D($,#45,#1,1.);\n"
        "#46=IFCCARTESIANPOINT((4.,0.));\n#47=IFCCARTESIANPOINT((4.,3.));\n"
        "#49=IFCPOLYLINE((#1,#46,#47));\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        std::string p = c.profile;
        for (auto [from, to] : {std::pair<const char*, const char*>{"#P", "#2"}, {"#Q", "#5"}})
            if (p.find(from) != std::string::npos)
                p.replace(p.find(from), 2, to);
        Fixture f(shared + "#10=" + p + ";\n");
        std::vector<Tessellator::ProfileArea> areas;
        ASSERT_TRUE(f.tess->profileAreas(10, areas));
        ASSERT_EQ(areas.size(), 1u);
        const auto& rings = areas[0];
        double area = RingArea(rings[0]);
        for (size_t h = 1; h < rings.size(); ++h)
            area -= RingArea(rings[h]);
        EXPECT_NEAR(area, c.area, c.tolerance);
        EXPECT_EQ(rings[0].size(), c.corners);
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const auto& q : rings[0])
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], q[k]);
                hi[k] = std::max(hi[k], q[k]);
            }
        EXPECT_NEAR(lo[0], c.x0, 1e-9);
        EXPECT_NEAR(lo[1], c.y0, 1e-9);
        EXPECT_NEAR(hi[0], c.x1, 1e-9);
        EXPECT_NEAR(hi[1], c.y1, 1e-9);
    }
}

TEST(IfcProfiles, CompositeProfilesExtrudeEachPart)
{
    // Two 1 x 1 squares side by side (one a closed polyline) under a
    // product: two prisms of 12 triangles each.
    const std::string text =
        Data("#1=IFCBUILDINGELEMENTPART('g',$,'P',$,$,#2,#3,$);\n"
             "#2=IFCLOCALPLACEMENT($,#4);\n#4=IFCAXIS2PLACEMENT3D(#5,$,$);\n"
             "#5=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCPRODUCTDEFINITIONSHAPE($,$,(#6));\n"
             "#6=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#7));\n"
             "#7=IFCEXTRUDEDAREASOLID(#8,#4,#9,2.);\n#9=IFCDIRECTION((0.,0.,1.));\n"
             "#8=IFCCOMPOSITEPROFILEDEF(.AREA.,$,(#10,#11),$);\n"
             "#10=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1.,1.);\n"
             "#11=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#12);\n"
             "#12=IFCPOLYLINE((#13,#14,#15,#16,#13));\n#13=IFCCARTESIANPOINT((2.,0.));\n"
             "#14=IFCCARTESIANPOINT((3.,0.));\n#15=IFCCARTESIANPOINT((3.,1.));\n"
             "#16=IFCCARTESIANPOINT((2.,1.));\n");
    std::unique_ptr<IfcEngine> engine = EngineOn(text, IfcSchema::Ifc2x3);
    ProductGeometry g;
    ASSERT_TRUE(engine->calculateProduct(1, g));
    EXPECT_EQ(g.triangles.size(), 24u);
    double lo = 1e300, hi = -1e300;
    for (size_t i = 0; i < g.points.size(); i += 3) {
        lo = std::min(lo, g.points[i]);
        hi = std::max(hi, g.points[i]);
    }
    EXPECT_DOUBLE_EQ(lo, -0.5);
    EXPECT_DOUBLE_EQ(hi, 3);
}

// Hostile curves and profiles are refused with a reason, never followed:
// bad degrees and knot vectors, weights, huge or non-finite numbers,
// indices past the list, self-nesting, sizes that do not fit.
TEST(IfcProfiles, HostileInputIsRefusedWithItsReason)
{
    const std::string points = "#1=IFCCARTESIANPOINT((0.,0.));\n#2=IFCCARTESIANPOINT((1.,0.));\n"
                               "#3=IFCCARTESIANPOINT((1.,1.));\n";
    const std::vector<std::pair<std::string, const char*>> curves = {
        {"IFCBSPLINECURVEWITHKNOTS(2,(#1,#2,#3),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),.U.)", ""},
        {"IFCBSPLINECURVEWITHKNOTS(99,(#1,#2,#3),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),.U.)",
         "degree"},
        {"IFCBSPLINECURVEWITHKNOTS(2,(#1,#2,#3),.UNSPECIFIED.,.F.,.F.,(3,2),(0.,1.),.U.)", "knot"},
        {"IFCBSPLINECURVEWITHKNOTS(2,(#1,#2,#3),.UNSPECIFIED.,.F.,.F.,(3,3),(1.,0.),.U.)", "knot"},
        {"IFCBSPLINECURVEWITHKNOTS(2,(#1,#2,#3),.UNSPECIFIED.,.F.,.F.,(2000000000,3),(0.,1.),.U.)",
         "knot"},
        {"IFCRATIONALBSPLINECURVEWITHKNOTS(2,(#1,#2,#3),.UNSPECIFIED.,.F.,.F.,(3,3),(0.,1.),.U.,"
         "(1.,-1.,1.))",
         "weight"},
        {"IFCINDEXEDPOLYCURVE(#20,(IFCLINEINDEX((1,9))),$)", "point"},
        {"IFCCIRCLE(#21,1.E400)", "radius"},
        {"IFCCOMPOSITECURVE((#22),.F.)", "deep"},
        {"IFCLINE(#1,#23)", "unbounded"},
    };
    for (const auto& [curve, why] : curves) {
        SCOPED_TRACE(curve);
        Fixture f(points +
                  "#20=IFCCARTESIANPOINTLIST2D(((0.,0.),(1.,1.)));\n"
                  "#21=IFCAXIS2PLACEMENT2D(#1,$);\n"
                  "#22=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#10);\n"
                  "#23=IFCVECTOR(#24,1.);\n#24=IFCDIRECTION((1.,0.));\n#10=" +
                  curve + ";\n");
        std::vector<P3> pts;
        const bool ok = f.tess->curve(10, pts);
        EXPECT_EQ(ok, *why == 0);
        if (*why) {
            EXPECT_TRUE(pts.empty());
            ASSERT_FALSE(f.logged.empty());
            EXPECT_NE(f.logged.back().find(why), std::string::npos) << f.logged.back();
        }
    }
    const std::vector<std::string> profiles = {
        "IFCISHAPEPROFILEDEF(.AREA.,$,$,25.,50.,30.,5.,$)",       // web wider than flanges
        "IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,$,4.,4.,1.,3.,$)", // inner fillet too big
        "IFCROUNDEDRECTANGLEPROFILEDEF(.AREA.,$,$,4.,4.,3.)",
        "IFCLSHAPEPROFILEDEF(.AREA.,$,$,-5.,$,1.,$,$,$,$,$)",
        "IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1.E400,1.)",
        "IFCDERIVEDPROFILEDEF(.AREA.,$,#10,$,$)", // derived from itself
    };
    for (const std::string& profile : profiles) {
        SCOPED_TRACE(profile);
        Fixture f("#10=" + profile + ";\n");
        std::vector<Tessellator::ProfileArea> areas;
        EXPECT_FALSE(f.tess->profileAreas(10, areas));
        EXPECT_TRUE(areas.empty());
    }
}

} // namespace

namespace {

// A beam whose profile is a square of side 2 with corners rounded by 0.25:
// a composite curve of lines and quarter circles trimmed in degrees, the
// last one trimmed against its sense and reversed by its segment.
std::string RoundedSquareBeam()
{
    std::string s = "#1=IFCBEAM('b',$,'B',$,$,#2,#3,$);\n#2=IFCLOCALPLACEMENT($,#4);\n"
                    "#4=IFCAXIS2PLACEMENT3D(#5,$,$);\n#5=IFCCARTESIANPOINT((0.,0.,0.));\n"
                    "#3=IFCPRODUCTDEFINITIONSHAPE($,$,(#6));\n"
                    "#6=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#7));\n"
                    "#7=IFCEXTRUDEDAREASOLID(#8,#4,#9,3.);\n#9=IFCDIRECTION((0.,0.,1.));\n"
                    "#8=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#10);\n"
                    "#10=IFCCOMPOSITECURVE((#101,#201,#102,#202,#103,#203,#104,#204),.F.);\n";
    s += kDegrees;
    const double c = 0.75;
    const double lines[4][4] = {{-c, -1, c, -1}, {1, -c, 1, c}, {c, 1, -c, 1}, {-1, c, -1, -c}};
    const double centres[4][2] = {{c, -c}, {c, c}, {-c, c}, {-c, -c}};
    const char* trims[4] = {"(IFCPARAMETERVALUE(270.)),(IFCPARAMETERVALUE(0.)),.T.",
                            "(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(90.)),.T.",
                            "(IFCPARAMETERVALUE(90.)),(IFCPARAMETERVALUE(180.)),.T.",
                            "(IFCPARAMETERVALUE(270.)),(IFCPARAMETERVALUE(180.)),.F."};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        auto num = [](double v) { return std::to_string(v); };
        s += "#11" + n + "=IFCCARTESIANPOINT((" + num(lines[i][0]) + "," + num(lines[i][1]) +
             "));\n#12" + n + "=IFCCARTESIANPOINT((" + num(lines[i][2]) + "," + num(lines[i][3]) +
             "));\n#13" + n + "=IFCPOLYLINE((#11" + n + ",#12" + n + "));\n#10" +
             std::to_string(i + 1) + "=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#13" + n +
             ");\n#14" + n + "=IFCCARTESIANPOINT((" + num(centres[i][0]) + "," +
             num(centres[i][1]) + "));\n#15" + n + "=IFCAXIS2PLACEMENT2D(#14" + n + ",$);\n#16" +
             n + "=IFCCIRCLE(#15" + n + ",0.25);\n#17" + n + "=IFCTRIMMEDCURVE(#16" + n + "," +
             trims[i] + ",.PARAMETER.);\n#20" + std::to_string(i + 1) +
             "=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.," + (i == 3 ? ".F." : ".T.") + ",#17" + n +
             ");\n";
    }
    return s;
}

} // namespace

// Swept solids bounded by composite curves of trimmed circles make their
// whole product: 48 outline points (four lines, four arcs of 11 chords at
// 12 segments), so 96 side and 92 cap triangles, and the box of the square.
TEST(IfcProfiles, TrimmedCircleCompositeProfilesMeshTheirProduct)
{
    std::unique_ptr<IfcEngine> engine = EngineOn(Data(RoundedSquareBeam()), IfcSchema::Ifc2x3);
    engine->setCircleSegments(12);
    ProductGeometry g;
    ASSERT_TRUE(engine->calculateProduct(1, g));
    EXPECT_EQ(g.triangles.size(), 188u);
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (size_t i = 0; i < g.points.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], g.points[i + k]);
            hi[k] = std::max(hi[k], g.points[i + k]);
        }
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(lo[k], -1, 1e-9);
        EXPECT_NEAR(hi[k], 1, 1e-9);
    }
    EXPECT_NEAR(hi[2] - lo[2], 3, 1e-9);
}

// A product none of whose body items can be meshed is named in the log
// with the reason, not dropped silently.
TEST(IfcProfiles, AProductLeftOutIsNamedWithItsReason)
{
    std::string text = RoundedSquareBeam();
    text.replace(text.find("#8=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#10);"),
                 std::string("#8=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#10);").size(),
                 "#8=IFCISHAPEPROFILEDEF(.AREA.,$,$,25.,50.,30.,5.,$);");
    std::unique_ptr<IfcEngine> engine = EngineOn(Data(text), IfcSchema::Ifc2x3);
    std::vector<std::string> logged;
    engine->setLog([&](const std::string& s) { logged.push_back(s); });
    ProductGeometry g;
    EXPECT_FALSE(engine->calculateProduct(1, g));
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "product #1 IFCBEAM: profile IFCISHAPEPROFILEDEF #8 is refused: its "
                         "flanges and web do not fit");
    EXPECT_EQ(logged[1], "product #1 IFCBEAM: left out: none of its 1 body items could be meshed");
}

// Large rings are triangulated to their last corner: a convex n-gon gives
// n - 2 triangles that cover its area, at 36 corners (a full circle at the
// default setting) and beyond.
TEST(IfcProfiles, LargeRingsAreTriangulatedWhole)
{
    for (int n : {12, 36, 48, 200}) {
        SCOPED_TRACE(n);
        std::vector<std::vector<std::array<double, 2>>> rings(1);
        for (int i = 0; i < n; ++i)
            rings[0].push_back({std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n)});
        std::vector<std::array<uint32_t, 3>> tris;
        ASSERT_TRUE(TriangulatePolygon(rings, tris));
        EXPECT_EQ(tris.size(), size_t(n - 2));
        double area = 0;
        for (const auto& t : tris) {
            const auto &a = rings[0][t[0]], &b = rings[0][t[1]], &c = rings[0][t[2]];
            area += ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
        }
        EXPECT_NEAR(area, n / 2.0 * std::sin(2 * M_PI / n), 1e-9);
    }
}

namespace {

struct Mesh {
    ProductGeometry g;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    // The enclosed volume by the divergence theorem: positive when the
    // triangles face outwards.
    double volume = 0;
};

Mesh Product(IfcEngine& engine, Instance product)
{
    Mesh m;
    EXPECT_TRUE(engine.calculateProduct(product, m.g));
    const auto& p = m.g.points;
    for (size_t i = 0; i < p.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            m.lo[k] = std::min(m.lo[k], p[i + k]);
            m.hi[k] = std::max(m.hi[k], p[i + k]);
        }
    for (const auto& t : m.g.triangles) {
        const double* a = &p[3 * t[0]];
        const double* b = &p[3 * t[1]];
        const double* c = &p[3 * t[2]];
        m.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                     a[2] * (b[0] * c[1] - b[1] * c[0])) /
                    6;
    }
    return m;
}

std::unique_ptr<IfcEngine> OpenSample(const char* name, int segments = 12)
{
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    EXPECT_TRUE(engine->open(std::string(IFC_TEST_SAMPLES) + "/" + name, error)) << error;
    bool present = false;
    engine->useSchema(SchemaForFileSchema(engine->fileSchema(present), present));
    engine->setCircleSegments(segments);
    return engine;
}

} // namespace

// Advanced breps: a closed cylinder whose side lies between two full
// circles (the side meets the discs point for point: a closed prism),
// half a side bounded by trimmed circles and lines, and a shell of planes
// and cubic B-spline faces.
TEST(IfcBreps, AdvancedFacesOnPlanesCylindersAndSplines)
{
    // At any setting: N strips and two N-gon discs, a closed N-gon prism.
    for (int n : {4, 12, 36}) {
        SCOPED_TRACE(n);
        auto engine = OpenSample("advanced-brep-cylinders.ifc", n);
        const Mesh column = Product(*engine, 57);
        EXPECT_EQ(column.g.triangles.size(), size_t(4 * n - 4));
        EXPECT_NEAR(column.volume, n * std::sin(2 * M_PI / n), 1e-9);
        EXPECT_NEAR(column.lo[2], 0, 1e-12);
        EXPECT_NEAR(column.hi[2], 2, 1e-12);
        EXPECT_NEAR(column.hi[0], 6, 1e-12);
    }
    auto engine = OpenSample("advanced-brep-cylinders.ifc");
    const Mesh column = Product(*engine, 57);
    const double box[6] = {4, -1, 0, 6, 1, 2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(column.lo[k], box[k], 1e-9);
        EXPECT_NEAR(column.hi[k], box[3 + k], 1e-9);
    }
    const Mesh half = Product(*engine, 85);
    // Eleven strips, one through each point of the half circles' arcs.
    EXPECT_EQ(half.g.triangles.size(), 22u);
    for (size_t i = 0; i < half.g.points.size(); i += 3) {
        const double x = half.g.points[i] - 10, y = half.g.points[i + 1];
        EXPECT_NEAR(std::hypot(x, y), 1, 1e-9);
        EXPECT_GE(y, -1e-9);
    }
    // Planar top and bottom (two triangles each) and four ruled cubic
    // faces, each two triangles split three times over; the top corners
    // reach 0.683 out; all face outwards.
    auto brep = OpenSample("advanced-brep-bspline-faces.ifc");
    const Mesh twisted = Product(*brep, 181);
    EXPECT_EQ(twisted.g.triangles.size(), 516u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(twisted.lo[k], -0.683012701892219, 1e-9);
        EXPECT_NEAR(twisted.hi[k], 0.683012701892219, 1e-9);
    }
    EXPECT_NEAR(twisted.lo[2], 0, 1e-12);
    EXPECT_NEAR(twisted.hi[2], 1, 1e-12);
    // Each corner of the unit square turns 60 degrees on its way up, so a
    // section at height t is a square of area (1-t)² + t² + t(1-t): 5/6 in
    // all (the flat triangles cut a little inside the twisted faces).
    EXPECT_NEAR(twisted.volume, 5.0 / 6, 0.005);
}

// B-spline surface patches whose points lie on known shapes: a quadratic
// patch on the plane z = x + 2y and a rational quarter cylinder of radius 2.
TEST(IfcBreps, SplinePatchesLieOnTheirSurfaces)
{
    std::string body =
        "#1=IFCBUILDINGELEMENTPROXY('p',$,'P',$,$,#2,#3,$,$);\n"
        "#2=IFCLOCALPLACEMENT($,#4);\n#4=IFCAXIS2PLACEMENT3D(#5,$,$);\n"
        "#5=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCPRODUCTDEFINITIONSHAPE($,$,(#6));\n"
        "#6=IFCSHAPEREPRESENTATION($,'Body','SurfaceModel',(#7));\n"
        "#7=IFCSHELLBASEDSURFACEMODEL((#8));\n#8=IFCOPENSHELL((#9,#10));\n";
    // Plane patch: 3 x 3 control points on z = x + 2y, bounded by its
    // corners.
    std::string grid;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double x = i * 1.5, y = j * 0.5 + i * 0.25;
            body += "#" + std::to_string(100 + 3 * i + j) + "=IFCCARTESIANPOINT((" +
                    std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 2 * y) +
                    "));\n";
        }
    body += "#20=IFCBSPLINESURFACEWITHKNOTS(2,2,((#100,#101,#102),(#103,#104,#105),(#106,#107,"
            "#108)),.UNSPECIFIED.,.F.,.F.,.F.,(3,3),(3,3),(0.,1.),(0.,1.),.UNSPECIFIED.);\n"
            "#21=IFCPOLYLOOP((#100,#106,#108,#102));\n#22=IFCFACEOUTERBOUND(#21,.T.);\n"
            "#9=IFCFACESURFACE((#22),#20,.T.);\n";
    // Quarter cylinder: u the arc (weights 1, sqrt(1/2), 1), v the height.
    body += "#30=IFCCARTESIANPOINT((2.,0.,0.));\n#31=IFCCARTESIANPOINT((2.,0.,3.));\n"
            "#32=IFCCARTESIANPOINT((2.,2.,0.));\n#33=IFCCARTESIANPOINT((2.,2.,3.));\n"
            "#34=IFCCARTESIANPOINT((0.,2.,0.));\n#35=IFCCARTESIANPOINT((0.,2.,3.));\n"
            "#40=IFCRATIONALBSPLINESURFACEWITHKNOTS(2,1,((#30,#31),(#32,#33),(#34,#35)),"
            ".UNSPECIFIED.,.F.,.F.,.F.,(3,3),(2,2),(0.,1.),(0.,1.),.UNSPECIFIED.,"
            "((1.,1.),(0.707106781186548,0.707106781186548),(1.,1.)));\n"
            "#41=IFCPOLYLOOP((#30,#34,#35,#31));\n#42=IFCFACEOUTERBOUND(#41,.T.);\n"
            "#10=IFCFACESURFACE((#42),#40,.T.);\n";
    std::unique_ptr<IfcEngine> engine = EngineOn(Data(body), IfcSchema::Ifc4);
    ProductGeometry g;
    ASSERT_TRUE(engine->calculateProduct(1, g));
    ASSERT_EQ(g.items.size(), 1u);
    ASSERT_EQ(g.items[0].children.size(), 1u); // the one shell
    // Each face: two triangles split in four three times over.
    EXPECT_EQ(g.triangles.size(), 2u * 128u);
    size_t onPlane = 0, onCylinder = 0;
    for (size_t i = 0; i < g.points.size(); i += 3) {
        const double x = g.points[i], y = g.points[i + 1], z = g.points[i + 2];
        if (std::fabs(z - (x + 2 * y)) < 1e-9)
            ++onPlane;
        else if (std::fabs(std::hypot(x, y) - 2) < 1e-9 && z >= -1e-9 && z <= 3 + 1e-9)
            ++onCylinder;
    }
    EXPECT_EQ(onPlane + onCylinder, g.points.size() / 3);
    EXPECT_GT(onPlane, 40u);
    EXPECT_GT(onCylinder, 40u);
}

// Spline surfaces that do not hold together are refused with the reason;
// the face is left out and nothing else breaks.
TEST(IfcBreps, HostileSurfacesAreRefused)
{
    const std::vector<std::pair<std::string, const char*>> surfaces = {
        {"IFCBSPLINESURFACEWITHKNOTS(0,1,((#30,#31),(#32,#33)),.U.,.F.,.F.,.F.,(2,2),(2,2),(0.,1.),"
         "(0.,1.),.U.)",
         "degree"},
        {"IFCBSPLINESURFACEWITHKNOTS(1,1,((#30,#31),(#32)),.U.,.F.,.F.,.F.,(2,2),(2,2),(0.,1.),"
         "(0.,1.),.U.)",
         "rows"},
        {"IFCBSPLINESURFACEWITHKNOTS(1,1,((#30,#31),(#32,#33)),.U.,.F.,.F.,.F.,(2,9),(2,2),(0.,1.),"
         "(0.,1.),.U.)",
         "knot"},
        {"IFCBSPLINESURFACEWITHKNOTS(1,1,((#30,#31),(#32,#33)),.U.,.F.,.F.,.F.,(2,2),(2,2),(1.,1.),"
         "(0.,1.),.U.)",
         "knot"},
        {"IFCRATIONALBSPLINESURFACEWITHKNOTS(1,1,((#30,#31),(#32,#33)),.U.,.F.,.F.,.F.,(2,2),(2,2),"
         "(0.,1.),(0.,1.),.U.,((1.,0.),(1.,1.)))",
         "weight"},
        {"IFCBSPLINESURFACEWITHKNOTS(1,1,((#30,#31),(#32,#99)),.U.,.F.,.F.,.F.,(2,2),(2,2),(0.,1.),"
         "(0.,1.),.U.)",
         "control point"},
    };
    for (const auto& [surface, why] : surfaces) {
        SCOPED_TRACE(surface);
        const std::string body =
            "#1=IFCBUILDINGELEMENTPROXY('p',$,'P',$,$,#2,#3,$,$);\n"
            "#2=IFCLOCALPLACEMENT($,#4);\n#4=IFCAXIS2PLACEMENT3D(#5,$,$);\n"
            "#5=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCPRODUCTDEFINITIONSHAPE($,$,(#6));\n"
            "#6=IFCSHAPEREPRESENTATION($,'Body','SurfaceModel',(#7));\n"
            "#7=IFCSHELLBASEDSURFACEMODEL((#8));\n#8=IFCOPENSHELL((#9));\n"
            "#30=IFCCARTESIANPOINT((0.,0.,0.));\n#31=IFCCARTESIANPOINT((0.,1.,0.));\n"
            "#32=IFCCARTESIANPOINT((1.,0.,0.));\n#33=IFCCARTESIANPOINT((1.,1.,0.));\n"
            "#21=IFCPOLYLOOP((#30,#32,#33,#31));\n#22=IFCFACEOUTERBOUND(#21,.T.);\n"
            "#9=IFCFACESURFACE((#22),#20,.T.);\n#20=" +
            surface + ";\n";
        std::unique_ptr<IfcEngine> engine = EngineOn(Data(body), IfcSchema::Ifc4);
        std::vector<std::string> logged;
        engine->setLog([&](const std::string& s) { logged.push_back(s); });
        ProductGeometry g;
        EXPECT_FALSE(engine->calculateProduct(1, g));
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged.front().find("surface #20 is refused"), std::string::npos)
            << logged.front();
        EXPECT_NE(logged.front().find(why), std::string::npos) << logged.front();
    }
}
