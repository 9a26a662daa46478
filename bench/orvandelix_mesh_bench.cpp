// Welds a triangle soup of about a million triangles (every triangle with
// its own three corners) and splits the welded mesh into vertices with
// smoothed normals. Reports triangles per second. The weld is measured
// against a plain hash weld (std::unordered_map on the coordinates' bit
// patterns, same outputs, same result on this mesh); the counter
// "vs_hash_weld" is the ratio of the times (1.0 = as fast).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "VyMeshBuild.h"

namespace {

// A gently waved height field of side x side quads, two triangles each,
// given as a soup, and the same mesh welded.
struct Mesh {
    WqArray<QnGePoint*> soup;
    WqArray<tagGeIndex3*> noTriangles;
    WqArray<QnGePoint*> welded;
    WqArray<tagGeIndex3*> triangles;

    explicit Mesh(int side) : soup(6 * side * side)
    {
        auto corner = [side](int i, int j) {
            const double x = 10.0 * i / side, y = 10.0 * j / side;
            return new QnGePoint(x, y, 0.5 * std::sin(x) * std::cos(y));
        };
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                soup.append(corner(i, j));
                soup.append(corner(i + 1, j));
                soup.append(corner(i + 1, j + 1));
                soup.append(corner(i, j));
                soup.append(corner(i + 1, j + 1));
                soup.append(corner(i, j + 1));
            }
        WqArray<QnGePoint2d*> tex, outTex;
        MerageVerts(soup, noTriangles, tex, triangles, welded, outTex);
    }
    ~Mesh()
    {
        freeAll(soup);
        freeAll(welded);
        freeAll(triangles);
    }
    template <class T> static void freeAll(WqArray<T*>& list)
    {
        for (int i = 0; i < list.length(); ++i)
            delete list[i];
        list.setLogicalLength(0);
    }
};

// 708 x 708 quads: 1,002,528 triangles.
Mesh& mesh()
{
    static Mesh* m = new Mesh(708);
    return *m;
}

using Clock = std::chrono::steady_clock;

// Seconds per weld of the plain hash weld, for the ratio.
double gHashWeldSeconds = 0.0;

struct BitsHash {
    size_t operator()(const std::array<uint64_t, 3>& k) const
    {
        return std::hash<uint64_t>()(k[0]) ^ (std::hash<uint64_t>()(k[1]) * 31) ^
               (std::hash<uint64_t>()(k[2]) * 1000003);
    }
};

// The peer: one hash map from the coordinates' bits to the welded index,
// outputs as MerageVerts makes them.
void plainHashWeld(const WqArray<QnGePoint*>& soup, WqArray<QnGePoint*>& outVerts,
                   WqArray<tagGeIndex3*>& outTris)
{
    const int n = soup.length();
    std::unordered_map<std::array<uint64_t, 3>, int32_t, BitsHash> index;
    index.reserve(static_cast<size_t>(n) / 4);
    std::vector<int32_t> welded(static_cast<size_t>(n));
    std::vector<QnGePoint*> points;
    for (int i = 0; i < n; ++i) {
        const QnGePoint& p = *soup[i];
        std::array<uint64_t, 3> key;
        std::memcpy(&key[0], &p.x, 8);
        std::memcpy(&key[1], &p.y, 8);
        std::memcpy(&key[2], &p.z, 8);
        const auto found = index.emplace(key, static_cast<int32_t>(points.size()));
        if (found.second)
            points.push_back(new QnGePoint(p.x, p.y, p.z));
        welded[static_cast<size_t>(i)] = found.first->second;
    }
    outVerts.setPhysicalLength(static_cast<int>(points.size()));
    for (QnGePoint* p : points)
        outVerts.append(p);
    outTris.setPhysicalLength(n / 3);
    for (int k = 0; k + 2 < n; k += 3)
        outTris.append(new tagGeIndex3{welded[static_cast<size_t>(k)],
                                       welded[static_cast<size_t>(k + 1)],
                                       welded[static_cast<size_t>(k + 2)]});
}

void BM_PlainHashWeld(benchmark::State& state)
{
    Mesh& m = mesh();
    double seconds = 0.0;
    for (auto _ : state) {
        WqArray<QnGePoint*> verts;
        WqArray<tagGeIndex3*> tris;
        const auto t0 = Clock::now();
        plainHashWeld(m.soup, verts, tris);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(verts.length());
        if (verts.length() != m.welded.length())
            state.SkipWithError("the plain weld found another vertex count");
        Mesh::freeAll(verts);
        Mesh::freeAll(tris);
    }
    gHashWeldSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(m.triangles.length()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Weld(benchmark::State& state)
{
    Mesh& m = mesh();
    WqArray<QnGePoint2d*> tex, outTex;
    double seconds = 0.0;
    for (auto _ : state) {
        WqArray<QnGePoint*> verts;
        WqArray<tagGeIndex3*> tris;
        const auto t0 = Clock::now();
        MerageVerts(m.soup, m.noTriangles, tex, tris, verts, outTex);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(verts.length());
        Mesh::freeAll(verts);
        Mesh::freeAll(tris);
    }
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(m.triangles.length()), benchmark::Counter::kIsIterationInvariantRate);
    if (gHashWeldSeconds > 0.0)
        state.counters["vs_hash_weld"] =
            seconds / static_cast<double>(state.iterations()) / gHashWeldSeconds;
}

// Time per triangle of the weld from 10^4 to 4 x 10^6 triangles (linear
// growth shows as a flat "ns_per_triangle").
void BM_WeldScaling(benchmark::State& state)
{
    Mesh m(static_cast<int>(state.range(0)));
    WqArray<QnGePoint2d*> tex, outTex;
    double seconds = 0.0;
    for (auto _ : state) {
        WqArray<QnGePoint*> verts;
        WqArray<tagGeIndex3*> tris;
        const auto t0 = Clock::now();
        MerageVerts(m.soup, m.noTriangles, tex, tris, verts, outTex);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        Mesh::freeAll(verts);
        Mesh::freeAll(tris);
    }
    state.counters["ns_per_triangle"] = seconds * 1e9 / static_cast<double>(state.iterations()) /
                                        static_cast<double>(m.triangles.length());
}

void BM_Split(benchmark::State& state)
{
    Mesh& m = mesh();
    WqArray<QnGePoint2d*> tex, outTex;
    for (auto _ : state) {
        WqArray<QnGePoint*> verts, normals;
        WqArray<tagGeIndex3*> tris;
        CopyFrom3ds(m.welded, m.triangles, tex, tris, verts, normals, outTex);
        benchmark::DoNotOptimize(normals.length());
        state.PauseTiming();
        Mesh::freeAll(verts);
        Mesh::freeAll(normals);
        Mesh::freeAll(tris);
        state.ResumeTiming();
    }
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(m.triangles.length()), benchmark::Counter::kIsIterationInvariantRate);
}

// The peer first: the weld reports its ratio to it.
BENCHMARK(BM_PlainHashWeld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Weld)->Unit(benchmark::kMillisecond);
// 71, 224, 708 and 1415 quads a side: 10^4, 10^5, 10^6 and 4 x 10^6 triangles.
BENCHMARK(BM_WeldScaling)->Arg(71)->Arg(224)->Arg(708)->Arg(1415)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

} // namespace
