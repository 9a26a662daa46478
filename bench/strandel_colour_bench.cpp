// Value colouring of a terrain mesh: 10 bands from 10^3 samples over
// 2.5 x 10^4 and 10^5 faces, steps with isolines. The per-face time of the
// two sizes is reported as counters; with each vertex interpolated once the
// cost grows about linearly with the faces.
#include "CGeoMeshTrangular3d.h"
#include "CGeoRibbon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace Vask;

namespace {

// Cuts n by n unit cells into two triangles each, so n = 112 gives 25088 faces and n = 224 gives
// 100352. Triangles are passed separately; shared corners come from the same expression and so
// have identical coordinates.
CGeoMeshTinSurface3d grid(int n)
{
    std::vector<CGeoTriangle3d> tris;
    tris.reserve(static_cast<size_t>(2 * n * n));
    auto at = [](int i, int j) {
        const double x = i, y = j;
        return CGeoPoint3d(x, y, 5.0 * std::sin(x / 40.0) + 3.0 * std::cos(y / 30.0));
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Both triangles run counterclockwise in plan and share the diagonal from (i, j) to (i
            // + 1, j + 1).
            tris.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            tris.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return CGeoMeshTinSurface3d(tris, false);
}

std::vector<CGeoAttributePoint3d> samples(double side)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, side);
    std::vector<CGeoAttributePoint3d> s;
    for (int i = 0; i < 1000; ++i) {
        const double x = u(rng), y = u(rng);
        // The value stays within 50 - 40 = 10 and 50 + 40 = 90, the span of the ribbon's levels in
        // colour().
        s.emplace_back(x, y, 0.0, 50.0 + 40.0 * std::sin(x / 60.0) * std::cos(y / 50.0));
    }
    return s;
}

void colour(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const CGeoMeshTinSurface3d mesh = grid(n);
    const std::vector<CGeoAttributePoint3d> s = samples(n);
    CGeoRibbon ribbon;
    // Eleven levels bound ten bands: 10, 18, up to 90. The factor repeats 20 * k in three bytes, a
    // grey; at k = 10 it is 200, still below 256, so no byte carries into the next.
    for (int k = 0; k <= 10; ++k)
        ribbon.add(10.0 + 8.0 * k, 0x010101ul * static_cast<unsigned long>(20 * k));
    ribbon.setIsoline(true);
    size_t pieces = 0;
    for (auto _ : state) {
        std::vector<CGeoAttributePoint3d> points;
        std::vector<std::vector<int>> triangles;
        std::vector<CGeoPolyline3d> isolines;
        mesh.get(ribbon, s, points, triangles, isolines);
        pieces = triangles.size();
        benchmark::DoNotOptimize(points.data());
    }
    const double faces = static_cast<double>(mesh.numTriangles());
    state.counters["faces"] = faces;
    state.counters["pieces"] = static_cast<double>(pieces);
    // Rate and invert together turn faces times iterations into seconds per face.
    state.counters["per_face"] =
        benchmark::Counter(faces * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(colour)->Arg(112)->Arg(224)->Unit(benchmark::kMillisecond);
