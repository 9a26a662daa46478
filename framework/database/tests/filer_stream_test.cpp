// Text stream filer: exact text of each field, reading it back, and the
// refusal of malformed, out-of-range or missing text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "QnDbStreamFiler.h"
#include "QnGeDriverPathPoint.h"
#include "QnGePoint.h"
#include "QnGeVector.h"

namespace {

// The filer holds a plain pointer to text. Members are destroyed in reverse order, so the filer
// goes before the stream it points at; keep text declared first.
struct StreamFixture {
    std::wstringstream text;
    QnDbStreamFiler filer;
    StreamFixture() { filer.controller()->stream = &text; }
    // Starts with the input ready to be read from its first character. A stringstream built this
    // way also puts its write position at 0, so a write here would overwrite the input instead of
    // following it.
    explicit StreamFixture(const std::wstring& input) : text(input)
    {
        filer.controller()->stream = &text;
    }
};

TEST(StreamFilerText, EachFieldHasItsText)
{
    struct Case {
        const char* name;
        std::function<void(QnDbFiler&)> write;
        std::wstring expected;
    };
    // Most fields end in a newline, but UInt64 and strings do not. A string's count includes its
    // terminator: "ab" gives 3 and then ab, and the empty string gives 1 alone. Doubles keep six
    // significant digits, so 1234567 turns into 1.23457e+06 and loses its last digit.
    std::vector<Case> cases = {
        {"Int16", [](QnDbFiler& f) { f.writeInt16(-32768); }, L"-32768\n"},
        {"UInt16", [](QnDbFiler& f) { f.writeUInt16(65535); }, L"65535\n"},
        {"Int32", [](QnDbFiler& f) { f.writeInt32(5); }, L"5\n"},
        {"UInt32", [](QnDbFiler& f) { f.writeUInt32(4000000000u); }, L"4000000000\n"},
        {"Boolean", [](QnDbFiler& f) { f.writeBoolean(-3); }, L"-3\n"},
        {"UInt8 as a number", [](QnDbFiler& f) { f.writeUInt8(65); }, L"65\n"},
        {"Bool",
         [](QnDbFiler& f) {
             f.writeBool(true);
             f.writeBool(false);
         },
         L"1\n0\n"},
        {"Double six digits", [](QnDbFiler& f) { f.writeDouble(3.14159265358979); }, L"3.14159\n"},
        {"Double large", [](QnDbFiler& f) { f.writeDouble(1234567.0); }, L"1.23457e+06\n"},
        {"Double plain", [](QnDbFiler& f) { f.writeDouble(0.5); }, L"0.5\n"},
        {"UInt64 has no separator", [](QnDbFiler& f) { f.writeUInt64(18446744073709551615ull); },
         L"18446744073709551615"},
        {"ObjectId", [](QnDbFiler& f) { f.writeObjectId(DbObjectId(12)); }, L"12\n"},
        {"Point3d", [](QnDbFiler& f) { f.writePoint3d(QnGePoint(1, 2.5, -3)); }, L"1\n2.5\n-3\n"},
        {"String ab", [](QnDbFiler& f) { f.writeString(L"ab"); }, L"3ab"},
        {"String empty", [](QnDbFiler& f) { f.writeString(L""); }, L"1"},
        {"string writes the count only", [](QnDbFiler& f) { f.writestring("abc"); }, L"4"},
        {"not carried",
         [](QnDbFiler& f) {
             // These four fields leave no text, yet the status stays eOk, so a caller gets no sign
             // that the value was dropped.
             f.writeChar(L'x');
             f.writechar('y');
             f.writeBytes("zz", 2);
             f.writeVector3d(QnGeVector(1, 2, 3));
         },
         L""},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps the text and the status of one case out of the next.
        StreamFixture s;
        c.write(s.filer);
        EXPECT_EQ(s.text.str(), c.expected) << c.name;
        EXPECT_EQ(s.filer.filerStatus(), Ncad::eOk) << c.name;
    }
}

TEST(StreamFilerText, DriverPathPointIsEightDoubles)
{
    StreamFixture s;
    // Eight different values show the order as well as the count: a swapped pair would change the
    // text.
    s.filer.writeDriverPathPoint(QnGeDriverPathPoint(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(s.text.str(), L"1\n2\n3\n4\n5\n6\n7\n8\n");
}

// Decimal comma and digit grouping, as many national locales have.
struct CommaPunct : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    // The string holds one character of value 3, the group size, which repeats to the left: under
    // this facet 1234567 would print as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

TEST(StreamFilerText, NumbersIgnoreTheStreamLocale)
{
    StreamFixture s;
    // The locale takes ownership of the facet and deletes it with its last reference, so there is
    // no delete here.
    s.text.imbue(std::locale(std::locale::classic(), new CommaPunct));
    s.filer.writeDouble(0.5);
    s.filer.writeInt32(1234567);
    EXPECT_EQ(s.text.str(), L"0.5\n1234567\n");
    double d = 0;
    int32_t i = 0;
    // The facet is still imbued, so reading is tested against it too: the point in "0.5" must be
    // taken as the decimal point, although this locale uses it to group digits.
    s.filer.readDouble(&d);
    s.filer.readInt32(&i);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(i, 1234567);
}

TEST(StreamFilerRoundTrip, FieldsReadBack)
{
    // One stream serves both halves: a stringstream keeps separate read and write positions, so
    // reading starts at the first field without a rewind. The text carries no field types, so the
    // reads must follow the order of the writes.
    StreamFixture s;
    QnDbFiler& f = s.filer;
    f.writeInt32(5);
    f.writeBool(true);
    f.writeInt16(-7);
    f.writeUInt16(9);
    f.writeUInt32(123456789u);
    f.writeUInt8(255);
    f.writeBoolean(1);
    f.writeDouble(-0.25);
    f.writeObjectId(DbObjectId(31));
    f.writeString(L"ab");
    f.writeUInt64(77);

    int32_t i32 = 0, boolean = 0;
    bool b = false;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint8_t u8 = 0;
    double d = 0;
    DbObjectId id;
    wchar_t str[8];
    uint64_t u64 = 0;
    f.readInt32(&i32);
    f.readBool(&b);
    f.readInt16(&i16);
    f.readUInt16(&u16);
    f.readUInt32(&u32);
    f.readUInt8(&u8);
    f.readBoolean(&boolean);
    f.readDouble(&d);
    f.readObjectId(&id);
    f.readString(str, 8);
    f.readUInt64(&u64);
    EXPECT_EQ(f.filerStatus(), Ncad::eOk);
    EXPECT_EQ(i32, 5);
    EXPECT_TRUE(b);
    EXPECT_EQ(i16, -7);
    EXPECT_EQ(u16, 9);
    EXPECT_EQ(u32, 123456789u);
    EXPECT_EQ(u8, 255);
    EXPECT_EQ(boolean, 1);
    EXPECT_EQ(d, -0.25);
    EXPECT_EQ(id.asIntId(), 31);
    EXPECT_EQ(std::wstring(str), L"ab");
    // "ab" is followed directly by the UInt64: "3ab77" splits correctly
    // because the string is read by its count.
    EXPECT_EQ(u64, 77u);
}

TEST(StreamFilerRoundTrip, StringsWithBlanksStayInStep)
{
    // The string is read by its count, not as one blank-delimited word.
    StreamFixture s;
    // The stream ends up holding 6, the five characters, 9 with its newline, and then 1 for the
    // empty string.
    s.filer.writeString(L"a b\tc");
    s.filer.writeInt32(9);
    s.filer.writeString(L"");
    // The old content shows that reading an empty string clears the target instead of leaving it
    // alone.
    std::wstring a, e = L"old";
    int32_t v = 0;
    s.filer.readString(a);
    s.filer.readInt32(&v);
    s.filer.readString(e);
    EXPECT_EQ(s.filer.filerStatus(), Ncad::eOk);
    EXPECT_EQ(a, L"a b\tc");
    EXPECT_EQ(v, 9);
    EXPECT_EQ(e, L"");
}

TEST(StreamFilerRoundTrip, StringsOfAnyValuesStayInStep)
{
    // Each string is followed by an Int32 that must still be found.
    struct Case {
        // The count is in UTF-16 units plus the terminator, whatever the width of wchar_t: x, a
        // surrogate pair and y make 4 + 1 = 5. A value that is no valid character is written as
        // U+FFFD, one unit, so a, U+FFFD and b give 3 + 1 = 4.
        const char* name;
        std::wstring written;
        std::wstring text; // what the stream holds after the count
        std::wstring read;
    } cases[] = {
        {"beyond the BMP", L"x\U0001F600y", L"5x\U0001F600y", L"x\U0001F600y"},
        {"beyond U+10FFFF", std::wstring(L"a") + wchar_t(0x110000) + L"b",
         L"4a\xFFFD"
         L"b",
         L"a\xFFFD"
         L"b"},
        {"lone surrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b",
         L"4a\xFFFD"
         L"b",
         L"a\xFFFD"
         L"b"},
    };
    for (const Case& c : cases) {
        StreamFixture s;
        s.filer.writeString(c.written.c_str());
        s.filer.writeInt32(6);
        // The compared text starts with the count digit and ends with the Int32 on its line, so a
        // wrong count shows here before anything is read.
        EXPECT_EQ(s.text.str(), c.text + L"6\n") << c.name;
        std::wstring back;
        int32_t v = 0;
        s.filer.readString(back);
        s.filer.readInt32(&v);
        EXPECT_EQ(s.filer.filerStatus(), Ncad::eOk) << c.name;
        EXPECT_EQ(back, c.read) << c.name;
        // A reader that took one character too many or too few from the string would miss this
        // number.
        EXPECT_EQ(v, 6) << c.name;
    }
}

TEST(StreamFilerDamage, BadTextIsRefusedWithAStatus)
{
    // Three refusals are told apart: eStreamTruncated when the text runs out, eInvalidInput when a
    // number is malformed or does not fit its type, and eStreamTooLarge when a string's count is
    // more than can be taken.
    struct Case {
        const char* name;
        std::wstring input;
        std::function<Ncad::ErrorStatus(QnDbFiler&)> read;
        Ncad::ErrorStatus expected;
    };
    std::vector<Case> cases = {
        {"empty", L"",
         [](QnDbFiler& f) {
             int32_t v;
             return f.readInt32(&v);
         },
         Ncad::eStreamTruncated},
        {"blanks only", L" \n\t",
         [](QnDbFiler& f) {
             // Blanks before a number are skipped, so this ends like the empty stream, as
             // truncated and not as malformed.
             int32_t v;
             return f.readInt32(&v);
         },
         Ncad::eStreamTruncated},
        {"letters", L"abc",
         [](QnDbFiler& f) {
             int32_t v;
             return f.readInt32(&v);
         },
         Ncad::eInvalidInput},
        {"lone sign", L"-x",
         [](QnDbFiler& f) {
             int32_t v;
             return f.readInt32(&v);
         },
         Ncad::eInvalidInput},
        {"Int16 out of range", L"70000\n",
         [](QnDbFiler& f) {
             int16_t v;
             return f.readInt16(&v);
         },
         Ncad::eInvalidInput},
        {"Int32 out of range", L"2147483648\n",
         [](QnDbFiler& f) {
             // 2147483648 is 2^31, one more than the largest Int32.
             int32_t v;
             return f.readInt32(&v);
         },
         Ncad::eInvalidInput},
        {"UInt8 out of range", L"256\n",
         [](QnDbFiler& f) {
             uint8_t v;
             return f.readUInt8(&v);
         },
         Ncad::eInvalidInput},
        {"negative unsigned", L"-1\n",
         [](QnDbFiler& f) {
             // The standard stream extraction would accept -1 for an unsigned type and wrap it to
             // 4294967295; the filer must refuse it.
             uint32_t v;
             return f.readUInt32(&v);
         },
         Ncad::eInvalidInput},
        {"UInt64 overflow", L"18446744073709551616",
         [](QnDbFiler& f) {
             // This is 2^64, one past the largest UInt64.
             uint64_t v;
             return f.readUInt64(&v);
         },
         Ncad::eInvalidInput},
        {"endless digits", std::wstring(200, L'1'),
         [](QnDbFiler& f) {
             uint64_t v;
             return f.readUInt64(&v);
         },
         Ncad::eInvalidInput},
        {"double garbage", L"e5\n",
         [](QnDbFiler& f) {
             // An exponent without digits before it is no number.
             double v;
             return f.readDouble(&v);
         },
         Ncad::eInvalidInput},
        {"string count too large", L"99999999999ab",
         [](QnDbFiler& f) {
             std::wstring v;
             return f.readString(v);
         },
         Ncad::eStreamTooLarge},
        {"string shorter than count", L"5ab",
         [](QnDbFiler& f) {
             // The count 5 promises four characters and a terminator, but two characters follow.
             std::wstring v;
             return f.readString(v);
         },
         Ncad::eStreamTruncated},
        {"string longer than buffer", L"6abcde",
         [](QnDbFiler& f) {
             // The count 6 stands for five characters and the terminator, twice what the buffer of
             // three can take.
             wchar_t v[3];
             return f.readString(v, 3);
         },
         Ncad::eStreamTooLarge},
    };
    for (const Case& c : cases) {
        StreamFixture s(c.input);
        EXPECT_EQ(c.read(s.filer), c.expected) << c.name;
        EXPECT_EQ(s.filer.filerStatus(), c.expected) << c.name;
        // Later reads are refused with the same status.
        int32_t v = 5;
        EXPECT_EQ(s.filer.readInt32(&v), c.expected) << c.name;
        // A refused read stores zero; the 5 put in beforehand would show a target left untouched.
        EXPECT_EQ(v, 0) << c.name;
    }
}

TEST(StreamFilerDamage, NoStreamAndNoFileAreReported)
{
    QnDbStreamFiler f;
    EXPECT_EQ(f.writeInt32(1), Ncad::eInvalidInput);
    EXPECT_EQ(f.filerStatus(), Ncad::eInvalidInput);
    // The status sticks, so it is cleared here to make the read fail for the missing stream and
    // not for the write before it.
    f.resetFilerStatus();
    int32_t v = 3;
    EXPECT_EQ(f.readInt32(&v), Ncad::eInvalidInput);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(f.seek(0, 0), Ncad::eInvalidInput);
    EXPECT_EQ(f.tell(), -1);
}

TEST(StreamFilerPosition, SeekAndTellUseTheStdioFile)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("0123456789", file);
    QnDbStreamFiler f;
    f.controller()->file = file;
    EXPECT_EQ(f.seek(3, 0), Ncad::eOk);
    EXPECT_EQ(f.tell(), 3);
    // The second argument is the stdio origin: 0 counts from the start, 2 from the end. The file
    // has ten bytes, so -2 from the end is position 8.
    EXPECT_EQ(f.seek(-2, 2), Ncad::eOk);
    EXPECT_EQ(f.tell(), 8);
    EXPECT_EQ(f.seek(0, 7), Ncad::eInvalidInput);
    // The test owns the file. The controller still holds the pointer, so the filer must not be
    // used for file access after this.
    std::fclose(file);
}

} // namespace
