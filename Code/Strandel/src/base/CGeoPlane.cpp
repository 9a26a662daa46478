/*
 * Holds a plane in several redundant forms, namely a reference point with a normal, two axes, two
 * further points and four coefficients, and answers distance, angle, parallelism and intersection
 * queries on it. The set overloads of the plane refill these forms together, since different
 * queries read different ones. Line hits are computed in crossing, and commonLine reduces the
 * meeting of two planes to such a hit. The rectangle adds a width and a height measured along the
 * plane's local axes. Normals need not have unit length, so the queries divide by the length where
 * it matters, and a zero normal marks a degenerate plane.
 */
#include "CGeoPlane.h"
#include "CGeoLine3d.h"
#include "CGeoPolyline3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "GeoPrecision.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoPlane, CObject)
VASK_IMPLEMENT_DYNCREATE(CGeoRectangle, CGeoPlane)

const CGeoPlane CGeoPlane::kXYPlane(0.0, 0.0, 1.0, 0.0);
const CGeoPlane CGeoPlane::kYZPlane(1.0, 0.0, 0.0, 0.0);
const CGeoPlane CGeoPlane::kZXPlane(0.0, 1.0, 0.0, 0.0);

namespace {

// Takes its argument by value, so the caller's vector stays as it was; the global tolerance
// applies.
CGeoVector3d normalized(CGeoVector3d v)
{
    v.normalize(CGeoContext::gTol);
    return v;
}

// First in-plane axis of a normal: the arbitrary-axis rule, normalised.
CGeoVector3d arbitraryAxis(const CGeoVector3d& n)
{
    // Crosses the world Y axis with n when n is close to Z, and the world Z axis with n otherwise,
    // because Z x n would almost vanish near Z. The normal (0, 0, 1) gives (1, 0, 0), and (1, 0,
    // 0) gives (0, 1, 0).
    const double limit = 1.0 / 64.0;
    const CGeoVector3d a = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                               ? CGeoVector3d(n.z, 0.0, -n.x)
                               : CGeoVector3d(-n.y, n.x, 0.0);
    return normalized(a);
}

// Makes the last coefficient exactly 0 for a plane that misses the world origin by rounding alone.
double zeroBelowTolerance(double d)
{
    return std::fabs(d) < CGeoContext::gTol.equalPoint() ? 0.0 : d;
}

// Only NaN is replaced; an infinity passes through.
double finiteOrZero(double v) { return std::isnan(v) ? 0.0 : v; }

// The start and end of a linear entity (its accessors are not const).
CGeoPoint3d startOf(const CGeoLinearEnt3d& e)
{
    return const_cast<CGeoLinearEnt3d&>(e).startPoint();
}
CGeoPoint3d endOf(const CGeoLinearEnt3d& e) { return const_cast<CGeoLinearEnt3d&>(e).endPoint(); }

// The entity's direction normalised with the global tolerance.
CGeoVector3d directionOf(const CGeoLinearEnt3d& e) { return normalized(endOf(e) - startOf(e)); }

// The local frame: normalised copies of the axes and their cross product
// (a component that is not a number becomes 0).
void frameOf(const CGeoVector3d& xAxis, const CGeoVector3d& yAxis, CGeoVector3d& X, CGeoVector3d& Y,
             CGeoVector3d& Z)
{
    // Y is not made perpendicular to X, and Z is not normalised again: with axes 60 degrees apart,
    // Z has a length of about 0.87.
    X = normalized(xAxis);
    Y = normalized(yAxis);
    const CGeoVector3d z = X.crossProduct(Y);
    Z.set(finiteOrZero(z.x), finiteOrZero(z.y), finiteOrZero(z.z));
}

using precision::roundingSlack;
using precision::widened;

} // namespace

// ---------------------------------------------------------------------------
// CGeoPlanarEnt: fields, queries and relations

CGeoPlanarEnt::CGeoPlanarEnt(const CGeoPlanarEnt& other)
    : CGeoSurface(),
      m_normal(other.m_normal),
      m_point2(other.m_point2),
      m_point3(other.m_point3),
      m_xAxis(other.m_xAxis),
      m_yAxis(other.m_yAxis)
{
    // The base part is default-constructed above, so the reference point and the coefficients are
    // copied by hand. A new field has to be added both here and in operator=.
    m_origin = other.m_origin;
    for (int i = 0; i < 4; ++i)
        m_coefficients[i] = other.m_coefficients[i];
}

CGeoPlanarEnt& CGeoPlanarEnt::operator=(const CGeoPlanarEnt& other)
{
    if (this == &other)
        return *this;
    m_origin = other.m_origin;
    for (int i = 0; i < 4; ++i)
        m_coefficients[i] = other.m_coefficients[i];
    m_normal = other.m_normal;
    m_point2 = other.m_point2;
    m_point3 = other.m_point3;
    m_xAxis = other.m_xAxis;
    m_yAxis = other.m_yAxis;
    return *this;
}

// Hands out the axes as stored; after set(point, xAxis, yAxis) they may have any length.
void CGeoPlanarEnt::get(CGeoPoint3d& origin, CGeoVector3d& xAxis, CGeoVector3d& yAxis) const
{
    origin = m_origin;
    xAxis = m_xAxis;
    yAxis = m_yAxis;
}

void CGeoPlanarEnt::get(CGeoPoint3d& p1, CGeoPoint3d& p2, CGeoPoint3d& p3) const
{
    // The reference point comes out in the middle, whereas set(p1, p2, p3) takes it first. Passing
    // these three straight back to set would therefore move the reference point and reverse the
    // normal.
    p1 = m_point2;
    p2 = m_origin;
    p3 = m_point3;
}

double CGeoPlanarEnt::signedDistanceTo(const CGeoPoint3d& p) const
{
    // Dividing by the length makes the result a true distance for a normal of any length: with
    // normal (0, 0, 2) and the origin as reference, a point at z = 3 gives 6 / 2 = 3. Positive
    // values lie on the side the normal points to.
    const double len = m_normal.length();
    // Without a normal the plane shrinks to its reference point, and the plain, unsigned distance
    // to that point is returned.
    if (len == 0.0)
        return p.distanceTo(m_origin);
    return (p - m_origin).dotProduct(m_normal) / len;
}

double CGeoPlanarEnt::distanceTo(const CGeoPoint3d& p) const
{
    return std::fabs(signedDistanceTo(p));
}

bool CGeoPlanarEnt::isOn(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    return distanceTo(p) < tol.equalPoint();
}

// Two conditions must hold: the normal is not shorter than the tolerance, and the three stored
// points do not lie on one line.
bool CGeoPlanarEnt::isValid() const
{
    const CGeoTol& g = CGeoContext::gTol;
    if (m_normal.length() < g.equalPoint())
        return false;
    return !m_origin.isConllinear(m_point2, m_point3, g);
}

double CGeoPlanarEnt::angleTo(const CGeoPlanarEnt& other) const
{
    return m_normal.angleTo(other.m_normal, CGeoContext::gTol);
}

void CGeoPlanarEnt::getAngles(double& first, double& second) const
{
    normalized(m_normal).getAngles(first, second);
}

bool CGeoPlanarEnt::isParallelTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    const CGeoVector3d dir = directionOf(e);
    const double scale = dir.length() * m_normal.length();
    if (scale == 0.0)
        return false;
    // The quotient is the sine of the angle between line and plane, so neither the normal's length
    // nor the entity's affects the tolerance.
    return std::fabs(m_normal.dotProduct(dir)) / scale <= tol.equalVector();
}

// Compares unit normals both ways round, since planes with opposite normals are parallel too. For
// small angles the length of the difference is close to the angle in radians. A zero normal is
// parallel to nothing.
bool CGeoPlanarEnt::isParallelTo(const CGeoPlanarEnt& other, const CGeoTol& tol) const
{
    const double l1 = m_normal.length();
    const double l2 = other.m_normal.length();
    if (l1 == 0.0 || l2 == 0.0)
        return false;
    const CGeoVector3d a = m_normal / l1;
    const CGeoVector3d b = other.m_normal / l2;
    return (a - b).length() < tol.equalVector() || (a + b).length() < tol.equalVector();
}

// The entity is perpendicular to the plane when its direction runs along the normal, in either
// sense; hence the same two comparisons as for parallel planes.
bool CGeoPlanarEnt::isPerpendicularTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    const double l = m_normal.length();
    const CGeoVector3d dir = directionOf(e);
    if (l == 0.0 || dir.length() == 0.0)
        return false;
    const CGeoVector3d a = m_normal / l;
    return (a - dir).length() < tol.equalVector() || (a + dir).length() < tol.equalVector();
}

bool CGeoPlanarEnt::isPerpendicularTo(const CGeoPlanarEnt& other, const CGeoTol& tol) const
{
    const double scale = m_normal.length() * other.m_normal.length();
    if (scale == 0.0)
        return false;
    // Planes are perpendicular when their normals are, so the cosine between the normals is what
    // is tested.
    return std::fabs(m_normal.dotProduct(other.m_normal)) / scale <= tol.equalVector();
}

bool CGeoPlanarEnt::isCoplanarTo(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    // Once the entity is known to be parallel, one point of it decides for the whole, and the
    // start point serves.
    return isParallelTo(e, tol) && distanceTo(startOf(e)) < tol.equalPoint();
}

bool CGeoPlanarEnt::isCoplanarTo(const CGeoPlanarEnt& other, const CGeoTol& tol) const
{
    return isParallelTo(other, tol) && distanceTo(other.m_origin) < tol.equalPoint();
}

bool CGeoPlanarEnt::isUnboundedPlane() const
{
    // Bounded kinds derived from CGeoPlane (triangles) are told apart before
    // this test by the operations that know them.
    return IsKindOf(CGeoPlane::GetThisClass());
}

// ---------------------------------------------------------------------------
// Intersections

bool CGeoPlanarEnt::crossing(const CGeoLinearEnt3d& e, CGeoPoint3d& point, const CGeoTol& tol) const
{
    const CGeoPoint3d start = startOf(e);
    const CGeoVector3d dir = directionOf(e);
    const double h = m_normal.dotProduct(dir);
    // A direction nearly within the plane has no usable crossing, and h is the divisor below. The
    // negated comparison also turns away a NaN.
    if (!(std::fabs(h) > tol.equalPoint()))
        return false;
    // The normal's length cancels in this quotient, and t is the distance along the unit
    // direction. From start (0, 0, 5) looking down at the plane z = 0, h is -1 and t is -5 / -1 =
    // 5.
    const double t = (m_origin - start).dotProduct(m_normal) / h;
    // point is assigned before the confirmations that follow, so it can have changed even when the
    // result is false; callers must go by the return value.
    point = start + dir * t;
    // The point is confirmed on the entity and on the plane; far from the
    // world origin the confirmation allows for the rounding of its coordinates.
    const double slack = roundingSlack({start, point, m_origin});
    if (e.IsKindOf(CGeoRay3d::GetThisClass())) {
        // The point lies on the ray's carrier by construction, so its
        // distance along the unit direction decides: ahead of the start, and
        // not at the start itself (the ray's origin is not on it).
        if (!(t >= CGeoContext::gTol.equalPoint()))
            return false;
    } else if (!e.isOn(point, slack > 0.0 ? widened(tol, slack) : tol)) {
        // A crossing of the carrier line that lies off the entity, for example beyond the end of a
        // segment, does not count.
        return false;
    }
    if (isUnboundedPlane())
        return distanceTo(point) < tol.equalPoint() + slack;
    return false;
}

bool CGeoPlanarEnt::intersectWith(const CGeoLinearEnt3d& e, CGeoPoint3d& point,
                                  const CGeoTol& tol) const
{
    return crossing(e, point, tol);
}

bool CGeoPlanarEnt::intersectWith(const CGeoPolyline3d& polyline, std::vector<CGeoPoint3d>& points,
                                  const CGeoTol& tol) const
{
    // Earlier contents of points are dropped, so an empty or single-vertex polyline gives an empty
    // list and false.
    points.clear();
    const std::vector<CGeoPoint3d> v = polyline.controlPoints();
    bool previousHit = false;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        CGeoPoint3d p;
        const bool hit = crossing(CGeoLineSeg3d(v[i], v[i + 1]), p, tol);
        // A vertex lying on the entity is met by the segment it ends and by
        // the one it starts: it is one crossing.
        const double slack = roundingSlack({v[i], p});
        // previousHit implies that points is not empty, because a hit is either stored or matches
        // the last one stored; so back() is valid here. With vertices at z = 1, 0 and -1 and the
        // plane z = 0, both segments meet the middle vertex and it is stored once.
        if (hit && !(previousHit && p.distanceTo(points.back()) < tol.equalPoint() + slack))
            points.push_back(p);
        // Only the directly preceding segment is considered, so a polyline that returns to the
        // same place later records it again.
        previousHit = hit;
    }
    return !points.empty();
}

// Finds the line shared by two planes, taking both as unbounded. written tells whether line was
// filled, which can be so even when the confirmation afterwards fails.
bool CGeoPlanarEnt::commonLine(const CGeoPlanarEnt& other, CGeoLine3d& line, bool& written,
                               const CGeoTol& tol) const
{
    written = false;
    // The shared line runs along D, which is perpendicular to both normals. Its length shrinks
    // with the sine of the angle between the planes, so nearly parallel planes are turned away
    // here.
    const CGeoVector3d D = m_normal.crossProduct(other.m_normal);
    if (D.length() < tol.equalPoint())
        return false;
    // Across the intersection direction within this plane, from the origin.
    const CGeoVector3d M = m_normal.crossProduct(D);
    // This line stays in the present plane and heads for the other one, so its hit X lies on both.
    // For z = 0 through the origin and x = 3, D is (0, 1, 0), M is (-1, 0, 0) and X is (3, 0, 0).
    const CGeoLine3d across(m_origin, m_origin + M);
    // Rebuilt as a CGeoPlane so that crossing accepts it as unbounded whatever kind of entity
    // other is.
    const CGeoPlane otherPlane(other.m_origin, other.m_normal);
    CGeoPoint3d X;
    if (!otherPlane.intersectWith(across, X, tol))
        return false;
    line.set(X, X + D);
    written = true;
    // The line's direction is read back from its two rounded points; far from
    // the origin that rounding turns it by up to slack / |D|, which the
    // parallel test allows for.
    CGeoTol along(tol);
    // For example, a slack of 1e-9 with |D| = 0.001 adds 1e-6 to the permitted deviation.
    along.setEqualVector(tol.equalVector() + roundingSlack({X, X + D}) / D.length());
    if (!isParallelTo(line, along) || !other.isParallelTo(line, along))
        return false;
    const double eq = tol.equalPoint() + roundingSlack({X, m_origin, other.m_origin});
    return distanceTo(X) < eq && other.distanceTo(X) < eq;
}

bool CGeoPlanarEnt::intersectWith(const CGeoPlanarEnt& other, CGeoLine3d& line,
                                  const CGeoTol& tol) const
{
    bool written = false;
    return commonLine(other, line, written, tol);
}

bool CGeoPlanarEnt::intersectWith(const CGeoPlanarEnt& other, CGeoLineSeg3d& segment,
                                  const CGeoTol& tol) const
{
    CGeoLine3d line;
    bool written = false;
    if (!commonLine(other, line, written, tol))
        return false;
    // Only bounded entities give chords; planes and rectangles have none, so
    // two of them share no segment.
    (void)segment;
    return false;
}

// ---------------------------------------------------------------------------
// Relative positions

_Geo_Ubiety_Enum CGeoPlanarEnt::ubietyAbout(const CGeoLinearEnt3d& e, const CGeoTol& tol) const
{
    // A plane without a normal has no position relative to anything, so this is settled before the
    // other tests.
    if (m_normal.lengthSqrd() == 0.0)
        return GEO_UBIETY_NONE;
    if (isUnboundedPlane()) {
        // Parallel must be tested before the intersection, because crossing gives no hit for an
        // entity lying in the plane; such an entity is reported as coplanar here.
        if (isParallelTo(e, tol))
            return distanceTo(startOf(e)) < tol.equalPoint() ? GEO_UBIETY_COPLANAR
                                                             : GEO_UBIETY_PARALLEL;
        // Only full lines are reported as perpendicular; a ray or segment along the normal goes on
        // to the intersection test.
        if (e.IsKindOf(CGeoLine3d::GetThisClass()) && isPerpendicularTo(e, tol))
            return GEO_UBIETY_PERPENDICULAR;
    }
    CGeoPoint3d p;
    // Skew covers entities that are not parallel but do not reach the plane, such as a segment
    // ending short of it.
    return intersectWith(e, p, tol) ? GEO_UBIETY_INTERSECT : GEO_UBIETY_SKEW;
}

_Geo_Ubiety_Enum CGeoPlanarEnt::ubietyAbout(const CGeoPlanarEnt& other, const CGeoTol& tol) const
{
    if (m_normal.lengthSqrd() == 0.0 || other.m_normal.lengthSqrd() == 0.0)
        return GEO_UBIETY_NONE;
    if (isParallelTo(other, tol))
        return distanceTo(other.m_origin) < tol.equalPoint() ? GEO_UBIETY_COPLANAR
                                                             : GEO_UBIETY_PARALLEL;
    // Unbounded planes that are not parallel always meet.
    return GEO_UBIETY_INTERSECT;
}

// ---------------------------------------------------------------------------
// CGeoPlane

CGeoPlane::CGeoPlane() { set(CGeoPoint3d::kOrigin, CGeoVector3d::kZAxis); }

CGeoPlane::CGeoPlane(const CGeoPlane& other) : CGeoPlanarEnt(other) {}

CGeoPlane::CGeoPlane(const CGeoPoint3d& point, const CGeoVector3d& normal) { set(point, normal); }

CGeoPlane::CGeoPlane(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3)
{
    set(p1, p2, p3);
}

CGeoPlane::CGeoPlane(const CGeoPoint3d& point, const CGeoVector3d& xAxis, const CGeoVector3d& yAxis)
{
    set(point, xAxis, yAxis);
}

CGeoPlane::CGeoPlane(double a, double b, double c, double d) { set(a, b, c, d); }

CGeoPlane& CGeoPlane::operator=(const CGeoPlane& other)
{
    CGeoPlanarEnt::operator=(other);
    return *this;
}

// Derives the rest of the plane from a point and a normal; the overloads taking points or axes
// start here and then overwrite some of the results.
CGeoPlane& CGeoPlane::set(const CGeoPoint3d& point, const CGeoVector3d& normal)
{
    m_origin = point;
    // A normal of any usable length is kept as it is; only one shorter than
    // the global point tolerance goes through the normalisation rule.
    const double len = normal.length();
    m_normal = normal;
    if (len < CGeoContext::gTol.equalPoint()) {
        // A length below 1e-10 becomes an exact zero normal, the value that signedDistanceTo and
        // ubietyAbout test for.
        if (len < 1e-10)
            m_normal.set(0.0, 0.0, 0.0);
        else if (!(std::fabs(len - 1.0) < 1e-10))
            m_normal /= len;
    }
    m_xAxis = arbitraryAxis(m_normal);
    // With X across the normal, this Y completes a right-handed frame X, Y, normal. The product
    // carries the normal's length, which is why Y is normalised afterwards.
    m_yAxis = m_normal.crossProduct(m_xAxis);
    m_xAxis.normalize(CGeoContext::gTol);
    m_yAxis.normalize(CGeoContext::gTol);
    // The two further points lie one unit from the reference point along the axes.
    m_point2 = m_origin + m_xAxis;
    m_point3 = m_origin + m_yAxis;
    // m_point2 serves as well as the origin here, since the X axis is perpendicular to the normal.
    // The coefficients keep the normal's length: point (0, 0, 5) with normal (0, 0, 2) gives 0, 0,
    // 2, -10.
    setCoefficients(m_normal.x, m_normal.y, m_normal.z,
                    zeroBelowTolerance(-m_normal.dotProduct(m_point2.asVector())));
    return *this;
}

CGeoPlane& CGeoPlane::set(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3)
{
    // Both edges are normalised before the cross product, so that the size of the triangle does
    // not affect whether the normal is found too short.
    const CGeoVector3d u = normalized(p2 - p1);
    const CGeoVector3d v = normalized(p3 - p1);
    set(p1, normalized(u.crossProduct(v)));
    // These assignments must follow the set call, which puts its own points there. The axes remain
    // those derived from the normal; they do not follow the edge from p1 to p2.
    m_point2 = p2;
    m_point3 = p3;
    setCoefficients(m_normal.x, m_normal.y, m_normal.z,
                    zeroBelowTolerance(-m_normal.dotProduct(m_origin.asVector())));
    return *this;
}

CGeoPlane& CGeoPlane::set(const CGeoPoint3d& point, const CGeoVector3d& xAxis,
                          const CGeoVector3d& yAxis)
{
    set(point, normalized(xAxis.crossProduct(yAxis)));
    // The axes are kept with their given lengths and angle, replacing those set has just derived.
    // transformToPlaneLocalCS and its companions normalise them when they need a frame.
    m_xAxis = xAxis;
    m_yAxis = yAxis;
    m_point2 = m_origin + m_xAxis;
    m_point3 = m_origin + m_yAxis;
    setCoefficients(m_normal.x, m_normal.y, m_normal.z,
                    zeroBelowTolerance(-m_normal.dotProduct(m_origin.asVector())));
    return *this;
}

CGeoPlane& CGeoPlane::set(double a, double b, double c, double d)
{
    const CGeoVector3d abc(a, b, c);
    m_normal = normalized(abc);
    m_xAxis = arbitraryAxis(m_normal);
    m_yAxis = m_normal.crossProduct(m_xAxis);
    // The origin becomes the plane's point nearest to the world origin, abc * (-d / sq). For 0, 0,
    // 2, -10, sq is 4, the factor is 2.5 and the point is (0, 0, 5).
    const double sq = abc.lengthSqrd();
    // Without a normal there is no nearest point: the reference point stays
    // at the world origin.
    m_origin = sq > 0.0 ? CGeoPoint3d(0.0, 0.0, 0.0) + abc * (-d / sq) : CGeoPoint3d(0.0, 0.0, 0.0);
    m_point2 = m_origin + m_xAxis;
    m_point3 = m_origin + m_yAxis;
    // The coefficients stay as passed in although m_normal is normalised, so the two may differ in
    // length; code that combines them has to allow for that.
    setCoefficients(a, b, c, d);
    return *this;
}

// Compares the stored coefficients, not the geometry: 0, 0, 1, -5 and 0, 0, 2, -10 describe the
// same plane but are unequal, and so are planes with opposite normals.
bool CGeoPlane::operator==(const CGeoPlane& other) const
{
    const double t = CGeoContext::gTol.equalPoint();
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(m_coefficients[i] - other.m_coefficients[i]) < t))
            return false;
    return true;
}

CGeoPoint3d CGeoPlane::footPoint(const CGeoPoint3d& p) const
{
    // Dividing by the squared length allows for a normal of any length; without a normal the point
    // is returned unchanged.
    const double nn = m_normal.dotProduct(m_normal);
    if (nn == 0.0)
        return p;
    const double t = -(p - m_origin).dotProduct(m_normal) / nn;
    return p + m_normal * t;
}

CGeoPoint3d CGeoPlane::projectedPointOnPlane(const CGeoPoint3d& p, const CGeoTol&) const
{
    const double* k = m_coefficients;
    // Projects by the coefficients instead of the reference point, moving along m_normal. den
    // allows for their different lengths: with 0, 0, 2, -10 and normal (0, 0, 1), the point (1, 1,
    // 7) gives den = 2 and t = -(14 - 10) / 2 = -2, hence (1, 1, 5).
    const double den = k[0] * m_normal.x + k[1] * m_normal.y + k[2] * m_normal.z;
    if (den == 0.0)
        return p;
    const double t = -(k[0] * p.x + k[1] * p.y + k[2] * p.z + k[3]) / den;
    return p + m_normal * t;
}

CGeoPoint3d CGeoPlane::projectedPointInPlaneCS(const CGeoPoint3d& p) const
{
    CGeoPoint3d q;
    q.setToProduct(transformToPlaneLocalCS(), p);
    // The local z is the offset from the plane; dropping it leaves the in-plane coordinates.
    q.z = 0.0;
    return q;
}

CGeoMatrix3d CGeoPlane::transformToPlaneLocalCS() const
{
    CGeoVector3d X, Y, Z;
    frameOf(m_xAxis, m_yAxis, X, Y, Z);
    const CGeoVector3d o = m_origin.asVector();
    CGeoMatrix3d m;
    // The axes form the columns, so a row vector p is mapped to its dot products with X, Y and Z.
    // The last row subtracts those of the origin, which puts the plane's reference point at 0, 0,
    // 0.
    for (unsigned i = 0; i < 3; ++i) {
        m(i, 0) = X[i];
        m(i, 1) = Y[i];
        m(i, 2) = Z[i];
        m(i, 3) = 0.0;
    }
    m(3, 0) = -o.dotProduct(X);
    m(3, 1) = -o.dotProduct(Y);
    m(3, 2) = -o.dotProduct(Z);
    m(3, 3) = 1.0;
    return m;
}

CGeoMatrix3d CGeoPlane::transformToGlobalCS() const
{
    CGeoVector3d X, Y, Z;
    frameOf(m_xAxis, m_yAxis, X, Y, Z);
    CGeoMatrix3d m;
    // Here the axes form the rows and the origin the last row, so local (x, y, z) becomes origin +
    // xX + yY + zZ. This undoes transformToPlaneLocalCS provided the two axes are perpendicular.
    for (unsigned j = 0; j < 3; ++j) {
        m(0, j) = X[j];
        m(1, j) = Y[j];
        m(2, j) = Z[j];
        m(3, j) = m_origin[j];
    }
    m(0, 3) = m(1, 3) = m(2, 3) = 0.0;
    m(3, 3) = 1.0;
    return m;
}

CGeoMatrix3d CGeoPlane::getRotateToPlaneMatrix() const
{
    CGeoVector3d X, Y, Z;
    frameOf(m_xAxis, m_yAxis, X, Y, Z);
    // Carries the world axes at the origin onto the plane's frame, translation to the reference
    // point included.
    return CGeoMatrix3d::alignCoordSys(CGeoPoint3d::kOrigin, CGeoVector3d::kXAxis,
                                       CGeoVector3d::kYAxis, CGeoVector3d::kZAxis, m_origin, X, Y,
                                       Z);
}

CGeoPlane& CGeoPlane::transformBy(const CGeoMatrix3d& m)
{
    // Maps the three stored points and rebuilds the plane from them, so the normal is right under
    // uneven scaling as well. The axes are derived afresh from the new normal, so an orientation
    // chosen earlier within the plane is not carried over.
    CGeoPoint3d o, p2, p3;
    o.setToProduct(m, m_origin);
    p2.setToProduct(m, m_point2);
    p3.setToProduct(m, m_point3);
    return set(o, p2, p3);
}

// ---------------------------------------------------------------------------
// CGeoRectangle

CGeoRectangle& CGeoRectangle::operator=(const CGeoRectangle& other)
{
    CGeoPlane::operator=(other);
    m_width = other.m_width;
    m_height = other.m_height;
    return *this;
}

CGeoRectangle& CGeoRectangle::set(const CGeoPoint3d& centre, const CGeoVector3d& normal,
                                  double width, double height)
{
    // Centre and normal determine the axes too, and these fix how the rectangle is turned: width
    // runs along X and height along Y.
    CGeoPlane::set(centre, normal);
    m_width = width;
    m_height = height;
    return *this;
}

void CGeoRectangle::get(CGeoPoint3d& centre, CGeoVector3d& normal, double& width,
                        double& height) const
{
    centre = m_origin;
    normal = m_normal;
    width = m_width;
    height = m_height;
}

void CGeoRectangle::get(std::vector<CGeoPoint3d>& corners, CGeoVector3d& normal) const
{
    normal = m_normal;
    const double w = m_width / 2.0, h = m_height / 2.0;
    // The corners run counter-clockwise when seen from the side the normal points to. A width of 4
    // and a height of 2 give local corners at x = -2 or 2 and y = -1 or 1.
    const CGeoPoint3d local[4] = {CGeoPoint3d(-w, -h, 0.0), CGeoPoint3d(w, -h, 0.0),
                                  CGeoPoint3d(w, h, 0.0), CGeoPoint3d(-w, h, 0.0)};
    const CGeoMatrix3d toWorld = transformToGlobalCS();
    corners.resize(4);
    for (int i = 0; i < 4; ++i)
        corners[i].setToProduct(toWorld, local[i]);
}

} // namespace Vask
