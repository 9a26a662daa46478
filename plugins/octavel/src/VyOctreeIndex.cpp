// The octree index: a complete tree built at once, entities recorded per leaf
// with their clipped boxes, and the segment, pick and box queries.
#include "VyOctreeIndex.h"

#include "QnDbEntity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A box as plain numbers, so the insert and query loops copy no extents.
struct Span {
    double lo[3], hi[3];
    explicit Span(const QnDbExtents& e)
    {
        const QnGePoint a = e.minPoint(), b = e.maxPoint();
        lo[0] = a.x, lo[1] = a.y, lo[2] = a.z;
        hi[0] = b.x, hi[1] = b.y, hi[2] = b.z;
    }
    // Closed overlap: touching boxes overlap.
    bool overlaps(const Span& o) const
    {
        return hi[0] >= o.lo[0] && o.hi[0] >= lo[0] && hi[1] >= o.lo[1] && o.hi[1] >= lo[1] &&
               hi[2] >= o.lo[2] && o.hi[2] >= lo[2];
    }
    void clipTo(const Span& o)
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::max(lo[i], o.lo[i]);
            hi[i] = std::min(hi[i], o.hi[i]);
        }
    }
};

// The ray from p (direction d) against the box: whether it hits, and where it
// enters (p when p is inside). Points within 1e-5 of a face count as on it.
inline bool rayEntry(const double p[3], const double d[3], const double lo[3], const double hi[3],
                     double hit[3])
{
    const double tolerance = 1e-5;
    double t[3] = {-1.0, -1.0, -1.0};
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < lo[i]) {
            inside = false;
            if (d[i] > 0)
                t[i] = (lo[i] - p[i]) / d[i];
        } else if (p[i] > hi[i]) {
            inside = false;
            if (d[i] < 0)
                t[i] = (hi[i] - p[i]) / d[i];
        }
    }
    if (inside) {
        hit[0] = p[0], hit[1] = p[1], hit[2] = p[2];
        return true;
    }
    int w = 0;
    if (t[1] > t[w])
        w = 1;
    if (t[2] > t[w])
        w = 2;
    if (t[w] < 0)
        return false;
    for (int i = 0; i < 3; ++i) {
        const double c = p[i] + t[w] * d[i];
        if (i != w && (c < lo[i] - tolerance || c > hi[i] + tolerance))
            return false;
        hit[i] = i == w ? (d[i] > 0 ? lo[i] : hi[i]) : c;
    }
    return true;
}

// Objects of one tree, allocated in blocks and reused once released.
template <typename T> class Pool {
public:
    T* make()
    {
        if (!m_free.empty()) {
            T* object = m_free.back();
            m_free.pop_back();
            return object;
        }
        if (m_used == kBlock || m_blocks.empty()) {
            m_blocks.push_back(std::make_unique<T[]>(kBlock));
            m_used = 0;
        }
        return &m_blocks.back()[m_used++];
    }
    void release(T* object) { m_free.push_back(object); }

private:
    // Small enough to come from the heap (and be reused) rather than from
    // a fresh mapping per block.
    static constexpr size_t kBlock = 1024;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::vector<T*> m_free;
    size_t m_used = 0;
};

// The items of one tree. Each leaf takes its items from runs set aside for
// it (growing with the leaf), so the items a query walks in one leaf lie
// together; removed items are reused by any leaf.
class ItemPool {
public:
    VyNodeData* make(VyOctreeNode* leaf)
    {
        if (!m_free.empty()) {
            VyNodeData* item = m_free.back();
            m_free.pop_back();
            return item;
        }
        if (leaf->reservedCount == 0) {
            const int run = std::clamp(leaf->items.length() / 2, kMinRun, kMaxRun);
            if (m_blocks.empty() || m_used + static_cast<size_t>(run) > kBlock) {
                m_blocks.push_back(std::make_unique<VyNodeData[]>(kBlock));
                m_used = 0;
            }
            leaf->reserved = &m_blocks.back()[m_used];
            leaf->reservedCount = run;
            m_used += static_cast<size_t>(run);
        }
        --leaf->reservedCount;
        return leaf->reserved++;
    }
    void release(VyNodeData* item) { m_free.push_back(item); }

private:
    static constexpr int kMinRun = 4;
    static constexpr int kMaxRun = 16;
    static constexpr size_t kBlock = 1024;
    std::vector<std::unique_ptr<VyNodeData[]>> m_blocks;
    std::vector<VyNodeData*> m_free;
    size_t m_used = 0;
};

void insert(VyOctreeNode* node, VyModelData* record, const Span& bounds, ItemPool& pool)
{
    const Span box(node->box);
    if (!box.overlaps(bounds))
        return;
    ++node->count;
    if (node->hasChildren) {
        for (VyOctreeNode* child : node->children)
            insert(child, record, bounds, pool);
        return;
    }
    Span part = box;
    part.clipTo(bounds);
    VyNodeData* item = pool.make(node);
    item->model = record;
    item->box.set(QnGePoint(part.lo), QnGePoint(part.hi));
    item->shared = false;
    for (int i = 0; i < 3; ++i)
        item->shared = item->shared || bounds.lo[i] <= box.lo[i] || bounds.hi[i] >= box.hi[i];
    node->items.append(item);
}

// Takes the items of `record` out of every leaf its bounds reach.
bool removeRecord(VyOctreeNode* node, const VyModelData* record, const Span& bounds, ItemPool& pool)
{
    if (!Span(node->box).overlaps(bounds))
        return false;
    bool removed = false;
    if (node->hasChildren) {
        for (VyOctreeNode* child : node->children)
            removed = removeRecord(child, record, bounds, pool) || removed;
        return removed;
    }
    for (int i = node->items.length() - 1; i >= 0; --i) {
        if (node->items[i]->model == record) {
            node->items[i]->model = nullptr;
            pool.release(node->items[i]);
            node->items.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

VyNodeData* findEntity(VyOctreeNode* node, const Span& bounds, const QnDbEntity* entity)
{
    if (!Span(node->box).overlaps(bounds))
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
inline void collectOne(VyNodeData* item, WqArray<VyNodeData*>& out)
{
    if (!item->model)
        return;
    if (!item->shared) {
        out.append(item);
        return;
    }
    if (!item->model->mark) {
        item->model->mark = true;
        out.append(item);
    }
}

void collect(VyOctreeNode* leaf, WqArray<VyNodeData*>& out)
{
    for (int i = 0; i < leaf->items.length(); ++i)
        collectOne(leaf->items[i], out);
}

void clearMarks(WqArray<VyNodeData*>& out, int from)
{
    for (int i = from; i < out.length(); ++i)
        if (out[i] && out[i]->shared && out[i]->model)
            out[i]->model->mark = false;
}

// A ray's start and direction as plain numbers, with what the many box tests
// of one query share: the inverse direction, its size and the axes the ray
// does not move along.
struct RayOf {
    static constexpr double kTolerance = 1e-5;
    double p[3], d[3], inv[3], slack[3];
    bool still[3];
    RayOf(const QnGePoint& p1, const QnGePoint& p2)
    {
        for (int i = 0; i < 3; ++i) {
            p[i] = p1[i];
            d[i] = p2[i] - p1[i];
            still[i] = d[i] == 0.0;
            inv[i] = still[i] ? 0.0 : 1.0 / d[i];
            slack[i] = kTolerance * std::fabs(inv[i]);
        }
    }
    bool hits(const Span& box) const
    {
        double entry[3];
        return rayEntry(p, d, box.lo, box.hi, entry);
    }
    // Where the ray enters the box, as a multiple of its direction (0 when
    // it starts in the box), or -1; boxes so ordered are ordered by their
    // entry distance (t * |d|). A slab test: the entry is the latest of the
    // three slab entries, and it must come before the earliest slab exit,
    // the exits taken 1e-5 beyond the faces as rayEntry takes them.
    double entryT(const Span& box) const
    {
        double enter = 0.0, leave = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 3; ++i) {
            if (still[i]) {
                if (p[i] < box.lo[i] - kTolerance || p[i] > box.hi[i] + kTolerance)
                    return -1.0;
                continue;
            }
            const double a = (box.lo[i] - p[i]) * inv[i], b = (box.hi[i] - p[i]) * inv[i];
            enter = std::max(enter, std::min(a, b));
            leave = std::min(leave, std::max(a, b) + slack[i]);
        }
        return enter <= leave ? enter : -1.0;
    }
};

bool visitRay(VyOctreeNode* node, const RayOf& ray, WqArray<VyNodeData*>& out)
{
    if (node->count == 0 || !ray.hits(Span(node->box)))
        return false;
    if (node->hasChildren) {
        bool any = false;
        for (VyOctreeNode* child : node->children)
            any = visitRay(child, ray, out) || any;
        return any;
    }
    collect(node, out);
    return true;
}

bool visitBox(VyOctreeNode* node, const Span& box, WqArray<VyNodeData*>& out)
{
    if (node->count == 0)
        return false;
    if (node->hasChildren) {
        bool any = false;
        for (VyOctreeNode* child : node->children)
            any = visitBox(child, box, out) || any;
        return any;
    }
    if (!Span(node->box).overlaps(box))
        return false;
    collect(node, out);
    return true;
}

// The nearest entity along the ray, nodes taken front to back and passed
// over once they begin beyond the best hit. Each item is the part of its
// entity inside its leaf, so the nearest item is the entry into the entity's
// bounds (with a clip box: into its part inside the clip box, for this query
// only). The items of the leaves reached are collected into `out`.
struct Pick {
    RayOf ray;
    const Span* clip = nullptr;
    VyNodeData* best = nullptr;
    // Entry parameters along the ray (ray.entryT), in place of distances.
    double bestT = 0.0;

    void visit(VyOctreeNode* node, double nodeT, WqArray<VyNodeData*>& out)
    {
        if (best && nodeT > bestT)
            return;
        if (node->hasChildren) {
            std::pair<double, VyOctreeNode*> order[8];
            int n = 0;
            for (VyOctreeNode* child : node->children) {
                if (child->count == 0)
                    continue;
                const Span box(child->box);
                if (clip && !box.overlaps(*clip))
                    continue;
                const double d = ray.entryT(box);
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
        const int count = node->items.length();
        for (int i = 0; i < count; ++i) {
            if (i + 4 < count)
                __builtin_prefetch(node->items[i + 4]);
            VyNodeData* item = node->items[i];
            collectOne(item, out);
            // Items in leaves always have a record with an entity.
            if (!item->model)
                continue;
            Span box(item->box);
            if (clip) {
                if (!box.overlaps(*clip))
                    continue;
                box.clipTo(*clip);
            }
            const double t = ray.entryT(box);
            if (t >= 0 && (!best || t < bestT)) {
                best = item;
                bestT = t;
            }
        }
    }
};

VyNodeData* pickFrom(VyOctreeNode* root, const QnGePoint& p1, const QnGePoint& p2,
                     const QnDbExtents* clipBox, WqArray<VyNodeData*>& out)
{
    if (root->count == 0)
        return nullptr;
    const Span rootBox(root->box);
    Pick pick{RayOf(p1, p2)};
    std::optional<Span> clip;
    if (clipBox) {
        clip.emplace(*clipBox);
        if (!rootBox.overlaps(*clip))
            return nullptr;
        pick.clip = &*clip;
    }
    const double t = pick.ray.entryT(rootBox);
    if (t < 0)
        return nullptr;
    pick.visit(root, t, out);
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
    Pool<VyModelData> recordPool;
    VyOctreeNode* root = nullptr;
    // In insertion order.
    std::vector<VyModelData*> records;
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
    VyModelData* record = m_tree->recordPool.make();
    m_tree->records.push_back(record);
    record->entity = entity;
    record->mark = false;
    record->id = entity ? entity->objectId() : DbObjectId();
    if (!entity || !entity->bounds(record->bounds)) {
        // No bounds: recorded, placed nowhere (and found by no query).
        record->bounds = QnDbExtents();
        return false;
    }
    const Span bounds(record->bounds);
    if (!Span(m_tree->root->box).overlaps(bounds))
        return true;
    insert(m_tree->root, record, bounds, m_tree->items);
    return true;
}

VyNodeData* VyOctreeIndex::FindModel(const QnDbEntity* entity)
{
    if (!m_tree || !entity)
        return nullptr;
    for (const VyModelData* record : m_tree->records)
        if (record->entity == entity)
            if (VyNodeData* found = findEntity(m_tree->root, Span(record->bounds), entity))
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
        removed = removeRecord(m_tree->root, records[i], Span(records[i]->bounds), m_tree->items) ||
                  removed;
        m_tree->recordPool.release(records[i]);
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
    const RayOf ray(p1, p2);
    const Span span(box);
    double hit[3];
    if (!rayEntry(ray.p, ray.d, span.lo, span.hi, hit))
        return false;
    if (entry)
        *entry = QnGePoint(hit);
    return true;
}

bool VyOctreeIndex::Intersect(const QnGePoint& p1, const QnGePoint& p2, bool,
                              WqArray<VyNodeData*>& out)
{
    if (!m_tree)
        return false;
    const int from = out.length();
    const bool any = visitRay(m_tree->root, RayOf(p1, p2), out);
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
    const bool any = visitBox(m_tree->root, Span(box), out);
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
