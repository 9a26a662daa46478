// The mesh operations the triangle meshes hand to the in-house mesh engine,
// which is in use from the start; a test may install another
// implementation process-wide. This base class is the plain one such an
// implementation starts from: its own border walker and plan draping, and
// nothing for the rest.
#pragma once

#include "StrandelExport.h"
#include "CGeoPolyline3d.h"
#include "CGeoTriangleTopology.h"
#include "CGeoVector3d.h"

#include <vector>

namespace Vask {

class CGeoMeshTinSurface3d;
class CGeoMeshTrangular3d;

class STRANDEL_API CGeoMeshEngine {
public:
    virtual ~CGeoMeshEngine();
    // The border polylines of the topology (each closed, first point
    // repeated at the end); false when there is none.
    virtual bool borderLines(const CGeoTriangleTopology& topo, std::vector<CGeoPolyline3d>& lines);
    // The outlines of the region the labelled vertices mark (label 0 the
    // region, 1 its border, 2 outside; each point labels the mesh vertex
    // within the projection tolerance of it in plan): one outer border per
    // region in lines and that region's holes at the same place in groups.
    // The constraint polylines bound the labelling. This base class
    // offers none (false).
    virtual bool borderLinesByPoints(const CGeoTriangleTopology& topo,
                                     const std::vector<CGeoVertex3d>& vertices,
                                     const std::vector<CGeoPolyline3d>& constraints,
                                     std::vector<CGeoPolyline3d>& lines,
                                     std::vector<std::vector<CGeoPolyline3d>>& groups);
    // Position of a point against the closed mesh (normals outward): 0
    // undetermined, 1 outside, 2 inside, 3 on the mesh with the direction
    // pointing outwards, 4 on it otherwise. This base class
    // offers none (0).
    virtual int ubietyOfPoint(const CGeoTriangleTopology& topo, const CGeoPoint3d& p,
                              const CGeoVector3d& direction);
    // Whether every triangle of `inner` lies inside the closed mesh; this
    // base class offers none (false).
    virtual bool isInclusion(const CGeoTriangleTopology& topo, const CGeoTriangleTopology& inner);
    // The polyline (closed: with its closing segment) draped onto the mesh,
    // replacing `out`; false when nothing lies on the mesh. This base class
    // drapes segment by segment over the mesh's faces.
    virtual bool projectPolyline(const CGeoMeshTrangular3d& mesh,
                                 const std::vector<CGeoPoint3d>& points, bool closed,
                                 std::vector<CGeoPolyline3d>& out, double tol);
    // Separates `surface` from `other` by the two distances; this base
    // class offers none (false, surface unchanged).
    virtual bool separate(CGeoMeshTinSurface3d& surface, const CGeoMeshTinSurface3d& other,
                          double d1, double d2);
    // Plain Delaunay triangulation of the points (no boundary, holes or
    // constraints) into `mesh`; this base class offers none
    // (false, mesh untouched).
    virtual bool triangulatePoints(const std::vector<CGeoPoint3d>& points,
                                   CGeoTriangleTopology& mesh);
    // Triangulates `mesh` again from the boundary, hole and constraint
    // polylines and the points; this base class offers none
    // (false, mesh untouched).
    virtual bool refresh(CGeoMeshTrangular3d& mesh, const CGeoPolyline3d& boundary,
                         const std::vector<CGeoPolyline3d>& holes,
                         const std::vector<CGeoPolyline3d>& constraints,
                         const std::vector<CGeoPoint3d>& points);
    // Swaps the edges of `mesh` that the line crosses in plan; the kernel's
    // own implementation offers none (false, mesh untouched).
    virtual bool swapEdges(CGeoMeshTrangular3d& mesh, const CGeoPolyline3d& line);
};

// The engine in use (never null): the in-house mesh engine (triangulation,
// re-triangulation, edge swaps, borders, positions of points and
// triangles, separation) unless another was installed, so that the kernel
// answers on its own. Installing null restores the in-house engine.
STRANDEL_API CGeoMeshEngine& meshEngine();
STRANDEL_API void setMeshEngine(CGeoMeshEngine* engine);
// Installs the in-house mesh engine process-wide, in place of any other.
STRANDEL_API void installInHouseMeshEngine();

// Splits closed border lines into the outer boundary (the largest plan area)
// and the holes; false when there is no line.
STRANDEL_API bool ExplainBjxAndHolds(const std::vector<CGeoPolyline3d>& lines,
                                     CGeoPolyline3d& outer, std::vector<CGeoPolyline3d>& holes);

} // namespace Vask
