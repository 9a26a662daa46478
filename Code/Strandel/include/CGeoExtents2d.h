// Axis-aligned 2D bounding box.
#pragma once

#include "CGeoPoint2d.h"

namespace Vask {

// Relation codes of a box against a box.
enum : int {
    GEO_EXTENTS_CROSSING = -1,
    GEO_EXTENTS_APART = 0,
    GEO_EXTENTS_OVERLAP = 1,
    GEO_EXTENTS_CONTAINS = 2,
    GEO_EXTENTS_CONTAINED = 3,
};

class STRANDEL_API CGeoExtents2d {
public:
    // The empty box: minima +DBL_MAX, maxima -DBL_MAX.
    CGeoExtents2d();
    CGeoExtents2d(double minX, double minY, double maxX, double maxY);
    CGeoExtents2d(CGeoPoint2d minPt, CGeoPoint2d maxPt);
    CGeoExtents2d(const CGeoExtents2d&) = default;
    CGeoExtents2d& operator=(const CGeoExtents2d&) = default;

    CGeoExtents2d& reset();
    CGeoExtents2d& set(double minX, double minY, double maxX, double maxY);
    CGeoExtents2d& set(const CGeoPoint2d& minPt, const CGeoPoint2d& maxPt);
    const CGeoPoint2d& minPoint() const { return m_min; }
    const CGeoPoint2d& maxPoint() const { return m_max; }
    void get(CGeoPoint2d& minPt, CGeoPoint2d& maxPt) const
    {
        minPt = m_min;
        maxPt = m_max;
    }

    CGeoExtents2d& addPoint(const CGeoPoint2d& p);
    CGeoExtents2d& addExt(const CGeoExtents2d& box);
    CGeoExtents2d& expandBy(const CGeoVector2d& v);
    CGeoExtents2d& expandBy(double dx, double dy);
    // Four children: lower-left, upper-left, upper-right, lower-right; the
    // half-sizes are enlarged by the overlap ratio r.
    void split(CGeoExtents2d out[4], double r) const;

    bool isInside(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOutside(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOn(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // -1 inside, 0 on the boundary, 1 outside.
    int intersectWith(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    bool isInclusion(const CGeoExtents2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isInclusionBy(const CGeoExtents2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isSeparation(const CGeoExtents2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isContact(const CGeoExtents2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool intersectWith(const CGeoExtents2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // 2 contains, 3 contained, 0 apart (or touching when `touching` is false),
    // 1 overlapping (or touching), -1 crossing.
    int intersectWith(const CGeoExtents2d& other, bool touching,
                      const CGeoTol& tol = CGeoContext::gTol) const;
    bool isEqualTo(const CGeoExtents2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool operator==(const CGeoExtents2d& other) const
    {
        return isEqualTo(other, CGeoContext::gTol);
    }
    bool operator!=(const CGeoExtents2d& other) const
    {
        return !isEqualTo(other, CGeoContext::gTol);
    }

private:
    CGeoPoint2d m_min;
    CGeoPoint2d m_max;
};

} // namespace Vask
