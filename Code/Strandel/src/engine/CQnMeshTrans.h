// The editing cores of the mesh engine over one store it does not own:
// cutting triangles by planes, tracing plan segments onto triangles,
// rebuilding a triangle along the segments traced on it, and removing
// triangles by mark.
#pragma once

#include "StrandelExport.h"
#include "CGeoPolyline3d.h"
#include "CGeoVector3d.h"
#include "CQnMeshData.h"
#include "MeshEditRecords.h"

#include <unordered_set>
#include <vector>

namespace QmdTriMesh {

using Vask::CGeoVector3d;

// A point a plane cut leaves on one edge of a triangle.
struct EdgeCut {
    MeshEdge* edge = nullptr;
    CGeoPoint3d point;
};

class STRANDEL_API CQnMeshTrans {
public:
    explicit CQnMeshTrans(CQnMeshData* store) : m_store(store) {}
    CQnMeshTrans(const CQnMeshTrans&) = delete;
    CQnMeshTrans& operator=(const CQnMeshTrans&) = delete;
    virtual ~CQnMeshTrans();

    CQnMeshData* store() const { return m_store; }

    // The section of the triangle by the plane (o, n): 0 every corner
    // strictly on one side, 1 every corner within tol of the plane, 2 a cut
    // end1-end2. For 2 the points the cut leaves on the triangle's edges are
    // appended to `cuts` (a corner on the plane on both its edges) and, when
    // an edge lies in the plane, its number goes to edgeIndex.
    static int splitTriangleByPlane(const MeshTriangle* t, const CGeoPoint3d& o,
                                    const CGeoVector3d& n, CGeoPoint3d& end1, CGeoPoint3d& end2,
                                    std::vector<EdgeCut>& cuts, int& edgeIndex, double tol);
    // The same section without records; corners that are in `near` count as
    // on the plane within nearTol, the others within tol.
    static int intersectTriangleWithPlane(const MeshTriangle* t, const CGeoPoint3d& o,
                                          const CGeoVector3d& n, CGeoPoint3d& end1,
                                          CGeoPoint3d& end2,
                                          const std::unordered_set<const MeshVertex*>* near,
                                          double tol, double nearTol);

    // Records the part of the wall over the plan segment a-b that crosses
    // the triangle: -1 degenerate triangle, 0 no cut, 1 the triangle lies in
    // the wall's plane direction (in the wall: 1, beside it: 0), 2 a segment
    // recorded in the trace table, 3 a single point (a trace point only).
    // Cut points within sqrt(snap) of a corner move onto it.
    static int traceSegmentOnTriangle(MeshTriangle* t, const CGeoPoint3d& a, const CGeoPoint3d& b,
                                      TracePoints& points, EdgePointTable& edges,
                                      TraceTable& traces, double snap);

    // The closed outline of the triangle with the points recorded on its
    // edges: v0, points on e0, v1, points on e1, v2, points on e2.
    static void collectTriangleOutline(const MeshTriangle* t, EdgePointTable& edges,
                                       std::vector<CGeoPoint3d>& out);

    // Replaces the traced triangle by a triangulation of its outline with
    // its segments as constraint edges (mark 1); the pieces keep its flag.
    // False when the triangle cannot be rebuilt: it then keeps its place
    // with mark -1.
    bool retriangulateTriangle(TriangleTrace& trace, EdgePointTable& edges);

    // Removes every triangle with this mark, then the edges and vertices left
    // without triangles; rebuilds the triangle index and resets the marks.
    void removeMarkedTriangles(uint8_t mark);

    // Sorts every triangle into one of the lists by where it lies against
    // the other, closed mesh: triangles flagged as lying in its planes are
    // asked alone first; every other triangle not yet sorted asks at its
    // centroid and, when it lies off the other mesh, takes its whole region
    // (triangles reached across edges without the constraint mark) along.
    // Leaves mark2 1 on every triangle. Always true.
    bool classifyTriangles(const CQnMeshData& other, std::vector<MeshTriangle*>& outside,
                           std::vector<MeshTriangle*>& inside, std::vector<MeshTriangle*>& same,
                           std::vector<MeshTriangle*>& opposite,
                           std::vector<MeshTriangle*>& undetermined);
    // The region of the first triangle near the point (seed first, in walk
    // order), appended to out; false when no triangle is near it.
    bool collectRegionAtPoint(const CGeoPoint3d& point, std::vector<MeshTriangle*>& out);
    // Replaces each border triangle whose border edge spans further points
    // of one of the polylines by a fan from its opposite corner through
    // them; false for an empty list.
    bool conformBorders(const std::vector<Vask::CGeoPolyline3d>& polylines);

private:
    // Appends the region of the seed (already marked visited) to out.
    void walkRegion(MeshTriangle* seed, std::vector<MeshTriangle*>& out);

    CQnMeshData* m_store;
};

// The points of the first polyline holding both a and b that run between
// them (the shorter way when the point after the first lies on a-b, else
// the other way about), appended to out; true when out is not empty.
STRANDEL_API bool pathBetweenPoints(const CGeoPoint3d& a, const CGeoPoint3d& b,
                                    const std::vector<Vask::CGeoPolyline3d>& polylines,
                                    std::vector<CGeoPoint3d>& out);

// Applies one cut of triangle t (the overlap of a plane section with
// another segment: `overlap` points x, y) to the run's records: ends near a
// corner snap onto it, points on an edge are recorded on that edge, and a
// cut of two distinct points becomes a segment of t's trace. 0 nothing, 2 a
// segment, 3 a single point.
STRANDEL_API int recordTriangleCut(MeshTriangle* t, int overlap, CGeoPoint3d x, CGeoPoint3d y,
                                   std::vector<EdgeCut>& cuts, int edgeIndex, double snap,
                                   double tol, TracePoints& points, EdgePointTable& edges,
                                   TraceTable& traces);

} // namespace QmdTriMesh
