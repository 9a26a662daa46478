// Dictionaries and the system registry.

#include <cwchar>
#include <new>
#include <string>
#include <utility>

#include "VyRxInternal.h"
#include "vyplat/Text.h"

// --- VyRxDictionary -------------------------------------------------------------

VYRX_DEFINE_MEMBERS(VyRxDictionary, VyRxObject);

VyRxDictionary::VyRxDictionary() = default;
// A copied dictionary takes over no entries; only the base part is passed on.
VyRxDictionary::VyRxDictionary(const VyRxDictionary& other) : VyRxObject(other) {}
VyRxDictionary::VyRxDictionary(VyRxDictionary&& other) : VyRxObject(other) {}
VyRxDictionary& VyRxDictionary::operator=(const VyRxDictionary&) { return *this; }
VyRxDictionary& VyRxDictionary::operator=(VyRxDictionary&&) { return *this; }
VyRxDictionary::~VyRxDictionary() = default;

// For callers that don't need the id of the entry; the value written to it is dropped.
VyRxObject* VyRxDictionary::atPut(const wchar_t* key, VyRxObject* obj)
{
    uint32_t id = 0;
    return atPut(key, obj, id);
}

// --- VyRxImpDictionary ----------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VyRxImpDictionary, VyRxDictionary, 1u);

// Null matches nothing, not even another null.
bool vyrxKeysMatch(const wchar_t* a, const wchar_t* b) { return a && b && _wcsicmp(a, b) == 0; }

VyRxImpDictionary::VyRxImpDictionary(bool ownsObjects) : mOwnsObjects(ownsObjects ? 1 : 0) {}

// Objects go first and the entries after them, so the list stays readable while the objects'
// destructors run.
VyRxImpDictionary::~VyRxImpDictionary()
{
    if (mOwnsObjects) {
        for (int i = 0; i < mEntries.logicalLength(); ++i) {
            VyRxObject* obj = mEntries[i]->obj;
            // Cleared before the delete, so that a look-up made from the object's destructor finds
            // null and not the object being destroyed.
            mEntries[i]->obj = nullptr;
            delete obj;
        }
    }
    for (int i = 0; i < mEntries.logicalLength(); ++i)
        delete mEntries[i];
    mEntries.setPhysicalLength(0);
}

namespace {

// A character folded as the case-blind comparison folds it (vyrxKeysMatch).
inline wchar_t folded(wchar_t c)
{
    // ASCII letters are folded by arithmetic, 'A' (65) plus 32 giving 'a' (97), which spares the
    // common case a call to foldCase.
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    return vyplat::foldCase(c);
}

// One character is folded to one character, so the length is kept; findKey depends on that when it
// compares lengths. The key must not be null, and the copy may throw when memory runs out.
std::wstring foldedKey(const wchar_t* key)
{
    std::wstring out(key);
    for (wchar_t& c : out)
        c = folded(c);
    return out;
}

} // namespace

// The first entry whose key matches without regard to case: its folded key
// has the length of the key and the key's characters, folded, one by one.
// Registry look-ups by class name run for every object a file brings.
int VyRxImpDictionary::findKey(const wchar_t* key) const
{
    if (!key)
        return -1;
    const size_t n = std::wcslen(key);
    for (int i = 0; i < mEntries.logicalLength(); ++i) {
        const std::wstring& candidate = mEntries[i]->folded;
        // The stored form is already folded and has a known length, so most mismatches cost one
        // comparison of sizes.
        if (candidate.size() != n)
            continue;
        // For the key "LiNe" and the stored "line" the loop stops at 4, the length, which is a
        // match; for "lint" it stops at 3.
        size_t at = 0;
        while (at < n && folded(key[at]) == candidate[at])
            ++at;
        if (at == n)
            return i;
    }
    return -1;
}

// Ids need not be unique, as insert checks only the key. The first entry in the list wins.
int VyRxImpDictionary::findId(uint32_t id) const
{
    for (int i = 0; i < mEntries.logicalLength(); ++i)
        if (mEntries[i]->id == id)
            return i;
    return -1;
}

VyRxObject* VyRxImpDictionary::at(uint32_t id) const
{
    const int i = findId(id);
    return i < 0 ? nullptr : mEntries[i]->obj;
}

VyRxObject* VyRxImpDictionary::at(const wchar_t* key) const
{
    const int i = findKey(key);
    return i < 0 ? nullptr : mEntries[i]->obj;
}

// The unlinking comes first because it has to read the object; otherwise the parent would keep a
// pointer to freed memory.
void VyRxImpDictionary::disposeObject(VyRxObject* obj)
{
    if (!obj)
        return;
    vyrxUnlinkFromParent(obj);
    delete obj;
}

// Replaces the object of an existing entry. An unknown id stores nothing and gives null, since
// there is no key to make an entry from.
VyRxObject* VyRxImpDictionary::atPut(uint32_t id, VyRxObject* obj)
{
    const int i = findId(id);
    if (i < 0)
        return nullptr;
    VyRxObject* previous = mEntries[i]->obj;
    // The new object is in place before the old one is disposed of, so the entry does not refer to
    // an object under destruction.
    mEntries[i]->obj = obj;
    // An owning dictionary disposes of the object it no longer holds.
    if (mOwnsObjects && previous && previous != obj)
        disposeObject(previous);
    // Stored again, a descriptor is appended to its parent's children again.
    vyrxLinkToParent(obj);
    return obj;
}

// Does not replace: if the key is taken, in whatever case, the object already held is returned
// with its id, and the new one stays with the caller. For a new key the entry gets id 0 and the
// caller's id variable is left as it was.
VyRxObject* VyRxImpDictionary::atPut(const wchar_t* key, VyRxObject* obj, uint32_t& id)
{
    if (!key)
        return nullptr;
    const int i = findKey(key);
    if (i >= 0) {
        id = mEntries[i]->id;
        return mEntries[i]->obj;
    }
    if (!insert(key, 0, obj))
        return nullptr;
    return obj;
}

// On false nothing is stored and the object still belongs to the caller. A null or taken key is
// refused; a repeated id is not.
bool VyRxImpDictionary::insert(const wchar_t* key, uint32_t id, VyRxObject* obj)
{
    if (!key || findKey(key) >= 0)
        return false;
    Entry* entry = new (std::nothrow) Entry;
    if (!entry)
        return false;
    // Both string copies may throw, and the entry is not in the list yet, so it is deleted here.
    try {
        entry->key = key;
        entry->folded = foldedKey(key);
    } catch (...) {
        delete entry;
        return false;
    }
    entry->id = id;
    entry->obj = obj;
    const int before = mEntries.logicalLength();
    mEntries.append(entry);
    // A length that has not grown by one shows that append could not store the entry.
    if (mEntries.logicalLength() != before + 1) {
        delete entry;
        return false;
    }
    // Linked only once the entry is held, so that a failed insert leaves the parent's children
    // unchanged.
    vyrxLinkToParent(obj);
    return true;
}

bool VyRxImpDictionary::setKey(uint32_t id, const wchar_t* newKey)
{
    const int i = findId(id);
    if (i < 0 || !newKey)
        return false;
    // Folded before the entry is touched: if this throws, the entry keeps its old key and can
    // still be found by it.
    std::wstring newFolded = foldedKey(newKey);
    mEntries[i]->key = newKey;
    mEntries[i]->folded = std::move(newFolded);
    return true;
}

bool VyRxImpDictionary::setKey(const wchar_t* key, const wchar_t* newKey)
{
    const int i = findKey(key);
    if (i < 0 || !newKey)
        return false;
    std::wstring newFolded = foldedKey(newKey);
    mEntries[i]->key = newKey;
    mEntries[i]->folded = std::move(newFolded);
    return true;
}

// A dictionary that owns its objects deletes the object and returns null; otherwise the object
// goes back to the caller. Null therefore doesn't show by itself whether an entry was found.
VyRxObject* VyRxImpDictionary::removeAt(int i)
{
    Entry* entry = mEntries[i];
    // The entry leaves the list before the object is disposed of, so the object's destructor can
    // no longer find itself here.
    mEntries.removeAt(i);
    VyRxObject* obj = entry->obj;
    delete entry;
    if (!mOwnsObjects || !obj)
        return obj;
    disposeObject(obj);
    return nullptr;
}

VyRxObject* VyRxImpDictionary::remove(uint32_t id)
{
    const int i = findId(id);
    return i < 0 ? nullptr : removeAt(i);
}

VyRxObject* VyRxImpDictionary::remove(const wchar_t* key)
{
    const int i = findKey(key);
    return i < 0 ? nullptr : removeAt(i);
}

bool VyRxImpDictionary::has(uint32_t id) const { return findId(id) >= 0; }
bool VyRxImpDictionary::has(const wchar_t* key) const { return findKey(key) >= 0; }

// 0 stands for a missing key, but it is also the id of entries stored through atPut by key. Use
// has to tell the two apart.
uint32_t VyRxImpDictionary::idAt(const wchar_t* key) const
{
    const int i = findKey(key);
    return i < 0 ? 0u : mEntries[i]->id;
}

// The pointer leads into the entry's own string and is valid only until the entry is removed or
// its key is changed.
const wchar_t* VyRxImpDictionary::keyAt(uint32_t id) const
{
    const int i = findId(id);
    return i < 0 ? nullptr : mEntries[i]->key.c_str();
}

// Takes a position from 0 to numEntries() - 1, not an id. Removing an entry can change the
// positions of others.
VyRxObject* VyRxImpDictionary::getAt(int32_t i) const
{
    if (i < 0 || i >= mEntries.logicalLength())
        return nullptr;
    return mEntries[i]->obj;
}

int32_t VyRxImpDictionary::numEntries() const { return mEntries.logicalLength(); }

bool VyRxImpDictionary::deletesObjects() const { return mOwnsObjects != 0; }

VyRxDictionary* vyrxNewDictionary(bool ownsObjects)
{
    return new (std::nothrow) VyRxImpDictionary(ownsObjects);
}

// --- the system registry ----------------------------------------------------------

namespace {

// Destroyed when the library is unloaded: the entries are freed, their
// objects (not owned) are left alone.
struct RegistryHolder {
    VyRxDictionary* registry = nullptr;
    // A constexpr constructor lets gRegistry be initialised before any code runs, so static
    // objects elsewhere can already register classes.
    constexpr RegistryHolder() = default;
    ~RegistryHolder()
    {
        // The global pointer is cleared before the delete, so that code run by the destructor is
        // not handed the registry being destroyed.
        VyRxDictionary* r = registry;
        registry = nullptr;
        delete r;
    }
};

RegistryHolder gRegistry;

} // namespace

// Created on first use. Null means that memory ran out, and the next call tries again.
VyRxDictionary* vyrxRegistryInternal()
{
    if (!gRegistry.registry)
        gRegistry.registry = new (std::nothrow) VyRxImpDictionary(false);
    return gRegistry.registry;
}

VyRxDictionary* vyrxSysRegistry() { return vyrxRegistryInternal(); }

// Gives null for an unknown key and also for an entry that is not a dictionary.
VyRxDictionary* vyrxRegistryDictionary(const wchar_t* key)
{
    VyRxDictionary* registry = vyrxRegistryInternal();
    if (!registry)
        return nullptr;
    return dynamic_cast<VyRxDictionary*>(registry->at(key));
}

// Looked up on each call, so it is null until a dictionary has been stored under this key. Class
// registration and look-up then return null as well.
VyRxDictionary* vyrxClassDictionary() { return vyrxRegistryDictionary(L"ClassDictionary"); }
