// The root object, class descriptors, the per-class pattern's helpers and
// creation of objects by class name.

#include <cstdarg>
#include <cstdlib>

#include "VyRxInternal.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

// --- VyRxObject ---------------------------------------------------------------

VyRxObject::VyRxObject() = default;
VyRxObject::VyRxObject(const VyRxObject&) {}
// Assignment leaves the object unchanged, so a subclass must copy its own fields.
VyRxObject& VyRxObject::operator=(const VyRxObject&) { return *this; }
VyRxObject::~VyRxObject() = default;
// Without a descriptor of its own an object is of no kind: isKindOf answers false for it, whatever
// class is asked about.
VyRxClass* VyRxObject::isA() const { return nullptr; }
VyRxObject* VyRxObject::clone() const { return nullptr; }
// Reports success though nothing is copied; a subclass with state has to override it.
Ncad::ErrorStatus VyRxObject::copyFrom(const VyRxObject*) { return Ncad::eOk; }
int VyRxObject::isEqualTo(const VyRxObject*) const { return 0; }
VyRx::Ordering VyRxObject::comparedTo(const VyRxObject*) { return VyRx::eEqual; }

// The virtual isA supplies the descriptor of the actual type, and that descriptor then walks up
// its parents.
bool VyRxObject::isKindOf(const VyRxClass* cls) const
{
    VyRxClass* mine = isA();
    return mine != nullptr && mine->isDerivedFrom(cls);
}

VyRxObject* VyRxObject::queryX(const VyRxClass*) const { return nullptr; }
VyRxClass* VyRxObject::desc() { return nullptr; }
VyRxObject* VyRxObject::cast(const VyRxObject*) { return nullptr; }

// --- VyRxClass ----------------------------------------------------------------

VYRX_DEFINE_MEMBERS(VyRxClass, VyRxObject);

VyRxClass::VyRxClass() = default;
VyRxClass::VyRxClass(const VyRxClass& other) : VyRxObject(other) {}
// Inside the body the named parameter is an lvalue, so the base copy constructor runs and nothing
// is taken from the source.
VyRxClass::VyRxClass(VyRxClass&& other) : VyRxObject(other) {}
VyRxClass& VyRxClass::operator=(const VyRxClass&) { return *this; }
VyRxClass& VyRxClass::operator=(VyRxClass&&) { return *this; }
VyRxClass::~VyRxClass() = default;

// --- VyRxImpClass -------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VyRxImpClass, VyRxClass, 1u);

VyRxImpClass::VyRxImpClass() = default;

VyRxImpClass::~VyRxImpClass()
{
    // No cache of any class may keep pointing at a deleted descriptor.  A
    // cache lives in the static data of the library that defines its class;
    // one whose library is no longer mapped is left alone.
    for (VyRxClass** cache : mCaches) {
        // The address is tested before it is read, since reading a cache in an unmapped library
        // would fault.
        if (!vyplat::isLoadedAddress(cache))
            continue;
        // A cache may meanwhile hold another descriptor, and that one must stay.
        if (*cache == this)
            *cache = nullptr;
    }
    // A deleted descriptor is no child of its parent any more.
    if (auto* parent = dynamic_cast<VyRxImpClass*>(mpParent))
        while (parent->mChildren.remove(this)) {
        }
    // Children registered under this class lose their parent rather than keep
    // a dangling pointer.
    for (int i = 0; i < mChildren.logicalLength(); ++i) {
        // The list holds VyRxClass pointers, but mpParent is a field of VyRxImpClass. A child that
        // has since been given another parent keeps it.
        auto* child = dynamic_cast<VyRxImpClass*>(mChildren[i]);
        if (child && child->mpParent == this)
            child->mpParent = nullptr;
    }
}

// Notes where a pointer to this descriptor is stored, so that the destructor can clear it. The
// address must stay valid for as long as its library is mapped.
void VyRxImpClass::rememberCache(VyRxClass** cache)
{
    for (VyRxClass** c : mCaches)
        if (c == cache)
            return;
    // Each address is kept once, however often the class is looked up or registered.
    mCaches.push_back(cache);
}

VyRx::Ordering VyRxImpClass::comparedTo(const VyRxObject*) { return VyRx::eEqual; }

// A class registered without a creation function gives null, which WqNewObject reports as
// eNotApplicable.
VyRxObject* VyRxImpClass::create() { return mpCreate ? mpCreate() : nullptr; }

void VyRxImpClass::getClassVersion(int32_t& version, int32_t& maintenanceVersion)
{
    version = mVersion;
    maintenanceVersion = mMaintenanceVersion;
}

// A class counts as derived from itself, and null matches nothing. With C under B under A, asking
// C about A compares C, then B, then A, and answers true on the third step.
bool VyRxImpClass::isDerivedFrom(const VyRxClass* cls) const
{
    if (!cls)
        return false;
    const VyRxClass* cur = this;
    // A chain longer than any real hierarchy means a cycle: stop.
    for (int guard = 0; cur && guard < 100000; ++guard) {
        if (cur == cls)
            return true;
        cur = const_cast<VyRxClass*>(cur)->parent();
    }
    return false;
}

// --- the per-class pattern ----------------------------------------------------

namespace {

// Gives null both for a null object and for one that is not a class descriptor, so callers need a
// single test.
VyRxClass* asClass(VyRxObject* obj) { return dynamic_cast<VyRxClass*>(obj); }

// Only VyRxImpClass keeps a list of caches; for null or another kind of descriptor nothing is
// noted.
void remember(VyRxClass** cache, VyRxClass* cls)
{
    if (auto* imp = dynamic_cast<VyRxImpClass*>(cls))
        imp->rememberCache(cache);
}

} // namespace

// The first successful look-up fills the cache and later calls return it without searching. A
// failed look-up stores null, so the next call searches again and can find a class registered in
// the meantime.
VyRxClass* vyrxLookupClass(VyRxClass** cache, const wchar_t* name)
{
    if (*cache)
        return *cache;
    VyRxDictionary* classes = vyrxClassDictionary();
    if (!classes)
        return nullptr;
    VyRxClass* found = asClass(classes->at(name));
    *cache = found;
    // This lets the descriptor's destructor reset the cache; otherwise the early return above
    // would hand out a deleted class.
    remember(cache, found);
    return found;
}

// Registers a class and leaves its descriptor in the cache. A second call changes nothing while
// the cached descriptor is still the one in the dictionary. If the name is no longer there, the
// class is registered anew and the cache overwritten.
void vyrxRegisterClass(VyRxClass** cache, const wchar_t* name, const wchar_t* parentName,
                       int32_t version, int32_t maintenanceVersion, uint32_t flags,
                       VyRxCreateFn create, const wchar_t* registrationName,
                       const wchar_t* ownerName)
{
    if (*cache) {
        VyRxDictionary* classes = vyrxClassDictionary();
        if (!classes)
            return;
        VyRxObject* registered = classes->at(name);
        if (registered == *cache)
            return;
        if (registered)
            vyrx_abort(L"Class mismatch");
    }
    *cache = newVyRxClass(name, parentName, version, maintenanceVersion, flags, create,
                          registrationName, ownerName);
    // The cache may hold null here when registration failed, for instance because the parent is
    // not registered yet; nothing is noted then.
    remember(cache, *cache);
}

// The answer is false for a null object, for one without a descriptor and for a class that cannot
// be found, since isDerivedFrom rejects null.
bool vyrxObjectIsKindOf(const VyRxObject* obj, VyRxClass** cache, const wchar_t* name)
{
    if (!obj)
        return false;
    // Once the class is known, its descriptor is read from the cache here.
    VyRxClass* target = *cache ? *cache : vyrxLookupClass(cache, name);
    VyRxClass* cls = obj->isA();
    if (!cls)
        return false;
    return cls->isDerivedFrom(target);
}

// --- linking descriptors to their parents -------------------------------------

void vyrxLinkToParent(VyRxObject* obj)
{
    // Dictionaries call this for whatever they store, so an object that is not a class descriptor
    // is simply left alone.
    VyRxClass* cls = VyRxClass::cast(obj);
    if (!cls)
        return;
    VyRxClass* parent = cls->parent();
    if (VyRxImpClass::cast(parent))
        static_cast<VyRxImpClass*>(parent)->mChildren.append(cls);
}

// Must run while the object is still alive, because the cast and parent() both read it.
void vyrxUnlinkFromParent(VyRxObject* obj)
{
    VyRxClass* cls = VyRxClass::cast(obj);
    if (!cls)
        return;
    VyRxClass* parent = cls->parent();
    if (VyRxImpClass::cast(parent))
        static_cast<VyRxImpClass*>(parent)->mChildren.remove(cls);
}

// --- registration -------------------------------------------------------------

namespace {

// Creates a descriptor and stores it in the class dictionary. Parents must be registered before
// their children, as an unknown parent name gives null. The flag viaInsert chooses how it is
// stored: insert uses the class flags as the entry's id, while atPut takes no id from here.
VyRxClass* makeClass(bool viaInsert, const wchar_t* name, const wchar_t* parentName,
                     int32_t version, int32_t maintenanceVersion, uint32_t flags,
                     VyRxCreateFn create, const wchar_t* registrationName, const wchar_t* ownerName)
{
    VyRxDictionary* classes = vyrxClassDictionary();
    if (!classes || !name || !parentName || !*name)
        return nullptr;
    VyRxClass* parent = asClass(classes->at(parentName));
    if (!parent)
        return nullptr;
    // A name already registered returns the existing descriptor, and the version, flags and
    // creation function passed now are ignored.
    if (VyRxObject* known = classes->at(name))
        return asClass(known);

    auto* cls = new (std::nothrow) VyRxImpClass;
    if (!cls)
        return nullptr;
    // Copying the names may throw when memory runs out. The descriptor is in no dictionary yet, so
    // deleting it here is enough.
    try {
        cls->mName = name;
        if (registrationName)
            cls->mRegistrationName = registrationName;
        if (ownerName)
            cls->mOwnerName = ownerName;
    } catch (...) {
        delete cls;
        return nullptr;
    }
    cls->mVersion = version;
    cls->mMaintenanceVersion = maintenanceVersion;
    cls->mFlags = flags;
    cls->mpCreate = create;
    // The parent must be set before the descriptor is stored: storing it calls vyrxLinkToParent,
    // which asks the descriptor for its parent to add it to that parent's children.
    cls->mpParent = parent;
    if (viaInsert) {
        // A refused insert leaves the descriptor with no owner, so it is deleted here.
        if (!classes->insert(name, flags, cls)) {
            delete cls;
            return nullptr;
        }
    } else {
        classes->atPut(name, cls);
    }
    return cls;
}

} // namespace

VyRxClass* newVyRxClass(const wchar_t* name, const wchar_t* parentName, int32_t version,
                        int32_t maintenanceVersion, uint32_t flags, VyRxCreateFn create,
                        const wchar_t* registrationName, const wchar_t* ownerName)
{
    return makeClass(false, name, parentName, version, maintenanceVersion, flags, create,
                     registrationName, ownerName);
}

VyRxClass* newVyRxClass2(const wchar_t* name, const wchar_t* parentName, int32_t version,
                         int32_t maintenanceVersion, uint32_t flags, VyRxCreateFn create,
                         const wchar_t* registrationName, const wchar_t* ownerName)
{
    return makeClass(true, name, parentName, version, maintenanceVersion, flags, create,
                     registrationName, ownerName);
}

// Takes the class out of the dictionary first, then out of its parent's children, and deletes it
// last. Its destructor clears the caches and detaches its own children.
void deleteVyRxClass(VyRxClass* cls)
{
    if (!cls)
        return;
    VyRxDictionary* classes = vyrxClassDictionary();
    if (!classes)
        return;
    const wchar_t* name = cls->name();
    // Only the descriptor registered under its name is taken out; another
    // descriptor of the same name belongs to someone else.
    if (classes->at(name) != cls)
        return;
    VyRxObject* removed = classes->remove(name);
    // Null also comes from a dictionary that owns its objects: it has already unlinked and deleted
    // the descriptor, and a second delete must not follow.
    if (!removed)
        return;
    vyrxUnlinkFromParent(removed);
    delete removed;
}

void vyrx_abort(const wchar_t*, ...) {}

// There is nothing left to build, because each descriptor is linked to its parent when it is
// stored in the dictionary.
void vyRxBuildClassHierarchy() {}

// --- objects by class name -----------------------------------------------------

Ncad::ErrorStatus WqNewObject(VyRxObject*& obj, const wchar_t* className)
{
    // Cleared first, so that the caller holds null after every failure.
    obj = nullptr;
    VyRxDictionary* classes = vyrxClassDictionary();
    if (!classes || !className)
        return Ncad::eNotApplicable;
    VyRxClass* cls = asClass(classes->at(className));
    if (!cls)
        return Ncad::eNotApplicable;
    // The new object belongs to the caller, who can release it with WqDeleteObject.
    VyRxObject* made = cls->create();
    if (!made)
        return Ncad::eNotApplicable;
    obj = made;
    return Ncad::eOk;
}

// The pointer is taken by reference and cleared, so a second call with the same variable does
// nothing.
void WqDeleteObject(VyRxObject*& obj)
{
    if (obj) {
        delete obj;
        obj = nullptr;
    }
}

// Copies the direct children only; what the result held before is replaced. Null or a descriptor
// of another type gives eInvalidInput.
Ncad::ErrorStatus vyedGetDerivedClassArr(VyRxClassArray& result, const VyRxClass* cls)
{
    VyRxImpClass* imp = VyRxImpClass::cast(cls);
    if (!imp)
        return Ncad::eInvalidInput;
    // The class's own list was passed in, so it already holds the answer and must not be resized
    // while it is read.
    if (&result == &imp->mChildren)
        return Ncad::eOk;
    const int n = imp->mChildren.logicalLength();
    // The storage only grows here; a larger array keeps its room.
    if (result.physicalLength() < n)
        result.setPhysicalLength(n);
    result.setLogicalLength(n);
    // The second test guards against a result that could not be brought to length n.
    for (int i = 0; i < n && i < result.logicalLength(); ++i)
        result[i] = imp->mChildren[i];
    return Ncad::eOk;
}

// Collects all descendants level by level, using the result itself as the queue. If A has children
// B and C, and B has child D, the result starts as B, C with the range 0 to 2. D is appended, the
// range becomes 2 to 3, D adds nothing, and start meets end at 3.
Ncad::ErrorStatus vyedGetAllDerivedClassArr(VyRxClassArray& result, const VyRxClass* cls)
{
    const Ncad::ErrorStatus es = vyedGetDerivedClassArr(result, cls);
    if (es != Ncad::eOk)
        return es;
    if (&result == &VyRxImpClass::cast(cls)->mChildren) {
        // Filling the class's own list of children would change the hierarchy.
        return Ncad::eInvalidInput;
    }
    int start = 0;
    int end = result.logicalLength();
    while (start != end) {
        for (int i = start; i < end; ++i) {
            // The entry is read by index each time, because append may move the array's storage.
            VyRxImpClass* level = VyRxImpClass::cast(result[i]);
            if (!level)
                continue;
            for (int k = 0; k < level->mChildren.logicalLength(); ++k)
                result.append(level->mChildren[k]);
        }
        // The entries just appended form the next level. The end is fixed during a pass, so they
        // are not visited early.
        start = end;
        end = result.logicalLength();
    }
    return Ncad::eOk;
}
