// Solid booleans of the mesh engine (the kernel's solids with the engine
// selected: input checks, cut, sorting, assembly, result written back)
// against CGAL's corefine_and_compute_union, _intersection and _difference
// on the same two closed meshes, in one run (CGAL's copies are made before
// its clock starts):
// two offset icospheres and two layered boxes of about 3 x 10^5 triangles
// each, and icospheres of about 10^5 triangles for the cost per triangle
// (10^6 with VY_BOOLEAN_BENCH_LARGE set). Each result's volume is compared
// with CGAL's ("volume_rel_diff"). The intersection lines are timed against
// CGAL's surface_intersection, with their lengths compared. "ratio" is
// engine over CGAL time, "mem_ratio" the ratio of the rises of the peak
// resident size. A smoke run (--benchmark_min_time given) uses meshes of a
// few thousand triangles.
//
// The booleans have three more sides, the floors: CGAL's corefinement plus the
// checks the kernel makes around an engine boolean, done the plainest way on
// CGAL's own meshes. The result written back into the kernel's mesh is
// self-checked (crossing faces, closedness and outward facing of a solid):
// that alone is the floor ("floor_*"). The check's answer becomes the
// result's validity flag ("*_valid") and does not fail the boolean. The
// guarded floor ("guard_*") also tests the operands for crossing faces and
// closedness, the refusal the engine's bridge adds before it cuts. The
// engine searches for crossing faces on the machine's threads (up to 8), so
// a third floor ("tguard_*") makes the guarded floor's crossing searches,
// the operands' and the result's, on as many threads
// (cgal_threads_check.h); CGAL's corefinement itself runs on one thread.
// The engine cuts two of its own mesh stores, records that point at each
// other in ordered sets, and writes its result back into the kernel's mesh,
// which checks it. A fourth floor ("stores_*") is the engine with CGAL's
// cut in place of its own: the operands refused and loaded into those
// stores the engine's way, CGAL's corefinement while the stores are held,
// its result written back into a kernel solid with the kernel's check. What
// the engine does around its cut alone, the same with no cut at all (the
// stores loaded and released, a ready result written back), is timed on
// its own ("uncut_*").
// "floor_ratio" is floor over CGAL time, "engine_over_floor" engine over the
// floor (likewise for the other floors and for memory). Times are processor
// time summed over all threads ("*_s", "ratio"); the same in elapsed time
// are "*_wall_s", "wall_ratio", "*_wall_ratio" and "engine_wall_over_*".
// The six sides take turns going first, one order per run of a benchmark;
// the floors' volumes must equal CGAL's and the guarded floors' operands
// must pass their test, else the run fails. Two steps of the engine side are timed again on their
// own: the operands' crossing-face test ("engine_input_check_s") and the
// self-check of the written-back result ("engine_result_check_s").
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include "CGeoMeshTrangular3d.h"
#include "StrandelTesting.h"
#include "cgal_threads_check.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <list>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using strandeltest::TestMesh;
using Vask::CGeoPoint3d;

int gSphereLevel = 7; // 327,680 triangles a sphere
int gSmallLevel = 6;  // 81,920
int gBoxCells = 160;  // 12 x 160^2 = 307,200 triangles a box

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

struct Step {
    double seconds = 0.0; // processor time, summed over threads
    double wall = 0.0;    // elapsed time
    double peakRiseMiB = 0.0;
    double value = 0.0; // the result's volume or length
    bool ok = false;
};

template <class F> Step measure(F&& run)
{
    resetPeak();
    const double base = statusMiB("VmRSS:");
    const double c0 = cpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    Step s;
    s.ok = run(s.value);
    s.seconds = cpuSeconds() - c0;
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    s.peakRiseMiB = std::max(statusMiB("VmHWM:"), statusMiB("VmRSS:")) - base;
    return s;
}

double volumeOf(const Vask::CGeoMeshTrangular3d& mesh)
{
    Vask::CGeoTriangleTopology topo;
    mesh.get(topo);
    const std::vector<CGeoPoint3d>& p = topo.points();
    if (p.empty())
        return 0.0;
    const CGeoPoint3d o = p[0];
    double v = 0.0;
    for (const std::vector<int>& t : topo.indexs()) {
        const Vask::CGeoVector3d a = p[t[0]] - o, b = p[t[1]] - o, c = p[t[2]] - o;
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
             a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6.0;
}

void report(benchmark::State& state, const Step& engine, const Step& cgal, size_t triangles)
{
    state.counters["engine_s"] = engine.seconds;
    state.counters["cgal_s"] = cgal.seconds;
    state.counters["ratio"] = engine.seconds / std::max(cgal.seconds, 1e-9);
    state.counters["engine_wall_s"] = engine.wall;
    state.counters["cgal_wall_s"] = cgal.wall;
    state.counters["wall_ratio"] = engine.wall / std::max(cgal.wall, 1e-9);
    state.counters["engine_MiB"] = engine.peakRiseMiB;
    state.counters["cgal_MiB"] = cgal.peakRiseMiB;
    state.counters["mem_ratio"] = engine.peakRiseMiB / std::max(cgal.peakRiseMiB, 1e-3);
    state.counters["engine_us_per_tri"] = 1e6 * engine.seconds / static_cast<double>(triangles);
    state.counters["cgal_us_per_tri"] = 1e6 * cgal.seconds / static_cast<double>(triangles);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["engine_ok"] = engine.ok ? 1 : 0;
    state.counters["value_rel_diff"] =
        std::fabs(engine.value - cgal.value) / std::max(std::fabs(cgal.value), 1e-300);
}

void reportFloor(benchmark::State& state, const char* name, const Step& engine, const Step& cgal,
                 const Step& side)
{
    const std::string n(name);
    state.counters[n + "_s"] = side.seconds;
    state.counters[n + "_MiB"] = side.peakRiseMiB;
    state.counters[n + "_ratio"] = side.seconds / std::max(cgal.seconds, 1e-9);
    state.counters[n + "_mem_ratio"] = side.peakRiseMiB / std::max(cgal.peakRiseMiB, 1e-3);
    state.counters["engine_over_" + n] = engine.seconds / std::max(side.seconds, 1e-9);
    state.counters["engine_mem_over_" + n] = engine.peakRiseMiB / std::max(side.peakRiseMiB, 1e-3);
    state.counters[n + "_wall_s"] = side.wall;
    state.counters[n + "_wall_ratio"] = side.wall / std::max(cgal.wall, 1e-9);
    state.counters["engine_wall_over_" + n] = engine.wall / std::max(side.wall, 1e-9);
}

// The check of a boolean's result as it is written back into a solid mesh:
// no crossing faces, closed, facing outwards.
bool resultIsSoundSolid(const Mesh& m)
{
    return !PMP::does_self_intersect(m) && CGAL::is_closed(m) && PMP::is_outward_oriented(m);
}

// The refusal of an operand before the cut: closed and without crossing faces.
bool operandIsSoundSolid(const Mesh& m)
{
    return CGAL::is_closed(m) && !PMP::does_self_intersect(m);
}

// The same refusal with the crossing search on as many threads as the
// engine's own.
bool operandIsSoundSolidOnThreads(const Mesh& m)
{
    return CGAL::is_closed(m) &&
           cgalthreads::crossingFree(m, cgalthreads::partsFor(m.number_of_faces()));
}

bool cgalBoolean(Mesh& x, Mesh& y, Mesh& out, int op)
{
    return op == 0   ? PMP::corefine_and_compute_union(x, y, out)
           : op == 1 ? PMP::corefine_and_compute_intersection(x, y, out)
                     : PMP::corefine_and_compute_difference(x, y, out);
}

double volumeOf(const Mesh& m)
{
    return m.number_of_faces() ? CGAL::to_double(PMP::volume(m)) : 0.0;
}

// A CGAL mesh as the points and corner triples the kernel's mesh is filled
// from.
void kernelLists(const Mesh& m, std::vector<CGeoPoint3d>& points,
                 std::vector<std::array<int32_t, 3>>& triples)
{
    points.clear();
    triples.clear();
    points.reserve(m.number_of_vertices());
    for (Mesh::Vertex_index v : m.vertices()) {
        const K::Point_3& p = m.point(v);
        points.emplace_back(p.x(), p.y(), p.z());
    }
    triples.reserve(m.number_of_faces());
    for (Mesh::Face_index f : m.faces()) {
        std::array<int32_t, 3>& t = triples.emplace_back();
        int k = 0;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m))
            if (k < 3)
                t[k++] = static_cast<int32_t>(v.idx());
    }
}

// A CGAL result written back into a kernel solid, checked the kernel's way.
bool writtenBackValid(const Mesh& m)
{
    std::vector<CGeoPoint3d> points;
    std::vector<std::array<int32_t, 3>> triples;
    kernelLists(m, points, triples);
    Vask::CGeoMeshTinSolid3d solid;
    return solid.set(std::move(points), std::move(triples), true) && solid.isValid();
}

// op: 0 union, 1 intersection, 2 difference.
void runBoolean(benchmark::State& state, const TestMesh& a, const TestMesh& b, int op)
{
    const Vask::CGeoMeshTinSolid3d ma(a.topology(), true), mb(b.topology(), true);
    const Mesh ca = strandeltest::cgalMeshOf<Mesh>(a), cb = strandeltest::cgalMeshOf<Mesh>(b);
    // One order of the sides per run, turning from run to run.
    static int turn = 0;
    const int first = turn++ % 6;
    Step engine, cgal, floorStep, guarded, threaded, stored;
    bool engineValid = false, floorValid = false, guardValid = false, threadedValid = false,
         storedValid = false;
    // CGAL's result as the kernel's lists, taken off the clock, for the
    // engine's steps around a cut timed below.
    std::vector<CGeoPoint3d> resultPoints;
    std::vector<std::array<int32_t, 3>> resultTriples;
    for (auto _ : state) {
        for (int k = 0; k < 6; ++k) {
            const int side = (first + k) % 6;
            if (side == 0) {
                Vask::CGeoMeshTinSolid3d work(ma);
                engine = measure([&](double& v) {
                    const bool ok = strandeltest::engineSolidBoolean(work, mb, op);
                    v = ok ? volumeOf(work) : 0.0;
                    return ok;
                });
                engineValid = work.isValid();
                continue;
            }
            Mesh x = ca, y = cb, out;
            strandeltest::SolidOperandStores stores;
            Step& step = side == 1   ? cgal
                         : side == 2 ? floorStep
                         : side == 3 ? guarded
                         : side == 4 ? threaded
                                     : stored;
            bool& valid = side == 2   ? floorValid
                          : side == 3 ? guardValid
                          : side == 4 ? threadedValid
                                      : storedValid;
            step = measure([&](double& v) {
                if (side == 3 && (!operandIsSoundSolid(x) || !operandIsSoundSolid(y)))
                    return false;
                if (side == 4 &&
                    (!operandIsSoundSolidOnThreads(x) || !operandIsSoundSolidOnThreads(y)))
                    return false;
                if (side == 5 && !stores.load(ma, mb))
                    return false;
                const bool ok = cgalBoolean(x, y, out, op);
                // The check's answer becomes the mesh's validity flag; it
                // does not undo the boolean.
                if (ok && side == 5)
                    valid = writtenBackValid(out);
                else if (ok && side == 4)
                    valid = cgalthreads::checkedOnThreads(
                        out, cgalthreads::partsFor(out.number_of_faces()), true);
                else if (ok && side != 1)
                    valid = resultIsSoundSolid(out);
                v = ok ? volumeOf(out) : 0.0;
                stores.clear();
                return ok;
            });
            if (side == 1 && step.ok)
                kernelLists(out, resultPoints, resultTriples);
        }
    }
    if (!engine.ok)
        state.SkipWithError("the engine refused the boolean");
    else if (!cgal.ok || !floorStep.ok || !guarded.ok || !threaded.ok || !stored.ok)
        state.SkipWithError("CGAL refused the boolean or an operand");
    else if (floorStep.value != cgal.value || guarded.value != cgal.value ||
             threaded.value != cgal.value || stored.value != cgal.value)
        state.SkipWithError("the floor's volume differs from CGAL's");
    report(state, engine, cgal, a.tris.size() + b.tris.size());
    reportFloor(state, "floor", engine, cgal, floorStep);
    reportFloor(state, "guard", engine, cgal, guarded);
    reportFloor(state, "tguard", engine, cgal, threaded);
    reportFloor(state, "stores", engine, cgal, stored);
    state.counters["first_side"] = first;
    // The engine around its cut, with no cut: the operands refused and
    // loaded into the stores, the stores released, CGAL's result (made on
    // the CGAL side above) written back and checked.
    bool uncutValid = false;
    const Step uncut = measure([&](double& v) {
        v = 0.0;
        strandeltest::SolidOperandStores stores;
        if (!stores.load(ma, mb))
            return false;
        stores.clear();
        Vask::CGeoMeshTinSolid3d solid;
        const bool set = solid.set(std::move(resultPoints), std::move(resultTriples), true);
        uncutValid = solid.isValid();
        return set;
    });
    if (!uncut.ok)
        state.SkipWithError("the engine's stores or the written-back result were refused");
    reportFloor(state, "uncut", engine, cgal, uncut);
    state.counters["uncut_valid"] = uncutValid ? 1 : 0;
    // Two of the engine side's own steps, timed again on their own: the
    // operands' crossing-face test and the self-check of the written-back
    // result (on the adapter).
    const Step inputCheck = measure([&](double& v) {
        v = 0.0;
        return !ma.isSelfIntersection() && !mb.isSelfIntersection();
    });
    Vask::CGeoMeshTinSolid3d result(ma);
    const bool wrote = strandeltest::engineSolidBoolean(result, mb, op);
    const Step resultCheck = measure([&](double& v) {
        v = 0.0;
        return wrote && result.selfChecking();
    });
    state.counters["engine_input_check_s"] = inputCheck.seconds;
    state.counters["engine_result_check_s"] = resultCheck.seconds;
    state.counters["engine_input_check_wall_s"] = inputCheck.wall;
    state.counters["engine_result_check_wall_s"] = resultCheck.wall;
    // The result's check answers: the engine's through the kernel's
    // write-back, the floors' through CGAL.
    state.counters["engine_valid"] = engineValid ? 1 : 0;
    state.counters["floor_valid"] = floorValid ? 1 : 0;
    state.counters["guard_valid"] = guardValid ? 1 : 0;
    state.counters["tguard_valid"] = threadedValid ? 1 : 0;
    state.counters["stores_valid"] = storedValid ? 1 : 0;
}

TestMesh sphereA(int level) { return strandeltest::icosphere({0, 0, 0}, 1.0, level); }
TestMesh sphereB(int level) { return strandeltest::icosphere({0.5, 0.3, 0.2}, 0.8, level); }
// Two boxes stacked with a 5 mm layer where they overlap.
TestMesh layerA() { return strandeltest::gridBox({0, 0, 0}, {1, 1, 1}, gBoxCells); }
TestMesh layerB() { return strandeltest::gridBox({0.3, 0.3, 0.995}, {1.3, 1.3, 1.995}, gBoxCells); }

void BM_IcospheresEngineOverCgal(benchmark::State& state)
{
    runBoolean(state, sphereA(gSphereLevel), sphereB(gSphereLevel),
               static_cast<int>(state.range(0)));
}

void BM_LayeredBoxesEngineOverCgal(benchmark::State& state)
{
    runBoolean(state, layerA(), layerB(), static_cast<int>(state.range(0)));
}

void BM_PerTriangleUnionEngineOverCgal(benchmark::State& state)
{
    runBoolean(state, sphereA(gSmallLevel), sphereB(gSmallLevel), 0);
}

void BM_IntersectionLinesEngineOverCgal(benchmark::State& state)
{
    const TestMesh a = sphereA(gSphereLevel), b = sphereB(gSphereLevel);
    const Vask::CGeoMeshTinSolid3d ma(a.topology(), true), mb(b.topology(), true);
    const Mesh ca = strandeltest::cgalMeshOf<Mesh>(a), cb = strandeltest::cgalMeshOf<Mesh>(b);
    Step engine, cgal;
    for (auto _ : state) {
        engine = measure([&](double& v) {
            std::vector<Vask::CGeoPolyline3d> lines;
            const bool ok = strandeltest::engineIntersectionLines(ma, mb, lines);
            v = 0.0;
            for (const Vask::CGeoPolyline3d& l : lines) {
                const std::vector<CGeoPoint3d>& p = l.controlPoints();
                for (size_t k = 1; k < p.size(); ++k)
                    v += (p[k] - p[k - 1]).length();
            }
            return ok;
        });
        Mesh x = ca, y = cb;
        cgal = measure([&](double& v) {
            std::list<std::vector<K::Point_3>> lines;
            PMP::surface_intersection(x, y, std::back_inserter(lines));
            v = 0.0;
            for (const auto& l : lines)
                for (size_t k = 1; k < l.size(); ++k)
                    v += std::sqrt(CGAL::to_double(CGAL::squared_distance(l[k - 1], l[k])));
            return !lines.empty();
        });
    }
    report(state, engine, cgal, a.tris.size() + b.tris.size());
}

VY_PAIRED_BENCHMARK(BM_IcospheresEngineOverCgal, ->ArgName("op")
                                                     ->DenseRange(0, 2)
                                                     ->Unit(benchmark::kSecond)
                                                     ->Iterations(1));
VY_PAIRED_BENCHMARK(BM_LayeredBoxesEngineOverCgal, ->ArgName("op")
                                                       ->DenseRange(0, 2)
                                                       ->Unit(benchmark::kSecond)
                                                       ->Iterations(1));
VY_PAIRED_BENCHMARK(BM_PerTriangleUnionEngineOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));
VY_PAIRED_BENCHMARK(BM_IntersectionLinesEngineOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gSphereLevel = 3;
            gSmallLevel = 2;
            gBoxCells = 6;
        }
    if (std::getenv("VY_BOOLEAN_BENCH_LARGE"))
        gSmallLevel = 8; // 1,310,720 triangles a sphere
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
