// Monitoring data against peers, both sides timed alike in one run:
// - 10^5 observations stored by StoreMonitorData (one transaction of bound
//   rows, then the change columns of every series) against the sqlite3
//   program's .import of the same rows, with those columns already filled,
//   into a copy of the same database; counter `ratio` = ours / sqlite3.
// - an observation workbook of 5 x 10^4 rows read into records against
//   openpyxl loading it read-only and walking every row's values (timed in
//   python around the load and the walk); counter `ratio` = ours / openpyxl.
// Each side's best of three rounds goes into the ratio: on a shared machine
// single rounds of either side vary by half.
#include "MonitorDb.h"
#include "MonitorExcel.h"

#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include <sqlite3.h>
#include <vyplat/Folders.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace orvista;

namespace {

// Any value of the variable selects the short run, even an empty one, because only its presence is
// tested.
bool small() { return std::getenv("ORV_SITEDATA_BENCH_SMALL") != nullptr; }

// Read from the steady clock, so an adjustment of the system time during a round cannot distort
// the result.
double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string narrow(const std::wstring& path) { return vyplat::wideToUtf8(path); }

// A database with `points` points of one type.
std::wstring PointDatabase(const std::wstring& folder, const wchar_t* name, int points)
{
    const std::wstring path = folder + L"/" + name;
    CreateMonitorSchema(path);
    MonitorPointTypeRecord type;
    type.id = L"T1";
    type.name = L"沉降";
    WriteMonitorPointTypes({type}, path);
    std::vector<MonitorPointRecord> list;
    // Point i gets the id P<i> and the code JC-<i>. The observations name a point by its code, the
    // peer's CSV by its id, so both numberings must stay in step with the loops of the store
    // benchmark.
    for (int i = 0; i < points; ++i) {
        MonitorPointRecord p;
        p.id = L"P" + std::to_wstring(i);
        p.code = L"JC-" + std::to_wstring(i);
        p.type = L"T1";
        p.x = i;
        p.y = 1;
        p.z = 1;
        list.push_back(p);
    }
    WriteMonitorPoints(list, path);
    return path;
}

void BM_StoreObservations(benchmark::State& state)
{
    const int points = small() ? 20 : 1000;
    const int dates = small() ? 10 : 100; // 10^5 observations in full runs
    const std::wstring folder = vyplat::makeUniqueFolder(L"/tmp/orv_sitedata_bench_");
    std::vector<MonitorObservationRecord> rows;
    std::string csv;
    // Dates run in the outer loop, so a series is not contiguous: two successive observations of
    // one point lie `points` rows apart. A full run makes 1000 * 100 = 100000 rows.
    for (int d = 0; d < dates; ++d)
        for (int p = 0; p < points; ++p) {
            MonitorObservationRecord o;
            o.id = vyplat::newGuidText();
            o.code = L"JC-" + std::to_wstring(p);
            o.type = L"沉降";
            o.date = OleDateFromSerial(44000 + d);
            // Each series rises by 0.5 per date from its point number. Point 3 on date 4 has the
            // value 5 and a change of 2 since its first date, which is the d * 0.5 written to the
            // CSV below.
            o.value = p + d * 0.5;
            o.field = L"沉降量";
            rows.push_back(o);
            char line[256];
            std::snprintf(line, sizeof line, "%s,P%d,T1,%d,%g,沉降量,46000,,2020,0.5,%g,0.5,,\n",
                          narrow(o.id).c_str(), p, 44000 + d, o.value, d * 0.5);
            csv += line;
        }
    // The temporary stream is closed at the end of this statement, so the rows are on disk before
    // sqlite3 opens the file.
    std::ofstream(narrow(folder + L"/rows.csv")) << csv;
    double ours = 1e300, peer = 1e300;
    for (auto _ : state) {
        // Creating the two databases and copying the rows stays out of the benchmark's own time.
        // The counters don't depend on this, as they come from `seconds`.
        state.PauseTiming();
        const std::wstring mine = PointDatabase(folder, L"ours.db", points);
        const std::wstring theirs = PointDatabase(folder, L"peer.db", points);
        // A fresh copy each round, so that every round stores the same input whatever the call
        // does to its argument.
        std::vector<MonitorObservationRecord> batch = rows;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        StoreReport report;
        if (!StoreMonitorData(batch, mine, nullptr, &report) || report.stored != rows.size())
            state.SkipWithError("store failed");
        ours = std::min(ours, seconds(start));
        start = std::chrono::steady_clock::now();
        // The table already exists, so .import takes the first CSV line as data and the file has
        // no heading line. The time measured includes starting the shell and the sqlite3 process.
        const std::string command = "/usr/bin/sqlite3 -bail '" + narrow(theirs) +
                                    "' '.mode csv' '.import \"" + narrow(folder) +
                                    "/rows.csv\" MonitorPointDatas'";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sqlite3 .import failed");
        peer = std::min(peer, seconds(start));
        // Both names are used again in the next round, which has to start from new databases.
        vyplat::removeFile(mine);
        vyplat::removeFile(theirs);
    }
    vyplat::removeFolderTree(folder);
    state.counters["observations"] = static_cast<double>(rows.size());
    state.counters["ours_s"] = ours;
    state.counters["sqlite3_s"] = peer;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
// Real time is needed because sqlite3 works in a child process, whose processor time is not
// counted as this process's.
VY_PAIRED_BENCHMARK(
    BM_StoreObservations, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3));

void BM_ReadObservationWorkbook(benchmark::State& state)
{
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) {
        state.SkipWithError("python3 with openpyxl is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const int rowCount = small() ? 1000 : 50000;
    const std::wstring folder = vyplat::makeUniqueFolder(L"/tmp/orv_sitedata_bench_");
    const std::string book = narrow(folder + L"/data.xlsx");
    lxw_workbook* wb = workbook_new(book.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "观测");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd hh:mm");
    const char* headings[] = {"点号", "类型", "监测时间", "沉降量", "水平位移", "倾斜", "水位"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headings[c], nullptr);
    for (int r = 1; r <= rowCount; ++r) {
        // Row r belongs to point r % 500 and day r / 500 (integer division), so no point has two
        // rows for one day. Row 1250 is JC-250 at 44002.25, which is 06:00 on that day; row 750 is
        // the same point one day earlier.
        const std::string code = "JC-" + std::to_string(r % 500);
        worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, code.c_str(), nullptr);
        worksheet_write_string(ws, static_cast<lxw_row_t>(r), 1, "沉降", nullptr);
        worksheet_write_number(ws, static_cast<lxw_row_t>(r), 2, 44000 + r / 500 + 0.25, date);
        for (int c = 3; c < 7; ++c)
            worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   r * 0.01 + c, nullptr);
    }
    // The library writes the file here and frees the workbook, so `wb`, `ws` and `date` must not
    // be used afterwards.
    workbook_close(wb);
    const std::string script = narrow(folder + L"/read.py");
    // The clock starts after the imports, so starting python and loading openpyxl don't count
    // against the peer. The script prints the seconds first and the cell count second, the order
    // in which fscanf reads them.
    std::ofstream(script) << "import sys, time, openpyxl\n"
                             "start = time.perf_counter()\n"
                             "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                             "n = 0\n"
                             "for sheet in book.worksheets:\n"
                             "    for row in sheet.iter_rows(values_only=True):\n"
                             "        n += len(row)\n"
                             "book.close()\n"
                             "print(time.perf_counter() - start, n)\n";
    double ours = 1e300, peer = 1e300;
    size_t records = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The returned records are destroyed within this statement, so the time covers freeing
        // them as well as reading them.
        records = ReadMonitorDataFromExcel(vyplat::utf8ToWide(book)).size();
        ours = std::min(ours, seconds(start));
        const std::string command = "/usr/bin/python3 '" + script + "' '" + book + "'";
        FILE* pipe = popen(command.c_str(), "r");
        double theirs = 0;
        long cells = 0;
        if (!pipe || std::fscanf(pipe, "%lf %ld", &theirs, &cells) != 2)
            state.SkipWithError("openpyxl read failed");
        if (pipe)
            pclose(pipe);
        peer = std::min(peer, theirs);
    }
    vyplat::removeFolderTree(folder);
    // Each row has four value columns and yields one record for each: 50000 rows must give 200000
    // records. The count checked is that of the last round.
    if (records != static_cast<size_t>(rowCount) * 4)
        state.SkipWithError("records missing");
    state.counters["rows"] = rowCount;
    state.counters["ours_s"] = ours;
    state.counters["openpyxl_s"] = peer;
    // If the script's output could not be read, `theirs` stays 0 and so does `peer`; the test then
    // reports 0 instead of dividing by it.
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}
VY_PAIRED_BENCHMARK(
    BM_ReadObservationWorkbook, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3));

} // namespace
