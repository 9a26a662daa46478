// Opening an IFC file and triangulating every product with its styles, ours
// against web-ifc (OpenModel and StreamAllMeshes under Node.js, its own
// timing of those two calls), taken in turns in one run on the sample house
// and on written files of many extruded walls and one large triangulated
// network. The triangle counts of both sides must agree within 5 %. The
// peer runs when WEBIFC_DIR names web-ifc's node_modules folder and node is
// installed; ours runs alone otherwise.
// ORV_IFC_BENCH_WALLS (10000) and ORV_IFC_BENCH_TIN (200000) size the
// written files.
// The size sweep times one network of each size in ORV_IFC_BENCH_TIN_SWEEP
// ("10000,100000,1000000,2000000" triangles) and the memory run opens
// ORV_IFC_BENCH_MEMORY_WALLS (100000) walls; both run each side in a fresh
// process of its own, ORV_IFC_BENCH_RUNS (5) times in turns, so that
// neither the other side nor an earlier run counts in a peak.
#include "IfcEngine.h"
#include "IfcFixtures.h"
#include "IfcStyles.h"
#include "bench_pairs.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace orvista::ifc;

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

struct Run {
    double seconds = -1;
    size_t triangles = 0, meshes = 0;
    double peakMiB = 0;
};

// Ours: the engine opens the file and every product with a body is
// triangulated and split into its style parts (spaces and openings
// included, as web-ifc streams them too unless they are hidden).
Run runOurs(const std::string& path)
{
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    std::string error;
    if (!engine->open(path, error))
        vybench::failLoudly("ours cannot open " + path + ": " + error);
    bool present = false;
    engine->useSchema(SchemaForFileSchema(engine->fileSchema(present), present));
    StyleBook styles;
    std::vector<std::string> stack{"IFCPRODUCT"};
    ProductGeometry g;
    while (!stack.empty()) {
        const std::string e = stack.back();
        stack.pop_back();
        for (const std::string& s : engine->subtypes(e))
            stack.push_back(s);
        // web-ifc leaves out spaces and openings by default, as the import
        // hides them.
        if (e == "IFCSPACE" || e == "IFCOPENINGELEMENT" || e == "IFCOPENINGSTANDARDCASE")
            continue;
        for (Instance p : engine->extent(e)) {
            if (!engine->calculateProduct(p, g))
                continue;
            ProductStyleParts(*engine, styles, p, g);
            run.triangles += g.triangles.size();
            ++run.meshes;
            engine->cleanMemory(); // as the import does after each product
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

bool peerAvailable()
{
    const char* dir = std::getenv("WEBIFC_DIR");
    return dir && std::ifstream(std::string(dir) + "/web-ifc/package.json").good() &&
           std::system("node --version >/dev/null 2>&1") == 0;
}

// The script prints one JSON line; only its first numbers are read.
Run runPeer(const std::string& path)
{
    Run run;
    const std::string command =
        std::string("node '") + IFC_BENCH_SCRIPT + "' '" + path + "' --json 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    auto number = [&out](const char* key) {
        const size_t at = out.find(std::string("\"") + key + "\":");
        return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + std::strlen(key) + 3);
    };
    run.seconds = number("seconds");
    run.triangles = static_cast<size_t>(std::max(0.0, number("total")));
    run.meshes = static_cast<size_t>(std::max(0.0, number("meshes")));
    run.peakMiB = number("peakRss") / 1048576.0;
    return run;
}

void compare(benchmark::State& state, const std::string& path)
{
    if (!std::ifstream(path).good()) {
        state.SkipWithError(("missing " + path).c_str());
        return;
    }
    const bool peer = peerAvailable();
    vybench::Pairs pairs;
    Run ours, theirs;
    for (auto _ : state) {
        ours = runOurs(path);
        if (peer) {
            theirs = runPeer(path);
            if (theirs.seconds <= 0)
                vybench::failLoudly("web-ifc gave no result for " + path);
            const double diff = std::fabs(double(ours.triangles) - double(theirs.triangles));
            if (diff > 0.05 * double(theirs.triangles))
                vybench::failLoudly("triangles differ by more than 5 %: ours " +
                                    std::to_string(ours.triangles) + ", web-ifc " +
                                    std::to_string(theirs.triangles) + " on " + path);
        }
        pairs.add(ours.seconds, peer ? theirs.seconds : -1);
    }
    state.counters["ours_ms"] = 1e3 * pairs.oursMedian();
    state.counters["ours_triangles"] = double(ours.triangles);
    state.counters["ours_meshes"] = double(ours.meshes);
    state.counters["ours_peak_MiB"] = ours.peakMiB;
    if (peer) {
        pairs.report(state, "ours", "webifc");
        state.counters["webifc_triangles"] = double(theirs.triangles);
        state.counters["webifc_meshes"] = double(theirs.meshes);
        state.counters["webifc_peak_MiB"] = theirs.peakMiB;
    } else
        state.SetLabel("web-ifc not found (WEBIFC_DIR): ours only");
}

void BM_SampleHouse(benchmark::State& state)
{
    compare(state, std::string(IFC_SAMPLE_DIR) + "/AC14-FZK-Haus.ifc");
}

void BM_ManyWalls(benchmark::State& state)
{
    const int walls = envInt("ORV_IFC_BENCH_WALLS", 10000);
    const std::string path = "/tmp/orv_ifc_bench_walls_" + std::to_string(walls) + ".ifc";
    if (!std::ifstream(path).good() && !ifcbench::WriteWalls(path, walls)) {
        state.SkipWithError("cannot write the walls file");
        return;
    }
    compare(state, path);
}

void BM_LargeTin(benchmark::State& state)
{
    const int triangles = envInt("ORV_IFC_BENCH_TIN", 200000);
    const std::string path = "/tmp/orv_ifc_bench_tin_" + std::to_string(triangles) + ".ifc";
    if (!std::ifstream(path).good() && !ifcbench::WriteTin(path, triangles)) {
        state.SkipWithError("cannot write the network file");
        return;
    }
    compare(state, path);
}

// ---- the size sweep and the peak memory, each run in a fresh process ------------

// The peak resident size of this process so far, in MiB (VmHWM: unlike
// getrusage it starts afresh with the program a process runs).
double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0; // kB
    return 0.0;
}

// The child's side: ORV_IFC_BENCH_CHILD names the file to open and
// ORV_IFC_BENCH_CHILD_OUT where to write the figures (one line: seconds,
// triangles, meshes, peak MiB).
void BM_OursInFreshProcess(benchmark::State& state)
{
    const char* file = std::getenv("ORV_IFC_BENCH_CHILD");
    const char* out = std::getenv("ORV_IFC_BENCH_CHILD_OUT");
    if (!file || !out) {
        state.SkipWithError("run by the size sweep and the memory run only");
        return;
    }
    Run run;
    for (auto _ : state)
        run = runOurs(file);
    std::ofstream(out) << run.seconds << ' ' << run.triangles << ' ' << run.meshes << ' '
                       << peakResidentMiB() << '\n';
}

// Ours on the file in a fresh process of this benchmark program.
Run runOursAlone(const std::string& path)
{
    Run run;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        vybench::failLoudly("cannot find the benchmark program");
    self[n] = 0;
    const std::string out = path + "." + std::to_string(getpid()) + ".ours.txt";
    std::remove(out.c_str());
    const std::string command = "ORV_IFC_BENCH_CHILD='" + path + "' ORV_IFC_BENCH_CHILD_OUT='" +
                                out + "' '" + self +
                                "' --benchmark_filter=^BM_OursInFreshProcess/ >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        vybench::failLoudly("ours failed on " + path);
    std::ifstream in(out);
    if (!(in >> run.seconds >> run.triangles >> run.meshes >> run.peakMiB))
        vybench::failLoudly("ours gave no result for " + path);
    std::remove(out.c_str());
    return run;
}

std::vector<int> sweepSizes()
{
    const char* v = std::getenv("ORV_IFC_BENCH_TIN_SWEEP");
    std::stringstream list(v && *v ? v : "10000,100000,1000000,2000000");
    std::vector<int> sizes;
    std::string item;
    while (std::getline(list, item, ','))
        if (std::atoi(item.c_str()) > 0)
            sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

// Both sides must mesh the same products, with triangles within 5 %: a
// side that skips work fails here rather than looking fast.
void checkTriangles(const Run& ours, const Run& theirs, const std::string& path)
{
    const double diff = std::fabs(double(ours.triangles) - double(theirs.triangles));
    if (diff > 0.05 * double(theirs.triangles) || ours.triangles == 0)
        vybench::failLoudly("triangles differ by more than 5 %: ours " +
                            std::to_string(ours.triangles) + ", web-ifc " +
                            std::to_string(theirs.triangles) + " on " + path);
    if (ours.meshes != theirs.meshes)
        vybench::failLoudly("products with a body differ: ours " + std::to_string(ours.meshes) +
                            ", web-ifc " + std::to_string(theirs.meshes) + " on " + path);
}

// Both sides `runs` times in turns, each run a fresh process; the pairs'
// times and the last runs' figures, with the greatest peaks.
void inTurns(const std::string& path, int runs, vybench::Pairs& pairs, Run& ours, Run& theirs)
{
    const bool peer = peerAvailable();
    double oursPeak = 0, peerPeak = 0;
    for (int r = 0; r < runs; ++r) {
        std::vector<std::function<void(int)>> sides{[&](int) { ours = runOursAlone(path); }};
        if (peer)
            sides.push_back([&](int) {
                theirs = runPeer(path);
                if (theirs.seconds <= 0)
                    vybench::failLoudly("web-ifc gave no result for " + path);
            });
        int unused = 0;
        vybench::runInTurns(sides, r, unused);
        if (peer)
            checkTriangles(ours, theirs, path);
        oursPeak = std::max(oursPeak, ours.peakMiB);
        peerPeak = std::max(peerPeak, theirs.peakMiB);
        pairs.add(ours.seconds, peer ? theirs.seconds : -1);
    }
    ours.peakMiB = oursPeak;
    theirs.peakMiB = peerPeak;
}

// One network per size: both sides' times, their ratio and the time per
// triangle, so that growth beyond linear shows from one size to the next.
void BM_TinSweep(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    const std::string path = "/tmp/orv_ifc_bench_tin_" + std::to_string(triangles) + ".ifc";
    if (!std::ifstream(path).good() && !ifcbench::WriteTin(path, triangles)) {
        state.SkipWithError("cannot write the network file");
        return;
    }
    const int runs = envInt("ORV_IFC_BENCH_RUNS", 5);
    vybench::Pairs pairs;
    Run ours, theirs;
    for (auto _ : state)
        inTurns(path, runs, pairs, ours, theirs);
    const double tris = double(std::max<size_t>(1, ours.triangles));
    state.counters["ours_ms_min"] = 1e3 * pairs.oursMin();
    state.counters["ours_ms"] = 1e3 * pairs.oursMedian();
    state.counters["ours_ns_per_triangle"] = 1e9 * pairs.oursMedian() / tris;
    state.counters["ours_triangles"] = double(ours.triangles);
    state.counters["ours_products"] = double(ours.meshes);
    state.counters["ours_peak_MiB"] = ours.peakMiB;
    if (peerAvailable()) {
        pairs.report(state, "ours", "webifc");
        state.counters["webifc_ms_min"] = 1e3 * pairs.peerMin();
        state.counters["webifc_ns_per_triangle"] = 1e9 * pairs.peerMedian() / tris;
        state.counters["webifc_triangles"] = double(theirs.triangles);
        state.counters["webifc_products"] = double(theirs.meshes);
        state.counters["webifc_peak_MiB"] = theirs.peakMiB;
    } else
        state.SetLabel("web-ifc not found (WEBIFC_DIR): ours only");
}

// The peak resident memory of both sides on many walls.
void BM_WallsMemory(benchmark::State& state)
{
    const int walls = envInt("ORV_IFC_BENCH_MEMORY_WALLS", 100000);
    const std::string path = "/tmp/orv_ifc_bench_walls_" + std::to_string(walls) + ".ifc";
    if (!std::ifstream(path).good() && !ifcbench::WriteWalls(path, walls)) {
        state.SkipWithError("cannot write the walls file");
        return;
    }
    const int runs = envInt("ORV_IFC_BENCH_RUNS", 5);
    vybench::Pairs pairs;
    Run ours, theirs;
    for (auto _ : state)
        inTurns(path, runs, pairs, ours, theirs);
    state.counters["ours_ms_min"] = 1e3 * pairs.oursMin();
    state.counters["ours_peak_MiB"] = ours.peakMiB;
    state.counters["ours_triangles"] = double(ours.triangles);
    state.counters["ours_products"] = double(ours.meshes);
    if (peerAvailable()) {
        pairs.report(state, "ours", "webifc");
        state.counters["webifc_ms_min"] = 1e3 * pairs.peerMin();
        state.counters["webifc_peak_MiB"] = theirs.peakMiB;
        state.counters["webifc_triangles"] = double(theirs.triangles);
        state.counters["webifc_products"] = double(theirs.meshes);
    } else
        state.SetLabel("web-ifc not found (WEBIFC_DIR): ours only");
}

void TinSweepSizes(benchmark::internal::Benchmark* b)
{
    for (int n : sweepSizes())
        b->Arg(n);
}

} // namespace

BENCHMARK(BM_SampleHouse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ManyWalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LargeTin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TinSweep)
    ->Apply(TinSweepSizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_WallsMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OursInFreshProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
