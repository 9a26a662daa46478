#include "SmoothNormals.h"

#include <osg/PrimitiveSet>
#include <osgUtil/SmoothingVisitor>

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
    // positions in the order they first appear.
    size_t capacity = 16;
    while (capacity < 2 * n)
        capacity <<= 1;
    const size_t mask = capacity - 1;
    constexpr uint32_t kEmpty = 0xffffffffu;
    std::vector<uint32_t> table(capacity, kEmpty); // group of the slot
    std::vector<uint32_t> firstVertex;             // a vertex of each group
    std::vector<uint32_t> group(n);
    const osg::Vec3f* v = &(*coords)[0];
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = keyBits(v[i].x()), y = keyBits(v[i].y()), z = keyBits(v[i].z());
        size_t slot = hashOf(x, y, z) & mask;
        while (true) {
            const uint32_t g = table[slot];
            if (g == kEmpty) {
                table[slot] = static_cast<uint32_t>(firstVertex.size());
                group[i] = static_cast<uint32_t>(firstVertex.size());
                firstVertex.push_back(static_cast<uint32_t>(i));
                break;
            }
            const osg::Vec3f& other = v[firstVertex[g]];
            if (keyBits(other.x()) == x && keyBits(other.y()) == y && keyBits(other.z()) == z) {
                group[i] = g;
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    std::vector<uint32_t>().swap(table);

    // Each triangle's normal goes to its corners' positions, triangle by
    // triangle and corner by corner, as osgUtil adds them.
    std::vector<osg::Vec3f> sums(firstVertex.size(), osg::Vec3f(0.0f, 0.0f, 0.0f));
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
