// The construction database and the chamber entities drawn from it.
#include "ConstructionDb.h"

#include <sqlite3.h>

#include <utility>

#include "GeoLoaderImpl.h"
#include "GeoModelLoader.h"
#include "LoadHost.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "vyplat/Folders.h"
#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {

// ChamberData keeps both lines of a chamber: DTYPE 0 is the axis, DTYPE 1 the section, and PIDX
// gives the order of the points. ChamberModel_I allows one model row for each pair of CODE and
// NAME, which is why writeRecord clears such rows before it inserts.
const char* const kSchema =
    "CREATE TABLE [BaseInfo] ([ID] VARCHAR2(36) NOT NULL, [DBVER] FLOAT(4, 2) NOT NULL "
    "DEFAULT(1.01), [SOFTVER] FLOAT(4, 2) DEFAULT(2.0), [BASEX] DOUBLE(18, 3) NOT NULL, [BASEY] "
    "DOUBLE(18, 3) NOT NULL, [BASEZ] DOUBLE(18, 3) NOT NULL);CREATE TABLE [ChamberModel] ([ID] "
    "VARCHAR2(36) NOT NULL, [CODE] VARCHAR2(36) NOT NULL, [NAME] VARCHAR2(36) NOT NULL,[MILINE] "
    "BOOL(1) NOT NULL DEFAULT 0, [REMARK] NVARCHAR2(200)); CREATE UNIQUE INDEX ChamberModel_I ON "
    "ChamberModel([CODE], [NAME]);CREATE TABLE [ChamberData] ([CMID] VARCHAR2(36) NOT "
    "NULL,[DTYPE] INTEGER NOT NULL, [PX] DOUBLE(18, 3) NOT NULL, [PY] DOUBLE(18, 3) NOT NULL, [PZ] "
    "DOUBLE(18, 3) NOT NULL,[PIDX] INTEGER NOT NULL,[REMARK] NVARCHAR2(200));CREATE TABLE "
    "[ChamberProperties] ([MID] VARCHAR2(36) NOT NULL, [INITIAL] VARCHAR2(36) NOT NULL, [START] "
    "DOUBLE(18, 3) NOT NULL); CREATE TABLE [ChamberProgress] ([ID] VARCHAR2(36) NOT NULL, [MID] "
    "VARCHAR2(36) NOT NULL,[CODE] VARCHAR2(36) NOT NULL, [NAME] VARCHAR2(36) NOT NULL, [SUVDATE] "
    "DATETIME(4) NOT NULL, [START] DOUBLE(18, 3) NOT NULL, [END] DOUBLE(18, 3) NOT "
    "NULL,[LEVELDESC] NVARCHAR2(200));CREATE UNIQUE INDEX ChamberProgress_I ON "
    "ChamberProgress([MID], [NAME], [SUVDATE],[START],[END]);";

// One statement with its parameters bound in order: texts, then numbers.
class Statement {
public:
    // The SQL text is kept as a pointer for a later prepare in again(), so it must outlive the
    // statement; the callers here pass literals.
    Statement(sqlite3* db, LocalDbGuard& guard, const char* sql)
        : m_db(db),
          m_sql(sql),
          m_guard(guard)
    {
        prepare();
    }
    ~Statement() { sqlite3_finalize(m_st); }
    // Makes the prepared statement ready to run again with new parameters
    // (its steps are counted afresh).
    Statement& again()
    {
        // Back to 0, so that the next value bound is parameter 1 again.
        m_arg = 0;
        if (!m_st) {
            // Prepared anew, so that the guard names what refused it.
            prepare();
            return *this;
        }
        m_guard.startStatement();
        // The reset has to come before new values are bound: SQLite refuses to bind to a statement
        // that was stepped and not reset.
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& text(const CString& value)
    {
        const std::string utf8 = geoUtf8(value);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, because utf8 is gone when
        // this call returns.
        if (m_st)
            sqlite3_bind_text(m_st, ++m_arg, utf8.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    Statement& number(double value)
    {
        if (m_st)
            sqlite3_bind_double(m_st, ++m_arg, value);
        return *this;
    }
    Statement& integer(int value)
    {
        if (m_st)
            sqlite3_bind_int(m_st, ++m_arg, value);
        return *this;
    }
    // Runs a statement without rows.
    bool run() { return m_st && sqlite3_step(m_st) == SQLITE_DONE; }
    // False at the end of the rows and also when a step fails, so a loop over row() ends the same
    // way in both cases; readRecords asks the guard afterwards.
    bool row() { return m_st && sqlite3_step(m_st) == SQLITE_ROW; }
    // Columns count from 0, unlike the bound parameters, which count from 1.
    CString textAt(int c) const
    {
        return geoWide(reinterpret_cast<const char*>(sqlite3_column_text(m_st, c)));
    }
    double numberAt(int c) const { return sqlite3_column_double(m_st, c); }
    int integerAt(int c) const { return sqlite3_column_int(m_st, c); }

private:
    // A refused statement leaves m_st null. The binding calls then do nothing and run() and row()
    // give false, so callers can chain the calls and test only the last one.
    void prepare()
    {
        m_guard.startStatement();
        if (sqlite3_prepare_v2(m_db, m_sql, -1, &m_st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_st);
            m_st = nullptr;
        }
    }
    sqlite3* m_db;
    const char* m_sql;
    LocalDbGuard& m_guard;
    sqlite3_stmt* m_st = nullptr;
    // Number of the parameter bound last; each bind raises it first, since SQLite counts
    // parameters from 1.
    int m_arg = 0;
};

// Numbers of the construction database are kept to six decimals.
double sixDecimals(double value)
{
    // Goes through text: 12.3456789 is printed as 12.345679 and read back as that number.
    double rounded = value;
    vyplat::parseDouble(vyplat::c_format("%.6f", value), rounded);
    return rounded;
}

// The database in memory: a copy of the file when it holds one, else (when
// `create`) a new database with the schema. The copy's views and triggers
// run nothing and its statements run on the guard's budget.
ConstructionDbStatus openCopy(const CString& path, bool create, int64_t stepBudget,
                              LocalDbGuard& guard, sqlite3*& mem)
{
    // Null on every failing return, so callers close the handle only after kOk.
    mem = nullptr;
    guard.setStepBudget(stepBudget);
    if (path.IsEmpty())
        return ConstructionDbStatus::kNoPath;
    // An empty file counts as absent: with `create` it gets a new database, without it the open
    // fails.
    const bool present = vyplat::regularFileSize(path.GetString()) > 0;
    if (!present && !create)
        return ConstructionDbStatus::kOpenFailed;
    if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it still has to be closed.
        sqlite3_close(mem);
        mem = nullptr;
        return ConstructionDbStatus::kOpenFailed;
    }
    ConstructionDbStatus status = ConstructionDbStatus::kOk;
    if (present) {
        sqlite3* src = nullptr;
        bool ok = sqlite3_open_v2(geoUtf8(path).c_str(), &src, SQLITE_OPEN_READONLY, nullptr) ==
                  SQLITE_OK;
        sqlite3_backup* copy = ok ? sqlite3_backup_init(mem, "main", src, "main") : nullptr;
        // A page count of -1 copies the whole database in one step.
        ok = copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
        // A backup that was started must be finished even when its step failed, since this frees
        // it and lets go of both databases. For that reason the call stands before `&& ok`, which
        // would otherwise skip it.
        if (copy)
            ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
        // Comes after the finish, as a connection with a running backup cannot be closed. Closing
        // a null handle does nothing.
        sqlite3_close(src);
        if (!ok)
            status = ConstructionDbStatus::kOpenFailed;
    } else if (sqlite3_exec(mem, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        status = ConstructionDbStatus::kCreateFailed;
    }
    if (status != ConstructionDbStatus::kOk) {
        sqlite3_close(mem);
        mem = nullptr;
        return status;
    }
    // Attached last, so the page copy and the creation of the schema run before the guard watches
    // this connection; the statements after it come under the guard.
    guard.attach(mem);
    return status;
}

// A failed statement is the file's fault when the guard stopped it.
ConstructionDbStatus failure(const LocalDbGuard& guard)
{
    return guard.budgetSpent() || !guard.refusedObject().empty()
               ? ConstructionDbStatus::kDamaged
               : ConstructionDbStatus::kWriteFailed;
}

// Writes the in-memory database over the file: a complete new file or none.
bool saveCopy(sqlite3* mem, const CString& path)
{
    sqlite3_int64 size = 0;
    // With flags 0 SQLite returns a buffer of its own making that belongs to the caller, hence the
    // sqlite3_free below.
    unsigned char* bytes = sqlite3_serialize(mem, "main", &size, 0);
    if (!bytes)
        return false;
    // The string is built with an explicit size because database bytes contain zeros, at which a
    // plain C string would end.
    const bool ok = vyplat::writeFileAtomically(
        path.GetString(),
        std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)));
    sqlite3_free(bytes);
    return ok;
}

// `point` is the prepared insert of one point row.
bool writeRecord(sqlite3* db, LocalDbGuard& guard, const ChamberRecord& r, Statement& point)
{
    // Rows kept under another ID with the same code and name belong to the
    // model row this record replaces.
    std::vector<CString> stale;
    {
        // The block ends this query before the deletes below change the table it reads from.
        Statement q(db, guard,
                    "select ID from ChamberModel where CODE = ? and NAME = ? and ID <> ?");
        q.text(r.code).text(r.name).text(r.id);
        while (q.row())
            stale.push_back(q.textAt(0));
    }
    // The record's own ID joins the list, so writing a record again replaces its former rows.
    // ChamberProperties and ChamberData have no unique index: rows left behind there would come
    // back as doubled chambers or points.
    stale.push_back(r.id);
    for (const CString& id : stale) {
        if (!Statement(db, guard, "delete from ChamberModel where ID = ?").text(id).run() ||
            !Statement(db, guard, "delete from ChamberProperties where MID = ?").text(id).run() ||
            !Statement(db, guard, "delete from ChamberData where CMID = ?").text(id).run())
            return false;
    }
    if (!Statement(db, guard, "insert into ChamberModel(ID, CODE, NAME) values(?, ?, ?)")
             .text(r.id)
             .text(r.code)
             .text(r.name)
             .run() ||
        !Statement(db, guard, "insert into ChamberProperties(MID, INITIAL, START) values(?, ?, ?)")
             .text(r.id)
             .text(r.initial)
             .number(sixDecimals(r.start))
             .run())
        return false;
    // `kind` is stored as DTYPE, and readRecords uses the same numbers: 0 for the axis, 1 for the
    // section. Changing one side alone would swap the lines.
    for (int kind = 0; kind < 2; ++kind) {
        const Vask::CGeoPolyline3d& line = kind == 0 ? r.axis : r.section;
        for (uint64_t i = 0; i < line.numControlPoints(); ++i) {
            const Vask::CGeoPoint3d p = line.controlPointAt(i);
            // again() restarts the shared insert, so it is prepared once for all points. The
            // values follow the column order CMID, DTYPE, PX, PY, PZ, PIDX.
            if (!point.again()
                     .text(r.id)
                     .integer(kind)
                     .number(sixDecimals(p.x))
                     .number(sixDecimals(p.y))
                     .number(sixDecimals(p.z))
                     .integer(static_cast<int>(i))
                     .run())
                return false;
        }
    }
    return true;
}

// Every chamber of the open database with its points; a read that a
// view, a trigger or the budget cut short gives kDamaged and no records.
ConstructionDbStatus readRecords(sqlite3* db, LocalDbGuard& guard,
                                 std::vector<ChamberRecord>& records)
{
    records.clear();
    // Filled apart from `records`, which receives the chambers only after the guard has been
    // asked; a read cut short hands out none of them.
    std::vector<ChamberRecord> read;
    {
        // The inner join leaves out a chamber that has no row in ChamberProperties.
        Statement q(db, guard,
                    "SELECT [ChamberModel].[ID], [ChamberModel].[CODE], [ChamberModel].[NAME], "
                    "[ChamberModel].[MILINE], [ChamberProperties].[INITIAL], "
                    "[ChamberProperties].[START] FROM [ChamberModel] INNER JOIN "
                    "[ChamberProperties] ON [ChamberProperties].[MID] = [ChamberModel].[ID]");
        while (q.row()) {
            ChamberRecord r;
            r.id = q.textAt(0);
            r.code = q.textAt(1);
            r.name = q.textAt(2);
            r.miline = q.integerAt(3) != 0;
            r.initial = q.textAt(4);
            r.start = q.numberAt(5);
            read.push_back(r);
        }
    }
    for (ChamberRecord& r : read) {
        for (int kind = 0; kind < 2; ++kind) {
            // A second pass, run once the chamber query is finished: each chamber takes two
            // queries, one for each line. A line without rows stays empty.
            Statement q(db, guard,
                        "SELECT PX, PY, PZ FROM ChamberData WHERE CMID = ? AND DTYPE = ? ORDER "
                        "BY PIDX");
            q.text(r.id).integer(kind);
            while (q.row())
                (kind == 0 ? r.axis : r.section)
                    .appendControlPoint(
                        Vask::CGeoPoint3d(q.numberAt(0), q.numberAt(1), q.numberAt(2)));
        }
    }
    // Rows that stop early look like rows that ended, so only the guard can tell here whether the
    // lists are complete.
    if (guard.budgetSpent() || !guard.refusedObject().empty())
        return ConstructionDbStatus::kDamaged;
    records = std::move(read);
    return ConstructionDbStatus::kOk;
}

} // namespace

const char* ConstructionDbSchema() { return kSchema; }

CString ConstructionDbMessage(ConstructionDbStatus status)
{
    switch (status) {
    case ConstructionDbStatus::kOk:
        return CString();
    case ConstructionDbStatus::kCreateFailed:
        return CString(L"创建施工进度模型数据库失败");
    case ConstructionDbStatus::kDamaged:
        // A trigger or view of the file, or a statement without end, is named
        // as what it is.
        return CString(L"写入施工模型数据失败：施工进度模型数据文件已损坏或过于复杂");
    case ConstructionDbStatus::kWriteFailed:
        return CString(L"写入施工模型数据失败");
    // Both cases leave the switch and share the message about opening the file.
    case ConstructionDbStatus::kNoPath:
    case ConstructionDbStatus::kOpenFailed:
        break;
    }
    return CString(L"打开施工进度模型数据文件失败");
}

ConstructionDbStatus ReadChamberRecords(const CString& path, std::vector<ChamberRecord>& records,
                                        int64_t stepBudget)
{
    records.clear();
    LocalDbGuard guard;
    sqlite3* db = nullptr;
    // Opened without `create`: a missing file gives kOpenFailed and is not made. The caller's file
    // is only read, as the queries work on the copy in memory.
    const ConstructionDbStatus opened = openCopy(path, false, stepBudget, guard, db);
    if (opened != ConstructionDbStatus::kOk)
        return opened;
    const ConstructionDbStatus read = readRecords(db, guard, records);
    // The statements of readRecords have ended by now; SQLite would refuse to close a connection
    // that still has one.
    sqlite3_close(db);
    return read;
}

// Drops the status, so an empty list may mean a file without chambers as well as one that could
// not be read.
std::vector<ChamberRecord> ReadChamberRecords(const CString& path)
{
    std::vector<ChamberRecord> records;
    ReadChamberRecords(path, records);
    return records;
}

// All changes are made to a copy in memory, and saveCopy replaces the file only after the commit,
// so a failed statement leaves the file as it was. An empty list still writes the file, with just
// the schema if there was none.
ConstructionDbStatus WriteChamberRecords(const std::vector<ChamberRecord>& records,
                                         const CString& path, int64_t stepBudget,
                                         std::vector<ChamberRecord>* stored)
{
    // Emptied before anything can fail, so that no old records remain beside an error status.
    if (stored)
        stored->clear();
    LocalDbGuard guard;
    sqlite3* db = nullptr;
    const ConstructionDbStatus opened = openCopy(path, true, stepBudget, guard, db);
    if (opened != ConstructionDbStatus::kOk)
        return opened;
    bool ok = sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
    {
        // The block finalizes the shared insert before the commit and before the database is
        // closed.
        Statement point(db, guard,
                        "insert into ChamberData(CMID, DTYPE, PX, PY, PZ, PIDX) "
                        "values(?, ?, ?, ?, ?, ?)");
        // After the first failure `ok` stays false and the remaining records are skipped.
        for (const ChamberRecord& r : records)
            ok = ok && writeRecord(db, guard, r, point);
    }
    ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    ConstructionDbStatus status = ConstructionDbStatus::kOk;
    // No rollback is needed: the copy with its open transaction is dropped at the close below.
    if (!ok)
        status = failure(guard);
    else if (!saveCopy(db, path))
        status = ConstructionDbStatus::kWriteFailed;
    // The copy just saved answers what the file now holds.
    else if (stored)
        status = readRecords(db, guard, *stored);
    sqlite3_close(db);
    return status;
}

VyDbEntity* MakeChamberEntity(LoadHost host, const ChamberRecord& record)
{
    // The profile's first two coordinates become the chamber's y and z.
    std::vector<QnGePoint> section, axis;
    // For example, the profile point (3, 4, 0) goes in as (0, 3, 4).
    for (const Vask::CGeoPoint3d& p : record.section.controlPoints())
        section.emplace_back(p.z, p.x, p.y);
    for (const Vask::CGeoPoint3d& p : record.axis.controlPoints())
        axis.emplace_back(p.x, p.y, p.z);
    VyDbEntity* e = host.sink.make(ChamberShapeRecord{std::move(section), std::move(axis)});
    if (!e) {
        // Logged only when the sink makes chambers at all; for a sink without them a null entity
        // is the normal answer.
        if (host.sink.entities().makes<ChamberShapeRecord>())
            host.context.log(L"硐室的轴线为空或点数过多，未创建硐室");
        return nullptr;
    }
    e->SetEntColor(0xFFFFFFul);
    e->setTransparency(90, 1);
    // The name is given twice, as the entity's name and as its shown name; the type stays empty.
    e->SetBaseProperties(record.id, record.code, record.name, record.name, CString());
    return e;
}

std::vector<DbObjectId> CreateChamberEntities(LoadHost host, ConstructionDbStatus* status)
{
    std::vector<DbObjectId> added;
    std::vector<ChamberRecord> records;
    const ConstructionDbStatus read =
        ReadChamberRecords(host.port<GeologyPort>().constructionDbPath(), records);
    // Set before the early return below, so that the caller can tell an unreadable file from one
    // without chambers.
    if (status)
        *status = read;
    VyDbDatabase* db = host.sink.database();
    // Returns before the layer is fetched, so a load without chambers creates no layer.
    if (read != ConstructionDbStatus::kOk || records.empty() || !db)
        return added;
    const DbObjectId layer = GetOrCreateLayer(db, CString(GeoLayers::kChambers));
    for (const ChamberRecord& r : records) {
        VyDbEntity* e = MakeChamberEntity(host, r);
        // One chamber that cannot be made does not stop the others; the result may therefore be
        // shorter than the records.
        if (!e)
            continue;
        e->setLayer(layer, 1, false);
        DbObjectId id;
        // An entity the database did not take still belongs to this loop and is deleted. One it
        // took is only closed, as the database owns it from then on.
        if (db->addWqDbEntity(id, e) != Ncad::eOk) {
            delete e;
            continue;
        }
        e->close();
        CString guid = r.id;
        // Registered after the add, which is what fills in `id`.
        host.sink.registerGuid(id, guid);
        added.push_back(id);
    }
    return added;
}
