#include "CInterpolationBase.h"

#include "CGeoTol.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Vask {

CInterpolationBase::CInterpolationBase() = default;

CInterpolationBase::~CInterpolationBase() = default;

CInterpolationBase::CInterpolationBase(const CInterpolationBase& other)
    : m_extents(other.m_extents),
      m_samples(other.m_samples),
      m_minNeighbours(other.m_minNeighbours),
      m_maxNeighbours(other.m_maxNeighbours)
{
    // The index refers to the samples by address: the copy builds its own.
    buildIndex();
}

CInterpolationBase& CInterpolationBase::operator=(const CInterpolationBase& other)
{
    if (this == &other)
        return *this;
    m_samples = other.m_samples;
    m_minNeighbours = other.m_minNeighbours;
    m_maxNeighbours = other.m_maxNeighbours;
    buildIndex();
    m_extents = other.m_extents;
    return *this;
}

void CInterpolationBase::setSamplePoints(const std::vector<CGeoAttributePoint3d>& samples)
{
    clear();
    m_samples = samples;
    // Stable: of samples at one position the first given stays.
    std::stable_sort(m_samples.begin(), m_samples.end(),
                     [](const CGeoAttributePoint3d& a, const CGeoAttributePoint3d& b) {
                         if (a.x != b.x)
                             return a.x < b.x;
                         if (a.y != b.y)
                             return a.y < b.y;
                         return a.z < b.z;
                     });
    const CGeoTol& tol = CGeoContext::gTol;
    size_t kept = 0;
    for (size_t i = 0; i < m_samples.size(); ++i) {
        if (kept > 0 && m_samples[kept - 1].point().isEqualTo(m_samples[i].point(), tol))
            continue;
        m_samples[kept++] = m_samples[i];
    }
    m_samples.resize(kept);
    buildIndex();
}

void CInterpolationBase::setSamplePoints(const std::vector<CGeoPoint3d>& samples)
{
    std::vector<CGeoAttributePoint3d> attributed;
    attributed.reserve(samples.size());
    for (const CGeoPoint3d& p : samples)
        attributed.emplace_back(p, p.z);
    setSamplePoints(attributed);
}

void CInterpolationBase::clear()
{
    std::vector<CGeoAttributePoint3d>().swap(m_samples);
    m_index.reset();
}

void CInterpolationBase::setRange(unsigned int minNeighbours, unsigned int maxNeighbours)
{
    m_minNeighbours = minNeighbours;
    m_maxNeighbours = maxNeighbours;
}

// The plan index: the samples bucketed by a uniform grid over their plan box,
// each bucket listing its samples in sample order, and prefix sums of the
// bucket counts. A bucket strictly between the buckets of a box's two corners
// lies wholly inside the box, because the bucket of a coordinate never
// decreases as the coordinate grows; only the buckets on the rim of the range
// are tested sample by sample. Counting a large box thus costs a handful of
// sums, and the answers are those of an exact box test, touching included.
struct CInterpolationBase::PlanIndex {
    double x0 = 0.0, y0 = 0.0, scaleX = 0.0, scaleY = 0.0;
    int nx = 1, ny = 1;
    double zlo = 0.0, zhi = 0.0;
    std::vector<uint32_t> start;    // nx * ny + 1 offsets into items, bucket (i, j) at i * ny + j
    std::vector<uint32_t> items;    // sample indexes
    std::vector<CGeoPoint3d> where; // their points, beside them in bucket order
    std::vector<double> value;      // and their attributes
    std::vector<uint32_t> sums;     // (nx + 1) * (ny + 1) prefix sums of the bucket counts

    static int bucket(double v, double v0, double scale, int n)
    {
        const double f = std::floor((v - v0) * scale);
        if (!(f > 0.0))
            return 0;
        return f >= n - 1 ? n - 1 : static_cast<int>(f);
    }
    int bucketX(double x) const { return bucket(x, x0, scaleX, nx); }
    int bucketY(double y) const { return bucket(y, y0, scaleY, ny); }
    uint32_t sum(int i, int j) const { return sums[static_cast<size_t>(i) * (ny + 1) + j]; }
    // Samples in buckets [i0, i1) x [j0, j1).
    uint32_t blockCount(int i0, int i1, int j0, int j1) const
    {
        return sum(i1, j1) - sum(i0, j1) - sum(i1, j0) + sum(i0, j0);
    }

    static bool finite(const CGeoAttributePoint3d& p)
    {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }

    // Samples with a non-finite coordinate meet no box and are left out.
    void build(const std::vector<CGeoAttributePoint3d>& s)
    {
        CGeoExtents3d ext;
        for (const CGeoAttributePoint3d& p : s)
            if (finite(p))
                ext.addPoint(p.point());
        const CGeoPoint3d& lo = ext.minPoint();
        const CGeoPoint3d& hi = ext.maxPoint();
        x0 = lo.x;
        y0 = lo.y;
        zlo = lo.z;
        zhi = hi.z;
        double w = hi.x - lo.x, h = hi.y - lo.y;
        // About two samples a bucket.
        const double buckets = std::max(1.0, static_cast<double>(s.size()) / 2.0);
        // No finite sample, or a span past the double range: one bucket.
        if (!(lo.x <= hi.x) || !std::isfinite(w) || !std::isfinite(h))
            w = h = 0.0;
        nx = ny = 1;
        if (w > 0.0 && h > 0.0) {
            const double side = std::sqrt(w * h / buckets);
            nx = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, buckets));
            ny = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, buckets));
            while (static_cast<double>(nx) * ny > 4.0 * buckets + 16.0) {
                nx = std::max(1, nx / 2);
                ny = std::max(1, ny / 2);
            }
        } else if (w > 0.0) {
            nx = static_cast<int>(buckets);
        } else if (h > 0.0) {
            ny = static_cast<int>(buckets);
        }
        scaleX = w > 0.0 ? nx / w : 0.0;
        scaleY = h > 0.0 ? ny / h : 0.0;
        const size_t cells = static_cast<size_t>(nx) * ny;
        start.assign(cells + 1, 0);
        std::vector<uint32_t> cellOf(s.size());
        size_t kept = 0;
        for (size_t k = 0; k < s.size(); ++k) {
            if (!finite(s[k]))
                continue;
            ++kept;
            cellOf[k] =
                static_cast<uint32_t>(static_cast<size_t>(bucketX(s[k].x)) * ny + bucketY(s[k].y));
            ++start[cellOf[k] + 1];
        }
        for (size_t c = 0; c < cells; ++c)
            start[c + 1] += start[c];
        items.resize(kept);
        where.resize(kept);
        value.resize(kept);
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (size_t k = 0; k < s.size(); ++k)
            if (finite(s[k])) {
                const uint32_t slot = fill[cellOf[k]]++;
                items[slot] = static_cast<uint32_t>(k);
                where[slot] = s[k].point();
                value[slot] = s[k].attribute();
            }
        sums.assign(static_cast<size_t>(nx + 1) * (ny + 1), 0);
        for (int i = 0; i < nx; ++i) {
            uint32_t row = 0;
            for (int j = 0; j < ny; ++j) {
                const size_t c = static_cast<size_t>(i) * ny + j;
                row += start[c + 1] - start[c];
                sums[static_cast<size_t>(i + 1) * (ny + 1) + j + 1] = sum(i, j + 1) + row;
            }
        }
    }

    // Visits the samples inside the box, touching included: whole interior
    // buckets go to `block(i0, i1, j0, j1)`, rim samples one by one to
    // `one(slot)`; either answers false to stop.
    template <class Block, class One>
    void visit(const CGeoExtents3d& box, Block block, One one) const
    {
        const CGeoPoint3d& lo = box.minPoint();
        const CGeoPoint3d& hi = box.maxPoint();
        if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
            return;
        const int i0 = bucketX(lo.x), i1 = bucketX(hi.x);
        const int j0 = bucketY(lo.y), j1 = bucketY(hi.y);
        // Interior buckets are taken whole only when the box spans every
        // sample's height; otherwise every sample is tested.
        const bool wholeHeight = lo.z <= zlo && zhi <= hi.z;
        const bool interior = wholeHeight && i1 - i0 >= 2 && j1 - j0 >= 2;
        if (interior && !block(i0 + 1, i1, j0 + 1, j1))
            return;
        auto inside = [&](const CGeoPoint3d& p) {
            return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z &&
                   p.z <= hi.z;
        };
        for (int i = i0; i <= i1; ++i) {
            const bool rimRow = !interior || i == i0 || i == i1;
            for (int j = j0; j <= j1; j = (rimRow || j == j1) ? j + 1 : j1) {
                const size_t c = static_cast<size_t>(i) * ny + j;
                for (uint32_t t = start[c]; t < start[c + 1]; ++t)
                    if (inside(where[t]) && !one(t))
                        return;
            }
        }
    }

    size_t count(const CGeoExtents3d& box, size_t limit) const
    {
        size_t found = 0;
        visit(
            box,
            [&](int i0, int i1, int j0, int j1) {
                found += blockCount(i0, i1, j0, j1);
                return found <= limit;
            },
            [&](uint32_t) { return ++found <= limit; });
        return std::min(found, limit + 1);
    }

    // The samples inside the box as keys (sample index << 32 | slot), in
    // sample order whatever the bucket walk.
    void collect(const CGeoExtents3d& box, std::vector<uint64_t>& out) const
    {
        out.clear();
        auto key = [&](uint32_t slot) { return static_cast<uint64_t>(items[slot]) << 32 | slot; };
        visit(
            box,
            [&](int i0, int i1, int j0, int j1) {
                for (int i = i0; i < i1; ++i) {
                    const size_t c0 = static_cast<size_t>(i) * ny;
                    for (uint32_t t = start[c0 + j0]; t < start[c0 + j1]; ++t)
                        out.push_back(key(t));
                }
                return true;
            },
            [&](uint32_t slot) {
                out.push_back(key(slot));
                return true;
            });
        std::sort(out.begin(), out.end());
    }
};

void CInterpolationBase::buildIndex()
{
    m_extents.reset();
    for (const CGeoAttributePoint3d& s : m_samples)
        m_extents.addPoint(s.point());
    // Sample indexes are 32-bit; a set that large would not fit in memory.
    if (m_samples.empty() || m_samples.size() > UINT32_MAX) {
        m_index.reset();
        return;
    }
    // A sample stands for the cube sample +- t. The cube meets a box exactly
    // when the sample lies in the box grown by t, so the index holds the bare
    // points and every query grows its box instead.
    auto index = std::make_unique<PlanIndex>();
    index->build(m_samples);
    m_index = std::move(index);
}

CGeoExtents3d CInterpolationBase::indexQueryBox(const CGeoExtents3d& box)
{
    const double t = CGeoContext::gTol.equalProject();
    const CGeoPoint3d& lo = box.minPoint();
    const CGeoPoint3d& hi = box.maxPoint();
    return CGeoExtents3d(lo.x - t, lo.y - t, lo.z - t, hi.x + t, hi.y + t, hi.z + t);
}

size_t CInterpolationBase::searchBox(const CGeoExtents3d& box,
                                     std::vector<CGeoAttributePoint3d>& out) const
{
    out.clear();
    if (!m_index)
        return 0;
    // One key buffer per thread: neighbour searches run side by side.
    thread_local std::vector<uint64_t> hits;
    m_index->collect(indexQueryBox(box), hits);
    out.resize(hits.size());
    for (size_t k = 0; k < hits.size(); ++k) {
        const uint32_t slot = static_cast<uint32_t>(hits[k]);
        out[k] = CGeoAttributePoint3d(m_index->where[slot], m_index->value[slot]);
    }
    return out.size();
}

std::vector<size_t>
CInterpolationBase::planOrder(const std::vector<std::pair<double, double>>& xy) const
{
    std::vector<size_t> order(xy.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (!m_index || order.size() < 3)
        return order;
    // Z-order of the buckets: nearby buckets get nearby keys.
    auto spread = [](uint64_t v) {
        v &= 0xffffffffu;
        v = (v | (v << 16)) & 0x0000ffff0000ffffull;
        v = (v | (v << 8)) & 0x00ff00ff00ff00ffull;
        v = (v | (v << 4)) & 0x0f0f0f0f0f0f0f0full;
        v = (v | (v << 2)) & 0x3333333333333333ull;
        v = (v | (v << 1)) & 0x5555555555555555ull;
        return v;
    };
    std::vector<uint64_t> key(xy.size());
    for (size_t i = 0; i < xy.size(); ++i)
        key[i] = spread(static_cast<uint64_t>(m_index->bucketX(xy[i].first))) |
                 (spread(static_cast<uint64_t>(m_index->bucketY(xy[i].second))) << 1);
    std::stable_sort(order.begin(), order.end() - 1,
                     [&](size_t a, size_t b) { return key[a] < key[b]; });
    return order;
}

size_t CInterpolationBase::searchNeighbours(const CGeoAttributePoint3d& p,
                                            std::vector<CGeoAttributePoint3d>& out) const
{
    out.clear();
    const size_t n = m_samples.size();
    if (n == 0)
        return 0;
    if (n <= m_maxNeighbours || !m_index) {
        out = m_samples;
        return out.size();
    }
    const double t = CGeoContext::gTol.equalProject();
    const double zlo = m_extents.minPoint().z;
    const double zhi = m_extents.maxPoint().z;
    auto probe = [&](double hx, double hy) {
        return CGeoExtents3d(p.x - hx, p.y - hy, zlo, p.x + hx, p.y + hy, zhi);
    };
    // Counting stops once the range is passed: an oversized probe costs no
    // more than a fitting one.
    const size_t limit = m_maxNeighbours;
    auto count = [&](const CGeoExtents3d& box) {
        return m_index->count(indexQueryBox(box), limit);
    };
    auto fits = [&](size_t c) { return m_minNeighbours <= c && c <= m_maxNeighbours; };

    // The outer probe covers the whole sample box from any query point inside
    // it, centred on the query point.
    double ox = m_extents.maxPoint().x - m_extents.minPoint().x;
    double oy = m_extents.maxPoint().y - m_extents.minPoint().y;
    CGeoExtents3d box = probe(ox, oy);
    if (fits(count(box)))
        return searchBox(box, out);
    double ix = t, iy = t;
    box = probe(ix, iy);
    if (fits(count(box)))
        return searchBox(box, out);

    double mx = ix + std::fabs(ix - ox) / 2.0;
    double my = iy + std::fabs(iy - oy) / 2.0;
    CGeoExtents3d kept = probe(mx, my);
    size_t found = count(kept);
    // The half-widths converge geometrically; the cap only guards against a
    // tolerance that the coordinates' precision cannot reach.
    for (int step = 0; step < 2000 && !fits(found); ++step) {
        if (probe(ox, oy).isEqualTo(probe(mx, my), CGeoContext::gTol))
            break;
        if (found < m_minNeighbours) {
            ix = mx;
            iy = my;
            mx += std::fabs(mx - ox) / 2.0;
            my += std::fabs(my - oy) / 2.0;
        } else {
            const double oldX = mx, oldY = my;
            ox = mx;
            oy = my;
            mx = ix + std::fabs(ix - oldX) / 2.0;
            my = iy + std::fabs(iy - oldY) / 2.0;
        }
        const CGeoExtents3d next = probe(mx, my);
        const size_t c = count(next);
        if (c == 0)
            break;
        kept = next;
        found = c;
    }
    if (found == 0) {
        out = m_samples;
        return out.size();
    }
    return searchBox(kept, out);
}

} // namespace Vask
