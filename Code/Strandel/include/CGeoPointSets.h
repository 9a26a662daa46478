// Point sets: a list of 3D points kept sorted in one fixed order so that
// proximity questions are answered by binary search over a slab of the list.
#pragma once

#include "StrandelExport.h"
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoPoint3d.h"

#include <cstdint>
#include <vector>

namespace Vask {

class CGeoPolyline3d;

class STRANDEL_API CGeoPointSetsBase {
public:
    using LessThan = bool (*)(const CGeoPoint3d&, const CGeoPoint3d&);

    virtual ~CGeoPointSetsBase();
    CGeoPointSetsBase(const CGeoPointSetsBase&) = delete;
    CGeoPointSetsBase& operator=(const CGeoPointSetsBase&) = delete;

    // A copy sorted by the set's order (duplicates kept); the box becomes
    // the points' bounding box.
    void setPoints(const std::vector<CGeoPoint3d>& points);
    void getPoints(std::vector<CGeoPoint3d>& out) const;
    const std::vector<CGeoPoint3d>& points() const { return m_points; }
    uint64_t size() const { return m_pointCount; }

    // Removes every point within d of a point before it in the set's order
    // (of a chain of near points only the first survives). The box stays.
    void uniquePoint(double d);
    // Removes points closer than tol's point tolerance to a point kept
    // before them, through the algorithm adapter; the points stay as they
    // were when the adapter is missing or fails. The box stays.
    void uniquePoint(const CGeoTol& tol);
    // Inserts p in order unless a point within d is present; the box grows
    // only when p was inserted.
    void appendPoint(const CGeoPoint3d& p, double d);
    // appendPoint for each point; the box grows by every given point.
    void appendPoints(const std::vector<CGeoPoint3d>& points, double d);

    // Closed convex hull in plan: method 0 monotone chain, 2 Melkman, any
    // other value the Graham scan. On failure the polyline stays empty.
    bool convexHull(CGeoPolyline3d& hull, unsigned int method);
    // Outer border of the points' triangulation by the mesh engine, closed.
    bool boundary(CGeoPolyline3d& boundary);

    CGeoExtents3d extents() const { return m_extents; }
    // Moves the points by minus the centre of the box and answers the
    // translation that carries results back. The box keeps describing the
    // points before the move.
    CGeoMatrix3d transformToCenter();

protected:
    explicit CGeoPointSetsBase(LessThan lessThan);
    // The first point within d of (x, y, z) in the set's measure, or -1.
    int64_t findNear(const CGeoPoint3d& q, double d) const;
    // Smallest distance between two points under the given measure.
    double closestPair(bool planOnly) const;

private:
    virtual double CalcDist2(const CGeoPoint3d& a, const CGeoPoint3d& b) const = 0;
    bool within(double dist2, double d) const;

    LessThan m_lessThan;
    std::vector<CGeoPoint3d> m_points;
    uint64_t m_pointCount = 0;
    CGeoExtents3d m_extents;
};

// Plan measure, ordered by x, then y (z ignored).
class STRANDEL_API CGeoPointSets2d : public CGeoPointSetsBase {
public:
    CGeoPointSets2d();
    ~CGeoPointSets2d() override;
    // A point within d of (x, y) in plan: true with its z written out.
    bool IsExistPt2D(double x, double y, double& z, double d) const;

private:
    double CalcDist2(const CGeoPoint3d& a, const CGeoPoint3d& b) const override;
};

// Space measure, ordered by x, then y, then z.
class STRANDEL_API CGeoPointSets3d : public CGeoPointSetsBase {
public:
    CGeoPointSets3d();
    explicit CGeoPointSets3d(const std::vector<CGeoPoint3d>& points);
    ~CGeoPointSets3d() override;
    // A point within d of (x, y, 0) in space: true with its z written out.
    bool IsExistPt3D(double x, double y, double& z, double d) const;
    // Smallest distance between two points, in space and in plan; +DBL_MAX
    // below two points.
    double getMindistance() const;
    double getMindistanceByXOY() const;

private:
    double CalcDist2(const CGeoPoint3d& a, const CGeoPoint3d& b) const override;
};

} // namespace Vask
