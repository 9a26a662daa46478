/*
 * Puts the public database interface over one owned record, m_imp, which keeps the tables, model
 * entities, pending lists, extents, lights and view models. Most methods forward to that record.
 * Reading a file fills a second record, made current for the duration, which replaces the old one
 * only if the read succeeds. Inserting a file instead reads it into a temporary database and
 * appends its entities to this one. Added and modified entities wait in pending lists until
 * db2model() hands them to the graphics model.
 */
#include "VyDbDatabase.h"

#include <cwchar>
#include <vector>

#include "DbHostApplicationServices.h"
#include "QnDbDictionary.h"
#include "QnDbEntity.h"
#include "QnDbImpObject.h"
#include "QnGsModel.h"
#include "VyDbAppend.h"
#include "VyDbBlockTable.h"
#include "VyDbDocumentLink.h"
#include "VyGloPathManger.h"
#include "VyDbImpDatabase.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "vyplat/Text.h"

VYRX_DEFINE_FULL_MEMBERS(VyDbDatabase, VyRxObject, 1u);

namespace {
const wchar_t* const kModelSpaceName = L"*Model3D";
} // namespace

// The record receives this while m_imp is still unset, so its constructor must not call back into
// methods that use m_imp. With buildDefaultRecords false the tables exist without default records,
// the same state readIntoFresh() starts from. The second flag has no effect.
VyDbDatabase::VyDbDatabase(bool buildDefaultRecords, bool) : m_imp(new VyDbImpDatabase(this))
{
    m_imp->createTables();
    if (buildDefaultRecords)
        m_imp->createDefaultRecords();
}

VyDbDatabase::~VyDbDatabase()
{
    delete m_imp;
    m_imp = nullptr;
}

// ---- tables -------------------------------------------------------------------------

namespace {
// Shared tail of the table getters. They assign the out pointer before calling this, so on
// eInvalidInput the caller holds null and not a stale table. With storeMode false the requested
// mode is ignored and the table keeps the one it had.
template <class T> Ncad::ErrorStatus handOut(T* table, WqDb::OpenMode mode, bool storeMode)
{
    if (!table)
        return Ncad::eInvalidInput;
    if (storeMode)
        table->setOpenMode(mode);
    return Ncad::eOk;
}
} // namespace

Ncad::ErrorStatus VyDbDatabase::getBlockTable(VyDbBlockTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->blockTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getBlockTable(VyDbSymbolTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->blockTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getSymbolTable(VyDbBlockTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->blockTable();
    // Passing false means mode is not recorded here, unlike in getBlockTable() for the same table.
    return handOut(table, mode, false);
}

Ncad::ErrorStatus VyDbDatabase::getLayerTable(VyDbLayerTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->layerTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getLayerTable(VyDbSymbolTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->layerTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getSymbolTable(VyDbLayerTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->layerTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getSymbolTable(VyDbTextureTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->textureTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getSymbolTable(VyDbMaterialTextureTable*& table,
                                               WqDb::OpenMode mode)
{
    table = m_imp->materialTextureTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getTextureSymbolTable(VyDbSymbolTable*& table, WqDb::OpenMode mode)
{
    table = m_imp->textureTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getMaterialTextureSymbolTable(VyDbSymbolTable*& table,
                                                              WqDb::OpenMode mode)
{
    table = m_imp->materialTextureTable();
    return handOut(table, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getNamedObjectsDictionary(VyDbDictionary*& dict,
                                                          WqDb::OpenMode mode)
{
    // The checked cast comes first. If it yields null the stored pointer is converted without a
    // check, so the object kept there really has to be a VyDbDictionary.
    dict = VyDbDictionary::cast(m_imp->namedObjectsDictionary());
    if (!dict)
        dict = static_cast<VyDbDictionary*>(m_imp->namedObjectsDictionary());
    return handOut(dict, mode, true);
}

Ncad::ErrorStatus VyDbDatabase::getOctavel(VyOctavel*& octavel, WqDb::OpenMode)
{
    // The status is eOk whatever the member holds, so a caller has to test the pointer itself.
    octavel = m_octavel;
    return Ncad::eOk;
}

// ---- entities ---------------------------------------------------------------------------

namespace {
// The model space is found by name, ignoring case; the name as the database
// itself stores it is tried first, since that is what nearly every lookup
// meets.
bool isModelSpaceName(const wchar_t* name)
{
    return std::wcscmp(name, kModelSpaceName) == 0 || _wcsicmp(name, kModelSpaceName) == 0;
}

// Appends to the model-space record and closes the entity; the entity's id
// goes to idOut when the caller wants it.
Ncad::ErrorStatus appendToModelSpace(VyDbImpDatabase* imp, QnDbEntity* entity, DbObjectId* idOut)
{
    if (!entity)
        return Ncad::eInvalidInput;
    VyDbBlockTable* blocks = imp->blockTable();
    if (!blocks)
        return Ncad::eKeyNotFound;
    VyDbBlockTableRecord* model = nullptr;
    // The search stops at the first record that has the name and also casts to a block record. A
    // record with the name but another class leaves model null, and the loop goes on.
    for (int i = 0; i < blocks->records().length() && !model; ++i) {
        VyDbSymbolTableRecord* r = blocks->records()[i];
        if (r && isModelSpaceName(r->name()))
            model = VyDbBlockTableRecord::cast(r);
    }
    Ncad::ErrorStatus status = Ncad::eOk;
    if (!model) {
        status = Ncad::eKeyNotFound;
    } else if (model->isErased() != 0) {
        // An erased model space gets its own status, so callers can tell it from a database that
        // has none.
        status = Ncad::eRecordErased;
    } else {
        model->setOpenMode(WqDb::kForWrite);
        status = model->appendDbEntity(entity);
        // Only a successful append yields an id and closes the entity. On failure the entity stays
        // as the caller passed it and idOut is not written.
        if (status == Ncad::eOk) {
            if (idOut)
                *idOut = entity->objectId();
            entity->close();
        }
        model->close();
    }
    // Reached on the missing, erased and appended paths alike, so the table is closed whatever the
    // outcome.
    blocks->close();
    return status;
}
} // namespace

Ncad::ErrorStatus VyDbDatabase::addWqDbEntity(DbObjectId& id, QnDbEntity* entity)
{
    return appendToModelSpace(m_imp, entity, &id);
}

Ncad::ErrorStatus VyDbDatabase::addWqDbEntity(QnDbEntity* entity)
{
    return appendToModelSpace(m_imp, entity, nullptr);
}

Ncad::ErrorStatus VyDbDatabase::addWqDbEntity(DbObjectId& id, QnDbEntity* entity, DbObjectId& owner)
{
    // Tested before the owner is opened, so this early return leaves nothing to close.
    if (!entity)
        return Ncad::eInvalidInput;
    QnDbObject* object = nullptr;
    Ncad::ErrorStatus es = vydbOpenQnDbObject(object, owner, WqDb::kForWrite, false);
    if (es != Ncad::eOk)
        return es;
    VyDbBlockTableRecord* record = VyDbBlockTableRecord::cast(object);
    // The owner opened but is no block record. It is closed through the object pointer, as record
    // is null here.
    if (!record) {
        object->close();
        return Ncad::eInvalidInput;
    }
    es = record->appendDbEntity(entity);
    if (es == Ncad::eOk) {
        id = entity->objectId();
        entity->close();
    }
    record->close();
    return es;
}

Ncad::ErrorStatus VyDbDatabase::addWqDbEntity(QnDbEntity* entity, DbObjectId& owner)
{
    // The caller does not want the id, so it lands in a local that is thrown away.
    DbObjectId id;
    return addWqDbEntity(id, entity, owner);
}

int32_t VyDbDatabase::incIdCount() { return m_imp->incIdCount(); }

int VyDbDatabase::approxNumObjects() const
{
    // Keeps the low 32 bits of the count. If the count is wider than that, 4294967298 (two to the
    // 32nd, plus 2) comes back as 2, which is why the result is only approximate.
    return static_cast<int>(static_cast<uint32_t>(m_imp->objectCount() & 0xFFFFFFFFu));
}

// The iterator is allocated here and kept nowhere in this method, so releasing it falls to the
// caller. The entities are collected before the list is handed to init(). The unnamed flag is
// ignored.
Ncad::ErrorStatus VyDbDatabase::newEntityIterator(VyDbBlockTableRecordIterator*& it, bool,
                                                  bool skipErased)
{
    m_imp->collectEntities();
    it = new VyDbBlockTableRecordIterator();
    it->init(m_imp->modelEntities(), true, skipErased);
    return Ncad::eOk;
}

// Returns eOk even when some entities could not be placed; the cleared entries are the only sign
// of it. If the second of three fails, the array ends up as first, null, third. Null entries on
// input are skipped, but an empty array is an error.
Ncad::ErrorStatus VyDbDatabase::relevance(WqArray<QnDbEntity*>& entities)
{
    if (entities.isEmpty())
        return Ncad::eInvalidInput;
    for (int i = 0; i < entities.length(); ++i) {
        QnDbEntity* e = entities[i];
        if (!e)
            continue;
        // Every adopted entity ends up in a block record of this database (in
        // model space when its owner names none), which then owns it; one
        // that could not be placed is deleted and its entry cleared.
        if (m_imp->adoptReadEntity(e) != Ncad::eOk)
            entities[i] = nullptr;
    }
    return Ncad::eOk;
}

void VyDbDatabase::forceAdditionArr(QnDbEntity* entity)
{
    // The list is keyed by object id, so an entity that has no id yet cannot be entered and is
    // left out silently.
    if (!entity || entity->objectId().isPtNULL())
        return;
    m_imp->pendingAddedEntities().enter(entity->objectId(), entity);
}

// Bypasses the pending lists: the entity goes to the graphics model at once if there is one, and
// joins the model list either way.
void VyDbDatabase::db2model(QnDbEntity* entity)
{
    if (QnGsModel* model = m_imp->gsModel())
        model->addSceneGraphRoot(entity);
    m_imp->modelEntities().append(entity);
}

void VyDbDatabase::db2model()
{
    QnGsModel* model = m_imp->gsModel();
    // Without a model the pending lists are left untouched, so changes keep gathering until a
    // later call finds one.
    if (!model)
        return;
    // Each list is taken before the model sees it; what the model enters
    // meanwhile goes with the list, as the list is emptied after the model.
    std::vector<QnDbEntity*> handed;
    m_imp->pendingModifiedEntities().take(handed);
    for (QnDbEntity* e : handed) {
        if (e->isErased() != 0)
            model->erase(e);
        else
            model->modi(e);
    }
    m_imp->pendingModifiedEntities().clear();
    m_imp->pendingAddedEntities().take(handed);
    for (QnDbEntity* e : handed) {
        // Erased or invisible additions are passed over, not kept for later: the list is cleared
        // below. One that becomes visible afterwards has to reach the model by another route, such
        // as the modified list.
        if (e->isErased() == 0 && e->visibility() != WqDb::kInvisible)
            model->add(e);
    }
    m_imp->pendingAddedEntities().clear();
}

// Changes still waiting in the pending lists are dropped without being handed over, so a following
// db2model() has nothing from them to report.
Ncad::ErrorStatus VyDbDatabase::ClearArray()
{
    m_imp->modelEntities().setLogicalLength(0);
    m_imp->pendingAddedEntities().clear();
    m_imp->pendingModifiedEntities().clear();
    m_imp->pendingAddedObjects().clear();
    m_imp->pendingModifiedObjects().clear();
    return Ncad::eOk;
}

// ---- current layer, lights, extents --------------------------------------------------------

DbObjectId VyDbDatabase::clayer() const
{
    // An explicitly set layer wins and is returned without checking that it still exists.
    // Otherwise the layer named 0 is looked up. That result is not stored, so the search runs
    // again on each call until setClayer() is given an id.
    if (!m_imp->currentLayer().isNull())
        return m_imp->currentLayer();
    VyDbLayerTable* layers = m_imp->layerTable();
    if (!layers)
        return DbObjectId::kNull;
    for (int i = 0; i < layers->records().length(); ++i) {
        VyDbSymbolTableRecord* r = layers->records()[i];
        if (r && _wcsicmp(r->name(), L"0") == 0) {
            // An erased layer 0 ends the search with a null id; later records are not tried.
            if (r->isErased() != 0)
                return DbObjectId::kNull;
            r->setOpenMode(WqDb::kForRead);
            return r->objectId();
        }
    }
    return DbObjectId::kNull;
}

Ncad::ErrorStatus VyDbDatabase::setClayer(DbObjectId id)
{
    // Stored unchecked. A null id brings back the fallback to layer 0 in clayer().
    m_imp->currentLayer() = id;
    return Ncad::eOk;
}

// The id is stored as given and the result is true on every call, so it says nothing about whether
// the id names a light. The two setters below work the same way.
bool VyDbDatabase::SetMainLight(DbObjectId& id)
{
    m_imp->mainLight() = id;
    return true;
}

bool VyDbDatabase::SetSuppLight(DbObjectId& id)
{
    m_imp->suppLight() = id;
    return true;
}

bool VyDbDatabase::SetBackLight(DbObjectId& id)
{
    m_imp->backLight() = id;
    return true;
}

DbObjectId VyDbDatabase::getMainLight() const { return m_imp->mainLight(); }
DbObjectId VyDbDatabase::getSuppLight() const { return m_imp->suppLight(); }
DbObjectId VyDbDatabase::getBackLight() const { return m_imp->backLight(); }

QnGePoint VyDbDatabase::extmin() const { return m_imp->extents().minPoint(); }

QnGePoint VyDbDatabase::extmax() const { return m_imp->extents().maxPoint(); }

// The point is added to the extents and not stored as a corner. setExtmax() makes the same call,
// so the corners depend on the points added and not on which setter was used.
Ncad::ErrorStatus VyDbDatabase::setExtmin(const QnGePoint& point)
{
    m_imp->extents().addPoint(point);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbDatabase::setExtmax(const QnGePoint& point)
{
    m_imp->extents().addPoint(point);
    return Ncad::eOk;
}

// Starting from the first usable box instead of the stored extents lets them shrink. Say the first
// entity is hidden, the second spans 0 to 10 on an axis and the third 5 to 20: the second sets the
// extents and the third widens them to 0 to 20. If no entity qualifies, the old extents stay.
Ncad::ErrorStatus VyDbDatabase::updateExt(bool)
{
    bool first = true;
    WqArray<QnDbEntity*>& entities = m_imp->modelEntities();
    for (int i = 0; i < entities.length(); ++i) {
        QnDbEntity* e = entities[i];
        if (!e || e->isErased() != 0 || e->visibility() == WqDb::kInvisible)
            continue;
        // The first entity whose bounds are known sets the extents; an
        // entity without bounds neither sets nor widens them.
        QnDbExtents box;
        if (!e->bounds(box))
            continue;
        if (first) {
            first = false;
            m_imp->extents() = box;
        } else {
            m_imp->extents().addExt(box);
        }
    }
    return Ncad::eOk;
}

// ---- graphics binding ------------------------------------------------------------------

CString& VyDbDatabase::getCurViewName() const { return m_imp->curViewName(); }

// Changes the caller's own string: " Top " becomes "TOP" there as well as in the record. The
// normalised form is the key setGsModel() registers under.
void VyDbDatabase::setCurViewName(CString& name)
{
    name.Trim();
    name.MakeUpper();
    m_imp->curViewName() = name;
}

void VyDbDatabase::setGsModel(QnGsModel* model)
{
    // The key is the view name current at this moment, so setCurViewName() has to be called first.
    m_imp->viewModels().emplace(m_imp->curViewName(), model);
}

void VyDbDatabase::removeGsModel(QnGsModel* model)
{
    if (!model)
        return;
    auto& models = m_imp->viewModels();
    // One model may be registered under several views, so the whole map is walked. erase() returns
    // the next valid iterator, which keeps the loop sound while entries go.
    for (auto it = models.begin(); it != models.end();)
        it = it->second == model ? models.erase(it) : std::next(it);
    // The record holds a cached model pointer besides the map. Left in place, it would still be
    // picked up by readIntoFresh() after the model was removed.
    m_imp->forgetCachedModel(model);
}

QnGsModel* VyDbDatabase::gsModel() const { return m_imp->gsModel(); }

void VyDbDatabase::setGsUtil(QnGsUtils* utils) { m_imp->setGsUtils(utils); }

QnGsUtils* VyDbDatabase::gsUtil() const { return m_imp->gsUtils(); }

void VyDbDatabase::addReactor(VyDbDatabaseReactor* reactor) const { m_imp->addReactor(reactor); }

void VyDbDatabase::removeReactor(VyDbDatabaseReactor* reactor) const
{
    m_imp->removeReactor(reactor);
}

const wchar_t* VyDbDatabase::originalFileName() const { return m_imp->fileName(); }

// VyDbDatahttp uses this flag to decide whether slice records are read as compressed.
bool VyDbDatabase::getFileFlags() const { return m_imp->compressFlag(); }

// ---- object-database file ------------------------------------------------------------

Ncad::ErrorStatus VyDbDatabase::save() { return m_imp->writeVybFile(); }

Ncad::ErrorStatus VyDbDatabase::saveAs(const wchar_t* path)
{
    // A null or empty path saves under the present name. If the new name is refused nothing is
    // written; if the write fails afterwards, the new name remains set.
    if (path && *path && !m_imp->setFileName(path))
        return Ncad::eInvalidInput;
    return m_imp->writeVybFile();
}

// The path manager is given the name before the read starts, so it names this file even when the
// read fails. The unnamed parameters are ignored.
Ncad::ErrorStatus VyDbDatabase::readFile(const wchar_t* path, bool insert, int, bool,
                                         const wchar_t*)
{
    // The path manager keeps the name of the database file last read.
    if (path && *path)
        vySetSysVybPath(path);
    if (insert)
        return insertFile(path);
    // The OpenMode argument selects the overload that goes through readIntoFresh(); its value is
    // not used there.
    return readFile(path, WqDb::kForRead);
}

Ncad::ErrorStatus VyDbDatabase::readFile(const wchar_t* path, WqDb::OpenMode, bool, const wchar_t*)
{
    // The reader is passed as a plain function pointer, so this lambda cannot capture anything and
    // gets the path as a parameter.
    return readIntoFresh(
        [](VyDbImpDatabase* fresh, const wchar_t* name) { return fresh->readVybFile(name, false); },
        path);
}

Ncad::ErrorStatus VyDbDatabase::insertFile(const wchar_t* path)
{
    // The file is read whole into a database of its own; only then are its
    // entities appended here. This database's tables, dictionary, lights and
    // extents stay as they are.
    VyDbDatabase* other = new VyDbDatabase(true);
    Ncad::ErrorStatus es = other->readFile(path);
    if (es == Ncad::eOk) {
        VyDbImpDatabase* imp = other->ImpDb();
        imp->collectEntities();
        WqArray<DbObjectId> ids;
        // Ids are copied out first, so the append works from its own list. A file without entities
        // leaves it empty, and the insert succeeds without appending.
        WqArray<QnDbEntity*>& entities = imp->modelEntities();
        for (int i = 0; i < entities.length(); ++i)
            if (entities[i])
                ids.append(entities[i]->objectId());
        if (ids.length() > 0 && !AppendEntIdArrToDb(ids, this))
            es = Ncad::eInvalidInput;
    }
    // The source entities go away with their database, so this has to come after the append.
    delete other;
    return es;
}

Ncad::ErrorStatus VyDbDatabase::SaveConFigFile(const wchar_t* path)
{
    return m_imp->writeConfigFile(path);
}

Ncad::ErrorStatus VyDbDatabase::ReadConFigFile(const wchar_t* path)
{
    return readIntoFresh(
        [](VyDbImpDatabase* fresh, const wchar_t* name) {
            // Relinking is part of the reader, so it runs while the fresh record is current and
            // before reactors or the graphics model learn of the new objects.
            Ncad::ErrorStatus es = fresh->readConfigFile(name);
            if (es == Ncad::eOk)
                fresh->relinkAfterRead();
            return es;
        },
        path);
}

Ncad::ErrorStatus VyDbDatabase::readIntoFresh(Ncad::ErrorStatus (*reader)(VyDbImpDatabase*,
                                                                          const wchar_t*),
                                              const wchar_t* path)
{
    // The file goes into a record of its own, current while it reads (objects
    // reach their database through this one); the old record waits aside.
    VyDbImpDatabase* old = m_imp;
    VyDbImpDatabase* fresh = new VyDbImpDatabase(this);
    fresh->copyBindingFrom(*old);
    fresh->setFileName(old->fileName());
    m_imp = fresh;
    // Tables are created only once m_imp points to the fresh record, because new objects find
    // their database through it.
    fresh->createTables();
    const Ncad::ErrorStatus es = reader(fresh, path);
    if (es != Ncad::eOk) {
        // The failed record is deleted while still current, then the old one returns. Reactors and
        // the graphics model have not been touched yet, so the database is as it was before the
        // call.
        delete fresh;
        m_imp = old;
        return es;
    }
    fresh->takeReactorsFrom(*old);
    // Fetched and told to end before the old record is deleted, since the pointer comes from that
    // record and the model may still show its entities.
    QnGsModel* model = old->cachedModel();
    if (model)
        model->EndingMySelf();
    // The old record is made current again while it is deleted, so its objects reach their own
    // record during teardown and not the fresh one.
    m_imp = old;
    delete old;
    m_imp = fresh;
    if (model)
        model->StartingMySelf();
    // The current document's selection state and camera belong to the
    // working database; a database read aside leaves them alone.
    if (dbHostApplicationServices()->workingDatabase() == this) {
        if (VyDbDocumentLink* link = vydbDocumentLink())
            link->resetCurrentClient();
        fresh->applyStoredCamera();
    }
    // By index: a reactor may enter objects in the list.
    const std::vector<QnDbEntity*>& added = fresh->pendingAddedEntities().ordered();
    // The size is read again on each pass, so entities entered by a reactor are announced too.
    for (size_t i = 0; i < added.size(); ++i)
        fresh->notifyObjectAppended(added[i]);
    // Has to follow the notifications, because it clears the pending list the loop above walks.
    db2model();
    return Ncad::eOk;
}
