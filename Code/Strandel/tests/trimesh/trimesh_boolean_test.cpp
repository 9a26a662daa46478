// Booleans of closed meshes on the mesh engine and on the algorithm adapter,
// checked against CGAL's own measures of the results; the dispatch on the
// algorithm library; the adapter call frame with stand-in entries; hole
// filling, repair, remeshing and the self-intersecting parts.
#include "CGeoMeshTrangular3d.h"
#include "GeoAlgorithmAdapter.h"
#include "adapter_required.h"
#include "trimesh_cgal.h"
#include "trimesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Vask;

namespace {

using Mesh = TrimeshCgal::Mesh;

Mesh cgalOf(const CGeoMeshTrangular3d& m) { return TrimeshCgal::meshOf(m); }

// Closed, free of self-intersection, and the volume it bounds.
void expectClosedSolid(const CGeoMeshTrangular3d& m, double volume, double tol)
{
    const Mesh c = cgalOf(m);
    ASSERT_FALSE(c.empty());
    EXPECT_TRUE(c.closed());
    EXPECT_FALSE(c.selfIntersects());
    EXPECT_NEAR(c.volume(), volume, tol);
}

CGeoMeshTinSolid3d cube(double x0, double y0 = 0.0, double z0 = 0.0, double size = 1.0)
{
    return CGeoMeshTinSolid3d(CGeoExtents3d(x0, y0, z0, x0 + size, y0 + size, z0 + size));
}

// A unit cube without its two top triangles: a valid open surface.
CGeoMeshTinSurface3d openBox()
{
    std::vector<CGeoTriangle3d> tris;
    const CGeoMeshTinSolid3d whole = cube(0.0);
    for (const CGeoTriangleFace& f : whole.faces())
        if (!(f[0].z == 1.0 && f[1].z == 1.0 && f[2].z == 1.0))
            tris.emplace_back(f[0], f[1], f[2]);
    return CGeoMeshTinSurface3d(tris, true);
}

class LibraryScope {
public:
    explicit LibraryScope(int lib) : m_old(CGeoContext::gTal.algorithmLibrary())
    {
        CGeoContext::gTal.setAlgorithmLibrary(lib);
    }
    ~LibraryScope() { CGeoContext::gTal.setAlgorithmLibrary(m_old); }

private:
    int m_old;
};

using Lists = std::vector<std::vector<int>>;

bool runBoolean(CGeoMeshTrangular3d& a, const CGeoMeshTrangular3d& b, int op, Lists* extra)
{
    switch (op) {
    case 0:
        return extra ? a.unionWith(b, *extra) : a.unionWith(b);
    case 1:
        return extra ? a.differenceWith(b, *extra) : a.differenceWith(b);
    default:
        return extra ? a.intersectionWith(b, *extra) : a.intersectionWith(b);
    }
}

// A boolean entry of the loaded adapter (union, intersection or
// difference), called directly on flat soups.
using BooleanEntry = bool (*)(const std::vector<double>*, const std::vector<uint64_t>*,
                              const std::vector<double>*, const std::vector<uint64_t>*,
                              std::vector<double>*, std::vector<uint64_t>*, std::string*,
                              std::pair<bool, std::string>*);

BooleanEntry booleanEntry(tagAlgorithmAdapter& ctx, int which)
{
    BooleanEntry call = nullptr;
    std::memcpy(&call, &ctx.entries[which], sizeof call);
    return call;
}

// x, y, z per corner and three corner numbers per triangle, as the kernel
// hands a mesh to the adapter.
struct Soup {
    std::vector<double> c;
    std::vector<uint64_t> i;
};

Soup soupOf(const std::vector<CGeoTriangle3d>& tris)
{
    Soup s;
    TrimeshFixtures::flaggedValid<CGeoMeshTinSurface3d>(tris).toArrays(s.c, s.i, true);
    return s;
}

// The signed volume an entry's result bounds, summed from its corners.
double cornerVolume(const std::vector<double>& rc, const std::vector<uint64_t>& ri)
{
    double volume = 0.0;
    for (size_t t = 0; t + 2 < ri.size(); t += 3) {
        const double* p[3] = {&rc[3 * ri[t]], &rc[3 * ri[t + 1]], &rc[3 * ri[t + 2]]};
        volume += (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                   p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                   p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) /
                  6.0;
    }
    return volume;
}

} // namespace

TEST(MeshBooleans, OffsetUnitCubesAgreeOnTheEngineAndTheAdapter)
{
    REQUIRE_ADAPTER();
    // Cubes offset along x and along the diagonal: the engine (library 0)
    // and the adapter (library 2) give the same solids.
    const struct {
        int op;
        double dx, dy, dz;
        double volume;
    } cases[] = {{0, 0.5, 0.0, 0.0, 1.5},   {1, 0.5, 0.0, 0.0, 0.5},   {2, 0.5, 0.0, 0.0, 0.5},
                 {0, 0.5, 0.5, 0.5, 1.875}, {1, 0.5, 0.5, 0.5, 0.875}, {2, 0.5, 0.5, 0.5, 0.125}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " offset " << c.dy);
        double volumes[2] = {0.0, 0.0};
        const int libs[2] = {2, 0};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(libs[k]);
            LibraryScope lib(libs[k]);
            CGeoMeshTinSolid3d a = cube(0.0), b = cube(c.dx, c.dy, c.dz);
            ASSERT_TRUE(runBoolean(a, b, c.op, nullptr));
            EXPECT_TRUE(a.isValid());
            EXPECT_EQ(a.getLastError(), eMeshSuccess);
            expectClosedSolid(a, c.volume, 1e-9);
            volumes[k] = a.volume();
        }
        EXPECT_NEAR(volumes[0], c.volume, 1e-9);
        EXPECT_NEAR(volumes[0], volumes[1], 1e-9);
    }
}

// A boolean that leaves nothing is a result on both backends alike: true,
// the owner emptied and not valid, with the reason that it is empty; the
// product operators hand the same on.
TEST(MeshBooleans, AnEmptyResultIsAnsweredAlikeOnTheEngineAndTheAdapter)
{
    REQUIRE_ADAPTER();
    const struct {
        const char* name;
        int op;
        CGeoMeshTinSolid3d a, b;
    } cases[] = {
        {"intersection of cubes apart", 2, cube(0.0), cube(2.0)},
        {"intersection of cubes face to face", 2, cube(0.0), cube(1.0, 0.25, 0.25, 0.5)},
        {"difference of a cube inside another", 1, cube(0.25, 0.25, 0.25, 0.5), cube(0.0)},
    };
    for (const auto& c : cases)
        for (int libValue : {0, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << " on library " << libValue);
            LibraryScope lib(libValue);
            CGeoMeshTinSolid3d a = c.a;
            EXPECT_TRUE(runBoolean(a, c.b, c.op, nullptr));
            EXPECT_EQ(a.numTriangles(), 0u);
            EXPECT_FALSE(a.isValid());
            EXPECT_EQ(a.getLastError(), eMeshInvalidResult);
            EXPECT_EQ(a.getLastErrorMsg().str(), L"布尔运算结果为空");
            const CGeoMeshTrangular3d product = c.op == 2 ? c.a * c.b : c.a - c.b;
            EXPECT_EQ(product.numTriangles(), 0u);
            EXPECT_FALSE(product.isValid());
            EXPECT_EQ(c.a.numTriangles(), 12u);
        }
    // The union of cubes apart holds both, on the engine as on the adapter.
    for (int libValue : {0, 2}) {
        LibraryScope lib(libValue);
        CGeoMeshTinSolid3d a = cube(0.0);
        ASSERT_TRUE(a.unionWith(cube(2.0))) << libValue;
        expectClosedSolid(a, 2.0, 1e-9);
        EXPECT_EQ(a.numTriangles(), 24u);
    }
}

TEST(MeshBooleans, OperatorsLeaveTheOperandAndTheDifferenceKeepsItsOrder)
{
    REQUIRE_ADAPTER();
    LibraryScope lib(2);
    const CGeoMeshTinSolid3d a = cube(0.0), b = cube(0.5, 0.5, 0.5);
    const CGeoMeshTrangular3d sum = a + b, less = a - b, both = a * b;
    expectClosedSolid(sum, 2.0 - 0.125, 1e-9);
    expectClosedSolid(less, 0.875, 1e-9);
    expectClosedSolid(both, 0.125, 1e-9);
    EXPECT_EQ(a.numTriangles(), 12u);
    EXPECT_TRUE(a.isValid());

    // A cavity: the outer cube less an inner one holds both shells; the
    // inner less the outer is empty.
    CGeoMeshTinSolid3d outer = cube(0.0), inner = cube(0.25, 0.25, 0.25, 0.5);
    ASSERT_TRUE(outer.differenceWith(inner));
    expectClosedSolid(outer, 1.0 - 0.125, 1e-9);
    EXPECT_EQ(outer.numTriangles(), 24u);
    CGeoMeshTinSolid3d innerLess = cube(0.25, 0.25, 0.25, 0.5);
    EXPECT_TRUE(innerLess.differenceWith(cube(0.0)));
    EXPECT_EQ(innerLess.numTriangles(), 0u);
    EXPECT_FALSE(innerLess.isValid());

    // In place.
    CGeoMeshTrangular3d c = cube(0.0);
    EXPECT_EQ(&(c += cube(0.5)), &c);
    expectClosedSolid(c, 1.5, 1e-9);
}

// Operands of 20,000 faces and more are made into meshes and readied at
// once on the adapter. Two boxes of 40,368 faces each (every side split
// into 58 x 58 squares) overlapping in a 0.5 x 0.7 x 0.8 block: their union
// bounds 1 + 1 - 0.28 = 1.72. A second box facing inward bounds all space
// outside it: the union would be the outside of the part of the second box
// not in the first, which is no solid, and is refused. An operand with a
// hole is refused, the owner keeping its triangles.
TEST(MeshBooleans, LargeOperandsAreReadiedAtOnceAndRefusedWhenOpen)
{
    REQUIRE_ADAPTER();
    LibraryScope lib(2);
    const int k = 58;
    const std::vector<CGeoTriangle3d> boxA = TrimeshFixtures::splitBox({0, 0, 0}, {1, 1, 1}, k);
    const std::vector<CGeoTriangle3d> boxB =
        TrimeshFixtures::splitBox({0.5, 0.3, 0.2}, {1.5, 1.3, 1.2}, k);
    std::vector<CGeoTriangle3d> inwardB;
    for (const CGeoTriangle3d& t : boxB)
        inwardB.emplace_back(t[0], t[2], t[1]);
    const std::vector<CGeoTriangle3d> openA(boxA.begin() + 1, boxA.end());
    const std::vector<CGeoTriangle3d> openB(boxB.begin(), boxB.end() - 1);
    struct Case {
        const char* name;
        const std::vector<CGeoTriangle3d>* a;
        const std::vector<CGeoTriangle3d>* b;
        bool closed;
        double volume;
    };
    const Case cases[] = {
        {"both outward", &boxA, &boxB, true, 1.72},
        {"second inward", &boxA, &inwardB, true, -0.72},
        {"first open", &openA, &boxB, false, 0.0},
        {"second open", &boxA, &openB, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoMeshTinSurface3d a = TrimeshFixtures::flaggedValid<CGeoMeshTinSurface3d>(*c.a);
        const CGeoMeshTinSurface3d b = TrimeshFixtures::flaggedValid<CGeoMeshTinSurface3d>(*c.b);
        ASSERT_GE(a.numTriangles(), 20000u);
        ASSERT_GE(b.numTriangles(), 20000u);
        ASSERT_TRUE(a.isValid() && b.isValid());
        const bool ok = a.unionWith(b);
        if (c.closed && c.volume > 0) {
            EXPECT_TRUE(ok);
            expectClosedSolid(a, c.volume, 1e-9);
        } else if (c.closed) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(a.getLastErrorMsg().str(), L"布尔运算结果不是封闭、不自相交、法向朝外的实体");
            EXPECT_EQ(a.numTriangles(), c.a->size());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(a.getLastError(), eMeshInvalidResult);
            EXPECT_EQ(a.getLastErrorMsg().str(), L"三角网不封闭");
            EXPECT_EQ(a.numTriangles(), c.a->size());
        }
    }
}

// Operands of more than 16384 triangles each: the engine loads their
// stores, moves them to its local origin and makes their octrees side by
// side. Every run gives the same solid, bounding the volume worked out by
// hand (boxes offset by (0.5, 0.3, 0.2) share 0.5 x 0.7 x 0.8 = 0.28). A
// build without the adapter cannot check the result, which then does not
// count as valid; the solid is made all the same.
TEST(EngineSideBySide, LargeOperandsGiveTheSameSolidEveryRun)
{
    LibraryScope lib(0);
    const int k = 58;
    const std::vector<CGeoTriangle3d> boxA = TrimeshFixtures::splitBox({0, 0, 0}, {1, 1, 1}, k);
    const std::vector<CGeoTriangle3d> boxB =
        TrimeshFixtures::splitBox({0.5, 0.3, 0.2}, {1.5, 1.3, 1.2}, k);
    const double volumes[3] = {1.72, 0.72, 0.28}; // union, difference, intersection
    const bool checked = AlgorithmAdapterConnection().context().status == 0;
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(testing::Message() << "op " << op);
        std::vector<double> firstCoords;
        std::vector<uint64_t> firstIdx;
        bool firstOk = false, firstValid = false;
        for (int run = 0; run < 2; ++run) {
            CGeoMeshTinSolid3d a = TrimeshFixtures::flaggedValid<CGeoMeshTinSolid3d>(boxA);
            const CGeoMeshTinSolid3d b = TrimeshFixtures::flaggedValid<CGeoMeshTinSolid3d>(boxB);
            ASSERT_GE(a.numTriangles(), 16384u);
            ASSERT_GE(b.numTriangles(), 16384u);
            const bool ok = runBoolean(a, b, op, nullptr);
            const Mesh c = cgalOf(a);
            ASSERT_FALSE(c.empty());
            EXPECT_TRUE(c.closed());
            EXPECT_NEAR(c.volume(), volumes[op], 1e-9);
            std::vector<double> coords;
            std::vector<uint64_t> idx;
            a.toArrays(coords, idx, true);
            if (checked) {
                EXPECT_TRUE(ok && a.isValid());
            }
            if (run == 0) {
                firstCoords.swap(coords);
                firstIdx.swap(idx);
                firstOk = ok;
                firstValid = a.isValid();
                continue;
            }
            EXPECT_EQ(ok, firstOk);
            EXPECT_EQ(a.isValid(), firstValid);
            EXPECT_TRUE(coords == firstCoords);
            EXPECT_TRUE(idx == firstIdx);
        }
    }
}

// Two large soups are checked, built and readied side by side, yet the
// union entry gives the reason of the first step that fails, as when one
// operand is taken after the other: an unsound soup (either one) before
// anything else, a build that raises before an open operand, and of two
// open ones the first. Where the first soup has a fault, a later step
// would report it, so that a wrong order shows.
TEST(MeshBooleans, LargeOperandsFailAtTheFirstStepThatFails)
{
    REQUIRE_ADAPTER();
    AlgorithmAdapterConnection load;
    ASSERT_EQ(load.context().status, 0);
    const BooleanEntry call = booleanEntry(load.context(), kAdapterUnion);
    ASSERT_NE(call, nullptr);
    const int k = 58;
    const std::vector<CGeoTriangle3d> boxA = TrimeshFixtures::splitBox({0, 0, 0}, {1, 1, 1}, k);
    const std::vector<CGeoTriangle3d> boxB =
        TrimeshFixtures::splitBox({0.5, 0.3, 0.2}, {1.5, 1.3, 1.2}, k);
    const Soup a = soupOf(boxA), b = soupOf(boxB);
    const Soup openA = soupOf(std::vector<CGeoTriangle3d>(boxA.begin() + 1, boxA.end()));
    const Soup openB = soupOf(std::vector<CGeoTriangle3d>(boxB.begin(), boxB.end() - 1));
    // Open, and not sound either: one corner names a point past the end.
    Soup openBadA = openA;
    openBadA.i[7] = openBadA.c.size() / 3;
    Soup badB = b;
    badB.i.back() = badB.c.size() / 3;
    // Unsound from its very first coordinate, which the origin is taken from.
    Soup nanA = openA;
    nanA.c[0] = std::numeric_limits<double>::quiet_NaN();
    // Each triangle's corners at its first corner: its repair raises (a
    // precondition of the soup repair), which the entry reports as a failed
    // operation.
    Soup collapsedB = b;
    for (size_t j = 0; j < collapsedB.c.size(); ++j)
        collapsedB.c[j] = collapsedB.c[j / 9 * 9 + j % 3];
    struct Case {
        const char* name;
        const Soup* first;
        const Soup* second;
        const char* why;
    };
    const Case cases[] = {
        {"second names a point it lacks", &openA, &badB, "无效的三角形列表"},
        {"first names a point it lacks", &openBadA, &b, "无效的三角形列表"},
        {"first not a number at its origin", &nanA, &collapsedB, "无效的三角形列表"},
        {"second raises while it is built", &openA, &collapsedB, "布尔运算失败"},
        {"both open", &openA, &openB, "三角网不封闭"},
        {"second open", &a, &openB, "三角网不封闭"},
        {"both closed", &a, &b, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.first->i.size(), 3u * 20000u);
        ASSERT_GE(c.second->i.size(), 3u * 20000u);
        std::vector<double> rc;
        std::vector<uint64_t> ri;
        std::string why;
        std::pair<bool, std::string> status(false, std::string());
        const bool ok =
            call(&c.first->c, &c.first->i, &c.second->c, &c.second->i, &rc, &ri, &why, &status);
        if (c.why) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(why, c.why);
            EXPECT_TRUE(rc.empty() && ri.empty());
        } else {
            ASSERT_TRUE(ok) << why;
            EXPECT_TRUE(status.first);
            // Closed (every edge run both ways, once each) and bounding
            // 1 + 1 - 0.5 * 0.7 * 0.8, summed from the corners directly.
            std::map<std::pair<uint64_t, uint64_t>, int> runs;
            for (size_t t = 0; t + 2 < ri.size(); t += 3)
                for (unsigned e = 0; e < 3; ++e)
                    ++runs[{ri[t + e], ri[t + (e + 1) % 3]}];
            for (const auto& r : runs) {
                const auto back = runs.find({r.first.second, r.first.first});
                ASSERT_TRUE(r.second == 1 && back != runs.end() && back->second == 1);
            }
            EXPECT_NEAR(cornerVolume(rc, ri), 1.72, 1e-9);
        }
        releaseAdapterOutputs(load.context(), rc, ri, why);
    }
    // Small soups take the same steps one after the other: a soup without
    // points is empty, one with points but no triangles gives no mesh.
    const Soup small = soupOf(TrimeshFixtures::splitBox({0, 0, 0}, {1, 1, 1}, 1));
    const Soup pointsOnly{small.c, {}}, nothing;
    const Case few[] = {
        {"first without triangles", &pointsOnly, &small, "无可用的三角形"},
        {"second without points", &pointsOnly, &nothing, "三角网为空"},
        {"second open, first without triangles", &pointsOnly, &openB, "无可用的三角形"},
    };
    for (const Case& c : few) {
        SCOPED_TRACE(c.name);
        std::vector<double> rc;
        std::vector<uint64_t> ri;
        std::string why;
        std::pair<bool, std::string> status(false, std::string());
        EXPECT_FALSE(
            call(&c.first->c, &c.first->i, &c.second->c, &c.second->i, &rc, &ri, &why, &status));
        EXPECT_EQ(why, c.why);
        releaseAdapterOutputs(load.context(), rc, ri, why);
    }
}

// The boolean entries refuse what the corefinement cannot take, each with
// its reason, the outputs empty and the inputs as they were: an open
// operand, one crossing itself where the other's surface cuts it, one with
// a face without area there (three corners in a row, splitting a square's
// diagonal). The faulty operand goes first and second to all three entries.
// A face without area away from the other operand leaves the cut as it is
// and is taken, as is an operand facing inward, which bounds all space
// outside it. Unit box A and box B, (0.375, 0.25, 0.25) to (1.375, 1.25,
// 1.25), overlap in 0.625 x 0.75 x 0.75 = 0.3515625: their union bounds
// 2 - 0.3515625, and with B facing inward -(1 - 0.3515625).
TEST(MeshBooleans, EntriesRefuseOperandsTheCorefinementCannotTake)
{
    REQUIRE_ADAPTER();
    AlgorithmAdapterConnection load;
    ASSERT_EQ(load.context().status, 0);
    const std::pair<int, const char*> entries[] = {{kAdapterUnion, "union"},
                                                   {kAdapterIntersection, "intersection"},
                                                   {kAdapterDifference, "difference"}};
    using Tris = std::vector<CGeoTriangle3d>;
    const Tris a = TrimeshFixtures::splitBox({0, 0, 0}, {1, 1, 1}, 4);
    const Tris b = TrimeshFixtures::splitBox({0.375, 0.25, 0.25}, {1.375, 1.25, 1.25}, 2);
    // B with the square of its side at y = `side` from x 0.875 and z 0.25
    // taken by a triangle, two halves of the other one and the flat
    // triangle between them along the shared diagonal.
    auto withFlatFace = [&](double side) {
        const CGeoPoint3d p0(0.875, side, 0.25), p1(1.375, side, 0.25), p2(1.375, side, 0.75),
            p3(0.875, side, 0.75), mid(1.125, side, 0.5);
        const bool front = side < 1.0; // faces -y, else +y
        Tris out;
        for (const CGeoTriangle3d& t : b) {
            const bool inSquare = t[0].y == side && t[1].y == side && t[2].y == side &&
                                  std::min({t[0].x, t[1].x, t[2].x}) == 0.875 &&
                                  std::min({t[0].z, t[1].z, t[2].z}) == 0.25;
            if (!inSquare)
                out.push_back(t);
        }
        auto add = [&](const CGeoPoint3d& u, const CGeoPoint3d& v, const CGeoPoint3d& w) {
            if (front)
                out.emplace_back(u, v, w);
            else
                out.emplace_back(u, w, v);
        };
        add(p0, p1, p2);
        add(p0, mid, p3);
        add(mid, p2, p3);
        add(p0, p2, mid);
        EXPECT_EQ(out.size(), b.size() + 2);
        return out;
    };
    Tris inward;
    for (const CGeoTriangle3d& t : b)
        inward.emplace_back(t[0], t[2], t[1]);
    // B with a second box through its side at y = 0.25 and A's top.
    Tris crossing = b;
    for (const CGeoTriangle3d& t :
         TrimeshFixtures::splitBox({0.5, 0.125, 0.875}, {0.75, 0.5, 1.125}, 1))
        crossing.push_back(t);
    const Soup soupA = soupOf(a);
    struct Refused {
        const char* name;
        Soup b;
        const char* why;
    };
    const Refused refused[] = {
        {"open", soupOf(Tris(b.begin(), b.end() - 1)), "三角网不封闭"},
        {"crossing itself along the cut", soupOf(crossing), "三角网自相交"},
        {"a face without area along the cut", soupOf(withFlatFace(0.25)), "三角网自相交"},
    };
    for (const auto& e : entries) {
        const BooleanEntry call = booleanEntry(load.context(), e.first);
        ASSERT_NE(call, nullptr);
        for (const Refused& c : refused)
            for (int faultyFirst = 0; faultyFirst < 2; ++faultyFirst) {
                SCOPED_TRACE(testing::Message() << e.second << ", " << c.name
                                                << (faultyFirst ? ", first" : ", second"));
                const Soup& first = faultyFirst ? c.b : soupA;
                const Soup& second = faultyFirst ? soupA : c.b;
                const Soup firstBefore = first, secondBefore = second;
                std::vector<double> rc;
                std::vector<uint64_t> ri;
                std::string why;
                std::pair<bool, std::string> status(false, std::string());
                EXPECT_FALSE(
                    call(&first.c, &first.i, &second.c, &second.i, &rc, &ri, &why, &status));
                EXPECT_EQ(why, c.why);
                EXPECT_TRUE(rc.empty() && ri.empty());
                EXPECT_TRUE(first.c == firstBefore.c && first.i == firstBefore.i);
                EXPECT_TRUE(second.c == secondBefore.c && second.i == secondBefore.i);
                releaseAdapterOutputs(load.context(), rc, ri, why);
            }
    }
    // Taken: the union's volume summed from its corners.
    const BooleanEntry unite = booleanEntry(load.context(), kAdapterUnion);
    const struct {
        const char* name;
        Soup b;
        double volume;
        const char* refused;
    } taken[] = {
        {"as made", soupOf(b), 2 - 0.3515625, nullptr},
        // An operand is checked whole before the corefinement, and a result
        // is kept only facing outward.
        {"a face without area away from the cut", soupOf(withFlatFace(1.25)), 2 - 0.3515625,
         "三角网自相交"},
        {"facing inward", soupOf(inward), -(1 - 0.3515625),
         "布尔运算结果不是封闭、不自相交、法向朝外的实体"},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.name);
        std::vector<double> rc;
        std::vector<uint64_t> ri;
        std::string why;
        std::pair<bool, std::string> status(false, std::string());
        const bool ok = unite(&soupA.c, &soupA.i, &c.b.c, &c.b.i, &rc, &ri, &why, &status);
        if (c.refused) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(why, c.refused);
            releaseAdapterOutputs(load.context(), rc, ri, why);
            continue;
        }
        ASSERT_TRUE(ok) << why;
        EXPECT_NEAR(cornerVolume(rc, ri), c.volume, 1e-12);
        releaseAdapterOutputs(load.context(), rc, ri, why);
    }
}

TEST(MeshBooleans, UnsupportedLibrariesAnswerStatus22AndKeepTheTriangles)
{
    const struct {
        int lib;
        bool extended;
    } cases[] = {{1, false}, {7, false}, {-1, false}, {0, true}, {1, true}, {7, true}};
    for (const auto& c : cases)
        for (int op = 0; op < 3; ++op) {
            SCOPED_TRACE(std::to_string(c.lib) + (c.extended ? " extended " : " ") +
                         std::to_string(op));
            LibraryScope lib(c.lib);
            CGeoMeshTinSolid3d a = cube(0.0), b = cube(0.5);
            Lists extra;
            EXPECT_FALSE(runBoolean(a, b, op, c.extended ? &extra : nullptr));
            EXPECT_EQ(a.getLastError(), eMeshLibraryUnsupported);
            EXPECT_EQ(a.getLastErrorMsg().str(), L"算法库不支持的接口");
            EXPECT_EQ(a.numTriangles(), 12u);
        }
    // Not valid operands: false and no error, whatever the library.
    for (int libValue : {0, 2, 7}) {
        LibraryScope lib(libValue);
        CGeoMeshTinSolid3d a = cube(0.0), empty;
        EXPECT_FALSE(a.unionWith(empty));
        EXPECT_EQ(a.getLastError(), eMeshSuccess);
        EXPECT_TRUE(a.isValid());
    }
}

TEST(MeshBooleans, ARefusedBooleanLeavesTheOwnerInvalidWithTheReason)
{
    REQUIRE_ADAPTER();
    LibraryScope lib(2);
    const CGeoMeshTinSurface3d open = openBox();
    ASSERT_TRUE(open.isValid());
    CGeoMeshTinSolid3d a = cube(0.5);
    EXPECT_FALSE(a.unionWith(open));
    EXPECT_EQ(a.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(a.getLastErrorMsg().str(), L"三角网不封闭");
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(a.numTriangles(), 12u);

    // A product that fails is empty, not valid, and says why.
    const CGeoMeshTinSolid3d c = cube(0.5);
    const CGeoMeshTrangular3d product = c * open;
    EXPECT_EQ(product.numTriangles(), 0u);
    EXPECT_FALSE(product.isValid());
    EXPECT_EQ(product.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(product.getLastErrorMsg().str(), L"三角网不封闭");
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.numTriangles(), 12u);
    const CGeoMeshTrangular3d none = c + CGeoMeshTinSolid3d();
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.getLastErrorMsg().str(), L"三角网数据无效");
}

namespace {

// Stand-in entries that record what they are handed.
namespace standin {

using Doubles = std::vector<double>;
using Indices = std::vector<uint64_t>;
using Pair = std::pair<bool, std::string>;

int releasedDoubles = 0, releasedIndices = 0, releasedTexts = 0, releasedPairs = 0;
size_t firstCoords = 0;
Indices triples;

void clearDoubles(Doubles* v)
{
    ++releasedDoubles;
    Doubles().swap(*v);
}
void clearIndices(Indices* v)
{
    ++releasedIndices;
    Indices().swap(*v);
}
void clearText(std::string* t)
{
    ++releasedTexts;
    std::string().swap(*t);
}
void clearPair(Pair* p)
{
    ++releasedPairs;
    p->first = false;
    std::string().swap(p->second);
}

void oneTriangle(Doubles* rc, Indices* ri)
{
    *rc = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    *ri = {0, 1, 2};
}

bool answers(const Doubles* c1, const Indices*, const Doubles*, const Indices*, Doubles* rc,
             Indices* ri, std::string*, Pair* p)
{
    firstCoords = c1->size();
    oneTriangle(rc, ri);
    *p = {true, "成功"};
    return true;
}

bool answersEx(const Doubles* c1, const Indices* i1, const Doubles* c2, const Indices* i2,
               Doubles* rc, Indices* ri, Indices* extra, std::string* e, Pair* p)
{
    triples = *extra;
    return answers(c1, i1, c2, i2, rc, ri, e, p);
}

bool refuses(const Doubles*, const Indices*, const Doubles*, const Indices*, Doubles*, Indices*,
             std::string* e, Pair*)
{
    *e = "网格不封闭 ";
    return false;
}

bool raises(const Doubles*, const Indices*, const Doubles*, const Indices*, Doubles*, Indices*,
            std::string*, Pair*)
{
    throw std::runtime_error("raised inside the adapter");
}

bool namesAMissingVertex(const Doubles*, const Indices*, const Doubles*, const Indices*,
                         Doubles* rc, Indices* ri, std::string*, Pair* p)
{
    oneTriangle(rc, ri);
    (*ri)[2] = 7;
    *p = {true, ""};
    return true;
}

template <class F> void put(tagAlgorithmAdapter& ctx, int i, F f)
{
    static_assert(sizeof f == sizeof ctx.entries[i], "function and data pointers differ in size");
    std::memcpy(&ctx.entries[i], &f, sizeof f);
}

tagAlgorithmAdapter context(CGeoMesh3d* owner)
{
    tagAlgorithmAdapter ctx;
    put(ctx, kAdapterClearVectorDouble, &clearDoubles);
    put(ctx, kAdapterClearVectorSize, &clearIndices);
    put(ctx, kAdapterClearString, &clearText);
    put(ctx, kAdapterClearPair, &clearPair);
    ctx.owner = owner;
    releasedDoubles = releasedIndices = releasedTexts = releasedPairs = 0;
    return ctx;
}

} // namespace standin

} // namespace

TEST(AdapterBooleanFrame, ResultsTextsAndReleasesWithStandInEntries)
{
    using namespace standin;
    const CGeoMeshTinSolid3d b(
        TrimeshFixtures::splitBox(CGeoPoint3d(0.5, 0, 0), CGeoPoint3d(1.5, 1, 1), 2), true);
    ASSERT_TRUE(b.isValid());
    ASSERT_NE(b.numTriangles(), 12u);

    // The owner is rebuilt from the answer; every output goes back once.
    CGeoMeshTinSolid3d a = cube(0.0);
    tagAlgorithmAdapter ctx = context(&a);
    put(ctx, kAdapterUnion, &answers);
    ASSERT_TRUE(adapterUnion(ctx, b));
    EXPECT_EQ(a.numTriangles(), 1u);
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.getLastErrorMsg().str(), L"成功");
    EXPECT_EQ(firstCoords, 9 * 12u);
    EXPECT_EQ(releasedDoubles, 1);
    EXPECT_EQ(releasedIndices, 1);
    EXPECT_EQ(releasedTexts, 1);
    EXPECT_EQ(releasedPairs, 1);

    // The difference hands the other mesh over first.
    a = cube(0.0);
    ctx = context(&a);
    put(ctx, kAdapterDifference, &answers);
    ASSERT_TRUE(adapterDifference(ctx, b));
    EXPECT_EQ(firstCoords, 9 * b.numTriangles());

    // The extended entry gets the first three values of each list, widened
    // with their sign; the flattened list goes back too.
    a = cube(0.0);
    ctx = context(&a);
    put(ctx, kAdapterIntersectionEx, &answersEx);
    Lists extra = {{1, 2, 3, 99}, {-1, 5, 6}};
    ASSERT_TRUE(adapterIntersectionEx(ctx, b, extra));
    EXPECT_EQ(triples, (Indices{1, 2, 3, ~uint64_t(0), 5, 6}));
    EXPECT_EQ(releasedIndices, 2);
    a = cube(0.0);
    ctx = context(&a);
    put(ctx, kAdapterIntersectionEx, &answersEx);
    Lists shortList = {{1, 2}};
    EXPECT_FALSE(adapterIntersectionEx(ctx, b, shortList));
    EXPECT_EQ(ctx.status, eMeshOperationFailed);
    EXPECT_EQ(ctx.message, L"Bool_CGAL_Intersection接口调用失败");

    // A refusal: its text, read as UTF-8, becomes the owner's message.
    a = cube(0.0);
    ctx = context(&a);
    put(ctx, kAdapterUnion, &refuses);
    EXPECT_FALSE(adapterUnion(ctx, b));
    EXPECT_EQ(a.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(a.getLastErrorMsg().str(), L"网格不封闭");
    EXPECT_EQ(a.numTriangles(), 12u);
    EXPECT_EQ(ctx.status, eMeshSuccess);

    // An entry that raises, or answers a vertex it does not hold: status 23
    // in the context, the owner untouched.
    const struct {
        int entry;
        bool (*call)(const Doubles*, const Indices*, const Doubles*, const Indices*, Doubles*,
                     Indices*, std::string*, Pair*);
        bool (*run)(tagAlgorithmAdapter&, const CGeoMesh3d&);
        const wchar_t* text;
    } faults[] = {
        {kAdapterUnion, &raises, &adapterUnion, L"Bool_CGAL_Union接口调用失败"},
        {kAdapterDifference, &namesAMissingVertex, &adapterDifference,
         L"Bool_CGAL_Difference接口调用失败"},
    };
    for (const auto& f : faults) {
        a = cube(0.0);
        ctx = context(&a);
        put(ctx, f.entry, f.call);
        EXPECT_FALSE(f.run(ctx, b));
        EXPECT_EQ(ctx.status, eMeshOperationFailed);
        EXPECT_EQ(ctx.message, f.text);
        EXPECT_EQ(a.numTriangles(), 12u);
        EXPECT_EQ(releasedPairs, 1);
    }

    // A missing entry: false, nothing recorded; a missing operand: 14.
    a = cube(0.0);
    ctx = context(&a);
    EXPECT_FALSE(adapterUnion(ctx, b));
    EXPECT_EQ(ctx.status, eMeshSuccess);
    EXPECT_EQ(a.getLastError(), eMeshSuccess);
    put(ctx, kAdapterUnion, &answers);
    EXPECT_FALSE(adapterUnion(ctx, CGeoMeshTinSolid3d()));
    EXPECT_EQ(ctx.status, eMeshInvalidResult);
    EXPECT_EQ(ctx.message, L"三角网数据无效");
}

namespace {

// The unit cube with every face turned inwards, taken as valid without a
// check.
CGeoMeshTinSolid3d inwardCube()
{
    std::vector<double> coords;
    std::vector<uint64_t> idx;
    cube(0.0).toArrays(coords, idx, true);
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        std::swap(idx[i + 1], idx[i + 2]);
    CGeoMeshTinSolid3d inward;
    inward.set(coords, idx, true, CString());
    return inward;
}

} // namespace

TEST(MeshRepairs, HoleFillingRepairAndRemeshingLeaveClosedMeshes)
{
    REQUIRE_ADAPTER();
    // The missing top is filled.
    CGeoMeshTinSurface3d open = openBox();
    ASSERT_TRUE(open.holeFilling());
    EXPECT_TRUE(open.isValid());
    EXPECT_EQ(open.getLastError(), eMeshSuccess);
    expectClosedSolid(open, 1.0, 1e-9);

    // A soup with one triangle turned over and one repeated is sewn into an
    // outward closed box.
    std::vector<CGeoTriangle3d> tris;
    const CGeoMeshTinSolid3d whole = cube(0.0);
    for (const CGeoTriangleFace& f : whole.faces())
        tris.emplace_back(f[0], f[1], f[2]);
    tris[3] = CGeoTriangle3d(tris[3][0], tris[3][2], tris[3][1]);
    tris.push_back(tris[5]);
    CGeoMeshTinSurface3d soup(tris, false);
    soup.repair();
    EXPECT_TRUE(soup.isValid());
    EXPECT_EQ(soup.numTriangles(), 12u);
    expectClosedSolid(soup, 1.0, 1e-9);

    // Remeshing to a quarter of the edge: more, smaller triangles, still a
    // closed box of nearly the same volume.
    CGeoMeshTinSolid3d box = cube(0.0);
    ASSERT_TRUE(box.isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false));
    EXPECT_GT(box.numTriangles(), 12u * 8);
    EXPECT_TRUE(box.isValid());
    // Its edges and corners are rounded off a little.
    expectClosedSolid(box, 1.0, 0.1);
    // Not valid: nothing runs.
    CGeoMeshTinSolid3d none;
    EXPECT_FALSE(none.isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false));

    // The remeshed solid's valid flag is its self-check: a closed box with
    // every face turned inwards, taken as valid without a check, comes out
    // closed and uncrossed but not valid, as its self-check says too.
    CGeoMeshTinSolid3d inward = inwardCube();
    ASSERT_TRUE(inward.isValid());
    ASSERT_TRUE(inward.isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false));
    EXPECT_GT(inward.numTriangles(), 12u * 8);
    EXPECT_FALSE(inward.isValid());
    EXPECT_FALSE(inward.selfChecking());
    // The box as it was made stays valid after remeshing, as its self-check
    // agrees.
    CGeoMeshTinSolid3d again = cube(0.0);
    ASSERT_TRUE(again.isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false));
    EXPECT_TRUE(again.isValid());
    EXPECT_TRUE(again.selfChecking());
}

TEST(MeshRepairs, RemeshingHandedBackAsListsMatchesTheRemeshedSolid)
{
    REQUIRE_ADAPTER();
    // The lists are the triangles the remeshing taken in gives, and the
    // mesh they came from is left as it was.
    const CGeoMeshTinSolid3d box = cube(0.0);
    std::vector<double> coords;
    std::vector<uint64_t> idx;
    ASSERT_TRUE(box.isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false, coords, idx));
    EXPECT_EQ(box.numTriangles(), 12u);
    CGeoMeshTinSolid3d taken = cube(0.0);
    ASSERT_TRUE(taken.isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false));
    ASSERT_EQ(idx.size(), 3 * taken.numTriangles());
    ASSERT_EQ(coords.size() % 3, 0u);
    for (uint64_t i : idx)
        ASSERT_LT(i, coords.size() / 3);
    CGeoMeshTinSolid3d fromLists;
    ASSERT_TRUE(fromLists.set(coords, idx, false, CString()));
    EXPECT_TRUE(fromLists.selfChecking());
    expectClosedSolid(fromLists, 1.0, 0.1);
    EXPECT_NEAR(fromLists.area(), taken.area(), 1e-9);

    // A remeshed box with every face turned inwards fails the check, and an
    // invalid mesh is not remeshed: both give empty lists.
    const CGeoMeshTinSolid3d inward = inwardCube();
    ASSERT_TRUE(inward.isValid());
    EXPECT_FALSE(inward.isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false, coords, idx));
    EXPECT_TRUE(coords.empty());
    EXPECT_TRUE(idx.empty());
    EXPECT_FALSE(
        CGeoMeshTinSolid3d().isotropicRemeshing(0.25, {}, {}, {}, 3, 1, 0, false, coords, idx));
    EXPECT_TRUE(idx.empty());
}

TEST(MeshRepairs, SelfIntersectingPartsAndTheOthers)
{
    REQUIRE_ADAPTER();
    const std::vector<CGeoTriangle3d> tris = {
        CGeoTriangle3d(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 0, 0), CGeoPoint3d(0, 2, 0)),
        CGeoTriangle3d(CGeoPoint3d(0.5, 0.5, -1), CGeoPoint3d(0.5, 0.5, 1),
                       CGeoPoint3d(0.6, 0.4, 1)),
        CGeoTriangle3d(CGeoPoint3d(5, 5, 0), CGeoPoint3d(6, 5, 0), CGeoPoint3d(5, 6, 0)),
    };
    const CGeoMeshTinSurface3d m(tris, false);
    CGeoMeshTrangular3d crossing, rest;
    ASSERT_TRUE(m.getSelfIntersectionPart(crossing));
    ASSERT_TRUE(m.getUnSelfIntersectionPart(rest));
    EXPECT_EQ(crossing.numTriangles(), 2u);
    EXPECT_EQ(rest.numTriangles(), 1u);
    EXPECT_FALSE(crossing.isValid());
    EXPECT_FALSE(rest.isValid());
    EXPECT_EQ(crossing.getLastError(), eMeshInvalidResult);
    EXPECT_EQ(crossing.getLastErrorMsg().str(), L"实体自相交中的相交部分");
    EXPECT_EQ(rest.getLastErrorMsg().str(), L"实体自相交中的不相交部分");
    EXPECT_EQ(rest.faces()[0][0].x, 5.0);
}

TEST(AlgorithmAdapterOps, ChecksBordersWeldAndAThousandCallsInARow)
{
    REQUIRE_ADAPTER();
    CGeoMeshTinSolid3d box = cube(3.0);
    CGeoMeshTinSurface3d open = openBox();
    {
        AlgorithmAdapterConnection c;
        c.context().owner = &box;
        EXPECT_TRUE(adapterSelfChecking(c.context()));
        EXPECT_FALSE(adapterIntersectDetect(c.context(), open));
        std::vector<CGeoPolyline3d> lines;
        EXPECT_FALSE(adapterGetPolylines(c.context(), lines));
        std::vector<CGeoPoint3d> points(1);
        EXPECT_TRUE(adapterBooleanCheck(c.context(), cube(3.5), points));
        EXPECT_EQ(points.size(), 1u);
        // The open box passes as a surface, not as a solid.
        c.context().owner = &open;
        EXPECT_TRUE(adapterSelfChecking(c.context()));
        std::vector<CGeoTriangle3d> tris;
        for (const CGeoTriangleFace& f : open.faces())
            tris.emplace_back(f[0], f[1], f[2]);
        CGeoMeshTinSolid3d openSolid(tris, false);
        c.context().owner = &openSolid;
        EXPECT_FALSE(adapterSelfChecking(c.context()));
        EXPECT_EQ(openSolid.getLastError(), eMeshInvalidResult);
        EXPECT_EQ(openSolid.getLastErrorMsg().str(), L"三角网不封闭");
        c.context().owner = &open;
        ASSERT_TRUE(adapterGetPolylines(c.context(), lines));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].numControlPoints(), 5u);
        EXPECT_TRUE(lines[0].isClosed());
        EXPECT_TRUE(adapterIntersectDetect(c.context(), cube(0.5)));
        EXPECT_FALSE(adapterBooleanCheck(c.context(), box, points));
        EXPECT_TRUE(points.empty());
        EXPECT_EQ(c.context().message, L"三角网不封闭");
        c.context().owner = nullptr;

        // Corners closer than the tolerance meet; the triangle they flatten
        // is dropped.
        CGeoTriangleTopology topo;
        topo.set(std::vector<CGeoPoint3d>{CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0),
                                          CGeoPoint3d(0, 1, 0), CGeoPoint3d(1.004, 0, 0),
                                          CGeoPoint3d(1, 1, 0), CGeoPoint3d(1, 0.003, 0)},
                 {{0, 1, 2}, {3, 4, 2}, {1, 3, 5}});
        ASSERT_TRUE(adapterTopoDeduplication(c.context(), topo, 0.01));
        EXPECT_EQ(topo.points().size(), 4u);
        EXPECT_EQ(topo.indexs().size(), 2u);
    }
    // Loaded, used and freed a thousand times (fifty under the address
    // sanitizer, whose loader hooks make each load of the adapter take a
    // good part of a second).
#if defined(__SANITIZE_ADDRESS__)
    const int calls = 50;
#else
    const int calls = 1000;
#endif
    for (int i = 0; i < calls; ++i) {
        AlgorithmAdapterConnection c;
        c.context().owner = &box;
        const double v = adapterVolume(c.context());
        if (v != 1.0) {
            ASSERT_NEAR(v, 1.0, 1e-12) << "call " << i;
        }
    }
}
