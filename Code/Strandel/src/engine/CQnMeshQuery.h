// Read-only questions about one mesh store: here the border edges of the
// mesh (edges with a triangle on one side only) linked into polylines, and
// the main border.
#pragma once

#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "CGeoVector3d.h"
#include "CQnMeshData.h"

#include <unordered_set>
#include <vector>

namespace QmdTriMesh {

struct BorderEdge {
    MeshVertex* a = nullptr;
    MeshVertex* b = nullptr;
};

class CQnMeshQuery {
public:
    explicit CQnMeshQuery(const CQnMeshData* store) : m_store(store) {}
    CQnMeshQuery(const CQnMeshQuery&) = delete;
    CQnMeshQuery& operator=(const CQnMeshQuery&) = delete;
    virtual ~CQnMeshQuery();

    // Links the border edges into polylines appended to borders(); closed
    // borders come out simplified, counter-clockwise in plan, starting at
    // their lowest corner and closed (first vertex repeated).
    void buildBorders();
    // The border with the most vertices (the first of equals), closed; false
    // (out unchanged) when the mesh has no border.
    bool getMainBorder(Vask::CGeoPolyline3d& out);
    const std::vector<Vask::CGeoPolyline3d>& borders() const { return m_borders; }

    // The triangles whose boxes meet the box of half-width equalPoint about
    // the point in plan; in z that box spans the triangle index's root, or
    // the point's own z +- equalPoint when useZ is set. Index order.
    void trianglesNear(const Vask::CGeoPoint3d& point, std::vector<MeshTriangle*>& triangles,
                       bool useZ) const;
    // Every height at which the vertical line through (x, y) meets the mesh,
    // ascending, exact repeats dropped (tried again with tol when the
    // equal-point tolerance finds none); false (heights untouched) for none.
    bool queryAtPlanPoint(double x, double y, std::vector<double>& heights, double tol) const;
    // The highest such height; false (z untouched) for none.
    bool topZAt(double x, double y, double& z, double tol) const;

    // Appends to pieces the pieces of the plan segment p-q that lie on the
    // mesh (the sections of the triangles under it by the vertical wall
    // through p and q), each once: a piece already in pieces (either way
    // round) is not appended again.
    void drapeSegment(const Vask::CGeoPoint3d& p, const Vask::CGeoPoint3d& q,
                      std::vector<Vask::CGeoLineSeg3d>& pieces, double tol) const;
    // The polyline through points (closed: with the segment from the last
    // point back to the first) draped onto the mesh and linked into
    // polylines, which replace `polylines`. False for fewer than two points
    // (polylines untouched) and when nothing lies on the mesh (polylines
    // empty).
    bool projectPolyline(const std::vector<Vask::CGeoPoint3d>& points, bool closed,
                         std::vector<Vask::CGeoPolyline3d>& polylines, double tol) const;
    // The vertices strictly inside the plan polygon (not on its boundary),
    // by identity without repeats; false when there is none or the polygon
    // has fewer than three points.
    bool verticesInPolygon(const std::vector<Vask::CGeoPoint3d>& polygon,
                           std::vector<MeshVertex*>& vertices) const;
    // The vertices within the plan radius of the mesh vertex at point,
    // reached through triangles facing the same way (up or down) as the
    // first triangle at that vertex; appended to vertices, which is then
    // sorted by identity without repeats. False when there is no vertex at
    // point or none is left.
    bool verticesAround(const Vask::CGeoPoint3d& point, double radius,
                        std::vector<MeshVertex*>& vertices) const;
    // The triangle across `edge` from `triangle` when it is not yet visited,
    // faces the way `normal` does and has a corner within radius of centre
    // in plan: next is set and the answer is false (a neighbour was found);
    // true otherwise.
    bool neighbourAcrossEdge(const MeshTriangle* triangle, const MeshEdge* edge,
                             const Vask::CGeoVector3d& normal, const Vask::CGeoPoint3d& centre,
                             double radius, const std::unordered_set<const MeshTriangle*>& visited,
                             MeshTriangle*& next) const;

    // Position codes of a point or a triangle against the closed mesh (its
    // normals outward): 0 undetermined (no triangle, none usable near the
    // point, a degenerate triangle), 1 outside, 2 inside, 3 on the mesh with
    // the direction pointing outwards, 4 on it with the direction pointing
    // inwards or lying in the surface.
    int ubietyOfPoint(const Vask::CGeoPoint3d& point, const Vask::CGeoVector3d& direction) const;
    int ubietyOfTriangle(const Vask::CGeoPoint3d& a, const Vask::CGeoPoint3d& b,
                         const Vask::CGeoPoint3d& c) const;
    // 1 or 2 from the planes of equally near triangles (0 for none).
    int classifyPointByPlanes(const std::vector<MeshTriangle*>& triangles,
                              const Vask::CGeoPoint3d& point) const;

    // The border edges of the store, in triangle order.
    void collectBorderEdges(std::vector<BorderEdge>& out) const;
    // Links a border-edge list into polylines appended to out; false only
    // for an empty list.
    static bool linkBorderEdges(const std::vector<BorderEdge>& edges,
                                std::vector<Vask::CGeoPolyline3d>& out);

private:
    const CQnMeshData* m_store = nullptr;
    std::vector<Vask::CGeoPolyline3d> m_borders;
};

} // namespace QmdTriMesh
