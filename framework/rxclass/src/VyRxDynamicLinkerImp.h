#pragma once
// The dynamic linker's implementation classes (not exported).

#include <string>

#include "VyRxDynamicLinker.h"
#include "VyRxInternal.h"
#include "vyplat/WinTypes.h"

// One record for each module that the linker has recorded.
class VyRxSysInfo : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyRxSysInfo);

    VyRxSysInfo();
    ~VyRxSysInfo() override;

    HMODULE mModule = nullptr;
    std::wstring mFileName;
    uint8_t mLoadFlag = 0;
    VyRxEntryPointFn mEntryPoint = nullptr;
    // Beyond the handle: the state of the record, and the folder the module
    // was looked for in (kept when loading failed).
    VyRxDynamicLinkerEx::ModuleState mState = VyRxDynamicLinkerEx::eListed;
    std::wstring mFolder;
};

class VyRxImpDynamicLinker : public VyRxDynamicLinkerEx, public QnCfgReader {
public:
    VYRX_DECLARE_MEMBERS(VyRxImpDynamicLinker);

    VyRxImpDynamicLinker();
    ~VyRxImpDynamicLinker() override;

    void* getSymbolAddress(const wchar_t* moduleName, const char* symbol) override;
    bool loadModuleList(const wchar_t* listPath) override;
    bool loadModule(const wchar_t* moduleName, bool reserved, bool loadFlag) override;
    bool loadApp(const wchar_t* moduleName, int reserved, bool reserved2, bool loadFlag) override;
    VyRxObject* registerService(const wchar_t* serviceName, VyRxObject* obj) override;
    bool unloadModule(const wchar_t* moduleName, bool reserved) override;
    bool unloadApp(const wchar_t* moduleName, bool reserved) override;
    bool reserved1() override { return false; }
    bool reserved2() override { return false; }
    bool reserved3() override { return false; }
    bool reserved4() override { return false; }
    bool reserved5() override { return false; }
    bool reserved6() override { return false; }
    bool reserved7() override { return false; }
    void reserved8() override {}
    void* reserved9() override { return nullptr; }
    void* reserved10() override { return nullptr; }
    void unloadAll(bool clearList) override;
    void freeAll(bool clearList) override;
    void setPeerLinker(VyRxDynamicLinker* peer) override;

    void addReactor(VyRxDLinkerReactor* reactor) override { mReactors.add(reactor); }
    void removeReactor(VyRxDLinkerReactor* reactor) override { mReactors.remove(reactor); }
    void adoptReactor(VyRxDLinkerReactor* reactor) override { mReactors.adopt(reactor); }
    ModuleState moduleState(const wchar_t* moduleName) override;
    int32_t numModules() override { return mModules.logicalLength(); }
    const wchar_t* moduleNameAt(int32_t i) override;

    bool onLine(const wchar_t* line) override;

private:
    int findRecord(const wchar_t* name) const;
    // Loads the library of record i and starts it; false when loading failed.
    bool loadRecord(int i);
    void stopRecord(VyRxSysInfo* rec);
    bool freeRecord(VyRxSysInfo* rec);
    void clearRecords();

    WqArray<VyRxSysInfo*> mModules{0, 8};
    VyRxImpDynamicLinker* mpPeer = nullptr;
    VyRxReactorList<VyRxDLinkerReactor> mReactors;
    int mLineFailures = 0;
};

// True for a plain module file name: not empty, no folder part, not "." or "..".
bool vyrxIsPlainModuleName(const std::wstring& name);
