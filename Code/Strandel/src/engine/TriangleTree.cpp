#include "TriangleTree.h"

#include "CQnMeshData.h"

#include <algorithm>
#include <numeric>

namespace QmdTriMesh {

TriangleTree::TriangleTree(const MeshTriangleSet& triangles)
{
    std::vector<MeshTriangle*> items(triangles.begin(), triangles.end());
    const size_t n = items.size();
    if (n == 0)
        return;
    std::vector<Box> boxes(n);
    std::vector<Vask::CGeoPoint3d> centres(n);
    for (size_t i = 0; i < n; ++i) {
        const Box& b = boxes[i] = boxOf(items[i]);
        centres[i] = Vask::CGeoPoint3d((b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2,
                                       (b.lo[2] + b.hi[2]) / 2);
    }
    // The tree orders a permutation of the triangles in place; items and
    // leaf boxes are laid out in its order once at the end.
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    m_nodes.reserve(n);
    m_nodes.emplace_back();
    std::vector<std::pair<double, uint32_t>> keyed;
    keyed.reserve(n);
    build(0, 0, static_cast<uint32_t>(n), order, boxes, centres, keyed);
    m_items.resize(n);
    m_leafBoxes.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_items[i] = items[order[i]];
        m_leafBoxes[i] = boxes[order[i]];
    }
}

TriangleTree::Box TriangleTree::boxOf(const MeshTriangle* t)
{
    Box b;
    b.lo[0] = std::min({t->v[0]->x, t->v[1]->x, t->v[2]->x});
    b.lo[1] = std::min({t->v[0]->y, t->v[1]->y, t->v[2]->y});
    b.lo[2] = std::min({t->v[0]->z, t->v[1]->z, t->v[2]->z});
    b.hi[0] = std::max({t->v[0]->x, t->v[1]->x, t->v[2]->x});
    b.hi[1] = std::max({t->v[0]->y, t->v[1]->y, t->v[2]->y});
    b.hi[2] = std::max({t->v[0]->z, t->v[1]->z, t->v[2]->z});
    return b;
}

void TriangleTree::build(uint32_t node, uint32_t first, uint32_t count,
                         std::vector<uint32_t>& order, const std::vector<Box>& boxes,
                         const std::vector<Vask::CGeoPoint3d>& centres,
                         std::vector<std::pair<double, uint32_t>>& keyed)
{
    Box box = boxes[order[first]];
    for (uint32_t i = first + 1; i < first + count; ++i) {
        const Box& b = boxes[order[i]];
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = std::min(box.lo[k], b.lo[k]);
            box.hi[k] = std::max(box.hi[k], b.hi[k]);
        }
    }
    static_cast<Box&>(m_nodes[node]) = box;
    if (count <= 4) {
        m_nodes[node].first = first;
        m_nodes[node].count = count;
        return;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
            axis = k;
    // Split the range at the median of the centres along the axis (ties by
    // the triangle's place in the set, so the tree does not depend on how
    // the selection happened to move equal keys).
    // The keys are laid out beside their triangles first, so the selection
    // compares without reaching into the centres; it meets the same
    // comparisons in the same order, so it leaves the same arrangement.
    const uint32_t half = count / 2;
    keyed.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t t = order[first + i];
        const Vask::CGeoPoint3d& c = centres[t];
        keyed[i] = {axis == 0 ? c.x : (axis == 1 ? c.y : c.z), t};
    }
    std::nth_element(
        keyed.begin(), keyed.begin() + half, keyed.end(),
        [](const std::pair<double, uint32_t>& a, const std::pair<double, uint32_t>& b) {
            return a.first < b.first || (a.first == b.first && a.second < b.second);
        });
    for (uint32_t i = 0; i < count; ++i)
        order[first + i] = keyed[i].second;
    const uint32_t left = static_cast<uint32_t>(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes.emplace_back();
    m_nodes[node].first = left;
    m_nodes[node].count = 0;
    build(left, first, half, order, boxes, centres, keyed);
    build(left + 1, first + half, count - half, order, boxes, centres, keyed);
}

} // namespace QmdTriMesh
