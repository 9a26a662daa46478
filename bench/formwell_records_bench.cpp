// Writing and reading shape records through the memory filer, as the
// object database and cloning do: a polyline of 65,535 points (the most a
// record holds) and a textured triangle set of 10^5 triangles (3 * 10^5
// points) at survey coordinates. Throughput is the record's size per second
// (bytes_per_second, shown in MB/s units of 2^20 bytes).
#include <benchmark/benchmark.h>

#include "FormwellModule.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"
#include "VySpCurves.h"
#include "VySpModelFiles.h"

#include <cstdlib>
#include <memory>

namespace {

// Called first by each of the four benchmarks; the flag lets the setup run once for the process,
// before an entity is made or filed.
void ensureRegistry()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    // Class initialization is skipped when the class dictionary is already in the system registry;
    // the calls below it run on the first pass either way.
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    vydbRxInitObjectModel();
    vyrxEntryPoint(1, nullptr);
}

// Points run in rows of 1000, a quarter unit apart, with z rising along the whole run. For i =
// 2500, x is 500125, y is 3200000.5 and z is 122.5.
QnGePoint surveyPoint(int i)
{
    return QnGePoint(5e5 + 0.25 * (i % 1000), 3.2e6 + 0.25 * (i / 1000), 120.0 + 0.001 * i);
}

std::unique_ptr<VySpPolyline> makePolyline()
{
    auto line = std::make_unique<VySpPolyline>();
    WqArray<QnGePoint> points;
    for (int i = 0; i < 65535; ++i)
        points.append(surveyPoint(i));
    line->PointArray(points);
    return line;
}

std::unique_ptr<VySpUnivesal> makeFaceSet()
{
    auto set = std::make_unique<VySpUnivesal>();
    WqArray<QnGePoint> points;
    // Three points for each of the 10^5 triangles; only the point array is filled here.
    for (int i = 0; i < 300000; ++i)
        points.append(surveyPoint(i));
    set->PointArray(points);
    return set;
}

// The entity is built before the loop, so the time covers making a filer, writing the fields and
// dropping the filer. A new filer for each pass keeps the records from piling up in one.
template <class T> void write(benchmark::State& state, const T& entity)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        QnDbFileMemFiler filer;
        if (entity.fileOutFields(&filer) != Ncad::eOk)
            state.SkipWithError("write failed");
        // Overwritten on each pass: the entity does not change, so the last length times the
        // iteration count gives the total.
        bytes = filer.MemFile()->length();
        benchmark::DoNotOptimize(filer.MemFile()->data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["record_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The record is written once, untimed, into `source`, which must outlive the loop because `m`
// points into it. Each pass then fills a new filer with those bytes and reads a new entity from
// it, so the time includes the fill and the entity's construction and destruction.
template <class T> void read(benchmark::State& state, const T& entity)
{
    QnDbFileMemFiler source;
    entity.fileOutFields(&source);
    const QnDbMemFile* m = source.MemFile();
    const int64_t bytes = m->length();
    for (auto _ : state) {
        QnDbFileMemFiler filer;
        filer.MemFile()->assign(m->data(), m->length());
        T target;
        if (target.fileInFields(&filer) != Ncad::eOk)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(&target);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_PolylineWrite(benchmark::State& state)
{
    ensureRegistry();
    // The temporary entity lives until the end of this statement, so the reference stays valid for
    // the whole measurement.
    write(state, *makePolyline());
}
void BM_PolylineRead(benchmark::State& state)
{
    ensureRegistry();
    read(state, *makePolyline());
}
void BM_FaceSetWrite(benchmark::State& state)
{
    ensureRegistry();
    write(state, *makeFaceSet());
}
void BM_FaceSetRead(benchmark::State& state)
{
    ensureRegistry();
    read(state, *makeFaceSet());
}

BENCHMARK(BM_PolylineWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceSetWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceSetRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
