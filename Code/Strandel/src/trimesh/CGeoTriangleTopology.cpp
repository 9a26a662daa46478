#include "CGeoTriangleTopology.h"

#include "CGeoTriangle3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace Vask {

void CGeoTriangleTopology::clear()
{
    m_points.clear();
    m_indexes.clear();
}

void CGeoTriangleTopology::set(const std::vector<CGeoPoint3d>& points,
                               const std::vector<std::vector<int>>& lists)
{
    m_points = points;
    m_indexes = lists;
}

namespace {

// Cell of a point on a grid of side `tol`; false when the coordinates are
// too large for the grid (such points merge only when exactly equal).
bool gridCell(const CGeoPoint3d& p, double tol, std::array<int64_t, 3>& cell)
{
    const double limit = 4.0e18;
    for (unsigned k = 0; k < 3; ++k) {
        const double c = std::floor(p[k] / tol);
        if (!(std::fabs(c) < limit))
            return false;
        cell[k] = static_cast<int64_t>(c);
    }
    return true;
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

uint64_t hashWords(uint64_t a, uint64_t b, uint64_t c)
{
    return mix(a * 0x9E3779B97F4A7C15ull ^ mix(b + 0xC2B2AE3D27D4EB4Full) ^
               mix(c ^ 0x165667B19E3779F9ull));
}

// Bits of a coordinate with -0.0 read as 0.0, so that the two zeros, which
// compare equal, fall together.
uint64_t coordBits(double v)
{
    if (v == 0.0)
        v = 0.0;
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

size_t tableSize(size_t n)
{
    size_t s = 16;
    while (s < 2 * n)
        s <<= 1;
    return s;
}

// Open-addressing table of int32 slots (-1 empty) keyed by whatever the
// caller compares; `probe` answers the slot to use for a hash and a match.
struct SlotTable {
    std::vector<int32_t> slots;
    size_t mask = 0;
    explicit SlotTable(size_t n) : slots(tableSize(n), -1), mask(tableSize(n) - 1) {}
    template <class Same> int32_t& find(uint64_t h, Same same)
    {
        size_t i = static_cast<size_t>(h) & mask;
        while (slots[i] >= 0 && !same(slots[i]))
            i = (i + 1) & mask;
        return slots[i];
    }
};

} // namespace

void CGeoTriangleTopology::DuplicateRemoval(double pointTol)
{
    const size_t n = m_points.size();
    if (n > static_cast<size_t>(INT32_MAX))
        return;
    // Exact duplicates: each distinct point once, by its bits.
    std::vector<int32_t> distinctOf(n);
    std::vector<int32_t> distinct; // first original of each distinct point
    distinct.reserve(n / 2 + 1);
    {
        SlotTable table(n);
        for (size_t i = 0; i < n; ++i) {
            const CGeoPoint3d& p = m_points[i];
            const uint64_t h = hashWords(coordBits(p.x), coordBits(p.y), coordBits(p.z));
            int32_t& slot = table.find(h, [&](int32_t d) {
                const CGeoPoint3d& q =
                    m_points[static_cast<size_t>(distinct[static_cast<size_t>(d)])];
                return q.x == p.x && q.y == p.y && q.z == p.z;
            });
            if (slot < 0) {
                slot = static_cast<int32_t>(distinct.size());
                distinct.push_back(static_cast<int32_t>(i));
            }
            distinctOf[i] = slot;
        }
    }
    // Tolerance merging in exact lexicographic order: a point joins the first
    // kept point within tolerance found in its own and the neighbouring grid
    // cells (cells in x, y, z order, points in the order kept).
    const size_t nd = distinct.size();
    std::vector<int32_t> order(nd);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return CGeoPoint3d::lexicographicLess(
            m_points[static_cast<size_t>(distinct[static_cast<size_t>(a)])],
            m_points[static_cast<size_t>(distinct[static_cast<size_t>(b)])]);
    });
    std::vector<int32_t> keptOf(nd, -1); // distinct point -> kept point
    std::vector<CGeoPoint3d> kept;
    kept.reserve(nd);
    const bool useGrid = pointTol > 0.0 && std::isfinite(pointTol);
    std::vector<std::array<int64_t, 3>> cellKeys; // per grid cell
    std::vector<int32_t> cellHead, cellTail;      // kept points per cell
    std::vector<int32_t> nextInCell;              // per kept point
    SlotTable cells(useGrid ? nd : 0);
    auto cellSlot = [&](const std::array<int64_t, 3>& c) -> int32_t& {
        const uint64_t h = hashWords(static_cast<uint64_t>(c[0]), static_cast<uint64_t>(c[1]),
                                     static_cast<uint64_t>(c[2]));
        return cells.find(h, [&](int32_t k) { return cellKeys[static_cast<size_t>(k)] == c; });
    };
    const double tol2 = pointTol * pointTol;
    const double side = 4.0 * pointTol;
    for (int32_t d : order) {
        const CGeoPoint3d& p = m_points[static_cast<size_t>(distinct[static_cast<size_t>(d)])];
        int32_t found = -1;
        std::array<int64_t, 3> cell{};
        const bool inGrid = useGrid && gridCell(p, side, cell);
        if (inGrid) {
            // Cells are four tolerances wide: a neighbour on one side can
            // hold a point within tolerance only when p lies in the quarter
            // of its cell next to that side.
            int lo[3], hi[3];
            for (unsigned k = 0; k < 3; ++k) {
                const double frac = p[k] / side - static_cast<double>(cell[k]);
                lo[k] = frac < 0.26 ? -1 : 0;
                hi[k] = frac > 0.74 ? 1 : 0;
            }
            for (int dx = lo[0]; dx <= hi[0] && found < 0; ++dx)
                for (int dy = lo[1]; dy <= hi[1] && found < 0; ++dy)
                    for (int dz = lo[2]; dz <= hi[2] && found < 0; ++dz) {
                        const int32_t c = cellSlot({cell[0] + dx, cell[1] + dy, cell[2] + dz});
                        if (c < 0)
                            continue;
                        for (int32_t k = cellHead[static_cast<size_t>(c)]; k >= 0;
                             k = nextInCell[static_cast<size_t>(k)]) {
                            if (p.distanceToSqrd(kept[static_cast<size_t>(k)]) < tol2) {
                                found = k;
                                break;
                            }
                        }
                    }
        }
        if (found < 0) {
            found = static_cast<int32_t>(kept.size());
            kept.push_back(p);
            nextInCell.push_back(-1);
            if (inGrid) {
                int32_t& c = cellSlot(cell);
                if (c < 0) {
                    c = static_cast<int32_t>(cellKeys.size());
                    cellKeys.push_back(cell);
                    cellHead.push_back(found);
                    cellTail.push_back(found);
                } else {
                    nextInCell[static_cast<size_t>(cellTail[static_cast<size_t>(c)])] = found;
                    cellTail[static_cast<size_t>(c)] = found;
                }
            }
        }
        keptOf[static_cast<size_t>(d)] = found;
    }

    // Triangles: drop those with a corner outside the points, a collapsed
    // corner or a repeat of an earlier triangle (same corners, same turn).
    const size_t nt = m_indexes.size();
    std::vector<std::array<int32_t, 3>> tris;
    tris.reserve(nt);
    std::vector<size_t> origin; // index list each kept triangle came from
    origin.reserve(nt);
    {
        SlotTable seen(nt);
        std::vector<std::array<int32_t, 3>> keys;
        keys.reserve(nt);
        for (size_t li = 0; li < nt; ++li) {
            const std::vector<int>& list = m_indexes[li];
            if (list.size() < 3)
                continue;
            std::array<int32_t, 3> t{};
            bool ok = true;
            for (unsigned k = 0; k < 3 && ok; ++k) {
                ok = list[k] >= 0 && static_cast<size_t>(list[k]) < n;
                if (ok)
                    t[k] = keptOf[static_cast<size_t>(distinctOf[static_cast<size_t>(list[k])])];
            }
            if (!ok || t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
                continue;
            std::array<int32_t, 3> key = t;
            std::rotate(key.begin(), std::min_element(key.begin(), key.end()), key.end());
            const uint64_t h =
                hashWords(static_cast<uint64_t>(key[0]), static_cast<uint64_t>(key[1]),
                          static_cast<uint64_t>(key[2]));
            int32_t& slot =
                seen.find(h, [&](int32_t s) { return keys[static_cast<size_t>(s)] == key; });
            if (slot >= 0)
                continue;
            slot = static_cast<int32_t>(keys.size());
            keys.push_back(key);
            tris.push_back(t);
            origin.push_back(li);
        }
    }
    // Keep only used points, in their sorted order.
    std::vector<int32_t> used(kept.size(), -1);
    for (const std::array<int32_t, 3>& t : tris)
        for (int32_t k : t)
            used[static_cast<size_t>(k)] = 0;
    std::vector<CGeoPoint3d> outPoints;
    outPoints.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        if (used[k] == 0) {
            used[k] = static_cast<int32_t>(outPoints.size());
            outPoints.push_back(kept[k]);
        }
    }
    // The surviving lists are rewritten where they stand and moved forward
    // (origin only grows), so no list is allocated anew.
    for (size_t i = 0; i < tris.size(); ++i) {
        if (origin[i] != i)
            m_indexes[i] = std::move(m_indexes[origin[i]]);
        std::vector<int>& list = m_indexes[i];
        list.resize(3);
        for (unsigned k = 0; k < 3; ++k)
            list[k] = used[static_cast<size_t>(tris[i][k])];
    }
    m_indexes.resize(tris.size());

    // Original parameter indexes follow the triangles, or else the points.
    if (!m_paraIdxs.empty() && m_paraIdxs.size() == nt) {
        std::vector<int> para(origin.size());
        for (size_t i = 0; i < origin.size(); ++i)
            para[i] = m_paraIdxs[origin[i]];
        m_paraIdxs.swap(para);
    } else if (!m_paraIdxs.empty() && m_paraIdxs.size() == n) {
        std::vector<int> para(outPoints.size(), 0);
        std::vector<char> done(outPoints.size(), 0);
        for (size_t j = 0; j < n; ++j) {
            const int32_t k = used[static_cast<size_t>(keptOf[static_cast<size_t>(distinctOf[j])])];
            if (k >= 0 && !done[static_cast<size_t>(k)]) {
                done[static_cast<size_t>(k)] = 1;
                para[static_cast<size_t>(k)] = m_paraIdxs[j];
            }
        }
        m_paraIdxs.swap(para);
    }
    m_points = std::move(outPoints);
}

void CGeoTriangleTopology::get(std::vector<CGeoPoint3d>& points,
                               std::vector<std::vector<int>>& lists) const
{
    points = m_points;
    lists = m_indexes;
}

bool CGeoTriangleTopology::isEqualTo(const CGeoTriangleTopology& other) const
{
    if (m_points.size() != other.m_points.size() || m_indexes.size() != other.m_indexes.size())
        return false;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const CGeoPoint3d& a = m_points[i];
        const CGeoPoint3d& b = other.m_points[i];
        if (!(a.x == b.x && a.y == b.y && a.z == b.z))
            return false;
    }
    return m_indexes == other.m_indexes;
}

CGeoTriangleTopology& CGeoTriangleTopology::transformBy(const CGeoMatrix3d& m)
{
    for (CGeoPoint3d& p : m_points) {
        CGeoPoint3d q;
        q.setToProduct(m, p);
        p = q;
    }
    return *this;
}

} // namespace Vask
