#pragma once
// File-system queries, folder creation, thread ids and loaded-module look-ups:
// the operating-system calls the other libraries need, in one place.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "vyplat/Export.h"

namespace vyplat {

// What a path names, symbolic links followed.
enum class PathKind { None, File, Folder, Other };
VYPLAT_API PathKind pathKind(const std::wstring& path);
// True when the path names anything (a file, a folder, ...).
VYPLAT_API bool pathExists(const std::wstring& path);
VYPLAT_API bool isFolder(const std::wstring& path);

// What tells one version of a file from another: its device, its file
// number, its size and the time it was last written (links followed).
struct FileStamp {
    uint64_t device = 0, file = 0;
    int64_t size = -1, writtenNs = 0;
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && file == o.file && size == o.size && writtenNs == o.writtenNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
// The stamp of the file at `path`; false (and `stamp` as made) when the path
// names no regular file.
VYPLAT_API bool fileStamp(const std::wstring& path, FileStamp& stamp);

// Creates one folder (its parent must exist) with the given rights, before
// the process's mask; true when it was created.
VYPLAT_API bool makeFolder(const std::wstring& path, unsigned mode = 0777);

// Size in bytes of an open file; -1 when it cannot be told.
VYPLAT_API int64_t openFileSize(FILE* file);

// The path with every backslash turned into '/'.
VYPLAT_API std::wstring forwardSlashes(const std::wstring& path);
// Index of the last '/' or '\' of the path; npos when it has none.
VYPLAT_API size_t lastSeparator(const std::wstring& path);
// The part of a path after its last '/' or '\' (the whole path without one).
VYPLAT_API std::wstring fileNamePart(const std::wstring& path);

// The kernel's id of the calling thread.
VYPLAT_API uint32_t currentThreadId();
// The id of the running process.
VYPLAT_API uint32_t currentProcessId();
// Bytes of physical memory the machine has; 0 when it cannot be told.
VYPLAT_API int64_t physicalMemoryBytes();
// Processor time all threads of the process have used, in milliseconds.
VYPLAT_API double processCpuMilliseconds();

// A new random identifier, "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX" in
// upper-case hexadecimal without braces (version 4, Y one of 8, 9, A, B),
// from the system's random source.
VYPLAT_API std::wstring newGuidText();

// The absolute path with every link, "." and ".." resolved, of a path that
// exists; empty when it does not.
VYPLAT_API std::wstring resolvedPath(const std::wstring& path);

// True when the address lies in an object the dynamic loader has mapped (the
// program or a loaded library).
VYPLAT_API bool isLoadedAddress(const void* address);

// Full path of the loaded file (the program or a library) that holds the
// address; empty when none does.
VYPLAT_API std::wstring loadedObjectPath(const void* address);

// Full path of the file a loader handle (from dlopen or LoadLibraryW) was
// loaded from; empty when unknown.
VYPLAT_API std::wstring loadedModulePath(void* handle);

// Zero-filled pages of their own for a large block, given back whole with
// unmapPages (the same size); null when the system has none to give.
VYPLAT_API void* mapZeroedPages(size_t bytes);
// The same on large pages where the system gives them (else on pages of the
// usual size): a block read at random then seldom misses the processor's
// cache of address translations, and its first touches take a fault per
// large page rather than one per small one.
VYPLAT_API void* mapZeroedLargePages(size_t bytes);
VYPLAT_API void unmapPages(void* pages, size_t bytes);
// Has the system back every page a range of mapped memory touches now, in
// one call, rather than one fault at a time at first touch. The range may
// start and end anywhere: it is widened to whole pages here. What the pages
// hold stays as it was (fresh ones stay zero-filled). Answers false, changing
// nothing, for a null or empty range and where the system cannot; the pages
// then come at first touch as usual.
VYPLAT_API bool backPagesNow(void* data, size_t bytes);
// The same for a large range, cut into pieces of about `piece` bytes (whole
// pages; 0: one piece) that up to `threads` threads, the caller among them,
// take in turn, as the system fills pages on several threads at once. No
// more threads than the machine has cores, nor than one besides the caller
// for every two whole pieces, are used. Answers true when every piece was
// backed.
VYPLAT_API bool backPagesInPieces(void* data, size_t bytes, size_t piece, unsigned threads);

// Notes the processors the calling thread may run on and gives them back to
// it when it goes: around a library call that sets them (a scene viewer's
// threading set-up ties the calling thread, or frees it to run on every
// processor, whatever it was given).
class VYPLAT_API KeptThreadProcessors {
public:
    KeptThreadProcessors();
    ~KeptThreadProcessors();
    KeptThreadProcessors(const KeptThreadProcessors&) = delete;
    KeptThreadProcessors& operator=(const KeptThreadProcessors&) = delete;

private:
    // A processor set of up to 1024 processors.
    uint64_t m_set[16] = {};
    bool m_kept = false;
};

// The C library's heap. keepLargeBlocksInHeap() (once, at the start of a
// program that passes through arrays of hundreds of megabytes) keeps freed
// blocks of any size in the heap instead of handing them back to the system
// at once, and grows the heap by 64 MiB more than asked at a time: the next
// such array reuses their pages instead of the system mapping, clearing and
// unmapping fresh ones every time; the heap's first stretch of 768 MiB is
// asked to come on large pages (address space only until touched; left out
// under a sanitizer's heap, with strict overcommit and on machines of less
// than four times that memory). releaseFreeHeap() hands what is free at
// the heap's ends and in its middle back to the system now (after a large
// model is closed or a large run is done).
VYPLAT_API void keepLargeBlocksInHeap();
VYPLAT_API void releaseFreeHeap();

// Room made ahead on the calling thread's heap for what it is about to
// allocate. make() takes that many bytes from the heap at once, in blocks of
// 32 MiB, 64 MiB and so on, and returns; a helper thread (with up to `threads`
// - 1 more, see backPagesInPieces) has the system back each block's pages and
// gives it back to the heap, block by block. What the calling thread allocates
// then reuses those pages instead of taking a page fault at the first touch of
// each: the faults move off the caller's thread, and what it makes is the
// same. It pays only where blocks that large come from the heap itself, as in
// a program that raises malloc's mapping and trimming thresholds; elsewhere
// the blocks are mapped and unmapped again, and only the helper's time is lost.
class VYPLAT_API HeapRoomAhead {
public:
    HeapRoomAhead() = default;
    // Waits for the helper.
    ~HeapRoomAhead();
    HeapRoomAhead(const HeapRoomAhead&) = delete;
    HeapRoomAhead& operator=(const HeapRoomAhead&) = delete;

    // Room for `bytes` more (nothing for 0); the room made before is waited
    // for first. False, with nothing taken, when the heap or the system has
    // no block or thread to give.
    bool make(size_t bytes, unsigned threads);
    // Returns once the room made last is backed and back on the heap.
    void wait();

private:
    std::thread m_helper;
};

// A whole regular file mapped read-only for one pass from start to end (an
// empty file maps to no bytes).
class VYPLAT_API MappedFile {
public:
    enum Status { eOk, eMissing, eUnreadable };

    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // eMissing when the path names no regular file, eUnreadable when it
    // cannot be opened or mapped.
    Status open(const std::wstring& path);
    void close();
    const char* data() const { return m_data ? static_cast<const char*>(m_data) : ""; }
    size_t size() const { return m_size; }
    std::string_view bytes() const { return std::string_view(data(), m_size); }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};

// Runs work in a child process of its own and hands back the bytes it
// produced. A crash, an abort or a failed run of the work costs the child
// only: the answer is then false and result empty. For libraries that may
// corrupt their own memory on hostile input.
VYPLAT_API bool runInChildProcess(const std::function<bool(std::string& result)>& work,
                                  std::string& result);
// The same with a deadline: a child still at work after `seconds` is
// killed, and the answer is false with `timedOut` set.
VYPLAT_API bool runInChildProcess(const std::function<bool(std::string& result)>& work,
                                  std::string& result, double seconds, bool& timedOut);

} // namespace vyplat
