// 4x4 transformation matrix of the kernel (row-major, points as row vectors).
#pragma once

#include <cstddef>

#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

namespace Vask {

class CGeoLine3d;
class CGeoPlane;

class STRANDEL_API CGeoMatrix3d {
public:
    constexpr CGeoMatrix3d() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    CGeoMatrix3d(const CGeoMatrix3d&) = default;
    CGeoMatrix3d& operator=(const CGeoMatrix3d&) = default;
    // n == 3: identity with the 3x3 block from p[0..8]; otherwise all 16 from p.
    CGeoMatrix3d(const double* p, const int& n);

    CGeoMatrix3d& setToIdentity();

    double operator()(unsigned i, unsigned j) const { return m[4 * i + j]; }
    double& operator()(unsigned i, unsigned j) { return m[4 * i + j]; }
    operator double*() const { return const_cast<double*>(m); }

    CGeoMatrix3d& setRotData(const double* p, const int& i);
    CGeoVector3d getRotData(const int& i) const;
    CGeoMatrix3d& setTranslation(const CGeoVector3d& v);
    CGeoMatrix3d& setOrigData(const double* p);
    CGeoVector3d translation() const;
    CGeoVector3d getOrigData() const;
    CGeoMatrix3d& setCoordSystem(const CGeoPoint3d& origin, const CGeoVector3d& xAxis,
                                 const CGeoVector3d& yAxis, const CGeoVector3d& zAxis);
    void getCoordSystem(CGeoPoint3d& origin, CGeoVector3d& xAxis, CGeoVector3d& yAxis,
                        CGeoVector3d& zAxis) const;

    CGeoMatrix3d operator*(const CGeoMatrix3d& b) const;
    // out[i] = in[i] * (*this) (the point row form) for count points, bit
    // for bit; in and out may be the same array. An affine matrix (last
    // column 0, 0, 0, 1) takes finite points without the division.
    void transformPoints(const CGeoPoint3d* in, CGeoPoint3d* out, std::size_t count) const;
    CGeoMatrix3d& operator*=(const CGeoMatrix3d& b);
    CGeoMatrix3d& postMultBy(const CGeoMatrix3d& b);
    CGeoMatrix3d& preMultBy(const CGeoMatrix3d& a);
    CGeoMatrix3d& setToProduct(const CGeoMatrix3d& a, const CGeoMatrix3d& b);

    // Replaced by its inverse.  A singular matrix gives a finite matrix with
    // huge entries; use inverse(out, tol) to learn whether it succeeded.
    CGeoMatrix3d& invert();
    CGeoMatrix3d inverse() const;
    // out = the inverse and true; false (out unchanged) when the matrix is
    // singular or not finite: after its rows and columns are scaled to unit
    // size, some pivot of the elimination is not above tol.
    bool inverse(CGeoMatrix3d& out, double tol = 1e-12) const;
    CGeoMatrix3d& transposeIt();
    CGeoMatrix3d transpose() const;
    CGeoMatrix3d operator-() const;
    double det() const;
    bool isSingular(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isEqualTo(const CGeoMatrix3d& b, const CGeoTol& tol = CGeoContext::gTol) const;
    bool operator==(const CGeoMatrix3d& b) const { return isEqualTo(b, CGeoContext::gTol); }
    bool operator!=(const CGeoMatrix3d& b) const { return !isEqualTo(b, CGeoContext::gTol); }
    bool isIdentity() const;
    bool isScaledOrtho(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isUniScaledOrtho(const CGeoTol& tol = CGeoContext::gTol) const;
    double scale() const;
    double norm() const;

    // Builders: p x (the matrix) applies the transform to a point p.
    static CGeoMatrix3d translation(const CGeoVector3d& v);
    static CGeoMatrix3d rotation(double angle, const CGeoVector3d& axis,
                                 const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    static CGeoMatrix3d scaling(double s, const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    static CGeoMatrix3d scaling(double sx, double sy, double sz,
                                const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    static CGeoMatrix3d scaling(const CGeoVector3d& dir, double s,
                                const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    static CGeoMatrix3d mirroring(const CGeoVector3d& n);
    static CGeoMatrix3d mirroring(const CGeoPoint3d& point);
    // Half-turn about the line (each point goes to its mirror image in the
    // line).  A line without direction gives the reflection through its start.
    static CGeoMatrix3d mirroring(const CGeoLine3d& line);
    // Reflection in the plane given by its coefficients.
    static CGeoMatrix3d mirroring(const CGeoPlane& plane);
    // Parallel projection along dir onto the plane through its reference
    // point; the zero block for a plane without normal.
    static CGeoMatrix3d projection(const CGeoPlane& plane, const CGeoVector3d& dir);
    static CGeoMatrix3d alignCoordSys(const CGeoPoint3d& o1, const CGeoVector3d& x1,
                                      const CGeoVector3d& y1, const CGeoVector3d& z1,
                                      const CGeoPoint3d& o2, const CGeoVector3d& x2,
                                      const CGeoVector3d& y2, const CGeoVector3d& z2);
    static CGeoMatrix3d getRotateTo(const CGeoVector3d& from, const CGeoVector3d& to);
    static CGeoMatrix3d worldToPlane(const CGeoVector3d& n);
    static CGeoMatrix3d planeToWorld(const CGeoVector3d& n);
    // worldToPlane of the plane's normal, after moving the plane's point
    // along that normal to the world origin; planeToWorld is its inverse.
    static CGeoMatrix3d worldToPlane(const CGeoPlane& plane);
    static CGeoMatrix3d planeToWorld(const CGeoPlane& plane);

    CGeoMatrix3d& setToTranslation(const CGeoVector3d& v);
    CGeoMatrix3d& setToRotation(double angle, const CGeoVector3d& axis,
                                const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    CGeoMatrix3d& setToScaling(double s, const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    CGeoMatrix3d& setToScaling(double sx, double sy, double sz,
                               const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    CGeoMatrix3d& setToScaling(const CGeoVector3d& dir, double s,
                               const CGeoPoint3d& base = CGeoPoint3d::kOrigin);
    CGeoMatrix3d& setToMirroring(const CGeoVector3d& n);
    CGeoMatrix3d& setToMirroring(const CGeoPoint3d& point);
    CGeoMatrix3d& setToMirroring(const CGeoLine3d& line);
    CGeoMatrix3d& setToMirroring(const CGeoPlane& plane);
    CGeoMatrix3d& setToProjection(const CGeoPlane& plane, const CGeoVector3d& dir);
    CGeoMatrix3d& setToAlignCoordSys(const CGeoPoint3d& o1, const CGeoVector3d& x1,
                                     const CGeoVector3d& y1, const CGeoVector3d& z1,
                                     const CGeoPoint3d& o2, const CGeoVector3d& x2,
                                     const CGeoVector3d& y2, const CGeoVector3d& z2);
    CGeoMatrix3d& setToWorldToPlane(const CGeoVector3d& n);
    CGeoMatrix3d& setToPlaneToWorld(const CGeoVector3d& n);
    CGeoMatrix3d& setToWorldToPlane(const CGeoPlane& plane);
    CGeoMatrix3d& setToPlaneToWorld(const CGeoPlane& plane);

    // Jacobi decomposition of the (symmetric) matrix: row 0 of the identity
    // replaced by the eigenvalues in descending order / the eigenvectors as
    // columns in that order.  Equal eigenvalues are each kept, in index order.
    CGeoMatrix3d eigenvalues(double tol = 1e-12, int maxIter = 100) const;
    CGeoMatrix3d eigenvectors(double tol = 1e-12, int maxIter = 100) const;

    static const CGeoMatrix3d kIdentity;

protected:
    // n == 4: all 16 from p; otherwise the 3x3 block from p[0..8]; other unused.
    CGeoMatrix3d(const double* p, const int& n, const int* other);

private:
    void eigen(CGeoMatrix3d& vectors, CGeoMatrix3d& values, double tol, int maxIter) const;

    double m[16];
};

// out (n x p) = a (n x 4) x b (4 x p), row-major.  out must not overlap a or b.
STRANDEL_API void multiplyMatrices(double* out, const double* a, const double* b, int n, int p);
// Gauss-Jordan elimination with full pivoting: a (4x4) becomes its inverse, b
// (4x4) undergoes the same row operations.  A zero pivot is replaced by 1e-10
// and the result is false; `start` is kept for compatibility and not needed.
STRANDEL_API bool gaussJordan(double* a, double* b, int start = 0);

// p * m, the row form. Where its divisor x m03 + y m13 + z m23 + m33 is
// exactly 1 (an affine m and a finite p) there is no division, and the sums
// are those of rowProduct: x and y summed side by side, z beside the
// divisor. Adding 0.0 to the last row before the sum gives the bits of
// rowProduct's sums from 0.0 (a zero of the sum is +0 unless every term is
// -0). Other points go to rowProduct.
inline CGeoPoint3d operator*(const CGeoPoint3d& p, const CGeoMatrix3d& m)
{
    typedef double Pair __attribute__((vector_size(16)));
    const double x = p.x, y = p.y, z = p.z;
    const double* r = m;
    const Pair zero{0.0, 0.0};
    Pair xy = Pair{x, x} * Pair{r[0], r[1]} + Pair{y, y} * Pair{r[4], r[5]};
    Pair zw = Pair{x, x} * Pair{r[2], r[3]} + Pair{y, y} * Pair{r[6], r[7]};
    xy = (xy + Pair{z, z} * Pair{r[8], r[9]}) + (Pair{r[12], r[13]} + zero);
    zw = (zw + Pair{z, z} * Pair{r[10], r[11]}) + (Pair{r[14], r[15]} + zero);
    if (zw[1] != 1.0)
        return rowProduct(p, m);
    return CGeoPoint3d(xy[0], xy[1], zw[0]);
}

} // namespace Vask
