/*
 * Keeps object pointers with their boxes in a tree whose nodes split into eight children, and
 * finds the items that overlap a given box. createNode must lay down the root first: without one,
 * insert returns null. An insert walks down through children that contain the whole box, as far as
 * the depth limit allows, and puts a larger root on top when the box falls outside its start node.
 * Searches walk down with explicit stacks; query and count share one walk that skips subtrees
 * missing the box.
 */
#include "CGeoOctree.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

// Infinite, NaN and inverted boxes fail. The growing loop in insert depends on this: no root can
// ever contain a NaN bound, so the loop would not end.
bool finiteBox(const CGeoExtents3d& b)
{
    const CGeoPoint3d& lo = b.minPoint();
    const CGeoPoint3d& hi = b.maxPoint();
    return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) &&
           std::isfinite(hi.x) && std::isfinite(hi.y) && std::isfinite(hi.z) && lo.x <= hi.x &&
           lo.y <= hi.y && lo.z <= hi.z;
}

// Shared faces count as inside, so a box that exactly fills a node still belongs to it.
bool contains(const CGeoExtents3d& outer, const CGeoExtents3d& inner)
{
    const CGeoPoint3d& olo = outer.minPoint();
    const CGeoPoint3d& ohi = outer.maxPoint();
    const CGeoPoint3d& ilo = inner.minPoint();
    const CGeoPoint3d& ihi = inner.maxPoint();
    return olo.x <= ilo.x && ihi.x <= ohi.x && olo.y <= ilo.y && ihi.y <= ohi.y && olo.z <= ilo.z &&
           ihi.z <= ohi.z;
}

// Octant slot of a growth direction: high (true) or low half along x, y, z.
int octantOf(bool highX, bool highY, bool highZ)
{
    // For example, high x and low y in the low-z layer give upper[1][0] + 4 = 7.
    static const int upper[2][2] = {{0, 1}, {3, 2}}; // [highX][highY] in the high-z layer
    return upper[highX][highY] + (highZ ? 0 : 4);
}

// The set receives the addresses of items stored in the node, so it must not be used after the
// tree is changed or cleared.
void collectAll(const CGeoOctreeNode* node, std::set<const CGeoOctreeItem*>& out)
{
    for (const CGeoOctreeItem& item : node->items())
        out.insert(&item);
}

// Follows the given octants at each level and takes whole leaves without a box test. Where one of
// those children is an empty leaf, all eight are followed from that node instead, so an empty
// octant does not end the search there.
void visitNear(const CGeoOctreeNode* node, const std::vector<int>& octants,
               std::set<const CGeoOctreeItem*>& out)
{
    // An explicit stack: the depth is bounded, but the walk stays flat anyway.
    std::vector<const CGeoOctreeNode*> stack{node};
    while (!stack.empty()) {
        const CGeoOctreeNode* n = stack.back();
        stack.pop_back();
        if (n->isLeaf()) {
            collectAll(n, out);
            continue;
        }
        bool widen = false;
        for (int o : octants) {
            const CGeoOctreeNode* c = n->child(o);
            if (c->isLeaf() && c->items().empty()) {
                widen = true;
                break;
            }
        }
        // Pushed in reverse so that children are visited in list order.
        if (widen) {
            for (int o = 7; o >= 0; --o)
                stack.push_back(n->child(o));
        } else {
            for (auto it = octants.rbegin(); it != octants.rend(); ++it)
                stack.push_back(n->child(*it));
        }
    }
}

} // namespace

// Touching boxes overlap: 0 to 1 and 1 to 2 meet, because 1 > 1 is false.
bool octreeBoxesOverlap(const CGeoExtents3d& a, const CGeoExtents3d& b)
{
    const CGeoPoint3d& alo = a.minPoint();
    const CGeoPoint3d& ahi = a.maxPoint();
    const CGeoPoint3d& blo = b.minPoint();
    const CGeoPoint3d& bhi = b.maxPoint();
    return !(alo.x > bhi.x || blo.x > ahi.x || alo.y > bhi.y || blo.y > ahi.y || alo.z > bhi.z ||
             blo.z > ahi.z);
}

CGeoOctreeNode::CGeoOctreeNode(const CGeoExtents3d& box) : m_box(box) {}

CGeoOctreeNode::~CGeoOctreeNode() { clear(); }

void CGeoOctreeNode::clear()
{
    m_items.clear();
    m_items.shrink_to_fit();
    // Children are freed level by level so that a deep tree cannot exhaust
    // the stack through nested destructors.
    std::vector<std::unique_ptr<CGeoOctreeNode>> pending;
    for (auto& c : m_children)
        if (c)
            pending.push_back(std::move(c));
    while (!pending.empty()) {
        std::unique_ptr<CGeoOctreeNode> n = std::move(pending.back());
        pending.pop_back();
        // With its children moved out, n is destroyed at the end of this pass and the clear() in
        // its destructor has nothing left to descend into.
        for (auto& c : n->m_children)
            if (c)
                pending.push_back(std::move(c));
    }
}

// Replaces whatever children exist, so it is called on leaves and fresh nodes only. Items already
// held stay on this node and are not handed down.
void CGeoOctreeNode::split(double ratio)
{
    CGeoExtents3d boxes[8];
    m_box.split(boxes, ratio);
    for (int i = 0; i < 8; ++i)
        m_children[i] = std::make_unique<CGeoOctreeNode>(boxes[i]);
}

CGeoOctree::CGeoOctree() = default;

CGeoOctree::~CGeoOctree() = default;

// Node and item pointers given out earlier dangle after this, and insert refuses items until
// createNode has made a new root.
void CGeoOctree::clear()
{
    m_root.reset();
    m_depthLimit = -1;
    m_ratio = 0.2;
}

// Discards any earlier tree. Half the ratio is added on each side: 0 to 10 with ratio 0.2 becomes
// -1 to 11. The ratio is kept for later splits and root growth.
CGeoOctreeNode* CGeoOctree::createNode(double minX, double minY, double minZ, double maxX,
                                       double maxY, double maxZ, double ratio)
{
    m_ratio = ratio;
    m_depthLimit = 8;
    const double mx = (maxX - minX) * ratio * 0.5;
    const double my = (maxY - minY) * ratio * 0.5;
    const double mz = (maxZ - minZ) * ratio * 0.5;
    m_root = std::make_unique<CGeoOctreeNode>(
        CGeoExtents3d(minX - mx, minY - my, minZ - mz, maxX + mx, maxY + my, maxZ + mz));
    return m_root.get();
}

// Makes one growth step; insert repeats it until the box fits. With ratio 0.2, a root from 0 to 10
// and a box starting at 15, the axis first becomes 0 to 20, then a margin of 2 makes it -2 to 22.
void CGeoOctree::growRoot(const CGeoExtents3d& box)
{
    if (!m_root)
        return;
    const CGeoExtents3d& r = m_root->box();
    const double rlo[3] = {r.minPoint().x, r.minPoint().y, r.minPoint().z};
    const double rhi[3] = {r.maxPoint().x, r.maxPoint().y, r.maxPoint().z};
    const double blo[3] = {box.minPoint().x, box.minPoint().y, box.minPoint().z};
    const double bhi[3] = {box.maxPoint().x, box.maxPoint().y, box.maxPoint().z};
    double lo[3], hi[3];
    bool up[3];
    for (int a = 0; a < 3; ++a) {
        double len = rhi[a] - rlo[a];
        // A flat root would never grow along that axis: take at least the
        // box's own size, or a step relative to the coordinates.
        if (!(len > 0.0))
            len = std::max(bhi[a] - blo[a],
                           std::max({std::fabs(rlo[a]), std::fabs(blo[a]), 1.0}) * 1e-9);
        // The axis extends upwards if the root already starts at or below the box, otherwise
        // downwards. An axis that already fits is extended as well.
        up[a] = rlo[a] <= blo[a];
        if (up[a]) {
            lo[a] = rlo[a];
            hi[a] = rhi[a] + len;
        } else {
            hi[a] = rhi[a];
            lo[a] = rlo[a] - len;
        }
        const double margin = (hi[a] - lo[a]) * m_ratio * 0.5;
        lo[a] -= margin;
        hi[a] += margin;
    }
    auto grown =
        std::make_unique<CGeoOctreeNode>(CGeoExtents3d(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]));
    grown->split(m_ratio);
    // The old root moves in whole and replaces the child that split made in this slot, so pointers
    // to its nodes stay valid.
    grown->m_children[octantOf(up[0], up[1], up[2])] = std::move(m_root);
    m_root = std::move(grown);
}

// On success depth holds the level where the item was stored. The overload without a depth starts
// at -1, so the root counts as 0 and a limit of 8 stops the walk eight levels below it. A null
// node, a missing root or a bad box returns null and leaves depth alone.
CGeoOctreeNode* CGeoOctree::insert(CGeoOctreeNode* node, const void* object,
                                   const CGeoExtents3d& box, int& depth)
{
    if (!node || !m_root || !finiteBox(box))
        return nullptr;
    for (;;) {
        // This can only loop on the first pass, since later nodes were chosen because they contain
        // the box. Growth replaces the root, so the walk restarts from the new one.
        while (!contains(node->box(), box)) {
            growRoot(box);
            node = m_root.get();
        }
        ++depth;
        if (depth >= m_depthLimit)
            break;
        // The split comes before the search for a child, so above the depth limit even the first
        // item creates eight children.
        if (node->isLeaf())
            node->split(m_ratio);
        CGeoOctreeNode* next = nullptr;
        // A box that straddles the children fits none of them and stays on this node. If several
        // contain it, the lowest slot wins.
        for (auto& c : node->m_children) {
            if (contains(c->box(), box)) {
                next = c.get();
                break;
            }
        }
        if (!next)
            break;
        node = next;
    }
    node->m_items.push_back(CGeoOctreeItem{object, box});
    return node;
}

CGeoOctreeNode* CGeoOctree::insert(const void* object, const CGeoExtents3d& box)
{
    int depth = -1;
    return insert(m_root.get(), object, box, depth);
}

// Walks the nodes whose boxes overlap the query box, handing each
// overlapping item to `onItem` until it answers false.
template <class F>
void CGeoOctree::visitOverlapping(const CGeoOctreeNode* node, const CGeoExtents3d& box,
                                  F&& onItem) const
{
    if (!node)
        return;
    // One stack per thread, kept between calls: a neighbour search probes
    // the tree many times per query point.
    thread_local std::vector<const CGeoOctreeNode*> stack;
    // Entries below base belong to an enclosing call on the same thread, in case onItem starts a
    // search of its own.
    const size_t base = stack.size();
    stack.push_back(node);
    while (stack.size() > base) {
        const CGeoOctreeNode* n = stack.back();
        stack.pop_back();
        // insert only descends into boxes that contain the item, so a node that misses the query
        // is dropped with its whole subtree.
        if (!octreeBoxesOverlap(n->box(), box))
            continue;
        for (const CGeoOctreeItem& item : n->items())
            if (octreeBoxesOverlap(item.box, box) && !onItem(item)) {
                // Only this call's entries are removed. Left behind, they would pile up between
                // calls or be walked by an enclosing one.
                stack.resize(base);
                return;
            }
        if (!n->isLeaf())
            for (int i = 7; i >= 0; --i)
                stack.push_back(n->child(i));
    }
}

// Appends to out without clearing it, so several queries can share one vector.
void CGeoOctree::query(const CGeoOctreeNode* node, const CGeoExtents3d& box,
                       std::vector<const void*>& out) const
{
    visitOverlapping(node, box, [&](const CGeoOctreeItem& item) {
        out.push_back(item.object);
        return true;
    });
}

// Stops at the first item past the limit: with limit 3 the result is at most 4, which means more
// than 3.
size_t CGeoOctree::count(const CGeoExtents3d& box, size_t limit) const
{
    size_t found = 0;
    visitOverlapping(m_root.get(), box, [&](const CGeoOctreeItem&) { return ++found <= limit; });
    return found;
}

// Takes every item of each leaf reached, without testing the item's own box. Items kept on inner
// nodes are not gathered, and a start node that is itself a leaf is taken untested.
void CGeoOctree::collectLeaves(const CGeoOctreeNode* node, const CGeoExtents3d& box,
                               std::set<const CGeoOctreeItem*>& out) const
{
    if (!node)
        return;
    std::vector<const CGeoOctreeNode*> stack{node};
    while (!stack.empty()) {
        const CGeoOctreeNode* n = stack.back();
        stack.pop_back();
        if (n->isLeaf()) {
            collectAll(n, out);
            continue;
        }
        for (int i = 7; i >= 0; --i)
            if (octreeBoxesOverlap(n->child(i)->box(), box))
                stack.push_back(n->child(i));
    }
}

// Adds to out and returns a copy of it, including what it held before. If either tree has no root,
// out comes back unchanged.
std::set<const CGeoOctreeItem*> CGeoOctree::nearCandidates(const CGeoOctree& tree,
                                                           std::set<const CGeoOctreeItem*>& out,
                                                           const CGeoOctree& other)
{
    if (!tree.m_root || !other.m_root)
        return out;
    const CGeoExtents3d& a = tree.m_root->box();
    const CGeoExtents3d& b = other.m_root->box();
    bool keep[8] = {true, true, true, true, true, true, true, true};
    auto drop = [&](std::initializer_list<int> list) {
        for (int o : list)
            keep[o] = false;
    };
    // Each axis on which the root boxes are apart removes four slots. If the first test of each
    // axis holds, x leaves 0, 1, 4, 5, y cuts that to 1, 5 and z leaves 1. Overlapping roots keep
    // all eight.
    if (a.minPoint().x > b.maxPoint().x)
        drop({2, 3, 6, 7});
    if (b.minPoint().x > a.maxPoint().x)
        drop({0, 1, 4, 5});
    if (a.minPoint().y > b.maxPoint().y)
        drop({0, 3, 4, 7});
    if (b.minPoint().y > a.maxPoint().y)
        drop({1, 2, 5, 6});
    if (a.minPoint().z > b.maxPoint().z)
        drop({4, 5, 6, 7});
    if (b.minPoint().z > a.maxPoint().z)
        drop({0, 1, 2, 3});
    std::vector<int> octants;
    for (int o = 0; o < 8; ++o)
        if (keep[o])
            octants.push_back(o);
    if (octants.empty())
        return {};
    visitNear(tree.m_root.get(), octants, out);
    return out;
}

} // namespace Vask
