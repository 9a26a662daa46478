/*
 * Implements layer records, the table that holds them and its iterator on top of the general
 * symbol table classes. The table and iterator mostly delegate to the base and cast what comes
 * back to the layer type. Records add the layer's own state and its stream form, in which writer
 * and reader must keep the same field order behind a version number. Changing a layer's colour
 * also reaches outside the record: it touches the model-space entities on that layer so that they
 * are redrawn.
 */
#include "VyDbLayerTable.h"

#include <cwchar>

#include "DbHostApplicationServices.h"
#include "OrvUtf16.h"
#include "QnDbEntity.h"
#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyDbOpen.h"
#include "vyplat/Text.h"

VYRX_DEFINE_FULL_MEMBERS(VyDbLayerTable, VyDbSymbolTable, 3071u);
VYRX_DEFINE_FULL_MEMBERS(VyDbLayerTableRecord, VyDbSymbolTableRecord, 3071u);

namespace {
// Written at the head of each record and compared for equality on reading, so a change to the
// field order below needs a new number and a reader that still knows the old one.
constexpr int16_t kLayerRecordVersion = 1;
constexpr int16_t kLayerTableVersion = 1;
// The description takes this fixed size in the stream however short the text is, which keeps the
// fields after it at a constant distance.
constexpr uint32_t kDescriptionBytes = 256; // 128 UTF-16 units
constexpr int16_t kLockedTransparency = 60;
} // namespace

// ---- records ----------------------------------------------------------------------

VyDbLayerTableRecord::VyDbLayerTableRecord() { m_color.GetColorIndexByRgb(0, 0, 0); }

VyDbLayerTableRecord::~VyDbLayerTableRecord() = default;

void VyDbLayerTableRecord::setGsNode(QnGsNode* node) { ImpObject()->setGsNode(node); }

QnGsNode* VyDbLayerTableRecord::gsNode() const { return ImpObject()->gsNode(); }

QnGiDrawable* VyDbLayerTableRecord::drawable() { return nullptr; }

Ncad::ErrorStatus VyDbLayerTableRecord::relevance() { return Ncad::eOk; }

// Locking also sets the transparency: 60 when locked, 0 when unlocked. A transparency held before
// the lock is not remembered, so lock and unlock end at 0.
void VyDbLayerTableRecord::setIsLocked(bool locked)
{
    m_transparency = locked ? kLockedTransparency : 0;
    m_locked = locked;
}

Ncad::ErrorStatus VyDbLayerTableRecord::setMaterialId(DbObjectId id)
{
    m_materialId = id;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbLayerTableRecord::setDescription(const wchar_t* text)
{
    // The whole buffer is cleared first and at most kDescriptionUnits - 1 characters are copied,
    // so the last one stays zero. wcsncpy adds no terminator when it cuts a long text, so the
    // clearing provides it. A null text leaves the description empty.
    std::wmemset(m_description, 0, kDescriptionUnits);
    if (text)
        std::wcsncpy(m_description, text, kDescriptionUnits - 1);
    return Ncad::eOk;
}

void VyDbLayerTableRecord::setColor(const VyDbCmColor& color)
{
    // The colour is stored before any of the lookups, so the early returns below skip only the
    // redraw. Reading a record from a stream assigns m_color directly and does not come through
    // here.
    m_color = color;

    // Redraw the model-space entities of the working database on this layer:
    // opening each for write and closing it puts it on the pending list.
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    VyDbBlockTable* blocks = db->ImpDb()->blockTable();
    if (!blocks)
        return;
    VyDbBlockTableRecord* model = nullptr;
    for (int i = 0; i < blocks->records().length(); ++i) {
        VyDbSymbolTableRecord* r = blocks->records()[i];
        // The name is compared without regard to case, and the search stops at the first match.
        if (r && _wcsicmp(r->name(), L"*Model3D") == 0) {
            model = VyDbBlockTableRecord::cast(r);
            break;
        }
    }
    if (!model || model->isErased() != 0)
        return;

    // Two passes: ids are collected while the block and its entities are open for read, and the
    // entities are opened for write only after the iterator is gone and the block is closed.
    // Opening them for write inside the walk would overlap with the read opens.
    DbObjectIdArray ids;
    model->setOpenMode(WqDb::kForRead);
    VyDbBlockTableRecordIterator* it = nullptr;
    model->newIterator(it, true, true);
    const long myId = objectId().asIntId();
    for (it->start(true, true); !it->done(); it->step(true, true)) {
        QnDbEntity* entity = nullptr;
        if (it->getEntity(entity, WqDb::kForRead, false) != Ncad::eOk || !entity)
            continue;
        if (entity->layerId().asIntId() == myId)
            ids.append(entity->objectId());
        entity->close();
    }
    delete it;
    model->close();

    for (int i = 0; i < ids.length(); ++i) {
        QnDbEntity* entity = nullptr;
        // An entity that cannot be opened for write is passed over, and the rest are still
        // handled.
        if (vydbOpenQnDbEntity(entity, ids[i], WqDb::kForWrite, false) == Ncad::eOk)
            entity->close();
    }
}

Ncad::ErrorStatus VyDbLayerTableRecord::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kLayerRecordVersion);
    // The fields common to symbol table records come straight after the version and are checked at
    // once; the layer's own writes are checked together through the filer status at the end.
    Ncad::ErrorStatus es = writeRecordFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writeBool(m_frozen);
    filer->writeBool(m_off);
    filer->writeBool(m_locked);
    m_color.fileOutFields(filer);
    filer->writeObjectId(m_materialId);
    unsigned char bytes[kDescriptionBytes];
    // Converts to 16-bit units, 256 / 2 = 128 of them, so the stream does not depend on the width
    // of wchar_t on the platform.
    orv::wideToUtf16Units(m_description, kDescriptionUnits, bytes, kDescriptionBytes / 2);
    filer->writeBytes(bytes, kDescriptionBytes);
    filer->writeBool(m_inUse);
    filer->writeBool(m_hidden);
    filer->writeBool(m_reconciled);
    filer->writeBool(m_wink);
    filer->writeBool(m_highlight);
    filer->writeInt16(m_transparency);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbLayerTableRecord::fileInFields(QnDbFiler* filer)
{
    // Marked before anything is read, so the record counts as changed even when the read fails
    // part way.
    ImpObject()->markChanged();
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk || version != kLayerRecordVersion)
        return filer->filerStatus();
    Ncad::ErrorStatus es = readRecordFields(filer);
    if (es != Ncad::eOk)
        return es;

    // The layer's fields are read into locals and copied to the members only after the filer
    // reports success, so a stream that ends early leaves them as they were. The common record
    // fields are read before this point and are not covered.
    bool frozen = false, off = false, locked = false;
    bool inUse = false, hidden = false, reconciled = false, wink = false, highlight = false;
    int16_t transparency = 0;
    VyDbCmColor color;
    DbObjectId material(m_materialId);
    unsigned char bytes[kDescriptionBytes] = {};
    filer->readBool(&frozen);
    filer->readBool(&off);
    filer->readBool(&locked);
    color.fileInFields(filer);
    filer->readObjectId(&material);
    filer->readBytes(bytes, kDescriptionBytes);
    filer->readBool(&inUse);
    filer->readBool(&hidden);
    filer->readBool(&reconciled);
    filer->readBool(&wink);
    filer->readBool(&highlight);
    filer->readInt16(&transparency);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    // Lock state and transparency are assigned separately rather than through setIsLocked, which
    // would overwrite the stored transparency with 60 or 0.
    m_frozen = frozen;
    m_off = off;
    m_locked = locked;
    m_color = color;
    m_materialId.setFromIntId(material.asIntId());
    std::wmemset(m_description, 0, kDescriptionUnits);
    orv::utf16UnitsToWide(bytes, kDescriptionBytes / 2, m_description, kDescriptionUnits);
    m_inUse = inUse;
    m_hidden = hidden;
    m_reconciled = reconciled;
    m_wink = wink;
    m_highlight = highlight;
    m_transparency = transparency;
    return Ncad::eOk;
}

// ---- iterator ----------------------------------------------------------------------

VyDbLayerTableIterator::~VyDbLayerTableIterator() = default;

Ncad::ErrorStatus VyDbLayerTableIterator::getRecord(VyDbLayerTableRecord*& record,
                                                    WqDb::OpenMode mode, bool)
{
    VyDbSymbolTableRecord* entry = nullptr;
    // Whatever the inner iterator reports, a failure comes back as eBadVersion, and the caller's
    // record pointer is then left untouched.
    if (m_it.getRecord(entry, mode, false) != Ncad::eOk)
        return Ncad::eBadVersion;
    record = VyDbLayerTableRecord::cast(entry);
    return Ncad::eOk;
}

// ---- table --------------------------------------------------------------------------

VyDbLayerTable::VyDbLayerTable() = default;
VyDbLayerTable::~VyDbLayerTable() = default;

Ncad::ErrorStatus VyDbLayerTable::getAt(const wchar_t* name, VyDbLayerTableRecord*& record,
                                        WqDb::OpenMode mode, bool openErased)
{
    VyDbSymbolTableRecord* found = nullptr;
    Ncad::ErrorStatus es = VyDbSymbolTable::getAt(name, found, mode, openErased);
    // Unlike the iterator's getRecord, this sets the output to null on failure, and the base
    // status is passed on unchanged.
    record = es == Ncad::eOk ? VyDbLayerTableRecord::cast(found) : nullptr;
    return es;
}

Ncad::ErrorStatus VyDbLayerTable::newIterator(VyDbLayerTableIterator*& it, bool,
                                              bool skipErased) const
{
    // The iterator is allocated here and the caller deletes it.
    it = new VyDbLayerTableIterator();
    it->m_it.init(m_records, true, skipErased);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbLayerTable::relevance()
{
    // Entries that do not cast to a layer record are skipped.
    for (int i = 0; i < m_records.length(); ++i)
        if (VyDbLayerTableRecord* layer = VyDbLayerTableRecord::cast(m_records[i]))
            layer->relevance();
    return Ncad::eOk;
}

// Declaring the overload without arguments in this class hides the base one by C++ name lookup, so
// this forwarder keeps the id form callable on a layer table.
Ncad::ErrorStatus VyDbLayerTable::relevance(DbObjectId& id)
{
    return VyDbSymbolTable::relevance(id);
}

Ncad::ErrorStatus VyDbLayerTable::fileOutFields(QnDbFiler* filer) const
{
    // The table has its own version number, separate from the one each record writes.
    filer->writeInt16(kLayerTableVersion);
    return writeTableFields(filer);
}

Ncad::ErrorStatus VyDbLayerTable::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    int16_t version = 0;
    filer->readInt16(&version);
    // The version is checked before the table fields, so with another number none of the records
    // are read.
    if (filer->filerStatus() != Ncad::eOk || version != kLayerTableVersion)
        return filer->filerStatus();
    Ncad::ErrorStatus es = readTableFields(filer);
    if (es != Ncad::eOk)
        return es;
    return filer->filerStatus();
}
