#pragma once
// VyRxDictionary: the framework's container of named objects, and the system
// registry that holds the framework's shared objects.
//
// An entry has a key, an unsigned id and an object.  Keys compare without
// regard to case; every search runs in the order of adding and stops at the
// first match.  A dictionary either owns its objects (deletes them when they
// are removed or replaced, and when it is destroyed) or does not.
// A null key matches nothing and is never stored.

#include <cstdint>

#include "VyRxExport.h"
#include "VyRxObject.h"

class VYRX_API VyRxDictionary : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxDictionary);

    VyRxDictionary();
    VyRxDictionary(const VyRxDictionary&);
    VyRxDictionary(VyRxDictionary&&);
    VyRxDictionary& operator=(const VyRxDictionary&);
    VyRxDictionary& operator=(VyRxDictionary&&);
    ~VyRxDictionary() override;

    virtual VyRxObject* at(uint32_t id) const = 0;
    virtual VyRxObject* at(const wchar_t* key) const = 0;
    // Replaces the object of the first entry with the id and answers it; null
    // when no entry has the id.  An owning dictionary deletes the object it
    // replaces.
    virtual VyRxObject* atPut(uint32_t id, VyRxObject* obj) = 0;
    // When the key is present: writes its id and answers the stored object,
    // storing nothing.  Else adds an entry (id 0) and answers obj.
    virtual VyRxObject* atPut(const wchar_t* key, VyRxObject* obj, uint32_t& id) = 0;
    virtual bool setKey(uint32_t id, const wchar_t* newKey) = 0;
    virtual bool setKey(const wchar_t* key, const wchar_t* newKey) = 0;
    // False when the key is present; else adds the entry and answers true.
    virtual bool insert(const wchar_t* key, uint32_t id, VyRxObject* obj) = 0;
    // Takes the entry out.  Answers its object, or null when there was none,
    // or when the dictionary owns its objects (the object is then deleted).
    virtual VyRxObject* remove(uint32_t id) = 0;
    virtual VyRxObject* remove(const wchar_t* key) = 0;
    virtual bool has(uint32_t id) const = 0;
    virtual bool has(const wchar_t* key) const = 0;
    // The id under key; 0 when there is none.
    virtual uint32_t idAt(const wchar_t* key) const = 0;
    // The key of the first entry with id (owned by the entry); null when none.
    virtual const wchar_t* keyAt(uint32_t id) const = 0;
    // The object at position i in the order of adding; null out of range.
    virtual VyRxObject* getAt(int32_t i) const = 0;
    virtual int32_t numEntries() const = 0;
    virtual bool deletesObjects() const = 0;

    // atPut by key dropping the id.
    VyRxObject* atPut(const wchar_t* key, VyRxObject* obj);
};

extern "C" {

// The system registry: one dictionary per process that does not own its
// objects, created on first use and destroyed when the library is unloaded.
VYRX_API VyRxDictionary* vyrxSysRegistry();

// Fills the system registry: "ServiceDictionary", "DynamicLinker",
// "CAD_REGISTERED_COMMANDS", "VyEditor", "ClassDictionary", and registers the
// classes of this library.
VYRX_API void vyRxClassInitialize();

// Deletes the classes of this library and the five entries with their
// objects.  Cached descriptors are cleared, so a later vyRxClassInitialize
// starts afresh.
VYRX_API void vyRxClassUninitialize();

} // extern "C"

// A new empty dictionary (owning its objects or not).  Other libraries may
// also make one with WqNewObject(obj, L"VyRxImpDictionary"), which does not own.
VYRX_API VyRxDictionary* vyrxNewDictionary(bool ownsObjects);
