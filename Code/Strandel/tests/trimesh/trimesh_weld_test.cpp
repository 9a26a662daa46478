// The corner weld's exact shortcut against the tolerance weld, the
// structural part of the self-check, and the octree built on first query
// by readers on several threads at once.
#include "CGeoMeshTrangular3d.h"
#include "FaceContact.h"
#include "TopologyMerge.h"
#include "trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

// Points in a grid with a fixed irregular offset per point, `step` apart.
std::vector<CGeoPoint3d> jitteredGrid(int n, double step, const CGeoPoint3d& origin)
{
    std::vector<CGeoPoint3d> pts;
    unsigned seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < 3; ++k)
                pts.emplace_back(origin.x + step * (i + 0.3 * next()),
                                 origin.y + step * (j + 0.3 * next()),
                                 origin.z + step * (k + 0.3 * next()));
    return pts;
}

// Whether `same` names, for each point, the first point with its exact
// coordinates, and the tolerance weld groups the points the same way.
void expectSameGroups(const std::vector<CGeoPoint3d>& pts, const std::vector<uint32_t>& same)
{
    std::vector<int> slot;
    std::vector<CGeoPoint3d> kept;
    mergeCorners(pts, CGeoContext::gTol, slot, kept);
    ASSERT_EQ(same.size(), pts.size());
    std::set<uint32_t> groups;
    for (size_t i = 0; i < pts.size(); ++i) {
        const CGeoPoint3d& p = pts[i];
        size_t first = 0;
        while (!(pts[first].x == p.x && pts[first].y == p.y && pts[first].z == p.z))
            ++first;
        EXPECT_EQ(same[i], first) << "point " << i;
        groups.insert(same[i]);
        // The tolerance weld keeps this point's own coordinates.
        const CGeoPoint3d& k = kept[static_cast<size_t>(slot[i])];
        EXPECT_TRUE(k.x == p.x && k.y == p.y && k.z == p.z) << "point " << i;
    }
    EXPECT_EQ(groups.size(), kept.size());
}

// The tolerance weld against a plain reading of what it promises: points
// in exact lexicographic order, each joining the earliest kept point within
// tolerance or else kept itself. The kept points come in x order, so the
// search for an earlier one starts at the first whose x lies within twice
// the tolerance.
void expectThePlainReading(const std::vector<CGeoPoint3d>& pts, std::vector<int>& slot,
                           std::vector<CGeoPoint3d>& kept)
{
    const double tol = CGeoContext::gTol.equalPoint();
    mergeCorners(pts, CGeoContext::gTol, slot, kept);
    std::vector<size_t> order(pts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CGeoPoint3d& p = pts[a];
        const CGeoPoint3d& q = pts[b];
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        return p.z < q.z;
    });
    std::vector<int> want(pts.size(), -1);
    std::vector<CGeoPoint3d> wantKept;
    for (size_t r = 0; r < order.size(); ++r) {
        const CGeoPoint3d& p = pts[order[r]];
        auto k = std::lower_bound(wantKept.begin(), wantKept.end(), p.x - 2.0 * tol,
                                  [](const CGeoPoint3d& q, double x) { return q.x < x; });
        int found = -1;
        for (; k != wantKept.end() && found < 0; ++k)
            if (p.isEqualTo(*k, CGeoContext::gTol))
                found = static_cast<int>(k - wantKept.begin());
        if (found < 0) {
            found = static_cast<int>(wantKept.size());
            wantKept.push_back(p);
        }
        want[order[r]] = found;
    }
    ASSERT_EQ(kept.size(), wantKept.size());
    EXPECT_EQ(slot, want);
    size_t differ = 0;
    for (size_t k = 0; k < kept.size(); ++k)
        differ += !(kept[k].x == wantKept[k].x && kept[k].y == wantKept[k].y &&
                    kept[k].z == wantKept[k].z);
    EXPECT_EQ(differ, 0u) << "kept points of other coordinates";
}

} // namespace

// The shortcut answers only where the tolerance weld merges exact repeats
// alone, and then groups the points as it does; near pairs anywhere (in one
// cell, across a cell border, across a cell corner, far from the origin)
// send the caller to the tolerance weld, which does merge them.
TEST(CornerWeld, ExactShortcutOnlyWhereTheToleranceWeldMergesNothingMore)
{
    const double tol = CGeoContext::gTol.equalPoint();
    const double cell = 2.0 * tol;
    struct Case {
        std::string name;
        std::vector<CGeoPoint3d> pts;
        bool apart;
    };
    std::vector<Case> cases = {
        {"box corners, each used three times",
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}},
         true},
        {"minus zero and zero", {{-0.0, 0, 0}, {0.0, -0.0, 0}, {1, 0, 0}}, true},
        {"half a tolerance apart in one cell", {{0.1 * tol, 0, 0}, {0.6 * tol, 0, 0}}, false},
        {"across a cell border",
         {{7 * cell - 0.3 * tol, 0, 0}, {7 * cell + 0.3 * tol, 0, 0}},
         false},
        {"across a cell corner",
         {{3 * cell - 0.2 * tol, 5 * cell - 0.2 * tol, -cell - 0.2 * tol},
          {3 * cell + 0.2 * tol, 5 * cell + 0.2 * tol, -cell + 0.2 * tol}},
         false},
        {"one and a half tolerances apart", {{0, 0, 0}, {1.5 * tol, 0, 0}}, true},
        {"survey coordinates, apart", {{5e5, 3e6, 100}, {5e5 + 1e-3, 3e6, 100}}, true},
        {"survey coordinates, near",
         {{5e5, 3e6, 100}, {5e5, 3e6, 100 + 0.5 * tol}, {5e5 + 1, 3e6, 100}},
         false},
    };
    // A few thousand points with repeats, then one point moved next to
    // another.
    std::vector<CGeoPoint3d> grid = jitteredGrid(30, 0.01, CGeoPoint3d(5e5, 3e6, 50));
    const size_t n = grid.size();
    for (size_t i = 0; i < n; i += 7)
        grid.push_back(grid[i]);
    cases.push_back({"jittered grid with repeats", grid, true});
    grid[n / 2] = CGeoPoint3d(grid[n / 3].x + 0.4 * tol, grid[n / 3].y, grid[n / 3].z - 0.4 * tol);
    cases.push_back({"jittered grid with one near pair", grid, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> same;
        const bool apart = mergeExactWhenApart(c.pts, CGeoContext::gTol, same);
        EXPECT_EQ(apart, c.apart);
        if (apart) {
            expectSameGroups(c.pts, same);
        } else {
            // The tolerance weld merges points of different coordinates.
            std::vector<int> slot;
            std::vector<CGeoPoint3d> kept;
            mergeCorners(c.pts, CGeoContext::gTol, slot, kept);
            std::set<std::array<double, 3>> distinct;
            for (const CGeoPoint3d& p : c.pts)
                distinct.insert(
                    {p.x == 0.0 ? 0.0 : p.x, p.y == 0.0 ? 0.0 : p.y, p.z == 0.0 ? 0.0 : p.z});
            EXPECT_LT(kept.size(), distinct.size());
        }
    }
}

// The tolerance weld keeps its promise (expectThePlainReading) on clusters of points a fraction of
// the tolerance apart, chains that reach further than the tolerance, exact repeats and points far
// from the origin.
TEST(CornerWeld, ToleranceWeldKeepsTheEarliestPointWithinTolerance)
{
    const double tol = CGeoContext::gTol.equalPoint();
    std::vector<CGeoPoint3d> pts = jitteredGrid(12, 0.01, CGeoPoint3d(5e5, 3e6, 50));
    const size_t n = pts.size();
    for (size_t i = 0; i < n; i += 5)
        pts.emplace_back(pts[i].x, pts[i].y, pts[i].z + 0.3 * tol);
    for (size_t i = 0; i < n; i += 11)
        pts.push_back(pts[i]);
    // A chain 0.6 tolerance a step: neighbours merge, the ends do not.
    for (int k = 0; k < 6; ++k)
        pts.emplace_back(1.0 + 0.6 * tol * k, -2.0, 3.0);
    pts.emplace_back(-0.0, 0.0, 0.0);
    pts.emplace_back(0.0, -0.0, 0.0);

    std::vector<int> slot;
    std::vector<CGeoPoint3d> kept;
    expectThePlainReading(pts, slot, kept);
    // The near copies joined their points, the chain of six kept three and
    // the two zeros one; the chain's ends stayed apart.
    EXPECT_EQ(kept.size(), n + 4);
    EXPECT_NE(slot[slot.size() - 3], slot[slot.size() - 8]);
}

// The same on large sets, which the weld orders on several threads, and
// on cells too far out for whole numbers, which it files by their bits.
TEST(CornerWeld, LargeAndFarOutSetsKeepTheEarliestPointWithinTolerance)
{
    const double tol = CGeoContext::gTol.equalPoint();
    unsigned seed = 977u;
    auto unit = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
    };
    // Clusters of points a fraction of the tolerance apart, exact repeats,
    // and each point moved to a random place in the list.
    auto clusters = [&](const CGeoPoint3d& origin, double step, int count) {
        std::vector<CGeoPoint3d> pts;
        for (int i = 0; i < count; ++i) {
            const CGeoPoint3d p(origin.x + step * unit(), origin.y + step * unit(),
                                origin.z + step * unit());
            pts.push_back(p);
            for (int k = static_cast<int>(4 * unit()); k > 0; --k)
                pts.emplace_back(p.x + 0.6 * tol * (unit() - 0.5), p.y + 0.6 * tol * (unit() - 0.5),
                                 p.z + 0.6 * tol * (unit() - 0.5));
            if (unit() < 0.2)
                pts.push_back(p);
        }
        for (size_t i = pts.size(); i > 1; --i)
            std::swap(pts[i - 1], pts[static_cast<size_t>(unit() * static_cast<double>(i))]);
        return pts;
    };
    struct Case {
        std::string name;
        std::vector<CGeoPoint3d> pts;
    };
    std::vector<Case> cases = {
        {"40,000 clusters near the origin", clusters(CGeoPoint3d(0, 0, 0), 1e-6, 16000)},
        {"clusters at survey coordinates", clusters(CGeoPoint3d(5e5, 3e6, 100), 1.0, 16000)},
        {"cells too far out for whole numbers", clusters(CGeoPoint3d(1e12, 0, 0), 1e-3, 500)},
    };
    // Points along a chain 0.45 tolerance a step, with zeros of both signs.
    std::vector<CGeoPoint3d> chain;
    for (int k = 0; k < 36000; ++k)
        chain.emplace_back(0.45 * tol * k, k % 2 ? -0.0 : 0.0, k % 3 ? 0.0 : -0.0);
    cases.push_back({"a long chain on the axis", chain});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CGeoPoint3d>& pts = c.pts;
        std::vector<int> slot;
        std::vector<CGeoPoint3d> kept;
        expectThePlainReading(pts, slot, kept);
        // Points did merge beyond exact repeats.
        std::set<std::array<double, 3>> distinct;
        for (const CGeoPoint3d& p : pts)
            distinct.insert({p.x + 0.0, p.y + 0.0, p.z + 0.0});
        EXPECT_LT(kept.size(), distinct.size());
    }
}

// The kernel's structural test before the adapter's: faces must be finite
// with area, survive the weld, use each directed edge once and, in a
// solid, meet every edge's twin. A mesh failing it is never valid, whatever
// the adapter would say.
TEST(StructuralCheck, EdgesAndWeldDecideBeforeTheAdapter)
{
    const std::vector<CGeoTriangle3d> box = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(3, 2, 1), 2);
    auto without = [&](size_t face) {
        std::vector<CGeoTriangle3d> t = box;
        t.erase(t.begin() + static_cast<long>(face));
        return t;
    };
    auto flipped = [&](size_t face) {
        std::vector<CGeoTriangle3d> t = box;
        t[face] = CGeoTriangle3d(t[face].A(), t[face].C(), t[face].B());
        return t;
    };
    auto with = [&](const CGeoTriangle3d& extra) {
        std::vector<CGeoTriangle3d> t = box;
        t.push_back(extra);
        return t;
    };
    const double tol = CGeoContext::gTol.equalPoint();
    const CGeoPoint3d far(10, 10, 10);
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> tris;
        bool solidSound, surfaceSound;
    };
    const Case cases[] = {
        {"closed box", box, true, true},
        {"box less one face", without(5), false, true},
        {"box with one face turned", flipped(3), false, false},
        {"box with a face repeated", with(box[4]), false, false},
        {"box with a face of no area",
         with(CGeoTriangle3d(far, CGeoPoint3d(11, 10, 10), CGeoPoint3d(12, 10, 10))), false, false},
        {"box with a face collapsed by the weld",
         with(CGeoTriangle3d(far, CGeoPoint3d(10 + 0.3 * tol, 10, 10), CGeoPoint3d(10, 11, 10))),
         false, false},
        {"box with a face apart",
         with(CGeoTriangle3d(far, CGeoPoint3d(11, 10, 10), CGeoPoint3d(10, 11, 10))), false, true},
        {"two faces, one edge the same way",
         {CGeoTriangle3d(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0), CGeoPoint3d(0, 1, 0)),
          CGeoTriangle3d(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0), CGeoPoint3d(0, -1, 0))},
         false,
         false},
    };
    // A stand-in for the adapter that passes everything: the structural
    // verdict alone is seen.
    struct Probe : CGeoMeshTinSolid3d {
        using CGeoMeshTinSolid3d::structurallySound;
    };
    struct SurfaceProbe : CGeoMeshTinSurface3d {
        using CGeoMeshTinSurface3d::structurallySound;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe solid;
        solid.set(c.tris, false);
        SurfaceProbe surface;
        surface.set(c.tris, false);
        EXPECT_EQ(solid.structurallySound(), c.solidSound);
        EXPECT_EQ(surface.structurallySound(), c.surfaceSound);
        if (!c.solidSound) {
            EXPECT_FALSE(solid.selfChecking());
            EXPECT_FALSE(solid.isValid());
        }
    }
}

// The exact numbering of corners answers only where no two distinct
// corners lie within the weld's tolerance (the tolerance weld would then
// join only equal corners), whatever the cells of its grid the corners fall
// in: corners in pairs a little nearer and a little farther than the
// tolerance, across cell borders and inside cells, against a search
// through all pairs.
TEST(CornerWeld, ExactNumbersOnlyWhereNoCornersLieWithinTheTolerance)
{
    const double tol = CGeoContext::gTol.equalPoint();
    const double cell = 4.0 * tol; // the tolerance weld's grid
    unsigned seed = 777u;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const CGeoPoint3d origin =
            round % 2 ? CGeoPoint3d(500000.0, 3000000.0, 100.0) : CGeoPoint3d(0.0, 0.0, 0.0);
        // Corners a few cells apart, some on a cell's border; in some rounds
        // a second corner beside one of them, just within or just beyond
        // the tolerance along a random direction.
        std::vector<CGeoPoint3d> corners;
        for (int i = 0; i < 30; ++i) {
            CGeoPoint3d p(origin.x + cell * (3 * i + (i % 3 ? next() : 0.0)),
                          origin.y + cell * (2 * (i % 5) + next()), origin.z + cell * next());
            corners.push_back(p);
        }
        if (round % 3 != 2) {
            const double gap = tol * (round % 3 ? 0.999 : 1.001);
            const double a = 6.283185307179586 * next(), b = 3.141592653589793 * (next() - 0.5);
            const CGeoPoint3d& p = corners[static_cast<size_t>(round % 30)];
            corners.emplace_back(p.x + gap * std::cos(a) * std::cos(b),
                                 p.y + gap * std::sin(a) * std::cos(b), p.z + gap * std::sin(b));
        }
        // Faces over the corners (by three, wrapping), each corner used
        // by more than one face, some corners repeated exactly.
        std::vector<CGeoTriangleFace> faces;
        const size_t n = corners.size();
        for (size_t i = 0; i < n; ++i)
            faces.emplace_back(corners[i], corners[(i + 1) % n], corners[(i + 7) % n]);
        bool near = false;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                near = near || (corners[i].distanceToSqrd(corners[j]) < tol * tol &&
                                !(corners[i].x == corners[j].x && corners[i].y == corners[j].y &&
                                  corners[i].z == corners[j].z));
        std::vector<std::array<int32_t, 3>> tris;
        size_t count = 0;
        ASSERT_EQ(exactFaceTriples(faces, tol, tris, count), !near);
        if (near) {
            EXPECT_TRUE(tris.empty());
            continue;
        }
        // Equal numbers for equal corners only, and as many numbers as
        // distinct corners; the tolerance weld keeps every corner too.
        ASSERT_EQ(tris.size(), faces.size());
        for (size_t a = 0; a < 3 * faces.size(); ++a)
            for (size_t b = 0; b < 3 * faces.size(); ++b) {
                const CGeoPoint3d& p = faces[a / 3][static_cast<unsigned>(a % 3)];
                const CGeoPoint3d& q = faces[b / 3][static_cast<unsigned>(b % 3)];
                EXPECT_EQ(tris[a / 3][a % 3] == tris[b / 3][b % 3],
                          p.x == q.x && p.y == q.y && p.z == q.z);
            }
        std::vector<CGeoPoint3d> merged;
        std::vector<std::array<int32_t, 3>> mergedTris;
        ASSERT_TRUE(mergedFaceTriples(faces, tol, merged, mergedTris));
        EXPECT_EQ(merged.size(), count);
        EXPECT_EQ(merged.size(), n);
    }
}

namespace {

// The triangles as points and index triples, corners with equal bits
// shared, in order of first use.
void indexed(const std::vector<CGeoTriangle3d>& tris, std::vector<CGeoPoint3d>& pts,
             std::vector<std::array<int32_t, 3>>& triples)
{
    pts.clear();
    triples.clear();
    auto sameBits = [](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        return std::memcmp(&a.x, &b.x, sizeof(double)) == 0 &&
               std::memcmp(&a.y, &b.y, sizeof(double)) == 0 &&
               std::memcmp(&a.z, &b.z, sizeof(double)) == 0;
    };
    for (const CGeoTriangle3d& t : tris) {
        std::array<int32_t, 3>& out = triples.emplace_back();
        for (unsigned k = 0; k < 3; ++k) {
            size_t at = 0;
            while (at < pts.size() && !sameBits(pts[at], t[k]))
                ++at;
            if (at == pts.size())
                pts.push_back(t[k]);
            out[k] = static_cast<int32_t>(at);
        }
    }
}

bool sameBitsFaces(const std::vector<CGeoTriangleFace>& a, const std::vector<CGeoTriangleFace>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t f = 0; f < a.size(); ++f)
        for (unsigned k = 0; k < 3; ++k)
            if (std::memcmp(&a[f][k].x, &b[f][k].x, 3 * sizeof(double)) != 0)
                return false;
    return true;
}

} // namespace

// A mesh filled from points and index triples hands its self-check the
// triples as the corners' weld. Whatever the triples hold, the mesh must
// come out as the same points and triples given as index lists make it:
// the same faces bit for bit, the same validity, status and message, for a
// solid and for a surface. The triples may name one place twice (two points
// with equal coordinates, or 0 and -0), place two points within the
// tolerance, name one point twice in a triple, leave points unused; a
// triple naming no point refuses the whole and leaves the mesh as it was.
TEST(StructuralCheck, TriplesHandedInGiveTheVerdictOfTheFacesOwnWeld)
{
    const double tol = CGeoContext::gTol.equalPoint();
    struct Case {
        std::string name;
        std::vector<CGeoPoint3d> pts;
        std::vector<std::array<int32_t, 3>> triples;
    };
    std::vector<Case> cases;
    auto add = [&](const std::string& name, const std::vector<CGeoTriangle3d>& tris) {
        Case c{name, {}, {}};
        indexed(tris, c.pts, c.triples);
        cases.push_back(c);
        return cases.size() - 1;
    };
    const std::vector<CGeoTriangle3d> box = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(3, 2, 1), 2);
    add("closed box", box);
    add("closed box at survey coordinates", splitBox(CGeoPoint3d(500000.25, 3000000.5, 120.0),
                                                     CGeoPoint3d(500003.0, 3000002.0, 121.5), 3));
    add("box less one face", std::vector<CGeoTriangle3d>(box.begin() + 1, box.end()));
    // One corner given again as a point of its own, used by every other of
    // its faces: the faces' own weld joins the two.
    const size_t twice = add("box with a corner given twice", box);
    {
        Case& c = cases[twice];
        c.pts.push_back(c.pts[0]);
        bool other = false;
        for (std::array<int32_t, 3>& t : c.triples)
            for (int32_t& k : t)
                if (k == 0 && (other = !other))
                    k = static_cast<int32_t>(c.pts.size() - 1);
    }
    Case zeros = cases[twice];
    zeros.name = "box with a corner given again at -0";
    zeros.pts.back().x = -0.0;
    cases.push_back(zeros);
    Case near = cases[twice];
    near.name = "box with a corner given again within the tolerance";
    near.pts.back().x += 0.3 * tol;
    cases.push_back(near);
    Case apart = cases[twice];
    apart.name = "box with a corner given again just beyond the tolerance";
    apart.pts.back().x += 1.5 * tol;
    cases.push_back(apart);
    Case repeated = cases[0];
    repeated.name = "box with a triple naming a point twice";
    repeated.triples.push_back({0, 1, 0});
    cases.push_back(repeated);
    Case unused = cases[0];
    unused.name = "box with points no triple names";
    unused.pts.insert(unused.pts.begin(), CGeoPoint3d(0.5, 0.5, 0.5));
    unused.pts.emplace_back(0.0, 0.0, 0.0);
    for (std::array<int32_t, 3>& t : unused.triples)
        for (int32_t& k : t)
            ++k;
    cases.push_back(unused);

    auto check = [&](auto kind, const Case& c, bool& valid) {
        using Mesh = decltype(kind);
        std::vector<std::vector<int>> lists;
        for (const std::array<int32_t, 3>& t : c.triples)
            lists.push_back({t[0], t[1], t[2]});
        Mesh expected;
        ASSERT_TRUE(expected.set(c.pts, lists, true));
        valid = expected.isValid();
        Mesh got;
        std::vector<CGeoPoint3d> pts = c.pts;
        std::vector<std::array<int32_t, 3>> triples = c.triples;
        ASSERT_TRUE(got.set(std::move(pts), std::move(triples), true));
        EXPECT_TRUE(pts.empty() && triples.empty());
        EXPECT_TRUE(sameBitsFaces(got.faces(), expected.faces()));
        EXPECT_EQ(got.isValid(), expected.isValid());
        EXPECT_EQ(got.getLastError(), expected.getLastError());
        EXPECT_TRUE(got.getLastErrorMsg() == expected.getLastErrorMsg());
        // Without the check the faces are the same and nothing is valid.
        Mesh unchecked;
        pts = c.pts;
        triples = c.triples;
        ASSERT_TRUE(unchecked.set(std::move(pts), std::move(triples), false));
        EXPECT_TRUE(sameBitsFaces(unchecked.faces(), expected.faces()));
        EXPECT_FALSE(unchecked.isValid());
    };
    size_t validSolids = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool solidValid = false, surfaceValid = false;
        check(CGeoMeshTinSolid3d(), c, solidValid);
        check(CGeoMeshTinSurface3d(), c, surfaceValid);
        validSolids += solidValid ? 1 : 0;
    }
    // The cases are not all answered alike: some solids are sound, some not.
    EXPECT_GE(validSolids, 3u);
    EXPECT_LT(validSolids, cases.size());

    // A triple naming no point: refused, the mesh left as it was.
    CGeoMeshTinSolid3d mesh(box, true);
    const std::vector<CGeoTriangleFace> before = mesh.faces();
    for (const std::array<int32_t, 3>& bad :
         {std::array<int32_t, 3>{0, 1, 999}, std::array<int32_t, 3>{-1, 1, 2}}) {
        std::vector<CGeoPoint3d> pts = cases[0].pts;
        std::vector<std::array<int32_t, 3>> triples = cases[0].triples;
        triples.push_back(bad);
        EXPECT_FALSE(mesh.set(std::move(pts), std::move(triples), true));
        EXPECT_TRUE(sameBitsFaces(mesh.faces(), before));
        EXPECT_TRUE(mesh.isValid());
    }
    std::vector<CGeoPoint3d> none;
    std::vector<std::array<int32_t, 3>> noTriples;
    EXPECT_FALSE(mesh.set(std::move(none), std::move(noTriples), true));
    EXPECT_TRUE(sameBitsFaces(mesh.faces(), before));
}

// The crossing-face test's exact numbering of the corners, when it gives
// one, names for each corner the first corner with equal coordinates (0
// and -0 alike), and a merge of the faces given it makes the points (bit for
// bit) and triples the merge makes on its own. A numbering that does not
// fit the corners (one naming a later corner, one naming a corner elsewhere,
// too short) is not used. Where two corners lie within the tolerance the
// test gives none.
TEST(CornerWeld, CrossingTestsNumberingServesTheMergeOfTheFaces)
{
    const double tol = CGeoContext::gTol.equalPoint();
    std::vector<CGeoTriangle3d> zeros = splitBox(CGeoPoint3d(-1, -1, -1), CGeoPoint3d(1, 1, 1), 2);
    // The box's corners on the plane x = 0 at -0 in every other face.
    for (size_t f = 0; f < zeros.size(); f += 2) {
        CGeoPoint3d c[3] = {zeros[f].A(), zeros[f].B(), zeros[f].C()};
        for (CGeoPoint3d& p : c)
            if (p.x == 0.0)
                p.x = -0.0;
        zeros[f] = CGeoTriangle3d(c[0], c[1], c[2]);
    }
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> tris;
    };
    const Case cases[] = {
        {"box", splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(3, 2, 1), 3)},
        {"box at survey coordinates", splitBox(CGeoPoint3d(500000.25, 3000000.5, 120.0),
                                               CGeoPoint3d(500003.0, 3000002.0, 121.5), 4)},
        {"box with corners at 0 and -0", zeros},
        {"terrain", terrain(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoMeshTinSurface3d mesh(c.tris, false);
        const std::vector<CGeoTriangleFace>& faces = mesh.faces();
        std::vector<uint32_t> first;
        EXPECT_EQ(mesh.isSelfIntersection(first), mesh.isSelfIntersection());
        ASSERT_EQ(first.size(), 3 * faces.size());
        for (size_t i = 0; i < first.size(); ++i) {
            const CGeoPoint3d& p = faces[i / 3][static_cast<unsigned>(i % 3)];
            size_t f = 0;
            for (;; ++f) {
                const CGeoPoint3d& q = faces[f / 3][static_cast<unsigned>(f % 3)];
                if (p.x == q.x && p.y == q.y && p.z == q.z)
                    break;
            }
            ASSERT_EQ(first[i], f) << "corner " << i;
        }
        std::vector<CGeoPoint3d> plain, given;
        std::vector<std::array<int32_t, 3>> plainTris, givenTris;
        ASSERT_TRUE(mergedFaceTriples(faces, tol, plain, plainTris));
        auto same = [&](const std::vector<uint32_t>& numbering) {
            given.clear();
            givenTris.clear();
            EXPECT_TRUE(mergedFaceTriples(faces, tol, numbering, given, givenTris));
            EXPECT_EQ(givenTris, plainTris);
            EXPECT_EQ(given.size(), plain.size());
            EXPECT_EQ(std::memcmp(given.data(), plain.data(), plain.size() * sizeof(CGeoPoint3d)),
                      0);
        };
        same(first);
        // Numberings that do not fit: a later corner, a corner with other
        // coordinates, one corner too few.
        const size_t at = first.size() / 2;
        std::vector<uint32_t> later = first;
        later[0] = static_cast<uint32_t>(first.size() - 1);
        same(later);
        // A whole group of equal corners named as corner 0, which lies
        // elsewhere: only the coordinates tell.
        std::vector<uint32_t> elsewhere = first;
        for (size_t i = 1; i < first.size(); ++i)
            if (first[i] == i && faces[0][0].distanceTo(faces[i / 3][i % 3]) > 10 * tol) {
                for (size_t j = i; j < first.size(); ++j)
                    if (first[j] == i)
                        elsewhere[j] = 0;
                break;
            }
        ASSERT_NE(elsewhere, first);
        same(elsewhere);
        std::vector<uint32_t> shorter(first.begin(), first.begin() + static_cast<long>(at));
        same(shorter);
    }
    // Two corners within the tolerance: no numbering.
    std::vector<CGeoTriangle3d> near = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(3, 2, 1), 2);
    near.emplace_back(CGeoPoint3d(10, 10, 10), CGeoPoint3d(11, 10, 10), CGeoPoint3d(10, 11, 10));
    near.emplace_back(CGeoPoint3d(10 + 0.3 * tol, 10, 10), CGeoPoint3d(10, 12, 10),
                      CGeoPoint3d(10, 11, 11));
    std::vector<uint32_t> first{1, 2, 3};
    const CGeoMeshTinSurface3d mesh(near, false);
    mesh.isSelfIntersection(first);
    EXPECT_TRUE(first.empty());
}

// Readers on several threads ask a fresh mesh for faces by box at once: each
// sees every face whose box meets the query, as a plain scan finds them.
TEST(MeshOctree, FirstQueriesFromManyThreadsAgree)
{
    CGeoMeshTrangular3d mesh;
    mesh.set(terrain(40, 1.0, 500000.0, 3000000.0), false);
    const std::vector<CGeoTriangleFace>& faces = mesh.faces();
    auto scan = [&](const CGeoExtents3d& box) {
        std::vector<const CGeoTriangleFace*> out;
        for (const CGeoTriangleFace& f : faces) {
            double lo[3], hi[3];
            for (unsigned a = 0; a < 3; ++a) {
                lo[a] = std::min({f[0][a], f[1][a], f[2][a]});
                hi[a] = std::max({f[0][a], f[1][a], f[2][a]});
            }
            const CGeoPoint3d& bl = box.minPoint();
            const CGeoPoint3d& bh = box.maxPoint();
            if (lo[0] <= bh.x && hi[0] >= bl.x && lo[1] <= bh.y && hi[1] >= bl.y && lo[2] <= bh.z &&
                hi[2] >= bl.z)
                out.push_back(&f);
        }
        return out;
    };
    const int threads = 8;
    for (int round = 0; round < 3; ++round) {
        // Each round starts without a tree.
        mesh.set(terrain(40, 1.0, 500000.0, 3000000.0 + round), false);
        std::vector<std::vector<const CGeoTriangleFace*>> found(threads), expected(threads);
        std::vector<CGeoExtents3d> boxes;
        for (int t = 0; t < threads; ++t) {
            const double x = 500000.0 + 4.0 * t + 0.5, y = 3000000.0 + round + 3.0 * t + 0.5;
            boxes.emplace_back(x, y, -100.0, x + 6.0, y + 5.0, 100.0);
            expected[static_cast<size_t>(t)] = scan(boxes.back());
        }
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                mesh.facesInBox(boxes[static_cast<size_t>(t)], found[static_cast<size_t>(t)]);
            });
        for (std::thread& th : pool)
            th.join();
        for (int t = 0; t < threads; ++t) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", thread " << t);
            EXPECT_FALSE(expected[static_cast<size_t>(t)].empty());
            EXPECT_EQ(found[static_cast<size_t>(t)], expected[static_cast<size_t>(t)]);
        }
        EXPECT_NE(mesh.octree(), nullptr);
    }
}

namespace {

// Faces made from flat points and index triples as a mesh makes them.
std::vector<CGeoTriangleFace> facesFrom(const std::vector<double>& xyz,
                                        const std::vector<uint64_t>& idx)
{
    std::vector<CGeoTriangleFace> faces;
    for (size_t f = 0; f + 2 < idx.size(); f += 3) {
        CGeoPoint3d p[3];
        for (unsigned k = 0; k < 3; ++k) {
            const size_t i = static_cast<size_t>(idx[f + k]);
            p[k].set(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        }
        faces.emplace_back(CGeoTriangle3d(p[0], p[1], p[2]));
    }
    return faces;
}

bool sameBits(const CGeoPoint3d& a, const CGeoPoint3d& b)
{
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
}

} // namespace

// The merge taken from the shared points the faces were made from gives
// the merge of the faces' own corners, point for point and bit for bit:
// on a large terrain far from the origin (its loops run on threads) with
// points unused, a point within the tolerance of another, a face that
// collapses and one repeated, and -0 beside 0 (the first corner's zero
// stays). Whenever the faces no longer have the numbered corners, or the
// numbering is not in order of first use or names a point not finite, it
// declines and leaves the merge to the faces.
TEST(NumberedMerge, GivesTheCornerMergeOrDeclines)
{
    const double tol = CGeoContext::gTol.equalPoint();
    const int n = 130;
    std::vector<double> xyz;
    auto point = [&](double x, double y, double z) {
        xyz.insert(xyz.end(), {x, y, z});
        return static_cast<uint64_t>(xyz.size() / 3 - 1);
    };
    const uint64_t unused = point(1.0, 2.0, 3.0);
    const uint64_t negativeZero = point(-0.0, 0.0, 5.0), zero = point(0.0, 0.0, 5.0);
    std::vector<uint64_t> grid;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            grid.push_back(point(500000.0 + 2.0 * i, 3000000.0 + 2.0 * j, 0.01 * ((i * j) % 7)));
    const uint64_t beside =
        point(xyz[3 * grid[5]] + 0.4 * tol, xyz[3 * grid[5] + 1], xyz[3 * grid[5] + 2]);
    std::vector<uint64_t> idx = {negativeZero, grid[0], grid[1], zero, grid[1], grid[n]};
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const uint64_t a = grid[static_cast<size_t>(i * n + j)],
                           b = grid[static_cast<size_t>((i + 1) * n + j)],
                           c = grid[static_cast<size_t>((i + 1) * n + j + 1)],
                           d = grid[static_cast<size_t>(i * n + j + 1)];
            idx.insert(idx.end(), {a, b, c, a, c, d});
        }
    // The point beside grid[5] in a face that, joined to grid[5], repeats a
    // grid face, one that collapses onto it, and the first grid face again.
    idx.insert(idx.end(), {beside, grid[5 + n], grid[6 + n], grid[5], beside, grid[7], idx[6],
                           idx[7], idx[8]});
    ASSERT_NE(unused, idx[0]);
    const std::vector<CGeoTriangleFace> faces = facesFrom(xyz, idx);
    FaceNumbering numbering;
    ASSERT_TRUE(numberFaces(xyz.data(), xyz.size() / 3, idx.data(), idx.size() / 3, numbering));
    EXPECT_EQ(numbering.points.size(), static_cast<size_t>(n * n + 3));

    std::vector<CGeoPoint3d> expected, points;
    std::vector<std::array<int32_t, 3>> expectedTris, tris;
    ASSERT_TRUE(mergedFaceTriples(faces, tol, expected, expectedTris));
    ASSERT_TRUE(mergedNumberedTriples(faces, numbering, tol, points, tris));
    ASSERT_EQ(points.size(), expected.size());
    // The zeros are one point, and the point beside grid[5] joins it.
    ASSERT_EQ(expected.size(), static_cast<size_t>(n * n + 1));
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(sameBits(points[i], expected[i])) << i;
    EXPECT_TRUE(std::signbit(expected.front().x)); // the first zero is -0
    EXPECT_EQ(tris, expectedTris);
    EXPECT_EQ(tris.size(), faces.size() - 3);

    // Declined, both outputs left empty.
    struct Case {
        const char* name;
        std::vector<CGeoTriangleFace> faces;
        FaceNumbering numbering;
    };
    std::vector<Case> cases;
    cases.push_back({"a corner moved by one step", faces, numbering});
    {
        CGeoTriangleFace& f = cases.back().faces[40];
        CGeoPoint3d p = f[1];
        p.x = std::nextafter(p.x, 1e300);
        f = CGeoTriangle3d(f[0], p, f[2]);
    }
    cases.push_back({"0 where the numbering has -0", faces, numbering});
    {
        CGeoTriangleFace& f = cases.back().faces[0];
        f = CGeoTriangle3d(CGeoPoint3d(0.0, 0.0, 5.0), f[1], f[2]);
    }
    cases.push_back({"numbers not in order of first use", faces, numbering});
    {
        // 0 and -0 change numbers: each face keeps its corners.
        FaceNumbering& swapped = cases.back().numbering;
        std::swap(swapped.points[0], swapped.points[3]);
        for (std::array<uint32_t, 3>& t : swapped.faces)
            for (uint32_t& k : t)
                k = k == 0 ? 3 : k == 3 ? 0 : k;
    }
    cases.push_back({"a face more than numbered", faces, numbering});
    cases.back().numbering.faces.pop_back();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        points.assign(3, CGeoPoint3d());
        tris.assign(2, {});
        EXPECT_FALSE(mergedNumberedTriples(c.faces, c.numbering, tol, points, tris));
        EXPECT_TRUE(points.empty());
        EXPECT_TRUE(tris.empty());
    }

    // A used point not finite cannot be numbered; an unused one can.
    std::vector<double> withNan = xyz;
    withNan[3 * unused] = std::nan("");
    EXPECT_TRUE(
        numberFaces(withNan.data(), withNan.size() / 3, idx.data(), idx.size() / 3, numbering));
    withNan[3 * grid[9]] = std::nan("");
    EXPECT_FALSE(
        numberFaces(withNan.data(), withNan.size() / 3, idx.data(), idx.size() / 3, numbering));
    EXPECT_TRUE(numbering.points.empty());
    EXPECT_TRUE(numbering.faces.empty());

    // A mesh keeps the numbering only while its faces have those corners:
    // changed afterwards, it merges the changed faces.
    // The faces changed in place, as the kernel's own code may change them.
    struct Editable : CGeoMeshTrangular3d {
        using CGeoMesh3d::m_faces;
    };
    Editable mesh;
    ASSERT_TRUE(mesh.set(xyz, idx, true, CString(L"")));
    auto kept = std::make_shared<FaceNumbering>();
    ASSERT_TRUE(numberFaces(xyz.data(), xyz.size() / 3, idx.data(), idx.size() / 3, *kept));
    mesh.keepFaceNumbering(kept);
    ASSERT_EQ(mesh.faceNumbering(), kept.get());
    ASSERT_TRUE(mesh.mergedFaces(points, tris));
    EXPECT_EQ(points.size(), expected.size());
    EXPECT_EQ(tris, expectedTris);
    mesh.m_faces[7] = CGeoTriangle3d(mesh.m_faces[7][0], mesh.m_faces[7][1],
                                     CGeoPoint3d(400000.0, 2000000.0, 1.0));
    ASSERT_TRUE(mesh.mergedFaces(points, tris));
    ASSERT_TRUE(mergedFaceTriples(mesh.faces(), tol, expected, expectedTris));
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_TRUE(sameBits(points[i], expected[i])) << i;
    EXPECT_EQ(tris, expectedTris);
}

// A mesh made from points and triples hands the adapter its shared points
// (every face's corners the same, bit for bit, as in the face list), and
// falls back to three points a face once its faces change; one taken with
// an earlier check's verdict has the faces set makes, and refuses what set
// refuses or would have left out.
TEST(SharedPoints, AMeshOnPointsHandsThemOnAndAVerdictIsTakenOnlyForTheSameFaces)
{
    const std::vector<CGeoPoint3d> corners = {
        {500000.5, 3000000.25, 10}, {500004, 3000000.25, 10},   {500000.5, 3000003, 10},
        {500004, 3000003, 10},      {500000.5, 3000000.25, 12}, {500004, 3000000.25, 12},
        {500000.5, 3000003, 12},    {500004, 3000003, 12},      {1, 2, 3}};
    // Point 8 is not used; the triples use the rest out of order.
    const std::vector<std::array<int32_t, 3>> box = {{7, 6, 4}, {7, 4, 5}, {0, 2, 3}, {0, 3, 1},
                                                     {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                                     {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    CGeoMeshTinSolid3d checked;
    ASSERT_TRUE(checked.set(std::vector<CGeoPoint3d>(corners),
                            std::vector<std::array<int32_t, 3>>(box), true));
    std::vector<double> shared, soup;
    std::vector<uint64_t> sharedIdx, soupIdx;
    checked.sharedArrays(shared, sharedIdx);
    checked.toArrays(soup, soupIdx, true);
    ASSERT_EQ(shared.size(), 3u * 8u);
    ASSERT_EQ(sharedIdx.size(), 3u * box.size());
    ASSERT_EQ(soup.size(), 9u * box.size());
    uint64_t next = 0;
    for (size_t c = 0; c < sharedIdx.size(); ++c) {
        ASSERT_LE(sharedIdx[c], next); // in order of first use
        next += sharedIdx[c] == next;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::memcmp(&shared[3 * sharedIdx[c] + k], &soup[3 * c + k], 8), 0);
    }
    EXPECT_EQ(next, 8u);

    // A verdict taken: the same faces, valid, the check's status, and the
    // shared points kept as well.
    CGeoMeshTinSolid3d taken;
    ASSERT_TRUE(taken.setChecked(std::vector<CGeoPoint3d>(corners),
                                 std::vector<std::array<int32_t, 3>>(box)));
    EXPECT_TRUE(taken.isValid());
    EXPECT_EQ(taken.getLastError(), eMeshSuccess);
    ASSERT_EQ(taken.faces().size(), checked.faces().size());
    for (size_t f = 0; f < box.size(); ++f)
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_TRUE(taken.faces()[f][k] == checked.faces()[f][k]);
    std::vector<double> again;
    std::vector<uint64_t> againIdx;
    taken.sharedArrays(again, againIdx);
    EXPECT_EQ(again, shared);
    EXPECT_EQ(againIdx, sharedIdx);

    // Refused, the mesh unchanged: a point named twice (set leaves such a
    // triple out, so the faces checked were others), a point missing, no
    // triple.
    std::vector<std::array<int32_t, 3>> twice = box;
    twice.push_back({1, 1, 2});
    std::vector<std::array<int32_t, 3>> missing = box;
    missing[3][1] = 9;
    for (auto* triples : {&twice, &missing}) {
        EXPECT_FALSE(taken.setChecked(std::vector<CGeoPoint3d>(corners),
                                      std::vector<std::array<int32_t, 3>>(*triples)));
        EXPECT_EQ(taken.faces().size(), box.size());
        EXPECT_TRUE(taken.isValid());
    }
    EXPECT_FALSE(taken.setChecked(std::vector<CGeoPoint3d>(corners), {}));

    // Faces moved: the shared points no longer give them, and the faces go
    // out as three points each.
    taken.transformBy(CGeoMatrix3d::translation(CGeoVector3d(1, 0, 0)));
    taken.sharedArrays(again, againIdx);
    taken.toArrays(soup, soupIdx, true);
    EXPECT_EQ(again, soup);
    EXPECT_EQ(againIdx, soupIdx);
}
