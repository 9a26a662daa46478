// Triangle meshes: filling, the box, orientation, borders, vertical
// projection against brute force, the plane cover triangle, surfaces and
// solids with their collision test, and the mesh-engine hooks.
#include "CGeoMeshTrangular3d.h"
#include "GeoMeshEngine.h"
#include "trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

// Builds small meshes whose answers are known by hand or from a slow independent loop, and
// compares the mesh classes with them. Geometry mostly comes from the terrain and splitBox
// fixtures; the boolean passed after it asks for the self-check, without which a surface or solid
// stays invalid and answers no area, volume or projection. Refused input has to leave a mesh as it
// was, so several tests fill it first and look for the old contents afterwards. The engine test
// swaps a global hook, which has to be taken out again before its local engines are destroyed.
TEST(TriangleMesh, SetOverloadsAndTheirRefusals)
{
    CGeoMeshTrangular3d m;
    ASSERT_TRUE(m.set(terrain(2), true));
    EXPECT_TRUE(m.isValid());
    const CGeoExtents3d before = m.extents();
    // An empty list is refused and the earlier mesh survives: the 2 x 2 grid keeps its 2 * 2 * 2 =
    // 8 triangles and its valid flag.
    EXPECT_FALSE(m.set(std::vector<CGeoTriangle3d>{}, true));
    EXPECT_EQ(m.numTriangles(), 8u);
    EXPECT_TRUE(m.isValid());

    const std::vector<CGeoPoint3d> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case {
        std::vector<int> idx;
        bool ok;
        size_t faces;
    } cases[] = {
        {{0, 1, 2, 0, 2, 3, 1}, true, 2}, // the seventh index is ignored
        {{}, false, 8},
        {{0, 1, 4}, false, 8}, // a point that does not exist
        {{0, -1, 2}, false, 8},
    };
    for (const Case& c : cases) {
        CGeoMeshTrangular3d t;
        // Each case starts from 8 known faces, so a refusal shows as the count staying at 8, while
        // an accepted set replaces them: seven indexes give 7 / 3 = 2 faces.
        t.set(terrain(2), false);
        EXPECT_EQ(t.set(pts, c.idx, false), c.ok);
        EXPECT_EQ(t.numTriangles(), c.faces);
    }
    // A face needs three corners, so this list of two is refused. The extents were copied before
    // both refusals, to show that rejected points do not widen or shrink the box.
    EXPECT_FALSE(m.set(pts, std::vector<std::vector<int>>{{0, 1}}, true));
    EXPECT_EQ(m.extents().maxPoint().x, before.maxPoint().x);

    CGeoMeshTrangular3d unchecked;
    unchecked.set(pts, std::vector<std::vector<int>>{{0, 1, 2}}, false);
    // Area depends on the valid flag and reports 0 although the triangle covers 0.5; the extents
    // do not, and still reach y = 1.
    EXPECT_FALSE(unchecked.isValid());
    EXPECT_EQ(unchecked.area(), 0.0);
    EXPECT_EQ(unchecked.extents().maxPoint().y, 1.0);
}

TEST(TriangleMesh, UnitBoxIsClosedOutwardAndValid)
{
    CGeoMeshTinSolid3d box;
    ASSERT_TRUE(box.set(CGeoExtents3d(0, 0, 0, 1, 1, 1)));
    // Six sides of two triangles each, over eight shared corners: get has to return a corner once,
    // not the 36 corners of the separate triangles.
    EXPECT_EQ(box.numTriangles(), 12u);
    std::vector<CGeoPoint3d> pts;
    box.get(pts);
    EXPECT_EQ(pts.size(), 8u);
    for (const CGeoTriangleFace& f : box.faces()) {
        // For a convex box, the vector from the centre to a face's corner has a positive part
        // along an outward normal. On the top side, corner (1, 1, 1) gives (0.5, 0.5, 0.5) * (0,
        // 0, 1) = 0.5.
        const CGeoVector3d out = (f.A() - CGeoPoint3d(0.5, 0.5, 0.5));
        EXPECT_GT(f.normal().dotProduct(out), 0.0);
    }
    EXPECT_TRUE(box.isValidNormal());
    EXPECT_DOUBLE_EQ(box.area(), 6.0);
    EXPECT_DOUBLE_EQ(box.volume(), 1.0);
    EXPECT_TRUE(box.isSolid());
}

TEST(TriangleMesh, OrientationAndTheSelfCheck)
{
    std::vector<CGeoTriangle3d> tris = splitBox({0, 0, 0}, {4, 3, 2}, 3);
    CGeoMeshTinSolid3d solid(tris, true);
    EXPECT_TRUE(solid.isValid());
    EXPECT_TRUE(solid.isValidNormal());
    EXPECT_NEAR(solid.volume(), 24.0, 1e-12);
    // Exchanging B and C turns one face against its neighbours: both faces on a shared edge now
    // run it in the same direction. The check fails, and volume answers 0 instead of a sum with
    // one wrong sign.
    tris[7].swapBC();
    CGeoMeshTinSolid3d turned(tris, true);
    EXPECT_FALSE(turned.isValidNormal());
    EXPECT_FALSE(turned.isValid());
    EXPECT_EQ(turned.volume(), 0.0);
    // The same triangles unchecked stay invalid.
    CGeoMeshTinSolid3d unchecked(splitBox({0, 0, 0}, {4, 3, 2}, 3), false);
    EXPECT_FALSE(unchecked.isValid());
    // An open surface is valid as a surface, not as a solid.
    tris = splitBox({0, 0, 0}, {1, 1, 1}, 2);
    // Without this triangle three edges belong to one face only, which a surface may have and a
    // closed solid may not.
    tris.pop_back();
    EXPECT_TRUE(CGeoMeshTinSurface3d(tris, true).isValid());
    EXPECT_FALSE(CGeoMeshTinSolid3d(tris, true).isValid());
    // Faces that share no point are always consistently turned.
    CGeoMeshTinSurface3d apart(
        std::vector<CGeoTriangle3d>{CGeoTriangle3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                    CGeoTriangle3d({5, 0, 0}, {5, 1, 0}, {6, 0, 0})},
        false);
    // The first triangle faces up and the second down, (0, 1, 0) x (1, 0, 0) = (0, 0, -1), yet
    // there is no common edge on which their directions could disagree.
    EXPECT_TRUE(apart.isValidNormal());
}

TEST(TriangleMesh, ReverseTwiceRestoresEveryFace)
{
    CGeoMeshTrangular3d m;
    m.set(terrain(3), true);
    // A copy, not a reference, because reverse changes the mesh in place and the old corners are
    // needed for the comparison.
    const std::vector<CGeoTriangleFace> before = m.faces();
    m.reverse();
    // After one reverse the corners run the other way while the stored normal keeps its direction,
    // so the two no longer agree: read the turning from the corner order, not from normal().
    EXPECT_EQ(m.faces()[0].B().x, before[0].C().x);
    EXPECT_EQ(m.faces()[0].normal().z, before[0].normal().z); // the plane stays
    m.reverse();
    for (size_t i = 0; i < before.size(); ++i)
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_EQ(m.faces()[i][k].x, before[i][k].x);
            EXPECT_EQ(m.faces()[i][k].y, before[i][k].y);
        }
}

TEST(TriangleMesh, BorderLinesOfATerrainWithAHole)
{
    // A 6 x 6 grid without its two middle cells (four triangles).
    std::vector<CGeoTriangle3d> tris;
    const std::vector<CGeoTriangle3d> all = terrain(6);
    for (size_t i = 0; i < all.size(); ++i) {
        // The arithmetic relies on terrain listing two triangles per cell, row by row. Triangle 28
        // belongs to cell 14, which is column 14 % 6 = 2 of row 14 / 6 = 2, the first cell left
        // out; 72 - 4 = 68 triangles remain.
        const int cell = static_cast<int>(i / 2);
        const int cx = cell % 6, cy = cell / 6;
        if (cy == 2 && (cx == 2 || cx == 3))
            continue;
        tris.push_back(all[i]);
    }
    CGeoMeshTinSurface3d m(tris, true);
    ASSERT_TRUE(m.isValid());
    std::vector<CGeoPolyline3d> lines;
    ASSERT_TRUE(m.get(lines, eTinBoundaryAll));
    ASSERT_EQ(lines.size(), 2u);
    size_t total = 0;
    for (const CGeoPolyline3d& l : lines) {
        EXPECT_TRUE(l.isClosed());
        // A closed line repeats its first point at the end, so it has one edge less than it has
        // points.
        total += l.numControlPoints() - 1;
    }
    // Brute force: directed edges without a twin.
    size_t borderEdges = 0;
    // Two neighbouring faces run their common edge in opposite directions, so an edge from a to b
    // lies on a border when no face runs from b to a.
    for (size_t i = 0; i < tris.size(); ++i)
        for (unsigned k = 0; k < 3; ++k) {
            const CGeoPoint3d& a = tris[i][k];
            const CGeoPoint3d& b = tris[i][(k + 1) % 3];
            bool twin = false;
            for (size_t j = 0; j < tris.size() && !twin; ++j)
                for (unsigned q = 0; q < 3; ++q)
                    if (tris[j][q].isEqualTo(b) && tris[j][(q + 1) % 3].isEqualTo(a))
                        twin = true;
            borderEdges += twin ? 0 : 1;
        }
    EXPECT_EQ(total, borderEdges);
    // The rim of the grid has 4 * 6 = 24 edges and the hole of 2 x 1 cells has 2 * (2 + 1) = 6.
    // With the repeated first point this makes the 25 and 7 points expected below.
    EXPECT_EQ(borderEdges, 24u + 6u);

    ASSERT_TRUE(m.get(lines, eTinBoundaryOuter));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].numControlPoints(), 25u);
    ASSERT_TRUE(m.get(lines, eTinBoundaryHoles));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].numControlPoints(), 7u);
    // Asking for no border is a success that clears the hole left in lines by the previous call.
    EXPECT_TRUE(m.get(lines, eTinBoundaryNone));
    EXPECT_TRUE(lines.empty());
    std::vector<CGeoPolyline3d> other;
    // The value 7 is reached by a cast, and is accepted with as many lines as eTinBoundaryAll
    // gives.
    ASSERT_TRUE(m.get(lines, static_cast<_Tin_Boundary_Type>(7)));
    m.get(other, eTinBoundaryAll);
    EXPECT_EQ(lines.size(), other.size());
    CGeoPolyline3d outer;
    ASSERT_TRUE(m.get(outer));
    EXPECT_EQ(outer.numControlPoints(), 25u);

    CGeoMeshTinSolid3d closed(CGeoExtents3d(0, 0, 0, 1, 1, 1));
    // In a closed box each edge has its twin, so there is no border line to return and get reports
    // false.
    EXPECT_FALSE(closed.get(lines, eTinBoundaryAll));
}

// Brute force vertical projection: every face, nearest height to p.
bool bruteProjection(const std::vector<CGeoTriangleFace>& faces, const CGeoPoint3d& p, double& z)
{
    bool found = false;
    double best = 0.0;
    for (const CGeoTriangleFace& f : faces) {
        const CGeoPoint3d &a = f.A(), &b = f.B(), &c = f.C();
        // d is twice the signed plan area of the face. A vertical face, such as the side of a box,
        // has d = 0 and no single height over a plan point; skipping it also keeps the divisions
        // below away from zero.
        const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(d) < 1e-12)
            continue;
        // u and v are the weights of B and C in plan: inside the face neither is negative and
        // their sum is at most 1. The slack of 1e-9 keeps a point on a shared edge from falling
        // between both faces.
        const double u = ((p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y)) / d;
        const double v = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / d;
        if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9)
            continue;
        const double h = a.z + u * (b.z - a.z) + v * (c.z - a.z);
        // The height nearest to p.z wins, whether above or below. For a box from 0 to 10 and p.z =
        // 7, the top at distance 3 beats the bottom at distance 7; on a tie the face found first
        // stays.
        if (!found || std::fabs(h - p.z) < best) {
            found = true;
            best = std::fabs(h - p.z);
            z = h;
        }
    }
    return found;
}

TEST(TriangleMesh, VerticalProjectionMatchesBruteForce)
{
    // Near 3000000 neighbouring doubles lie about 4.7e-10 apart, so a projection that multiplies
    // raw coordinates would lose digits here that it keeps near the origin.
    const double x0 = 500000.0, y0 = 3000000.0;
    CGeoMeshTinSurface3d terrainMesh(terrain(40, 2.5, x0, y0), true);
    ASSERT_TRUE(terrainMesh.isValid());
    CGeoMeshTinSolid3d box(splitBox({x0, y0, 0}, {x0 + 30, y0 + 20, 10}, 4), true);
    ASSERT_TRUE(box.isValid());
    // The fixed seed repeats the same points on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(-10.0, 110.0), uz(-20.0, 20.0);
    for (const CGeoMeshTrangular3d* m : {static_cast<const CGeoMeshTrangular3d*>(&terrainMesh),
                                         static_cast<const CGeoMeshTrangular3d*>(&box)}) {
        int hits = 0, misses = 0;
        for (int i = 0; i < 2000; ++i) {
            const CGeoPoint3d p(x0 + ux(rng), y0 + ux(rng), uz(rng));
            double want = 0.0;
            CGeoPoint3d got;
            const bool hit = m->verticalProjection(p, got);
            ASSERT_EQ(hit, bruteProjection(m->faces(), p, want)) << p.x - x0 << " " << p.y - y0;
            if (hit) {
                ++hits;
                // The plan position has to come back exactly as given; only the height is
                // interpolated and needs a tolerance.
                EXPECT_EQ(got.x, p.x);
                EXPECT_EQ(got.y, p.y);
                EXPECT_NEAR(got.z, want, 1e-9);
            } else {
                ++misses;
            }
        }
        // Guards against a comparison that holds only because nearly all points hit or nearly all
        // miss. The box covers 30 * 20 = 600 of the 120 * 120 = 14400 sampled, so about 2000 / 24
        // = 83 hits are to be expected.
        EXPECT_GT(hits, 50);
        EXPECT_GT(misses, 50);
    }
    // Points on the far edges of a mesh's plan box, where a grid over that
    // box ends: the box below, at the origin and at survey coordinates.
    for (const CGeoPoint3d& o : {CGeoPoint3d(0, 0, 0), CGeoPoint3d(x0, y0, 1e3)}) {
        // Values such as 0.1 and 0.7 have no exact binary form, so rounding can push a point on
        // the far edge just past the last cell of a grid. The points below are the four corners
        // and one point on each far edge.
        const double lx = o.x + 0.1, ly = o.y + 0.2, hx = o.x + 0.7, hy = o.y + 0.9;
        const CGeoMeshTinSolid3d small(splitBox({lx, ly, o.z + 0.3}, {hx, hy, o.z + 0.6}, 1), true);
        ASSERT_TRUE(small.isValid());
        const double mx = o.x + 0.4, my = o.y + 0.5;
        for (const CGeoPoint3d& p :
             {CGeoPoint3d(hx, hy, o.z), CGeoPoint3d(hx, my, o.z), CGeoPoint3d(mx, hy, o.z),
              CGeoPoint3d(lx, hy, o.z), CGeoPoint3d(hx, ly, o.z), CGeoPoint3d(lx, ly, o.z)}) {
            double want = 0.0;
            CGeoPoint3d got;
            // Asserted first, so that a failure on the next line speaks of verticalProjection and
            // not of a badly chosen point.
            ASSERT_TRUE(bruteProjection(small.faces(), p, want));
            EXPECT_TRUE(small.verticalProjection(p, got)) << p.x - o.x << " " << p.y - o.y;
        }
    }
    // The point straight below on a horizontal face; a miss beside the mesh
    // is told apart from a hit at the origin.
    CGeoMeshTinSurface3d flat(
        std::vector<CGeoTriangle3d>{CGeoTriangle3d({-1, -1, 0}, {1, -1, 0}, {0, 1, 0})}, true);
    CGeoPoint3d out(7, 7, 7);
    EXPECT_TRUE(flat.verticalProjection(CGeoPoint3d(0, 0, 5), out));
    EXPECT_EQ(out.z, 0.0);
    EXPECT_FALSE(flat.verticalProjection(CGeoPoint3d(5, 5, 5), out));
    EXPECT_EQ(out.x, 0.0);
    EXPECT_EQ(out.z, 0.0); // untouched since the hit above
    // An invalid mesh answers nothing.
    CGeoMeshTrangular3d invalid;
    invalid.set(terrain(2), false);
    EXPECT_FALSE(invalid.verticalProjection(CGeoPoint3d(0.5, 0.5, 0), out));
}

TEST(TriangleMesh, PlaneCoverTriangleEnclosesTheExtents)
{
    CGeoMeshTrangular3d m;
    m.set(std::vector<CGeoTriangle3d>{CGeoTriangle3d({0, 0, 0}, {10, 0, 0}, {10, 10, 0})}, true);
    CGeoTriangle3d t;
    m.planeCoverTriangle(t, CGeoPlane::kXYPlane);
    EXPECT_NEAR((t.normal() - CGeoVector3d(0, 0, 1)).length(), 0.0, 1e-12);
    auto inside = [&t](double x, double y) {
        for (unsigned k = 0; k < 3; ++k) {
            const CGeoPoint3d& a = t[k];
            const CGeoPoint3d& b = t[(k + 1) % 3];
            // Negative means that the point lies to the right of the edge from a to b. The test
            // holds only for a counterclockwise triangle, hence the comparison of its normal with
            // (0, 0, 1) beforehand.
            if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0)
                return false;
        }
        return true;
    };
    // The mesh triangle fills only half of its extents, the square from 0 to 10. All four corners
    // of that square, moved out by 0.55, have to be covered, so the result needs a margin and may
    // not just touch the box.
    for (double x : {-0.55, 10.55})
        for (double y : {-0.55, 10.55})
            EXPECT_TRUE(inside(x, y)) << x << " " << y;
}

TEST(TinSurface, RuledStripBetweenTwoPolylines)
{
    const CGeoPolyline3d p(std::vector<CGeoPoint3d>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const CGeoPolyline3d q(std::vector<CGeoPoint3d>{{0, 1, 1}, {1, 1, 1}, {2, 1, 1}});
    CGeoMeshTinSurface3d s;
    s.fromBoundary(p, q);
    // Three points on each line give two strips, each split into two triangles. In the corner
    // checks below y tells the line, 0 on p and 1 on q, and x the position along it.
    ASSERT_EQ(s.numTriangles(), 4u);
    EXPECT_EQ(s.faces()[0].A().y, 1.0); // Q0
    EXPECT_EQ(s.faces()[0].B().x, 1.0); // P1
    EXPECT_EQ(s.faces()[3].C().x, 2.0); // P2
    EXPECT_EQ(s.faces()[3].B().y, 1.0); // Q2
    EXPECT_TRUE(s.isValid());
    CGeoMeshTinSurface3d unchanged;
    // Three points cannot be paired with four, so the surface is left alone. Two empty lines do
    // match in number but span no strip, and the count stays 0 as well.
    unchanged.fromBoundary(
        p, CGeoPolyline3d(std::vector<CGeoPoint3d>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
    EXPECT_EQ(unchanged.numTriangles(), 0u);
    unchanged.fromBoundary(CGeoPolyline3d(), CGeoPolyline3d());
    EXPECT_EQ(unchanged.numTriangles(), 0u);
}

TEST(TinSurface, AssignmentAcrossKindsAndConversion)
{
    CGeoMeshTinSurface3d closedSurface(splitBox({0, 0, 0}, {1, 1, 1}, 1), false);
    // The error is planted so that the assignment can show the solid reporting the result of its
    // own check instead of inheriting this one.
    closedSurface.setLastError(eMeshInvalidResult, L"三角网数据无效");
    CGeoMeshTinSolid3d solid;
    // The cast picks the assignment from a general triangle mesh, the path taken when the source
    // is known only by its base class.
    solid = static_cast<const CGeoMeshTrangular3d&>(closedSurface);
    EXPECT_TRUE(solid.isValid()); // the solid self-checks, and says so
    EXPECT_EQ(solid.getLastError(), eMeshSuccess);
    CGeoMeshTinSurface3d back;
    back = static_cast<const CGeoMeshTrangular3d&>(
        CGeoMeshTinSolid3d(splitBox({0, 0, 0}, {1, 1, 1}, 1), false));
    EXPECT_FALSE(back.isValid()); // no self-check for a surface

    CGeoMeshTinSolid3d converted;
    EXPECT_TRUE(closedSurface.convertSolid3d(converted));
    EXPECT_TRUE(converted.isValid());
    std::vector<CGeoTriangle3d> open = splitBox({0, 0, 0}, {1, 1, 1}, 1);
    open.pop_back();
    // converted still holds the good solid from above, so this also shows that a failed conversion
    // does not leave an earlier valid result standing.
    EXPECT_FALSE(CGeoMeshTinSurface3d(open, true).convertSolid3d(converted));
    EXPECT_FALSE(converted.isValid());
}

// Counts the calls and keeps their arguments. Its border is a fixed triangle that no terrain mesh
// here would yield, so a caller's result reveals whether it came through the engine.
class RecordingEngine : public CGeoMeshEngine {
public:
    bool borderLines(const CGeoTriangleTopology& topo, std::vector<CGeoPolyline3d>& lines) override
    {
        ++borderCalls;
        lastTriangles = topo.indexSize();
        lines = {
            CGeoPolyline3d(std::vector<CGeoPoint3d>{{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 0, 0}})};
        return true;
    }
    // Leaves both surfaces alone and keeps the sum of the distances: 1.5 + 2.0 = 3.5 is exact in
    // binary, so the test can compare without a tolerance.
    bool separate(CGeoMeshTinSurface3d&, const CGeoMeshTinSurface3d&, double d1, double d2) override
    {
        ++separateCalls;
        distances = d1 + d2;
        return true;
    }
    int borderCalls = 0;
    int separateCalls = 0;
    size_t lastTriangles = 0;
    double distances = 0.0;
};

TEST(TinSurface, EngineOperationsGoThroughTheInstalledEngine)
{
    RecordingEngine engine;
    setMeshEngine(&engine);
    CGeoMeshTinSurface3d a(terrain(3), true), b(terrain(2), true), invalid(terrain(2), false);
    CGeoPolyline3d outer;
    EXPECT_TRUE(a.get(outer));
    EXPECT_EQ(engine.borderCalls, 1);
    EXPECT_EQ(engine.lastTriangles, 18u);
    // These are the engine's three corners and the repeated first one; the grid's own rim of 3 x 3
    // cells would have 12 + 1 = 13 points.
    EXPECT_EQ(outer.numControlPoints(), 4u);
    EXPECT_TRUE(a.separate(b, 1.5, 2.0));
    EXPECT_EQ(engine.distances, 3.5);
    // An invalid partner is refused before the engine is asked, so the call count stays at 1.
    EXPECT_FALSE(a.separate(invalid, 1.0, 1.0));
    EXPECT_EQ(engine.separateCalls, 1);
    // A plain engine offers neither.
    CGeoMeshEngine plain;
    setMeshEngine(&plain);
    std::vector<CGeoPolyline3d> lines;
    std::vector<std::vector<CGeoPolyline3d>> groups;
    EXPECT_FALSE(a.getBorderLineByPts(lines, groups, {}));
    EXPECT_FALSE(a.separate(b, 1.0, 1.0));
    // Both engines are locals installed by address. Taking the pointer out here keeps later tests
    // from calling a destroyed object.
    setMeshEngine(nullptr);
}

TEST(TinSolid, CollisionAgainstBruteForce)
{
    CGeoMeshTinSolid3d a(splitBox({0, 0, 0}, {4, 4, 4}, 4), true);
    ASSERT_TRUE(a.isValid());
    EXPECT_TRUE(a.IsCollisionWith(a));
    struct Case {
        CGeoPoint3d lo, hi;
        bool meet;
    } cases[] = {
        {{2, 2, 2}, {6, 6, 6}, true},    // overlapping boxes
        {{14, 0, 0}, {18, 4, 4}, false}, // 10 apart
        {{4, 0, 0}, {8, 4, 4}, true},    // sharing a side
        {{1, 1, 1}, {3, 3, 3}, false},   // wholly inside, no face meets
        {{4.5, 0, 0}, {8, 4, 4}, false}, // a gap
        {{-1, 1, 1}, {5, 3, 3}, true},   // a bar through two sides
    };
    // Collision means that faces meet, not that space is shared: the box from 1 to 3 lies within
    // the one from 0 to 4 and still gives false. Each pair is asked in both orders, as the answer
    // may not depend on which solid is the caller.
    for (const Case& c : cases) {
        CGeoMeshTinSolid3d b(splitBox(c.lo, c.hi, 3), true);
        EXPECT_EQ(a.IsCollisionWith(b), c.meet) << c.lo.x << " " << c.hi.x;
        EXPECT_EQ(b.IsCollisionWith(a), c.meet);
    }
    // Two 12-face boxes that overlap do collide here (every pair of faces
    // whose boxes meet is tested, not only small ones).
    CGeoMeshTinSolid3d p(CGeoExtents3d(0, 0, 0, 2, 2, 2)), q(CGeoExtents3d(1, 1, 1, 3, 3, 3));
    EXPECT_TRUE(p.IsCollisionWith(q));
    CGeoMeshTinSolid3d empty;
    EXPECT_FALSE(p.IsCollisionWith(empty));
}

} // namespace
