// The engine's mesh editing through the kernel's meshes: digging along plan
// outlines (areas against CGAL's clip by the outline's prism), exploding
// into parts (against CGAL's connected components), raising around a
// vertex, amending borders, pressing one mesh under another and the
// crossing test. Every case also runs moved to survey coordinates.
#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline2d.h"
#include "CGeoTriangle3d.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "CQnMeshTrans.h"
#include "GeoPlanPredicates.h"
#include "MeshEditBridge.h"
#include "TopologyMerge.h"
#include "engine_bodies.h"

#include "CgalReference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace QmdTriMesh;
using bodies::Body;
using Vask::CGeoPoint2d;
using Vask::CGeoPoint3d;
using Vask::CGeoTriangle3d;

namespace {

using CgalReference::Mesh;

// Index 0 must stay the unmoved case: tests read s.x != 0 as "at survey coordinates", and the
// byte-comparison tests take index 1. Near 3.5e6 neighbouring doubles are about 4.7e-10 apart, so
// a moved point loses its last digits, and results are compared after taking the shift off again.
const CGeoPoint3d kShifts[] = {CGeoPoint3d(0, 0, 0), CGeoPoint3d(5e5, 3.5e6, 1e3)};

// An n x n grid over [x0, x0 + n h] x [y0, y0 + n h] with heights f(x, y)
// (in local coordinates), moved by s.
Body terrain(int n, double h, const std::function<double(double, double)>& f, const CGeoPoint3d& s,
             double x0 = 0.0, double y0 = 0.0)
{
    // The sheet is built flat and unmoved first. Its points then get their heights and the shift
    // in one pass, while the triangles keep their point numbers.
    Body b = bodies::sheet(x0, y0, x0 + n * h, y0 + n * h, 0.0, n);
    // The right-hand side is worked out in full before p is replaced, so f sees local coordinates.
    // Both shifts therefore carry the same shape, up to the rounding of the sums.
    for (CGeoPoint3d& p : b.points)
        p = CGeoPoint3d(p.x + s.x, p.y + s.y, f(p.x, p.y) + s.z);
    return b;
}

// Heights stay within 0.5 of zero, far inside the prism's range of -100 to 100. The surface is
// curved, so the four corners of a cell are in general not in one plane, and swapping a cell's
// diagonal changes the area slightly.
double hills(double x, double y) { return 0.3 * std::sin(0.7 * x) + 0.2 * std::cos(0.5 * y); }

Vask::CGeoMeshTinSurface3d surfaceOf(const Body& b)
{
    Vask::CGeoMeshTinSurface3d m;
    m.set(b.topology(), true);
    return m;
}

std::vector<CGeoTriangle3d> trianglesOf(const Vask::CGeoMeshTrangular3d& m)
{
    std::vector<CGeoTriangle3d> t;
    m.get(t);
    return t;
}

CGeoPoint3d local(const CGeoPoint3d& p, const CGeoPoint3d& s)
{
    return CGeoPoint3d(p.x - s.x, p.y - s.y, p.z - s.z);
}

double area(const std::vector<CGeoTriangle3d>& tris, const CGeoPoint3d& s)
{
    // Sums half the length of the cross product of two sides, so a triangle facing down counts the
    // same as one facing up, unlike in signedVolume. Corners (0,0,0), (1,0,0), (0,1,0) give 0.5.
    double a = 0;
    for (const CGeoTriangle3d& t : tris) {
        const CGeoPoint3d p = local(t.A(), s), q = local(t.B(), s), r = local(t.C(), s);
        const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
        const double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
        a += 0.5 * std::sqrt(std::pow(uy * vz - uz * vy, 2) + std::pow(uz * vx - ux * vz, 2) +
                             std::pow(ux * vy - uy * vx, 2));
    }
    return a;
}

Mesh toCgal(const Body& b, const CGeoPoint3d& s)
{
    // CGAL gets the mesh with the shift taken off, so its reference values are computed near the
    // origin for both shifts and can be used with rings in local coordinates.
    std::vector<CgalReference::Point> points;
    for (const CGeoPoint3d& p : b.points)
        points.push_back({p.x - s.x, p.y - s.y, p.z - s.z});
    std::vector<std::array<int, 3>> faces;
    for (const auto& t : b.tris)
        faces.push_back({t[0], t[1], t[2]});
    return Mesh::indexed(points, faces);
}

// The plan outline (counter-clockwise) extruded over z in [-100, 100]: a
// closed, outward prism.
Mesh prism(const std::vector<CGeoPoint2d>& ring)
{
    // Needs a counter-clockwise ring that does not repeat its first point. A clockwise ring would
    // turn all faces inward, and a repeated point would give a side face without area.
    Mesh m;
    std::vector<std::size_t> lo, hi;
    for (const CGeoPoint2d& p : ring) {
        lo.push_back(m.addVertex({p.x, p.y, -100}));
        hi.push_back(m.addVertex({p.x, p.y, 100}));
    }
    const size_t n = ring.size();
    // The floor runs the ring backwards so that it faces down, while the roof keeps the ring's
    // order and faces up. Together with the side faces this makes the whole prism face outward.
    m.addFace(std::vector<std::size_t>(lo.rbegin(), lo.rend()));
    m.addFace(hi);
    // j wraps to 0 after the last point and so closes the ring. For the ring edge (0,0) to (1,0)
    // the side runs (0,0,-100), (1,0,-100), (1,0,100), (0,0,100), whose normal points to -y, away
    // from a ring lying on its left.
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        m.addFace({lo[i], lo[j], hi[j], hi[i]});
    }
    // The caps have as many corners as the ring and the sides have four, while CGAL's clipping
    // works on triangle meshes.
    m.triangulateFaces();
    return m;
}

// The terrain's area inside the prism of the ring, by CGAL.
double cgalAreaInside(const Body& terrainBody, const CGeoPoint3d& s,
                      const std::vector<CGeoPoint2d>& ring)
{
    // The terrain is brought back to local coordinates because the ring is local too. The ring has
    // to be passed counter-clockwise, as prism needs it, even when the mesh under test was cut
    // with the reversed outline.
    Mesh t = toCgal(terrainBody, s);
    t.clip(prism(ring), false);
    return t.area();
}

std::vector<CGeoPoint2d> movedRing(const std::vector<CGeoPoint2d>& ring, const CGeoPoint3d& s,
                                   bool reverse)
{
    // The points are moved first and then turned round as a whole, so both directions hold
    // bit-identical coordinates and a difference between two cuts can only come from the order of
    // the points.
    std::vector<CGeoPoint2d> out;
    for (const CGeoPoint2d& p : ring)
        out.emplace_back(p.x + s.x, p.y + s.y);
    if (reverse)
        std::reverse(out.begin(), out.end());
    return out;
}

// Triangles as exact coordinate keys, for comparing results.
std::multiset<std::vector<double>> keys(const std::vector<CGeoTriangle3d>& tris)
{
    // A key holds the nine coordinates in stored order, so the same triangle starting at another
    // corner has another key. Equal multisets mean the same triangles, as often and with the same
    // first corner, in whatever order the mesh lists them.
    std::multiset<std::vector<double>> out;
    for (const CGeoTriangle3d& t : tris)
        out.insert(
            {t.A().x, t.A().y, t.A().z, t.B().x, t.B().y, t.B().z, t.C().x, t.C().y, t.C().z});
    return out;
}

// The rings are open, without a repeat of the first point, and counter-clockwise because
// cgalAreaInside hands them straight to prism. Tests that want the other direction reverse them
// through movedRing.
struct DigCase {
    const char* name;
    std::vector<CGeoPoint2d> ring; // counter-clockwise, local coordinates
};

// The list is built once and shared by reference. New cases belong at the end, since the test of
// two equal runs picks the L shape by its index 1.
const std::vector<DigCase>& digCases()
{
    static const std::vector<DigCase> cases = {
        {"square across cells", {{2.3, 2.7}, {11.6, 2.2}, {12.1, 10.9}, {3.1, 11.4}}},
        {"L shape", {{1.5, 1.5}, {14.2, 1.5}, {14.2, 6.3}, {7.7, 6.3}, {7.7, 15.1}, {1.5, 15.1}}},
        {"through vertices", {{4, 4}, {12, 4}, {12, 12}, {4, 12}}},
        {"inside one cell", {{5.2, 5.2}, {5.8, 5.3}, {5.4, 5.7}}},
        {"crossing the border", {{-3.3, 6.1}, {9.2, -2.4}, {25.5, 8.8}, {8.6, 22.7}}},
        {"wavy with many vertices",
         [] {
             // The radius swings between 4.25 and 5.75 in seven waves around (8, 8), so the ring
             // stays inside the 16 x 16 terrain. Neighbouring points are about 0.09 to 0.15 apart,
             // which puts several outline points into many of the unit cells.
             std::vector<CGeoPoint2d> ring;
             for (int i = 0; i < 300; ++i) {
                 const double a = 2 * M_PI * i / 300, r = 5 * (1 + 0.15 * std::sin(7 * a));
                 ring.emplace_back(8 + r * std::cos(a), 8 + r * std::sin(a));
             }
             return ring;
         }()},
    };
    return cases;
}

} // namespace

// Checks each cut in independent ways: the two parts add up to the whole, the inner area equals
// CGAL's, no triangle is in both parts, and the inner triangles lie within the ring. The sum alone
// would not notice a cut along the wrong line.
TEST(EngineMeshDig, InnerAndOuterSplitTheMeshAsCgalClipsItByThePrism)
{
    for (const CGeoPoint3d& s : kShifts)
        for (const DigCase& c : digCases()) {
            SCOPED_TRACE(std::string(c.name) + (s.x != 0 ? " at survey coordinates" : ""));
            const Body body = terrain(16, 1.0, hills, s);
            const Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
            // The plan area is 256 and the slopes are gentle, so the total is a little above that
            // and a tolerance of 1e-9 of it is about 2.6e-7.
            const double total = area(trianglesOf(mesh), s);
            std::vector<CGeoTriangle3d> firstInner;
            // The forward run must come first: its inner triangles are kept in firstInner and the
            // reversed run is compared with them.
            for (bool reverse : {false, true}) {
                Vask::CGeoMeshTinSurface3d inner, outer;
                ASSERT_TRUE(
                    mesh.dig(Vask::CGeoPolyline2d(movedRing(c.ring, s, reverse)), inner, outer));
                const std::vector<CGeoTriangle3d> in = trianglesOf(inner), out = trianglesOf(outer);
                const double ai = area(in, s), ao = area(out, s);
                EXPECT_NEAR(ai + ao, total, 1e-9 * total);
                // The reference uses c.ring as it stands for both directions, because the prism
                // has to face outward. Only the mesh under test sees the reversed outline.
                EXPECT_NEAR(ai, cgalAreaInside(body, s, c.ring), 1e-9 * total);
                // No triangle is in both parts, and each lies on its side.
                const auto ki = keys(in), ko = keys(out);
                for (const auto& k : ki)
                    EXPECT_EQ(ko.count(k), 0u);
                // pointInPolygon2d takes 3d points, so the ring is lifted to height 0. It stays in
                // local coordinates, and the centroids below have the shift taken off to match.
                std::vector<CGeoPoint3d> ring;
                for (const CGeoPoint2d& p : c.ring)
                    ring.emplace_back(p.x, p.y, 0);
                // One centroid can stand for a whole triangle because the cut runs along triangle
                // edges. A triangle still straddling the outline with its centroid inside would
                // pass here, but it would spoil the area compared with CGAL's.
                for (const CGeoTriangle3d& t : in) {
                    const double cx = (t.A().x + t.B().x + t.C().x) / 3 - s.x;
                    const double cy = (t.A().y + t.B().y + t.C().y) / 3 - s.y;
                    EXPECT_EQ(pointInPolygon2d(ring, cx, cy, 1e-9), 1);
                }
                // Either way round the outline gives the same cut.
                if (!reverse)
                    firstInner = in;
                else
                    EXPECT_EQ(keys(firstInner), ki);
            }
        }
}

TEST(EngineMeshDig, HolesGoToTheOuterPartAndBothWaysOfLayingInAgree)
{
    // The hole lies wholly inside this outline. The expected area relies on that, as it simply
    // takes the hole's area from the outline's.
    const std::vector<CGeoPoint2d> ring = {{1.3, 1.6}, {14.4, 1.2}, {14.8, 14.1}, {1.1, 13.7}};
    const std::vector<CGeoPoint2d> hole = {{5.2, 5.4}, {9.7, 5.1}, {9.9, 9.6}, {5.3, 9.8}};
    // Wholly outside the outline: it changes nothing.
    const std::vector<CGeoPoint2d> away = {{30, 30}, {31, 30}, {31, 31}, {30, 31}};
    for (const CGeoPoint3d& s : kShifts) {
        SCOPED_TRACE(s.x != 0 ? "at survey coordinates" : "near the origin");
        const Body body = terrain(16, 1.0, hills, s);
        const Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
        const double total = area(trianglesOf(mesh), s);
        // The ring called away is left out of the sum: it touches neither the terrain nor the
        // outline, so passing it to dig must not change the result.
        const double expected = cgalAreaInside(body, s, ring) - cgalAreaInside(body, s, hole);
        // One expected area serves both ways of cutting, dig and digEx, and only the tolerance
        // differs between them.
        for (bool embed : {false, true}) {
            SCOPED_TRACE(embed ? "constraint insertion" : "tracing");
            Vask::CGeoMeshTinSurface3d inner, outer;
            // The hole goes in clockwise and the far ring counter-clockwise, so the result must
            // not hang on the direction of a hole ring.
            const std::vector<Vask::CGeoPolyline2d> holes = {
                Vask::CGeoPolyline2d(movedRing(hole, s, true)),
                Vask::CGeoPolyline2d(movedRing(away, s, false))};
            const Vask::CGeoPolyline2d outline(movedRing(ring, s, false));
            ASSERT_TRUE(embed ? mesh.digEx(outline, holes, inner, outer)
                              : mesh.dig(outline, holes, inner, outer));
            const double ai = area(trianglesOf(inner), s), ao = area(trianglesOf(outer), s);
            // Inserting the draped outline lets the triangulation change
            // around the new points, which bends the surface a little.
            const double reach = embed ? 1e-5 : 1e-9;
            // With a total a little over 256 the allowed difference is about 2.6e-7 for tracing
            // and about 2.6e-3 for constraint insertion.
            EXPECT_NEAR(ai + ao, total, reach * total);
            EXPECT_NEAR(ai, expected, reach * total);
        }
    }
}

TEST(EngineMeshDig, HoleRingsGivenIn3dCutByTheirPlanPositions)
{
    // Rings from a section drawn in space: heights far off the terrain and
    // varying along the ring, one ring closed by repeating its first point.
    const std::vector<CGeoPoint2d> ring = {{1.3, 1.6}, {14.4, 1.2}, {14.8, 14.1}, {1.1, 13.7}};
    const std::vector<CGeoPoint2d> hole = {{5.2, 5.4}, {9.7, 5.1}, {9.9, 9.6}, {5.3, 9.8}};
    const std::vector<CGeoPoint2d> notch = {{10.6, 10.4}, {12.9, 10.8}, {11.7, 12.6}};
    for (const CGeoPoint3d& s : kShifts) {
        SCOPED_TRACE(s.x != 0 ? "at survey coordinates" : "near the origin");
        const Body body = terrain(16, 1.0, hills, s);
        const Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
        const double total = area(trianglesOf(mesh), s);
        // Both rings can be subtracted one after the other because they lie inside the outline and
        // apart from each other: the hole ends at x = 9.9 and the notch begins at x = 10.6.
        const double expected = cgalAreaInside(body, s, ring) - cgalAreaInside(body, s, hole) -
                                cgalAreaInside(body, s, notch);
        std::vector<Vask::CGeoPolyline2d> flat;
        std::vector<Vask::CGeoPolyline3d> lifted;
        for (const auto* r : {&hole, &notch}) {
            // Comparing the address tells which ring is in hand. Only the hole is turned round, so
            // the two rings reach the mesh in opposite directions.
            const std::vector<CGeoPoint2d> moved = movedRing(*r, s, r == &hole);
            flat.emplace_back(moved);
            std::vector<CGeoPoint3d> pts;
            // The height is 40 plus three times the local x: a hole corner at x = 5.2 lies at
            // 55.6, while the terrain stays within 0.5 of zero. A cut that used the ring's heights
            // would miss the surface.
            for (const CGeoPoint2d& p : moved)
                pts.emplace_back(p.x, p.y, s.z + 40.0 + 3.0 * (p.x - s.x));
            // Only the notch is closed by its first point, after its plan twin has been stored in
            // flat, so the open and the closed form of a ring must both give the plan result.
            if (r == &notch)
                pts.push_back(pts.front());
            lifted.emplace_back(pts);
        }
        const Vask::CGeoPolyline2d outline(movedRing(ring, s, false));
        for (bool embed : {false, true}) {
            SCOPED_TRACE(embed ? "constraint insertion" : "tracing");
            // The same cut is made with the lifted rings and with their plan twins, so that the
            // two can be compared directly as well as with CGAL.
            Vask::CGeoMeshTinSurface3d inner, outer, inner2d, outer2d;
            ASSERT_TRUE(embed ? mesh.digEx(outline, lifted, inner, outer)
                              : mesh.dig(outline, lifted, inner, outer));
            ASSERT_TRUE(embed ? mesh.digEx(outline, flat, inner2d, outer2d)
                              : mesh.dig(outline, flat, inner2d, outer2d));
            const double ai = area(trianglesOf(inner), s), ao = area(trianglesOf(outer), s);
            const double reach = embed ? 1e-5 : 1e-9;
            EXPECT_NEAR(ai + ao, total, reach * total);
            EXPECT_NEAR(ai, expected, reach * total);
            // The same cut as with the rings in plan, up to the last digits
            // of the points laid in; every inner triangle lies inside the
            // outline and outside both rings.
            EXPECT_EQ(trianglesOf(inner).size(), trianglesOf(inner2d).size());
            EXPECT_EQ(trianglesOf(outer).size(), trianglesOf(outer2d).size());
            // This is tighter than the check against CGAL when constraints are inserted: both cuts
            // bend the surface in the same way, so they have to agree to 1e-9 even where each is
            // up to 1e-5 off the original.
            EXPECT_NEAR(ai, area(trianglesOf(inner2d), s), 1e-9 * total);
            auto plan = [](const std::vector<CGeoPoint2d>& r) {
                std::vector<CGeoPoint3d> out;
                for (const CGeoPoint2d& p : r)
                    out.emplace_back(p.x, p.y, 0);
                return out;
            };
            // The centroid must be inside the outline, but for the hole and the notch anything
            // other than inside is accepted.
            for (const CGeoTriangle3d& t : trianglesOf(inner)) {
                const double cx = (t.A().x + t.B().x + t.C().x) / 3 - s.x;
                const double cy = (t.A().y + t.B().y + t.C().y) / 3 - s.y;
                EXPECT_EQ(pointInPolygon2d(plan(ring), cx, cy, 1e-9), 1);
                EXPECT_NE(pointInPolygon2d(plan(hole), cx, cy, 1e-9), 1);
                EXPECT_NE(pointInPolygon2d(plan(notch), cx, cy, 1e-9), 1);
            }
        }
    }
    // A mesh that is not valid: false, both parts emptied.
    const Vask::CGeoMeshTinSurface3d invalid(
        trianglesOf(surfaceOf(terrain(4, 1.0, hills, kShifts[0]))), false);
    // Both results start out filled, so finding them empty afterwards shows that the refused call
    // cleared them and did not just leave them alone.
    Vask::CGeoMeshTinSurface3d inner = surfaceOf(terrain(2, 1.0, hills, kShifts[0])), outer = inner;
    // The empty list is spelled out with its type because digEx takes holes both as 2d and as 3d
    // polylines, and this picks the 3d form.
    EXPECT_FALSE(invalid.digEx(Vask::CGeoPolyline2d(ring), std::vector<Vask::CGeoPolyline3d>(),
                               inner, outer));
    EXPECT_TRUE(trianglesOf(inner).empty());
    EXPECT_TRUE(trianglesOf(outer).empty());
}

TEST(EngineMeshDig, AnOutlineThatCannotBeLaidInIsAFailureWithEmptyResults)
{
    const Body body = terrain(6, 1.0, hills, CGeoPoint3d(0, 0, 0));
    const Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
    // Both outputs begin as copies of the full mesh, so the emptiness asked for below can only
    // come from the failed call.
    Vask::CGeoMeshTinSurface3d inner = mesh, outer = mesh;
    EXPECT_FALSE(
        mesh.dig(Vask::CGeoPolyline2d(std::vector<CGeoPoint2d>{{1, 1}, {3, 3}}), inner, outer));
    EXPECT_TRUE(trianglesOf(inner).empty());
    EXPECT_TRUE(trianglesOf(outer).empty());
    // In the engine: false and the store untouched.
    CQnMeshData store;
    body.load(store);
    const size_t before = store.triangles().size();
    // The engine works on the store itself and has no separate results to empty. Its refusal is
    // therefore judged by the number of triangles staying the same.
    CQnMeshTrans trans(&store);
    EXPECT_FALSE(trans.dig({CGeoPoint3d(1, 1, 0), CGeoPoint3d(2, 1, 0)}, 0));
    EXPECT_EQ(store.triangles().size(), before);
    // An outline away from the mesh: nothing inside, everything outside.
    Vask::CGeoMeshTinSurface3d in2, out2;
    // The outline starts at 20 while the mesh ends at 6. This is a successful cut with an empty
    // inside, to be told apart from the two-point outline above, which is a failure.
    ASSERT_TRUE(mesh.dig(
        Vask::CGeoPolyline2d(std::vector<CGeoPoint2d>{{20, 20}, {21, 20}, {21, 21}, {20, 21}}), in2,
        out2));
    EXPECT_TRUE(trianglesOf(in2).empty());
    EXPECT_EQ(trianglesOf(out2).size(), body.tris.size());
}

TEST(EngineMeshDig, TwoRunsGiveTheSameBytes)
{
    const CGeoPoint3d s = kShifts[1];
    const Body body = terrain(16, 1.0, hills, s);
    const Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
    const Vask::CGeoPolyline2d outline(movedRing(digCases()[1].ring, s, false));
    // The runs are kept in the order the mesh gives its triangles. The comparison by position
    // below therefore also requires the same order, which the multiset of keys alone would not.
    std::vector<CGeoTriangle3d> runs[2];
    for (auto& run : runs) {
        Vask::CGeoMeshTinSurface3d inner, outer;
        ASSERT_TRUE(mesh.dig(outline, inner, outer));
        run = trianglesOf(inner);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // The byte comparison covers the first corner of each triangle and would tell 0.0 from -0.0,
    // which == does not. The other two corners are compared by value through the keys.
    for (size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(std::memcmp(&runs[0][i].A(), &runs[1][i].A(), sizeof(CGeoPoint3d)), 0);
    EXPECT_EQ(keys(runs[0]), keys(runs[1]));
}

namespace {

// Works on its own copy. Swapping the last two corners flips each triangle's normal and leaves its
// first corner in place, so a closed body's signed volume changes sign: the box from 3 to 6 gives
// -27 in place of 27.
Body reversed(Body b)
{
    for (auto& t : b.tris)
        std::swap(t[1], t[2]);
    return b;
}

using bodies::joined;

double signedVolume(const std::vector<CGeoTriangle3d>& tris, const CGeoPoint3d& s)
{
    // Adds a · (b x c) per triangle, six times the signed volume of the tetrahedron it forms with
    // the origin. An outward closed body comes out positive wherever it stands, but an open
    // sheet's value depends on the origin, so the shift must be removed first.
    double v = 0;
    for (const CGeoTriangle3d& t : tris) {
        const CGeoPoint3d a = local(t.A(), s), b = local(t.B(), s), c = local(t.C(), s);
        v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
             a.z * (b.x * c.y - b.y * c.x);
    }
    return v / 6;
}

} // namespace

TEST(EngineMeshExplode, PartsAndVolumesMatchCgalComponentsWithCavitiesInTheirShells)
{
    using bodies::box;
    for (const CGeoPoint3d& s : kShifts) {
        SCOPED_TRACE(s.x != 0 ? "at survey coordinates" : "near the origin");
        // An outward box holding an inward box, a second outward sphere, a
        // flat open sheet through the origin's plane, an inward box that no
        // shell holds, and a sheet facing down.
        const std::vector<Body> pieces = {
            box(0, 0, 0, 10, 10, 10),
            reversed(box(3, 3, 3, 6, 6, 6)),
            bodies::icosphere(CGeoPoint3d(30, 5, 5), 4, 2),
            bodies::sheet(-20, -20, -12, -12, 0, 4),
            reversed(box(50, 0, 0, 52, 2, 2)),
            reversed(bodies::sheet(-30, 20, -25, 25, 3, 3)),
        };
        // The pieces are joined before they are moved, so one shift applies to the whole
        // arrangement and the distances between the pieces stay the same up to rounding.
        const Body all = joined(pieces).moved(s.x, s.y, s.z);
        const std::vector<double> componentVolumes = toCgal(all, s).componentVolumes();
        const std::size_t components = componentVolumes.size();
        // The pieces do not touch, so CGAL must find as many components as there are pieces. The
        // expected number of parts below builds on this count.
        ASSERT_EQ(components, pieces.size());
        // CGAL's volume of each closed component, by its face count.
        std::multiset<long> cgalVolumes;
        // Volumes become whole millionths so that multisets can compare them exactly. The largest,
        // 1000, becomes 1e9 and still fits a 32-bit long. The sheet facing down at height 3 with
        // area 25 gives -25.
        for (double v : componentVolumes)
            cgalVolumes.insert(std::lround(v * 1e6));
        std::vector<Vask::CGeoMeshTinSolid3d> parts;
        ASSERT_TRUE(surfaceOf(all).explode(parts));
        // The cavity joins the box holding it; nothing else is lost.
        ASSERT_EQ(parts.size(), components - 1);
        size_t count = 0;
        std::multiset<long> ours;
        bool cavityFound = false;
        for (const auto& p : parts) {
            const std::vector<CGeoTriangle3d> tris = trianglesOf(p);
            count += tris.size();
            const double v = signedVolume(tris, s);
            ours.insert(std::lround(v * 1e6));
            // Looks for the box and its cavity as one part of 1000 - 27 = 973. With the two kept
            // apart, 1000 and -27 would turn up as separate volumes.
            if (std::fabs(v - (1000.0 - 27.0)) < 1e-6)
                cavityFound = true;
        }
        EXPECT_EQ(count, all.tris.size());
        EXPECT_TRUE(cavityFound);
        // The box with its cavity stands for two of CGAL's components.
        std::multiset<long> expected = cgalVolumes;
        // Erasing through find removes one entry, where erasing by value would remove all equal
        // ones. The box and the cavity go out one by one and their joint volume goes in.
        expected.erase(expected.find(std::lround(1000.0 * 1e6)));
        expected.erase(expected.find(std::lround(-27.0 * 1e6)));
        expected.insert(std::lround(973.0 * 1e6));
        // Open sheets have no volume of their own: compared about the same
        // origin they agree as well.
        EXPECT_EQ(ours, expected);
    }
}

// The parts found from the indexed faces are the parts of the store,
// byte for byte; where only the store can decide (merging near points,
// dropping or refusing faces, ordering equal centroids) the indexed walk
// declines and leaves its output alone.
TEST(EngineMeshExplode, TheIndexedWalkGivesTheStoresPartsOrDeclines)
{
    using bodies::box;
    const double r = Vask::CGeoContext::gTol.equalPoint();
    // The two boxes have just the point (1, 1, 1) in common and no edge.
    Body corners = joined({box(0, 0, 0, 1, 1, 1), box(1, 1, 1, 2, 2, 2)});
    // Every face with corners of its own: equal points are one vertex.
    Body unshared;
    // The loop holds on to the temporary sphere's triangles, but its points have no name to be
    // reached by, so the body is built again inside. Face k gets the numbers 3k, 3k + 1 and 3k +
    // 2, and no two faces share a number.
    for (const auto& t : bodies::icosphere(CGeoPoint3d(0, 0, 0), 2, 1).tris) {
        const Body ico = bodies::icosphere(CGeoPoint3d(0, 0, 0), 2, 1);
        const int base = static_cast<int>(unshared.points.size());
        for (int i = 0; i < 3; ++i)
            unshared.points.push_back(ico.points[t[i]]);
        unshared.tris.push_back({base, base + 1, base + 2});
    }
    Body degenerate = bodies::sheet(0, 0, 3, 3, 1, 3);
    // The first added face uses point 0 twice and so has no area. The second names point 999, far
    // beyond the sheet's few points, so it must be caught before the number is used to look up a
    // point.
    degenerate.tris.push_back({0, 0, 1});
    degenerate.tris.push_back({0, 1, 999});
    Body nearPoints = bodies::sheet(0, 0, 3, 3, 1, 3);
    // The extra point lies half the merge radius from point 5 and a face uses it. The store can
    // take the two for one vertex, a decision the indexed walk leaves to it by declining.
    nearPoints.points.push_back(CGeoPoint3d(nearPoints.points[5].x + r / 2, nearPoints.points[5].y,
                                            nearPoints.points[5].z));
    nearPoints.tris.push_back({static_cast<int>(nearPoints.points.size()) - 1, 6, 9});
    Body thirdFace = bodies::sheet(0, 0, 3, 3, 1, 3);
    thirdFace.points.emplace_back(0.5, 0.5, 5);
    thirdFace.tris.push_back({thirdFace.tris[0][0], thirdFace.tris[0][1],
                              static_cast<int>(thirdFace.points.size()) - 1});
    Body repeated = bodies::sheet(0, 0, 3, 3, 1, 3);
    repeated.tris.push_back(repeated.tris[4]);
    Body reversedTwin = bodies::sheet(0, 0, 3, 3, 1, 3);
    reversedTwin.tris.push_back(
        {reversedTwin.tris[4][0], reversedTwin.tris[4][2], reversedTwin.tris[4][1]});
    // A wall in the plane x = c, ny x nz cells about the origin's axes:
    // every centroid shares its x, and each column of cells its y.
    auto wall = [](double c, int ny, int nz) {
        // The sheet lies at height c, and (x, y, z) becoming (z, x, y) stands it up at x = c, with
        // y from -1 to 1 and z from -3 to 3. This cyclic exchange is a rotation, so the faces keep
        // their orientation.
        Body b = bodies::sheet(-1, -3, 1, 3, c, ny, nz);
        for (CGeoPoint3d& p : b.points)
            p = CGeoPoint3d(p.z, p.x, p.y);
        return b;
    };
    // The flag indexed says whether the indexed walk has to answer. Where it is false, the test
    // asks for a refusal and for untouched output, not for any parts.
    const struct {
        const char* name;
        Body body;
        bool indexed;
    } cases[] = {
        {"large parts whose centroids share x, or x and y, across both signs",
         joined({bodies::sheet(-2, -2, 2, 2, 0.5, 12), wall(-0.25, 2, 300), wall(7, 3, 150)}),
         true},
        {"shells, cavities and sheets",
         joined({box(0, 0, 0, 10, 10, 10), reversed(box(3, 3, 3, 6, 6, 6)),
                 bodies::icosphere(CGeoPoint3d(30, 5, 5), 4, 2),
                 bodies::sheet(-20, -20, -12, -12, 0, 4), reversed(box(50, 0, 0, 52, 2, 2)),
                 reversed(bodies::sheet(-30, 20, -25, 25, 3, 3)),
                 reversed(box(70, 0, 0, 80, 10, 10)), box(72, 2, 2, 74, 4, 4)}),
         true},
        {"boxes touching at a corner", corners, true},
        {"faces with corners of their own", unshared, true},
        {"degenerate and misnumbered faces", degenerate, true},
        {"two points within the merge radius", nearPoints, false},
        {"a third face on an edge", thirdFace, false},
        {"a repeated face", repeated, false},
        {"a face and its reverse", reversedTwin, false},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (s.x != 0 ? " at survey coordinates" : ""));
            const Body body = c.body.moved(s.x, s.y, s.z);
            CQnMeshData store;
            // The store gets the moved body with the shift taken off again, not c.body itself.
            // Moving there and back can change the last digits, and explodeIndexed, given s,
            // starts from the moved points, so only this way do both sides begin with the same
            // numbers.
            body.moved(-s.x, -s.y, -s.z).load(store);
            std::vector<std::unique_ptr<CQnMeshData>> stores;
            CQnMeshTrans(&store).explode(stores);
            std::vector<std::vector<CGeoPoint3d>> expected;
            // Each store part is written out as three points per triangle, in stored order and
            // with the shift added back, to form the reference for the byte comparison.
            for (const auto& part : stores) {
                expected.emplace_back();
                for (const MeshTriangle* t : part->triangles())
                    for (const MeshVertex* v : t->v)
                        expected.back().emplace_back(v->x + s.x, v->y + s.y, v->z + s.z);
            }
            // The output starts with a recognisable entry, 7. A refusal has to leave exactly that
            // behind, while a success has to replace it, since the number of parts is compared
            // with the store's.
            std::vector<std::vector<uint32_t>> parts = {{7}};
            const Vask::CGeoTriangleTopology topo = body.topology();
            const bool indexed = explodeIndexed(topo, s, r, parts);
            ASSERT_EQ(indexed, c.indexed);
            // The same faces as flat triples give the same answer (every
            // list of these bodies has three entries).
            std::vector<std::array<int32_t, 3>> triples;
            // Reads three entries from each list without a check, so a body whose lists are
            // shorter cannot be added to the cases as they are.
            for (const std::vector<int>& l : topo.indexs())
                triples.push_back({l[0], l[1], l[2]});
            std::vector<std::vector<uint32_t>> flatParts = {{7}};
            EXPECT_EQ(explodeIndexed(topo.points(), triples, s, r, flatParts), indexed);
            EXPECT_EQ(flatParts, parts);
            if (!indexed) {
                EXPECT_EQ(parts, std::vector<std::vector<uint32_t>>{{7}});
                // There are no parts to compare after a refusal. The store's own result has been
                // worked out but plays no role for these cases.
                continue;
            }
            ASSERT_EQ(parts.size(), expected.size());
            for (size_t p = 0; p < parts.size(); ++p) {
                // A part from the indexed walk is a list of face numbers, while the reference
                // holds three points per face.
                ASSERT_EQ(parts[p].size() * 3, expected[p].size());
                for (size_t k = 0; k < parts[p].size(); ++k) {
                    CGeoPoint3d got[3];
                    for (int i = 0; i < 3; ++i) {
                        // The corner goes through the same subtraction and addition of s as the
                        // store's points did. Reading the body's point directly could differ in
                        // the last bit and fail the comparison without any fault in the walk.
                        const CGeoPoint3d q = local(
                            body.points[static_cast<size_t>(topo.indexs()[parts[p][k]][i])], s);
                        got[i] = CGeoPoint3d(q.x + s.x, q.y + s.y, q.z + s.z);
                    }
                    EXPECT_EQ(std::memcmp(got, &expected[p][3 * k], sizeof got), 0)
                        << "part " << p << " triangle " << k;
                }
            }
        }
}

// The kernel's mesh reaches the indexed walk as flat triples: the points
// and triples must be those its topology holds after merging, byte for
// byte, whatever the merge has to do.
TEST(EngineMeshExplode, FlatTriplesOfUnsharedFacesAreTheMergedTopology)
{
    using bodies::box;
    const double r = Vask::CGeoContext::gTol.equalPoint();
    auto facesOf = [](const Body& b) {
        std::vector<Vask::CGeoTriangleFace> faces;
        // Each face carries copies of its corner coordinates and no point numbers, so finding out
        // which corners are the same is left wholly to the merge.
        for (const auto& t : b.tris)
            faces.emplace_back(b.points[t[0]], b.points[t[1]], b.points[t[2]]);
        return faces;
    };
    const Body sheet = bodies::sheet(0, 0, 3, 3, 1, 3);
    std::vector<Vask::CGeoTriangleFace> near = facesOf(sheet);
    // A corner within the merge radius of another, a face that collapses
    // to an edge under the merge, a repeated face and its reverse.
    const CGeoPoint3d p5 = sheet.points[5];
    near.emplace_back(CGeoPoint3d(p5.x + r / 3, p5.y, p5.z), sheet.points[6], sheet.points[9]);
    // Its first two corners are a quarter of the merge radius apart. Once they become one point
    // the face has two different corners left and is dropped.
    near.emplace_back(p5, CGeoPoint3d(p5.x, p5.y + r / 4, p5.z), sheet.points[9]);
    // The sheet's faces come first in the list, so index 4 is still one of them after the
    // additions above.
    near.push_back(near[4]);
    near.emplace_back(near[4][0], near[4][2], near[4][1]);
    const struct {
        const char* name;
        std::vector<Vask::CGeoTriangleFace> faces;
    } cases[] = {
        {"shells and a sheet",
         facesOf(joined({box(0, 0, 0, 10, 10, 10), reversed(box(3, 3, 3, 6, 6, 6)),
                         bodies::sheet(-20, -20, -12, -12, 0, 4)}))},
        {"near corners, collapsed and repeated faces", near},
        {"no faces", {}},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (s.x != 0 ? " at survey coordinates" : ""));
            // The cases are shared by both shifts, so a copy is moved. Moving the originals would
            // add the second shift on top of the first.
            std::vector<Vask::CGeoTriangleFace> faces = c.faces;
            for (Vask::CGeoTriangleFace& f : faces)
                f = Vask::CGeoTriangleFace(CGeoPoint3d(f[0].x + s.x, f[0].y + s.y, f[0].z + s.z),
                                           CGeoPoint3d(f[1].x + s.x, f[1].y + s.y, f[1].z + s.z),
                                           CGeoPoint3d(f[2].x + s.x, f[2].y + s.y, f[2].z + s.z));
            Vask::CGeoTriangleTopology topo;
            topo.set(faces);
            // The reference is the topology merged with the same radius r. Another radius could
            // join other corners and change both the points and their numbers.
            topo.DuplicateRemoval(r);
            // Both outputs start with a leftover entry. They must be replaced and not added to,
            // which shows most plainly in the case without faces, where they have to end up empty.
            std::vector<CGeoPoint3d> points = {CGeoPoint3d(1, 2, 3)};
            std::vector<std::array<int32_t, 3>> triples = {{1, 2, 3}};
            ASSERT_TRUE(Vask::mergedFaceTriples(faces, r, points, triples));
            ASSERT_EQ(points.size(), topo.points().size());
            // An empty vector may return a null pointer from data(), and memcmp must not be given
            // one even for zero bytes.
            if (!points.empty()) {
                EXPECT_EQ(std::memcmp(points.data(), topo.points().data(),
                                      points.size() * sizeof(CGeoPoint3d)),
                          0);
            }
            std::vector<std::vector<int>> lists;
            for (const auto& t : triples)
                lists.push_back({t[0], t[1], t[2]});
            EXPECT_EQ(lists, topo.indexs());
            // Searching backwards from position 0 can only match at the start, so this asks
            // whether the name begins with "near".
            if (std::string(c.name).rfind("near", 0) == 0) {
                // The near corner merged, the collapsed face and the repeat
                // went, the reverse stayed.
                EXPECT_EQ(points.size(), sheet.points.size());
                // Four faces were added to the sheet: the one with the near corner and the
                // reversed one stay, the collapsed one and the repeat go, which leaves two more
                // than the sheet has.
                EXPECT_EQ(triples.size(), sheet.tris.size() + 2);
            }
        }
}

TEST(EngineMeshExplode, AStripOfManyTrianglesIsWalkedWithoutDeepCalls)
{
    // 400 000 triangles in one strip: a recursive walk would run deep.
    Body strip;
    const int n = 200000;
    // Column i adds point 2i on the lower side and 2i + 1 on the upper one, so the strip needs n +
    // 1 columns for its n cells.
    for (int i = 0; i <= n; ++i) {
        strip.points.emplace_back(i * 0.01, 0, 0);
        strip.points.emplace_back(i * 0.01, 0.01, 0);
    }
    for (int i = 0; i < n; ++i) {
        // The cell's two triangles share the diagonal from 2i to 2i + 3, and the edge from 2i + 2
        // to 2i + 3 leads on to the next cell. Each triangle has at most two neighbours, so the
        // walk has a single chain of 400 000 steps to follow.
        strip.tris.push_back({2 * i, 2 * i + 2, 2 * i + 3});
        strip.tris.push_back({2 * i, 2 * i + 3, 2 * i + 1});
    }
    CQnMeshData store;
    strip.load(store);
    std::vector<std::unique_ptr<CQnMeshData>> parts;
    CQnMeshTrans(&store).explode(parts);
    // One part with all triangles shows that the walk reached the far end. Had it stopped early,
    // the rest would have formed further parts or been lost.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->triangles().size(), strip.tris.size());
}

TEST(EngineMeshMoveVertex, FallOffFollowsTheModeOverThePlanRadius)
{
    // Flat grid of unit cells, centre vertex (8, 8), radius 5, dz 2.
    struct Probe {
        // An offset from the centre vertex in plan, and the height expected there for each mode,
        // with the mode used as the index.
        double dx, dy;
        double z[4]; // modes 0, 1, 2, 3
    };
    // Mode 2 falls off as 2 exp(-d² / 50) for radius 5: d = 1 gives the exponent -0.02, d = 3
    // gives -0.18 and d² = 8 gives -0.16.
    const double g1 = 2 * std::exp(-0.02), g3 = 2 * std::exp(-0.18), g8 = 2 * std::exp(-0.16);
    // At distance 3, mode 0 gives 2 (1 - 3/5) = 0.8 and mode 1 gives 2 (1 - 9/25) = 1.28. At
    // distance 5, as at (5, 0) and (3, 4), all modes give 0: mode 2 is cut off there, although its
    // curve would still be at about 1.21.
    const Probe probes[] = {
        {0, 0, {2, 2, 2, 0}},
        {1, 0, {1.6, 1.92, g1, 0}},
        {0, -3, {0.8, 1.28, g3, 0}},
        {2, 2, {2 * (1 - std::sqrt(8.0) / 5), 2 * (1 - 8.0 / 25), g8, 0}},
        {5, 0, {0, 0, 0, 0}},
        {3, 4, {0, 0, 0, 0}},
        {6, 0, {0, 0, 0, 0}},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (s.x != 0 ? " at survey" : ""));
            const Body body = bodies::sheet(0, 0, 16, 16, 0, 16).moved(s.x, s.y, s.z);
            Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
            const CGeoPoint3d centre(8 + s.x, 8 + s.y, s.z);
            // The call reports success in mode 3 as well, although the expected heights there are
            // all 0: true does not mean that a vertex changed its height.
            const bool moved = mesh.moveVertex(centre, 2.0, 5.0, mode);
            EXPECT_TRUE(moved);
            // Looking heights up by exact position works because the grid points and the plan
            // shifts are whole numbers, which doubles add and subtract here without rounding. With
            // cells of another width, at() could miss its point and throw.
            std::map<std::pair<double, double>, double> height;
            for (const CGeoTriangle3d& t : trianglesOf(mesh))
                for (const CGeoPoint3d& p : {t.A(), t.B(), t.C()})
                    height[{p.x - s.x, p.y - s.y}] = p.z - s.z;
            for (const Probe& p : probes)
                EXPECT_NEAR(height.at({8 + p.dx, 8 + p.dy}), p.z[mode], 1e-9)
                    << p.dx << "," << p.dy;
        }
}

TEST(EngineMeshMoveVertex, RefusalsAndTheVertexIsFoundAtItsNewHeight)
{
    const Body body = bodies::sheet(0, 0, 8, 8, 0, 8);
    Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
    // A lift of 0 is refused even at an existing vertex. The next call has a proper lift but names
    // a place between the vertices, and no nearest vertex is taken instead.
    EXPECT_FALSE(mesh.moveVertex(CGeoPoint3d(4, 4, 0), 0.0, 3.0, 0));
    EXPECT_FALSE(mesh.moveVertex(CGeoPoint3d(4.5, 4.2, 0), 1.0, 3.0, 0));
    CQnMeshData store;
    body.load(store);
    CQnMeshTrans trans(&store);
    // The store looks vertices up by position, height included, so raising one must also renew its
    // place in the lookup. In mode 0 with radius 2 the four vertices at distance 1 rise by 0.75
    // and need the same care as the centre.
    ASSERT_TRUE(trans.moveVertex(CGeoPoint3d(4, 4, 0), 1.5, 2.0, 0));
    // The store still finds every vertex by its position, the raised ones
    // at their new heights.
    for (const MeshTriangle* t : store.triangles())
        for (const MeshVertex* v : t->v)
            EXPECT_EQ(store.vertices().at(v->point()), v);
    const auto it = store.vertices().find(CGeoPoint3d(4, 4, 1.5));
    ASSERT_NE(it, store.vertices().end());
    EXPECT_EQ((*it)->z, 1.5);
    // The old position must answer with null. An entry left behind there would lead later lookups
    // to a vertex that is now elsewhere.
    EXPECT_EQ(store.vertices().at(CGeoPoint3d(4, 4, 0)), nullptr);
}

TEST(EngineMeshAmendEdge, SliversAlongTheBorderGoAndTheTerrainStays)
{
    for (const CGeoPoint3d& s : kShifts) {
        SCOPED_TRACE(s.x != 0 ? "at survey coordinates" : "near the origin");
        // A terrain with a row of slivers below its lower border and a
        // second, thinner row below those.
        Body body = terrain(10, 1.0, hills, CGeoPoint3d(0, 0, 0));
        // Taken before the slivers are added, this is the number of triangles that must remain
        // once they are gone.
        const size_t core = body.tris.size();
        // Each sliver hangs from one border edge of length 1, with its tip 0.03 below the middle.
        // Its base angles are about 3.4 degrees in plan, well under the limit of 10 used below.
        for (int i = 0; i < 10; ++i) {
            const int a = i, b = i + 1; // lower border vertices (0..10, y = 0)
            const int m = static_cast<int>(body.points.size());
            body.points.emplace_back(i + 0.5, -0.03, hills(i + 0.5, -0.03));
            body.tris.push_back({a, m, b});
        }
        // The move comes after the slivers are built, because their heights come from hills, which
        // expects local coordinates.
        body = body.moved(s.x, s.y, s.z);
        Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
        // A limit of 90 degrees or more would erode everything.
        Vask::CGeoMeshTinSurface3d untouched = mesh;
        EXPECT_FALSE(untouched.amendEdge(90.0));
        EXPECT_FALSE(untouched.amendEdge(0.0));
        EXPECT_FALSE(untouched.amendEdge(-5.0));
        EXPECT_EQ(trianglesOf(untouched).size(), body.tris.size());
        // The limit here is in degrees. Removing the slivers makes the terrain's own triangles the
        // border, and the count below shows that the erosion stops there.
        ASSERT_TRUE(mesh.amendEdge(10.0));
        const std::vector<CGeoTriangle3d> left = trianglesOf(mesh);
        EXPECT_EQ(left.size(), core);
        for (const CGeoTriangle3d& t : left)
            for (const CGeoPoint3d& p : {t.A(), t.B(), t.C()})
                EXPECT_GE(p.y - s.y, 0.0);
        // Nothing thin is left: a second run changes nothing.
        ASSERT_TRUE(mesh.amendEdge(10.0));
        EXPECT_EQ(trianglesOf(mesh).size(), core);
    }
}

TEST(EngineMeshAmendEdge, ClosedMeshAndThinBorderTest)
{
    Vask::CGeoMeshTinSurface3d closed = surfaceOf(bodies::box(0, 0, 0, 1, 1, 1));
    // A closed box has no border edge to start from, so even a limit of 45 degrees removes
    // nothing, and the call still succeeds.
    EXPECT_TRUE(closed.amendEdge(45.0));
    EXPECT_EQ(trianglesOf(closed).size(), 12u);
    // A border triangle with a base angle of exactly the limit passes.
    CQnMeshData store;
    MeshVertex* a = store.addVertex(CGeoPoint3d(0, 0, 0));
    MeshVertex* b = store.addVertex(CGeoPoint3d(2, 0, 0));
    MeshVertex* c = store.addVertex(CGeoPoint3d(1, 1, 0));
    MeshTriangle* t = store.addTriangle(a, b, c);
    MeshEdge *e1 = nullptr, *e2 = nullptr;
    // The apex (1, 1) over the base from (0, 0) to (2, 0) makes both base angles pi/4. This
    // function takes its limit in radians, while amendEdge takes degrees.
    const double quarter = std::atan2(1.0, 1.0);
    EXPECT_TRUE(CQnMeshTrans::thinBorderTriangleEdges(t->e[0], quarter, e1, e2));
    EXPECT_EQ(e1, t->e[1]);
    EXPECT_EQ(e2, t->e[2]);
    // Just below the true angle, at about 44.55 degrees, the triangle is no longer thin. The edges
    // found by the call before must not survive in the outputs, so e1 has to be null again.
    EXPECT_FALSE(CQnMeshTrans::thinBorderTriangleEdges(t->e[0], quarter * 0.99, e1, e2));
    EXPECT_EQ(e1, nullptr);
    EXPECT_FALSE(CQnMeshTrans::thinBorderTriangleEdges(nullptr, quarter, e1, e2));
}

namespace {

// A: a dome over [0, 20]^2 whose border lies at -1 and whose top rises to
// 2; B: a coarse sheet over [-5, 25]^2 folded down along x = 10.
double dome(double x, double y)
{
    // One of the sines is 0 on each side of the square, up to rounding, so the border lies at -1.
    // Both are 1 at (10, 10), which gives -1 + 3 = 2.
    return -1.0 + 3.0 * std::sin(M_PI * x / 20) * std::sin(M_PI * y / 20);
}
// Two planes that meet in a fold at x = 10. At (10, 10) the height is 0.2 while the dome reaches 2
// there, and the dome's border at -1 is below the valley, so the dome has to pass through it.
double valley(double x, double y) { return 0.08 * std::fabs(x - 10) + 0.02 * y; }

// Every edge has one or two triangles, and the border's plan length.
double conformingBorderLength(const std::vector<CGeoTriangle3d>& tris)
{
    // Edges are told apart by their exact end coordinates, so two triangles count as neighbours
    // only if their shared corners agree to the last digit.
    std::map<std::pair<std::vector<double>, std::vector<double>>, int> uses;
    for (const CGeoTriangle3d& t : tris) {
        const CGeoPoint3d c[3] = {t.A(), t.B(), t.C()};
        for (int i = 0; i < 3; ++i) {
            std::vector<double> p = {c[i].x, c[i].y, c[i].z};
            std::vector<double> q = {c[(i + 1) % 3].x, c[(i + 1) % 3].y, c[(i + 1) % 3].z};
            // The ends are put in a fixed order, because two neighbours run their common edge in
            // opposite directions and would otherwise count as two edges.
            if (q < p)
                std::swap(p, q);
            ++uses[{p, q}];
        }
    }
    double border = 0;
    for (const auto& kv : uses) {
        EXPECT_LE(kv.second, 2);
        // An edge used once is on the border. Were an edge split on one side only, the long edge
        // and its pieces would each be used once and lengthen the sum, so comparing this length
        // before and after also finds cracks. Heights are left out so that a lowered border keeps
        // its length.
        if (kv.second == 1)
            border += std::hypot(kv.first.first[0] - kv.first.second[0],
                                 kv.first.first[1] - kv.first.second[1]);
    }
    return border;
}

} // namespace

TEST(EngineMeshMovePart, TheDomeEndsBelowTheValleyConformingAndNoLongerAcross)
{
    for (const CGeoPoint3d& s : kShifts)
        for (double clearance : {0.01, 0.25}) {
            SCOPED_TRACE(std::string(s.x != 0 ? "survey, " : "origin, ") +
                         std::to_string(clearance));
            const Body a = terrain(20, 1.0, dome, s);
            // With cells of 5 starting at -4.5, grid lines fall at x = 5.5 and 10.5, so they match
            // neither the dome's whole-number lines nor the fold at x = 10. The sheet reaches
            // beyond the dome on all sides.
            const Body b = terrain(6, 5.0, valley, s, -4.5, -4.3);
            Vask::CGeoMeshTinSurface3d ma = surfaceOf(a);
            const Vask::CGeoMeshTinSurface3d mb = surfaceOf(b);
            // The two must really cross at the start, or finding them no longer across at the end
            // would prove nothing.
            ASSERT_TRUE(ma.isAcross(mb));
            const double borderBefore = conformingBorderLength(trianglesOf(ma));
            ASSERT_TRUE(ma.movePart(mb, clearance));
            const std::vector<CGeoTriangle3d> after = trianglesOf(ma);
            // More triangles are asked for only with the small clearance; for 0.25 the count is
            // left open.
            if (clearance < 0.1) {
                EXPECT_GT(after.size(), a.tris.size());
            }
            EXPECT_NEAR(conformingBorderLength(after), borderBefore, 1e-9 * borderBefore);
            EXPECT_FALSE(ma.isAcross(mb));
            // Every vertex that is not where it was lies at least the
            // clearance below B, asked straight down B.
            CQnMeshData sb;
            // The store of B is in local coordinates, so the points asked about below have the
            // shift taken off. The query works on this store, which has to live as long as the
            // query does.
            b.moved(-s.x, -s.y, -s.z).load(sb);
            const CQnMeshQuery onB(&sb);
            // Holds the exact coordinates before the change, height included. A vertex lowered in
            // place therefore counts as moved, just like a newly made one.
            std::set<std::vector<double>> original;
            for (const CGeoPoint3d& p : a.points)
                original.insert({p.x, p.y, p.z});
            size_t moved = 0;
            for (const CGeoTriangle3d& t : after)
                for (const CGeoPoint3d& p : {t.A(), t.B(), t.C()}) {
                    if (original.count({p.x, p.y, p.z}))
                        continue;
                    ++moved;
                    double z = 0;
                    ASSERT_TRUE(onB.topZAt(p.x - s.x, p.y - s.y, z, 1e-10));
                    EXPECT_LE(p.z - s.z, z - clearance + 1e-7);
                }
            // Without this the loop would pass just as well if movePart had changed nothing.
            EXPECT_GT(moved, 0u);
        }
}

TEST(EngineMeshMovePart, BelowOrBesideIsLeftAloneAndAFoldOverATriangleIsTraced)
{
    const CGeoPoint3d o(0, 0, 0);
    // Starting at -5 with cells of 5 puts a grid line on the fold at x = 10. B therefore follows
    // valley exactly up to rounding, and heights can be checked against the formula below without
    // a query.
    const Body b = terrain(6, 5.0, valley, o, -5, -5);
    CQnMeshData sb;
    b.load(sb);
    {
        // Wholly below: unchanged, true.
        CQnMeshData sa;
        terrain(
            10, 1.0, [](double, double) { return -5.0; }, o)
            .load(sa);
        const size_t n = sa.triangles().size();
        EXPECT_TRUE(CQnMeshTrans(&sa).movePart(sb));
        EXPECT_EQ(sa.triangles().size(), n);
    }
    {
        // Large triangles whose corners lie just below B but which pass
        // above B's fold along x = 10.
        CQnMeshData sa;
        // The corners are at x = 6, 14 and 22 and lie 0.05 below B. Halfway between 6 and 14, B
        // has dropped by 0.32 into the fold while the straight edge of A has not, so A passes 0.27
        // above B there.
        const Body coarse = terrain(
            2, 8.0, [](double x, double y) { return valley(x, y) - 0.05; }, o, 6, -4);
        coarse.load(sa);
        std::vector<CGeoPoint3d> across;
        EXPECT_TRUE(CQnMeshTrans(&sa).isAcross(sb, across));
        ASSERT_TRUE(CQnMeshTrans(&sa).movePart(sb));
        EXPECT_GT(sa.triangles().size(), coarse.tris.size());
        // The corners keep their heights; the new points lie at least 0.01
        // below B, some of them on the fold.
        std::set<std::vector<double>> corners;
        // Records the original corners so that the loop below can leave them out: they lie 0.05
        // under B and must not have moved, while the new points are held to the clearance of 0.01.
        for (const CGeoPoint3d& p : coarse.points) {
            corners.insert({p.x, p.y, p.z});
            EXPECT_NE(sa.vertices().at(p), nullptr);
        }
        size_t onFold = 0;
        for (const MeshVertex* v : sa.vertices()) {
            if (corners.count({v->x, v->y, v->z}))
                continue;
            EXPECT_LE(v->z, valley(v->x, v->y) - 0.01 + 1e-9);
            // Points on the fold are needed because B is lowest there. Points on either side alone
            // would leave straight edges running over it.
            onFold += std::fabs(v->x - 10.0) < 1e-9 ? 1 : 0;
        }
        EXPECT_GE(onFold, 1u);
        // B's fold dips below A's border edges between border vertices
        // that lie under B: the border is taken under the fold too,
        // keeping its plan shape, so A no longer passes through B.
        std::vector<CGeoTriangle3d> after;
        sa.getTriangles(after);
        // The body is loaded into a fresh store for the length before the change, as sa has
        // already been edited by this point.
        const double borderBefore = conformingBorderLength([&] {
            std::vector<CGeoTriangle3d> t;
            CQnMeshData fresh;
            coarse.load(fresh);
            fresh.getTriangles(t);
            return t;
        }());
        EXPECT_NEAR(conformingBorderLength(after), borderBefore, 1e-9 * borderBefore);
        // The list still holds what the call before the edit found, so it is emptied before it is
        // used again.
        across.clear();
        EXPECT_FALSE(CQnMeshTrans(&sa).isAcross(sb, across));
        // The same through the kernel's meshes, also at survey coordinates.
        for (const CGeoPoint3d& s : kShifts) {
            // New meshes are made for each shift, because movePart changes ma and a second run on
            // it would start from a mesh already pressed down.
            Vask::CGeoMeshTinSurface3d ma = surfaceOf(coarse.moved(s.x, s.y, s.z));
            const Vask::CGeoMeshTinSurface3d mb = surfaceOf(b.moved(s.x, s.y, s.z));
            ASSERT_TRUE(ma.isAcross(mb));
            ASSERT_TRUE(ma.movePart(mb));
            EXPECT_FALSE(ma.isAcross(mb)) << s.x;
        }
    }
}

TEST(EngineMeshIsAcross, BelowAboveBesideAndTouchingAtTheBorder)
{
    const CGeoPoint3d o(0, 0, 0);
    struct Case {
        const char* name;
        Body a;
        bool across;
    };
    // B is flat at height 0 with cells 2 wide. The cases show that A counts as across as soon as
    // it is above B, even without touching it, so the order of the two meshes matters.
    const Body b = bodies::sheet(0, 0, 10, 10, 0, 5);
    const Case cases[] = {
        {"below", bodies::sheet(1, 1, 9, 9, -1, 4), false},
        {"above", bodies::sheet(1, 1, 9, 9, 1, 4), true},
        {"beside", bodies::sheet(20, 20, 30, 30, 1, 4), false},
        {"meets along its border",
         terrain(
             4, 1.0, [](double x, double) { return -x; }, o),
         false},
        {"single triangle over an inner edge",
         [] {
             Body t;
             // The triangle floats 0.5 above B over the grid line x = 4. It meets none of B's
             // faces, so it is its height over them that has to be noticed.
             t.points = {CGeoPoint3d(3, 3, 0.5), CGeoPoint3d(5, 3, 0.5), CGeoPoint3d(4, 5, 0.5)};
             t.tris = {{0, 1, 2}};
             return t;
         }(),
         true},
    };
    for (const CGeoPoint3d& s : kShifts)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Vask::CGeoMeshTinSurface3d ma = surfaceOf(c.a.moved(s.x, s.y, s.z));
            const Vask::CGeoMeshTinSurface3d mb = surfaceOf(b.moved(s.x, s.y, s.z));
            EXPECT_EQ(ma.isAcross(mb), c.across);
        }
}

TEST(EngineMeshMovePart, TwoRunsGiveTheSameBytes)
{
    const CGeoPoint3d s = kShifts[1];
    const Body a = terrain(20, 1.0, dome, s);
    const Vask::CGeoMeshTinSurface3d mb = surfaceOf(terrain(6, 5.0, valley, s, -4.5, -4.3));
    std::vector<CGeoTriangle3d> runs[2];
    for (auto& run : runs) {
        // movePart edits the mesh it is called on, so each run starts from a new copy of the same
        // body, while mb can be shared.
        Vask::CGeoMeshTinSurface3d ma = surfaceOf(a);
        ASSERT_TRUE(ma.movePart(mb));
        run = trianglesOf(ma);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // All three corners are compared byte by byte, and triangle by triangle in stored order, so a
    // change in the order alone would fail as well.
    for (size_t i = 0; i < runs[0].size(); ++i)
        for (const auto& pick : {&CGeoTriangle3d::A, &CGeoTriangle3d::B, &CGeoTriangle3d::C})
            EXPECT_EQ(
                std::memcmp(&(runs[0][i].*pick)(), &(runs[1][i].*pick)(), sizeof(CGeoPoint3d)), 0);
}

TEST(EngineMeshMoveVertices, TheOutlineAndThePointLineBecomeEdgesAndTheShapeStays)
{
    for (const CGeoPoint3d& s : kShifts) {
        SCOPED_TRACE(s.x != 0 ? "at survey coordinates" : "near the origin");
        const Body body = terrain(8, 1.0, hills, s);
        const Vask::CGeoMeshTinSurface3d mesh = surfaceOf(body);
        const double total = area(trianglesOf(mesh), s);
        // This ring repeats its first point, so the outline arrives already closed, unlike the
        // open rings of the digging tests.
        const std::vector<CGeoPoint2d> ring = {{2.3, 2.6}, {6.4, 2.2}, {4.1, 6.7}, {2.3, 2.6}};
        // The points have height 0, not that of the terrain. As the area must stay the same
        // afterwards, they serve as plan positions and the new vertices have to lie on the
        // surface.
        const std::vector<CGeoPoint3d> line = {CGeoPoint3d(1.2 + s.x, 7.1 + s.y, 0),
                                               CGeoPoint3d(7.3 + s.x, 1.4 + s.y, 0)};
        Vask::CGeoMeshTinSurface3d edited = mesh;
        ASSERT_TRUE(edited.moveVertexs(line, Vask::CGeoPolyline2d(movedRing(ring, s, false))));
        const std::vector<CGeoTriangle3d> after = trianglesOf(edited);
        // The count must grow, because an edit that did nothing would also keep the area.
        EXPECT_GT(after.size(), body.tris.size());
        // Laying lines in changes the triangulation, not the surface.
        EXPECT_NEAR(area(after, s), total, 1e-9 * total);
        // Too short an outline finds no vertex inside; no points is no work.
        Vask::CGeoMeshTinSurface3d other = mesh;
        EXPECT_FALSE(other.moveVertexs(
            line, Vask::CGeoPolyline2d(movedRing({{2.3, 2.6}, {6.4, 2.2}}, s, false))));
        EXPECT_FALSE(other.moveVertexs({}, Vask::CGeoPolyline2d(movedRing(ring, s, false))));
        // One point off the mesh: false.
        EXPECT_FALSE(other.moveVertexs({CGeoPoint3d(50 + s.x, 50 + s.y, 0)},
                                       Vask::CGeoPolyline2d(movedRing(ring, s, false))));
    }
}
