#include "CInterpolationIDW.h"

#include "CGeoTol.h"

#include <cstdint>

namespace Vask {

namespace {

// The weighted mean at p over every sample (weights 1/d², one division per
// sample); a sample within `coincident` (compared with d²) gives its value.
// The samples are walked in their stored order, so the sum does not depend
// on which thread computes it.
double weightedMean(const std::vector<CGeoAttributePoint3d>& s, double px, double py, double pz,
                    double coincident)
{
    double num = 0.0, den = 0.0;
    for (const CGeoAttributePoint3d& q : s) {
        const double dx = q.x - px, dy = q.y - py, dz = q.z - pz;
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < coincident)
            return q.attribute();
        const double w = 1.0 / d2;
        num += q.attribute() * w;
        den += w;
    }
    return num / den;
}

template <class Point, class Take>
void calculateAll(const std::vector<CGeoAttributePoint3d>& s, std::vector<Point>& points, Take take)
{
    if (s.empty())
        return;
    // The tolerance is read here, on the calling thread, which may have a
    // scoped tolerance of its own; the workers use that one.
    const double coincident = CGeoContext::gTol.equalPoint();
    const int64_t count = static_cast<int64_t>(points.size());
#pragma omp parallel for schedule(static) if (count >= 256)
    for (int64_t i = 0; i < count; ++i) {
        Point& p = points[static_cast<size_t>(i)];
        take(p, s.size() == 1 ? s[0].attribute() : weightedMean(s, p.x, p.y, p.z, coincident));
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
    p.set(s.size() == 1 ? s[0].attribute()
                        : weightedMean(s, p.x, p.y, p.z, CGeoContext::gTol.equalPoint()));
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
