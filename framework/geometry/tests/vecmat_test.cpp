// Vector and matrix functions on arrays of doubles.
#include <cmath>
#include <random>
#include <vector>

#include "QnGeVecMat.h"
#include "test_support.h"

namespace {

// Copies element by element because Eigen stores matrices by columns by default, while these
// arrays are stored by rows: in a 2 x 3 array, element (1, 0) is a[3].
Eigen::MatrixXd rowMajor(const double* a, int r, int c)
{
    Eigen::MatrixXd m(r, c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            m(i, j) = a[i * c + j];
    return m;
}

} // namespace

TEST(VecMatTest, ScalarAndVectorFunctions)
{
    // Arguments outside [-1, 1] are clamped, so a cosine slightly above 1 from rounding gives 0
    // instead of the NaN of std::acos.
    EXPECT_EQ(ge_safe_acos(1.0000001), 0.0);
    EXPECT_EQ(ge_safe_acos(-2.0), 3.141592653589793);
    EXPECT_DOUBLE_EQ(ge_safe_acos(0.5), M_PI / 3.0);

    double zero[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, v[3] = {1, 2, 2}, w[3] = {-2, 1, 0};
    // A zero vector has no direction; the function returns 0 for it instead of dividing by its
    // zero length.
    EXPECT_EQ(ge_vector_cos(zero, ex), 0.0);
    EXPECT_DOUBLE_EQ(ge_vector_cos(v, ex), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(ge_vector_len(v), 3.0);
    EXPECT_EQ(ge_vector_dot_vector(v, w), 0.0);
    double c[3];
    EXPECT_EQ(ge_vector_cross_vector(v, w, c), 0);
    const Eigen::Vector3d ec = Eigen::Vector3d(1, 2, 2).cross(Eigen::Vector3d(-2, 1, 0));
    EXPECT_EQ(c[0], ec.x());
    EXPECT_EQ(c[1], ec.y());
    EXPECT_EQ(c[2], ec.z());

    EXPECT_DOUBLE_EQ(ge_get_dist(0, 0, 3, 4), 5.0);
    EXPECT_DOUBLE_EQ(ge_get_dist(1, 1, 1, 2, 3, 3), 3.0);

    double x = 5, y = 7;
    // Expresses the point relative to a new origin: (5, 7) seen from (2, 3) is (3, 4). The
    // rotation below likewise turns the axes and not the point, so (1, 0) becomes (0, -1) after a
    // quarter turn.
    ge_shift_coordinate(2, 3, &x, &y);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 4.0);
    x = 1;
    y = 0;
    ge_rotate_coordinate(M_PI / 2, &x, &y);
    EXPECT_NEAR(x, 0.0, 1e-15);
    EXPECT_NEAR(y, -1.0, 1e-15);

    // Coincident points leave the output untouched; both names normalise.
    double same[3] = {1, 1, 1}, out[3] = {7, 8, 9};
    ge_form_vector_normalized(same, same, out);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[2], 9.0);
    double to[3] = {0, 3, 4};
    ge_form_vector(zero, to, out);
    // The difference (0, 3, 4) has length 5, hence (0, 0.6, 0.8).
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    EXPECT_DOUBLE_EQ(out[1], 0.6);
    EXPECT_DOUBLE_EQ(out[2], 0.8);
}

TEST(VecMatTest, ProductsAgreeWithEigen)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    std::vector<double> a(2 * 3), b(3 * 4), c(4 * 2), r(2 * 4), d(2 * 2), at(3 * 2);
    for (auto* vec : {&a, &b, &c, &at})
        for (double& e : *vec)
            e = u(rng);
    // The sizes are the rows of the result, the common inner size and the columns of the result.
    // The transposing variant takes the same three numbers, although its left array is stored as 3
    // x 2.
    ge_mut_matrix(r.data(), a.data(), b.data(), 2, 3, 4);
    EXPECT_EIGEN_NEAR(rowMajor(r.data(), 2, 4), rowMajor(a.data(), 2, 3) * rowMajor(b.data(), 3, 4),
                      1e-12);

    // a stored as 3 x 2: the product uses its transpose.
    ge_mut_matrix_1(r.data(), at.data(), b.data(), 2, 3, 4);
    EXPECT_EIGEN_NEAR(
        rowMajor(r.data(), 2, 4),
        Eigen::MatrixXd(rowMajor(at.data(), 3, 2).transpose()) * rowMajor(b.data(), 3, 4), 1e-12);

    // The four sizes chain the factors: 2 x 3 times 3 x 4 times 4 x 2 gives a 2 x 2 result.
    ge_mut_matrix_lr(d.data(), a.data(), b.data(), c.data(), 2, 3, 4, 2);
    EXPECT_EIGEN_NEAR(
        rowMajor(d.data(), 2, 2),
        rowMajor(a.data(), 2, 3) * rowMajor(b.data(), 3, 4) * rowMajor(c.data(), 4, 2), 1e-11);
    ge_mut_matrix_lr_1(d.data(), at.data(), b.data(), c.data(), 2, 3, 4, 2);
    EXPECT_EIGEN_NEAR(rowMajor(d.data(), 2, 2),
                      Eigen::MatrixXd(rowMajor(at.data(), 3, 2).transpose()) *
                          rowMajor(b.data(), 3, 4) * rowMajor(c.data(), 4, 2),
                      1e-11);

    // A 2x3 by a 3x1 gives a 2x1.
    const double m23[6] = {1, 2, 3, 4, 5, 6}, v31[3] = {1, 0, -1};
    double o21[2];
    ge_mut_matrix(o21, m23, v31, 2, 3, 1);
    // Row 1 gives 1 - 3 and row 2 gives 4 - 6. Small integers are exact in a double, so equality
    // is tested without a tolerance.
    EXPECT_EQ(o21[0], -2.0);
    EXPECT_EQ(o21[1], -2.0);

    std::vector<double> m0(9), m1(9), m2(9), m3(9), prod(9);
    for (auto* vec : {&m0, &m1, &m2, &m3})
        for (double& e : *vec)
            e = u(rng);
    double* mats[4] = {m0.data(), m1.data(), m2.data(), m3.data()};
    // The factors are multiplied in array order, which matters because matrix products do not
    // commute. The 3 is the order of each matrix and the 4 is their number.
    ge_mut_square_matrices(prod.data(), mats, 3, 4);
    EXPECT_EIGEN_NEAR(rowMajor(prod.data(), 3, 3),
                      rowMajor(m0.data(), 3, 3) * rowMajor(m1.data(), 3, 3) *
                          rowMajor(m2.data(), 3, 3) * rowMajor(m3.data(), 3, 3),
                      1e-10);
    ge_set_identity(prod.data(), 3);
    EXPECT_EIGEN_NEAR(rowMajor(prod.data(), 3, 3), Eigen::Matrix3d::Identity(), 0.0);
}

TEST(VecMatTest, GaussJordanInverseAndSolve)
{
    struct Case {
        std::vector<double> a;
        std::vector<double> inv;
    };
    const Case cases[] = {
        {{2, 0, 0, 4}, {0.5, 0, 0, 0.25}},
        {{0, 1, 1, 0}, {0, 1, 1, 0}}, // pivots off the diagonal
        {{4, 7, 2, 6}, {0.6, -0.7, -0.2, 0.4}},
    };
    for (const Case& c : cases) {
        // The inverse overwrites its input, so a copy is passed. In the last case the determinant
        // is 4 * 6 - 7 * 2 = 10, which gives 0.6, -0.7, -0.2 and 0.4.
        std::vector<double> a = c.a;
        ge_inverse_matrix(a.data(), 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(a[i], c.inv[i], 1e-15) << i;
    }

    // Random regular matrices against Eigen, inverse and solution together.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-5, 5);
    for (int n : {3, 4, 6}) {
        std::vector<double> a(n * n), b(n * 2);
        for (double& e : a)
            e = u(rng);
        for (double& e : b)
            e = u(rng);
        // Eigen needs its copies before the call: ge_gaussj replaces a with its inverse and b with
        // the solution. b has two columns, so two right-hand sides are solved in one pass.
        const Eigen::MatrixXd ea = rowMajor(a.data(), n, n), eb = rowMajor(b.data(), n, 2);
        ge_gaussj(a.data(), n, b.data(), 2);
        EXPECT_EIGEN_NEAR(rowMajor(a.data(), n, n), Eigen::MatrixXd(ea.inverse()), 1e-9);
        EXPECT_EIGEN_NEAR(rowMajor(b.data(), n, 2), Eigen::MatrixXd(ea.fullPivLu().solve(eb)),
                          1e-9);
    }

    // A singular matrix goes on through the substitute pivot: huge values, no failure.
    double zero[4] = {0, 0, 0, 0};
    ge_inverse_matrix(zero, 2);
    EXPECT_GE(std::fabs(zero[0]), 1e9);
}

TEST(VecMatTest, MemberAndEulerMatrices)
{
    // Each array pair holds the start and end coordinate of a member. The last two cases are
    // vertical, pointing up and down; their projection on the x-y plane has no direction, so the
    // expected matrices fix the choice of the other two axes.
    struct Case {
        double xs[2], ys[2], zs[2];
        double lamda[9];
    };
    const Case cases[] = {
        {{0, 5}, {0, 0}, {0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{0, 0}, {0, 0}, {0, 3}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {{0, 0}, {0, 0}, {3, 0}, {0, 1, 0, 0, 0, -1, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        double xs[2] = {c.xs[0], c.xs[1]}, ys[2] = {c.ys[0], c.ys[1]}, zs[2] = {c.zs[0], c.zs[1]};
        double l[9];
        EXPECT_EQ(ge_form_zhigan_lamda(xs, ys, zs, 0.0, l), 1);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(l[i], c.lamda[i], 1e-15) << i;
    }

    // A leaning member: the first column of lamda is its unit direction.
    double xs[2] = {1, 3}, ys[2] = {1, 2}, zs[2] = {0, 2}, l[9];
    ge_form_zhigan_lamda(xs, ys, zs, 0.3, l);
    const Eigen::Matrix3d el = rowMajor(l, 3, 3);
    // The ends differ by (2, 1, 2), which has length 3. The angle of 0.3 does not affect this
    // column, and the matrix must stay orthonormal with it.
    EXPECT_EIGEN_NEAR(Eigen::Vector3d(el.col(0)), Eigen::Vector3d(2, 1, 2) / 3.0, 1e-12);
    EXPECT_EIGEN_NEAR(Eigen::Matrix3d(el.transpose() * el), Eigen::Matrix3d::Identity(), 1e-12);

    // Euler matrix: Ry(g) * Rx(b) * Rz(a) with the library's sign convention
    // (each is the transpose of Eigen's active rotation).
    const double a = 0.3, b = -0.7, g = 1.1;
    ge_form_euler_lamda(a, b, g, l);
    const Eigen::Matrix3d expected =
        Eigen::AngleAxisd(g, Eigen::Vector3d::UnitY()).toRotationMatrix().transpose() *
        Eigen::AngleAxisd(b, Eigen::Vector3d::UnitX()).toRotationMatrix().transpose() *
        Eigen::AngleAxisd(a, Eigen::Vector3d::UnitZ()).toRotationMatrix().transpose();
    EXPECT_EIGEN_NEAR(rowMajor(l, 3, 3), expected, 1e-14);
    ge_form_euler_lamda(0, 0, 0, l);
    EXPECT_EIGEN_NEAR(rowMajor(l, 3, 3), Eigen::Matrix3d::Identity(), 0.0);

    // Rows of the vector lamda are the three vectors; xyz -> origin + lamda xyz.
    double e1[3] = {0, 1, 0}, e2[3] = {-1, 0, 0}, e3[3] = {0, 0, 1};
    EXPECT_EQ(ge_form_vecter_lamda(e1, e2, e3, l), 1);
    double origin[3] = {10, 20, 30}, p[3] = {1, 2, 3};
    // Works in place on p. The rows give 2, -1 and 3 for (1, 2, 3), and adding the origin yields
    // (12, 19, 33).
    ge_xyz_to_XYZ(origin, l, p);
    EXPECT_EQ(p[0], 12.0);
    EXPECT_EQ(p[1], 19.0);
    EXPECT_EQ(p[2], 33.0);

    // Euler angles of the global frame; a tilted frame gives its tilt.
    double gx[3] = {1, 0, 0}, gy[3] = {0, 1, 0}, gz[3] = {0, 0, 1}, ea, eb, ec;
    // Both z axes coincide here, so their planes have no single line of intersection. The test
    // fixes the result for this case: zero tilt and a quarter turn for the other two angles.
    ge_get_euler_angle(gx, gy, gz, ea, eb, ec);
    EXPECT_EQ(eb, 0.0);
    EXPECT_DOUBLE_EQ(ea, M_PI / 2);
    EXPECT_DOUBLE_EQ(ec, M_PI / 2);
    // Just the third axis is tilted, by 0.4 in the y-z plane, and eb must return the angle between
    // it and the global z axis.
    double t3[3] = {0, std::sin(0.4), std::cos(0.4)};
    ge_get_euler_angle(gx, gy, t3, ea, eb, ec);
    EXPECT_NEAR(eb, 0.4, 1e-12);
    EXPECT_NEAR(ea, 0.0, 1e-7); // node line along +x
}
