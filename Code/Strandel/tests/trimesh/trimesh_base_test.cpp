// The mesh base: defaults, clearing, vertex tests through the index,
// transforms, normals, flat arrays, copies and equality.
#include "CGeoMeshTrangular3d.h"
#include "trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

// The unit square cut along its diagonal from (0,0,0) to (1,1,0). Both triangles run
// counterclockwise seen from +z, so their computed normals are (0,0,1); the test of setNormals
// relies on that.
std::vector<CGeoTriangle3d> twoFaces()
{
    return {CGeoTriangle3d({0, 0, 0}, {1, 0, 0}, {1, 1, 0}),
            CGeoTriangle3d({0, 0, 0}, {1, 1, 0}, {0, 1, 0})};
}

TEST(MeshBase, NewMeshDefaults)
{
    CGeoMeshTrangular3d m;
    EXPECT_FALSE(m.isValid());
    EXPECT_EQ(m.getLastError(), eMeshSuccess);
    EXPECT_EQ(m.getLastErrorMsg().str(), L"成功");
    EXPECT_TRUE(m.getTransMartix().isIdentity());
    // Extents without points are inside out, the minimum above the maximum, so that the first
    // point added replaces both.
    EXPECT_EQ(m.extents().minPoint().x, DBL_MAX);
    EXPECT_EQ(m.extents().maxPoint().z, -DBL_MAX);
    EXPECT_EQ(m.settings().algorithmLibrary(), 2);
    std::vector<const CGeoTriangleFace*> found;
    EXPECT_EQ(m.facesInBox(CGeoExtents3d(-1, -1, -1, 1, 1, 1), found), 0u);
}

TEST(MeshBase, SettingsComeFromTheProcessOnlyAfterClearPara)
{
    // The settings are shared by the whole process and put back by the last statement. The checks
    // between are EXPECT, which carry on after a failure; an ASSERT would return early and leave
    // library 0 to later tests.
    const CGeoTal saved = CGeoContext::gTal;
    CGeoContext::gTal.setAlgorithmLibrary(0);
    CGeoMeshTrangular3d m;
    // Made after the process went over to library 0, the mesh still starts from its own default.
    EXPECT_EQ(m.settings().algorithmLibrary(), 2);
    m.set(twoFaces(), true);
    // The error is set before clear() so that the check below can show that clearing leaves it
    // standing.
    m.setLastError(eMeshOperationFailed, L"x");
    m.clear();
    EXPECT_EQ(m.settings().algorithmLibrary(), 0);
    EXPECT_EQ(m.numTriangles(), 0u);
    EXPECT_FALSE(m.isValid());
    EXPECT_EQ(m.getLastError(), eMeshOperationFailed);
    CGeoContext::gTal = saved;
}

TEST(MeshBase, ClearResDropsTheIndexWithTheFaces)
{
    CGeoMeshTrangular3d m;
    m.set(terrain(8), true);
    std::vector<const CGeoTriangleFace*> found;
    // This query has to find something, or the zero after clearRes() would prove nothing.
    EXPECT_GT(m.facesInBox(CGeoExtents3d(2, 2, -10, 3, 3, 10), found), 0u);
    m.clearRes();
    // The list still holds addresses from the first query. The call has to empty it even when it
    // finds nothing, as those faces are gone.
    EXPECT_EQ(m.facesInBox(CGeoExtents3d(2, 2, -10, 3, 3, 10), found), 0u);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(m.isOn(CGeoPoint3d(2, 2, terrainHeight(2, 2))));
}

TEST(MeshBase, OctreeFilesEveryFaceOnce)
{
    CGeoMeshTrangular3d m;
    EXPECT_EQ(m.octree(), nullptr);
    m.set(terrain(12, 1.0, 500000.0, 3000000.0), true);
    // The tree belongs to the mesh and files the addresses of its faces, so this pointer and the
    // root box taken from it are used only until the mesh is set again.
    const CGeoOctree* tree = m.octree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->depthLimit(), 8);
    // The root is the extents grown by 1 % of their size on each side.
    const CGeoExtents3d e = m.extents();
    const CGeoExtents3d& root = tree->root()->box();
    const double gx = 0.01 * (e.maxPoint().x - e.minPoint().x);
    EXPECT_NEAR(root.minPoint().x, e.minPoint().x - gx, 1e-6);
    EXPECT_NEAR(root.maxPoint().x, e.maxPoint().x + gx, 1e-6);
    // Every face once, by address, in the mesh's tree and in a caller's.
    CGeoOctree mine;
    // The caller's tree is filled with addresses of the same faces, so it too depends on the mesh
    // keeping them.
    m.octree(mine);
    for (const CGeoOctree* t : {tree, static_cast<const CGeoOctree*>(&mine)}) {
        std::vector<const void*> all;
        t->query(e, all);
        // A query answers in the tree's order. The faces lie one after another in memory, so
        // sorted addresses follow the face list, and a face filed twice or left out shows as a
        // mismatch. The size is asserted first because the loop indexes the faces by it.
        std::sort(all.begin(), all.end());
        ASSERT_EQ(all.size(), m.numTriangles());
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i], &m.faces()[i]);
    }
    // A mesh set again without faces keeps no tree over freed ones.
    m.set(std::vector<CGeoTriangle3d>(), true);
    // Setting an empty list still makes a tree; only clearRes() takes it away.
    EXPECT_NE(m.octree(), nullptr);
    m.clearRes();
    EXPECT_EQ(m.octree(), nullptr);
}

TEST(MeshBase, IsOnCountsVerticesOnly)
{
    CGeoMeshTrangular3d m;
    m.set(twoFaces(), true);
    EXPECT_TRUE(m.isOn(CGeoPoint3d(1, 1, 0)));
    // Vertices are matched within a tolerance: 5e-11 off still counts.
    EXPECT_TRUE(m.isOn(CGeoPoint3d(1, 1, 5e-11)));
    // This point lies inside the first triangle and the next one halfway along its lower edge, yet
    // neither is a corner.
    EXPECT_FALSE(m.isOn(CGeoPoint3d(0.5, 0.25, 0)));
    EXPECT_FALSE(m.isOn(CGeoPoint3d(0.5, 0, 0)));
}

TEST(MeshBase, FacesInBoxMatchesBruteForce)
{
    CGeoMeshTrangular3d m;
    const std::vector<CGeoTriangle3d> tris = terrain(30, 2.0, 500000.0, 3000000.0);
    m.set(tris, true);
    // A small patch, a thin slice in height, a box ending at x = 499999 just short of the
    // terrain's start at 500000, and one reaching past the far corner.
    const CGeoExtents3d boxes[] = {
        {500010, 3000010, -100, 500013.5, 3000011, 100},
        {500000, 3000000, 2.0, 500060, 3000060, 3.0},
        {499000, 2999000, -100, 499999, 3000060, 100},
        {500059, 3000059, -100, 500061, 3000061, 100},
    };
    for (const CGeoExtents3d& box : boxes) {
        std::vector<const CGeoTriangleFace*> got;
        m.facesInBox(box, got);
        std::vector<const CGeoTriangleFace*> want;
        for (const CGeoTriangleFace& f : m.faces()) {
            const CGeoExtents3d b = f.extents();
            // Boxes that only touch count as meeting, hence <= on both ends of each axis. It is
            // the face's box that is tested, not the triangle itself.
            if (b.minPoint().x <= box.maxPoint().x && box.minPoint().x <= b.maxPoint().x &&
                b.minPoint().y <= box.maxPoint().y && box.minPoint().y <= b.maxPoint().y &&
                b.minPoint().z <= box.maxPoint().z && box.minPoint().z <= b.maxPoint().z)
                want.push_back(&f);
        }
        // The vectors are compared element by element, so facesInBox must answer in face order and
        // without repeats, whatever order the tree is walked in.
        EXPECT_EQ(got, want);
    }
}

TEST(MeshBase, TransformMovesVerticesNormalsExtentsAndIndex)
{
    CGeoMeshTinSolid3d m(CGeoExtents3d(0, 0, 0, 1, 1, 1));
    ASSERT_TRUE(m.isValid());
    // Storing a matrix moves nothing by itself; were it applied by the next call, the minimum x
    // would be 100.
    m.setTtransMartix(CGeoMatrix3d::translation(CGeoVector3d(100, 0, 0)));
    // The identity moves nothing: the stored matrix is not applied again.
    m.transformBy(CGeoMatrix3d());
    EXPECT_EQ(m.extents().minPoint().x, 0.0);
    const CGeoMatrix3d turn = CGeoMatrix3d::rotation(M_PI / 2, CGeoVector3d::kZAxis);
    const CGeoMatrix3d move = CGeoMatrix3d::translation(CGeoVector3d(10, 20, 30));
    m.transformBy(turn * move); // points in row form: turn, then move
    // Corner (1,1,0) turns to (-1,1,0) and moves to (9,21,30), which gives both the least x and
    // the greatest y. In the other order the origin would land at (-20,10,30).
    EXPECT_NEAR(m.extents().minPoint().x, 9.0, 1e-12);
    EXPECT_NEAR(m.extents().maxPoint().y, 21.0, 1e-12);
    EXPECT_NEAR(m.extents().minPoint().z, 30.0, 1e-12);
    // The corner from the origin is found at its new place and no longer at its old one, so the
    // index follows the move.
    EXPECT_TRUE(m.isOn(CGeoPoint3d(10, 20, 30)));
    EXPECT_FALSE(m.isOn(CGeoPoint3d(0, 0, 0)));
    // Every face normal still points out of the moved box, along its plane.
    const CGeoPoint3d centre = m.extents().centrePoint();
    for (const CGeoTriangleFace& f : m.faces()) {
        // From the centre of a convex box every face lies outward, so the product with an outward
        // normal is positive, here 0.5. Normals left unturned would fail on the four upright
        // sides.
        const CGeoVector3d out = f.A() - centre;
        EXPECT_GT(f.faceNormal().dotProduct(out), 0.0);
        EXPECT_NEAR((f.faceNormal() - f.normal()).length(), 0.0, 1e-12);
        EXPECT_NEAR((f.cornerNormal(2) - f.normal()).length(), 0.0, 1e-12);
    }
    // The stored matrix is separate from the transform applied and stays as it was set.
    EXPECT_TRUE(m.getTransMartix().isEqualTo(CGeoMatrix3d::translation(CGeoVector3d(100, 0, 0))));
}

TEST(MeshBase, SetNormalsNeedsBothListsAtTheirSizes)
{
    CGeoMeshTrangular3d m;
    m.set(twoFaces(), false);
    // Two faces take 2 x 3 x 3 = 18 values for the corner normals and 2 x 3 = 6 for the face
    // normals.
    const std::vector<double> nine(18, 0.5), three(6, 0.25);
    m.setNormals(three, nine); // swapped sizes: nothing
    EXPECT_EQ(m.faces()[0].faceNormal().z, 1.0);
    std::vector<double> faces = {0, 1, 0, 0, 0, 0};
    m.setNormals(nine, faces);
    EXPECT_EQ(m.faces()[0].faceNormal().y, 1.0);
    // Corner normals are kept as given, not scaled to unit length: (0.5, 0.5, 0.5) is about 0.87
    // long.
    EXPECT_EQ(m.faces()[0].cornerNormal(1).x, 0.5);
    // A zero face normal leaves that face's.
    EXPECT_EQ(m.faces()[1].faceNormal().z, 1.0);
    // Only the face normal is skipped for a zero vector; the corner normals of that face are still
    // replaced.
    EXPECT_EQ(m.faces()[1].cornerNormal(2).z, 0.5);
}

TEST(MeshBase, FlatArraysOfResultsAndOfInputs)
{
    CGeoMeshTrangular3d m;
    m.set(std::vector<CGeoTriangle3d>{CGeoTriangle3d({1, 2, 3}, {4, 5, 6}, {7, 8, 10})}, false);
    std::vector<double> c;
    std::vector<uint64_t> idx;
    m.get(c, idx, true);
    EXPECT_EQ(c, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 10}));
    // Corners are not merged on the way out, so the indices simply count up.
    EXPECT_EQ(idx, (std::vector<uint64_t>{0, 1, 2}));

    CGeoMeshTrangular3d in;
    in.setInputs(
        CGeoPolyline3d(std::vector<CGeoPoint3d>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}), {},
        {CGeoPolyline3d(std::vector<CGeoPoint3d>{{0, 0, 0}, {1, 1, 0}})},
        {{0.2, 0.1, 0}, {0.5, 0.2, 0}, {0.7, 0.3, 0}});
    in.setTtransMartix(CGeoMatrix3d::translation(CGeoVector3d(0, 0, 5)));
    in.get(c, idx, false);
    // Each list of inputs gives its count and then the size of each line: one outline of 4 points,
    // no lines in the second list, one line of 2, then 3 single points. Together that is 9 points,
    // or 27 coordinates.
    EXPECT_EQ(idx, (std::vector<uint64_t>{1, 4, 0, 1, 2, 3}));
    ASSERT_EQ(c.size(), 27u);
    EXPECT_EQ(c[2], -5.0); // through the inverse of the stored matrix
}

TEST(MeshBase, FromArraysBuildsTransformsAndRefusesBadIndexes)
{
    CGeoMeshTrangular3d m;
    const std::vector<double> c = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    m.setTtransMartix(CGeoMatrix3d::translation(CGeoVector3d(0, 0, 2)));
    // Seven indices make two triangles; the odd one at the end is ignored.
    ASSERT_TRUE(m.fromArrays(c, {0, 1, 2, 0, 2, 3, 1}));
    EXPECT_EQ(m.numTriangles(), 2u);
    EXPECT_EQ(m.faces()[1].C().z, 2.0);
    // The matrix is used up by the build (z 0 + 2 = 2) and reset, so that it is not applied to
    // these faces a second time.
    EXPECT_TRUE(m.getTransMartix().isIdentity());
    EXPECT_EQ(m.extents().minPoint().z, 2.0);
    // Four points allow indices 0 to 3, so 4 is the first one out of range. The refusal also drops
    // the two triangles held before.
    EXPECT_FALSE(m.fromArrays(c, {0, 1, 4}));
    EXPECT_EQ(m.numTriangles(), 0u);
    EXPECT_FALSE(m.set(c, {0, 1, 7}, true, L"x"));
    // The return value tells only that the lists were taken in. Whether the mesh is valid comes
    // from the flag, and false records an error beside it.
    EXPECT_TRUE(m.set(c, {0, 1, 2}, false, L"无效"));
    EXPECT_EQ(m.getLastError(), eMeshInvalidResult);
    EXPECT_FALSE(m.isValid());
}

// Lists of tens of thousands of faces are filled by several threads into
// storage backed beforehand: every face and every value must still land in
// its own place, as a plain loop over the faces puts it.
TEST(MeshBase, LargeFlatListsGoInAndOutFaceForFace)
{
    const size_t n = 60000;
    std::vector<double> coords;
    std::vector<uint64_t> idx;
    const size_t points = n + 2;
    for (size_t i = 0; i < points; ++i)
        coords.insert(coords.end(), {5e5 + 0.37 * static_cast<double>(i % 997),
                                     3e6 + 0.11 * static_cast<double>(i / 997),
                                     std::sin(0.013 * static_cast<double>(i))});
    // Faces over points in scattered order, so that no face's corners follow
    // from its place in the list.
    for (size_t f = 0; f < n; ++f) {
        // 7919 shares no factor with the 60002 points, so every face starts at a different one:
        // face 8 starts at 63352 - 60002 = 3350. The remainders below wrap the last corners round
        // to the first points.
        const uint64_t a = (f * 7919) % points;
        idx.insert(idx.end(), {a, (a + 1) % points, (a + 2) % points});
    }
    const CGeoMatrix3d move = CGeoMatrix3d::translation(CGeoVector3d(-5e5, -3e6, 2));
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "with a matrix" : "without a matrix");
        CGeoMeshTrangular3d m;
        if (moved)
            m.setTtransMartix(move);
        ASSERT_TRUE(m.fromArrays(coords, idx));
        ASSERT_EQ(m.numTriangles(), n);
        CGeoExtents3d box;
        for (size_t f = 0; f < n; ++f) {
            CGeoPoint3d p[3];
            for (unsigned k = 0; k < 3; ++k) {
                const size_t j = static_cast<size_t>(idx[3 * f + k]);
                p[k].set(coords[3 * j], coords[3 * j + 1], coords[3 * j + 2]);
            }
            CGeoTriangleFace expected{CGeoTriangle3d(p[0], p[1], p[2])};
            if (moved) {
                // The normals are taken before the move and put back after it. A shift keeps
                // directions, but normals worked out again from the moved corners could differ in
                // the last digits, and the comparison below is exact.
                const CGeoVector3d corners[3] = {expected.cornerNormal(0), expected.cornerNormal(1),
                                                 expected.cornerNormal(2)};
                const CGeoVector3d face = expected.faceNormal();
                expected.CGeoTriangle3d::transformBy(move);
                expected.setAllNormals(corners, face);
            }
            const CGeoTriangleFace& got = m.faces()[f];
            for (unsigned k = 0; k < 3; ++k) {
                // Exact equality is meant: the threads must do the same arithmetic as this loop.
                // ASSERT stops at the first wrong face instead of reporting thousands.
                ASSERT_EQ(got[k].x, expected[k].x) << "face " << f;
                ASSERT_EQ(got[k].y, expected[k].y) << "face " << f;
                ASSERT_EQ(got[k].z, expected[k].z) << "face " << f;
                ASSERT_EQ(got.cornerNormal(k).z, expected.cornerNormal(k).z) << "face " << f;
                box.addPoint(expected[k]);
            }
            ASSERT_EQ(got.normal().x, expected.normal().x) << "face " << f;
            ASSERT_EQ(got.faceNormal().y, expected.faceNormal().y) << "face " << f;
            ASSERT_EQ(got.cornerNormalCount(), 3u);
        }
        // The least and greatest of the same values do not depend on the order they are gathered
        // in, so this too can be exact.
        EXPECT_EQ(m.extents().minPoint().x, box.minPoint().x);
        EXPECT_EQ(m.extents().maxPoint().z, box.maxPoint().z);

        // Out again: nine values and three indices per face, in face order.
        std::vector<double> c;
        std::vector<uint64_t> i;
        m.toArrays(c, i, true);
        ASSERT_EQ(c.size(), 9 * n);
        ASSERT_EQ(i.size(), 3 * n);
        for (size_t f = 0; f < n; ++f)
            for (unsigned k = 0; k < 3; ++k) {
                const CGeoPoint3d& p = m.faces()[f][k];
                // Corner 2 of face 5, for example, has index 17 and its x at position 51.
                ASSERT_EQ(i[3 * f + k], 3 * f + k);
                ASSERT_EQ(c[9 * f + 3 * k], p.x) << "face " << f;
                ASSERT_EQ(c[9 * f + 3 * k + 1], p.y) << "face " << f;
                ASSERT_EQ(c[9 * f + 3 * k + 2], p.z) << "face " << f;
            }
    }
}

TEST(MeshBase, CopiesAndEquality)
{
    CGeoMeshTinSolid3d box(CGeoExtents3d(0, 0, 0, 2, 2, 2));
    box.setLastError(eMeshLibraryUnsupported, L"算法库不支持的接口");
    CGeoMeshTinSolid3d copy(box);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.getLastError(), eMeshLibraryUnsupported);
    EXPECT_EQ(copy.numTriangles(), 12u);
    // The copy answers vertex tests, so it has a working index, unlike the base copy below.
    EXPECT_TRUE(copy.isOn(CGeoPoint3d(2, 2, 2)));
    EXPECT_TRUE(copy == box);
    // The base copy keeps faces but no index or extents.
    CGeoMesh3d base(box);
    EXPECT_EQ(base.getLastError(), eMeshSuccess);
    EXPECT_EQ(base.extents().minPoint().x, DBL_MAX);
    EXPECT_FALSE(base.isOn(CGeoPoint3d(2, 2, 2)));

    std::vector<CGeoTriangle3d> tris = splitBox({0, 0, 0}, {2, 2, 2}, 1);
    CGeoMeshTinSolid3d same(tris, true);
    CGeoMeshTinSolid3d sameAgain(tris, false);
    // The flag passed with the triangles takes no part in equality.
    EXPECT_TRUE(same == sameAgain);
    // Another face order gives other index lists: not equal, as the
    // topologies compare.
    std::reverse(tris.begin(), tris.end());
    CGeoMeshTinSolid3d other(tris, true);
    EXPECT_TRUE(other != same);
    // Back to the first order, so that the missing triangle is the only difference.
    std::reverse(tris.begin(), tris.end());
    tris.pop_back();
    CGeoMeshTinSolid3d fewer(tris, true);
    EXPECT_TRUE(fewer != same);
}

TEST(MeshBase, TopologyMergesSharedCorners)
{
    CGeoMeshTrangular3d m;
    m.set(terrain(4), false);
    const CGeoTriangleTopology topo = m.topology();
    // A grid of 4 x 4 squares has 5 x 5 = 25 points and 32 triangles, whose 96 corners are merged.
    // indexSize() counts triangles, not corners.
    EXPECT_EQ(topo.pointSize(), 25u);
    EXPECT_EQ(topo.indexSize(), 32u);
    // Strictly rising neighbours prove both that the points are sorted and that none occurs twice.
    for (size_t i = 1; i < topo.points().size(); ++i)
        EXPECT_TRUE(CGeoPoint3d::lexicographicLess(topo.points()[i - 1], topo.points()[i]));
}

TEST(MeshBase, EdgeIsCreatableByName)
{
    // The factory hands over a plain pointer that the caller must delete.
    CObject* o = CRuntimeClass::createObject("CGeoEdge3d");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->IsKindOf(VASK_RUNTIME_CLASS(CGeoLineSeg3d)));
    delete o;
    for (const char* name : {"CGeoMeshTrangular3d", "CGeoMeshTinSurface3d", "CGeoMeshTinSolid3d"}) {
        CObject* mesh = CRuntimeClass::createObject(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_TRUE(mesh->IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTrangular3d)));
        delete mesh;
    }
}

} // namespace
