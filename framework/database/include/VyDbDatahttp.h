#pragma once
// VyDbDatahttp: the entity cache. Stores a database in pieces: a
// configuration file (tables, dictionary and header variables, no entity),
// slice files of limited size holding entity records, and an index file that
// lists them all. Opening the index with VyDbDatabase::readFile reads the
// whole set.
//
// Use: construct, SetOperDatabase, SetSavePath, initIndexFile, optionally
// SetCliceFileMax, SaveConFigFile, SaveEntity (once or more),
// releaseIndexFile, destroy. The configuration file is saved first so that
// it is listed, and read, first.
//
// Files (the save folder is put in front as given, so it ends with '/'):
//   index          folder + name + ".vyb"     (name defaults to "QnHc_Index_")
//   configuration  folder + name + ".vybx"    (name defaults to "QnHc_MAIN_")
//   slices         folder + "QnHc_vyb_" + save number + ".vybx", then
//                  folder + "QnHc_vyb_" + save number + "-" + k + ".vybx"
// Index file: String "RADUDAVERIZU_INDEX VER01", then one String per listed
// file (name and extension, no folder) to the end of the file. Slice file:
// object records (class name, Int32 n, Int16 2, Int32 m, m compressed bytes)
// to the end of the file, no header.
//
// Every file is written under a temporary name and put in place only when
// whole (the index at releaseIndexFile or destruction), so a failed save
// never leaves a half-written file in the place of a good one.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "DbObjectId.h"
#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "VyHeapOperators.h"
#include "WqArray.h"

class QnDbEntity;
class QnDbVybFiler;
class VyDbDatabase;
namespace vyplat {
class ReplacingFile;
}

class ORVANDELIX_API VyDbDatahttp : public VyHeapOperators {
public:
    static constexpr size_t kFolderUnits = 128; // with the terminator
    static constexpr size_t kNameUnits = 256;   // with the terminator
    static constexpr int32_t kDefaultSliceLimit = 5120;

    VyDbDatahttp();
    // Puts an index still open in place; the entities read are not deleted.
    ~VyDbDatahttp();
    VyDbDatahttp(const VyDbDatahttp&) = delete;
    VyDbDatahttp& operator=(const VyDbDatahttp&) = delete;

    void SetOperDatabase(VyDbDatabase* database) { m_db = database; }
    VyDbDatabase* operDatabase() const { return m_db; }
    // A folder of 128 units or more (terminator included) is refused: every
    // later file operation then fails rather than write elsewhere.
    void SetSavePath(const wchar_t* folder);
    // Slice size limit in bytes.
    void SetCliceFileMax(int32_t limit) { m_sliceLimit = limit; }

    // ---- index file ---------------------------------------------------------
    // Starts a new index (name defaults to "QnHc_Index_"): 0, or
    // eInvalidInput (name too long, folder refused), eFileWriteFailed.
    Ncad::ErrorStatus initIndexFile(const wchar_t* name = nullptr);
    // The same under a full path; the stored index name does not change.
    Ncad::ErrorStatus initIndexFilePath(const wchar_t* path);
    // Puts the index in place: 0, or eFileWriteFailed (the file it would
    // have replaced is kept). 0 when no index is open.
    Ncad::ErrorStatus releaseIndexFile();
    // Lists the name and extension of path in the open index.
    void InsertThingsTIndexFile(const wchar_t* path);

    // ---- configuration file -------------------------------------------------
    // The operating database writes its configuration file (name defaults to
    // "QnHc_MAIN_"), which is listed in the index: 0, 3 without a database,
    // or the status of the failed save (nothing is listed then).
    Ncad::ErrorStatus SaveConFigFile(const wchar_t* name = nullptr);
    Ncad::ErrorStatus SaveConFigFilePath(const wchar_t* path);
    // Reads a configuration file into the operating database, whose content
    // it replaces only when the file reads whole; 3 without a database.
    Ncad::ErrorStatus ReadConFigFile(const wchar_t* path);

    // ---- entities -----------------------------------------------------------
    // Writes the entities named into slice files. Unbound ids and entities
    // that cannot be opened are left out. 0; 3 without slice filer;
    // eInvalidInput for a name too long or a refused folder and
    // eFileWriteFailed when a slice cannot be written (the slices finished
    // before stay listed). An empty list changes nothing.
    Ncad::ErrorStatus SaveEntity(const DbObjectIdArray& ids);
    // Reads an index file and every file it lists (configuration files into
    // the operating database as it is, slices into the entity list). The
    // listed names must be plain file names in the index's folder: a name
    // with a folder part, "." or ".." is refused (eInvalidInput). 0, 44 when
    // the index or a listed file cannot be opened, 37 for another header, or
    // the status of a damaged file. VyDbDatabase::readFile reads an index
    // into a fresh database and keeps the old content on failure.
    Ncad::ErrorStatus ReadIndexFile(const wchar_t* path);
    // Reads the records of one slice into the entity list: 0; 3 without
    // slice filer; 44 when the file cannot be opened; 11 without
    // "ClassDictionary"; the filer's status when the file is damaged (the
    // entities read from it so far stay in the list). Records of classes not
    // registered are passed over; records their object refuses are dropped.
    Ncad::ErrorStatus ReadEntity(const wchar_t* path);
    // Hands the entity list to the operating database
    // (VyDbDatabase::relevance): its status, 3 without a database.
    Ncad::ErrorStatus relevance();

    WqArray<QnDbEntity*>& entities() { return m_entities; }
    int32_t saveNumber() const { return m_saveNumber; }
    int32_t continuationNumber() const { return m_continuation; }
    const wchar_t* indexFileName() const { return m_indexName.c_str(); }
    const wchar_t* configFileName() const { return m_configName.c_str(); }

private:
    // folder + the parts, refused (false) at kNameUnits units or more.
    bool buildName(std::wstring& out, const std::wstring& rest) const;
    bool openSlice(const std::wstring& path);
    Ncad::ErrorStatus finishSlice();
    bool openNextContinuation();
    Ncad::ErrorStatus writeRecord(QnDbEntity* entity);
    Ncad::ErrorStatus readSliceFrom(FILE* file);

    WqArray<QnDbEntity*> m_entities;
    VyDbDatabase* m_db = nullptr;
    QnDbVybFiler* m_indexFiler = nullptr;
    QnDbVybFiler* m_sliceFiler = nullptr;
    int32_t m_sliceLimit = kDefaultSliceLimit;
    int32_t m_saveNumber = 0;
    int32_t m_continuation = 0;
    std::wstring m_folder;
    bool m_folderRefused = false;
    std::wstring m_sliceName;
    std::wstring m_indexName;
    std::wstring m_configName;
    std::unique_ptr<vyplat::ReplacingFile> m_index;
    std::unique_ptr<vyplat::ReplacingFile> m_slice;
    Ncad::ErrorStatus m_indexStatus = Ncad::eOk;
};
