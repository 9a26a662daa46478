// Construction chambers: tree items, records in the project's construction
// database and one chamber entity per record of that database.
#include <sqlite3.h>

#include "CGeoPolyline3d.h"
#include "GeoLoaderImpl.h"
#include "LocalData.h"
#include "VyDbEntity.h"
#include "vyplat/Locale.h"
#include "vyplat/Paths.h"
#include "vyplat/Folders.h"
#include "vyplat/Text.h"

namespace {

const char* const kConstructionSchema =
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

bool step(sqlite3* db, const char* sql, std::initializer_list<std::pair<int, std::string>> texts,
          std::initializer_list<std::pair<int, double>> numbers = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    for (const auto& t : texts)
        sqlite3_bind_text(st, t.first, t.second.c_str(), -1, SQLITE_TRANSIENT);
    for (const auto& n : numbers)
        sqlite3_bind_double(st, n.first, n.second);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Numbers of the construction database are kept to six decimals.
double sixDecimals(double value)
{
    double rounded = value;
    vyplat::parseDouble(vyplat::c_format("%.6f", value), rounded);
    return rounded;
}

std::vector<QnGePoint> mergedPoints(const CGeDataPLine3D& line)
{
    Vask::CGeoPolyline3d p = geoPolyline(line);
    std::vector<QnGePoint> out;
    for (const Vask::CGeoPoint3d& q : p.mergeConllinear().controlPoints())
        out.emplace_back(q.x, q.y, q.z);
    return out;
}

} // namespace

void GeoModelLoader::Impl::LoadChambers(const CString& modelName)
{
    chambersOn = true;
    std::vector<GeoLayerType> types;
    if (!db.ReadChamberLayerType(types) || types.empty())
        return;
    pugi::xml_node rootNode = root();
    const CString rootId = attr(rootNode, "ID");
    for (const GeoLayerType& type : types) {
        if (type.layType == 0)
            continue;
        pugi::xml_node group = addItem(rootNode, {{"ID", host.newGuid()},
                                                  {"ParentID", rootId},
                                                  {"Layer", modelName},
                                                  {"Type", L"Node"},
                                                  {"Name", type.name},
                                                  {"IsHide", L"0"}});
        const CString groupId = attr(group, "ID");
        std::vector<CString> names;
        if (!db.ReadLayerNames(type.layType, names))
            continue;
        for (const CString& layName : names) {
            pugi::xml_node layer = addItem(group, {{"ID", host.newGuid()},
                                                   {"ParentID", groupId},
                                                   {"Layer", modelName},
                                                   {"Type", L"Node"},
                                                   {"Name", layName},
                                                   {"IsHide", L"0"}});
            const CString layerId = attr(layer, "ID");
            std::vector<GeoLayerKey> keys;
            if (!db.ReadLayerMeshes(type.layType, layName, keys))
                continue;
            for (const GeoLayerKey& key : keys) {
                const CString id = host.newGuid();
                addItem(layer, {{"ID", id},
                                {"ParentID", layerId},
                                {"Layer", modelName},
                                {"Type", L"Entity"},
                                {"Number", key.layName},
                                {"Name", key.meshName},
                                {"IsHide", L"0"}});
                CGeDataPLine3D axis, section;
                CString crown;
                double mileage = 0.0;
                if (!db.ReadStructureSection(key, axis, section, crown, mileage))
                    continue;
                Chamber c;
                c.id = id;
                c.code = key.layName;
                c.name = key.meshName;
                c.initial = crown.IsEmpty() ? CString(L"K") : crown;
                c.start = mileage;
                c.axis = mergedPoints(axis);
                c.section = mergedPoints(section);
                chambers.push_back(c);
            }
        }
    }
}

namespace {

// The construction database in memory: a copy of the file when it holds
// one, else a new database with the schema. Null with a message for a file
// that is no database or a schema that fails. The copy's own views and
// triggers are not run, and its statements run on a budget of steps (the
// guard).
sqlite3* openConstructionCopy(const std::string& file, LoadHost& host, LocalDbGuard& guard)
{
    const bool present = vyplat::regularFileSize(vyplat::utf8ToWide(file)) > 0;
    sqlite3* mem = nullptr;
    if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(mem);
        host.message(L"打开施工进度模型数据文件失败", L"提示");
        return nullptr;
    }
    if (present) {
        sqlite3* src = nullptr;
        bool ok = sqlite3_open_v2(file.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        sqlite3_backup* copy = ok ? sqlite3_backup_init(mem, "main", src, "main") : nullptr;
        ok = copy && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
        if (copy)
            ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
        sqlite3_close(src);
        if (!ok) {
            sqlite3_close(mem);
            host.message(L"打开施工进度模型数据文件失败", L"提示");
            return nullptr;
        }
    } else if (sqlite3_exec(mem, kConstructionSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(mem);
        host.message(L"创建施工进度模型数据库失败", L"提示");
        return nullptr;
    }
    guard.attach(mem);
    guard.startStatement();
    return mem;
}

// Writes the in-memory database over the file: a complete new file or none.
bool saveConstructionCopy(sqlite3* mem, const CString& path)
{
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(mem, "main", &size, 0);
    if (!bytes)
        return false;
    const bool ok = vyplat::writeFileAtomically(
        path.GetString(),
        std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)));
    sqlite3_free(bytes);
    return ok;
}

} // namespace

// Writes the chamber records into the construction database (created with
// its schema when missing or empty) and, when records were written, stages
// one chamber entity per chamber the database holds. The file is changed
// only as a whole: a copy is written and then takes the file's place.
// Without a construction-database path the records of this load alone
// become entities.
void GeoModelLoader::Impl::writeConstructionDb()
{
    const CString path = host.constructionDbPath();
    std::vector<Chamber> all;
    if (path.IsEmpty()) {
        all = chambers;
    } else {
        LocalDbGuard guard;
        sqlite3* cdb = openConstructionCopy(geoUtf8(path), host, guard);
        if (!cdb)
            return;
        bool ok = true;
        if (!chambers.empty()) {
            auto transaction = [&](auto body) {
                if (!ok)
                    return;
                ok = sqlite3_exec(cdb, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
                for (const Chamber& c : chambers)
                    ok = ok && body(c);
                ok = ok && sqlite3_exec(cdb, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
                if (!ok)
                    sqlite3_exec(cdb, "rollback", nullptr, nullptr, nullptr);
            };
            transaction([&](const Chamber& c) {
                return step(cdb, "insert or replace into ChamberModel(ID,CODE,NAME) values(?,?,?)",
                            {{1, geoUtf8(c.id)}, {2, geoUtf8(c.code)}, {3, geoUtf8(c.name)}}) &&
                       step(cdb,
                            "insert or replace into ChamberProperties(MID,INITIAL,START) "
                            "values(?,?,?)",
                            {{1, geoUtf8(c.id)}, {2, geoUtf8(c.initial)}},
                            {{3, sixDecimals(c.start)}});
            });
            transaction([&](const Chamber& c) {
                return step(cdb, "delete from ChamberData where CMID = ?", {{1, geoUtf8(c.id)}});
            });
            transaction([&](const Chamber& c) {
                bool ok = true;
                for (int kind = 0; kind < 2; ++kind) {
                    const std::vector<QnGePoint>& pts = kind == 0 ? c.axis : c.section;
                    for (size_t i = 0; ok && i < pts.size(); ++i)
                        ok = step(cdb,
                                  "insert into ChamberData(CMID, DTYPE, PX, PY, PZ, PIDX) "
                                  "values(?,?,?,?,?,?)",
                                  {{1, geoUtf8(c.id)}},
                                  {{2, kind},
                                   {3, sixDecimals(pts[i].x)},
                                   {4, sixDecimals(pts[i].y)},
                                   {5, sixDecimals(pts[i].z)},
                                   {6, static_cast<double>(i)}});
                }
                return ok;
            });
        }
        // Every chamber of the database becomes an entity once records
        // were written.
        if (ok && !chambers.empty()) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(cdb,
                                   "SELECT [ChamberModel].[ID], [ChamberModel].[CODE], "
                                   "[ChamberModel].[NAME], [ChamberProperties].[INITIAL], "
                                   "[ChamberProperties].[START] FROM [ChamberModel] INNER JOIN "
                                   "[ChamberProperties] ON [ChamberProperties].[MID] = "
                                   "[ChamberModel].[ID]",
                                   -1, &st, nullptr) == SQLITE_OK) {
                auto text = [&](int c) {
                    const unsigned char* t = sqlite3_column_text(st, c);
                    return geoWide(reinterpret_cast<const char*>(t));
                };
                while (sqlite3_step(st) == SQLITE_ROW) {
                    Chamber c;
                    c.id = text(0);
                    c.code = text(1);
                    c.name = text(2);
                    c.initial = text(3);
                    c.start = sqlite3_column_double(st, 4);
                    all.push_back(c);
                }
            }
            sqlite3_finalize(st);
            for (Chamber& c : all) {
                for (int kind = 0; kind < 2; ++kind) {
                    sqlite3_stmt* q = nullptr;
                    sqlite3_prepare_v2(
                        cdb,
                        "SELECT PX, PY, PZ FROM ChamberData WHERE CMID = ? AND DTYPE = "
                        "? ORDER BY PIDX",
                        -1, &q, nullptr);
                    const std::string id = geoUtf8(c.id);
                    sqlite3_bind_text(q, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int(q, 2, kind);
                    while (sqlite3_step(q) == SQLITE_ROW) {
                        const QnGePoint p(sqlite3_column_double(q, 0), sqlite3_column_double(q, 1),
                                          sqlite3_column_double(q, 2));
                        (kind == 0 ? c.axis : c.section).push_back(p);
                    }
                    sqlite3_finalize(q);
                }
            }
            // A read-back that a view, a trigger or the budget cut short
            // is no read-back.
            ok = !guard.budgetSpent() && guard.refusedObject().empty();
        }
        if (ok)
            ok = saveConstructionCopy(cdb, path);
        sqlite3_close(cdb);
        if (!ok) {
            // A trigger or view of the file, or a statement without end,
            // is named as what it is.
            host.message(
                guard.budgetSpent() || !guard.refusedObject().empty()
                    ? CString(L"写入施工模型数据失败：施工进度模型数据文件已损坏或过于复杂")
                    : CString(L"写入施工模型数据失败"),
                L"提示");
            return;
        }
        report.chamberRecords = static_cast<int>(chambers.size());
    }
    for (const Chamber& c : all) {
        // The section is handed over as (z, x, y).
        std::vector<QnGePoint> section;
        for (const QnGePoint& p : c.section)
            section.emplace_back(p.z, p.x, p.y);
        VyDbEntity* e = host.createChamber(section, c.axis);
        if (!e) {
            ++report.missingClasses[L"VySpChamber"];
            continue;
        }
        e->SetEntColor(0xFFFFFFul);
        e->setTransparency(90, 1);
        e->SetBaseProperties(c.id, c.code, c.name, c.name, CString());
        stage(e, c.id, GeoLayers::kChambers, 2, false);
    }
}
