// Appends entities to a database's model space, then hands the pending lists
// to a graphics model that empties them. Reports objects per second and the
// peak resident memory of the process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

#include "DbHostApplicationServices.h"
#include "OrvTesting.h"
#include "QnDbEntity.h"
#include "QnGsModel.h"
#include "VyDbDatabase.h"
#include "VyDbOpen.h"
#include "VyRxDictionary.h"

namespace {

class BenchEntity : public QnDbEntity {
public:
    BenchEntity() = default;
};

class EmptyingModel : public QnGsModel {
public:
    bool addSceneGraphRoot(QnGiDrawable*) override { return false; }
    bool add(QnGiDrawable*) override { return true; }
    bool modi(QnGiDrawable*) override { return true; }
    bool erase(QnGiDrawable*) override { return true; }
    bool onadd(QnGiDrawable*) override { return true; }
    bool DealEntArrRelation(std::vector<QnDbObject*>& objects) override
    {
        handed += objects.size();
        objects.clear();
        return true;
    }
    bool DealEntArrRelation(std::vector<QnDbEntity*>& entities) override
    {
        handed += entities.size();
        entities.clear();
        return true;
    }
    bool DealSingleEntRelation(QnDbEntity*) override { return true; }
    bool StartingMySelf() override { return true; }
    bool EndingMySelf() override { return true; }
    size_t handed = 0;
};

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

void BM_AppendAndHandOver(benchmark::State& state)
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    vydbRxInitObjectModel();
    const int64_t count = state.range(0);
    for (auto _ : state) {
        auto* db = new VyDbDatabase(true);
        EmptyingModel model;
        db->setGsModel(&model);
        for (int64_t i = 0; i < count; ++i)
            db->addWqDbEntity(new BenchEntity());
        orvtest::handOverAppended(db);
        benchmark::DoNotOptimize(model.handed);
        state.PauseTiming();
        delete db;
        state.ResumeTiming();
    }
    state.counters["objects_per_second"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["seconds_per_entity"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

// Several runs each, so that one run's page faults and cache state do not
// make the figure; the time per entity from 10^4 to 10^6 shows how it grows.
BENCHMARK(BM_AppendAndHandOver)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
