// Shared-point triangle records: sizing, the flat exchange arrays, the
// original parameter indexes, and the per-triangle loops (filling from
// faces, reading faces and triangles out, turning over), which run as
// parallel loops in which iteration i writes only triangle i's entries.
#include "CGeoTriangleTopology.h"
#include "CGeoTriangle3d.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Vask {

// New points start at the origin; shrinking cuts the tail. The index lists are not adjusted, so a
// list may afterwards name a point that is gone. The triangle readers skip such lists.
void CGeoTriangleTopology::pointResize(size_t n) { m_points.resize(n, CGeoPoint3d(0, 0, 0)); }

// New lists are empty until a caller fills them. An empty list reads out as three -1 entries in
// the flat form and is skipped when triangles are read.
void CGeoTriangleTopology::indexResize(size_t n) { m_indexes.resize(n); }

void CGeoTriangleTopology::originalParaIdxsSize(size_t n) { m_paraIdxs.resize(n, 0); }

void CGeoTriangleTopology::set(const std::vector<CGeoPoint3d>& points,
                               const std::vector<std::vector<int>>& lists,
                               const std::vector<int>& paraIdxs)
{
    set(points, lists);
    // Copied after the two-argument set() has run, so nothing that call does to the parameter
    // indexes survives. The length is not compared with the number of lists.
    m_paraIdxs = paraIdxs;
}

// Works in whole triples: 10 coordinates give 3 points and the tenth value is ignored, and
// likewise for the indexes. Everything is checked and built in locals first, so a false return
// leaves the record unchanged. The parameter indexes are not touched.
bool CGeoTriangleTopology::set(const std::vector<double>& coords,
                               const std::vector<uint64_t>& indexes)
{
    const size_t np = coords.size() / 3;
    const size_t nt = indexes.size() / 3;
    // Every index must name one of the record's points and fit the 32-bit
    // index lists; otherwise the record stays as it was.
    const uint64_t limit = std::min<uint64_t>(np, static_cast<uint64_t>(INT32_MAX) + 1);
    for (size_t i = 0; i < nt * 3; ++i)
        if (indexes[i] >= limit)
            return false;
    std::vector<CGeoPoint3d> points(np);
    for (size_t i = 0; i < np; ++i)
        points[i] = CGeoPoint3d(coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]);
    std::vector<std::vector<int>> lists(nt);
    for (size_t i = 0; i < nt; ++i)
        lists[i] = {static_cast<int>(indexes[3 * i]), static_cast<int>(indexes[3 * i + 1]),
                    static_cast<int>(indexes[3 * i + 2])};
    // The swaps come last because the allocations above may throw; until here the members still
    // hold the old record.
    m_points.swap(points);
    m_indexes.swap(lists);
    return true;
}

// Writes exactly three indexes per list, whatever its length, so triangle i stays at positions 3i
// to 3i+2. Longer lists are cut off after the third entry.
void CGeoTriangleTopology::get(std::vector<double>& coords, std::vector<uint64_t>& indexes) const
{
    coords.clear();
    indexes.clear();
    coords.reserve(m_points.size() * 3);
    for (const CGeoPoint3d& p : m_points) {
        coords.push_back(p.x);
        coords.push_back(p.y);
        coords.push_back(p.z);
    }
    indexes.reserve(m_indexes.size() * 3);
    // A missing entry becomes -1, which as uint64_t has all bits set. The list {4, 7} gives 4, 7,
    // 18446744073709551615, an index the flat set() rejects because it lies above its limit.
    for (const std::vector<int>& list : m_indexes)
        for (size_t k = 0; k < 3; ++k)
            indexes.push_back(
                static_cast<uint64_t>(static_cast<int64_t>(k < list.size() ? list[k] : -1)));
}

void CGeoTriangleTopology::get(std::vector<CGeoPoint3d>& points,
                               std::vector<std::vector<int>>& lists,
                               std::vector<int>& paraIdxs) const
{
    get(points, lists);
    paraIdxs = m_paraIdxs;
}

namespace {

// Three unshared points per triangle; iteration i writes triangle i only.
template <class Tri>
void fillUnshared(const std::vector<Tri>& tris, std::vector<CGeoPoint3d>& points,
                  std::vector<std::vector<int>>& lists)
{
    const long long n = static_cast<long long>(tris.size());
    // Both vectors get their final size before the loop. Growing them inside it would move the
    // storage while other threads write to it.
    points.resize(tris.size() * 3);
    lists.resize(tris.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long long i = 0; i < n; ++i) {
        const size_t t = static_cast<size_t>(i);
        for (unsigned k = 0; k < 3; ++k)
            points[3 * t + k] = tris[t][k];
        // Triangle 2, for example, owns points 6, 7 and 8. Corners that coincide between triangles
        // are stored again, not merged.
        const int base = static_cast<int>(3 * t);
        lists[t] = {base, base + 1, base + 2};
    }
}

// Position of each readable triangle in the output (-1 for a list that is
// too short or names a point outside the record); the count of readable ones.
size_t readableSlots(const std::vector<std::vector<int>>& lists, size_t pointCount,
                     std::vector<long long>& slot)
{
    // This pass runs serially because each slot depends on how many readable lists came before. A
    // good, a short and another good list give slots 0, -1, 1 and the count 2.
    slot.assign(lists.size(), -1);
    size_t next = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        const std::vector<int>& l = lists[i];
        bool ok = l.size() >= 3;
        for (size_t k = 0; ok && k < 3; ++k)
            ok = l[k] >= 0 && static_cast<size_t>(l[k]) < pointCount;
        if (ok)
            slot[i] = static_cast<long long>(next++);
    }
    return next;
}

// Reads in two passes: readableSlots numbers the usable lists, then the parallel loop writes each
// triangle to its own slot. The output is gapless and in list order, but its positions differ from
// the list numbers once a list has been skipped. Out must be default-constructible and assignable
// from a CGeoTriangle3d.
template <class Out>
int readTriangles(const std::vector<CGeoPoint3d>& points,
                  const std::vector<std::vector<int>>& lists, std::vector<Out>& out)
{
    // Swapping with an empty vector gives the old storage back; clear() would keep the capacity.
    std::vector<Out>().swap(out);
    std::vector<long long> slot;
    const size_t count = readableSlots(lists, points.size(), slot);
    out.resize(count);
    const long long n = static_cast<long long>(lists.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long long i = 0; i < n; ++i) {
        const long long s = slot[static_cast<size_t>(i)];
        if (s < 0)
            continue;
        const std::vector<int>& l = lists[static_cast<size_t>(i)];
        out[static_cast<size_t>(s)] =
            CGeoTriangle3d(points[static_cast<size_t>(l[0])], points[static_cast<size_t>(l[1])],
                           points[static_cast<size_t>(l[2])]);
    }
    return static_cast<int>(std::min<size_t>(count, INT32_MAX));
}

} // namespace

void CGeoTriangleTopology::set(const std::vector<CGeoTriangleFace>& faces)
{
    clear();
    fillUnshared(faces, m_points, m_indexes);
}

void CGeoTriangleTopology::set(const std::vector<CGeoTriangle3d>& triangles)
{
    clear();
    fillUnshared(triangles, m_points, m_indexes);
}

int CGeoTriangleTopology::get(std::vector<CGeoTriangle3d>& out) const
{
    return readTriangles(m_points, m_indexes, out);
}

int CGeoTriangleTopology::get(std::vector<CGeoTriangleFace>& out) const
{
    return readTriangles(m_points, m_indexes, out);
}

// Exchanging the second and third index turns {0, 1, 2} into {0, 2, 1}: the winding flips while
// the first corner stays first. A second call restores the lists. Points are not touched, and
// lists with fewer than three entries stay as they are.
void CGeoTriangleTopology::reverse()
{
    const long long n = static_cast<long long>(m_indexes.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long long i = 0; i < n; ++i) {
        std::vector<int>& list = m_indexes[static_cast<size_t>(i)];
        if (list.size() >= 3)
            std::swap(list[1], list[2]);
    }
}

} // namespace Vask
