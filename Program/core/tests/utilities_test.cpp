/*
 * Checks small helpers on values held in memory: strict number parsing, path and list splitting,
 * vertex normals, the GUID index and the cut to 50 code-page bytes. Many of them hand results back
 * through a reference or an array, so the tests look at what became of that argument as well as at
 * the return value. The tests share no state and can run in any order. Within the first index test
 * the order of calls matters, because taking a replacement changes what later lookups find.
 */
#include "orvista/EntityGuidIndex.h"
#include "orvista/Utilities.h"

#include <vyplat/System.h>
#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unistd.h>

using namespace orvista;

TEST(ParseDecimalNumber, AcceptsOnlyTheStrictGrammar)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The refused texts mark the edges of the grammar: no plus sign in front, digits on both sides
    // of a point, at least one digit in an exponent, and no blanks, unlike ParseDialogNumber.
    const Case cases[] = {
        {"0", true, 0.0},        {"12", true, 12.0},    {"-3.25", true, -3.25},
        {"0.5", true, 0.5},      {"1e3", true, 1000.0}, {"2.5E-2", true, 0.025},
        {"-1e+2", true, -100.0}, {"+1", false, 0},      {".5", false, 0},
        {"5.", false, 0},        {"1e", false, 0},      {"1e+", false, 0},
        {"", false, 0},          {"1 ", false, 0},      {" 1", false, 0},
        {"1.2.3", false, 0},     {"--1", false, 0},     {"1x", false, 0},
    };
    for (const Case& c : cases) {
        // A marker that must survive a refusal, so callers can keep a default in the variable.
        double v = 777.0;
        EXPECT_EQ(ParseDecimalNumber(c.text, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_NEAR(v, c.value, 1e-12) << c.text;
        else
            EXPECT_EQ(v, 777.0) << "out value changed for " << c.text;
    }
    double v = 1;
    EXPECT_FALSE(ParseDecimalNumber(nullptr, v));
}

TEST(ParseDecimalNumber, AgreesWithStrtodOnOrdinaryCoordinates)
{
    const char* texts[] = {"123456.789", "-0.000125", "3.14159265358979", "6.02e23", "1e-300"};
    for (const char* t : texts) {
        double v = 0;
        ASSERT_TRUE(ParseDecimalNumber(t, v));
        double ref = std::strtod(t, nullptr);
        // The tolerance scales with the value, since these range from 1e-300 to 6.02e23 and no
        // fixed one would suit both.
        EXPECT_NEAR(v, ref, std::fabs(ref) * 1e-14) << t;
    }
}

TEST(PathTexts, ExtensionTitleAndFolder)
{
    EXPECT_EQ(GetFileExtension(L"a.qnqmd"), L"qnqmd");
    EXPECT_EQ(GetFileExtension(L"/x/a.b.txt"), L"txt");
    // The dot belongs to a folder name, so it does not start an extension.
    EXPECT_EQ(GetFileExtension(L"/x.d/noext"), L"");
    EXPECT_EQ(GetFileExtension(L"a.abcdefghi"), L""); // longer than 8
    EXPECT_EQ(GetFileExtension(L"a.abcdefgh"), L"abcdefgh");
    EXPECT_EQ(GetFileTitle(L"/m/地层.Stl"), L"地层");
    EXPECT_EQ(GetFolderOfPath(L"/a/b.txt"), L"/a/");
    EXPECT_EQ(GetFolderOfPath(L"b.txt"), L"");
}

TEST(SplitString, DropsEmptyPiecesAndAppends)
{
    std::vector<std::wstring> pieces{L"keep"};
    // The result is the size of the whole list, not the number of pieces added: "keep" plus four
    // new pieces makes 5.
    EXPECT_EQ(SplitString(pieces, L"  vertex 1 2   3 ", L" "), 5u);
    EXPECT_EQ(pieces[1], L"vertex");
    EXPECT_EQ(pieces[4], L"3");
    pieces.clear();
    EXPECT_EQ(SplitString(pieces, L",a,,b,", L","), 2u);
}

TEST(ComputeVertexNormals, EqualWeightPerTriangleAndWinding)
{
    // Two triangles sharing vertex 0: one in the XY plane (normal +Z), one in
    // the XZ plane wound so its normal is -Y. Vertex 0 gets (0,-1,1)/sqrt(2).
    const float p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5};
    // The second triangle's cross product is (0,-5,0), five times as long as the first one's. Each
    // must be normalised before adding; weighted by area, vertex 0 would get about -0.98 in y
    // instead of -0.71.
    const uint32_t idx[] = {0, 1, 2, 0, 1, 3};
    float n[12];
    ComputeVertexNormals(4, 2, p, idx, n);
    const float s = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(n[0], 0, 1e-6);
    EXPECT_NEAR(n[1], -s, 1e-6);
    EXPECT_NEAR(n[2], s, 1e-6);
    EXPECT_NEAR(n[8], 1, 1e-6);   // vertex 2: only the first triangle
    EXPECT_NEAR(n[10], -1, 1e-6); // vertex 3: only the second
}

TEST(EntityGuidIndex, ClashGetsNewGuidAndReplacementServesOnce)
{
    EntityGuidIndex index;
    std::wstring a = L"A";
    index.AddEntity(1, a);
    EXPECT_EQ(a, L"A");
    // The text is passed by reference, and on a clash AddEntity overwrites it with the new GUID.
    // The first entity keeps "A".
    std::wstring b = L"A";
    index.AddEntity(2, b);
    EXPECT_NE(b, L"A");
    std::wstring lookup = L"A";
    EXPECT_EQ(index.FindEntity(lookup), 2u); // mapped through the replacement
    EXPECT_EQ(lookup, b);
    std::wstring take = L"A";
    // Taking the replacement also removes it, so from here on "A" means entity 1 again and no
    // longer entity 2.
    index.TakeReplacement(take);
    EXPECT_EQ(take, b);
    std::wstring again = L"A";
    index.TakeReplacement(again);
    EXPECT_EQ(again, L"A"); // used up
    EXPECT_EQ(index.FindEntity(again), 1u);
    EXPECT_TRUE(index.wasLookedUp(L"A"));
    std::wstring missing = L"nothing";
    // 0 means not found, so no entity may have the number 0; the Rebuild test below counts from 1
    // for that reason.
    EXPECT_EQ(index.FindEntity(missing), 0u);
}

TEST(EntityGuidIndex, RebuildGivesEmptyGuidsANewOne)
{
    EntityGuidIndex index;
    std::vector<std::wstring> guids{L"X", L"", L"X"};
    // Rebuild passes in a visitor to be called once per entity. The GUID goes by reference, which
    // is how a newly made one gets back into the list.
    index.Rebuild([&](const std::function<void(uint64_t, std::wstring&)>& visit) {
        for (size_t i = 0; i < guids.size(); ++i)
            visit(i + 1, guids[i]);
    });
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(guids[1].size(), 36u); // stored back on the entity
    EXPECT_EQ(guids[2], L"X");       // a clash keeps the entity's own text
    std::wstring x = L"X";
    EXPECT_EQ(index.FindEntity(x), 3u); // the source text maps to the newcomer
}

TEST(TruncateToAnsiBytes, CutsAtFiftyBytesWithoutSplittingACharacter)
{
    auto repeat = [](const std::wstring& piece, int n) {
        std::wstring out;
        for (int i = 0; i < n; ++i)
            out += piece;
        return out;
    };
    // 中 is D6 D0 in the code page: its second byte is above 0x80 too, so
    // only a walk from the start tells the halves apart.
    const std::wstring wide = L"中";
    const std::wstring emoji = L"\U0001F600";
    struct Case {
        const char* what;
        std::wstring in, out;
    };
    // In "byte 50 begins a character" the text is 61 bytes long: one for the letter and 60 for 30
    // double-byte characters. The letter and 24 characters fill 49 bytes, and the next would take
    // bytes 50 and 51, so it is dropped whole and the result is a byte short of the limit.
    const Case cases[] = {
        {"24 single bytes", repeat(L"a", 24), repeat(L"a", 24)},
        {"12 double bytes", repeat(wide, 12), repeat(wide, 12)},
        {"short text keeps unmapped characters", repeat(L"a", 20) + emoji,
         repeat(L"a", 20) + emoji},
        {"25 bytes go through the code page", repeat(L"a", 24) + emoji, repeat(L"a", 24) + L"?"},
        {"exactly 50 bytes", repeat(wide, 25), repeat(wide, 25)},
        {"60 single bytes", repeat(L"a", 60), repeat(L"a", 50)},
        {"26 double bytes", repeat(wide, 26), repeat(wide, 25)},
        {"byte 50 begins a character", L"a" + repeat(wide, 30), L"a" + repeat(wide, 24)},
        {"mixed, byte 50 ends a character", L"ab" + repeat(wide, 24) + L"cd",
         L"ab" + repeat(wide, 24)},
        {"past the working buffer", repeat(wide, 3000) + repeat(L"x", 5000), repeat(wide, 25)},
        {"long single bytes", repeat(L"y", 70000), repeat(L"y", 50)},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring text = c.in;
        TruncateToAnsiBytes(text);
        EXPECT_EQ(text, c.out) << c.what;
        // The limit counts bytes in the code page, not wide characters: 25 double-byte characters
        // already reach 50.
        EXPECT_LE(vyplat::wideToAnsi(text).size(), 50u) << c.what;
    }
}
