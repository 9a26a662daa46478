// The module entry: registers the two mesh entity classes and the "Meshvane"
// service on load and removes them on unload.
#include "MeshvaneModule.h"

#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VySpMeshEntities.h"

namespace {

const wchar_t kService[] = L"Meshvane";
VyRxObject* gService = nullptr;

VyRxDictionary* services()
{
    return VyRxDictionary::cast(vyrxSysRegistry()->at(L"ServiceDictionary"));
}

} // namespace

extern "C" MESHVANE_API int vyrxEntryPoint(int32_t message, void*)
{
    try {
        if (message == kVyRxLoadModule) {
            VySpRevit::rxInit();
            VySpCtm::rxInit();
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
            deleteVyRxClass(VySpCtm::desc());
            deleteVyRxClass(VySpRevit::desc());
        }
    } catch (...) {
        // Registration failures leave the classes unregistered.
    }
    return 0;
}
