#include "orvista/ItemTreeXml.h"
#include "orvista/Utilities.h"

#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

using namespace orvista;

TEST(ItemTreeXml, SingleEntityTreeReadsBack)
{
    std::wstring xml = BuildSingleEntityTree(L"G-1", L"岩层", L"");
    EXPECT_NE(xml.find(L"<root>"), std::wstring::npos);
    EXPECT_NE(xml.find(L"Type=\"Entity\""), std::wstring::npos);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(xml, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, L"G-1");
    EXPECT_EQ(items[0].name, L"岩层");
    EXPECT_EQ(items[0].layer, L"");
    EXPECT_EQ(items[0].type, L"Entity");
}

TEST(ItemTreeXml, ItemsWithoutIdOrNameAreSkippedButTheirChildrenKept)
{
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
    TreeItem group{L"g", L"", L"组", L"", L"Node", L"", false, {}};
    group.children.push_back(TreeItem{L"e", L"g", L"实体", L"其他模型", L"Entity", L"", true, {}});
    std::wstring xml = WriteItemTree({group}, L"CommonTree");
    EXPECT_NE(xml.find(L"Category=\"CommonTree\""), std::wstring::npos);
    std::vector<TreeItem> items;
    ASSERT_TRUE(ParseItemTree(xml, items));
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
    EXPECT_TRUE(ParseItemTree(L"<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>", items));
    EXPECT_TRUE(items.empty());
}

TEST(ItemTreeXml, DeliveryFolderTreeHasAGroupPerFolderAndADocumentPerFile)
{
    char pattern[] = "/tmp/orv-delivery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::wstring top = vyplat::utf8ToWide(pattern) + L"/交付";
    ASSERT_TRUE(CreateFolderPath(top + L"/图纸"));
    ASSERT_TRUE(CreateFolderPath(top + L"/空"));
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
    ASSERT_EQ(group.children.size(), 3u);
    std::map<std::wstring, const TreeItem*> byName;
    for (const TreeItem& child : group.children)
        byName[child.name] = &child;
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
    ASSERT_TRUE(ParseItemTree(BuildDeliveryFolderTree(top + L"/图纸/"), items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, L"平面.dwg");
    DeleteFolderTree(vyplat::utf8ToWide(pattern));
}
