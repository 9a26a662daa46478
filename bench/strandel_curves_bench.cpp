// Curve algorithms of the geometry kernel: Douglas-Peucker thinning of 10^6
// vertices and the crossings of two 10^4-segment curves against
// Boost.Geometry (simplify, intersection), segment linking of 10^4 and 10^5
// shuffled segments, and sampling a circle into 10^6 points.
#include "CGeoCircArc3d.h"
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "GeoSegmentLink.h"

#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kX = 5e5, kY = 3.5e6; // a survey site

// A random walk of n vertices with steps of 1 to 3 m.
std::vector<Vask::CGeoPoint2d> walk(int n, unsigned seed)
{
    // The fixed seed repeats the same curve on each run, so timings compare equal input.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Vask::CGeoPoint2d> pts;
    pts.reserve(static_cast<size_t>(n));
    double x = kX, y = kY, heading = 0.0;
    for (int i = 0; i < n; ++i) {
        pts.emplace_back(x, y);
        // Each turn lies within 0.6 radians either way and adds to the last heading, so the curve
        // wanders instead of jittering about one direction.
        heading += (u(rng) - 0.5) * 1.2;
        const double r = 1.0 + 2.0 * u(rng);
        x += r * std::cos(heading);
        y += r * std::sin(heading);
    }
    return pts;
}

BLine toBoost(const std::vector<Vask::CGeoPoint2d>& pts)
{
    BLine l;
    l.reserve(pts.size());
    for (const Vask::CGeoPoint2d& p : pts)
        l.emplace_back(p.x, p.y);
    return l;
}

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Douglas-Peucker on 10^6 vertices with a tolerance of 0.5 m (every step is
// longer, so both apply the same rule and keep the same points).
void BM_DouglasPeuckerOverBoostSimplify(benchmark::State& state)
{
    const std::vector<Vask::CGeoPoint2d> pts = walk(1000000, 5);
    const BLine bl = toBoost(pts);
    Vask::CGeoPolyline2d line(pts);
    Vask::CGeoTol tol;
    // Must equal the distance given to bg::simplify below, otherwise the two kept counts are not
    // comparable.
    tol.setEqualPoint(0.5);
    double kernelMs = 0, boostMs = 0;
    size_t kept = 0, boostKept = 0;
    for (auto _ : state) {
        // Both sides run in one iteration, so the framework's own time covers their sum; these
        // clock readings separate them. Results are built inside the timed spans, but thin and out
        // are destroyed after t2, outside both.
        const auto t0 = Clock::now();
        const Vask::CGeoPolyline2d thin = line.sparse(tol);
        const auto t1 = Clock::now();
        BLine out;
        bg::simplify(bl, out, 0.5);
        const auto t2 = Clock::now();
        kept = thin.numControlPoints();
        boostKept = out.size();
        kernelMs += ms(t0, t1);
        boostMs += ms(t1, t2);
    }
    // Compares the counts of the last iteration, which suffices for a fixed input; a mismatch
    // marks the benchmark as failed.
    if (kept != boostKept)
        state.SkipWithError("the kernel and Boost.Geometry keep different points");
    const double it = static_cast<double>(state.iterations());
    state.counters["kernel_ms"] = kernelMs / it;
    state.counters["boost_ms"] = boostMs / it;
    // Below 1 the kernel is faster; the guard avoids dividing by a zero time.
    state.counters["ratio"] = boostMs > 0 ? kernelMs / boostMs : 0.0;
    state.counters["kept"] = static_cast<double>(kept);
}

// The crossings of two 10^4-segment curves that wander over the same area.
void BM_CurveIntersectionOverBoost(benchmark::State& state)
{
    // 10001 vertices make 10^4 segments. Both walks start at (kX, kY), so the curves share their
    // first vertex whatever the seeds.
    const std::vector<Vask::CGeoPoint2d> a = walk(10001, 6), b = walk(10001, 7);
    const BLine ba = toBoost(a), bb = toBoost(b);
    const Vask::CGeoPolyline2d ca(a), cb(b);
    double kernelMs = 0, boostMs = 0;
    size_t found = 0, boostFound = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::vector<Vask::CGeoPoint2d> pts;
        ca.intersectWith(cb, pts);
        const auto t1 = Clock::now();
        bg::model::multi_point<BPoint> out;
        bg::intersection(ba, bb, out);
        const auto t2 = Clock::now();
        found = pts.size();
        boostFound = out.size();
        kernelMs += ms(t0, t1);
        boostMs += ms(t1, t2);
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["kernel_ms"] = kernelMs / it;
    state.counters["boost_ms"] = boostMs / it;
    state.counters["ratio"] = boostMs > 0 ? kernelMs / boostMs : 0.0;
    // Both counts are only reported: unlike the thinning benchmark, a difference here does not
    // fail the run.
    state.counters["crossings"] = static_cast<double>(found);
    state.counters["boost_crossings"] = static_cast<double>(boostFound);
}

// Shuffled, partly reversed pieces of 100-segment rings at survey coordinates.
std::vector<Vask::CGeoLineSeg3d> rings(int segments)
{
    std::vector<Vask::CGeoLineSeg3d> segs;
    segs.reserve(static_cast<size_t>(segments));
    const int per = 100;
    // Whole rings are made, so the count rounds up to a multiple of 100: 250 would yield 300
    // segments, while BM_LinkSeg would still count 250 items.
    for (int r = 0; r * per < segments; ++r) {
        // Rings stand 100 to a row; r = 250 goes to column 50, row 2. With centres 300 apart and a
        // radius of 100, neighbours keep a gap of 100 and never share an end point.
        const double cx = kX + 300.0 * (r % 100), cy = kY + 300.0 * (r / 100);
        for (int i = 0; i < per; ++i) {
            // The modulo brings the last segment's end back to angle 0, so it is computed exactly
            // as the first segment's start and the ring closes without a rounding gap.
            const double a0 = 2 * M_PI * i / per, a1 = 2 * M_PI * ((i + 1) % per) / per;
            const Vask::CGeoPoint3d p(cx + 100 * std::cos(a0), cy + 100 * std::sin(a0), 0);
            const Vask::CGeoPoint3d q(cx + 100 * std::cos(a1), cy + 100 * std::sin(a1), 0);
            // Every third segment, starting with i = 0, is stored end to start: 34 of 100. Linking
            // therefore has to match either end.
            segs.emplace_back(i % 3 ? p : q, i % 3 ? q : p);
        }
    }
    std::shuffle(segs.begin(), segs.end(), std::mt19937(9));
    return segs;
}

void BM_LinkSeg(benchmark::State& state)
{
    const std::vector<Vask::CGeoLineSeg3d> segs = rings(static_cast<int>(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        // Each iteration links its own copy, so changes LinkSeg makes to its input cannot reach
        // the next one. The copy is made with the clock stopped.
        state.PauseTiming();
        std::vector<Vask::CGeoLineSeg3d> work = segs;
        state.ResumeTiming();
        std::vector<Vask::CGeoPolyline3d> out;
        Vask::LinkSeg(work, out);
        lines = out.size();
    }
    // To be read against the number of rings put in: 100 for 10^4 segments, 1000 for 10^5.
    state.counters["polylines"] = static_cast<double>(lines);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CircleSampling(benchmark::State& state)
{
    // The vector is neither along an axis nor of unit length (about 1.025).
    const Vask::CGeoCircArc3d c(Vask::CGeoPoint3d(kX, kY, 10), Vask::CGeoVector3d(0.2, 0.1, 1),
                                50.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.convert(static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

VY_PAIRED_BENCHMARK(BM_DouglasPeuckerOverBoostSimplify, ->Unit(benchmark::kMillisecond));
VY_PAIRED_BENCHMARK(BM_CurveIntersectionOverBoost, ->Unit(benchmark::kMillisecond));
// Both arguments are multiples of 100, as rings() needs to return exactly that many segments.
BENCHMARK(BM_LinkSeg)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircleSampling)->Arg(1000000)->Unit(benchmark::kMillisecond);
