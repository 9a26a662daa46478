// Base of every 2D curve given by an ordered list of control points, the
// plan counterpart of CGeoSplineEnt3d. The operations treat the points as the
// vertices of a polyline: segment k joins points k and k + 1.
#pragma once

#include "StrandelExport.h"
#include "CGeoExtents2d.h"
#include "CGeoLine2d.h"
#include "CGeoMatrix3d.h"
#include "CGeoPoint2d.h"
#include "CGeoVector2d.h"
#include "GeoEntity.h"

#include <cstdint>
#include <vector>

namespace Vask {

class CGeoPolyline2d;

// A curve is closed when its first and last control points are equal within
// the global tolerance (an empty or one-point curve counts as closed).
// Closing appends a copy of the first point.
class STRANDEL_API CGeoSplineEnt2d : public CGeoCurve2d {
public:
    ~CGeoSplineEnt2d() override = default;

    CGeoSplineEnt2d& operator=(const CGeoSplineEnt2d& other);

    // Editing and access.
    void clear() { m_controlPoints.clear(); }
    // Does nothing.
    void reset() {}
    uint64_t numControlPoints() const { return m_controlPoints.size(); }
    std::vector<CGeoPoint2d> controlPoints() const { return m_controlPoints; }
    void setControlPoints(const std::vector<CGeoPoint2d>& points);
    // (0, 0) for an index outside the list.
    CGeoPoint2d controlPointAt(int i) const;
    CGeoSplineEnt2d& setControlPointAt(int i, const CGeoPoint2d& p);
    void appendControlPoint(const CGeoPoint2d& p);
    // Inserts before point i (i = count appends); an index outside
    // 0 .. count changes nothing.
    CGeoSplineEnt2d& insertControlPointAt(int i, const CGeoPoint2d& p);
    bool removeControlPointAt(int i);
    void reverse();
    // The first i with p == point i (global tolerance), else -1.
    int indexAt(const CGeoPoint2d& p) const;
    CGeoPoint2d startPoint() const;
    CGeoPoint2d endPoint() const;

    // Closing and transforms.
    bool isClosed() const;
    // Nothing happens below three points; closing appends a copy of the
    // first point, opening removes a repeated last point.
    void setClosed(bool closed);
    CGeoSplineEnt2d& transformBy(const CGeoVector2d& v);
    // Each point (x, y, 0) through m; z is dropped.
    CGeoSplineEnt2d& transformBy(const CGeoMatrix3d& m);

    // Measures.
    double length() const;
    double length(int i) const;
    // From point i to point j; 0 when either is outside the list.
    double length(int i, int j) const;
    // Along the curve from the first point to p; -1 when p is not on it.
    double length(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOn(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Both end points of s lie on the curve (the middle of s is not tested).
    bool isOn(const CGeoLineSeg2d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    // Signed area of the ring p_i .. p_(j-1), positive counter-clockwise; 0
    // for indexes outside the list and for j = 0.
    double area() const;
    double area(int i, int j) const;
    // p_(i+1) - p_i (the last point reports the last segment); zero outside.
    CGeoVector2d direction(int i) const;
    CGeoVector2d direction(const CGeoPoint2d& p) const;
    // Unit normal at vertex i: into the corner at a corner of the curve, the
    // left-hand normal of the segment at an end or a straight vertex.
    CGeoVector2d normal(int i) const;
    // The normal at a point of the curve; false (v zero) off the curve.
    bool normal(CGeoVector2d& v, const CGeoPoint2d& p,
                const CGeoTol& tol = CGeoContext::gTol) const;
    // Angle between the legs at vertex i (pi where the curve goes straight
    // on); an index off the list throws std::out_of_range.
    double angle(int i) const;
    CGeoExtents2d extents() const;

    // Predicates.
    // At least two points, no two (ring) points coincide, no self-crossing.
    bool isValid() const;
    // Two segments cross, or one meets another beyond the shared joints.
    bool isSelfIntersection() const;
    // Two segments run along each other.
    bool isSelfOverlap() const;
    // The points step evenly along a line; `line` gets the first and last.
    bool isLinear(CGeoLine2d& line, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isConllinear(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCoincidencePnt(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isEqualTo(const CGeoSplineEnt2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // Curves given by points have no value field: always false.
    bool evalValue(const CGeoPoint2d& p, double& value);

    // Cleaning.
    // Removes repeated consecutive points in place (the first of a run
    // stays); the order of the curve and its closure are kept.
    void normalize();
    CGeoPolyline2d mergeConllinear(const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoPolyline2d mergeCoincidencePnt(const CGeoTol& tol = CGeoContext::gTol) const;

    // Point queries and intersections.
    // The least distance from p to a segment; the largest double below two
    // points.
    double distanceTo(const CGeoPoint2d& p) const;
    // The control point nearest to p (the earlier one on a near tie).
    CGeoPoint2d closestPointTo(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // The point of the curve nearest to q, (0, 0) below two points.
    CGeoPoint2d closestFitPointTo(const CGeoPoint2d& q) const;
    // The same with the indexes of the segment holding it (unchanged on failure).
    CGeoPoint2d closestFitPointTo(const CGeoPoint2d& q, int& i1, int& i2) const;
    // The nearest point F and its segment; a closed curve also walks the
    // segment from the last point back to the first.
    bool closestSegmentTo(const CGeoPoint2d& q, CGeoPoint2d& f, int& i1, int& i2) const;
    // Meeting points with a ray or a segment, sorted by x then y with near
    // duplicates merged; segments running along e give none.
    bool intersectWith(const CGeoLinearEnt2d& e, std::vector<CGeoPoint2d>& points,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    // The meeting point nearest to the ray's start.
    bool intersectWith(const CGeoRay2d& r, CGeoPoint2d& point,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    bool intersectWith(const CGeoSplineEnt2d& other, std::vector<CGeoPoint2d>& points,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    // Some segment runs along a segment of the other curve.
    bool isOverlap(const CGeoSplineEnt2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // The common pieces, joined into polylines.
    bool overlap(const CGeoPolyline2d& other, std::vector<CGeoPolyline2d>& pieces,
                 const CGeoTol& tol = CGeoContext::gTol) const;

    // Thinning and resampling; the curve itself is not changed.
    // By spacing, or by plan deviation when withFixed is set.
    CGeoPolyline2d sparse(double spacing, bool withFixed, const CGeoTol& tol = CGeoContext::gTol);
    // By plan deviation up to `spacing`, keeping the fixed points.
    CGeoPolyline2d sparse(const std::vector<CGeoPoint2d>& fixedPoints, double spacing, bool enable,
                          const CGeoTol& tol = CGeoContext::gTol);
    // Douglas-Peucker with the point tolerance of tol.
    CGeoPolyline2d sparse(const CGeoTol& tol);
    // Segments divided into pieces of about `step` after thinning at 0.01.
    CGeoPolyline2d dense(double step);
    // Segments divided into pieces of about `step`; with thinFirst, points
    // closer than minSpacing to the last kept one are dropped first.
    bool average(CGeoPolyline2d& out, double step, double minSpacing, bool thinFirst) const;

protected:
    CGeoSplineEnt2d() = default;
    CGeoSplineEnt2d(const CGeoSplineEnt2d& other)
        : CGeoCurve2d(),
          m_controlPoints(other.m_controlPoints)
    {
    }

    static void closeList(std::vector<CGeoPoint2d>& points, bool closed);

    std::vector<CGeoPoint2d> m_controlPoints;
};

} // namespace Vask
