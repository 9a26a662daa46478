#pragma once
// Implementation classes of the run-time class library (not exported).

#include <string>
#include <vector>

#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "WqArray.h"

// The one implementation of the class descriptor.
class VyRxImpClass : public VyRxClass {
public:
    VYRX_DECLARE_MEMBERS(VyRxImpClass);

    VyRxImpClass();
    ~VyRxImpClass() override;

    VyRx::Ordering comparedTo(const VyRxObject* other) override;
    VyRxObject* create() override;
    const wchar_t* ownerName() override { return mOwnerName.c_str(); }
    const wchar_t* registrationName() override { return mRegistrationName.c_str(); }
    const wchar_t* name() override { return mName.c_str(); }
    void getClassVersion(int32_t& version, int32_t& maintenanceVersion) override;
    uint32_t flags() override { return mFlags; }
    bool isDerivedFrom(const VyRxClass* cls) const override;
    VyRxClass* parent() override { return mpParent; }

    // Remembers a per-class cache that holds this descriptor; every such
    // cache is cleared when the descriptor is deleted.
    void rememberCache(VyRxClass** cache);

    std::wstring mName;
    int32_t mVersion = 0;
    int32_t mMaintenanceVersion = 0;
    uint32_t mFlags = 0;
    VyRxCreateFn mpCreate = nullptr;
    std::wstring mRegistrationName;
    std::wstring mOwnerName;
    VyRxClass* mpParent = nullptr;
    VyRxClassArray mChildren{0, 8};
    std::vector<VyRxClass**> mCaches;
};

// The one implementation of the dictionary.
class VyRxImpDictionary : public VyRxDictionary {
public:
    VYRX_DECLARE_MEMBERS(VyRxImpDictionary);

    explicit VyRxImpDictionary(bool ownsObjects = false);
    ~VyRxImpDictionary() override;

    VyRxObject* at(uint32_t id) const override;
    VyRxObject* at(const wchar_t* key) const override;
    VyRxObject* atPut(uint32_t id, VyRxObject* obj) override;
    VyRxObject* atPut(const wchar_t* key, VyRxObject* obj, uint32_t& id) override;
    bool setKey(uint32_t id, const wchar_t* newKey) override;
    bool setKey(const wchar_t* key, const wchar_t* newKey) override;
    bool insert(const wchar_t* key, uint32_t id, VyRxObject* obj) override;
    VyRxObject* remove(uint32_t id) override;
    VyRxObject* remove(const wchar_t* key) override;
    bool has(uint32_t id) const override;
    bool has(const wchar_t* key) const override;
    uint32_t idAt(const wchar_t* key) const override;
    const wchar_t* keyAt(uint32_t id) const override;
    VyRxObject* getAt(int32_t i) const override;
    int32_t numEntries() const override;
    bool deletesObjects() const override;

    using VyRxDictionary::atPut;

private:
    struct Entry {
        std::wstring key;
        // The key with each character folded as the case-blind comparison
        // folds it, so that a look-up folds only the key it looks for.
        std::wstring folded;
        uint32_t id = 0;
        VyRxObject* obj = nullptr;
    };
    int findKey(const wchar_t* key) const;
    int findId(uint32_t id) const;
    VyRxObject* removeAt(int i);
    void disposeObject(VyRxObject* obj);

    WqArray<Entry*> mEntries{0, 8};
    int32_t mOwnsObjects;
};

// Case-insensitive comparison of wide texts, as the dictionaries compare keys.
bool vyrxKeysMatch(const wchar_t* a, const wchar_t* b);

// The registry, created when needed.
VyRxDictionary* vyrxRegistryInternal();
// An entry of the registry as a dictionary (null when missing or not one).
VyRxDictionary* vyrxRegistryDictionary(const wchar_t* key);
// The class dictionary, null when missing.
VyRxDictionary* vyrxClassDictionary();

// When obj is a class descriptor whose parent is a VyRxImpClass: appends it to
// the parent's children / takes its first occurrence out.
void vyrxLinkToParent(VyRxObject* obj);
void vyrxUnlinkFromParent(VyRxObject* obj);

// A list of reactors that stays valid while it is walked: a reactor removed
// during a walk leaves an empty place that the walk passes over; the places
// are closed up (empty places dropped) when the outermost walk ends.  Owned reactors are deleted
// with the list.
template <class R> class VyRxReactorList {
public:
    VyRxReactorList() = default;
    VyRxReactorList(const VyRxReactorList&) = delete;
    VyRxReactorList& operator=(const VyRxReactorList&) = delete;

    ~VyRxReactorList()
    {
        std::vector<R*> owned;
        owned.swap(mOwned);
        for (R* r : owned)
            delete r;
    }

    void add(R* r) { mList.append(r); }

    void adopt(R* r)
    {
        if (!r)
            return;
        mList.append(r);
        for (R* o : mOwned)
            if (o == r)
                return;
        mOwned.push_back(r);
    }

    void remove(R* r)
    {
        const int n = mList.logicalLength();
        for (int i = 0; i < n; ++i) {
            if (mList[i] != r)
                continue;
            if (mWalkDepth > 0) {
                mList[i] = nullptr;
                mNeedsCompact = true;
            } else {
                mList.removeAt(i);
            }
            if (r && !mList.contains(r))
                dropOwnership(r);
            return;
        }
    }

    template <class F> void forEach(F&& f)
    {
        struct Depth {
            VyRxReactorList* l;
            explicit Depth(VyRxReactorList* list) : l(list) { ++l->mWalkDepth; }
            ~Depth()
            {
                if (--l->mWalkDepth == 0 && l->mNeedsCompact)
                    l->compact();
            }
        } depth(this);
        const int n = mList.logicalLength();
        for (int i = 0; i < n && i < mList.logicalLength(); ++i) {
            R* r = mList[i];
            if (r)
                f(r);
        }
    }

    int count() const { return mList.logicalLength(); }
    R* at(int i) const { return mList[i]; }

private:
    void dropOwnership(R* r)
    {
        for (size_t i = 0; i < mOwned.size(); ++i)
            if (mOwned[i] == r) {
                mOwned.erase(mOwned.begin() + static_cast<long>(i));
                return;
            }
    }
    void compact()
    {
        mNeedsCompact = false;
        int out = 0;
        for (int i = 0; i < mList.logicalLength(); ++i)
            if (mList[i])
                mList[out++] = mList[i];
        mList.setLogicalLength(out);
    }

    WqArray<R*> mList{0, 8};
    std::vector<R*> mOwned;
    int mWalkDepth = 0;
    bool mNeedsCompact = false;
};
