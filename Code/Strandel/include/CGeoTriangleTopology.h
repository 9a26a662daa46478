// Shared-vertex triangle record: points and one index triple per triangle.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoMatrix3d.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vask {

class CGeoTriangle3d;
class CGeoTriangleFace;

class STRANDEL_API CGeoTriangleTopology {
public:
    CGeoTriangleTopology() = default;
    CGeoTriangleTopology(const CGeoTriangleTopology&) = default;
    CGeoTriangleTopology& operator=(const CGeoTriangleTopology&) = default;

    void clear();
    size_t pointSize() const { return m_points.size(); }
    size_t indexSize() const { return m_indexes.size(); }

    // Stores copies; no merging (DuplicateRemoval does that when asked).
    void set(const std::vector<CGeoPoint3d>& points, const std::vector<std::vector<int>>& lists);
    // One triangle per entry, three unshared points each.
    void set(const std::vector<CGeoTriangleFace>& faces);
    void set(const std::vector<CGeoTriangle3d>& triangles);

    // Merges points closer than `pointTol` (the first point of a cluster in
    // exact lexicographic order survives), drops triangles that lose a corner
    // to a merge and repeated triangles (the same three corners in the same
    // turning order), and drops points no triangle uses. Points come out in
    // exact lexicographic order; triangles keep their order.
    void DuplicateRemoval(double pointTol = 0.01);

    const std::vector<CGeoPoint3d>& points() const { return m_points; }
    const std::vector<std::vector<int>>& indexs() const { return m_indexes; }
    void get(std::vector<CGeoPoint3d>& points, std::vector<std::vector<int>>& lists) const;
    // Triangles of the index lists; a list with fewer than three entries or an
    // index outside the points gives no triangle. Returns the number written.
    int get(std::vector<CGeoTriangle3d>& out) const;

    // Same counts, exactly equal points in order, equal index lists in order.
    bool isEqualTo(const CGeoTriangleTopology& other) const;
    bool operator==(const CGeoTriangleTopology& other) const { return isEqualTo(other); }
    bool operator!=(const CGeoTriangleTopology& other) const { return !isEqualTo(other); }

    // Swaps entries 1 and 2 of every index list.
    void reverse();
    CGeoTriangleTopology& transformBy(const CGeoMatrix3d& m);

private:
    std::vector<CGeoPoint3d> m_points;
    std::vector<std::vector<int>> m_indexes;
};

} // namespace Vask
