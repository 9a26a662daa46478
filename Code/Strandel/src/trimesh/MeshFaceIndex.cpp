/*
 * Sorts mesh faces into a uniform x, y grid held as one flat item list with per-cell offsets. The
 * constructor counts the listings of each cell, turns the counts into offsets and then fills the
 * list; the queries only read the result. Building and querying both map coordinates through
 * cellRange, so a face and a box meeting in plan share at least one cell.
 */
#include "MeshFaceIndex.h"

#include <algorithm>
#include <cmath>

namespace Vask {

MeshFaceIndex::MeshFaceIndex(const std::vector<CGeoTriangleFace>& faces,
                             const CGeoExtents3d& extents)
    : m_faceCount(faces.size())
{
    m_boxes.resize(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        m_boxes[i] = faces[i].extents();
    const double w = extents.maxPoint().x - extents.minPoint().x;
    const double h = extents.maxPoint().y - extents.minPoint().y;
    m_x0 = extents.minPoint().x;
    m_y0 = extents.minPoint().y;
    m_x1 = extents.maxPoint().x;
    m_y1 = extents.maxPoint().y;
    // Counting at least one face keeps the division below defined for an empty mesh.
    const double n = static_cast<double>(std::max<size_t>(faces.size(), 1));
    if (std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0) {
        // About one face per cell, cells as square as the box allows.
        const double side = std::sqrt(w * h / n);
        // A 20 by 5 box with 100 faces gives side 1, so 20 by 5 cells. The cap of 4096 per axis
        // bounds the offset table for very long or very large meshes.
        m_nx = static_cast<int64_t>(std::clamp(std::ceil(w / side), 1.0, 4096.0));
        m_ny = static_cast<int64_t>(std::clamp(std::ceil(h / side), 1.0, 4096.0));
    } else if (std::isfinite(w) && w > 0.0) {
        m_nx = static_cast<int64_t>(std::clamp(n, 1.0, 4096.0));
    } else if (std::isfinite(h) && h > 0.0) {
        m_ny = static_cast<int64_t>(std::clamp(n, 1.0, 4096.0));
    }
    // The cell size comes from the rounded-up count, not from side, so the cells span the box
    // exactly. A flat or non-finite axis keeps one cell of size 1.
    m_cellX = (std::isfinite(w) && w > 0.0) ? w / static_cast<double>(m_nx) : 1.0;
    m_cellY = (std::isfinite(h) && h > 0.0) ? h / static_cast<double>(m_ny) : 1.0;

    const size_t cells = static_cast<size_t>(m_nx * m_ny);
    // Counts go one slot ahead, so the running sum leaves each cell's start in its own slot:
    // counts 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    m_start.assign(cells + 1, 0);
    // Keeps each face's cell range for the second pass; -1 marks a face that is listed nowhere.
    std::vector<int64_t> range(4 * faces.size(), -1);
    for (size_t i = 0; i < faces.size(); ++i) {
        int64_t x0, x1, y0, y1;
        if (!cellRange(m_boxes[i].minPoint().x, m_boxes[i].maxPoint().x, 0, x0, x1) ||
            !cellRange(m_boxes[i].minPoint().y, m_boxes[i].maxPoint().y, 1, y0, y1))
            continue;
        range[4 * i] = x0;
        range[4 * i + 1] = x1;
        range[4 * i + 2] = y0;
        range[4 * i + 3] = y1;
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                ++m_start[static_cast<size_t>(y * m_nx + x) + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        m_start[c + 1] += m_start[c];
    m_items.resize(m_start[cells]);
    // Write positions that advance per cell while m_start stays intact. Faces are placed in rising
    // order, so every cell's list is ascending, which query and cellAt rely on.
    std::vector<uint32_t> fill(m_start.begin(), m_start.end() - 1);
    for (size_t i = 0; i < faces.size(); ++i) {
        if (range[4 * i] < 0)
            continue;
        for (int64_t y = range[4 * i + 2]; y <= range[4 * i + 3]; ++y)
            for (int64_t x = range[4 * i]; x <= range[4 * i + 1]; ++x)
                m_items[fill[static_cast<size_t>(y * m_nx + x)]++] = static_cast<uint32_t>(i);
    }
}

bool MeshFaceIndex::cellRange(double lo, double hi, int axis, int64_t& first, int64_t& last) const
{
    const double origin = axis == 0 ? m_x0 : m_y0;
    const double far = axis == 0 ? m_x1 : m_y1;
    const double cell = axis == 0 ? m_cellX : m_cellY;
    const int64_t count = axis == 0 ? m_nx : m_ny;
    // Written as a negation so that NaN bounds fail too.
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi))
        return false;
    const double a = std::floor((lo - origin) / cell);
    const double b = std::floor((hi - origin) / cell);
    if (b < 0.0 || a >= static_cast<double>(count)) {
        // Still list a box touching the grid's far edge in the last cell:
        // the edge is the extents' own bound, as origin + cell x count may
        // round below it.
        if (a >= static_cast<double>(count) &&
            (lo <= far || lo <= origin + cell * static_cast<double>(count))) {
            first = last = count - 1;
            return true;
        }
        return false;
    }
    // A range reaching past the grid is cut to it: with origin 0, cell 1 and ten cells, -3 to 2.5
    // gives cells 0 to 2.
    first = static_cast<int64_t>(std::max(a, 0.0));
    last = static_cast<int64_t>(std::min(b, static_cast<double>(count - 1)));
    return true;
}

void MeshFaceIndex::query(const CGeoExtents3d& box, std::vector<uint32_t>& out) const
{
    out.clear();
    int64_t x0, x1, y0, y1;
    if (!cellRange(box.minPoint().x, box.maxPoint().x, 0, x0, x1) ||
        !cellRange(box.minPoint().y, box.maxPoint().y, 1, y0, y1))
        return;
    for (int64_t y = y0; y <= y1; ++y) {
        for (int64_t x = x0; x <= x1; ++x) {
            const size_t c = static_cast<size_t>(y * m_nx + x);
            // Sharing a cell is only a hint, and the grid knows nothing of z, so the stored boxes
            // are compared on all three axes.
            for (uint32_t k = m_start[c]; k < m_start[c + 1]; ++k) {
                const uint32_t f = m_items[k];
                const CGeoExtents3d& b = m_boxes[f];
                if (b.minPoint().x <= box.maxPoint().x && box.minPoint().x <= b.maxPoint().x &&
                    b.minPoint().y <= box.maxPoint().y && box.minPoint().y <= b.maxPoint().y &&
                    b.minPoint().z <= box.maxPoint().z && box.minPoint().z <= b.maxPoint().z)
                    out.push_back(f);
            }
        }
    }
    // A face spanning several visited cells was pushed once for each. A single cell's list is
    // already ascending and free of repeats, so it skips the sort.
    if (x0 != x1 || y0 != y1) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
}

// The pointer leads into m_items and lasts no longer than the index. Callers should go by count,
// since an empty cell inside the grid also gives zero.
const uint32_t* MeshFaceIndex::cellAt(double x, double y, size_t& count) const
{
    count = 0;
    int64_t x0, x1, y0, y1;
    if (!cellRange(x, x, 0, x0, x1) || !cellRange(y, y, 1, y0, y1))
        return nullptr;
    const size_t c = static_cast<size_t>(y0 * m_nx + x0);
    count = m_start[c + 1] - m_start[c];
    return m_items.data() + m_start[c];
}

} // namespace Vask
