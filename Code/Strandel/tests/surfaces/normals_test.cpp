// Vertex normals: a closed box worked out by hand, folds around a shared
// edge, caller groups, hostile indices, and a smooth 10^6-triangle height
// field (above the old 65,536-point limit) against a direct Eigen sum.
#include "GeoNormals.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vask;

namespace {

void expectVec(const CGeoVector3d& got, double x, double y, double z, double eps = 1e-12)
{
    EXPECT_NEAR(got.x, x, eps);
    EXPECT_NEAR(got.y, y, eps);
    EXPECT_NEAR(got.z, z, eps);
}

// Unit cube with outward-facing triangles sharing its eight corners.
void cube(std::vector<CGeoPoint3d>& pts, std::vector<std::vector<int>>& tris)
{
    pts.clear();
    for (int i = 0; i < 8; ++i)
        pts.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    tris = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
}

CGeoVector3d faceNormal(const std::vector<CGeoPoint3d>& p, const std::vector<int>& t)
{
    CGeoVector3d n = (p[t[1]] - p[t[0]]).crossProduct(p[t[2]] - p[t[0]]);
    return n / n.length();
}

// Two triangles sharing the edge (0,0,0)-(1,0,0), the second folded down by
// `fold` radians about that edge.
void hinge(double fold, std::vector<CGeoPoint3d>& pts, std::vector<std::vector<int>>& tris)
{
    pts = {{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -std::cos(fold), -std::sin(fold)}};
    tris = {{0, 1, 2}, {1, 0, 3}};
}

} // namespace

TEST(VertexNormals, ClosedBoxKeepsItsFaceNormalsAcrossTheRightAngles)
{
    std::vector<CGeoPoint3d> pts;
    std::vector<std::vector<int>> tris;
    cube(pts, tris);
    std::vector<CGeoVector3d> n;
    calculateNormals(pts, tris, n, {});
    ASSERT_EQ(n.size(), 36u);
    for (std::size_t i = 0; i < tris.size(); ++i) {
        const CGeoVector3d f = faceNormal(pts, tris[i]);
        // Every face normal is an outward axis direction.
        const CGeoPoint3d c = pts[tris[i][0]];
        EXPECT_GT(f.dotProduct(CGeoVector3d(c.x - 0.5, c.y - 0.5, c.z - 0.5)), 0.0);
        for (int j = 0; j < 3; ++j)
            expectVec(n[i * 3 + j], f.x, f.y, f.z);
    }
}

TEST(VertexNormals, ClosedBoxInOneGroupPointsCornersAlongTheDiagonals)
{
    std::vector<CGeoPoint3d> pts;
    std::vector<std::vector<int>> tris;
    cube(pts, tris);
    std::vector<CGeoVector3d> n;
    calculateNormals(pts, tris, n, std::vector<unsigned long long>(tris.size(), 1));
    // The triangles of one face at a box corner span a right angle in all,
    // so each of the three faces weighs pi/2 and the sum is the diagonal.
    const double s = 1.0 / std::sqrt(3.0);
    for (std::size_t i = 0; i < tris.size(); ++i)
        for (int j = 0; j < 3; ++j) {
            const CGeoPoint3d& p = pts[tris[i][j]];
            expectVec(n[i * 3 + j], p.x > 0.5 ? s : -s, p.y > 0.5 ? s : -s, p.z > 0.5 ? s : -s);
        }
}

TEST(VertexNormals, FoldsAroundASharedEdge)
{
    std::vector<CGeoPoint3d> pts;
    std::vector<std::vector<int>> tris;
    std::vector<CGeoVector3d> n;
    struct Case {
        double fold;
        bool smooth;
    } cases[] = {{10.0 * M_PI / 180.0, true}, {90.0 * M_PI / 180.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fold);
        hinge(c.fold, pts, tris);
        calculateNormals(pts, tris, n, {});
        const CGeoVector3d f0 = faceNormal(pts, tris[0]), f1 = faceNormal(pts, tris[1]);
        // Corner 0 of triangle 0 is vertex 0; corner 1 of triangle 1 too.
        if (c.smooth) {
            expectVec(n[0], n[4].x, n[4].y, n[4].z);
            // Equal angles at the shared vertex: the plain average.
            const CGeoVector3d avg = (f0 + f1) / (f0 + f1).length();
            expectVec(n[0], avg.x, avg.y, avg.z);
        } else {
            expectVec(n[0], f0.x, f0.y, f0.z);
            expectVec(n[4], f1.x, f1.y, f1.z);
        }
        // The free corners keep their own face normal in both cases.
        expectVec(n[2], f0.x, f0.y, f0.z);
        expectVec(n[5], f1.x, f1.y, f1.z);
    }
}

TEST(VertexNormals, NearlyOppositeNeighboursJoinOneGroup)
{
    // The second triangle folded by 10 degrees and wound the other way: its
    // normal is 170 degrees from the first.
    std::vector<CGeoPoint3d> pts;
    std::vector<std::vector<int>> tris;
    hinge(10.0 * M_PI / 180.0, pts, tris);
    tris[1] = {0, 1, 3};
    std::vector<CGeoVector3d> n;
    calculateNormals(pts, tris, n, {});
    const CGeoVector3d sum = faceNormal(pts, tris[0]) + faceNormal(pts, tris[1]);
    const CGeoVector3d avg = sum / sum.length();
    expectVec(n[0], avg.x, avg.y, avg.z, 1e-9);
    expectVec(n[3], avg.x, avg.y, avg.z, 1e-9);
}

TEST(VertexNormals, CallerGroupsShareOnlyWhenTheirBitsMeet)
{
    std::vector<CGeoPoint3d> pts;
    std::vector<std::vector<int>> tris;
    hinge(10.0 * M_PI / 180.0, pts, tris);
    const CGeoVector3d f0 = faceNormal(pts, tris[0]), f1 = faceNormal(pts, tris[1]);
    std::vector<CGeoVector3d> n;
    calculateNormals(pts, tris, n, {1, 2});
    expectVec(n[0], f0.x, f0.y, f0.z);
    calculateNormals(pts, tris, n, {1, 3});
    const CGeoVector3d avg = (f0 + f1) / (f0 + f1).length();
    expectVec(n[0], avg.x, avg.y, avg.z);
    calculateNormals(pts, tris, n, {0, 3});
    expectVec(n[0], f0.x, f0.y, f0.z);
    expectVec(n[4], f1.x, f1.y, f1.z);
    // A group list shorter than the triangle list: the rest are in group 0.
    calculateNormals(pts, tris, n, {1});
    expectVec(n[4], f1.x, f1.y, f1.z);
}

TEST(VertexNormals, RepeatedTriangleStaysFlatAndHostileIndicesGetZeroNormals)
{
    std::vector<CGeoPoint3d> pts;
    std::vector<std::vector<int>> tris;
    hinge(10.0 * M_PI / 180.0, pts, tris);
    tris.push_back(tris[0]);
    tris.push_back({0, 1, 99});
    tris.push_back({0, -1, 2});
    tris.push_back({0, 1});
    std::vector<CGeoVector3d> n;
    calculateNormals(pts, tris, n, {});
    ASSERT_EQ(n.size(), tris.size() * 3);
    const CGeoVector3d f0 = faceNormal(pts, tris[0]);
    EXPECT_GT(std::fabs(n[0].x - f0.x) + std::fabs(n[0].y - f0.y) + std::fabs(n[0].z - f0.z),
              1e-3);                   // the first copy is smoothed with its neighbour
    expectVec(n[6], f0.x, f0.y, f0.z); // the repeat keeps its own normal
    for (std::size_t k = 9; k < n.size(); ++k)
        expectVec(n[k], 0, 0, 0);
    calculateNormals(pts, {}, n, {});
    EXPECT_TRUE(n.empty());
}

TEST(VertexNormals, MillionTriangleHeightFieldMatchesADirectAngleWeightedSum)
{
    const int side = 708; // 501,264 points, 999,698 triangles
    std::vector<CGeoPoint3d> pts;
    pts.reserve(side * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            pts.emplace_back(i, j, 5.0 * std::sin(i / 50.0) * std::cos(j / 50.0));
    std::vector<std::vector<int>> tris;
    tris.reserve(2 * (side - 1) * (side - 1));
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            tris.push_back({a, b, c});
            tris.push_back({a, c, d});
        }
    ASSERT_GT(pts.size(), 65536u);
    std::vector<CGeoVector3d> n;
    calculateNormals(pts, tris, n, {});
    ASSERT_EQ(n.size(), tris.size() * 3);

    std::vector<Eigen::Vector3d> sum(pts.size(), Eigen::Vector3d::Zero());
    auto P = [&](int i) { return Eigen::Vector3d(pts[i].x, pts[i].y, pts[i].z); };
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3d u = P(t[(k + 1) % 3]) - P(t[k]);
            const Eigen::Vector3d v = P(t[(k + 2) % 3]) - P(t[k]);
            const Eigen::Vector3d w = u.cross(v);
            sum[t[k]] += w.normalized() * std::acos(u.normalized().dot(v.normalized()));
        }
    double worst = 0.0;
    for (std::size_t i = 0; i < tris.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3d want = sum[tris[i][k]].normalized();
            const CGeoVector3d& got = n[i * 3 + k];
            worst = std::max(worst, (Eigen::Vector3d(got.x, got.y, got.z) - want).norm());
        }
    EXPECT_LT(worst, 1e-9);
}
