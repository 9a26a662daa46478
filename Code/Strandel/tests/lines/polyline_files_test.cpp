// 3D polylines: the text files.
#include "CGeoPolyline3d.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace Vask;
using P = CGeoPoint3d;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own and helpers that read and write raw bytes there, so
// line ends are checked as they are on disk.
class PolylineFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id plus test name keeps test processes running side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("vy-polyline-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left; stray files would
        // shift the numbers exportFileEx picks.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    CString path(const std::string& name) const
    {
        const std::string s = (dir / name).string();
        // Each byte becomes one wide character, which is right for ASCII, so keep file names in
        // these tests to that.
        return CString(std::wstring(s.begin(), s.end()));
    }
    std::string read(const std::string& name) const
    {
        // A missing file reads as an empty string, so a comparison with expected text fails rather
        // than crashes.
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is closed at the end of the statement, so the text is on disk when
        // write returns. The folder must already exist.
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    fs::path dir;
};

} // namespace

TEST_F(PolylineFiles, WritesTheDocumentedLines)
{
    const CGeoPolyline3d p(std::vector<P>{{1, 2, 3}, {-0.5, 0, 10}});
    ASSERT_TRUE(p.exportFile(path("line.txt")));
    EXPECT_EQ(read("line.txt"), "1.000000000000000,2.000000000000000,3.000000000000000\r\n"
                                "-0.500000000000000,0.000000000000000,10.000000000000000\r\n");
    ASSERT_TRUE(CGeoPolyline3d().exportFile(path("empty.txt")));
    // Without points the file still holds one line end, not zero bytes.
    EXPECT_EQ(read("empty.txt"), "\r\n");
}

TEST_F(PolylineFiles, RoundTripAppends)
{
    const CGeoPolyline3d p(std::vector<P>{
        {512345.123456789012, 3456789.98765, -12.5}, {0.1, 0.2, 0.3}, {1e-9, -7, 4}});
    // Neither folder exists yet; the export has to create both.
    ASSERT_TRUE(p.exportFile(path("sub/deeper/line.txt")));
    CGeoPolyline3d q;
    ASSERT_TRUE(q.fromFile(path("sub/deeper/line.txt")));
    ASSERT_EQ(q.numControlPoints(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_NEAR(q[i].x, p[i].x, 1e-9);
        EXPECT_NEAR(q[i].y, p[i].y, 1e-9);
        EXPECT_NEAR(q[i].z, p[i].z, 1e-15);
    }
    ASSERT_TRUE(q.fromFile(path("sub/deeper/line.txt")));
    // Reading adds to the points already present: 3 + 3.
    EXPECT_EQ(q.numControlPoints(), 6u);
}

TEST_F(PolylineFiles, HugeCoordinatesRoundTripExactly)
{
    // "%.15f" of such values runs to hundreds of characters a field; every
    // one must be written in full and read back to the same double.
    const double big = std::numeric_limits<double>::max();
    // The largest double has 309 digits before the point; with 15 decimals, the point and a minus
    // sign a field takes 326 characters, so a short fixed buffer would not do.
    const CGeoPolyline3d p(std::vector<P>{{1e216, 4, 5}, {-big, big, -1e300}, {1, 2, 3}});
    ASSERT_TRUE(p.exportFile(path("line.txt")));
    ASSERT_TRUE(p.exportFileEx(path("numbered/line.txt")));
    // The new folder held no files, so the numbered export took 0.
    for (const char* name : {"line.txt", "numbered/line0.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name).find("nan"), std::string::npos);
        CGeoPolyline3d q;
        ASSERT_TRUE(q.fromFile(path(name)));
        ASSERT_EQ(q.numControlPoints(), 3u);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(q[i].x, p[i].x);
            EXPECT_EQ(q[i].y, p[i].y);
            EXPECT_EQ(q[i].z, p[i].z);
        }
    }
}

TEST_F(PolylineFiles, ReaderRulesTable)
{
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        size_t count;
    };
    // `count` is the number of points added. "$" separates points within a line, and empty fields
    // go before counting, so "1,,2,3" is one point. A piece without exactly three fields is
    // skipped unparsed, which lets "header" pass, but a bad number among three fields refuses the
    // whole file, including the good line before it.
    const Case cases[] = {
        {"several points on one line", " 1,2,3 $ 4,5,6 $ 7,8 \n", true, 2},
        {"empty fields are skipped", "1,,2,3\n", true, 1},
        {"empty pieces are skipped", "$$1,2,3$$\r\n\r\n", true, 1},
        {"LF and CR LF", "1,2,3\n4,5,6\r\n7,8,9", true, 3},
        {"wrong field counts ignored", "1,2\n1,2,3,4\nheader\n", true, 0},
        {"empty file", "", true, 0},
        {"not a number", "1,2,3\n1,abc,3\n", false, 0},
        {"trailing junk in a number", "1,2x,3\n", false, 0},
        {"non-finite value", "1,inf,3\n", false, 0},
        {"nan", "nan,1,3\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("in.txt", c.text);
        // One point is there beforehand, so a reader that cleared the polyline on failure would be
        // noticed.
        CGeoPolyline3d p(std::vector<P>{{9, 9, 9}});
        EXPECT_EQ(p.fromFile(path("in.txt")), c.ok);
        // A refused file leaves the polyline as it was.
        EXPECT_EQ(p.numControlPoints(), 1u + c.count);
    }
    write("in.txt", " 1,2,3 $ 4,5,6 $ 7,8 \n");
    CGeoPolyline3d p;
    ASSERT_TRUE(p.fromFile(path("in.txt")));
    // The spaces around "$" do not disturb the numbers.
    EXPECT_EQ(p[1].x, 4.0);
    EXPECT_EQ(p[1].z, 6.0);

    CGeoPolyline3d missing;
    EXPECT_FALSE(missing.fromFile(path("nowhere.txt")));
    EXPECT_EQ(missing.numControlPoints(), 0u);
}

TEST_F(PolylineFiles, NumberedExportsNeverOverwrite)
{
    const CGeoPolyline3d p(std::vector<P>{{1, 2, 3}});
    // A new folder: number 0, then 1.
    ASSERT_TRUE(p.exportFileEx(path("new/line.txt")));
    ASSERT_TRUE(p.exportFileEx(path("new/line.txt")));
    EXPECT_TRUE(fs::exists(dir / "new/line0.txt"));
    EXPECT_TRUE(fs::exists(dir / "new/line1.txt"));
    // The folder holds 3 files, one of them already named line3.txt: the
    // count starts at 3 and goes up to the first free name.
    write("other.dat", "keep");
    write("line3.txt", "keep");
    write("x.bin", "keep");
    fs::create_directories(dir / "folder-does-not-count");
    // Only the three files count, not the folders. line3.txt is taken, so the export moves on to
    // line4.txt.
    ASSERT_TRUE(p.exportFileEx(path("line.txt")));
    EXPECT_EQ(read("line3.txt"), "keep");
    EXPECT_EQ(read("line4.txt"), "1.000000000000000,2.000000000000000,3.000000000000000\r\n");
    // An extension longer than 8 characters stays in the name; the target
    // ends with a dot.
    ASSERT_TRUE(p.exportFileEx(path("new/line.verylongext")));
    // "verylongext" has 11 characters, so it is not split off. The folder holds line0.txt and
    // line1.txt, hence the 2, followed by the dot and an empty extension.
    EXPECT_TRUE(fs::exists(dir / "new/line.verylongext2."));
}

TEST_F(PolylineFiles, FailedWritesKeepTheOldFile)
{
    write("line.txt", "old");
    // A folder where the file's folder should be: the write fails.
    write("blocked", "x");
    const CGeoPolyline3d p(std::vector<P>{{1, 2, 3}});
    EXPECT_FALSE(p.exportFile(path("blocked/line.txt")));
    EXPECT_FALSE(p.exportFileEx(path("blocked/line.txt")));
    // This is the line.txt next to "blocked": a failed export must not fall back to writing there.
    EXPECT_EQ(read("line.txt"), "old");
}
