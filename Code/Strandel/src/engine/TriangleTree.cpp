#include "TriangleTree.h"

#include "CQnMeshData.h"

#include <algorithm>
#include <numeric>

namespace QmdTriMesh {

TriangleTree::TriangleTree(const MeshTriangleSet& triangles)
{
    m_items.assign(triangles.begin(), triangles.end());
    const size_t n = m_items.size();
    if (n == 0)
        return;
    std::vector<Box> boxes(n);
    std::vector<Vask::CGeoPoint3d> centres(n);
    for (size_t i = 0; i < n; ++i) {
        const MeshTriangle* t = m_items[i];
        Box& b = boxes[i];
        b.lo[0] = std::min({t->v[0]->x, t->v[1]->x, t->v[2]->x});
        b.lo[1] = std::min({t->v[0]->y, t->v[1]->y, t->v[2]->y});
        b.lo[2] = std::min({t->v[0]->z, t->v[1]->z, t->v[2]->z});
        b.hi[0] = std::max({t->v[0]->x, t->v[1]->x, t->v[2]->x});
        b.hi[1] = std::max({t->v[0]->y, t->v[1]->y, t->v[2]->y});
        b.hi[2] = std::max({t->v[0]->z, t->v[1]->z, t->v[2]->z});
        centres[i] = Vask::CGeoPoint3d((b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2,
                                       (b.lo[2] + b.hi[2]) / 2);
    }
    m_nodes.reserve(n);
    m_nodes.emplace_back();
    build(0, 0, static_cast<uint32_t>(n), boxes, centres);
    m_leafBoxes.swap(boxes);
}

void TriangleTree::build(uint32_t node, uint32_t first, uint32_t count, std::vector<Box>& boxes,
                         std::vector<Vask::CGeoPoint3d>& centres)
{
    Box box = boxes[first];
    for (uint32_t i = first + 1; i < first + count; ++i)
        for (int k = 0; k < 3; ++k) {
            box.lo[k] = std::min(box.lo[k], boxes[i].lo[k]);
            box.hi[k] = std::max(box.hi[k], boxes[i].hi[k]);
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
    // Order the range by centre along the axis at the median, moving the
    // items, boxes and centres together through an index permutation.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), first);
    const uint32_t half = count / 2;
    auto key = [&](uint32_t i) {
        const Vask::CGeoPoint3d& c = centres[i];
        return axis == 0 ? c.x : (axis == 1 ? c.y : c.z);
    };
    std::nth_element(order.begin(), order.begin() + half, order.end(), [&](uint32_t a, uint32_t b) {
        return key(a) < key(b) || (key(a) == key(b) && a < b);
    });
    std::vector<MeshTriangle*> items(count);
    std::vector<Box> bx(count);
    std::vector<Vask::CGeoPoint3d> cs(count);
    for (uint32_t i = 0; i < count; ++i) {
        items[i] = m_items[order[i]];
        bx[i] = boxes[order[i]];
        cs[i] = centres[order[i]];
    }
    std::copy(items.begin(), items.end(), m_items.begin() + first);
    std::copy(bx.begin(), bx.end(), boxes.begin() + first);
    std::copy(cs.begin(), cs.end(), centres.begin() + first);
    const uint32_t left = static_cast<uint32_t>(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes.emplace_back();
    m_nodes[node].first = left;
    m_nodes[node].count = 0;
    build(left, first, half, boxes, centres);
    build(left + 1, first + half, count - half, boxes, centres);
}

} // namespace QmdTriMesh
