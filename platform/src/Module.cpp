/*
 * Offers Windows-style module loading on top of dlopen. A requested name is reduced to a plain
 * file name, looked up in one folder, resolved to a real path and only then opened; the handle
 * returned is the dlopen handle, which GetProcAddress and FreeLibrary pass on to dlsym and
 * dlclose. The loading functions leave the reason for a failure in a per-thread string that
 * lastModuleError returns. A success does not clear that string, so it means something only right
 * after a failed load.
 */
#include "vyplat/Module.h"

#include "vyplat/Debug.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

namespace vyplat {
namespace {
thread_local std::wstring t_lastError;

bool endsWithNoCase(const std::wstring& s, const wchar_t* suffix)
{
    std::wstring suf(suffix);
    return s.size() >= suf.size() &&
           _wcsicmp(s.c_str() + (s.size() - suf.size()), suf.c_str()) == 0;
}
} // namespace

std::wstring moduleFolder() { return executableFolder(); }

std::wstring lastModuleError() { return t_lastError; }

std::wstring moduleFileName(const std::wstring& name)
{
    if (name.empty() || name.size() > 255)
        return std::wstring();
    // With only these ASCII characters allowed, a name cannot contain a slash and so cannot point
    // outside the folder it is joined to.
    for (wchar_t c : name) {
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                  (c >= L'0' && c <= L'9') || c == L'_' || c == L'-' || c == L'.' || c == L'+';
        if (!ok)
            return std::wstring();
    }
    if (name[0] == L'.' || name.find(L"..") != std::wstring::npos)
        return std::wstring();
    std::wstring base = name;
    if (endsWithNoCase(base, L".dll"))
        base.resize(base.size() - 4);
    else if (endsWithNoCase(base, L".so"))
        base.resize(base.size() - 3);
    // Keeps the prefix from being doubled: "libfoo.so" stays "libfoo.so", while "foo.dll" and
    // "foo" also become "libfoo.so". The test looks at `name`, so "libfoo.dll" keeps its prefix as
    // part of the base and becomes "liblibfoo.so".
    if (base.size() > 3 && base.compare(0, 3, L"lib") == 0 && endsWithNoCase(name, L".so"))
        base = base.substr(3);
    if (base.empty())
        return std::wstring();
    return L"lib" + base + L".so";
}

// Finds the shared object whose mapping contains `address` and returns its folder with links
// resolved. The trailing '/' is kept, as resolveModulePathIn needs it. Empty on failure.
std::wstring folderOfLoadedObject(const void* address)
{
    Dl_info info;
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return std::wstring();
    char* real = ::realpath(info.dli_fname, nullptr);
    if (!real)
        return std::wstring();
    std::string path(real);
    std::free(real);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::wstring();
    return utf8ToWide(path.substr(0, slash + 1));
}

bool resolveModulePath(const std::wstring& name, std::wstring& absPath)
{
    return resolveModulePathIn(moduleFolder(), name, absPath);
}

// `folder` must end with '/', since the file name is simply appended. True means the name was
// acceptable, not that the file exists: with no match, absPath keeps the plain spelling and the
// caller finds out when opening it. On false, absPath is untouched.
bool resolveModulePathIn(const std::wstring& folder, const std::wstring& name,
                         std::wstring& absPath)
{
    std::wstring file = moduleFileName(name);
    if (file.empty() || folder.empty())
        return false;
    absPath = folder + file;
    // Lists written for a case-insensitive file system may spell a module in
    // another letter case than its file: take the one file of the module
    // folder whose name matches without regard to case.
    if (access(toFsPath(absPath).c_str(), F_OK) != 0) {
        if (DIR* dir = opendir(toFsPath(folder).c_str())) {
            while (struct dirent* entry = readdir(dir)) {
                std::wstring candidate = utf8ToWide(entry->d_name);
                if (_wcsicmp(candidate.c_str(), file.c_str()) == 0) {
                    absPath = folder + candidate;
                    break;
                }
            }
            closedir(dir);
        }
    }
    return true;
}

bool loadKeepingOwnSymbols(const std::wstring& absPath)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    constexpr bool kSanitized = true;
#else
    constexpr bool kSanitized = false;
#endif
#else
    constexpr bool kSanitized = false;
#endif
    if (kSanitized) {
        // RTLD_DEEPBIND would bind the object past the sanitizer's interceptors, so such builds
        // refuse before dlopen.
        t_lastError = L"not with the sanitizer runtime";
        return false;
    }
    // dlopen searches the library path for a name without a slash and takes a relative path from
    // the current directory; an absolute path avoids both.
    if (absPath.empty() || absPath[0] != L'/') {
        t_lastError = L"not an absolute path";
        return false;
    }
    // Never closed: the object stays for the process as its usual loader
    // keeps it.
    if (!dlopen(toFsPath(absPath).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND)) {
        const char* err = dlerror();
        t_lastError = utf8ToWide(err ? err : "dlopen failed");
        return false;
    }
    return true;
}

} // namespace vyplat

HMODULE LoadLibraryW(const wchar_t* name)
{
    return vyplat::loadModuleFrom(vyplat::moduleFolder(), name);
}

HMODULE vyplat::loadModuleFrom(const std::wstring& folder, const wchar_t* name)
{
    // A null name becomes an empty one, which resolveModulePathIn refuses like any other
    // unacceptable name.
    std::wstring wname(name ? name : L"");
    std::wstring path;
    if (!vyplat::resolveModulePathIn(folder, wname, path)) {
        vyplat::t_lastError = L"not a plain module name";
        vyplat::debugPrintf(L"LoadLibraryW: refused module name \"%ls\"", wname.c_str());
        return nullptr;
    }
    // Resolving first tells a missing file apart from one that fails to load, and gives dlopen an
    // absolute path, so no library search takes place.
    char canonical[PATH_MAX];
    if (!realpath(vyplat::toFsPath(path).c_str(), canonical)) {
        vyplat::t_lastError = L"module file not found";
        vyplat::debugPrintf(L"LoadLibraryW: \"%ls\" not found as %ls", wname.c_str(), path.c_str());
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    void* h = dlopen(canonical, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* err = dlerror();
        vyplat::t_lastError = vyplat::utf8ToWide(err ? err : "dlopen failed");
        vyplat::debugPrintf(L"LoadLibraryW: \"%ls\" failed: %ls", wname.c_str(),
                            vyplat::t_lastError.c_str());
        return nullptr;
    }
    return h;
}

FARPROC GetProcAddress(HMODULE module, const char* symbol)
{
    if (!module || !symbol)
        return nullptr;
    dlerror();
    void* p = dlsym(module, symbol);
    if (!p)
        return nullptr;
    FARPROC f;
    static_assert(sizeof f == sizeof p, "function and data pointers differ in size");
    // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
    // pointer.
    __builtin_memcpy(&f, &p, sizeof f);
    return f;
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    // dlclose gives back one reference, so a module loaded twice stays until it is freed twice.
    return dlclose(module) == 0 ? TRUE : FALSE;
}
