// The dynamic linker with real modules built beside the tests: list files,
// entry point messages, commands and classes of a module, reactors, failures
// reported on the debugger output, stop and free order, peers.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "RxTestSupport.h"
#include "VyRxModuleService.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {

// Drives the dynamic linker with real module libraries and checks its records, states,
// notifications and debugger output. A test writes a list file into a temporary folder, hands it
// to the linker and then compares three views: the module records, the texts held by DebugCapture
// and the log of a RecordingLinkerReactor. A module passes from listed to loaded, then stopped,
// then freed, and the tests follow it through these states. Libraries and records outlast a single
// call, so TearDown stops and frees everything for the next test. The list reader, module services
// and _wtof are checked on their own.
const wchar_t kModA[] = L"VyRxClassTestModuleA.dll";
const wchar_t kModB[] = L"VyRxClassTestModuleB.dll";
const wchar_t kNoEntry[] = L"VyRxClassTestNoEntry.dll";
const wchar_t kMissing[] = L"VyRxClassNoSuchModule.dll";

class RecordingLinkerReactor : public VyRxDLinkerReactor {
public:
    // The counter is optional and goes up in the destructor, which shows whether a linker deleted
    // a reactor handed over to it.
    explicit RecordingLinkerReactor(int* deaths = nullptr) : mDeaths(deaths) {}
    ~RecordingLinkerReactor() override
    {
        if (mDeaths)
            ++*mDeaths;
    }
    void rxAppWillBeLoaded(const wchar_t* n) override
    {
        log.push_back(L"will load " + std::wstring(n));
    }
    void rxAppLoaded(const wchar_t* n) override { log.push_back(L"loaded " + std::wstring(n)); }
    void rxAppLoadAborted(const wchar_t* n) override
    {
        log.push_back(L"load aborted " + std::wstring(n));
    }
    void rxAppWillBeUnloaded(const wchar_t* n) override
    {
        log.push_back(L"will unload " + std::wstring(n));
    }
    void rxAppUnloaded(const wchar_t* n) override { log.push_back(L"unloaded " + std::wstring(n)); }
    void rxAppUnloadAborted(const wchar_t* n) override
    {
        log.push_back(L"unload aborted " + std::wstring(n));
    }
    std::vector<std::wstring> log;

private:
    int* mDeaths;
};

class LineCollector : public QnCfgReader {
public:
    bool onLine(const wchar_t* line) override
    {
        lines.push_back(line);
        // Returning false ends the reading. With stopAfter 2 the first line gives 1 < 2 and goes
        // on, the second gives 2 < 2 and stops, so two lines are kept. A negative value reads to
        // the end.
        return stopAfter < 0 || static_cast<int>(lines.size()) < stopAfter;
    }
    std::vector<std::wstring> lines;
    int stopAfter = -1;
};

class VyRxClassLinkerTest : public VyRxStartedTest {
protected:
    void SetUp() override
    {
        VyRxStartedTest::SetUp();
        capture = new DebugCapture;
        // Process id and counter together make the folder name differ between test processes
        // running side by side and between the tests of one process.
        folder = vyplat::tempFolder() + L"vyrx-linker-" + std::to_wstring(getpid()) + L"-" +
                 std::to_wstring(counter++) + L"/";
        mkdir(vyplat::wideToUtf8(folder).c_str(), 0700);
        sys = dynamic_cast<VyRxDynamicLinkerEx*>(linker());
        ASSERT_NE(sys, nullptr);
    }
    void TearDown() override
    {
        // sys is null when the cast in SetUp failed; the clean-up of files and capture below still
        // has to happen then.
        if (sys) {
            // Modules are stopped first and freed afterwards, with the records cleared. A module
            // left running would not get message 1 again in the next test, and the counts there
            // would be wrong.
            sys->unloadAll(false);
            sys->freeAll(true);
        }
        // The files go first, since rmdir removes only an empty folder.
        for (const auto& f : files)
            std::remove(vyplat::wideToUtf8(f).c_str());
        rmdir(vyplat::wideToUtf8(folder).c_str());
        delete capture;
        VyRxStartedTest::TearDown();
    }

    // Writes a list file of the given lines (bytes as they are) and answers its path.
    std::wstring writeList(const std::string& name, const std::string& content)
    {
        const std::wstring path = folder + vyplat::utf8ToWide(name);
        // Binary mode keeps carriage returns and NUL bytes as given; the reader tests depend on
        // both.
        std::ofstream out(vyplat::wideToUtf8(path), std::ios::binary);
        out << content;
        files.push_back(path);
        return path;
    }

    template <class Fn> Fn symbol(const wchar_t* module, const char* name)
    {
        // Nothing checks Fn against the function in the module, so the caller must name its exact
        // type. The result is null for an unknown module or symbol and has to be tested before the
        // call.
        return reinterpret_cast<Fn>(sys->getSymbolAddress(module, name));
    }

    // Answers the resolved path of a module, which is what reactors are told when a module is
    // loaded from a list.
    static std::wstring fullPath(const wchar_t* name)
    {
        std::wstring path;
        vyplat::resolveModulePath(name, path);
        return path;
    }

    DebugCapture* capture = nullptr;
    std::wstring folder;
    std::vector<std::wstring> files;
    VyRxDynamicLinkerEx* sys = nullptr;
    static int counter;
};
int VyRxClassLinkerTest::counter = 0;

} // namespace

TEST_F(VyRxClassLinkerTest, ListReaderCleansLines)
{
    const std::wstring path = writeList("reader.dlcfg",
                                        "// a comment line\n"
                                        "[Section]\n"
                                        "\t  Foo.dll   \t// trailing comment\n"
                                        "a\n"  // one character and its line feed: skipped
                                        "ab\n" // two characters: taken
                                        "\n"
                                        "   \t \n" // blanks only: reaches the handler empty
                                        "x//y\n"
                                        "Bar.dll\r\n"
                                        "//\n"
                                        "Last.dll"); // no final line feed
    LineCollector reader;
    ASSERT_TRUE(reader.readFile(path.c_str()));
    // Seven lines are left of the eleven. The section heading is passed on like any other line,
    // blanks around a name and the carriage return are dropped, x//y is cut to x, and the last
    // line counts although it has no line feed. The empty line and the two that hold only a
    // comment never reach the handler.
    EXPECT_EQ(reader.lines, (std::vector<std::wstring>{L"[Section]", L"Foo.dll", L"ab", L"", L"x",
                                                       L"Bar.dll", L"Last.dll"}));
    LineCollector stopping;
    stopping.stopAfter = 2;
    EXPECT_TRUE(stopping.readFile(path.c_str()));
    EXPECT_EQ(stopping.lines.size(), 2u);

    // A file that cannot be opened and a null path both answer false, unlike a reading stopped
    // early by the handler, which answers true.
    LineCollector none;
    EXPECT_FALSE(none.readFile((folder + L"absent.dlcfg").c_str()));
    EXPECT_FALSE(none.readFile(nullptr));
}

TEST_F(VyRxClassLinkerTest, ListReaderRefusesNulLinesAndEndsOnACommentWithoutLineEnd)
{
    // The length is passed because the literal contains a NUL, where the constructor without a
    // length would stop. It adds up as 10 + 13 + 9 + 5 = 37 bytes and must be changed together
    // with the text.
    const std::string content("First.dll\n"
                              "Evil.dll\0.so\n" // cut at the NUL it would name Evil.dll
                              "Next.dll\n"
                              "  \t//",
                              37);
    // Guards the count above: with a length that is too small, or one that takes in the closing
    // NUL, the text would not end in a slash.
    ASSERT_EQ(content.back(), '/');
    const std::wstring path = writeList("nul.dlcfg", content);
    LineCollector reader;
    ASSERT_TRUE(reader.readFile(path.c_str()));
    EXPECT_EQ(reader.lines, (std::vector<std::wstring>{L"First.dll", L"Next.dll"}));
    EXPECT_EQ(reader.refusedLines(), 1);

    const std::wstring plain = writeList("plain.dlcfg", "A.dll\n// last //");
    // The same reader is used again, which shows that the count of refused lines starts from zero
    // with each file. The collected lines are not cleared in between.
    ASSERT_TRUE(reader.readFile(plain.c_str()));
    EXPECT_EQ(reader.refusedLines(), 0);
}

TEST_F(VyRxClassLinkerTest, ModulesFromAListRegisterTheirClassesAndCommands)
{
    const std::wstring list =
        writeList("modules.dlcfg", "// modules of the test\n"
                                   "[Main]\n"
                                   "   VyRxClassTestModuleA.dll   // the first module\n"
                                   "VYRXCLASSTESTMODULEA.DLL\n"
                                   "VyRxClassTestNoEntry.dll\n"
                                   "VyRxClassNoSuchModule.dll\n"
                                   "VyRxClassTestModuleB.dll\n");
    EXPECT_FALSE(sys->loadModuleList(list.c_str())) << "a module failed to load";

    // One record per module, under the name as listed.
    ASSERT_EQ(sys->numModules(), 4);
    EXPECT_STREQ(sys->moduleNameAt(0), kModA);
    EXPECT_STREQ(sys->moduleNameAt(1), kNoEntry);
    EXPECT_STREQ(sys->moduleNameAt(2), kMissing);
    EXPECT_STREQ(sys->moduleNameAt(3), kModB);
    EXPECT_EQ(sys->moduleState(kModA), VyRxDynamicLinkerEx::eLoaded);
    EXPECT_EQ(sys->moduleState(kNoEntry), VyRxDynamicLinkerEx::eLoaded);
    // A module that failed to load keeps its record in the listed state, which is what lets a
    // later pass try it again.
    EXPECT_EQ(sys->moduleState(kMissing), VyRxDynamicLinkerEx::eListed);
    EXPECT_EQ(sys->moduleState(kModB), VyRxDynamicLinkerEx::eLoaded);
    EXPECT_EQ(sys->moduleState(L"Unknown.dll"), VyRxDynamicLinkerEx::eNotListed);

    // Failures are reported and do not stop the other modules.
    EXPECT_TRUE(capture->contains(L"VyRxClassNoSuchModule.dll\" could not be loaded"));
    EXPECT_TRUE(capture->contains(L"VyRxClassTestNoEntry.dll\" has no entry point"));
    EXPECT_EQ(capture->count(L"test module A: message 1"), 1);
    EXPECT_EQ(capture->count(L"test module B: message 1"), 1);

    // Message 1 registered a class, a command group and a service.
    VyRxObject* obj = nullptr;
    ASSERT_EQ(WqNewObject(obj, L"VyRxTestThingA"), Ncad::eOk);
    EXPECT_STREQ(obj->isA()->parent()->name(), L"VyRxObject");
    WqDeleteObject(obj);
    EXPECT_NE(VyRxDictionary::cast(registry()->at(L"ServiceDictionary"))->at(L"VyRxTestServiceA"),
              nullptr);

    // Its command runs through the command line with arguments.
    EXPECT_EQ(vyedCommand(L"echoA hello world,42"), 5100);
    EXPECT_EQ(vyedCommand(L"_VYRX_TEST_ECHO_B bee,7"), 5100);
    auto lastText = symbol<const wchar_t* (*)()>(kModA, "vyrxTestLastText");
    auto lastNumber = symbol<int (*)()>(kModA, "vyrxTestLastNumber");
    auto lastTextB = symbol<const wchar_t* (*)()>(kModB, "vyrxTestLastText");
    ASSERT_NE(lastText, nullptr);
    ASSERT_NE(lastNumber, nullptr);
    ASSERT_NE(lastTextB, nullptr);
    // Both modules export functions of the same name, yet each keeps its own values: running B's
    // command with bee leaves A's text as it was.
    EXPECT_STREQ(lastText(), L"hello world");
    EXPECT_EQ(lastNumber(), 42);
    EXPECT_STREQ(lastTextB(), L"bee");
    auto answer = symbol<int (*)()>(kNoEntry, "vyrxTestNoEntryAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(sys->getSymbolAddress(kMissing, "vyrxEntryPoint"), nullptr);
    EXPECT_EQ(sys->getSymbolAddress(kModA, "noSuchSymbol"), nullptr);
    EXPECT_EQ(sys->getSymbolAddress(L"Unknown.dll", "vyrxEntryPoint"), nullptr);

    // Message 2 removes them again, last recorded module first.
    capture->clear();
    // With false the records stay, so the states can still be asked for. The libraries stay loaded
    // as well, hence eStopped and not eFreed.
    sys->unloadAll(false);
    const int stopB = capture->indexOf(L"test module B: message 2");
    const int stopA = capture->indexOf(L"test module A: message 2");
    ASSERT_GE(stopB, 0);
    ASSERT_GE(stopA, 0);
    EXPECT_LT(stopB, stopA);
    EXPECT_EQ(WqNewObject(obj, L"VyRxTestThingA"), Ncad::eNotApplicable);
    EXPECT_EQ(vyedCommand(L"echoA x,1"), -5001);
    EXPECT_EQ(VyRxDictionary::cast(registry()->at(L"ServiceDictionary"))->at(L"VyRxTestServiceA"),
              nullptr);
    EXPECT_EQ(sys->moduleState(kModA), VyRxDynamicLinkerEx::eStopped);

    // A stopped module is not stopped twice, and loading it starts it again.
    capture->clear();
    EXPECT_FALSE(sys->unloadModule(kModA, false));
    sys->unloadAll(false);
    EXPECT_FALSE(capture->contains(L"message 2"));
    EXPECT_TRUE(sys->loadModule(kModA, false, false));
    EXPECT_EQ(capture->count(L"test module A: message 1"), 1);
    EXPECT_EQ(vyedCommand(L"echoA again,5"), 5100);
    // The function pointer fetched before the stop still works, because the library was stopped
    // but never freed. After freeAll below it must not be called any more.
    EXPECT_STREQ(lastText(), L"again");
    EXPECT_EQ(sys->moduleState(kModA), VyRxDynamicLinkerEx::eLoaded);

    // freeAll stops what still runs, then frees every library, last first.
    capture->clear();
    sys->freeAll(false);
    EXPECT_EQ(capture->count(L"test module A: message 2"), 1);
    // Only A was started again, so one stop message in all proves that B, already stopped, is not
    // told a second time.
    EXPECT_EQ(capture->count(L"message 2"), 1);
    EXPECT_EQ(sys->moduleState(kModA), VyRxDynamicLinkerEx::eFreed);
    EXPECT_EQ(sys->moduleState(kModB), VyRxDynamicLinkerEx::eFreed);
    // This module was never loaded, so there is nothing to free and its state does not change.
    EXPECT_EQ(sys->moduleState(kMissing), VyRxDynamicLinkerEx::eListed);
    EXPECT_EQ(sys->getSymbolAddress(kModA, "vyrxTestLastText"), nullptr);
    EXPECT_EQ(vyedCommand(L"echoA x"), -5001);
}

TEST_F(VyRxClassLinkerTest, LoadingAListAgainStartsNothingTwiceAndRetriesFailures)
{
    const std::wstring list =
        writeList("again.dlcfg", "VyRxClassTestModuleA.dll\nVyRxClassNoSuchModule.dll\n");
    EXPECT_FALSE(sys->loadModuleList(list.c_str()));
    EXPECT_FALSE(sys->loadModuleList(list.c_str()));
    EXPECT_EQ(capture->count(L"test module A: message 1"), 1);
    // The failed module was tried by both passes; its record keeps the folder.
    EXPECT_EQ(capture->count(L"VyRxClassNoSuchModule.dll\" could not be loaded from " +
                             vyplat::moduleFolder()),
              2);
    EXPECT_EQ(sys->numModules(), 2);

    // A second list re-tries the failed record and loads its own modules.
    const std::wstring second = writeList("second.dlcfg", "VyRxClassTestModuleB.dll\n");
    // Loading a list walks through the older records too. B loads, but the missing module fails
    // once more, so the call answers false and the count of failures goes from 2 to 3.
    EXPECT_FALSE(sys->loadModuleList(second.c_str()));
    EXPECT_EQ(capture->count(L"VyRxClassNoSuchModule.dll\" could not be loaded"), 3);
    EXPECT_EQ(sys->moduleState(kModB), VyRxDynamicLinkerEx::eLoaded);

    // loadModule of the recorded, unloaded name tries to load it and says so.
    EXPECT_FALSE(sys->loadModule(kMissing, false, false));
    // The name in small letters finds A's record. A module already running counts as success and
    // is not started again, so there is still one start message and the records stay at three: A,
    // the missing one and B.
    EXPECT_TRUE(sys->loadModule(L"vyrxclasstestmodulea.dll", false, false));
    EXPECT_EQ(capture->count(L"test module A: message 1"), 1);
    EXPECT_EQ(sys->numModules(), 3);

    const std::wstring good = writeList("good.dlcfg", "VyRxClassTestModuleA.dll\n");
    sys->unloadAll(true); // clears the list; the libraries stay loaded
    EXPECT_EQ(sys->numModules(), 0);
    // This succeeds only because the records were cleared: the missing module is forgotten and can
    // no longer turn the result to false.
    EXPECT_TRUE(sys->loadModuleList(good.c_str()));
    sys->freeAll(true);
}

TEST_F(VyRxClassLinkerTest, OnlyPlainModuleNamesAreAccepted)
{
    const std::wstring list = writeList("paths.dlcfg", "/tmp/evil.so\n"
                                                       "../VyRxClassTestModuleA.dll\n"
                                                       "sub/VyRxClassTestModuleA.dll\n"
                                                       "..\\VyRxClassTestModuleA.dll\n"
                                                       "VyRxClassTestModuleA.dll\n");
    // The four names with a path in them make the result false, but the plain name after them is
    // still recorded and started.
    EXPECT_FALSE(sys->loadModuleList(list.c_str()));
    ASSERT_EQ(sys->numModules(), 1);
    EXPECT_STREQ(sys->moduleNameAt(0), kModA);
    EXPECT_EQ(capture->count(L"is not a plain module name"), 4);
    EXPECT_EQ(capture->count(L"test module A: message 1"), 1);

    // The same rule holds for loadModule, where an empty and a null name are refused as well. The
    // cast is needed because the elements of the braced list must share one type, and a bare
    // nullptr has a type of its own.
    for (const wchar_t* name :
         {L"/tmp/evil.so", L"../x.dll", L"a/b.dll", L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_FALSE(sys->loadModule(name, false, false));
    EXPECT_EQ(sys->numModules(), 1);
    EXPECT_FALSE(sys->loadModuleList((folder + L"absent.dlcfg").c_str()));
    EXPECT_TRUE(capture->contains(L"cannot be opened"));
}

TEST_F(VyRxClassLinkerTest, LoadModuleRecordsAndStartsByName)
{
    EXPECT_FALSE(sys->loadModule(kMissing, false, true));
    // This differs from a list file, where a module that fails to load keeps a record.
    EXPECT_EQ(sys->numModules(), 0) << "a failed loadModule records nothing";
    EXPECT_TRUE(sys->loadApp(kModB, 2, true, true));
    EXPECT_EQ(capture->count(L"test module B: message 1"), 1);
    // B already runs from the loadApp call, so this answers true without sending message 1 again.
    EXPECT_TRUE(sys->loadModule(kModB, false, false));
    EXPECT_EQ(capture->count(L"test module B: message 1"), 1);
    EXPECT_TRUE(sys->loadModule(kNoEntry, false, false));

    EXPECT_FALSE(sys->unloadModule(L"NotRecorded.dll", false));
    EXPECT_TRUE(sys->unloadModule(kNoEntry, false))
        << "a module without entry point is stopped all the same";
    EXPECT_TRUE(sys->unloadApp(kModB, false));
    EXPECT_EQ(capture->count(L"test module B: message 2"), 1);
    // The second stop answers false and sends nothing, so the count below stays at one.
    EXPECT_FALSE(sys->unloadApp(kModB, false));
    EXPECT_EQ(capture->count(L"test module B: message 2"), 1);
}

TEST_F(VyRxClassLinkerTest, ReactorsHearEveryStep)
{
    RecordingLinkerReactor r;
    sys->addReactor(&r);
    // The reactor is entered twice and one entry is taken out again. If both had stayed, or both
    // had gone, the log below would show each step twice or not at all.
    sys->addReactor(&r);
    sys->removeReactor(&r); // only the first entry goes
    const std::wstring list =
        writeList("reactors.dlcfg", "VyRxClassTestModuleA.dll\nVyRxClassNoSuchModule.dll\n");
    sys->loadModuleList(list.c_str());
    sys->unloadAll(false);
    sys->freeAll(false);
    const std::wstring a = fullPath(kModA);
    const std::wstring missing = fullPath(kMissing);
    // Loading from a list reports the full path, while unloading reports the name as listed. The
    // missing module was never loaded, so it has no unload steps, and freeing the stopped module
    // adds no entry either.
    EXPECT_EQ(r.log, (std::vector<std::wstring>{L"will load " + a, L"loaded " + a,
                                                L"will load " + missing, L"load aborted " + missing,
                                                L"will unload " + std::wstring(kModA),
                                                L"unloaded " + std::wstring(kModA)}));
    r.log.clear();
    EXPECT_TRUE(sys->loadModule(kModB, false, false));
    EXPECT_FALSE(sys->loadModule(L"Other.dll", false, false));
    // A direct loadModule reports the name just as it was passed in, without a folder.
    EXPECT_EQ(r.log, (std::vector<std::wstring>{
                         L"will load " + std::wstring(kModB), L"loaded " + std::wstring(kModB),
                         L"will load Other.dll", L"load aborted Other.dll"}));
    sys->removeReactor(&r);
    // One entry was left, so this call finds nothing. The reactor lives on the stack and must be
    // out of the list before the test returns.
    sys->removeReactor(&r);
}

TEST_F(VyRxClassLinkerTest, DefaultReactorTextsGoToTheDebuggerOutput)
{
    VyRxObject* obj = nullptr;
    // A linker of its own is used so that it can be deleted within the test, which shows what
    // happens to the reactors it adopted.
    ASSERT_EQ(WqNewObject(obj, L"VyRxImpDynamicLinker"), Ncad::eOk);
    auto* own = dynamic_cast<VyRxDynamicLinkerEx*>(obj);
    ASSERT_NE(own, nullptr);
    // Makes the reactor's class, so that an object can be created by its name on the next lines.
    // The class is deleted again at the end of the test.
    VyRxDLinkerReactor::rxInit();
    VyRxObject* made = nullptr;
    ASSERT_EQ(WqNewObject(made, L"VyRxDLinkerReactor"), Ncad::eOk);
    auto* plain = VyRxDLinkerReactor::cast(made);
    ASSERT_NE(plain, nullptr);
    own->adoptReactor(plain);
    int deaths = 0;
    own->adoptReactor(new RecordingLinkerReactor(&deaths));
    EXPECT_FALSE(own->loadModule(kMissing, false, false));
    const std::wstring stars(28, L'*');
    EXPECT_TRUE(
        capture->contains(std::wstring(kMissing) + stars + L"\u5C06\u8981\u52A0\u8F7D\uFF01"));
    EXPECT_TRUE(
        capture->contains(std::wstring(kMissing) + stars + L"\u52A0\u8F7D\u5931\u8D25\uFF01"));
    // Called directly, since no module was loaded here and the linker would have nothing to
    // unload.
    plain->rxAppUnloaded(L"X");
    EXPECT_TRUE(capture->contains(L"X" + stars + L"\u5378\u8F7D\u6210\u529F\uFF01"));
    WqDeleteObject(obj); // deletes the reactors handed over to it
    EXPECT_EQ(deaths, 1);
    deleteVyRxClass(VyRxDLinkerReactor::desc());
}

TEST_F(VyRxClassLinkerTest, ModulesOfThePeerAreLeftToIt)
{
    VyRxObject* obj = nullptr;
    ASSERT_EQ(WqNewObject(obj, L"VyRxImpDynamicLinker"), Ncad::eOk);
    auto* peer = dynamic_cast<VyRxDynamicLinkerEx*>(obj);
    ASSERT_NE(peer, nullptr);
    sys->setPeerLinker(peer);
    // Had this call cleared the peer, the list loaded further down would make this linker start
    // module A itself.
    sys->setPeerLinker(nullptr); // changes nothing
    sys->setPeerLinker(sys);     // refused: a linker is no peer of itself

    const std::wstring peerList = writeList("peer.dlcfg", "VyRxClassTestModuleA.dll\n");
    EXPECT_TRUE(peer->loadModuleList(peerList.c_str()));
    const std::wstring mine =
        writeList("mine.dlcfg", "vyrxclasstestmodulea.dll\nVyRxClassTestModuleB.dll\n");
    EXPECT_TRUE(sys->loadModuleList(mine.c_str()));
    // The peer has started A, so this linker only records it as listed and starts B alone. The
    // names match although the two lists differ in case, and leaving a module to the peer does not
    // count as a failure.
    EXPECT_EQ(capture->count(L"test module A: message 1"), 1);
    EXPECT_EQ(sys->moduleState(L"VyRxClassTestModuleA.dll"), VyRxDynamicLinkerEx::eListed);
    EXPECT_EQ(sys->moduleState(kModB), VyRxDynamicLinkerEx::eLoaded);
    EXPECT_EQ(peer->moduleState(kModA), VyRxDynamicLinkerEx::eLoaded);

    // The peer gives up its modules before it is deleted, and this linker clears its records, so
    // the load below starts from nothing.
    peer->unloadAll(false);
    peer->freeAll(true);
    sys->freeAll(true);
    WqDeleteObject(obj);

    // The peer is gone: its modules are this linker's now.
    EXPECT_TRUE(sys->loadModuleList(peerList.c_str()));
    EXPECT_EQ(sys->moduleState(kModA), VyRxDynamicLinkerEx::eLoaded);
}

TEST_F(VyRxClassLinkerTest, StopAndFreeRunFromTheLastRecordedModule)
{
    RecordingLinkerReactor r;
    sys->addReactor(&r);
    const std::wstring list =
        writeList("order.dlcfg", "VyRxClassTestModuleA.dll\nVyRxClassTestModuleB.dll\n");
    ASSERT_TRUE(sys->loadModuleList(list.c_str()));
    capture->clear();
    r.log.clear();
    sys->unloadAll(false);
    sys->freeAll(true);
    EXPECT_LT(capture->indexOf(L"test module B: message 2"),
              capture->indexOf(L"test module A: message 2"));
    // The comparison above says only which text comes first; the count makes sure that both stop
    // messages were really sent.
    EXPECT_EQ(capture->count(L"message 2"), 2);
    // freeAll adds no entries because both modules had already been stopped.
    EXPECT_EQ(r.log, (std::vector<std::wstring>{L"will unload " + std::wstring(kModB),
                                                L"unloaded " + std::wstring(kModB),
                                                L"will unload " + std::wstring(kModA),
                                                L"unloaded " + std::wstring(kModA)}));
    EXPECT_EQ(sys->numModules(), 0);
    sys->removeReactor(&r);
}

TEST_F(VyRxClassLinkerTest, ServicesKeepTheFirstObjectUnderAName)
{
    VyRxObject* first = vyrxNewDictionary(false);
    VyRxObject* second = vyrxNewDictionary(false);
    EXPECT_EQ(sys->registerService(L"TestService", first), first);
    // The name is taken already, apart from case, so the call hands back the stored object. The
    // caller has to compare the result with what it passed in to learn whose object is registered.
    EXPECT_EQ(sys->registerService(L"TESTSERVICE", second), first);
    VyRxDictionary* services = VyRxDictionary::cast(registry()->at(L"ServiceDictionary"));
    EXPECT_EQ(services->numEntries(), 1);
    // The entry must go before the object is deleted, or the service dictionary would keep a
    // pointer to freed memory.
    services->remove(L"TestService");
    delete first;
    delete second;
}

TEST_F(VyRxClassLinkerTest, AModuleServiceIsAddedOnceAndRemovedWithWhatStandsUnderItsName)
{
    VyRxDictionary* services = VyRxDictionary::cast(registry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    const int before = services->numEntries();

    VyRxObject* mine = nullptr;
    // The pointer is null on entry, so the call makes the object, stores it under the name and
    // hands it back through the reference.
    vyrxAddModuleService(L"TestModuleService", mine);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(services->at(L"TestModuleService"), mine);

    // A second module under a taken name stores nothing and makes nothing.
    VyRxObject* other = nullptr;
    vyrxAddModuleService(L"TestModuleService", other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(services->at(L"TestModuleService"), mine);

    // Adding again keeps the one object.
    VyRxObject* const kept = mine;
    // Only the dictionary entry goes; mine still holds the object, so the next call stores that
    // same object again and makes no new one.
    services->remove(L"TestModuleService");
    vyrxAddModuleService(L"TestModuleService", mine);
    EXPECT_EQ(mine, kept);

    // Takes the entry out, frees the object and clears the caller's pointer, so the module is left
    // without a stale pointer.
    vyrxRemoveModuleService(L"TestModuleService", mine);
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(services->at(L"TestModuleService"), nullptr);
    EXPECT_EQ(services->numEntries(), before);

    // Removing what is not there only frees the module's own object.
    VyRxObject* stray = vyrxNewDictionary(false);
    vyrxRemoveModuleService(L"TestModuleService", stray);
    EXPECT_EQ(stray, nullptr);
}

TEST(VyRxClassWtof, ReadsALeadingNumberInTheCLocale)
{
    struct Case {
        const wchar_t* text;
        double value;
    } cases[] = {{L"3.5", 3.5},  {L"  -2e3xyz", -2000.0}, {L"abc", 0.0},   {L"", 0.0},
                 {nullptr, 0.0}, {L"1,5", 1.0},           {L"0x10", 16.0}, {L"7\u4E2D", 7.0}};
    // Reading stops at the first character that cannot belong to the number: -2e3xyz gives -2000,
    // and 1,5 gives 1 because a comma is no decimal point here. Hexadecimal is understood, so 0x10
    // gives 16. Null, empty and non-numeric texts give 0, which cannot be told from a real zero.
    // Exact comparison works because all these values have an exact binary form.
    for (const Case& c : cases)
        EXPECT_EQ(_wtof(c.text), c.value);
}
