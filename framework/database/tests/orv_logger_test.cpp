// The logging front: one logger per (class name, category), the writer class
// found by name with the silent base as fall-back, the cached system and
// operation loggers, message formatting and the level texts.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "WqLogger.h"
#include "orv_support.h"

namespace {

// A creatable class that is no logger.
class NotALogger : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(NotALogger);
    NotALogger() { ++sMade; }
    ~NotALogger() override { ++sDestroyed; }
    static int sMade;
    static int sDestroyed;
};
int NotALogger::sMade = 0;
int NotALogger::sDestroyed = 0;
VYRX_DEFINE_BARE_MEMBERS(NotALogger, VyRxObject);

class LoggerFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        vydbRxInitObjectModel();
        WqLogger::releaseLoggers();
    }
    void TearDown() override
    {
        WqLogger::releaseLoggers();
        CLoggerWrapper::uninstall();
        if (VyRxClass* cls = NotALogger::desc())
            deleteVyRxClass(cls);
    }
};

} // namespace

TEST_F(LoggerFront, RegisteredAsABareCreatableClass)
{
    VyRxDictionary* classes = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
    ASSERT_NE(classes, nullptr);
    VyRxClass* cls = VyRxClass::cast(classes->at(L"WqLogger"));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, WqLogger::desc());
    ASSERT_NE(cls->parent(), nullptr);
    EXPECT_STREQ(cls->parent()->name(), L"VyRxObject");
    int32_t version = -1, maintenance = -1;
    cls->getClassVersion(version, maintenance);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(maintenance, 0);
    EXPECT_EQ(cls->flags(), 0u);

    VyRxObject* made = nullptr;
    ASSERT_EQ(WqNewObject(made, L"WqLogger"), Ncad::eOk);
    EXPECT_EQ(made->isA(), WqLogger::desc());
    delete made;
}

// Without the logging plug-in every category gets the silent base: enabled
// for errors, formats the message, writes nothing and opens nothing.
TEST_F(LoggerFront, WithoutTheWriterTheSilentBaseStandsIn)
{
    WqLogger* sys = WqLogger::getSysLogger();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->isA(), WqLogger::desc());
    EXPECT_EQ(WqLogger::getSysLogger(), sys);
    EXPECT_TRUE(sys->isEnabledFor(WqLogger::kError));
    EXPECT_FALSE(sys->open());
    EXPECT_FALSE(sys->open(L"/tmp/never.log"));
    sys->log(3, "src/a.cpp", 7, "f", L"value %d\n", 42);
    EXPECT_EQ(sys->wideMessage(), L"value 42\n");
    EXPECT_STREQ(sys->LoggerName(), L"CLoggerWrapper");
    EXPECT_STREQ(sys->Category(), L"sys");

    WqLogger* oper = WqLogger::getOperationLogger();
    ASSERT_NE(oper, nullptr);
    EXPECT_NE(oper, sys);
    EXPECT_STREQ(oper->Category(), L"oper");

    // A writer registered later does not replace the loggers already made.
    CLoggerWrapper::install();
    EXPECT_EQ(WqLogger::getSysLogger(), sys);
    EXPECT_EQ(CLoggerWrapper::cast(WqLogger::getSysLogger()), nullptr);
}

// One logger per exact (class name, category); the cached loggers are opened
// once, those from getInstance never by the front.
TEST_F(LoggerFront, OneLoggerPerClassAndCategory)
{
    CLoggerWrapper::install();
    WqLogger* sys = WqLogger::getSysLogger();
    auto* writer = CLoggerWrapper::cast(sys);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(WqLogger::getSysLogger(), sys);
    EXPECT_EQ(writer->opens, 1);

    EXPECT_EQ(WqLogger::getInstance(L"CLoggerWrapper", L"sys"), sys);
    WqLogger* oper = WqLogger::getInstance(L"CLoggerWrapper", L"oper");
    WqLogger* upper = WqLogger::getInstance(L"CLoggerWrapper", L"SYS");
    ASSERT_NE(CLoggerWrapper::cast(oper), nullptr);
    ASSERT_NE(CLoggerWrapper::cast(upper), nullptr);
    EXPECT_NE(oper, sys);
    EXPECT_NE(upper, sys);
    EXPECT_NE(upper, oper);
    EXPECT_EQ(CLoggerWrapper::cast(oper)->opens, 0);
    EXPECT_EQ(CLoggerWrapper::cast(upper)->opens, 0);

    // The operation logger is the one already made for "oper", opened now.
    EXPECT_EQ(WqLogger::getOperationLogger(), oper);
    EXPECT_EQ(WqLogger::getOperationLogger(), oper);
    EXPECT_EQ(CLoggerWrapper::cast(oper)->opens, 1);
    EXPECT_EQ(writer->opens, 1);

    // Another class name with the same category is another logger.
    WqLogger* other = WqLogger::getInstance(L"WqLogger", L"sys");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, sys);
    EXPECT_EQ(other->isA(), WqLogger::desc());

    WqLogger::flushLoggers();
    EXPECT_EQ(writer->flushes, 1);
    EXPECT_EQ(CLoggerWrapper::cast(oper)->flushes, 1);
    EXPECT_EQ(CLoggerWrapper::cast(upper)->flushes, 1);
}

TEST_F(LoggerFront, ReleaseDeletesEveryLoggerAndForgetsTheCachedOnes)
{
    CLoggerWrapper::install();
    const int madeBefore = CLoggerWrapper::sMade;
    const int destroyedBefore = CLoggerWrapper::sDestroyed;
    WqLogger::getSysLogger();
    WqLogger::getOperationLogger();
    WqLogger::getInstance(L"CLoggerWrapper", L"extra");
    EXPECT_EQ(CLoggerWrapper::sMade - madeBefore, 3);

    WqLogger::releaseLoggers();
    EXPECT_EQ(CLoggerWrapper::sDestroyed - destroyedBefore, 3);

    auto* fresh = CLoggerWrapper::cast(WqLogger::getSysLogger());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(CLoggerWrapper::sMade - madeBefore, 4);
    EXPECT_EQ(fresh->opens, 1);
    EXPECT_TRUE(fresh->lines.empty());
}

// A registered class that is no logger is not handed out: the object made
// is deleted and the silent base takes its place.
TEST_F(LoggerFront, AClassThatIsNoLoggerGivesTheBase)
{
    NotALogger::rxInit();
    const int made = NotALogger::sMade;
    const int destroyed = NotALogger::sDestroyed;
    WqLogger* logger = WqLogger::getInstance(L"NotALogger", L"sys");
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->isA(), WqLogger::desc());
    EXPECT_EQ(NotALogger::cast(logger), nullptr);
    EXPECT_EQ(NotALogger::sMade - made, 1);
    EXPECT_EQ(NotALogger::sDestroyed - destroyed, 1);
    EXPECT_STREQ(logger->LoggerName(), L"NotALogger");
    EXPECT_EQ(WqLogger::getInstance(L"NotALogger", L"sys"), logger);
    EXPECT_EQ(NotALogger::sMade - made, 1);

    EXPECT_NE(WqLogger::getInstance(nullptr, nullptr), nullptr);
    EXPECT_EQ(WqLogger::getInstance(nullptr, nullptr), WqLogger::getInstance(L"", L""));
}

// Names are kept up to 63 characters; asking again with the same long name
// finds the logger made for it.
TEST_F(LoggerFront, LongNamesAreCutAndStillFound)
{
    const std::wstring longName(70, L'n');
    const std::wstring longCategory(80, L'c');
    WqLogger* logger = WqLogger::getInstance(longName.c_str(), longCategory.c_str());
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(std::wstring(logger->LoggerName()), longName.substr(0, 63));
    EXPECT_EQ(std::wstring(logger->Category()), longCategory.substr(0, 63));
    EXPECT_EQ(WqLogger::getInstance(longName.c_str(), longCategory.c_str()), logger);
}

// Both log forms format in the C locale and hand level, file, line and
// function over unchanged to the matching subLog.
TEST_F(LoggerFront, LogFormatsAndHandsOverToTheWriter)
{
    CLoggerWrapper::install();
    auto* writer = CLoggerWrapper::cast(WqLogger::getSysLogger());
    ASSERT_NE(writer, nullptr);

    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    writer->log(3, "src/api/vyapi", 120, "MerageVerts", L"出错啦! [%d] %g %ls\n", 5, 0.5, L"宽");
    writer->log(6, "file.cpp", 9, "fn", "%s=%.2f", "ratio", 1.25);
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma)
        GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";

    ASSERT_EQ(writer->lines.size(), 2u);
    const CLoggerWrapper::Line& wide = writer->lines[0];
    EXPECT_TRUE(wide.isWide);
    EXPECT_EQ(wide.level, 3);
    EXPECT_EQ(wide.file, "src/api/vyapi");
    EXPECT_EQ(wide.line, 120);
    EXPECT_EQ(wide.function, "MerageVerts");
    EXPECT_EQ(wide.wide, L"出错啦! [5] 0.5 宽\n");
    EXPECT_EQ(writer->wideMessage(), L"出错啦! [5] 0.5 宽\n");

    const CLoggerWrapper::Line& narrow = writer->lines[1];
    EXPECT_FALSE(narrow.isWide);
    EXPECT_EQ(narrow.level, 6);
    EXPECT_EQ(narrow.file, "file.cpp");
    EXPECT_EQ(narrow.line, 9);
    EXPECT_EQ(narrow.function, "fn");
    EXPECT_EQ(narrow.narrow, "ratio=1.25");
    EXPECT_EQ(writer->narrowMessage(), CStringA("ratio=1.25"));
}

TEST_F(LoggerFront, LevelTexts)
{
    const struct {
        int level;
        const char* text;
    } cases[] = {{0, "debug"},  {1, "oper"}, {2, "fatal"}, {3, "error"},  {4, "warn"},
                 {5, "notice"}, {6, "info"}, {7, "debug"}, {-1, "debug"}, {1000, "debug"}};
    WqLogger logger;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const char* text = logger.LogLevel_str(c.level);
        EXPECT_STREQ(text, c.text);
        // The text is kept in the logger: a later call reuses the same buffer.
        EXPECT_EQ(text, logger.LogLevel_str(c.level));
    }
}

// Copies carry every field.
TEST_F(LoggerFront, CopiesCarryEveryField)
{
    WqLogger* original = WqLogger::getInstance(L"CLoggerWrapper", L"copy");
    original->log(2, "f", 1, "g", "n%d", 1);
    original->log(2, "f", 1, "g", L"w%d", 2);
    original->LogLevel_str(4);
    WqLogger copy(*original);
    EXPECT_STREQ(copy.LoggerName(), L"CLoggerWrapper");
    EXPECT_STREQ(copy.Category(), L"copy");
    EXPECT_EQ(copy.narrowMessage(), CStringA("n1"));
    EXPECT_EQ(copy.wideMessage(), L"w2");
    WqLogger assigned;
    assigned = copy;
    EXPECT_STREQ(assigned.Category(), L"copy");
    EXPECT_EQ(assigned.wideMessage(), L"w2");
}

// Reports from several threads share one system logger, opened once, and
// every line arrives whole.
TEST_F(LoggerFront, ThreadsShareOneSystemLogger)
{
    CLoggerWrapper::install();
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<WqLogger*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kLines; ++i) {
                WqLogger* logger = WqLogger::getSysLogger();
                seen[static_cast<size_t>(t)] = logger;
                if (logger && logger->isEnabledFor(3))
                    logger->log(3, "t", t, "worker", L"%d:%d", t, i);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    auto* writer = CLoggerWrapper::cast(WqLogger::getSysLogger());
    ASSERT_NE(writer, nullptr);
    for (WqLogger* logger : seen)
        EXPECT_EQ(logger, writer);
    EXPECT_EQ(writer->opens, 1);
    ASSERT_EQ(writer->lines.size(), static_cast<size_t>(kThreads * kLines));
    std::vector<int> perThread(kThreads, 0);
    for (const CLoggerWrapper::Line& line : writer->lines) {
        ASSERT_GE(line.line, 0);
        ASSERT_LT(line.line, kThreads);
        EXPECT_EQ(line.wide, std::to_wstring(line.line) + L":" +
                                 std::to_wstring(perThread[static_cast<size_t>(line.line)]));
        ++perThread[static_cast<size_t>(line.line)];
    }
}
