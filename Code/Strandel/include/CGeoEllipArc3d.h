// CGeoEllipArc3d: a whole ellipse in a plane parallel to XZ, the first
// radius along X and the second along Z (the sections of an ellipsoid by
// planes Y = constant).
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"
#include "vyplat/CString.h"

#include <vector>

namespace Vask {

class CGeoLine3d;
class CGeoLineSeg3d;

// The centre is the entity's origin. The normal is stored and filed as
// given; no operation uses it.
class STRANDEL_API CGeoEllipArc3d : public CGeoCurve3d {
public:
    CGeoEllipArc3d() = default;
    CGeoEllipArc3d(const CGeoPoint3d& center, const CGeoVector3d& normal, double radius1,
                   double radius2);
    CGeoEllipArc3d(const CGeoEllipArc3d& other);
    CGeoEllipArc3d& operator=(const CGeoEllipArc3d& other);
    ~CGeoEllipArc3d() override = default;

    CGeoEllipArc3d& set(const CGeoPoint3d& center, const CGeoVector3d& normal, double radius1,
                        double radius2);
    CGeoPoint3d center() const { return m_origin; }
    CGeoVector3d normal() const { return m_normal; }
    void getParameter(double& radius1, double& radius2) const;

    // 1 when p lies inside or on the ellipse (its y exactly the centre's),
    // else 0.
    int isInEllip(const CGeoPoint3d& p) const;
    // Crossings of the line's projection onto the ellipse's plane, each with
    // the centre's y; `points` is emptied first. False for a line along Y.
    bool intersectWith(const CGeoLine3d& line, std::vector<CGeoPoint3d>& points) const;
    // The crossings of the segment's line that lie within the segment's
    // projection (its x range, or its z range for a segment along Z).
    bool intersectWith(const CGeoLineSeg3d& seg, std::vector<CGeoPoint3d>& points) const;

    // Text record: one line "cx,cy,cz,nx,ny,nz,r1,r2" with 15 decimals,
    // written beside the target and renamed over it when whole. fromFile takes
    // the last line of exactly eight finite numbers; false (ellipse unchanged)
    // when the file cannot be read or holds no such line.
    bool exportFile(const CString& path) const;
    bool fromFile(const CString& path);

private:
    double m_radius1 = 1.0;
    double m_radius2 = 1.0;
    CGeoVector3d m_normal{0.0, 0.0, 0.0};
};

} // namespace Vask
