// The package benchmarks' entities: wavy grids of triangles at survey
// coordinates, 32 entities to a row of 100 m steps.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "ElementGeometry.h"

namespace vybench {

constexpr double kGridX = 500000.0, kGridY = 3500000.0;

// The corner of entity e's grid.
inline void gridOrigin(int e, double& x0, double& y0)
{
    x0 = kGridX + 100.0 * (e % 32);
    y0 = kGridY + 100.0 * (e / 32);
}

// Entity e: a wavy grid of `triangles` triangles at survey coordinates.
inline PackageEntity gridEntity(int e, int triangles)
{
    PackageEntity entity;
    entity.guid = "{E" + std::to_string(e) + "}";
    entity.typeCode = "S";
    PackageTriMesh mesh;
    const int columns = 50;
    const int rows = triangles / (2 * columns);
    double x0 = 0, y0 = 0;
    gridOrigin(e, x0, y0);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            mesh.vertices.insert(
                mesh.vertices.end(),
                {x0 + c * 0.5, y0 + r * 0.5, 100.0 + std::sin(c * 0.3) * std::cos(r * 0.2)});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const uint32_t a = uint32_t(r * (columns + 1) + c), b = a + 1, d = a + columns + 1,
                           f = d + 1;
            mesh.faces.insert(mesh.faces.end(), {a, b, f, a, f, d});
        }
    entity.meshes.push_back(mesh);
    return entity;
}

} // namespace vybench
