// The mesh engine's plan and solid queries against CGAL on the same meshes,
// in one run (processor time of the one thread each uses):
// - 10^6 top heights (CQnMeshQuery::topZAt) on a terrain of 10^6 triangles
//   against the first hit of a vertical ray on CGAL's AABB tree of the same
//   triangles ("topz_ratio" = engine over CGAL, queries only; the index
//   builds are reported beside);
// - 10^5 point positions (ubietyOfPoint) against a closed geology-like
//   layer of about 10^6 triangles against CGAL's Side_of_triangle_mesh
//   ("ubiety_ratio"; "ubiety_disagree" counts points the two place apart);
// - draping a polyline of 10^3, 10^4 and 10^5 vertices over the terrain
//   (projectPolyline): "per_vertex_us" each, and "growth" = the time per
//   vertex at 10^5 over that at 10^3 (1 for linear cost).
// A smoke run (--benchmark_min_time given) uses meshes of about 2 x 10^4
// triangles and a hundredth of the queries.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include "StrandelTesting.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = K::Point_3;
using Mesh = CGAL::Surface_mesh<P3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

int gGrid = 707; // cells per side: 2 x 707^2 = 10^6 triangles
size_t gHeights = 1000000;
size_t gPositions = 100000;
size_t gDrapeScale = 1; // divides the drape lengths in a smoke run

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

template <class F> double timed(F&& run)
{
    const double t0 = cpuSeconds();
    run();
    return cpuSeconds() - t0;
}

constexpr double kX0 = 5e5, kY0 = 3.5e6, kCell = 2.0;

double height(double x, double y)
{
    return 1000.0 + 20.0 * std::sin(x * 0.013) * std::cos(y * 0.017) + 0.01 * x;
}

// A terrain over gGrid x gGrid cells; with `solid` a closed layer: a flat
// base 50 below, and side walls.
strandeltest::TestMesh terrain(bool solid)
{
    strandeltest::TestMesh mesh;
    std::vector<CGeoPoint3d>& pts = mesh.points;
    std::vector<std::array<int, 3>>& tris = mesh.tris;
    const int n = gGrid;
    auto at = [&](int i, int j, int layer) { return layer * (n + 1) * (n + 1) + j * (n + 1) + i; };
    for (int layer = 0; layer < (solid ? 2 : 1); ++layer)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double x = i * kCell, y = j * kCell;
                pts.emplace_back(kX0 + x, kY0 + y, layer == 0 ? height(x, y) : 900.0);
            }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.push_back({at(i, j, 0), at(i + 1, j, 0), at(i + 1, j + 1, 0)});
            tris.push_back({at(i, j, 0), at(i + 1, j + 1, 0), at(i, j + 1, 0)});
            if (solid) {
                tris.push_back({at(i, j, 1), at(i + 1, j + 1, 1), at(i + 1, j, 1)});
                tris.push_back({at(i, j, 1), at(i, j + 1, 1), at(i + 1, j + 1, 1)});
            }
        }
    if (!solid)
        return mesh;
    std::vector<std::pair<int, int>> ring;
    for (int i = 0; i < n; ++i)
        ring.emplace_back(i, 0);
    for (int j = 0; j < n; ++j)
        ring.emplace_back(n, j);
    for (int i = n; i > 0; --i)
        ring.emplace_back(i, n);
    for (int j = n; j > 0; --j)
        ring.emplace_back(0, j);
    for (size_t k = 0; k < ring.size(); ++k) {
        const auto [i0, j0] = ring[k];
        const auto [i1, j1] = ring[(k + 1) % ring.size()];
        tris.push_back({at(i0, j0, 1), at(i1, j1, 1), at(i1, j1, 0)});
        tris.push_back({at(i0, j0, 1), at(i1, j1, 0), at(i0, j0, 0)});
    }
    return mesh;
}

Mesh cgalMesh(const strandeltest::TestMesh& mesh) { return strandeltest::cgalMeshOf<Mesh>(mesh); }

void BM_TopHeightEngineOverCgal(benchmark::State& state)
{
    const strandeltest::TestMesh mesh = terrain(false);
    const double extent = gGrid * kCell;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0.0, extent);
    std::vector<std::pair<double, double>> xy(gHeights);
    for (auto& q : xy)
        q = {kX0 + u(rng), kY0 + u(rng)};
    double engineBuild = 0, engineQuery = 0, cgalBuild = 0, cgalQuery = 0, sumE = 0, sumC = 0;
    for (auto _ : state) {
        {
            strandeltest::MeshQueries store;
            engineBuild = timed([&] {
                store.load(mesh);
                store.makePlanIndex();
            });
            engineQuery = timed([&] { sumE += store.sumOfTopHeights(xy, 1e-6); });
        }
        Mesh m = cgalMesh(mesh);
        Tree tree;
        cgalBuild = timed([&] {
            tree.insert(faces(m).first, faces(m).second, m);
            tree.build();
        });
        cgalQuery = timed([&] {
            for (const auto& q : xy) {
                const K::Ray_3 ray(P3(q.first, q.second, 5000.0), K::Vector_3(0, 0, -1));
                const auto hit = tree.first_intersection(ray);
                if (hit)
                    if (const P3* p = boost::get<P3>(&hit->first))
                        sumC += p->z();
            }
        });
    }
    state.counters["triangles"] = static_cast<double>(mesh.tris.size());
    state.counters["engine_query_s"] = engineQuery;
    state.counters["cgal_query_s"] = cgalQuery;
    state.counters["engine_build_s"] = engineBuild;
    state.counters["cgal_build_s"] = cgalBuild;
    state.counters["topz_ratio"] = engineQuery / cgalQuery;
    state.counters["mean_height_diff"] = std::fabs(sumE - sumC) / static_cast<double>(xy.size());
}

void BM_PointPositionEngineOverCgal(benchmark::State& state)
{
    const strandeltest::TestMesh mesh = terrain(true);
    const double extent = gGrid * kCell;
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> u(-0.1 * extent, 1.1 * extent), w(850.0, 1080.0);
    std::vector<CGeoPoint3d> probes(gPositions);
    for (CGeoPoint3d& p : probes)
        p = CGeoPoint3d(kX0 + u(rng), kY0 + u(rng), w(rng));
    std::vector<int> ours(probes.size()), theirs(probes.size());
    double engineQuery = 0, cgalQuery = 0, engineBuild = 0, cgalBuild = 0;
    for (auto _ : state) {
        {
            strandeltest::MeshQueries store;
            engineBuild = timed([&] {
                store.load(mesh);
                store.makeNearIndex();
            });
            engineQuery = timed([&] { store.ubieties(probes, Vask::CGeoVector3d(0, 0, 1), ours); });
        }
        Mesh m = cgalMesh(mesh);
        std::unique_ptr<CGAL::Side_of_triangle_mesh<Mesh, K>> side;
        cgalBuild = timed([&] {
            side = std::make_unique<CGAL::Side_of_triangle_mesh<Mesh, K>>(m);
            // A point inside the box builds its tree (one outside the box is
            // answered without it, and the build would fall into the timed
            // queries).
            (*side)(P3(kX0 + 0.5 * extent, kY0 + 0.5 * extent, 950.0));
        });
        cgalQuery = timed([&] {
            for (size_t k = 0; k < probes.size(); ++k)
                theirs[k] =
                    (*side)(P3(probes[k].x, probes[k].y, probes[k].z)) == CGAL::ON_BOUNDED_SIDE ? 2
                                                                                                : 1;
        });
    }
    // The floor the nearest-triangle design sets: finding the nearest
    // triangle of every probe, which the position is decided from, with
    // CGAL's distance-accelerated tree.
    double cgalNearest = 0;
    {
        Mesh m = cgalMesh(mesh);
        Tree tree(faces(m).first, faces(m).second, m);
        tree.accelerate_distance_queries();
        tree.closest_point(P3(kX0 + 0.5 * extent, kY0 + 0.5 * extent, 950.0)); // builds both
        double sum = 0;
        cgalNearest = timed([&] {
            for (const CGeoPoint3d& p : probes)
                sum += tree.closest_point(P3(p.x, p.y, p.z)).z();
        });
        benchmark::DoNotOptimize(sum);
    }
    size_t disagree = 0;
    for (size_t k = 0; k < probes.size(); ++k)
        disagree += ours[k] != theirs[k];
    state.counters["cgal_nearest_s"] = cgalNearest;
    state.counters["nearest_floor_ratio"] = engineQuery / cgalNearest;
    state.counters["triangles"] = static_cast<double>(mesh.tris.size());
    state.counters["engine_query_s"] = engineQuery;
    state.counters["cgal_query_s"] = cgalQuery;
    state.counters["engine_build_s"] = engineBuild;
    state.counters["cgal_build_s"] = cgalBuild;
    state.counters["ubiety_ratio"] = engineQuery / cgalQuery;
    state.counters["ubiety_disagree"] = static_cast<double>(disagree);
}

void BM_DrapeGrowth(benchmark::State& state)
{
    strandeltest::MeshQueries query;
    query.load(terrain(false));
    query.makeTriangleIndex();
    double z0 = 0;
    query.topZAt(kX0 + 1, kY0 + 1, z0, 1e-6); // the plan index is made before the timing
    const double extent = gGrid * kCell;
    // A winding path over the terrain, each segment about one cell long.
    auto path = [&](size_t n) {
        std::vector<CGeoPoint3d> p;
        p.reserve(n);
        for (size_t k = 0; k < n; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(n);
            const double r = 0.35 * extent * (0.2 + 0.8 * t);
            const double a =
                t * 6.283185307179586 * (static_cast<double>(n) * kCell / (2.2 * extent));
            p.emplace_back(kX0 + 0.5 * extent + r * std::cos(a),
                           kY0 + 0.5 * extent + r * std::sin(a), 0);
        }
        return p;
    };
    double perVertex[3] = {0, 0, 0};
    const size_t sizes[3] = {1000 / gDrapeScale, 10000 / gDrapeScale, 100000 / gDrapeScale};
    // Every size starts from the same state: the store's records are out of
    // the caches (a larger path would otherwise find the part a smaller one
    // walked still cached, and the first run alone would pay the heap's
    // growth), so the per-vertex figures compare like with like.
    std::vector<char> evict(size_t(256) << 20, 1);
    auto coldCaches = [&] {
        for (size_t i = 0; i < evict.size(); i += 64)
            evict[i] = static_cast<char>(evict[i] + 1);
        benchmark::DoNotOptimize(evict.data());
    };
    {
        std::vector<CGeoPolyline3d> out; // grows the heap once, untimed
        query.projectPolyline(path(sizes[2]), false, out, 1e-10);
    }
    for (auto _ : state) {
        for (int s = 0; s < 3; ++s) {
            const std::vector<CGeoPoint3d> p = path(sizes[s]);
            std::vector<CGeoPolyline3d> out;
            coldCaches();
            const double t = timed([&] { query.projectPolyline(p, false, out, 1e-10); });
            perVertex[s] = t / static_cast<double>(sizes[s]) * 1e6;
        }
    }
    state.counters["per_vertex_us_1e3"] = perVertex[0];
    state.counters["per_vertex_us_1e4"] = perVertex[1];
    state.counters["per_vertex_us_1e5"] = perVertex[2];
    state.counters["growth"] = perVertex[2] / perVertex[0];
}

VY_PAIRED_BENCHMARK(BM_TopHeightEngineOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));
VY_PAIRED_BENCHMARK(BM_PointPositionEngineOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));
BENCHMARK(BM_DrapeGrowth)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gGrid = 100;
            gHeights = 10000;
            gPositions = 1000;
            gDrapeScale = 10;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
