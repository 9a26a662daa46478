// Closed bodies and sheets for the engine's boolean tests: triangle soups
// with shared corners, counter-clockwise seen from outside, that can be
// moved (to survey coordinates among others) and loaded into a store.
#pragma once

#include "CGeoTriangleTopology.h"
#include "CQnMeshData.h"
#include "StrandelTesting.h"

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
    const strandeltest::TestMesh m = strandeltest::icosphere(c, r, level);
    Body b;
    b.points = m.points;
    b.tris = m.tris;
    return b;
}

// The box [lo, hi] with every face split into n x n cells.
inline Body gridBox(const CGeoPoint3d& lo, const CGeoPoint3d& hi, int n)
{
    const strandeltest::TestMesh m = strandeltest::gridBox(lo, hi, n);
    Body b;
    b.points = m.points;
    b.tris = m.tris;
    return b;
}

// A flat sheet [x0, x1] x [y0, y1] at height z, facing up, nx x ny cells.
inline Body sheet(double x0, double y0, double x1, double y1, double z, int nx, int ny)
{
    Body b;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            b.points.emplace_back(x0 + (x1 - x0) * i / nx, y0 + (y1 - y0) * j / ny, z);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i;
            b.tris.push_back({a, a + 1, a + nx + 2});
            b.tris.push_back({a, a + nx + 2, a + nx + 1});
        }
    return b;
}

// The same with n x n cells.
inline Body sheet(double x0, double y0, double x1, double y1, double z, int n)
{
    return sheet(x0, y0, x1, y1, z, n, n);
}

// The bodies side by side in one soup.
inline Body joined(const std::vector<Body>& parts)
{
    Body out;
    for (const Body& b : parts) {
        const int base = static_cast<int>(out.points.size());
        out.points.insert(out.points.end(), b.points.begin(), b.points.end());
        for (const auto& t : b.tris)
            out.tris.push_back({t[0] + base, t[1] + base, t[2] + base});
    }
    return out;
}

} // namespace bodies
