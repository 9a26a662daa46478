// The kernel's adapter operations that cut, divide and rebuild meshes, run
// on the adapter and checked by volumes, areas and normals worked out by
// hand; their statuses when the adapter refuses, raises or lacks the entry.
#include "CGeoMeshTetrahedron3d.h"
#include "CGeoTetrahedron.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoPlane.h"
#include "CGeoPolyline3d.h"
#include "GeoAlgorithmAdapter.h"
#include "GeoMeshEngine.h"
#include "adapter_required.h"
#include "trimesh_fixtures.h"
#include "vyplat/Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Vask;

namespace {

using Doubles = std::vector<double>;
using Indices = std::vector<uint64_t>;
using Pair = std::pair<bool, std::string>;

CGeoMeshTinSolid3d box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return CGeoMeshTinSolid3d(CGeoExtents3d(x0, y0, z0, x1, y1, z1));
}

// A flat sheet of w x h unit squares at height z.
CGeoMeshTinSurface3d sheet(int w, int h, double z)
{
    std::vector<CGeoTriangle3d> tris;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const CGeoPoint3d p(i, j, z), q(i + 1, j, z), r(i + 1, j + 1, z), s(i, j + 1, z);
            tris.emplace_back(p, q, r);
            tris.emplace_back(p, r, s);
        }
    return CGeoMeshTinSurface3d(tris, true);
}

// The smallest and largest x of a mesh's corners.
std::pair<double, double> xRange(const CGeoMeshTrangular3d& m)
{
    double lo = 1e300, hi = -1e300;
    for (const CGeoTriangleFace& f : m.faces())
        for (unsigned k = 0; k < 3; ++k) {
            lo = std::min(lo, f[k].x);
            hi = std::max(hi, f[k].x);
        }
    return {lo, hi};
}

#define LOAD_ADAPTER(c, mesh)                                                                      \
    AlgorithmAdapterConnection c;                                                                  \
    if (c.context().status != 0)                                                                   \
        GTEST_SKIP() << "no adapter library in the module folder";                                 \
    c.context().owner = (mesh)

template <class F> void put(tagAlgorithmAdapter& ctx, int i, F f)
{
    static_assert(sizeof f == sizeof ctx.entries[i], "function and data pointers differ in size");
    std::memcpy(&ctx.entries[i], &f, sizeof f);
}

[[noreturn]] void raise() { throw std::runtime_error("raised inside the adapter"); }

} // namespace

TEST(AdapterShapes, ClipKeepsThePartInsideAndRefusesAnOpenClipper)
{
    CGeoMeshTinSolid3d a = box(0, 0, 0, 1, 1, 1);
    LOAD_ADAPTER(c, &a);
    const CGeoMeshTinSolid3d b = box(0.5, 0, 0, 1.5, 1, 1);
    ASSERT_TRUE(adapterClipSurface(c.context(), b, true));
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.getLastError(), eMeshSuccess);
    EXPECT_NEAR(a.volume(), 0.5, 1e-9);
    EXPECT_NEAR(xRange(a).first, 0.5, 1e-12);

    // A sheet through the box keeps the square inside it.
    CGeoMeshTinSurface3d s = sheet(4, 1, 0.5);
    c.context().owner = &s;
    ASSERT_TRUE(adapterClipSurface(c.context(), box(1.5, -1, 0, 2.5, 2, 1), false));
    EXPECT_NEAR(s.area(), 1.0, 1e-9);
    EXPECT_NEAR(xRange(s).first, 1.5, 1e-12);
    EXPECT_NEAR(xRange(s).second, 2.5, 1e-12);

    // An open clipper: refused, the owner keeps its triangles and says why.
    CGeoMeshTinSolid3d d = box(0, 0, 0, 1, 1, 1);
    c.context().owner = &d;
    EXPECT_FALSE(adapterClipSurface(c.context(), sheet(2, 2, 0.5), true));
    EXPECT_EQ(d.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(d.getLastErrorMsg().str(), L"三角网不封闭");
    EXPECT_EQ(d.numTriangles(), 12u);
    EXPECT_EQ(c.context().status, eMeshSuccess);
    c.context().owner = nullptr;
}

TEST(AdapterShapes, PlaneSplitGivesTheFacedPartFirstAndReportsIntoTheContext)
{
    CGeoMeshTinSolid3d a = box(0, 0, 0, 1, 1, 1);
    LOAD_ADAPTER(c, &a);
    CGeoMeshTinSolid3d first, second;
    // The plane x = 0.25 with its normal along +x.
    const CGeoPlane plane(CGeoPoint3d(0.25, 0, 0), CGeoVector3d(1, 0, 0));
    ASSERT_TRUE(adapterSubdividePlane(c.context(), plane, first, second));
    ASSERT_TRUE(first.isValid() && second.isValid());
    EXPECT_NEAR(first.volume(), 0.75, 1e-9);
    EXPECT_NEAR(second.volume(), 0.25, 1e-9);
    EXPECT_NEAR(xRange(first).first, 0.25, 1e-12);
    EXPECT_NEAR(xRange(second).second, 0.25, 1e-12);
    EXPECT_EQ(a.numTriangles(), 12u);

    // A plane beside the solid: false, the reason in the context only, and
    // both outputs emptied.
    const CGeoPlane beside(CGeoPoint3d(5, 0, 0), CGeoVector3d(1, 0, 0));
    a.setLastError(eMeshSuccess, CString(L"成功"));
    EXPECT_FALSE(adapterSubdividePlane(c.context(), beside, first, second));
    EXPECT_FALSE(c.context().message.empty());
    EXPECT_EQ(a.getLastError(), eMeshSuccess);
    EXPECT_EQ(first.numTriangles() + second.numTriangles(), 0u);
    EXPECT_FALSE(first.isValid() || second.isValid());
    c.context().owner = nullptr;
}

TEST(AdapterShapes, NormalsOfABoxAndTetrahedraFillingIt)
{
    CGeoMeshTinSolid3d a = box(0, 0, 0, 2, 1, 1);
    LOAD_ADAPTER(c, &a);
    ASSERT_TRUE(adapterComputeNormals(c.context()));
    ASSERT_EQ(a.numTriangles(), 12u);
    EXPECT_TRUE(a.isValid());
    EXPECT_NEAR(a.volume(), 2.0, 1e-9);
    // Each face normal is the outward axis of its side: the face's own
    // turn, and pointing away from the centre (1, 0.5, 0.5).
    for (const CGeoTriangleFace& f : a.faces()) {
        const CGeoVector3d n = f.faceNormal();
        const CGeoVector3d turn = (f.B() - f.A()).crossProduct(f.C() - f.A());
        EXPECT_NEAR(n.length(), 1.0, 1e-9);
        EXPECT_NEAR(n.dotProduct(turn), turn.length(), 1e-9);
        const CGeoPoint3d mid((f.A().x + f.B().x + f.C().x) / 3, (f.A().y + f.B().y + f.C().y) / 3,
                              (f.A().z + f.B().z + f.C().z) / 3);
        EXPECT_GT(n.dotProduct(mid - CGeoPoint3d(1, 0.5, 0.5)), 0.0);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_NEAR(f.cornerNormal(k).length(), 1.0, 1e-9);
    }

    CGeoMeshTetrahedron3d tets;
    ASSERT_TRUE(adapterToTetrahedron(c.context(), tets));
    EXPECT_EQ(tets.getLastError(), eMeshSuccess);
    EXPECT_EQ(tets.getLastErrorMsg().str(), L"成功");
    ASSERT_FALSE(tets.tetrahedra().empty());
    // The tetrahedral mesher follows the box's edges to within its sizing:
    // the tetrahedra stay inside the box and fill nearly all of it.
    EXPECT_LE(tets.volume(), 2.0 + 1e-9);
    EXPECT_GT(tets.volume(), 2.0 * 0.99);
    for (const CGeoTetrahedron& t : tets.tetrahedra())
        for (unsigned k = 0; k < 4; ++k) {
            EXPECT_GE(t[k].x, -1e-9);
            EXPECT_LE(t[k].x, 2.0 + 1e-9);
            EXPECT_GE(t[k].z, -1e-9);
            EXPECT_LE(t[k].z, 1.0 + 1e-9);
        }

    // An open sheet bounds nothing: the tetrahedra stay, status 14.
    CGeoMeshTinSurface3d s = sheet(2, 2, 0);
    c.context().owner = &s;
    const size_t before = tets.tetrahedra().size();
    EXPECT_FALSE(adapterToTetrahedron(c.context(), tets));
    EXPECT_EQ(tets.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(tets.getLastErrorMsg().str(), L"Tools_CGAL_ToTetrahedron接口执行失败");
    EXPECT_EQ(tets.tetrahedra().size(), before);
    c.context().owner = nullptr;
}

TEST(AdapterShapes, SurfaceDividedByOneAndByOverlappingPolyhedra)
{
    CGeoMeshTinSurface3d s = sheet(4, 1, 0.5);
    LOAD_ADAPTER(c, &s);
    CGeoMeshTinSurface3d inside;
    ASSERT_TRUE(adapterDivideSurface(c.context(), box(1.5, -1, 0, 2.5, 2, 1), inside));
    EXPECT_NEAR(inside.area(), 1.0, 1e-9);
    EXPECT_NEAR(xRange(inside).first, 1.5, 1e-12);
    EXPECT_EQ(s.numTriangles(), 8u);

    // Boxes over x 0.5..2.5 and 1.5..3.5: the second divides only what the
    // first left, the square 2.5..3.5; a box beside the sheet ends the run.
    const CGeoMeshTinSolid3d p1 = box(0.5, -1, 0, 2.5, 2, 1), p2 = box(1.5, -1, 0, 3.5, 2, 1),
                             p3 = box(10, -1, 0, 11, 2, 1), p4 = box(3, -1, 0, 4, 2, 1);
    std::vector<CGeoMeshTinSurface3d> parts;
    ASSERT_TRUE(adapterDivideSurfaceMulti(c.context(), {&p1, &p2}, parts));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NEAR(parts[0].area(), 2.0, 1e-9);
    EXPECT_NEAR(parts[1].area(), 1.0, 1e-9);
    EXPECT_NEAR(xRange(parts[1]).first, 2.5, 1e-12);
    EXPECT_FALSE(adapterDivideSurfaceMulti(c.context(), {&p1, &p3, &p4}, parts));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NEAR(parts[0].area(), 2.0, 1e-9);
    EXPECT_EQ(parts[1].numTriangles(), 0u);
    EXPECT_FALSE(c.context().message.empty());
    c.context().owner = nullptr;
}

TEST(AdapterShapes, FacadeOfTwoBlocksAndASimplifiedSolid)
{
    // Two unit blocks side by side; the right one is the left mirrored at
    // their common wall, so that the wall has the same triangles in both.
    const CGeoMeshTinSolid3d left = box(0, 0, 0, 1, 1, 1);
    std::vector<CGeoTriangle3d> mirrored;
    for (const CGeoTriangleFace& f : left.faces())
        mirrored.emplace_back(CGeoPoint3d(2 - f[0].x, f[0].y, f[0].z),
                              CGeoPoint3d(2 - f[2].x, f[2].y, f[2].z),
                              CGeoPoint3d(2 - f[1].x, f[1].y, f[1].z));
    const CGeoMeshTinSolid3d right(mirrored, true);
    ASSERT_TRUE(right.isValid());
    CGeoMeshTinSurface3d facade = sheet(1, 1, 7);
    LOAD_ADAPTER(c, &facade);
    std::vector<uint64_t> ids;
    ASSERT_TRUE(adapterBuildingFacades(c.context(), {&left, &right}, ids, 1e-9));
    EXPECT_EQ(facade.numTriangles(), 20u);
    EXPECT_NEAR(facade.area(), 10.0, 1e-9);
    EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()), (std::set<uint64_t>{0, 1}));
    EXPECT_EQ(ids.size(), 20u);

    // Edge collapse to half the edges keeps the box's volume.
    CGeoMeshTinSolid3d fine(
        TrimeshFixtures::splitBox(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 1), 6), true);
    ASSERT_TRUE(fine.isValid());
    const uint64_t before = fine.numTriangles();
    c.context().owner = &fine;
    ASSERT_TRUE(adapterSimplification(c.context(), 0.5));
    EXPECT_LT(fine.numTriangles(), before);
    EXPECT_TRUE(fine.isValid());
    EXPECT_NEAR(fine.volume(), 1.0, 1e-9);
    // A ratio past 1: false with the adapter's reason in the context.
    EXPECT_FALSE(adapterSimplification(c.context(), 1.5));
    EXPECT_FALSE(c.context().message.empty());
    c.context().owner = nullptr;
}

// Missing entries answer false after the outputs are emptied (the division
// by several polyhedra answers true with none); raising entries leave the
// texts of their entries.
TEST(AdapterShapes, MissingAndRaisingEntries)
{
    CGeoMeshTinSolid3d owner = box(0, 0, 0, 1, 1, 1);
    const CGeoMeshTinSolid3d other = box(0.5, 0, 0, 1.5, 1, 1);
    const CGeoPlane plane(CGeoPoint3d(0.5, 0, 0), CGeoVector3d(1, 0, 0));
    CGeoMeshTinSolid3d out1 = box(0, 0, 0, 1, 1, 1), out2 = box(0, 0, 0, 1, 1, 1);
    std::vector<CGeoMeshTinSurface3d> parts(3);
    std::vector<uint64_t> ids;
    CGeoMeshTetrahedron3d tets;
    {
        tagAlgorithmAdapter none;
        none.owner = &owner;
        EXPECT_FALSE(adapterClipSurface(none, other, true));
        EXPECT_FALSE(adapterSubdividePlane(none, plane, out1, out2));
        EXPECT_EQ(out1.numTriangles() + out2.numTriangles(), 0u);
        EXPECT_FALSE(adapterComputeNormals(none));
        EXPECT_FALSE(adapterToTetrahedron(none, tets));
        EXPECT_TRUE(adapterDivideSurfaceMulti(none, {&other}, parts));
        EXPECT_TRUE(parts.empty());
        EXPECT_FALSE(adapterSimplification(none, 0.5));
        EXPECT_EQ(owner.numTriangles(), 12u);
        EXPECT_EQ(owner.getLastError(), eMeshSuccess);
        EXPECT_EQ(none.status, 0);
    }

    using Soup = const Doubles*;
    using Ids = const Indices*;
    tagAlgorithmAdapter ctx;
    ctx.owner = &owner;
    put(
        ctx, kAdapterClipSurface,
        +[](Soup, Ids, Soup, Ids, Doubles*, Indices*, bool, std::string*, Pair*) -> bool {
            raise();
        });
    put(
        ctx, kAdapterSubdivisionPlane,
        +[](Soup, Ids, Soup, Doubles*, Indices*, Doubles*, Indices*, bool, std::string*, Pair*,
            Pair*) -> bool { raise(); });
    put(
        ctx, kAdapterComputeNormals,
        +[](Soup, Ids, Doubles*, Doubles*, Indices*, Doubles*) -> bool { raise(); });
    put(
        ctx, kAdapterToTetrahedron, +[](Soup, Ids, Doubles*, Indices*, Pair*) -> bool { raise(); });
    put(
        ctx, kAdapterDivideSurfaceByPolyhedron,
        +[](Soup, Ids, Soup, Ids, Doubles*, Indices*, Indices*, Indices*, bool, std::string*, Pair*,
            Pair*) -> bool { raise(); });
    put(
        ctx, kAdapterSimplification,
        +[](Soup, Ids, Doubles*, Indices*, double, Pair*) -> bool { raise(); });
    put(
        ctx, kAdapterTopoDeduplication,
        +[](Soup, Ids, Doubles*, Indices*, double, Pair*) -> bool { raise(); });
    put(
        ctx, kAdapterBuildingFacades,
        +[](const std::list<std::pair<uint64_t, Doubles>>*,
            const std::list<std::pair<uint64_t, Indices>>*, Doubles*, Indices*, Indices*, double,
            Pair*) -> bool { raise(); });

    // The clip reports on the owner, the others into the context.
    EXPECT_FALSE(adapterClipSurface(ctx, other, true));
    EXPECT_EQ(owner.getLastError(), eMeshOperationFailed);
    EXPECT_EQ(owner.getLastErrorMsg().str(), L"Clip_CGAL_Surface接口调用失败");
    EXPECT_EQ(owner.numTriangles(), 12u);
    const struct {
        const wchar_t* text;
        bool (*run)(tagAlgorithmAdapter&, CGeoMesh3d&);
    } cases[] = {
        {L"Subdivision_CGAL_Plane接口调用失败",
         [](tagAlgorithmAdapter& c, CGeoMesh3d&) {
             CGeoMeshTinSolid3d a, b;
             return adapterSubdividePlane(
                 c, CGeoPlane(CGeoPoint3d(0.5, 0, 0), CGeoVector3d(1, 0, 0)), a, b);
         }},
        {L"Tools_CGAL_ComputeNormals接口调用失败",
         [](tagAlgorithmAdapter& c, CGeoMesh3d&) { return adapterComputeNormals(c); }},
        {L"Tools_CGAL_ToTetrahedron接口调用失败",
         [](tagAlgorithmAdapter& c, CGeoMesh3d&) {
             CGeoMeshTetrahedron3d t;
             return adapterToTetrahedron(c, t);
         }},
        {L"DivideSurfaceByPolyhedron接口调用失败",
         [](tagAlgorithmAdapter& c, CGeoMesh3d& other) {
             CGeoMeshTinSurface3d out;
             return adapterDivideSurface(c, other, out);
         }},
        {L"CIM_DivideSurfaceByPolyhedron接口调用失败",
         [](tagAlgorithmAdapter& c, CGeoMesh3d& other) {
             std::vector<CGeoMeshTinSurface3d> out;
             return adapterDivideSurfaceMulti(c, {&other}, out);
         }},
        {L"CIM_Simplification接口调用失败",
         [](tagAlgorithmAdapter& c, CGeoMesh3d&) { return adapterSimplification(c, 0.5); }},
    };
    CGeoMeshTinSolid3d poly = box(0.5, 0, 0, 1.5, 1, 1);
    for (const auto& k : cases) {
        ctx.status = 0;
        ctx.message.clear();
        owner.setLastError(eMeshSuccess, CString(L"成功"));
        EXPECT_FALSE(k.run(ctx, poly)) << k.text;
        EXPECT_EQ(ctx.status, eMeshOperationFailed) << k.text;
        EXPECT_EQ(ctx.message, k.text);
        EXPECT_EQ(owner.getLastError(), eMeshSuccess) << k.text;
        EXPECT_EQ(owner.numTriangles(), 12u) << k.text;
    }
    // The facade is emptied first, then the weld raises.
    CGeoMeshTinSurface3d facade = sheet(1, 1, 0);
    ctx.owner = &facade;
    ctx.status = 0;
    EXPECT_FALSE(adapterBuildingFacades(ctx, {&other}, ids, 1e-9));
    EXPECT_EQ(ctx.message, L"CIM_BuildingFacades接口调用失败");
    EXPECT_EQ(facade.numTriangles(), 0u);
    ctx.owner = nullptr;
}

// The two children below run only in a copy of this program in a folder of
// its own, started by the two tests after them, and exist only there (they
// are registered when STRANDEL_ADAPTER_CHILD names them, so a normal run
// neither lists nor skips them). "missing": the kernel's library was copied
// beside it, without the adapter. "beside": only the program was copied, and
// the kernel it loads from the build's module folder finds the adapter there.
namespace {

void childWithoutTheLibrary()
{
    const std::wstring program = vyplat::moduleFolder();
    EXPECT_EQ(getModuleFolder(), program);
    tagAlgorithmAdapter ctx;
    loadAlgorithmAdapter(ctx);
    EXPECT_EQ(ctx.status, eMeshAdapterLoadFailed);
    EXPECT_EQ(ctx.message, L"非法的LoadLibraryExPath: " + getModuleFolder());
    EXPECT_EQ(ctx.module, nullptr);
    unloadAlgorithmAdapter(ctx);

    // Without the adapter no mesh passes the self-check: it keeps its
    // triangles, is not valid and says why.
    CGeoMeshTinSolid3d a = box(0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(a.numTriangles(), 12u);
    EXPECT_EQ(a.getLastError(), eMeshAdapterLoadFailed);
    EXPECT_EQ(a.getLastErrorMsg().str(), L"非法的LoadLibraryExPath: " + getModuleFolder());
    EXPECT_FALSE(a.selfChecking());

    // Flagged valid, the adapter's union answers the same status.
    const int old = CGeoContext::gTal.algorithmLibrary();
    CGeoContext::gTal.setAlgorithmLibrary(2);
    std::vector<CGeoTriangle3d> tris;
    a.get(tris);
    CGeoMeshTinSolid3d flagged = TrimeshFixtures::flaggedValid<CGeoMeshTinSolid3d>(tris);
    EXPECT_FALSE(flagged.unionWith(flagged));
    EXPECT_EQ(flagged.getLastError(), eMeshAdapterLoadFailed);
    EXPECT_EQ(flagged.numTriangles(), 12u);

    // The engine's results are written back through the self-check: not
    // valid either.
    CGeoContext::gTal.setAlgorithmLibrary(0);
    CGeoMeshTinSolid3d c = TrimeshFixtures::flaggedValid<CGeoMeshTinSolid3d>(tris);
    const CGeoMeshTinSolid3d b = TrimeshFixtures::flaggedValid<CGeoMeshTinSolid3d>(
        TrimeshFixtures::splitBox(CGeoPoint3d(0.5, 0, 0), CGeoPoint3d(1.5, 1, 1), 1));
    c.unionWith(b);
    EXPECT_FALSE(c.isValid());
    CGeoContext::gTal.setAlgorithmLibrary(old);
}

void childFindsTheAdapterBesideTheKernel()
{
    // The program's own folder holds no adapter; the kernel's does.
    EXPECT_NE(getModuleFolder(), vyplat::moduleFolder());
    tagAlgorithmAdapter ctx;
    loadAlgorithmAdapter(ctx);
    EXPECT_EQ(ctx.status, 0);
    EXPECT_EQ(ctx.message, L"成功");
    EXPECT_EQ(ctx.libraryPath, getModuleFolder() + L"libQuorrin.so");
    EXPECT_NE(ctx.module, nullptr);
    unloadAlgorithmAdapter(ctx);
    // And the kernel's meshes pass their self-check through it.
    const CGeoMeshTinSolid3d a = box(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.getLastError(), eMeshSuccess);
}

template <void (*Body)()> class ChildTest : public ::testing::Test {
    void TestBody() override { Body(); }
};

// Registers the child a copy of this program was started as.
const bool childRegistered = [] {
    const char* child = std::getenv("STRANDEL_ADAPTER_CHILD");
    const std::string kind = child ? child : "";
    if (kind == "missing")
        ::testing::RegisterTest(
            "AdapterMissing", "ChildWithoutTheLibrary", nullptr, nullptr, __FILE__, __LINE__,
            []() -> ::testing::Test* { return new ChildTest<childWithoutTheLibrary>; });
    else if (kind == "beside")
        ::testing::RegisterTest("AdapterMissing", "ChildFindsTheAdapterBesideTheKernel", nullptr,
                                nullptr, __FILE__, __LINE__, []() -> ::testing::Test* {
                                    return new ChildTest<childFindsTheAdapterBesideTheKernel>;
                                });
    return true;
}();

} // namespace

namespace {

// Runs one of the children above from a copy of this program in a fresh
// folder, with the named libraries of the module folder copied beside it;
// the child's output when it did not pass.
void runChild(const char* kind, const char* childTest, const std::vector<std::string>& libraries)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    TrimeshFixtures::TempDir dir;
    const std::string copy = dir.file(self.filename().string());
    std::filesystem::copy_file(self, copy);
    for (const std::string& lib : libraries)
        std::filesystem::copy_file(self.parent_path() / lib, dir.file(lib));
    ASSERT_FALSE(std::filesystem::exists(dir.file("libQuorrin.so")));
    // The paths are our own temporary folder and this program's name.
    const std::string command = std::string("STRANDEL_ADAPTER_CHILD=") + kind + " '" + copy +
                                "' --gtest_filter=AdapterMissing." + childTest + " > '" +
                                dir.file("child.txt") + "' 2>&1";
    const int rc = std::system(command.c_str());
    const std::string text = TrimeshFixtures::readBytes(dir.file("child.txt"));
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

} // namespace

// A kernel whose folder holds no adapter answers status 13 and stays usable.
TEST(AdapterMissing, AnswersStatus13AndLeavesTheKernelUsable)
{
    if (std::getenv("STRANDEL_ADAPTER_CHILD"))
        GTEST_SKIP() << "this is the child";
    runChild("missing", "ChildWithoutTheLibrary", {"libStrandel.so"});
}

// A program placed elsewhere finds the adapter beside the kernel's library.
TEST(AdapterBesideTheKernel, AProgramElsewhereFindsIt)
{
    REQUIRE_ADAPTER();
    if (std::getenv("STRANDEL_ADAPTER_CHILD"))
        GTEST_SKIP() << "this is the child";
    runChild("beside", "ChildFindsTheAdapterBesideTheKernel", {});
}

// Draping a path onto a terrain: the settings' library 2 on a valid mesh
// takes the wall route, whose cut with the mesh is an intersection of two
// meshes and so follows the process-wide backend; every other case takes
// the engine's draping, which does not.
TEST(TerrainDrape, ProjectRoutesFollowTheSettingsAndAgree)
{
    installInHouseMeshEngine();
    const CGeoMeshTinSurface3d terrain(TrimeshFixtures::terrain(20, 1.0, 1000.0, 2000.0), true);
    ASSERT_TRUE(terrain.isValid());
    const CGeoMeshTinSurface3d unchecked(TrimeshFixtures::terrain(20, 1.0, 1000.0, 2000.0), false);
    ASSERT_FALSE(unchecked.isValid());
    // A path over the terrain with one end off it.
    const CGeoPolyline3d path(std::vector<CGeoPoint3d>{
        {1002.5, 2003.5, 0}, {1010.5, 2012.5, 0}, {1017.5, 2006.5, 0}, {1025.5, 2009.5, 0}});
    const int old = CGeoContext::gTal.algorithmLibrary();

    // With no backend for mesh intersections the wall route finds nothing;
    // the engine's route is not affected.
    CGeoContext::gTal.setAlgorithmLibrary(1);
    EXPECT_TRUE(path.project(terrain, CGeoTal(2, 1, 1), CGeoContext::gTol).empty());
    EXPECT_EQ(path.project(terrain, CGeoTal(0, 1, 1), CGeoContext::gTol).size(), 1u);
    EXPECT_EQ(path.project(unchecked, CGeoTal(2, 1, 1), CGeoContext::gTol).size(), 1u);

    // On the adapter the two routes drape the same piece.
    CGeoContext::gTal.setAlgorithmLibrary(2);
    AlgorithmAdapterConnection probe;
    if (probe.context().status != 0) {
        CGeoContext::gTal.setAlgorithmLibrary(old);
        GTEST_SKIP() << "no adapter library in the module folder";
    }
    const auto wall = path.project(terrain, CGeoTal(2, 1, 1), CGeoContext::gTol);
    const auto engine = path.project(terrain, CGeoTal(0, 1, 1), CGeoContext::gTol);
    CGeoContext::gTal.setAlgorithmLibrary(old);
    ASSERT_EQ(wall.size(), 1u);
    ASSERT_EQ(engine.size(), 1u);
    EXPECT_NEAR(wall[0].length(), engine[0].length(), 1e-6);
    const std::vector<CGeoPoint3d>& w = wall[0].controlPoints();
    const std::vector<CGeoPoint3d>& e = engine[0].controlPoints();
    ASSERT_GE(w.size(), 3u);
    EXPECT_TRUE(w.front().isEqualTo(e.front(), CGeoTol(1e-6, 1e-6, 1e-6)));
    EXPECT_TRUE(w.back().isEqualTo(e.back(), CGeoTol(1e-6, 1e-6, 1e-6)));
    // The piece ends at the terrain's edge x = 1020, running as the path.
    EXPECT_NEAR(w.front().x, 1002.5, 1e-6);
    EXPECT_NEAR(w.back().x, 1020.0, 1e-6);
    for (const CGeoPoint3d& p : w)
        EXPECT_NEAR(p.z, TrimeshFixtures::terrainHeight(p.x - 1000.0, p.y - 2000.0), 0.05);
}

// An operand whose faces cross each other where the other operand cuts it
// is refused with the reason.
TEST(AdapterShapes, BooleanRefusesAnOperandCrossingItselfAlongTheCut)
{
    // Two overlapping unit boxes as one closed mesh: among others, the first
    // one's side x = 1 crosses the second one's floor z = 0.5 along y 0..0.5.
    std::vector<CGeoTriangle3d> tris;
    for (const CGeoMeshTinSolid3d& part :
         {box(0, 0, 0, 1, 1, 1), box(0.5, -0.5, 0.5, 1.5, 0.5, 1.5)})
        for (const CGeoTriangleFace& f : part.faces())
            tris.emplace_back(f[0], f[1], f[2]);
    // The self-check refuses such a mesh; flagged valid regardless, the
    // boolean still refuses it with the reason.
    CGeoMeshTinSolid3d a = TrimeshFixtures::flaggedValid<CGeoMeshTinSolid3d>(tris);
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(a.isSelfIntersection());
    const int old = CGeoContext::gTal.algorithmLibrary();
    CGeoContext::gTal.setAlgorithmLibrary(2);
    AlgorithmAdapterConnection probe;
    if (probe.context().status != 0) {
        CGeoContext::gTal.setAlgorithmLibrary(old);
        GTEST_SKIP() << "no adapter library in the module folder";
    }
    // A small box around that crossing.
    const bool ok = a.unionWith(box(0.9, 0.2, 0.4, 1.1, 0.3, 0.6));
    CGeoContext::gTal.setAlgorithmLibrary(old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(a.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(a.getLastErrorMsg().str(), L"三角网自相交");
    EXPECT_EQ(a.numTriangles(), 24u);
}
