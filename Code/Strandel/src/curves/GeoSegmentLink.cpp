/*
 * Turns loose 3D segments into polylines and sorts finished loops into an outer boundary and its
 * holes. LinkSeg grows chains end to end, using a spatial grid to find the lowest-numbered segment
 * touching either end, then joins the chains left open with a second grid and a different
 * tolerance. splicingSegs works from sorted, de-duplicated segments and leaves the chaining to the
 * polyline's append. The grids need all points added and then one build before the first query,
 * and an item once taken must stay taken.
 */
#include "GeoSegmentLink.h"
#include "CGeoPolyline2d.h"
#include "GeoCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

namespace Vask {

namespace {

// A grid over end points: each cell keeps the items whose points fall in it,
// in item order. A query looks at the cells the tolerance box around a point
// touches and answers the lowest live item with a point within reach, which
// is what a scan of the item list from the front would find first. The
// cells are one sorted array with an open-addressing table over it.
class EndGrid {
public:
    explicit EndGrid(double cell) : m_cell(cell) {}

    void add(const CGeoPoint3d& p, uint32_t item)
    {
        m_entries.push_back({key(cellOf(p.x), cellOf(p.y), cellOf(p.z)), item, p});
    }

    // Call once after the last add.
    void build()
    {
        // Sorting by key and then item puts each cell in one run with ascending items, which lets
        // a query stop at the first match in a run.
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.item < b.item;
        });
        size_t slots = 16;
        // A power of two lets m_mask replace a modulo. At least twice as many slots as entries
        // leaves empty ones, so probing comes to an end.
        while (slots < m_entries.size() * 2)
            slots *= 2;
        m_mask = slots - 1;
        m_slots.assign(slots, Slot{0, 0, 0});
        for (size_t i = 0; i < m_entries.size();) {
            size_t j = i;
            while (j < m_entries.size() && m_entries[j].key == m_entries[i].key)
                ++j;
            size_t h = mix(m_entries[i].key) & m_mask;
            while (m_slots[h].count != 0)
                h = (h + 1) & m_mask;
            m_slots[h] =
                Slot{m_entries[i].key, static_cast<uint32_t>(i), static_cast<uint32_t>(j - i)};
            i = j;
        }
    }

    // `near(point)` decides whether an end point lies within reach; `alive(item)`
    // whether the item may still be taken.
    template <class Near, class Alive>
    long long lowest(const CGeoPoint3d& p, double reach, Near near, Alive alive)
    {
        // The cell size is at least four times the reach, so the box touches at most two cells per
        // axis, eight in all. `near` must not accept a point farther than `reach` on any axis,
        // because its cell might not be visited. `alive` must not turn true again for an item,
        // because the trimming below is permanent.
        long long best = -1;
        const long long x0 = cellOf(p.x - reach), x1 = cellOf(p.x + reach);
        const long long y0 = cellOf(p.y - reach), y1 = cellOf(p.y + reach);
        const long long z0 = cellOf(p.z - reach), z1 = cellOf(p.z + reach);
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                for (long long z = z0; z <= z1; ++z) {
                    Slot* slot = find(key(x, y, z));
                    if (!slot)
                        continue;
                    // Leading entries of used items are skipped for good.
                    while (slot->count > 0 && !alive(m_entries[slot->start].item)) {
                        ++slot->start;
                        --slot->count;
                    }
                    for (uint32_t k = 0; k < slot->count; ++k) {
                        const Entry& e = m_entries[slot->start + k];
                        const uint32_t i = e.item;
                        // Items ascend within a run, so nothing further in this cell can beat the
                        // best one found.
                        if (best >= 0 && i >= best)
                            break;
                        if (alive(i) && near(e.point)) {
                            best = i;
                            break;
                        }
                    }
                }
        return best;
    }

private:
    struct Entry {
        uint64_t key;
        uint32_t item;
        CGeoPoint3d point;
    };
    struct Slot {
        uint64_t key;
        uint32_t start;
        uint32_t count; // 0: empty slot
    };

    Slot* find(uint64_t k)
    {
        size_t h = mix(k) & m_mask;
        // A slot trimmed down to count 0 has had its start raised above 0, so it still counts as
        // occupied. Stopping there would hide keys that were placed further along the same probe
        // sequence.
        while (m_slots[h].count != 0 || m_slots[h].start != 0) {
            if (m_slots[h].key == k)
                return &m_slots[h];
            h = (h + 1) & m_mask;
        }
        return nullptr;
    }
    long long cellOf(double v) const
    {
        // The limits stay well inside long long, so the cast is defined and the loops in lowest
        // can step past the last cell. The negated comparison also sends NaN to the lower limit.
        const double c = std::floor(v / m_cell);
        if (!(c > -4e18))
            return static_cast<long long>(-4e18);
        if (!(c < 4e18))
            return static_cast<long long>(4e18);
        return static_cast<long long>(c);
    }
    static uint64_t mix(uint64_t h)
    {
        // Each step can be undone, so different inputs give different outputs, while the high bits
        // reach the low ones that m_mask selects.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return h;
    }
    static uint64_t key(long long x, long long y, long long z)
    {
        // Mixing between the axes keeps their order significant; a plain xor would give cells (1,
        // 2, 0) and (2, 1, 0) the same key.
        uint64_t h = mix(static_cast<uint64_t>(x));
        h = mix(h ^ static_cast<uint64_t>(y));
        return mix(h ^ static_cast<uint64_t>(z));
    }

    double m_cell;
    // Cells are keyed by a hash of their indexes; two cells sharing a key
    // only share a list, and every candidate is tested by distance anyway.
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// A cell size at least the reach and large enough that coordinates far from
// the origin still fall into cells of their own.
double cellSize(double reach, double magnitude)
{
    // A reach of 1e-6 gives 4e-6 near the origin, but 1e-4 at a magnitude of 1e8. Indexes thus
    // stay around 1e12 at most, which a double holds exactly, and the last term keeps the size
    // above zero.
    return std::max({reach * 4.0, magnitude * 1e-12, 1e-9});
}

std::vector<CGeoPoint3d> closeChain(std::deque<CGeoPoint3d>& chain)
{
    std::vector<CGeoPoint3d> v(chain.begin(), chain.end());
    // A two-point chain is left as it is, since closing it would only run back over the same line.
    if (v.size() > 2 && !v.back().isEqualTo(v.front(), CGeoContext::gTol))
        v.push_back(v.front());
    return v;
}

} // namespace

bool LinkSeg(std::vector<CGeoLineSeg3d>& segments, std::vector<CGeoPolyline3d>& out)
{
    return LinkSeg(segments, out, CGeoContext::gTol);
}

bool LinkSeg(std::vector<CGeoLineSeg3d>& segments, std::vector<CGeoPolyline3d>& out,
             const CGeoTol& tol)
{
    // The input is consumed: the end points are copied to a and b, and segments is emptied. False
    // is returned only for empty input.
    out.clear();
    if (segments.empty())
        return false;
    const size_t count = segments.size();
    std::vector<CGeoPoint3d> a(count), b(count);
    double magnitude = 0.0;
    for (size_t i = 0; i < count; ++i) {
        a[i] = segments[i].startPoint();
        b[i] = segments[i].endPoint();
        for (const CGeoPoint3d* p : {&a[i], &b[i]})
            magnitude = std::max({magnitude, std::fabs(p->x), std::fabs(p->y), std::fabs(p->z)});
    }
    segments.clear();

    // Phase 1: chains through equal end points.
    const double eq = tol.equalPoint();
    EndGrid grid(cellSize(eq, magnitude));
    for (size_t i = 0; i < count; ++i) {
        grid.add(a[i], static_cast<uint32_t>(i));
        grid.add(b[i], static_cast<uint32_t>(i));
    }
    grid.build();
    std::vector<char> used(count, 0);
    auto alive = [&](uint32_t i) { return !used[i]; };
    std::vector<std::deque<CGeoPoint3d>> pending;
    size_t next = 0;
    for (;;) {
        // Chains start from the lowest unused segment, so the result depends on the input order.
        while (next < count && used[next])
            ++next;
        if (next == count)
            break;
        used[next] = 1;
        std::deque<CGeoPoint3d> chain{a[next], b[next]};
        CGeoPoint3d S = a[next], E = b[next];
        // The lowest segment touching an end stays the answer for that end
        // until the end moves or that segment is taken (segments are only
        // ever taken, never added).
        long long atS = -2, atE = -2;
        for (;;) {
            auto touches = [&](const CGeoPoint3d& p) {
                return [&tol, p](const CGeoPoint3d& q) { return p.isEqualTo(q, tol); };
            };
            // -2 asks for a search, while -1 records that nothing touches this end and stays valid
            // until the end moves.
            if (atS == -2 || (atS >= 0 && used[static_cast<size_t>(atS)]))
                atS = grid.lowest(S, eq, touches(S), alive);
            if (atE == -2 || (atE >= 0 && used[static_cast<size_t>(atE)]))
                atE = grid.lowest(E, eq, touches(E), alive);
            long long j = atS;
            if (atE >= 0 && (j < 0 || atE < j))
                j = atE;
            if (j < 0)
                break;
            const size_t k = static_cast<size_t>(j);
            used[k] = 1;
            // The end that touches is dropped and the far end is added, whichever way the segment
            // runs. On the x axis, 0-1, 2-1 and 3-2 grow to 0, 1, 2, 3. The last branch needs no
            // test: k touches S or E, and the other three cases are ruled out.
            if (S.isEqualTo(a[k], tol)) {
                chain.push_front(b[k]);
                S = b[k];
                atS = -2;
            } else if (S.isEqualTo(b[k], tol)) {
                chain.push_front(a[k]);
                S = a[k];
                atS = -2;
            } else if (E.isEqualTo(a[k], tol)) {
                chain.push_back(b[k]);
                E = b[k];
                atE = -2;
            } else {
                chain.push_back(a[k]);
                E = a[k];
                atE = -2;
            }
        }
        if (S.isEqualTo(E, CGeoContext::gTol))
            out.emplace_back(closeChain(chain));
        else
            pending.push_back(std::move(chain));
    }

    // Phase 2: open chains joined where their ends nearly meet.
    const double join = tol.equalProject() * 0.01;
    const double close = tol.equalProject();
    const size_t pc = pending.size();
    EndGrid ends(cellSize(join, magnitude));
    for (size_t i = 0; i < pc; ++i) {
        ends.add(pending[i].front(), static_cast<uint32_t>(i));
        ends.add(pending[i].back(), static_cast<uint32_t>(i));
    }
    ends.build();
    std::vector<char> taken(pc, 0);
    auto free = [&](uint32_t i) { return !taken[i]; };
    for (size_t c = 0; c < pc; ++c) {
        if (taken[c])
            continue;
        taken[c] = 1;
        std::deque<CGeoPoint3d> chain = std::move(pending[c]);
        for (;;) {
            const CGeoPoint3d S = chain.front(), E = chain.back();
            auto reaches = [join](const CGeoPoint3d& p) {
                return [join, p](const CGeoPoint3d& q) { return p.distanceTo(q) < join; };
            };
            long long j = ends.lowest(S, join, reaches(S), free);
            const long long je = ends.lowest(E, join, reaches(E), free);
            if (je >= 0 && (j < 0 || je < j))
                j = je;
            if (j < 0)
                break;
            const size_t k = static_cast<size_t>(j);
            taken[k] = 1;
            std::deque<CGeoPoint3d>& other = pending[k];
            const CGeoPoint3d F = other.front(), L = other.back();
            // The meeting point of the other chain is skipped in each case so that it does not
            // appear twice. If the chain is 3, 4 and the other is 3, 2, 1, pushing 2 and then 1 to
            // the front gives 1, 2, 3, 4.
            if (S.distanceTo(F) < join) {
                for (auto it = other.begin() + 1; it != other.end(); ++it)
                    chain.push_front(*it);
            } else if (S.distanceTo(L) < join) {
                for (auto it = other.rbegin() + 1; it != other.rend(); ++it)
                    chain.push_front(*it);
            } else if (E.distanceTo(F) < join) {
                chain.insert(chain.end(), other.begin() + 1, other.end());
            } else {
                chain.insert(chain.end(), other.rbegin() + 1, other.rend());
            }
            std::deque<CGeoPoint3d>().swap(other);
        }
        if (chain.front().distanceTo(chain.back()) < close)
            out.emplace_back(closeChain(chain));
        else
            out.emplace_back(std::vector<CGeoPoint3d>(chain.begin(), chain.end()));
    }
    return true;
}

namespace {

// Orders by x, then y, then z of the start points. Differences up to 1e-10 count as equal, so
// (5e-11, 2) comes before (0, 5).
bool segmentStartLess(const CGeoLineSeg3d& s, const CGeoLineSeg3d& t)
{
    CGeoLineSeg3d& ss = const_cast<CGeoLineSeg3d&>(s);
    CGeoLineSeg3d& tt = const_cast<CGeoLineSeg3d&>(t);
    const CGeoPoint3d a = ss.startPoint(), b = tt.startPoint();
    if (std::fabs(a.x - b.x) > 1e-10)
        return a.x < b.x;
    if (std::fabs(a.y - b.y) > 1e-10)
        return a.y < b.y;
    return a.z < b.z;
}

} // namespace

bool splicingSegs(const std::vector<CGeoLineSeg3d>& segments, std::vector<CGeoPolyline3d>& out,
                  const CGeoTol& tol)
{
    out.clear();
    if (segments.empty())
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    std::vector<CGeoLineSeg3d> segs = segments;
    // Pointing each segment towards larger x, then y, then z lets a segment and its reversed copy
    // match start to start: (5, 0) to (1, 0) becomes (1, 0) to (5, 0).
    for (CGeoLineSeg3d& s : segs) {
        const CGeoPoint3d p = s.startPoint(), q = s.endPoint();
        bool swap;
        if (std::fabs(p.x - q.x) > eq)
            swap = q.x < p.x;
        else if (std::fabs(p.y - q.y) > eq)
            swap = q.y < p.y;
        else
            swap = q.z < p.z;
        if (swap)
            s.set(q, p);
    }
    std::stable_sort(segs.begin(), segs.end(), segmentStartLess);
    std::vector<CGeoLineSeg3d> unique;
    for (CGeoLineSeg3d& s : segs) {
        if (!unique.empty() && unique.back().startPoint().isEqualTo(s.startPoint(), tol) &&
            unique.back().endPoint().isEqualTo(s.endPoint(), tol))
            continue;
        unique.push_back(s);
    }
    // append has to take at least one segment out of `unique` per call, or this loop would not
    // end. Sorting again gives each new line an ordered list to start from.
    while (!unique.empty()) {
        std::stable_sort(unique.begin(), unique.end(), segmentStartLess);
        CGeoPolyline3d line;
        line.append(unique, tol);
        out.push_back(line);
    }
    return true;
}

bool ExplainBjxAndHolds(const std::vector<CGeoPolyline3d>& loops,
                        std::vector<CGeoPolyline3d>& holes, CGeoPolyline3d& boundary)
{
    // holes and loops must be different vectors, because holes is emptied before loops is read.
    // Loops that are neither the boundary nor inside it appear in no output.
    boundary.clear();
    holes.clear();
    if (loops.empty())
        return false;
    const double t = CGeoContext::gTol.equalPoint();
    double bestW = 0.0, bestH = 0.0;
    long long best = -1;
    for (size_t i = 0; i < loops.size(); ++i) {
        const CGeoExtents3d box = loops[i].extents();
        if (loops[i].empty())
            continue;
        const double w = box.maxPoint().x - box.minPoint().x;
        const double h = box.maxPoint().y - box.minPoint().y;
        // Width decides first, then height, then area. Of two loops 10 wide, one 5 high and one 8
        // high, the second wins. If no loop exceeds the tolerance in width or height, best stays
        // -1 and the result is false.
        bool better = false;
        if (compareDouble(bestW, w, t) != 0)
            better = w > bestW;
        else if (compareDouble(bestH, h, t) != 0)
            better = h > bestH;
        else if (best >= 0) {
            const CGeoPolyline3d& bl = loops[static_cast<size_t>(best)];
            better = loops[i].area(0, static_cast<int>(loops[i].numControlPoints()) - 1) >
                     bl.area(0, static_cast<int>(bl.numControlPoints()) - 1);
        }
        if (better) {
            best = static_cast<long long>(i);
            bestW = w;
            bestH = h;
        }
    }
    if (best < 0)
        return false;
    boundary.setControlPoints(loops[static_cast<size_t>(best)].controlPoints());
    boundary.setClosed(true);
    for (size_t i = 0; i < loops.size(); ++i) {
        if (static_cast<long long>(i) == best)
            continue;
        bool inside = true;
        // One control point with a failed hit test or code 0 rules the loop out. A loop without
        // control points passes here, but is removed below as degenerate.
        for (const CGeoPoint3d& v : loops[i].controlPoints()) {
            int code = 0;
            if (!boundary.HitTest_Temp(v, code, t) || code == 0) {
                inside = false;
                break;
            }
        }
        if (inside)
            holes.push_back(loops[i]);
    }
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (size_t h = holes.size(); h-- > 0;) {
        const std::vector<CGeoPoint3d> v = holes[h].controlPoints();
        bool degenerate = true;
        long long pa = -1;
        // The last leg longer than 0.01 sets a reference line, and the hole is degenerate unless
        // some point lies off that line in plan. For (0, 0), (5, 0), (10, 0) each distance is 0,
        // so the hole is dropped. A leg with no plan length is measured from its start point
        // instead.
        for (long long k = static_cast<long long>(v.size()) - 1; k >= 1; --k)
            if (v[k].distanceTo(v[k - 1]) > 0.01) {
                pa = k - 1;
                break;
            }
        if (pa >= 0) {
            const CGeoPoint3d& p0 = v[pa];
            const CGeoPoint3d& p1 = v[pa + 1];
            const double dx = p1.x - p0.x, dy = p1.y - p0.y;
            const double len = std::hypot(dx, dy);
            for (size_t k = v.size(); k-- > 0;) {
                const double d = len > 0.0
                                     ? std::fabs(dx * (v[k].y - p0.y) - dy * (v[k].x - p0.x)) / len
                                     : std::hypot(v[k].x - p0.x, v[k].y - p0.y);
                if (CompDouble(d, t, t) == 1) {
                    degenerate = false;
                    break;
                }
            }
        }
        bool keep = false;
        if (!degenerate) {
            const CGeoPolyline2d flat(holes[h]);
            const double a = flat.area(0, static_cast<int>(flat.numControlPoints()) - 1);
            // A hole must also have a plan area above 0.01, so a sliver of 0.05 by 0.1, with an
            // area of 0.005, is removed.
            keep = CompDouble(a, 0.01, t) == 1;
        }
        if (!keep)
            holes.erase(holes.begin() + static_cast<std::ptrdiff_t>(h));
    }
    return true;
}

} // namespace Vask
