// Lines, rays and planes.
#include <cmath>

#include "QnGeLine.h"
#include "QnGePlane.h"
#include "test_support.h"

using LineTest = GeContextTest;
using PlaneTest = GeContextTest;
using PlaneFormTest = GeFormTest;

TEST_F(LineTest, ConstructionAndQueries)
{
    const QnGeLine l(QnGePoint(1, 2, 3), QnGeVector(0, 0, 1));
    // endPoint of a line made from a point and a direction lies 100 directions from its start: 3 +
    // 100 = 103.
    EXPECT_VEC3_NEAR(l.endPoint(), 1, 2, 103, 0);
    EXPECT_VEC3_NEAR(QnGeLine::kYAxis.endPoint(), 0, 100, 0, 0);
    EXPECT_VEC3_NEAR(QnGeLine::kXAxis.startPoint(), 0, 0, 0, 0);
    // getVector returns a unit vector, here (0,3,4) / 5, unlike get below, which hands out the
    // plain difference of the two points.
    EXPECT_VEC3_NEAR(QnGeLine(QnGePoint(0, 0, 0), QnGePoint(0, 3, 4)).getVector(), 0, 0.6, 0.8,
                     1e-16);
    QnGePoint p;
    QnGeVector v;
    QnGeLine(QnGePoint(1, 1, 1), QnGePoint(2, 3, 4)).get(p, v);
    EXPECT_VEC3_NEAR(v, 1, 2, 3, 0); // not normalised
    EXPECT_EQ(p.w, 1.0);

    const QnGeLine xl(QnGePoint(0, 0, 0), QnGePoint(1, 0, 0));
    EXPECT_DOUBLE_EQ(xl.getLeastDistance(QnGePoint(0, 5, 0)), 5.0);
    // Distance is measured to the unbounded line, so x = 50 adds nothing and the root of 9 + 16
    // remains.
    EXPECT_DOUBLE_EQ(xl.getLeastDistance(QnGePoint(50, 3, 4)), 5.0); // beyond the end
    // The projection is not clamped to the two defining points, so x stays -7.
    EXPECT_VEC3_NEAR(xl.getPointProjection(QnGePoint(-7, 3, 4)), -7, 0, 0, 0);

    // onLine tests the plane through the coordinate origin and the line.
    const QnGeLine diag(QnGePoint(1, 0, 0), QnGePoint(0, 1, 0));
    // (3,3,0) is not on the line x + y = 1, but it shares the plane z = 0 with the line and the
    // origin, so it passes. (1,1,1) is off that plane.
    EXPECT_TRUE(diag.onLine(QnGePoint(3, 3, 0)));
    EXPECT_FALSE(diag.onLine(QnGePoint(1, 1, 1)));
}

TEST_F(LineTest, LineIntersection)
{
    struct Case {
        QnGeLine a, b;
        // In the second case the lines meet at (2,2,2), two steps along b from (0,4,0) and so past
        // its second point. The skew pair passes one unit apart and must not count as a hit.
        bool hit;
        Eigen::Vector3d at;
    };
    const Case cases[] = {
        // Segments that do not reach each other: the unbounded lines still meet.
        {{QnGePoint(0, 0, 0), QnGePoint(1, 0, 0)},
         {QnGePoint(5, -1, 0), QnGePoint(5, 1, 0)},
         true,
         {5, 0, 0}},
        {{QnGePoint(1, 1, 1), QnGePoint(2, 2, 2)},
         {QnGePoint(0, 4, 0), QnGePoint(1, 3, 1)},
         true,
         {2, 2, 2}},
        {{QnGePoint(0, 0, 0), QnGePoint(1, 0, 0)},
         {QnGePoint(0, 1, 0), QnGePoint(3, 1, 0)},
         false,
         {}}, // parallel
        {{QnGePoint(0, 0, 0), QnGePoint(1, 0, 0)},
         {QnGePoint(0, 0, 1), QnGePoint(0, 1, 1)},
         false,
         {}}, // skew
    };
    for (const Case& c : cases) {
        // The -9 values reveal a write: when there is no meeting point, the output has to stay as
        // it was.
        QnGePoint out(-9, -9, -9);
        EXPECT_EQ(c.a.getLineInterPoint(c.b, out), c.hit);
        if (c.hit)
            EXPECT_EIGEN_NEAR(ev(out), c.at, 1e-12);
        else
            EXPECT_VEC3_NEAR(out, -9, -9, -9, 0);
    }
}

TEST_F(LineTest, RayTriangle)
{
    const QnGePoint a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case {
        // The test uses the whole line through the ray. From z = 3 looking up, the triangle at z =
        // 0 is behind at parameter -3 and still counts, so callers who need forward hits must
        // check the side themselves.
        QnGePoint o;
        QnGeVector d;
        bool hit;
        Eigen::Vector3d at;
    };
    const Case cases[] = {
        {{0.5, 0.5, 3}, {0, 0, -1}, true, {0.5, 0.5, 0}}, // front
        {{0.5, 0.5, -3}, {0, 0, 1}, true, {0.5, 0.5, 0}}, // back side
        {{1, 0, 2}, {0, 0, -2}, true, {1, 0, 0}},         // on an edge
        {{1, 1, 2}, {0, 0, -1}, true, {1, 1, 0}},         // on the hypotenuse
        {{0.5, 0.5, 3}, {0, 0, 1}, true, {0.5, 0.5, 0}},  // behind the origin
        {{1.5, 1.5, 3}, {0, 0, -1}, false, {}},           // outside
        {{-1, 0.5, 0}, {1, 0, 0}, false, {}},             // in the triangle's plane
    };
    for (const Case& k : cases) {
        QnGeRay ray(k.o, k.d);
        QnGePoint out(-9, -9, -9);
        EXPECT_EQ(ray.getTriangleIntersection(a, b, c, out), k.hit);
        if (k.hit)
            EXPECT_EIGEN_NEAR(ev(out), k.at, 1e-15);
        else
            EXPECT_VEC3_NEAR(out, -9, -9, -9, 0);
        // The same cases run through the free function, which takes the direction before the
        // origin and the corners as an array.
        const QnGePoint tri[3] = {a, b, c};
        QnGePoint out2;
        EXPECT_EQ(ge_ray_triangle_intersection(k.d, k.o, tri, out2), k.hit);
        if (k.hit) {
            EXPECT_EIGEN_NEAR(ev(out2), k.at, 1e-15);
        }
    }
    // The free function's fixed threshold is on the squared edge scale.
    const QnGePoint tiny[3] = {QnGePoint(0, 0, 0), QnGePoint(0.005, 0, 0), QnGePoint(0, 0.005, 0)};
    // The ray passes inside the tiny triangle, yet a miss is expected: its edge product is 0.005 *
    // 0.005 = 2.5e-5, against 4 for the triangle above.
    QnGePoint out;
    EXPECT_FALSE(
        ge_ray_triangle_intersection(QnGeVector(0, 0, -1), QnGePoint(0.001, 0.001, 1), tiny, out));

    // A zero direction normalises to zero instead of dividing by its length and giving NaN.
    QnGeRay zero(QnGePoint(1, 2, 3), QnGeVector(0, 0, 0));
    EXPECT_VEC3_NEAR(zero.getDirectionNormalized(), 0, 0, 0, 0);
    // Built from two points, the ray keeps their difference (0,0,3) at full length.
    QnGeRay through(QnGePoint(1, 1, 1), QnGePoint(1, 1, 4));
    EXPECT_VEC3_NEAR(through.getDirection(), 0, 0, 3, 0);
    QnGeRay def;
    EXPECT_VEC3_NEAR(def.getDirection(), 0, 0, 1, 0);
}

TEST_F(PlaneTest, ConstructorsAndFrames)
{
    // The second point becomes the origin, U points to the first and V to the third, and the
    // normal is U x V. Swapping the outer points therefore flips the normal.
    const QnGePlane p3(QnGePoint(1, 0, 0), QnGePoint(0, 0, 0), QnGePoint(0, 1, 0));
    QnGePoint o;
    QnGeVector u, v;
    p3.getCoordSystem(o, u, v);
    EXPECT_VEC3_NEAR(o, 0, 0, 0, 0);
    EXPECT_VEC3_NEAR(u, 1, 0, 0, 0);
    EXPECT_VEC3_NEAR(v, 0, 1, 0, 0);
    EXPECT_VEC3_NEAR(p3.normal(), 0, 0, 1, 0);

    const QnGePlane q3(QnGePoint(0, 1, 0), QnGePoint(1, 1, 0), QnGePoint(1, 2, 0));
    q3.getCoordSystem(o, u, v);
    EXPECT_VEC3_NEAR(o, 1, 1, 0, 0);
    EXPECT_VEC3_NEAR(u, -1, 0, 0, 0);
    // U = (-1,0,0) and V = (0,1,0) give a normal along negative z.
    EXPECT_VEC3_NEAR(q3.normal(), 0, 0, -1, 0);

    // The plane 2z - 6 = 0 is z = 3, and its origin is the foot of the perpendicular from the
    // world origin.
    const QnGePlane z3(0, 0, 2, -6);
    z3.getCoordSystem(o, u, v);
    EXPECT_VEC3_NEAR(o, 0, 0, 3, 0);
    EXPECT_VEC3_NEAR(u, 1, 0, 0, 0);
    // The raw coefficients would give 2 * 5 - 6 = 4. They are divided by the normal's length
    // first, so the result is a true distance, 5 - 3 = 2.
    EXPECT_DOUBLE_EQ(z3.signedDistanceTo(QnGePoint(0, 0, 5)), 2.0);
    double a, b, c, d;
    QnGePlane(2, 0, 0, -4).getCoefficients(a, b, c, d);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(d, -2.0);

    // U is negative x here so that U x V still points along positive y.
    QnGePlane::kZXPlane.getCoordSystem(o, u, v);
    EXPECT_VEC3_NEAR(u, -1, 0, 0, 0);
    EXPECT_VEC3_NEAR(v, 0, 0, 1, 0);
    QnGePlane::kYZPlane.getCoordSystem(o, u, v);
    EXPECT_VEC3_NEAR(u, 0, 1, 0, 0);

    // A general point-normal plane: orthonormal frame with the given normal.
    const QnGePlane pn(QnGePoint(1, 2, 3), QnGeVector(1, -2, 2));
    pn.getCoordSystem(o, u, v);
    EXPECT_NEAR(u.dotProduct(v), 0.0, 1e-15);
    EXPECT_EIGEN_NEAR(ev(pn.normal()), Eigen::Vector3d(1, -2, 2) / 3.0, 1e-15);

    QnGePlane xy = QnGePlane::kXYPlane;
    // The in-plane tolerance lies between these two heights: 1e-9 is rejected and 1e-11 accepted.
    EXPECT_FALSE(xy.isPointInPlane(QnGePoint(5, 5, 1e-9)));
    EXPECT_TRUE(xy.isPointInPlane(QnGePoint(5, 5, 1e-11)));
}

TEST_F(PlaneTest, LineRayAndProjection)
{
    const QnGePlane& xy = QnGePlane::kXYPlane;
    QnGePoint out(-9, -9, -9);
    EXPECT_TRUE(xy.intersectWith(QnGeLine(QnGePoint(0, 0, -1), QnGePoint(0, 0, 1)), out));
    EXPECT_VEC3_NEAR(out, 0, 0, 0, 0);
    out.set(-9, -9, -9);
    EXPECT_FALSE(xy.intersectWith(QnGeLine(QnGePoint(0, 0, 1), QnGePoint(1, 0, 1)), out));
    EXPECT_VEC3_NEAR(out, -9, -9, -9, 0);

    // A ray pointing away: false, but the point is written.
    EXPECT_FALSE(xy.intersectWith(QnGeRay(QnGePoint(0, 0, 1), QnGeVector(0, 0, 1)), out));
    // The output changed although the call returned false, so callers must go by the return value
    // and not by whether the point was written.
    EXPECT_VEC3_NEAR(out, 0, 0, 0, 0);
    // The height of 2 is used up after two steps along (1,0,-1), which moves x from 1 to 3.
    EXPECT_TRUE(xy.intersectWith(QnGeRay(QnGePoint(1, 1, 2), QnGeVector(1, 0, -1)), out));
    EXPECT_VEC3_NEAR(out, 3, 1, 0, 1e-15);

    EXPECT_VEC3_NEAR(xy.paramOf(QnGePoint(3, 4, 7)), 3, 4, 0, 0);
    // U of this plane is negative x, so x = 3 becomes -3, and z = 7 becomes the second parameter.
    // The y height is lost.
    EXPECT_VEC3_NEAR(QnGePlane::kZXPlane.paramOf(QnGePoint(3, 4, 7)), -3, 7, 0, 0);
    const QnGePlane slanted(QnGePoint(1, 1, 1), QnGeVector(1, 1, 1));
    // (3,3,3) lies straight along the normal from (1,1,1), so the foot is that point.
    const QnGePoint foot = slanted.projectedPointOnPlane(QnGePoint(3, 3, 3));
    EXPECT_VEC3_NEAR(foot, 1, 1, 1, 1e-15);
    // paramOf followed by the frame gives the projection back.
    QnGePoint o;
    QnGeVector u, v;
    slanted.getCoordSystem(o, u, v);
    const QnGePoint uv = slanted.paramOf(QnGePoint(2, -1, 0.5));
    const Eigen::Vector3d rebuilt = ev(o) + uv.x * ev(u) + uv.y * ev(v);
    const Eigen::Vector3d n = Eigen::Vector3d(1, 1, 1).normalized();
    const Eigen::Vector3d q(2, -1, 0.5);
    // The expected value avoids the plane's own frame: it removes the part of q along the normal.
    // Here that gives (2.5, -0.5, 1), which satisfies x + y + z = 3.
    EXPECT_EIGEN_NEAR(rebuilt, Eigen::Vector3d(q - n * n.dot(q - Eigen::Vector3d(1, 1, 1))), 1e-14);
}

TEST_F(PlaneTest, PlanePlaneIntersection)
{
    struct Case {
        QnGePlane a, b;
        bool hit;
    };
    const Case cases[] = {
        {QnGePlane(1, 0, 0, 0), QnGePlane(0, 1, 0, 0), true},
        {QnGePlane(0, 0, 1, -1), QnGePlane(1, 0, 0, 0), true},  // common line parallel to XY
        {QnGePlane(0, 0, 1, -1), QnGePlane(0, 1, 1, -3), true}, // along x, also parallel to XY
        {QnGePlane(1, 2, 3, -4), QnGePlane(-2, 1, 0.5, 1), true},
        {QnGePlane(0, 0, 1, -1), QnGePlane(0, 0, 2, 6), false}, // parallel
        {QnGePlane(1, 1, 0, 0), QnGePlane(1, 1, 0, -5), false},
    };
    for (const Case& c : cases) {
        // A recognisable line that must come back untouched when the planes are parallel, even
        // with distinct offsets.
        QnGeLine line(QnGePoint(-9, -9, -9), QnGePoint(-8, -8, -8));
        EXPECT_EQ(c.a.intersectWith(c.b, line), c.hit);
        if (!c.hit) {
            EXPECT_VEC3_NEAR(line.startPoint(), -9, -9, -9, 0);
            continue;
        }
        // Both ends lie in both planes; the direction is along n1 x n2.
        for (const QnGePoint& p : {line.startPoint(), line.endPoint()}) {
            EXPECT_NEAR(c.a.signedDistanceTo(p), 0.0, 1e-12);
            EXPECT_NEAR(c.b.signedDistanceTo(p), 0.0, 1e-12);
        }
        const Eigen::Vector3d dir = ev(c.a.normal()).cross(ev(c.b.normal()));
        // The line's length is 10 times that of the cross product of unit normals, so it is 10
        // just for perpendicular planes. For z = 1 and y + z = 3 it is about 7.07.
        EXPECT_EIGEN_NEAR(Eigen::Vector3d(ev(line.endPoint()) - ev(line.startPoint())),
                          Eigen::Vector3d(10 * dir), 1e-12);
    }
    // The line of x = 0 and y = 0 starts at the origin, 10 units long.
    QnGeLine l;
    // The order of the planes sets the direction: x crossed with y points along positive z.
    QnGePlane(1, 0, 0, 0).intersectWith(QnGePlane(0, 1, 0, 0), l);
    EXPECT_VEC3_NEAR(l.startPoint(), 0, 0, 0, 0);
    EXPECT_VEC3_NEAR(l.endPoint(), 0, 0, 10, 0);
}

TEST_P(PlaneFormTest, PlaneLocalCoordinates)
{
    // Takes the point by value, so transforming it cannot alter the caller's point, which the
    // checks below use again.
    auto apply = [](const QnGeMatrix& m, QnGePoint p) { return p.transformBy(m); };
    EXPECT_TRUE(QnGePlane::kXYPlane.transformToPlaneLocalCS() == QnGeMatrix::kIdentity);
    const QnGePlane z3(0, 0, 1, -3);
    EXPECT_VEC3_NEAR(apply(z3.transformToPlaneLocalCS(), QnGePoint(1, 2, 3)), 1, 2, 0, 0);
    // Projection drops the height of 5 above the plane, and the result is in plane coordinates,
    // hence z = 0 and not 3.
    EXPECT_VEC3_NEAR(z3.projectedPointInPlaneCS(QnGePoint(1, 2, 8)), 1, 2, 0, 0);

    const QnGePlane slanted(QnGePoint(1, -2, 0.5), QnGeVector(0.3, 1, -2));
    QnGePoint o;
    QnGeVector u, v;
    slanted.getCoordSystem(o, u, v);
    const QnGePoint q(4, 1, -3);
    const QnGePoint local = apply(slanted.transformToPlaneLocalCS(), q);
    const Eigen::Vector3d dq = ev(q) - ev(o), n = ev(u).cross(ev(v));
    // Local coordinates are the offsets from the plane's origin measured along U, V and the
    // normal, computed here without the matrix and so independent of its form.
    EXPECT_EIGEN_NEAR(ev(local), Eigen::Vector3d(dq.dot(ev(u)), dq.dot(ev(v)), dq.dot(n)), 1e-13);
    EXPECT_EIGEN_NEAR(ev(apply(slanted.transformToGlobalCS(), local)), ev(q), 1e-13);
    // Aligning the world frame onto the plane's frame takes the x axis to U.
    QnGeVector ex(1, 0, 0);
    // A vector turns without being shifted, so x becomes U. The point at the world origin is
    // shifted as well and lands on the plane's origin.
    ex.transformBy(slanted.getRotateToPlaneMatrix());
    EXPECT_EIGEN_NEAR(ev(ex), ev(u), 1e-14);
    EXPECT_EIGEN_NEAR(ev(apply(slanted.getRotateToPlaneMatrix(), QnGePoint(0, 0, 0))), ev(o),
                      1e-14);
}

// Runs the parameterised tests once per matrix form, so a product or translation right in one
// layout and wrong in the other is caught.
INSTANTIATE_TEST_SUITE_P(BothForms, PlaneFormTest,
                         ::testing::Values(kMatrixFormColumn, kMatrixFormRow), formName);
