#include "CInterpolationIDW.h"

#include "CGeoTol.h"

namespace Vask {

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
    double num = 0.0, den = 0.0;
    for (const CGeoAttributePoint3d& q : s) {
        const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < coincident) {
            p.set(q.attribute());
            return;
        }
        num += q.attribute() / d2;
        den += 1.0 / d2;
    }
    p.set(num / den);
}

void CInterpolationIDW::calculation(CGeoPoint3d& p) const
{
    CGeoAttributePoint3d a(p, p.z);
    calculation(a);
    p.z = a.attribute();
}

void CInterpolationIDW::calculation(std::vector<CGeoAttributePoint3d>& points) const
{
    for (CGeoAttributePoint3d& p : points)
        calculation(p);
}

void CInterpolationIDW::calculation(std::vector<CGeoPoint3d>& points) const
{
    for (CGeoPoint3d& p : points)
        calculation(p);
}

} // namespace Vask
