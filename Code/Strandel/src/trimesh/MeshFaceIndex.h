// Plan grid over the faces of a mesh: every face is listed in each cell its
// plan box touches. Kernel internal; it answers box queries and vertical-line
// queries in face order.
#pragma once

#include "CGeoExtents3d.h"
#include "CGeoTriangle3d.h"

#include <cstdint>
#include <vector>

namespace Vask {

class MeshFaceIndex {
public:
    // Builds over the faces; `extents` is their union box.
    MeshFaceIndex(const std::vector<CGeoTriangleFace>& faces, const CGeoExtents3d& extents);

    size_t faceCount() const { return m_faceCount; }
    // Faces whose boxes meet the box (touching counts), ascending, no repeats.
    void query(const CGeoExtents3d& box, std::vector<uint32_t>& out) const;
    // Faces listed in the cell holding the plan point (ascending), or none
    // when the point lies outside the grid. The faces' plan boxes may still
    // miss the point.
    const uint32_t* cellAt(double x, double y, size_t& count) const;

private:
    bool cellRange(double lo, double hi, int axis, int64_t& first, int64_t& last) const;

    size_t m_faceCount = 0;
    double m_x0 = 0.0, m_y0 = 0.0;
    double m_x1 = 0.0, m_y1 = 0.0; // the extents' far bounds
    double m_cellX = 1.0, m_cellY = 1.0;
    int64_t m_nx = 1, m_ny = 1;
    std::vector<uint32_t> m_start; // m_nx * m_ny + 1 offsets into m_items
    std::vector<uint32_t> m_items;
    std::vector<CGeoExtents3d> m_boxes;
};

} // namespace Vask
