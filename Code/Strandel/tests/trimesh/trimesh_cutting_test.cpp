// Cutting meshes in two by a plane or another mesh, trimming by a mesh, and
// the contact test, with volumes and areas checked by hand.
#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline2d.h"
#include "GeoMeshEngine.h"
#include "TopologyMerge.h"
#include "trimesh_cgal.h"
#include "trimesh_fixtures.h"

#include "adapter_required.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

CGeoMeshTinSolid3d box(const CGeoPoint3d& lo, const CGeoPoint3d& hi, int k = 1)
{
    return CGeoMeshTinSolid3d(splitBox(lo, hi, k), true);
}

// Runs the body with CGeoContext::gTal naming `lib`, then restores it.
class Library {
public:
    explicit Library(int lib) : m_saved(CGeoContext::gTal)
    {
        CGeoContext::gTal.setAlgorithmLibrary(lib);
    }
    ~Library() { CGeoContext::gTal = m_saved; }

private:
    CGeoTal m_saved;
};

// The in-house mesh engine answers the containment tests of the cuts.
class WithEngine {
public:
    WithEngine() { installInHouseMeshEngine(); }
    ~WithEngine() { setMeshEngine(nullptr); }
};

void expectEmpty(const CGeoMesh3d& m)
{
    EXPECT_EQ(m.faces().size(), 0u);
    EXPECT_FALSE(m.isValid());
}

} // namespace

TEST(Cutting, PlanPolylineHasNoBackendOnAnyLibrary)
{
    for (int lib : {0, 1, 2, 7}) {
        SCOPED_TRACE(lib);
        Library use(lib);
        CGeoMeshTinSolid3d owner = box({0, 0, 0}, {1, 1, 1});
        CGeoMeshTinSolid3d first = box({5, 5, 5}, {6, 6, 6});
        CGeoMeshTinSolid3d second = box({5, 5, 5}, {6, 6, 6});
        CGeoPolyline2d line;
        EXPECT_FALSE(owner.cutting(line, first, second));
        expectEmpty(first);
        expectEmpty(second);
        if (owner.isValid()) {
            EXPECT_EQ(owner.getLastError(), eMeshLibraryUnsupported);
            EXPECT_EQ(owner.getLastErrorMsg().str(), L"算法库不支持的接口");
        }
    }
}

TEST(Cutting, ClosedSolidByAPlaneGivesTwoClosedParts)
{
    REQUIRE_ADAPTER();
    Library use(2);
    CGeoMeshTinSolid3d owner = box({0, 0, 0}, {2, 1, 1}, 2);
    ASSERT_TRUE(owner.isValid());
    const double whole = owner.volume();
    struct Case {
        const char* name;
        CGeoPlane plane;
        double normalSide;
    };
    const Case cases[] = {
        {"upright", CGeoPlane(CGeoPoint3d(0.5, 0, 0), CGeoVector3d(1, 0, 0)), 1.5},
        {"tilted", CGeoPlane(CGeoPoint3d(1, 0.5, 0.5), CGeoVector3d(1, 0, 1)), 1.0},
        // Through no vertex row, with cut points that do not fall on round
        // numbers; half of the box by symmetry about its centre.
        {"inclined", CGeoPlane(CGeoPoint3d(1, 0.5, 0.5), CGeoVector3d(1, 0.2, 0.7)), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoMeshTinSolid3d first, second;
        ASSERT_TRUE(owner.cutting(c.plane, first, second, true));
        ASSERT_TRUE(first.isValid());
        ASSERT_TRUE(second.isValid());
        // Solids pass the self-check only when closed and outward.
        CGeoMeshTinSolid3d f1(first), s1(second);
        EXPECT_TRUE(f1.selfChecking());
        EXPECT_TRUE(s1.selfChecking());
        EXPECT_NEAR(first.volume() + second.volume(), whole, 1e-9 * whole);
        EXPECT_NEAR(first.volume(), c.normalSide, 1e-9);
        // The parts meet without a seam: the corners on the plane are the
        // same points, bit for bit, in both.
        const auto onPlane = [&](const CGeoMeshTrangular3d& part) {
            std::vector<CGeoPoint3d> corners, section;
            part.get(corners);
            for (const CGeoPoint3d& p : corners)
                if (std::fabs(c.plane.signedDistanceTo(p)) < 1e-9)
                    section.push_back(p);
            std::sort(section.begin(), section.end(), CGeoPoint3d::lexicographicLess);
            section.erase(std::unique(section.begin(), section.end(),
                                      [](const CGeoPoint3d& a, const CGeoPoint3d& b) {
                                          return a.x == b.x && a.y == b.y && a.z == b.z;
                                      }),
                          section.end());
            return section;
        };
        const std::vector<CGeoPoint3d> a = onPlane(first), b = onPlane(second);
        ASSERT_GE(a.size(), 4u);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z) << i;
        // The parts keep the shared points they were made from; their merge
        // taken from those is the merge of their corners, as a copy (which
        // does not keep them) makes it.
        for (const CGeoMeshTinSolid3d* part : {&first, &second}) {
            ASSERT_TRUE(part->faceNumbering());
            std::vector<CGeoPoint3d> points, fromCorners;
            std::vector<std::array<int32_t, 3>> tris, cornerTris;
            ASSERT_TRUE(mergedNumberedTriples(part->faces(), *part->faceNumbering(),
                                              CGeoContext::gTol.equalPoint(), points, tris));
            const CGeoMeshTinSolid3d copy(*part);
            ASSERT_FALSE(copy.faceNumbering());
            ASSERT_TRUE(copy.mergedFaces(fromCorners, cornerTris));
            ASSERT_EQ(points.size(), fromCorners.size());
            for (size_t i = 0; i < points.size(); ++i)
                EXPECT_TRUE(points[i].x == fromCorners[i].x && points[i].y == fromCorners[i].y &&
                            points[i].z == fromCorners[i].z)
                    << i;
            EXPECT_EQ(tris, cornerTris);
            EXPECT_EQ(tris.size(), part->faces().size());
        }
        // The cut that gives its sides merged gives the parts' merges, on
        // the adapter (from the shared points) and on the engine's library
        // (from the parts' meshes).
        for (int lib : {2, 0}) {
            SCOPED_TRACE(lib);
            Library on(lib);
            MergedCutSide sides[2];
            ASSERT_TRUE(owner.cutting(c.plane, sides[0], sides[1], true));
            CGeoMeshTinSolid3d parts[2];
            ASSERT_TRUE(owner.cutting(c.plane, parts[0], parts[1], true));
            for (int s = 0; s < 2; ++s) {
                EXPECT_EQ(sides[s].valid, parts[s].isValid());
                std::vector<CGeoPoint3d> points;
                std::vector<std::array<int32_t, 3>> tris;
                ASSERT_TRUE(parts[s].mergedFaces(points, tris));
                ASSERT_EQ(sides[s].points.size(), points.size());
                for (size_t i = 0; i < points.size(); ++i)
                    EXPECT_TRUE(sides[s].points[i].x == points[i].x &&
                                sides[s].points[i].y == points[i].y &&
                                sides[s].points[i].z == points[i].z)
                        << i;
                EXPECT_EQ(sides[s].triples, tris);
            }
        }
        // The owner is not changed.
        EXPECT_EQ(owner.numTriangles(), 2u * 6 * 4);
    }
    // A plane beside the solid cuts nothing.
    CGeoMeshTinSolid3d first, second;
    EXPECT_FALSE(
        owner.cutting(CGeoPlane(CGeoPoint3d(9, 0, 0), CGeoVector3d(1, 0, 0)), first, second, true));
    expectEmpty(first);
    expectEmpty(second);
    MergedCutSide sides[2];
    sides[0].valid = true;
    sides[1].points.resize(3);
    EXPECT_FALSE(owner.cutting(CGeoPlane(CGeoPoint3d(9, 0, 0), CGeoVector3d(1, 0, 0)), sides[0],
                               sides[1], true));
    for (const MergedCutSide& side : sides)
        EXPECT_TRUE(!side.valid && side.points.empty() && side.triples.empty());
}

TEST(Cutting, UnsupportedLibrariesAndKinds)
{
    CGeoMeshTinSolid3d owner = box({0, 0, 0}, {1, 1, 1});
    const CGeoMeshTinSolid3d cutter = box({0.5, 0, 0}, {1.5, 1, 1});
    const CGeoPlane plane(CGeoPoint3d(0.5, 0, 0), CGeoVector3d(1, 0, 0));
    for (int lib : {1, 7}) {
        SCOPED_TRACE(lib);
        Library use(lib);
        CGeoMeshTinSolid3d first, second;
        owner.setLastError(eMeshSuccess, L"成功");
        EXPECT_FALSE(owner.cutting(plane, first, second, true));
        EXPECT_EQ(owner.getLastError(), eMeshLibraryUnsupported);
        owner.setLastError(eMeshSuccess, L"成功");
        EXPECT_FALSE(owner.cutting(cutter, first, second));
        EXPECT_EQ(owner.getLastError(), eMeshLibraryUnsupported);
    }
    {
        // Library 1 trims on the adapter as 2 does; 7 has no backend.
        Library use(7);
        CGeoMeshTinSolid3d self(owner);
        EXPECT_FALSE(self.trim(cutter, false, false));
        EXPECT_EQ(self.getLastError(), eMeshLibraryUnsupported);
        EXPECT_EQ(self.numTriangles(), 12u);
    }
    // A plain triangle mesh is neither surface nor solid.
    Library use(2);
    CGeoMeshTrangular3d plain(owner);
    ASSERT_TRUE(plain.isValid());
    CGeoMeshTinSolid3d first, second;
    EXPECT_FALSE(plain.cutting(cutter, first, second));
    expectEmpty(first);
    expectEmpty(second);
    // An invalid owner: false, outputs emptied, no status.
    CGeoMeshTinSolid3d invalid(splitBox({0, 0, 0}, {1, 1, 1}, 1), false);
    invalid.setLastError(eMeshSuccess, L"成功");
    EXPECT_FALSE(invalid.cutting(cutter, first, second));
    EXPECT_EQ(invalid.getLastError(), eMeshSuccess);
}

TEST(Cutting, SolidBySolidOnTheAdapter)
{
    REQUIRE_ADAPTER();
    Library use(2);
    WithEngine engine;
    const CGeoMeshTinSolid3d owner = box({0, 0, 0}, {2, 2, 2}, 2);
    struct Case {
        const char* name;
        CGeoMeshTinSolid3d cutter;
        double first, second; // volumes; -1: empty and invalid
    };
    const Case cases[] = {
        {"overlapping", box({1, 0.5, 0.5}, {3, 1.5, 1.5}), 8 - 1, 1},
        {"inside", box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}), 8 - 1, 1},
        {"outside", box({5, 5, 5}, {6, 6, 6}), 8, -1},
        {"around", box({-1, -1, -1}, {3, 3, 3}), -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.cutter.isValid());
        CGeoMeshTinSolid3d self(owner);
        CGeoMeshTinSolid3d first, second;
        EXPECT_TRUE(self.cutting(c.cutter, first, second));
        for (const auto& [part, want] :
             {std::pair<const CGeoMeshTinSolid3d*, double>{&first, c.first}, {&second, c.second}}) {
            if (want < 0) {
                expectEmpty(*part);
            } else {
                ASSERT_TRUE(part->isValid());
                EXPECT_NEAR(part->volume(), want, 1e-9);
            }
        }
    }
}

TEST(Cutting, OnTheEngineTheKindsOfTheTwoMeshesChooseTheCut)
{
    REQUIRE_ADAPTER();
    Library use(0);
    const CGeoPoint3d shifts[] = {CGeoPoint3d(0, 0, 0), CGeoPoint3d(5e5, 3.5e6, 1e3)};
    for (const CGeoPoint3d& s : shifts) {
        SCOPED_TRACE(s.x != 0 ? "moved" : "at the origin");
        auto at = [&](double x, double y, double z) {
            return CGeoPoint3d(x + s.x, y + s.y, z + s.z);
        };
        // A flat 4 x 4 square at z = 0, facing up.
        const CGeoPoint3d q0 = at(0, 0, 0), q1 = at(4, 0, 0), q2 = at(4, 4, 0), q3 = at(0, 4, 0);
        CGeoMeshTinSurface3d ground(std::vector<CGeoTriangle3d>{{q0, q1, q2}, {q0, q2, q3}}, true);
        // An upright wall x = 1.5 facing +x, reaching past the square.
        const CGeoPoint3d w0 = at(1.5, -1, -1), w1 = at(1.5, 5, -1), w2 = at(1.5, 5, 1),
                          w3 = at(1.5, -1, 1);
        const CGeoMeshTinSurface3d wall(std::vector<CGeoTriangle3d>{{w0, w1, w2}, {w0, w2, w3}},
                                        true);
        // A sheet z = 0.25 facing up, wider than the solid.
        const CGeoPoint3d h0 = at(-1, -1, 0.25), h1 = at(3, -1, 0.25), h2 = at(3, 2, 0.25),
                          h3 = at(-1, 2, 0.25);
        const CGeoMeshTinSurface3d sheet(std::vector<CGeoTriangle3d>{{h0, h1, h2}, {h0, h2, h3}},
                                         true);
        CGeoMeshTinSolid3d solid = box(at(0, 0, 0), at(2, 1, 1), 2);
        ASSERT_TRUE(ground.isValid() && wall.isValid() && sheet.isValid() && solid.isValid());
        {
            // Surface by surface: split at the wall, the side it faces
            // first.
            CGeoMeshTinSurface3d first, second;
            EXPECT_TRUE(ground.cutting(wall, first, second));
            EXPECT_NEAR(planArea(first), 2.5 * 4, 1e-9);
            EXPECT_NEAR(planArea(second), 1.5 * 4, 1e-9);
        }
        {
            // Surface by solid: what lies outside, then what lies inside.
            CGeoMeshTinSurface3d first, second;
            EXPECT_TRUE(ground.cutting(box(at(1, 1, -1), at(2, 3, 1)), first, second));
            EXPECT_NEAR(planArea(first), 16 - 2, 1e-9);
            EXPECT_NEAR(planArea(second), 2, 1e-9);
        }
        {
            // Solid by solid: the difference, then the intersection.
            CGeoMeshTinSolid3d first, second;
            EXPECT_TRUE(solid.cutting(box(at(1, -1, -1), at(3, 2, 2)), first, second));
            ASSERT_TRUE(first.isValid() && second.isValid());
            EXPECT_NEAR(first.volume(), 1, 1e-9);
            EXPECT_NEAR(second.volume(), 1, 1e-9);
        }
        {
            // Solid by sheet: above the sheet (the side it faces), then
            // below, each closed by its piece of the sheet.
            CGeoMeshTinSolid3d first, second;
            EXPECT_TRUE(solid.cutting(sheet, first, second));
            ASSERT_TRUE(first.isValid() && second.isValid());
            EXPECT_NEAR(first.volume(), 2 * 0.75, 1e-9);
            EXPECT_NEAR(second.volume(), 2 * 0.25, 1e-9);
        }
        {
            // Solid by a plane: the engine's trims by the plane leave open
            // pieces, so the adapter's plane split makes the two parts.
            CGeoMeshTinSolid3d first, second;
            EXPECT_TRUE(solid.cutting(CGeoPlane(at(0.5, 0, 0), CGeoVector3d(1, 0, 0)), first,
                                      second, true));
            ASSERT_TRUE(first.isValid() && second.isValid());
            EXPECT_NEAR(first.volume(), 1.5, 1e-9);
            EXPECT_NEAR(second.volume(), 0.5, 1e-9);
        }
        // The owner is never changed.
        EXPECT_EQ(solid.numTriangles(), 2u * 6 * 4);
        EXPECT_EQ(ground.numTriangles(), 2u);
    }
}

TEST(Trim, ReverseKeepsComplementarySidesOnBothBackends)
{
    REQUIRE_ADAPTER();
    const CGeoMeshTinSurface3d ground(terrain(8), true);
    ASSERT_TRUE(ground.isValid());
    const CGeoMeshTinSolid3d cutter = box({2.5, 2.5, -20}, {5.5, 6.5, 20});
    const double whole = planArea(ground);
    for (int lib : {0, 1, 2}) {
        SCOPED_TRACE(lib);
        Library use(lib);
        CGeoMeshTinSurface3d a(ground), b(ground);
        ASSERT_TRUE(a.trim(cutter, false, false));
        ASSERT_TRUE(b.trim(cutter, true, false));
        // The cutter's plan rectangle is 3 x 4.
        const double inside = lib == 0 ? planArea(b) : planArea(a);
        const double outside = lib == 0 ? planArea(a) : planArea(b);
        EXPECT_NEAR(inside, 12.0, 1e-9);
        EXPECT_NEAR(outside, whole - 12.0, 1e-9);
    }
}

TEST(Trim, InvalidMeshesAreRefusedWithoutStatus)
{
    Library use(2);
    CGeoMeshTinSurface3d ground(terrain(2), true);
    const CGeoMeshTinSolid3d invalid(splitBox({0, 0, 0}, {1, 1, 1}, 1), false);
    ground.setLastError(eMeshSuccess, L"成功");
    EXPECT_FALSE(ground.trim(invalid, false, true));
    EXPECT_FALSE(ground.trim(invalid, CGeoPoint3d(0.5, 0.5, 0), false));
    EXPECT_EQ(ground.getLastError(), eMeshSuccess);
    EXPECT_EQ(ground.numTriangles(), 8u);
}

TEST(Contact, MeshesThatTouchOrMeet)
{
    REQUIRE_ADAPTER();
    const CGeoMeshTinSolid3d a = box({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(a.isIntersectWith(box({0.5, 0.5, 0.5}, {2, 2, 2})));
    EXPECT_TRUE(a.isIntersectWith(box({1, 0, 0}, {2, 1, 1})));
    EXPECT_FALSE(a.isIntersectWith(box({1.5, 0, 0}, {2, 1, 1})));
    EXPECT_FALSE(a.isIntersectWith(CGeoMeshTinSolid3d(splitBox({0, 0, 0}, {2, 2, 2}, 1), false)));
}

TEST(Cutting, APartThatCannotBeMadeFailsTheCut)
{
    REQUIRE_ADAPTER();
    Library use(2);
    // A sheet lying on the box's top meets the box but cuts nothing off:
    // the adapter's clip makes neither part, so the cut answers false with
    // the clip's failure on the owner and both outputs empty.
    CGeoMeshTinSolid3d owner = box({0, 0, 0}, {1, 1, 1});
    const CGeoPoint3d a(-1, -1, 1), b(2, -1, 1), c(2, 2, 1), d(-1, 2, 1);
    const CGeoMeshTinSurface3d sheet(std::vector<CGeoTriangle3d>{{a, b, c}, {a, c, d}}, true);
    ASSERT_TRUE(sheet.isValid());
    ASSERT_TRUE(owner.isIntersectWith(sheet));
    owner.setLastError(eMeshSuccess, L"成功");
    CGeoMeshTinSolid3d first, second;
    EXPECT_FALSE(owner.cutting(sheet, first, second));
    EXPECT_EQ(owner.getLastError(), eMeshInvalidResult);
    expectEmpty(first);
    expectEmpty(second);
    EXPECT_EQ(owner.numTriangles(), 12u);
}

namespace {

// An upright rectangle x = x0 over [y0, y1] x [z0, z1], as two triangles.
std::vector<CGeoTriangle3d> uprightPatch(double x0, double y0, double y1, double z0, double z1)
{
    const CGeoPoint3d a(x0, y0, z0), b(x0, y1, z0), c(x0, y1, z1), d(x0, y0, z1);
    return {CGeoTriangle3d(a, b, c), CGeoTriangle3d(a, c, d)};
}

} // namespace

TEST(SectionLines, ALargeMeshMeetsASmallPatchAsCgalFindsOnTheWholeMeshes)
{
    REQUIRE_ADAPTER();
    Library use(2);
    // 1728 faces; the patches reach a thin strip of them.
    const std::vector<CGeoTriangle3d> body = splitBox({0, 0, 0}, {10, 6, 4}, 12);
    const CGeoMeshTinSolid3d solid(body, true);
    ASSERT_TRUE(solid.isValid());
    const struct {
        const char* what;
        std::vector<CGeoTriangle3d> patch;
        size_t lines;
        bool closed;
    } cases[] = {
        {"right through: one loop", uprightPatch(3.3, -1, 7, -1, 5), 1, true},
        {"into the middle: a line on the top and one on the bottom", uprightPatch(3.3, 2, 4, -1, 5),
         2, false},
        {"through a row of vertices", uprightPatch(5.0, -1, 7, -1, 5), 1, true},
        {"beside the body", uprightPatch(11, -1, 7, -1, 5), 0, false},
    };
    const TrimeshCgal::Mesh whole = TrimeshCgal::meshOf(solid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CGeoMeshTinSurface3d patch(c.patch, true);
        ASSERT_TRUE(patch.isValid());
        std::vector<CGeoPolyline3d> lines;
        EXPECT_EQ(solid.intersectWith(patch, lines), c.lines > 0);
        ASSERT_EQ(lines.size(), c.lines);
        const std::vector<CgalReference::Polyline> peer =
            CgalReference::surfaceIntersection(whole, TrimeshCgal::meshOf(patch));
        ASSERT_EQ(peer.size(), c.lines);
        double length = 0, peerLength = 0;
        for (const CGeoPolyline3d& l : lines) {
            EXPECT_EQ(l.isClosed(), c.closed);
            const std::vector<CGeoPoint3d> pts = l.controlPoints();
            for (size_t i = 0; i + 1 < pts.size(); ++i)
                length += pts[i].distanceTo(pts[i + 1]);
            // Every point lies on the patch's plane.
            for (const CGeoPoint3d& p : pts)
                EXPECT_NEAR(p.x, c.patch[0][0].x, 1e-12);
        }
        peerLength = CgalReference::length(peer);
        EXPECT_NEAR(length, peerLength, 1e-9 * std::max(1.0, peerLength));
    }
}

// The polylines of a body with several patches at once are those it has
// with each alone, found or not alike: patches through it, into it, beside
// it, an empty mesh and none; the body large enough for its faces to be
// searched on several threads.
TEST(SectionLines, EachPatchMeetsTheBodyAsItDoesAlone)
{
    REQUIRE_ADAPTER();
    Library use(2);
    const CGeoMeshTinSolid3d solid(splitBox({0, 0, 0}, {10, 6, 4}, 30), true);
    ASSERT_TRUE(solid.isValid());
    const CGeoMeshTinSurface3d through(uprightPatch(3.3, -1, 7, -1, 5), true),
        into(uprightPatch(7.1, 2, 4, -1, 5), true), row(uprightPatch(5.0, -1, 7, -1, 5), true),
        beside(uprightPatch(11, -1, 7, -1, 5), true), last(uprightPatch(9.9, -1, 7, -1, 5), true),
        empty;
    for (const CGeoMeshTinSurface3d* m : {&through, &into, &row, &beside, &last})
        ASSERT_TRUE(m->isValid());
    const std::vector<const CGeoMeshTrangular3d*> patches = {&through, &into,  &row, nullptr,
                                                             &beside,  &empty, &last};
    std::vector<std::vector<CGeoPolyline3d>> lines;
    std::vector<bool> found;
    solid.intersectEach(patches, lines, found);
    ASSERT_EQ(lines.size(), patches.size());
    ASSERT_EQ(found.size(), patches.size());
    const bool expected[] = {true, true, true, false, false, false, true};
    for (size_t i = 0; i < patches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i], expected[i]);
        std::vector<CGeoPolyline3d> alone;
        if (patches[i]) {
            EXPECT_EQ(solid.intersectWith(*patches[i], alone), found[i]);
        }
        ASSERT_EQ(lines[i].size(), alone.size());
        for (size_t k = 0; k < alone.size(); ++k) {
            EXPECT_EQ(lines[i][k].isClosed(), alone[k].isClosed());
            const std::vector<CGeoPoint3d> a = lines[i][k].controlPoints(),
                                           b = alone[k].controlPoints();
            ASSERT_EQ(a.size(), b.size());
            for (size_t j = 0; j < a.size(); ++j)
                EXPECT_TRUE(a[j].x == b[j].x && a[j].y == b[j].y && a[j].z == b[j].z) << j;
        }
    }
}
