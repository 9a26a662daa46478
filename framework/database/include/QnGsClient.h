#pragma once
// Graphics client: the graphics modules the framework loaded at start-up
// (by file name, never linked), the plain libraries they need and the
// document manager.
#include <string>

#include "OrvandelixExport.h"
#include "QnGsClassFactory.h"
#include "VyRxDynamicLinker.h"
#include "WqArray.h"
#include "vyplat/WinTypes.h"

class VyApDocImpManager;

// One loaded graphics module and its entry points (null when not exported).
class ORVANDELIX_API QnGsSysInfo {
public:
    QnGsSysInfo(HMODULE module, const wchar_t* path);
    virtual ~QnGsSysInfo();

    HMODULE module() const { return m_module; }
    void clearModule() { m_module = nullptr; }
    const wchar_t* path() const { return m_path.c_str(); }

    // Null when the module has no CreateClassFactory.
    QnGsClassFactory* CreateClassFactory() const;
    void DeleteClassFactory(QnGsClassFactory* factory) const;
    void* GetRunClassView() const;

    QnGsCreateClassFactoryFn createFactoryFn = nullptr;
    QnGsDeleteClassFactoryFn deleteFactoryFn = nullptr;
    QnGsGetRunClassViewFn runClassViewFn = nullptr;
    // The draw-graph entry points: all four or none.
    void* createDrawGraph = nullptr;
    void* deleteDrawGraph = nullptr;
    void* drawGraph = nullptr;
    void* graphOwnerViewer = nullptr;

private:
    HMODULE m_module = nullptr;
    std::wstring m_path;
};

// Loads the plain libraries named in a list file (no entry point is called).
class ORVANDELIX_API QnDynamicLinker : public QnCfgReader {
public:
    struct Entry {
        HMODULE module = nullptr;
        std::wstring name;
        std::wstring error; // "code: text" when loading failed
    };

    QnDynamicLinker() = default;
    // A "[section]" line is skipped; any other line becomes an entry.
    bool onLine(const wchar_t* line) override;
    // Deletes the entries without freeing any library.
    ~QnDynamicLinker() override;
    // Reads the list and loads every entry from the module folder; false when
    // the list cannot be read (nothing loaded).
    virtual bool loadModuleList(const wchar_t* listPath);
    // Loads one library and appends an entry for it; false on failure.
    virtual bool loadModule(const wchar_t* name);

    int count() const { return m_entries.length(); }
    const Entry* entry(int i) const { return m_entries[i]; }
    // Frees the libraries, last first, and deletes every entry.
    void freeAll();

private:
    WqArray<Entry*> m_entries;
};

class ORVANDELIX_API QnGsClient {
public:
    QnGsClient();
    ~QnGsClient();
    QnGsClient(const QnGsClient&) = delete;
    QnGsClient& operator=(const QnGsClient&) = delete;

    // Loads "Lumevar.dll.dlcfg" from the folder, the graphics module
    // "Lumevar.dll" and the optional "Vantrel.dll" (module names resolve in
    // the module folder).
    void loadGraphicsModules(const wchar_t* folder);
    // Frees the graphics modules in load order, then the plain libraries
    // last first, and deletes every record.
    void releaseModules();

    int moduleCount() const { return m_records.length(); }
    QnGsSysInfo* moduleRecord(int i) const
    {
        return i >= 0 && i < m_records.length() ? m_records[i] : nullptr;
    }
    QnDynamicLinker* libraryLoader() const { return m_loader; }

    VyApDocImpManager* docManager() const { return m_docManager; }
    void setDocManager(VyApDocImpManager* manager) { m_docManager = manager; }

private:
    void bindModule(HMODULE module, const std::wstring& path);

    WqArray<QnGsSysInfo*> m_records;
    VyApDocImpManager* m_docManager = nullptr;
    QnDynamicLinker* m_loader = nullptr;
};
