// Throughput of point transforms and 4x4 products of the geometry library,
// each against the same loop written on Eigen. The Eigen runs record their
// time per item in a shared table; the library runs report the ratio of
// their own time per item to it as the counter "vs_eigen" (1.0 = as fast).
// Point transforms run from 10^4 to 4 x 10^6 points (a flat time per item is
// linear growth), in the batch form and one point per call.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "QnGeContext.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"

namespace {

std::map<std::string, double>& eigenNsPerItem()
{
    static std::map<std::string, double> table;
    return table;
}

std::vector<QnGePoint> makePoints(size_t n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-100, 100);
    std::vector<QnGePoint> pts(n);
    for (auto& p : pts)
        p.set(u(rng), u(rng), u(rng));
    return pts;
}

QnGeMatrix makeMatrix(int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    QnGeMatrix m;
    for (int i = 0; i < 16; ++i)
        static_cast<double*>(m)[i] = u(rng);
    return m;
}

double nsPerItem(benchmark::State& state, double seconds)
{
    return seconds * 1e9 / static_cast<double>(state.iterations() * state.range(0));
}

void reportRatio(benchmark::State& state, const std::string& key, double seconds)
{
    const auto it = eigenNsPerItem().find(key);
    if (it != eigenNsPerItem().end() && it->second > 0.0)
        state.counters["vs_eigen"] = nsPerItem(state, seconds) / it->second;
}

using Clock = std::chrono::steady_clock;

void BM_Eigen_TransformPoints(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const QnGeMatrix qm = makeMatrix(2);
    Eigen::Matrix4d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = qm(r, c);
    std::vector<Eigen::Vector4d> pts(n);
    const auto src = makePoints(n);
    for (size_t i = 0; i < n; ++i)
        pts[i] = Eigen::Vector4d(src[i].x, src[i].y, src[i].z, 1.0);
    // Outputs touched before timing, as the library runs' are.
    std::vector<Eigen::Vector4d> out(n, Eigen::Vector4d::Zero());
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i)
            out[i] = m * pts[i];
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_point"] = nsPerItem(state, seconds);
    eigenNsPerItem()["transform" + std::to_string(n)] = nsPerItem(state, seconds);
}

void BM_Vennick_TransformPoints(benchmark::State& state)
{
    QnGeContext::gMatrixForm = static_cast<QnMatrixForm>(state.range(1));
    const size_t n = static_cast<size_t>(state.range(0));
    const QnGeMatrix m = makeMatrix(2);
    const auto src = makePoints(n);
    std::vector<QnGePoint> out(n);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QnGePoint::setToProducts(m, src.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_point"] = nsPerItem(state, seconds);
    reportRatio(state, "transform" + std::to_string(n), seconds);
    QnGeContext::gMatrixForm = kMatrixFormColumn;
}

void BM_Vennick_TransformPointsOneByOne(benchmark::State& state)
{
    QnGeContext::gMatrixForm = static_cast<QnMatrixForm>(state.range(1));
    const size_t n = static_cast<size_t>(state.range(0));
    const QnGeMatrix m = makeMatrix(2);
    const auto src = makePoints(n);
    std::vector<QnGePoint> out(n);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i)
            out[i].setToProduct(m, src[i]);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_point"] = nsPerItem(state, seconds);
    reportRatio(state, "transform" + std::to_string(n), seconds);
    QnGeContext::gMatrixForm = kMatrixFormColumn;
}

void BM_Eigen_MatrixProduct(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<Eigen::Matrix4d> a(n), b(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        a[i] = Eigen::Matrix4d::Random();
        b[i] = Eigen::Matrix4d::Random();
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i)
            out[i].noalias() = a[i] * b[i];
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    eigenNsPerItem()["product"] = nsPerItem(state, seconds);
}

void BM_Vennick_MatrixProduct(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<QnGeMatrix> a(n), b(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        a[i] = makeMatrix(static_cast<int>(2 * i));
        b[i] = makeMatrix(static_cast<int>(2 * i + 1));
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i)
            out[i].setToProduct(a[i], b[i]);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportRatio(state, "product", seconds);
}

} // namespace

// Eigen first: the library runs compare with its figures.
BENCHMARK(BM_Eigen_TransformPoints)->Arg(4096)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(4000000);
BENCHMARK(BM_Vennick_TransformPoints)
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({4000000, 0});
BENCHMARK(BM_Vennick_TransformPointsOneByOne)->Args({4096, 0})->Args({4096, 1});
BENCHMARK(BM_Eigen_MatrixProduct)->Arg(1024);
BENCHMARK(BM_Vennick_MatrixProduct)->Arg(1024);
