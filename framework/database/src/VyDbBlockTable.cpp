/*
 * Implements the block table, its records and the iterators over both. A record owns its entities:
 * they arrive through appendDbEntity or are built while an older file is read, both ways pass
 * through listEntity, and the record's destructor deletes them. listEntity also keeps track of
 * whether ids still rise, which lets relevanceEntity search by halving. Iterators work on a
 * snapshot of entity pointers, so they neither own the entities nor see later changes to the list.
 * Current records are written without their entities; only versions 1 and 2 carry them.
 */
#include "VyDbBlockTable.h"

#include "EntityOfClass.h"
#include "QnDbVybFiler.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <vector>

#include "QnDbEntity.h"
#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"

VYRX_DEFINE_FULL_MEMBERS(VyDbBlockTable, VyDbSymbolTable, 3071u);
VYRX_DEFINE_FULL_MEMBERS(VyDbBlockTableRecord, VyDbSymbolTableRecord, 3071u);

namespace {
// The version written; fileInFields still accepts 1 and 2, so a change of layout needs a new
// number and a branch there.
constexpr int16_t kBlockRecordVersion = 3;
constexpr int16_t kBlockTableVersion = 1;
constexpr size_t kClassNameUnits = 128; // terminator included
// Smallest entity record: class-name count and terminator, then the
// object stream's version word.
constexpr uint64_t kMinEntityBytes = 12;

// Looks the file filer's class up by name in the system registry. If the registry, the dictionary
// or the class is missing the answer is false, so the version-2 path is not taken.
bool filerIsFileFiler(const QnDbFiler* filer)
{
    VyRxDictionary* registry = vyrxSysRegistry();
    VyRxDictionary* classes =
        registry ? VyRxDictionary::cast(registry->at(L"ClassDictionary")) : nullptr;
    VyRxClass* fileFiler = classes ? VyRxClass::cast(classes->at(L"QnDbVybFiler")) : nullptr;
    return fileFiler && filer->isKindOf(fileFiler);
}
} // namespace

// Builds an object from its class name and hands it to the caller, who must delete or list it. An
// unknown class gives null; an object that is not an entity is deleted here, as no one else holds
// it.
QnDbEntity* orv::newEntityOf(const wchar_t* className)
{
    VyRxObject* made = nullptr;
    if (WqNewObject(made, className) != Ncad::eOk || !made)
        return nullptr;
    QnDbEntity* entity = QnDbEntity::cast(made);
    if (!entity)
        delete made;
    return entity;
}

// ---- records --------------------------------------------------------------------------

VyDbBlockTableRecord::VyDbBlockTableRecord() = default;

namespace {
// True when the listed entities' ids rise strictly from first to last: an
// entity listed twice would show the same id twice, so then none is.
bool idsRiseStrictly(const WqArray<QnDbEntity*>& entities)
{
    // The flag spares the first id the comparison with the initial 0, so a list may begin with any
    // id.
    bool first = true;
    long last = 0;
    for (int i = 0; i < entities.length(); ++i) {
        const QnDbEntity* e = entities[i];
        if (!e)
            continue;
        const long id = e->objectId().asIntId();
        if (!first && id <= last)
            return false;
        first = false;
        last = id;
    }
    return true;
}
} // namespace

VyDbBlockTableRecord::~VyDbBlockTableRecord()
{
    // Entities go in list order; one listed more than once goes once, at its
    // first place. Entities appended in the usual way carry rising ids and
    // so cannot repeat; otherwise repeats are found on a sorted copy of the
    // list, far cheaper than a tree of every entity.
    const int n = m_entities.length();
    std::vector<QnDbEntity*> sorted;
    std::vector<bool> gone;
    // std::less gives a total order for unrelated pointers, which the plain < operator does not
    // promise.
    const std::less<QnDbEntity*> before;
    // This check reads the id of each non-null entity, so it has to come before the first delete.
    if (!idsRiseStrictly(m_entities)) {
        sorted.assign(m_entities.asArrayPtr(), m_entities.asArrayPtr() + n);
        std::sort(sorted.begin(), sorted.end(), before);
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            gone.assign(sorted.size(), false);
        else
            sorted.clear();
    }
    for (int i = 0; i < n; ++i) {
        QnDbEntity* e = m_entities[i];
        if (!e)
            continue;
        if (!gone.empty()) {
            // lower_bound lands on the first of equal addresses, so all copies of an entity share
            // one flag. For the list A, B, A, sorted as A, A, B, the first A sets gone[0] and the
            // last A finds it set and is skipped. Only addresses are compared, so deleted entities
            // are not read.
            const size_t at = static_cast<size_t>(
                std::lower_bound(sorted.begin(), sorted.end(), e, before) - sorted.begin());
            if (gone[at])
                continue;
            gone[at] = true;
        }
        delete e;
    }
    m_entities.setLogicalLength(0);
}

void VyDbBlockTableRecord::setGsNode(QnGsNode* node) { ImpObject()->setGsNode(node); }

QnGsNode* VyDbBlockTableRecord::gsNode() const { return ImpObject()->gsNode(); }

QnGiDrawable* VyDbBlockTableRecord::drawable() { return nullptr; }

Ncad::ErrorStatus VyDbBlockTableRecord::relevance()
{
    for (int i = 0; i < m_entities.length(); ++i)
        if (m_entities[i])
            m_entities[i]->relevance();
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockTableRecord::dwgOutFields(QnDbFiler* filer)
{
    return filer->filerStatus();
}

void VyDbBlockTableRecord::ClearArrayNoFree() {}

// Adds an entity at the end and takes it into the record's ownership. The entity must not be null
// and must already have its final id, since the id is compared with that of the last entry.
void VyDbBlockTableRecord::listEntity(QnDbEntity* entity)
{
    if (m_entities.length() > 0) {
        const QnDbEntity* last = m_entities.last();
        // An equal or lower id, or a null last entry, clears the flag. Nothing here sets it again:
        // after 4, 8, 6 the record keeps to the full search even if 6 is detached later.
        if (!last || entity->objectId().asIntId() <= last->objectId().asIntId())
            m_idsAscending = false;
    }
    // The array grows geometrically itself, so a million appends copy the
    // list only a few dozen times.
    m_entities.append(entity);
}

// Lists an entity and, if it has no id yet, first makes it part of this record's database. On an
// error the entity is not listed and still belongs to the caller; after eOk the record deletes it.
Ncad::ErrorStatus VyDbBlockTableRecord::appendDbEntity(QnDbEntity* entity)
{
    if (!entity)
        return Ncad::eInvalidInput;
    // An entity that already has an id is only listed: its database, layer, owner and open mode
    // stay as they are.
    if (entity->objectId().isNull()) {
        VyDbDatabase* db = database();
        if (!db)
            return Ncad::eNoDatabase;
        QnDbImpObject* imp = entity->ImpObject();
        imp->setDatabase(db);
        // A layer chosen by the caller beforehand is kept.
        if (imp->layerId().isPtNULL()) {
            // The stored current layer is what clayer() would answer; only
            // without one is the layer table searched (on a copy).
            const DbObjectId& stored = db->ImpDb()->currentLayer();
            if (!stored.isNull()) {
                imp->layerId() = stored;
            } else {
                DbObjectId current = db->clayer();
                if (!current.isNull())
                    imp->layerId() = current;
            }
        }
        imp->ownerId() = objectId();
        // The id must be assigned before listEntity below, which uses it to judge the order.
        db->ImpDb()->assignNewId(entity);
        entity->setOpenMode(openMode());
        db->ImpDb()->addPendingAddedEntity(entity);
    }
    listEntity(entity);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockTableRecord::appendDbEntity(DbObjectId& id, QnDbEntity* entity)
{
    Ncad::ErrorStatus es = appendDbEntity(entity);
    // The id is handed back even after a failure; without a database that is the entity's null id.
    if (entity)
        id = entity->objectId();
    return es;
}

// Takes out each occurrence of the entity without deleting it, so after true the caller is
// responsible for it. Removing entries cannot disturb rising ids, so m_idsAscending needs no
// update.
bool VyDbBlockTableRecord::detachDbEntity(const QnDbEntity* entity)
{
    bool found = false;
    // Going from the end keeps the indexes still to be visited valid, since removeAt shifts only
    // later entries.
    for (int i = m_entities.length() - 1; i >= 0; --i) {
        if (m_entities[i] == entity) {
            m_entities.removeAt(i);
            found = true;
        }
    }
    return found;
}

Ncad::ErrorStatus VyDbBlockTableRecord::newIterator(VyDbBlockTableRecordIterator*& it, bool,
                                                    bool skipErased) const
{
    // The caller owns the iterator. It holds bare pointers, so the entities must outlive its use.
    it = new VyDbBlockTableRecordIterator();
    it->init(m_entities, true, skipErased);
    return Ncad::eOk;
}

// Replaces the caller's list with the record's pointers, null entries included; the entities
// themselves still belong to the record.
Ncad::ErrorStatus VyDbBlockTableRecord::GetEntArr(WqArray<QnDbEntity*>& entities) const
{
    entities.setLogicalLength(0);
    entities.append(m_entities);
    return Ncad::eOk;
}

// Binds an id that has only a number to the listed entity with that number, by replacing it with
// the entity's own id. An id that is already bound is left alone and gives false.
bool VyDbBlockTableRecord::relevanceEntity(DbObjectId& id)
{
    if (!id.isPtNULL() || m_entities.isEmpty())
        return false;
    const long wanted = id.asIntId();
    QnDbEntity* found = nullptr;
    // Halving search. With ids 3, 7, 9, 12 and 9 wanted, the middle is first index 1 (7), so low
    // becomes 2, and the next middle is index 2, a match. The entries are not tested for null
    // here, because listEntity clears the flag when it meets a null last entry.
    if (m_idsAscending) {
        int low = 0;
        int high = m_entities.length() - 1;
        while (low <= high) {
            const int middle = low + (high - low) / 2;
            QnDbEntity* e = m_entities[middle];
            const long number = e->objectId().asIntId();
            if (wanted < number) {
                high = middle - 1;
            } else if (wanted > number) {
                low = middle + 1;
            } else {
                found = e;
                break;
            }
        }
    } else {
        // Entities that came in out of order: look at every one.
        for (int i = 0; i < m_entities.length(); ++i) {
            QnDbEntity* e = m_entities[i];
            if (e && e->objectId().asIntId() == wanted) {
                found = e;
                break;
            }
        }
    }
    if (!found)
        return false;
    // The whole id is copied, not just its number, so the caller's id refers to the entity from
    // now on.
    id = found->objectId();
    return true;
}

// Keeps at most kPathUnits - 1 characters. The buffer is zeroed first, so the text is terminated
// even when cut; null clears the path.
Ncad::ErrorStatus VyDbBlockTableRecord::setPathName(const wchar_t* text)
{
    std::wmemset(m_pathName, 0, kPathUnits);
    if (text)
        std::wcsncpy(m_pathName, text, kPathUnits - 1);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockTableRecord::pathName(wchar_t*& text) const
{
    // Copies the full kPathUnits characters however short the path is, so the caller's buffer must
    // have that much room. A null pointer is accepted and nothing is copied.
    if (text)
        std::wmemcpy(text, m_pathName, kPathUnits);
    return Ncad::eOk;
}

// Writes a version-3 record: version, common record fields, origin, layout id, unloaded flag and
// four zero words. The order must match fileInFields.
Ncad::ErrorStatus VyDbBlockTableRecord::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kBlockRecordVersion);
    Ncad::ErrorStatus es = writeRecordFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writePoint3d(m_origin);
    filer->writeObjectId(m_layoutId);
    filer->writeBool(m_unloaded);
    for (int i = 0; i < 4; ++i)
        filer->writeInt16(0);
    return filer->filerStatus();
}

// All versions share the fields up to the unloaded flag. After them version 3 has four reserved
// words, version 2 has entities with a byte length each, and version 1 has entities one straight
// after another.
Ncad::ErrorStatus VyDbBlockTableRecord::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // An unknown version is not an error in itself: the filer's status is returned and no field is
    // read.
    if (version < 1 || version > 3)
        return filer->filerStatus();
    // Older records carried their entities in sized records that only the
    // file filer can read: through any other filer nothing more is read.
    if (version == 2 && !filerIsFileFiler(filer))
        return filer->filerStatus();

    Ncad::ErrorStatus es = readRecordFields(filer);
    if (es != Ncad::eOk)
        return es;
    // Read into locals so that a failure here leaves origin, layout and flag unchanged; the common
    // fields above have been read by then.
    QnGePoint origin;
    DbObjectId layout(m_layoutId);
    bool unloaded = false;
    filer->readPoint3d(&origin);
    filer->readObjectId(&layout);
    filer->readBool(&unloaded);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    m_origin = origin;
    m_layoutId.setFromIntId(layout.asIntId());
    m_unloaded = unloaded;

    if (version == 3) {
        int16_t reserved = 0;
        for (int i = 0; i < 4; ++i)
            filer->readInt16(&reserved);
        return filer->filerStatus();
    }
    if (version == 2) {
        readSizedEntities(filer);
        return filer->filerStatus();
    }
    return readInlineEntities(filer);
}

// Entities of a version-2 record: UInt16 n, then per entity its class name,
// Int32 length and that many bytes of its field stream; then 4 reserved words.
// An entity of a class nobody registers is passed over by its length, one
// whose stream does not read is dropped; the others are listed.
Ncad::ErrorStatus VyDbBlockTableRecord::readSizedEntities(QnDbFiler* filer)
{
    // The cast relies on fileInFields, which calls this only after filerIsFileFiler has said yes.
    auto* file = static_cast<QnDbVybFiler*>(filer);
    uint16_t n = 0;
    file->readUInt16(&n);
    if (file->filerStatus() != Ncad::eOk)
        return file->filerStatus();
    // Class-name count and terminator, then the length word.
    constexpr uint64_t kMinSizedBytes = 4 + 4;
    // The count comes from the stream, so it is checked against the smallest possible entry before
    // the loop starts.
    if (!file->checkCount(n, kMinSizedBytes, 0xFFFF))
        return file->filerStatus();
    VyDbDatabase* db = database();
    for (uint16_t i = 0; i < n; ++i) {
        wchar_t className[kClassNameUnits] = {};
        file->readString(className, kClassNameUnits);
        int32_t length = 0;
        file->readInt32(&length);
        if (file->filerStatus() != Ncad::eOk)
            return file->filerStatus();
        // The sign is tested first because a negative length would turn into a huge unsigned
        // number. A length of 500 with 300 bytes remaining stops the read with eStreamTooLarge.
        if (length < 0 || uint64_t(length) > uint64_t(file->bytesRemaining())) {
            // The records are out of step: so is the rest of the file.
            file->setFilerStatus(Ncad::eStreamTooLarge);
            return file->filerStatus();
        }
        QnDbEntity* entity = orv::newEntityOf(className);
        if (!entity) {
            // A null buffer is passed because the bytes are only to be stepped over, which brings
            // the filer to the next entity's class name.
            file->readBytes(nullptr, static_cast<uint32_t>(length));
            if (file->filerStatus() != Ncad::eOk)
                return file->filerStatus();
            continue;
        }
        entity->ImpObject()->setDatabase(db);
        // When the object fails but the filer's status is still good, only this entity is lost and
        // the loop goes on; a bad filer status ends the whole read.
        if (file->readObjectData(entity, length) != Ncad::eOk) {
            delete entity;
            if (file->filerStatus() != Ncad::eOk)
                return file->filerStatus();
            continue;
        }
        // From here the record owns the entity, so entities listed before a later failure stay and
        // go with the record.
        listEntity(entity);
        if (db)
            db->ImpDb()->addPendingAddedEntity(entity);
    }
    int16_t reserved = 0;
    for (int i = 0; i < 4; ++i)
        file->readInt16(&reserved);
    return file->filerStatus();
}

// Reads the entities of a version-1 record: a UInt16 count, then a class name and field stream for
// each. No length is stored, so the next entity can be found only by reading the current one to
// its end.
Ncad::ErrorStatus VyDbBlockTableRecord::readInlineEntities(QnDbFiler* filer)
{
    uint16_t n = 0;
    filer->readUInt16(&n);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (!filer->checkCount(n, kMinEntityBytes, 0xFFFF))
        return filer->filerStatus();
    VyDbDatabase* db = database();
    for (uint16_t i = 0; i < n; ++i) {
        wchar_t className[kClassNameUnits] = {};
        filer->readString(className, kClassNameUnits);
        Ncad::ErrorStatus es = filer->filerStatus();
        if (es != Ncad::eOk)
            return es;
        QnDbEntity* entity = orv::newEntityOf(className);
        // The fields of an unknown class cannot be stepped over without a length, so reading stops
        // here, unlike in readSizedEntities.
        if (!entity)
            return Ncad::eUnknownClass;
        entity->ImpObject()->setDatabase(db);
        entity->fileInFields(filer);
        es = filer->filerStatus();
        if (es != Ncad::eOk) {
            // The entity is not listed yet, so it has to be deleted here.
            delete entity;
            return es;
        }
        listEntity(entity);
        if (db)
            db->ImpDb()->addPendingAddedEntity(entity);
    }
    return filer->filerStatus();
}

// ---- record iterator ------------------------------------------------------------------

VyDbBlockTableRecordIterator::VyDbBlockTableRecordIterator() = default;

// The copy gets its own pointer list but refers to the same entities.
VyDbBlockTableRecordIterator::VyDbBlockTableRecordIterator(
    const VyDbBlockTableRecordIterator& other)
    : VyDbIterator(other),
      m_snapshot(other.m_snapshot)
{
}

VyDbBlockTableRecordIterator&
VyDbBlockTableRecordIterator::operator=(const VyDbBlockTableRecordIterator& other)
{
    if (this != &other) {
        VyDbIterator::operator=(other);
        m_snapshot = other.m_snapshot;
    }
    return *this;
}

VyDbBlockTableRecordIterator::~VyDbBlockTableRecordIterator() = default;

// Fills the snapshot from the given list, replacing what it held. With skipErased, null and erased
// entries are left out; without it nulls stay in, so readers of the snapshot must expect them.
void VyDbBlockTableRecordIterator::init(const WqArray<QnDbEntity*>& entities, bool, bool skipErased)
{
    m_snapshot.setLogicalLength(0);
    // Room for every entity at once: growing a large array copies it each
    // time.
    if (m_snapshot.physicalLength() < entities.length())
        m_snapshot.setPhysicalLength(entities.length());
    for (int i = 0; i < entities.length(); ++i) {
        QnDbEntity* e = entities[i];
        if (skipErased && (!e || e->isErased() != 0))
            continue;
        m_snapshot.append(e);
    }
    // The base iterator's length has to match the snapshot, not the source list, which may be
    // longer.
    m_length = m_snapshot.length();
}

// A null entry still gives eOk with a null entity, so callers must check the pointer as well as
// the status.
Ncad::ErrorStatus VyDbBlockTableRecordIterator::getEntity(QnDbEntity*& entity, WqDb::OpenMode mode,
                                                          bool)
{
    if (m_index < 0 || m_index >= m_snapshot.length())
        return Ncad::eOutOfRange;
    entity = m_snapshot[m_index];
    if (entity)
        entity->setOpenMode(mode);
    return Ncad::eOk;
}

QnDbEntity* VyDbBlockTableRecordIterator::peek(int ahead) const
{
    // The sum is formed in 64 bits, so a large step cannot overflow int; a step may also be
    // negative. Outside the snapshot the answer is null.
    const int64_t at = int64_t(m_index) + ahead;
    return at >= 0 && at < m_snapshot.length() ? m_snapshot[int(at)] : nullptr;
}

Ncad::ErrorStatus VyDbBlockTableRecordIterator::getEntityId(DbObjectId& id) const
{
    if (m_index < 0 || m_index >= m_snapshot.length())
        return Ncad::eOutOfRange;
    QnDbEntity* e = m_snapshot[m_index];
    // A null entry gives a null id, so the caller's old value is not mistaken for a result.
    if (e)
        id = e->objectId();
    else
        id.setNull();
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockTableRecordIterator::seek(const QnDbEntity* entity)
{
    // If the search fails the index stays at -1, so getEntity and getEntityId then report
    // eOutOfRange.
    m_index = -1;
    for (int i = 0; i < m_snapshot.length(); ++i) {
        if (m_snapshot[i] == entity) {
            m_index = i;
            return Ncad::eOk;
        }
    }
    return Ncad::eSeekNotFound;
}

Ncad::ErrorStatus VyDbBlockTableRecordIterator::seek(const DbObjectId& id)
{
    m_index = -1;
    // The entity the id is bound to is looked for by its address first,
    // which reads no entity of the snapshot but the one found there (a
    // large model's entities lie all over memory); its own id decides.
    if (const VyRxObject* bound = id.objectPtr()) {
        for (int i = 0; i < m_snapshot.length(); ++i) {
            const QnDbEntity* e = m_snapshot[i];
            if (e && static_cast<const VyRxObject*>(e) == bound &&
                e->objectId().asIntId() == id.asIntId()) {
                m_index = i;
                return Ncad::eOk;
            }
        }
    }
    // Reached when the id has no object, or when its object is not in the snapshot under that
    // number; now the numbers alone are compared.
    for (int i = 0; i < m_snapshot.length(); ++i) {
        QnDbEntity* e = m_snapshot[i];
        if (e && e->objectId().asIntId() == id.asIntId()) {
            m_index = i;
            return Ncad::eOk;
        }
    }
    return Ncad::eSeekNotFound;
}

// ---- table iterator -----------------------------------------------------------------

VyDbBlockTableIterator::~VyDbBlockTableIterator() = default;

Ncad::ErrorStatus VyDbBlockTableIterator::getRecord(VyDbBlockTableRecord*& record,
                                                    WqDb::OpenMode mode, bool)
{
    VyDbSymbolTableRecord* entry = nullptr;
    // Whatever the reason for the failure, the caller gets eBadVersion, and record is left
    // untouched.
    if (m_it.getRecord(entry, mode, false) != Ncad::eOk)
        return Ncad::eBadVersion;
    record = VyDbBlockTableRecord::cast(entry);
    return Ncad::eOk;
}

// ---- table ----------------------------------------------------------------------------

VyDbBlockTable::VyDbBlockTable() = default;
VyDbBlockTable::~VyDbBlockTable() = default;

Ncad::ErrorStatus VyDbBlockTable::relevance()
{
    for (int i = 0; i < m_records.length(); ++i)
        if (m_records[i])
            m_records[i]->relevance();
    return Ncad::eOk;
}

void VyDbBlockTable::ClearArrayNoFree() {}

Ncad::ErrorStatus VyDbBlockTable::relevance(DbObjectId& id)
{
    return VyDbSymbolTable::relevance(id);
}

// Asks the records in turn and stops once one has bound the id. The result is eOk even when none
// did, so the caller must look at the id itself.
Ncad::ErrorStatus VyDbBlockTable::relevanceEntity(DbObjectId& id)
{
    for (int i = 0; i < m_records.length() && id.isPtNULL(); ++i)
        if (VyDbBlockTableRecord* record = VyDbBlockTableRecord::cast(m_records[i]))
            record->relevanceEntity(id);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockTable::getAt(const wchar_t* name, VyDbBlockTableRecord*& record,
                                        WqDb::OpenMode mode, bool openErased)
{
    VyDbSymbolTableRecord* found = nullptr;
    Ncad::ErrorStatus es = VyDbSymbolTable::getAt(name, found, mode, openErased);
    // On failure record is set to null, so no old pointer is left with the caller.
    record = es == Ncad::eOk ? VyDbBlockTableRecord::cast(found) : nullptr;
    return es;
}

// The caller owns the new iterator, which is set up from the table's records as they are now.
Ncad::ErrorStatus VyDbBlockTable::newIterator(VyDbBlockTableIterator*& it, bool,
                                              bool skipErased) const
{
    it = new VyDbBlockTableIterator();
    it->m_it.init(m_records, true, skipErased);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbBlockTable::fileOutFields(QnDbFiler* filer) const
{
    filer->writeInt16(kBlockTableVersion);
    return writeTableFields(filer);
}

// Marks the table changed even if nothing is read in the end. A version other than 1 leaves the
// records alone and returns the filer's status, which can be eOk.
Ncad::ErrorStatus VyDbBlockTable::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk || version != kBlockTableVersion)
        return filer->filerStatus();
    Ncad::ErrorStatus es = readTableFields(filer);
    if (es != Ncad::eOk)
        return es;
    return filer->filerStatus();
}
