// Path and string helpers: folder chains, path parts, splitting and the
// strict number parser.
#include "GeoPath.h"

#include "vyplat/Locale.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vask;

namespace {

// Checks the folder, path, text and number helpers. The folder tests call createDirectories inside
// a temporary folder and then ask the file system directly, so the helper's return value is not
// taken at its word. The number parser is tested with literals, with texts it must refuse, and bit
// for bit against a library conversion on chosen and random texts. Tests that change the working
// directory or the locale, which belong to the whole process, set them back themselves.
bool isFolder(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Owns a fresh folder and removes it with its contents on destruction, which also happens when a
// failing ASSERT leaves the test early.
class TempFolder {
public:
    TempFolder()
    {
        char tmpl[] = "/tmp/strandel_path_XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        // A failed creation leaves the path empty. The destructor then removes nothing, and a test
        // that joins names to the path would be working at the file system root.
        path_ = d ? d : "";
    }
    ~TempFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    // Widens byte by byte, which holds for the ASCII template above.
    CString wide() const { return CString(std::wstring(path_.begin(), path_.end())); }

private:
    std::string path_;
};

} // namespace

TEST(CreateDirectories, CreatesTheWholeMissingChainWithEitherSeparator)
{
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());

    // Trailing separator, three missing levels.
    EXPECT_NE(createDirectories(tmp.wide() + L"/a/b/c/"), 0);
    EXPECT_TRUE(isFolder(tmp.path() + "/a/b/c"));

    // Backslash-separated paths name the same folders.
    EXPECT_NE(createDirectories(tmp.wide() + L"\\a\\b\\d\\"), 0);
    EXPECT_TRUE(isFolder(tmp.path() + "/a/b/d"));

    // An existing folder is reported as present.
    EXPECT_NE(createDirectories(tmp.wide() + L"/a"), 0);
}

TEST(CreateDirectories, BareDriveCountsAsExistingAndCreatesNothing)
{
    TempFolder tmp;
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    // Inside the temporary folder a wrongly created relative folder named "C:" would show up where
    // the check below looks for it, and would be removed with the rest.
    ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
    EXPECT_EQ(createDirectories(CString(L"C:")), 1);
    EXPECT_EQ(createDirectories(CString(L"C:\\")), 1);
    EXPECT_FALSE(isFolder(tmp.path() + "/C:"));
    // Go back before tmp is destroyed, so that the process is not left in a deleted working
    // directory.
    ASSERT_EQ(::chdir(before), 0);
}

TEST(CreateDirectories, FileInTheWayFails)
{
    TempFolder tmp;
    std::string file = tmp.path() + "/plain";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(createDirectories(tmp.wide() + L"/plain/sub"), 0);
    // The path exists but is a file, so it must not be reported as a present folder.
    EXPECT_EQ(createDirectories(tmp.wide() + L"/plain"), 0);
}

TEST(PathParts, FolderAndExtension)
{
    // The folder keeps its trailing separator, and the extension comes without its dot and with
    // its case unchanged.
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* ext;
    };
    const Case cases[] = {
        {L"C:\\a\\b.txt", L"C:\\a\\", L"txt"},
        {L"D:\\x\\file.tar.gz", L"D:\\x\\", L"gz"},
        {L"D:\\x.y\\file", L"D:\\x.y\\", L""},       // the dot is in a folder name
        {L"D:\\x\\name.abcdefghi", L"D:\\x\\", L""}, // nine characters: too long
        {L"D:\\x\\name.abcdefgh", L"D:\\x\\", L"abcdefgh"},
        {L"/srv/data/Model.QNQMD", L"/srv/data/", L"QNQMD"},
        {L"file.stl", L"", L"stl"},
        {L"noext", L"", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        // The trace prints the length of the path, which differs for each entry and so identifies
        // the case.
        SCOPED_TRACE(std::wstring(c.path).size());
        EXPECT_EQ(folderOfPath(CString(c.path)), CString(c.folder));
        EXPECT_EQ(extensionOfPath(CString(c.path)), CString(c.ext));
    }
}

TEST(AnsiText, ConvertsGbkStopsAtNulAndTrimsTheEnd)
{
    // "中文" in GBK followed by blanks, a NUL and bytes that must be ignored.
    std::string bytes("\xD6\xD0\xCE\xC4  \t", 7);
    // The explicit length 7 above covers four GBK bytes, two blanks and a tab. The NUL is added
    // separately, so the blanks to be trimmed stand before it and not at the end of the input.
    bytes.push_back('\0');
    bytes += "tail";
    EXPECT_EQ(ansiToCString(bytes), CString(L"\u4E2D\u6587"));
    // Only the end is trimmed; leading blanks belong to the text.
    EXPECT_EQ(ansiToCString(std::string("  lead kept  ")), CString(L"  lead kept"));
    EXPECT_EQ(ansiToCString(std::string()), CString(L""));
}

TEST(Splitting, GeoStringToStringArrayTrimsAndSkipsEmptyPieces)
{
    CStringArray out;
    // This entry must be gone afterwards: the function replaces the content of the array, unlike
    // splitString below.
    out.Add(CString(L"stale"));
    wchar_t semicolon[] = L";";
    GeoStringToStringArray(CString(L" a ; b ;;c"), out, semicolon);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[0], CString(L"a"));
    EXPECT_EQ(out[1], CString(L"b"));
    EXPECT_EQ(out[2], CString(L"c"));

    // A piece of blanks only becomes an empty entry; several delimiters.
    wchar_t delims[] = L",;";
    // Empty pieces are dropped before trimming. The leading and trailing delimiters therefore add
    // nothing, while the three blanks count as a piece and are then trimmed to an empty entry.
    GeoStringToStringArray(CString(L";x,   ;y,"), out, delims);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[0], CString(L"x"));
    EXPECT_EQ(out[1], CString(L""));
    EXPECT_EQ(out[2], CString(L"y"));

    GeoStringToStringArray(CString(L""), out, delims);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(Splitting, SplitStringAppendsUntrimmedTokens)
{
    CStringArray out;
    out.Add(CString(L"kept"));
    // The result is the size of the whole array and not the number of added tokens: one kept entry
    // plus three tokens gives 4.
    EXPECT_EQ(splitString(out, CString(L"1, 2,,3 "), CString(L",")), 4);
    EXPECT_EQ(out[0], CString(L"kept"));
    EXPECT_EQ(out[1], CString(L"1"));
    EXPECT_EQ(out[2], CString(L" 2"));
    EXPECT_EQ(out[3], CString(L"3 "));
    // Delimiters alone add no token, so the size stays 4.
    EXPECT_EQ(splitString(out, CString(L",,,"), CString(L",")), 4);
}

TEST(ParseDouble, AcceptsTheStrictGrammarWithCorrectRounding)
{
    struct Case {
        const char* text;
        double value;
    };
    // Expected values are the compiler's own conversions of the literals.
    const Case cases[] = {
        {"0", 0.0},
        {"-0.5", -0.5},
        {"12", 12.0},
        {"1e5", 100000.0},
        {"2.5E-3", 2.5E-3},
        {"007", 7.0},
        {"0.1", 0.1},
        {"-123.456e+2", -123.456e+2},
        {"3.14159265358979323846", 3.14159265358979323846},
        {"12345678901234", 12345678901234.0}, // beyond a 32-bit accumulator
        {"4294967296.5", 4294967296.5},
        {"1e-300", 1e-300},
        {"00.25", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -99.0;
        ASSERT_TRUE(parseDouble(c.text, v));
        EXPECT_EQ(v, c.value);
    }
    double negZero = 1.0;
    ASSERT_TRUE(parseDouble("-0", negZero));
    EXPECT_EQ(negZero, 0.0);
    // The comparison above holds for both zeros, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(negZero));
}

TEST(ParseDouble, RefusesEverythingElseAndLeavesTheValue)
{
    // A point needs digits on both sides, a plus sign is refused in front of the number, and an
    // exponent needs at least one digit. Blanks, hexadecimal, inf and nan are refused too.
    const char* bad[] = {
        ".5", "-.5", "5.",    "+5",  " 5",   "5 ",  "1e",  "1e+",   "1E-", "12a",  "",
        "-",  "e5",  "1.2.3", "1,5", "0x10", "inf", "nan", "1e5.0", "--1", "1.e5", "1e--2",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The preset value shows whether a refused text has written to the output.
        double v = 42.0;
        EXPECT_FALSE(parseDouble(text, v));
        EXPECT_EQ(v, 42.0);
    }
    double v = 42.0;
    EXPECT_FALSE(parseDouble(nullptr, v));
    EXPECT_EQ(v, 42.0);
}

// The library's correctly rounded conversion of a text of the strict grammar
// (strtod in the C locale where the value lies beyond a double's range).
double libraryValue(const std::string& text)
{
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Out-of-range texts report an error here and leave v unset by the conversion, so they go on
    // to the second way. The pointer check makes sure that the whole text was used.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size())
        return v;
    return vyplat::c_strtod(text.c_str(), nullptr);
}

// Unlike ==, this tells -0.0 from 0.0.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ParseDouble, AgreesBitForBitWithTheLibraryConversion)
{
    // Around the limits of the exact way (53-bit mantissas, 10^22, 19
    // significant digits), zeros that only move the point, and values beyond
    // a double's range.
    const std::string cases[] = {"9007199254740992",
                                 "9007199254740993",
                                 "9007199254740993e-5",
                                 "-9007199254740991.0e22",
                                 "1e22",
                                 "1e23",
                                 "1e-22",
                                 "1e-23",
                                 "123456789012345678e5",
                                 "1234567890123456789",
                                 "12345678901234567890",
                                 "9999999999999999999",
                                 "0.000000000000000000000000001",
                                 "4.9e-324",
                                 "2.4703282292062327e-324",
                                 "2.4703282292062328e-324",
                                 "1e-400",
                                 "1.7976931348623157e308",
                                 "1.7976931348623159e308",
                                 "1e309",
                                 "-1e99999999",
                                 "500000.000000000000000",
                                 "3000000.000000000000000",
                                 "-2.038998901509282",
                                 "0.1",
                                 "000000000000000000000001.5",
                                 "1000000000000000000000000000000",
                                 "1000000000000000000000000000000.0e-30",
                                 "0e999999999",
                                 "-0.0e-5",
                                 "-0",
                                 "123.4560000000000000000000000e3",
                                 "0.30000000000000004",
                                 "8.98846567431158e307",
                                 "1.00000000000000000000000000000000000000001",
                                 "7.2057594037927933e16",
                                 "100000000000000000000000.00000001e-10",
                                 "0.000123000e+0025"};
    // One example is 9007199254740993, which is 2^53 + 1 and lies halfway between two doubles; it
    // must round to the even neighbour 9007199254740992.
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        double v = 42.0;
        ASSERT_TRUE(parseDouble(text.c_str(), v));
        EXPECT_TRUE(sameBits(v, libraryValue(text))) << v << " " << libraryValue(text);
    }
    // Random texts of the grammar: runs of zeros inside, before and after
    // the digits, up to 25 digits on either side of the point, exponents
    // near and far.
    std::mt19937_64 rng(20261216);
    // The generator is captured by reference, so each call continues the same sequence; a copy
    // would repeat its digits.
    auto digits = [&rng](size_t n) {
        std::string d;
        // About 0.4 of the digits become zero: a third are forced, and a tenth of the others come
        // out as zero by chance.
        for (size_t i = 0; i < n; ++i)
            d += rng() % 3 == 0 ? '0' : static_cast<char>('0' + rng() % 10);
        return d;
    };
    size_t differ = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text = rng() % 2 ? "-" : "";
        text += digits(1 + rng() % 25);
        if (rng() % 4 != 0)
            text += "." + digits(1 + rng() % 25);
        if (rng() % 3 == 0) {
            text += rng() % 2 ? "e" : "E";
            const int sign = static_cast<int>(rng() % 3);
            text += sign == 0 ? "" : sign == 1 ? "+" : "-";
            // About a quarter of the exponents go up to 399, which pushes values past both ends of
            // the double range. The others stay below 30.
            text += std::to_string(rng() % 4 == 0 ? rng() % 400 : rng() % 30);
        }
        double v = 0.0;
        // A refused text counts as a difference as well, since every generated text follows the
        // grammar.
        if (!parseDouble(text.c_str(), v) || !sameBits(v, libraryValue(text))) {
            // The first nine failing texts are printed and the others only counted, so a general
            // failure does not flood the log.
            if (++differ < 10)
                ADD_FAILURE() << text;
        }
    }
    EXPECT_EQ(differ, 0u);
}

TEST(ParseDouble, IgnoresTheProcessLocale)
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    const char* set = nullptr;
    for (const char* n : names)
        if ((set = std::setlocale(LC_NUMERIC, n)) != nullptr)
            break;
    // Without a comma locale the checks below would pass without proving anything, so the test is
    // skipped rather than passed.
    if (!set)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    double v = 0.0;
    // Both directions matter: the point must still be read, and the comma must not become valid.
    EXPECT_TRUE(parseDouble("1.5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(parseDouble("1,5", v));
    std::setlocale(LC_NUMERIC, "C");
}
