#pragma once
// Folder listing, folder trees, renames, private work folders and lock files:
// the file-system work of the program and its loaders, in one place. Paths
// use '/' as separator; wide paths are UTF-8 on disk.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vyplat/Export.h"
#include "vyplat/System.h"

namespace vyplat {

// What the path itself names: a symbolic link is PathKind::Other, whatever it
// points to.
VYPLAT_API PathKind linkKind(const std::wstring& path);
// True when the path itself (a link not followed) belongs to the calling user.
VYPLAT_API bool ownedByCurrentUser(const std::wstring& path);
// Size in bytes of the regular file the path names (links followed); -1 when
// it names none.
VYPLAT_API int64_t regularFileSize(const std::wstring& path);

// Bytes this user may still write on the file system that holds the path
// (a folder or a file); -1 when that cannot be told.
VYPLAT_API int64_t availableBytes(const std::wstring& path);

// The entries of a folder, full paths with true for a subfolder (a link to a
// folder counts as a file), in the file system's order; "." and ".." left
// out; empty when the folder cannot be read.
VYPLAT_API std::vector<std::pair<std::wstring, bool>> listFolder(const std::wstring& folder);
// Appends the full path of every file below the folder; answers the total
// count.
VYPLAT_API size_t collectFiles(std::vector<std::wstring>& files, const std::wstring& folder);
// Appends the full path of every folder below the folder, each before the
// folders inside it (links are not followed); answers the total count.
VYPLAT_API size_t collectFolders(std::vector<std::wstring>& folders, const std::wstring& folder);
// Creates the folder and every missing parent; true when it is a folder
// afterwards.
VYPLAT_API bool makeFolderPath(const std::wstring& folder);
// Removes the folder with everything in it, never following a link out of
// it; true when the folder is gone.
VYPLAT_API bool removeFolderTree(const std::wstring& folder);
// Removes one file (or link); true when it was removed.
VYPLAT_API bool removeFile(const std::wstring& path);
// Gives a file, link or folder a new name in the same file system, replacing
// a file or link of that name; true on success, errno tells why not.
VYPLAT_API bool renamePath(const std::wstring& from, const std::wstring& to);
// Creates a new folder only this user may enter, named prefix plus six
// characters chosen by the system; answers its path (no trailing '/') or ""
// with errno telling why.
VYPLAT_API std::wstring makeUniqueFolder(const std::wstring& prefix);

// A lock file held for the life of its owner: a second holder is refused
// while the first lives, and the lock goes with the process that held it, so
// a crashed owner leaves a lock anyone can take.
// Removes a folder that a lock file in it ("lockName") guards when nobody
// holds that lock (or it has none): the lock is claimed and the folder takes
// a name of its own before it goes, so that an owner still making its folder
// and lock (FileLock::create makes the file itself) fails and makes another,
// and a sweep never removes a newer folder that came to bear the name. True
// when the folder went.
VYPLAT_API bool removeUnlockedFolder(const std::wstring& folder, const std::wstring& lockName);

class VYPLAT_API FileLock {
public:
    enum Probe { eNoLockFile, eHeld, eFree };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the file (never an existing one, never through a link) and
    // takes its lock; false when either fails.
    bool create(const std::wstring& path);
    // Takes the lock of a lock file, making the file when it is not there
    // (never through a link); false when someone else holds it.
    bool claim(const std::wstring& path);
    // Lets the lock go; the file stays.
    void release();
    bool held() const { return m_fd >= 0; }

    // Whether someone holds the lock of an existing lock file (a link is no
    // lock file).
    static Probe probe(const std::wstring& path);

private:
    int m_fd = -1;
};

} // namespace vyplat
