// Read-only questions about one mesh store: here the border edges of the
// mesh (edges with a triangle on one side only) linked into polylines, and
// the main border.
#pragma once

#include "StrandelExport.h"
#include "CGeoPolyline3d.h"
#include "CQnMeshData.h"

#include <vector>

namespace QmdTriMesh {

struct BorderEdge {
    MeshVertex* a = nullptr;
    MeshVertex* b = nullptr;
};

class STRANDEL_API CQnMeshQuery {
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
