/*
 * Reaches the loaded graphics module's view control through an exported entry point and uses it to
 * centre the view or refresh an entity's normals. Both operations ask graphicsControl() afresh and
 * do without the control when it returns null.
 */
#include "GraphicsModule.h"

#include "EntityHelpers.h"
#include "OpenedObject.h"

#include <QnDbExtents.h>
#include <VyDbEntity.h>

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
        // The first module that exports the entry decides, even when the control it returns is
        // null.
        if (entry)
            return entry();
    }
    return nullptr;
}

bool centreViewOnEntities(const std::vector<DbObjectId>& ids)
{
    lumevar::ViewControl* control = graphicsControl();
    if (ids.empty() || !control || !control->hasView())
        return false;
    const QnDbExtents box = GetEntitiesExtents(ids);
    const QnGePoint lo = box.minPoint(), hi = box.maxPoint();
    // Corners (0, 0, 0) and (10, 4, 2) give the centre (5, 2, 1).
    control->centreOn({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2});
    return true;
}

void RecalcEntityNormals(const DbObjectId& id)
{
    const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite);
    if (!entity || !VyDbEntity::cast(entity.get()))
        return;
    entity->SetRegenButNoAllCreateGeometry(true);
    // Without a control the normals stay as they are; the flag and the write assertion still
    // apply.
    if (lumevar::ViewControl* control = graphicsControl())
        control->recalcNormals(entity->gsNode());
    entity->assertWriteEnabled();
}
