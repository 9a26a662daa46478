// 10^5 points against a 1,000-vertex region: QnGeRegion::InRegion against
// boost::geometry::within on the same ring; the convex hull of 10^5 points
// against CGAL's convex_hull_2. Each pair runs on the same data in one
// benchmark; "ratio" is the library's time over the peer's.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <random>
#include <vector>

#include "QnGeConvex.h"
#include "QnGeRegion.h"

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;
using K = CGAL::Exact_predicates_inexact_constructions_kernel;

namespace {

// Time on this thread's processor clock: the ratios stay meaningful while
// other programs load the machine.
struct Clock {
    using time_point = std::chrono::nanoseconds;
    // Returns a plain count of nanoseconds from a start the clock leaves open, so only the
    // difference of two calls on the same thread means something. Seconds and remainder are joined
    // as whole numbers: 2 s and 5 ns give 2000000005.
    static time_point now()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

constexpr int kPoints = 100000;
// The centre shared by the region and the hull points. Every x of the region data lies within 1000
// of 512000 and every y within 1000 of 3456000, so the shapes are small beside their coordinates.
constexpr double kCx = 512000.0, kCy = 3456000.0;

// One data set in two forms: region and polygon get the same vertices in the same order, and
// points[i] and bpoints[i] hold the same coordinates. The comparison of the two counts rests on
// this.
struct RegionData {
    QnGeRegion region;
    BPolygon polygon;
    std::vector<QnGePoint> points;
    std::vector<BPoint> bpoints;
};

// A star-shaped ring of n vertices around a site far from the origin, and
// query points spread over its box.
const RegionData& regionData(int n)
{
    // The set is kept between calls, so repeated runs with one n build it once. The returned
    // reference stays valid, but a call with another n replaces what it refers to.
    static RegionData d;
    static int built = 0;
    if (built == n)
        return d;
    // Needed because the loops below only append: without the reset, a second n would add its
    // vertices and points to the old ones.
    d = RegionData();
    std::mt19937_64 rng(99 + n);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = 2 * 3.14159265358979323846 * u(rng);
    // Rising angles take the ring once round the centre, counterclockwise, so its edges do not
    // cross however much the radii jump between 200 and 1000.
    std::sort(angles.begin(), angles.end());
    for (double a : angles) {
        const double r = 200.0 + 800.0 * u(rng);
        const double x = kCx + r * std::cos(a), y = kCy + r * std::sin(a);
        d.region.Add(QnGeShoot(x, y, 0.0));
        bg::append(d.polygon.outer(), BPoint(x, y));
    }
    // The polygon type expects a closed, counterclockwise ring. The loop appended each vertex
    // once, so this repeats the first one at the end, as within requires.
    bg::correct(d.polygon);
    for (int i = 0; i < kPoints; ++i) {
        // The box has side 2000, twice the largest radius, so the queries fall both inside and
        // outside the ring.
        const double x = kCx - 1000.0 + 2000.0 * u(rng), y = kCy - 1000.0 + 2000.0 * u(rng);
        d.points.emplace_back(x, y, 0.0);
        d.bpoints.emplace_back(x, y);
    }
    built = n;
    return d;
}

long regionCount(const RegionData& d)
{
    long inside = 0;
    for (const QnGePoint& p : d.points)
        inside += d.region.InRegion(p);
    return inside;
}

long boostCount(const RegionData& d)
{
    long inside = 0;
    for (const BPoint& p : d.bpoints)
        inside += bg::within(p, d.polygon);
    return inside;
}

void BM_InRegionOverBoostWithin(benchmark::State& state)
{
    const RegionData& d = regionData(static_cast<int>(state.range(0)));
    double ours = 0, peer = 0;
    long a = 0, b = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        a = regionCount(d);
        const auto t1 = Clock::now();
        b = boostCount(d);
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peer += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    // Both totals come from the last iteration, which is enough because the data stay the same
    // throughout. Using them here also keeps the timed calls from being dropped as unused.
    if (a != b)
        state.SkipWithError("InRegion and Boost.Geometry disagree");
    // Queries over the whole run: 10 iterations make 10^6. The times are summed over the same
    // iterations, so the quotients are means per point.
    const double q = static_cast<double>(state.iterations()) * kPoints;
    state.counters["region_ns_per_point"] = ours / q;
    state.counters["boost_ns_per_point"] = peer / q;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
}

void BM_HullOverCgal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    std::vector<QnGePoint> pts;
    std::vector<K::Point_2> cpts;
    for (int i = 0; i < n; ++i) {
        const double x = kCx + u(rng), y = kCy + u(rng);
        pts.emplace_back(x, y, 0.0);
        cpts.emplace_back(x, y);
    }
    QnGeConvex cvx;
    std::vector<QnGePoint> hull;
    std::vector<K::Point_2> chull;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // hull is not cleared between iterations, unlike chull, whose back_inserter only appends.
        // The size check after the loop therefore relies on Convex replacing what hull held.
        cvx.Convex(pts, hull);
        const auto t1 = Clock::now();
        chull.clear();
        CGAL::convex_hull_2(cpts.begin(), cpts.end(), std::back_inserter(chull));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peer += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    // CGAL returns extreme points only, each once. Equal sizes thus require a library hull without
    // points along an edge and without the first vertex repeated at the end.
    if (hull.size() != chull.size())
        state.SkipWithError("the hull and CGAL's differ in size");
    state.counters["hull_ms"] = ours / 1e6 / static_cast<double>(state.iterations());
    state.counters["cgal_ms"] = peer / 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
}

} // namespace

VY_PAIRED_BENCHMARK(BM_InRegionOverBoostWithin, ->Arg(1000)->Unit(benchmark::kMillisecond));
VY_PAIRED_BENCHMARK(BM_HullOverCgal, ->Arg(100000)->Unit(benchmark::kMillisecond));
