#include "vyplat/System.h"

#include "vyplat/Paths.h"
#include "vyplat/Processors.h"
#include "vyplat/Text.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <random>
#include <thread>
#include <vector>
#include <poll.h>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyplat {

PathKind pathKind(const std::wstring& path)
{
    struct stat st;
    if (path.empty() || ::stat(toFsPath(path).c_str(), &st) != 0)
        return PathKind::None;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    return PathKind::Other;
}

bool fileStamp(const std::wstring& path, FileStamp& stamp)
{
    stamp = FileStamp();
    struct stat st;
    if (path.empty() || ::stat(toFsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.device = uint64_t(st.st_dev);
    stamp.file = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.writtenNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}

bool pathExists(const std::wstring& path) { return pathKind(path) != PathKind::None; }

bool isFolder(const std::wstring& path) { return pathKind(path) == PathKind::Folder; }

bool makeFolder(const std::wstring& path, unsigned mode)
{
    return !path.empty() && ::mkdir(toFsPath(path).c_str(), static_cast<mode_t>(mode)) == 0;
}

int64_t openFileSize(FILE* file)
{
    struct stat st;
    if (!file || ::fstat(::fileno(file), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::wstring forwardSlashes(const std::wstring& path)
{
    std::wstring p = path;
    for (wchar_t& c : p)
        if (c == L'\\')
            c = L'/';
    return p;
}

size_t lastSeparator(const std::wstring& path) { return path.find_last_of(L"/\\"); }

std::wstring fileNamePart(const std::wstring& path)
{
    const size_t s = lastSeparator(path);
    return s == std::wstring::npos ? path : path.substr(s + 1);
}

uint32_t currentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

uint32_t currentProcessId() { return static_cast<uint32_t>(::getpid()); }

int64_t physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int64_t>(pages) * pageSize;
}

double processCpuMilliseconds()
{
    timespec cpu{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) != 0)
        return 0.0;
    return cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6;
}

std::wstring newGuidText()
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    if (filled < sizeof bytes) {
        std::random_device rd;
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rd());
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant
    wchar_t text[40];
    std::swprintf(text, 40, L"%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                  bytes[15]);
    return text;
}

std::wstring resolvedPath(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    char* real = ::realpath(toFsPath(path).c_str(), nullptr);
    if (!real)
        return std::wstring();
    std::wstring out = utf8ToWide(real);
    std::free(real);
    return out;
}

bool isLoadedAddress(const void* address)
{
    Dl_info info;
    return address && ::dladdr(address, &info) != 0;
}

std::wstring loadedObjectPath(const void* address)
{
    Dl_info info;
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname)
        return std::wstring();
    return utf8ToWide(info.dli_fname);
}

std::wstring loadedModulePath(void* handle)
{
    if (!handle)
        return std::wstring();
    struct link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return std::wstring();
    // File names are UTF-8 bytes here.
    return utf8ToWide(map->l_name);
}

void* mapZeroedPages(size_t bytes)
{
    void* p = ::mmap(nullptr, bytes ? bytes : 1, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void* mapZeroedLargePages(size_t bytes)
{
    void* p = mapZeroedPages(bytes);
    // Advice only: without large pages the block keeps the usual ones.
    if (p)
        ::madvise(p, bytes ? bytes : 1, MADV_HUGEPAGE);
    return p;
}

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

size_t pageBytes()
{
    static const size_t bytes = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t(4096);
    }();
    return bytes;
}

// The whole pages [from, to) that the bytes [data, data + bytes) touch;
// false for a null or empty range or one that runs past the end of the
// address space.
//
// Widening a range to whole pages is sound for backing: a mapping always
// spans whole pages, so the page that holds the range's first byte and the
// one that holds its last lie in the range's own mapping, with its
// protection, and so does every page between; and backing a page changes
// none of its bytes (a page already present keeps what it holds, a fresh one
// reads as zero as it would at first touch), so the bytes around the range
// on those pages, whoever owns them, stay as they were.
bool wholePages(void* data, size_t bytes, uintptr_t& from, uintptr_t& to)
{
    const uintptr_t page = pageBytes();
    const auto start = reinterpret_cast<uintptr_t>(data);
    if (!data || bytes == 0 || bytes > UINTPTR_MAX - start)
        return false;
    const uintptr_t end = start + bytes;
    if (end > UINTPTR_MAX - (page - 1))
        return false;
    from = start & ~(page - 1);
    to = (end + page - 1) & ~(page - 1);
    return true;
}

bool populate(uintptr_t from, size_t bytes)
{
    return ::madvise(reinterpret_cast<void*>(from), bytes, MADV_POPULATE_WRITE) == 0;
}

} // namespace

bool backPagesNow(void* data, size_t bytes)
{
    uintptr_t from = 0, to = 0;
    return wholePages(data, bytes, from, to) && populate(from, to - from);
}

bool backPagesInPieces(void* data, size_t bytes, size_t piece, unsigned threads)
{
    uintptr_t from = 0, to = 0;
    if (!wholePages(data, bytes, from, to))
        return false;
    const size_t length = to - from;
    const size_t page = pageBytes();
    // Pieces of whole pages, so that no two threads back the same page.
    if (piece == 0 || piece >= length)
        piece = length;
    else
        piece = (piece + page - 1) / page * page;
    std::atomic<size_t> next{0};
    std::atomic<bool> backed{true};
    auto work = [&] {
        for (size_t at; (at = next.fetch_add(piece, std::memory_order_relaxed)) < length;)
            if (!populate(from + at, std::min(piece, length - at)))
                backed.store(false, std::memory_order_relaxed);
    };
    const unsigned cores = usableProcessors();
    const size_t helpers = std::min<size_t>(
        {threads > 1 ? threads - 1 : 0, cores > 1 ? cores - 1 : 0, length / piece / 2});
    std::vector<std::thread> started;
    try {
        started.reserve(helpers);
        for (size_t i = 0; i < helpers; ++i)
            started.emplace_back(work);
    } catch (...) {
        // Without a thread (or room to note one) the pieces left are this
        // thread's.
    }
    work();
    for (std::thread& t : started)
        t.join();
    return backed.load();
}

unsigned usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

KeptThreadProcessors::KeptThreadProcessors()
{
    static_assert(sizeof(cpu_set_t) == sizeof(m_set), "a processor set of 1024 bits");
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        std::memcpy(m_set, &set, sizeof(set));
        m_kept = true;
    }
}

KeptThreadProcessors::~KeptThreadProcessors()
{
    if (!m_kept)
        return;
    cpu_set_t set;
    std::memcpy(&set, m_set, sizeof(set));
    ::sched_setaffinity(0, sizeof(set), &set);
}

namespace {

bool sanitizedHeap()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Whether the system refuses to promise more memory than it has: address
// space taken ahead would then count against what the program may use.
bool strictOvercommit()
{
    FILE* f = std::fopen("/proc/sys/vm/overcommit_memory", "r");
    if (!f)
        return true;
    // One digit: 0 heuristic, 1 always, 2 strict.
    const int mode = std::fgetc(f);
    std::fclose(f);
    return mode == EOF || mode == '2';
}

// The heap's next stretch (address space only, no page backed) is asked to
// come on large pages: the heap grows by it at once, the stretch is marked,
// freed again into the heap, and a small block taken after it keeps the
// heap's end above it, so that neither a trim nor a later growth gives the
// marked stretch back. Later blocks are cut from it first. A heap that
// cannot grow in one piece (another mapping in the way) is left as it is.
void heapStretchOnLargePages(size_t bytes)
{
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    auto* before = static_cast<char*>(::sbrk(0));
    void* stretch = std::malloc(bytes);
    if (!stretch)
        return;
    // Larger than any block freed so far: it comes from the heap's end.
    void* fence = std::malloc(size_t(1) << 20);
    auto* after = static_cast<char*>(::sbrk(0));
    const auto at = reinterpret_cast<uintptr_t>(stretch);
    // The heap grew for the stretch (which may begin in the free room at its
    // old end): the stretch reaches into the growth.
    const bool inHeap = before != reinterpret_cast<char*>(-1) &&
                        after != reinterpret_cast<char*>(-1) && after > before &&
                        at + bytes > reinterpret_cast<uintptr_t>(before) &&
                        at + bytes <= reinterpret_cast<uintptr_t>(after);
    const bool fenced = fence && reinterpret_cast<uintptr_t>(fence) > at + bytes;
    if (inHeap && fenced) {
        const uintptr_t from = (at + kLargePage - 1) & ~(kLargePage - 1);
        const uintptr_t to = reinterpret_cast<uintptr_t>(after) & ~(kLargePage - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    std::free(stretch);
    // The fence stays for the program's life unless it fences nothing.
    if (!fenced)
        std::free(fence);
}

} // namespace

void keepLargeBlocksInHeap()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Address space only: a page is backed when it is first touched. Each
    // growth takes the process's address-space lock for writing, and waits
    // there while other threads back pages ahead (HeapRoomAhead) under it:
    // growing by a mesh's arrays at a time would wait at every few meshes.
    mallopt(M_TOP_PAD, 64 << 20);
    // The first touch of each small page is dear where a hypervisor shadows
    // the page tables (a trip to the host per page, some ten times what the
    // system's own fault costs): the start-up and a large model's arrays
    // touch hundreds of megabytes of fresh heap. A first stretch of the heap
    // on large pages takes one such trip per 2 MiB; large pages are only
    // asked for, and the system backs the stretch with small ones when it
    // has no large one free.
    if (!sanitizedHeap() && !strictOvercommit()) {
        const int64_t memory = physicalMemoryBytes();
        const size_t stretch = size_t(768) << 20;
        if (memory <= 0 || static_cast<uint64_t>(memory) / 4 >= stretch)
            heapStretchOnLargePages(stretch);
    }
}

void releaseFreeHeap() { malloc_trim(0); }

HeapRoomAhead::~HeapRoomAhead() { wait(); }

void HeapRoomAhead::wait()
{
    if (m_helper.joinable())
        m_helper.join();
}

bool HeapRoomAhead::make(size_t bytes, unsigned threads)
{
    wait();
    if (bytes == 0)
        return false;
    // Taken here, on the caller's thread, so that the blocks come from the
    // caller's heap and go back to it whichever thread frees them. The room
    // is cut into blocks that double in size from 32 MiB, backed and given
    // back one after the other: the caller reuses the first pages a few
    // milliseconds on, not only once all of them are backed.
    struct Block {
        void* data;
        size_t bytes;
    };
    std::vector<Block> blocks;
    try {
        // Room enough that noting a block cannot fail once it is taken.
        blocks.reserve(64);
        for (size_t taken = 0, next = size_t(32) << 20; taken < bytes; next *= 2) {
            const size_t n = std::min(next, bytes - taken);
            void* data = std::malloc(n);
            if (!data)
                break;
            blocks.push_back({data, n});
            taken += n;
        }
        if (!blocks.empty())
            m_helper = std::thread([blocks, threads] {
                for (const Block& b : blocks) {
                    backPagesInPieces(b.data, b.bytes, size_t(8) << 20, threads);
                    std::free(b.data);
                }
            });
    } catch (...) {
        for (const Block& b : blocks)
            std::free(b.data);
        return false;
    }
    return !blocks.empty();
}

void unmapPages(void* pages, size_t bytes)
{
    if (pages)
        ::munmap(pages, bytes ? bytes : 1);
}

MappedFile::~MappedFile() { close(); }

void MappedFile::close()
{
    if (m_data != nullptr)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

MappedFile::Status MappedFile::open(const std::wstring& path)
{
    close();
    const std::string fs = toFsPath(path);
    struct stat st {};
    if (::stat(fs.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return eMissing;
    // Non-blocking: a path swapped for a pipe between the look and the open
    // must not wait for a writer.
    const int fd = ::open(fs.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return eUnreadable;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return eUnreadable;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    if (size > 0) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return eUnreadable;
        }
        ::madvise(p, size, MADV_SEQUENTIAL);
        m_data = p;
        m_size = size;
    }
    ::close(fd);
    return eOk;
}

namespace {

bool writeAll(int fd, const char* p, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool runInChildProcess(const std::function<bool(std::string& result)>& work, std::string& result)
{
    bool timedOut = false;
    return runInChildProcess(work, result, -1.0, timedOut);
}

bool runInChildProcess(const std::function<bool(std::string& result)>& work, std::string& result,
                       double seconds, bool& timedOut)
{
    result.clear();
    timedOut = false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        std::string bytes;
        bool ok = false;
        try {
            ok = work(bytes);
        } catch (...) {
            ok = false;
        }
        const bool sent = ok && writeAll(fds[1], bytes.data(), bytes.size());
        ::close(fds[1]);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buf[65536];
    for (;;) {
        if (seconds >= 0) {
            const double left =
                std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
            pollfd p{fds[0], POLLIN, 0};
            const int ready =
                left <= 0 ? 0 : ::poll(&p, 1, static_cast<int>(std::ceil(left * 1000.0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                timedOut = true;
                ::kill(child, SIGKILL);
                break;
            }
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok)
        result.clear();
    return ok;
}

} // namespace vyplat
