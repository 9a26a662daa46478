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

// The association pane's sections as it writes them for an empty tree and
// list.
const wchar_t* const kEmptyViewpoints = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                        L"<root Category='ViewPoint'><viewpoints/></root>";
const wchar_t* const kEmptyRoams =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category='Roams'><Roams/></root>";
// Unlike the other two, this root holds no list element, so the index shows it as a bare
// self-closed section.
const wchar_t* const kEmptyDocuments =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category='Document'/>";

// Sections in the form a read gives them back: no declaration, attribute
// values in double quotes, texts escaped.
ProjectIndexContent sampleContent()
{
    ProjectIndexContent c;
    // Held as plain text, unlike the section texts below: the < and & here must be escaped on the
    // way into the CoordName attribute and come back as they stand.
    c.coordName = L"CGCS2000 '3度带' <114E> & 北";
    // Inside the values the double quote, < and & are entities while > stays bare. The round trip
    // compares spelling, not parsed values, so another escaping of the same name would fail it.
    c.viewPointsXml = L"<root Category=\"ViewPoint\"><viewpoints>"
                      L"<view id=\"V1\" name=\"入口 &quot;东&quot;\" type=\"0\"/>"
                      L"<view id=\"F1\" name=\"分类 &lt;A>\" type=\"1\">"
                      L"<view id=\"V2\" parentid=\"F1\" name=\"成员 &amp; 1\" type=\"0\"/>"
                      L"</view></viewpoints></root>";
    // The leading space in data, the bare apostrophes and the empty remarks belong to the compared
    // text; trimming a value or dropping an empty attribute would show up.
    c.roamsXml =
        L"<root Category=\"Roams\"><Roams>"
        L"<roam name=\"巡视 'A'\" id=\"R1\" data=\" 0 0 0 1 1 1\" remarks=\"备注 &lt;&amp;>\"/>"
        L"<roam name=\"第二\" id=\"R2\" data=\" 2 2 2\" remarks=\"\"/></Roams></root>";
    c.documentsXml = L"<root Category=\"Document\"/>";
    c.commonTreeXml = L"<root Category=\"CommonTree\">"
                      L"<Item ID=\"G1\" Name=\"模型 &amp; 1\" Type=\"Node\"><Item ID=\"E1\" "
                      L"Name=\"墙\" Type=\"Entity\" ParentID=\"G1\"/></Item></root>";
    c.geoTreeXml =
        L"<root Category=\"GeoTree\"><Item ID=\"T1\" Name=\"地层\" Type=\"Node\"/></root>";
    return c;
}

// Member pointers let one loop compare the section texts of two contents. A section added to
// ProjectIndexContent needs its entry here, or the round trip will not compare it; coordName is
// compared on its own.
std::wstring ProjectIndexContent::*const kTexts[] = {
    &ProjectIndexContent::viewPointsXml, &ProjectIndexContent::roamsXml,
    &ProjectIndexContent::documentsXml, &ProjectIndexContent::commonTreeXml,
    &ProjectIndexContent::geoTreeXml};

// Gives a path inside a new directory without creating the file. The caller removes the directory,
// which is the path up to its last slash.
std::string scratchFile(const char* name)
{
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/orv-index-XXXXXX";
    return std::string(mkdtemp(tmpl)) + "/" + name;
}

} // namespace

TEST(ProjectIndex, EverySectionComesBackWithTextsThatNeedEscaping)
{
    const ProjectIndexContent written = sampleContent();
    const std::string bytes = WriteProjectIndexText(written);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    ASSERT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><root CoordName=\"", 0), 0u)
        << bytes.substr(0, 120);

    // The sections stand in their order, each a root element with its Category.
    pugi::xml_document doc;
    // The bytes are first parsed by pugixml directly, so a mistake that writer and reader share
    // cannot cancel itself out in the round trip below.
    ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size()));
    EXPECT_STREQ(doc.child("root").attribute("CoordName").value(), "CGCS2000 '3度带' <114E> & 北");
    std::vector<std::string> categories;
    for (pugi::xml_node section : doc.child("root").children())
        categories.push_back(section.attribute("Category").value());
    EXPECT_EQ(categories, (std::vector<std::string>{"ViewPoint", "Roams", "Document", "CommonTree",
                                                    "GeoTree"}));
    // The paths start with /root/root because a section element has the same name as the document
    // element. V1 and F1 stand directly under viewpoints and V2 inside F1, hence two and one.
    EXPECT_EQ(doc.select_nodes("/root/root/viewpoints/view").size(), 2u);
    EXPECT_EQ(doc.select_nodes("/root/root/viewpoints/view/view").size(), 1u);
    EXPECT_EQ(doc.select_nodes("/root/root/Roams/roam").size(), 2u);

    ProjectIndexContent read;
    ProjectIndexSections found;
    std::wstring error;
    ASSERT_TRUE(ReadProjectIndexText(bytes, read, found, error)) << vyplat::wideToUtf8(error);
    EXPECT_TRUE(found.viewpoints && found.roams && found.documents && found.commonTree &&
                found.geoTree);
    EXPECT_EQ(read.coordName, written.coordName);
    for (auto text : kTexts)
        EXPECT_EQ(read.*text, written.*text);
    std::vector<TreeItem> items;
    // E1 is nested in G1, so the top level holds one item. Its name shows a plain & here, while
    // commonTreeXml still spells it &amp;.
    ASSERT_TRUE(ParseItemTree(read.commonTreeXml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, L"模型 & 1");

    // Written again, the index is the same bytes.
    EXPECT_EQ(WriteProjectIndexText(read), bytes);
}

TEST(ProjectIndex, AnEmptyProjectStillHoldsTheViewpointAndRoamSections)
{
    ProjectIndexContent empty;
    // These constants carry a declaration and single-quoted categories. The expected bytes below
    // have one declaration, at the front, and double quotes, so the writer takes in the parsed
    // section and not its raw text.
    empty.viewPointsXml = kEmptyViewpoints;
    empty.roamsXml = kEmptyRoams;
    empty.documentsXml = kEmptyDocuments;
    const std::string bytes = WriteProjectIndexText(empty);
    // The two tree texts were left empty, and they give no section at all, not an empty element.
    EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"utf-8\"?><root CoordName=\"\">"
                     "<root Category=\"ViewPoint\"><viewpoints/></root>"
                     "<root Category=\"Roams\"><Roams/></root>"
                     "<root Category=\"Document\"/></root>");
    // Starts out filled, so that the checks below prove a successful read clears what the index
    // lacks: the trees and coordName must end up empty and not keep the sample's text.
    ProjectIndexContent read = sampleContent();
    ProjectIndexSections found;
    std::wstring error;
    ASSERT_TRUE(ReadProjectIndexText(bytes, read, found, error));
    EXPECT_TRUE(found.viewpoints && found.roams && found.documents);
    EXPECT_FALSE(found.commonTree || found.geoTree);
    EXPECT_EQ(read.viewPointsXml, L"<root Category=\"ViewPoint\"><viewpoints/></root>");
    EXPECT_EQ(read.roamsXml, L"<root Category=\"Roams\"><Roams/></root>");
    EXPECT_TRUE(read.commonTreeXml.empty() && read.geoTreeXml.empty());
    EXPECT_TRUE(read.coordName.empty());
}

// Sections are found by their Category wherever they stand; a tree text
// that does not parse is left out; files written by other writers declare
// encodings no parser knows.
TEST(ProjectIndex, SectionsAreFoundInAnyOrder)
{
    // The flags say which sections a read must report. Each row has a CommonTree with the single
    // item C, so the loop can make the same item checks for all three.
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
        // Fresh for each case, so a flag or text from the row before cannot pass for a result of
        // this one.
        ProjectIndexContent read;
        ProjectIndexSections found;
        std::wstring error;
        ASSERT_TRUE(ReadProjectIndexText(c.bytes, read, found, error)) << vyplat::wideToUtf8(error);
        EXPECT_EQ(found.commonTree, c.commonTree);
        EXPECT_EQ(found.geoTree, c.geoTree);
        EXPECT_EQ(found.roams, c.roams);
        std::vector<TreeItem> items;
        // Also holds for the last row, where the section is the document element itself and not a
        // child of it.
        ASSERT_TRUE(ParseItemTree(read.commonTreeXml, items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].id, L"C");
        // Compares two truth values, so it checks both ways: the roam is present in the first row
        // and absent from the other two.
        EXPECT_EQ(read.roamsXml.find(L"<roam name=\"r\"") != std::wstring::npos, c.roams);
    }

    ProjectIndexContent content;
    // The Item is never closed, so </root> does not match it and the text fails to parse.
    content.commonTreeXml = L"<root><Item ID=\"C\" Name=\"c\"></root>"; // no XML
    // Parses despite its unusable encoding name, but its root has no Category; the section can be
    // found again only if the writer adds one.
    content.geoTreeXml = L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><root><Item ID=\"T\" "
                         L"Name=\"t\"/></root>";
    const std::string bytes = WriteProjectIndexText(content);
    ProjectIndexContent read;
    ProjectIndexSections found;
    std::wstring error;
    // The read succeeds although one tree was dropped: the unparsable text costs its own section,
    // not the whole index.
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
    // Group and entity carry different attributes, and ExtAttribute holds escaped markup. The
    // whole text is compared, so a changed attribute order fails as well as a lost attribute.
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
    // Opens 300 items and closes 300, so the text is well formed and its refusal must come from
    // the depth, not from the syntax.
    std::string deep = "<root><root Category=\"CommonTree\">";
    for (int i = 0; i < 300; ++i)
        deep += "<Item ID=\"I" + std::to_string(i) + "\" Name=\"n\">";
    for (int i = 0; i < 300; ++i)
        deep += "</Item>";
    deep += "</root></root>";
    // The third text is a declaration with no document element after it, a different failure from
    // the unfinished tag before it.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not XML", "<root CoordName='a'"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"a tree nested too deep", deep},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so a read that overwrote the content before noticing the damage would
        // be caught by the two comparisons below.
        ProjectIndexContent read = sampleContent();
        ProjectIndexSections found;
        found.roams = true;
        std::wstring error;
        EXPECT_FALSE(ReadProjectIndexText(c.second, read, found, error)) << c.first;
        EXPECT_FALSE(error.empty()) << c.first;
        EXPECT_EQ(read.coordName, sampleContent().coordName) << c.first;
        EXPECT_EQ(read.roamsXml, sampleContent().roamsXml) << c.first;
    }
}

TEST(ProjectIndex, AFileThatCannotBeWrittenIsReported)
{
    const std::string path = scratchFile("Index.idx");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the index is written over it.
    std::ofstream(path) << "old";
    ProjectIndexContent content = sampleContent();
    std::wstring error;
    // The directory "Index.idx.missing" does not exist, so the file cannot be created there.
    ASSERT_FALSE(
        WriteProjectIndexFile(vyplat::utf8ToWide(path + ".missing/Index.idx"), content, error));
    EXPECT_FALSE(error.empty());
    // The target already holds "old"; the read below gets the coordinate name back only if the
    // index has taken its place.
    ASSERT_TRUE(WriteProjectIndexFile(vyplat::utf8ToWide(path), content, error));
    ProjectIndexContent read;
    ProjectIndexSections found;
    ASSERT_TRUE(ReadProjectIndexFile(vyplat::utf8ToWide(path), read, found, error));
    EXPECT_EQ(read.coordName, content.coordName);
    EXPECT_FALSE(ReadProjectIndexFile(vyplat::utf8ToWide(path + ".none"), read, found, error));
    // Cutting at the last slash leaves the directory that scratchFile made, so the index goes
    // along with it.
    vyplat::removeFolderTree(vyplat::utf8ToWide(path.substr(0, path.rfind('/'))));
}
