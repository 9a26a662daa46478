/*
 * Files payload pointers in a loose octree by bounding box and finds them again by overlap. A root
 * from create must exist first, since insertion without one returns null. Insertion puts larger
 * roots on top until the box fits, then sinks through childFor, splitting leaves as it goes, until
 * no child holds the box or the depth limit is reached; removal walks down by the same child
 * choice. Because a node's box holds the boxes of the entries below it, the searches and
 * pruneAgainst can dismiss a whole subtree after one test.
 */
#include "BoxOctree.h"

#include <cmath>
#include <cstdint>

namespace QmdTriMesh {

namespace {

// Slot layout: which end (true = high) each slot takes on x, y and z.
constexpr bool kHighX[8] = {false, false, true, true, false, false, true, true};
constexpr bool kHighY[8] = {false, true, true, false, false, true, true, false};
constexpr bool kHighZ[8] = {true, true, true, true, false, false, false, false};

// The first slot, in slot order, whose interval on every axis holds a box:
// indexed by which axes' low intervals hold it (bits 0 to 2) and which
// axes' high intervals do (bits 3 to 5); -1 for none.
struct FirstSlot {
    int8_t slot[64];
    constexpr FirstSlot() : slot()
    {
        for (int k = 0; k < 64; ++k) {
            slot[k] = -1;
            // Counting down lets the lowest matching slot overwrite the others. For k = 35 (bits
            // 0, 1 and 5) only slot 0 matches, being low on x, low on y and high on z; for k = 63
            // every slot matches and slot 0 is kept.
            for (int s = 7; s >= 0; --s) {
                const bool high[3] = {kHighX[s], kHighY[s], kHighZ[s]};
                bool all = true;
                for (int a = 0; a < 3; ++a)
                    all = all && ((k >> (high[a] ? a + 3 : a)) & 1) != 0;
                if (all)
                    slot[k] = static_cast<int8_t>(s);
            }
        }
    }
};
constexpr FirstSlot kFirstSlot;

int slotOf(bool hx, bool hy, bool hz)
{
    for (int s = 0; s < 8; ++s)
        if (kHighX[s] == hx && kHighY[s] == hy && kHighZ[s] == hz)
            return s;
    return 0;
}

void collectNode(const BoxOctreeNode* node, std::vector<void*>& out)
{
    if (!node)
        return;
    out.insert(out.end(), node->payloads().begin(), node->payloads().end());
    if (node->hasChildren())
        for (int s = 0; s < 8; ++s)
            collectNode(node->child(s), out);
}

} // namespace

// Entries are tested at inner nodes too, because a box that no child holds stays with the parent.
// Results are appended, so whatever out already held remains.
void BoxOctree::queryNode(const BoxOctreeNode* node, const OctBox& box,
                          std::vector<void*>& out) const
{
    if (!node || !node->box().overlaps(box))
        return;
    for (size_t i = 0; i < node->m_payloads.size(); ++i)
        if (entryBox(node, i).overlaps(box))
            out.push_back(node->m_payloads[i]);
    if (node->hasChildren())
        for (int s = 0; s < 8; ++s)
            queryNode(node->child(s), box, out);
}

bool BoxOctree::anyNode(const BoxOctreeNode* node, const OctBox& box) const
{
    if (!node || !node->box().overlaps(box))
        return false;
    for (size_t i = 0; i < node->m_payloads.size(); ++i)
        if (entryBox(node, i).overlaps(box))
            return true;
    if (node->hasChildren())
        for (int s = 0; s < 8; ++s)
            if (anyNode(node->child(s), box))
                return true;
    return false;
}

bool OctBox::contains(const OctBox& b) const
{
    // The comparisons are negated as a whole so that a NaN on either side counts as not contained.
    for (int a = 0; a < 3; ++a)
        if (!(lo[a] <= b.lo[a] && b.hi[a] <= hi[a]))
            return false;
    return true;
}

// With k = 0.2 an axis from 0 to 10 gives size 6: the low children span 0 to 6 and the high ones 4
// to 10. A box up to 2 wide across the middle can therefore still fit in a child.
std::array<OctBox, 8> splitBoxOctants(const OctBox& box, double k)
{
    std::array<OctBox, 8> out;
    double size[3];
    for (int a = 0; a < 3; ++a)
        size[a] = (1.0 + k) / 2.0 * (box.hi[a] - box.lo[a]);
    for (int s = 0; s < 8; ++s) {
        const bool high[3] = {kHighX[s], kHighY[s], kHighZ[s]};
        for (int a = 0; a < 3; ++a) {
            if (high[a]) {
                out[s].lo[a] = box.hi[a] - size[a];
                out[s].hi[a] = box.hi[a];
            } else {
                out[s].lo[a] = box.lo[a];
                out[s].hi[a] = box.lo[a] + size[a];
            }
        }
    }
    return out;
}

// Entries already in this node stay here and are not handed down. Existing children are destroyed
// with all they hold, so nodeFor calls this only on a node without children.
void BoxOctreeNode::subdivide(double k)
{
    const std::array<OctBox, 8> boxes = splitBoxOctants(m_box, k);
    for (int s = 0; s < 8; ++s)
        m_children[s] = std::make_unique<BoxOctreeNode>(boxes[s]);
}

void BoxOctreeNode::clear()
{
    m_payloads.clear();
    m_boxes.clear();
    for (auto& c : m_children)
        c.reset();
}

BoxOctreeNode* BoxOctree::create(double minX, double minY, double minZ, double maxX, double maxY,
                                 double maxZ, double k, OctBoxOf boxOf)
{
    // The former tree goes first, so a refused box leaves no root at all.
    m_root.reset();
    m_boxOf = boxOf;
    m_maxDepth = 8;
    m_grown = 0;
    m_looseness = k;
    OctBox box(minX, minY, minZ, maxX, maxY, maxZ);
    for (int a = 0; a < 3; ++a) {
        // An axis from 0 to 10 with k = 0.2 has w = 1 and becomes -1 to 11.
        const double w = k * (box.hi[a] - box.lo[a]) / 2.0;
        box.lo[a] -= w;
        box.hi[a] += w;
    }
    if (!box.isFinite())
        return nullptr;
    m_root = std::make_unique<BoxOctreeNode>(box);
    return m_root.get();
}

// Puts a root of at least twice the size over the present one, which is moved in whole as a child,
// so node pointers handed out earlier stay valid. Needs an existing root.
void BoxOctree::grow(const OctBox& box)
{
    OctBox big = m_root->box();
    bool up[3];
    for (int a = 0; a < 3; ++a) {
        double size = big.hi[a] - big.lo[a];
        // A root without extent on an axis would never reach the box.
        if (!(size > 0.0))
            size = 1.0;
        // An axis extends downwards only when the box starts below the root, otherwise upwards. A
        // root from 0 to 10 with a box at 14 and looseness 0.2 goes to 0 to 20, then w = 2 makes
        // it -2 to 22.
        up[a] = !(big.lo[a] > box.lo[a]);
        if (up[a])
            big.hi[a] = big.lo[a] + 2.0 * size;
        else
            big.lo[a] = big.hi[a] - 2.0 * size;
        const double w = m_looseness * (big.hi[a] - big.lo[a]) / 2.0;
        big.lo[a] -= w;
        big.hi[a] += w;
    }
    auto node = std::make_unique<BoxOctreeNode>(big);
    node->subdivide(m_looseness);
    node->m_children[slotOf(up[0], up[1], up[2])] = std::move(m_root);
    m_root = std::move(node);
    ++m_grown;
}

BoxOctreeNode* BoxOctree::childFor(const BoxOctreeNode* node, const OctBox& box, int depth) const
{
    // Below the roots made by grow() every child came from subdivide(): on
    // each axis its interval is the low one (as slot 4's) or the high one
    // (as slot 2's), so containment is tested once per axis and end.
    if (depth >= m_grown) {
        const OctBox& low = node->m_children[4]->box();
        const OctBox& high = node->m_children[2]->box();
        // Bits 0 to 2 say that the low interval holds the box on x, y and z, bits 3 to 5 the same
        // for the high one. This must match the index layout of FirstSlot.
        unsigned held = 0;
        for (int a = 0; a < 3; ++a) {
            held |= unsigned(low.lo[a] <= box.lo[a] && box.hi[a] <= low.hi[a]) << a;
            held |= unsigned(high.lo[a] <= box.lo[a] && box.hi[a] <= high.hi[a]) << (a + 3);
        }
        const int s = kFirstSlot.slot[held];
        return s < 0 ? nullptr : node->m_children[s].get();
    }
    // An old root keeps its own box when it becomes a child, so the per-axis shortcut does not
    // apply here and each child's real box is tested.
    for (int s = 0; s < 8; ++s)
        if (node->m_children[s]->box().contains(box))
            return node->m_children[s].get();
    return nullptr;
}

BoxOctreeNode* BoxOctree::insert(void* payload, const OctBox& box)
{
    BoxOctreeNode* node = nodeFor(box);
    if (node) {
        node->m_payloads.push_back(payload);
        // m_boxes runs parallel to m_payloads by index, and entryBox relies on that; with a box
        // function it stays empty.
        if (!m_boxOf)
            node->m_boxes.push_back(box);
    }
    return node;
}

BoxOctreeNode* BoxOctree::nodeFor(const OctBox& box)
{
    if (!m_root || !box.isFinite())
        return nullptr;
    while (!m_root->box().contains(box)) {
        grow(box);
        // Repeated doubling can overflow to infinity, and the box is then not filed.
        if (!m_root->box().isFinite())
            return nullptr;
    }
    BoxOctreeNode* node = m_root.get();
    // Depth counts from the current root, so with a limit of 8 a node at depth 8 takes whatever
    // reaches it. A leaf gets all eight children before the box is tried against them, even if
    // none turns out to hold it.
    for (int depth = 0; depth < m_maxDepth; ++depth) {
        if (!node->hasChildren())
            node->subdivide(m_looseness);
        BoxOctreeNode* next = childFor(node, box, depth);
        if (!next)
            break;
        node = next;
    }
    return node;
}

bool BoxOctree::remove(void* payload, const OctBox& box)
{
    BoxOctreeNode* node = m_root.get();
    if (!node || !node->box().contains(box))
        return false;
    for (int depth = 0; node; ++depth) {
        auto& list = node->m_payloads;
        // Payloads are matched by pointer and only the first match goes; a payload filed twice
        // needs two calls.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == payload) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                // Both lists must lose the same index, or later entries would be paired with the
                // wrong boxes.
                if (!m_boxOf)
                    node->m_boxes.erase(node->m_boxes.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        node = node->hasChildren() ? childFor(node, box, depth) : nullptr;
    }
    return false;
}

void BoxOctree::queryBox(const OctBox& box, std::vector<void*>& out) const
{
    queryNode(m_root.get(), box, out);
}

bool BoxOctree::anyInBox(const OctBox& box) const { return anyNode(m_root.get(), box); }

void BoxOctree::pruneAgainst(const BoxOctree& other)
{
    std::vector<BoxOctreeNode*> stack;
    if (m_root)
        stack.push_back(m_root.get());
    while (!stack.empty()) {
        BoxOctreeNode* node = stack.back();
        stack.pop_back();
        // The test uses the node's box, not its entries: a node that meets something in other
        // keeps all its own entries, even those that meet nothing. Clearing happens before any
        // children are pushed, so the stack never holds a destroyed node.
        if (!other.anyInBox(node->box())) {
            node->clear();
            continue;
        }
        if (node->hasChildren())
            for (int s = 7; s >= 0; --s)
                stack.push_back(node->m_children[s].get());
    }
}

void BoxOctree::collectAll(std::vector<void*>& out) const { collectNode(m_root.get(), out); }

} // namespace QmdTriMesh
