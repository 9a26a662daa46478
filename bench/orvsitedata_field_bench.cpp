// Inverse-distance field values of the field graph (power 2 over every
// sample) against R's gstat idw with idp = 2 and no neighbourhood limit, on
// the same vertices and samples. Goal: ours at most 0.2 of gstat's time.
#include "FieldGraph.h"
#include "bench_pairs.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

size_t vertexCount() { return std::getenv("ORV_FIELD_BENCH_SMALL") ? 10000 : 1000000; }

const std::vector<orvista::FieldSample>& samples()
{
    static const std::vector<orvista::FieldSample> s = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> u(0, 1000);
        std::vector<orvista::FieldSample> out(1000);
        for (auto& p : out)
            p = {u(rng), u(rng), 0, u(rng) / 10};
        return out;
    }();
    return s;
}

const std::vector<double>& vertices()
{
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> u(0, 1000);
        std::vector<double> out;
        out.reserve(3 * vertexCount());
        for (size_t i = 0; i < vertexCount(); ++i)
            out.insert(out.end(), {u(rng), u(rng), 0});
        return out;
    }();
    return v;
}

void BM_FieldInverseDistance(benchmark::State& state)
{
    const auto& s = samples();
    const auto& v = vertices();
    std::vector<double> values;
    for (auto _ : state) {
        orvista::InterpolateInverseDistance(s, v, values);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_FieldInverseDistance)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same values by one plain loop over the samples per vertex (a division
// per sample), on the same OpenMP threads: the yardstick of the blocked sums.
void BM_PlainInverseDistance(benchmark::State& state)
{
    const auto& s = samples();
    const auto& v = vertices();
    std::vector<double> values(v.size() / 3);
    for (auto _ : state) {
        const int64_t count = static_cast<int64_t>(values.size());
#pragma omp parallel for schedule(static)
        for (int64_t i = 0; i < count; ++i) {
            const double* p = &v[3 * static_cast<size_t>(i)];
            double num = 0.0, den = 0.0;
            for (const orvista::FieldSample& q : s) {
                const double dx = q.x - p[0], dy = q.y - p[1], dz = q.z - p[2];
                const double d2 = dx * dx + dy * dy + dz * dz;
                if (d2 < 1e-10) {
                    num = q.value, den = 1.0;
                    break;
                }
                const double w = 1.0 / d2;
                num += q.value * w;
                den += w;
            }
            values[static_cast<size_t>(i)] = num / den;
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_PlainInverseDistance)->Unit(benchmark::kMillisecond)->Iterations(1);

// gstat works in the plane; the samples and vertices above all lie at z = 0,
// so both sides weight by the same distances.
void BM_GstatIdwPeer(benchmark::State& state)
{
    vybench::runGstatPeer(state, "gstat_idw_s", [](const std::string& d) {
        std::ofstream s(d + "/s.csv"), t(d + "/t.csv");
        s.precision(17);
        t.precision(17);
        s << "x,y,v\n";
        for (const auto& p : samples())
            s << p.x << ',' << p.y << ',' << p.value << '\n';
        t << "x,y\n";
        const auto& v = vertices();
        for (size_t i = 0; i < v.size() / 3; ++i)
            t << v[3 * i] << ',' << v[3 * i + 1] << '\n';
        return "s <- read.csv('" + d + "/s.csv'); coordinates(s) <- ~x+y\n" + "t <- read.csv('" +
               d + "/t.csv'); coordinates(t) <- ~x+y\n" +
               "el <- system.time(k <- idw(v~1, s, t, idp = 2, debug.level = 0))['elapsed']";
    });
}
BENCHMARK(BM_GstatIdwPeer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
