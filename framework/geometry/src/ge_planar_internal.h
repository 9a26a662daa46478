// Small helpers shared by the planar sources of this library (not exported).
#ifndef VENNICK_GE_PLANAR_INTERNAL_H
#define VENNICK_GE_PLANAR_INTERNAL_H

#include <cmath>

namespace ge_planar_detail {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

inline double dist2d(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

// Coordinates of (x, y) in the frame whose origin is (x0, y0) and whose
// u axis has the polar angle a.
inline void toFrame(double& x, double& y, double x0, double y0, double a)
{
    x -= x0;
    y -= y0;
    const double c = std::cos(a), s = std::sin(a);
    const double u = x * c + y * s;
    const double v = y * c - x * s;
    x = u;
    y = v;
}

// Inverse of toFrame.
inline void fromFrame(double& x, double& y, double x0, double y0, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    const double u = x * c - y * s;
    const double v = y * c + x * s;
    x = u + x0;
    y = v + y0;
}

// Reduces an angle to [0, 2*pi) with one fmod; NaN for non-finite input.
inline double reduceAngle(double a)
{
    if (!std::isfinite(a))
        return std::nan("");
    double r = std::fmod(a, kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    if (r >= kTwoPi) // a tiny negative value plus 2*pi can round up to 2*pi
        r = 0.0;
    return r;
}

} // namespace ge_planar_detail

#endif
