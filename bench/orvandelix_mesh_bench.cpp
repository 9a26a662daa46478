// Welds a triangle soup of about a million triangles (every triangle with
// its own three corners) and splits the welded mesh into vertices with
// smoothed normals. Reports triangles per second.
#include <benchmark/benchmark.h>

#include <cmath>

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

void BM_Weld(benchmark::State& state)
{
    Mesh& m = mesh();
    WqArray<QnGePoint2d*> tex, outTex;
    for (auto _ : state) {
        WqArray<QnGePoint*> verts;
        WqArray<tagGeIndex3*> tris;
        MerageVerts(m.soup, m.noTriangles, tex, tris, verts, outTex);
        benchmark::DoNotOptimize(verts.length());
        state.PauseTiming();
        Mesh::freeAll(verts);
        Mesh::freeAll(tris);
        state.ResumeTiming();
    }
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(m.triangles.length()), benchmark::Counter::kIsIterationInvariantRate);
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

BENCHMARK(BM_Weld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

} // namespace
