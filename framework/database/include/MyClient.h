#pragma once
// MyClient: the folders that belong to one module of the framework, derived
// from the module's file name. The module folder is the folder of the file;
// the client folder is the one above it, and the system, configuration,
// download and temporary folders lie in the client folder. Every folder
// ends in '/'. The framework client and the client objects of the plug-ins
// derive from this class.
//
// Fields hold at most 511 characters (63 for the module name); longer texts
// are cut to fit, and a derived folder is cut to 510 characters.
#include <cstddef>

#include "OrvandelixExport.h"
#include "vyplat/WinTypes.h"

class ORVANDELIX_API MyClient {
public:
    static constexpr size_t kPathUnits = 512; // terminator included
    static constexpr size_t kNameUnits = 64;  // terminator included

    // Every path empty, no module handle.
    MyClient();
    MyClient(const MyClient& other) = default;
    MyClient& operator=(const MyClient& other) = default;
    // Releases nothing.
    virtual ~MyClient();

    // Derives the module folder and name, the client folder and the folders
    // in it, and the update folder from the full path of a module file. The
    // work folder and the backup folder are left as they are.
    virtual void InitPath(const wchar_t* fileName);
    // Keeps the handle and derives the folders from the module's file (the
    // running program's file for a null handle or one whose file is not
    // known) through the overridable InitPath.
    virtual void InitPath(HINSTANCE module);

    const wchar_t* ExePath() const { return m_modulePath; }
    const wchar_t* DllPath() const { return m_modulePath; }
    const wchar_t* ArxPath() const { return m_modulePath; }
    const wchar_t* WorkPath() const { return m_workPath; }
    const wchar_t* ExeName() const { return m_moduleName; }
    const wchar_t* DllName() const { return m_moduleName; }
    const wchar_t* ArxName() const { return m_moduleName; }
    const wchar_t* ClientPath() const { return m_clientPath; }
    const wchar_t* SysPath() const { return m_sysPath; }
    const wchar_t* DownloadPath() const { return m_downloadPath; }
    const wchar_t* ConfigPath() const { return m_configPath; }
    const wchar_t* TempPath() const { return m_tempPath; }
    const wchar_t* UpdatePath() const { return m_updatePath; }
    // The work folder with "serverbak/" appended, built again on each call.
    const wchar_t* BakPath();

    // A null path leaves the work folder as it was.
    void SetWorkPath(const wchar_t* path);
    // Creates the configuration, temporary and download folders with every
    // missing level above them; failures are ignored.
    void CreatePath();
    HINSTANCE GetHdllInstance() const { return m_module; }

protected:
    // Copies text into a field of units characters (terminator included),
    // cutting what does not fit; a null text leaves the field alone.
    static void copyInto(wchar_t* field, size_t units, const wchar_t* text);

private:
    wchar_t m_modulePath[kPathUnits] = {};
    wchar_t m_workPath[kPathUnits] = {};
    wchar_t m_moduleName[kNameUnits] = {};
    wchar_t m_clientPath[kPathUnits] = {};
    wchar_t m_sysPath[kPathUnits] = {};
    wchar_t m_configPath[kPathUnits] = {};
    wchar_t m_downloadPath[kPathUnits] = {};
    wchar_t m_tempPath[kPathUnits] = {};
    wchar_t m_bakPath[kPathUnits] = {};
    wchar_t m_updatePath[kPathUnits] = {};
    HINSTANCE m_module = nullptr;
};
