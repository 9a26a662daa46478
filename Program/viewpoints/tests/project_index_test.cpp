// The project index: every section written and read back, texts that need
// escaping, sections in any order or missing, and damaged files.
#include "ProjectIndex.h"
#include "orvista/ItemTreeXml.h"

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace orvista;

namespace {

ViewPointRecord viewpoint(const std::wstring& name, int type = 0, double scale = 1.0)
{
    ViewPointRecord r;
    r.name = name;
    r.type = type;
    r.Scale = scale;
    r.Org = QnGePoint(500000.125, 3500000.25, 12.5);
    return r;
}

ProjectIndexContent sampleContent()
{
    ProjectIndexContent c;
    c.coordName = L"CGCS2000 '3度带' <114E> & 北";
    ViewPointNode first{viewpoint(L"入口 \"东\""), {}};
    ViewPointNode group{viewpoint(L"分类 <A>", 1), {}};
    ViewPointNode inner{viewpoint(L"子分类", 1), {}};
    inner.children.push_back({viewpoint(L"深处", 0, 2.5), {}});
    group.children.push_back({viewpoint(L"成员 & 1"), {}});
    group.children.push_back(inner);
    c.viewpoints = {first, group};
    c.roams.emplace_back(L"巡视 'A'", L" 0 0 0 1 1 1", L"备注 <&>");
    c.roams.emplace_back(L"第二", L" 2 2 2", L"");
    ProjectDocumentRecord d;
    d.id = vyplat::newGuidText();
    d.code = L"D-01";
    d.name = L"图纸 & 说明";
    d.fileLink = L"/data/说明 'v2'.pdf";
    d.type = 0;
    d.entityGuids = {L"AAAAAAAA-0000-0000-0000-000000000001",
                     L"AAAAAAAA-0000-0000-0000-000000000002"};
    ProjectDocumentRecord link;
    link.id = vyplat::newGuidText();
    link.name = L"网站";
    link.fileLink = L"https://example.invalid/?a=1&b=2";
    link.type = 1;
    c.documents = {d, link};
    c.commonTreeXml = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category=\"CommonTree\">"
                      L"<Item ID=\"G1\" Name=\"模型 &amp; 1\" Type=\"Node\"><Item ID=\"E1\" "
                      L"Name=\"墙\" Type=\"Entity\" ParentID=\"G1\"/></Item></root>";
    c.geoTreeXml =
        L"<root Category=\"GeoTree\"><Item ID=\"T1\" Name=\"地层\" Type=\"Node\"/></root>";
    return c;
}

void expectSameViewpoints(const std::vector<ViewPointNode>& a, const std::vector<ViewPointNode>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].record.ToXml(), b[i].record.ToXml());
        expectSameViewpoints(a[i].children, b[i].children);
    }
}

std::string scratchFile(const char* name)
{
    char tmpl[] = "/tmp/orv-index-XXXXXX";
    return std::string(mkdtemp(tmpl)) + "/" + name;
}

} // namespace

TEST(ProjectIndex, EverySectionComesBackWithTextsThatNeedEscaping)
{
    const ProjectIndexContent written = sampleContent();
    const std::string bytes = WriteProjectIndexText(written);
    ASSERT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><root CoordName=\"", 0), 0u)
        << bytes.substr(0, 120);

    // The sections stand in their order, each a root element with its Category.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size()));
    std::vector<std::string> categories;
    for (pugi::xml_node section : doc.child("root").children())
        categories.push_back(section.attribute("Category").value());
    EXPECT_EQ(categories, (std::vector<std::string>{"ViewPoint", "Roams", "Document", "CommonTree",
                                                    "GeoTree"}));
    EXPECT_EQ(doc.select_nodes("/root/root/viewpoints/view").size(), 2u);
    EXPECT_EQ(doc.select_nodes("/root/root/viewpoints/view/view/view").size(), 1u);
    EXPECT_EQ(doc.select_nodes("/root/root/Roams/roam").size(), 2u);

    ProjectIndexContent read;
    ProjectIndexSections found;
    std::wstring error;
    ASSERT_TRUE(ReadProjectIndexText(bytes, read, found, error)) << vyplat::wideToUtf8(error);
    EXPECT_TRUE(found.viewpoints && found.roams && found.documents && found.commonTree &&
                found.geoTree);
    EXPECT_EQ(read.coordName, written.coordName);
    expectSameViewpoints(read.viewpoints, written.viewpoints);
    EXPECT_DOUBLE_EQ(read.viewpoints[1].children[1].children[0].record.Scale, 2.5);
    EXPECT_DOUBLE_EQ(read.viewpoints[0].record.Org.x, 500000.125);
    ASSERT_EQ(read.roams.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.roams[i].id, written.roams[i].id);
        EXPECT_EQ(read.roams[i].name, written.roams[i].name);
        EXPECT_EQ(read.roams[i].data, written.roams[i].data);
        EXPECT_EQ(read.roams[i].remarks, written.roams[i].remarks);
    }
    ASSERT_EQ(read.documents.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.documents[i].id, written.documents[i].id);
        EXPECT_EQ(read.documents[i].code, written.documents[i].code);
        EXPECT_EQ(read.documents[i].name, written.documents[i].name);
        EXPECT_EQ(read.documents[i].fileLink, written.documents[i].fileLink);
        EXPECT_EQ(read.documents[i].type, written.documents[i].type);
        EXPECT_EQ(read.documents[i].entityGuids, written.documents[i].entityGuids);
    }
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(read.commonTreeXml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, L"模型 & 1");
    ASSERT_EQ(items[0].children.size(), 1u);
    EXPECT_EQ(items[0].children[0].id, L"E1");
    EXPECT_NE(read.geoTreeXml.find(L"地层"), std::wstring::npos);

    // Written again, the index is the same bytes.
    EXPECT_EQ(WriteProjectIndexText(read), bytes);
}

TEST(ProjectIndex, AnEmptyProjectStillHoldsTheViewpointAndRoamSections)
{
    ProjectIndexContent empty;
    const std::string bytes = WriteProjectIndexText(empty);
    EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"utf-8\"?><root CoordName=\"\">"
                     "<root Category=\"ViewPoint\"><viewpoints/></root>"
                     "<root Category=\"Roams\"><Roams/></root>"
                     "<root Category=\"Document\"/></root>");
    ProjectIndexContent read = sampleContent();
    ProjectIndexSections found;
    std::wstring error;
    ASSERT_TRUE(ReadProjectIndexText(bytes, read, found, error));
    EXPECT_TRUE(found.viewpoints && found.roams && found.documents);
    EXPECT_FALSE(found.commonTree || found.geoTree);
    EXPECT_TRUE(read.viewpoints.empty() && read.roams.empty() && read.documents.empty());
    EXPECT_TRUE(read.coordName.empty());
}

// Sections are found by their Category wherever they stand; a tree text
// that does not parse is left out; files written by other writers declare
// encodings no parser knows.
TEST(ProjectIndex, SectionsAreFoundInAnyOrder)
{
    const struct {
        const char* what;
        std::string bytes;
        bool commonTree, geoTree, roams;
    } cases[] = {
        {"reversed, no declaration",
         "<root CoordName=\"x\"><root Category=\"GeoTree\"><Item ID=\"T\" Name=\"t\"/></root>"
         "<root Category=\"CommonTree\"><Item ID=\"C\" Name=\"c\"/></root>"
         "<root Category=\"Roams\"><Roams><roam name=\"r\" id=\"\" data=\" 1\" remarks=\"\"/>"
         "</Roams></root></root>",
         true, true, true},
        {"declared \"utf - 8\", no geology tree",
         "<?xml version=\"1.0\" encoding=\"utf - 8\"?><root CoordName=\"x\">"
         "<root Category=\"CommonTree\"><Item ID=\"C\" Name=\"c\"/></root></root>",
         true, false, false},
        {"an older index whose document element is the tree",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category=\"CommonTree\">"
         "<Item ID=\"C\" Name=\"c\"/></root>",
         true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectIndexContent read;
        ProjectIndexSections found;
        std::wstring error;
        ASSERT_TRUE(ReadProjectIndexText(c.bytes, read, found, error)) << vyplat::wideToUtf8(error);
        EXPECT_EQ(found.commonTree, c.commonTree);
        EXPECT_EQ(found.geoTree, c.geoTree);
        EXPECT_EQ(found.roams, c.roams);
        std::vector<TreeItem> items;
        ASSERT_TRUE(ParseItemTree(read.commonTreeXml, items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].id, L"C");
        EXPECT_EQ(read.roams.size(), c.roams ? 1u : 0u);
    }

    ProjectIndexContent content;
    content.commonTreeXml = L"<root><Item ID=\"C\" Name=\"c\"></root>"; // no XML
    content.geoTreeXml = L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><root><Item ID=\"T\" "
                         L"Name=\"t\"/></root>";
    const std::string bytes = WriteProjectIndexText(content);
    ProjectIndexContent read;
    ProjectIndexSections found;
    std::wstring error;
    ASSERT_TRUE(ReadProjectIndexText(bytes, read, found, error));
    EXPECT_FALSE(found.commonTree);
    EXPECT_TRUE(found.geoTree); // given its Category
    EXPECT_EQ(bytes.find("utf - 8"), std::string::npos);
}

// The tree's section goes into the index as the tree wrote it, every
// attribute of its items kept.
TEST(ProjectIndex, TheTreeSectionKeepsEveryAttribute)
{
    ProjectIndexContent content;
    content.commonTreeXml =
        L"<root Category=\"CommonTree\"><Item ID=\"g1\" Type=\"Node\" Layer=\"L\" "
        L"Number=\"N1\" Name=\"\u5de5\u7a0b\" IsHide=\"0\" TypeCode=\"T\" "
        L"ExtAttribute=\"&lt;x/>\"><Item ID=\"e1\" ParentID=\"g1\" Type=\"Entity\" "
        L"Number=\"7\" Name=\"F1\" Color=\"255\" Transparency=\"0\" "
        L"Reflectance=\"0\"/></Item></root>";
    ProjectIndexContent read;
    ProjectIndexSections found;
    std::wstring error;
    ASSERT_TRUE(ReadProjectIndexText(WriteProjectIndexText(content), read, found, error));
    EXPECT_EQ(read.commonTreeXml, content.commonTreeXml);
}

TEST(ProjectIndex, DamagedIndexesAreRefusedAndChangeNothing)
{
    std::string deep = "<root><root Category=\"CommonTree\">";
    for (int i = 0; i < 300; ++i)
        deep += "<Item ID=\"I" + std::to_string(i) + "\" Name=\"n\">";
    for (int i = 0; i < 300; ++i)
        deep += "</Item>";
    deep += "</root></root>";
    std::string deepViews = "<root><root Category=\"ViewPoint\"><viewpoints>";
    for (int i = 0; i < 100; ++i)
        deepViews += "<view type=\"1\" name=\"g\">";
    for (int i = 0; i < 100; ++i)
        deepViews += "</view>";
    deepViews += "</viewpoints></root></root>";
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not XML", "<root CoordName='a'"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"a tree nested too deep", deep},
        {"viewpoint groups nested too deep", deepViews},
    };
    for (const auto& c : cases) {
        ProjectIndexContent read = sampleContent();
        ProjectIndexSections found;
        found.roams = true;
        std::wstring error;
        EXPECT_FALSE(ReadProjectIndexText(c.second, read, found, error)) << c.first;
        EXPECT_FALSE(error.empty()) << c.first;
        EXPECT_EQ(read.coordName, sampleContent().coordName) << c.first;
        EXPECT_EQ(read.roams.size(), 2u) << c.first;
    }
}

TEST(ProjectIndex, AFileThatCannotBeWrittenIsReported)
{
    const std::string path = scratchFile("Index.idx");
    std::ofstream(path) << "old";
    ProjectIndexContent content = sampleContent();
    std::wstring error;
    ASSERT_FALSE(
        WriteProjectIndexFile(vyplat::utf8ToWide(path + ".missing/Index.idx"), content, error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(WriteProjectIndexFile(vyplat::utf8ToWide(path), content, error));
    ProjectIndexContent read;
    ProjectIndexSections found;
    ASSERT_TRUE(ReadProjectIndexFile(vyplat::utf8ToWide(path), read, found, error));
    EXPECT_EQ(read.coordName, content.coordName);
    EXPECT_FALSE(ReadProjectIndexFile(vyplat::utf8ToWide(path + ".none"), read, found, error));
    vyplat::removeFolderTree(vyplat::utf8ToWide(path.substr(0, path.rfind('/'))));
}
