#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <link.h>

#include "vyplat/Host.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

namespace {
int gStaticDatum = 0;

// DT_RPATH and DT_RUNPATH entries of every loaded object, by file name.
struct PathTags {
    bool rpath = false;
    bool runpath = false;
};

int collectPathTags(dl_phdr_info* info, size_t, void* data)
{
    auto& out = *static_cast<std::vector<std::pair<std::string, PathTags>>*>(data);
    PathTags tags;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_DYNAMIC)
            continue;
        const auto* dyn =
            reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        for (; dyn->d_tag != DT_NULL; ++dyn) {
            tags.rpath |= dyn->d_tag == DT_RPATH;
            tags.runpath |= dyn->d_tag == DT_RUNPATH;
        }
    }
    out.emplace_back(info->dlpi_name ? info->dlpi_name : "", tags);
    return 0;
}
} // namespace

TEST(VyPlatformSystem, PathKindsFoldersAndFileSizes)
{
    const std::wstring dir = vyplat::tempFolder() + L"system_test_dir";
    const std::wstring file = dir + L"/a.bin";
    std::remove(vyplat::toFsPath(file).c_str());
    std::remove(vyplat::toFsPath(dir).c_str());

    EXPECT_EQ(vyplat::pathKind(dir), vyplat::PathKind::None);
    EXPECT_FALSE(vyplat::pathExists(L""));
    ASSERT_TRUE(vyplat::makeFolder(dir, 0700));
    EXPECT_FALSE(vyplat::makeFolder(dir)) << "an existing folder is not created again";
    EXPECT_TRUE(vyplat::isFolder(dir));
    EXPECT_FALSE(vyplat::makeFolder(dir + L"/missing/deeper"));

    FILE* f = std::fopen(vyplat::toFsPath(file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("12345", 1, 5, f);
    std::fflush(f);
    EXPECT_EQ(vyplat::openFileSize(f), 5);
    std::fclose(f);
    EXPECT_EQ(vyplat::openFileSize(nullptr), -1);
    EXPECT_EQ(vyplat::pathKind(file), vyplat::PathKind::File);
    EXPECT_TRUE(vyplat::pathExists(file));
    EXPECT_FALSE(vyplat::isFolder(file));
    EXPECT_EQ(vyplat::pathKind(L"/dev/null"), vyplat::PathKind::Other);

    std::remove(vyplat::toFsPath(file).c_str());
    std::remove(vyplat::toFsPath(dir).c_str());
}

TEST(VyPlatformSystem, SeparatorsAndFileNames)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* slashes;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"Config\\Config.ini", L"Config/Config.ini", L"Config.ini"},
        {L"a/b\\c/d.txt", L"a/b/c/d.txt", L"d.txt"},
        {L"plain", L"plain", L"plain"},
        {L"folder/", L"folder/", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vyplat::forwardSlashes(c.path), c.slashes) << c.path;
        EXPECT_EQ(vyplat::fileNamePart(c.path), c.name) << c.path;
    }
    EXPECT_EQ(vyplat::lastSeparator(L"a\\b/c"), 3u);
    EXPECT_EQ(vyplat::lastSeparator(L"abc"), std::wstring::npos);
}

TEST(VyPlatformSystem, ThreadIdsDifferBetweenThreads)
{
    const uint32_t mine = vyplat::currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(vyplat::currentThreadId(), mine);
    uint32_t other = mine;
    std::thread([&] { other = vyplat::currentThreadId(); }).join();
    EXPECT_NE(other, mine);
}

TEST(VyPlatformSystem, OurProgramsAndLibrariesRecordTheirFolderAsRpath)
{
    // A RUNPATH would let LD_LIBRARY_PATH win over the install's folder.
    std::vector<std::pair<std::string, PathTags>> objects;
    dl_iterate_phdr(&collectPathTags, &objects);
    int ours = 0;
    for (const auto& [name, tags] : objects) {
        const bool program = name.empty();
        if (!program && name.find("libVyPlatform.so") == std::string::npos)
            continue;
        ++ours;
        EXPECT_TRUE(tags.rpath) << (program ? "the test program" : name);
        EXPECT_FALSE(tags.runpath) << (program ? "the test program" : name);
    }
    EXPECT_EQ(ours, 2);
}

TEST(VyPlatformSystem, LoadedAddressesAndModulePaths)
{
    EXPECT_TRUE(vyplat::isLoadedAddress(&gStaticDatum));
    EXPECT_TRUE(vyplat::isLoadedAddress(reinterpret_cast<const void*>(&vyplat::pathKind)));
    auto heap = std::make_unique<int>(1);
    EXPECT_FALSE(vyplat::isLoadedAddress(heap.get()));
    EXPECT_FALSE(vyplat::isLoadedAddress(nullptr));

    HMODULE module = LoadLibraryW(L"VyPlatformTestModule");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(vyplat::loadedModulePath(module),
              vyplat::moduleFolder() + L"libVyPlatformTestModule.so");
    FreeLibrary(module);
    EXPECT_EQ(vyplat::loadedModulePath(nullptr), L"");

    EXPECT_EQ(vyplat::fileNamePart(vyplat::loadedObjectPath(
                  reinterpret_cast<const void*>(&vyplat::loadedObjectPath))),
              L"libVyPlatform.so");
    EXPECT_EQ(vyplat::loadedObjectPath(heap.get()), L"");
}

TEST(VyPlatformSystem, MappedFilesAndZeroedPages)
{
    const std::wstring folder =
        vyplat::tempFolder() + L"vyplat-map-" + std::to_wstring(vyplat::currentThreadId()) + L"/";
    ASSERT_TRUE(vyplat::makeFolder(folder, 0700) || vyplat::isFolder(folder));
    const std::wstring full = folder + L"bytes.bin";
    const std::wstring empty = folder + L"empty.bin";
    ASSERT_TRUE(vyplat::writeFileAtomically(full, std::string("abc\0def", 7)));
    ASSERT_TRUE(vyplat::writeFileAtomically(empty, std::string()));

    vyplat::MappedFile file;
    ASSERT_EQ(file.open(full), vyplat::MappedFile::eOk);
    EXPECT_EQ(file.bytes(), std::string_view("abc\0def", 7));
    ASSERT_EQ(file.open(empty), vyplat::MappedFile::eOk);
    EXPECT_EQ(file.size(), 0u);
    EXPECT_STREQ(file.data(), "");
    EXPECT_EQ(file.open(folder + L"none.bin"), vyplat::MappedFile::eMissing);
    EXPECT_EQ(file.open(folder), vyplat::MappedFile::eMissing);
    EXPECT_EQ(file.size(), 0u);
    std::remove(vyplat::toFsPath(full).c_str());
    std::remove(vyplat::toFsPath(empty).c_str());
    std::remove(vyplat::toFsPath(folder).c_str());

    const size_t bytes = size_t(3) << 20;
    auto* pages = static_cast<unsigned char*>(vyplat::mapZeroedPages(bytes));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages[0] | pages[bytes / 2] | pages[bytes - 1], 0);
    pages[bytes - 1] = 7;
    vyplat::unmapPages(pages, bytes);

    // Pages backed at once still read as zero and take writes.
    pages = static_cast<unsigned char*>(vyplat::mapZeroedPages(bytes));
    ASSERT_NE(pages, nullptr);
    vyplat::backPagesNow(pages, bytes);
    EXPECT_EQ(pages[0] | pages[bytes / 2] | pages[bytes - 1], 0);
    pages[0] = pages[bytes - 1] = 9;
    EXPECT_EQ(pages[0] + pages[bytes - 1], 18);
    vyplat::unmapPages(pages, bytes);
    EXPECT_FALSE(vyplat::backPagesNow(nullptr, bytes));
}

TEST(VyPlatformSystem, ChildProcessesHandBackTheirBytesOrNothing)
{
    std::string result = "stale";
    EXPECT_TRUE(vyplat::runInChildProcess(
        [](std::string& out) {
            out.assign(200000, 'x');
            out += "end";
            return true;
        },
        result));
    EXPECT_EQ(result.size(), 200003u);
    EXPECT_EQ(result.substr(result.size() - 3), "end");

    // A failed run, a thrown exception and a crash all cost the child only.
    const std::vector<std::function<bool(std::string&)>> failures = {
        [](std::string& out) {
            out = "partial";
            return false;
        },
        [](std::string&) -> bool { throw 42; },
        [](std::string& out) -> bool {
            out = "partial";
            std::abort();
        },
    };
    for (const auto& work : failures) {
        result = "stale";
        EXPECT_FALSE(vyplat::runInChildProcess(work, result));
        EXPECT_TRUE(result.empty());
    }
}

TEST(VyPlatformSystem, MessagesThatDrawOneFrame)
{
    struct Case {
        UINT message;
        bool draws;
    };
    const Case cases[] = {
        {WM_MOVE, true},
        {WM_SIZE, true},
        {WM_CLOSE, true},
        {WM_KEYDOWN, true},
        {WM_KEYUP, true},
        {WM_SYSKEYDOWN, true},
        {WM_SYSKEYUP, true},
        {WM_MOUSEMOVE, true},
        {WM_RBUTTONUP, true},
        {WM_MOUSEWHEEL, true},
        {0x01FF, false},
        {0x020B, false},
        {WM_QUIT, false},
        {WM_TIMER, false},
        {WM_MOUSEHOVER, false},
        {WM_MOUSELEAVE, false},
        {0x0102 /* a character */, false},
        {WM_USER, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vyplat::drawsOneFrame(c.message, false), c.draws) << std::hex << c.message;
        EXPECT_EQ(vyplat::drawsOneFrame(c.message, true), c.draws) << std::hex << c.message;
    }
    EXPECT_FALSE(vyplat::drawsOneFrame(WM_PAINT, false));
    EXPECT_TRUE(vyplat::drawsOneFrame(WM_PAINT, true));
}
