/*
 * Holds a database's tables, dictionary, pending object lists and reactors, and passes changed
 * objects on to the graphics model of the current view. Objects get a number from one shared
 * counter and enter a pending list, where they stay until passPendingLists() gives the lists to
 * the model. announceAdded() reports the same added objects without taking them off their lists.
 * Both look the model up again and leave it in m_cachedModel, which resetmodel() consults to
 * decide whether to rebuild the tables.
 */
#include "VyDbImpDatabase.h"

#include <atomic>
#include <cwchar>
#include <set>

#include "QnDbDictionary.h"
#include "QnDbEntity.h"
#include "QnDbImpObject.h"
#include "QnDbVybFiler.h"
#include "QnGsModel.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbDatabaseReactor.h"
#include "VyDbDocumentLink.h"
#include "VyDbLayerTable.h"
#include "VyDbTextureTable.h"
#include "vyplat/Text.h"

namespace {

// The starting length caps the round, so a reactor that registers others from its callback cannot
// prolong it. The length is tested again at each turn because a callback may also shorten the
// list.
template <class F> void forEachReactor(const WqArray<VyDbDatabaseReactor*>& list, F f)
{
    const int count = list.length();
    for (int i = 0; i < count && i < list.length(); ++i)
        if (VyDbDatabaseReactor* r = list[i])
            f(r);
}

// Shared by all threads, so two hand-overs running at once get different numbers. Counting starts
// at 1, which leaves 0 to mean that the thread is in no hand-over.
std::atomic<uint64_t> gLastHandOver{0};
thread_local uint64_t tHandOver = 0;

// Numbers the hand-over while it lasts; a nested one has its own number.
class HandOverSerialScope {
public:
    // With 5 as the last number given, an outer scope gets 6 and one nested in it 7; when the
    // nested one ends, the thread is back at 6.
    HandOverSerialScope() : m_outer(tHandOver) { tHandOver = ++gLastHandOver; }
    ~HandOverSerialScope() { tHandOver = m_outer; }
    HandOverSerialScope(const HandOverSerialScope&) = delete;
    HandOverSerialScope& operator=(const HandOverSerialScope&) = delete;

private:
    uint64_t m_outer;
};

// Hands one pending list to the model; what the model leaves in the vector
// is listed again.
template <class T> void handOver(QnGsModel* model, VyDbPendingList<T>& list)
{
    std::vector<T*> handed;
    // The list gives up its objects before the model runs, so whatever is entered meanwhile lands
    // in the list and not in the vector being processed.
    list.take(handed);
    model->DealEntArrRelation(handed);
    // An object that was entered again while the model worked is already listed under its id;
    // enter() then changes nothing.
    for (T* object : handed)
        if (object)
            list.enter(object->objectId(), object);
}

} // namespace

VyDbImpDatabase::VyDbImpDatabase(VyDbDatabase* owner) : m_owner(owner) {}

VyDbImpDatabase::~VyDbImpDatabase()
{
    clearContent();
    // addReactor() does not check for duplicates, so one reactor can be listed twice; the set
    // makes sure it is deleted once. Reactors still registered here belong to the database, while
    // one taken out by removeReactor() is left to its caller.
    std::set<VyDbDatabaseReactor*> deleted;
    for (int i = 0; i < m_reactors.length(); ++i) {
        VyDbDatabaseReactor* r = m_reactors[i];
        if (r && deleted.insert(r).second)
            delete r;
    }
    m_reactors.setPhysicalLength(0);
    m_viewModels.clear();
    delete m_filer;
}

// Each pointer is nulled after its delete because createTables() and createDefaultRecords() build
// only what is null. View models, cached model and reactors stay, so a reset database keeps its
// bindings.
void VyDbImpDatabase::clearContent()
{
    delete m_blockTable;
    m_blockTable = nullptr;
    delete m_layerTable;
    m_layerTable = nullptr;
    delete m_dictionary;
    m_dictionary = nullptr;
    delete m_textureTable;
    m_textureTable = nullptr;
    delete m_materialTable;
    m_materialTable = nullptr;
    m_clayer.setNull();
    m_entities.setPhysicalLength(0);
    m_addedEntities.clear();
    m_modifiedEntities.clear();
    m_addedObjects.clear();
    m_modifiedObjects.clear();
    m_idCounter = 0;
    m_fileName.clear();
}

void VyDbImpDatabase::assignNewId(QnDbObject* object)
{
    object->ImpObject()->setDatabase(m_owner);
    object->objectId().bind(incIdCount(), object);
}

// The order fixes the ids: after clearContent() the block table gets 1, layer 2, texture 3,
// material 4 and the dictionary 5. A table that already exists keeps its id and uses up no number.
void VyDbImpDatabase::createTables()
{
    if (!m_owner)
        return;
    if (!m_blockTable) {
        m_blockTable = new VyDbBlockTable();
        assignNewId(m_blockTable);
    }
    if (!m_layerTable) {
        m_layerTable = new VyDbLayerTable();
        assignNewId(m_layerTable);
    }
    if (!m_textureTable) {
        m_textureTable = new VyDbTextureTable();
        assignNewId(m_textureTable);
    }
    if (!m_materialTable) {
        m_materialTable = new VyDbMaterialTextureTable();
        assignNewId(m_materialTable);
    }
    if (!m_dictionary) {
        m_dictionary = new VyDbDictionary();
        assignNewId(m_dictionary);
    }
}

// Works without createTables() too, since it makes the block and layer tables itself when they are
// missing. A record belongs to its table once add() succeeds; until then it must be deleted here.
void VyDbImpDatabase::createDefaultRecords()
{
    if (!m_owner)
        return;
    if (!m_blockTable) {
        m_blockTable = new VyDbBlockTable();
        assignNewId(m_blockTable);
    }
    VyDbBlockTableRecord* model = new VyDbBlockTableRecord();
    model->setName(L"*Model3D");
    if (m_blockTable->add(model) == Ncad::eOk)
        model->close();
    else
        delete model;
    m_blockTable->close();

    if (!m_layerTable) {
        m_layerTable = new VyDbLayerTable();
        assignNewId(m_layerTable);
    }
    VyDbLayerTableRecord* layer = new VyDbLayerTableRecord();
    layer->setName(L"0");
    if (m_layerTable->add(layer) == Ncad::eOk) {
        // Taken only after add() has succeeded; if the layer is refused, the current layer stays
        // as it was.
        m_clayer = layer->objectId();
        layer->close();
    } else {
        delete layer;
    }
    m_layerTable->close();
}

void VyDbImpDatabase::resetmodel()
{
    clearContent();
    if (m_cachedModel) {
        // The model is ended before the new tables exist and started only once they and the
        // default records are in place. Without a cached model the tables stay null until
        // createTables() is called.
        m_cachedModel->EndingMySelf();
        createTables();
        createDefaultRecords();
        m_cachedModel->StartingMySelf();
    }
    if (VyDbDocumentLink* link = vydbDocumentLink())
        link->resetCurrentClient();
}

// ---- pending lists ------------------------------------------------------------------

Ncad::ErrorStatus VyDbImpDatabase::addPendingAddedEntity(QnDbEntity* entity)
{
    // Reactors hear of the entity before it is listed, and also when enter() then refuses it
    // because its id is already there.
    notifyObjectAppended(entity);
    return m_addedEntities.enter(entity->objectId(), entity);
}

void VyDbImpDatabase::forgetEntity(const QnDbEntity* entity)
{
    m_addedEntities.remove(entity);
    m_modifiedEntities.remove(entity);
    // Runs backwards so that removing an element does not shift an unvisited one past the index.
    for (int i = m_entities.length() - 1; i >= 0; --i) {
        if (m_entities[i] == entity)
            m_entities.removeAt(i);
    }
}

Ncad::ErrorStatus VyDbImpDatabase::addPendingModifiedEntity(QnDbEntity* entity)
{
    return m_modifiedEntities.enter(entity->objectId(), entity);
}

Ncad::ErrorStatus VyDbImpDatabase::addPendingAddedObject(QnDbObject* object)
{
    notifyObjectAppended(object);
    return m_addedObjects.enter(object->objectId(), object);
}

Ncad::ErrorStatus VyDbImpDatabase::addPendingModifiedObject(QnDbObject* object)
{
    return m_modifiedObjects.enter(object->objectId(), object);
}

bool VyDbImpDatabase::hasPending() const
{
    return !m_addedEntities.empty() || !m_modifiedEntities.empty() || !m_addedObjects.empty() ||
           !m_modifiedObjects.empty();
}

// ---- notifications -------------------------------------------------------------------

void VyDbImpDatabase::notifyObjectAppended(const QnDbObject* object)
{
    forEachReactor(m_reactors, [&](VyDbDatabaseReactor* r) { r->objectAppended(m_owner, object); });
}

void VyDbImpDatabase::notifyObjectModified(const QnDbObject* object)
{
    forEachReactor(m_reactors, [&](VyDbDatabaseReactor* r) { r->objectModified(m_owner, object); });
}

void VyDbImpDatabase::notifyObjectErased(const QnDbObject* object, int erased)
{
    forEachReactor(m_reactors,
                   [&](VyDbDatabaseReactor* r) { r->objectErased(m_owner, object, erased); });
}

void VyDbImpDatabase::addReactor(VyDbDatabaseReactor* reactor) { m_reactors.append(reactor); }

void VyDbImpDatabase::removeReactor(VyDbDatabaseReactor* reactor) { m_reactors.remove(reactor); }

// ---- hand-over ---------------------------------------------------------------------

QnGsModel* VyDbImpDatabase::gsModel() const
{
    // find() rather than operator[], which would insert an empty entry for an unknown view name.
    auto it = m_viewModels.find(m_curViewName);
    return it == m_viewModels.end() ? nullptr : it->second;
}

void VyDbImpDatabase::announceAdded()
{
    m_cachedModel = gsModel();
    if (!m_cachedModel)
        return;
    // The announcement is a hand-over of its own to the model.
    const HandOverSerialScope serial;
    // By index: onadd may enter objects in the lists.
    const std::vector<QnDbObject*>& objects = m_addedObjects.ordered();
    for (size_t i = 0; i < objects.size(); ++i)
        m_cachedModel->onadd(objects[i]);
    // Each entity's object and then its record are read ahead of it: an
    // announcement of many appended entities would otherwise wait for the
    // two in turn at every entity.
    constexpr size_t kObjectAhead = 8;
    // The record's address is read from the entity, so the entity has to be fetched first. Entity
    // 8 is requested at i = 0 and its record at i = 4, when the entity has probably arrived.
    constexpr size_t kRecordAhead = 4;
    const std::vector<QnDbEntity*>& entities = m_addedEntities.ordered();
    for (size_t i = 0; i < entities.size(); ++i) {
        // Read anew at each turn, as onadd() may lengthen the list.
        const size_t count = entities.size();
        if (i + kObjectAhead < count)
            __builtin_prefetch(entities[i + kObjectAhead]);
        if (i + kRecordAhead < count)
            if (const QnDbImpObject* record = entities[i + kRecordAhead]->ImpObject())
                record->prefetchWhole();
        m_cachedModel->onadd(entities[i]);
    }
}

void VyDbImpDatabase::passPendingLists()
{
    m_cachedModel = gsModel();
    if (!m_cachedModel)
        return;
    // One number covers all four lists, so code asking currentHandOverSerial() sees them as a
    // single hand-over.
    const HandOverSerialScope serial;
    handOver(m_cachedModel, m_modifiedEntities);
    handOver(m_cachedModel, m_modifiedObjects);
    handOver(m_cachedModel, m_addedEntities);
    handOver(m_cachedModel, m_addedObjects);
}

uint64_t currentHandOverSerial() { return tHandOver; }

void VyDbImpDatabase::collectEntities()
{
    // Keeps the storage for the next collection. The entities still belong to their block records;
    // this array only points to them.
    m_entities.setLogicalLength(0);
    if (!m_blockTable)
        return;
    VyDbBlockTableIterator* it = nullptr;
    m_blockTable->newIterator(it, true, true);
    int total = 0;
    // Sizes the array in one step: records with 300 and 200 entities ask for 500 slots. Records
    // the iterator passes over are counted too, so this is a capacity and not the final length.
    for (int i = 0; i < m_blockTable->records().length(); ++i)
        if (auto* r = VyDbBlockTableRecord::cast(m_blockTable->records()[i]))
            total += r->entities().length();
    if (total > m_entities.physicalLength())
        m_entities.setPhysicalLength(total);
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        VyDbBlockTableRecord* record = nullptr;
        if (it->getRecord(record, WqDb::kForRead, false) != Ncad::eOk || !record)
            continue;
        m_entities.append(record->entities());
        record->close();
    }
    delete it;
}

bool VyDbImpDatabase::setFileName(const wchar_t* name)
{
    if (!name) {
        m_fileName.clear();
        return true;
    }
    // A name is never cut: a shorter one would name another file.
    const size_t n = std::wcslen(name);
    // 511 characters are accepted; 512 are refused and the earlier name stays.
    if (n > kFileNameChars)
        return false;
    m_fileName.assign(name, n);
    return true;
}
