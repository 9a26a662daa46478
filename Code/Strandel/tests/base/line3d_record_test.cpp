// Text record of the straight 3D entities: exact bytes, folders, lenient
// reading and independence from the process locale.
#include "CGeoLine3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace Vask;
using P = CGeoPoint3d;

namespace {

// Checks the two-line text record of the straight 3D entities: its exact bytes, its independence
// from the locale, the treatment of malformed input and the round trip of extreme values. Each
// test works in a temporary folder made by the fixture, where a file comes either from exportFile
// or from a plain write, and is then examined as raw bytes or through fromFile. One test changes
// the locale of the whole process, so the teardown resets it after each test.
class RecordFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array,
        // and the result is copied to dir_ before that array goes away.
        char tmpl[] = "/tmp/strandel_record_XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        ASSERT_NE(d, nullptr);
        dir_ = d;
    }
    void TearDown() override
    {
        // Done here and not at the end of a test, because a failing ASSERT leaves the test body
        // early and would hand a comma locale to the next test.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    // Widens byte by byte, which is right for ASCII names only.
    static CString wide(const std::string& s) { return CString(std::wstring(s.begin(), s.end())); }
    static std::string read(const std::string& path)
    {
        // Binary mode keeps the carriage returns, which are part of the compared bytes.
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void write(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::string dir_;
};

// A decimal comma for C++ streams, in case no such C locale is installed.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// One line per point, start then end, with 15 decimals and CR LF. The value -1e-15 is chosen to
// show up in the last decimal.
const char* const kExpected = "1.500000000000000,-2.250000000000000,3000000.125000000000000\r\n"
                              "-0.000000000000001,0.100000000000000,12345678.000000000000000\r\n";

} // namespace

TEST_F(RecordFolder, WritesTwoFixedLinesAndCreatesTheFolders)
{
    CGeoLineSeg3d seg(P(1.5, -2.25, 3000000.125), P(-1e-15, 0.1, 12345678));
    // Neither a nor b exists yet, so the export has to create both.
    const std::string path = file("a/b/seg.txt");
    ASSERT_TRUE(seg.exportFile(wide(path)));
    EXPECT_EQ(read(path), kExpected);

    // Reading it back gives the written values (15 decimals).
    CGeoLine3d line;
    EXPECT_TRUE(line.fromFile(wide(path)));
    EXPECT_EQ(line.startPoint().x, 1.5);
    EXPECT_EQ(line.startPoint().z, 3000000.125);
    EXPECT_EQ(line.endPoint().y, 0.1);

    // A file that cannot be created.
    EXPECT_FALSE(seg.exportFile(wide(dir_ + "/a/b/seg.txt/inner.txt")));
}

TEST_F(RecordFolder, OutputAndInputIgnoreTheProcessLocale)
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    const char* set = nullptr;
    for (const char* n : names)
        if ((set = std::setlocale(LC_ALL, n)) != nullptr)
            break;
    // Without such a C locale, at least the C++ global locale uses a comma.
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // Proves that the locale really changes number formatting; otherwise the comparison below
    // would show nothing.
    if (set) {
        char probe[32];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the locale " << set << " should use a decimal comma";
    }

    CGeoLineSeg3d seg(P(1.5, -2.25, 3000000.125), P(-1e-15, 0.1, 12345678));
    const std::string path = file("locale.txt");
    ASSERT_TRUE(seg.exportFile(wide(path)));
    EXPECT_EQ(read(path), kExpected);

    CGeoLineSeg3d back(P(9, 9, 9), P(9, 9, 9));
    back.fromFile(wide(path));
    EXPECT_EQ(back.startPoint().y, -2.25);
    EXPECT_EQ(back.endPoint().y, 0.1);
}

TEST_F(RecordFolder, LenientReadingKeepsWhatItCannotRead)
{
    // start and end are the points expected after reading; s0 or e0 there means that the line left
    // the point as it was.
    struct Case {
        const char* name;
        const char* text;
        P start, end;
    };
    const P s0(9, 9, 9), e0(8, 8, 8);
    // A line needs exactly three fields. "1,5,2,5,3,5" has six and is refused, and with no second
    // line both points stay.
    const Case cases[] = {
        {"blanks after commas, short second line", "1, 2, 3\n4,5\n", P(1, 2, 3), e0},
        {"runs of commas count as one", "1,,2,,,3\r\n,4,5,6,\r\n", P(1, 2, 3), P(4, 5, 6)},
        {"four fields are refused", "1,2,3,4\n5,6,7\n", s0, P(5, 6, 7)},
        {"longest valid prefix, 0 for none", "1.5abc,x,-2e1z\n7,8,9\n", P(1.5, 0, -20), P(7, 8, 9)},
        {"decimal commas split into more fields", "1,5,2,5,3,5\n", s0, e0},
        {"further lines ignored", "1,1,1\n2,2,2\n3,3,3\n", P(1, 1, 1), P(2, 2, 2)},
        {"empty file", "", s0, e0},
        {"no final newline", "1,2,3\n4,5,6", P(1, 2, 3), P(4, 5, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("in.txt");
        write(path, c.text);
        CGeoRay3d ray(s0, e0);
        // The result is true even for refused lines and an empty file, so it does not tell whether
        // a point changed.
        EXPECT_TRUE(ray.fromFile(wide(path)));
        EXPECT_EQ(ray.startPoint().x, c.start.x);
        EXPECT_EQ(ray.startPoint().y, c.start.y);
        EXPECT_EQ(ray.startPoint().z, c.start.z);
        EXPECT_EQ(ray.endPoint().x, c.end.x);
        EXPECT_EQ(ray.endPoint().z, c.end.z);
        EXPECT_EQ(ray.vector(), ray.endPoint() - ray.startPoint());
    }

    CGeoLineSeg3d seg(s0, e0);
    EXPECT_TRUE(seg.fromFile(wide(file("missing.txt"))));
    EXPECT_EQ(seg.startPoint(), s0);

    // An endless first line is refused without storing it; the next line counts.
    write(file("long.txt"), "1," + std::string(1 << 20, '5') + ",3\n4,5,6\n");
    // The long line has three fields, so its length is the reason for the refusal, not its field
    // count.
    EXPECT_TRUE(seg.fromFile(wide(file("long.txt"))));
    EXPECT_EQ(seg.startPoint(), s0);
    EXPECT_EQ(seg.endPoint(), P(4, 5, 6));
}

TEST_F(RecordFolder, ExtremeValuesRoundTripToFifteenDecimals)
{
    // The largest double needs 309 integer digits in fixed notation.
    CGeoLineSeg3d seg(P(1.7976931348623157e308, -1e-20, 123456789.123456789),
                      P(-0.5, 2e15, 1.0 / 3.0));
    const std::string path = file("extreme.txt");
    ASSERT_TRUE(seg.exportFile(wide(path)));
    const std::string text = read(path);
    EXPECT_EQ(text.find("e"), std::string::npos); // fixed notation only
    CGeoLineSeg3d back;
    back.fromFile(wide(path));
    EXPECT_EQ(back.startPoint().x, 1.7976931348623157e308);
    EXPECT_EQ(back.startPoint().y, 0.0); // -0.000000000000000
    EXPECT_NEAR(back.startPoint().z, 123456789.123456789, 1e-6);
    EXPECT_EQ(back.endPoint().y, 2e15);
    // Cutting 1/3 to 15 decimals loses about 3.3e-16, which is within the tolerance.
    EXPECT_NEAR(back.endPoint().z, 1.0 / 3.0, 1e-15);
}
