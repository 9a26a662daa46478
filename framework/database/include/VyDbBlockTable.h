#pragma once
// The block table and its records. Entities live in block-table records; the
// model space is the record named "*Model3D". A record owns its entities:
// it gives each new entity its id and owner, keeps them in order, deletes
// them with itself and resolves entity ids read from a file.
#include <cstdint>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnGePoint.h"
#include "VyDbSymbolTable.h"

class QnDbEntity;
class VyGiDrawableTraits;
class VyDbBlockTableRecordIterator;

class ORVANDELIX_API VyDbBlockTableRecord : public VyDbSymbolTableRecord {
public:
    VYRX_DECLARE_MEMBERS(VyDbBlockTableRecord);

    enum BlockScaling : int32_t {
        kAny = 0,
        kUniform = 1,
    };

    static constexpr int kPathUnits = 128; // terminator included

    VyDbBlockTableRecord();
    // Deletes every entity of the list.
    ~VyDbBlockTableRecord() override;

    void setGsNode(QnGsNode* node) override;
    QnGsNode* gsNode() const override;
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    QnGiDrawable* drawable() override;
    // relevance() of every entity of the list; 0.
    Ncad::ErrorStatus relevance() override;

    // Writes nothing; answers the filer's status.
    virtual Ncad::ErrorStatus dwgOutFields(QnDbFiler* filer);
    // Does nothing.
    virtual void ClearArrayNoFree();

    // 0, or 124 when the record belongs to no database.
    Ncad::ErrorStatus appendDbEntity(QnDbEntity* entity);
    Ncad::ErrorStatus appendDbEntity(DbObjectId& id, QnDbEntity* entity);
    // Takes every listing of the entity out of the list without deleting
    // it; false when it was not listed.
    bool detachDbEntity(const QnDbEntity* entity);
    Ncad::ErrorStatus newIterator(VyDbBlockTableRecordIterator*& it, bool = true,
                                  bool skipErased = true) const;
    Ncad::ErrorStatus GetEntArr(WqArray<QnDbEntity*>& entities) const;
    const WqArray<QnDbEntity*>& entities() const { return m_entities; }
    // Resolves an id that carries only a number; true when resolved.
    bool relevanceEntity(DbObjectId& id);

    QnGePoint origin() const { return m_origin; }
    Ncad::ErrorStatus setOrigin(const QnGePoint& origin)
    {
        m_origin = origin;
        return Ncad::eOk;
    }
    DbObjectId getLayoutId() const { return m_layoutId; }
    Ncad::ErrorStatus setLayoutId(const DbObjectId& id)
    {
        m_layoutId = id;
        return Ncad::eOk;
    }
    bool isUnloaded() const { return m_unloaded; }
    Ncad::ErrorStatus setIsUnloaded(bool value)
    {
        m_unloaded = value;
        return Ncad::eOk;
    }
    BlockScaling blockScaling() const { return m_scaling; }
    Ncad::ErrorStatus setBlockScaling(BlockScaling value)
    {
        m_scaling = value;
        return Ncad::eOk;
    }
    bool explodable() const { return m_explodable; }
    Ncad::ErrorStatus setExplodable(bool value)
    {
        m_explodable = value;
        return Ncad::eOk;
    }
    WqDb::UnitsValue blockInsertUnits() const { return m_units; }
    Ncad::ErrorStatus setBlockInsertUnits(WqDb::UnitsValue value)
    {
        m_units = value;
        return Ncad::eOk;
    }
    // Keeps at most 127 characters.
    Ncad::ErrorStatus setPathName(const wchar_t* text);
    // Copies the path name into the caller's buffer (at least 128 units).
    Ncad::ErrorStatus pathName(wchar_t*& text) const;
    Ncad::ErrorStatus pathName(const wchar_t*&) const { return Ncad::eOk; }
    Ncad::ErrorStatus comments(const wchar_t*&) const { return Ncad::eOk; }
    Ncad::ErrorStatus comments(wchar_t*&) const { return Ncad::eOk; }
    Ncad::ErrorStatus setComments(const wchar_t*) { return Ncad::eOk; }
    Ncad::ErrorStatus setPreviewIcon(const WqArray<unsigned char>&) { return Ncad::eOk; }
    Ncad::ErrorStatus getPreviewIcon(WqArray<unsigned char>&) const { return Ncad::eOk; }
    Ncad::ErrorStatus addAnnoScalestoBlkRefs(bool) { return Ncad::eOk; }
    Ncad::ErrorStatus postProcessAnnotativeBTR(int&, bool, bool) { return Ncad::eOk; }
    bool hasPreviewIcon() const { return false; }
    bool isLayout() const { return false; }
    bool isFromOverlayReference() const { return false; }
    bool isFromExternalReference() const { return false; }
    bool isAnonymous() const { return false; }
    VyDbDatabase* xrefDatabase(bool) const { return nullptr; }
    int worldDraw(QnGiWorldDraw*) { return 1; }
    Ncad::ErrorStatus setAttributes(VyGiDrawableTraits*) { return Ncad::eOk; }

private:
    // Entity records carried inside the oldest record version.
    Ncad::ErrorStatus readInlineEntities(QnDbFiler* filer);
    Ncad::ErrorStatus readSizedEntities(QnDbFiler* filer);
    // Appends to the list, noting whether the ids stay ascending.
    void listEntity(QnDbEntity* entity);

    QnGePoint m_origin;
    DbObjectId m_layoutId;
    bool m_unloaded = false;
    BlockScaling m_scaling = kAny;
    bool m_explodable = false;
    WqDb::UnitsValue m_units = WqDb::kUnitsDefault;
    WqArray<QnDbEntity*> m_entities;
    wchar_t m_pathName[kPathUnits] = {};
    // False once an entity arrives out of ascending id order; the id search
    // then walks the list instead of halving it.
    bool m_idsAscending = true;
};

class ORVANDELIX_API VyDbBlockTableIterator {
public:
    virtual ~VyDbBlockTableIterator();

    void start(bool first = true, bool skip = true) { m_it.start(first, skip); }
    void step(bool forward = true, bool skip = true) { m_it.step(forward, skip); }
    bool done() const { return m_it.done(); }
    Ncad::ErrorStatus seekto(int i) { return m_it.seekto(i); }
    int Index() const { return m_it.Index(); }
    int length() const { return m_it.length(); }

    // 76 outside the snapshot.
    Ncad::ErrorStatus getRecord(VyDbBlockTableRecord*& record, WqDb::OpenMode mode, bool = false);
    Ncad::ErrorStatus getRecordId(DbObjectId& id) const { return m_it.getRecordId(id); }
    Ncad::ErrorStatus seek(const VyDbBlockTableRecord* record) { return m_it.seek(record); }
    Ncad::ErrorStatus seek(DbObjectId id) { return m_it.seek(id); }

protected:
    VyDbBlockTableIterator() = default;
    friend class VyDbBlockTable;

    VyDbSymbolTableIterator m_it;
};

class ORVANDELIX_API VyDbBlockTableRecordIterator : public VyDbIterator {
public:
    VyDbBlockTableRecordIterator();
    VyDbBlockTableRecordIterator(const VyDbBlockTableRecordIterator& other);
    VyDbBlockTableRecordIterator& operator=(const VyDbBlockTableRecordIterator& other);
    virtual ~VyDbBlockTableRecordIterator();

    void init(const WqArray<QnDbEntity*>& entities, bool = true, bool skipErased = true);
    // 24 outside the snapshot.
    Ncad::ErrorStatus getEntity(QnDbEntity*& entity, WqDb::OpenMode mode, bool = false);
    Ncad::ErrorStatus getEntityId(DbObjectId& id) const;
    // 0, or 93 when the entity is not in the snapshot (the index is then -1).
    Ncad::ErrorStatus seek(const QnDbEntity* entity);
    Ncad::ErrorStatus seek(const DbObjectId& id);
    // The entity `ahead` places after the current one (0 the current one),
    // not opened; null outside the snapshot.
    QnDbEntity* peek(int ahead) const;

private:
    WqArray<QnDbEntity*> m_snapshot;
};

class ORVANDELIX_API VyDbBlockTable : public VyDbSymbolTable {
public:
    VYRX_DECLARE_MEMBERS(VyDbBlockTable);

    VyDbBlockTable();
    ~VyDbBlockTable() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    Ncad::ErrorStatus relevance() override;
    // The block table keeps its record list.
    void ClearArrayNoFree() override;
    Ncad::ErrorStatus relevance(DbObjectId& id) override;
    // Resolves an entity id through every record; answers 0.
    virtual Ncad::ErrorStatus relevanceEntity(DbObjectId& id);

    Ncad::ErrorStatus getAt(const wchar_t* name, VyDbBlockTableRecord*& record, WqDb::OpenMode mode,
                            bool openErased = false);
    Ncad::ErrorStatus getAt(const wchar_t* name, DbObjectId& id, bool openErased = false)
    {
        return VyDbSymbolTable::getAt(name, id, openErased);
    }
    Ncad::ErrorStatus add(VyDbBlockTableRecord* record) { return VyDbSymbolTable::add(record); }
    Ncad::ErrorStatus add(DbObjectId& id, VyDbBlockTableRecord* record)
    {
        return VyDbSymbolTable::add(id, record);
    }
    Ncad::ErrorStatus newIterator(VyDbBlockTableIterator*& it, bool = true,
                                  bool skipErased = true) const;
};
