#pragma once
// What the program's readers of SQLite files keep a file from outside (a
// geology model, a project's monitoring database, a package's property
// database) to: its tables, read in a bounded run.
//
// A file chooses its own schema, so a view or trigger of it is code of its
// author: a guarded connection refuses, when a statement is prepared, every
// access that a view or trigger would make, and stops a statement once it
// has run more than its budget of virtual-machine steps.
#include <cstdint>
#include <string>

struct sqlite3;

namespace orvista {

class SqliteGuard {
public:
    // Some 2^30 steps, a minute or two of one statement: a whole-table
    // scan of the largest model's triangles takes a few percent of it, and
    // a statement without end stops.
    static constexpr int64_t kDefaultStepBudget = int64_t(1) << 30;

    SqliteGuard() = default;
    SqliteGuard(const SqliteGuard&) = delete;
    SqliteGuard& operator=(const SqliteGuard&) = delete;

    // Sets the connection's defensive and untrusted-schema options and
    // installs the guard; the guard must outlive the connection's use.
    void attach(sqlite3* db);
    // Called before each statement: its steps are counted from 0.
    void startStatement();
    void setStepBudget(int64_t steps) { m_budget = steps; }
    // The statement last run was stopped by the budget.
    bool budgetSpent() const { return m_spent; }
    // The view or trigger whose access was refused ("" when none).
    const std::string& refusedObject() const { return m_refused; }

private:
    static constexpr int kStepsPerCall = 1000;
    static int onProgress(void* self);
    static int onAuthorize(void* self, int action, const char*, const char*, const char*,
                           const char* viewOrTrigger);
    int64_t m_budget = kDefaultStepBudget;
    int64_t m_steps = 0;
    bool m_spent = false;
    std::string m_refused;
};

enum class SqliteOpenStatus {
    kOk,
    // No such file, no database, or SQLite could not open it.
    kCannotOpen,
    // A writer stopped mid-write left its journal beside the file, and the
    // journal could not be rolled back (the file or its folder is read-only).
    kInterruptedWrite,
};

// Opens an existing database file read-only and reads its schema once, so
// that a file that is no database is found here. A journal that a writer
// stopped mid-write (killed, or the machine went down) left beside the file
// holds the pages as they were before that write; only a writer can put them
// back, so the file is then opened read-write once for a read, which rolls
// the journal back, and opened read-only again. On failure *db is null and
// "error" (when given) holds SQLite's words.
SqliteOpenStatus OpenSqliteReadOnly(const std::wstring& path, sqlite3** db,
                                    std::string* error = nullptr);

} // namespace orvista
