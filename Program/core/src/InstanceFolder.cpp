/*
 * Gives a running instance a folder of its own below a base folder, marked as in use by a lock
 * inside it. create drops the folder held before, sweeps away those without a live owner and then
 * claims a numbered name. remove, which the destructor also calls, deletes the folder and lets go
 * of the lock.
 */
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
    // The size test lets a lone "/" stand.
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder;
}
} // namespace

InstanceFolder::~InstanceFolder() { remove(); }

int InstanceFolder::removeStale(const std::wstring& baseIn)
{
    const std::wstring base = withoutTrailingSlashes(baseIn);
    int removed = 0;
    for (const auto& entry : vyplat::listFolder(base)) {
        const std::wstring& folder = entry.first;
        const std::wstring name = vyplat::fileNamePart(folder);
        // sizeof counts the closing null, hence the - 1: the eight characters of the prefix are
        // compared.
        if (!entry.second || name.compare(0, sizeof kPrefix / sizeof *kPrefix - 1, kPrefix) != 0 ||
            !vyplat::ownedByCurrentUser(folder))
            continue;
        // A folder whose lock nobody holds, or that has none, belongs to no
        // live instance.
        if (vyplat::removeUnlockedFolder(folder, kLockName))
            ++removed;
    }
    return removed;
}

bool InstanceFolder::create(const std::wstring& baseIn)
{
    remove();
    const std::wstring base = withoutTrailingSlashes(baseIn);
    if (!vyplat::makeFolderPath(base))
        return false;
    removeStale(base);
    int lockFailures = 0;
    for (int n = 0; n < 1000; ++n) {
        const std::wstring folder = base + L"/" + kPrefix +
                                    std::to_wstring(vyplat::currentProcessId()) + L"-" +
                                    std::to_wstring(n);
        if (!vyplat::makeFolder(folder, 0700))
            continue;
        // Another instance's sweep may take a new folder in the moment
        // before its lock is made: another one is made then.
        if (!m_lock.create(folder + L"/" + kLockName)) {
            vyplat::removeFolderTree(folder);
            // The ninth lock that fails ends the attempt.
            if (++lockFailures > 8)
                return false;
            continue;
        }
        m_path = folder + L"/";
        return true;
    }
    return false;
}

void InstanceFolder::remove()
{
    // The path is set only once the lock is held, so an empty one means there is nothing to
    // delete.
    if (m_path.empty())
        return;
    std::wstring folder = m_path;
    folder.pop_back();
    // Deleted before the lock is released, so that the folder does not look abandoned to another
    // instance's sweep meanwhile.
    vyplat::removeFolderTree(folder);
    m_lock.release();
    m_path.clear();
}

} // namespace orvista
