// Filling the framework's dynamic array by one append per element against
// std::vector's push_back, for 10^4 to 10^6 elements of 4 and 32 bytes. Each
// iteration fills both, taking turns at going first ("ratio_*": array time
// over vector time, the median of the iterations' ratios and the ratio of
// the best times). A flat time per element means the fill is linear. The
// two fills must hold the same elements, or the run stops.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "WqArray.h"
#include "bench_pairs.h"

namespace {

struct Point4 {
    double x = 0, y = 0, z = 0, w = 1;
};

inline void make(int i, int& out) { out = i * 7 + 1; }
inline void make(int i, Point4& out) { out = Point4{double(i), 0.5 * i, -1.0 * i, 1.0}; }

using Clock = std::chrono::steady_clock;

template <class T> void BM_AppendAgainstVector(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto fillArray = [n] {
        WqArray<T> a;
        for (int i = 0; i < n; ++i) {
            T v;
            make(i, v);
            a.append(v);
        }
        benchmark::DoNotOptimize(a.asArrayPtr());
        return a;
    };
    auto fillVector = [n] {
        std::vector<T> v;
        for (int i = 0; i < n; ++i) {
            T e;
            make(i, e);
            v.push_back(e);
        }
        benchmark::DoNotOptimize(v.data());
        return v;
    };
    vybench::Pairs pairs;
    int turn = 0;
    int reallocations = 0;
    for (auto _ : state) {
        double ours = 0, peer = 0;
        auto timeArray = [&] {
            const auto t0 = Clock::now();
            WqArray<T> a = fillArray();
            ours = std::chrono::duration<double>(Clock::now() - t0).count();
            return a;
        };
        auto timeVector = [&] {
            const auto t0 = Clock::now();
            std::vector<T> v = fillVector();
            peer = std::chrono::duration<double>(Clock::now() - t0).count();
            return v;
        };
        WqArray<T> a;
        std::vector<T> v;
        if (turn++ % 2 == 0) {
            a = timeArray();
            v = timeVector();
        } else {
            v = timeVector();
            a = timeArray();
        }
        if (a.length() != n || v.size() != static_cast<size_t>(n) ||
            std::memcmp(a.asArrayPtr(), v.data(), v.size() * sizeof(T)) != 0)
            vybench::failLoudly("the array and the vector hold different elements");
        pairs.add(ours, peer);
    }
    {
        // How often one fill replaces the storage.
        WqArray<T> a;
        int physical = 0;
        for (int i = 0; i < n; ++i) {
            T e;
            make(i, e);
            a.append(e);
            if (a.physicalLength() != physical) {
                physical = a.physicalLength();
                ++reallocations;
            }
        }
    }
    pairs.report(state, "array", "vector", "ratio", 1e9 / n, "_ns_per_item");
    state.counters["reallocations"] = reallocations;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

VY_PAIRED_BENCHMARK(BM_AppendAgainstVector<int>, ->RangeMultiplier(10)
                                                     ->Range(10000, 1000000)
                                                     ->Unit(benchmark::kMillisecond));
VY_PAIRED_BENCHMARK(BM_AppendAgainstVector<Point4>, ->RangeMultiplier(10)
                                                        ->Range(10000, 1000000)
                                                        ->Unit(benchmark::kMillisecond));

} // namespace
