#include "orvista/EntityGuidIndex.h"
#include "orvista/Utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace orvista;

TEST(ParseDecimalNumber, AcceptsOnlyTheStrictGrammar)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0", true, 0.0},        {"12", true, 12.0},    {"-3.25", true, -3.25},
        {"0.5", true, 0.5},      {"1e3", true, 1000.0}, {"2.5E-2", true, 0.025},
        {"-1e+2", true, -100.0}, {"+1", false, 0},      {".5", false, 0},
        {"5.", false, 0},        {"1e", false, 0},      {"1e+", false, 0},
        {"", false, 0},          {"1 ", false, 0},      {" 1", false, 0},
        {"1.2.3", false, 0},     {"--1", false, 0},     {"1x", false, 0},
    };
    for (const Case& c : cases) {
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
        EXPECT_NEAR(v, ref, std::fabs(ref) * 1e-14) << t;
    }
}

TEST(PathTexts, ExtensionTitleAndFolder)
{
    EXPECT_EQ(GetFileExtension(L"a.qnqmd"), L"qnqmd");
    EXPECT_EQ(GetFileExtension(L"/x/a.b.txt"), L"txt");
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
    EXPECT_EQ(SplitString(pieces, L"  vertex 1 2   3 ", L" "), 5u);
    EXPECT_EQ(pieces[1], L"vertex");
    EXPECT_EQ(pieces[4], L"3");
    pieces.clear();
    EXPECT_EQ(SplitString(pieces, L",a,,b,", L","), 2u);
}

TEST(NewGuidString, FormAndUniqueness)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i) {
        std::wstring g = NewGuidString();
        ASSERT_EQ(g.size(), 36u);
        for (size_t k : {8u, 13u, 18u, 23u})
            EXPECT_EQ(g[k], L'-');
        for (wchar_t c : g)
            EXPECT_TRUE(c == L'-' || (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'));
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(ComputeVertexNormals, EqualWeightPerTriangleAndWinding)
{
    // Two triangles sharing vertex 0: one in the XY plane (normal +Z), one in
    // the XZ plane wound so its normal is -Y. Vertex 0 gets (0,-1,1)/sqrt(2).
    const float p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5};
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
    std::wstring b = L"A";
    index.AddEntity(2, b);
    EXPECT_NE(b, L"A");
    std::wstring lookup = L"A";
    EXPECT_EQ(index.FindEntity(lookup), 2u); // mapped through the replacement
    EXPECT_EQ(lookup, b);
    std::wstring take = L"A";
    index.TakeReplacement(take);
    EXPECT_EQ(take, b);
    std::wstring again = L"A";
    index.TakeReplacement(again);
    EXPECT_EQ(again, L"A"); // used up
    EXPECT_EQ(index.FindEntity(again), 1u);
    EXPECT_TRUE(index.wasLookedUp(L"A"));
    std::wstring missing = L"nothing";
    EXPECT_EQ(index.FindEntity(missing), 0u);
}

TEST(EntityGuidIndex, RebuildGivesEmptyGuidsANewOne)
{
    EntityGuidIndex index;
    std::vector<std::wstring> guids{L"X", L"", L"X"};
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
