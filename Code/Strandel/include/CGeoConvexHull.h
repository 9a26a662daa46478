// Planar convex hulls of point lists: the hull class with its three scans and
// the free functions that outline a point cloud as a closed polyline.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"

#include <vector>

namespace Vask {

class CGeoPolyline3d;

// Convex hull in plan (x, y) of a stored point list; every point carries its
// z along. The stored list is sorted by y, then x, with one point per plan
// position (the first of a run of equal positions).
class STRANDEL_API CGeoConvexHull {
public:
    // The pivot of the most recent Graham scan, kept for callers that read
    // it. The scans themselves keep their pivot per call, so concurrent scans
    // do not disturb each other.
    static CGeoPoint3d mPntmin;

    CGeoConvexHull() = default;
    explicit CGeoConvexHull(const std::vector<CGeoPoint2d>& points);
    explicit CGeoConvexHull(const std::vector<CGeoPoint3d>& points);
    CGeoConvexHull(const CGeoConvexHull&) = default;
    CGeoConvexHull(CGeoConvexHull&&) noexcept = default;
    CGeoConvexHull& operator=(const CGeoConvexHull&) = default;
    CGeoConvexHull& operator=(CGeoConvexHull&&) noexcept = default;
    ~CGeoConvexHull() = default;

    CGeoConvexHull& set(const std::vector<CGeoPoint3d>& points);
    CGeoConvexHull& set(const std::vector<CGeoPoint2d>& points);
    const std::vector<CGeoPoint3d>& points() const { return m_points; }

    // Graham scan about the lowest point (smallest y, then x): the hull
    // counter-clockwise from that point, points lying on hull edges kept.
    // False (hull untouched) below two points. The turn tests are exact.
    bool GrahamScan(std::vector<CGeoPoint3d>& hull);
    // The same in 2D; true when the hull is not empty.
    bool GrahamScan(std::vector<CGeoPoint2d>& hull);
    // Monotone chain over the points merged within the global point
    // tolerance: counter-clockwise from the point smallest in x, collinear
    // points that go on in the same direction kept. False (hull untouched)
    // when fewer than two distinct plan positions remain; when all points lie
    // on one line the hull is that line's two end points.
    bool GrahamScanHori(std::vector<CGeoPoint3d>& hull);
    // Melkman's algorithm over the points in y order: counter-clockwise,
    // points on hull edges dropped. Below three points false with an empty
    // hull; when all points lie on one line the hull is its two end points.
    bool melkman(std::vector<CGeoPoint3d>& hull);

private:
    std::vector<CGeoPoint3d> m_points;
};

// Plan convex hull of a cloud as a closed polyline (counter-clockwise from
// the smallest point, first vertex repeated at the end). keepColinear keeps
// vertices that lie on a hull edge. Points on one line give the open
// polyline of the line's two end points (all of them with keepColinear).
// False (hull untouched) with fewer than two distinct plan positions.
STRANDEL_API bool convex(const std::vector<CGeoPoint3d>& points, bool keepColinear,
                         CGeoPolyline3d& hull);
// Through a 3D point set: mode 0 the monotone chain, 2 Melkman, any other
// value the Graham scan.
STRANDEL_API bool ConvexHull(const std::vector<CGeoPoint3d>& points, CGeoPolyline3d& hull,
                             unsigned int mode);
// The outer border of the cloud's triangulation (through the mesh engine).
STRANDEL_API bool boundaryLineOfPnts(const std::vector<CGeoPoint3d>& points,
                                     CGeoPolyline3d& boundary);
// The corners of the oriented bounding box of smallest volume, through the
// algorithm adapter (eight corners, in the adapter's order). False, corners
// untouched, when the adapter is missing or fails.
STRANDEL_API bool boundingBox(const std::vector<CGeoPoint3d>& points,
                              std::vector<CGeoPoint3d>& corners);

} // namespace Vask
