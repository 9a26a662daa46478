// Point de-duplication and the oriented bounding box of smallest volume.
#include "Quorrin.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/optimal_bounding_box.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

// Merges nearby points and rebuilds triangle lists over what remains, and separately finds a tight
// oriented box around points. One greedy weld over a hashed grid serves the three merging entry
// points: the first returns only the numbers of kept points, while the other two use the weld's
// tables to renumber triangles. The facade builder also drops triangles that coincide after
// welding. The weld indexes without checks, so its callers first test for finite coordinates, a
// usable tolerance and indices in range.
struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// The casts to unsigned make negative cells and wrapping products well defined. Two cells with the
// same hash are still told apart by CellKey's equality.
struct CellHash {
    std::size_t operator()(const CellKey& k) const
    {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

// The weld relies on this: a NaN or an infinity has no integer cell, and its distances could not
// be compared.
bool allFinite(const std::vector<double>& v)
{
    for (double d : v)
        if (!std::isfinite(d))
            return false;
    return true;
}

// Greedy weld of the points named by `order` (flat x, y, z in `p`): a
// point within `tolerance` of a point kept before it (equal to it when the
// tolerance is 0) merges into the first such; `kept` lists the kept point
// numbers in order, `into[i]` the kept point that point i went to.
void weld(const double* p, const std::vector<uint64_t>& order, double tolerance,
          std::vector<uint64_t>& kept, std::vector<uint64_t>& into)
{
    if (order.empty())
        return;
    // Points relative to the first one, binned in cells of the tolerance: a
    // point's neighbours within it lie in the 27 cells around its own.
    const uint64_t first = order[0];
    const double ox = p[3 * first], oy = p[3 * first + 1], oz = p[3 * first + 2];
    // With a zero tolerance any cell size serves, since equal points share a cell; 1.0 avoids
    // dividing by zero.
    const double cell = tolerance > 0.0 ? tolerance : 1.0;
    std::unordered_map<CellKey, std::vector<uint64_t>, CellHash> grid;
    grid.reserve(order.size());
    // Rounding down keeps cells the same size on both sides of the first point: with a cell of
    // 0.5, offsets -0.2 and 0.2 fall in cells -1 and 0.
    auto keyOf = [&](uint64_t i) {
        return CellKey{static_cast<int64_t>(std::floor((p[3 * i] - ox) / cell)),
                       static_cast<int64_t>(std::floor((p[3 * i + 1] - oy) / cell)),
                       static_cast<int64_t>(std::floor((p[3 * i + 2] - oz) / cell))};
    };
    for (uint64_t i : order) {
        const CellKey k = keyOf(i);
        uint64_t found = i;
        // The loops stop at the first match in scan order, which need not be the nearest kept
        // point. With tolerance 1 and x values 0, 1.5, 0.8 in that order, 0.8 joins 0, though 1.5
        // is closer.
        for (int dx = -1; dx <= 1 && found == i; ++dx)
            for (int dy = -1; dy <= 1 && found == i; ++dy)
                for (int dz = -1; dz <= 1 && found == i; ++dz) {
                    auto it = grid.find(CellKey{k.x + dx, k.y + dy, k.z + dz});
                    if (it == grid.end())
                        continue;
                    for (uint64_t j : it->second) {
                        const double ex = p[3 * i] - p[3 * j], ey = p[3 * i + 1] - p[3 * j + 1],
                                     ez = p[3 * i + 2] - p[3 * j + 2];
                        const double d = std::sqrt(ex * ex + ey * ey + ez * ez);
                        // The comparison is strict, so points exactly the tolerance apart both
                        // stay. A zero tolerance needs its own test, because no distance is below
                        // 0.
                        if (tolerance > 0.0 ? d < tolerance : d == 0.0) {
                            found = j;
                            break;
                        }
                    }
                }
        // The grid holds only kept points, so one lookup in into reaches the final point and
        // merges do not chain. With tolerance 1 and x values 0, 0.8, 1.6, the second joins the
        // first, and the third is kept because it is compared with 0 and not with 0.8.
        into[i] = found;
        if (found == i) {
            kept.push_back(i);
            grid[k].push_back(i);
        }
    }
}

} // namespace

extern "C" {

// Only the points named by indices take part, in that order, so an earlier index is the one that
// survives. kept receives numbers into the original points, not coordinates, and is left as it was
// when an argument is refused.
bool Tools_CGAL_Deduplication(const std::vector<double>* points,
                              const std::vector<uint64_t>* indices, std::vector<uint64_t>* kept,
                              double tolerance, std::pair<bool, std::string>* status)
{
    auto fail = [status](const char* why) {
        if (status)
            *status = {false, why};
        return false;
    };
    try {
        if (!points || !indices || !kept)
            return fail("missing list");
        if (points->size() % 3 != 0 || !allFinite(*points))
            return fail("coordinates are not whole finite triples");
        // Written as a negated comparison so that NaN is refused too; tolerance < 0 would let it
        // through.
        if (!(tolerance >= 0.0) || !std::isfinite(tolerance))
            return fail("bad tolerance");
        const uint64_t n = points->size() / 3;
        for (uint64_t i : *indices)
            if (i >= n)
                return fail("index outside the points");
        kept->clear();
        // Sized by all points, not by indices, because the weld writes it by point number.
        std::vector<uint64_t> into(n, n);
        weld(points->data(), *indices, tolerance, *kept, into);
        if (status)
            *status = {true, std::string()};
        return true;
    } catch (...) {
        return fail("de-duplication failed");
    }
}

// On success corners holds 24 doubles, x, y, z for each of the eight corners in the order CGAL
// gives them. Refused input leaves it untouched.
bool Tools_CGAL_OptimalBoundingBox(const std::vector<double>* points, std::vector<double>* corners)
{
    try {
        if (!points || !corners || points->size() < 3 || points->size() % 3 != 0 ||
            !allFinite(*points))
            return false;
        // Relative to the first point, so that survey coordinates keep their
        // precision through the optimisation.
        const double ox = (*points)[0], oy = (*points)[1], oz = (*points)[2];
        std::vector<K::Point_3> pts;
        pts.reserve(points->size() / 3);
        for (std::size_t i = 0; i < points->size(); i += 3)
            pts.emplace_back((*points)[i] - ox, (*points)[i + 1] - oy, (*points)[i + 2] - oz);
        std::array<K::Point_3, 8> box;
        // The search for the box uses random choices; the fixed seed makes the same points give
        // the same box.
        CGAL::oriented_bounding_box(pts, box, CGAL::parameters::random_seed(0));
        corners->clear();
        corners->reserve(24);
        for (const K::Point_3& c : box) {
            corners->push_back(c.x() + ox);
            corners->push_back(c.y() + oy);
            corners->push_back(c.z() + oz);
        }
        return true;
    } catch (...) {
        return false;
    }
}
// Every point is welded, whether or not a triangle uses it, and the kept ones are written in their
// original order. Triangles keep their order and winding.
bool Tools_CGAL_TopoDeduplication(const std::vector<double>* coords,
                                  const std::vector<uint64_t>* idx, std::vector<double>* outCoords,
                                  std::vector<uint64_t>* outIdx, double tolerance,
                                  std::pair<bool, std::string>* status)
{
    auto fail = [status](const char* why) {
        if (status)
            *status = {false, why};
        return false;
    };
    try {
        if (!coords || !idx || !outCoords || !outIdx)
            return fail("缺少列表");
        // The outputs are emptied before the inputs are read, so they must not be the same vectors
        // as coords and idx.
        outCoords->clear();
        outIdx->clear();
        if (coords->size() % 3 != 0 || idx->size() % 3 != 0 || !allFinite(*coords))
            return fail("无效的三角形列表");
        if (!(tolerance >= 0.0) || !std::isfinite(tolerance))
            return fail("无效的容差");
        const uint64_t n = coords->size() / 3;
        for (uint64_t i : *idx)
            if (i >= n)
                return fail("无效的三角形列表");
        std::vector<uint64_t> order(n), kept, into(n, n);
        for (uint64_t i = 0; i < n; ++i)
            order[i] = i;
        weld(coords->data(), order, tolerance, kept, into);
        // Maps a kept point's old number to its output position; entries of merged points mean
        // nothing, so lookups go through into first. For points A, A, B, kept is {0, 2} and into
        // is {0, 0, 2}, so old corner 2 becomes 1.
        std::vector<uint64_t> number(n, 0);
        for (uint64_t k = 0; k < kept.size(); ++k) {
            number[kept[k]] = k;
            const double* p = coords->data() + 3 * kept[k];
            outCoords->insert(outCoords->end(), {p[0], p[1], p[2]});
        }
        // Triangles whose corners merged into fewer than three are dropped.
        for (size_t t = 0; t + 2 < idx->size(); t += 3) {
            const uint64_t a = number[into[(*idx)[t]]], b = number[into[(*idx)[t + 1]]],
                           c = number[into[(*idx)[t + 2]]];
            if (a != b && b != c && a != c)
                outIdx->insert(outIdx->end(), {a, b, c});
        }
        if (status)
            *status = {true, std::string()};
        return true;
    } catch (...) {
        if (outCoords)
            outCoords->clear();
        if (outIdx)
            outIdx->clear();
        return fail("拓扑去重失败");
    }
}

// Joins the surfaces of many buildings into one welded mesh, leaving out triangles that occur more
// than once. ids gets one building key for each triangle written. outCoords keeps all welded
// points, even those whose triangles were dropped.
bool Tools_CIM_BuildingFacades(
    const std::list<std::pair<uint64_t, std::vector<double>>>* keyedCoords,
    const std::list<std::pair<uint64_t, std::vector<uint64_t>>>* keyedIdx,
    std::vector<double>* outCoords, std::vector<uint64_t>* outIdx, std::vector<uint64_t>* ids,
    double tolerance, std::pair<bool, std::string>* status)
{
    auto fail = [status](const char* why) {
        if (status)
            *status = {false, why};
        return false;
    };
    try {
        if (!keyedCoords || !keyedIdx || !outCoords || !outIdx || !ids)
            return fail("缺少列表");
        outCoords->clear();
        outIdx->clear();
        ids->clear();
        // The loop below steps both lists together but tests only the end of one, so their lengths
        // must agree first.
        if (keyedCoords->size() != keyedIdx->size())
            return fail("坐标与三角形列表数目不符");
        if (!(tolerance >= 0.0) || !std::isfinite(tolerance))
            return fail("无效的容差");
        // All surfaces in one list, each triangle keyed with its building.
        std::vector<double> all;
        std::vector<uint64_t> tris, keys;
        auto c = keyedCoords->begin();
        for (auto i = keyedIdx->begin(); i != keyedIdx->end(); ++i, ++c) {
            // Surfaces are paired by position, not looked up by key, so both lists must name the
            // same building at each place.
            if (c->first != i->first || c->second.size() % 3 != 0 || i->second.size() % 3 != 0 ||
                !allFinite(c->second))
                return fail("无效的建筑表面");
            const uint64_t base = all.size() / 3, n = c->second.size() / 3;
            // Checked against this surface's own count before base is added; otherwise a bad index
            // could land on another building's point.
            for (uint64_t k : i->second)
                if (k >= n)
                    return fail("无效的建筑表面");
            all.insert(all.end(), c->second.begin(), c->second.end());
            // With 8 points already gathered, corner 3 of this surface becomes 11. keys[t] stays
            // matched to the three entries of tris from 3 * t.
            for (size_t t = 0; t + 2 < i->second.size(); t += 3) {
                tris.insert(tris.end(), {base + i->second[t], base + i->second[t + 1],
                                         base + i->second[t + 2]});
                keys.push_back(i->first);
            }
        }
        const uint64_t n = all.size() / 3;
        std::vector<uint64_t> order(n), kept, into(n, n), number(n, 0);
        for (uint64_t k = 0; k < n; ++k)
            order[k] = k;
        // All buildings are welded at once, so that touching walls end up with the same corner
        // numbers and can be matched below.
        weld(all.data(), order, tolerance, kept, into);
        for (uint64_t k = 0; k < kept.size(); ++k) {
            number[kept[k]] = k;
            const double* p = all.data() + 3 * kept[k];
            outCoords->insert(outCoords->end(), {p[0], p[1], p[2]});
        }
        // Walls two buildings share appear twice over the same corners:
        // they are inside the block, not on its facade.
        std::vector<std::array<uint64_t, 3>> welded;
        std::map<std::array<uint64_t, 3>, int> count;
        for (size_t t = 0; t < keys.size(); ++t) {
            std::array<uint64_t, 3> w = {number[into[tris[3 * t]]], number[into[tris[3 * t + 1]]],
                                         number[into[tris[3 * t + 2]]]};
            // The unsorted corners are stored first, to keep the winding for output. Sorting then
            // gives one key for either winding: 4, 9, 2 and 2, 9, 4 both count under 2, 4, 9.
            welded.push_back(w);
            std::sort(w.begin(), w.end());
            ++count[w];
        }
        // A second pass is needed because a count is final only once all triangles are in;
        // deciding earlier would keep the first copy of a shared wall.
        for (size_t t = 0; t < welded.size(); ++t) {
            std::array<uint64_t, 3> w = welded[t];
            if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2])
                continue;
            std::array<uint64_t, 3> sorted = w;
            std::sort(sorted.begin(), sorted.end());
            // All copies go, not just the extras. The building keys are not compared, so a
            // triangle repeated within one building goes too.
            if (count[sorted] > 1)
                continue;
            outIdx->insert(outIdx->end(), w.begin(), w.end());
            ids->push_back(keys[t]);
        }
        // An empty facade still returns true; only status tells the caller that nothing was left.
        if (status)
            *status = outIdx->empty() ? std::pair<bool, std::string>(false, "立面为空")
                                      : std::pair<bool, std::string>(true, "成功");
        return true;
    } catch (...) {
        if (outCoords)
            outCoords->clear();
        if (outIdx)
            outIdx->clear();
        if (ids)
            ids->clear();
        return fail("建筑立面构建失败");
    }
}

// Entries the kernel resolves but never calls.
bool Divide_CGAL_Surface() { return false; }
bool Tools_CGAL_RepairNormals() { return false; }
}
