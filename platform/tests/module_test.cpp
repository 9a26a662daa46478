#include <gtest/gtest.h>

#include "vyplat/Debug.h"
#include "vyplat/Module.h"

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
