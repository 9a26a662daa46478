// The choice of the model to cut and the rows and colour texts of the body
// colour list.
#include <gtest/gtest.h>

#include "GeoCutChoices.h"
#include "ViewTreeData.h"
#include "geo_cut_support.h"

using namespace geocut;

namespace {

// The text is split at commas, empty pieces are dropped, and exactly three whole numbers must
// remain; anything else gives kFallbackColour rather than an error.
TEST(ColourText, ThreeNumbersOrTheFallback)
{
    struct Case {
        const wchar_t* text;
        unsigned long colour;
    };
    // The first number lands in the lowest byte and the third in the highest: 12, 34, 56 are 0x0C,
    // 0x22, 0x38, which pack to 0x38220C. 300 leaves 300 - 256 = 44 in the lowest byte.
    const Case cases[] = {
        {L"12,34,56", 0x38220Cul},
        {L"300,0,0", 44ul},         // each number taken modulo 256
        {L" 1 , 2 ,3", 0x030201ul}, // white space around a number
        {L"1,,2,3", 0x030201ul},    // an empty piece is dropped
        {L",1,2,3,", 0x030201ul},
        {L"1,,2", kFallbackColour}, // two numbers
        {L"1,2", kFallbackColour},
        {L"1,2,3,4", kFallbackColour},
        {L"", kFallbackColour},
        {L"1,2,3x", kFallbackColour}, // trailing text is no number
        {L"1,2,x3", kFallbackColour},
        {L"1,2,３", kFallbackColour}, // a full-width digit
        {L"1,2,99999999999999999999", kFallbackColour},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColourText(c.text), c.colour) << vyplat::wideToUtf8(c.text);
    // Writing and parsing must agree on the byte order, so a colour survives the round trip:
    // 0xFFF8F8 is written from its lowest byte up, as 248,248,255.
    EXPECT_EQ(ColourText(0x38220Cul), L"12,34,56");
    EXPECT_EQ(ParseColourText(ColourText(0xFFF8F8ul)), 0xFFF8F8ul);
}

TEST(ColourScheme, RowsTakeTheSchemeInTurn)
{
    // An empty scheme leaves the rows' own colours alone. With two colours the third row, index 2,
    // wraps round to the first one, 0xAA.
    std::vector<unsigned long> rows = {1, 2, 3};
    ApplyScheme(rows, {});
    EXPECT_EQ(rows, (std::vector<unsigned long>{1, 2, 3}));
    ApplyScheme(rows, {0xAAul, 0xBBul});
    EXPECT_EQ(rows, (std::vector<unsigned long>{0xAAul, 0xBBul, 0xAAul}));
}

class ChoiceTest : public CutTest {};

TEST_F(ChoiceTest, BodyRowsTrimTheirTextsAndCarryColoursOver)
{
    // The names end in blanks and in a tab, so both kinds of trailing white space are put to the
    // test.
    const DbObjectId a = addBox({0, 0, 0}, {1, 1, 1}, 0x123456ul, CString(L"粉土  "));
    const DbObjectId b = addBox({0, 0, 1}, {1, 1, 2}, 0x654321ul, CString(L"砂岩\t"));
    // A null id still gets a row, which keeps row i matched to id i. Its colour comes from the row
    // before; the first row has none before it and so takes the fallback.
    const std::vector<BodyColourRow> rows = BodyColourRows({DbObjectId(), a, DbObjectId(), b});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].colour, kFallbackColour);
    EXPECT_EQ(rows[1].name, CString(L"粉土"));
    EXPECT_EQ(rows[1].code, CString(L"1-2"));
    EXPECT_EQ(rows[1].colour, 0x123456ul);
    EXPECT_EQ(rows[2].colour, 0x123456ul); // the row before's
    EXPECT_EQ(rows[3].name, CString(L"砂岩"));
    EXPECT_EQ(rows[3].colour, 0x654321ul);
}

TEST_F(ChoiceTest, TreeLosesItsType2NodesBelowTheFirstItem)
{
    // A1 is removed together with its child A11, although A11 is of Type 1, while its sibling A2
    // stays. B shows that a Type 2 node directly under the root goes too.
    const CString xml =
        L"<root ID='R' Type='0' Name='地质模型'>"
        L"<Item ID='A' Type='1' Name='土层'><Item ID='A1' Type='2' Name='钻孔'>"
        L"<Item ID='A11' Type='1' Name='下'/></Item><Item ID='A2' Type='3' Name='岩层'/></Item>"
        L"<Item ID='B' Type='2' Name='剖面'/></root>";
    CViewTreeData tree;
    LoadCutModelTree(tree, xml);
    EXPECT_TRUE(tree.FindItemById(L"R"));
    EXPECT_TRUE(tree.FindItemById(L"A"));
    EXPECT_TRUE(tree.FindItemById(L"A2"));
    EXPECT_FALSE(tree.FindItemById(L"A1"));
    EXPECT_FALSE(tree.FindItemById(L"A11"));
    EXPECT_FALSE(tree.FindItemById(L"B"));
}

TEST_F(ChoiceTest, ChosenModelShowsItsEntitiesAgain)
{
    const DbObjectId a = addBox({0, 0, 0}, {1, 1, 1});
    const DbObjectId b = addBox({0, 0, 1}, {1, 1, 2});
    // Both bodies start hidden, so a later visible result can only come from ShowModelEntities.
    for (const DbObjectId& id : {a, b}) {
        QnDbEntity* e = nullptr;
        ASSERT_EQ(vydbOpenQnDbEntity(e, id, WqDb::kForWrite), Ncad::eOk);
        e->setVisibility(WqDb::kInvisible, 1);
        e->close();
    }
    auto guidOf = [](const DbObjectId& id) {
        QnDbEntity* e = nullptr;
        vydbOpenQnDbEntity(e, id, WqDb::kForRead);
        const CString g = static_cast<VyDbEntity*>(e)->GetEntGUID();
        e->close();
        return g;
    };
    // The entity is opened afresh at each check, so the answer reflects its state at that moment.
    auto visible = [](const DbObjectId& id) {
        QnDbEntity* e = nullptr;
        vydbOpenQnDbEntity(e, id, WqDb::kForRead);
        const bool v = e->visibility() == WqDb::kVisible;
        e->close();
        return v;
    };
    auto find = [this](const CString& guid) { return host.findEntity(guid); };
    // The XML breaks off inside a tag: the call must report failure and leave the bodies hidden.
    EXPECT_FALSE(ShowModelEntities(L"<NodeInfo><Item", find));
    EXPECT_FALSE(visible(a));
    // Only the first item is both of Type Entity and known to the lookup. The unknown and the
    // empty ID are passed over and don't turn the result to false.
    const CString info = CString(L"<NodeInfo><Item Type='Entity' ID='") + guidOf(a) +
                         L"'/><Item Type='Node' ID='" + guidOf(b) +
                         L"'/><Item Type='Entity' ID='unknown'/><Item Type='Entity' ID=''/>"
                         L"</NodeInfo>";
    EXPECT_TRUE(ShowModelEntities(info, find));
    EXPECT_TRUE(visible(a));
    EXPECT_FALSE(visible(b)); // a node item is no entity
}

} // namespace
