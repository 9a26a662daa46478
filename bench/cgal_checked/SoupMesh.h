// The mesh of a triangle soup as the floors build it, in a header of its
// own so that the checked peer (CGAL's preconditions on) and a benchmark
// compiled bare build it alike.
#pragma once

#include "CgalCheckedPeer.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace cgalchecked {

// The soup's triangles (three unshared points each) as a mesh: equal points
// become one vertex through a hash on their exact coordinates.
template <class Mesh> Mesh soupMesh(const FlatMesh& soup)
{
    struct Key {
        double x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
        size_t operator()(const Key& k) const
        {
            const std::hash<double> h;
            return h(k.x) ^ (h(k.y) * 0x9E3779B97F4A7C15ull) ^ (h(k.z) * 0xC2B2AE3D27D4EB4Full);
        }
    };
    Mesh mesh;
    std::unordered_map<Key, typename Mesh::Vertex_index, Hash> at;
    at.reserve(soup.points.size() / 3);
    std::vector<typename Mesh::Vertex_index> v(soup.points.size() / 3);
    for (size_t i = 0; i < v.size(); ++i) {
        const Key k{soup.points[3 * i], soup.points[3 * i + 1], soup.points[3 * i + 2]};
        const auto found = at.emplace(k, Mesh::null_vertex());
        if (found.second)
            found.first->second = mesh.add_vertex(typename Mesh::Point(k.x, k.y, k.z));
        v[i] = found.first->second;
    }
    for (size_t i = 0; i + 2 < soup.triangles.size(); i += 3)
        mesh.add_face(v[soup.triangles[i]], v[soup.triangles[i + 1]], v[soup.triangles[i + 2]]);
    return mesh;
}

} // namespace cgalchecked
