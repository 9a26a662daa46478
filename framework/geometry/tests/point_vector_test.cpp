// Points and vectors: the tolerance tests, products with matrices, rotations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "QnGeLine.h"
#include "QnGeMatrix.h"
#include "QnGePlane.h"
#include "QnGePoint.h"
#include "QnGeSlotPool.h"
#include "QnGeVector.h"
#include "test_support.h"

using PointTest = GeContextTest;
using VectorTest = GeContextTest;

// Copy construction and assignment treat w differently, and later tests rely on it: a point built
// from another one starts with w 1, while operator= carries the source's w over. The source gets w
// 7 so that a copied w cannot be mistaken for a default one.
TEST_F(PointTest, EveryConstructorSetsWToOne)
{
    QnGePoint src(1, 2, 3);
    src[3] = 7.0; // w through the index operator
    const double arr[3] = {4, 5, 6};
    const QnGePoint pts[] = {QnGePoint(), QnGePoint(1, 2, 3), QnGePoint(arr), QnGePoint(src)};
    for (const QnGePoint& p : pts)
        EXPECT_EQ(p.w, 1.0);
    // The copy takes the coordinates even though it drops w.
    EXPECT_EQ(QnGePoint(src).x, 1.0);

    // Assignment copies w; new points from arithmetic have w 1; in place keeps it.
    QnGePoint a;
    // This has to be a separate assignment. Writing QnGePoint a = src would run the copy
    // constructor and leave w at 1.
    a = src;
    EXPECT_EQ(a.w, 7.0);
    EXPECT_EQ((src + QnGeVector(1, 1, 1)).w, 1.0);
    EXPECT_EQ((-src).w, 1.0);
    // Starting from x = 1, adding 1 and doubling gives x = 4. The doubling does not reach w, which
    // stays 7.
    a += QnGeVector(1, 0, 0);
    a *= 2.0;
    EXPECT_EQ(a.w, 7.0);
    EXPECT_EQ(a.x, 4.0);
    // The conversion to double* exposes x, y, z and w as one array, so index 3 is w. The batch and
    // matrix code can only walk points as doubles while this layout holds.
    EXPECT_EQ(static_cast<double*>(a)[3], 7.0);
    // Pins the layout to four packed doubles for a point and three for a vector. A virtual
    // function or an extra member would change these sizes.
    EXPECT_EQ(sizeof(QnGePoint), 4 * sizeof(double));
    EXPECT_EQ(sizeof(QnGeVector), 3 * sizeof(double));
}

TEST_F(PointTest, EqualityIsStrictAtTheEqualPointDistance)
{
    struct Case {
        QnGePoint q;
        bool equal;
    };
    // Equality measures the distance between the points, not each axis alone. In the last case the
    // distance is sqrt(3) * 6e-11, about 1.04e-10, which is over the 1e-10 limit although each
    // coordinate difference is under it.
    const Case cases[] = {
        {QnGePoint(5e-11, 0, 0), true},
        {QnGePoint(1e-10, 0, 0), false}, // exactly the tolerance: not equal
        {QnGePoint(0, 0, 9.99e-11), true},
        {QnGePoint(6e-11, 6e-11, 6e-11), false}, // each axis below, the distance above
    };
    const QnGePoint o(0, 0, 0);
    // isEqualTo without a tolerance, == and != must agree on each case, the one exactly on the
    // limit included.
    for (const Case& c : cases) {
        const bool expected = c.equal;
        EXPECT_EQ(o.isEqualTo(c.q), expected);
        EXPECT_EQ(o == c.q, expected);
        EXPECT_EQ(o != c.q, !expected);
    }
    EXPECT_TRUE(o == cases[0].q);
    EXPECT_FALSE(o == cases[1].q);

    // A looser global tolerance widens ==; an explicit one is used as given.
    QnGeContext::gTol.setEqualPoint(1e-3);
    // The points are 5e-4 apart, far over the default 1e-10 but under the 1e-3 just set, so the
    // global tolerance must be read at the time of the call.
    EXPECT_TRUE(o == QnGePoint(5e-4, 0, 0));
    // A default-constructed tolerance does not pick up the changed global value, so the same pair
    // that == has just accepted is unequal here.
    QnGeTol tight;
    EXPECT_FALSE(o.isEqualTo(QnGePoint(5e-4, 0, 0), tight));

    // Similar compares each coordinate with the squared tolerance.
    QnGeContext::gTol = QnGeTol();
    // With the tolerance back at 1e-10 the limit per coordinate is 1e-20: 1e-15 is over it and
    // 1e-21 is under it. Similar is therefore much stricter than ==, which would accept 1e-15.
    EXPECT_FALSE(o.Similar(QnGePoint(1e-15, 0, 0)));
    EXPECT_TRUE(o.Similar(QnGePoint(1e-21, 0, 0)));
    // HitTest also refuses an offset of 1e-15 that == would accept, so the two cannot be swapped
    // for each other.
    EXPECT_FALSE(o.HitTest(QnGePoint(1e-15, 0, 0)));

    // The tested point is the midpoint of the two arguments. Between them x falls while y rises,
    // so neither argument is the lower corner and the order of the ends must not matter. In the
    // next check an offset of 0.1 in z, where both ends are 1, is enough to fail.
    EXPECT_TRUE(QnGePoint(1, 1, 1).Contain(QnGePoint(2, 0, 1), QnGePoint(0, 2, 1)));
    EXPECT_FALSE(QnGePoint(1, 1, 1.1).Contain(QnGePoint(2, 0, 1), QnGePoint(0, 2, 1)));
}

// GetParam() is the matrix form, so each check runs under the column and the row form. The
// expected values are the same for both: only the way the matrix is stored may change, never where
// a point ends up.
TEST_P(GeFormTest, PointProductsFollowTheForm)
{
    // A translation by (1, 2, 3), stored in the current form.
    QnGeMatrix t;
    t.setTranslation(QnGeVector(1, 2, 3));
    QnGePoint p(1, 1, 1);
    p.transformBy(t);
    EXPECT_VEC3_NEAR(p, 2, 3, 4, 0);

    // A general affine map against Eigen in both forms.
    Eigen::Matrix4d a = Eigen::Matrix4d::Identity();
    // Rotation times 1.5 about an oblique axis fills all nine elements with different values, so a
    // transposed read gives a visibly wrong point. A pure translation, as tested above, would not
    // show that.
    a.block<3, 3>(0, 0) =
        Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix() * 1.5;
    a.block<3, 1>(0, 3) = Eigen::Vector3d(-4, 5, 0.5);
    // The Eigen matrix a stays in the column convention and supplies the expected values. Only m,
    // the stored copy, depends on the form.
    const QnGeMatrix m = storeAffine(a, GetParam());
    const Eigen::Vector3d q(0.3, -2, 7);
    QnGePoint r(q.x(), q.y(), q.z());
    r.transformBy(m);
    EXPECT_EIGEN_NEAR(ev(r), applyAffine(a, q), 1e-12);
    // getTransformOf returns the result and transformBy changes the object in place. Both must
    // land on the same point.
    EXPECT_EIGEN_NEAR(ev(QnGePoint(q.x(), q.y(), q.z()).getTransformOf(m)), applyAffine(a, q),
                      1e-12);

    // Vectors ignore the translation unless asked.
    QnGeVector v(q.x(), q.y(), q.z());
    // transformBy overwrites its object, so it works on a copy. v is needed unchanged for
    // getTransformOf further down.
    QnGeVector v2 = v;
    v2.transformBy(m);
    // Only the 3x3 block enters here, without the column (-4, 5, 0.5).
    EXPECT_EIGEN_NEAR(ev(v2), Eigen::Vector3d(a.block<3, 3>(0, 0) * q), 1e-12);
    // For a vector getTransformOf does add the translation, unlike transformBy on the line before.
    // With points the two calls agree, so replacing one by the other is harmless there and changes
    // the result here.
    EXPECT_EIGEN_NEAR(ev(v.getTransformOf(m)), applyAffine(a, q), 1e-12);
    QnGeVector tv(1, 1, 1);
    tv.transformBy(t);
    EXPECT_VEC3_NEAR(tv, 1, 1, 1, 0);
}

// Shows which products use the stored w and which put 1 in its place. A point whose w has been
// changed gives different answers depending on the call.
TEST_F(PointTest, HomogeneousCoordinateOnlyEntersTheExplicitProducts)
{
    // The form is fixed because t * p is the column product and needs the translation stored where
    // that form keeps it.
    QnGeContext::gMatrixForm = kMatrixFormColumn;
    QnGeMatrix t;
    t.setTranslation(QnGeVector(1, 2, 3));
    QnGePoint p(1, 1, 1);
    // With w = 2 the translation counts twice: 1 + 2 * 1 = 3, 1 + 2 * 2 = 5, 1 + 2 * 3 = 7. With w
    // taken as 1 the result is (2, 3, 4), as transformBy gives below.
    p[3] = 2.0;
    // The free column product reads w: twice the translation.
    EXPECT_VEC3_NEAR(t * p, 3, 5, 7, 0);
    // setToProduct reads w too; transformBy uses w = 1.
    QnGePoint s;
    s.setToProduct(t, p);
    EXPECT_VEC3_NEAR(s, 3, 5, 7, 0);
    QnGePoint u;
    u = p; // assignment keeps w (a copy would start again at 1)
    u.transformBy(t);
    EXPECT_VEC3_NEAR(u, 2, 3, 4, 0);
    EXPECT_EQ(u.w, 2.0); // not written

    // Row product with the perspective divide term: h = 1 / (column 3 . (x,y,z,1)).
    QnGeMatrix rowT;
    // The translation goes into the fourth row by element access, because setTranslation would
    // place it according to the current form, which is still the column form.
    rowT(3, 0) = 1;
    rowT(3, 1) = 2;
    rowT(3, 2) = 3;
    rowT(0, 3) = 1.0; // h = 1 / (x + 1)
    // The divide term scales the translation row only. Column 3 gives 1 * 1 + 1 = 2, so h = 0.5,
    // and the result is 1 + 0.5 * 1 = 1.5, 1 + 0.5 * 2 = 2 and 1 + 0.5 * 3 = 2.5. Dividing the
    // whole sum would give (1, 1.5, 2) instead.
    const QnGePoint r = QnGePoint(1, 1, 1) * rowT;
    EXPECT_VEC3_NEAR(r, 1.5, 2, 2.5, 1e-15);
}

// Guards the order of the floating-point operations, not just their accuracy. Regrouping the sums,
// fusing a multiply with an add or vectorizing in another order can change the last bit, and then
// a row here fails.
TEST_F(PointTest, ProductsPerPointKeepTheirBits)
{
    // Answers of setToProduct (w as given) and transformBy (w = 1) recorded
    // bit for bit, for both matrix forms: a turn with a survey translation
    // (5e5, 3.5e6), a general matrix with a projective row and column, and a
    // third-scaling; points at survey coordinates, small, huge and signed
    // zeros. The batch form must give the same bits as one point per call.
    const double matrices[][16] = {
        {0.6, -0.8, 0.0, 523456.125, 0.8, 0.6, 0.0, 3512345.75, 0.0, 0.0, 1.0, 87.5, 523456.125,
         3512345.75, 87.5, 1.0},
        {1.5, 0.25, -0.125, 0.001, -0.3, 2.0, 0.7, -0.002, 0.11, -0.9, 1.25, 0.0005, 100.0, -250.5,
         3.25, 1.5},
        {1.0 / 3, 0, 0, 1e-9, 0, 1.0 / 3, 0, -1e-9, 0, 0, 1.0 / 3, 0.1, 1e-9, -1e-9, 0.1, 1.0},
    };
    // The fourth number is w. Points with w = 1 must give the same bits from both products. The
    // others separate them: for the point with w = 0.5 setToProduct adds half the translation and
    // transformBy the full one.
    const double points[][4] = {
        {500000.123, 3500000.456, 101.7, 1.0},
        {-10000.5, 20000.25, -3000.125, 1.0},
        {0.1, 0.2, 0.3, 0.5},
        {0.0, -0.0, 0.0, 0.0},
        {1e300, -1e-300, 7.0, 1.0},
        {523456.125, 3512345.75, 87.5, 2.0},
        {-0.0, -0.0, -0.0, -0.0},
        // Terms that cancel: any other order of the sums rounds otherwise.
        {1e16, 3.0, -1e16, 1.0},
        {3.0, 1e16, 0.7, -1e16},
        {-8.0, 1e16 / 0.7, -8e15, 1.0},
    };
    // One recorded answer: matrix and point are indexes into the two tables above, and form is
    // cast to QnMatrixForm. product belongs to setToProduct and the batch call, transformed to
    // transformBy.
    struct Row {
        int form, matrix, point;
        double product[3];
        double transformed[3];
    };
    // The form decides which elements of the same memory are read. For matrix 0 and point 1, form
    // 0 takes x from elements 0 to 3: -6000.3 - 16000.2 + 523456.125 = 501455.625. Form 1 takes it
    // from elements 0, 4, 8 and 12, where the 0.8 is positive: -6000.3 + 16000.2 + 523456.125 =
    // 533456.025.
    const Row rows[] = {
        {0,
         0,
         0,
         {-0x1.e28e02a7ef9dcp+20, 0x1.6ef6e87ced916p+22, 0x1.7a66666666666p+7},
         {-0x1.e28e02a7ef9dcp+20, 0x1.6ef6e87ced916p+22, 0x1.7a66666666666p+7}},
        {0,
         0,
         1,
         {0x1.e9b3e8p+18, 0x1.ad3dccp+21, -0x1.6c14p+11},
         {0x1.e9b3e8p+18, 0x1.ad3dccp+21, -0x1.6c14p+11}},
        {0,
         0,
         2,
         {0x1.ff2ffb3333333p+17, 0x1.acc0d13333333p+20, 0x1.6066666666666p+5},
         {0x1.ff3001999999ap+18, 0x1.acc0cf999999ap+21, 0x1.5f33333333333p+6}},
        {0, 0, 3, {0x0p+0, 0x0p+0, 0x0p+0}, {0x1.ff3008p+18, 0x1.acc0cep+21, 0x1.5ep+6}},
        {0,
         0,
         4,
         {0x1.cab7bd666f388p+995, 0x1.31cfd3999f7bp+996, 0x1.7ap+6},
         {0x1.cab7bd666f388p+995, 0x1.31cfd3999f7bp+996, 0x1.7ap+6}},
        {0,
         0,
         5,
         {-0x1.61bbaaccccccep+20, 0x1.23781fb333333p+23, 0x1.068p+8},
         {-0x1.e187acccccccep+20, 0x1.708fd86666666p+22, 0x1.5ep+7}},
        {0, 0, 6, {0x0p+0, -0x0p+0, -0x0p+0}, {0x1.ff3008p+18, 0x1.acc0cep+21, 0x1.5ep+6}},
        {0,
         1,
         0,
         {0x1.8cb9b9645a1cbp+20, 0x1.a21860409d495p+22, -0x1.79caca2bc408dp+21},
         {0x1.8cb9b9645a1cbp+20, 0x1.a21860409d495p+22, -0x1.79caca2bc408dp+21}},
        {0,
         1,
         1,
         {-0x1.2ccd5df3b645ap+13, 0x1.3f891ef9db22dp+15, -0x1.6509be353f7dp+14},
         {-0x1.2ccd5df3b645ap+13, 0x1.3f891ef9db22dp+15, -0x1.6509be353f7dp+14}},
        {0,
         1,
         2,
         {0x1.4dd2f1a9fbe77p-3, 0x1.2872b020c49bap-1, 0x1.a666666666666p-3},
         {0x1.4ed916872b021p-3, 0x1.27ef9db22d0e5p-1, 0x1.a6e978d4fdf3bp-3}},
        {0,
         1,
         3,
         {0x0p+0, 0x0p+0, 0x0p+0},
         {0x1.0624dd2f1a9fcp-10, -0x1.0624dd2f1a9fcp-9, 0x1.0624dd2f1a9fcp-11}},
        {0,
         1,
         4,
         {0x1.1eb2d66005835p+997, -0x1.cab7bd666f388p+994, 0x1.50649bf5c9075p+993},
         {0x1.1eb2d66005835p+997, -0x1.cab7bd666f388p+994, 0x1.50649bf5c9075p+993}},
        {0,
         1,
         5,
         {0x1.9611bb083126fp+20, 0x1.a32c0fa24dd2fp+22, -0x1.7ad5ed0083127p+21},
         {0x1.9611bb0418937p+20, 0x1.a32c0fa45a1cap+22, -0x1.7ad5ed0189375p+21}},
        {0,
         1,
         6,
         {0x0p+0, 0x0p+0, 0x0p+0},
         {0x1.0624dd2f1a9fcp-10, -0x1.0624dd2f1a9fcp-9, 0x1.0624dd2f1a9fcp-11}},
        {0,
         2,
         0,
         {0x1.45855a94d245p+17, 0x1.1cd4ad194237bp+20, 0x1.1p+5},
         {0x1.45855a94d245p+17, 0x1.1cd4ad194237bp+20, 0x1.1p+5}},
        {0,
         2,
         1,
         {-0x1.a0afffffff769p+11, 0x1.a0abffffffbb4p+12, -0x1.f3f8888888888p+9},
         {-0x1.a0afffffff769p+11, 0x1.a0abffffffbb4p+12, -0x1.f3f8888888888p+9}},
        {0,
         2,
         2,
         {0x1.11111155c940bp-5, 0x1.111110eeb4f94p-4, 0x1.3333333333333p-3},
         {0x1.1111119a81705p-5, 0x1.111110cc58e17p-4, 0x1.999999999999ap-3}},
        {0,
         2,
         3,
         {0x0p+0, 0x0p+0, 0x0p+0},
         {0x1.12e0be826d695p-30, -0x1.12e0be826d695p-30, 0x1.999999999999ap-4}},
        {0,
         2,
         4,
         {0x1.fdafb60009cdp+994, -0x1.12e0be826d695p-30, 0x1.3777777777777p+1},
         {0x1.fdafb60009cdp+994, -0x1.12e0be826d695p-30, 0x1.3777777777777p+1}},
        {0,
         2,
         5,
         {0x1.54cab00000045p+17, 0x1.1dd5deaaaaaa1p+20, 0x1.d5dddddddddddp+4},
         {0x1.54cab00000022p+17, 0x1.1dd5deaaaaaa6p+20, 0x1.d444444444444p+4}},
        {0,
         2,
         6,
         {-0x0p+0, 0x0p+0, -0x0p+0},
         {0x1.12e0be826d695p-30, -0x1.12e0be826d695p-30, 0x1.999999999999ap-4}},
        {1,
         0,
         0,
         {0x1.ba51048240b78p+21, 0x1.3e22e7b367a1p+22, 0x1.7a66666666666p+7},
         {0x1.ba51048240b78p+21, 0x1.3e22e7b367a1p+22, 0x1.7a66666666666p+7}},
        {1,
         0,
         1,
         {0x1.047a00ccccccdp+19, 0x1.af31d26666666p+21, -0x1.6c14p+11},
         {0x1.047a00ccccccdp+19, 0x1.af31d26666666p+21, -0x1.6c14p+11}},
        {1,
         0,
         2,
         {0x1.ff302428f5c29p+17, 0x1.acc0cea3d70a4p+20, 0x1.6066666666666p+5},
         {0x1.ff3016147ae14p+18, 0x1.acc0ce51eb852p+21, 0x1.5f33333333333p+6}},
        {1, 0, 3, {0x0p+0, 0x0p+0, 0x0p+0}, {0x1.ff3008p+18, 0x1.acc0cep+21, 0x1.5ep+6}},
        {1,
         0,
         4,
         {0x1.cab7bd666f388p+995, -0x1.31cfd3999f7bp+996, 0x1.7ap+6},
         {0x1.cab7bd666f388p+995, -0x1.31cfd3999f7bp+996, 0x1.7ap+6}},
        {1,
         0,
         5,
         {0x1.fd23743333333p+21, 0x1.09e8ec199999ap+23, 0x1.068p+8},
         {0x1.bd3d733333333p+21, 0x1.3d71713333333p+22, 0x1.5ep+7}},
        {1, 0, 6, {-0x0p+0, 0x0p+0, -0x0p+0}, {0x1.ff3008p+18, 0x1.acc0cep+21, 0x1.5ep+6}},
        {1,
         1,
         0,
         {-0x1.24dc30faacd9fp+18, 0x1.b2dacba6a7ef9p+22, 0x1.2375756e3bcd3p+21},
         {-0x1.24dc30faacd9fp+18, 0x1.b2dacba6a7ef9p+22, 0x1.2375756e3bcd3p+21}},
        {1,
         1,
         1,
         {-0x1.4bbb5ae147ae1p+14, 0x1.381bf9999999ap+15, 0x1.677aa66666666p+13},
         {-0x1.4bbb5ae147ae1p+14, 0x1.381bf9999999ap+15, 0x1.677aa66666666p+13}},
        {1,
         1,
         2,
         {0x1.90fbe76c8b439p+5, -0x1.f46147ae147aep+6, 0x1.1051eb851eb85p+1},
         {0x1.907df3b645a1dp+6, -0x1.f4b0a3d70a3d7p+7, 0x1.e051eb851eb85p+1}},
        {1, 1, 3, {0x0p+0, 0x0p+0, 0x0p+0}, {0x1.9p+6, -0x1.f5p+7, 0x1.ap+1}},
        {1,
         1,
         4,
         {0x1.1eb2d66005835p+997, 0x1.7e43c8800759cp+994, -0x1.7e43c8800759cp+993},
         {0x1.1eb2d66005835p+997, 0x1.7e43c8800759cp+994, -0x1.7e43c8800759cp+993}},
        {1,
         1,
         5,
         {-0x1.06057a6666664p+18, 0x1.b4b47f2p+22, 0x1.24276f1333333p+21},
         {-0x1.061e7a6666664p+18, 0x1.b4b8692p+22, 0x1.2427551333333p+21}},
        {1, 1, 6, {0x0p+0, 0x0p+0, 0x0p+0}, {0x1.9p+6, -0x1.f5p+7, 0x1.ap+1}},
        {1,
         2,
         0,
         {0x1.45855a94d245p+17, 0x1.1cd4ad194237bp+20, 0x1.1p+5},
         {0x1.45855a94d245p+17, 0x1.1cd4ad194237bp+20, 0x1.1p+5}},
        {1,
         2,
         1,
         {-0x1.a0afffffff769p+11, 0x1.a0abffffffbb4p+12, -0x1.f3f8888888888p+9},
         {-0x1.a0afffffff769p+11, 0x1.a0abffffffbb4p+12, -0x1.f3f8888888888p+9}},
        {1,
         2,
         2,
         {0x1.11111155c940bp-5, 0x1.111110eeb4f94p-4, 0x1.3333333333333p-3},
         {0x1.1111119a81705p-5, 0x1.111110cc58e17p-4, 0x1.999999999999ap-3}},
        {1,
         2,
         3,
         {0x0p+0, 0x0p+0, 0x0p+0},
         {0x1.12e0be826d695p-30, -0x1.12e0be826d695p-30, 0x1.999999999999ap-4}},
        {1,
         2,
         4,
         {0x1.fdafb60009cdp+994, -0x1.12e0be826d695p-30, 0x1.3777777777777p+1},
         {0x1.fdafb60009cdp+994, -0x1.12e0be826d695p-30, 0x1.3777777777777p+1}},
        {1,
         2,
         5,
         {0x1.54cab00000045p+17, 0x1.1dd5deaaaaaa1p+20, 0x1.d5dddddddddddp+4},
         {0x1.54cab00000022p+17, 0x1.1dd5deaaaaaa6p+20, 0x1.d444444444444p+4}},
        {1,
         2,
         6,
         {-0x0p+0, 0x0p+0, -0x0p+0},
         {0x1.12e0be826d695p-30, -0x1.12e0be826d695p-30, 0x1.999999999999ap-4}},
        {0,
         0,
         7,
         {0x1.550f7dcaefcbep+52, 0x1.c6bf52669981cp+52, -0x1.1c37937e07fd4p+53},
         {0x1.550f7dcaefcbep+52, 0x1.c6bf52669981cp+52, -0x1.1c37937e07fd4p+53}},
        {0,
         0,
         8,
         {-0x1.1bc43dc6f040fp+72, -0x1.dc02f3a5ce9e4p+74, -0x1.8493fba64efp+59},
         {-0x1.c6bf5262c033ep+52, 0x1.550f7dcdc981cp+52, 0x1.60ccccccccccdp+6}},
        {0,
         1,
         7,
         {0x1.cdda4faccdp+53, -0x1.1c37937e07ffdp+53, -0x1.4401eab384001p+53},
         {0x1.cdda4faccdp+53, -0x1.1c37937e07ffdp+53, -0x1.4401eab384001p+53}},
        {0,
         1,
         8,
         {0x1.1b1489afb4009p+51, 0x1.1c8055f19dp+54, -0x1.ffdfff233cfffp+52},
         {0x1.1c37937e08009p+51, 0x1.1c37937e08p+54, -0x1.ff973cafa7fffp+52}},
        {0,
         2,
         7,
         {0x1.7af4c4a80aaaap+51, 0x1.fffffff768fa1p-1, -0x1.7af4c4a80aaaap+51},
         {0x1.7af4c4a80aaaap+51, 0x1.fffffff768fa1p-1, -0x1.7af4c4a80aaaap+51}},
        {0,
         2,
         8,
         {-0x1.312cfep+23, 0x1.7af4c4bb1d7aap+51, -0x1.c6bf52633fffep+49},
         {0x1.000000044b83p+0, 0x1.7af4c4a80aaaap+51, 0x1.5555555555555p-2}},
        {1,
         0,
         7,
         {0x1.550f7dcaefcc2p+52, -0x1.c6bf525fe67e4p+52, -0x1.1c37937e07fd4p+53},
         {0x1.550f7dcaefcc2p+52, -0x1.c6bf525fe67e4p+52, -0x1.1c37937e07fd4p+53}},
        {1,
         0,
         8,
         {-0x1.1bc404ef05f49p+72, -0x1.dc02f3a5ce9e4p+74, -0x1.8493fba64efp+59},
         {0x1.c6bf5263bfcc2p+52, 0x1.550f7dcdc9818p+52, 0x1.60ccccccccccdp+6}},
        {1,
         1,
         7,
         {0x1.8b0fcf9306032p+53, 0x1.46d9833755f86p+53, -0x1.86cc6acd4affdp+53},
         {0x1.8b0fcf9306032p+53, 0x1.46d9833755f86p+53, -0x1.86cc6acd4affdp+53}},
        {1,
         1,
         8,
         {-0x1.bd6be5f2b6fp+59, 0x1.1854d0f9cee4p+61, -0x1.6a6075a717p+54},
         {-0x1.550f7dca6ff2fp+51, 0x1.1c37937e07fc1p+54, 0x1.8de76816d8004p+52}},
        {1,
         2,
         7,
         {0x1.7af4c4a80aaaap+51, 0x1.fffffff768fa1p-1, -0x1.7af4c4a80aaaap+51},
         {0x1.7af4c4a80aaaap+51, 0x1.fffffff768fa1p-1, -0x1.7af4c4a80aaaap+51}},
        {1,
         2,
         8,
         {-0x1.312cfep+23, 0x1.7af4c4bb1d7aap+51, -0x1.c6bf52633fffep+49},
         {0x1.000000044b83p+0, 0x1.7af4c4a80aaaap+51, 0x1.5555555555555p-2}},
        {0,
         0,
         9,
         {-0x1.44d1cd2212635p+53, 0x1.e73ab3b6d4eefp+52, -0x1.c6bf52633ffa8p+52},
         {-0x1.44d1cd2212635p+53, 0x1.e73ab3b6d4eefp+52, -0x1.c6bf52633ffa8p+52}},
        {0,
         1,
         9,
         {0x1.03db0a81db6dp+52, 0x1.467191ffeedb8p+54, -0x1.44d1cd2252492p+54},
         {0x1.03db0a81db6dp+52, 0x1.467191ffeedb8p+54, -0x1.44d1cd2252492p+54}},
        {0,
         2,
         9,
         {-0x1.555555532f93dp+1, 0x1.0eaed59c99e7ap+52, -0x1.2f2a36ecd5555p+51},
         {-0x1.555555532f93dp+1, 0x1.0eaed59c99e7ap+52, -0x1.2f2a36ecd5555p+51}},
        {1,
         0,
         9,
         {0x1.44d1cd22922f1p+53, 0x1.e73ab3b6d4efbp+52, -0x1.c6bf52633ffa8p+52},
         {0x1.44d1cd22922f1p+53, 0x1.e73ab3b6d4efbp+52, -0x1.c6bf52633ffa8p+52}},
        {1,
         1,
         9,
         {-0x1.25a309502db16p+52, 0x1.fc57b2f46ed77p+54, 0x1.ap+1},
         {-0x1.25a309502db16p+52, 0x1.fc57b2f46ed77p+54, 0x1.ap+1}},
        {1,
         2,
         9,
         {-0x1.555555532f93dp+1, 0x1.0eaed59c99e7ap+52, -0x1.2f2a36ecd5555p+51},
         {-0x1.555555532f93dp+1, 0x1.0eaed59c99e7ap+52, -0x1.2f2a36ecd5555p+51}},
    };
    // Comparing bytes tells -0.0 from 0.0, which == treats as equal. Several recorded products are
    // negative zeros, and their sign is part of the answer.
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Row& r : rows) {
        // The form is global and is read when the product is formed, so it must be set before any
        // of the calls below.
        QnGeContext::gMatrixForm = static_cast<QnMatrixForm>(r.form);
        QnGeMatrix m;
        // The raw copy bypasses the form-dependent setters, so both forms see the same sixteen
        // doubles in memory. For point 3, whose coordinates are all zero, transformBy then returns
        // just the translation: (0.001, -0.002, 0.0005) from matrix 1 under form 0 and (100,
        // -250.5, 3.25) under form 1.
        std::memcpy(static_cast<double*>(m), matrices[r.matrix], sizeof matrices[r.matrix]);
        const double* c = points[r.point];
        QnGePoint q(c[0], c[1], c[2]);
        // The constructor has set w to 1, so the recorded w must be written afterwards.
        q.w = c[3];
        QnGePoint product, batch, transformed;
        // Declared first and then assigned, since copy construction would reset w and the check
        // that transformBy leaves w alone would lose its meaning.
        transformed = q; // w too
        product.setToProduct(m, q);
        QnGePoint::setToProducts(m, &q, &batch, 1);
        transformed.transformBy(m);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "form " << r.form << ", matrix " << r.matrix
                                              << ", point " << r.point << ", coordinate " << k);
            EXPECT_TRUE(sameBits(product[k], r.product[k])) << product[k] << " " << r.product[k];
            EXPECT_TRUE(sameBits(batch[k], r.product[k])) << batch[k] << " " << r.product[k];
            EXPECT_TRUE(sameBits(transformed[k], r.transformed[k]))
                << transformed[k] << " " << r.transformed[k];
        }
        EXPECT_EQ(transformed.w, c[3]); // not written
        // In place: the point read is the point written.
        QnGePoint self;
        self = q; // w too
        // All three coordinates must be read before the first is written. If x were stored early,
        // y and z would be computed from the new x.
        self.setToProduct(m, self);
        EXPECT_TRUE(sameBits(self.x, r.product[0]) && sameBits(self.y, r.product[1]) &&
                    sameBits(self.z, r.product[2]));
    }
}

// Each result can be worked out by hand, so a failure points to the formula rather than to
// rounding.
TEST_F(PointTest, ScalingMirroringProjection)
{
    QnGePoint p(3, 4, 5);
    // Scaling about (1, 1, 1) doubles the offsets (2, 3, 4) to (4, 6, 8), which gives (5, 7, 9).
    // Stretch takes the centre first and the factor second, the reverse of scaleBy, and with 0.5
    // it undoes the step.
    p.scaleBy(2.0, QnGePoint(1, 1, 1));
    EXPECT_VEC3_NEAR(p, 5, 7, 9, 0);
    p.Stretch(QnGePoint(1, 1, 1), 0.5);
    EXPECT_VEC3_NEAR(p, 3, 4, 5, 0);

    QnGePoint m(1, 1, 0);
    // Two points mean a mirror line, here the x axis: the part along the line stays and the part
    // across it changes sign.
    m.Mirror(QnGePoint(0, 0, 0), QnGePoint(1, 0, 0));
    EXPECT_VEC3_NEAR(m, 1, -1, 0, 1e-15);
    // Coincident line points: reflection in their midpoint.
    QnGePoint c(1, 1, 1);
    // With no direction to reflect about, the point goes through (2, 2, 2) to the other side: 2 *
    // 2 - 1 = 3 for each coordinate. The degenerate line must not lead to a division by zero.
    c.Mirror(QnGePoint(2, 2, 2), QnGePoint(2, 2, 2));
    EXPECT_VEC3_NEAR(c, 3, 3, 3, 0);

    // The line runs along (1, 1, 0) from the origin, so the parameter of the foot is (2 + 5) / 2 =
    // 3.5 and z drops out.
    const QnGePoint f =
        QnGePoint(2, 5, 1).projectOnLine(QnGeLine(QnGePoint(0, 0, 0), QnGePoint(1, 1, 0)));
    EXPECT_VEC3_NEAR(f, 3.5, 3.5, 0, 1e-12);

    QnGePoint pm(1, 2, 3);
    // The four coefficients describe the plane z = 0, so only z changes sign.
    pm.mirror(QnGePlane(0, 0, 1, 0));
    EXPECT_VEC3_NEAR(pm, 1, 2, -3, 0);
    // The normal (0, 1, 1) is not of unit length on purpose to the arithmetic below: a projection
    // that forgot to allow for its length would miss the expected points.
    const QnGePlane slanted(QnGePoint(0, 0, 1), QnGeVector(0, 1, 1));
    // Moving along z keeps y = 5, so z must become 1 - 5 = -4 to meet the plane.
    const QnGePoint along = QnGePoint(0, 5, 0).project(slanted, QnGeVector(0, 0, 1));
    EXPECT_VEC3_NEAR(along, 0, 5, -4, 1e-12); // y + z = 1
    // The point exceeds y + z = 1 by 3. Divided by the squared normal length 2 this is 1.5 steps
    // along (0, 1, 1), from (0, 2, 2) to (0, 0.5, 0.5).
    const QnGePoint ortho = QnGePoint(0, 2, 2).orthoProject(slanted);
    EXPECT_VEC3_NEAR(ortho, 0, 0.5, 0.5, 1e-12);
}

TEST_F(VectorTest, ToleranceTestsAndMeasures)
{
    const QnGeVector ex(1, 0, 0);
    // Opposite directions count as parallel. A zero vector, two lines down, is parallel to
    // nothing.
    EXPECT_TRUE(ex.isParallelTo(QnGeVector(-2, 0, 0)));
    EXPECT_FALSE(ex.isParallelTo(QnGeVector(1, 1e-5, 0)));
    EXPECT_FALSE(ex.isParallelTo(QnGeVector(0, 0, 0)));
    // Being codirectional asks only for less than a right angle: 45 degrees off passes, exactly 90
    // degrees fails. It must not be used as a test for equal directions.
    EXPECT_TRUE(ex.isCodirectionalTo(QnGeVector(1, 1, 0)));
    EXPECT_FALSE(ex.isCodirectionalTo(QnGeVector(0, 1, 0)));
    EXPECT_FALSE(ex.isCodirectionalTo(QnGeVector(-1, 0.1, 0)));
    EXPECT_TRUE(ex.isPerpendicularTo(QnGeVector(0, 3, 4)));
    EXPECT_FALSE(ex.isPerpendicularTo(QnGeVector(1e-6, 1, 0)));

    // Equal vectors: strict below the equal-vector value.
    EXPECT_TRUE(ex == QnGeVector(1 + 5e-13, 0, 0));
    EXPECT_FALSE(ex == QnGeVector(1, 2e-12, 0));
    EXPECT_TRUE(ex != QnGeVector(1, 2e-12, 0));
    // Zero length uses a looser limit than vector equality: 5e-11 still counts as zero, although
    // == rejects a difference of only 2e-12. The limit itself, 1e-10, is no longer zero.
    EXPECT_TRUE(QnGeVector(5e-11, 0, 0).isZeroLength());
    EXPECT_FALSE(QnGeVector(1e-10, 0, 0).isZeroLength());
    EXPECT_TRUE(QnGeVector(0.6, 0.8, 0).isUnitLength());

    // A vector too short to have a direction gives the zero vector instead of a huge or undefined
    // quotient, so callers of normal() can get a result that is not of unit length.
    EXPECT_VEC3_NEAR(QnGeVector(1e-11, 0, 0).normal(), 0, 0, 0, 0);
    QnGeVector n(3, 4, 0);
    n.normalize();
    EXPECT_VEC3_NEAR(n, 0.6, 0.8, 0, 1e-16);

    struct Largest {
        QnGeVector v;
        int index;
    };
    // The largest magnitude decides, whatever the sign. On a tie for the largest the answer is
    // index 2, even when z is the smallest: {2, -2, 1} gives 2. Code using the index must not
    // assume that element is the largest.
    const Largest largest[] = {
        {{2, -2, 1}, 2}, {{3, 1, 1}, 0}, {{1, -3, 1}, 1}, {{1, 1, 1}, 2}, {{0, 0, -5}, 2}};
    for (const Largest& l : largest)
        EXPECT_EQ(l.v.largestElement(), l.index);

    EXPECT_DOUBLE_EQ(ex.angleTo(QnGeVector(-1, 0, 0)), M_PI);
    // A zero vector has no angle. The answer is 0, not NaN.
    EXPECT_EQ(ex.angleTo(QnGeVector(0, 0, 0)), 0.0);
    EXPECT_DOUBLE_EQ(ex.angleTo(QnGeVector(1, 1, 0), QnGeVector(0, 1, 0), QnGeTol()), M_PI / 4);

    QnGeVector par, perp;
    // The parallel part is (1 * 2) / 4 times (2, 0, 0), which is (1, 0, 0), so the length of the
    // axis cancels out. The rest, (0, 1, 0), is the perpendicular part.
    EXPECT_TRUE(QnGeVector(1, 1, 0).decomposite(QnGeVector(2, 0, 0), par, perp));
    EXPECT_VEC3_NEAR(par, 1, 0, 0, 0);
    EXPECT_VEC3_NEAR(perp, 0, 1, 0, 0);
    // On failure the outputs are still written: par held (1, 0, 0) from the call before and must
    // now be zero.
    EXPECT_FALSE(QnGeVector(1, 1, 0).decomposite(QnGeVector(0, 0, 0), par, perp));
    EXPECT_VEC3_NEAR(par, 0, 0, 0, 0);
    // A zero normal gives the zero vector here, not the unchanged input.
    EXPECT_VEC3_NEAR(QnGeVector(1, 1, 0).orthoProject(QnGeVector(0, 0, 0)), 0, 0, 0, 0);
    EXPECT_VEC3_NEAR(QnGeVector(2, 3, 4).orthoProject(QnGeVector(0, 5, 0)), 2, 0, 4, 0);
    // The vector moves along (1, 0, 1) until z is 0, which takes 5 steps: (1 - 5, 1, 5 - 5) = (-4,
    // 1, 0).
    const QnGeVector onPlane =
        QnGeVector(1, 1, 5).project(QnGeVector(0, 0, 1), QnGeVector(1, 0, 1));
    EXPECT_VEC3_NEAR(onPlane, -4, 1, 0, 0);
    EXPECT_VEC3_NEAR(QnGeVector(1, 1, 5).project(QnGeVector(0, 0, 0), QnGeVector(1, 0, 1)), 0, 0, 0,
                     0);
}

// Other code can depend on which of the many perpendicular directions is chosen, so the choice
// itself is pinned and not merely its being perpendicular.
TEST_F(VectorTest, PerpendicularVectorRuleAndHook)
{
    struct Case {
        QnGeVector in;
        Eigen::Vector3d out;
    };
    // When x and y are both within 1/64 of zero, the result is the y axis crossed with the input:
    // (0.01, 0.01, 1) gives (1, 0, -0.01) before scaling. Otherwise the z axis is used: (1, 0, 0)
    // gives (0, 1, 0). The comparison is strict, and a zero vector stays zero.
    const Case cases[] = {
        {{0, 0, 1}, Eigen::Vector3d(1, 0, 0)},
        {{0.01, 0.01, 1}, Eigen::Vector3d(1, 0, -0.01).normalized()},
        {{1, 0, 0}, Eigen::Vector3d(0, 1, 0)},
        {{0.015625, 0, 1}, Eigen::Vector3d(0, 1, 0)}, // 1/64 itself takes the other candidate
        {{0, 0, 0}, Eigen::Vector3d(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EIGEN_NEAR(ev(c.in.perpVector()), c.out, 1e-15);

    // The built-in rule would answer (0, 1, 0) for this input, so a result along z proves that the
    // hook was called. The hook writes a vector of length 2 and the caller receives length 1, so
    // perpVector normalizes whatever the hook returns.
    QnGeContext::gOrthoVector = [](const QnGeVector&, QnGeVector& out) { out.set(0, 0, 2); };
    EXPECT_VEC3_NEAR(QnGeVector(1, 0, 0).perpVector(), 0, 0, 1, 0);
}

TEST_P(GeFormTest, VectorRotationsAndMirror)
{
    QnGeVector v(1, 0, 0);
    v.rotateBy(M_PI / 2, QnGeVector::kZAxis);
    EXPECT_VEC3_NEAR(v, 0, 1, 0, 1e-15);
    QnGeVector q(1, 0, 0);
    // The axis has length 2 but the turn is still a quarter: the length of the axis must not
    // affect the angle or the result.
    q.rotateBy(M_PI / 2, QnGeVector(0, 0, 2)); // through the quaternion path
    EXPECT_VEC3_NEAR(q, 0, 1, 0, 1e-15);

    // Every path against Eigen's right-handed rotation.
    const QnGeVector axes[] = {QnGeVector::kXAxis, QnGeVector::kYAxis, QnGeVector::kZAxis,
                               QnGeVector(0, 0, -1), QnGeVector(1, 2, -0.5)};
    // The axis (0, 0, -1) must turn the other way from the z axis, which a shortcut that looks
    // only at the line of the axis would get wrong. The last axis is oblique and not of unit
    // length, hence the normalization on the Eigen side.
    for (const QnGeVector& axis : axes) {
        QnGeVector r(0.3, -1.2, 2.0);
        r.rotateBy(0.8, axis);
        const Eigen::Vector3d e =
            Eigen::AngleAxisd(0.8, ev(axis).normalized()) * Eigen::Vector3d(0.3, -1.2, 2.0);
        EXPECT_EIGEN_NEAR(ev(r), e, 1e-14);
    }

    QnGeVector m(1, 2, 3);
    // The argument is the normal of the mirror plane, so only the part along it is reversed.
    m.mirror(QnGeVector(0, 0, 1));
    EXPECT_VEC3_NEAR(m, 1, 2, -3, 0);
}

// The hard cases are the opposite directions: their cross product is zero, so it yields no axis
// and one has to be chosen. Negating everything would also reach the target direction, but with
// determinant -1, which the check below refuses.
TEST_P(GeFormTest, RotateToTurnsOneDirectionOntoAnother)
{
    struct Case {
        QnGeVector from, to;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},    {{1, 2, 3}, {-2, 0.5, 1}},
        {{0, 0, 1}, {0, 0, 5}},    // same direction: identity
        {{1, 0, 0}, {-3, 0, 0}},   // opposite
        {{1, 2, 3}, {-2, -4, -6}}, // opposite, oblique
        {{0, 0, 1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        const QnGeMatrix m = c.from.rotateTo(c.to);
        // asColumn brings the matrix into one convention first. Otherwise the row form would show
        // the transpose, which is the inverse rotation.
        const Eigen::Matrix3d r = asColumn(m, GetParam()).block<3, 3>(0, 0);
        // A proper rotation: orthonormal with determinant +1 (no inversion).
        EXPECT_EIGEN_NEAR(Eigen::Matrix3d(r.transpose() * r), Eigen::Matrix3d::Identity(), 1e-12);
        EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
        QnGeVector img = c.from;
        img.transformBy(m);
        // Only directions are compared, because the lengths of from and to may differ, as in (0,
        // 0, 1) and (0, 0, 5).
        EXPECT_EIGEN_NEAR(ev(img).normalized(), ev(c.to).normalized(), 1e-12);
        // The length of the target must not turn into a scale: (0, 0, 1) turned onto (0, 0, 5)
        // still has length 1.
        EXPECT_NEAR(img.length(), c.from.length(), 1e-12);
    }
}

// Runs the GeFormTest cases of this source once for each form. Without it they would never be
// executed.
INSTANTIATE_TEST_SUITE_P(BothForms, GeFormTest,
                         ::testing::Values(kMatrixFormColumn, kMatrixFormRow), formName);

// Under AddressSanitizer a pool takes each slot from the heap on its own, so
// that the sanitizer sees every slot: there are no blocks, and where slots
// lie and which come back is the heap's business.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlotsInBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested above. The call
// is nested under its own defined() check because a preprocessor that lacks __has_feature cannot
// parse it.
constexpr bool kSlotsInBlocks = false;
#else
constexpr bool kSlotsInBlocks = true;
#endif
#else
constexpr bool kSlotsInBlocks = true;
#endif

// A pool's slots across many blocks, mapped ones included: every slot
// aligned, no two overlapping, each keeping what was written to it, and
// slots given back are the ones taken next.
TEST(SlotPoolTest, SlotsOfManyBlocksAreDistinctAlignedAndReused)
{
    struct Record {
        double x, y, z;
    };
    QnGeSlotPool pool(sizeof(Record));
    // Enough for the growing blocks and several of the largest.
    const std::size_t n = (std::size_t(24) << 20) / 32;
    std::vector<void*> slots(n);
    pool.takeMany(n, slots.data());
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(slots[i]) % alignof(std::max_align_t), 0u) << i;
        auto* r = static_cast<Record*>(slots[i]);
        *r = {double(i), -double(i), 0.5 * double(i)};
    }
    // The check is a separate pass after all the writes. Only then would a slot overlapping a
    // later one show the later one's numbers.
    for (std::size_t i = 0; i < n; ++i) {
        const auto* r = static_cast<const Record*>(slots[i]);
        ASSERT_TRUE(r->x == double(i) && r->y == -double(i) && r->z == 0.5 * double(i)) << i;
    }
    std::vector<uintptr_t> at(n);
    for (std::size_t i = 0; i < n; ++i)
        at[i] = reinterpret_cast<uintptr_t>(slots[i]);
    // Once the addresses are sorted, comparing neighbours is enough to rule out overlap between
    // any two slots.
    std::sort(at.begin(), at.end());
    for (std::size_t i = 1; i < n; ++i)
        ASSERT_GE(at[i] - at[i - 1], sizeof(Record)) << i;
    // giveMany asks the function for the i-th slot, so the caller need not hold the slots in an
    // array of its own.
    pool.giveMany(n, [&](std::size_t i) { return slots[i]; });
    std::vector<void*> again(n);
    pool.takeMany(n, again.data());
    std::vector<uintptr_t> atAgain(n);
    for (std::size_t i = 0; i < n; ++i)
        atAgain[i] = reinterpret_cast<uintptr_t>(again[i]);
    std::sort(atAgain.begin(), atAgain.end());
    // Both lists are sorted, so this asks for the same set of slots and not for the same order. A
    // single fresh slot among them would fail it.
    if (kSlotsInBlocks) {
        EXPECT_EQ(atAgain, at);
    }
    pool.giveMany(n, [&](std::size_t i) { return again[i]; });
}

// Room reserved for many slots: the slots taken after it lie in one region
// of the reserved size, the slots left in the block in use before it are
// still handed out, and every slot is distinct and keeps what was written.
TEST(SlotPoolTest, ReservedSlotsComeFromOneRegionAndNoneIsLost)
{
    QnGeSlotPool pool(32);
    std::vector<void*> before(10);
    pool.takeMany(before.size(), before.data());
    // Reserved room comes in whole 2 MiB blocks: five slots are left over.
    const std::size_t n = (std::size_t(40) << 20) / 32 - 5;
    pool.reserve(n);
    // The first block's rest (64 KiB in all), then the reserved region.
    const std::size_t rest = (std::size_t(64) << 10) / 32 - before.size();
    std::vector<void*> after(rest + n);
    pool.takeMany(after.size(), after.data());
    std::vector<uintptr_t> region;
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The remainder by 251 fits in a byte and does not repeat at power-of-two distances: slots
        // 0 and 2048 get 0 and 40. Slots sharing memory a whole block apart would therefore be
        // noticed.
        std::memset(after[i], int(i % 251), 32);
        if (i >= rest)
            region.push_back(reinterpret_cast<uintptr_t>(after[i]));
    }
    const auto [low, high] = std::minmax_element(region.begin(), region.end());
    if (kSlotsInBlocks) {
        // n slots of 32 bytes without a gap have their first and last address exactly (n - 1) * 32
        // apart. Together with the check for duplicates below, this makes the region contiguous.
        EXPECT_EQ(*high - *low, (n - 1) * 32);
    }
    std::vector<uintptr_t> all;
    for (void* p : before)
        all.push_back(reinterpret_cast<uintptr_t>(p));
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(after[i]);
        // The first and the last byte of the slot are enough to show a neighbour that reaches in
        // from either side.
        ASSERT_TRUE(bytes[0] == i % 251 && bytes[31] == i % 251) << i;
        all.push_back(reinterpret_cast<uintptr_t>(after[i]));
    }
    std::sort(all.begin(), all.end());
    // In a sorted list a slot handed out twice would stand next to itself.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // Room the pool has already asks for nothing more: the next slot is
    // the region's next.
    pool.reserve(1);
    void* next = nullptr;
    pool.takeMany(1, &next);
    if (kSlotsInBlocks) {
        // high still points into region, which has not changed since. A reserve that fetched a new
        // block here would put the next slot somewhere else.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(next), *high + 32);
    }
    pool.giveMany(1, [&](std::size_t) { return next; });
    pool.giveMany(before.size(), [&](std::size_t i) { return before[i]; });
    pool.giveMany(after.size(), [&](std::size_t i) { return after[i]; });
}

// A batch larger than what was given back: the given-back slots first, in
// the order one-by-one takes would give them, then fresh slots running on
// through the block in use and into new ones, none of them already out.
TEST(SlotPoolTest, ABatchTakesTheGivenBackSlotsThenFreshOnesAcrossBlocks)
{
    // The numbers are used in this order: out slots are taken, back of them are returned, and then
    // batch slots are requested in one call.
    struct Case {
        const char* name;
        std::size_t out, back, batch;
    };
    // Blocks grow from 64 KiB: 2048 slots of 32 bytes in the first.
    for (const Case& c :
         {Case{"within the first block", 100, 40, 60}, Case{"into the second block", 2000, 10, 100},
          Case{"over several blocks", 3000, 2999, 20000},
          Case{"nothing given back", 50, 0, 5000}}) {
        SCOPED_TRACE(c.name);
        QnGeSlotPool pool(32);
        // This pool goes through the same takes and returns, one slot at a time, and serves as the
        // reference for the order of the batch.
        QnGeSlotPool oneByOne(32);
        std::vector<void*> out(c.out), outOne(c.out);
        pool.takeMany(c.out, out.data());
        for (void*& p : outOne)
            p = oneByOne.take();
        // Every other slot goes back, from the last taken down.
        std::vector<void*> back, backOne;
        // The slots returned are the last ones taken, newest first: with 100 out and 40 back these
        // are slots 99 down to 60. Both pools get them in the same order, which decides the order
        // of reuse.
        for (std::size_t k = 0; k < c.back; ++k) {
            back.push_back(out[c.out - 1 - k]);
            backOne.push_back(outOne[c.out - 1 - k]);
        }
        pool.giveMany(back.size(), [&](std::size_t i) { return back[i]; });
        for (void* p : backOne)
            oneByOne.give(p);
        std::vector<void*> batch(c.batch);
        pool.takeMany(c.batch, batch.data());
        // The given-back slots come in the order one-by-one takes give them
        // from a pool in the same state; the fresh ones after them follow
        // each other in their block, as one-by-one takes give them too.
        const auto indexIn = [](const std::vector<void*>& list, void* p) {
            // The two pools have different addresses, so slots are compared by their position in
            // their own list of first takes. A slot not found there gives the size of the list.
            return std::find(list.begin(), list.end(), p) - list.begin();
        };
        const std::size_t reused = std::min(c.back, c.batch);
        std::size_t steps = 0, stepsOne = 0;
        void* previousOne = nullptr;
        std::vector<void*> batchOne(c.batch);
        for (std::size_t i = 0; i < c.batch; ++i) {
            void* one = batchOne[i] = oneByOne.take();
            // The first fresh slot, at i == reused, falls in neither branch: the slot before it is
            // a reused one, so the distance between them says nothing.
            if (i < reused) {
                EXPECT_EQ(indexIn(out, batch[i]), indexIn(outOne, one)) << i;
            } else if (i > reused) {
                // Counts the fresh slots that lie directly behind the one before them. Equal
                // totals for both pools mean the batch runs through its blocks as single takes do,
                // without comparing addresses across pools.
                steps += static_cast<unsigned char*>(batch[i]) -
                                     static_cast<unsigned char*>(batch[i - 1]) ==
                                 32
                             ? 1
                             : 0;
                stepsOne +=
                    static_cast<unsigned char*>(one) - static_cast<unsigned char*>(previousOne) ==
                            32
                        ? 1
                        : 0;
            }
            previousOne = one;
            std::memset(batch[i], int(i % 251), 32);
        }
        // Under AddressSanitizer the distances between slots are up to the heap, so the two counts
        // need not match.
        if (kSlotsInBlocks) {
            EXPECT_EQ(steps, stepsOne);
        }
        // No slot is out twice: those still out and the batch are distinct,
        // and each keeps what was written to it.
        std::vector<uintptr_t> all;
        // The newest slots went back, so those still out are the first c.out - c.back entries.
        for (std::size_t k = 0; k < c.out - c.back; ++k)
            all.push_back(reinterpret_cast<uintptr_t>(out[k]));
        for (std::size_t i = 0; i < c.batch; ++i) {
            const auto* bytes = static_cast<const unsigned char*>(batch[i]);
            ASSERT_TRUE(bytes[0] == i % 251 && bytes[31] == i % 251) << i;
            all.push_back(reinterpret_cast<uintptr_t>(batch[i]));
        }
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
        // Every slot still out goes back (slots of their own under
        // AddressSanitizer would otherwise be reported as leaks).
        pool.giveMany(c.out - c.back, [&](std::size_t k) { return out[k]; });
        // Reused slots appear in both out and batch. They are returned here through batch only,
        // since the call before stops at the slots that never went back, and so no slot is given
        // twice.
        pool.giveMany(batch.size(), [&](std::size_t i) { return batch[i]; });
        oneByOne.giveMany(c.out - c.back, [&](std::size_t k) { return outOne[k]; });
        oneByOne.giveMany(batchOne.size(), [&](std::size_t i) { return batchOne[i]; });
    }
}
