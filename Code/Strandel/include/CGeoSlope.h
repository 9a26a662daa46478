// A slope surface as a triangle mesh with soil strips laid over it in a
// row/column grid, one value per strip, and the thrust lines: the lines on
// the slope where the value field spread from the strips to the mesh
// vertices equals a level.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoPolyline3d.h"
#include "GeoEntity.h"

#include <cstdint>
#include <vector>

namespace Vask {

class STRANDEL_API CGeoSlope : public CGeoEntity3d {
    VASK_DECLARE_DYNCREATE(CGeoSlope)
public:
    CGeoSlope() = default;
    ~CGeoSlope() override = default;

    // Gap-filling mode of the node grid: 1, or any other non-zero value; 0
    // disables thrust.
    void setDirections(int directions) { m_directions = directions; }
    // Cell rows and columns (the node grid has one more of each).
    void setRanks(size_t rows, size_t columns)
    {
        m_rowRank = rows;
        m_columnRank = columns;
    }
    // The slope mesh: points and triangles (the first three entries of each
    // list are point numbers).
    void setMesh(const std::vector<CGeoPoint3d>& points,
                 const std::vector<std::vector<int>>& triangles)
    {
        m_meshPoints = points;
        m_meshTriangles = triangles;
    }
    // One entry per strip cell: x its row, y its column, z the number of
    // mesh triangles it owns (cells own consecutive runs of the triangles in
    // cell order); and each cell's value.
    void setSoilStrips(const std::vector<CGeoPoint3d>& cells, const std::vector<double>& values)
    {
        m_stripCells = cells;
        m_stripValues = values;
    }

    // Appends to `lines` the lines on the slope where the value field equals
    // `level` (lines already there stay); true also when no line results.
    // False, doing nothing, while the directions or either rank is 0, for a
    // strip cell outside the grid or whose run of triangles passes the end
    // of the mesh's list, and when the value field or the slope cannot be
    // triangulated. Point numbers outside the mesh are skipped.
    bool thrust(double level, std::vector<CGeoPolyline3d>& lines) const;

private:
    int m_directions = 0;
    uint64_t m_rowRank = 0;
    uint64_t m_columnRank = 0;
    std::vector<CGeoPoint3d> m_meshPoints;
    std::vector<std::vector<int>> m_meshTriangles;
    std::vector<CGeoPoint3d> m_stripCells;
    std::vector<double> m_stripValues;
};

} // namespace Vask
