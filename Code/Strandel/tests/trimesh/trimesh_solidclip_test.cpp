// Heights of a mesh store under a plan point, prisms trimmed to a solid, and
// two solids cut along each other and sorted into inside, outside and
// coplanar parts (the corefinement runs in the algorithm adapter), checked
// against hand-computed heights, areas and volumes.
#include "CGeoMeshTrangular3d.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "CQnSolidBoolean.h"
#include "adapter_required.h"
#include "GeoSolidClip.h"
#include "trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

using namespace Vask;
using namespace QmdTriMesh;
using P = CGeoPoint3d;

namespace {

CGeoMeshTinSolid3d box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return CGeoMeshTinSolid3d(CGeoExtents3d(x0, y0, z0, x1, y1, z1));
}

// A closed wedge over [0, 4] x [0, 2]: bottom z = 0, top z = 1 + x / 2.
CGeoMeshTinSolid3d wedge()
{
    auto top = [](double x) { return 1.0 + 0.5 * x; };
    const std::vector<P> pts = {{0, 0, 0},      {4, 0, 0},      {4, 2, 0},      {0, 2, 0},
                                {0, 0, top(0)}, {4, 0, top(4)}, {4, 2, top(4)}, {0, 2, top(0)}};
    const std::vector<int> idx = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                  1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    return CGeoMeshTinSolid3d(pts, idx, true);
}

void load(CQnMeshData& store, const CGeoMesh3d& mesh)
{
    store.setTopology(mesh.topology(), true, CGeoContext::gTol.equalPoint());
}

double area(const TriangleList& list)
{
    double a = 0.0;
    for (const MeshTriangle* t : list) {
        const CGeoVector3d u = t->v[1]->point() - t->v[0]->point();
        const CGeoVector3d v = t->v[2]->point() - t->v[0]->point();
        a += 0.5 * u.crossProduct(v).length();
    }
    return a;
}

// The volume of a result store, as a self-checked closed solid.
double solidVolume(const CQnMeshData& store, bool& closed)
{
    CGeoMeshTinSolid3d solid;
    store.getMesh(solid);
    closed = solid.selfChecking();
    return solid.volume();
}

} // namespace

TEST(SolidClip, HeightsUnderAPlanPoint)
{
    const CGeoMeshTinSolid3d cube = box(0, 0, 2, 1, 1, 3);
    CQnMeshData store;
    load(store, cube);
    const CQnMeshQuery q(&store);
    std::vector<double> h = {99};
    ASSERT_TRUE(q.queryAtPlanPoint(0.3, 0.6, h, 1e-6));
    EXPECT_EQ(h, (std::vector<double>{2, 3}));
    // On the diagonal shared by the two triangles of the top and of the
    // bottom, and on a corner: each height once.
    ASSERT_TRUE(q.queryAtPlanPoint(0.5, 0.5, h, 1e-6));
    EXPECT_EQ(h, (std::vector<double>{2, 3}));
    ASSERT_TRUE(q.queryAtPlanPoint(1.0, 1.0, h, 1e-6));
    EXPECT_EQ(h, (std::vector<double>{2, 3}));
    double z = 0;
    ASSERT_TRUE(q.topZAt(0.3, 0.6, z, 1e-6));
    EXPECT_EQ(z, 3.0);
    // Outside in plan: false, outputs untouched.
    h = {99};
    z = 7;
    EXPECT_FALSE(q.queryAtPlanPoint(5, 5, h, 1e-6));
    EXPECT_FALSE(q.topZAt(5, 5, z, 1e-6));
    EXPECT_EQ(h, (std::vector<double>{99}));
    EXPECT_EQ(z, 7.0);
    // A sloped top: the height of its plane.
    const CGeoMeshTinSolid3d w = wedge();
    CQnMeshData ws;
    load(ws, w);
    ASSERT_TRUE(CQnMeshQuery(&ws).queryAtPlanPoint(3.0, 0.7, h, 1e-6));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_NEAR(h[0], 0.0, 1e-12);
    EXPECT_NEAR(h[1], 2.5, 1e-12);
}

TEST(SolidClip, PrismsTrimmedToASlopedSolid)
{
    const CGeoMeshTinSolid3d w = wedge();
    ASSERT_TRUE(w.isValid());
    // Prisms whose centroids lie at x = 1, 2, 2, 10, 2, 3 (heights of the
    // wedge's top there: 1.5, 2, 2, -, 2, 2.5).
    auto prism = [](double cx, double bottom, double top) {
        CGeoPrism p;
        p.set(bottom, top, CGeoPoint2d(cx - 0.3, 0.5), CGeoPoint2d(cx + 0.3, 0.5),
              CGeoPoint2d(cx, 1.4));
        return p;
    };
    const std::vector<CGeoPrism> in = {
        prism(1, -5, 10), // trimmed to the solid: 0 .. 1.5
        prism(2, 0.5, 1), // inside: unchanged
        prism(2, 2.5, 5), // above the solid: dropped
        prism(10, 0, 5),  // beside the solid: dropped
        prism(2, -3, -1), // below: dropped
        prism(3, 1.2, 9), // 1.2 .. 2.5
    };
    std::vector<CGeoPrism> out(3);
    ASSERT_TRUE(TriPrismsInterSolid3d(in, w, out));
    ASSERT_EQ(out.size(), 3u);
    const double expected[3][3] = {{1, 0, 1.5}, {2, 0.5, 1}, {3, 1.2, 2.5}};
    for (int k = 0; k < 3; ++k) {
        const double cx = (out[k].vertex(0).x + out[k].vertex(1).x + out[k].vertex(2).x) / 3.0;
        EXPECT_NEAR(cx, expected[k][0], 1e-12);
        EXPECT_NEAR(out[k].bottom(), expected[k][1], 1e-12);
        EXPECT_NEAR(out[k].top(), expected[k][2], 1e-12);
    }
    EXPECT_FALSE(TriPrismsInterSolid3d({}, w, out));
    EXPECT_TRUE(out.empty());
}

TEST(SolidClip, OverlappingBoxesSortedAndJoined)
{
    REQUIRE_ADAPTER();
    // A = [0, 1]^3, B = A moved by 0.5 in x. A's face x = 1 lies inside B,
    // its face x = 0 and the outer halves of four faces outside, the inner
    // halves on B's faces facing the same way; B likewise.
    const CGeoMeshTinSolid3d a = box(0, 0, 0, 1, 1, 1), b = box(0.5, 0, 0, 1.5, 1, 1);
    CQnMeshData sa, sb;
    load(sa, a);
    load(sb, b);
    const CQnSolidBoolean split(sa, sb, false);
    const struct {
        int list;
        double area;
    } lists[] = {
        {CQnSolidBoolean::kFirstInside, 1.0},       {CQnSolidBoolean::kFirstOutside, 3.0},
        {CQnSolidBoolean::kFirstSame, 2.0},         {CQnSolidBoolean::kFirstOpposite, 0.0},
        {CQnSolidBoolean::kFirstUndetermined, 0.0}, {CQnSolidBoolean::kSecondInside, 1.0},
        {CQnSolidBoolean::kSecondOutside, 3.0},     {CQnSolidBoolean::kSecondSame, 2.0},
        {CQnSolidBoolean::kSecondOpposite, 0.0},    {CQnSolidBoolean::kSecondUndetermined, 0.0},
    };
    for (const auto& l : lists)
        EXPECT_NEAR(area(split.list(l.list)), l.area, 1e-9) << "list " << l.list;

    // Union: A outside, A's same-facing part, B outside.
    CQnMeshData joined;
    ASSERT_TRUE(split.assemble(1, 3, 1, joined));
    bool closed = false;
    EXPECT_NEAR(solidVolume(joined, closed), 1.5, 1e-9);
    EXPECT_TRUE(closed);
    // Intersection, from the other order: B inside A, B's same-facing part,
    // A inside B.
    CQnMeshData ta, tb;
    load(ta, a);
    load(tb, b);
    const CQnSolidBoolean other(tb, ta, false);
    CQnMeshData common;
    ASSERT_TRUE(other.assemble(2, 3, 2, common));
    EXPECT_NEAR(solidVolume(common, closed), 0.5, 1e-9);
    EXPECT_TRUE(closed);
}

TEST(SolidClip, TouchingAndDisjointBoxes)
{
    REQUIRE_ADAPTER();
    bool closed = false;
    {
        // Face to face from outside: the common unit square faces opposite
        // ways; the union drops both copies and is one closed solid.
        CQnMeshData sa, sb;
        load(sa, box(0, 0, 0, 1, 1, 1));
        load(sb, box(1, 0, 0, 2, 1, 1));
        const CQnSolidBoolean split(sa, sb, false);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kFirstOpposite)), 1.0, 1e-9);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kSecondOpposite)), 1.0, 1e-9);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kFirstOutside)), 5.0, 1e-9);
        CQnMeshData joined;
        split.assemble(1, 3, 1, joined);
        EXPECT_NEAR(solidVolume(joined, closed), 2.0, 1e-9);
        EXPECT_TRUE(closed);
    }
    {
        // Apart: each whole outside the other; the intersection is empty.
        CQnMeshData sa, sb;
        load(sa, box(0, 0, 0, 1, 1, 1));
        load(sb, box(3, 0, 0, 4, 2, 1));
        const CQnSolidBoolean split(sa, sb, false);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kFirstOutside)), 6.0, 1e-9);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kSecondOutside)), 10.0, 1e-9);
        CQnMeshData common;
        split.assemble(2, 3, 2, common);
        EXPECT_EQ(common.triangles().size(), 0u);
    }
    {
        // A wholly inside B: union is B.
        CQnMeshData sa, sb;
        load(sa, box(1, 1, 1, 2, 2, 2));
        load(sb, box(0, 0, 0, 3, 3, 3));
        const CQnSolidBoolean split(sa, sb, false);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kFirstInside)), 6.0, 1e-9);
        CQnMeshData joined;
        split.assemble(1, 3, 1, joined);
        EXPECT_NEAR(solidVolume(joined, closed), 27.0, 1e-9);
    }
}

TEST(SolidClip, AgainstAnOpenSheet)
{
    REQUIRE_ADAPTER();
    // A horizontal sheet [-1, 2]^2 at z = 0.5 through the unit box: the sheet
    // is cut along the box, its inner unit square lies inside; the box has no
    // inside against a sheet, so its faces are undetermined, or outside when
    // asked to assume so.
    const CGeoMeshTinSurface3d sheet(
        std::vector<CGeoTriangle3d>{CGeoTriangle3d({-1, -1, 0.5}, {2, -1, 0.5}, {2, 2, 0.5}),
                                    CGeoTriangle3d({-1, -1, 0.5}, {2, 2, 0.5}, {-1, 2, 0.5})},
        true);
    for (bool assumeOutside : {false, true}) {
        CQnMeshData sa, sb;
        load(sa, box(0, 0, 0, 1, 1, 1));
        load(sb, sheet);
        const CQnSolidBoolean split(sa, sb, assumeOutside);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kFirstUndetermined)),
                    assumeOutside ? 0.0 : 6.0, 1e-9);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kFirstOutside)), assumeOutside ? 6.0 : 0.0,
                    1e-9);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kSecondInside)), 1.0, 1e-9);
        EXPECT_NEAR(area(split.list(CQnSolidBoolean::kSecondOutside)), 8.0, 1e-9);
    }
}

TEST(SolidClip, SplitDataFiles)
{
    REQUIRE_ADAPTER();
    TrimeshFixtures::TempDir dir;
    CGeoMeshTinSolid3d a = box(0, 0, 0, 1, 1, 1), b = box(0.5, 0, 0, 1.5, 1, 1);
    OutputSplitData(CString(dir.wfile("")), a, b, false);
    // Sum of the triangle areas of each file, read back from its lines.
    auto fileArea = [&](const std::string& name, bool& present) {
        std::ifstream in(dir.file(name));
        present = static_cast<bool>(in);
        double total = 0.0;
        std::string line;
        while (std::getline(in, line)) {
            double v[9];
            EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1],
                                  &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
                      9)
                << line;
            const P p0(v[0], v[1], v[2]), p1(v[3], v[4], v[5]), p2(v[6], v[7], v[8]);
            total += 0.5 * (p1 - p0).crossProduct(p2 - p0).length();
        }
        return total;
    };
    const struct {
        const char* name;
        double area; // 0: no file
    } files[] = {
        {"MeshA_In.txt", 1}, {"MeshA_Out.txt", 3}, {"MeshA_Same.txt", 2}, {"MeshA_Opposite.txt", 0},
        {"MeshB_In.txt", 1}, {"MeshB_Out.txt", 3}, {"MeshB_Same.txt", 2}, {"MeshB_Opposite.txt", 0},
    };
    for (const auto& f : files) {
        bool present = false;
        const double got = fileArea(f.name, present);
        EXPECT_EQ(present, f.area > 0) << f.name;
        EXPECT_NEAR(got, f.area, 1e-5) << f.name; // six decimals in the file
    }
    // A folder that does not exist: nothing is written.
    OutputSplitData(CString(dir.wfile("missing")), a, b, false);
    bool present = true;
    fileArea("missing/MeshA_In.txt", present);
    EXPECT_FALSE(present);
}
