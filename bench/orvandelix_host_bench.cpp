// Start-up of the framework up to its working database (graphics module,
// plain library and three listed modules loaded), against making the
// working database alone; and one hand-over of 10^4 modified entities to the
// recording graphics model inside the document mutex, against walking and
// emptying a map of the same size by hand.
#include <benchmark/benchmark.h>

#include <map>

#include "DbHostApplicationServices.h"
#include "QnDbEntity.h"
#include "VyApDocManager.h"
#include "VyDbDatabase.h"
#include "OrvPending.h"
#include "VyEdCommand.h"
#include "VyFramework.h"
#include "host_support.h"
#include "host_test_log.h"

VYRX_DEFINE_FULL_MEMBERS(HostBoxEntity, QnDbEntity, 3071);

namespace {

constexpr int kEntities = 10000;

// The application of the host tests, with their program module list.
struct BenchApp : HostTestApp {
    BenchApp() { moduleFile = vyplat::executableFolder() + L"OrvandelixHostTests"; }
};

void BM_StartupToWorkingDatabase(benchmark::State& state)
{
    BenchApp app;
    for (auto _ : state) {
        vyInitialize(&app);
        benchmark::DoNotOptimize(dbHostApplicationServices()->workingDatabase());
        state.PauseTiming();
        if (!dbHostApplicationServices()->workingDatabase())
            state.SkipWithError("no working database");
        vyUninitialize();
        orvhost::clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToWorkingDatabase)->Unit(benchmark::kMicrosecond);

// The peer: the working database alone.
void BM_WorkingDatabaseAlone(benchmark::State& state)
{
    BenchApp app;
    vyInitialize(&app);
    for (auto _ : state) {
        VyDbDatabase* db = new VyDbDatabase(true);
        benchmark::DoNotOptimize(db);
        state.PauseTiming();
        delete db;
        state.ResumeTiming();
    }
    vyUninitialize();
    orvhost::clear();
}
BENCHMARK(BM_WorkingDatabaseAlone)->Unit(benchmark::kMicrosecond);

void BM_HandOverModifiedEntities(benchmark::State& state)
{
    BenchApp app;
    vyInitialize(&app);
    HostBoxEntity::rxInit();
    vyedCommand(L"new");
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    std::vector<QnDbEntity*> entities;
    for (int i = 0; i < kEntities; ++i) {
        auto* e = new HostBoxEntity;
        db->addWqDbEntity(e);
        entities.push_back(e);
    }
    VyUpdateElementEffect(db);
    orvhost::clear();
    for (auto _ : state) {
        state.PauseTiming();
        for (QnDbEntity* e : entities)
            orvtest::addPendingModified(db, e);
        orvhost::clear();
        state.ResumeTiming();
        VyUpdateElementEffect(db);
    }
    if (orvtest::hasPending(db))
        state.SkipWithError("the pending lists were not emptied");
    state.SetItemsProcessed(state.iterations() * kEntities);
    deleteVyRxClass(HostBoxEntity::desc());
    vyUninitialize();
    orvhost::clear();
}
BENCHMARK(BM_HandOverModifiedEntities)->Unit(benchmark::kMillisecond);

// The peer: the same number of entries walked and emptied by hand.
void BM_EmptyMapByHand(benchmark::State& state)
{
    std::map<int, void*> pending;
    size_t handed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kEntities; ++i)
            pending.emplace(i, &pending);
        state.ResumeTiming();
        for (auto& entry : pending)
            handed += entry.second ? 1 : 0;
        pending.clear();
    }
    benchmark::DoNotOptimize(handed);
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_EmptyMapByHand)->Unit(benchmark::kMillisecond);

} // namespace
