#pragma once
// The layer table and its records. A layer carries the visibility, lock,
// colour and transparency settings that the graphics side applies to the
// entities on it; opening an entity on a locked layer is refused (87).
#include <cstdint>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "VyDbCmColor.h"
#include "VyDbSymbolTable.h"

class VyGiDrawableTraits;
class VyDbLayerTable;

class ORVANDELIX_API VyDbLayerTableRecord : public VyDbSymbolTableRecord {
public:
    VYRX_DECLARE_MEMBERS(VyDbLayerTableRecord);

    static constexpr int kDescriptionUnits = 128; // terminator included

    VyDbLayerTableRecord();
    ~VyDbLayerTableRecord() override;

    void setGsNode(QnGsNode* node) override;
    QnGsNode* gsNode() const override;
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    QnGiDrawable* drawable() override;
    Ncad::ErrorStatus relevance() override;

    bool isFrozen() const { return m_frozen; }
    Ncad::ErrorStatus setIsFrozen(bool value)
    {
        m_frozen = value;
        return Ncad::eOk;
    }
    bool isOff() const { return m_off; }
    void setIsOff(bool value) { m_off = value; }
    bool isLocked() const { return m_locked; }
    // Locking sets the transparency to 60, unlocking to 0.
    void setIsLocked(bool locked);
    VyDbCmColor color() const { return m_color; }
    // Stores the colour and puts the working database's model-space entities
    // on this layer on the pending modified entities.
    void setColor(const VyDbCmColor& color);
    DbObjectId materialId() const { return m_materialId; }
    Ncad::ErrorStatus setMaterialId(DbObjectId id);
    bool isInUse() const { return m_inUse; }
    const wchar_t* description() const { return m_description; }
    // Keeps at most 127 characters.
    Ncad::ErrorStatus setDescription(const wchar_t* text);
    bool isHidden() const { return m_hidden; }
    Ncad::ErrorStatus setIsHidden(bool value)
    {
        m_hidden = value;
        return Ncad::eOk;
    }
    bool isReconciled() const { return m_reconciled; }
    Ncad::ErrorStatus setIsReconciled(bool value)
    {
        m_reconciled = value;
        return Ncad::eOk;
    }
    bool isHighlight() const { return m_highlight; }
    void setIsHighlight(bool value) { m_highlight = value; }
    bool isWink() const { return m_wink; }
    void setIsWink(bool value) { m_wink = value; }
    int16_t trans() const { return m_transparency; }
    void setTrans(short value) { m_transparency = value; }

    static bool isHidden(const DbObjectId&) { return false; }
    static bool isReconciled(const DbObjectId&) { return false; }

    int worldDraw(QnGiWorldDraw*) { return 1; }
    Ncad::ErrorStatus setAttributes(VyGiDrawableTraits*) { return Ncad::eOk; }

private:
    bool m_frozen = false;
    bool m_off = false;
    bool m_locked = false;
    VyDbCmColor m_color;
    DbObjectId m_materialId;
    bool m_inUse = false;
    wchar_t m_description[kDescriptionUnits] = {};
    bool m_hidden = false;
    bool m_reconciled = false;
    bool m_highlight = false;
    bool m_wink = false;
    int16_t m_transparency = 0;
};

class ORVANDELIX_API VyDbLayerTableIterator {
public:
    virtual ~VyDbLayerTableIterator();

    void start(bool first = true, bool skip = true) { m_it.start(first, skip); }
    void step(bool forward = true, bool skip = true) { m_it.step(forward, skip); }
    bool done() const { return m_it.done(); }
    Ncad::ErrorStatus seekto(int i) { return m_it.seekto(i); }
    int Index() const { return m_it.Index(); }
    int length() const { return m_it.length(); }

    // 76 outside the snapshot.
    Ncad::ErrorStatus getRecord(VyDbLayerTableRecord*& record, WqDb::OpenMode mode, bool = false);
    Ncad::ErrorStatus getRecordId(DbObjectId& id) const { return m_it.getRecordId(id); }
    Ncad::ErrorStatus seek(const VyDbLayerTableRecord* record) { return m_it.seek(record); }
    Ncad::ErrorStatus seek(DbObjectId id) { return m_it.seek(id); }

    void setSkipHidden(bool value) { m_skipHidden = value; }
    void setSkipReconciled(bool value) { m_skipReconciled = value; }
    bool getSkipHidden() const { return false; }
    bool getSkipReconciled() const { return m_skipReconciled; }

protected:
    VyDbLayerTableIterator() = default;
    friend class VyDbLayerTable;

    VyDbSymbolTableIterator m_it;
    bool m_skipHidden = false;
    bool m_skipReconciled = false;
};

class ORVANDELIX_API VyDbLayerTable : public VyDbSymbolTable {
public:
    VYRX_DECLARE_MEMBERS(VyDbLayerTable);

    VyDbLayerTable();
    ~VyDbLayerTable() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    Ncad::ErrorStatus relevance() override;
    Ncad::ErrorStatus relevance(DbObjectId& id) override;

    Ncad::ErrorStatus getAt(const wchar_t* name, VyDbLayerTableRecord*& record, WqDb::OpenMode mode,
                            bool openErased = false);
    Ncad::ErrorStatus getAt(const wchar_t* name, DbObjectId& id, bool openErased = false)
    {
        return VyDbSymbolTable::getAt(name, id, openErased);
    }
    Ncad::ErrorStatus add(VyDbLayerTableRecord* record) { return VyDbSymbolTable::add(record); }
    Ncad::ErrorStatus add(DbObjectId& id, VyDbLayerTableRecord* record)
    {
        return VyDbSymbolTable::add(id, record);
    }
    Ncad::ErrorStatus newIterator(VyDbLayerTableIterator*& it, bool = true,
                                  bool skipErased = true) const;
    Ncad::ErrorStatus getUnreconciledLayers(DbObjectIdArray&) const { return Ncad::eOk; }
    bool hasUnreconciledLayers() const { return false; }
    void generateUsageData() {}
};
