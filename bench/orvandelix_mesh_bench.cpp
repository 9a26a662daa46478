// Welds a triangle soup of about a million triangles (every triangle with
// its own three corners) and splits the welded mesh into vertices with
// smoothed normals. Reports triangles per second. BM_WeldAgainstHashWeld
// sets the weld against a plain hash weld (std::unordered_map on the
// coordinates' bit patterns, the same outputs: new points and one new
// triangle each), the two taking turns in each repetition; the ratio of the
// times ("ratio_median" of the repetitions' ratios, "ratio_min" of the best
// times, 1.0 = as fast) is
// reported, and a weld whose points or triangles differ from the plain
// one's stops the run.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "VyMeshBuild.h"
#include "bench_pairs.h"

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

// Whether two welds made the same points and triangles.
bool sameWeld(const WqArray<QnGePoint*>& v1, const WqArray<tagGeIndex3*>& t1,
              const WqArray<QnGePoint*>& v2, const WqArray<tagGeIndex3*>& t2)
{
    if (v1.length() != v2.length() || t1.length() != t2.length())
        return false;
    for (int i = 0; i < v1.length(); ++i)
        if (v1[i]->x != v2[i]->x || v1[i]->y != v2[i]->y || v1[i]->z != v2[i]->z)
            return false;
    for (int i = 0; i < t1.length(); ++i)
        if (t1[i]->a != t2[i]->a || t1[i]->b != t2[i]->b || t1[i]->c != t2[i]->c)
            return false;
    return true;
}

void BM_WeldAgainstHashWeld(benchmark::State& state)
{
    Mesh local(state.range(0) == 708 ? 1 : static_cast<int>(state.range(0)));
    Mesh& m = state.range(0) == 708 ? mesh() : local;
    WqArray<QnGePoint2d*> tex, outTex;
    vybench::Pairs pairs;
    int rep = 0;
    for (auto _ : state) {
        WqArray<QnGePoint*> verts, plainVerts;
        WqArray<tagGeIndex3*> tris, plainTris;
        double ours = 0.0, plain = 0.0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto t0 = Clock::now();
            if ((turn == 0) == (rep % 2 == 0))
                MerageVerts(m.soup, m.noTriangles, tex, tris, verts, outTex);
            else
                plainHashWeld(m.soup, plainVerts, plainTris);
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            ((turn == 0) == (rep % 2 == 0) ? ours : plain) = t;
        }
        pairs.add(ours, plain);
        state.SetIterationTime(ours);
        if (!sameWeld(verts, tris, plainVerts, plainTris))
            vybench::failLoudly("the weld and the plain hash weld made different meshes");
        Mesh::freeAll(verts);
        Mesh::freeAll(tris);
        Mesh::freeAll(plainVerts);
        Mesh::freeAll(plainTris);
        ++rep;
    }
    pairs.report(state, "weld", "hash_weld");
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(m.triangles.length()), benchmark::Counter::kIsIterationInvariantRate);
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

// 708 and 1415 quads a side: 10^6 and 4 x 10^6 triangles.
VY_PAIRED_BENCHMARK(
    BM_WeldAgainstHashWeld, ->Arg(708)->Arg(1415)->UseManualTime()->MinTime(2.0)->Unit(
                                benchmark::kMillisecond));
// 71, 224, 708 and 1415 quads a side: 10^4, 10^5, 10^6 and 4 x 10^6 triangles.
BENCHMARK(BM_WeldScaling)->Arg(71)->Arg(224)->Arg(708)->Arg(1415)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

} // namespace
