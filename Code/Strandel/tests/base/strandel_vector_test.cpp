// Points and vectors: tolerant equality, order, normalisation, angles,
// rotations, projections and decimal rounding.
#include "CGeoMatrix3d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

using namespace Vask;

namespace {

// Builds a local tolerance object, so a table row can vary the point tolerance without changing
// the global gTol seen by other tests.
CGeoTol pointTol(double t)
{
    CGeoTol tol;
    tol.setEqualPoint(t);
    return tol;
}
} // namespace

TEST(StrandelPointEquality, TolerantEqualityTable)
{
    struct Case {
        CGeoPoint3d a, b;
        double tol;
        bool equal;
    };
    // With a strict "smaller than" test alone, identical points would be unequal at tolerance 0,
    // as 0 < 0 is false; the last zero-tolerance row pins that case. The 1e-300 row also matters
    // because that difference squared underflows to 0.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3 + 5e-11}, 1e-10, true},
        {{1, 2, 3}, {1, 2, 3 + 2e-10}, 1e-10, false},
        // Exactly the tolerance apart is not equal (strictly smaller wins).
        {{0, 0, 0}, {0.5, 0, 0}, 0.5, false},
        // Zero tolerance compares exactly: 1e-300 apart is unequal.
        {{0, 0, 0}, {1e-300, 0, 0}, 0.0, false},
        {{1e-300, 0, 0}, {1e-300, 0, 0}, 0.0, true},
        // The distance, not each coordinate, is compared.
        {{0, 0, 0}, {0.6e-10, 0.6e-10, 0.6e-10}, 1e-10, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isEqualTo(c.b, pointTol(c.tol)), c.equal)
            << "(" << c.b.x << "," << c.b.y << "," << c.b.z << ") tol " << c.tol;
        // The 2D check drops y and so applies just where y agrees. In the last row y differs:
        // without it the distance would be 0.85e-10, inside the tolerance, while the 3D distance
        // is 1.04e-10, outside it.
        const CGeoPoint2d a2(c.a.x, c.a.z), b2(c.b.x, c.b.z);
        if (c.a.y == c.b.y) {
            EXPECT_EQ(a2.isEqualTo(b2, pointTol(c.tol)), c.equal);
        }
    }
    EXPECT_TRUE(CGeoPoint3d(1, 2, 3) == CGeoPoint3d(1, 2, 3 + 5e-11));
    EXPECT_TRUE(CGeoPoint3d(1, 2, 3) != CGeoPoint3d(1, 2, 3 + 2e-10));

    // Vectors compare with the vector tolerance (1e-12 by default).
    EXPECT_TRUE(CGeoVector3d(1, 0, 0) == CGeoVector3d(1 + 5e-13, 0, 0));
    // 5e-11 would pass the point tolerance of 1e-10, so this shows that vectors do not use that
    // one.
    EXPECT_FALSE(CGeoVector3d(1, 0, 0) == CGeoVector3d(1 + 5e-11, 0, 0));
}

TEST(StrandelPointEquality, DominanceAndTolerantLexicographicTests)
{
    EXPECT_TRUE(CGeoPoint3d(0, 0, 0) < CGeoPoint3d(1, 1, 1));
    // "<" asks for every coordinate to be smaller. Here y ties, so neither point is less than the
    // other, and a false "<" must not be read as ">=".
    EXPECT_FALSE(CGeoPoint3d(0, 0, 0) < CGeoPoint3d(1, 0, 2));
    EXPECT_FALSE(CGeoPoint3d(1, 0, 2) < CGeoPoint3d(0, 0, 0));
    EXPECT_TRUE(CGeoPoint3d(0, 0, 0) <= CGeoPoint3d(0, 1, 2));
    EXPECT_TRUE(CGeoPoint3d(2, 2, 2) > CGeoPoint3d(1, 1, 1));
    EXPECT_TRUE(CGeoPoint3d(1, 1, 1) >= CGeoPoint3d(1, 1, 1));

    // x within tolerance: y decides.
    EXPECT_FALSE(CGeoPoint3d(1, 5, 0).less(CGeoPoint3d(1 + 1e-11, 2, 0)));
    // The x values differ by 1e-11, which counts as a tie, so y = 5 against y = 2 makes the first
    // point greater although its x is smaller.
    EXPECT_TRUE(CGeoPoint3d(1, 5, 0).greater(CGeoPoint3d(1 + 1e-11, 2, 0)));
    EXPECT_TRUE(CGeoPoint2d(0, 0) < CGeoPoint2d(1, 1));
    EXPECT_FALSE(CGeoPoint2d(0, 0) < CGeoPoint2d(5e-11, 5e-11)); // equal within gTol

    // The tolerant order is not transitive: c < b < a and a < c.  The exact
    // lexicographic order the kernel sorts with is.
    const CGeoPoint3d a(0, 1, 0), b(0.6e-10, 0, 0), c(1.2e-10, -1, 0);
    // Neighbours lie 0.6e-10 apart in x, a tie, so y decides: 0 < 1 and -1 < 0. Between a and c
    // the gap is 1.2e-10, so x decides the other way. Such a cycle breaks the strict weak ordering
    // that std::sort requires.
    EXPECT_TRUE(b.less(a));
    EXPECT_TRUE(c.less(b));
    EXPECT_TRUE(a.less(c));
    // Without a tolerance x alone settles the order: 0 < 0.6e-10 < 1.2e-10, hence a, b, c with no
    // cycle.
    EXPECT_TRUE(CGeoPoint3d::lexicographicLess(a, b));
    EXPECT_TRUE(CGeoPoint3d::lexicographicLess(b, c));
    EXPECT_TRUE(CGeoPoint3d::lexicographicLess(a, c));
}

TEST(StrandelVectorBasics, NormalisePerpendicularAndLargestElement)
{
    struct NormCase {
        CGeoVector3d in, out;
    };
    // A length below 1e-10 becomes the zero vector instead of a blown-up direction. The (3, 4, 0)
    // row is compared exactly, which suits dividing by the length: 3 / 5 is 0.6, while 3 * 0.2
    // would give 0.6000000000000001.
    const NormCase norms[] = {
        {{0, 0, 5e-11}, {0, 0, 0}},
        {{0, 0, 1 + 5e-11}, {0, 0, 1 + 5e-11}}, // unit within tolerance: kept
        {{3, 4, 0}, {0.6, 0.8, 0}},
    };
    for (const NormCase& c : norms) {
        CGeoVector3d v = c.in;
        v.normalize();
        EXPECT_EQ(v.x, c.out.x);
        EXPECT_EQ(v.y, c.out.y);
        EXPECT_EQ(v.z, c.out.z);
    }
    // The 2D normal divides even nearly-unit vectors.
    const CGeoVector2d n2 = CGeoVector2d(0, 1 + 5e-11).normal();
    EXPECT_EQ(n2.y, 1.0);
    // In contrast to normal(), normalize() leaves this vector alone, its length being within
    // tolerance of 1; the two are not interchangeable to the last bit.
    CGeoVector2d k2(0, 1 + 5e-11);
    k2.normalize();
    EXPECT_EQ(k2.y, 1 + 5e-11);

    struct PerpCase {
        CGeoVector3d in, out;
    };
    // For inputs near the Z axis the expected values are the unit vector of Y x v = (z, 0, -x), so
    // (0, 0, -2) gives (-1, 0, 0). The X axis row matches Z x v = (-y, x, 0) instead, since X is
    // far from Z.
    const PerpCase perps[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, -2}, {-1, 0, 0}},
        {{0.01, 0.01, 1}, {1 / std::sqrt(1 + 1e-4), 0, -0.01 / std::sqrt(1 + 1e-4)}},
    };
    for (const PerpCase& c : perps) {
        const CGeoVector3d p = c.in.perpVector();
        EXPECT_NEAR(p.x, c.out.x, 1e-15);
        EXPECT_NEAR(p.y, c.out.y, 1e-15);
        EXPECT_NEAR(p.z, c.out.z, 1e-15);
        EXPECT_NEAR(p.dotProduct(c.in), 0.0, 1e-15);
    }
    // Magnitude counts, not sign: -3 gives index 0. A tie for the largest answers the last index,
    // so (1, -1, 0.5) gives 2 and the 2D (1, -1) gives 1.
    EXPECT_EQ(CGeoVector3d(1, -1, 0.5).largestElement(), 2);
    EXPECT_EQ(CGeoVector3d(-3, 1, 2).largestElement(), 0);
    EXPECT_EQ(CGeoVector3d(0, 2, -1).largestElement(), 1);
    EXPECT_EQ(CGeoVector2d(1, -1).largestElement(), 1);
    // kIdentity is the identity of vector addition, the zero vector, not a unit vector.
    EXPECT_EQ(CGeoVector3d::kIdentity.length(), 0.0);
}

TEST(StrandelVectorBasics, AnglesParallelismAndCrossProduct)
{
    EXPECT_EQ(CGeoVector3d(1, 0, 0).angleTo(CGeoVector3d(-1, 0, 0)), M_PI);
    EXPECT_EQ(CGeoVector3d(0, 0, 0).angleTo(CGeoVector3d(1, 2, 3)), 0.0);
    EXPECT_NEAR(CGeoVector3d(1, 0, 0).angleTo(CGeoVector3d(1, 1, 0)), M_PI / 4, 1e-15);

    // The same angles in 2D and 3D (z = 0): a vector shorter than the point
    // tolerance, or of length exactly 0 under a zero tolerance, gives 0.
    struct AngleCase {
        CGeoVector2d a, b;
        double tol;
        double angle;
    };
    // Angles are unsigned: from (2, 0) to (0, -3) is a quarter turn, not three. The short vector
    // (5e-11, 0) gives 0 under 1e-10 but its true angle, pi, under a zero tolerance.
    const AngleCase angles[] = {
        {{1, 0}, {-1, 0}, 1e-10, M_PI},   {{2, 0}, {0, -3}, 1e-10, M_PI / 2},
        {{0, 0}, {1, 2}, 1e-10, 0.0},     {{5e-11, 0}, {-1, 0}, 1e-10, 0.0},
        {{0, 0}, {1, 2}, 0.0, 0.0},       {{1, 2}, {0, 0}, 0.0, 0.0},
        {{5e-11, 0}, {-1, 0}, 0.0, M_PI},
    };
    for (const AngleCase& c : angles) {
        const double in2d = c.a.angleTo(c.b, pointTol(c.tol));
        const double in3d =
            CGeoVector3d(c.a.x, c.a.y, 0).angleTo(CGeoVector3d(c.b.x, c.b.y, 0), pointTol(c.tol));
        EXPECT_NEAR(in2d, c.angle, 1e-15) << c.a.x << "," << c.a.y << " tol " << c.tol;
        EXPECT_NEAR(in3d, c.angle, 1e-15) << c.a.x << "," << c.a.y << " tol " << c.tol;
    }
    EXPECT_TRUE(CGeoVector3d(1, 0, 0).isParallelTo(CGeoVector3d(-3, 0, 0)));
    EXPECT_FALSE(CGeoVector3d(1, 0, 0).isParallelTo(CGeoVector3d(1, 1e-5, 0)));
    // The zero vector has no direction and is parallel to nothing.
    EXPECT_FALSE(CGeoVector3d(0, 0, 0).isParallelTo(CGeoVector3d(1, 0, 0)));
    // The sign of the dot product decides, not closeness of direction: (1, 10, 0) is some 84
    // degrees away, yet the product is 1. With (-1, 10, 0) it is -1.
    EXPECT_TRUE(CGeoVector3d(1, 0, 0).isCodirectionalTo(CGeoVector3d(1, 10, 0)));
    EXPECT_FALSE(CGeoVector3d(1, 0, 0).isCodirectionalTo(CGeoVector3d(-1, 10, 0)));
    EXPECT_TRUE(CGeoVector3d(1, 0, 0).isPerpendicularTo(CGeoVector3d(0, 0, 7)));

    // Equality cannot tell -0.0 from 0.0, hence the sign bit tests. Writing the y component as a
    // negated difference would turn 0 into -0.0.
    const CGeoVector3d self = CGeoVector3d(1, 0, 0).crossProduct(CGeoVector3d(1, 0, 0));
    EXPECT_FALSE(std::signbit(self.x));
    EXPECT_FALSE(std::signbit(self.y));
    EXPECT_FALSE(std::signbit(self.z));
    const CGeoVector3d z = CGeoVector3d(1, 0, 0) ^ CGeoVector3d(0, 1, 0);
    EXPECT_EQ(z.z, 1.0);

    double first = -1, second = -1;
    // A vertical vector has no azimuth; both +Z and -Z are expected to answer the fixed pair pi /
    // 2 and 0.
    CGeoVector3d(0, 0, 1).getAngles(first, second);
    EXPECT_EQ(first, M_PI / 2);
    EXPECT_EQ(second, 0.0);
    // The downward (1, 0, -1) gets the azimuth of its opposite (-1, 0, 1): -X lies three quarters
    // of a turn clockwise from +Y.
    CGeoVector3d(1, 0, -1).getAngles(first, second);
    EXPECT_NEAR(first, M_PI / 4, 1e-15);
    EXPECT_NEAR(second, 3 * M_PI / 2, 1e-15);
    CGeoVector3d(-2, 0, 0).getAngles(first, second); // azimuth clockwise from +Y
    EXPECT_EQ(first, M_PI / 2);
    EXPECT_EQ(second, 3 * M_PI / 2);
    CGeoVector3d(0, 0, -1).getAngles(first, second);
    EXPECT_EQ(first, M_PI / 2);
    EXPECT_EQ(second, 0.0);
}

TEST(StrandelVectorBasics, RotationsAndCollinearity)
{
    // The axis gives a direction only, so lengths 1 and 2 must turn the vector by the same angle.
    for (const CGeoVector3d& axis : {CGeoVector3d(0, 0, 1), CGeoVector3d(0, 0, 2)}) {
        CGeoVector3d v(1, 0, 0);
        v.rotateBy(M_PI / 2, axis);
        EXPECT_NEAR(v.x, 0.0, 1e-15);
        EXPECT_NEAR(v.y, 1.0, 1e-15);
        EXPECT_NEAR(v.z, 0.0, 1e-15);
    }
    CGeoVector3d zero(1, 2, 3);
    // A zero axis defines no rotation and leaves the vector as it was.
    zero.rotateBy(1.0, CGeoVector3d());
    EXPECT_EQ(zero.x, 1.0);
    EXPECT_EQ(zero.z, 3.0);
    CGeoPoint3d p(1, 0, 0);
    p.rotateBy(M_PI / 2, CGeoVector3d(0, 0, 1), CGeoPoint3d(0, 0, 0));
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 1.0, 1e-15);

    // Opposite vectors have no unique turning axis. The expected matrix has -1 on all three
    // leading diagonal entries, which no rotation has, so handedness flips here.
    const CGeoMatrix3d flip = CGeoVector3d(1, 0, 0).rotateTo(CGeoVector3d(-1, 0, 0));
    EXPECT_EQ(flip(0, 0), -1.0);
    EXPECT_EQ(flip(1, 1), -1.0);
    EXPECT_EQ(flip(2, 2), -1.0);
    EXPECT_EQ(flip(3, 3), 1.0);
    const CGeoVector3d from(1, 2, -1), to(-2, 0.5, 3);
    CGeoVector3d turned = from;
    turned.transformBy(from.rotateTo(to));
    EXPECT_NEAR(turned.length(), from.length(), 1e-14);
    EXPECT_TRUE(turned.isCodirectionalTo(to));
    // isCodirectionalTo accepts anything within a quarter turn, so the product of the unit vectors
    // is what proves the direction.
    EXPECT_NEAR(turned.normal().dotProduct(to.normal()), 1.0, 1e-14);

    EXPECT_TRUE(CGeoPoint3d(0, 0, 0).isConllinear(CGeoPoint3d(1, 0, 0), CGeoPoint3d(2, 1e-13, 0)));
    EXPECT_FALSE(CGeoPoint3d(0, 0, 0).isConllinear(CGeoPoint3d(1, 0, 0), CGeoPoint3d(2, 1e-9, 0)));
    // Two coincident points are collinear with whatever third point is given.
    EXPECT_TRUE(CGeoPoint3d(5, 1, 2).isConllinear(CGeoPoint3d(5, 1, 2), CGeoPoint3d(-3, 8, 0)));
    EXPECT_TRUE(CGeoPoint2d(0, 0).isConllinear(CGeoPoint2d(1, 1), CGeoPoint2d(1e6, 1e6)));
    EXPECT_FALSE(CGeoPoint2d(0, 0).isConllinear(CGeoPoint2d(1, 0), CGeoPoint2d(0, 1)));
}

TEST(StrandelVectorBasics, ProjectionsMirrorsAndDecomposition)
{
    const CGeoVector3d v(3, 4, 5);
    const CGeoVector3d n(0, 0, 2);
    // The normal's length must cancel: v.n = 10 and n.n = 4, so 2.5 n = (0, 0, 5) is taken off v.
    const CGeoVector3d flat = v.orthoProject(n);
    EXPECT_EQ(flat.x, 3.0);
    EXPECT_EQ(flat.y, 4.0);
    EXPECT_EQ(flat.z, 0.0);
    // Along d = (1, 0, 1) onto the plane z = 0: v - 5 d.
    const CGeoVector3d along = v.project(n, CGeoVector3d(1, 0, 1));
    EXPECT_EQ(along.x, -2.0);
    EXPECT_EQ(along.z, 0.0);
    // A zero normal gives the zero vector rather than a division by zero.
    EXPECT_EQ(v.project(CGeoVector3d(), CGeoVector3d(1, 0, 1)).length(), 0.0);

    CGeoVector3d m = v;
    m.mirror(CGeoVector3d(0, 0, 1));
    EXPECT_EQ(m.z, -5.0);
    EXPECT_EQ(m.x, 3.0);

    CGeoVector3d a, c;
    // Failure also sets both outputs to zero, so a caller does not see stale parts. On success a
    // is the part along the direction and c the rest: (0, 4, 0) and (3, 0, 5).
    EXPECT_FALSE(v.decomposite(CGeoVector3d(), a, c));
    EXPECT_EQ(a.length(), 0.0);
    EXPECT_EQ(c.length(), 0.0);
    EXPECT_TRUE(v.decomposite(CGeoVector3d(0, 2, 0), a, c));
    EXPECT_EQ(a.y, 4.0);
    EXPECT_EQ(c.y, 0.0);
    EXPECT_EQ(c.x, 3.0);

    // Reflection of a point in the line through p1 and p2.
    CGeoPoint3d q(1, 1, 0);
    q.mirror(CGeoPoint3d(0, 0, 0), CGeoPoint3d(2, 0, 0));
    EXPECT_NEAR(q.x, 1.0, 1e-15);
    EXPECT_NEAR(q.y, -1.0, 1e-15);
    CGeoPoint3d s(2, 2, 2);
    // Scaling is about the base point: x goes from 2 to 1, while z already equals the base's 2 and
    // stays.
    s.scaleBy(0.5, CGeoPoint3d(0, 0, 2));
    EXPECT_EQ(s.x, 1.0);
    EXPECT_EQ(s.z, 2.0);

    // Vectors take no translation.
    CGeoVector3d w(1, 2, 3);
    w.transformBy(CGeoMatrix3d::translation(CGeoVector3d(10, 20, 30)));
    EXPECT_EQ(w.x, 1.0);
    EXPECT_EQ(w.y, 2.0);
    EXPECT_EQ(w.z, 3.0);

    CGeoVertex3d vert(CGeoPoint3d(1, 2, 3), 7);
    // Assigning a plain point resets the index from 7 to -1, so the old index cannot outlive the
    // coordinates it belonged to.
    vert = CGeoPoint3d(4, 5, 6);
    EXPECT_EQ(vert.index, -1);
    EXPECT_EQ(vert.x, 4.0);
}

TEST(StrandelPointPrecision, DecimalCutAndRoundingInAnyLocale)
{
    // A locale with a decimal comma must not change the text round trip.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string saved = previous ? previous : "C";
    // Where this locale is not installed the call returns null and leaves the locale unchanged;
    // the loop then stops after one pass.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        const CGeoPoint3d p;
        // The first argument sets how many decimals survive. 123.456 cuts 0.30000000000000004 to
        // 0.3, while the whole number 100 returns it untouched.
        EXPECT_EQ(p.precision(123.456, 0.1 + 0.2), 0.3);
        EXPECT_EQ(p.precision(100, 0.30000000000000004), 0.30000000000000004);
        EXPECT_EQ(p.precision(1.5, 2.25), 2.25);
        // 12.5 leaves 13 decimals: 0.1 + 0.2 is cut to 0.3.
        EXPECT_EQ(p.precision(12.5, 0.1 + 0.2), 0.3);
        // A value whose cut would move it by more than 1e-10 is kept.
        EXPECT_EQ(p.precision(123456789012.5, 0.123456789), 0.123456789);

        CGeoPoint3d r(1e-11, 2.0, 0.1 + 0.2);
        r.precisionFormatting();
        EXPECT_EQ(r.x, 0.0);
        EXPECT_EQ(r.y, 2.0);
        EXPECT_EQ(r.z, 0.3);
        // These fractions are exact in binary and must survive unchanged; 1e20 exceeds the 64-bit
        // integer range, so rounding through an integer would spoil it.
        CGeoPoint3d big(-1234567.25, 98765432.125, 1e20);
        big.precisionFormatting();
        EXPECT_EQ(big.x, -1234567.25);
        EXPECT_EQ(big.y, 98765432.125);
        EXPECT_EQ(big.z, 1e20);
        if (!german)
            break;
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    // The locale belongs to the whole process, so it is put back before other tests run.
    std::setlocale(LC_ALL, saved.c_str());
}
