#include "CInterpolationIDW.h"

#include "CGeoTol.h"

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

// The samples in columns, padded to whole blocks. A padding sample lies at
// x = +inf with value 0: its squared distance is +inf, its weight 0.
struct SampleColumns {
    explicit SampleColumns(const std::vector<CGeoAttributePoint3d>& s)
        : count(s.size()),
          blocks((s.size() + kBlock - 1) / kBlock),
          x(blocks * kPairs),
          y(blocks * kPairs),
          z(blocks * kPairs),
          a(blocks * kPairs)
    {
        for (size_t i = 0; i < blocks * kBlock; ++i) {
            const bool real = i < count;
            x[i / 2][i % 2] = real ? s[i].x : HUGE_VAL;
            y[i / 2][i % 2] = real ? s[i].y : 0.0;
            z[i / 2][i % 2] = real ? s[i].z : 0.0;
            a[i / 2][i % 2] = real ? s[i].attribute() : 0.0;
            if (real) {
                lo[0] = std::min(lo[0], s[i].x), hi[0] = std::max(hi[0], s[i].x);
                lo[1] = std::min(lo[1], s[i].y), hi[1] = std::max(hi[1], s[i].y);
                lo[2] = std::min(lo[2], s[i].z), hi[2] = std::max(hi[2], s[i].z);
            }
        }
    }

    // An upper bound of the squared distance from p to any sample (the far
    // corner of the samples' box); NaN when p is not finite.
    double farthest(double px, double py, double pz) const
    {
        const double dx = std::max(std::fabs(px - lo[0]), std::fabs(px - hi[0]));
        const double dy = std::max(std::fabs(py - lo[1]), std::fabs(py - hi[1]));
        const double dz = std::max(std::fabs(pz - lo[2]), std::fabs(pz - hi[2]));
        return dx * dx + dy * dy + dz * dz;
    }

    size_t count, blocks;
    std::vector<Pair> x, y, z, a;
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
};

// The squared distance from p to the samples of pair j, as the scalar sum
// dx² + dy² + dz² gives it.
inline Pair distance2(const SampleColumns& c, size_t j, Pair px, Pair py, Pair pz)
{
    const Pair dx = c.x[j] - px, dy = c.y[j] - py, dz = c.z[j] - pz;
    return dx * dx + dy * dy + dz * dz;
}

// The weighted mean at p over every sample (weights 1/d²); a sample within
// `coincident` (compared with d²) gives its value, the first in the stored
// order winning. The samples are walked block by block in their stored
// order with a fixed grouping of the sums, so the result depends on p and
// the samples only, not on the thread that computes it; it lies within a
// few ulps times the sample count of the plain sequential sum.
//
// Division is the slow step: where every squared distance lies between
// `coincident` and 1e150, the weights of two samples come from one division,
// w0 = d1 / (d0 d1) and w1 = d0 / (d0 d1), whose product cannot overflow or
// lose precision in that range.
double weightedMean(const SampleColumns& c, const std::vector<CGeoAttributePoint3d>& s, double px,
                    double py, double pz, double coincident, bool pairedOk)
{
    const Pair vx = {px, px}, vy = {py, py}, vz = {pz, pz};
    // Two sums of each kind (the halves of a block), few enough to stay in
    // registers, many enough that no addition waits long on the one before.
    Pair n0 = {}, n1 = {}, d0 = {}, d1 = {};
    const bool paired = pairedOk && c.farthest(px, py, pz) < 1e150;
    // The last block may hold padding (infinite distances): weighed one by one.
    const size_t fullBlocks = paired ? c.count / kBlock : 0;
    for (size_t b = 0; b < c.blocks; ++b) {
        const size_t j = b * kPairs;
        const Pair e0 = distance2(c, j, vx, vy, vz), e1 = distance2(c, j + 1, vx, vy, vz);
        const Pair e2 = distance2(c, j + 2, vx, vy, vz), e3 = distance2(c, j + 3, vx, vy, vz);
        Pair w0, w1, w2, w3;
        if (b < fullBlocks) {
            const Pair r01 = 1.0 / (e0 * e1), r23 = 1.0 / (e2 * e3);
            w0 = e1 * r01, w1 = e0 * r01, w2 = e3 * r23, w3 = e2 * r23;
        } else {
            w0 = 1.0 / e0, w1 = 1.0 / e1, w2 = 1.0 / e2, w3 = 1.0 / e3;
        }
        n0 = (n0 + c.a[j] * w0) + c.a[j + 1] * w1;
        n1 = (n1 + c.a[j + 2] * w2) + c.a[j + 3] * w3;
        d0 = (d0 + w0) + w1;
        d1 = (d1 + w2) + w3;
    }
    const Pair n = n0 + n1, d = d0 + d1;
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
void calculateAll(const std::vector<CGeoAttributePoint3d>& s, std::vector<Point>& points, Take take)
{
    if (s.empty())
        return;
    // The tolerance is read here, on the calling thread, which may have a
    // scoped tolerance of its own; the workers use that one.
    const double coincident = CGeoContext::gTol.equalPoint();
    const bool paired = pairedWeights(coincident);
    const SampleColumns columns(s);
    const int64_t count = static_cast<int64_t>(points.size());
#pragma omp parallel for schedule(static) if (count >= 256)
    for (int64_t i = 0; i < count; ++i) {
        Point& p = points[static_cast<size_t>(i)];
        take(p, s.size() == 1 ? s[0].attribute()
                              : weightedMean(columns, s, p.x, p.y, p.z, coincident, paired));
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
    p.set(weightedMean(SampleColumns(s), s, p.x, p.y, p.z, coincident, pairedWeights(coincident)));
}

void CInterpolationIDW::calculation(CGeoPoint3d& p) const
{
    CGeoAttributePoint3d a(p, p.z);
    calculation(a);
    p.z = a.attribute();
}

void CInterpolationIDW::calculation(std::vector<CGeoAttributePoint3d>& points) const
{
    calculateAll(samples(), points, [](CGeoAttributePoint3d& p, double v) { p.set(v); });
}

void CInterpolationIDW::calculation(std::vector<CGeoPoint3d>& points) const
{
    calculateAll(samples(), points, [](CGeoPoint3d& p, double v) { p.z = v; });
}

} // namespace Vask
