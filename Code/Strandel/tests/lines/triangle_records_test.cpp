// Triangle faces and shared-point triangle records: sizing, the flat
// exchange arrays, original parameter indexes kept in step with welding,
// hostile records refused, and the parallel loops giving the same result on
// any number of threads.
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"
#include "strandel_test_support.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace Vask;
using StrandelTestSupport::expectPoint;
using P = CGeoPoint3d;

namespace {

// Two triangles sharing the edge (1,0,0)-(0,1,0).
std::vector<CGeoTriangle3d> twoTriangles()
{
    // Both triangles run counter-clockwise, so both normals point to +z. The shared edge is stored
    // twice, giving six corners for four distinct points.
    return {CGeoTriangle3d(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)),
            CGeoTriangle3d(P(1, 0, 0), P(1, 1, 0), P(0, 1, 0))};
}

// Each grid cell is split along its diagonal into two triangles, so the result has 2 * grid * grid
// faces over (grid + 1) * (grid + 1) distinct points.
std::vector<CGeoTriangleFace> terrainFaces(int grid, double x0, double y0)
{
    std::vector<CGeoTriangleFace> f;
    // A corner depends only on its grid indexes, so neighbouring cells get bit-identical copies of
    // a shared corner and welding has nothing to shift.
    auto at = [&](int i, int j) {
        return P(x0 + i * 0.5, y0 + j * 0.5, std::sin(0.3 * i) + std::cos(0.2 * j));
    };
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            f.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            f.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return f;
}

// Stricter than ==, as memcmp tells 0.0 from -0.0. The test for empty comes first because data()
// of an empty vector may be null, which memcmp must not be given.
bool sameBits(const std::vector<P>& a, const std::vector<P>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(P)) == 0);
}

} // namespace

TEST(TriangleFaces, NormalsAndVolume)
{
    // A face built from bare points has no corner normals and a zero face normal; none is worked
    // out from the corners. Its volume is the signed one of the tetrahedron with the origin, here
    // 1/6, and exchanging two corners flips the sign.
    const CGeoTriangleFace plain(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1));
    std::vector<CGeoVector3d> normals;
    plain.getNormals(normals);
    EXPECT_TRUE(normals.empty());
    EXPECT_EQ(plain.faceNormal().length(), 0.0);
    EXPECT_NEAR(plain.volume(), 1.0 / 6.0, 1e-15);
    EXPECT_NEAR(CGeoTriangleFace(P(0, 1, 0), P(1, 0, 0), P(0, 0, 1)).volume(), -1.0 / 6.0, 1e-15);

    CGeoTriangleFace fromTriangle;
    // Assigning a triangle, unlike building from points, fills in the face normal and one normal
    // per corner.
    fromTriangle = CGeoTriangle3d(P(0, 0, 0), P(2, 0, 0), P(0, 2, 0));
    fromTriangle.getNormals(normals);
    ASSERT_EQ(normals.size(), 3u);
    for (const CGeoVector3d& n : normals)
        EXPECT_NEAR((n - CGeoVector3d(0, 0, 1)).length(), 0.0, 1e-15);
    EXPECT_NEAR((fromTriangle.faceNormal() - CGeoVector3d(0, 0, 1)).length(), 0.0, 1e-15);

    CGeoTriangleFace f = plain;
    f.setNormals({}, CGeoVector3d(0, 0, 0));
    EXPECT_EQ(f.faceNormal().length(), 0.0);
    // The given normal is stored as it is, although it is not perpendicular to this triangle. The
    // vector still holds three normals from the check above, so the empty result shows that
    // getNormals clears it.
    f.setNormals({}, CGeoVector3d(0, 1, 0));
    f.getNormals(normals);
    EXPECT_TRUE(normals.empty());
    EXPECT_EQ(f.faceNormal().y, 1.0);
    // Copies are faithful: a zero face normal and an empty list stay so.
    const CGeoTriangleFace copy(plain);
    EXPECT_EQ(copy.faceNormal().length(), 0.0);
    EXPECT_EQ(copy.cornerNormalCount(), 0u);
}

TEST(TriangleRecords, SizingAndCopies)
{
    CGeoTriangleTopology t;
    t.pointResize(4);
    t.indexResize(2);
    t.originalParaIdxsSize(3);
    EXPECT_EQ(t.pointSize(), 4u);
    EXPECT_EQ(t.indexSize(), 2u);
    EXPECT_EQ(t.originalParaIdxsSize(), 3u);
    expectPoint(t.points()[3], P(0, 0, 0));
    EXPECT_TRUE(t.indexs()[1].empty());
    // clear keeps the original parameter indexes.
    t.clear();
    EXPECT_EQ(t.pointSize(), 0u);
    EXPECT_EQ(t.originalParaIdxsSize(), 3u);

    CGeoTriangleTopology a;
    // Points 2 and 3 are equal on purpose: any welding by set or by a copy would bring the count
    // below 4.
    a.set({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 1, 0)}, {{0, 1, 2}, {0, 1, 3}}, {7, 8});
    // Copies are faithful: no welding, parameter indexes carried.
    const CGeoTriangleTopology b(a);
    EXPECT_EQ(b.pointSize(), 4u);
    EXPECT_EQ(b.originalParaIdxs(), std::vector<int>({7, 8}));
    CGeoTriangleTopology c;
    c = a;
    EXPECT_TRUE(c == a);
    EXPECT_EQ(c.originalParaIdxs(), a.originalParaIdxs());
    std::vector<P> pts;
    std::vector<std::vector<int>> lists;
    // Four old values, so that the comparison below also proves that get replaces the list.
    std::vector<int> para = {1, 2, 3, 4};
    a.get(pts, lists, para);
    EXPECT_EQ(pts.size(), 4u);
    EXPECT_EQ(lists.size(), 2u);
    EXPECT_EQ(para, std::vector<int>({7, 8}));

    // Exact comparison: 1e-15 apart is different.
    CGeoTriangleTopology d;
    d.set({P(0, 0, 0), P(1, 0, 0), P(0, 1, 1e-15), P(0, 1, 0)}, {{0, 1, 2}, {0, 1, 3}});
    EXPECT_FALSE(d == a);
    EXPECT_TRUE(d != a);
}

TEST(TriangleRecords, FlatArraysRoundTripAndHostileRecords)
{
    // Seven coordinates and seven indexes: two points, two triangles, the
    // trailing values ignored, nothing welded.
    CGeoTriangleTopology t;
    // 7 / 3 leaves two whole points and two whole triangles, (0,1,1) and (1,0,0). Both repeat a
    // corner and are kept all the same.
    ASSERT_TRUE(t.set(std::vector<double>{0, 0, 0, 1, 1, 1, 9},
                      std::vector<uint64_t>{0, 1, 1, 1, 0, 0, 5}));
    EXPECT_EQ(t.pointSize(), 2u);
    EXPECT_EQ(t.indexSize(), 2u);

    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    // 300 coordinates make 100 points and 150 indexes make 50 triangles. Both divide by three with
    // nothing left over, so the arrays must come back exactly. The fixed seed makes the values the
    // same on each run.
    std::vector<double> coords(300);
    for (double& c : coords)
        c = u(rng);
    std::vector<uint64_t> idx;
    for (int i = 0; i < 150; ++i)
        idx.push_back(static_cast<uint64_t>((i * 37) % 100));
    CGeoTriangleTopology r;
    ASSERT_TRUE(r.set(coords, idx));
    std::vector<double> coords2;
    std::vector<uint64_t> idx2;
    r.get(coords2, idx2);
    EXPECT_EQ(coords2, coords);
    EXPECT_EQ(idx2, idx);

    struct Hostile {
        const char* what;
        std::vector<uint64_t> idx;
    };
    // With 100 points the highest valid index is 99. Cut to 32 bits, 2^32 + 1 would become 1, a
    // valid index, and the all-ones value would become -1. The range therefore has to be checked
    // on the 64-bit value, before narrowing.
    const Hostile hostile[] = {
        {"index past the points", {0, 1, 100}},
        {"index past 32 bits", {0, 1, (uint64_t(1) << 32) + 1}},
        {"negative index widened", {0, 1, ~uint64_t(0)}},
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.what);
        // The copy starts with good contents, so the comparison shows that a refused set leaves
        // them whole.
        CGeoTriangleTopology keep = r;
        EXPECT_FALSE(keep.set(coords, h.idx));
        EXPECT_TRUE(keep == r);
    }
    // Index lists that break the invariant are never read out of bounds.
    CGeoTriangleTopology bad;
    // This overload stores the lists unchecked. Of the four, one is too short, one points past the
    // three points and one has a negative index, so get skips them and returns 1. Reversing
    // exchanges the last two indexes of a full list and leaves the short one alone.
    bad.set({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, {{0, 1, 2}, {0, 1}, {0, 1, 7}, {-1, 0, 1}});
    std::vector<CGeoTriangle3d> tris;
    EXPECT_EQ(bad.get(tris), 1);
    std::vector<CGeoTriangleFace> faces;
    EXPECT_EQ(bad.get(faces), 1);
    bad.reverse();
    EXPECT_EQ(bad.indexs()[1], std::vector<int>({0, 1}));
    EXPECT_EQ(bad.indexs()[0], std::vector<int>({0, 2, 1}));

    CGeoTriangleTopology empty;
    // The output vectors still hold results from above, so this also checks that reading an empty
    // record clears them.
    EXPECT_EQ(empty.get(tris), 0);
    EXPECT_TRUE(tris.empty());
    empty.get(coords2, idx2);
    EXPECT_TRUE(coords2.empty());
    EXPECT_TRUE(idx2.empty());
}

TEST(TriangleRecords, FacesInAndOut)
{
    CGeoTriangleTopology t;
    t.set(twoTriangles());
    // Unwelded until asked: six points.
    EXPECT_EQ(t.pointSize(), 6u);
    // Each triangle brings its own three points, so the second one starts at index 3.
    EXPECT_EQ(t.indexs()[1], std::vector<int>({3, 4, 5}));
    t.DuplicateRemoval(0.01);
    EXPECT_EQ(t.pointSize(), 4u);
    EXPECT_EQ(t.indexSize(), 2u);
    std::vector<CGeoTriangleFace> faces;
    ASSERT_EQ(t.get(faces), 2);
    for (size_t i = 0; i < 2; ++i) {
        // Welding renumbers the points but must keep the corner order of each triangle, or its
        // normal would turn.
        for (unsigned k = 0; k < 3; ++k)
            expectPoint(faces[i][k], twoTriangles()[i][k]);
        EXPECT_NEAR((faces[i].faceNormal() - CGeoVector3d(0, 0, 1)).length(), 0.0, 1e-15);
        EXPECT_EQ(faces[i].cornerNormalCount(), 3u);
    }
    // Turning over twice gives the lists back.
    const std::vector<std::vector<int>> before = t.indexs();
    t.reverse();
    EXPECT_NE(t.indexs(), before);
    t.reverse();
    EXPECT_EQ(t.indexs(), before);
}

TEST(TriangleRecords, WeldingKeepsParameterIndexesInStep)
{
    // Per triangle: the third triangle repeats the first and goes.
    CGeoTriangleTopology t;
    // Three parameter indexes match the three triangles and not the five points, so they belong to
    // triangles. Point 4 is 0.001 from point 0 and merges with it under the tolerance of 0.01. The
    // list (4,1,2) thereby becomes (0,1,2), a repeat, and its index 30 leaves with it.
    t.set({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0), P(0.001, 0, 0)},
          {{0, 1, 2}, {1, 3, 2}, {4, 1, 2}}, {10, 20, 30});
    t.DuplicateRemoval(0.01);
    EXPECT_EQ(t.indexSize(), 2u);
    EXPECT_EQ(t.originalParaIdxs(), std::vector<int>({10, 20}));

    // Per point: merged points keep the index of their first original.
    CGeoTriangleTopology p;
    // Six parameter indexes match the six points and not the two triangles. Points 3 and 5 repeat
    // 1 and 2, so 103 and 105 drop out and 100, 101, 102 and 104 stay.
    p.set({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)},
          {{0, 1, 2}, {3, 4, 5}}, {100, 101, 102, 103, 104, 105});
    p.DuplicateRemoval(0.01);
    ASSERT_EQ(p.pointSize(), 4u);
    ASSERT_EQ(p.originalParaIdxsSize(), 4u);
    const std::vector<P> pts = p.points();
    // The wanted index is looked up by coordinates, so the test does not depend on the order of
    // the points after welding.
    for (size_t k = 0; k < pts.size(); ++k) {
        const P& q = pts[k];
        const int want = q.x == 0 && q.y == 0   ? 100
                         : q.x == 1 && q.y == 0 ? 101
                         : q.x == 0             ? 102
                                                : 104;
        EXPECT_EQ(p.originalParaIdxs()[k], want) << k;
    }
}

TEST(TriangleRecords, ParallelLoopsGiveTheSameResultOnAnyThreadCount)
{
    // Enough triangles (20 000) for the loops to go to a team of threads.
    const std::vector<CGeoTriangleFace> faces = terrainFaces(100, 512345.0, 3456789.0);
    std::vector<CGeoTriangleTopology> built;
    std::vector<std::vector<CGeoTriangle3d>> read;
    // The thread count set in the loop outlasts this test, so the old value is kept and put back
    // afterwards.
    const int saved = omp_get_max_threads();
    // The run with one thread comes first and serves as the reference for the other two.
    for (int threads : {1, 2, 8}) {
        omp_set_num_threads(threads);
        CGeoTriangleTopology t;
        t.set(faces);
        t.DuplicateRemoval(0.01);
        t.reverse();
        std::vector<CGeoTriangle3d> tris;
        EXPECT_EQ(t.get(tris), static_cast<int>(faces.size()));
        built.push_back(t);
        read.push_back(tris);
    }
    omp_set_num_threads(saved);
    // The 60 000 unwelded corners come down to 10 201 points. The grid step of 0.5 is far above
    // the tolerance of 0.01, so only copies of the same corner merge.
    EXPECT_EQ(built[0].pointSize(), 101u * 101u);
    for (size_t k = 1; k < built.size(); ++k) {
        EXPECT_TRUE(built[k] == built[0]);
        ASSERT_EQ(read[k].size(), read[0].size());
        for (size_t i = 0; i < read[0].size(); ++i)
            for (unsigned c = 0; c < 3; ++c)
                ASSERT_TRUE(sameBits({read[k][i][c]}, {read[0][i][c]})) << i;
    }
    // Turned over: each triangle read back has B and C exchanged.
    for (size_t i = 0; i < faces.size(); i += 97) {
        expectPoint(read[0][i].B(), faces[i].C(), 0.0);
        expectPoint(read[0][i].C(), faces[i].B(), 0.0);
    }
}
