// The engine's loose octree of payload boxes: each entry is an opaque payload
// (a triangle or vertex record of a mesh store, never owned by the tree) with
// its axis-aligned bounding box, kept beside it or, in a tree made with a box
// function, worked out from the payload when asked for. Children overlap their neighbours by the
// looseness factor so that a box lying across a mid-plane can still sink.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QmdTriMesh {

// min x, min y, min z, max x, max y, max z; all bounds inclusive.
struct OctBox {
    double lo[3] = {0.0, 0.0, 0.0};
    double hi[3] = {0.0, 0.0, 0.0};

    OctBox() = default;
    OctBox(double x0, double y0, double z0, double x1, double y1, double z1)
        : lo{x0, y0, z0},
          hi{x1, y1, z1}
    {
    }
    // This box holds b on every axis.
    bool contains(const OctBox& b) const;
    // The boxes share at least one point (touching counts). Inline: the
    // searches ask it of every candidate.
    bool overlaps(const OctBox& b) const
    {
        for (int a = 0; a < 3; ++a)
            if (lo[a] > b.hi[a] || b.lo[a] > hi[a])
                return false;
        return true;
    }
    // Every coordinate is a finite number.
    bool isFinite() const
    {
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]))
                return false;
        return true;
    }
};

// The eight child boxes of `box` for looseness k, in slot order: per axis the
// child spans (1 + k) / 2 of the parent from its low or its high end.
// Slot: 0 (lo,lo,hi) 1 (lo,hi,hi) 2 (hi,hi,hi) 3 (hi,lo,hi)
//       4 (lo,lo,lo) 5 (lo,hi,lo) 6 (hi,hi,lo) 7 (hi,lo,lo).
std::array<OctBox, 8> splitBoxOctants(const OctBox& box, double k);

// The box of a payload, for a tree that keeps no boxes of its own: the
// payload's owner keeps the box unchanged while the payload is filed (it
// takes the payload out before changing what the box is made from).
using OctBoxOf = OctBox (*)(const void* payload);

class BoxOctreeNode {
public:
    explicit BoxOctreeNode(const OctBox& box) : m_box(box) {}
    BoxOctreeNode(const BoxOctreeNode&) = delete;
    BoxOctreeNode& operator=(const BoxOctreeNode&) = delete;

    // Replaces any children by eight new empty ones over splitBoxOctants.
    void subdivide(double k);
    // Drops the entries and the children; the node stays.
    void clear();

    const OctBox& box() const { return m_box; }
    // The payloads filed here, in the order they were filed.
    const std::vector<void*>& payloads() const { return m_payloads; }
    bool hasChildren() const { return static_cast<bool>(m_children[0]); }
    BoxOctreeNode* child(int slot) const { return m_children[slot].get(); }

private:
    friend class BoxOctree;
    OctBox m_box;
    std::vector<void*> m_payloads;
    std::vector<OctBox> m_boxes; // the payloads' boxes; empty where the tree works them out
    std::unique_ptr<BoxOctreeNode> m_children[8];
};

class BoxOctree {
public:
    BoxOctree() = default;
    BoxOctree(const BoxOctree&) = delete;
    BoxOctree& operator=(const BoxOctree&) = delete;

    // A new empty root over the box widened by k x size / 2 on each side;
    // maximum depth 8. Null (and no root) for a box that is not finite. With
    // boxOf the tree keeps only the payloads and asks boxOf for their boxes
    // (which must then be the boxes given at insertion).
    BoxOctreeNode* create(double minX, double minY, double minZ, double maxX, double maxY,
                          double maxZ, double k, OctBoxOf boxOf = nullptr);
    // Files a payload; answers the node holding it. Null without a root and
    // for a box with a non-finite coordinate (such a box is never filed).
    BoxOctreeNode* insert(void* payload, const OctBox& box);
    // Files every payload of `items` (pointers) with the box boxOf(item)
    // gives, as insert() would, one after the other. ahead(item) is
    // called for the item a few places further on before each box is
    // worked out (to ask for its memory early); it changes nothing filed.
    template <class Items, class BoxOf, class Ahead>
    void insertMany(const Items& items, BoxOf boxOf, Ahead ahead)
    {
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i + kAhead < items.size())
                ahead(items[i + kAhead]);
            const OctBox box = boxOf(items[i]);
            if (BoxOctreeNode* n = nodeFor(box)) {
                n->m_payloads.push_back(items[i]);
                if (!m_boxOf)
                    n->m_boxes.push_back(box);
            }
        }
    }
    template <class Items, class BoxOf> void insertMany(const Items& items, BoxOf boxOf)
    {
        insertMany(items, boxOf, [](const auto&) {});
    }
    // The node insert() would file this box in (nodes are made and the root
    // grown as needed); null where insert() would refuse the box.
    BoxOctreeNode* nodeFor(const OctBox& box);
    // Deletes the entry of this payload; `box` must be its insertion box.
    bool remove(void* payload, const OctBox& box);
    // Appends the payload of every entry whose box overlaps `box`.
    void queryBox(const OctBox& box, std::vector<void*>& out) const;
    bool anyInBox(const OctBox& box) const;
    // Clears every part of this tree whose node box meets no entry of other.
    void pruneAgainst(const BoxOctree& other);
    // Every payload: a node's entries, then its children in slot order.
    void collectAll(std::vector<void*>& out) const;

    BoxOctreeNode* root() const { return m_root.get(); }
    int maxDepth() const { return m_maxDepth; }
    double looseness() const { return m_looseness; }

private:
    void grow(const OctBox& box);
    // The first child of `node` (in slot order) whose box contains `box`,
    // or null; the node has children.
    BoxOctreeNode* childFor(const BoxOctreeNode* node, const OctBox& box, int depth) const;
    OctBox entryBox(const BoxOctreeNode* node, size_t i) const
    {
        return m_boxOf ? m_boxOf(node->m_payloads[i]) : node->m_boxes[i];
    }
    void queryNode(const BoxOctreeNode* node, const OctBox& box, std::vector<void*>& out) const;
    bool anyNode(const BoxOctreeNode* node, const OctBox& box) const;

    std::unique_ptr<BoxOctreeNode> m_root;
    OctBoxOf m_boxOf = nullptr;
    int m_maxDepth = 8;
    int m_grown = 0; // roots put on top of the first one
    double m_looseness = 0.0;
};

} // namespace QmdTriMesh
