#include "orvista/InstanceFolder.h"

#include <vyplat/Folders.h>
#include <vyplat/System.h>

#include <vector>

namespace orvista {

namespace {
const wchar_t kPrefix[] = L"orvista-";
const wchar_t kLockName[] = L".lock";

std::wstring withoutTrailingSlashes(std::wstring folder)
{
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder;
}
} // namespace

InstanceFolder::~InstanceFolder() { remove(); }

int InstanceFolder::removeStale(const std::wstring& baseIn)
{
    const std::wstring base = withoutTrailingSlashes(baseIn);
    std::vector<std::wstring> stale;
    for (const auto& entry : vyplat::listFolder(base)) {
        const std::wstring& folder = entry.first;
        const std::wstring name = vyplat::fileNamePart(folder);
        if (!entry.second || name.compare(0, sizeof kPrefix / sizeof *kPrefix - 1, kPrefix) != 0 ||
            !vyplat::ownedByCurrentUser(folder))
            continue;
        // A folder without its lock file was never finished or is being
        // removed: it belongs to no live instance.
        if (vyplat::FileLock::probe(folder + L"/" + kLockName) != vyplat::FileLock::eHeld)
            stale.push_back(folder);
    }
    for (const auto& folder : stale)
        vyplat::removeFolderTree(folder);
    return static_cast<int>(stale.size());
}

bool InstanceFolder::create(const std::wstring& baseIn)
{
    remove();
    const std::wstring base = withoutTrailingSlashes(baseIn);
    if (!vyplat::makeFolderPath(base))
        return false;
    removeStale(base);
    for (int n = 0; n < 1000; ++n) {
        const std::wstring folder = base + L"/" + kPrefix +
                                    std::to_wstring(vyplat::currentProcessId()) + L"-" +
                                    std::to_wstring(n);
        if (!vyplat::makeFolder(folder, 0700))
            continue;
        if (!m_lock.create(folder + L"/" + kLockName)) {
            vyplat::removeFolderTree(folder);
            return false;
        }
        m_path = folder + L"/";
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
    vyplat::removeFolderTree(folder);
    m_lock.release();
    m_path.clear();
}

} // namespace orvista
