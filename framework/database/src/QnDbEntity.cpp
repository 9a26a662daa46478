/*
 * Implements the behaviour common to drawable database entities. Most display properties live in
 * the object returned by ImpObject(), while the material id and the tool tip are held by the
 * entity itself. Reading a stream brings in plain ids and a layer name; the relevance methods then
 * pass the layer, owner and material ids to the tables of a database. Bounds come from
 * subGetBounds or else from the graphics node, and are kept in the imp object as the start for the
 * next request. Closing goes through closeInto of the base class, which queues the entity as
 * modified if it was open for writing.
 */
#include "QnDbEntity.h"

#include <cwchar>

#include "DbHostApplicationServices.h"
#include "QnDbExtents.h"
#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "QnGeMatrix.h"
#include "QnGsNode.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"

VYRX_DEFINE_MEMBERS(QnDbEntity, QnDbObject);

namespace {
// Written by fileOutFields. fileInFields takes 1 to 4 and refuses 5 and above, so a changed layout
// needs a new number here and a matching branch in the reader.
constexpr int16_t kEntityStreamVersion = 4;
constexpr size_t kLayerNameUnits = 128; // terminator included
} // namespace

QnDbEntity::QnDbEntity()
{
    if (VyDbDatabase* db = dbHostApplicationServices()->workingDatabase()) {
        // This is the table of the working database, as a new entity need not belong to a database
        // yet. relevance() fetches it again from the entity's own database.
        m_materialTable = db->ImpDb()->materialTextureTable();
        if (m_materialTable)
            m_materialTable->setOpenMode(WqDb::kForRead);
    }
}

QnDbEntity::~QnDbEntity()
{
    // SetToolTip allocates this buffer and the entity owns it.
    delete[] m_toolTip;
    m_toolTip = nullptr;
}

void QnDbEntity::setGsNode(QnGsNode* node) { ImpObject()->setGsNode(node); }

QnGsNode* QnDbEntity::gsNode() const { return ImpObject()->gsNode(); }

// Passing true files the entity in the database's list of pending entities; the base class passes
// false and uses the list for other objects.
Ncad::ErrorStatus QnDbEntity::subClose() { return closeInto(true); }

QnGiDrawable* QnDbEntity::drawable() { return nullptr; }

// ---- setters ------------------------------------------------------------------

Ncad::ErrorStatus QnDbEntity::setColor(const unsigned long& rgb, int)
{
    // Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF. Bits above
    // the lowest 24 are ignored.
    ImpObject()->color().SetRGB(static_cast<unsigned char>(rgb & 0xFFu),
                                static_cast<unsigned char>((rgb >> 8) & 0xFFu),
                                static_cast<unsigned char>((rgb >> 16) & 0xFFu));
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::setColor(const VyDbCmColor& color, int)
{
    ImpObject()->color().SetRGB(color.red(), color.green(), color.blue());
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::setColorIndex(unsigned short index, int)
{
    ImpObject()->color().SetColorIndex(index);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::setTransparency(const unsigned short& value, int)
{
    ImpObject()->setTransparency(value);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::setLayer(DbObjectId layerId, int, bool)
{
    // The id is stored before the record is opened, so after eInvalidInput the new id is in place
    // beside the previous layer name.
    ImpObject()->layerId() = layerId;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, layerId, WqDb::kForRead, false) != Ncad::eOk)
        return Ncad::eInvalidInput;
    // An id that leads to some other kind of object leaves the layer name as it was.
    if (VyDbLayerTableRecord* layer = VyDbLayerTableRecord::cast(object))
        ImpObject()->setLayerName(layer->name());
    object->close();
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::setLayer(const wchar_t* layerName, int, bool)
{
    // The name is kept even when the entity has no database, and eNoDatabase then tells the caller
    // that the layer id was not looked up. Without a layer table the id is not looked up either,
    // but the result is eOk.
    ImpObject()->setLayerName(layerName);
    VyDbDatabase* db = database();
    if (!db)
        return Ncad::eNoDatabase;
    VyDbLayerTable* table = db->ImpDb()->layerTable();
    if (!table)
        return Ncad::eOk;
    table->setOpenMode(WqDb::kForRead);
    // The lookup is handed the stored layer id itself, so a found layer goes straight into the
    // entity.
    table->getAt(layerName, ImpObject()->layerId(), false);
    table->close();
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::setVisibility(WqDb::Visibility visibility, int)
{
    ImpObject()->setVisibility(visibility);
    return Ncad::eOk;
}

// The matrix stays as the caller passed it, so it must be set beforehand.
void QnDbEntity::getEcs(QnGeMatrix&) const {}

void QnDbEntity::SetRegenButNoAllCreateGeometry(bool value) { m_regenFlag = value; }

bool QnDbEntity::GetRegenButNoAllCreateGeometry() { return m_regenFlag; }

Ncad::ErrorStatus QnDbEntity::transformBy(const QnGeMatrix&) { return Ncad::eOk; }

void QnDbEntity::dragStatus(WqDb::DragStat) {}

bool QnDbEntity::GetDebugInfo(char* buffer)
{
    QnDbDebugInfoProvider* provider = ImpObject()->debugInfoProvider();
    // An entity without a provider reports false and leaves the buffer alone. No size is passed
    // on, so the caller must know how much room the provider needs.
    return provider && provider->debugInfo(buffer) != 0;
}

Ncad::ErrorStatus QnDbEntity::setReFlex(const unsigned short& value, int)
{
    ImpObject()->setReFlex(value);
    return Ncad::eOk;
}

bool QnDbEntity::subgetToolTip(wchar_t* buffer)
{
    // The buffer needs room for kToolTipChars characters, the longest text SetToolTip keeps with
    // its terminator. Without a tool tip it is not written, yet the result is still true, so
    // callers should empty it first.
    if (m_toolTip && buffer)
        std::wcscpy(buffer, m_toolTip);
    return true;
}

// False sends bounds() on to the graphics node; a version that fills the box itself returns true.
bool QnDbEntity::subGetBounds(QnDbExtents&) const { return false; }

Ncad::ErrorStatus QnDbEntity::subGetOsnapPoints(int, int, const QnGePoint&, const QnGePoint&,
                                                const QnGeMatrix&, WqArray<QnGePoint>&,
                                                WqArray<int>&) const
{
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::subGetOsnapPoints(int, int, const QnGePoint&, const QnGePoint&,
                                                const QnGeMatrix&, WqArray<QnGePoint>&,
                                                WqArray<int>&, const QnGeMatrix&) const
{
    return Ncad::eOk;
}

// The sub methods from here on do nothing in this class. Their eOk does not mean that an output
// was filled: arrays, extents and matrices come back as they were passed.
Ncad::ErrorStatus QnDbEntity::subTransformBy(const QnGeMatrix&) { return Ncad::eOk; }
// The copy pointer is not set either, so callers should start it at null and test it afterwards.
Ncad::ErrorStatus QnDbEntity::subGetTransformedCopy(const QnGeMatrix&, QnDbEntity*&) const
{
    return Ncad::eOk;
}
Ncad::ErrorStatus QnDbEntity::subExplode(WqArray<VyRxObject*>&) const { return Ncad::eOk; }
Ncad::ErrorStatus QnDbEntity::subGetGripPoints(WqArray<QnGePoint>&, WqArray<int>&,
                                               WqArray<int>&) const
{
    return Ncad::eOk;
}
Ncad::ErrorStatus QnDbEntity::subMoveGripPointsAt(const WqArray<int>&, const QnGeVector&)
{
    return Ncad::eOk;
}
Ncad::ErrorStatus QnDbEntity::subGetStretchPoints(WqArray<QnGePoint>&) const { return Ncad::eOk; }
Ncad::ErrorStatus QnDbEntity::subMoveStretchPointsAt(const WqArray<int>&, const QnGeVector&)
{
    return Ncad::eOk;
}
Ncad::ErrorStatus QnDbEntity::subGetGeomExtents(QnDbExtents&) const { return Ncad::eOk; }
Ncad::ErrorStatus QnDbEntity::subHighlight(int) { return Ncad::eOk; }
Ncad::ErrorStatus QnDbEntity::subUnhighlight(int) { return Ncad::eOk; }
Ncad::ErrorStatus QnDbEntity::subIntersectWith(const QnDbEntity*, WqDb::Intersect,
                                               WqArray<QnGePoint>&) const
{
    return Ncad::eOk;
}
Ncad::ErrorStatus QnDbEntity::subGetGripEntityUCS(const void*, QnGeVector&, QnGeVector&,
                                                  QnGeVector&) const
{
    return Ncad::eOk;
}
Ncad::ErrorStatus QnDbEntity::subGetCompoundObjectTransform(QnGeMatrix&) const { return Ncad::eOk; }
bool QnDbEntity::subIsContentSnappable() const { return false; }
bool QnDbEntity::subHideMeForDragging() const { return false; }
Ncad::ErrorStatus QnDbEntity::subCloneMeForDragging() { return Ncad::eOk; }
void QnDbEntity::subGripStatus(WqDb::GripStat) {}

void* QnDbEntity::GetDrawGraphBase()
{
    QnGsNode* node = gsNode();
    // Null as long as no graphics node has been attached.
    return node ? node->drawGraphObject() : nullptr;
}

// ---- properties -----------------------------------------------------------------

VyDbCmColor& QnDbEntity::color() const { return ImpObject()->color(); }

uint16_t QnDbEntity::colorIndex() const { return ImpObject()->color().ColorIndex(); }

uint16_t QnDbEntity::transparency() const { return ImpObject()->transparency(); }

const wchar_t* QnDbEntity::layer() const { return ImpObject()->layerName(); }

DbObjectId QnDbEntity::layerId() const { return ImpObject()->layerId(); }

uint8_t QnDbEntity::visibility() const
{
    // An erased entity reads as invisible whatever its stored flag says. fileOutFields writes the
    // stored flag instead, so erasing does not alter the visibility that gets filed.
    if (ImpObject()->erased() != 0)
        return WqDb::kInvisible;
    return ImpObject()->visibility();
}

int QnDbEntity::isErase() const { return ImpObject()->erased(); }

Ncad::ErrorStatus QnDbEntity::highlight(int)
{
    ImpObject()->setHighlight(1);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::unhighlight(int)
{
    ImpObject()->setHighlight(0);
    return Ncad::eOk;
}

int QnDbEntity::isHighlight() const { return ImpObject()->highlight(); }

Ncad::ErrorStatus QnDbEntity::wink(int)
{
    ImpObject()->setWink(1);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::unwink(int)
{
    ImpObject()->setWink(0);
    return Ncad::eOk;
}

int QnDbEntity::isWink() const { return ImpObject()->wink(); }

Ncad::ErrorStatus QnDbEntity::RenderPre(int)
{
    ImpObject()->setRenderPre(1.0);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbEntity::UnRenderPre(int)
{
    ImpObject()->setRenderPre(0.0);
    return Ncad::eOk;
}

// The state is kept as a floating value, 1.0 or 0.0 from the two methods above; the cast drops any
// fraction, so 0.5 would read as 0.
int QnDbEntity::IsRenderPre() const { return static_cast<int>(ImpObject()->renderPre()); }

void QnDbEntity::ChangeAttribute(int value) { ImpObject()->setChangeAttribute(value); }

int QnDbEntity::IsChangeAttribute() const { return ImpObject()->changeAttribute(); }

uint16_t QnDbEntity::ReFlex() const { return ImpObject()->reFlex(); }

void QnDbEntity::MaterialTextureTableRecordId(const DbObjectId& id)
{
    // The material id is a member of the entity, outside the imp object, so the change has to be
    // marked here explicitly.
    ImpObject()->markChanged();
    m_materialId = id;
}

DbObjectId QnDbEntity::MaterialTextureTableRecordId() const { return m_materialId; }

void QnDbEntity::SetToolTip(wchar_t* text)
{
    // Null removes the tool tip and frees its buffer. Any other text reuses the buffer once it
    // exists, so its address stays the same until the tool tip is removed.
    if (!text) {
        delete[] m_toolTip;
        m_toolTip = nullptr;
        return;
    }
    if (!m_toolTip)
        m_toolTip = new wchar_t[kToolTipChars]();
    std::wcsncpy(m_toolTip, text, kToolTipChars - 1);
    // wcsncpy adds no terminator when the text fills the whole count, so the last place is set by
    // hand.
    m_toolTip[kToolTipChars - 1] = 0;
}

bool QnDbEntity::getToolTip(wchar_t* buffer)
{
    subgetToolTip(buffer);
    return true;
}

Ncad::ErrorStatus QnDbEntity::close() { return subClose(); }

// ---- bounds -------------------------------------------------------------------

bool QnDbEntity::bounds(QnDbExtents& box) const
{
    // On this early return, and on the one for a missing node, the caller's box is left untouched.
    if (isErased() != 0 || visibility() == WqDb::kInvisible)
        return false;
    const QnDbExtents* cached = ImpObject()->cachedExtents();
    // The last result is the starting box for subGetBounds and the node; without one it is the
    // default unit box.
    QnDbExtents working = cached ? *cached : QnDbExtents();
    if (!subGetBounds(working)) {
        QnGsNode* node = gsNode();
        if (!node)
            return false;
        if (!node->bounds(working)) {
            // When the node has no bounds the box shrinks to its minimum corner. Starting from the
            // unit box that is the point (0,0,0), which isValidExtends rejects, so the call
            // returns false.
            const QnGePoint corner = working.minPoint();
            working.set(corner, corner);
        }
    }
    // The result is stored before it is judged, so a rejected box is also kept and handed to the
    // caller.
    ImpObject()->setCachedExtents(working);
    box = working;
    return box.isValidExtends();
}

// Answers with a status only: eBoxesOverlap or eBoxesApart when both entities have bounds, and eOk
// when no comparison was possible. The point array is not filled.
Ncad::ErrorStatus QnDbEntity::boundingBoxIntersectWith(const QnDbEntity* other, WqDb::Intersect,
                                                       WqArray<QnGePoint>&, int, int) const
{
    if (!other)
        return Ncad::eOk;
    QnDbExtents mine;
    QnDbExtents theirs;
    if (!bounds(mine) || !other->bounds(theirs))
        return Ncad::eOk;
    return mine.compare(theirs);
}

// ---- references ------------------------------------------------------------------

Ncad::ErrorStatus QnDbEntity::relevance()
{
    VyDbDatabase* db = database();
    // eWasAlreadyBound is the result on each path, with or without a database, so callers cannot
    // read success or failure from it.
    if (!db)
        return Ncad::eWasAlreadyBound;
    VyDbImpDatabase* imp = db->ImpDb();
    // Replaces the pointer taken in the constructor, which came from the working database and may
    // belong to another one.
    m_materialTable = imp->materialTextureTable();
    if (m_materialTable) {
        m_materialTable->setOpenMode(WqDb::kForRead);
        m_materialTable->relevance(m_materialId);
        m_materialTable->close();
    }
    if (!ImpObject()->layerId().isNull() && imp->layerTable()) {
        VyDbLayerTable* layers = imp->layerTable();
        layers->setOpenMode(WqDb::kForRead);
        // The table works on a copy, and setLayer then stores the id and refreshes the layer name
        // from the record it leads to.
        DbObjectId bound(ImpObject()->layerId());
        layers->relevance(bound);
        setLayer(bound);
        layers->close();
    }
    if (!ImpObject()->ownerId().isNull() && imp->blockTable()) {
        VyDbBlockTable* blocks = imp->blockTable();
        blocks->setOpenMode(WqDb::kForRead);
        DbObjectId bound(ImpObject()->ownerId());
        blocks->relevance(bound);
        // Only the owner id is updated here; the overload that takes a database also enters the
        // entity in the owner's block record.
        ImpObject()->ownerId() = bound;
        blocks->close();
    }
    return Ncad::eWasAlreadyBound;
}

Ncad::ErrorStatus QnDbEntity::relevance(VyDbDatabase* db)
{
    // Binds the layer and owner ids against the given database rather than the entity's own, then
    // appends the entity to its owner.
    if (!db)
        return Ncad::eWasAlreadyBound;
    VyDbImpDatabase* imp = db->ImpDb();
    if (m_materialTable)
        m_materialTable->relevance(m_materialId);
    if (!ImpObject()->layerId().isNull() && imp->layerTable()) {
        VyDbLayerTable* layers = imp->layerTable();
        layers->setOpenMode(WqDb::kForRead);
        DbObjectId bound(ImpObject()->layerId());
        layers->relevance(bound);
        setLayer(bound);
        layers->close();
    }
    if (!ImpObject()->ownerId().isNull() && imp->blockTable()) {
        VyDbBlockTable* blocks = imp->blockTable();
        blocks->setOpenMode(WqDb::kForRead);
        DbObjectId bound(ImpObject()->ownerId());
        blocks->relevance(bound);
        ImpObject()->ownerId() = bound;
        blocks->close();
        QnDbObject* owner = nullptr;
        // Opened for writing because appending changes the record. An owner that is not a block
        // table record is just closed again.
        if (vydbOpenQnDbObject(owner, bound, WqDb::kForWrite, false) == Ncad::eOk) {
            if (VyDbBlockTableRecord* record = VyDbBlockTableRecord::cast(owner))
                record->appendDbEntity(this);
            // This closes the entity itself; the owner follows on the next line.
            close();
            owner->close();
        }
    }
    return Ncad::eWasAlreadyBound;
}

Ncad::ErrorStatus QnDbEntity::setPropertiesFrom(const QnDbEntity* source, int)
{
    if (!source)
        return Ncad::eInvalidInput;
    QnDbImpObject* mine = ImpObject();
    const QnDbImpObject* theirs = source->ImpObject();
    // Copies the owner id alone; the entity is not appended to that owner's record.
    mine->ownerId() = source->ownerId();
    setColor(source->color());
    // Set after the RGB value, so the index is what the colour object receives last.
    setColorIndex(source->colorIndex());
    // Going through setLayer rereads the name from the layer record instead of copying the
    // source's text.
    setLayer(source->layerId());
    const unsigned short transparency = source->transparency();
    setTransparency(transparency);
    // Read through visibility(), so an erased source passes on kInvisible rather than its stored
    // flag.
    setVisibility(static_cast<WqDb::Visibility>(source->visibility()));
    mine->setHighlight(theirs->highlight() != 0 ? 1 : 0);
    theirs->copyXDataTo(*mine);
    mine->markChanged();
    m_materialId = source->m_materialId;
    return Ncad::eOk;
}

// ---- filing -------------------------------------------------------------------------

Ncad::ErrorStatus QnDbEntity::fileOutFields(QnDbFiler* filer) const
{
    // The base fields come first, and fileInFields must read everything in this same order.
    Ncad::ErrorStatus es = QnDbObject::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    const QnDbImpObject* imp = ImpObject();
    filer->writeInt16(kEntityStreamVersion);
    imp->color().fileOutFields(filer);
    filer->writeString(imp->layerName());
    filer->writeUInt8(imp->visibility());
    filer->writeBoolean(imp->highlight());
    filer->writeBoolean(imp->wink());
    filer->writeUInt16(imp->transparency());
    filer->writeObjectId(m_materialId);
    // Five zero values hold room for later fields. The reader skips exactly as many, so changing
    // one side alone would shift whatever follows in the stream.
    for (int i = 0; i < 5; ++i)
        filer->writeInt16(0);
    return filer->filerStatus();
}

Ncad::ErrorStatus QnDbEntity::fileInFields(QnDbFiler* filer)
{
    QnDbImpObject* imp = ImpObject();
    // Marked before reading, so a read that fails part way also counts as a change.
    imp->markChanged();
    Ncad::ErrorStatus es = QnDbObject::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    int16_t version = 0;
    filer->readInt16(&version);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    // A newer layout cannot be taken apart here, so the caller is asked for a proxy. The base
    // fields have been taken over by this point.
    if (version >= 5)
        return Ncad::eMakeMeProxy;
    // No entity fields are read for such a version; the present values stay and the filer's status
    // is returned.
    if (version <= 0)
        return filer->filerStatus();

    // Everything is read into locals and stored only once the filer reports no error, so a broken
    // stream leaves these properties as they were.
    VyDbCmColor color;
    wchar_t layerName[kLayerNameUnits] = {};
    uint8_t visibility = 0;
    int32_t highlight = 0;
    int32_t wink = 0;
    uint16_t transparency = 0;
    color.fileInFields(filer);
    filer->readString(layerName, kLayerNameUnits);
    filer->readUInt8(&visibility);
    filer->readBoolean(&highlight);
    filer->readBoolean(&wink);
    filer->readUInt16(&transparency);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    imp->color() = color;
    // Sets the name only; the layer id was read with the base fields.
    imp->setLayerName(layerName);
    imp->setVisibility(visibility);
    imp->setHighlight(highlight);
    imp->setWink(wink);
    imp->setTransparency(transparency);

    // What follows the common fields depends on the version: 2 has extended data, 4 has the
    // material id and the reserve, and for 1 and 3 nothing more is read.
    if (version == 2) {
        es = imp->readXData(filer);
        if (es != Ncad::eOk)
            return es;
    } else if (version == 4) {
        DbObjectId material(m_materialId);
        filer->readObjectId(&material);
        int16_t reserved = 0;
        for (int i = 0; i < 5; ++i)
            filer->readInt16(&reserved);
        es = filer->filerStatus();
        if (es != Ncad::eOk)
            return es;
        // Takes over the integer id alone; relevance() later passes it to the material table.
        m_materialId.setFromIntId(material.asIntId());
    }
    return filer->filerStatus();
}
