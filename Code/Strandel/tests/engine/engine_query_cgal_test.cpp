// The mesh query's point position, plan heights and draping checked against
// CGAL: Side_of_triangle_mesh for points against closed meshes, vertical
// rays on an AABB tree for heights, and the intersection of a terrain with
// the vertical wall over a polyline for draped lengths. Every body is also
// checked moved to survey coordinates.
#include "CGeoContext.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "CGeoTriangleTopology.h"
#include "CgalReference.h"
#include "StrandelTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;
using Vask::CGeoVector3d;

namespace {

using CgalReference::Mesh;

// A triangle soup with shared corners; triangles counter-clockwise seen
// from outside.
using Body = strandeltest::TestMesh;
Mesh cgalMesh(const Body& b)
{
    std::vector<CgalReference::Point> points;
    points.reserve(b.points.size());
    for (const CGeoPoint3d& p : b.points)
        points.push_back({p.x, p.y, p.z});
    return Mesh::indexed(points, b.tris);
}

// The surface of a union of unit voxels of size s (filled[x][y][z]):
// a square face wherever a filled voxel meets an empty one.
Body voxels(const std::set<std::tuple<int, int, int>>& filled, double s)
{
    Body b;
    std::map<std::tuple<int, int, int>, int> index;
    auto vertex = [&](int x, int y, int z) {
        auto it = index.find({x, y, z});
        if (it != index.end())
            return it->second;
        b.points.emplace_back(x * s, y * s, z * s);
        index[{x, y, z}] = static_cast<int>(b.points.size()) - 1;
        return static_cast<int>(b.points.size()) - 1;
    };
    auto quad = [&](std::array<std::array<int, 3>, 4> c) {
        int v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = vertex(c[k][0], c[k][1], c[k][2]);
        b.tris.push_back({v[0], v[1], v[2]});
        b.tris.push_back({v[0], v[2], v[3]});
    };
    for (const auto& [x, y, z] : filled) {
        auto empty = [&](int dx, int dy, int dz) {
            return !filled.count({x + dx, y + dy, z + dz});
        };
        // Corners of each face counter-clockwise seen from outside.
        if (empty(1, 0, 0))
            quad({{{x + 1, y, z}, {x + 1, y + 1, z}, {x + 1, y + 1, z + 1}, {x + 1, y, z + 1}}});
        if (empty(-1, 0, 0))
            quad({{{x, y, z}, {x, y, z + 1}, {x, y + 1, z + 1}, {x, y + 1, z}}});
        if (empty(0, 1, 0))
            quad({{{x, y + 1, z}, {x, y + 1, z + 1}, {x + 1, y + 1, z + 1}, {x + 1, y + 1, z}}});
        if (empty(0, -1, 0))
            quad({{{x, y, z}, {x + 1, y, z}, {x + 1, y, z + 1}, {x, y, z + 1}}});
        if (empty(0, 0, 1))
            quad({{{x, y, z + 1}, {x + 1, y, z + 1}, {x + 1, y + 1, z + 1}, {x, y + 1, z + 1}}});
        if (empty(0, 0, -1))
            quad({{{x, y, z}, {x, y + 1, z}, {x + 1, y + 1, z}, {x + 1, y, z}}});
    }
    return b;
}

Body cube(double s) { return voxels({{0, 0, 0}}, s); }

// A 3 x 3 x 3 block with a pit two voxels deep opened from the middle of
// its top face.
Body cubeWithCavity(double s)
{
    std::set<std::tuple<int, int, int>> f;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z)
                if (!(x == 1 && y == 1 && z >= 1))
                    f.insert({x, y, z});
    return voxels(f, s);
}

Body icosphere(int levels, double r)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    Body b;
    b.points = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    b.tris = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
              {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int l = 0; l < levels; ++l) {
        std::map<std::pair<int, int>, int> mids;
        auto mid = [&](int a, int c) {
            const auto key = std::minmax(a, c);
            auto it = mids.find(key);
            if (it != mids.end())
                return it->second;
            const CGeoPoint3d& p = b.points[a];
            const CGeoPoint3d& q = b.points[c];
            b.points.emplace_back((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2);
            return mids[key] = static_cast<int>(b.points.size()) - 1;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& tr : b.tris) {
            const int a = mid(tr[0], tr[1]), c = mid(tr[1], tr[2]), d = mid(tr[2], tr[0]);
            next.push_back({tr[0], a, d});
            next.push_back({tr[1], c, a});
            next.push_back({tr[2], d, c});
            next.push_back({a, c, d});
        }
        b.tris.swap(next);
    }
    for (CGeoPoint3d& p : b.points) {
        const double len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        p = CGeoPoint3d(p.x / len * r, p.y / len * r, p.z / len * r);
    }
    return b;
}

// A geology-like layer over an n x n grid of cell size c: its bottom and
// top follow the two height functions; side walls close it.
template <class Bottom, class Top> Body prism(int n, double c, Bottom bottom, Top top)
{
    Body b;
    auto at = [&](int i, int j, bool upper) {
        return (upper ? (n + 1) * (n + 1) : 0) + j * (n + 1) + i;
    };
    for (int upper = 0; upper < 2; ++upper)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double x = i * c, y = j * c;
                b.points.emplace_back(x, y, upper ? top(x, y) : bottom(x, y));
            }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = at(i, j, true), bb = at(i + 1, j, true), cc = at(i + 1, j + 1, true),
                      d = at(i, j + 1, true);
            b.tris.push_back({a, bb, cc});
            b.tris.push_back({a, cc, d});
            const int e = at(i, j, false), f = at(i + 1, j, false), g = at(i + 1, j + 1, false),
                      h = at(i, j + 1, false);
            b.tris.push_back({e, g, f});
            b.tris.push_back({e, h, g});
        }
    // Walls, walking the border counter-clockwise seen from above.
    std::vector<std::pair<int, int>> ring;
    for (int i = 0; i < n; ++i)
        ring.emplace_back(i, 0);
    for (int j = 0; j < n; ++j)
        ring.emplace_back(n, j);
    for (int i = n; i > 0; --i)
        ring.emplace_back(i, n);
    for (int j = n; j > 0; --j)
        ring.emplace_back(0, j);
    for (size_t k = 0; k < ring.size(); ++k) {
        const auto [i0, j0] = ring[k];
        const auto [i1, j1] = ring[(k + 1) % ring.size()];
        const int lo0 = at(i0, j0, false), lo1 = at(i1, j1, false), hi0 = at(i0, j0, true),
                  hi1 = at(i1, j1, true);
        b.tris.push_back({lo0, lo1, hi1});
        b.tris.push_back({lo0, hi1, hi0});
    }
    return b;
}

double layer1(double x, double y) { return 5.0 + std::sin(x * 0.3) + 0.5 * std::cos(y * 0.2); }
double layer2(double x, double y) { return 9.0 + 0.7 * std::sin(x * 0.2 + y * 0.1); }

struct Case {
    const char* name;
    Body body;
};

std::vector<Case> bodies()
{
    std::vector<Case> list{
        {"cube", cube(10.0)},
        {"small cube", cube(0.05)},
        {"cube with a pit", cubeWithCavity(3.0)},
        {"icosphere", icosphere(3, 7.0)},
        {"thin slab",
         prism(
             6, 2.0, [](double, double) { return 0.0; }, [](double, double) { return 0.01; })},
        {"lower layer", prism(
                            12, 2.0, [](double, double) { return 0.0; }, layer1)},
        {"upper layer", prism(12, 2.0, layer1, layer2)},
    };
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k)
        list.push_back({list[k].name, list[k].body.moved(500000.0, 3500000.0, 1000.0)});
    return list;
}

} // namespace

TEST(EngineUbietyCgal, PointPositionMatchesSideOfTriangleMesh)
{
    std::mt19937 rng(20261215);
    for (const Case& c : bodies()) {
        const Body& b = c.body;
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(b.points[0].x));
        CQnMeshData store;
        store.setTopology(b.topology(), true, 1e-10);
        ASSERT_EQ(store.triangles().size(), b.tris.size());
        CQnMeshQuery query(&store);
        const CgalReference::Locator cgal(cgalMesh(b));
        // Each axis padded by a fifth of the body's own extent along it, so
        // that thin bodies get inside points too.
        const double px = 0.2 * (store.maxX - store.minX), py = 0.2 * (store.maxY - store.minY),
                     pz = 0.2 * (store.maxZ - store.minZ);
        std::uniform_real_distribution<double> ux(store.minX - px, store.maxX + px),
            uy(store.minY - py, store.maxY + py), uz(store.minZ - pz, store.maxZ + pz);
        int tested = 0, inside = 0, wrong = 0;
        for (int k = 0; k < 4000 && tested < 1500; ++k) {
            const CGeoPoint3d p(ux(rng), uy(rng), uz(rng));
            const CgalReference::Point q{p.x, p.y, p.z};
            if (cgal.squaredDistance(q) < 1e-6)
                continue;
            ++tested;
            const int want = cgal.inside(q) ? 2 : 1;
            inside += want == 2;
            const int got = query.ubietyOfPoint(p, CGeoVector3d(0, 0, 1));
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "point " << p.x << " " << p.y << " " << p.z << ": " << got
                              << " against " << want;
        }
        EXPECT_GT(tested, 500);
        EXPECT_GT(inside, 20);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(EngineUbietyCgal, PointsOnTheSurfaceAndEmptyStores)
{
    for (const CGeoVector3d shift : {CGeoVector3d(0, 0, 0), CGeoVector3d(5e5, 3.5e6, 1e3)}) {
        const Body b = cube(10.0).moved(shift.x, shift.y, shift.z);
        CQnMeshData store;
        store.setTopology(b.topology(), true, 1e-10);
        CQnMeshQuery query(&store);
        const CGeoPoint3d centre(5 + shift.x, 5 + shift.y, 5 + shift.z);
        const CGeoPoint3d onTop(5 + shift.x, 5 + shift.y, 10 + shift.z);
        const CGeoPoint3d beside(15 + shift.x, 5 + shift.y, 5 + shift.z);
        // A point nearest to a corner and one nearest to an edge, outside and
        // inside: decided by the planes of the equally near faces.
        const CGeoPoint3d nearCorner(10.5 + shift.x, 10.5 + shift.y, 10.5 + shift.z);
        const CGeoPoint3d nearEdge(10.5 + shift.x, 5 + shift.y, 10.2 + shift.z);
        const CGeoPoint3d insideCorner(9.9 + shift.x, 9.9 + shift.y, 9.9 + shift.z);
        struct Row {
            CGeoPoint3d p;
            CGeoVector3d d;
            int want;
        } rows[] = {
            {centre, {0, 0, 1}, 2},   {beside, {0, 0, 1}, 1},       {onTop, {0, 0, 1}, 3},
            {onTop, {0, 0, -1}, 4},   {onTop, {1, 0, 0}, 4},        {nearCorner, {0, 0, 1}, 1},
            {nearEdge, {0, 0, 1}, 1}, {insideCorner, {0, 0, 1}, 2},
        };
        for (const Row& r : rows)
            EXPECT_EQ(query.ubietyOfPoint(r.p, r.d), r.want)
                << r.p.x << " " << r.p.y << " " << r.p.z;
        // A face of another mesh lying in the top face, facing up or down.
        const CGeoPoint3d a(2 + shift.x, 2 + shift.y, 10 + shift.z),
            c(8 + shift.x, 2 + shift.y, 10 + shift.z), d(8 + shift.x, 8 + shift.y, 10 + shift.z);
        EXPECT_EQ(query.ubietyOfTriangle(a, c, d), 3);
        EXPECT_EQ(query.ubietyOfTriangle(a, d, c), 4);
        EXPECT_EQ(query.ubietyOfTriangle(a, a, d), 0);
    }
    CQnMeshData empty;
    CQnMeshQuery query(&empty);
    EXPECT_EQ(query.ubietyOfPoint(CGeoPoint3d(0, 0, 0), CGeoVector3d(0, 0, 1)), 0);
}

namespace {

// Three plates under the point (0.5, 0.5, 0), the first through it: their
// squared distances tie first with second and second with third but not
// first with third (they lie within rounding of the surface); the third
// faces down, the others up. `order` lists them in the store.
Body chainedPlates(const std::array<int, 3>& order)
{
    const double z = Vask::CGeoContext::gTol.equalPoint();
    const double depth[3] = {0.0, std::sqrt(0.6) * z, std::sqrt(1.5) * z};
    Body b;
    for (int k : order) {
        const int at = static_cast<int>(b.points.size());
        b.points.emplace_back(-1, -1, -depth[k]);
        b.points.emplace_back(2, -1, -depth[k]);
        b.points.emplace_back(-1, 2, -depth[k]);
        if (k == 2)
            b.tris.push_back({at, at + 2, at + 1});
        else
            b.tris.push_back({at, at + 1, at + 2});
    }
    return b;
}

} // namespace

// The nearest triangles of a point are found by a scan for the first few
// questions to a store and through its tree afterwards: every point is
// asked of a fresh store (a scan) and of one whose tree is made, and the
// answers must agree. The points are those where many triangles lie
// equally near (corners, edge middles, face middles, the body's middle, on
// and just off the surface, with directions that tell the faces apart),
// random ones around each body, and one on plates whose distances tie in
// a chain but not end to end, listed in several orders.
TEST(EngineUbiety, AScanAnswersAsTheTree)
{
    std::mt19937 rng(20261216);
    std::vector<Case> list = bodies();
    for (const std::array<int, 3>& order :
         {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{2, 1, 0}, std::array<int, 3>{1, 2, 0},
          std::array<int, 3>{1, 0, 2}})
        list.push_back({"chained plates", chainedPlates(order)});
    const CGeoVector3d directions[] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {-1, 1, 1}};
    for (const Case& c : list) {
        const Body& b = c.body;
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(b.points[0].x));
        CQnMeshData withTree;
        withTree.setTopology(b.topology(), true, 1e-10);
        ASSERT_NE(withTree.nearIndex(), nullptr);
        const CQnMeshQuery treeQuery(&withTree);
        std::vector<CGeoPoint3d> points;
        const CGeoPoint3d lo(withTree.minX, withTree.minY, withTree.minZ),
            hi(withTree.maxX, withTree.maxY, withTree.maxZ);
        const double step = 0.05 * (hi - lo).length();
        // Asked with the direction (0, 0, 1).
        points.push_back(CGeoPoint3d(0.5, 0.5, 0.0));
        points.push_back(CGeoPoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2));
        const size_t stride = std::max<size_t>(1, b.tris.size() / 40);
        for (size_t k = 0; k < b.tris.size(); k += stride) {
            const CGeoPoint3d& p = b.points[b.tris[k][0]];
            const CGeoPoint3d& q = b.points[b.tris[k][1]];
            const CGeoPoint3d& r = b.points[b.tris[k][2]];
            points.push_back(p);
            points.push_back(CGeoPoint3d((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2));
            points.push_back(
                CGeoPoint3d((p.x + q.x + r.x) / 3, (p.y + q.y + r.y) / 3, (p.z + q.z + r.z) / 3));
            points.push_back(CGeoPoint3d(p.x + step, p.y + step, p.z + step));
            points.push_back(CGeoPoint3d(p.x - step, p.y - step, p.z - step));
        }
        std::uniform_real_distribution<double> u(-0.2, 1.2);
        for (int k = 0; k < 40; ++k)
            points.push_back(CGeoPoint3d(lo.x + u(rng) * (hi.x - lo.x),
                                         lo.y + u(rng) * (hi.y - lo.y),
                                         lo.z + u(rng) * (hi.z - lo.z)));
        int differ = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            const CGeoVector3d& d = directions[k % 4];
            CQnMeshData fresh;
            fresh.setTopology(b.topology(), true, 1e-10);
            const int scanned = CQnMeshQuery(&fresh).ubietyOfPoint(points[k], d);
            const int walked = treeQuery.ubietyOfPoint(points[k], d);
            if (scanned != walked && ++differ <= 5)
                ADD_FAILURE() << "point " << points[k].x << " " << points[k].y << " " << points[k].z
                              << ": scan " << scanned << ", tree " << walked;
        }
    }
}

namespace {

// A terrain over an n x n grid of cell c with a few hills.
Body terrain(int n, double c, double dx = 0, double dy = 0, double dz = 0)
{
    Body b;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = i * c, y = j * c;
            b.points.emplace_back(x + dx, y + dy,
                                  dz + 3.0 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.01 * x);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            b.tris.push_back({a, a + 1, a + n + 2});
            b.tris.push_back({a, a + n + 2, a + n + 1});
        }
    return b;
}

double polylineLength(const std::vector<CGeoPoint3d>& pts)
{
    double len = 0;
    for (size_t k = 1; k < pts.size(); ++k)
        len += pts[k - 1].distanceTo(pts[k]);
    return len;
}

} // namespace

TEST(EngineDrapeCgal, DrapedLengthMatchesTheWallIntersection)
{
    for (const CGeoVector3d shift : {CGeoVector3d(0, 0, 0), CGeoVector3d(5e5, 3.5e6, 1e3)}) {
        SCOPED_TRACE(shift.x);
        const Body b = terrain(40, 2.5, shift.x, shift.y, shift.z);
        CQnMeshData store;
        store.setTopology(b.topology(), true, 1e-10);
        CQnMeshQuery query(&store);
        // A path that starts and ends off the terrain and bends on it.
        std::vector<CGeoPoint3d> path{
            {-10, 13.3, 0}, {37.1, 41.9, 0}, {61.7, 18.2, 0}, {93.4, 77.7, 0}, {130, 90, 0}};
        for (CGeoPoint3d& p : path)
            p = CGeoPoint3d(p.x + shift.x, p.y + shift.y, 0);
        std::vector<CGeoPolyline3d> draped;
        ASSERT_TRUE(query.projectPolyline(path, false, draped, 1e-10));
        ASSERT_EQ(draped.size(), 1u);
        const double ours = polylineLength(draped[0].controlPoints());
        for (const CGeoPoint3d& p : draped[0].controlPoints()) {
            double z = 0;
            ASSERT_TRUE(query.topZAt(p.x, p.y, z, 1e-6));
            EXPECT_NEAR(p.z, z, 1e-6);
        }

        // CGAL: the terrain against the vertical wall over the path.
        Mesh wall;
        std::vector<std::size_t> lo, hi;
        for (const CGeoPoint3d& p : path) {
            lo.push_back(wall.addVertex({p.x, p.y, shift.z - 50}));
            hi.push_back(wall.addVertex({p.x, p.y, shift.z + 50}));
        }
        for (size_t k = 1; k < path.size(); ++k) {
            wall.addFace({lo[k - 1], lo[k], hi[k]});
            wall.addFace({lo[k - 1], hi[k], hi[k - 1]});
        }
        const double theirs =
            CgalReference::length(CgalReference::surfaceIntersection(cgalMesh(b), wall));
        EXPECT_GT(ours, 100.0);
        EXPECT_NEAR(ours, theirs, 1e-6 * theirs);
    }
}

TEST(EngineDrapeCgal, TopHeightMatchesAVerticalRay)
{
    const Body b = terrain(30, 3.0, 5e5, 3.5e6, 1e3);
    CQnMeshData store;
    store.setTopology(b.topology(), true, 1e-10);
    CQnMeshQuery query(&store);
    const CgalReference::Locator cgal(cgalMesh(b));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 90.0);
    for (int k = 0; k < 300; ++k) {
        const double x = 5e5 + u(rng), y = 3.5e6 + u(rng);
        bool isPoint = false;
        CgalReference::Point p;
        ASSERT_TRUE(cgal.firstHit({x, y, 2e3}, {0, 0, -1}, isPoint, p));
        ASSERT_TRUE(isPoint);
        double z = 0;
        ASSERT_TRUE(query.topZAt(x, y, z, 1e-6));
        EXPECT_NEAR(z, p.z, 1e-7);
    }
    double z = 42;
    EXPECT_FALSE(query.topZAt(5e5 - 10, 3.5e6, z, 1e-6));
    EXPECT_EQ(z, 42);
}
