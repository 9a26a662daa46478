// Planes and rectangles: setters, local frames, distances and projections,
// relations and intersections with straight entities and with other planes.
#include "CGeoPlane.h"
#include "CGeoLine3d.h"
#include "CGeoPolyline3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "strandel_test_support.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace Vask;
using namespace StrandelTestSupport;
using P = CGeoPoint3d;
using V = CGeoVector3d;

namespace {

// Compares component by component. With eps = 0 the values must be equal, which the callers use
// for data that should be stored without any arithmetic.
void expectVector(const V& got, const V& want, double eps = 1e-12)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Compares the coefficients including their scale: 2z - 4 = 0 and z - 2 = 0 are the same plane but
// do not match here. It takes the base type, so other planar entities can be passed as well.
void expectCoefficients(const CGeoPlanarEnt& pl, double a, double b, double c, double d,
                        double eps = 1e-12)
{
    double ka, kb, kc, kd;
    pl.getCoefficients(ka, kb, kc, kd);
    EXPECT_NEAR(ka, a, eps);
    EXPECT_NEAR(kb, b, eps);
    EXPECT_NEAR(kc, c, eps);
    EXPECT_NEAR(kd, d, eps);
}

// Signed distance of p from the plane through o with normal n (any length).
double planeDistance(const Eigen::Vector3d& o, const Eigen::Vector3d& n, const Eigen::Vector3d& p)
{
    // Dividing by the length allows normals that are not unit vectors; a zero normal must not be
    // passed.
    return (p - o).dot(n) / n.norm();
}

} // namespace

// ---------------------------------------------------------------------------
// Setters

TEST(Plane, DefaultAndCreatedPlaneIsTheXYPlane)
{
    // The object is created on the heap by class name and belongs to the caller, so the unique_ptr
    // takes it over at once.
    std::unique_ptr<CObject> made(CRuntimeClass::createObject("CGeoPlane"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(VASK_RUNTIME_CLASS(CGeoPlane)));
    const CGeoPlane constructed;
    // One loop holds the created and the constructed plane to the same values. The downcast is
    // valid because the class was asserted above.
    for (const CGeoPlane* pl : {static_cast<const CGeoPlane*>(made.get()), &constructed}) {
        expectPoint(pl->pointOnPlane(), P(0, 0, 0), 0);
        expectVector(pl->normal(), V(0, 0, 1), 0);
        expectVector(pl->xAxis(), V(1, 0, 0), 0);
        expectVector(pl->yAxis(), V(0, 1, 0), 0);
        expectPoint(pl->secondPoint(), P(1, 0, 0), 0);
        expectPoint(pl->thirdPoint(), P(0, 1, 0), 0);
        expectCoefficients(*pl, 0, 0, 1, 0, 0);
        EXPECT_TRUE(pl->isValid());
    }
}

TEST(Plane, RunTimeRecords)
{
    const CRuntimeClass* plane = CRuntimeClass::fromName("CGeoPlane");
    const CRuntimeClass* rect = CRuntimeClass::fromName("CGeoRectangle");
    // Looking a class up by name must give the very record the macro refers to. These are
    // assertions because the pointers are dereferenced right below.
    ASSERT_EQ(plane, VASK_RUNTIME_CLASS(CGeoPlane));
    ASSERT_EQ(rect, VASK_RUNTIME_CLASS(CGeoRectangle));
    EXPECT_EQ(plane->m_wSchema, 0xFFFFu);
    EXPECT_EQ(rect->m_wSchema, 0xFFFFu);
    EXPECT_EQ(plane->baseClass(), VASK_RUNTIME_CLASS(CObject));
    EXPECT_EQ(rect->baseClass(), plane);

    std::unique_ptr<CObject> r(rect->CreateObject());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetRuntimeClass(), rect);
    EXPECT_TRUE(r->IsKindOf(plane));
    // The cast relies on the created object being a rectangle, which the comparison of class
    // records above establishes.
    const CGeoRectangle* rr = static_cast<const CGeoRectangle*>(r.get());
    EXPECT_EQ(rr->width(), 1.0);
    EXPECT_EQ(rr->height(), 1.0);
    expectVector(rr->normal(), V(0, 0, 1), 0);
    EXPECT_FALSE(CGeoLine3d().IsKindOf(plane));
}

// The arbitrary-axis rule and the normal that is kept as given.
TEST(Plane, PointAndNormalSetter)
{
    // One row of the table: the normal handed to the setter and the unit axes expected from it.
    struct Case {
        const char* name;
        V normal;
        V xAxis, yAxis;
    };
    // Scales (1, 0, -0.01) to unit length. That vector is the cross product of world Y and the
    // normal (0.01, 0, 1), which the first branch uses as x axis.
    const double s = 1.0 / std::sqrt(1.0 + 0.0001);
    // The tilts 0.01 and 0.02 lie on either side of the rule's limit of 1/64 for the x and y parts
    // of the unit normal. Below it the x axis is world Y x normal, above it world Z x normal: for
    // (0.02, 0, 1) this is (0, 0.02, 0), normalised to (0, 1, 0). The y axis is normal x x axis.
    const Case cases[] = {
        {"downward normal takes the first branch", V(0, 0, -1), V(-1, 0, 0), V(0, 1, 0)},
        {"small tilt still takes the first branch", V(0.01, 0, 1), V(s, 0, -0.01 * s), V(0, 1, 0)},
        {"larger tilt takes the second branch", V(0.02, 0, 1), V(0, 1, 0),
         V(-1 / std::sqrt(1.0004), 0, 0.02 / std::sqrt(1.0004))},
        {"horizontal normal", V(0, 3, 0), V(-1, 0, 0), V(0, 0, 1)},
    };
    const P o(2, -1, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoPlane pl;
        CGeoPlane& ret = pl.set(o, c.normal);
        EXPECT_EQ(&ret, &pl);
        expectVector(pl.normal(), c.normal, 0); // not rescaled
        expectVector(pl.xAxis(), c.xAxis);
        expectVector(pl.yAxis(), c.yAxis);
        // The second and third points are not given here; they are derived as the reference point
        // plus one unit along each axis.
        expectPoint(pl.secondPoint(), o + c.xAxis);
        expectPoint(pl.thirdPoint(), o + c.yAxis);
        // a x + b y + c z + d = 0 holds at the reference point.
        const double d = -(c.normal.x * o.x + c.normal.y * o.y + c.normal.z * o.z);
        expectCoefficients(pl, c.normal.x, c.normal.y, c.normal.z, d);
        EXPECT_TRUE(pl.isValid());
    }
}

TEST(Plane, ThreePointSetterKeepsThePoints)
{
    const P p1(1, 1, 1), p2(4, 1, 1), p3(1, 1, 6); // the plane y = 1
    const CGeoPlane pl(p1, p2, p3);
    expectPoint(pl.pointOnPlane(), p1, 0);
    // (p2 - p1) x (p3 - p1) = (3,0,0) x (0,0,5) = (0,-15,0)
    expectVector(pl.normal(), V(0, -1, 0));
    // The unit normal (0, -1, 0) gives -y + 1 = 0, so d is +1 although the plane lies at y = 1.
    expectCoefficients(pl, 0, -1, 0, 1);
    P q1, q2, q3;
    // The reference point comes back in the middle: the order is second point, reference point,
    // third point, unlike the order of the constructor.
    pl.get(q1, q2, q3);
    expectPoint(q1, p2, 0);
    expectPoint(q2, p1, 0);
    expectPoint(q3, p3, 0);
    // The axes are those of the arbitrary-axis rule, not the given directions.
    expectVector(pl.xAxis(), V(1, 0, 0));
    expectVector(pl.yAxis(), V(0, 0, 1));
    EXPECT_TRUE(pl.isValid());
}

TEST(Plane, DegenerateSettersGiveAnInvalidPlane)
{
    // Four ways to end up without a normal: three points on a line, two equal points, opposite
    // axes, and a zero vector given outright. The loop expects the same exact zeros from each of
    // them.
    const CGeoPlane collinear(P(0, 0, 0), P(1, 1, 1), P(3, 3, 3));
    const CGeoPlane coincident(P(2, 2, 2), P(2, 2, 2), P(5, 0, 0));
    const CGeoPlane parallelAxes(P(1, 2, 3), V(1, 0, 0), V(-2, 0, 0));
    const CGeoPlane zeroNormal(P(1, 2, 3), V(0, 0, 0));
    for (const CGeoPlane* pl : {&collinear, &coincident, &parallelAxes, &zeroNormal}) {
        expectVector(pl->normal(), V(0, 0, 0), 0);
        expectCoefficients(*pl, 0, 0, 0, 0, 0);
        EXPECT_FALSE(pl->isValid());
        // Relations and intersections on an invalid plane answer false.
        P pt(9, 9, 9);
        // The line would cross an ordinary plane here, and the start value (9, 9, 9) shows that
        // the output is left alone.
        EXPECT_FALSE(pl->intersectWith(CGeoLine3d(P(0, 0, -1), P(0, 0, 1)), pt));
        expectPoint(pt, P(9, 9, 9), 0);
        EXPECT_FALSE(pl->isParallelTo(CGeoLine3d(P(0, 0, 0), P(1, 0, 0))));
        EXPECT_FALSE(pl->isPerpendicularTo(CGeoLine3d(P(0, 0, 0), P(1, 0, 0))));
        EXPECT_FALSE(pl->isParallelTo(CGeoPlane::kXYPlane));
        CGeoLine3d l;
        EXPECT_FALSE(pl->intersectWith(CGeoPlane::kXYPlane, l));
        // A distance is divided by the length of the normal, here zero; the result must still be a
        // number.
        EXPECT_FALSE(std::isnan(pl->distanceTo(P(1, 1, 1))));
        EXPECT_EQ(pl->ubietyAbout(CGeoLine3d(P(0, 0, -1), P(0, 0, 1))), GEO_UBIETY_NONE);
        EXPECT_EQ(pl->ubietyAbout(CGeoPlane::kXYPlane), GEO_UBIETY_NONE);
        // The relation is asked from the valid plane's side too, since either operand may be the
        // invalid one.
        EXPECT_EQ(CGeoPlane::kXYPlane.ubietyAbout(*pl), GEO_UBIETY_NONE);
    }
    // Collinear but well separated points: the normal exists only as zero.
    EXPECT_FALSE(CGeoPlane(P(0, 0, 0), P(1, 0, 0), P(2, 1e-13, 0)).isValid());
}

TEST(Plane, TwoAxesSetterKeepsTheAxesUnchanged)
{
    const P o(1, 2, 3);
    // Neither of unit length nor at right angles, so any normalising or straightening in the
    // setter would show up in the exact comparisons.
    const V xa(2, 0, 0), ya(1, 1, 0);
    const CGeoPlane pl(o, xa, ya);
    expectVector(pl.xAxis(), xa, 0);
    expectVector(pl.yAxis(), ya, 0);
    expectPoint(pl.secondPoint(), P(3, 2, 3), 0);
    expectPoint(pl.thirdPoint(), P(2, 3, 3), 0);
    // The cross product is (0, 0, 2). The normal is scaled to length 1 although the axes are kept,
    // and d follows from it as -3.
    expectVector(pl.normal(), V(0, 0, 1));
    expectCoefficients(pl, 0, 0, 1, -3);
    EXPECT_TRUE(pl.isValid());
}

TEST(Plane, EquationSetter)
{
    // 2z - 4 = 0: the plane z = 2; the coefficients are stored as given.
    const CGeoPlane pl(0, 0, 2, -4);
    expectCoefficients(pl, 0, 0, 2, -4, 0);
    // The stored normal and the coefficients differ in scale here: length 1 against length 2. Code
    // that combines the normal with d from the equation would be off by that factor.
    expectVector(pl.normal(), V(0, 0, 1));
    // The foot of the perpendicular from the origin is -d * (a, b, c) / (a*a + b*b + c*c), here 4
    // * (0, 0, 2) / 4 = (0, 0, 2).
    expectPoint(pl.pointOnPlane(), P(0, 0, 2));
    expectPoint(pl.secondPoint(), P(1, 0, 2));
    expectPoint(pl.thirdPoint(), P(0, 1, 2));

    // x + y + z = 3: the reference point is the point nearest to the origin.
    const CGeoPlane tilted(1, 1, 1, -3);
    // With the same formula, 3 * (1, 1, 1) / 3 gives (1, 1, 1).
    expectPoint(tilted.pointOnPlane(), P(1, 1, 1));
    const double r = 1 / std::sqrt(3.0);
    expectVector(tilted.normal(), V(r, r, r));
    EXPECT_TRUE(tilted.isOn(P(3, 0, 0)));
    EXPECT_TRUE(tilted.isOn(tilted.secondPoint()));
    EXPECT_TRUE(tilted.isOn(tilted.thirdPoint()));

    // No normal: the reference point stays finite at the world origin.
    const CGeoPlane none(0, 0, 0, 5);
    // That formula would divide by zero here, so the origin is expected as the fallback.
    expectPoint(none.pointOnPlane(), P(0, 0, 0), 0);
    EXPECT_FALSE(none.isValid());
}

TEST(Plane, Constants)
{
    expectCoefficients(CGeoPlane::kXYPlane, 0, 0, 1, 0, 0);
    expectCoefficients(CGeoPlane::kYZPlane, 1, 0, 0, 0, 0);
    expectCoefficients(CGeoPlane::kZXPlane, 0, 1, 0, 0, 0);
    for (const CGeoPlane* pl : {&CGeoPlane::kXYPlane, &CGeoPlane::kYZPlane, &CGeoPlane::kZXPlane})
        expectPoint(pl->pointOnPlane(), P(0, 0, 0), 0);
    expectVector(CGeoPlane::kYZPlane.normal(), V(1, 0, 0), 0);
    expectVector(CGeoPlane::kZXPlane.normal(), V(0, 1, 0), 0);
    EXPECT_TRUE(CGeoPlane::kYZPlane.isOn(P(0, 5, -7)));
    EXPECT_TRUE(CGeoPlane::kZXPlane.isOn(P(5, 0, -7)));
    // A height of 1e-9 is already more than the default point tolerance of 1e-10.
    EXPECT_FALSE(CGeoPlane::kXYPlane.isOn(P(0, 0, 1e-9)));
}

TEST(Plane, CopyAssignmentAndEquality)
{
    // Built from three points, so the second and third points are not the ones the axes would
    // give; a copy that recomputed them would fail the exact comparisons.
    const CGeoPlane a(P(1, 2, 3), P(4, 0, 3), P(1, 5, 9));
    CGeoPlane b(a);
    CGeoPlane c;
    c = a;
    for (const CGeoPlane* pl : {&b, &c}) {
        expectPoint(pl->pointOnPlane(), a.pointOnPlane(), 0);
        expectPoint(pl->secondPoint(), a.secondPoint(), 0);
        expectPoint(pl->thirdPoint(), a.thirdPoint(), 0);
        expectVector(pl->xAxis(), a.xAxis(), 0);
        expectVector(pl->yAxis(), a.yAxis(), 0);
        expectVector(pl->normal(), a.normal(), 0);
        EXPECT_TRUE(*pl == a);
    }
    // Self-assignment must leave the plane intact.
    c = c;
    EXPECT_TRUE(c == a);

    // Only the coefficients count: another reference point on the same plane
    // is equal, the opposite normal is not.
    EXPECT_TRUE(CGeoPlane(P(0, 0, 5), V(0, 0, 1)) == CGeoPlane(P(7, -3, 5), V(0, 0, 1)));
    EXPECT_FALSE(CGeoPlane(P(0, 0, 5), V(0, 0, 1)) == CGeoPlane(P(0, 0, 5), V(0, 0, -1)));
    EXPECT_FALSE(CGeoPlane(P(0, 0, 5), V(0, 0, 1)) == CGeoPlane(P(0, 0, 5 + 1e-9), V(0, 0, 1)));
    // Only d differs between the two planes: by 1e-9 in the check above, which is unequal, and by
    // 1e-11 here, which falls inside the tolerance.
    EXPECT_TRUE(CGeoPlane(P(0, 0, 5), V(0, 0, 1)) == CGeoPlane(P(0, 0, 5 + 1e-11), V(0, 0, 1)));
}

// ---------------------------------------------------------------------------
// Frames

TEST(PlaneFrame, XYPlaneFrameIsTheWorldFrame)
{
    const Eigen::Matrix4d g = E(CGeoPlane::kXYPlane.transformToGlobalCS());
    const Eigen::Matrix4d l = E(CGeoPlane::kXYPlane.transformToPlaneLocalCS());
    // With precision 0 the entries must be exactly those of the identity, with no rounding left
    // over from building the frame.
    EXPECT_TRUE(g.isApprox(Eigen::Matrix4d::Identity(), 0));
    EXPECT_TRUE(l.isApprox(Eigen::Matrix4d::Identity(), 0));
}

TEST(PlaneFrame, FramesOfRandomPlanesAgreeWithTheirGeometry)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    for (int i = 0; i < 200; ++i) {
        const P p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng)), p3(u(rng), u(rng), u(rng));
        const CGeoPlane pl(p1, p2, p3);
        const Eigen::Vector3d o = E(p1);
        // The normal is worked out from the raw points with Eigen, so an error in the plane's own
        // normal cannot cancel out in the checks below.
        const Eigen::Vector3d n = (E(p2) - o).cross(E(p3) - o).normalized();
        const Eigen::Matrix4d toWorld = E(pl.transformToGlobalCS());
        const Eigen::Matrix4d toLocal = E(pl.transformToPlaneLocalCS());

        // The two are inverse to each other.
        EXPECT_TRUE((toWorld * toLocal).isApprox(Eigen::Matrix4d::Identity(), 1e-12));
        // The rotation block is orthonormal with its third row along the normal.
        const Eigen::Matrix3d R = toWorld.topLeftCorner<3, 3>();
        EXPECT_TRUE((R * R.transpose()).isApprox(Eigen::Matrix3d::Identity(), 1e-12));
        // Points are multiplied as row vectors, so the axes of the plane stand in the rows of the
        // matrix. A dot product of +1 fixes the side of the normal as well as its line.
        EXPECT_NEAR(R.row(2).dot(n), 1.0, 1e-12);
        // A determinant of +1 rules out a left-handed frame, which the orthonormality check alone
        // would let through.
        EXPECT_NEAR(R.determinant(), 1.0, 1e-12);

        // Local (u, v, 0) lands in the plane; local z is the signed distance;
        // the reference point is the local origin.
        const Eigen::Vector3d local(u(rng), u(rng), 0.0);
        const Eigen::Vector3d world = rowTransform(toWorld, local);
        EXPECT_NEAR(planeDistance(o, n, world), 0.0, 1e-11);
        // Equal lengths show that local units are world units.
        EXPECT_NEAR((world - o).norm(), local.norm(), 1e-11);
        const Eigen::Vector3d q(u(rng), u(rng), u(rng));
        const Eigen::Vector3d ql = rowTransform(toLocal, q);
        EXPECT_NEAR(ql.z(), planeDistance(o, n, q), 1e-11);
        EXPECT_NEAR(rowTransform(toLocal, o).norm(), 0.0, 1e-11);

        // projectedPointInPlaneCS drops the height only.
        const P inPlane = pl.projectedPointInPlaneCS(P(q.x(), q.y(), q.z()));
        EXPECT_NEAR(inPlane.x, ql.x(), 1e-11);
        EXPECT_NEAR(inPlane.y, ql.y(), 1e-11);
        // The height is set to zero and not computed, hence the exact comparison.
        EXPECT_EQ(inPlane.z, 0.0);

        // getRotateToPlaneMatrix carries the world frame onto the plane frame.
        const Eigen::Matrix4d align = E(pl.getRotateToPlaneMatrix());
        EXPECT_TRUE(align.isApprox(toWorld, 1e-10));
    }
}

TEST(PlaneFrame, SkewAxesAreNormalisedButNotStraightened)
{
    // Axes (2, 0, 0) and (1, 1, 0): X = (1, 0, 0), Y = (1, 1, 0)/sqrt2, Z = X x Y.
    const CGeoPlane pl(P(10, 20, 30), V(2, 0, 0), V(1, 1, 0));
    const double r = 1 / std::sqrt(2.0);
    P w;
    w.setToProduct(pl.transformToGlobalCS(), P(1, 1, 1));
    // o + X + Y + Z = (10 + 1 + r, 20 + r, 30 + r)
    expectPoint(w, P(11 + r, 20 + r, 30 + r));
    P l;
    // Local coordinates are the dot products of the offset with X, Y and Z. For skew axes this is
    // not the inverse of the transform to world: the point w from above has the offset (1 + r, r,
    // r) and a local x of 1 + r, not 1.
    l.setToProduct(pl.transformToPlaneLocalCS(), P(12, 21, 32));
    // (p - o) = (2, 1, 2): (2, 3r, 2r)
    expectPoint(l, P(2, 3 * r, 2 * r));
}

TEST(PlaneFrame, LargeCoordinatesKeepTheirPrecision)
{
    // The coordinates here are multiples of 1/8 and exact in binary, so whatever error appears
    // comes from the transforms themselves.
    const P o(512345.25, 3498765.5, 1234.75);
    const CGeoPlane pl(o, V(0, 0, 1));
    P l;
    l.setToProduct(pl.transformToPlaneLocalCS(), P(512346.25, 3498766.5, 1235.75));
    // Near 3.5 million neighbouring doubles are about 4.7e-10 apart, so 1e-9 allows roughly two
    // such steps.
    expectPoint(l, P(1, 1, 1), 1e-9);
    P w;
    w.setToProduct(pl.transformToGlobalCS(), P(0.125, -0.5, 0));
    expectPoint(w, P(512345.375, 3498765.0, 1234.75), 1e-9);
}

// ---------------------------------------------------------------------------
// Distances and projections

TEST(PlaneMeasure, DistancesAndProjectionsWithAnUnscaledNormal)
{
    // Plane through (0, 0, 1) with the normal (0, 3, 4) kept at length 5.
    const CGeoPlane pl(P(0, 0, 1), V(0, 3, 4));
    const P p(2, 3, 5); // (p - o).n = 9 + 16 = 25 -> distance 5
    EXPECT_NEAR(pl.signedDistanceTo(p), 5.0, 1e-14);
    EXPECT_NEAR(pl.distanceTo(p), 5.0, 1e-14);
    // The offset (2, -3, -4) gives -25, and dividing by 5 gives -5: points on the side away from
    // the normal have negative distances.
    EXPECT_NEAR(pl.signedDistanceTo(P(2, -3, -3)), -5.0, 1e-14);
    // Foot: p - 5 * (0, 0.6, 0.8) = (2, 0, 1)
    expectPoint(pl.footPoint(p), P(2, 0, 1), 1e-14);
    expectPoint(pl.projectedPointOnPlane(p), P(2, 0, 1), 1e-14);
    EXPECT_TRUE(pl.isOn(pl.footPoint(p)));
    EXPECT_FALSE(pl.isOn(p));
    // The first tolerance value is the one the distance is compared with. At exactly 5.0 the next
    // check fails, so a margin is added here.
    EXPECT_TRUE(pl.isOn(p, CGeoTol(5.0 + 1e-9, 0.01, 0.01)));
    EXPECT_FALSE(pl.isOn(p, CGeoTol(5.0, 0.01, 0.01))); // strictly below

    // The equation form: 2z - 4 = 0 with the normal normalised to (0, 0, 1).
    const CGeoPlane eq(0, 0, 2, -4);
    // The equation gives 2*7 - 4 = 10 at the point, and divided by the length 2 the distance is 5,
    // so z = 7 drops to 2.
    expectPoint(eq.projectedPointOnPlane(P(1, 1, 7)), P(1, 1, 2), 1e-14);
    expectPoint(eq.footPoint(P(1, 1, 7)), P(1, 1, 2), 1e-14);
}

TEST(PlaneMeasure, AnglesBetweenPlanesAndOfTheNormal)
{
    const CGeoPlane up(P(0, 0, 0), V(0, 0, 1)), down(P(0, 0, 0), V(0, 0, -1));
    // The angle is taken between the directed normals, so a plane and the same plane turned over
    // are pi apart and not 0.
    EXPECT_NEAR(up.angleTo(down), M_PI, 1e-15);
    EXPECT_NEAR(up.angleTo(CGeoPlane::kYZPlane), M_PI / 2, 1e-15);

    // The start values of -1 match none of the expected angles, so an output that was not written
    // would be noticed.
    double first = -1, second = -1;
    CGeoPlane(P(0, 0, 0), V(1, 0, 1)).getAngles(first, second);
    EXPECT_NEAR(first, M_PI / 4, 1e-14);
    EXPECT_NEAR(second, M_PI / 2, 1e-14);
    CGeoPlane::kXYPlane.getAngles(first, second);
    EXPECT_NEAR(first, M_PI / 2, 1e-15);
    EXPECT_NEAR(second, 0.0, 1e-15);
}

// ---------------------------------------------------------------------------
// Straight entities

TEST(PlaneLinear, IntersectionTable)
{
    // The plane z = 2 (normal (0, 0, 2), not unit).
    const CGeoPlane pl(P(1, 1, 2), V(0, 0, 2));
    // Expected where nothing may be written. Each case starts from this value, so a crossing left
    // over from the case before cannot pass for a result.
    const P untouched(-7, -7, -7);
    struct Case {
        // Shown by the trace when a check of this row fails.
        const char* name;
        int kind; // 0 line, 1 segment, 2 ray
        P a, b;
        // The return value and the point are checked separately: a crossing outside a segment or
        // behind a ray gives false, yet the point is still written.
        bool result;
        P point;
    };
    // The parameter decides the result: the segment from z = 0 to z = 1 would need t = 2, past its
    // end, and the ray pointing away t = -2, behind its start. The ray from (0, 0, 5) towards (1,
    // 0, 4) needs t = 3 and reaches (3, 0, 2). A flat or zero-length segment has no t at all.
    const Case cases[] = {
        {"segment through the plane", 1, P(0, 0, 0), P(2, 4, 4), true, P(1, 2, 2)},
        {"segment ending short: crossing still written", 1, P(0, 0, 0), P(0, 0, 1), false,
         P(0, 0, 2)},
        {"segment ending on the plane", 1, P(3, 3, 0), P(3, 3, 2), true, P(3, 3, 2)},
        {"line far from the reference point", 0, P(1000, -500, 7), P(1000, -500, 8), true,
         P(1000, -500, 2)},
        {"ray pointing away", 2, P(0, 0, 0), P(0, 0, -1), false, P(0, 0, 2)},
        {"ray pointing at it", 2, P(0, 0, 5), P(1, 0, 4), true, P(3, 0, 2)},
        {"parallel segment: nothing written", 1, P(0, 0, 0), P(1, 0, 0), false, untouched},
        {"segment lying in the plane", 1, P(0, 0, 2), P(1, 0, 2), false, untouched},
        {"zero-length segment", 1, P(0, 0, 0), P(0, 0, 0), false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P pt = untouched;
        bool r;
        if (c.kind == 0)
            r = pl.intersectWith(CGeoLine3d(c.a, c.b), pt);
        else if (c.kind == 1)
            r = pl.intersectWith(CGeoLineSeg3d(c.a, c.b), pt);
        else
            r = pl.intersectWith(CGeoRay3d(c.a, c.b), pt);
        EXPECT_EQ(r, c.result);
        expectPoint(pt, c.point, 1e-12);
    }
}

TEST(PlaneLinear, IntersectionAgreesWithEigenOnRandomInput)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-20.0, 20.0);
    // Counts the segments that really met their plane, for the check after the loop.
    int met = 0;
    for (int i = 0; i < 300; ++i) {
        const P o(u(rng), u(rng), u(rng));
        const V n(u(rng), u(rng), u(rng));
        const CGeoPlane pl(o, n);
        const P a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
        // Independent crossing: a + s (b - a) with s solving n.(x - o) = 0.
        const Eigen::Vector3d ea = E(a), eb = E(b), en = E(n), eo = E(o);
        // Segments almost parallel to the plane are skipped: the divisor for s gets close to zero,
        // and the rounding error would exceed the fixed tolerance.
        if (std::fabs(en.normalized().dot((eb - ea).normalized())) < 1e-3)
            continue;
        const double s = en.dot(eo - ea) / en.dot(eb - ea);
        const Eigen::Vector3d x = ea + s * (eb - ea);
        P pt;
        const bool r = pl.intersectWith(CGeoLineSeg3d(a, b), pt);
        // Checked whatever the result r, since the crossing of the unbounded line is also written
        // when the segment misses the plane.
        EXPECT_NEAR((E(pt) - x).norm(), 0.0, 1e-9);
        // Inside the segment the crossing is found (allowing for the
        // plane test at the point tolerance near the ends).
        if (s > 1e-6 && s < 1 - 1e-6 && std::fabs(planeDistance(eo, en, x)) < 1e-11) {
            EXPECT_TRUE(r);
            ++met;
        }
        // Between the two conditions lies a narrow band around s = 0 and s = 1 in which rounding
        // decides, so nothing is demanded of r there.
        if (s < -1e-6 || s > 1 + 1e-6) {
            EXPECT_FALSE(r);
        }
    }
    // Without this check the test would still pass if the conditions above filtered out every
    // segment.
    EXPECT_GT(met, 20);
}

// Rays far from the world origin: a crossing ahead of the ray's start is
// found and one behind it is not, although the crossing's coordinates are
// rounded to steps coarser than the point tolerance.
TEST(PlaneLinear, RaysAtSurveyCoordinates)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const P base(512345.25, 3498765.5, 1234.75);
    // Both outcomes are counted, so that neither can go untested unnoticed.
    int ahead = 0, behind = 0;
    for (int i = 0; i < 400; ++i) {
        // The z part stays between 0.5 and 1.5, so the normal is never zero or horizontal.
        const V n(u(rng), u(rng), 1.0 + 0.5 * u(rng));
        const CGeoPlane pl(base + V(100 * u(rng), 100 * u(rng), 10 * u(rng)), n);
        const P s = base + V(200 * u(rng), 200 * u(rng), 60 + 20 * u(rng));
        // The rays point alternately up and down. They start 40 to 80 above the base height while
        // the plane's point stays within 10 of it, which supplies crossings on both sides of the
        // start.
        const P e = s + V(0.5 * u(rng), 0.5 * u(rng), (i % 2) ? -1.0 : 1.0);
        // Independent crossing s + k (e - s), relative to the base to keep
        // Eigen's digits (e - s is exact; e itself is rounded).
        const Eigen::Vector3d en = E(n), ed = E(e) - E(s);
        const Eigen::Vector3d o = E(pl.pointOnPlane()) - E(base), q = E(s) - E(base);
        // Shallow rays are dropped, because their crossings lie so far off that the error would
        // exceed 1e-8.
        if (std::fabs(en.normalized().dot(ed.normalized())) < 0.05)
            continue;
        const double k = en.dot(o - q) / en.dot(ed);
        // For a crossing right at the start, rounding could decide the sign of k, and the sign is
        // what the checks below depend on.
        if (std::fabs(k) < 1e-3)
            continue;
        P x;
        const bool r = pl.intersectWith(CGeoRay3d(s, e), x);
        EXPECT_NEAR((E(x) - E(base) - (q + k * ed)).norm(), 0.0, 1e-8) << i;
        // The sign of k is the whole rule for a ray: a positive k lies ahead of the start, however
        // large it is.
        EXPECT_EQ(r, k > 0) << i;
        EXPECT_EQ(pl.ubietyAbout(CGeoRay3d(s, e)), k > 0 ? GEO_UBIETY_INTERSECT : GEO_UBIETY_SKEW)
            << i;
        // The conditional yields the variable itself, so the increment acts on the chosen counter.
        ++(k > 0 ? ahead : behind);
    }
    EXPECT_GT(ahead, 50);
    EXPECT_GT(behind, 50);
}

TEST(PlaneLinear, RectangleCountsAsItsPlane)
{
    CGeoRectangle rect;
    // A square of side 2 around the origin reaches just 1 to each side, so the crossing at (100,
    // 100, 0) is far outside it. Intersections still count because the limits of the rectangle are
    // not consulted.
    rect.set(P(0, 0, 0), V(0, 0, 1), 2.0, 2.0);
    P pt;
    EXPECT_TRUE(rect.intersectWith(CGeoLine3d(P(100, 100, -1), P(100, 100, 1)), pt));
    expectPoint(pt, P(100, 100, 0));
    EXPECT_EQ(rect.ubietyAbout(CGeoLineSeg3d(P(100, 100, -1), P(100, 100, 1))),
              GEO_UBIETY_INTERSECT);
}

TEST(PlaneLinear, ParallelPerpendicularAndCoplanar)
{
    const CGeoPlane pl(P(0, 0, 1), V(0, 0, 5));
    const CGeoLineSeg3d inPlane(P(0, 0, 1), P(3, 4, 1));
    const CGeoLineSeg3d above(P(0, 0, 2), P(3, 4, 2));
    const CGeoLineSeg3d slanted(P(0, 0, 0), P(1, 0, 1));
    const CGeoLine3d alongNormal(P(5, 5, 0), P(5, 5, -3));
    // Rises by 1e-9 over a length of 1: too much for the default vector tolerance, but within the
    // 1e-8 set further down.
    const CGeoLineSeg3d nearlyFlat(P(0, 0, 1), P(1, 0, 1 + 1e-9));

    EXPECT_TRUE(pl.isParallelTo(inPlane));
    EXPECT_TRUE(pl.isParallelTo(above));
    EXPECT_FALSE(pl.isParallelTo(slanted));
    EXPECT_FALSE(pl.isParallelTo(nearlyFlat));
    CGeoTol loose;
    // Parallelism is a matter of directions, so the vector tolerance is the one to widen here.
    loose.setEqualVector(1e-8);
    EXPECT_TRUE(pl.isParallelTo(nearlyFlat, loose));
    // The line runs against the normal, which shows that the sense of direction does not matter.
    EXPECT_TRUE(pl.isPerpendicularTo(alongNormal));
    EXPECT_FALSE(pl.isPerpendicularTo(slanted));
    EXPECT_TRUE(pl.isCoplanarTo(inPlane));
    // Parallel alone is not enough for coplanar: this segment lies 1 above the plane.
    EXPECT_FALSE(pl.isCoplanarTo(above));

    struct Case {
        const char* name;
        // Held through the base class, so that lines, segments and rays can share one table.
        std::unique_ptr<CGeoLinearEnt3d> e;
        _Geo_Ubiety_Enum want;
    };
    // The order of the tests shows in the rows along the normal: the unbounded line is reported as
    // perpendicular, while segments in the same direction are reported by whether they reach the
    // plane. The slanted segment reaches z = 1 halfway; the slanted ray would need t = -1.
    Case cases[] = {
        {"segment in the plane", std::make_unique<CGeoLineSeg3d>(inPlane), GEO_UBIETY_COPLANAR},
        {"segment above it", std::make_unique<CGeoLineSeg3d>(above), GEO_UBIETY_PARALLEL},
        {"line along the normal", std::make_unique<CGeoLine3d>(alongNormal),
         GEO_UBIETY_PERPENDICULAR},
        {"segment along the normal through it",
         std::make_unique<CGeoLineSeg3d>(P(5, 5, 0), P(5, 5, 3)), GEO_UBIETY_INTERSECT},
        {"segment along the normal short of it",
         std::make_unique<CGeoLineSeg3d>(P(5, 5, 2), P(5, 5, 3)), GEO_UBIETY_SKEW},
        {"slanted segment meeting it", std::make_unique<CGeoLineSeg3d>(P(0, 0, 0), P(2, 0, 2)),
         GEO_UBIETY_INTERSECT},
        {"slanted ray pointing away", std::make_unique<CGeoRay3d>(P(0, 0, 0), P(1, 0, -1)),
         GEO_UBIETY_SKEW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pl.ubietyAbout(*c.e), c.want);
    }
}

TEST(PlaneLinear, PolylineCrossings)
{
    const CGeoPlane pl(P(0, 0, 0), V(0, 0, 1));
    // Filled beforehand, so the size checks show that old entries are dropped and not added to.
    std::vector<P> out(3, P(9, 9, 9));

    // A vertex in the plane is one crossing, though two segments meet it.
    EXPECT_TRUE(pl.intersectWith(CGeoPolyline3d(std::vector<P>{P(0, 0, -1), P(0, 0, 0), P(0, 0, 1),
                                                               P(2, 0, 1), P(2, 0, -3)}),
                                 out));
    ASSERT_EQ(out.size(), 2u);
    expectPoint(out[0], P(0, 0, 0));
    // The last segment falls from z = 1 to z = -3 and crosses after a quarter of its length. The
    // flat one before it contributes nothing.
    expectPoint(out[1], P(2, 0, 0));

    // No closing segment from the last vertex back to the first.
    EXPECT_TRUE(
        pl.intersectWith(CGeoPolyline3d(std::vector<P>{P(0, 0, 1), P(1, 0, 1), P(1, 0, -1)}), out));
    // A closing segment from (1, 0, -1) back to (0, 0, 1) would add a second crossing at (0.5, 0,
    // 0).
    ASSERT_EQ(out.size(), 1u);
    expectPoint(out[0], P(1, 0, 0));

    // Nothing crosses: the list is emptied.
    EXPECT_FALSE(
        pl.intersectWith(CGeoPolyline3d(std::vector<P>{P(0, 0, 1), P(1, 0, 2), P(1, 5, 1)}), out));
    EXPECT_TRUE(out.empty());
    out.assign(2, P());
    // A polyline without points has to clear the list in the same way, not return early with the
    // old entries.
    EXPECT_FALSE(pl.intersectWith(CGeoPolyline3d(), out));
    EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------------------
// Two planes

TEST(PlanePlane, IntersectionLineLiesInBothPlanes)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-30.0, 30.0);
    for (int i = 0; i < 200; ++i) {
        // One plane keeps a normal of arbitrary length and the other gets a unit normal from three
        // points, so the intersection must cope with both kinds.
        const CGeoPlane a(P(u(rng), u(rng), u(rng)), V(u(rng), u(rng), u(rng)));
        const CGeoPlane b(P(u(rng), u(rng), u(rng)), P(u(rng), u(rng), u(rng)),
                          P(u(rng), u(rng), u(rng)));
        CGeoLine3d line;
        ASSERT_TRUE(a.intersectWith(b, line));
        P s = line.startPoint(), e = line.endPoint();
        // The distances are taken with the Eigen helper and not with the planes' own distance
        // function, so the check does not depend on the class under test.
        EXPECT_NEAR(planeDistance(E(a.pointOnPlane()), E(a.normal()), E(s)), 0.0, 1e-10);
        EXPECT_NEAR(planeDistance(E(b.pointOnPlane()), E(b.normal()), E(s)), 0.0, 1e-10);
        EXPECT_NEAR(planeDistance(E(a.pointOnPlane()), E(a.normal()), E(e)), 0.0, 1e-9);
        EXPECT_NEAR(planeDistance(E(b.pointOnPlane()), E(b.normal()), E(e)), 0.0, 1e-9);
        const Eigen::Vector3d dir = E(a.normal()).cross(E(b.normal())).normalized();
        // The absolute value accepts a line running either way along the cross product of the
        // normals.
        EXPECT_NEAR(std::fabs((E(e) - E(s)).normalized().dot(dir)), 1.0, 1e-12);
        EXPECT_EQ(a.ubietyAbout(b), GEO_UBIETY_INTERSECT);
    }
}

TEST(PlanePlane, HandComputedLine)
{
    // z = 1 and x = 2 meet in the line x = 2, z = 1 running along y.
    const CGeoPlane floor(P(0, 0, 1), V(0, 0, 1));
    const CGeoPlane wall(P(2, 7, -4), V(1, 0, 0));
    CGeoLine3d line;
    ASSERT_TRUE(floor.intersectWith(wall, line));
    EXPECT_TRUE(line.isOn(P(2, -100, 1)));
    EXPECT_TRUE(line.isOn(P(2, 55, 1)));
    // Direction N x N' = (0, 0, 1) x (1, 0, 0) = (0, 1, 0)
    expectVector(line.endPoint() - line.startPoint(), V(0, 1, 0));
    EXPECT_TRUE(floor.isPerpendicularTo(wall));
    EXPECT_FALSE(floor.isPerpendicularTo(CGeoPlane(P(0, 0, 0), V(1, 0, 1))));

    // Two planes give no segment: neither is bounded.
    CGeoLineSeg3d seg(P(9, 9, 9), P(8, 8, 8));
    // The segment version refuses even though the planes do cross, and the segment keeps its old
    // ends.
    EXPECT_FALSE(floor.intersectWith(wall, seg));
    expectPoint(seg.startPoint(), P(9, 9, 9), 0);
}

TEST(PlanePlane, ParallelAndCoincidentPlanes)
{
    const P o(1, 2, 3);
    const CGeoPlane up(o, V(0, 0, 1)), down(o, V(0, 0, -1));
    // Opposite normals count as parallel and coplanar, while the equality operator tells the two
    // planes apart because the signs of the coefficients differ.
    EXPECT_TRUE(up.isParallelTo(down));
    EXPECT_TRUE(up.isCoplanarTo(down));
    EXPECT_EQ(up.ubietyAbout(down), GEO_UBIETY_COPLANAR);
    EXPECT_NEAR(up.angleTo(down), M_PI, 1e-15);
    EXPECT_FALSE(up == down);

    // Lies at z = 4, one above the other two. Its normal of length 3 must not disturb the
    // comparison of directions.
    const CGeoPlane higher(P(5, 5, 4), V(0, 0, 3));
    EXPECT_TRUE(up.isParallelTo(higher));
    EXPECT_FALSE(up.isCoplanarTo(higher));
    EXPECT_EQ(up.ubietyAbout(higher), GEO_UBIETY_PARALLEL);

    CGeoLine3d line(P(9, 9, 9), P(8, 8, 8));
    EXPECT_FALSE(up.intersectWith(higher, line));
    expectPoint(line.startPoint(), P(9, 9, 9), 0);
    expectPoint(line.endPoint(), P(8, 8, 8), 0);
    // Coincident planes share every point and so define no single line; the answer is false, as
    // for separate parallel planes.
    EXPECT_FALSE(up.intersectWith(down, line));

    // Nearly parallel within the vector tolerance only.
    const CGeoPlane tilted(o, V(1e-13, 0, 1));
    EXPECT_TRUE(up.isParallelTo(tilted));
    EXPECT_FALSE(up.isParallelTo(CGeoPlane(o, V(1e-6, 0, 1))));
}

// At survey coordinates of a few million a computed point is off its plane
// by rounding alone by more than the 1e-10 point tolerance; the crossings
// must still be found.
TEST(PlanePlane, RandomPlanesAndLinesAtSurveyCoordinates)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    // The random offsets stay within 100 of this point, so every plane keeps coordinates of survey
    // size and the rounding that comes with them.
    const P base(512345.25, 3498765.5, 1234.75);
    for (int i = 0; i < 500; ++i) {
        const CGeoPlane a(base + V(u(rng), u(rng), u(rng)), V(u(rng), u(rng), u(rng)));
        const CGeoPlane b(base + V(u(rng), u(rng), u(rng)), V(u(rng), u(rng), u(rng)));
        CGeoLine3d line;
        ASSERT_TRUE(a.intersectWith(b, line)) << i;
        // The allowed distance is wider than the point tolerance: close to 3.5 million a single
        // coordinate step is already about 4.7e-10.
        EXPECT_LT(a.distanceTo(line.startPoint()), 1e-8);
        EXPECT_LT(b.distanceTo(line.startPoint()), 1e-8);

        const P p0 = base + V(u(rng), u(rng), u(rng)), p1 = base + V(u(rng), u(rng), u(rng));
        const Eigen::Vector3d en = E(a.normal()), ed = E(p1) - E(p0);
        // The line is unbounded, so only near-parallel directions have to be left out; a crossing
        // outside p0 to p1 still counts.
        if (std::fabs(en.normalized().dot(ed.normalized())) < 1e-3)
            continue;
        P x;
        ASSERT_TRUE(a.intersectWith(CGeoLine3d(p0, p1), x)) << i;
        // Independent crossing, relative to the base to keep Eigen's digits.
        const Eigen::Vector3d o = E(a.pointOnPlane()) - E(base), q0 = E(p0) - E(base);
        const double s = en.dot(o - q0) / en.dot(ed);
        const Eigen::Vector3d want = q0 + s * ed;
        // Subtracting the base from the result brings both sides to the small offsets in which the
        // expected crossing was worked out.
        EXPECT_NEAR((E(x) - E(base) - want).norm(), 0.0, 1e-8);
    }
}

TEST(PlanePlane, PlanesFarFromTheOrigin)
{
    const P base(512345.25, 3498765.5, 1234.75);
    const CGeoPlane floor(base, V(0, 0, 1));
    // The diagonal normal mixes x and y, so the large coordinates of both enter d and have to
    // cancel again when the line is found.
    const CGeoPlane wall(base + V(3, 0, 0), V(1, 1, 0));
    CGeoLine3d line;
    EXPECT_TRUE(floor.intersectWith(wall, line));
    EXPECT_NEAR(line.startPoint().z, base.z, 1e-9);
    EXPECT_NEAR(wall.distanceTo(line.startPoint()), 0.0, 1e-9);
}

// ---------------------------------------------------------------------------
// Transform

TEST(PlaneTransform, MovesThePointsAndRebuildsThePlane)
{
    CGeoPlane pl; // z = 0
    // The plane is changed in place, and the rotation further down acts on this moved plane, so
    // the order of the two steps matters.
    pl.transformBy(CGeoMatrix3d::translation(V(0, 0, 5)));
    expectCoefficients(pl, 0, 0, 1, -5);
    expectPoint(pl.pointOnPlane(), P(0, 0, 5));
    EXPECT_TRUE(pl.isOn(P(17, -3, 5)));

    // A quarter turn about x carries (0,1,0) onto (0,0,1): the points
    // (0,0,5), (1,0,5), (0,1,5) become (0,-5,0), (1,-5,0), (0,-5,1) and the
    // normal (1,0,0) x (0,0,1) = (0,-1,0).
    pl.transformBy(CGeoMatrix3d::rotation(M_PI / 2, V(1, 0, 0)));
    expectVector(pl.normal(), V(0, -1, 0), 1e-12);
    expectPoint(pl.pointOnPlane(), P(0, -5, 0), 1e-12);
    P q1, q2, q3;
    pl.get(q1, q2, q3);
    expectPoint(q1, P(1, -5, 0), 1e-12);
    expectPoint(q3, P(0, -5, 1), 1e-12);
    // -y - 5 = 0 is the plane y = -5, which shows that d was recomputed from the turned reference
    // point.
    expectCoefficients(pl, 0, -1, 0, -5, 1e-12);
    EXPECT_TRUE(pl.isValid());

    // A scaling keeps the plane's equation up to scale, the normal unit.
    CGeoPlane tilted(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1));
    // The points double and their cross product becomes four times as long, so the normal must be
    // normalised again. The plane x + y + z = 1 turns into x + y + z = 2.
    tilted.transformBy(CGeoMatrix3d::scaling(2.0));
    const double r = 1 / std::sqrt(3.0);
    expectVector(tilted.normal(), V(r, r, r), 1e-12);
    EXPECT_TRUE(tilted.isOn(P(2, 0, 0)));
    EXPECT_TRUE(tilted.isOn(P(0, 0, 2)));
}

// ---------------------------------------------------------------------------
// Rectangle

TEST(Rectangle, SetGetCornersAndCopy)
{
    CGeoRectangle rect;
    EXPECT_EQ(rect.width(), 1.0);
    EXPECT_EQ(rect.height(), 1.0);
    // The given point is the centre; width runs along the x axis of the plane and height along its
    // y axis.
    CGeoRectangle& ret = rect.set(P(10, 20, 30), V(0, 0, -1), 4.0, 2.0);
    EXPECT_EQ(&ret, &rect);

    P c;
    V n;
    double w = 0, h = 0;
    rect.get(c, n, w, h);
    expectPoint(c, P(10, 20, 30), 0);
    expectVector(n, V(0, 0, -1), 0);
    EXPECT_EQ(w, 4.0);
    EXPECT_EQ(h, 2.0);

    // Normal (0,0,-1): x axis (-1,0,0), y axis (0,1,0).
    std::vector<P> corners(7);
    V cn;
    rect.get(corners, cn);
    ASSERT_EQ(corners.size(), 4u);
    expectVector(cn, V(0, 0, -1), 0);
    // The corners start at half the width and height in the negative direction of both axes. As
    // the x axis is (-1, 0, 0), local (-2, -1) becomes (10 + 2, 20 - 1). The others follow
    // counter-clockwise as seen from the tip of the normal.
    expectPoint(corners[0], P(12, 19, 30));
    expectPoint(corners[1], P(8, 19, 30));
    expectPoint(corners[2], P(8, 21, 30));
    expectPoint(corners[3], P(12, 21, 30));

    CGeoRectangle copy(rect);
    CGeoRectangle assigned;
    assigned = rect;
    // A copy has to carry both the size and the plane underneath it; the default values 1 and 1
    // would reveal an assignment that took over the plane alone.
    for (const CGeoRectangle* r : {&copy, &assigned}) {
        EXPECT_EQ(r->width(), 4.0);
        EXPECT_EQ(r->height(), 2.0);
        expectPoint(r->pointOnPlane(), P(10, 20, 30), 0);
        expectVector(r->normal(), V(0, 0, -1), 0);
    }
}
