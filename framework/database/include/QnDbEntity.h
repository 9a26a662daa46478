#pragma once
// QnDbEntity: base of every graphical object of an object database.
//
// Adds the entity properties (colour, layer, transparency, visibility,
// highlight, wink), the material the entity is drawn with, a tooltip, bounds,
// its own close step (a written entity enters the pending modified entities),
// its field stream and the operations that bind its references again after
// reading. The geometric operations are declared here and do nothing; the
// classes that draw real geometry override what they need.
#include <cstdint>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbObject.h"
#include "VyDbCmColor.h"
#include "WqArray.h"
#include "WqDb.h"

class QnDbExtents;
class QnGeMatrix;
class QnGePoint;
class QnGeVector;
class VyDbSymbolTable;

class ORVANDELIX_API QnDbEntity : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(QnDbEntity);

    static constexpr int kToolTipChars = 1024; // terminator included

    ~QnDbEntity() override;

    void setGsNode(QnGsNode* node) override;
    QnGsNode* gsNode() const override;
    Ncad::ErrorStatus subClose() override;
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    QnGiDrawable* drawable() override;
    // Binds the material, layer and owner ids against the entity's own
    // database; answers 13.
    Ncad::ErrorStatus relevance() override;

    // ---- property setters (the int and bool arguments are ignored) ---------
    virtual Ncad::ErrorStatus setColor(const unsigned long& rgb, int = 1);
    virtual Ncad::ErrorStatus setColor(const VyDbCmColor& color, int = 1);
    virtual Ncad::ErrorStatus setColorIndex(unsigned short index, int = 1);
    virtual Ncad::ErrorStatus setTransparency(const unsigned short& value, int = 1);
    // 3 when the layer cannot be opened (the layer id is changed anyway).
    virtual Ncad::ErrorStatus setLayer(DbObjectId layerId, int = 1, bool = false);
    virtual Ncad::ErrorStatus setLayer(const wchar_t* layerName, int = 1, bool = false);
    virtual Ncad::ErrorStatus setVisibility(WqDb::Visibility visibility, int = 1);
    virtual void getEcs(QnGeMatrix& matrix) const;
    virtual void SetRegenButNoAllCreateGeometry(bool value);
    virtual bool GetRegenButNoAllCreateGeometry();
    virtual Ncad::ErrorStatus transformBy(const QnGeMatrix& matrix);
    virtual void dragStatus(WqDb::DragStat status);
    virtual bool GetDebugInfo(char* buffer);
    // Binds the references through the given database and joins its block
    // record; answers 13.
    virtual Ncad::ErrorStatus relevance(VyDbDatabase* db);
    virtual Ncad::ErrorStatus setReFlex(const unsigned short& value, int = 1);
    virtual bool subgetToolTip(wchar_t* buffer);
    virtual bool subGetBounds(QnDbExtents& box) const;
    virtual Ncad::ErrorStatus subGetOsnapPoints(int, int, const QnGePoint&, const QnGePoint&,
                                                const QnGeMatrix&, WqArray<QnGePoint>&,
                                                WqArray<int>&) const;
    virtual Ncad::ErrorStatus subGetOsnapPoints(int, int, const QnGePoint&, const QnGePoint&,
                                                const QnGeMatrix&, WqArray<QnGePoint>&,
                                                WqArray<int>&, const QnGeMatrix&) const;
    virtual Ncad::ErrorStatus subTransformBy(const QnGeMatrix&);
    virtual Ncad::ErrorStatus subGetTransformedCopy(const QnGeMatrix&, QnDbEntity*&) const;
    virtual Ncad::ErrorStatus subExplode(WqArray<VyRxObject*>&) const;
    virtual Ncad::ErrorStatus subGetGripPoints(WqArray<QnGePoint>&, WqArray<int>&,
                                               WqArray<int>&) const;
    virtual Ncad::ErrorStatus subMoveGripPointsAt(const WqArray<int>&, const QnGeVector&);
    virtual Ncad::ErrorStatus subGetStretchPoints(WqArray<QnGePoint>&) const;
    virtual Ncad::ErrorStatus subMoveStretchPointsAt(const WqArray<int>&, const QnGeVector&);
    virtual Ncad::ErrorStatus subGetGeomExtents(QnDbExtents&) const;
    virtual Ncad::ErrorStatus subHighlight(int);
    virtual Ncad::ErrorStatus subUnhighlight(int);
    virtual Ncad::ErrorStatus subIntersectWith(const QnDbEntity*, WqDb::Intersect,
                                               WqArray<QnGePoint>&) const;
    virtual Ncad::ErrorStatus subGetGripEntityUCS(const void*, QnGeVector&, QnGeVector&,
                                                  QnGeVector&) const;
    virtual Ncad::ErrorStatus subGetCompoundObjectTransform(QnGeMatrix&) const;
    virtual bool subIsContentSnappable() const;
    virtual bool subHideMeForDragging() const;
    virtual Ncad::ErrorStatus subCloneMeForDragging();
    virtual void subGripStatus(WqDb::GripStat status);
    virtual void* GetDrawGraphBase();

    // ---- properties ---------------------------------------------------------
    // A transparency that follows the entity's layer (the colour index has
    // VyDbCmColor::kByLayer for that).
    static constexpr uint16_t kTransparencyByLayer = 256;

    VyDbCmColor& color() const;
    uint16_t colorIndex() const;
    uint16_t transparency() const;
    const wchar_t* layer() const;
    DbObjectId layerId() const;
    // 1 for an erased entity, otherwise the stored visibility.
    uint8_t visibility() const;
    int isErase() const;

    Ncad::ErrorStatus highlight(int = 0);
    Ncad::ErrorStatus unhighlight(int = 0);
    int isHighlight() const;
    Ncad::ErrorStatus wink(int = 0);
    Ncad::ErrorStatus unwink(int = 0);
    int isWink() const;
    Ncad::ErrorStatus RenderPre(int = 0);
    Ncad::ErrorStatus UnRenderPre(int = 0);
    int IsRenderPre() const;
    void ChangeAttribute(int value);
    int IsChangeAttribute() const;
    uint16_t ReFlex() const;

    void MaterialTextureTableRecordId(const DbObjectId& id);
    DbObjectId MaterialTextureTableRecordId() const;
    VyDbSymbolTable* materialTable() const { return m_materialTable; }

    // A non-null text is copied (at most 1023 characters); null frees it.
    void SetToolTip(wchar_t* text);
    bool getToolTip(wchar_t* buffer);

    Ncad::ErrorStatus close();
    bool bounds(QnDbExtents& box) const;
    // 552 overlap, 551 apart, 0 when either entity has no bounds.
    Ncad::ErrorStatus boundingBoxIntersectWith(const QnDbEntity* other, WqDb::Intersect,
                                               WqArray<QnGePoint>&, int = 0, int = 0) const;
    Ncad::ErrorStatus setPropertiesFrom(const QnDbEntity* source, int = 1);

    // Answer 0 (false, nothing) without calling the virtual operations.
    void gripStatus(WqDb::GripStat) {}
    bool hideMeForDragging() const { return false; }
    Ncad::ErrorStatus cloneMeForDragging() { return Ncad::eOk; }
    Ncad::ErrorStatus draw() { return Ncad::eOk; }
    Ncad::ErrorStatus explode(WqArray<VyRxObject*>&) const { return Ncad::eOk; }
    Ncad::ErrorStatus getTransformedCopy(const QnGeMatrix&, QnDbEntity*&) const
    {
        return Ncad::eOk;
    }
    Ncad::ErrorStatus intersectWith(const QnDbEntity*, WqDb::Intersect, WqArray<QnGePoint>&) const
    {
        return Ncad::eOk;
    }
    Ncad::ErrorStatus getGripPoints(WqArray<QnGePoint>&, WqArray<int>&, WqArray<int>&) const
    {
        return Ncad::eOk;
    }
    Ncad::ErrorStatus moveGripPointsAt(const WqArray<int>&, const QnGeVector&) { return Ncad::eOk; }
    Ncad::ErrorStatus getStretchPoints(WqArray<QnGePoint>&) const { return Ncad::eOk; }
    Ncad::ErrorStatus moveStretchPointsAt(const WqArray<int>&, const QnGeVector&)
    {
        return Ncad::eOk;
    }
    Ncad::ErrorStatus getOsnapPoints(int, int, const QnGePoint&, const QnGePoint&,
                                     const QnGeMatrix&, WqArray<QnGePoint>&, WqArray<int>&) const
    {
        return Ncad::eOk;
    }
    Ncad::ErrorStatus getOsnapPoints(int, int, const QnGePoint&, const QnGePoint&,
                                     const QnGeMatrix&, WqArray<QnGePoint>&, WqArray<int>&,
                                     const QnGeMatrix&) const
    {
        return Ncad::eOk;
    }

protected:
    QnDbEntity();

private:
    DbObjectId m_materialId;
    VyDbSymbolTable* m_materialTable = nullptr;
    wchar_t* m_toolTip = nullptr;
    bool m_regenFlag = false;
};
