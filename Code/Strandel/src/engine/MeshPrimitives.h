// Free geometric functions of the mesh engine: orders, distances,
// intersections and classifications of points, segments, planes and
// triangles, and the linking of loose segments into polylines.
#pragma once

#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <cmath>
#include <list>
#include <vector>

namespace Vask {
class CGeoLineSeg3d;
class CGeoPolyline3d;
} // namespace Vask

namespace QmdTriMesh {

struct MeshTriangle;
using Vask::CGeoPoint3d;
using Vask::CGeoVector3d;

// x compared with the equal-point tolerance, then y likewise, then z exactly.
// Not a strict weak order: only for explicit comparisons and for ordering
// the two ends of one segment, never as the key of an ordered container.
bool tolerantPointLess(const CGeoPoint3d& a, const CGeoPoint3d& b);
// The same order with the equal-point tolerance given.
inline bool tolerantPointLess(double ax, double ay, double az, double bx, double by, double bz,
                              double equalPoint)
{
    if (std::fabs(ax - bx) > equalPoint)
        return ax < bx;
    if (std::fabs(ay - by) > equalPoint)
        return ay < by;
    return az < bz;
}

// The code of a point against a triangle from the sides of its three edges
// (+1 inside, -1 outside, 0 on the edge): the first outside edge as 1..3,
// 0 inside, -1..-3 for the one edge it lies on; kSideCodeOpen when it lies on
// two or three edges (the caller decides).
constexpr int kSideCodeOpen = 99;
int triangleSideCode(const int side[3]);

// Whether the plan segments p1-p2 and q1-q2 cross at a point inside both
// (exact signs; touching or collinear segments do not cross). `tol` widens
// the box pre-test only.
bool segmentsCross2d(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& q1,
                     const CGeoPoint3d& q2, double tol);

double distancePointLine3d(const CGeoPoint3d& p, const CGeoPoint3d& a, const CGeoPoint3d& b);
double distancePointSegment3d(const CGeoPoint3d& p, const CGeoPoint3d& a, const CGeoPoint3d& b);
// -1 when the triangle has no plane.
double squaredDistancePointTriangle3d(const CGeoPoint3d& p, const CGeoPoint3d& a,
                                      const CGeoPoint3d& b, const CGeoPoint3d& c);
// R lies within the equal-point tolerance of the line through the two points
// of P, Q, R furthest apart (a distance, whatever the scale).
bool isCollinear3d(const CGeoPoint3d& p, const CGeoPoint3d& q, const CGeoPoint3d& r);

bool lessByX(const CGeoPoint3d& a, const CGeoPoint3d& b);
bool lessByY(const CGeoPoint3d& a, const CGeoPoint3d& b);
bool lessByZ(const CGeoPoint3d& a, const CGeoPoint3d& b);
// (a1, a2) < (b1, b2): by the second values when a1 and b1 are the same
// object, else by the first values.
bool pairValueLess(const std::pair<const double*, const double*>& a,
                   const std::pair<const double*, const double*>& b);
// Centroid order with the equal-point tolerance in x and y (explicit
// comparisons only, see tolerantPointLess).
bool triangleCentroidLessTol(const MeshTriangle* a, const MeshTriangle* b);

// 0 none, 1 point, 2 the segment lies in the plane. The same segment gives
// the same point whichever end comes first.
int intersectSegmentPlane(const CGeoPoint3d& p, const CGeoPoint3d& q, const CGeoPoint3d& o,
                          const CGeoVector3d& n, CGeoPoint3d& out, double tol);
// -1 degenerate triangle, 0 none (the plane crossing is still written), 1
// point, 2 the line lies in the plane.
int intersectLineTriangle3d(const CGeoPoint3d& p, const CGeoVector3d& d, const CGeoPoint3d& a,
                            const CGeoPoint3d& b, const CGeoPoint3d& c, CGeoPoint3d& out,
                            double tol);
// 0 none, 1 the triangle lies in the plane, 2 section e1-e2.
int sectionTriangleByPlane(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                           const CGeoPoint3d& o, const CGeoVector3d& n, CGeoPoint3d& e1,
                           CGeoPoint3d& e2, double tol);
// -2 in the plane, 1 on the positive side (touching allowed), -1 on the
// negative side, 0 across.
int classifyTriangleByPlane(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                            const CGeoPoint3d& o, const CGeoVector3d& n, double tol);
// -1 degenerate, 0 none, 1 coplanar, 2 segment e1-e2.
int intersectTriangles3d(const CGeoPoint3d& a1, const CGeoPoint3d& b1, const CGeoPoint3d& c1,
                         const CGeoPoint3d& a2, const CGeoPoint3d& b2, const CGeoPoint3d& c2,
                         CGeoPoint3d& e1, CGeoPoint3d& e2, double tol);
// The section of the triangle by the vertical wall over the plan segment s-t.
bool sectionTriangleByWall(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                           const CGeoPoint3d& s, const CGeoPoint3d& t, CGeoPoint3d& e1,
                           CGeoPoint3d& e2, double tol);
// Collinear segments: 0 none, 1 one common point e1, 2 common part e1-e2.
int overlapCollinearSegments3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                               const CGeoPoint3d& d, CGeoPoint3d& e1, CGeoPoint3d& e2);
// 0 none, 1 point e1, 2 overlap e1-e2.
int intersectSegments3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                        const CGeoPoint3d& d, CGeoPoint3d& e1, CGeoPoint3d& e2, double tol);
// Plan crossing of the segment p1-p2 with the infinite line p3-p4 (z along
// the segment): 0 none, 1 point, 2 collinear.
int intersectSegmentLine2dZ(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3,
                            const CGeoPoint3d& p4, CGeoPoint3d& out);
// -4/-5/-6 at A/B/C, 4 off the plane, 1/2/3 outside edge AB/BC/CA, 0 inside,
// -1/-2/-3 on edge AB/BC/CA.
int classifyPointTriangle3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c,
                            const CGeoPoint3d& p);
// Links the segments (consumed) into polylines appended to `out`; false for
// an empty list.
bool linkSegmentsToPolylines(std::list<Vask::CGeoLineSeg3d>& segments,
                             std::vector<Vask::CGeoPolyline3d>& out);

} // namespace QmdTriMesh
