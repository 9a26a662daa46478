// Planar entities of the kernel: the common base CGeoPlanarEnt, the
// unbounded plane CGeoPlane and the centred rectangle CGeoRectangle.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "GeoUbiety.h"
#include "CGeoMatrix3d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <vector>

namespace Vask {

class CGeoLinearEnt3d;
class CGeoLine3d;
class CGeoLineSeg3d;
class CGeoPolyline3d;

// A flat entity. The plane is kept in three redundant forms at once: the
// reference point (`origin`) with a normal, the coefficients of
// a x + b y + c z + d = 0, and three points with two in-plane axes. Which
// relations hold between them depends on the setter that built the entity.
//
// Distances are always measured with the reference point and the normal,
// |(p - origin) . N| / |N|; the normal need not have unit length. An entity
// whose normal is the zero vector is invalid: it answers false to every
// relation and intersection, GEO_UBIETY_NONE to every position question, and
// its distances are those from its reference point.
class STRANDEL_API CGeoPlanarEnt : public CGeoSurface {
public:
    ~CGeoPlanarEnt() override = default;

    // Copies every field; assignment to itself changes nothing.
    CGeoPlanarEnt& operator=(const CGeoPlanarEnt& other);

    const CGeoPoint3d& pointOnPlane() const { return m_origin; }
    const CGeoVector3d& normal() const { return m_normal; }
    const CGeoPoint3d& secondPoint() const { return m_point2; }
    const CGeoPoint3d& thirdPoint() const { return m_point3; }
    const CGeoVector3d& xAxis() const { return m_xAxis; }
    const CGeoVector3d& yAxis() const { return m_yAxis; }

    void get(CGeoPoint3d& origin, CGeoVector3d& xAxis, CGeoVector3d& yAxis) const;
    // p1 = second point, p2 = reference point, p3 = third point.
    void get(CGeoPoint3d& p1, CGeoPoint3d& p2, CGeoPoint3d& p3) const;

    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    double distanceTo(const CGeoPoint3d& p) const;
    // Positive on the side the normal points to.
    double signedDistanceTo(const CGeoPoint3d& p) const;
    // False for a zero normal or collinear defining points (global tolerance).
    bool isValid() const;
    // Angle between the two normals, in [0, pi].
    double angleTo(const CGeoPlanarEnt& other) const;
    // The angles of the unit normal as CGeoVector3d::getAngles gives them.
    void getAngles(double& first, double& second) const;

    // The entity's direction is perpendicular to the normal (vector tolerance).
    bool isParallelTo(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    // The unit normals agree or are opposite (vector tolerance).
    bool isParallelTo(const CGeoPlanarEnt& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // The entity runs along the normal (vector tolerance).
    bool isPerpendicularTo(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    // The normals are at right angles (vector tolerance).
    bool isPerpendicularTo(const CGeoPlanarEnt& other,
                           const CGeoTol& tol = CGeoContext::gTol) const;
    // Parallel, and the entity's start point lies in the plane.
    bool isCoplanarTo(const CGeoLinearEnt3d& e, const CGeoTol& tol = CGeoContext::gTol) const;
    // Parallel, and the other's reference point lies in this plane.
    bool isCoplanarTo(const CGeoPlanarEnt& other, const CGeoTol& tol = CGeoContext::gTol) const;

    // GEO_UBIETY_COPLANAR, GEO_UBIETY_PARALLEL, GEO_UBIETY_PERPENDICULAR (an
    // unbounded line along the normal), GEO_UBIETY_INTERSECT or GEO_UBIETY_SKEW.
    _Geo_Ubiety_Enum ubietyAbout(const CGeoLinearEnt3d& e,
                                 const CGeoTol& tol = CGeoContext::gTol) const;
    // GEO_UBIETY_COPLANAR, GEO_UBIETY_PARALLEL, GEO_UBIETY_INTERSECT or
    // GEO_UBIETY_APART.
    _Geo_Ubiety_Enum ubietyAbout(const CGeoPlanarEnt& other,
                                 const CGeoTol& tol = CGeoContext::gTol) const;

    // Where the line, ray or segment meets the entity. The crossing of the
    // entity's carrier line with the plane is written to `point` whenever the
    // two are not parallel, also when the result is false because the
    // crossing lies outside the entity's reach.
    bool intersectWith(const CGeoLinearEnt3d& e, CGeoPoint3d& point,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    // The crossings of the polyline's stored segments (vertex i to i + 1; no
    // closing segment is added), in order; a vertex lying on the entity is
    // listed once, not once per segment it bounds. True when there is any.
    bool intersectWith(const CGeoPolyline3d& polyline, std::vector<CGeoPoint3d>& points,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    // The intersection line of two planar entities; `line` is written as soon
    // as the planes are found not to be parallel.
    bool intersectWith(const CGeoPlanarEnt& other, CGeoLine3d& line,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    // The intersection segment of two bounded planar entities. Planes and
    // rectangles count as unbounded, so two of them give false.
    bool intersectWith(const CGeoPlanarEnt& other, CGeoLineSeg3d& segment,
                       const CGeoTol& tol = CGeoContext::gTol) const;

protected:
    // Every field zero.
    CGeoPlanarEnt() = default;
    CGeoPlanarEnt(const CGeoPlanarEnt& other);

    // Unbounded plane (the kind of CGeoPlane and its rectangles).
    bool isUnboundedPlane() const;
    // The crossing of e with this entity (shared by the intersections).
    bool crossing(const CGeoLinearEnt3d& e, CGeoPoint3d& point, const CGeoTol& tol) const;
    // The common line of the two planes through a point on both: false when
    // they are parallel (line untouched) or the point cannot be confirmed.
    bool commonLine(const CGeoPlanarEnt& other, CGeoLine3d& line, bool& written,
                    const CGeoTol& tol) const;

    // Fields after origin and coefficients, in this order.
    CGeoVector3d m_normal;
    CGeoPoint3d m_point2;
    CGeoPoint3d m_point3;
    CGeoVector3d m_xAxis;
    CGeoVector3d m_yAxis;
};

// The unbounded plane.
class STRANDEL_API CGeoPlane : public CGeoPlanarEnt {
    VASK_DECLARE_DYNCREATE(CGeoPlane)
public:
    // The XY plane through the origin.
    CGeoPlane();
    CGeoPlane(const CGeoPlane& other);
    CGeoPlane(const CGeoPoint3d& point, const CGeoVector3d& normal);
    CGeoPlane(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3);
    CGeoPlane(const CGeoPoint3d& point, const CGeoVector3d& xAxis, const CGeoVector3d& yAxis);
    CGeoPlane(double a, double b, double c, double d);
    ~CGeoPlane() override = default;

    CGeoPlane& operator=(const CGeoPlane& other);

    // Plane through `point` with that normal. The normal is kept as given
    // (not rescaled) unless it is shorter than the global point tolerance;
    // the axes follow from it by the arbitrary-axis rule, the second and
    // third points are origin + x axis and origin + y axis.
    CGeoPlane& set(const CGeoPoint3d& point, const CGeoVector3d& normal);
    // Plane through three points: reference point p1, unit normal from the
    // two directions, axes by the arbitrary-axis rule, second and third
    // points p2 and p3 as given. Collinear points give the zero normal.
    CGeoPlane& set(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3);
    // Plane through `point` spanned by two directions, which are kept as the
    // axes unchanged (neither normalised nor made perpendicular).
    CGeoPlane& set(const CGeoPoint3d& point, const CGeoVector3d& xAxis, const CGeoVector3d& yAxis);
    // Plane from its equation; the coefficients are stored as given and the
    // reference point is the plane's point nearest to the world origin.
    CGeoPlane& set(double a, double b, double c, double d);

    // Each coefficient within the global point tolerance of the other's.
    bool operator==(const CGeoPlane& other) const;
    bool operator!=(const CGeoPlane& other) const { return !(*this == other); }

    // Foot of the perpendicular from p.
    CGeoPoint3d footPoint(const CGeoPoint3d& p) const;
    // Projection along the normal through the plane equation; tol is not used.
    CGeoPoint3d projectedPointOnPlane(const CGeoPoint3d& p,
                                      const CGeoTol& tol = CGeoContext::gTol) const;
    // p in the plane's local frame, with its z (height over the plane) set to 0.
    CGeoPoint3d projectedPointInPlaneCS(const CGeoPoint3d& p) const;

    // World to plane-local: p -> ((p - o).X, (p - o).Y, (p - o).Z) with X, Y
    // the normalised axes and Z = X x Y.
    CGeoMatrix3d transformToPlaneLocalCS() const;
    // Plane-local to world: (u, v, w) -> o + u X + v Y + w Z.
    CGeoMatrix3d transformToGlobalCS() const;
    // alignCoordSys from the world frame to the plane's frame.
    CGeoMatrix3d getRotateToPlaneMatrix() const;

    // Carries the reference, second and third points through m and rebuilds
    // the plane from them (the axes are derived anew).
    CGeoPlane& transformBy(const CGeoMatrix3d& m);

    static const CGeoPlane kXYPlane; // z = 0
    static const CGeoPlane kYZPlane; // x = 0
    static const CGeoPlane kZXPlane; // y = 0
};

// A width x height rectangle centred on the plane's reference point, the
// width along the x axis. Every relation and intersection treats it as its
// unbounded plane.
class STRANDEL_API CGeoRectangle : public CGeoPlane {
    VASK_DECLARE_DYNCREATE(CGeoRectangle)
public:
    // The XY plane through the origin, 1 x 1.
    CGeoRectangle() = default;
    CGeoRectangle(const CGeoRectangle& other) = default;
    ~CGeoRectangle() override = default;
    CGeoRectangle& operator=(const CGeoRectangle& other);

    using CGeoPlanarEnt::get;
    using CGeoPlane::set;

    CGeoRectangle& set(const CGeoPoint3d& centre, const CGeoVector3d& normal, double width,
                       double height);
    void get(CGeoPoint3d& centre, CGeoVector3d& normal, double& width, double& height) const;
    // The four corners counter-clockwise about the x and y axes, starting at
    // (-w/2, -h/2) of the plane's frame.
    void get(std::vector<CGeoPoint3d>& corners, CGeoVector3d& normal) const;

    double width() const { return m_width; }
    double height() const { return m_height; }

private:
    double m_width = 1.0;
    double m_height = 1.0;
};

} // namespace Vask
