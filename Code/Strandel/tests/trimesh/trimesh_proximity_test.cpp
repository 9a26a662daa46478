// Where two meshes come nearest and which of their faces meet, against
// CGAL: its AABB tree's nearest points and its exact triangle-pair test.
#include "CGeoMeshTrangular3d.h"
#include "trimesh_fixtures.h"

#include "adapter_required.h"

#include "CgalReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>
#include <set>
#include <string>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

CgalReference::Point toCgal(const CGeoPoint3d& p) { return {p.x, p.y, p.z}; }

CgalReference::Triangle toCgal(const CGeoTriangleFace& f)
{
    return {toCgal(f[0]), toCgal(f[1]), toCgal(f[2])};
}

std::vector<CgalReference::Triangle> trianglesOf(const CGeoMeshTrangular3d& m)
{
    std::vector<CgalReference::Triangle> out;
    for (const CGeoTriangleFace& f : m.faces())
        out.push_back(toCgal(f));
    return out;
}

// CGAL's answer: the smallest distance of a vertex of `a` to the faces of
// `b`, and the AABB tree over b's faces for further questions.
struct NearestOracle {
    CgalReference::TriangleTree tree;
    double best = std::numeric_limits<double>::infinity();

    NearestOracle(const CGeoMeshTrangular3d& a, const CGeoMeshTrangular3d& b) : tree(trianglesOf(b))
    {
        for (const CGeoTriangleFace& f : a.faces())
            for (unsigned k = 0; k < 3; ++k)
                best = std::min(best, distance(f[k]));
    }
    double distance(const CGeoPoint3d& p) const
    {
        return std::sqrt(tree.squaredDistance(toCgal(p)));
    }
    CGeoPoint3d closest(const CGeoPoint3d& p) const
    {
        const CgalReference::Point q = tree.closest(toCgal(p));
        return CGeoPoint3d(q.x, q.y, q.z);
    }
};

bool isVertexOf(const CGeoPoint3d& p, const CGeoMeshTrangular3d& m)
{
    for (const CGeoTriangleFace& f : m.faces())
        for (unsigned k = 0; k < 3; ++k)
            if (f[k].x == p.x && f[k].y == p.y && f[k].z == p.z)
                return true;
    return false;
}

std::vector<CGeoTriangle3d> shifted(std::vector<CGeoTriangle3d> tris, const CGeoVector3d& by)
{
    for (CGeoTriangle3d& t : tris)
        t.set(t[0] + by, t[1] + by, t[2] + by);
    return tris;
}

// A checked solid or surface of the triangles.
CGeoMeshTrangular3d meshOf(const std::vector<CGeoTriangle3d>& tris, bool solid)
{
    if (solid)
        return CGeoMeshTinSolid3d(tris, true);
    return CGeoMeshTinSurface3d(tris, true);
}

// A sheet at height z over the plan rectangle, two faces turned up.
std::vector<CGeoTriangle3d> sheet(double x0, double y0, double x1, double y1, double z)
{
    const CGeoPoint3d a(x0, y0, z), b(x1, y0, z), c(x1, y1, z), d(x0, y1, z);
    return {{a, b, c}, {a, c, d}};
}

// A face as its corners rounded to 1e-7 and sorted, so that faces compare
// whatever their first corner.
using FaceKey = std::array<std::array<long long, 3>, 3>;
FaceKey keyOf(const CGeoTriangle3d& t)
{
    FaceKey k;
    for (unsigned i = 0; i < 3; ++i)
        k[i] = {std::llround(t[i].x * 1e7), std::llround(t[i].y * 1e7), std::llround(t[i].z * 1e7)};
    std::sort(k.begin(), k.end());
    return k;
}

// The faces of `a` that meet a face of `b` by CGAL's exact test, then those
// of `b` that meet a face of `a`.
std::multiset<FaceKey> meetingFaces(const CGeoMeshTrangular3d& a, const CGeoMeshTrangular3d& b)
{
    std::multiset<FaceKey> out;
    for (int side = 0; side < 2; ++side) {
        const CGeoMeshTrangular3d& m = side == 0 ? a : b;
        const CGeoMeshTrangular3d& o = side == 0 ? b : a;
        for (const CGeoTriangleFace& f : m.faces())
            for (const CGeoTriangleFace& g : o.faces())
                if (CgalReference::intersect(toCgal(f), toCgal(g))) {
                    out.insert(keyOf(f));
                    break;
                }
    }
    return out;
}

} // namespace

TEST(MeshClosestPoints, TheNearestVertexAndItsFootMatchCgal)
{
    const CGeoVector3d survey(512345.0, 3456789.0, 1200.0);
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> a, b;
        bool solids;
    };
    const std::vector<CGeoTriangle3d> unit = splitBox({0, 0, 0}, {1, 1, 1}, 2);
    // A sloped, tilted sheet above a terrain: the nearest vertex is not
    // straight above the nearest face.
    std::vector<CGeoTriangle3d> slope;
    for (const CGeoTriangle3d& t : terrain(3, 2.0, 0.3, -0.4)) {
        CGeoPoint3d p[3] = {t[0], t[1], t[2]};
        for (CGeoPoint3d& q : p)
            q.z = 8 + 0.3 * q.x - 0.2 * q.y;
        slope.emplace_back(p[0], p[1], p[2]);
    }
    const Case cases[] = {
        {"apart", unit, splitBox({3, 0.2, 0.1}, {4, 1, 1}, 2), true},
        {"diagonal", unit, splitBox({2, 2.5, 2}, {3, 3, 3}, 1), true},
        {"touching", unit, splitBox({1, 0, 0}, {2, 1, 1}, 1), true},
        {"crossing", unit, splitBox({0.6, 0.55, 0.5}, {2, 2, 2}, 1), true},
        {"inside the other", unit, splitBox({0.3, 0.25, 0.2}, {0.5, 0.5, 0.5}, 1), true},
        {"sheet above terrain", terrain(6), slope, false},
        {"terrain below sheet", slope, terrain(6), false},
        {"survey coordinates", shifted(terrain(6), survey), shifted(slope, survey), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(turn == 0 ? "a to b" : "b to a");
            const std::vector<CGeoTriangle3d>& ta = turn == 0 ? c.a : c.b;
            const std::vector<CGeoTriangle3d>& tb = turn == 0 ? c.b : c.a;
            const CGeoMeshTrangular3d a = meshOf(ta, c.solids), b = meshOf(tb, c.solids);
            const NearestOracle cgal(a, b);
            CGeoPoint3d fit(-7, -7, -7);
            const CGeoPoint3d v = a.closestFitPointTo(b, fit);
            EXPECT_TRUE(isVertexOf(v, a));
            EXPECT_NEAR(cgal.distance(v), cgal.best, 1e-9);
            EXPECT_NEAR(v.distanceTo(fit), cgal.best, 1e-9);
            // The foot lies on the other mesh where CGAL puts it (the
            // fixtures have one nearest point to each vertex).
            EXPECT_LT(cgal.distance(fit), 1e-8);
            EXPECT_LT(fit.distanceTo(cgal.closest(v)), 1e-7);
            const CGeoPoint3d same = a.closestPointTo(b);
            EXPECT_EQ(same.x, v.x);
            EXPECT_EQ(same.y, v.y);
            EXPECT_EQ(same.z, v.z);
        }
    }
}

TEST(MeshClosestPoints, TiesKeepTheFirstVertexAndEmptyMeshesGiveTheOrigin)
{
    // Every vertex of the upper sheet lies 2 above the lower one: the first
    // corner of the first face wins.
    const CGeoMeshTinSurface3d low(sheet(-5, -5, 5, 5, 0), true);
    const CGeoMeshTinSurface3d high(sheet(0, 0, 1, 1, 2), true);
    CGeoPoint3d fit;
    const CGeoPoint3d v = high.closestFitPointTo(low, fit);
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(v.z, 2.0);
    EXPECT_NEAR(fit.distanceTo(CGeoPoint3d(0, 0, 0)), 0.0, 1e-12);

    const CGeoMeshTrangular3d empty;
    for (const CGeoMeshTrangular3d* pair :
         {&empty, static_cast<const CGeoMeshTrangular3d*>(&low)}) {
        const CGeoMeshTrangular3d& other = pair == &empty ? low : empty;
        CGeoPoint3d out(3, 4, 5);
        const CGeoPoint3d r = pair->closestFitPointTo(other, out);
        EXPECT_EQ(r.distanceTo(CGeoPoint3d(0, 0, 0)), 0.0);
        EXPECT_EQ(out.distanceTo(CGeoPoint3d(0, 0, 0)), 0.0);
        EXPECT_EQ(pair->closestPointTo(other).distanceTo(CGeoPoint3d(0, 0, 0)), 0.0);
    }
}

TEST(MeshFaceContacts, TheFacesThatMeetMatchCgalsPairTest)
{
    REQUIRE_ADAPTER();
    const CGeoVector3d survey(512345.0, 3456789.0, 1200.0);
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> a, b;
        bool solids;
    };
    const std::vector<CGeoTriangle3d> unit = splitBox({0, 0, 0}, {1, 1, 1}, 3);
    const Case cases[] = {
        {"crossing boxes", unit, splitBox({0.5, 0.4, 0.3}, {2, 2, 2}, 2), true},
        {"touching boxes", unit, splitBox({1, 0.2, 0.2}, {2, 0.8, 0.8}, 1), true},
        {"sheet through terrain", terrain(6), sheet(-1, -1, 7, 7, 3.0), false},
        {"survey coordinates", shifted(terrain(6), survey),
         shifted(sheet(-1, -1, 7, 7, 3.0), survey), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoMeshTrangular3d a = meshOf(c.a, c.solids), b = meshOf(c.b, c.solids);
        ASSERT_TRUE(a.isValid());
        ASSERT_TRUE(b.isValid());
        const std::multiset<FaceKey> want = meetingFaces(a, b);
        ASSERT_FALSE(want.empty());
        std::vector<CGeoTriangleFace> got;
        ASSERT_TRUE(a.intersectWith(b, got));
        std::multiset<FaceKey> keys;
        for (const CGeoTriangleFace& f : got)
            keys.insert(keyOf(f));
        EXPECT_EQ(keys, want);
        // The owner's faces come first.
        size_t mine = 0;
        std::set<FaceKey> own;
        for (const CGeoTriangleFace& f : a.faces())
            own.insert(keyOf(f));
        while (mine < got.size() && own.count(keyOf(got[mine])))
            ++mine;
        std::multiset<FaceKey> ownWanted;
        for (const FaceKey& k : want)
            if (own.count(k))
                ownWanted.insert(k);
        EXPECT_EQ(mine, ownWanted.size());
    }

    // No contact, an invalid mesh or an empty one: false and nothing.
    const CGeoMeshTinSolid3d box(unit, true);
    const CGeoMeshTinSolid3d far(splitBox({3, 3, 3}, {4, 4, 4}, 1), true);
    const CGeoMeshTinSolid3d invalid(splitBox({0.5, 0.5, 0.5}, {2, 2, 2}, 1), false);
    const CGeoMeshTrangular3d empty;
    const CGeoMeshTrangular3d* others[] = {&far, &invalid, &empty};
    for (const CGeoMeshTrangular3d* o : others) {
        std::vector<CGeoTriangleFace> got(1, CGeoTriangleFace());
        EXPECT_FALSE(box.intersectWith(*o, got));
        EXPECT_TRUE(got.empty());
        got.assign(1, CGeoTriangleFace());
        EXPECT_FALSE(o->intersectWith(box, got));
        EXPECT_TRUE(got.empty());
    }
}
