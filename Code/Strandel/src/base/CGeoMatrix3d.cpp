/*
 * Stores a 4x4 transform as 16 row-major doubles and multiplies points in from the left as row
 * vectors, so translation sits in m[12..14] and in a product the left factor acts first. The
 * static builders compose elementary matrices with operator*, and the setTo... methods assign a
 * builder's result to the object. Products go through multiplyMatrices and inversions through
 * eliminate. One inversion path gives back a matrix with no verdict, while inverse(out, tol)
 * scales the matrix, judges its pivots and reports failure. The symmetric eigen solver at the end
 * works on its own copies of the elements.
 */
#include "CGeoMatrix3d.h"
#include "CGeoLine3d.h"
#include "CGeoQuaternion.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace Vask {

namespace {

const double kIdentityTable[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What eliminate learned about regularity. zeroPivot is also set for a NaN pivot, because std::min
// keeps the old value when compared with NaN and smallestPivot alone would hide it.
struct PivotReport {
    bool zeroPivot = false;
    double smallestPivot = 0.0; // smallest |pivot| met
};

// Gauss-Jordan elimination with full pivoting on the 4x4 matrix a (row-major),
// replaced by its inverse; b undergoes the same row operations.
PivotReport eliminate(double* a, double* b)
{
    auto A = [a](int i, int j) -> double& { return a[4 * i + j]; };
    auto B = [b](int i, int j) -> double& { return b[4 * i + j]; };
    // ipiv marks the columns already used as pivots; indxr and indxc record the row and column of
    // each pivot so that the exchanges can be undone at the end.
    int ipiv[4] = {0, 0, 0, 0};
    int indxr[4] = {0, 0, 0, 0};
    int indxc[4] = {0, 0, 0, 0};
    PivotReport report;
    report.smallestPivot = HUGE_VAL;
    for (int i = 0; i < 4; ++i) {
        double big = 0.0;
        int row = 0, col = 0;
        for (int j = 0; j < 4; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 0; k < 4; ++k) {
                if (ipiv[k] != 0)
                    continue;
                // With >= a remainder made up of zeros still yields a free row and column, so the
                // zero pivot is met and reported below instead of leaving row and col at their
                // defaults.
                if (std::fabs(A(j, k)) >= big) {
                    big = std::fabs(A(j, k));
                    row = j;
                    col = k;
                }
            }
        }
        ++ipiv[col];
        // The exchange brings the pivot onto the diagonal at (col, col). It amounts to a column
        // relabelling of the inverse, which the last loop of this function undoes; b needs no such
        // repair.
        if (row != col) {
            for (int l = 0; l < 4; ++l) {
                std::swap(A(row, l), A(col, l));
                std::swap(B(row, l), B(col, l));
            }
        }
        indxr[i] = row;
        indxc[i] = col;
        double pivot = A(col, col);
        if (!(std::fabs(pivot) >= 0.0)) // NaN
            report.zeroPivot = true;
        report.smallestPivot = std::min(report.smallestPivot, std::fabs(pivot));
        if (pivot == 0.0) {
            report.zeroPivot = true;
            // The substitute keeps the division finite so that the elimination runs to its end.
            // The contents of a are then no true inverse, and zeroPivot is the sign of it.
            pivot = 1e-10;
        }
        const double inv = 1.0 / pivot;
        // The inverse is built in the place of a: writing 1 before the scaling leaves 1/pivot
        // here. A pivot of 4, for example, becomes 0.25.
        A(col, col) = 1.0;
        for (int l = 0; l < 4; ++l) {
            A(col, l) *= inv;
            B(col, l) *= inv;
        }
        for (int ll = 0; ll < 4; ++ll) {
            if (ll == col)
                continue;
            // f must be saved before the element is cleared. Starting from 0, the loop then leaves
            // -f/pivot in this column, which is the inverse's entry, while the other columns get
            // the ordinary row reduction.
            const double f = A(ll, col);
            A(ll, col) = 0.0;
            for (int l = 0; l < 4; ++l) {
                A(ll, l) -= A(col, l) * f;
                B(ll, l) -= B(col, l) * f;
            }
        }
    }
    // The column exchanges have to be undone in the reverse of the order in which the rows were
    // swapped, since later swaps act on the outcome of earlier ones.
    for (int l = 3; l >= 0; --l) {
        if (indxr[l] != indxc[l]) {
            for (int k = 0; k < 4; ++k)
                std::swap(A(k, indxr[l]), A(k, indxc[l]));
        }
    }
    return report;
}

double det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Sets just the three diagonal elements and relies on a default-constructed matrix being the
// identity for the rest.
CGeoMatrix3d diagonal(double a, double b, double c)
{
    CGeoMatrix3d m;
    m(0, 0) = a;
    m(1, 1) = b;
    m(2, 2) = c;
    return m;
}

// Inverts a copy, leaving m as it is. Nothing is reported for a singular m; callers that need to
// know use inverse(out, tol).
CGeoMatrix3d inverted(const CGeoMatrix3d& m)
{
    CGeoMatrix3d r(m);
    return r.invert();
}

} // namespace

void multiplyMatrices(double* out, const double* a, const double* b, int n, int p)
{
    // The single-point shapes, written out (same sums in the same order).
    if (n == 1 && p == 4) {
        // Here a is one row vector of four and b a full matrix. out must not overlap a or b,
        // because a is read again after out[0] has been written; the same holds for the other
        // shapes.
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            s += a[0] * b[j];
            s += a[1] * b[4 + j];
            s += a[2] * b[8 + j];
            s += a[3] * b[12 + j];
            out[j] = s;
        }
        return;
    }
    if (n == 4 && p == 1) {
        // Here b is one column of four, so each output is the dot product of a row of a with b.
        for (int i = 0; i < 4; ++i) {
            double s = 0.0;
            s += a[4 * i] * b[0];
            s += a[4 * i + 1] * b[1];
            s += a[4 * i + 2] * b[2];
            s += a[4 * i + 3] * b[3];
            out[i] = s;
        }
        return;
    }
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    // General shape: a is n x 4, b is 4 x p and out is n x p, stored by rows. Each pass writes its
    // own row of out and keeps its sum local, so splitting the rows among threads does not change
    // the result.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < p; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[p * k + j];
            out[p * i + j] = s;
        }
    }
}

// Replaces a by its inverse and b by inverse(a) * b, both 4x4. The integer argument is ignored,
// and false means that a zero or NaN pivot was met.
bool gaussJordan(double* a, double* b, int) { return !eliminate(a, b).zeroPivot; }

const CGeoMatrix3d CGeoMatrix3d::kIdentity;

// With n equal to 3, p holds 9 doubles that fill the upper-left block of an identity. Any other n
// makes the constructor read 16 doubles.
CGeoMatrix3d::CGeoMatrix3d(const double* p, const int& n)
{
    if (n == 3) {
        std::memcpy(m, kIdentityTable, sizeof(m));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[4 * i + j] = p[3 * i + j];
    } else {
        std::memcpy(m, p, sizeof(m));
    }
}

// The choice falls the other way round from the two-argument constructor: 16 doubles are read for
// n equal to 4 only, and any other n reads 9. The pointer argument is unused.
CGeoMatrix3d::CGeoMatrix3d(const double* p, const int& n, const int*)
{
    if (n == 4) {
        std::memcpy(m, p, sizeof(m));
    } else {
        std::memcpy(m, kIdentityTable, sizeof(m));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[4 * i + j] = p[3 * i + j];
    }
}

CGeoMatrix3d& CGeoMatrix3d::setToIdentity()
{
    std::memcpy(m, kIdentityTable, sizeof(m));
    return *this;
}

// Overwrites the first three elements of row i and leaves column 3 alone. Rows 0 to 2 are the
// images of the x, y and z axes; i = 3 would address the translation.
CGeoMatrix3d& CGeoMatrix3d::setRotData(const double* p, const int& i)
{
    for (int j = 0; j < 3; ++j)
        m[4 * i + j] = p[j];
    return *this;
}

CGeoVector3d CGeoMatrix3d::getRotData(const int& i) const
{
    return CGeoVector3d(m[4 * i], m[4 * i + 1], m[4 * i + 2]);
}

CGeoMatrix3d& CGeoMatrix3d::setTranslation(const CGeoVector3d& v)
{
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
    return *this;
}

CGeoMatrix3d& CGeoMatrix3d::setOrigData(const double* p)
{
    m[12] = p[0];
    m[13] = p[1];
    m[14] = p[2];
    return *this;
}

CGeoVector3d CGeoMatrix3d::translation() const { return CGeoVector3d(m[12], m[13], m[14]); }
CGeoVector3d CGeoMatrix3d::getOrigData() const { return translation(); }

CGeoMatrix3d& CGeoMatrix3d::setCoordSystem(const CGeoPoint3d& origin, const CGeoVector3d& xAxis,
                                           const CGeoVector3d& yAxis, const CGeoVector3d& zAxis)
{
    // The reset gives column 3 the values 0, 0, 0, 1, which none of the following calls touch. The
    // axes are stored as given, without normalisation, so their lengths act as scale factors.
    setToIdentity();
    setRotData(xAxis, 0);
    setRotData(yAxis, 1);
    setRotData(zAxis, 2);
    setOrigData(origin);
    return *this;
}

void CGeoMatrix3d::getCoordSystem(CGeoPoint3d& origin, CGeoVector3d& xAxis, CGeoVector3d& yAxis,
                                  CGeoVector3d& zAxis) const
{
    origin.set(m[12], m[13], m[14]);
    xAxis = getRotData(0);
    yAxis = getRotData(1);
    zAxis = getRotData(2);
}

namespace {

// Two doubles side by side; each lane is an ordinary IEEE product or sum
// (no contraction: the build sets -ffp-contract=off), so a lane gives the
// bits of the scalar expression.
typedef double Pair __attribute__((vector_size(16)));

} // namespace

void CGeoMatrix3d::transformPoints(const CGeoPoint3d* in, CGeoPoint3d* out, std::size_t count) const
{
    // An affine matrix makes the divisor x 0 + y 0 + z 0 + 1 of the row form
    // exactly 1 for every finite point: w is 1 and w m3j is m3j.
    const bool affine = m[3] == 0.0 && m[7] == 0.0 && m[11] == 0.0 && m[15] == 1.0;
    const Pair c0{m[0], m[1]}, c1{m[4], m[5]}, c2{m[8], m[9]}, c3{m[12], m[13]};
    const double d0 = m[2], d1 = m[6], d2 = m[10], d3 = m[14];
    const Pair zero{0.0, 0.0};
    for (std::size_t i = 0; i < count; ++i) {
        const double x = in[i].x, y = in[i].y, z = in[i].z;
        // x - x is 0 for a finite number and NaN for an infinity or a NaN, so one sum tests all
        // three coordinates. Such points take the general product, where infinity times a zero of
        // column 3 matters.
        if (!affine || !((x - x) + (y - y) + (z - z) == 0.0)) {
            out[i] = in[i] * *this;
            continue;
        }
        // The sums of multiplyMatrices, in its order, starting from 0.0.
        Pair xy = zero + Pair{x, x} * c0;
        xy = xy + Pair{y, y} * c1;
        xy = xy + Pair{z, z} * c2;
        xy = xy + c3;
        // Adding the first product to 0.0 is not redundant: it turns a product of -0.0 into +0.0,
        // as the sums of multiplyMatrices do.
        double zz = 0.0 + x * d0;
        zz = zz + y * d1;
        zz = zz + z * d2;
        zz = zz + d3;
        out[i].x = xy[0];
        out[i].y = xy[1];
        out[i].z = zz;
    }
}

CGeoMatrix3d CGeoMatrix3d::operator*(const CGeoMatrix3d& b) const
{
    // A separate result keeps the output apart from both factors, which multiplyMatrices needs; it
    // also lets a matrix be multiplied by itself. For row vectors p * (A * B) equals (p * A) * B,
    // so this matrix acts before b.
    CGeoMatrix3d r;
    multiplyMatrices(r.m, m, b.m, 4, 4);
    return r;
}

CGeoMatrix3d& CGeoMatrix3d::operator*=(const CGeoMatrix3d& b) { return *this = *this * b; }
// postMultBy makes b act after the present transform, while preMultBy makes its argument act
// before it.
CGeoMatrix3d& CGeoMatrix3d::postMultBy(const CGeoMatrix3d& b) { return *this = *this * b; }
CGeoMatrix3d& CGeoMatrix3d::preMultBy(const CGeoMatrix3d& a) { return *this = a * *this; }
CGeoMatrix3d& CGeoMatrix3d::setToProduct(const CGeoMatrix3d& a, const CGeoMatrix3d& b)
{
    return *this = a * b;
}

CGeoMatrix3d& CGeoMatrix3d::invert()
{
    // eliminate needs a right-hand side to update; its result is dropped, since the inverse
    // arrives in m itself. The pivot report is dropped as well, so a singular matrix passes
    // without notice.
    double rhs[16];
    std::memcpy(rhs, kIdentityTable, sizeof(rhs));
    eliminate(m, rhs);
    return *this;
}

CGeoMatrix3d CGeoMatrix3d::inverse() const { return inverted(*this); }

// Gives the inverse only if every element is finite and the smallest pivot of the scaled matrix
// exceeds tol. out is written in one step at the end, so on failure it keeps its former value.
bool CGeoMatrix3d::inverse(CGeoMatrix3d& out, double tol) const
{
    for (double v : m) {
        if (!std::isfinite(v))
            return false;
    }
    // Equilibrate rows, then columns, by powers of two (exact): the pivots of
    // the scaled matrix measure singularity independently of units, so that a
    // rotation with a translation of 1e7 is as regular as one without.
    double rowScale[4], colScale[4];
    double a[16];
    for (int i = 0; i < 4; ++i) {
        double big = 0.0;
        for (int j = 0; j < 4; ++j)
            big = std::max(big, std::fabs(m[4 * i + j]));
        // A row of zeros makes the matrix singular, and it has no magnitude from which a scale
        // could be taken.
        if (big == 0.0)
            return false;
        int e = 0;
        // frexp writes big as f * 2^e with f from 0.5 up to but not including 1, so multiplying by
        // 2^-e brings the row's largest element into that range. For 1e7, e is 24 and the scaled
        // value is about 0.596.
        std::frexp(big, &e);
        rowScale[i] = std::ldexp(1.0, -e);
    }
    // The columns are measured after row scaling. For an identity with translation 1e7 in x, the
    // row scale shrinks m[15] to 2^-24, and the factor 2^23 found here lifts it to 0.5. The
    // smallest pivot is then about 0.42 instead of something near 1e-7.
    for (int j = 0; j < 4; ++j) {
        double big = 0.0;
        for (int i = 0; i < 4; ++i)
            big = std::max(big, std::fabs(m[4 * i + j] * rowScale[i]));
        if (big == 0.0)
            return false;
        int e = 0;
        std::frexp(big, &e);
        colScale[j] = std::ldexp(1.0, -e);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[4 * i + j] = m[4 * i + j] * rowScale[i] * colScale[j];

    double rhs[16];
    std::memcpy(rhs, kIdentityTable, sizeof(rhs));
    const PivotReport report = eliminate(a, rhs);
    // The negated comparison also refuses a NaN tolerance, and a pivot exactly equal to tol counts
    // as singular.
    if (report.zeroPivot || !(report.smallestPivot > tol))
        return false;
    // (R M C)^-1 = C^-1 M^-1 R^-1, so M^-1 = C (R M C)^-1 R.
    CGeoMatrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double v = colScale[i] * a[4 * i + j] * rowScale[j];
            // Undoing the scales can overflow even though the scaled inverse was finite, so the
            // final values are checked too.
            if (!std::isfinite(v))
                return false;
            r.m[4 * i + j] = v;
        }
    out = r;
    return true;
}

CGeoMatrix3d& CGeoMatrix3d::transposeIt()
{
    // j starts above the diagonal so that each pair is swapped once; a full range would swap every
    // pair back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap(m[4 * i + j], m[4 * j + i]);
    return *this;
}

CGeoMatrix3d CGeoMatrix3d::transpose() const
{
    CGeoMatrix3d r(*this);
    return r.transposeIt();
}

CGeoMatrix3d CGeoMatrix3d::operator-() const
{
    // All 16 elements change sign, including m[15]. A negated affine matrix therefore has -1
    // there, and transformPoints no longer takes its affine shortcut.
    CGeoMatrix3d r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = -m[i];
    return r;
}

// Determinant of the full 4x4 matrix. When column 3 is 0, 0, 0, 1 it equals that of the upper-left
// 3x3 block, so translation has no influence.
double CGeoMatrix3d::det() const
{
    const double* a = m;
    // Expansion along row 0.
    const double c0 = det3(a[5], a[6], a[7], a[9], a[10], a[11], a[13], a[14], a[15]);
    const double c1 = det3(a[4], a[6], a[7], a[8], a[10], a[11], a[12], a[14], a[15]);
    const double c2 = det3(a[4], a[5], a[7], a[8], a[9], a[11], a[12], a[13], a[15]);
    const double c3 = det3(a[4], a[5], a[6], a[8], a[9], a[10], a[12], a[13], a[14]);
    return a[0] * c0 - a[1] * c1 + a[2] * c2 - a[3] * c3;
}

bool CGeoMatrix3d::isSingular(const CGeoTol& tol) const
{
    // An absolute test, hence dependent on scale: a uniform scaling by 0.001 has the determinant
    // 1e-9. inverse(out, tol) judges regularity after equilibration instead.
    return std::fabs(det()) < tol.equalVector();
}

bool CGeoMatrix3d::isEqualTo(const CGeoMatrix3d& b, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    for (int i = 0; i < 16; ++i) {
        // Elements are compared one by one, translation included, against the same tolerance; a
        // difference exactly equal to it still passes.
        if (t < std::fabs(m[i] - b.m[i]))
            return false;
    }
    return true;
}

bool CGeoMatrix3d::isIdentity() const
{
    const double t = CGeoContext::gTol.equalPoint();
    for (int i = 0; i < 16; ++i) {
        if (t < std::fabs(m[i] - kIdentityTable[i]))
            return false;
    }
    return true;
}

bool CGeoMatrix3d::isScaledOrtho(const CGeoTol& tol) const
{
    // Normalising the rows makes each dot product the cosine of the angle between two axes, so
    // unequal scales do not matter. Translation, column 3 and handedness are not looked at.
    const CGeoVector3d r0 = getRotData(0).normal(CGeoContext::gTol);
    const CGeoVector3d r1 = getRotData(1).normal(CGeoContext::gTol);
    const CGeoVector3d r2 = getRotData(2).normal(CGeoContext::gTol);
    const double tv = tol.equalVector();
    return std::fabs(r0.dotProduct(r1)) < tv && std::fabs(r0.dotProduct(r2)) < tv &&
           std::fabs(r1.dotProduct(r2)) < tv;
}

bool CGeoMatrix3d::isUniScaledOrtho(const CGeoTol& tol) const
{
    if (!isScaledOrtho(tol))
        return false;
    const double t = tol.equalPoint();
    for (int i = 0; i < 3; ++i) {
        // The rows must have length 1, not merely equal lengths: a uniform scaling by 2 gives
        // false.
        if (!(std::fabs(getRotData(i).length() - 1.0) < t))
            return false;
    }
    return true;
}

double CGeoMatrix3d::scale() const
{
    // The longest image of a unit axis; scale factors of 2, 3 and 1 along the axes give 3.
    return std::max({getRotData(0).length(), getRotData(1).length(), getRotData(2).length()});
}

// Largest absolute element of the upper-left 3x3 block; the translation does not count.
double CGeoMatrix3d::norm() const
{
    double r = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r = std::max(r, std::fabs(m[4 * i + j]));
    return r;
}

// ---- builders ----------------------------------------------------------------

CGeoMatrix3d CGeoMatrix3d::translation(const CGeoVector3d& v)
{
    CGeoMatrix3d r;
    return r.setTranslation(v);
}

CGeoMatrix3d CGeoMatrix3d::rotation(double angle, const CGeoVector3d& axis, const CGeoPoint3d& base)
{
    // The quaternion takes half the angle and needs a unit axis to be of unit length itself, hence
    // the normalisation first.
    const CGeoVector3d k = axis.normal(CGeoContext::gTol);
    const double s = std::sin(angle / 2.0);
    const CGeoMatrix3d q =
        CGeoQuaternion(std::cos(angle / 2.0), s * k.x, s * k.y, s * k.z).ToMatrix();
    // Read from left to right: move base to the origin, rotate, move it back. The base point is
    // thus left where it was, apart from rounding.
    return translation(-base.asVector()) * q * translation(base.asVector());
}

CGeoMatrix3d CGeoMatrix3d::scaling(double s, const CGeoPoint3d& base)
{
    return scaling(s, s, s, base);
}

CGeoMatrix3d CGeoMatrix3d::scaling(double sx, double sy, double sz, const CGeoPoint3d& base)
{
    return translation(-base.asVector()) * diagonal(sx, sy, sz) * translation(base.asVector());
}

CGeoMatrix3d CGeoMatrix3d::scaling(const CGeoVector3d& dir, double s, const CGeoPoint3d& base)
{
    const CGeoVector3d d = dir.normal(CGeoContext::gTol);
    const double dv[3] = {d.x, d.y, d.z};
    CGeoMatrix3d st;
    // Builds I + (s - 1) d d^T, which stretches the part along d by s and keeps the part across
    // it. For d = (1, 0, 0) and s = 3 the first diagonal element is 1 + 2 * 1 = 3 and the others
    // stay 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            st(i, j) = (i == j ? 1.0 : 0.0) + (s - 1.0) * dv[i] * dv[j];
    return translation(-base.asVector()) * st * translation(base.asVector());
}

// Reflection I - 2 n n^T in the plane through the origin with normal n. n must have unit length,
// as it is not normalised here: (0, 0, 1) gives the diagonal 1, 1, -1, but (0, 0, 2) gives -7 in
// the last place.
CGeoMatrix3d CGeoMatrix3d::mirroring(const CGeoVector3d& n)
{
    const double nv[3] = {n.x, n.y, n.z};
    CGeoMatrix3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = (i == j ? 1.0 : 0.0) - 2.0 * nv[i] * nv[j];
    return r;
}

CGeoMatrix3d CGeoMatrix3d::mirroring(const CGeoPoint3d& point)
{
    CGeoMatrix3d r = diagonal(-1.0, -1.0, -1.0);
    // A point x goes to 2 * point - x, so with point.x = 3 a coordinate of 1 becomes 5.
    r.setTranslation(CGeoVector3d(2.0 * point.x, 2.0 * point.y, 2.0 * point.z));
    return r;
}

// Mirroring in a line is a half turn about it. The rows first turn about the parallel line through
// the origin, and the translation then shifts the result to the line's real position.
CGeoMatrix3d CGeoMatrix3d::mirroring(const CGeoLine3d& line)
{
    CGeoLine3d l(line);
    const CGeoVector3d u = (l.endPoint() - l.startPoint()).normal(CGeoContext::gTol);
    const double uv[3] = {u.x, u.y, u.z};
    CGeoMatrix3d r;
    // Each row has length 1 already when u has, so the normalisation only removes rounding.
    for (int i = 0; i < 3; ++i) {
        // 2 (e_i . u) u - e_i
        const CGeoVector3d row = CGeoVector3d(2.0 * uv[i] * u.x - (i == 0 ? 1.0 : 0.0),
                                              2.0 * uv[i] * u.y - (i == 1 ? 1.0 : 0.0),
                                              2.0 * uv[i] * u.z - (i == 2 ? 1.0 : 0.0))
                                     .normal(CGeoContext::gTol);
        r.setRotData(row, i);
    }
    // f is the foot of the perpendicular from the origin, so f . u is 0 and the turn sends f to
    // -f. Adding 2f brings it back to f, which shows that the line stays fixed.
    const CGeoPoint3d f = CGeoPoint3d::kOrigin.projectOnLine(line);
    return r * translation(CGeoVector3d(2.0 * f.x, 2.0 * f.y, 2.0 * f.z));
}

CGeoMatrix3d CGeoMatrix3d::alignCoordSys(const CGeoPoint3d& o1, const CGeoVector3d& x1,
                                         const CGeoVector3d& y1, const CGeoVector3d& z1,
                                         const CGeoPoint3d& o2, const CGeoVector3d& x2,
                                         const CGeoVector3d& y2, const CGeoVector3d& z2)
{
    // The inverse of a1 turns an offset from o1 into coordinates along x1, y1, z1, and a2 rebuilds
    // it from x2, y2, z2: o1 + 2 * x1 goes to o2 + 2 * x2. The first three axes must be linearly
    // independent; they need not be unit vectors or perpendicular.
    CGeoMatrix3d a1, a2;
    a1.setRotData(x1, 0).setRotData(y1, 1).setRotData(z1, 2);
    a2.setRotData(x2, 0).setRotData(y2, 1).setRotData(z2, 2);
    return translation(-o1.asVector()) * inverted(a1) * a2 * translation(o2.asVector());
}

CGeoMatrix3d CGeoMatrix3d::getRotateTo(const CGeoVector3d& from, const CGeoVector3d& to)
{
    // Each vector is completed to a frame and the first frame is mapped onto the second. The
    // inputs are not normalised, so from goes onto to with its length, and a difference in length
    // brings scaling along. from must not be zero, or its frame has no inverse.
    const CGeoVector3d u1 = from.perpVector();
    const CGeoVector3d u2 = to.perpVector();
    return alignCoordSys(CGeoPoint3d::kOrigin, from, u1, from.crossProduct(u1),
                         CGeoPoint3d::kOrigin, to, u2, to.crossProduct(u2));
}

CGeoMatrix3d CGeoMatrix3d::worldToPlane(const CGeoVector3d& n)
{
    const CGeoVector3d mm = n.normal(CGeoContext::gTol);
    const CGeoVector3d u = mm.perpVector();
    const CGeoVector3d v = mm.crossProduct(u);
    CGeoMatrix3d r;
    // The axes go into the columns, so a row vector p becomes (p . u, p . v, p . mm). The normal
    // itself ends up along z.
    const CGeoVector3d cols[3] = {u, v, mm};
    for (int j = 0; j < 3; ++j) {
        r(0, j) = cols[j].x;
        r(1, j) = cols[j].y;
        r(2, j) = cols[j].z;
    }
    return r;
}

CGeoMatrix3d CGeoMatrix3d::planeToWorld(const CGeoVector3d& n) { return inverted(worldToPlane(n)); }

// Like the other setTo... methods, this replaces all 16 elements, whereas setTranslation changes
// only m[12..14].
CGeoMatrix3d& CGeoMatrix3d::setToTranslation(const CGeoVector3d& v)
{
    return *this = translation(v);
}
CGeoMatrix3d& CGeoMatrix3d::setToRotation(double angle, const CGeoVector3d& axis,
                                          const CGeoPoint3d& base)
{
    return *this = rotation(angle, axis, base);
}
CGeoMatrix3d& CGeoMatrix3d::setToScaling(double s, const CGeoPoint3d& base)
{
    return *this = scaling(s, base);
}
CGeoMatrix3d& CGeoMatrix3d::setToScaling(double sx, double sy, double sz, const CGeoPoint3d& base)
{
    return *this = scaling(sx, sy, sz, base);
}
CGeoMatrix3d& CGeoMatrix3d::setToScaling(const CGeoVector3d& dir, double s, const CGeoPoint3d& base)
{
    return *this = scaling(dir, s, base);
}
CGeoMatrix3d& CGeoMatrix3d::setToMirroring(const CGeoVector3d& n) { return *this = mirroring(n); }
CGeoMatrix3d& CGeoMatrix3d::setToMirroring(const CGeoPoint3d& point)
{
    return *this = mirroring(point);
}
CGeoMatrix3d& CGeoMatrix3d::setToMirroring(const CGeoLine3d& line)
{
    return *this = mirroring(line);
}
CGeoMatrix3d& CGeoMatrix3d::setToAlignCoordSys(const CGeoPoint3d& o1, const CGeoVector3d& x1,
                                               const CGeoVector3d& y1, const CGeoVector3d& z1,
                                               const CGeoPoint3d& o2, const CGeoVector3d& x2,
                                               const CGeoVector3d& y2, const CGeoVector3d& z2)
{
    return *this = alignCoordSys(o1, x1, y1, z1, o2, x2, y2, z2);
}
CGeoMatrix3d& CGeoMatrix3d::setToWorldToPlane(const CGeoVector3d& n)
{
    return *this = worldToPlane(n);
}
CGeoMatrix3d& CGeoMatrix3d::setToPlaneToWorld(const CGeoVector3d& n)
{
    return *this = planeToWorld(n);
}

// ---- Jacobi eigen decomposition ---------------------------------------------

void CGeoMatrix3d::eigen(CGeoMatrix3d& vectors, CGeoMatrix3d& values, double tol, int maxIter) const
{
    double W[4][4];
    double V[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            W[i][j] = m[4 * i + j];
            V[i][j] = i == j ? 1.0 : 0.0;
        }

    int rotations = 0;
    for (;;) {
        int p = 0, q = 1;
        double largest = -1.0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                if (i == j)
                    continue;
                if (std::fabs(W[i][j]) > largest) {
                    largest = std::fabs(W[i][j]);
                    p = i;
                    q = j;
                }
            }
        // The test for exactly 0 stops a diagonal matrix even when tol is 0. Since the count is
        // compared with >, up to maxIter + 1 rotations can run.
        if (!(largest >= tol) || largest == 0.0 || rotations > maxIter)
            break;

        const double wpp = W[p][p], wqq = W[q][q], wpq = W[p][q];
        // This angle makes the new W[p][q] vanish. With wpp = wqq = 2 and wpq = 1 it is -45
        // degrees, and the diagonal elements become 1 and 3, the eigenvalues of that 2x2 block.
        const double theta = std::atan2(-2.0 * wpq, wqq - wpp) / 2.0;
        const double s = std::sin(theta), c = std::cos(theta);
        W[p][p] = s * s * wqq + c * c * wpp + 2.0 * c * s * wpq;
        W[q][q] = c * c * wqq + s * s * wpp - 2.0 * c * s * wpq;
        W[p][q] = W[q][p] = std::sin(2.0 * theta) * (wqq - wpp) / 2.0 + std::cos(2.0 * theta) * wpq;
        for (int r = 0; r < 4; ++r) {
            if (r == p || r == q)
                continue;
            // Both old values are saved because each new one needs them both. Writing the mirrored
            // elements as well keeps W symmetric for the next search.
            const double wrp = W[r][p], wrq = W[r][q];
            W[r][p] = W[p][r] = s * wrq + c * wrp;
            W[r][q] = W[q][r] = c * wrq - s * wrp;
        }
        // The same rotation applied to the columns of V accumulates the eigenvectors, column k
        // belonging to W[k][k].
        for (int r = 0; r < 4; ++r) {
            const double vrp = V[r][p], vrq = V[r][q];
            V[r][p] = s * vrq + c * vrp;
            V[r][q] = c * vrq - s * vrp;
        }
        ++rotations;
    }

    int order[4] = {0, 1, 2, 3};
    // Largest eigenvalue first; equal ones keep their index order, so the result is repeatable.
    std::stable_sort(order, order + 4, [&W](int a, int b) { return W[a][a] > W[b][b]; });

    values.setToIdentity();
    vectors.setToIdentity();
    for (int k = 0; k < 4; ++k) {
        const int src = order[k];
        // The eigenvalues fill row 0 of values and the other rows stay those of the identity. The
        // fourth dimension takes part: a diagonal of 5, 2, 0.5, 1 gives the row 5, 2, 1, 0.5.
        values(0, k) = W[src][src];
        double sum = 0.0;
        for (int r = 0; r < 4; ++r)
            sum += V[r][src];
        // An eigenvector is determined only up to its sign, so the one whose components have a
        // non-negative sum is chosen.
        const double sign = sum < 0.0 ? -1.0 : 1.0;
        for (int r = 0; r < 4; ++r)
            vectors(r, k) = sign * V[r][src];
    }
}

CGeoMatrix3d CGeoMatrix3d::eigenvalues(double tol, int maxIter) const
{
    CGeoMatrix3d vectors, values;
    eigen(vectors, values, tol, maxIter);
    return values;
}

CGeoMatrix3d CGeoMatrix3d::eigenvectors(double tol, int maxIter) const
{
    CGeoMatrix3d vectors, values;
    eigen(vectors, values, tol, maxIter);
    return vectors;
}

} // namespace Vask
