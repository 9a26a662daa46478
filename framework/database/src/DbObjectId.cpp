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

DbObjectId::DbObjectId() : m_stub(new DbStub()) {}

DbObjectId::DbObjectId(long id) : m_stub(new DbStub())
{
    m_stub->setIntId(static_cast<int32_t>(id));
}

DbObjectId::DbObjectId(const DbStub* stub) : m_stub(new DbStub())
{
    if (stub)
        *m_stub = *stub;
}

DbObjectId::DbObjectId(const DbObjectId& other) : m_stub(new DbStub())
{
    if (other.m_stub)
        *m_stub = *other.m_stub;
}

DbObjectId::~DbObjectId()
{
    if (m_stub) {
        m_stub->setNull();
        delete m_stub;
        m_stub = nullptr;
    }
}

DbObjectId& DbObjectId::operator=(const DbObjectId& other)
{
    if (this == &other || m_stub == other.m_stub)
        return *this;
    if (!m_stub)
        m_stub = new DbStub();
    if (other.m_stub)
        *m_stub = *other.m_stub;
    else
        m_stub->setNull();
    return *this;
}

DbObjectId& DbObjectId::operator=(const DbStub* stub)
{
    if (stub == m_stub)
        return *this;
    if (!m_stub)
        m_stub = new DbStub();
    if (!stub)
        m_stub->setNull();
    else
        *m_stub = *stub;
    return *this;
}

bool DbObjectId::isNull() const { return !m_stub || m_stub->isNull(); }

bool DbObjectId::isValid() const { return isNull(); }

bool DbObjectId::isPtNULL() const { return !m_stub || m_stub->object() == nullptr; }

void DbObjectId::setNull()
{
    if (m_stub)
        m_stub->setNull();
}

long DbObjectId::asIntId() const { return m_stub ? m_stub->intId() : 0; }

DbObjectId& DbObjectId::setFromIntId(long id)
{
    if (!m_stub)
        m_stub = new DbStub();
    m_stub->setIntId(static_cast<int32_t>(id));
    return *this;
}

VyRxObject* DbObjectId::objectPtr() const { return m_stub ? m_stub->object() : nullptr; }

void DbObjectId::bind(long id, VyRxObject* object)
{
    if (!m_stub)
        m_stub = new DbStub();
    m_stub->setIntId(static_cast<int32_t>(id));
    m_stub->setObject(object);
}

bool DbObjectId::isErased() const
{
    QnDbEntity* entity = QnDbEntity::cast(objectPtr());
    return entity && entity->isErased() != 0;
}
