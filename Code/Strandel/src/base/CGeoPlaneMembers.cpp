// The members of points, matrices, straight entities and the point-list
// conversions that take a plane.
#include "CGeoLine2d.h"
#include "CGeoLine3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoPlane.h"
#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoSegment3d.h"
#include "GeoCompare.h"
#include "GeoParallel.h"

#include <cmath>

namespace Vask {

namespace {

// Nothing here brings the normal (a, b, c) to unit length, so callers divide by n.n or by the
// length themselves. The d of a x + b y + c z + d = 0 goes out by reference.
CGeoVector3d coefficientNormal(const CGeoPlane& plane, double& d)
{
    double a, b, c;
    plane.getCoefficients(a, b, c, d);
    return CGeoVector3d(a, b, c);
}

CGeoPoint3d mapped(const CGeoMatrix3d& m, const CGeoPoint3d& p)
{
    CGeoPoint3d q;
    q.setToProduct(m, p);
    return q;
}

// T(-q) x block x T(q): the 3x3 block applied about the point q.
CGeoMatrix3d aboutPoint(const CGeoMatrix3d& block, const CGeoPoint3d& q)
{
    CGeoMatrix3d m(block);
    for (unsigned j = 0; j < 3; ++j) {
        // The fourth row becomes q - q * block, so that q maps to q * block + q - q * block = q.
        // The rest of the matrix is taken over from block.
        double s = q[j];
        for (unsigned i = 0; i < 3; ++i)
            s -= q[i] * block(i, j);
        m(3, j) = s;
    }
    return m;
}

// e with e * m on the plane: the plane's point along its normal m.
double offsetAlongNormal(const CGeoPlane& plane, const CGeoVector3d& m)
{
    double d;
    const CGeoVector3d abc = coefficientNormal(plane, d);
    const double den = m.dotProduct(abc);
    // The plane z = 5 as (0, 0, 1, -5) with m = (0, 0, 1) gives den = 1 and e = 5. When den is 0
    // the offset is 0, and the callers' matrices get no shift.
    return den == 0.0 ? 0.0 : -d / den;
}

} // namespace

// ---------------------------------------------------------------------------
// Points

CGeoPoint3d CGeoPoint2d::convert3d(const CGeoPlane& plane) const
{
    return mapped(plane.transformToGlobalCS(), CGeoPoint3d(x, y, 0.0));
}

// The local z is dropped, so convert3d, which puts z = 0, cannot bring back a height above the
// plane.
CGeoPoint2d CGeoPoint3d::convert2d(const CGeoPlane& plane) const
{
    const CGeoPoint3d q = mapped(plane.transformToPlaneLocalCS(), *this);
    return CGeoPoint2d(q.x, q.y);
}

// Solves n.(p + t d) + dd = 0 for t. The direction needs a component along the normal, as n.d is
// the divisor; its length cancels out, because t shrinks as d grows.
CGeoPoint3d CGeoPoint3d::project(const CGeoPlane& plane, const CGeoVector3d& d,
                                 const CGeoTol&) const
{
    double dd;
    const CGeoVector3d n = coefficientNormal(plane, dd);
    const double t = -(n.x * x + n.y * y + n.z * z + dd) / n.dotProduct(d);
    return *this + d * t;
}

CGeoPoint3d CGeoPoint3d::orthoProject(const CGeoPlane& plane) const
{
    double dd;
    const CGeoVector3d n = coefficientNormal(plane, dd);
    const double nn = n.dotProduct(n);
    if (nn == 0.0)
        return *this;
    // Dividing by n.n makes the step right for a normal of any length. For the plane (0, 0, 2, -4)
    // and z = 5, t = -(10 - 4) / 4 = -1.5, and n * t lowers z by 3 to 2.
    const double t = -(n.x * x + n.y * y + n.z * z + dd) / nn;
    return *this + n * t;
}

CGeoPoint3d& CGeoPoint3d::mirror(const CGeoPlane& plane, const CGeoTol& tol)
{
    double dd;
    const CGeoVector3d n = coefficientNormal(plane, dd);
    // A normal this short gives no direction, so the point is reflected in the XY plane instead.
    // 0.0 - z yields +0.0 for z = 0, where -z would yield -0.0.
    if (n.length() < tol.equalPoint()) {
        z = 0.0 - z;
        return *this;
    }
    const double t = -(n.x * x + n.y * y + n.z * z + dd) / n.dotProduct(n);
    *this += n * (2.0 * t);
    return *this;
}

// ---------------------------------------------------------------------------
// Matrices

CGeoMatrix3d CGeoMatrix3d::mirroring(const CGeoPlane& plane)
{
    double d;
    const CGeoVector3d abc = coefficientNormal(plane, d);
    const double len = abc.length();
    if (len == 0.0)
        return CGeoMatrix3d(); // no plane to reflect in
    // I - 2 u u^T reverses the part of a vector along u and keeps the rest, which holds only for a
    // unit u.
    const CGeoVector3d u = abc / len;
    CGeoMatrix3d h;
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            h(i, j) = (i == j ? 1.0 : 0.0) - 2.0 * u[i] * u[j];
    // aboutPoint can work from any point of the plane; this one is an axis intercept, with z tried
    // first and components under 1e-10 passed over as divisors. For (0, 0, 2, -6) q.z is 3 and the
    // fourth row gets 3 + 3 = 6, so z = 1 goes to -1 + 6 = 5.
    CGeoPoint3d q;
    if (std::fabs(abc.z) >= 1e-10)
        q.set(0.0, 0.0, -d / abc.z);
    else if (std::fabs(abc.y) >= 1e-10)
        q.set(0.0, -d / abc.y, 0.0);
    else if (std::fabs(abc.x) >= 1e-10)
        q.set(-d / abc.x, 0.0, 0.0);
    return aboutPoint(h, q);
}

CGeoMatrix3d CGeoMatrix3d::projection(const CGeoPlane& plane, const CGeoVector3d& dir)
{
    const CGeoVector3d n = plane.normal().normal(CGeoContext::gTol);
    CGeoMatrix3d p;
    // Without a normal the block is zero, and aboutPoint then sends every point to pointOnPlane().
    if (plane.normal().length() < CGeoContext::gTol.equalPoint() || n.length() == 0.0) {
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = 0; j < 3; ++j)
                p(i, j) = 0.0;
    } else {
        // Row i is the image of axis i: the axis less dir times n[i] / n.dir. So dir itself goes
        // to zero and directions within the plane stay. dir must not lie in the plane, as nd is
        // the divisor.
        const double nd = n.dotProduct(dir);
        for (unsigned i = 0; i < 3; ++i) {
            const double t = -n[i] / nd;
            for (unsigned j = 0; j < 3; ++j)
                p(i, j) = (i == j ? 1.0 : 0.0) + t * dir[j];
        }
    }
    return aboutPoint(p, plane.pointOnPlane());
}

CGeoMatrix3d CGeoMatrix3d::worldToPlane(const CGeoPlane& plane)
{
    const CGeoVector3d m = plane.normal();
    const double e = offsetAlongNormal(plane, m);
    // Points are row vectors, so the left factor acts first: the shift takes e * m to the origin,
    // then the axes turn. planeToWorld undoes the steps in the opposite order.
    return translation(m * (0.0 - e)) * worldToPlane(m);
}

CGeoMatrix3d CGeoMatrix3d::planeToWorld(const CGeoPlane& plane)
{
    const CGeoVector3d m = plane.normal();
    const double e = offsetAlongNormal(plane, m);
    return planeToWorld(m) * translation(m * e);
}

CGeoMatrix3d& CGeoMatrix3d::setToMirroring(const CGeoPlane& plane)
{
    return *this = mirroring(plane);
}

CGeoMatrix3d& CGeoMatrix3d::setToProjection(const CGeoPlane& plane, const CGeoVector3d& dir)
{
    return *this = projection(plane, dir);
}

CGeoMatrix3d& CGeoMatrix3d::setToWorldToPlane(const CGeoPlane& plane)
{
    return *this = worldToPlane(plane);
}

CGeoMatrix3d& CGeoMatrix3d::setToPlaneToWorld(const CGeoPlane& plane)
{
    return *this = planeToWorld(plane);
}

// ---------------------------------------------------------------------------
// Point lists

bool pointsTo2D(const std::vector<CGeoPoint3d>& in, const CGeoPlane& plane,
                std::vector<CGeoPoint2d>& out)
{
    out.clear();
    // The list has its full size before the loop, so each iteration writes only its own element
    // and the threads need no lock.
    out.resize(in.size());
    const CGeoMatrix3d toLocal = plane.transformToPlaneLocalCS();
    const long n = static_cast<long>(in.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long i = 0; i < n; ++i) {
        const CGeoPoint3d q = mapped(toLocal, in[i]);
        out[i] = CGeoPoint2d(q.x, q.y);
    }
    return true;
}

bool pointsTo3D(const std::vector<CGeoPoint2d>& in, const CGeoPlane& plane,
                std::vector<CGeoPoint3d>& out)
{
    out.clear();
    out.resize(in.size());
    const CGeoMatrix3d toWorld = plane.transformToGlobalCS();
    const long n = static_cast<long>(in.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long i = 0; i < n; ++i)
        out[i] = mapped(toWorld, CGeoPoint3d(in[i].x, in[i].y, 0.0));
    return true;
}

// ---------------------------------------------------------------------------
// Straight entities

bool CGeoLinearEnt3d::isOn(const CGeoPlane& plane, const CGeoTol& tol) const
{
    // The distance to a plane changes linearly along a line, so two end points within tolerance
    // vouch for all points between them.
    return plane.distanceTo(m_start) < tol.equalPoint() &&
           plane.distanceTo(m_end) < tol.equalPoint();
}

bool CGeoLinearEnt3d::isParallelTo(const CGeoPlanarEnt& plane, const CGeoTol& tol) const
{
    // The planar entity holds the test and the line only passes itself in, so both ways of asking
    // give the same answer.
    return plane.isParallelTo(*this, tol);
}

bool CGeoLinearEnt3d::isPerpendicularTo(const CGeoPlanarEnt& plane, const CGeoTol& tol) const
{
    return plane.isPerpendicularTo(*this, tol);
}

bool CGeoLinearEnt3d::intersectWith(const CGeoPlanarEnt& plane, CGeoPoint3d& point,
                                    const CGeoTol& tol) const
{
    return plane.intersectWith(*this, point, tol);
}

CGeoLine2d CGeoLine3d::convert2d(const CGeoPlane& plane) const
{
    const CGeoMatrix3d toLocal = plane.transformToPlaneLocalCS();
    const CGeoPoint3d s = mapped(toLocal, m_start), e = mapped(toLocal, m_end);
    return CGeoLine2d(CGeoPoint2d(s.x, s.y), CGeoPoint2d(e.x, e.y));
}

CGeoLineSeg2d CGeoLineSeg3d::convert2d(const CGeoPlane& plane) const
{
    const CGeoMatrix3d toLocal = plane.transformToPlaneLocalCS();
    const CGeoPoint3d s = mapped(toLocal, m_start), e = mapped(toLocal, m_end);
    return CGeoLineSeg2d(CGeoPoint2d(s.x, s.y), CGeoPoint2d(e.x, e.y));
}

CGeoLine3d CGeoLine2d::convert3d(const CGeoPlane& plane) const
{
    const CGeoMatrix3d toWorld = plane.transformToGlobalCS();
    return CGeoLine3d(mapped(toWorld, CGeoPoint3d(m_start.x, m_start.y, 0.0)),
                      mapped(toWorld, CGeoPoint3d(m_end.x, m_end.y, 0.0)));
}

} // namespace Vask
