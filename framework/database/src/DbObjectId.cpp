/*
 * Implements object ids as a 32-bit number paired with a plain pointer to the object, both held in
 * a stub. Copying an id copies the pair, and clearing or destroying one leaves the object itself
 * alive.
 */
#include "DbObjectId.h"

#include "QnDbEntity.h"

DbStub::~DbStub() { setNull(); }

DbStub& DbStub::operator=(const DbStub& other)
{
    m_id = other.m_id;
    m_object = other.m_object;
    return *this;
}

void DbStub::setNull()
{
    m_id = 0;
    m_object = nullptr;
}

const DbObjectId DbObjectId::kNull;

DbObjectId::DbObjectId() = default;

DbObjectId::DbObjectId(long id) { m_stub.setIntId(static_cast<int32_t>(id)); }

DbObjectId::DbObjectId(const DbStub* stub)
{
    // A null stub gives a null id.
    if (stub)
        m_stub = *stub;
}

DbObjectId::DbObjectId(const DbObjectId& other) : m_stub(other.m_stub) {}

DbObjectId::~DbObjectId() { m_stub.setNull(); }

DbObjectId& DbObjectId::operator=(const DbObjectId& other)
{
    m_stub = other.m_stub;
    return *this;
}

DbObjectId& DbObjectId::operator=(const DbStub* stub)
{
    // Null clears the id, and the id's own stub is passed over because it already holds the wanted
    // values.
    if (!stub)
        m_stub.setNull();
    else if (stub != &m_stub)
        m_stub = *stub;
    return *this;
}

bool DbObjectId::isNull() const { return m_stub.isNull(); }

bool DbObjectId::isValid() const { return isNull(); }

// Looks at the pointer alone; the number may still be set.
bool DbObjectId::isPtNULL() const { return m_stub.object() == nullptr; }

void DbObjectId::setNull() { m_stub.setNull(); }

long DbObjectId::asIntId() const { return m_stub.intId(); }

DbObjectId& DbObjectId::setFromIntId(long id)
{
    m_stub.setIntId(static_cast<int32_t>(id));
    return *this;
}

VyRxObject* DbObjectId::objectPtr() const { return m_stub.object(); }

void DbObjectId::bind(long id, VyRxObject* object)
{
    m_stub.setIntId(static_cast<int32_t>(id));
    m_stub.setObject(object);
}

bool DbObjectId::isErased() const
{
    QnDbEntity* entity = QnDbEntity::cast(objectPtr());
    // An id whose object is missing or is not an entity counts as not erased.
    return entity && entity->isErased() != 0;
}
