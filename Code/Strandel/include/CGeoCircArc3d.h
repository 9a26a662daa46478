// Whole circles: CGeoCircArc3d (centre, normal, radius) and its plan value
// CGeoCircArc2d. The centre is the entity's origin.
#pragma once

#include "StrandelExport.h"
#include "CGeoLine3d.h"
#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"
#include "GeoEntity.h"
#include "vyplat/CString.h"

#include <vector>

namespace Vask {

class CGeoPolyline3d;
class CGeoPlane;
class CGeoPlanarEnt;
class CGeoLineSeg3d;

class STRANDEL_API CGeoCircArc3d : public CGeoCurve3d {
public:
    CGeoCircArc3d() = default;
    CGeoCircArc3d(const CGeoPoint3d& centre, const CGeoVector3d& normal, double radius);
    CGeoCircArc3d(const CGeoCircArc3d& other);
    CGeoCircArc3d& operator=(const CGeoCircArc3d& other);
    ~CGeoCircArc3d() override = default;

    CGeoPoint3d center() const { return m_origin; }
    CGeoVector3d normal() const { return m_normal; }
    double radius() const { return m_radius; }
    CGeoCircArc3d& setCenter(const CGeoPoint3d& c);
    CGeoCircArc3d& setNormal(const CGeoVector3d& n);
    CGeoCircArc3d& setRadius(double r);
    CGeoCircArc3d& set(const CGeoPoint3d& centre, const CGeoVector3d& normal, double radius);

    // Radius and normal at least the point tolerance of gTol.
    bool isValid() const;
    // p lies in the circle's plane (the radius is not looked at).
    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Signed distance from the circle's plane, positive on the normal's side.
    double distanceTo(const CGeoPoint3d& p) const;

    // A closed polyline of n points on the circle, counter-clockwise seen
    // from the side the normal points to. Empty for a degenerate normal and
    // for n <= 0.
    CGeoPolyline3d convert(int n) const;
    // The same, starting at the plan angle between (centre - first point of
    // ref) and the x axis.
    CGeoPolyline3d convert(int n, const CGeoPolyline3d& ref) const;

    // Crossing the plane: appends the crossing point when it lies on e and
    // inside the disc. Parallel to the plane: `points` is emptied and gets the
    // meeting points of e's carrier with the circle (a segment keeps only
    // those inside it).
    bool intersectWith(const CGeoLinearEnt3d& e, std::vector<CGeoPoint3d>& points,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    // Always false; the segment is not changed.
    bool intersectWith(const CGeoPlanarEnt& plane, CGeoLineSeg3d& seg) const;
    // Always false; the polyline is not changed.
    bool intersectWith(const std::vector<CGeoPlane>& planes, CGeoPolyline3d& polyline) const;

    // Text record: one line "cx,cy,cz,nx,ny,nz,r" with 15 decimals. exportFile
    // creates missing folders and replaces the file only when the whole line
    // was written. fromFile takes the last line of exactly seven finite
    // numbers; false (circle unchanged) when the file cannot be read or holds
    // no such line.
    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);

private:
    CGeoVector3d m_normal;
    double m_radius = 0.0;
};

class STRANDEL_API CGeoCircArc2d : public CGeoCurve2d {
public:
    CGeoCircArc2d() = default;
    CGeoCircArc2d(const CGeoPoint2d& centre, double radius);
    explicit CGeoCircArc2d(const CGeoCircArc3d& circle);
    CGeoCircArc2d(const CGeoCircArc2d& other);
    CGeoCircArc2d& operator=(const CGeoCircArc2d& other);
    ~CGeoCircArc2d() override = default;

    CGeoPoint2d center() const { return m_origin; }
    double radius() const { return m_radius; }
    CGeoCircArc2d& setCenter(const CGeoPoint2d& c);
    CGeoCircArc2d& setRadius(double r);
    CGeoCircArc2d& set(const CGeoPoint2d& centre, double radius);

private:
    double m_radius = 0.0;
};

} // namespace Vask
