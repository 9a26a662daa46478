// Client folders derived from a module file, and the process's path manager.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "MyClient.h"
#include "OrvandelixTestSurface.h"
#include "VyGloPathManger.h"
#include "vyplat/Paths.h"

namespace {

// Building a wstring from a null pointer is undefined, so null becomes a visible text and a getter
// that answers null shows as a failed comparison, not a crash.
std::wstring str(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring(L"<null>");
}

TEST(MyClient, FoldersDerivedFromTheModuleFile)
{
    struct Case {
        const wchar_t* file;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* client;
        const wchar_t* sys;
        const wchar_t* update;
    };
    // The folder is the text up to and including the last slash, and the client folder is that
    // folder without its last level: "/App/bin/" gives "/App/". The root has no parent, so its
    // client folder is empty and sys becomes relative. The update folder hangs on the module's
    // folder, not on the client folder.
    const std::vector<Case> cases = {
        {L"/App/bin/Orvandelix.so", L"/App/bin/", L"Orvandelix.so", L"/App/", L"/App/sys/",
         L"/App/bin/serverupdate/"},
        // A module in the root: the relative folders of an empty client folder.
        {L"/x.so", L"/", L"x.so", L"", L"sys/", L"/serverupdate/"},
        // A folder, as start-up passes it: no name, the parent as client.
        {L"/App/bin/", L"/App/bin/", L"", L"/App/", L"/App/sys/", L"/App/bin/serverupdate/"},
        {L"x.so", L"", L"x.so", L"", L"sys/", L"serverupdate/"},
        {L"", L"", L"", L"", L"sys/", L"serverupdate/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.file));
        MyClient client;
        // Set before InitPath, so that the last check of the loop can show that deriving the
        // folders does not reset the work folder.
        client.SetWorkPath(L"/work/");
        client.InitPath(c.file);
        EXPECT_EQ(str(client.ExePath()), c.folder);
        // These compare pointers, not texts: the Dll and Arx getters answer the same field as the
        // Exe getter, so the three cannot differ.
        EXPECT_EQ(client.DllPath(), client.ExePath());
        EXPECT_EQ(client.ArxPath(), client.ExePath());
        EXPECT_EQ(str(client.ExeName()), c.name);
        EXPECT_EQ(client.DllName(), client.ExeName());
        EXPECT_EQ(client.ArxName(), client.ExeName());
        EXPECT_EQ(str(client.ClientPath()), c.client);
        EXPECT_EQ(str(client.SysPath()), c.sys);
        EXPECT_EQ(str(client.ConfigPath()), std::wstring(c.client) + L"config/");
        EXPECT_EQ(str(client.DownloadPath()), std::wstring(c.client) + L"download/");
        EXPECT_EQ(str(client.TempPath()), std::wstring(c.client) + L"temp/");
        EXPECT_EQ(str(client.UpdatePath()), c.update);
        EXPECT_EQ(str(client.WorkPath()), L"/work/"); // left as it was
    }
}

TEST(MyClient, BackupFolderFollowsTheWorkFolderAndCopiesCarryEverything)
{
    MyClient client;
    EXPECT_EQ(str(client.BakPath()), L"serverbak/");
    client.SetWorkPath(L"/w/");
    EXPECT_EQ(str(client.BakPath()), L"/w/serverbak/");
    // Null is ignored, so it cannot be used to clear the work folder; an empty text does that.
    client.SetWorkPath(nullptr);
    EXPECT_EQ(str(client.WorkPath()), L"/w/");
    client.InitPath(L"/App/bin/m.so");

    MyClient copy(client);
    EXPECT_EQ(str(copy.UpdatePath()), L"/App/bin/serverupdate/");
    EXPECT_EQ(str(copy.WorkPath()), L"/w/");
    EXPECT_NE(copy.ExePath(), client.ExePath()); // its own fields
    MyClient assigned;
    assigned = client;
    EXPECT_EQ(str(assigned.ExeName()), L"m.so");
}

TEST(MyClient, LongTextsAreCutToTheirFields)
{
    // A 505-character folder: the derived update folder is cut to 510.
    const std::wstring folder = L"/" + std::wstring(503, L'a') + L"/";
    MyClient client;
    client.InitPath((folder + L"m.so").c_str());
    EXPECT_EQ(str(client.ExePath()), folder);
    // The folder has 1 + 503 + 1 = 505 characters and "serverupdate/" has 13, together 518. The
    // cut at 510 keeps only "serve" of the added name.
    EXPECT_EQ(std::wcslen(client.UpdatePath()), 510u);
    EXPECT_EQ(str(client.UpdatePath()), (folder + L"serverupdate/").substr(0, 510));

    // A name of 100 characters keeps 63; a path of 700 keeps 511.
    client.InitPath((L"/d/" + std::wstring(100, L'n')).c_str());
    EXPECT_EQ(str(client.ExeName()), std::wstring(63, L'n'));
    client.InitPath(std::wstring(700, L'p').c_str());
    // Without a slash the whole text counts as the name, so 700 characters end up in the 63 of the
    // name field.
    EXPECT_EQ(std::wcslen(client.ExeName()), 63u);
    client.SetWorkPath(std::wstring(700, L'w').c_str());
    EXPECT_EQ(std::wcslen(client.WorkPath()), 511u);
    // A derived path holds one character less than a stored one: the work folder keeps 511, and
    // the backup folder cuts even that to 510, leaving no room for "serverbak/".
    EXPECT_EQ(std::wcslen(client.BakPath()), 510u);
}

// A client that records which file name reached its own InitPath.
class RecordingClient : public MyClient {
public:
    using MyClient::InitPath;
    // Declaring this override hides the base's overload for a module handle; the using declaration
    // above brings it back. The override still calls the base, so the folders are derived as
    // usual.
    void InitPath(const wchar_t* fileName) override
    {
        seen = fileName;
        MyClient::InitPath(fileName);
    }
    std::wstring seen;
};

TEST(MyClient, ModuleHandleGivesTheLibraryFileThroughTheOverride)
{
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&vyFindsubFileName), &info), 0);
    // RTLD_NOLOAD opens nothing new: it answers a handle only if the library is already in the
    // process. The handle still counts as a reference, hence the dlclose below.
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);

    RecordingClient client;
    client.InitPath(static_cast<HINSTANCE>(handle));
    EXPECT_EQ(client.GetHdllInstance(), handle);
    // Only the overload for handles was called, so a text in seen proves that it passes the file
    // name on through the virtual InitPath.
    EXPECT_EQ(std::filesystem::path(client.seen).filename(), "libOrvandelix.so");
    EXPECT_EQ(str(client.DllName()), L"libOrvandelix.so");
    dlclose(handle);

    // No handle: the running program's file.
    RecordingClient program;
    // The cast picks the overload for handles; a bare nullptr would suit both overloads and not
    // compile.
    program.InitPath(static_cast<HINSTANCE>(nullptr));
    EXPECT_EQ(program.seen, vyplat::executablePath());
    EXPECT_EQ(str(program.ExePath()), vyplat::executableFolder());
    EXPECT_EQ(program.GetHdllInstance(), nullptr);
}

TEST(MyClient, ModuleInAFolderWithChineseCharactersKeepsItsName)
{
    // File names are UTF-8 bytes: a module installed under a Chinese folder
    // name gives that name back, not its bytes one by one.
    const std::filesystem::path source =
        std::filesystem::path(vyplat::toFsPath(vyplat::executableFolder())) /
        "libVyPlatformTestModule.so";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << "the test module is not built";
    const std::wstring folder = vyplat::tempFolder() + L"\u6a21\u5757\u6d4b\u8bd5/";
    std::filesystem::create_directories(vyplat::toFsPath(folder));
    const std::wstring copy = folder + L"libVyPlatformTestModule.so";
    std::filesystem::copy_file(source, vyplat::toFsPath(copy),
                               std::filesystem::copy_options::overwrite_existing);
    // Loaded from the copy, so that the loader reports a path containing the Chinese folder name.
    void* handle = dlopen(vyplat::toFsPath(copy).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    RecordingClient client;
    client.InitPath(static_cast<HINSTANCE>(handle));
    // The four characters of the folder name take twelve bytes in UTF-8. Widening byte by byte
    // would give twelve characters and a path that does not equal the copy's.
    EXPECT_EQ(client.seen, copy);
    EXPECT_EQ(str(client.ExePath()), folder);
    dlclose(handle);
    std::filesystem::remove_all(vyplat::toFsPath(folder));
}

TEST(MyClient, CreatePathMakesEveryMissingLevelOfThreeFolders)
{
    const std::wstring temp = vyplat::tempFolder();
    ASSERT_FALSE(temp.empty());
    // The process id keeps test runs going on at the same time out of each other's folders;
    // remove_all then clears what an earlier run with the same id may have left.
    const std::filesystem::path root =
        std::filesystem::path(temp) / ("clientpaths-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    MyClient client;
    client.InitPath((root.wstring() + L"/inst/bin/m.so").c_str());
    client.CreatePath();
    for (const char* made : {"inst/config", "inst/temp", "inst/download"})
        EXPECT_TRUE(std::filesystem::is_directory(root / made)) << made;
    for (const char* absent : {"inst/sys", "inst/bin"})
        EXPECT_FALSE(std::filesystem::exists(root / absent)) << absent;
    client.CreatePath(); // folders that exist are left alone
    EXPECT_TRUE(std::filesystem::is_directory(root / "inst/config"));
    std::filesystem::remove_all(root);
}

// ---- the path manager ------------------------------------------------------------------

class PathManager : public ::testing::Test {
protected:
    // The manager is one object for the whole process, so texts set by one test would still be
    // there in the next. It is reset before and after each test of this fixture.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        VyGloPathManger* m = VyGloPathManger::GetOrCreateVyGloPathManger();
        ASSERT_NE(m, nullptr);
        // InitData clears the five texts of the manager but neither the work folder nor the
        // derived folders, so those need the two calls after it. They pass empty texts because
        // SetWorkPath ignores null.
        m->InitData();
        m->InitPath(L"");
        m->SetWorkPath(L"");
    }
};

TEST_F(PathManager, OneManagerWhoseSettersAnswerTheirFields)
{
    VyGloPathManger* m = VyGloPathManger::GetOrCreateVyGloPathManger();
    EXPECT_EQ(VyGloPathManger::GetOrCreateVyGloPathManger(), m);
    // The manager is itself a MyClient, so its client folders and its own texts live in the same
    // object.
    EXPECT_EQ(m->GetMyClient(), static_cast<MyClient*>(m));

    struct Case {
        const wchar_t* (*set)(const wchar_t*);
        const wchar_t* (*get)();
        const wchar_t* value;
    };
    const std::vector<Case> cases = {
        {vySetWorkPath, vyGetWorkPath, L"/work/"},
        {vySetPluginsIniPath, vyGetPluginsIniPath, L"/App/bin/libOrvandelix.so.dlcfg"},
        {vySetPluginsPath, vyGetPluginsPath, L"/App/plugins/"},
        {vySetSysTexLibPath, vyGetSysTexLibPath, L"/App/textures/"},
        {vySetDataForTestPath, vyGetDataForTestPath, L"/App/data/"},
        {vySetSysVybPath, vyGetSysVybPath, L"/models/site_12.vyb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.value));
        EXPECT_EQ(str(c.get()), L"");
        const wchar_t* written = c.set(c.value);
        // The setter answers the address of the stored field, not of the text passed in. A pointer
        // kept by a caller therefore shows the next value as soon as somebody sets one.
        EXPECT_EQ(written, c.get());
        EXPECT_EQ(str(written), c.value);
        // A null text changes nothing; a long one is cut to 511.
        EXPECT_EQ(str(c.set(nullptr)), c.value);
        EXPECT_EQ(std::wcslen(c.set(std::wstring(600, L'x').c_str())), 511u);
    }
    EXPECT_EQ(vyGetWorkPath(), m->WorkPath());
    EXPECT_EQ(vyGetSysVybPath(), m->GetSysVybPath());

    m->InitData();
    for (const Case& c : cases) {
        // The work folder is left out because InitData does not touch it; it still holds the 511
        // characters from the loop above.
        if (c.get != vyGetWorkPath) {
            EXPECT_EQ(str(c.get()), L"");
        }
    }
    EXPECT_EQ(std::wcslen(vyGetWorkPath()), 511u); // not one of the five
}

TEST_F(PathManager, DatabasePathIsCutToItsFolderInPlace)
{
    vySetSysVybPath(L"/models/site/a.vyb");
    const wchar_t* folder = vyGetSysVybPath2();
    EXPECT_EQ(str(folder), L"/models/site/");
    // The getter shortens the stored text itself, so from then on the plain getter gives only the
    // folder too. Whoever needs the file name must read it first.
    EXPECT_EQ(folder, vyGetSysVybPath());
    EXPECT_EQ(str(vyGetSysVybPath2()), L"/models/site/"); // the file name is gone

    // Without a slash there is no folder to cut to, and the text stays whole.
    for (const wchar_t* unchanged : {L"a.vyb", L""}) {
        vySetSysVybPath(unchanged);
        EXPECT_EQ(str(vyGetSysVybPath2()), unchanged);
    }
}

TEST_F(PathManager, StartUpValuesFromTheFrameworkFolder)
{
    ASSERT_TRUE(vyInitFrameworkPaths(L"/App/bin/", L"libOrvandelix.so"));
    VyGloPathManger* m = VyGloPathManger::GetOrCreateVyGloPathManger();
    EXPECT_EQ(str(m->ExePath()), L"/App/bin/");
    // Start-up passes the folder where InitPath expects a file, and a text ending in a slash has
    // no name part.
    EXPECT_EQ(str(m->ExeName()), L"");
    EXPECT_EQ(str(vyGetClientPath()), L"/App/");
    EXPECT_EQ(str(m->TempPath()), L"/App/temp/");
    EXPECT_EQ(str(m->UpdatePath()), L"/App/bin/serverupdate/");
    // The data folder is joined as text and not normalised: the framework folder ends in a slash
    // and the added part starts with one.
    EXPECT_EQ(str(vyGetDataForTestPath()), L"/App/bin//../data/");
    EXPECT_EQ(str(vyGetPluginsIniPath()), L"/App/bin/libOrvandelix.so.dlcfg");
    for (const wchar_t* empty :
         {vyGetWorkPath(), vyGetPluginsPath(), vyGetSysTexLibPath(), vyGetSysVybPath()})
        EXPECT_EQ(str(empty), L"");
}

TEST(PathFunctions, SubFileNameIsTheTextBetweenTheLastUnderscoreAndTheLastDot)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* out;
        int count;
    };
    // Without an underscore the text starts at the beginning, so "model.vyb" gives "model".
    // Without a dot, or with the last dot before the last underscore as in "a.b_c", the result is
    // empty. In "/d_1/site_part_7.tar.vyb" the last underscore and the last dot enclose "7.tar".
    const std::vector<Case> cases = {
        {L"model_12.vyb", L"12", 2},
        {L"model.vyb", L"model", 5},
        {L"model_12", L"", 0},
        {L"a.b_c", L"", 0},
        {L"a_.vyb", L"", 0},
        {L"/d_1/site_part_7.tar.vyb", L"7.tar", 5},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.name));
        wchar_t out[64];
        // The buffer is filled with a visible character so that a missing terminator shows up as
        // trailing '#' signs in the result.
        std::wmemset(out, L'#', 64);
        EXPECT_EQ(vyFindsubFileName(c.name, out), c.count);
        EXPECT_EQ(str(out), c.out);
    }
    wchar_t out[4] = L"##";
    EXPECT_EQ(vyFindsubFileName(nullptr, out), 0);
    // A null name still empties the buffer, so the caller never reads its old contents as a
    // result.
    EXPECT_EQ(str(out), L"");
    EXPECT_EQ(vyFindsubFileName(L"a_b.c", nullptr), 0);
}

} // namespace
