// Vertex normals of indexed triangle meshes for smooth shading.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <vector>

namespace Vask {

// Gives every corner of every triangle a unit normal: element 3i + j of
// `normals` belongs to corner j of triangle i. The normals of the triangles
// meeting at a vertex index are averaged, each weighted by its angle at that
// corner, across triangles whose smoothing groups share a bit; a triangle in
// group 0 keeps its own normal. `groups` holds one bit mask per triangle
// (low 32 bits used); when it is empty the groups are derived by welding
// coincident points and flooding across shared edges whose dihedral angle is
// below 30 degrees (or within 30 degrees of a half turn). Triangles beyond
// the end of a shorter group list are in group 0. A triangle with fewer than
// three indices, or with an index outside `points`, gets zero normals and
// takes no part in any average.
STRANDEL_API void calculateNormals(const std::vector<CGeoPoint3d>& points,
                                   const std::vector<std::vector<int>>& triangles,
                                   std::vector<CGeoVector3d>& normals,
                                   const std::vector<unsigned long long>& groups);

} // namespace Vask
