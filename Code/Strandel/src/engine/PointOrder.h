// Sorting many records by a point of theirs (a vertex's position, a
// triangle's centroid) in exact (x, y, z) order without a comparison per
// step: a radix sort on the bits of one axis at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace QmdTriMesh {

// A point and the number of the record it belongs to.
struct PointKeyed {
    double c[3];
    uint32_t at;
};

inline bool pointKeyLess(const PointKeyed& a, const PointKeyed& b)
{
    if (a.c[0] != b.c[0])
        return a.c[0] < b.c[0];
    if (a.c[1] != b.c[1])
        return a.c[1] < b.c[1];
    return a.c[2] < b.c[2];
}

// The bits of a double as an unsigned number in the double's own order
// (both zeros alike). Not-a-number values sort apart from the others.
inline uint64_t orderedBits(double v)
{
    v += 0.0;
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u >> 63) != 0 ? ~u : (u | (uint64_t{1} << 63));
}

// Sorts the first n (key, number) pairs of `from` by key, a byte at a time
// (bytes that all keys share are passed over), keeping the order of equal
// keys; `to` is room of the same size.
inline void radixSortPairs(std::vector<std::pair<uint64_t, uint32_t>>& from,
                           std::vector<std::pair<uint64_t, uint32_t>>& to, size_t n)
{
    if (n == 0)
        return;
    for (int shift = 0; shift < 64; shift += 8) {
        size_t count[257] = {};
        for (size_t i = 0; i < n; ++i)
            ++count[((from[i].first >> shift) & 0xFFu) + 1];
        if (count[((from[0].first >> shift) & 0xFFu) + 1] == n)
            continue;
        for (int b = 0; b < 256; ++b)
            count[b + 1] += count[b];
        for (size_t i = 0; i < n; ++i)
            to[count[(from[i].first >> shift) & 0xFFu]++] = from[i];
        from.swap(to);
    }
}

// Room the sort reuses from one call to the next.
struct PointSortScratch {
    std::vector<std::pair<uint64_t, uint32_t>> from, to;
    std::vector<PointKeyed> moved;
};

// Sorts a[0, n), equal in the axes before `axis`, into pointKeyLess order
// (records with equal points in no particular order): a radix sort on this
// axis's bits, then each run of equal values by the next axis. Short runs
// are left to comparisons.
inline void sortByPoint(PointKeyed* a, size_t n, PointSortScratch& s, int axis = 0)
{
    if (n < 256) {
        std::sort(a, a + n, pointKeyLess);
        return;
    }
    s.from.resize(n);
    s.to.resize(n);
    for (size_t i = 0; i < n; ++i)
        s.from[i] = {orderedBits(a[i].c[axis]), static_cast<uint32_t>(i)};
    radixSortPairs(s.from, s.to, n);
    s.moved.resize(n);
    for (size_t i = 0; i < n; ++i)
        s.moved[i] = a[s.from[i].second];
    std::copy(s.moved.begin(), s.moved.begin() + static_cast<std::ptrdiff_t>(n), a);
    if (axis == 2)
        return;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && orderedBits(a[j].c[axis]) == orderedBits(a[i].c[axis]))
            ++j;
        if (j - i > 1)
            sortByPoint(a + i, j - i, s, axis + 1);
        i = j;
    }
}

} // namespace QmdTriMesh
