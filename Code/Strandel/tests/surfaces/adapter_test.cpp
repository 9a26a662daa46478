// The algorithm adapter loaded from the module folder: point de-duplication
// against a brute-force greedy pass, the oriented bounding box of a turned
// cuboid's cloud against its known volume, and the kernel functions built on
// them.
#include "CGeoConvexHull.h"
#include "CGeoPointSets.h"
#include "GeoAlgorithmAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Vask;
using P = CGeoPoint3d;

namespace {

// Loads the adapter or skips: a build narrowed to the kernel has none.
#define REQUIRE_ADAPTER(ctx)                                                                       \
    if ((ctx).status != 0)                                                                         \
    GTEST_SKIP() << "no adapter library in the module folder"

std::vector<P> greedyUnique(const std::vector<P>& pts, double tol)
{
    std::vector<P> kept;
    for (const P& p : pts) {
        bool dup = false;
        for (const P& q : kept)
            dup = dup || p.distanceTo(q) < tol;
        if (!dup)
            kept.push_back(p);
    }
    return kept;
}

// The points of a 6 x 3 x 1.5 cuboid turned about two axes and moved to
// survey coordinates: corners, and random points inside.
std::vector<P> turnedCuboid(std::vector<P>& corners)
{
    const double a = 0.7, b = 0.4;
    auto turn = [&](double x, double y, double z) {
        const double x1 = std::cos(a) * x - std::sin(a) * y, y1 = std::sin(a) * x + std::cos(a) * y;
        const double y2 = std::cos(b) * y1 - std::sin(b) * z,
                     z2 = std::sin(b) * y1 + std::cos(b) * z;
        return P(5e5 + x1, 3e6 + y2, 120 + z2);
    };
    std::vector<P> pts;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(turn(i & 1 ? 6 : 0, i & 2 ? 3 : 0, i & 4 ? 1.5 : 0));
        pts.push_back(corners.back());
    }
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 2000; ++i)
        pts.push_back(turn(6 * u(rng), 3 * u(rng), 1.5 * u(rng)));
    return pts;
}

} // namespace

TEST(AlgorithmAdapter, LoadsFromTheModuleFolderAndResolvesEntries)
{
    AlgorithmAdapterConnection c;
    REQUIRE_ADAPTER(c.context());
    EXPECT_EQ(c.context().message, L"成功");
    EXPECT_NE(c.context().entries[kAdapterDeduplication], nullptr);
    EXPECT_NE(c.context().entries[kAdapterOptimalBoundingBox], nullptr);
    EXPECT_NE(c.context().entries[kAdapterClearVectorDouble], nullptr);
    EXPECT_EQ(c.context().libraryPath.rfind(getModuleFolder(), 0), 0u);
    EXPECT_STREQ(adapterEntryName(27), "Tools_CGAL_Deduplication");
    EXPECT_STREQ(adapterEntryName(34), "Section_CGAL_Planes");
    EXPECT_EQ(adapterEntryName(35), nullptr);
    // Loading and freeing many times leaves nothing held.
    for (int i = 0; i < 200; ++i) {
        tagAlgorithmAdapter ctx;
        loadAlgorithmAdapter(ctx);
        ASSERT_EQ(ctx.status, 0);
        unloadAlgorithmAdapter(ctx);
        EXPECT_EQ(ctx.module, nullptr);
    }
}

TEST(AlgorithmAdapter, DeduplicationMatchesAGreedyPass)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<P> pts;
    for (int i = 0; i < 3000; ++i)
        pts.emplace_back(5e5 + 20 * u(rng), 3e6 + 20 * u(rng), 100 + 2 * u(rng));
    for (int i = 0; i < 500; ++i) // near copies
        pts.push_back(pts[i] + CGeoVector3d(0.01 * u(rng), 0.01 * u(rng), 0.0));
    const CGeoTol tol(0.05, 0.01, 1e-3);
    const std::vector<P> expected = greedyUnique(pts, 0.05);

    AlgorithmAdapterConnection c;
    REQUIRE_ADAPTER(c.context());
    std::vector<P> got = pts;
    ASSERT_EQ(adapterDeduplication(c.context(), got, tol), 1);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].x, expected[i].x);

    // Through the point set, which stays sorted.
    CGeoPointSets3d set;
    set.setPoints(pts);
    std::vector<P> sorted;
    set.getPoints(sorted);
    set.uniquePoint(tol);
    EXPECT_EQ(set.size(), greedyUnique(sorted, 0.05).size());
    for (std::size_t i = 1; i < set.points().size(); ++i)
        EXPECT_FALSE(CGeoPoint3d::lexicographicLess(set.points()[i], set.points()[i - 1]));

    // A context without the entry answers 0 and changes nothing.
    tagAlgorithmAdapter empty;
    got = pts;
    EXPECT_EQ(adapterDeduplication(empty, got, tol), 0);
    EXPECT_EQ(got.size(), pts.size());
}

TEST(AlgorithmAdapter, OptimalBoxOfATurnedCuboid)
{
    std::vector<P> corners;
    const std::vector<P> pts = turnedCuboid(corners);
    std::vector<P> box;
    if (!boundingBox(pts, box)) {
        AlgorithmAdapterConnection c;
        REQUIRE_ADAPTER(c.context());
        FAIL() << "boundingBox failed with the adapter present";
    }
    ASSERT_EQ(box.size(), 8u);
    // The box's edges from corner 0: the three corner vectors that are each
    // at right angles to at least two others (face diagonals meet one, the
    // space diagonal none).
    std::vector<CGeoVector3d> from0, edges;
    for (std::size_t i = 1; i < 8; ++i)
        from0.push_back(box[i] - box[0]);
    for (const CGeoVector3d& v : from0) {
        int square = 0;
        for (const CGeoVector3d& w : from0)
            square += &v != &w && std::fabs(v.normalizedDotProduct(w)) < 1e-6;
        if (square >= 2)
            edges.push_back(v);
    }
    ASSERT_EQ(edges.size(), 3u);
    const double volume = std::fabs(edges[0].dotProduct(edges[1].crossProduct(edges[2])));
    EXPECT_LE(volume, 6 * 3 * 1.5 * 1.01);
    EXPECT_GE(volume, 6 * 3 * 1.5 * (1 - 1e-9));
    // Every point lies in the box, its corners too.
    for (const P& p : pts)
        for (const CGeoVector3d& e : edges) {
            const double t = (p - box[0]).dotProduct(e) / e.lengthSqrd();
            EXPECT_GE(t, -1e-6);
            EXPECT_LE(t, 1 + 1e-6);
        }
    // Fewer than one point: false, corners untouched.
    std::vector<P> untouched(1, P(1, 2, 3));
    EXPECT_FALSE(boundingBox(std::vector<P>(), untouched));
    EXPECT_EQ(untouched.size(), 1u);
}
