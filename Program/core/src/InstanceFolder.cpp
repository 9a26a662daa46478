#include "orvista/InstanceFolder.h"

#include "orvista/Utilities.h"

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvista {

namespace {
const char kPrefix[] = "orvista-";
const char kLockName[] = ".lock";
} // namespace

InstanceFolder::~InstanceFolder() { remove(); }

int InstanceFolder::removeStale(const std::wstring& baseIn)
{
    std::string base = vyplat::toFsPath(baseIn);
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, sizeof kPrefix - 1, kPrefix) != 0)
            continue;
        std::string folder = base + "/" + name;
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        std::string lock = folder + "/" + kLockName;
        int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // A folder without its lock file was never finished or is being
            // removed: it belongs to no live instance.
            stale.push_back(folder);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale.push_back(folder);
        ::close(fd);
    }
    ::closedir(dir);
    for (const auto& folder : stale)
        DeleteFolderTree(vyplat::utf8ToWide(folder));
    return static_cast<int>(stale.size());
}

bool InstanceFolder::create(const std::wstring& baseIn)
{
    remove();
    std::wstring base = baseIn;
    while (base.size() > 1 && base.back() == L'/')
        base.pop_back();
    if (!CreateFolderPath(base))
        return false;
    removeStale(base);
    for (int n = 0; n < 1000; ++n) {
        std::string folder = vyplat::toFsPath(base) + "/" + kPrefix + std::to_string(::getpid()) +
                             "-" + std::to_string(n);
        if (::mkdir(folder.c_str(), 0700) != 0)
            continue;
        std::string lock = folder + "/" + kLockName;
        int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (fd >= 0)
                ::close(fd);
            DeleteFolderTree(vyplat::utf8ToWide(folder));
            return false;
        }
        m_lockFd = fd;
        m_path = vyplat::utf8ToWide(folder) + L"/";
        return true;
    }
    return false;
}

void InstanceFolder::remove()
{
    if (m_path.empty())
        return;
    std::wstring folder = m_path;
    folder.pop_back();
    DeleteFolderTree(folder);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    m_path.clear();
}

} // namespace orvista
