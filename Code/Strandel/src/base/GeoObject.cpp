/*
 * Run-time class descriptions that can be looked up by name, asked about ancestry and used to
 * create objects. Constructing a named CRuntimeClass enters it in a mutex-guarded registry, which
 * fromName searches and createObject uses to reach the factory. Ancestry follows the base class
 * functions from one description to the next, and CObject ends the chain.
 */
#include "GeoObject.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace Vask {

namespace {

struct ClassRegistry {
    std::mutex mutex;
    std::map<std::string, const CRuntimeClass*> byName;
};

// Built on first use, so a description constructed during static initialisation finds a ready map
// whatever the order of the source files.
ClassRegistry& registry()
{
    static ClassRegistry instance;
    return instance;
}

} // namespace

CRuntimeClass::CRuntimeClass(const char* name, int32_t size, uint32_t schema, CObject* (*create)(),
                             const CRuntimeClass* (*base)())
    : m_lpszClassName(name),
      m_nObjectSize(size),
      m_wSchema(schema),
      m_pfnCreateObject(create),
      m_pfnGetBaseClass(base)
{
    if (name == nullptr)
        return;
    ClassRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // emplace keeps the first entry: a second class of the same name is not found by fromName. The
    // map holds a bare pointer, so the description must outlive later lookups.
    reg.byName.emplace(name, this);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

const CRuntimeClass* CRuntimeClass::baseClass() const
{
    return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    if (base == nullptr)
        return false;
    // Compared by address, starting with this class, so a class counts as derived from itself.
    for (const CRuntimeClass* cls = this; cls != nullptr; cls = cls->baseClass()) {
        if (cls == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::fromName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    ClassRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.byName.find(name);
    return it == reg.byName.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::createObject(const char* name)
{
    // fromName has released the mutex before the factory runs, so a factory may itself look up
    // classes.
    const CRuntimeClass* cls = fromName(name);
    return cls ? cls->CreateObject() : nullptr;
}

const CRuntimeClass CObject::classCObject("CObject", static_cast<int32_t>(sizeof(CObject)), 0xFFFFu,
                                          nullptr, nullptr);

const CRuntimeClass* CObject::GetThisClass() { return &classCObject; }
const CRuntimeClass* CObject::_GetBaseClass() { return nullptr; }
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() = default;
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const
{
    const CRuntimeClass* mine = GetRuntimeClass();
    return mine != nullptr && mine->IsDerivedFrom(cls);
}

} // namespace Vask
