// The point of a closed triangle nearest to a point (kernel internal).
#pragma once

#include "CGeoPoint3d.h"

namespace Vask {

// The point of the closed triangle a, b, c nearest to p; a triangle without
// area answers the nearest point of its edges.
CGeoPoint3d closestOnTriangle(const CGeoPoint3d& p, const CGeoPoint3d& a, const CGeoPoint3d& b,
                              const CGeoPoint3d& c);

} // namespace Vask
