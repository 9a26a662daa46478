// Root object class of the kernel's entities with run-time class records,
// creation by name and kind-of tests.
#pragma once

#include "StrandelExport.h"

#include <cstddef>
#include <cstdint>

namespace Vask {

class CObject;
class CArchive;     // archive of a serializing caller; the kernel serializes nothing
class CDumpContext; // diagnostic dump target; the kernel dumps nothing

// Run-time record of a class: name, size, schema, factory and base record.
struct STRANDEL_API CRuntimeClass {
    const char* m_lpszClassName;
    int32_t m_nObjectSize;
    uint32_t m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* (*m_pfnGetBaseClass)();

    // Registers the record so that fromName can find it.  Records are static
    // objects of the library; registering the same name twice keeps the first.
    CRuntimeClass(const char* name, int32_t size, uint32_t schema, CObject* (*create)(),
                  const CRuntimeClass* (*base)());

    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    // A new object of the class, or null when the class cannot be created.
    CObject* CreateObject() const;
    // True when this class is `base` or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    const CRuntimeClass* baseClass() const;

    // The record registered under `name`, or null.
    static const CRuntimeClass* fromName(const char* name);
    // A new object of the class registered under `name`, or null.
    static CObject* createObject(const char* name);
};

// Root of every kernel entity.  Its five virtual operations are the only
// virtual operations of the entity classes.
class STRANDEL_API CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    bool IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass();

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    static const CRuntimeClass* _GetBaseClass();
};

} // namespace Vask

#define VASK_RUNTIME_CLASS(cls) (cls::GetThisClass())

// In the class body of a class that can be created by name.
#define VASK_DECLARE_DYNCREATE(cls)                                                                \
public:                                                                                            \
    static const ::Vask::CRuntimeClass class##cls;                                                 \
    static const ::Vask::CRuntimeClass* GetThisClass();                                            \
    static ::Vask::CObject* CreateObject();                                                        \
    const ::Vask::CRuntimeClass* GetRuntimeClass() const override;                                 \
                                                                                                   \
protected:                                                                                         \
    static const ::Vask::CRuntimeClass* _GetBaseClass();                                           \
                                                                                                   \
public:

// In one source file of the library, inside namespace Vask.
#define VASK_IMPLEMENT_DYNCREATE(cls, base)                                                        \
    const ::Vask::CRuntimeClass cls::class##cls(#cls, static_cast<int32_t>(sizeof(cls)), 0xFFFFu,  \
                                                &cls::CreateObject, &cls::_GetBaseClass);          \
    const ::Vask::CRuntimeClass* cls::GetThisClass() { return &cls::class##cls; }                  \
    ::Vask::CObject* cls::CreateObject() { return new cls; }                                       \
    const ::Vask::CRuntimeClass* cls::GetRuntimeClass() const { return &cls::class##cls; }         \
    const ::Vask::CRuntimeClass* cls::_GetBaseClass() { return base::GetThisClass(); }

// A record for an abstract or non-creatable class (no factory).
#define VASK_DECLARE_DYNAMIC(cls)                                                                  \
public:                                                                                            \
    static const ::Vask::CRuntimeClass class##cls;                                                 \
    static const ::Vask::CRuntimeClass* GetThisClass();                                            \
    const ::Vask::CRuntimeClass* GetRuntimeClass() const override;                                 \
                                                                                                   \
protected:                                                                                         \
    static const ::Vask::CRuntimeClass* _GetBaseClass();                                           \
                                                                                                   \
public:

#define VASK_IMPLEMENT_DYNAMIC(cls, base)                                                          \
    const ::Vask::CRuntimeClass cls::class##cls(#cls, static_cast<int32_t>(sizeof(cls)), 0xFFFFu,  \
                                                nullptr, &cls::_GetBaseClass);                     \
    const ::Vask::CRuntimeClass* cls::GetThisClass() { return &cls::class##cls; }                  \
    const ::Vask::CRuntimeClass* cls::GetRuntimeClass() const { return &cls::class##cls; }         \
    const ::Vask::CRuntimeClass* cls::_GetBaseClass() { return base::GetThisClass(); }
