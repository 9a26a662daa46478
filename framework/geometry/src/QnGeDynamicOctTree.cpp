/*
 * Files opaque pointers by their 3D boxes in an octree whose sibling boxes overlap, and finds them
 * again by region. Insert walks down from the root to the deepest node that holds the box and
 * grows the tree upward when the root is too small. A payload is recorded twice, in its node and
 * in mIndex, and both records must change together. Search collects the nodes that meet a region
 * and returns their payloads. Each node also keeps a 2D outline of its box under the view matrix.
 * The tree owns its nodes but does not free payloads.
 */
#include "QnGeDynamicOctTree.h"

#include <algorithm>
#include <cmath>

#include "QnGeContext.h"
#include "QnGeConvex.h"

namespace {

bool finite6(double a, double b, double c, double d, double e, double f)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
}

// Slots 0 to 3 form the upper z layer and 4 to 7 the lower one. Within a layer they run (+x,+y),
// (-x,+y), (-x,-y), (+x,-y). kOpposite flips all three axes, so slot 0 pairs with 6. Split,
// GetNewRootCenterPoint and the growth choice in InsertNode rely on this numbering.
bool highX(int slot) { return slot == 0 || slot == 3 || slot == 4 || slot == 7; }
bool highY(int slot) { return slot == 0 || slot == 1 || slot == 4 || slot == 5; }
bool highZ(int slot) { return slot < 4; }

// The slot of the octant opposite to a growth direction.
const int kOpposite[8] = {6, 7, 4, 5, 2, 3, 0, 1};

} // namespace

// ---------------------------------------------------------------- box

QnGeDynaOctBox::QnGeDynaOctBox() : QnGeBox() {}

QnGeDynaOctBox::QnGeDynaOctBox(double x1, double y1, double z1, double x2, double y2, double z2)
    : QnGeBox(x1, y1, z1, x2, y2, z2)
{
}

QnGeDynaOctBox::QnGeDynaOctBox(const QnGeDynaOctBox& o) : QnGeBox(o) {}

QnGeDynaOctBox& QnGeDynaOctBox::operator=(const QnGeDynaOctBox& o)
{
    QnGeBox::operator=(o);
    return *this;
}

QnGeDynaOctBox::~QnGeDynaOctBox() = default;

bool QnGeDynaOctBox::operator==(const QnGeDynaOctBox& o) const
{
    const QnGePoint a = Nearest(), b = Furthest(), c = o.Nearest(), d = o.Furthest();
    return std::fabs(a.x - c.x) < 1e-4 && std::fabs(a.y - c.y) < 1e-4 &&
           std::fabs(a.z - c.z) < 1e-4 && std::fabs(b.x - d.x) < 1e-4 &&
           std::fabs(b.y - d.y) < 1e-4 && std::fabs(b.z - d.z) < 1e-4;
}

void QnGeDynaOctBox::SetBox(double minX, double minY, double minZ, double maxX, double maxY,
                            double maxZ)
{
    setValues(minX, minY, minZ, maxX, maxY, maxZ);
}

bool QnGeDynaOctBox::IsValid() const { return WidthX() > 0.0 && WidthY() > 0.0 && WidthZ() > 0.0; }
double QnGeDynaOctBox::WidthX() const { return GetWidthX(); }
double QnGeDynaOctBox::WidthY() const { return GetWidthY(); }
double QnGeDynaOctBox::WidthZ() const { return GetWidthZ(); }

void QnGeDynaOctBox::Inflate(const double& dx, const double& dy, const double& dz)
{
    // The arguments are the total growth per axis, half of it on either side: dx = 10 moves both x
    // faces outward by 5.
    const QnGePoint lo = Nearest(), hi = Furthest();
    setValues(lo.x - dx / 2.0, lo.y - dy / 2.0, lo.z - dz / 2.0, hi.x + dx / 2.0, hi.y + dy / 2.0,
              hi.z + dz / 2.0);
}

void QnGeDynaOctBox::Split(QnGeDynaOctBox* out, double k) const
{
    const QnGePoint lo = Nearest(), hi = Furthest();
    // Children are anchored at the parent's corners and widened inward by the factor k, so they
    // overlap but stay within the parent. For a width of 100 and k = 0.2 each is 60 wide, covering
    // 0 to 60 and 40 to 100. An item no wider than the 20 of overlap thus fits one side or the
    // other.
    const double wx = WidthX() * (1.0 + k) / 2.0, wy = WidthY() * (1.0 + k) / 2.0,
                 wz = WidthZ() * (1.0 + k) / 2.0;
    for (int i = 0; i < 8; ++i) {
        const double x0 = highX(i) ? hi.x - wx : lo.x, y0 = highY(i) ? hi.y - wy : lo.y,
                     z0 = highZ(i) ? hi.z - wz : lo.z;
        out[i].SetBox(x0, y0, z0, x0 + wx, y0 + wy, z0 + wz);
    }
}

bool QnGeDynaOctBox::IsPointInside(double x, double y, double z) const
{
    return FpInBox(x, y, z, QnGeContext::gTol);
}

// Both tests are the box tolerance tests written out for two axis-aligned
// boxes: every corner of this box in or on other (within e), and a shared
// volume (a positive overlap on every axis) or containment.
bool QnGeDynaOctBox::IsInside(const QnGeDynaOctBox& o) const
{
    // The tolerance lets a box that touches or barely crosses a face still count as inside, and
    // lets a box without thickness qualify.
    const double e = QnGeContext::gTol.equalPoint();
    const QnGePoint a = Nearest(), b = Furthest(), c = o.Nearest(), d = o.Furthest();
    return a.x >= c.x - e && a.y >= c.y - e && a.z >= c.z - e && b.x <= d.x + e && b.y <= d.y + e &&
           b.z <= d.z + e;
}

bool QnGeDynaOctBox::IsOverlaped(const QnGeDynaOctBox& o) const
{
    // Containment is tested first because a flat box has no positive overlap on its thin axis and
    // would fail the strict test below. Boxes that merely share a face do not count as
    // overlapping.
    if (o.IsInside(*this))
        return true;
    const QnGePoint a = Nearest(), b = Furthest(), c = o.Nearest(), d = o.Furthest();
    return std::min(b.x, d.x) > std::max(a.x, c.x) && std::min(b.y, d.y) > std::max(a.y, c.y) &&
           std::min(b.z, d.z) > std::max(a.z, c.z);
}

// ---------------------------------------------------------------- node

QnDynaOctNode::QnDynaOctNode() : children{} {}

QnDynaOctNode::~QnDynaOctNode()
{
    // Deleting a node takes its whole subtree with it, so a node that is to survive must not
    // remain linked under one being deleted.
    for (QnDynaOctNode*& c : children) {
        delete c;
        c = nullptr;
    }
}

QnDynaOctNode* QnDynaOctNode::CreateNode(const QnGeDynaOctBox& box, const QnGeMatrix& matrix)
{
    QnDynaOctNode* n = new QnDynaOctNode();
    // The box has to be set before Transform, which builds the outline from it. The caller takes
    // over the new node.
    n->box = box;
    n->Transform(matrix);
    return n;
}

void QnDynaOctNode::CreateSubNode(double looseness, int /*depth*/, const QnGeMatrix& matrix)
{
    // The eight children are made together, which is why HasChild can judge by slot 0 alone.
    QnGeDynaOctBox boxes[8];
    box.Split(boxes, looseness);
    for (int i = 0; i < 8; ++i)
        children[i] = CreateNode(boxes[i], matrix);
}

bool QnDynaOctNode::HasChild() const { return children[0] != nullptr; }
bool QnDynaOctNode::HasData() const { return !data.empty(); }
void QnDynaOctNode::AddData(void* payload) { data.emplace(payload, payload); }

void QnDynaOctNode::Transform(const QnGeMatrix& matrix)
{
    QnGePointArray corners;
    box.GetCornerPointArray(corners);
    for (int i = 0; i < corners.length(); ++i)
        corners[i].transformBy(matrix);
    // The outline is the convex hull of the transformed corners in x and y; Convex empties it
    // first and leaves it empty if the hull has no area. The box itself stays untransformed, so
    // searches do not depend on the view.
    QnGeConvex().Convex(corners, outline);
    for (QnDynaOctNode* c : children)
        if (c)
            c->Transform(matrix);
}

// ---------------------------------------------------------------- tree

QnGeDynamicOctTree::QnGeDynamicOctTree()
    : mRoot(nullptr),
      mMinRootSize(100000.0),
      mMaxDepth(6),
      mLooseness(0.2),
      mUnitScale(1.0),
      mView(QnGeMatrix::kIdentity),
      mOutlinesStale(false)
{
}

QnGeDynamicOctTree::~QnGeDynamicOctTree() { delete mRoot; }

void QnGeDynamicOctTree::UnitScale(double scale)
{
    // CreateTree divides its margin by this value, so zero, negative and non-finite scales are
    // ignored and the former one stays.
    if (std::isfinite(scale) && scale > 0.0)
        mUnitScale = scale;
}

double QnGeDynamicOctTree::UnitScale() const { return mUnitScale; }
QnDynaOctNode* QnGeDynamicOctTree::GetRootNode() { return mRoot; }
void QnGeDynamicOctTree::SetViewMatrix(const QnGeMatrix& matrix)
{
    mView = matrix;
    // Existing outlines are not remade here; that waits for ExpandTree or Transform. Nodes created
    // in the meantime already use the new matrix.
    if (mRoot)
        mOutlinesStale = true;
}

void QnGeDynamicOctTree::Transform(const QnGeMatrix& matrix)
{
    mView = matrix;
    if (mRoot)
        mRoot->Transform(mView);
    mOutlinesStale = false;
}

int QnGeDynamicOctTree::GetExtent(double& minX, double& minY, double& minZ, double& maxX,
                                  double& maxY, double& maxZ)
{
    if (!mRoot) {
        minX = minY = minZ = maxX = maxY = maxZ = 0.0;
        return 0;
    }
    const QnGePoint lo = mRoot->box.Nearest(), hi = mRoot->box.Furthest();
    minX = lo.x;
    minY = lo.y;
    minZ = lo.z;
    maxX = hi.x;
    maxY = hi.y;
    maxZ = hi.z;
    return 1;
}

QnDynaOctNode* QnGeDynamicOctTree::CreateTree(double x1, double y1, double z1, double x2, double y2,
                                              double z2, double looseness)
{
    mLooseness = looseness;
    // The margin is added on the high side, then the extent is made a cube about its centre and
    // inflated. With unit scale 1 and looseness 0.02, an item from 0 to 100 on each axis gives an
    // extent of 0 to 400. The inflation is max(300, 8) = 300, so the root spans -150 to 550.
    const double margin = 300.0 / mUnitScale;
    const QnGeDynaOctBox extent(x1, y1, z1, x2 + margin, y2 + margin, z2 + margin);
    // The first root is as large as the first box with its margin.
    const double side = std::max(extent.WidthX(), std::max(extent.WidthY(), extent.WidthZ()));
    const QnGePoint c = extent.GetCenter();
    QnGeDynaOctBox box(c.x - side / 2.0, c.y - side / 2.0, c.z - side / 2.0, c.x + side / 2.0,
                       c.y + side / 2.0, c.z + side / 2.0);
    box.Inflate(std::max(margin, box.WidthX() * looseness),
                std::max(margin, box.WidthY() * looseness),
                std::max(margin, box.WidthZ() * looseness));
    delete mRoot;
    mRoot = QnDynaOctNode::CreateNode(box, mView);
    return mRoot;
}

void QnGeDynamicOctTree::GetNewRootCenterPoint(DOT_QuadrantEnum direction, double& x, double& y,
                                               double& z)
{
    // The corner of the present root that faces the growth direction becomes the centre of the
    // next one. A root must exist.
    const QnGePoint lo = mRoot->box.Nearest(), hi = mRoot->box.Furthest();
    x = highX(direction) ? hi.x : lo.x;
    y = highY(direction) ? hi.y : lo.y;
    z = highZ(direction) ? hi.z : lo.z;
}

QnDynaOctNode* QnGeDynamicOctTree::ExpandTree(DOT_QuadrantEnum direction)
{
    double cx, cy, cz;
    GetNewRootCenterPoint(direction, cx, cy, cz);
    const double wx = mRoot->box.WidthX(), wy = mRoot->box.WidthY(), wz = mRoot->box.WidthZ();
    // Doubles the root about that corner and then loosens it. With looseness 0.02, growing 0 to
    // 100 toward high x gives 0 to 200 and then -2 to 202.
    QnGeDynaOctBox box(cx - wx, cy - wy, cz - wz, cx + wx, cy + wy, cz + wz);
    box.Inflate(box.WidthX() * mLooseness, box.WidthY() * mLooseness, box.WidthZ() * mLooseness);
    const QnGePoint lo = box.Nearest(), hi = box.Furthest();
    // This check comes before any node is made or relinked, so a refused growth leaves the tree as
    // it was.
    if (!finite6(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z) || !box.IsValid() ||
        !std::isfinite(box.WidthX()) || !std::isfinite(box.WidthY()) ||
        !std::isfinite(box.WidthZ()))
        return nullptr; // the root cannot grow any further
    QnGeDynaOctBox octants[8];
    box.Split(octants, mLooseness);
    QnDynaOctNode* root = QnDynaOctNode::CreateNode(box, mView);
    // The old root lies on the side facing away from the growth, so it goes into the opposite slot
    // with its subtree intact. It keeps its own box instead of taking the octant's, and pointers
    // to it in mIndex stay valid.
    const int oldSlot = kOpposite[direction];
    for (int i = 0; i < 8; ++i)
        root->children[i] = i == oldSlot ? mRoot : QnDynaOctNode::CreateNode(octants[i], mView);
    mRoot = root;
    // Growing remakes the outlines of the whole tree with the view matrix;
    // the old nodes keep their boxes, so only a matrix set since they were
    // made changes them.
    if (mOutlinesStale) {
        mRoot->Transform(mView);
        mOutlinesStale = false;
    }
    return mRoot;
}

QnDynaOctNode* QnGeDynamicOctTree::InsertNode(QnDynaOctNode* node, void* data, QnGeDynaOctBox& box,
                                              int& depth)
{
    for (;;) {
        if (box.IsInside(node->box)) {
            // Insert starts depth at -1, so the root counts as 0. With mMaxDepth 6, nodes at
            // depths 0 to 5 may pass the item down and a node at depth 6 keeps it. Growing the
            // root does not advance the count.
            ++depth;
            if (depth < mMaxDepth) {
                if (!node->HasChild())
                    node->CreateSubNode(mLooseness, depth, mView);
                QnDynaOctNode* into = nullptr;
                // Overlapping children may both hold the box; the lowest slot wins. If none does,
                // the item stays in this node even though its children now exist.
                for (QnDynaOctNode* c : node->children)
                    if (box.IsInside(c->box)) {
                        into = c;
                        break;
                    }
                if (into) {
                    node = into;
                    continue;
                }
            }
            // The node's data and mIndex are written together, since FindData and DeleteData reach
            // the payload through the index.
            node->AddData(data);
            mIndex[data] = node;
            return node;
        }
        // Only the root can fail to contain the box: grow it, sideways by the
        // x-y diagonal rule and up or down by z.
        const QnGePoint rlo = node->box.Nearest(), rhi = node->box.Furthest();
        const QnGePoint blo = box.Nearest(), bhi = box.Furthest();
        // The line runs from the root's upper left to its lower right corner in x-y. If the box's
        // lower right and upper left corners both lie above it, the tree grows toward +x+y; if
        // both lie below, toward -x-y; otherwise both ways in turn. For a root of 0 to 100 and a
        // box of x 150 to 160, y 50 to 60, both values are 110, so it grows toward +x+y.
        const double slope = (rlo.y - rhi.y) / (rhi.x - rlo.x);
        auto above = [&](double x, double y) { return y - (rhi.y + (x - rlo.x) * slope); };
        const double se = above(bhi.x, blo.y), nw = above(blo.x, bhi.y);
        // A box reaching above the root's top grows the tree upward, and any other one downward.
        // The loop then tests again, so a box that sticks out on several sides is enclosed over
        // several rounds.
        const int layer = bhi.z > rhi.z ? 0 : 4;
        QnDynaOctNode* grown;
        if (se > 0.0 && nw > 0.0) {
            grown = ExpandTree(static_cast<DOT_QuadrantEnum>(layer + 0));
        } else if (se < 0.0 && nw < 0.0) {
            grown = ExpandTree(static_cast<DOT_QuadrantEnum>(layer + 2));
        } else {
            grown = ExpandTree(static_cast<DOT_QuadrantEnum>(layer + 0));
            if (grown)
                grown = ExpandTree(static_cast<DOT_QuadrantEnum>(layer + 2));
        }
        if (!grown)
            return nullptr;
        node = grown;
    }
}

QnDynaOctNode* QnGeDynamicOctTree::Insert(void* data, double x1, double y1, double z1, double x2,
                                          double y2, double z2)
{
    // Non-finite coordinates are refused before an earlier filing of the same payload is touched.
    if (!finite6(x1, y1, z1, x2, y2, z2))
        return nullptr;
    QnGeDynaOctBox box(x1, y1, z1, x2, y2, z2);
    if (!mRoot)
        CreateTree(x1, y1, z1, x2, y2, z2, 0.02);
    // Filed again: out of the earlier node first, so no stale entry is left.
    const auto it = mIndex.find(data);
    if (it != mIndex.end()) {
        it->second->data.erase(data);
        mIndex.erase(it);
    }
    int depth = -1;
    return InsertNode(mRoot, data, box, depth);
}

QnDynaOctNode* QnGeDynamicOctTree::Insert(void* data, const QnGeBox& box)
{
    const QnGePoint lo = box.Nearest(), hi = box.Furthest();
    return Insert(data, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

void QnGeDynamicOctTree::SearchNodes(QnDynaOctNode* node, QnGeDynaOctBox& box,
                                     std::vector<QnDynaOctNode*>& nodes)
{
    // A node's children lie within its box, so a miss here rules out the whole subtree.
    if (!node->box.IsOverlaped(box))
        return;
    if (node->HasData())
        nodes.push_back(node);
    if (node->HasChild())
        for (QnDynaOctNode* c : node->children)
            SearchNodes(c, box, nodes);
}

void QnGeDynamicOctTree::SearchNodes(QnDynaOctNode* node, std::vector<QnDynaOctNode*>& nodes)
{
    nodes.push_back(node);
    if (node->HasChild())
        for (QnDynaOctNode* c : node->children)
            SearchNodes(c, nodes);
}

int QnGeDynamicOctTree::Search(double x1, double y1, double z1, double x2, double y2, double z2,
                               std::vector<void*>& result)
{
    QnGeDynaOctBox box(x1, y1, z1, x2, y2, z2);
    if (!mRoot)
        return static_cast<int>(result.size());
    std::vector<QnDynaOctNode*> nodes;
    SearchNodes(mRoot, box, nodes);
    // Payload boxes are not stored, so whatever the matching nodes hold is returned. The result is
    // a set of candidates that the caller may need to test more exactly. They are appended, and
    // the returned count includes what result already held.
    for (QnDynaOctNode* n : nodes)
        for (const auto& kv : n->data)
            result.push_back(kv.first);
    return static_cast<int>(result.size());
}

int QnGeDynamicOctTree::Search(const QnGeBox& box, std::vector<void*>& result)
{
    const QnGePoint lo = box.Nearest(), hi = box.Furthest();
    return Search(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, result);
}

int QnGeDynamicOctTree::Search(QnDynaOctNode* node, std::vector<void*>& result)
{
    if (!node)
        return static_cast<int>(result.size());
    // This form applies no region test: it gathers the payloads of the whole subtree, and a null
    // node adds nothing.
    std::vector<QnDynaOctNode*> nodes;
    SearchNodes(node, nodes);
    for (QnDynaOctNode* n : nodes)
        for (const auto& kv : n->data)
            result.push_back(kv.first);
    return static_cast<int>(result.size());
}

QnDynaOctNode* QnGeDynamicOctTree::FindData(void* data)
{
    const auto it = mIndex.find(data);
    return it == mIndex.end() ? nullptr : it->second;
}

int QnGeDynamicOctTree::DeleteData(void* data)
{
    QnDynaOctNode* node = FindData(data);
    // The payload leaves its node first and the index after, and an unknown one returns 0. Emptied
    // nodes stay in place for later items.
    if (!node || node->data.erase(data) == 0)
        return 0;
    mIndex.erase(data);
    return 1;
}
