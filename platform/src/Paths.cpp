#include "vyplat/Paths.h"

#include "vyplat/Text.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyplat {

std::string toFsPath(const std::wstring& path) { return wideToUtf8(path); }

std::wstring executablePath()
{
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return std::wstring();
    buf[n] = '\0';
    return utf8ToWide(buf);
}

std::wstring executableFolder()
{
    std::wstring exe = executablePath();
    size_t slash = exe.rfind(L'/');
    if (slash == std::wstring::npos)
        return std::wstring();
    return exe.substr(0, slash + 1);
}

std::wstring tempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string dir = (base && *base == '/') ? base : "/tmp";
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    dir += "/vy-" + std::to_string(static_cast<unsigned>(getuid()));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::wstring();
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::wstring();
    if ((st.st_mode & 0077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return std::wstring();
    return utf8ToWide(dir) + L"/";
}

namespace {

// $<variable> when it is an absolute path, else $HOME/<below>; each missing
// level made private to the user. With a trailing '/'; empty on failure.
std::wstring privateUserFolder(const char* variable, const char* below)
{
    const char* set = std::getenv(variable);
    std::string dir;
    if (set && *set == '/') {
        dir = set;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/')
            return std::wstring();
        dir = std::string(home) + below;
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
        const std::string level = at == std::string::npos ? dir : dir.substr(0, at);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return std::wstring();
        if (at == std::string::npos)
            break;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::wstring();
    return utf8ToWide(dir) + L"/";
}

} // namespace

std::wstring userStateFolder() { return privateUserFolder("XDG_STATE_HOME", "/.local/state"); }

std::wstring userDataFolder() { return privateUserFolder("XDG_DATA_HOME", "/.local/share"); }

FILE* openFileNoFollow(const std::wstring& path, const char* mode)
{
    if (!mode || path.empty())
        return nullptr;
    int flags = 0;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return nullptr;
    }
    int fd = open(toFsPath(path).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

bool readFileBytes(const std::wstring& path, std::string& bytes, bool followLink)
{
    bytes.clear();
    FILE* f = followLink ? std::fopen(toFsPath(path).c_str(), "rb") : openFileNoFollow(path, "rb");
    if (!f)
        return false;
    // A regular file is read into storage of its size at once.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(size_t(st.st_size));
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    const bool read = !std::ferror(f);
    const int error = errno;
    std::fclose(f);
    if (!read) {
        bytes.clear();
        errno = error ? error : EIO;
    }
    return read;
}

bool writeFileAtomically(const std::wstring& path, const std::string& bytes)
{
    // errno of the failing step survives the temporary file's removal.
    int error = 0;
    {
        ReplacingFile out(path);
        FILE* f = out.file();
        if (f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) &&
            out.commit())
            return true;
        error = errno;
    }
    errno = error;
    return false;
}

namespace {

// The process's file-creation mask, read without changing it.
mode_t currentUmask()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// The path a chain of symbolic links ends at, followed link by link, also
// when its last target does not exist yet (realpath refuses that one).
std::string followLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), &target[0], target.size());
        if (n <= 0 || size_t(n) >= target.size())
            return path;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = path.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    return path;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name every temporary file of `target` starts with: the target's name,
// cut (at a character boundary) so that the name with its ".tmpXXXXXX"
// stays within the 255 bytes a file name may have, then ".tmp".
std::string temporaryPrefix(const std::string& target)
{
    const size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    constexpr size_t kNameMax = 255, kSuffix = 10; // ".tmpXXXXXX"
    if (name.size() > kNameMax - kSuffix) {
        size_t cut = kNameMax - kSuffix;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name + ".tmp";
}

// A new file of this user named "<prefix>XXXXXX" beside `target`, locked
// for as long as its descriptor stays open, so that no sweep takes it for a
// killed save's leftover; -1 (with errno) when none could be made.
int makeTemporary(const std::string& target, std::string& path)
{
    const size_t slash = target.rfind('/');
    const std::string pattern =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
        temporaryPrefix(target) + "XXXXXX";
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = pattern;
        const int fd = mkostemp(&path[0], O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A sweep running between the creation and the lock may have taken
        // the file away: then the name names nothing of ours, and another
        // one is made.
        struct stat mine, named;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// True for "<prefix>XXXXXX" and for "<prefix>XXXXXX.tmpYYYYYY", the
// temporary file of a save into a temporary file (a database written into a
// side file of the project).
bool isTemporaryName(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t rest = name.size() - prefix.size();
    return rest == 6 || (rest == 16 && name.compare(prefix.size() + 6, 4, ".tmp") == 0);
}

// Removes the temporary files earlier saves of `target` left behind when
// they were killed: regular files of this user named as isTemporaryName
// says whose lock nobody holds (a save under way holds the lock of its
// file, and the lock goes with the process that held it).
void removeStaleTemporaries(const std::string& target, const std::string& keep)
{
    const std::string folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name, prefix))
            continue;
        const std::string path = folder + "/" + name;
        if (path == keep)
            continue;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

// Makes a rename in the folder durable.
void syncFolder(const std::string& path)
{
    const int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

} // namespace

ReplacingFile::ReplacingFile(const std::wstring& target) : m_target(toFsPath(target))
{
    if (m_target.empty())
        return;
    // Saving through a symbolic link replaces the file it points to, and the
    // link stays.
    struct stat st;
    if (lstat(m_target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = realpath(m_target.c_str(), nullptr)) {
            m_target = resolved;
            std::free(resolved);
        } else {
            // A dangling link: the file is created where it points.
            m_target = followLinks(m_target);
        }
    }
    std::string tmpl;
    int fd = makeTemporary(m_target, tmpl);
    if (fd < 0)
        return;
    // The new file keeps the rights (and, where allowed, the owner) of the
    // file it replaces; a new file gets the usual rights of the process.
    if (stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Keeping another user's ownership needs privileges; without them the
        // file stays the caller's.
        if (fchown(fd, st.st_uid, st.st_gid) != 0)
            errno = 0;
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~currentUmask());
    }
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        close(fd);
        unlink(tmpl.c_str());
        return;
    }
    m_temp = tmpl;
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}

SideFile::SideFile(const std::wstring& target)
{
    const std::string fsTarget = toFsPath(target);
    if (fsTarget.empty())
        return;
    std::string path;
    const int fd = makeTemporary(fsTarget, path);
    if (fd < 0)
        return;
    // The descriptor stays open, and with it the file's lock.
    m_fd = fd;
    m_path = path;
}

SideFile::~SideFile()
{
    if (!m_path.empty())
        unlink(m_path.c_str());
    if (m_fd >= 0)
        close(m_fd);
}

std::wstring SideFile::path() const { return m_path.empty() ? std::wstring() : utf8ToWide(m_path); }

bool ReplacingFile::commit()
{
    if (!m_file)
        return false;
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    if (ok && fsync(fileno(m_file)) != 0)
        ok = false;
    // Renamed while still open, so its lock holds until it is in place.
    const bool renamed = ok && rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (std::fclose(m_file) != 0)
        ok = false;
    m_file = nullptr;
    if (renamed) {
        m_temp.clear();
        syncFolder(m_target);
        removeStaleTemporaries(m_target, m_temp);
        return ok;
    }
    discard();
    return false;
}

} // namespace vyplat

DWORD GetTempPathW(DWORD bufferLength, wchar_t* buffer)
{
    std::wstring dir = vyplat::tempFolder();
    if (dir.empty())
        return 0;
    DWORD needed = static_cast<DWORD>(dir.size() + 1);
    if (!buffer || bufferLength < needed)
        return needed;
    std::wmemcpy(buffer, dir.c_str(), dir.size() + 1);
    return needed - 1;
}
