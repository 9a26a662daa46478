// Opening and triangulating IFC files, ours against web-ifc (reading the
// file, OpenModel and StreamAllMeshes with the meshes' arrays fetched,
// timed by the script inside Node.js after one untimed warm-up run, as ours
// is timed inside this process; measuring the meshes is left out of both),
// taken in turns in one run: written files of many extruded walls and of one
// large triangulated network, the public sample files kept with the tests
// and the IFC2X3 house of Debian's assimp-testmodels. Both sides mesh every
// product with the same circle segments; the run fails when web-ifc cannot
// run or the two differ beyond the tolerances (products with geometry the
// same, triangles per product class within 5 % or fewer where each product
// whose count differs is closed with web-ifc's volume within 0.1 %, every
// product's box within 1 mm), so an import that gets faster by skipping
// work shows as a failure.
// ORV_IFC_BENCH_WALLS (10000) and ORV_IFC_BENCH_TIN (200000) size the
// written files, ORV_IFC_BENCH_ROUNDS (3) sets the rounds per file.
// The size sweep times one network of each size in ORV_IFC_BENCH_TIN_SWEEP
// ("10000,100000,1000000,2000000" triangles) and the memory run opens
// ORV_IFC_BENCH_MEMORY_WALLS (100000) walls; both run each side in a fresh
// process of its own, ORV_IFC_BENCH_RUNS (5) times in turns, so that
// neither the other side nor an earlier run counts in a peak.
// Every row runs on all the processors the process may use and again as
// "<row>/cores:2" with the process, and the processes it starts, held to
// two of them; the two sides are compared in either row.
#include "IfcCrossCheck.h"
#include "IfcFixtures.h"
#include "bench_pairs.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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

using ifccheck::DefaultPeer;
using ifccheck::Peer;

constexpr int kSegments = 36;

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// The ratios as plain numbers: the counters print a ratio of 0.0036 as
// "3.6m" (milli), which reads as 3.6.
void RatioLabel(benchmark::State& state, const vybench::Pairs& pairs)
{
    char text[160];
    std::snprintf(text, sizeof text, "ours/webifc min %.4g median %.4g (%.4g ms / %.4g ms)",
                  pairs.ratioMin(), pairs.ratioMedian(), 1e3 * pairs.oursMedian(),
                  1e3 * pairs.peerMedian());
    state.SetLabel(text);
}

void compare(benchmark::State& state, const std::string& path)
{
    if (!std::ifstream(path).good())
        vybench::failLoudly("missing " + path);
    const double unit = ifccheck::LengthUnitMetres(path);
    const double tolerance = 0.001 / unit;
    const double tinyVolume = ifccheck::kTinyVolumeCubicMetres / (unit * unit * unit);
    vybench::Pairs pairs;
    ifccheck::Side ours, theirs;
    const std::vector<std::function<void(int)>> sides{
        [&](int) {
            ours = ifccheck::RunOurs(path, kSegments, true);
            if (!ours.error.empty())
                vybench::failLoudly(ours.error);
        },
        [&](int) {
            theirs = ifccheck::RunWebIfc(ifccheck::DefaultPeer(), path, kSegments, 1);
            if (!theirs.error.empty())
                vybench::failLoudly(theirs.error);
        }};
    int round = 0, unused = 0;
    for (auto _ : state) {
        vybench::runInTurns(sides, round++, unused);
        const ifccheck::Comparison c = ifccheck::Compare(theirs, ours, 0.05, tolerance, tinyVolume);
        if (!c.ok())
            vybench::failLoudly(path + ": " + c.summary() + "\n" + c.report());
        pairs.add(ours.seconds, theirs.seconds);
    }
    pairs.report(state, "ours", "webifc");
    RatioLabel(state, pairs);
    state.counters["ours_products"] = double(ours.products.size());
    state.counters["ours_triangles"] = double(ours.triangles());
    state.counters["ours_peak_MiB"] = ours.peakMiB;
    state.counters["webifc_products"] = double(theirs.products.size());
    state.counters["webifc_triangles"] = double(theirs.triangles());
    state.counters["webifc_peak_MiB"] = theirs.peakMiB;
}

void BM_ManyWalls(benchmark::State& state)
{
    const int walls = envInt("ORV_IFC_BENCH_WALLS", 10000);
    const std::string path = "/tmp/orv_ifc_bench_walls_" + std::to_string(walls) + ".ifc";
    if (!vybench::cachedInput(
            path, [&](const std::string& part) { return ifcbench::WriteWalls(part, walls); }))
        vybench::failLoudly("cannot write the walls file " + path);
    compare(state, path);
}

void BM_LargeTin(benchmark::State& state)
{
    const int triangles = envInt("ORV_IFC_BENCH_TIN", 200000);
    const std::string path = "/tmp/orv_ifc_bench_tin_" + std::to_string(triangles) + ".ifc";
    if (!vybench::cachedInput(
            path, [&](const std::string& part) { return ifcbench::WriteTin(part, triangles); }))
        vybench::failLoudly("cannot write the network file " + path);
    compare(state, path);
}

// The written files and one benchmark per sample file, named by it.
const bool registered = [] {
    const int rounds = envInt("ORV_IFC_BENCH_ROUNDS", 3);
    auto settings = [rounds](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(rounds);
    };
    vybench::registerPaired("BM_ManyWalls", BM_ManyWalls, settings);
    vybench::registerPaired("BM_LargeTin", BM_LargeTin, settings);
    std::vector<std::string> files = {std::string(IFC_SAMPLE_DIR) + "/AC14-FZK-Haus.ifc"};
    for (const char* name :
         {"AC20-FZK-Haus.ifc", "duplex.ifc", "Office_A_20110811.ifc", "columns_and_beams.ifc",
          "tested_sample_project.ifc", "IfcOpenHouse_IFC4.ifc", "composite_profiles.ifc",
          "surface_curve_swept_solids.ifc", "Sample_entities.ifc", "road_ifc4x3.ifc"})
        files.push_back(IFC_SAMPLES_IN_TREE + "/" + name);
    for (const std::string& f : files)
        vybench::registerPaired(
            "BM_Sample/" + f.substr(f.rfind('/') + 1), [f](benchmark::State& s) { compare(s, f); },
            settings);
    return true;
}();

struct Run {
    double seconds = -1;
    size_t triangles = 0, meshes = 0;
    double peakMiB = 0;
};

// Ours: the engine opens the file and every product with a body is
// triangulated and split into its style parts (spaces and openings left
// out, as web-ifc leaves them out unless asked), without measuring the
// meshes.
Run runOurs(const std::string& path)
{
    const ifccheck::Side side = ifccheck::RunOurs(path, kSegments, true, false);
    if (!side.error.empty())
        vybench::failLoudly(side.error);
    Run run;
    run.seconds = side.seconds;
    run.triangles = side.triangles();
    run.meshes = side.products.size();
    run.peakMiB = side.peakMiB;
    return run;
}

bool peerAvailable()
{
    const Peer peer = DefaultPeer();
    return std::ifstream(peer.webIfcDir + "/web-ifc/package.json").good();
}

// The script prints one JSON line; only its first numbers are read.
Run runPeer(const std::string& path)
{
    Run run;
    const Peer peer = DefaultPeer();
    const std::string command = peer.node + " '" + peer.script + "' '" + path +
                                "' --json --webifc '" + peer.webIfcDir + "' 2>/dev/null";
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
    if (!vybench::cachedInput(
            path, [&](const std::string& part) { return ifcbench::WriteTin(part, triangles); })) {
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
        RatioLabel(state, pairs);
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
    if (!vybench::cachedInput(
            path, [&](const std::string& part) { return ifcbench::WriteWalls(part, walls); })) {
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
        RatioLabel(state, pairs);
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

VY_PAIRED_BENCHMARK(BM_TinSweep, ->Apply(TinSweepSizes)
                                     ->Unit(benchmark::kMillisecond)
                                     ->UseRealTime()
                                     ->Iterations(1));
VY_PAIRED_BENCHMARK(BM_WallsMemory, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1));
BENCHMARK(BM_OursInFreshProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
