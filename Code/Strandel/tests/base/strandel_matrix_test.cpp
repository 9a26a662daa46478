// 4x4 matrix and quaternion checked against Eigen and written-out arithmetic.
#include "CGeoLine3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoQuaternion.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace Vask;

namespace {

using RowMat4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

// Copies entry by entry through (row, column) access, so the result does not depend on how either
// library lays out its storage.
RowMat4 toEigen(const CGeoMatrix3d& m)
{
    RowMat4 e;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            e(i, j) = m(i, j);
    return e;
}

// The row-major type matters here: the constructor takes sixteen doubles row by row. Eigen's
// default matrix stores columns and would arrive transposed.
CGeoMatrix3d fromEigen(const RowMat4& e) { return CGeoMatrix3d(e.data(), 16); }

// Largest absolute difference of any single entry, so one bound covers the whole matrix.
double maxDiff(const CGeoMatrix3d& m, const RowMat4& e)
{
    return (toEigen(m) - e).cwiseAbs().maxCoeff();
}

// The seed is fixed and each test makes its own generator, so a test sees the same numbers
// whichever tests ran before it.
struct Rng {
    std::mt19937_64 gen{20261214};
    double uniform(double lo, double hi)
    {
        return std::uniform_real_distribution<double>(lo, hi)(gen);
    }
    RowMat4 matrix()
    {
        RowMat4 m;
        for (int i = 0; i < 16; ++i)
            m.data()[i] = uniform(-10.0, 10.0);
        return m;
    }
    RowMat4 affine()
    {
        RowMat4 m = matrix();
        // A last column of (0, 0, 0, 1) keeps the homogeneous coordinate at 1, and the translation
        // stays in row 3.
        m(0, 3) = m(1, 3) = m(2, 3) = 0.0;
        m(3, 3) = 1.0;
        return m;
    }
    Eigen::Vector3d unitVector()
    {
        Eigen::Vector3d v;
        // Short vectors are drawn again, because normalizing one close to zero would magnify its
        // rounding or divide by zero.
        do {
            v = Eigen::Vector3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        } while (v.norm() < 0.1);
        return v.normalized();
    }
    Eigen::Quaterniond unitQuaternion()
    {
        Eigen::Vector4d c;
        do {
            c = Eigen::Vector4d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        } while (c.norm() < 0.1);
        c.normalize();
        // This constructor takes w first, although Eigen stores the coefficients as x, y, z, w.
        return Eigen::Quaterniond(c[0], c[1], c[2], c[3]);
    }
};

// Goes through the named accessors, since copying Eigen's coefficient array in order would put x
// into w.
CGeoQuaternion fromEigen(const Eigen::Quaterniond& q)
{
    return CGeoQuaternion(q.w(), q.x(), q.y(), q.z());
}

// A quaternion and its negative describe the same rotation. The distance is taken to both and the
// smaller one counts, so a conversion may return either sign.
double quatDiffUpToSign(const CGeoQuaternion& a, const Eigen::Quaterniond& b)
{
    const double plus = std::fabs(a.w - b.w()) + std::fabs(a.x - b.x()) + std::fabs(a.y - b.y()) +
                        std::fabs(a.z - b.z());
    const double minus = std::fabs(a.w + b.w()) + std::fabs(a.x + b.x()) + std::fabs(a.y + b.y()) +
                         std::fabs(a.z + b.z());
    return std::min(plus, minus);
}

} // namespace

TEST(StrandelMatrixEigen, ProductsInversesAndDeterminantsAgree)
{
    Rng rng;
    int checked = 0;
    for (int round = 0; round < 200; ++round) {
        const RowMat4 a = rng.matrix();
        const RowMat4 b = rng.matrix();
        const CGeoMatrix3d A = fromEigen(a), B = fromEigen(b);
        EXPECT_LT(maxDiff(A * B, a * b), 1e-11);
        CGeoMatrix3d C(A);
        // preMultBy puts its argument on the left: C becomes B * A, which in row form applies B
        // before A.
        C.preMultBy(B);
        EXPECT_LT(maxDiff(C, b * a), 1e-11);
        CGeoMatrix3d D(A);
        // The product has to be complete before the target is overwritten; writing entries
        // directly would feed new values into the later sums.
        D *= D; // operand is the target
        EXPECT_LT(maxDiff(D, a * a), 1e-11);

        // Determinants of such matrices can reach many thousands, so the allowed error grows with
        // their size and is absolute just for small ones.
        EXPECT_NEAR(A.det(), a.determinant(), 1e-9 * std::max(1.0, std::fabs(a.determinant())));
        // Close to singular the inverse magnifies rounding so much that the comparison would say
        // nothing.
        if (std::fabs(a.determinant()) < 1e-3)
            continue;
        const RowMat4 ai = a.inverse();
        // Large entries in the inverse mean a badly conditioned matrix, so the bounds are widened
        // by the largest of them.
        const double scale = std::max(1.0, ai.cwiseAbs().maxCoeff());
        EXPECT_LT(maxDiff(A.inverse(), ai), 1e-9 * scale);
        CGeoMatrix3d out;
        // The checked form reports success by its return value and writes to its first argument;
        // the bound 1e-12 is a relative one.
        ASSERT_TRUE(A.inverse(out, 1e-12));
        EXPECT_LT(maxDiff(out, ai), 1e-9 * scale);
        EXPECT_LT(maxDiff(out * A, RowMat4::Identity()), 1e-9 * scale);
        ++checked;
    }
    // Makes sure that the skip above has not emptied the test: more than 150 of the 200 matrices
    // must really have been inverted.
    EXPECT_GT(checked, 150);
}

TEST(StrandelMatrixEigen, PointRowAndColumnFormsAgree)
{
    Rng rng;
    for (int round = 0; round < 200; ++round) {
        const RowMat4 m = rng.affine();
        const CGeoMatrix3d M = fromEigen(m);
        // The fourth coordinate is 1, so the product with the matrix picks up the translation in
        // row 3.
        const Eigen::RowVector4d p(rng.uniform(-1e3, 1e3), rng.uniform(-1e3, 1e3),
                                   rng.uniform(-1e3, 1e3), 1.0);
        const Eigen::RowVector4d row = p * m;
        CGeoPoint3d q(p[0], p[1], p[2]);
        q.transformBy(M);
        EXPECT_NEAR(q.x, row[0], 1e-9);
        EXPECT_NEAR(q.y, row[1], 1e-9);
        EXPECT_NEAR(q.z, row[2], 1e-9);
        const CGeoPoint3d viaOperator = CGeoPoint3d(p[0], p[1], p[2]) * M;
        // Equality is exact here, so the operator and the in-place form must yield the same
        // rounded result for x.
        EXPECT_EQ(viaOperator.x, q.x);

        // Column form with the transposed matrix gives the same point.
        const RowMat4 mt = m.transpose();
        // A matrix on the left treats the point as a column, so it needs the transposed matrix,
        // with the translation in the last column.
        const CGeoPoint3d c = fromEigen(mt) * CGeoPoint3d(p[0], p[1], p[2]);
        EXPECT_NEAR(c.x, row[0], 1e-9);
        EXPECT_NEAR(c.y, row[1], 1e-9);
        EXPECT_NEAR(c.z, row[2], 1e-9);

        // Vectors: column form uses rows, row form uses columns, no translation.
        const Eigen::Vector3d v(rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(-5, 5));
        const Eigen::Vector3d col = m.topLeftCorner<3, 3>() * v;
        const Eigen::RowVector3d rw = v.transpose() * m.topLeftCorner<3, 3>();
        CGeoVector3d gv(v[0], v[1], v[2]);
        // Take care: transformBy on a vector is the column form, although on a point it is the row
        // form. For a rotation the two turn in opposite directions, so swapping the operator for
        // transformBy changes the result for vectors.
        gv.transformBy(M);
        EXPECT_NEAR(gv.x, col[0], 1e-11);
        EXPECT_NEAR(gv.y, col[1], 1e-11);
        EXPECT_NEAR(gv.z, col[2], 1e-11);
        // The operator on a vector is the row form and agrees with the direction in which points
        // turn.
        const CGeoVector3d gr = CGeoVector3d(v[0], v[1], v[2]) * M;
        EXPECT_NEAR(gr.x, rw[0], 1e-11);
        EXPECT_NEAR(gr.y, rw[1], 1e-11);
        EXPECT_NEAR(gr.z, rw[2], 1e-11);
    }
}

TEST(StrandelMatrixEigen, RotationScalingAndAlignmentBuildersAgree)
{
    Rng rng;
    for (int round = 0; round < 100; ++round) {
        // The axis gets a length between 0.5 and 3 on purpose, so that a builder which forgets to
        // normalize it fails.
        const Eigen::Vector3d axis = rng.unitVector() * rng.uniform(0.5, 3.0);
        const double angle = rng.uniform(-M_PI, M_PI);
        const Eigen::Vector3d base(rng.uniform(-10, 10), rng.uniform(-10, 10),
                                   rng.uniform(-10, 10));
        const Eigen::Vector3d p(rng.uniform(-10, 10), rng.uniform(-10, 10), rng.uniform(-10, 10));
        const Eigen::Matrix3d R = Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
        // Textbook form of a rotation about an axis through base: move base to the origin, turn,
        // move back.
        const Eigen::Vector3d expected = base + R * (p - base);

        const CGeoMatrix3d M = CGeoMatrix3d::rotation(
            angle, CGeoVector3d(axis[0], axis[1], axis[2]), CGeoPoint3d(base[0], base[1], base[2]));
        const CGeoPoint3d q = CGeoPoint3d(p[0], p[1], p[2]) * M;
        EXPECT_NEAR(q.x, expected[0], 1e-10);
        EXPECT_NEAR(q.y, expected[1], 1e-10);
        EXPECT_NEAR(q.z, expected[2], 1e-10);

        CGeoPoint3d r(p[0], p[1], p[2]);
        // rotateBy must match the matrix route above although it changes the point in place.
        r.rotateBy(angle, CGeoVector3d(axis[0], axis[1], axis[2]),
                   CGeoPoint3d(base[0], base[1], base[2]));
        EXPECT_NEAR(r.x, expected[0], 1e-10);
        EXPECT_NEAR(r.y, expected[1], 1e-10);
        EXPECT_NEAR(r.z, expected[2], 1e-10);

        // The vector rotation turns the same way as the point rotation.
        CGeoVector3d v(p[0], p[1], p[2]);
        // A free vector has no base point, so the expected result is R * p without the shifts.
        v.rotateBy(angle, CGeoVector3d(axis[0], axis[1], axis[2]));
        const Eigen::Vector3d rv = R * p;
        EXPECT_NEAR(v.x, rv[0], 1e-10);
        EXPECT_NEAR(v.y, rv[1], 1e-10);
        EXPECT_NEAR(v.z, rv[2], 1e-10);

        // Stretch along a direction: only the component along it scales.
        const double s = rng.uniform(0.2, 3.0);
        const Eigen::Vector3d d = rng.unitVector();
        const CGeoMatrix3d S = CGeoMatrix3d::scaling(CGeoVector3d(d[0], d[1], d[2]), s,
                                                     CGeoPoint3d(base[0], base[1], base[2]));
        const Eigen::Vector3d rel = p - base;
        // For s = 3, d = (1, 0, 0) and an offset rel = (2, 5, 0) the added part is 2 * 2 * d,
        // giving (6, 5, 0): x is tripled and y stays.
        const Eigen::Vector3d stretched = base + rel + (s - 1.0) * d.dot(rel) * d;
        const CGeoPoint3d sp = CGeoPoint3d(p[0], p[1], p[2]) * S;
        EXPECT_NEAR(sp.x, stretched[0], 1e-10);
        EXPECT_NEAR(sp.y, stretched[1], 1e-10);
        EXPECT_NEAR(sp.z, stretched[2], 1e-10);

        // Alignment of two frames: coordinates relative to frame 1 become the
        // same coordinates relative to frame 2.
        Eigen::Vector3d o1, o2, f1[3], f2[3];
        o1 = Eigen::Vector3d(rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(-5, 5));
        o2 = Eigen::Vector3d(rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(-5, 5));
        // The frame vectors are neither perpendicular nor of unit length, so the alignment cannot
        // take the transpose of a frame as its inverse.
        for (int k = 0; k < 3; ++k) {
            f1[k] = rng.unitVector() * rng.uniform(0.5, 2.0);
            f2[k] = rng.unitVector() * rng.uniform(0.5, 2.0);
        }
        Eigen::Matrix3d F1;
        F1 << f1[0].transpose(), f1[1].transpose(), f1[2].transpose();
        // Frame 1 has to be inverted, so nearly dependent vectors are skipped. Frame 2 needs no
        // such check, as it is just multiplied. This block stands last in the loop because
        // continue drops whatever follows it.
        if (std::fabs(F1.determinant()) < 0.05)
            continue;
        const Eigen::Vector3d abc(rng.uniform(-3, 3), rng.uniform(-3, 3), rng.uniform(-3, 3));
        // The same coefficients abc are laid off in both frames; the matrix should carry the first
        // point to the second.
        const Eigen::Vector3d in = o1 + abc[0] * f1[0] + abc[1] * f1[1] + abc[2] * f1[2];
        const Eigen::Vector3d want = o2 + abc[0] * f2[0] + abc[1] * f2[1] + abc[2] * f2[2];
        auto V = [](const Eigen::Vector3d& e) { return CGeoVector3d(e[0], e[1], e[2]); };
        auto P = [](const Eigen::Vector3d& e) { return CGeoPoint3d(e[0], e[1], e[2]); };
        const CGeoMatrix3d A = CGeoMatrix3d::alignCoordSys(P(o1), V(f1[0]), V(f1[1]), V(f1[2]),
                                                           P(o2), V(f2[0]), V(f2[1]), V(f2[2]));
        const CGeoPoint3d got = P(in) * A;
        // The bound is wider than above, because inverting a frame with a determinant down to 0.05
        // magnifies the rounding.
        EXPECT_NEAR(got.x, want[0], 1e-8);
        EXPECT_NEAR(got.y, want[1], 1e-8);
        EXPECT_NEAR(got.z, want[2], 1e-8);
    }
}

TEST(StrandelMatrixEigen, WorldToPlaneIsAnOrthonormalFrameOfTheNormal)
{
    Rng rng;
    for (int round = 0; round < 50; ++round) {
        // The normal has any length from 0.5 to 4, so the builder must normalize it itself.
        const Eigen::Vector3d n = rng.unitVector() * rng.uniform(0.5, 4.0);
        const CGeoMatrix3d W = CGeoMatrix3d::worldToPlane(CGeoVector3d(n[0], n[1], n[2]));
        const RowMat4 w = toEigen(W);
        const Eigen::Matrix3d b = w.topLeftCorner<3, 3>();
        // Perpendicular unit columns give the identity here; a skewed or scaled frame would not.
        EXPECT_LT((b.transpose() * b - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff(), 1e-12);
        EXPECT_NEAR(b.determinant(), 1.0, 1e-12); // right-handed u, v, m
        const Eigen::Vector3d m = n.normalized();
        // The unit normal is the third column, so in row form the new z of a point is its
        // component along the normal.
        EXPECT_LT((b.col(2) - m).cwiseAbs().maxCoeff(), 1e-12);
        const CGeoMatrix3d back = CGeoMatrix3d::planeToWorld(CGeoVector3d(n[0], n[1], n[2]));
        // In row form this goes from the plane to the world and back, so the product must be the
        // identity.
        EXPECT_LT(maxDiff(back * W, RowMat4::Identity()), 1e-12);
    }
}

TEST(StrandelMatrixEigen, JacobiEigenvaluesAndVectorsAgree)
{
    Rng rng;
    for (int round = 0; round < 100; ++round) {
        RowMat4 a = rng.matrix();
        // Makes the matrix symmetric, as the eigenvalue method requires. The call to eval is
        // needed because a stands on both sides: without it Eigen would read entries that it has
        // already overwritten.
        a = (a + a.transpose()).eval() / 2.0;
        const CGeoMatrix3d A = fromEigen(a);
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d> solver(a);
        const Eigen::Vector4d ev = solver.eigenvalues(); // ascending
        const CGeoMatrix3d values = A.eigenvalues(1e-14, 200);
        const CGeoMatrix3d vectors = A.eigenvectors(1e-14, 200);
        for (int k = 0; k < 4; ++k) {
            // The values stand in row 0 in descending order, Eigen's in ascending order; hence k
            // on one side and 3 - k on the other.
            EXPECT_NEAR(values(0, k), ev[3 - k], 1e-9) << "round " << round << " k " << k;
            Eigen::Vector4d v;
            // Column k of the vector matrix belongs to value k in row 0. Sorting the one without
            // the other would break this pairing.
            for (int r = 0; r < 4; ++r)
                v[r] = vectors(r, k);
            EXPECT_NEAR(v.norm(), 1.0, 1e-12);
            // Checks the defining equation a v = lambda v directly, which holds for either sign of
            // the vector.
            EXPECT_LT((a * v - ev[3 - k] * v).cwiseAbs().maxCoeff(), 1e-8);
            // Two unit vectors along the same line have a product of 1 or -1, so the absolute
            // value ignores the sign that Eigen happens to choose.
            EXPECT_NEAR(std::fabs(v.dot(solver.eigenvectors().col(3 - k))), 1.0, 1e-8);
            EXPECT_GE(v.sum(), 0.0); // each column is turned to a non-negative sum
        }
        // The rest of the value matrix is the identity.
        for (int i = 1; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(values(i, j), i == j ? 1.0 : 0.0);
    }
}

TEST(StrandelMatrixEigen, EigenvaluesOfRepeatedValuesAreEachKept)
{
    // diag(2, 5, 2, 5): a sort that merged ties would lose two entries.
    const double d[16] = {2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 2, 0, 0, 0, 0, 5};
    // The matrix is already diagonal, so no rotation has to round anything and the values can be
    // compared exactly.
    const CGeoMatrix3d values = CGeoMatrix3d(d, 16).eigenvalues(1e-12, 10);
    EXPECT_EQ(values(0, 0), 5.0);
    EXPECT_EQ(values(0, 1), 5.0);
    EXPECT_EQ(values(0, 2), 2.0);
    EXPECT_EQ(values(0, 3), 2.0);
    const CGeoMatrix3d vectors = CGeoMatrix3d(d, 16).eigenvectors(1e-12, 10);
    // Ties in index order: the vectors are e1, e3, e0, e2.
    EXPECT_EQ(vectors(1, 0), 1.0);
    // The value 5 stands at indices 1 and 3, the value 2 at 0 and 2. A sort that does not keep
    // equal values in their order could swap the columns within a pair.
    EXPECT_EQ(vectors(3, 1), 1.0);
    EXPECT_EQ(vectors(0, 2), 1.0);
    EXPECT_EQ(vectors(2, 3), 1.0);
}

TEST(StrandelQuaternionEigen, MatrixConversionsProductAndSlerpAgree)
{
    Rng rng;
    for (int round = 0; round < 200; ++round) {
        const Eigen::Quaterniond qa = rng.unitQuaternion();
        const Eigen::Quaterniond qb = rng.unitQuaternion();
        const CGeoQuaternion a = fromEigen(qa), b = fromEigen(qb);

        // ToMatrix is the row-form matrix: the transpose of Eigen's rotation.
        const Eigen::Matrix3d R = qa.toRotationMatrix();
        const CGeoMatrix3d M = a.ToMatrix();
        // The indices are swapped between the two sides, which is the transposition.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(M(i, j), R(j, i), 1e-14);
        EXPECT_EQ(M(3, 3), 1.0);

        // Back from the matrix: the same quaternion or its negative.
        EXPECT_LT(quatDiffUpToSign(CGeoQuaternion(M), qa), 1e-12);

        // a * b rotates by a, then by b: Eigen's qb * qa.
        const Eigen::Quaterniond prod = qb * qa;
        // With row-form matrices this order carries over: the matrix of a * b is the matrix of a
        // times the matrix of b. The signs are compared as well, since a product is fully
        // determined.
        const CGeoQuaternion ab = a * b;
        EXPECT_NEAR(ab.w, prod.w(), 1e-14);
        EXPECT_NEAR(ab.x, prod.x(), 1e-14);
        EXPECT_NEAR(ab.y, prod.y(), 1e-14);
        EXPECT_NEAR(ab.z, prod.z(), 1e-14);

        const double t = rng.uniform(0.01, 0.99);
        const Eigen::Quaterniond s = qa.slerp(t, qb);
        // For a negative dot product Eigen negates the second quaternion to take the shorter arc.
        // The same has to happen here, because the components are compared with their signs.
        const CGeoQuaternion gs = CGeoQuaternion::slerp(a, b, t);
        EXPECT_NEAR(gs.w, s.w(), 1e-10) << "round " << round;
        EXPECT_NEAR(gs.x, s.x(), 1e-10);
        EXPECT_NEAR(gs.y, s.y(), 1e-10);
        EXPECT_NEAR(gs.z, s.z(), 1e-10);

        // Angle and axis of the rotation.
        const Eigen::AngleAxisd aa(qa.w() < 0 ? Eigen::Quaterniond(-qa.coeffs()) : qa);
        // With a negative w the angle comes out above pi, as the case of w = -1 and 2 pi in a
        // later test shows. Both sides therefore use the representative with w not below zero,
        // whose angle is at most pi.
        const double angle = a.w < 0
                                 ? fromEigen(Eigen::Quaterniond(-qa.coeffs())).getRotationAngle()
                                 : a.getRotationAngle();
        EXPECT_NEAR(angle, aa.angle(), 1e-9);
    }
}

TEST(StrandelMatrixEdgeCases, ConstructionAndTranslation)
{
    const double p[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // A count of 3 reads nine doubles as the 3x3 block, row by row, and fills the fourth row and
    // column from the identity.
    const CGeoMatrix3d m3(p, 3);
    const double rows3[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<const double*>(m3)[i], rows3[i]);
    // These counts, even 0, read sixteen doubles. A caller must supply a full array whatever the
    // count says, except with 3.
    for (int n : {16, 4, 0, 7}) {
        const CGeoMatrix3d m(p, n);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(static_cast<const double*>(m)[i], p[i]) << "n=" << n;
    }
    CGeoMatrix3d t;
    t.setTranslation(CGeoVector3d(5, 6, 7));
    const CGeoPoint3d q = CGeoPoint3d(1, 1, 1) * t;
    EXPECT_EQ(q.x, 6.0);
    EXPECT_EQ(q.y, 7.0);
    EXPECT_EQ(q.z, 8.0);

    // A last column (0, 0, 0, 2) gives w = 0.5 and the result is not divided.
    CGeoMatrix3d h;
    h(3, 3) = 2.0;
    h.setTranslation(CGeoVector3d(4, 8, 12));
    const CGeoPoint3d hw = CGeoPoint3d(1, 1, 1) * h;
    // Here x is 1 * 1 + 0.5 * 4 = 3. Dividing the whole sum by 2 would give 2.5 instead, so
    // callers must not expect a full projective division.
    EXPECT_EQ(hw.x, 1.0 + 0.5 * 4.0);
    EXPECT_EQ(hw.y, 1.0 + 0.5 * 8.0);
    EXPECT_EQ(hw.z, 1.0 + 0.5 * 12.0);
}

TEST(StrandelMatrixEdgeCases, InversionOfRegularAndSingularMatrices)
{
    // diag(2, 4, 8, 1) with translation (1, 2, 3) maps (1,1,1) to (3, 6, 11).
    CGeoMatrix3d m;
    m(0, 0) = 2;
    m(1, 1) = 4;
    m(2, 2) = 8;
    m.setTranslation(CGeoVector3d(1, 2, 3));
    const CGeoPoint3d img = CGeoPoint3d(1, 1, 1) * m;
    EXPECT_EQ(img.x, 3.0);
    EXPECT_EQ(img.y, 6.0);
    EXPECT_EQ(img.z, 11.0);
    // The point comes back through the inverse: (3 - 1) / 2, (6 - 2) / 4 and (11 - 3) / 8 are each
    // 1.
    const CGeoPoint3d back = img * m.inverse();
    EXPECT_NEAR(back.x, 1.0, 1e-15);
    EXPECT_NEAR(back.y, 1.0, 1e-15);
    EXPECT_NEAR(back.z, 1.0, 1e-15);

    // Permutation-like matrix: the inverse is exact.
    const double perm[16] = {1, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 100, 0, -3, 0, 0};
    const CGeoMatrix3d P(perm, 16);
    // The 0.5 in row 1, column 2 turns into 2 in row 2, column 1, and the other entries likewise.
    // Three diagonal entries are zero, so elimination must look for pivots elsewhere.
    const CGeoMatrix3d Pi = P.inverse();
    const double expected[16] = {1, 0, 0, 0, 0, 0, 0, -1.0 / 3.0, 0, 2, 0, 0, 0, 0, 0.01, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<const double*>(Pi)[i], expected[i]) << i;

    // Singular matrices: the checked inverse reports failure and leaves the
    // output alone; the in-place invert still returns a finite matrix.
    const double zeros[16] = {};
    const CGeoMatrix3d Z(zeros, 16);
    CGeoMatrix3d out;
    // A mark that shows whether the failed call below touched its output.
    out(0, 1) = 42.0;
    EXPECT_FALSE(Z.inverse(out, 0.0));
    EXPECT_EQ(out(0, 1), 42.0);
    CGeoMatrix3d zi(Z);
    zi.invert();
    double largest = 0.0;
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(std::isfinite(static_cast<const double*>(zi)[i]));
        largest = std::max(largest, std::fabs(static_cast<const double*>(zi)[i]));
    }
    // A huge entry is the one sign that the in-place form met a singular matrix, since it reports
    // nothing. Code that must know should use the checked form.
    EXPECT_GE(largest, 1e10);

    // Rank 3: row 3 = row 0 + row 1.  Rounding leaves a tiny pivot, which the
    // relative tolerance recognises.
    const double rank3[16] = {1.1, 2.3, -0.7, 0.2,  0.4, -1.9, 3.3, 1.0,
                              2.2, 0.5, 0.9,  -1.4, 1.5, 0.4,  2.6, 1.2};
    // The decimals are not exact in binary, so the dependent row does not cancel to a clean zero;
    // a tolerance of 0 could let the leftover pass as a pivot.
    EXPECT_FALSE(CGeoMatrix3d(rank3, 16).inverse(out, 1e-12));
    EXPECT_TRUE(CGeoMatrix3d::kIdentity.inverse(out, 1e-12));
    EXPECT_TRUE(out.isIdentity());
    const double withNan[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, std::nan(""), 0, 0, 0, 0, 1};
    // Comparisons with NaN are false, so the pivot test must be arranged to reject such a value
    // instead of letting it through.
    EXPECT_FALSE(CGeoMatrix3d(withNan, 16).inverse(out, 1e-12));
}

TEST(StrandelMatrixEigen, CheckedInverseOfAffineMatricesWithLargeCoordinates)
{
    // Survey coordinates: the size of the translation does not make the
    // matrix singular; the inverse maps points back.
    for (double scale : {1.0, 1e-3, 1e-6})
        for (double t : {1e3, 1e7, 1e9}) {
            CGeoMatrix3d m =
                CGeoMatrix3d::rotation(0.7, CGeoVector3d(1, 2, 3)) * CGeoMatrix3d::scaling(scale);
            // Set after the product, so the translation keeps its large value and is neither
            // turned nor scaled.
            m.setTranslation(CGeoVector3d(t, -2 * t, 0.5 * t));
            CGeoMatrix3d inv;
            ASSERT_TRUE(m.inverse(inv, 1e-10)) << scale << " " << t;
            const RowMat4 ei = toEigen(m).inverse();
            // The bound follows the largest entry of the inverse, which reaches the order of 1e15
            // for a scale of 1e-6 and t = 1e9.
            EXPECT_LT((toEigen(inv) - ei).cwiseAbs().maxCoeff(), 1e-12 * ei.cwiseAbs().maxCoeff());
            const CGeoPoint3d p(0.25 * t, 0.5 * t, -t);
            const CGeoPoint3d back = (p * m) * inv;
            // At t = 1e9 and scale 1e-6, rounding the moved point costs about 1e-7, which the
            // inverse magnifies by 1e6 to about 0.1. The bound of 1e-9 * t = 1 leaves room for
            // that.
            EXPECT_NEAR(back.x, p.x, 1e-9 * t);
            EXPECT_NEAR(back.z, p.z, 1e-9 * t);
        }
}

TEST(StrandelMatrixEdgeCases, PredicatesAndBuilders)
{
    CGeoMatrix3d small;
    small(0, 0) = small(1, 1) = small(2, 2) = 1e-5;
    EXPECT_FALSE(CGeoMatrix3d::kIdentity.isSingular());
    // The determinant is 1e-15, small enough to count as singular here, although the checked
    // inverse above succeeds even at a scale of 1e-6. The two tests are not interchangeable.
    EXPECT_TRUE(small.isSingular());

    const CGeoMatrix3d d2 = CGeoMatrix3d::scaling(2.0);
    // Equal factors on perpendicular axes satisfy the first predicate. The second also demands a
    // factor of 1, which the factor 2 fails and a pure rotation meets.
    EXPECT_TRUE(d2.isScaledOrtho());
    EXPECT_FALSE(d2.isUniScaledOrtho());
    EXPECT_TRUE(CGeoMatrix3d::rotation(0.3, CGeoVector3d(1, 2, 3)).isUniScaledOrtho());
    EXPECT_EQ(d2.scale(), 2.0);

    // Equality accepts a difference equal to the tolerance.
    CGeoMatrix3d nearly;
    nearly(2, 1) = 0.5;
    CGeoTol tol;
    // 0.5 is exact in binary, so the difference really equals the tolerance and the outcome at the
    // limit is not left to rounding.
    tol.setEqualPoint(0.5);
    EXPECT_TRUE(nearly.isEqualTo(CGeoMatrix3d::kIdentity, tol));
    tol.setEqualPoint(0.4999);
    EXPECT_FALSE(nearly.isEqualTo(CGeoMatrix3d::kIdentity, tol));

    const CGeoPoint3d r =
        CGeoPoint3d(2, 0, 0) *
        CGeoMatrix3d::rotation(M_PI / 2, CGeoVector3d(0, 0, 1), CGeoPoint3d(1, 0, 0));
    // Relative to the base (1, 0, 0) the point is (1, 0, 0). The quarter turn makes it (0, 1, 0),
    // and adding the base gives (1, 1, 0).
    EXPECT_NEAR(r.x, 1.0, 1e-15);
    EXPECT_NEAR(r.y, 1.0, 1e-15);
    EXPECT_NEAR(r.z, 0.0, 1e-15);

    // An unnormalised normal is not a reflection: block I - 2 n n^T.
    const CGeoMatrix3d mz = CGeoMatrix3d::mirroring(CGeoVector3d(0, 0, 2));
    EXPECT_EQ(mz(0, 0), 1.0);
    EXPECT_EQ(mz(1, 1), 1.0);
    // For the normal (0, 0, 2) the entry is 1 - 2 * 2 * 2 = -7. A caller who wants a true mirror
    // must pass a unit normal.
    EXPECT_EQ(mz(2, 2), -7.0);

    const CGeoPoint3d through =
        CGeoPoint3d(1, 2, 3) * CGeoMatrix3d::mirroring(CGeoPoint3d(1, 1, 1));
    // Reflection through a point c is 2c - p: (2 - 1, 2 - 2, 2 - 3) = (1, 0, -1).
    EXPECT_EQ(through.x, 1.0);
    EXPECT_EQ(through.y, 0.0);
    EXPECT_EQ(through.z, -1.0);

    const CGeoPoint3d turned =
        CGeoPoint3d(1, 0, 0) *
        CGeoMatrix3d::getRotateTo(CGeoVector3d(1, 0, 0), CGeoVector3d(0, 1, 0));
    EXPECT_NEAR(turned.x, 0.0, 1e-15);
    EXPECT_NEAR(turned.y, 1.0, 1e-15);
    EXPECT_NEAR(turned.z, 0.0, 1e-15);

    const double dg[16] = {3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2};
    // A tolerance of 0 must still end on a matrix that is already diagonal, and a coarse 0.5 must
    // not disturb the values or their sorting.
    for (double eps : {0.0, 1e-12, 0.5}) {
        const CGeoMatrix3d v = CGeoMatrix3d(dg, 16).eigenvalues(eps, 50);
        EXPECT_EQ(v(0, 0), 4.0);
        EXPECT_EQ(v(0, 1), 3.0);
        EXPECT_EQ(v(0, 2), 2.0);
        EXPECT_EQ(v(0, 3), 1.0);
    }
}

TEST(StrandelQuaternionEdgeCases, SlerpPowAndAngles)
{
    const CGeoQuaternion q(0.8, 0.6, 0.0, 0.0);
    // Between equal quaternions the angle is 0, and the usual formula would divide by its sine.
    // The case needs its own path, which must return q.
    const CGeoQuaternion same = CGeoQuaternion::slerp(q, q, 0.5);
    EXPECT_DOUBLE_EQ(same.w, 0.8);
    EXPECT_DOUBLE_EQ(same.x, 0.6);

    CGeoQuaternion half;
    half.setToRotateAboutZ(M_PI);
    const CGeoQuaternion quarter =
        CGeoQuaternion::slerp(CGeoQuaternion::kQuaternionIdentity, half, 0.5);
    // Halfway from no turn to a half-turn is a quarter turn, whose quaternion holds the cosine and
    // sine of half its angle, pi / 4.
    EXPECT_NEAR(quarter.w, std::cos(M_PI / 4), 1e-15);
    EXPECT_NEAR(quarter.z, std::sin(M_PI / 4), 1e-15);
    EXPECT_NEAR(quarter.getRotationAngle(), M_PI / 2, 1e-12);

    // The angle is twice the arc cosine of w, so w = -1 gives 2 pi and not 0, even though the
    // rotation changes nothing.
    EXPECT_EQ(CGeoQuaternion(-1, 0, 0, 0).getRotationAngle(), 2 * M_PI);
    // Without a rotation there is no axis; the x axis is returned so that the caller still gets a
    // unit vector.
    EXPECT_EQ(CGeoQuaternion(1, 0, 0, 0).getRotationAxis().x, 1.0);
    CGeoQuaternion zero(0, 0, 0, 0);
    // A zero quaternion has no direction to keep, so it becomes the identity instead of a division
    // by zero.
    zero.normalize();
    EXPECT_EQ(zero.w, 1.0);

    // pow(q, t) of a rotation by a is the rotation by t a about the same axis.
    CGeoQuaternion r;
    r.setToRotateAboutAxis(CGeoVector3d(0, 3, 4), 1.2);
    const CGeoQuaternion p = CGeoQuaternion::pow(r, 0.25);
    // The axis (0, 3, 4) has length 5 and is normalized to (0, 0.6, 0.8); the angle is 0.25 * 1.2
    // = 0.3.
    EXPECT_NEAR(p.getRotationAngle(), 0.3, 1e-12);
    EXPECT_NEAR(p.getRotationAxis().y, 0.6, 1e-12);
    EXPECT_NEAR(p.getRotationAxis().z, 0.8, 1e-12);
    // Near the identity pow returns q unchanged.
    const CGeoQuaternion tiny(0.99995, 0.01, 0.0, 0.0);
    // A real third power would have an x of about 0.03. The unchanged 0.01 shows that the exponent
    // is ignored this close to the identity.
    EXPECT_EQ(CGeoQuaternion::pow(tiny, 3.0).x, 0.01);
}

TEST(StrandelMatrixEigen, GeneralProductOfManyRowsAgrees)
{
    // Long products spread their rows over threads.
    Rng rng;
    // The row counts range from a single row to 1000, so short products and long ones are both
    // held to the same result.
    for (int n : {1, 3, 64, 1000}) {
        for (int p : {1, 4, 7}) {
            // Both operands are stored by rows, because multiplyMatrices receives bare pointers
            // and reads them that way.
            Eigen::Matrix<double, Eigen::Dynamic, 4, Eigen::RowMajor> a(n, 4);
            Eigen::Matrix<double, 4, Eigen::Dynamic, Eigen::RowMajor> b(4, p);
            for (int i = 0; i < a.size(); ++i)
                a.data()[i] = rng.uniform(-3, 3);
            for (int i = 0; i < b.size(); ++i)
                b.data()[i] = rng.uniform(-3, 3);
            const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> expected =
                a * b;
            // Filled with -1 so that an entry the product fails to write stands out, such as a row
            // at the seam between two threads.
            std::vector<double> out(static_cast<std::size_t>(n * p), -1.0);
            multiplyMatrices(out.data(), a.data(), b.data(), n, p);
            double worst = 0.0;
            for (int i = 0; i < n * p; ++i)
                worst = std::max(worst, std::fabs(out[i] - expected.data()[i]));
            EXPECT_LT(worst, 1e-13) << n << "x" << p;
        }
    }
    const RowMat4 m = rng.matrix();
    double a[16], b[16];
    std::memcpy(a, m.data(), sizeof(a));
    // The identity is an expression without storage of its own, so eval turns it into a matrix
    // that has data to copy.
    std::memcpy(b, RowMat4::Identity().eval().data(), sizeof(b));
    // The first matrix is replaced by its inverse, which is why a copy goes in and m stays
    // available for the comparison.
    EXPECT_TRUE(gaussJordan(a, b, 0));
    RowMat4 inv;
    std::memcpy(inv.data(), a, sizeof(a));
    EXPECT_LT((inv - m.inverse()).cwiseAbs().maxCoeff(),
              1e-9 * std::max(1.0, m.inverse().cwiseAbs().maxCoeff()));
    double zeros[16] = {}, rhs[16] = {};
    // No pivot can be found in a zero matrix, and the function must say so by returning false.
    EXPECT_FALSE(gaussJordan(zeros, rhs, 0));
}

TEST(StrandelMatrixEigen, ProjectionOnALineAndHalfTurnAboutItAgree)
{
    // Worked values: the foot of (2, 5, 1) on the line through the origin
    // along (1, 1, 0) is (3.5, 3.5, 0); the half-turn about the parallel to x
    // through (0, 0, 1) sends (2, 3, 4) to (2, -3, -2).
    const CGeoPoint3d foot =
        CGeoPoint3d(2, 5, 1).projectOnLine(CGeoLine3d(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 1, 0)));
    // The product of (2, 5, 1) and (1, 1, 0) is 7 and the squared length of the direction is 2, so
    // the foot is 3.5 times the direction.
    EXPECT_NEAR(foot.x, 3.5, 1e-14);
    EXPECT_NEAR(foot.y, 3.5, 1e-14);
    EXPECT_NEAR(foot.z, 0.0, 1e-14);
    const CGeoLine3d high(CGeoPoint3d(0, 0, 1), CGeoPoint3d(5, 0, 1));
    const CGeoPoint3d turned = CGeoPoint3d(2, 3, 4) * CGeoMatrix3d::mirroring(high);
    EXPECT_NEAR(turned.x, 2.0, 1e-14);
    EXPECT_NEAR(turned.y, -3.0, 1e-14);
    EXPECT_NEAR(turned.z, -2.0, 1e-14);

    // Random lines, also far from the origin: foot by Eigen's line projection,
    // matrix by 2 u u^T - I with translation 2 f (f the foot of the origin).
    Rng rng;
    for (int round = 0; round < 200; ++round) {
        // The first hundred lines lie near the origin, the rest up to 1e5 away, where products of
        // coordinates lose digits.
        const double reach = round < 100 ? 10.0 : 1e5;
        const Eigen::Vector3d a(rng.uniform(-reach, reach), rng.uniform(-reach, reach),
                                rng.uniform(-reach, reach));
        const Eigen::Vector3d dir = rng.unitVector() * rng.uniform(0.5, 20.0);
        const Eigen::Vector3d b = a + dir;
        const CGeoLine3d line(CGeoPoint3d(a[0], a[1], a[2]), CGeoPoint3d(b[0], b[1], b[2]));
        const Eigen::ParametrizedLine<double, 3> el(a, dir.normalized());
        // The foot of the origin is a difference of products of the
        // coordinates: its rounding grows with their square.
        const double size = std::max({1.0, a.norm(), b.norm()});
        // For points about 1e5 from the origin this allows 1e-15 * 1e10 = 1e-5, while near the
        // origin the floor of 1e-10 applies.
        const double tol = std::max(1e-10, 1e-15 * size * size);

        const Eigen::Vector3d p(rng.uniform(-reach, reach), rng.uniform(-reach, reach),
                                rng.uniform(-reach, reach));
        const Eigen::Vector3d ef = el.projection(p);
        const CGeoPoint3d f = CGeoPoint3d(p[0], p[1], p[2]).projectOnLine(line);
        EXPECT_NEAR(f.x, ef[0], tol);
        EXPECT_NEAR(f.y, ef[1], tol);
        EXPECT_NEAR(f.z, ef[2], tol);

        const Eigen::Vector3d u = dir.normalized();
        RowMat4 expected = RowMat4::Identity();
        // This block is symmetric, so the row and column forms agree in it and just the place of
        // the translation matters.
        expected.topLeftCorner<3, 3>() = 2.0 * u * u.transpose() - Eigen::Matrix3d::Identity();
        // The half-turn sends the origin to its mirror image, twice its foot on the line. In row
        // form that is the translation in row 3.
        expected.block<1, 3>(3, 0) = 2.0 * el.projection(Eigen::Vector3d::Zero()).transpose();
        const CGeoMatrix3d M = CGeoMatrix3d::mirroring(line);
        EXPECT_LT(maxDiff(M, expected), tol);
        CGeoMatrix3d S;
        S.setToMirroring(line);
        // Both ways of building must give identical entries, so the difference is compared with 0
        // and not with a bound.
        EXPECT_EQ(maxDiff(S, toEigen(M)), 0.0);

        // Each point goes to its mirror image in the line: 2 foot - p.
        const CGeoPoint3d image = CGeoPoint3d(p[0], p[1], p[2]) * M;
        const Eigen::Vector3d eimage = 2.0 * ef - p;
        // Ten times the tolerance, since errors in the matrix entries are multiplied by the
        // coordinates of the point and then added up.
        EXPECT_NEAR(image.x, eimage[0], 10.0 * tol);
        EXPECT_NEAR(image.y, eimage[1], 10.0 * tol);
        EXPECT_NEAR(image.z, eimage[2], 10.0 * tol);
    }

    // A line whose points coincide has no direction: its start is the foot,
    // and the half-turn degenerates to the reflection through that point
    // (finite, never NaN).
    const CGeoLine3d dot(CGeoPoint3d(1, 2, 3), CGeoPoint3d(1, 2, 3 + 1e-12));
    const CGeoPoint3d f0 = CGeoPoint3d(7, -4, 9).projectOnLine(dot);
    EXPECT_EQ(f0.x, 1.0);
    EXPECT_EQ(f0.y, 2.0);
    EXPECT_EQ(f0.z, 3.0);
    const CGeoPoint3d r0 = CGeoPoint3d(7, -4, 9) * CGeoMatrix3d::mirroring(dot);
    // Reflection through (1, 2, 3) gives 2 * (1, 2, 3) - (7, -4, 9) = (-5, 8, -3).
    EXPECT_EQ(r0.x, -5.0);
    EXPECT_EQ(r0.y, 8.0);
    EXPECT_EQ(r0.z, -3.0);
}

// The inline row form gives rowProduct's bits: affine and projective
// matrices, one whose divisor is 1 for some points only, sums of -0 terms
// only (a zero translation of either sign), infinities and NaN.
TEST(StrandelMatrixBatch, InlineRowFormMatchesTheGeneralOne)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The list mixes signed zeros, infinities, a NaN, values near overflow and a subnormal number,
    // for which a shortcut in the arithmetic would most easily change a result.
    std::vector<CGeoPoint3d> points = {{-0.0, -0.0, -0.0}, {0.0, -0.0, 0.0},    {1.0, 0.0, 0.0},
                                       {0.0, 1.0, 0.0},    {inf, 1.0, 2.0},     {1.0, -inf, nan},
                                       {1e308, 1e308, 0},  {-5e-324, 0, 1e-300}};
    for (int i = 0; i < 100; ++i)
        points.emplace_back(u(rng), u(rng), u(rng));
    CGeoMatrix3d negativeZeros; // -0 translation: the sums of -0 terms
    negativeZeros(3, 0) = -0.0;
    negativeZeros(3, 1) = -0.0;
    negativeZeros(3, 2) = -0.0;
    negativeZeros(0, 1) = -0.0;
    const CGeoMatrix3d affine =
        CGeoMatrix3d::rotation(0.3, CGeoVector3d(3, -1, 2), CGeoPoint3d(1, 2, 3)) *
        CGeoMatrix3d::scaling(2.5) * CGeoMatrix3d::translation(CGeoVector3d(5e5, -3e6, 7.0));
    CGeoMatrix3d projective = affine;
    // The divisor becomes 0.25 x + 2, so a point with x = 1 is divided by 2.25.
    projective(0, 3) = 0.25;
    projective(3, 3) = 2.0;
    CGeoMatrix3d sometimes = affine; // divisor 1 where x = 0
    // The divisor is 0.5 x + 1. Within one matrix some points can thus skip the division while
    // others need it, so the choice must be made per point.
    sometimes(0, 3) = 0.5;
    for (const CGeoMatrix3d& m : {negativeZeros, affine, projective, sometimes})
        for (const CGeoPoint3d& p : points) {
            const CGeoPoint3d inline_ = p * m, general = rowProduct(p, m);
            for (unsigned k = 0; k < 3; ++k) {
                const double a = inline_[k], b = general[k];
                // NaN results are handled apart, because their bits may differ without meaning
                // anything.
                if (std::isnan(a) || std::isnan(b))
                    EXPECT_TRUE(std::isnan(a) && std::isnan(b));
                else
                    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                        << p.x << " " << p.y << " " << p.z << " [" << k << "] " << a << " " << b;
            }
        }
}

// The batch transform gives the bits of one point per call: affine and
// projective matrices, signed zeros, infinities and NaN (which take the
// division), and in place.
TEST(StrandelMatrixBatch, TransformPointsMatchesOnePointPerCall)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1e6, 1e6);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<CGeoPoint3d> points;
    for (int i = 0; i < 200; ++i)
        points.emplace_back(u(rng), u(rng), u(rng));
    points.emplace_back(-0.0, -0.0, -0.0);
    points.emplace_back(0.0, -0.0, 1.0);
    points.emplace_back(inf, 1.0, 2.0);
    points.emplace_back(1.0, -inf, nan);
    const CGeoMatrix3d affine =
        CGeoMatrix3d::rotation(0.7, CGeoVector3d(1, 2, 3), CGeoPoint3d(10, -5, 2)) *
        CGeoMatrix3d::translation(CGeoVector3d(5e5, 3.2e6, 0.0));
    CGeoMatrix3d zeros; // a zero translation and a zero axis entry of either sign
    zeros(0, 1) = -0.0;
    zeros(3, 0) = -0.0;
    CGeoMatrix3d projective = affine;
    // For the random points, x up to 1e6 changes the divisor by at most 0.1 around 2, so it stays
    // well away from zero.
    projective(0, 3) = 1e-7;
    projective(3, 3) = 2.0;
    for (const CGeoMatrix3d& m : {affine, zeros, projective}) {
        // Two targets: a separate array, and a copy of the points that serves as source and target
        // at once.
        std::vector<CGeoPoint3d> batch(points.size()), inPlace = points;
        m.transformPoints(points.data(), batch.data(), points.size());
        // In place, the three coordinates of a point must be read before any of them is written,
        // or y and z would be computed from the new x.
        m.transformPoints(inPlace.data(), inPlace.data(), inPlace.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const CGeoPoint3d one = points[i] * m;
            // The same bits, except that a NaN may carry another sign or
            // payload (compilers may swap the operands of a sum).
            for (const CGeoPoint3d* got : {&batch[i], &inPlace[i]})
                for (unsigned k = 0; k < 3; ++k) {
                    // A plain == would miss a lost sign of zero, so the values are taken out as
                    // doubles and their bytes compared.
                    const double a = (*got)[k], b = one[k];
                    if (std::isnan(a) || std::isnan(b))
                        EXPECT_TRUE(std::isnan(a) && std::isnan(b)) << i;
                    else
                        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
                }
        }
    }
}
