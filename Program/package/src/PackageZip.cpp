// The package archive: a ZIP file (deflate, no encryption). Writing goes
// through a file beside the package that replaces it only when complete;
// extraction keeps every entry inside its folder.
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "PackageWriter.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace package_zip {
namespace {

// Entry names are UTF-8, and the entries say so.
const unsigned long kUtf8Names = 1ul << 11;

// Adds one file under the given entry name, reading it in 64 KiB pieces so that its size does not
// matter for memory. True means that opening, reading, writing and closing the entry all
// succeeded.
bool addFile(zipFile zip, const std::string& entry, const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    // The zeroed info carries no time stamp, so the file's own date does not go into the archive.
    zip_fileinfo info{};
    // The negative window size asks for raw deflate data without a zlib header, as ZIP requires.
    // The final 1 turns on ZIP64 for the entry, because its size is not known yet and may pass 4
    // GiB.
    bool ok =
        zipOpenNewFileInZip4_64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8Names, 1) == ZIP_OK;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0)
            break;
        ok = zipWriteInFileInZip(zip, buffer.data(), unsigned(n)) == ZIP_OK;
    }
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it must be
    // asked before the file is closed.
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    // The entry is closed first in the condition, so that happens even when ok is already false.
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

// The archive is written through the open file of a vyplat::ReplacingFile:
// minizip reads, writes and seeks it, and the ReplacingFile syncs, closes
// and renames it.
voidpf ZCALLBACK openStream(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readStream(voidpf, voidpf stream, void* buffer, uLong size)
{
    return uLong(std::fread(buffer, 1, size, static_cast<FILE*>(stream)));
}

uLong ZCALLBACK writeStream(voidpf, voidpf stream, const void* buffer, uLong size)
{
    return uLong(std::fwrite(buffer, 1, size, static_cast<FILE*>(stream)));
}

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream)
{
    // minizip takes the all-ones value as a failed tell, so the negative result is mapped to it
    // explicitly.
    const off_t at = ftello(static_cast<FILE*>(stream));
    return at < 0 ? ZPOS64_T(-1) : ZPOS64_T(at);
}

long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    return fseeko(static_cast<FILE*>(stream), off_t(offset), whence) == 0 ? 0 : -1;
}

// Flushes but does not close: the FILE belongs to the ReplacingFile, which still has to sync and
// rename it after minizip is done.
int ZCALLBACK closeStream(voidpf, voidpf stream)
{
    return std::fflush(static_cast<FILE*>(stream)) == 0 ? 0 : -1;
}

int ZCALLBACK streamError(voidpf, voidpf stream) { return std::ferror(static_cast<FILE*>(stream)); }

bool addFolderEntry(zipFile zip, const std::string& entry)
{
    zip_fileinfo info{};
    info.external_fa = 0x10; // folder attribute
    // A folder has no data, so the entry uses method 0 (stored) and does without ZIP64.
    return zipOpenNewFileInZip4_64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                                   0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                   kUtf8Names, 0) == ZIP_OK &&
           zipCloseFileInZip(zip) == ZIP_OK;
}

} // namespace

// Decides whether an entry name may be joined to the target folder. "Data/a.db" and "Data/" pass;
// "/a", "a//b", "a/../b" and "c:a" do not. The limit of 1024 bytes matches the name buffer in
// ExtractAll.
bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.size() > 1024 || name[0] == '/' ||
        name.find('\\') != std::string::npos || name.find(':') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    // One trailing '/' marks a folder entry; every component is a plain name.
    const std::string path = name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    size_t start = 0;
    for (;;) {
        // Without a further slash, find gives npos and min turns it into the path's length, which
        // marks the last component. For "a/b" the parts are [0,1) and [2,3). A name like "a//"
        // loses one slash above and fails here on its empty last part.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == path.size())
            break;
        start = end + 1;
    }
    return true;
}

PackageStatus CompressFolder(const std::wstring& archive, const std::wstring& folder)
{
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'/')
        base += L'/';
    std::vector<std::wstring> files;
    vyplat::collectFiles(files, base);
    // Sorting makes the order of entries independent of the order in which the file system lists
    // them.
    std::sort(files.begin(), files.end());

    // A new package gets the user's usual rights, a replaced one keeps its
    // own; the file is synced before it takes the package's place, and the
    // temporary files of killed publishes of this package go then.
    vyplat::ReplacingFile out(archive);
    if (!out.file())
        return PackageStatus::eWriteFailed;
    // The last field is the opaque pointer that openStream hands back as the stream, so the name
    // "archive" passed below opens nothing.
    zlib_filefunc64_def io{openStream, readStream,  writeStream, tellStream,
                           seekStream, closeStream, streamError, out.file()};
    zipFile zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &io);
    if (!zip)
        return PackageStatus::eWriteFailed;
    bool ok = true;
    std::set<std::string> folders;
    for (const std::wstring& file : files) {
        // The entry name is made by cutting base off the front, so a path that does not start with
        // it is left out.
        if (file.compare(0, base.size(), base) != 0)
            continue;
        const std::string entry = vyplat::wideToUtf8(file.substr(base.size()));
        // Gives each parent folder an entry ahead of its first file: "Data/x/y.db" adds "Data/",
        // then "Data/x/", then the file. The set keeps a folder from being added again for the
        // next file in it.
        for (size_t slash = entry.find('/'); ok && slash != std::string::npos;
             slash = entry.find('/', slash + 1)) {
            const std::string sub = entry.substr(0, slash + 1);
            if (folders.insert(sub).second)
                ok = addFolderEntry(zip, sub);
        }
        ok = ok && addFile(zip, entry, vyplat::wideToUtf8(file));
        if (!ok)
            break;
    }
    // Called after a failure too, since it frees minizip's handle. On success it writes the
    // central directory, so it has to come before commit puts the file in place.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok || !out.commit())
        return PackageStatus::eWriteFailed;
    return PackageStatus::eOk;
}

// The smallest of three limits: the fixed total, a multiple of the archive's size plus an
// allowance, and the disk space left after keepFree. An archive of 1000 bytes with expansion 100
// and allowance 5000 may give 105000; with 50000 free and 20000 to keep, the budget falls to
// 30000. A negative freeBytes means no limit from the disk.
uint64_t ExtractionBudget(uint64_t archiveBytes, int64_t freeBytes, const Limits& limits)
{
    uint64_t budget = limits.maxTotalBytes;
    // Dividing first avoids an overflow in the product: where it would not fit in 64 bits, this
    // limit drops out. The max keeps an expansion of 0 from dividing by zero.
    const uint64_t byArchive =
        archiveBytes > (UINT64_MAX - limits.allowance) / std::max<uint64_t>(limits.maxExpansion, 1)
            ? UINT64_MAX
            : archiveBytes * limits.maxExpansion + limits.allowance;
    budget = std::min(budget, byArchive);
    if (freeBytes >= 0)
        budget = std::min(budget, uint64_t(freeBytes) > limits.keepFree
                                      ? uint64_t(freeBytes) - limits.keepFree
                                      : uint64_t(0));
    return budget;
}

// Goes through the archive twice: first over the directory without writing, then over the data. On
// failure the files written so far are deleted, while folders made on the way stay.
PackageStatus ExtractAll(const std::wstring& archive, const std::wstring& folder,
                         const Limits& limits)
{
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'/')
        base += L'/';
    const int64_t archiveBytes = vyplat::regularFileSize(archive);
    if (archiveBytes < 0)
        return PackageStatus::eBadArchive;
    unzFile unz = unzOpen64(vyplat::wideToUtf8(archive).c_str());
    if (!unz)
        return PackageStatus::eBadArchive;
    std::vector<std::wstring> written;
    auto fail = [&]() {
        unzClose(unz);
        for (const std::wstring& path : written)
            vyplat::removeFile(path);
        return PackageStatus::eBadArchive;
    };
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(unz, &global) != UNZ_OK || global.number_entry > limits.maxEntries)
        return fail();

    // The directory first: every name, kind and declared size is checked,
    // and the declared sizes together must fit the budget, before anything
    // is written.
    const int64_t freeBytes =
        limits.freeBytes >= 0 ? limits.freeBytes : vyplat::availableBytes(base);
    const uint64_t budget = ExtractionBudget(uint64_t(archiveBytes), freeBytes, limits);
    struct Entry {
        std::string name;
        uint64_t size;
    };
    std::vector<Entry> entries;
    uint64_t declared = 0;
    int rc = unzGoToFirstFile(unz);
    for (; rc == UNZ_OK; rc = unzGoToNextFile(unz)) {
        unz_file_info64 info{};
        char name[1025];
        // The buffer holds 1024 bytes and a null; a longer name would arrive cut short and is
        // refused. The string is built from the stated length, so a null inside the name reaches
        // IsSafeEntryName instead of ending it early.
        if (unzGetCurrentFileInfo64(unz, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            info.size_filename >= sizeof name)
            return fail();
        const std::string entry(name, info.size_filename);
        if (!IsSafeEntryName(entry))
            return fail();
        // A symbolic link made on a Unix system: its target could lead out.
        const unsigned host = unsigned(info.version >> 8);
        if (host == 3 && ((info.external_fa >> 16) & 0170000) == 0120000)
            return fail();
        if (info.uncompressed_size > limits.maxEntryBytes)
            return fail();
        declared += info.uncompressed_size;
        if (declared > budget)
            return fail();
        entries.push_back({entry, info.uncompressed_size});
    }
    // The walk must have ended at the end of the list, not on an error, and have met as many
    // entries as the archive states.
    if (rc != UNZ_END_OF_LIST_OF_FILE || entries.size() != global.number_entry)
        return fail();

    // Then the entries, counting what they really inflate to: no entry may
    // give more than it declared, nor all together more than the budget.
    uint64_t total = 0;
    std::vector<char> buffer(1 << 16);
    size_t index = 0;
    for (rc = unzGoToFirstFile(unz); rc == UNZ_OK; rc = unzGoToNextFile(unz), ++index) {
        // Both passes walk the directory in the same order, so index pairs each entry with the
        // name and size checked before.
        if (index >= entries.size())
            return fail();
        const Entry& entry = entries[index];
        const std::wstring target = base + vyplat::utf8ToWide(entry.name);
        if (entry.name.back() == '/') {
            if (!vyplat::makeFolderPath(target))
                return fail();
            continue;
        }
        const size_t slash = target.rfind(L'/');
        // An existing target is refused, so nothing is overwritten, and a second entry of the same
        // name fails the extraction.
        if (!vyplat::makeFolderPath(target.substr(0, slash)) || vyplat::pathExists(target))
            return fail();
        if (unzOpenCurrentFile(unz) != UNZ_OK)
            return fail();
        FILE* out = vyplat::openFileNoFollow(target, "wb");
        if (!out) {
            unzCloseCurrentFile(unz);
            return fail();
        }
        // Noted only after the open succeeded, so fail never deletes a file that was there before.
        written.push_back(target);
        uint64_t size = 0;
        bool ok = true;
        for (;;) {
            const int n = unzReadCurrentFile(unz, buffer.data(), unsigned(buffer.size()));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            size += unsigned(n);
            total += unsigned(n);
            // The sizes are compared before fwrite runs, so the block that passes a limit is not
            // written.
            if (size > entry.size || total > budget ||
                std::fwrite(buffer.data(), 1, size_t(n), out) != size_t(n)) {
                ok = false;
                break;
            }
        }
        // fclose comes first in the condition, so the file is closed in every case. An entry that
        // gives less than it declared fails too, as the size must match exactly.
        ok = std::fclose(out) == 0 && ok && size == entry.size;
        // A bad checksum is reported when the entry is closed.
        ok = unzCloseCurrentFile(unz) == UNZ_OK && ok;
        if (!ok)
            return fail();
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE || index != entries.size())
        return fail();
    unzClose(unz);
    return PackageStatus::eOk;
}

} // namespace package_zip
