// Constrained Delaunay triangulation by the mesh engine against CGAL's
// Constrained_Delaunay_triangulation_2 (exact predicates) on the same input,
// in one run (processor time of the one thread each uses): 10^6 random points, and 10^5 points with
// 10^4 constraint segments that cross one another. "ratio" is engine time over CGAL time,
// "mem_ratio" the ratio of the rises of the peak resident size during each
// step. Two engine figures are given. The triangulation itself ("core",
// plan vertex-index triples) is set against CGAL over plan points
// ("cgal2d"). The whole run into the engine's mesh store ("store": merging
// near points, the linked vertex, edge and triangle records and their sets,
// the vertices keeping their heights) is set against CGAL over the same
// points with their heights (Projection_traits_xy_3), which also keeps the
// heights and a linked face and vertex structure. The store makes its
// triangle octree for later queries when first asked for it: that step is
// timed on its own ("store_octree_s", "store_indexed_ratio" with it).
// "store_records_MiB" is what the vertex, edge and triangle records of the
// result take by themselves, the floor under "store_MiB". "floor" is the
// least a run into the store's records can cost: CGAL's triangulation of
// the same points with their heights, then the store's vertex, edge and
// triangle records (the store's own record types, each in one block of the
// right size, backed at once) filled from it in one pass over its vertices
// and one over its faces, the ends of each edge in the store's tolerant
// order, each vertex's triangle set filled; it leaves out what the store
// does beyond that (merging near points, the vertex and triangle orders), so
// it lies below what the store must do. "floor_ratio" is floor over CGAL,
// "store_floor_ratio" store over floor, "floor_fill_s" the filling alone.
// The random points come in rows, as a survey file lists them, and
// shuffled ("shuffled:0", "shuffled:1"). The store, CGAL and the floor run
// once per repetition, taking turns going first; the "*_s" figures are each
// side's fastest run and "store_ratio", "floor_ratio" and
// "store_floor_ratio" their ratios, while "<ratio>_min" (of the best times)
// and "<ratio>_median" (of the repetitions' ratios) give both over the
// repetitions. The results are checked in every repetition, and the program
// fails when they differ: the store's Euler characteristic, its triangle
// count against CGAL's (each merged point takes two triangles), and a sample
// of the store's triangles must be faces of CGAL's triangulation. A smoke
// run (--benchmark_min_time given) uses 10^4 points and 10^3 constraints.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include "StoreFloor.h"
#include "StrandelTesting.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Projection_traits_xy_3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P2 = K::Point_2;
using CDT =
    CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;
using KH = CGAL::Projection_traits_xy_3<K>;
using P3 = KH::Point_2;
using CDTH =
    CGAL::Constrained_Delaunay_triangulation_2<KH, CGAL::Default, CGAL::Exact_predicates_tag>;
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

// Times a step up to its call of stop(); what follows (checks) is not
// counted.
class Meter {
public:
    explicit Meter(Step& s) : m_step(s)
    {
        resetPeak();
        m_base = statusMiB("VmRSS:");
        m_t0 = std::chrono::steady_clock::now();
        m_c0 = cpuSeconds();
    }
    void stop(size_t triangles)
    {
        m_step.seconds = cpuSeconds() - m_c0;
        m_step.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_t0).count();
        m_step.peakRiseMiB = std::max(statusMiB("VmHWM:"), statusMiB("VmRSS:")) - m_base;
        m_step.triangles = triangles;
    }

private:
    Step& m_step;
    double m_base = 0.0;
    double m_c0 = 0.0;
    std::chrono::steady_clock::time_point m_t0;
};

template <class F> Step measure(F&& run)
{
    Step s;
    Meter meter(s);
    run(meter);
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

// The points as CGAL points with their heights.
std::vector<P3> withHeights(const std::vector<CGeoPoint3d>& pts)
{
    std::vector<P3> in;
    in.reserve(pts.size());
    for (const CGeoPoint3d& p : pts)
        in.emplace_back(p.x, p.y, p.z);
    return in;
}

// The faster of two runs of one side.
void keepFaster(Step& best, const Step& s)
{
    if (best.seconds <= 0.0 || s.seconds < best.seconds)
        best = s;
}

void report(benchmark::State& state, const Step& core, const Step& cgal2d, const Step& store,
            const Step& cgal)
{
    state.counters["core_s"] = core.seconds;
    state.counters["cgal2d_s"] = cgal2d.seconds;
    state.counters["store_s"] = store.seconds;
    state.counters["cgal_s"] = cgal.seconds;
    state.counters["store_wall_s"] = store.wallSeconds;
    state.counters["cgal_wall_s"] = cgal.wallSeconds;
    state.counters["core_ratio"] = core.seconds / cgal2d.seconds;
    state.counters["store_ratio"] = store.seconds / cgal.seconds;
    state.counters["core_MiB"] = core.peakRiseMiB;
    state.counters["cgal2d_MiB"] = cgal2d.peakRiseMiB;
    state.counters["store_MiB"] = store.peakRiseMiB;
    state.counters["cgal_MiB"] = cgal.peakRiseMiB;
    state.counters["core_mem_ratio"] = core.peakRiseMiB / std::max(cgal2d.peakRiseMiB, 1e-3);
    state.counters["store_mem_ratio"] = store.peakRiseMiB / std::max(cgal.peakRiseMiB, 1e-3);
    state.counters["triangles"] = static_cast<double>(store.triangles);
    state.counters["cgal_triangles"] = static_cast<double>(cgal.triangles);
}

// The store's counts: Euler characteristic V - E + T = 1 of a triangulated
// disc, and 2 V - B - 2 triangles for B border edges.
bool storeCountsHold(benchmark::State& state, const strandeltest::TriangulatedStore& run)
{
    const long v = static_cast<long>(run.vertices()), e = static_cast<long>(run.edges()),
               t = static_cast<long>(run.triangles()), b = static_cast<long>(run.borderEdges());
    state.counters["store_vertices"] = static_cast<double>(v);
    state.counters["store_records_MiB"] = run.recordsMiB();
    if (v - e + t != 1 || t != 2 * v - b - 2) {
        state.SkipWithError("the store is not a triangulated disc");
        return false;
    }
    return true;
}

// The store's sampled triangles that are no face of CGAL's triangulation.
size_t missingFaces(const CDTH& cdt, const std::vector<std::array<CGeoPoint3d, 3>>& sample)
{
    size_t missing = 0;
    for (const auto& tri : sample) {
        CDTH::Vertex_handle v[3];
        bool found = true;
        for (int i = 0; i < 3 && found; ++i) {
            CDTH::Locate_type lt;
            int li = 0;
            const CDTH::Face_handle f = cdt.locate(P3(tri[i].x, tri[i].y, tri[i].z), lt, li);
            found = lt == CDTH::VERTEX;
            if (found)
                v[i] = f->vertex(li);
        }
        if (!found || !cdt.is_face(v[0], v[1], v[2]))
            ++missing;
    }
    return missing;
}

// The points as a survey file lists them: in rows of about a metre along y,
// each row from west to east.
std::vector<CGeoPoint3d> inRows(std::vector<CGeoPoint3d> pts)
{
    std::sort(pts.begin(), pts.end(), [](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        const double ra = std::floor(a.y), rb = std::floor(b.y);
        return ra != rb ? ra < rb : a.x < b.x;
    });
    return pts;
}

// Argument 0: the random points in rows, as a file gives them; 1: the same
// points shuffled.
void BM_RandomPointsEngineOverCgal(benchmark::State& state)
{
    const std::vector<CGeoPoint3d> random = randomPoints(gPoints, 11);
    const std::vector<CGeoPoint3d> pts = state.range(0) == 0 ? inRows(random) : random;
    Step core, cgal2d, store, cgal, floor;
    double fillSeconds = 0.0;
    vybench::Pairs storeOverCgal, storeOverFloor, floorOverCgal;
    int rep = 0;
    for (auto _ : state) {
        core = measure([&](Meter& m) { m.stop(strandeltest::coreTriangles(pts)); });
        cgal2d = measure([&](Meter& m) {
            std::vector<P2> in;
            in.reserve(pts.size());
            for (const CGeoPoint3d& p : pts)
                in.emplace_back(p.x, p.y);
            CDT cdt;
            cdt.insert(in.begin(), in.end());
            m.stop(static_cast<size_t>(cdt.number_of_faces()));
        });
        std::vector<std::array<CGeoPoint3d, 3>> sample;
        size_t storeVertices = 0, missing = 0, cgalVertices = 0;
        double storeRun = 0.0, cgalRun = 0.0, floorRun = 0.0;
        bool ok = true;
        auto runStore = [&](int) {
            auto run = std::make_unique<strandeltest::TriangulatedStore>();
            const Step s = measure([&](Meter& m) {
                run->triangulate(pts, {}, false, 0.01);
                m.stop(run->triangles());
            });
            const Step octree = measure([&](Meter& m) {
                if (!run->makeTriangleIndex())
                    state.SkipWithError("no triangle octree");
                m.stop(0);
            });
            if (!storeCountsHold(state, *run)) {
                ok = false;
                return;
            }
            if (store.seconds <= 0.0 || s.seconds < store.seconds) {
                state.counters["store_octree_s"] = octree.seconds;
                state.counters["store_octree_MiB"] = octree.peakRiseMiB;
            }
            keepFaster(store, s);
            storeRun = s.seconds;
            storeVertices = run->vertices();
            sample = run->sampleTriangles(1000);
        };
        // CGAL's triangulation is kept until the store's sample is set
        // against it, whichever side ran first.
        std::unique_ptr<CDTH> peer;
        auto runCgal = [&](int) {
            const Step s = measure([&](Meter& m) {
                const std::vector<P3> in = withHeights(pts);
                auto cdt = std::make_unique<CDTH>();
                cdt->insert(in.begin(), in.end());
                m.stop(static_cast<size_t>(cdt->number_of_faces()));
                cgalVertices = cdt->number_of_vertices();
                peer = std::move(cdt);
            });
            keepFaster(cgal, s);
            cgalRun = s.seconds;
        };
        auto runFloor = [&](int) {
            strandeltest::StoreFloor records;
            bool filled = false;
            double fill = 0.0;
            const Step s = measure([&](Meter& m) {
                double c0 = 0.0;
                filled = records.run(pts, [&] { c0 = cpuSeconds(); });
                fill = cpuSeconds() - c0;
                m.stop(records.triangles());
                records.dropTriangulation();
            });
            if (!filled || !records.linksHold() ||
                records.edges() != records.vertices() + s.triangles - 1) {
                state.SkipWithError("the floor's records are not linked as the store's");
                ok = false;
                return;
            }
            if (floor.seconds <= 0.0 || s.seconds < floor.seconds)
                fillSeconds = fill;
            keepFaster(floor, s);
            floorRun = s.seconds;
        };
        // The three sides take turns going first.
        const std::vector<std::function<void(int)>> sides = {runStore, runCgal, runFloor};
        int unused = 0;
        vybench::runInTurns(sides, rep++, unused);
        if (!ok)
            return;
        storeOverCgal.add(storeRun, cgalRun);
        storeOverFloor.add(storeRun, floorRun);
        floorOverCgal.add(floorRun, cgalRun);
        missing = missingFaces(*peer, sample);
        peer.reset();
        state.counters["sample_missing"] = static_cast<double>(missing);
        // Each point merged into another takes two triangles less; the hulls
        // may differ by a point or two.
        const long fewer = static_cast<long>(cgal.triangles) - static_cast<long>(store.triangles);
        const long merged = static_cast<long>(cgalVertices) - static_cast<long>(storeVertices);
        if (std::labs(fewer - 2 * merged) > 4)
            vybench::failLoudly("the store's triangle count differs from CGAL's");
        if (floor.triangles != cgal.triangles)
            vybench::failLoudly("the floor's triangle count differs from CGAL's");
        // A merged point changes the triangles around it: a few sampled
        // triangles may lie there.
        if (missing * 100 > sample.size())
            vybench::failLoudly("sampled triangles of the store are not CGAL's");
    }
    report(state, core, cgal2d, store, cgal);
    state.counters["store_indexed_ratio"] =
        (store.seconds + state.counters["store_octree_s"]) / cgal.seconds;
    state.counters["floor_s"] = floor.seconds;
    state.counters["floor_fill_s"] = fillSeconds;
    state.counters["floor_MiB"] = floor.peakRiseMiB;
    state.counters["floor_ratio"] = floor.seconds / cgal.seconds;
    state.counters["store_floor_ratio"] = store.seconds / floor.seconds;
    // Per repetition: the ratio of the best times and the median of the
    // repetitions' ratios.
    const std::pair<const char*, const vybench::Pairs*> perRepetition[] = {
        {"store_ratio", &storeOverCgal},
        {"store_floor_ratio", &storeOverFloor},
        {"floor_ratio", &floorOverCgal}};
    for (const auto& r : perRepetition) {
        state.counters[std::string(r.first) + "_min"] = r.second->ratioMin();
        state.counters[std::string(r.first) + "_median"] = r.second->ratioMedian();
    }
}

void BM_CrossingConstraintsEngineOverCgal(benchmark::State& state)
{
    const std::vector<CGeoPoint3d> pts = randomPoints(gConstrainedPoints, 12);
    const std::vector<CGeoPolyline3d> lines = crossingSegments(gConstraints, 13);
    Step store, cgal;
    for (auto _ : state) {
        // The engine's core has no crossing search of its own (the
        // triangulator splits crossings before it runs): only the store is
        // set against CGAL here.
        {
            auto run = std::make_unique<strandeltest::TriangulatedStore>();
            store = measure([&](Meter& m) {
                run->triangulate(pts, lines, true, 0.01);
                m.stop(run->triangles());
            });
            state.counters["crossings"] = static_cast<double>(run->crossingPoints());
            state.counters["lost"] = static_cast<double>(run->lostConstraints());
            if (!storeCountsHold(state, *run))
                return;
        }
        // Plan points on CGAL's side. Its crossing points come from the
        // inexact kernel's constructions, after which nearly collinear pieces
        // may cross again: see "cgal_vertices" beside "store_vertices" (with
        // heights, Projection_traits_xy_3, the splitting is worse still).
        cgal = measure([&](Meter& m) {
            std::vector<P2> in;
            in.reserve(pts.size());
            for (const CGeoPoint3d& p : pts)
                in.emplace_back(p.x, p.y);
            CDT cdt;
            cdt.insert(in.begin(), in.end());
            for (const CGeoPolyline3d& l : lines) {
                const CGeoPoint3d &a = l.controlPoints()[0], &b = l.controlPoints()[1];
                cdt.insert_constraint(P2(a.x, a.y), P2(b.x, b.y));
            }
            m.stop(static_cast<size_t>(cdt.number_of_faces()));
            state.counters["cgal_vertices"] = static_cast<double>(cdt.number_of_vertices());
        });
    }
    report(state, store, cgal, store, cgal);
}

VY_PAIRED_BENCHMARK(BM_RandomPointsEngineOverCgal, ->ArgName("shuffled")
                                                       ->Arg(0)
                                                       ->Arg(1)
                                                       ->Unit(benchmark::kSecond)
                                                       ->Iterations(5));
VY_PAIRED_BENCHMARK(
    BM_CrossingConstraintsEngineOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));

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
