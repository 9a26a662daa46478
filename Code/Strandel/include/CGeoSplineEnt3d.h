// Base of every 3D curve given by an ordered list of control points. The
// operations treat the points as the vertices of a polyline.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoPoint3d.h"
#include "CGeoSegment3d.h"
#include "CGeoVector3d.h"

#include <cstdint>
#include <vector>

namespace Vask {

class CGeoPolyline3d;
class CGeoPlane;
class CGeoLine3d;

// A curve is closed when its first and last control points are equal within
// the global tolerance (an empty or one-point curve counts as closed).
// Closing appends a copy of the first point; segment k joins points k, k + 1.
class STRANDEL_API CGeoSplineEnt3d : public CGeoCurve3d {
public:
    ~CGeoSplineEnt3d() override = default;

    CGeoSplineEnt3d& operator=(const CGeoSplineEnt3d& other);

    // Editing and access.
    void clear();
    bool empty() const { return m_controlPoints.empty(); }
    uint64_t numControlPoints() const { return m_controlPoints.size(); }
    std::vector<CGeoPoint3d> controlPoints() const { return m_controlPoints; }
    void setControlPoints(const std::vector<CGeoPoint3d>& points);
    // (0, 0, 0) when i is not below the count.
    CGeoPoint3d controlPointAt(uint64_t i) const;
    // Indexed access; an index outside the list throws std::out_of_range.
    CGeoPoint3d operator[](unsigned int i) const;
    CGeoPoint3d& operator[](unsigned int i);
    CGeoSplineEnt3d& setControlPointAt(uint64_t i, const CGeoPoint3d& p);
    void appendControlPoint(const CGeoPoint3d& p);
    void appendControlPoints(const std::vector<CGeoPoint3d>& points);
    // Inserts before point i (i = count appends); a larger i throws
    // std::out_of_range.
    CGeoSplineEnt3d& insertControlPointAt(uint64_t i, const CGeoPoint3d& p);
    bool removeControlPointAt(uint64_t i);
    void replace(const CGeoPoint3d& from, const CGeoPoint3d& to,
                 const CGeoTol& tol = CGeoContext::gTol);
    void reverse();
    // Index of the first control point equal to p (global tolerance), or -1.
    int indexAt(const CGeoPoint3d& p) const;
    CGeoPoint3d startPoint() const;
    CGeoPoint3d endPoint() const;

    // Closing and transforms.
    bool isClosed() const;
    void setClosed(bool closed);
    CGeoSplineEnt3d& transformBy(const CGeoVector3d& v);
    CGeoSplineEnt3d& transformBy(const CGeoMatrix3d& m);

    // Measures and queries.
    double length() const;
    double length(int i) const;
    double length(int i, int j) const;
    // Length along the curve from the first point to p; -1 when p is not on it.
    double length(const CGeoPoint3d& p, const CGeoTol& tol) const;
    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Vector of the segment that starts at point i (the last point reports
    // the last segment); not normalised.
    CGeoVector3d direction(int i) const;
    // At a control point its segment vector; inside a segment the unit direction.
    CGeoVector3d direction(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Cross product of the two segments at vertex i (the end vertices report
    // their neighbours); throws std::out_of_range for an index off the list.
    CGeoVector3d normal(int i) const;
    // Angle between the legs at vertex i in [0, pi]; pi where the curve goes
    // straight on. Throws std::out_of_range for an index off the list.
    double angle(int i) const;
    CGeoExtents3d extents() const;

    // Predicates on the point list.
    bool isValid() const;
    bool isConllinear(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCoincidencePnt(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isEqualTo(const CGeoSplineEnt3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool evalValue(const CGeoPoint3d& p, double& value);
    bool isSelfIntersection() const;

    // Cleaning and explosion.
    // Removes repeated consecutive points in place (the first of a run stays).
    void normalize();
    // The control points without those lying on the line through their
    // neighbours, closed again when this curve is closed.
    std::vector<CGeoPoint3d> mergeConllinearPoints(const CGeoTol& tol = CGeoContext::gTol) const;
    // The control points without repeated consecutive points (the last of a
    // run stays), closed again when this curve is closed.
    std::vector<CGeoPoint3d> mergeCoincidencePoints(const CGeoTol& tol = CGeoContext::gTol) const;
    // The same two cleanings as new polylines (CGeoPolyline3d.h); the curve
    // is not changed.
    CGeoPolyline3d mergeConllinear(const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoPolyline3d mergeCoincidencePnt(const CGeoTol& tol = CGeoContext::gTol) const;
    // In place: drops each point whose plan position equals its successor's
    // (cyclically); a closed curve is closed again.
    void mergeCoincidencePnt2D(const CGeoTol& tol = CGeoContext::gTol);
    std::vector<CGeoLineSeg3d> explode() const;

    // Planarity, linearity and plan area.
    // All control points (at least four) lie in one plane, written to
    // `plane` with the normal about which the ring turns counter-clockwise.
    bool isPlanar(CGeoPlane& plane, const CGeoTol& tol = CGeoContext::gTol) const;
    // The plane through the first point normal to the sum of the corner normals.
    CGeoPlane weightPlanar(const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCoplanarTo(const CGeoLinearEnt3d& line, CGeoPlane& plane,
                      const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCoplanarTo(const CGeoSplineEnt3d& other, CGeoPlane& plane,
                      const CGeoTol& tol = CGeoContext::gTol) const;
    // All segments parallel; `line` receives the first and last point.
    bool isLinear(CGeoLine3d& line, const CGeoTol& tol = CGeoContext::gTol) const;
    // Signed plan area of the ring of a planar curve (0 when not planar).
    double area() const;
    double area(int i, int j) const;

    // Point queries, intersections and overlaps.
    // Least distance from p to a segment; the largest double below two points.
    double distanceTo(const CGeoPoint3d& p) const;
    // The control point nearest to p (the earlier one on a near tie).
    CGeoPoint3d closestPointTo(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // The point nearest to q in plan with its height interpolated.
    CGeoPoint3d closestFitPointTo(const CGeoPoint2d& q) const;
    CGeoPoint3d closestFitPointTo(const CGeoPoint2d& q, int& i1, int& i2) const;
    // (q.x, q.y, z) with z interpolated on the segment holding q in plan.
    CGeoPoint3d getPoint3d(const CGeoPoint2d& q, const CGeoTol& tol = CGeoContext::gTol) const;
    bool intersectWith(const CGeoLineSeg3d& s, std::vector<CGeoPoint3d>& points,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    bool intersectWith(const CGeoSplineEnt3d& other, std::vector<CGeoPoint3d>& points,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOverlap(const CGeoSplineEnt3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    bool overlap(const CGeoPolyline3d& other, std::vector<CGeoPolyline3d>& pieces,
                 const CGeoTol& tol = CGeoContext::gTol) const;
    bool isSimilarTo(const CGeoSplineEnt3d& other, const CGeoTol& tol = CGeoContext::gTol) const;

    // Thinning and resampling; the curve itself is not changed.
    CGeoPolyline3d sparse(double spacing, bool mode);
    // A copy of the curve (the other arguments take no part).
    CGeoPolyline3d sparse(const std::vector<CGeoPoint3d>& fixedPoints, double spacing, bool a,
                          bool b);
    // Douglas-Peucker with the point tolerance of tol.
    CGeoPolyline3d sparse(const CGeoTol& tol);
    CGeoPolyline3d dense(double step, bool flag);
    bool average(CGeoPolyline3d& out, double step, bool flag, double minSpacing,
                 bool thinFirst) const;

protected:
    CGeoSplineEnt3d() = default;
    CGeoSplineEnt3d(const CGeoSplineEnt3d& other)
        : CGeoCurve3d(),
          m_controlPoints(other.m_controlPoints)
    {
    }

    // The closing rule applied to a plain point list.
    static void closeList(std::vector<CGeoPoint3d>& points, bool closed);

    std::vector<CGeoPoint3d> m_controlPoints;
};

} // namespace Vask
