#include <gtest/gtest.h>

#include "vyplat/Debug.h"
#include "vyplat/Module.h"
#include "vyplat/Text.h"

#include <filesystem>
#include <string>

#include <unistd.h>

extern "C" int vyPlatformTestWhoseCopy();

TEST(VyPlatformModule, NameMapping)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* file;
    } cases[] = {
        {L"Lumevar.dll", L"libLumevar.so"},
        {L"Lumevar.DLL", L"libLumevar.so"},
        {L"Lumevar", L"libLumevar.so"},
        {L"libLumevar.so", L"libLumevar.so"},
        {L"../evil.dll", L""},
        {L"/usr/lib/x.so", L""},
        {L"sub\\x.dll", L""},
        {L"..", L""},
        {L".hidden.dll", L""},
        {L"", L""},
        {L"a b.dll", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyplat::moduleFileName(c.name), std::wstring(c.file));
}

TEST(VyPlatformModule, LoadsFromModuleFolderAndReportsFailures)
{
    HMODULE h = LoadLibraryW(L"VyPlatformTestModule.dll");
    ASSERT_NE(h, nullptr);
    auto fn = reinterpret_cast<int (*)()>(GetProcAddress(h, "vyPlatformTestAnswer"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(GetProcAddress(h, "noSuchSymbol"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));

    // Another letter case finds the same file, as lists written for a
    // case-insensitive file system expect.
    HMODULE h2 = LoadLibraryW(L"vyplatformtestmodule.DLL");
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(GetProcAddress(h2, "vyPlatformTestAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(h2));

    std::wstring captured;
    auto old = vyplat::setDebugSink([&](const std::wstring& m) { captured += m; });
    EXPECT_EQ(LoadLibraryW(L"NoSuchModule.dll"), nullptr);
    EXPECT_NE(captured.find(L"NoSuchModule"), std::wstring::npos);
    captured.clear();
    EXPECT_EQ(LoadLibraryW(L"../VyPlatformTestModule.dll"), nullptr);
    EXPECT_NE(captured.find(L"refused"), std::wstring::npos);
    vyplat::setDebugSink(old);
}

// A module calling a function by a name the process also defines calls the
// process's copy when loaded as modules are (a plug-in carrying its own copy
// of a library that the program links too); loaded keeping its own symbols,
// its own, also when its usual loader then loads it again.
TEST(VyPlatformModule, AModuleLoadedKeepingItsOwnSymbolsCallsItsOwnCopies)
{
    using Call = int (*)();
    EXPECT_EQ(vyPlatformTestWhoseCopy(), 1);
    HMODULE plain = LoadLibraryW(L"VyPlatformTestOwnSymbolsA");
    ASSERT_NE(plain, nullptr);
    const auto plainCall =
        reinterpret_cast<Call>(GetProcAddress(plain, "vyPlatformTestCallWhoseCopy"));
    ASSERT_NE(plainCall, nullptr);
    EXPECT_EQ(plainCall(), 1);

    std::wstring path;
    ASSERT_TRUE(vyplat::resolveModulePath(L"VyPlatformTestOwnSymbolsB", path));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer runtime ends a process that loads so: nothing is loaded.
    EXPECT_FALSE(vyplat::loadKeepingOwnSymbols(path));
    EXPECT_FALSE(vyplat::lastModuleError().empty());
#else
    ASSERT_TRUE(vyplat::loadKeepingOwnSymbols(path)) << vyplat::lastModuleError();
    HMODULE own = LoadLibraryW(L"VyPlatformTestOwnSymbolsB");
    ASSERT_NE(own, nullptr);
    const auto ownCall = reinterpret_cast<Call>(GetProcAddress(own, "vyPlatformTestCallWhoseCopy"));
    ASSERT_NE(ownCall, nullptr);
    EXPECT_EQ(ownCall(), 2);
    EXPECT_TRUE(FreeLibrary(own));
#endif
    EXPECT_TRUE(FreeLibrary(plain));

    // Only absolute paths of objects that exist.
    for (const std::wstring& refused : {std::wstring(L"libVyPlatformTestOwnSymbolsB.so"),
                                        vyplat::moduleFolder() + L"libNoSuch.so"}) {
        EXPECT_FALSE(vyplat::loadKeepingOwnSymbols(refused));
        EXPECT_FALSE(vyplat::lastModuleError().empty());
    }
}

// A library finds the modules it ships beside itself, wherever the program
// runs from: the test module copied into a folder of its own loads from
// there, and the loader names that folder as the one holding its code.
TEST(VyPlatformModule, LoadsFromAGivenFolderAndNamesTheFolderOfLoadedCode)
{
    EXPECT_EQ(vyplat::folderOfLoadedObject(nullptr), L"");
    // This library lies in the module folder of the build, as installed.
    EXPECT_EQ(vyplat::folderOfLoadedObject(reinterpret_cast<const void*>(&vyplat::moduleFolder)),
              vyplat::moduleFolder());

    const std::string folder =
        ::testing::TempDir() + "vyplat_beside_" + std::to_string(::getpid()) + "/";
    ASSERT_EQ(std::filesystem::create_directories(folder), true);
    const std::wstring wfolder = vyplat::utf8ToWide(folder);
    std::filesystem::copy_file(vyplat::wideToUtf8(vyplat::moduleFolder()) +
                                   "libVyPlatformTestModule.so",
                               folder + "libVyPlatformTestModule.so");

    HMODULE h = vyplat::loadModuleFrom(wfolder, L"VyPlatformTestModule.dll");
    ASSERT_NE(h, nullptr);
    const FARPROC answer = GetProcAddress(h, "vyPlatformTestAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(answer)(), 42);
    EXPECT_EQ(vyplat::folderOfLoadedObject(reinterpret_cast<const void*>(answer)), wfolder);
    EXPECT_TRUE(FreeLibrary(h));

    // Only that folder: a name it does not hold, or one with a folder part,
    // loads nothing.
    EXPECT_EQ(vyplat::loadModuleFrom(wfolder, L"Lumevar.dll"), nullptr);
    EXPECT_EQ(vyplat::loadModuleFrom(wfolder, L"../VyPlatformTestModule.dll"), nullptr);
    EXPECT_EQ(vyplat::loadModuleFrom(L"", L"VyPlatformTestModule.dll"), nullptr);
    std::filesystem::remove_all(folder);
}
