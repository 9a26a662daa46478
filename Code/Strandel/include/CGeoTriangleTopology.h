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

    // Empties points and index lists; the original parameter indexes stay.
    void clear();
    size_t pointSize() const { return m_points.size(); }
    size_t indexSize() const { return m_indexes.size(); }
    size_t originalParaIdxsSize() const { return m_paraIdxs.size(); }
    // New points are (0, 0, 0), new index lists empty, new parameter indexes 0.
    void pointResize(size_t n);
    void indexResize(size_t n);
    void originalParaIdxsSize(size_t n);

    // Stores copies; no merging (DuplicateRemoval does that when asked).
    void set(const std::vector<CGeoPoint3d>& points, const std::vector<std::vector<int>>& lists);
    // The same, and the original parameter indexes become a copy of paraIdxs.
    void set(const std::vector<CGeoPoint3d>& points, const std::vector<std::vector<int>>& lists,
             const std::vector<int>& paraIdxs);
    // Flat exchange arrays: (x, y, z) per point and three indexes per
    // triangle (trailing values that make no whole point or triangle are
    // ignored). False, with the record unchanged, when an index names no
    // point or does not fit 32 bits. No merging.
    bool set(const std::vector<double>& coords, const std::vector<uint64_t>& indexes);
    // One triangle per entry, three unshared points each.
    void set(const std::vector<CGeoTriangleFace>& faces);
    void set(const std::vector<CGeoTriangle3d>& triangles);

    // Merges points closer than `pointTol` (the first point of a cluster in
    // exact lexicographic order survives), drops triangles that lose a corner
    // to a merge and repeated triangles (the same three corners in the same
    // turning order), and drops points no triangle uses. Points come out in
    // exact lexicographic order; triangles keep their order. Original
    // parameter indexes stay in step: one per triangle follows the surviving
    // triangles, else one per point follows the merged points (the first
    // original of each), else they are left as they are.
    void DuplicateRemoval(double pointTol = 0.01);

    const std::vector<CGeoPoint3d>& points() const { return m_points; }
    const std::vector<std::vector<int>>& indexs() const { return m_indexes; }
    const std::vector<int>& originalParaIdxs() const { return m_paraIdxs; }
    void points(std::vector<CGeoPoint3d>& out) const { out = m_points; }
    void indexs(std::vector<std::vector<int>>& out) const { out = m_indexes; }
    void originalParaIdxs(std::vector<int>& out) const { out = m_paraIdxs; }
    void get(std::vector<CGeoPoint3d>& points, std::vector<std::vector<int>>& lists) const;
    void get(std::vector<CGeoPoint3d>& points, std::vector<std::vector<int>>& lists,
             std::vector<int>& paraIdxs) const;
    // The flat exchange arrays of set(coords, indexes); indexes widened with
    // their sign.
    void get(std::vector<double>& coords, std::vector<uint64_t>& indexes) const;
    // Triangles of the index lists; a list with fewer than three entries or an
    // index outside the points gives no triangle. Returns the number written.
    int get(std::vector<CGeoTriangle3d>& out) const;
    // The same as faces whose face and corner normals are the unit normal.
    int get(std::vector<CGeoTriangleFace>& out) const;

    // Same counts, exactly equal points in order, equal index lists in order
    // (the parameter indexes take no part).
    bool isEqualTo(const CGeoTriangleTopology& other) const;
    bool operator==(const CGeoTriangleTopology& other) const { return isEqualTo(other); }
    bool operator!=(const CGeoTriangleTopology& other) const { return !isEqualTo(other); }

    // Swaps entries 1 and 2 of every index list.
    void reverse();
    CGeoTriangleTopology& transformBy(const CGeoMatrix3d& m);

private:
    std::vector<CGeoPoint3d> m_points;
    std::vector<std::vector<int>> m_indexes;
    std::vector<int> m_paraIdxs;
};

} // namespace Vask
