// The engine's triangulator: discrete points, a boundary polygon, hole
// polygons and constraint polylines become a constrained Delaunay
// triangulation in plan (z rides along), left in a mesh store the caller
// owns. Triangles are counter-clockwise in plan. Without a boundary the
// result covers the convex hull of the points.
#pragma once

#include "CGeoPoint3d.h"
#include "CGeoPolyline3d.h"
#include "CQnMeshData.h"
#include "LargeArray.h"

#include <array>
#include <cstdint>
#include <vector>

namespace QmdTriMesh {

class DelaunayCore;
using Vask::CGeoPoint3d;

struct IndexedPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t index = -1;
};

struct ConstraintEdge {
    MeshVertex* start = nullptr;
    MeshVertex* end = nullptr;
};

// What a run could not honour; empty after a clean run.
struct DelaunayReport {
    // Vertices that could not be placed (another vertex stands at the same
    // plan position); they are left out of the result.
    std::vector<CGeoPoint3d> droppedPoints;
    // Constraint edges (start, end) that are not wholly edges of the result.
    std::vector<std::array<CGeoPoint3d, 2>> lostConstraints;
    // Constraint pieces given up where a later constraint crossed them.
    size_t overriddenConstraintEdges = 0;
    // Corridors that could not be re-triangulated (the mesh keeps its
    // earlier triangles there; nothing is left open).
    size_t failedCorridors = 0;
    // Crossing points added where constraints cross one another.
    size_t crossingPoints = 0;

    bool clean() const
    {
        return droppedPoints.empty() && lostConstraints.empty() && overriddenConstraintEdges == 0 &&
               failedCorridors == 0;
    }
};

class CQnDelaunay {
public:
    explicit CQnDelaunay(CQnMeshData* store = nullptr) : m_store(store) {}
    CQnDelaunay(const CQnDelaunay&) = delete;
    CQnDelaunay& operator=(const CQnDelaunay&) = delete;
    // Empties and detaches an attached store.
    virtual ~CQnDelaunay();

    void attach(CQnMeshData* store) { m_store = store; }
    CQnMeshData* store() const { return m_store; }

    // Splits constraint edges at their mutual crossings before building.
    bool splitConstraints = false;
    // Plan distance within which an incoming point is an existing vertex.
    double mergeRadius = 0.0;

    // The whole run: empties the store, adds boundary, holes, constraints and
    // points (in that order; the first point at a plan position wins), then
    // build(). Hole polylines of two points or fewer are ignored.
    bool triangulate(const Vask::CGeoPolyline3d& boundary,
                     const std::vector<Vask::CGeoPolyline3d>& holes,
                     const std::vector<Vask::CGeoPolyline3d>& constraints,
                     const std::vector<CGeoPoint3d>& points,
                     const std::vector<IndexedPoint>& indexed);
    // False below three points; else the closed boundary, also a constraint.
    bool setBoundary(const std::vector<CGeoPoint3d>& points);
    // False below two points; else the constraint edges of the polyline.
    bool addConstraint(const std::vector<CGeoPoint3d>& points, bool closed);
    // Triangulates the store's vertices with the constraints added, clips
    // holes and the outside of the boundary; true when a triangle is left.
    bool build();
    // Empties the store, detaches it and forgets every input.
    void clear();

    // The vertex within mergeRadius in plan (the first in vertex order), or
    // a new one with this index.
    MeshVertex* findOrAdd(const CGeoPoint3d& p, int32_t index = -1);

    // Inserts one stored vertex into the triangulation the store holds,
    // found through the store's triangle index (tolerance for the location
    // test): on a hull edge the triangle is split in two, else the triangles
    // whose circumcircle holds the point are replaced by a fan around it
    // (when that fan would not be star-shaped from the point, as can happen
    // next to constraint edges, the triangle holding it is split instead).
    // False when no triangle holds the point; it then stays without
    // triangles.
    bool insertVertexIndexed(MeshVertex* p, double tol);
    // Makes the constraint edge a union of edges of the store's
    // triangulation: split at the stored vertices lying on it (in 3D within
    // the point tolerance, found through the store's vertex index, which must
    // be built), each piece enforced by re-triangulating the corridor of
    // triangles it crosses. Corridor sides that cannot be filled are counted
    // in report().failedCorridors.
    void recoverConstraint(const ConstraintEdge& edge);

    const DelaunayReport& report() const { return m_report; }
    const std::vector<ConstraintEdge>& constraints() const { return m_constraints; }
    const Vask::CGeoPolyline3d& boundary() const { return m_boundary; }

protected:
    // Constraint edges between consecutive distinct vertices of the chain,
    // and from the last back to the first when closed.
    void addConstraintChain(const std::vector<MeshVertex*>& chain, bool closed);
    MeshTriangle* locateByIndex(double x, double y, double tol, int& code) const;
    void splitInsert(MeshTriangle* t, int code, MeshVertex* p);
    bool cavityInsert(MeshTriangle* t, MeshVertex* p);
    void enforceEdge(MeshVertex* a, MeshVertex* b);
    bool cutCorridor(MeshVertex* s, MeshVertex* b, std::vector<MeshVertex*>& right,
                     std::vector<MeshVertex*>& left, MeshVertex*& reached);
    MeshTriangle* crossToNeighbour(MeshTriangle* t, MeshVertex* u, MeshVertex* w,
                                   const MeshVertex* s, const MeshVertex* b);
    bool fillPolygon(const std::vector<MeshVertex*>& chain);
    void prepareConstraints();
    // Enforces the constraints in the core and lists the triangles that stay
    // after clipping, in the store's triangle order; rising tells whether no
    // two of them have the same centroid. Answers whether every vertex is a
    // corner of a triangle that stays (every one was placed and none of the
    // triangles was clipped).
    bool keepTriangles(DelaunayCore& core, const std::vector<MeshVertex*>& verts,
                       LargeVector<std::array<int, 3>>& kept, bool& rising);
    void resetGrid();

    CQnMeshData* m_store = nullptr;
    Vask::CGeoPolyline3d m_boundary;
    std::vector<Vask::CGeoPolyline3d> m_holes;
    std::vector<ConstraintEdge> m_constraints;
    DelaunayReport m_report;

    // Plan lookup of the store's vertices for findOrAdd: a hash of grid
    // cells, each the head of a chain through m_gridEntries.
    struct GridCell {
        int64_t cx = 0;
        int64_t cy = 0;
        int32_t head = -1; // -1: free slot
    };
    struct GridEntry {
        double x, y, z;
        MeshVertex* vertex; // null for a point about to become a vertex
        int32_t next;
    };
    int32_t* gridHead(int64_t cx, int64_t cy, bool create);
    void gridAdd(int64_t cx, int64_t cy, const CGeoPoint3d& p, MeshVertex* v);
    bool gridCellOf(double x, double y, int64_t& cx, int64_t& cy) const;
    void gridSync();
    void gridSides(double q, int64_t c, int64_t& from, int64_t& to) const;
    int32_t gridNearest(const CGeoPoint3d& p, int64_t& cx, int64_t& cy);
    void addPoints(const std::vector<CGeoPoint3d>& points);
    std::vector<GridCell> m_gridCells;
    std::vector<GridEntry> m_gridEntries;
    size_t m_gridUsed = 0;
    size_t m_gridCount = 0;
    double m_gridCell = -1.0;
};

// Where P lies against the triangle u0 u1 u2 (counter-clockwise) in plan,
// each side measured from its lexicographically smaller end: 1, 2, 3 outside
// edge u0u1, u1u2, u2u0 (the first such); 0 inside; -1, -2, -3 on that edge
// (within tol); -4 at a corner. With tol 0 the signs are exact and a point
// on an edge lies in exactly one of the two triangles sharing it.
int locatePointInTriangle2d(const CGeoPoint3d& p, const CGeoPoint3d& u0, const CGeoPoint3d& u1,
                            const CGeoPoint3d& u2, double tol);

// Delaunay triangulation of a simple polygon whose first edge (p0, p1) is the
// base; index triples, counter-clockwise. False when some part could not be
// triangulated (nothing is answered then).
bool triangulatePolygonDelaunay(const std::vector<CGeoPoint3d>& points,
                                std::vector<std::array<int, 3>>& out);

} // namespace QmdTriMesh
