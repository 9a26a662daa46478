// Outlines of a region of a triangle mesh that the caller marks with
// labelled vertices: 0 the region, 1 its border, 2 the outside (-1 not yet
// labelled). Every other vertex is labelled from those, each triangle is cut
// at its edge midpoints where the labels change, and the kept pieces are
// split into connected regions, each giving its outer border and its holes.
#pragma once

#include "CGeoPolyline3d.h"
#include "CGeoTriangle3d.h"
#include "CQnMeshData.h"

#include <vector>

namespace QmdTriMesh {

class CQnMeshBorder {
public:
    explicit CQnMeshBorder(CQnMeshData* store) : m_store(store) {}
    CQnMeshBorder(const CQnMeshBorder&) = delete;
    CQnMeshBorder& operator=(const CQnMeshBorder&) = delete;
    virtual ~CQnMeshBorder();

    // Polylines the labelling treats as borders of the region.
    std::vector<Vask::CGeoPolyline3d> constraints;

    // One outer border per region and, at the same position, the list of
    // that region's holes (possibly empty): the two lists have the same
    // length. Both are emptied first; true when a region was found.
    bool getBorderLines(std::vector<Vask::CGeoPolyline3d>& outers,
                        std::vector<std::vector<Vask::CGeoPolyline3d>>& holesPerRegion);

    // Labels every unlabelled vertex of the store (0, 1 or 2) from the
    // labelled ones; always true.
    bool labelVertices();
    // The label at a plan point from triangles of the labelled-point
    // triangulation; -1 when none applies.
    int labelAtPoint(const std::vector<MeshTriangle*>& triangles,
                     const Vask::CGeoPoint3d& point) const;
    // Appends the region part of one store triangle to pieces.
    bool clipTriangleByLabels(const MeshTriangle* triangle,
                              std::vector<Vask::CGeoTriangle3d>& pieces) const;
    bool traceRegions(std::vector<Vask::CGeoPolyline3d>& outers,
                      std::vector<std::vector<Vask::CGeoPolyline3d>>& holesPerRegion,
                      const std::vector<Vask::CGeoTriangle3d>& pieces) const;

private:
    // Both plan points lie on one constraint polyline (projection tolerance).
    bool onOneConstraint(const Vask::CGeoPoint3d& a, const Vask::CGeoPoint3d& b) const;

    CQnMeshData* m_store = nullptr;
};

} // namespace QmdTriMesh
