#include "EntityHelpers.h"

#include <DbHostApplicationServices.h>
#include <QnDbEntity.h>
#include <VyDbDatabase.h>
#include <VyDbLayerTable.h>
#include <VyDbOpen.h>

#include <cwchar>
#include <memory>

namespace {

VyDbDatabase* workingDatabase()
{
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// Visits every layer record (opened for read) with its id until the visitor
// answers false; false when the table cannot be opened.
template <class Visit> bool forEachLayer(Visit visit)
{
    VyDbDatabase* db = workingDatabase();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return false;
    VyDbLayerTableIterator* raw = nullptr;
    if (table->newIterator(raw, true, true) != Ncad::eOk || !raw) {
        table->close();
        return false;
    }
    std::unique_ptr<VyDbLayerTableIterator> it(raw);
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        DbObjectId id;
        it->getRecordId(id);
        VyDbLayerTableRecord* record = nullptr;
        if (it->getRecord(record, WqDb::kForRead) != Ncad::eOk)
            record = nullptr;
        const bool more = visit(id, record);
        if (record)
            record->close();
        if (!more)
            break;
    }
    table->close();
    return true;
}

} // namespace

void CollectAllEntityIds(std::vector<DbObjectId>& ids)
{
    DbObjectIdArray all;
    vyedDbGet(all);
    for (int i = 0; i < all.length(); ++i)
        ids.push_back(all[i]);
}

namespace {

// Appends the model entities (opened for read) that the test accepts.
template <class Test> void collectEntitiesWhere(std::vector<DbObjectId>& ids, Test test)
{
    std::vector<DbObjectId> all;
    CollectAllEntityIds(all);
    for (const DbObjectId& id : all) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        if (test(*entity))
            ids.push_back(id);
        entity->close();
    }
}

} // namespace

void CollectVisibleEntityIds(std::vector<DbObjectId>& ids)
{
    collectEntitiesWhere(ids, [](const QnDbEntity& e) { return e.visibility() == WqDb::kVisible; });
}

int CollectEntityIdsOnLayer(std::vector<DbObjectId>& ids, const DbObjectId& layer)
{
    ids.clear();
    collectEntitiesWhere(ids, [&](const QnDbEntity& e) { return e.layerId() == layer; });
    return static_cast<int>(ids.size());
}

DbObjectId FindLayerByName(const CString& name)
{
    DbObjectId found;
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord* record) {
        if (record && record->name() && std::wcscmp(record->name(), name.GetString()) == 0) {
            found = id;
            return false;
        }
        return true;
    });
    return found;
}

int CollectLayerIds(std::vector<DbObjectId>& ids)
{
    ids.clear();
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord*) {
        ids.push_back(id);
        return true;
    });
    return static_cast<int>(ids.size());
}

int SetLayerOff(const DbObjectId& layer, bool off)
{
    VyDbDatabase* db = workingDatabase();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForWrite) != Ncad::eOk || !table)
        return 0;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, layer, WqDb::kForWrite) == Ncad::eOk && object) {
        if (VyDbLayerTableRecord* record = VyDbLayerTableRecord::cast(object))
            record->setIsOff(off);
        object->close();
    }
    table->close();
    return 1;
}

int IsLayerOff(const DbObjectId& layer)
{
    QnDbObject* object = nullptr;
    if (layer.isNull() || vydbOpenQnDbObject(object, layer, WqDb::kForRead) != Ncad::eOk || !object)
        return 1;
    const VyDbLayerTableRecord* record = VyDbLayerTableRecord::cast(object);
    const int off = record ? (record->isOff() ? 1 : 0) : 1;
    object->close();
    return off;
}

void SetEntitiesVisibility(const std::vector<DbObjectId>& ids, bool shown)
{
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
            continue;
        if (!IsLayerOff(entity->layerId()))
            entity->setVisibility(shown ? WqDb::kVisible : WqDb::kInvisible, 1);
        entity->close();
    }
}

void SetLayersOffExceptGeology(bool off)
{
    std::vector<DbObjectId> layers;
    std::vector<bool> geology;
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord* record) {
        layers.push_back(id);
        geology.push_back(record && record->name() &&
                          std::wcscmp(record->name(), L"工程地质模型") == 0);
        return true;
    });
    for (size_t i = 0; i < layers.size(); ++i)
        if (!geology[i])
            SetLayerOff(layers[i], off);
}
