// The 3D segment turned into a polyline and into its plan view.
#include "CGeoLine2d.h"
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"

#include <cmath>
#include <vector>

namespace Vask {

CGeoLineSeg2d CGeoLineSeg3d::convert2d() const
{
    return CGeoLineSeg2d(CGeoPoint2d(m_start.x, m_start.y), CGeoPoint2d(m_end.x, m_end.y));
}

CGeoPolyline3d CGeoLineSeg3d::convert(double step, bool in3d, const CGeoTol& tol) const
{
    CGeoPolyline3d result;
    if (!(step > tol.equalPoint()))
        return result;
    const double measured = in3d ? length() : std::hypot(m_end.x - m_start.x, m_end.y - m_start.y);
    const double parts = measured / step;
    double whole = std::floor(parts);
    if (parts - whole >= 0.5)
        whole += 1.0;
    std::vector<CGeoPoint3d> points;
    if (!(whole > 1.0)) {
        points.push_back(m_start);
        points.push_back(m_end);
    } else if (whole > 2147483647.0 || !average(static_cast<int>(whole), points)) {
        // More parts than a count can hold, or a subdivision that failed.
        return result;
    }
    result.setControlPoints(points);
    return result;
}

} // namespace Vask
