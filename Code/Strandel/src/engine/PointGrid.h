// A hash grid of points with integer tags, for finding the points within a
// small distance of a given one without scanning them all. The cell is at
// least the search distance, so a search looks at the point's own cell and
// at those of its neighbours that lie within the search distance of it.
// Entries are never removed: callers skip the tags they no longer want.
#pragma once

#include "CGeoPoint3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_map>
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
        m_cells[key(k[0], k[1], k[2])].push_back({p, tag});
    }

    // Calls f(entry) for every entry whose point may lie within the search
    // radius of p; f answers false to stop the search.
    template <class F> void near(const Vask::CGeoPoint3d& p, F&& f) const
    {
        for (const Entry& e : m_far)
            if (!f(e))
                return;
        int64_t k[3];
        if (!cellOf(p, k))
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
                    auto it = m_cells.find(key(k[0] + dx, k[1] + dy, k[2] + dz));
                    if (it == m_cells.end())
                        continue;
                    for (const Entry& e : it->second)
                        if (!f(e))
                            return;
                }
    }

    double cell() const { return m_cell; }

private:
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
    // a list, which only costs a few more candidates.
    std::unordered_map<uint64_t, std::vector<Entry>> m_cells;
    std::vector<Entry> m_far;
};

} // namespace QmdTriMesh
