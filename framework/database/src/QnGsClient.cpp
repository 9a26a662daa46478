/*
 * Loads the graphics libraries at run time and makes models, views and devices through the class
 * factory a library exports. QnGsClient first loads a list of plain libraries through
 * QnDynamicLinker, then binds the graphics module and an optional engine, each as a QnGsSysInfo
 * holding the entry points found. QnGsImpManager gets its factory from such a record in
 * attachModule; without a factory its create calls return null and its delete calls do nothing.
 * releaseModules deletes the records, so detachModule, which calls through one, has to run before
 * it.
 */
#include "QnGsClient.h"

#include <cstring>
#include <cwchar>

#include "QnGsManager.h"
#include "QnGsUtils.h"
#include "VyApDocManager.h"
#include "VyRxClient.h"
#include "vyplat/Debug.h"
#include "vyplat/Module.h"
#include "vyplat/System.h"

namespace {

constexpr const wchar_t* kGraphicsModule = L"Lumevar.dll";
constexpr const wchar_t* kEngineModule = L"Vantrel.dll";

bool moduleFileExists(const std::wstring& name, std::wstring& absPath)
{
    return vyplat::resolveModulePath(name, absPath) && vyplat::pathExists(absPath);
}

} // namespace

// ---- module record --------------------------------------------------------------

QnGsSysInfo::QnGsSysInfo(HMODULE module, const wchar_t* path)
    : m_module(module),
      m_path(path ? path : L"")
{
    // A path of 600 characters loses its last 89 here.
    if (m_path.size() > 511)
        m_path.resize(511);
}

QnGsSysInfo::~QnGsSysInfo() = default;

QnGsClassFactory* QnGsSysInfo::CreateClassFactory() const
{
    // A library without this export yields null, which attachModule reports as a failure.
    return createFactoryFn ? createFactoryFn() : nullptr;
}

void QnGsSysInfo::DeleteClassFactory(QnGsClassFactory* factory) const
{
    if (deleteFactoryFn)
        deleteFactoryFn(factory);
}

void* QnGsSysInfo::GetRunClassView() const { return runClassViewFn ? runClassViewFn() : nullptr; }

// ---- plain-library loader ---------------------------------------------------------

bool QnDynamicLinker::onLine(const wchar_t* line)
{
    const size_t n = std::wcslen(line);
    const wchar_t* open = std::wcschr(line, L'[');
    const wchar_t* close = std::wcsrchr(line, L']');
    // "[Core]" has more than two characters and its first '[' stands before its last ']', so it is
    // skipped and not taken for a library name.
    if (n > 2 && open && close && open < close)
        return true; // a section line
    Entry* entry = new Entry;
    entry->name.assign(line, n < 511 ? n : 511);
    m_entries.append(entry);
    return true;
}

QnDynamicLinker::~QnDynamicLinker()
{
    for (int i = 0; i < m_entries.length(); ++i)
        delete m_entries[i];
}

// True means the list was read, not that each library loaded: a failed entry keeps a null module
// and its error text, and the loop goes on. Entries that already have a module are left alone.
bool QnDynamicLinker::loadModuleList(const wchar_t* listPath)
{
    if (!listPath || !readFile(listPath))
        return false;
    for (int i = 0; i < m_entries.length(); ++i) {
        Entry* entry = m_entries[i];
        if (entry->module)
            continue;
        entry->module = LoadLibraryW(entry->name.c_str());
        if (!entry->module) {
            std::wstring text = L"-1: " + vyplat::lastModuleError();
            // The limit covers the "-1: " prefix as well, which leaves 505 characters for the
            // system's message.
            if (text.size() > 509)
                text.resize(509);
            entry->error = text;
        }
    }
    return true;
}

bool QnDynamicLinker::loadModule(const wchar_t* name)
{
    if (!name)
        return false;
    HMODULE module = LoadLibraryW(name);
    if (!module)
        return false;
    // Only the part after the last forward slash is kept, so "plug/a.dll" is listed as "a.dll"; a
    // name without one is kept whole.
    const wchar_t* slash = std::wcsrchr(name, L'/');
    Entry* entry = new Entry;
    entry->module = module;
    entry->name = slash ? slash + 1 : name;
    m_entries.append(entry);
    return true;
}

void QnDynamicLinker::freeAll()
{
    // Unloading runs backwards, so a library goes before the ones loaded ahead of it, which it may
    // depend on.
    for (int i = m_entries.length() - 1; i >= 0; --i) {
        if (m_entries[i]->module)
            FreeLibrary(m_entries[i]->module);
        m_entries[i]->module = nullptr;
    }
    for (int i = 0; i < m_entries.length(); ++i)
        delete m_entries[i];
    // The emptied list keeps the destructor from deleting the same entries again.
    m_entries.setLogicalLength(0);
}

// ---- graphics client ----------------------------------------------------------------

QnGsClient::QnGsClient() : m_loader(new QnDynamicLinker) {}

QnGsClient::~QnGsClient()
{
    delete m_loader;
    // The document manager goes before the records, because its destructor deletes the open
    // documents and these still release their graphics objects.
    delete m_docManager;
    for (int i = 0; i < m_records.length(); ++i)
        delete m_records[i];
}

void QnGsClient::loadGraphicsModules(const wchar_t* folder)
{
    const std::wstring base = folder ? folder : L"";
    // The folder is joined as it is, so it must end in a separator: "bin/" gives
    // "bin/Lumevar.dll.dlcfg". The result of loading the list is ignored, and the graphics module
    // is tried either way.
    const std::wstring listPath = base + kGraphicsModule + L".dlcfg";
    m_loader->loadModuleList(listPath.c_str());

    std::wstring modulePath;
    vyplat::resolveModulePath(kGraphicsModule, modulePath);
    HMODULE module = nullptr;
    std::wstring absPath;
    if (moduleFileExists(kGraphicsModule, absPath))
        module = LoadLibraryW(kGraphicsModule);
    if (module) {
        // Bound ahead of the engine, the graphics module becomes record 0 of a fresh client, the
        // one VyApDocImpManager::getViewClass asks for.
        bindModule(module, absPath);
    } else {
        const std::wstring line = (modulePath.empty() ? base + kGraphicsModule : modulePath) +
                                  L"****************************加载失败！\n";
        OutputDebugStringW(line.c_str());
    }

    // The optional engine: silently absent.
    if (moduleFileExists(kEngineModule, absPath)) {
        if (HMODULE engine = LoadLibraryW(kEngineModule))
            bindModule(engine, absPath);
    }
}

void QnGsClient::bindModule(HMODULE module, const std::wstring& path)
{
    QnGsSysInfo* record = new QnGsSysInfo(module, path.c_str());
    record->createFactoryFn =
        reinterpret_cast<QnGsCreateClassFactoryFn>(GetProcAddress(module, "CreateClassFactory"));
    record->deleteFactoryFn =
        reinterpret_cast<QnGsDeleteClassFactoryFn>(GetProcAddress(module, "DeleteClassFactory"));
    record->runClassViewFn =
        reinterpret_cast<QnGsGetRunClassViewFn>(GetProcAddress(module, "GetRunClassView"));
    void* create = reinterpret_cast<void*>(GetProcAddress(module, "CreateDrawGraphInterface"));
    void* destroy = reinterpret_cast<void*>(GetProcAddress(module, "DeleteDrawGraphInterface"));
    void* draw = reinterpret_cast<void*>(GetProcAddress(module, "DrawGraphInterface"));
    void* owner = reinterpret_cast<void*>(GetProcAddress(module, "GraphOwnerViewer"));
    // The four graph functions are stored together or not at all. createView tests only
    // createDrawGraph and relies on this for the other three.
    if (create && destroy && draw && owner) {
        record->createDrawGraph = create;
        record->deleteDrawGraph = destroy;
        record->drawGraph = draw;
        record->graphOwnerViewer = owner;
    }
    m_records.append(record);
}

void QnGsClient::releaseModules()
{
    for (int i = 0; i < m_records.length(); ++i) {
        if (m_records[i]->module())
            FreeLibrary(m_records[i]->module());
        // The handle is cleared as soon as the library is freed, so the record no longer names an
        // unloaded module.
        m_records[i]->clearModule();
    }
    // The plain libraries go after the bound modules, the reverse of the order in which
    // loadGraphicsModules loaded them.
    m_loader->freeAll();
    for (int i = 0; i < m_records.length(); ++i)
        delete m_records[i];
    m_records.setLogicalLength(0);
}

// ---- manager -------------------------------------------------------------------------

QnGsManager::~QnGsManager() = default;
QnGsImpManager::~QnGsImpManager() = default;
QnGsClassFactory::~QnGsClassFactory() = default;

QnGsModel* QnGsImpManager::createModel()
{
    if (!m_factory)
        return nullptr;
    // The manager holds one model at a time; pointers to the previous one are invalid after this
    // call.
    if (m_model)
        deleteModel(m_model);
    m_model = m_factory->createModel();
    return m_model;
}

QnGsView* QnGsImpManager::createView()
{
    if (!m_factory || !m_model)
        return nullptr;
    QnGsView* view = m_factory->createView();
    if (!view)
        return nullptr;
    if (m_utils) {
        // The first record with a full set of graph functions wins. When no record has one, the
        // utilities receive four nulls.
        void* entries[4] = {nullptr, nullptr, nullptr, nullptr};
        if (QnGsClient* client = GetOrCreateVyRxClient()->gsClient()) {
            for (int i = 0; i < client->moduleCount(); ++i) {
                QnGsSysInfo* r = client->moduleRecord(i);
                if (r->createDrawGraph) {
                    entries[0] = r->createDrawGraph;
                    entries[1] = r->deleteDrawGraph;
                    entries[2] = r->drawGraph;
                    entries[3] = r->graphOwnerViewer;
                    break;
                }
            }
        }
        m_utils->SetDrawGraphInterFace(entries[0], entries[1], entries[2], entries[3]);
    }
    return view;
}

QnGsDevice* QnGsImpManager::createDevice(void* window)
{
    if (!m_factory)
        return nullptr;
    // The old device is deleted before the new one is made, and deleteDevice empties the slot, so
    // a reader in between finds null and not a dead pointer.
    if (QnGsDevice* old = m_device.load(std::memory_order_acquire))
        deleteDevice(old);
    QnGsDevice* made = m_factory->createDevice(window);
    // The release store pairs with the acquire load: a thread that sees the pointer also sees the
    // finished device.
    m_device.store(made, std::memory_order_release);
    return made;
}

QnGsDevice* QnGsImpManager::createDevice()
{
    if (!m_factory)
        return nullptr;
    // The windowless device has its own slot, so replacing it leaves the window's device in place.
    if (m_windowless)
        deleteDevice(m_windowless);
    m_windowless = m_factory->createDevice();
    return m_windowless;
}

void QnGsImpManager::deleteModel(QnGsModel* model)
{
    if (!m_factory || !model)
        return;
    if (m_model == model)
        m_model = nullptr;
    m_factory->deleteModel(model);
}

void QnGsImpManager::deleteView(QnGsView* view)
{
    if (m_factory && view)
        m_factory->deleteView(view);
}

void QnGsImpManager::deleteDevice(QnGsDevice* device)
{
    if (!m_factory || !device)
        return;
    QnGsDevice* expected = device;
    // The slot is cleared only if it still holds this very device. Deleting the windowless one
    // fails the comparison and leaves m_device as it was.
    m_device.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    if (m_windowless == device)
        m_windowless = nullptr;
    m_factory->deleteDevice(device);
}

bool QnGsImpManager::attachModule(QnGsSysInfo* record)
{
    if (!record)
        return false;
    m_record = record;
    m_factory = record->CreateClassFactory();
    if (!m_factory)
        return false;
    m_utils = m_factory->createUtils();
    return true;
}

void QnGsImpManager::detachModule()
{
    if (!m_record || !m_factory)
        return;
    // The utilities belong to the factory and go first, then the factory through its record.
    // Models, views and devices must be deleted earlier, since the delete calls do nothing once
    // m_factory is null.
    m_factory->deleteUtils(m_utils);
    m_utils = nullptr;
    m_record->DeleteClassFactory(m_factory);
    m_factory = nullptr;
}
