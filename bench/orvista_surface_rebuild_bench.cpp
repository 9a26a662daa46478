// Rebuilding a body's surface as the program's command does it, against
// CGAL's isotropic_remeshing on the same triangles, both sides timed alike
// in one run (processor time of the thread; the adapter works on it):
// a closed body of about 2 x 10^5 triangles (a sphere of stacks and slices,
// at survey coordinates) is remeshed to its mean edge length in three
// passes with one relaxation step each. Ours builds the kernel's solid with
// its self-check and remeshes through the adapter, which self-checks the
// remeshed mesh while it holds it and hands it back as lists; the peer
// builds a surface mesh and remeshes it. "rebuild_ratio" = ours over CGAL;
// the two results' triangle counts must agree to 5 %. A third case, timed
// alike, is the floor for any rebuild that checks the body and its result
// as the command does: CGAL's remeshing with those checks before and after
// ("checked_cgal_ms"; "over_checked_ratio_median" = ours over it).
// A smoke run (--benchmark_min_time given) uses a fiftieth of the size.
#include "bench_pairs.h"

#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangle3d.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

int gSlices = 400, gStacks = 250; // 2 * 400 * 249 = 199,200 triangles

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Soup {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<size_t, 3>> faces;
};

// A closed sphere of radius 50 about (500100, 3500100, 80), faces outward.
Soup sphere()
{
    Soup s;
    const double cx = 500100, cy = 3500100, cz = 80, r = 50, pi = std::acos(-1.0);
    s.points.push_back({cx, cy, cz + r});
    for (int i = 1; i < gStacks; ++i) {
        const double phi = pi * i / gStacks;
        for (int j = 0; j < gSlices; ++j) {
            const double theta = 2 * pi * j / gSlices;
            s.points.push_back({cx + r * std::sin(phi) * std::cos(theta),
                                cy + r * std::sin(phi) * std::sin(theta), cz + r * std::cos(phi)});
        }
    }
    s.points.push_back({cx, cy, cz - r});
    const size_t bottom = s.points.size() - 1;
    auto at = [](int ring, int j) { return 1 + static_cast<size_t>(ring) * gSlices + j % gSlices; };
    for (int j = 0; j < gSlices; ++j)
        s.faces.push_back({0, at(0, j), at(0, j + 1)});
    for (int i = 0; i + 1 < gStacks - 1; ++i)
        for (int j = 0; j < gSlices; ++j) {
            s.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            s.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    for (int j = 0; j < gSlices; ++j)
        s.faces.push_back({bottom, at(gStacks - 2, j + 1), at(gStacks - 2, j)});
    return s;
}

double meanEdge(const Soup& s)
{
    double sum = 0;
    for (const auto& f : s.faces)
        for (int k = 0; k < 3; ++k) {
            const auto& a = s.points[f[k]];
            const auto& b = s.points[f[(k + 1) % 3]];
            sum += std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                             (a[2] - b[2]) * (a[2] - b[2]));
        }
    return sum / (3.0 * s.faces.size());
}

// The command's steps on one body; the triangle count of the result (0 when
// the body kept its mesh).
size_t ours(const Soup& s, double target)
{
    std::vector<Vask::CGeoTriangle3d> tris;
    tris.reserve(s.faces.size());
    for (const auto& f : s.faces) {
        const auto &a = s.points[f[0]], &b = s.points[f[1]], &c = s.points[f[2]];
        tris.emplace_back(Vask::CGeoPoint3d(a[0], a[1], a[2]), Vask::CGeoPoint3d(b[0], b[1], b[2]),
                          Vask::CGeoPoint3d(c[0], c[1], c[2]));
    }
    Vask::CGeoMeshTinSolid3d solid(tris, true);
    std::vector<double> coords;
    std::vector<uint64_t> corners;
    if (!solid.isValid() || !solid.isotropicRemeshing(target, {}, {}, {}, 3.0, 1.0, std::sqrt(2.0),
                                                      false, coords, corners))
        return 0;
    // The entity's points: every triangle with corners of its own.
    std::vector<std::array<double, 3>> points;
    points.reserve(corners.size());
    for (uint64_t c : corners)
        points.push_back({coords[3 * c], coords[3 * c + 1], coords[3 * c + 2]});
    return points.size() / 3;
}

// Whether a mesh passes the checks the command asks of the body and of
// its remeshed surface: no crossing or degenerate faces, closed, bounding
// its volume with outward faces.
bool checked(const Mesh& m)
{
    return !PMP::does_self_intersect(m) && CGAL::is_closed(m) && PMP::does_bound_a_volume(m) &&
           PMP::is_outward_oriented(m);
}

// CGAL's remeshing of the soup, with the checks before and after when
// asked; the triangle count (0 when a check failed).
size_t cgalRemeshing(const Soup& s, double target, bool check)
{
    std::vector<K::Point_3> points;
    points.reserve(s.points.size());
    for (const auto& p : s.points)
        points.emplace_back(p[0], p[1], p[2]);
    std::vector<std::array<size_t, 3>> triangles = s.faces;
    Mesh m;
    PMP::polygon_soup_to_polygon_mesh(points, triangles, m);
    if (check && !checked(m))
        return 0;
    PMP::isotropic_remeshing(
        faces(m), target, m,
        CGAL::parameters::number_of_iterations(3).number_of_relaxation_steps(1));
    return !check || checked(m) ? m.number_of_faces() : 0;
}

size_t peer(const Soup& s, double target) { return cgalRemeshing(s, target, false); }

// The floor for a rebuild that checks the body and its result: CGAL's
// remeshing with those checks before and after, done in CGAL directly.
size_t floorCase(const Soup& s, double target) { return cgalRemeshing(s, target, true); }

void BM_SurfaceRebuildVsCgalRemeshing(benchmark::State& state)
{
    const Soup s = sphere();
    const double target = meanEdge(s);
    vybench::Pairs pairs, floors;
    for (auto _ : state) {
        double t0 = cpuSeconds();
        const size_t a = ours(s, target);
        double t1 = cpuSeconds();
        const size_t b = peer(s, target);
        double t2 = cpuSeconds();
        const size_t c = floorCase(s, target);
        double t3 = cpuSeconds();
        if (c != b)
            vybench::failLoudly("the checked remeshing gave " + std::to_string(c) +
                                " triangles, the plain one " + std::to_string(b));
        floors.add(t1 - t0, t3 - t2);
        if (a == 0)
            vybench::failLoudly(
                "the rebuild kept the old mesh (is the adapter beside the program?)");
        if (std::abs(double(a) - double(b)) > 0.05 * double(b))
            vybench::failLoudly("triangle counts " + std::to_string(a) + " and " +
                                std::to_string(b));
        pairs.add(t1 - t0, t2 - t1);
        state.counters["triangles"] = double(s.faces.size());
    }
    pairs.report(state, "rebuild", "cgal", "rebuild_ratio");
    state.counters["checked_cgal_ms"] = 1e3 * floors.peerMedian();
    state.counters["over_checked_ratio_median"] = floors.ratioMedian();
}

} // namespace

BENCHMARK(BM_SurfaceRebuildVsCgalRemeshing)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gSlices = 56;
            gStacks = 36;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
