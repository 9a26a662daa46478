// Dynamic quadtree and octree: the documented root sizes, growth directions
// and edge cases, and searches against brute force over random boxes through
// inserts, re-inserts and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "QnGeDynamicOctTree.h"
#include "QnGeDynamicQuadTree.h"
#include "ge_region.h"
#include "test_support.h"

namespace {

// A payload is the address of one element, so it is unique per index and the index can be
// recovered later by pointer subtraction. The store must not be resized while a tree holds these
// addresses, because reallocation would move the elements.
void* payload(std::vector<int>& store, int i) { return &store[static_cast<size_t>(i)]; }

// Searches depth first from root and returns the number of links down to target: 0 for root
// itself, -1 when target is not in the subtree. The result is relative to the root passed in, so
// the depth of a node rises when the tree grows above it.
int depthOf(CQnDynaQuadNode* root, CQnDynaQuadNode* target, int depth = 0)
{
    if (root == target)
        return depth;
    if (!root->HasChild())
        return -1;
    for (CQnDynaQuadNode* c : root->children) {
        const int d = depthOf(c, target, depth + 1);
        if (d >= 0)
            return d;
    }
    return -1;
}

// Axis-aligned box used by the brute-force checks of both trees. The quadtree test reads indices 0
// and 1 and leaves the third axis at zero.
struct Box3 {
    double lo[3], hi[3];
};

// The low corner lies within span of the origin on each used axis and the size is at least 0.01,
// so a used axis is not flat. The high corner may pass span by up to maxSize.
Box3 randomBox(std::mt19937& rng, double span, double maxSize, int dims)
{
    std::uniform_real_distribution<double> u(-span, span), s(0.01, maxSize);
    Box3 b{};
    for (int k = 0; k < 3; ++k) {
        // Unused axes become flat at zero. Two such boxes share no volume, so shares3 would reject
        // them and 2D boxes have to be compared with touches2.
        if (k >= dims) {
            b.lo[k] = 0.0;
            b.hi[k] = 0.0;
            continue;
        }
        b.lo[k] = u(rng);
        b.hi[k] = b.lo[k] + s(rng);
    }
    return b;
}

// Closed overlap in x and y (the quadtree's rule).
bool touches2(const Box3& a, const Box3& b)
{
    // Negates the four ways to be apart. The comparisons are strict, so [0, 1] and [1, 2] count as
    // touching.
    return !(a.lo[0] > b.hi[0] || b.lo[0] > a.hi[0] || a.lo[1] > b.hi[1] || b.lo[1] > a.hi[1]);
}

// A shared volume (the octree's rule for boxes that are not nested).
bool shares3(const Box3& a, const Box3& b)
{
    // The common interval must have positive length on each axis. For [0, 10] and [10, 20] the
    // smaller high end and the larger low end are both 10, so boxes that meet at a face do not
    // count.
    for (int k = 0; k < 3; ++k)
        if (!(std::min(a.hi[k], b.hi[k]) > std::max(a.lo[k], b.lo[k])))
            return false;
    return true;
}

} // namespace

// ------------------------------------------------------------------ quadtree

TEST(QuadTreeTest, EmptyTreeAndBoxes)
{
    QnGeDynamicQuadTree t;
    std::vector<void*> r(3, nullptr);
    // Search appends to the vector and returns its total size, not the number of hits: the three
    // entries already there give 3 even though the tree is empty.
    EXPECT_EQ(t.Search(0, 0, 1, 1, r), 3);
    int x;
    EXPECT_EQ(t.FindData(&x), nullptr);
    EXPECT_EQ(t.DeleteData(&x), 0);
    EXPECT_EQ(t.GetRootNode(), nullptr);

    // The constructor sorts its corners, so (5, 6) to (1, 2) is stored as minimum (1, 2) and
    // maximum (5, 6).
    const CQnDynaQuadBox b(5, 6, 1, 2);
    EXPECT_EQ(b.minX, 1.0);
    EXPECT_EQ(b.minY, 2.0);
    EXPECT_EQ(b.maxX, 5.0);
    EXPECT_EQ(b.maxY, 6.0);
    EXPECT_FALSE(CQnDynaQuadBox(1, 1, 1, 5).IsValid());
    // Box equality has a tolerance of 1e-4 with the limit itself excluded: a difference of 0.00009
    // is equal, 0.0001 is not.
    CQnDynaQuadBox zero, near, off;
    near.SetBox(0.00009, 0, 0, 0);
    off.SetBox(0.0001, 0, 0, 0);
    EXPECT_TRUE(zero == near);
    EXPECT_FALSE(zero == off);
    EXPECT_TRUE(b.IsPointInside(3, 4));
    // The point has x equal to minX, and a point on that edge is not inside. The overlap test
    // below is closed instead: two boxes that share just the corner (1, 1) overlap.
    EXPECT_FALSE(b.IsPointInside(1, 4));
    EXPECT_TRUE(CQnDynaQuadBox(0, 0, 1, 1).IsOverlaped(CQnDynaQuadBox(1, 1, 2, 2)));
    const QnGeBox g = b;
    EXPECT_EQ(g.Furthest().y, 6.0);
}

TEST(QuadTreeTest, FirstRootAndDescentToTheDeepestLevel)
{
    QnGeDynamicQuadTree t;
    std::vector<int> store(4);
    CQnDynaQuadNode* n = t.Insert(payload(store, 0), 0, 0, 10, 10);
    ASSERT_NE(n, nullptr);
    // This reference stays on the first root's box. Growth puts a new root above the old node and
    // keeps that node, so root.minX can still be compared with the grown box further down.
    const CQnDynaQuadBox& root = t.GetRootNode()->box;
    // The first root is 100000 wide and its centre is the centre of the payload's box, 5, shifted
    // by 150 to 155.
    EXPECT_DOUBLE_EQ(root.minX, 155.0 - 50000.0);
    EXPECT_DOUBLE_EQ(root.maxY, 155.0 + 50000.0);
    // The box lies below 155 on both axes, so it enters the south-west child and then the
    // north-east child at each further level. The maximum corner therefore stays at 155 while the
    // side halves six times to 1562.5. The box would fit a smaller node too, so it is the depth
    // limit that ends the descent.
    EXPECT_EQ(depthOf(t.GetRootNode(), n), 6);
    EXPECT_DOUBLE_EQ(n->box.maxX, 155.0);
    EXPECT_DOUBLE_EQ(n->box.maxY, 155.0);
    EXPECT_DOUBLE_EQ(n->box.Width(), 100000.0 / 64);
    EXPECT_FALSE(n->HasChild());
    EXPECT_EQ(t.FindData(payload(store, 0)), n);

    // A rectangle over the root's centre lines stays in the root.
    EXPECT_EQ(t.Insert(payload(store, 1), 150, 150, 160, 160), t.GetRootNode());

    // Twice the root's side away: two growths north-east, the minimum corner
    // kept, the payload again at depth 6.
    CQnDynaQuadNode* oldRoot = t.GetRootNode();
    CQnDynaQuadNode* far = t.Insert(payload(store, 2), 200000, 200000, 200010, 200010);
    const CQnDynaQuadBox& grown = t.GetRootNode()->box;
    // The first growth reaches 150155, short of 200010; the second reaches 350155 and covers the
    // new box. The minimum stays at -49845 both times.
    EXPECT_DOUBLE_EQ(grown.minX, root.minX);
    EXPECT_DOUBLE_EQ(grown.Width(), 400000.0);
    EXPECT_EQ(t.GetRootNode()->children[DQT_SW]->children[DQT_SW], oldRoot);
    EXPECT_EQ(depthOf(t.GetRootNode(), far), 6);
    // Earlier payloads stay where they were and are still found.
    EXPECT_EQ(t.FindData(payload(store, 0)), n);
    std::vector<void*> r;
    // Search works on nodes, not on the stored rectangles. Payload 1 covers 150 to 160, far from
    // this query, but it is returned because it is filed in the old root, whose box the query
    // touches. Callers that need exact hits must filter the result.
    EXPECT_EQ(t.Search(1, 1, 2, 2, r), 2);
}

TEST(QuadTreeTest, GrowthDirections)
{
    // The path runs from the newest root downwards, so it lists the growths in reverse order. A
    // growth to the north-east leaves the old root in the south-west slot, and the other way
    // round.
    struct Case {
        double x1, y1, x2, y2;
        std::vector<int> path; // slots from the new root down to the old one
    };
    const Case cases[] = {
        {90000, 90000, 90010, 90010, {DQT_SW}},     // far north-east
        {-90000, -90000, -89990, -89990, {DQT_NE}}, // far south-west
        {49000, 49000, 50160, 50160, {DQT_SW}},     // just over the north-east edges
        // North-west below the diagonal's line: south-west, then north-east
        // in the next pass.
        {-90000, 90000, -89990, 90010, {DQT_SW, DQT_NE}},
        // Straddling the line: north-east and south-west in one pass.
        {-90100, 89000, -89900, 92000, {DQT_NE, DQT_SW}},
    };
    for (const Case& c : cases) {
        QnGeDynamicQuadTree t;
        int a = 0, b = 0;
        t.Insert(&a, 0, 0, 10, 10);
        CQnDynaQuadNode* old = t.GetRootNode();
        ASSERT_NE(t.Insert(&b, c.x1, c.y1, c.x2, c.y2), nullptr);
        CQnDynaQuadNode* n = t.GetRootNode();
        for (int slot : c.path)
            n = n->children[slot];
        EXPECT_EQ(n, old) << c.x1 << ", " << c.y1;
        std::vector<void*> r;
        t.Search(c.x1, c.y1, c.x2, c.y2, r);
        // Looks for b itself rather than a count, since a search by nodes may return a as well.
        EXPECT_NE(std::find(r.begin(), r.end(), &b), r.end());
    }
    // A query that only touches a node's edge returns that node's payloads.
    QnGeDynamicQuadTree t;
    int a = 0;
    CQnDynaQuadNode* n = t.Insert(&a, 0, 0, 10, 10);
    std::vector<void*> r;
    // The query begins exactly on the node's right edge at x = 155, well away from the payload's
    // own rectangle, which ends at 10.
    EXPECT_EQ(t.Search(n->box.maxX, 0, n->box.maxX + 5, 5, r), 1);
}

TEST(QuadTreeTest, ReinsertMovesTheEntryAndDeleteRemovesIt)
{
    QnGeDynamicQuadTree t;
    int a = 0, b = 0;
    CQnDynaQuadNode* first = t.Insert(&a, 0, 0, 10, 10);
    // Inserting a known payload again files it under the new box without a DeleteData first. The
    // old node must lose its entry, otherwise the wide search below would return the payload
    // twice.
    CQnDynaQuadNode* second = t.Insert(&a, 5000, 5000, 5010, 5010);
    ASSERT_NE(first, second);
    EXPECT_EQ(t.FindData(&a), second);
    EXPECT_EQ(first->data.count(&a), 0u);
    std::vector<void*> r;
    EXPECT_EQ(t.Search(-1e6, -1e6, 1e6, 1e6, r), 1);
    EXPECT_EQ(t.DeleteData(&a), 1);
    EXPECT_EQ(t.DeleteData(&a), 0);
    EXPECT_EQ(t.FindData(&a), nullptr);
    r.clear();
    EXPECT_EQ(t.Search(-1e6, -1e6, 1e6, 1e6, r), 0);
    // Three old entries plus the two payloads give the expected 5, which shows that appending also
    // holds for a filled tree.
    r.assign(3, nullptr);
    t.Insert(&a, 0, 0, 10, 10);
    t.Insert(&b, 1, 1, 9, 9);
    EXPECT_EQ(t.Search(0, 0, 10, 10, r), 5);
}

TEST(QuadTreeTest, UnitScaleAndRefusedInput)
{
    QnGeDynamicQuadTree t;
    // The quadtree refuses a scale below 1 or an infinite one and keeps its current value. The
    // octree differs: it accepts 0.5.
    t.UnitScale(0.5);
    EXPECT_EQ(t.UnitScale(), 1.0);
    t.UnitScale(std::numeric_limits<double>::infinity());
    EXPECT_EQ(t.UnitScale(), 1.0);
    // The scale has to be set before the first Insert, which creates the root. It divides both
    // root constants: the side becomes 100000 / 1000 = 100 and the shift of the centre 150 / 1000
    // = 0.15, giving 5.15.
    t.UnitScale(1000.0);
    EXPECT_EQ(t.UnitScale(), 1000.0);
    int a = 0, b = 0;
    t.Insert(&a, 0, 0, 10, 10);
    const CQnDynaQuadBox& root = t.GetRootNode()->box;
    EXPECT_DOUBLE_EQ(root.Width(), 100.0);
    EXPECT_DOUBLE_EQ(root.minX, 5.15 - 50.0);

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(t.Insert(&b, 0, 0, inf, 1), nullptr);
    EXPECT_EQ(t.Insert(&b, std::nan(""), 0, 1, 1), nullptr);
    // Each corner is finite here, but the width of 3.4e308 overflows a double, so checking the
    // coordinates alone would not catch this box.
    EXPECT_EQ(t.Insert(&b, -1.7e308, -1.7e308, 1.7e308, 1.7e308), nullptr); // beyond any root
    EXPECT_EQ(t.FindData(&b), nullptr);
    // A refused Insert must leave the tree usable, so the same payload is accepted afterwards with
    // a proper box.
    EXPECT_NE(t.Insert(&b, 3, 3, 4, 4), nullptr);
}

TEST(QuadTreeTest, SearchesEqualBruteForceThroughInsertsReinsertsAndRemovals)
{
    std::mt19937 rng(17);
    const int n = 3000;
    std::vector<int> store(n);
    std::vector<Box3> boxes(n);
    std::vector<bool> live(n, false);
    QnGeDynamicQuadTree t;
    // Captures by reference, so each call sees the current boxes and live flags and draws new
    // queries from the running generator. A failing ASSERT leaves just this lambda; the test body
    // goes on.
    auto check = [&]() {
        for (int q = 0; q < 150; ++q) {
            const Box3 query = randomBox(rng, 6000, 800, 2);
            std::vector<void*> r;
            t.Search(query.lo[0], query.lo[1], query.hi[0], query.hi[1], r);
            std::set<void*> got(r.begin(), r.end());
            ASSERT_EQ(got.size(), r.size()) << "a payload came twice";
            // The search may return more than the exact hits, so its result is first filtered with
            // touches2. Equality with the brute-force set then proves that no hit was missed.
            std::set<void*> exact;
            for (void* p : r) {
                const int i = static_cast<int>(static_cast<int*>(p) - store.data());
                ASSERT_TRUE(live[static_cast<size_t>(i)]) << "a removed payload came back";
                if (touches2(boxes[static_cast<size_t>(i)], query))
                    exact.insert(p);
            }
            std::set<void*> brute;
            for (int i = 0; i < n; ++i)
                if (live[static_cast<size_t>(i)] && touches2(boxes[static_cast<size_t>(i)], query))
                    brute.insert(payload(store, i));
            ASSERT_EQ(exact, brute);
        }
    };
    for (int i = 0; i < n; ++i) {
        // Every tenth box may be up to 3000 wide. Such boxes are more likely to cross a centre
        // line and stay in upper nodes, so both shallow and deep filing are covered.
        boxes[static_cast<size_t>(i)] = randomBox(rng, 5000, i % 10 == 0 ? 3000 : 50, 2);
        const Box3& b = boxes[static_cast<size_t>(i)];
        ASSERT_NE(t.Insert(payload(store, i), b.lo[0], b.lo[1], b.hi[0], b.hi[1]), nullptr);
        live[static_cast<size_t>(i)] = true;
    }
    check();
    for (int i = 0; i < n; i += 3) { // filed again elsewhere, some far away
        // Even indices are spread over ten times the range, which can put them outside the current
        // root and force growth while the tree is full. The reference box is replaced together
        // with the Insert so that both sides agree.
        boxes[static_cast<size_t>(i)] = randomBox(rng, i % 2 ? 5000 : 50000, 50, 2);
        const Box3& b = boxes[static_cast<size_t>(i)];
        ASSERT_NE(t.Insert(payload(store, i), b.lo[0], b.lo[1], b.hi[0], b.hi[1]), nullptr);
    }
    check();
    for (int i = 1; i < n; i += 4) {
        EXPECT_EQ(t.DeleteData(payload(store, i)), 1);
        live[static_cast<size_t>(i)] = false;
    }
    check();
}

// -------------------------------------------------------------------- octree

class OctTreeTest : public GeContextTest {};

TEST_F(OctTreeTest, EmptyTreeFirstRootAndExtent)
{
    QnGeDynamicOctTree t;
    std::vector<void*> r(2, nullptr);
    EXPECT_EQ(t.Search(0, 0, 0, 1, 1, 1, r), 2);
    EXPECT_EQ(t.Search(nullptr, r), 2);
    // Starts from ones so that the zeros written for an empty tree are visible. The order is the
    // three minima, then the three maxima.
    double v[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(t.GetExtent(v[0], v[1], v[2], v[3], v[4], v[5]), 0);
    for (double x : v)
        EXPECT_EQ(x, 0.0);
    EXPECT_EQ(t.GetRootNode(), nullptr);

    const double L = 200000.0;
    int a = 0;
    ASSERT_NE(t.Insert(&a, 0, 0, 0, L, 10, 10), nullptr);
    ASSERT_EQ(t.GetExtent(v[0], v[1], v[2], v[3], v[4], v[5]), 1);
    // The side follows the longest edge plus 300, and the extent reaches 1% of the side further on
    // both ends. With L = 200000 the side is 200300 and the margin 2003, so x runs from -2003 to
    // 202303.
    const double side = L + 300.0, grow = 0.01 * side;
    const double c[3] = {side / 2.0, 155.0, 155.0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(v[k], c[k] - side / 2.0 - grow, 1e-6);
        EXPECT_NEAR(v[3 + k], c[k] + side / 2.0 + grow, 1e-6);
    }
}

TEST_F(OctTreeTest, GrowthUpAndDownAndDescentOnATouchingBoundary)
{
    for (int up = 0; up < 2; ++up) {
        QnGeDynamicOctTree t;
        int a = 0, b = 0;
        t.Insert(&a, 0, 0, 0, 10, 10, 10);
        QnDynaOctNode* old = t.GetRootNode();
        double v[6];
        t.GetExtent(v[0], v[1], v[2], v[3], v[4], v[5]);
        // The second box lies beyond the extent in x and y in both rounds, and above or below it
        // in z. The old root thus becomes the low x, low y child: slot 6 when growing up, slot 2
        // when growing down.
        const double z = up ? v[5] + 100 : v[2] - 100;
        ASSERT_NE(t.Insert(&b, v[3] + 50, v[4] + 50, z, v[3] + 60, v[4] + 60, z + 5), nullptr);
        EXPECT_EQ(t.GetRootNode()->children[up ? 6 : 2], old);
        std::vector<void*> r;
        EXPECT_EQ(t.Search(t.GetRootNode(), r), 2);
    }

    // A box on a child's boundary from inside goes into that child.
    QnGeDynamicOctTree t;
    int a = 0, b = 0;
    t.Insert(&a, 0, 0, 0, 10, 10, 10);
    QnDynaOctNode* root = t.GetRootNode();
    const QnGeDynaOctBox& cb = root->children[6]->box; // low x, y, z
    const QnGePoint lo = cb.Nearest();
    QnDynaOctNode* n = t.Insert(&b, lo.x, lo.y, lo.z, lo.x + 1, lo.y + 1, lo.z + 1);
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n, root);
    EXPECT_TRUE(n->box.Nearest().x <= lo.x + 1e-9);
}

TEST_F(OctTreeTest, BoxTests)
{
    const QnGeDynaOctBox b(0, 0, 0, 10, 10, 10);
    // Meeting at the face x = 10 is no overlap here, unlike in the quadtree. Moving the box to x =
    // 9 gives the two a common volume.
    EXPECT_FALSE(b.IsOverlaped(QnGeDynaOctBox(10, 2, 2, 20, 8, 8)));
    EXPECT_TRUE(b.IsOverlaped(QnGeDynaOctBox(9, 2, 2, 20, 8, 8)));
    EXPECT_TRUE(b.IsOverlaped(QnGeDynaOctBox(2, 2, 2, 3, 3, 3)));
    EXPECT_TRUE(b.IsPointInside(1, 2, 3));
    EXPECT_FALSE(b.IsPointInside(11, 2, 3));
    EXPECT_FALSE(b.IsPointInside(1, 2, 11));
    EXPECT_TRUE(QnGeDynaOctBox(0, 0, 0, 10, 5, 5).IsInside(b));
    EXPECT_FALSE(QnGeDynaOctBox(0, 0, 0, 10.1, 5, 5).IsInside(b));
    QnGeDynaOctBox raw;
    // SetBox does not sort the corners, so a reversed box keeps 5 as its near corner and is
    // reported as invalid.
    raw.SetBox(5, 5, 5, 1, 1, 1);
    EXPECT_EQ(raw.Nearest().x, 5.0); // stored as given
    EXPECT_FALSE(raw.IsValid());
    QnGeDynaOctBox parts[8];
    // With 0.0 as the second argument the parts meet at the middle, 5. Slot 0 is on the high x
    // side and slot 6 on the low z side.
    b.Split(parts, 0.0);
    EXPECT_EQ(parts[0].Nearest().x, 5.0);
    EXPECT_EQ(parts[6].Furthest().z, 5.0);
    EXPECT_TRUE(b == QnGeDynaOctBox(0, 0, 0.00009, 10, 10, 10));
    EXPECT_FALSE(b == QnGeDynaOctBox(0, 0, 0.0001, 10, 10, 10));
}

TEST_F(OctTreeTest, PointersDifferingAboveTheLowWordAndUnitScale)
{
    QnGeDynamicOctTree t;
    t.UnitScale(0.5);
    EXPECT_EQ(t.UnitScale(), 0.5);
    t.UnitScale(0.0);
    EXPECT_EQ(t.UnitScale(), 0.5);
    t.UnitScale(-2.0);
    t.UnitScale(std::nan(""));
    EXPECT_EQ(t.UnitScale(), 0.5);
    // Both addresses have the same low 32 bits, 0x00000010. A key cut to 32 bits would merge them
    // and the node would hold one entry instead of two. They serve as keys and are not
    // dereferenced by the test.
    void* p1 = reinterpret_cast<void*>(uintptr_t(0x100000010));
    void* p2 = reinterpret_cast<void*>(uintptr_t(0x200000010));
    QnDynaOctNode* n1 = t.Insert(p1, 0, 0, 0, 1, 1, 1);
    QnDynaOctNode* n2 = t.Insert(p2, 0, 0, 0, 1, 1, 1);
    ASSERT_EQ(n1, n2);
    EXPECT_EQ(n1->data.size(), 2u);
    EXPECT_EQ(t.DeleteData(p1), 1);
    EXPECT_EQ(t.DeleteData(p2), 1);
    EXPECT_EQ(n1->data.size(), 0u);
    const double inf = std::numeric_limits<double>::infinity();
    int a = 0;
    EXPECT_EQ(t.Insert(&a, 0, 0, 0, 1, inf, 1), nullptr);
    EXPECT_EQ(t.Insert(&a, -1.7e308, -1.7e308, -1.7e308, 1.7e308, 1.7e308, 1.7e308), nullptr);
    EXPECT_EQ(t.FindData(&a), nullptr);
}

TEST_F(OctTreeTest, OutlinesFollowTheViewMatrix)
{
    QnGeDynamicOctTree t;
    int a = 0;
    t.Insert(&a, 0, 0, 0, 10, 10, 10);
    QnDynaOctNode* root = t.GetRootNode();
    // Identity: the outline is the x-y rectangle of the box.
    QnGePoint mn, mx;
    root->outline.GetRect(mn, mx);
    EXPECT_EQ(root->outline.GetSize(), 4);
    EXPECT_DOUBLE_EQ(mn.x, root->box.Nearest().x);
    EXPECT_DOUBLE_EQ(mx.y, root->box.Furthest().y);

    QnGeMatrix twice = QnGeMatrix::kIdentity;
    twice.setToScaling(2.0);
    // SetViewMatrix leaves the existing outlines as they are; Transform remakes them at once, in
    // the root and in the leaf below it.
    t.SetViewMatrix(twice);
    root->outline.GetRect(mn, mx);
    EXPECT_DOUBLE_EQ(mx.y, root->box.Furthest().y); // not remade
    t.Transform(twice);
    root->outline.GetRect(mn, mx);
    EXPECT_DOUBLE_EQ(mx.y, 2 * root->box.Furthest().y);
    QnDynaOctNode* leaf = t.FindData(&a);
    leaf->outline.GetRect(mn, mx);
    EXPECT_DOUBLE_EQ(mx.x, 2 * leaf->box.Furthest().x);

    // After SetViewMatrix, growing the root brings every outline up to date.
    t.SetViewMatrix(QnGeMatrix::kIdentity);
    int b = 0;
    double v[6];
    t.GetExtent(v[0], v[1], v[2], v[3], v[4], v[5]);
    // The box starts 10 beyond the extent, so the root has to grow. Until then the leaf still has
    // its doubled outline from the earlier Transform.
    t.Insert(&b, v[3] + 10, v[4] + 10, 0, v[3] + 20, v[4] + 20, 5);
    leaf->outline.GetRect(mn, mx);
    EXPECT_DOUBLE_EQ(mx.x, leaf->box.Furthest().x);

    // A turned view: the outline is the hull of the turned corners.
    QnGeMatrix turn = QnGeMatrix::kIdentity;
    turn.setToRotation(0.5, QnGeVector(0, 0, 1));
    t.Transform(turn);
    // The turn is about z, so the top and bottom corners fall on the same four points and the hull
    // has four vertices. A rotation keeps the area, which is compared relative to its size.
    EXPECT_EQ(root->outline.GetSize(), 4);
    const double area = root->box.GetWidthX() * root->box.GetWidthY();
    EXPECT_NEAR(GetMianJi(root->outline), area, 1e-9 * area);
}

TEST_F(OctTreeTest, SearchesEqualBruteForceThroughInsertsReinsertsAndRemovals)
{
    std::mt19937 rng(23);
    const int n = 2000;
    std::vector<int> store(n);
    std::vector<Box3> boxes(n);
    std::vector<bool> live(n, false);
    QnGeDynamicOctTree t;
    auto check = [&]() {
        for (int q = 0; q < 150; ++q) {
            const Box3 query = randomBox(rng, 6000, 1500, 3);
            std::vector<void*> r;
            t.Search(query.lo[0], query.lo[1], query.lo[2], query.hi[0], query.hi[1], query.hi[2],
                     r);
            std::set<void*> got(r.begin(), r.end());
            ASSERT_EQ(got.size(), r.size()) << "a payload came twice";
            std::set<void*> exact;
            for (void* p : r) {
                const int i = static_cast<int>(static_cast<int*>(p) - store.data());
                ASSERT_TRUE(live[static_cast<size_t>(i)]) << "a removed payload came back";
                if (shares3(boxes[static_cast<size_t>(i)], query))
                    exact.insert(p);
            }
            std::set<void*> brute;
            for (int i = 0; i < n; ++i)
                if (live[static_cast<size_t>(i)] && shares3(boxes[static_cast<size_t>(i)], query))
                    brute.insert(payload(store, i));
            ASSERT_EQ(exact, brute);
        }
        std::vector<void*> all;
        // Searching from the root node collects the whole tree. The count must equal the number of
        // live payloads, which also exposes entries left behind by a re-insert or a removal.
        t.Search(t.GetRootNode(), all);
        EXPECT_EQ(all.size(), static_cast<size_t>(std::count(live.begin(), live.end(), true)));
    };
    for (int i = 0; i < n; ++i) {
        boxes[static_cast<size_t>(i)] = randomBox(rng, 5000, i % 10 == 0 ? 2000 : 60, 3);
        const Box3& b = boxes[static_cast<size_t>(i)];
        ASSERT_NE(t.Insert(payload(store, i), b.lo[0], b.lo[1], b.lo[2], b.hi[0], b.hi[1], b.hi[2]),
                  nullptr);
        live[static_cast<size_t>(i)] = true;
    }
    check();
    for (int i = 0; i < n; i += 3) {
        // Even indices may land up to 40000 from the origin, so re-inserting also exercises growth
        // of a filled tree.
        boxes[static_cast<size_t>(i)] = randomBox(rng, i % 2 ? 5000 : 40000, 60, 3);
        const Box3& b = boxes[static_cast<size_t>(i)];
        ASSERT_NE(t.Insert(payload(store, i), b.lo[0], b.lo[1], b.lo[2], b.hi[0], b.hi[1], b.hi[2]),
                  nullptr);
    }
    check();
    for (int i = 1; i < n; i += 4) {
        EXPECT_EQ(t.DeleteData(payload(store, i)), 1);
        live[static_cast<size_t>(i)] = false;
    }
    check();
}
