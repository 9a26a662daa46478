#pragma once
// Small helpers the interaction handlers share: the status table's operation
// mode and the framework's editor, whose reactors hear of mouse events.
#include <VyEditor.h>
#include <VyRxDictionary.h>

#include "LumevarViewStatus.h"

namespace lumevar {

// The operation mode the status table holds; none without a table.
inline int operationModeOf(ViewStatus* status)
{
    const int* mode = status ? status->operationModeAddress() : nullptr;
    return mode ? *mode : kOperationNone;
}

// The framework's editor; null while the framework is not running.
inline VyEditor* frameworkEditor()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyEditor::cast(registry->at(L"VyEditor")) : nullptr;
}

} // namespace lumevar
