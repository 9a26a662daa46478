// The octree index against brute force over the same boxes, through inserts,
// moves and removals; its listings and the named-index registry.
#include "OrvTesting.h"
#include "PluginTesting.h"
#include "VyOctavel.h"
#include "VyOctreeIndex.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

class OctreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plugintest::startRegistry(); }

    TestEntity* entity(const QnGePoint& lo, const QnGePoint& hi)
    {
        entities.push_back(std::make_unique<TestEntity>());
        TestEntity* e = entities.back().get();
        e->hasBox = true;
        e->box.set(lo, hi);
        return e;
    }

    std::vector<std::unique_ptr<TestEntity>> entities;
};

// ---- brute force over the leaf grid --------------------------------------------
//
// A tree of depth d over (0,0,0)-(S,S,S) has the cells of a regular grid of
// 2^(d-1) per axis as its leaves; with S a power of two the halving is exact.

constexpr double kSide = 1024.0;
constexpr int kDepth = 4;
constexpr int kCells = 8;
constexpr double kCell = kSide / kCells;

bool overlap(const QnDbExtents& a, const QnDbExtents& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.maxPoint()[i] < b.minPoint()[i] || b.maxPoint()[i] < a.minPoint()[i])
            return false;
    return true;
}

std::vector<QnDbExtents> gridCells()
{
    std::vector<QnDbExtents> cells;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j)
            for (int k = 0; k < kCells; ++k)
                cells.emplace_back(QnGePoint(i * kCell, j * kCell, k * kCell),
                                   QnGePoint((i + 1) * kCell, (j + 1) * kCell, (k + 1) * kCell));
    return cells;
}

// Slab method: the parameter at which the ray p + t*d (t >= 0) enters the box,
// or infinity when it misses; 0 when p lies inside.
double entryParameter(const QnGePoint& p, const QnGePoint& q, const QnDbExtents& box)
{
    double t0 = 0.0, t1 = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        const double d = q[i] - p[i];
        const double lo = box.minPoint()[i], hi = box.maxPoint()[i];
        if (d == 0.0) {
            if (p[i] < lo || p[i] > hi)
                return std::numeric_limits<double>::infinity();
            continue;
        }
        double a = (lo - p[i]) / d, b = (hi - p[i]) / d;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1 ? t0 : std::numeric_limits<double>::infinity();
}

struct Ray {
    QnGePoint p, q;
};

double length(const Ray& r)
{
    return std::sqrt((r.q.x - r.p.x) * (r.q.x - r.p.x) + (r.q.y - r.p.y) * (r.q.y - r.p.y) +
                     (r.q.z - r.p.z) * (r.q.z - r.p.z));
}

std::set<const QnDbEntity*> entitiesOf(const WqArray<VyNodeData*>& out)
{
    std::set<const QnDbEntity*> found;
    for (int i = 0; i < out.length(); ++i)
        found.insert(out[i]->model->entity);
    return found;
}

// The world the brute force sees: each live entity with its current box.
struct World {
    std::vector<std::pair<TestEntity*, QnDbExtents>> live;
    std::vector<QnDbExtents> cells = gridCells();

    std::set<const QnDbEntity*> segment(const Ray& r) const
    {
        std::set<const QnDbEntity*> hit;
        for (const QnDbExtents& cell : cells) {
            if (std::isinf(entryParameter(r.p, r.q, cell)))
                continue;
            for (const auto& [e, box] : live)
                if (overlap(cell, box))
                    hit.insert(e);
        }
        return hit;
    }
    std::set<const QnDbEntity*> box(const QnDbExtents& query) const
    {
        std::set<const QnDbEntity*> hit;
        for (const QnDbExtents& cell : cells) {
            if (!overlap(cell, query))
                continue;
            for (const auto& [e, b] : live)
                if (overlap(cell, b))
                    hit.insert(e);
        }
        return hit;
    }
    // The smallest distance along the ray to an entity (cut to the clip box).
    double pickDistance(const Ray& r, const QnDbExtents* clip) const
    {
        double best = std::numeric_limits<double>::infinity();
        for (const auto& [e, b] : live) {
            QnDbExtents target = b;
            if (clip) {
                if (!overlap(b, *clip))
                    continue;
                QnGePoint lo, hi;
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::max(b.minPoint()[i], clip->minPoint()[i]);
                    hi[i] = std::min(b.maxPoint()[i], clip->maxPoint()[i]);
                }
                target.set(lo, hi);
            }
            best = std::min(best, entryParameter(r.p, r.q, target) * length(r));
        }
        return best;
    }
    double distanceTo(const Ray& r, const QnDbEntity* e, const QnDbExtents* clip) const
    {
        for (const auto& [le, b] : live) {
            if (le != e)
                continue;
            World one;
            one.live.push_back({le, b});
            return one.pickDistance(r, clip);
        }
        return -1.0;
    }
};

void checkQueries(VyOctreeIndex& index, const World& world, std::mt19937& rng, int round)
{
    std::uniform_real_distribution<double> coord(-200.0, kSide + 200.0);
    std::uniform_real_distribution<double> size(5.0, 300.0);
    for (int q = 0; q < 60; ++q) {
        SCOPED_TRACE(::testing::Message() << "round " << round << " query " << q);
        const Ray ray{QnGePoint(coord(rng), coord(rng), coord(rng)),
                      QnGePoint(coord(rng), coord(rng), coord(rng))};

        WqArray<VyNodeData*> out;
        index.Intersect(ray.p, ray.q, false, out);
        EXPECT_EQ(entitiesOf(out), world.segment(ray));
        EXPECT_EQ(entitiesOf(out).size(), static_cast<size_t>(out.length())) << "one item each";

        const QnGePoint c(coord(rng), coord(rng), coord(rng));
        const double s = size(rng);
        const QnDbExtents query(c, QnGePoint(c.x + s, c.y + s, c.z + s));
        out.removeAll();
        index.Intersect(query, out);
        EXPECT_EQ(entitiesOf(out), world.box(query));

        for (const QnDbExtents* clip : {static_cast<const QnDbExtents*>(nullptr), &query}) {
            out.removeAll();
            VyNodeData* picked =
                clip ? index.IntersectPickWithClipbox(*clip, ray.p, ray.q, false, out)
                     : index.IntersectPick(ray.p, ray.q, false, out);
            const double expected = world.pickDistance(ray, clip);
            if (std::isinf(expected)) {
                EXPECT_EQ(picked, nullptr);
            } else {
                ASSERT_NE(picked, nullptr) << (clip ? "clip pick" : "pick");
                EXPECT_NEAR(world.distanceTo(ray, picked->model->entity, clip), expected, 1e-6);
            }
        }
    }
}

TEST_F(OctreeTest, QueriesEqualBruteForceThroughInsertsMovesAndRemovals)
{
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> coord(0.0, kSide - 150.0);
    std::uniform_real_distribution<double> size(0.5, 150.0);
    auto randomBox = [&](QnGePoint& lo, QnGePoint& hi) {
        lo.set(coord(rng), coord(rng), coord(rng));
        hi.set(lo.x + size(rng), lo.y + size(rng), lo.z + size(rng));
    };

    VyOctreeIndex index;
    ASSERT_TRUE(index.Create(QnGePoint(0, 0, 0), QnGePoint(kSide, kSide, kSide), kDepth));
    World world;
    for (int i = 0; i < 250; ++i) {
        QnGePoint lo, hi;
        randomBox(lo, hi);
        TestEntity* e = entity(lo, hi);
        ASSERT_TRUE(index.InsertModel(e));
        world.live.push_back({e, e->box});
    }
    checkQueries(index, world, rng, 0);

    // Move a fifth of them: no copies stay behind at the old place.
    for (size_t i = 0; i < world.live.size(); i += 5) {
        TestEntity* e = world.live[i].first;
        QnGePoint lo, hi;
        randomBox(lo, hi);
        const QnDbExtents old = e->box;
        e->box.set(lo, hi);
        ASSERT_TRUE(index.Update(e, old));
        world.live[i].second = e->box;
    }
    checkQueries(index, world, rng, 1);

    // Remove another fifth: none of their items remain in any leaf.
    for (size_t i = world.live.size(); i-- > 0;) {
        if (i % 5 != 2)
            continue;
        TestEntity* e = world.live[i].first;
        ASSERT_TRUE(index.RemoveModel(e, e->box));
        EXPECT_EQ(index.FindModel(e), nullptr);
        EXPECT_FALSE(index.RemoveModel(e, e->box));
        EXPECT_FALSE(index.Update(e, e->box));
        world.live.erase(world.live.begin() + static_cast<long>(i));
    }
    EXPECT_EQ(index.recordCount(), static_cast<int>(world.live.size()));
    checkQueries(index, world, rng, 2);
}

// An entity whose bounds end exactly on a leaf face lies in both leaves; one
// strictly inside a leaf lies in that leaf alone. Every query lists each
// entity once, and asking again gives the same lists.
TEST_F(OctreeTest, EntitiesOnLeafFacesAreListedOnceByEveryQuery)
{
    VyOctreeIndex index;
    ASSERT_TRUE(index.Create(QnGePoint(0, 0, 0), QnGePoint(8, 8, 8), 2));
    TestEntity* onFace = entity(QnGePoint(3, 1, 1), QnGePoint(4, 2, 2));
    TestEntity* low = entity(QnGePoint(1, 1, 1), QnGePoint(2, 2, 2));
    TestEntity* high = entity(QnGePoint(5, 1, 1), QnGePoint(6, 2, 2));
    for (TestEntity* e : {onFace, low, high})
        ASSERT_TRUE(index.InsertModel(e));

    using Set = std::set<const QnDbEntity*>;
    const QnGePoint west(0, 1.5, 1.5), east(8, 1.5, 1.5);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WqArray<VyNodeData*> out;
        EXPECT_TRUE(index.Intersect(west, east, false, out));
        EXPECT_EQ(out.length(), 3);
        EXPECT_EQ(entitiesOf(out), (Set{onFace, low, high}));

        out.removeAll();
        EXPECT_TRUE(index.Intersect(QnDbExtents(QnGePoint(0, 0, 0), QnGePoint(8, 3, 3)), out));
        EXPECT_EQ(out.length(), 3);

        // Picks stop after the leaf of the nearest hit: the face entity comes
        // with that leaf, once.
        out.removeAll();
        VyNodeData* picked = index.IntersectPick(west, east, false, out);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->model->entity, low);
        EXPECT_EQ(out.length(), 2);
        EXPECT_EQ(entitiesOf(out), (Set{onFace, low}));

        out.removeAll();
        picked = index.IntersectPick(east, west, false, out);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->model->entity, high);
        EXPECT_EQ(out.length(), 2);
        EXPECT_EQ(entitiesOf(out), (Set{onFace, high}));
    }
}

TEST_F(OctreeTest, RemovalTakesAnEntityOutOfEveryLeaf)
{
    VyOctreeIndex index;
    ASSERT_TRUE(index.Create(QnGePoint(0, 0, 0), QnGePoint(8, 8, 8), 2));
    // Spans the leaves x low/high at y, z low: children 4 and 5.
    TestEntity* wide = entity(QnGePoint(1, 1, 1), QnGePoint(7, 2, 2));
    ASSERT_TRUE(index.InsertModel(wide));
    WqArray<VyNodeData*> out;
    EXPECT_TRUE(index.Intersect(QnDbExtents(QnGePoint(6, 0, 0), QnGePoint(8, 1, 1)), out));
    ASSERT_EQ(out.length(), 1);
    // Each leaf holds only its own part of the bounds.
    EXPECT_DOUBLE_EQ(out[0]->box.minPoint().x, 4.0);
    EXPECT_DOUBLE_EQ(out[0]->box.maxPoint().x, 7.0);
    ASSERT_TRUE(index.RemoveModel(wide, wide->box));
    out.removeAll();
    index.Intersect(QnDbExtents(QnGePoint(0, 0, 0), QnGePoint(8, 8, 8)), out);
    EXPECT_EQ(out.length(), 0);
}

TEST_F(OctreeTest, PickPrefersTheBoxItStartsInAndLeavesItemBoxesAlone)
{
    VyOctreeIndex index;
    ASSERT_TRUE(index.Create(QnGePoint(0, 0, 0), QnGePoint(100, 100, 100), 3));
    TestEntity* around = entity(QnGePoint(10, 10, 10), QnGePoint(60, 60, 60));
    TestEntity* nearer = entity(QnGePoint(25, 20, 20), QnGePoint(30, 30, 30));
    ASSERT_TRUE(index.InsertModel(nearer));
    ASSERT_TRUE(index.InsertModel(around));

    WqArray<VyNodeData*> out;
    const QnGePoint p1(20, 25, 25), p2(90, 25, 25);
    VyNodeData* picked = index.IntersectPick(p1, p2, true, out);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->model->entity, around);
    // The ray does not stop at p2; a box behind p1 is missed.
    out.removeAll();
    picked = index.IntersectPick(QnGePoint(0, 25, 25), QnGePoint(1, 25, 25), false, out);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->model->entity, around);
    out.removeAll();
    EXPECT_EQ(index.IntersectPick(QnGePoint(70, 25, 25), QnGePoint(90, 25, 25), false, out),
              nullptr);

    // A clip box that leaves only the inner box: the pick goes to it, and the
    // next plain pick sees the whole boxes again.
    const QnDbExtents clip(QnGePoint(24, 19, 19), QnGePoint(32, 31, 31));
    out.removeAll();
    picked = index.IntersectPickWithClipbox(clip, QnGePoint(0, 25, 25), QnGePoint(1, 25, 25), false,
                                            out);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->model->entity, around) << "around also reaches into the clip box";
    const QnDbExtents far(QnGePoint(61, 61, 61), QnGePoint(99, 99, 99));
    out.removeAll();
    EXPECT_EQ(
        index.IntersectPickWithClipbox(far, QnGePoint(0, 80, 80), QnGePoint(1, 80, 80), false, out),
        nullptr)
        << "entities outside the clip box are no (0,0,0) boxes";
    out.removeAll();
    EXPECT_EQ(
        index.IntersectPickWithClipbox(far, QnGePoint(-5, 0, 0), QnGePoint(5, 0, 0), false, out),
        nullptr);
    VyNodeData* item = index.FindModel(around);
    ASSERT_NE(item, nullptr);
    EXPECT_DOUBLE_EQ(item->box.maxPoint().x, 25.0) << "item boxes keep their leaf part";
    EXPECT_DOUBLE_EQ(item->box.minPoint().x, 10.0);

    // Two queries in a row report the same: no marks are left behind.
    WqArray<VyNodeData*> first, second;
    index.Intersect(p1, p2, false, first);
    index.Intersect(p1, p2, false, second);
    EXPECT_EQ(entitiesOf(first), entitiesOf(second));
    EXPECT_EQ(first.length(), 2);
}

// Rays along the axes, as views straight from the top or the side cast
// them: the coordinates a ray keeps must lie on a box (faces within 1e-5
// included) for the box to be picked.
TEST_F(OctreeTest, PicksAlongTheAxesKeepTheirFixedCoordinates)
{
    VyOctreeIndex index;
    ASSERT_TRUE(index.Create(QnGePoint(0, 0, 0), QnGePoint(100, 100, 100), 3));
    TestEntity* west = entity(QnGePoint(10, 10, 10), QnGePoint(20, 20, 20));
    TestEntity* east = entity(QnGePoint(40, 10, 10), QnGePoint(50, 20, 20));
    ASSERT_TRUE(index.InsertModel(west));
    ASSERT_TRUE(index.InsertModel(east));
    struct Case {
        QnGePoint from, to;
        const TestEntity* picked;
    } const cases[] = {
        {QnGePoint(0, 15, 15), QnGePoint(1, 15, 15), west},
        {QnGePoint(99, 15, 15), QnGePoint(98, 15, 15), east},
        {QnGePoint(30, 15, 15), QnGePoint(31, 15, 15), east},
        {QnGePoint(15, 15, 99), QnGePoint(15, 15, 98), west},
        {QnGePoint(45, 99, 15), QnGePoint(45, 98, 15), east},
        {QnGePoint(15, 30, 99), QnGePoint(15, 30, 98), nullptr},
        {QnGePoint(0, 15, 25), QnGePoint(1, 15, 25), nullptr},
        {QnGePoint(30, 15, 99), QnGePoint(30, 15, 98), nullptr},
        {QnGePoint(15, 20.000005, 99), QnGePoint(15, 20.000005, 98), west},
        {QnGePoint(15, 20.0001, 99), QnGePoint(15, 20.0001, 98), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.x << " " << c.from.y << " " << c.from.z);
        WqArray<VyNodeData*> out;
        VyNodeData* picked = index.IntersectPick(c.from, c.to, false, out);
        EXPECT_EQ(picked ? picked->model->entity : nullptr, c.picked);
    }
}

TEST_F(OctreeTest, TreeShapesListingsAndRefusedDepths)
{
    VyOctreeIndex index;
    WqArray<QnDbExtents*> boxes;
    EXPECT_FALSE(index.InsertModel(entity(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1))));
    EXPECT_EQ(index.recordCount(), 0) << "no tree records nothing";
    EXPECT_EQ(index.GetOctreeRootBox(), nullptr);
    EXPECT_FALSE(index.GetOctreeBox(boxes, 1));
    // Depth 0 would never end; a negative depth likewise.
    EXPECT_FALSE(index.Create(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1), 0));
    EXPECT_FALSE(index.Create(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1), -3));
    EXPECT_EQ(index.GetOctreeRootBox(), nullptr);

    ASSERT_TRUE(index.Create(QnGePoint(0, 0, 0), QnGePoint(8, 8, 8), 1));
    EXPECT_TRUE(index.GetOctreeBox(boxes, 3));
    EXPECT_EQ(boxes.length(), 1) << "depth 1: the root is the only node";
    boxes.removeAll();
    EXPECT_FALSE(index.GetOctreeBoxHasData(boxes));

    ASSERT_TRUE(index.Create(QnGePoint(0, 0, 0), QnGePoint(8, 8, 8), 3));
    EXPECT_EQ(index.GetDeep(), 3);
    boxes.removeAll();
    ASSERT_TRUE(index.GetOctreeBox(boxes, 2));
    ASSERT_EQ(boxes.length(), 9);
    EXPECT_EQ(boxes[8], index.GetOctreeRootBox()) << "children before their parent";
    // Child order: upper z half first, counter-clockwise from the low corner.
    const double expectLo[8][3] = {{0, 0, 4}, {4, 0, 4}, {4, 4, 4}, {0, 4, 4},
                                   {0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_DOUBLE_EQ(boxes[i]->minPoint()[a], expectLo[i][a]) << i;
    boxes.removeAll();
    EXPECT_TRUE(index.GetOctreeBox(boxes, 5));
    EXPECT_EQ(boxes.length(), 73);

    // A box touching the face x = 2 reaches the leaves on both sides of it.
    ASSERT_TRUE(index.InsertModel(entity(QnGePoint(0.5, 0.5, 0.5), QnGePoint(2, 1, 1))));
    boxes.removeAll();
    EXPECT_TRUE(index.GetOctreeBoxHasData(boxes));
    EXPECT_EQ(boxes.length(), 2);
    boxes.removeAll();
    EXPECT_TRUE(index.GetOctreeBoxUnHasData(boxes));
    EXPECT_EQ(boxes.length(), 73 - 2 - 1 - 1) << "all but two leaves, their parent and the root";

    // An entity without bounds is recorded, placed nowhere.
    TestEntity* none = entity(QnGePoint(0, 0, 0), QnGePoint(1, 1, 1));
    none->hasBox = false;
    EXPECT_FALSE(index.InsertModel(none));
    EXPECT_EQ(index.FindModel(none), nullptr);
    EXPECT_EQ(index.modelCount(), 2);

    // Copies share the tree; it lives until the last one goes.
    auto copy = std::make_unique<VyOctreeIndex>(index);
    index = VyOctreeIndex();
    boxes.removeAll();
    EXPECT_TRUE(copy->GetOctreeBoxHasData(boxes));
    EXPECT_EQ(boxes.length(), 2);
}

TEST(OctavelRegistry, FindsByNameRegardlessOfCaseAndNeverOwns)
{
    VyOctavel registry;
    auto first = std::make_unique<VyOctreeIndex>();
    auto second = std::make_unique<VyOctreeIndex>();
    first->SetIndexName(L"OctreeIndexTest");
    second->SetIndexName(L"OctreeIndexTest");
    IndexBase* found = nullptr;
    EXPECT_FALSE(registry.FindIndex(found, L"octreeindextest"));
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(registry.AddIndex(second.get()));
    EXPECT_TRUE(registry.AddIndex(first.get()));
    EXPECT_TRUE(registry.AddIndex(second.get()));
    EXPECT_TRUE(registry.FindIndex(found, L"octreeindextest"));
    EXPECT_EQ(found, second.get());

    VyOctreeIndex stranger;
    EXPECT_TRUE(registry.RemoveIndex(&stranger));
    EXPECT_EQ(registry.count(), 3);
    EXPECT_TRUE(registry.RemoveIndex(second.get()));
    EXPECT_TRUE(registry.FindIndex(found, L"OCTREEINDEXTEST"));
    EXPECT_EQ(found, first.get());
    VyOctavel copy(registry);
    EXPECT_TRUE(registry.RemoveAllIndex());
    EXPECT_EQ(registry.count(), 0);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(first->GetIndexName(), CString(L"OctreeIndexTest"));
}

} // namespace
