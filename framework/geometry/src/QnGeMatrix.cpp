// 4x4 matrices, transformation builders and view/projection builders.
#include "QnGeMatrix.h"

#include <algorithm>
#include <cmath>

#include "QnGeLine.h"
#include "QnGePlane.h"
#include "QnGeQuaternion.h"
#include "QnGeVecMat.h"

namespace {

// The global form is read again at each call. In row form the axes and the translation sit in rows
// and the factor applied first stands on the left; otherwise they sit in columns and the order is
// reversed. A matrix built under one setting must not be read or combined under the other.
bool rowForm() { return QnGeContext::gMatrixForm != 0; }

// Index of element (r, c).
inline int at(int r, int c) { return 4 * r + c; }

// Moves the centre to the origin, applies the linear part, moves back.
QnGeMatrix aboutCentre(const QnGeMatrix& linear, const QnGePoint& centre)
{
    // The linear argument must already follow the current form. A scaling by 2 about (1, 0, 0)
    // maps x to 2 * (x - 1) + 1, so x = 1 stays and x = 3 goes to 5.
    const QnGeVector o = centre.asVector();
    const QnGeMatrix to = QnGeMatrix::translation(-o);
    const QnGeMatrix back = QnGeMatrix::translation(o);
    if (rowForm())
        return to * linear * back;
    return back * linear * to;
}

// Identity with the 3x3 block I + k * n n^T.
QnGeMatrix outerBlock(const QnGeVector& n, double k)
{
    // For a unit n this multiplies the component along n by 1 + k and leaves the perpendicular
    // part alone. The block is symmetric, so it reads the same in row and column form.
    QnGeMatrix m;
    const double v[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = (i == j ? 1.0 : 0.0) + k * v[i] * v[j];
    return m;
}

} // namespace

// Values are stored row by row, so column-form input is transposed on the way in. The form
// argument alone decides this; the global form is not consulted. Any n other than 3 reads 16
// values.
QnGeMatrix::QnGeMatrix(const double* a, const int& n, const QnMatrixForm& form) : QnGeMatrix()
{
    const bool rows = form != 0;
    if (n == 3) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mData[at(i, j)] = rows ? a[3 * i + j] : a[3 * j + i];
        // The last row and column keep what the delegated default constructor put there.
        return;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            mData[at(i, j)] = rows ? a[4 * i + j] : a[4 * j + i];
}

// The unnamed pointer just selects this overload, and values are taken in storage order without a
// transpose. The fallback differs from the constructor above: here any n other than 4 reads nine
// values.
QnGeMatrix::QnGeMatrix(const double* a, const int& n, const int*) : QnGeMatrix()
{
    if (n == 4) {
        for (int i = 0; i < 16; ++i)
            mData[i] = a[i];
        return;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mData[at(i, j)] = a[3 * i + j];
}

QnGeMatrix& QnGeMatrix::setToIdentity()
{
    *this = kIdentity;
    return *this;
}

QnGeMatrix QnGeMatrix::operator-() const
{
    QnGeMatrix r;
    for (int i = 0; i < 16; ++i)
        r.mData[i] = -mData[i];
    return r;
}

QnGeMatrix QnGeMatrix::operator*(const QnGeMatrix& b) const
{
    // The product is built in a separate matrix, so either operand may be the object that later
    // receives the result, as in postMultBy and setToProduct.
    QnGeMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.mData[at(i, j)] =
                mData[at(i, 0)] * b.mData[at(0, j)] + mData[at(i, 1)] * b.mData[at(1, j)] +
                mData[at(i, 2)] * b.mData[at(2, j)] + mData[at(i, 3)] * b.mData[at(3, j)];
    return r;
}

QnGeMatrix& QnGeMatrix::operator*=(const QnGeMatrix& b) { return postMultBy(b); }

// In row form this makes b act after the present transformation, in column form before it.
// preMultBy does the opposite.
QnGeMatrix& QnGeMatrix::postMultBy(const QnGeMatrix& b)
{
    *this = *this * b;
    return *this;
}

QnGeMatrix& QnGeMatrix::preMultBy(const QnGeMatrix& b)
{
    *this = b * *this;
    return *this;
}

QnGeMatrix& QnGeMatrix::setToProduct(const QnGeMatrix& a, const QnGeMatrix& b)
{
    *this = a * b;
    return *this;
}

// ------------------------------------------------------------------ frames

QnGeMatrix& QnGeMatrix::setRotData(const double* v, const int& i)
{
    // Axis i, from 0 to 2, is row i in row form and column i otherwise. The fourth element of that
    // row or column is left alone, and v must supply three values.
    for (int k = 0; k < 3; ++k) {
        if (rowForm())
            mData[at(i, k)] = v[k];
        else
            mData[at(k, i)] = v[k];
    }
    return *this;
}

QnGeVector QnGeMatrix::getRotData(const int& i) const
{
    if (rowForm())
        return QnGeVector(mData[at(i, 0)], mData[at(i, 1)], mData[at(i, 2)]);
    return QnGeVector(mData[at(0, i)], mData[at(1, i)], mData[at(2, i)]);
}

QnGeMatrix& QnGeMatrix::setOrigData(const double* v)
{
    // Elements 12 to 14 are the first three of the last row; 3, 7 and 11 are the first three of
    // the last column.
    if (rowForm()) {
        mData[12] = v[0];
        mData[13] = v[1];
        mData[14] = v[2];
    } else {
        mData[3] = v[0];
        mData[7] = v[1];
        mData[11] = v[2];
    }
    return *this;
}

QnGeMatrix& QnGeMatrix::setTranslation(const QnGeVector& v)
{
    const double a[3] = {v.x, v.y, v.z};
    return setOrigData(a);
}

QnGeVector QnGeMatrix::getOrigData() const
{
    if (rowForm())
        return QnGeVector(mData[12], mData[13], mData[14]);
    return QnGeVector(mData[3], mData[7], mData[11]);
}

QnGeVector QnGeMatrix::translation() const { return getOrigData(); }

QnGeMatrix& QnGeMatrix::setCoordSystem(const QnGePoint& origin, const QnGeVector& xAxis,
                                       const QnGeVector& yAxis, const QnGeVector& zAxis)
{
    // Starting from identity clears leftovers in the fourth row and column, which the axis and
    // origin setters do not fully overwrite.
    setToIdentity();
    setRotData(xAxis, 0);
    setRotData(yAxis, 1);
    setRotData(zAxis, 2);
    setOrigData(origin);
    return *this;
}

void QnGeMatrix::getCoordSystem(QnGePoint& origin, QnGeVector& xAxis, QnGeVector& yAxis,
                                QnGeVector& zAxis) const
{
    const QnGeVector o = getOrigData();
    origin.set(o.x, o.y, o.z);
    xAxis = getRotData(0);
    yAxis = getRotData(1);
    zAxis = getRotData(2);
}

// --------------------------------------------------- inversion and measures

QnGeMatrix& QnGeMatrix::invert()
{
    // Works in place and makes no singularity check at this level; tryInvert is the variant that
    // tests first.
    ge_inverse_matrix(mData, 4);
    return *this;
}

QnGeMatrix QnGeMatrix::inverse() const
{
    QnGeMatrix r(*this);
    return r.invert();
}

bool QnGeMatrix::tryInvert(const QnGeTol& tol)
{
    // A false result leaves the matrix unchanged.
    if (isSingular4x4(tol))
        return false;
    invert();
    return true;
}

QnGeMatrix& QnGeMatrix::transposeIt()
{
    // Starting j at i + 1 visits each off-diagonal pair once; running over the full square would
    // swap each pair back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap(mData[at(i, j)], mData[at(j, i)]);
    return *this;
}

QnGeMatrix QnGeMatrix::transpose() const
{
    QnGeMatrix r(*this);
    return r.transposeIt();
}

double QnGeMatrix::det() const
{
    // Covers the upper-left 3x3 block, so translation has no influence. A negative value means the
    // axes are mirrored. Row and column form give the same number, since a transpose keeps the
    // determinant.
    const double* m = mData;
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

double QnGeMatrix::det4x4() const
{
    const double* m = mData;
    // Expansion by 2x2 minors of the first two rows and the last two rows.
    const double s0 = m[0] * m[5] - m[4] * m[1];
    const double s1 = m[0] * m[6] - m[4] * m[2];
    const double s2 = m[0] * m[7] - m[4] * m[3];
    const double s3 = m[1] * m[6] - m[5] * m[2];
    const double s4 = m[1] * m[7] - m[5] * m[3];
    const double s5 = m[2] * m[7] - m[6] * m[3];
    const double c5 = m[10] * m[15] - m[14] * m[11];
    const double c4 = m[9] * m[15] - m[13] * m[11];
    const double c3 = m[9] * m[14] - m[13] * m[10];
    const double c2 = m[8] * m[15] - m[12] * m[11];
    const double c1 = m[8] * m[14] - m[12] * m[10];
    const double c0 = m[8] * m[13] - m[12] * m[9];
    // Each minor of the upper rows meets the lower minor of the two remaining columns: s1 uses
    // columns 0 and 2, c4 uses 1 and 3. The sign is negative where the row and column indices of
    // the upper minor add up to an odd number, as 0 + 1 + 0 + 2 = 3 does for s1.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

bool QnGeMatrix::isSingular4x4(const QnGeTol& tol) const
{
    // The limit is absolute, so scale matters: a uniform scaling by 0.001 has determinant 1e-9
    // although it is invertible.
    return std::fabs(det4x4()) < tol.equalVector();
}

bool QnGeMatrix::isSingular(const QnGeTol& tol) const
{
    QnGePoint o;
    QnGeVector a[3];
    getCoordSystem(o, a[0], a[1], a[2]);
    for (int i = 0; i < 3; ++i)
        if (a[i].length() < tol.equalVector())
            return true;
    return a[0].isParallelTo(a[1], tol) || a[0].isParallelTo(a[2], tol) ||
           a[1].isParallelTo(a[2], tol);
}

bool QnGeMatrix::isScaledOrtho(const QnGeTol& tol) const
{
    QnGePoint o;
    QnGeVector a[3];
    getCoordSystem(o, a[0], a[1], a[2]);
    // Axis lengths and handedness play no part, so uneven scalings along the axes and mirrored
    // frames can pass.
    return a[0].isPerpendicularTo(a[1], tol) && a[0].isPerpendicularTo(a[2], tol) &&
           a[1].isPerpendicularTo(a[2], tol);
}

bool QnGeMatrix::isUniScaledOrtho(const QnGeTol& tol) const
{
    if (!isScaledOrtho(tol))
        return false;
    // Each axis must have length 1 within the point tolerance; equal lengths alone are not enough.
    // Handedness is still untested, so a mirroring passes.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(getRotData(i).length() - 1.0) >= tol.equalPoint())
            return false;
    return true;
}

bool QnGeMatrix::isEqualTo(const QnGeMatrix& b, const QnGeTol& tol) const
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(mData[i] - b.mData[i]) > tol.equalPoint())
            return false;
    return true;
}

// Equality is per element within the global tolerance, hence not transitive: two matrices may both
// equal a third and yet differ from each other.
bool QnGeMatrix::operator==(const QnGeMatrix& b) const { return isEqualTo(b, QnGeContext::gTol); }
bool QnGeMatrix::operator!=(const QnGeMatrix& b) const { return !isEqualTo(b, QnGeContext::gTol); }

double QnGeMatrix::scale() const
{
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        s = std::max(s, std::sqrt(getRotData(i).length()));
    return s;
}

double QnGeMatrix::norm() const
{
    // Largest absolute element of the 3x3 block; translation is left out.
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s = std::max(s, std::fabs(mData[at(i, j)]));
    return s;
}

// ---------------------------------------------------------------- builders

QnGeMatrix QnGeMatrix::translation(const QnGeVector& v)
{
    QnGeMatrix m;
    m.setTranslation(v);
    return m;
}

QnGeMatrix QnGeMatrix::scaling(double s, const QnGePoint& centre)
{
    return scaling(s, s, s, centre);
}

QnGeMatrix QnGeMatrix::scaling(double sx, double sy, double sz, const QnGePoint& centre)
{
    QnGeMatrix m;
    m(0, 0) = sx;
    m(1, 1) = sy;
    m(2, 2) = sz;
    return aboutCentre(m, centre);
}

QnGeMatrix QnGeMatrix::scaling(const QnGeVector& dir, const double& s, const QnGePoint& centre)
{
    // The factor s - 1 turns the identity along n into s. With dir = (0, 0, 2) and s = 3, n is (0,
    // 0, 1) and k is 2, so element (2, 2) becomes 3 and x and y are kept.
    const QnGeVector n = dir.normal(QnGeContext::gTol);
    return aboutCentre(outerBlock(n, s - 1.0), centre);
}

// The normal is used as given and must have unit length, because the factor -2 turns 1 into -1
// only then. The mirror plane passes through the origin.
QnGeMatrix QnGeMatrix::mirroring(const QnGeVector& normal) { return outerBlock(normal, -2.0); }

QnGeMatrix QnGeMatrix::mirroring(const QnGePoint& p)
{
    QnGeMatrix m;
    m(0, 0) = -1.0;
    m(1, 1) = -1.0;
    m(2, 2) = -1.0;
    // The image of x is 2p - x, so the point p stays fixed: with p.x = 1, an x of 3 goes to -1.
    // Negation commutes with everything, so no centre sandwich is needed.
    m.setTranslation(QnGeVector(2.0 * p.x, 2.0 * p.y, 2.0 * p.z));
    return m;
}

QnGeMatrix QnGeMatrix::mirroring(const QnGeLine& line)
{
    const QnGeVector d = line.getNormDirectionVector();
    // The linear part comes from a parallel line through the origin, because an axis image must
    // not contain the line's offset.
    const QnGeLine throughOrigin(QnGePoint::kOrigin, d);
    QnGeMatrix r;
    const QnGeVector axes[3] = {QnGeVector::kXAxis, QnGeVector::kYAxis, QnGeVector::kZAxis};
    for (int i = 0; i < 3; ++i) {
        const QnGePoint e(axes[i].x, axes[i].y, axes[i].z);
        const QnGePoint f = e.projectOnLine(throughOrigin);
        const double delta = e.distanceTo(f);
        const QnGeVector u = (f - e).normal(QnGeContext::gTol);
        // f + u * delta continues from e through its foot f by the same distance, giving 2f - e.
        // That equals a half turn about the line.
        const QnGeVector image = (f + u * delta).asVector().normal(QnGeContext::gTol);
        r.setRotData(image, i);
    }
    // The offset is twice the foot of the origin on the real line, added after the half turn. For
    // a line parallel to z through (1, 0, 0), the point (3, 0, 0) turns to (-3, 0, 0) and the
    // shift of 2 brings it to (-1, 0, 0).
    const QnGePoint o = QnGePoint::kOrigin.projectOnLine(line);
    const QnGeMatrix t = translation(QnGeVector(2.0 * o.x, 2.0 * o.y, 2.0 * o.z));
    return rowForm() ? r * t : t * r;
}

QnGeMatrix QnGeMatrix::mirroring(const QnGePlane& plane)
{
    double a, b, c, d;
    plane.getCoefficients(a, b, c, d);
    // The coefficients are normalised here because the vector overload expects a unit normal.
    const double l = std::sqrt(a * a + b * b + c * c);
    const QnGeVector n(a / l, b / l, c / l);
    // Any point on the plane serves as centre, so two coordinates are set to zero and the third is
    // solved from the first coefficient that is not tiny, which avoids dividing by almost zero.
    // For z = 5, c = 1 and d = -5 give (0, 0, 5), and a point at z = 7 mirrors to z = 3.
    QnGePoint p0(0.0, 0.0, 0.0);
    if (std::fabs(c) >= 1e-10)
        p0.set(0.0, 0.0, -d / c);
    else if (std::fabs(b) >= 1e-10)
        p0.set(0.0, -d / b, 0.0);
    else if (std::fabs(a) >= 1e-10)
        p0.set(-d / a, 0.0, 0.0);
    return aboutCentre(mirroring(n), p0);
}

QnGeMatrix QnGeMatrix::projection(const QnGePlane& plane, const QnGeVector& dir)
{
    const QnGeVector n = plane.normal().normal(QnGeContext::gTol);
    // The three projected unit axes are the axes of the linear part. The direction must not be
    // parallel to the plane, since no projection along it exists then.
    const QnGeVector ex = QnGeVector::kXAxis.project(n, dir, QnGeContext::gTol);
    const QnGeVector ey = QnGeVector::kYAxis.project(n, dir, QnGeContext::gTol);
    const QnGeVector ez = QnGeVector::kZAxis.project(n, dir, QnGeContext::gTol);
    QnGeMatrix p;
    p.setCoordSystem(QnGePoint(0.0, 0.0, 0.0), ex, ey, ez);
    QnGePoint o;
    QnGeVector normal;
    plane.get(o, normal);
    // Centring on a point of the plane makes the plane map onto itself; the linear part alone
    // would project onto its parallel through the origin.
    return aboutCentre(p, o);
}

QnGeMatrix QnGeMatrix::rotation(double angle, const QnGeVector& axis, const QnGePoint& centre)
{
    QnGeQuaternion q;
    q.setToRotateAboutAxis(axis, angle);
    // The quaternion supplies a rotation about the origin, and the wrapper makes centre the fixed
    // point.
    return aboutCentre(q.ToMatrix(), centre);
}

QnGeMatrix QnGeMatrix::alignCoordSys(const QnGePoint& o1, const QnGeVector& x1,
                                     const QnGeVector& y1, const QnGeVector& z1,
                                     const QnGePoint& o2, const QnGeVector& x2,
                                     const QnGeVector& y2, const QnGeVector& z2)
{
    // Four steps: o1 to the origin, first frame to the unit axes, unit axes to the second frame,
    // origin to o2. The point o1 + x1 thus becomes (1, 0, 0) on the way and ends at o2 + x2.
    const QnGeMatrix a = translation(-o1.asVector());
    QnGeMatrix b;
    b.setRotData(x1, 0);
    b.setRotData(y1, 1);
    b.setRotData(z1, 2);
    // Inverting, not transposing, lets the first axes have other lengths or be skewed. They must
    // be linearly independent, or there is no inverse.
    b.invert();
    QnGeMatrix c;
    c.setRotData(x2, 0);
    c.setRotData(y2, 1);
    c.setRotData(z2, 2);
    const QnGeMatrix d = translation(o2.asVector());
    // Both products apply a first and d last; the two forms just write the order in opposite
    // directions.
    if (rowForm())
        return a * b * c * d;
    return d * c * b * a;
}

QnGeMatrix QnGeMatrix::getRotateTo(const QnGeVector& a, const QnGeVector& b)
{
    // Each vector is completed to a frame with a perpendicular and their cross product. The twist
    // about b follows from the two perpendiculars, so the result need not be the shortest rotation
    // from a to b. The lengths of a and b also enter, and neither may be zero.
    const QnGeVector pa = a.perpVector(), pb = b.perpVector();
    return alignCoordSys(QnGePoint::kOrigin, a, pa, a.crossProduct(pa), QnGePoint::kOrigin, b, pb,
                         b.crossProduct(pb));
}

QnGeMatrix QnGeMatrix::worldToPlane(const QnGeVector& normal)
{
    const QnGeVector n = normal.normal(QnGeContext::gTol);
    const QnGeVector u = n.perpVector();
    const QnGeVector v = n.crossProduct(u);
    QnGeMatrix m;
    m.setRotData(u, 0);
    m.setRotData(v, 1);
    m.setRotData(n, 2);
    // With orthonormal u, v and n the transpose is the inverse, so the matrix goes from world to
    // plane and sends the normal to the z axis.
    return m.transposeIt();
}

QnGeMatrix QnGeMatrix::worldToPlane(const QnGePlane& plane)
{
    const QnGeVector n = plane.normal();
    // The local origin is the foot of the world origin on the plane, not the plane's stored
    // origin, and the in-plane axes derive from the normal alone. The result can therefore differ
    // from QnGePlane::transformToPlaneLocalCS.
    const QnGePoint o = plane.projectedPointOnPlane(QnGePoint::kOrigin, QnGeContext::gTol);
    const QnGeMatrix r = worldToPlane(n);
    const QnGeMatrix t = translation(-o.asVector());
    return rowForm() ? t * r : r * t;
}

QnGeMatrix QnGeMatrix::planeToWorld(const QnGeVector& normal)
{
    return worldToPlane(normal).invert();
}

QnGeMatrix QnGeMatrix::planeToWorld(const QnGePlane& plane)
{
    const QnGeMatrix r = worldToPlane(plane.normal()).invert();
    const QnGePoint o = plane.projectedPointOnPlane(QnGePoint::kOrigin, QnGeContext::gTol);
    const QnGeMatrix t = translation(o.asVector());
    // Rotation comes first and the shift second, the reverse of worldToPlane, which makes this its
    // inverse. For the plane z = 5 the local origin goes to (0, 0, 5).
    return rowForm() ? r * t : t * r;
}

// The setTo functions build a new matrix and assign it whole, so nothing of the previous content
// survives.
QnGeMatrix& QnGeMatrix::setToTranslation(const QnGeVector& v) { return *this = translation(v); }
QnGeMatrix& QnGeMatrix::setToScaling(double s, const QnGePoint& c) { return *this = scaling(s, c); }
QnGeMatrix& QnGeMatrix::setToScaling(double sx, double sy, double sz, const QnGePoint& c)
{
    return *this = scaling(sx, sy, sz, c);
}
QnGeMatrix& QnGeMatrix::setToScaling(const QnGeVector& dir, const double& s, const QnGePoint& c)
{
    return *this = scaling(dir, s, c);
}
QnGeMatrix& QnGeMatrix::setToMirroring(const QnGeVector& n) { return *this = mirroring(n); }
QnGeMatrix& QnGeMatrix::setToMirroring(const QnGePoint& p) { return *this = mirroring(p); }
QnGeMatrix& QnGeMatrix::setToMirroring(const QnGeLine& l) { return *this = mirroring(l); }
QnGeMatrix& QnGeMatrix::setToMirroring(const QnGePlane& p) { return *this = mirroring(p); }
QnGeMatrix& QnGeMatrix::setToProjection(const QnGePlane& p, const QnGeVector& dir)
{
    return *this = projection(p, dir);
}
QnGeMatrix& QnGeMatrix::setToRotation(double angle, const QnGeVector& axis, const QnGePoint& c)
{
    return *this = rotation(angle, axis, c);
}
QnGeMatrix& QnGeMatrix::setToAlignCoordSys(const QnGePoint& o1, const QnGeVector& x1,
                                           const QnGeVector& y1, const QnGeVector& z1,
                                           const QnGePoint& o2, const QnGeVector& x2,
                                           const QnGeVector& y2, const QnGeVector& z2)
{
    return *this = alignCoordSys(o1, x1, y1, z1, o2, x2, y2, z2);
}
QnGeMatrix& QnGeMatrix::setToWorldToPlane(const QnGeVector& n) { return *this = worldToPlane(n); }
QnGeMatrix& QnGeMatrix::setToWorldToPlane(const QnGePlane& p) { return *this = worldToPlane(p); }
QnGeMatrix& QnGeMatrix::setToPlaneToWorld(const QnGeVector& n) { return *this = planeToWorld(n); }
QnGeMatrix& QnGeMatrix::setToPlaneToWorld(const QnGePlane& p) { return *this = planeToWorld(p); }

// ------------------------------------------------ view and projection builders

namespace {

// The 16 is not 3, so the constructor takes its 4x4 path and stores the values as listed. The view
// and projection builders thereby depend on their form argument and not on the global form.
QnGeMatrix fromRows(const double (&r)[16]) { return QnGeMatrix(r, 16, kMatrixFormRow); }

} // namespace

QnGeMatrix QnGeMatrixLookAt(const QnGeVector& eye, const QnGeVector& target, const QnGeVector& up,
                            const QnMatrixForm& form)
{
    const bool rows = form != 0;
    // Row form looks along +z, the other along -z. With eye (0, 0, 5) and the target at the
    // origin, the target lands at depth 5 or -5. The eye must differ from the target, and up must
    // not be parallel to the viewing direction, or the cross product for x vanishes.
    const QnGeVector z = (rows ? target - eye : eye - target).normal(QnGeContext::gTol);
    const QnGeVector x = up.crossProduct(z).normal(QnGeContext::gTol);
    const QnGeVector y = z.crossProduct(x);
    if (rows) {
        const double m[16] = {x.x,
                              y.x,
                              z.x,
                              0.0,
                              x.y,
                              y.y,
                              z.y,
                              0.0,
                              x.z,
                              y.z,
                              z.z,
                              0.0,
                              -x.dotProduct(eye),
                              -y.dotProduct(eye),
                              -z.dotProduct(eye),
                              1.0};
        return fromRows(m);
    }
    const double m[16] = {x.x, x.y, x.z, -x.dotProduct(eye), y.x, y.y, y.z, -y.dotProduct(eye),
                          z.x, z.y, z.z, -z.dotProduct(eye), 0.0, 0.0, 0.0, 1.0};
    return fromRows(m);
}

namespace {

QnGeMatrix perspectiveFromScales(double xs, double ys, double zn, double zf,
                                 const QnMatrixForm& form)
{
    // Row form takes w' = z and maps depths zn and zf onto 0 and 1; the other takes w' = -z and
    // maps -zn and -zf onto -1 and 1. With zn = 1 and zf = 3 the row terms are 1.5 and -1.5, so z
    // = 3 gives (4.5 - 1.5) / 3 = 1. The two depths must differ, and neither may be zero.
    if (form != 0) {
        const double m[16] = {
            xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0};
        return fromRows(m);
    }
    const double m[16] = {
        xs, 0, 0,  0, 0, ys, 0, 0, 0, 0, -(zf + zn) / (zf - zn), -2.0 * zn * zf / (zf - zn),
        0,  0, -1, 0};
    return fromRows(m);
}

} // namespace

QnGeMatrix QnGeMatrixPerspective(double width, double height, double zNear, double zFar,
                                 const QnMatrixForm& form)
{
    // Width and height are measured on the near plane: width 2 at zNear 1 gives a scale of 1, so x
    // = 1 there reaches the edge.
    return perspectiveFromScales(2.0 * zNear / width, 2.0 * zNear / height, zNear, zFar, form);
}

QnGeMatrix QnGeMatrixPerspectiveFov(double fovY, double k, double zNear, double zFar,
                                    const QnMatrixForm& form)
{
    // The angle is the full vertical opening in radians. As k multiplies the vertical scale, it
    // acts as height over width: an angle of pi / 2 gives ys = 1, and k = 0.5 gives xs = 0.5, a
    // view twice as wide as tall.
    const double ys = 1.0 / std::tan(fovY / 2.0);
    const double xs = k * ys;
    return perspectiveFromScales(xs, ys, zNear, zFar, form);
}

QnGeMatrix QnGeMatrixPerspectiveOffCenter(double l, double r, double b, double t, double n,
                                          double f, const QnMatrixForm& form)
{
    // The skew terms sit in the z row because they are multiplied by z and then divided by w' = z,
    // which leaves a constant shift. At depth n, x = l gives (2l - l - r) / (r - l) = -1.
    if (form != 0) {
        const double m[16] = {
            2 * n / (r - l),    0,           0, 0, 0, 2 * n / (t - b), 0, 0, -(l + r) / (r - l),
            -(t + b) / (t - b), f / (f - n), 1, 0, 0, n * f / (n - f), 0};
        return fromRows(m);
    }
    // The skew terms carry the sign that maps x = l and x = r at depth -n
    // onto -1 and 1 (the eye looks along -z, w' = -z).
    const double m[16] = {2 * n / (r - l),
                          0,
                          (r + l) / (r - l),
                          0,
                          0,
                          2 * n / (t - b),
                          (t + b) / (t - b),
                          0,
                          0,
                          0,
                          -(f + n) / (f - n),
                          -2 * n * f / (f - n),
                          0,
                          0,
                          -1,
                          0};
    return fromRows(m);
}

QnGeMatrix QnGeMatrixOrtho(double w, double h, double n, double f, const QnMatrixForm& form)
{
    // w' stays 1, so depth is linear: n maps to 0 and f to 1. With n = 1 and f = 5 the terms are
    // 0.25 and -0.25.
    if (form != 0) {
        const double m[16] = {2 / w, 0, 0,           0, 0, 2 / h, 0,           0,
                              0,     0, 1 / (f - n), 0, 0, 0,     n / (n - f), 1};
        return fromRows(m);
    }
    // Depths -n and -f map onto -1 and 1.
    const double m[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -2 / (f - n), -(f + n) / (f - n),
                          0,     0, 0, 1};
    return fromRows(m);
}

QnGeMatrix QnGeMatrixOrthoOffCenter(double l, double r, double b, double t, double n, double f,
                                    const QnMatrixForm& form)
{
    // Without a perspective divide the shift belongs in the translation row. For l = 0 and r = 4
    // the scale is 0.5 and the shift -1, so 0 goes to -1 and 4 to 1.
    if (form != 0) {
        const double m[16] = {
            2 / (r - l), 0, 0, 0,           0, 2 / (t - b),        0,
            0,           0, 0, 1 / (f - n), 0, -(l + r) / (r - l), -(t + b) / (t - b),
            n / (n - f), 1};
        return fromRows(m);
    }
    const double m[16] = {2 / (r - l),
                          0,
                          0,
                          -(r + l) / (r - l),
                          0,
                          2 / (t - b),
                          0,
                          -(t + b) / (t - b),
                          0,
                          0,
                          -2 / (f - n),
                          -(f + n) / (f - n),
                          0,
                          0,
                          0,
                          1};
    return fromRows(m);
}
