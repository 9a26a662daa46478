// The property database of a package: three tables written in one
// transaction with bound statements, so any text (apostrophes included) is
// stored as it stands.
#include <sqlite3.h>

#include <functional>

#include "PackageWriter.h"
#include "vyplat/Text.h"

namespace {

// Stores a package's element properties, standard properties and viewpoints in a SQLite file.
// WritePropertyDb opens the file, creates the tables, then passes each vector to insertRows, which
// runs one prepared insert per row while a callback binds that row's values. Each step runs only
// if those before it succeeded, and the outcome becomes a single status. Db owns the connection,
// so an early return still closes it.
struct Db {
    sqlite3* db = nullptr;
    ~Db()
    {
        if (db)
            sqlite3_close(db);
    }
};

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Returns true for zero rows, provided the statement compiles. The first row that fails to step
// ends the loop, and the caller must roll back the rows already inserted.
bool insertRows(sqlite3* db, const char* sql, size_t rowCount,
                const std::function<void(sqlite3_stmt*, size_t)>& bind)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (size_t row = 0; row < rowCount && ok; ++row) {
        bind(statement, row);
        ok = sqlite3_step(statement) == SQLITE_DONE;
        // A stepped statement must be reset before it takes new bindings; clearing them sets every
        // parameter to NULL, so no value carries over from the previous row.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    sqlite3_finalize(statement);
    return ok;
}

void bindText(sqlite3_stmt* statement, int column, const std::string& ansi)
{
    const std::string utf8 = AnsiToUtf8(ansi);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because utf8 dies on return. An empty
    // string is stored as empty text, not NULL.
    sqlite3_bind_text(statement, column, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool insertProperties(sqlite3* db, const char* table, const std::vector<ModelPropertyData>& rows)
{
    // A parameter cannot stand for a table name, so it is joined into the SQL; pass only fixed
    // names here.
    const std::string sql =
        std::string("insert into ") + table +
        "(Tag,ElementID,PropertyGroup,PropertyName,PropertyValue)values(?,?,?,?,?)";
    return insertRows(db, sql.c_str(), rows.size(), [&](sqlite3_stmt* s, size_t i) {
        // The tag goes in as text, as the column's affinity expects.
        const std::string tag = std::to_string(i);
        // Tags are row positions counted from 0 in each table; the int column turns the text "0"
        // into the integer 0.
        sqlite3_bind_text(s, 1, tag.c_str(), -1, SQLITE_TRANSIENT);
        bindText(s, 2, rows[i].ElementID);
        bindText(s, 3, rows[i].PropertyGroup);
        bindText(s, 4, rows[i].PropertyName);
        bindText(s, 5, rows[i].PropertyValue);
    });
}

} // namespace

PackageStatus CqnPublishVNP::WritePropertyDb()
{
    Db db;
    const std::string path = vyplat::wideToUtf8(propertyDbPath);
    if (sqlite3_open(path.c_str(), &db.db) != SQLITE_OK)
        return PackageStatus::eWriteFailed;
    // These creates commit one by one before BEGIN, so a rollback removes the rows but keeps the
    // tables.
    bool ok =
        exec(db.db,
             "create table ElementProperty(Tag int, ElementID VARCHAR, PropertyGroup VARCHAR, "
             "PropertyName VARCHAR, PropertyValue VARCHAR)") &&
        exec(db.db, "create table stdProperty(Tag int, ElementID VARCHAR, PropertyGroup VARCHAR, "
                    "PropertyName VARCHAR, PropertyValue VARCHAR)") &&
        exec(db.db, "create table ViewPoint(ID VARCHAR, Name VARCHAR, JsonfileName VARCHAR, "
                    "ParentId VARCHAR, "
                    "IsFolder BOOL, SnapImage VARCHAR,IsOriginExport BOOL ,IsDefault BOOL,Override "
                    "VARCHAR, "
                    "Creator VARCHAR, CreateTime datetime, MarkUp VARCHAR, MarkUpBy VARCHAR, "
                    "MarkUpTime datetime)") &&
        exec(db.db, "BEGIN;");
    ok = ok && insertProperties(db.db, "ElementProperty", elementProperties) &&
         insertProperties(db.db, "stdProperty", stdProperties) &&
         insertRows(
             db.db,
             "insert into ViewPoint(ID , Name , JsonfileName , ParentId , IsFolder , SnapImage "
             ",IsOriginExport  ,IsDefault ,Override , Creator , CreateTime , MarkUp , MarkUpBy , "
             "MarkUpTime "
             ")values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
             viewPoints.size(), [&](sqlite3_stmt* s, size_t i) {
                 const ViewPortData& v = viewPoints[i];
                 // The order must match the column list above: ID, at c = 0, fills parameter 1 and
                 // MarkUpTime, at c = 13, fills parameter 14.
                 const std::string* fields[] = {
                     &v.ID,         &v.Name,           &v.JsonfileName, &v.ParentId,  &v.IsFolder,
                     &v.SnapImage,  &v.IsOriginExport, &v.IsDefault,    &v.Override,  &v.Creator,
                     &v.CreateTime, &v.MarkUp,         &v.MarkUpBy,     &v.MarkUpTime};
                 for (int c = 0; c < 14; ++c)
                     bindText(s, c + 1, *fields[c]);
             });
    ok = ok && exec(db.db, "COMMIT;");
    if (!ok)
        exec(db.db, "ROLLBACK;");
    const bool closed = sqlite3_close(db.db) == SQLITE_OK;
    // Cleared so that Db's destructor does not close the handle a second time.
    db.db = nullptr;
    return ok && closed ? PackageStatus::eOk : PackageStatus::eWriteFailed;
}
