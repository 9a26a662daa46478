#pragma once
// The read side of the monitoring database: the points the model loader
// places, a point's chart kind and type, the series the charts draw,
// inclinometer profiles, environment data, the analysis data set and the
// samples of the field graph. Each call opens the file read-only, reads and
// closes it; a query the file cannot answer (an older file without the
// change columns) gives no rows.
#include "MonitorRecords.h"

#include <string>
#include <vector>

namespace orvista {

struct PointSeriesRecord {
    std::wstring key;      // "" for a point's series, the type's ID for a type's own
    std::wstring code;     // point CODE, or the type's name
    std::wstring typeName; // CNAME
    int32_t chartStyle = 0;
    OleDate date;
    double value = 0;
    std::wstring field; // FLDCODE ("" for a type's own series)
    double limit = 0;   // UPLIMIT of the point's limit for the field, 0 when it has none
};

struct InclinometerReading {
    std::wstring id, code, typeName;
    OleDate date;
    double depth = 0, currentChange = 0, accumulatedChange = 0, speed = 0;
};

struct EnvironmentRecord {
    std::wstring id;
    OleDate date;
    double temperature = 0, rainfall = 0;
};

struct AnalysisObservation {
    OleDate date;
    int32_t year = 0;
    double currentChange = 0, accumulatedChange = 0, speed = 0;
};

struct AnalysisPointRecord {
    std::wstring id, typeName, code;
    std::wstring accName, accUnit;
    double accUpper = 0, accLower = 0;
    std::wstring rateName, rateUnit;
    double rateUpper = 0, rateLower = 0;
    std::vector<AnalysisObservation> observations; // in table order
};

struct TypeSeriesSample {
    OleDate date;
    double x = 0, y = 0, z = 0;
    double attribute = 0; // ACCVAR
};

// Every point with its type's name; points at exactly (0, 0, 0) are left
// out. Open failure: "打开监测模型数据文件失败", nothing.
std::vector<MonitorPointRecord> ReadMonitorPoints(const std::wstring& path,
                                                  SiteDataUi* ui = nullptr);
// The same, false when the file cannot be opened or holds no monitoring
// points table (points then stays empty).
bool ReadMonitorPoints(const std::wstring& path, std::vector<MonitorPointRecord>& points,
                       SiteDataUi* ui = nullptr);
// The chart kind of a point's type, or of the type whose ID is given; 0 when
// neither is found.
int32_t GetPointChartStyle(const std::wstring& id, const std::wstring& path,
                           SiteDataUi* ui = nullptr);
// The type's name of a point; "" when there is no such point.
std::wstring GetPointTypeName(const std::wstring& id, const std::wstring& path,
                              SiteDataUi* ui = nullptr);
// The history of one field of a point in date order, with the point's limit
// for the field where it has one. The field is the configured one ([MON]
// FLD); when that is empty or the point has no observation of it, the
// point's first observed field is charted. For a type's ID, the type's own
// series.
std::vector<PointSeriesRecord> ReadPointSeries(const std::wstring& id, const std::wstring& field,
                                               const std::wstring& path, SiteDataUi* ui = nullptr);
// One group per survey date of an inclinometer (the 10 earliest), each with
// its readings by depth.
std::vector<std::vector<InclinometerReading>> ReadInclinometerProfiles(const std::wstring& id,
                                                                       const std::wstring& path,
                                                                       SiteDataUi* ui = nullptr);
std::vector<EnvironmentRecord> ReadEnvironmentData(const std::wstring& path,
                                                   SiteDataUi* ui = nullptr);
std::vector<AnalysisPointRecord> ReadAnalysisPoints(const std::wstring& path,
                                                    SiteDataUi* ui = nullptr);
// Appends every type's name; answers the count of names.
int32_t ReadPointTypeNames(std::vector<std::wstring>& names, const std::wstring& path,
                           SiteDataUi* ui = nullptr);
// The accumulated change of every point of the named type, in date order.
std::vector<TypeSeriesSample> ReadTypeAccumulatedSeries(const std::wstring& typeName,
                                                        const std::wstring& path,
                                                        SiteDataUi* ui = nullptr);

// Whether the observations carry the change columns (accumulated change
// among them) that the field graph, the analysis and the inclinometer
// profiles read; false for a database made by the program's own script, and
// when the file does not open (no message).
bool HasObservationChangeColumns(const std::wstring& path);

} // namespace orvista
