#include "orvista/ItemTreeXml.h"

#include <gtest/gtest.h>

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
