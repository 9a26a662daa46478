#pragma once
// Normals of a 3DS mesh per face corner, smoothing groups honoured: a
// corner of a face in no group takes the face's normal; otherwise the sum
// of the normals of the faces around its vertex that share a group with the
// face, each direction counted once, made unit length. The result lib3ds
// computes, without a heap block per face corner.
#include <lib3ds/mesh.h>

#include <vector>

namespace orvista {

// Nine floats per face: the normals of its three corners.
void CornerNormals(const Lib3dsMesh& mesh, std::vector<float>& normals);

} // namespace orvista
