#include "orvista/SqliteGuard.h"

#include <sqlite3.h>

#include <vyplat/Paths.h>

namespace orvista {

// ---- SqliteGuard -------------------------------------------------------------------

void SqliteGuard::attach(sqlite3* db)
{
    // The file comes from outside: its schema is not trusted to call
    // functions with side effects, and direct writes to the schema are
    // refused.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_set_authorizer(db, &SqliteGuard::onAuthorize, this);
    sqlite3_progress_handler(db, kStepsPerCall, &SqliteGuard::onProgress, this);
}

void SqliteGuard::startStatement()
{
    m_steps = 0;
    m_spent = false;
    m_refused.clear();
}

int SqliteGuard::onProgress(void* self)
{
    auto* guard = static_cast<SqliteGuard*>(self);
    guard->m_steps += kStepsPerCall;
    if (guard->m_steps <= guard->m_budget)
        return 0;
    guard->m_spent = true;
    return 1;
}

int SqliteGuard::onAuthorize(void* self, int, const char*, const char*, const char*,
                             const char* viewOrTrigger)
{
    // Only what the statement names itself runs: a view or trigger of the
    // file is code of its author.
    if (!viewOrTrigger)
        return SQLITE_OK;
    auto* guard = static_cast<SqliteGuard*>(self);
    if (guard->m_refused.empty())
        guard->m_refused = viewOrTrigger;
    return SQLITE_DENY;
}

// ---- opening -------------------------------------------------------------------------

namespace {

const char* const kProbe = "SELECT count(*) FROM sqlite_master;";

// The file opened in that mode with its schema read once; the SQLite
// (extended) result of the read in "rc".
sqlite3* openAndRead(const std::string& name, int flags, int& rc, std::string* error)
{
    sqlite3* db = nullptr;
    rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        const int read = sqlite3_exec(db, kProbe, nullptr, nullptr, nullptr);
        if (read != SQLITE_OK) {
            rc = sqlite3_extended_errcode(db);
            if ((rc & 0xFF) != read)
                rc = read;
        }
    }
    if (rc == SQLITE_OK)
        return db;
    if (error)
        *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return nullptr;
}

} // namespace

SqliteOpenStatus OpenSqliteReadOnly(const std::wstring& path, sqlite3** db, std::string* error)
{
    *db = nullptr;
    if (path.empty()) {
        if (error)
            *error = "no file name";
        return SqliteOpenStatus::kCannotOpen;
    }
    const std::string name = vyplat::toFsPath(path);
    int rc = SQLITE_OK;
    *db = openAndRead(name, SQLITE_OPEN_READONLY, rc, error);
    if (*db)
        return SqliteOpenStatus::kOk;
    if (rc != SQLITE_READONLY_ROLLBACK)
        return SqliteOpenStatus::kCannotOpen;
    // A hot journal: a read-write connection rolls it back on its first
    // read. Nothing else is written through it.
    if (sqlite3* writer = openAndRead(name, SQLITE_OPEN_READWRITE, rc, error))
        sqlite3_close_v2(writer);
    *db = openAndRead(name, SQLITE_OPEN_READONLY, rc, error);
    if (*db)
        return SqliteOpenStatus::kOk;
    return rc == SQLITE_READONLY_ROLLBACK ? SqliteOpenStatus::kInterruptedWrite
                                          : SqliteOpenStatus::kCannotOpen;
}

} // namespace orvista
