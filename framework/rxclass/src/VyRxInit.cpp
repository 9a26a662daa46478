// Start-up and shutdown of the system registry.

#include "VyEdCommandImp.h"
#include "VyEditorImp.h"
#include "VyRxDynamicLinkerImp.h"
#include "VyRxInternal.h"

namespace {

// Puts obj under key; when the key is taken, obj is not stored and deleted.
void putNew(VyRxDictionary* registry, const wchar_t* key, VyRxObject* obj)
{
    // Null is what a failed new (std::nothrow) hands in, so that one entry is left out and
    // start-up carries on with the next.
    if (!obj)
        return;
    if (registry->atPut(key, obj) != obj)
        delete obj;
}

// Removes key from the registry and deletes its object.
void removeAndDelete(VyRxDictionary* registry, const wchar_t* key)
{
    if (!registry->has(key))
        return;
    // The entry is taken out first, so the registry no longer leads to the object while its
    // destructor runs.
    VyRxObject* obj = registry->remove(key);
    delete obj;
}

// Takes the desc function itself, not its result, so the descriptor is asked for at the moment of
// deletion; a class without one gives null and is skipped.
void deleteClass(VyRxClass* (*descOf)())
{
    if (VyRxClass* cls = descOf())
        deleteVyRxClass(cls);
}

} // namespace

void vyRxClassInitialize()
{
    VyRxDictionary* registry = vyrxRegistryInternal();
    if (!registry)
        return;
    putNew(registry, L"ServiceDictionary", new (std::nothrow) VyRxImpDictionary(false));
    putNew(registry, L"DynamicLinker", new (std::nothrow) VyRxImpDynamicLinker);
    putNew(registry, L"CAD_REGISTERED_COMMANDS", new (std::nothrow) VyEdImpCommandStack);
    putNew(registry, L"VyEditor", new (std::nothrow) VyImpEditor);

    // Not done through putNew, because the outcome decides what follows: the two descriptors below
    // are built only when this very dictionary was stored. If the key was taken, fresh is deleted
    // and the existing class dictionary is left as it is.
    auto* fresh = new (std::nothrow) VyRxImpDictionary(false);
    VyRxObject* stored = fresh ? registry->atPut(L"ClassDictionary", fresh) : nullptr;
    if (fresh && stored != fresh)
        delete fresh;
    VyRxDictionary* classes = vyrxClassDictionary();
    if (classes && fresh && stored == fresh) {
        auto* root = new (std::nothrow) VyRxImpClass;
        if (root) {
            root->mName = L"VyRxObject";
            classes->atPut(L"VyRxObject", root);
            auto* dict = new (std::nothrow) VyRxImpClass;
            if (dict) {
                dict->mName = L"VyRxDictionary";
                // Name and parent are set by hand here; root must exist first, since it becomes
                // the parent.
                dict->mpParent = root;
                classes->atPut(L"VyRxDictionary", dict);
            }
        }
    }

    // Base classes come before the classes derived from them, for example VyRxClass before
    // VyRxImpClass.
    VyRxImpDictionary::rxInit();
    VyRxClass::rxInit();
    VyRxImpClass::rxInit();
    VyRxDynamicLinker::rxInit();
    VyRxImpDynamicLinker::rxInit();
    VyRxSysInfo::rxInit();
    VyEdCommand::rxInit();
    VyEdImpCommand::rxInit();
    VyEdCommandStack::rxInit();
    VyEdImpCommandStack::rxInit();
    VyEdImpCommandGroup::rxInit();
    VyRxEvent::rxInit();
    VyEditor::rxInit();
    VyImpEditor::rxInit();
    VyRxEventReactor::rxInit();
}

void vyRxClassUninitialize()
{
    VyRxDictionary* registry = vyrxRegistryInternal();
    if (!registry)
        return;

    // Here derived classes go before their bases, while the class dictionary is still registered.
    deleteClass(&VyRxEventReactor::desc);
    deleteClass(&VyImpEditor::desc);
    deleteClass(&VyEditor::desc);
    deleteClass(&VyRxEvent::desc);
    deleteClass(&VyEdImpCommandGroup::desc);
    deleteClass(&VyEdImpCommand::desc);
    deleteClass(&VyEdCommand::desc);
    deleteClass(&VyEdImpCommandStack::desc);
    deleteClass(&VyEdCommandStack::desc);
    deleteClass(&VyRxSysInfo::desc);
    deleteClass(&VyRxImpDynamicLinker::desc);
    deleteClass(&VyRxDynamicLinker::desc);
    deleteClass(&VyRxImpClass::desc);
    deleteClass(&VyRxClass::desc);
    deleteClass(&VyRxImpDictionary::desc);

    if (registry->has(L"ClassDictionary")) {
        VyRxObject* removed = registry->remove(L"ClassDictionary");
        // dynamic_cast goes by the C++ type and so does not depend on the descriptors deleted
        // above. The dictionary was created as not owning its objects, hence the explicit deletes,
        // child before parent.
        if (auto* classes = dynamic_cast<VyRxDictionary*>(removed)) {
            for (const wchar_t* key : {L"VyRxDictionary", L"VyRxObject"}) {
                VyRxObject* cls = classes->remove(key);
                delete cls;
            }
        }
        delete removed;
    }
    // The services go in the reverse order of their creation.
    removeAndDelete(registry, L"VyEditor");
    removeAndDelete(registry, L"CAD_REGISTERED_COMMANDS");
    removeAndDelete(registry, L"DynamicLinker");
    removeAndDelete(registry, L"ServiceDictionary");
}
