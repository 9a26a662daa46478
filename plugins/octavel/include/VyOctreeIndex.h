#pragma once
// An octree of fixed depth over a box, indexing database entities by their
// bounds. Every entity is recorded once per leaf its bounds overlap, with the
// part of its bounds inside that leaf; segment, box and pick queries collect
// the items of the leaves they reach, one item per entity.
//
// The index keeps each entity's bounds as they were at insertion, so queries
// never read the entities themselves: an entity pointer is only a key (the
// caller keeps it valid while asking about it, and removes or updates it when
// it moves or goes away).
#include "DbObjectId.h"
#include "OctavelExport.h"
#include "QnDbExtents.h"
#include "QnGePoint.h"
#include "VyOctavel.h"
#include "WqArray.h"

#include <memory>

class QnDbEntity;

// One inserted entity. Callers reach the entity through its id (open it
// from the database); the pointer is the key the index was given.
struct OCTAVEL_API VyModelData {
    const QnDbEntity* entity = nullptr;
    // The entity's object id when it was inserted (null outside a database).
    DbObjectId id;
    // Set while a query has already reported this entity.
    bool mark = false;
    // The entity's bounds when it was inserted.
    QnDbExtents bounds;
};

// One entity in one leaf: `box` is the part of its bounds inside the leaf.
struct OCTAVEL_API VyNodeData {
    VyModelData* model = nullptr;
    QnDbExtents box;
    // Set when the entity's bounds reach beyond this leaf (or onto its faces),
    // so other leaves may hold it too; queries skip the entity's duplicate
    // check otherwise.
    bool shared = false;
};

struct OCTAVEL_API VyOctreeNode {
    VyOctreeNode();
    ~VyOctreeNode();
    VyOctreeNode(const VyOctreeNode&) = delete;
    VyOctreeNode& operator=(const VyOctreeNode&) = delete;

    QnDbExtents box;
    WqArray<VyNodeData*> items;
    VyOctreeNode* children[8];
    bool hasChildren = false;
    // Insertions that reached this node; never lowered.
    int count = 0;
    // Items set aside for this leaf's next insertions (owned by the tree), so
    // that a leaf's items lie together in memory.
    VyNodeData* reserved = nullptr;
    int reservedCount = 0;
};

class OCTAVEL_API VyOctreeIndex : public IndexBase {
public:
    // The deepest tree Create builds: 8^(depth - 1) leaves.
    static constexpr int kMaxDepth = 9;

    VyOctreeIndex();
    // Copies share the tree and the entity records of their source; the tree
    // goes with the last index that refers to it.
    VyOctreeIndex(const VyOctreeIndex& other);
    VyOctreeIndex& operator=(const VyOctreeIndex& other);
    ~VyOctreeIndex() override;

    // Builds the whole tree over (min, max), replacing an existing one (the
    // entity records go with the old tree). A depth below 1 or above kMaxDepth
    // is refused: false, and the index keeps what it had.
    bool Create(const QnGePoint& min, const QnGePoint& max, int depth);
    int GetDeep() const { return m_depth; }
    int modelCount() const { return m_modelCount; }
    // The records of the entities the index holds, in insertion order.
    int recordCount() const;

    // Records the entity and puts it into every leaf its bounds overlap. An
    // entity without bounds is recorded and lies in no leaf: false.
    bool InsertModel(const QnDbEntity* entity);
    // The item of the first leaf, in child order, that holds the entity.
    VyNodeData* FindModel(const QnDbEntity* entity);
    // Takes the entity out of every leaf and drops its records; `bounds` is
    // not needed (the index kept the bounds of the insertion). False when no
    // leaf held the entity.
    bool RemoveModel(const QnDbEntity* entity, const QnDbExtents& bounds);
    // Removes the entity and inserts it again with its current bounds; false
    // when the index does not hold it.
    bool Update(const QnDbEntity* entity, const QnDbExtents& bounds);

    // Segment query: the ray from p1 through p2 (not stopping at p2); one item
    // per entity held by a leaf the ray hits. `flag` has no effect.
    bool Intersect(const QnGePoint& p1, const QnGePoint& p2, bool flag, WqArray<VyNodeData*>& out);
    // The item of the entity nearest to p1 along the ray (distance 0 when p1
    // lies in its bounds), or none.
    VyNodeData* IntersectPick(const QnGePoint& p1, const QnGePoint& p2, bool flag,
                              WqArray<VyNodeData*>& out);
    // As IntersectPick, with each entity cut to its part inside `clip` for this
    // query only; entities outside the clip box are not picked.
    VyNodeData* IntersectPickWithClipbox(const QnDbExtents& clip, const QnGePoint& p1,
                                         const QnGePoint& p2, bool flag, WqArray<VyNodeData*>& out);
    // Box query: one item per entity held by a leaf that overlaps `box`.
    bool Intersect(const QnDbExtents& box, WqArray<VyNodeData*>& out);

    // Node boxes, children before their parent (owned by the nodes).
    bool GetOctreeBox(WqArray<QnDbExtents*>& out, int levels);
    bool GetOctreeBoxHasData(WqArray<QnDbExtents*>& out);
    bool GetOctreeBoxUnHasData(WqArray<QnDbExtents*>& out);
    QnDbExtents* GetOctreeRootBox();

    // The ray test of the queries: the ray from p1 in direction p2 - p1 against
    // the box; on a hit, `entry` is where it enters (p1 when p1 is inside).
    static bool rayHitsBox(const QnGePoint& p1, const QnGePoint& p2, const QnDbExtents& box,
                           QnGePoint* entry = nullptr);

protected:
    void CreateNode(VyOctreeNode*& node, const QnGePoint& min, const QnGePoint& max, int depth);

private:
    struct Tree;
    std::shared_ptr<Tree> m_tree;
    int m_modelCount = 0;
    int m_depth = 0;
};
