#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>

#include "vyplat/CString.h"
#include "vyplat/Locale.h"
#include "vyplat/Text.h"
#include "vyplat/TextCheck.h"

TEST(VyPlatformText, Utf16leBytesOfWideText)
{
    // "aé中" plus U+1F600 (a surrogate pair), little-endian units.
    std::wstring text = L"a\u00e9\u4e2d\U0001F600";
    std::string bytes = vyplat::wideToUtf16le(text);
    const unsigned char expect[] = {0x61, 0x00, 0xE9, 0x00, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
    ASSERT_EQ(bytes.size(), sizeof expect);
    for (size_t i = 0; i < sizeof expect; ++i)
        EXPECT_EQ(static_cast<unsigned char>(bytes[i]), expect[i]) << i;
    EXPECT_EQ(vyplat::utf16leToWide(bytes.data(), bytes.size()), text);
}

TEST(VyPlatformText, LoneSurrogateBecomesReplacement)
{
    const char bytes[] = {'\x00', '\xD8', 'A', '\x00'};
    EXPECT_EQ(vyplat::utf16leToWide(bytes, 4), std::wstring(L"\uFFFDA"));
    // An odd trailing byte is ignored, never read past.
    EXPECT_EQ(vyplat::utf16leToWide("A\0B", 3), std::wstring(L"A"));
}

TEST(VyPlatformText, GbkRoundTrip)
{
    // "中文" in GBK is D6 D0 CE C4.
    std::string gbk = vyplat::wideToAnsi(L"\u4e2d\u6587x");
    EXPECT_EQ(gbk, std::string("\xD6\xD0\xCE\xC4x"));
    EXPECT_EQ(vyplat::ansiToWide(gbk), std::wstring(L"\u4e2d\u6587x"));
    // A truncated double-byte sequence does not crash and is marked.
    std::wstring w = vyplat::ansiToWide(std::string("a\xD6"));
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w[0], L'a');
}

// The quick GBK decoding answers exactly as the system's converter: every
// byte above ASCII with every byte after it, alone, before another
// character and at the end of a text, then mixed, invalid and cut-short
// texts.
TEST(VyPlatformText, GbkDecodingEqualsTheConverter)
{
    auto hex = [](const std::string& bytes) {
        std::string out;
        char cell[4];
        for (unsigned char c : bytes) {
            std::snprintf(cell, sizeof cell, "%02X ", c);
            out += cell;
        }
        return out;
    };
    std::string allValid; // every pair that is one character, end to end
    int mismatches = 0;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        const std::string last = {'x', static_cast<char>(lead)};
        EXPECT_EQ(vyplat::ansiToWide(last), vyplat::ansiToWideByConverter(last)) << hex(last);
        for (unsigned next = 0; next < 0x100; ++next) {
            const std::string pair = {static_cast<char>(lead), static_cast<char>(next)};
            const std::string texts[] = {pair, pair + "\xB9\xB9z", "a" + pair + "\xD6"};
            for (const std::string& t : texts) {
                const std::wstring quick = vyplat::ansiToWide(t);
                const std::wstring slow = vyplat::ansiToWideByConverter(t);
                if (quick != slow && ++mismatches <= 10)
                    ADD_FAILURE() << "bytes " << hex(t);
            }
            if (vyplat::ansiToWideByConverter(pair).size() == 1)
                allValid += pair;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(allValid.size(), 2u * 20000u); // GBK holds some 21,000 two-byte characters
    EXPECT_EQ(vyplat::ansiToWide(allValid), vyplat::ansiToWideByConverter(allValid));

    // Expected characters by hand from the code chart where the text is
    // sound; the converter's own answer for the rest.
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* expect; // null: only compared with the converter
    } cases[] = {
        {"name and code",
         "\xB9\xB9\xBC\xFE"
         "000123",
         L"\u6784\u4EF6000123"},
        {"mixed",
         "a\xD6\xD0"
         "b\xCE\xC4"
         "c",
         L"a\u4E2Db\u6587c"},
        {"ideographic space", "\xA1\xA1", L"\u3000"},
        {"euro single byte",
         "\x80"
         "A",
         nullptr},
        {"lead byte at the end", "a\xD6", L"a\uFFFD"},
        {"lead byte alone", "\xD6", L"\uFFFD"},
        {"ASCII after a lead byte", "\xD6\x30\xD6\xD0", nullptr},
        {"0xFF", "\xFF\xD6\xD0", nullptr},
        {"four-byte form", "\x81\x30\x81\x30z", nullptr},
        {"invalid then sound", "\xB9\xB9\xFF\xFF\xB9\xB9\xBC\xFE", nullptr},
        {"embedded zero", std::string("\xD6\xD0\0\xCE\xC4", 5), nullptr},
        {"unassigned pair", "\xA2\xA0\xD6\xD0", nullptr},
        {"user-defined area", "\xAA\xA1\xFE\xFE", nullptr},
        {"empty", "", L""},
    };
    // One buffer written over again and again, starting longer than any
    // case, answers the same as a new text each time.
    std::wstring reused(64, L'#');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring quick = vyplat::ansiToWide(c.bytes);
        EXPECT_EQ(quick, vyplat::ansiToWideByConverter(c.bytes)) << hex(c.bytes);
        if (c.expect) {
            EXPECT_EQ(quick, std::wstring(c.expect));
        }
        vyplat::ansiToWide(c.bytes.data(), c.bytes.size(), reused);
        EXPECT_EQ(reused, quick) << hex(c.bytes);
    }
}

TEST(VyPlatformText, Utf8RoundTripAndInvalidInput)
{
    std::wstring text = L"Stra\u00dfe \u5cab \U0001F600";
    EXPECT_EQ(vyplat::utf8ToWide(vyplat::wideToUtf8(text)), text);
    EXPECT_EQ(vyplat::utf8ToWide("\xC0\xAFz"), std::wstring(L"\uFFFDz")); // overlong
    EXPECT_EQ(vyplat::utf8ToWide("ab\xE4"), std::wstring(L"ab\uFFFD"));   // truncated
    // Cut short at the end as in the middle: the bytes after the lead stay.
    EXPECT_EQ(vyplat::utf8ToWide("a\xF0=2"), std::wstring(L"a\uFFFD=2"));
    EXPECT_EQ(vyplat::utf8ToWide("a\xF0=2\n"), std::wstring(L"a\uFFFD=2\n"));
}

TEST(VyPlatformText, CaseInsensitiveCompare)
{
    struct Case {
        const wchar_t *a, *b;
        int sign;
    } cases[] = {
        {L"ClassDictionary", L"CLASSDICTIONARY", 0},
        {L"abc", L"ABD", -1},
        {L"abd", L"ABC", 1},
        {L"ab", L"abc", -1},
        {L"\u00c4rger", L"\u00e4RGER", 0},
        {L"", L"", 0},
    };
    for (const auto& c : cases) {
        int r = _wcsicmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << vyplat::wideToUtf8(c.a);
    }
    EXPECT_EQ(_wcsnicmp(L"HELLOx", L"helloy", 5), 0);
}

TEST(VyPlatformText, CStringMembers)
{
    CString s(L"  Hello, World  ");
    s.Trim();
    EXPECT_EQ(s, L"Hello, World");
    EXPECT_EQ(s.Left(5), L"Hello");
    EXPECT_EQ(s.Right(5), L"World");
    EXPECT_EQ(s.Mid(7), L"World");
    EXPECT_EQ(s.Mid(7, 2), L"Wo");
    EXPECT_EQ(s.Find(L','), 5);
    EXPECT_EQ(s.Find(L"World"), 7);
    EXPECT_EQ(s.ReverseFind(L'o'), 8);
    EXPECT_EQ(s.Left(-3), L"");
    EXPECT_EQ(s.Mid(100), L"");
    EXPECT_EQ(s.CompareNoCase(L"hello, world"), 0);
    CString t = s;
    EXPECT_EQ(t.Replace(L"o", L"00"), 2);
    EXPECT_EQ(t, L"Hell00, W00rld");
    t.MakeUpper();
    EXPECT_EQ(t, L"HELL00, W00RLD");
}

TEST(VyPlatformLocale, FormattingIgnoresProcessLocale)
{
    // Any locale with a decimal comma will do; skip the check if none exists.
    const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    locale_t comma = nullptr;
    for (const char* n : names)
        if ((comma = newlocale(LC_ALL_MASK, n, static_cast<locale_t>(0))) != nullptr)
            break;
    locale_t previous = comma ? uselocale(comma) : nullptr;

    CString s;
    s.Format(L"%.3f|%g", 1.5, 0.25);
    EXPECT_EQ(s, L"1.500|0.25");
    EXPECT_EQ(vyplat::formatDouble(0.1), "0.1");
    // Narrow UTF-8 arguments of a wide format survive the switch to C numbers.
    EXPECT_EQ(vyplat::c_wformat(L"%s=%.1f", "\xE4\xB8\xAD", 2.5), std::wstring(L"\u4e2d=2.5"));
    // Text longer than any first guess comes back whole; an argument that
    // cannot be converted (GBK bytes are no UTF-8) gives an empty text at
    // once instead of a search for a buffer that would fit.
    const std::wstring longText(300000, L'x');
    EXPECT_EQ(vyplat::c_wformat(L"[%ls]", longText.c_str()), L"[" + longText + L"]");
    EXPECT_EQ(vyplat::c_wformat(L"path %s done", "\xB0\xA1"), std::wstring());
    EXPECT_EQ(vyplat::formatDouble(1e300), "1e+300");
    double d = 0;
    EXPECT_TRUE(vyplat::parseDouble(" 2.75 ", d));
    EXPECT_EQ(d, 2.75);

    if (comma) {
        uselocale(previous);
        freelocale(comma);
    }
}

TEST(VyPlatformLocale, ParsesWholeStringsWithRangeChecks)
{
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"12", true, 12},
        {"-7", true, -7},
        {" 42 ", true, 42},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
        {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(vyplat::parseInt64(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double d;
    EXPECT_FALSE(vyplat::parseDouble("1e999", d));
    EXPECT_FALSE(vyplat::parseDouble("1,5", d));
    EXPECT_TRUE(vyplat::parseDoubleW(L"-3.25e2", d));
    EXPECT_EQ(d, -325.0);

    // Subnormal values read back as formatDouble writes them; what underflows
    // further reads as zero of its sign.
    for (double tiny : {std::numeric_limits<double>::denorm_min(), -2.5e-320, 1e-310}) {
        const std::string text = vyplat::formatDouble(tiny);
        ASSERT_TRUE(vyplat::parseDouble(text, d)) << text;
        EXPECT_EQ(d, tiny) << text;
        ASSERT_TRUE(vyplat::parseDoubleW(vyplat::utf8ToWide(text), d)) << text;
        EXPECT_EQ(d, tiny) << text;
    }
    ASSERT_TRUE(vyplat::parseDouble("-1e-400", d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(std::signbit(d));
}
