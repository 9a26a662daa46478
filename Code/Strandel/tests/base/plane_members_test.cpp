// Members of points, matrices, straight entities and point lists that take a
// plane: plane frame conversions, projections, reflections and the plane
// relations of straight entities.
#include "CGeoLine2d.h"
#include "CGeoLine3d.h"
#include "CGeoPlane.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "GeoCompare.h"
#include "strandel_test_support.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Vask;
using namespace StrandelTestSupport;
using P = CGeoPoint3d;
using P2 = CGeoPoint2d;
using V = CGeoVector3d;

namespace {

// A plane, kept also as Eigen point and unit normal.
struct RandomPlane {
    // The subject under test. The two Eigen values beside it must describe the same plane, since
    // each expected value is worked out from them and not from the plane's own members.
    CGeoPlane plane;
    // The point o is the first of the three defining points. The normal n must have length 1,
    // because the helpers use a dot product with it directly as a distance.
    Eigen::Vector3d o, n;
};

// Builds a plane through three random points and works out its normal a second time with Eigen.
// The order in which constructor arguments are evaluated is unspecified, so the same seed may give
// other coordinates on another compiler; the checks must therefore hold for whatever is drawn.
RandomPlane randomPlane(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-40.0, 40.0);
    const P p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng)), p3(u(rng), u(rng), u(rng));
    // The default constructed Eigen vector holds no defined values, so r.n must be assigned before
    // r is used.
    RandomPlane r{CGeoPlane(p1, p2, p3), E(p1), Eigen::Vector3d()};
    // The factor order (p2 - p1) x (p3 - p1) fixes which side counts as positive. Swapping it
    // would flip the sign of the local z compared in the world-to-plane test.
    r.n = (E(p2) - E(p1)).cross(E(p3) - E(p1)).normalized();
    return r;
}

// Foot of the perpendicular from p: the signed distance (p - o).n is taken off along n. This is
// right only while n has unit length.
Eigen::Vector3d foot(const RandomPlane& r, const Eigen::Vector3d& p)
{
    return p - (p - r.o).dot(r.n) * r.n;
}

} // namespace

// ---------------------------------------------------------------------------
// Points

TEST(PlanePoint, FrameConversionsAreAnIsometryOntoThePlane)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-60.0, 60.0);
    for (int i = 0; i < 100; ++i) {
        const RandomPlane r = randomPlane(rng);
        const P a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
        // Converting to 2D drops the height over the plane, so a and b need not lie in it; two
        // points on one perpendicular would get the same 2D point.
        const P2 a2 = a.convert2d(r.plane), b2 = b.convert2d(r.plane);
        // Plan distances in the plane equal the distances of the feet.
        EXPECT_NEAR(std::hypot(a2.x - b2.x, a2.y - b2.y), (foot(r, E(a)) - foot(r, E(b))).norm(),
                    1e-10);
        // Back to 3D lands on the foot of the perpendicular.
        EXPECT_NEAR((E(a2.convert3d(r.plane)) - foot(r, E(a))).norm(), 0.0, 1e-10);
        // The reference point is the frame's origin.
        const P2 o2 = r.plane.pointOnPlane().convert2d(r.plane);
        EXPECT_NEAR(o2.x, 0.0, 1e-11);
        EXPECT_NEAR(o2.y, 0.0, 1e-11);
    }
    // By hand: the plane z = 5 seen from below has x axis (-1, 0, 0).
    const CGeoPlane below(P(0, 0, 5), V(0, 0, -1));
    // The offset from (0, 0, 5) is (3, 4, 4). Its dot products with the axes (-1, 0, 0) and (0, 1,
    // 0) are -3 and 4, and the remaining height is dropped.
    const P2 q = P(3, 4, 9).convert2d(below);
    EXPECT_NEAR(q.x, -3.0, 1e-15);
    EXPECT_NEAR(q.y, 4.0, 1e-15);
    expectPoint(P2(-3, 4).convert3d(below), P(3, 4, 5), 1e-15);
}

TEST(PlanePoint, ProjectionsAndReflectionByHand)
{
    // The four numbers are a, b, c, d of a x + b y + c z + d = 0, so -5 puts the plane at z = +5.
    const CGeoPlane z5(0, 0, 1, -5);
    expectPoint(P(1, 2, 3).project(z5, V(1, 0, 1)), P(3, 2, 5)); // t = 2
    expectPoint(P(1, 2, 3).orthoProject(z5), P(1, 2, 5));
    P m(0, 0, 7);
    // The point is reflected in place and a reference to it is returned: z = 7 lies 2 above the
    // plane and goes to 5 - 2 = 3.
    P& ret = m.mirror(z5);
    EXPECT_EQ(&ret, &m);
    expectPoint(m, P(0, 0, 3));

    // 3y + 4z - 4 = 0: only the coefficients count, not the stored normal.
    const CGeoPlane eq(0, 3, 4, -4);
    expectPoint(P(2, 3, 5).orthoProject(eq), P(2, 0, 1)); // t = -25 / 25
    P r(2, 3, 5);
    // The equation gives 3*3 + 4*5 - 4 = 25 at the point, and 25 / 25 = 1 step of (0, 3, 4) leads
    // to the foot. Two steps give the mirror image (2, 3 - 6, 5 - 8).
    expectPoint(r.mirror(eq), P(2, -3, -3));

    // Without a normal the reflection is taken in z = 0.
    const CGeoPlane none(P(0, 0, 0), P(1, 1, 1), P(2, 2, 2));
    P flat(1, 2, 3);
    expectPoint(flat.mirror(none), P(1, 2, -3), 0);
    expectPoint(P(1, 2, 3).orthoProject(none), P(1, 2, 3), 0);
}

TEST(PlanePoint, ProjectionsAndReflectionAgreeWithEigen)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-60.0, 60.0);
    for (int i = 0; i < 100; ++i) {
        const RandomPlane r = randomPlane(rng);
        const P p(u(rng), u(rng), u(rng));
        const V d(u(rng), u(rng), u(rng));
        const Eigen::Vector3d ep = E(p), ed = E(d);

        const P along = p.project(r.plane, d);
        // Solves (ep + s * ed - o).n = 0 for s. The direction is not normalised, so s counts
        // lengths of d.
        const double s = (r.o - ep).dot(r.n) / ed.dot(r.n);
        // A direction almost parallel to the plane gives a very large s, and rounding errors grow
        // with it, so the allowed error is scaled by 1 + |s|.
        EXPECT_NEAR((E(along) - (ep + s * ed)).norm(), 0.0, 1e-8 * (1 + std::fabs(s)));

        EXPECT_NEAR((E(p.orthoProject(r.plane)) - foot(r, ep)).norm(), 0.0, 1e-10);

        P m = p;
        m.mirror(r.plane);
        // The foot is the midpoint between a point and its image, hence image = 2 * foot - point.
        EXPECT_NEAR((E(m) - (2 * foot(r, ep) - ep)).norm(), 0.0, 1e-10);
    }
}

// ---------------------------------------------------------------------------
// Matrices

TEST(PlaneMatrix, MirroringByHand)
{
    // The plane z = 5 and the plane x = 2 (no z coefficient: q on the x axis).
    const CGeoMatrix3d m = CGeoMatrix3d::mirroring(CGeoPlane(0, 0, 1, -5));
    expectPoint(P(0, 0, 7) * m, P(0, 0, 3));
    expectPoint(P(4, -1, 5) * m, P(4, -1, 5));
    // 2x - 4 = 0 is the plane x = 2 with a normal of length 2. The image 2*2 - 5 = -1 comes out
    // only if the length of the coefficients is divided out.
    const CGeoMatrix3d mx = CGeoMatrix3d::mirroring(CGeoPlane(2, 0, 0, -4));
    expectPoint(P(5, 1, 1) * mx, P(-1, 1, 1));
    // -y + 3 = 0 has its normal along negative y, and the image is the same as for the opposite
    // normal: 2*3 - 1 = 5.
    const CGeoMatrix3d my = CGeoMatrix3d::mirroring(CGeoPlane(0, -1, 0, 3)); // y = 3
    expectPoint(P(1, 1, 1) * my, P(1, 5, 1));

    CGeoMatrix3d s;
    EXPECT_TRUE(s.setToMirroring(CGeoPlane(0, 0, 1, -5)).isEqualTo(m));
    // No plane to reflect in: the identity.
    EXPECT_TRUE(CGeoMatrix3d::mirroring(CGeoPlane(0, 0, 0, 3)).isIdentity());
}

TEST(PlaneMatrix, MirroringAndProjectionAgreeWithEigen)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-60.0, 60.0);
    for (int i = 0; i < 100; ++i) {
        const RandomPlane r = randomPlane(rng);
        const Eigen::Vector3d p(u(rng), u(rng), u(rng));

        const Eigen::Matrix4d m = E(CGeoMatrix3d::mirroring(r.plane));
        EXPECT_NEAR((rowTransform(m, p) - (2 * foot(r, p) - p)).norm(), 0.0, 1e-9);
        // Reflecting twice must lead back to the start, which checks the whole matrix and not just
        // its effect on one point.
        EXPECT_TRUE((m * m).isApprox(Eigen::Matrix4d::Identity(), 1e-10));

        const V dir(u(rng), u(rng), u(rng));
        const Eigen::Vector3d ed = E(dir);
        CGeoMatrix3d viaSet;
        viaSet.setToProjection(r.plane, dir);
        const Eigen::Matrix4d pr = E(CGeoMatrix3d::projection(r.plane, dir));
        // A precision of 0 makes isApprox demand equal entries, so the static function and the
        // setter have to give the same matrix to the last bit.
        EXPECT_TRUE(pr.isApprox(E(viaSet), 0));
        const double s = (r.o - p).dot(r.n) / ed.dot(r.n);
        // Directions within about 0.01 radian of the plane are left out, because s and its
        // rounding error would outgrow the fixed tolerance.
        if (std::fabs(ed.normalized().dot(r.n)) > 1e-2) {
            EXPECT_NEAR((rowTransform(pr, p) - (p + s * ed)).norm(), 0.0, 1e-8);
        }
        // A point already in the plane stays where it is for whatever direction was drawn, so this
        // check stands outside the angle guard.
        EXPECT_NEAR((rowTransform(pr, r.o) - r.o).norm(), 0.0, 1e-10);
    }
}

TEST(PlaneMatrix, ProjectionByHandAndWithoutNormal)
{
    // Onto z = 2 along (1, 0, 1): (0, 0, 0) -> (2, 0, 2).
    const CGeoMatrix3d pr = CGeoMatrix3d::projection(CGeoPlane(P(5, 5, 2), V(0, 0, 1)), V(1, 0, 1));
    expectPoint(P(0, 0, 0) * pr, P(2, 0, 2));
    // The point lies 1 above z = 2, so the step along (1, 0, 1) is -1 and x falls from 1 to 0
    // while y stays 7.
    expectPoint(P(1, 7, 3) * pr, P(0, 7, 2));
    // A plane without normal: every point goes to the reference point.
    const CGeoPlane none(P(1, 2, 3), V(0, 0, 0));
    expectPoint(P(9, -4, 6) * CGeoMatrix3d::projection(none, V(0, 0, 1)), P(1, 2, 3), 0);
}

TEST(PlaneMatrix, WorldToPlaneIsARigidMapOntoZZero)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(-60.0, 60.0);
    for (int i = 0; i < 100; ++i) {
        const RandomPlane r = randomPlane(rng);
        const Eigen::Matrix4d w = E(CGeoMatrix3d::worldToPlane(r.plane));
        const Eigen::Matrix4d b = E(CGeoMatrix3d::planeToWorld(r.plane));
        EXPECT_TRUE((w * b).isApprox(Eigen::Matrix4d::Identity(), 1e-10));
        const Eigen::Matrix3d rot = w.topLeftCorner<3, 3>();
        // Rows of unit length at right angles to each other mean that the map neither stretches
        // nor shears.
        EXPECT_TRUE((rot * rot.transpose()).isApprox(Eigen::Matrix3d::Identity(), 1e-12));
        // Local z is the signed distance from the plane.
        const Eigen::Vector3d p(u(rng), u(rng), u(rng));
        EXPECT_NEAR(rowTransform(w, p).z(), (p - r.o).dot(r.n), 1e-10);
        EXPECT_NEAR(rowTransform(w, foot(r, p)).z(), 0.0, 1e-10);

        CGeoMatrix3d s1, s2;
        EXPECT_TRUE(E(s1.setToWorldToPlane(r.plane)).isApprox(w, 0));
        EXPECT_TRUE(E(s2.setToPlaneToWorld(r.plane)).isApprox(b, 0));
    }
    // The equation form with a stored normal shorter than (a, b, c).
    const CGeoMatrix3d w = CGeoMatrix3d::worldToPlane(CGeoPlane(0, 0, 2, -4));
    EXPECT_NEAR((P(3, -8, 2) * w).z, 0.0, 1e-14);
    // The height is 7 - 2 = 5. Putting z into the raw equation would give 2*7 - 4 = 10, so the
    // length 2 of the coefficients has to be divided out.
    EXPECT_NEAR((P(3, -8, 7) * w).z, 5.0, 1e-14);
}

// ---------------------------------------------------------------------------
// Point lists

TEST(PlanePointList, ConversionsThroughAPlane)
{
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    const RandomPlane r = randomPlane(rng);
    std::vector<P> pts(5000);
    for (P& p : pts)
        p.set(u(rng), u(rng), u(rng));

    // The output starts with three unrelated points; the size check below shows that they are
    // replaced and not appended to.
    std::vector<P2> flat(3, P2(7, 7));
    ASSERT_TRUE(pointsTo2D(pts, r.plane, flat));
    ASSERT_EQ(flat.size(), pts.size());
    std::vector<P> back;
    ASSERT_TRUE(pointsTo3D(flat, r.plane, back));
    ASSERT_EQ(back.size(), pts.size());
    for (size_t i = 0; i < pts.size(); i += 7) {
        EXPECT_NEAR((E(back[i]) - foot(r, E(pts[i]))).norm(), 0.0, 1e-10);
        // Picks a distant partner for the distance check. The difference 30 i + 5 is never a
        // multiple of 5000, so a point is not paired with itself.
        const size_t j = (i * 31 + 5) % pts.size();
        EXPECT_NEAR(std::hypot(flat[i].x - flat[j].x, flat[i].y - flat[j].y),
                    (foot(r, E(pts[i])) - foot(r, E(pts[j]))).norm(), 1e-10);
    }

    // Empty input empties the output and still succeeds.
    EXPECT_TRUE(pointsTo2D(std::vector<P>(), r.plane, flat));
    EXPECT_TRUE(flat.empty());
    EXPECT_TRUE(pointsTo3D(std::vector<P2>(), r.plane, back));
    EXPECT_TRUE(back.empty());
}

// ---------------------------------------------------------------------------
// Straight entities

TEST(PlaneLinearMembers, OnParallelPerpendicularAndCrossing)
{
    const CGeoPlane pl(P(0, 0, 1), V(0, 0, 4));
    EXPECT_TRUE(CGeoLineSeg3d(P(0, 0, 1), P(5, -3, 1)).isOn(pl));
    EXPECT_FALSE(CGeoLineSeg3d(P(0, 0, 1), P(5, -3, 1.001)).isOn(pl));
    // One end off the plane is enough for false, whichever end it is.
    EXPECT_FALSE(CGeoLineSeg3d(P(0, 0, 1.001), P(5, -3, 1)).isOn(pl));
    // The end is 0.001 away from the plane, inside the loosened tolerance of 0.01.
    EXPECT_TRUE(CGeoLineSeg3d(P(0, 0, 1), P(5, -3, 1.001)).isOn(pl, CGeoTol(0.01, 0.01, 0.01)));

    const CGeoLineSeg3d flat(P(0, 0, 3), P(1, 1, 3));
    const CGeoLine3d upright(P(2, 2, 0), P(2, 2, 1));
    EXPECT_TRUE(flat.isParallelTo(pl));
    EXPECT_FALSE(upright.isParallelTo(pl));
    EXPECT_TRUE(upright.isPerpendicularTo(pl));
    EXPECT_FALSE(flat.isPerpendicularTo(pl));

    // The start value lies off the expected crossing, so the checks can tell a written result from
    // an untouched one.
    P x(-1, -1, -1);
    EXPECT_TRUE(upright.intersectWith(pl, x));
    expectPoint(x, P(2, 2, 1));
    // A segment short of the plane: false, the carrier's crossing written.
    x.set(-1, -1, -1);
    EXPECT_FALSE(CGeoLineSeg3d(P(2, 2, 5), P(2, 2, 4)).intersectWith(pl, x));
    expectPoint(x, P(2, 2, 1));
    x.set(-1, -1, -1);
    // A parallel segment has no crossing to report, so the output point must keep its old value
    // exactly.
    EXPECT_FALSE(flat.intersectWith(pl, x));
    expectPoint(x, P(-1, -1, -1), 0);
}

TEST(PlaneLinearMembers, PlaneViewsOfLinesAndSegments)
{
    // The plane z = 5 seen from below: x axis (-1, 0, 0), y axis (0, 1, 0).
    const CGeoPlane below(P(0, 0, 5), V(0, 0, -1));
    const CGeoLine2d l2 = CGeoLine3d(P(3, 4, 9), P(-1, 2, 5)).convert2d(below);
    EXPECT_NEAR(l2.startPoint().x, -3.0, 1e-15);
    EXPECT_NEAR(l2.startPoint().y, 4.0, 1e-15);
    EXPECT_NEAR(l2.endPoint().x, 1.0, 1e-15);
    EXPECT_NEAR(l2.endPoint().y, 2.0, 1e-15);
    EXPECT_TRUE(l2.IsKindOf(VASK_RUNTIME_CLASS(CGeoLine2d)));

    const CGeoLineSeg2d s2 = CGeoLineSeg3d(P(3, 4, 9), P(-1, 2, 5)).convert2d(below);
    // The segment is 6 long in space, sqrt(16 + 4 + 16). Its height difference of 4 is lost in the
    // plane view, which leaves sqrt(16 + 4).
    EXPECT_NEAR(s2.length(), std::hypot(4.0, 2.0), 1e-14);
    EXPECT_NEAR(s2.startPoint().x, -3.0, 1e-15);

    CGeoLine3d l3 = CGeoLine2d(P2(-3, 4), P2(1, 2)).convert3d(below);
    // The 2D line carries no height, so its start returns at z = 5 and not at the 9 it had in the
    // line converted above.
    expectPoint(l3.startPoint(), P(3, 4, 5), 1e-15);
    expectPoint(l3.endPoint(), P(-1, 2, 5), 1e-15);
    EXPECT_TRUE(l3.isOn(below));
}
