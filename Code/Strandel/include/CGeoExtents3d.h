// Axis-aligned 3D bounding box.
#pragma once

#include "CGeoExtents2d.h"
#include "CGeoPoint3d.h"

#include <vector>

namespace Vask {

class CGeoMatrix3d;

class STRANDEL_API CGeoExtents3d {
public:
    // The empty box: minima +DBL_MAX, maxima -DBL_MAX.
    CGeoExtents3d();
    CGeoExtents3d(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
    CGeoExtents3d(const CGeoPoint3d& minPt, const CGeoPoint3d& maxPt);
    CGeoExtents3d(const CGeoExtents3d&) = default;
    CGeoExtents3d& operator=(const CGeoExtents3d&) = default;

    CGeoExtents3d& reset();
    CGeoExtents3d& set(double minX, double minY, double minZ, double maxX, double maxY,
                       double maxZ);
    CGeoExtents3d& set(const CGeoPoint3d& minPt, const CGeoPoint3d& maxPt);
    // 0..2 minimum x, y, z; 3..5 maximum x, y, z; other i: no change.
    CGeoExtents3d& set(int i, double v);
    CGeoExtents3d& setMinPoint(const CGeoPoint3d& p)
    {
        m_min = p;
        return *this;
    }
    CGeoExtents3d& setMaxPoint(const CGeoPoint3d& p)
    {
        m_max = p;
        return *this;
    }
    const CGeoPoint3d& minPoint() const { return m_min; }
    const CGeoPoint3d& maxPoint() const { return m_max; }
    void get(CGeoPoint3d& minPt, CGeoPoint3d& maxPt) const
    {
        minPt = m_min;
        maxPt = m_max;
    }
    // Eight corners: the four of the bottom (minZ) counter-clockwise from the
    // minimum, then the same four at maxZ.
    void get(std::vector<CGeoPoint3d>& corners) const;
    CGeoPoint3d centrePoint() const;
    // True when no minimum lies above its maximum (flat boxes included);
    // false for the empty box and for boxes with a maximum below a minimum.
    bool isValid() const;

    CGeoExtents3d& addPoint(const CGeoPoint3d& p);
    CGeoExtents3d& addExt(const CGeoExtents3d& box);
    CGeoExtents3d& expandBy(const CGeoVector3d& v);
    CGeoExtents3d& expandBy(double dx, double dy, double dz);
    // Eight children: the upper layer then the lower layer, each lower-left,
    // upper-left, upper-right, lower-right.
    void split(CGeoExtents3d out[8], double r) const;
    CGeoExtents3d& average(const CGeoExtents3d& other);
    CGeoExtents3d& average2D(const CGeoExtents3d& other);
    // The box enclosing the eight transformed corners (an empty box stays empty).
    CGeoExtents3d& transformBy(const CGeoMatrix3d& m);

    // Strictly more than the point tolerance of gTol inside every side.
    bool isInside(const CGeoPoint3d& p) const;
    bool isOutside(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // -1 inside, 0 on the boundary, 1 outside.
    int intersectWith(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    bool isInclusion(const CGeoExtents3d& other) const;
    bool isInclusionBy(const CGeoExtents3d& other) const;
    bool isSeparation(const CGeoExtents3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isContact(const CGeoExtents3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool intersectWith(const CGeoExtents3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    int intersectWith(const CGeoExtents3d& other, bool touching,
                      const CGeoTol& tol = CGeoContext::gTol) const;
    bool isEqualTo(const CGeoExtents3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool operator==(const CGeoExtents3d& other) const
    {
        return isEqualTo(other, CGeoContext::gTol);
    }
    bool operator!=(const CGeoExtents3d& other) const
    {
        return !isEqualTo(other, CGeoContext::gTol);
    }

private:
    CGeoPoint3d m_min;
    CGeoPoint3d m_max;
};

} // namespace Vask
