#pragma once
// A small owner of an SQLite connection and of prepared statements, with
// texts converted between the program's wide strings and UTF-8.
//
// The monitoring database travels inside project containers, so a file from
// outside may stand where ours is: every connection is guarded (a view or
// trigger of the file is refused, a statement is stopped after its budget of
// steps), and a read-only open first rolls back the journal of a write that
// was stopped midway.
#include <sqlite3.h>

#include <orvista/SqliteGuard.h>

#include <string>

namespace orvista::sitedata {

class Statement;

class Database {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
    Database() = default;
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // False when the file cannot be opened in that mode (a missing file is
    // made only with Mode::Create).
    bool open(const std::wstring& path, Mode mode);
    void close();
    sqlite3* handle() const { return m_db; }
    // The last open failed on the journal of an interrupted write that could
    // not be rolled back.
    bool interruptedWrite() const { return m_interrupted; }
    // Called as each statement starts: its steps are counted from 0.
    void startStatement() { m_guard.startStatement(); }
    // The budget of steps of one statement (tests make it small).
    void setStepBudget(int64_t steps) { m_guard.setStepBudget(steps); }
    // Runs statements without parameters; false with the error kept.
    bool exec(const char* sql);
    std::wstring error() const { return m_error; }
    void setError(const char* text) { m_error = utf8(text); }
    // True when the table has the column.
    bool hasColumn(const char* table, const char* column);

    static std::wstring utf8(const char* text);

private:
    // Why the last statement failed, in SQLite's words or the guard's.
    friend class Statement;
    void noteFailure();

    sqlite3* m_db = nullptr;
    std::wstring m_error;
    bool m_interrupted = false;
    SqliteGuard m_guard;
};

// What the user is told when the monitoring database did not open: an
// interrupted write that could not be rolled back is named.
std::wstring OpenFailedText(const Database& db);

class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    Statement& bind(int index, const std::wstring& text);
    Statement& bind(int index, double value);
    Statement& bind(int index, int64_t value);
    Statement& bindInt(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    // One row more (true) or the end or an error (false; see failed()).
    bool step();
    // Runs a statement that returns no rows; false on an error.
    bool run();
    void reset();
    bool failed() const { return m_failed; }

    std::wstring text(int column) const;
    double real(int column) const;
    int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
    bool m_running = false; // stepped since it was made or reset
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : m_db(db) { m_open = db.exec("BEGIN IMMEDIATE;"); }
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_db.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    bool begun() const { return m_open; }
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        if (m_db.exec("COMMIT;"))
            return true;
        sqlite3_exec(m_db.handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
        return false;
    }

private:
    Database& m_db;
    bool m_open = false;
};

} // namespace orvista::sitedata
