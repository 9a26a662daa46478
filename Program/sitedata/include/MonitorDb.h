#pragma once
// The monitoring database: an SQLite file of point types, points, their
// design limits, inclinometer depths, observations and environment data.
// Every operation opens the file, does its work and closes it again. Values
// reach SQLite only as bound parameters, and every batch is one transaction
// that is rolled back whole when any of its rows fails.
#include "MonitorRecords.h"

#include <string>
#include <vector>

namespace orvista {

// The type ID that inclinometer observations carry in MPTPID.
extern const wchar_t* const kInclinometerTypeId;

// The script that creates the schema, one statement after the other.
const char* MonitorSchemaScript();

// Creates the schema when no file or an empty file is at path; a file with
// content is left as it is. The new database is written beside the target
// and moved there only when complete. False (with the message
// "打开监测模型数据文件失败" or "写入监测点类型数据失败") when it could not
// be made; true when the file is there.
bool CreateMonitorSchema(const std::wstring& path, SiteDataUi* ui = nullptr);

// Inserts or replaces the types (by their unique name); nothing for an
// empty list. False, with nothing written, when the batch failed.
bool WriteMonitorPointTypes(const std::vector<MonitorPointTypeRecord>& types,
                            const std::wstring& path, SiteDataUi* ui = nullptr);

// Inserts or replaces the points (by code and type ID) with their limits
// (only when a point has as many values as names; empty names are left
// out) and answers the item tree of the whole database. "" when points is
// empty or the database cannot be opened; a failed batch writes nothing and
// is reported with "写入监测点数据失败。Err:%s".
std::wstring WriteMonitorPoints(const std::vector<MonitorPointRecord>& points,
                                const std::wstring& path, SiteDataUi* ui = nullptr);

// What StoreMonitorData did with its observations.
struct StoreReport {
    size_t stored = 0;
    size_t unknownType = 0;  // type name not in the database: not stored
    size_t unknownPoint = 0; // code of no point of its type: not stored
    size_t invalidDate = 0;  // no valid date: not stored
    std::wstring error;      // why the batch failed ("" on success)
};

// Stores observations by (point, type, date, field), a repeated one
// replacing the earlier value. Codes and type names are mapped to the IDs
// of the database; a code equal to its type's ID stores a series of the
// type itself. Rows that map to no type or point, or have no valid date,
// are counted and left out. Where the table has the change columns, the
// year, current change, accumulated change and rate (per day) of every
// series written to are computed anew in date order. False when the file
// cannot be opened or the batch failed; then nothing was written.
bool StoreMonitorData(std::vector<MonitorObservationRecord>& observations, const std::wstring& path,
                      SiteDataUi* ui = nullptr, StoreReport* report = nullptr);

// The item-tree XML of the types and points of the database: a root with
// Category "MonitorModel", a new ID, Type "Node", the title and IsHide "0";
// one node per type with an entity item per point below it.
std::wstring BuildMonitorModelTree(const std::wstring& path, const std::wstring& title,
                                   SiteDataUi* ui = nullptr);

} // namespace orvista
