// Point de-duplication and the oriented bounding box of smallest volume.
#include "Quorrin.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/optimal_bounding_box.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash {
    std::size_t operator()(const CellKey& k) const
    {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

bool allFinite(const std::vector<double>& v)
{
    for (double d : v)
        if (!std::isfinite(d))
            return false;
    return true;
}

} // namespace

extern "C" {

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
        if (!(tolerance >= 0.0) || !std::isfinite(tolerance))
            return fail("bad tolerance");
        const uint64_t n = points->size() / 3;
        for (uint64_t i : *indices)
            if (i >= n)
                return fail("index outside the points");
        kept->clear();
        if (!indices->empty()) {
            // Points relative to the first one, binned in cells of the
            // tolerance: a point's neighbours within it lie in the 27 cells
            // around its own.
            const double* p = points->data();
            const uint64_t first = (*indices)[0];
            const double ox = p[3 * first], oy = p[3 * first + 1], oz = p[3 * first + 2];
            const double cell = tolerance > 0.0 ? tolerance : 1.0;
            std::unordered_map<CellKey, std::vector<uint64_t>, CellHash> grid;
            grid.reserve(indices->size());
            auto keyOf = [&](uint64_t i) {
                return CellKey{static_cast<int64_t>(std::floor((p[3 * i] - ox) / cell)),
                               static_cast<int64_t>(std::floor((p[3 * i + 1] - oy) / cell)),
                               static_cast<int64_t>(std::floor((p[3 * i + 2] - oz) / cell))};
            };
            for (uint64_t i : *indices) {
                const CellKey k = keyOf(i);
                bool duplicate = false;
                for (int dx = -1; dx <= 1 && !duplicate; ++dx)
                    for (int dy = -1; dy <= 1 && !duplicate; ++dy)
                        for (int dz = -1; dz <= 1 && !duplicate; ++dz) {
                            auto it = grid.find(CellKey{k.x + dx, k.y + dy, k.z + dz});
                            if (it == grid.end())
                                continue;
                            for (uint64_t j : it->second) {
                                const double ex = p[3 * i] - p[3 * j],
                                             ey = p[3 * i + 1] - p[3 * j + 1],
                                             ez = p[3 * i + 2] - p[3 * j + 2];
                                const double d = std::sqrt(ex * ex + ey * ey + ez * ez);
                                if (tolerance > 0.0 ? d < tolerance : d == 0.0) {
                                    duplicate = true;
                                    break;
                                }
                            }
                        }
                if (!duplicate) {
                    kept->push_back(i);
                    grid[k].push_back(i);
                }
            }
        }
        if (status)
            *status = {true, std::string()};
        return true;
    } catch (...) {
        return fail("de-duplication failed");
    }
}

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
}
