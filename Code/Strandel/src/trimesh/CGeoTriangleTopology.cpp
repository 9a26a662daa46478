#include "CGeoTriangleTopology.h"

#include "CGeoTriangle3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>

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

// Three unshared points per triangle.
template <class Tri>
void fillUnshared(const std::vector<Tri>& tris, std::vector<CGeoPoint3d>& points,
                  std::vector<std::vector<int>>& lists)
{
    points.resize(tris.size() * 3);
    lists.resize(tris.size());
    for (size_t i = 0; i < tris.size(); ++i) {
        for (unsigned k = 0; k < 3; ++k)
            points[3 * i + k] = tris[i][k];
        const int base = static_cast<int>(3 * i);
        lists[i] = {base, base + 1, base + 2};
    }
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

struct CellHash {
    size_t operator()(const std::array<int64_t, 3>& c) const
    {
        uint64_t h = static_cast<uint64_t>(c[0]) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(c[1]) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(c[2]) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

} // namespace

void CGeoTriangleTopology::DuplicateRemoval(double pointTol)
{
    const size_t n = m_points.size();
    // Exact order first: identical points become one.
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return CGeoPoint3d::lexicographicLess(m_points[a], m_points[b]);
    });
    std::vector<int> target(n, -1);
    std::vector<CGeoPoint3d> kept;
    kept.reserve(n);
    std::unordered_map<std::array<int64_t, 3>, std::vector<int>, CellHash> grid;
    const bool useGrid = pointTol > 0.0 && std::isfinite(pointTol);
    for (size_t r = 0; r < n; ++r) {
        const CGeoPoint3d& p = m_points[order[r]];
        if (!kept.empty() && r > 0 && !CGeoPoint3d::lexicographicLess(m_points[order[r - 1]], p)) {
            target[order[r]] = target[order[r - 1]];
            continue;
        }
        int found = -1;
        std::array<int64_t, 3> cell{};
        const bool inGrid = useGrid && gridCell(p, pointTol, cell);
        if (inGrid) {
            for (int dx = -1; dx <= 1 && found < 0; ++dx)
                for (int dy = -1; dy <= 1 && found < 0; ++dy)
                    for (int dz = -1; dz <= 1 && found < 0; ++dz) {
                        auto it = grid.find({cell[0] + dx, cell[1] + dy, cell[2] + dz});
                        if (it == grid.end())
                            continue;
                        for (int k : it->second) {
                            if (p.distanceToSqrd(kept[k]) < pointTol * pointTol) {
                                found = k;
                                break;
                            }
                        }
                    }
        }
        if (found < 0) {
            found = static_cast<int>(kept.size());
            kept.push_back(p);
            if (inGrid)
                grid[cell].push_back(found);
        }
        target[order[r]] = found;
    }

    // Triangles: drop those with a corner outside the points, a collapsed
    // corner or a repeat of an earlier triangle (same corners, same turn).
    std::vector<std::vector<int>> lists;
    lists.reserve(m_indexes.size());
    std::vector<std::array<int, 3>> seen;
    seen.reserve(m_indexes.size());
    for (const std::vector<int>& list : m_indexes) {
        if (list.size() < 3)
            continue;
        std::array<int, 3> t{};
        bool ok = true;
        for (unsigned k = 0; k < 3; ++k) {
            if (list[k] < 0 || static_cast<size_t>(list[k]) >= n) {
                ok = false;
                break;
            }
            t[k] = target[static_cast<size_t>(list[k])];
        }
        if (!ok || t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        lists.push_back({t[0], t[1], t[2]});
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        seen.push_back(t);
    }
    // Remove repeats, keeping the first of each.
    std::vector<uint32_t> tri(lists.size());
    std::iota(tri.begin(), tri.end(), 0u);
    std::stable_sort(tri.begin(), tri.end(),
                     [&seen](uint32_t a, uint32_t b) { return seen[a] < seen[b]; });
    std::vector<char> drop(lists.size(), 0);
    for (size_t i = 1; i < tri.size(); ++i) {
        if (seen[tri[i]] == seen[tri[i - 1]])
            drop[tri[i]] = 1;
    }
    // Keep only used points, in their sorted order.
    std::vector<int> used(kept.size(), -1);
    std::vector<std::vector<int>> outLists;
    outLists.reserve(lists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        if (!drop[i]) {
            for (int k : lists[i])
                used[static_cast<size_t>(k)] = 0;
            outLists.push_back(std::move(lists[i]));
        }
    }
    std::vector<CGeoPoint3d> outPoints;
    outPoints.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        if (used[k] == 0) {
            used[k] = static_cast<int>(outPoints.size());
            outPoints.push_back(kept[k]);
        }
    }
    for (std::vector<int>& list : outLists)
        for (int& k : list)
            k = used[static_cast<size_t>(k)];
    m_points = std::move(outPoints);
    m_indexes = std::move(outLists);
}

void CGeoTriangleTopology::get(std::vector<CGeoPoint3d>& points,
                               std::vector<std::vector<int>>& lists) const
{
    points = m_points;
    lists = m_indexes;
}

int CGeoTriangleTopology::get(std::vector<CGeoTriangle3d>& out) const
{
    out.clear();
    out.reserve(m_indexes.size());
    const size_t n = m_points.size();
    for (const std::vector<int>& list : m_indexes) {
        if (list.size() < 3)
            continue;
        bool ok = true;
        for (unsigned k = 0; k < 3; ++k)
            ok = ok && list[k] >= 0 && static_cast<size_t>(list[k]) < n;
        if (ok)
            out.emplace_back(m_points[static_cast<size_t>(list[0])],
                             m_points[static_cast<size_t>(list[1])],
                             m_points[static_cast<size_t>(list[2])]);
    }
    return static_cast<int>(out.size());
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

void CGeoTriangleTopology::reverse()
{
    for (std::vector<int>& list : m_indexes) {
        if (list.size() >= 3)
            std::swap(list[1], list[2]);
    }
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
