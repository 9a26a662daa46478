// Position tests, distances, centres and pair tests of the 3D triangle.
#include "CGeoTriangle3d.h"

#include "CGeoPlane.h"
#include "CGeoSegment3d.h"
#include "GeoPredicatesExact.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

// Six times the signed volume spanned by the three vectors; the sign tells on which side of a
// plane a point lies, and 0 means the vectors are coplanar.
double det3(const CGeoVector3d& a, const CGeoVector3d& b, const CGeoVector3d& c)
{
    return a.dotProduct(b.crossProduct(c));
}

int sgn(double x, double e)
{
    // Zero is tested on its own because with e = 0 the second test would never hold. With e =
    // 0.01, 0.005 gives 0 and -0.02 gives -1.
    if (x == 0.0 || std::fabs(x) < e)
        return 0;
    return x > 0 ? 1 : -1;
}

} // namespace

void CGeoTriangle3d::set(const CGeoPoint3d& p, unsigned int i)
{
    if (i > 2)
        return;
    // The change goes through the three-corner set instead of straight into the member, because
    // m_normal depends on the corners too. An index above 2 changes nothing.
    CGeoPoint3d v[3] = {m_origin, m_b, m_c};
    v[i] = p;
    set(v[0], v[1], v[2]);
}

void CGeoTriangle3d::get(CGeoPoint3d& a, CGeoPoint3d& b, CGeoPoint3d& c) const
{
    a = m_origin;
    b = m_b;
    c = m_c;
}

CGeoPlane CGeoTriangle3d::plane() const { return CGeoPlane(m_origin, m_b, m_c); }

// Moves the corner numbering on by one place. A cyclic shift keeps the winding, so m_normal still
// fits and need not be computed again.
void CGeoTriangle3d::anticlockwise()
{
    const CGeoPoint3d a = m_origin, b = m_b, c = m_c;
    m_origin = c;
    m_b = a;
    m_c = b;
}

// Judges by the stored normal, which must have length 1 to within 1e-9.
bool CGeoTriangle3d::isValid() const { return std::fabs(m_normal.length() - 1.0) < 1e-9; }

bool CGeoTriangle3d::isEqualTo(const CGeoTriangle3d& t, const CGeoTol& tol) const
{
    return m_origin.isEqualTo(t.m_origin, tol) && m_b.isEqualTo(t.m_b, tol) &&
           m_c.isEqualTo(t.m_c, tol);
}

bool CGeoTriangle3d::operator<(const CGeoTriangle3d& t) const
{
    return CGeoPoint3d::lexicographicLess(focus(), t.focus());
}

bool CGeoTriangle3d::isOnVertex(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return p.isEqualTo(m_origin, tol) || p.isEqualTo(m_b, tol) || p.isEqualTo(m_c, tol);
}

bool CGeoTriangle3d::isOnEdge(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return CGeoLineSeg3d(m_origin, m_b).isOn(p, tol) || CGeoLineSeg3d(m_b, m_c).isOn(p, tol) ||
           CGeoLineSeg3d(m_c, m_origin).isOn(p, tol);
}

double CGeoTriangle3d::planeDistance(const CGeoPoint3d& p) const
{
    // Dividing by the length means the normal need not be a unit vector. A zero normal gives 0/0,
    // which is not a number, and tests written as !(d < tol) then treat the point as off the
    // plane.
    return std::fabs(m_normal.dotProduct(p - m_origin)) / m_normal.length();
}

// Strictly inside: p must be near the plane, and the cross products of neighbouring corner vectors
// seen from p must point the same way. For (1,1) in (0,0), (4,0), (0,3) they are 4, 5 and 3 along
// z. On an edge one of them is zero, so the answer is false.
bool CGeoTriangle3d::isInside(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    if (!(planeDistance(p) < tol.equalPoint()))
        return false;
    const CGeoVector3d a = m_origin - p, b = m_b - p, c = m_c - p;
    const CGeoVector3d c1 = a.crossProduct(b), c2 = b.crossProduct(c), c3 = c.crossProduct(a);
    const double d12 = c1.dotProduct(c2), d32 = c3.dotProduct(c2), d31 = c3.dotProduct(c1);
    return (d12 > 0 && d32 > 0 && d31 > 0) || (d12 < 0 && d32 < 0 && d31 < 0);
}

double CGeoTriangle3d::distanceTo(const CGeoPoint3d& p) const
{
    const double edges =
        std::min({CGeoLineSeg3d(m_origin, m_b).distanceTo(p), CGeoLineSeg3d(m_b, m_c).distanceTo(p),
                  CGeoLineSeg3d(m_c, m_origin).distanceTo(p)});
    const double pd = planeDistance(p);
    // For a point in the plane the plane distance is about 0 and would hide the distance to the
    // edges, so the edges alone decide.
    if (pd < CGeoContext::gTol.equalPoint())
        return edges;
    return std::min(pd, edges);
}

// Returns the nearest corner. Corners whose distances differ by less than the tolerance count as
// tied, and the lowest numbered one wins: distances 3, 3 and 7 give the first corner.
CGeoPoint3d CGeoTriangle3d::closestPointTo(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double d0 = m_origin.distanceTo(p), d1 = m_b.distanceTo(p), d2 = m_c.distanceTo(p);
    double m = std::min(d0, d1);
    if (!(d2 > m))
        m = d2;
    if (std::fabs(m - d0) < tol.equalPoint())
        return m_origin;
    if (std::fabs(m - d1) < tol.equalPoint())
        return m_b;
    return m_c;
}

double CGeoTriangle3d::perimeter() const
{
    return (m_c - m_b).length() + (m_b - m_origin).length() + (m_origin - m_c).length();
}

double CGeoTriangle3d::angle(int i) const
{
    const CGeoTol local(0.0, 0.01, 0.0019198621771937625);
    // Each case measures between the two sides leaving that corner; an index outside 0 to 2 gives
    // -1.
    switch (i) {
    case 0:
        return (m_b - m_origin).angleTo(m_c - m_origin, local);
    case 1:
        return (m_c - m_b).angleTo(m_origin - m_b, local);
    case 2:
        return (m_origin - m_c).angleTo(m_b - m_c, local);
    default:
        return -1.0;
    }
}

// Built from the position vectors of the corners, so it depends on where the triangle lies and is
// 0 when its plane passes through the coordinate origin.
double CGeoTriangle3d::determinant() const
{
    return m_origin.asVector().dotProduct(m_c.asVector().crossProduct(m_b.asVector()));
}

CGeoPoint3d CGeoTriangle3d::focus() const
{
    return CGeoPoint3d((m_origin.x + m_b.x + m_c.x) / 3.0, (m_origin.y + m_b.y + m_c.y) / 3.0,
                       (m_origin.z + m_b.z + m_c.z) / 3.0);
}

// Each corner is weighted by the length of the side opposite it. Corners (0,0), (4,0), (0,3) have
// weights 5, 3 and 4, which gives (1,1).
CGeoPoint3d CGeoTriangle3d::heart() const
{
    const double a = (m_b - m_c).length(), b = (m_origin - m_c).length(),
                 c = (m_origin - m_b).length();
    const double s = a + b + c;
    return CGeoPoint3d((a * m_origin.x + b * m_b.x + c * m_c.x) / s,
                       (a * m_origin.y + b * m_b.y + c * m_c.y) / s,
                       (a * m_origin.z + b * m_b.z + c * m_c.z) / s);
}

// Works with edge vectors from the first corner. For (0,0), (4,0), (0,3), w is 12 along z and the
// offset is (576, 432) / 288 = (2, 1.5). Corners on one line make w zero, so there is no centre to
// find.
CGeoPoint3d CGeoTriangle3d::outerCore() const
{
    const CGeoVector3d b = m_b - m_origin, c = m_c - m_origin;
    const CGeoVector3d w = b.crossProduct(c);
    const CGeoVector3d o =
        (w.crossProduct(b) * c.lengthSqrd() + c.crossProduct(w) * b.lengthSqrd()) /
        (2.0 * w.lengthSqrd());
    return m_origin + o;
}

double CGeoTriangle3d::circumradius() const { return outerCore().distanceTo(m_origin); }

CGeoPoint3d CGeoTriangle3d::orthocenter() const
{
    const CGeoPoint3d g = focus(), o = outerCore();
    // On the Euler line the orthocentre lies twice as far from the centroid as the circumcentre
    // does, on the other side. Centroid (4/3, 1) and circumcentre (2, 1.5) give (0,0), the
    // right-angled corner.
    return g + (g - o) * 2.0;
}

CGeoPoint3d CGeoTriangle3d::escribedCenter(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    // Relabel so that A is the vertex equal to p; the excentre opposite A is
    // (-a A + b B + c C) / (-a + b + c) with a, b, c the opposite side lengths.
    CGeoPoint3d A = m_origin, B = m_b, C = m_c;
    // If p equals neither the second nor the third corner, the first one is used, even when p is
    // no corner at all.
    if (p.isEqualTo(m_b, tol)) {
        A = m_b;
        B = m_c;
        C = m_origin;
    } else if (p.isEqualTo(m_c, tol)) {
        A = m_c;
        B = m_origin;
        C = m_b;
    }
    const double a = (B - C).length(), b = (A - C).length(), c = (A - B).length();
    // Positive for a real triangle, since two sides together are longer than the third. For (0,0),
    // (4,0), (0,3) and the first corner it is -5 + 3 + 4 = 2, which puts the centre at (6,6).
    const double s = -a + b + c;
    return CGeoPoint3d((-a * A.x + b * B.x + c * C.x) / s, (-a * A.y + b * B.y + c * C.y) / s,
                       (-a * A.z + b * B.z + c * C.z) / s);
}

double CGeoTriangle3d::escribedRadius(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const CGeoPoint3d e = escribedCenter(p, tol);
    // Distance from the excentre to the line of the side opposite p.
    CGeoPoint3d B = m_b, C = m_c;
    // This choice of side must follow the same matching as escribedCenter, or the radius would be
    // measured to the wrong side.
    if (p.isEqualTo(m_b, tol)) {
        B = m_c;
        C = m_origin;
    } else if (p.isEqualTo(m_c, tol)) {
        B = m_origin;
        C = m_b;
    }
    const CGeoVector3d d = C - B;
    // The cross product divided by the side length is the distance to the side's line: for centre
    // (6,6) and the side from (4,0) to (0,3) it is 30 / 5 = 6.
    return d.crossProduct(e - B).length() / d.length();
}

// True when each triangle has corners strictly on both sides of the other's plane. Corners whose
// determinant is within e of zero count as on the plane and belong to neither side.
bool CGeoTriangle3d::isIntersectAcrossWithTri(const CGeoTriangle3d& t) const
{
    const double e = CGeoContext::gTol.equalPoint();
    auto oneSide = [e](const CGeoTriangle3d& s, const CGeoTriangle3d& o) {
        int pos = 0, neg = 0;
        for (unsigned k = 0; k < 3; ++k) {
            // The sign tells on which side of the plane of s the corner o[k] lies; e is compared
            // with a volume here, not with a distance.
            const int g = sgn(det3(s[0] - o[k], s[1] - o[k], s[2] - o[k]), e);
            pos += g > 0;
            neg += g < 0;
        }
        return pos == 0 || neg == 0;
    };
    return !oneSide(*this, t) && !oneSide(t, *this);
}

bool CGeoTriangle3d::overlap(const CGeoTriangle3d& t, const CGeoTol& tol) const
{
    // Triangles in different planes cannot overlap in this sense, so one corner of t off the plane
    // is enough to stop.
    for (unsigned k = 0; k < 3; ++k)
        if (!(planeDistance(t[k]) < tol.equalPoint()))
            return false;
    if (isCoincidenceTo(t, CGeoContext::gTol) && t.isCoincidenceTo(*this, CGeoContext::gTol))
        return false; // the same face
    // Work in the coordinate plane most facing the normal, with exact turns.
    const int drop = std::fabs(m_normal.z) >= std::fabs(m_normal.x) &&
                             std::fabs(m_normal.z) >= std::fabs(m_normal.y)
                         ? 2
                         : (std::fabs(m_normal.y) >= std::fabs(m_normal.x) ? 1 : 0);
    // Keeps the two axes that are not dropped: x and y for 2, x and z for 1, y and z for 0.
    // Dropping the largest normal component keeps the projection from collapsing to a line.
    auto uv = [drop](const CGeoPoint3d& p, double& u, double& v) {
        u = drop == 0 ? p.y : p.x;
        v = drop == 2 ? p.y : p.z;
    };
    double a[3][2], b[3][2];
    for (unsigned k = 0; k < 3; ++k) {
        uv((*this)[k], a[k][0], a[k][1]);
        uv(t[k], b[k][0], b[k][1]);
    }
    auto orient = [](const double* p, const double* q, const double* r) {
        return exact::orient2d(p[0], p[1], q[0], q[1], r[0], r[1]);
    };
    // The signs are kept because the projection can turn the winding round, and separates needs to
    // know which side of an edge is the outer one.
    const int oa = orient(a[0], a[1], a[2]), ob = orient(b[0], b[1], b[2]);
    if (oa == 0 || ob == 0)
        return false; // a triangle without area has no interior
    // Separating axis: an edge line with the other triangle wholly on its
    // outer side (touching allowed) keeps the interiors apart.
    auto separates = [&](const double(*s)[2], int os, const double(*o)[2]) {
        for (int i = 0; i < 3; ++i) {
            const double* p = s[i];
            const double* q = s[(i + 1) % 3];
            bool allOut = true;
            // Multiplying by the triangle's own sign makes a negative product mean outside for
            // either winding; 0 is a corner on the edge line, which still counts as apart.
            for (int k = 0; k < 3 && allOut; ++k)
                allOut = orient(p, q, o[k]) * os <= 0;
            if (allOut)
                return true;
        }
        return false;
    };
    // Edges of both triangles have to be tried, since the separating line may lie along an edge of
    // only one of them.
    return !separates(a, oa, b) && !separates(b, ob, a);
}

} // namespace Vask
