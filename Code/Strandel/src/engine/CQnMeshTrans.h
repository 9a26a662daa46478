// The editing cores of the mesh engine over one store it does not own:
// cutting triangles by planes, tracing plan segments onto triangles,
// rebuilding a triangle along the segments traced on it, and removing
// triangles by mark.
#pragma once

#include "CGeoPolyline3d.h"
#include "CGeoVector3d.h"
#include "CQnMeshData.h"
#include "MeshEditRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace QmdTriMesh {

using Vask::CGeoVector3d;

// A point a plane cut leaves on one edge of a triangle.
struct EdgeCut {
    MeshEdge* edge = nullptr;
    CGeoPoint3d point;
};

// The triangles of the store whose boxes meet the plan box of the points
// widened by `grow`, over every height (index order).
void trianglesUnderPoints(const CQnMeshData& store, const std::vector<CGeoPoint3d>& points,
                          double grow, std::vector<MeshTriangle*>& out);

// The parts CQnMeshTrans::explode gives for a store loaded with
// setTopology(topo moved by -origin, radius), found from the indexed faces
// without filling a store for the whole mesh: each part as the numbers of
// its faces in topo.indexs(), in the part's store order (a face's corners
// are the first three points its list names; the store holds them moved by
// -origin). False, with parts left alone, when the input needs what only
// the store decides: merging distinct points that lie near each other,
// dropping a repeated face, refusing a third face on an edge, or ordering
// two faces with the same centroid.
bool explodeIndexed(const Vask::CGeoTriangleTopology& topo, const CGeoPoint3d& origin,
                    double radius, std::vector<std::vector<uint32_t>>& parts);
// The same from flat input: the points and one index triple per face (the
// face numbers in parts count the triples).
bool explodeIndexed(const std::vector<CGeoPoint3d>& points,
                    const std::vector<std::array<int32_t, 3>>& faces, const CGeoPoint3d& origin,
                    double radius, std::vector<std::vector<uint32_t>>& parts);

class CQnMeshTrans {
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

    // Cutting by a closed plan outline (z of its points unused): the outline
    // is laid in as traced edges (dig) or as constraint edges of the draped
    // outline (embedOutline), every triangle is marked 1 when its plan
    // centroid lies inside it and 0 otherwise, and the triangles with mark
    // `mark` are deleted. False, with the store's triangles unchanged, when
    // the outline has fewer than three points or cannot be simplified or
    // oriented, or the constraints cannot be inserted.
    bool dig(const std::vector<CGeoPoint3d>& outline, uint8_t mark);
    bool embedOutline(const std::vector<CGeoPoint3d>& outline, uint8_t mark);
    // The same with hole polylines: the triangles inside the outline and
    // outside every hole go into `inner`, the others into `outer`; this store
    // keeps all its triangles (cut along the lines) and the marks.
    bool digWithHoles(const std::vector<CGeoPoint3d>& outline,
                      const std::vector<Vask::CGeoPolyline3d>& holes, CQnMeshData& inner,
                      CQnMeshData& outer);
    bool embedOutlineWithHoles(const std::vector<CGeoPoint3d>& outline,
                               const std::vector<Vask::CGeoPolyline3d>& holes, CQnMeshData& inner,
                               CQnMeshData& outer);
    // Marks 0 everywhere, then 1 where the plan centroid is strictly inside.
    void markInsideOutline(const std::vector<CGeoPoint3d>& outline);
    // Mark 0 where the plan centroid is strictly inside the polygon.
    void unmarkInsideOutline(const std::vector<CGeoPoint3d>& polygon);
    // Triangles with a mark other than 0 are loaded into p, those with mark
    // 0 into q; this store is not changed.
    void splitStoreByFlag(CQnMeshData& p, CQnMeshData& q) const;
    // For a border edge whose triangle has a plan base angle at it of at
    // most `limit` radians: true with that triangle's other two edges (e1
    // after the edge, e2 before it in the triangle's edge order).
    static bool thinBorderTriangleEdges(const MeshEdge* edge, double limit, MeshEdge*& e1,
                                        MeshEdge*& e2);

    // The edge-connected parts of the mesh, one store each: every closed
    // shell of positive volume with the inward shells that lie inside it,
    // then every other part (open surfaces, shells inside no shell) on its
    // own, in the order the parts were found. Marks are reset.
    void explode(std::vector<std::unique_ptr<CQnMeshData>>& out);

    // Lays the open plan polyline `outline` and the polyline through
    // `points` in as traced edges; true when a vertex then lies strictly
    // inside the outline. False for no points, or one point off the mesh.
    bool moveVertices(const std::vector<CGeoPoint3d>& points,
                      const std::vector<CGeoPoint3d>& outline);
    // Raises the mesh vertex at `point` by dz and its neighbours within
    // plan radius r by dz times a fall-off of u = d / r: mode 0 1 - u, mode 1
    // 1 - u^2, mode 2 exp(-u^2 / 2), any other mode 0. False when dz is
    // below the point tolerance or there is no mesh vertex at the point.
    bool moveVertex(const CGeoPoint3d& point, double dz, const double& r, int32_t mode);
    // Deletes border triangles with a plan base angle at their border edge
    // of at most `degrees`, over again as new border edges appear. False
    // for a limit that is not above 0 or not below 90 degrees (which would
    // erode every triangle reachable from the border), for a store without
    // triangles and when nothing would be left.
    bool amendEdge(double degrees);

    // Presses the parts of this mesh that lie on or above `b` down to
    // `clearance` below it: inner vertices are lowered, triangles crossing
    // b are rebuilt around the traces of b's edges and the new points are
    // lowered; border vertices and the corners of rebuilt triangles keep
    // their heights. False when a triangle that had to be rebuilt could
    // not be (the store may then be partly changed and is not to be used).
    bool movePart(const CQnMeshData& b, double clearance = 0.01);
    // Whether an inner edge of this mesh runs above b, or an inner edge of b
    // below this mesh; the midpoints of such edges are appended to points.
    bool isAcross(const CQnMeshData& b, std::vector<CGeoPoint3d>& points) const;

private:
    // Lays the polyline in as traced edges (the closing segment too when
    // closed; the records reconciled first when asked) and rebuilds the
    // crossed triangles.
    void layPolyline(const std::vector<CGeoPoint3d>& line, bool closed, bool reconcile);
    // Appends the region of the seed (already marked visited) to out.
    void walkRegion(MeshTriangle* seed, std::vector<MeshTriangle*>& out);

    CQnMeshData* m_store;
};

// The points of the first polyline holding both a and b that run between
// them (the shorter way when the point after the first lies on a-b, else
// the other way about), appended to out; true when out is not empty.
bool pathBetweenPoints(const CGeoPoint3d& a, const CGeoPoint3d& b,
                       const std::vector<Vask::CGeoPolyline3d>& polylines,
                       std::vector<CGeoPoint3d>& out);

// Applies one cut of triangle t (the overlap of a plane section with
// another segment: `overlap` points x, y) to the run's records: ends near a
// corner snap onto it, points on an edge are recorded on that edge, and a
// cut of two distinct points becomes a segment of t's trace. 0 nothing, 2 a
// segment, 3 a single point.
// Points of the cut not snapped to a corner are merged with a point
// already recorded on their edge within sqrt(mergeSquared).
int recordTriangleCut(MeshTriangle* t, int overlap, CGeoPoint3d x, CGeoPoint3d y,
                      std::vector<EdgeCut>& cuts, int edgeIndex, double snap, double tol,
                      TracePoints& points, EdgePointTable& edges, TraceTable& traces,
                      double mergeSquared);

// The section of the triangle by the plane (o, unit n) from its corners'
// sides (+1, -1, 0 on the plane) and signed distances, as
// CQnMeshTrans::splitTriangleByPlane answers it.
int sectionBySides(const MeshTriangle* t, const int side[3], const double dist[3],
                   const CGeoPoint3d& o, const CGeoVector3d& n, CGeoPoint3d& end1,
                   CGeoPoint3d& end2, std::vector<EdgeCut>* cuts, int* edgeIndex);

} // namespace QmdTriMesh
