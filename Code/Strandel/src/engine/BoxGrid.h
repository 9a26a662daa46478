// A uniform grid over a fixed list of axis-aligned boxes, for finding the
// boxes that meet a query box when the boxes are small against the space
// they fill (the triangles of a fine mesh). Cells are about as wide as the
// boxes; each lists the boxes that reach it. The grid keeps no boxes of its
// own: it asks `boxOf(i)` for box i, which must not change while the grid
// is used.
#pragma once

#include "BoxOctree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace QmdTriMesh {

template <class BoxOf> class BoxGrid {
public:
    BoxGrid(size_t count, BoxOf boxOf) : m_count(count), m_boxOf(std::move(boxOf))
    {
        double lo[3], hi[3], sum = 0.0;
        size_t finite = 0;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::numeric_limits<double>::max();
            hi[k] = std::numeric_limits<double>::lowest();
        }
        for (size_t i = 0; i < m_count; ++i) {
            const OctBox b = m_boxOf(i);
            if (!b.isFinite())
                continue;
            ++finite;
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], b.lo[k]);
                hi[k] = std::max(hi[k], b.hi[k]);
            }
            sum += std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
        }
        if (finite == 0)
            return;
        const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        m_cell = std::max({sum / static_cast<double>(finite), span / kMaxCells, 1e-9});
        for (int k = 0; k < 3; ++k)
            m_origin[k] = lo[k];
        // Every box lies in cells 0 .. m_size - 1 along each axis.
        for (int k = 0; k < 3; ++k)
            m_size[k] = static_cast<uint64_t>(cellOf(hi[k], k)) + 1;
        // Each box's entries (its cells in x, y, z order) go to a place
        // worked out from the counts of the boxes before it: the boxes fill
        // their places on a team, and the entries come in box order as if
        // appended one box after another.
        constexpr uint32_t kOutside = UINT32_MAX;
        std::vector<uint32_t> spans(m_count);
        const std::ptrdiff_t boxes = static_cast<std::ptrdiff_t>(m_count);
        const bool team = boxes >= kTeamBoxes;
#pragma omp parallel for schedule(static) if (team)
        for (std::ptrdiff_t si = 0; si < boxes; ++si) {
            const size_t i = static_cast<size_t>(si);
            const OctBox b = m_boxOf(i);
            if (!b.isFinite()) {
                spans[i] = 0;
                continue;
            }
            int64_t c0[3], c1[3];
            cellRange(b, c0, c1);
            const int64_t cells = spread(c0, c1);
            spans[i] = cells > kMaxSpread ? kOutside : static_cast<uint32_t>(cells);
        }
        std::vector<size_t> start(m_count + 1);
        size_t entries = 0;
        for (size_t i = 0; i < m_count; ++i) {
            start[i] = entries;
            if (spans[i] == kOutside)
                m_big.push_back(static_cast<uint32_t>(i));
            else
                entries += spans[i];
        }
        start[m_count] = entries;
        std::vector<uint32_t>().swap(spans);
        m_cells.resize(entries);
#pragma omp parallel for schedule(static) if (team)
        for (std::ptrdiff_t si = 0; si < boxes; ++si) {
            const size_t i = static_cast<size_t>(si);
            if (start[i + 1] == start[i])
                continue;
            const OctBox b = m_boxOf(i);
            int64_t c0[3], c1[3];
            cellRange(b, c0, c1);
            size_t at = start[i];
            for (int64_t x = c0[0]; x <= c1[0]; ++x)
                for (int64_t y = c0[1]; y <= c1[1]; ++y)
                    for (int64_t z = c0[2]; z <= c1[2]; ++z)
                        m_cells[at++] = {key(x, y, z), static_cast<uint32_t>(i)};
        }
        sortCells(m_cells, m_size[0] * m_size[1] * m_size[2]);
        indexColumns();
        m_ready = true;
    }

    // The indices of the boxes that meet the box (touching counts),
    // ascending. False, with out empty, when the grid cannot answer (no
    // finite box, or a query box spanning too many cells): the caller
    // then asks its own index.
    bool query(const OctBox& box, std::vector<uint32_t>& out) const
    {
        out.clear();
        int64_t c0[3], c1[3];
        if (!answerable(box, c0, c1))
            return false;
        forEachListed(c0, c1, [&out](uint32_t i) { out.push_back(i); });
        out.insert(out.end(), m_big.begin(), m_big.end());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](uint32_t i) { return !m_boxOf(i).overlaps(box); }),
                  out.end());
        return true;
    }

    // As query() for the boxes numbered `first` and up, in no particular
    // order: a box met in several cells is told by `seen`, one mark per box
    // that the caller keeps from one query to the next (all zero before the
    // first), with `stamp` counting the queries.
    bool queryFrom(const OctBox& box, uint32_t first, std::vector<uint32_t>& out,
                   std::vector<uint32_t>& seen, uint32_t& stamp) const
    {
        out.clear();
        int64_t c0[3], c1[3];
        if (!answerable(box, c0, c1))
            return false;
        if (seen.size() < m_count)
            seen.assign(m_count, 0);
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0);
            stamp = 1;
        }
        auto take = [&](uint32_t i) {
            if (i >= first && seen[i] != stamp) {
                seen[i] = stamp;
                if (m_boxOf(i).overlaps(box))
                    out.push_back(i);
            }
        };
        forEachListed(c0, c1, take);
        for (uint32_t i : m_big)
            take(i);
        return true;
    }

private:
    static constexpr double kMaxCells = 1 << 20;
    static constexpr int64_t kMaxSpread = 64;
    // Boxes (or entries) from which the grid is built on a team of threads,
    // and the blocks its sort shares out among them.
    static constexpr std::ptrdiff_t kTeamBoxes = 32768;
    static constexpr size_t kSortBlocks = 8;

    // Puts the entries in (key, box) order, the keys below `keys`. The
    // boxes come in rising order and no box lists a cell twice, so a stable
    // sort by key alone gives that order: a radix sort.
    static void sortCells(std::vector<std::pair<uint64_t, uint32_t>>& cells, uint64_t keys)
    {
        const size_t n = cells.size();
        if (n < 4096) {
            std::sort(cells.begin(), cells.end());
            return;
        }
        const uint64_t top = keys - 1;
        std::vector<std::pair<uint64_t, uint32_t>> other(n);
        // The entries fall into blocks of a fixed number, each counted and
        // moved on a thread of the team: block b's entries of one digit go
        // after those of the same digit in blocks before b, so each pass
        // stays stable and the order is the one-thread order.
        constexpr size_t kDigits = size_t(1) << 16;
        const size_t blocks = std::min<size_t>(kSortBlocks, n / 4096);
        const auto blockStart = [n, blocks](size_t b) { return n / blocks * b; };
        std::vector<std::vector<uint32_t>> count(blocks, std::vector<uint32_t>(kDigits));
        const std::ptrdiff_t parts = static_cast<std::ptrdiff_t>(blocks);
        for (int shift = 0; shift < 64 && (top >> shift) != 0; shift += 16) {
#pragma omp parallel for schedule(static, 1) if (n >= static_cast <size_t>(kTeamBoxes))
            for (std::ptrdiff_t sb = 0; sb < parts; ++sb) {
                const size_t b = static_cast<size_t>(sb);
                std::vector<uint32_t>& mine = count[b];
                std::fill(mine.begin(), mine.end(), 0);
                const size_t to = b + 1 == blocks ? n : blockStart(b + 1);
                for (size_t k = blockStart(b); k < to; ++k)
                    ++mine[(cells[k].first >> shift) & 0xffff];
            }
            uint32_t sum = 0;
            for (size_t d = 0; d < kDigits; ++d)
                for (size_t b = 0; b < blocks; ++b) {
                    const uint32_t here = count[b][d];
                    count[b][d] = sum;
                    sum += here;
                }
#pragma omp parallel for schedule(static, 1) if (n >= static_cast <size_t>(kTeamBoxes))
            for (std::ptrdiff_t sb = 0; sb < parts; ++sb) {
                const size_t b = static_cast<size_t>(sb);
                std::vector<uint32_t>& mine = count[b];
                const size_t to = b + 1 == blocks ? n : blockStart(b + 1);
                for (size_t k = blockStart(b); k < to; ++k)
                    other[mine[(cells[k].first >> shift) & 0xffff]++] = cells[k];
            }
            cells.swap(other);
        }
    }
    // Where each column (x, y) of cells begins among the sorted entries,
    // when the columns are not many more than the entries (a surface fills
    // few of a grid's cells, but most of its columns hold some): a query
    // then looks its columns up instead of searching all the entries.
    void indexColumns()
    {
        const uint64_t columns = m_size[0] * m_size[1];
        const size_t n = m_cells.size();
        if (n >= UINT32_MAX || columns > 2 * static_cast<uint64_t>(n) + 4096)
            return;
        m_columnStart.resize(static_cast<size_t>(columns) + 1);
        size_t at = 0;
        for (uint64_t c = 0; c <= columns; ++c) {
            const uint64_t first = c * m_size[2];
            while (at < n && m_cells[at].first < first)
                ++at;
            m_columnStart[static_cast<size_t>(c)] = static_cast<uint32_t>(at);
        }
    }
    // The cells c0 .. c1 the box spans; false when the grid cannot answer
    // for it.
    bool answerable(const OctBox& box, int64_t c0[3], int64_t c1[3]) const
    {
        if (!m_ready || !box.isFinite())
            return false;
        cellRange(box, c0, c1);
        return spread(c0, c1) <= kMaxSpread;
    }
    // Every entry of the cells c0 .. c1 (a box listed in several of them
    // comes once for each). The cells of one column (x, y) lie next to each
    // other in key order, z rising: one search finds the column's first.
    template <class F> void forEachListed(const int64_t c0[3], const int64_t c1[3], F&& f) const
    {
        // Only the cells within the grid hold entries.
        int64_t lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::max<int64_t>(c0[k], 0);
            hi[k] = std::min<int64_t>(c1[k], static_cast<int64_t>(m_size[k]) - 1);
            if (lo[k] > hi[k])
                return;
        }
        if (!m_columnStart.empty()) {
            for (int64_t x = lo[0]; x <= hi[0]; ++x)
                for (int64_t y = lo[1]; y <= hi[1]; ++y) {
                    const size_t c = static_cast<size_t>(x) * m_size[1] + static_cast<size_t>(y);
                    auto from = m_cells.begin() + m_columnStart[c];
                    const auto end = m_cells.begin() + m_columnStart[c + 1];
                    if (lo[2] > 0)
                        from = std::lower_bound(from, end,
                                                std::make_pair(key(x, y, lo[2]), uint32_t(0)));
                    const uint64_t last = key(x, y, hi[2]);
                    for (auto it = from; it != end && it->first <= last; ++it)
                        f(it->second);
                }
            return;
        }
        auto from = m_cells.begin();
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y) {
                const uint64_t last = key(x, y, hi[2]);
                from = std::lower_bound(from, m_cells.end(),
                                        std::make_pair(key(x, y, lo[2]), uint32_t(0)));
                for (auto it = from; it != m_cells.end() && it->first <= last; ++it)
                    f(it->second);
            }
    }
    static int64_t spread(const int64_t c0[3], const int64_t c1[3])
    {
        return (c1[0] - c0[0] + 1) * (c1[1] - c0[1] + 1) * (c1[2] - c0[2] + 1);
    }
    void cellRange(const OctBox& b, int64_t c0[3], int64_t c1[3]) const
    {
        for (int k = 0; k < 3; ++k) {
            c0[k] = cellOf(b.lo[k], k);
            c1[k] = cellOf(b.hi[k], k);
        }
    }
    // Clamped one cell beyond the grid on either side: those cells hold
    // nothing, and far boxes keep a small span of keys.
    int64_t cellOf(double v, int k) const
    {
        double c = std::floor((v - m_origin[k]) / m_cell);
        if (!(c >= -1.0))
            c = -1.0;
        return static_cast<int64_t>(std::min(c, kMaxCells + 1));
    }
    // The place of cell (x, y, z) of the grid in x, y, z order.
    uint64_t key(int64_t x, int64_t y, int64_t z) const
    {
        return (static_cast<uint64_t>(x) * m_size[1] + static_cast<uint64_t>(y)) * m_size[2] +
               static_cast<uint64_t>(z);
    }

    size_t m_count;
    BoxOf m_boxOf;
    bool m_ready = false;
    double m_origin[3] = {0.0, 0.0, 0.0};
    double m_cell = 1.0;
    uint64_t m_size[3] = {0, 0, 0};
    std::vector<std::pair<uint64_t, uint32_t>> m_cells;
    std::vector<uint32_t> m_big;
    // Empty, or one start per column and the end (see indexColumns).
    std::vector<uint32_t> m_columnStart;
};

} // namespace QmdTriMesh
