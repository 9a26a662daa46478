#include "VyDbOpen.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "QnDbObject.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbLayerTable.h"
#include "VyRxClient.h"

namespace {

Ncad::ErrorStatus openObjectLocked(QnDbObject*& object, const DbObjectId& id, WqDb::OpenMode mode,
                                   bool openErased)
{
    if (id.isNull())
        return Ncad::eInvalidInput;
    object = QnDbObject::cast(id.objectPtr());
    if (!object)
        return Ncad::eInvalidInput;
    if (object->isErased() != 0 && !openErased)
        return Ncad::eWasErased;
    object->setOpenMode(mode);
    return Ncad::eOk;
}

std::recursive_mutex* currentLock()
{
    VyDbDocumentLink* link = vydbDocumentLink();
    return link ? link->currentClientLock() : nullptr;
}

// The layer's lock is read without opening the layer: a caller may hold it
// open for write (a layer colour change opens its entities), and opening it
// for read here would keep its change from being handed over. An erased
// layer or one that names no layer record locks nothing.
bool onLockedLayer(const QnDbEntity& entity)
{
    const DbObjectId layerId = entity.layerId();
    if (layerId.isNull())
        return false;
    const VyDbLayerTableRecord* layer =
        VyDbLayerTableRecord::cast(QnDbObject::cast(layerId.objectPtr()));
    return layer && layer->isErased() == 0 && layer->isLocked();
}

VyDbBlockTableRecordIterator* modelEntityIterator()
{
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (!db)
        return nullptr;
    VyDbBlockTableRecordIterator* it = nullptr;
    db->newEntityIterator(it, true, true);
    return it;
}

} // namespace

Ncad::ErrorStatus vydbOpenQnDbObject(QnDbObject*& object, DbObjectId id, WqDb::OpenMode mode,
                                     bool openErased)
{
    std::recursive_mutex* lock = currentLock();
    if (!lock)
        return Ncad::eInvalidInput;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    return openObjectLocked(object, id, mode, openErased);
}

Ncad::ErrorStatus vydbOpenQnDbEntity(QnDbEntity*& entity, DbObjectId id, WqDb::OpenMode mode,
                                     bool openErased)
{
    std::recursive_mutex* lock = currentLock();
    if (!lock)
        return Ncad::eInvalidInput;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (id.isNull())
        return Ncad::eInvalidInput;
    entity = QnDbEntity::cast(id.objectPtr());
    if (!entity)
        return Ncad::eInvalidInput;
    entity->setOpenMode(mode);
    if (entity->isErased() != 0 && !openErased)
        return Ncad::eWasErased;
    return onLockedLayer(*entity) ? Ncad::eOnLockedLayer : Ncad::eOk;
}

Ncad::ErrorStatus vyedDbFindEntity(DbObjectId& found, const DbObjectId& after, VyedEntityTest test,
                                   void* context)
{
    found.setNull();
    std::recursive_mutex* lock = currentLock();
    if (!lock || !test)
        return Ncad::eInvalidInput;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (!db)
        return Ncad::eOk;
    // Erased entities stay in the walk so that one erased since the last
    // find still marks where the next one starts; the open test passes
    // them over.
    VyDbBlockTableRecordIterator* raw = nullptr;
    if (db->newEntityIterator(raw, true, false) != Ncad::eOk || !raw)
        return Ncad::eOk;
    std::unique_ptr<VyDbBlockTableRecordIterator> it(raw);
    if (after.isNull() || it->seek(after) != Ncad::eOk)
        it->start(true, false);
    else
        it->step(true, false);
    try {
        for (; !it->done(); it->step(true, false)) {
            QnDbEntity* entity = nullptr;
            if (it->getEntity(entity, WqDb::kForRead) != Ncad::eOk || !entity)
                continue;
            // Every entity the walk opens is closed again, passed over or not.
            struct Closer {
                QnDbEntity* entity;
                ~Closer() { entity->close(); }
            } closer{entity};
            if (entity->isErased() != 0 || onLockedLayer(*entity))
                continue;
            if (test(*entity, context)) {
                found = entity->objectId();
                break;
            }
        }
    } catch (...) {
        // A test that throws ends the walk; nothing was found.
        found.setNull();
        return Ncad::eInvalidInput;
    }
    return Ncad::eOk;
}

Ncad::ErrorStatus vyedDbGet(DbObjectIdArray& ids)
{
    ids.setLogicalLength(0);
    VyDbBlockTableRecordIterator* it = modelEntityIterator();
    if (!it)
        return Ncad::eOk;
    // Room for every id at once: growing a large array copies every id
    // taken so far each time.
    if (ids.physicalLength() < it->length())
        ids.setPhysicalLength(it->length());
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        DbObjectId id;
        if (it->getEntityId(id) == Ncad::eOk)
            ids.append(id);
    }
    delete it;
    return Ncad::eOk;
}

Ncad::ErrorStatus cDbIDGet(DbObjectId& id)
{
    VyDbBlockTableRecordIterator* it = modelEntityIterator();
    if (!it)
        return Ncad::eOk;
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        QnDbEntity* entity = nullptr;
        if (it->getEntity(entity, WqDb::kForRead, false) != Ncad::eOk || !entity)
            continue;
        entity->close();
        if (entity->objectId().asIntId() == id.asIntId()) {
            id = entity->objectId();
            break;
        }
    }
    delete it;
    return Ncad::eOk;
}

namespace {

// Erased entities leave the current document's selection, hide and wink sets
// (and the pending changes of those), so that nothing acts on them later.
void forgetInCurrentSets(const std::vector<DbObjectId>& ids)
{
    VyRxDocClient* client = vyCurrentDocClient();
    if (!client || ids.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(client->documentMutex);
    for (std::set<DbObjectId>* set :
         {&client->selectionSet, &client->unselectionSet, &client->hideSet, &client->unhideSet,
          &client->winkSet, &client->unwinkSet})
        for (const DbObjectId& id : ids)
            set->erase(id);
    auto& picks = client->pickList;
    for (const DbObjectId& id : ids)
        picks.erase(std::remove(picks.begin(), picks.end(), id), picks.end());
}

} // namespace

Ncad::ErrorStatus cDeldDbGet(DbObjectIdArray& ids)
{
    std::vector<DbObjectId> erased;
    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite, false) != Ncad::eOk)
            continue;
        if (entity->isErased() == 0) {
            entity->erase(1);
        }
        if (entity->isErased() != 0)
            erased.push_back(ids[i]);
        entity->close();
    }
    forgetInCurrentSets(erased);
    return Ncad::eOk;
}
