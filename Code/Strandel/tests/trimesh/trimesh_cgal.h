// A kernel mesh as a CGAL surface mesh, for tests that check the kernel's
// results against CGAL.
#pragma once

#include "CGeoMeshTrangular3d.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <map>
#include <tuple>

namespace TrimeshCgal {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

// The faces as a CGAL mesh, equal corners shared; empty when they do not
// make a polygon mesh.
inline Mesh meshOf(const Vask::CGeoMeshTrangular3d& m)
{
    Mesh out;
    std::map<std::tuple<double, double, double>, Mesh::Vertex_index> at;
    for (const Vask::CGeoTriangleFace& f : m.faces()) {
        Mesh::Vertex_index v[3];
        for (unsigned k = 0; k < 3; ++k) {
            const auto key = std::make_tuple(f[k].x, f[k].y, f[k].z);
            auto it = at.find(key);
            if (it == at.end())
                it = at.emplace(key, out.add_vertex(K::Point_3(f[k].x, f[k].y, f[k].z))).first;
            v[k] = it->second;
        }
        if (out.add_face(v[0], v[1], v[2]) == Mesh::null_face())
            return Mesh();
    }
    return out;
}

} // namespace TrimeshCgal
