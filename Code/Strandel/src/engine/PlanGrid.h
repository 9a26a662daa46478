// A uniform plan grid over a store's triangles, for questions about a plan
// point or a plan box whatever the heights: each cell lists the triangles
// whose plan boxes meet it. A vertical column through a flat mesh meets one
// cell here, where the box octree has to open a node at every level of
// both of its vertical halves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QmdTriMesh {

struct MeshTriangle;
class MeshTriangleSet;

class PlanGrid {
public:
    // Cells about as many as the triangles, at most 4096 a side.
    explicit PlanGrid(const MeshTriangleSet& triangles);

    // Appends every triangle whose plan box meets the plan box [x0, x1] x
    // [y0, y1] (bounds included), each once, in the triangle set's order
    // for a box within one cell.
    void query(double x0, double y0, double x1, double y1, std::vector<MeshTriangle*>& out) const;

private:
    bool cellRange(double lo, double hi, int axis, int64_t& c0, int64_t& c1) const;

    double m_x0 = 0.0, m_y0 = 0.0, m_cell = 1.0;
    int64_t m_nx = 0, m_ny = 0;
    std::vector<uint32_t> m_start; // per cell, into m_entries; one more at the end
    std::vector<MeshTriangle*> m_entries;
};

} // namespace QmdTriMesh
