#pragma once
// The local-database layer over SQLite 3 through which geology model files
// are read: a connection object that opens one file read-only and runs
// SELECT statements into a record set, and a second connection object that
// is only opened and closed beside it.
//
// Statements are prepared one at a time (text after the first statement is
// refused); values that come from the file or from the user are bound as
// parameters ("?" in the text), never pasted into it. A statement that meets
// a damaged file (SQLite reports a corrupt or foreign file, or an I/O error)
// marks the connection damaged, so that a loader can refuse the whole model.
// A connection keeps the statements it prepared and runs them again when the
// same text comes back (a loader asks the same few questions per layer).
//
// A file from outside chooses its own schema, so nothing but its tables is
// read: a statement that would read through a view or set off a trigger is
// refused when it is prepared, and a statement that runs longer than a
// generous budget of steps is stopped. Both mark the connection damaged.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvGeologyExport.h"
#include "orvista/SqliteGuard.h"
#include "vyplat/CString.h"

struct sqlite3;
struct sqlite3_stmt;

namespace LocalDB {
enum LocalDBErrorStatus : int32_t {
    eOk = 0,
    eCannotOpen = 1,
    eNotOpen = 2,
    eSqlError = 3,
    eDamaged = 4,
    eTooLarge = 5,
};
} // namespace LocalDB

// Text to number as SQLite converts a text value to a real one (what
// CAST(text AS REAL) gives): the leading decimal number, 0 without one.
ORVGEOLOGY_API double SqliteTextToReal(const std::string& text);

// What keeps a connection to a file from outside to the file's tables and
// to a bounded run (the program's guard of every SQLite file from outside).
using LocalDbGuard = orvista::SqliteGuard;

// A value bound to one "?" of a statement.
struct ORVGEOLOGY_API LocalSqlValue {
    enum Kind { kNull, kInt, kReal, kText } kind = kNull;
    int64_t i = 0;
    double d = 0.0;
    std::string text; // UTF-8

    LocalSqlValue() = default;
    LocalSqlValue(int v) : kind(kInt), i(v) {}
    LocalSqlValue(int64_t v) : kind(kInt), i(v) {}
    LocalSqlValue(double v) : kind(kReal), d(v) {}
    LocalSqlValue(const CString& v);
    LocalSqlValue(const wchar_t* v);
};

// One field in 16 bytes: integers and reals in place, texts as a piece of
// a text buffer beside the fields.
struct LocalField {
    int32_t type = 0; // SQLite type code, 5 for null
    uint32_t length = 0;
    union {
        int64_t i;
        double d;
        uint64_t offset;
    };
    LocalField() : i(0) {}
};

// The rows of one statement, copied out of the database. Rows and columns
// count from 0; columns are also found by their name in the statement
// (without regard to case). A column name the result does not have reads as
// a null field.
class ORVGEOLOGY_API RESLOC {
public:
    int GetRecordCount() const { return m_rows; }
    int GetFieldCount() const { return static_cast<int>(m_names.size()); }
    CString _str(int row, int column) const;
    CString _str(int row, const wchar_t* name) const;
    double _dabl(int row, int column) const;
    double _dabl(int row, const wchar_t* name) const;
    int _int(int row, int column) const;
    int _int(int row, const wchar_t* name) const;
    int FieldIsNull(int row, int column) const;
    // The bytes of a text field as the file holds them; empty for others.
    std::string _bytes(int row, int column) const;
    // The index of a column by name, -1 when the result has none.
    int ColumnIndex(const wchar_t* name) const;

    // Largest number of fields (rows times columns) one result may hold.
    static constexpr int64_t kMaxFields = 16 * 1024 * 1024;

private:
    friend class CLocalData;
    using Field = LocalField;
    const Field* field(int row, int column) const;
    void clear();

    // Fields in chunks of kChunk, row by row: growing never moves them.
    static constexpr size_t kChunk = size_t(1) << 16;
    void push(const Field& f);

    std::vector<std::string> m_names;
    std::vector<std::vector<Field>> m_fields;
    size_t m_count = 0;
    std::string m_text;
    int m_rows = 0;
};

// One row of a statement read row by row: its fields read as a record
// set's fields read.
class ORVGEOLOGY_API LocalRow {
public:
    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    double _dabl(int column) const;
    int _int(int column) const;

private:
    friend class CLocalData;
    std::vector<LocalField> m_fields;
    std::string m_text;
};

class ORVGEOLOGY_API CLocalData {
public:
    CLocalData();
    virtual ~CLocalData();
    CLocalData(const CLocalData&) = delete;
    CLocalData& operator=(const CLocalData&) = delete;

    // Opens the file read-only; a file that does not exist is not created.
    LocalDB::LocalDBErrorStatus OpenDB(const wchar_t* path);
    LocalDB::LocalDBErrorStatus CloseDB(const wchar_t* path);
    // Runs one statement that returns no rows we keep (a pragma).
    LocalDB::LocalDBErrorStatus ExecuteSQL(const wchar_t* statement, const wchar_t* path);
    // Runs one statement without parameters into the record set.
    LocalDB::LocalDBErrorStatus SelectSQL(const wchar_t* statement, RESLOC* result,
                                          const wchar_t* path, int flag);
    // Runs one statement with its "?" parameters bound in order.
    LocalDB::LocalDBErrorStatus SelectSQL(const wchar_t* statement,
                                          const std::vector<LocalSqlValue>& values, RESLOC* result);

    // Runs one statement with its "?" parameters bound in order and hands
    // each row to "row" instead of keeping it; once "row" returns false the
    // rest of the rows are stepped through unread, so that the outcome is
    // the one the record set would have (a damaged page or a result beyond
    // the limit fails the statement).
    LocalDB::LocalDBErrorStatus SelectRows(const wchar_t* statement,
                                           const std::vector<LocalSqlValue>& values,
                                           const std::function<bool(const LocalRow&)>& row);

    // Whether the schema lists a table of that name (without regard to case).
    bool HasTable(const wchar_t* name);
    // True once a statement met a damaged file, a result beyond the limit,
    // a view or trigger, or ran out of its steps.
    bool IsDamaged() const { return m_damaged; }
    // True once a statement was stopped because it ran out of its steps.
    bool TooComplex() const { return m_tooComplex; }
    // The view or trigger a statement was refused for ("" when none).
    CString RefusedObject() const;
    // The budget of steps of each statement (tests make it small).
    void SetStepBudget(int64_t steps) { m_guard.setStepBudget(steps); }
    // The last error as SQLite words it, empty when none.
    const std::wstring& LastError() const { return m_lastError; }

private:
    LocalDB::LocalDBErrorStatus run(const wchar_t* statement,
                                    const std::vector<LocalSqlValue>* values, RESLOC* result,
                                    const std::function<bool(const LocalRow&)>* row = nullptr);
    void noteError(int code);
    void finalizeStatements();

    sqlite3* m_db = nullptr;
    // Prepared statements by their text, reset after each run.
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    std::wstring m_path;
    bool m_damaged = false;
    bool m_tooComplex = false;
    std::wstring m_lastError;
    std::string m_refusedObject;
    LocalDbGuard m_guard;
};

// The second connection: only opened and closed.
class ORVGEOLOGY_API CLocalDataX {
public:
    CLocalDataX();
    virtual ~CLocalDataX();
    CLocalDataX(const CLocalDataX&) = delete;
    CLocalDataX& operator=(const CLocalDataX&) = delete;
    LocalDB::LocalDBErrorStatus OpenDB(const wchar_t* path);
    LocalDB::LocalDBErrorStatus CloseDB(const wchar_t* path);

private:
    sqlite3* m_db = nullptr;
};
