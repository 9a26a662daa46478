#pragma once
// The texture table and the material-texture table with their records and
// iterators.
//
// A texture record owns one image (QnImage) and the texture coordinates of
// its four corners; the texture table never holds two records with the same
// image (same object or same file name, compared case-sensitively). A
// material-texture record owns an ordered list of texture units, each naming
// a texture record by id, and a few material modes. Both tables are symbol
// tables: records are found by name regardless of case.
#include <cstdint>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbTextureTypes.h"
#include "VyDbSymbolTable.h"
#include "WqArray.h"
#include "WqDb.h"

class QnDbTextureUnit;
class QnImage;
class VyDbTextureTable;
class VyDbMaterialTextureTable;

// ---- records ------------------------------------------------------------------

class ORVANDELIX_API VyDbTextureTableRecord : public VyDbSymbolTableRecord {
public:
    VYRX_DECLARE_MEMBERS(VyDbTextureTableRecord);

    static constexpr int16_t kStreamVersion = 1;

    VyDbTextureTableRecord();
    // The number has no effect.
    explicit VyDbTextureTableRecord(int number);
    ~VyDbTextureTableRecord() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    const textureCoord& TextureCoord() const { return m_texCoord; }
    void TextureCoord(const textureCoord& value) { m_texCoord = value; }
    // Takes the image over (the one held before is deleted); 1.
    int setImage(QnImage* image);
    QnImage* getImage() const { return m_image; }
    QnImage* LoadTexResource() const { return m_image; }
    // Takes a copy of the image (QnImage::CopyImage); 0 for null, else 1.
    int CopyImage(QnImage* image);
    int ReleaseTexResource() { return 1; }
    // The image's path, or null without an image.
    const wchar_t* LoadImageCatalog() const;
    void LoadImageCatalog(const wchar_t* path);
    // Whether the record holds this image object or one of the same file name.
    bool IsCheckSame(QnImage* image) const;
    bool hasImage() const { return m_hasImage; }
    bool auxFlag() const { return m_auxFlag; }
    int32_t auxNumber() const { return m_auxNumber; }
    Ncad::ErrorStatus close() { return subClose(); }

protected:
    void InitData(int);
    void ReleaseData();

private:
    friend class VyDbTextureTable;
    // Gives the image back without deleting it.
    QnImage* detachImage();

    textureCoord m_texCoord;
    bool m_hasImage = false;
    QnImage* m_image = nullptr;
    bool m_auxFlag = false;
    int32_t m_auxNumber = 0;
    TextureRWTool* m_rwTool = nullptr;
};

class VyDbMaterialTextureTableRecordIterator;

class ORVANDELIX_API VyDbMaterialTextureTableRecord : public VyDbSymbolTableRecord {
public:
    VYRX_DECLARE_MEMBERS(VyDbMaterialTextureTableRecord);

    static constexpr int16_t kStreamVersion = 2;
    // Largest unit count accepted from a stream.
    static constexpr int32_t kMaxStreamUnits = 0xFFFF;

    VyDbMaterialTextureTableRecord();
    ~VyDbMaterialTextureTableRecord() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    // Binds every unit to the record's database and lets it bind its
    // texture record id; 0.
    Ncad::ErrorStatus relevance() override;

    MultiTextureMode MultiTexture() const { return m_multiTexture; }
    void MultiTexture(MultiTextureMode value) { m_multiTexture = value; }
    LodMode Lod() const { return m_lod; }
    void Lod(LodMode value) { m_lod = value; }
    MacroscopicMode Macroscopic() const { return m_macroscopic; }
    void Macroscopic(MacroscopicMode value) { m_macroscopic = value; }
    TextureFaceType TextureFace() const { return m_textureFace; }
    void TextureFace(TextureFaceType value) { m_textureFace = value; }
    TriMeshType TriMeshTyp() const { return m_triMeshType; }
    void TriMeshTyp(TriMeshType value) { m_triMeshType = value; }
    ProceduralModelType GetProceduralModel() const { return m_proceduralModel; }

    int GetTextureUnitNumber() const { return m_unitNumber; }
    // Null outside 0 .. unitNumber-1.
    QnDbTextureUnit* getTextureUnit(int index) const;
    // 124 (nothing changed) when the record has no database; else the unit
    // is bound, owned by the record, given an id and appended, 0.
    Ncad::ErrorStatus appendDbTextureUnit(QnDbTextureUnit* unit);
    Ncad::ErrorStatus appendDbTextureUnit(DbObjectId& id, QnDbTextureUnit* unit);
    // Six units, one per box face, in the given order; the record becomes a box.
    bool addTextureUnit_Box(QnDbTextureUnit* u1, QnDbTextureUnit* u2, QnDbTextureUnit* u3,
                            QnDbTextureUnit* u4, QnDbTextureUnit* u5, QnDbTextureUnit* u6);
    // Takes the unit out of the list without deleting it; false when absent.
    bool removeTextureUnit(QnDbTextureUnit* unit);
    Ncad::ErrorStatus newIterator(VyDbMaterialTextureTableRecordIterator*& it, bool = true,
                                  bool = true) const;
    const WqArray<QnDbTextureUnit*>& units() const { return m_units; }

protected:
    void SetProceduralModel(ProceduralModelType value) { m_proceduralModel = value; }
    void GetDataLength() { m_unitNumber = m_units.length(); }
    void InitData();
    void ReleaseData();

private:
    MultiTextureMode m_multiTexture = MultiTextureMode(0);
    LodMode m_lod = LodMode(0);
    MacroscopicMode m_macroscopic = MacroscopicMode(0);
    ProceduralModelType m_proceduralModel = kProceduralNone;
    TextureFaceType m_textureFace = TextureFaceType(3);
    TriMeshType m_triMeshType = TriMeshType(0);
    WqArray<QnDbTextureUnit*> m_units;
    int32_t m_unitNumber = 0;
};

// ---- iterators -----------------------------------------------------------------

class ORVANDELIX_API VyDbTextureTableIterator {
public:
    virtual ~VyDbTextureTableIterator();

    void start(bool first = true, bool skip = true) { m_it.start(first, skip); }
    void step(bool forward = true, bool skip = true) { m_it.step(forward, skip); }
    bool done() const { return m_it.done(); }
    Ncad::ErrorStatus seekto(int i) { return m_it.seekto(i); }
    int Index() const { return m_it.Index(); }
    int length() const { return m_it.length(); }

    // 76 outside the snapshot.
    Ncad::ErrorStatus getRecord(VyDbTextureTableRecord*& record, WqDb::OpenMode mode, bool = false);
    Ncad::ErrorStatus getRecordId(DbObjectId& id) const { return m_it.getRecordId(id); }
    // 128 (position -1) when absent.
    Ncad::ErrorStatus seek(const VyDbTextureTableRecord* record) { return m_it.seek(record); }
    Ncad::ErrorStatus seek(DbObjectId id) { return m_it.seek(id); }
    // From the first record: the first one holding the same image; each
    // record visited is put in read mode.
    bool IsCheckSame(QnImage* image, DbObjectId& id);

protected:
    VyDbTextureTableIterator() = default;
    friend class VyDbTextureTable;

    VyDbSymbolTableIterator m_it;
};

class ORVANDELIX_API VyDbMaterialTextureTableIterator {
public:
    virtual ~VyDbMaterialTextureTableIterator();

    void start(bool first = true, bool skip = true) { m_it.start(first, skip); }
    void step(bool forward = true, bool skip = true) { m_it.step(forward, skip); }
    bool done() const { return m_it.done(); }
    Ncad::ErrorStatus seekto(int i) { return m_it.seekto(i); }
    int Index() const { return m_it.Index(); }
    int length() const { return m_it.length(); }

    // 76 outside the snapshot; null for a record of another class.
    Ncad::ErrorStatus getRecord(VyDbMaterialTextureTableRecord*& record, WqDb::OpenMode mode,
                                bool = false);
    Ncad::ErrorStatus getRecordId(DbObjectId& id) const { return m_it.getRecordId(id); }
    Ncad::ErrorStatus seek(const VyDbMaterialTextureTableRecord* record)
    {
        return m_it.seek(record);
    }
    Ncad::ErrorStatus seek(DbObjectId id) { return m_it.seek(id); }

protected:
    VyDbMaterialTextureTableIterator() = default;
    friend class VyDbMaterialTextureTable;

    VyDbSymbolTableIterator m_it;
};

// Over a copy of a material-texture record's unit list.
class ORVANDELIX_API VyDbMaterialTextureTableRecordIterator : public VyDbIterator {
public:
    virtual ~VyDbMaterialTextureTableRecordIterator();

    // 24 outside the list.
    Ncad::ErrorStatus getTextureUnit(QnDbTextureUnit*& unit, WqDb::OpenMode mode, bool = false);
    Ncad::ErrorStatus getTextureUnitId(DbObjectId& id) const;
    // 93 (position -1) when absent.
    Ncad::ErrorStatus seek(const QnDbTextureUnit* unit);
    Ncad::ErrorStatus seek(const DbObjectId& id);

protected:
    VyDbMaterialTextureTableRecordIterator() = default;
    friend class VyDbMaterialTextureTableRecord;
    void init(const WqArray<QnDbTextureUnit*>& units);

private:
    WqArray<QnDbTextureUnit*> m_snapshot;
};

// ---- tables ---------------------------------------------------------------------

class ORVANDELIX_API VyDbTextureTable : public VyDbSymbolTable {
public:
    VYRX_DECLARE_MEMBERS(VyDbTextureTable);

    static constexpr int16_t kStreamVersion = 1;

    VyDbTextureTable();
    ~VyDbTextureTable() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    Ncad::ErrorStatus relevance() override;
    using VyDbSymbolTable::relevance;

    // 362 when the table holds the record's image, else the symbol table's add.
    Ncad::ErrorStatus add(VyDbTextureTableRecord* record);
    // 362 with id naming the record that holds the image; otherwise the
    // record is added, id names it and the answer is 0.
    Ncad::ErrorStatus add(DbObjectId& id, VyDbTextureTableRecord* record);
    // Adds the image as a new record named "<file name>_TextureTableRecord".
    // 53 for null. 362 when the image is there already: the caller's image is
    // deleted and image then points at the held one. Any other refusal
    // leaves the image with the caller.
    Ncad::ErrorStatus add(QnImage*& image, DbObjectId& id);
    Ncad::ErrorStatus newIterator(VyDbTextureTableIterator*& it, bool = true,
                                  bool skipErased = true) const;
    bool has(DbObjectId id) const { return VyDbSymbolTable::has(id); }
    bool has(const wchar_t* name) const { return VyDbSymbolTable::has(name); }
    Ncad::ErrorStatus getAt(const wchar_t* name, VyDbTextureTableRecord*& record,
                            WqDb::OpenMode mode, bool openErased = false);
    Ncad::ErrorStatus getAt(const wchar_t* name, DbObjectId& id, bool openErased = false)
    {
        return VyDbSymbolTable::getAt(name, id, openErased);
    }

protected:
    friend class QnDbTextureUnit;
    bool IsCheckSame(VyDbTextureTableRecord* record);
    bool IsCheckSame(VyDbTextureTableRecord* record, DbObjectId& id);
    bool release(VyDbTextureTableRecord* record);
};

class ORVANDELIX_API VyDbMaterialTextureTable : public VyDbSymbolTable {
public:
    VYRX_DECLARE_MEMBERS(VyDbMaterialTextureTable);

    static constexpr int16_t kStreamVersion = 1;

    VyDbMaterialTextureTable();
    ~VyDbMaterialTextureTable() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    // Re-binds every material-texture record; 0.
    Ncad::ErrorStatus relevance() override;
    Ncad::ErrorStatus relevance(DbObjectId& id) override;

    Ncad::ErrorStatus add(VyDbMaterialTextureTableRecord* record)
    {
        return VyDbSymbolTable::add(record);
    }
    // The record is added and id names it; the answer is 0.
    Ncad::ErrorStatus add(DbObjectId& id, VyDbMaterialTextureTableRecord* record);
    Ncad::ErrorStatus newIterator(VyDbMaterialTextureTableIterator*& it, bool = true,
                                  bool skipErased = true) const;
    bool has(DbObjectId id) const { return VyDbSymbolTable::has(id); }
    bool has(const wchar_t* name) const { return VyDbSymbolTable::has(name); }
    Ncad::ErrorStatus getAt(const wchar_t* name, VyDbMaterialTextureTableRecord*& record,
                            WqDb::OpenMode mode, bool openErased = false);
    Ncad::ErrorStatus getAt(const wchar_t* name, DbObjectId& id, bool openErased = false)
    {
        return VyDbSymbolTable::getAt(name, id, openErased);
    }
};
