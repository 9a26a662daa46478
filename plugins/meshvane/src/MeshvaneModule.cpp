// The module entry: registers the two mesh entity classes and the "Meshvane"
// service on load and removes them on unload.
#include "MeshvaneModule.h"

#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxModuleService.h"
#include "VySpMeshEntities.h"

namespace {

const wchar_t kService[] = L"Meshvane";
VyRxObject* gService = nullptr;

} // namespace

extern "C" MESHVANE_API int vyrxEntryPoint(int32_t message, void*)
{
    try {
        if (message == kVyRxLoadModule) {
            VySpRevit::rxInit();
            VySpCtm::rxInit();
            vyrxAddModuleService(kService, gService);
            vyRxBuildClassHierarchy();
        } else if (message == kVyRxUnloadModule) {
            vyrxRemoveModuleService(kService, gService);
            deleteVyRxClass(VySpCtm::desc());
            deleteVyRxClass(VySpRevit::desc());
        }
    } catch (...) {
        // Registration failures leave the classes unregistered.
    }
    return 0;
}
