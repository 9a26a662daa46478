/*
 * Implements the plane triangle, largely by lifting it to z = 0 and asking the 3D triangle. The up
 * helpers lift points, lines, segments and rays, the 3D method does the work, and the down helpers
 * drop z from a point or segment result. Simple measures such as area, perimeter and corner angles
 * are computed directly from the three corners. The order of the corners matters: it numbers the
 * edges, sets the sign of determinant and decides what ubietyAbout calls outside.
 */
#include "CGeoTriangle2d.h"

#include "CGeoCircArc3d.h"
#include "CGeoLine2d.h"
#include "CGeoLine3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "CGeoTriangle3d.h"
#include "GeoPredicates.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vask {

namespace {

CGeoPoint3d up(const CGeoPoint2d& p) { return CGeoPoint3d(p.x, p.y, 0.0); }

CGeoLine3d up(const CGeoLine2d& l) { return CGeoLine3d(up(l.startPoint()), up(l.endPoint())); }
CGeoLineSeg3d up(const CGeoLineSeg2d& s)
{
    return CGeoLineSeg3d(up(s.startPoint()), up(s.endPoint()));
}
// A ray is lifted from its start and direction, and the direction gets z = 0 so that the ray stays
// in the plane of the triangle.
CGeoRay3d up(const CGeoRay2d& r)
{
    const CGeoVector2d v = r.vector();
    return CGeoRay3d(up(r.startPoint()), CGeoVector3d(v.x, v.y, 0.0));
}

CGeoPoint2d down(const CGeoPoint3d& p) { return CGeoPoint2d(p.x, p.y); }

CGeoLineSeg2d down(CGeoLineSeg3d s)
{
    return CGeoLineSeg2d(down(s.startPoint()), down(s.endPoint()));
}

} // namespace

// This conversion is what the methods below rely on; it keeps the corner order, so corner and edge
// numbers agree between both classes.
CGeoTriangle3d::CGeoTriangle3d(const CGeoTriangle2d& t) { set(up(t[0]), up(t[1]), up(t[2])); }

CGeoTriangle2d::CGeoTriangle2d(const CGeoPoint2d& p0, const CGeoPoint2d& p1, const CGeoPoint2d& p2)
    : m_p0(p0),
      m_p1(p1),
      m_p2(p2)
{
}

// Only the corners are copied; the curve base is built afresh.
CGeoTriangle2d::CGeoTriangle2d(const CGeoTriangle2d& other)
    : CGeoCurve2d(),
      m_p0(other.m_p0),
      m_p1(other.m_p1),
      m_p2(other.m_p2)
{
}

CGeoTriangle2d& CGeoTriangle2d::operator=(const CGeoTriangle2d& other)
{
    if (this != &other) {
        m_p0 = other.m_p0;
        m_p1 = other.m_p1;
        m_p2 = other.m_p2;
    }
    return *this;
}

CGeoTriangle2d& CGeoTriangle2d::set(const CGeoPoint2d& p0, const CGeoPoint2d& p1,
                                    const CGeoPoint2d& p2)
{
    m_p0 = p0;
    m_p1 = p1;
    m_p2 = p2;
    return *this;
}

// An index above 2 is ignored and leaves the triangle unchanged.
void CGeoTriangle2d::set(const CGeoPoint2d& p, unsigned int i)
{
    if (i <= 2)
        (*this)[i] = p;
}

void CGeoTriangle2d::get(CGeoPoint2d& p0, CGeoPoint2d& p1, CGeoPoint2d& p2) const
{
    p0 = m_p0;
    p1 = m_p1;
    p2 = m_p2;
}

// Gives the triangle as a corner and two edge vectors, so that p1 is origin + u and p2 is origin +
// v.
void CGeoTriangle2d::get(CGeoPoint2d& origin, CGeoVector2d& u, CGeoVector2d& v) const
{
    origin = m_p0;
    u = m_p1 - m_p0;
    v = m_p2 - m_p0;
}

// Swapping two corners turns the winding round while corner 0 stays in place.
void CGeoTriangle2d::reverse() { std::swap(m_p1, m_p2); }

// Shifts the corner numbering by one place, so (p0, p1, p2) becomes (p2, p0, p1). The winding does
// not change; reverse is the method that flips it.
void CGeoTriangle2d::anticlockwise()
{
    const CGeoPoint2d a = m_p0, b = m_p1, c = m_p2;
    m_p0 = c;
    m_p1 = a;
    m_p2 = b;
}

// Uses the global tolerance; an area exactly equal to it still counts as valid.
bool CGeoTriangle2d::isValid() const { return !(area() < CGeoContext::gTol.equalProject()); }

// Compares corner by corner in order, so the same triangle with its corners numbered from another
// start is not equal.
bool CGeoTriangle2d::isEqualTo(const CGeoTriangle2d& t, const CGeoTol& tol) const
{
    return m_p0.isEqualTo(t.m_p0, tol) && m_p1.isEqualTo(t.m_p1, tol) &&
           m_p2.isEqualTo(t.m_p2, tol);
}

// Orders by centroid alone, so two different triangles with the same centroid count as equivalent
// in a sorted container.
bool CGeoTriangle2d::operator<(const CGeoTriangle2d& t) const
{
    return CGeoPoint2d::lexicographicLess(focus(), t.focus());
}

// Classifies p in a fixed order: corners, edges, outside, inside. Corners come first because they
// also lie on two edges. The corners must run anticlockwise, since the outside test looks for
// points to the right of an edge.
_Geo_Ubiety_Enum CGeoTriangle2d::ubietyAbout(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    static const _Geo_Ubiety_Enum vertexCodes[3] = {GEO_UBIETY_VERTEX0, GEO_UBIETY_VERTEX1,
                                                    GEO_UBIETY_VERTEX2};
    static const _Geo_Ubiety_Enum edgeCodes[3] = {GEO_UBIETY_EDGE0, GEO_UBIETY_EDGE1,
                                                  GEO_UBIETY_EDGE2};
    static const _Geo_Ubiety_Enum outsideCodes[3] = {
        GEO_UBIETY_OUTSIDE_EDGE0, GEO_UBIETY_OUTSIDE_EDGE1, GEO_UBIETY_OUTSIDE_EDGE2};
    for (unsigned i = 0; i < 3; ++i)
        if (p.isEqualTo((*this)[i], tol))
            return vertexCodes[i];
    for (unsigned i = 0; i < 3; ++i)
        if (CGeoLineSeg2d((*this)[i], (*this)[(i + 1) % 3]).isOn(p, tol))
            return edgeCodes[i];
    const double e = CGeoContext::gTol.equalVector();
    for (unsigned i = 0; i < 3; ++i) {
        const CGeoPoint2d a = (*this)[i], b = (*this)[(i + 1) % 3];
        // The cross product is positive to the right of the edge from a to b. With corners (0,0),
        // (4,0), (0,4), the point (1,-2) gives 8 for edge 0 and is outside it, while (1,1) gives
        // -4, -8 and -4 and is inside. The first edge that matches is reported, even if p lies
        // beyond two.
        if ((p.x - a.x) * (b.y - a.y) - (b.x - a.x) * (p.y - a.y) >= e)
            return outsideCodes[i];
    }
    return GEO_UBIETY_INSIDE;
}

bool CGeoTriangle2d::isOnVertex(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    const double e = tol.equalPoint();
    for (unsigned i = 0; i < 3; ++i) {
        const CGeoPoint2d v = (*this)[i];
        // A zero tolerance asks for identical coordinates, because no distance is less than 0.
        if (e == 0.0 ? (p.x == v.x && p.y == v.y) : p.distanceTo(v) < e)
            return true;
    }
    return false;
}

bool CGeoTriangle2d::isOnEdge(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    for (unsigned i = 0; i < 3; ++i)
        if (CGeoLineSeg2d((*this)[i], (*this)[(i + 1) % 3]).isOn(p, tol))
            return true;
    return false;
}

bool CGeoTriangle2d::isInside(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isInside(up(p), tol);
}

// Both tests are needed, since isInside leaves out points lying exactly on an edge.
bool CGeoTriangle2d::isOn(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return isOnEdge(p, tol) || isInside(p, tol);
}

bool CGeoTriangle2d::isOutside(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return !isOn(p, tol);
}

// The caller's seg goes into the 3D call as the starting value and is written back whether or not
// there is a hit.
bool CGeoTriangle2d::intersectWithEdge(const CGeoLinearEnt2d& e, CGeoLineSeg2d& seg,
                                       const CGeoTol& tol) const
{
    CGeoLineSeg3d s(up(seg.startPoint()), up(seg.endPoint()));
    const CGeoTriangle3d t(*this);
    bool hit = false;
    // Segments and rays are recognised by their dynamic type so that their ends count; any other
    // entity is taken as the line through its start and end points.
    if (const auto* segment = dynamic_cast<const CGeoLineSeg2d*>(&e))
        hit = t.intersectWithEdge(up(*segment), s, tol);
    else if (const auto* ray = dynamic_cast<const CGeoRay2d*>(&e))
        hit = t.intersectWithEdge(up(*ray), s, tol);
    else
        hit = t.intersectWithEdge(CGeoLine3d(up(e.startPoint()), up(e.endPoint())), s, tol);
    seg = down(s);
    return hit;
}

double CGeoTriangle2d::perimeter() const
{
    return (m_p1 - m_p0).length() + (m_p2 - m_p1).length() + (m_p0 - m_p2).length();
}

// Half the cross product of two edges, without its sign: (0,0), (4,0), (0,3) give 6 for either
// winding.
double CGeoTriangle2d::area() const
{
    return 0.5 * std::fabs((m_p1 - m_p0).crossProduct(m_p2 - m_p0));
}

CGeoExtents2d CGeoTriangle2d::extents() const
{
    return CGeoExtents2d(std::min({m_p0.x, m_p1.x, m_p2.x}), std::min({m_p0.y, m_p1.y, m_p2.y}),
                         std::max({m_p0.x, m_p1.x, m_p2.x}), std::max({m_p0.y, m_p1.y, m_p2.y}));
}

// The point must match a corner exactly, with no tolerance; otherwise the result is -1, which no
// real angle can be.
double CGeoTriangle2d::angle(const CGeoPoint2d& p) const
{
    for (int i = 0; i < 3; ++i) {
        const CGeoPoint2d v = (*this)[static_cast<unsigned>(i)];
        if (p.x == v.x && p.y == v.y)
            return angle(i);
    }
    return -1.0;
}

double CGeoTriangle2d::angle(int i) const
{
    if (i < 0 || i > 2)
        return -1.0;
    const CGeoPoint2d at = (*this)[static_cast<unsigned>(i)];
    const CGeoVector2d a = (*this)[static_cast<unsigned>((i + 1) % 3)] - at;
    const CGeoVector2d b = (*this)[static_cast<unsigned>((i + 2) % 3)] - at;
    const double w = a.dotProduct(b) / a.length() / b.length();
    // Rounding can push the cosine slightly past 1 or -1, where acos gives no number, so these
    // cases are settled first.
    if (w <= -1.0)
        return 3.141592653589793;
    if (w >= 1.0)
        return 0.0;
    return std::acos(w);
}

CGeoPoint2d CGeoTriangle2d::focus() const
{
    return CGeoPoint2d((m_p0.x + m_p1.x + m_p2.x) / 3.0, (m_p0.y + m_p1.y + m_p2.y) / 3.0);
}

// Twice the signed area with the sign turned: (0,0), (4,0), (0,3) run anticlockwise and give -12.
double CGeoTriangle2d::determinant() const { return -(m_p1 - m_p0).crossProduct(m_p2 - m_p0); }

// The centre of the inscribed circle, found by the 3D triangle as a mean of the corners weighted
// by side lengths.
CGeoPoint2d CGeoTriangle2d::heart() const { return down(CGeoTriangle3d(*this).heart()); }

CGeoPoint2d CGeoTriangle2d::outerCore() const { return down(CGeoTriangle3d(*this).outerCore()); }

CGeoPoint2d CGeoTriangle2d::orthocenter() const
{
    return down(CGeoTriangle3d(*this).orthocenter());
}

CGeoCircArc2d CGeoTriangle2d::inscribedCircle() const
{
    const CGeoPoint2d c = heart();
    // The centre is equally far from the three sides, so the distance to one of them is the
    // radius. Corners (0,0), (4,0), (0,3) give centre (1,1) and radius 1.
    return CGeoCircArc2d(c, distancePointSegment2d(c.x, c.y, m_p0.x, m_p0.y, m_p1.x, m_p1.y));
}

CGeoCircArc2d CGeoTriangle2d::circumscribedCircle() const
{
    return CGeoCircArc2d(CGeoTriangle3d(*this).circumscribedCircle());
}

CGeoCircArc2d CGeoTriangle2d::eulerCircle() const
{
    return CGeoCircArc2d(CGeoTriangle3d(*this).eulerCircle());
}

// The midpoint between p and the orthocentre; for a corner of the triangle it lies on the
// nine-point circle.
CGeoPoint2d CGeoTriangle2d::eulerPoint(const CGeoPoint2d& p) const
{
    const CGeoPoint2d h = orthocenter();
    return CGeoPoint2d((p.x + h.x) / 2.0, (p.y + h.y) / 2.0);
}

// The line runs through the centroid and the circumcentre. In an equilateral triangle these two
// coincide, so they fix no direction.
CGeoLine2d CGeoTriangle2d::eulerLine() const { return CGeoLine2d(focus(), outerCore()); }

CGeoCircArc2d CGeoTriangle2d::escribedCircle(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return CGeoCircArc2d(CGeoTriangle3d(*this).escribedCircle(up(p), tol));
}

CGeoPoint2d CGeoTriangle2d::escribedCenter(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return escribedCircle(p, tol).center();
}

// The lifted point lies in the triangle's plane, so with a nonzero global point tolerance the
// result is the distance to the nearest edge, for inner points too: (1,1) in (0,0), (4,0), (0,3)
// gives 1.
double CGeoTriangle2d::distanceTo(const CGeoPoint2d& p) const
{
    return CGeoTriangle3d(*this).distanceTo(up(p));
}

double CGeoTriangle2d::distanceTo(const CGeoLine2d& l) const
{
    return CGeoTriangle3d(*this).distanceTo(up(l));
}

double CGeoTriangle2d::distanceTo(const CGeoLineSeg2d& s) const
{
    return CGeoTriangle3d(*this).distanceTo(up(s));
}

double CGeoTriangle2d::distanceTo(const CGeoRay2d& r) const
{
    return CGeoTriangle3d(*this).distanceTo(up(r));
}

double CGeoTriangle2d::distanceTo(const CGeoTriangle2d& t) const
{
    return CGeoTriangle3d(*this).distanceTo(CGeoTriangle3d(t));
}

// The 3D method picks among the corners, so the result is the corner nearest to p and not a point
// along an edge.
CGeoPoint2d CGeoTriangle2d::closestPointTo(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return down(CGeoTriangle3d(*this).closestPointTo(up(p), tol));
}

CGeoPoint2d CGeoTriangle2d::closestPointTo(const CGeoLine2d& l, const CGeoTol& tol) const
{
    return down(CGeoTriangle3d(*this).closestPointTo(up(l), tol));
}

CGeoPoint2d CGeoTriangle2d::closestPointTo(const CGeoLineSeg2d& s, const CGeoTol& tol) const
{
    return down(CGeoTriangle3d(*this).closestPointTo(up(s), tol));
}

CGeoPoint2d CGeoTriangle2d::closestPointTo(const CGeoRay2d& r, const CGeoTol& tol) const
{
    return down(CGeoTriangle3d(*this).closestPointTo(up(r), tol));
}

CGeoPoint2d CGeoTriangle2d::closestPointTo(const CGeoTriangle2d& t, const CGeoTol& tol) const
{
    return down(CGeoTriangle3d(*this).closestPointTo(CGeoTriangle3d(t), tol));
}

CGeoPoint2d CGeoTriangle2d::closestFitPointTo(const CGeoTriangle2d& t, CGeoPoint2d& fit,
                                              const CGeoTol& tol) const
{
    (void)fit;
    return closestPointTo(t, tol);
}

bool CGeoTriangle2d::isCoplanarWith(const CGeoLine2d& l, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isCoplanarWith(up(l), tol);
}

bool CGeoTriangle2d::isCoplanarWith(const CGeoLineSeg2d& s, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isCoplanarWith(up(s), tol);
}

bool CGeoTriangle2d::isCoplanarWith(const CGeoRay2d& r, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isCoplanarWith(up(r), tol);
}

bool CGeoTriangle2d::isOn(const CGeoLineSeg2d& s, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isOn(up(s), tol);
}

bool CGeoTriangle2d::isInside(const CGeoLineSeg2d& s, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isInside(up(s), tol);
}

bool CGeoTriangle2d::isOutside(const CGeoLineSeg2d& s, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isOutside(up(s), tol);
}

bool CGeoTriangle2d::isCoincidenceTo(const CGeoTriangle2d& t, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isCoincidenceTo(CGeoTriangle3d(t), tol);
}

// As in intersectWithEdge, seg is both the starting value and the result, and is replaced even
// when the answer is false.
bool CGeoTriangle2d::intersectWithTri(const CGeoTriangle2d& t, CGeoLineSeg2d& seg,
                                      const CGeoTol& tol) const
{
    CGeoLineSeg3d s(up(seg.startPoint()), up(seg.endPoint()));
    const bool hit = CGeoTriangle3d(*this).intersectWithTri(CGeoTriangle3d(t), s, tol);
    seg = down(s);
    return hit;
}

bool CGeoTriangle2d::isIntersectAcrossWithTri(const CGeoTriangle2d& t, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isIntersectAcrossWithTri(CGeoTriangle3d(t), tol);
}

bool CGeoTriangle2d::isAcrossTri(const CGeoTriangle2d& t, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).isAcrossTri(CGeoTriangle3d(t), tol);
}

// The interiors have to meet: triangles that only touch along an edge or at a corner do not
// overlap, and neither do two that are the same face.
bool CGeoTriangle2d::overlap(const CGeoTriangle2d& t, const CGeoTol& tol) const
{
    return CGeoTriangle3d(*this).overlap(CGeoTriangle3d(t), tol);
}

bool CGeoTriangle2d::isCoplanarToEdge(const CGeoTriangle2d& t, CGeoLineSeg2d& seg) const
{
    // Here the caller's seg is not read; the 3D call starts from a unit segment, and seg is
    // overwritten whatever the answer is.
    CGeoLineSeg3d s(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0));
    const bool hit = CGeoTriangle3d(*this).isCoplanarToEdge(CGeoTriangle3d(t), s);
    seg = down(s);
    return hit;
}

} // namespace Vask
