/*
 * Runs the item tree builders on small inputs and checks the XML they return, either through
 * pugixml or through ParseItemTree, which turns it back into TreeItem values. The JSON cases use
 * GBK or plain ASCII text, and the delivery and package cases first lay out real files under /tmp
 * and remove them at the end. Checks on attribute names compare whole lists, so order and absence
 * count as well as values. Input that cannot be used is expected to give kEmptyItemTree rather
 * than a partial tree. The case for replaced GUIDs also depends on the shared EntityGuidIndex,
 * which it has to clear before and after.
 */
#include "orvista/EntityGuidIndex.h"
#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <pugixml.hpp>

#include <cwctype>
#include <iterator>

#include <cstdio>
#include <cstdlib>
#include <map>

using namespace orvista;

namespace {

// The returned document owns its nodes, and a pugi::xml_node is only a handle into it, so a caller
// must keep the document in a variable for as long as it uses nodes from it.
pugi::xml_document load(const std::wstring& xml)
{
    pugi::xml_document doc;
    const std::string text = vyplat::wideToUtf8(xml);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    // After a failed parse the test goes on, and lookups of nodes that are not there give null
    // handles and empty strings.
    EXPECT_TRUE(doc.load_buffer(text.data(), text.size())) << text;
    return doc;
}

// A missing attribute and an empty one both come back as an empty string. Where the difference
// matters, the tests check attributeNames or the attribute handle itself.
std::wstring value(const pugi::xml_node& e, const char* name)
{
    return vyplat::utf8ToWide(e.attribute(name).value());
}

// The attribute names of an element, in their order.
std::vector<std::string> attributeNames(const pugi::xml_node& e)
{
    std::vector<std::string> names;
    for (const pugi::xml_attribute& a : e.attributes())
        names.push_back(a.name());
    return names;
}

// Accepts the bare form only: 36 characters, dashes at 8, 13, 18 and 23, upper case hex digits
// elsewhere, no braces.
bool isGuid(const std::wstring& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The conditional binds looser than ||, so everything after the colon is the test for
        // places without a dash. std::iswxdigit also takes a to f, hence the extra std::iswlower:
        // 'A' and '7' pass, 'a' and 'G' fail.
        if (dash ? text[i] != L'-' : !std::iswxdigit(text[i]) || std::iswlower(text[i]))
            return false;
    }
    return true;
}

} // namespace

TEST(ItemTreeXml, SingleEntityTreeIsAGroupHoldingTheEntity)
{
    const std::wstring xml = BuildSingleEntityTree(L"G-1", L"岩层", L"");
    pugi::xml_document doc = load(xml);
    pugi::xml_node root = doc.child("root");
    EXPECT_TRUE(isGuid(value(root, "ID"))) << vyplat::wideToUtf8(value(root, "ID"));
    // The list is compared in document order, so adding, dropping or moving an attribute in the
    // builder fails here.
    EXPECT_EQ(attributeNames(root),
              (std::vector<std::string>{"ID", "Type", "Name", "Layer", "IsHide"}));
    EXPECT_EQ(value(root, "Type"), L"Node");
    EXPECT_EQ(value(root, "Name"), L"岩层");
    EXPECT_EQ(value(root, "IsHide"), L"0");
    pugi::xml_node item = root.child("Item");
    EXPECT_EQ(attributeNames(item),
              (std::vector<std::string>{"ID", "ParentID", "Type", "Layer", "Name", "IsHide"}));
    EXPECT_EQ(value(item, "ID"), L"G-1");
    // The group's ID is generated, so the expected parent is read from the root instead of being a
    // fixed text.
    EXPECT_EQ(value(item, "ParentID"), value(root, "ID"));
    EXPECT_EQ(value(item, "Type"), L"Entity");
    EXPECT_EQ(value(item, "Layer"), L"");
    EXPECT_FALSE(item.next_sibling());
    EXPECT_NE(BuildSingleEntityTree(L"G-1", L"岩层", L""), xml) << "the group ID is new each time";

    // The readers show the group with the entity below it.
    std::vector<TreeItem> items;
    // A root that carries an ID and a Name is itself read as an item, so the single top item here
    // is the root element and the entity is its child.
    ASSERT_TRUE(ParseItemTree(xml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, L"Node");
    EXPECT_EQ(items[0].name, L"岩层");
    ASSERT_EQ(items[0].children.size(), 1u);
    EXPECT_EQ(items[0].children[0].id, L"G-1");
    EXPECT_EQ(items[0].children[0].name, L"岩层");
    EXPECT_EQ(items[0].children[0].type, L"Entity");
    EXPECT_FALSE(items[0].children[0].hidden);
}

// The first ID takes the name of the tree itself, and the tile IDs pair with the tile names by
// position: T1 with 甲, T2 with 乙.
TEST(ItemTreeXml, TileModelTreeListsTheFirstItemThenEveryTile)
{
    pugi::xml_document doc =
        load(BuildTileModelTree(L"F", {L"T1", L"T2"}, L"倾斜影像", {L"甲", L"乙"}));
    pugi::xml_node root = doc.child("root");
    EXPECT_EQ(attributeNames(root), (std::vector<std::string>{"ID", "Type", "Name", "IsHide"}));
    EXPECT_TRUE(isGuid(value(root, "ID")));
    EXPECT_EQ(value(root, "Name"), L"倾斜影像");
    std::vector<std::pair<std::wstring, std::wstring>> items;
    for (pugi::xml_node item : root.children("Item")) {
        EXPECT_EQ(attributeNames(item),
                  (std::vector<std::string>{"ID", "ParentID", "Type", "Name", "IsHide"}));
        EXPECT_EQ(value(item, "ParentID"), value(root, "ID"));
        EXPECT_EQ(value(item, "Type"), L"Entity");
        items.emplace_back(value(item, "ID"), value(item, "Name"));
    }
    EXPECT_EQ(items, (std::vector<std::pair<std::wstring, std::wstring>>{
                         {L"F", L"倾斜影像"}, {L"T1", L"甲"}, {L"T2", L"乙"}}));

    // Without tiles only the first item; a tile without a name builds nothing.
    doc = load(BuildTileModelTree(L"F", {}, L"倾斜影像", {}));
    // Assigning to doc destroyed the tree that the root handle pointed into, so the root is looked
    // up again. The range from children() has no size, so its iterators are counted.
    EXPECT_EQ(std::distance(doc.child("root").children("Item").begin(),
                            doc.child("root").children("Item").end()),
              1);
    // Two tile IDs with a single name: T2 would have no name, and the whole tree is given up,
    // including F and T1.
    EXPECT_EQ(BuildTileModelTree(L"F", {L"T1", L"T2"}, L"倾斜影像", {L"甲"}),
              vyplat::utf8ToWide(kEmptyItemTree));
}

namespace {

// The JSON text as the program keeps it, in the code page.
std::string gbk(const std::wstring& text) { return vyplat::wideToAnsi(text); }

} // namespace

TEST(ItemTreeJson, GroupsAndEntitiesBecomeNestedItems)
{
    // A GBK text with one name (工程) written as Unicode escapes.
    const std::string text = gbk(LR"({"Id":"P","Txt":"\u5DE5\u7A0B","IsE":false,"Cid":[
        {"Id":"S","Txt":"构筑物","Cid":[{"Id":"E1","Txt":"墩柱","IsE":true,
            "Cid":[{"Id":"X","Txt":"ignored"}]}]},
        {"Id":"M","Txt":"构筑物模型"},
        {"Id":"N","Txt":"构筑物 ","IsE":false,"Cid":[]},
        {"Id":"E2","Txt":"桩","IsE":true}]})");
    std::wstring error;
    pugi::xml_document doc = load(BuildTreeFromGeoJson(text, &error));
    EXPECT_TRUE(error.empty());
    pugi::xml_node root = doc.child("root");
    EXPECT_FALSE(root.first_attribute()) << "root itself gets no attributes";
    pugi::xml_node top = root.child("Item");
    EXPECT_FALSE(top.next_sibling());
    EXPECT_EQ(attributeNames(top), (std::vector<std::string>{"ID", "Name", "Layer", "Type"}));
    EXPECT_EQ(value(top, "Name"), L"工程");
    EXPECT_EQ(value(top, "Type"), L"Node");
    EXPECT_EQ(value(top, "Layer"), L"其他模型");

    // A null parent means that the ParentID attribute must be absent, not merely empty. The
    // children field counts direct child nodes only.
    struct Expected {
        const char* id;
        const wchar_t *name, *layer, *type, *parent;
        size_t children;
    };
    // The layer depends on the exact group name. 构筑物 gives 构筑物模型, while the longer name in M and
    // the trailing space in N both fall back to 其他模型. Only the entity E2 carries a ParentID;
    // groups get none, even though they lie inside P. S and M also show that an absent IsE means a
    // group.
    const Expected expected[] = {
        {"S", L"构筑物", L"构筑物模型", L"Node", nullptr, 1},
        {"M", L"构筑物模型", L"其他模型", L"Node", nullptr, 0},
        {"N", L"构筑物 ", L"其他模型", L"Node", nullptr, 0},
        {"E2", L"桩", L"其他模型", L"Entity", L"P", 0},
    };
    pugi::xml_node child = top.child("Item");
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        // Stops at the first missing sibling, since the checks below would otherwise only report
        // empty strings for a null node.
        ASSERT_TRUE(child);
        EXPECT_EQ(child.attribute("ID").value(), std::string(e.id));
        EXPECT_EQ(value(child, "Name"), e.name);
        EXPECT_EQ(value(child, "Layer"), e.layer);
        EXPECT_EQ(value(child, "Type"), e.type);
        // empty() on a pugixml attribute asks whether the handle is null, that is whether the
        // attribute exists, not whether its value is empty.
        EXPECT_EQ(!child.attribute("ParentID").empty(), e.parent != nullptr);
        if (e.parent) {
            EXPECT_EQ(value(child, "ParentID"), e.parent);
        }
        EXPECT_EQ(size_t(std::distance(child.children().begin(), child.children().end())),
                  e.children);
        child = child.next_sibling("Item");
    }
    // The entity inside the structure group: its group's ID, no children.
    pugi::xml_node pier = top.child("Item").child("Item");
    EXPECT_EQ(attributeNames(pier),
              (std::vector<std::string>{"ID", "Name", "Layer", "Type", "ParentID"}));
    EXPECT_EQ(value(pier, "ParentID"), L"S");
    // E1 has a Cid holding X in the JSON. The children of an entity are dropped, so X must not
    // turn up.
    EXPECT_FALSE(pier.first_child());
}

// The two builders differ for an entity without an enclosing group: the geology tree writes the
// entity's own ID as ParentID, the package tree writes an empty one.
TEST(ItemTreeJson, AnEntityAtTheTopHasNoParentInAPackageAndItselfInAGeologyTree)
{
    const std::string text = R"({"Id":"E","Txt":"body","IsE":true})";
    pugi::xml_document geo = load(BuildTreeFromGeoJson(text));
    EXPECT_EQ(value(geo.child("root").child("Item"), "ParentID"), L"E");

    char pattern[] = "/tmp/orv-elements-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and from here
    // on it holds the real folder name.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::wstring file = vyplat::utf8ToWide(pattern) + L"/ElementsTree.json";
    FILE* f = std::fopen(vyplat::wideToUtf8(file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    pugi::xml_document package = load(BuildTreeFromVnpJson(file));
    pugi::xml_node entity = package.child("root").child("Item");
    EXPECT_EQ(value(entity, "Type"), L"Entity");
    // The handle is checked as well as the value, because value() alone would also return an empty
    // string if ParentID were left out.
    EXPECT_TRUE(entity.attribute("ParentID"));
    EXPECT_EQ(value(entity, "ParentID"), L"");

    // A missing file: the empty tree and why.
    std::wstring error;
    EXPECT_EQ(BuildTreeFromVnpJson(file + L".missing", &error), vyplat::utf8ToWide(kEmptyItemTree));
    EXPECT_NE(error.find(L"ElementsTree.json.missing"), std::wstring::npos);
    vyplat::removeFolderTree(vyplat::utf8ToWide(pattern));
}

TEST(ItemTreeJson, AReplacedGuidServesOneEntityItem)
{
    // The index is one instance shared by the whole process. Entries left by another test would
    // change which GUIDs count as taken, so it is cleared here and again at the end.
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    index.Clear();
    // AddEntity can rewrite the string it is given, so each entity needs a variable of its own.
    // Afterwards first is still DUP and second holds the replacement.
    std::wstring first = L"DUP", second = L"DUP";
    index.AddEntity(1, first);
    index.AddEntity(2, second); // taken: indexed under a fresh GUID
    ASSERT_NE(second, L"DUP");
    const std::string text = R"({"Id":"G","Txt":"g","Cid":[{"Id":"DUP","Txt":"a","IsE":true},
                                 {"Id":"DUP","Txt":"b","IsE":true}]})";
    pugi::xml_document doc = load(BuildTreeFromGeoJson(text));
    pugi::xml_node a = doc.child("root").child("Item").child("Item");
    // The first item with ID DUP takes the replacement, and the one after it keeps DUP, so the two
    // items end up with the two different GUIDs of entities 1 and 2.
    EXPECT_EQ(value(a, "ID"), second);
    EXPECT_EQ(attributeNames(a),
              (std::vector<std::string>{"ID", "Name", "Layer", "Type", "ParentID"}));
    EXPECT_EQ(value(a.next_sibling("Item"), "ID"), L"DUP");
    // The replacement was used up.
    std::wstring again = L"DUP";
    EXPECT_EQ(index.FindEntity(again), 1u);
    index.Clear();
}

TEST(ItemTreeJson, BrokenInputGivesTheEmptyTreeAndAReason)
{
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += R"({"Cid":[)";
    // Balanced, unlike deep, so its nesting is the only thing wrong with it: 20000 openings, an
    // empty object, then 20000 closings.
    std::string deepClosed = deep;
    deepClosed += "{}";
    for (int i = 0; i < 20000; ++i)
        deepClosed += "]}";
    // Covers text that is no JSON, JSON whose top is no object, and members of the wrong type.
    // Some of the wrong members come after or below items that are fine, which shows that a tree
    // already begun is dropped whole. The case with \0 passes its length of 12, because a
    // std::string made from the bare literal would end at the zero byte.
    const std::string cases[] = {
        "",
        "   ",
        "{",
        R"({"Id":"a")",
        R"({"Id":"a","Txt":"unterminated})",
        "{} trailing",
        std::string("{\"Id\":\"a\0b\"}", 12),
        "[]",
        "42",
        "null",
        R"("text")",
        R"({"Id":1})",
        R"({"Txt":["x"]})",
        R"({"IsE":"true"})",
        R"({"Cid":{}})",
        R"({"Cid":"x"})",
        R"({"Cid":[1]})",
        R"({"Cid":[null]})",
        R"({"Id":"a","Cid":[{"Id":"b","Cid":[{"Cid":{"Id":"c"}}]}]})",
        R"({"Id":"a","Cid":[{"Id":"b","IsE":true},{"Txt":false}]})",
        deep,
        deepClosed,
    };
    const std::wstring empty = vyplat::utf8ToWide(kEmptyItemTree);
    for (const std::string& text : cases) {
        // The two deep cases are 160000 characters or longer, so only the start of the text goes
        // into the trace.
        SCOPED_TRACE(text.substr(0, 60));
        std::wstring error;
        EXPECT_EQ(BuildTreeFromGeoJson(text, &error), empty);
        EXPECT_FALSE(error.empty());
    }
    // Bytes that are no GBK still give a tree: the name keeps what it can.
    std::wstring error;
    pugi::xml_document doc =
        load(BuildTreeFromGeoJson("{\"Id\":\"a\",\"Txt\":\"\xff\xfe\"}", &error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(value(doc.child("root").child("Item"), "ID"), L"a");
}

// Numbers are accepted for IsE next to true and false, whereas a string such as "true" is refused
// as broken input.
TEST(ItemTreeXml, PublishedTreesMarkEntitiesWithNumbers)
{
    // The publisher writes "IsE" as 0 and 1.
    const std::string text =
        R"({"Cid":[{"Id":"G","Txt":"g","IsE":0,"Cid":[{"Id":"E","Txt":"e","IsE":1}]}]})";
    std::wstring error;
    pugi::xml_document doc = load(BuildTreeFromGeoJson(text, &error));
    EXPECT_TRUE(error.empty());
    // The outermost object has neither Id nor Txt but still becomes an Item, so the group G sits
    // two Items below the root.
    const pugi::xml_node group = doc.child("root").child("Item").child("Item");
    EXPECT_EQ(value(group, "Type"), L"Node");
    EXPECT_EQ(value(group.child("Item"), "Type"), L"Entity");
    EXPECT_EQ(value(group.child("Item"), "ParentID"), L"G");
}

TEST(ItemTreeXml, ItemsWithoutIdOrNameAreSkippedButTheirChildrenKept)
{
    // The first Item has an empty ID, so it is left out and its child a moves up to the top level
    // beside g. The root has no attributes here and therefore adds no item of its own.
    std::wstring xml = L"<root><Item ID=\"\" Name=\"x\"><Item ID=\"a\" Name=\"A\" Type=\"Entity\"/>"
                       L"</Item><Item ID=\"g\" Name=\"G\" Type=\"Node\" IsHide=\"1\">"
                       L"<Item ID=\"b\" Name=\"B\"/></Item></root>";
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(xml, items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, L"a");
    EXPECT_TRUE(items[1].hidden);
    ASSERT_EQ(items[1].children.size(), 1u);
    EXPECT_EQ(items[1].children[0].name, L"B");
}

TEST(ItemTreeXml, WriteThenParseKeepsTheShape)
{
    // The fields are filled by position: id, parentId, name, layer, type, one more text, hidden,
    // children. Several neighbours share a type, so reordering them in TreeItem would still
    // compile and put texts in the wrong fields.
    TreeItem group{L"g", L"", L"组", L"", L"Node", L"", false, {}};
    group.children.push_back(TreeItem{L"e", L"g", L"实体", L"其他模型", L"Entity", L"", true, {}});
    std::wstring xml = WriteItemTree({group}, L"CommonTree");
    EXPECT_NE(xml.find(L"Category=\"CommonTree\""), std::wstring::npos);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(xml, items));
    // The root written here carries the Category, but it does not appear as an item: the group is
    // at the top, unlike in trees whose root has an ID and a Name.
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].children.size(), 1u);
    EXPECT_EQ(items[0].children[0].parentId, L"g");
    EXPECT_EQ(items[0].children[0].layer, L"其他模型");
    EXPECT_TRUE(items[0].children[0].hidden);
}

TEST(ItemTreeXml, BrokenTextIsRefused)
{
    std::vector<TreeItem> items;
    EXPECT_FALSE(ParseItemTree(L"<root><Item", items));
    EXPECT_FALSE(ParseItemTree(L"<other/>", items));
    // A root without items is a valid, empty tree. That is a success, unlike cut-off text or a
    // root element of another name.
    EXPECT_TRUE(ParseItemTree(L"<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>", items));
    EXPECT_TRUE(items.empty());
}

TEST(ItemTreeXml, TreesNestedDeeperThanTheBuildersNestAreRefused)
{
    // The deepest tree the JSON builders make reads back.
    std::string json = "{\"Id\":\"a\",\"Txt\":\"b\"}";
    // Each pass wraps the text in one more group, so 256 passes around the innermost object give
    // 257 nested objects.
    for (int i = 0; i < 256; ++i)
        json = "{\"Id\":\"a\",\"Txt\":\"b\",\"Cid\":[" + json + "]}";
    std::wstring error;
    const std::wstring built = BuildTreeFromGeoJson(json, &error);
    ASSERT_TRUE(error.empty()) << vyplat::wideToUtf8(error);
    std::vector<TreeItem> items;
    EXPECT_TRUE(ParseItemTree(built, items));
    // A project index nested a hundred thousand deep is refused whole,
    // without exhausting the stack.
    std::wstring deep = L"<root>";
    // The text is well formed and each item has an ID and a Name, so the depth is the only reason
    // left to refuse it.
    for (int i = 0; i < 100000; ++i)
        deep += L"<Item ID=\"i\" Name=\"n\">";
    for (int i = 0; i < 100000; ++i)
        deep += L"</Item>";
    deep += L"</root>";
    // items still holds the tree parsed above. It is emptied so that the last check shows that a
    // refused parse leaves nothing behind.
    items.clear();
    EXPECT_FALSE(ParseItemTree(deep, items));
    EXPECT_TRUE(items.empty());
}

TEST(ItemTreeXml, DeliveryFolderTreeHasAGroupPerFolderAndADocumentPerFile)
{
    char pattern[] = "/tmp/orv-delivery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::wstring top = vyplat::utf8ToWide(pattern) + L"/交付";
    ASSERT_TRUE(vyplat::makeFolderPath(top + L"/图纸"));
    ASSERT_TRUE(vyplat::makeFolderPath(top + L"/空"));
    // The files stay empty, since the checks look only at names, paths and nesting.
    for (const std::wstring& file : {top + L"/说明.pdf", top + L"/图纸/平面.dwg"}) {
        FILE* f = std::fopen(vyplat::wideToUtf8(file).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    const std::wstring xml = BuildDeliveryFolderTree(top);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(xml, items));
    ASSERT_EQ(items.size(), 1u);
    const TreeItem& group = items[0];
    EXPECT_EQ(group.name, L"交付");
    EXPECT_EQ(group.type, L"Node");
    EXPECT_EQ(group.layer, L"数字化交付成果");
    EXPECT_EQ(group.id.size(), 36u);
    // Two folders and one file lie directly in the top folder. 平面.dwg is counted below 图纸.
    ASSERT_EQ(group.children.size(), 3u);
    // Looking entries up by name keeps the checks independent of the order in which the folder is
    // listed. The pointers refer into items and last only until it is cleared or parsed into
    // again.
    std::map<std::wstring, const TreeItem*> byName;
    for (const TreeItem& child : group.children)
        byName[child.name] = &child;
    // Asserted before the lookup because operator[] on a missing name would insert a null pointer,
    // which the next line would dereference.
    ASSERT_EQ(byName.count(L"说明.pdf"), 1u);
    const TreeItem& document = *byName[L"说明.pdf"];
    EXPECT_EQ(document.type, L"Document");
    EXPECT_EQ(document.parentId, group.id);
    EXPECT_EQ(document.layer, L"数字化交付成果");
    // A subfolder is a group of its own (no parent id) holding its files; an
    // empty one holds nothing.
    ASSERT_EQ(byName.count(L"图纸"), 1u);
    const TreeItem& drawings = *byName[L"图纸"];
    EXPECT_EQ(drawings.type, L"Node");
    EXPECT_TRUE(drawings.parentId.empty());
    EXPECT_EQ(drawings.extAttribute, top + L"/图纸");
    ASSERT_EQ(drawings.children.size(), 1u);
    EXPECT_EQ(drawings.children[0].parentId, drawings.id);
    ASSERT_EQ(byName.count(L"空"), 1u);
    EXPECT_TRUE(byName[L"空"]->children.empty());
    // The files' full paths travel with their items.
    EXPECT_NE(xml.find(L"ExAttribute=\"" + top + L"/图纸/平面.dwg\""), std::wstring::npos);

    // A path ending in its separator names no group: the readers show its
    // entries at the top.
    items.clear();
    // group, document, drawings and the pointers in byName died with the old items, so from here
    // on only the new contents may be used.
    ASSERT_TRUE(ParseItemTree(BuildDeliveryFolderTree(top + L"/图纸/"), items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, L"平面.dwg");
    vyplat::removeFolderTree(vyplat::utf8ToWide(pattern));
}

TEST(ItemTreeXml, DeliveryFolderWalkFollowsNoLinksAndStopsAtItsDepth)
{
    char pattern[] = "/tmp/orv-delivery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string top = std::string(pattern) + "/交付";
    ASSERT_TRUE(vyplat::makeFolderPath(vyplat::utf8ToWide(top)));
    // A link back to the top folder (a loop), and one to a file outside.
    ASSERT_EQ(symlink(top.c_str(), (top + "/loop").c_str()), 0);
    const std::string outside = std::string(pattern) + "/secret.txt";
    FILE* f = std::fopen(outside.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(symlink(outside.c_str(), (top + "/secret.txt").c_str()), 0);
    // Forty folders deep.
    std::string deep = top;
    for (int i = 0; i < 40; ++i)
        deep += "/d";
    ASSERT_TRUE(vyplat::makeFolderPath(vyplat::utf8ToWide(deep)));
    const std::wstring xml = BuildDeliveryFolderTree(vyplat::utf8ToWide(top));
    // The whole text is searched, so a link would be noticed in any attribute and at any depth,
    // not only as an item name.
    EXPECT_EQ(xml.find(L"loop"), std::wstring::npos);
    EXPECT_EQ(xml.find(L"secret"), std::wstring::npos);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(xml, items));
    ASSERT_EQ(items.size(), 1u);
    int levels = 0;
    // With both links left out, each folder has at most one child, so following the first child
    // walks the whole chain. Each step down counts once: 32 of the 40 nested folders appear below
    // the top one, and the deepest 8 are cut off.
    for (const TreeItem* at = &items[0]; !at->children.empty(); at = &at->children[0])
        ++levels;
    EXPECT_EQ(levels, 32);
    vyplat::removeFolderTree(vyplat::utf8ToWide(pattern));
}

TEST(ItemTreeJson, ADatabaseFileTreeHoldsItsGeologyThenItsConstructionTree)
{
    const std::string geo = vyplat::wideToAnsi(LR"({"Id":"G","Txt":"地质","Cid":[]})");
    // 地质BIM模型 is the name the builder looks for in the construction tree. One such entry is taken
    // out when the trees are joined.
    const std::wstring model = L"<Item ID='B' Name='地质BIM模型' Type='Node'/>";
    const std::wstring other = L"<Item ID='C' Name='桥梁' Type='Node'/>";
    struct Case {
        const char* what;
        std::wstring construct;
        std::string geo;
        std::vector<std::wstring> names; // of the items below each appended root, in order
    };
    // In the third case the construction items are model, other, model. Only the last model is
    // removed, which leaves 地质BIM模型 and 桥梁 after the geology item. Construction text that is
    // malformed or empty does not cost the geology tree, and without geology text the construction
    // tree stands alone.
    const Case cases[] = {
        {"only the geology model's entry", L"<root>" + model + L"</root>", geo, {L"地质"}},
        {"the entry and another", L"<root>" + model + other + L"</root>", geo, {L"地质", L"桥梁"}},
        {"the entry twice: the last goes",
         L"<root>" + model + other + model + L"</root>",
         geo,
         {L"地质", L"地质BIM模型", L"桥梁"}},
        {"malformed construction text", L"<root><Item", geo, {L"地质"}},
        {"empty construction text", L"", geo, {L"地质"}},
        {"no geology text", L"<root>" + other + L"</root>", "", {L"桥梁"}},
        {"a construction text declared \"utf - 8\"",
         L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><root>" + other + L"</root>",
         geo,
         {L"地质", L"桥梁"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc = load(BuildDatabaseFileTree(L"场地", c.construct, c.geo));
        pugi::xml_node root = doc.child("root");
        EXPECT_EQ(attributeNames(root), (std::vector<std::string>{"ID", "Type", "Number", "Name",
                                                                  "IsHide", "ExAttribute"}));
        EXPECT_TRUE(isGuid(value(root, "ID")));
        EXPECT_EQ(value(root, "Name"), L"场地");
        std::vector<std::wstring> names;
        // Each source tree is appended with its own root element, so there are roots inside the
        // outer root, and the items lie one level further down.
        for (pugi::xml_node tree : root.children()) {
            EXPECT_EQ(std::string(tree.name()), "root");
            for (pugi::xml_node item : tree.children("Item"))
                names.push_back(value(item, "Name"));
        }
        // The names are gathered across the appended roots in document order, so this also checks
        // that the geology tree comes first.
        EXPECT_EQ(names, c.names);
    }
}
