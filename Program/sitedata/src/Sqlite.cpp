#include "Sqlite.h"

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
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadOnly)
        flags = SQLITE_OPEN_READONLY;
    else if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const std::string name = vyplat::wideToUtf8(path);
    if (path.empty() || sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_error = utf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    // A file that is no database is found on its first read.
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
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool Database::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_error = utf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return false;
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

Statement::Statement(Database& db, const char* sql) : m_db(db)
{
    if (!db.handle() || sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        if (db.handle())
            db.setError(sqlite3_errmsg(db.handle()));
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
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_failed = true;
        m_db.setError(sqlite3_errmsg(m_db.handle()));
    }
    return false;
}

bool Statement::run()
{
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
}

std::wstring Statement::text(int column) const
{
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
