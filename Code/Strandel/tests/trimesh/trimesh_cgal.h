// A kernel mesh as a CGAL surface mesh, for tests that check the kernel's
// results against CGAL.
#pragma once

#include "CGeoMeshTrangular3d.h"
#include "CgalReference.h"

#include <vector>

namespace TrimeshCgal {

using Mesh = CgalReference::Mesh;

inline CgalReference::Point pointOf(const Vask::CGeoPoint3d& p) { return {p.x, p.y, p.z}; }

// The faces as a CGAL mesh, equal corners shared; empty when they do not
// make a polygon mesh.
inline Mesh meshOf(const Vask::CGeoMeshTrangular3d& m)
{
    std::vector<CgalReference::Triangle> tris;
    for (const Vask::CGeoTriangleFace& f : m.faces())
        tris.push_back({pointOf(f[0]), pointOf(f[1]), pointOf(f[2])});
    return Mesh::ofTriangles(tris);
}

} // namespace TrimeshCgal
