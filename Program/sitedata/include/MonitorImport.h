#pragma once
// What the point import dialog does, without the dialog: the points of a
// workbook are sorted into the types the database knows and the new ones,
// points already stored keep their IDs, and on confirmation the new types
// and the points are written and the database's item tree returned.
#include "MonitorRecords.h"

#include <map>
#include <string>
#include <vector>

namespace orvista {

class MonitorPointImport {
public:
    // One row of the point list.
    struct ListRow {
        std::wstring number, code, x, y, z;
    };

    // Nothing happens for an empty list. Otherwise the schema is created
    // when the file is missing or empty, the known types are read, every
    // point's type name becomes a type ID (a new one for a new name) and a
    // point whose code and type are stored takes the stored ID. False when
    // the database cannot be opened (the dialog still offers its points).
    bool prepare(std::vector<MonitorPointRecord> points, const std::wstring& databasePath,
                 SiteDataUi* ui = nullptr);

    const std::vector<MonitorPointRecord>& points() const { return m_points; }
    const std::map<std::wstring, std::wstring>& knownTypes() const { return m_known; }
    const std::map<std::wstring, std::wstring>& newTypes() const { return m_new; }
    const std::vector<MonitorPointTypeRecord>& newTypeRecords() const { return m_newRecords; }
    // The names of the tree's root items: the new types, then the known
    // ones, each in name order.
    std::vector<std::wstring> typeNames() const;
    // The ID of a type by its name ("" when neither map has it).
    std::wstring typeId(const std::wstring& name) const;
    // The list of the points of one type, numbered from 1.
    std::vector<ListRow> rowsOfType(const std::wstring& typeId) const;

    // Writes the new types and the points; answers the item tree of the
    // database ("" when there were no points, the preparation could not
    // read the database or nothing could be written).
    std::wstring commit(SiteDataUi* ui = nullptr);

private:
    std::wstring m_path;
    std::vector<MonitorPointRecord> m_points;
    std::map<std::wstring, std::wstring> m_known, m_new;
    std::vector<MonitorPointTypeRecord> m_newRecords;
    bool m_prepared = false; // the points carry type IDs
};

// A coordinate as the list shows it: "%f" without trailing zeros or a
// trailing decimal point.
std::wstring FormatListNumber(double value);

} // namespace orvista
