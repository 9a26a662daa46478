// The mesh engine's editing against CGAL, both sides timed alike in one run
// (processor time of the one thread each uses), each side building its own
// mesh from the same points and index triples first:
// - digging a terrain of 10^6 triangles along an outline of 10^3 vertices
//   (CQnMeshTrans::dig keeping the inner part) against PMP::clip of the
//   terrain by the outline extruded into a prism ("dig_ratio" = engine over
//   CGAL; the inner areas must agree to 1e-9);
// - exploding 10^6 triangles in 100 parts (CQnMeshTrans::explode) against
//   PMP::connected_components ("explode_ratio": the parts found from flat
//   points and index triples, as CGAL builds its mesh from them;
//   "lists_ratio": the same from a topology holding a list per face;
//   "store_route_ratio": the store's own explode after loading the whole
//   mesh, "store_load_s" being its share spent loading; "kernel_lists_s"
//   and "kernel_flat_s": from the kernel's unshared faces, merged into a
//   topology or into flat triples; the parts must have CGAL's sizes, and
//   every route the same parts in the same order); beside them the parts
//   built as meshes of their own: "split_s" CGAL's labelling with each
//   part's faces copied into a CGAL mesh, "records_s" the same labelling
//   with each part filled straight into a store of the engine's records,
//   and "engine_records_s" ours filled the same way ("ours_over_floor" =
//   engine_records_s over records_s);
// - pressing a dome under a folded surface (CQnMeshTrans::movePart) at 10^4
//   and 10^5 triangles each: "growth" = time per triangle at 10^5 over that
//   at 10^4 (1 for linear cost).
// A smoke run (--benchmark_min_time given) uses a hundredth of the sizes.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include "CGeoContext.h"
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"
#include "MeshEditTesting.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <ctime>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = K::Point_3;
using Mesh = CGAL::Surface_mesh<P3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using strandeltest::EditStore;
using Vask::CGeoPoint3d;

int gDigGrid = 708;    // 2 * 708^2 = 1,002,528 triangles
int gOutline = 1000;   // outline vertices
int gPartGrid = 71;    // 100 parts of 2 * 71^2 = 10,082 triangles
int gPressSmall = 71;  // 2 * 71^2 ~ 10^4 triangles
int gPressLarge = 224; // 2 * 224^2 ~ 10^5 triangles

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Soup {
    std::vector<CGeoPoint3d> points;
    std::vector<std::vector<int>> tris;

    void grid(int n, double x0, double y0, double size, double (*f)(double, double))
    {
        const int base = static_cast<int>(points.size());
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double x = x0 + size * i / n, y = y0 + size * j / n;
                points.emplace_back(x, y, f(x, y));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = base + j * (n + 1) + i;
                tris.push_back({a, a + 1, a + n + 2});
                tris.push_back({a, a + n + 2, a + n + 1});
            }
    }
    void load(EditStore& store) const
    {
        Vask::CGeoTriangleTopology topo;
        topo.set(points, tris);
        store.load(topo, 1e-10);
    }
    Mesh cgal() const
    {
        Mesh m;
        std::vector<Mesh::Vertex_index> v;
        v.reserve(points.size());
        for (const CGeoPoint3d& p : points)
            v.push_back(m.add_vertex(P3(p.x, p.y, p.z)));
        for (const auto& t : tris)
            m.add_face(v[t[0]], v[t[1]], v[t[2]]);
        return m;
    }
};

double hills(double x, double y) { return 3 * std::sin(0.07 * x) + 2 * std::cos(0.05 * y); }

// A wavy closed outline of n vertices about the terrain's middle.
std::vector<CGeoPoint3d> outline(int n, double centre, double radius)
{
    std::vector<CGeoPoint3d> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = radius * (1 + 0.15 * std::sin(7 * a));
        out.emplace_back(centre + r * std::cos(a), centre + r * std::sin(a), 0);
    }
    return out;
}

Mesh prism(const std::vector<CGeoPoint3d>& ring)
{
    Mesh m;
    std::vector<Mesh::Vertex_index> lo, hi;
    for (const CGeoPoint3d& p : ring) {
        lo.push_back(m.add_vertex(P3(p.x, p.y, -100)));
        hi.push_back(m.add_vertex(P3(p.x, p.y, 100)));
    }
    m.add_face(std::vector<Mesh::Vertex_index>(lo.rbegin(), lo.rend()));
    m.add_face(hi);
    for (size_t i = 0; i < ring.size(); ++i) {
        const size_t j = (i + 1) % ring.size();
        m.add_face(lo[i], lo[j], hi[j], hi[i]);
    }
    PMP::triangulate_faces(m);
    return m;
}

void BM_StrandelDigVsCgalClip(benchmark::State& state)
{
    Soup terrain;
    terrain.grid(gDigGrid, 0, 0, gDigGrid, hills);
    const std::vector<CGeoPoint3d> ring = outline(gOutline, gDigGrid / 2.0, gDigGrid / 3.0);
    const Mesh cutter = prism(ring);
    double engine = 0, cgal = 0, engineArea = 0, cgalArea = 0;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        {
            EditStore store;
            terrain.load(store);
            store.dig(ring, 0);
            engine += cpuSeconds() - t0;
            engineArea = store.area();
        }
        t0 = cpuSeconds();
        Mesh m = terrain.cgal();
        Mesh c = cutter;
        PMP::clip(m, c, CGAL::parameters::clip_volume(false));
        cgal += cpuSeconds() - t0;
        cgalArea = PMP::area(m);
    }
    if (std::fabs(engineArea - cgalArea) > 1e-9 * cgalArea)
        state.SkipWithError(("the inner areas differ: " + std::to_string(engineArea) + " " +
                             std::to_string(cgalArea))
                                .c_str());
    state.counters["engine_s"] = engine / state.iterations();
    state.counters["cgal_s"] = cgal / state.iterations();
    state.counters["dig_ratio"] = cgal > 0 ? engine / cgal : 0;
    state.counters["triangles"] = static_cast<double>(terrain.tris.size());
}

// Times one route of the explode benchmark into `seconds`; `sizes` gets
// the triangle counts of its parts in order.
template <class Run> void timed(double& seconds, std::vector<size_t>& sizes, Run run)
{
    const double t0 = cpuSeconds();
    std::vector<std::vector<uint32_t>> out;
    run(out);
    seconds += cpuSeconds() - t0;
    sizes.clear();
    for (const auto& p : out)
        sizes.push_back(p.size());
}

// As timed(), for a route that reports its parts' sizes itself.
template <class Run> void timedParts(double& seconds, std::vector<size_t>& sizes, Run run)
{
    sizes.clear();
    const double t0 = cpuSeconds();
    run(sizes);
    seconds += cpuSeconds() - t0;
}

// The faces of each labelled part in face order.
std::vector<std::vector<uint32_t>> cgalLabelled(const Soup& soup)
{
    Mesh m = soup.cgal();
    auto fcc = m.add_property_map<Mesh::Face_index, std::size_t>("f:cc").first;
    const size_t count = PMP::connected_components(m, fcc);
    std::vector<std::vector<uint32_t>> parts(count);
    for (Mesh::Face_index f : m.faces())
        parts[fcc[f]].push_back(static_cast<uint32_t>(f.idx()));
    return parts;
}

std::vector<EditStore> cgalLabelledStores(const Soup& soup)
{
    return strandeltest::partStores(soup.points, soup.tris, cgalLabelled(soup));
}

// The parts as CGAL meshes of their own, each face copied with its
// corners.
std::vector<Mesh> cgalParts(const Soup& soup)
{
    Mesh m = soup.cgal();
    auto fcc = m.add_property_map<Mesh::Face_index, std::size_t>("f:cc").first;
    const size_t count = PMP::connected_components(m, fcc);
    std::vector<std::vector<Mesh::Face_index>> faces(count);
    for (Mesh::Face_index f : m.faces())
        faces[fcc[f]].push_back(f);
    std::vector<Mesh> out(count);
    std::vector<uint32_t> stamp(m.number_of_vertices(), UINT32_MAX);
    std::vector<Mesh::Vertex_index> local(m.number_of_vertices());
    for (size_t c = 0; c < count; ++c) {
        Mesh& pm = out[c];
        pm.reserve(static_cast<Mesh::size_type>(faces[c].size()),
                   static_cast<Mesh::size_type>(3 * faces[c].size() / 2 + 2),
                   static_cast<Mesh::size_type>(faces[c].size()));
        for (Mesh::Face_index f : faces[c]) {
            Mesh::Vertex_index corner[3];
            int i = 0;
            for (Mesh::Vertex_index v : m.vertices_around_face(m.halfedge(f))) {
                if (stamp[v.idx()] != c) {
                    stamp[v.idx()] = static_cast<uint32_t>(c);
                    local[v.idx()] = pm.add_vertex(m.point(v));
                }
                corner[i++] = local[v.idx()];
            }
            pm.add_face(corner[0], corner[1], corner[2]);
        }
    }
    return out;
}

void BM_StrandelExplodeVsCgalComponents(benchmark::State& state)
{
    Soup parts;
    for (int k = 0; k < 100; ++k)
        parts.grid(gPartGrid, (k % 10) * (gPartGrid + 5.0), (k / 10) * (gPartGrid + 5.0), gPartGrid,
                   hills);
    // The kernel's mesh of the same triangles: a face with corners of its
    // own each, as the kernel keeps them.
    std::vector<Vask::CGeoTriangleFace> unshared;
    for (const auto& t : parts.tris)
        unshared.emplace_back(parts.points[t[0]], parts.points[t[1]], parts.points[t[2]]);
    const double radius = Vask::CGeoContext::gTol.equalPoint();
    double engine = 0, cgal = 0, storeRoute = 0, load = 0, lists = 0, kernelLists = 0,
           kernelFlat = 0, split = 0, records = 0, engineRecords = 0;
    std::vector<size_t> splitSizes, recordSizes, engineRecordSizes;
    bool indexed = true;
    std::vector<size_t> engineSizes, listSizes, kernelListSizes, kernelFlatSizes, storeSizes,
        cgalSizes;
    const CGeoPoint3d zero(0, 0, 0);
    auto flatRoute = [&](std::vector<std::vector<uint32_t>>& out) {
        std::vector<std::array<int32_t, 3>> faces(parts.tris.size());
        for (size_t f = 0; f < faces.size(); ++f)
            faces[f] = {parts.tris[f][0], parts.tris[f][1], parts.tris[f][2]};
        indexed = strandeltest::explodeIndexed(parts.points, faces, zero, radius, out) && indexed;
    };
    // One untimed run first: the route timed first would otherwise pay
    // alone for the fresh pages the process's first large lists take.
    {
        double unused = 0;
        timed(unused, engineSizes, flatRoute);
    }
    for (auto _ : state) {
        // The parts from flat input: the points and index triples.
        timed(engine, engineSizes, flatRoute);
        // The same from a topology holding a list per face.
        timed(lists, listSizes, [&](std::vector<std::vector<uint32_t>>& out) {
            Vask::CGeoTriangleTopology topo;
            topo.set(parts.points, parts.tris);
            indexed = strandeltest::explodeIndexed(topo, zero, radius, out) && indexed;
        });
        // The kernel's mesh: its faces merged into a topology with a list
        // per face, or into flat triples.
        timed(kernelLists, kernelListSizes, [&](std::vector<std::vector<uint32_t>>& out) {
            Vask::CGeoTriangleTopology topo;
            topo.set(unshared);
            topo.DuplicateRemoval(radius);
            indexed = strandeltest::explodeIndexed(topo, zero, radius, out) && indexed;
        });
        timed(kernelFlat, kernelFlatSizes, [&](std::vector<std::vector<uint32_t>>& out) {
            std::vector<CGeoPoint3d> points;
            std::vector<std::array<int32_t, 3>> faces;
            strandeltest::mergedFaceTriples(unshared, radius, points, faces);
            indexed = strandeltest::explodeIndexed(points, faces, zero, radius, out) && indexed;
        });
        // The store's own explode, loading the whole mesh first.
        double t0 = cpuSeconds();
        {
            EditStore store;
            parts.load(store);
            load += cpuSeconds() - t0;
            const std::vector<EditStore> out = store.explode();
            storeRoute += cpuSeconds() - t0;
            storeSizes.clear();
            for (const EditStore& s : out)
                storeSizes.push_back(s.triangles());
        }
        t0 = cpuSeconds();
        Mesh m = parts.cgal();
        auto fcc = m.add_property_map<Mesh::Face_index, std::size_t>("f:cc").first;
        const size_t count = PMP::connected_components(m, fcc);
        cgal += cpuSeconds() - t0;
        cgalSizes.assign(count, 0);
        for (Mesh::Face_index f : m.faces())
            ++cgalSizes[fcc[f]];
        // The floor: the parts labelled and built as meshes of their own,
        // as CGAL meshes and as the engine's records.
        timedParts(split, splitSizes, [&](std::vector<size_t>& sizes) {
            const std::vector<Mesh> meshes = cgalParts(parts);
            for (const Mesh& pm : meshes)
                sizes.push_back(pm.number_of_faces());
        });
        timedParts(records, recordSizes, [&](std::vector<size_t>& sizes) {
            const std::vector<EditStore> stores = cgalLabelledStores(parts);
            for (const EditStore& st : stores)
                sizes.push_back(st.triangles());
        });
        // Ours with the same records: the parts found, then each filled
        // into a store of its own.
        timedParts(engineRecords, engineRecordSizes, [&](std::vector<size_t>& sizes) {
            std::vector<std::vector<uint32_t>> found;
            flatRoute(found);
            const std::vector<EditStore> stores =
                strandeltest::partStores(parts.points, parts.tris, found);
            for (const EditStore& st : stores)
                sizes.push_back(st.triangles());
        });
    }
    std::sort(splitSizes.begin(), splitSizes.end());
    std::sort(recordSizes.begin(), recordSizes.end());
    std::sort(cgalSizes.begin(), cgalSizes.end());
    std::vector<size_t> sortedEngine = engineSizes;
    std::sort(sortedEngine.begin(), sortedEngine.end());
    if (!indexed)
        state.SkipWithError("the indexed walk declined");
    else if (engineSizes != storeSizes || listSizes != storeSizes ||
             kernelListSizes != storeSizes || kernelFlatSizes != storeSizes ||
             sortedEngine != cgalSizes || splitSizes != cgalSizes || recordSizes != cgalSizes ||
             engineRecordSizes != engineSizes)
        state.SkipWithError("the parts differ");
    const double runs = static_cast<double>(state.iterations());
    state.counters["engine_s"] = engine / runs;
    state.counters["cgal_s"] = cgal / runs;
    state.counters["lists_s"] = lists / runs;
    state.counters["kernel_lists_s"] = kernelLists / runs;
    state.counters["kernel_flat_s"] = kernelFlat / runs;
    state.counters["store_route_s"] = storeRoute / runs;
    state.counters["store_load_s"] = load / runs;
    state.counters["split_s"] = split / runs;
    state.counters["records_s"] = records / runs;
    state.counters["engine_records_s"] = engineRecords / runs;
    state.counters["explode_ratio"] = cgal > 0 ? engine / cgal : 0;
    state.counters["split_floor_ratio"] = cgal > 0 ? split / cgal : 0;
    state.counters["records_floor_ratio"] = cgal > 0 ? records / cgal : 0;
    state.counters["engine_records_ratio"] = cgal > 0 ? engineRecords / cgal : 0;
    state.counters["ours_over_floor"] = records > 0 ? engineRecords / records : 0;
    state.counters["lists_ratio"] = cgal > 0 ? lists / cgal : 0;
    state.counters["store_route_ratio"] = cgal > 0 ? storeRoute / cgal : 0;
    state.counters["triangles"] = static_cast<double>(parts.tris.size());
}

double dome(double x, double y)
{
    return -1.0 + 3.0 * std::sin(M_PI * x / 20) * std::sin(M_PI * y / 20);
}
double valley(double x, double y) { return 0.08 * std::fabs(x - 10) + 0.02 * y; }

// Seconds per triangle of A pressing the dome (n x n cells) under the
// folded surface (as many triangles).
double pressSeconds(int n, size_t& triangles)
{
    Soup a, b;
    a.grid(n, 0, 0, 20, dome);
    b.grid(n, -0.37, -0.29, 20.5, valley);
    EditStore sa, sb;
    a.load(sa);
    b.load(sb);
    const double t0 = cpuSeconds();
    sa.movePart(sb);
    const double t = cpuSeconds() - t0;
    triangles = sa.triangles();
    return t / static_cast<double>(a.tris.size());
}

void BM_StrandelMovePartGrowth(benchmark::State& state)
{
    double small = 0, large = 0;
    size_t smallOut = 0, largeOut = 0;
    for (auto _ : state) {
        small += pressSeconds(gPressSmall, smallOut);
        large += pressSeconds(gPressLarge, largeOut);
    }
    state.counters["small_us_per_triangle"] = 1e6 * small / state.iterations();
    state.counters["large_us_per_triangle"] = 1e6 * large / state.iterations();
    state.counters["growth"] = small > 0 ? large / small : 0;
    state.counters["large_triangles_after"] = static_cast<double>(largeOut);
}

} // namespace

VY_PAIRED_BENCHMARK(BM_StrandelDigVsCgalClip, ->Unit(benchmark::kMillisecond)->Iterations(1));
VY_PAIRED_BENCHMARK(
    BM_StrandelExplodeVsCgalComponents, ->Unit(benchmark::kMillisecond)->Iterations(1));
BENCHMARK(BM_StrandelMovePartGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gDigGrid = 70;
            gOutline = 100;
            gPartGrid = 7;
            gPressSmall = 22;
            gPressLarge = 71;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
