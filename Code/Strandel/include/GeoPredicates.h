// Planar predicates on raw coordinates and the plane through three points.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint2d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <vector>

namespace Vask {

// Plan distance between (x1, y1) and (x2, y2).
STRANDEL_API double ge_get_dist(double x1, double y1, double x2, double y2);

// Direction from point 1 to point 2 in [0, 2 pi); pi/2 for equal points.
STRANDEL_API double directionAngle2d(double x1, double y1, double x2, double y2);

// Distance from P to the segment AB.
STRANDEL_API double distancePointSegment2d(double px, double py, double ax, double ay, double bx,
                                           double by);

// Where P lies against the circle through the three vertices, whatever their
// order: 1 inside, 0 on the circle, -1 outside or when the vertices are
// collinear. The decision is exact for the given coordinates.
STRANDEL_API int inCircle(double px, double py, double x1, double y1, double x2, double y2,
                          double x3, double y3);

// Signed area of the closed ring (xs[i], ys[i]), positive counter-clockwise.
STRANDEL_API double signedArea2d(int n, const double* xs, const double* ys);

// True when a, b, c turn counter-clockwise (collinear points give false).
// The decision is exact for the given coordinates.
STRANDEL_API bool isAntiClockwise(const CGeoPoint2d& a, const CGeoPoint2d& b, const CGeoPoint2d& c);

// 1 inside, 0 outside, -1 within tol of the boundary of the closed ring.
STRANDEL_API int isPointInPolygon2d(const std::vector<CGeoPoint2d>& ring, const CGeoPoint2d& p,
                                    double tol);

// Whether P lies on the segment AB within tol.
STRANDEL_API bool isPointOnSegmentBox2d(double px, double py, double ax, double ay, double bx,
                                        double by, double tol);

// Unit normal and constant d (normal . X + d = 0) of the plane through three
// points; 0 for a degenerate triangle.
STRANDEL_API int planeOfTriangleXYZ(const double* p0, const double* p1, const double* p2,
                                    CGeoVector3d& normal, double& d);
// Unit normal and origin (p0) of the plane through three points.
STRANDEL_API int planeOfTriangle(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                 const CGeoPoint3d& p2, CGeoVector3d& normal, CGeoPoint3d& origin);
// The same with the normal left unnormalised.
STRANDEL_API int planeOfTriangleRaw(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                    const CGeoPoint3d& p2, CGeoVector3d& normal,
                                    CGeoPoint3d& origin);

} // namespace Vask
