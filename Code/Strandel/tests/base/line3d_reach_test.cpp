// Reach of the three straight 3D entities: point on the entity, point
// distance, closest point, foot, the ray's vector and the ray/box test.
#include "CGeoLine3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace Vask;
using P = CGeoPoint3d;

namespace {

// Distance from p to the segment ab by golden-section search over the
// (convex) distance along the segment: independent of the kernel's formula.
double searchedSegmentDistance(const Eigen::Vector3d& a, const Eigen::Vector3d& b,
                               const Eigen::Vector3d& p)
{
    auto f = [&](double t) { return (a + t * (b - a) - p).norm(); };
    double lo = 0.0, hi = 1.0;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 200; ++i) {
        double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        if (f(m1) < f(m2))
            hi = m2;
        else
            lo = m1;
    }
    return std::min({f(lo), f(0.0), f(1.0)});
}

Eigen::Vector3d ev(const P& p) { return Eigen::Vector3d(p.x, p.y, p.z); }

} // namespace

TEST(LinearReach, DefaultsAndKinds)
{
    CGeoLineSeg3d seg;
    EXPECT_EQ(seg.startPoint(), P(0, 0, 0));
    EXPECT_EQ(seg.endPoint(), P(1, 0, 0));
    CGeoLine3d line;
    EXPECT_EQ(line.endPoint(), P(0, 0, 0));
    CGeoRay3d ray;
    EXPECT_EQ(ray.vector().length(), 0.0);

    // Creation by name gives the right kind with its defaults.
    std::unique_ptr<CObject> o(CRuntimeClass::createObject("CGeoLineSeg3d"));
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->IsKindOf(CGeoLineSeg3d::GetThisClass()));
    EXPECT_EQ(static_cast<CGeoLineSeg3d*>(o.get())->endPoint(), P(1, 0, 0));
    EXPECT_EQ(CGeoRay3d::GetThisClass()->baseClass(), CObject::GetThisClass());
    std::unique_ptr<CObject> r(CRuntimeClass::createObject("CGeoRay3d"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsKindOf(CGeoRay3d::GetThisClass()));
    EXPECT_FALSE(r->IsKindOf(CGeoLine3d::GetThisClass()));

    EXPECT_EQ(CGeoLine3d::kZAxis.distanceTo(P(3, 4, 9)), 5.0);
}

TEST(LinearReach, PointOnEntityByKind)
{
    const CGeoLineSeg3d seg(P(0, 0, 0), P(1, 0, 0));
    const CGeoRay3d ray(P(0, 0, 0), P(1, 0, 0));
    const CGeoLine3d line(P(0, 0, 0), P(1, 0, 0));
    struct Case {
        P p;
        bool onSeg, onRay, onLine;
    };
    const Case cases[] = {
        {P(0.5, 0, 0), true, true, true},
        {P(1.5, 0, 0), false, true, true},
        {P(-1, 0, 0), false, false, true},
        {P(0, 0, 0), true, false, true}, // the ray's origin is not on it
        {P(1, 0, 0), true, true, true},
        {P(5, 0, 0), false, true, true},
        {P(0.5, 5e-11, 0), true, false,
         true}, // within the point tolerance; the ray's direction test is stricter
        {P(0.5, 1e-9, 0), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x + 10 * c.p.y);
        EXPECT_EQ(seg.isOn(c.p), c.onSeg);
        EXPECT_EQ(ray.isOn(c.p), c.onRay);
        EXPECT_EQ(line.isOn(c.p), c.onLine);
    }
    EXPECT_TRUE(seg.isOnEndpoint(P(1, 1e-11, 0)));
    EXPECT_FALSE(seg.isOnEndpoint(P(0.5, 0, 0)));
}

TEST(LinearReach, SegmentDistanceIsTheTruePointSegmentDistance)
{
    const CGeoLineSeg3d seg(P(0, 0, 0), P(1, 0, 0));
    struct Case {
        P p;
        double d;
    };
    const Case cases[] = {
        {P(2, 0, 0), 1.0},     {P(0.5, 1, 0), 1.0}, // beside the middle: the perpendicular distance
        {P(0.5, 0.1, 0), 0.1}, {P(0.9, 0, 3), 3.0}, {P(-3, 4, 0), 5.0},
        {P(4, 0, 4), 5.0},     {P(0, 0, 0), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(seg.distanceTo(c.p), c.d, 1e-15) << c.p.x << "," << c.p.y << "," << c.p.z;

    // Random segments and points against an independent search.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int i = 0; i < 500; ++i) {
        const P a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng)), p(u(rng), u(rng), u(rng));
        const CGeoLineSeg3d s(a, b);
        EXPECT_NEAR(s.distanceTo(p), searchedSegmentDistance(ev(a), ev(b), ev(p)), 1e-9);
    }
}

TEST(LinearReach, RayAndLineDistances)
{
    const CGeoRay3d ray(P(0, 0, 0), P(1, 0, 0));
    EXPECT_DOUBLE_EQ(ray.distanceTo(P(-3, 4, 0)), 5.0);
    EXPECT_DOUBLE_EQ(ray.distanceTo(P(30, 4, 0)), 4.0);
    EXPECT_DOUBLE_EQ(ray.distanceTo(P(0, 0, 0)), 0.0);
    const CGeoLine3d line(P(0, 0, 0), P(1, 0, 0));
    EXPECT_DOUBLE_EQ(line.distanceTo(P(-30, 4, 0)), 4.0);
    // A diagonal line against Eigen's projection.
    const CGeoLine3d diag(P(1, 2, 3), P(4, 6, 15));
    const Eigen::ParametrizedLine<double, 3> el(Eigen::Vector3d(1, 2, 3),
                                                Eigen::Vector3d(3, 4, 12).normalized());
    EXPECT_NEAR(diag.distanceTo(P(-2, 7, 1)), el.distance(Eigen::Vector3d(-2, 7, 1)), 1e-12);
}

TEST(LinearReach, FootAndClosestPoint)
{
    CGeoLine3d line(P(0, 0, 0), P(2, 2, 0));
    P f = line.foot(P(2, 0, 5));
    EXPECT_NEAR(f.x, 1.0, 1e-15);
    EXPECT_NEAR(f.y, 1.0, 1e-15);
    EXPECT_NEAR(f.z, 0.0, 1e-15);
    CGeoLine3d degenerate(P(3, 3, 3), P(3, 3, 3));
    EXPECT_EQ(degenerate.foot(P(9, 9, 9)), P(3, 3, 3));

    // Closest point rule of the straight entities: nearer end point, the
    // ray's start, the origin for a line.
    CGeoLineSeg3d seg(P(0, 0, 0), P(4, 0, 0));
    EXPECT_EQ(seg.closestPointTo(P(1, 5, 0)), P(0, 0, 0));
    EXPECT_EQ(seg.closestPointTo(P(2, 5, 0)), P(4, 0, 0)); // tie: end
    CGeoRay3d ray(P(1, 1, 1), P(2, 1, 1));
    EXPECT_EQ(ray.closestPointTo(P(9, 9, 9)), P(1, 1, 1));
    EXPECT_EQ(line.closestPointTo(P(9, 9, 9)), P(0, 0, 0));
}

TEST(LinearReach, RayVectorFollowsEveryChange)
{
    CGeoRay3d ray(P(1, 2, 3), P(4, 6, 8));
    EXPECT_EQ(ray.vector(), CGeoVector3d(3, 4, 5));
    ray.reverse();
    EXPECT_EQ(ray.vector(), CGeoVector3d(-3, -4, -5));
    ray.transformBy(CGeoMatrix3d::translation(CGeoVector3d(10, 0, 0)));
    EXPECT_EQ(ray.startPoint(), P(14, 6, 8));
    EXPECT_EQ(ray.vector(), CGeoVector3d(-3, -4, -5));
    ray.transformBy(CGeoMatrix3d::scaling(2.0));
    EXPECT_EQ(ray.vector(), CGeoVector3d(-6, -8, -10));

    CGeoRay3d other(P(0, 0, 0), CGeoVector3d(0, 0, 7));
    ray = other;
    EXPECT_EQ(ray.vector(), CGeoVector3d(0, 0, 7));
    CGeoLinearEnt3d& base = ray;
    base = CGeoLineSeg3d(P(1, 1, 1), P(2, 3, 4));
    EXPECT_EQ(ray.vector(), CGeoVector3d(1, 2, 3));
    ray.set(P(0, 0, 0), P(0, 5, 0));
    EXPECT_EQ(ray.vector(), CGeoVector3d(0, 5, 0));
    CGeoRay3d copy(ray);
    EXPECT_EQ(copy.vector(), CGeoVector3d(0, 5, 0));
}

TEST(LinearReach, RayAgainstBox)
{
    const CGeoExtents3d unit(0, 0, 0, 1, 1, 1);
    struct Case {
        P o;
        CGeoVector3d v;
        CGeoExtents3d box;
        bool hit;
    };
    const Case cases[] = {
        {P(-5, 0.5, 0.5), CGeoVector3d(1, 0, 0), unit, true},
        {P(2, 0.5, 0.5), CGeoVector3d(1, 0, 0), unit, false}, // box behind the origin
        {P(0, 0.5, 0.5), CGeoVector3d(1, 0, 0), CGeoExtents3d(1, 0, 0, 2, 1, 1), true},
        {P(-5, 2, 0.5), CGeoVector3d(1, 0, 0), unit, false},    // parallel slab missed
        {P(0.5, 0.5, 0.5), CGeoVector3d(0, 0, -1), unit, true}, // origin inside
        {P(-1, -1, -1), CGeoVector3d(1, 1, 1), unit, true},
        {P(-1, -1, 5), CGeoVector3d(1, 1, 1), unit, false},
        {P(0, 0.5, 0.5), CGeoVector3d(0, 1, 0), unit, true}, // on the face x = 0
        // Boxes that hold no point: the empty box and one turned inside out in x.
        {P(0, 0, 0), CGeoVector3d(1, 1, 1), CGeoExtents3d(), false},
        {P(-1e300, -1e300, -1e300), CGeoVector3d(1, 1, 1), CGeoExtents3d(), false},
        {P(-5, 0.5, 0.5), CGeoVector3d(1, 0.01, 0.01), CGeoExtents3d(1, 0, 0, 0, 1, 1), false},
    };
    for (const Case& c : cases) {
        CGeoRay3d ray(c.o, c.v);
        EXPECT_EQ(ray.isIntersectWith(c.box), c.hit) << c.o.x << "," << c.o.y << "," << c.o.z;
    }
}
