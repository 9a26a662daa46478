#pragma once
// VyDbDatabase: the object database of one model.
//
// Owns the symbol tables (block, layer, texture, material-texture), the
// named-objects dictionary and, through the model-space record "*Model3D",
// every entity. Hands out object ids from one counter, keeps the current
// layer, the lights, the extents and the file name, notifies its reactors
// and records which objects were added or modified since the graphics side
// last looked (the four pending lists). All state lives in the
// implementation record VyDbImpDatabase.
#include <cstdint>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnGePoint.h"
#include "VyHeapOperators.h"
#include "VyRxObject.h"
#include "WqArray.h"
#include "WqDb.h"
#include "vyplat/CString.h"

class QnDbEntity;
class QnDbObject;
class QnGsModel;
class QnGsUtils;
class VyDbBlockTable;
class VyDbBlockTableRecordIterator;
class VyDbDatabaseReactor;
class VyDbDictionary;
class VyDbImpDatabase;
class VyDbLayerTable;
class VyDbMaterialTextureTable;
class VyDbSymbolTable;
class VyDbTextureTable;
class VyOctavel;

class ORVANDELIX_API VyDbDatabase : public VyRxObject, public VyHeapOperators {
public:
    VYRX_DECLARE_MEMBERS(VyDbDatabase);

    // Creates the tables and the dictionary, and with buildDefaultRecords
    // also "*Model3D" and the layer "0". The second flag has no effect.
    explicit VyDbDatabase(bool buildDefaultRecords = true, bool noDocument = false);
    ~VyDbDatabase() override;
    VyDbDatabase(const VyDbDatabase&) = delete;
    VyDbDatabase& operator=(const VyDbDatabase&) = delete;

    VyDbImpDatabase* ImpDb() const { return m_imp; }

    // ---- tables (handing out only stores the mode) --------------------------
    Ncad::ErrorStatus getBlockTable(VyDbBlockTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getBlockTable(VyDbSymbolTable*& table, WqDb::OpenMode mode);
    // The mode is not stored.
    Ncad::ErrorStatus getSymbolTable(VyDbBlockTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getLayerTable(VyDbLayerTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getLayerTable(VyDbSymbolTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getSymbolTable(VyDbLayerTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getSymbolTable(VyDbTextureTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getSymbolTable(VyDbMaterialTextureTable*& table, WqDb::OpenMode mode);
    // The texture and material-texture tables as symbol tables.
    Ncad::ErrorStatus getTextureSymbolTable(VyDbSymbolTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getMaterialTextureSymbolTable(VyDbSymbolTable*& table, WqDb::OpenMode mode);
    Ncad::ErrorStatus getNamedObjectsDictionary(VyDbDictionary*& dict, WqDb::OpenMode mode);
    Ncad::ErrorStatus getOctavel(VyOctavel*& octavel, WqDb::OpenMode mode);
    void setOctavel(VyOctavel* octavel) { m_octavel = octavel; }

    // ---- entities and objects -----------------------------------------------
    // Appends to model space and closes the entity. Answers 0, also when
    // nothing could be appended (no or erased model space).
    Ncad::ErrorStatus addWqDbEntity(DbObjectId& id, QnDbEntity* entity);
    Ncad::ErrorStatus addWqDbEntity(QnDbEntity* entity);
    Ncad::ErrorStatus addWqDbEntity(DbObjectId& id, QnDbEntity* entity, DbObjectId& owner);
    Ncad::ErrorStatus addWqDbEntity(QnDbEntity* entity, DbObjectId& owner);
    Ncad::ErrorStatus addWqDbObject(DbObjectId&, QnDbObject*) { return Ncad::eOk; }
    Ncad::ErrorStatus addWqDbObject(QnDbObject*) { return Ncad::eOk; }
    int32_t incIdCount();
    int approxNumObjects() const;
    Ncad::ErrorStatus newEntityIterator(VyDbBlockTableRecordIterator*& it, bool = true,
                                        bool skipErased = true);
    // Adopts entities read into this database: 3 for an empty array.
    Ncad::ErrorStatus relevance(WqArray<QnDbEntity*>& entities);
    void forceAdditionArr(QnDbEntity* entity);
    void db2model(QnDbEntity* entity);
    void db2model();
    Ncad::ErrorStatus ClearArray();

    // ---- current layer, lights, extents --------------------------------------
    DbObjectId clayer() const;
    Ncad::ErrorStatus setClayer(DbObjectId id);
    bool SetMainLight(DbObjectId& id);
    bool SetSuppLight(DbObjectId& id);
    bool SetBackLight(DbObjectId& id);
    DbObjectId getMainLight() const;
    DbObjectId getSuppLight() const;
    DbObjectId getBackLight() const;
    QnGePoint extmin() const;
    QnGePoint extmax() const;
    Ncad::ErrorStatus setExtmin(const QnGePoint& point);
    Ncad::ErrorStatus setExtmax(const QnGePoint& point);
    Ncad::ErrorStatus updateExt(bool = true);

    // ---- graphics binding ---------------------------------------------------
    CString& getCurViewName() const;
    // Trims and upper-cases the caller's string, then stores it.
    void setCurViewName(CString& name);
    void setGsModel(QnGsModel* model);
    // Forgets the model under every view name (a model about to be deleted).
    void removeGsModel(QnGsModel* model);
    QnGsModel* gsModel() const;
    void setGsUtil(QnGsUtils* utils);
    QnGsUtils* gsUtil() const;

    // ---- reactors -------------------------------------------------------------
    void addReactor(VyDbDatabaseReactor* reactor) const;
    void removeReactor(VyDbDatabaseReactor* reactor) const;

    // ---- object-database file -------------------------------------------------
    // Writes the file under the stored name. A temporary file beside it takes
    // the target's place only when everything was written: 0, else the status
    // of what failed (eInvalidInput without a name, eFileWriteFailed when the
    // file cannot be created or written), and the target is as it was.
    Ncad::ErrorStatus save();
    // A non-empty path replaces the stored name, then as save().
    Ncad::ErrorStatus saveAs(const wchar_t* path);
    // Reads the file as the whole model and hands the entities read to the
    // graphics model (db2model). The file is read into fresh tables first;
    // only when it reads whole does it replace the content (reactors and the
    // graphics binding stay, the reactors then hear of each entity appended).
    // Any failure answers its status and leaves the database as it was.
    // An entity cache index file (VyDbDatahttp.h) reads the configuration
    // and slice files it lists, all of which must read whole.
    // With insert, the file is read whole into a database of its own and its
    // entities are then appended to this one (tables, dictionary, lights and
    // extents stay); a file that does not read leaves this database as it
    // was. The other arguments have no effect.
    Ncad::ErrorStatus readFile(const wchar_t* path, bool insert = false, int = 32, bool = false,
                               const wchar_t* = nullptr);
    // Reads the file as the whole model, like readFile(path) (fresh tables
    // first, the content replaced only when the file reads whole, the
    // entities handed to the graphics model), but leaves the path manager's
    // database path as it was. The open mode and the other arguments have no
    // effect.
    Ncad::ErrorStatus readFile(const wchar_t* path, WqDb::OpenMode mode, bool = false,
                               const wchar_t* = nullptr);

    // ---- configuration file ---------------------------------------------------
    // The tables, dictionary and header variables without any entity, written
    // like save() (the target is kept when anything fails): 0, 3 without a
    // path, eFileWriteFailed. The stored file name does not change.
    Ncad::ErrorStatus SaveConFigFile(const wchar_t* path);
    // Reads a configuration file as the whole model, like readFile: the old
    // content stays unless the file reads whole. 3 when the file cannot be
    // opened or is no configuration file, else the status of what failed.
    Ncad::ErrorStatus ReadConFigFile(const wchar_t* path);

    // ---- file name ------------------------------------------------------------
    const wchar_t* originalFileName() const;
    bool getFileFlags() const;

private:
    Ncad::ErrorStatus insertFile(const wchar_t* path);
    // Reads into a fresh implementation record and puts it in place of the
    // old one only when the reader answers 0.
    Ncad::ErrorStatus readIntoFresh(Ncad::ErrorStatus (*reader)(VyDbImpDatabase*, const wchar_t*),
                                    const wchar_t* path);

    VyDbImpDatabase* m_imp = nullptr;
    VyOctavel* m_octavel = nullptr;
};
