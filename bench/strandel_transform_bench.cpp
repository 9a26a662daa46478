// Transforming 10^6 points by one affine matrix: the kernel's row-form point
// transform (the batch form, and one point per call) against Eigen's affine
// transform of the same map. Each iteration times the three passes, taking
// turns at going first; the ratios to Eigen's pass of the same iteration
// ("batch_ratio_*", "single_ratio_*", above 1: the kernel is slower) are
// reported as the median of the iterations' ratios and the ratio of the
// best times. Every pass first runs once
// untimed (outputs touched, caches in the same state for all). Results
// that differ from Eigen's, or a batch that differs from one point per
// call, stop the run.
#include "CGeoMatrix3d.h"

#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

using namespace Vask;

namespace {

constexpr std::size_t kPoints = 1000000;

struct Data {
    CGeoMatrix3d matrix;
    Eigen::Affine3d affine;
    std::vector<CGeoPoint3d> points;
    std::vector<Eigen::Vector3d> eigenPoints;

    Data()
    {
        matrix = CGeoMatrix3d::rotation(0.7, CGeoVector3d(1, 2, 3), CGeoPoint3d(10, -5, 2)) *
                 CGeoMatrix3d::scaling(1.5) *
                 CGeoMatrix3d::translation(CGeoVector3d(100, 200, 300));
        // The same map in Eigen's column convention: the transpose of the row form.
        affine.matrix().setIdentity();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                affine.matrix()(i, j) = matrix(j, i);
            affine.matrix()(i, 3) = matrix(3, i);
        }
        std::mt19937_64 gen(1);
        std::uniform_real_distribution<double> c(-1e4, 1e4);
        points.resize(kPoints);
        eigenPoints.resize(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            points[i].set(c(gen), c(gen), c(gen));
            eigenPoints[i] = Eigen::Vector3d(points[i].x, points[i].y, points[i].z);
        }
    }
};

const Data& data()
{
    static const Data d;
    return d;
}

double kernelPass(std::vector<CGeoPoint3d>& out)
{
    const Data& d = data();
    const auto start = std::chrono::steady_clock::now();
    d.matrix.transformPoints(d.points.data(), out.data(), kPoints);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double kernelSinglePass(std::vector<CGeoPoint3d>& out)
{
    const Data& d = data();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kPoints; ++i)
        out[i] = d.points[i] * d.matrix;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double eigenPass(std::vector<Eigen::Vector3d>& out)
{
    const Data& d = data();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kPoints; ++i)
        out[i] = d.affine * d.eigenPoints[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StrandelTransformVsEigen(benchmark::State& state)
{
    std::vector<CGeoPoint3d> kernelOut(kPoints), singleOut(kPoints);
    std::vector<Eigen::Vector3d> eigenOut(kPoints, Eigen::Vector3d::Zero());
    kernelPass(kernelOut);
    kernelSinglePass(singleOut);
    eigenPass(eigenOut);
    vybench::Pairs batch, single;
    int turn = 0;
    for (auto _ : state) {
        double kernel = 0.0, one = 0.0, eigen = 0.0;
        if (turn++ % 2 == 0) {
            kernel = kernelPass(kernelOut);
            one = kernelSinglePass(singleOut);
            eigen = eigenPass(eigenOut);
        } else {
            eigen = eigenPass(eigenOut);
            one = kernelSinglePass(singleOut);
            kernel = kernelPass(kernelOut);
        }
        batch.add(kernel, eigen);
        single.add(one, eigen);
    }
    // Both produce the same points; the batch form the same bits as one
    // point per call.
    double worst = 0.0;
    for (std::size_t i = 0; i < kPoints; ++i)
        for (int k = 0; k < 3; ++k)
            worst =
                std::max(worst, std::abs(singleOut[i][static_cast<unsigned>(k)] - eigenOut[i][k]));
    if (!(worst <= 1e-6))
        vybench::failLoudly("kernel and Eigen results differ");
    if (std::memcmp(kernelOut.data(), singleOut.data(), kPoints * sizeof(CGeoPoint3d)) != 0)
        vybench::failLoudly("the batch form differs from one point per call");
    batch.report(state, "batch", "eigen", "batch_ratio", 1e9 / kPoints, "_ns_per_point");
    single.report(state, "single", "eigen", "single_ratio", 1e9 / kPoints, "_ns_per_point");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kPoints));
}

void BM_StrandelTransformKernel(benchmark::State& state)
{
    std::vector<CGeoPoint3d> out(kPoints);
    for (auto _ : state)
        kernelPass(out);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}

void BM_StrandelTransformEigen(benchmark::State& state)
{
    std::vector<Eigen::Vector3d> out(kPoints);
    for (auto _ : state)
        eigenPass(out);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}

} // namespace

VY_PAIRED_BENCHMARK(BM_StrandelTransformVsEigen, ->Unit(benchmark::kMillisecond));
VY_PAIRED_BENCHMARK(BM_StrandelTransformKernel, ->Unit(benchmark::kMillisecond));
VY_PAIRED_BENCHMARK(BM_StrandelTransformEigen, ->Unit(benchmark::kMillisecond));
