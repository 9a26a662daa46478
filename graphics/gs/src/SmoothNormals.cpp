#include "SmoothNormals.h"

#include <osg/PrimitiveSet>
#include <osgUtil/SmoothingVisitor>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "FreshGeometry.h"
#include "vyplat/IndexIterator.h"

namespace lumevar {

namespace {

// The primitive set kinds this path reads, told by their type (a cast
// across the scene graph's libraries compares type names).
bool isDrawArrays(const osg::PrimitiveSet* set)
{
    return set->getType() == osg::PrimitiveSet::DrawArraysPrimitiveType;
}

bool isElementsUInt(const osg::PrimitiveSet* set)
{
    return set->getType() == osg::PrimitiveSet::DrawElementsUIntPrimitiveType;
}

// The triangles of the geometry as vertex index triples, in the order the
// triangle functor visits them: a geometry whose only triangles are one
// list of 32-bit indices (most drawn meshes) is read where it is, other
// ones are gathered into `gathered`. False when a primitive set is of a
// form this path does not take (the caller falls back to osgUtil then).
bool collectTriangles(const osg::Geometry& geometry, std::vector<uint32_t>& gathered,
                      const uint32_t*& triangles, size_t& count, bool& anySurface)
{
    const auto isSurface = [](const osg::PrimitiveSet* set) {
        const GLenum mode = set ? set->getMode() : GL_POINTS;
        return mode != GL_POINTS && mode != GL_LINES && mode != GL_LINE_STRIP &&
               mode != GL_LINE_LOOP;
    };
    anySurface = false;
    unsigned surfaces = 0;
    const osg::PrimitiveSet* first = nullptr;
    for (unsigned p = 0; p < geometry.getNumPrimitiveSets(); ++p) {
        const osg::PrimitiveSet* set = geometry.getPrimitiveSet(p);
        if (!isSurface(set))
            continue;
        if (set->getMode() != GL_TRIANGLES || (!isDrawArrays(set) && !isElementsUInt(set)))
            return false;
        anySurface = true;
        if (surfaces++ == 0)
            first = set;
    }
    const auto* single = surfaces == 1 && isElementsUInt(first)
                             ? static_cast<const osg::DrawElementsUInt*>(first)
                             : nullptr;
    if (single) {
        triangles = single->empty() ? nullptr : &single->front();
        count = single->size() / 3 * 3;
        return true;
    }
    for (unsigned p = 0; p < geometry.getNumPrimitiveSets(); ++p) {
        const osg::PrimitiveSet* set = geometry.getPrimitiveSet(p);
        if (!isSurface(set))
            continue;
        if (isDrawArrays(set)) {
            const auto* arrays = static_cast<const osg::DrawArrays*>(set);
            const uint32_t from = static_cast<uint32_t>(arrays->getFirst());
            const uint32_t n = static_cast<uint32_t>(arrays->getCount());
            for (uint32_t i = 0; i + 2 < n; i += 3)
                for (uint32_t k = 0; k < 3; ++k)
                    gathered.push_back(from + i + k);
        } else {
            const auto* elements = static_cast<const osg::DrawElementsUInt*>(set);
            const size_t whole = elements->size() / 3 * 3;
            gathered.insert(gathered.end(), elements->begin(), elements->begin() + whole);
        }
    }
    triangles = gathered.data();
    count = gathered.size();
    return true;
}

// Room for `n` values: in place up to N of them, else on the heap.
template <class T, size_t N> class Scratch {
public:
    T* take(size_t n, const T& fill)
    {
        T* out = m_inPlace;
        if (n > N) {
            m_heap.assign(n, fill);
            return m_heap.data();
        }
        std::fill(out, out + n, fill);
        return out;
    }

private:
    T m_inPlace[N];
    std::vector<T> m_heap;
};

// Bits of a coordinate with the two zeros made one, as the ordered
// comparison of osgUtil takes them as equal.
inline uint32_t keyBits(float f)
{
    f += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

#if defined(__SSE2__) && defined(__x86_64__)
// x, y and z of a point in the first three lanes, a zero in the fourth.
inline __m128 lanesOf(const osg::Vec3f& p)
{
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.ptr())));
    return _mm_movelh_ps(xy, _mm_load_ss(p.ptr() + 2));
}
#endif

// The key bits of a point: x in the low and y in the high half of `xy`,
// and z; the same bits as keyBits gives each.
inline void keyOf(const osg::Vec3f& p, uint64_t& xy, uint32_t& z)
{
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i bits = _mm_castps_si128(_mm_add_ps(lanesOf(p), _mm_setzero_ps()));
    xy = static_cast<uint64_t>(_mm_cvtsi128_si64(bits));
    z = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(bits, bits)));
#else
    xy = keyBits(p.x()) | uint64_t(keyBits(p.y())) << 32;
    z = keyBits(p.z());
#endif
}

inline uint32_t hashOf(uint32_t x, uint32_t y, uint32_t z)
{
    uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (y * 0xBF58476D1CE4E5B9ull);
    h ^= (h >> 31) ^ (z * 0x94D049BB133111EBull);
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

// A small mesh (most entities) gets its tables on the stack; one of at
// most kScanned vertices is grouped by comparing positions.
constexpr size_t kSmall = 64;
constexpr size_t kScanned = 16;

// Groups the vertices by position: group[v] numbers the distinct positions
// in the order they first appear; answers the number of positions.
uint32_t groupByHash(const osg::Vec3f* v, size_t n, uint32_t* group)
{
    // Each slot of the table holds a position's key with its group, so a look-up touches one slot;
    // the table grows with the number of positions, not of vertices.
    struct Slot {
        uint32_t x, y, z;
        uint32_t group;
    };
    constexpr uint32_t kEmpty = 0xffffffffu;
    const Slot empty{0, 0, 0, kEmpty};
    // Large meshes only: the table starts at a quarter of the vertices and
    // grows with the positions found.
    size_t capacity = 16;
    while (capacity < n / 4)
        capacity <<= 1;
    Scratch<Slot, 4 * kSmall> tableRoom;
    std::vector<Slot> grown;
    Slot* table = tableRoom.take(capacity, empty);
    size_t tableSize = capacity;
    uint32_t groups = 0;
    auto insert = [&](uint32_t x, uint32_t y, uint32_t z, uint32_t hash, uint32_t g) -> uint32_t {
        const size_t mask = tableSize - 1;
        size_t slot = hash & mask;
        while (true) {
            Slot& s = table[slot];
            if (s.group == kEmpty) {
                s = Slot{x, y, z, g};
                return g;
            }
            if (s.x == x && s.y == y && s.z == z)
                return s.group;
            slot = (slot + 1) & mask;
        }
    };
    // The positions met last, one per hash value: corners at one place
    // mostly come close together in the list (the triangles around a point
    // are neighbours), so most look-ups end here, in a table small enough to
    // stay in the cache, and the large one is read about once per position.
    const size_t recentSize = std::min<size_t>(capacity, 16384);
    Scratch<Slot, 4 * kSmall> recentRoom;
    Slot* recent = recentRoom.take(recentSize, empty);
    const size_t recentMask = recentSize - 1;
    for (size_t i = 0; i < n; ++i) {
        if (2 * static_cast<size_t>(groups) >= tableSize) {
            // Half full: twice the room, every position placed again.
            std::vector<Slot> old(table, table + tableSize);
            grown.assign(2 * tableSize, empty);
            table = grown.data();
            tableSize = grown.size();
            for (const Slot& s : old)
                if (s.group != kEmpty)
                    insert(s.x, s.y, s.z, hashOf(s.x, s.y, s.z), s.group);
        }
        // The slot a vertex further on will ask for is fetched while this
        // one is looked up.
        constexpr size_t kAhead = 16;
        if (i + kAhead < n) {
            const osg::Vec3f& ahead = v[i + kAhead];
            __builtin_prefetch(
                &table[hashOf(keyBits(ahead.x()), keyBits(ahead.y()), keyBits(ahead.z())) &
                       (tableSize - 1)]);
        }
        const uint32_t x = keyBits(v[i].x()), y = keyBits(v[i].y()), z = keyBits(v[i].z());
        const uint32_t hash = hashOf(x, y, z);
        Slot& last = recent[hash & recentMask];
        if (last.group != kEmpty && last.x == x && last.y == y && last.z == z) {
            group[i] = last.group;
            continue;
        }
        const uint32_t g = insert(x, y, z, hash, groups);
        if (g == groups)
            ++groups;
        group[i] = g;
        last = Slot{x, y, z, g};
    }
    std::vector<Slot>().swap(grown);
    return groups;
}

// The grouping of a mesh of at most kTabled vertices, in one pass over a
// table sized once for all its vertices (at most half full, so nothing
// grows) and kept by the thread from mesh to mesh. Every slot is empty
// between meshes: each mesh notes the slots it fills and empties just those
// at its end, so no mesh clears the whole table for the next one.
constexpr size_t kTabled = size_t(1) << 15;

uint32_t groupByKeptTable(const osg::Vec3f* v, size_t n, uint32_t* group)
{
    // A slot holds a position's key, x and y in one word, and its group.
    // No key has x == -0 (keyBits makes it +0), so that marks an empty slot.
    struct Slot {
        uint64_t xy;
        uint32_t z;
        uint32_t group;
    };
    constexpr uint64_t kEmptyXy = 0x80000000u;
    struct Table {
        std::vector<Slot> slots;
        std::vector<uint32_t> filled; // the slot of each group of the mesh
    };
    thread_local Table kept;
    unsigned bits = 5;
    while ((size_t(1) << bits) < 2 * n)
        ++bits;
    const size_t capacity = size_t(1) << bits;
    if (kept.slots.size() < capacity) {
        kept.slots.assign(capacity, Slot{kEmptyXy, 0, 0});
        kept.filled.resize(capacity / 2);
    }
    Slot* table = kept.slots.data();
    uint32_t* filled = kept.filled.data();
    const size_t mask = capacity - 1;
    const unsigned shift = 64 - bits;
    uint32_t groups = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t xy;
        uint32_t z;
        keyOf(v[i], xy, z);
        // Multiplicative hashing: the high bits of the products mix every
        // bit of the key.
        const uint64_t h = xy * 0x9E3779B97F4A7C15ull ^ z * 0xBF58476D1CE4E5B9ull;
        size_t slot = static_cast<size_t>(h >> shift);
        while (true) {
            Slot& s = table[slot];
            if (s.xy == xy && s.z == z) {
                group[i] = s.group;
                break;
            }
            if (s.xy == kEmptyXy) {
                s = Slot{xy, z, groups};
                filled[groups] = static_cast<uint32_t>(slot);
                group[i] = groups++;
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    for (uint32_t g = 0; g < groups; ++g)
        table[filled[g]].xy = kEmptyXy;
    return groups;
}

// The same grouping for a mesh of a few vertices, each compared with the
// positions found before it: no table to fill.
uint32_t groupByScan(const osg::Vec3f* v, size_t n, uint32_t* group)
{
    uint32_t keys[kScanned][3];
    uint32_t groups = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = keyBits(v[i].x()), y = keyBits(v[i].y()), z = keyBits(v[i].z());
        uint32_t g = 0;
        while (g < groups && (keys[g][0] != x || keys[g][1] != y || keys[g][2] != z))
            ++g;
        if (g == groups) {
            keys[g][0] = x;
            keys[g][1] = y;
            keys[g][2] = z;
            ++groups;
        }
        group[i] = g;
    }
    return groups;
}

// A position's sum of triangle normals, then its normal: x, y, z and a
// fourth number that only pads the sum to 16 bytes, so that a sum is added
// with one vector instruction where the processor has them.
struct alignas(16) NormalSum {
    float v[4];
};

// Adds each triangle's normal (the cross product of its two sides from its
// first corner) to its corners' positions, triangle by triangle and corner
// by corner, as osgUtil adds them: the same products, differences and sums
// in the same order, lane by lane. Triangles naming a vertex past n are
// left out.
void addTriangleNormals(const osg::Vec3f* v, size_t n, const uint32_t* triangles,
                        size_t cornerCount, const uint32_t* group, NormalSum* sums)
{
#if defined(__SSE2__) && defined(__x86_64__)
    const auto add = [sums, group](uint32_t corner, __m128 normal) {
        float* sum = sums[group[corner]].v;
        _mm_store_ps(sum, _mm_add_ps(_mm_load_ps(sum), normal));
    };
    for (size_t t = 0; t + 2 < cornerCount; t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if ((a >= n) | (b >= n) | (c >= n))
            continue;
        const __m128 pa = lanesOf(v[a]);
        const __m128 u = _mm_sub_ps(lanesOf(v[b]), pa), w = _mm_sub_ps(lanesOf(v[c]), pa);
        // (u.y w.z - u.z w.y, u.z w.x - u.x w.z, u.x w.y - u.y w.x), as
        // osg::Vec3f's cross product computes it.
        const __m128 uYzx = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 uZxy = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 wYzx = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 wZxy = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 normal = _mm_sub_ps(_mm_mul_ps(uYzx, wZxy), _mm_mul_ps(uZxy, wYzx));
        add(a, normal);
        add(b, normal);
        add(c, normal);
    }
#else
    for (size_t t = 0; t + 2 < cornerCount; t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if ((a >= n) | (b >= n) | (c >= n))
            continue;
        const osg::Vec3f normal = (v[b] - v[a]) ^ (v[c] - v[a]);
        for (const uint32_t corner : {a, b, c}) {
            float* sum = sums[group[corner]].v;
            for (int k = 0; k < 3; ++k)
                sum[k] += normal[k];
        }
    }
#endif
}

// Room for a mesh's groups and sums, kept by the thread from mesh to mesh
// for meshes of at most kTabled vertices (at most 640 KiB a thread); a
// larger mesh has rooms of its own.
struct SmoothingRooms {
    std::vector<uint32_t> group;
    std::vector<NormalSum> sums;
};

} // namespace

void smoothNormals(osg::Geometry& geometry)
{
    osg::Array* vertexArray = geometry.getVertexArray();
    auto* coords = vertexArray && vertexArray->getType() == osg::Array::Vec3ArrayType
                       ? static_cast<osg::Vec3Array*>(vertexArray)
                       : nullptr;
    std::vector<uint32_t> gathered;
    const uint32_t* triangles = nullptr;
    size_t cornerCount = 0;
    bool anySurface = false;
    if (!coords || coords->size() >= 0x7fffffffu ||
        !collectTriangles(geometry, gathered, triangles, cornerCount, anySurface)) {
        osgUtil::SmoothingVisitor::smooth(geometry, osg::PI);
        return;
    }
    if (!anySurface || coords->empty())
        return;
    const size_t n = coords->size();

    // Group the vertices by position: group[v] numbers the distinct
    // positions in the order they first appear. Every grouping writes each
    // vertex's entry, so the room is not filled first.
    thread_local SmoothingRooms kept;
    SmoothingRooms own;
    SmoothingRooms& rooms = n <= kTabled ? kept : own;
    if (rooms.group.size() < n)
        rooms.group.resize(n);
    uint32_t* group = rooms.group.data();
    const osg::Vec3f* v = &(*coords)[0];
    const uint32_t groups = n <= kScanned  ? groupByScan(v, n, group)
                            : n <= kTabled ? groupByKeptTable(v, n, group)
                                           : groupByHash(v, n, group);

    // Each triangle's normal goes to its corners' positions, then each sum
    // is made a unit as osg::Vec3f::normalize makes it.
    rooms.sums.assign(groups, NormalSum{{0.0f, 0.0f, 0.0f, 0.0f}});
    NormalSum* sums = rooms.sums.data();
    addTriangleNormals(v, n, triangles, cornerCount, group, sums);
    for (uint32_t g = 0; g < groups; ++g) {
        float* sum = sums[g].v;
        osg::Vec3f normal(sum[0], sum[1], sum[2]);
        normal.normalize();
        for (int k = 0; k < 3; ++k)
            sum[k] = normal[k];
    }

    // The normal of each vertex, its position's, read off in vertex order:
    // the normal array is made at its full size, with nothing written twice.
    const auto normalOf = [sums, group](size_t i) {
        const float* sum = sums[group[i]].v;
        return osg::Vec3f(sum[0], sum[1], sum[2]);
    };
    osg::ref_ptr<osg::Vec3Array> normals =
        new osg::Vec3Array(vyplat::IndexIterator(normalOf, 0), vyplat::IndexIterator(normalOf, n));
    setVertexNormals(geometry, normals.get());
}

} // namespace lumevar
