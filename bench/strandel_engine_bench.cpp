// Constrained Delaunay triangulation by the mesh engine against CGAL's
// Constrained_Delaunay_triangulation_2 (exact predicates) on the same input,
// in one run (processor time of the one thread each uses): 10^6 random points, and 10^5 points with
// 10^4 constraint segments that cross one another. "ratio" is engine time over CGAL time,
// "mem_ratio" the ratio of the rises of the peak resident size during each
// step. Two engine figures are given: the triangulation itself ("core",
// vertex-index triples) and the whole run into the engine's mesh store
// ("store", which also builds the linked records, the sets and the triangle
// octree that later mesh operations use; "store_octree_s" is the octree's
// part; "store_records_MiB" is what the vertex, edge and triangle records of
// the result take by themselves, the floor under "store_MiB"). A smoke run
// (--benchmark_min_time given) uses 10^4 points and 10^3 constraints.
#include <benchmark/benchmark.h>

#include "StrandelTesting.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P2 = K::Point_2;
using CDT =
    CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

size_t gPoints = 1000000;
size_t gConstrainedPoints = 100000;
size_t gConstraints = 10000;

void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

double statusMiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::stod(line.substr(n)) / 1024.0;
    return 0.0;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Each step runs on one thread: its processor time is the figure compared
// (wall time on a shared machine also counts other processes' load).
struct Step {
    double seconds = 0.0;
    double wallSeconds = 0.0;
    double peakRiseMiB = 0.0;
    size_t triangles = 0;
};

template <class F> Step measure(F&& run)
{
    resetPeak();
    const double base = statusMiB("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuSeconds();
    Step s;
    s.triangles = run();
    s.seconds = cpuSeconds() - c0;
    s.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    s.peakRiseMiB = std::max(statusMiB("VmHWM:"), statusMiB("VmRSS:")) - base;
    return s;
}

std::vector<CGeoPoint3d> randomPoints(size_t n, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<CGeoPoint3d> pts(n);
    for (CGeoPoint3d& p : pts)
        p = CGeoPoint3d(5e5 + u(rng), 3e6 + u(rng), u(rng) * 0.1);
    return pts;
}

std::vector<CGeoPolyline3d> crossingSegments(size_t n, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1000.0), d(-30.0, 30.0);
    std::vector<CGeoPolyline3d> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = 5e5 + u(rng), y = 3e6 + u(rng);
        out.push_back(CGeoPolyline3d({{x, y, 0}, {x + d(rng), y + d(rng), 0}}));
    }
    return out;
}

void report(benchmark::State& state, const Step& core, const Step& store, const Step& cgal)
{
    state.counters["core_s"] = core.seconds;
    state.counters["store_s"] = store.seconds;
    state.counters["cgal_s"] = cgal.seconds;
    state.counters["store_wall_s"] = store.wallSeconds;
    state.counters["cgal_wall_s"] = cgal.wallSeconds;
    state.counters["core_ratio"] = core.seconds / cgal.seconds;
    state.counters["store_ratio"] = store.seconds / cgal.seconds;
    state.counters["core_MiB"] = core.peakRiseMiB;
    state.counters["store_MiB"] = store.peakRiseMiB;
    state.counters["cgal_MiB"] = cgal.peakRiseMiB;
    state.counters["core_mem_ratio"] = core.peakRiseMiB / std::max(cgal.peakRiseMiB, 1e-3);
    state.counters["store_mem_ratio"] = store.peakRiseMiB / std::max(cgal.peakRiseMiB, 1e-3);
    state.counters["triangles"] = static_cast<double>(store.triangles);
    state.counters["cgal_triangles"] = static_cast<double>(cgal.triangles);
}

void BM_RandomPointsEngineOverCgal(benchmark::State& state)
{
    const std::vector<CGeoPoint3d> pts = randomPoints(gPoints, 11);
    Step core, store, cgal;
    for (auto _ : state) {
        core = measure([&] { return strandeltest::coreTriangles(pts); });
        double indexSeconds = 0.0;
        store = measure([&] {
            // The store makes its triangle octree when first asked for it.
            const strandeltest::StoreTriangulation run =
                strandeltest::triangulateIntoStore(pts, {}, false, 0.01, true);
            if (!run.indexed)
                state.SkipWithError("no triangle octree");
            indexSeconds = run.indexSeconds;
            state.counters["store_records_MiB"] = run.recordsMiB;
            return run.triangles;
        });
        state.counters["store_octree_s"] = indexSeconds;
        cgal = measure([&] {
            std::vector<P2> in;
            in.reserve(pts.size());
            for (const CGeoPoint3d& p : pts)
                in.emplace_back(p.x, p.y);
            CDT cdt;
            cdt.insert(in.begin(), in.end());
            return static_cast<size_t>(cdt.number_of_faces());
        });
    }
    report(state, core, store, cgal);
}

void BM_CrossingConstraintsEngineOverCgal(benchmark::State& state)
{
    const std::vector<CGeoPoint3d> pts = randomPoints(gConstrainedPoints, 12);
    const std::vector<CGeoPolyline3d> lines = crossingSegments(gConstraints, 13);
    Step core, store, cgal;
    for (auto _ : state) {
        // The engine's core has no crossing search of its own (the
        // triangulator splits crossings before it runs): core = store here.
        store = measure([&] {
            const strandeltest::StoreTriangulation run =
                strandeltest::triangulateIntoStore(pts, lines, true, 0.01, false);
            state.counters["crossings"] = static_cast<double>(run.crossingPoints);
            state.counters["lost"] = static_cast<double>(run.lostConstraints);
            state.counters["store_records_MiB"] = run.recordsMiB;
            return run.triangles;
        });
        core = store;
        cgal = measure([&] {
            std::vector<P2> in;
            in.reserve(pts.size());
            for (const CGeoPoint3d& p : pts)
                in.emplace_back(p.x, p.y);
            CDT cdt;
            cdt.insert(in.begin(), in.end());
            for (const CGeoPolyline3d& l : lines)
                cdt.insert_constraint(P2(l.controlPoints()[0].x, l.controlPoints()[0].y),
                                      P2(l.controlPoints()[1].x, l.controlPoints()[1].y));
            return static_cast<size_t>(cdt.number_of_faces());
        });
    }
    report(state, core, store, cgal);
}

BENCHMARK(BM_RandomPointsEngineOverCgal)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CrossingConstraintsEngineOverCgal)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gPoints = 10000;
            gConstrainedPoints = 10000;
            gConstraints = 1000;
        }
    if (const char* n = std::getenv("VY_ENGINE_BENCH_POINTS"))
        gPoints = static_cast<size_t>(std::atol(n));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
