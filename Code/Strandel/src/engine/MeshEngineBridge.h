// What the kernel's mesh and point-set classes ask of the mesh engine: a
// mesh re-triangulated from boundary, holes, constraints and points; edges
// swapped where a line crosses them; border lines; the boundary of a point
// set. Each builds its own store, runs one engine operation and writes the
// result back only when the operation succeeds.
#pragma once

#include "StrandelExport.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline3d.h"
#include "GeoMeshEngine.h"

#include <vector>

namespace QmdTriMesh {

// Triangulates the inputs (crossing constraints split, points within 0.01
// in plan merged; an empty boundary clips nothing) into `mesh`; false (mesh
// unchanged) when no triangle results.
STRANDEL_API bool refreshMesh(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoPolyline3d& boundary,
                              const std::vector<Vask::CGeoPolyline3d>& holes,
                              const std::vector<Vask::CGeoPolyline3d>& constraints,
                              const std::vector<Vask::CGeoPoint3d>& points);
// Swaps every edge of the mesh that a segment of the line crosses strictly
// in plan (when its quadrilateral allows); true when one was swapped.
STRANDEL_API bool swapMeshEdges(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoPolyline3d& line);
// The border of the triangulation of the points with the most vertices,
// closed; false when the points give no triangle.
STRANDEL_API bool pointSetBoundary(const std::vector<Vask::CGeoPoint3d>& points,
                                   Vask::CGeoPolyline3d& out);

// The lines where the two meshes cross, linked into polylines that replace
// `lines`; false when they do not cross (or either mesh is empty).
STRANDEL_API bool meshIntersectLines(const Vask::CGeoMeshTrangular3d& a,
                                     const Vask::CGeoMeshTrangular3d& b,
                                     std::vector<Vask::CGeoPolyline3d>& lines);
// Where mesh a lies against mesh b: Geo_Ubiety 32 above, 31 below or
// level (crossing or not), 255 undetermined.
STRANDEL_API int meshUbietyAbout(const Vask::CGeoMeshTrangular3d& a,
                                 const Vask::CGeoMeshTrangular3d& b);

// The engine's operations for the kernel's meshes and point sets (install
// with Vask::setMeshEngine).
class STRANDEL_API CQnMeshEngine : public Vask::CGeoMeshEngine {
public:
    bool borderLines(const Vask::CGeoTriangleTopology& topo,
                     std::vector<Vask::CGeoPolyline3d>& lines) override;
    // Plain Delaunay triangulation (points at one plan position meet).
    bool triangulatePoints(const std::vector<Vask::CGeoPoint3d>& points,
                           Vask::CGeoTriangleTopology& mesh) override;
    // refreshMesh and swapMeshEdges.
    bool refresh(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoPolyline3d& boundary,
                 const std::vector<Vask::CGeoPolyline3d>& holes,
                 const std::vector<Vask::CGeoPolyline3d>& constraints,
                 const std::vector<Vask::CGeoPoint3d>& points) override;
    bool swapEdges(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoPolyline3d& line) override;
    // CQnMeshBorder over the mesh with the points' labels.
    bool borderLinesByPoints(const Vask::CGeoTriangleTopology& topo,
                             const std::vector<Vask::CGeoVertex3d>& vertices,
                             const std::vector<Vask::CGeoPolyline3d>& constraints,
                             std::vector<Vask::CGeoPolyline3d>& lines,
                             std::vector<std::vector<Vask::CGeoPolyline3d>>& groups) override;
    // CQnMeshQuery::ubietyOfPoint and ubietyOfTriangle.
    int ubietyOfPoint(const Vask::CGeoTriangleTopology& topo, const Vask::CGeoPoint3d& p,
                      const Vask::CGeoVector3d& direction) override;
    bool isInclusion(const Vask::CGeoTriangleTopology& topo,
                     const Vask::CGeoTriangleTopology& inner) override;
    // CQnMeshQuery::projectPolyline over the mesh's topology.
    bool projectPolyline(const Vask::CGeoMeshTrangular3d& mesh,
                         const std::vector<Vask::CGeoPoint3d>& points, bool closed,
                         std::vector<Vask::CGeoPolyline3d>& out, double tol) override;
};

} // namespace QmdTriMesh
