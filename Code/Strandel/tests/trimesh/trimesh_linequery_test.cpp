// Lines, rays and polylines against a mesh, and the distance between two
// meshes, each against a brute-force or hand computation.
#include "CGeoMeshTrangular3d.h"
#include "CGeoCircArc3d.h"
#include "CGeoEllipArc3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "trimesh_fixtures.h"

#include "adapter_required.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

// Every face tried on its own, hits merged within 1e-9 and sorted along
// the line.
std::vector<CGeoPoint3d> bruteForce(const CGeoMeshTrangular3d& mesh, const CGeoLinearEnt3d& line,
                                    const CGeoPoint3d& from, const CGeoVector3d& dir)
{
    // Moeller-Trumbore on each face, corners and edges included.
    std::vector<CGeoPoint3d> hits;
    (void)line;
    for (const CGeoTriangleFace& f : mesh.faces()) {
        const CGeoVector3d e1 = f.B() - f.A(), e2 = f.C() - f.A();
        const CGeoVector3d h = dir.crossProduct(e2);
        const double det = e1.dotProduct(h);
        if (std::fabs(det) < 1e-15)
            continue;
        const CGeoVector3d s = from - f.A();
        const double u = s.dotProduct(h) / det;
        const CGeoVector3d qv = s.crossProduct(e1);
        const double v = dir.dotProduct(qv) / det;
        const double t = e2.dotProduct(qv) / det;
        if (u >= -1e-12 && v >= -1e-12 && u + v <= 1 + 1e-12)
            hits.push_back(from + dir * t);
    }
    std::sort(hits.begin(), hits.end(), [&](const CGeoPoint3d& a, const CGeoPoint3d& b) {
        return (a - from).dotProduct(dir) < (b - from).dotProduct(dir);
    });
    std::vector<CGeoPoint3d> merged;
    for (const CGeoPoint3d& p : hits)
        if (merged.empty() || merged.back().distanceTo(p) >= 1e-9)
            merged.push_back(p);
    return merged;
}

double bruteDistance(const CGeoMeshTrangular3d& a, const CGeoMeshTrangular3d& b)
{
    double best = std::numeric_limits<double>::infinity();
    for (const CGeoTriangleFace& t : a.faces())
        for (const CGeoTriangleFace& u : b.faces())
            best = std::min(best, t.distanceTo(static_cast<const CGeoTriangle3d&>(u)));
    return best;
}

} // namespace

TEST(LineQueries, VerticalAndTiltedLinesEqualBruteForce)
{
    const CGeoMeshTinSurface3d ground(terrain(10), true);
    ASSERT_TRUE(ground.isValid());
    struct Case {
        const char* name;
        CGeoPoint3d from;
        CGeoVector3d dir;
    };
    const Case cases[] = {
        {"down", CGeoPoint3d(3.3, 4.7, 50), CGeoVector3d(0, 0, -1)},
        {"up", CGeoPoint3d(7.1, 2.2, -50), CGeoVector3d(0, 0, 1)},
        {"tilted", CGeoPoint3d(-1, 0.5, 4), CGeoVector3d(1, 0.8, -0.3)},
        {"grazing", CGeoPoint3d(-1, 5.5, 2), CGeoVector3d(1, 0.01, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoLine3d line(c.from, c.dir);
        std::vector<CGeoPoint3d> got;
        const bool hit = ground.intersectWith(line, got, CGeoContext::gTol);
        CGeoVector3d dir = c.dir;
        dir.normalize();
        const std::vector<CGeoPoint3d> want = bruteForce(ground, line, c.from, dir);
        EXPECT_EQ(hit, !want.empty());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LT(got[i].distanceTo(want[i]), 1e-9);
    }
    // A vertical line over a point of the terrain meets it at the plane of
    // the face below: by hand on the face's plane.
    std::vector<CGeoPoint3d> got;
    ASSERT_TRUE(ground.intersectWith(CGeoLine3d(CGeoPoint3d(2.25, 3.75, 0), CGeoVector3d(0, 0, 1)),
                                     got, CGeoContext::gTol));
    ASSERT_EQ(got.size(), 1u);
    // The cell (2, 3): corners (2,3), (3,3), (3,4), (2,4); the point lies in
    // the upper-left triangle (2,3), (3,4), (2,4).
    const double z23 = terrainHeight(2, 3), z34 = terrainHeight(3, 4), z24 = terrainHeight(2, 4);
    const double z = z23 + (z24 - z23) * 0.75 + (z34 - z24) * 0.25;
    EXPECT_NEAR(got[0].z, z, 1e-9);
}

TEST(LineQueries, HitsComeSortedAndSharedCornersOnce)
{
    const CGeoMeshTinSolid3d box(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 2, 2), 2), true);
    ASSERT_TRUE(box.isValid());
    // Through a corner shared by six faces and out through the opposite
    // side: two points, in the line's order, whatever the threads did.
    for (int run = 0; run < 20; ++run) {
        std::vector<CGeoPoint3d> got;
        ASSERT_TRUE(
            box.intersectWith(CGeoLine3d(CGeoPoint3d(-1, 0.5, 0.5), CGeoPoint3d(3, 1.5, 1.5)), got,
                              CGeoContext::gTol));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_LT(got[0].distanceTo(CGeoPoint3d(0, 0.75, 0.75)), 1e-12);
        EXPECT_LT(got[1].distanceTo(CGeoPoint3d(2, 1.25, 1.25)), 1e-12);
    }
    std::vector<CGeoPoint3d> got;
    ASSERT_TRUE(box.intersectWith(CGeoLine3d(CGeoPoint3d(1, 1, 5), CGeoVector3d(0, 0, -1)), got,
                                  CGeoContext::gTol));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].z, 2, 1e-12);
    EXPECT_NEAR(got[1].z, 0, 1e-12);

    // A ray that meets the box twice answers the nearer point; one that
    // points away answers nothing.
    CGeoPoint3d p;
    ASSERT_TRUE(box.intersectWith(CGeoRay3d(CGeoPoint3d(5, 0.3, 0.4), CGeoVector3d(-1, 0, 0)), p,
                                  CGeoContext::gTol));
    EXPECT_LT(p.distanceTo(CGeoPoint3d(2, 0.3, 0.4)), 1e-12);
    EXPECT_FALSE(box.intersectWith(CGeoRay3d(CGeoPoint3d(5, 0.3, 0.4), CGeoVector3d(1, 0, 0)), p,
                                   CGeoContext::gTol));
    // A line that misses: false and nothing.
    got.push_back(CGeoPoint3d());
    EXPECT_FALSE(box.intersectWith(CGeoLine3d(CGeoPoint3d(5, 5, 5), CGeoVector3d(0, 0, 1)), got,
                                   CGeoContext::gTol));
    EXPECT_TRUE(got.empty());
    // A polyline: the crossings of its segments in order.
    const CGeoPolyline3d path(std::vector<CGeoPoint3d>{{-1, 1, 1}, {1, 1, 1}, {1, 1, 3}});
    ASSERT_TRUE(box.intersectWith(path, got, CGeoContext::gTol));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_LT(got[0].distanceTo(CGeoPoint3d(0, 1, 1)), 1e-12);
    EXPECT_LT(got[1].distanceTo(CGeoPoint3d(1, 1, 2)), 1e-12);
    // A mesh that is not valid answers nothing.
    const CGeoMeshTinSolid3d invalid(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 2, 2), 1),
                                     false);
    EXPECT_FALSE(invalid.intersectWith(path, got, CGeoContext::gTol));
}

TEST(MeshDistance, EqualsTheBruteForceMinimum)
{
    const CGeoMeshTinSolid3d a(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 2), true);
    struct Case {
        const char* name;
        CGeoMeshTinSolid3d b;
        double want;
    };
    const Case cases[] = {
        {"apart", CGeoMeshTinSolid3d(splitBox({3, 0, 0}, {4, 1, 1}, 2), true), 2.0},
        {"diagonal", CGeoMeshTinSolid3d(splitBox({2, 2, 2}, {3, 3, 3}, 1), true), std::sqrt(3.0)},
        {"touching", CGeoMeshTinSolid3d(splitBox({1, 0, 0}, {2, 1, 1}, 1), true), 0.0},
        {"crossing", CGeoMeshTinSolid3d(splitBox({0.5, 0.5, 0.5}, {2, 2, 2}, 1), true), 0.0},
        // The boxes overlap but the solids do not meet: a box inside the
        // other's hollow corner region is still a gap.
        {"overlapping boxes",
         CGeoMeshTinSolid3d(splitBox({0.25, 0.25, 0.25}, {0.5, 0.5, 0.5}, 1), true), 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.b.isValid());
        const double d = a.distanceTo(c.b);
        EXPECT_NEAR(d, bruteDistance(a, c.b), 1e-12);
        EXPECT_NEAR(d, c.want, 1e-12);
        EXPECT_NEAR(c.b.distanceTo(a), d, 1e-12);
    }
    // A sloped sheet above a terrain: no pair is missed.
    const CGeoMeshTinSurface3d ground(terrain(6), true);
    std::vector<CGeoTriangle3d> sheet;
    for (const CGeoTriangle3d& t : terrain(3, 2.0)) {
        CGeoPoint3d p[3] = {t[0], t[1], t[2]};
        for (CGeoPoint3d& q : p)
            q.z = 8 + 0.3 * q.x;
        sheet.emplace_back(p[0], p[1], p[2]);
    }
    const CGeoMeshTinSurface3d above(sheet, true);
    EXPECT_NEAR(ground.distanceTo(above), bruteDistance(ground, above), 1e-12);
    // Far beside it, in both orders: the nearest pair is found among the
    // many pairs whose boxes lie about as far.
    const CGeoMeshTinSurface3d away(terrain(12, 0.5, 40.0, -25.0), true);
    EXPECT_NEAR(ground.distanceTo(away), bruteDistance(ground, away), 1e-12);
    EXPECT_NEAR(away.distanceTo(ground), bruteDistance(away, ground), 1e-12);
}

TEST(MeshRelations, AboveBelowAndPassingThrough)
{
    REQUIRE_ADAPTER();
    const CGeoMeshTinSurface3d ground(terrain(6), true);
    auto sheetAt = [](double z, double x0, double x1) {
        const CGeoPoint3d a(x0, -1, z), b(x1, -1, z), c(x1, 7, z), d(x0, 7, z);
        return CGeoMeshTinSurface3d(std::vector<CGeoTriangle3d>{{a, b, c}, {a, c, d}}, true);
    };
    const CGeoMeshTinSurface3d high = sheetAt(20, -1, 7), low = sheetAt(-20, -1, 7);
    EXPECT_EQ(high.ubietyAbout(ground), GEO_UBIETY_ABOVE);
    EXPECT_EQ(low.ubietyAbout(ground), GEO_UBIETY_BELOW);
    const CGeoMeshTinSurface3d invalid(terrain(2), false);
    EXPECT_EQ(invalid.ubietyAbout(ground), GEO_UBIETY_UNDETERMINED);

    // A level sheet through a box meets it in one closed loop; one that
    // ends inside the box in an open line; one beside it not at all.
    const CGeoMeshTinSolid3d box(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 2, 2), 1), true);
    EXPECT_TRUE(box.isPenetration(sheetAt(1.0, -1, 7)));
    EXPECT_FALSE(box.isPenetration(sheetAt(1.0, 1, 7)));
    EXPECT_FALSE(box.isPenetration(sheetAt(5.0, -1, 7)));
}

TEST(ArcSections, KeptBetweenTheCrossingsByHand)
{
    REQUIRE_ADAPTER();
    // Level ground z = 0 over [-10, 10]^2; the arcs stand in the plane y = 0.
    const CGeoPoint3d a(-10, -10, 0), b(10, -10, 0), c(10, 10, 0), d(-10, 10, 0);
    const CGeoMeshTinSurface3d ground(std::vector<CGeoTriangle3d>{{a, b, c}, {a, c, d}}, true);
    ASSERT_TRUE(ground.isValid());
    const CGeoVector3d n(0, 1, 0);
    auto expectEnds = [](const CGeoPolyline3d& line, double x0, double x1) {
        const std::vector<CGeoPoint3d> v = line.controlPoints();
        ASSERT_EQ(v.size(), 2u);
        EXPECT_LT(v.front().distanceTo(CGeoPoint3d(x0, 0, 0)), 1e-9);
        EXPECT_LT(v.back().distanceTo(CGeoPoint3d(x1, 0, 0)), 1e-9);
    };
    CGeoPolyline3d out;
    // Centre on the ground: the ground between the two crossings.
    ASSERT_TRUE(ground.intersectWith(CGeoCircArc3d(CGeoPoint3d(0, 0, 0), n, 5), out));
    expectEnds(out, -5, 5);
    // Centre 3 below: crossings at x = +-4 (a 3-4-5 triangle); the kept part
    // starts at the arc's side x = -5 or +5, on the side the line comes
    // from, and runs towards +x.
    ASSERT_TRUE(ground.intersectWith(CGeoCircArc3d(CGeoPoint3d(0, 0, -3), n, 5), out));
    const std::vector<CGeoPoint3d> v = out.controlPoints();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v.back().x - v.front().x, 9.0, 1e-9);
    EXPECT_TRUE(std::fabs(v.front().x + 5) < 1e-9 || std::fabs(v.front().x + 4) < 1e-9);
    // An ellipse of half-axes 6 (along x) and 3.
    ASSERT_TRUE(ground.intersectWith(CGeoEllipArc3d(CGeoPoint3d(0, 0, 0), n, 6, 3), out));
    expectEnds(out, -6, 6);
    // The ends of the section inside the arc: false and nothing.
    EXPECT_FALSE(ground.intersectWith(CGeoCircArc3d(CGeoPoint3d(0, 0, 0), n, 15), out));
    EXPECT_TRUE(out.controlPoints().empty());
    EXPECT_FALSE(ground.intersectWith(CGeoEllipArc3d(CGeoPoint3d(0, 0, 0), n, 12, 3), out));
    EXPECT_TRUE(out.controlPoints().empty());
    // An arc whose plane misses the ground.
    EXPECT_FALSE(ground.intersectWith(CGeoCircArc3d(CGeoPoint3d(0, 50, 0), n, 5), out));
}
