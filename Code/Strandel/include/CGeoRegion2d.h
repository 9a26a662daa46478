// Polygonal region in the plane given by one outline (closing implicitly from
// the last point back to the first), with a quadtree for fast look-ups.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "GeoUbiety.h"
#include "CGeoPoint2d.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vask {

class CGeoPolyline2d;

class STRANDEL_API CGeoRegion2d : public CGeoCurve2d {
public:
    CGeoRegion2d();
    explicit CGeoRegion2d(const std::vector<CGeoPoint2d>& outline);
    // The polyline's vertex list (its closed flag plays no part).
    explicit CGeoRegion2d(const CGeoPolyline2d& outline);
    CGeoRegion2d(const CGeoRegion2d& other);
    CGeoRegion2d& operator=(const CGeoRegion2d& other);
    ~CGeoRegion2d() override;

    // Outline = copy of the points; the quadtree is rebuilt.
    CGeoRegion2d& set(const std::vector<CGeoPoint2d>& outline);
    CGeoRegion2d& set(const CGeoPolyline2d& outline);
    const std::vector<CGeoPoint2d>& outline() const { return m_outline; }

    // At least three outline points.
    bool isValid() const;
    // Signed area, positive for an anticlockwise outline; 0 below three points.
    double area() const;
    // Area centroid; (0, 0) below three points.
    CGeoPoint2d focus() const;
    // Crossing rule with half-open edges, no tolerance.
    bool isInside(const CGeoPoint2d& p) const;
    bool isOnVertex(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // On an outline segment, the closing one included.
    bool isOnSeg(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // GEO_UBIETY_ON_VERTEX, GEO_UBIETY_ON_SEGMENT, GEO_UBIETY_INSIDE or
    // GEO_UBIETY_OUTSIDE (also below three points).
    _Geo_Ubiety_Enum ubietyAbout(const CGeoPoint2d& p,
                                 const CGeoTol& tol = CGeoContext::gTol) const;
    // Every outline point of r is strictly inside this region (an empty r
    // is included); false below three points of this outline.
    bool isInclusion(const CGeoRegion2d& r, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isInclusionBy(const CGeoRegion2d& r, const CGeoTol& tol = CGeoContext::gTol) const;

    // Quadtree look-ups: the point lies in the outline's box and inside
    // (respectively outside) the region. Cells without an outline segment
    // answer from the tree; cells on the outline at the deepest level answer
    // with the crossing rule of isInside. Points outside the box, regions
    // without a tree and outlines of fewer than three points answer false.
    bool isInsideByQuadTree(const CGeoPoint2d& p) const;
    bool isOutside(const CGeoPoint2d& p) const;
    // Whether the point falls in a tree cell that no outline segment comes
    // near (then every point of the cell is farther than the global point
    // tolerance from the outline); `inside` tells the cell's side.
    bool isInUniformQuadCell(const CGeoPoint2d& p, bool& inside) const;

    struct QuadNode;

private:
    void initQuadTree();
    void initBands(double minY, double maxY);
    const QuadNode* leafAt(const CGeoPoint2d& p) const;
    // isInside over the segments filed under the point's horizontal band.
    bool insideByBands(const CGeoPoint2d& p) const;

    std::vector<CGeoPoint2d> m_outline;
    std::unique_ptr<QuadNode> m_quadRoot;
    // Outline segments by horizontal band of the outline's box (compressed
    // lists: band k holds m_bandSegments[m_bandStart[k] .. m_bandStart[k+1])).
    double m_bandMinY = 0.0;
    double m_bandHeight = 0.0;
    std::vector<uint32_t> m_bandStart;
    std::vector<uint32_t> m_bandSegments;
};

} // namespace Vask
