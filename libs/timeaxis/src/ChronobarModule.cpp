// The module entry: registers the model classes and the "Chronobar" service
// on load and removes them on unload.
#include "ChronobarModule.h"

#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxModuleService.h"
#include "VySceneManager.h"

namespace {

const wchar_t kService[] = L"Chronobar";
VyRxObject* gService = nullptr;

} // namespace

namespace chronobar {

void registerClasses()
{
    VyTimeAxis::rxInit();
    VyAction::rxInit();
    VySingleFrame::rxInit();
    VyFrame::rxInit();
    VyTimeAxisObSubject::rxInit();
    VySceneManager::rxInit();
}

void unregisterClasses()
{
    deleteVyRxClass(VyTimeAxis::desc());
    deleteVyRxClass(VyAction::desc());
    deleteVyRxClass(VySingleFrame::desc());
    deleteVyRxClass(VyFrame::desc());
    deleteVyRxClass(VyTimeAxisObSubject::desc());
    deleteVyRxClass(VySceneManager::desc());
}

} // namespace chronobar

extern "C" CHRONOBAR_API int vyrxEntryPoint(int32_t message, void*)
{
    try {
        if (message == kVyRxLoadModule) {
            chronobar::registerClasses();
            vyrxAddModuleService(kService, gService);
            vyRxBuildClassHierarchy();
        } else if (message == kVyRxUnloadModule) {
            vyrxRemoveModuleService(kService, gService);
            chronobar::unregisterClasses();
        }
    } catch (...) {
        // A failed registration leaves the classes unregistered.
    }
    return 0;
}
