// The engine's mesh store and its box octree.
#include "BoxGrid.h"
#include "BoxOctree.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"
#include "CQnMeshData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;

TEST(EngineOctree, FindsGrowsRemovesAndPrunes)
{
    BoxOctree tree;
    ASSERT_NE(tree.create(0, 0, 0, 10, 10, 10, 0.02), nullptr);
    int a = 0, b = 0, c = 0;
    // A point box is found by a query box that only touches it.
    ASSERT_NE(tree.insert(&a, OctBox(2, 2, 2, 2, 2, 2)), nullptr);
    std::vector<void*> found;
    tree.queryBox(OctBox(2, 2, 2, 3, 3, 3), found);
    ASSERT_EQ(found.size(), 1u);
    // A box outside the root grows the tree (repeatedly) and is still found.
    ASSERT_NE(tree.insert(&b, OctBox(95, -40, 3, 96, -39, 4)), nullptr);
    EXPECT_TRUE(tree.root()->box().contains(OctBox(95, -40, 3, 96, -39, 4)));
    found.clear();
    tree.queryBox(OctBox(90, -50, 0, 100, -30, 10), found);
    EXPECT_EQ(found, std::vector<void*>{&b});
    found.clear();
    tree.collectAll(found);
    EXPECT_EQ(found.size(), 2u);
    // Entries filed after growth are removed again; unknown payloads are not.
    ASSERT_NE(tree.insert(&c, OctBox(1, 1, 1, 1.5, 1.5, 1.5)), nullptr);
    EXPECT_TRUE(tree.remove(&c, OctBox(1, 1, 1, 1.5, 1.5, 1.5)));
    EXPECT_FALSE(tree.remove(&c, OctBox(1, 1, 1, 1.5, 1.5, 1.5)));
    // Non-finite boxes are refused instead of growing the root forever.
    EXPECT_EQ(tree.insert(&c, OctBox(0, 0, 0, NAN, 1, 1)), nullptr);
    EXPECT_EQ(tree.insert(&c, OctBox(0, 0, 0, INFINITY, 1, 1)), nullptr);
    // Pruning against an identical tree keeps all; against an empty one none.
    BoxOctree same;
    same.create(0, 0, 0, 10, 10, 10, 0.02);
    same.insert(&a, OctBox(2, 2, 2, 2, 2, 2));
    same.insert(&b, OctBox(95, -40, 3, 96, -39, 4));
    tree.pruneAgainst(same);
    found.clear();
    tree.collectAll(found);
    EXPECT_EQ(found.size(), 2u);
    BoxOctree empty;
    empty.create(0, 0, 0, 1, 1, 1, 0.02);
    tree.pruneAgainst(empty);
    found.clear();
    tree.collectAll(found);
    EXPECT_TRUE(found.empty());
}

TEST(EngineOctree, TightChildrenTakeTheLowerSlotOnAMidPlane)
{
    const auto kids = splitBoxOctants(OctBox(0, 0, 0, 2, 2, 2), 0.0);
    EXPECT_EQ(kids[0].lo[2], 1.0); // slot 0: low x, low y, high z
    EXPECT_EQ(kids[4].hi[2], 1.0);
    BoxOctree tree;
    tree.create(0, 0, 0, 2, 2, 2, 0.0);
    int p = 0;
    BoxOctreeNode* node = tree.insert(&p, OctBox(0.5, 0.5, 1, 0.5, 0.5, 1));
    ASSERT_NE(node, nullptr);
    // It descends through slot 0 (z high) of the root, not slot 4.
    EXPECT_GE(node->box().lo[2], 1.0);
}

TEST(EngineOctree, FilesEachBoxInTheFirstChildThatHoldsIt)
{
    // Boxes near the mid-planes (where the loose children overlap) and
    // outside the first root (which grows the tree): each is filed where a
    // walk from the root that takes the first child, in slot order, whose
    // box holds it ends.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    BoxOctree tree;
    ASSERT_NE(tree.create(0, 0, 0, 64, 64, 64, 0.02), nullptr);
    std::vector<int> payloads(3000);
    for (size_t i = 0; i < payloads.size(); ++i) {
        const double span = i % 500 == 499 ? 400.0 : 64.0;
        double lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            // Half of the boxes start within a hair of a power-of-two split.
            const double split = span * std::ldexp(1.0, -1 - static_cast<int>(i % 5));
            lo[a] = i % 2 ? std::floor(unit(rng) * span / split) * split + (unit(rng) - 0.5) * 0.1
                          : unit(rng) * span - (span > 64.0 ? 150.0 : 0.0);
            hi[a] = lo[a] + unit(rng) * unit(rng) * 4.0;
        }
        OctBox box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        if (i % 7 == 3) {
            // A box that starts or ends exactly where some node's box does.
            const BoxOctreeNode* n = tree.root();
            for (int d = 0; d < 6 && n->hasChildren(); ++d)
                n = n->child(static_cast<int>(rng() % 8));
            const OctBox& c = n->box();
            const double w = (c.hi[0] - c.lo[0]) / 8.0;
            box = i % 2 ? OctBox(c.lo[0], c.lo[1], c.lo[2], c.lo[0] + w, c.lo[1] + w, c.lo[2] + w)
                        : OctBox(c.hi[0] - w, c.hi[1] - w, c.hi[2] - w, c.hi[0], c.hi[1], c.hi[2]);
        }
        BoxOctreeNode* filed = tree.insert(&payloads[i], box);
        ASSERT_NE(filed, nullptr);
        const BoxOctreeNode* walk = tree.root();
        ASSERT_TRUE(walk->box().contains(box));
        for (int depth = 0; depth < tree.maxDepth() && walk->hasChildren(); ++depth) {
            const BoxOctreeNode* next = nullptr;
            for (int s = 0; s < 8 && !next; ++s)
                if (walk->child(s)->box().contains(box))
                    next = walk->child(s);
            if (!next)
                break;
            walk = next;
        }
        ASSERT_EQ(filed, walk) << "box " << i;
        if (i % 3 == 0) {
            EXPECT_TRUE(tree.remove(&payloads[i], box));
            ASSERT_EQ(tree.insert(&payloads[i], box), walk);
        }
    }
    std::vector<void*> all;
    tree.collectAll(all);
    EXPECT_EQ(all.size(), payloads.size());
}

TEST(EngineStore, VerticesTrianglesAndEdges)
{
    CQnMeshData s;
    EXPECT_EQ(s.maxX, -DBL_MAX);
    EXPECT_EQ(s.minZ, DBL_MAX);
    MeshVertex* a = s.addVertex(CGeoPoint3d(0, 0, 0));
    EXPECT_EQ(s.addVertex(CGeoPoint3d(0, 0, 0)), a);
    EXPECT_NE(s.addVertex(CGeoPoint3d(1e-12, 0, 0)), a);
    MeshVertex* b = s.addVertex(CGeoPoint3d(1, 0, 0));
    MeshVertex* c = s.addVertex(CGeoPoint3d(0, 1, 0));
    MeshVertex* d = s.addVertex(CGeoPoint3d(1, 1, 0));
    MeshVertex* e = s.addVertex(CGeoPoint3d(0.5, 0.5, 5));

    EXPECT_EQ(s.addTriangle(a, a, b), nullptr);
    MeshTriangle* t = s.addTriangle(a, b, c);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s.addTriangle(b, c, a), t); // the same face
    // The reversed face and another face with the same centroid are kept.
    MeshTriangle* r = s.addTriangle(a, c, b);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, t);
    EXPECT_EQ(s.triangles().size(), 2u);
    // A third triangle on edge a-b is refused and leaves the rest as it was.
    EXPECT_EQ(s.addTriangle(a, b, e), nullptr);
    EXPECT_EQ(s.triangles().size(), 2u);
    EXPECT_EQ(s.findEdge(a, b)->t1 != nullptr, true);
    s.deleteTriangle(r);
    s.removeFreeEdges();

    // findVertex: radius 0 finds exact positions only; plan search ignores z.
    EXPECT_EQ(s.findVertex(CGeoPoint3d(1, 0, 0), 0.0, true), b);
    EXPECT_EQ(s.findVertex(CGeoPoint3d(1, 1e-9, 0), 0.0, true), nullptr);
    EXPECT_EQ(s.findVertex(CGeoPoint3d(0.5, 0.5, -1000), 0.0, false), e);

    // swapEdge: a border edge refuses; a convex pair turns its diagonal.
    MeshTriangle* u = s.addTriangle(b, d, c);
    ASSERT_NE(u, nullptr);
    EXPECT_FALSE(s.swapEdge(s.findEdge(a, b)));
    EXPECT_TRUE(s.swapEdge(s.findEdge(b, c)));
    EXPECT_NE(s.findEdge(a, d), nullptr);
    EXPECT_EQ(s.triangles().size(), 2u);
    for (const MeshTriangle* tri : s.triangles()) {
        const double area = (tri->v[1]->x - tri->v[0]->x) * (tri->v[2]->y - tri->v[0]->y) -
                            (tri->v[2]->x - tri->v[0]->x) * (tri->v[1]->y - tri->v[0]->y);
        EXPECT_GT(area, 0.0);
    }
    // Moving a vertex onto another stored vertex is refused.
    EXPECT_FALSE(s.moveVertex(d, CGeoPoint3d(0.5, 0.5, 5)));
    EXPECT_EQ(s.findVertex(CGeoPoint3d(1, 1, 0), 0.0, true), d);
    EXPECT_TRUE(s.moveVertex(d, CGeoPoint3d(1, 1, 2)));
    EXPECT_EQ(s.findVertex(CGeoPoint3d(1, 1, 2), 0.0, true), d);
}

TEST(EngineStore, LoadsAndReadsBack)
{
    // Two points closer than the radius become one vertex, the triangle that
    // collapses is dropped, an index naming no point is skipped, a third
    // triangle on an edge is refused, an unused point stays a vertex.
    std::vector<CGeoPoint3d> pts = {{0, 0, 0}, {1, 0, 0},  {0, 1, 0}, {1e-12, 0, 0},
                                    {1, 1, 0}, {0, -1, 0}, {7, 7, 7}};
    std::vector<std::vector<int>> lists = {{0, 1, 2},  {3, 1, 0}, {1, 4, 2},
                                           {0, 1, 99}, {1, 0, 5}, {0, 1, 4}};
    Vask::CGeoTriangleTopology topo;
    topo.set(pts, lists);
    CQnMeshData s;
    RefusedList refused = s.setTopology(topo, true, 1e-10);
    EXPECT_EQ(s.vertices().size(), 6u);
    EXPECT_EQ(s.triangles().size(), 3u);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused.pairs()[0].edge,
              s.findEdge(s.findVertex({0, 0, 0}, 0, true), s.findVertex({1, 0, 0}, 0, true)));
    // The octree of this small mesh spans at least 100 on each axis; the
    // stored extents stay those of the vertices.
    ASSERT_NE(s.triangleIndex(), nullptr);
    EXPECT_GE(s.triangleIndex()->root()->box().hi[2] - s.triangleIndex()->root()->box().lo[2],
              100.0);
    EXPECT_EQ(s.maxZ, 7.0);
    EXPECT_EQ(s.minZ, 0.0);
    EXPECT_EQ(s.maxX, 7.0);

    std::vector<Vask::CGeoTriangle3d> tris;
    s.getTriangles(tris);
    EXPECT_EQ(tris.size(), 3u);

    CQnMeshData copy;
    EXPECT_TRUE(s.copyTo(copy));
    EXPECT_EQ(copy.triangles().size(), 3u);
    int expected = 0;
    for (const MeshVertex* v : s.vertices())
        EXPECT_EQ(v->index, expected++);
    for (const MeshVertex* v : copy.vertices())
        EXPECT_EQ(v->index, -1);

    Vask::CGeoMeshTinSurface3d mesh;
    EXPECT_TRUE(s.getMesh(mesh));
    EXPECT_EQ(mesh.numTriangles(), 3u);
    CQnMeshData empty;
    EXPECT_FALSE(empty.getMesh(mesh));
    EXPECT_EQ(mesh.numTriangles(), 3u);

    std::vector<MeshVertex*> border;
    s.getBorderVertices(border);
    EXPECT_EQ(border.size(), 5u);
    s.clear();
    EXPECT_EQ(s.maxX, -DBL_MAX);
    EXPECT_TRUE(s.vertices().empty());
}

// Loading maps each corner onto the first stored vertex in vertex order
// within the radius (made before it in the load or stored already), or
// makes a new vertex: checked against a plain search over every vertex, on
// clusters of corners closer than the radius, near cell borders and at
// survey coordinates.
TEST(EngineStore, LoadingMergesCornersOntoTheFirstVertexWithinTheRadius)
{
    for (const double origin : {0.0, 5e5}) {
        const double radius = 0.01;
        std::vector<CGeoPoint3d> corners;
        uint32_t seed = 7;
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / 16777216.0;
        };
        for (int k = 0; k < 3000; ++k) {
            // Lattice points 0.04 apart (the grid's cell width for this
            // radius), moved by up to 1.5 radii.
            const double x = origin + 0.04 * static_cast<int>(next() * 12);
            const double y = origin + 0.04 * static_cast<int>(next() * 12);
            corners.emplace_back(x + (next() - 0.5) * 3 * radius, y + (next() - 0.5) * 3 * radius,
                                 (next() - 0.5) * radius);
        }
        std::vector<Vask::CGeoTriangle3d> tris;
        for (size_t k = 0; k + 2 < corners.size(); k += 3)
            tris.emplace_back(corners[k], corners[k + 1], corners[k + 2]);

        // The plain search, corner by corner in load order.
        const double w = radius + Vask::CGeoContext::gTol.equalPoint();
        std::vector<CGeoPoint3d> made;
        std::vector<CGeoPoint3d> expected;
        for (const CGeoPoint3d& p : corners) {
            const CGeoPoint3d low(p.x - w, p.y - w, p.z - w), high(p.x + w, p.y + w, p.z + w);
            const CGeoPoint3d* best = nullptr;
            for (const CGeoPoint3d& v : made) {
                if (CGeoPoint3d::lexicographicLess(v, low) ||
                    CGeoPoint3d::lexicographicLess(high, v))
                    continue;
                const double dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
                if (dx * dx + dy * dy + dz * dz <= radius * radius &&
                    (!best || CGeoPoint3d::lexicographicLess(v, *best)))
                    best = &v;
            }
            if (best) {
                expected.push_back(*best);
            } else {
                made.push_back(p);
                expected.push_back(p);
            }
        }

        CQnMeshData store;
        store.setTriangles(tris, true, radius);
        EXPECT_EQ(store.vertices().size(), made.size()) << origin;
        // Every corner of every stored face is the vertex the search names.
        size_t checked = 0;
        for (size_t t = 0; t < tris.size(); ++t) {
            const MeshVertex* v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = store.vertices().at(expected[3 * t + i]);
            if (!v[0] || !v[1] || !v[2]) {
                ADD_FAILURE() << "no vertex at the expected place, triangle " << t;
                continue;
            }
            if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
                continue;
            const MeshTriangle* face = store.findFace(v[0], v[1], v[2]);
            if (face)
                ++checked;
        }
        EXPECT_GT(checked, tris.size() / 2) << origin;
    }
}

// The vertex finder answers as the store's own search, in space and in
// plan, also for vertices added while it is in use. Where it answers none
// from its cells, the store holds no vertex at exactly that point (a load
// then adds the point without looking for one): asked at the vertices
// themselves, it always finds one.
TEST(EngineStore, VertexFinderAnswersAsFindVertex)
{
    uint32_t seed = 11;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (const double origin : {0.0, 3e6}) {
        for (const bool useZ : {true, false}) {
            const double radius = 0.05;
            CQnMeshData store;
            std::vector<CGeoPoint3d> placed;
            for (int k = 0; k < 400; ++k) {
                placed.emplace_back(origin + next() * 2, origin + next() * 2, next() * 0.1);
                store.addVertex(placed.back());
            }
            VertexFinder finder(store, radius, useZ);
            size_t fromCells = 0;
            for (int k = 0; k < 2000; ++k) {
                CGeoPoint3d p(origin + next() * 2, origin + next() * 2, next() * 0.1);
                if (k % 5 == 0)
                    p = placed[static_cast<size_t>(k) % placed.size()]; // a vertex's own place
                MeshVertex* expected = store.findVertex(p, radius, useZ);
                ASSERT_EQ(finder.find(p), expected) << origin << " " << useZ << " " << k;
                bool cellsSearched = false;
                ASSERT_EQ(finder.find(p, cellsSearched), expected);
                fromCells += cellsSearched ? 1 : 0;
                if (k % 5 == 0) {
                    EXPECT_NE(expected, nullptr);
                }
                if (!expected && cellsSearched) {
                    EXPECT_EQ(store.vertices().at(p), nullptr);
                }
                if (!expected && k % 3 == 0)
                    finder.added(store.addVertex(p));
            }
            EXPECT_GT(fromCells, 1900u);
        }
    }
}

// The box grid over many small boxes and a few large ones answers every
// query as a search through all the boxes would: sorted for query(), the
// boxes from a given number on, each once, for queryFrom(); a query box too
// large for the grid is left to the caller by both.
TEST(EngineOctree, BoxGridAnswersAsASearchThroughAllBoxes)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(-50.0, 50.0), size(0.0, 1.5);
    std::vector<OctBox> boxes;
    for (int i = 0; i < 6000; ++i) {
        const double x = at(rng), y = at(rng), z = at(rng) / 10.0;
        boxes.emplace_back(x, y, z, x + size(rng), y + size(rng), z + size(rng));
    }
    // Large boxes among them, and two that are one point.
    for (int i = 0; i < 5; ++i)
        boxes.emplace_back(-40.0 + 10 * i, -45.0, -3.0, -10.0 + 10 * i, 40.0, 4.0);
    boxes.emplace_back(3, 3, 0, 3, 3, 0);
    boxes.emplace_back(3, 3, 0, 3, 3, 0);
    const BoxGrid grid(boxes.size(), [&boxes](size_t i) { return boxes[i]; });
    std::vector<uint32_t> got, from, seen;
    uint32_t stamp = 0;
    int answered = 0;
    for (int q = 0; q < 400; ++q) {
        const double x = at(rng), y = at(rng), z = at(rng) / 10.0, w = q % 50 == 0 ? 30.0 : 2.0;
        const OctBox box = q == 1 ? OctBox(3, 3, 0, 3, 3, 0) : OctBox(x, y, z, x + w, y + w, z + w);
        std::vector<uint32_t> want;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].overlaps(box))
                want.push_back(static_cast<uint32_t>(i));
        const uint32_t first = static_cast<uint32_t>(q * 13 % boxes.size());
        const bool a = grid.query(box, got);
        const bool b = grid.queryFrom(box, first, from, seen, stamp);
        ASSERT_EQ(a, b) << q;
        if (!a) {
            EXPECT_TRUE(got.empty() && from.empty()) << q;
            continue;
        }
        ++answered;
        EXPECT_EQ(got, want) << q;
        std::sort(from.begin(), from.end());
        want.erase(
            std::remove_if(want.begin(), want.end(), [first](uint32_t i) { return i < first; }),
            want.end());
        EXPECT_EQ(from, want) << q;
    }
    EXPECT_GT(answered, 300);
}
