#pragma once
// What the site-data tests share: a scratch folder, direct SQL on a test
// database, and a user interface that records what it was told.
#include "MonitorRecords.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace sitedata_test {

// Owns one folder for its lifetime. Pass it by reference, as ReferenceDatabase does: a copy would
// hold the same path and remove the folder when it is destroyed.
class ScratchFolder {
public:
    ScratchFolder() : m_path(vyplat::makeUniqueFolder(L"/tmp/orv_sitedata_")) {}
    ~ScratchFolder()
    {
        if (!m_path.empty())
            vyplat::removeFolderTree(m_path);
    }
    std::wstring file(const std::wstring& name) const { return m_path + L"/" + name; }
    // The same path as file(), in UTF-8 for streams, shell commands and writers that take narrow
    // strings.
    std::string narrow(const std::wstring& name) const { return vyplat::wideToUtf8(file(name)); }

private:
    std::wstring m_path;
};

// Runs SQL on a database file; false with a test failure on error.
inline bool Sql(const std::wstring& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, so a first call can also make a new database.
    bool good = sqlite3_open(vyplat::wideToUtf8(path).c_str(), &db) == SQLITE_OK;
    char* error = nullptr;
    // Runs every statement in the text and stops at the first that fails; earlier ones stay in
    // effect unless the text opened a transaction itself.
    good = good && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (error) {
        ADD_FAILURE() << error << " in " << sql;
        // SQLite allocated this message, so it has to go back through sqlite3_free.
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return good;
}

// The rows of a query, each as its columns' texts joined by '|'.
inline std::vector<std::string> Rows(const std::wstring& path, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Read-only mode does not create files, so a wrong path is reported instead of yielding a new
    // empty database.
    if (sqlite3_open_v2(vyplat::wideToUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // The pointer is null for an SQL NULL, which therefore reads the same as an empty
                // string: the row (1, NULL, 'a') becomes "1||a".
                const unsigned char* t = sqlite3_column_text(stmt, i);
                row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(row);
        }
    } else {
        ADD_FAILURE() << (db ? sqlite3_errmsg(db) : "open") << " in " << sql;
    }
    // Finalize comes before close, because sqlite3_close refuses a connection that still has a
    // statement. Both calls accept null, so the failure path needs no branch.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

struct RecordingUi : orvista::SiteDataUi {
    std::vector<std::wstring> messages;
    int begun = 0, ended = 0, steps = 0;
    void progress(int step, int, const std::wstring&) override
    {
        // The step number selects the counter: the calls 0, 1, 2, -1 leave begun at 1, steps at 2
        // and ended at 1.
        if (step == 0)
            ++begun;
        else if (step == -1)
            ++ended;
        else
            ++steps;
    }
    void message(const std::wstring& text, const std::wstring&) override
    {
        messages.push_back(text);
    }
};

// The layout the program's own writers have always produced, before the
// change columns and the per-depth inclinometer rows.
inline const char* const kReferenceDdl =
    "CREATE TABLE BaseInfo (ID VARCHAR2(36) NOT NULL, DBVER FLOAT(4, 2) NOT NULL "
    "DEFAULT(1.01), SOFTVER FLOAT(4, 2) DEFAULT(2.0), BASEX DOUBLE(18, 3) NOT NULL,\tBASEY "
    "DOUBLE(18, 3) NOT NULL, BASEZ DOUBLE(18, 3) NOT NULL);\n"
    "CREATE TABLE Chartstyle (ID VARCHAR2(36) NOT NULL, CSCODE NUMBER(4) NOT NULL, CSNAME "
    "VARCHAR2(36) NOT NULL, REMARK NVARCHAR2(200));\n"
    "CREATE TABLE Environment (ID VARCHAR2(36) NOT NULL, SUVDATE DATETIME(4) UNIQUE NOT NULL, "
    "YEAR NUMBER(4) NOT NULL, TEMP DOUBLE(18, 3) NOT NULL, RAINFALL DOUBLE(18, 3) NOT NULL, "
    "UPLOADDATE DATETIME(4) NOT NULL, REMARK NVARCHAR2(200));\n"
    "CREATE TABLE MonitorPointType (ID VARCHAR2(36) NOT NULL, CNAME VARCHAR2(36) UNIQUE NOT "
    "NULL, CHARTSTYLE NUMBER(4) NOT NULL, MPQ VARCHAR2(36), UNITDES VARCHAR2(36), COLOR "
    "INTEGER(18), REMARK VARCHAR2(200));\n"
    "CREATE TABLE MonitorPointIndex (ID VARCHAR2(36) NOT NULL, MPID VARCHAR2(36) NOT NULL, "
    "FLDCODE VARCHAR2(36) NOT NULL, UPLIMIT DOUBLE(18, 3) NOT NULL, LOWLIMIT DOUBLE(18, 3) NOT "
    "NULL DEFAULT(0.000), INDEXUNIT VARCHAR2(36), REMARK NVARCHAR2(200));\n"
    "CREATE UNIQUE INDEX MonitorPointIndex_I ON MonitorPointIndex (MPID, FLDCODE);\n"
    "CREATE TABLE MonitorPoint (ID VARCHAR2(36) NOT NULL, CODE VARCHAR2(36) NOT NULL, MPTPID "
    "VARCHAR2(36) NOT NULL, PX DOUBLE(18, 3) NOT NULL, PY DOUBLE(18, 3) NOT NULL, PZ "
    "DOUBLE(18, 3) NOT NULL, REMARK NVARCHAR2(200));\n"
    "CREATE UNIQUE INDEX MonitorPoint_I ON MonitorPoint (CODE, MPTPID);\n"
    "CREATE TABLE InclinometerEx (ID VARCHAR2(36) NOT NULL, MPID VARCHAR2(36) UNIQUE NOT NULL, "
    "DEPTH DOUBLE(18, 3) UNIQUE NOT NULL, REMARK NVARCHAR2(200));\n"
    "CREATE UNIQUE INDEX InclinometerEx_I ON InclinometerEx (MPID, DEPTH);\n"
    "CREATE TABLE MonitorPointDatas (ID VARCHAR2(36) NOT NULL, MPID VARCHAR2(36) NOT NULL, "
    "MPTPID VARCHAR2(36) NOT NULL, SUVDATE DATETIME(4) NOT NULL, CURVAL DOUBLE(18, 3) NOT "
    "NULL, FLDCODE VARCHAR2(36) NOT NULL, UPLOADDATE DATETIME(4) NOT NULL, REMARK "
    "NVARCHAR2(200));\n"
    "CREATE UNIQUE INDEX MonitorPointDatas_I ON MonitorPointDatas (MPID, MPTPID, SUVDATE, "
    "FLDCODE);\n";

// A database made by the sqlite3 program from that layout; "" when the
// program is not there.
inline std::wstring ReferenceDatabase(const ScratchFolder& dir)
{
    const std::wstring path = dir.file(L"reference.db");
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before the shell reads it.
    std::ofstream(dir.narrow(L"reference.sql")) << kReferenceDdl;
    const std::string command = "/usr/bin/sqlite3 '" + dir.narrow(L"reference.db") + "' < '" +
                                dir.narrow(L"reference.sql") + "'";
    // Any nonzero status gives the empty path, so callers must test for it before using the
    // result.
    if (std::system(command.c_str()) != 0)
        return std::wstring();
    return path;
}

} // namespace sitedata_test
