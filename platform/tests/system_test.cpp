#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <link.h>
#include <sched.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "vyplat/Host.h"
#include "vyplat/Module.h"
#include "vyplat/Paths.h"
#include "vyplat/Processors.h"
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

    // A file's stamp stays while the file does and changes when the file is
    // written anew, even to the same size; only regular files have one.
    vyplat::FileStamp stamp, again;
    ASSERT_TRUE(vyplat::fileStamp(file, stamp));
    EXPECT_EQ(stamp.size, 5);
    ASSERT_TRUE(vyplat::fileStamp(file, again));
    EXPECT_EQ(stamp, again);
    ASSERT_TRUE(vyplat::writeFileAtomically(file, "54321"));
    ASSERT_TRUE(vyplat::fileStamp(file, again));
    EXPECT_NE(stamp, again);
    for (const std::wstring& none :
         {dir, std::wstring(L"/dev/null"), dir + L"/missing", std::wstring()})
        EXPECT_FALSE(vyplat::fileStamp(none, again)) << vyplat::toFsPath(none);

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

namespace {

// The flags /proc/self/smaps gives the mapping that holds `address`.
std::string mappingFlags(const void* address)
{
    const auto at = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address));
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f)
        return {};
    std::string flags;
    bool inside = false;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        if (std::sscanf(line, "%llx%c%llx ", &from, &dash, &to) == 3 && dash == '-')
            inside = from <= at && at < to;
        else if (inside && std::strncmp(line, "VmFlags:", 8) == 0)
            flags = line + 8;
    }
    std::fclose(f);
    return flags;
}

} // namespace

// A block on large pages reads as zero and takes writes like any other; where
// the kernel has large pages at all, the block is marked for them.
TEST(SystemTest, ZeroedLargePages)
{
    const size_t bytes = size_t(6) << 20;
    auto* pages = static_cast<unsigned char*>(vyplat::mapZeroedLargePages(bytes));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(std::count(pages, pages + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
    pages[0] = 3;
    pages[bytes - 1] = 4;
    EXPECT_EQ(pages[0] + pages[bytes / 2] + pages[bytes - 1], 7);
    const std::string flags = mappingFlags(pages + bytes / 2);
    if (::access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0)
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    else
        EXPECT_FALSE(flags.empty());
    vyplat::unmapPages(pages, bytes);
}

namespace {

size_t pageSize() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }

// Which of the first `pages` pages at `base` the system holds in memory.
std::vector<bool> residentPages(const unsigned char* base, size_t pages)
{
    std::vector<unsigned char> in(pages);
    if (::mincore(const_cast<unsigned char*>(base), pages * pageSize(), in.data()) != 0)
        return {};
    std::vector<bool> out(pages);
    for (size_t i = 0; i < pages; ++i)
        out[i] = (in[i] & 1) != 0;
    return out;
}

// A range in page units plus bytes (offset = pages * page + bytes), the pages
// backing it must bring in, [firstPage, endPage), and the answer.
struct PageRange {
    const char* name;
    size_t offsetPages;
    std::ptrdiff_t offsetBytes;
    size_t lengthPages;
    std::ptrdiff_t lengthBytes;
    size_t piece; // in bytes, for the pieces
    unsigned threads;
    size_t firstPage;
    size_t endPage;
    bool backed;
};

size_t bytesOf(size_t pages, std::ptrdiff_t bytes)
{
    return static_cast<size_t>(static_cast<std::ptrdiff_t>(pages * pageSize()) + bytes);
}

// Backs each range in fresh pages (none touched yet) with `back` and checks
// that exactly the pages the range touches came in.
void checkBacking(const std::vector<PageRange>& cases, size_t mappedPages,
                  const std::function<bool(void*, size_t, const PageRange&)>& back)
{
    const size_t bytes = mappedPages * pageSize();
    for (const PageRange& c : cases) {
        SCOPED_TRACE(c.name);
        auto* pages = static_cast<unsigned char*>(vyplat::mapZeroedPages(bytes));
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(residentPages(pages, mappedPages), std::vector<bool>(mappedPages, false));
        EXPECT_EQ(back(pages + bytesOf(c.offsetPages, c.offsetBytes),
                       bytesOf(c.lengthPages, c.lengthBytes), c),
                  c.backed);
        std::vector<bool> want(mappedPages, false);
        for (size_t i = c.firstPage; i < c.endPage; ++i)
            want[i] = true;
        EXPECT_EQ(residentPages(pages, mappedPages), want);
        // Backed or not, every byte still reads as zero.
        EXPECT_EQ(std::count(pages, pages + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
        vyplat::unmapPages(pages, bytes);
    }
}

} // namespace

// A range starting or ending inside a page backs every page it touches and
// none beside them.
TEST(VyPlatformSystem, BackingARangeBacksEveryPageItTouches)
{
    const std::vector<PageRange> cases = {
        {"whole pages", 4, 0, 2, 0, 0, 1, 4, 6, true},
        {"from and to the middle of pages", 1, 100, 2, 0, 0, 1, 1, 4, true},
        {"from the middle of a page to a page's end", 0, 2048, 1, 2048, 0, 1, 0, 2, true},
        {"from a page's start to the middle of a page", 2, 0, 1, 1, 0, 1, 2, 4, true},
        {"shorter than a page, inside it", 5, 10, 0, 20, 0, 1, 5, 6, true},
        {"shorter than a page, across a page's end", 6, -8, 0, 16, 0, 1, 5, 7, true},
        {"the last byte of a page", 8, -1, 0, 1, 0, 1, 7, 8, true},
        {"the last byte of the mapping", 16, -1, 0, 1, 0, 1, 15, 16, true},
        {"no bytes", 3, 5, 0, 0, 0, 1, 0, 0, false},
    };
    // The cases are written for 4 KiB pages; larger ones would merge them.
    if (pageSize() != 4096)
        GTEST_SKIP() << "pages of " << pageSize() << " bytes";
    checkBacking(cases, 16, [](void* data, size_t bytes, const PageRange&) {
        return vyplat::backPagesNow(data, bytes);
    });
}

// Backing in pieces on several threads brings in the same pages as backing
// the whole range at once, whatever the pieces (parts of pages, more than
// the range) and the threads (none asked, more than the pieces).
TEST(VyPlatformSystem, BackingInPiecesBacksTheSamePagesAsAtOnce)
{
    const size_t page = 4096;
    const std::vector<PageRange> cases = {
        {"pages as pieces on four threads", 0, 100, 40, 0, page, 4, 0, 41, true},
        {"pieces of parts of pages", 1, 1, 10, 0, 3 * page + 5, 3, 1, 12, true},
        {"one-byte pieces", 2, 7, 6, 0, 1, 8, 2, 9, true},
        {"the whole mapping, one piece", 0, 0, 64, 0, 0, 8, 0, 64, true},
        {"a piece longer than the range", 3, 7, 20, 0, 64 * page, 2, 3, 24, true},
        {"no threads asked", 10, -1, 30, 2, 2 * page, 0, 9, 41, true},
        {"more threads than pieces", 20, 0, 4, 0, 2 * page, 64, 20, 24, true},
        {"shorter than a page, across a page's end", 50, -8, 0, 16, page, 4, 49, 51, true},
        {"no bytes", 3, 5, 0, 0, page, 4, 0, 0, false},
    };
    if (pageSize() != page)
        GTEST_SKIP() << "pages of " << pageSize() << " bytes";
    checkBacking(cases, 64, [](void* data, size_t bytes, const PageRange& c) {
        return vyplat::backPagesInPieces(data, bytes, c.piece, c.threads);
    });
}

// Backing writes nothing: bytes written before it, on the pages of the range
// and beside it, and heap memory around a range that does not start or end
// on a page's edge keep what they held.
TEST(VyPlatformSystem, BackingKeepsWhatThePagesHold)
{
    const size_t page = pageSize();
    const size_t bytes = 8 * page;
    auto* pages = static_cast<unsigned char*>(vyplat::mapZeroedPages(bytes));
    ASSERT_NE(pages, nullptr);
    const size_t written[] = {0, page - 1, page, 3 * page + 17, 5 * page - 1, 8 * page - 1};
    for (size_t at : written)
        pages[at] = static_cast<unsigned char>(at % 251 + 1);
    EXPECT_TRUE(vyplat::backPagesNow(pages + page / 2, 4 * page));
    EXPECT_TRUE(vyplat::backPagesInPieces(pages + 1, bytes - 2, page + 1, 4));
    size_t nonZero = 0;
    for (size_t i = 0; i < bytes; ++i)
        nonZero += pages[i] != 0;
    EXPECT_EQ(nonZero, std::size(written));
    for (size_t at : written)
        EXPECT_EQ(pages[at], at % 251 + 1) << at;
    vyplat::unmapPages(pages, bytes);

    std::vector<uint32_t> heap(size_t(3) << 18);
    for (size_t i = 0; i < heap.size(); ++i)
        heap[i] = static_cast<uint32_t>(i * 2654435761u);
    const std::vector<uint32_t> before = heap;
    EXPECT_TRUE(vyplat::backPagesNow(heap.data() + 3, 1000 * sizeof(uint32_t)));
    EXPECT_TRUE(vyplat::backPagesInPieces(heap.data() + 5, (heap.size() - 9) * sizeof(uint32_t),
                                          size_t(64) << 10, 4));
    EXPECT_EQ(heap, before);
}

// Ranges that are not mapped memory answer false without harm.
TEST(VyPlatformSystem, BackingRangesThatAreNotMemoryFails)
{
    EXPECT_FALSE(vyplat::backPagesNow(nullptr, 4096));
    EXPECT_FALSE(vyplat::backPagesInPieces(nullptr, 4096, 4096, 4));
    const size_t bytes = 4 * pageSize();
    void* gone = vyplat::mapZeroedPages(bytes);
    ASSERT_NE(gone, nullptr);
    vyplat::unmapPages(gone, bytes);
    EXPECT_FALSE(vyplat::backPagesNow(gone, bytes));
    // Pages at the bottom of the address space, where no mapping may lie
    // (the freed range above may already hold what a helper thread's start
    // mapped).
    void* bottom = reinterpret_cast<void*>(pageSize());
    EXPECT_FALSE(vyplat::backPagesNow(bottom, bytes));
    EXPECT_FALSE(vyplat::backPagesInPieces(bottom, bytes, pageSize(), 4));
    // A range running past the end of the address space.
    void* last = reinterpret_cast<void*>(UINTPTR_MAX - 100);
    EXPECT_FALSE(vyplat::backPagesNow(last, 50));
    EXPECT_FALSE(vyplat::backPagesNow(last, 4096));
    EXPECT_FALSE(vyplat::backPagesInPieces(last, 4096, 1, 4));
}

// How many of the whole pages inside [data, data + bytes) the system holds.
size_t residentInside(const void* data, size_t bytes)
{
    const uintptr_t page = pageSize(), start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t from = (start + page - 1) / page * page, to = (start + bytes) / page * page;
    const std::vector<bool> in =
        residentPages(reinterpret_cast<const unsigned char*>(from), (to - from) / page);
    return size_t(std::count(in.begin(), in.end(), true));
}

// Room made ahead on the heap: once it is ready, a large block the thread
// allocates has its pages before it touches any, where a block taken from
// the heap's fresh end has almost none; so has a block after rooms made one
// after the other. Run in a child process with malloc's thresholds raised as
// the program raises them, so that large blocks come from the heap itself.
// Room for nothing is not made.
TEST(VyPlatformSystem, RoomMadeAheadOnTheHeapHasItsPagesBeforeTheyAreTouched)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "the sanitizer's allocator keeps a heap of its own, without malloc's thresholds";
#endif
    const size_t room = size_t(48) << 20, bytes = room - (size_t(1) << 20);
    const size_t pages = bytes / pageSize();
    std::string said;
    ASSERT_TRUE(vyplat::runInChildProcess(
        [room, bytes](std::string& out) {
            mallopt(M_MMAP_THRESHOLD, 1 << 30);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
            // Not touched, so never backed, and held to the end.
            void* fresh = std::malloc(bytes);
            const size_t freshIn = fresh ? residentInside(fresh, bytes) : size_t(-1);
            size_t roomIn = size_t(-1), laterIn = size_t(-1);
            bool none = true, made = false, second = false;
            void* block = nullptr;
            {
                vyplat::HeapRoomAhead ahead;
                none = ahead.make(0, 3);
                made = ahead.make(room, 3);
                ahead.wait();
                block = std::malloc(bytes);
                if (block)
                    roomIn = residentInside(block, bytes);
                // With the block held, the next rooms are made at the heap's
                // fresh end; the second waits for the first, the destructor
                // for the second.
                second = ahead.make(room, 2);
                ahead.make(room, 3);
            }
            void* later = std::malloc(bytes);
            if (later)
                laterIn = residentInside(later, bytes);
            out = std::to_string(freshIn) + " " + std::to_string(roomIn) + " " +
                  std::to_string(laterIn) + " " + std::to_string(none) + std::to_string(made) +
                  std::to_string(second);
            std::free(later);
            std::free(block);
            std::free(fresh);
            return true;
        },
        said));
    size_t freshIn = 0, roomIn = 0, laterIn = 0;
    char flags[4] = {};
    ASSERT_EQ(std::sscanf(said.c_str(), "%zu %zu %zu %3s", &freshIn, &roomIn, &laterIn, flags), 4)
        << said;
    EXPECT_STREQ(flags, "011") << "room for nothing, room, room after room";
    EXPECT_LT(freshIn, pages / 8) << "a fresh block of " << pages << " pages";
    EXPECT_GT(roomIn, pages - pages / 8) << "a block from the room, of " << pages << " pages";
    EXPECT_GT(laterIn, pages - pages / 8) << "a block after two rooms, of " << pages << " pages";
}

// The heap as a program that passes through large arrays keeps it: its
// first stretch is marked for large pages, and stays so when what is free is
// handed back, so that a block taken after the trim lies on it too. Not under
// a sanitizer (whose allocator is not malloc's heap), with strict overcommit
// or on a small machine, where nothing is marked.
TEST(VyPlatformSystem, TheHeapsFirstStretchStaysOnLargePagesThroughATrim)
{
    bool sanitized = false;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    sanitized = true;
#endif
    bool strict = true;
    if (FILE* f = std::fopen("/proc/sys/vm/overcommit_memory", "r")) {
        strict = std::fgetc(f) == '2';
        std::fclose(f);
    }
    const bool marked = !sanitized && !strict &&
                        ::access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0 &&
                        vyplat::physicalMemoryBytes() >= (int64_t(3) << 30);
    std::string said;
    ASSERT_TRUE(vyplat::runInChildProcess(
        [](std::string& out) {
            vyplat::keepLargeBlocksInHeap();
            const size_t bytes = size_t(64) << 20;
            auto onLargePages = [bytes](void* block) {
                if (!block)
                    return '?';
                std::memset(block, 1, bytes);
                const std::string flags = mappingFlags(static_cast<const char*>(block) + bytes / 2);
                return flags.empty() ? '?' : flags.find(" hg") != std::string::npos ? '1' : '0';
            };
            void* first = std::malloc(bytes);
            out += onLargePages(first);
            std::free(first);
            vyplat::releaseFreeHeap();
            void* second = std::malloc(bytes);
            out += onLargePages(second);
            std::free(second);
            return true;
        },
        said));
    EXPECT_EQ(said, marked ? "11" : "00") << "before and after the trim";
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

// A library call that sets the calling thread's processors, tying it to one
// or freeing it to run on all, leaves them as the thread had them.
TEST(VyPlatformSystem, KeptThreadProcessorsComeBackWhateverWasSetBetween)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 3)
        GTEST_SKIP() << "fewer than three processors";
    // The thread's own set: every processor it may run on but the first.
    cpu_set_t own = all;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &own)) {
            CPU_CLR(i, &own);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(own), &own), 0);
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &own)) {
            CPU_SET(i, &first);
            break;
        }
    for (const cpu_set_t* between : {&first, &all}) {
        {
            const vyplat::KeptThreadProcessors kept;
            ASSERT_EQ(sched_setaffinity(0, sizeof(*between), between), 0);
        }
        cpu_set_t now;
        CPU_ZERO(&now);
        ASSERT_EQ(sched_getaffinity(0, sizeof(now), &now), 0);
        EXPECT_TRUE(CPU_EQUAL(&now, &own)) << CPU_COUNT(&now) << " processors";
    }
    sched_setaffinity(0, sizeof(all), &all);
}

// Work is dealt into as many parts as the thread has processors to run on,
// not as many as the machine has: a thread held to one or two of them
// answers one or two, and the whole set again once it is freed.
TEST(VyPlatformSystem, UsableProcessorsFollowTheThreadsAffinity)
{
    std::thread([] {
        cpu_set_t all;
        CPU_ZERO(&all);
        ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
        EXPECT_EQ(vyplat::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
        cpu_set_t held;
        CPU_ZERO(&held);
        unsigned taken = 0;
        for (int i = 0; i < CPU_SETSIZE && taken < 2; ++i)
            if (CPU_ISSET(i, &all)) {
                CPU_SET(i, &held);
                ASSERT_EQ(sched_setaffinity(0, sizeof(held), &held), 0);
                ++taken;
                EXPECT_EQ(vyplat::usableProcessors(), taken);
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
        EXPECT_EQ(vyplat::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
    }).join();
}

// Work in a child process under a deadline: an answer in time comes back;
// work still running at the deadline (a loop that never ends) is ended and
// said to have run out of time, within about the deadline; a crash is a
// failure, not a timeout.
TEST(VyPlatformSystem, ChildProcessWorkEndsAtItsDeadline)
{
    const struct {
        const char* name;
        std::function<bool(std::string&)> work;
        bool ok, timedOut;
        std::string said;
    } cases[] = {
        {"answers in time",
         [](std::string& out) {
             out = "done";
             return true;
         },
         true, false, "done"},
        {"never ends",
         [](std::string& out) {
             out = "partial";
             for (volatile unsigned n = 0;; n = n + 1) {
             }
             return true;
         },
         false, true, ""},
        {"fails", [](std::string&) { return false; }, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string said = "before";
        bool timedOut = true;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(vyplat::runInChildProcess(c.work, said, 0.5, timedOut), c.ok);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(timedOut, c.timedOut);
        EXPECT_EQ(said, c.said);
        // Ended by the deadline, not left to run (generous for a loaded machine).
        EXPECT_LT(took, 30.0);
    }
}
