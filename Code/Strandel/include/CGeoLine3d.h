// Straight 3D entities: the common base CGeoLinearEnt3d and the infinite line
// CGeoLine3d. The segment and the ray are in CGeoSegment3d.h and CGeoRay3d.h.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "GeoUbiety.h"
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include "vyplat/CString.h"

#include <vector>

namespace Vask {

class CGeoLine2d;
class CGeoPlanarEnt;
class CGeoPlane;
class CGeoLine3d;
class CGeoLineSeg3d;
class CGeoRay3d;
class CGeoCircArc3d;
class CGeoEllipArc3d;

// Two defining points; the run-time kind (line, segment, ray) decides how far
// the entity reaches. Every operation below dispatches on that kind.
class STRANDEL_API CGeoLinearEnt3d : public CGeoCurve3d {
public:
    ~CGeoLinearEnt3d() override = default;

    // Copies start and end (a ray recomputes its vector).
    CGeoLinearEnt3d& operator=(const CGeoLinearEnt3d& other);

    CGeoPoint3d startPoint() { return m_start; }
    CGeoPoint3d endPoint() { return m_end; }
    // (end - start) normalised with the global tolerance.
    CGeoVector3d direction();

    void reverse();
    CGeoLinearEnt3d& transformBy(const CGeoMatrix3d& m);

    // Text record: two lines "x,y,z" of start and end with 15 decimals, written
    // and read in the C locale. exportFile creates missing folders and answers
    // false only when the file cannot be opened; fromFile answers true always
    // and sets a point only from a line of exactly three fields.
    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);

    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOnEndpoint(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Both defining points lie within the point tolerance of the plane.
    bool isOn(const CGeoPlane& plane, const CGeoTol& tol = CGeoContext::gTol) const;
    // The relations with a planar entity are answered by the planar entity.
    bool isParallelTo(const CGeoPlanarEnt& plane, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isPerpendicularTo(const CGeoPlanarEnt& plane,
                           const CGeoTol& tol = CGeoContext::gTol) const;
    bool intersectWith(const CGeoPlanarEnt& plane, CGeoPoint3d& point,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    bool isParallelTo(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isPerpendicularTo(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isColinearTo(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    // The four defining points lie in one plane (unscaled triple product
    // against the vector tolerance).
    bool isCoplanarTo(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol) const;

    // Distance from a point to the entity within its reach.
    double distanceTo(const CGeoPoint3d& p) const;
    // Distance between the carrier lines; for parallel entities the distance
    // of e's start from this entity.
    double distanceTo(const CGeoLinearEnt3d& e) const;
    // The same distance; for skew entities also the nearest points of the two
    // carrier lines (p on this, q on e). Otherwise p and q are left unchanged.
    double distanceTo(const CGeoLinearEnt3d& e, CGeoPoint3d& p, CGeoPoint3d& q) const;
    // Foot of the perpendicular on the carrier line.
    CGeoPoint3d foot(const CGeoPoint3d& p);
    // Segment: the nearer end point (end on a tie); ray: its start; line: the origin.
    CGeoPoint3d closestPointTo(const CGeoPoint3d& p);
    // Meeting point of the carriers, written whenever they are not parallel;
    // true when it lies on both entities within their reach.
    bool intersectWith(const CGeoLinearEnt3d& e, CGeoPoint3d& point,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    _Geo_Ubiety_Enum ubietyAbout(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol);
    // The meeting points of the segment between start and end (whatever the
    // kind) with the circle (CGeoCircArc3d.h).
    bool intersectWith(const CGeoCircArc3d& circle, std::vector<CGeoPoint3d>& points) const;
    // The same for a whole ellipse (CGeoEllipArc3d.h).
    bool intersectWith(const CGeoEllipArc3d& ellipse, std::vector<CGeoPoint3d>& points) const;
    // The common stretch of two collinear entities, written into `common`
    // (its kind unchanged) running the way this entity runs.
    bool overlap(const CGeoLinearEnt3d& e, CGeoLinearEnt3d& common,
                 const CGeoTol& tol = CGeoContext::gTol) const;

protected:
    CGeoLinearEnt3d() = default;
    CGeoLinearEnt3d(const CGeoPoint3d& s, const CGeoPoint3d& e) : m_start(s), m_end(e) {}
    CGeoLinearEnt3d(const CGeoLinearEnt3d& other)
        : CGeoCurve3d(),
          m_start(other.m_start),
          m_end(other.m_end)
    {
    }

    enum Kind { kLine, kSegment, kRay, kOther };
    Kind kind() const;
    // Sets both points and keeps a ray's vector in step.
    void setPoints(CGeoPoint3d s, CGeoPoint3d e);
    CGeoVector3d unitDirection() const;

    CGeoPoint3d m_start;
    CGeoPoint3d m_end;
};

// The infinite line through two points.
class STRANDEL_API CGeoLine3d : public CGeoLinearEnt3d {
    VASK_DECLARE_DYNCREATE(CGeoLine3d)
public:
    CGeoLine3d() = default;
    CGeoLine3d(const CGeoPoint3d& p, const CGeoVector3d& v) : CGeoLinearEnt3d(p, p + v) {}
    CGeoLine3d(const CGeoPoint3d& p1, const CGeoPoint3d& p2) : CGeoLinearEnt3d(p1, p2) {}
    CGeoLine3d(const CGeoLine3d& other) : CGeoLinearEnt3d(other) {}
    ~CGeoLine3d() override = default;

    CGeoLine3d& operator=(const CGeoLine3d& other)
    {
        CGeoLinearEnt3d::operator=(other);
        return *this;
    }
    CGeoLine3d& set(const CGeoPoint3d& p, const CGeoVector3d& v)
    {
        setPoints(p, p + v);
        return *this;
    }
    CGeoLine3d& set(const CGeoPoint3d& p1, const CGeoPoint3d& p2)
    {
        setPoints(p1, p2);
        return *this;
    }

    // The plan view: the 2D line through (start.x, start.y) and (end.x, end.y)
    // (CGeoLine2d.h).
    CGeoLine2d convert2d() const;
    // Both points in the plane's local frame, their x and y.
    CGeoLine2d convert2d(const CGeoPlane& plane) const;

    static const CGeoLine3d kXAxis;
    static const CGeoLine3d kYAxis;
    static const CGeoLine3d kZAxis;
};

} // namespace Vask
