#include "CGeoTriangleTopology.h"

#include "CGeoTriangle3d.h"
#include "TopologyMerge.h"
#include "WeldCellHash.h"
#include "GeoParallel.h"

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

// Exact duplicates among `points`: each point's number among the distinct
// points (equal bits, the two zeros as one) into `distinctOf`, and the first
// original of each distinct point into `distinct`.
template <class Points>
void numberDistinct(const Points& points, std::vector<int32_t>& distinctOf,
                    std::vector<int32_t>& distinct)
{
    const size_t n = points.size();
    const int64_t sn = static_cast<int64_t>(n);
    // Exact duplicates: each distinct point once, by its bits. The points are
    // dealt into parts by the top bits of their hash; a part's table is small
    // enough to stay in cache, and the parts are independent. Within a part
    // the points go in input order, so a distinct point's first original is
    // its earliest copy; the distinct numbering itself plays no part in the
    // result.
    std::vector<uint64_t> hashes(n);
#pragma omp parallel for schedule(static) if (parallel::worth(sn))
    for (int64_t i = 0; i < sn; ++i) {
        const CGeoPoint3d& p = points[static_cast<size_t>(i)];
        hashes[static_cast<size_t>(i)] = hashWords(coordBits(p.x), coordBits(p.y), coordBits(p.z));
    }
    constexpr int kPartBits = 5;
    constexpr int kParts = 1 << kPartBits;
    auto partOf = [&](size_t i) { return static_cast<int>(hashes[i] >> (64 - kPartBits)); };
    std::vector<int32_t> byPart(n);
    std::array<size_t, kParts + 1> partStart{};
    {
        for (size_t i = 0; i < n; ++i)
            ++partStart[static_cast<size_t>(partOf(i)) + 1];
        for (int k = 0; k < kParts; ++k)
            partStart[k + 1] += partStart[k];
        std::array<size_t, kParts> fill{};
        std::copy(partStart.begin(), partStart.end() - 1, fill.begin());
        for (size_t i = 0; i < n; ++i)
            byPart[fill[static_cast<size_t>(partOf(i))]++] = static_cast<int32_t>(i);
    }
    distinctOf.assign(n, 0); // first the number within the part
    std::array<std::vector<int32_t>, kParts> partDistinct;
#pragma omp parallel for schedule(dynamic, 1) if (parallel::worth(sn))
    for (int k = 0; k < kParts; ++k) {
        const size_t from = partStart[static_cast<size_t>(k)];
        const size_t to = partStart[static_cast<size_t>(k) + 1];
        std::vector<int32_t>& own = partDistinct[static_cast<size_t>(k)];
        SlotTable table(to - from);
        for (size_t at = from; at < to; ++at) {
            const size_t i = static_cast<size_t>(byPart[at]);
            const CGeoPoint3d& p = points[i];
            int32_t& slot = table.find(hashes[i], [&](int32_t d) {
                const CGeoPoint3d& q = points[static_cast<size_t>(own[static_cast<size_t>(d)])];
                return q.x == p.x && q.y == p.y && q.z == p.z;
            });
            if (slot < 0) {
                slot = static_cast<int32_t>(own.size());
                own.push_back(static_cast<int32_t>(i));
            }
            distinctOf[i] = slot;
        }
    }
    distinct.clear(); // first original of each distinct point
    std::array<int32_t, kParts> partOffset{};
    for (int k = 0; k < kParts; ++k) {
        partOffset[static_cast<size_t>(k)] = static_cast<int32_t>(distinct.size());
        distinct.insert(distinct.end(), partDistinct[static_cast<size_t>(k)].begin(),
                        partDistinct[static_cast<size_t>(k)].end());
        std::vector<int32_t>().swap(partDistinct[static_cast<size_t>(k)]);
    }
#pragma omp parallel for schedule(static) if (parallel::worth(sn))
    for (int64_t i = 0; i < sn; ++i)
        distinctOf[static_cast<size_t>(i)] +=
            partOffset[static_cast<size_t>(partOf(static_cast<size_t>(i)))];
}

// numberDistinct's outputs from an exact numbering already made: `first`
// gives, per point, the first point with equal coordinates (the two zeros
// as one). Every point must name an earlier or the same point that names
// itself and holds the same coordinates; false when one does not (then the
// outputs mean nothing). The distinct points are numbered otherwise than
// numberDistinct numbers them, which plays no part in the merge.
template <class Points>
bool numberFromFirst(const Points& points, const std::vector<uint32_t>& first,
                     std::vector<int32_t>& distinctOf, std::vector<int32_t>& distinct)
{
    const size_t n = points.size();
    if (first.size() != n || n > static_cast<size_t>(INT32_MAX))
        return false;
    distinctOf.assign(n, -1);
    distinct.clear();
    for (size_t i = 0; i < n; ++i) {
        const size_t f = first[i];
        if (f == i) {
            distinctOf[i] = static_cast<int32_t>(distinct.size());
            distinct.push_back(static_cast<int32_t>(i));
            continue;
        }
        if (f > i || first[f] != f)
            return false;
        const CGeoPoint3d& p = points[i];
        const CGeoPoint3d& q = points[f];
        if (!(p.x == q.x && p.y == q.y && p.z == q.z))
            return false;
        distinctOf[i] = distinctOf[f];
    }
    return true;
}

// The cell of `p` on the merge grid of side `side`, and along each axis
// whether a neighbour below (lo -1) or above (hi 1) may hold a point within
// a quarter cell of p. False when p lies outside the grid.
bool mergeWindow(const CGeoPoint3d& p, double side, std::array<int64_t, 3>& cell, int lo[3],
                 int hi[3])
{
    if (!gridCell(p, side, cell))
        return false;
    // Cells are four tolerances wide: a neighbour on one side can hold a
    // point within tolerance only when p lies in the quarter of its cell
    // next to that side.
    for (unsigned k = 0; k < 3; ++k) {
        const double frac = p[k] / side - static_cast<double>(cell[k]);
        lo[k] = frac < 0.26 ? -1 : 0;
        hi[k] = frac > 0.74 ? 1 : 0;
    }
    return true;
}

uint64_t cellHash(const std::array<int64_t, 3>& c) { return weldCellHash(c[0], c[1], c[2]); }

// The merge of CGeoTriangleTopology::DuplicateRemoval over `points` and
// `nt` triangles, corner(li, t) giving triangle li's point numbers (false
// for a list that makes no triangle; numbers are checked here). Writes the
// used merged points in exact lexicographic order, the surviving triangles
// on them in list order and, when asked, the list each came from and the
// output point of each input point (-1 unused). `first`, when given, is an
// exact numbering of the points already made (see numberFromFirst).
template <class Points, class Corner>
void mergeTriangles(const Points& points, double pointTol, size_t nt, Corner corner,
                    std::vector<CGeoPoint3d>& outPoints, std::vector<std::array<int32_t, 3>>& tris,
                    std::vector<size_t>* originOut, std::vector<int32_t>* pointTo,
                    const std::vector<uint32_t>* first = nullptr)
{
    const size_t n = points.size();
    std::vector<int32_t> distinctOf, distinct;
    if (!first || !numberFromFirst(points, *first, distinctOf, distinct))
        numberDistinct(points, distinctOf, distinct);

    // Tolerance merging in exact lexicographic order (distinct points never
    // tie but NaN coordinates, which fall back on their first original): a
    // point joins the first kept point within tolerance found in its own and
    // the neighbouring grid cells (cells in x, y, z order, points in the order
    // kept).
    const size_t nd = distinct.size();
    struct Sorted {
        CGeoPoint3d p;
        int32_t first; // first original
        int32_t d;
    };
    std::vector<Sorted> sorted(nd);
    for (size_t d = 0; d < nd; ++d)
        sorted[d] =
            Sorted{points[static_cast<size_t>(distinct[d])], distinct[d], static_cast<int32_t>(d)};
    {
        auto less = [](const Sorted& a, const Sorted& b) {
            if (CGeoPoint3d::lexicographicLess(a.p, b.p))
                return true;
            if (CGeoPoint3d::lexicographicLess(b.p, a.p))
                return false;
            return a.first < b.first;
        };
        // Two halves sorted side by side, then merged: the order is total,
        // so the result is the same however it is reached.
        const auto mid = sorted.begin() + static_cast<std::ptrdiff_t>(nd / 2);
        if (parallel::worth(static_cast<std::ptrdiff_t>(nd))) {
#pragma omp parallel for schedule(static, 1)
            for (int half = 0; half < 2; ++half) {
                if (half == 0)
                    std::sort(sorted.begin(), mid, less);
                else
                    std::sort(mid, sorted.end(), less);
            }
            std::inplace_merge(sorted.begin(), mid, sorted.end(), less);
        } else {
            std::sort(sorted.begin(), sorted.end(), less);
        }
    }
    std::vector<int32_t> keptOf(nd, -1); // distinct point -> kept point
    std::vector<CGeoPoint3d> kept;
    kept.reserve(nd);
    const bool useGrid = pointTol > 0.0 && std::isfinite(pointTol);
    std::vector<std::array<int64_t, 3>> cellKeys; // per grid cell
    std::vector<int32_t> cellHead, cellTail;      // kept points per cell
    std::vector<int32_t> nextInCell;              // per kept point
    SlotTable cells(useGrid ? nd : 0);
    // Cells holding a kept point, by hash bit: a clear bit spares the look-up
    // of a cell that was never filled.
    const size_t filledBits = std::max<size_t>(64, tableSize(8 * nd));
    std::vector<uint64_t> filled(useGrid ? filledBits / 64 : 0, 0);
    const uint64_t filledMask = filledBits - 1;
    auto cellSlot = [&](const std::array<int64_t, 3>& c, uint64_t h) -> int32_t& {
        return cells.find(
            h, [&](int32_t k) { return sameWeldCell(cellKeys[static_cast<size_t>(k)], c); });
    };
    const double tol2 = pointTol * pointTol;
    const double side = 4.0 * pointTol;
    for (const Sorted& s : sorted) {
        const CGeoPoint3d& p = s.p;
        int32_t found = -1;
        std::array<int64_t, 3> cell{};
        int lo[3], hi[3];
        const bool inGrid = useGrid && mergeWindow(p, side, cell, lo, hi);
        if (inGrid) {
            for (int dx = lo[0]; dx <= hi[0] && found < 0; ++dx)
                for (int dy = lo[1]; dy <= hi[1] && found < 0; ++dy)
                    for (int dz = lo[2]; dz <= hi[2] && found < 0; ++dz) {
                        const std::array<int64_t, 3> near{cell[0] + dx, cell[1] + dy, cell[2] + dz};
                        const uint64_t h = cellHash(near);
                        const uint64_t bit = h & filledMask;
                        if (!((filled[bit >> 6] >> (bit & 63)) & 1u))
                            continue;
                        const int32_t c = cellSlot(near, h);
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
                const uint64_t h = cellHash(cell);
                const uint64_t bit = h & filledMask;
                filled[bit >> 6] |= uint64_t(1) << (bit & 63);
                int32_t& c = cellSlot(cell, h);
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
        keptOf[static_cast<size_t>(s.d)] = found;
    }
    std::vector<Sorted>().swap(sorted);

    // Triangles: drop those with a corner outside the points, a collapsed
    // corner or a repeat of an earlier triangle (same corners, same turn).
    // Corners and keys are worked out side by side; then a key whose hash bit
    // no other triangle shares is new for certain, and only the others go
    // through the table, in list order, so the first of equal triangles stays.
    const int64_t snt = static_cast<int64_t>(nt);
    std::vector<std::array<int32_t, 3>> corners(nt);
    std::vector<uint64_t> keyHash(nt);
    std::vector<uint8_t> valid(nt, 0);
#pragma omp parallel for schedule(static) if (parallel::worth(snt))
    for (int64_t sli = 0; sli < snt; ++sli) {
        const size_t li = static_cast<size_t>(sli);
        std::array<int64_t, 3> list{};
        if (!corner(li, list))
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
        corners[li] = t;
        keyHash[li] = hashWords(static_cast<uint64_t>(key[0]), static_cast<uint64_t>(key[1]),
                                static_cast<uint64_t>(key[2]));
        valid[li] = 1;
    }
    tris.clear();
    tris.reserve(nt);
    std::vector<size_t> origin; // index list each kept triangle came from
    origin.reserve(nt);
    {
        const size_t bits = std::max<size_t>(64, tableSize(8 * nt));
        const uint64_t mask = bits - 1;
        std::vector<uint64_t> once(bits / 64, 0), twice(bits / 64, 0);
        for (size_t li = 0; li < nt; ++li) {
            if (!valid[li])
                continue;
            const uint64_t b = keyHash[li] & mask;
            const uint64_t m = uint64_t(1) << (b & 63);
            if (once[b >> 6] & m)
                twice[b >> 6] |= m;
            else
                once[b >> 6] |= m;
        }
        std::vector<uint64_t>().swap(once);
        auto keyOf = [&](size_t li) {
            std::array<int32_t, 3> key = corners[li];
            std::rotate(key.begin(), std::min_element(key.begin(), key.end()), key.end());
            return key;
        };
        SlotTable seen(64);
        size_t seenCount = 0;
        std::vector<size_t> seenList; // list position of each table entry
        for (size_t li = 0; li < nt; ++li) {
            if (!valid[li])
                continue;
            const uint64_t b = keyHash[li] & mask;
            if ((twice[b >> 6] >> (b & 63)) & 1u) {
                const std::array<int32_t, 3> key = keyOf(li);
                int32_t& slot = seen.find(keyHash[li], [&](int32_t s) {
                    return keyOf(seenList[static_cast<size_t>(s)]) == key;
                });
                if (slot >= 0)
                    continue;
                slot = static_cast<int32_t>(seenList.size());
                seenList.push_back(li);
                if (2 * ++seenCount > seen.slots.size()) {
                    // Grown: the entries are placed anew by their hashes.
                    SlotTable bigger(2 * seen.slots.size());
                    for (size_t e = 0; e < seenList.size(); ++e)
                        bigger.find(keyHash[seenList[e]], [](int32_t) { return false; }) =
                            static_cast<int32_t>(e);
                    seen = std::move(bigger);
                }
            }
            tris.push_back(corners[li]);
            origin.push_back(li);
        }
    }
    // Keep only used points, in their sorted order.
    std::vector<int32_t> used(kept.size(), -1);
    for (const std::array<int32_t, 3>& t : tris)
        for (int32_t k : t)
            used[static_cast<size_t>(k)] = 0;
    outPoints.clear();
    outPoints.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        if (used[k] == 0) {
            used[k] = static_cast<int32_t>(outPoints.size());
            outPoints.push_back(kept[k]);
        }
    }
    for (std::array<int32_t, 3>& t : tris)
        for (int32_t& k : t)
            k = used[static_cast<size_t>(k)];
    if (pointTo) {
        pointTo->resize(n);
        for (size_t j = 0; j < n; ++j)
            (*pointTo)[j] = used[static_cast<size_t>(keptOf[static_cast<size_t>(distinctOf[j])])];
    }
    if (originOut)
        originOut->swap(origin);
}

// Whether two distinct points lie within `pointTol` of each other where
// the tolerance merge of mergeTriangles looks for kept points: in the cells
// of a point's merge window. When none do, that merge keeps every distinct
// point, whatever the order it takes them in.
template <class Points>
bool anyWithinMergeTolerance(const Points& points, const std::vector<int32_t>& distinct,
                             double pointTol)
{
    if (!(pointTol > 0.0 && std::isfinite(pointTol)))
        return false;
    const size_t nd = distinct.size();
    const int64_t snd = static_cast<int64_t>(nd);
    const double tol2 = pointTol * pointTol;
    const double side = 4.0 * pointTol;
    // Each point's cell, its hash and its window (bit k: look below along
    // axis k, bit 3 + k: above; bit 6: on the grid).
    std::vector<std::array<int64_t, 3>> cellOf(nd);
    std::vector<uint64_t> hashOf(nd);
    std::vector<uint8_t> window(nd, 0);
#pragma omp parallel for schedule(static) if (parallel::worth(snd))
    for (int64_t sd = 0; sd < snd; ++sd) {
        const size_t d = static_cast<size_t>(sd);
        int lo[3], hi[3];
        if (!mergeWindow(points[static_cast<size_t>(distinct[d])], side, cellOf[d], lo, hi))
            continue;
        uint8_t w = 64;
        for (unsigned k = 0; k < 3; ++k)
            w = static_cast<uint8_t>(w | (lo[k] ? 1u << k : 0u) | (hi[k] ? 8u << k : 0u));
        window[d] = w;
        hashOf[d] = cellHash(cellOf[d]);
    }
    // The points are dealt into parts by the top bits of their cell's hash,
    // and each part files its cells in a table of its own, small enough to
    // stay in cache; a cell's points form a chain. A bit per hash tells the
    // cells that hold a point, each part's bits in words of their own.
    constexpr int kPartBits = 5;
    constexpr int kParts = 1 << kPartBits;
    std::vector<int32_t> byPart;
    byPart.reserve(nd);
    std::array<size_t, kParts + 1> partStart{};
    {
        for (size_t d = 0; d < nd; ++d)
            if (window[d])
                ++partStart[static_cast<size_t>(hashOf[d] >> (64 - kPartBits)) + 1];
        for (int k = 0; k < kParts; ++k)
            partStart[k + 1] += partStart[k];
        byPart.resize(partStart[kParts]);
        std::array<size_t, kParts> fill{};
        std::copy(partStart.begin(), partStart.end() - 1, fill.begin());
        for (size_t d = 0; d < nd; ++d)
            if (window[d])
                byPart[fill[static_cast<size_t>(hashOf[d] >> (64 - kPartBits))]++] =
                    static_cast<int32_t>(d);
    }
    int filledShift = 64;
    for (size_t bits = 1; bits < std::max<size_t>(64 * kParts, 8 * nd); bits <<= 1)
        --filledShift;
    std::vector<uint64_t> filled((size_t(1) << (64 - filledShift)) / 64, 0);
    auto filledBit = [&](uint64_t h) { return h >> filledShift; };
    std::vector<int32_t> nextInCell(nd, -1);
    std::vector<SlotTable> tables(kParts, SlotTable(0));
    const bool teams = parallel::worth(snd, parallel::kSearchItems);
#pragma omp parallel for schedule(dynamic, 1) if (teams)
    for (int k = 0; k < kParts; ++k) {
        const size_t from = partStart[static_cast<size_t>(k)];
        const size_t to = partStart[static_cast<size_t>(k) + 1];
        SlotTable& table = tables[static_cast<size_t>(k)];
        table = SlotTable(to - from);
        for (size_t at = from; at < to; ++at) {
            const size_t d = static_cast<size_t>(byPart[at]);
            const uint64_t bit = filledBit(hashOf[d]);
            filled[bit >> 6] |= uint64_t(1) << (bit & 63);
            int32_t& head = table.find(hashOf[d], [&](int32_t e) {
                return sameWeldCell(cellOf[static_cast<size_t>(e)], cellOf[d]);
            });
            nextInCell[d] = head;
            head = static_cast<int32_t>(d);
        }
    }
    bool near = false;
#pragma omp parallel for schedule(static) reduction(|| : near) if (teams)
    for (int64_t sd = 0; sd < snd; ++sd) {
        const size_t d = static_cast<size_t>(sd);
        const uint8_t w = window[d];
        if (!w || near)
            continue;
        const CGeoPoint3d& p = points[static_cast<size_t>(distinct[d])];
        const std::array<int64_t, 3>& cell = cellOf[d];
        for (int dx = (w & 1) ? -1 : 0; dx <= ((w & 8) ? 1 : 0) && !near; ++dx)
            for (int dy = (w & 2) ? -1 : 0; dy <= ((w & 16) ? 1 : 0) && !near; ++dy)
                for (int dz = (w & 4) ? -1 : 0; dz <= ((w & 32) ? 1 : 0) && !near; ++dz) {
                    const std::array<int64_t, 3> at{cell[0] + dx, cell[1] + dy, cell[2] + dz};
                    const uint64_t h = dx == 0 && dy == 0 && dz == 0 ? hashOf[d] : cellHash(at);
                    const uint64_t bit = filledBit(h);
                    if (!((filled[bit >> 6] >> (bit & 63)) & 1u))
                        continue;
                    SlotTable& table = tables[static_cast<size_t>(h >> (64 - kPartBits))];
                    const int32_t head = table.find(h, [&](int32_t e) {
                        return sameWeldCell(cellOf[static_cast<size_t>(e)], at);
                    });
                    for (int32_t e = head; e >= 0 && !near; e = nextInCell[static_cast<size_t>(e)])
                        near = static_cast<size_t>(e) != d &&
                               p.distanceToSqrd(
                                   points[static_cast<size_t>(distinct[static_cast<size_t>(e)])]) <
                                   tol2;
                }
    }
    return near;
}

// Three unshared points per face, as the topology of the faces holds them,
// read where the faces keep them.
struct Corners {
    const std::vector<CGeoTriangleFace>& faces;
    size_t size() const { return 3 * faces.size(); }
    const CGeoPoint3d& operator[](size_t i) const
    {
        return faces[i / 3][static_cast<unsigned>(i % 3)];
    }
};

} // namespace

bool exactFaceTriples(const std::vector<CGeoTriangleFace>& faces, double pointTol,
                      std::vector<std::array<int32_t, 3>>& tris, size_t& points)
{
    tris.clear();
    points = 0;
    if (faces.size() > static_cast<size_t>(INT32_MAX) / 3)
        return false;
    const Corners corners{faces};
    std::vector<int32_t> distinctOf, distinct;
    numberDistinct(corners, distinctOf, distinct);
    if (anyWithinMergeTolerance(corners, distinct, pointTol))
        return false;
    const int64_t nt = static_cast<int64_t>(faces.size());
    tris.resize(faces.size());
#pragma omp parallel for schedule(static) if (parallel::worth(nt))
    for (int64_t f = 0; f < nt; ++f)
        for (unsigned k = 0; k < 3; ++k)
            tris[static_cast<size_t>(f)][k] = distinctOf[static_cast<size_t>(3 * f + k)];
    points = distinct.size();
    return true;
}

bool pointsApartForMerge(const std::vector<CGeoPoint3d>& points, double pointTol)
{
    if (!(pointTol > 0.0 && std::isfinite(pointTol)) ||
        points.size() > static_cast<size_t>(INT32_MAX))
        return false;
    const double side = 4.0 * pointTol;
    for (const CGeoPoint3d& p : points) {
        std::array<int64_t, 3> cell{};
        int lo[3], hi[3];
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) ||
            !mergeWindow(p, side, cell, lo, hi))
            return false;
    }
    std::vector<int32_t> each(points.size());
    std::iota(each.begin(), each.end(), 0);
    return !anyWithinMergeTolerance(points, each, pointTol);
}

bool mergedFaceTriples(const std::vector<CGeoTriangleFace>& faces, double pointTol,
                       std::vector<CGeoPoint3d>& points, std::vector<std::array<int32_t, 3>>& tris)
{
    return mergedFaceTriples(faces, pointTol, {}, points, tris);
}

bool mergedFaceTriples(const std::vector<CGeoTriangleFace>& faces, double pointTol,
                       const std::vector<uint32_t>& firstCorner, std::vector<CGeoPoint3d>& points,
                       std::vector<std::array<int32_t, 3>>& tris)
{
    points.clear();
    tris.clear();
    if (faces.size() > static_cast<size_t>(INT32_MAX) / 3)
        return false;
    mergeTriangles(
        Corners{faces}, pointTol, faces.size(),
        [](size_t li, std::array<int64_t, 3>& t) {
            const int64_t base = static_cast<int64_t>(3 * li);
            t = {base, base + 1, base + 2};
            return true;
        },
        points, tris, nullptr, nullptr, firstCorner.empty() ? nullptr : &firstCorner);
    return true;
}

namespace {

bool sameBits(double a, double b)
{
    uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

bool finitePoint(const CGeoPoint3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

bool numberFaces(const double* points, size_t pointCount, const uint64_t* idx, size_t faceCount,
                 FaceNumbering& out)
{
    out.points.clear();
    out.faces.clear();
    if (pointCount >= UINT32_MAX)
        return false;
    constexpr uint32_t kUnused = UINT32_MAX;
    std::vector<uint32_t> number(pointCount, kUnused);
    out.faces.resize(faceCount);
    for (size_t f = 0; f < faceCount; ++f)
        for (unsigned k = 0; k < 3; ++k) {
            const uint64_t i = idx[3 * f + k];
            if (i >= pointCount) {
                out.points.clear();
                out.faces.clear();
                return false;
            }
            uint32_t& n = number[static_cast<size_t>(i)];
            if (n == kUnused) {
                const double* p = points + 3 * i;
                n = static_cast<uint32_t>(out.points.size());
                out.points.emplace_back(p[0], p[1], p[2]);
                if (!finitePoint(out.points.back())) {
                    out.points.clear();
                    out.faces.clear();
                    return false;
                }
            }
            out.faces[f][k] = n;
        }
    return true;
}

bool mergedNumbering(const FaceNumbering& numbering, double pointTol,
                     std::vector<CGeoPoint3d>& points, std::vector<std::array<int32_t, 3>>& tris)
{
    points.clear();
    tris.clear();
    const size_t nt = numbering.faces.size();
    const std::vector<CGeoPoint3d>& from = numbering.points;
    if (nt > static_cast<size_t>(INT32_MAX) / 3 || from.size() > static_cast<size_t>(INT32_MAX))
        return false;
    // Numbered in order of first use, every point used: then the equal
    // corners' first copies come in the order the faces' own corners give
    // them, and the merge below takes the same points in the same order.
    uint32_t next = 0;
    for (const std::array<uint32_t, 3>& t : numbering.faces)
        for (uint32_t k : t) {
            if (k > next || k >= from.size())
                return false;
            if (k == next)
                ++next;
        }
    if (next != from.size())
        return false;
    for (const CGeoPoint3d& p : from)
        if (!finitePoint(p))
            return false;
    mergeTriangles(
        from, pointTol, nt,
        [&](size_t li, std::array<int64_t, 3>& t) {
            const std::array<uint32_t, 3>& n = numbering.faces[li];
            t = {n[0], n[1], n[2]};
            return true;
        },
        points, tris, nullptr, nullptr);
    return true;
}

bool mergedNumberedTriples(const std::vector<CGeoTriangleFace>& faces,
                           const FaceNumbering& numbering, double pointTol,
                           std::vector<CGeoPoint3d>& points,
                           std::vector<std::array<int32_t, 3>>& tris)
{
    points.clear();
    tris.clear();
    const size_t nt = faces.size();
    const std::vector<CGeoPoint3d>& from = numbering.points;
    if (numbering.faces.size() != nt)
        return false;
    const int64_t snt = static_cast<int64_t>(nt);
    bool same = true;
#pragma omp parallel for schedule(static) reduction(&& : same) if (parallel::worth(snt))
    for (int64_t f = 0; f < snt; ++f)
        for (unsigned k = 0; k < 3; ++k) {
            const uint32_t n = numbering.faces[static_cast<size_t>(f)][k];
            if (n >= from.size()) {
                same = false;
                continue;
            }
            const CGeoPoint3d& c = faces[static_cast<size_t>(f)][k];
            const CGeoPoint3d& p = from[n];
            same = same && sameBits(c.x, p.x) && sameBits(c.y, p.y) && sameBits(c.z, p.z);
        }
    // The faces are the numbering's: its merge is theirs.
    return same && mergedNumbering(numbering, pointTol, points, tris);
}

void CGeoTriangleTopology::DuplicateRemoval(double pointTol)
{
    const size_t n = m_points.size();
    if (n > static_cast<size_t>(INT32_MAX))
        return;
    const size_t nt = m_indexes.size();
    const bool paraPerTriangle = !m_paraIdxs.empty() && m_paraIdxs.size() == nt;
    const bool paraPerPoint = !paraPerTriangle && !m_paraIdxs.empty() && m_paraIdxs.size() == n;
    std::vector<CGeoPoint3d> outPoints;
    std::vector<std::array<int32_t, 3>> tris;
    std::vector<size_t> origin;
    std::vector<int32_t> pointTo;
    mergeTriangles(
        m_points, pointTol, nt,
        [&](size_t li, std::array<int64_t, 3>& t) {
            const std::vector<int>& list = m_indexes[li];
            if (list.size() < 3)
                return false;
            t = {list[0], list[1], list[2]};
            return true;
        },
        outPoints, tris, &origin, paraPerPoint ? &pointTo : nullptr);
    // The surviving lists are rewritten where they stand and moved forward
    // (origin only grows), so no list is allocated anew.
    for (size_t i = 0; i < tris.size(); ++i) {
        if (origin[i] != i)
            m_indexes[i] = std::move(m_indexes[origin[i]]);
        std::vector<int>& list = m_indexes[i];
        list.resize(3);
        for (unsigned k = 0; k < 3; ++k)
            list[k] = tris[i][k];
    }
    m_indexes.resize(tris.size());

    // Original parameter indexes follow the triangles, or else the points.
    if (paraPerTriangle) {
        std::vector<int> para(origin.size());
        for (size_t i = 0; i < origin.size(); ++i)
            para[i] = m_paraIdxs[origin[i]];
        m_paraIdxs.swap(para);
    } else if (paraPerPoint) {
        std::vector<int> para(outPoints.size(), 0);
        std::vector<char> done(outPoints.size(), 0);
        for (size_t j = 0; j < n; ++j) {
            const int32_t k = pointTo[j];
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
