// Plan predicates of the mesh engine on raw coordinates: interval and box
// overlap, segment crossing and intersection, point on segment, point in
// polygon, angle at a vertex, closest point on a segment and polygon
// centroid. Only x and y are read unless a function says otherwise. They keep
// no state and may be called from any thread.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"

#include <vector>

namespace QmdTriMesh {

using Vask::CGeoPoint3d;

// The intervals [a, b] and [c, d] overlap by more than t; intervals that only
// touch do not overlap.
STRANDEL_API bool intervalsOverlapTol(double a, double b, double c, double d, double t);

// 1 when the boxes (xmin, ymin, xmax, ymax) overlap within t in x and in y.
STRANDEL_API int boxesOverlap2d(double xmin1, double ymin1, double xmax1, double ymax1,
                                double xmin2, double ymin2, double xmax2, double ymax2, double t);

// P1P2 and Q1Q2 cross: each segment's ends lie on different sides of the
// other's line, an end exactly on the line counting as the negative side. The
// tolerance acts only in the box pre-test.
STRANDEL_API bool segmentsCross2d(double p1x, double p1y, double p2x, double p2y, double q1x,
                                  double q1y, double q2x, double q2y, double t);

// P1P2 and Q1Q2 cross in their interiors; shared or touching ends do not.
STRANDEL_API bool segmentsCrossStrict2d(double p1x, double p1y, double p2x, double p2y, double q1x,
                                        double q1y, double q2x, double q2y, double t);

// 2 with (x, y) = the shared end when an end of P1P2 meets an end of Q1Q2
// within t; 1 with (x, y) = the crossing point; 0 when they do not meet or
// are parallel.
STRANDEL_API int intersectSegments2d(double p1x, double p1y, double p2x, double p2y, double q1x,
                                     double q1y, double q2x, double q2y, double& x, double& y,
                                     double t);

// 1 at S, 2 at E (within t), 3 on the segment between (orientation within
// t), 0 elsewhere.
STRANDEL_API int classifyPointOnSegment2d(double px, double py, double sx, double sy, double ex,
                                          double ey, double t);

// P lies on the segment SE within t.
STRANDEL_API bool isPointOnSegment2d(double px, double py, double sx, double sy, double ex,
                                     double ey, double t);

// In 3D: 1 on the segment between its ends (within t of the foot), 0 at an
// end, -1 off it.
STRANDEL_API int classifyPointOnSegment3d(const CGeoPoint3d& p, const CGeoPoint3d& s,
                                          const CGeoPoint3d& e, double t);

// 1 inside, 0 outside, -1 on the boundary of the closed ring (the last point
// joined to the first); 0 below three points.
STRANDEL_API int pointInPolygon2d(const std::vector<CGeoPoint3d>& ring, double px, double py,
                                  double t);

// Counter-clockwise angle in [0, 2 pi) from V->B to V->A.
STRANDEL_API double angleAtVertex2d(double ax, double ay, double vx, double vy, double bx,
                                    double by);

// Plan distance from P to the segment SE; (x, y) the closest point.
STRANDEL_API double closestPointOnSegment2d(double sx, double sy, double ex, double ey, double px,
                                            double py, double& x, double& y);

// Area centroid of the closed ring in plan (z 0). False below three points
// and for a ring without area (out untouched).
STRANDEL_API bool polygonCentroid2d(const std::vector<CGeoPoint3d>& ring, CGeoPoint3d& out);

} // namespace QmdTriMesh
