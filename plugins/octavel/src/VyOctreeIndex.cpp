// The octree index: a complete tree built at once, entities recorded per leaf
// with their clipped boxes, and the segment, pick and box queries.
#include "VyOctreeIndex.h"

#include "QnDbEntity.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>
#include <vector>

namespace {

// Closed overlap: touching boxes overlap.
bool overlaps(const QnDbExtents& a, const QnDbExtents& b)
{
    const QnGePoint amin = a.minPoint(), amax = a.maxPoint();
    const QnGePoint bmin = b.minPoint(), bmax = b.maxPoint();
    return amax.x >= bmin.x && bmax.x >= amin.x && amax.y >= bmin.y && bmax.y >= amin.y &&
           amax.z >= bmin.z && bmax.z >= amin.z;
}

QnDbExtents intersection(const QnDbExtents& a, const QnDbExtents& b)
{
    const QnGePoint amin = a.minPoint(), amax = a.maxPoint();
    const QnGePoint bmin = b.minPoint(), bmax = b.maxPoint();
    return QnDbExtents(
        QnGePoint(std::max(amin.x, bmin.x), std::max(amin.y, bmin.y), std::max(amin.z, bmin.z)),
        QnGePoint(std::min(amax.x, bmax.x), std::min(amax.y, bmax.y), std::min(amax.z, bmax.z)));
}

// The items of one tree, allocated in blocks and reused once removed.
class ItemPool {
public:
    VyNodeData* make()
    {
        if (!m_free.empty()) {
            VyNodeData* item = m_free.back();
            m_free.pop_back();
            return item;
        }
        if (m_used == kBlock || m_blocks.empty()) {
            m_blocks.push_back(std::make_unique<VyNodeData[]>(kBlock));
            m_used = 0;
        }
        return &m_blocks.back()[m_used++];
    }
    void release(VyNodeData* item)
    {
        item->model = nullptr;
        m_free.push_back(item);
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<VyNodeData[]>> m_blocks;
    std::vector<VyNodeData*> m_free;
    size_t m_used = 0;
};

void insert(VyOctreeNode* node, VyModelData* record, ItemPool& pool)
{
    if (!overlaps(node->box, record->bounds))
        return;
    ++node->count;
    if (node->hasChildren) {
        for (VyOctreeNode* child : node->children)
            insert(child, record, pool);
        return;
    }
    VyNodeData* item = pool.make();
    item->model = record;
    item->box = intersection(node->box, record->bounds);
    node->items.append(item);
}

// Takes the items of `record` out of every leaf its bounds reach.
bool removeRecord(VyOctreeNode* node, const VyModelData* record, ItemPool& pool)
{
    if (!overlaps(node->box, record->bounds))
        return false;
    bool removed = false;
    if (node->hasChildren) {
        for (VyOctreeNode* child : node->children)
            removed = removeRecord(child, record, pool) || removed;
        return removed;
    }
    for (int i = node->items.length() - 1; i >= 0; --i) {
        if (node->items[i]->model == record) {
            pool.release(node->items[i]);
            node->items.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

VyNodeData* findEntity(VyOctreeNode* node, const QnDbExtents& bounds, const QnDbEntity* entity)
{
    if (!overlaps(node->box, bounds))
        return nullptr;
    if (node->hasChildren) {
        for (VyOctreeNode* child : node->children)
            if (VyNodeData* found = findEntity(child, bounds, entity))
                return found;
        return nullptr;
    }
    for (int i = 0; i < node->items.length(); ++i)
        if (node->items[i]->model && node->items[i]->model->entity == entity)
            return node->items[i];
    return nullptr;
}

// One item per entity: the first one reached.
void collect(VyOctreeNode* leaf, WqArray<VyNodeData*>& out)
{
    for (int i = 0; i < leaf->items.length(); ++i) {
        VyNodeData* item = leaf->items[i];
        if (item->model && !item->model->mark) {
            item->model->mark = true;
            out.append(item);
        }
    }
}

void clearMarks(WqArray<VyNodeData*>& out, int from)
{
    for (int i = from; i < out.length(); ++i)
        if (out[i] && out[i]->model)
            out[i]->model->mark = false;
}

bool visitRay(VyOctreeNode* node, const QnGePoint& p1, const QnGePoint& p2,
              WqArray<VyNodeData*>& out)
{
    if (node->count == 0 || !VyOctreeIndex::rayHitsBox(p1, p2, node->box))
        return false;
    if (node->hasChildren) {
        bool any = false;
        for (VyOctreeNode* child : node->children)
            any = visitRay(child, p1, p2, out) || any;
        return any;
    }
    collect(node, out);
    return true;
}

bool visitBox(VyOctreeNode* node, const QnDbExtents& box, WqArray<VyNodeData*>& out)
{
    if (node->count == 0)
        return false;
    if (node->hasChildren) {
        bool any = false;
        for (VyOctreeNode* child : node->children)
            any = visitBox(child, box, out) || any;
        return any;
    }
    if (!overlaps(node->box, box))
        return false;
    collect(node, out);
    return true;
}

double distanceAlong(const QnGePoint& p1, const QnGePoint& p2, const QnDbExtents& box)
{
    QnGePoint entry;
    if (!VyOctreeIndex::rayHitsBox(p1, p2, box, &entry))
        return -1.0;
    return std::sqrt((entry.x - p1.x) * (entry.x - p1.x) + (entry.y - p1.y) * (entry.y - p1.y) +
                     (entry.z - p1.z) * (entry.z - p1.z));
}

// The nearest entity along the ray, nodes taken front to back and passed
// over once they begin beyond the best hit. Each item is the part of its
// entity inside its leaf, so the nearest item is the entry into the entity's
// bounds (with a clip box: into its part inside the clip box, for this query
// only). The items of the leaves reached are collected into `out`.
struct Pick {
    QnGePoint p1, p2;
    const QnDbExtents* clip = nullptr;
    VyNodeData* best = nullptr;
    double bestDistance = 0.0;
    bool reached = false;

    void visit(VyOctreeNode* node, double nodeDistance, WqArray<VyNodeData*>& out)
    {
        if (best && nodeDistance > bestDistance)
            return;
        if (node->hasChildren) {
            std::pair<double, VyOctreeNode*> order[8];
            int n = 0;
            for (VyOctreeNode* child : node->children) {
                if (child->count == 0 || (clip && !overlaps(child->box, *clip)))
                    continue;
                const double d = distanceAlong(p1, p2, child->box);
                if (d < 0)
                    continue;
                // Insertion by distance; equal distances keep child order.
                int at = n++;
                for (; at > 0 && order[at - 1].first > d; --at)
                    order[at] = order[at - 1];
                order[at] = {d, child};
            }
            for (int i = 0; i < n; ++i)
                visit(order[i].second, order[i].first, out);
            return;
        }
        reached = true;
        collect(node, out);
        for (int i = 0; i < node->items.length(); ++i) {
            VyNodeData* item = node->items[i];
            if (!item->model || !item->model->entity)
                continue;
            QnDbExtents box = item->box;
            if (clip) {
                if (!overlaps(box, *clip))
                    continue;
                box = intersection(box, *clip);
            }
            const double d = distanceAlong(p1, p2, box);
            if (d >= 0 && (!best || d < bestDistance)) {
                best = item;
                bestDistance = d;
            }
        }
    }
};

VyNodeData* pickFrom(VyOctreeNode* root, const QnGePoint& p1, const QnGePoint& p2,
                     const QnDbExtents* clip, WqArray<VyNodeData*>& out)
{
    if (root->count == 0 || (clip && !overlaps(root->box, *clip)))
        return nullptr;
    const double d = distanceAlong(p1, p2, root->box);
    if (d < 0)
        return nullptr;
    Pick pick;
    pick.p1 = p1;
    pick.p2 = p2;
    pick.clip = clip;
    pick.visit(root, d, out);
    return pick.best;
}

void listBoxes(VyOctreeNode* node, WqArray<QnDbExtents*>& out, int levels)
{
    if (node->hasChildren && levels > 1)
        for (VyOctreeNode* child : node->children)
            listBoxes(child, out, levels - 1);
    out.append(&node->box);
}

bool listHasData(VyOctreeNode* node, WqArray<QnDbExtents*>& out)
{
    if (node->hasChildren) {
        for (VyOctreeNode* child : node->children)
            listHasData(child, out);
        return true;
    }
    if (node->count == 0)
        return false;
    out.append(&node->box);
    return true;
}

void listUnHasData(VyOctreeNode* node, WqArray<QnDbExtents*>& out)
{
    if (node->hasChildren)
        for (VyOctreeNode* child : node->children)
            listUnHasData(child, out);
    if (node->count == 0)
        out.append(&node->box);
}

} // namespace

// ---- nodes and the shared tree -------------------------------------------------

VyOctreeNode::VyOctreeNode()
{
    for (VyOctreeNode*& child : children)
        child = nullptr;
}

VyOctreeNode::~VyOctreeNode()
{
    // The items belong to the tree's pool.
    for (VyOctreeNode* child : children)
        delete child;
}

struct VyOctreeIndex::Tree {
    ~Tree() { delete root; }
    ItemPool items;
    VyOctreeNode* root = nullptr;
    std::vector<std::unique_ptr<VyModelData>> records;
};

VyOctreeIndex::VyOctreeIndex() = default;

VyOctreeIndex::VyOctreeIndex(const VyOctreeIndex& other)
    : IndexBase(other),
      m_tree(other.m_tree),
      m_modelCount(other.m_modelCount),
      m_depth(other.m_depth)
{
}

VyOctreeIndex& VyOctreeIndex::operator=(const VyOctreeIndex& other)
{
    IndexBase::operator=(other);
    m_tree = other.m_tree;
    m_modelCount = other.m_modelCount;
    m_depth = other.m_depth;
    return *this;
}

VyOctreeIndex::~VyOctreeIndex() = default;

// ---- building --------------------------------------------------------------------

bool VyOctreeIndex::Create(const QnGePoint& min, const QnGePoint& max, int depth)
{
    if (depth < 1 || depth > kMaxDepth)
        return false;
    auto tree = std::make_shared<Tree>();
    CreateNode(tree->root, min, max, depth);
    m_tree = std::move(tree);
    m_depth = depth;
    return true;
}

void VyOctreeIndex::CreateNode(VyOctreeNode*& node, const QnGePoint& min, const QnGePoint& max,
                               int depth)
{
    node = new VyOctreeNode;
    node->box.set(min, max);
    if (depth <= 1)
        return;
    node->hasChildren = true;
    const QnGePoint m((min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2);
    // Upper half in z first, each half counter-clockwise from the low corner.
    const QnGePoint lo[8] = {{min.x, min.y, m.z}, {m.x, min.y, m.z},     {m.x, m.y, m.z},
                             {min.x, m.y, m.z},   {min.x, min.y, min.z}, {m.x, min.y, min.z},
                             {m.x, m.y, min.z},   {min.x, m.y, min.z}};
    const QnGePoint hi[8] = {{m.x, m.y, max.z},   {max.x, m.y, max.z}, {max.x, max.y, max.z},
                             {m.x, max.y, max.z}, {m.x, m.y, m.z},     {max.x, m.y, m.z},
                             {max.x, max.y, m.z}, {m.x, max.y, m.z}};
    for (int i = 0; i < 8; ++i)
        CreateNode(node->children[i], lo[i], hi[i], depth - 1);
}

int VyOctreeIndex::recordCount() const
{
    return m_tree ? static_cast<int>(m_tree->records.size()) : 0;
}

// ---- entities --------------------------------------------------------------------

bool VyOctreeIndex::InsertModel(const QnDbEntity* entity)
{
    if (!m_tree)
        return false;
    ++m_modelCount;
    m_tree->records.push_back(std::make_unique<VyModelData>());
    VyModelData* record = m_tree->records.back().get();
    record->entity = entity;
    QnDbExtents bounds;
    if (!entity)
        return false;
    record->id = entity->objectId();
    if (!entity->bounds(bounds))
        return false;
    record->bounds = bounds;
    if (!overlaps(m_tree->root->box, bounds))
        return true;
    insert(m_tree->root, record, m_tree->items);
    return true;
}

VyNodeData* VyOctreeIndex::FindModel(const QnDbEntity* entity)
{
    if (!m_tree || !entity)
        return nullptr;
    for (const auto& record : m_tree->records)
        if (record->entity == entity)
            if (VyNodeData* found = findEntity(m_tree->root, record->bounds, entity))
                return found;
    return nullptr;
}

bool VyOctreeIndex::RemoveModel(const QnDbEntity* entity, const QnDbExtents&)
{
    if (!m_tree || !entity)
        return false;
    bool removed = false;
    auto& records = m_tree->records;
    for (size_t i = records.size(); i-- > 0;) {
        if (records[i]->entity != entity)
            continue;
        removed = removeRecord(m_tree->root, records[i].get(), m_tree->items) || removed;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return removed;
}

bool VyOctreeIndex::Update(const QnDbEntity* entity, const QnDbExtents& bounds)
{
    if (!FindModel(entity))
        return false;
    if (!RemoveModel(entity, bounds))
        return false;
    return InsertModel(entity);
}

// ---- queries ---------------------------------------------------------------------

bool VyOctreeIndex::rayHitsBox(const QnGePoint& p1, const QnGePoint& p2, const QnDbExtents& box,
                               QnGePoint* entry)
{
    const double tolerance = 1e-5;
    const QnGePoint lo = box.minPoint(), hi = box.maxPoint();
    const double d[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    double t[3] = {-1.0, -1.0, -1.0};
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (p1[i] < lo[i]) {
            inside = false;
            if (d[i] > 0)
                t[i] = (lo[i] - p1[i]) / d[i];
        } else if (p1[i] > hi[i]) {
            inside = false;
            if (d[i] < 0)
                t[i] = (hi[i] - p1[i]) / d[i];
        }
    }
    if (inside) {
        if (entry)
            *entry = p1;
        return true;
    }
    int w = 0;
    if (t[1] > t[w])
        w = 1;
    if (t[2] > t[w])
        w = 2;
    if (t[w] < 0)
        return false;
    QnGePoint hit;
    for (int i = 0; i < 3; ++i) {
        const double c = p1[i] + t[w] * d[i];
        if (i != w && (c < lo[i] - tolerance || c > hi[i] + tolerance))
            return false;
        hit[i] = i == w ? (d[i] > 0 ? lo[i] : hi[i]) : c;
    }
    if (entry)
        *entry = hit;
    return true;
}

bool VyOctreeIndex::Intersect(const QnGePoint& p1, const QnGePoint& p2, bool,
                              WqArray<VyNodeData*>& out)
{
    if (!m_tree)
        return false;
    const int from = out.length();
    const bool any = visitRay(m_tree->root, p1, p2, out);
    clearMarks(out, from);
    return any;
}

VyNodeData* VyOctreeIndex::IntersectPick(const QnGePoint& p1, const QnGePoint& p2, bool,
                                         WqArray<VyNodeData*>& out)
{
    if (!m_tree)
        return nullptr;
    const int from = out.length();
    VyNodeData* best = pickFrom(m_tree->root, p1, p2, nullptr, out);
    clearMarks(out, from);
    return best;
}

VyNodeData* VyOctreeIndex::IntersectPickWithClipbox(const QnDbExtents& clip, const QnGePoint& p1,
                                                    const QnGePoint& p2, bool,
                                                    WqArray<VyNodeData*>& out)
{
    if (!m_tree)
        return nullptr;
    const int from = out.length();
    VyNodeData* best = pickFrom(m_tree->root, p1, p2, &clip, out);
    clearMarks(out, from);
    return best;
}

bool VyOctreeIndex::Intersect(const QnDbExtents& box, WqArray<VyNodeData*>& out)
{
    if (!m_tree)
        return false;
    const int from = out.length();
    const bool any = visitBox(m_tree->root, box, out);
    clearMarks(out, from);
    return any;
}

// ---- node boxes ------------------------------------------------------------------

bool VyOctreeIndex::GetOctreeBox(WqArray<QnDbExtents*>& out, int levels)
{
    if (!m_tree || levels < 1)
        return false;
    listBoxes(m_tree->root, out, levels);
    return true;
}

bool VyOctreeIndex::GetOctreeBoxHasData(WqArray<QnDbExtents*>& out)
{
    return m_tree && listHasData(m_tree->root, out);
}

bool VyOctreeIndex::GetOctreeBoxUnHasData(WqArray<QnDbExtents*>& out)
{
    if (!m_tree)
        return false;
    listUnHasData(m_tree->root, out);
    return true;
}

QnDbExtents* VyOctreeIndex::GetOctreeRootBox() { return m_tree ? &m_tree->root->box : nullptr; }
