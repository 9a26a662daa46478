/*
 * Checks the ini reader and writer and the ribbon rule that depends on them. The reader is fed
 * bytes directly or from a file; the writer works in a temporary folder of each test, and its
 * results are compared byte for byte as well as read back through the reader. The refusal test
 * also checks that a failed write leaves the file unchanged.
 */
#include "orvista/IniFile.h"
#include "orvista/Utilities.h"

#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvista;

namespace {

// The file's bytes, written whole or read whole.
bool writeBytes(const std::string& file, const std::string& bytes)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may fail to reach the disk only on closing, so the result of fclose counts as
    // well.
    return std::fclose(f) == 0 && written;
}

bool readBytes(const std::string& file, std::string& bytes)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return true;
}

} // namespace

TEST(IniFile, ReadsGbkSectionsAndIntegersLikeTheProfileReader)
{
    IniFile ini;
    std::string gbk = vyplat::wideToAnsi(L"; 配置\r\n[SPECIAL]\r\nmon=2\r\nconstruction = 0\r\n"
                                         L"slope=12abc\r\n[名称]\r\n标题=岫衡\r\n");
    // None of the characters above has the byte E1 in its UTF-8 form.
    ASSERT_NE(gbk.find('\xe1'), std::string::npos); // really GBK, not UTF-8
    ini.parse(gbk);
    EXPECT_EQ(ini.getInt(L"SPECIAL", L"mon", 0), 2);
    // Section and key are found whatever their case.
    EXPECT_EQ(ini.getInt(L"special", L"MON", 0), 2);
    // A key that is present with 0 wins over the default of 5.
    EXPECT_EQ(ini.getInt(L"SPECIAL", L"construction", 5), 0);
    // The number ends at the first character that is no digit, so "12abc" reads as 12.
    EXPECT_EQ(ini.getInt(L"SPECIAL", L"slope", 0), 12);
    EXPECT_EQ(ini.getInt(L"SPECIAL", L"unpublished", 0), 0);
    EXPECT_EQ(ini.getInt(L"NONE", L"mon", -1), -1);
    EXPECT_EQ(ini.getString(L"名称", L"标题", L""), L"岫衡");
}

TEST(IniFile, MissingFileReadsAsEmpty)
{
    IniFile ini;
    // A failed load leaves the object usable: every lookup falls back to its default.
    EXPECT_FALSE(ini.load(L"/nonexistent/Config/Config.ini"));
    EXPECT_EQ(ini.getInt(L"SPECIAL", L"mon", 0), 0);
    EXPECT_FALSE(ini.hasSection(L"SPECIAL"));
}

TEST(IniFile, Utf8WithByteOrderMarkIsAccepted)
{
    IniFile ini;
    // E5 B2 AB is 岫 in UTF-8; the mark in front is what tells the reader not to take the bytes for
    // GBK.
    ini.parse("\xEF\xBB\xBF[a]\nk=\xE5\xB2\xAB\n");
    EXPECT_EQ(ini.getString(L"a", L"k", L""), L"岫");
}

TEST(WriteIniValue, ReplacesAddsAndKeepsTheRestOfTheFile)
{
    // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orv-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::wstring path = vyplat::ansiToWide(pattern) + L"/Config/Config.ini";
    // A missing file (and folder) gets the section and the key.
    ASSERT_TRUE(WriteIniValue(path, L"LOCATION", L"index", L"1039"));
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.getInt(L"LOCATION", L"index", 0), 1039);

    // The section is in lower case, the key in upper case with blanks around its equals sign, and
    // the last line has no line break; the writes below have to cope with each of these.
    const std::string gbk = vyplat::wideToAnsi(
        L"; 配置\r\n[SPECIAL]\r\nmon=1\r\n[location]\r\nINDEX = 1037\r\n; 注释\r\n\r\n"
        L"[名称]\r\n标题=岫衡");
    const std::string file = std::string(pattern) + "/Config/Config.ini";
    ASSERT_TRUE(writeBytes(file, gbk));
    // The key's line is replaced whatever the case of section and key.
    ASSERT_TRUE(WriteIniValue(path, L"LOCATION", L"index", L"1040"));
    // A new key goes to the end of its section, a new section to the end.
    ASSERT_TRUE(WriteIniValue(path, L"SPECIAL", L"slope", L"1"));
    ASSERT_TRUE(WriteIniValue(path, L"名称", L"版本", L"二"));
    ASSERT_TRUE(WriteIniValue(path, L"NEW", L"k", L"v"));
    std::string bytes;
    ASSERT_TRUE(readBytes(file, bytes));
    // The index line is replaced whole, taking the caller's spelling of the key, while the section
    // header keeps its own. New lines end in CRLF like the rest, and the last line gets the break
    // it lacked before 版本 follows it.
    EXPECT_EQ(
        vyplat::ansiToWide(bytes),
        L"; 配置\r\n[SPECIAL]\r\nmon=1\r\nslope=1\r\n[location]\r\nindex=1040\r\n; 注释\r\n\r\n"
        L"[名称]\r\n标题=岫衡\r\n版本=二\r\n[NEW]\r\nk=v\r\n");
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.getInt(L"LOCATION", L"index", 0), 1040);
    EXPECT_EQ(ini.getString(L"名称", L"标题", L""), L"岫衡");
    // Lines it does not touch keep their bytes, even ones that are no GBK.
    const std::string odd = "[x]\nk=\xE5\xB2\xAB\xFF\n";
    ASSERT_TRUE(writeBytes(file, odd));
    ASSERT_TRUE(WriteIniValue(path, L"LOCATION", L"index", L"1041"));
    ASSERT_TRUE(readBytes(file, bytes));
    // The file uses bare line feeds, so the added lines do too.
    EXPECT_EQ(bytes, odd + "[LOCATION]\nindex=1041\n");
    // A file in UTF-8 with its mark stays so.
    const std::string marked = "\xEF\xBB\xBF[a]\nk=\xE5\xB2\xAB\n";
    ASSERT_TRUE(writeBytes(file, marked));
    ASSERT_TRUE(WriteIniValue(path, L"a", L"名", L"岫"));
    ASSERT_TRUE(readBytes(file, bytes));
    // The mark decides the encoding of the new line: 名 and 岫 are written in UTF-8, not GBK.
    EXPECT_EQ(bytes, marked + vyplat::wideToUtf8(L"名=岫\n"));
    // A file that cannot be written is reported.
    EXPECT_FALSE(WriteIniValue(L"/proc/orv-no/Config.ini", L"a", L"b", L"c"));
    vyplat::removeFolderTree(vyplat::ansiToWide(pattern));
}

#include "orvista/RibbonRules.h"

TEST(WriteIniValue, RefusesWhatWouldNotReadBackAndLeavesTheFileAsItWas)
{
    char pattern[] = "/tmp/orv-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string file = std::string(pattern) + "/Config.ini";
    const std::wstring path = vyplat::utf8ToWide(file);
    const std::string gbk =
        vyplat::wideToAnsi(L"[LOCATION]\r\nindex=1038\r\n[SPECIAL]\r\nslope=0\r\n");
    // Each case is a text that would spill into other lines, blur where section, key and value
    // begin and end, or be lost in the file's encoding. In the NUL case \000 is one octal escape,
    // so the value is '1', NUL, '2', and the length of 3 keeps the NUL from ending it.
    struct Case {
        const char* what;
        std::wstring section, key, value;
    } const cases[] = {
        {"lines of its own in the value", L"LOCATION", L"index", L"1\r\n[SPECIAL]\r\nslope=9"},
        {"a line feed in the key", L"LOCATION", L"a\nb", L"1"},
        {"a NUL in the value", L"LOCATION", L"index", std::wstring(L"1\0002", 3)},
        {"a bracket in the section", L"LOCATION]x", L"index", L"1"},
        {"an empty section", L"", L"index", L"1"},
        {"blanks around the section", L" LOCATION", L"index", L"1"},
        {"an equals sign in the key", L"LOCATION", L"in=dex", L"1"},
        {"a comment for a key", L"LOCATION", L";index", L"1"},
        {"an empty key", L"LOCATION", L"", L"1"},
        {"a character GBK cannot hold", L"LOCATION", L"index", L"\U0001F600"},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, so a write that wrongly got through cannot affect the next
        // one.
        ASSERT_TRUE(writeBytes(file, gbk));
        EXPECT_FALSE(WriteIniValue(path, c.section, c.key, c.value)) << c.what;
        std::string bytes;
        ASSERT_TRUE(readBytes(file, bytes));
        EXPECT_EQ(bytes, gbk) << c.what;
    }
    // A file that cannot be read is never replaced by one of a single key
    // (root reads any file: the case needs an ordinary user).
    ASSERT_TRUE(writeBytes(file, gbk));
    // Mode 0200 lets the owner write but not read. The mode is put back to 0600 afterwards, or the
    // comparison below could not open the file.
    if (::geteuid() != 0 && ::chmod(file.c_str(), 0200) == 0) {
        EXPECT_FALSE(WriteIniValue(path, L"LOCATION", L"index", L"1"));
        ::chmod(file.c_str(), 0600);
        std::string bytes;
        ASSERT_TRUE(readBytes(file, bytes));
        EXPECT_EQ(bytes, gbk);
    }
    // The same character is fine in a UTF-8 file, and reads back.
    const std::string marked = "\xEF\xBB\xBF[a]\nk=1\n";
    ASSERT_TRUE(writeBytes(file, marked));
    // GBK has no code for U+1F600, which is why the same value was refused above.
    ASSERT_TRUE(WriteIniValue(path, L"a", L"k", L"\U0001F600"));
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.getString(L"a", L"k", L""), L"\U0001F600");
    vyplat::removeFolderTree(vyplat::utf8ToWide(pattern));
}

TEST(RibbonCategoryRule, SpecialKeysShowTheOptionalCategories)
{
    IniFile ini;
    // Only mon is set, so the other three optional categories fall back to 0 and stay hidden.
    ini.parse("[SPECIAL]\nmon=1\n");
    struct Case {
        const wchar_t* name;
        int id;
        bool shown;
    };
    // A hidden category still gets its id: 施工专题 answers 145 with shown false. Names without a
    // rule, such as 其他, share 142 with 地质专题.
    const Case cases[] = {{L"地质专题", 142, true},  {L"剖切", 142, true},
                          {L"施工专题", 145, false}, {L"监测专题", 144, true},
                          {L"边坡专题", 142, false}, {L"未发布功能", -1, false},
                          {L"其他", 142, true}};
    for (const auto& c : cases) {
        CategoryRule r = RibbonCategoryRule(c.name, ini);
        EXPECT_EQ(r.commandId, c.id);
        EXPECT_EQ(r.shown, c.shown);
    }
    // An explicit construction=0 hides its category just as a missing key does.
    ini.parse("[SPECIAL]\nmon=2\nslope=1\nunpublished=1\nconstruction=0\n");
    EXPECT_TRUE(RibbonCategoryRule(L"监测专题", ini).shown); // 2 counts as on
    EXPECT_TRUE(RibbonCategoryRule(L"边坡专题", ini).shown);
    EXPECT_TRUE(RibbonCategoryRule(L"未发布功能", ini).shown);
    EXPECT_FALSE(RibbonCategoryRule(L"施工专题", ini).shown);
    // With nothing parsed at all, an optional category is hidden.
    IniFile none;
    EXPECT_FALSE(RibbonCategoryRule(L"监测专题", none).shown);
}
