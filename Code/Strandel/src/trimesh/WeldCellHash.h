// How the point welds file cells of their grids.
#pragma once

#include <array>
#include <cstdint>

namespace Vask {

// A cell of whole-number coordinates: a sum of the three numbers, each
// times its own odd constant, then mixed so that both the low bits (table
// slots) and the high bits (parts of a table) depend on every coordinate.
// Cheap enough to be worked out for eight neighbours of every point.
inline uint64_t weldCellHash(int64_t x, int64_t y, int64_t z)
{
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull +
                 static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full +
                 static_cast<uint64_t>(z) * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// Whether two cells are one (compared number by number, which is cheaper
// than comparing their bytes).
inline bool sameWeldCell(const std::array<int64_t, 3>& a, const std::array<int64_t, 3>& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace Vask
