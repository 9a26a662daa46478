// Plan hull of 10^6 points against CGAL's convex_hull_2; vertex normals of a
// 10^6-triangle height field; quadtree look-ups in a 10^4-vertex outline
// against Boost.Geometry's within; the point lattice with 10^6 nodes.
// "ratio" counters are kernel time over the peer's time on the same input,
// both on this thread's processor clock. The other cases report processor
// time in the CPU column: the calling thread's for the normals, the whole
// process's for the lattice, whose generation runs OpenMP loops.
#include "CGeoConvexHull.h"
#include "CGeoPolyline3d.h"
#include "CGeoRegion2d.h"
#include "CPointHomogenize.h"
#include "GeoNormals.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <benchmark/benchmark.h>

#include "bench_pairs.h"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

namespace bg = boost::geometry;
using Rings = std::vector<std::vector<Vask::CGeoPoint2d>>;

namespace {

// Time on this thread's processor clock, as the other kernel benchmarks
// take it: the ratios stay meaningful while other programs load the machine.
struct Clock {
    using time_point = std::chrono::nanoseconds;
    // Returns the reading as a plain duration, so two readings subtract directly and msSince can
    // convert the difference without a separate time point type.
    static time_point now()
    {
        timespec ts;
        // This clock advances only while the calling thread runs, so time spent waiting, or work
        // done by other threads, does not appear in the result.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

double msSince(Clock::time_point t0)
{
    // The conversion to a floating-point duration keeps fractions of a millisecond: 1,500,000 ns
    // becomes 1.5.
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// ---------------------------------------------------------------------------
// Hull

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

// The same points in each library's own type, index for index, so that no conversion falls inside
// a timed section.
struct HullData {
    std::vector<Vask::CGeoPoint3d> points;
    std::vector<K::Point_2> cgalPoints;
};

// Built on the first call and shared afterwards. Callers fetch it before their timing loop, which
// keeps generation out of the measured time.
const HullData& hullData()
{
    static HullData d = [] {
        HullData h;
        // The fixed seed gives the same sequence on each run, so timings of different runs refer
        // to the same input.
        std::mt19937_64 rng(17);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < 1000000; ++i) {
            // The square root spreads the points evenly over the disc. A draw of 0.25 gives radius
            // 250, and the circle of that radius holds a quarter of the disc's area; without the
            // root, points would crowd at the centre.
            const double r = 500.0 * std::sqrt(u(rng)), a = 2 * M_PI * u(rng);
            h.points.emplace_back(512000.0 + r * std::cos(a), 3456000.0 + r * std::sin(a),
                                  100.0 * u(rng));
            // Only x and y are passed on, taken from the stored kernel point. The random height
            // must not influence a hull in plan.
            h.cgalPoints.emplace_back(h.points.back().x, h.points.back().y);
        }
        return h;
    }();
    return d;
}

void BM_HullOverCgal(benchmark::State& state)
{
    const HullData& d = hullData();
    double kernelMs = 0, cgalMs = 0;
    // The times add up over the iterations, while the counts are overwritten, so the check after
    // the loop looks at the last iteration.
    std::size_t kernelCount = 0, cgalCount = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Vask::CGeoPolyline3d hull;
        Vask::convex(d.points, false, hull);
        kernelMs += msSince(t0);
        // The closing control point is not counted, because CGAL lists each hull vertex once. A
        // square has 5 control points on the closed polyline and 4 vertices here.
        kernelCount = hull.numControlPoints() - 1;
        t0 = Clock::now();
        std::vector<K::Point_2> out;
        CGAL::convex_hull_2(d.cgalPoints.begin(), d.cgalPoints.end(), std::back_inserter(out));
        cgalMs += msSince(t0);
        cgalCount = out.size();
    }
    // Compares the number of vertices, not their positions. A mismatch marks the whole run as
    // failed.
    if (kernelCount != cgalCount)
        state.SkipWithError("hull sizes differ");
    state.counters["kernel_ms"] = kernelMs / state.iterations();
    state.counters["cgal_ms"] = cgalMs / state.iterations();
    // Both totals cover the same number of iterations, so the count cancels out and the sums can
    // be divided directly.
    state.counters["ratio"] = kernelMs / cgalMs;
    state.counters["hull_vertices"] = static_cast<double>(kernelCount);
}

// ---------------------------------------------------------------------------
// Normals

struct Mesh {
    std::vector<Vask::CGeoPoint3d> points;
    // Zero-based indices into points, three per triangle.
    std::vector<std::vector<int>> triangles;
};

const Mesh& heightField()
{
    static Mesh m = [] {
        Mesh h;
        // 708 points a side make 707 cells each way, and two triangles per cell give 2 * 707 *
        // 707.
        const int side = 708; // 999,698 triangles
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                h.points.emplace_back(i, j, 5.0 * std::sin(i / 50.0) * std::cos(j / 50.0));
        for (int j = 0; j + 1 < side; ++j)
            for (int i = 0; i + 1 < side; ++i) {
                // Index of the cell's corner with the lowest i and j, which works because the
                // points were added with i running fastest. For i = 2, j = 1 it is 710, and the
                // cell's triangles are (710, 711, 1419) and (710, 1419, 1418). Both run
                // counterclockwise in plan, so their normals point upwards.
                const int a = j * side + i;
                h.triangles.push_back({a, a + 1, a + side + 1});
                h.triangles.push_back({a, a + side + 1, a + side});
            }
        return h;
    }();
    return m;
}

void BM_CalculateNormalsDerivedGroups(benchmark::State& state)
{
    const Mesh& m = heightField();
    // One output vector serves all iterations, so the benchmark itself does not create and free it
    // inside the loop.
    std::vector<Vask::CGeoVector3d> normals;
    for (auto _ : state)
        Vask::calculateNormals(m.points, m.triangles, normals, {});
    // Makes the reported rate triangles per second, not calls per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.triangles.size()));
}

void BM_CalculateNormalsGivenGroups(benchmark::State& state)
{
    const Mesh& m = heightField();
    // One entry per triangle, all equal, built before the loop so that filling it is not measured.
    const std::vector<unsigned long long> groups(m.triangles.size(), 1);
    std::vector<Vask::CGeoVector3d> normals;
    for (auto _ : state)
        Vask::calculateNormals(m.points, m.triangles, normals, groups);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.triangles.size()));
}

// ---------------------------------------------------------------------------
// Quadtree

using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;

// The ring and the polygon describe the same outline for the two libraries; points holds the
// positions looked up in both.
struct RegionData {
    std::vector<Vask::CGeoPoint2d> ring;
    BPolygon polygon;
    std::vector<Vask::CGeoPoint2d> points;
};

const RegionData& regionData()
{
    static RegionData d = [] {
        RegionData r;
        std::mt19937_64 rng(23);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<double> angles(10000);
        for (double& a : angles)
            a = 2 * M_PI * u(rng);
        // Ascending angles take the outline round the centre once, so it stays free of
        // self-crossings however much the radius jumps from one vertex to the next.
        std::sort(angles.begin(), angles.end());
        for (double a : angles) {
            // Radii lie between 600 and 1000, while the look-up points fill a square reaching 1000
            // from the centre on each side. The points therefore fall inside, outside and in the
            // jagged band between, where the answer depends on nearby edges.
            const double rad = 600.0 + 400.0 * u(rng);
            r.ring.emplace_back(512000.0 + rad * std::cos(a), 3456000.0 + rad * std::sin(a));
            bg::append(r.polygon.outer(), BPoint(r.ring.back().x, r.ring.back().y));
        }
        // Boost's default polygon is clockwise and closed. The ring above was appended
        // counterclockwise without repeating its first point, so it has to be reversed and closed
        // before within can be used on it.
        bg::correct(r.polygon);
        for (int i = 0; i < 1000000; ++i)
            r.points.emplace_back(512000.0 - 1000 + 2000 * u(rng),
                                  3456000.0 - 1000 + 2000 * u(rng));
        return r;
    }();
    return d;
}

// Boost.Geometry's within walks the whole outline for every point, so it is
// timed on every 100th point and compared per look-up.
void BM_QuadtreeOverBoostWithin(benchmark::State& state)
{
    const RegionData& d = regionData();
    double buildMs = 0, kernelMs = 0, boostMs = 0;
    long kernelInside = 0, kernelSample = 0, boostSample = 0;
    // Of 10^6 points, 10^4 go to Boost.
    const std::size_t stride = 100;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Vask::CGeoRegion2d region(d.ring);
        // Construction is reported on its own as build_ms and does not enter the ratio.
        buildMs += msSince(t0);
        t0 = Clock::now();
        // Reset in each iteration, so the counter describes one pass over the points and not the
        // sum of all passes.
        kernelInside = 0;
        for (const Vask::CGeoPoint2d& p : d.points)
            kernelInside += region.isInsideByQuadTree(p);
        kernelMs += msSince(t0);
        t0 = Clock::now();
        boostSample = 0;
        for (std::size_t i = 0; i < d.points.size(); i += stride)
            boostSample += bg::within(BPoint(d.points[i].x, d.points[i].y), d.polygon);
        boostMs += msSince(t0);
        // The kernel answers the sampled points again, outside the timed sections, because
        // kernelInside covers all 10^6 points and cannot be compared with Boost's count.
        kernelSample = 0;
        for (std::size_t i = 0; i < d.points.size(); i += stride)
            kernelSample += region.isInsideByQuadTree(d.points[i]);
    }
    if (kernelSample != boostSample)
        state.SkipWithError("the quadtree and Boost.Geometry disagree");
    const double n = static_cast<double>(d.points.size());
    const double kernelPer = kernelMs / state.iterations() / n;
    // Each side is divided by its own number of look-ups. If both took 50 ms per iteration, the
    // kernel would need 50 ns for each of 10^6 points and Boost 5000 ns for each of 10^4, a ratio
    // of 0.01.
    const double boostPer = boostMs / state.iterations() / (n / stride);
    state.counters["build_ms"] = buildMs / state.iterations();
    // From milliseconds to nanoseconds.
    state.counters["kernel_ns_per_lookup"] = kernelPer * 1e6;
    state.counters["boost_ns_per_lookup"] = boostPer * 1e6;
    state.counters["ratio"] = kernelPer / boostPer;
    state.counters["inside"] = static_cast<double>(kernelInside);
}

// ---------------------------------------------------------------------------
// Lattice

void BM_RunGenerateMillionNodes(benchmark::State& state)
{
    // A 1000 x 1000 outline with step 1: about 10^6 lattice nodes, with a
    // hole, a constraint line and scattered given points.
    std::vector<Vask::CGeoPoint2d> outline;
    // Dividing by the larger of |cos| and |sin| pushes the circle's points out to a square from
    // 0.5 to 999.5: i = 0 gives (999.5, 500) and i = 25 gives (500, 999.5). The corners lie at
    // 12.5 steps of 3.6 degrees, between two points, so they are cut off slightly.
    for (int i = 0; i < 100; ++i) {
        const double a = 2 * M_PI * i / 100;
        outline.emplace_back(
            500 + 499.5 * std::cos(a) / std::max(std::fabs(std::cos(a)), std::fabs(std::sin(a))),
            500 + 499.5 * std::sin(a) / std::max(std::fabs(std::cos(a)), std::fabs(std::sin(a))));
    }
    std::vector<Vask::CGeoPoint2d> given;
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> u(1.0, 999.0);
    for (int i = 0; i < 10000; ++i)
        given.emplace_back(u(rng), u(rng));
    std::size_t added = 0;
    for (auto _ : state) {
        // A new generator per iteration, so that no state carries over; handing over the input is
        // therefore part of the measured time.
        Vask::CPointHomogenize gen;
        gen.SetStep(1.0);
        gen.SetOutline(outline);
        gen.SetLSD(given);
        gen.SetHole(Rings{{{300, 300}, {400, 300}, {400, 400}, {300, 400}, {300, 300}}});
        // The offset of 0.01 keeps the line off points with whole-number coordinates. Its slope is
        // 7/8, so at x = 108 it passes y = 107.01.
        gen.SetYSX(Rings{{{100, 100.01}, {900, 800.01}}});
        if (!gen.RunGenerate())
            state.SkipWithError("RunGenerate refused the lattice");
        std::vector<Vask::CGeoPoint2d> pts;
        gen.GetPtAdd(pts);
        added = pts.size();
    }
    state.counters["added_points"] = static_cast<double>(added);
}

} // namespace

VY_PAIRED_BENCHMARK(BM_HullOverCgal, ->Unit(benchmark::kMillisecond));
BENCHMARK(BM_CalculateNormalsDerivedGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateNormalsGivenGroups)->Unit(benchmark::kMillisecond);
VY_PAIRED_BENCHMARK(BM_QuadtreeOverBoostWithin, ->Unit(benchmark::kMillisecond));
BENCHMARK(BM_RunGenerateMillionNodes)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
