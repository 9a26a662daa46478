// Distance from a point to an axis-aligned box, for the kernel's box trees.
// Internal to the kernel.
#pragma once

#include "CGeoPoint3d.h"

namespace Vask {

// The squared distance from p to the box spanned by b.lo and b.hi (0 inside).
template <class Box> inline double squaredDistanceToBox(const CGeoPoint3d& p, const Box& b)
{
    const double c[3] = {p.x, p.y, p.z};
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double e = c[k] < b.lo[k] ? b.lo[k] - c[k] : (c[k] > b.hi[k] ? c[k] - b.hi[k] : 0.0);
        d += e * e;
    }
    return d;
}

} // namespace Vask
