// Planes kept as a frame (origin and two unit in-plane axes).
#include "QnGePlane.h"

#include <cmath>

namespace {

// Must agree with the convention in QnGeMatrix, because transformToPlaneLocalCS writes matrix
// elements directly by this flag.
bool rowForm() { return QnGeContext::gMatrixForm != 0; }

} // namespace

QnGePlane::QnGePlane() : mOrigin(0.0, 0.0, 0.0), mU(1.0, 0.0, 0.0), mV(0.0, 1.0, 0.0) {}

QnGePlane::QnGePlane(const QnGePoint& point, const QnGeVector& normal) : mOrigin(point.asVector())
{
    // V is built as normal x U, so U x V points back along the given normal. Swapping the factors
    // would flip the plane's orientation.
    mU = normal.perpVector().normal(QnGeContext::gTol);
    mV = normal.crossProduct(mU).normal(QnGeContext::gTol);
}

QnGePlane::QnGePlane(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3)
    : mOrigin(p2.asVector())
{
    // The middle point is the origin and U runs towards p1. The normal follows (p1 - p2) x (p3 -
    // p2), so (1,0,0), (0,0,0), (0,1,0) gives +z and exchanging p1 and p3 gives -z. Collinear
    // points leave n zero and define no plane.
    const QnGeVector a = p1 - p2, b = p3 - p2;
    const QnGeVector n = a.crossProduct(b);
    mU = a.normal(QnGeContext::gTol);
    mV = n.crossProduct(a).normal(QnGeContext::gTol);
}

QnGePlane::QnGePlane(const QnGePoint& point, const QnGeVector& u, const QnGeVector& v)
    : mOrigin(point.asVector())
{
    // U keeps the direction of u, while v is straightened to be perpendicular: u = (1, 0, 0) with
    // v = (1, 1, 0) gives V = (0, 1, 0). Parallel input vectors leave no normal.
    const QnGeVector n = u.crossProduct(v).normal(QnGeContext::gTol);
    mU = u.normal(QnGeContext::gTol);
    mV = n.crossProduct(mU);
}

QnGePlane::QnGePlane(double a, double b, double c, double d)
{
    const QnGeVector abc(a, b, c);
    const QnGeVector n = abc.normal(QnGeContext::gTol);
    mU = n.perpVector();
    mV = n.crossProduct(mU);
    // r is the length of (a, b, c), so scaled coefficients describe the same plane. The origin
    // becomes the foot of the world origin: 2z - 10 = 0 gives r = 2, s = 5 and the origin (0, 0,
    // 5).
    const double r = abc.dotProduct(n);
    const double s = -d / r;
    mOrigin = n * s;
}

QnGePlane& QnGePlane::set(const QnGePoint& point, const QnGeVector& normal)
{
    return *this = QnGePlane(point, normal);
}
QnGePlane& QnGePlane::set(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3)
{
    return *this = QnGePlane(p1, p2, p3);
}
QnGePlane& QnGePlane::set(const QnGePoint& point, const QnGeVector& u, const QnGeVector& v)
{
    return *this = QnGePlane(point, u, v);
}
QnGePlane& QnGePlane::set(double a, double b, double c, double d)
{
    return *this = QnGePlane(a, b, c, d);
}

QnGePoint QnGePlane::pointOnPlane() const { return QnGePoint(mOrigin.x, mOrigin.y, mOrigin.z); }

QnGeVector QnGePlane::normal() const { return mU.crossProduct(mV).normal(QnGeContext::gTol); }

void QnGePlane::getCoefficients(double& a, double& b, double& c, double& d) const
{
    // The cross product is not normalised, so the coefficients have unit scale just as far as the
    // two axes are perpendicular unit vectors.
    const QnGeVector n = mU.crossProduct(mV);
    a = n.x;
    b = n.y;
    c = n.z;
    d = -(a * mOrigin.x + b * mOrigin.y + c * mOrigin.z);
}

void QnGePlane::get(QnGePoint& point, QnGeVector& n) const
{
    point = pointOnPlane();
    n = normal();
}

void QnGePlane::get(QnGePoint& origin, QnGeVector& u, QnGeVector& v) const
{
    getCoordSystem(origin, u, v);
}

void QnGePlane::getCoordSystem(QnGePoint& origin, QnGeVector& u, QnGeVector& v) const
{
    origin = pointOnPlane();
    u = mU;
    v = mV;
}

double QnGePlane::signedDistanceTo(const QnGePoint& p) const
{
    double a, b, c, d;
    getCoefficients(a, b, c, d);
    return (a * p.x + b * p.y + c * p.z) / std::sqrt(a * a + b * b + c * c) + d;
}

bool QnGePlane::isPointInPlane(const QnGePoint& p, const QnGeTol& tol)
{
    double a, b, c, d;
    getCoefficients(a, b, c, d);
    return std::fabs(a * p.x + b * p.y + c * p.z + d) < tol.equalPoint();
}

bool QnGePlane::intersectWith(const QnGeLine& line, QnGePoint& point, const QnGeTol& tol) const
{
    double a, b, c, d;
    getCoefficients(a, b, c, d);
    const QnGePoint s = line.startPoint();
    const QnGeVector dir = line.endPoint() - s;
    // r grows with the distance between the line's two points, so the parallel test is not purely
    // one of angle. A line lying in the plane also returns false, and point is untouched in that
    // case.
    const double r = dir.x * a + dir.y * b + dir.z * c;
    if (tol.equalPoint() > std::fabs(r))
        return false;
    // k is not limited to 0..1, so the line counts as infinite. For the plane z = 5 and a line
    // from (0,0,0) to (0,0,10), r = 10 and k = 0.5.
    const double k = -(a * s.x + b * s.y + c * s.z + d) / r;
    point.x = s.x + k * dir.x;
    point.y = s.y + k * dir.y;
    point.z = s.z + k * dir.z;
    return true;
}

bool QnGePlane::intersectWith(const QnGeRay& ray, QnGePoint& point, const QnGeTol& tol) const
{
    // The copy is needed because the ray's getters are not const.
    QnGeRay r(ray);
    const QnGePoint o = r.getOrigin();
    const QnGeVector dir = r.getDirection();
    // Passing two points keeps the separation equal to dir; the point-and-vector constructor would
    // stretch it by 100 and shift the parallel test.
    if (!intersectWith(QnGeLine(o, o + dir), point, tol))
        return false;
    // A hit behind the origin returns false although point has already been written. An origin
    // lying on the plane gives 0 and is rejected too.
    return (point - o).dotProduct(dir) > 0.0;
}

bool QnGePlane::intersectWith(const QnGePlane& other, QnGeLine& line, const QnGeTol& tol) const
{
    double a1, b1, c1, d1, a2, b2, c2, d2;
    getCoefficients(a1, b1, c1, d1);
    other.getCoefficients(a2, b2, c2, d2);
    // The line's direction is perpendicular to both normals. Its components are the determinants
    // used below, so a usable component shows which coordinate plane the line is sure to cross.
    const QnGeVector dir = QnGeVector(a1, b1, c1).crossProduct(QnGeVector(a2, b2, c2));
    const double e = tol.equalPoint();
    QnGePoint start;
    const double dz = a1 * b2 - a2 * b1;
    if (!(e > std::fabs(dz))) {
        // The common line crosses z = 0.
        start.set((b1 * d2 - b2 * d1) / dz, (a1 * d2 - a2 * d1) / (a2 * b1 - a1 * b2), 0.0);
    } else if (std::fabs(dir.x) >= std::fabs(dir.y) && !(e > std::fabs(dir.x))) {
        // Parallel to z = 0 but crossing x = 0.
        const double dx = b1 * c2 - b2 * c1;
        start.set(0.0, (c1 * d2 - c2 * d1) / dx, (b2 * d1 - b1 * d2) / dx);
    } else if (!(e > std::fabs(dir.y))) {
        // Parallel to z = 0 and x = 0: it crosses y = 0.
        const double dy = a1 * c2 - a2 * c1;
        // This branch also takes lines whose x component is usable but smaller than y. Here dy is
        // -dir.y. For z = 0 and x = 3, dy = -1 and the start is (3, 0, 0).
        start.set((c1 * d2 - c2 * d1) / dy, 0.0, (a2 * d1 - a1 * d2) / dy);
    } else {
        return false; // parallel planes
    }
    // The second point is ten times the cross product away, so the separation shrinks as the
    // planes approach parallel. Exchanging the planes reverses the direction.
    line = QnGeLine(start, start + dir * 10.0);
    return true;
}

QnGePoint QnGePlane::projectedPointOnPlane(const QnGePoint& p, const QnGeTol&) const
{
    double a, b, c, d;
    getCoefficients(a, b, c, d);
    const QnGeVector n = normal();
    // Dividing by the coefficients' component along n compensates for their scale, so k is a true
    // distance along the unit normal.
    const double r = a * n.x + b * n.y + c * n.z;
    const double k = -(a * p.x + b * p.y + c * p.z + d) / r;
    return QnGePoint(p.x + k * n.x, p.y + k * n.y, p.z + k * n.z);
}

QnGePoint QnGePlane::paramOf(const QnGePoint& pIn, const QnGeTol& tol) const
{
    double a, b, c, d;
    getCoefficients(a, b, c, d);
    QnGePoint p(pIn.x, pIn.y, pIn.z);
    // A point off the plane is first dropped onto it, since the solution below reads just two of
    // its three coordinates.
    if (std::fabs(a * p.x + b * p.y + c * p.z + d) > tol.equalPoint()) {
        const double r = a * a + b * b + c * c;
        const double k = -(a * p.x + b * p.y + c * p.z + d) / r;
        p.set(p.x + k * a, p.y + k * b, p.z + k * c);
    }
    const QnGeVector dl = p.asVector() - mOrigin;
    const QnGeVector &U = mU, &V = mV;
    // These are the components of U x V, each the determinant of dl = u * U + v * V restricted to
    // two coordinates. Using the largest avoids dividing by zero when the plane is perpendicular
    // to a coordinate plane.
    const double dxy = U.x * V.y - U.y * V.x;
    const double dyz = U.y * V.z - V.y * U.z;
    const double dzx = U.z * V.x - V.z * U.x;
    const double axy = std::fabs(dxy), ayz = std::fabs(dyz), azx = std::fabs(dzx);
    double u, v;
    if (axy >= ayz && axy >= azx) {
        u = (V.y * dl.x - V.x * dl.y) / dxy;
        v = (U.x * dl.y - U.y * dl.x) / dxy;
    } else if (ayz >= axy && ayz >= azx) {
        // With U = (0, 1, 0), V = (0, 0, 1) and dl = (0, 2, 3), dyz is 1 while the other two are
        // 0, and the result is u = 2, v = 3.
        u = (V.z * dl.y - V.y * dl.z) / dyz;
        v = (U.y * dl.z - U.z * dl.y) / dyz;
    } else {
        u = (V.x * dl.z - V.z * dl.x) / dzx;
        v = (U.z * dl.x - U.x * dl.z) / dzx;
    }
    return QnGePoint(u, v, 0.0);
}

QnGePoint QnGePlane::projectedPointInPlaneCS(const QnGePoint& p, const QnGeTol&) const
{
    QnGePoint q(p.x, p.y, p.z);
    // In local coordinates z is the offset along the normal, so clearing it is the projection.
    q.transformBy(transformToPlaneLocalCS());
    q.z = 0.0;
    return q;
}

QnGeMatrix QnGePlane::transformToPlaneLocalCS() const
{
    const QnGeVector U = mU.normal(QnGeContext::gTol), V = mV.normal(QnGeContext::gTol);
    const QnGeVector N = U.crossProduct(V);
    const QnGeVector o = mOrigin;
    QnGeMatrix m;
    const QnGeVector axes[3] = {U, V, N};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The axes are placed transposed compared with QnGeMatrix::setRotData. For an
            // orthonormal frame that is the inverse, which makes this matrix undo
            // transformToGlobalCS.
            if (rowForm())
                m(k, i) = axes[i][static_cast<unsigned>(k)];
            else
                m(i, k) = axes[i][static_cast<unsigned>(k)];
        }
    }
    // The shift is the origin expressed in the plane's axes and negated, so the origin itself
    // lands on zero.
    m.setTranslation(QnGeVector(-o.dotProduct(U), -o.dotProduct(V), -o.dotProduct(N)));
    return m;
}

QnGeMatrix QnGePlane::transformToGlobalCS() const
{
    const QnGeVector U = mU.normal(QnGeContext::gTol), V = mV.normal(QnGeContext::gTol);
    const QnGeVector N = U.crossProduct(V);
    QnGeMatrix m;
    // A local point (u, v, 0) goes to origin + u * U + v * V.
    m.setCoordSystem(pointOnPlane(), U, V, N);
    return m;
}

QnGeMatrix QnGePlane::getRotateToPlaneMatrix() const
{
    const QnGeVector U = mU.normal(QnGeContext::gTol), V = mV.normal(QnGeContext::gTol);
    const QnGeVector N = U.crossProduct(V);
    QnGeMatrix m;
    // The source is the world frame at zero, so the result carries the plane's origin as
    // translation and is more than a rotation.
    m.setToAlignCoordSys(QnGePoint::kOrigin, QnGeVector::kXAxis, QnGeVector::kYAxis,
                         QnGeVector::kZAxis, pointOnPlane(), U, V, N);
    return m;
}
