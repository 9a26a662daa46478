/*
 * Runs SQLite connections and prepared statements for the rest of the program. A Database must be
 * opened before a Statement is made on it and must outlive it, since the statement keeps a
 * reference for its step budget and its error text. Errors are not thrown: a failed prepare, bind
 * or step sets m_failed, after which step() returns false at once, and noteFailure() leaves the
 * reason of a failed prepare or step in the Database. Nothing clears m_failed, so a failed
 * statement has to be made anew.
 */
#include "Sqlite.h"

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cctype>

namespace orvista::sitedata {

std::wstring Database::utf8(const char* text)
{
    return text ? vyplat::utf8ToWide(text) : std::wstring();
}

bool Database::open(const std::wstring& path, Mode mode)
{
    close();
    m_interrupted = false;
    if (mode == Mode::ReadOnly) {
        std::string why;
        const SqliteOpenStatus status = OpenSqliteReadOnly(path, &m_db, &why);
        if (status != SqliteOpenStatus::kOk) {
            m_interrupted = status == SqliteOpenStatus::kInterruptedWrite;
            m_error = utf8(why.c_str());
            return false;
        }
        m_guard.attach(m_db);
        return true;
    }
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const std::string name = vyplat::toFsPath(path);
    // An empty path is refused before the call because SQLite would open a temporary database for
    // it. sqlite3_open_v2 can leave a handle even when it fails, so its message is read first and
    // close() then frees it.
    if (path.empty() || sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_error = utf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        close();
        return false;
    }
    m_guard.attach(m_db);
    sqlite3_busy_timeout(m_db, 2000);
    // A file that is no database is found on its first read (a writer rolls
    // back the journal of an interrupted write here).
    m_guard.startStatement();
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        m_error = utf8(sqlite3_errmsg(m_db));
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    // sqlite3_close_v2 accepts statements that are not finalized yet and frees the connection once
    // they are.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool Database::exec(const char* sql)
{
    m_guard.startStatement();
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    sqlite3_free(message);
    noteFailure();
    return false;
}

void Database::noteFailure()
{
    // The guard's reasons come first, as they say more than SQLite's own message for a statement
    // that was stopped.
    if (!m_guard.refusedObject().empty())
        m_error = L"the file's view or trigger \"" + utf8(m_guard.refusedObject().c_str()) +
                  L"\" is not run";
    else if (m_guard.budgetSpent())
        m_error = L"statement ran out of its steps";
    else
        m_error = utf8(m_db ? sqlite3_errmsg(m_db) : "no database");
}

bool Database::hasColumn(const char* table, const char* column)
{
    Statement info(*this, "SELECT name FROM pragma_table_info(?1);");
    info.bind(1, utf8(table));
    const std::string wanted = column;
    while (info.step()) {
        const std::wstring name = info.text(0);
        bool same = name.size() == wanted.size();
        for (size_t i = 0; same && i < name.size(); ++i)
            same = name[i] < 128 && std::tolower(static_cast<int>(name[i])) ==
                                        std::tolower(static_cast<unsigned char>(wanted[i]));
        if (same)
            return true;
    }
    return false;
}

std::wstring OpenFailedText(const Database& db)
{
    std::wstring text = L"打开监测模型数据文件失败";
    if (db.interruptedWrite())
        text += L"：上次写入时被中断，数据文件或其所在文件夹只读，无法恢复到写入前的数据。";
    return text;
}

Statement::Statement(Database& db, const char* sql) : m_db(db)
{
    db.startStatement();
    if (!db.handle() || sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        if (db.handle())
            db.noteFailure();
        m_stmt = nullptr;
        m_failed = true;
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int index, const std::wstring& text)
{
    if (m_stmt) {
        // SQLITE_TRANSIENT makes SQLite copy the text, as bytes is gone when this block ends.
        const std::string bytes = vyplat::wideToUtf8(text);
        if (sqlite3_bind_text(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            m_failed = true;
    }
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    if (m_stmt && sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        m_failed = true;
    return *this;
}

Statement& Statement::bind(int index, int64_t value)
{
    if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_failed = true;
    return *this;
}

bool Statement::step()
{
    if (!m_stmt || m_failed)
        return false;
    // m_running also keeps the budget from starting over at each row.
    if (!m_running) {
        // Each run of the statement has its own budget of steps.
        m_db.startStatement();
        m_running = true;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_failed = true;
        m_db.noteFailure();
    }
    return false;
}

bool Statement::run()
{
    // A row returned is no error and is not looked at. The reset clears the bindings, so all
    // parameters must be bound again before the next run.
    step();
    const bool good = m_stmt && !m_failed;
    reset();
    return good;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    m_running = false;
}

std::wstring Statement::text(int column) const
{
    // sqlite3_column_text has to come before sqlite3_column_bytes, which then gives the length of
    // that UTF-8 text. NULL becomes an empty string; isNull() tells the two apart.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return bytes ? vyplat::utf8ToWide(std::string(
                       bytes, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))))
                 : std::wstring();
}

double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace orvista::sitedata
