/*
 * Checks the conversions between JSON text in GBK, UTF-8 and UTF-16, byte for byte. Single code
 * points come first, then whole texts decoded to UTF-8, the refusal of malformed input, and the
 * way back to GBK. Non-ASCII bytes are written as hex escapes, so the expected bytes do not depend
 * on the encoding of the source.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "vyplat/JsonText.h"

namespace {

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would give a negative index into the digits.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(VyPlatformJsonText, CodePointToTextGivesTheOlderReadersBytes)
{
    // For U+00E9 the low six bits, 101001, go into A9 and the bits above them into C3.
    const struct {
        unsigned cp;
        const char* bytes;
    } cases[] = {
        {0x41, "41"},
        {0x7F, "7F"},
        {0xE9, "C3 A9"}, // UTF-8 below U+0800
        {0x7FF, "DF BF"},
        {0x4E2D, "D6 D0"},    // 中 in GBK
        {0x4E00, "D2 BB"},    // first of the range
        {0x9FA5, "FD 9B"},    // last of the range, still GBK
        {0x9FA6, "E9 BE A6"}, // just past it: UTF-8
        {0x3000, "E3 80 80"}, // ideographic space: outside both ranges
        {0xFF0C, "EF BC 8C"}, // fullwidth comma
        {0xF92C, "FD 9C"},    // compatibility ideograph GBK holds
        {0xF900, ""},         // one GBK does not hold: dropped
        {0xFA2D, ""},
        {0x1F600, "F0 9F 98 80"}, // joined surrogate pair
        {0x10FFFF, "F4 8F BF BF"},
        {0x110000, ""}, // beyond Unicode: empty
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(vyplat::CodePointToText(c.cp)), c.bytes) << std::hex << c.cp;
}

TEST(VyPlatformJsonText, ConversionLeavesTheProcessLocaleAlone)
{
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // leads to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(hex(vyplat::CodePointToText(0x4E2D)), "D6 D0");
    // A dropped character takes the failing path, which must leave the locale alone too.
    EXPECT_EQ(vyplat::CodePointToText(0xF900), "");
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}

TEST(VyPlatformJsonText, DecodesEachEncodingToUtf8)
{
    using E = vyplat::JsonTextEncoding;
    const std::string utf8 = "{\"\xE5\x90\x8D\xE7\xA7\xB0\":\"\xE4\xB8\xAD\"}"; // {"名称":"中"}
    // The UTF-16 rows pass their length because a plain C string would stop at the first zero
    // byte: 2 bytes of mark and ten characters of 2 bytes each make 22.
    const struct {
        const char* what;
        std::string bytes;
        E encoding;
    } cases[] = {
        {"GBK", "{\"\xC3\xFB\xB3\xC6\":\"\xD6\xD0\"}", E::Gbk},
        {"UTF-8", utf8, E::Utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, E::Utf8Bom},
        {"UTF-16LE with mark",
         std::string("\xFF\xFE{\0\"\0\x0D\x54\xF0\x79\"\0:\0\"\0\x2D\x4E\"\0}\0", 22), E::Utf16le},
        {"UTF-16BE with mark",
         std::string("\xFE\xFF\0{\0\"\x54\x0D\x79\xF0\0\"\0:\0\"\x4E\x2D\0\"\0}", 22), E::Utf16be},
    };
    for (const auto& c : cases) {
        std::string out;
        E found = E::Utf8;
        ASSERT_TRUE(vyplat::decodeJsonText(c.bytes, out, &found)) << c.what;
        // The expected text has no mark, so a leading mark must be gone from the output.
        EXPECT_EQ(out, utf8) << c.what;
        EXPECT_EQ(found, c.encoding) << c.what;
    }
    // Plain ASCII is UTF-8 and stays as it is.
    std::string out;
    ASSERT_TRUE(vyplat::decodeJsonText("{\"a\":\"\\u4e2d\"}", out));
    EXPECT_EQ(out, "{\"a\":\"\\u4e2d\"}");
}

TEST(VyPlatformJsonText, MalformedBytesAreRefusedAndLeaveTheOutputAlone)
{
    // The row of odd length holds the mark, one whole unit and half of another. In the last two
    // rows, DC00 comes without a high surrogate before it and D83D without a low one after it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"GBK lead byte cut by the end", "{\"a\":\"\xD6"},
        {"UTF-8 mark then invalid UTF-8", "\xEF\xBB\xBF{\"a\":\"\xD6\xD0\xFF\"}"},
        {"UTF-16 of odd length", std::string("\xFF\xFE{\0}", 5)},
        {"UTF-16 lone low surrogate", std::string("\xFF\xFE\x00\xDC", 4)},
        {"UTF-16 high surrogate at the end", std::string("\xFF\xFE\x3D\xD8", 4)},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so that a partial result or a cleared string would show.
        std::string out = "kept";
        EXPECT_FALSE(vyplat::decodeJsonText(c.bytes, out)) << c.what;
        EXPECT_EQ(out, "kept") << c.what;
    }
}

TEST(VyPlatformJsonText, Utf8ValidityChecks)
{
    EXPECT_TRUE(vyplat::isValidUtf8(""));
    EXPECT_TRUE(vyplat::isValidUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    // C0 AF would spell "/" in two bytes where one is enough.
    EXPECT_FALSE(vyplat::isValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(vyplat::isValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(vyplat::isValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(vyplat::isValidUtf8("\xE4\xB8"));         // cut
}

TEST(VyPlatformJsonText, WrittenTextKeepsCharactersGbkLacksAsEscapes)
{
    std::string gbk;
    // 中 in GBK; U+1F600, which GBK lacks, as a surrogate-pair escape.
    ASSERT_TRUE(vyplat::utf8JsonToGbk("\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"", gbk));
    // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200,
    // give DE00.
    EXPECT_EQ(gbk, "\"\xD6\xD0\\uD83D\\uDE00\"");
    // `gbk` still holds the earlier result, so this also shows that the output is replaced and not
    // appended to.
    ASSERT_TRUE(vyplat::utf8JsonToGbk("plain \xE4\xB8\xAD", gbk));
    EXPECT_EQ(gbk, "plain \xD6\xD0");
    EXPECT_FALSE(vyplat::utf8JsonToGbk("\xFF", gbk));
}
