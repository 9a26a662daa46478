// The mesh engine's store: a triangle mesh held as vertex, edge and triangle
// records that point at each other, with lookup sets, extents and two
// optional box octrees. Every engine class works on a store its caller owns.
// Records live in blocks owned by the store and never move while they are
// stored; their address is their identity. The sets are flat: pointer arrays
// put in order when they are read in order, with lookups by exact key
// (halving an ordered array, hash tables, or for edges the triangles of an
// end), so a large fill costs a few allocations, not several per record.
#pragma once

#include "BoxOctree.h"
#include "LargeArray.h"
#include "CGeoPoint3d.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <algorithm>
#include <iterator>
#include <new>
#include <utility>
#include <memory>
#include <vector>

namespace Vask {
class CGeoTriangle3d;
class CGeoTriangleTopology;
class CGeoMeshTrangular3d;
} // namespace Vask

namespace QmdTriMesh {

struct MeshTriangle;

// The triangles at a vertex, ordered by identity (a small sorted array: a
// vertex has a handful of triangles, held in place up to kInline of them).
class TriangleRefSet {
public:
    static constexpr uint32_t kInline = 8;
    using const_iterator = MeshTriangle* const*;

    TriangleRefSet() = default;
    TriangleRefSet(const TriangleRefSet& o);
    TriangleRefSet& operator=(const TriangleRefSet& o);
    ~TriangleRefSet();

    bool insert(MeshTriangle* t)
    {
        // A triangle above every one held goes at the end (a fill makes
        // them in rising order within a block).
        MeshTriangle** d = data();
        if (m_size < m_cap && (m_size == 0 || std::less<MeshTriangle*>()(d[m_size - 1], t))) {
            d[m_size++] = t;
            return true;
        }
        return insertInOrder(t);
    }
    bool erase(MeshTriangle* t);
    bool contains(MeshTriangle* t) const;
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    void clear();

private:
    bool insertInOrder(MeshTriangle* t);
    MeshTriangle** data() { return m_cap > kInline ? m_heap : m_inline; }
    MeshTriangle* const* data() const { return m_cap > kInline ? m_heap : m_inline; }

    uint32_t m_size = 0;
    uint32_t m_cap = kInline;
    union {
        MeshTriangle* m_inline[kInline];
        MeshTriangle** m_heap;
    };
};

struct MeshVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t index = -1;
    uint32_t slot = 0; // place in the store's vertex array (kept by the store)
    TriangleRefSet triangles;

    Vask::CGeoPoint3d point() const { return Vask::CGeoPoint3d(x, y, z); }
};

struct MeshEdge {
    MeshVertex* end0 = nullptr;
    MeshVertex* end1 = nullptr;
    MeshTriangle* t0 = nullptr;
    MeshTriangle* t1 = nullptr;
    uint8_t mark = 0;
    uint8_t loose = 0; // in the store's table of edges without triangles (kept by the store)

    // The triangle on the other side of t, or null.
    MeshTriangle* other(const MeshTriangle* t) const
    {
        return t0 == t ? t1 : (t1 == t ? t0 : nullptr);
    }
};

struct MeshTriangle {
    MeshVertex* v[3] = {nullptr, nullptr, nullptr};
    MeshEdge* e[3] = {nullptr, nullptr, nullptr}; // e[i] joins v[i] and v[(i + 1) % 3]
    int32_t mark = -1;
    int32_t mark2 = -1;
    uint32_t slot = 0; // place in the store's triangle array (kept by the store)
    uint8_t flag = 0;

    // The centroid, the first key of the triangle order.
    Vask::CGeoPoint3d center() const
    {
        return Vask::CGeoPoint3d((v[0]->x + v[1]->x + v[2]->x) / 3.0,
                                 (v[0]->y + v[1]->y + v[2]->y) / 3.0,
                                 (v[0]->z + v[1]->z + v[2]->z) / 3.0);
    }
};

// Zeroed memory for the store's large arrays: from 2 MiB on, a mapping of
// its own that goes back to the system on release, backed at once unless
// backNow is false (then the caller backs what it uses, see RecordPool).
// zeroed false allows a mapping reused within a run to keep what it held.
void* storeAllocate(size_t bytes, bool backNow = true, bool zeroed = true);
void storeRelease(void* p, size_t bytes);

// Records of one kind in blocks that never move (each block twice the one
// before, up to a few MiB); released records are reused. The pages of a
// large block are backed a stretch at a time as records are handed out, so
// the last block of a fill holds no more memory than its records use.
template <class T> class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool() { clear(); }

    T* make()
    {
        if (!m_free.empty()) {
            T* r = m_free.back();
            m_free.pop_back();
            return r;
        }
        if (m_blocks.empty() || m_used == m_blocks.back().count) {
            const size_t count = m_blocks.empty()
                                     ? kFirst
                                     : std::min(m_blocks.back().count * 2, kMaxBytes / sizeof(T));
            m_blocks.push_back(
                Block{static_cast<T*>(storeAllocate(count * sizeof(T), false, false)), count});
            m_used = 0;
            m_backed = count * sizeof(T) < large::kOwnMapping ? count : 0;
        }
        if (m_used == m_backed)
            backMore();
        return new (m_blocks.back().items + m_used++) T();
    }
    void release(T* r)
    {
        *r = T();
        m_free.push_back(r);
    }
    void clear()
    {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const size_t made = b + 1 == m_blocks.size() ? m_used : m_blocks[b].count;
            for (size_t i = 0; i < made; ++i)
                m_blocks[b].items[i].~T();
            storeRelease(m_blocks[b].items, m_blocks[b].count * sizeof(T));
        }
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_free.clear();
        m_free.shrink_to_fit();
        m_used = 0;
        m_backed = 0;
    }

    // Exchanges the records of two pools (none of them moves).
    void swap(RecordPool& o) noexcept
    {
        m_blocks.swap(o.m_blocks);
        m_free.swap(o.m_free);
        std::swap(m_used, o.m_used);
        std::swap(m_backed, o.m_backed);
    }

    // The records made so far, block by block (released ones among them).
    size_t blockCount() const { return m_blocks.size(); }
    T* blockItems(size_t b) const { return m_blocks[b].items; }
    size_t blockMade(size_t b) const
    {
        return b + 1 == m_blocks.size() ? m_used : m_blocks[b].count;
    }

private:
    static constexpr size_t kFirst = 64;
    static constexpr size_t kMaxBytes = size_t(4) << 20;
    static constexpr size_t kBackStep = size_t(256) << 10;

    // Backs the next stretch of the last block (from the page that holds
    // the first record not yet backed).
    void backMore()
    {
        const Block& b = m_blocks.back();
        const size_t next =
            std::min(b.count, m_backed + std::max<size_t>(1, kBackStep / sizeof(T)));
        vyplat::backPagesNow(b.items + m_backed, (next - m_backed) * sizeof(T));
        m_backed = next;
    }

    struct Block {
        T* items;
        size_t count;
    };
    std::vector<Block> m_blocks;
    std::vector<T*> m_free;
    size_t m_used = 0;
    size_t m_backed = 0; // records of the last block whose pages are backed
};

// Open-addressing hash table of record pointers (linear probing, deletion by
// backward shift). Hash(const T*) gives a record's hash; lookups by a key
// that is not a record pass its hash and a test.
template <class T, class Hash> class PtrTable {
public:
    PtrTable() = default;
    PtrTable(const PtrTable&) = delete;
    PtrTable& operator=(const PtrTable&) = delete;
    ~PtrTable() { clear(); }

    size_t size() const { return m_count; }
    // The slot array (null where free).
    T* const* slots() const { return m_slots; }
    size_t capacity() const { return m_cap; }

    template <class Same> T* find(size_t h, Same&& same) const
    {
        if (!m_cap)
            return nullptr;
        const size_t mask = m_cap - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            T* p = m_slots[i];
            if (!p)
                return nullptr;
            if (same(p))
                return p;
        }
    }
    // Asks for the home slot of hash h to be brought into the cache.
    void prefetch(size_t h) const
    {
        if (m_cap)
            __builtin_prefetch(m_slots + (h & (m_cap - 1)), 1);
    }
    // p must not be in the table.
    void insert(T* p)
    {
        if ((m_count + 1) * 4 > m_cap * 3)
            resize(m_cap ? m_cap * 2 : 16);
        place(p);
        ++m_count;
    }
    bool erase(const T* p)
    {
        if (!m_cap)
            return false;
        const size_t mask = m_cap - 1;
        size_t i = Hash()(p) & mask;
        while (m_slots[i] != p) {
            if (!m_slots[i])
                return false;
            i = (i + 1) & mask;
        }
        for (size_t j = (i + 1) & mask; m_slots[j]; j = (j + 1) & mask) {
            const size_t home = Hash()(m_slots[j]) & mask;
            // The entry at j may fill the hole at i when its home does not
            // lie cyclically in (i, j].
            const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = nullptr;
        --m_count;
        return true;
    }
    void clear()
    {
        if (m_slots)
            storeRelease(m_slots, m_cap * sizeof(T*));
        m_slots = nullptr;
        m_cap = 0;
        m_count = 0;
    }
    void swap(PtrTable& o) noexcept
    {
        std::swap(m_slots, o.m_slots);
        std::swap(m_cap, o.m_cap);
        std::swap(m_count, o.m_count);
    }
    void reserve(size_t n)
    {
        size_t want = 16;
        while (want * 3 < n * 4)
            want *= 2;
        if (want > m_cap)
            resize(want);
    }

private:
    void place(T* p)
    {
        const size_t mask = m_cap - 1;
        size_t i = Hash()(p) & mask;
        while (m_slots[i])
            i = (i + 1) & mask;
        m_slots[i] = p;
    }
    void resize(size_t n)
    {
        T** old = m_slots;
        const size_t oldCap = m_cap;
        m_slots = static_cast<T**>(storeAllocate(n * sizeof(T*)));
        m_cap = n;
        for (size_t i = 0; i < oldCap; ++i)
            if (old[i])
                place(old[i]);
        if (old)
            storeRelease(old, oldCap * sizeof(T*));
    }

    T** m_slots = nullptr;
    size_t m_cap = 0;
    size_t m_count = 0;
};

size_t hashPoint(double x, double y, double z);
size_t hashPair(const MeshVertex* a, const MeshVertex* b);

struct VertexHash {
    size_t operator()(const MeshVertex* v) const { return hashPoint(v->x, v->y, v->z); }
};
struct EdgeHash {
    size_t operator()(const MeshEdge* e) const { return hashPair(e->end0, e->end1); }
};

// Exact lexicographic order of points (x, then y, then z).
struct VertexLess {
    using is_transparent = void;
    bool operator()(const MeshVertex* a, const MeshVertex* b) const;
    bool operator()(const MeshVertex* a, const Vask::CGeoPoint3d& b) const;
    bool operator()(const Vask::CGeoPoint3d& a, const MeshVertex* b) const;
};

// Exact centroid order; triangles with the same centroid are told apart by
// their corner triple (rotated to start at the lowest identity), so a face
// and its reverse, or faces of two solids that touch, are both kept.
struct TriangleLess {
    bool operator()(const MeshTriangle* a, const MeshTriangle* b) const;
};

// A triangle that a load did not store because `edge` had two triangles. The
// record holds its corners and edges and belongs to no set.
struct RefusedPair {
    MeshTriangle* triangle = nullptr;
    MeshEdge* edge = nullptr;
};

// Owns the refused triangle records of one load.
class RefusedList {
public:
    RefusedList() = default;
    RefusedList(RefusedList&&) noexcept;
    RefusedList& operator=(RefusedList&&) noexcept;
    RefusedList(const RefusedList&) = delete;
    RefusedList& operator=(const RefusedList&) = delete;
    ~RefusedList();
    const std::vector<RefusedPair>& pairs() const { return m_pairs; }
    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    void add(MeshTriangle* t, MeshEdge* e);

private:
    std::vector<RefusedPair> m_pairs;
};

// The store's vertices: exact point order when read in order, exact
// position lookup by halving the ordered array while vertices come in order
// (as from the triangulator), by hash from the first that does not.
// Iterators and references into the order end with the next change of the
// set.
class MeshVertexSet {
public:
    using const_iterator = std::vector<MeshVertex*>::const_iterator;
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const_iterator begin() const
    {
        order();
        return m_items.cbegin();
    }
    const_iterator end() const
    {
        order();
        return m_items.cend();
    }
    const_iterator find(const Vask::CGeoPoint3d& p) const;
    const_iterator lower_bound(const Vask::CGeoPoint3d& p) const;
    const_iterator upper_bound(const Vask::CGeoPoint3d& p) const;
    // The vertex at exactly p, or null (no ordering needed).
    MeshVertex* at(const Vask::CGeoPoint3d& p) const;
    // The vertices in order as one array, valid until the set next changes.
    const std::vector<MeshVertex*>& ordered() const
    {
        order();
        return m_items;
    }

private:
    friend class CQnMeshData;
    friend class VertexFinder;
    void add(MeshVertex* v);
    // Takes a stored vertex out.
    void remove(MeshVertex* v);
    // As remove() for a vertex known to be stored, without making the hash
    // table (for taking many out at once).
    void drop(MeshVertex* v);
    bool holds(const MeshVertex* v) const;
    void hash();
    void clear();
    void order() const;
    void swap(MeshVertexSet& o) noexcept;

    mutable std::vector<MeshVertex*> m_items; // null where a vertex left
    mutable size_t m_holes = 0;
    mutable bool m_sorted = true;
    size_t m_count = 0;
    bool m_hashed = false;
    PtrTable<MeshVertex, VertexHash> m_table;
};

// The store's triangles: TriangleLess order when read in order. A face is
// found by its corner triple through the edge set (CQnMeshData::findFace).
class MeshTriangleSet {
public:
    using const_iterator = std::vector<MeshTriangle*>::const_iterator;
    size_t size() const { return m_items.size() - m_holes; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const
    {
        order();
        return m_items.cbegin();
    }
    const_iterator end() const
    {
        order();
        return m_items.cend();
    }
    bool contains(const MeshTriangle* t) const
    {
        return t && t->slot < m_items.size() && m_items[t->slot] == t;
    }
    // Counts the changes of the set (triangles added, removed, cleared).
    uint64_t revision() const { return m_revision; }

private:
    friend class CQnMeshData;
    void add(MeshTriangle* t);
    // As add() for an empty set or one in order whose triangles all lie
    // before t in the triangle order (the caller knows it); finish() ends
    // such a run.
    void addAfter(MeshTriangle* t)
    {
        ++m_revision;
        t->slot = static_cast<uint32_t>(m_items.size());
        m_items.push_back(t);
    }
    void finishAdding();
    void remove(MeshTriangle* t);
    void clear();
    void order() const;
    void swap(MeshTriangleSet& o) noexcept;

    mutable std::vector<MeshTriangle*> m_items; // null where a triangle left
    mutable size_t m_holes = 0;
    mutable bool m_sorted = true;
    mutable Vask::CGeoPoint3d m_lastCentre; // of the last triangle while in order
    uint64_t m_revision = 0;
};

// The store's edges, found by their unordered pair of ends. An edge with a
// triangle is found among the triangles of one of its ends, so only edges
// without triangles are kept in a table of their own (every edge without
// triangles is there). Iteration follows the records' blocks and carries no
// geometric meaning.
class MeshEdgeSet {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MeshEdge*;
        using difference_type = std::ptrdiff_t;
        using pointer = MeshEdge* const*;
        using reference = MeshEdge* const&;
        const_iterator(const RecordPool<MeshEdge>* pool, size_t block)
            : m_pool(pool),
              m_block(block)
        {
            skip();
        }
        reference operator*() const { return m_edge; }
        const_iterator& operator++()
        {
            ++m_item;
            skip();
            return *this;
        }
        bool operator==(const const_iterator& o) const
        {
            return m_block == o.m_block && m_item == o.m_item;
        }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        // On to the next stored record (a released one has no ends).
        void skip()
        {
            for (; m_block < m_pool->blockCount(); ++m_block, m_item = 0)
                for (; m_item < m_pool->blockMade(m_block); ++m_item) {
                    m_edge = m_pool->blockItems(m_block) + m_item;
                    if (m_edge->end0)
                        return;
                }
            m_edge = nullptr;
        }
        const RecordPool<MeshEdge>* m_pool;
        size_t m_block;
        size_t m_item = 0;
        MeshEdge* m_edge = nullptr;
    };
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const_iterator begin() const { return const_iterator(&m_pool, 0); }
    const_iterator end() const { return const_iterator(&m_pool, m_pool.blockCount()); }
    MeshEdge* at(const MeshVertex* a, const MeshVertex* b) const;

private:
    friend class CQnMeshData;
    // A new edge between p and q (ends in the tolerant point order), not yet
    // on any table: the caller attaches a triangle or calls loosen().
    MeshEdge* make(MeshVertex* p, MeshVertex* q);
    // As make(), with the equal-point tolerance of the tolerant order given.
    MeshEdge* make(MeshVertex* p, MeshVertex* q, double equalPoint);
    // t takes the empty side (t0 first).
    void attach(MeshEdge* e, MeshTriangle* t);
    // t leaves its side; an edge left without triangles is listed loose.
    void detach(MeshEdge* e, MeshTriangle* t);
    void loosen(MeshEdge* e);
    void release(MeshEdge* e);
    void clear();
    void swap(MeshEdgeSet& o) noexcept;

    RecordPool<MeshEdge> m_pool;
    PtrTable<MeshEdge, EdgeHash> m_loose;
    size_t m_count = 0;
};

class VertexFinder;
class PlanGrid;
class TriangleTree;

class CQnMeshData {
public:
    using VertexSet = MeshVertexSet;
    using TriangleSet = MeshTriangleSet;
    using EdgeMap = MeshEdgeSet;

    CQnMeshData();
    CQnMeshData(const CQnMeshData& other);
    CQnMeshData& operator=(const CQnMeshData&) = delete;
    virtual ~CQnMeshData();

    // Whole store.
    void clear();
    void clearTriangles();
    void recomputeExtents();
    void resetMarks();
    void buildTriangleIndex();
    // As buildTriangleIndex, with the octree itself made when
    // triangleIndex() is first asked for; until then changes to the
    // triangles cost nothing for it.
    void requestTriangleIndex();
    void buildVertexIndex();
    void releaseVertexIndex() { m_vertexIndex.reset(); }
    // Lets go of the plan grid and the nearest-triangle tree (made again
    // when next asked for).
    void releaseQueryIndexes()
    {
        m_planIndex.reset();
        m_nearIndex.reset();
    }
    // Room for this many vertices before a large fill.
    void reserveVertices(size_t n)
    {
        if (m_vertices.m_hashed)
            m_vertices.m_table.reserve(n);
        m_vertices.m_items.reserve(n);
    }
    // Stores the triangles of a valid mesh over `verts` at once: tris are
    // index triples over vertices without triangles, no face repeats and
    // every edge has at most one triangle on each side. An edge shared with
    // an earlier triangle is found among that vertex's triangles. `rising`
    // says the triangles come with strictly rising centroids (exact point
    // order), so that into a store without triangles they go in order
    // without a comparison.
    void addMeshTriangles(const std::vector<MeshVertex*>& verts, const std::array<int, 3>* tris,
                          size_t count, bool rising = false);
    // Deletes every triangle and edge; the vertices stay, with no triangles.
    void deleteAllTriangles();

    // Vertices.
    MeshVertex* addVertex(const Vask::CGeoPoint3d& p, int32_t index = -1);
    // As addVertex for a position the caller knows to hold no vertex (no
    // look-up is made).
    MeshVertex* addNewVertex(const Vask::CGeoPoint3d& p, int32_t index = -1);
    // addNewVertex for each point in turn (index -1).
    void addNewVertices(const Vask::CGeoPoint3d* points, size_t count);
    // The first vertex in vertex order within `radius` of p (in plan when
    // useZ is false), or null.
    MeshVertex* findVertex(const Vask::CGeoPoint3d& p, double radius, bool useZ) const;
    // Moves a stored vertex. Onto the exact position of another stored vertex
    // the move is refused (false, nothing changes): the vertex would leave
    // the vertex set while its triangles still used it.
    bool moveVertex(MeshVertex* v, const Vask::CGeoPoint3d& p);
    void removeFreeVertices();

    // Triangles and edges.
    MeshTriangle* addTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c);
    void removeTriangle(MeshTriangle* t);
    void deleteTriangle(MeshTriangle* t);
    void unlinkTriangle(MeshTriangle* t);
    void removeFreeEdges();
    bool swapEdge(MeshEdge* e);
    void getBorderVertices(std::vector<MeshVertex*>& out) const;
    // The stored edge joining a and b (either direction), or null.
    MeshEdge* findEdge(const MeshVertex* a, const MeshVertex* b) const;
    // The stored face a, b, c (any rotation of it, not its reverse), or null.
    MeshTriangle* findFace(const MeshVertex* a, const MeshVertex* b, const MeshVertex* c) const;

    // Loading and reading back.
    RefusedList setTriangles(const std::vector<Vask::CGeoTriangle3d>& tris, bool clearFirst,
                             double radius);
    // As setTriangles with the corners of `tris`, records of another store
    // that stays as it is meanwhile: a corner whose record this load has
    // already made a vertex of its own is not looked up again. `made` is
    // room the caller keeps from one load to the next, indexed by the other
    // store's vertex slots; it is all null before and after.
    RefusedList setTrianglesOf(const std::vector<MeshTriangle*>& tris, bool clearFirst,
                               double radius, std::vector<MeshVertex*>& made);
    // A triangle whose index list is shorter than three or names a point that
    // does not exist is skipped (the load goes on).
    RefusedList setTopology(const Vask::CGeoTriangleTopology& topo, bool clearFirst, double radius);
    // As setTopology with the points and index triples of a topology.
    RefusedList setTriples(const std::vector<Vask::CGeoPoint3d>& points,
                           const std::vector<std::array<int32_t, 3>>& triples, bool clearFirst,
                           double radius);
    // Replaces the store's content by the triangles of `from`, in from's
    // triangle order, with every corner moved by `shift` and corners at one
    // exact position made one vertex: what setTopology with radius 0 makes
    // of from's triangles listed corner by corner, without the list. With
    // `faces`, for each of from's triangles in that order the stored face
    // with its moved corners in their order (any rotation), or null.
    void setShiftedCopy(const CQnMeshData& from, const Vask::CGeoPoint3d& shift,
                        std::vector<MeshTriangle*>* faces = nullptr);
    // As setShiftedCopy(local, shift) without a copy: local's own records
    // change hands (their addresses stay, local is left empty) with every
    // vertex moved by `shift`. The store then holds what the copy would:
    // the same vertices, triangles with their corners in the same order and
    // edges with their ends in the same order, vertices and edges without
    // triangles dropped, marks and vertex indexes cleared. Only the order of
    // triangles with one centroid, which their records' addresses decide,
    // may differ. False, with both stores as they were, when two of local's
    // vertices with triangles would come to one position (the copy would
    // weld them).
    bool takeShifted(CQnMeshData& local, const Vask::CGeoPoint3d& shift);
    // Moves every vertex by `shift` in place, leaving the store as
    // setShiftedCopy(*this, shift) would make it, as takeShifted does
    // (records kept; false, nothing changed, where two vertices with
    // triangles would come to one position).
    bool moveBy(const Vask::CGeoPoint3d& shift);
    void getTriangles(std::vector<Vask::CGeoTriangle3d>& out) const;
    void getTopology(Vask::CGeoTriangleTopology& out) const;
    // Writes the stored triangles into the mesh with an identity transform;
    // an empty store leaves the mesh as it was.
    bool getMesh(Vask::CGeoMeshTrangular3d& mesh) const;
    // As getMesh, the store emptied before the mesh takes (and checks) the
    // triangles, so that the two are not held at once.
    bool moveToMesh(Vask::CGeoMeshTrangular3d& mesh);
    bool copyTo(CQnMeshData& other);
    void rebuild();

    // Sets and indexes.
    const VertexSet& vertices() const { return m_vertices; }
    const TriangleSet& triangles() const { return m_triangles; }
    const EdgeMap& edges() const { return m_edges; }
    BoxOctree* triangleIndex() const;
    BoxOctree* vertexIndex() const { return m_vertexIndex.get(); }
    // A plan grid over the triangles, made when first asked for and made
    // again after the triangles changed (null without triangles).
    const PlanGrid* planIndex() const;
    // A bounding-volume tree over the triangles for nearest-triangle
    // questions, made and remade like planIndex().
    const TriangleTree* nearIndex() const;
    // Whether a nearest-triangle question is to be answered by a scan of
    // the triangles rather than through nearIndex(): yes for the first few
    // questions after the triangles last changed, while no tree is made
    // for them (the tree costs as much as many scans). Counts the question.
    bool takeNearScan() const;

    double maxX = 0, maxY = 0, maxZ = 0, minX = 0, minY = 0, minZ = 0;

    static OctBox triangleBox(const MeshTriangle* t);

private:
    friend class VertexFinder;
    MeshEdge* edgeFor(MeshVertex* p, MeshVertex* q);
    // Takes every triangle out without touching the edges.
    void dropTriangles();
    void resetExtents();
    void widenExtents(const MeshVertex* v);
    OctBox indexBox() const;
    MeshTriangle* newTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c);
    MeshVertex* mapPoint(const Vask::CGeoPoint3d& p, VertexFinder& finder);
    // The load of setTopology: every point mapped in turn, then each of the
    // `count` triangles whose corners triple(i, c) gives (false: skipped).
    template <class Triple>
    RefusedList loadIndexed(const std::vector<Vask::CGeoPoint3d>& pts, size_t count,
                            Triple&& triple, bool clearFirst, double radius);
    void loadTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c, RefusedList& refused);
    std::unique_ptr<BoxOctree> makeTriangleIndex() const;

    RecordPool<MeshVertex> m_vertexPool;
    RecordPool<MeshTriangle> m_trianglePool;
    VertexSet m_vertices;
    mutable std::unique_ptr<BoxOctree> m_triangleIndex;
    mutable bool m_triangleIndexDue = false;
    TriangleSet m_triangles;
    EdgeMap m_edges;
    std::unique_ptr<BoxOctree> m_vertexIndex;
    mutable std::shared_ptr<const PlanGrid> m_planIndex;
    mutable uint64_t m_planRevision = 0;
    mutable std::shared_ptr<const TriangleTree> m_nearIndex;
    mutable uint64_t m_nearRevision = 0;
    mutable uint64_t m_scanRevision = 0;
    mutable unsigned m_nearScans = 0;
};

// Answers findVertex(p, radius, useZ) for a run of searches with one
// radius while vertices are being added, without the store's sorted vertex
// order (which every added vertex would have the store sort again): the
// vertices lie in plan cells. Vertices the caller adds to the store during
// the run are handed to added(); any other change of the store's vertices
// ends the run.
class VertexFinder {
public:
    VertexFinder(const CQnMeshData& store, double radius, bool useZ);
    VertexFinder(const VertexFinder&) = delete;
    VertexFinder& operator=(const VertexFinder&) = delete;

    MeshVertex* find(const Vask::CGeoPoint3d& p) const;
    // The same; `cellsSearched` tells that the answer came from the cells
    // (not from the store's own search), so that a null answer also rules
    // out a vertex at exactly p.
    MeshVertex* find(const Vask::CGeoPoint3d& p, bool& cellsSearched) const;
    void added(MeshVertex* v);

private:
    struct Slot {
        int64_t cx = 0;
        int64_t cy = 0;
        int32_t head = -1;
    };
    struct Entry {
        MeshVertex* vertex;
        int32_t next;
    };
    bool cellOf(double q, int64_t& c) const;
    size_t slotIndex(int64_t cx, int64_t cy) const;

    const CQnMeshData& m_store;
    double m_radius;
    bool m_useZ;
    double m_w;
    double m_cell;
    bool m_usable = false;
    std::vector<Slot> m_slots;
    size_t m_used = 0;
    std::vector<Entry> m_entries;
    std::vector<MeshVertex*> m_far;
};

} // namespace QmdTriMesh
