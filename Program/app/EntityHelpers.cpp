/*
 * Works on the layers and entities of the framework's current database, with ids rather than open
 * objects passed between calls. Two private walkers do the looping: one visits layer records until
 * it is told to stop, the other opens the model entities and keeps the ids that a test accepts.
 * The layer lookup and the collectors are small lambdas on top of them. Showing and hiding depends
 * on the state of an entity's layer, and the extents of the whole model are built up from those of
 * single entities.
 */
#include "EntityHelpers.h"

#include <DbHostApplicationServices.h>
#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbLayerTable.h>
#include <VyDbOpen.h>

#include <cwchar>
#include <memory>

namespace {

// Null when there are no host services or they hold no database; the layer functions test for that
// before they ask for the table.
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
        // The table is already open at this point, so this early way out has to close it as well.
        table->close();
        return false;
    }
    std::unique_ptr<VyDbLayerTableIterator> it(raw);
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        DbObjectId id;
        it->getRecordId(id);
        VyDbLayerTableRecord* record = nullptr;
        // A record that does not open is still visited, as null with its id: CollectLayerIds lists
        // it all the same, and the other visitors must test the pointer.
        if (it->getRecord(record, WqDb::kForRead) != Ncad::eOk)
            record = nullptr;
        // The record is closed straight after the visit, so a visitor may keep the id but not the
        // pointer.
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
    // The collector appends, so the list is emptied first; the count returned is then that of this
    // layer alone.
    ids.clear();
    collectEntitiesWhere(ids, [&](const QnDbEntity& e) { return e.layerId() == layer; });
    return static_cast<int>(ids.size());
}

// Gives the id of the named layer and adds one, switched on, when the name is not found. The table
// is opened for write from the start because a record may have to be added. A null id means that
// the table did not open or the record was refused.
DbObjectId GetOrCreateLayer(const CString& name)
{
    DbObjectId id;
    VyDbDatabase* db = workingDatabase();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForWrite) != Ncad::eOk || !table)
        return id;
    if (table->getAt(name.GetString(), id, false) != Ncad::eOk || id.isNull()) {
        auto* record = new VyDbLayerTableRecord();
        record->setName(name.GetString());
        record->setIsOff(false);
        if (table->add(id, record) != Ncad::eOk) {
            // A refused record still belongs to this function, and the id is reset so that the
            // caller sees the failure as null.
            delete record;
            id = DbObjectId();
        }
    }
    table->close();
    return id;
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
        // IsLayerOff also answers 1 for a layer that cannot be read, so entities on such a layer
        // keep their state too.
        if (!IsLayerOff(entity->layerId()))
            entity->setVisibility(shown ? WqDb::kVisible : WqDb::kInvisible, 1);
        entity->close();
    }
}

void SetLayersOffExceptGeology(bool off)
{
    std::vector<DbObjectId> layers;
    std::vector<bool> geology;
    // Ids and flags are gathered first and the layers switched afterwards: SetLayerOff opens the
    // table for write, while the walk still holds it open for read. The two vectors stay in step,
    // one flag for each id.
    forEachLayer([&](const DbObjectId& id, VyDbLayerTableRecord* record) {
        layers.push_back(id);
        // A layer whose record or name cannot be read counts as not geology and is switched with
        // the others.
        geology.push_back(record && record->name() &&
                          std::wcscmp(record->name(), L"工程地质模型") == 0);
        return true;
    });
    for (size_t i = 0; i < layers.size(); ++i)
        if (!geology[i])
            SetLayerOff(layers[i], off);
}

int IsAnyEntityHighlighted(const std::vector<DbObjectId>& ids)
{
    for (const DbObjectId& id : ids) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        const bool on = entity->isHighlight() != 0;
        // Closed before the answer is acted on, so the early return leaves nothing open.
        entity->close();
        if (on)
            return 1;
    }
    return 0;
}

// A null id, an entity that does not open and one without bounds all give a default-constructed
// box.
QnDbExtents GetEntityExtents(const DbObjectId& id)
{
    QnDbExtents box;
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return box;
    QnDbExtents bounds;
    if (entity->bounds(bounds))
        box = bounds;
    entity->close();
    return box;
}

QnDbExtents GetEntitiesExtents(const std::vector<DbObjectId>& ids)
{
    QnDbExtents result;
    const QnGePoint origin(0, 0, 0), unit(1, 1, 1);
    for (size_t i = 0; i < ids.size(); ++i) {
        const QnDbExtents box = GetEntityExtents(ids[i]);
        // The first box starts the union as it is. A later one is joined unless it runs exactly
        // from (0,0,0) to (1,1,1): (0,0,0)-(2,2,2) and (5,5,5)-(6,6,6) give (0,0,0)-(6,6,6).
        if (i == 0)
            result = box;
        else if (!(box.minPoint() == origin && box.maxPoint() == unit))
            result.addExt(box);
    }
    return result;
}

QnDbExtents GetModelExtents()
{
    std::vector<DbObjectId> ids;
    CollectAllEntityIds(ids);
    QnDbExtents box = GetEntitiesExtents(ids);
    return box.isValidExtends() ? box : QnDbExtents();
}

int GetEntityBaseProperties(const DbObjectId& id, CString& guid, CString& code, CString& name,
                            CString& showName, CString& typeCode)
{
    QnDbEntity* entity = nullptr;
    const Ncad::ErrorStatus open = vydbOpenQnDbEntity(entity, id, WqDb::kForRead);
    // An eOk that came with a null pointer is turned into eInvalidInput, so success is not
    // reported without an entity.
    if (open != Ncad::eOk || !entity)
        return open != Ncad::eOk ? open : Ncad::eInvalidInput;
    // An entity of another class leaves the strings as they came in while the status can still be
    // eOk; GetEntityCode and GetEntityName then give an empty text.
    if (const VyDbEntity* e = VyDbEntity::cast(entity))
        e->GetBaseProperties(guid, code, name, showName, typeCode);
    return entity->close();
}

CString GetEntityCode(const DbObjectId& id)
{
    CString guid, code, name, showName, typeCode;
    if (GetEntityBaseProperties(id, guid, code, name, showName, typeCode) != Ncad::eOk)
        return CString();
    return code;
}

CString GetEntityName(const DbObjectId& id)
{
    CString guid, code, name, showName, typeCode;
    if (GetEntityBaseProperties(id, guid, code, name, showName, typeCode) != Ncad::eOk)
        return CString();
    return name;
}

CString GetEntityExtPropertyValue(const DbObjectId& id, const CString& name)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return CString();
    CString found;
    if (const VyDbEntity* e = VyDbEntity::cast(entity)) {
        std::vector<CString> groups;
        std::vector<std::vector<CString>> keys, values;
        e->GetExtProperties(groups, keys, values);
        bool done = false;
        // The first key of that name, in group order, ends both loops even when its value is
        // absent; the result is then empty.
        for (size_t g = 0; g < keys.size() && !done; ++g)
            for (size_t k = 0; k < keys[g].size() && !done; ++k)
                if (keys[g][k] == name) {
                    if (g < values.size() && k < values[g].size())
                        found = values[g][k];
                    done = true;
                }
    }
    entity->close();
    return found;
}
