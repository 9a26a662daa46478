// What the kernel's mesh and point-set classes ask of the mesh engine: a
// mesh re-triangulated from boundary, holes, constraints and points; edges
// swapped where a line crosses them; border lines; the boundary of a point
// set. Each builds its own store, runs one engine operation and writes the
// result back only when the operation succeeds.
#pragma once

#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline3d.h"
#include "GeoMeshEngine.h"

#include <vector>

namespace QmdTriMesh {

class CQnMeshData;

// Triangulates the inputs (crossing constraints split, points within 0.01
// in plan merged; an empty boundary clips nothing) into `mesh`; false (mesh
// unchanged) when no triangle results.
bool refreshMesh(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoPolyline3d& boundary,
                 const std::vector<Vask::CGeoPolyline3d>& holes,
                 const std::vector<Vask::CGeoPolyline3d>& constraints,
                 const std::vector<Vask::CGeoPoint3d>& points);
// Swaps every edge of the mesh that a segment of the line crosses strictly
// in plan (when its quadrilateral allows); true when one was swapped.
bool swapMeshEdges(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoPolyline3d& line);
// The border of the triangulation of the points with the most vertices,
// closed; false when the points give no triangle.
bool pointSetBoundary(const std::vector<Vask::CGeoPoint3d>& points, Vask::CGeoPolyline3d& out);

// The lines where the two meshes cross, linked into polylines that replace
// `lines`; false when they do not cross (or either mesh is empty).
bool meshIntersectLines(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                        std::vector<Vask::CGeoPolyline3d>& lines);
// Where mesh a lies against mesh b: Geo_Ubiety 32 above, 31 below or
// level (crossing or not), 255 undetermined.
int meshUbietyAbout(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b);

// Trims mesh a by mesh b, keeping the part outside b (keepInside false) or
// inside it; a is written back only when the engine could cut it.
bool meshTrimBy(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b, bool keepInside);
// Cuts a along b and removes the piece at the point (removePiece) or keeps
// only that piece; a is written back when the answer is true.
bool meshTrimByPoint(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                     const Vask::CGeoPoint3d& point, bool removePiece);
// Adds b to a, their borders made to share their points first.
bool meshMerge(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
               const Vask::CGeoTol& tol);

enum class SolidOperation { Union, Intersection, Difference };
// The first steps of a solid boolean: false when either operand crosses
// itself; else both loaded into the stores (side by side when both are
// large), and false unless both are closed and consistently oriented.
bool loadSolidOperands(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                       CQnMeshData& sa, CQnMeshData& sb);
// Replaces solid a by its union, intersection or difference with solid b,
// cut in the engine. False, with a unchanged, when either mesh is not a
// closed, consistently oriented solid or crosses itself, when the cut fails
// and when the result would be open. An intersection or difference that
// leaves nothing (solids apart or touching, a inside b) is a result: true,
// with a emptied and not valid, status eMeshInvalidResult and "布尔运算结果为空",
// as the algorithm adapter answers it; a union is never empty, nor is a
// result while triangles of either solid could not be placed.
bool solidBoolean(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                  SolidOperation op);

// Cuts mesh a by mesh b into first and second (both emptied first), by the
// kinds of the two: a surface by a surface splits into the part outside b
// (first) and the part inside it (second); a surface by any other mesh is
// trimmed twice, keeping the outside in first and the inside in second
// (true even when a trim fails; that output then stays empty); a solid is
// cut as a boolean, first = a minus b, second = a inside b closed by the
// part of b inside a, filled only when both are closed solids (a that
// cannot be cut answers false). A mesh that is neither surface nor solid
// gives false.
bool meshCutting(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                 Vask::CGeoMeshTrangular3d& first, Vask::CGeoMeshTrangular3d& second);

// The engine's operations for the kernel's meshes and point sets: the
// engine in use unless another is installed with Vask::setMeshEngine.
class CQnMeshEngine : public Vask::CGeoMeshEngine {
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
    // CQnMeshBoolean::separate with d1 as offset and d2 as tolerance; the
    // surface is always written back (true).
    bool separate(Vask::CGeoMeshTinSurface3d& surface, const Vask::CGeoMeshTinSurface3d& other,
                  double d1, double d2) override;
    // CQnMeshQuery::projectPolyline over the mesh's topology.
    bool projectPolyline(const Vask::CGeoMeshTrangular3d& mesh,
                         const std::vector<Vask::CGeoPoint3d>& points, bool closed,
                         std::vector<Vask::CGeoPolyline3d>& out, double tol) override;
};

} // namespace QmdTriMesh

namespace Vask {
// The one in-house engine of the process, in use while no other is
// installed.
CGeoMeshEngine& inHouseMeshEngine();
} // namespace Vask
