#pragma once
// The dynamic linker: loads the framework's modules named in ".dlcfg" list
// files, starts them through their entry point and stops and frees them.
//
// A module list names one module a line by its plain file name ("Foo.dll" or
// "Foo"); lines starting with "//" are comments, "//" after a name starts a
// trailing comment, "[Section]" lines and blank lines are skipped.  A name is
// resolved to the shared object "libFoo.so" in the module folder (the folder
// of the running executable), whatever folder the list lies in.
//
// Every module exports its entry point under the plain name "vyrxEntryPoint":
//
//   extern "C" VYRX_MODULE_EXPORT int vyrxEntryPoint(int message, void* module)
//   {
//       if (message == kVyRxLoadModule)   { register classes, commands, service }
//       if (message == kVyRxUnloadModule) { remove them }
//       return 0;
//   }
//
// The system linker is stored in the system registry under "DynamicLinker";
// find it with VyRxDynamicLinker::cast(vyrxSysRegistry()->at(L"DynamicLinker")).

#include <cstdint>

#include "VyRxExport.h"
#include "VyRxObject.h"

enum : int32_t {
    kVyRxLoadModule = 1,
    kVyRxUnloadModule = 2,
};

extern "C" typedef int (*VyRxEntryPointFn)(int32_t message, void* module);

// Reads a plain text list file line by line: lines of fewer than 3 characters
// (line feed counted) and "//" comment lines are skipped, a trailing "//"
// comment is cut off, leading and trailing blanks and tabs are removed.
class VYRX_API QnCfgReader {
public:
    QnCfgReader();
    virtual bool onLine(const wchar_t* line) = 0; // false stops the reading
    virtual ~QnCfgReader();
    // False only when the file cannot be opened.
    bool readFile(const wchar_t* path);
    // Lines the last readFile refused: a line holding a NUL character never
    // reaches onLine (its name would be cut at the NUL).
    int refusedLines() const { return m_refusedLines; }

private:
    int m_refusedLines = 0;
};

class VYRX_API VyRxDLinkerReactor : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxDLinkerReactor);

    VyRxDLinkerReactor();
    VyRxDLinkerReactor(const VyRxDLinkerReactor&);
    VyRxDLinkerReactor& operator=(const VyRxDLinkerReactor&);
    ~VyRxDLinkerReactor() override;

    // The default bodies write the name and a line to the debugger output.
    virtual void rxAppWillBeLoaded(const wchar_t* moduleName);
    virtual void rxAppLoaded(const wchar_t* moduleName);
    virtual void rxAppLoadAborted(const wchar_t* moduleName);
    virtual void rxAppWillBeUnloaded(const wchar_t* moduleName);
    virtual void rxAppUnloaded(const wchar_t* moduleName);
    virtual void rxAppUnloadAborted(const wchar_t* moduleName);
};

class VYRX_API VyRxDynamicLinker : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxDynamicLinker);

    VyRxDynamicLinker();
    VyRxDynamicLinker(const VyRxDynamicLinker&);
    VyRxDynamicLinker(VyRxDynamicLinker&&);
    VyRxDynamicLinker& operator=(const VyRxDynamicLinker&);
    VyRxDynamicLinker& operator=(VyRxDynamicLinker&&);
    ~VyRxDynamicLinker() override;

    // The address of a symbol of a loaded module of the list; null otherwise.
    virtual void* getSymbolAddress(const wchar_t* moduleName, const char* symbol) = 0;
    // Records the modules of the list and loads every module not loaded yet.
    // False when the file cannot be opened, a line is not a plain module name
    // or a module could not be loaded (the others are loaded all the same);
    // each failure is written to the debugger output.
    virtual bool loadModuleList(const wchar_t* listPath) = 0;
    // True when the module is running after the call: loaded now, running
    // already, or restarted (message 1 again) after it was stopped.
    virtual bool loadModule(const wchar_t* moduleName, bool reserved, bool loadFlag) = 0;
    virtual bool loadApp(const wchar_t* moduleName, int reserved, bool reserved2,
                         bool loadFlag) = 0;
    // Stores obj in "ServiceDictionary" under name; answers the object now
    // stored (the earlier one when the name was taken).
    virtual VyRxObject* registerService(const wchar_t* serviceName, VyRxObject* obj) = 0;
    // Stops a running module (message 2); true when one was running.
    virtual bool unloadModule(const wchar_t* moduleName, bool reserved) = 0;
    virtual bool unloadApp(const wchar_t* moduleName, bool reserved) = 0;

    virtual bool reserved1() = 0;
    virtual bool reserved2() = 0;
    virtual bool reserved3() = 0;
    virtual bool reserved4() = 0;
    virtual bool reserved5() = 0;
    virtual bool reserved6() = 0;
    virtual bool reserved7() = 0;
    virtual void reserved8() = 0;
    virtual void* reserved9() = 0;
    virtual void* reserved10() = 0;

    // Stops every running module, last recorded first; clears the list when
    // clearList is true.
    virtual void unloadAll(bool clearList) = 0;
    // Frees every loaded module, last recorded first (a module still running
    // is stopped first); clears the list when clearList is true.
    virtual void freeAll(bool clearList) = 0;
    // Modules that the peer lists are left to it.
    virtual void setPeerLinker(VyRxDynamicLinker* peer) = 0;
};

// The linker's reactors and module states, beyond the interface above.  The
// object under "DynamicLinker" is one.
class VYRX_API VyRxDynamicLinkerEx : public VyRxDynamicLinker {
public:
    ~VyRxDynamicLinkerEx() override;

    // The reactor stays the caller's: remove it before deleting it.
    virtual void addReactor(VyRxDLinkerReactor* reactor) = 0;
    // Safe while a notification runs: no other reactor is skipped.
    virtual void removeReactor(VyRxDLinkerReactor* reactor) = 0;
    // Appends the reactor and hands it over: the linker deletes it when it is
    // destroyed, unless it was removed before.
    virtual void adoptReactor(VyRxDLinkerReactor* reactor) = 0;

    enum ModuleState : int32_t {
        eNotListed = -1, // no record of that name
        eListed = 0,     // recorded, never loaded or its loading failed
        eLoaded = 1,     // loaded and started (message 1)
        eStopped = 2,    // stopped (message 2), still loaded
        eFreed = 3,      // freed
    };
    virtual ModuleState moduleState(const wchar_t* moduleName) = 0;
    virtual int32_t numModules() = 0;
    // The file name of the record at position i, null out of range.
    virtual const wchar_t* moduleNameAt(int32_t i) = 0;
};

// The wide text read as a number in the C locale (a leading number; 0 when
// there is none or the text is null).
extern "C" VYRX_API double _wtof(const wchar_t* text);
