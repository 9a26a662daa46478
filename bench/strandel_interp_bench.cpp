// Kriging over survey-sized sample sets: 10^5 targets from 5 x 10^5 samples
// with about 30 neighbours each, on one thread (the figure the goal is set
// for) and on two, and the neighbour search alone against a k-nearest search
// over a uniform grid of buckets. With
// VY_BENCH_GSTAT=1 and R's gstat installed, gstat's ordinary Kriging with
// nmax = 30 on the same data is timed too and reported as a counter.
#include "CInterpolationKriging.h"
#include "bench_pairs.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

using namespace Vask;

namespace {

// Sample and target positions are both drawn from this square, and GridKnn subtracts the same
// origin before dividing by its cell size, so the three values must change together for all of
// them.
constexpr double kOriginX = 5e5, kOriginY = 3.5e6, kSide = 10000.0;

const std::vector<CGeoAttributePoint3d>& samples()
{
    // Built on the first call and kept for the life of the process, so every caller works on one
    // list and GridKnn may hold a reference to it.
    static const std::vector<CGeoAttributePoint3d> s = [] {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(0.0, kSide);
        std::vector<CGeoAttributePoint3d> out;
        out.reserve(500000);
        for (int i = 0; i < 500000; ++i) {
            // Two declarators in one statement are evaluated left to right, so x always takes the
            // first draw and the fixed seed gives the same list each time.
            const double x = u(rng), y = u(rng);
            out.emplace_back(kOriginX + x, kOriginY + y, 0.0,
                             100.0 + 20.0 * std::sin(x / 900.0) * std::cos(y / 700.0));
        }
        return out;
    }();
    return s;
}

std::vector<CGeoAttributePoint3d> targets(size_t n)
{
    // The seed is fixed, so benchmarks asking for the same n get the same targets; it differs from
    // the samples' seed, so targets do not simply repeat sample positions.
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> u(0.0, kSide);
    std::vector<CGeoAttributePoint3d> out;
    for (size_t i = 0; i < n; ++i)
        out.emplace_back(kOriginX + u(rng), kOriginY + u(rng), 0.0, 0.0);
    return out;
}

// k nearest in plan by buckets of a uniform grid, growing rings of cells
// until the k-th distance is inside the searched square.
class GridKnn {
public:
    GridKnn(const std::vector<CGeoAttributePoint3d>& pts, double cell) : m_pts(pts), m_cell(cell)
    {
        // The extra row and column keep a coordinate on the far edge inside the grid. With 30
        // samples per cell out of 500000, the cell is sqrt(6000) = 77.46 wide, 10000 / 77.46 =
        // 129.1 rounds up to 130, and m_n is 131.
        m_n = static_cast<int>(std::ceil(kSide / cell)) + 1;
        // Counting sort by cell: the count of cell c goes into slot c + 1, which is why there is
        // one slot more than there are cells.
        m_start.assign(static_cast<size_t>(m_n) * m_n + 1, 0);
        for (const auto& p : pts)
            ++m_start[index(p.x, p.y) + 1];
        // The running sum turns counts into offsets, so cell c owns m_items from m_start[c] up to
        // but not including m_start[c + 1]. Counts 2, 0, 3 become 0, 2, 2, 5, and the empty cell
        // gets an empty range.
        for (size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        m_items.resize(pts.size());
        // Write positions advance in a copy, because query() still needs m_start as the beginning
        // of each cell.
        std::vector<int> fill(m_start.begin(), m_start.end() - 1);
        for (size_t i = 0; i < pts.size(); ++i)
            m_items[fill[index(pts[i].x, pts[i].y)]++] = static_cast<int>(i);
    }
    // Fills best with pairs of squared plan distance and sample index, in no sorted order, and
    // returns how many there are. k must be at least 1, since best[k - 1] is read.
    size_t query(double x, double y, size_t k, std::vector<std::pair<double, int>>& best) const
    {
        const int cx = cellOf(x - kOriginX), cy = cellOf(y - kOriginY);
        best.clear();
        for (int ring = 0; ring < m_n; ++ring) {
            for (int i = cx - ring; i <= cx + ring; ++i)
                for (int j = cy - ring; j <= cy + ring; ++j) {
                    // Only the border cells of the current square are read; its inside was
                    // gathered by earlier rings, so no sample enters best twice.
                    if (std::max(std::abs(i - cx), std::abs(j - cy)) != ring || i < 0 || j < 0 ||
                        i >= m_n || j >= m_n)
                        continue;
                    const size_t c = static_cast<size_t>(i) * m_n + j;
                    for (int t = m_start[c]; t < m_start[c + 1]; ++t) {
                        const auto& p = m_pts[m_items[t]];
                        best.emplace_back((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y),
                                          m_items[t]);
                    }
                }
            if (best.size() >= k) {
                std::nth_element(best.begin(), best.begin() + (k - 1), best.end());
                // The target may lie anywhere in its own cell, so the searched square is sure to
                // extend only ring whole cells beyond it. Ring 0 therefore proves nothing unless
                // the k-th distance is zero. With 77.46 wide cells, ring 1 covers a circle holding
                // about 94 samples on average, enough for k = 30 away from the edges; at a corner
                // only a quarter of it has samples, about 24, and ring 2 is needed.
                const double reach = ring * m_cell;
                if (best[k - 1].first <= reach * reach) {
                    best.resize(k);
                    return k;
                }
            }
        }
        // Reached when no ring passes the test, as when the grid holds fewer than k points; best
        // then keeps everything found.
        return best.size();
    }

private:
    // Clamping puts positions outside the square into a border cell, so index() stays within
    // m_start.
    int cellOf(double v) const { return std::clamp(static_cast<int>(v / m_cell), 0, m_n - 1); }
    size_t index(double x, double y) const
    {
        return static_cast<size_t>(cellOf(x - kOriginX)) * m_n + cellOf(y - kOriginY);
    }
    // A reference, not a copy: the list must outlive the grid and keep its order, since m_items
    // holds indices into it.
    const std::vector<CGeoAttributePoint3d>& m_pts;
    double m_cell;
    int m_n;
    std::vector<int> m_start;
    std::vector<int> m_items;
};

void BM_KrigingSurveySamples(benchmark::State& state)
{
    // The setting stays in force for later parallel regions started from this thread, until it is
    // set again.
    omp_set_num_threads(static_cast<int>(state.range(1)));
    const auto t = targets(static_cast<size_t>(state.range(0)));
    CInterpolationKriging k(samples());
    k.setRange(25, 35);
    k.setVariogramRange(300.0);
    for (auto _ : state) {
        // Each pass starts from the untouched targets; the copy lies inside the timed loop and
        // counts towards the result.
        auto work = t;
        k.calculation(work);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["targets"] = static_cast<double>(t.size());
    state.counters["singular"] = static_cast<double>(k.singularCount());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_KrigingSurveySamples)
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->ArgNames({"targets", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The problem gstat solves below: one semivariogram for all targets (linear,
// unit slope per variogram range) instead of a fit at every target.
void BM_KrigingFixedVariogram(benchmark::State& state)
{
    omp_set_num_threads(static_cast<int>(state.range(1)));
    const auto t = targets(static_cast<size_t>(state.range(0)));
    CInterpolationKriging k(samples());
    k.setRange(25, 35);
    k.setVariogramRange(300.0);
    k.fixVariogram(1.0);
    for (auto _ : state) {
        auto work = t;
        k.calculation(work);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["singular"] = static_cast<double>(k.singularCount());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_KrigingFixedVariogram)
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->ArgNames({"targets", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_NeighbourSearch(benchmark::State& state)
{
    const auto t = targets(100000);
    CInterpolationKriging k(samples());
    k.setRange(25, 35);
    std::vector<CGeoAttributePoint3d> nb;
    size_t total = 0;
    for (auto _ : state) {
        for (const auto& p : t)
            total += k.neighboursOf(p, nb);
    }
    // total runs over all passes, so it is divided by the iterations as well as by the targets.
    state.counters["mean_neighbours"] =
        static_cast<double>(total) / (static_cast<double>(t.size()) * state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_NeighbourSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GridKnnPeer(benchmark::State& state)
{
    const auto t = targets(100000);
    // Cells holding about 30 samples each.
    GridKnn grid(samples(), std::sqrt(kSide * kSide * 30.0 / samples().size()));
    std::vector<std::pair<double, int>> best;
    size_t total = 0;
    for (auto _ : state)
        for (const auto& p : t)
            total += grid.query(p.x, p.y, 30, best);
    // Using the sum keeps the compiler from dropping the searches. The 30 asked for is the middle
    // of the 25 to 35 range set in BM_NeighbourSearch.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_GridKnnPeer)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GstatPeer(benchmark::State& state)
{
    vybench::runGstatPeer(state, "gstat_krige_s", [](const std::string& d) {
        std::ofstream s(d + "/s.csv"), tt(d + "/t.csv");
        // 17 significant digits bring a double back exactly. The default 6 would write a northing
        // of 3512345.678 as 3.51235e+06, metres off.
        s.precision(17);
        tt.precision(17);
        s << "x,y,v\n";
        for (const auto& p : samples())
            s << p.x << ',' << p.y << ',' << p.attribute() << '\n';
        tt << "x,y\n";
        for (const auto& p : targets(100000))
            tt << p.x << ',' << p.y << '\n';
        // Both streams close as the lambda returns, so the files are complete before the caller
        // has the script. Only krige() sits inside system.time, which leaves reading the files out
        // of el.
        return "s <- read.csv('" + d + "/s.csv'); coordinates(s) <- ~x+y\n" + "t <- read.csv('" +
               d + "/t.csv'); coordinates(t) <- ~x+y\n" +
               "el <- system.time(k <- krige(v~1, s, t, model = vgm(1, 'Lin', 0), nmax = 30, "
               "debug.level = 0))['elapsed']";
    });
}
BENCHMARK(BM_GstatPeer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
