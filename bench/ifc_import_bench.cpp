// Opening an IFC file and triangulating every product with its styles, ours
// against web-ifc (OpenModel and StreamAllMeshes under Node.js, its own
// timing of those two calls), taken in turns in one run on the sample house
// and on written files of many extruded walls and one large triangulated
// network. The triangle counts of both sides must agree within 5 %. The
// peer runs when WEBIFC_DIR names web-ifc's node_modules folder and node is
// installed; ours runs alone otherwise.
// ORV_IFC_BENCH_WALLS (10000) and ORV_IFC_BENCH_TIN (200000) size the
// written files.
#include "IfcEngine.h"
#include "IfcFixtures.h"
#include "IfcStyles.h"
#include "bench_pairs.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

} // namespace

VY_PAIRED_BENCHMARK(BM_SampleHouse, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3));
VY_PAIRED_BENCHMARK(BM_ManyWalls, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3));
VY_PAIRED_BENCHMARK(BM_LargeTin, ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3));
