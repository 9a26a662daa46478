// The log writers: loading from a module list, the file name and line format,
// refused paths, and one logger written by several threads.
#include "OrvTesting.h"
#include "PluginTesting.h"
#include "ScrivelLoggers.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "vyplat/Folders.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using plugintest::linker;

// Exercises the log writers with their module loaded through the linker. Each test gets a
// temporary folder of its own, starts the module from a list file written there, and unloads it at
// the end. The writers are reached in two ways: as local objects opened on paths in that folder,
// and as loggers the front creates by class name. Results are checked mostly by reading the
// written files back line by line, along with their permissions and names.
VyRxDictionary* classes() { return plugintest::registryEntry(L"ClassDictionary"); }

// A file that cannot be opened gives an empty list, because the first getline already fails. Line
// ends are not part of the returned strings.
std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ScrivelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plugintest::startRegistry(); }

    void SetUp() override
    {
        folder = vyplat::makeUniqueFolder(L"/tmp/scrivel-");
        ASSERT_FALSE(folder.empty());
        const std::string list = vyplat::wideToUtf8(folder) + "/logs.dlcfg";
        // The unnamed stream is destroyed at the end of this statement, so the list is on disk and
        // closed before the linker reads it.
        std::ofstream(list) << "Scrivel.dll\n";
        ASSERT_TRUE(linker()->loadModuleList(vyplat::utf8ToWide(list).c_str()));
        // A list loads a module once; after an earlier test stopped it, it
        // is started again by name.
        ASSERT_TRUE(linker()->loadModule(L"Scrivel.dll", false, true));
        ASSERT_NE(classes()->at(L"CLoggerWrapper"), nullptr);
    }
    void TearDown() override
    {
        vyplat::removeFolderTree(folder);
        EXPECT_TRUE(linker()->unloadModule(L"Scrivel.dll", false));
    }
    std::string file(const char* name) const { return vyplat::wideToUtf8(folder) + "/" + name; }

    std::wstring folder;
};

TEST_F(ScrivelTest, ModuleRegistersBothWritersAndTheFrontMakesThemByName)
{
    for (const wchar_t* name : {L"CLoggerWrapper", L"CLog4PlusWrapper"}) {
        VyRxClass* cls = VyRxClass::cast(classes()->at(name));
        ASSERT_NE(cls, nullptr);
        EXPECT_STREQ(cls->parent()->name(), L"WqLogger");
        int32_t version = -1, maintenance = -1;
        cls->getClassVersion(version, maintenance);
        EXPECT_EQ(version, 0);
        EXPECT_EQ(maintenance, 0);
        EXPECT_EQ(cls->flags(), 0u);
    }
    WqLogger* writer = WqLogger::getInstance(L"CLoggerWrapper", L"module");
    EXPECT_NE(CLoggerWrapper::cast(writer), nullptr);
    WqLogger* silent = WqLogger::getInstance(L"CLog4PlusWrapper", L"sys");
    ASSERT_NE(CLog4PlusWrapper::cast(silent), nullptr);
    EXPECT_TRUE(silent->open());
    // The silent writer overrides only the open without a path. This call lands in the front's own
    // version, which answers false and makes no file.
    EXPECT_FALSE(silent->open(vyplat::utf8ToWide(file("silent.log")).c_str()));
    silent->subLog(3, "a.cpp", 1, "f", "nothing");
    EXPECT_FALSE(vyplat::pathExists(vyplat::utf8ToWide(file("silent.log"))));

    // Unloading takes the front's loggers with the module's classes.
    ASSERT_TRUE(linker()->unloadModule(L"Scrivel.dll", false));
    EXPECT_EQ(classes()->at(L"CLoggerWrapper"), nullptr);
    // With the class gone, the front still answers for the name, but with an object of its own
    // base class.
    WqLogger* plain = WqLogger::getInstance(L"CLoggerWrapper", L"module");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->isA(), WqLogger::desc());
    WqLogger::releaseLoggers();
    // TearDown expects to unload the module successfully, so it has to be loaded again here.
    ASSERT_TRUE(linker()->loadModule(L"Scrivel.dll", false, true));
}

TEST_F(ScrivelTest, LinesCarryTimeLevelSourceAndOneMessageEach)
{
    CLoggerWrapper logger;
    const std::string path = file("lines.log");
    ASSERT_TRUE(logger.open(vyplat::utf8ToWide(path).c_str()));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Levels 7, 0 and -1 have no name of their own and fall to "debug" with their number kept. The
    // last case hides what looks like a complete second log line behind a line end; it has to stay
    // inside the first line.
    struct Case {
        int level;
        const char* message;
        const char* expected;
    } const cases[] = {
        {3, "disk full", "[error:3], [src/a.cpp:650:Ns::Cls::Fn]----disk full"},
        {1, "opened", "[oper:1], [src/a.cpp:650:Ns::Cls::Fn]----opened"},
        {6, "ok", "[info:6], [src/a.cpp:650:Ns::Cls::Fn]----ok"},
        {7, "x", "[debug:7], [src/a.cpp:650:Ns::Cls::Fn]----x"},
        {0, "x", "[debug:0], [src/a.cpp:650:Ns::Cls::Fn]----x"},
        {-1, "x", "[debug:-1], [src/a.cpp:650:Ns::Cls::Fn]----x"},
        {4, "", "[warn:4], [src/a.cpp:650:Ns::Cls::Fn]----"},
        {5, "ends in a line end\n",
         "[notice:5], [src/a.cpp:650:Ns::Cls::Fn]----ends in a line end"},
        {2, "two\nlines\r\n", "[fatal:2], [src/a.cpp:650:Ns::Cls::Fn]----two\\nlines"},
        {3, "forged\n2024/01/01 00:00:00:000  [oper:1], [x:1:y]----",
         "[error:3], [src/a.cpp:650:Ns::Cls::Fn]----forged\\n2024/01/01 00:00:00:000  [oper:1], "
         "[x:1:y]----"},
    };
    for (const Case& c : cases)
        logger.subLog(c.level, "src/a.cpp", 650, "Ns::Cls::Fn", c.message);
    // Wide messages go out in the ANSI code page.
    logger.subLog(3, "w.cpp", 7, "W", L"\u6587\u4ef6");
    logger.close();
    logger.subLog(3, "w.cpp", 8, "W", "after close: dropped");

    const std::vector<std::string> lines = linesOf(path);
    // Ten cases and the wide message make 11 lines. A message split in two, or the one sent after
    // close, would raise the count.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    const std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}  )");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The stamp is 23 characters and the two blanks bring it to 25, so the level starts at
        // index 25. The size is asserted first because substr throws when its start lies past the
        // end.
        ASSERT_GE(lines[i].size(), 25u);
        EXPECT_TRUE(std::regex_match(lines[i].substr(0, 25), stamp)) << lines[i];
        EXPECT_EQ(lines[i].substr(25), cases[i].expected);
    }
    EXPECT_EQ(lines.back().substr(25),
              "[error:3], [w.cpp:7:W]----" + vyplat::wideToAnsi(L"\u6587\u4ef6"));
}

TEST_F(ScrivelTest, OpeningFailsHonestlyAndNeverFollowsALink)
{
    CLoggerWrapper logger;
    // The parent folders do not exist and opening does not make them, so the logger stays closed
    // and the next line is dropped.
    EXPECT_FALSE(logger.open(vyplat::utf8ToWide(file("missing/folder/x.log")).c_str()));
    logger.subLog(3, "a.cpp", 1, "f", "dropped");
    EXPECT_FALSE(logger.open(static_cast<const wchar_t*>(nullptr)));

    const std::string target = file("target.txt");
    std::ofstream(target) << "keep\n";
    const std::string link = file("link.log");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(logger.open(vyplat::utf8ToWide(link).c_str()));
    logger.subLog(3, "a.cpp", 1, "f", "not through the link");
    // The file behind the link still holds its single line, so neither the open nor the subLog
    // after it reached it.
    EXPECT_EQ(linesOf(target), std::vector<std::string>{"keep"});

    // A later open that succeeds writes again; appending keeps what was there.
    const std::string good = file("good.log");
    ASSERT_TRUE(logger.open(vyplat::utf8ToWide(good).c_str()));
    logger.subLog(3, "a.cpp", 1, "f", "one");
    ASSERT_TRUE(logger.open(vyplat::utf8ToWide(good).c_str()));
    logger.subLog(3, "a.cpp", 2, "f", "two");
    EXPECT_EQ(linesOf(good).size(), 2u);
}

TEST_F(ScrivelTest, DefaultFileLiesInTheStateFolderNamedByTimeProgramPidAndCategory)
{
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied, because the pointer from getenv may no longer hold the old value once setenv has
    // replaced it.
    const std::string saved = old ? old : "";
    // Neither folder level exists yet. The check at the end of the test expects the inner one to
    // have been made on the way, with access for its owner only.
    const std::string state = file("state/deeper");
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    WqLogger* sys = WqLogger::getInstance(L"CLoggerWrapper", L"sys");
    auto* writer = CLoggerWrapper::cast(sys);
    ASSERT_NE(writer, nullptr);
    const std::wstring path = writer->defaultPath();
    EXPECT_TRUE(writer->open());
    writer->subLog(3, "a.cpp", 1, "f", "to the default file");
    if (old)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");

    const std::regex name(state + "/\\d{8}_\\d{6}_ScrivelTests_PID" +
                          std::to_string(vyplat::currentProcessId()) + "_sys\\.log");
    EXPECT_TRUE(std::regex_match(vyplat::wideToUtf8(path), name)) << vyplat::wideToUtf8(path);
    // The file open() made: its name holds the second it was opened in,
    // which need not be the second of the name asked for above.
    std::vector<std::string> written;
    if (DIR* dir = opendir(state.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                written.push_back(state + "/" + entry->d_name);
        closedir(dir);
    }
    // defaultPath() only builds a name, so the one file here is the one open() made, although the
    // path was asked for twice.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(std::regex_match(written[0], name)) << written[0];
    EXPECT_EQ(linesOf(written[0]).size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    WqLogger::releaseLoggers();
}

TEST_F(ScrivelTest, ThreadsWritingOneLoggerNeverMixTheirLines)
{
    CLoggerWrapper logger;
    const std::string path = file("threads.log");
    ASSERT_TRUE(logger.open(vyplat::utf8ToWide(path).c_str()));
    constexpr int kThreads = 6, kLines = 300;
    std::vector<std::thread> threads;
    // Each thread copies t, since the loop goes on changing it, while the logger is shared by
    // reference.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < kLines; ++i) {
                const std::string message =
                    "thread " + std::to_string(t) + " line " + std::to_string(i) +
                    std::string(static_cast<size_t>(20 + (i * 7 + t) % 90), 'x');
                // The thread number is also passed as the source line, so it appears twice in the
                // output, and the levels run from 3 to 5, the three names the pattern accepts.
                logger.subLog(3 + t % 3, "t.cpp", t, "Worker::run", message.c_str());
            }
        });
    for (std::thread& th : threads)
        th.join();
    logger.close();

    const std::regex line(
        R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}  \[(error|warn|notice):\d\], \[t\.cpp:(\d):Worker::run\]----thread (\d) line (\d+)x+)");
    const std::vector<std::string> lines = linesOf(path);
    // Six threads with 300 lines each make 1800; a lost or split line changes the count.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    std::string previous;
    for (const std::string& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        // The source line and the number in the message come from the same thread, so a difference
        // means two lines were mixed.
        ASSERT_EQ(m[2], m[3]);
        const int t = std::stoi(m[3]);
        // Each thread's lines in its own order; time stamps never go back.
        EXPECT_EQ(std::stoi(m[4]), next[static_cast<size_t>(t)]++);
        // The stamp runs from year to milliseconds in fields of fixed width, so comparing text
        // compares times. The empty first value sorts before any stamp.
        EXPECT_LE(previous, l.substr(0, 23));
        previous = l.substr(0, 23);
    }
}

} // namespace
