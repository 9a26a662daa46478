// Quadric solids: cone, cuboid, cylinder, ellipsoid and sphere with their
// closed-form measures, one-line text records and point queries.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "CGeoPlane.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include "vyplat/CString.h"

namespace Vask {

class CGeoEllipArc3d;
class CGeoLinearEnt3d;

// Shared state of the solids. `origin` is the cone's and cuboid's position,
// the cylinder's first end and the ellipsoid's and sphere's centre; the
// ellipsoid keeps its semi-axes in the first three coefficients.
class STRANDEL_API CGeoQuadricSurfacEnt : public CGeoSurface {
    VASK_DECLARE_DYNAMIC(CGeoQuadricSurfacEnt)
public:
    ~CGeoQuadricSurfacEnt() override = default;

    // On the surface of a sphere, an (infinite) cylinder or an ellipsoid
    // (its rotation honoured) within tol's point tolerance; false for cone
    // and cuboid.
    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Tangent plane at p: the normal is p - centre (sphere), p minus its foot
    // on the axis (cylinder), the gradient (ellipsoid with positive
    // semi-axes); a zero normal otherwise.
    CGeoPlane tangentPlane(const CGeoPoint3d& p) const;
    // Where a line, ray or segment meets the surface of a sphere, an
    // (infinite) cylinder or an ellipsoid (its rotation honoured): count 0,
    // 1 (p1 = p2) or 2 crossings within the entity's reach. A sphere orders
    // its crossings by the first coordinate the entity varies in, the larger
    // first. A line along the cylinder's axis gives false with p1, p2 its own
    // points; one passing by leaves p1, p2 at its and the axis's nearest
    // points. Cone and cuboid: none.
    bool intersectWith(const CGeoLinearEnt3d& line, int& count, CGeoPoint3d& p1,
                       CGeoPoint3d& p2) const;
    // The span [lo, hi] of the solid along the line in direction dir (the Z,
    // then the Y, else the X axis) through (u, v) in the other two
    // coordinates, the third being the solid's origin's. False (lo, hi
    // untouched) when the line misses it.
    bool getAxisValue(double u, double v, double& lo, double& hi, const CGeoVector3d& dir) const;

protected:
    CGeoQuadricSurfacEnt() = default;
    CGeoQuadricSurfacEnt(const CGeoQuadricSurfacEnt&) = default;
    CGeoQuadricSurfacEnt& operator=(const CGeoQuadricSurfacEnt&) = default;

    CGeoVector3d m_axis = CGeoVector3d(0.0, 1.0, 0.0);
    double m_radius = 0.0;
    double m_length = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    double m_angle = 0.0;
};

// Text records: one line of comma-separated numbers with 15 decimals in the
// C locale. exportFile creates missing folders and replaces the file only
// when the whole record was written; fromFile reads the first line, accepts
// only the field counts listed with each class (fields must be whole finite
// numbers) and answers false, changing nothing, when the file cannot be read
// or the line does not fit.

// Record: x, y, z, radius, height, axis x, y, z (the older five-field record
// without the axis is read with the axis +Z).
class STRANDEL_API CGeoCone : public CGeoQuadricSurfacEnt {
    VASK_DECLARE_DYNCREATE(CGeoCone)
public:
    CGeoCone();
    CGeoCone(const CGeoPoint3d& position, double radius, double height, const CGeoVector3d& normal);
    CGeoCone(const CGeoCone&) = default;
    CGeoCone& operator=(const CGeoCone&) = default;

    CGeoPoint3d position() const { return m_origin; }
    CGeoVector3d normal() const { return m_axis; }
    double radius() const { return m_radius; }
    double height() const { return m_height; }
    CGeoCone& setPosition(const CGeoPoint3d& p);
    CGeoCone& setNomal(const CGeoVector3d& v); // stored unchanged
    CGeoCone& setRadius(double r);
    CGeoCone& setHeight(double h);
    CGeoCone& set(const CGeoPoint3d& position, double radius, double height,
                  const CGeoVector3d& normal);

    double area() const;
    double areaLateral() const;
    double volume() const;

    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);
};

// Record: x, y, z, length, width, height.
class STRANDEL_API CGeoCuboid : public CGeoQuadricSurfacEnt {
    VASK_DECLARE_DYNCREATE(CGeoCuboid)
public:
    CGeoCuboid();
    CGeoCuboid(const CGeoPoint3d& position, double length, double width, double height);
    CGeoCuboid(const CGeoCuboid&) = default;
    CGeoCuboid& operator=(const CGeoCuboid&) = default;

    CGeoPoint3d position() const { return m_origin; }
    double length() const { return m_length; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    CGeoCuboid& setPosition(const CGeoPoint3d& p);
    CGeoCuboid& setLength(double v);
    CGeoCuboid& setWidth(double v);
    CGeoCuboid& setHeight(double v);
    CGeoCuboid& set(const CGeoPoint3d& position, double length, double width, double height);

    double area() const;
    double volume() const;

    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);
};

// Record: first end x, y, z, second end x, y, z, radius.
class STRANDEL_API CGeoCylinder : public CGeoQuadricSurfacEnt {
    VASK_DECLARE_DYNCREATE(CGeoCylinder)
public:
    CGeoCylinder();
    CGeoCylinder(const CGeoPoint3d& center1, const CGeoPoint3d& center2, double radius);
    CGeoCylinder(const CGeoCylinder& other);
    CGeoCylinder& operator=(const CGeoCylinder& other);

    CGeoPoint3d center1() const { return m_origin; }
    CGeoPoint3d center2() const { return m_center2; }
    CGeoVector3d centralAxis() const { return m_axis; }
    double radius() const { return m_radius; }
    // Distance between the two ends.
    double length() const;
    // Both ends and the radius; the axis becomes the unit vector between
    // the ends.
    CGeoCylinder& set(const CGeoPoint3d& center1, const CGeoPoint3d& center2, double radius);

    double area() const;
    double area(double h) const;
    double areaLateral() const;
    double areaLateral(double h) const;
    double volume() const;
    double volume(double h) const;
    // Lateral area of the patch spanned by three surface points: the arc of
    // one point's level through the opposite side times the mean height of
    // the other two; 0 for collinear points or a point off the surface.
    double areaLateral(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const;
    double area(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const;
    // The cylinder offers no volume under a surface patch: always 0.
    double volume(const CGeoPoint3d&, const CGeoPoint3d&, const CGeoPoint3d&) const { return 0.0; }

    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);

private:
    CGeoPoint3d m_center2;
};

// Record: centre x, y, z, a, b, c, rotation angle about Z (the older
// six-field record without the angle is read leaving the rotation as it is).
class STRANDEL_API CGeoEllipsoid : public CGeoQuadricSurfacEnt {
    VASK_DECLARE_DYNCREATE(CGeoEllipsoid)
public:
    CGeoEllipsoid();
    CGeoEllipsoid(const CGeoPoint3d& center, double a, double b, double c);
    // Centre and semi-axes only: the copy has axis +Y and angle 0.
    CGeoEllipsoid(const CGeoEllipsoid& other);
    // Centre and semi-axes only; the target keeps its axis and angle.
    CGeoEllipsoid& operator=(const CGeoEllipsoid& other);

    CGeoPoint3d center() const { return m_origin; }
    CGeoVector3d getAxis() const { return m_axis; }
    double angle() const { return m_angle; }
    CGeoEllipsoid& set(const CGeoPoint3d& center, double a, double b, double c);
    // Axis = v unchanged; angle = the unsigned angle between v and +Y.
    CGeoEllipsoid& set(const CGeoVector3d& v);
    // Angle = the value; axis = +Y rotated by it about +Z.
    CGeoEllipsoid& set(double angle);
    void get(CGeoPoint3d& center, double& a, double& b, double& c) const;
    void get(CGeoVector3d& axis) const { axis = m_axis; }

    // Surface area from Legendre's elliptic integrals (exact for every
    // ratio of the semi-axes, flat ones included).
    double area() const;
    double volume() const;
    // Zones, caps and the volume under a surface patch have no closed form
    // here: always 0.
    double area(double) const { return 0.0; }
    double volume(double) const { return 0.0; }
    double volume(const CGeoPoint3d&, const CGeoPoint3d&, const CGeoPoint3d&) const { return 0.0; }
    // The two points at abscissa x where the plane meets the (unrotated)
    // ellipsoid, written to pts[0] and pts[1]; false when there are none.
    bool intersectWithPlane(const CGeoPlane& plane, double x, CGeoPoint3d* const pts) const;
    // The section by the plane Y = y strictly between the poles, as an ellipse
    // (normal +Y, radii along X and Z); the rotation is not applied. False,
    // arc untouched, at or beyond a pole.
    bool intersectWithPlane(double y, CGeoEllipArc3d& arc) const;
    // Area of the patch spanned by three surface points, estimated from the
    // spherical excess of their directions from the centre on the sphere of
    // the same volume and from their flat triangle; 0 for collinear points or
    // a point off the surface.
    double area(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const;

    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);
};

// Record: centre x, y, z, radius.
class STRANDEL_API CGeoSphere : public CGeoQuadricSurfacEnt {
    VASK_DECLARE_DYNCREATE(CGeoSphere)
public:
    CGeoSphere();
    CGeoSphere(double radius, const CGeoPoint3d& center);
    CGeoSphere(const CGeoSphere&) = default;
    CGeoSphere& operator=(const CGeoSphere&) = default;

    CGeoPoint3d center() const { return m_origin; }
    double radius() const { return m_radius; }
    CGeoSphere& setCenter(const CGeoPoint3d& c);
    CGeoSphere& setRadius(double r);
    CGeoSphere& set(double radius, const CGeoPoint3d& center);

    double area() const;
    // Zone of height h.
    double area(double h) const;
    double volume() const;
    // Cap of height h.
    double volume(double h) const;
    // The two points at abscissa x where the plane meets the sphere; false
    // when there are none.
    bool intersectWithPlane(const CGeoPlane& plane, double x, CGeoPoint3d& p1,
                            CGeoPoint3d& p2) const;
    // The spherical triangle spanned by three surface points (L'Huilier's
    // excess) and the sector of the ball under it; 0 for collinear points or
    // a point off the surface.
    double area(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const;
    double volume(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const;

    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);
};

} // namespace Vask
