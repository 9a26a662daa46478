/*
 * Registers a module's service object by name through the dynamic linker, creating a dictionary
 * when the caller has none, and later removes and deletes it through the same caller-held pointer.
 */
#include "VyRxModuleService.h"

#include "VyRxDictionary.h"
#include "VyRxDynamicLinker.h"
#include "VyRxInternal.h"

void vyrxAddModuleService(const wchar_t* name, VyRxObject*& service)
{
    VyRxDictionary* known = vyrxRegistryDictionary(L"ServiceDictionary");
    if (known && known->at(name))
        return;
    VyRxDictionary* registry = vyrxSysRegistry();
    VyRxDynamicLinker* linker =
        registry ? VyRxDynamicLinker::cast(registry->at(L"DynamicLinker")) : nullptr;
    if (!linker)
        return;
    if (!service)
        service = vyrxNewDictionary(false);
    linker->registerService(name, service);
}

void vyrxRemoveModuleService(const wchar_t* name, VyRxObject*& service)
{
    if (VyRxDictionary* known = vyrxRegistryDictionary(L"ServiceDictionary")) {
        VyRxObject* removed = known->remove(name);
        // A different object found under the name is deleted here; the caller's own is deleted
        // once, below.
        if (removed && removed != service)
            delete removed;
    }
    delete service;
    service = nullptr;
}
