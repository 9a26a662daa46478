#pragma once
// What the site-data tests share: a scratch folder, direct SQL on a test
// database, and a user interface that records what it was told.
#include "MonitorRecords.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <string>
#include <vector>

namespace sitedata_test {

class ScratchFolder {
public:
    ScratchFolder() : m_path(vyplat::makeUniqueFolder(L"/tmp/orv_sitedata_")) {}
    ~ScratchFolder()
    {
        if (!m_path.empty())
            vyplat::removeFolderTree(m_path);
    }
    std::wstring file(const std::wstring& name) const { return m_path + L"/" + name; }
    std::string narrow(const std::wstring& name) const { return vyplat::wideToUtf8(file(name)); }

private:
    std::wstring m_path;
};

// Runs SQL on a database file; false with a test failure on error.
inline bool Sql(const std::wstring& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool good = sqlite3_open(vyplat::wideToUtf8(path).c_str(), &db) == SQLITE_OK;
    char* error = nullptr;
    good = good && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (error) {
        ADD_FAILURE() << error << " in " << sql;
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
    if (sqlite3_open_v2(vyplat::wideToUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* t = sqlite3_column_text(stmt, i);
                row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(row);
        }
    } else {
        ADD_FAILURE() << (db ? sqlite3_errmsg(db) : "open") << " in " << sql;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

struct RecordingUi : orvista::SiteDataUi {
    std::vector<std::wstring> messages;
    int begun = 0, ended = 0, steps = 0;
    void progress(int step, int, const std::wstring&) override
    {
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

} // namespace sitedata_test
