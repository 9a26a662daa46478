#pragma once
// Object ids of the object database.
//
// An id carries the object's integer id (what files store and what orders
// ids) and, while the object is resident, a pointer to it (what opening
// uses). Both live in a small storage record that every id holds inside
// itself: copying an id copies the two values into the copy's own storage.
#include <cstdint>

#include "OrvandelixExport.h"
#include "WqArray.h"

class VyRxObject;
class VyRxClass;
class VyDbDatabase;

class ORVANDELIX_API DbStub {
public:
    DbStub() = default;
    ~DbStub();
    DbStub(const DbStub& other) = default;
    DbStub& operator=(const DbStub& other);

    bool isNull() const { return m_id == 0 && m_object == nullptr; }
    void setNull();

    int32_t intId() const { return m_id; }
    void setIntId(int32_t id) { m_id = id; }
    VyRxObject* object() const { return m_object; }
    void setObject(VyRxObject* object) { m_object = object; }

private:
    int32_t m_id = 0;
    VyRxObject* m_object = nullptr;
};

class ORVANDELIX_API DbObjectId {
public:
    // A null id with storage of its own.
    static const DbObjectId kNull;

    DbObjectId();
    DbObjectId(long id);
    explicit DbObjectId(const DbStub* stub);
    DbObjectId(const DbObjectId& other);
    ~DbObjectId();

    DbObjectId& operator=(const DbObjectId& other);
    DbObjectId& operator=(const DbStub* stub);

    bool isNull() const;
    // Answers what isNull() answers (true for a null id).
    bool isValid() const;
    // True when the id carries no object pointer, whatever its integer.
    bool isPtNULL() const;
    void setNull();

    long asIntId() const;
    DbObjectId& setFromIntId(long id);

    DbStub* asDbStub() const { return const_cast<DbStub*>(&m_stub); }
    operator DbStub*() const { return asDbStub(); }

    // The object pointer carried by the id (null when unbound).
    VyRxObject* objectPtr() const;
    // Binds the id: integer id and object pointer together.
    void bind(long id, VyRxObject* object);

    bool isErased() const;
    VyRxClass* objectClass() const { return nullptr; }
    VyDbDatabase* database() const { return nullptr; }
    VyDbDatabase* originalDatabase() const { return nullptr; }
    bool objectLeftOnDisk() const { return false; }
    bool isResident() const { return false; }
    bool isEffectivelyErased() const { return false; }
    void convertToRedirectedId() {}

    bool operator==(const DbObjectId& other) const { return intId() == other.intId(); }
    bool operator!=(const DbObjectId& other) const { return intId() != other.intId(); }
    bool operator<(const DbObjectId& other) const { return intId() < other.intId(); }
    bool operator>(const DbObjectId& other) const { return intId() > other.intId(); }
    bool operator<=(const DbObjectId& other) const { return intId() <= other.intId(); }
    bool operator>=(const DbObjectId& other) const { return intId() >= other.intId(); }

    // Comparisons with a stub pointer answer true whatever the operands.
    bool operator==(const DbStub*) const { return true; }
    bool operator!=(const DbStub*) const { return true; }
    bool operator<(const DbStub*) const { return true; }
    bool operator>(const DbStub*) const { return true; }
    bool operator<=(const DbStub*) const { return true; }
    bool operator>=(const DbStub*) const { return true; }

private:
    int32_t intId() const { return m_stub.intId(); }

    DbStub m_stub;
};

// Arrays of ids copy their elements one by one (each id owns its storage).
using DbObjectIdArray = WqArray<DbObjectId, WqArrayObjectCopyReallocator<DbObjectId>>;
