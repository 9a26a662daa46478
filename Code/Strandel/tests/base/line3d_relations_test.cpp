// Relations between two straight 3D entities: intersection, relative
// position, distances with nearest points, parallelism and overlap.
#include "CGeoLine3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "strandel_test_support.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Vask;
using namespace StrandelTestSupport;
using P = CGeoPoint3d;

// Checks what two straight 3D entities report about each other: where they meet, how they lie, how
// far apart they are and which part they share. Tables of hand-made pairs cover the separate
// outcomes, and random skew lines are compared with an independent solution in Eigen. Output
// arguments are preset to marker values, so the tests can tell a written result from an untouched
// one.
TEST(LinearRelations, IntersectionTable)
{
    // result and written are separate because intersectWith can return false and still set the
    // point, as it does when the carriers meet outside one of the entities.
    struct Case {
        const char* name;
        CGeoLineSeg3d a;
        P b0, b1;
        int bKind; // 0 line, 1 segment, 2 ray
        bool result;
        bool written;
        P point;
    };
    const P untouched(-7, -7, -7);
    // In the skew case the x axis and a line parallel to y at height 1 are nearest at (0,0,0) and
    // (0,0,1), so the point is their midpoint (0,0,0.5) while the result is false.
    const Case cases[] = {
        {"crossing segments",
         {P(0, 0, 0), P(2, 0, 0)},
         P(1, -1, 0),
         P(1, 1, 0),
         1,
         true,
         true,
         P(1, 0, 0)},
        {"carriers meet beyond the segment",
         {P(0, 0, 0), P(1, 0, 0)},
         P(2, -1, 0),
         P(2, 1, 0),
         0,
         false,
         true,
         P(2, 0, 0)},
        {"parallel segments",
         {P(0, 0, 0), P(1, 0, 0)},
         P(0, 1, 0),
         P(1, 1, 0),
         1,
         false,
         false,
         untouched},
        {"collinear segments",
         {P(0, 0, 0), P(1, 0, 0)},
         P(2, 0, 0),
         P(3, 0, 0),
         1,
         false,
         false,
         untouched},
        {"skew: midpoint of the common perpendicular",
         {P(0, 0, 0), P(1, 0, 0)},
         P(0, 0, 1),
         P(0, 1, 1),
         0,
         false,
         true,
         P(0, 0, 0.5)},
        {"meeting at end points",
         {P(0, 0, 0), P(1, 0, 0)},
         P(1, 0, 0),
         P(1, 5, 0),
         1,
         true,
         true,
         P(1, 0, 0)},
        {"ray pointing away",
         {P(0, 0, 0), P(2, 0, 0)},
         P(1, 1, 0),
         P(1, 2, 0),
         2,
         false,
         true,
         P(1, 0, 0)},
        {"ray pointing at it",
         {P(0, 0, 0), P(2, 0, 0)},
         P(1, 2, 0),
         P(1, 1, 0),
         2,
         true,
         true,
         P(1, 0, 0)},
        {"oblique in space",
         {P(1, 1, 1), P(3, 3, 3)},
         P(2, 2, 0),
         P(2, 2, 4),
         1,
         true,
         true,
         P(2, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P pt = untouched;
        bool r;
        // The kind decides how far b reaches. The ray from (1,1,0) through (1,2,0) leads away from
        // the x axis and gives false, yet the carriers' meeting point (1,0,0) is written.
        if (c.bKind == 0)
            r = c.a.intersectWith(CGeoLine3d(c.b0, c.b1), pt);
        else if (c.bKind == 1)
            r = c.a.intersectWith(CGeoLineSeg3d(c.b0, c.b1), pt);
        else
            r = c.a.intersectWith(CGeoRay3d(c.b0, c.b1), pt);
        EXPECT_EQ(r, c.result);
        // Comparing x is enough for the untouched case, since no entity in the table comes near
        // -7.
        if (c.written)
            expectPoint(pt, c.point);
        else
            EXPECT_EQ(pt.x, untouched.x);
    }
}

TEST(LinearRelations, RelativePosition)
{
    CGeoLineSeg3d a(P(0, 0, 0), P(2, 0, 0));
    EXPECT_EQ(a.ubietyAbout(CGeoLineSeg3d(P(1, -1, 0), P(1, 1, 0))), GEO_UBIETY_INTERSECT);
    EXPECT_EQ(a.ubietyAbout(CGeoLineSeg3d(P(0, 1, 0), P(2, 1, 0))), GEO_UBIETY_PARALLEL);
    // The two segments share no point and run in opposite directions; lying on one carrier is
    // enough for this result.
    EXPECT_EQ(a.ubietyAbout(CGeoLineSeg3d(P(5, 0, 0), P(3, 0, 0))), GEO_UBIETY_COINCIDE);
    CGeoLine3d skew(P(0, 0, 1), P(0, 1, 1));
    EXPECT_EQ(CGeoLine3d(P(0, 0, 0), P(1, 0, 0)).ubietyAbout(skew), GEO_UBIETY_SKEW);
    // Coplanar segments whose carriers meet outside them: no relation.
    EXPECT_EQ(a.ubietyAbout(CGeoLineSeg3d(P(5, -1, 0), P(5, 1, 0))), GEO_UBIETY_NONE);
    // Two perpendicular coplanar lines.
    CGeoLine3d l1(P(0, 0, 0), P(1, 1, 0)), l2(P(3, 0, 0), P(4, -1, 0));
    // The lines meet at (1.5,1.5,0), outside the stretch between the defining points of either
    // one, which does not matter for unbounded lines.
    EXPECT_EQ(l1.ubietyAbout(l2), GEO_UBIETY_INTERSECT);
}

TEST(LinearRelations, DistancesBetweenEntities)
{
    CGeoLine3d a(P(0, 0, 0), P(1, 0, 0));
    CGeoLine3d b(P(0, 0, 1), P(0, 1, 1));
    EXPECT_DOUBLE_EQ(a.distanceTo(b), 1.0);
    P p(9, 9, 9), q(9, 9, 9);
    EXPECT_DOUBLE_EQ(a.distanceTo(b, p, q), 1.0);
    expectPoint(p, P(0, 0, 0));
    expectPoint(q, P(0, 0, 1));

    // Intersecting lines: distance 0, outputs untouched.
    CGeoLine3d c(P(5, -1, 0), P(5, 1, 0));
    // Reset before each call, so that values left by the previous one cannot pass as untouched.
    p = q = P(9, 9, 9);
    EXPECT_NEAR(a.distanceTo(c, p, q), 0.0, 1e-15);
    EXPECT_EQ(p, P(9, 9, 9));
    EXPECT_EQ(q, P(9, 9, 9));

    // Parallel lines 3 apart report 3, with and without nearest points.
    CGeoLine3d d(P(7, 0, 3), P(8, 0, 3));
    p = q = P(9, 9, 9);
    EXPECT_DOUBLE_EQ(a.distanceTo(d), 3.0);
    EXPECT_DOUBLE_EQ(a.distanceTo(d, p, q), 3.0);
    EXPECT_EQ(p, P(9, 9, 9));
    // Parallel segments: the distance of the other's start from this segment.
    CGeoLineSeg3d s1(P(0, 0, 0), P(1, 0, 0)), s2(P(4, 4, 0), P(5, 4, 0));
    // The start (4,4,0) is nearest to the end (1,0,0), with offsets 3 and 4, hence 5. The distance
    // between the carriers would be 4.
    EXPECT_DOUBLE_EQ(s1.distanceTo(s2), 5.0);

    // Random skew lines against the nearest points solved with Eigen.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-5, 5);
    for (int i = 0; i < 200; ++i) {
        const P a0(u(rng), u(rng), u(rng)), a1(u(rng), u(rng), u(rng));
        const P b0(u(rng), u(rng), u(rng)), b1(u(rng), u(rng), u(rng));
        const Eigen::Vector3d A0(a0.x, a0.y, a0.z), DA = Eigen::Vector3d(a1.x, a1.y, a1.z) - A0;
        const Eigen::Vector3d B0(b0.x, b0.y, b0.z), DB = Eigen::Vector3d(b1.x, b1.y, b1.z) - B0;
        Eigen::Matrix2d m;
        // The two rows state that the connecting vector is perpendicular to DA and to DB. The
        // unknowns are the parameters s and t along the two lines, measured from A0 and B0.
        m << DA.dot(DA), -DA.dot(DB), DA.dot(DB), -DB.dot(DB);
        const Eigen::Vector2d rhs((B0 - A0).dot(DA), (B0 - A0).dot(DB));
        const Eigen::Vector2d st = m.fullPivLu().solve(rhs);
        const Eigen::Vector3d pa = A0 + st(0) * DA, pb = B0 + st(1) * DB;
        P gp, gq;
        const double d2 = CGeoLine3d(a0, a1).distanceTo(CGeoLine3d(b0, b1), gp, gq);
        EXPECT_NEAR(d2, (pa - pb).norm(), 1e-9);
        // Lines that nearly meet may count as intersecting, and then the nearest points are not
        // written, so gp and gq are compared only above this gap.
        if ((pa - pb).norm() > 1e-3) { // clearly skew: the nearest points are written
            EXPECT_NEAR(gp.x, pa.x(), 1e-8);
            EXPECT_NEAR(gp.y, pa.y(), 1e-8);
            EXPECT_NEAR(gq.z, pb.z(), 1e-8);
        }
    }
}

TEST(LinearRelations, DirectionPredicates)
{
    CGeoLineSeg3d x(P(0, 0, 0), P(1, 0, 0));
    // Opposite directions count as parallel, but a tilt of 1e-6 over unit length, as in the next
    // check, does not.
    EXPECT_TRUE(x.isParallelTo(CGeoLineSeg3d(P(0, 5, 0), P(-3, 5, 0))));
    EXPECT_FALSE(x.isParallelTo(CGeoLineSeg3d(P(0, 5, 0), P(1, 5 + 1e-6, 0))));
    // Perpendicular concerns the directions alone; these two segments do not touch.
    EXPECT_TRUE(x.isPerpendicularTo(CGeoLineSeg3d(P(9, 9, 9), P(9, 9, 12))));
    EXPECT_FALSE(x.isPerpendicularTo(CGeoLineSeg3d(P(0, 0, 0), P(1, 1, 0))));
    EXPECT_TRUE(x.isColinearTo(CGeoRay3d(P(7, 0, 0), P(-1, 0, 0))));
    // Still parallel to x, but shifted sideways by 1e-6, which is enough to stop being collinear.
    EXPECT_FALSE(x.isColinearTo(CGeoRay3d(P(7, 1e-6, 0), P(-1, 1e-6, 0))));
    EXPECT_TRUE(x.isCoplanarTo(CGeoLineSeg3d(P(3, 3, 0), P(4, 7, 0))));
    EXPECT_FALSE(x.isCoplanarTo(CGeoLineSeg3d(P(0, 0, 1), P(0, 1, 1))));

    // A degenerate direction is neither parallel nor perpendicular.
    CGeoLineSeg3d dot(P(2, 2, 2), P(2, 2, 2));
    EXPECT_FALSE(x.isParallelTo(dot));
    EXPECT_FALSE(dot.isParallelTo(x));
    EXPECT_FALSE(x.isPerpendicularTo(dot));
    P pt(4, 4, 4);
    // Without a direction there is no carrier to meet, so the call returns false and leaves the
    // point alone, although the dot is a valid pair of points.
    EXPECT_FALSE(x.intersectWith(dot, pt));
    EXPECT_EQ(pt, P(4, 4, 4));
}

TEST(LinearRelations, OverlapOfCollinearEntities)
{
    // c0 and c1 follow the direction of a, not of b. With a running from 4 to 0 and b covering -2
    // to 1, the common part is expected from 1 to 0.
    struct Case {
        const char* name;
        P a0, a1, b0, b1;
        bool result;
        P c0, c1;
    };
    // Touching in a single point is no overlap: a common part must have length. The P() entries of
    // the false cases are placeholders that are not compared.
    const Case cases[] = {
        {"partial", P(0, 0, 0), P(4, 0, 0), P(2, 0, 0), P(6, 0, 0), true, P(2, 0, 0), P(4, 0, 0)},
        {"partial, other reversed", P(0, 0, 0), P(4, 0, 0), P(6, 0, 0), P(2, 0, 0), true,
         P(2, 0, 0), P(4, 0, 0)},
        {"partial from the other side", P(4, 0, 0), P(0, 0, 0), P(-2, 0, 0), P(1, 0, 0), true,
         P(1, 0, 0), P(0, 0, 0)},
        {"other inside", P(0, 0, 0), P(4, 0, 0), P(3, 0, 0), P(1, 0, 0), true, P(1, 0, 0),
         P(3, 0, 0)},
        {"this inside", P(1, 0, 0), P(2, 0, 0), P(0, 0, 0), P(4, 0, 0), true, P(1, 0, 0),
         P(2, 0, 0)},
        {"equal", P(0, 0, 0), P(1, 0, 0), P(0, 0, 0), P(1, 0, 0), true, P(0, 0, 0), P(1, 0, 0)},
        {"touching end to end", P(0, 0, 0), P(1, 0, 0), P(1, 0, 0), P(2, 0, 0), false, P(), P()},
        {"apart", P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), false, P(), P()},
        {"parallel, not collinear", P(0, 0, 0), P(4, 0, 0), P(1, 1, 0), P(3, 1, 0), false, P(),
         P()},
        {"crossing", P(0, 0, 0), P(4, 0, 0), P(2, -1, 0), P(2, 1, 0), false, P(), P()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGeoLineSeg3d a(c.a0, c.a1), b(c.b0, c.b1);
        // These marker points show that a false result leaves the output segment as it was.
        CGeoLineSeg3d common(P(-9, -9, -9), P(-8, -8, -8));
        EXPECT_EQ(a.overlap(b, common), c.result);
        if (c.result) {
            expectPoint(common.startPoint(), c.c0);
            expectPoint(common.endPoint(), c.c1);
        } else {
            EXPECT_EQ(common.startPoint(), P(-9, -9, -9));
        }
    }
    // The output keeps its kind: a ray receives the common part and its vector.
    CGeoRay3d out;
    ASSERT_TRUE(
        CGeoLineSeg3d(P(0, 0, 0), P(4, 0, 0)).overlap(CGeoLineSeg3d(P(2, 0, 0), P(6, 0, 0)), out));
    // The common part runs from 2 to 4, so the vector must be (2,0,0) and not one kept from the
    // ray's earlier state.
    EXPECT_EQ(out.vector(), CGeoVector3d(2, 0, 0));
}
