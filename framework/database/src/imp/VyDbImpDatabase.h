#pragma once
#include "OrvandelixExport.h"
// Implementation record of VyDbDatabase: every piece of database state.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "QnDbExtents.h"
#include "QnGePoint.h"
#include "VyDbPendingList.h"
#include "WqArray.h"
#include "vyplat/CString.h"

class QnDbEntity;
class QnDbFiler;
class QnDbObject;
class QnDbVybFiler;
class QnGsModel;
class QnGsUtils;
class VyDbBlockTable;
class VyDbDatabase;
class VyDbDatabaseReactor;
class VyDbLayerTable;
class VyDbMaterialTextureTable;
class VyDbSymbolTable;
class VyDbTextureTable;

class ORVANDELIX_API VyDbImpDatabase {
public:
    using EntityList = VyDbPendingList<QnDbEntity>;
    using ObjectList = VyDbPendingList<QnDbObject>;

    static constexpr size_t kFileNameChars = 511; // without the terminator

    explicit VyDbImpDatabase(VyDbDatabase* owner);
    virtual ~VyDbImpDatabase();
    VyDbImpDatabase(const VyDbImpDatabase&) = delete;
    VyDbImpDatabase& operator=(const VyDbImpDatabase&) = delete;

    VyDbDatabase* owner() const { return m_owner; }

    // ---- building -----------------------------------------------------------
    // Creates the missing tables (block, layer, texture, material-texture)
    // and the named-objects dictionary, each with the next id.
    void createTables();
    // "*Model3D" in the block table and the layer "0" (the current layer).
    void createDefaultRecords();
    // Deletes tables, dictionary and every object they own; empties the
    // lists; restarts the ids. With a cached graphics model the tables and
    // default records are built again.
    void resetmodel();

    // ---- ids ----------------------------------------------------------------
    int32_t incIdCount() { return ++m_idCounter; }
    int32_t idCounter() const { return m_idCounter; }
    void setIdCounter(int32_t value) { m_idCounter = value; }
    // Gives the object the next id (number and pointer) and this database.
    void assignNewId(QnDbObject* object);

    // ---- pending lists ------------------------------------------------------
    // 0 when entered, 10 when the id number is already there (nothing changes).
    Ncad::ErrorStatus addPendingAddedEntity(QnDbEntity* entity);
    Ncad::ErrorStatus addPendingModifiedEntity(QnDbEntity* entity);
    Ncad::ErrorStatus addPendingAddedObject(QnDbObject* object);
    Ncad::ErrorStatus addPendingModifiedObject(QnDbObject* object);
    EntityList& pendingAddedEntities() { return m_addedEntities; }
    EntityList& pendingModifiedEntities() { return m_modifiedEntities; }
    ObjectList& pendingAddedObjects() { return m_addedObjects; }
    ObjectList& pendingModifiedObjects() { return m_modifiedObjects; }
    bool hasPending() const;
    // Drops the entity from the two entity lists and from the collected
    // model-space entities (an entity that leaves this database).
    void forgetEntity(const QnDbEntity* entity);

    // ---- notifications ------------------------------------------------------
    void notifyObjectAppended(const QnDbObject* object);
    void notifyObjectModified(const QnDbObject* object);
    void notifyObjectErased(const QnDbObject* object, int erased);
    void addReactor(VyDbDatabaseReactor* reactor);
    void removeReactor(VyDbDatabaseReactor* reactor);
    const WqArray<VyDbDatabaseReactor*>& reactors() const { return m_reactors; }

    // ---- hand-over ----------------------------------------------------------
    void announceAdded();
    // Each list goes to the graphics model as a vector of its objects in
    // ascending id order, which the model processes and empties; what it
    // leaves in the vector is listed again. An object entered while the
    // model works (closing a handed object for write) is pending afterwards.
    void passPendingLists();
    // Model entities: every entity of every live block record, table order.
    void collectEntities();
    WqArray<QnDbEntity*>& modelEntities() { return m_entities; }

    // ---- tables -------------------------------------------------------------
    VyDbBlockTable* blockTable() const { return m_blockTable; }
    VyDbLayerTable* layerTable() const { return m_layerTable; }
    VyDbTextureTable* textureTable() const { return m_textureTable; }
    VyDbMaterialTextureTable* materialTextureTable() const { return m_materialTable; }
    QnDbObject* namedObjectsDictionary() const { return m_dictionary; }

    DbObjectId& currentLayer() { return m_clayer; }
    DbObjectId& mainLight() { return m_mainLight; }
    DbObjectId& suppLight() { return m_suppLight; }
    DbObjectId& backLight() { return m_backLight; }
    QnDbExtents& extents() { return m_extents; }

    // ---- graphics binding ---------------------------------------------------
    std::map<CString, QnGsModel*>& viewModels() { return m_viewModels; }
    CString& curViewName() { return m_curViewName; }
    QnGsModel* gsModel() const;
    QnGsModel* cachedModel() const { return m_cachedModel; }
    void forgetCachedModel(const QnGsModel* model)
    {
        if (m_cachedModel == model)
            m_cachedModel = nullptr;
    }
    QnGsUtils* gsUtils() const { return m_gsUtils; }
    void setGsUtils(QnGsUtils* utils) { m_gsUtils = utils; }

    // ---- file state ---------------------------------------------------------
    const wchar_t* fileName() const { return m_fileName.c_str(); }
    // Keeps at most 511 characters.
    // False (name unchanged) for a name longer than kFileNameChars.
    bool setFileName(const wchar_t* name);
    bool compressFlag() const { return m_compress; }
    void setCompressFlag(bool value) { m_compress = value; }
    uint64_t objectCount() const { return m_objectCount; }
    void setObjectCount(uint64_t value) { m_objectCount = value; }

    // ---- object-database file ---------------------------------------------
    // Writes the file under the stored name: a temporary file beside it takes
    // the target's place only when everything was written. 0, or the status
    // of what failed (eInvalidInput without a name, eFileWriteFailed when the
    // file cannot be created or written); the target is then as it was.
    Ncad::ErrorStatus writeVybFile();
    // Reads a file into this record, which must be fresh (new tables and
    // dictionary, nothing else). The caller (VyDbDatabase::readFile) keeps its
    // old content until this answers 0 and discards this record otherwise.
    // The insert flag is not supported here (eNotImplemented).
    Ncad::ErrorStatus readVybFile(const wchar_t* name, bool insert);
    Ncad::ErrorStatus writeTables(QnDbFiler* filer);
    Ncad::ErrorStatus readTables(QnDbFiler* filer);
    Ncad::ErrorStatus writeEntities(QnDbFiler* filer);
    Ncad::ErrorStatus readEntity(QnDbFiler* filer);
    Ncad::ErrorStatus writeHeaderVars(QnDbFiler* filer);
    Ncad::ErrorStatus readHeaderVars(QnDbFiler* filer);
    Ncad::ErrorStatus recomputeExtents();
    QnDbVybFiler* fileFiler();

    // ---- configuration file ---------------------------------------------------
    // Tables, dictionary and header variables without any entity, written
    // like the object-database file (a temporary file takes the target's
    // place only when everything was written): 0, 3 without a path,
    // eFileWriteFailed when it cannot be created or written.
    Ncad::ErrorStatus writeConfigFile(const wchar_t* path);
    // Reads a configuration file into this record, which must be fresh (see
    // readVybFile). 3 when the file cannot be opened or is no configuration
    // file; the filer's status for a damaged one.
    Ncad::ErrorStatus readConfigFile(const wchar_t* path);
    // The same from a file already opened for reading (left open).
    Ncad::ErrorStatus readConfigFrom(FILE* file);

    // The camera of the file's header record (position, target, up vector,
    // pivot point); false when the file holds none.
    bool storedCamera(QnGePoint camera[4]) const;
    // Puts the stored camera on the current document's first view; false
    // when there is no camera or no view.
    bool applyStoredCamera() const;

    // Binds the ids of the tables, the dictionary and the lights read.
    void relinkAfterRead();

    // Reads one object record. Answers 0 with the entity read (its database
    // set to owner), 0 with null when the record was passed over (class not
    // registered or no entity) or refused by its object (then *refused holds
    // the object's status); any other status leaves the file out of step.
    static Ncad::ErrorStatus readEntityRecord(QnDbVybFiler& filer, bool compressed,
                                              VyDbDatabase* owner, QnDbEntity*& entity,
                                              Ncad::ErrorStatus* refused = nullptr);

    // The graphics binding (view models, view name, utilities, cached model)
    // copied from another record; reactors are not.
    void copyBindingFrom(const VyDbImpDatabase& other);
    // Takes over the other record's reactors (it is left with none).
    void takeReactorsFrom(VyDbImpDatabase& other);

    // Enters an entity read from a file into this database: pending added
    // entities, references bound, listed by its block record (by model space
    // when its owner is no block record here). Without model space the
    // entity is deleted: Ncad::eKeyNotFound.
    Ncad::ErrorStatus adoptReadEntity(QnDbEntity* entity);

private:
    void clearContent();
    Ncad::ErrorStatus readVer02(QnDbVybFiler& filer);
    Ncad::ErrorStatus readVer01(QnDbVybFiler& filer);
    Ncad::ErrorStatus readOneRecord(QnDbVybFiler& filer);
    // The configuration files and slices an entity cache index lists.
    Ncad::ErrorStatus readIndexSet(const wchar_t* name);

    WqArray<QnDbEntity*> m_entities;
    EntityList m_addedEntities;
    EntityList m_modifiedEntities;
    ObjectList m_addedObjects;
    ObjectList m_modifiedObjects;
    WqArray<VyDbDatabaseReactor*> m_reactors;
    std::map<CString, QnGsModel*> m_viewModels;
    QnGsUtils* m_gsUtils = nullptr;
    std::wstring m_fileName;
    QnDbExtents m_extents;
    QnGsModel* m_cachedModel = nullptr;
    VyDbBlockTable* m_blockTable = nullptr;
    VyDbLayerTable* m_layerTable = nullptr;
    QnDbObject* m_dictionary = nullptr;
    DbObjectId m_clayer;
    VyDbTextureTable* m_textureTable = nullptr;
    VyDbMaterialTextureTable* m_materialTable = nullptr;
    VyDbDatabase* m_owner = nullptr;
    CString m_curViewName;
    bool m_compress = false;
    int32_t m_idCounter = 0;
    uint64_t m_objectCount = 0;
    DbObjectId m_mainLight;
    DbObjectId m_suppLight;
    DbObjectId m_backLight;
    QnDbVybFiler* m_filer = nullptr;
    bool m_hasCamera = false;
    QnGePoint m_camera[4];
};
