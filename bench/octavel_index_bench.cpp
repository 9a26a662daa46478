// The octree index built over 10^5 entity boxes (depth 5, the depth the shape
// tools use) and asked for 10^4 picks along random rays, against CGAL's AABB
// tree built over the same boxes and asked for the first box along the same
// rays, in one run ("ratio" = octree over CGAL, build and picks together,
// after one untimed round of each;
// "disagree" counts picks whose nearest distances differ; any disagreement
// fails the run). A smoke run (--benchmark_min_time given) uses a tenth of
// the boxes and picks.
#include <benchmark/benchmark.h>

#include "bench_pairs.h"

#include "OrvTesting.h"
#include "VyOctreeIndex.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Simple_cartesian.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

int gBoxes = 100000;
bool gDisagreed = false;
int gPicks = 10000;
constexpr double kSide = 10000.0;

using K = CGAL::Simple_cartesian<double>;

// One entity box as a primitive of CGAL's tree.
struct BoxPrimitive {
    using Id = int;
    using Point = K::Point_3;
    using Datum = K::Iso_cuboid_3;
    BoxPrimitive() = default;
    BoxPrimitive(const std::vector<K::Iso_cuboid_3>::const_iterator& it,
                 const std::vector<K::Iso_cuboid_3>* all)
        : m_id(static_cast<int>(it - all->begin())),
          m_box(*it)
    {
    }
    Id id() const { return m_id; }
    Datum datum() const { return m_box; }
    Point reference_point() const { return m_box.min(); }

    int m_id = 0;
    K::Iso_cuboid_3 m_box;
};
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, BoxPrimitive>>;

struct Ray {
    QnGePoint p, q;
};

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The parameter along the ray where it enters the box (0 inside), or -1.
double entry(const Ray& r, const K::Iso_cuboid_3& b)
{
    double t0 = 0.0, t1 = 1e300;
    for (int i = 0; i < 3; ++i) {
        const double d = r.q[i] - r.p[i];
        const double lo = b.min()[i], hi = b.max()[i];
        if (d == 0.0) {
            if (r.p[i] < lo || r.p[i] > hi)
                return -1.0;
            continue;
        }
        double a = (lo - r.p[i]) / d, c = (hi - r.p[i]) / d;
        if (a > c)
            std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
    }
    return t0 <= t1 ? t0 : -1.0;
}

void BM_OctreeOverAabbTree(benchmark::State& state)
{
    orvtest::startForProgram();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0.0, kSide - 60.0), size(1.0, 60.0),
        around(-1000.0, kSide + 1000.0);
    std::vector<std::unique_ptr<TestEntity>> entities;
    std::vector<K::Iso_cuboid_3> boxes;
    for (int i = 0; i < gBoxes; ++i) {
        const QnGePoint lo(coord(rng), coord(rng), coord(rng));
        const QnGePoint hi(lo.x + size(rng), lo.y + size(rng), lo.z + size(rng));
        entities.push_back(std::make_unique<TestEntity>());
        entities.back()->hasBox = true;
        entities.back()->box.set(lo, hi);
        boxes.emplace_back(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    }
    // Entities keep their bounds once asked (drawing asks first in the
    // program); ask here, untimed, as CGAL's boxes are made untimed too.
    for (const auto& e : entities) {
        QnDbExtents b;
        e->bounds(b);
    }
    std::vector<Ray> rays;
    for (int i = 0; i < gPicks; ++i)
        rays.push_back({QnGePoint(around(rng), around(rng), around(rng)),
                        QnGePoint(around(rng), around(rng), around(rng))});

    // Each side builds and picks; adds its times to `build` and `pick`.
    auto runOctree = [&](std::vector<double>& ours, double& build, double& pick) {
        const auto t0 = std::chrono::steady_clock::now();
        VyOctreeIndex index;
        index.Create(QnGePoint(0, 0, 0), QnGePoint(kSide, kSide, kSide), 5);
        for (const auto& e : entities)
            index.InsertModel(e.get());
        const auto t1 = std::chrono::steady_clock::now();
        WqArray<VyNodeData*> out;
        for (size_t i = 0; i < rays.size(); ++i) {
            out.setLogicalLength(0);
            if (VyNodeData* item = index.IntersectPick(rays[i].p, rays[i].q, false, out)) {
                const QnDbExtents b = item->model->bounds;
                ours[i] =
                    entry(rays[i], K::Iso_cuboid_3(b.minPoint().x, b.minPoint().y, b.minPoint().z,
                                                   b.maxPoint().x, b.maxPoint().y, b.maxPoint().z));
            }
        }
        const auto t2 = std::chrono::steady_clock::now();
        build += seconds(t0, t1);
        pick += seconds(t1, t2);
    };
    auto runCgal = [&](std::vector<double>& theirs, double& build, double& pick) {
        const auto t0 = std::chrono::steady_clock::now();
        Tree tree(boxes.cbegin(), boxes.cend(), &boxes);
        tree.build();
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<Tree::Primitive_id> hit;
        for (size_t i = 0; i < rays.size(); ++i) {
            const K::Ray_3 ray(K::Point_3(rays[i].p.x, rays[i].p.y, rays[i].p.z),
                               K::Point_3(rays[i].q.x, rays[i].q.y, rays[i].q.z));
            hit.clear();
            tree.all_intersected_primitives(ray, std::back_inserter(hit));
            double best = -1.0;
            for (int id : hit) {
                const double t = entry(rays[i], boxes[static_cast<size_t>(id)]);
                if (t >= 0 && (best < 0 || t < best))
                    best = t;
            }
            theirs[i] = best;
        }
        const auto t2 = std::chrono::steady_clock::now();
        build += seconds(t0, t1);
        pick += seconds(t1, t2);
    };
    // One untimed round of each side first: whichever side ran second would
    // otherwise find the memory the first one freed already mapped, and the
    // first would pay for every fresh page (see main).
    {
        std::vector<double> scratch(rays.size(), -1.0);
        double unused = 0;
        runOctree(scratch, unused, unused);
        runCgal(scratch, unused, unused);
    }

    double octreeBuild = 0, octreePick = 0, cgalBuild = 0, cgalPick = 0;
    int disagree = 0, hits = 0;
    for (auto _ : state) {
        std::vector<double> ours(rays.size(), -1.0), theirs(rays.size(), -1.0);
        runOctree(ours, octreeBuild, octreePick);
        runCgal(theirs, cgalBuild, cgalPick);
        disagree = hits = 0;
        for (size_t i = 0; i < rays.size(); ++i) {
            hits += theirs[i] >= 0;
            disagree += std::fabs(ours[i] - theirs[i]) > 1e-9;
        }
    }
    if (disagree != 0) {
        gDisagreed = true;
        state.SkipWithError("the octree and CGAL picked different nearest boxes");
    }
    const double it = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["boxes"] = gBoxes;
    state.counters["picks"] = gPicks;
    state.counters["hits"] = hits;
    state.counters["disagree"] = disagree;
    state.counters["octree_build_s"] = octreeBuild / it;
    state.counters["octree_pick_s"] = octreePick / it;
    state.counters["cgal_build_s"] = cgalBuild / it;
    state.counters["cgal_pick_s"] = cgalPick / it;
    state.counters["ratio"] = (octreeBuild + octreePick) / (cgalBuild + cgalPick);
}

VY_PAIRED_BENCHMARK(BM_OctreeOverAabbTree, ->Unit(benchmark::kSecond)->Iterations(1));

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process, so after the untimed round both
    // sides build on pages already mapped, whichever order they run in.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) {
            gBoxes = 10000;
            gPicks = 1000;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return gDisagreed ? 1 : 0;
}
