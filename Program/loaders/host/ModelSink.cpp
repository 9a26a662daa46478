/*
 * Puts entities, GUIDs, layers and named texts into a drawing database, and provides a sink that
 * works without the program. An added entity gets its properties and layer, then goes to the
 * database, then to the GUID index, and is closed last. The working sink keeps that index in a map
 * from GUID to id, which registering, unregistering and lookup share. Named texts live two
 * dictionary levels deep, as group and key. The free functions open objects themselves and close
 * what they opened before returning.
 */
#include "ModelSink.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <random>

#include "DbHostApplicationServices.h"
#include "QnDbDictionary.h"
#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "QnDbXrecord.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbLayerTable.h"
#include "VyDbOpen.h"
#include "resbuf.h"

DbObjectId ModelSink::layer(const CString& name) { return GetOrCreateLayer(database(), name); }

// Owns the entity from the call on: it is deleted on failure and closed, not deleted, on success.
// guid is both input and output; it changes only once the database has taken the entity, so after
// a failure the caller still has its old text.
DbObjectId ModelSink::add(VyDbEntity* entity, const DbObjectId& layer, const std::wstring& code,
                          const std::wstring& name, std::wstring& guid,
                          std::vector<DbObjectId>& added, const EntityExtras& extras)
{
    VyDbDatabase* target = database();
    if (!entity || !target) {
        delete entity;
        return DbObjectId();
    }
    CString text = guid.empty() ? newGuid() : CString(guid.c_str());
    if (extras.properties == EntityProperties::kAll)
        entity->SetBaseProperties(text, CString(code.c_str()), CString(name.c_str()),
                                  CString(extras.showName.c_str()),
                                  CString(extras.typeCode.c_str()));
    else if (extras.properties == EntityProperties::kGuidOnly)
        entity->SetEntGUID(text);
    if (!layer.isNull())
        entity->setLayer(layer, 1, false);
    DbObjectId id;
    if (target->addWqDbEntity(id, entity) != Ncad::eOk || id.isNull()) {
        delete entity;
        return DbObjectId();
    }
    // The index may swap a GUID already in use for a new one by changing text. Comparing with this
    // copy finds the swap while the entity is still open, so that entity, index and caller's guid
    // agree.
    const CString made = text;
    registerGuid(id, text);
    if (text != made && extras.properties != EntityProperties::kNone)
        entity->SetEntGUID(text);
    guid = text.GetString();
    // Runs before close, so the callback can still change the entity, and after registration, so
    // it sees the final GUID.
    if (extras.beforeClose)
        extras.beforeClose(*entity, guid);
    entity->close();
    added.push_back(id);
    return id;
}

// ---- the sink without a program -----------------------------------------------------------

VyDbDatabase* WorkingModelSink::database()
{
    // A target set on the sink wins over the application's working database, and is looked up anew
    // at each call.
    return targetDatabase ? targetDatabase : dbHostApplicationServices()->workingDatabase();
}

const EntityFactory& WorkingModelSink::entities() const
{
    // An empty factory: make answers null for every record type here. Being static, it outlives
    // the returned reference.
    static const EntityFactory none;
    return none;
}

bool WorkingModelSink::entityBox(const DbObjectId& id, QnDbExtents& box)
{
    QnDbEntity* entity = nullptr;
    if (id.isNull() || vydbOpenQnDbEntity(entity, id, WqDb::kForRead, false) != Ncad::eOk ||
        !entity)
        return false;
    const bool bounded = entity->bounds(box);
    entity->close();
    return bounded;
}

CString WorkingModelSink::newGuid()
{
    // Readers beside the load's thread draw GUIDs too.
    static std::mutex drawing;
    // The generator is shared by all callers, so the lock covers both its first seeding and the
    // two draws.
    std::lock_guard<std::mutex> lock(drawing);
    static std::mt19937_64 gen{std::random_device{}()};
    // Two 64-bit draws fill the five groups. With a = 0x0123456789ABCDEF the first three read
    // 01234567-89AB-CDEF; b gives the fourth from its top 16 bits and the last from its low bits.
    const uint64_t a = gen(), b = gen();
    CString s;
    s.Format(L"%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
             static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
             static_cast<unsigned>(b >> 48),
             static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return s;
}

void WorkingModelSink::registerGuid(const DbObjectId& id, CString& guid)
{
    // A taken GUID is never overwritten: the newcomer gets a fresh one through the reference. This
    // holds even when the same id registers its own GUID twice, so unregister it first.
    while (guids.count(guid))
        guid = newGuid();
    guids[guid] = id;
}

void WorkingModelSink::unregisterGuid(const DbObjectId& id, const CString& guid)
{
    auto it = guids.find(guid);
    // The id must match too, so an entity that asked for a taken GUID and got another cannot
    // remove the first holder's entry.
    if (it != guids.end() && it->second == id)
        guids.erase(it);
}

CString WorkingModelSink::namedText(const CString& group, const CString& key)
{
    return GetNamedObjectText(database(), group, key);
}

void WorkingModelSink::setNamedText(const CString& text, const CString& group, const CString& key)
{
    SetNamedObjectText(database(), text, group, key);
}

DbObjectId WorkingModelSink::findEntity(const CString& guid) const
{
    auto it = guids.find(guid);
    // Erasing an entity does not drop its map entry, so an erased one is filtered out here and
    // answered like an unknown GUID.
    if (it == guids.end() || it->second.isErased())
        return DbObjectId();
    return it->second;
}

// ---- layers and named texts -----------------------------------------------------------------

DbObjectId GetOrCreateLayer(VyDbDatabase* db, const CString& name)
{
    DbObjectId id;
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForWrite) != Ncad::eOk || !table)
        return id;
    // Opened for write from the start, since a missing layer is added through the same open table.
    // If adding fails, the record is still ours to delete and id is reset to null.
    if (table->getAt(name.GetString(), id, false) != Ncad::eOk || id.isNull()) {
        auto* record = new VyDbLayerTableRecord();
        record->setName(name.GetString());
        record->setIsOff(false);
        if (table->add(id, record) != Ncad::eOk) {
            delete record;
            id = DbObjectId();
        }
    }
    table->close();
    return id;
}

namespace {

// The entry of a dictionary as the wanted class, opened in the mode; null
// when missing or of another class.
template <class T> T* entry(VyDbDictionary* dict, const CString& key, WqDb::OpenMode mode)
{
    QnDbObject* object = nullptr;
    if (!dict || dict->getAt(key.GetString(), object, mode) != Ncad::eOk || !object)
        return nullptr;
    // An object of another class is closed here, since the caller gets only null and could not
    // close it. A non-null result is open and the caller must close it.
    T* typed = T::cast(object);
    if (!typed)
        object->close();
    return typed;
}

// The entry opened for write, added new when the key is free; null when
// the key holds another class or the entry cannot be added.
template <class T> T* entryOrNew(VyDbDictionary* dict, const CString& key)
{
    if (T* found = entry<T>(dict, key, WqDb::kForWrite))
        return found;
    // entry also answers null for a key held by another class or one that will not open. Only a
    // key that is really free goes on to setAt, so existing data is not replaced.
    if (dict->has(key.GetString()))
        return nullptr;
    auto* made = new T();
    DbObjectId id;
    if (dict->setAt(key.GetString(), made, id) == Ncad::eOk)
        return made;
    delete made;
    return nullptr;
}

} // namespace

CString GetNamedObjectText(VyDbDatabase* db, const CString& group, const CString& key)
{
    CString text;
    VyDbDictionary* named = nullptr;
    if (!db || db->getNamedObjectsDictionary(named, WqDb::kForRead) != Ncad::eOk || !named)
        return text;
    // Reading creates nothing: a group or key never written reads as "".
    if (VyDbDictionary* sub = entry<VyDbDictionary>(named, group, WqDb::kForRead)) {
        if (VyDbXrecord* record = entry<VyDbXrecord>(sub, key, WqDb::kForRead)) {
            resbuf* chain = nullptr;
            // Only a first item of text type with a non-null string counts; otherwise the result
            // stays "", the same as for a missing key.
            if (record->rbChain(chain) == Ncad::eOk && chain && chain->type == kResbufText &&
                chain->value.text)
                text = chain->value.text;
            record->close();
        }
        sub->close();
    }
    named->close();
    return text;
}

bool SetNamedObjectText(VyDbDatabase* db, const CString& text, const CString& group,
                        const CString& key)
{
    VyDbDictionary* named = nullptr;
    if (!db || db->getNamedObjectsDictionary(named, WqDb::kForWrite) != Ncad::eOk || !named)
        return false;
    bool ok = false;
    if (VyDbDictionary* sub = entryOrNew<VyDbDictionary>(named, group)) {
        if (VyDbXrecord* record = entryOrNew<VyDbXrecord>(sub, key)) {
            resbuf* chain = acutNewRb(kResbufText);
            const size_t n = static_cast<size_t>(text.GetLength());
            // Room for the terminator: "abc" has n = 3, takes 4 units and gets its null at index
            // 3.
            chain->value.text = new wchar_t[n + 1];
            std::copy(text.GetString(), text.GetString() + n, chain->value.text);
            chain->value.text[n] = L'\0';
            ok = record->setFromRbChain(*chain, db) == Ncad::eOk;
            acutRelRb(chain);
            record->close();
        }
        sub->close();
    }
    named->close();
    return ok;
}

VyDbDatabase* WorkingDatabase()
{
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// Compares names exactly, including case, and stops at the first match; null when there is none.
DbObjectId FindLayerByName(const CString& name)
{
    DbObjectId found;
    VyDbDatabase* db = WorkingDatabase();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return found;
    VyDbLayerTableIterator* raw = nullptr;
    if (table->newIterator(raw, true, true) == Ncad::eOk && raw) {
        // Owns the iterator and frees it at the end of this block, before the table is closed.
        std::unique_ptr<VyDbLayerTableIterator> it(raw);
        for (it->start(true, true); found.isNull() && !it->done(); it->step(true, true)) {
            VyDbLayerTableRecord* record = nullptr;
            if (it->getRecord(record, WqDb::kForRead) != Ncad::eOk || !record)
                continue;
            if (record->name() && std::wcscmp(record->name(), name.GetString()) == 0)
                found = record->objectId();
            record->close();
        }
    }
    table->close();
    return found;
}

int CollectEntityIdsOnLayer(std::vector<DbObjectId>& ids, const DbObjectId& layer)
{
    // Earlier contents of ids are dropped, and entities that cannot be opened are left out of the
    // count.
    ids.clear();
    DbObjectIdArray all;
    vyedDbGet(all);
    for (int i = 0; i < all.length(); ++i) {
        QnDbEntity* entity = nullptr;
        if (vydbOpenQnDbEntity(entity, all[i], WqDb::kForRead) != Ncad::eOk || !entity)
            continue;
        if (entity->layerId() == layer)
            ids.push_back(all[i]);
        entity->close();
    }
    return static_cast<int>(ids.size());
}

// Erases the layer only if no entity was found on it, its record is not in use and its name passes
// the bar test. True means that the erase was requested.
bool EraseLayerIfUnused(const DbObjectId& layer)
{
    std::vector<DbObjectId> onLayer;
    if (layer.isNull() || CollectEntityIdsOnLayer(onLayer, layer) > 0)
        return false;
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, layer, WqDb::kForWrite) != Ncad::eOk || !object)
        return false;
    VyDbLayerTableRecord* record = VyDbLayerTableRecord::cast(object);
    const wchar_t* name = record ? record->name() : nullptr;
    const wchar_t* bar = name ? std::wcschr(name, L'|') : nullptr;
    // A bar after the first character protects the layer: "A|B" is kept, while "|B" or a name
    // without a bar may go.
    const bool erase = record && !record->isInUse() && !(bar && bar != name);
    if (erase)
        object->erase(true);
    object->close();
    return erase;
}
