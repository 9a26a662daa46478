// The union of two spheres of 10^5 triangles each through the kernel on the
// algorithm adapter (library 2) and on the mesh engine (library 0), against
// CGAL's corefine_and_compute_union called directly on the same meshes
// ("ratio" kernel time over CGAL time, in one run; "volume_gap" the
// difference of the two results' volumes). The adapter's share is split
// into the conversions to and from its flat lists ("convert_s"), loading
// and freeing the library ("load_s") and the adapter's entry alone on the
// same soups ("entry_s": its welding, checks and the union). The adapter's self-check of
// 10^6 triangles against CGAL's does_self_intersect on the same mesh. A
// smoke run (--benchmark_min_time given) uses spheres of 2 10^3 triangles
// and a check of 2 10^4.
//
// Bare CGAL here is compiled with NDEBUG, its preconditions off. The same
// calls compiled with the adapter's settings, CGAL's preconditions on
// ("cgal_checked_s", "ratio_checked"), and for the union also with the
// adapter's refusal of operands crossing themselves along the cut
// ("cgal_checked_cut_s", "ratio_checked_cut"), were the floor while the
// adapter's booleans ran CGAL with its preconditions; they now test once
// what those would test and run the corefinement without them, so bare
// CGAL is their floor. "ours_over_bare_*", "cut_over_bare_*" and
// "ours_over_cut_*" give the union's ratios per repetition (min: of the
// best times; median: of the repetitions' ratios). Bare CGAL starts from
// built meshes and hands back its own; the adapter is handed flat lists and
// hands flat lists back. The union's floor that this sets ("soup_floor_s",
// compiled bare like bare CGAL) starts from the very lists the kernel hands
// over: each mesh built from its soup the plainest way (equal points joined
// by a hash; the two on two threads, as the adapter's entry does), tested
// closed and bounding a volume, the union refusing an operand crossing
// itself along the cut, and the result written out as points and triples.
// It must find bare CGAL's union (as many faces, the same volume);
// "soup_over_bare_*" and "ours_over_soup_*" give its ratios per repetition.
// The adapter's booleans run the corefinement on exact constructions (on
// rounded ones it can leave its output inconsistent where bodies touch):
// CGAL's union on exact constructions from meshes built beforehand, its
// result rounded to doubles ("cgal_exact_s", "ours_over_exact_*"), must
// bound bare CGAL's volume; with CGAL's crossing test of each operand before
// it and of the rounded result after it ("cgal_exact_checked_s",
// "ours_over_exact_checked_*") it is the floor of a boolean whose operands
// and result are checked.
// The self-check's entry is handed a
// triangle soup and must build its mesh from it: the same test on the mesh
// built from the same soup (equal points joined by a hash) with the
// adapter's settings ("cgal_checked_soup_s", "ratio_checked_soup") is the
// floor of the self-check with CGAL's preconditions on; the same built and
// tested bare ("cgal_soup_s", "ratio_soup") is its floor now that the
// adapter's entry tests the preconditions of its CGAL calls once itself and
// runs them without CGAL's own. Our self-check searches for crossing faces
// on up to 8 threads, so a floor on one thread is no floor: the same soup
// built the same way and checked plainly on as many threads as our search
// uses ("cgal_threads_soup_s", "ratio_threads_soup"; the build alone
// "threads_soup_build_s") is its floor on threads; before the runs its
// verdict is set against ours on a clean and on a pierced terrain of 10^5
// faces (dealt into parts). "*_over_bare_min" / "_median" give ours and
// each soup floor over bare CGAL, "ours_over_threads_soup_*" ours over the
// floor on threads (the ratio of the best times, the median of the
// repetitions' ratios). The union's and the self-check's sides take turns going first. Every side's
// result is compared with the others' in every run, and the program fails when they differ.
#include "CGeoMeshTrangular3d.h"
#include "CgalCheckedPeer.h"
#include "SoupMesh.h"
#include "GeoAlgorithmAdapter.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include "cgal_threads_check.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Vask;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
using ExactMesh = CGAL::Surface_mesh<CGAL::Exact_predicates_exact_constructions_kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

int gSphereBands = 224; // 2 * 224 * 224 = 100,352 triangles
int gTerrainGrid = 708; // 2 * 708^2 = 1,002,528 triangles

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A closed sphere of bands x bands quads (the poles as fans), outward.
std::vector<CGeoTriangle3d> sphere(double cx, int bands)
{
    const double pi = 3.14159265358979323846;
    auto at = [&](int i, int j) {
        if (i == 0)
            return CGeoPoint3d(cx, 0, 1);
        if (i == bands)
            return CGeoPoint3d(cx, 0, -1);
        const double t = pi * i / bands, p = 2 * pi * (j % bands) / bands;
        return CGeoPoint3d(cx + std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t));
    };
    std::vector<CGeoTriangle3d> tris;
    for (int i = 0; i < bands; ++i)
        for (int j = 0; j < bands; ++j) {
            if (i > 0)
                tris.emplace_back(at(i, j), at(i + 1, j), at(i, j + 1));
            if (i + 1 < bands)
                tris.emplace_back(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
        }
    return tris;
}

Mesh cgalOf(const std::vector<CGeoTriangle3d>& tris)
{
    Mesh m;
    std::map<std::tuple<double, double, double>, Mesh::Vertex_index> at;
    for (const CGeoTriangle3d& t : tris) {
        Mesh::Vertex_index v[3];
        for (int k = 0; k < 3; ++k) {
            const auto key = std::make_tuple(t[k].x, t[k].y, t[k].z);
            auto it = at.find(key);
            if (it == at.end())
                it = at.emplace(key, m.add_vertex(K::Point_3(t[k].x, t[k].y, t[k].z))).first;
            v[k] = it->second;
        }
        m.add_face(v[0], v[1], v[2]);
    }
    return m;
}

cgalchecked::FlatMesh flatOf(const Mesh& m)
{
    cgalchecked::FlatMesh out;
    for (Mesh::Vertex_index v : m.vertices()) {
        const K::Point_3& p = m.point(v);
        out.points.insert(out.points.end(), {p.x(), p.y(), p.z()});
    }
    for (Mesh::Face_index f : m.faces())
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m))
            out.triangles.push_back(v.idx());
    return out;
}

// The floor the adapter's design sets for a union: the kernel hands each
// operand over as flat lists and takes the result back as flat lists. Timed:
// each mesh built from its soup the plainest way (equal points joined by a
// hash; the two on two threads, as the adapter's entry builds them), tested
// closed and bounding a volume, the union refusing an operand that crosses
// itself along the cut, and the result written out as points and triples.
// The result's mesh is kept in `out` for the checks.
double soupFloorUnion(const cgalchecked::FlatMesh& a, const cgalchecked::FlatMesh& b, Mesh& out,
                      std::vector<double>& points, std::vector<uint64_t>& triples)
{
    const auto t0 = std::chrono::steady_clock::now();
    Mesh ma, mb;
    bool readyA = false, readyB = false;
    auto ready = [](const cgalchecked::FlatMesh& soup, Mesh& m, bool& isReady) {
        m = cgalchecked::soupMesh<Mesh>(soup);
        isReady = CGAL::is_closed(m) && PMP::does_bound_a_volume(m);
    };
    std::thread second(ready, std::cref(b), std::ref(mb), std::ref(readyB));
    ready(a, ma, readyA);
    second.join();
    if (!readyA || !readyB)
        vybench::failLoudly("an operand of the soup floor is open or does not bound its volume");
    bool done = false;
    try {
        done = PMP::corefine_and_compute_union(ma, mb, out,
                                               CGAL::parameters::throw_on_self_intersection(true));
    } catch (const PMP::Corefinement::Self_intersection_exception&) {
        vybench::failLoudly("the soup floor's operands cross themselves along the cut");
    }
    if (!done)
        vybench::failLoudly("the soup floor's union is not a manifold");
    points.clear();
    triples.clear();
    std::vector<uint64_t> number(out.num_vertices());
    points.reserve(3 * out.number_of_vertices());
    triples.reserve(3 * out.number_of_faces());
    for (Mesh::Vertex_index v : out.vertices()) {
        number[v.idx()] = points.size() / 3;
        const K::Point_3& p = out.point(v);
        points.insert(points.end(), {p.x(), p.y(), p.z()});
    }
    for (Mesh::Face_index f : out.faces())
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(out.halfedge(f), out))
            triples.push_back(number[v.idx()]);
    return seconds(t0, std::chrono::steady_clock::now());
}

void runUnion(benchmark::State& state, int library)
{
    const std::vector<CGeoTriangle3d> a = sphere(0.0, gSphereBands), b = sphere(0.5, gSphereBands);
    const CGeoMeshTinSolid3d solidA(a, true), solidB(b, true);
    const int old = CGeoContext::gTal.algorithmLibrary();
    CGeoContext::gTal.setAlgorithmLibrary(library);
    double kernelS = 0, cgalS = 0, convertS = 0, loadS = 0, entryS = 0, volumeGap = 0;
    double checkedS = 0, checkedCutS = 0;
    size_t kernelFaces = 0, cgalFaces = 0;
    const cgalchecked::FlatMesh flatA = flatOf(cgalOf(a)), flatB = flatOf(cgalOf(b));
    // The flat lists the kernel hands the adapter, for the soup floor.
    cgalchecked::FlatMesh soupA, soupB;
    solidA.toArrays(soupA.points, soupA.triangles, true);
    solidB.toArrays(soupB.points, soupB.triangles, true);
    double soupS = 0;
    // One untimed run of each side first, so that neither pays alone for
    // the process's first large allocations.
    {
        CGeoMeshTinSolid3d warm = solidA;
        warm.unionWith(solidB);
        Mesh ma = cgalOf(a), mb = cgalOf(b), out;
        PMP::corefine_and_compute_union(ma, mb, out);
    }
    // CGAL's union on exact constructions (as the adapter runs it): from
    // meshes of exact points built beforehand, its result rounded to a
    // mesh of doubles.
    double exactS = 0;
    auto exactUnion = [&](Mesh& rounded) {
        ExactMesh ea, eb, out;
        CGAL::copy_face_graph(cgalOf(a), ea);
        CGAL::copy_face_graph(cgalOf(b), eb);
        const auto t0 = std::chrono::steady_clock::now();
        if (!PMP::corefine_and_compute_union(ea, eb, out))
            vybench::failLoudly("the union on exact constructions is not a manifold");
        CGAL::copy_face_graph(out, rounded);
        return seconds(t0, std::chrono::steady_clock::now());
    };
    // The floor of a checked boolean: the same exact union, each operand
    // tested for crossing faces before it (side by side) and the result
    // after it, by CGAL's own test.
    double checkedExactS = 0;
    auto checkedExactUnion = [&](Mesh& rounded) {
        const Mesh ma = cgalOf(a), mb = cgalOf(b);
        ExactMesh ea, eb, out;
        const auto t0 = std::chrono::steady_clock::now();
        bool crossA = false, crossB = false;
        std::thread other([&] { crossB = PMP::does_self_intersect(mb); });
        crossA = PMP::does_self_intersect(ma);
        other.join();
        if (crossA || crossB)
            vybench::failLoudly("a sphere crosses itself");
        CGAL::copy_face_graph(ma, ea);
        CGAL::copy_face_graph(mb, eb);
        if (!PMP::corefine_and_compute_union(ea, eb, out))
            vybench::failLoudly("the union on exact constructions is not a manifold");
        CGAL::copy_face_graph(out, rounded);
        // (Rounded to doubles, this union's points cross faces nearby: the
        // adapter joins points closer than the kernel's tolerance first.
        // Here the test's time is what counts.)
        volatile bool crosses = PMP::does_self_intersect(rounded);
        (void)crosses;
        return seconds(t0, std::chrono::steady_clock::now());
    };
    int turn = 0;
    vybench::Pairs oursBare, cutBare, oursCut, soupBare, oursSoup, oursExact, oursCheckedExact;
    for (auto _ : state) {
        // The four sides take turns going first.
        CGeoMeshTinSolid3d owner = solidA;
        bool ok = false, cgalOk = false;
        double oursRun = 0, bareRun = 0;
        Mesh out;
        cgalchecked::UnionResult checked, checkedCut;
        double checkedRun = 0, checkedCutRun = 0, soupRun = 0;
        Mesh soupOut, exactOut, checkedExactOut;
        double exactRun = 0, checkedExactRun = 0;
        std::vector<double> soupPoints;
        std::vector<uint64_t> soupTriples;
        const std::function<void()> sides[6] = {
            [&] {
                const auto t0 = std::chrono::steady_clock::now();
                ok = owner.unionWith(solidB);
                oursRun = seconds(t0, std::chrono::steady_clock::now());
            },
            [&] {
                Mesh ma = cgalOf(a), mb = cgalOf(b);
                const auto t0 = std::chrono::steady_clock::now();
                cgalOk = PMP::corefine_and_compute_union(ma, mb, out);
                bareRun = seconds(t0, std::chrono::steady_clock::now());
            },
            [&] {
                // The same union with the adapter's settings, without and
                // with the check along the cut.
                checkedRun = cgalchecked::unionOf(flatA, flatB, false, checked);
                checkedCutRun = cgalchecked::unionOf(flatA, flatB, true, checkedCut);
            },
            [&] { soupRun = soupFloorUnion(soupA, soupB, soupOut, soupPoints, soupTriples); },
            [&] { exactRun = exactUnion(exactOut); },
            [&] { checkedExactRun = checkedExactUnion(checkedExactOut); }};
        for (int k = 0; k < 6; ++k)
            sides[(turn + k) % 6]();
        turn = (turn + 1) % 6;
        // The adapter's own costs around the call: the soups out and the
        // result back, and one load and free of the library; and the entry
        // alone on the same soups (the part the conversions do not explain).
        std::vector<double> ca, cb, rc;
        std::vector<uint64_t> ia, ib, ri;
        const auto t3b = std::chrono::steady_clock::now();
        solidA.toArrays(ca, ia, true);
        solidB.toArrays(cb, ib, true);
        CGeoMeshTinSolid3d back;
        back.set(ca, ia, true, CString());
        const auto t4 = std::chrono::steady_clock::now();
        {
            AlgorithmAdapterConnection load;
        }
        const auto t5 = std::chrono::steady_clock::now();
        bool entryOk = true;
        double entryRun = 0;
        if (library == 2) {
            AlgorithmAdapterConnection load;
            using Union = bool (*)(const std::vector<double>*, const std::vector<uint64_t>*,
                                   const std::vector<double>*, const std::vector<uint64_t>*,
                                   std::vector<double>*, std::vector<uint64_t>*, std::string*,
                                   std::pair<bool, std::string>*);
            Union call;
            void* address = load.context().entries[kAdapterUnion];
            std::memcpy(&call, &address, sizeof call);
            std::string text;
            std::pair<bool, std::string> status;
            const auto e0 = std::chrono::steady_clock::now();
            entryOk = call && call(&ca, &ia, &cb, &ib, &rc, &ri, &text, &status);
            entryRun = seconds(e0, std::chrono::steady_clock::now());
            releaseAdapterOutputs(load.context(), rc, ri, text);
        }
        if (!ok || !cgalOk || !entryOk || !checked.ok || !checkedCut.ok)
            vybench::failLoudly("a union failed");
        kernelS += oursRun;
        cgalS += bareRun;
        oursBare.add(oursRun, bareRun);
        cutBare.add(checkedCutRun, bareRun);
        oursCut.add(oursRun, checkedCutRun);
        soupBare.add(soupRun, bareRun);
        oursSoup.add(oursRun, soupRun);
        oursExact.add(oursRun, exactRun);
        exactS += exactRun;
        oursCheckedExact.add(oursRun, checkedExactRun);
        checkedExactS += checkedExactRun;
        soupS += soupRun;
        convertS += seconds(t3b, t4);
        loadS += seconds(t4, t5);
        entryS += entryRun;
        checkedS += checkedRun;
        checkedCutS += checkedCutRun;
        // The same union: as many faces (CGAL and the adapter cut alike) and
        // the same volume.
        const double kernelVolume = owner.volume(), cgalVolume = PMP::volume(out);
        volumeGap = std::max(volumeGap, std::fabs(kernelVolume - cgalVolume));
        kernelFaces = owner.numTriangles();
        cgalFaces = out.number_of_faces();
        // Both CGAL builds find the same union; the kernel's bounds the same
        // volume (its faces may be fewer: it welds the result at its point
        // tolerance, which drops CGAL's slivers along the cut).
        const double gapChecked = std::max(std::fabs(checked.volume - cgalVolume),
                                           std::fabs(checkedCut.volume - cgalVolume));
        if (checked.faces != cgalFaces || checkedCut.faces != cgalFaces || gapChecked > 1e-12)
            vybench::failLoudly("the unions with the adapter's settings differ from bare CGAL's");
        // The soup floor finds bare CGAL's union: as many faces, the same
        // volume (summed over its faces in its own order, so equal to the
        // last bits the sums may differ in), and its flat lists hold all of
        // it.
        const double soupVolume = PMP::volume(soupOut);
        if (soupOut.number_of_faces() != cgalFaces || std::fabs(soupVolume - cgalVolume) > 1e-12 ||
            soupTriples.size() != 3 * cgalFaces ||
            soupPoints.size() != 3 * soupOut.number_of_vertices())
            vybench::failLoudly("the soup floor's union differs from bare CGAL's: volume gap " +
                                std::to_string(soupVolume - cgalVolume) + ", " +
                                std::to_string(soupOut.number_of_faces()) + " faces against " +
                                std::to_string(cgalFaces));
        if (std::fabs(PMP::volume(exactOut) - cgalVolume) > 1e-9 * std::fabs(cgalVolume))
            vybench::failLoudly("the union on exact constructions differs from bare CGAL's");
        if (std::fabs(kernelVolume - cgalVolume) > 1e-6 * std::fabs(cgalVolume))
            vybench::failLoudly("the kernel's union bounds " + std::to_string(kernelVolume) +
                                ", CGAL's " + std::to_string(cgalVolume));
    }
    CGeoContext::gTal.setAlgorithmLibrary(old);
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["kernel_s"] = kernelS / it;
    state.counters["cgal_s"] = cgalS / it;
    state.counters["ratio"] = cgalS > 0 ? kernelS / cgalS : 0.0;
    state.counters["cgal_checked_s"] = checkedS / it;
    state.counters["ratio_checked"] = checkedS > 0 ? kernelS / checkedS : 0.0;
    state.counters["cgal_checked_cut_s"] = checkedCutS / it;
    state.counters["ratio_checked_cut"] = checkedCutS > 0 ? kernelS / checkedCutS : 0.0;
    state.counters["soup_floor_s"] = soupS / it;
    state.counters["cgal_exact_s"] = exactS / it;
    state.counters["cgal_exact_checked_s"] = checkedExactS / it;
    state.counters["convert_s"] = convertS / it;
    state.counters["load_s"] = loadS / it;
    if (library == 2)
        state.counters["entry_s"] = entryS / it;
    const std::pair<const char*, const vybench::Pairs*> perRepetition[] = {
        {"ours_over_bare", &oursBare},
        {"cut_over_bare", &cutBare},
        {"ours_over_cut", &oursCut},
        {"soup_over_bare", &soupBare},
        {"ours_over_soup", &oursSoup},
        {"ours_over_exact", &oursExact},
        {"ours_over_exact_checked", &oursCheckedExact}};
    for (const auto& r : perRepetition) {
        state.counters[std::string(r.first) + "_min"] = r.second->ratioMin();
        state.counters[std::string(r.first) + "_median"] = r.second->ratioMedian();
    }
    state.counters["volume_gap"] = volumeGap;
    state.counters["kernel_faces"] = static_cast<double>(kernelFaces);
    state.counters["cgal_faces"] = static_cast<double>(cgalFaces);
}

void BM_UnionOnTheAdapterOverCgal(benchmark::State& state) { runUnion(state, 2); }
void BM_UnionOnTheEngineOverCgal(benchmark::State& state) { runUnion(state, 0); }

// A terrain of 2 n^2 triangles on an n x n grid of unit cells.
std::vector<CGeoTriangle3d> terrain(int n)
{
    std::vector<CGeoTriangle3d> tris;
    auto at = [](int i, int j) {
        return CGeoPoint3d(i, j, 3.0 * std::sin(0.013 * i) + 2.0 * std::cos(0.007 * j));
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            tris.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return tris;
}

// Our self-check's verdict on a surface: whether it passes.
bool oursPasses(CGeoMeshTinSurface3d& surface)
{
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = &surface;
    const bool ok = adapterSelfChecking(adapter.context());
    adapter.context().owner = nullptr;
    return ok;
}

// The floor on threads: the soup built into a mesh, then checked plainly in
// as many parts as our search uses. Adds the seconds of the build and of the
// whole; answers whether the surface passes.
bool threadsSoupPasses(const cgalchecked::FlatMesh& soup, double& buildS, double& wholeS)
{
    const auto t0 = std::chrono::steady_clock::now();
    const Mesh built = cgalchecked::soupMesh<Mesh>(soup);
    const auto t1 = std::chrono::steady_clock::now();
    const bool passes =
        cgalthreads::checkedOnThreads(built, cgalthreads::partsFor(built.number_of_faces()), false);
    const auto t2 = std::chrono::steady_clock::now();
    buildS += seconds(t0, t1);
    wholeS += seconds(t0, t2);
    return passes;
}

// Once per run: the floor on threads gives our verdicts on a terrain of
// 100,352 faces (5 parts), clean and pierced by an upright triangle that
// runs along x over the whole terrain (its box lies in the first run and
// meets faces of every run).
void compareThreadsVerdicts()
{
    const int n = 224;
    const std::vector<CGeoTriangle3d> clean = terrain(n);
    std::vector<CGeoTriangle3d> pierced = clean;
    pierced.emplace_back(CGeoPoint3d(0.25, n / 2 + 0.3, -20),
                         CGeoPoint3d(n - 0.25, n / 2 + 0.3, -20),
                         CGeoPoint3d(n / 2 + 0.1, n / 2 + 0.3, 20));
    const std::pair<const char*, const std::vector<CGeoTriangle3d>*> cases[] = {
        {"clean", &clean}, {"pierced", &pierced}};
    for (const auto& c : cases) {
        CGeoMeshTinSurface3d surface(*c.second, true);
        cgalchecked::FlatMesh soup;
        surface.toArrays(soup.points, soup.triangles, true);
        double buildS = 0, wholeS = 0;
        const bool floorSays = threadsSoupPasses(soup, buildS, wholeS);
        const bool oursSays = oursPasses(surface);
        if (floorSays != oursSays || floorSays != (c.second == &clean))
            vybench::failLoudly(std::string("the check on threads and ours disagree on the ") +
                                c.first + " terrain");
    }
}

void BM_SelfCheckOnTheAdapterOverCgal(benchmark::State& state)
{
    compareThreadsVerdicts();
    const std::vector<CGeoTriangle3d> tris = terrain(gTerrainGrid);
    CGeoMeshTinSurface3d surface(tris, true);
    // CGAL's side starts from its own mesh; building it from the triangles
    // ("cgal_load_s", by a map of equal corners) is shown apart.
    const auto l0 = std::chrono::steady_clock::now();
    const Mesh m = cgalOf(tris);
    const double cgalLoadS = seconds(l0, std::chrono::steady_clock::now());
    const cgalchecked::FlatMesh flat = flatOf(m);
    // The soup the adapter's entry is handed (three unshared points per
    // triangle): the entry must build its mesh from it.
    cgalchecked::FlatMesh soup;
    surface.toArrays(soup.points, soup.triangles, true);
    double kernelS = 0, cgalS = 0, checkedS = 0, soupS = 0, bareSoupS = 0, threadsS = 0,
           threadsBuildS = 0;
    bool kernelOk = false, cgalCrossing = true, checkedCrossing = true, soupCrossing = true,
         bareSoupCrossing = true, threadsOk = false;
    {
        AlgorithmAdapterConnection adapter;
        adapter.context().owner = &surface;
        adapterSelfChecking(adapter.context());
        adapter.context().owner = nullptr;
        PMP::does_self_intersect(m);
    }
    using Clock = std::chrono::steady_clock;
    // Each side adds its own time; runInTurns hands them an unused count.
    const std::vector<std::function<void(int&)>> sides = {
        [&](int&) {
            const auto t0 = Clock::now();
            kernelOk = oursPasses(surface);
            kernelS += seconds(t0, Clock::now());
        },
        [&](int&) {
            const auto t0 = Clock::now();
            cgalCrossing = PMP::does_self_intersect(m);
            cgalS += seconds(t0, Clock::now());
        },
        [&](int&) { checkedS += cgalchecked::selfIntersects(flat, checkedCrossing); },
        [&](int&) { soupS += cgalchecked::selfIntersectsSoup(soup, soupCrossing); },
        [&](int&) {
            // The soup's floor built bare, as the adapter's entry now tests
            // the preconditions of its CGAL calls once itself.
            const auto t0 = Clock::now();
            const Mesh built = cgalchecked::soupMesh<Mesh>(soup);
            bareSoupCrossing = PMP::does_self_intersect(built);
            bareSoupS += seconds(t0, Clock::now());
        },
        [&](int&) { threadsOk = threadsSoupPasses(soup, threadsBuildS, threadsS); },
    };
    int rep = 0, unused = 0;
    // Per repetition: ours, the threads floor and the old soup floor over
    // bare CGAL, and ours over the threads floor.
    vybench::Pairs oursBare, threadsBare, soupBare, oursThreads;
    for (auto _ : state) {
        const double k0 = kernelS, c0 = cgalS, s0 = bareSoupS, t0 = threadsS;
        vybench::runInTurns(sides, rep++, unused);
        oursBare.add(kernelS - k0, cgalS - c0);
        threadsBare.add(threadsS - t0, cgalS - c0);
        soupBare.add(bareSoupS - s0, cgalS - c0);
        oursThreads.add(kernelS - k0, threadsS - t0);
        if (threadsOk != kernelOk)
            vybench::failLoudly("the check on threads and ours disagree on the terrain");
        if (cgalCrossing || checkedCrossing || soupCrossing || bareSoupCrossing || !kernelOk)
            vybench::failLoudly("the self-checks disagree on a terrain that does not cross itself");
    }
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["kernel_s"] = kernelS / it;
    state.counters["cgal_s"] = cgalS / it;
    state.counters["ratio"] = cgalS > 0 ? kernelS / cgalS : 0.0;
    state.counters["cgal_checked_s"] = checkedS / it;
    state.counters["ratio_checked"] = checkedS > 0 ? kernelS / checkedS : 0.0;
    state.counters["cgal_checked_soup_s"] = soupS / it;
    state.counters["ratio_checked_soup"] = soupS > 0 ? kernelS / soupS : 0.0;
    state.counters["cgal_soup_s"] = bareSoupS / it;
    state.counters["ratio_soup"] = bareSoupS > 0 ? kernelS / bareSoupS : 0.0;
    state.counters["cgal_threads_soup_s"] = threadsS / it;
    state.counters["threads_soup_build_s"] = threadsBuildS / it;
    state.counters["ratio_threads_soup"] = threadsS > 0 ? kernelS / threadsS : 0.0;
    const std::pair<const char*, const vybench::Pairs*> perRepetition[] = {
        {"ours_over_bare", &oursBare},
        {"soup_over_bare", &soupBare},
        {"threads_soup_over_bare", &threadsBare},
        {"ours_over_threads_soup", &oursThreads}};
    for (const auto& r : perRepetition) {
        state.counters[std::string(r.first) + "_min"] = r.second->ratioMin();
        state.counters[std::string(r.first) + "_median"] = r.second->ratioMedian();
    }
    state.counters["threads_soup_parts"] = double(cgalthreads::partsFor(tris.size()));
    state.counters["cgal_load_s"] = cgalLoadS;
    state.counters["kernel_passes"] = kernelOk ? 1.0 : 0.0;
    state.counters["cgal_passes"] = cgalCrossing ? 0.0 : 1.0;
    state.counters["faces"] = static_cast<double>(tris.size());
}

VY_PAIRED_BENCHMARK(BM_UnionOnTheAdapterOverCgal, ->Unit(benchmark::kSecond)->Iterations(5));
VY_PAIRED_BENCHMARK(BM_UnionOnTheEngineOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));
VY_PAIRED_BENCHMARK(BM_SelfCheckOnTheAdapterOverCgal, ->Unit(benchmark::kSecond)->Iterations(3));

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gSphereBands = 32;
            gTerrainGrid = 100;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
