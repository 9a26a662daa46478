// Collision of two solids: every pair of faces whose boxes meet is tested.
#include "CGeoMeshTrangular3d.h"

#include "MeshFaceIndex.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

double dot(const CGeoVector3d& a, const CGeoVector3d& b) { return a.dotProduct(b); }

// Closest distance between segments p0-p1 and q0-q1.
double segmentDistance(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& q0,
                       const CGeoPoint3d& q1)
{
    const CGeoVector3d d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    double s = 0.0, t = 0.0;
    if (a <= 0.0 && e <= 0.0)
        return std::sqrt(r.lengthSqrd());
    if (a <= 0.0) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = dot(d1, r);
        if (e <= 0.0) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = dot(d1, d2);
            const double denom = a * e - b * b;
            s = denom > 0.0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    const CGeoPoint3d cp = p0 + d1 * s;
    const CGeoPoint3d cq = q0 + d2 * t;
    return cp.distanceTo(cq);
}

// Whether the point lies in the triangle (it is taken to lie in its plane).
bool insideTriangle(const CGeoTriangle3d& t, const CGeoPoint3d& p, double tol)
{
    const CGeoVector3d n = (t.B() - t.A()).crossProduct(t.C() - t.A());
    const double nn = n.lengthSqrd();
    if (!(nn > 0.0))
        return false;
    const double len = std::sqrt(nn);
    for (unsigned k = 0; k < 3; ++k) {
        const CGeoPoint3d& a = t[k];
        const CGeoPoint3d& b = t[(k + 1) % 3];
        const CGeoVector3d e = b - a;
        // Signed distance of p from edge a-b inside the plane.
        const double side = dot(e.crossProduct(p - a), n) / len;
        const double el = e.length();
        if (el > 0.0 && side / el < -tol)
            return false;
    }
    return true;
}

// Whether segment p0-p1 meets triangle t.
bool segmentMeetsTriangle(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoTriangle3d& t,
                          double tol)
{
    const CGeoVector3d& n = t.normal();
    const double d0 = dot(p0 - t.A(), n);
    const double d1 = dot(p1 - t.A(), n);
    if ((d0 > tol && d1 > tol) || (d0 < -tol && d1 < -tol))
        return false;
    if (std::fabs(d0) <= tol && std::fabs(d1) <= tol) {
        // The segment lies in the plane: an end inside, or crossing an edge.
        if (insideTriangle(t, p0, tol) || insideTriangle(t, p1, tol))
            return true;
        for (unsigned k = 0; k < 3; ++k)
            if (segmentDistance(p0, p1, t[k], t[(k + 1) % 3]) <= tol)
                return true;
        return false;
    }
    const double s = d0 / (d0 - d1);
    const CGeoPoint3d x = p0 + (p1 - p0) * std::clamp(s, 0.0, 1.0);
    return insideTriangle(t, x, tol);
}

bool facesMeet(const CGeoTriangle3d& a, const CGeoTriangle3d& b, const CGeoTol& tol)
{
    if (a.isCoincidenceTo(b, tol))
        return true;
    // Parallel faces never count, as coplanar overlaps do not.
    const CGeoVector3d c = a.normal().crossProduct(b.normal());
    if (c.length() < tol.equalVector())
        return false;
    const double e = tol.equalPoint();
    for (unsigned k = 0; k < 3; ++k) {
        if (segmentMeetsTriangle(a[k], a[(k + 1) % 3], b, e))
            return true;
        if (segmentMeetsTriangle(b[k], b[(k + 1) % 3], a, e))
            return true;
    }
    return false;
}

} // namespace

bool CGeoMeshTinSolid3d::IsCollisionWith(const CGeoMeshTinSolid3d& other, const CGeoTol& tol) const
{
    if (m_faces.empty() || other.m_faces.empty())
        return false;
    const double e = tol.equalPoint();
    CGeoExtents3d box = other.m_extents;
    box.expandBy(2.0 * e, 2.0 * e, 2.0 * e);
    std::vector<const CGeoTriangleFace*> mine;
    facesInBox(box, mine);
    std::vector<const CGeoTriangleFace*> theirs;
    for (const CGeoTriangleFace* a : mine) {
        CGeoExtents3d fb = a->extents();
        fb.expandBy(2.0 * e, 2.0 * e, 2.0 * e);
        other.facesInBox(fb, theirs);
        for (const CGeoTriangleFace* b : theirs)
            if (facesMeet(*a, *b, tol))
                return true;
    }
    return false;
}

} // namespace Vask
