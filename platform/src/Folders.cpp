/*
 * File and folder operations on wide paths, plus lock files built on flock. Entry kinds are told
 * by lstat, so the recursive walks list or unlink a symbolic link to a folder but do not descend
 * into it. The size and free-space queries do follow links. FileLock keeps its lock for as long as
 * its descriptor is open, and removeUnlockedFolder joins the two halves: it claims a folder's
 * lock, moves the folder aside and then deletes it.
 */
#include "vyplat/Folders.h"
#include "vyplat/System.h"

#include "vyplat/Paths.h"
#include "vyplat/Text.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vyplat {

namespace {

bool linkStatus(const std::wstring& path, struct stat& st)
{
    return !path.empty() && ::lstat(toFsPath(path).c_str(), &st) == 0;
}

bool isRealFolder(const std::wstring& path)
{
    struct stat st;
    return linkStatus(path, st) && S_ISDIR(st.st_mode);
}

} // namespace

PathKind linkKind(const std::wstring& path)
{
    struct stat st;
    if (!linkStatus(path, st))
        return PathKind::None;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    return PathKind::Other;
}

// Looks at the owner of a link itself, not of what it points to.
bool ownedByCurrentUser(const std::wstring& path)
{
    struct stat st;
    return linkStatus(path, st) && st.st_uid == ::getuid();
}

// Follows links, unlike linkKind, so a link to a file gives the size of that file. An empty file
// gives 0; -1 means no regular file.
int64_t regularFileSize(const std::wstring& path)
{
    struct stat st;
    if (path.empty() || ::stat(toFsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t availableBytes(const std::wstring& path)
{
    struct statvfs fs;
    if (path.empty() || ::statvfs(toFsPath(path).c_str(), &fs) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    const unsigned long long bytes =
        static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : int64_t(bytes);
}

// Entries come in the order the system gives them, unsorted. A folder that cannot be opened looks
// the same as an empty one.
std::vector<std::pair<std::wstring, bool>> listFolder(const std::wstring& folder)
{
    std::vector<std::pair<std::wstring, bool>> entries;
    DIR* dir = ::opendir(toFsPath(folder).c_str());
    if (!dir)
        return entries;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::wstring full = folder;
        if (!full.empty() && full.back() != L'/')
            full += L'/';
        full += utf8ToWide(name);
        entries.emplace_back(full, isRealFolder(full));
    }
    ::closedir(dir);
    return entries;
}

// Appends to files and answers the length of the whole list: with 2 names already there and 3
// files found, the answer is 5.
size_t collectFiles(std::vector<std::wstring>& files, const std::wstring& folder)
{
    for (const auto& entry : listFolder(folder)) {
        if (entry.second)
            collectFiles(files, entry.first);
        else
            files.push_back(entry.first);
    }
    return files.size();
}

size_t collectFolders(std::vector<std::wstring>& folders, const std::wstring& folder)
{
    for (const auto& entry : listFolder(folder)) {
        if (!entry.second)
            continue;
        // A parent goes in before its subfolders, so walking the list backwards meets the deepest
        // folders first.
        folders.push_back(entry.first);
        collectFolders(folders, entry.first);
    }
    return folders.size();
}

// Climbs to the nearest folder that exists and creates the missing levels on the way back: for
// "/a/b/c" with only "/a" present, "/a/b" is made first. A symbolic link in the last place does
// not count as a folder, so the answer for it is false.
bool makeFolderPath(const std::wstring& folderIn)
{
    std::wstring folder = folderIn;
    if (folder.empty())
        return false;
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    if (isRealFolder(folder))
        return true;
    const size_t slash = folder.rfind(L'/');
    if (slash != std::wstring::npos && slash > 0 && !makeFolderPath(folder.substr(0, slash)))
        return false;
    if (::mkdir(toFsPath(folder).c_str(), 0777) == 0)
        return true;
    // mkdir also fails when another process made the folder in the meantime, which is as good as
    // success.
    return isRealFolder(folder);
}

// Failures on single entries are not reported one by one: whatever is left makes the final rmdir
// fail, and that gives the answer.
bool removeFolderTree(const std::wstring& folder)
{
    for (const auto& entry : listFolder(folder)) {
        if (entry.second)
            removeFolderTree(entry.first);
        else
            removeFile(entry.first);
    }
    return ::rmdir(toFsPath(folder).c_str()) == 0;
}

bool removeFile(const std::wstring& path)
{
    return !path.empty() && ::unlink(toFsPath(path).c_str()) == 0;
}

bool renamePath(const std::wstring& from, const std::wstring& to)
{
    return std::rename(toFsPath(from).c_str(), toFsPath(to).c_str()) == 0;
}

std::wstring makeUniqueFolder(const std::wstring& prefix)
{
    // mkdtemp overwrites the six X's in place, so it needs this writable copy, which then holds
    // the final name.
    std::string name = toFsPath(prefix) + "XXXXXX";
    if (!::mkdtemp(&name[0]))
        return std::wstring();
    return utf8ToWide(name);
}

FileLock::~FileLock() { release(); }

namespace {
// Whether the path still names the file open as fd: a sweep that took the
// lock in the moment between making the file and locking it may have
// removed it (and its folder) before it let the lock go.
bool stillNamed(int fd, const std::wstring& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(toFsPath(path).c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
} // namespace

// O_EXCL makes this fail when the file already exists, whereas claim also takes over an existing
// one. Neither waits for a lock held elsewhere.
bool FileLock::create(const std::wstring& path)
{
    release();
    const int fd =
        ::open(toFsPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The name is checked after locking, because a lock on a file already removed or renamed would
    // protect nothing that others can find.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, path)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool FileLock::claim(const std::wstring& path)
{
    release();
    const int fd = ::open(toFsPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, path)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// Closing the descriptor gives the lock up; the lock file itself stays on disk.
void FileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// The answer holds only for the moment of the call, so whoever wants to act on eFree must still
// take the lock. A file that cannot be opened is reported as eNoLockFile.
FileLock::Probe FileLock::probe(const std::wstring& path)
{
    const int fd = ::open(toFsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return eNoLockFile;
    // Taking the lock for a moment tells whether anyone else has it; closing
    // the file gives it back.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free ? eFree : eHeld;
}

bool removeUnlockedFolder(const std::wstring& folder, const std::wstring& lockName)
{
    FileLock claimed;
    // claim creates the lock file when it is absent, so a folder without one can be removed too.
    if (!claimed.claim(folder + L"/" + lockName))
        return false;
    // Renaming first frees the old name in one step, and a deletion cut short leaves remains only
    // under the ".gone-" name. Anyone who had opened the lock file before the rename is turned
    // away by stillNamed.
    const std::wstring gone = folder + L".gone-" + newGuidText();
    if (!renamePath(folder, gone))
        return false;
    removeFolderTree(gone);
    // True means the folder is gone from its old name; the result of the deletion is not passed
    // on.
    return true;
}

} // namespace vyplat
