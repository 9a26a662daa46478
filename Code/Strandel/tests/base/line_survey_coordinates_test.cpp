// Straight entities at survey coordinates (x about 5e5, y about 3.5e6), where
// one unit in the last place of a coordinate is about 4.7e-10, more than the
// 1e-10 point tolerance: meeting points, reach and points on far rays.
#include "CGeoLine2d.h"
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
using V = CGeoVector3d;

namespace {

const P kBase(512345.25, 3498765.5, 1234.75);

// Offsets from the base are exact: base and point lie within a factor of two.
Eigen::Vector3d local(const P& p)
{
    return Eigen::Vector3d(p.x - kBase.x, p.y - kBase.y, p.z - kBase.z);
}

double ulpOf(double v) { return std::nextafter(std::fabs(v), HUGE_VAL) - std::fabs(v); }

// Meeting point of the carriers through a0, a1 and b0, b1 (midpoint of their
// common perpendicular), solved with Eigen in coordinates relative to the base.
Eigen::Vector3d eigenMeeting(const P& a0, const P& a1, const P& b0, const P& b1)
{
    const Eigen::Vector3d A0 = local(a0), DA = local(a1) - A0;
    const Eigen::Vector3d B0 = local(b0), DB = local(b1) - B0;
    Eigen::Matrix2d m;
    m << DA.dot(DA), -DA.dot(DB), DA.dot(DB), -DB.dot(DB);
    const Eigen::Vector2d rhs((B0 - A0).dot(DA), (B0 - A0).dot(DB));
    const Eigen::Vector2d st = m.fullPivLu().solve(rhs);
    return 0.5 * ((A0 + st(0) * DA) + (B0 + st(1) * DB));
}

// Kinds of the constructed entities.
enum Kind { kLine, kSegment, kRay };
const char* const kKindNames[] = {"line", "segment", "ray"};

std::unique_ptr<CGeoLinearEnt3d> make3d(Kind k, const P& s, const P& e)
{
    switch (k) {
    case kLine:
        return std::make_unique<CGeoLine3d>(s, e);
    case kSegment:
        return std::make_unique<CGeoLineSeg3d>(s, e);
    default:
        return std::make_unique<CGeoRay3d>(s, e);
    }
}

// An entity of kind k through x along unit direction d, reaching at least 0.5
// beyond x on both sides where it ends: a segment spans x, a ray starts
// before x and has its second point before or after x.
void around(Kind k, const P& x, const V& d, std::mt19937& rng, P& s, P& e)
{
    std::uniform_real_distribution<double> reach(0.5, 40.0);
    s = x - d * reach(rng);
    if (k == kRay && rng() % 2 == 0)
        e = x - d * (0.25 * reach(rng) / 40.0); // end before x, still behind it from the start
    else
        e = x + d * reach(rng);
    if (k == kRay && (e - s).dotProduct(d) <= 0.0)
        e = x + d;
}

V randomUnit(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (;;) {
        const V v(u(rng), u(rng), u(rng));
        const double l = v.length();
        if (l > 0.2 && l <= 1.0)
            return V(v.x / l, v.y / l, v.z / l);
    }
}

} // namespace

// Pairs built to cross at a known point: every pairing of kinds must find the
// meeting point, within a few units in the last place of Eigen's.
TEST(LinearSurvey, CrossingPairsInSpaceMeet)
{
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> off(-50.0, 50.0);
    int checked = 0;
    for (int i = 0; i < 600; ++i) {
        const P x = kBase + V(off(rng), off(rng), off(rng));
        const V da = randomUnit(rng);
        V db = randomUnit(rng);
        if (da.crossProduct(db).length() < 0.1)
            continue;
        const Kind ka = static_cast<Kind>(i % 3), kb = static_cast<Kind>((i / 3) % 3);
        P a0, a1, b0, b1;
        around(ka, x, da, rng, a0, a1);
        around(kb, x, db, rng, b0, b1);
        const auto a = make3d(ka, a0, a1);
        const auto b = make3d(kb, b0, b1);
        SCOPED_TRACE(::testing::Message()
                     << i << ": " << kKindNames[ka] << " with " << kKindNames[kb]);
        P got;
        const bool met = a->intersectWith(*b, got);
        EXPECT_TRUE(met);
        if (!met)
            continue;
        const Eigen::Vector3d want = eigenMeeting(a0, a1, b0, b1);
        const Eigen::Vector3d g = local(got);
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_LE(std::fabs(g(c) - want(c)), 4 * ulpOf(kBase[c])) << "coordinate " << c;
        // The rounded inputs are skew by rounding alone; the constructed point
        // must still be within rounding of the answer.
        EXPECT_LT((g - local(x)).norm(), 1e-8);
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

// Pairs that miss by 1e-3: skew carriers, a segment ending short of the
// meeting point, a ray starting past it.
TEST(LinearSurvey, PairsMissingByAClearMarginDoNotMeet)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> off(-50.0, 50.0);
    const double gap = 1e-3;
    for (int i = 0; i < 300; ++i) {
        const P x = kBase + V(off(rng), off(rng), off(rng));
        const V da = randomUnit(rng);
        V db = randomUnit(rng);
        const V n = da.crossProduct(db);
        if (n.length() < 0.1)
            continue;
        const V un = n / n.length();
        SCOPED_TRACE(i);
        P a0, a1, b0, b1, got;

        // Skew: the second carrier lifted off the first along their common normal.
        around(kLine, x, da, rng, a0, a1);
        around(kLine, x + un * gap, db, rng, b0, b1);
        EXPECT_FALSE(CGeoLine3d(a0, a1).intersectWith(CGeoLine3d(b0, b1), got));

        // Coplanar, but the segment stops 1e-3 short of the carriers' meeting point.
        around(kLine, x, db, rng, b0, b1);
        const P shortEnd = x - da * gap;
        EXPECT_FALSE(
            CGeoLineSeg3d(shortEnd - da * 5.0, shortEnd).intersectWith(CGeoLine3d(b0, b1), got));
        EXPECT_TRUE(CGeoLineSeg3d(shortEnd - da * 5.0, x + da * gap)
                        .intersectWith(CGeoLine3d(b0, b1), got));

        // A ray starting 1e-3 past the meeting point, pointing away; reversed it meets.
        const P start = x + da * gap;
        EXPECT_FALSE(CGeoRay3d(start, start + da).intersectWith(CGeoLine3d(b0, b1), got));
        EXPECT_TRUE(CGeoRay3d(start, start - da).intersectWith(CGeoLine3d(b0, b1), got));
    }
}

// Crossing pairs in a horizontal plane at survey height: the relative
// position is an intersection, a segment kept short of it has none.
TEST(LinearSurvey, RelativePositionOfCoplanarSegments)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> off(-50.0, 50.0), ang(0.0, 6.283185307179586);
    for (int i = 0; i < 200; ++i) {
        const P x = kBase + V(off(rng), off(rng), 0.0);
        const double t1 = ang(rng), t2 = t1 + 0.3 + 2.5 * (ang(rng) / 6.283185307179586);
        const V da(std::cos(t1), std::sin(t1), 0.0), db(std::cos(t2), std::sin(t2), 0.0);
        P a0, a1, b0, b1;
        around(kSegment, x, da, rng, a0, a1);
        around(kSegment, x, db, rng, b0, b1);
        CGeoLineSeg3d a(a0, a1);
        SCOPED_TRACE(i);
        EXPECT_EQ(a.ubietyAbout(CGeoLineSeg3d(b0, b1)), GEO_UBIETY_INTERSECT);
        EXPECT_EQ(a.ubietyAbout(CGeoLineSeg3d(b0, x - db * 1e-3)), GEO_UBIETY_NONE);
    }
}

// The 2D operations lift to 3D: the same must hold for plan segments.
TEST(LinearSurvey, PlanSegmentsCrossAndMiss)
{
    using P2 = CGeoPoint2d;
    using V2 = CGeoVector2d;
    std::mt19937 rng(1000);
    std::uniform_real_distribution<double> off(-50.0, 50.0), ang(0.0, 6.283185307179586),
        reach(0.5, 40.0);
    int crossed = 0;
    for (int i = 0; i < 1000; ++i) {
        const P2 x(kBase.x + off(rng), kBase.y + off(rng));
        const double t1 = ang(rng), t2 = t1 + 0.2 + 2.7 * (ang(rng) / 6.283185307179586);
        const V2 da(std::cos(t1), std::sin(t1)), db(std::cos(t2), std::sin(t2));
        const P2 a0 = x - da * reach(rng), a1 = x + da * reach(rng);
        const P2 b0 = x - db * reach(rng), b1 = x + db * reach(rng);
        CGeoLineSeg2d a(a0, a1);
        const CGeoLineSeg2d b(b0, b1);
        SCOPED_TRACE(i);

        // Independent meeting point: a0 + s (a1 - a0) = b0 + t (b1 - b0),
        // relative to the base.
        Eigen::Matrix2d m;
        m << a1.x - a0.x, -(b1.x - b0.x), a1.y - a0.y, -(b1.y - b0.y);
        const Eigen::Vector2d rhs(b0.x - a0.x, b0.y - a0.y);
        const Eigen::Vector2d st = m.fullPivLu().solve(rhs);
        const double wantX = (a0.x - kBase.x) + st(0) * (a1.x - a0.x);
        const double wantY = (a0.y - kBase.y) + st(0) * (a1.y - a0.y);

        P2 got(-1, -1);
        const bool met = a.intersectWith(b, got);
        EXPECT_TRUE(met);
        if (met) {
            ++crossed;
            EXPECT_LE(std::fabs((got.x - kBase.x) - wantX), 4 * ulpOf(kBase.x));
            EXPECT_LE(std::fabs((got.y - kBase.y) - wantY), 4 * ulpOf(kBase.y));
        }
        EXPECT_EQ(a.ubietyAbout(b), GEO_UBIETY_CROSS);

        // Kept 1e-3 short of the meeting point: apart.
        const CGeoLineSeg2d shortB(b0, x - db * 1e-3);
        P2 none(-1, -1);
        EXPECT_FALSE(a.intersectWith(shortB, none));
        EXPECT_EQ(none.x, -1.0);
        EXPECT_EQ(a.ubietyAbout(shortB), GEO_UBIETY_APART);
    }
    EXPECT_EQ(crossed, 1000);
}

// Points ahead of a ray's start that its carrier line holds are on the ray,
// however near or far along it; points behind it are not.
TEST(LinearSurvey, PointsOnFarRays)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> off(-50.0, 50.0);
    const double along[] = {0.01, 0.3, 2.0, 15.0, 120.0, 4000.0};
    int onCarrier = 0;
    for (int i = 0; i < 200; ++i) {
        const P s = kBase + V(off(rng), off(rng), off(rng));
        const V d = randomUnit(rng);
        const CGeoRay3d ray(s, s + d * 3.0);
        const CGeoLine3d line(s, s + d * 3.0);
        for (double t : along) {
            SCOPED_TRACE(::testing::Message() << i << " at " << t);
            const P ahead = s + d * t, behind = s - d * t;
            if (line.isOn(ahead)) {
                ++onCarrier;
                EXPECT_TRUE(ray.isOn(ahead));
            }
            EXPECT_FALSE(ray.isOn(behind));
        }
        EXPECT_FALSE(ray.isOn(s));
    }
    EXPECT_GT(onCarrier, 200);

    // The same in the plan.
    using P2 = CGeoPoint2d;
    int onCarrier2d = 0;
    for (int i = 0; i < 200; ++i) {
        const P2 s(kBase.x + off(rng), kBase.y + off(rng));
        const double a = off(rng);
        const CGeoVector2d d(std::cos(a), std::sin(a));
        const CGeoRay2d ray(s, s + d * 3.0);
        const CGeoLine2d line(s, s + d * 3.0);
        for (double t : along) {
            SCOPED_TRACE(::testing::Message() << "plan " << i << " at " << t);
            const P2 ahead = s + d * t, behind = s - d * t;
            if (line.isOn(ahead)) {
                ++onCarrier2d;
                EXPECT_TRUE(ray.isOn(ahead));
            }
            EXPECT_FALSE(ray.isOn(behind));
        }
        EXPECT_FALSE(ray.isOn(s));
    }
    EXPECT_GT(onCarrier2d, 200);
}
