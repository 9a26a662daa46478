// Start-up and shutdown of the framework, the module services and the
// document link through which the object model reaches the current
// document's record.
#include "VyFramework.h"

#include <cwchar>

#include "DbHostApplicationServices.h"
#include "HostInternal.h"
#include "OrvandelixTestSurface.h"
#include "QnGsClient.h"
#include "QnGsManager.h"
#include "QnGsTmContainer.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbOpen.h"
#include "VyEdCommand.h"
#include "VyGloPathManger.h"
#include "VyRxClass.h"
#include "VyRxClient.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "WqLogger.h"

void vyRegisterKernelCommands();
void vyRemoveKernelCommands();

// ---- service classes ------------------------------------------------------------

class VyRxServicePrototype : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxServicePrototype);
    VyRxServicePrototype() = default;

private:
    void* m_words[2] = {nullptr, nullptr};
};

class VyRxService : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxService);
    VyRxService() = default;
    ~VyRxService() override { delete m_object; }
    VyRxService(const VyRxService&) = delete;
    VyRxService& operator=(const VyRxService&) = delete;

private:
    VyRxObject* m_object = nullptr;
};

VYRX_DEFINE_FULL_MEMBERS(VyRxServicePrototype, VyRxObject, 1);
VYRX_DEFINE_MEMBERS(VyRxService, VyRxObject);

namespace {

// The object model's way to the current document's record.
class HostDocumentLink : public VyDbDocumentLink {
public:
    std::recursive_mutex* currentClientLock() override
    {
        VyRxDocClient* client = vyCurrentDocClient();
        return client ? &client->criticalSection : nullptr;
    }
    void resetCurrentClient() override
    {
        if (VyRxDocClient* client = vyCurrentDocClient())
            client->reset();
    }
};

HostDocumentLink gHostLink;
bool gStarted = false;

VyRxDynamicLinker* systemLinker()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyRxDynamicLinker::cast(registry->at(L"DynamicLinker")) : nullptr;
}

void registerHostClasses()
{
    VyRxServicePrototype::rxInit();
    VyRxService::rxInit();
    vydbRxInitObjectModel();
    VyApDocument::rxInit();
    VyApImpDocument::rxInit();
    VyApDocManager::rxInit();
    VyApDocImpManager::rxInit();
    VyApDocManagerReactor::rxInit();
    QnGsTmContainer::rxInit();
}

void removeHostClasses()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    if (!registry || !registry->at(L"ClassDictionary"))
        return;
    VyRxClass* own[] = {
        QnGsTmContainer::desc(), VyApDocManagerReactor::desc(), VyApDocImpManager::desc(),
        VyApDocManager::desc(),  VyApImpDocument::desc(),       VyApDocument::desc(),
    };
    for (VyRxClass* cls : own)
        if (cls)
            deleteVyRxClass(cls);
    vydbRxUninitObjectModel();
    for (VyRxClass* cls : {VyRxService::desc(), VyRxServicePrototype::desc()})
        if (cls)
            deleteVyRxClass(cls);
}

} // namespace

void vyInitialize(CWinApp* app)
{
    if (gStarted)
        return;
    VyRxClient* client = GetOrCreateVyRxClient();
    const std::wstring folder = client->DllPath();
    const std::wstring fileName = client->DllName();

    // 1. The run-time registry.
    vyRxClassInitialize();

    // 2. Graphics modules (and the plain libraries they need).
    QnGsClient* gs = client->gsClient();
    gs->loadGraphicsModules(folder.c_str());

    // 3. The document manager.
    gs->setDocManager(new VyApDocImpManager);

    // 4. Paths: the framework folder, the test data folder and the
    //    framework's module list.
    vyInitFrameworkPaths(folder.c_str(), fileName.c_str());

    // 5. The framework's own module linker, peer of the system linker.
    VyRxObject* linkerObject = nullptr;
    if (WqNewObject(linkerObject, L"VyRxImpDynamicLinker") == Ncad::eOk) {
        VyRxDynamicLinker* linker = VyRxDynamicLinker::cast(linkerObject);
        if (linker) {
            client->setClientLinker(linker);
            if (VyRxDynamicLinker* system = systemLinker())
                system->setPeerLinker(linker);
        } else {
            delete linkerObject;
        }
    }

    // 6. The framework's classes, before any module list is read.
    registerHostClasses();

    // 7. The framework's module list.
    const std::wstring frameworkList = folder + fileName + L".dlcfg";
    if (VyGloPathManger* paths = VyGloPathManger::GetOrCreateVyGloPathManger())
        paths->SetPluginsIniPath(frameworkList.c_str());
    if (VyRxDynamicLinker* linker = client->clientLinker())
        linker->loadModuleList(frameworkList.c_str());

    // 8. The program's module list (the program's file name + ".dlcfg").
    const std::wstring programList = (app ? app->ModuleFileName() : std::wstring()) + L".dlcfg";
    if (VyRxDynamicLinker* system = systemLinker())
        system->loadModuleList(programList.c_str());

    // 9. The kernel commands.
    vyRegisterKernelCommands();

    // 10. The start-up database, which becomes the working database.
    VyDbDatabase* db = new VyDbDatabase(true);
    client->setStartupDatabase(db);
    dbHostApplicationServices()->setWorkingDatabase(db);
    vydbSetDocumentLink(&gHostLink);

    // 11. The application object for templates, prompts and timers.
    gs->docManager()->setGsAppSystemID(app);
    gStarted = true;
}

void vyUninitialize()
{
    if (!gStarted)
        return;
    VyRxClient* client = GetOrCreateVyRxClient();
    QnGsClient* gs = client->gsClient();

    // 1. Loggers made by class name (their classes may belong to modules).
    WqLogger::releaseLoggers();

    // 2. The start-up database.
    VyDbDatabase* db = client->startupDatabase();
    client->setStartupDatabase(nullptr);
    if (VyApDocImpManager* manager = gs->docManager())
        for (int i = 0; i < manager->documentCount(); ++i)
            if (VyApImpDocument* doc = VyApImpDocument::cast(manager->documentAt(i)))
                doc->dropDatabase(db); // documents showing it must not keep it
    if (dbHostApplicationServices()->workingDatabase() == db)
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;

    // 3. The kernel commands.
    vyRemoveKernelCommands();

    // 4. Message 2 to every module: system linker first, then the
    //    framework's; last loaded first.
    if (VyRxDynamicLinker* system = systemLinker())
        system->unloadAll(false);
    if (VyRxDynamicLinker* linker = client->clientLinker())
        linker->unloadAll(false);

    // 5. The framework's classes.
    removeHostClasses();

    // 6. The document manager with every document (workers joined,
    //    graphics objects released through the still loaded module).
    // The documents go first (their workers are joined), then the manager
    // that those workers read.
    VyApDocImpManager* manager = gs->docManager();
    if (manager)
        manager->Release();
    gs->setDocManager(nullptr);
    delete manager;
    vydbSetDocumentLink(nullptr);
    dbHostApplicationServices()->setWorkingDatabase(nullptr);

    // 7. Module libraries, last loaded first.
    if (VyRxDynamicLinker* system = systemLinker()) {
        system->freeAll(true);
        system->setPeerLinker(nullptr);
    }
    VyRxDynamicLinker* clientLinker = client->clientLinker();
    client->setClientLinker(nullptr);
    if (clientLinker)
        clientLinker->freeAll(true);

    // 8. Graphics modules, then their plain libraries.
    gs->releaseModules();

    // The colour ramp (its state must not outlive a run).
    vyReleaseRibbonColorData();
    client->setSingleDocument(0);

    // 9. The run-time registry.
    vyRxClassUninitialize();
    delete clientLinker; // after the system linker, its peer, is gone
    gStarted = false;
}

// ---- module services -----------------------------------------------------------------

bool vyrxLoadModule(const wchar_t* name, bool reserved, bool loadFlag)
{
    VyRxDynamicLinker* linker = systemLinker();
    return linker && linker->loadModule(name, reserved, loadFlag);
}

bool vyrxLoadApp(const wchar_t* name, bool loadFlag)
{
    VyRxDynamicLinker* linker = systemLinker();
    return linker && linker->loadApp(name, 2, true, loadFlag);
}

bool vyrxUnloadModule(const wchar_t* name, bool reserved)
{
    VyRxDynamicLinker* linker = systemLinker();
    return linker && linker->unloadModule(name, reserved);
}

bool vyrxUnloadApp(const wchar_t* name, bool reserved)
{
    VyRxDynamicLinker* linker = systemLinker();
    return linker && linker->unloadApp(name, reserved);
}

bool vyrxUnlockApplication(void*) { return false; }
bool vyrxRegisterAppMDIAware(void*) { return false; }
bool vyrxServiceIsRegistered(const wchar_t*) { return false; }
void* vyrxRegisterService(const wchar_t*) { return nullptr; }
