/*
 * Files opaque pointers by their rectangles in a quadtree and finds them again by region. Insert
 * passes an item down to the deepest node that strictly encloses it, and when the root does not
 * enclose it, new roots are built above the old one. A payload sits both in its node and in
 * mIndex, which lookup and deletion depend on, so the two must be kept in step. Search gathers the
 * payloads of the nodes that meet a region, without testing the payloads' own rectangles. Nodes
 * belong to the tree; payloads do not.
 */
#include "QnGeDynamicQuadTree.h"

#include <algorithm>
#include <cmath>

namespace {

bool finite4(double a, double b, double c, double d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// A root box that can still be doubled: finite and of positive size.
bool growable(const CQnDynaQuadBox& b)
{
    return finite4(b.minX, b.minY, b.maxX, b.maxY) && b.Width() > 0.0 && b.Height() > 0.0 &&
           std::isfinite(b.Width()) && std::isfinite(b.Height());
}

} // namespace

// ---------------------------------------------------------------- box

CQnDynaQuadBox::CQnDynaQuadBox() : minX(0.0), minY(0.0), maxX(0.0), maxY(0.0) {}

// Corners may come in any order here and are sorted, whereas SetBox stores its values as given and
// needs the minimum first.
CQnDynaQuadBox::CQnDynaQuadBox(double x1, double y1, double x2, double y2)
    : minX(std::min(x1, x2)),
      minY(std::min(y1, y2)),
      maxX(std::max(x1, x2)),
      maxY(std::max(y1, y2))
{
}

CQnDynaQuadBox::CQnDynaQuadBox(const QnGeBox& box)
    : CQnDynaQuadBox(box.Nearest().x, box.Nearest().y, box.Furthest().x, box.Furthest().y)
{
}

CQnDynaQuadBox::CQnDynaQuadBox(const CQnDynaQuadBox& o) = default;
CQnDynaQuadBox& CQnDynaQuadBox::operator=(const CQnDynaQuadBox& o) = default;
CQnDynaQuadBox::~CQnDynaQuadBox() = default;

bool CQnDynaQuadBox::operator==(const CQnDynaQuadBox& o) const
{
    return std::fabs(minX - o.minX) < 1e-4 && std::fabs(minY - o.minY) < 1e-4 &&
           std::fabs(maxX - o.maxX) < 1e-4 && std::fabs(maxY - o.maxY) < 1e-4;
}

void CQnDynaQuadBox::SetBox(double x0, double y0, double x1, double y1)
{
    minX = x0;
    minY = y0;
    maxX = x1;
    maxY = y1;
}

bool CQnDynaQuadBox::IsValid() const { return maxX > minX && maxY > minY; }
double CQnDynaQuadBox::Width() const { return maxX - minX; }
double CQnDynaQuadBox::Height() const { return maxY - minY; }

void CQnDynaQuadBox::Inflate(double dx, double dy)
{
    // Half of dx and dy goes to each side, so they are the total growth in width and height.
    minX -= dx / 2.0;
    maxX += dx / 2.0;
    minY -= dy / 2.0;
    maxY += dy / 2.0;
}

void CQnDynaQuadBox::Split(CQnDynaQuadBox& ne, CQnDynaQuadBox& nw, CQnDynaQuadBox& se,
                           CQnDynaQuadBox& sw, double k) const
{
    // With k = 0 the quarters just meet at the middle; a larger k widens them toward it. A width
    // of 100 with k = 0.2 gives quarters 60 wide that share the middle 20. The outer edges stay on
    // the parent's edges.
    const double w = Width() * (1.0 + k) / 2.0, h = Height() * (1.0 + k) / 2.0;
    ne.SetBox(maxX - w, maxY - h, maxX, maxY);
    nw.SetBox(minX, maxY - h, minX + w, maxY);
    se.SetBox(maxX - w, minY, maxX, minY + h);
    sw.SetBox(minX, minY, minX + w, minY + h);
}

bool CQnDynaQuadBox::IsPointInside(double x, double y) const
{
    return minX < x && x < maxX && minY < y && y < maxY;
}

bool CQnDynaQuadBox::IsInside(const CQnDynaQuadBox& o) const
{
    // The comparison is strict, so a rectangle touching an edge is not inside. With quarters that
    // merely meet, an item touching or crossing a middle line therefore stays in the parent.
    return minX > o.minX && o.maxX > maxX && minY > o.minY && o.maxY > maxY;
}

bool CQnDynaQuadBox::IsOverlaped(const CQnDynaQuadBox& o) const
{
    // Touching edges count as overlap here, unlike in IsInside, so a query of zero width or height
    // can still find nodes.
    return !(minX > o.maxX || o.minX > maxX || minY > o.maxY || o.minY > maxY);
}

CQnDynaQuadBox::operator QnGeBox() const { return QnGeBox(minX, minY, 0.0, maxX, maxY, 0.0); }

// ---------------------------------------------------------------- node

CQnDynaQuadNode::CQnDynaQuadNode() : children{nullptr, nullptr, nullptr, nullptr} {}

CQnDynaQuadNode::~CQnDynaQuadNode()
{
    for (CQnDynaQuadNode*& c : children) {
        delete c;
        c = nullptr;
    }
}

CQnDynaQuadNode* CQnDynaQuadNode::CreateNode(const CQnDynaQuadBox& box)
{
    CQnDynaQuadNode* n = new CQnDynaQuadNode();
    n->box = box;
    return n;
}

void CQnDynaQuadNode::CreateSubNode(double looseness, int /*depth*/)
{
    CQnDynaQuadBox ne, nw, se, sw;
    // Split takes its outputs in the order NE, NW, SE, SW, which need not be the slot order;
    // storing by enum name keeps the two apart. The four are made together, so HasChild needs to
    // look at just one slot.
    box.Split(ne, nw, se, sw, looseness);
    children[DQT_NE] = CreateNode(ne);
    children[DQT_NW] = CreateNode(nw);
    children[DQT_SW] = CreateNode(sw);
    children[DQT_SE] = CreateNode(se);
}

bool CQnDynaQuadNode::HasChild() const { return children[0] != nullptr; }
bool CQnDynaQuadNode::HasData() const { return !data.empty(); }
void CQnDynaQuadNode::AddData(void* payload) { data.emplace(payload, payload); }

// ---------------------------------------------------------------- tree

QnGeDynamicQuadTree::QnGeDynamicQuadTree()
    : mRoot(nullptr),
      mMinRootSize(100000.0),
      mMaxDepth(6),
      mLooseness(0.2),
      mUnitScale(1.0)
{
}

QnGeDynamicQuadTree::~QnGeDynamicQuadTree() { delete mRoot; }

void QnGeDynamicQuadTree::UnitScale(double scale)
{
    if (std::isnan(scale) || std::isinf(scale))
        return;
    // Values below 1 are raised to 1, so 0.5 acts as 1. CreateTree divides by the scale, and this
    // keeps its margin and minimum side from exceeding their unscaled sizes.
    mUnitScale = std::max(scale, 1.0);
}

double QnGeDynamicQuadTree::UnitScale() const { return mUnitScale; }
CQnDynaQuadNode* QnGeDynamicQuadTree::GetRootNode() { return mRoot; }

CQnDynaQuadNode* QnGeDynamicQuadTree::CreateTree(double x1, double y1, double x2, double y2,
                                                 int maxDepth, double looseness)
{
    mMaxDepth = maxDepth;
    mLooseness = looseness;
    const double margin = 300.0 / mUnitScale;
    const CQnDynaQuadBox extent(x1, y1, x2 + margin, y2 + margin);
    const double size = std::max(extent.Width(), extent.Height());
    // The root is a square about the centre of the padded extent, with a minimum side. With unit
    // scale 1 and looseness 0, an item from 0 to 100 on both axes gives an extent of 0 to 400. The
    // side is then 100000, and the root spans -49800 to 50200.
    const double side = std::max(size, mMinRootSize / mUnitScale);
    const double cx = (extent.minX + extent.maxX) / 2.0, cy = (extent.minY + extent.maxY) / 2.0;
    CQnDynaQuadBox box(cx - side / 2.0, cy - side / 2.0, cx + side / 2.0, cy + side / 2.0);
    box.Inflate(box.Width() * looseness, box.Height() * looseness);
    delete mRoot;
    mRoot = CQnDynaQuadNode::CreateNode(box);
    return mRoot;
}

void QnGeDynamicQuadTree::GetNewRootCenterPoint(DQT_QuadrantEnum direction, double& x, double& y)
{
    const CQnDynaQuadBox& b = mRoot->box;
    // Picks the root corner that faces the growth direction; ExpandTree centres the doubled box on
    // it.
    x = (direction == DQT_NE || direction == DQT_SE) ? b.maxX : b.minX;
    y = (direction == DQT_NE || direction == DQT_NW) ? b.maxY : b.minY;
}

CQnDynaQuadNode* QnGeDynamicQuadTree::ExpandTree(DQT_QuadrantEnum direction)
{
    double cx, cy;
    GetNewRootCenterPoint(direction, cx, cy);
    const double w = mRoot->box.Width(), h = mRoot->box.Height();
    CQnDynaQuadBox box(cx - w, cy - h, cx + w, cy + h);
    box.Inflate(2.0 * w * mLooseness, 2.0 * h * mLooseness);
    // Tested before anything is linked, so a null return leaves the present root in use.
    if (!growable(box))
        return nullptr;
    CQnDynaQuadBox q[4];
    box.Split(q[DQT_NE], q[DQT_NW], q[DQT_SE], q[DQT_SW], mLooseness);
    CQnDynaQuadNode* root = CQnDynaQuadNode::CreateNode(box);
    // Adding 2 modulo 4 gives the diagonal quadrant only if the DQT values 0 to 3 run around the
    // centre, so the enum order must be kept.
    const int oldSlot = (direction + 2) % 4;
    for (int i = 0; i < 4; ++i) {
        if (i == oldSlot) {
            root->children[i] = mRoot;
            // The old root takes over the quadrant's box, which covers its former one. With
            // looseness 0.2, growing 0 to 100 toward NE gives a new root of -20 to 220, and the SW
            // quadrant becomes -20 to 124. Its existing children keep their boxes.
            mRoot->box = q[i];
        } else {
            root->children[i] = CQnDynaQuadNode::CreateNode(q[i]);
        }
    }
    mRoot = root;
    return mRoot;
}

CQnDynaQuadNode* QnGeDynamicQuadTree::InsertNode(CQnDynaQuadNode* node, void* data,
                                                 CQnDynaQuadBox& box, int& depth)
{
    for (;;) {
        if (box.IsInside(node->box)) {
            ++depth;
            // The root is depth 0, as Insert starts the count at -1. A node whose depth has
            // reached mMaxDepth keeps the item itself, and a limit of 0 or less files everything
            // the root encloses in the root.
            if (depth < mMaxDepth) {
                if (!node->HasChild())
                    node->CreateSubNode(mLooseness, depth);
                CQnDynaQuadNode* into = nullptr;
                // The first enclosing child in slot order is taken, which matters when looseness
                // makes them overlap. An item that fits none stays here.
                for (CQnDynaQuadNode* c : node->children)
                    if (box.IsInside(c->box)) {
                        into = c;
                        break;
                    }
                if (into) {
                    node = into;
                    continue;
                }
            }
            node->AddData(data);
            mIndex[data] = node;
            return node;
        }
        // Only the root can fail to contain the rectangle: grow it.
        const CQnDynaQuadBox& r = node->box;
        // The sign of above tells the side of the root's falling diagonal. A rectangle wholly
        // above it grows the tree to NE, one wholly below to SW, and one that meets it both ways.
        // For a root of 0 to 100 and a box of x -30 to -20, y 20 to 30, both values are -100, so
        // it grows to SW.
        const double slope = (r.minY - r.maxY) / (r.maxX - r.minX);
        auto above = [&](double x, double y) { return y - (r.maxY + (x - r.minX) * slope); };
        // Both values are worked out before growing, because r refers to the old root's box and
        // ExpandTree rewrites that box.
        const double se = above(box.maxX, box.minY), nw = above(box.minX, box.maxY);
        CQnDynaQuadNode* grown;
        if (se > 0.0 && nw > 0.0) {
            grown = ExpandTree(DQT_NE);
        } else if (se < 0.0 && nw < 0.0) {
            grown = ExpandTree(DQT_SW);
        } else {
            grown = ExpandTree(DQT_NE);
            if (grown)
                grown = ExpandTree(DQT_SW);
        }
        if (!grown)
            return nullptr;
        // One growth may not be enough, so the new root is tested again from the top of the loop
        // until it encloses the rectangle or cannot grow.
        node = grown;
    }
}

CQnDynaQuadNode* QnGeDynamicQuadTree::Insert(void* data, double x1, double y1, double x2, double y2)
{
    // Bad coordinates return null before the payload's earlier filing is removed.
    if (!finite4(x1, y1, x2, y2))
        return nullptr;
    CQnDynaQuadBox box(x1, y1, x2, y2);
    if (!mRoot)
        CreateTree(x1, y1, x2, y2, 6, 0.0);
    // Filed again: out of the earlier node first, so no stale entry is left.
    const auto it = mIndex.find(data);
    if (it != mIndex.end()) {
        it->second->data.erase(data);
        mIndex.erase(it);
    }
    int depth = -1;
    return InsertNode(mRoot, data, box, depth);
}

CQnDynaQuadNode* QnGeDynamicQuadTree::Insert(void* data, QnGeBox box)
{
    const QnGePoint lo = box.Nearest(), hi = box.Furthest();
    return Insert(data, lo.x, lo.y, hi.x, hi.y);
}

void QnGeDynamicQuadTree::SearchNodes(CQnDynaQuadNode* node, CQnDynaQuadBox& box,
                                      std::vector<CQnDynaQuadNode*>& nodes)
{
    // Children lie within their parent's box, so a node that misses the region ends the descent
    // there.
    if (!node->box.IsOverlaped(box))
        return;
    if (node->HasData())
        nodes.push_back(node);
    if (node->HasChild())
        for (CQnDynaQuadNode* c : node->children)
            SearchNodes(c, box, nodes);
}

int QnGeDynamicQuadTree::Search(double x1, double y1, double x2, double y2,
                                std::vector<void*>& result)
{
    CQnDynaQuadBox box(x1, y1, x2, y2);
    if (!mRoot)
        return static_cast<int>(result.size());
    std::vector<CQnDynaQuadNode*> nodes;
    SearchNodes(mRoot, box, nodes);
    // Hits are appended to result without clearing it, and the returned count covers the earlier
    // contents too.
    for (CQnDynaQuadNode* n : nodes)
        for (const auto& kv : n->data)
            result.push_back(kv.first);
    return static_cast<int>(result.size());
}

int QnGeDynamicQuadTree::Search(QnGeBox box, std::vector<void*>& result)
{
    const QnGePoint lo = box.Nearest(), hi = box.Furthest();
    return Search(lo.x, lo.y, hi.x, hi.y, result);
}

CQnDynaQuadNode* QnGeDynamicQuadTree::FindData(void* data)
{
    const auto it = mIndex.find(data);
    return it == mIndex.end() ? nullptr : it->second;
}

int QnGeDynamicQuadTree::DeleteData(void* data)
{
    CQnDynaQuadNode* node = FindData(data);
    // An unfiled payload gives 0. Otherwise it leaves both records, while the node stays even if
    // it is now empty.
    if (!node || node->data.erase(data) == 0)
        return 0;
    mIndex.erase(data);
    return 1;
}
