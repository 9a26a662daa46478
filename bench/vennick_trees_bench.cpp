// 10^5 boxes inserted one by one, then 10^4 box queries: the dynamic octree
// (its candidates filtered by the exact overlap test, as a caller does)
// against a Boost.Geometry R*-tree on the same boxes. "ratio" is the
// octree's time over the R*-tree's; both must find the same boxes.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "QnGeDynamicOctTree.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 3, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using Value = std::pair<BBox, int>;

namespace {

// Time on this thread's processor clock: the ratios stay meaningful while
// other programs load the machine.
struct Clock {
    using time_point = std::chrono::nanoseconds;
    // Both trees are timed on the calling thread, and work done on any other thread would not show
    // in these figures.
    static time_point now()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

struct Box3 {
    double lo[3], hi[3];
};

std::vector<Box3> makeBoxes(int n, double span, double minSize, double maxSize, unsigned seed)
{
    std::mt19937_64 rng(seed);
    // Lower z values span a twentieth of the x and y range: with span 10000 they stay below 500,
    // so the boxes form a flat layer. Sizes are added to the lower corner, so an upper corner may
    // pass the span, for example 9990 + 40 = 10030.
    std::uniform_real_distribution<double> u(0.0, span), s(minSize, maxSize), z(0.0, span / 20);
    std::vector<Box3> out(static_cast<size_t>(n));
    for (Box3& b : out) {
        b.lo[0] = u(rng);
        b.lo[1] = u(rng);
        b.lo[2] = z(rng);
        for (int k = 0; k < 3; ++k)
            b.hi[k] = b.lo[k] + s(rng);
    }
    return out;
}

// Strict overlap on all three axes: boxes that merely touch do not count. For [0, 1] and [1, 2]
// the smaller upper end is 1 and the larger lower end is 1, so the test fails.
bool shares(const Box3& a, const Box3& b)
{
    for (int k = 0; k < 3; ++k)
        if (!(std::min(a.hi[k], b.hi[k]) > std::max(a.lo[k], b.lo[k])))
            return false;
    return true;
}

void BM_OctreeOverRStarTree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0)), queries = n / 10;
    const std::vector<Box3> boxes = makeBoxes(n, 10000.0, 1.0, 50.0, 7);
    const std::vector<Box3> probes = makeBoxes(queries, 10000.0, 20.0, 200.0, 8);
    // Only the addresses matter; the values are never read. Each element's address serves as the
    // octree's handle for the box of the same index, so the vector must not be resized while a
    // tree holds them.
    std::vector<int> ids(static_cast<size_t>(n));
    double ours = 0, peer = 0;
    long foundOurs = 0, foundPeer = 0;
    for (auto _ : state) {
        // Reset in each iteration, so that the counts compared after the loop describe one pass
        // and not the sum of all.
        foundOurs = foundPeer = 0;
        const auto t0 = Clock::now();
        {
            // The block ends before the clock is read again, so destroying the tree is part of the
            // measured time. The R*-tree's block does the same.
            QnGeDynamicOctTree tree;
            for (int i = 0; i < n; ++i) {
                const Box3& b = boxes[static_cast<size_t>(i)];
                tree.Insert(&ids[static_cast<size_t>(i)], b.lo[0], b.lo[1], b.lo[2], b.hi[0],
                            b.hi[1], b.hi[2]);
            }
            std::vector<void*> r;
            for (const Box3& q : probes) {
                r.clear();
                tree.Search(q.lo[0], q.lo[1], q.lo[2], q.hi[0], q.hi[1], q.hi[2], r);
                // Subtracting the start of ids turns a handle back into a box index: ids.data() +
                // 42 gives 42. Candidates that fail the exact test add 0, while a box reported
                // twice would be counted twice and upset the comparison.
                for (void* p : r)
                    foundOurs +=
                        shares(boxes[static_cast<size_t>(static_cast<int*>(p) - ids.data())], q);
            }
        }
        const auto t1 = Clock::now();
        {
            // At most 16 values per node. The boxes go in one at a time, not through the range
            // constructor, which would pack the tree in bulk and not match the octree's way of
            // filling.
            bgi::rtree<Value, bgi::rstar<16>> tree;
            for (int i = 0; i < n; ++i) {
                const Box3& b = boxes[static_cast<size_t>(i)];
                tree.insert(Value(
                    BBox(BPoint(b.lo[0], b.lo[1], b.lo[2]), BPoint(b.hi[0], b.hi[1], b.hi[2])), i));
            }
            std::vector<Value> r;
            for (const Box3& q : probes) {
                r.clear();
                const BBox qb(BPoint(q.lo[0], q.lo[1], q.lo[2]), BPoint(q.hi[0], q.hi[1], q.hi[2]));
                // The intersects predicate also accepts boxes that only touch the probe, so the
                // results pass through the same strict test as the octree's candidates before they
                // are counted.
                tree.query(bgi::intersects(qb), std::back_inserter(r));
                for (const Value& v : r)
                    foundPeer += shares(boxes[static_cast<size_t>(v.second)], q);
            }
        }
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        peer += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    if (foundOurs != foundPeer)
        state.SkipWithError("the octree and the R*-tree found different boxes");
    const double it = static_cast<double>(state.iterations());
    state.counters["octree_ms"] = ours / it;
    state.counters["rstar_ms"] = peer / it;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0.0;
    // Box and probe pairs that overlap in one iteration, summed over all probes; a box hit by
    // three probes counts three times.
    state.counters["found"] = static_cast<double>(foundOurs);
}

} // namespace

VY_PAIRED_BENCHMARK(BM_OctreeOverRStarTree, ->Arg(100000)->Unit(benchmark::kMillisecond));
