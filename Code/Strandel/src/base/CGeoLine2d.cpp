// Straight 2D entities. The meeting point, the distance between entities and
// the common part lift both entities to z = 0 and use the 3D operations.
#include "CGeoLine2d.h"
#include "CGeoLine3d.h"
#include "CGeoRay3d.h"
#include "CGeoSegment3d.h"
#include "GeoLinearCommon.h"
#include "GeoPredicates.h"

#include <cmath>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoLine2d, CObject)
VASK_IMPLEMENT_DYNCREATE(CGeoLineSeg2d, CObject)
VASK_IMPLEMENT_DYNCREATE(CGeoRay2d, CObject)

const CGeoLine2d CGeoLine2d::kXAxis(CGeoPoint2d(0, 0), CGeoPoint2d(1, 0));
const CGeoLine2d CGeoLine2d::kYAxis(CGeoPoint2d(0, 0), CGeoPoint2d(0, 1));

namespace {

CGeoPoint3d lift(const CGeoPoint2d& p) { return CGeoPoint3d(p.x, p.y, 0.0); }

// A 2D entity lifted to z = 0 with its kind; `entity` is null for a kind
// outside line, segment and ray.
struct Lifted {
    CGeoLine3d line;
    CGeoLineSeg3d segment;
    CGeoRay3d ray;
    // Points at a member of this same object, so a copied Lifted would still refer to the
    // original's member; the callers keep theirs as locals and fill them by reference.
    const CGeoLinearEnt3d* entity = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------
// Kind, points and simple changes

CGeoLinearEnt2d::Kind CGeoLinearEnt2d::kind() const
{
    if (IsKindOf(CGeoLine2d::GetThisClass()))
        return kLine;
    if (IsKindOf(CGeoLineSeg2d::GetThisClass()))
        return kSegment;
    if (IsKindOf(CGeoRay2d::GetThisClass()))
        return kRay;
    return kOther;
}

void CGeoLinearEnt2d::setPoints(CGeoPoint2d s, CGeoPoint2d e)
{
    m_start = s;
    m_end = e;
    // A ray carries its end minus start in m_vector as well. Changing the points without this step
    // would leave the vector aimed at the old end; the kind test is what makes the downcast valid.
    if (kind() == kRay)
        static_cast<CGeoRay2d*>(this)->m_vector = m_end - m_start;
}

// Only the points are taken over, not the kind: a ray assigned from a segment stays a ray, and
// going through setPoints brings its vector along.
CGeoLinearEnt2d& CGeoLinearEnt2d::operator=(const CGeoLinearEnt2d& other)
{
    if (this != &other)
        setPoints(other.m_start, other.m_end);
    return *this;
}

CGeoVector2d CGeoLinearEnt2d::direction() const { return linear::normalized(m_end - m_start); }

namespace {

void liftEntity(const CGeoPoint2d& s, const CGeoPoint2d& e, int kind, Lifted& out)
{
    // kind: 0 line, 1 segment, 2 ray (the order of CGeoLinearEnt2d::Kind).
    switch (kind) {
    case 0:
        out.line.set(lift(s), lift(e));
        out.entity = &out.line;
        break;
    case 1:
        out.segment.set(lift(s), lift(e));
        out.entity = &out.segment;
        break;
    case 2:
        out.ray.set(lift(s), lift(e));
        out.entity = &out.ray;
        break;
    default:
        out.entity = nullptr;
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Measures

double CGeoLinearEnt2d::signedCarrierDistance(const CGeoPoint2d& p) const
{
    // The direction has length 1, so the cross product is the perpendicular distance to the
    // infinite carrier, positive on the left. From (0,0) to (2,0), the point (1,3) gives 1*3 - 0*1
    // = 3 and (1,-3) gives -3.
    return direction().crossProduct(p - m_start);
}

double CGeoLinearEnt2d::distanceTo(const CGeoPoint2d& p) const
{
    const Kind k = kind();
    double dist, t;
    // A point past an end of a segment, or behind a ray's start, has its own distance. Otherwise
    // the carrier distance applies with its sign, so a caller that wants a plain distance takes
    // the absolute value, as isOn does.
    if ((k == kSegment || k == kRay) &&
        linear::distanceBeyondEnds(m_start, m_end, p, k == kSegment, dist, t))
        return dist;
    return signedCarrierDistance(p);
}

double CGeoLinearEnt2d::distanceTo(const CGeoLinearEnt2d& e) const
{
    Lifted a, b;
    liftEntity(m_start, m_end, kind(), a);
    liftEntity(e.m_start, e.m_end, e.kind(), b);
    if (a.entity && b.entity)
        return a.entity->distanceTo(*b.entity);
    // A kind outside the three: the carrier lines decide.
    const CGeoVector2d ua = direction();
    const CGeoVector2d ub = e.direction();
    if (std::fabs(ua.crossProduct(ub)) <= CGeoContext::gTol.equalPoint())
        return std::fabs(distanceTo(e.m_start));
    return 0.0;
}

CGeoPoint2d CGeoLinearEnt2d::closestPointTo(const CGeoPoint2d& p) const
{
    switch (kind()) {
    case kSegment:
        return m_end.distanceTo(p) > m_start.distanceTo(p) ? m_start : m_end;
    case kRay:
        return m_start;
    default:
        return CGeoPoint2d(0, 0);
    }
}

// ---------------------------------------------------------------------------
// Predicates

bool CGeoLinearEnt2d::isOn(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    const double eqP = tol.equalPoint();
    switch (kind()) {
    case kLine:
        return std::fabs(distanceTo(p)) < eqP;
    case kSegment: {
        const double d1 = m_start.distanceTo(p);
        const double d2 = m_end.distanceTo(p);
        const double len = m_start.distanceTo(m_end);
        // The sum of the distances to the ends exceeds the length by twice any overshoot past an
        // end, but by very little for a sideways offset: on a length of 10, a point 0.01 beside
        // the middle adds only about 0.00002. The distance test below catches that one. The
        // negated form also turns NaN away.
        if (!(std::fabs(d1 + d2 - len) < eqP))
            return false;
        return std::fabs(distanceTo(p)) < eqP;
    }
    case kRay:
        return std::fabs(distanceTo(p)) < eqP && linear::aheadOnRay(m_start, m_end, p);
    default:
        return false;
    }
}

bool CGeoLinearEnt2d::isOnEndpoint(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    return m_start.isEqualTo(p, tol) || m_end.isEqualTo(p, tol);
}

bool CGeoLinearEnt2d::isParallelTo(const CGeoLinearEnt2d& e, const CGeoTol& tol) const
{
    return linear::parallelDirections(direction(), e.direction(), tol.equalVector());
}

bool CGeoLinearEnt2d::isPerpendicularTo(const CGeoLinearEnt2d& e, const CGeoTol& tol) const
{
    return linear::perpendicularDirections(direction(), e.direction(), tol.equalVector());
}

bool CGeoLinearEnt2d::isColinearTo(const CGeoLinearEnt2d& e, const CGeoTol& tol) const
{
    return isParallelTo(e, tol) && isOn(e.m_start, tol);
}

// ---------------------------------------------------------------------------
// Relations

bool CGeoLinearEnt2d::intersectWith(const CGeoLinearEnt2d& e, CGeoPoint2d& point,
                                    const CGeoTol& tol) const
{
    Lifted a, b;
    liftEntity(m_start, m_end, kind(), a);
    liftEntity(e.m_start, e.m_end, e.kind(), b);
    if (!a.entity || !b.entity)
        return false;
    // The 3D call writes its point even when it then reports no meeting. The local keeps the
    // caller's `point` unchanged on failure.
    CGeoPoint3d p;
    if (!a.entity->intersectWith(*b.entity, p, tol))
        return false;
    point.set(p.x, p.y);
    return true;
}

bool CGeoLinearEnt2d::overlap(const CGeoLinearEnt2d& e, CGeoLinearEnt2d& common,
                              const CGeoTol& tol) const
{
    if (kind() != kSegment || e.kind() != kSegment)
        return false;
    const CGeoLineSeg3d a(lift(m_start), lift(m_end));
    const CGeoLineSeg3d b(lift(e.m_start), lift(e.m_end));
    // `c` starts with the points of `common` and takes the result, so `common` changes only on
    // success. It keeps its own kind, because only its points are replaced.
    CGeoLineSeg3d c(lift(common.m_start), lift(common.m_end));
    if (!a.overlap(b, c, tol))
        return false;
    const CGeoPoint3d s = c.startPoint(), t = c.endPoint();
    common.setPoints(CGeoPoint2d(s.x, s.y), CGeoPoint2d(t.x, t.y));
    return true;
}

_Geo_Ubiety_Enum CGeoLinearEnt2d::ubietyAbout(const CGeoLinearEnt2d& e, const CGeoTol& tol) const
{
    if (kind() != kSegment || e.kind() != kSegment)
        return GEO_UBIETY_NONE;
    const CGeoPoint2d &s = m_start, &t = m_end, &es = e.m_start, &et = e.m_end;
    const bool sharedEnd = s.isEqualTo(es, tol) || t.isEqualTo(es, tol) || s.isEqualTo(et, tol) ||
                           t.isEqualTo(et, tol);
    CGeoPoint2d p;
    // Parallel segments have no single meeting point and go on to the overlap test. Against
    // (0,0)-(2,0), the segment (1,0)-(1,1) meets at its own start and is TOUCH, (1,-1)-(1,1) is
    // CROSS, and (2,0)-(2,1) shares an end and is JOINT.
    if (intersectWith(e, p, tol)) {
        if (sharedEnd)
            return GEO_UBIETY_JOINT;
        if (p.isEqualTo(s, tol) || p.isEqualTo(es, tol) || p.isEqualTo(t, tol) ||
            p.isEqualTo(et, tol))
            return GEO_UBIETY_TOUCH;
        return GEO_UBIETY_CROSS;
    }
    CGeoLineSeg2d common;
    if (!overlap(e, common, tol)) {
        // Collinear segments that only meet end to end are joined, not apart
        // (parallel and sharing an end point puts them on one line).
        if (sharedEnd && isParallelTo(e, tol))
            return GEO_UBIETY_JOINT;
        return GEO_UBIETY_APART;
    }
    if ((s.isEqualTo(es, tol) && t.isEqualTo(et, tol)) ||
        (s.isEqualTo(et, tol) && t.isEqualTo(es, tol)))
        return GEO_UBIETY_COINCIDE;
    return GEO_UBIETY_OVERLAP;
}

_Geo_Ubiety_Enum CGeoLinearEnt2d::ubietyAbout(const CGeoPoint2d& p, const CGeoTol& tol) const
{
    // The arithmetic starts from the lexicographically smaller end, so that
    // both orientations of one segment classify a point alike.
    bool reversed;
    if (m_start.x != m_end.x)
        reversed = m_start.x > m_end.x;
    else
        reversed = m_start.y > m_end.y;
    const double c = reversed ? (m_start - m_end).crossProduct(p - m_end)
                              : (m_end - m_start).crossProduct(p - m_start);
    const double eqP = tol.equalPoint();
    // `c` is the length times the distance from the carrier, seen from the smaller end, so the
    // sides swap for a reversed segment. From (4,0) to (0,0) with p = (1,1), c is 4*1 - 0*1 = 4
    // and the answer is RIGHT. Coinciding ends give c = 0 and thus ON.
    if (c >= eqP)
        return reversed ? GEO_UBIETY_RIGHT : GEO_UBIETY_LEFT;
    if (c <= -eqP)
        return reversed ? GEO_UBIETY_LEFT : GEO_UBIETY_RIGHT;
    return GEO_UBIETY_ON;
}

// ---------------------------------------------------------------------------
// Segment

CGeoPoint2d CGeoLineSeg2d::midPoint() const
{
    return CGeoPoint2d((m_start.x + m_end.x) * 0.5, (m_start.y + m_end.y) * 0.5);
}

double CGeoLineSeg2d::length() const { return (m_end - m_start).length(); }

CGeoExtents2d CGeoLineSeg2d::extents() const
{
    return CGeoExtents2d(std::fmin(m_start.x, m_end.x), std::fmin(m_start.y, m_end.y),
                         std::fmax(m_start.x, m_end.x), std::fmax(m_start.y, m_end.y));
}

double CGeoLineSeg2d::distanceTo(const CGeoPoint2d& p) const
{
    return distancePointSegment2d(p.x, p.y, m_start.x, m_start.y, m_end.x, m_end.y);
}

double CGeoLineSeg2d::distanceTo(const CGeoLineSeg2d& other) const
{
    // Has to come first: for crossing segments all four end distances below can be positive, and
    // (0,0)-(2,0) with (1,-1)-(1,1) would give 1. For segments apart in the plane, the shortest
    // gap starts at an end of one of them, so four point distances suffice.
    if (isIntersect(other))
        return 0.0;
    double d = distanceTo(other.m_start);
    d = std::fmin(d, distanceTo(other.m_end));
    d = std::fmin(d, other.distanceTo(m_start));
    d = std::fmin(d, other.distanceTo(m_end));
    return d;
}

bool CGeoLineSeg2d::isEqualTo(const CGeoLineSeg2d& other, const CGeoTol& tol) const
{
    return m_start.isEqualTo(other.m_start, tol) && m_end.isEqualTo(other.m_end, tol);
}

bool CGeoLineSeg2d::isCoplanarTo(const CGeoLineSeg2d& other, const CGeoTol& tol) const
{
    return (m_start.isEqualTo(other.m_start, tol) && m_end.isEqualTo(other.m_end, tol)) ||
           (m_start.isEqualTo(other.m_end, tol) && m_end.isEqualTo(other.m_start, tol));
}

bool CGeoLineSeg2d::isHorizontal() const
{
    // Compares the raw difference in y, not an angle. A segment shorter than the tolerance
    // therefore counts as horizontal and as vertical.
    return std::fabs(m_start.y - m_end.y) < CGeoContext::gTol.equalVector();
}

bool CGeoLineSeg2d::isVertical() const
{
    return std::fabs(m_start.x - m_end.x) < CGeoContext::gTol.equalVector();
}

namespace {

bool leftOf(const CGeoPoint2d& x, const CGeoPoint2d& y, const CGeoPoint2d& z)
{
    // The cross product is twice the signed area of the triangle x, y, z. The negative bound makes
    // points on the line count as left.
    return (y - x).crossProduct(z - x) > -CGeoContext::gTol.equalVector();
}

} // namespace

bool CGeoLineSeg2d::isOnLeft(const CGeoPoint2d& p) const { return leftOf(m_start, m_end, p); }

bool CGeoLineSeg2d::isIntersectProp(const CGeoLineSeg2d& other) const
{
    const CGeoTol& g = CGeoContext::gTol;
    const CGeoPoint2d &as = m_start, &ae = m_end, &bs = other.m_start, &be = other.m_end;
    // leftOf puts points on the line to the left, so an end lying on the other's line has to be
    // ruled out before sides are compared. What remains is a proper crossing: each segment's ends
    // on opposite sides of the other.
    if (as.isConllinear(ae, bs, g) || as.isConllinear(ae, be, g) || bs.isConllinear(be, as, g) ||
        bs.isConllinear(be, ae, g))
        return false;
    return leftOf(as, ae, be) != leftOf(as, ae, bs) && leftOf(bs, be, ae) != leftOf(bs, be, as);
}

bool CGeoLineSeg2d::isIntersect(const CGeoLineSeg2d& other) const
{
    if (isIntersectProp(other))
        return true;
    const CGeoTol& g = CGeoContext::gTol;
    // Touching or collinear segments are no proper crossing, but if they meet, some end of one
    // lies on the other.
    return isOn(other.m_start, g) || isOn(other.m_end, g) || other.isOn(m_start, g) ||
           other.isOn(m_end, g);
}

bool CGeoLineSeg2d::average(int n, std::vector<CGeoPoint2d>& points) const
{
    return linear::cutEvenly(m_start, m_end, n, points);
}

bool CGeoLineSeg2d::average(double step, std::vector<CGeoPoint2d>& points) const
{
    // Refuses zero, negative and NaN steps as well as those below the point tolerance, before
    // `points` is touched.
    if (!(step >= CGeoContext::gTol.equalPoint()))
        return false;
    return linear::cutByStep(m_start, m_end, step, points);
}

// ---------------------------------------------------------------------------
// The 3D line's plan view

CGeoLine2d CGeoLine3d::convert2d() const
{
    // Dropping z turns a line parallel to the z axis into two equal points, which leave the 2D
    // line without a direction.
    return CGeoLine2d(CGeoPoint2d(m_start.x, m_start.y), CGeoPoint2d(m_end.x, m_end.y));
}

} // namespace Vask
