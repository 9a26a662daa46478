// Faces crossing their own mesh, compared pair by pair with CGAL's
// self-intersection search; the boolean pre-check; the normals of solids;
// and the plane surface over a mesh.
#include "CGeoMeshTrangular3d.h"
#include "GeoAlgorithmAdapter.h"
#include "trimesh_fixtures.h"

#include "adapter_required.h"

#include "CgalReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

using Pairs = std::set<std::pair<uint32_t, uint32_t>>;

std::vector<CgalReference::Triangle> cgalTriangles(const std::vector<CGeoTriangle3d>& tris)
{
    std::vector<CgalReference::Triangle> out;
    for (const CGeoTriangle3d& t : tris) {
        CgalReference::Triangle c;
        for (unsigned k = 0; k < 3; ++k)
            c[k] = {t[k].x, t[k].y, t[k].z};
        out.push_back(c);
    }
    return out;
}

// CGAL's crossing pairs of the faces in order (corners shared where equal).
Pairs cgalPairs(const std::vector<CGeoTriangle3d>& tris)
{
    bool allFacesAdded = false;
    Pairs pairs = CgalReference::doubleSelfIntersections(cgalTriangles(tris), allFacesAdded);
    EXPECT_TRUE(allFacesAdded);
    return pairs;
}

// CGAL's verdict on the faces as a solid: closed, not crossing itself,
// faces outward.
bool cgalSoundSolid(const std::vector<CGeoTriangle3d>& tris)
{
    return CgalReference::doubleSoundSolid(cgalTriangles(tris));
}

// Our pairs, recovered from the records of the solid's crossing faces.
Pairs kernelPairs(const std::vector<CGeoTriangle3d>& tris, size_t& records)
{
    CGeoMeshTinSolid3d solid(tris, false);
    std::vector<tagSelfIntersectionData> out(7); // surplus records are dropped
    records = static_cast<size_t>(solid.getSelfIntersectionTriangleFace(out));
    EXPECT_EQ(out.size(), records);
    EXPECT_EQ(solid.isSelfIntersection(), records > 0);
    auto number = [&](const CGeoTriangleFace& f) {
        for (size_t i = 0; i < solid.faces().size(); ++i) {
            const CGeoTriangleFace& g = solid.faces()[i];
            if (g.A() == f.A() && g.B() == f.B() && g.C() == f.C())
                return static_cast<uint32_t>(i);
        }
        return UINT32_MAX;
    };
    Pairs pairs;
    for (const tagSelfIntersectionData& r : out) {
        EXPECT_EQ(r.crossing.size(), 1u);
        if (r.crossing.empty())
            continue;
        const uint32_t i = number(r.face), j = number(r.crossing[0]);
        pairs.emplace(std::min(i, j), std::max(i, j));
    }
    return pairs;
}

// Two triangles sharing the edge (0,0,0)-(1,0,0), the second folded flat
// onto the first, and a third far away.
std::vector<CGeoTriangle3d> folded()
{
    return {CGeoTriangle3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
            CGeoTriangle3d({1, 0, 0}, {0, 0, 0}, {0.5, 0.5, 0}),
            CGeoTriangle3d({5, 5, 5}, {6, 5, 5}, {5, 6, 5})};
}

std::vector<CGeoTriangle3d> twoBoxes()
{
    std::vector<CGeoTriangle3d> a = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 2);
    const std::vector<CGeoTriangle3d> b =
        splitBox(CGeoPoint3d(0.5, 0.3, 0.25), CGeoPoint3d(1.5, 1.2, 1.6), 2);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A box standing on the top face of another, its foot inside that face and
// split otherwise: the two touch only where faces of one plane overlap.
std::vector<CGeoTriangle3d> boxOnABox()
{
    std::vector<CGeoTriangle3d> a = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 3);
    const std::vector<CGeoTriangle3d> b =
        splitBox(CGeoPoint3d(0.25, 0.2, 1), CGeoPoint3d(0.7, 0.9, 1.5), 2);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A box whose top centre is pulled down through its bottom.
std::vector<CGeoTriangle3d> piercedBox()
{
    std::vector<CGeoTriangle3d> tris = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 2, 2), 2);
    const CGeoPoint3d centre(1, 1, 2);
    for (CGeoTriangle3d& t : tris) {
        CGeoPoint3d c[3] = {t.A(), t.B(), t.C()};
        bool moved = false;
        for (CGeoPoint3d& p : c)
            if (p == centre) {
                p = CGeoPoint3d(1.1, 0.9, -0.5);
                moved = true;
            }
        if (moved)
            t.set(c[0], c[1], c[2]);
    }
    return tris;
}

TEST(SelfIntersection, PairsMatchCgal)
{
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> tris;
        bool crossing;
    };
    const Case cases[] = {
        {"closed box", splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(3, 2, 1), 3), false},
        {"terrain far away", terrain(12, 1.0, 500000.0, 3000000.0), false},
        {"two boxes", twoBoxes(), true},
        {"pierced box", piercedBox(), true},
        {"folded pair", folded(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t records = 0;
        const Pairs ours = kernelPairs(c.tris, records);
        EXPECT_EQ(records, ours.size());
        EXPECT_EQ(!ours.empty(), c.crossing);
        EXPECT_EQ(ours, cgalPairs(c.tris));
    }
    // A mesh without faces crosses nothing and leaves the records alone.
    CGeoMeshTinSolid3d none;
    std::vector<tagSelfIntersectionData> out(2);
    EXPECT_EQ(none.getSelfIntersectionTriangleFace(out), 0);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(none.isSelfIntersection());
}

// The self-check runs the adapter's test whatever the library: its verdict
// matches CGAL's on meshes the kernel's own structural test accepts.
TEST(SelfCheck, FollowsTheAdaptersVerdictOnEveryLibrary)
{
    REQUIRE_ADAPTER();
    std::vector<CGeoTriangle3d> inward = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 1, 1), 2);
    for (CGeoTriangle3d& t : inward)
        t = CGeoTriangle3d(t.A(), t.C(), t.B());
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> tris;
        bool valid;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"closed box", splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(3, 2, 1), 3), true, L"成功"},
        {"two boxes", twoBoxes(), false, L"三角网自相交"},
        {"a box on a box", boxOnABox(), false, L"三角网自相交"},
        {"pierced box", piercedBox(), false, L"三角网自相交"},
        {"faces turned inwards", inward, false, L"三角网法向未朝外"},
    };
    const CGeoTal saved = CGeoContext::gTal;
    for (int lib : {0, 2, 7}) {
        CGeoContext::gTal.setAlgorithmLibrary(lib);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", library " << lib);
            CGeoMeshTinSolid3d solid(c.tris, false);
            EXPECT_EQ(solid.selfChecking(), c.valid);
            EXPECT_EQ(solid.isValid(), c.valid);
            EXPECT_EQ(solid.getLastErrorMsg().str(), c.message);
            EXPECT_EQ(cgalSoundSolid(c.tris), c.valid);
        }
    }
    CGeoContext::gTal = saved;
}

// Flat patches of one plane facing up: two that overlap cross only where
// faces of that plane overlap, no face leaving it; apart, they pass.
TEST(SelfCheck, FindsFacesOverlappingInTheirPlane)
{
    REQUIRE_ADAPTER();
    auto patch = [](double x0, double y0, int n) {
        const double cell = 0.25, z = 1.0 / 3.0;
        std::vector<CGeoTriangle3d> tris;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const CGeoPoint3d a(x0 + i * cell, y0 + j * cell, z),
                    b(x0 + (i + 1) * cell, y0 + j * cell, z),
                    c(x0 + (i + 1) * cell, y0 + (j + 1) * cell, z),
                    d(x0 + i * cell, y0 + (j + 1) * cell, z);
                tris.emplace_back(a, b, c);
                tris.emplace_back(a, c, d);
            }
        return tris;
    };
    auto joined = [](std::vector<CGeoTriangle3d> a, const std::vector<CGeoTriangle3d>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<CGeoTriangle3d> first = patch(0, 0, 4);
    const struct {
        const char* name;
        std::vector<CGeoTriangle3d> tris;
        bool valid;
    } cases[] = {
        {"one patch", first, true},
        {"two patches apart", joined(first, patch(2, 0, 3)), true},
        {"two patches overlapping", joined(first, patch(0.3, 0.1, 3)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoMeshTinSurface3d surface(c.tris, false);
        EXPECT_EQ(surface.selfChecking(), c.valid);
        if (!c.valid) {
            EXPECT_EQ(surface.getLastErrorMsg().str(), L"三角网自相交");
        }
        EXPECT_EQ(cgalPairs(c.tris).empty(), c.valid);
    }
}

// Each fault refused by the check that looks for it: the kernel's
// structural test (weld, directed edges, closedness, finite faces with
// area) and the adapter's check (its own weld, degenerate faces, an
// oriented surface, crossing faces, for a solid closed and facing out),
// each on its own, and the self-check, which runs both side by side: the
// mesh is valid only when both pass, and a mesh the structural test refuses
// keeps the status and message it had, as if the adapter had not been
// asked.
TEST(SelfCheck, EachCheckRefusesTheFaultsItLooksFor)
{
    REQUIRE_ADAPTER();
    const std::vector<CGeoTriangle3d> box = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(3, 2, 1), 2);
    auto turned = [](const CGeoTriangle3d& t) { return CGeoTriangle3d(t.A(), t.C(), t.B()); };
    auto edited = [&](size_t face, const CGeoTriangle3d& to) {
        std::vector<CGeoTriangle3d> t = box;
        t[face] = to;
        return t;
    };
    auto with = [&](const CGeoTriangle3d& extra) {
        std::vector<CGeoTriangle3d> t = box;
        t.push_back(extra);
        return t;
    };
    std::vector<CGeoTriangle3d> open = box;
    open.erase(open.begin() + 5);
    std::vector<CGeoTriangle3d> inward = box;
    for (CGeoTriangle3d& t : inward)
        t = turned(t);
    const CGeoTriangle3d& f = box[7];
    const double tol = CGeoContext::gTol.equalPoint();
    const double nan = std::nan("");
    // The box with its corners at 0 given as -0 in every other face: equal
    // corners, other bits.
    std::vector<CGeoTriangle3d> signedZero = box;
    for (size_t k = 0; k < signedZero.size(); k += 2) {
        CGeoPoint3d c[3] = {signedZero[k].A(), signedZero[k].B(), signedZero[k].C()};
        for (CGeoPoint3d& p : c)
            p = CGeoPoint3d(p.x == 0 ? -0.0 : p.x, p.y == 0 ? -0.0 : p.y, p.z == 0 ? -0.0 : p.z);
        signedZero[k] = CGeoTriangle3d(c[0], c[1], c[2]);
    }
    // One corner of one face a rounding step from where its neighbours have
    // it: the kernel's weld makes them one, the adapter keeps them apart
    // (the face then crosses its neighbours).
    const CGeoPoint3d stepped(std::nextafter(f.B().x, 10.0), f.B().y, f.B().z);
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> tris;
        bool structural, adapter;
        const wchar_t* message; // the adapter's
    };
    const Case cases[] = {
        {"closed box", box, true, true, L"成功"},
        {"a face with a repeated corner", edited(7, CGeoTriangle3d(f.A(), f.A(), f.C())), false,
         false, L"退化三角形"},
        {"a face the weld collapses",
         with(CGeoTriangle3d(CGeoPoint3d(10, 10, 10), CGeoPoint3d(10 + 0.3 * tol, 10, 10),
                             CGeoPoint3d(10, 11, 10))),
         false, false, L"三角网不封闭"},
        {"a directed edge twice", with(box[4]), false, false, L"三角形方向不一致或非流形边"},
        {"open", open, false, false, L"三角网不封闭"},
        {"a face turned", edited(3, turned(box[3])), false, false, L"三角形方向不一致或非流形边"},
        {"crossing itself", twoBoxes(), true, false, L"三角网自相交"},
        {"facing inwards", inward, true, false, L"三角网法向未朝外"},
        {"a corner not a number", edited(7, CGeoTriangle3d(f.A(), CGeoPoint3d(nan, 0, 0), f.C())),
         false, false, L"无效的三角形列表"},
        {"corners at 0 and at -0", signedZero, true, true, L"成功"},
        {"a corner a rounding step off", edited(7, CGeoTriangle3d(f.A(), stepped, f.C())), true,
         false, L"三角网自相交"},
    };
    struct Probe : CGeoMeshTinSolid3d {
        using CGeoMeshTinSolid3d::structurallySound;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe solid;
        solid.set(c.tris, false);
        EXPECT_EQ(solid.structurallySound(), c.structural);
        {
            AlgorithmAdapterConnection adapter;
            adapter.context().owner = &solid;
            EXPECT_EQ(adapterSelfChecking(adapter.context()), c.adapter);
            adapter.context().owner = nullptr;
        }
        EXPECT_EQ(solid.getLastError(), c.adapter ? eMeshSuccess : eMeshInvalidResult);
        EXPECT_EQ(solid.getLastErrorMsg().str(), c.message);

        solid.setLastError(eMeshOperationFailed, CString(L"before"));
        const bool valid = c.structural && c.adapter;
        EXPECT_EQ(solid.selfChecking(), valid);
        EXPECT_EQ(solid.isValid(), valid);
        if (!c.structural) {
            EXPECT_EQ(solid.getLastError(), eMeshOperationFailed);
            EXPECT_EQ(solid.getLastErrorMsg().str(), L"before");
        } else {
            EXPECT_EQ(solid.getLastErrorMsg().str(), c.message);
        }

        // The same faces on points (one per distinct bit pattern) and
        // triples: the check made without the faces where it can be
        // answers as the check of the faces set makes of them, with its
        // status and message, and leaves the mesh empty.
        std::map<std::array<uint64_t, 3>, int32_t> number;
        std::vector<CGeoPoint3d> points;
        std::vector<std::array<int32_t, 3>> triples;
        for (const CGeoTriangle3d& t : c.tris) {
            std::array<int32_t, 3>& triple = triples.emplace_back();
            for (unsigned k = 0; k < 3; ++k) {
                std::array<uint64_t, 3> bits;
                std::memcpy(bits.data(), &t[k].x, 8);
                std::memcpy(bits.data() + 1, &t[k].y, 8);
                std::memcpy(bits.data() + 2, &t[k].z, 8);
                const auto at = number.emplace(bits, static_cast<int32_t>(points.size()));
                if (at.second)
                    points.push_back(t[k]);
                triple[k] = at.first->second;
            }
        }
        CGeoMeshTinSolid3d made, probe;
        for (CGeoMeshTinSolid3d* m : {&made, &probe})
            m->setLastError(eMeshOperationFailed, CString(L"before"));
        made.set(std::vector<CGeoPoint3d>(points), std::vector<std::array<int32_t, 3>>(triples),
                 true);
        EXPECT_EQ(probe.checkTriples(points, triples), made.isValid());
        EXPECT_EQ(probe.getLastError(), made.getLastError());
        EXPECT_EQ(probe.getLastErrorMsg().str(), made.getLastErrorMsg().str());
        EXPECT_FALSE(probe.isValid());
        EXPECT_TRUE(probe.faces().empty());
    }
}

// On a mesh large enough for the adapter to search its face boxes in
// parts side by side, a crossing is found wherever it lies (in the first,
// a middle or the last run of boxes, or on a face whose box spans them
// all; the mesh lying flat or upright), and none is found where there is
// none: CGAL's verdict on the same faces.
TEST(SelfCheck, CrossingsAreFoundWhereverTheyLieInALargeMesh)
{
    REQUIRE_ADAPTER();
    const int n = 224; // 100,352 faces of terrain
    auto height = [](int i, int j) { return 0.5 * std::sin(0.05 * i) + 0.4 * std::cos(0.07 * j); };
    std::vector<CGeoTriangle3d> terrain;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const CGeoPoint3d a(i, j, height(i, j)), b(i + 1, j, height(i + 1, j)),
                c(i + 1, j + 1, height(i + 1, j + 1)), d(i, j + 1, height(i, j + 1));
            terrain.emplace_back(a, b, c);
            terrain.emplace_back(a, c, d);
        }
    // A small upright face through the terrain at (x, y).
    auto pierce = [&](double x, double y) {
        std::vector<CGeoTriangle3d> t = terrain;
        t.emplace_back(CGeoPoint3d(x + 0.3, y + 0.3, -5), CGeoPoint3d(x + 0.6, y + 0.4, -5),
                       CGeoPoint3d(x + 0.45, y + 0.35, 5));
        return t;
    };
    // A long face across the whole terrain, above it or dipping through it.
    auto across = [&](double endHeight) {
        std::vector<CGeoTriangle3d> t = terrain;
        t.emplace_back(CGeoPoint3d(0.5, 0.5, 3), CGeoPoint3d(n - 0.5, 0.7, endHeight),
                       CGeoPoint3d(n / 2.0, 1.5, 3.2));
        return t;
    };
    // The same faces stood upright (x, y, z as z, x, y): the runs then lie
    // along another axis.
    auto upright = [](std::vector<CGeoTriangle3d> t) {
        for (CGeoTriangle3d& f : t) {
            CGeoPoint3d c[3];
            for (unsigned k = 0; k < 3; ++k)
                c[k] = CGeoPoint3d(f[k].z, f[k].x, f[k].y);
            f = CGeoTriangle3d(c[0], c[1], c[2]);
        }
        return t;
    };
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> tris;
        bool crossing;
    };
    const Case cases[] = {
        {"terrain", terrain, false},
        {"pierced near the start", pierce(2, 100), true},
        {"pierced in the middle", pierce(n / 2.0 + 0.1, 7), true},
        {"pierced near the end", pierce(n - 3, 200), true},
        {"a long face above", across(3), false},
        {"a long face dipping through", across(-3), true},
        {"upright, pierced in the middle", upright(pierce(n / 2.0 + 0.1, 7)), true},
        {"upright, a long face dipping through", upright(across(-3)), true},
        {"upright, a long face beside", upright(across(3)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!cgalPairs(c.tris).empty(), c.crossing);
        CGeoMeshTinSurface3d surface;
        surface.set(c.tris, false);
        AlgorithmAdapterConnection adapter;
        adapter.context().owner = &surface;
        EXPECT_EQ(adapterSelfChecking(adapter.context()), !c.crossing);
        adapter.context().owner = nullptr;
        EXPECT_EQ(surface.getLastErrorMsg().str(), c.crossing ? L"三角网自相交" : L"成功");
    }
}

TEST(SelfIntersection, FacesWithARepeatedCornerCountEachSharedCornerOnce)
{
    // A face, a face with no area along its first edge and a copy of that
    // one: the copies share two corners (not five corner pairs), and neither
    // folds onto the face.
    const CGeoPoint3d o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    const std::vector<CGeoTriangle3d> tris = {CGeoTriangle3d(o, x, y), CGeoTriangle3d(o, x, x),
                                              CGeoTriangle3d(o, x, x)};
    size_t records = 0;
    EXPECT_TRUE(kernelPairs(tris, records).empty());
    EXPECT_EQ(records, 0u);
    EXPECT_FALSE(CGeoMeshTinSolid3d(tris, true).isValid());
}

TEST(MeshFromIndexes, FacesNamingAPointTwiceAreLeftOutAndCounted)
{
    const std::vector<CGeoPoint3d> pts = {CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0),
                                          CGeoPoint3d(0, 1, 0)};
    CGeoMeshTrangular3d flat;
    ASSERT_TRUE(flat.set(pts, std::vector<int>{0, 1, 1, 2, 0, 2, 0, 1, 2}, true));
    ASSERT_EQ(flat.numTriangles(), 1u);
    EXPECT_EQ(flat.faces()[0].C().y, 1.0);
    EXPECT_EQ(flat.getLastErrorMsg().str(), L"已舍弃 2 个角点重复的三角形。");
    EXPECT_FALSE(flat.isSelfIntersection());

    CGeoMeshTrangular3d lists;
    ASSERT_TRUE(lists.set(pts, std::vector<std::vector<int>>{{1, 1, 1}, {0, 1, 2}}, false));
    EXPECT_EQ(lists.numTriangles(), 1u);
    EXPECT_EQ(lists.getLastErrorMsg().str(), L"已舍弃 1 个角点重复的三角形。");

    // Nothing but such faces: no face, so nothing changes.
    EXPECT_FALSE(lists.set(pts, std::vector<int>{0, 0, 1}, true));
    EXPECT_EQ(lists.numTriangles(), 1u);
    CGeoMeshTrangular3d sound;
    ASSERT_TRUE(sound.set(pts, std::vector<int>{0, 1, 2}, true));
    EXPECT_EQ(sound.getLastErrorMsg().str(), L"成功");
}

TEST(SelfIntersection, BooleanCheckReportsCrossingCorners)
{
    const CGeoMeshTinSolid3d box(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 2), true);
    const CGeoMeshTinSolid3d other(splitBox(CGeoPoint3d(2, 0, 0), CGeoPoint3d(3, 1, 1), 1), true);
    const CGeoMeshTinSolid3d crossing = flaggedValid<CGeoMeshTinSolid3d>(twoBoxes());
    ASSERT_TRUE(box.isValid() && other.isValid() && crossing.isValid());
    std::vector<CGeoPoint3d> points = {CGeoPoint3d(9, 9, 9)};
    CString message = L"x";
    EXPECT_TRUE(box.booleanCheck(other, points, message));
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(message.str(), L"成功");
    EXPECT_FALSE(box.booleanCheck(crossing, points, message));
    EXPECT_FALSE(points.empty());
    EXPECT_NE(message.str(), L"成功");
    // Every reported point is a corner of a face that crosses another.
    size_t records = 0;
    const Pairs pairs = kernelPairs(twoBoxes(), records);
    std::set<std::array<double, 3>> corners;
    for (const auto& [i, j] : pairs)
        for (uint32_t k : {i, j})
            for (unsigned c = 0; c < 3; ++c) {
                const CGeoPoint3d& p = crossing.faces()[k][c];
                corners.insert({p.x, p.y, p.z});
            }
    for (const CGeoPoint3d& p : points)
        EXPECT_TRUE(corners.count({p.x, p.y, p.z}) == 1);
    // An invalid solid: outputs untouched.
    const CGeoMeshTinSolid3d unchecked(twoBoxes(), false);
    points = {CGeoPoint3d(9, 9, 9)};
    message = L"x";
    EXPECT_FALSE(unchecked.booleanCheck(box, points, message));
    EXPECT_EQ(points.size(), 1u);
    EXPECT_EQ(message.str(), L"x");
}

TEST(SolidNormals, CornersOfABoxPointOutOfTheirFace)
{
    CGeoMeshTinSolid3d box(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 3, 4), 2), true);
    ASSERT_TRUE(box.isValid());
    box.setLastError(eMeshOperationFailed, L"x");
    EXPECT_TRUE(box.computeNormals());
    EXPECT_EQ(box.getLastError(), eMeshSuccess);
    EXPECT_TRUE(box.isValid());
    const CGeoPoint3d centre(1, 1.5, 2);
    for (const CGeoTriangleFace& f : box.faces()) {
        // The outward axis of the face's side of the box, by hand.
        const CGeoPoint3d m((f.A().x + f.B().x + f.C().x) / 3, (f.A().y + f.B().y + f.C().y) / 3,
                            (f.A().z + f.B().z + f.C().z) / 3);
        CGeoVector3d axis;
        if (std::fabs(m.x - 0) < 1e-9 || std::fabs(m.x - 2) < 1e-9)
            axis = CGeoVector3d(m.x > centre.x ? 1 : -1, 0, 0);
        else if (std::fabs(m.y - 0) < 1e-9 || std::fabs(m.y - 3) < 1e-9)
            axis = CGeoVector3d(0, m.y > centre.y ? 1 : -1, 0);
        else
            axis = CGeoVector3d(0, 0, m.z > centre.z ? 1 : -1);
        EXPECT_LT((f.faceNormal() - axis).length(), 1e-12);
        ASSERT_EQ(f.cornerNormalCount(), 3u);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_LT((f.cornerNormal(k) - axis).length(), 1e-12);
    }
    // Surfaces and solids that are not valid are left alone.
    CGeoMeshTinSurface3d surface(terrain(3), true);
    const std::vector<CGeoTriangleFace> before = surface.faces();
    EXPECT_TRUE(surface.computeNormals());
    EXPECT_EQ(surface.faces()[0].cornerNormalCount(), before[0].cornerNormalCount());
}

TEST(SolidNormals, SmoothCornersAverageByAngle)
{
    // A shallow pyramid of four faces over a square base: at the apex the
    // sides bend by less than 30 degrees and share one normal, straight up
    // by symmetry.
    const CGeoPoint3d a(0, 0, 0), b(2, 0, 0), c(2, 2, 0), d(0, 2, 0), top(1, 1, 0.2);
    const std::vector<CGeoTriangle3d> tris = {{a, b, top}, {b, c, top}, {c, d, top},
                                              {d, a, top}, {a, c, b},   {a, d, c}};
    CGeoMeshTinSolid3d pyramid(tris, true);
    ASSERT_TRUE(pyramid.isValid());
    EXPECT_TRUE(pyramid.computeNormals());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT((pyramid.faces()[i].cornerNormal(2) - CGeoVector3d(0, 0, 1)).length(), 1e-12);
}

TEST(PlaneSurface, CoversTheMeshThroughItsSection)
{
    CGeoMeshTinSolid3d box(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 2, 2), 2), true);
    ASSERT_TRUE(box.isValid());
    const CGeoExtents3d stored = box.extents();
    struct Case {
        const char* name;
        CGeoPlane plane;
        std::vector<CGeoPoint3d> corners; // section corners, by hand
    };
    const Case cases[] = {
        {"level",
         CGeoPlane(CGeoPoint3d(0, 0, 0.5), CGeoVector3d(0, 0, 1)),
         {{0, 0, 0.5}, {2, 0, 0.5}, {2, 2, 0.5}, {0, 2, 0.5}}},
        {"upright",
         CGeoPlane(CGeoPoint3d(1.5, 0, 0), CGeoVector3d(-1, 0, 0)),
         {{1.5, 0, 0}, {1.5, 2, 0}, {1.5, 2, 2}, {1.5, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGeoMeshTinSurface3d s = box.FromPlane(c.plane, CGeoExtents3d());
        ASSERT_GT(s.numTriangles(), 0u);
        EXPECT_TRUE(s.isValid());
        // Flat in the plane, turned along its normal, and through the
        // section's corners.
        for (const CGeoTriangleFace& f : s.faces()) {
            for (unsigned k = 0; k < 3; ++k)
                EXPECT_LT(std::fabs(c.plane.signedDistanceTo(f[k])), 1e-9);
            EXPECT_LT((f.normal() - c.plane.normal().normal()).length(), 1e-9);
        }
        for (const CGeoPoint3d& p : c.corners)
            EXPECT_TRUE(s.isOn(p)) << p.x << " " << p.y << " " << p.z;
        // It covers the cover triangle of the stored extents, which stay.
        CGeoTriangle3d cover;
        box.planeCoverTriangle(cover, c.plane);
        EXPECT_NEAR(s.area(), cover.area(), 1e-6 * cover.area());
        EXPECT_EQ(box.extents().maxPoint().x, stored.maxPoint().x);
    }
    // At survey coordinates the section keeps its digits.
    CGeoMeshTinSolid3d far(
        splitBox(CGeoPoint3d(500000, 3000000, 100), CGeoPoint3d(500040, 3000030, 120), 3), true);
    ASSERT_TRUE(far.isValid());
    const CGeoPlane level(CGeoPoint3d(500000, 3000000, 107.5), CGeoVector3d(0, 0, 1));
    const CGeoMeshTinSurface3d cut = far.FromPlane(level, CGeoExtents3d());
    ASSERT_GT(cut.numTriangles(), 0u);
    for (const CGeoTriangleFace& f : cut.faces())
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_NEAR(f[k].z, 107.5, 1e-6);
    EXPECT_TRUE(cut.isOn(CGeoPoint3d(500040, 3000030, 107.5)));
    EXPECT_TRUE(cut.isOn(CGeoPoint3d(500000, 3000030, 107.5)));
    // A plane that misses the mesh gives an empty surface.
    EXPECT_EQ(box.FromPlane(CGeoPlane(CGeoPoint3d(0, 0, 9), CGeoVector3d(0, 0, 1)), CGeoExtents3d())
                  .numTriangles(),
              0u);
    // An empty mesh takes a proper box as its extents and gives nothing.
    CGeoMeshTrangular3d empty;
    const CGeoExtents3d box2(0, 0, 0, 4, 5, 6);
    EXPECT_EQ(empty.FromPlane(CGeoPlane(CGeoPoint3d(0, 0, 1), CGeoVector3d(0, 0, 1)), box2)
                  .numTriangles(),
              0u);
    EXPECT_EQ(empty.extents().maxPoint().y, 5.0);
    // The surface made from a plane and a box is empty and not valid.
    const CGeoMeshTinSurface3d made(CGeoPlane(CGeoPoint3d(0, 0, 1), CGeoVector3d(0, 0, 1)), box2);
    EXPECT_EQ(made.numTriangles(), 0u);
    EXPECT_FALSE(made.isValid());
    EXPECT_EQ(made.getLastError(), eMeshSuccess);
    EXPECT_EQ(made.extents().minPoint().x, CGeoExtents3d().minPoint().x);
}

} // namespace
