#include "FaceContact.h"

#include "GeoPlaneFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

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
} // namespace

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

bool trianglesMeet(const CGeoTriangle3d& a, const CGeoTriangle3d& b, double tol)
{
    for (unsigned k = 0; k < 3; ++k) {
        if (segmentMeetsTriangle(a[k], a[(k + 1) % 3], b, tol))
            return true;
        if (segmentMeetsTriangle(b[k], b[(k + 1) % 3], a, tol))
            return true;
    }
    return false;
}

void mergeCorners(const std::vector<CGeoPoint3d>& pts, const CGeoTol& t, std::vector<int>& slot,
                  std::vector<CGeoPoint3d>& kept)
{
    const size_t n = pts.size();
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return QmdTriMesh::lessPoint3d(pts[a], pts[b]);
    });
    slot.assign(n, -1);
    kept.clear();
    const double tol = t.equalPoint();
    for (size_t r = 0; r < n; ++r) {
        const CGeoPoint3d& p = pts[order[r]];
        // Points within tolerance of a kept one lie in a short run before p.
        int found = -1;
        for (size_t b = kept.size(); b-- > 0;) {
            if (p.x - kept[b].x > tol)
                break;
            if (p.isEqualTo(kept[b], t)) {
                found = static_cast<int>(b);
                break;
            }
        }
        if (found < 0) {
            found = static_cast<int>(kept.size());
            kept.push_back(p);
        }
        slot[order[r]] = found;
    }
}

} // namespace Vask
