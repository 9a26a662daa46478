#pragma once
// 4x4 transformation matrix. Element (r, c) is stored at index 4r + c. The
// layout of axes and translation follows QnGeContext::gMatrixForm at the time
// of each call:
//   form 0 (column vectors): axis i is column i, translation in 3, 7, 11;
//   form != 0 (row vectors): axis i is row i, translation in 12, 13, 14.
#include "QnGeContext.h"
#include "QnGePoint.h"
#include "QnGeTol.h"
#include "QnGeVector.h"
#include "VennickExport.h"

class QnGeLine;
class QnGePlane;

class VENNICK_API QnGeMatrix {
public:
    static const QnGeMatrix kIdentity;

    constexpr QnGeMatrix() noexcept
        : mData{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}
    {
    }
    QnGeMatrix(const QnGeMatrix&) = default;
    QnGeMatrix& operator=(const QnGeMatrix&) = default;
    // n == 3: identity with the upper-left block from a[0..8]; otherwise all
    // 16 elements from a. The array is read row by row when form != 0 and
    // column by column (transposed) when form == 0, so an outside array always
    // carries its translation in elements 12-14.
    QnGeMatrix(const double* a, const int& n, const QnMatrixForm& form);

    QnGeMatrix& setToIdentity();

    operator double*() const { return const_cast<double*>(mData); }
    double operator()(unsigned r, unsigned c) const { return mData[4 * r + c]; }
    double& operator()(unsigned r, unsigned c) { return mData[4 * r + c]; }
    QnGeMatrix operator-() const;

    // Plain products of the stored arrays (the form is not consulted).
    QnGeMatrix operator*(const QnGeMatrix& b) const;
    QnGeMatrix& operator*=(const QnGeMatrix& b);
    QnGeMatrix& postMultBy(const QnGeMatrix& b);
    QnGeMatrix& preMultBy(const QnGeMatrix& b);
    QnGeMatrix& setToProduct(const QnGeMatrix& a, const QnGeMatrix& b);

    // Frames (axis index 0, 1 or 2).
    QnGeMatrix& setRotData(const double* v, const int& i);
    QnGeVector getRotData(const int& i) const;
    QnGeMatrix& setOrigData(const double* v);
    QnGeMatrix& setTranslation(const QnGeVector& v);
    QnGeVector getOrigData() const;
    QnGeVector translation() const;
    QnGeMatrix& setCoordSystem(const QnGePoint& origin, const QnGeVector& xAxis,
                               const QnGeVector& yAxis, const QnGeVector& zAxis);
    void getCoordSystem(QnGePoint& origin, QnGeVector& xAxis, QnGeVector& yAxis,
                        QnGeVector& zAxis) const;

    // Gauss-Jordan inversion with full pivoting. A zero pivot is replaced by
    // 1e-10, so this never fails; a singular matrix yields huge entries.
    QnGeMatrix& invert();
    QnGeMatrix inverse() const;
    // Inverts only a regular matrix: answers false and leaves the matrix
    // untouched when isSingular4x4(tol) holds.
    bool tryInvert(const QnGeTol& tol = QnGeContext::gTol);
    QnGeMatrix& transposeIt();
    QnGeMatrix transpose() const;
    double det() const;    // upper-left 3x3 block
    double det4x4() const; // whole matrix
    bool isSingular4x4(const QnGeTol& tol = QnGeContext::gTol) const;
    bool isSingular(const QnGeTol& tol = QnGeContext::gTol) const;
    bool isScaledOrtho(const QnGeTol& tol = QnGeContext::gTol) const;
    bool isUniScaledOrtho(const QnGeTol& tol = QnGeContext::gTol) const;
    bool isEqualTo(const QnGeMatrix& b, const QnGeTol& tol = QnGeContext::gTol) const;
    bool operator==(const QnGeMatrix& b) const;
    bool operator!=(const QnGeMatrix& b) const;
    double scale() const;
    double norm() const;

    // Builders (static) and their assigning members.
    static QnGeMatrix translation(const QnGeVector& v);
    static QnGeMatrix scaling(double s, const QnGePoint& centre = QnGePoint());
    static QnGeMatrix scaling(double sx, double sy, double sz,
                              const QnGePoint& centre = QnGePoint());
    static QnGeMatrix scaling(const QnGeVector& dir, const double& s,
                              const QnGePoint& centre = QnGePoint());
    static QnGeMatrix mirroring(const QnGeVector& normal);
    static QnGeMatrix mirroring(const QnGePoint& p);
    static QnGeMatrix mirroring(const QnGeLine& line);
    static QnGeMatrix mirroring(const QnGePlane& plane);
    static QnGeMatrix projection(const QnGePlane& plane, const QnGeVector& dir);
    static QnGeMatrix rotation(double angle, const QnGeVector& axis,
                               const QnGePoint& centre = QnGePoint());
    static QnGeMatrix alignCoordSys(const QnGePoint& o1, const QnGeVector& x1, const QnGeVector& y1,
                                    const QnGeVector& z1, const QnGePoint& o2, const QnGeVector& x2,
                                    const QnGeVector& y2, const QnGeVector& z2);
    static QnGeMatrix getRotateTo(const QnGeVector& a, const QnGeVector& b);
    static QnGeMatrix worldToPlane(const QnGeVector& normal);
    static QnGeMatrix worldToPlane(const QnGePlane& plane);
    static QnGeMatrix planeToWorld(const QnGeVector& normal);
    static QnGeMatrix planeToWorld(const QnGePlane& plane);

    QnGeMatrix& setToTranslation(const QnGeVector& v);
    QnGeMatrix& setToScaling(double s, const QnGePoint& centre = QnGePoint());
    QnGeMatrix& setToScaling(double sx, double sy, double sz,
                             const QnGePoint& centre = QnGePoint());
    QnGeMatrix& setToScaling(const QnGeVector& dir, const double& s,
                             const QnGePoint& centre = QnGePoint());
    QnGeMatrix& setToMirroring(const QnGeVector& normal);
    QnGeMatrix& setToMirroring(const QnGePoint& p);
    QnGeMatrix& setToMirroring(const QnGeLine& line);
    QnGeMatrix& setToMirroring(const QnGePlane& plane);
    QnGeMatrix& setToProjection(const QnGePlane& plane, const QnGeVector& dir);
    QnGeMatrix& setToRotation(double angle, const QnGeVector& axis,
                              const QnGePoint& centre = QnGePoint());
    QnGeMatrix& setToAlignCoordSys(const QnGePoint& o1, const QnGeVector& x1, const QnGeVector& y1,
                                   const QnGeVector& z1, const QnGePoint& o2, const QnGeVector& x2,
                                   const QnGeVector& y2, const QnGeVector& z2);
    QnGeMatrix& setToWorldToPlane(const QnGeVector& normal);
    QnGeMatrix& setToWorldToPlane(const QnGePlane& plane);
    QnGeMatrix& setToPlaneToWorld(const QnGeVector& normal);
    QnGeMatrix& setToPlaneToWorld(const QnGePlane& plane);

protected:
    // n == 4: the 16 elements as they lie; otherwise the identity with the
    // upper-left block from a[0..8] row by row. The last argument is unused.
    QnGeMatrix(const double* a, const int& n, const int* unused);

private:
    double mData[16];
};

// Writes the 16 elements to the library log, four to a line.
VENNICK_API void qnge_print_matrix(const QnGeMatrix& m);

// View and projection builders; each takes its layout explicitly.
VENNICK_API QnGeMatrix QnGeMatrixLookAt(const QnGeVector& eye, const QnGeVector& target,
                                        const QnGeVector& up, const QnMatrixForm& form);
VENNICK_API QnGeMatrix QnGeMatrixPerspective(double width, double height, double zNear, double zFar,
                                             const QnMatrixForm& form);
VENNICK_API QnGeMatrix QnGeMatrixPerspectiveFov(double fovY, double k, double zNear, double zFar,
                                                const QnMatrixForm& form);
VENNICK_API QnGeMatrix QnGeMatrixPerspectiveOffCenter(double left, double right, double bottom,
                                                      double top, double zNear, double zFar,
                                                      const QnMatrixForm& form);
VENNICK_API QnGeMatrix QnGeMatrixOrtho(double width, double height, double zNear, double zFar,
                                       const QnMatrixForm& form);
VENNICK_API QnGeMatrix QnGeMatrixOrthoOffCenter(double left, double right, double bottom,
                                                double top, double zNear, double zFar,
                                                const QnMatrixForm& form);

// (x, y, z, w) times the matrix in the current form: row form
// r[j] = ((x m0j + y m1j) + z m2j) + w m3j, column form
// r[i] = ((mi0 x + mi1 y) + mi2 z) + mi3 w. x and y are summed side by side
// in the two lanes of a pair, each lane an ordinary IEEE product or sum (the
// build sets -ffp-contract=off), so the bits are those of the scalar sums.
inline QnGePoint& QnGePoint::setToProduct(const QnGeMatrix& m, const QnGePoint& q)
{
    typedef double Pair __attribute__((vector_size(16)));
    const double* a = m;
    const double v0 = q.x, v1 = q.y, v2 = q.z, v3 = q.w;
    Pair xy;
    double rz;
    if (QnGeContext::gMatrixForm != 0) {
        xy = ((Pair{v0, v0} * Pair{a[0], a[1]} + Pair{v1, v1} * Pair{a[4], a[5]}) +
              Pair{v2, v2} * Pair{a[8], a[9]}) +
             Pair{v3, v3} * Pair{a[12], a[13]};
        rz = ((v0 * a[2] + v1 * a[6]) + v2 * a[10]) + v3 * a[14];
    } else {
        xy = ((Pair{a[0], a[4]} * Pair{v0, v0} + Pair{a[1], a[5]} * Pair{v1, v1}) +
              Pair{a[2], a[6]} * Pair{v2, v2}) +
             Pair{a[3], a[7]} * Pair{v3, v3};
        rz = ((a[8] * v0 + a[9] * v1) + a[10] * v2) + a[11] * v3;
    }
    x = xy[0];
    y = xy[1];
    z = rz;
    return *this;
}

// The point with w = 1 times the matrix; w is not written.
inline QnGePoint& QnGePoint::transformBy(const QnGeMatrix& m)
{
    const QnGePoint q(x, y, z); // w 1.0
    return setToProduct(m, q);
}
