// The store's flat sets under long runs of changes, checked against a plain
// model of faces and edges kept beside it.
#include "CGeoContext.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangle3d.h"
#include "CQnMeshData.h"
#include "engine_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using namespace QmdTriMesh;
using Vask::CGeoPoint3d;

namespace {

using Face = std::array<int, 3>; // vertex numbers, rotated to start at the lowest
using EdgeId = std::pair<int, int>;

Face rotated(int a, int b, int c)
{
    Face f{a, b, c};
    std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
    return f;
}

EdgeId edgeId(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// The store's vertices in order, then the corners of its triangles in
// order, exactly.
std::vector<std::tuple<double, double, double>> pointsOf(const CQnMeshData& s)
{
    std::vector<std::tuple<double, double, double>> out;
    for (const MeshVertex* v : s.vertices())
        out.emplace_back(v->x, v->y, v->z);
    for (const MeshTriangle* t : s.triangles())
        for (const MeshVertex* v : t->v)
            out.emplace_back(v->x, v->y, v->z);
    return out;
}

// Two corners one rounding step apart, which a shift by 1024 makes one
// point (so two triangles share a vertex once moved).
bodies::Body closeCorners()
{
    bodies::Body close;
    close.points = {CGeoPoint3d(1, 0, 0),  CGeoPoint3d(3, 0, 0),
                    CGeoPoint3d(2, 2, 0),  CGeoPoint3d(std::nextafter(1.0, 2.0), 0, 0),
                    CGeoPoint3d(0, -2, 0), CGeoPoint3d(0, 2, 1)};
    close.tris = {{0, 1, 2}, {3, 4, 5}};
    return close;
}

// A sheet with one face also listed reversed.
bodies::Body faceAndReverse()
{
    bodies::Body twin = bodies::sheet(-2, -2, 2, 2, 0, 6);
    twin.tris.push_back({twin.tris[7][0], twin.tris[7][2], twin.tris[7][1]});
    return twin;
}

} // namespace

// Vertices added shuffled (looked up by hash) or in point order (looked up
// in the ordered array until a move takes one out).
void churnAgainstModel(bool shuffled)
{
    SCOPED_TRACE(shuffled ? "shuffled" : "in order");
    constexpr int n = 12; // n x n lattice
    std::mt19937 rng(7);
    CQnMeshData s;
    std::vector<MeshVertex*> v(n * n);
    std::vector<int> order(n * n);
    for (int i = 0; i < n * n; ++i)
        order[i] = i;
    if (shuffled)
        std::shuffle(order.begin(), order.end(), rng);
    else
        std::sort(order.begin(), order.end(), [n](int a, int b) {
            return std::make_tuple(a % n, a / n, (a * 37) % 11) <
                   std::make_tuple(b % n, b / n, (b * 37) % 11);
        });
    for (int i : order)
        v[i] = s.addVertex(CGeoPoint3d(i % n, i / n, (i * 37) % 11));
    std::map<const MeshVertex*, int> number;
    for (int i = 0; i < n * n; ++i)
        number[v[i]] = i;

    // Vertex order is the exact lexicographic order of the points.
    std::vector<std::tuple<double, double, double>> expect;
    for (MeshVertex* p : v)
        expect.emplace_back(p->x, p->y, p->z);
    std::sort(expect.begin(), expect.end());
    std::vector<std::tuple<double, double, double>> got;
    for (const MeshVertex* p : s.vertices())
        got.emplace_back(p->x, p->y, p->z);
    EXPECT_EQ(got, expect);

    // Candidate faces: both diagonals' triangles of every cell, either way round.
    std::vector<Face> candidates;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            for (const Face& f : {Face{a, b, d}, Face{a, d, c}, Face{a, b, c}, Face{b, d, c}}) {
                candidates.push_back(f);
                candidates.push_back({f[0], f[2], f[1]});
            }
        }

    // An edge is present from the face that makes it until deleteTriangle
    // leaves it without faces or removeFreeEdges finds it so; removeTriangle
    // leaves it present without faces.
    std::map<Face, MeshTriangle*> faces;
    std::map<EdgeId, std::set<Face>> edges;
    std::set<EdgeId> present;
    auto check = [&] {
        ASSERT_EQ(s.triangles().size(), faces.size());
        for (const auto& kv : edges)
            if (present.count(kv.first)) {
                const MeshEdge* e = s.findEdge(v[kv.first.first], v[kv.first.second]);
                ASSERT_NE(e, nullptr);
                std::set<Face> linked;
                for (const MeshTriangle* t : {e->t0, e->t1})
                    if (t)
                        linked.insert(rotated(number[t->v[0]], number[t->v[1]], number[t->v[2]]));
                EXPECT_EQ(linked, kv.second);
            } else {
                EXPECT_EQ(s.findEdge(v[kv.first.first], v[kv.first.second]), nullptr);
            }
        EXPECT_EQ(s.edges().size(), present.size());
        std::set<EdgeId> listedEdges;
        for (const MeshEdge* e : s.edges())
            EXPECT_TRUE(listedEdges.insert(edgeId(number[e->end0], number[e->end1])).second);
        EXPECT_EQ(listedEdges, present);
        for (const auto& kv : faces) {
            EXPECT_EQ(s.findFace(v[kv.first[1]], v[kv.first[2]], v[kv.first[0]]), kv.second);
            for (int k : kv.first)
                EXPECT_TRUE(v[k]->triangles.contains(kv.second));
        }
        size_t refs = 0;
        for (const MeshVertex* p : s.vertices())
            refs += p->triangles.size();
        EXPECT_EQ(refs, 3 * faces.size());
        // Reading in order gives TriangleLess order over exactly the stored faces.
        std::vector<MeshTriangle*> listed(s.triangles().begin(), s.triangles().end());
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), TriangleLess()));
        std::set<MeshTriangle*> stored;
        for (const auto& kv : faces)
            stored.insert(kv.second);
        EXPECT_EQ(std::set<MeshTriangle*>(listed.begin(), listed.end()), stored);
    };

    for (int step = 0; step < 6000; ++step) {
        if (faces.empty() || rng() % 3 != 0) {
            const Face& f = candidates[rng() % candidates.size()];
            const Face key = rotated(f[0], f[1], f[2]);
            bool full = false;
            for (int i = 0; i < 3; ++i)
                full = full || edges[edgeId(f[i], f[(i + 1) % 3])].size() == 2;
            MeshTriangle* t = s.addTriangle(v[f[0]], v[f[1]], v[f[2]]);
            auto it = faces.find(key);
            if (it != faces.end()) {
                EXPECT_EQ(t, it->second);
            } else if (full) {
                EXPECT_EQ(t, nullptr);
            } else {
                ASSERT_NE(t, nullptr);
                faces[key] = t;
                for (int i = 0; i < 3; ++i) {
                    edges[edgeId(f[i], f[(i + 1) % 3])].insert(key);
                    present.insert(edgeId(f[i], f[(i + 1) % 3]));
                }
            }
        } else {
            auto it = faces.begin();
            std::advance(it, rng() % faces.size());
            const Face key = it->first;
            const bool keepEdges = rng() % 2 == 0;
            if (keepEdges)
                s.removeTriangle(it->second);
            else
                s.deleteTriangle(it->second);
            faces.erase(it);
            for (int i = 0; i < 3; ++i) {
                const EdgeId id = edgeId(key[i], key[(i + 1) % 3]);
                edges[id].erase(key);
                if (!keepEdges && edges[id].empty())
                    present.erase(id);
            }
        }
        if (step % 700 == 699) {
            s.removeFreeEdges();
            for (const auto& kv : edges)
                if (kv.second.empty())
                    present.erase(kv.first);
        }
        if (step % 500 == 0)
            check();
    }
    check();

    // A moved vertex is found at its new place only, its faces still stored.
    MeshVertex* m = v[n + 1];
    const size_t around = m->triangles.size();
    ASSERT_TRUE(s.moveVertex(m, CGeoPoint3d(1.25, 1.5, -3)));
    EXPECT_EQ(s.findVertex(CGeoPoint3d(1.25, 1.5, -3), 0.0, true), m);
    EXPECT_EQ(s.findVertex(CGeoPoint3d(1, 1, (n + 1) * 37 % 11), 0.0, true), nullptr);
    EXPECT_EQ(m->triangles.size(), around);
    check();
}

TEST(EngineStoreFlat, RandomChurnAgreesWithAPlainModel)
{
    churnAgainstModel(true);
    churnAgainstModel(false);
}

TEST(EngineStoreFlat, TrianglesReadInCentroidOrderHoweverTheyCame)
{
    // Triangles of a strip of cells along x come in and out of centroid
    // order; the set reads in order whatever the history.
    CQnMeshData s;
    std::vector<MeshVertex*> low, high;
    for (int i = 0; i <= 20; ++i) {
        low.push_back(s.addVertex(CGeoPoint3d(i, 0, 0)));
        high.push_back(s.addVertex(CGeoPoint3d(i, 1, 0)));
    }
    auto cell = [&](int i, bool upper) {
        return upper ? s.addTriangle(low[i], high[i + 1], high[i])
                     : s.addTriangle(low[i], low[i + 1], high[i + 1]);
    };
    auto inOrder = [&] {
        const std::vector<MeshTriangle*> listed(s.triangles().begin(), s.triangles().end());
        return std::is_sorted(listed.begin(), listed.end(), TriangleLess()) &&
               listed.size() == s.triangles().size();
    };
    // Out of order, read (and so sorted), then between what was last added
    // in order and what now stands last.
    for (const int i : {5, 2, 10})
        ASSERT_NE(cell(i, true), nullptr);
    EXPECT_TRUE(inOrder());
    ASSERT_NE(cell(7, true), nullptr);
    EXPECT_TRUE(inOrder());
    // A run in order, its last taken out, then one far back and one at the end.
    for (int i = 11; i < 18; ++i)
        ASSERT_NE(cell(i, false), nullptr);
    EXPECT_TRUE(inOrder());
    s.deleteTriangle(s.findFace(low[17], low[18], high[18]));
    for (const int i : {0, 19}) {
        ASSERT_NE(cell(i, false), nullptr);
        EXPECT_TRUE(inOrder());
    }
    EXPECT_EQ(s.triangles().size(), 12u);
}

// Large loads, shuffled, read in exact order: centroids that share x, or x
// and y, on both sides of zero and far from it, and faces loaded with their
// reverse (equal centroids, told apart by their corners).
TEST(EngineStoreFlat, LargeLoadsReadInExactOrder)
{
    using bodies::Body;
    // The sheet turned upright into the plane x = its height.
    auto upright = [](Body b) {
        for (CGeoPoint3d& p : b.points)
            p = CGeoPoint3d(p.z, p.x, p.y);
        return b;
    };
    // Separate triangles, each also loaded the other way round.
    Body twins;
    for (int i = -10; i < 10; ++i)
        for (int j = -10; j < 10; ++j) {
            const int a = static_cast<int>(twins.points.size());
            twins.points.emplace_back(i, j, 0.5);
            twins.points.emplace_back(i + 0.5, j, 0.5);
            twins.points.emplace_back(i, j + 0.5, -0.5);
            twins.tris.push_back({a, a + 1, a + 2});
            twins.tris.push_back({a, a + 2, a + 1});
        }
    const struct {
        const char* name;
        Body body;
    } cases[] = {
        {"a sheet across zero", bodies::sheet(-2, -2, 2, 2, 0.25, 20)},
        {"upright sheets: runs of equal x and of equal x and y",
         bodies::joined({upright(bodies::sheet(-1, -3, 1, 3, -0.25, 2, 300)),
                         upright(bodies::sheet(-1, -3, 1, 3, 4, 3, 150))})},
        {"faces with their reverse", twins},
        {"far from the origin", bodies::sheet(-2, -2, 2, 2, 0.25, 20).moved(5e5, 3.5e6, 1e3)},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Body body = c.body;
        std::shuffle(body.tris.begin(), body.tris.end(), rng);
        CQnMeshData s;
        body.load(s);
        ASSERT_EQ(s.triangles().size(), body.tris.size());
        const std::vector<MeshTriangle*> tris(s.triangles().begin(), s.triangles().end());
        for (size_t k = 1; k < tris.size(); ++k)
            ASSERT_TRUE(TriangleLess()(tris[k - 1], tris[k])) << "triangle " << k;
        const std::vector<MeshVertex*> verts(s.vertices().begin(), s.vertices().end());
        for (size_t k = 1; k < verts.size(); ++k)
            ASSERT_TRUE(VertexLess()(verts[k - 1], verts[k])) << "vertex " << k;
    }
}

// Loading another store's triangle records gives the store that loading
// their corner points gives, merges and refusals alike.
TEST(EngineStoreFlat, LoadingRecordsMatchesLoadingTheirPoints)
{
    using bodies::Body;
    const double r = Vask::CGeoContext::gTol.equalPoint();
    // A sheet whose corner 5 has two copies nearby, chained: each within
    // the radius of the next, the last beyond it from the corner.
    Body chain = bodies::sheet(0, 0, 3, 3, 1, 3);
    const CGeoPoint3d p5 = chain.points[5];
    chain.points.emplace_back(p5.x + 0.6 * r, p5.y, p5.z);
    chain.points.emplace_back(p5.x + 1.2 * r, p5.y, p5.z);
    const int n1 = static_cast<int>(chain.points.size()) - 2, n2 = n1 + 1;
    chain.tris.push_back({n1, 6, 9});
    chain.tris.push_back({n2, 9, 10});
    chain.tris.push_back({n2, 10, 6});
    // A face loaded with its reverse.
    const Body twin = faceAndReverse();
    // A corner that joins vertex U, then a vertex W made later within the
    // radius of that corner (not of U) and before U in vertex order: the
    // corner, met again, joins W. Each special point with two far corners
    // of its own.
    Body later;
    for (const CGeoPoint3d& q :
         {CGeoPoint3d(0, 0, 0), CGeoPoint3d(0.5 * r, 0.7 * r, 0), CGeoPoint3d(-0.1 * r, 1.4 * r, 0),
          CGeoPoint3d(0.5 * r, 0.7 * r, 0)}) {
        const int k = static_cast<int>(later.points.size());
        const double f = 1.0 + k;
        later.points.push_back(q);
        later.points.emplace_back(f, 0, 0);
        later.points.emplace_back(0, f, 1);
        later.tris.push_back({k, k + 1, k + 2});
    }
    const struct {
        const char* name;
        Body body;
        double sourceRadius, radius;
        bool inBodyOrder;
    } cases[] = {
        {"a corner met again after a nearer vertex was made", later, 0.0, r, true},
        {"a sheet", bodies::sheet(-2, -2, 2, 2, 0, 12), r, r, false},
        {"near copies kept apart in the source", chain, 0.0, r, false},
        {"near copies, no merging", chain, 0.0, 0.0, false},
        {"a face and its reverse", twin, r, r, false},
        {"far from the origin", bodies::sheet(-2, -2, 2, 2, 0, 12).moved(5e5, 3.5e6, 1e3), r, r,
         false},
    };
    std::vector<MeshVertex*> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQnMeshData source;
        source.setTopology(c.body.topology(), true, c.sourceRadius);
        // The records in a shuffled order, as a walk over a part gives them,
        // or in the body's order.
        std::vector<MeshTriangle*> records(source.triangles().begin(), source.triangles().end());
        std::shuffle(records.begin(), records.end(), std::mt19937(3));
        if (c.inBodyOrder) {
            records.clear();
            for (const auto& t : c.body.tris)
                records.push_back(source.findFace(source.vertices().at(c.body.points[t[0]]),
                                                  source.vertices().at(c.body.points[t[1]]),
                                                  source.vertices().at(c.body.points[t[2]])));
            ASSERT_EQ(std::count(records.begin(), records.end(), nullptr), 0);
        }
        std::vector<Vask::CGeoTriangle3d> corners;
        for (const MeshTriangle* t : records)
            corners.emplace_back(t->v[0]->point(), t->v[1]->point(), t->v[2]->point());
        CQnMeshData byPoints, byRecords;
        const RefusedList a = byPoints.setTriangles(corners, true, c.radius);
        const RefusedList b = byRecords.setTrianglesOf(records, true, c.radius, made);
        EXPECT_EQ(pointsOf(byRecords), pointsOf(byPoints));
        EXPECT_EQ(b.size(), a.size());
        EXPECT_EQ(byRecords.edges().size(), byPoints.edges().size());
        EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](MeshVertex* v) { return !v; }));
    }
}

// A store moved record by record loads as the soup of its triangles moved
// point by point (exact welding), and a load from points and index triples
// as the same topology: vertices, triangle corners, edges and the face each
// source triangle became alike.
TEST(EngineStoreFlat, ShiftedCopiesAndTriplesLoadAsTheirTopologies)
{
    using bodies::Body;
    const double r = Vask::CGeoContext::gTol.equalPoint();
    const Body close = closeCorners();
    // A face and its reverse, and a face met three times along one edge.
    const Body twin = faceAndReverse();
    Body fin = bodies::sheet(0, 0, 2, 2, 0, 2);
    fin.points.emplace_back(1, 1, 5);
    fin.tris.push_back({fin.tris[0][0], fin.tris[0][1], static_cast<int>(fin.points.size()) - 1});
    const struct {
        const char* name;
        Body body;
        CGeoPoint3d shift;
    } cases[] = {
        {"a closed body moved to its middle",
         bodies::icosphere(CGeoPoint3d(5e5, 3.5e6, 80), 3.0, 3), CGeoPoint3d(-5e5, -3.5e6, -80)},
        {"a sheet, not moved", bodies::sheet(-2, -2, 2, 2, 0, 12), CGeoPoint3d(0, 0, 0)},
        {"corners that the move makes one", close, CGeoPoint3d(1024, 0, 0)},
        {"a face and its reverse", twin, CGeoPoint3d(0.25, -0.5, 3)},
        {"a third face on an edge", fin, CGeoPoint3d(-7, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQnMeshData source;
        source.setTopology(c.body.topology(), true, r);
        // The soup of the source's triangles, moved.
        std::vector<CGeoPoint3d> soup;
        std::vector<std::vector<int>> lists;
        for (const MeshTriangle* t : source.triangles()) {
            lists.push_back({});
            for (const MeshVertex* v : t->v) {
                lists.back().push_back(static_cast<int>(soup.size()));
                soup.emplace_back(v->x + c.shift.x, v->y + c.shift.y, v->z + c.shift.z);
            }
        }
        Vask::CGeoTriangleTopology moved;
        moved.set(soup, lists);
        CQnMeshData bySoup, byRecords;
        bySoup.setTopology(moved, true, 0.0);
        std::vector<MeshTriangle*> faces;
        byRecords.setShiftedCopy(source, c.shift, &faces);
        EXPECT_EQ(pointsOf(byRecords), pointsOf(bySoup));
        EXPECT_EQ(byRecords.edges().size(), bySoup.edges().size());
        ASSERT_EQ(faces.size(), lists.size());
        for (size_t k = 0; k < lists.size(); ++k) {
            const MeshVertex* v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = bySoup.vertices().at(soup[static_cast<size_t>(lists[k][i])]);
            const MeshTriangle* expected = bySoup.findFace(v[0], v[1], v[2]);
            ASSERT_EQ(faces[k] != nullptr, expected != nullptr) << k;
            if (expected)
                for (int i = 0; i < 3; ++i) {
                    const MeshVertex* got = faces[k]->v[i];
                    const MeshVertex* want = expected->v[i];
                    EXPECT_TRUE(got->x == want->x && got->y == want->y && got->z == want->z) << k;
                }
        }
        // The body's own points and triples, with the load's merging radius.
        std::vector<std::array<int32_t, 3>> triples(c.body.tris.begin(), c.body.tris.end());
        CQnMeshData byTopology, byTriples;
        const RefusedList a = byTopology.setTopology(c.body.topology(), true, r);
        const RefusedList b = byTriples.setTriples(c.body.points, triples, true, r);
        EXPECT_EQ(pointsOf(byTriples), pointsOf(byTopology));
        EXPECT_EQ(b.size(), a.size());
        EXPECT_EQ(byTriples.edges().size(), byTopology.edges().size());
    }
}

// A store handed over with its vertices moved holds what a moved copy of it
// holds: the same vertices (bit for bit, a -0 moved by 0 becoming 0), each
// triangle with its corners in the same order, the same edges with their
// ends in the same order, the same extents; vertices and edges without
// triangles and the marks do not come along. Where the move would make two
// vertices one, the hand-over is refused and both stores stay as they were.
TEST(EngineStoreFlat, HandedOverStoreHoldsItsMovedCopy)
{
    using bodies::Body;
    const double r = Vask::CGeoContext::gTol.equalPoint();
    auto bits = [](const MeshVertex* v) {
        std::array<uint64_t, 3> b;
        std::memcpy(&b[0], &v->x, 8);
        std::memcpy(&b[1], &v->y, 8);
        std::memcpy(&b[2], &v->z, 8);
        return b;
    };
    // Corners at -0, which a move by +0 turns into 0.
    Body signed0 = bodies::sheet(-2, -2, 2, 2, 0, 4);
    for (CGeoPoint3d& p : signed0.points)
        p = CGeoPoint3d(p.x == 0 ? -0.0 : p.x, p.y == 0 ? -0.0 : p.y, -0.0);
    const Body twin = faceAndReverse();
    const Body close = closeCorners();
    const struct {
        const char* name;
        Body body;
        CGeoPoint3d shift;
        bool handedOver;
    } cases[] = {
        {"a closed body moved back from its middle", bodies::icosphere(CGeoPoint3d(), 3.0, 3),
         CGeoPoint3d(5e5, 3.5e6, 80), true},
        {"corners at -0, not moved", signed0, CGeoPoint3d(0, 0, 0), true},
        {"a face and its reverse", twin, CGeoPoint3d(0.25, -0.5, 3), true},
        {"corners that the move makes one", close, CGeoPoint3d(1024, 0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQnMeshData local;
        local.setTopology(c.body.topology(), true, 0.0);
        // What the hand-over leaves behind: a vertex and an edge without
        // triangles, marks.
        MeshVertex* loose = local.addVertex(CGeoPoint3d(-9, -9, -9));
        local.addTriangle(loose, local.addVertex(CGeoPoint3d(-8, -9, -9)),
                          local.addVertex(CGeoPoint3d(-9, -8, -9)));
        local.deleteTriangle(
            *std::find_if(local.triangles().begin(), local.triangles().end(),
                          [&](const MeshTriangle* t) { return t->v[0] == loose; }));
        for (MeshTriangle* t : local.triangles())
            t->mark = t->mark2 = 5;
        CQnMeshData copy;
        std::vector<MeshTriangle*> faces;
        copy.setShiftedCopy(local, c.shift, &faces);
        const std::vector<MeshTriangle*> records(local.triangles().begin(),
                                                 local.triangles().end());
        const auto before = pointsOf(local);
        CQnMeshData store;
        store.setTopology(bodies::sheet(0, 0, 1, 1, 0, 2).topology(), true, r);
        const auto held = pointsOf(store);
        ASSERT_EQ(store.takeShifted(local, c.shift), c.handedOver);
        if (!c.handedOver) {
            EXPECT_EQ(pointsOf(local), before);
            EXPECT_EQ(pointsOf(store), held);
            continue;
        }
        EXPECT_TRUE(local.triangles().empty() && local.vertices().empty());
        ASSERT_EQ(store.vertices().size(), copy.vertices().size());
        for (auto s = store.vertices().begin(), k = copy.vertices().begin();
             s != store.vertices().end(); ++s, ++k)
            EXPECT_EQ(bits(*s), bits(*k));
        ASSERT_EQ(store.triangles().size(), copy.triangles().size());
        for (size_t k = 0; k < records.size(); ++k) {
            EXPECT_TRUE(store.triangles().contains(records[k]));
            EXPECT_EQ(records[k]->mark, -1);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(bits(records[k]->v[i]), bits(faces[k]->v[i])) << k;
        }
        ASSERT_EQ(store.edges().size(), copy.edges().size());
        for (const MeshEdge* e : copy.edges()) {
            const MeshVertex* a = store.vertices().at(e->end0->point());
            const MeshVertex* b = store.vertices().at(e->end1->point());
            ASSERT_TRUE(a && b);
            const MeshEdge* f = store.findEdge(a, b);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->end0, a);
        }
        EXPECT_EQ(
            std::make_tuple(store.minX, store.minY, store.minZ, store.maxX, store.maxY, store.maxZ),
            std::make_tuple(copy.minX, copy.minY, copy.minZ, copy.maxX, copy.maxY, copy.maxZ));
        EXPECT_NE(store.triangleIndex(), nullptr);
    }
}

TEST(EngineStoreFlat, CrowdedVertexAndLazyTriangleIndex)
{
    // A fan of 24 triangles: the centre's triangle list outgrows its
    // in-place room, is copied with the vertex, and shrinks again.
    CQnMeshData s;
    MeshVertex* c = s.addVertex(CGeoPoint3d(0, 0, 0));
    std::vector<MeshVertex*> ring;
    for (int i = 0; i < 24; ++i) {
        const double a = i * 2.0 * M_PI / 24;
        ring.push_back(s.addVertex(CGeoPoint3d(10 * std::cos(a), 10 * std::sin(a), i)));
    }
    std::vector<MeshTriangle*> fan;
    for (int i = 0; i < 24; ++i)
        fan.push_back(s.addTriangle(c, ring[i], ring[(i + 1) % 24]));
    EXPECT_EQ(c->triangles.size(), 24u);
    for (MeshTriangle* t : fan)
        EXPECT_TRUE(c->triangles.contains(t));
    const MeshVertex copy = *c;
    EXPECT_TRUE(std::equal(copy.triangles.begin(), copy.triangles.end(), c->triangles.begin(),
                           c->triangles.end()));
    for (int i = 0; i < 24; i += 2)
        s.deleteTriangle(fan[i]);
    EXPECT_EQ(c->triangles.size(), 12u);
    EXPECT_EQ(copy.triangles.size(), 24u);
    EXPECT_TRUE(std::is_sorted(c->triangles.begin(), c->triangles.end()));

    // The octree asked for after a load holds what a brute-force search finds,
    // also for triangles added before it was first used.
    std::vector<Vask::CGeoTriangle3d> tris;
    s.getTriangles(tris);
    CQnMeshData loaded;
    loaded.setTriangles(tris, true, 0.0);
    MeshVertex* a = loaded.addVertex(CGeoPoint3d(20, 20, 0));
    MeshVertex* b = loaded.addVertex(CGeoPoint3d(21, 20, 0));
    MeshVertex* d = loaded.addVertex(CGeoPoint3d(20, 21, 0));
    ASSERT_NE(loaded.addTriangle(a, b, d), nullptr);
    BoxOctree* index = loaded.triangleIndex();
    ASSERT_NE(index, nullptr);
    auto agrees = [&] {
        for (const OctBox& q :
             {OctBox(-1, -1, -100, 1, 1, 100), OctBox(5, 5, 0, 30, 30, 30),
              OctBox(-100, -100, -100, 100, 100, 100), OctBox(39, 39, 1, 41, 41, 3)}) {
            std::vector<void*> found;
            index->queryBox(q, found);
            std::set<void*> brute;
            for (MeshTriangle* t : loaded.triangles())
                if (CQnMeshData::triangleBox(t).overlaps(q))
                    brute.insert(t);
            EXPECT_EQ(std::set<void*>(found.begin(), found.end()), brute);
            EXPECT_EQ(found.size(), brute.size());
        }
    };
    agrees();
    // The index follows a vertex moved far off and a deleted triangle: found
    // at the new place only, and the deleted one nowhere.
    ASSERT_TRUE(loaded.moveVertex(d, CGeoPoint3d(40, 40, 2)));
    agrees();
    loaded.deleteTriangle(*loaded.triangles().begin());
    agrees();
    std::vector<void*> all;
    index->collectAll(all);
    EXPECT_EQ(all.size(), loaded.triangles().size());
}

TEST(EngineStoreFlat, MappingsReusedWithinARunComeBackAsAsked)
{
    const size_t bytes = size_t(5) << 20;
    {
        large::ReuseScope run;
        auto* first = static_cast<unsigned char*>(large::allocate(bytes));
        std::fill(first, first + bytes, 0xAB);
        large::release(first, bytes);
        // A zeroed request reuses the released pages and finds them zero.
        auto* again = static_cast<unsigned char*>(large::allocate(bytes));
        EXPECT_EQ(again, first);
        EXPECT_EQ(std::count(again, again + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
        // Two smaller requests are cut from one released range, and two
        // neighbouring released ranges serve one larger request.
        large::release(again, bytes);
        const size_t half = size_t(2) << 20;
        void* a = large::allocate(half, true, false);
        void* b = large::allocate(half, true, false);
        EXPECT_EQ(static_cast<char*>(a), reinterpret_cast<char*>(first));
        EXPECT_EQ(static_cast<char*>(b), reinterpret_cast<char*>(first) + half);
        large::release(b, half);
        large::release(a, half);
        void* whole = large::allocate(bytes, true, false);
        EXPECT_EQ(whole, static_cast<void*>(first));
        large::release(whole, bytes);

        // A store filled within the run keeps its records after it.
        CQnMeshData store;
        std::vector<CGeoPoint3d> pts;
        for (int i = 0; i < 200; ++i)
            for (int j = 0; j < 200; ++j)
                pts.emplace_back(i, j, 0.5 * i);
        store.addNewVertices(pts.data(), pts.size());
        ASSERT_EQ(store.vertices().size(), pts.size());
    }
    EXPECT_TRUE(large::kept().ranges.empty());
    EXPECT_EQ(large::kept().scopes, 0);
}

// A store moved into a mesh gives the mesh the faces a copy of it gives (the
// same corners and normals bit for bit, in the same order, checked alike)
// and is left empty, also where vertices left the store, were added after
// the load or were moved.
TEST(EngineStoreFlat, MovedIntoAMeshItGivesTheFacesACopyGives)
{
    using bodies::Body;
    auto edited = [](CQnMeshData& s) {
        // Every third triangle goes with the vertices it leaves alone; a
        // vertex is moved and a fan of new vertices and triangles added.
        std::vector<MeshTriangle*> all(s.triangles().begin(), s.triangles().end());
        for (size_t k = 0; k < all.size(); k += 3)
            s.deleteTriangle(all[k]);
        s.removeFreeVertices();
        MeshVertex* v = *s.vertices().begin();
        s.moveVertex(v, CGeoPoint3d(v->x - 0.125, v->y + 0.0625, v->z));
        MeshVertex* a = s.addVertex(CGeoPoint3d(40, 40, 1));
        MeshVertex* b = s.addVertex(CGeoPoint3d(41, 40, 1));
        MeshVertex* c = s.addVertex(CGeoPoint3d(41, 41, 2));
        MeshVertex* d = s.addVertex(CGeoPoint3d(40, 41, 2));
        s.addTriangle(a, b, c);
        s.addTriangle(a, c, d);
    };
    const struct {
        const char* name;
        Body body;
        bool solid;
        bool edit;
    } cases[] = {
        {"a closed body at survey coordinates",
         bodies::icosphere(CGeoPoint3d(5e5, 3.5e6, 80), 3.0, 3), true, false},
        {"a box of grid faces", bodies::gridBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 2, 3), 5),
         true, false},
        {"a sheet with holes, a moved vertex and added faces", bodies::sheet(-2, -2, 2, 2, 0, 9),
         false, true},
        {"a closed body opened and added to", bodies::icosphere(CGeoPoint3d(), 2.0, 2), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQnMeshData copied, moved;
        for (CQnMeshData* s : {&copied, &moved}) {
            s->setTopology(c.body.topology(), true, 1e-10);
            if (c.edit)
                edited(*s);
        }
        std::unique_ptr<Vask::CGeoMeshTrangular3d> fromCopy, fromMove;
        if (c.solid) {
            fromCopy = std::make_unique<Vask::CGeoMeshTinSolid3d>();
            fromMove = std::make_unique<Vask::CGeoMeshTinSolid3d>();
        } else {
            fromCopy = std::make_unique<Vask::CGeoMeshTinSurface3d>();
            fromMove = std::make_unique<Vask::CGeoMeshTinSurface3d>();
        }
        ASSERT_TRUE(copied.getMesh(*fromCopy));
        ASSERT_TRUE(moved.moveToMesh(*fromMove));
        EXPECT_TRUE(moved.triangles().empty());
        EXPECT_TRUE(moved.vertices().empty());
        EXPECT_EQ(fromMove->isValid(), fromCopy->isValid());
        const std::vector<Vask::CGeoTriangleFace>& a = fromCopy->faces();
        const std::vector<Vask::CGeoTriangleFace>& b = fromMove->faces();
        ASSERT_EQ(a.size(), b.size());
        ASSERT_EQ(a.size(), copied.triangles().size());
        for (size_t k = 0; k < a.size(); ++k)
            for (unsigned i = 0; i < 3; ++i) {
                EXPECT_EQ(std::memcmp(&a[k][i], &b[k][i], sizeof(CGeoPoint3d)), 0) << k;
                EXPECT_EQ(std::memcmp(&a[k].cornerNormal(i), &b[k].cornerNormal(i),
                                      sizeof(Vask::CGeoVector3d)),
                          0)
                    << k;
            }
    }
    // An empty store leaves the mesh as it was.
    CQnMeshData small, empty;
    small.setTopology(bodies::icosphere(CGeoPoint3d(), 1.0, 1).topology(), true, 1e-10);
    Vask::CGeoMeshTinSolid3d kept;
    ASSERT_TRUE(small.getMesh(kept));
    const size_t faces = kept.faceCount();
    EXPECT_FALSE(empty.moveToMesh(kept));
    EXPECT_EQ(kept.faceCount(), faces);
}
