#pragma once
// VyRxObject: the root of every framework class, and the per-class pattern
// (cached descriptor, desc, isA, cast, rxInit, create function) that every
// framework class of every library follows.
//
// Using the pattern in a class of any library:
//
//   // Foo.h
//   class FOO_API Foo : public VyRxObject {      // or any registered class
//   public:
//       VYRX_DECLARE_MEMBERS(Foo);
//       ...
//   };
//
//   // Foo.cpp (exactly one translation unit)
//   VYRX_DEFINE_MEMBERS(Foo, VyRxObject);               // not creatable
//   VYRX_DEFINE_SHORT_MEMBERS(Foo, VyRxObject);         // creatable, flags 29
//   VYRX_DEFINE_FULL_MEMBERS(Foo, VyRxObject, 1);       // 29, 6, flags, names
//   VYRX_DEFINE_BARE_MEMBERS(Foo, VyRxObject);          // creatable, all 0
//   VYRX_DEFINE_CREATABLE_MEMBERS(Foo, VyRxObject, ver, maint, flags, reg, owner)
//
// VYRX_DECLARE_MEMBERS leaves the access at public.  The class and parent
// arguments are plain (unqualified) class names; their
// spelling is the registered name.  Call Foo::rxInit() after
// vyRxClassInitialize() (usually when the library or module starts) and
// deleteVyRxClass(Foo::desc()) when it stops.  Creatable classes need a
// public default constructor; classes that derive from VyHeapOperators are
// allocated through it.
//
// The class-level export attribute of the defining library (FOO_API above)
// also exports the cached descriptor Foo::gpDesc and the static members.

#include <cstdint>

#include "NcadErrorStatus.h"
#include "VyRxExport.h"

class VyRxClass;
class VyRxObject;

namespace VyRx {
enum Ordering : int {
    eLessThan = -1,
    eEqual = 0,
    eGreaterThan = 1,
    eNotOrderable = 2,
};
} // namespace VyRx

// Create function of a class: a new object made with the default constructor,
// or null when it cannot be made.
typedef VyRxObject* (*VyRxCreateFn)();

class VYRX_API VyRxObject {
public:
    virtual ~VyRxObject();
    virtual VyRxClass* isA() const;
    virtual VyRxObject* clone() const;
    virtual Ncad::ErrorStatus copyFrom(const VyRxObject* other);
    virtual int isEqualTo(const VyRxObject* other) const;
    virtual VyRx::Ordering comparedTo(const VyRxObject* other);

    // True when this object's class is the given class or derives from it.
    bool isKindOf(const VyRxClass* cls) const;
    // Always null.
    VyRxObject* queryX(const VyRxClass* cls) const;

    // The root itself answers null for both.
    static VyRxClass* desc();
    static VyRxObject* cast(const VyRxObject* obj);

    VyRxObject(const VyRxObject&);
    VyRxObject& operator=(const VyRxObject&);

protected:
    VyRxObject();
};

// --- helpers behind the per-class pattern (do not call directly) ------------

// The lookup of desc() and isA(): the cached descriptor, else the class
// dictionary's entry under name (cached, null included).  The cache is
// remembered by the descriptor and cleared when the descriptor is deleted.
VYRX_API VyRxClass* vyrxLookupClass(VyRxClass** cache, const wchar_t* name);

// rxInit(): registers the class once and caches its descriptor.
VYRX_API void vyrxRegisterClass(VyRxClass** cache, const wchar_t* name, const wchar_t* parentName,
                                int32_t version, int32_t maintenanceVersion, uint32_t flags,
                                VyRxCreateFn create, const wchar_t* registrationName,
                                const wchar_t* ownerName);

// cast(): true when obj is not null and its class derives from the class whose
// descriptor is cached in cache (looked up under name when not cached).
VYRX_API bool vyrxObjectIsKindOf(const VyRxObject* obj, VyRxClass** cache, const wchar_t* name);

// --- the pattern ------------------------------------------------------------

#define VYRX_DECLARE_MEMBERS(CLASS)                                                                \
public:                                                                                            \
    static VyRxClass* gpDesc;                                                                      \
    static VyRxClass* desc();                                                                      \
    static CLASS* cast(const VyRxObject* pObj);                                                    \
    static void rxInit();                                                                          \
    VyRxClass* isA() const override

#define VYRX_DEFINE_MEMBERS_WITH(CLASS, PARENT, VERSION, MAINT, FLAGS, CREATE, REGNAME, OWNER)     \
    VyRxClass* CLASS::gpDesc = nullptr;                                                            \
    VyRxClass* CLASS::desc() { return gpDesc ? gpDesc : vyrxLookupClass(&gpDesc, L"" #CLASS); }    \
    VyRxClass* CLASS::isA() const { return CLASS::desc(); }                                        \
    CLASS* CLASS::cast(const VyRxObject* pObj)                                                     \
    {                                                                                              \
        return vyrxObjectIsKindOf(pObj, &CLASS::gpDesc, L"" #CLASS)                                \
                   ? const_cast<CLASS*>(static_cast<const CLASS*>(pObj))                           \
                   : nullptr;                                                                      \
    }                                                                                              \
    void CLASS::rxInit()                                                                           \
    {                                                                                              \
        vyrxRegisterClass(&CLASS::gpDesc, L"" #CLASS, L"" #PARENT, VERSION, MAINT, FLAGS, CREATE,  \
                          REGNAME, OWNER);                                                         \
    }                                                                                              \
    static_assert(true, "")

// The create function of a creatable class: a new object from the default
// constructor, null when it cannot be made.
#define VYRX_DEFINE_CREATE_FUNCTION(CLASS)                                                         \
    static VyRxObject* vyrxCreate_##CLASS()                                                        \
    {                                                                                              \
        try {                                                                                      \
            return new CLASS;                                                                      \
        } catch (...) {                                                                            \
            return nullptr;                                                                        \
        }                                                                                          \
    }                                                                                              \
    static_assert(true, "")

// Not creatable: versions 0, flags 0, no create function, no names.
#define VYRX_DEFINE_MEMBERS(CLASS, PARENT)                                                         \
    VYRX_DEFINE_MEMBERS_WITH(CLASS, PARENT, 0, 0, 0u, nullptr, nullptr, nullptr)

// Creatable with explicit registration values.
#define VYRX_DEFINE_CREATABLE_MEMBERS(CLASS, PARENT, VERSION, MAINT, FLAGS, REGNAME, OWNER)        \
    VYRX_DEFINE_CREATE_FUNCTION(CLASS);                                                            \
    VYRX_DEFINE_MEMBERS_WITH(CLASS, PARENT, VERSION, MAINT, FLAGS, &vyrxCreate_##CLASS, REGNAME,   \
                             OWNER)

// Creatable, bare form: versions 0, flags 0, no names.
#define VYRX_DEFINE_BARE_MEMBERS(CLASS, PARENT)                                                    \
    VYRX_DEFINE_CREATABLE_MEMBERS(CLASS, PARENT, 0, 0, 0u, nullptr, nullptr)

// Creatable, short form: versions 0, flags 29, no names.
#define VYRX_DEFINE_SHORT_MEMBERS(CLASS, PARENT)                                                   \
    VYRX_DEFINE_CREATABLE_MEMBERS(CLASS, PARENT, 0, 0, 29u, nullptr, nullptr)

// Creatable, full form: version 29, maintenance version 6, the given flags,
// registration name = class name, owner name = two quotation marks.
#define VYRX_DEFINE_FULL_MEMBERS(CLASS, PARENT, FLAGS)                                             \
    VYRX_DEFINE_CREATABLE_MEMBERS(CLASS, PARENT, 29, 6, FLAGS, L"" #CLASS, L"\"\"")
