// Shape-font reader: text fonts and big fonts built here byte by byte, their
// widths and strips worked out by hand from the shape bytes, and damaged
// files that must be refused or read without leaving the font's data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "QnGeShx.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, int v)
{
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

Bytes signature(size_t n)
{
    std::string s = "shape font test file\r\n\x1a";
    s.resize(n, ' ');
    return Bytes(s.begin(), s.end());
}

// A shape: its name, NUL, then the shape bytes (ended by 0 by the caller).
struct Shape {
    int number;
    Bytes def;
};

Bytes shape(const std::string& name, std::initializer_list<int> bytes)
{
    Bytes b(name.begin(), name.end());
    b.push_back(0);
    for (int v : bytes)
        b.push_back(static_cast<uint8_t>(v & 0xff));
    return b;
}

Bytes description(int above) { return shape("T", {above, 2, 0, 0}); }

Bytes textFont(const std::vector<Shape>& shapes, int above)
{
    Bytes b = signature(24);
    put16(b, 0);
    put16(b, 255);
    put16(b, static_cast<int>(shapes.size()) + 1);
    const Bytes desc = description(above);
    put16(b, 0);
    put16(b, static_cast<int>(desc.size()));
    for (const Shape& s : shapes) {
        put16(b, s.number);
        put16(b, static_cast<int>(s.def.size()));
    }
    b.insert(b.end(), desc.begin(), desc.end());
    for (const Shape& s : shapes)
        b.insert(b.end(), s.def.begin(), s.def.end());
    return b;
}

// Big font shapes are numbered lead * 256 + trail.
Bytes bigFont(const std::vector<Shape>& shapes, int above)
{
    const int n = static_cast<int>(shapes.size()) + 1;
    const Bytes desc = description(above);
    Bytes b = signature(25);
    put16(b, 0);
    put16(b, n);
    put16(b, 1);
    put16(b, 0xA1A1);
    put16(b, 0xFEFE);
    const uint32_t descAt = 35 + 8 * static_cast<uint32_t>(n);
    put16(b, 0);
    put16(b, static_cast<int>(desc.size()));
    put32(b, descAt);
    uint32_t at = descAt + static_cast<uint32_t>(desc.size());
    for (const Shape& s : shapes) {
        put16(b, s.number);
        put16(b, static_cast<int>(s.def.size()));
        put32(b, at);
        at += static_cast<uint32_t>(s.def.size());
    }
    b.insert(b.end(), desc.begin(), desc.end());
    for (const Shape& s : shapes)
        b.insert(b.end(), s.def.begin(), s.def.end());
    return b;
}

class ShxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "shx_XXXXXX";
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        for (const std::string& f : files_)
            std::remove(f.c_str());
        ::rmdir(folder_.c_str());
    }
    std::wstring write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return std::wstring(name.begin(), name.end());
    }
    std::wstring folder() const { return std::wstring(folder_.begin(), folder_.end()); }

    std::string folder_;
    std::vector<std::string> files_;
};

// 'A': pen down, (1, 1), (1, 0), pen up, (1, 0): width 3.
const Shape kA{65, shape("A", {1, 0x12, 0x10, 2, 0x10, 0})};
// '?': pen down, (0, 2), pen up, (2, 0): width 2.
const Shape kQ{63, shape("Q", {1, 0x24, 2, 0x20, 0})};
// 'B': (0, -4) and (-2, 0) with the pen down, then code 3 with 2 halves
// (4, 0) and code 4 with 3 makes (2, 0) one and a half times as long:
// width -2 + 2 + 3 = 3.
const Shape kB{66, shape("B", {1, 0x4C, 0x28, 3, 2, 0x40, 4, 3, 0x20, 2, 0})};
// 'C': pen down, code 7 with 65 (a zero move, then 65 as a vector byte of
// length 4 in direction 1).
const Shape kC{67, shape("C", {1, 7, 65, 0})};
// 'D': save, pen down, (3, 0), restore, (0, 1) with the pen still down.
const Shape kD{68, shape("D", {5, 1, 0x30, 6, 0x14, 2, 0})};
// 'E': code 8 (2, -1), code 9 pairs (1, 1) (1, 0) (0, 0), code 14 skipping
// an 8 with its two bytes, then (1, 0).
const Shape kE{69, shape("E", {1, 8, 2, 0xFF, 9, 1, 1, 1, 0, 0, 0, 14, 8, 5, 5, 0x10, 0})};
// Line feed shape and a big-font glyph of "中" (GBK D6 D0).
const Shape kLF{10, shape("LF", {0})};
const Shape kZhong{0xD6D0, shape("Z", {1, 0x44, 2, 0x80, 0})};

} // namespace

TEST_F(ShxTest, TextFontWidthsAndMissingGlyphs)
{
    QnGeShx shx;
    EXPECT_EQ(shx.GetTxtWidth(L"A", 6, 1), 0.0f);
    ASSERT_EQ(
        shx.SetTxtFont(folder().c_str(), write("txt.shx", textFont({kA, kQ, kB, kE}, 0)).c_str()),
        1);
    EXPECT_EQ(shx.TxtHeight(), 6.0f); // above 0 reads as 6
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"A", 6, 1), 3.0f);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"AB", 12, 0.5f), 6.0f);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"E", 6, 1), 2.0f + 1.0f + 1.0f + 1.0f);
    // 'Z' is missing: drawn and measured as shape 63.
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"Z", 6, 1), 2.0f);
    EXPECT_EQ(shx.GetTxtWidth(nullptr, 6, 1), 0.0f);
    // Without the big font there are no strips and no mixed width.
    std::vector<int> starts;
    QnGePointArray pts;
    shx.getLineStripe(L"A", 6, 1, starts, pts, false);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(shx.GetHzWidth(L"A", 6, 1), 0.0f);
    // A second text font is not read.
    EXPECT_EQ(shx.SetTxtFont(folder().c_str(), write("other.shx", textFont({kB}, 10)).c_str()), 0);
    EXPECT_FLOAT_EQ(shx.GetTxtWidth(L"A", 6, 1), 3.0f);

    // Without shape 63 a missing code takes the first shape after the
    // description.
    QnGeShx plain;
    ASSERT_EQ(plain.SetTxtFont((folder() + L"/").c_str(),
                               write("no63.shx", textFont({kB, kA}, 12)).c_str()),
              1);
    EXPECT_EQ(plain.TxtHeight(), 12.0f);
    EXPECT_FLOAT_EQ(plain.GetTxtWidth(L"Z", 12, 1), 3.0f);
}

TEST_F(ShxTest, StripsOfTextAndBigFontCharacters)
{
    QnGeShx shx;
    ASSERT_EQ(shx.SetTxtFont(folder().c_str(),
                             write("t.shx", textFont({kA, kQ, kB, kC, kD, kLF}, 0)).c_str()),
              1);
    ASSERT_EQ(shx.SetHzFont(folder().c_str(), write("hz.shx", bigFont({kZhong}, 0)).c_str()), 1);
    EXPECT_EQ(shx.HzHeight(), 16.0f);

    std::vector<int> starts;
    QnGePointArray pts;
    shx.getLineStripe(L"AA", 6, 1, starts, pts, false);
    ASSERT_EQ(starts, (std::vector<int>{0, 3}));
    const float want[6][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    ASSERT_EQ(pts.length(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(pts[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(pts[i].y, want[i][1]);
        EXPECT_EQ(pts[i].z, 0.0);
    }

    // Vector bytes, scaling codes; strips are appended to what is there.
    shx.getLineStripe(L"B", 12, 1, starts, pts, false);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2], 6);
    const float b[5][2] = {{0, 0}, {0, -8}, {-4, -8}, {0, -8}, {6, -8}};
    ASSERT_EQ(pts.length(), 11);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(pts[6 + i].x, b[i][0]);
        EXPECT_FLOAT_EQ(pts[6 + i].y, b[i][1]);
    }

    // Code 7 and its argument: a repeated point, then (4, 2).
    starts.clear();
    pts.setLogicalLength(0);
    shx.getLineStripe(L"C", 6, 1, starts, pts, false);
    ASSERT_EQ(pts.length(), 3);
    EXPECT_FLOAT_EQ(pts[1].x, 0.0f);
    EXPECT_FLOAT_EQ(pts[2].x, 4.0f);
    EXPECT_FLOAT_EQ(pts[2].y, 2.0f);

    // Save and restore: the strip goes on from the saved point.
    starts.clear();
    pts.setLogicalLength(0);
    shx.getLineStripe(L"D", 6, 1, starts, pts, false);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(pts.length(), 3);
    EXPECT_FLOAT_EQ(pts[2].x, 0.0f);
    EXPECT_FLOAT_EQ(pts[2].y, 1.0f);

    // A big-font character with the big font's scale (16 units high), and
    // flipY mirroring it.
    starts.clear();
    pts.setLogicalLength(0);
    shx.getLineStripe(L"\x4E2D", 32, 1, starts, pts, false);
    ASSERT_EQ(pts.length(), 2);
    EXPECT_FLOAT_EQ(pts[1].y, 8.0f);
    starts.clear();
    pts.setLogicalLength(0);
    shx.getLineStripe(L"\x4E2D", 32, 1, starts, pts, true);
    EXPECT_FLOAT_EQ(pts[1].y, -8.0f);

    // A GB2312 character the big font lacks: shape 63 twice.
    starts.clear();
    pts.setLogicalLength(0);
    shx.getLineStripe(L"\x6587", 6, 1, starts, pts, false);
    ASSERT_EQ(starts, (std::vector<int>{0, 2}));
    EXPECT_FLOAT_EQ(pts[2].x, 2.0f);

    // A line feed goes back to x = 0 and down by height / big height * wf.
    starts.clear();
    pts.setLogicalLength(0);
    shx.getLineStripe(L"A\nA", 32, 0.5f, starts, pts, true);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_FLOAT_EQ(pts[3].x, 0.0f);
    EXPECT_FLOAT_EQ(pts[3].y, -32.0f / 6.0f - 1.0f);

    // Mixed widths: text font, big font, missing big-font glyph, lone lead.
    const float g = 6.0f / 6.0f, h = 6.0f / 16.0f;
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"A\x4E2D", 6, 1), 3 * g + 8 * h);
    EXPECT_FLOAT_EQ(shx.GetHzWidth(L"\x6587", 6, 1), 2 * 2 * g);
}

TEST_F(ShxTest, DamagedFilesAreRefusedOrReadWithinTheirData)
{
    QnGeShx shx;
    EXPECT_EQ(shx.SetTxtFont(folder().c_str(), L"missing.shx"), 0);
    const Bytes good = textFont({kA, kQ}, 0);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> bad;
    bad.push_back({"empty", {}});
    bad.push_back({"short", Bytes(good.begin(), good.begin() + 31)});
    Bytes bigN = good;
    bigN[28] = 0xff;
    bigN[29] = 0x7f; // 32767 entries
    bad.push_back({"count", bigN});
    Bytes negN = good;
    negN[29] = 0x80;
    bad.push_back({"negcount", negN});
    Bytes shortDesc = good;
    shortDesc[32] = 2; // description of 2 bytes: no "above"
    bad.push_back({"desc", shortDesc});
    Bytes longDesc = good;
    longDesc[33] = 0x7f;
    bad.push_back({"desclong", longDesc});
    Bytes negLen = good;
    negLen[37] = 0x80; // a negative shape length
    bad.push_back({"neglen", negLen});
    for (const Case& c : bad) {
        QnGeShx s;
        EXPECT_EQ(s.SetTxtFont(folder().c_str(), write(c.name, c.bytes).c_str()), 0) << c.name;
        EXPECT_FALSE(s.IsTxtLoaded());
    }

    // A shape that runs off the end of the data stops there; a shape listed
    // beyond the data is a missing glyph.
    Shape open{65, shape("A", {1, 0x12, 0x12})}; // no closing 0
    Bytes tail = textFont({kQ, open}, 0);
    QnGeShx cut;
    ASSERT_EQ(cut.SetTxtFont(folder().c_str(), write("cut", tail).c_str()), 1);
    EXPECT_FLOAT_EQ(cut.GetTxtWidth(L"A", 6, 1), 2.0f);
    Bytes beyond = textFont({kQ, kA}, 0);
    beyond.resize(beyond.size() - kA.def.size()); // the index names 'A', the data lacks it
    QnGeShx gone;
    ASSERT_EQ(gone.SetTxtFont(folder().c_str(), write("gone", beyond).c_str()), 1);
    EXPECT_FLOAT_EQ(gone.GetTxtWidth(L"A", 6, 1), 2.0f); // shape 63 instead

    // Big fonts: a truncated index, a description beyond the file, and a
    // glyph offset outside the data.
    const Bytes hz = bigFont({kZhong}, 0);
    Bytes hzShort(hz.begin(), hz.begin() + 40);
    Bytes hzDesc = hz;
    hzDesc[42] = 0x7f; // description offset far away
    for (const Bytes& b : {hzShort, hzDesc}) {
        QnGeShx s;
        EXPECT_EQ(s.SetHzFont(folder().c_str(), write("hzbad", b).c_str()), 0);
    }
    Bytes hzOff = hz;
    hzOff[46] = 0xff;
    hzOff[47] = 0xff;
    hzOff[48] = 0xff;
    hzOff[49] = 0x7f;
    QnGeShx s;
    ASSERT_EQ(s.SetTxtFont(folder().c_str(), write("t2", textFont({kQ}, 0)).c_str()), 1);
    ASSERT_EQ(s.SetHzFont(folder().c_str(), write("hzoff", hzOff).c_str()), 1);
    EXPECT_FLOAT_EQ(s.GetHzWidth(L"\x4E2D", 6, 1), 2 * 2.0f); // missing: shape 63 twice

    // Code 3 with 0 leaves the scale alone.
    Shape zero{65, shape("A", {1, 3, 0, 0x10, 0})};
    QnGeShx z;
    ASSERT_EQ(z.SetTxtFont(folder().c_str(), write("zero", textFont({zero}, 0)).c_str()), 1);
    EXPECT_FLOAT_EQ(z.GetTxtWidth(L"A", 6, 1), 1.0f);
}

TEST_F(ShxTest, CopiesOwnTheirFonts)
{
    QnGeShx* first = new QnGeShx();
    ASSERT_EQ(first->SetTxtFont(folder().c_str(), write("a", textFont({kA, kQ}, 0)).c_str()), 1);
    ASSERT_EQ(first->SetHzFont(folder().c_str(), write("b", bigFont({kZhong}, 0)).c_str()), 1);
    QnGeShx copy(*first);
    QnGeShx assigned;
    assigned = *first;
    delete first;
    EXPECT_FLOAT_EQ(copy.GetTxtWidth(L"A", 6, 1), 3.0f);
    EXPECT_FLOAT_EQ(assigned.GetHzWidth(L"A", 6, 1), 3.0f);
    std::vector<int> starts;
    QnGePointArray pts;
    assigned.getLineStripe(L"\x4E2D", 16, 1, starts, pts, false);
    EXPECT_EQ(pts.length(), 2);
}
