/*
 * Answers read-only questions about the monitoring database: points, their types, time series,
 * inclinometer profiles, environment records and the data for analysis. Each function opens its
 * own connection and copies the rows into plain records, so nothing stays open between calls. A
 * failed open gives an empty, zero or false result, with a message where a ui is given. A
 * statement that cannot be prepared yields no rows, so an SQL error can look like an empty result;
 * the ReadMonitorPoints that fills a list checks for it.
 */
#include "MonitorQueries.h"

#include "Sqlite.h"

#include <map>

namespace orvista {

using sitedata::Database;
using sitedata::Statement;

namespace {

// The database opened for reading; false (with the message) when it
// cannot be.
bool openForReading(Database& db, const std::wstring& path, SiteDataUi* ui)
{
    if (db.open(path, Database::Mode::ReadOnly))
        return true;
    if (ui)
        ui->message(sitedata::OpenFailedText(db), L"错误");
    return false;
}

// Marks the value valid without checking it. SQLite reads a NULL column as 0, which so becomes a
// valid date of serial 0.
OleDate dateOf(double value)
{
    OleDate date;
    date.value = value;
    date.valid = true;
    return date;
}

// Two survey times closer than this are one time (a tenth of a second).
const double kSameTime = 0.1 / 86400.0;

} // namespace

std::vector<MonitorPointRecord> ReadMonitorPoints(const std::wstring& path, SiteDataUi* ui)
{
    std::vector<MonitorPointRecord> points;
    ReadMonitorPoints(path, points, ui);
    return points;
}

bool ReadMonitorPoints(const std::wstring& path, std::vector<MonitorPointRecord>& points,
                       SiteDataUi* ui)
{
    points.clear();
    Database db;
    if (!openForReading(db, path, ui))
        return false;
    // The inner join drops points whose type row is missing, and type receives the type's name,
    // not its ID.
    Statement q(db, "SELECT p.ID, p.CODE, t.CNAME, p.PX, p.PY, p.PZ FROM MonitorPoint p "
                    "INNER JOIN MonitorPointType t ON t.ID = p.MPTPID");
    if (!q.ok())
        return false;
    while (q.step()) {
        MonitorPointRecord p;
        p.id = q.text(0);
        p.code = q.text(1);
        p.type = q.text(2);
        p.x = q.real(3);
        p.y = q.real(4);
        p.z = q.real(5);
        // A point at exactly 0, 0, 0 is left out; one with a single coordinate other than 0 stays,
        // such as 0, 0, 5.2.
        if (p.x == 0 && p.y == 0 && p.z == 0)
            continue;
        points.push_back(std::move(p));
    }
    // step() returns false both at the end and on an error. An error midway throws away the rows
    // already read, so the caller gets the full list or none.
    if (q.failed()) {
        points.clear();
        return false;
    }
    return true;
}

int32_t GetPointChartStyle(const std::wstring& id, const std::wstring& path, SiteDataUi* ui)
{
    Database db;
    if (!openForReading(db, path, ui))
        return 0;
    // The ID may name a point or a type. It is tried as a point first; only a style of 0, from no
    // row or from a stored 0, leads to the second query, which takes it as a type ID. Neither
    // found gives 0.
    int32_t style = 0;
    Statement point(db, "SELECT t.CHARTSTYLE FROM MonitorPoint p INNER JOIN MonitorPointType t "
                        "ON t.ID = p.MPTPID WHERE p.ID = ?1");
    point.bind(1, id);
    while (point.step())
        style = static_cast<int32_t>(point.integer(0));
    if (style != 0)
        return style;
    Statement type(db, "SELECT CHARTSTYLE FROM MonitorPointType WHERE ID = ?1");
    type.bind(1, id);
    while (type.step())
        style = static_cast<int32_t>(type.integer(0));
    return style;
}

std::wstring GetPointTypeName(const std::wstring& id, const std::wstring& path, SiteDataUi* ui)
{
    Database db;
    if (!openForReading(db, path, ui))
        return std::wstring();
    std::wstring name;
    Statement q(db, "SELECT t.CNAME FROM MonitorPoint p INNER JOIN MonitorPointType t ON t.ID = "
                    "p.MPTPID WHERE p.ID = ?1");
    q.bind(1, id);
    while (q.step())
        name = q.text(0);
    return name;
}

std::vector<PointSeriesRecord> ReadPointSeries(const std::wstring& id, const std::wstring& field,
                                               const std::wstring& path, SiteDataUi* ui)
{
    // Three sources are tried in turn until one gives rows: the field asked for, the first field
    // observed at the point, and last the series stored for a type, where id is a type's ID. A
    // point without rows for the asked field can thus return another field's series; r.field tells
    // which one it is, and rows of a type leave it unset.
    std::vector<PointSeriesRecord> series;
    Database db;
    if (!openForReading(db, path, ui))
        return series;
    Statement point(db, "SELECT p.CODE, t.CNAME, t.CHARTSTYLE, d.SUVDATE, d.CURVAL, d.FLDCODE, "
                        "i.UPLIMIT FROM MonitorPointDatas d INNER JOIN MonitorPoint p ON p.ID = "
                        "d.MPID INNER JOIN MonitorPointType t ON t.ID = d.MPTPID LEFT JOIN "
                        "MonitorPointIndex i ON i.MPID = p.ID AND i.FLDCODE = d.FLDCODE WHERE "
                        "d.MPID = ?1 AND d.FLDCODE = ?2 ORDER BY d.SUVDATE");
    // Runs the one prepared statement for a field. reset() clears the bindings too, so both
    // parameters are bound again on each call.
    auto readPoint = [&](const std::wstring& f) {
        point.bind(1, id).bind(2, f);
        while (point.step()) {
            PointSeriesRecord r;
            r.code = point.text(0);
            r.typeName = point.text(1);
            r.chartStyle = static_cast<int32_t>(point.integer(2));
            r.date = dateOf(point.real(3));
            r.value = point.real(4);
            r.field = point.text(5);
            // The left join gives NULL when the point has no limit for this field; the limit is
            // then 0, the same as a stored 0.
            r.limit = point.isNull(6) ? 0.0 : point.real(6);
            series.push_back(std::move(r));
        }
        point.reset();
    };
    if (!field.empty())
        readPoint(field);
    // MPID <> MPTPID leaves out rows that belong to a type itself. A first field equal to the one
    // asked for is not queried again, as it has just given nothing.
    if (series.empty()) {
        // The point's first observed field.
        Statement first(db, "SELECT FLDCODE FROM MonitorPointDatas WHERE MPID = ?1 AND MPID <> "
                            "MPTPID ORDER BY rowid LIMIT 1");
        first.bind(1, id);
        if (first.step() && first.text(0) != field)
            readPoint(first.text(0));
    }
    if (!series.empty())
        return series;
    Statement type(db, "SELECT t.ID, t.CNAME, t.CHARTSTYLE, d.SUVDATE, d.CURVAL FROM "
                       "MonitorPointDatas d INNER JOIN MonitorPointType t ON d.MPID = t.ID AND "
                       "d.MPTPID = t.ID WHERE d.MPID = ?1 ORDER BY d.SUVDATE");
    type.bind(1, id);
    while (type.step()) {
        PointSeriesRecord r;
        r.key = type.text(0);
        r.code = type.text(1);
        r.typeName = type.text(1);
        r.chartStyle = static_cast<int32_t>(type.integer(2));
        r.date = dateOf(type.real(3));
        r.value = type.real(4);
        series.push_back(std::move(r));
    }
    return series;
}

std::vector<std::vector<InclinometerReading>>
ReadInclinometerProfiles(const std::wstring& id, const std::wstring& path, SiteDataUi* ui)
{
    // First collects survey dates, then fetches one group of depth readings for each, in date
    // order. At most 10 dates are taken, the earliest ones: with 14 surveys the last 4 do not
    // appear.
    std::vector<std::vector<InclinometerReading>> groups;
    Database db;
    if (!openForReading(db, path, ui))
        return groups;
    std::vector<double> dates;
    Statement days(db, "SELECT d.SUVDATE FROM MonitorPointDatas d INNER JOIN MonitorPointType t "
                       "ON d.MPTPID = t.ID INNER JOIN InclinometerEx e ON d.MPID = e.ID INNER "
                       "JOIN MonitorPoint p ON e.MPID = p.ID WHERE p.ID = ?1 AND d.MPTPID = ?2 "
                       "GROUP BY d.SUVDATE ORDER BY d.SUVDATE");
    days.bind(1, id).bind(2, std::wstring(L"F5AD6CBB-47B6-4C78-9490-CF98FC624070"));
    while (dates.size() < 10 && days.step())
        dates.push_back(days.real(0));
    Statement readings(db, "SELECT d.ID, p.CODE, t.CNAME, d.SUVDATE, e.DEPTH, d.CURVAR, "
                           "d.ACCVAR, d.SPEED FROM MonitorPointDatas d INNER JOIN InclinometerEx "
                           "e ON d.MPID = e.ID INNER JOIN MonitorPoint p ON e.MPID = p.ID INNER "
                           "JOIN MonitorPointType t ON p.MPTPID = t.ID WHERE p.ID = ?1 AND "
                           "abs(d.SUVDATE - ?2) < ?3");
    // The date is matched within kSameTime, about 0.0000012 of a day, rather than by equality. The
    // query has no ORDER BY, so the depths inside a group have no promised order.
    for (double date : dates) {
        std::vector<InclinometerReading> group;
        readings.bind(1, id).bind(2, date).bind(3, kSameTime);
        while (readings.step()) {
            InclinometerReading r;
            r.id = readings.text(0);
            r.code = readings.text(1);
            r.typeName = readings.text(2);
            r.date = dateOf(readings.real(3));
            r.depth = readings.real(4);
            r.currentChange = readings.real(5);
            r.accumulatedChange = readings.real(6);
            r.speed = readings.real(7);
            group.push_back(std::move(r));
        }
        readings.reset();
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<EnvironmentRecord> ReadEnvironmentData(const std::wstring& path, SiteDataUi* ui)
{
    std::vector<EnvironmentRecord> records;
    Database db;
    if (!openForReading(db, path, ui))
        return records;
    Statement q(db, "SELECT ID, SUVDATE, TEMP, RAINFALL FROM Environment");
    while (q.step()) {
        EnvironmentRecord r;
        r.id = q.text(0);
        r.date = dateOf(q.real(1));
        r.temperature = q.real(2);
        r.rainfall = q.real(3);
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<AnalysisPointRecord> ReadAnalysisPoints(const std::wstring& path, SiteDataUi* ui)
{
    // Points are loaded first, and byId maps an ID to its index in the list; limits and
    // observations are then attached through that index. Rows whose MPID is not a listed point are
    // skipped.
    std::vector<AnalysisPointRecord> points;
    Database db;
    if (!openForReading(db, path, ui))
        return points;
    std::map<std::wstring, size_t> byId; // the first point of each ID
    Statement q(db, "SELECT p.ID, p.CODE, t.CNAME FROM MonitorPoint p INNER JOIN "
                    "MonitorPointType t ON p.MPTPID = t.ID");
    while (q.step()) {
        AnalysisPointRecord p;
        p.id = q.text(0);
        p.code = q.text(1);
        p.typeName = q.text(2);
        // Must come before the move below, which may empty p.id. The size before the push is the
        // index the point will get.
        byId.emplace(p.id, points.size());
        points.push_back(std::move(p));
    }
    Statement limits(db, "SELECT MPID, FLDCODE, UPLIMIT, LOWLIMIT, INDEXUNIT FROM "
                         "MonitorPointIndex");
    while (limits.step()) {
        const auto at = byId.find(limits.text(0));
        if (at == byId.end())
            continue;
        AnalysisPointRecord& p = points[at->second];
        const std::wstring name = limits.text(1);
        // Only these two field names carry limits that are kept; when a point has several rows of
        // one name, the last read wins.
        if (name == L"累积变化量指标") {
            p.accName = L"累积变化量";
            p.accUnit = limits.text(4);
            p.accUpper = limits.real(2);
            p.accLower = limits.real(3);
        } else if (name == L"变化速率指标") {
            p.rateName = L"变化速率";
            p.rateUnit = limits.text(4);
            p.rateUpper = limits.real(2);
            p.rateLower = limits.real(3);
        }
    }
    Statement rows(db, "SELECT MPID, SUVDATE, YEAR, CURVAR, ACCVAR, SPEED FROM "
                       "MonitorPointDatas");
    while (rows.step()) {
        const auto at = byId.find(rows.text(0));
        if (at == byId.end())
            continue;
        AnalysisObservation o;
        o.date = dateOf(rows.real(1));
        o.year = static_cast<int32_t>(rows.integer(2));
        o.currentChange = rows.real(3);
        o.accumulatedChange = rows.real(4);
        o.speed = rows.real(5);
        points[at->second].observations.push_back(o);
    }
    return points;
}

int32_t ReadPointTypeNames(std::vector<std::wstring>& names, const std::wstring& path,
                           SiteDataUi* ui)
{
    Database db;
    if (!openForReading(db, path, ui))
        return 0;
    Statement q(db, "SELECT CNAME FROM MonitorPointType");
    // Names are added to what the list already holds, and the count returned is that of the whole
    // list: 2 names before and 3 types give 5.
    while (q.step())
        names.push_back(q.text(0));
    return static_cast<int32_t>(names.size());
}

std::vector<TypeSeriesSample> ReadTypeAccumulatedSeries(const std::wstring& typeName,
                                                        const std::wstring& path, SiteDataUi* ui)
{
    std::vector<TypeSeriesSample> samples;
    Database db;
    if (!openForReading(db, path, ui))
        return samples;
    Statement q(db, "SELECT d.SUVDATE, p.PX, p.PY, p.PZ, d.ACCVAR FROM MonitorPointDatas d "
                    "INNER JOIN MonitorPoint p ON d.MPID = p.ID INNER JOIN MonitorPointType t ON "
                    "d.MPTPID = t.ID WHERE t.CNAME = ?1 ORDER BY d.SUVDATE");
    q.bind(1, typeName);
    while (q.step()) {
        TypeSeriesSample s;
        s.date = dateOf(q.real(0));
        s.x = q.real(1);
        s.y = q.real(2);
        s.z = q.real(3);
        s.attribute = q.real(4);
        samples.push_back(s);
    }
    return samples;
}

bool HasObservationChangeColumns(const std::wstring& path)
{
    // A query that names a missing column fails to prepare, so callers can ask here first. A file
    // that does not open counts as lacking the columns, with no message.
    Database db;
    if (!db.open(path, Database::Mode::ReadOnly))
        return false;
    for (const char* column : {"CURVAR", "ACCVAR", "SPEED"})
        if (!db.hasColumn("MonitorPointDatas", column))
            return false;
    return true;
}

} // namespace orvista
