// Layers and placement for the cut planes and the cuts.
#include "GeoCutsImpl.h"

#include <memory>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"

namespace geocut {

VyDbDatabase* workingDatabase()
{
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

DbObjectId findLayer(const CString& name)
{
    // The table is walked rather than asked by name: a layer erased earlier
    // keeps its record, which a look-up by name would answer first.
    DbObjectId found;
    VyDbDatabase* db = workingDatabase();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return found;
    VyDbLayerTableIterator* raw = nullptr;
    if (table->newIterator(raw, true, true) == Ncad::eOk && raw) {
        std::unique_ptr<VyDbLayerTableIterator> it(raw);
        for (it->start(true, true); found.isNull() && !it->done(); it->step(true, true)) {
            VyDbLayerTableRecord* record = nullptr;
            if (it->getRecord(record, WqDb::kForRead) != Ncad::eOk || !record)
                continue;
            if (record->name() && name == CString(record->name()))
                found = record->objectId();
            record->close();
        }
    }
    table->close();
    return found;
}

std::vector<DbObjectId> entitiesOnLayer(const DbObjectId& layer)
{
    std::vector<DbObjectId> out;
    DbObjectIdArray all;
    vyedDbGet(all);
    for (int i = 0; i < all.length(); ++i) {
        QnDbEntity* e = nullptr;
        if (vydbOpenQnDbEntity(e, all[i], WqDb::kForRead) != Ncad::eOk || !e)
            continue;
        if (e->layerId() == layer)
            out.push_back(all[i]);
        e->close();
    }
    return out;
}

bool eraseLayerIfUnused(const DbObjectId& layer)
{
    if (layer.isNull() || !entitiesOnLayer(layer).empty())
        return false;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, layer, WqDb::kForWrite) != Ncad::eOk || !object)
        return false;
    const bool isLayer = VyDbLayerTableRecord::cast(object) != nullptr;
    if (isLayer)
        object->erase(true);
    object->close();
    return isLayer;
}

QnGeMatrix placement(const VyDbEntity* entity)
{
    // In the framework's product the left matrix applies first.
    return entity->GetVyDbHeftEntityMartix() * entity->GetVyDbShapeEntityMartix();
}

} // namespace geocut
