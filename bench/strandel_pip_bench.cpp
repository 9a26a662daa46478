// 10^6 point-in-polygon queries: the kernel's isPointInPolygon2d against
// Boost.Geometry's within on the same ring and the same points.
#include "GeoPredicates.h"

#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;

namespace {

constexpr int kQueries = 1000000;

// One ring and one set of query points, each held in both libraries' types. points[i] and
// bpoints[i] carry the same doubles, so the two counts can be compared.
struct Data {
    std::vector<Vask::CGeoPoint2d> ring;
    BPolygon polygon;
    std::vector<Vask::CGeoPoint2d> points;
    std::vector<BPoint> bpoints;
};

// A star-shaped ring of n vertices around a site far from the origin, and
// query points spread over its box.
const Data& data(int n)
{
    // Keeps each size for the life of the process, so benchmarks asking for the same n share one
    // ring and one set of points. The returned reference points into this vector: a call with a
    // new n may reallocate it, so don't hold the reference across such a call.
    static std::vector<std::pair<int, Data>> cache;
    for (const auto& e : cache)
        if (e.first == n)
            return e.second;
    Data d;
    // The seed depends on n alone, so a given size gets the same data on every run; n = 8 seeds
    // with 1242.
    std::mt19937_64 rng(1234 + n);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> angles(n);
    for (double& a : angles)
        a = 2 * 3.14159265358979323846 * u(rng);
    // Taking the vertices in angular order keeps the edges from crossing; unsorted angles would
    // give a self-intersecting ring.
    std::sort(angles.begin(), angles.end());
    const double cx = 512000.0, cy = 3456000.0;
    for (double a : angles) {
        // Radii run from 200 to 1000, so the ring stays inside the 2000-wide query box drawn
        // below.
        const double r = 200.0 + 800.0 * u(rng);
        d.ring.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
        // Copies the stored coordinates rather than computing them again, so both rings have
        // identical vertices. Only the Boost one is then closed; d.ring keeps its n vertices with
        // no repeated first point.
        bg::append(d.polygon.outer(), BPoint(d.ring.back().x, d.ring.back().y));
    }
    bg::correct(d.polygon); // closes the ring and orients it as Boost expects
    for (int i = 0; i < kQueries; ++i) {
        const double x = cx - 1000.0 + 2000.0 * u(rng), y = cy - 1000.0 + 2000.0 * u(rng);
        d.points.emplace_back(x, y);
        d.bpoints.emplace_back(x, y);
    }
    cache.emplace_back(n, std::move(d));
    return cache.back().second;
}

// Counts only a result of exactly 1 as inside; any other return value adds nothing.
long kernelCount(const Data& d)
{
    long inside = 0;
    for (const Vask::CGeoPoint2d& p : d.points)
        inside += Vask::isPointInPolygon2d(d.ring, p, 1e-10) == 1;
    return inside;
}

long boostCount(const Data& d)
{
    long inside = 0;
    // within is false for a point on the boundary, so such a point is not counted.
    for (const BPoint& p : d.bpoints)
        inside += bg::within(p, d.polygon);
    return inside;
}

void BM_KernelPointInPolygon(benchmark::State& state)
{
    // Fetched before the loop, so building the data is not timed.
    const Data& d = data(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kernelCount(d));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_BoostPointInPolygon(benchmark::State& state)
{
    const Data& d = data(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(boostCount(d));
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// Both on the same data in one run; "ratio" is kernel time over Boost time.
void BM_KernelOverBoostRatio(benchmark::State& state)
{
    const Data& d = data(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    double kernelNs = 0, boostNs = 0;
    long kernelInside = 0, boostInside = 0;
    for (auto _ : state) {
        // The middle timestamp ends the kernel's span and starts Boost's. Times add up over the
        // iterations, while the counts are overwritten, as every pass repeats the same queries.
        auto t0 = Clock::now();
        kernelInside = kernelCount(d);
        auto t1 = Clock::now();
        boostInside = boostCount(d);
        auto t2 = Clock::now();
        kernelNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        boostNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    // Random points essentially never fall on the boundary: the counts agree.
    if (kernelInside != boostInside)
        state.SkipWithError("the kernel and Boost.Geometry disagree");
    // Total queries per library: 5 iterations make 5,000,000.
    const double queries = static_cast<double>(state.iterations()) * kQueries;
    state.counters["kernel_ns_per_query"] = kernelNs / queries;
    state.counters["boost_ns_per_query"] = boostNs / queries;
    state.counters["ratio"] = boostNs > 0 ? kernelNs / boostNs : 0.0;
    state.counters["inside"] = static_cast<double>(kernelInside);
}

} // namespace

VY_PAIRED_BENCHMARK(
    BM_KernelPointInPolygon, ->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond));
VY_PAIRED_BENCHMARK(
    BM_BoostPointInPolygon, ->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond));
VY_PAIRED_BENCHMARK(
    BM_KernelOverBoostRatio, ->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond));
