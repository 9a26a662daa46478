#pragma once
// The running program's own temporary folder: "<base>/orvista-<pid>-<n>",
// held locked for the life of the process. Start-up removes only folders of
// that form whose lock nobody holds (left by an instance that died), never
// anything else under base; exit removes the instance's own folder.
#include <string>

#include <vyplat/Folders.h>

namespace orvista {

class InstanceFolder {
public:
    InstanceFolder() = default;
    ~InstanceFolder();
    InstanceFolder(const InstanceFolder&) = delete;
    InstanceFolder& operator=(const InstanceFolder&) = delete;

    // Removes stale instance folders under base, then makes and locks a new
    // one. False when base or the folder cannot be made.
    bool create(const std::wstring& base);
    // Removes the folder with its content and releases the lock.
    void remove();

    const std::wstring& path() const { return m_path; } // with a trailing '/'

    // Removes every unlocked "orvista-*" folder under base; answers how many.
    static int removeStale(const std::wstring& base);

private:
    std::wstring m_path;
    vyplat::FileLock m_lock;
};

} // namespace orvista
