#pragma once
// A module's service entry in "ServiceDictionary": what a module's entry
// point does on load and unload to announce itself under its service name.

#include "VyRxExport.h"
#include "VyRxObject.h"

// On load: unless the name is already taken, stores the module's service
// object under name through the system linker, making it first (an empty
// dictionary) when service is null.  Nothing happens without a linker.
VYRX_API void vyrxAddModuleService(const wchar_t* name, VyRxObject*& service);

// On unload: takes whatever is stored under name out of "ServiceDictionary"
// and frees it, then frees the module's own service object and clears it.
VYRX_API void vyrxRemoveModuleService(const wchar_t* name, VyRxObject*& service);
