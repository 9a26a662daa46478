// The IFC import read into a working database through the shape library's
// host: schema choice, the spatial item tree, entities, colours and parts.
#include "IfcEngine.h"
#include "IfcImport.h"
#include "StepFile.h"
#include "load_test_support.h"

#include "VyMulSpTriMesh.h"

#include <pugixml.hpp>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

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
    static int n = 0;
    const std::string path = ::testing::TempDir() + "ifc_fixture_" + std::to_string(++n) + ".ifc";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

class IfcImportTest : public LoadTest {
protected:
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

    for (const char* bad : {"", "solid x\n", "ISO-10303-21;\nHEADER;ENDSEC;\n",
                            "ISO-10303-21;\nDATA;\n#1=IFCWALL('a',(1,2;\n"}) {
        StepFile g;
        EXPECT_FALSE(g.openText(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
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

} // namespace
