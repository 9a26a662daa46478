// The tetrahedral mesh: volume, the setters, filling closed solids (checked
// face by face against the solid), and its files with golden bytes.
#include "CGeoMeshTetrahedron3d.h"
#include "CGeoMeshTrangular3d.h"
#include "trimesh_fixtures.h"

#include "adapter_required.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

using namespace Vask;
using namespace TrimeshFixtures;

namespace {

// Checks the tetrahedral mesh against volumes worked out by hand, against the triangles of the
// solid it was filled from, and against exact file contents. The tetrahedron built here, with
// volume 1/6, serves as simple input and as a marker that shows whether a refused call has touched
// the mesh. Filling tests pass their result to expectFills, which compares faces by exact
// coordinates. The algorithm library is chosen through the global CGeoContext::gTal, so tests that
// switch it keep a copy and put it back.
CGeoTetrahedron unitTetrahedron()
{
    return CGeoTetrahedron(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0), CGeoPoint3d(0, 1, 0),
                           CGeoPoint3d(0, 0, 1));
}

// An L-shaped prism of height 1 (plan area 3): not convex.
std::vector<CGeoTriangle3d> lPrism()
{
    // The corners run counterclockwise seen from above, which the fans and sides below rely on to
    // face outward. The area is the 2 x 2 square less a unit square, 4 - 1 = 3.
    const double ring[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<CGeoTriangle3d> tris;
    // The remainder lets the side loop ask for corner 6 and get corner 0, which closes the ring.
    auto p = [&](int i, double z) { return CGeoPoint3d(ring[i % 6][0], ring[i % 6][1], z); };
    // Fans from the reflex corner 3 cover the L; bottom faces down, top up.
    const int fan[4][2] = {{4, 5}, {5, 0}, {0, 1}, {1, 2}};
    // The fan triangles have areas 0.5, 1, 1 and 0.5, together 3. The bottom copy exchanges the
    // last two corners and so faces down.
    for (const auto& f : fan) {
        tris.emplace_back(p(3, 1), p(f[0], 1), p(f[1], 1));
        tris.emplace_back(p(3, 0), p(f[1], 0), p(f[0], 0));
    }
    for (int i = 0; i < 6; ++i) {
        // Each side is cut along the diagonal from the bottom of corner i to the top of corner i +
        // 1. For i = 0 the first triangle gives (2, 0, 0) x (2, 0, 1) = (0, -2, 0), away from the
        // body.
        tris.emplace_back(p(i, 0), p(i + 1, 0), p(i + 1, 1));
        tris.emplace_back(p(i, 0), p(i + 1, 1), p(i, 1));
    }
    return tris;
}

using Key = std::array<std::array<double, 3>, 3>;

// Sorting the corners makes the key independent of their order, so two tetrahedra that meet in a
// face produce the same key although they list it differently. There is no tolerance: a corner
// moved by the last digit counts as another face.
Key faceKey(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
{
    Key k = {{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}}};
    std::sort(k.begin(), k.end());
    return k;
}

// Every tetrahedron has volume, the faces used once are exactly the solid's
// triangles, no face is used more than twice, and the volumes add up to the
// solid's.
void expectFills(const CGeoMeshTetrahedron3d& tets, const std::vector<CGeoTriangle3d>& surface,
                 double volume)
{
    // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
    ASSERT_FALSE(tets.tetrahedra().empty());
    std::map<Key, int> uses;
    double sum = 0.0;
    for (const CGeoTetrahedron& t : tets.tetrahedra()) {
        EXPECT_GT(t.volume(), 1e-12);
        sum += t.volume();
        // Each face leaves out one corner, in turn 3, 2, 1 and 0. Their turning does not matter
        // here, since faceKey sorts it away.
        const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
        for (const auto& f : faces)
            ++uses[faceKey(t[f[0]], t[f[1]], t[f[2]])];
    }
    std::map<Key, int> outer;
    for (const auto& [key, n] : uses) {
        EXPECT_LE(n, 2);
        if (n == 1)
            outer[key] = 1;
    }
    // Both maps store 1 for each key, so comparing them compares just the sets of faces, and a
    // mismatch prints the coordinates concerned.
    std::map<Key, int> want;
    for (const CGeoTriangle3d& t : surface)
        want[faceKey(t.A(), t.B(), t.C())] = 1;
    EXPECT_EQ(outer, want);
    // The tolerance grows with the size but does not shrink below 1e-9: a volume of 1000 is
    // allowed 1e-6. The sum is formed here as well, so that the mesh's own volume() is not the
    // only witness.
    EXPECT_NEAR(sum, volume, 1e-9 * std::max(1.0, volume));
    EXPECT_NEAR(tets.volume(), volume, 1e-9 * std::max(1.0, volume));
}

TEST(TetrahedralMesh, VolumeSettersAndCopies)
{
    CGeoMeshTetrahedron3d m;
    EXPECT_EQ(m.volume(), 0.0);
    m.set(std::vector<CGeoTetrahedron>{unitTetrahedron()});
    EXPECT_NEAR(m.volume(), 1.0 / 6.0, 1e-15);

    CGeoMeshTetrahedron3d empty;
    // Setting from an empty mesh returns false and yet empties this one, unlike a refused solid,
    // which leaves the tetrahedra in place.
    EXPECT_FALSE(m.set(empty));
    EXPECT_TRUE(m.tetrahedra().empty());

    // The adapter form: twelve indexes per tetrahedron, the remainder ignored.
    const std::vector<double> coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5};
    const std::vector<uint64_t> one = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    // Twelve indexes are the four faces of one tetrahedron. Two copies and one stray index make 25
    // entries, and 25 / 12 = 2 tetrahedra.
    std::vector<uint64_t> idx = one;
    idx.insert(idx.end(), one.begin(), one.end());
    idx.push_back(4);
    // Set beforehand to show that filling from coordinates puts the matrix back to the identity.
    m.setTtransMartix(CGeoMatrix3d().setToTranslation(CGeoVector3d(1, 2, 3)));
    m.set(coords, idx, false, L"m");
    EXPECT_EQ(m.tetrahedra().size(), 2u);
    // The false flag passed to set comes back as the invalid state with eMeshInvalidResult, and
    // the given text becomes the message.
    EXPECT_FALSE(m.isValid());
    EXPECT_EQ(m.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(m.getLastErrorMsg().str(), L"m");
    EXPECT_TRUE(m.getTransMartix().isIdentity());
    // Sorted corners: (0,0,0), (0,0,1), (0,1,0), (1,0,0).
    EXPECT_TRUE(m.tetrahedra()[0][1].isEqualTo(CGeoPoint3d(0, 0, 1)));
    // Equal tetrahedra are neither merged nor dropped here, so their volumes add up to twice 1/6.
    EXPECT_NEAR(m.volume(), 2.0 / 6.0, 1e-15);

    // Only three distinct corners, or an index past the points: a default one.
    const std::vector<uint64_t> flat = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const std::vector<uint64_t> outside = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 99};
    // flat names only points 0, 1 and 2, and outside names 99 although 15 coordinates make just 5
    // points. Neither shortens the list: a default tetrahedron takes the place, and the mesh is as
    // valid as the flag says.
    for (const auto& bad : {flat, outside}) {
        m.set(coords, bad, true, L"");
        ASSERT_EQ(m.tetrahedra().size(), 1u);
        EXPECT_TRUE(m.tetrahedra()[0].apex().isEqualTo(CGeoTetrahedron().apex()));
        EXPECT_TRUE(m.isValid());
    }

    // Copies take the tetrahedra only.
    m.set(std::vector<CGeoTetrahedron>{unitTetrahedron()});
    CGeoMeshTetrahedron3d copy(m);
    // The valid state does not travel with the tetrahedra, so code that copies a mesh cannot rely
    // on isValid() of the copy.
    EXPECT_FALSE(copy.isValid());
    EXPECT_EQ(copy.tetrahedra().size(), 1u);
    EXPECT_TRUE(copy == m);

    // Topologies: quadruples, and refusals that empty the list.
    CGeoTriangleTopology topo;
    topo.set({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}});
    EXPECT_TRUE(m.set(topo));
    EXPECT_NEAR(m.volume(), 1.0 / 6.0, 1e-15);
    // Four points allow the indexes 0 to 3, so 4 is one too far. The whole topology is refused,
    // and the tetrahedron from the successful set above is gone.
    topo.set({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 4}});
    EXPECT_FALSE(m.set(topo));
    EXPECT_TRUE(m.tetrahedra().empty());
    EXPECT_FALSE(m.set(CGeoTriangleTopology()));
}

TEST(TetrahedralMesh, TopologyMergesCornersOfNeighbours)
{
    // Two tetrahedra sharing a face: 5 points, 2 quadruples; a repeat drops.
    const CGeoTetrahedron a = unitTetrahedron();
    const CGeoTetrahedron b(CGeoPoint3d(1, 0, 0), CGeoPoint3d(0, 1, 0), CGeoPoint3d(0, 0, 1),
                            CGeoPoint3d(1, 1, 1 + 1e-12));
    CGeoMeshTetrahedron3d m;
    m.set(std::vector<CGeoTetrahedron>{a, b, a});
    const CGeoTriangleTopology topo = m.topology();
    // Twelve corners come down to 5 points: three on the common face and one apex on either side
    // of it.
    EXPECT_EQ(topo.pointSize(), 5u);
    ASSERT_EQ(topo.indexSize(), 2u);
    // Points are numbered in sorted order: (0,0,0), (0,0,1), (0,1,0), (1,0,0). The tetrahedron's
    // own order of origin, x, y, z therefore reads 0, 3, 2, 1.
    EXPECT_EQ(topo.indexs()[0], (std::vector<int>{0, 3, 2, 1}));
}

TEST(TetrahedralMesh, FillsClosedSolids)
{
    struct Case {
        const char* name;
        std::vector<CGeoTriangle3d> surface;
        double volume;
    };
    // The volumes are 2 * 3 * 4 = 24, 10 * 20 * 5 = 1000 and plan area 3 times height 1. The far
    // box brings coordinates in the millions. The convex hull of the L has volume 3.5, so a mesher
    // that fills the hull instead of the body is caught.
    const Case cases[] = {
        {"box", splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 3, 4), 2), 24.0},
        {"far box", splitBox(CGeoPoint3d(500000, 3000000, 10), CGeoPoint3d(500010, 3000020, 15), 3),
         1000.0},
        {"L prism", lPrism(), 3.0},
    };
    // The kernel's own mesher (library 0) keeps the solid's faces exactly.
    const CGeoTal saved = CGeoContext::gTal;
    CGeoContext::gTal.setAlgorithmLibrary(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoMeshTinSolid3d solid(c.surface, true);
        ASSERT_TRUE(solid.isValid());
        CGeoMeshTetrahedron3d tets(solid);
        EXPECT_EQ(tets.getLastError(), eMeshSuccess);
        EXPECT_TRUE(tets.isValid());
        expectFills(tets, c.surface, c.volume);
        // A closed triangle topology is filled the same way.
        CGeoMeshTetrahedron3d fromTopo;
        EXPECT_TRUE(fromTopo.set(solid.topology()));
        EXPECT_NEAR(fromTopo.volume(), c.volume, 1e-9 * c.volume);
    }
    CGeoContext::gTal = saved;
}

TEST(TetrahedralMesh, FillsThroughTheAdapterOnLibrary2)
{
    REQUIRE_ADAPTER();
    const CGeoTal saved = CGeoContext::gTal;
    CGeoContext::gTal.setAlgorithmLibrary(2);
    CGeoMeshTinSolid3d cube(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 1), true);
    ASSERT_TRUE(cube.isValid());
    CGeoMeshTetrahedron3d tets;
    // A failure is planted first, so the success status and message read below must have been
    // written by set itself.
    tets.setLastError(eMeshOperationFailed, L"x");
    const bool ok = tets.set(cube);
    // Put back before the result is asserted, so that a failed filling does not leave library 2 in
    // force for the tests that follow.
    CGeoContext::gTal = saved;
    ASSERT_TRUE(ok);
    EXPECT_EQ(tets.getLastError(), eMeshSuccess);
    EXPECT_EQ(tets.getLastErrorMsg().str(), L"成功");
    // The adapter's volume mesher follows the faces to a small fraction of
    // the size: every tetrahedron positive, inside the cube, and the
    // volumes summing to nearly 1.
    ASSERT_FALSE(tets.tetrahedra().empty());
    for (const CGeoTetrahedron& t : tets.tetrahedra()) {
        EXPECT_GT(t.volume(), 0.0);
        for (unsigned k = 0; k < 4; ++k)
            for (double v : {t[k].x, t[k].y, t[k].z}) {
                EXPECT_GE(v, -1e-9);
                EXPECT_LE(v, 1 + 1e-9);
            }
    }
    // Five percent of slack, because this mesher only follows the faces approximately; the
    // kernel's mesher is held to 1e-9 of the volume instead.
    EXPECT_NEAR(tets.volume(), 1.0, 0.05);
}

TEST(TetrahedralMesh, FillingRefusals)
{
    CGeoMeshTetrahedron3d m;
    // This single tetrahedron is the marker for the refusals below: a count still at 1 means that
    // nothing was replaced.
    m.set(std::vector<CGeoTetrahedron>{unitTetrahedron()});
    // An invalid solid: nothing changes, no status.
    CGeoMeshTinSolid3d unchecked(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 1), false);
    EXPECT_FALSE(m.set(unchecked));
    EXPECT_EQ(m.tetrahedra().size(), 1u);
    EXPECT_EQ(m.getLastError(), eMeshSuccess);
    // Another algorithm library.
    CGeoMeshTinSolid3d box(splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 1), true);
    const CGeoTal saved = CGeoContext::gTal;
    // A library number that cannot fill is reported with its own status, whereas the invalid solid
    // above was turned away with the status still at success.
    CGeoContext::gTal.setAlgorithmLibrary(7);
    EXPECT_FALSE(m.set(box));
    CGeoContext::gTal = saved;
    EXPECT_EQ(m.getLastError(), eMeshLibraryUnsupported);
    EXPECT_EQ(m.getLastErrorMsg().str(), L"算法库不支持的接口");
    EXPECT_EQ(m.tetrahedra().size(), 1u);
    // A surface that crosses itself bounds no body: the tetrahedra stay.
    std::vector<CGeoTriangle3d> crossing = splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 1);
    // The two boxes overlap in the cube from 0.5 to 1, so their faces cross and the self-check
    // rejects the joined list.
    const std::vector<CGeoTriangle3d> other =
        splitBox(CGeoPoint3d(0.5, 0.5, 0.5), CGeoPoint3d(1.5, 1.5, 1.5), 1);
    crossing.insert(crossing.end(), other.begin(), other.end());
    EXPECT_FALSE(CGeoMeshTinSolid3d(crossing, true).isValid());
    // A solid that is not valid is turned away before any meshing, so the crossing surface has to
    // carry the valid flag to get as far as the mesher.
    const CGeoMeshTinSolid3d twoBoxes = flaggedValid<CGeoMeshTinSolid3d>(crossing);
    for (int lib : {0, 2}) {
        SCOPED_TRACE(lib);
        CGeoContext::gTal.setAlgorithmLibrary(lib);
        // Reset on each pass, so that the error from library 0 cannot pass for one from library 2.
        m.setLastError(eMeshSuccess, L"成功");
        EXPECT_FALSE(m.set(twoBoxes));
        EXPECT_EQ(m.getLastError(), eMeshInvalidResult);
        EXPECT_EQ(m.tetrahedra().size(), 1u);
    }
    CGeoContext::gTal = saved;
}

// The unit tetrahedron as STL: four facets, 15 decimals, lines ending in CR LF. The normals follow
// the corner order and point into the body: the first is (1, 0, 0) x (0, 1, 0) = (0, 0, 1),
// towards the apex. The hyphen after the word normal belongs to the expected text, and the
// comparison is byte for byte.
const char* const kTetStl =
    "solid\r\n"
    "  facet normal - 0.000000000000000 0.000000000000000 1.000000000000000\r\n"
    "     outer loop\r\n"
    "      vertex 0.000000000000000 0.000000000000000 0.000000000000000\r\n"
    "      vertex 1.000000000000000 0.000000000000000 0.000000000000000\r\n"
    "      vertex 0.000000000000000 1.000000000000000 0.000000000000000\r\n"
    "     endloop\r\n"
    "  endfacet\r\n"
    "  facet normal - 0.000000000000000 1.000000000000000 0.000000000000000\r\n"
    "     outer loop\r\n"
    "      vertex 0.000000000000000 0.000000000000000 0.000000000000000\r\n"
    "      vertex 0.000000000000000 0.000000000000000 1.000000000000000\r\n"
    "      vertex 1.000000000000000 0.000000000000000 0.000000000000000\r\n"
    "     endloop\r\n"
    "  endfacet\r\n"
    "  facet normal - 1.000000000000000 0.000000000000000 0.000000000000000\r\n"
    "     outer loop\r\n"
    "      vertex 0.000000000000000 0.000000000000000 0.000000000000000\r\n"
    "      vertex 0.000000000000000 1.000000000000000 0.000000000000000\r\n"
    "      vertex 0.000000000000000 0.000000000000000 1.000000000000000\r\n"
    "     endloop\r\n"
    "  endfacet\r\n"
    "  facet normal - -0.577350269189626 -0.577350269189626 -0.577350269189626\r\n"
    "     outer loop\r\n"
    "      vertex 1.000000000000000 0.000000000000000 0.000000000000000\r\n"
    "      vertex 0.000000000000000 0.000000000000000 1.000000000000000\r\n"
    "      vertex 0.000000000000000 1.000000000000000 0.000000000000000\r\n"
    "     endloop\r\n"
    "  endfacet\r\n"
    "endsolid\r\n";

TEST(TetrahedralMesh, FilesWithGoldenBytes)
{
    TempDir dir;
    CGeoMeshTetrahedron3d m;
    m.set(std::vector<CGeoTetrahedron>{unitTetrahedron()});

    ASSERT_TRUE(m.exportFile(dir.wfile("t.stl")));
    EXPECT_EQ(readBytes(dir.file("t.stl")), kTetStl);

    ASSERT_TRUE(m.export3dTopoFile(dir.wfile("t.topo")));
    // The layout is the point count, the points in sorted order, the number of index lists and
    // then the lists. (1, 0, 0) sorts last and gets index 3, hence the second entry of the final
    // line.
    EXPECT_EQ(readBytes(dir.file("t.topo")),
              "4\r\n"
              "0.000000000000000 0.000000000000000 0.000000000000000\r\n"
              "0.000000000000000 0.000000000000000 1.000000000000000\r\n"
              "0.000000000000000 1.000000000000000 0.000000000000000\r\n"
              "1.000000000000000 0.000000000000000 0.000000000000000\r\n"
              "1\r\n"
              "0 3 2 1\r\n");

    // The 3dFace file goes through the stored matrix.
    CGeoMeshTetrahedron3d moved(m);
    // The matrix is set on a copy, so that m stays unmoved for the read-back comparison further
    // down.
    moved.setTtransMartix(CGeoMatrix3d().setToTranslation(CGeoVector3d(0, 0, 2)));
    ASSERT_TRUE(moved.export3dFaceFile(dir.wfile("t.3df")));
    const std::string faces = readBytes(dir.file("t.3df"));
    // A 3dFace record takes four corners, so a triangle repeats its first one; the shift by 2
    // shows in each z.
    const std::string first = "3dFace\r\n"
                              "0.000000000000000,0.000000000000000,2.000000000000000\r\n"
                              "1.000000000000000,0.000000000000000,2.000000000000000\r\n"
                              "0.000000000000000,1.000000000000000,2.000000000000000\r\n"
                              "0.000000000000000,0.000000000000000,2.000000000000000\r\n"
                              "\r\n";
    EXPECT_EQ(faces.substr(0, first.size()), first);
    // Each of the four faces takes six lines: the keyword, four corners and a blank line, 24 in
    // all.
    EXPECT_EQ(std::count(faces.begin(), faces.end(), '\n'), 4 * 6);

    // An empty mesh writes the two STL lines and a two-line topology.
    CGeoMeshTetrahedron3d none;
    ASSERT_TRUE(none.exportFile(dir.wfile("e.stl")));
    EXPECT_EQ(readBytes(dir.file("e.stl")), "solid\r\nendsolid\r\n");
    ASSERT_TRUE(none.export3dTopoFile(dir.wfile("e.topo")));
    EXPECT_EQ(readBytes(dir.file("e.topo")), "0\r\n0\r\n");

    // The topology file reads back; the STL reader groups four lines from
    // every vertex line, so each facet comes back with the origin as apex.
    CGeoMeshTetrahedron3d back;
    ASSERT_TRUE(back.fromTopoFile(dir.wfile("t.topo")));
    EXPECT_TRUE(back == m);
    ASSERT_TRUE(back.fromStlFile(dir.wfile("t.stl")));
    // Twelve vertex lines yield four tetrahedra, one for each facet. The last begins with (1, 0,
    // 0), the first vertex of the fourth facet in kTetStl.
    ASSERT_EQ(back.tetrahedra().size(), 4u);
    EXPECT_TRUE(back.tetrahedra()[3][0].isEqualTo(CGeoPoint3d(1, 0, 0)));
    EXPECT_TRUE(back.tetrahedra()[3][3].isEqualTo(CGeoPoint3d(0, 0, 0)));

    // The triangle mesh reads the same STL as four triangles per tetrahedron.
    CGeoMeshTrangular3d tri;
    ASSERT_TRUE(tri.fromStlFile(dir.wfile("t.stl")));
    EXPECT_EQ(tri.numTriangles(), 4u);
}

TEST(TetrahedralMesh, TextReaders)
{
    TempDir dir;
    CGeoMeshTetrahedron3d m;
    m.set(std::vector<CGeoTetrahedron>{unitTetrahedron()});
    struct Case {
        const char* name;
        const char* text;
        int reader; // 0 list, 1 topology, 2 STL
        bool ok;
        int count; // tetrahedra afterwards
    };
    // In the first case the unreadable line is skipped and the lines of twelve numbers around it
    // give 2 tetrahedra. An index past the points costs a file only that one tetrahedron, whereas
    // set with such a topology refuses everything. The topology reader also accepts the plain list
    // form.
    const Case cases[] = {
        {"list", "0,0,0, 1,0,0, 0,1,0, 0,0,1\r\nbad line\n2,0,0,3,0,0,2,1,0,2,0,1\n", 0, true, 2},
        {"list without tetrahedra", "1,2,3\n", 0, false, 1},
        {"topology with commas", "4\n0,0,0\n1,0,0\n0,1,0\n0,0,1\n1\n0, 1, 2, 3\n", 1, true, 1},
        {"index past the points", "4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n2\n0 1 2 3\n0 1 2 4\n", 1, true,
         1},
        {"no index lists", "4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n0\n", 1, true, 0},
        {"list to the topology reader", "0,0,0,1,0,0,0,1,0,0,0,1\n", 1, true, 1},
        {"point count beyond the file", "99\n0 0 0\n", 1, false, 1},
        {"neither kind", "1,2\n", 1, false, 1},
        {"STL without vertices", "solid\nendsolid\n", 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads into a new copy holding one tetrahedron. A refused file keeps it, hence
        // count 1 beside false, while a topology without index lists is a success that leaves 0.
        CGeoMeshTetrahedron3d r(m);
        writeBytes(dir.file("in.txt"), c.text);
        const bool ok = c.reader == 0   ? r.fromTxtFile(dir.wfile("in.txt"))
                        : c.reader == 1 ? r.fromTopoFile(dir.wfile("in.txt"))
                                        : r.fromStlFile(dir.wfile("in.txt"));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(static_cast<int>(r.tetrahedra().size()), c.count);
    }
    CGeoMeshTetrahedron3d r(m);
    // A file that cannot be opened is refused by each reader, and the tetrahedron copied from m
    // outlasts all three attempts.
    EXPECT_FALSE(r.fromTxtFile(dir.wfile("missing.txt")));
    EXPECT_FALSE(r.fromTopoFile(dir.wfile("missing.txt")));
    EXPECT_FALSE(r.fromStlFile(dir.wfile("missing.txt")));
    EXPECT_EQ(r.tetrahedra().size(), 1u);
}

TEST(TetrahedralMesh, IsCreatableByName)
{
    // The factory finds the class by its name at run time and hands back a plain pointer that the
    // test has to delete. The null check is an ASSERT because the next lines dereference it.
    CObject* o = CRuntimeClass::createObject("CGeoMeshTetrahedron3d");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTetrahedron3d)));
    // The tetrahedral mesh is not a kind of triangle mesh, so code that sorts objects by runtime
    // class has to ask for both.
    EXPECT_FALSE(o->IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTrangular3d)));
    delete o;
}

} // namespace
