// Opening and triangulating IFC files, ours against web-ifc (OpenModel and
// StreamAllMeshes under Node.js, its own timing of those two calls), taken
// in turns in one run: written files of many extruded walls and of one
// large triangulated network, the public sample files kept with the tests
// and the IFC2X3 house of Debian's assimp-testmodels. Both sides mesh every
// product with the same circle segments; the run fails when web-ifc cannot
// run or the two differ beyond the tolerances (products with geometry the
// same, triangles per product class within 5 %, every product's box within
// 1 mm), so an import that gets faster by skipping work shows as a failure.
// ORV_IFC_BENCH_WALLS (10000) and ORV_IFC_BENCH_TIN (200000) size the
// written files, ORV_IFC_BENCH_ROUNDS (3) sets the rounds per file.
#include "IfcCrossCheck.h"
#include "IfcFixtures.h"
#include "bench_pairs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kSegments = 36;

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

void compare(benchmark::State& state, const std::string& path)
{
    if (!std::ifstream(path).good())
        vybench::failLoudly("missing " + path);
    const double tolerance = 0.001 / ifccheck::LengthUnitMetres(path);
    vybench::Pairs pairs;
    ifccheck::Side ours, theirs;
    for (auto _ : state) {
        ours = ifccheck::RunOurs(path, kSegments, true);
        if (!ours.error.empty())
            vybench::failLoudly(ours.error);
        theirs = ifccheck::RunWebIfc(ifccheck::DefaultPeer(), path, kSegments);
        if (!theirs.error.empty())
            vybench::failLoudly(theirs.error);
        const ifccheck::Comparison c = ifccheck::Compare(theirs, ours, 0.05, tolerance);
        if (!c.ok())
            vybench::failLoudly(path + ": " + c.summary() + "\n" + c.report());
        pairs.add(ours.seconds, theirs.seconds);
    }
    pairs.report(state, "ours", "webifc");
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
    if (!std::ifstream(path).good() && !ifcbench::WriteWalls(path, walls))
        vybench::failLoudly("cannot write the walls file " + path);
    compare(state, path);
}

void BM_LargeTin(benchmark::State& state)
{
    const int triangles = envInt("ORV_IFC_BENCH_TIN", 200000);
    const std::string path = "/tmp/orv_ifc_bench_tin_" + std::to_string(triangles) + ".ifc";
    if (!std::ifstream(path).good() && !ifcbench::WriteTin(path, triangles))
        vybench::failLoudly("cannot write the network file " + path);
    compare(state, path);
}

// One benchmark per sample file, named by it.
const bool registered = [] {
    const int rounds = envInt("ORV_IFC_BENCH_ROUNDS", 3);
    benchmark::RegisterBenchmark("BM_ManyWalls", BM_ManyWalls)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(rounds);
    benchmark::RegisterBenchmark("BM_LargeTin", BM_LargeTin)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(rounds);
    std::vector<std::string> files = {std::string(IFC_SAMPLE_DIR) + "/AC14-FZK-Haus.ifc"};
    for (const char* name :
         {"AC20-FZK-Haus.ifc", "duplex.ifc", "Office_A_20110811.ifc", "columns_and_beams.ifc",
          "tested_sample_project.ifc", "IfcOpenHouse_IFC4.ifc", "composite_profiles.ifc",
          "surface_curve_swept_solids.ifc", "Sample_entities.ifc", "road_ifc4x3.ifc"})
        files.push_back(std::string(IFC_SAMPLES_IN_TREE "/") + name);
    for (const std::string& f : files) {
        const std::string name = "BM_Sample/" + f.substr(f.rfind('/') + 1);
        benchmark::RegisterBenchmark(name.c_str(), [f](benchmark::State& s) { compare(s, f); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(rounds);
    }
    return true;
}();

} // namespace
