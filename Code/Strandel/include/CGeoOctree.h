// The kernel's octree of boxes: objects (by address, not owned) filed under
// an axis-aligned box each, found again by box. The root grows toward an
// object outside it; children overlap their neighbours by the tree's ratio so
// that an object lying across a split plane can still descend.
#pragma once

#include "CGeoExtents3d.h"
#include "StrandelExport.h"

#include <memory>
#include <set>
#include <vector>

namespace Vask {

// One stored object with its box.
struct STRANDEL_API CGeoOctreeItem {
    const void* object = nullptr;
    CGeoExtents3d box;
};

class STRANDEL_API CGeoOctreeNode {
public:
    explicit CGeoOctreeNode(const CGeoExtents3d& box);
    ~CGeoOctreeNode();
    CGeoOctreeNode(const CGeoOctreeNode&) = delete;
    CGeoOctreeNode& operator=(const CGeoOctreeNode&) = delete;

    // Frees every item and every child.
    void clear();
    // Replaces the eight children by fresh nodes over the octants of this
    // node's box, each (r + 1) / 2 of the box along every axis.
    void split(double ratio);

    bool isLeaf() const { return !m_children[0]; }
    const CGeoExtents3d& box() const { return m_box; }
    // Items are kept by value: an item's address stays valid until the next
    // insertion into the same node.
    const std::vector<CGeoOctreeItem>& items() const { return m_items; }
    CGeoOctreeNode* child(int i) const { return (i >= 0 && i < 8) ? m_children[i].get() : nullptr; }

private:
    friend class CGeoOctree;
    CGeoExtents3d m_box;
    std::vector<CGeoOctreeItem> m_items;
    std::unique_ptr<CGeoOctreeNode> m_children[8];
};

class STRANDEL_API CGeoOctree {
public:
    // An empty tree (no root), depth limit 10 and ratio 0.2 until createNode.
    CGeoOctree();
    ~CGeoOctree();
    CGeoOctree(const CGeoOctree&) = delete;
    CGeoOctree& operator=(const CGeoOctree&) = delete;

    // Frees the root; depth limit -1, ratio 0.2.
    void clear();
    // Resets the tree over a box widened by (max - min) * ratio / 2 on each
    // side; depth limit 8. Returns the new root.
    CGeoOctreeNode* createNode(double minX, double minY, double minZ, double maxX, double maxY,
                               double maxZ, double ratio);
    // Files an object under a box, descending from `node` (normally the root)
    // with `depth` counting the levels passed (start at -1). Returns the node
    // that received the item; null for a box with a non-finite or inverted
    // coordinate, or when the tree has no root.
    CGeoOctreeNode* insert(CGeoOctreeNode* node, const void* object, const CGeoExtents3d& box,
                           int& depth);
    // Insertion from the root with the counter at -1.
    CGeoOctreeNode* insert(const void* object, const CGeoExtents3d& box);
    // Enlarges the tree toward a box outside the root; the old root becomes
    // the child on the growth side.
    void growRoot(const CGeoExtents3d& box);
    // Appends the objects of all items at any depth whose boxes overlap the
    // query box (touching counts).
    void query(const CGeoOctreeNode* node, const CGeoExtents3d& box,
               std::vector<const void*>& out) const;
    void query(const CGeoExtents3d& box, std::vector<const void*>& out) const
    {
        query(m_root.get(), box, out);
    }
    // Counts the overlapping items, giving up once the count passes `limit`;
    // answers the count, or limit + 1.
    size_t count(const CGeoExtents3d& box, size_t limit) const;
    // Adds the items of the leaves reached through children overlapping the
    // box; items of inner nodes are never collected.
    void collectLeaves(const CGeoOctreeNode* node, const CGeoExtents3d& box,
                       std::set<const CGeoOctreeItem*>& out) const;
    // The items of `tree` on the side of `other`'s root box.
    static std::set<const CGeoOctreeItem*> nearCandidates(const CGeoOctree& tree,
                                                          std::set<const CGeoOctreeItem*>& out,
                                                          const CGeoOctree& other);

    CGeoOctreeNode* root() const { return m_root.get(); }
    int depthLimit() const { return m_depthLimit; }
    double ratio() const { return m_ratio; }

private:
    template <class F>
    void visitOverlapping(const CGeoOctreeNode* node, const CGeoExtents3d& box, F&& onItem) const;

    std::unique_ptr<CGeoOctreeNode> m_root;
    int m_depthLimit = 10;
    double m_ratio = 0.2;
};

// True unless one box lies strictly beyond the other along some axis.
STRANDEL_API bool octreeBoxesOverlap(const CGeoExtents3d& a, const CGeoExtents3d& b);

} // namespace Vask
