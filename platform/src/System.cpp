#include "vyplat/System.h"

#include "vyplat/Paths.h"
#include "vyplat/Text.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

} // namespace vyplat
