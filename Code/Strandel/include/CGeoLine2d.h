// Straight 2D entities: the common base CGeoLinearEnt2d, the infinite line
// CGeoLine2d, the segment CGeoLineSeg2d and the ray CGeoRay2d. The meeting
// point, the distance between two entities and the common part are computed
// on the entities lifted to z = 0 by the 3D operations of CGeoLine3d.h.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "GeoUbiety.h"
#include "CGeoExtents2d.h"
#include "CGeoPoint2d.h"
#include "CGeoVector2d.h"

#include <vector>

namespace Vask {

class CGeoLine2d;
class CGeoLineSeg2d;
class CGeoRay2d;
class CGeoLine3d;
class CGeoPlane;

// Two defining points; the run-time kind (line, segment, ray) decides how far
// the entity reaches. Every operation below dispatches on that kind; an
// object of another kind gets the neutral answer.
class STRANDEL_API CGeoLinearEnt2d : public CGeoCurve2d {
public:
    ~CGeoLinearEnt2d() override = default;

    // Copies start and end (a ray recomputes its vector).
    CGeoLinearEnt2d& operator=(const CGeoLinearEnt2d& other);

    CGeoPoint2d startPoint() const { return m_start; }
    CGeoPoint2d endPoint() const { return m_end; }
    // (end - start) normalised with the global tolerance.
    CGeoVector2d direction() const;

    bool isOn(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOnEndpoint(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    // Line: the signed distance from the carrier (positive left of
    // start -> end). Segment: the distance from the nearer end point where
    // the foot of the perpendicular falls outside it, else the signed carrier
    // distance. Ray: the distance from its start behind it, else the signed
    // carrier distance. Take the absolute value for a magnitude.
    double distanceTo(const CGeoPoint2d& p) const;
    // Parallel entities: the distance of e's start from this entity; other
    // pairs 0, since two carriers that are not parallel meet.
    double distanceTo(const CGeoLinearEnt2d& e) const;
    // Segment: the nearer end point (end on a tie); ray: its start; line and
    // other kinds: (0, 0).
    CGeoPoint2d closestPointTo(const CGeoPoint2d& p) const;

    bool isParallelTo(const CGeoLinearEnt2d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isPerpendicularTo(const CGeoLinearEnt2d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    // Parallel, and e's start on this entity within its reach.
    bool isColinearTo(const CGeoLinearEnt2d& e, const CGeoTol& tol = CGeoContext::gTol) const;

    // Meeting point of the two entities within their reach; `point` is
    // written only when the result is true.
    bool intersectWith(const CGeoLinearEnt2d& e, CGeoPoint2d& point,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    // The common stretch of two collinear segments, written into `common`
    // running the way this segment runs; false (common unchanged) for other
    // kinds, for a single shared point and for segments apart.
    bool overlap(const CGeoLinearEnt2d& e, CGeoLinearEnt2d& common,
                 const CGeoTol& tol = CGeoContext::gTol) const;
    // Relative position of two segments: JOINT (a shared end point), TOUCH,
    // CROSS, COINCIDE, OVERLAP or APART; NONE when either is not a segment.
    _Geo_Ubiety_Enum ubietyAbout(const CGeoLinearEnt2d& e,
                                 const CGeoTol& tol = CGeoContext::gTol) const;
    // Side of a point relative to start -> end: LEFT, RIGHT or ON.
    _Geo_Ubiety_Enum ubietyAbout(const CGeoPoint2d& p,
                                 const CGeoTol& tol = CGeoContext::gTol) const;

protected:
    CGeoLinearEnt2d() = default;
    CGeoLinearEnt2d(const CGeoPoint2d& s, const CGeoPoint2d& e) : m_start(s), m_end(e) {}
    CGeoLinearEnt2d(const CGeoLinearEnt2d& other)
        : CGeoCurve2d(),
          m_start(other.m_start),
          m_end(other.m_end)
    {
    }

    enum Kind { kLine, kSegment, kRay, kOther };
    Kind kind() const;
    // Sets both points and keeps a ray's vector in step.
    void setPoints(CGeoPoint2d s, CGeoPoint2d e);
    // The carrier distance, positive left of start -> end.
    double signedCarrierDistance(const CGeoPoint2d& p) const;

    CGeoPoint2d m_start;
    CGeoPoint2d m_end;
};

// The infinite line through two points.
class STRANDEL_API CGeoLine2d : public CGeoLinearEnt2d {
    VASK_DECLARE_DYNCREATE(CGeoLine2d)
public:
    CGeoLine2d() = default;
    CGeoLine2d(const CGeoPoint2d& p, const CGeoVector2d& v) : CGeoLinearEnt2d(p, p + v) {}
    CGeoLine2d(const CGeoPoint2d& p1, const CGeoPoint2d& p2) : CGeoLinearEnt2d(p1, p2) {}
    CGeoLine2d(const CGeoLine2d& other) : CGeoLinearEnt2d(other) {}
    ~CGeoLine2d() override = default;

    CGeoLine2d& operator=(const CGeoLine2d& other)
    {
        CGeoLinearEnt2d::operator=(other);
        return *this;
    }
    CGeoLine2d& set(const CGeoPoint2d& p, const CGeoVector2d& v)
    {
        setPoints(p, p + v);
        return *this;
    }
    CGeoLine2d& set(const CGeoPoint2d& p1, const CGeoPoint2d& p2)
    {
        setPoints(p1, p2);
        return *this;
    }

    // The 3D line through (x, y, 0) of both points in the plane's local frame.
    CGeoLine3d convert3d(const CGeoPlane& plane) const;

    static const CGeoLine2d kXAxis;
    static const CGeoLine2d kYAxis;
};

// The segment from start to end. The default segment is degenerate: both
// points at (0, 0).
class STRANDEL_API CGeoLineSeg2d : public CGeoLinearEnt2d {
    VASK_DECLARE_DYNCREATE(CGeoLineSeg2d)
public:
    CGeoLineSeg2d() = default;
    CGeoLineSeg2d(const CGeoPoint2d& p, const CGeoVector2d& v) : CGeoLinearEnt2d(p, p + v) {}
    CGeoLineSeg2d(const CGeoPoint2d& p1, const CGeoPoint2d& p2) : CGeoLinearEnt2d(p1, p2) {}
    CGeoLineSeg2d(const CGeoLineSeg2d& other) : CGeoLinearEnt2d(other) {}
    ~CGeoLineSeg2d() override = default;

    CGeoLineSeg2d& operator=(const CGeoLineSeg2d& other)
    {
        CGeoLinearEnt2d::operator=(other);
        return *this;
    }
    CGeoLineSeg2d& set(const CGeoPoint2d& p, const CGeoVector2d& v)
    {
        setPoints(p, p + v);
        return *this;
    }
    CGeoLineSeg2d& set(const CGeoPoint2d& p1, const CGeoPoint2d& p2)
    {
        setPoints(p1, p2);
        return *this;
    }

    CGeoPoint2d midPoint() const;
    double length() const;
    CGeoExtents2d extents() const;

    using CGeoLinearEnt2d::distanceTo;
    // The true distance from the segment.
    double distanceTo(const CGeoPoint2d& p) const;
    // The true distance between the two segments: 0 when they cross or
    // touch, else the least distance of an end point from the other segment.
    double distanceTo(const CGeoLineSeg2d& other) const;

    // End points equal in order.
    bool isEqualTo(const CGeoLineSeg2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // The same two end points in either order.
    bool isCoplanarTo(const CGeoLineSeg2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // |dy|, respectively |dx|, below the vector tolerance of gTol.
    bool isHorizontal() const;
    bool isVertical() const;
    // Left of start -> end, or on the carrier line.
    bool isOnLeft(const CGeoPoint2d& p) const;
    // The two cross at a point inside both (no three end points collinear).
    bool isIntersectProp(const CGeoLineSeg2d& other) const;
    // A proper crossing, or an end point of one lying on the other.
    bool isIntersect(const CGeoLineSeg2d& other) const;

    // The n + 1 points that cut the segment into n equal parts; false for n <= 0.
    bool average(int n, std::vector<CGeoPoint2d>& points) const;
    // The points that cut it into parts of about `step` (count rounded half up).
    bool average(double step, std::vector<CGeoPoint2d>& points) const;
};

// The ray: starts at `start`, passes through `end` and goes on beyond it.
class STRANDEL_API CGeoRay2d : public CGeoLinearEnt2d {
    VASK_DECLARE_DYNCREATE(CGeoRay2d)
public:
    CGeoRay2d() = default;
    CGeoRay2d(const CGeoPoint2d& p, const CGeoVector2d& v) : CGeoLinearEnt2d(p, p + v), m_vector(v)
    {
    }
    CGeoRay2d(const CGeoPoint2d& p1, const CGeoPoint2d& p2)
        : CGeoLinearEnt2d(p1, p2),
          m_vector(p2 - p1)
    {
    }
    CGeoRay2d(const CGeoRay2d& other)
        : CGeoLinearEnt2d(other),
          m_vector(other.m_end - other.m_start)
    {
    }
    ~CGeoRay2d() override = default;

    // Copies start and vector; end follows from them.
    CGeoRay2d& operator=(const CGeoRay2d& other)
    {
        if (this != &other) {
            const CGeoPoint2d s = other.m_start;
            const CGeoVector2d v = other.m_vector;
            setPoints(s, s + v);
        }
        return *this;
    }
    CGeoRay2d& set(const CGeoPoint2d& p, const CGeoVector2d& v)
    {
        setPoints(p, p + v);
        m_vector = v;
        return *this;
    }
    CGeoRay2d& set(const CGeoPoint2d& p1, const CGeoPoint2d& p2)
    {
        setPoints(p1, p2);
        return *this;
    }

    // end - start, not normalised.
    CGeoVector2d vector() const { return m_vector; }

private:
    friend class CGeoLinearEnt2d;
    CGeoVector2d m_vector;
};

} // namespace Vask
