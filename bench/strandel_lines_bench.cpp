// Triangle records of 10^6 loose triangles (a terrain at survey coordinates,
// three unshared corners per triangle): the kernel builds the shared-point
// record from the faces and welds it; CGAL repairs the same soup
// (repair_polygon_soup) and orients it (orient_polygon_soup). "ratio" is
// kernel time over CGAL time; both run on 2 threads where they can.
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include <omp.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

using namespace Vask;
namespace PMP = CGAL::Polygon_mesh_processing;
using K = CGAL::Exact_predicates_inexact_constructions_kernel;

namespace {

constexpr int kGrid = 708; // 2 * 708^2 = 1,002,528 triangles
constexpr double kX0 = 500000.0, kY0 = 3000000.0;

// Takes grid offsets, not survey coordinates; the large origin is added to x and y alone.
double height(double x, double y) { return 3.0 * std::sin(0.013 * x) + 2.0 * std::cos(0.007 * y); }

const std::vector<CGeoTriangleFace>& soup()
{
    static const std::vector<CGeoTriangleFace> faces = [] {
        std::vector<CGeoTriangleFace> f;
        f.reserve(2 * kGrid * kGrid);
        // A corner's coordinates depend on i and j alone, so the copies held by neighbouring
        // triangles are identical to the last bit and can be merged again.
        auto at = [](int i, int j) { return CGeoPoint3d(kX0 + i, kY0 + j, height(i, j)); };
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                // Both triangles of a cell share the diagonal from (i, j) to (i + 1, j + 1) and
                // run counter-clockwise in plan. The 3,007,584 corners stand for 709 * 709 =
                // 502,681 distinct points.
                f.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                f.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        return f;
    }();
    return faces;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_BuildAndWeldKernelOverCgal(benchmark::State& state)
{
    omp_set_num_threads(2);
    // Fetched before any clock is read, so generating the triangles is charged to neither side.
    const std::vector<CGeoTriangleFace>& faces = soup();
    double kernelS = 0, cgalS = 0, buildS = 0;
    size_t kernelPoints = 0, cgalPoints = 0, kernelTris = 0, cgalTris = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CGeoTriangleTopology topo;
        topo.set(faces);
        const auto tb = std::chrono::steady_clock::now();
        // Neighbouring grid corners are 1 apart in plan, a hundred times the 0.01 given here.
        topo.DuplicateRemoval(0.01);
        const auto t1 = std::chrono::steady_clock::now();
        // The build time is a part of the kernel time taken from t0 to t1, not an addition to it.
        buildS += seconds(t0, tb);
        kernelPoints = topo.pointSize();
        kernelTris = topo.indexSize();

        // The same soup as CGAL takes it: three points per triangle.
        const auto t2 = std::chrono::steady_clock::now();
        // Filling these lists falls within CGAL's time, as topo.set() falls within the kernel's.
        std::vector<K::Point_3> points;
        std::vector<std::array<std::size_t, 3>> polygons;
        points.reserve(faces.size() * 3);
        polygons.reserve(faces.size());
        for (const CGeoTriangleFace& f : faces) {
            // Triangle number f gets the points 3f, 3f + 1 and 3f + 2, so no index is shared yet.
            const std::size_t b = points.size();
            for (unsigned k = 0; k < 3; ++k)
                points.emplace_back(f[k].x, f[k].y, f[k].z);
            polygons.push_back({b, b + 1, b + 2});
        }
        // Repair has to come first: until equal points are merged, no two triangles share an index
        // and orientation finds no neighbours to follow.
        PMP::repair_polygon_soup(points, polygons);
        PMP::orient_polygon_soup(points, polygons);
        const auto t3 = std::chrono::steady_clock::now();
        cgalPoints = points.size();
        cgalTris = polygons.size();
        kernelS += seconds(t0, t1);
        cgalS += seconds(t2, t3);
    }
    // The times are averaged over the passes, while the point and triangle counts are those of the
    // last pass. The lower bound of 1 avoids dividing by zero.
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["kernel_s"] = kernelS / it;
    state.counters["cgal_s"] = cgalS / it;
    state.counters["kernel_build_s"] = buildS / it;
    state.counters["ratio"] = cgalS > 0 ? kernelS / cgalS : 0.0;
    state.counters["kernel_points"] = static_cast<double>(kernelPoints);
    state.counters["cgal_points"] = static_cast<double>(cgalPoints);
    state.counters["kernel_triangles"] = static_cast<double>(kernelTris);
    state.counters["cgal_triangles"] = static_cast<double>(cgalTris);
}

} // namespace

VY_PAIRED_BENCHMARK(BM_BuildAndWeldKernelOverCgal, ->Unit(benchmark::kSecond)->Iterations(1));
