// Arbitrary bytes as a monitoring database: every query reads it (a file
// that is no database, or one of other tables, answers nothing), the item
// tree of its types and points is built, and observations are stored into
// it, which either all arrive or leave the file as it was.
#include "fuzz_support.h"

#include <string>

#include "MonitorDb.h"
#include "MonitorQueries.h"
#include "vyplat/Text.h"

using vyfuzz::check;
using namespace orvista;

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("monitor_db_fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // SQLite's side files of the input are removed with it.
    for (const char* side : {"monitor.db-journal", "monitor.db-wal", "monitor.db-shm"})
        scratch().file(side);
    const std::string input = scratch().write("monitor.db", data, size);
    if (input.empty())
        return 0;
    const std::wstring path = vyplat::utf8ToWide(input);

    std::vector<MonitorPointRecord> points;
    if (!ReadMonitorPoints(path, points))
        check(points.empty());
    std::vector<std::wstring> names;
    check(ReadPointTypeNames(names, path) == int32_t(names.size()));
    BuildMonitorModelTree(path, L"monitor");
    ReadEnvironmentData(path);
    ReadAnalysisPoints(path);
    HasObservationChangeColumns(path);
    for (size_t i = 0; i < points.size() && i < 4; ++i) {
        GetPointChartStyle(points[i].id, path);
        GetPointTypeName(points[i].id, path);
        ReadPointSeries(points[i].id, L"", path);
        ReadInclinometerProfiles(points[i].id, path);
    }
    for (size_t i = 0; i < names.size() && i < 4; ++i)
        ReadTypeAccumulatedSeries(names[i], path);

    // A batch of observations for the first point: stored whole or not at all.
    if (!points.empty() && !names.empty()) {
        std::vector<MonitorObservationRecord> observations(2);
        for (size_t k = 0; k < observations.size(); ++k) {
            observations[k].code = points[0].code;
            observations[k].type = points[0].type;
            observations[k].date = OleDateFromParts(2024, 3, 1 + int(k));
            observations[k].field = L"F";
            observations[k].value = 1.5 * double(k);
        }
        StoreReport report;
        const std::string before = vyfuzz::readFile(input);
        if (!StoreMonitorData(observations, path, nullptr, &report))
            check(vyfuzz::readFile(input) == before);
    }
    return 0;
}
