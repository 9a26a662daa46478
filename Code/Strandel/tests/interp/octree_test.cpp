// The kernel octree: the documented shapes of the tree, and queries that
// must equal a brute-force filter over random, clustered and survey-scale
// boxes.
#include "CGeoOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace Vask;

namespace {

CGeoExtents3d cube(double x, double y, double z, double h)
{
    return CGeoExtents3d(x - h, y - h, z - h, x + h, y + h, z + h);
}

int depthOf(const CGeoOctree& tree, const CGeoOctreeNode* target, std::vector<int>* path = nullptr)
{
    // Depth-first search from the root, recording the child slots taken.
    struct Frame {
        const CGeoOctreeNode* node;
        std::vector<int> slots;
    };
    std::vector<Frame> stack{{tree.root(), {}}};
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        if (f.node == target) {
            if (path)
                *path = f.slots;
            return static_cast<int>(f.slots.size());
        }
        if (!f.node->isLeaf())
            for (int i = 0; i < 8; ++i) {
                Frame c{f.node->child(i), f.slots};
                c.slots.push_back(i);
                stack.push_back(c);
            }
    }
    return -1;
}

std::vector<const void*> bruteForce(const std::vector<CGeoExtents3d>& boxes, const CGeoExtents3d& q)
{
    std::vector<const void*> out;
    for (const CGeoExtents3d& b : boxes)
        if (octreeBoxesOverlap(b, q))
            out.push_back(&b);
    return out;
}

} // namespace

TEST(KernelOctree, CreateNodeWidensTheRootAndSetsTheDepthLimit)
{
    CGeoOctree tree;
    EXPECT_EQ(tree.root(), nullptr);
    tree.createNode(0, 0, 0, 10, 10, 10, 0.02);
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_EQ(tree.depthLimit(), 8);
    EXPECT_NEAR(tree.root()->box().minPoint().x, -0.1, 1e-12);
    EXPECT_NEAR(tree.root()->box().maxPoint().z, 10.1, 1e-12);
    tree.clear();
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(tree.depthLimit(), -1);
    EXPECT_EQ(tree.ratio(), 0.2);
}

TEST(KernelOctree, ItemsStopWhereNoChildHoldsThem)
{
    CGeoOctree tree;
    tree.createNode(0, 0, 0, 10, 10, 10, 0.02);
    int a = 0, b = 0;
    // Across the centre: stays in the root, which is split by then.
    CGeoOctreeNode* n = tree.insert(&a, cube(5, 5, 5, 0.5));
    EXPECT_EQ(n, tree.root());
    EXPECT_FALSE(tree.root()->isLeaf());
    EXPECT_EQ(tree.root()->items().size(), 1u);
    // A small box at the minimum corner descends to depth 8 through octant 4.
    n = tree.insert(&b, CGeoExtents3d(-0.1, -0.1, -0.1, -0.099, -0.099, -0.099));
    std::vector<int> path;
    EXPECT_EQ(depthOf(tree, n, &path), 8);
    EXPECT_TRUE(std::all_of(path.begin(), path.end(), [](int s) { return s == 4; }));
}

TEST(KernelOctree, TheRootGrowsTowardABoxOutsideIt)
{
    CGeoOctree tree;
    tree.createNode(0, 0, 0, 10, 10, 10, 0.02);
    const CGeoOctreeNode* old = tree.root();
    int a = 0;
    tree.insert(&a, cube(15, 5, 5, 0.1));
    ASSERT_NE(tree.root(), old);
    std::vector<int> path;
    ASSERT_EQ(depthOf(tree, old, &path), 1);
    // Growth toward +x (and +y, +z, which the box does not lie below): the
    // old root is the high-x, high-y, high-z child.
    EXPECT_EQ(path[0], 2);
    EXPECT_GE(tree.root()->box().maxPoint().x, 15.1);
    // A box far beyond grows the root as often as it takes.
    tree.insert(&a, cube(1e5, 5, 5, 0.1));
    EXPECT_GE(tree.root()->box().maxPoint().x, 1e5);
}

TEST(KernelOctree, QueryTouchingCountsAndLeavesSkipInnerItems)
{
    CGeoOctree tree;
    tree.createNode(0, 0, 0, 10, 10, 10, 0.02);
    int inner = 0, leaf = 0;
    tree.insert(&inner, cube(5, 5, 5, 0.5));
    // A node that keeps an item because no child holds it has been split, so
    // only items at the depth limit sit in leaves.
    const CGeoExtents3d small(1, 1, 1, 1.001, 1.001, 1.001);
    ASSERT_TRUE(tree.insert(&leaf, small)->isLeaf());
    std::vector<const void*> out;
    tree.query(CGeoExtents3d(1.001, 1.001, 1.001, 3, 3, 3), out); // touches a corner
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], &leaf);
    out.clear();
    tree.query(CGeoExtents3d(0, 0, 0, 10, 10, 10), out);
    EXPECT_EQ(out.size(), 2u);
    std::set<const CGeoOctreeItem*> items;
    tree.collectLeaves(tree.root(), CGeoExtents3d(0, 0, 0, 10, 10, 10), items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ((*items.begin())->object, &leaf);
}

TEST(KernelOctree, NearCandidatesKeepsTheOctantsFacingTheOtherTree)
{
    CGeoOctree a, b, far;
    a.createNode(0, 0, 0, 10, 10, 10, 0.02);
    b.createNode(5, 5, 5, 15, 15, 15, 0.02);
    far.createNode(20, 0, 0, 30, 10, 10, 0.02);
    int objects[8];
    // One small item in each corner of a's root, deep in a corner octant.
    const double c[2] = {-0.0999, 10.0999};
    for (int i = 0; i < 8; ++i)
        a.insert(&objects[i], cube(c[i & 1], c[(i >> 1) & 1], c[(i >> 2) & 1], 1e-5));
    std::set<const CGeoOctreeItem*> out;
    EXPECT_EQ(CGeoOctree::nearCandidates(a, out, b).size(), 8u);
    std::set<const CGeoOctreeItem*> right;
    const auto near = CGeoOctree::nearCandidates(a, right, far);
    // Only the high-x half faces a tree lying beyond a's maximum x.
    ASSERT_EQ(near.size(), 4u);
    for (const CGeoOctreeItem* item : near)
        EXPECT_GT(item->box.minPoint().x, 5.0);
}

TEST(KernelOctree, QueriesEqualBruteForce)
{
    struct Case {
        const char* name;
        double origin;
        double spread;
        bool clustered;
    };
    const Case cases[] = {
        {"random", 0.0, 100.0, false},
        {"clustered", 0.0, 100.0, true},
        {"survey coordinates", 3.5e6, 2000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> u(0.0, c.spread);
        std::normal_distribution<double> g(0.0, c.spread * 0.01);
        std::vector<CGeoExtents3d> boxes;
        for (int i = 0; i < 3000; ++i) {
            double x = u(rng), y = u(rng), z = u(rng) * 0.1;
            if (c.clustered) {
                const double centre = (i % 3) * c.spread / 3.0;
                x = centre + g(rng);
                y = centre + g(rng);
            }
            const double h = u(rng) * c.spread * 0.002;
            boxes.push_back(cube(c.origin + x, c.origin + y, z, h));
        }
        CGeoOctree tree;
        // Built over a part of the boxes' range, so the root must grow.
        tree.createNode(c.origin, c.origin, 0, c.origin + c.spread / 4, c.origin + c.spread / 4, 1,
                        0.02);
        for (const CGeoExtents3d& b : boxes)
            ASSERT_NE(tree.insert(&b, b), nullptr);
        for (int q = 0; q < 200; ++q) {
            const double x = c.origin + u(rng), y = c.origin + u(rng);
            const double h = u(rng) * c.spread * 0.05;
            const CGeoExtents3d box(x - h, y - h, -1, x + h, y + h, c.spread);
            std::vector<const void*> got;
            tree.query(box, got);
            std::vector<const void*> want = bruteForce(boxes, box);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, want);
            EXPECT_EQ(tree.count(box, want.size() + 5), want.size());
            if (!want.empty()) {
                EXPECT_EQ(tree.count(box, want.size() - 1), want.size());
            }
        }
    }
}

TEST(KernelOctree, NonFiniteBoxesAreRefusedAndFlatRootsStillGrow)
{
    CGeoOctree tree;
    tree.createNode(1, 1, 1, 1, 1, 1, 0.02); // a point: no size to grow by
    int a = 0;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(tree.insert(&a, CGeoExtents3d(0, 0, 0, inf, 1, 1)), nullptr);
    EXPECT_EQ(tree.insert(&a, CGeoExtents3d(nan, 0, 0, 1, 1, 1)), nullptr);
    EXPECT_EQ(tree.insert(&a, CGeoExtents3d(2, 0, 0, 1, 1, 1)), nullptr); // inverted
    ASSERT_NE(tree.insert(&a, cube(1e6, -1e6, 5, 1)), nullptr);
    std::vector<const void*> out;
    tree.query(cube(1e6, -1e6, 5, 0.5), out);
    EXPECT_EQ(out.size(), 1u);
}
