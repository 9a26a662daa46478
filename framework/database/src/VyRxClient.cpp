/*
 * Keeps a record for each document and the one framework client that maps documents to their
 * records. A started record has a worker thread that sleeps on an auto-reset event; when woken, it
 * updates the graphics device of the current document. A timer on the application refreshes
 * winking entities and asks for a redraw through the command stack, which in turn wakes the
 * worker. The map has its own mutex, and since workers look records up through it, a worker must
 * not be joined while that mutex is held.
 */
#include "VyRxClient.h"

#include <chrono>
#include <cwchar>
#include <memory>

#include "HostInternal.h"
#include "QnGsClient.h"
#include "QnGsDevice.h"
#include "QnGsManager.h"
#include "QnGsNode.h"
#include "QnDbEntity.h"
#include "VyApDocManager.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyRxDynamicLinker.h"
#include "VySelectionSets.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

// ---- auto-reset event ------------------------------------------------------------

void VyAutoResetEvent::set()
{
    {
        // The flag changes under the mutex, so a waiter cannot miss it between testing the flag
        // and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_cv.notify_one();
}

void VyAutoResetEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

void VyAutoResetEvent::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wake-ups and lets a set() made before the wait pass at once.
    // Several set() calls before one wait count as a single signal.
    m_cv.wait(lock, [this] { return m_set; });
    // Cleared under the same lock, so one signal lets just one waiter through.
    m_set = false;
}

bool VyAutoResetEvent::isSet()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

// ---- document client ---------------------------------------------------------------

namespace {

// Every 800 ms on the UI thread: re-colours the winking entities of the
// current document and asks for a redraw when any was refreshed.
void winkTimerProc(void*)
{
    VyRxDocClient* client = vyCurrentDocClient();
    if (!client)
        return;
    DbObjectIdArray ids;
    if (acedGetCurrentWinkSet(ids) != Ncad::eOk) {
        client->event.reset();
        return;
    }
    bool refreshed = false;
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        // An entity that cannot be opened is skipped and the others are still refreshed; each one
        // opened is closed again in the same pass.
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForRead, false) != Ncad::eOk)
            continue;
        if (QnGsNode* node = entity->gsNode()) {
            node->applyColorMaterial();
            refreshed = true;
        }
        entity->close();
    }
    // Goes through the command instead of calling the device: cmdRedrawAll hands over pending
    // changes and then wakes the worker.
    if (refreshed)
        vyedCommand(L"redrawall");
    else
        client->event.reset();
}

} // namespace

VyRxDocClient::VyRxDocClient() = default;

// The worker must be joined first, because destroying a std::thread that is still joinable ends
// the program. A second stop() after an explicit one finds no timer and no thread left to end.
VyRxDocClient::~VyRxDocClient() { stop(); }

// Empties the pick, selection, hide and wink lists and the application name; the timer, the worker
// and the event carry on.
void VyRxDocClient::reset()
{
    pickList.clear();
    selectionSet.clear();
    hideSet.clear();
    unselectionSet.clear();
    unhideSet.clear();
    winkSet.clear();
    unwinkSet.clear();
    std::wmemset(appName, 0, kRegAppNameChars);
}

void VyRxDocClient::start()
{
    VyApDocImpManager* manager = vyDocManagerPtr();
    CWinApp* app = manager ? manager->application() : nullptr;
    if (app) {
        // Calling start() again replaces the old timer instead of adding a second one, and a
        // worker that is still joinable is kept.
        if (timerId)
            app->KillTimer(timerId);
        timerId = app->SetTimer(800, winkTimerProc, nullptr);
    }
    event.reset();
    if (!m_worker.joinable())
        m_worker = std::thread([this] { workerLoop(); });
}

void VyRxDocClient::stop()
{
    if (timerId) {
        VyApDocImpManager* manager = vyDocManagerPtr();
        if (CWinApp* app = manager ? manager->application() : nullptr)
            app->KillTimer(timerId);
        timerId = 0;
    }
    {
        // The flag is raised before the wake, so a worker woken by it finds m_stop true and leaves
        // its loop.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    wake();
    if (m_worker.joinable())
        m_worker.join();
}

void VyRxDocClient::wake()
{
    event.reset();
    event.set();
}

void VyRxDocClient::workerLoop()
{
    for (;;) {
        event.wait();
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            if (m_stop)
                return;
        }
        // The worker serves the current document, whichever record started
        // it; the UI thread cannot release that document meanwhile.
        std::lock_guard<std::recursive_mutex> guard(orv::workerDocumentLockRecursive());
        VyApImpDocument* doc = orv::currentImpDocumentShared();
        // A document locked for writing is not drawn; the worker goes back to waiting, and the
        // drawing is left to a later wake.
        if (!doc || doc->myLockMode() == VyAp::kWrite)
            continue;
        if (QnGsManager* gs = doc->gsManager())
            if (QnGsDevice* device = gs->gsDevice())
                device->update();
        if (VyRxDocClient* current = GetOrCreateVyRxClient()->documentClient(doc))
            current->event.reset();
    }
}

// ---- framework client ----------------------------------------------------------------

namespace {

std::wstring libraryFileName()
{
    // Only the function's address is taken, to find the library that contains it. Calling it here
    // would re-enter the initialisation of its static client, since the client's constructor runs
    // this code.
    const std::wstring path =
        vyplat::loadedObjectPath(reinterpret_cast<const void*>(&GetOrCreateVyRxClient));
    return path.empty() ? std::wstring(L"libOrvandelix.so") : vyplat::fileNamePart(path);
}

} // namespace

VyRxClient::VyRxClient() : m_gsClient(new QnGsClient)
{
    // The framework's folder is the module folder (where modules and their
    // lists live); its file name is the library's own.
    InitPath((vyplat::executableFolder() + libraryFileName()).c_str());
}

VyRxClient::~VyRxClient()
{
    delete m_gsClient;
    delete m_linker;
    std::map<const VyApDocument*, VyRxDocClient*> clients;
    {
        // The map is emptied under the lock, but the records are deleted outside it: deleting one
        // joins its worker, which may itself be waiting for this mutex in documentClient().
        std::lock_guard<std::mutex> lock(m_docClientsMutex);
        clients.swap(m_docClients);
    }
    for (auto& entry : clients)
        delete entry.second;
}

VyRxDocClient* VyRxClient::documentClient(const VyApDocument* document) const
{
    // The lock covers the lookup only. The returned record stays valid until it is removed or
    // replaced; an unknown document gives null and adds no entry.
    std::lock_guard<std::mutex> lock(m_docClientsMutex);
    auto it = m_docClients.find(document);
    return it == m_docClients.end() ? nullptr : it->second;
}

namespace {

// Where extended data finds its registered application: the field of the
// current document's record.
wchar_t* currentDocumentAppName()
{
    // Looked up at each call, so the name follows the current document.
    VyRxDocClient* client = vyCurrentDocClient();
    return client ? client->appName : nullptr;
}

} // namespace

VyRxDocClient* VyRxClient::createDocumentClient(VyApDocument* document)
{
    // Documents keep the registered application name.
    vySetAppNameFieldProvider(&currentDocumentAppName);
    VyRxDocClient* client = new VyRxDocClient;
    client->start();
    std::lock_guard<std::mutex> lock(m_docClientsMutex);
    // For a new document the lookup inserts a null slot, so old is null and nothing is deleted.
    VyRxDocClient*& slot = m_docClients[document];
    VyRxDocClient* old = slot;
    slot = client;
    if (old) {
        // Never expected: a document gets one record.
        m_docClientsMutex.unlock();
        delete old;
        m_docClientsMutex.lock();
    }
    return client;
}

void VyRxClient::removeDocumentClient(const VyApDocument* document)
{
    VyRxDocClient* client = nullptr;
    {
        // The record leaves the map under the lock, so no new lookup finds it; the lock is
        // released before the worker is joined, because that worker may need it.
        std::lock_guard<std::mutex> lock(m_docClientsMutex);
        auto it = m_docClients.find(document);
        if (it == m_docClients.end())
            return;
        client = it->second;
        m_docClients.erase(it);
    }
    client->stop(); // the worker has ended before its record goes
    delete client;
}

int VyRxClient::documentClientCount() const
{
    std::lock_guard<std::mutex> lock(m_docClientsMutex);
    return static_cast<int>(m_docClients.size());
}

VyRxClient* GetOrCreateVyRxClient()
{
    // Created on the first call, which the language makes thread-safe, and destroyed at program
    // exit.
    static std::unique_ptr<VyRxClient> client(new VyRxClient);
    return client.get();
}

VyRxDocClient* vyCurrentDocClient()
{
    VyApImpDocument* doc = orv::currentImpDocumentShared();
    return doc ? GetOrCreateVyRxClient()->documentClient(doc) : nullptr;
}

// Hands out the document mutex, the one VyUpdateElementEffect() takes first, not the critical
// section. The result is null without a current document or record, and locking is left to the
// caller.
std::recursive_mutex* acedGetCurrentMutex()
{
    VyRxDocClient* client = vyCurrentDocClient();
    return client ? &client->documentMutex : nullptr;
}
