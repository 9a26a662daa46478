/*
 * Keeps monitoring points and their observations in a SQLite file and hands the stored model back
 * as an XML tree. The schema has to exist first, then types, then points, because observations are
 * matched to types by name and to points by code and type ID. Writers work inside one transaction
 * per call and report trouble through the optional SiteDataUi. Storing observations also derives
 * year, change and rate columns: series that merely grow are worked out in memory before the
 * insert, while series touched at or before their last stored date are recomputed from the table
 * afterwards.
 */
#include "MonitorDb.h"

#include "Sqlite.h"

#include <pugixml.hpp>
#include <vyplat/Folders.h>
#include <vyplat/Locale.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace orvista {

using sitedata::Database;
using sitedata::Statement;
using sitedata::Transaction;

const wchar_t* const kInclinometerTypeId = L"F5AD6CBB-47B6-4C78-9490-CF98FC624070";

namespace {

const wchar_t* const kOpenFailed = L"打开监测模型数据文件失败";
const wchar_t* const kTypesFailed = L"写入监测点类型数据失败";

// A null ui makes this a no-op, so callers can run without a user interface and rely on return
// values alone.
void tell(SiteDataUi* ui, const std::wstring& text)
{
    if (ui)
        ui->message(text, L"错误");
}

// The writers below finish with step -1 and count 0, on failure as well as success, to mark the
// end of a run.
void progress(SiteDataUi* ui, int step, int count, const std::wstring& text = std::wstring())
{
    if (ui)
        ui->progress(step, count, text);
}

// A value as the database keeps it: printed with three decimals.
double threeDecimals(double value)
{
    // Infinities and NaN skip the round trip through text and come back unchanged.
    if (!std::isfinite(value))
        return value;
    // The largest double has 309 digits before the point; with a sign, the point, three decimals
    // and the terminator that is 315 characters, so 400 hold any finite value. As an example,
    // 12.34567 prints as "12.346" and is read back as 12.346.
    char text[400];
    vyplat::c_snprintf(text, sizeof text, "%.3f", value);
    return vyplat::c_strtod(text, nullptr);
}

// The whole-day part of the local date as an OLE date.
int64_t todayOleDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so 1 January 2024 arrives as 124 and 0 and
    // is passed on as 2024 and 1, which is OLE day 45292.
    const OleDate date = OleDateFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return static_cast<int64_t>(date.value);
}

} // namespace

// The unique constraints decide what the "insert or replace" statements overwrite: a type is
// identified by CNAME, a point by CODE and MPTPID, a limit by MPID and FLDCODE, an observation by
// MPID, MPTPID, SUVDATE and FLDCODE. The ID columns are not declared unique, so they play no part
// in that. SQLite takes a storage affinity from the declared types but does not enforce lengths or
// decimals, which is why point coordinates and limits are rounded in code before they are bound.
const char* MonitorSchemaScript()
{
    // The observation table carries the year, current and accumulated change,
    // rate and notes of each observation after the columns the importer
    // writes; an inclinometer has one row per depth.
    return "CREATE TABLE BaseInfo (ID VARCHAR2(36) NOT NULL, DBVER FLOAT(4, 2) NOT NULL "
           "DEFAULT(1.01), SOFTVER FLOAT(4, 2) DEFAULT(2.0), BASEX DOUBLE(18, 3) NOT NULL, "
           "BASEY DOUBLE(18, 3) NOT NULL, BASEZ DOUBLE(18, 3) NOT NULL);\n"
           "CREATE TABLE Chartstyle (ID VARCHAR2(36) NOT NULL, CSCODE NUMBER(4) NOT NULL, "
           "CSNAME VARCHAR2(36) NOT NULL, REMARK NVARCHAR2(200));\n"
           "CREATE TABLE Environment (ID VARCHAR2(36) NOT NULL, SUVDATE DATETIME(4) UNIQUE NOT "
           "NULL, YEAR NUMBER(4) NOT NULL, TEMP DOUBLE(18, 3) NOT NULL, RAINFALL DOUBLE(18, 3) "
           "NOT NULL, UPLOADDATE DATETIME(4) NOT NULL, REMARK NVARCHAR2(200));\n"
           "CREATE TABLE MonitorPointType (ID VARCHAR2(36) NOT NULL, CNAME VARCHAR2(36) UNIQUE "
           "NOT NULL, CHARTSTYLE NUMBER(4) NOT NULL, MPQ VARCHAR2(36), UNITDES VARCHAR2(36), "
           "COLOR INTEGER(18), REMARK VARCHAR2(200));\n"
           "CREATE TABLE MonitorPointIndex (ID VARCHAR2(36) NOT NULL, MPID VARCHAR2(36) NOT "
           "NULL, FLDCODE VARCHAR2(36) NOT NULL, UPLIMIT DOUBLE(18, 3) NOT NULL, LOWLIMIT "
           "DOUBLE(18, 3) NOT NULL DEFAULT(0.000), INDEXUNIT VARCHAR2(36), REMARK "
           "NVARCHAR2(200));\n"
           "CREATE UNIQUE INDEX MonitorPointIndex_I ON MonitorPointIndex (MPID, FLDCODE);\n"
           "CREATE TABLE MonitorPoint (ID VARCHAR2(36) NOT NULL, CODE VARCHAR2(36) NOT NULL, "
           "MPTPID VARCHAR2(36) NOT NULL, PX DOUBLE(18, 3) NOT NULL, PY DOUBLE(18, 3) NOT NULL, "
           "PZ DOUBLE(18, 3) NOT NULL, REMARK NVARCHAR2(200));\n"
           "CREATE UNIQUE INDEX MonitorPoint_I ON MonitorPoint (CODE, MPTPID);\n"
           "CREATE TABLE InclinometerEx (ID VARCHAR2(36) NOT NULL, MPID VARCHAR2(36) NOT NULL, "
           "DEPTH DOUBLE(18, 3) NOT NULL, REMARK NVARCHAR2(200));\n"
           "CREATE UNIQUE INDEX InclinometerEx_I ON InclinometerEx (MPID, DEPTH);\n"
           "CREATE TABLE MonitorPointDatas (ID VARCHAR2(36) NOT NULL, MPID VARCHAR2(36) NOT "
           "NULL, MPTPID VARCHAR2(36) NOT NULL, SUVDATE DATETIME(4) NOT NULL, CURVAL DOUBLE(18, "
           "3) NOT NULL, FLDCODE VARCHAR2(36) NOT NULL, UPLOADDATE DATETIME(4) NOT NULL, REMARK "
           "NVARCHAR2(200), YEAR NUMBER(4), CURVAR DOUBLE(18, 3), ACCVAR DOUBLE(18, 3), SPEED "
           "DOUBLE(18, 3), IDXNOTE NVARCHAR2(200), SPDNOTE NVARCHAR2(200));\n"
           "CREATE UNIQUE INDEX MonitorPointDatas_I ON MonitorPointDatas (MPID, MPTPID, "
           "SUVDATE, FLDCODE);\n";
}

// Safe to repeat in the sense that a file which already has content is left as it is and reported
// as success. A missing or empty file gets the full schema.
bool CreateMonitorSchema(const std::wstring& path, SiteDataUi* ui)
{
    // This tests the size alone; the tables inside an existing file are not looked at.
    if (vyplat::regularFileSize(path) > 0)
        return true;
    // The new database is made beside the target and takes its place whole.
    vyplat::SideFile side(path);
    // Two flags keep the failures apart: not opened gives the open message, opened but not
    // completed gives the write message.
    bool made = false, opened = false;
    // The inner block ends the life of the Database object before the file is renamed below.
    if (!side.path().empty()) {
        Database db;
        opened = db.open(side.path(), Database::Mode::ReadWrite);
        // The chain stops at the first failing step, so COMMIT runs only after the whole script
        // went through.
        made = opened && db.exec("BEGIN;") && db.exec(MonitorSchemaScript()) && db.exec("COMMIT;");
    }
    if (!opened) {
        tell(ui, kOpenFailed);
        return false;
    }
    // The rename is tried only for a finished database, so a script that fails part way does not
    // reach the target path.
    if (!made || !vyplat::renamePath(side.path(), path)) {
        tell(ui, kTypesFailed);
        return false;
    }
    return true;
}

// An empty list succeeds without opening the file. Otherwise the types go in together: the first
// failing row stops the loop and the commit is not attempted.
bool WriteMonitorPointTypes(const std::vector<MonitorPointTypeRecord>& types,
                            const std::wstring& path, SiteDataUi* ui)
{
    if (types.empty())
        return true;
    Database db;
    if (!db.open(path, Database::Mode::ReadWrite)) {
        tell(ui, kOpenFailed);
        return false;
    }
    Transaction batch(db);
    // A row with the same CNAME is replaced, ID included. Points refer to their type by that ID,
    // so a known type has to be passed with the ID it already has for its points to keep matching.
    Statement insert(db, "insert or replace into MonitorPointType(ID,CNAME,CHARTSTYLE,MPQ,"
                         "UNITDES,COLOR) values(?1,?2,?3,?4,?5,?6);");
    bool good = batch.begun() && insert.ok();
    for (size_t i = 0; good && i < types.size(); ++i) {
        const MonitorPointTypeRecord& t = types[i];
        good = insert.bind(1, t.id)
                   .bind(2, t.name)
                   .bindInt(3, t.chartStyle)
                   .bind(4, t.mpq)
                   .bind(5, t.unitDes)
                   .bindInt(6, t.color)
                   .run();
    }
    if (!good || !batch.commit()) {
        tell(ui, kTypesFailed);
        return false;
    }
    return true;
}

// Returns the model tree as XML, read back from the file after the write. No points or a file that
// cannot be opened give an empty string; a failed write shows a message and still returns the tree
// of what the file holds.
std::wstring WriteMonitorPoints(const std::vector<MonitorPointRecord>& points,
                                const std::wstring& path, SiteDataUi* ui)
{
    if (points.empty())
        return std::wstring();
    Database db;
    if (!db.open(path, Database::Mode::ReadWrite)) {
        tell(ui, kOpenFailed);
        return std::wstring();
    }
    const int count = static_cast<int>(points.size());
    progress(ui, 0, count);
    bool good;
    {
        // The block limits the lifetime of the transaction and both statements, so they are gone
        // before the connection is closed further down.
        Transaction batch(db);
        Statement point(db, "insert or replace into MonitorPoint(ID,CODE,MPTPID,PX,PY,PZ) "
                            "values(?1,?2,?3,?4,?5,?6);");
        // The lower limit is written as 0; the records carry just one value per named limit, and
        // that becomes UPLIMIT.
        Statement limit(db, "insert or replace into MonitorPointIndex(ID,MPID,FLDCODE,UPLIMIT,"
                            "LOWLIMIT,INDEXUNIT) values(?1,?2,?3,?4,0,'');");
        good = batch.begun() && point.ok() && limit.ok();
        for (int i = 0; good && i < count; ++i) {
            const MonitorPointRecord& p = points[static_cast<size_t>(i)];
            progress(ui, i + 1, count, L"正在写入数据..");
            // The type goes into MPTPID as given. The tree and StoreMonitorData compare that
            // column with MonitorPointType.ID, so p.type must already be the type's ID and not its
            // name.
            good = point.bind(1, p.id)
                       .bind(2, p.code)
                       .bind(3, p.type)
                       .bind(4, threeDecimals(p.x))
                       .bind(5, threeDecimals(p.y))
                       .bind(6, threeDecimals(p.z))
                       .run();
            // Names and values are parallel lists paired by position. If their lengths differ the
            // pairing is unknown, so the point stays but its limits are left out.
            if (p.indexNames.empty() || p.indexNames.size() != p.indexValues.size())
                continue;
            for (size_t j = 0; good && j < p.indexNames.size(); ++j) {
                if (p.indexNames[j].empty())
                    continue;
                // MPID takes the point's own ID, which ties the limit to the row written just
                // above.
                good = limit.bind(1, vyplat::newGuidText())
                           .bind(2, p.id)
                           .bind(3, p.indexNames[j])
                           .bind(4, threeDecimals(p.indexValues[j]))
                           .run();
            }
        }
        // One failed point or limit keeps the whole batch from being committed.
        good = good && batch.commit();
    }
    progress(ui, -1, 0);
    // The error text is fetched while the connection is still open.
    if (!good)
        tell(ui, L"写入监测点数据失败。Err:" + db.error());
    // The tree builder opens its own read-only connection to the same path, so this one is closed
    // first.
    db.close();
    return BuildMonitorModelTree(path, L"监测模型", ui);
}

namespace {

// Year, current change, accumulated change and rate per day of one series
// (point, type, field), in date order.
bool updateSeriesChanges(Database& db, const std::wstring& point, const std::wstring& type,
                         const std::wstring& field)
{
    // Rows are addressed by rowid in the update because the ID column carries no unique
    // constraint.
    Statement rows(db, "SELECT rowid, SUVDATE, CURVAL FROM MonitorPointDatas WHERE MPID=?1 AND "
                       "MPTPID=?2 AND FLDCODE=?3 ORDER BY SUVDATE;");
    Statement update(db, "UPDATE MonitorPointDatas SET YEAR=?1, CURVAR=?2, ACCVAR=?3, "
                         "SPEED=?4 WHERE rowid=?5;");
    if (!rows.ok() || !update.ok())
        return false;
    rows.bind(1, point).bind(2, type).bind(3, field);
    struct Row {
        int64_t rowid;
        double date, value;
    };
    // The series is read to its end before the first update, so the query is not running over rows
    // that are being changed, and the first and previous values are at hand.
    std::vector<Row> series;
    while (rows.step())
        series.push_back({rows.integer(0), rows.real(1), rows.real(2)});
    // step() returns false at the end of the rows and on an error alike; this check tells the two
    // apart before anything is written.
    if (rows.failed())
        return false;
    for (size_t i = 0; i < series.size(); ++i) {
        const Row& r = series[i];
        // Take 10.0 on day 45292, 10.6 on 45294 and 10.2 on 45295. The first row gets zeros; the
        // second gets change 0.6, accumulated 0.6 and rate 0.3 per day; the third gets -0.4, 0.2
        // and -0.4.
        const double current = i == 0 ? 0.0 : r.value - series[i - 1].value;
        const double days = i == 0 ? 0.0 : r.date - series[i - 1].date;
        // The test on days avoids a division by zero for the first row, which has no predecessor.
        const double speed = days > 0 ? current / days : 0.0;
        int y = 0, mo, d, h, mi, s;
        OleDateToParts(r.date, y, mo, d, h, mi, s);
        if (!update.bindInt(1, y)
                 .bind(2, current)
                 .bind(3, r.value - series.front().value)
                 .bind(4, speed)
                 .bind(5, r.rowid)
                 .run())
            return false;
    }
    return true;
}

// The change columns of one observation.
struct SeriesChange {
    int year = 0;
    double current = 0, accumulated = 0, speed = 0;
};

// Works out the changes of the accepted rows of every series they extend
// (all their dates after the series' last stored one); the other series
// are named in `recompute`.
bool planChanges(Database& db, const std::vector<MonitorObservationRecord>& observations,
                 const std::vector<size_t>& accepted, std::vector<SeriesChange>& changes,
                 std::set<std::tuple<std::wstring, std::wstring, std::wstring>>& recompute)
{
    using Key = std::tuple<std::wstring, std::wstring, std::wstring>;
    // By now code and type hold database IDs, put there by StoreMonitorData, so the key equals the
    // MPID, MPTPID and FLDCODE of the stored rows.
    std::map<Key, std::vector<size_t>> bySeries; // positions in `accepted`
    for (size_t k = 0; k < accepted.size(); ++k) {
        const MonitorObservationRecord& o = observations[accepted[k]];
        bySeries[Key(o.code, o.type, o.field)].push_back(k);
    }
    // The earliest stored value is the base for accumulated change; the latest row, fetched by the
    // next statement, is the base for current change and rate.
    Statement first(db, "SELECT SUVDATE, CURVAL FROM MonitorPointDatas WHERE MPID=?1 AND "
                        "MPTPID=?2 AND FLDCODE=?3 ORDER BY SUVDATE ASC LIMIT 1;");
    Statement last(db, "SELECT SUVDATE, CURVAL FROM MonitorPointDatas WHERE MPID=?1 AND "
                       "MPTPID=?2 AND FLDCODE=?3 ORDER BY SUVDATE DESC LIMIT 1;");
    if (!first.ok() || !last.ok())
        return false;
    for (auto& entry : bySeries) {
        const Key& key = entry.first;
        bool stored = false;
        double firstValue = 0, lastDate = 0, lastValue = 0;
        first.bind(1, std::get<0>(key)).bind(2, std::get<1>(key)).bind(3, std::get<2>(key));
        if (first.step()) {
            stored = true;
            firstValue = first.real(1);
        }
        // Both statements are reused for the next series, and SQLite wants a statement reset
        // before it is bound again.
        first.reset();
        last.bind(1, std::get<0>(key)).bind(2, std::get<1>(key)).bind(3, std::get<2>(key));
        if (last.step()) {
            lastDate = last.real(0);
            lastValue = last.real(1);
        }
        last.reset();
        if (first.failed() || last.failed())
            return false;
        // The value of each date is the last row given for it.
        std::map<double, size_t> byDate;
        // Positions were collected in ascending order, so a later row for the same date overwrites
        // an earlier one. The insert has the same outcome, since the later row replaces the
        // earlier under the unique index.
        for (size_t k : entry.second)
            byDate[observations[accepted[k]].date.value] = k;
        // With a last stored date of 45300, a row for 45298 alters the change of the row that
        // follows it, and a row for 45300 replaces a stored value. Either way stored rows need new
        // figures, so the whole series is left to updateSeriesChanges.
        if (stored && byDate.begin()->first <= lastDate) {
            recompute.insert(key);
            continue;
        }
        std::map<double, SeriesChange> computed;
        double previousDate = lastDate, previousValue = lastValue;
        // A new series is its own base: the earliest accepted row is compared with itself and gets
        // change 0, accumulated 0 and rate 0.
        if (!stored) {
            firstValue = observations[accepted[byDate.begin()->second]].value;
            previousDate = byDate.begin()->first;
            previousValue = firstValue;
        }
        // The map runs in date order whatever the input order, so each value is compared with its
        // predecessor in time. If the series began at 10.0 and last stood at 10.6 on day 45294, a
        // new 10.2 on 45295 gets change -0.4, accumulated 0.2 and rate -0.4.
        for (const auto& d : byDate) {
            const double value = observations[accepted[d.second]].value;
            SeriesChange c;
            int mo, dd, h, mi, sec;
            OleDateToParts(d.first, c.year, mo, dd, h, mi, sec);
            c.current = value - previousValue;
            c.accumulated = value - firstValue;
            const double days = d.first - previousDate;
            c.speed = days > 0 ? c.current / days : 0.0;
            computed[d.first] = c;
            previousDate = d.first;
            previousValue = value;
        }
        // Rows sharing a date share one result, so whichever of them remains in the table carries
        // the figures of the last value given.
        for (size_t k : entry.second)
            changes[k] = computed[observations[accepted[k]].date.value];
    }
    return true;
}

} // namespace

// The records are changed in place: type becomes the type's ID and code the point's ID, or empty
// when no point matches. Types are looked up by name, so the same vector is not fit for a second
// call. Rows that cannot be placed are counted in the report and do not make the call fail; a
// database error does.
bool StoreMonitorData(std::vector<MonitorObservationRecord>& observations, const std::wstring& path,
                      SiteDataUi* ui, StoreReport* report)
{
    StoreReport local;
    StoreReport& out = report ? *report : local;
    // A report passed in is cleared first, so its counts belong to this call alone.
    out = StoreReport();
    Database db;
    if (!db.open(path, Database::Mode::ReadWrite)) {
        out.error = kOpenFailed;
        tell(ui, out.error);
        return false;
    }
    const int count = static_cast<int>(observations.size());
    progress(ui, 0, count);
    progress(ui, 1, count, L"正在处理数据..");

    std::map<std::wstring, std::wstring> typeIds;
    std::set<std::wstring> typeIdSet;
    Statement types(db, "select ID,CNAME from MonitorPointType");
    while (types.step()) {
        typeIds[types.text(1)] = types.text(0);
        typeIdSet.insert(types.text(0));
    }
    // The key is the point's code together with its type ID, because the same code may occur under
    // several types.
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> pointIds;
    Statement points(db, "select ID,CODE,MPTPID from MonitorPoint");
    while (points.step())
        pointIds[{points.text(1), points.text(2)}] = points.text(0);
    if (types.failed() || points.failed()) {
        out.error = L"监测模型数据文件中没有监测点表：" + db.error();
        progress(ui, -1, 0);
        tell(ui, out.error);
        return false;
    }

    const int64_t uploadDay = todayOleDay();
    // The seven basic columns suffice to store observations; the derived ones are filled only when
    // all four tested columns exist.
    const bool changeColumns =
        db.hasColumn("MonitorPointDatas", "YEAR") && db.hasColumn("MonitorPointDatas", "CURVAR") &&
        db.hasColumn("MonitorPointDatas", "ACCVAR") && db.hasColumn("MonitorPointDatas", "SPEED");
    bool good;
    {
        // One transaction spans the inserts and the later recomputation, so new rows and the
        // adjusted figures of older ones are committed together.
        Transaction batch(db);
        // The rows that map to a point (or a type's own series) and have a date.
        std::vector<size_t> accepted;
        for (int i = 0; i < count; ++i) {
            MonitorObservationRecord& o = observations[static_cast<size_t>(i)];
            progress(ui, i + 1, count, L"正在处理数据..");
            const auto type = typeIds.find(o.type);
            if (type == typeIds.end()) {
                ++out.unknownType;
                continue;
            }
            // The name must become an ID before the point lookup, whose key contains the type ID.
            o.type = type->second;
            const auto point = pointIds.find({o.code, o.type});
            if (point != pointIds.end())
                o.code = point->second;
            else if (o.code != o.type) {
                // A code equal to the type's ID passes the test above without a point and is
                // stored as the type's own series, with that ID as MPID. Other codes without a
                // point end here.
                ++out.unknownPoint;
                o.code.clear();
                continue;
            }
            // This counter also takes rows whose value is infinite or NaN, not just those with an
            // unusable date.
            if (!o.date.valid || !std::isfinite(o.date.value) || !std::isfinite(o.value)) {
                ++out.invalidDate;
                continue;
            }
            accepted.push_back(static_cast<size_t>(i));
        }
        // Changes of the rows that extend their series are worked out here;
        // a series that takes a row at or before its last stored date is
        // computed anew once the rows are in.
        std::vector<SeriesChange> changes(accepted.size());
        std::set<std::tuple<std::wstring, std::wstring, std::wstring>> recompute;
        // Planning has to come before the inserts: it asks the table for the last stored row, and
        // afterwards it would find the new rows there.
        good = batch.begun() &&
               (!changeColumns || planChanges(db, observations, accepted, changes, recompute));
        // Both statements number their first seven parameters alike, so the same bindings serve
        // either and parameters 8 to 11 are added for the longer one. Replacing a row deletes the
        // old one, so columns not listed, such as REMARK, fall back to their defaults.
        Statement insert(
            db, changeColumns ? "insert or replace into MonitorPointDatas(ID,MPID,SUVDATE,"
                                "MPTPID,CURVAL,FLDCODE,UPLOADDATE,YEAR,CURVAR,ACCVAR,SPEED) "
                                "values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11);"
                              : "insert or replace into MonitorPointDatas(ID,MPID,SUVDATE,"
                                "MPTPID,CURVAL,FLDCODE,UPLOADDATE) values(?1,?2,?3,?4,?5,?6,?7);");
        good = good && insert.ok();
        for (size_t k = 0; good && k < accepted.size(); ++k) {
            const MonitorObservationRecord& o = observations[accepted[k]];
            insert.bind(1, o.id)
                .bind(2, o.code)
                .bind(3, o.date.value)
                .bind(4, o.type)
                .bind(5, o.value)
                .bind(6, o.field)
                .bind(7, uploadDay);
            // For a series set aside for recomputation these are still zeros, overwritten by
            // updateSeriesChanges before the commit.
            if (changeColumns)
                insert.bindInt(8, changes[k].year)
                    .bind(9, changes[k].current)
                    .bind(10, changes[k].accumulated)
                    .bind(11, changes[k].speed);
            // Successful inserts are counted, so two rows for the same series and date add two
            // although one row remains.
            if ((good = insert.run()))
                ++out.stored;
        }
        // The set names a series once however many of its rows arrived, and by now the table holds
        // its complete set of dates.
        for (const auto& r : recompute)
            if (good)
                good = updateSeriesChanges(db, std::get<0>(r), std::get<1>(r), std::get<2>(r));
        good = good && batch.commit();
    }
    progress(ui, -1, 0);
    // Without a commit nothing was stored, so the count gathered during the loop is taken back.
    if (!good) {
        out.stored = 0;
        out.error = L"写入监测数据失败。Err:" + db.error();
        tell(ui, out.error);
    }
    return good;
}

// Produces a root node with one Item per type and, inside it, one Item per point of that type.
// Points whose MPTPID matches no type do not appear. If the file cannot be opened the result is
// the bare root without ID or name, so callers still get well-formed XML.
std::wstring BuildMonitorModelTree(const std::wstring& path, const std::wstring& title,
                                   SiteDataUi* ui)
{
    const char* const start =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root Category = 'MonitorModel'/>";
    pugi::xml_document doc;
    // The default parse mode of pugixml drops the XML declaration. Keeping it preserves the
    // encoding attribute in the saved text.
    if (!doc.load_string(start, pugi::parse_default | pugi::parse_declaration))
        return vyplat::utf8ToWide(start);
    Database db;
    if (!db.open(path, Database::Mode::ReadOnly)) {
        tell(ui, sitedata::OpenFailedText(db));
        return vyplat::utf8ToWide(start);
    }
    pugi::xml_node root = doc.child("root");
    // The root gets a fresh GUID on each call, whereas the IDs of types and points come from the
    // database and stay the same between calls.
    const std::string rootId = vyplat::wideToUtf8(vyplat::newGuidText());
    root.append_attribute("ID").set_value(rootId.c_str());
    root.append_attribute("Type").set_value("Node");
    root.append_attribute("Name").set_value(vyplat::wideToUtf8(title).c_str());
    root.append_attribute("IsHide").set_value("0");

    Statement types(db, "select ID,CNAME from MonitorPointType");
    // Prepared once and bound anew for each type; the reset at the end of the loop body makes that
    // possible.
    Statement points(db, "select ID,CODE from MonitorPoint where MPTPID=?1");
    while (types.step()) {
        const std::wstring typeId = types.text(0);
        pugi::xml_node item = root.append_child("Item");
        const std::string id = vyplat::wideToUtf8(typeId);
        item.append_attribute("ID").set_value(id.c_str());
        item.append_attribute("ParentID").set_value(rootId.c_str());
        item.append_attribute("Type").set_value("Node");
        item.append_attribute("Name").set_value(vyplat::wideToUtf8(types.text(1)).c_str());
        item.append_attribute("IsHide").set_value("0");
        points.bind(1, typeId);
        while (points.step()) {
            pugi::xml_node p = item.append_child("Item");
            p.append_attribute("ID").set_value(vyplat::wideToUtf8(points.text(0)).c_str());
            // ParentID repeats the nesting, so the parent can be found from the attributes alone.
            p.append_attribute("ParentID").set_value(id.c_str());
            p.append_attribute("Type").set_value("Entity");
            p.append_attribute("Name").set_value(vyplat::wideToUtf8(points.text(1)).c_str());
            p.append_attribute("IsHide").set_value("0");
        }
        points.reset();
    }
    std::ostringstream text;
    // Raw format adds no indentation or line breaks.
    doc.save(text, "", pugi::format_raw);
    return vyplat::utf8ToWide(text.str());
}

} // namespace orvista
