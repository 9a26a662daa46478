#pragma once
// What the monitoring reader asks of the program beyond the context and the
// sink of a load: the project's monitoring database, the folder of the
// point templates, and the user's confirmation of the points a workbook
// brings. The reader asks its LoadHost for it (host.port<MonitoringPort>());
// a host that does not implement it gets these defaults: no database, no
// templates, nothing imported.
#include <string>
#include <vector>

namespace orvista {
struct MonitorPointRecord;
}

class MonitoringPort {
public:
    virtual ~MonitoringPort() = default;

    // The path of the current monitoring database ("" when the program keeps
    // none).
    virtual std::wstring monitorDbPath() { return std::wstring(); }
    // The folder of the point templates: "<type name>.stl" gives the points
    // of that type its mesh ("" when there is none).
    virtual std::wstring monitorTemplateFolder() { return std::wstring(); }
    // Lets the user confirm the import of points read from a workbook into the
    // monitoring database; the item-tree XML of the database after the
    // import, "" when the user cancelled (or the host cannot ask).
    virtual std::wstring importMonitorPoints(std::vector<orvista::MonitorPointRecord>& /*points*/)
    {
        return std::wstring();
    }
};
