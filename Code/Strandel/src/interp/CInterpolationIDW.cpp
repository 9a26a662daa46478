#include "CInterpolationIDW.h"

#include "CGeoTol.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vask {

namespace {

// Two doubles side by side; each lane is an ordinary IEEE operation, so a
// lane gives the bits the scalar expression gives (no contraction: the build
// sets -ffp-contract=off).
typedef double Pair __attribute__((vector_size(16)));

// Samples per block: four pairs.
constexpr size_t kBlock = 8;
constexpr size_t kPairs = kBlock / 2;

// Pairs of samples read from the points themselves: pair j holds samples 2j
// and 2j + 1.
struct PointPairs {
    const CGeoAttributePoint3d* s;
    Pair x(size_t j) const { return Pair{s[2 * j].x, s[2 * j + 1].x}; }
    Pair y(size_t j) const { return Pair{s[2 * j].y, s[2 * j + 1].y}; }
    Pair z(size_t j) const { return Pair{s[2 * j].z, s[2 * j + 1].z}; }
    Pair a(size_t j) const { return Pair{s[2 * j].attribute(), s[2 * j + 1].attribute()}; }
};

// Pairs of samples in columns, the same pairs as PointPairs gives.
struct ColumnPairs {
    const Pair *px, *py, *pz, *pa;
    Pair x(size_t j) const { return px[j]; }
    Pair y(size_t j) const { return py[j]; }
    Pair z(size_t j) const { return pz[j]; }
    Pair a(size_t j) const { return pa[j]; }
};

// The samples after the last whole block, padded to a block. A padding
// sample lies at x = +inf with value 0: its squared distance is +inf, its
// weight 0.
struct TailBlock {
    TailBlock(const std::vector<CGeoAttributePoint3d>& s, const CGeoExtents3d& box)
        : first(s.size() / kBlock * kBlock),
          lo(box.minPoint()),
          hi(box.maxPoint())
    {
        for (size_t i = 0; i < kBlock; ++i) {
            const bool real = first + i < s.size();
            x[i / 2][i % 2] = real ? s[first + i].x : HUGE_VAL;
            y[i / 2][i % 2] = real ? s[first + i].y : 0.0;
            z[i / 2][i % 2] = real ? s[first + i].z : 0.0;
            a[i / 2][i % 2] = real ? s[first + i].attribute() : 0.0;
        }
        empty = first == s.size();
    }

    // An upper bound of the squared distance from p to any sample (the far
    // corner of the samples' box); NaN when p is not finite.
    double farthest(double px, double py, double pz) const
    {
        const double dx = std::max(std::fabs(px - lo.x), std::fabs(px - hi.x));
        const double dy = std::max(std::fabs(py - lo.y), std::fabs(py - hi.y));
        const double dz = std::max(std::fabs(pz - lo.z), std::fabs(pz - hi.z));
        return dx * dx + dy * dy + dz * dz;
    }

    ColumnPairs pairs() const { return {x, y, z, a}; }

    size_t first;
    bool empty;
    CGeoPoint3d lo, hi;
    Pair x[kPairs], y[kPairs], z[kPairs], a[kPairs];
};

// The whole blocks of the samples in columns, for many query points.
struct SampleColumns {
    explicit SampleColumns(const std::vector<CGeoAttributePoint3d>& s)
        : x(s.size() / kBlock * kPairs),
          y(x.size()),
          z(x.size()),
          a(x.size())
    {
        const PointPairs p{s.data()};
        for (size_t j = 0; j < x.size(); ++j)
            x[j] = p.x(j), y[j] = p.y(j), z[j] = p.z(j), a[j] = p.a(j);
    }

    ColumnPairs pairs() const { return {x.data(), y.data(), z.data(), a.data()}; }

    std::vector<Pair> x, y, z, a;
};

// The squared distance from p to the samples of pair j, as the scalar sum
// dx² + dy² + dz² gives it.
template <class Pairs> inline Pair distance2(const Pairs& c, size_t j, Pair px, Pair py, Pair pz)
{
    const Pair dx = c.x(j) - px, dy = c.y(j) - py, dz = c.z(j) - pz;
    return dx * dx + dy * dy + dz * dz;
}

// Adds the weights of `blocks` blocks to the sums: two sums of each kind
// (the halves of a block), few enough to stay in registers, many enough
// that no addition waits long on the one before. Division is the slow step:
// paired, the weights of two samples come from one division, w0 = d1 / (d0
// d1) and w1 = d0 / (d0 d1).
template <class Pairs>
inline void addBlocks(const Pairs& c, size_t blocks, bool paired, Pair vx, Pair vy, Pair vz,
                      Pair* sums)
{
    Pair n0 = sums[0], n1 = sums[1], d0 = sums[2], d1 = sums[3];
    for (size_t b = 0; b < blocks; ++b) {
        const size_t j = b * kPairs;
        const Pair e0 = distance2(c, j, vx, vy, vz), e1 = distance2(c, j + 1, vx, vy, vz);
        const Pair e2 = distance2(c, j + 2, vx, vy, vz), e3 = distance2(c, j + 3, vx, vy, vz);
        Pair w0, w1, w2, w3;
        if (paired) {
            const Pair r01 = 1.0 / (e0 * e1), r23 = 1.0 / (e2 * e3);
            w0 = e1 * r01, w1 = e0 * r01, w2 = e3 * r23, w3 = e2 * r23;
        } else {
            w0 = 1.0 / e0, w1 = 1.0 / e1, w2 = 1.0 / e2, w3 = 1.0 / e3;
        }
        n0 = (n0 + c.a(j) * w0) + c.a(j + 1) * w1;
        n1 = (n1 + c.a(j + 2) * w2) + c.a(j + 3) * w3;
        d0 = (d0 + w0) + w1;
        d1 = (d1 + w2) + w3;
    }
    sums[0] = n0, sums[1] = n1, sums[2] = d0, sums[3] = d1;
}

// The weighted mean at p over every sample (weights 1/d²); a sample within
// `coincident` (compared with d²) gives its value, the first in the stored
// order winning. The samples are walked block by block in their stored
// order with a fixed grouping of the sums, so the result depends on p and
// the samples only (not on the thread, nor on where the pairs are read
// from); it lies within a few ulps times the sample count of the plain
// sequential sum. Weights are paired where every squared distance lies
// between `coincident` and 1e150, so their products neither overflow nor
// lose precision; the padded last block is weighed one by one.
template <class Pairs>
double weightedMean(const Pairs& whole, const TailBlock& tail,
                    const std::vector<CGeoAttributePoint3d>& s, double px, double py, double pz,
                    double coincident, bool pairedOk)
{
    const Pair vx = {px, px}, vy = {py, py}, vz = {pz, pz};
    Pair sums[4] = {};
    const bool paired = pairedOk && tail.farthest(px, py, pz) < 1e150;
    addBlocks(whole, tail.first / kBlock, paired, vx, vy, vz, sums);
    if (!tail.empty)
        addBlocks(tail.pairs(), 1, false, vx, vy, vz, sums);
    const Pair n = sums[0] + sums[1], d = sums[2] + sums[3];
    const double numerator = n[0] + n[1], denominator = d[0] + d[1];
    // A sample within the tolerance weighs at least 1/coincident (less a few
    // ulps), and every weight is at most the sum; only then are the squared
    // distances compared one by one. A zero distance (an infinite or NaN
    // weight) fails the comparison too.
    if (!(denominator < 0.999 / coincident)) {
        for (const CGeoAttributePoint3d& q : s) {
            const double dx = q.x - px, dy = q.y - py, dz = q.z - pz;
            if (dx * dx + dy * dy + dz * dz < coincident)
                return q.attribute();
        }
    }
    return numerator / denominator;
}

// Whether products of two squared distances of at least `coincident` stay
// normal numbers.
bool pairedWeights(double coincident) { return coincident >= 1e-150 && coincident < 1e150; }

template <class Point, class Take>
void calculateAll(const std::vector<CGeoAttributePoint3d>& s, const CGeoExtents3d& box,
                  std::vector<Point>& points, Take take)
{
    if (s.empty())
        return;
    // The tolerance is read here, on the calling thread, which may have a
    // scoped tolerance of its own; the workers use that one.
    const double coincident = CGeoContext::gTol.equalPoint();
    const bool paired = pairedWeights(coincident);
    const SampleColumns columns(s);
    const ColumnPairs whole = columns.pairs();
    const TailBlock tail(s, box);
    const int64_t count = static_cast<int64_t>(points.size());
#pragma omp parallel for schedule(static) if (parallel::worth(count, parallel::kInterpolateItems))
    for (int64_t i = 0; i < count; ++i) {
        Point& p = points[static_cast<size_t>(i)];
        take(p, s.size() == 1 ? s[0].attribute()
                              : weightedMean(whole, tail, s, p.x, p.y, p.z, coincident, paired));
    }
}

} // namespace

CInterpolationIDW::CInterpolationIDW(const std::vector<CGeoPoint3d>& samples)
{
    setSamplePoints(samples);
}

CInterpolationIDW::CInterpolationIDW(const std::vector<CGeoAttributePoint3d>& samples)
{
    setSamplePoints(samples);
}

CInterpolationIDW::~CInterpolationIDW() { clear(); }

void CInterpolationIDW::calculation(CGeoAttributePoint3d& p) const
{
    const std::vector<CGeoAttributePoint3d>& s = samples();
    if (s.empty())
        return;
    if (s.size() == 1) {
        p.set(s[0].attribute());
        return;
    }
    const double coincident = CGeoContext::gTol.equalPoint();
    p.set(weightedMean(PointPairs{s.data()}, TailBlock(s, extents()), s, p.x, p.y, p.z, coincident,
                       pairedWeights(coincident)));
}

void CInterpolationIDW::calculation(CGeoPoint3d& p) const
{
    CGeoAttributePoint3d a(p, p.z);
    calculation(a);
    p.z = a.attribute();
}

void CInterpolationIDW::calculation(std::vector<CGeoAttributePoint3d>& points) const
{
    calculateAll(samples(), extents(), points, [](CGeoAttributePoint3d& p, double v) { p.set(v); });
}

void CInterpolationIDW::calculation(std::vector<CGeoPoint3d>& points) const
{
    calculateAll(samples(), extents(), points, [](CGeoPoint3d& p, double v) { p.z = v; });
}

} // namespace Vask
