// The process's path manager and the plain path functions.
#include <cwchar>
#include <mutex>
#include <new>
#include <string>

#include "OrvandelixTestSurface.h"
#include "VyGloPathManger.h"

namespace {

// The mutex is a function-local static, so it is constructed by the first call, whichever code
// makes it. Statics are destroyed in the reverse order of their construction, which is what the
// release object below relies on.
std::mutex& managerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Read and written only while managerMutex() is held. Null until the first request, and still null
// after a failed allocation.
VyGloPathManger* g_manager = nullptr;

} // namespace

// Frees the manager when the library goes away. Constructing the mutex
// first keeps it alive until this release has run.
struct VyGloPathMangerRelease {
    VyGloPathMangerRelease() { managerMutex(); }
    ~VyGloPathMangerRelease()
    {
        std::lock_guard<std::mutex> lock(managerMutex());
        // If no path was ever requested the pointer is still null, and deleting null does nothing.
        delete g_manager;
        g_manager = nullptr;
    }
};

namespace {
const VyGloPathMangerRelease kManagerRelease;

// Runs the setter on the manager and answers the field it wrote.
template <class Set, class Get> const wchar_t* setPath(Set set, Get get, const wchar_t* path)
{
    VyGloPathManger* m = VyGloPathManger::GetOrCreateVyGloPathManger();
    if (!m)
        return nullptr;
    (m->*set)(path);
    // The answer is read back through the getter, so the caller gets what the manager now holds
    // and not the argument it passed in.
    return (m->*get)();
}

// Even a plain read creates the manager when there is none yet. Null comes back if that allocation
// fails.
template <class Get> const wchar_t* getPath(Get get)
{
    VyGloPathManger* m = VyGloPathManger::GetOrCreateVyGloPathManger();
    return m ? (m->*get)() : nullptr;
}

} // namespace

VyGloPathManger::VyGloPathManger() = default;

VyGloPathManger::~VyGloPathManger() = default;

// The check and the creation happen under one lock, so two threads asking at once cannot each
// build a manager. A failed allocation yields null instead of an exception, and the next call
// tries again.
VyGloPathManger* VyGloPathManger::GetOrCreateVyGloPathManger()
{
    std::lock_guard<std::mutex> lock(managerMutex());
    if (!g_manager)
        g_manager = new (std::nothrow) VyGloPathManger;
    return g_manager;
}

// A terminator in the first place makes each string empty; the characters behind it stay as they
// were. The work and client paths are not reset here.
void VyGloPathManger::InitData()
{
    m_pluginsIniPath[0] = 0;
    m_pluginsPath[0] = 0;
    m_sysTexLibPath[0] = 0;
    m_dataForTestPath[0] = 0;
    m_sysVybPath[0] = 0;
}

bool vyInitFrameworkPaths(const wchar_t* frameworkFolder, const wchar_t* frameworkFileName)
{
    VyGloPathManger* m = VyGloPathManger::GetOrCreateVyGloPathManger();
    if (!m)
        return false;
    // A std::wstring must not be built from a null pointer, so null counts as empty. With both
    // arguments null the paths below become "/../data/" and ".dlcfg".
    const std::wstring folder = frameworkFolder ? frameworkFolder : L"";
    const std::wstring name = frameworkFileName ? frameworkFileName : L"";
    m->InitPath(folder.c_str());
    m->SetDataForTestPath((folder + L"/../data/").c_str());
    // No separator is put between folder and name, so the folder has to bring its own: "/opt/app/"
    // and "core" give "/opt/app/core.dlcfg", while "/opt/app" gives "/opt/appcore.dlcfg".
    m->SetPluginsIniPath((folder + name + L".dlcfg").c_str());
    return true;
}

const wchar_t* vyGetWorkPath() { return getPath(&VyGloPathManger::WorkPath); }

const wchar_t* vyGetClientPath() { return getPath(&VyGloPathManger::ClientPath); }

const wchar_t* vySetWorkPath(const wchar_t* path)
{
    return setPath(&VyGloPathManger::SetWorkPath, &VyGloPathManger::WorkPath, path);
}

const wchar_t* vyGetPluginsIniPath() { return getPath(&VyGloPathManger::GetPluginsIniPath); }

const wchar_t* vySetPluginsIniPath(const wchar_t* path)
{
    return setPath(&VyGloPathManger::SetPluginsIniPath, &VyGloPathManger::GetPluginsIniPath, path);
}

const wchar_t* vyGetPluginsPath() { return getPath(&VyGloPathManger::GetPluginsPath); }

const wchar_t* vySetPluginsPath(const wchar_t* path)
{
    return setPath(&VyGloPathManger::SetPluginsPath, &VyGloPathManger::GetPluginsPath, path);
}

const wchar_t* vyGetSysTexLibPath() { return getPath(&VyGloPathManger::GetSysTexLibPath); }

const wchar_t* vySetSysTexLibPath(const wchar_t* path)
{
    return setPath(&VyGloPathManger::SetSysTexLibPath, &VyGloPathManger::GetSysTexLibPath, path);
}

const wchar_t* vyGetDataForTestPath() { return getPath(&VyGloPathManger::GetDataForTestPath); }

const wchar_t* vySetDataForTestPath(const wchar_t* path)
{
    return setPath(&VyGloPathManger::SetDataForTestPath, &VyGloPathManger::GetDataForTestPath,
                   path);
}

const wchar_t* vyGetSysVybPath() { return getPath(&VyGloPathManger::GetSysVybPath); }

const wchar_t* vySetSysVybPath(const wchar_t* path)
{
    return setPath(&VyGloPathManger::SetSysVybPath, &VyGloPathManger::GetSysVybPath, path);
}

// Cuts the path after its last slash, so "/a/b/x.vyb" becomes "/a/b/". The cut is made in the very
// string GetSysVybPath() hands back, without a copy. A path with no slash is returned whole.
const wchar_t* vyGetSysVybPath2()
{
    VyGloPathManger* m = VyGloPathManger::GetOrCreateVyGloPathManger();
    if (!m)
        return nullptr;
    wchar_t* path = m->GetSysVybPath();
    if (wchar_t* last = std::wcsrchr(path, L'/'))
        last[1] = 0;
    return path;
}

// Copies the part of name between its last underscore and its last dot and returns its length:
// "wall_12.vyb" gives "12" and 2. The buffer's size is not passed in, so out needs room for that
// part plus a terminator.
int vyFindsubFileName(const wchar_t* name, wchar_t* out)
{
    if (!out)
        return 0;
    // Emptied before name is looked at, so each later return of 0 leaves an empty string. For the
    // same reason out must not be the buffer that holds name.
    out[0] = 0;
    if (!name)
        return 0;
    const wchar_t* underscore = std::wcsrchr(name, L'_');
    const wchar_t* dot = std::wcsrchr(name, L'.');
    // With no underscore, -1 makes the part start at index 0, so "abc.vyb" gives "abc".
    const long u = underscore ? long(underscore - name) : -1;
    const long d = dot ? long(dot - name) : -1;
    // One test covers a missing dot, a dot before the last underscore, and nothing between the
    // two, as in "a_.b", where the dot is at 2 and the part would also start at 2.
    if (d <= u + 1)
        return 0;
    const int count = int(d - (u + 1));
    std::wmemcpy(out, name + u + 1, size_t(count));
    out[count] = 0;
    return count;
}
