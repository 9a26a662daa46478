// A hash grid of points with integer tags, for finding the points within a
// small distance of a given one without scanning them all. The cell is at
// least the search distance, so a search looks at the point's own cell and
// at those of its neighbours that lie within the search distance of it.
// Entries are never removed: callers skip the tags they no longer want.
// Entries live in one array, chained per cell in insertion order, and the
// cells in one open-addressed table: no allocation per cell, and a look-up
// touches a few contiguous slots instead of a node and a list of its own.
#pragma once

#include "CGeoPoint3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace QmdTriMesh {

class PointGrid {
public:
    struct Entry {
        Vask::CGeoPoint3d point;
        int64_t tag;
    };

    // Cells of width `cell` for searches within `radius` (the cell is made
    // at least the radius and at least 1e-9).
    PointGrid(double cell, double radius)
        : m_cell(std::max({cell, radius, 1e-9})),
          m_radius(std::max(radius, 0.0))
    {
    }

    void insert(const Vask::CGeoPoint3d& p, int64_t tag)
    {
        int64_t k[3];
        if (!cellOf(p, k)) {
            m_far.push_back({p, tag});
            return;
        }
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        const int64_t index = static_cast<int64_t>(m_entries.size());
        m_entries.push_back({p, tag});
        m_next.push_back(-1);
        const uint64_t h = key(k[0], k[1], k[2]);
        Slot& slot = m_slots[probe(h)];
        if (slot.head < 0) {
            slot.key = h;
            slot.head = index;
            ++m_used;
        } else {
            m_next[static_cast<size_t>(slot.tail)] = index;
        }
        slot.tail = index;
    }

    // Calls f(entry) for every entry whose point may lie within the search
    // radius of p; f answers false to stop the search.
    template <class F> void near(const Vask::CGeoPoint3d& p, F&& f) const
    {
        for (const Entry& e : m_far)
            if (!f(e))
                return;
        int64_t k[3];
        if (m_slots.empty() || !cellOf(p, k))
            return;
        // Per axis, the neighbour cells the search reaches into.
        const double c[3] = {p.x, p.y, p.z};
        int64_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            // The cell index and its faces are rounded: a few units of the
            // coordinate's last place widen the reach.
            const double r = m_radius + 8.0 * DBL_EPSILON * (std::fabs(c[a]) + m_cell);
            const double base = static_cast<double>(k[a]) * m_cell;
            lo[a] = c[a] - r <= base ? -1 : 0;
            hi[a] = c[a] + r >= base + m_cell ? 1 : 0;
        }
        for (int64_t dx = lo[0]; dx <= hi[0]; ++dx)
            for (int64_t dy = lo[1]; dy <= hi[1]; ++dy)
                for (int64_t dz = lo[2]; dz <= hi[2]; ++dz) {
                    const Slot& slot = m_slots[probe(key(k[0] + dx, k[1] + dy, k[2] + dz))];
                    for (int64_t i = slot.head; i >= 0; i = m_next[static_cast<size_t>(i)])
                        if (!f(m_entries[static_cast<size_t>(i)]))
                            return;
                }
    }

    double cell() const { return m_cell; }

private:
    struct Slot {
        uint64_t key = 0;
        int64_t head = -1; // first entry of the cell, -1 for an empty slot
        int64_t tail = -1;
    };

    // The slot holding `k`, or the empty slot where it would go (the table
    // is never more than half full, so a probe always ends).
    size_t probe(uint64_t k) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = static_cast<size_t>(k ^ (k >> 29)) & mask;
        while (m_slots[i].head >= 0 && m_slots[i].key != k)
            i = (i + 1) & mask;
        return i;
    }
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, 2 * m_slots.size()));
        old.swap(m_slots);
        for (const Slot& s : old)
            if (s.head >= 0)
                m_slots[probe(s.key)] = s;
    }

    // False for coordinates too large for the cell index (kept aside).
    bool cellOf(const Vask::CGeoPoint3d& p, int64_t k[3]) const
    {
        const double c[3] = {p.x / m_cell, p.y / m_cell, p.z / m_cell};
        for (int i = 0; i < 3; ++i) {
            if (!(std::fabs(c[i]) < 1e15))
                return false;
            k[i] = static_cast<int64_t>(std::floor(c[i]));
        }
        return true;
    }
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }

    double m_cell;
    double m_radius;
    // Cells keyed by a hash of their index: two cells that share a hash share
    // a chain, which only costs a few more candidates.
    std::vector<Slot> m_slots; // a power of two in size, or empty
    size_t m_used = 0;
    std::vector<Entry> m_entries;
    std::vector<int64_t> m_next;
    std::vector<Entry> m_far;
};

} // namespace QmdTriMesh
