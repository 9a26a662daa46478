/*
 * Keeps named records in a list with a second lookup by object id, and moves both records and
 * tables through a filer. New records enter through add, which gives them a database, owner and
 * id, while stored ones are created by class name in readTableFields; both paths end in the same
 * list and id map. The table owns its records and deletes them in its destructor. Iterators walk a
 * copy of the pointer list, so later additions do not show in them, and they must not be used once
 * the records are deleted. Erased records stay listed, and each lookup decides whether they count.
 */
#include "VyDbSymbolTable.h"

#include <cwchar>
#include <set>

#include "OrvUtf16.h"
#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "VyDbDatabase.h"
#include "VyDbImpDatabase.h"
#include "VyRxClass.h"
#include "vyplat/Text.h"

VYRX_DEFINE_MEMBERS(VyDbSymbolTableRecord, QnDbObject);
VYRX_DEFINE_MEMBERS(VyDbSymbolTable, QnDbObject);

namespace {
constexpr int16_t kRecordStreamVersion = 1;
constexpr int16_t kTableStreamVersion = 1;
constexpr uint32_t kNameBytes = 256;    // 128 UTF-16 units
constexpr size_t kClassNameUnits = 128; // terminator included
// Smallest record a stream can hold: a class-name count and terminator plus
// the record's version and object fields.
constexpr uint64_t kMinRecordBytes = 10;
// The largest value of a 32-bit int, since the record list is indexed by int.
constexpr uint64_t kMaxRecords = 0x7FFFFFFF;
} // namespace

// ---- records --------------------------------------------------------------------

VyDbSymbolTableRecord::VyDbSymbolTableRecord() = default;
VyDbSymbolTableRecord::~VyDbSymbolTableRecord() = default;

Ncad::ErrorStatus VyDbSymbolTableRecord::relevance() { return Ncad::eOk; }

// The whole buffer is cleared first because all of it is written to the stream, and old characters
// would otherwise follow a shorter name. At most kNameUnits - 1 characters are copied, so the last
// one stays the terminator; a longer name is cut and still gives eOk. A null name leaves the
// record with an empty one.
Ncad::ErrorStatus VyDbSymbolTableRecord::setName(const wchar_t* name)
{
    std::wmemset(m_name, 0, kNameUnits);
    if (name)
        std::wcsncpy(m_name, name, kNameUnits - 1);
    return Ncad::eOk;
}

// Hands out the record's own buffer: the text changes with the next setName and is gone with the
// record.
Ncad::ErrorStatus VyDbSymbolTableRecord::getName(const wchar_t*& name) const
{
    name = m_name;
    return Ncad::eOk;
}

// Hands out a new array that the caller must free with delete[].
Ncad::ErrorStatus VyDbSymbolTableRecord::getName(wchar_t*& name) const
{
    name = new wchar_t[kNameUnits];
    std::wmemcpy(name, m_name, kNameUnits);
    return Ncad::eOk;
}

// Shared by this class and the record classes derived from it, which write their own version ahead
// of this part. The order is version, object fields, name, and readRecordFields depends on it.
Ncad::ErrorStatus VyDbSymbolTableRecord::writeRecordFields(QnDbFiler* filer) const
{
    filer->writeInt16(kRecordStreamVersion);
    Ncad::ErrorStatus es = QnDbObject::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    // The name takes a fixed block of 256 bytes whatever its length, so the reader can consume it
    // without a length field.
    unsigned char bytes[kNameBytes];
    orv::wideToUtf16Units(m_name, kNameUnits, bytes, kNameBytes / 2);
    filer->writeBytes(bytes, kNameBytes);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbSymbolTableRecord::readRecordFields(QnDbFiler* filer)
{
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk || version != kRecordStreamVersion)
        return filer->filerStatus();
    Ncad::ErrorStatus es = QnDbObject::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    // Read into a local block so that a failed read leaves the present name untouched.
    unsigned char bytes[kNameBytes] = {};
    filer->readBytes(bytes, kNameBytes);
    es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    std::wmemset(m_name, 0, kNameUnits);
    orv::utf16UnitsToWide(bytes, kNameBytes / 2, m_name, kNameUnits);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbSymbolTableRecord::fileOutFields(QnDbFiler* filer) const
{
    return writeRecordFields(filer);
}

Ncad::ErrorStatus VyDbSymbolTableRecord::fileInFields(QnDbFiler* filer)
{
    // Marked before reading, so the object counts as changed even when the read fails part way.
    ImpObject()->markChanged();
    return readRecordFields(filer);
}

// ---- iterators --------------------------------------------------------------------

void VyDbIterator::start(bool first, bool) { m_index = first ? 0 : m_length - 1; }

// Also records the direction, which done needs to know which end to test. With a length of 3,
// stepping forward from 2 gives 3 and stepping back from 0 gives -1, and both then count as done.
void VyDbIterator::step(bool forward, bool)
{
    m_forward = forward;
    m_index += forward ? 1 : -1;
}

bool VyDbIterator::done() const { return m_forward ? m_index >= m_length : m_index < 0; }

// A refused index leaves the position as it was, unlike the seek methods, which move it to -1 when
// nothing matches.
Ncad::ErrorStatus VyDbIterator::seekto(int i)
{
    if (i < 0 || i >= m_length)
        return Ncad::eOutOfRange;
    m_index = i;
    return Ncad::eOk;
}

bool VyDbIterator::Index(int i) { return seekto(i) == Ncad::eOk; }

VyDbSymbolTableIterator::VyDbSymbolTableIterator() = default;

VyDbSymbolTableIterator::VyDbSymbolTableIterator(const VyDbSymbolTableIterator& other)
    : VyDbIterator(other),
      m_snapshot(other.m_snapshot)
{
}

VyDbSymbolTableIterator& VyDbSymbolTableIterator::operator=(const VyDbSymbolTableIterator& other)
{
    if (this != &other) {
        VyDbIterator::operator=(other);
        m_snapshot = other.m_snapshot;
    }
    return *this;
}

VyDbSymbolTableIterator::~VyDbSymbolTableIterator() = default;

// Refills the snapshot, so an iterator can be initialised again. With skipErased both null and
// erased entries are dropped; without it null entries are kept, and callers must expect a null
// record. Only pointers are copied, never ownership.
void VyDbSymbolTableIterator::init(const WqArray<VyDbSymbolTableRecord*>& records, bool,
                                   bool skipErased)
{
    m_snapshot.setLogicalLength(0);
    for (int i = 0; i < records.length(); ++i) {
        VyDbSymbolTableRecord* r = records[i];
        if (skipErased && (!r || r->isErased() != 0))
            continue;
        m_snapshot.append(r);
    }
    // start and done work from this length, so it has to follow the filtered snapshot and not the
    // table's list.
    m_length = m_snapshot.length();
}

// Null means either a position outside the snapshot or a null entry kept by init.
VyDbSymbolTableRecord* VyDbSymbolTableIterator::current() const
{
    if (m_index < 0 || m_index >= m_snapshot.length())
        return nullptr;
    return m_snapshot[m_index];
}

// eOk does not promise a record: a null entry is handed out as null. Outside the snapshot the
// caller's pointer is left unchanged.
Ncad::ErrorStatus VyDbSymbolTableIterator::getRecord(VyDbSymbolTableRecord*& record,
                                                     WqDb::OpenMode mode, bool)
{
    if (m_index < 0 || m_index >= m_snapshot.length())
        return Ncad::eOutOfRange;
    record = m_snapshot[m_index];
    if (record)
        record->setOpenMode(mode);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbSymbolTableIterator::getRecordId(DbObjectId& id) const
{
    if (m_index < 0 || m_index >= m_snapshot.length())
        return Ncad::eOutOfRange;
    VyDbSymbolTableRecord* record = m_snapshot[m_index];
    if (record)
        id = record->objectId();
    else
        id.setNull();
    return Ncad::eOk;
}

// Compares the integer values of the ids. When nothing matches the position stays at -1, so
// current then returns null and getRecord gives eOutOfRange.
Ncad::ErrorStatus VyDbSymbolTableIterator::seek(DbObjectId id)
{
    m_index = -1;
    for (int i = 0; i < m_snapshot.length(); ++i) {
        VyDbSymbolTableRecord* r = m_snapshot[i];
        if (r && r->objectId().asIntId() == id.asIntId()) {
            m_index = i;
            return Ncad::eOk;
        }
    }
    return Ncad::eRecordNotFound;
}

Ncad::ErrorStatus VyDbSymbolTableIterator::seek(const VyDbSymbolTableRecord* record)
{
    m_index = -1;
    for (int i = 0; i < m_snapshot.length(); ++i) {
        if (m_snapshot[i] == record) {
            m_index = i;
            return Ncad::eOk;
        }
    }
    return Ncad::eRecordNotFound;
}

// ---- tables --------------------------------------------------------------------------

VyDbSymbolTable::VyDbSymbolTable() = default;

// The table owns what it lists, including records handed over through add.
VyDbSymbolTable::~VyDbSymbolTable()
{
    // A record listed more than once is deleted once.
    std::set<VyDbSymbolTableRecord*> deleted;
    for (int i = 0; i < m_records.length(); ++i) {
        VyDbSymbolTableRecord* r = m_records[i];
        if (r && deleted.insert(r).second)
            delete r;
    }
    m_records.setLogicalLength(0);
    m_byId.clear();
}

Ncad::ErrorStatus VyDbSymbolTable::relevance() { return Ncad::eOk; }

// Forgets the records without deleting them, so the destructor will not free them either. Whoever
// calls this must hold the pointers elsewhere.
void VyDbSymbolTable::ClearArrayNoFree()
{
    m_records.setLogicalLength(0);
    m_byId.clear();
}

// Names compare without regard to case. The first live match wins at once; an erased one is kept
// only as a fallback, and the first erased one is taken. With an erased "WALL" before a live
// "Wall", asking for "wall" returns the second.
VyDbSymbolTableRecord* VyDbSymbolTable::findByName(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    // A layer erased and made again keeps its erased record in the list
    // before the new one: the live record is the name's record.
    VyDbSymbolTableRecord* erased = nullptr;
    for (int i = 0; i < m_records.length(); ++i) {
        VyDbSymbolTableRecord* r = m_records[i];
        if (!r || _wcsicmp(r->name(), name) != 0)
            continue;
        if (r->isErased() == 0)
            return r;
        if (!erased)
            erased = r;
    }
    return erased;
}

// The result is null on every failure. eKeyNotFound means no record has the name, and
// eRecordErased means only erased ones have it and openErased is false.
Ncad::ErrorStatus VyDbSymbolTable::getAt(const wchar_t* name, VyDbSymbolTableRecord*& record,
                                         WqDb::OpenMode mode, bool openErased)
{
    record = nullptr;
    VyDbSymbolTableRecord* match = findByName(name);
    if (!match)
        return Ncad::eKeyNotFound;
    if (match->isErased() != 0 && !openErased)
        return Ncad::eRecordErased;
    match->setOpenMode(mode);
    record = match;
    return Ncad::eOk;
}

// Same rules as the overload above, but the record's open mode is not touched and a failure leaves
// the id null.
Ncad::ErrorStatus VyDbSymbolTable::getAt(const wchar_t* name, DbObjectId& id, bool openErased)
{
    id.setNull();
    VyDbSymbolTableRecord* match = findByName(name);
    if (!match)
        return Ncad::eKeyNotFound;
    if (match->isErased() != 0 && !openErased)
        return Ncad::eRecordErased;
    id = match->objectId();
    return Ncad::eOk;
}

// Erased records do not count here, which lets add reuse the name of an erased record.
bool VyDbSymbolTable::has(const wchar_t* name) const
{
    if (!name)
        return false;
    for (int i = 0; i < m_records.length(); ++i) {
        VyDbSymbolTableRecord* r = m_records[i];
        if (r && r->isErased() == 0 && _wcsicmp(r->name(), name) == 0)
            return true;
    }
    return false;
}

bool VyDbSymbolTable::has(DbObjectId id) const
{
    for (int i = 0; i < m_records.length(); ++i) {
        VyDbSymbolTableRecord* r = m_records[i];
        if (r && r->isErased() == 0 && r->objectId().asIntId() == id.asIntId())
            return true;
    }
    return false;
}

// The id is the map key, so it must be assigned before this call.
void VyDbSymbolTable::indexRecord(VyDbSymbolTableRecord* record)
{
    m_records.append(record);
    m_byId.emplace(record->objectId(), record);
}

// A null id marks a new record: it needs a database and a name no live record has, and then
// receives database, owner, id and a place among the pending additions. A record that already has
// an id skips all of this and is only listed. On an error nothing is listed and the record stays
// the caller's.
Ncad::ErrorStatus VyDbSymbolTable::add(VyDbSymbolTableRecord* record)
{
    if (!record)
        return Ncad::eInvalidInput;
    if (record->objectId().isNull()) {
        VyDbDatabase* db = database();
        if (!db)
            return Ncad::eNoDatabase;
        if (has(record->name()))
            return Ncad::eDuplicateRecordName;
        VyDbImpDatabase* imp = db->ImpDb();
        record->ImpObject()->setDatabase(db);
        record->ImpObject()->ownerId() = objectId();
        imp->assignNewId(record);
        imp->addPendingAddedObject(record);
    }
    indexRecord(record);
    return Ncad::eOk;
}

// The id is copied even when add fails, so a new record refused for its name hands back a null id.
// Check the status before using it.
Ncad::ErrorStatus VyDbSymbolTable::add(DbObjectId& id, VyDbSymbolTableRecord* record)
{
    Ncad::ErrorStatus es = add(record);
    if (record)
        id = record->objectId();
    return es;
}

// The caller deletes the iterator.
Ncad::ErrorStatus VyDbSymbolTable::newIterator(VyDbSymbolTableIterator*& it, bool,
                                               bool skipErased) const
{
    it = new VyDbSymbolTableIterator();
    it->init(m_records, true, skipErased);
    return Ncad::eOk;
}

// Resolves an id that carries no pointer yet. No path returns eOk: eIdBoundByTable is the answer
// when the id was found and replaced by the record's own, and the other codes leave it unchanged.
Ncad::ErrorStatus VyDbSymbolTable::relevance(DbObjectId& id)
{
    if (!id.isPtNULL())
        return Ncad::eAlreadyInDb;
    if (id.asIntId() == 0)
        return Ncad::eInvalidInput;
    if (m_records.isEmpty())
        return Ncad::eAlreadyInDb;
    auto it = m_byId.find(id);
    if (it == m_byId.end() || !it->second)
        return Ncad::eInvalidInput;
    id = it->second->objectId();
    return Ncad::eIdBoundByTable;
}

Ncad::ErrorStatus VyDbSymbolTable::writeTableFields(QnDbFiler* filer) const
{
    filer->writeInt16(kTableStreamVersion);
    Ncad::ErrorStatus es = QnDbObject::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    // Counted in a pass of its own because the number precedes the records. Both loops must apply
    // the same test, or the reader would expect the wrong number: with m_savedAll false and a list
    // of one null, one unsaved and one saved record, n is 1.
    uint32_t n = 0;
    for (int i = 0; i < m_records.length(); ++i)
        if (m_records[i] && (m_savedAll || m_records[i]->saved()))
            ++n;
    filer->writeUInt32(n);
    for (int i = 0; i < m_records.length(); ++i) {
        VyDbSymbolTableRecord* r = m_records[i];
        if (!r || !(m_savedAll || r->saved()))
            continue;
        VyRxClass* cls = r->isA();
        // readTableFields creates the record from this name, so it has to come before the record's
        // fields.
        filer->writeString(cls ? cls->name() : L"");
        r->fileOutFields(filer);
    }
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbSymbolTable::readTableFields(QnDbFiler* filer)
{
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk || version != kTableStreamVersion)
        return filer->filerStatus();
    // A table is read once, into a new database's empty table. Read again
    // (a file listed twice), its records would take the places of live ones
    // that the database and its pending lists still hold: refused whole.
    if (m_records.length() > 0) {
        filer->setFilerStatus(Ncad::eAlreadyInDb);
        return filer->filerStatus();
    }
    Ncad::ErrorStatus es = QnDbObject::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    uint32_t n = 0;
    filer->readUInt32(&n);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // The count comes from the stream, so it is checked before any record is created from it.
    if (!filer->checkCount(n, kMinRecordBytes, kMaxRecords))
        return filer->filerStatus();

    VyDbDatabase* db = database();
    for (uint32_t i = 0; i < n; ++i) {
        wchar_t className[kClassNameUnits] = {};
        filer->readString(className, kClassNameUnits);
        es = filer->filerStatus();
        if (es != Ncad::eOk)
            return es;
        VyRxObject* made = nullptr;
        // The stored class name picks the class to create. Records read before a failure stay in
        // the table.
        if (WqNewObject(made, className) != Ncad::eOk || !made)
            return Ncad::eUnknownClass;
        VyDbSymbolTableRecord* record = VyDbSymbolTableRecord::cast(made);
        if (!record) {
            // The object exists but is not a table record, and nothing else holds it yet.
            delete made;
            return Ncad::eUnknownClass;
        }
        record->ImpObject()->setDatabase(db);
        record->fileInFields(filer);
        es = filer->filerStatus();
        if (es != Ncad::eOk) {
            // Not listed yet at this point, so the destructor would never reach it.
            delete record;
            return es;
        }
        m_records.append(record);
        m_byId.emplace(record->objectId(), record);
        // A table without a database still fills its list and map; only the pending list is
        // skipped.
        if (db)
            db->ImpDb()->addPendingAddedObject(record);
    }
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbSymbolTable::fileOutFields(QnDbFiler* filer) const
{
    return writeTableFields(filer);
}

Ncad::ErrorStatus VyDbSymbolTable::fileInFields(QnDbFiler* filer)
{
    ImpObject()->markChanged();
    return readTableFields(filer);
}
