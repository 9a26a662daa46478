/*
 * Runs SQL on a SQLite file opened read-only and hands out rows as typed fields. CLocalData's
 * execute and select calls go through run(), which takes a prepared statement from a cache keyed
 * by SQL text, binds values and steps the rows into a RESLOC or, one at a time, to a callback. A
 * field holds its number, or offset and length in a string shared with other fields, so it has
 * meaning only beside that string. Failed prepares and steps go through noteError(), whose damage
 * mark lasts until the next OpenDB().
 */
#include "LocalData.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "vyplat/Locale.h"
#include "vyplat/Text.h"

namespace {

// Null gives an empty string, so a null SQL text or value needs no check of its own further on.
std::string utf8(const wchar_t* text) { return text ? vyplat::wideToUtf8(text) : std::string(); }

// Null comes back for a null or empty path and for a failed open. NOMUTEX leaves out SQLite's own
// locking, so one connection must not be used by two threads at once.
sqlite3* openReadOnly(const wchar_t* path)
{
    if (!path || !*path)
        return nullptr;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(utf8(path).c_str(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 usually hands out a handle even when it fails, and that handle must be
        // closed too; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // A string, blob or row over 67108864 bytes makes the statement fail instead of filling
    // memory.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64 * 1024 * 1024);
    return db;
}

bool sqliteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Text to number the way SQLite converts a text field read as a number:
// blanks, then the longest leading decimal number (sign, digits with at
// most one point, an exponent only when it has digits), 0 when there is
// none. Words such as "inf" or "nan" and hexadecimal texts are no number;
// a number beyond the double range is an infinity, as SQLite's is.
double SqliteTextToReal(const std::string& text)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && sqliteSpace(text[i]))
        ++i;
    const size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers, while
    // "." or "+" alone has none and gives 0.
    size_t digits = 0;
    while (i < n && digit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && digit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    // The number ends here unless a complete exponent follows: "12.5e3abc" is cut to "12.5e3" and
    // gives 12500, while "7e+" ends before the e and gives 7.
    size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && digit(text[j])) {
            while (j < n && digit(text[j]))
                ++j;
            end = j;
        }
    }
    const std::string number = text.substr(start, end - start);
    double value = 0.0;
    if (vyplat::parseDouble(number, value))
        return value;
    // The text is a well-formed number, so only its size can fail it.
    return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
}

namespace {

std::string fieldText(const LocalField& f, const std::string& text)
{
    return text.substr(f.offset, f.length);
}

// Converts by the stored type. A null pointer, which stands for a cell outside the result, and an
// SQL null both give 0.0.
double fieldDouble(const LocalField* f, const std::string& text)
{
    if (!f)
        return 0.0;
    switch (f->type) {
    case SQLITE_INTEGER:
        return static_cast<double>(f->i);
    case SQLITE_FLOAT:
        return f->d;
    case SQLITE_TEXT:
        return SqliteTextToReal(fieldText(*f, text));
    default:
        return 0.0;
    }
}

// Reals and texts pass through a double, so "12.9" gives 12 and "-12.9" gives -12.
int fieldInt(const LocalField* f, const std::string& text)
{
    if (!f)
        return 0;
    double v = 0.0;
    switch (f->type) {
    case SQLITE_INTEGER:
        return static_cast<int>(f->i);
    case SQLITE_FLOAT:
        v = f->d;
        break;
    case SQLITE_TEXT:
        v = SqliteTextToReal(fieldText(*f, text));
        break;
    default:
        return 0;
    }
    // Toward zero, held to the 32-bit range.
    if (!(v == v))
        return 0;
    // The bounds are tested before the cast, because converting a double outside the int range is
    // undefined. The text "1e300" ends here as 2147483647.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// The field of column c of the statement's current row; a text goes to the
// end of "text".
LocalField readField(sqlite3_stmt* stmt, int c, std::string& text)
{
    LocalField f;
    // The type must be asked before the text is fetched: sqlite3_column_text may convert the
    // value, and the type reported after a conversion is undefined.
    f.type = sqlite3_column_type(stmt, c);
    switch (f.type) {
    case SQLITE_INTEGER:
        f.i = sqlite3_column_int64(stmt, c);
        break;
    case SQLITE_FLOAT:
        f.d = sqlite3_column_double(stmt, c);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        // Text first, then bytes, so that the count belongs to the UTF-8 form just made. A blob
        // takes the same way and is kept as text.
        const unsigned char* t = sqlite3_column_text(stmt, c);
        const int n = sqlite3_column_bytes(stmt, c);
        // The length before the append is the offset: with 10 bytes held, a 4-byte value gets
        // offset 10 and length 4.
        f.offset = text.size();
        f.length = static_cast<uint32_t>(n);
        if (t)
            text.append(reinterpret_cast<const char*>(t), static_cast<size_t>(n));
        else
            f.length = 0;
        f.type = SQLITE_TEXT;
        break;
    }
    default:
        f.type = SQLITE_NULL;
        break;
    }
    return f;
}

} // namespace

LocalSqlValue::LocalSqlValue(const CString& v)
    : kind(kText),
      text(vyplat::wideToUtf8(v.GetString()))
{
}

// A null pointer becomes empty text, not an SQL null; that needs kNull.
LocalSqlValue::LocalSqlValue(const wchar_t* v) : kind(kText), text(utf8(v)) {}

// ---- RESLOC ------------------------------------------------------------------

void RESLOC::clear()
{
    m_names.clear();
    m_fields.clear();
    m_count = 0;
    m_text.clear();
    m_rows = 0;
}

// Ignores case and returns the first match, or -1. The accessors by name pass the -1 on to
// field(), which refuses it, so an unknown column reads as empty or 0. Names are converted on
// every call, so a loop over many rows is cheaper with the index looked up once.
int RESLOC::ColumnIndex(const wchar_t* name) const
{
    if (!name)
        return -1;
    const std::wstring wanted(name);
    for (size_t c = 0; c < m_names.size(); ++c) {
        const std::wstring have = vyplat::utf8ToWide(m_names[c]);
        if (_wcsicmp(have.c_str(), wanted.c_str()) == 0)
            return static_cast<int>(c);
    }
    return -1;
}

// Cells are numbered row after row and split into chunks of kChunk: row 2, column 3 of a
// five-column result is number 13. Null means a cell outside the result.
const RESLOC::Field* RESLOC::field(int row, int column) const
{
    const int cols = GetFieldCount();
    if (row < 0 || row >= m_rows || column < 0 || column >= cols)
        return nullptr;
    const size_t index = static_cast<size_t>(row) * cols + column;
    return &m_fields[index / kChunk][index % kChunk];
}

// A new chunk starts when the count is a multiple of kChunk, so the chunks before the last are
// full; the division in field() relies on that.
void RESLOC::push(const Field& f)
{
    if (m_count % kChunk == 0) {
        // Small results grow as usual; from the second chunk on a chunk is
        // taken whole.
        m_fields.emplace_back();
        if (m_count > 0)
            m_fields.back().reserve(kChunk);
    }
    m_fields.back().push_back(f);
    ++m_count;
}

CString RESLOC::_str(int row, int column) const
{
    const Field* f = field(row, column);
    if (!f || f->type == SQLITE_NULL)
        return CString();
    if (f->type == SQLITE_INTEGER)
        return CString(std::to_wstring(f->i).c_str());
    if (f->type == SQLITE_FLOAT) {
        char buf[64];
        // The "!" keeps a decimal point in the text, so the real 3 reads as "3.0" and differs from
        // the integer 3.
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", f->d);
        return CString(vyplat::utf8ToWide(buf).c_str());
    }
    return CString(vyplat::utf8ToWide(fieldText(*f, m_text)));
}

// Gives the UTF-8 bytes without widening them. Numbers are not formatted here as in _str(); they
// give an empty string, as null does.
std::string RESLOC::_bytes(int row, int column) const
{
    const Field* f = field(row, column);
    return f && f->type == SQLITE_TEXT ? fieldText(*f, m_text) : std::string();
}

double RESLOC::_dabl(int row, int column) const { return fieldDouble(field(row, column), m_text); }

int RESLOC::_int(int row, int column) const { return fieldInt(field(row, column), m_text); }

double LocalRow::_dabl(int column) const
{
    return column >= 0 && column < GetFieldCount() ? fieldDouble(&m_fields[column], m_text) : 0.0;
}

int LocalRow::_int(int column) const
{
    return column >= 0 && column < GetFieldCount() ? fieldInt(&m_fields[column], m_text) : 0;
}

// A cell outside the result counts as null too, so 1 does not prove that the row exists.
int RESLOC::FieldIsNull(int row, int column) const
{
    const Field* f = field(row, column);
    return (!f || f->type == SQLITE_NULL) ? 1 : 0;
}

CString RESLOC::_str(int row, const wchar_t* name) const { return _str(row, ColumnIndex(name)); }

double RESLOC::_dabl(int row, const wchar_t* name) const { return _dabl(row, ColumnIndex(name)); }

int RESLOC::_int(int row, const wchar_t* name) const { return _int(row, ColumnIndex(name)); }

// ---- CLocalData ----------------------------------------------------------------

CLocalData::CLocalData() = default;

// SQLite refuses to close a connection that still has prepared statements, so these go first.
// OpenDB() and CloseDB() keep the same order.
CLocalData::~CLocalData()
{
    finalizeStatements();
    if (m_db)
        sqlite3_close(m_db);
}

void CLocalData::finalizeStatements()
{
    for (auto& entry : m_statements)
        sqlite3_finalize(entry.second);
    m_statements.clear();
}

// Cached statements belong to the old connection and go with it. After a failed open m_db is null,
// and queries return eNotOpen.
LocalDB::LocalDBErrorStatus CLocalData::OpenDB(const wchar_t* path)
{
    finalizeStatements();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    m_damaged = false;
    m_tooComplex = false;
    m_lastError.clear();
    m_refusedObject.clear();
    m_db = openReadOnly(path);
    if (!m_db)
        return LocalDB::eCannotOpen;
    m_guard.attach(m_db);
    m_path = path;
    return LocalDB::eOk;
}

LocalDB::LocalDBErrorStatus CLocalData::CloseDB(const wchar_t*)
{
    if (!m_db)
        return LocalDB::eNotOpen;
    finalizeStatements();
    sqlite3_close(m_db);
    m_db = nullptr;
    return LocalDB::eOk;
}

LocalDB::LocalDBErrorStatus CLocalData::ExecuteSQL(const wchar_t* statement, const wchar_t*)
{
    return run(statement, nullptr, nullptr);
}

LocalDB::LocalDBErrorStatus CLocalData::SelectSQL(const wchar_t* statement, RESLOC* result,
                                                  const wchar_t*, int)
{
    return run(statement, nullptr, result);
}

LocalDB::LocalDBErrorStatus CLocalData::SelectSQL(const wchar_t* statement,
                                                  const std::vector<LocalSqlValue>& values,
                                                  RESLOC* result)
{
    return run(statement, &values, result);
}

// The callback gets one reused LocalRow, so it must copy what it wants to keep. Once it returns
// false it is not called again, though the statement still runs to its end and can still fail. It
// must not run the same SQL text on this object, since both runs would share one cached statement.
LocalDB::LocalDBErrorStatus CLocalData::SelectRows(const wchar_t* statement,
                                                   const std::vector<LocalSqlValue>& values,
                                                   const std::function<bool(const LocalRow&)>& row)
{
    return run(statement, &values, nullptr, &row);
}

// Must run before the statement is finalized or reset, because the message describes the
// connection's latest call.
void CLocalData::noteError(int code)
{
    // An extended code carries its primary code in the low byte: SQLITE_IOERR_READ, 266, gives 10,
    // which is SQLITE_IOERR.
    const int primary = code & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR ||
        primary == SQLITE_FORMAT)
        m_damaged = true;
    m_lastError = m_db ? vyplat::utf8ToWide(sqlite3_errmsg(m_db)) : L"no database";
    // A view or trigger where a table should be, or a statement without
    // end: the file is not what it claims to be.
    if (primary == SQLITE_AUTH && !m_guard.refusedObject().empty()) {
        m_damaged = true;
        m_refusedObject = m_guard.refusedObject();
    }
    if (primary == SQLITE_INTERRUPT && m_guard.budgetSpent()) {
        m_damaged = true;
        m_tooComplex = true;
        m_lastError = L"statement ran out of its steps";
    }
}

CString CLocalData::RefusedObject() const
{
    return CString(vyplat::utf8ToWide(m_refusedObject).c_str());
}

// With neither result nor callback the rows are just stepped over. A result is emptied before
// anything can fail, so it holds no rows after an error.
LocalDB::LocalDBErrorStatus CLocalData::run(const wchar_t* statement,
                                            const std::vector<LocalSqlValue>* values,
                                            RESLOC* result,
                                            const std::function<bool(const LocalRow&)>* row)
{
    if (result)
        result->clear();
    if (!m_db)
        return LocalDB::eNotOpen;
    m_guard.startStatement();
    std::string sql = utf8(statement);
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    const auto cached = m_statements.find(sql);
    if (cached != m_statements.end()) {
        stmt = cached->second;
    } else {
        const char* tail = nullptr;
        rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
        // Empty SQL prepares without an error but yields no statement, so the pointer is tested as
        // well as the code.
        if (rc != SQLITE_OK || !stmt) {
            noteError(rc);
            sqlite3_finalize(stmt);
            return m_damaged ? LocalDB::eDamaged : LocalDB::eSqlError;
        }
        // One statement per call: anything but blanks and semicolons after
        // it is refused.
        for (const char* p = tail; p && *p; ++p) {
            if (*p != ' ' && *p != ';' && *p != '\n' && *p != '\r' && *p != '\t') {
                sqlite3_finalize(stmt);
                m_lastError = L"more than one statement";
                return LocalDB::eSqlError;
            }
        }
        // The few texts a loader builds per table stay prepared; a model
        // that made many more would only fill memory.
        if (m_statements.size() >= 256)
            finalizeStatements();
        // A full cache is emptied before this insert; afterwards, the new statement would be
        // finalized with the old ones.
        m_statements.emplace(std::move(sql), stmt);
    }
    // The statement goes back to its start with no values bound, whatever
    // way this run ends.
    struct Rewind {
        sqlite3_stmt* stmt;
        ~Rewind()
        {
            sqlite3_reset(stmt);
            // A reset leaves bindings in place. Without this call the cached statement would keep
            // pointers into values that may be gone by its next run.
            sqlite3_clear_bindings(stmt);
        }
    } rewind{stmt};
    if (values) {
        // SQLite numbers parameters from 1. Those without a value in the list stay unbound and
        // read as null.
        int index = 1;
        for (const LocalSqlValue& v : *values) {
            switch (v.kind) {
            case LocalSqlValue::kNull:
                sqlite3_bind_null(stmt, index);
                break;
            case LocalSqlValue::kInt:
                sqlite3_bind_int64(stmt, index, v.i);
                break;
            case LocalSqlValue::kReal:
                sqlite3_bind_double(stmt, index, v.d);
                break;
            case LocalSqlValue::kText:
                // The values outlive the run; the bindings are cleared after it.
                sqlite3_bind_text(stmt, index, v.text.data(), static_cast<int>(v.text.size()),
                                  SQLITE_STATIC);
                break;
            }
            ++index;
        }
    }
    const int cols = sqlite3_column_count(stmt);
    if (result) {
        for (int c = 0; c < cols; ++c) {
            const char* name = sqlite3_column_name(stmt, c);
            result->m_names.push_back(name ? name : "");
        }
    }
    int64_t fields = 0;
    LocalRow current;
    bool reading = row != nullptr;
    if (reading)
        current.m_fields.resize(static_cast<size_t>(cols));
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!result && !row)
            continue;
        // Counted before the row is read, so the limit stops a result before its next row takes
        // memory. Rows after the callback's refusal count too.
        fields += cols;
        if (fields > RESLOC::kMaxFields) {
            if (result)
                result->clear();
            m_damaged = true;
            m_lastError = L"result too large";
            return LocalDB::eTooLarge;
        }
        if (result) {
            for (int c = 0; c < cols; ++c)
                result->push(readField(stmt, c, result->m_text));
            ++result->m_rows;
        } else if (reading) {
            // Offsets start at 0 again for each row, so the text never holds more than one row.
            current.m_text.clear();
            for (int c = 0; c < cols; ++c)
                current.m_fields[static_cast<size_t>(c)] = readField(stmt, c, current.m_text);
            reading = (*row)(current);
        }
    }
    if (rc != SQLITE_DONE) {
        noteError(rc);
        if (result)
            result->clear();
        return m_damaged ? LocalDB::eDamaged : LocalDB::eSqlError;
    }
    return LocalDB::eOk;
}

// A view of that name does not count. False also stands for a query that failed.
bool CLocalData::HasTable(const wchar_t* name)
{
    RESLOC rows;
    if (SelectSQL(
            L"select name from sqlite_master where type = 'table' and name = ? collate nocase",
            {LocalSqlValue(name)}, &rows) != LocalDB::eOk)
        return false;
    return rows.GetRecordCount() > 0;
}

// ---- CLocalDataX ---------------------------------------------------------------

CLocalDataX::CLocalDataX() = default;

CLocalDataX::~CLocalDataX()
{
    if (m_db)
        sqlite3_close(m_db);
}

LocalDB::LocalDBErrorStatus CLocalDataX::OpenDB(const wchar_t* path)
{
    if (m_db)
        sqlite3_close(m_db);
    // Assigned even when the open fails, so the closed connection is not left in m_db.
    m_db = openReadOnly(path);
    return m_db ? LocalDB::eOk : LocalDB::eCannotOpen;
}

LocalDB::LocalDBErrorStatus CLocalDataX::CloseDB(const wchar_t*)
{
    if (!m_db)
        return LocalDB::eNotOpen;
    sqlite3_close(m_db);
    m_db = nullptr;
    return LocalDB::eOk;
}
