#include "SmoothNormals.h"

#include <osg/PrimitiveSet>
#include <osgUtil/SmoothingVisitor>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumevar {

namespace {

// The triangles of the geometry as vertex index triples, in the order the
// triangle functor visits them; false when a primitive set is of a form
// this path does not take (the caller falls back to osgUtil then).
bool collectTriangles(const osg::Geometry& geometry, std::vector<uint32_t>& triangles,
                      bool& anySurface)
{
    anySurface = false;
    for (unsigned p = 0; p < geometry.getNumPrimitiveSets(); ++p) {
        const osg::PrimitiveSet* set = geometry.getPrimitiveSet(p);
        if (!set)
            continue;
        const GLenum mode = set->getMode();
        if (mode == GL_POINTS || mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP)
            continue;
        if (mode != GL_TRIANGLES)
            return false;
        anySurface = true;
        if (const auto* arrays = dynamic_cast<const osg::DrawArrays*>(set)) {
            const uint32_t first = static_cast<uint32_t>(arrays->getFirst());
            const uint32_t count = static_cast<uint32_t>(arrays->getCount());
            for (uint32_t i = 0; i + 2 < count; i += 3)
                for (uint32_t k = 0; k < 3; ++k)
                    triangles.push_back(first + i + k);
        } else if (const auto* elements = dynamic_cast<const osg::DrawElementsUInt*>(set)) {
            const size_t whole = elements->size() / 3 * 3;
            triangles.insert(triangles.end(), elements->begin(), elements->begin() + whole);
        } else {
            return false;
        }
    }
    return true;
}

// Bits of a coordinate with the two zeros made one, as the ordered
// comparison of osgUtil takes them as equal.
inline uint32_t keyBits(float f)
{
    f += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline uint32_t hashOf(uint32_t x, uint32_t y, uint32_t z)
{
    uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (y * 0xBF58476D1CE4E5B9ull);
    h ^= (h >> 31) ^ (z * 0x94D049BB133111EBull);
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

} // namespace

void smoothNormals(osg::Geometry& geometry)
{
    auto* coords = dynamic_cast<osg::Vec3Array*>(geometry.getVertexArray());
    std::vector<uint32_t> triangles;
    bool anySurface = false;
    if (!coords || coords->size() >= 0x7fffffffu ||
        !collectTriangles(geometry, triangles, anySurface)) {
        osgUtil::SmoothingVisitor::smooth(geometry, osg::PI);
        return;
    }
    if (!anySurface || coords->empty())
        return;
    const size_t n = coords->size();

    // Group the vertices by position: group[v] numbers the distinct
    // positions in the order they first appear. Each slot of the table
    // holds a position's key with its group, so a look-up touches one slot;
    // the table grows with the number of positions, not of vertices.
    struct Slot {
        uint32_t x, y, z;
        uint32_t group;
    };
    constexpr uint32_t kEmpty = 0xffffffffu;
    // A small mesh (most entities) gets a small table: filling a large one
    // would cost more than the mesh.
    size_t capacity = 16;
    while (capacity < n / 4)
        capacity <<= 1;
    std::vector<Slot> table(capacity, Slot{0, 0, 0, kEmpty});
    uint32_t groups = 0;
    auto insert = [&](uint32_t x, uint32_t y, uint32_t z, uint32_t hash, uint32_t g) -> uint32_t {
        const size_t mask = table.size() - 1;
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
    std::vector<Slot> recent(std::min<size_t>(capacity, 16384), Slot{0, 0, 0, kEmpty});
    const size_t recentMask = recent.size() - 1;
    std::vector<uint32_t> group(n);
    const osg::Vec3f* v = &(*coords)[0];
    for (size_t i = 0; i < n; ++i) {
        if (2 * static_cast<size_t>(groups) >= table.size()) {
            // Half full: twice the room, every position placed again.
            std::vector<Slot> old(2 * table.size(), Slot{0, 0, 0, kEmpty});
            old.swap(table);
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
                       (table.size() - 1)]);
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
    std::vector<Slot>().swap(table);

    // Each triangle's normal goes to its corners' positions, triangle by
    // triangle and corner by corner, as osgUtil adds them.
    std::vector<osg::Vec3f> sums(groups, osg::Vec3f(0.0f, 0.0f, 0.0f));
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= n || b >= n || c >= n)
            continue;
        const osg::Vec3f normal = (v[b] - v[a]) ^ (v[c] - v[a]);
        sums[group[a]] += normal;
        sums[group[b]] += normal;
        sums[group[c]] += normal;
    }
    for (osg::Vec3f& s : sums)
        s.normalize();

    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(n);
    for (size_t i = 0; i < n; ++i)
        (*normals)[i] = sums[group[i]];
    geometry.setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    geometry.dirtyGLObjects();
}

} // namespace lumevar
