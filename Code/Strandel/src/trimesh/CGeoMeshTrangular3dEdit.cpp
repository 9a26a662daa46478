// The triangle mesh's editing operations, which always run on the mesh
// engine: digging along plan outlines, exploding into parts, moving
// vertices, amending borders, pressing under another mesh and the crossing
// test.
#include "CGeoMeshTrangular3d.h"

#include "CGeoPolyline2d.h"
#include "MeshEditBridge.h"

namespace Vask {

namespace {

// Checks and reshapes the arguments of the editing calls, then passes them to the engine functions
// in QmdTriMesh. Plan outlines become 3D points at z = 0 through planPoints. The dig and digEx
// overloads meet in digWith and differ in the method they name, Trace or Embed, while both explode
// overloads share one template. A mesh that is not valid is refused before the engine is called,
// and the refusal shows only as a false return, with no error recorded here.
std::vector<CGeoPoint3d> planPoints(const CGeoPolyline2d& line)
{
    std::vector<CGeoPoint2d> pts;
    line.OutputData_Temp(pts);
    std::vector<CGeoPoint3d> out;
    out.reserve(pts.size());
    for (const CGeoPoint2d& p : pts)
        out.emplace_back(p.x, p.y, 0.0);
    return out;
}

// `lines` are closed plan rings (z unused) whose insides go to outer.
bool digWith(const CGeoMeshTrangular3d& mesh, const CGeoPolyline2d& outline,
             const std::vector<CGeoPolyline3d>* lines, QmdTriMesh::DigMethod method,
             CGeoMeshTrangular3d& inner, CGeoMeshTrangular3d& outer)
{
    // Clearing comes before the validity test, so a refused dig leaves both outputs empty. Neither
    // output may be the mesh itself, whose faces would be gone before the engine reads them.
    inner.clear();
    outer.clear();
    if (!mesh.isValid())
        return false;
    // A null lines pointer stands for a dig without rings; the overloads that take rings pass a
    // list even when it is empty.
    return QmdTriMesh::meshDig(mesh, planPoints(outline), lines, method, inner, outer);
}

// Gives one ring per outline in the same order, so an outline without points still takes its place
// as an empty ring.
std::vector<CGeoPolyline3d> planRings(const std::vector<CGeoPolyline2d>& holes)
{
    std::vector<CGeoPolyline3d> rings;
    rings.reserve(holes.size());
    for (const CGeoPolyline2d& h : holes)
        rings.emplace_back(planPoints(h));
    return rings;
}

// Fresh polylines through the lines' vertices, so that nothing else of the
// caller's polylines reaches the engine.
std::vector<CGeoPolyline3d> vertexCopies(const std::vector<CGeoPolyline3d>& lines)
{
    std::vector<CGeoPolyline3d> rings;
    rings.reserve(lines.size());
    for (const CGeoPolyline3d& l : lines)
        rings.emplace_back(l.controlPoints());
    return rings;
}

// The element type of parts decides whether surfaces or solids are built from the same engine
// split. On failure parts keeps its former contents.
template <class Part> bool explodeInto(const CGeoMeshTrangular3d& mesh, std::vector<Part>& parts)
{
    if (!mesh.isValid())
        return false;
    std::vector<std::vector<CGeoTriangle3d>> lists;
    if (!QmdTriMesh::meshExplode(mesh, lists))
        return false;
    // The parts are built aside, one for each triangle list and in the same order, and replace the
    // caller's vector only once all are set.
    std::vector<Part> out(lists.size());
    for (size_t i = 0; i < lists.size(); ++i)
        out[i].set(lists[i], true);
    parts = std::move(out);
    return true;
}

} // namespace

bool CGeoMeshTrangular3d::dig(const CGeoPolyline2d& outline, CGeoMeshTrangular3d& inner,
                              CGeoMeshTrangular3d& outer) const
{
    return digWith(*this, outline, nullptr, QmdTriMesh::DigMethod::Trace, inner, outer);
}

// The rings go on by pointer, so the local list has to live until digWith returns.
bool CGeoMeshTrangular3d::dig(const CGeoPolyline2d& outline,
                              const std::vector<CGeoPolyline2d>& holes, CGeoMeshTrangular3d& inner,
                              CGeoMeshTrangular3d& outer) const
{
    const std::vector<CGeoPolyline3d> rings = planRings(holes);
    return digWith(*this, outline, &rings, QmdTriMesh::DigMethod::Trace, inner, outer);
}

// Takes 3D rings, whose heights stay in the copies but play no part in the dig.
bool CGeoMeshTrangular3d::dig(const CGeoPolyline2d& outline,
                              const std::vector<CGeoPolyline3d>& lines, CGeoMeshTrangular3d& inner,
                              CGeoMeshTrangular3d& outer) const
{
    const std::vector<CGeoPolyline3d> rings = vertexCopies(lines);
    return digWith(*this, outline, &rings, QmdTriMesh::DigMethod::Trace, inner, outer);
}

// Follows the same path as dig with the Embed method, so a change to the shared checks in digWith
// affects both families.
bool CGeoMeshTrangular3d::digEx(const CGeoPolyline2d& outline, CGeoMeshTrangular3d& inner,
                                CGeoMeshTrangular3d& outer) const
{
    return digWith(*this, outline, nullptr, QmdTriMesh::DigMethod::Embed, inner, outer);
}

bool CGeoMeshTrangular3d::digEx(const CGeoPolyline2d& outline,
                                const std::vector<CGeoPolyline2d>& holes,
                                CGeoMeshTrangular3d& inner, CGeoMeshTrangular3d& outer) const
{
    const std::vector<CGeoPolyline3d> rings = planRings(holes);
    return digWith(*this, outline, &rings, QmdTriMesh::DigMethod::Embed, inner, outer);
}

bool CGeoMeshTrangular3d::digEx(const CGeoPolyline2d& outline,
                                const std::vector<CGeoPolyline3d>& lines,
                                CGeoMeshTrangular3d& inner, CGeoMeshTrangular3d& outer) const
{
    const std::vector<CGeoPolyline3d> rings = vertexCopies(lines);
    return digWith(*this, outline, &rings, QmdTriMesh::DigMethod::Embed, inner, outer);
}

// The validity test stands first in the && chain, here and in the edits below, so the engine never
// receives an invalid mesh.
bool CGeoMeshTrangular3d::moveVertexs(const std::vector<CGeoPoint3d>& points,
                                      const CGeoPolyline2d& outline)
{
    return isValid() && QmdTriMesh::meshMoveVertices(*this, points, planPoints(outline));
}

bool CGeoMeshTrangular3d::moveVertex(const CGeoPoint3d& point, double dz, double radius, int mode)
{
    return isValid() && QmdTriMesh::meshMoveVertex(*this, point, dz, radius, mode);
}

bool CGeoMeshTrangular3d::amendEdge(double degrees)
{
    return isValid() && QmdTriMesh::meshAmendEdge(*this, degrees);
}

bool CGeoMeshTrangular3d::explode(std::vector<CGeoMeshTinSurface3d>& parts) const
{
    return explodeInto(*this, parts);
}

bool CGeoMeshTrangular3d::explode(std::vector<CGeoMeshTinSolid3d>& parts) const
{
    return explodeInto(*this, parts);
}

// Only this mesh is changed; the other is read, yet it has to be valid too.
bool CGeoMeshTrangular3d::movePart(const CGeoMeshTrangular3d& other, double clearance)
{
    return isValid() && other.isValid() && QmdTriMesh::meshMovePart(*this, other, clearance);
}

// False also covers an invalid operand, so it proves that the meshes do not cross only when both
// are known to be valid.
bool CGeoMeshTrangular3d::isAcross(const CGeoMeshTrangular3d& other) const
{
    return isValid() && other.isValid() && QmdTriMesh::meshIsAcross(*this, other);
}

} // namespace Vask
