#pragma once
// What the IFC tests measure of a mesh: its triangles, volume, box, the
// area it turns along each axis and the edges that are not met once each
// way (none on a closed, crack-free surface).
#include "IfcTessellate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace orvista::ifc::testing {

// One item's triangles with the measures the tests compare.
struct Solid {
    bool made = false;
    size_t triangles = 0;
    double volume = 0;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    int unpairedEdges = 0;      // edges (corners welded by position) not met once each way
    double flux[3] = {0, 0, 0}; // the faces' areas along their normals
    std::vector<std::string> log;
};

inline void Collect(const ItemMesh& m, std::vector<double>& pts,
                    std::vector<std::array<uint32_t, 3>>& tris)
{
    const auto base = static_cast<uint32_t>(pts.size() / 3);
    pts.insert(pts.end(), m.points.begin(), m.points.end());
    for (const auto& t : m.triangles)
        tris.push_back({base + t[0], base + t[1], base + t[2]});
    for (const ItemMesh& c : m.children)
        Collect(c, pts, tris);
}

inline Solid Measure(const ItemMesh& mesh)
{
    Solid s;
    std::vector<double> pts;
    std::vector<std::array<uint32_t, 3>> tris;
    Collect(mesh, pts, tris);
    s.triangles = tris.size();
    // Corners welded by their position (rounded to 1e-7).
    std::map<std::array<long long, 3>, uint32_t> weld;
    std::vector<uint32_t> id(pts.size() / 3);
    for (size_t i = 0; i < id.size(); ++i) {
        std::array<long long, 3> k{};
        for (int c = 0; c < 3; ++c) {
            k[c] = std::llround(pts[3 * i + c] * 1e7);
            s.lo[c] = std::min(s.lo[c], pts[3 * i + c]);
            s.hi[c] = std::max(s.hi[c], pts[3 * i + c]);
        }
        id[i] = weld.emplace(k, uint32_t(weld.size())).first->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (const auto& t : tris) {
        const double* a = &pts[3 * t[0]];
        const double* b = &pts[3 * t[1]];
        const double* c = &pts[3 * t[2]];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        s.flux[0] += (u[1] * v[2] - u[2] * v[1]) / 2;
        s.flux[1] += (u[2] * v[0] - u[0] * v[2]) / 2;
        s.flux[2] += (u[0] * v[1] - u[1] * v[0]) / 2;
        s.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                     a[2] * (b[0] * c[1] - b[1] * c[0])) /
                    6;
        for (int k = 0; k < 3; ++k)
            ++edges[{id[t[k]], id[t[(k + 1) % 3]]}];
    }
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (n != 1 || back == edges.end() || back->second != 1)
            ++s.unpairedEdges;
    }
    return s;
}

} // namespace orvista::ifc::testing
