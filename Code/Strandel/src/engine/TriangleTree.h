// A bounding-volume tree over a store's triangles for nearest-triangle
// questions: boxes split at the median of the triangles' centres along
// their longest side, a few triangles in each leaf. Built once over a fixed
// set of triangles; the store makes a new one after the triangles changed.
#pragma once

#include "CGeoPoint3d.h"
#include "GeoBoxDistance.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace QmdTriMesh {

struct MeshTriangle;
class MeshTriangleSet;

class TriangleTree {
public:
    struct Box {
        double lo[3];
        double hi[3];
    };

    explicit TriangleTree(const MeshTriangleSet& triangles);

    // The box a triangle is filed under, and the squared distance from p to
    // a box (0 inside) as the walk measures it.
    static Box boxOf(const MeshTriangle* t);
    static double boxDistance(const Vask::CGeoPoint3d& p, const Box& b)
    {
        return Vask::squaredDistanceToBox(p, b);
    }

    // Visits the leaves nearest box first: bound() answers the squared
    // distance beyond which nothing is wanted any more (it may shrink while
    // the walk goes on), visit(triangle) is called for every triangle whose
    // box lies within it.
    template <class Bound, class Visit>
    void nearest(const Vask::CGeoPoint3d& p, Bound&& bound, Visit&& visit) const
    {
        if (m_nodes.empty())
            return;
        struct Item {
            double d;
            uint32_t node;
        };
        // Median splits keep the depth under 32 for any 32-bit count, and a
        // walk holds at most one waiting sibling per level.
        Item stack[64];
        unsigned top = 0;
        stack[top++] = {boxDistance(p, m_nodes[0]), 0};
        while (top > 0) {
            const Item it = stack[--top];
            if (it.d > bound())
                continue;
            const Node& n = m_nodes[it.node];
            if (n.count > 0) {
                for (uint32_t k = n.first; k < n.first + n.count; ++k)
                    if (boxDistance(p, m_leafBoxes[k]) <= bound())
                        visit(m_items[k]);
                continue;
            }
            const uint32_t a = n.first, b = n.first + 1;
            const double da = boxDistance(p, m_nodes[a]), db = boxDistance(p, m_nodes[b]);
            // The nearer child is taken first (pushed last).
            if (da <= db) {
                stack[top++] = {db, b};
                stack[top++] = {da, a};
            } else {
                stack[top++] = {da, a};
                stack[top++] = {db, b};
            }
        }
    }

private:
    struct Node : Box {
        uint32_t first = 0; // leaf: first item; inner: first of two children
        uint32_t count = 0; // items in a leaf, 0 for an inner node
    };
    // `keyed` is room for the split's keys, shared down the recursion.
    void build(uint32_t node, uint32_t first, uint32_t count, std::vector<uint32_t>& order,
               const std::vector<Box>& boxes, const std::vector<Vask::CGeoPoint3d>& centres,
               std::vector<std::pair<double, uint32_t>>& keyed);

    std::vector<Node> m_nodes;
    std::vector<MeshTriangle*> m_items;
    std::vector<Box> m_leafBoxes;
};

} // namespace QmdTriMesh
