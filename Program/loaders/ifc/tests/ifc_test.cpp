// The IFC import read into a working database through the shape library's
// host: schema choice, the spatial item tree, entities, colours and parts.
#include "IfcCrossCheck.h"
#include "IfcEngine.h"
#include "IfcImport.h"
#include "IfcStyles.h"
#include "StepFile.h"
#include "load_test_support.h"

#include "VyMulSpTriMesh.h"

#include <pugixml.hpp>
#include <vyplat/CommaLocale.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace orvista;
using namespace orvista::ifc;

namespace {

std::string Header(const std::string& schema)
{
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
           "FILE_NAME('t.ifc','',(''),(''),'','','');\nFILE_SCHEMA(('" +
           schema + "'));\nENDSEC;\nDATA;\n";
}

// A project with a site, building and storey; body lines are added after.
std::string Spatial(const std::string& schema)
{
    return Header(schema) + "#1=IFCPROJECT('proj',$,'P',$,$,$,$,$,$);\n"
                            "#2=IFCSITE('site',$,'Site',$,$,#20,$,$,.ELEMENT.,$,$,$,$,$);\n"
                            "#3=IFCBUILDING('bldg',$,'Building',$,$,#20,$,$,.ELEMENT.,$,$,$);\n"
                            "#4=IFCBUILDINGSTOREY('st1',$,'Storey 1',$,$,#20,$,$,.ELEMENT.,0.);\n"
                            "#5=IFCBUILDINGSTOREY('st2',$,'Storey 2',$,$,#20,$,$,.ELEMENT.,3.);\n"
                            "#6=IFCRELAGGREGATES('r1',$,$,$,#1,(#2));\n"
                            "#7=IFCRELAGGREGATES('r2',$,$,$,#2,(#3));\n"
                            "#8=IFCRELAGGREGATES('r3',$,$,$,#3,(#4,#5));\n"
                            "#20=IFCLOCALPLACEMENT($,#21);\n"
                            "#21=IFCAXIS2PLACEMENT3D(#22,$,$);\n"
                            "#22=IFCCARTESIANPOINT((0.,0.,0.));\n"
                            "#23=IFCDIRECTION((0.,0.,1.));\n"
                            "#24=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#21,$);\n";
}

// A box extrusion (dx x dy x h) as item #id, its shape #id+1, its
// representation #id+2; the product names #id+1.
std::string Box(int id, double dx, double dy, double h)
{
    const std::string n = std::to_string(id);
    auto r = [&](int k) { return "#" + std::to_string(id + k); };
    return r(0) + "=IFCEXTRUDEDAREASOLID(" + r(3) + ",#21,#23," + std::to_string(h) + ");\n" +
           r(3) + "=IFCRECTANGLEPROFILEDEF(.AREA.,$,$," + std::to_string(dx) + "," +
           std::to_string(dy) + ");\n" + r(2) +
           "=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(" + r(0) + "));\n" + r(1) +
           "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + r(2) + "));\n";
}

std::string Write(const std::string& text)
{
    // Named after this process too: test programs run side by side, and
    // one must not read a fixture another is writing.
    static int n = 0;
    const std::string path = ::testing::TempDir() + "ifc_fixture_" +
                             std::to_string(vyplat::currentProcessId()) + "_" +
                             std::to_string(++n) + ".ifc";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A styled item #id giving item `item` the colour (r, g, b) and
// transparency t; `direct` names the surface style without an assignment
// between (the later schema's form).
std::string Style(int id, int item, double r, double g, double b, double t, bool direct = false)
{
    auto n = [&](int k) { return "#" + std::to_string(id + k); };
    auto num = [](double v) { return std::to_string(v); };
    std::string s = n(1) + "=IFCCOLOURRGB($," + num(r) + "," + num(g) + "," + num(b) + ");\n" +
                    n(2) + "=IFCSURFACESTYLESHADING(" + n(1) + "," + num(t) + ");\n" + n(3) +
                    "=IFCSURFACESTYLE($,.BOTH.,(" + n(2) + "));\n";
    if (direct)
        return s + n(0) + "=IFCSTYLEDITEM(#" + std::to_string(item) + ",(" + n(3) + "),$);\n";
    return s + n(4) + "=IFCPRESENTATIONSTYLEASSIGNMENT((" + n(3) + "));\n" + n(0) +
           "=IFCSTYLEDITEM(#" + std::to_string(item) + ",(" + n(4) + "),$);\n";
}

// A local placement #id at (x, y, z) relative to the storey's.
std::string At(int id, double x, double y, double z)
{
    auto n = [&](int k) { return "#" + std::to_string(id + k); };
    return n(0) + "=IFCLOCALPLACEMENT(#20," + n(1) + ");\n" + n(1) + "=IFCAXIS2PLACEMENT3D(" +
           n(2) + ",$,$);\n" + n(2) + "=IFCCARTESIANPOINT((" + std::to_string(x) + "," +
           std::to_string(y) + "," + std::to_string(z) + "));\n";
}

const char* const kEnd = "ENDSEC;\nEND-ISO-10303-21;\n";

// Two walls of a box placed at x0 and x1 on the x axis.
std::string TwoWalls(double x0, double x1, const char* g0, const char* g1)
{
    return Spatial("IFC4") + Box(100, 1, 1, 1) + At(200, x0, 0, 0) + At(210, x1, 0, 0) +
           "#50=IFCWALL('" + g0 +
           "',$,'A',$,$,#200,#101,$,$);\n"
           "#51=IFCWALL('" +
           g1 + "',$,'B',$,$,#210,#101,$,$);\n" + kEnd;
}

struct Bounds {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    size_t triangles = 0;
    void add(VySpTriMesh* m)
    {
        const VySpTriMesh::PointArray_t& pts = m->PointArray();
        for (int i = 0; i < pts.length(); ++i) {
            const QnGePoint& p = *pts[i];
            const double v[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
        }
        triangles += size_t(m->FaceIndexArray().length());
    }
};

class IfcImportTest : public LoadTest {
protected:
    static Bounds bounds(const DbObjectId& id)
    {
        Bounds b;
        if (VySpTriMesh* m = VySpTriMesh::cast(id.objectPtr()))
            b.add(m);
        if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(id.objectPtr()))
            for (int i = 0; i < multi->GetSubNum(); ++i)
                b.add(multi->GetSubMesh(i));
        return b;
    }
    LoadResult import(const std::string& text, bool expectOk = true)
    {
        LoadResult result;
        const bool ok = ImportIfcText(host, text, result);
        EXPECT_EQ(ok, expectOk) << vyplat::wideToUtf8(result.error);
        return result;
    }
    static VyDbEntity* entity(const DbObjectId& id) { return VyDbEntity::cast(id.objectPtr()); }
    static std::wstring guid(const DbObjectId& id)
    {
        VyDbEntity* e = entity(id);
        return e ? e->GetEntGUID().GetString() : L"";
    }
    // Items of the tree by ID.
    static std::map<std::string, pugi::xml_node> items(pugi::xml_document& doc,
                                                       const std::wstring& xml)
    {
        EXPECT_TRUE(doc.load_string(vyplat::wideToUtf8(xml).c_str()));
        std::map<std::string, pugi::xml_node> out;
        for (pugi::xpath_node n : doc.select_nodes("//Item"))
            out[n.node().attribute("ID").value()] = n.node();
        return out;
    }
    void TearDown() override
    {
        eraseAll();
        LoadTest::TearDown();
    }
};

TEST(IfcSchemaTest, FileSchemaPicksTheSchemaByItsBeginning)
{
    const struct {
        const char* text;
        bool present;
        IfcSchema schema;
    } cases[] = {
        {"IFC2X3", true, IfcSchema::Ifc2x3},
        {"IFC2x3", true, IfcSchema::Ifc2x3},
        {"IFC2X2_FINAL", true, IfcSchema::Ifc2x3},
        {"", false, IfcSchema::Ifc2x3},
        {"IFC4", true, IfcSchema::Ifc4},
        {"IFC4X3_ADD1", true, IfcSchema::Ifc4x},
        {"IFC2X4", true, IfcSchema::Ifc4},
        {"ifc4", true, IfcSchema::None},
        {"CONFIG_CONTROL_DESIGN", true, IfcSchema::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SchemaForFileSchema(c.text, c.present), c.schema) << c.text;
    EXPECT_STREQ(SchemaFileName(IfcSchema::Ifc4x), "IFC4X1.exp");
    EXPECT_STREQ(SchemaFileName(IfcSchema::Ifc4), "IFC4_ADD2.exp");
    EXPECT_STREQ(SchemaFileName(IfcSchema::Ifc2x3), "IFC2X3_TC1.exp");
}

TEST(StepFileTest, ArgumentsStringsAndBadInput)
{
    StepFile f;
    std::string error;
    ASSERT_TRUE(f.openText(
        Header("IFC4") + "#1=IFCLABEL('It''s \\X2\\5899\\X0\\ 1.5');\n"
                         "#2 = IFCCARTESIANPOINT((1.5E3,-2.,3));\n"
                         "#3=IFCX(IFCLABEL('a'),$,*,.T.,(#1,#2));\nENDSEC;\nEND-ISO-10303-21;\n",
        error))
        << error;
    EXPECT_EQ(f.fileSchema(), "IFC4");
    EXPECT_EQ(f.argument(1, 0)->text, "It's \xE5\xA2\x99 1.5");
    const StepValue* p = f.argument(2, 0);
    ASSERT_TRUE(p && p->list.size() == 3);
    EXPECT_DOUBLE_EQ(p->list[0].number, 1500.0);
    EXPECT_DOUBLE_EQ(p->list[1].number, -2.0);
    EXPECT_EQ(p->list[2].kind, StepValue::Integer);
    EXPECT_EQ(f.argument(3, 0)->plain().text, "a");
    EXPECT_TRUE(f.argument(3, 1)->isNull());
    EXPECT_TRUE(f.argument(3, 2)->isNull());
    EXPECT_EQ(f.argument(3, 3)->text, "T");
    EXPECT_EQ(Instances(f.argument(3, 4)), (std::vector<Instance>{1, 2}));

    // Numbers read the same under a locale with a decimal comma.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.utf8")) {
        StepFile h;
        ASSERT_TRUE(h.openText(Header("IFC4") + "#1=IFCCARTESIANPOINT((0.25,1.5E-1));\n", error));
        EXPECT_DOUBLE_EQ(h.argument(1, 0)->list[0].number, 0.25);
        EXPECT_DOUBLE_EQ(h.argument(1, 0)->list[1].number, 0.15);
        std::setlocale(LC_NUMERIC, saved.c_str());
    }

    for (const char* bad : {"", "solid x\n", "ISO-10303-21;\nHEADER;ENDSEC;\n",
                            "ISO-10303-21;\nDATA;\n#1=IFCWALL('a',(1,2;\n"}) {
        StepFile g;
        EXPECT_FALSE(g.openText(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// Lists and typed values nest up to 100 levels; deeper arguments are refused
// as malformed, however deep they go, and the file's other instances read.
TEST(StepFileTest, NestingIsBounded)
{
    const auto nested = [](size_t levels, const std::string& open, const std::string& close) {
        std::string text;
        for (size_t i = 0; i < levels; ++i)
            text += open;
        text += "1";
        for (size_t i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    struct Case {
        size_t levels;
        const char* open;
        const char* close;
        bool reads;
    };
    // The outer parentheses of the instance are not a level of their own.
    for (const Case& c : {Case{99, "(", ")", true}, Case{100, "(", ")", false},
                          Case{70000, "(", ")", false}, Case{99, "IFCLABEL(", ")", true},
                          Case{200000, "A(", ")", false}, Case{70000, "(IFCX(", "))", false}}) {
        StepFile f;
        std::string error;
        ASSERT_TRUE(f.openText(Header("IFC4") + "#1=IFCX(" + nested(c.levels, c.open, c.close) +
                                   ");\n#2=IFCLABEL('b');\nENDSEC;\n",
                               error))
            << error;
        EXPECT_EQ(f.arguments(1) != nullptr, c.reads) << c.levels << " " << c.open;
        ASSERT_NE(f.argument(2, 0), nullptr);
        EXPECT_EQ(f.argument(2, 0)->plain().text, "b");
    }
}

// Arguments given back after a product parse again from the text to the
// same values; values without text or list answer empty ones.
TEST(StepFileTest, ReleasedArgumentsParseAgain)
{
    StepFile f;
    std::string error;
    ASSERT_TRUE(f.openText(Header("IFC4") +
                               "#1=IFCX('It''s',.AREA.,IFCLABEL('w'),(1.5,-2,#7),$,*,\"0F\");\n"
                               "#7=IFCCARTESIANPOINT((0.,0.,0.));\nENDSEC;\n",
                           error))
        << error;
    auto read = [&f]() {
        std::ostringstream out;
        const StepList* args = f.arguments(1);
        if (!args)
            return std::string("none");
        for (const StepValue& v : *args) {
            out << int(v.kind) << ':' << v.text << ':' << v.number << ':' << v.ref << '[';
            for (const StepValue& item : v.list)
                out << int(item.kind) << ':' << item.text << ':' << item.number << ':' << item.ref
                    << ',';
            out << ']';
        }
        return out.str();
    };
    const std::string first = read();
    EXPECT_EQ(first, "4:It's:0:0[]5:AREA:0:0[]8:IFCLABEL:0:0[4:w:0:0,]7::0:0[3::1.5:0,2::-2:0,"
                     "6::0:7,]0::0:0[]1::0:0[]4:0F:0:0[]");
    const StepList* before = f.arguments(1);
    EXPECT_EQ(f.arguments(1), before); // kept until given back
    const std::string label = f.argument(1, 0)->text;
    f.releaseArguments();
    EXPECT_EQ(read(), first);
    EXPECT_EQ(label, "It's");
    const StepText& text = f.argument(1, 0)->text;
    EXPECT_EQ(text.substr(2), "'s");
    EXPECT_EQ(text.substr(9), "");
    EXPECT_EQ(text.find('\''), 2u);
    EXPECT_EQ(text.compare("It's"), 0);
    // Values of no text and no list answer empty ones.
    const StepValue* number = &f.argument(1, 3)->list[0];
    EXPECT_TRUE(number->text.empty());
    EXPECT_TRUE(number->list.empty());
    EXPECT_STREQ(number->text.c_str(), "");
    EXPECT_TRUE(f.argument(1, 4)->list.empty());
    EXPECT_EQ(f.argument(1, 7), nullptr);

    // Opened again on other text, the reader holds only the new values.
    ASSERT_TRUE(f.openText(Header("IFC4") + "#3=IFCLABEL('new');\nENDSEC;\n", error)) << error;
    EXPECT_EQ(f.instances(), std::vector<uint32_t>{3});
    EXPECT_EQ(f.arguments(1), nullptr);
    ASSERT_NE(f.argument(3, 0), nullptr);
    EXPECT_EQ(f.argument(3, 0)->text, "new");
    EXPECT_EQ(f.typeName(3), "IFCLABEL");
}

// Numbers read as strtod reads them in the C locale; a fraction or an
// exponent makes them real; forms that run on or lack digits make the
// instance's arguments malformed.
TEST(StepFileTest, NumberForms)
{
    const char* good[] = {"1.5E3",
                          "-2",
                          "+.5",
                          "5.",
                          "1e-2",
                          "7E+1",
                          "0.1",
                          "123456789012",
                          "-0.",
                          "2.5E-310",
                          "1.7976931348623157E308",
                          "3.14159265358979"};
    for (const char* n : good) {
        StepFile f;
        std::string error;
        ASSERT_TRUE(f.openText(Header("IFC4") + "#1=IFCX(" + n + ");\nENDSEC;\n", error));
        const StepValue* v = f.argument(1, 0);
        ASSERT_NE(v, nullptr) << n;
        EXPECT_EQ(v->number, std::strtod(n, nullptr)) << n;
        const bool real = std::strpbrk(n, ".Ee") != nullptr;
        EXPECT_EQ(v->kind, real ? StepValue::Real : StepValue::Integer) << n;
    }
    // Random doubles of every magnitude written with 17 and with 6
    // significant digits read back as the C library reads them.
    std::mt19937_64 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i) {
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d))
            continue;
        char text[64];
        std::snprintf(text, sizeof text, i % 2 ? "%.17G" : "%.6G", d);
        texts.push_back(text);
    }
    std::string list;
    for (const std::string& t : texts)
        list += (list.empty() ? "" : ",") + t;
    StepFile f;
    std::string error;
    ASSERT_TRUE(f.openText(Header("IFC4") + "#1=IFCX((" + list + "));\nENDSEC;\n", error));
    const StepValue* all = f.argument(1, 0);
    ASSERT_TRUE(all && all->list.size() == texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(all->list[i].number, std::strtod(texts[i].c_str(), nullptr)) << texts[i];

    for (const char* n : {"1.2.3", "1E", "1E+", "1E5E2", "+", "-.E1", "1EE5", "1E5.2", "--1"}) {
        StepFile f;
        std::string error;
        ASSERT_TRUE(
            f.openText(Header("IFC4") + "#1=IFCX(" + n + ");\n#2=IFCX(2);\nENDSEC;\n", error));
        EXPECT_EQ(f.arguments(1), nullptr) << n;
        ASSERT_NE(f.argument(2, 0), nullptr);
        EXPECT_EQ(f.argument(2, 0)->number, 2.0);
    }
}

// Instance numbers are found whether they are dense or far apart (up to
// the largest 32-bit number); of two instances of one number the first
// stands, and entity names read upper case however they are written.
TEST(StepFileTest, InstanceNumbersAndNames)
{
    struct Case {
        const char* data;
        std::vector<uint32_t> order;
        uint32_t id;
        const char* type;
        const char* label;
    } cases[] = {
        {"#1=IFCLABEL('a');#2=ifcLabel('b');#1=IFCLABEL('c');", {1, 2}, 1, "IFCLABEL", "a"},
        {"#1=IFCLABEL('a');#2=ifcLabel('b');", {1, 2}, 2, "IFCLABEL", "b"},
        {"#4294967295=IFCLABEL('far');#3=IFCWALL('w');#4294967295=IFCLABEL('x');",
         {4294967295u, 3},
         4294967295u,
         "IFCLABEL",
         "far"},
        {"#4000000000=IFCLABEL('far');#3=IfcWall('w');", {4000000000u, 3}, 3, "IFCWALL", "w"},
    };
    for (const Case& c : cases) {
        StepFile f;
        std::string error;
        ASSERT_TRUE(f.openText(Header("IFC4") + c.data + "\nENDSEC;\n", error)) << error;
        EXPECT_EQ(f.instances(), c.order) << c.data;
        EXPECT_EQ(f.typeName(c.id), c.type) << c.data;
        ASSERT_NE(f.argument(c.id, 0), nullptr) << c.data;
        EXPECT_EQ(f.argument(c.id, 0)->text, c.label) << c.data;
        for (uint32_t missing : {0u, 4u, 5u, 4294967294u, 3999999999u}) {
            EXPECT_FALSE(f.exists(missing)) << c.data << " #" << missing;
            EXPECT_EQ(f.typeName(missing), "");
            EXPECT_EQ(f.arguments(missing), nullptr);
        }
        // One number for one entity name, whatever its case in the file.
        for (uint32_t a : c.order)
            for (uint32_t b : c.order)
                EXPECT_EQ(f.typeId(a) == f.typeId(b), f.typeName(a) == f.typeName(b));
    }
}

// Index numbers out of every range (huge, negative, past a 32-bit count,
// not numbers) name no vertex: their triangles and corners are left out and
// the rest of the body stays.
TEST(IfcTessellation, IndicesOutOfRangeNameNoVertex)
{
    const std::string text =
        Header("IFC4") +
        "#1=IFCBUILDINGELEMENTPROXY('g',$,'M',$,$,#2,#3,$,$);\n"
        "#2=IFCLOCALPLACEMENT($,#4);\n#4=IFCAXIS2PLACEMENT3D(#5,$,$);\n"
        "#5=IFCCARTESIANPOINT((0.,0.,0.));\n#3=IFCPRODUCTDEFINITIONSHAPE($,$,(#6));\n"
        "#6=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#7,#8,#10));\n"
        "#9=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.)));\n"
        "#7=IFCTRIANGULATEDFACESET(#9,$,$,((1,2,3),(1,2.2E72,3),(-5,2,3),(1,4294967297.,3),"
        "(1,'a',3),(1,-1.E300,3),(1,3,4)),$);\n"
        "#8=IFCTRIANGULATEDFACESET(#9,$,$,((1,2,3),(2,3,4)),(1,2,3,1.E300));\n"
        "#10=IFCPOLYGONALFACESET(#9,$,(#11),(4,3,2,-1.E40,1));\n"
        "#11=IFCINDEXEDPOLYGONALFACE((1,2,3,4,5));\nENDSEC;\n";
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    ASSERT_TRUE(engine->openText(text, error)) << error;
    ASSERT_TRUE(engine->useSchema(IfcSchema::Ifc4));
    ProductGeometry g;
    ASSERT_TRUE(engine->calculateProduct(1, g));
    // Two triangles of #7, one of #8, and two of the face #11 whose corners
    // 1, 2, 3 and 5 name points 4, 3, 2 and 1 through the point index (its
    // fourth corner names none).
    ASSERT_EQ(g.triangles.size(), 5u);
    for (const auto& t : g.triangles)
        for (uint32_t k : t)
            EXPECT_LT(k, g.points.size() / 3);
}

// Colour components far outside 0..1 saturate; no number at all gives 0.
TEST(IfcStylesTest, ComponentsOutOfRangeSaturate)
{
    StyleRecord r;
    r.colour[0][0] = 1e30f;
    r.colour[0][1] = -1e30f;
    r.colour[0][2] = 0.5f;
    EXPECT_EQ(RecordColour(r), 0xFFu | 0u << 8 | 127u << 16);
    r.colour[0][0] = std::nanf("");
    r.colour[0][2] = 1.0f;
    EXPECT_EQ(RecordColour(r), 0u | 0u << 8 | 255u << 16);
}

TEST_F(IfcImportTest, UnknownSchemaIsRefusedWithItsName)
{
    LoadResult r = import(Spatial("IFC9_FUTURE") + "ENDSEC;\n", false);
    EXPECT_NE(r.error.find(L"IFC9_FUTURE"), std::wstring::npos);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_TRUE(r.xml.empty());
}

TEST_F(IfcImportTest, SpatialTreeNodesAndEntities)
{
    for (const char* schema : {"IFC2X3", "IFC4", "IFC4X3_ADD1"}) {
        SCOPED_TRACE(schema);
        const std::string text = Spatial(schema) +
                                 // A stair with a flight, contained in storey 1.
                                 "#30=IFCSTAIR('stair',$,'Stair',$,$,#20,$,'S1',$);\n"
                                 "#31=IFCSTAIRFLIGHT('flight',$,'Flight',$,$,#20,$,$,$,$,$,$);\n"
                                 "#32=IFCRELAGGREGATES('r4',$,$,$,#30,(#31));\n"
                                 // An assembly whose part is an assembly with a part.
                                 "#40=IFCELEMENTASSEMBLY('asm',$,'Outer',$,$,#20,$,$,$,$);\n"
                                 "#41=IFCELEMENTASSEMBLY('asm2',$,'Inner',$,$,#20,$,$,$,$);\n"
                                 "#42=IFCBEAM('beam',$,'Beam',$,$,#20,$,$);\n"
                                 "#43=IFCRELAGGREGATES('r5',$,$,$,#40,(#41));\n"
                                 "#44=IFCRELAGGREGATES('r6',$,$,$,#41,(#42));\n"
                                 "#45=IFCRELCONTAINEDINSPATIALSTRUCTURE('c1',$,$,$,(#30,#40),#4);\n"
                                 // A decomposition that leads back to the building.
                                 "#46=IFCRELAGGREGATES('r7',$,$,$,#42,(#3));\n"
                                 "ENDSEC;\nEND-ISO-10303-21;\n";
        LoadResult r = import(text, false); // nothing has a body
        pugi::xml_document doc;
        auto it = items(doc, r.xml);
        pugi::xml_node root = doc.child("root");
        EXPECT_STREQ(root.attribute("ID").value(), "proj");
        EXPECT_STREQ(root.attribute("Type").value(), "Node");
        EXPECT_STREQ(root.attribute("IsHide").value(), "0");
        const std::map<std::string, std::pair<std::string, std::string>> want = {
            {"site", {"Node", "proj"}},   {"bldg", {"Node", "site"}},
            {"st1", {"Node", "bldg"}},    {"st2", {"Entity", "bldg"}},
            {"stair", {"Node", "st1"}},   {"flight", {"Entity", "stair"}},
            {"asm", {"Node", "st1"}},     {"asm2", {"Entity", "asm"}},
            {"beam", {"Entity", "asm2"}},
        };
        for (const auto& [id, tp] : want) {
            ASSERT_TRUE(it.count(id)) << id;
            EXPECT_EQ(it[id].attribute("Type").value(), tp.first) << id;
            EXPECT_EQ(it[id].attribute("ParentID").value(), tp.second) << id;
            EXPECT_STREQ(it[id].attribute("TypeCode").value(), "QNQMD");
        }
        EXPECT_STREQ(it["stair"].attribute("Number").value(), "S1");
        EXPECT_STREQ(it["st1"].attribute("Name").value(), "Storey 1");
        // The cycle back to the building is cut, not followed.
        EXPECT_EQ(doc.select_nodes("//Item[@ID='bldg']").size(), 1u);
    }
}

TEST_F(IfcImportTest, StyledWallMaterialSlabHiddenSpaceAndTwoProjects)
{
    const std::string text =
        Spatial("IFC2X3") + Box(100, 4, 0.3, 3) + Box(110, 5, 5, 0.2) + Box(120, 2, 2, 2) +
        "#50=IFCWALLSTANDARDCASE('wall',$,'Wall',$,$,#20,#101,'W1');\n"
        "#51=IFCSLAB('slab',$,'Slab',$,$,#20,#111,$,.FLOOR.);\n"
        "#52=IFCSPACE('space',$,'Room',$,$,#20,#121,$,.ELEMENT.,.INTERNAL.,$);\n"
        "#53=IFCRELCONTAINEDINSPATIALSTRUCTURE('c1',$,$,$,(#50,#51),#4);\n"
        "#54=IFCRELAGGREGATES('r9',$,$,$,#4,(#52));\n"
        // The wall's item: transparency 0.25, colour (1, 0.5, 0).
        "#60=IFCCOLOURRGB($,1.,0.5,0.);\n"
        "#61=IFCSURFACESTYLERENDERING(#60,0.25,$,$,$,$,$,$,.FLAT.);\n"
        "#62=IFCSURFACESTYLE($,.BOTH.,(#61));\n"
        "#63=IFCPRESENTATIONSTYLEASSIGNMENT((#62));\n"
        "#64=IFCSTYLEDITEM(#100,(#63),$);\n"
        // The slab: only its material layer set usage is coloured (blue).
        "#70=IFCMATERIAL('Concrete');\n"
        "#71=IFCMATERIALLAYER(#70,0.2,$);\n"
        "#72=IFCMATERIALLAYERSET((#71),'Set');\n"
        "#73=IFCMATERIALLAYERSETUSAGE(#72,.AXIS2.,.POSITIVE.,0.);\n"
        "#74=IFCRELASSOCIATESMATERIAL('m1',$,$,$,(#51),#73);\n"
        "#75=IFCCOLOURRGB($,0.,0.,1.);\n"
        "#76=IFCSURFACESTYLESHADING(#75);\n"
        "#77=IFCSURFACESTYLE($,.BOTH.,(#76));\n"
        "#78=IFCPRESENTATIONSTYLEASSIGNMENT((#77));\n"
        "#79=IFCSTYLEDITEM($,(#78),$);\n"
        "#80=IFCSTYLEDREPRESENTATION(#24,$,$,(#79));\n"
        "#81=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#80),#70);\n"
        // A second project: the root takes its GlobalId.
        "#90=IFCPROJECT('proj2',$,'P2',$,$,$,$,$,$);\n"
        "ENDSEC;\nEND-ISO-10303-21;\n";
    LoadResult r = import(text);
    ASSERT_EQ(r.ids.size(), 2u); // the space is never shown
    std::map<std::wstring, VyDbEntity*> byGuid;
    for (const DbObjectId& id : r.ids)
        byGuid[guid(id)] = entity(id);
    ASSERT_TRUE(byGuid.count(L"wall") && byGuid.count(L"slab"));
    VySpTriMesh* wall = VySpTriMesh::cast(byGuid[L"wall"]);
    ASSERT_TRUE(wall);
    EXPECT_EQ(byGuid[L"wall"]->GetEntColor(), 255u | 127u << 8);
    EXPECT_EQ(byGuid[L"wall"]->transparency(), 25);
    EXPECT_EQ(byGuid[L"slab"]->GetEntColor(), 0xFF0000u);
    EXPECT_EQ(byGuid[L"slab"]->transparency(), 0);
    pugi::xml_document doc;
    auto it = items(doc, r.xml);
    EXPECT_STREQ(doc.child("root").attribute("ID").value(), "proj2");
    EXPECT_TRUE(it.count("space")); // in the tree all the same
    EXPECT_STREQ(it["wall"].attribute("Number").value(), "W1");
}

TEST_F(IfcImportTest, SampleHouseOpensWithItsStoreys)
{
    const std::string path = std::string(IFC_SAMPLE_DIR) + "/AC14-FZK-Haus.ifc";
    if (!std::ifstream(path).good())
        GTEST_SKIP() << "sample house not installed: " << path;
    LoadResult r;
    ASSERT_TRUE(ImportIfc(host, vyplat::utf8ToWide(path), r)) << vyplat::wideToUtf8(r.error);
    pugi::xml_document doc;
    items(doc, r.xml);
    std::vector<std::string> storeys;
    for (pugi::xpath_node n : doc.select_nodes("/root/Item/Item/Item"))
        storeys.push_back(n.node().attribute("Name").value());
    EXPECT_EQ(storeys, (std::vector<std::string>{"0. Erdgeschoss", "1. Dachgeschoss"}));
    // web-ifc shows 110 meshes of this house; spaces are hidden here too.
    EXPECT_GE(r.ids.size(), 100u);
    size_t triangles = 0;
    for (const DbObjectId& id : r.ids) {
        if (VySpTriMesh* m = VySpTriMesh::cast(entity(id)))
            triangles += size_t(m->FaceIndexArray().length());
        if (VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(entity(id)))
            for (int i = 0; i < multi->GetSubNum(); ++i)
                triangles += size_t(multi->GetSubMesh(i)->FaceIndexArray().length());
    }
    // web-ifc gives 35 792 triangles for this house.
    std::printf("entities %zu triangles %zu\n", r.ids.size(), triangles);
    EXPECT_GT(triangles, 30000u);
}

TEST_F(IfcImportTest, FarAwayModelIsShiftedAndTheNextFileLandsBesideIt)
{
    const auto file = TwoWalls;
    // Below the limit nothing moves, even with a later product farther out.
    LoadResult near = import(file(999999, 2000000, "n1", "n2"));
    ASSERT_EQ(near.ids.size(), 2u);
    EXPECT_NEAR(bounds(near.ids[0]).lo[0], 999998.5, 1e-6);
    EXPECT_TRUE(host.namedText(L"QnTavrel", L"IfcModelOffset").IsEmpty());
    eraseAll();

    LoadResult far = import(file(3500000, 3500010, "f1", "f2"));
    ASSERT_EQ(far.ids.size(), 2u);
    EXPECT_NEAR(bounds(far.ids[0]).lo[0], -0.5, 1e-9);
    EXPECT_NEAR(bounds(far.ids[1]).lo[0], 9.5, 1e-9);
    // A second file opened into the same model takes the same offset.
    LoadResult next = import(file(3500020, 3500030, "s1", "s2"));
    ASSERT_EQ(next.ids.size(), 2u);
    EXPECT_NEAR(bounds(next.ids[0]).lo[0], 19.5, 1e-9);
    host.setNamedText(L"", L"QnTavrel", L"IfcModelOffset");
}

TEST_F(IfcImportTest, FarAwayOffsetIsTheSameTextInACommaLocale)
{
    // The files' texts are made in the C locale.
    const std::string first = TwoWalls(3500000.25, 3500010.25, "c1", "c2");
    const std::string again = TwoWalls(3500000.25, 3500010.25, "d1", "d2");
    const std::string next = TwoWalls(3500020.25, 3500030.25, "e1", "e2");
    ASSERT_EQ(import(first).ids.size(), 2u);
    const CString offset = host.namedText(L"QnTavrel", L"IfcModelOffset");
    EXPECT_EQ(std::wstring(offset.GetString()), L"3500000.25,0,0");
    eraseAll();
    host.setNamedText(L"", L"QnTavrel", L"IfcModelOffset");
    {
        vyplat_testing::CommaLocale comma;
        ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 is not installed (tools/install-deps.sh)";
        LoadResult far = import(again);
        ASSERT_EQ(far.ids.size(), 2u);
        EXPECT_EQ(std::wstring(host.namedText(L"QnTavrel", L"IfcModelOffset").GetString()),
                  std::wstring(offset.GetString()));
        EXPECT_NEAR(bounds(far.ids[0]).lo[0], -0.5, 1e-9);
        // The next file reads the stored offset back, all three numbers.
        LoadResult beside = import(next);
        ASSERT_EQ(beside.ids.size(), 2u);
        EXPECT_NEAR(bounds(beside.ids[0]).lo[0], 19.5, 1e-9);
        EXPECT_NEAR(bounds(beside.ids[1]).lo[0], 29.5, 1e-9);
    }
    host.setNamedText(L"", L"QnTavrel", L"IfcModelOffset");
}

TEST_F(IfcImportTest, StyledItemsMakePartsOfOneEntity)
{
    // Each import names its product anew: the GUID index outlives erasing.
    auto body = [](const char* id) {
        return std::string("#130=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#100,#110));\n"
                           "#131=IFCPRODUCTDEFINITIONSHAPE($,$,(#130));\n"
                           "#50=IFCBUILDINGELEMENTPROXY('") +
               id + "',$,'Two',$,$,#20,#131,$,$);\n";
    };
    // Red and blue: a multi-mesh of two parts, one box each.
    LoadResult r = import(Spatial("IFC2X3") + Box(100, 1, 1, 1) + Box(110, 2, 2, 2) + body("two") +
                          Style(300, 100, 1, 0, 0, 0) + Style(310, 110, 0, 0, 1, 0) + kEnd);
    ASSERT_EQ(r.ids.size(), 1u);
    VyMulSpTriMesh* multi = VyMulSpTriMesh::cast(r.ids[0].objectPtr());
    ASSERT_TRUE(multi);
    ASSERT_EQ(multi->GetSubNum(), 2);
    EXPECT_EQ(multi->GetSubMesh(0)->GetEntColor(), 0x0000FFu);
    EXPECT_EQ(multi->GetSubMesh(1)->GetEntColor(), 0xFF0000u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(multi->GetSubMesh(i)->FaceIndexArray().length(), 12);
        // Each part keeps its own item's geometry: box 1 is 1 wide, box 2 is 2.
        Bounds b;
        b.add(multi->GetSubMesh(i));
        EXPECT_NEAR(b.hi[0] - b.lo[0], i + 1.0, 1e-9);
    }
    EXPECT_EQ(guid(r.ids[0]), L"two");
    eraseAll();
    // Both red and equally transparent: one style, one mesh.
    r = import(Spatial("IFC2X3") + Box(100, 1, 1, 1) + Box(110, 2, 2, 2) + body("two-b") +
               Style(300, 100, 1, 0, 0, 0.5) + Style(310, 110, 1, 0, 0, 0.5) + kEnd);
    ASSERT_EQ(r.ids.size(), 1u);
    ASSERT_TRUE(VySpTriMesh::cast(r.ids[0].objectPtr()));
    EXPECT_EQ(entity(r.ids[0])->GetEntColor(), 0x0000FFu);
    EXPECT_EQ(entity(r.ids[0])->transparency(), 50);
    eraseAll();
    // The same colour, another transparency: two styles.
    r = import(Spatial("IFC2X3") + Box(100, 1, 1, 1) + Box(110, 2, 2, 2) + body("two-c") +
               Style(300, 100, 1, 0, 0, 0.5) + Style(310, 110, 1, 0, 0, 0.1) + kEnd);
    ASSERT_EQ(r.ids.size(), 1u);
    multi = VyMulSpTriMesh::cast(r.ids[0].objectPtr());
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->GetSubMesh(1)->transparency(), 10); // not 11 from 0.9f
}

TEST_F(IfcImportTest, ColourRulesOfItemsAndMaterials)
{
    // Each case's wall has a GlobalId of its own.
    auto wall = [](int n) {
        return "#50=IFCWALL('w" + std::to_string(n) + "',$,'W',$,$,#20,#101,$,$);\n";
    };
    int n = 0;
    const std::string material =
        "#70=IFCMATERIAL('M',$,$);\n#74=IFCRELASSOCIATESMATERIAL('m1',$,$,$,(#50),#70);\n"
        "#79=IFCSTYLEDITEM($,(#404),$);\n#80=IFCSTYLEDREPRESENTATION(#24,$,$,(#79));\n"
        "#81=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#80),#70);\n";
    const struct {
        const char* what;
        std::string extra;
        uint32_t colour;
        int transparency;
    } cases[] = {
        {"no style anywhere: the default green", "", 0x00FF00u, 10},
        {"the later schema's direct surface style", Style(300, 100, 1, 0.5, 0, 0.25, true),
         255u | 127u << 8, 25},
        // The material's blue wins over the item's red.
        {"item red, material blue",
         Style(300, 100, 1, 0, 0, 0) + Style(400, 1, 0, 0, 1, 0) + material, 0xFF0000u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadResult r = import(Spatial("IFC4") + Box(100, 1, 1, 1) + wall(++n) + c.extra + kEnd);
        ASSERT_EQ(r.ids.size(), 1u);
        EXPECT_EQ(entity(r.ids[0])->GetEntColor(), c.colour);
        EXPECT_EQ(entity(r.ids[0])->transparency(), c.transparency);
        eraseAll();
    }
}

TEST_F(IfcImportTest, BodyKindsMappedItemsAndSurfaceModels)
{
    const std::string text =
        Spatial("IFC4") +
        // A faceted brep: a tetrahedron of polyloops.
        "#100=IFCCARTESIANPOINT((0.,0.,0.));#101=IFCCARTESIANPOINT((1.,0.,0.));"
        "#102=IFCCARTESIANPOINT((0.,1.,0.));#103=IFCCARTESIANPOINT((0.,0.,1.));\n"
        "#104=IFCPOLYLOOP((#100,#102,#101));#105=IFCPOLYLOOP((#100,#101,#103));"
        "#106=IFCPOLYLOOP((#101,#102,#103));#107=IFCPOLYLOOP((#102,#100,#103));\n"
        "#108=IFCFACEOUTERBOUND(#104,.T.);#109=IFCFACEOUTERBOUND(#105,.T.);"
        "#110=IFCFACEOUTERBOUND(#106,.T.);#111=IFCFACEOUTERBOUND(#107,.T.);\n"
        "#112=IFCFACE((#108));#113=IFCFACE((#109));#114=IFCFACE((#110));#115=IFCFACE((#111));\n"
        "#116=IFCCLOSEDSHELL((#112,#113,#114,#115));#117=IFCFACETEDBREP(#116);\n"
        "#118=IFCSHAPEREPRESENTATION(#24,'Body','Brep',(#117));\n"
        "#119=IFCPRODUCTDEFINITIONSHAPE($,$,(#118));\n"
        "#50=IFCFURNITURE('brep',$,'Brep',$,$,#20,#119,$,$);\n"
        // A triangulated face set of two triangles (a square).
        "#120=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(2.,0.,0.),(2.,2.,0.),(0.,2.,0.)),$);\n"
        "#121=IFCTRIANGULATEDFACESET(#120,$,$,((1,2,3),(1,3,4)),$);\n"
        "#122=IFCSHAPEREPRESENTATION(#24,'Body','Tessellation',(#121));\n"
        "#123=IFCPRODUCTDEFINITIONSHAPE($,$,(#122));\n"
        "#51=IFCSLAB('tfs',$,'Tfs',$,$,#20,#123,$,$);\n"
        // A shell-based surface model of two shells, red and blue.
        "#125=IFCOPENSHELL((#112,#113));#126=IFCOPENSHELL((#114));\n"
        "#127=IFCSHELLBASEDSURFACEMODEL((#125,#126));\n"
        "#128=IFCSHAPEREPRESENTATION(#24,'Body','SurfaceModel',(#127));\n"
        "#129=IFCPRODUCTDEFINITIONSHAPE($,$,(#128));\n"
        "#52=IFCCOVERING('sbsm',$,'Sbsm',$,$,#20,#129,$,$);\n" +
        Style(300, 125, 1, 0, 0, 0) + Style(310, 126, 0, 0, 1, 0) +
        // A mapped item: the map holds two boxes styled apart, placed 10
        // along x.
        Box(140, 1, 1, 1) + Box(150, 1, 1, 1) + Style(320, 140, 1, 0, 0, 0) +
        Style(330, 150, 0, 1, 0, 0) +
        "#160=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#140,#150));\n"
        "#161=IFCREPRESENTATIONMAP(#21,#160);\n"
        "#162=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#163,$,$);\n"
        "#163=IFCCARTESIANPOINT((10.,0.,0.));\n"
        "#164=IFCMAPPEDITEM(#161,#162);\n"
        "#165=IFCSHAPEREPRESENTATION(#24,'Body','MappedRepresentation',(#164));\n"
        "#166=IFCPRODUCTDEFINITIONSHAPE($,$,(#165));\n"
        "#53=IFCCOLUMN('mapped',$,'Mapped',$,$,#20,#166,$,$);\n"
        // An axis-only representation adds nothing.
        "#170=IFCSHAPEREPRESENTATION(#24,'Axis','Curve2D',(#117));\n"
        "#171=IFCPRODUCTDEFINITIONSHAPE($,$,(#170));\n"
        "#54=IFCMEMBER('axis',$,'Axis',$,$,#20,#171,$,$);\n" +
        kEnd;
    LoadResult r = import(text);
    std::map<std::wstring, DbObjectId> byGuid;
    for (const DbObjectId& id : r.ids)
        byGuid[guid(id)] = id;
    EXPECT_EQ(byGuid.size(), 4u);
    EXPECT_FALSE(byGuid.count(L"axis"));
    EXPECT_EQ(bounds(byGuid[L"brep"]).triangles, 4u);
    EXPECT_EQ(bounds(byGuid[L"tfs"]).triangles, 2u);
    EXPECT_NEAR(bounds(byGuid[L"tfs"]).hi[1], 2.0, 1e-12);
    VyMulSpTriMesh* sbsm = VyMulSpTriMesh::cast(byGuid[L"sbsm"].objectPtr());
    ASSERT_TRUE(sbsm);
    ASSERT_EQ(sbsm->GetSubNum(), 2);
    EXPECT_EQ(sbsm->GetSubMesh(0)->FaceIndexArray().length(), 2);
    EXPECT_EQ(sbsm->GetSubMesh(1)->GetEntColor(), 0xFF0000u);
    VyMulSpTriMesh* mapped = VyMulSpTriMesh::cast(byGuid[L"mapped"].objectPtr());
    ASSERT_TRUE(mapped);
    ASSERT_EQ(mapped->GetSubNum(), 2);
    EXPECT_EQ(mapped->GetSubMesh(0)->GetEntColor(), 0x0000FFu);
    EXPECT_EQ(mapped->GetSubMesh(1)->GetEntColor(), 0x00FF00u);
    EXPECT_NEAR(bounds(byGuid[L"mapped"]).lo[0], 9.5, 1e-9);
}

// Records what the import tells the user and the log.
class RecordingHost : public ShapeLoadHost {
public:
    void progress(int step, int count, const CString& text) override
    {
        steps.push_back({step, count, text.GetString()});
    }
    void log(const CString& line) override { lines.push_back(line.GetString()); }
    void message(const CString& text, const CString& caption) override
    {
        messages.push_back({caption.GetString(), text.GetString()});
    }
    std::vector<std::pair<std::wstring, std::wstring>> messages; // caption, text
    bool cancelRequested() override { return cancelAfter >= 0 && int(steps.size()) > cancelAfter; }
    int cancelAfter = -1; // progress calls before the user stops the load
    struct Step {
        int step, count;
        std::wstring text;
    };
    std::vector<Step> steps;
    std::vector<std::wstring> lines;
};

TEST_F(IfcImportTest, ClippingAndOpeningsGoThroughTheKernel)
{
    // A 4 x 2 x 3 box clipped above z = 2 (the plane's normal points up,
    // away from... the solid cut away lies along it).
    const std::string clipped =
        Spatial("IFC2X3") + Box(100, 4, 2, 3) +
        "#180=IFCCARTESIANPOINT((0.,0.,2.));#181=IFCAXIS2PLACEMENT3D(#180,$,$);\n"
        "#182=IFCPLANE(#181);#183=IFCHALFSPACESOLID(#182,.F.);\n"
        "#184=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#100,#183);\n"
        "#185=IFCSHAPEREPRESENTATION(#24,'Body','Clipping',(#184));\n"
        "#186=IFCPRODUCTDEFINITIONSHAPE($,$,(#185));\n"
        "#50=IFCWALL('clip',$,'Clip',$,$,#20,#186,$);\n" +
        // A wall 4 x 0.3 x 3 with a 1 x 1 x 1 opening through it.
        Box(110, 4, 0.3, 3) + Box(120, 1, 1, 1) + At(200, 0, 0, 1) +
        "#51=IFCWALL('holed',$,'Holed',$,$,#20,#111,$);\n"
        "#52=IFCOPENINGELEMENT('hole',$,'Hole',$,$,#200,#121,$);\n"
        "#53=IFCRELVOIDSELEMENT('v1',$,$,$,#51,#52);\n"
        "#54=IFCRELCONTAINEDINSPATIALSTRUCTURE('c1',$,$,$,(#50,#51),#4);\n" +
        kEnd;
    RecordingHost recording;
    LoadResult r;
    ASSERT_TRUE(ImportIfcText(recording, clipped, r)) << vyplat::wideToUtf8(r.error);
    ASSERT_EQ(r.ids.size(), 2u); // the opening is not shown
    std::map<std::wstring, DbObjectId> byGuid;
    for (const DbObjectId& id : r.ids)
        byGuid[guid(id)] = id;
    const Bounds clip = bounds(byGuid[L"clip"]);
    const Bounds holed = bounds(byGuid[L"holed"]);
    const bool kernel = recording.lines.empty();
    if (!kernel)
        std::printf("booleans not available: %s\n", vyplat::wideToUtf8(recording.lines[0]).c_str());
    if (kernel) {
        EXPECT_NEAR(clip.hi[2], 2.0, 1e-9);
        EXPECT_NEAR(clip.lo[2], 0.0, 1e-9);
        // The hole adds its four sides to the wall's faces.
        EXPECT_GT(holed.triangles, 12u + 8u - 1u);
    } else {
        // Without the kernel's booleans both are kept whole and named in
        // the warning.
        EXPECT_NEAR(clip.hi[2], 3.0, 1e-9);
        EXPECT_EQ(holed.triangles, 12u);
        ASSERT_EQ(recording.messages.size(), 1u);
        EXPECT_NE(recording.messages[0].second.find(L"以下 2 个构件"), std::wstring::npos);
    }
    EXPECT_NEAR(holed.hi[2], 3.0, 1e-9);
    EXPECT_NEAR(holed.hi[0] - holed.lo[0], 4.0, 1e-9);
}

TEST_F(IfcImportTest, ProductsOfClassesBeyondTheTableAreRead)
{
    // A road with its part, a kerb (a class of the later schema the table
    // does not hold), a sign whose first instance has no shape and whose
    // second has one, and a type object and a property set, which have the
    // leading text but are no products.
    const std::string text =
        Spatial("IFC4X3_ADD2") + Box(100, 4, 0.3, 0.2) + Box(110, 0.5, 0.5, 2) +
        "#30=IFCROAD('road',$,'Road',$,$,#20,$,$,.ELEMENT.,$);\n"
        "#31=IFCROADPART('part',$,'Part',$,$,#20,$,$,.PART.,$,$);\n"
        "#32=IFCRELAGGREGATES('r4',$,$,$,#2,(#30));\n"
        "#33=IFCRELAGGREGATES('r5',$,$,$,#30,(#31));\n"
        "#50=IFCSIGN('bare',$,'Bare sign',$,$,#20,$,$,$);\n"
        "#51=IFCKERB('kerb',$,'Kerb',$,$,#20,#101,'K1',.T.);\n"
        "#52=IFCSIGN('sign',$,'Sign',$,$,#20,#111,$,$);\n"
        "#53=IFCWALLTYPE('wt',$,'Type',$,$,$,$,$,$,.STANDARD.);\n"
        "#54=IFCPROPERTYSET('ps',$,'Set',$,(#55));\n"
        "#55=IFCPROPERTYSINGLEVALUE('P',$,IFCLABEL('v'),$);\n"
        "#56=IFCRELCONTAINEDINSPATIALSTRUCTURE('c1',$,$,$,(#50,#51,#52),#31);\n" +
        kEnd;
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    ASSERT_TRUE(engine->openText(text, error)) << error;
    ASSERT_TRUE(engine->useSchema(IfcSchema::Ifc4x));
    const std::vector<std::string> products = engine->subtypes("IFCPRODUCT");
    auto has = [&products](const char* e) {
        return std::find(products.begin(), products.end(), e) != products.end();
    };
    EXPECT_TRUE(has("IFCSIGN"));
    EXPECT_TRUE(has("IFCKERB"));
    EXPECT_FALSE(has("IFCWALLTYPE"));
    EXPECT_FALSE(has("IFCPROPERTYSET"));
    EXPECT_TRUE(engine->isKindOf(51, "IFCPRODUCT"));
    EXPECT_FALSE(engine->isKindOf(53, "IFCPRODUCT"));

    RecordingHost recording;
    LoadResult r;
    ASSERT_TRUE(ImportIfcText(recording, text, r)) << vyplat::wideToUtf8(r.error);
    ASSERT_EQ(r.ids.size(), 2u);
    std::set<std::wstring> guids = {guid(r.ids[0]), guid(r.ids[1])};
    EXPECT_EQ(guids, (std::set<std::wstring>{L"kerb", L"sign"}));
    EXPECT_TRUE(recording.messages.empty());
    // The tree names the road, its part and the elements in it.
    pugi::xml_document doc;
    auto it = items(doc, r.xml);
    for (const char* id : {"road", "part", "bare", "kerb", "sign"})
        ASSERT_TRUE(it.count(id)) << id;
    EXPECT_STREQ(it["road"].attribute("Name").value(), "Road");
    EXPECT_STREQ(it["part"].attribute("ParentID").value(), "road");
    EXPECT_STREQ(it["kerb"].attribute("Name").value(), "Kerb");
    EXPECT_STREQ(it["kerb"].attribute("ParentID").value(), "part");
}

TEST_F(IfcImportTest, AnOpeningThatCannotBeSubtractedKeepsTheWallWholeAndIsNamedInTheWarning)
{
    // The opening's body is a single triangle: no closed solid to cut with.
    const std::string text =
        Spatial("IFC4") + Box(110, 4, 0.3, 3) +
        "#120=IFCCARTESIANPOINTLIST3D(((0.,-1.,1.),(1.,-1.,1.),(0.,1.,2.)),$);\n"
        "#121=IFCTRIANGULATEDFACESET(#120,$,$,((1,2,3)),$);\n"
        "#122=IFCSHAPEREPRESENTATION(#24,'Body','Tessellation',(#121));\n"
        "#123=IFCPRODUCTDEFINITIONSHAPE($,$,(#122));\n"
        "#51=IFCWALL('holed',$,'Holed',$,$,#20,#111,$,$);\n"
        "#52=IFCOPENINGELEMENT('hole',$,'Hole',$,$,#20,#123,$,$);\n"
        "#53=IFCRELVOIDSELEMENT('v1',$,$,$,#51,#52);\n" +
        kEnd;
    RecordingHost recording;
    LoadResult r;
    ASSERT_TRUE(ImportIfcText(recording, text, r)) << vyplat::wideToUtf8(r.error);
    ASSERT_EQ(r.ids.size(), 1u);
    EXPECT_EQ(bounds(r.ids[0]).triangles, 12u);
    ASSERT_FALSE(recording.lines.empty());
    EXPECT_NE(recording.lines[0].find(L"#51"), std::wstring::npos);
    EXPECT_NE(recording.lines[0].find(L"kept whole"), std::wstring::npos);
    // The one warning after the load names the wall and why.
    ASSERT_EQ(recording.messages.size(), 1u);
    EXPECT_EQ(recording.messages[0].first, L"警告");
    const std::wstring& box = recording.messages[0].second;
    EXPECT_NE(box.find(L"以下 1 个构件"), std::wstring::npos) << vyplat::wideToUtf8(box);
    EXPECT_NE(box.find(L"IFCWALL #51 holed \"Holed\"（未能扣除，保留完整形体）："),
              std::wstring::npos)
        << vyplat::wideToUtf8(box);
    EXPECT_NE(box.find(L"opening #52 could not be subtracted"), std::wstring::npos);
}

TEST_F(IfcImportTest, ProductsThatCannotBeMeshedAreNamedInOneWarning)
{
    // A wall that meshes; a proxy whose only body item is of a kind the
    // engine does not read; a slab with a box and such an item; a column
    // whose profile has no area; a space and an axis-only member
    // that are never shown.
    const std::string text = Spatial("IFC4") + Box(100, 4, 0.3, 3) + Box(110, 1, 1, 1) +
                             "#130=IFCTEXTLITERAL('x',#21,.LEFT.);\n"
                             "#131=IFCSHAPEREPRESENTATION(#24,'Body','Annotation',(#130));\n"
                             "#132=IFCPRODUCTDEFINITIONSHAPE($,$,(#131));\n"
                             "#133=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#110,#130));\n"
                             "#134=IFCPRODUCTDEFINITIONSHAPE($,$,(#133));\n"
                             "#135=IFCEXTRUDEDAREASOLID(#140,#21,#23,2.);\n"
                             "#140=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,0.,0.);\n"
                             "#136=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#135));\n"
                             "#137=IFCPRODUCTDEFINITIONSHAPE($,$,(#136));\n"
                             "#138=IFCSHAPEREPRESENTATION(#24,'Axis','Curve2D',(#130));\n"
                             "#139=IFCPRODUCTDEFINITIONSHAPE($,$,(#138));\n"
                             "#50=IFCWALL('good',$,'Good',$,$,#20,#101,$,$);\n"
                             "#51=IFCBUILDINGELEMENTPROXY('gone',$,'Gone',$,$,#20,#132,$,$);\n"
                             "#52=IFCSLAB('part',$,'Part',$,$,#20,#134,$,$);\n"
                             "#53=IFCCOLUMN('empty',$,'Empty',$,$,#20,#137,$,$);\n"
                             "#54=IFCSPACE('room',$,'Room',$,$,#20,#132,$,$,$,$);\n"
                             "#55=IFCMEMBER('axis',$,'Axis',$,$,#20,#139,$,$);\n" +
                             kEnd;
    RecordingHost recording;
    LoadResult r;
    ASSERT_TRUE(ImportIfcText(recording, text, r)) << vyplat::wideToUtf8(r.error);
    // The wall and the slab's box are loaded.
    EXPECT_EQ(r.ids.size(), 2u);
    ASSERT_EQ(recording.messages.size(), 1u);
    EXPECT_EQ(recording.messages[0].first, L"警告");
    const std::wstring& box = recording.messages[0].second;
    EXPECT_NE(box.find(L"以下 3 个构件"), std::wstring::npos) << vyplat::wideToUtf8(box);
    struct Named {
        const wchar_t* product; // class, #id, GlobalId and Name
        const wchar_t* reason;
    };
    const Named named[] = {
        {L"IFCBUILDINGELEMENTPROXY #51 gone \"Gone\"：", L"IFCTEXTLITERAL #130 is not read"},
        {L"IFCSLAB #52 part \"Part\"（部分形体未读取）：", L"IFCTEXTLITERAL #130 is not read"},
        {L"IFCCOLUMN #53 empty \"Empty\"：", L"IFCRECTANGLEPROFILEDEF #140 is refused"},
    };
    for (const Named& n : named) {
        const size_t at = box.find(n.product);
        ASSERT_NE(at, std::wstring::npos) << vyplat::wideToUtf8(n.product);
        const size_t end = box.find(L'\n', at);
        EXPECT_NE(box.substr(at, end - at).find(n.reason), std::wstring::npos)
            << vyplat::wideToUtf8(box.substr(at, end - at));
        // The log holds every product left out too.
        bool logged = false;
        for (const std::wstring& line : recording.lines)
            logged = logged || line.find(n.product) != std::wstring::npos;
        EXPECT_TRUE(logged) << vyplat::wideToUtf8(n.product);
    }
    for (const wchar_t* quiet : {L"#50 ", L"#54 ", L"#55 "})
        EXPECT_EQ(box.find(quiet), std::wstring::npos) << vyplat::wideToUtf8(quiet);

    // A file whose products all mesh gives no warning.
    RecordingHost clean;
    LoadResult r2;
    ASSERT_TRUE(ImportIfcText(clean,
                              Spatial("IFC4") + Box(100, 4, 0.3, 3) +
                                  "#50=IFCWALL('good',$,'Good',$,$,#20,#101,$,$);\n" + kEnd,
                              r2));
    EXPECT_TRUE(clean.messages.empty());
}

TEST_F(IfcImportTest, AStoppedLoadLeavesNothingBehind)
{
    std::string text = Spatial("IFC2X3") + Box(100, 1, 1, 1);
    for (int i = 0; i < 20; ++i)
        text += "#" + std::to_string(500 + i) + "=IFCWALL('w" + std::to_string(i) +
                "',$,'W',$,$,#20,#101,$);\n";
    text += kEnd;
    RecordingHost recording;
    recording.cancelAfter = 12; // the begin, the four spatial products, seven walls
    LoadResult r;
    EXPECT_FALSE(ImportIfcText(recording, text, r));
    EXPECT_TRUE(r.ids.empty());
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(ModelSpaceEntities().empty());
    EXPECT_EQ(recording.steps.back().step, -1);
}

TEST_F(IfcImportTest, HiddenProductsProgressAndDuplicateGlobalIds)
{
    const std::string text =
        Spatial("IFC2X3") + Box(100, 1, 1, 1) + Box(110, 2, 2, 2) +
        "#130=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#100,#110));\n"
        "#131=IFCPRODUCTDEFINITIONSHAPE($,$,(#130));\n"
        // A space of two styles stays hidden.
        "#50=IFCSPACE('space',$,'Room',$,$,#20,#131,$,.ELEMENT.,.INTERNAL.,$);\n" +
        Style(300, 100, 1, 0, 0, 0) + Style(310, 110, 0, 0, 1, 0) +
        // Two walls with one GlobalId.
        "#51=IFCWALL('same',$,'A',$,$,#20,#101,$);\n"
        "#52=IFCWALL('same',$,'B',$,$,#20,#111,$);\n" +
        kEnd;
    RecordingHost recording;
    LoadResult r;
    ASSERT_TRUE(ImportIfcText(recording, text, r)) << vyplat::wideToUtf8(r.error);
    ASSERT_EQ(r.ids.size(), 2u);
    EXPECT_EQ(guid(r.ids[0]), L"same");
    EXPECT_NE(guid(r.ids[1]), L"same");
    EXPECT_FALSE(guid(r.ids[1]).empty());
    // The index still finds the first by the tree's GUID.
    EXPECT_EQ(recording.findEntity(L"same"), r.ids[0]);
    // Begin (7 products: site, building, two storeys, the space and the
    // walls), seven steps, end.
    ASSERT_EQ(recording.steps.size(), 9u);
    EXPECT_EQ(recording.steps[0].step, 0);
    EXPECT_EQ(recording.steps[0].count, 7);
    EXPECT_EQ(recording.steps[3].text, L"正在读取（3/7）");
    EXPECT_EQ(recording.steps[8].step, -1);
}

// The cross-check against web-ifc: every product meshed on both sides with
// the same circle segments; the products with geometry, the triangles per
// class (within 5 %) and every product's box (within 1 mm) agree.
struct CrossCheckCase {
    const char* name;
    std::string (*file)();
};

std::string Sample(const char* name) { return IFC_SAMPLES_IN_TREE + "/" + name; }

const CrossCheckCase kCrossCheckCases[] = {
    {"WallAndSlab",
     [] {
         return Write(Spatial("IFC2X3") + Box(100, 4, 0.3, 3) + Box(110, 1, 1, 1) +
                      "#50=IFCWALL('a',$,'A',$,$,#20,#101,$);\n"
                      "#51=IFCSLAB('b',$,'B',$,$,#20,#111,$,$);\n" +
                      kEnd);
     }},
    {"TwoStyledItems",
     [] {
         return Write(Spatial("IFC4") + Box(100, 1, 1, 1) + Box(110, 2, 2, 2) +
                      "#130=IFCSHAPEREPRESENTATION(#24,'Body','SweptSolid',(#100,#110));\n"
                      "#131=IFCPRODUCTDEFINITIONSHAPE($,$,(#130));\n"
                      "#50=IFCBUILDINGELEMENTPROXY('two',$,'Two',$,$,#20,#131,$,$);\n" +
                      Style(300, 100, 1, 0, 0, 0) + Style(310, 110, 0, 0, 1, 0) + kEnd);
     }},
    {"Ac14House", [] { return std::string(IFC_SAMPLE_DIR) + "/AC14-FZK-Haus.ifc"; }},
    {"Ac20House", [] { return Sample("AC20-FZK-Haus.ifc"); }},
    {"Duplex", [] { return Sample("duplex.ifc"); }},
    {"OfficeA", [] { return Sample("Office_A_20110811.ifc"); }},
    {"ColumnsAndBeams", [] { return Sample("columns_and_beams.ifc"); }},
    {"TestedSampleProject", [] { return Sample("tested_sample_project.ifc"); }},
    {"OpenHouse", [] { return Sample("IfcOpenHouse_IFC4.ifc"); }},
    {"CompositeProfiles", [] { return Sample("composite_profiles.ifc"); }},
    {"SurfaceCurveSweptSolids", [] { return Sample("surface_curve_swept_solids.ifc"); }},
    {"SampleEntities", [] { return Sample("Sample_entities.ifc"); }},
    {"RoadIfc4x3", [] { return Sample("road_ifc4x3.ifc"); }},
};

void PrintTo(const CrossCheckCase& c, std::ostream* out) { *out << c.name; }

class WebIfcCrossCheck : public ::testing::TestWithParam<CrossCheckCase> {};

// The rules of the comparison on made-up sides: each kind of difference
// is caught, and what lies within the tolerances passes.
TEST(WebIfcCrossCheckRules, EachKindOfDifferenceIsCaught)
{
    auto product = [](const char* cls, size_t triangles, double x) {
        ifccheck::ProductMesh m;
        m.cls = cls;
        m.name = "n";
        m.triangles = triangles;
        m.box = {x, 0, 0, x + 1, 1, 1};
        return m;
    };
    ifccheck::Side theirs;
    theirs.products[1] = product("IFCWALL", 100, 0);
    theirs.products[2] = product("IFCWALL", 100, 5);
    theirs.products[3] = product("IFCSLAB", 12, 0);
    struct Case {
        const char* what;
        void (*change)(ifccheck::Side& ours);
        size_t onlyTheirs, onlyOurs, boxOff, classesOff;
    };
    const Case cases[] = {
        {"the same", [](ifccheck::Side&) {}, 0, 0, 0, 0},
        {"5 % more in a class", [](ifccheck::Side& o) { o.products[1].triangles = 110; }, 0, 0, 0,
         0},
        {"over 5 % more in a class", [](ifccheck::Side& o) { o.products[1].triangles = 111; }, 0, 0,
         0, 1},
        {"a product missing", [](ifccheck::Side& o) { o.products.erase(3); }, 1, 0, 0, 1},
        {"a product only ours",
         [](ifccheck::Side& o) {
             o.products[9] = o.products[1];
             o.products[9].triangles = 1;
         },
         0, 1, 0, 0},
        // web-ifc meshes a representation other than the body too.
        {"a product only theirs that has no body here",
         [](ifccheck::Side& o) {
             o.products.erase(3);
             o.bodiless.insert(3);
         },
         0, 0, 0, 0},
        {"a box 1 mm off", [](ifccheck::Side& o) { o.products[2].box[3] += 0.001; }, 0, 0, 0, 0},
        {"a box 2 mm off", [](ifccheck::Side& o) { o.products[2].box[4] += 0.002; }, 0, 0, 1, 0},
        {"a box not a number", [](ifccheck::Side& o) { o.products[2].box[0] = std::nan(""); }, 0, 0,
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ifccheck::Side ours = theirs;
        c.change(ours);
        const ifccheck::Comparison r = ifccheck::Compare(theirs, ours, 0.05, 0.0015, 1e-6);
        EXPECT_EQ(r.onlyTheirs, c.onlyTheirs);
        EXPECT_EQ(r.onlyOurs, c.onlyOurs);
        EXPECT_EQ(r.boxOff, c.boxOff);
        EXPECT_EQ(r.classesOff, c.classesOff);
        EXPECT_EQ(r.ok(), c.onlyTheirs + c.onlyOurs + c.boxOff + c.classesOff == 0);
    }
    // The report names a missing product by class, #id and name, and lists
    // one without a body apart.
    ifccheck::Side ours = theirs;
    ours.products.erase(3);
    std::string report = ifccheck::Compare(theirs, ours, 0.05, 0.001, 1e-6).report();
    EXPECT_NE(report.find("only web-ifc  IFCSLAB"), std::string::npos) << report;
    EXPECT_NE(report.find("#3 "), std::string::npos) << report;
    ours.bodiless.insert(3);
    const ifccheck::Comparison apart = ifccheck::Compare(theirs, ours, 0.05, 0.001, 1e-6);
    EXPECT_EQ(apart.notBodies, 1u);
    EXPECT_NE(apart.report().find("not a body    IFCSLAB"), std::string::npos) << apart.report();
}

// A class off in triangles passes only with fewer triangles here, each of
// its products whose count differs closed here and holding web-ifc's
// volume: the same solids triangulated with fewer corners.
TEST(WebIfcCrossCheckRules, FewerTrianglesPassOnlyAsTheSameSolids)
{
    auto product = [](const char* cls, size_t triangles, double x, double volume) {
        ifccheck::ProductMesh m;
        m.cls = cls;
        m.name = "n";
        m.triangles = triangles;
        m.box = {x, 0, 0, x + 1, 1, 1};
        m.volume = volume;
        m.closed = true;
        return m;
    };
    ifccheck::Side theirs;
    theirs.products[1] = product("IFCWALL", 100, 0, 12.0);
    theirs.products[2] = product("IFCWALL", 100, 5, 3.0);
    theirs.products[3] = product("IFCSLAB", 12, 0, 1e-7);
    struct Case {
        const char* what;
        void (*change)(ifccheck::Side& theirs, ifccheck::Side& ours);
        bool passes;
    };
    const Case cases[] = {
        {"fewer with the same volume",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[1].triangles = 70;
             o.products[1].volume = 12.0 * (1 + 1e-8);
         },
         true},
        {"fewer in two products, volumes within 0.1 %",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[1].triangles = 70;
             o.products[1].volume = 12.0 * 1.0009;
             o.products[2].triangles = 60;
             o.products[2].volume = 3.0 * 0.9991;
         },
         true},
        {"fewer with a volume 1 % off",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[1].triangles = 70;
             o.products[1].volume = 12.0 * 1.01;
         },
         false},
        {"fewer, the other product's volume 1 % off",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[1].triangles = 70;
             o.products[2].triangles = 98;
             o.products[2].volume = 3.0 * 0.99;
         },
         false},
        {"more beyond 5 % with the same volume",
         [](ifccheck::Side&, ifccheck::Side& o) { o.products[1].triangles = 140; }, false},
        {"fewer with an open mesh",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[1].triangles = 70;
             o.products[1].closed = false;
         },
         false},
        {"fewer, a product whose count is the same open",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[1].triangles = 70;
             o.products[2].closed = false;
         },
         true},
        {"fewer where web-ifc gave no volume",
         [](ifccheck::Side& t, ifccheck::Side& o) {
             t.products[1].volume = std::nan("");
             o.products[1].triangles = 70;
         },
         false},
        {"fewer and a product missing",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[1].triangles = 20;
             o.products.erase(2);
         },
         false},
        {"fewer in a tiny product, volumes within 1e-6 m3",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[3].triangles = 6;
             o.products[3].volume = 9e-7;
         },
         true},
        {"fewer in a tiny product, volumes over 1e-6 m3 apart",
         [](ifccheck::Side&, ifccheck::Side& o) {
             o.products[3].triangles = 6;
             o.products[3].volume = 1.2e-6;
         },
         false},
        {"none left", [](ifccheck::Side&, ifccheck::Side& o) { o.products[3].triangles = 0; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ifccheck::Side them = theirs, ours = theirs;
        c.change(them, ours);
        const ifccheck::Comparison r = ifccheck::Compare(them, ours, 0.05, 0.001, 1e-6);
        EXPECT_EQ(r.ok(), c.passes) << r.report();
        EXPECT_EQ(r.classesOff, c.passes ? 0u : 1u) << r.report();
        // A class that passes as the same solids is noted with its figures.
        EXPECT_EQ(r.notes().empty(), !c.passes) << r.notes();
    }
    // The note gives the class, both counts and the volumes' agreement;
    // a class that stays off lists each product with both volumes.
    ifccheck::Side ours = theirs;
    ours.products[1].triangles = 70;
    ours.products[1].volume = 12.0 * 1.0005;
    const ifccheck::Comparison same = ifccheck::Compare(theirs, ours, 0.05, 0.001, 1e-6);
    EXPECT_EQ(same.notes(), "IFCWALL: 170 triangles here, 200 in web-ifc; the 1 products whose "
                            "counts differ are closed here and their volumes within 0.05 % of "
                            "web-ifc's\n");
    EXPECT_NE(same.report().find("fewer, same solids"), std::string::npos) << same.report();
    ours.products[1].closed = false;
    const ifccheck::Comparison off = ifccheck::Compare(theirs, ours, 0.05, 0.001, 1e-6);
    EXPECT_NE(off.report().find("volume web-ifc 12, ours 12.006 (open)"), std::string::npos)
        << off.report();
}

// What each side measures of a mesh: the volume it encloses and whether
// each edge is used once each way, corners welded by position.
TEST(WebIfcCrossCheckRules, VolumeAndClosedMesh)
{
    // A box of 2 x 3 x 4 from `at`, outward-facing; with `shared` false
    // every face has corners of its own, as meshes with face normals do.
    auto box = [](double at, bool shared, std::vector<double>& points,
                  std::vector<std::array<uint32_t, 3>>& triangles) {
        const double size[3] = {2, 3, 4};
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        auto corner = [&](int k) {
            points.push_back(at + (k & 1 ? size[0] : 0));
            points.push_back(at + (k & 2 ? size[1] : 0));
            points.push_back(at + (k & 4 ? size[2] : 0));
            return uint32_t(points.size() / 3 - 1);
        };
        std::vector<uint32_t> ids;
        if (shared)
            for (int k = 0; k < 8; ++k)
                ids.push_back(corner(k));
        for (const auto& f : faces) {
            uint32_t q[4];
            for (int k = 0; k < 4; ++k)
                q[k] = shared ? ids[size_t(f[k])] : corner(f[k]);
            triangles.push_back({q[0], q[1], q[2]});
            triangles.push_back({q[0], q[2], q[3]});
        }
    };
    struct Case {
        const char* what;
        void (*make)(decltype(box)& box, std::vector<double>& points,
                     std::vector<std::array<uint32_t, 3>>& triangles);
        double volume;
        bool closed;
    };
    using Points = std::vector<double>;
    using Triangles = std::vector<std::array<uint32_t, 3>>;
    const Case cases[] = {
        {"shared corners", [](decltype(box)& b, Points& p, Triangles& t) { b(0, true, p, t); }, 24,
         true},
        {"corners of each face",
         [](decltype(box)& b, Points& p, Triangles& t) { b(0, false, p, t); }, 24, true},
        {"far from the origin",
         [](decltype(box)& b, Points& p, Triangles& t) { b(5432109.87, false, p, t); }, 24, true},
        {"a corner off by a nanometre",
         [](decltype(box)& b, Points& p, Triangles& t) {
             b(0, false, p, t);
             p[0] += 1e-9;
         },
         24, true},
        {"inward-facing",
         [](decltype(box)& b, Points& p, Triangles& t) {
             b(0, true, p, t);
             for (auto& x : t)
                 std::swap(x[1], x[2]);
         },
         -24, true},
        {"a face missing",
         [](decltype(box)& b, Points& p, Triangles& t) {
             b(0, true, p, t);
             t.resize(10);
         },
         std::nan(""), false},
        {"a face turned inward",
         [](decltype(box)& b, Points& p, Triangles& t) {
             b(0, true, p, t);
             std::swap(t[0][1], t[0][2]);
             std::swap(t[1][1], t[1][2]);
         },
         std::nan(""), false},
        {"a corner off by a millimetre",
         [](decltype(box)& b, Points& p, Triangles& t) {
             b(0, false, p, t);
             p[0] += 1e-3;
         },
         std::nan(""), false},
        // The bottom's edge along x split at its middle on the bottom only:
        // the front face meets the two halves with one long edge.
        {"a corner on an edge of one face only",
         [](decltype(box)& b, Points& p, Triangles& t) {
             b(0, true, p, t);
             p.insert(p.end(), {1, 0, 0});
             const uint32_t m = uint32_t(p.size() / 3 - 1);
             t[0] = {0, 2, 3};
             t[1] = {0, 3, m};
             t.push_back({m, 3, 1});
         },
         24, false},
        {"two boxes sharing a face",
         [](decltype(box)& b, Points& p, Triangles& t) {
             b(0, true, p, t);
             Points q;
             Triangles u;
             b(0, true, q, u);
             for (size_t k = 0; k < q.size(); k += 3)
                 q[k] += 2;
             const uint32_t base = uint32_t(p.size() / 3);
             p.insert(p.end(), q.begin(), q.end());
             for (const auto& x : u)
                 t.push_back({x[0] + base, x[1] + base, x[2] + base});
         },
         48, false},
        {"nothing", [](decltype(box)&, Points&, Triangles&) {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Points points;
        Triangles triangles;
        c.make(box, points, triangles);
        if (!std::isnan(c.volume))
            EXPECT_NEAR(ifccheck::SignedVolume(points, triangles), c.volume, 1e-6);
        EXPECT_EQ(ifccheck::ClosedMesh(points, triangles, 1e-6), c.closed);
    }
}

// The box tolerance follows the file's length unit.
TEST(WebIfcCrossCheckRules, LengthUnitOfTheFile)
{
    const std::string units = "#90=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n";
    struct Case {
        const char* unit;
        double metres;
    };
    const Case cases[] = {
        {"#91=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n", 0.001},
        {"#91=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n", 1.0},
        {"#92=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
         "#93=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.3048),#92);\n"
         "#91=IFCCONVERSIONBASEDUNIT(#90,.LENGTHUNIT.,'FOOT',#93);\n",
         0.3048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const std::string path = Write(Header("IFC2X3") + units + c.unit +
                                       "#94=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
                                       "#95=IFCUNITASSIGNMENT((#94,#91));\n" +
                                       kEnd);
        EXPECT_DOUBLE_EQ(ifccheck::LengthUnitMetres(path), c.metres);
    }
    EXPECT_DOUBLE_EQ(ifccheck::LengthUnitMetres(Write(Header("IFC2X3") + kEnd)), 1.0);
}

// The benchmark's run that only counts meshes the same products into the
// same triangles as the run the cross-check measures; it leaves the
// measures (name, box, volume, closedness) out.
TEST(WebIfcCrossCheckRules, ACountingRunMeshesWhatTheMeasuredRunMeshes)
{
    const std::string path = Sample("IfcOpenHouse_IFC4.ifc");
    const ifccheck::Side measured = ifccheck::RunOurs(path, 24, true);
    const ifccheck::Side counted = ifccheck::RunOurs(path, 24, true, false);
    ASSERT_EQ(measured.error, "");
    ASSERT_EQ(counted.error, "");
    ASSERT_FALSE(measured.products.empty());
    ASSERT_EQ(counted.products.size(), measured.products.size());
    EXPECT_EQ(counted.triangles(), measured.triangles());
    EXPECT_EQ(counted.bodiless, measured.bodiless);
    size_t closed = 0;
    for (const auto& [id, m] : measured.products) {
        SCOPED_TRACE(id);
        const auto it = counted.products.find(id);
        ASSERT_NE(it, counted.products.end());
        EXPECT_EQ(it->second.cls, m.cls);
        EXPECT_EQ(it->second.triangles, m.triangles);
        EXPECT_EQ(it->second.box, (std::array<double, 6>{}));
        EXPECT_EQ(it->second.volume, 0.0);
        EXPECT_FALSE(it->second.closed);
        EXPECT_LT(m.box[0], m.box[3]);
        closed += m.closed;
    }
    EXPECT_GT(closed, 0u) << "the measured run works out closedness";
}

TEST_P(WebIfcCrossCheck, ProductsTrianglesAndBoxesAgree)
{
    const std::string path = GetParam().file();
    ASSERT_TRUE(std::ifstream(path).good()) << "missing " << path;
    const ifccheck::Peer peer = ifccheck::DefaultPeer();
    // A segment count apart from the import's 36/12/6, so that a product
    // meshed with a fixed count of its own shows.
    const int segments = 24;
    const ifccheck::Side theirs = ifccheck::RunWebIfc(peer, path, segments);
    ASSERT_EQ(theirs.error, "") << "web-ifc must run (tools/install-deps.sh installs it)";
    ASSERT_FALSE(theirs.products.empty()) << "web-ifc meshed nothing in " << path;
    const ifccheck::Side ours = ifccheck::RunOurs(path, segments);
    ASSERT_EQ(ours.error, "");
    const double unit = ifccheck::LengthUnitMetres(path);
    const ifccheck::Comparison c = ifccheck::Compare(
        theirs, ours, 0.05, 0.001 / unit, ifccheck::kTinyVolumeCubicMetres / (unit * unit * unit));
    EXPECT_TRUE(c.ok()) << path << ": " << c.summary() << "\n" << c.report();
    // Classes that pass with fewer triangles of the same solids, with the figures.
    if (!c.notes().empty())
        std::cout << path << ": " << c.notes();
}

INSTANTIATE_TEST_SUITE_P(Files, WebIfcCrossCheck, ::testing::ValuesIn(kCrossCheckCases),
                         [](const ::testing::TestParamInfo<CrossCheckCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
