#pragma once
// VyRxClass: the class descriptor interface, and the functions that register,
// delete, list and instantiate classes by name.

#include <cstdint>

#include "NcadErrorStatus.h"
#include "VyRxExport.h"
#include "VyRxObject.h"
#include "WqArray.h"

typedef WqArray<VyRxClass*, WqArrayMemCopyReallocator<VyRxClass*>> VyRxClassArray;

class VYRX_API VyRxClass : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxClass);

    VyRxClass();
    VyRxClass(const VyRxClass&);
    VyRxClass(VyRxClass&&);
    VyRxClass& operator=(const VyRxClass&);
    VyRxClass& operator=(VyRxClass&&);
    ~VyRxClass() override;

    VyRx::Ordering comparedTo(const VyRxObject* other) override = 0;

    // A new object made by the class's create function; null when none.
    virtual VyRxObject* create() = 0;
    virtual const wchar_t* ownerName() = 0;
    virtual const wchar_t* registrationName() = 0;
    virtual const wchar_t* name() = 0;
    virtual void getClassVersion(int32_t& version, int32_t& maintenanceVersion) = 0;
    virtual uint32_t flags() = 0;
    // True when cls is this class or one of its ancestors; false for null.
    virtual bool isDerivedFrom(const VyRxClass* cls) const = 0;
    // The parent descriptor; null for the root.
    virtual VyRxClass* parent() = 0;
};

extern "C" {

// Registers a class under name with the parent registered under parentName.
// A name already registered answers its first descriptor unchanged.  Null when
// the class dictionary or the parent is missing.  registrationName and
// ownerName may be null.
VYRX_API VyRxClass* newVyRxClass(const wchar_t* name, const wchar_t* parentName, int32_t version,
                                 int32_t maintenanceVersion, uint32_t flags, VyRxCreateFn create,
                                 const wchar_t* registrationName, const wchar_t* ownerName);

// The same, but entered with the dictionary's insert and flags as entry id.
VYRX_API VyRxClass* newVyRxClass2(const wchar_t* name, const wchar_t* parentName, int32_t version,
                                  int32_t maintenanceVersion, uint32_t flags, VyRxCreateFn create,
                                  const wchar_t* registrationName, const wchar_t* ownerName);

// Removes the class from the class dictionary and deletes its descriptor.
// Every cached pointer to the descriptor (gpDesc of any class) is cleared, and
// the classes derived from it lose their parent.  A descriptor that is not the
// one registered under its name is left alone.
VYRX_API void deleteVyRxClass(VyRxClass* cls);

// Takes a format text and arguments and does nothing.
VYRX_API void vyrx_abort(const wchar_t* format, ...);

// Does nothing: the lists of children are kept up to date at registration.
VYRX_API void vyRxBuildClassHierarchy();

} // extern "C"

// Creates an object by class name: eOk with obj set, or eNotApplicable with
// obj null when the class is not registered or cannot create objects.
VYRX_API Ncad::ErrorStatus WqNewObject(VyRxObject*& obj, const wchar_t* className);

// Deletes a non-null object and sets the pointer to null.
VYRX_API void WqDeleteObject(VyRxObject*& obj);

// The direct children of cls, in registration order: eOk, or eInvalidInput
// (result unchanged) when cls is not a class descriptor.
VYRX_API Ncad::ErrorStatus vyedGetDerivedClassArr(VyRxClassArray& result, const VyRxClass* cls);

// Every descendant of cls, level by level: eOk, or eInvalidInput (result
// unchanged) when cls is not a class descriptor.
VYRX_API Ncad::ErrorStatus vyedGetAllDerivedClassArr(VyRxClassArray& result, const VyRxClass* cls);
