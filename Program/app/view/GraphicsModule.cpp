#include "GraphicsModule.h"

#include <QnGsClient.h>
#include <VyRxClient.h>
#include <vyplat/Module.h>

lumevar::ViewControl* graphicsControl()
{
    // Looked up on every call: a module released and loaded again lies
    // somewhere else.
    QnGsClient* client = GetOrCreateVyRxClient()->gsClient();
    if (!client)
        return nullptr;
    for (int i = 0; i < client->moduleCount(); ++i) {
        QnGsSysInfo* record = client->moduleRecord(i);
        if (!record->module())
            continue;
        const auto entry = reinterpret_cast<lumevar::GetViewControlFn>(
            GetProcAddress(record->module(), lumevar::kViewControlEntry));
        if (entry)
            return entry();
    }
    return nullptr;
}
