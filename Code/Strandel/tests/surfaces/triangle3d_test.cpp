// The 3D triangle's position tests, distances, centres, order and pair tests,
// with centres checked by their defining properties.
#include "CGeoPlane.h"
#include "CGeoTriangle3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace Vask;
using P = CGeoPoint3d;

namespace {

const CGeoTriangle3d kTri(P(0, 0, 0), P(4, 0, 0), P(0, 4, 0));

double lineDistance(const P& p, const P& a, const P& b)
{
    const CGeoVector3d d = b - a;
    return d.crossProduct(p - a).length() / d.length();
}

} // namespace

TEST(Triangle3d, PositionTestsAndDistances)
{
    EXPECT_TRUE(kTri.isInside(P(1, 1, 0)));
    EXPECT_FALSE(kTri.isInside(P(2, 0, 0)));
    EXPECT_TRUE(kTri.isOnEdge(P(2, 0, 0)));
    EXPECT_TRUE(kTri.isOn(P(2, 0, 0)));
    EXPECT_TRUE(kTri.isInside(P(1, 1, 5e-11)));
    EXPECT_FALSE(kTri.isInside(P(1, 1, 1e-9)));
    EXPECT_TRUE(kTri.isOutside(P(1, 1, 1e-9)));
    EXPECT_TRUE(kTri.isOnVertex(P(4, 0, 0)));
    EXPECT_DOUBLE_EQ(kTri.distanceTo(P(1, 1, 0)), 1.0);
    EXPECT_DOUBLE_EQ(kTri.distanceTo(P(10, 10, 3)), 3.0);
    EXPECT_EQ(kTri.closestPointTo(P(1, 1, 0)).x, 0.0);
    EXPECT_EQ(kTri.closestPointTo(P(3, 0.5, 0)).x, 4.0);
    EXPECT_DOUBLE_EQ(kTri.perimeter(), 8 + 4 * std::sqrt(2.0));
    EXPECT_NEAR(kTri.angle(0), M_PI / 2, 1e-15);
    EXPECT_NEAR(kTri.angle(1) + kTri.angle(2), M_PI / 2, 1e-15);
    EXPECT_EQ(kTri.angle(3), -1.0);
    EXPECT_TRUE(kTri.isValid());
    EXPECT_FALSE(CGeoTriangle3d(P(0, 0, 0), P(1, 1, 1), P(2, 2, 2)).isValid());
}

TEST(Triangle3d, DefaultIsTheUnitRightTriangle)
{
    // Plain, created by run-time class, and as the triangle part of a face.
    std::unique_ptr<CObject> created(VASK_RUNTIME_CLASS(CGeoTriangle3d)->CreateObject());
    ASSERT_NE(created, nullptr);
    const CGeoTriangleFace face;
    for (const CGeoTriangle3d* t : {static_cast<const CGeoTriangle3d*>(&face),
                                    static_cast<const CGeoTriangle3d*>(created.get())}) {
        EXPECT_EQ(t->A().distanceTo(P(0, 0, 0)), 0.0);
        EXPECT_EQ(t->B().distanceTo(P(1, 0, 0)), 0.0);
        EXPECT_EQ(t->C().distanceTo(P(0, 1, 0)), 0.0);
        EXPECT_EQ((t->normal() - CGeoVector3d(0, 0, 1)).length(), 0.0);
        EXPECT_EQ(t->area(), 0.5);
        EXPECT_TRUE(t->isValid());
        // The normal agrees with the one the vertices give.
        const CGeoTriangle3d fresh(t->A(), t->B(), t->C());
        EXPECT_EQ((fresh.normal() - t->normal()).length(), 0.0);
        EXPECT_TRUE(t->isInside(P(0.25, 0.25, 0)));
    }
    EXPECT_EQ(face.faceNormal().length(), 0.0);
    EXPECT_EQ(face.cornerNormalCount(), 0u);
}

TEST(Triangle3d, VertexOrderChanges)
{
    CGeoTriangle3d t = kTri;
    t.reverse();
    EXPECT_TRUE(t.isInside(P(1, 1, 0)));
    EXPECT_EQ(t.normal().z, 1.0); // the stored normal stays
    EXPECT_NEAR(t.plane().normal().z, -1.0, 1e-15);
    CGeoTriangle3d r = kTri;
    for (int i = 0; i < 3; ++i)
        r.anticlockwise();
    EXPECT_TRUE(r.isEqualTo(kTri));
    r.anticlockwise();
    EXPECT_FALSE(r.isEqualTo(kTri));
    EXPECT_TRUE(r.isCoincidenceTo(kTri));
    r.set(P(9, 9, 9), 3);
    r.set(P(0, 0, 1), 0);
    EXPECT_EQ(r[0].z, 1.0);
    EXPECT_EQ(r[7].z, 1.0);
}

TEST(Triangle3d, CentresByTheirDefiningProperties)
{
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int k = 0; k < 100; ++k) {
        const P a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng)), c(u(rng), u(rng), u(rng));
        const CGeoTriangle3d t(a, b, c);
        const P o = t.outerCore();
        EXPECT_NEAR(o.distanceTo(a), o.distanceTo(b), 1e-8);
        EXPECT_NEAR(o.distanceTo(a), o.distanceTo(c), 1e-8);
        const P h = t.orthocenter();
        EXPECT_NEAR((h - a).dotProduct(c - b), 0.0, 1e-6);
        EXPECT_NEAR((h - b).dotProduct(c - a), 0.0, 1e-6);
        const P i = t.heart();
        const double r = lineDistance(i, a, b);
        EXPECT_NEAR(lineDistance(i, b, c), r, 1e-8);
        EXPECT_NEAR(lineDistance(i, c, a), r, 1e-8);
        // Excentre opposite each vertex: equally far from the three side
        // lines, at the exradius area / (s - opposite side).
        const double s = t.perimeter() / 2;
        const P verts[3] = {a, b, c};
        for (int v = 0; v < 3; ++v) {
            const P e = t.escribedCenter(verts[v]);
            const double opposite = (verts[(v + 1) % 3] - verts[(v + 2) % 3]).length();
            const double want = t.area() / (s - opposite);
            EXPECT_NEAR(lineDistance(e, a, b), want, 1e-6 * want);
            EXPECT_NEAR(lineDistance(e, b, c), want, 1e-6 * want);
            EXPECT_NEAR(lineDistance(e, c, a), want, 1e-6 * want);
            EXPECT_NEAR(t.escribedRadius(verts[v]), want, 1e-6 * want);
        }
    }
    EXPECT_EQ(kTri.determinant(), 0.0);
    EXPECT_DOUBLE_EQ(CGeoTriangle3d(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)).determinant(), -1.0);
}

TEST(Triangle3d, CentroidOrderIsAStrictWeakOrder)
{
    // Centroids a fraction of the point tolerance apart: a toleranced
    // order would make them equivalent to both neighbours and break sorting.
    std::vector<CGeoTriangle3d> tris;
    for (int i = 0; i < 200; ++i) {
        const double x = (i % 7) * 4e-11, y = (i % 5) * 1e-3;
        tris.emplace_back(P(x, y, 0), P(x + 3, y, 0), P(x, y + 3, i % 3));
    }
    std::sort(tris.begin(), tris.end());
    EXPECT_TRUE(std::is_sorted(tris.begin(), tris.end()));
    for (const auto& t : tris)
        EXPECT_FALSE(t < t);
    for (std::size_t i = 1; i < tris.size(); ++i)
        EXPECT_FALSE(tris[i] < tris[i - 1]);
}

TEST(Triangle3d, PiercingAndCoplanarOverlap)
{
    const CGeoTriangle3d flat(P(0, 0, 0), P(4, 0, 0), P(0, 4, 0));
    // Each has one vertex above and two below the other's plane.
    const CGeoTriangle3d across(P(1, 1, -1), P(1, 1, 1), P(5, 5, -1));
    EXPECT_TRUE(
        flat.isIntersectAcrossWithTri(CGeoTriangle3d(P(1, 1, 1), P(1, 1, -1), P(1, -3, -1))));
    // Touching the plane with one vertex, the other two on one side.
    EXPECT_FALSE(flat.isIntersectAcrossWithTri(CGeoTriangle3d(P(1, 1, 0), P(1, 1, 2), P(3, 0, 2))));
    EXPECT_FALSE(
        flat.isIntersectAcrossWithTri(CGeoTriangle3d(P(1, 1, 1e-11), P(1, 1, 2), P(3, 0, 2))));
    (void)across;

    const CGeoTriangle3d inner(P(1, 1, 0), P(6, 1, 0), P(1, 6, 0));
    EXPECT_TRUE(flat.overlap(inner));
    // A triangle with the same three vertices is the same face, in any
    // vertex order and within the point tolerance, and does not overlap.
    for (const CGeoTriangle3d& same : {flat, CGeoTriangle3d(P(4, 0, 0), P(0, 4, 0), P(0, 0, 0)),
                                       CGeoTriangle3d(P(0, 0, 0), P(0, 4, 0), P(4, 0, 0)),
                                       CGeoTriangle3d(P(0, 0, 0), P(4, 0, 0), P(0, 4 + 1e-11, 0))})
        EXPECT_FALSE(flat.overlap(same));
    // Sharing two vertices but not the third is a different face: it overlaps
    // when its third vertex lies on the same side of the shared edge (on an
    // edge of the other, or beyond it), and not on the far side.
    EXPECT_TRUE(flat.overlap(CGeoTriangle3d(P(0, 0, 0), P(4, 0, 0), P(2, 2, 0))));
    EXPECT_TRUE(CGeoTriangle3d(P(0, 0, 0), P(4, 0, 0), P(2, 2, 0)).overlap(flat));
    EXPECT_TRUE(flat.overlap(CGeoTriangle3d(P(0, 0, 0), P(4, 0, 0), P(2, 4, 0))));
    EXPECT_TRUE(flat.overlap(CGeoTriangle3d(P(0, 0, 0), P(4, 0, 0), P(0, 2, 0))));
    EXPECT_FALSE(flat.overlap(CGeoTriangle3d(P(0, 0, 0), P(4, 0, 0), P(2, -2, 0))));
    EXPECT_FALSE(flat.overlap(CGeoTriangle3d(P(4, 0, 0), P(0, 4, 0), P(4, 4, 0)))); // an edge
    EXPECT_FALSE(flat.overlap(CGeoTriangle3d(P(4, 0, 0), P(8, 0, 0), P(4, 4, 0)))); // a vertex
    EXPECT_FALSE(flat.overlap(CGeoTriangle3d(P(1, 1, 1), P(6, 1, 1), P(1, 6, 1)))); // parallel
    // A vertical plane: the test runs in the plane the triangle faces.
    const CGeoTriangle3d wall(P(0, 0, 0), P(4, 0, 0), P(0, 0, 4));
    EXPECT_TRUE(wall.overlap(CGeoTriangle3d(P(1, 0, 1), P(5, 0, 1), P(1, 0, 5))));
    EXPECT_FALSE(wall.overlap(CGeoTriangle3d(P(4, 0, 0), P(0, 0, 4), P(4, 0, 4))));
}
