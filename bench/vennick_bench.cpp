// Throughput of point transforms and 4x4 products of the geometry library,
// each against the same loop written on Eigen.
//
// BM_TransformAgainstEigen: each iteration transforms the points in the
// batch form, one point per call and with Eigen (Matrix4d times Vector4d),
// taking turns at going first; the ratios to Eigen's pass of the same
// iteration ("batch_ratio_*", "single_ratio_*", 1.0 = as fast) are reported
// as the median of the iterations' ratios and the ratio of the best times,
// from 4096 to 4 x 10^6 points (a flat time
// per point is linear growth), in the column form and, at 4096 points, the
// row form. Results that differ from Eigen's, or a batch that differs from
// one point per call, stop the run.
//
// The 4x4 products: the Eigen run records its time per product in a table;
// the library run reports the ratio of its own to it as "vs_eigen".
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "QnGeContext.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "bench_pairs.h"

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
    const auto it = eigenNsPerItem().find(key + (vybench::TwoCores::held() ? "/cores:2" : ""));
    if (it != eigenNsPerItem().end() && it->second > 0.0)
        state.counters["vs_eigen"] = nsPerItem(state, seconds) / it->second;
}

using Clock = std::chrono::steady_clock;

void BM_TransformAgainstEigen(benchmark::State& state)
{
    const auto form = static_cast<QnMatrixForm>(state.range(1));
    QnGeContext::gMatrixForm = form;
    const size_t n = static_cast<size_t>(state.range(0));
    const QnGeMatrix qm = makeMatrix(2);
    // Eigen takes column vectors: the row form's matrix transposed.
    Eigen::Matrix4d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = form == kMatrixFormRow ? qm(c, r) : qm(r, c);
    const auto src = makePoints(n);
    std::vector<Eigen::Vector4d> pts(n);
    for (size_t i = 0; i < n; ++i)
        pts[i] = Eigen::Vector4d(src[i].x, src[i].y, src[i].z, 1.0);
    std::vector<QnGePoint> batchOut(n), singleOut(n);
    std::vector<Eigen::Vector4d> eigenOut(n, Eigen::Vector4d::Zero());
    auto timed = [](auto pass) {
        const auto t0 = Clock::now();
        pass();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto batchPass = [&] {
        QnGePoint::setToProducts(qm, src.data(), batchOut.data(), n);
        benchmark::DoNotOptimize(batchOut.data());
        benchmark::ClobberMemory();
    };
    auto singlePass = [&] {
        for (size_t i = 0; i < n; ++i)
            singleOut[i].setToProduct(qm, src[i]);
        benchmark::DoNotOptimize(singleOut.data());
        benchmark::ClobberMemory();
    };
    auto eigenPass = [&] {
        for (size_t i = 0; i < n; ++i)
            eigenOut[i] = m * pts[i];
        benchmark::DoNotOptimize(eigenOut.data());
        benchmark::ClobberMemory();
    };
    // Outputs touched and caches in the same state for all before timing.
    batchPass();
    singlePass();
    eigenPass();
    vybench::Pairs batch, single;
    int turn = 0;
    for (auto _ : state) {
        double b = 0, one = 0, e = 0;
        if (turn++ % 2 == 0) {
            b = timed(batchPass);
            one = timed(singlePass);
            e = timed(eigenPass);
        } else {
            e = timed(eigenPass);
            one = timed(singlePass);
            b = timed(batchPass);
        }
        batch.add(b, e);
        single.add(one, e);
    }
    for (size_t i = 0; i < n; ++i) {
        const double got[3] = {singleOut[i].x, singleOut[i].y, singleOut[i].z};
        for (int k = 0; k < 3; ++k)
            if (!(std::abs(got[k] - eigenOut[i][k]) <= 1e-9 * (1.0 + std::abs(eigenOut[i][k]))))
                vybench::failLoudly("the library's points differ from Eigen's");
        if (batchOut[i].x != singleOut[i].x || batchOut[i].y != singleOut[i].y ||
            batchOut[i].z != singleOut[i].z)
            vybench::failLoudly("the batch form differs from one point per call");
    }
    const double perPoint = 1e9 / static_cast<double>(n);
    batch.report(state, "batch", "eigen", "batch_ratio", perPoint, "_ns_per_point");
    single.report(state, "single", "eigen", "single_ratio", perPoint, "_ns_per_point");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(form == kMatrixFormRow ? "row form" : "column form");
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
    eigenNsPerItem()[vybench::TwoCores::held() ? "product/cores:2" : "product"] =
        nsPerItem(state, seconds);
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

VY_PAIRED_BENCHMARK(BM_TransformAgainstEigen, ->Args({4096, 0})
                                                  ->Args({4096, 1})
                                                  ->Args({10000, 0})
                                                  ->Args({100000, 0})
                                                  ->Args({1000000, 0})
                                                  ->Args({4000000, 0}));
// Eigen first: the library's product compares with its figure.
VY_PAIRED_BENCHMARK(BM_Eigen_MatrixProduct, ->Arg(1024));
VY_PAIRED_BENCHMARK(BM_Vennick_MatrixProduct, ->Arg(1024));
