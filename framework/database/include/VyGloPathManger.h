#pragma once
// VyGloPathManger: the process's one path manager. Besides the folders of a
// MyClient (derived from the framework's folder at start-up) it holds the
// framework's module list file, a plug-in folder, a system texture library
// folder, the test data folder and the full path of the object-database
// file read last. The plain functions below reach it for every library and
// plug-in; each creates the manager on first use.
//
// Getters answer pointers into the manager and setters copy (texts longer
// than 511 characters are cut). With no manager (its allocation failed) the
// functions answer null and change nothing.
#include "MyClient.h"
#include "OrvandelixExport.h"

class ORVANDELIX_API VyGloPathManger : public MyClient {
public:
    // The manager, made on first use; null only when it cannot be allocated
    // (the next call tries again).
    static VyGloPathManger* GetOrCreateVyGloPathManger();

    MyClient* GetMyClient() { return this; }
    // Empties the five paths of the manager's own.
    void InitData();

    const wchar_t* GetPluginsIniPath() const { return m_pluginsIniPath; }
    void SetPluginsIniPath(const wchar_t* path) { copyInto(m_pluginsIniPath, kPathUnits, path); }
    const wchar_t* GetPluginsPath() const { return m_pluginsPath; }
    void SetPluginsPath(const wchar_t* path) { copyInto(m_pluginsPath, kPathUnits, path); }
    const wchar_t* GetSysTexLibPath() const { return m_sysTexLibPath; }
    void SetSysTexLibPath(const wchar_t* path) { copyInto(m_sysTexLibPath, kPathUnits, path); }
    const wchar_t* GetDataForTestPath() const { return m_dataForTestPath; }
    void SetDataForTestPath(const wchar_t* path) { copyInto(m_dataForTestPath, kPathUnits, path); }
    wchar_t* GetSysVybPath() { return m_sysVybPath; }
    void SetSysVybPath(const wchar_t* path) { copyInto(m_sysVybPath, kPathUnits, path); }

private:
    VyGloPathManger();
    ~VyGloPathManger() override;
    friend struct VyGloPathMangerRelease;

    wchar_t m_pluginsIniPath[kPathUnits] = {};
    wchar_t m_pluginsPath[kPathUnits] = {};
    wchar_t m_sysTexLibPath[kPathUnits] = {};
    wchar_t m_dataForTestPath[kPathUnits] = {};
    wchar_t m_sysVybPath[kPathUnits] = {};
};

extern "C" {
ORVANDELIX_API const wchar_t* vyGetWorkPath();
ORVANDELIX_API const wchar_t* vyGetClientPath();
ORVANDELIX_API const wchar_t* vySetWorkPath(const wchar_t* path);
ORVANDELIX_API const wchar_t* vyGetPluginsIniPath();
ORVANDELIX_API const wchar_t* vySetPluginsIniPath(const wchar_t* path);
ORVANDELIX_API const wchar_t* vyGetPluginsPath();
ORVANDELIX_API const wchar_t* vySetPluginsPath(const wchar_t* path);
ORVANDELIX_API const wchar_t* vyGetSysTexLibPath();
ORVANDELIX_API const wchar_t* vySetSysTexLibPath(const wchar_t* path);
ORVANDELIX_API const wchar_t* vyGetDataForTestPath();
ORVANDELIX_API const wchar_t* vySetDataForTestPath(const wchar_t* path);
ORVANDELIX_API const wchar_t* vyGetSysVybPath();
ORVANDELIX_API const wchar_t* vySetSysVybPath(const wchar_t* path);
// Cuts the stored object-database file path to its folder (after the last
// '/'; a path without one stays as it is) and answers it.
ORVANDELIX_API const wchar_t* vyGetSysVybPath2();
// Copies the part of name between its last '_' and its last '.' into out
// and answers its length; 0 and an empty out when there is no '.' after the
// character that follows the last '_'. out must hold the whole name.
ORVANDELIX_API int vyFindsubFileName(const wchar_t* name, wchar_t* out);
}
