// The editing operations the kernel's triangle meshes run on the mesh
// engine whatever algorithm library is chosen: digging along plan outlines,
// exploding into parts, moving vertices, amending borders, pressing one
// mesh under another and the crossing test. Each loads fresh stores about a
// local origin (so the engine's metre-sized constants hold at survey
// coordinates), runs one operation and writes a result back only when the
// operation succeeds.
#pragma once

#include "CGeoMeshTrangular3d.h"
#include "CGeoPolyline3d.h"
#include "CGeoTriangle3d.h"

#include <vector>

namespace QmdTriMesh {

// How an outline is laid into the mesh: traced over its triangles, or
// draped and inserted as constraint edges.
enum class DigMethod { Trace, Embed };

// Cuts the mesh along the closed plan outline (z unused): inner takes the
// triangles inside the outline and outside every hole, outer the rest.
// Both results are cleared first; an empty part stays empty. False when the
// outline cannot be laid in or nothing results.
bool meshDig(const Vask::CGeoMeshTrangular3d& mesh, const std::vector<Vask::CGeoPoint3d>& outline,
             const std::vector<Vask::CGeoPolyline3d>* holes, DigMethod method,
             Vask::CGeoMeshTrangular3d& inner, Vask::CGeoMeshTrangular3d& outer);
// The mesh's parts (CQnMeshTrans::explode), each as a triangle list.
bool meshExplode(const Vask::CGeoMeshTrangular3d& mesh,
                 std::vector<std::vector<Vask::CGeoTriangle3d>>& parts);
bool meshMoveVertices(Vask::CGeoMeshTrangular3d& mesh, const std::vector<Vask::CGeoPoint3d>& points,
                      const std::vector<Vask::CGeoPoint3d>& outline);
bool meshMoveVertex(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoPoint3d& point, double dz,
                    double radius, int mode);
bool meshAmendEdge(Vask::CGeoMeshTrangular3d& mesh, double degrees);
bool meshMovePart(Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoMeshTrangular3d& other,
                  double clearance);
bool meshIsAcross(const Vask::CGeoMeshTrangular3d& mesh, const Vask::CGeoMeshTrangular3d& other);

} // namespace QmdTriMesh
