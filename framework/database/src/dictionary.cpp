// Dictionaries of named database objects and their iterator.
#include "QnDbDictionary.h"

#include <cwchar>
#include <string>

#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "VyDbDatabase.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"

namespace {

// Opens each dictionary's stream. fileInFields accepts this value and no other: a higher one
// answers eMakeMeProxy, a lower one eBadVersion. Raising it after a layout change therefore also
// calls for a branch there that still reads the old layout.
constexpr int16_t kDictionaryVersion = 1;

// Nesting of dictionaries being filed in or out on this thread.
thread_local int t_nesting = 0;

// One guard lives in each running fileOutFields or fileInFields. Its destructor takes the level
// back on every return path, so an early error cannot leave the thread's count too high for the
// next stream.
struct NestingGuard {
    NestingGuard() { ++t_nesting; }
    ~NestingGuard() { --t_nesting; }
    // The outermost dictionary already counts as 1, so exactly kMaxNestingDepth levels pass.
    bool tooDeep() const { return t_nesting > VyDbDictionary::kMaxNestingDepth; }
};

// First UTF-16 unit of a character (the high surrogate beyond the BMP).
uint32_t leadUnit(uint32_t c)
{
    // U+1F600 lies 0xF600 above 0x10000, which shifts down to 0x3D and gives 0xD83D; U+0041 stays
    // 0x41.
    return c >= 0x10000 && c <= 0x10FFFF ? 0xD800 + ((c - 0x10000) >> 10) : c;
}

// A key is filed as UTF-16: a lone surrogate or a value beyond U+10FFFF
// would be filed as U+FFFD and come back as another key (two such keys as
// one, losing an entry).
bool isFileableKey(const wchar_t* key)
{
    for (; *key; ++key) {
        // Each element is judged alone, so a surrogate pair given as two elements is refused as
        // well.
        uint32_t c = static_cast<uint32_t>(*key);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

} // namespace

// Orders keys by their UTF-16 units, and case counts. U+1F600 comes before U+FF5E, because its
// lead unit 0xD83D is below 0xFF5E, although its code point is higher.
bool VyDbDictionaryKeyLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t x = static_cast<uint32_t>(a[i]);
        uint32_t y = static_cast<uint32_t>(b[i]);
        if (x == y)
            continue;
        uint32_t lx = leadUnit(x), ly = leadUnit(y);
        if (lx != ly)
            return lx < ly;
        // Same high surrogate: the low surrogates order as the characters.
        return x < y;
    }
    // One key is the start of the other here, so the shorter sorts first: "AB" before "ABC". Equal
    // keys answer false both ways, as an ordered map demands.
    return a.size() < b.size();
}

// ---------------------------------------------------------------------------
// VyDbDictionaryIterator

VYRX_DEFINE_MEMBERS(VyDbDictionaryIterator, VyRxObject);

VyDbDictionaryIterator::VyDbDictionaryIterator() = default;
VyDbDictionaryIterator::~VyDbDictionaryIterator() = default;

// ---------------------------------------------------------------------------
// VyDbImpDictionaryIterator

VYRX_DEFINE_MEMBERS(VyDbImpDictionaryIterator, VyDbDictionaryIterator);

VyDbImpDictionaryIterator::VyDbImpDictionaryIterator() : m_objects(0, 8) {}

VyDbImpDictionaryIterator::~VyDbImpDictionaryIterator() = default;

// Takes a snapshot of the object pointers in map order. Entries added or removed later do not show
// in it, and the objects stay owned by the dictionary, so the iterator must not be used once one
// of them is deleted.
void VyDbImpDictionaryIterator::Init(const VyDbDictionary::EntryMap& entries)
{
    m_objects.removeAll();
    // Null objects are left out, so the other methods can dereference each slot below m_count, and
    // m_count can be less than numEntries().
    for (const auto& entry : entries)
        if (entry.second)
            m_objects.append(entry.second);
    m_count = m_objects.length();
    m_position = 0;
}

// Init copies no keys, so there is no name to give; nameAt on the dictionary finds it from
// objectId().
const wchar_t* VyDbImpDictionaryIterator::name() const { return nullptr; }

Ncad::ErrorStatus VyDbImpDictionaryIterator::getObject(QnDbObject*& object, WqDb::OpenMode mode)
{
    if (m_position < 0 || m_position >= m_count)
        return Ncad::eOutOfRange;
    object = m_objects[m_position];
    object->setOpenMode(mode);
    return Ncad::eOk;
}

DbObjectId VyDbImpDictionaryIterator::objectId() const
{
    if (m_position < 0 || m_position >= m_count)
        return DbObjectId();
    return m_objects[m_position]->objectId();
}

bool VyDbImpDictionaryIterator::done() const { return m_position >= m_count; }

// With two objects the position goes from 0 to 1 (true), then to 2 (false), and stays at 2 on
// further calls.
bool VyDbImpDictionaryIterator::next()
{
    if (m_position < m_count)
        ++m_position;
    return m_position < m_count;
}

// A linear search; a null or unknown id answers false and leaves the position where it was.
bool VyDbImpDictionaryIterator::setPosition(DbObjectId id)
{
    if (id.isNull())
        return false;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_objects[i]->objectId() == id) {
            m_position = i;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// VyDbDictionary

VYRX_DEFINE_FULL_MEMBERS(VyDbDictionary, QnDbObject, 3071u);

VyDbDictionary::VyDbDictionary() = default;

// The dictionary owns its objects, and an inner dictionary deletes its own in turn. Objects taken
// out by remove are no longer in the map and are not reached here.
VyDbDictionary::~VyDbDictionary()
{
    for (auto& entry : m_entries)
        delete entry.second;
    m_entries.clear();
}

// Checks first, then inserts, then binds the object to the database. On eOk the dictionary owns
// the object; on any other status it still belongs to the caller.
Ncad::ErrorStatus VyDbDictionary::setAt(const wchar_t* key, QnDbObject* object, DbObjectId& id)
{
    if (!key || !object || object == this || std::wcslen(key) > kMaxStreamKeyChars ||
        !isFileableKey(key))
        return Ncad::eInvalidInput;
    // An object held anywhere below this dictionary, or a dictionary that
    // holds this one, would be owned twice.
    if (holds(object))
        return Ncad::eInvalidInput;
    // A ring of dictionaries would also make holds, nestingDepth and the destructor recurse
    // without end.
    if (const VyDbDictionary* inner = VyDbDictionary::cast(object))
        if (inner->holds(this))
            return Ncad::eInvalidInput;
    // emplace never replaces: under a key already in use the old object stays.
    auto inserted = m_entries.emplace(std::wstring(key), object);
    if (!inserted.second)
        return Ncad::eDuplicateKey;
    VyDbDatabase* db = database();
    // Comes after the insert, so a duplicate key uses up no id number and leaves the object's
    // database as it was. Without a database the object is stored unbound, and the caller gets
    // whatever id it already has.
    if (db) {
        object->ImpObject()->setDatabase(db);
        object->ImpObject()->objectId().bind(db->incIdCount(), object);
    }
    id = object->objectId();
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbDictionary::getAt(const wchar_t* key, QnDbObject*& object,
                                        WqDb::OpenMode mode) const
{
    if (!key)
        return Ncad::eKeyNotFound;
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return Ncad::eKeyNotFound;
    // For an entry without an object the caller's pointer becomes null and the answer is
    // eKeyNotFound, although has(key) is true.
    object = it->second;
    if (!object)
        return Ncad::eKeyNotFound;
    object->setOpenMode(mode);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbDictionary::getAt(const wchar_t* key, DbObjectId& id) const
{
    if (!key)
        return Ncad::eKeyNotFound;
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return Ncad::eKeyNotFound;
    // Unlike the overload that hands out the object, an entry without one counts as found here and
    // gives a null id.
    if (it->second)
        id = it->second->objectId();
    else
        id.setNull();
    return Ncad::eOk;
}

bool VyDbDictionary::has(const wchar_t* key) const
{
    return key && m_entries.find(key) != m_entries.end();
}

bool VyDbDictionary::has(DbObjectId id) const
{
    // A null id would otherwise match an object whose own id is null.
    if (id.isNull())
        return false;
    for (const auto& entry : m_entries)
        if (entry.second && entry.second->objectId() == id)
            return true;
    return false;
}

Ncad::ErrorStatus VyDbDictionary::remove(const wchar_t* key)
{
    if (!key)
        return Ncad::eKeyNotFound;
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return Ncad::eKeyNotFound;
    // Only the map entry goes. The object is not deleted, and the destructor will no longer delete
    // it either, so a caller who needs the pointer must fetch it with getAt first.
    m_entries.erase(it);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbDictionary::remove(const wchar_t* key, DbObjectId& id)
{
    if (!key)
        return Ncad::eKeyNotFound;
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return Ncad::eKeyNotFound;
    // An entry without an object leaves id as the caller passed it.
    if (it->second)
        id = it->second->objectId();
    m_entries.erase(it);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbDictionary::remove(DbObjectId id)
{
    if (id.isNull())
        return Ncad::eKeyNotFound;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second && it->second->objectId() == id) {
            m_entries.erase(it);
            return Ncad::eOk;
        }
    }
    return Ncad::eKeyNotFound;
}

int32_t VyDbDictionary::numEntries() const { return static_cast<int32_t>(m_entries.size()); }

Ncad::ErrorStatus VyDbDictionary::nameAt(DbObjectId id, std::wstring& name) const
{
    if (id.isNull())
        return Ncad::eKeyNotFound;
    for (const auto& entry : m_entries) {
        if (entry.second && entry.second->objectId() == id) {
            name = entry.first;
            return Ncad::eOk;
        }
    }
    return Ncad::eKeyNotFound;
}

// Files the same object under another key; the object and its id do not change. Renaming an entry
// to its present name answers false, because that key is already taken.
bool VyDbDictionary::setName(const wchar_t* oldName, const wchar_t* newName)
{
    if (!oldName || !newName || !*newName || std::wcslen(newName) > kMaxStreamKeyChars ||
        !isFileableKey(newName))
        return false;
    auto it = m_entries.find(oldName);
    if (it == m_entries.end() || m_entries.count(newName))
        return false;
    // Saved before the erase, which makes the iterator invalid.
    QnDbObject* object = it->second;
    m_entries.erase(it);
    m_entries.emplace(std::wstring(newName), object);
    return true;
}

// The requested order is ignored: the walk follows the map. The iterator is not kept here, so the
// caller has to delete it.
VyDbDictionaryIterator* VyDbDictionary::newIterator(VyRx::DictIterType) const
{
    VyDbImpDictionaryIterator* it = new VyDbImpDictionaryIterator;
    it->Init(m_entries);
    return it;
}

Ncad::ErrorStatus VyDbDictionary::relevance()
{
    for (auto& entry : m_entries)
        if (entry.second)
            entry.second->relevance();
    return Ncad::eOk;
}

// Looks for the pointer at any depth; the dictionary itself does not count. The recursion ends
// because setAt lets no dictionary contain itself.
bool VyDbDictionary::holds(const QnDbObject* object) const
{
    for (const auto& entry : m_entries) {
        if (entry.second == object)
            return true;
        if (const VyDbDictionary* inner = VyDbDictionary::cast(entry.second))
            if (inner->holds(object))
                return true;
    }
    return false;
}

// A dictionary with no inner dictionary answers 1; one holding a second that holds a third answers
// 3.
int VyDbDictionary::nestingDepth() const
{
    int deepest = 0;
    for (const auto& entry : m_entries) {
        if (const VyDbDictionary* inner = VyDbDictionary::cast(entry.second)) {
            int d = inner->nestingDepth();
            if (d > deepest)
                deepest = d;
        }
    }
    return deepest + 1;
}

// The layout is version, base class fields, count, then key, class name and object fields for each
// entry. fileInFields reads in the same order, so the two must change together.
Ncad::ErrorStatus VyDbDictionary::fileOutFields(QnDbFiler* filer) const
{
    if (!filer)
        return Ncad::eInvalidInput;
    // Everything that could stop the write is checked before the first
    // byte, so a refused dictionary leaves no half-written stream.
    NestingGuard nesting;
    // t_nesting - 1 is the number of dictionaries being filed around this one. At t_nesting 3 with
    // a depth of 2, the stream needs 2 + 2 = 4 levels.
    if (t_nesting - 1 + nestingDepth() > kMaxNestingDepth || m_entries.size() > kMaxStreamEntries)
        return Ncad::eInvalidInput;
    // The reader creates each object from its class name, so an entry without an object or a class
    // cannot be filed.
    for (const auto& entry : m_entries)
        if (!entry.second || !entry.second->isA())
            return Ncad::eUnknownClass;

    filer->writeInt16(kDictionaryVersion);
    Ncad::ErrorStatus es = QnDbObject::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    // The count has 16 bits, so kMaxStreamEntries must not exceed 65535: 65536 entries would be
    // filed as 0.
    filer->writeUInt16(static_cast<uint16_t>(m_entries.size()));
    for (const auto& entry : m_entries) {
        filer->writeString(entry.first.c_str());
        filer->writeString(entry.second->isA()->name());
        es = entry.second->fileOutFields(filer);
        if (es != Ncad::eOk)
            return es;
    }
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbDictionary::fileInFields(QnDbFiler* filer)
{
    if (!filer)
        return Ncad::eInvalidInput;
    NestingGuard nesting;
    if (nesting.tooDeep()) {
        // Reading cannot go on: the status stops the outer levels too.
        if (filer->filerStatus() == Ncad::eOk)
            filer->setFilerStatus(Ncad::eStreamTooLarge);
        return filer->filerStatus();
    }
    // Marked before the first read, since a read that fails midway can already have added entries.
    ImpObject()->markChanged();
    int16_t version = 0;
    filer->readInt16(&version);
    VyRxDictionary* classes = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
    // Tested before the filer's status, so a missing class dictionary is reported even when the
    // version could not be read.
    if (!classes)
        return Ncad::eNoClassDictionary;
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (version > kDictionaryVersion)
        return Ncad::eMakeMeProxy;
    if (version < kDictionaryVersion)
        return Ncad::eBadVersion;

    Ncad::ErrorStatus es = QnDbObject::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    // With 100 bytes left at most 100 / 22 = 4 entries pass checkCount, so a damaged count is
    // refused before any object is created.
    uint16_t count = 0;
    filer->readUInt16(&count);
    // An entry takes at least two strings and a version word.
    if (!filer->checkCount(count, 2 * 10 + 2, kMaxStreamEntries))
        return filer->filerStatus();

    for (uint32_t i = 0; i < count; ++i) {
        std::wstring key, className;
        filer->readString(key);
        filer->readString(className);
        if ((es = filer->filerStatus()) != Ncad::eOk)
            return es;
        if (key.size() > kMaxStreamKeyChars || className.size() > kMaxStreamKeyChars)
            return Ncad::eStreamTooLarge;
        VyRxClass* cls = VyRxClass::cast(classes->at(className.c_str()));
        if (!cls)
            return Ncad::eUnknownClass;
        VyRxObject* made = cls->create();
        QnDbObject* object = QnDbObject::cast(made);
        if (!object) {
            delete made;
            return Ncad::eUnknownClass;
        }
        // Set before the object reads its fields, so that an inner dictionary can hand the
        // database on to its own entries.
        if (VyDbDatabase* db = database())
            object->ImpObject()->setDatabase(db);
        es = object->fileInFields(filer);
        // An object can answer eOk although the filer has failed, so both are asked.
        if (es == Ncad::eOk)
            es = filer->filerStatus();
        if (es != Ncad::eOk) {
            // The entry did not read its whole stream: what follows cannot
            // be found any more.
            delete object;
            return es;
        }
        // The first entry with a key wins, even one that was in the map before reading. The later
        // object has been read to its end, so the stream stays in step, and is then dropped.
        if (!m_entries.emplace(std::move(key), object).second)
            delete object;
    }
    return filer->filerStatus();
}
