// Matrices in both layouts: storage, products, inversion, builders, and the
// view and projection builders.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "QnGeLine.h"
#include "QnGeMatrix.h"
#include "QnGePlane.h"
#include "test_support.h"

namespace {

// Draws all 16 elements uniformly from [-4, 4) and draws again until the determinant's magnitude
// exceeds 0.5. That bound keeps the matrices away from singular, so the fixed tolerances on
// inverses hold. The last row is random too, so the results are general 4x4 matrices, not just
// affine ones.
Eigen::Matrix4d randomRegular(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-4, 4);
    for (;;) {
        Eigen::Matrix4d m;
        for (int i = 0; i < 16; ++i)
            m(i / 4, i % 4) = u(rng);
        if (std::fabs(m.determinant()) > 0.5)
            return m;
    }
}

} // namespace

using MatrixTest = GeContextTest;
using MatrixFormTest = GeFormTest;

TEST_P(MatrixFormTest, TranslationSlotsAndArrayConstructor)
{
    // No form is passed here, yet the slots checked below follow the test parameter, so a
    // default-constructed matrix has to take the form in force for the running test.
    QnGeMatrix m;
    m.setTranslation(QnGeVector(1, 2, 3));
    const double* d = m;
    // Elements are stored row by row. The row form keeps the translation in the last row (12, 13,
    // 14), the column form in the last column (3, 7, 11).
    const int slots[3] = {rowForm() ? 12 : 3, rowForm() ? 13 : 7, rowForm() ? 14 : 11};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d[slots[i]], i + 1.0);
    EXPECT_VEC3_NEAR(m.translation(), 1, 2, 3, 0);
    EXPECT_VEC3_NEAR(m.getOrigData(), 1, 2, 3, 0);

    // An outside array carries its translation in 12-14 whatever the form.
    double a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    // In the column form the constructor has to transpose the array: the 5 at a[12] ends up in
    // slot 3. In the row form the 16 values are taken over unchanged.
    const QnGeMatrix fromArray(a, 16, GetParam());
    EXPECT_VEC3_NEAR(fromArray.translation(), 5, 6, 7, 0);
    const double* fa = fromArray;
    if (rowForm())
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(fa[i], a[i]);
    else
        EXPECT_EQ(fa[3], 5.0);

    // n == 3 fills only the upper-left block.
    const double b[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const QnGeMatrix m3(b, 3, GetParam());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m3(i, 3), 0.0);
        EXPECT_EQ(m3(3, i), 0.0);
    }
    EXPECT_EQ(m3(3, 3), 1.0);
    // The 3x3 block follows the same rule: element (0, 1) is b[1] = 2 in the row form and b[3] =
    // 4, the transposed position, in the column form.
    EXPECT_EQ(m3(0, 1), rowForm() ? 2.0 : 4.0);

    // Frames: axes are rows in the row form, columns in the column form.
    QnGeMatrix f;
    f.setCoordSystem(QnGePoint(9, 8, 7), QnGeVector(0, 1, 0), QnGeVector(-1, 0, 0),
                     QnGeVector(0, 0, 1));
    EXPECT_EQ(rowForm() ? f(0, 1) : f(1, 0), 1.0);
    QnGePoint o;
    QnGeVector x, y, z;
    f.getCoordSystem(o, x, y, z);
    EXPECT_VEC3_NEAR(o, 9, 8, 7, 0);
    EXPECT_VEC3_NEAR(y, -1, 0, 0, 0);
    // A frame matrix maps local coordinates to world ones: (1, 0, 0) goes to origin plus x axis,
    // (9, 8, 7) + (0, 1, 0) = (9, 9, 7).
    QnGePoint p(1, 0, 0);
    p.transformBy(f);
    EXPECT_VEC3_NEAR(p, 9, 9, 7, 0);
}

TEST_P(MatrixFormTest, InverseAndProductAgreeWithEigen)
{
    // Fixed seeds make a failure repeatable, and a different seed per form gives the two runs
    // different matrices.
    std::mt19937 rng(GetParam() == kMatrixFormColumn ? 3 : 4);
    for (int k = 0; k < 20; ++k) {
        const Eigen::Matrix4d a = randomRegular(rng), b = randomRegular(rng);
        const QnGeMatrix ma = storeAffine(a, GetParam()), mb = storeAffine(b, GetParam());
        // The operator is the plain matrix product of the stored elements in both forms. What it
        // means as a chain of maps therefore depends on the form: with row vectors ma * mb applies
        // ma first, with column vectors mb first.
        EXPECT_EIGEN_NEAR(toEigen(ma * mb), Eigen::Matrix4d(toEigen(ma) * toEigen(mb)), 1e-12);
        EXPECT_EIGEN_NEAR(toEigen(ma.inverse()), Eigen::Matrix4d(toEigen(ma).inverse()), 1e-9);
        // The stored inverse means the inverse map in either layout.
        EXPECT_EIGEN_NEAR(asColumn(ma.inverse(), GetParam()), Eigen::Matrix4d(a.inverse()), 1e-9);
        // The determinant is the same for a matrix and its transpose, so no layout conversion is
        // needed. The tolerance is relative, because determinants of these matrices vary widely in
        // size, with a small absolute floor.
        EXPECT_NEAR(ma.det4x4(), a.determinant(), 1e-9 * std::fabs(a.determinant()) + 1e-12);
        // det() covers the upper-left 3x3 block only, unlike det4x4().
        const double det3 = a.topLeftCorner<3, 3>().determinant();
        EXPECT_NEAR(ma.det(), det3, 1e-10);

        QnGeMatrix post = ma, pre = ma, set;
        post.postMultBy(mb);
        pre.preMultBy(mb);
        // Pre-multiplying puts the argument on the left, so the counterpart of pre is mb * ma.
        // These two must agree exactly, hence the zero tolerance below.
        set.setToProduct(mb, ma);
        EXPECT_EIGEN_NEAR(toEigen(post), Eigen::Matrix4d(toEigen(ma) * toEigen(mb)), 1e-12);
        EXPECT_EIGEN_NEAR(toEigen(pre), toEigen(set), 0.0);
        EXPECT_EIGEN_NEAR(toEigen(ma.transpose()), Eigen::Matrix4d(toEigen(ma).transpose()), 0.0);
    }
}

TEST_F(MatrixTest, SingularMatricesAndEquality)
{
    QnGeMatrix zero;
    // A default-constructed matrix is the identity, so all 16 elements have to be cleared.
    for (int i = 0; i < 16; ++i)
        static_cast<double*>(zero)[i] = 0.0;
    EXPECT_TRUE(zero.isSingular4x4());
    EXPECT_TRUE(zero.isSingular());
    QnGeMatrix inv = zero;
    inv.invert(); // no failure reported, huge entries
    EXPECT_GE(toEigen(inv).cwiseAbs().maxCoeff(), 1e9);
    // The checked inversion reports the singular matrix and keeps it.
    QnGeMatrix checked = zero;
    EXPECT_FALSE(checked.tryInvert());
    EXPECT_EIGEN_NEAR(toEigen(checked), Eigen::Matrix4d::Zero(), 0.0);
    QnGeMatrix regular = QnGeMatrix::scaling(2.0);
    EXPECT_TRUE(regular.tryInvert());
    EXPECT_EQ(regular(0, 0), 0.5);

    // Rank 3 with two parallel axes.
    QnGeMatrix flat;
    flat.setCoordSystem(QnGePoint(), QnGeVector(1, 0, 0), QnGeVector(2, 0, 0), QnGeVector(0, 0, 1));
    EXPECT_TRUE(flat.isSingular());
    EXPECT_FALSE(QnGeMatrix().isSingular());

    // Equal up to exactly eP (inclusive, unlike the point test).
    QnGeMatrix a, b;
    b(1, 2) = 1e-10;
    EXPECT_TRUE(a.isEqualTo(b));
    EXPECT_TRUE(a == b);
    b(1, 2) = 2e-10;
    EXPECT_TRUE(a != b);

    EXPECT_EQ(QnGeMatrix::scaling(4.0).scale(), 2.0);
    QnGeMatrix n;
    n(2, 1) = -7;
    n(3, 3) = 100;
    // The norm is the largest magnitude among the elements with (3, 3) left out: 100 is ignored
    // and -7 gives 7. A row sum or a Euclidean norm would exceed 7 because of the ones on the
    // diagonal.
    EXPECT_EQ(n.norm(), 7.0);
    // Scaled-orthogonal asks only for perpendicular axes. The uniform variant also needs equal
    // axis lengths, which 1, 2, 3 fail and a rotation meets.
    EXPECT_TRUE(QnGeMatrix::scaling(1, 2, 3).isScaledOrtho());
    EXPECT_FALSE(QnGeMatrix::scaling(1, 2, 3).isUniScaledOrtho());
    EXPECT_TRUE(QnGeMatrix::rotation(0.4, QnGeVector(1, 1, 0)).isUniScaledOrtho());
    QnGeMatrix neg = -QnGeMatrix();
    EXPECT_EQ(neg(3, 3), -1.0);
}

TEST_P(MatrixFormTest, TransformationBuilders)
{
    const QnGePoint c(1, 2, 3);
    // The point is taken by value because transformBy changes its object in place. The caller's
    // point stays as it was.
    auto apply = [](const QnGeMatrix& m, QnGePoint p) { return p.transformBy(m); };

    // Scaling about c is c + 2 * (p - c): the offset (1, 0, -1) doubles to (2, 0, -2), which gives
    // (3, 2, 1).
    EXPECT_VEC3_NEAR(apply(QnGeMatrix::scaling(2.0, c), QnGePoint(2, 2, 2)), 3, 2, 1, 1e-15);
    EXPECT_VEC3_NEAR(apply(QnGeMatrix::scaling(2, 3, 4, c), QnGePoint(2, 3, 4)), 3, 5, 7, 1e-15);
    // Scaling along one direction only.
    EXPECT_VEC3_NEAR(apply(QnGeMatrix::scaling(QnGeVector(0, 0, 5), 3.0, c), QnGePoint(2, 2, 4)), 2,
                     2, 6, 1e-15);
    EXPECT_VEC3_NEAR(apply(QnGeMatrix::mirroring(QnGePoint::kOrigin), QnGePoint(1, 2, 3)), -1, -2,
                     -3, 0);
    // Mirroring in a point is 2 * c - p, so the origin lands on (2, 4, 6).
    EXPECT_VEC3_NEAR(apply(QnGeMatrix::mirroring(c), QnGePoint(0, 0, 0)), 2, 4, 6, 0);
    // The offset from the centre, (1, 0, 0), turns counter-clockwise to (0, 1, 0); adding the
    // centre back gives (1, 1, 0).
    EXPECT_VEC3_NEAR(apply(QnGeMatrix::rotation(M_PI / 2, QnGeVector::kZAxis, QnGePoint(1, 0, 0)),
                           QnGePoint(2, 0, 0)),
                     1, 1, 0, 1e-15);

    // Aligning frame 1 onto frame 2 against Eigen's map from frame 1 to frame 2.
    const Eigen::Matrix3d r1 =
        Eigen::AngleAxisd(0.5, Eigen::Vector3d(1, 0, 1).normalized()).toRotationMatrix();
    const Eigen::Matrix3d r2 =
        Eigen::AngleAxisd(-1.2, Eigen::Vector3d(0, 1, 2).normalized()).toRotationMatrix();
    const Eigen::Vector3d o1(1, -2, 0.5), o2(-3, 4, 2);
    auto vec = [](const Eigen::Vector3d& e) { return QnGeVector(e.x(), e.y(), e.z()); };
    const QnGeMatrix align = QnGeMatrix::alignCoordSys(
        QnGePoint(o1.x(), o1.y(), o1.z()), vec(r1.col(0)), vec(r1.col(1)), vec(r1.col(2)),
        QnGePoint(o2.x(), o2.y(), o2.z()), vec(r2.col(0)), vec(r2.col(1)), vec(r2.col(2)));
    for (const Eigen::Vector3d& q :
         {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(-5, 0, 1)}) {
        // The transpose of r1 is its inverse since r1 is a rotation. It turns the offset from o1
        // into frame 1 coordinates, and r2 and o2 then place those same coordinates in frame 2.
        const Eigen::Vector3d expected = o2 + r2 * (r1.transpose() * (q - o1));
        EXPECT_EIGEN_NEAR(ev(apply(align, QnGePoint(q.x(), q.y(), q.z()))), expected, 1e-12);
    }

    // getRotateTo maps a's direction onto b's.
    QnGeVector a(1, 2, 2);
    // Both vectors have length 3, so a pure rotation must land exactly on (0, 0, 3); any scaling
    // in the matrix would show up as a wrong length.
    a.transformBy(QnGeMatrix::getRotateTo(QnGeVector(1, 2, 2), QnGeVector(0, 0, 3)));
    EXPECT_VEC3_NEAR(a, 0, 0, 3, 1e-12);

    // World to plane coordinates and back.
    const QnGeVector nrm(0, 3, 4);
    const QnGeMatrix w2p = QnGeMatrix::worldToPlane(nrm);
    // The normal (0, 3, 4) has length 5 and unit direction (0, 0.6, 0.8). A result of 1 shows that
    // the builder normalises it; otherwise z would come out as 5. The next point is perpendicular
    // to the normal, so its z is 0.
    EXPECT_NEAR(apply(w2p, QnGePoint(0, 0.6, 0.8)).z, 1.0, 1e-15);
    EXPECT_NEAR(apply(w2p, QnGePoint(0, 0.8, -0.6)).z, 0.0, 1e-15);
    const QnGePoint back = apply(QnGeMatrix::planeToWorld(nrm), apply(w2p, QnGePoint(3, -1, 2)));
    EXPECT_VEC3_NEAR(back, 3, -1, 2, 1e-12);
    EXPECT_TRUE(w2p.isUniScaledOrtho());

    // The setTo members assign the builders.
    QnGeMatrix s;
    s.setToScaling(2.0, c);
    EXPECT_TRUE(s == QnGeMatrix::scaling(2.0, c));
    s.setToTranslation(QnGeVector(1, 1, 1));
    EXPECT_TRUE(s == QnGeMatrix::translation(QnGeVector(1, 1, 1)));
}

TEST_P(MatrixFormTest, LineAndPlaneBuilders)
{
    auto apply = [](const QnGeMatrix& m, QnGePoint p) { return p.transformBy(m); };
    // Reflection in a line: Eigen's 2 * (foot) - p.
    const QnGeLine line(QnGePoint(1, 0, 2), QnGePoint(2, 1, 2));
    const Eigen::Vector3d s(1, 0, 2), d = Eigen::Vector3d(1, 1, 0).normalized();
    for (const Eigen::Vector3d& q :
         {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(3, -1, 5), Eigen::Vector3d(1, 1, 1)}) {
        // The projection needs d to be of unit length. For q at the origin, the foot is (0.5,
        // -0.5, 2) and the mirror image (1, -1, 4).
        const Eigen::Vector3d foot = s + d * d.dot(q - s);
        EXPECT_EIGEN_NEAR(ev(apply(QnGeMatrix::mirroring(line), QnGePoint(q.x(), q.y(), q.z()))),
                          Eigen::Vector3d(2 * foot - q), 1e-12);
    }
    // Reflection in the plane x = 1.
    EXPECT_VEC3_NEAR(apply(QnGeMatrix::mirroring(QnGePlane(1, 0, 0, -1)), QnGePoint(3, 5, 7)), -1,
                     5, 7, 1e-15);

    // Parallel projection along (1, 0, 1) onto z = 2.
    const QnGeMatrix proj = QnGeMatrix::projection(QnGePlane(0, 0, 1, -2), QnGeVector(1, 0, 1));
    EXPECT_VEC3_NEAR(apply(proj, QnGePoint(0, 3, 5)), -3, 3, 2, 1e-12);

    // Plane frames: origin of the plane z = 3 maps to local z = 0.
    const QnGePlane z3(0, 0, 1, -3);
    const QnGePoint local = apply(QnGeMatrix::worldToPlane(z3), QnGePoint(1, 2, 3));
    EXPECT_NEAR(local.z, 0.0, 1e-15);
    const QnGePoint world = apply(QnGeMatrix::planeToWorld(z3), local);
    EXPECT_VEC3_NEAR(world, 1, 2, 3, 1e-12);
}

// --------------------------------------------------- view and projection

TEST_P(MatrixFormTest, LookAtMatchesAnIndependentCamera)
{
    const Eigen::Vector3d eye(1, 2, 10), target(0, 1, 0), up(0, 1, 0);
    const QnGeMatrix m = QnGeMatrixLookAt(QnGeVector(1, 2, 10), QnGeVector(0, 1, 0),
                                          QnGeVector(0, 1, 0), GetParam());
    // Camera axes: the view looks along +z (row form) or -z (column form).
    const Eigen::Vector3d zc =
        rowForm() ? (target - eye).normalized() : (eye - target).normalized();
    // The order of the cross products fixes the handedness of the axes. Since zc is reversed
    // between the forms, xc is reversed with it while yc keeps pointing up. The up vector must not
    // be parallel to the view direction, or the first cross product is zero.
    const Eigen::Vector3d xc = up.cross(zc).normalized(), yc = zc.cross(xc);
    Eigen::Matrix4d view = Eigen::Matrix4d::Identity();
    view.row(0).head<3>() = xc;
    view.row(1).head<3>() = yc;
    view.row(2).head<3>() = zc;
    // Uses the rotation rows, so they have to be filled first. This column makes the view map the
    // eye to the origin.
    view.block<3, 1>(0, 3) = -view.block<3, 3>(0, 0) * eye;
    EXPECT_EIGEN_NEAR(asColumn(m, GetParam()), view, 1e-14);
    // The target lies on the view axis at the eye distance.
    const Eigen::Vector3d t = applyAffine(asColumn(m, GetParam()), target);
    EXPECT_NEAR(t.x(), 0.0, 1e-12);
    EXPECT_NEAR(t.y(), 0.0, 1e-12);
    EXPECT_NEAR(t.z(), (rowForm() ? 1 : -1) * (target - eye).norm(), 1e-12);
}

TEST_P(MatrixFormTest, ProjectionsMapTheFrustumOntoTheClipVolume)
{
    const double n = 1.5, f = 40.0;
    // Clip depth range: [0, 1] in the row form, [-1, 1] in the column form;
    // view depth is +z in the row form and -z in the column form.
    const double zlo = rowForm() ? 0.0 : -1.0;
    const double dir = rowForm() ? 1.0 : -1.0;
    // Takes depth as a positive distance from the eye, turns it into the form's view direction,
    // multiplies in the column convention and divides by w.
    auto clip = [&](const QnGeMatrix& m, double x, double y, double depth) {
        const Eigen::Vector4d c = asColumn(m, GetParam()) * Eigen::Vector4d(x, y, dir * depth, 1.0);
        return Eigen::Vector3d(c.head<3>() / c.w());
    };
    struct Frustum {
        double l, r, b, t;
    };
    // One symmetric frustum, one off-centre, and one lying wholly to one side of the view axis.
    const Frustum frusta[] = {{-2, 2, -1, 1}, {-1, 3, -0.5, 2}, {0.5, 1.5, -2, -1}};
    for (const Frustum& fr : frusta) {
        const QnGeMatrix persp =
            QnGeMatrixPerspectiveOffCenter(fr.l, fr.r, fr.b, fr.t, n, f, GetParam());
        EXPECT_EIGEN_NEAR(clip(persp, fr.l, fr.b, n), Eigen::Vector3d(-1, -1, zlo), 1e-12);
        EXPECT_EIGEN_NEAR(clip(persp, fr.r, fr.t, n), Eigen::Vector3d(1, 1, zlo), 1e-12);
        // The bounds are given at the near plane. At the far plane the frustum is wider by f / n,
        // about 26.7, so r = 2 becomes about 53.3.
        EXPECT_EIGEN_NEAR(clip(persp, fr.r * f / n, fr.b * f / n, f), Eigen::Vector3d(1, -1, 1),
                          1e-12);

        // The orthographic volume keeps its width, so the far corners use the bounds unscaled.
        const QnGeMatrix ortho = QnGeMatrixOrthoOffCenter(fr.l, fr.r, fr.b, fr.t, n, f, GetParam());
        EXPECT_EIGEN_NEAR(clip(ortho, fr.l, fr.t, n), Eigen::Vector3d(-1, 1, zlo), 1e-12);
        EXPECT_EIGEN_NEAR(clip(ortho, fr.r, fr.b, f), Eigen::Vector3d(1, -1, 1), 1e-12);
    }
    // Centred builders: width and height at the near plane.
    const QnGeMatrix p = QnGeMatrixPerspective(4, 2, n, f, GetParam());
    EXPECT_EIGEN_NEAR(clip(p, 2, 1, n), Eigen::Vector3d(1, 1, zlo), 1e-12);
    EXPECT_EIGEN_NEAR(clip(p, -2 * f / n, 1 * f / n, f), Eigen::Vector3d(-1, 1, 1), 1e-12);
    const QnGeMatrix o = QnGeMatrixOrtho(4, 2, n, f, GetParam());
    EXPECT_EIGEN_NEAR(clip(o, -2, -1, n), Eigen::Vector3d(-1, -1, zlo), 1e-12);
    EXPECT_EIGEN_NEAR(clip(o, 2, 1, f), Eigen::Vector3d(1, 1, 1), 1e-12);
    // Field of view: the top of the view cone at 30 degrees maps to y = 1; k scales x.
    const double fov = M_PI / 3, k = 0.5;
    const QnGeMatrix pf = QnGeMatrixPerspectiveFov(fov, k, n, f, GetParam());
    // The angle covers the full height of the view, so half of it reaches the top: 10 * tan(30
    // degrees) is about 5.77. Dividing by k = 0.5 doubles that for x, which makes k the
    // height-to-width ratio. Only x and y are compared, since depth 10 lies on neither clip plane.
    const double top = 10.0 * std::tan(fov / 2);
    EXPECT_EIGEN_NEAR(clip(pf, top / k, top, 10.0).head<2>(), Eigen::Vector2d(1, 1), 1e-12);
}

TEST_F(MatrixTest, PerspectiveElementsOfTheRowForm)
{
    const QnGeMatrix m = QnGeMatrixPerspective(2, 2, 1, 10, kMatrixFormRow);
    // In the row form this element copies view z into w, which together with the zero at (3, 3)
    // makes the later division by w a division by depth.
    EXPECT_EQ(m(2, 3), 1.0);
    // The element is -n * f / (f - n), here -(1 * 10) / 9.
    EXPECT_DOUBLE_EQ(m(3, 2), -10.0 / 9.0);
    EXPECT_EQ(m(0, 0), 1.0);
    EXPECT_EQ(m(3, 3), 0.0);
}

INSTANTIATE_TEST_SUITE_P(BothForms, MatrixFormTest,
                         ::testing::Values(kMatrixFormColumn, kMatrixFormRow), formName);

// The batch point product gives setToProduct's bits for every point: signed
// zeros, infinities, NaN (as NaN), w other than 1, general and affine
// matrices, and in place.
TEST_P(MatrixFormTest, BatchPointProductsMatchOneByOne)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<QnGePoint> points;
    for (int i = 0; i < 200; ++i)
        points.emplace_back(u(rng), u(rng), u(rng));
    points.emplace_back(-0.0, 0.0, -0.0);
    points.emplace_back(inf, 1.0, -2.0);
    points.emplace_back(1.0, nan, -inf);
    // These are set only after the last emplace_back: a growing vector may copy its elements, and
    // the copy constructor resets w to 1.
    points[3].w = 0.0;
    points[4].w = -2.5;
    QnGeMatrix general;
    // The factor brings the elements into [-1, 1]. All 16 are random, so this matrix has no affine
    // last row or column.
    for (int i = 0; i < 16; ++i)
        static_cast<double*>(general)[i] = u(rng) * 1e-6;
    QnGeMatrix affine = QnGeMatrix::translation(QnGeVector(5e5, 3.2e6, -10.0));
    // A negative zero can change the sign of a zero result, so a shortcut that skips zero elements
    // would be caught by the bit comparison.
    affine(0, 1) = -0.0;
    affine(1, 0) = 0.25;
    for (const QnGeMatrix& m : {general, affine, QnGeMatrix()}) {
        std::vector<QnGePoint> one(points.size()), batch(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            one[i].setToProduct(m, points[i]);
        QnGePoint::setToProducts(m, points.data(), batch.data(), points.size());
        // Assignment keeps w (the copy constructor sets it to 1).
        std::vector<QnGePoint> inPlace(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            inPlace[i] = points[i];
        // Source and destination are the same array, so each point's coordinates must all be read
        // before any of them is overwritten.
        QnGePoint::setToProducts(m, inPlace.data(), inPlace.data(), inPlace.size());
        for (size_t i = 0; i < points.size(); ++i) {
            for (const QnGePoint* got : {&batch[i], &inPlace[i]}) {
                // The same bits, except that a NaN may carry another sign or
                // payload (compilers may swap the operands of a sum).
                const double a[3] = {got->x, got->y, got->z}, b[3] = {one[i].x, one[i].y, one[i].z};
                for (int k = 0; k < 3; ++k) {
                    // NaNs are compared by kind only. The other values go through memcmp, because
                    // == would accept 0.0 in place of -0.0.
                    if (std::isnan(a[k]) || std::isnan(b[k]))
                        EXPECT_TRUE(std::isnan(a[k]) && std::isnan(b[k])) << i;
                    else
                        EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof(double)), 0) << i;
                }
            }
            // The batch product writes x, y and z but not w: fresh output points keep their
            // initial 1, and the points transformed in place keep their own values, including 0
            // and -2.5.
            EXPECT_EQ(batch[i].w, 1.0);
            EXPECT_EQ(std::memcmp(&inPlace[i].w, &points[i].w, sizeof(double)), 0);
        }
    }
    QnGePoint untouched(1, 2, 3);
    // A count of zero must leave the output untouched.
    QnGePoint::setToProducts(general, &untouched, &untouched, 0);
    EXPECT_EQ(untouched.x, 1.0);
}
