// Saves a database of 10^5 entities (plain entities and small mesh entities
// of a terrain grid) to an object-database file and reads it back into a new
// database. Reports entities per second each way and the file size. A
// million such entities are read once more with the peak memory of the read
// ("read_peak_MiB": the process's peak resident size, reset just before the
// read; the database being read into counts, the saved one is gone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <malloc.h>

#include <sys/stat.h>
#include <unistd.h>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "QnDbEntity.h"
#include "VyDbDatabase.h"
#include "VyDbDocumentLink.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "vyplat/Text.h"

namespace {

void ensureRegistry()
{
    orvtest::registerClasses();
    vydbSetDocumentLink(&orvtest::sharedDocument());
}

// Half plain entities, half mesh entities of one grid cell (4 vertices,
// 2 triangles) at survey coordinates.
VyDbDatabase* makeDatabase(int count)
{
    auto* db = new VyDbDatabase(true);
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            db->addWqDbEntity(new TestEntity());
            continue;
        }
        auto* mesh = new TestSampleMesh();
        const double x = 5e5 + (i % 1000) * 2.0, y = 3.2e6 + (i / 1000) * 2.0;
        for (int k = 0; k < 4; ++k)
            mesh->Get3dPtrArrayOriginal()->append(
                new QnGePoint(x + (k & 1) * 2.0, y + (k >> 1) * 2.0, 100.0));
        mesh->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{0, 1, 3});
        mesh->GetGeFaceIndexArrayOriginal()->append(new tagGeIndex3{0, 3, 2});
        mesh->SetEntName(L"cell");
        db->addWqDbEntity(mesh);
    }
    return db;
}

std::string benchFile()
{
    return "/tmp/orvandelix_vyb_bench_" + std::to_string(::getpid()) + ".vyb";
}

void BM_SaveVyb(benchmark::State& state)
{
    ensureRegistry();
    const int count = static_cast<int>(state.range(0));
    VyDbDatabase* db = makeDatabase(count);
    dbHostApplicationServices()->setWorkingDatabase(db);
    const std::string path = benchFile();
    const std::wstring wide = vyplat::utf8ToWide(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(db->saveAs(wide.c_str()));
    struct stat info {};
    ::stat(path.c_str(), &info);
    state.counters["entities_per_second"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MiB"] = static_cast<double>(info.st_size) / (1024.0 * 1024.0);
    dbHostApplicationServices()->setWorkingDatabase(nullptr);
    delete db;
    std::remove(path.c_str());
}

void BM_ReadVyb(benchmark::State& state)
{
    ensureRegistry();
    const int count = static_cast<int>(state.range(0));
    const std::string path = benchFile();
    const std::wstring wide = vyplat::utf8ToWide(path);
    {
        VyDbDatabase* db = makeDatabase(count);
        dbHostApplicationServices()->setWorkingDatabase(db);
        db->saveAs(wide.c_str());
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto* db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        state.ResumeTiming();
        const Ncad::ErrorStatus es = db->readFile(wide.c_str());
        if (es != Ncad::eOk) {
            state.SkipWithError(("reading answered " + std::to_string(es)).c_str());
            break;
        }
        state.PauseTiming();
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        state.ResumeTiming();
    }
    state.counters["entities_per_second"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
}

// The peak resident size since the last reset, in MiB; 0 when the system
// does not tell.
double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    return 0.0;
}

void resetPeakResident()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ReadVybPeakMemory(benchmark::State& state)
{
    ensureRegistry();
    const int count = static_cast<int>(state.range(0));
    const std::string path = benchFile();
    const std::wstring wide = vyplat::utf8ToWide(path);
    {
        VyDbDatabase* db = makeDatabase(count);
        dbHostApplicationServices()->setWorkingDatabase(db);
        db->saveAs(wide.c_str());
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
    }
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakResident();
        auto* db = new VyDbDatabase(true);
        dbHostApplicationServices()->setWorkingDatabase(db);
        state.ResumeTiming();
        const Ncad::ErrorStatus es = db->readFile(wide.c_str());
        state.PauseTiming();
        peak = std::max(peak, peakResidentMiB());
        if (es != Ncad::eOk)
            state.SkipWithError(("reading answered " + std::to_string(es)).c_str());
        dbHostApplicationServices()->setWorkingDatabase(nullptr);
        delete db;
        state.ResumeTiming();
    }
    state.counters["entities_per_second"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["read_peak_MiB"] = peak;
    std::remove(path.c_str());
}

BENCHMARK(BM_SaveVyb)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVyb)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVybPeakMemory)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
