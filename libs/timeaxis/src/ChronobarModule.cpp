// The module entry: registers the model classes and the "Chronobar" service
// on load and removes them on unload.
#include "ChronobarModule.h"

#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VySceneManager.h"

namespace {

const wchar_t kService[] = L"Chronobar";
VyRxObject* gService = nullptr;

VyRxDictionary* services()
{
    return VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"));
}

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
            VyRxDictionary* known = services();
            if (!(known && known->at(kService))) {
                if (VyRxDynamicLinker* linker =
                        VyRxDynamicLinker::cast(vyrxSysRegistry()->at(L"DynamicLinker"))) {
                    if (!gService)
                        gService = vyrxNewDictionary(false);
                    linker->registerService(kService, gService);
                }
            }
            vyRxBuildClassHierarchy();
        } else if (message == kVyRxUnloadModule) {
            if (VyRxDictionary* known = services()) {
                if (VyRxObject* removed = known->remove(kService)) {
                    if (removed != gService)
                        delete removed;
                }
            }
            delete gService;
            gService = nullptr;
            chronobar::unregisterClasses();
        }
    } catch (...) {
        // A failed registration leaves the classes unregistered.
    }
    return 0;
}
