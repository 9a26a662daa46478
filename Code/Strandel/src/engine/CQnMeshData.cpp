/*
 * Stores a triangle mesh as linked vertices, edges and triangles, and loads, edits, searches and
 * copies it. Records come from pools; the sets hold pointers to them, and each vertex lists its
 * triangles while each edge knows up to two. The vertex and triangle sets append cheaply and are
 * put in order only when an ordered read asks for it, so a read can change slots. Loading goes
 * through mapPoint, which joins close points, and loadTriangle, which links a face or refuses it.
 * Spatial indexes are built on demand, and edits keep the triangle tree in step once it exists.
 */
#include "CQnMeshData.h"
#include "LargeArray.h"

#include "CGeoMeshTrangular3d.h"
#include "CGeoTol.h"
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"
#include "MeshPrimitives.h"
#include "PlanGrid.h"
#include "PointOrder.h"
#include "TriangleTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vyplat/System.h"

using Vask::CGeoPoint3d;

namespace QmdTriMesh {

namespace {

// Exact comparison by x, then y, then z. A tolerance here would break sorting and halving, since
// "almost equal" does not carry over from one pair to the next.
bool pointLess(double ax, double ay, double az, double bx, double by, double bz)
{
    if (ax != bx)
        return ax < bx;
    if (ay != by)
        return ay < by;
    return az < bz;
}

// Corner triple rotated to start at the lowest identity (orientation kept).
void canonicalTriple(const MeshTriangle* t, const MeshVertex* out[3])
{
    int s = 0;
    for (int i = 1; i < 3; ++i)
        if (std::less<const MeshVertex*>()(t->v[i], t->v[s]))
            s = i;
    for (int i = 0; i < 3; ++i)
        out[i] = t->v[(s + i) % 3];
}

// Spreads the high bits into the low ones; VertexFinder::slotIndex keeps only the low bits as a
// table position.
uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

uint64_t bitsOf(double d)
{
    d += 0.0; // -0.0 and 0.0 are the same position
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

uint64_t addressOf(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Sorts records into `less` order, less ordering them by point(record)
// first: by the points' x with a radix sort, then each run of equal x by
// its whole points the same way; only records at equal points are
// compared. ahead(record) asks early for what point() of a record a few
// places on reads.
template <class T, class Point, class Less, class Ahead>
void sortRecords(std::vector<T*>& items, Point point, Less less, Ahead ahead)
{
    const size_t n = items.size();
    // Positions are held in 32 bits below, so a longer list goes to a plain sort with the same
    // order.
    if (n >= UINT32_MAX) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    constexpr size_t kAhead = 8;
    std::vector<std::pair<uint64_t, uint32_t>> byX(n);
    {
        std::vector<std::pair<uint64_t, uint32_t>> room(n);
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n)
                ahead(items[i + kAhead]);
            byX[i] = {orderedBits(point(items[i]).x), static_cast<uint32_t>(i)};
        }
        radixSortPairs(byX, room, n);
    }
    // With x values 5, 3, 5 at places 0, 1, 2, the record at place 1 comes first and the other two
    // form a run of equal x, which the loop below puts in order by y and z.
    std::vector<T*> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = items[byX[i].second];
    std::vector<PointKeyed> run;
    std::vector<T*> moved;
    PointSortScratch scratch;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && byX[j].first == byX[i].first)
            ++j;
        if (j - i > 1) {
            run.resize(j - i);
            for (size_t k = i; k < j; ++k) {
                const CGeoPoint3d p = point(sorted[k]);
                run[k - i] = PointKeyed{{p.x, p.y, p.z}, static_cast<uint32_t>(k - i)};
            }
            // Equal in x already: y, then z.
            sortByPoint(run.data(), run.size(), scratch, 1);
            moved.assign(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                         sorted.begin() + static_cast<std::ptrdiff_t>(j));
            for (size_t k = i; k < j; ++k)
                sorted[k] = moved[run[k - i].at];
            // Records at equal points.
            for (size_t a = 0; a < run.size();) {
                size_t b = a + 1;
                while (b < run.size() && !pointKeyLess(run[a], run[b]))
                    ++b;
                if (b - a > 1)
                    std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(i + a),
                              sorted.begin() + static_cast<std::ptrdiff_t>(i + b), less);
                a = b;
            }
        }
        i = j;
    }
    items.swap(sorted);
}

} // namespace

TriangleRefSet::TriangleRefSet(const TriangleRefSet& o) { *this = o; }

TriangleRefSet& TriangleRefSet::operator=(const TriangleRefSet& o)
{
    if (this == &o)
        return *this;
    // The new array is made before the old one is freed, so a failed allocation leaves the set as
    // it was. A buffer that is already large enough is used again.
    if (o.m_size > m_cap) {
        MeshTriangle** grown = new MeshTriangle*[o.m_cap];
        if (m_cap > kInline)
            delete[] m_heap;
        m_heap = grown;
        m_cap = o.m_cap;
    }
    m_size = o.m_size;
    std::copy(o.begin(), o.end(), data());
    return *this;
}

TriangleRefSet::~TriangleRefSet()
{
    if (m_cap > kInline)
        delete[] m_heap;
}

void TriangleRefSet::clear()
{
    if (m_cap > kInline)
        delete[] m_heap;
    m_cap = kInline;
    m_size = 0;
}

// The entries are kept in address order without duplicates, which lets erase and contains search
// by halving. False means t was there already.
bool TriangleRefSet::insertInOrder(MeshTriangle* t)
{
    MeshTriangle** d = data();
    MeshTriangle** it = std::lower_bound(d, d + m_size, t, std::less<MeshTriangle*>());
    if (it != d + m_size && *it == t)
        return false;
    // Kept as a position, not a pointer, because growing below frees the array that it points
    // into.
    const size_t at = static_cast<size_t>(it - d);
    if (m_size == m_cap) {
        const uint32_t cap = m_cap * 2;
        MeshTriangle** grown = new MeshTriangle*[cap];
        std::copy(d, d + m_size, grown);
        if (m_cap > kInline)
            delete[] m_heap;
        m_heap = grown;
        m_cap = cap;
        d = grown;
    }
    std::copy_backward(d + at, d + m_size, d + m_size + 1);
    d[at] = t;
    ++m_size;
    return true;
}

bool TriangleRefSet::erase(MeshTriangle* t)
{
    MeshTriangle** d = data();
    MeshTriangle** it = std::lower_bound(d, d + m_size, t, std::less<MeshTriangle*>());
    if (it == d + m_size || *it != t)
        return false;
    std::copy(it + 1, d + m_size, it);
    --m_size;
    return true;
}

bool TriangleRefSet::contains(MeshTriangle* t) const
{
    return std::binary_search(begin(), end(), t, std::less<MeshTriangle*>());
}

void* storeAllocate(size_t bytes, bool backNow, bool zeroed)
{
    if (bytes < large::kOwnMapping) {
        // Zero bytes still ask for one, so that a null result can only mean failure.
        void* p = std::calloc(bytes ? bytes : 1, 1);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    // A mapping of its own (zero-filled). Huge pages are not asked for: with
    // the usual system setting the kernel then compacts memory at each first
    // touch, which costs a large fill more than the fewer page faults save.
    return large::allocate(bytes, backNow, zeroed);
}

// bytes must be the size given to storeAllocate: it alone decides which of the two allocators the
// block goes back to.
void storeRelease(void* p, size_t bytes)
{
    if (p && bytes < large::kOwnMapping)
        std::free(p);
    else
        large::release(p, bytes);
}

// Points that compare equal must hash alike, which is why bitsOf folds -0.0 into 0.0. Mixing y and
// z before they are combined keeps points with swapped coordinates apart.
size_t hashPoint(double x, double y, double z)
{
    return static_cast<size_t>(
        mix(bitsOf(x) ^ mix(bitsOf(y) + 0x9E3779B97F4A7C15ull) ^ (mix(bitsOf(z)) << 1)));
}

// The lower address goes first, so (a, b) and (b, a) give the same hash, matching sameEnds, which
// takes the ends in either order.
size_t hashPair(const MeshVertex* a, const MeshVertex* b)
{
    if (std::less<const MeshVertex*>()(b, a))
        std::swap(a, b);
    return static_cast<size_t>(mix(addressOf(a) ^ mix(addressOf(b) + 0x9E3779B97F4A7C15ull)));
}

namespace {

bool sameRotation(const MeshTriangle* t, const MeshVertex* a, const MeshVertex* b,
                  const MeshVertex* c)
{
    for (int i = 0; i < 3; ++i)
        if (t->v[i] == a && t->v[(i + 1) % 3] == b && t->v[(i + 2) % 3] == c)
            return true;
    return false;
}

bool sameEnds(const MeshEdge* e, const MeshVertex* a, const MeshVertex* b)
{
    return (e->end0 == a && e->end1 == b) || (e->end0 == b && e->end1 == a);
}

// Drops the holes of a set's array (order kept) and renumbers the slots.
template <class T> void compact(std::vector<T*>& items, size_t& holes)
{
    if (holes) {
        items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
        holes = 0;
    }
}

// Reads each entry without a null test, so compact must have removed the holes before.
template <class T> void renumber(std::vector<T*>& items)
{
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->slot = static_cast<uint32_t>(i);
}

} // namespace

// Exact lookup, with no tolerance. Without the hash table the ordered array is searched by
// halving, and a vertex counts only if the first one not below p equals it in all three
// coordinates.
MeshVertex* MeshVertexSet::at(const CGeoPoint3d& p) const
{
    if (!m_hashed) {
        const auto it = lower_bound(p);
        if (it == m_items.cend())
            return nullptr;
        MeshVertex* v = *it;
        return v->x == p.x && v->y == p.y && v->z == p.z ? v : nullptr;
    }
    return m_table.find(hashPoint(p.x, p.y, p.z), [&p](const MeshVertex* v) {
        return v->x == p.x && v->y == p.y && v->z == p.z;
    });
}

// A slot is a vertex's place in the array, so membership is one comparison. A vertex that was
// taken out has slot UINT32_MAX, which is beyond the array.
bool MeshVertexSet::holds(const MeshVertex* v) const
{
    return v && v->slot < m_items.size() && m_items[v->slot] == v;
}

void MeshVertexSet::hash()
{
    if (m_hashed)
        return;
    m_table.reserve(m_count + 1);
    for (MeshVertex* v : m_items)
        if (v)
            m_table.insert(v);
    m_hashed = true;
}

void MeshVertexSet::add(MeshVertex* v)
{
    // Vertices that come in order with none taken out are found by halving
    // the ordered array; the first that does not makes the hash table.
    if (!m_hashed &&
        !(m_sorted && !m_holes && (m_items.empty() || VertexLess()(m_items.back(), v))))
        hash();
    // Adding x = 1 and then 2 needs no table. A following 1.5 is out of order: hash() has just
    // entered the first two, 1.5 joins them here, and m_sorted turns false below.
    if (m_hashed)
        m_table.insert(v);
    if (m_sorted && !m_items.empty()) {
        const MeshVertex* last = m_items.back();
        if (!last || !VertexLess()(last, v))
            m_sorted = false;
    }
    v->slot = static_cast<uint32_t>(m_items.size());
    m_items.push_back(v);
    ++m_count;
}

// The table is made first because a hole in the array would otherwise force the next lookup to
// close up and renumber the whole array.
void MeshVertexSet::remove(MeshVertex* v)
{
    if (!holds(v))
        return;
    hash();
    drop(v);
}

// Expects a vertex the set holds, with the coordinates it was added under, since the table finds
// it by them. A hole is left so that other slots stay valid and a loop over the array can go on.
void MeshVertexSet::drop(MeshVertex* v)
{
    if (m_hashed)
        m_table.erase(v);
    m_items[v->slot] = nullptr;
    v->slot = UINT32_MAX;
    ++m_holes;
    --m_count;
}

void MeshVertexSet::clear()
{
    m_table.clear();
    m_hashed = false;
    m_count = 0;
    m_items.clear();
    m_items.shrink_to_fit();
    m_holes = 0;
    m_sorted = true;
}

// The slots in the records need no change: each is a place in an array that moves over as a whole.
void MeshVertexSet::swap(MeshVertexSet& o) noexcept
{
    m_items.swap(o.m_items);
    std::swap(m_holes, o.m_holes);
    std::swap(m_sorted, o.m_sorted);
    std::swap(m_count, o.m_count);
    std::swap(m_hashed, o.m_hashed);
    m_table.swap(o.m_table);
}

// Closes the holes, sorts if needed and gives out new slots. It is const yet moves entries, so
// slots and iterators obtained earlier are stale after a call that had work to do.
void MeshVertexSet::order() const
{
    if (m_sorted && !m_holes)
        return;
    const bool renumberAll = m_holes || !m_sorted;
    compact(m_items, m_holes);
    if (!m_sorted)
        sortRecords(
            m_items, [](const MeshVertex* v) { return v->point(); }, VertexLess(),
            [](const MeshVertex*) {});
    m_sorted = true;
    if (renumberAll)
        renumber(m_items);
}

MeshVertexSet::const_iterator MeshVertexSet::lower_bound(const CGeoPoint3d& p) const
{
    order();
    return std::lower_bound(m_items.cbegin(), m_items.cend(), p, VertexLess());
}

MeshVertexSet::const_iterator MeshVertexSet::upper_bound(const CGeoPoint3d& p) const
{
    order();
    return std::upper_bound(m_items.cbegin(), m_items.cend(), p, VertexLess());
}

MeshVertexSet::const_iterator MeshVertexSet::find(const CGeoPoint3d& p) const
{
    const MeshVertex* v = at(p);
    if (!v)
        return end();
    // v->slot is a place in the ordered sequence only after this call, so it must not be read
    // earlier.
    order();
    return m_items.cbegin() + v->slot;
}

void MeshTriangleSet::add(MeshTriangle* t)
{
    // The revision tells planIndex and nearIndex that what they built from the triangles is out of
    // date.
    ++m_revision;
    // Triangles added in order keep the set in order (a bulk fill that
    // comes sorted is not sorted again).
    if (m_sorted && !m_items.empty()) {
        const MeshTriangle* last = m_items.back();
        if (!last) {
            m_sorted = false;
        } else {
            // The last centroid is kept from its own add.
            const CGeoPoint3d c = t->center();
            // A strictly greater centroid settles the order without reading the last triangle
            // again; the full comparison with its tie-break is left for the other cases.
            if (pointLess(m_lastCentre.x, m_lastCentre.y, m_lastCentre.z, c.x, c.y, c.z))
                m_lastCentre = c;
            else if (!TriangleLess()(last, t))
                m_sorted = false;
            else
                m_lastCentre = c;
        }
    } else if (m_sorted) {
        m_lastCentre = t->center();
    }
    t->slot = static_cast<uint32_t>(m_items.size());
    m_items.push_back(t);
}

void MeshTriangleSet::finishAdding()
{
    // Ends a run of addAfter calls: a later add compares with m_lastCentre, so it has to belong to
    // the last triangle.
    if (m_sorted && !m_items.empty() && m_items.back())
        m_lastCentre = m_items.back()->center();
}

void MeshTriangleSet::remove(MeshTriangle* t)
{
    ++m_revision;
    if (!contains(t))
        return;
    // The hole keeps the slots of the other triangles valid until order() closes it.
    m_items[t->slot] = nullptr;
    t->slot = UINT32_MAX;
    ++m_holes;
}

void MeshTriangleSet::clear()
{
    // The count goes on instead of starting from zero, so an index made for the old contents
    // cannot match the new ones by chance.
    ++m_revision;
    m_items.clear();
    m_items.shrink_to_fit();
    m_holes = 0;
    m_sorted = true;
}

// Both sets get a revision above either old one: with 7 and 12, both become 13, and an index
// cached at 7 or 12 no longer matches.
void MeshTriangleSet::swap(MeshTriangleSet& o) noexcept
{
    m_items.swap(o.m_items);
    std::swap(m_holes, o.m_holes);
    std::swap(m_sorted, o.m_sorted);
    std::swap(m_lastCentre, o.m_lastCentre);
    // Both sets changed.
    const uint64_t r = std::max(m_revision, o.m_revision) + 1;
    m_revision = o.m_revision = r;
}

void MeshTriangleSet::order() const
{
    if (m_sorted && !m_holes)
        return;
    compact(m_items, m_holes);
    if (!m_sorted)
        sortRecords(
            m_items, [](const MeshTriangle* t) { return t->center(); }, TriangleLess(),
            [](const MeshTriangle* t) {
                for (const MeshVertex* v : t->v)
                    __builtin_prefetch(v);
            });
    m_sorted = true;
    // The last triangle may be another one after closing up or sorting, and add relies on its
    // centroid.
    if (!m_items.empty())
        m_lastCentre = m_items.back()->center();
    renumber(m_items);
}

// An edge with a triangle is reachable from the triangle lists of both its ends, and one without
// is in the loose table, so the two searches together cover the linked edges. Neither end may be
// null.
MeshEdge* MeshEdgeSet::at(const MeshVertex* a, const MeshVertex* b) const
{
    // Among the triangles of the end that has fewer, then among the loose.
    const MeshVertex* from = a->triangles.size() <= b->triangles.size() ? a : b;
    for (const MeshTriangle* t : from->triangles)
        for (MeshEdge* e : t->e)
            if (e && sameEnds(e, a, b))
                return e;
    return m_loose.find(hashPair(a, b), [&](const MeshEdge* e) { return sameEnds(e, a, b); });
}

MeshEdge* MeshEdgeSet::make(MeshVertex* p, MeshVertex* q)
{
    return make(p, q, Vask::CGeoContext::gTol.equalPoint());
}

// The new edge has no triangle and is not in the loose table, so at() cannot find it yet. The
// caller has to follow up with attach or loosen, or a later lookup would make a second edge
// between the same ends.
MeshEdge* MeshEdgeSet::make(MeshVertex* p, MeshVertex* q, double equalPoint)
{
    MeshEdge* e = m_pool.make();
    if (tolerantPointLess(p->x, p->y, p->z, q->x, q->y, q->z, equalPoint)) {
        e->end0 = p;
        e->end1 = q;
    } else {
        e->end0 = q;
        e->end1 = p;
    }
    ++m_count;
    return e;
}

void MeshEdgeSet::attach(MeshEdge* e, MeshTriangle* t)
{
    // There is room for two triangles. With both places taken t1 would be overwritten, so
    // addTriangle and loadTriangle test for a full edge before they come here.
    if (!e->t0)
        e->t0 = t;
    else
        e->t1 = t;
    if (e->loose) {
        m_loose.erase(e);
        e->loose = 0;
    }
}

void MeshEdgeSet::detach(MeshEdge* e, MeshTriangle* t)
{
    if (!e)
        return;
    if (e->t0 == t)
        e->t0 = nullptr;
    if (e->t1 == t)
        e->t1 = nullptr;
    // An edge that loses its last triangle is not freed: it moves to the loose table and can be
    // found and used again.
    if (!e->t0 && !e->t1)
        loosen(e);
}

void MeshEdgeSet::loosen(MeshEdge* e)
{
    if (!e->loose) {
        m_loose.insert(e);
        e->loose = 1;
    }
}

// The table entry goes before the record returns to the pool, as the table would otherwise point
// at a freed record. Triangles still holding e are not told, so callers release edges without
// triangles.
void MeshEdgeSet::release(MeshEdge* e)
{
    if (e->loose)
        m_loose.erase(e);
    m_pool.release(e);
    --m_count;
}

void MeshEdgeSet::clear()
{
    m_loose.clear();
    m_pool.clear();
    m_count = 0;
}

void MeshEdgeSet::swap(MeshEdgeSet& o) noexcept
{
    m_pool.swap(o.m_pool);
    m_loose.swap(o.m_loose);
    std::swap(m_count, o.m_count);
}

bool VertexLess::operator()(const MeshVertex* a, const MeshVertex* b) const
{
    return pointLess(a->x, a->y, a->z, b->x, b->y, b->z);
}
bool VertexLess::operator()(const MeshVertex* a, const CGeoPoint3d& b) const
{
    return pointLess(a->x, a->y, a->z, b.x, b.y, b.z);
}
bool VertexLess::operator()(const CGeoPoint3d& a, const MeshVertex* b) const
{
    return pointLess(a.x, a.y, a.z, b->x, b->y, b->z);
}

// Triangles with equal centroids are told apart by their corners' addresses. Rotations (a, b, c)
// and (b, c, a) count as equal, while the reverse winding (a, c, b) does not. The order among such
// ties can differ from run to run.
bool TriangleLess::operator()(const MeshTriangle* a, const MeshTriangle* b) const
{
    const CGeoPoint3d pa = a->center(), pb = b->center();
    const double ca[3] = {pa.x, pa.y, pa.z};
    const double cb[3] = {pb.x, pb.y, pb.z};
    if (pointLess(ca[0], ca[1], ca[2], cb[0], cb[1], cb[2]))
        return true;
    if (pointLess(cb[0], cb[1], cb[2], ca[0], ca[1], ca[2]))
        return false;
    const MeshVertex* ta[3];
    const MeshVertex* tb[3];
    canonicalTriple(a, ta);
    canonicalTriple(b, tb);
    return std::lexicographical_compare(ta, ta + 3, tb, tb + 3, std::less<const MeshVertex*>());
}

RefusedList::RefusedList(RefusedList&& o) noexcept : m_pairs(std::move(o.m_pairs))
{
    // The list owns its triangles, so the source is emptied to make sure that each one is deleted
    // once.
    o.m_pairs.clear();
}

RefusedList& RefusedList::operator=(RefusedList&& o) noexcept
{
    if (this != &o) {
        for (RefusedPair& p : m_pairs)
            delete p.triangle;
        m_pairs = std::move(o.m_pairs);
        o.m_pairs.clear();
    }
    return *this;
}

// Only the triangles are deleted. Their edges belong to the store that refused them and may be
// used only while it keeps them.
RefusedList::~RefusedList()
{
    for (RefusedPair& p : m_pairs)
        delete p.triangle;
}

void RefusedList::add(MeshTriangle* t, MeshEdge* e) { m_pairs.push_back(RefusedPair{t, e}); }

CQnMeshData::CQnMeshData() { resetExtents(); }

// Copies through a plain triangle list: vertices without triangles, marks and labels do not come
// along, and vertices within the point tolerance of each other are joined. copyTo keeps the
// vertices one to one.
CQnMeshData::CQnMeshData(const CQnMeshData& other) : CQnMeshData()
{
    if (&other == this)
        return;
    std::vector<Vask::CGeoTriangle3d> list;
    other.getTriangles(list);
    setTriangles(list, true, Vask::CGeoContext::gTol.equalPoint());
}

CQnMeshData::~CQnMeshData()
{
    clear();
    m_vertexIndex.reset();
}

// The limits start inside out, so the first vertex sets both ends of each range. widenExtents can
// only grow them; shrinking takes recomputeExtents.
void CQnMeshData::resetExtents()
{
    maxX = maxY = maxZ = -DBL_MAX;
    minX = minY = minZ = DBL_MAX;
}

void CQnMeshData::widenExtents(const MeshVertex* v)
{
    maxX = std::max(maxX, v->x);
    maxY = std::max(maxY, v->y);
    maxZ = std::max(maxZ, v->z);
    minX = std::min(minX, v->x);
    minY = std::min(minY, v->y);
    minZ = std::min(minZ, v->z);
}

// The indexes and sets hold pointers to pool records, so they are emptied before the pools.
void CQnMeshData::clear()
{
    m_triangleIndex.reset();
    m_triangleIndexDue = false;
    m_vertexIndex.reset();
    releaseQueryIndexes();
    m_triangles.clear();
    m_edges.clear();
    m_vertices.clear();
    m_trianglePool.clear();
    m_vertexPool.clear();
    resetExtents();
}

// Keeps the vertices and the edges; the edges all end up loose.
void CQnMeshData::clearTriangles()
{
    // Edges let go of the triangles first, so nothing points at a released
    // record.
    for (MeshTriangle* t : m_triangles.m_items)
        if (t)
            for (int i = 0; i < 3; ++i)
                m_edges.detach(t->e[i], t);
    dropTriangles();
}

// Empties the corners' triangle lists but leaves the edges alone, so the caller must detach them
// before, as clearTriangles does, or clear them straight after, as deleteAllTriangles does.
void CQnMeshData::dropTriangles()
{
    for (MeshTriangle* t : m_triangles.m_items)
        if (t) {
            for (int i = 0; i < 3; ++i)
                t->v[i]->triangles.clear();
            m_trianglePool.release(t);
        }
    m_triangles.clear();
    m_triangleIndex.reset();
    m_triangleIndexDue = false;
}

void CQnMeshData::deleteAllTriangles()
{
    dropTriangles();
    m_edges.clear();
}

void CQnMeshData::recomputeExtents()
{
    resetExtents();
    for (const MeshVertex* v : m_vertices.m_items)
        if (v)
            widenExtents(v);
}

void CQnMeshData::resetMarks()
{
    for (MeshTriangle* t : m_triangles.m_items)
        if (t)
            t->mark = t->mark2 = -1;
    for (MeshEdge* e : m_edges)
        e->mark = 0;
}

OctBox CQnMeshData::indexBox() const
{
    // The extents, at least 100 wide on every axis; the stored extents keep
    // covering the vertices only.
    OctBox b(minX, minY, minZ, maxX, maxY, maxZ);
    // Only the upper side moves: a flat mesh at z = 5 gets the range 5 to 105.
    for (int a = 0; a < 3; ++a)
        if (b.hi[a] - b.lo[a] < 100)
            b.hi[a] = b.lo[a] + 100;
    return b;
}

// The box has to come out the same when a triangle is inserted and when it is removed, so it must
// be worked out before a corner moves.
OctBox CQnMeshData::triangleBox(const MeshTriangle* t)
{
    OctBox b(t->v[0]->x, t->v[0]->y, t->v[0]->z, t->v[0]->x, t->v[0]->y, t->v[0]->z);
    for (int i = 1; i < 3; ++i) {
        const double c[3] = {t->v[i]->x, t->v[i]->y, t->v[i]->z};
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = std::min(b.lo[a], c[a]);
            b.hi[a] = std::max(b.hi[a], c[a]);
        }
    }
    return b;
}

std::unique_ptr<BoxOctree> CQnMeshData::makeTriangleIndex() const
{
    // The tree keeps no boxes: a triangle's box is worked out from its
    // corners, which the store moves only after taking it out of the tree.
    auto tree = std::make_unique<BoxOctree>();
    const OctBox b = indexBox();
    if (!tree->create(
            b.lo[0], b.lo[1], b.lo[2], b.hi[0], b.hi[1], b.hi[2], 0.02,
            [](const void* t) { return triangleBox(static_cast<const MeshTriangle*>(t)); }))
        return nullptr;
    // Besides sorting, this removes the null holes, which triangleBox would read through.
    m_triangles.order();
    tree->insertMany(m_triangles.m_items, triangleBox, [](const MeshTriangle* t) {
        for (const MeshVertex* v : t->v)
            __builtin_prefetch(v);
    });
    return tree;
}

void CQnMeshData::buildTriangleIndex()
{
    m_triangleIndex.reset();
    m_triangleIndexDue = false;
    if (m_triangles.empty())
        return;
    m_triangleIndex = makeTriangleIndex();
}

// Only notes that a tree is wanted; triangleIndex() builds it at the first use. Until then
// m_triangleIndex is null, so edits have no tree to maintain and are simply part of it when it is
// built.
void CQnMeshData::requestTriangleIndex()
{
    m_triangleIndex.reset();
    m_triangleIndexDue = false;
    if (m_triangles.empty())
        return;
    m_triangleIndexDue = true;
}

// Built again only when the revision has changed since the last time. The pointer is to the cached
// grid, so it should be fetched anew after the triangles change.
const PlanGrid* CQnMeshData::planIndex() const
{
    if (m_triangles.empty())
        return nullptr;
    if (!m_planIndex || m_planRevision != m_triangles.revision()) {
        m_planIndex = std::make_shared<const PlanGrid>(m_triangles);
        m_planRevision = m_triangles.revision();
    }
    return m_planIndex.get();
}

const TriangleTree* CQnMeshData::nearIndex() const
{
    if (m_triangles.empty())
        return nullptr;
    if (!m_nearIndex || m_nearRevision != m_triangles.revision()) {
        m_nearIndex = std::make_shared<const TriangleTree>(m_triangles);
        m_nearRevision = m_triangles.revision();
    }
    return m_nearIndex.get();
}

// The first four calls at one revision return true and the fifth returns false. A change to the
// triangles starts the count again, and a tree that is already up to date gives false at once.
bool CQnMeshData::takeNearScan() const
{
    // Scans a store answers before it makes its tree.
    constexpr unsigned kScans = 4;
    const uint64_t revision = m_triangles.revision();
    if (m_nearIndex && m_nearRevision == revision)
        return false;
    if (m_scanRevision != revision) {
        m_scanRevision = revision;
        m_nearScans = 0;
    }
    if (m_nearScans >= kScans)
        return false;
    ++m_nearScans;
    return true;
}

BoxOctree* CQnMeshData::triangleIndex() const
{
    if (m_triangleIndexDue) {
        // The flag goes down before the build, so a tree that could not be made is not tried again
        // at each call.
        m_triangleIndexDue = false;
        m_triangleIndex = makeTriangleIndex();
    }
    return m_triangleIndex.get();
}

// Each vertex is entered with a box of the point tolerance around it. The tree is a snapshot:
// addNewVertex and moveVertex do not update it, so it has to be built again after such changes.
void CQnMeshData::buildVertexIndex()
{
    m_vertexIndex.reset();
    if (m_vertices.empty())
        return;
    auto tree = std::make_unique<BoxOctree>();
    const OctBox b = indexBox();
    if (!tree->create(b.lo[0], b.lo[1], b.lo[2], b.hi[0], b.hi[1], b.hi[2], 0.02))
        return;
    const double w = Vask::CGeoContext::gTol.equalPoint();
    for (MeshVertex* v : m_vertices)
        tree->insert(v, OctBox(v->x - w, v->y - w, v->z - w, v->x + w, v->y + w, v->z + w));
    m_vertexIndex = std::move(tree);
}

// A vertex at exactly p is given back as it is, and index is then ignored; it applies to a newly
// made vertex only.
MeshVertex* CQnMeshData::addVertex(const CGeoPoint3d& p, int32_t index)
{
    if (MeshVertex* v = m_vertices.at(p)) {
        widenExtents(v);
        return v;
    }
    return addNewVertex(p, index);
}

// The caller must know that no vertex lies at exactly p, because this is not tested and a second
// one would make lookups by position ambiguous.
MeshVertex* CQnMeshData::addNewVertex(const CGeoPoint3d& p, int32_t index)
{
    MeshVertex* v = m_vertexPool.make();
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->index = index;
    m_vertices.add(v);
    widenExtents(v);
    return v;
}

void CQnMeshData::addNewVertices(const CGeoPoint3d* points, size_t count)
{
    // The hash slots a few vertices ahead are asked for early; the records
    // and the table come out as from addNewVertex one by one.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const CGeoPoint3d& q = points[i + kAhead];
            m_vertices.m_table.prefetch(hashPoint(q.x, q.y, q.z));
        }
        addNewVertex(points[i], -1);
    }
}

// Returns the first match in vertex order, not the nearest. With radius 0.01 and vertices at x =
// 0.995 and x = 1, a search at x = 1 gives the one at 0.995.
MeshVertex* CQnMeshData::findVertex(const CGeoPoint3d& p, double radius, bool useZ) const
{
    if (radius == 0.0 && useZ)
        return m_vertices.at(p);
    // The point tolerance widens the range so that rounding cannot cut off a vertex at the very
    // edge of the radius; the distance test below decides.
    const double w = radius + Vask::CGeoContext::gTol.equalPoint();
    const CGeoPoint3d low(p.x - w, p.y - w, useZ ? p.z - w : -DBL_MAX);
    const CGeoPoint3d high(p.x + w, p.y + w, useZ ? p.z + w : DBL_MAX);
    const double r2 = radius * radius;
    auto end = m_vertices.upper_bound(high);
    for (auto it = m_vertices.lower_bound(low); it != end; ++it) {
        const MeshVertex* v = *it;
        const double dx = v->x - p.x, dy = v->y - p.y, dz = useZ ? v->z - p.z : 0.0;
        if (dx * dx + dy * dy + dz * dz <= r2)
            return *it;
    }
    return nullptr;
}

// False when v is null or not the stored vertex at its position, or when another vertex already
// occupies p. Triangles, edges and corners stay linked throughout; only the order and the tree
// entries change.
bool CQnMeshData::moveVertex(MeshVertex* v, const CGeoPoint3d& p)
{
    if (!v || m_vertices.at(v->point()) != v)
        return false;
    if (v->x == p.x && v->y == p.y && v->z == p.z)
        return true;
    if (m_vertices.at(p))
        return false;
    // The hash entry, the triangle order and the tree boxes all depend on the old coordinates, so
    // everything is taken out before they change and entered again afterwards.
    m_vertices.remove(v);
    std::vector<MeshTriangle*> own(v->triangles.begin(), v->triangles.end());
    for (MeshTriangle* t : own)
        unlinkTriangle(t);
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    m_vertices.add(v);
    for (MeshTriangle* t : own) {
        m_triangles.add(t);
        if (m_triangleIndex)
            m_triangleIndex->insert(t, triangleBox(t));
    }
    return true;
}

void CQnMeshData::removeFreeVertices()
{
    // Uses drop, since remove would first build the hash table. The array keeps its length, so the
    // loop can go on, and the record is released last because drop still reads it.
    for (MeshVertex* v : m_vertices.m_items)
        if (v && v->triangles.empty()) {
            m_vertices.drop(v);
            m_vertexPool.release(v);
        }
}

MeshEdge* CQnMeshData::findEdge(const MeshVertex* a, const MeshVertex* b) const
{
    return m_edges.at(a, b);
}

MeshTriangle* CQnMeshData::findFace(const MeshVertex* a, const MeshVertex* b,
                                    const MeshVertex* c) const
{
    // Every stored face is linked from each of its edges.
    const MeshEdge* e = m_edges.at(a, b);
    if (!e)
        return nullptr;
    // The winding counts: a stored (a, b, c) is found as (b, c, a) but not as (a, c, b), although
    // both have the same edges. An unlinked triangle is not returned.
    for (MeshTriangle* t : {e->t0, e->t1})
        if (t && sameRotation(t, a, b, c) && m_triangles.contains(t))
            return t;
    return nullptr;
}

// A bulk path without the tests of addTriangle. The triples must be new, valid faces with
// consistent winding and at most two to an edge, and no loose edge may join their corners, since
// only the neighbours' edges are searched. rising is the caller's promise of strictly rising
// centroids.
void CQnMeshData::addMeshTriangles(const std::vector<MeshVertex*>& verts,
                                   const std::array<int, 3>* tris, size_t count, bool rising)
{
    const size_t base = m_triangles.m_items.size();
    // Into an empty set, triangles with strictly rising centroids are in the
    // set's order already.
    const bool inOrder = rising && base == 0 && m_triangles.m_sorted;
    m_triangles.m_items.reserve(base + count);
    // The corners a few triangles ahead are asked for early: their records
    // (coordinates and triangle lists) are read and written below.
    constexpr size_t kAhead = 6;
    constexpr size_t kNear = 3;
    const double eq = Vask::CGeoContext::gTol.equalPoint();
    for (size_t k = 0; k < count; ++k) {
        if (k + kAhead < count)
            for (int i = 0; i < 3; ++i) {
                const char* v = reinterpret_cast<const char*>(verts[tris[k + kAhead][i]]);
                __builtin_prefetch(v, 1);
                __builtin_prefetch(v + 64, 1);
            }
        // Nearer, the triangles already at those corners, whose corners the
        // edge search reads.
        if (k + kNear < count)
            for (int i = 0; i < 3; ++i)
                for (const MeshTriangle* n : verts[tris[k + kNear][i]]->triangles)
                    __builtin_prefetch(n);
        MeshTriangle* t = newTriangle(verts[tris[k][0]], verts[tris[k][1]], verts[tris[k][2]]);
        if (inOrder)
            m_triangles.addAfter(t);
        else
            m_triangles.add(t);
        for (int i = 0; i < 3; ++i) {
            MeshVertex *p = t->v[i], *q = t->v[(i + 1) % 3];
            // The neighbour across p -> q, when stored already, runs q -> p
            // and made the shared edge; it is among the triangles at p.
            MeshEdge* e = nullptr;
            for (const MeshTriangle* n : p->triangles) {
                for (int j = 0; j < 3 && !e; ++j)
                    if (n->v[j] == q && n->v[(j + 1) % 3] == p)
                        e = n->e[j];
                if (e)
                    break;
            }
            p->triangles.insert(t);
            if (!e)
                e = m_edges.make(p, q, eq);
            m_edges.attach(e, t);
            t->e[i] = e;
        }
    }
    if (inOrder)
        m_triangles.finishAdding();
    // add only appends, so the new triangles are exactly the entries from base on.
    if (m_triangleIndex)
        for (size_t k = base; k < m_triangles.m_items.size(); ++k)
            m_triangleIndex->insert(m_triangles.m_items[k], triangleBox(m_triangles.m_items[k]));
}

MeshEdge* CQnMeshData::edgeFor(MeshVertex* p, MeshVertex* q)
{
    if (MeshEdge* found = m_edges.at(p, q))
        return found;
    return m_edges.make(p, q);
}

MeshTriangle* CQnMeshData::newTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    MeshTriangle* t = m_trianglePool.make();
    t->v[0] = a;
    t->v[1] = b;
    t->v[2] = c;
    return t;
}

// Returns the stored triangle when the same face exists, and null for a null or repeated corner or
// when an edge is full. A null result has left the store unchanged.
MeshTriangle* CQnMeshData::addTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c)
{
    if (!a || !b || !c || a == b || b == c || a == c)
        return nullptr;
    if (MeshTriangle* same = findFace(a, b, c))
        return same;
    // An edge with two triangles already refuses the face before anything
    // (not even a free edge) is made.
    const MeshVertex* corner[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const MeshEdge* e = m_edges.at(corner[i], corner[(i + 1) % 3]);
        if (e && e->t0 && e->t1)
            return nullptr;
    }
    MeshTriangle* t = newTriangle(a, b, c);
    m_triangles.add(t);
    for (int i = 0; i < 3; ++i)
        t->v[i]->triangles.insert(t);
    for (int i = 0; i < 3; ++i) {
        MeshEdge* e = edgeFor(t->v[i], t->v[(i + 1) % 3]);
        m_edges.attach(e, t);
        t->e[i] = e;
    }
    if (m_triangleIndex)
        m_triangleIndex->insert(t, triangleBox(t));
    return t;
}

// Takes t out of the ordered set and the tree but leaves its links to corners and edges, so
// moveVertex can put it back. A triangle the set does not hold is ignored.
void CQnMeshData::unlinkTriangle(MeshTriangle* t)
{
    if (!m_triangles.contains(t))
        return;
    if (m_triangleIndex)
        m_triangleIndex->remove(t, triangleBox(t));
    m_triangles.remove(t);
}

// The corners stay, and an edge left without triangles becomes loose instead of being freed;
// deleteTriangle frees such edges too.
void CQnMeshData::removeTriangle(MeshTriangle* t)
{
    if (!t)
        return;
    unlinkTriangle(t);
    for (int i = 0; i < 3; ++i) {
        t->v[i]->triangles.erase(t);
        m_edges.detach(t->e[i], t);
    }
    m_trianglePool.release(t);
}

void CQnMeshData::deleteTriangle(MeshTriangle* t)
{
    if (!t)
        return;
    // Copied first because removeTriangle gives t back to the pool.
    MeshEdge* edges[3] = {t->e[0], t->e[1], t->e[2]};
    removeTriangle(t);
    for (MeshEdge* e : edges)
        if (e && !e->t0 && !e->t1 && e->end0)
            m_edges.release(e);
}

void CQnMeshData::removeFreeEdges()
{
    // Gathered first, so that no record returns to the pool while the loop is still walking
    // through the edges.
    std::vector<MeshEdge*> free;
    for (MeshEdge* e : m_edges)
        if (!e->t0 && !e->t1)
            free.push_back(e);
    for (MeshEdge* e : free)
        m_edges.release(e);
}

// Replaces the shared edge of two triangles by the other diagonal, which is allowed only if the
// diagonals cross in plan. For (P, Q, A) and (Q, P, B) the apexes are A and B, followed by P and
// Q, and the new faces are (A, P, B) and (B, Q, A), with the winding kept.
bool CQnMeshData::swapEdge(MeshEdge* e)
{
    if (!e || !e->t0 || !e->t1)
        return false;
    auto apex = [e](MeshTriangle* t, MeshVertex*& a, MeshVertex*& a2) {
        for (int i = 0; i < 3; ++i)
            if (t->v[i] != e->end0 && t->v[i] != e->end1) {
                a = t->v[i];
                a2 = t->v[(i + 1) % 3];
                return;
            }
    };
    MeshVertex *a = nullptr, *a2 = nullptr, *b = nullptr, *b2 = nullptr;
    apex(e->t0, a, a2);
    apex(e->t1, b, b2);
    if (!a || !b ||
        !segmentsCross2d(a->point(), b->point(), e->end0->point(), e->end1->point(),
                         Vask::CGeoContext::gTol.equalPoint()))
        return false;
    // Removing the first triangle clears only t0, so e->t1 can still be read for the second. e
    // itself remains in the store as a loose edge.
    removeTriangle(e->t0);
    removeTriangle(e->t1);
    addTriangle(a, a2, b);
    addTriangle(b, b2, a);
    return true;
}

// Edges without triangles count as border too. Vertices are appended to out, and then the whole
// list, earlier entries included, is sorted by address and freed of duplicates; a store without
// edges leaves it untouched.
void CQnMeshData::getBorderVertices(std::vector<MeshVertex*>& out) const
{
    if (m_edges.empty())
        return;
    for (const MeshEdge* e : m_edges)
        if (!e->t0 || !e->t1) {
            out.push_back(e->end0);
            out.push_back(e->end1);
        }
    std::sort(out.begin(), out.end(), std::less<MeshVertex*>());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

VertexFinder::VertexFinder(const CQnMeshData& store, double radius, bool useZ)
    : m_store(store),
      m_radius(radius),
      m_useZ(useZ),
      m_w(radius + Vask::CGeoContext::gTol.equalPoint()),
      m_cell(4.0 * m_w)
{
    // A zero or unusable radius gives no cells, and find then goes to the store's own search.
    // Vertices already stored are entered here; later ones must be reported through added().
    m_usable = radius > 0.0 && m_w > 0.0 && std::isfinite(m_cell) && m_cell > 0.0;
    if (!m_usable)
        return;
    m_slots.assign(64, Slot{});
    for (MeshVertex* v : store.m_vertices.m_items)
        if (v)
            added(v);
}

bool VertexFinder::cellOf(double q, int64_t& c) const
{
    const double f = std::floor(q / m_cell);
    // Written so that NaN fails as well. A cell number beyond the 64-bit range could not be
    // converted; floor makes cells on the negative side run the same way, so -0.1 lies in cell -1.
    if (!(std::fabs(f) < 4.0e18))
        return false;
    c = static_cast<int64_t>(f);
    return true;
}

// Steps on from the hashed place until it meets the cell or a free slot. The search ends because
// added() keeps at least half of the slots free, and the mask needs a power of two as their
// number.
size_t VertexFinder::slotIndex(int64_t cx, int64_t cy) const
{
    const size_t mask = m_slots.size() - 1;
    size_t i = static_cast<size_t>(mix(static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                                       static_cast<uint64_t>(cy))) &
               mask;
    while (m_slots[i].head >= 0 && (m_slots[i].cx != cx || m_slots[i].cy != cy))
        i = (i + 1) & mask;
    return i;
}

void VertexFinder::added(MeshVertex* v)
{
    if (!m_usable)
        return;
    int64_t cx, cy;
    if (!cellOf(v->x, cx) || !cellOf(v->y, cy)) {
        m_far.push_back(v);
        return;
    }
    // m_used counts cells, not vertices. With 64 slots the 33rd cell doubles the table to 128, and
    // each occupied slot is placed anew because its position depends on the mask.
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& s : old)
            if (s.head >= 0)
                m_slots[slotIndex(s.cx, s.cy)] = s;
    }
    Slot& s = m_slots[slotIndex(cx, cy)];
    if (s.head < 0) {
        s.cx = cx;
        s.cy = cy;
        ++m_used;
    }
    m_entries.push_back(Entry{v, s.head});
    s.head = static_cast<int32_t>(m_entries.size() - 1);
}

MeshVertex* VertexFinder::find(const CGeoPoint3d& p) const
{
    bool cellsSearched = false;
    return find(p, cellsSearched);
}

MeshVertex* VertexFinder::find(const CGeoPoint3d& p, bool& cellsSearched) const
{
    // A search box spans at most two cells per axis (cells are four
    // half-widths wide); the cells are taken from twice the half-width so
    // that rounding can leave out no vertex the box holds.
    cellsSearched = false;
    // With m_w = 0.5 the cells are 2 wide; a point at x = 1.5 looks from 0.5 to 2.5 and so visits
    // cells 0 and 1.
    int64_t x0, x1, y0, y1;
    if (!m_usable || !cellOf(p.x - 2.0 * m_w, x0) || !cellOf(p.x + 2.0 * m_w, x1) ||
        !cellOf(p.y - 2.0 * m_w, y0) || !cellOf(p.y + 2.0 * m_w, y1) || x1 - x0 > 2 || y1 - y0 > 2)
        return m_store.findVertex(p, m_radius, m_useZ);
    cellsSearched = true;
    // The box and the test of findVertex; of the vertices that pass, the
    // first in vertex order.
    const CGeoPoint3d low(p.x - m_w, p.y - m_w, m_useZ ? p.z - m_w : -DBL_MAX);
    const CGeoPoint3d high(p.x + m_w, p.y + m_w, m_useZ ? p.z + m_w : DBL_MAX);
    const double r2 = m_radius * m_radius;
    const VertexLess less;
    MeshVertex* found = nullptr;
    // Cells are visited in no vertex order, so the lowest match is kept instead of the first,
    // which gives the same vertex as findVertex.
    auto consider = [&](MeshVertex* v) {
        if (less(v, low) || less(high, v))
            return;
        const double dx = v->x - p.x, dy = v->y - p.y, dz = m_useZ ? v->z - p.z : 0.0;
        if (dx * dx + dy * dy + dz * dz <= r2 && (!found || less(v, found)))
            found = v;
    };
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy)
            for (int32_t k = m_slots[slotIndex(cx, cy)].head; k >= 0;
                 k = m_entries[static_cast<size_t>(k)].next)
                consider(m_entries[static_cast<size_t>(k)].vertex);
    // Vertices too far out for a cell number are in no cell and have to be tested each time.
    for (MeshVertex* v : m_far)
        consider(v);
    return found;
}

MeshVertex* CQnMeshData::mapPoint(const CGeoPoint3d& p, VertexFinder& finder)
{
    bool cellsSearched = false;
    if (MeshVertex* v = finder.find(p, cellsSearched))
        return v;
    if (cellsSearched) {
        // The cells hold every vertex, and one at exactly p would have lain
        // in p's own cell, inside the search box, at distance 0 (within any
        // radius): there is none, and the store need not look for one.
        MeshVertex* v = addNewVertex(p, -1);
        finder.added(v);
        return v;
    }
    // The size shows whether addVertex made a vertex or gave back a stored one; only a new one is
    // reported, so the finder does not list it twice.
    const size_t before = m_vertices.size();
    MeshVertex* v = addVertex(p, -1);
    if (m_vertices.size() != before)
        finder.added(v);
    return v;
}

// A triangle whose corners were joined into fewer than three vertices is dropped silently, and so
// is a repeat of a stored face. One that needs a full edge goes to refused instead.
void CQnMeshData::loadTriangle(MeshVertex* a, MeshVertex* b, MeshVertex* c, RefusedList& refused)
{
    if (a == b || b == c || a == c)
        return;
    if (findFace(a, b, c))
        return;
    MeshVertex* corner[3] = {a, b, c};
    MeshEdge* edge[3];
    MeshEdge* full = nullptr;
    // New edges cannot be found by lookup until they are attached or loosened below. That does no
    // harm within this loop, as the three corner pairs are different.
    for (int i = 0; i < 3; ++i) {
        edge[i] = edgeFor(corner[i], corner[(i + 1) % 3]);
        if (!full && edge[i]->t0 && edge[i]->t1)
            full = edge[i];
    }
    if (full) {
        // A refused record belongs to the caller's list, not to the store;
        // edges made for it stay, without triangles.
        MeshTriangle* t = new MeshTriangle;
        for (int i = 0; i < 3; ++i) {
            t->v[i] = corner[i];
            t->e[i] = edge[i];
            if (!edge[i]->t0 && !edge[i]->t1)
                m_edges.loosen(edge[i]);
        }
        refused.add(t, full);
        return;
    }
    MeshTriangle* t = newTriangle(a, b, c);
    for (int i = 0; i < 3; ++i) {
        t->e[i] = edge[i];
        m_edges.attach(edge[i], t);
        corner[i]->triangles.insert(t);
    }
    // The tree is not updated here; the loading methods ask for a new one when they are done.
    m_triangles.add(t);
}

// Points are joined in the order they arrive, each compared with the vertices already made. With
// radius 0.01 and x = 0, 0.008, 0.016, the second joins the first, but the third is 0.016 away
// from that vertex and becomes a new one.
RefusedList CQnMeshData::setTriangles(const std::vector<Vask::CGeoTriangle3d>& tris,
                                      bool clearFirst, double radius)
{
    if (clearFirst)
        clear();
    RefusedList refused;
    VertexFinder finder(*this, radius, true);
    for (const Vask::CGeoTriangle3d& tri : tris) {
        MeshVertex* a = mapPoint(tri[0], finder);
        MeshVertex* b = mapPoint(tri[1], finder);
        MeshVertex* c = mapPoint(tri[2], finder);
        loadTriangle(a, b, c, refused);
    }
    requestTriangleIndex();
    return refused;
}

// made is the caller's work space, indexed by the source vertices' slots; its entries must be null
// on entry and are null again on return. With clearFirst the triangles must come from another
// store, since clear() releases this one's records.
RefusedList CQnMeshData::setTrianglesOf(const std::vector<MeshTriangle*>& tris, bool clearFirst,
                                        double radius, std::vector<MeshVertex*>& made)
{
    if (clearFirst)
        clear();
    RefusedList refused;
    VertexFinder finder(*this, radius, true);
    // A vertex made at p is the only one within the radius of p for the
    // rest of the load (a later point that finds none within the radius
    // lies farther away), so looking p up again would give it back. A
    // corner that joined another vertex is looked up every time, as
    // setTriangles would.
    const bool reuse = radius > 0.0 && std::isfinite(radius);
    auto map = [&](const MeshVertex* from) {
        if (reuse && from->slot < made.size() && made[from->slot])
            return made[from->slot];
        const size_t before = m_vertices.size();
        MeshVertex* v = mapPoint(from->point(), finder);
        if (reuse && m_vertices.size() != before) {
            if (from->slot >= made.size())
                made.resize(static_cast<size_t>(from->slot) + 1, nullptr);
            made[from->slot] = v;
        }
        return v;
    };
    for (const MeshTriangle* t : tris) {
        MeshVertex* a = map(t->v[0]);
        MeshVertex* b = map(t->v[1]);
        MeshVertex* c = map(t->v[2]);
        loadTriangle(a, b, c, refused);
    }
    // Only the entries these triangles can have set are cleared, so a small load does not pay for
    // a large table.
    for (const MeshTriangle* t : tris)
        for (const MeshVertex* v : t->v)
            if (v->slot < made.size())
                made[v->slot] = nullptr;
    requestTriangleIndex();
    return refused;
}

// Each point becomes or joins a vertex, even if no triangle uses it. A triple with an index
// outside the points is skipped: with four points, -1 and 4 are both rejected.
template <class Triple>
RefusedList CQnMeshData::loadIndexed(const std::vector<CGeoPoint3d>& pts, size_t count,
                                     Triple&& triple, bool clearFirst, double radius)
{
    if (clearFirst)
        clear();
    RefusedList refused;
    std::vector<MeshVertex*> map(pts.size());
    VertexFinder finder(*this, radius, true);
    for (size_t i = 0; i < pts.size(); ++i)
        map[i] = mapPoint(pts[i], finder);
    const int64_t n = static_cast<int64_t>(pts.size());
    int64_t c[3];
    for (size_t i = 0; i < count; ++i) {
        if (!triple(i, c))
            continue;
        bool named = true;
        for (int k = 0; k < 3; ++k)
            named = named && c[k] >= 0 && c[k] < n;
        if (!named)
            continue;
        loadTriangle(map[c[0]], map[c[1]], map[c[2]], refused);
    }
    requestTriangleIndex();
    return refused;
}

// Lists with fewer than three indexes are skipped, and of longer ones only the first three are
// used.
RefusedList CQnMeshData::setTopology(const Vask::CGeoTriangleTopology& topo, bool clearFirst,
                                     double radius)
{
    const std::vector<std::vector<int>>& lists = topo.indexs();
    return loadIndexed(
        topo.points(), lists.size(),
        [&lists](size_t i, int64_t c[3]) {
            const std::vector<int>& list = lists[i];
            if (list.size() < 3)
                return false;
            for (int k = 0; k < 3; ++k)
                c[k] = list[k];
            return true;
        },
        clearFirst, radius);
}

RefusedList CQnMeshData::setTriples(const std::vector<CGeoPoint3d>& points,
                                    const std::vector<std::array<int32_t, 3>>& triples,
                                    bool clearFirst, double radius)
{
    return loadIndexed(
        points, triples.size(),
        [&triples](size_t i, int64_t c[3]) {
            for (int k = 0; k < 3; ++k)
                c[k] = triples[i][k];
            return true;
        },
        clearFirst, radius);
}

void CQnMeshData::setShiftedCopy(const CQnMeshData& from, const CGeoPoint3d& shift,
                                 std::vector<MeshTriangle*>* faces)
{
    clear();
    if (&from == this)
        return;
    RefusedList refused;
    // With radius 0 only points that are exactly equal after the shift are joined.
    VertexFinder finder(*this, 0.0, true);
    m_vertices.m_items.reserve(from.m_vertices.size());
    // The vertex each of from's vertices became, by its slot: a record met
    // again moves to the same point, which the exact lookup would give back.
    std::vector<MeshVertex*> made(from.m_vertices.m_items.size(), nullptr);
    auto map = [&](const MeshVertex* v) {
        MeshVertex*& m = made[v->slot];
        if (!m)
            m = mapPoint(CGeoPoint3d(v->x + shift.x, v->y + shift.y, v->z + shift.z), finder);
        return m;
    };
    for (const MeshTriangle* t : from.m_triangles) {
        MeshVertex* a = map(t->v[0]);
        MeshVertex* b = map(t->v[1]);
        MeshVertex* c = map(t->v[2]);
        loadTriangle(a, b, c, refused);
    }
    // One entry per triangle of from, in its order. It is null where the shifted face collapsed or
    // was refused, as findFace then has nothing to give back.
    if (faces) {
        faces->clear();
        faces->reserve(from.m_triangles.size());
        for (const MeshTriangle* t : from.m_triangles)
            faces->push_back(
                findFace(made[t->v[0]->slot], made[t->v[1]->slot], made[t->v[2]->slot]));
    }
    requestTriangleIndex();
}

// Takes over the records of local instead of copying them. False leaves this store unchanged and
// local at its old position; on success local is empty.
bool CQnMeshData::takeShifted(CQnMeshData& local, const CGeoPoint3d& shift)
{
    if (&local == this || !local.moveBy(shift))
        return false;
    clear();
    // Pools and sets go over together because the sets hold pointers into the pools.
    m_vertexPool.swap(local.m_vertexPool);
    m_trianglePool.swap(local.m_trianglePool);
    m_vertices.swap(local.m_vertices);
    m_triangles.swap(local.m_triangles);
    m_edges.swap(local.m_edges);
    local.clear();
    recomputeExtents();
    requestTriangleIndex();
    return true;
}

bool CQnMeshData::moveBy(const CGeoPoint3d& shift)
{
    auto moved = [&shift](const MeshVertex* v) {
        return CGeoPoint3d(v->x + shift.x, v->y + shift.y, v->z + shift.z);
    };
    // The vertices with triangles in the order of their moved positions.
    // Adding zero keeps every comparison (only a -0 becomes 0); any other
    // shift may round two positions onto one, or change their order.
    std::vector<MeshVertex*> kept;
    kept.reserve(m_vertices.size());
    for (MeshVertex* v : m_vertices.ordered())
        if (!v->triangles.empty())
            kept.push_back(v);
    const bool still = shift.x == 0.0 && shift.y == 0.0 && shift.z == 0.0;
    if (!still) {
        std::vector<std::pair<CGeoPoint3d, MeshVertex*>> keyed;
        keyed.reserve(kept.size());
        for (MeshVertex* v : kept)
            keyed.emplace_back(moved(v), v);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return pointLess(a.first.x, a.first.y, a.first.z, b.first.x, b.first.y, b.first.z);
        });
        for (size_t i = 1; i < keyed.size(); ++i) {
            const CGeoPoint3d& p = keyed[i - 1].first;
            const CGeoPoint3d& q = keyed[i].first;
            if (p.x == q.x && p.y == q.y && p.z == q.z)
                return false;
        }
        for (size_t i = 0; i < keyed.size(); ++i)
            kept[i] = keyed[i].second;
    }
    // What a copy would not carry over goes: vertices and edges without
    // triangles, marks, indexes.
    m_triangleIndex.reset();
    m_triangleIndexDue = false;
    m_vertexIndex.reset();
    releaseQueryIndexes();
    // These vertices are not dropped one by one, because the array and the table are both replaced
    // further down.
    for (MeshVertex* v : m_vertices.m_items)
        if (v && v->triangles.empty()) {
            v->slot = UINT32_MAX;
            m_vertexPool.release(v);
        }
    removeFreeEdges();
    for (size_t i = 0; i < kept.size(); ++i) {
        MeshVertex* v = kept[i];
        const CGeoPoint3d p = moved(v);
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
        v->index = -1;
        v->slot = static_cast<uint32_t>(i);
    }
    m_vertices.m_items.swap(kept);
    m_vertices.m_holes = 0;
    m_vertices.m_sorted = true;
    m_vertices.m_count = m_vertices.m_items.size();
    // The old hash entries are for the old positions. kept is in order without holes, so lookups
    // can halve the array until an addition out of order makes a new table.
    m_vertices.m_table.clear();
    m_vertices.m_hashed = false;
    // Each edge's ends as the copy orders them when the edge's first
    // triangle in triangle order makes it.
    const double eq = Vask::CGeoContext::gTol.equalPoint();
    for (MeshEdge* e : m_edges)
        e->mark = 0;
    for (MeshTriangle* t : m_triangles) {
        for (int i = 0; i < 3; ++i) {
            MeshEdge* e = t->e[i];
            if (e->mark)
                continue;
            e->mark = 1;
            MeshVertex* p = t->v[i];
            MeshVertex* q = t->v[(i + 1) % 3];
            const bool pFirst = tolerantPointLess(p->x, p->y, p->z, q->x, q->y, q->z, eq);
            e->end0 = pFirst ? p : q;
            e->end1 = pFirst ? q : p;
        }
        t->mark = t->mark2 = -1;
        t->flag = 0;
    }
    for (MeshEdge* e : m_edges)
        e->mark = 0;
    // Moved centroids may come in another order.
    if (!still && !m_triangles.m_items.empty())
        m_triangles.m_sorted = false;
    recomputeExtents();
    requestTriangleIndex();
    return true;
}

void CQnMeshData::getTriangles(std::vector<Vask::CGeoTriangle3d>& out) const
{
    // The triangle set reads in exact centroid order.
    out.clear();
    out.reserve(m_triangles.size());
    for (const MeshTriangle* t : m_triangles)
        out.emplace_back(t->v[0]->point(), t->v[1]->point(), t->v[2]->point());
}

void CQnMeshData::getTopology(Vask::CGeoTriangleTopology& out) const
{
    std::vector<Vask::CGeoTriangle3d> list;
    getTriangles(list);
    out.clear();
    out.set(list);
}

namespace {

// The mesh faces of the stored triangles, in triangle order, as the mesh
// makes them from the triangles.
std::vector<Vask::CGeoTriangleFace> facesOf(const MeshTriangleSet& triangles)
{
    std::vector<Vask::CGeoTriangleFace> faces;
    faces.reserve(triangles.size());
    for (const MeshTriangle* t : triangles)
        faces.emplace_back(
            Vask::CGeoTriangle3d(t->v[0]->point(), t->v[1]->point(), t->v[2]->point()));
    return faces;
}

} // namespace

// Copies the faces and leaves the store as it is; an empty store gives false before the mesh is
// touched.
bool CQnMeshData::getMesh(Vask::CGeoMeshTrangular3d& mesh) const
{
    if (m_triangles.empty())
        return false;
    std::vector<Vask::CGeoTriangleFace> faces = facesOf(m_triangles);
    mesh.setTtransMartix(Vask::CGeoMatrix3d());
    return mesh.set(std::move(faces), true);
}

bool CQnMeshData::moveToMesh(Vask::CGeoMeshTrangular3d& mesh)
{
    if (m_triangles.empty())
        return false;
    // The triangles are first listed as corner places over the vertices'
    // points, a small fraction of the store's room; the store goes before
    // the faces are made from the lists, so that the two, both large, are
    // not held at once. The faces are those facesOf makes, in the same
    // order from the same points; the lists also hand the self-check the
    // corners' weld.
    const std::vector<MeshVertex*>& slots = m_vertices.m_items;
    // Corner places are 32-bit signed numbers in the lists, so more slots than that go through
    // whole faces instead.
    if (slots.size() > static_cast<size_t>(INT32_MAX)) {
        std::vector<Vask::CGeoTriangleFace> faces = facesOf(m_triangles);
        clear();
        mesh.setTtransMartix(Vask::CGeoMatrix3d());
        return mesh.set(std::move(faces), true);
    }
    // Indexed by slot, holes included. Places of holes and unused vertices keep the default point,
    // and no corner refers to them.
    std::vector<Vask::CGeoPoint3d> points(slots.size());
    std::vector<std::array<int32_t, 3>> corners;
    corners.reserve(m_triangles.size());
    for (const MeshTriangle* t : m_triangles) {
        std::array<int32_t, 3>& c = corners.emplace_back();
        for (int i = 0; i < 3; ++i) {
            const MeshVertex* v = t->v[i];
            if (v->slot >= slots.size() || slots[v->slot] != v) {
                // A vertex out of its place: the faces come from the
                // triangles directly.
                std::vector<std::array<int32_t, 3>>().swap(corners);
                std::vector<Vask::CGeoPoint3d>().swap(points);
                std::vector<Vask::CGeoTriangleFace> faces = facesOf(m_triangles);
                clear();
                mesh.setTtransMartix(Vask::CGeoMatrix3d());
                return mesh.set(std::move(faces), true);
            }
            c[i] = static_cast<int32_t>(v->slot);
            points[v->slot] = v->point();
        }
    }
    clear();
    mesh.setTtransMartix(Vask::CGeoMatrix3d());
    return mesh.set(std::move(points), std::move(corners), true);
}

// Copies position by position without joining anything, so close vertices remain separate and
// vertices without triangles are kept; edges without triangles are not.
bool CQnMeshData::copyTo(CQnMeshData& other)
{
    if (&other == this)
        return true;
    other.clear();
    if (m_vertices.empty() && m_triangles.empty())
        return true;
    other.maxX = maxX;
    other.maxY = maxY;
    other.maxZ = maxZ;
    other.minX = minX;
    other.minY = minY;
    other.minZ = minZ;
    std::vector<MeshVertex*> copies;
    copies.reserve(m_vertices.size());
    int32_t pos = 0;
    for (MeshVertex* v : m_vertices) {
        // Writes each vertex's position into the source's own index field, from which the
        // triangles below find their copies. Labels or other values kept there are lost.
        v->index = pos++;
        MeshVertex* c = other.m_vertexPool.make();
        c->x = v->x;
        c->y = v->y;
        c->z = v->z;
        other.m_vertices.add(c);
        copies.push_back(c);
    }
    for (const MeshTriangle* t : m_triangles) {
        MeshTriangle* c = other.newTriangle(copies[t->v[0]->index], copies[t->v[1]->index],
                                            copies[t->v[2]->index]);
        for (int i = 0; i < 3; ++i) {
            c->v[i]->triangles.insert(c);
            MeshEdge* e = other.edgeFor(c->v[i], c->v[(i + 1) % 3]);
            other.m_edges.attach(e, c);
            c->e[i] = e;
        }
        other.m_triangles.add(c);
    }
    other.requestTriangleIndex();
    return true;
}

// Loads the store again from its own triangles: vertices within the point tolerance are joined,
// triangles that collapse go, and vertices without triangles, marks and labels are lost. Pointers
// to earlier records are invalid afterwards.
void CQnMeshData::rebuild()
{
    Vask::CGeoTriangleTopology scratch;
    getTopology(scratch);
    clear();
    setTopology(scratch, true, Vask::CGeoContext::gTol.equalPoint());
}

} // namespace QmdTriMesh
