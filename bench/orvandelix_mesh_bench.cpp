// Welds a triangle soup of about a million triangles (every triangle with
// its own three corners, each corner a point of its own as a reader of an
// STL file makes them) and splits the welded mesh into vertices with
// smoothed normals. Reports triangles per second. BM_WeldAgainstHashWeld
// sets the weld against a plain hash weld (one flat open-addressing table
// on the coordinates' bit patterns, sized up front; the same outputs: new
// points and one new triangle each), the two taking turns in each
// repetition, on the soup in the order a file gives it (row after row of
// the surface) and shuffled (triangles in another order, corners turned).
// The ratio of the times ("ratio_median" of the repetitions' ratios,
// "ratio_min" of the best times, 1.0 = as fast) is reported, and a weld
// whose points or triangles differ from the plain one's stops the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "VyMeshBuild.h"
#include "bench_pairs.h"

namespace {

// A gently waved height field of side x side quads, two triangles each,
// given as a soup (row after row, or shuffled), and the same mesh welded.
struct Mesh {
    WqArray<QnGePoint*> soup;
    WqArray<tagGeIndex3*> noTriangles;
    WqArray<QnGePoint*> welded;
    WqArray<tagGeIndex3*> triangles;

    explicit Mesh(int side, bool shuffled = false) : soup(6 * side * side)
    {
        std::vector<QnGePoint> corners;
        corners.reserve(6 * static_cast<size_t>(side) * static_cast<size_t>(side));
        auto corner = [side](int i, int j) {
            const double x = 10.0 * i / side, y = 10.0 * j / side;
            return QnGePoint(x, y, 0.5 * std::sin(x) * std::cos(y));
        };
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                corners.push_back(corner(i, j));
                corners.push_back(corner(i + 1, j));
                corners.push_back(corner(i + 1, j + 1));
                corners.push_back(corner(i, j));
                corners.push_back(corner(i + 1, j + 1));
                corners.push_back(corner(i, j + 1));
            }
        if (shuffled)
            vybench::shuffleSoup(corners);
        // Each corner allocated in the order it is read.
        for (const QnGePoint& p : corners)
            soup.append(new QnGePoint(p));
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

// The soups of 708 x 708 quads (1,002,528 triangles), made once each.
Mesh& sharedMesh(int side, bool shuffled)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<Mesh>> meshes;
    std::unique_ptr<Mesh>& m = meshes[{side, shuffled}];
    if (!m)
        m = std::make_unique<Mesh>(side, shuffled);
    return *m;
}

Mesh& mesh() { return sharedMesh(708, false); }

using Clock = std::chrono::steady_clock;

// The peer: a flat open-addressing table of welded indices (linear probes,
// at least 1.25 slots per input vertex, made once up front) over the bit
// patterns of the coordinates, which are kept one welded point after
// another; outputs as MerageVerts makes them.
void plainHashWeld(const WqArray<QnGePoint*>& soup, WqArray<QnGePoint*>& outVerts,
                   WqArray<tagGeIndex3*>& outTris)
{
    const size_t n = static_cast<size_t>(soup.length());
    size_t capacity = 16;
    while (capacity < n + n / 4)
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<uint32_t> table(capacity, ~0u);
    struct Key {
        uint64_t x, y, z;
    };
    std::vector<Key> keys;
    keys.reserve(n / 4);
    std::vector<int32_t> welded(n);
    std::vector<QnGePoint*> points;
    points.reserve(n / 4);
    for (size_t i = 0; i < n; ++i) {
        const QnGePoint& p = *soup[static_cast<int>(i)];
        Key key;
        std::memcpy(&key.x, &p.x, 8);
        std::memcpy(&key.y, &p.y, 8);
        std::memcpy(&key.z, &p.z, 8);
        uint64_t h = key.x * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ key.y) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 32) ^ key.z) * 0x94D049BB133111EBull;
        h ^= h >> 31;
        size_t slot = static_cast<size_t>(h) & mask;
        for (;;) {
            const uint32_t at = table[slot];
            if (at == ~0u) {
                table[slot] = static_cast<uint32_t>(keys.size());
                welded[i] = static_cast<int32_t>(keys.size());
                keys.push_back(key);
                points.push_back(new QnGePoint(p.x, p.y, p.z));
                break;
            }
            const Key& k = keys[at];
            if (k.x == key.x && k.y == key.y && k.z == key.z) {
                welded[i] = static_cast<int32_t>(at);
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    outVerts.setPhysicalLength(static_cast<int>(points.size()));
    for (QnGePoint* p : points)
        outVerts.append(p);
    outTris.setPhysicalLength(static_cast<int>(n / 3));
    for (size_t k = 0; k + 2 < n; k += 3)
        outTris.append(new tagGeIndex3{welded[k], welded[k + 1], welded[k + 2]});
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

// Arguments: quads a side; 1 for the shuffled soup.
void BM_WeldAgainstHashWeld(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const bool shuffled = state.range(1) != 0;
    std::unique_ptr<Mesh> local;
    if (side != 708)
        local = std::make_unique<Mesh>(side, shuffled);
    Mesh& m = local ? *local : sharedMesh(side, shuffled);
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

// 708 and 1415 quads a side (10^6 and 4 x 10^6 triangles), in file order
// and shuffled.
VY_PAIRED_BENCHMARK(BM_WeldAgainstHashWeld, ->Args({708, 0})
                                                ->Args({708, 1})
                                                ->Args({1415, 0})
                                                ->Args({1415, 1})
                                                ->ArgNames({"side", "shuffled"})
                                                ->UseManualTime()
                                                ->MinTime(2.0)
                                                ->Unit(benchmark::kMillisecond));
// 71, 224, 708 and 1415 quads a side: 10^4, 10^5, 10^6 and 4 x 10^6 triangles.
BENCHMARK(BM_WeldScaling)->Arg(71)->Arg(224)->Arg(708)->Arg(1415)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

} // namespace
