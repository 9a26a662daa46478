#include "VyDbOpen.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "QnDbImpObject.h"
#include "QnDbObject.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbEntity.h"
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
bool isLockedLayer(VyRxObject* object)
{
    const VyDbLayerTableRecord* layer = VyDbLayerTableRecord::cast(QnDbObject::cast(object));
    return layer && layer->isErased() == 0 && layer->isLocked();
}

bool onLockedLayer(const QnDbEntity& entity)
{
    const DbObjectId layerId = entity.layerId();
    return !layerId.isNull() && isLockedLayer(layerId.objectPtr());
}

// The same for the entities of one walk, which mostly share a few layers:
// a layer is asked again only when it differs from the last entity's. A
// walk's test reads entities and changes no layer.
class LayerLocks {
public:
    bool onLocked(const QnDbEntity& entity)
    {
        const DbObjectId layerId = entity.layerId();
        if (layerId.isNull())
            return false;
        VyRxObject* layer = layerId.objectPtr();
        if (!m_asked || layer != m_layer) {
            m_layer = layer;
            m_locked = isLockedLayer(layer);
            m_asked = true;
        }
        return m_locked;
    }

private:
    VyRxObject* m_layer = nullptr;
    bool m_locked = false, m_asked = false;
};

// Reads ahead of a walk over an entity iterator. What the walk reads of an
// entity is a chain of records that each lie elsewhere in memory (the
// object, its record, its texts' record, the texts); the entities some
// places on are asked into the cache one link of the chain at a time, a few
// places apart, so that the walk finds each in the cache instead of waiting
// for memory at every link.
class WalkAhead {
public:
    // Called at each position of the walk, before the entity there is read.
    void at(const VyDbBlockTableRecordIterator& it)
    {
        const int here = it.Index();
        if (const QnDbEntity* far = it.peek(kObject))
            __builtin_prefetch(far);
        if (const QnDbEntity* e = it.peek(kRecord)) {
            // Its first part has come: the class is known without waiting.
            if (const QnDbImpObject* record = e->ImpObject())
                record->prefetch();
            const VyDbEntity* v = VyDbEntity::cast(e);
            if (v)
                v->prefetchIdentityTexts(0);
            m_ring[(here + kRecord) % kRing] = {here + kRecord, v};
        }
        for (const auto& [ahead, stage] : {std::pair<int, int>{kTextRecord, 1}, {kTexts, 2}}) {
            const Slot& slot = m_ring[(here + ahead) % kRing];
            if (slot.position == here + ahead && slot.entity)
                slot.entity->prefetchIdentityTexts(stage);
        }
    }

private:
    static constexpr int kObject = 24, kRecord = 18, kTextRecord = 12, kTexts = 6;
    static constexpr int kRing = 32; // more than the furthest place kept
    struct Slot {
        int position = -1;
        const VyDbEntity* entity = nullptr;
    };
    Slot m_ring[kRing];
};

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
        WalkAhead ahead;
        LayerLocks layers;
        for (; !it->done(); it->step(true, false)) {
            ahead.at(*it);
            QnDbEntity* entity = nullptr;
            if (it->getEntity(entity, WqDb::kForRead) != Ncad::eOk || !entity)
                continue;
            // Every entity the walk opens is closed again, passed over or not.
            struct Closer {
                QnDbEntity* entity;
                ~Closer() { entity->close(); }
            } closer{entity};
            if (entity->isErased() != 0 || layers.onLocked(*entity))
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
