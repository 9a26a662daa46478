// Closed bodies and sheets for the engine's boolean tests: triangle soups
// with shared corners, counter-clockwise seen from outside, that can be
// moved (to survey coordinates among others) and loaded into a store.
#pragma once

#include "CGeoTriangleTopology.h"
#include "CQnMeshData.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace bodies {

using Vask::CGeoPoint3d;

struct Body {
    std::vector<CGeoPoint3d> points;
    std::vector<std::array<int, 3>> tris;

    Body moved(double dx, double dy, double dz) const
    {
        Body b = *this;
        for (CGeoPoint3d& p : b.points)
            p = CGeoPoint3d(p.x + dx, p.y + dy, p.z + dz);
        return b;
    }
    Vask::CGeoTriangleTopology topology() const
    {
        std::vector<std::vector<int>> lists;
        for (const auto& t : tris)
            lists.push_back({t[0], t[1], t[2]});
        Vask::CGeoTriangleTopology topo;
        topo.set(points, lists);
        return topo;
    }
    void load(QmdTriMesh::CQnMeshData& store) const
    {
        store.setTopology(topology(), true, Vask::CGeoContext::gTol.equalPoint());
    }
};

// The box [x0, x1] x [y0, y1] x [z0, z1], two triangles a face.
inline Body box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    Body b;
    for (int i = 0; i < 8; ++i)
        b.points.emplace_back(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        b.tris.push_back({q[0], q[1], q[2]});
        b.tris.push_back({q[0], q[2], q[3]});
    }
    return b;
}

// A sphere of radius r about c from an icosahedron split `level` times.
inline Body icosphere(const CGeoPoint3d& c, double r, int level)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> p{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                         {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                         {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> f{{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                      {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                      {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                      {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto unit = [](std::array<double, 3> v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    for (auto& v : p)
        v = unit(v);
    for (int k = 0; k < level; ++k) {
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            const auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            p.push_back(unit({p[a][0] + p[b][0], p[a][1] + p[b][1], p[a][2] + p[b][2]}));
            return mid[key] = static_cast<int>(p.size()) - 1;
        };
        std::vector<std::array<int, 3>> g;
        for (const auto& tri : f) {
            const int a = middle(tri[0], tri[1]), b = middle(tri[1], tri[2]),
                      d = middle(tri[2], tri[0]);
            g.push_back({tri[0], a, d});
            g.push_back({tri[1], b, a});
            g.push_back({tri[2], d, b});
            g.push_back({a, b, d});
        }
        f.swap(g);
    }
    Body b;
    for (const auto& v : p)
        b.points.emplace_back(c.x + r * v[0], c.y + r * v[1], c.z + r * v[2]);
    b.tris = f;
    return b;
}

// A flat sheet [x0, x1] x [y0, y1] at height z, facing up, n x n cells.
inline Body sheet(double x0, double y0, double x1, double y1, double z, int n)
{
    Body b;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            b.points.emplace_back(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * j / n, z);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            b.tris.push_back({a, a + 1, a + n + 2});
            b.tris.push_back({a, a + n + 2, a + n + 1});
        }
    return b;
}

} // namespace bodies
