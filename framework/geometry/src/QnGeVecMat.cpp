// Plain vector and matrix functions on arrays of doubles.
#include "QnGeVecMat.h"
#include "QnGeVecMatInternal.h"

#include <cmath>
#include <vector>

// Rounding can push a cosine slightly past 1, where std::acos would return NaN; 1.0000000000000002
// gives 0 here.
double ge_safe_acos(double x)
{
    if (x <= -1.0)
        return 3.141592653589793;
    if (x >= 1.0)
        return 0.0;
    return std::acos(x);
}

double ge_vector_len(double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double ge_vector_dot_vector(double* a, double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out must not be a or b, because out[0] is written before a[0] and b[0] are read for the other
// components.
int ge_vector_cross_vector(double* a, double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    return 0;
}

double ge_vector_cos(double* a, double* b)
{
    double l = ge_vector_len(a) * ge_vector_len(b);
    // The floor avoids 0 / 0: a zero vector gives a cosine of 0, not NaN.
    if (l < 1e-10)
        l = 1e-10;
    return ge_vector_dot_vector(a, b) / l;
}

double ge_get_dist(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double ge_get_dist(double x1, double y1, double z1, double x2, double y2, double z2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1));
}

// Makes the point relative to an origin at (dx, dy), hence the subtraction.
void ge_shift_coordinate(double dx, double dy, double* x, double* y)
{
    *x -= dx;
    *y -= dy;
}

// Turns the axes by angle, in radians, not the point: (1, 0) with a quarter turn becomes (0, -1).
void ge_rotate_coordinate(double angle, double* x, double* y)
{
    const double c = std::cos(angle), s = std::sin(angle);
    // Both results are formed before either is stored, since each needs the old x and y.
    const double xx = *x * c + *y * s;
    const double yy = *y * c - *x * s;
    *x = xx;
    *y = yy;
}

void ge_form_vector_normalized(const double* from, const double* to, double* out)
{
    const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Points closer than this have no usable direction, and out keeps what the caller put there.
    if (l < 1e-10)
        return;
    out[0] = d[0] / l;
    out[1] = d[1] / l;
    out[2] = d[2] / l;
}

// The result has unit length here too: from (0, 0, 0) to (0, 3, 4) gives (0, 0.6, 0.8).
void ge_form_vector(const double* from, const double* to, double* out)
{
    ge_form_vector_normalized(from, to, out);
}

void ge_set_identity(double* m, int n)
{
    for (int i = 0; i < n * n; ++i)
        m[i] = 0.0;
    for (int i = 0; i < n; ++i)
        m[i * n + i] = 1.0;
}

// Row-major c = a * b, with a of m by n, b of n by p and c of m by p. c must not overlap a or b,
// which are still read while c is filled.
void ge_mut_matrix(double* c, const double* a, const double* b, int m, int n, int p)
{
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < p; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += a[i * n + k] * b[k * p + j];
            c[i * p + j] = s;
        }
}

// Multiplies by the transpose of a: a is stored as n by m and read down its columns, which saves
// the caller a transposed copy.
void ge_mut_matrix_1(double* c, const double* a, const double* b, int m, int n, int p)
{
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < p; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += a[k * m + i] * b[k * p + j];
            c[i * p + j] = s;
        }
}

// d = a * b * c, where c is p by q and d is m by q. d is written only after a and b are done with,
// but it must not overlap c.
void ge_mut_matrix_lr(double* d, const double* a, const double* b, const double* c, int m, int n,
                      int p, int q)
{
    std::vector<double> work(static_cast<size_t>(m) * p);
    ge_mut_matrix(work.data(), a, b, m, n, p);
    ge_mut_matrix(d, work.data(), c, m, p, q);
}

void ge_mut_matrix_lr_1(double* d, const double* a, const double* b, const double* c, int m, int n,
                        int p, int q)
{
    std::vector<double> work(static_cast<size_t>(m) * p);
    ge_mut_matrix_1(work.data(), a, b, m, n, p);
    ge_mut_matrix(d, work.data(), c, m, p, q);
}

// Multiplies from left to right and needs at least two matrices, as the first two are read
// whatever count is. out must be separate from the inputs.
void ge_mut_square_matrices(double* out, double* const* mats, int n, int count)
{
    ge_mut_matrix(out, mats[0], mats[1], n, n, n);
    std::vector<double> work(static_cast<size_t>(n) * n);
    for (int i = 2; i < count; ++i) {
        // ge_mut_matrix cannot work in place, so the product so far is copied before out is
        // overwritten.
        for (int k = 0; k < n * n; ++k)
            work[k] = out[k];
        ge_mut_matrix(out, work.data(), mats[i], n, n, n);
    }
}

void ge_swap_double(double& a, double& b)
{
    const double t = a;
    a = b;
    b = t;
}

void ge_normalize_vector(const double* v, double* out)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A shorter vector leaves out untouched. v and out may be the same array, since the length is
    // taken first.
    if (l > 1e-10) {
        out[0] = v[0] / l;
        out[1] = v[1] / l;
        out[2] = v[2] / l;
    }
}

// Gauss-Jordan elimination with full pivoting: a, n by n, is replaced by its inverse, and b, n by
// m, by the solution of a * x = b.
void ge_gaussj(double* a, int n, double* b, int m)
{
    if (n <= 0)
        return;
    std::vector<int> ipiv(n, 0), indxr(n, 0), indxc(n, 0);
    int irow = 0, icol = 0;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 0; k < n; ++k) {
                // Only rows and columns not yet used as pivots compete. With >= an entry of 0 can
                // still be chosen, so irow and icol are set even when the remaining entries are
                // all zero.
                if (ipiv[k] == 0 && std::fabs(a[j * n + k]) >= big) {
                    big = std::fabs(a[j * n + k]);
                    irow = j;
                    icol = k;
                }
            }
        }
        ++ipiv[icol];
        // Swapping rows brings the pivot onto the diagonal; b must follow to keep the equations
        // together.
        if (irow != icol) {
            for (int l = 0; l < n; ++l)
                ge_swap_double(a[irow * n + l], a[icol * n + l]);
            for (int l = 0; l < m; ++l)
                ge_swap_double(b[irow * m + l], b[icol * m + l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (a[icol * n + icol] == 0.0)
            a[icol * n + icol] = 1e-10;
        const double pivinv = 1.0 / a[icol * n + icol];
        // Storing 1 before scaling leaves 1 / pivot in this place, which builds the inverse inside
        // a without a second matrix. Clearing the column entry in the loop below serves the same
        // end.
        a[icol * n + icol] = 1.0;
        for (int l = 0; l < n; ++l)
            a[icol * n + l] *= pivinv;
        for (int l = 0; l < m; ++l)
            b[icol * m + l] *= pivinv;
        for (int r = 0; r < n; ++r) {
            if (r == icol)
                continue;
            const double f = a[r * n + icol];
            a[r * n + icol] = 0.0;
            for (int l = 0; l < n; ++l)
                a[r * n + l] -= a[icol * n + l] * f;
            for (int l = 0; l < m; ++l)
                b[r * m + l] -= b[icol * m + l] * f;
        }
    }
    // The row swaps left the inverse with its columns out of order, and undoing them must go
    // backwards. For rows (0, 2) and (4, 0) the elimination ends with 0.25 and 0.5 on the
    // diagonal, and swapping the columns gives (0, 0.25) and (0.5, 0).
    for (int l = n - 1; l >= 0; --l) {
        if (indxr[l] != indxc[l])
            for (int k = 0; k < n; ++k)
                ge_swap_double(a[k * n + indxr[l]], a[k * n + indxc[l]]);
    }
}

void ge_inverse_matrix(double* a, int n)
{
    if (n <= 0)
        return;
    std::vector<double> b(static_cast<size_t>(n) * n);
    // ge_gaussj needs a right-hand side; its result in b is dropped, as the inverse is already in
    // a.
    ge_set_identity(b.data(), n);
    ge_gaussj(a, n, b.data(), n);
}

// Each dot product with an axis picks one component, so the rows of lamda are e1, e2 and e3.
int ge_form_vecter_lamda(double* e1, double* e2, double* e3, double* lamda)
{
    double axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double* rows[3] = {e1, e2, e3};
    for (int i = 0; i < 9; ++i)
        lamda[i] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            lamda[i * 3 + j] = ge_vector_dot_vector(rows[i], axes[j]);
    return 1;
}

int ge_xyz_to_XYZ(double* origin, double* lamda, double* xyz)
{
    // All three sums need the old xyz, so they are collected before it is overwritten.
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = lamda[i * 3 + 0] * xyz[0] + lamda[i * 3 + 1] * xyz[1] + lamda[i * 3 + 2] * xyz[2];
    for (int i = 0; i < 3; ++i)
        xyz[i] = origin[i] + t[i];
    return 1;
}

// The product is ry * rx * rz, so the turn by alpha about z acts first, then beta about x, then
// gamma about y. Angles are in radians.
int ge_form_euler_lamda(double alpha, double beta, double gamma, double* lamda)
{
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const double cb = std::cos(beta), sb = std::sin(beta);
    const double cg = std::cos(gamma), sg = std::sin(gamma);
    const double rz[9] = {ca, sa, 0, -sa, ca, 0, 0, 0, 1};
    const double rx[9] = {1, 0, 0, 0, cb, sb, 0, -sb, cb};
    const double ry[9] = {cg, 0, -sg, 0, 1, 0, sg, 0, cg};
    double t[9];
    ge_mut_matrix(t, rx, rz, 3, 3, 3);
    ge_mut_matrix(lamda, ry, t, 3, 3, 3);
    return 1;
}

// The first column of lamda is the direction from the first point to the second, so ge_xyz_to_XYZ
// maps local (1, 0, 0) onto it. roll, in radians, turns the other two axes about that line.
int ge_form_zhigan_lamda(double* xs, double* ys, double* zs, double roll, double* lamda)
{
    const double dx = xs[1] - xs[0], dy = ys[1] - ys[0], dz = zs[1] - zs[0];
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double lxy = std::sqrt(dx * dx + dy * dy);
    const double cr = std::cos(roll), sr = std::sin(roll);
    const double pi = 3.141592653589793;
    // lxy / len is the sine of the angle to the z axis, which for small angles nearly equals the
    // angle, so the limit is about one degree. Steeper lines count as exactly vertical, because
    // their horizontal part is too short to give a steady heading.
    if ((lxy / len) * 180.0 / pi > 1.0) {
        double q[3] = {dx, dy, 0.0};
        double d[3] = {dx, dy, dz};
        double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
        // c1 and s1 are the cosine and sine of the heading, c2 and s2 those of the slope. A line
        // along (3, 0, 4) gives 1, 0, 0.6 and 0.8, and a first column of (0.6, 0, 0.8).
        const double c1 = ge_vector_cos(ex, q);
        const double s1 = ge_vector_cos(ey, q);
        const double c2 = ge_vector_cos(q, d);
        const double s2 = ge_vector_cos(ez, d);
        const double a[9] = {c1, -s1, 0, s1, c1, 0, 0, 0, 1};
        const double b[9] = {c2, 0, -s2, 0, 1, 0, s2, 0, c2};
        const double c[9] = {1, 0, 0, 0, cr, sr, 0, -sr, cr};
        ge_mut_matrix_lr(lamda, a, b, c, 3, 3, 3, 3);
    } else if (dz > 0.0) {
        const double r[9] = {cr, sr, 0, -sr, cr, 0, 0, 0, 1};
        const double p[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        ge_mut_matrix(lamda, r, p, 3, 3, 3);
    } else {
        const double r[9] = {cr, -sr, 0, sr, cr, 0, 0, 0, 1};
        const double p[9] = {0, 1, 0, 0, 0, -1, -1, 0, 0};
        ge_mut_matrix(lamda, r, p, 3, 3, 3);
    }
    return 1;
}

// b is the angle between e3 and the z axis; a and c are measured from the x axis and from e1 to
// the normal of e3 and z. Coming from acos, each lies between 0 and pi.
int ge_get_euler_angle(double* e1, double* /*e2*/, double* e3, double& a, double& b, double& c)
{
    double gx[3] = {1, 0, 0}, gz[3] = {0, 0, 1};
    b = ge_safe_acos(ge_vector_cos(gz, e3));
    double n[3];
    ge_vector_cross_vector(e3, gz, n);
    a = ge_safe_acos(ge_vector_cos(gx, n));
    c = ge_safe_acos(ge_vector_cos(n, e1));
    return 1;
}
