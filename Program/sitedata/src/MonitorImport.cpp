/*
 * Takes a list of monitoring points into the database in two stages. prepare() reads the database,
 * swaps each point's type name for a type ID and gives points already stored their old IDs; the
 * list methods then show the result, and commit() writes the types and points. The stages share
 * m_points, m_known, m_new and m_newRecords, so commit() writes nothing until prepare() has
 * succeeded on a list that is not empty.
 */
#include "MonitorImport.h"

#include "MonitorDb.h"
#include "Sqlite.h"

#include <vyplat/Locale.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

namespace orvista {

using sitedata::Database;
using sitedata::Statement;

// Six decimals at most, with trailing zeros cut: 1.5 goes from "1.500000" to "1.5", and 2 goes
// from "2.000000" to "2." to "2". The largest double prints about 317 characters with %f, so 400
// hold any value.
std::wstring FormatListNumber(double value)
{
    char text[400];
    vyplat::c_snprintf(text, sizeof text, "%f", value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return vyplat::utf8ToWide(s);
}

bool MonitorPointImport::prepare(std::vector<MonitorPointRecord> points,
                                 const std::wstring& databasePath, SiteDataUi* ui)
{
    m_path = databasePath;
    m_points = std::move(points);
    m_known.clear();
    m_new.clear();
    m_newRecords.clear();
    m_prepared = false;
    // An empty list succeeds but leaves m_prepared false.
    if (m_points.empty())
        return true;
    CreateMonitorSchema(m_path, ui);
    Database db;
    if (!db.open(m_path, Database::Mode::ReadOnly)) {
        if (ui)
            ui->message(sitedata::OpenFailedText(db), L"错误");
        return false;
    }
    Statement types(db, "select ID,CNAME from MonitorPointType");
    while (types.step())
        m_known[types.text(1)] = types.text(0);
    // From here p.type holds an ID, not a name. A name missing from the database gets one new GUID
    // in m_new, which later points of the same name reuse.
    for (MonitorPointRecord& p : m_points) {
        const auto known = m_known.find(p.type);
        if (known != m_known.end()) {
            p.type = known->second;
            continue;
        }
        auto made = m_new.find(p.type);
        if (made == m_new.end())
            made = m_new.emplace(p.type, vyplat::newGuidText()).first;
        p.type = made->second;
    }
    // A point stored before keeps its ID, and with it its limits and
    // observations.
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> stored;
    Statement rows(db, "select ID,CODE,MPTPID from MonitorPoint");
    while (rows.step())
        stored[{rows.text(1), rows.text(2)}] = rows.text(0);
    for (MonitorPointRecord& p : m_points) {
        const auto found = stored.find({p.code, p.type});
        if (found != stored.end())
            p.id = found->second;
    }
    // types and rows are still alive here; sqlite3_close_v2 lets the connection linger until their
    // destructors finalize them.
    db.close();
    for (const auto& t : m_new) {
        MonitorPointTypeRecord record;
        record.id = t.second;
        record.name = t.first;
        m_newRecords.push_back(record);
    }
    m_prepared = true;
    return true;
}

std::vector<std::wstring> MonitorPointImport::typeNames() const
{
    std::vector<std::wstring> names;
    for (const auto& t : m_new)
        names.push_back(t.first);
    for (const auto& t : m_known)
        names.push_back(t.first);
    return names;
}

std::wstring MonitorPointImport::typeId(const std::wstring& name) const
{
    auto found = m_new.find(name);
    if (found != m_new.end())
        return found->second;
    found = m_known.find(name);
    return found != m_known.end() ? found->second : std::wstring();
}

std::vector<MonitorPointImport::ListRow>
MonitorPointImport::rowsOfType(const std::wstring& typeId) const
{
    std::vector<ListRow> rows;
    for (const MonitorPointRecord& p : m_points)
        if (p.type == typeId)
            rows.push_back({std::to_wstring(rows.size() + 1), p.code, FormatListNumber(p.x),
                            FormatListNumber(p.y), FormatListNumber(p.z)});
    return rows;
}

std::wstring MonitorPointImport::commit(SiteDataUi* ui)
{
    if (m_points.empty() || !m_prepared)
        return std::wstring();
    // Points of a type that could not be written would have no type.
    if (!WriteMonitorPointTypes(m_newRecords, m_path, ui))
        return std::wstring();
    return WriteMonitorPoints(m_points, m_path, ui);
}

} // namespace orvista
