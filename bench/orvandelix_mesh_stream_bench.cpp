// Writes a mesh entity of a terrain-sized grid (vertices, normals, faces,
// drawn faces and normal triples) through the memory filer and reads it back
// into a new entity. Reports triangles per second each way and the stream
// size.
#include <benchmark/benchmark.h>

#include "QnDbMemoryFiler.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"

namespace {

class BenchMesh : public VyDbEntity {
public:
    BenchMesh() = default;
};

// The dictionary lookup keeps class initialisation to one run, though both benchmarks call this in
// the same process; the object model call is made each time.
void ensureRegistry()
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    vydbRxInitObjectModel();
}

// An n x n grid of survey coordinates, two triangles a cell.
void fillGrid(BenchMesh& mesh, int n)
{
    // For n = 708 this gives 501,264 vertices and 2 * 707 * 707 = 999,698 triangles.
    const int vertices = n * n, triangles = 2 * (n - 1) * (n - 1);
    mesh.Get3dPtrArrayOriginal()->setPhysicalLength(vertices);
    mesh.GetGeNormal3dPtrArray()->setPhysicalLength(vertices);
    mesh.GetGeFaceIndexArrayOriginal()->setPhysicalLength(triangles);
    mesh.GetGeFaceIndexArray()->setPhysicalLength(triangles);
    mesh.GetGeNormaIndexArray()->setPhysicalLength(triangles);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The exclusive or makes heights vary from vertex to vertex without a random source,
            // so each run streams the same data; for n = 708 they span 100.0 to 110.23.
            mesh.Get3dPtrArrayOriginal()->append(
                new QnGePoint(5e5 + i * 2.0, 3.2e6 + j * 2.0, 100.0 + 0.01 * (i ^ j)));
            mesh.GetGeNormal3dPtrArray()->append(new QnGePoint(0, 0, 1));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Vertices lie row after row, so a step of n moves one row up. With n = 708, i = 2, j
            // = 1 the corners are 710, 711, 1418 and 1419; both triangles share the diagonal a-d
            // and wind counter-clockwise, matching the upward normals.
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            for (const tagGeIndex3& t : {tagGeIndex3{a, b, d}, tagGeIndex3{a, d, c}}) {
                // Each list gets its own heap copy. The normal triples can reuse the vertex
                // indices because normals were appended one per vertex, in the same order.
                mesh.GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3(t));
                mesh.GetGeFaceIndexArray()->append(new tagGeIndex3(t));
                mesh.GetGeNormaIndexArray()->append(new tagGeIndex3(t));
            }
        }
}

void BM_WriteMesh(benchmark::State& state)
{
    ensureRegistry();
    BenchMesh mesh;
    fillGrid(mesh, static_cast<int>(state.range(0)));
    const int64_t triangles = mesh.GetGeFaceIndexArrayOriginal()->length();
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new filer each pass keeps the length to one mesh; its construction and destruction are
        // part of the timed work.
        QnDbFileMemFiler filer;
        mesh.fileOutFields(&filer);
        bytes = static_cast<int64_t>(filer.MemFile()->length());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["stream_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_ReadMesh(benchmark::State& state)
{
    ensureRegistry();
    BenchMesh mesh;
    fillGrid(mesh, static_cast<int>(state.range(0)));
    const int64_t triangles = mesh.GetGeFaceIndexArrayOriginal()->length();
    // Written once outside the loop; every pass reads this same stream.
    QnDbFileMemFiler filer;
    mesh.fileOutFields(&filer);
    for (auto _ : state) {
        state.PauseTiming();
        auto* copy = new BenchMesh();
        // The write, and later each read, moves the filer's position, so it goes back to the start
        // before timing resumes.
        filer.seek(0, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(copy->fileInFields(&filer));
        state.PauseTiming();
        delete copy;
        state.ResumeTiming();
    }
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
}

// 708 x 708 vertices: about 10^6 triangles.
BENCHMARK(BM_WriteMesh)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMesh)->Arg(708)->Unit(benchmark::kMillisecond);

} // namespace
