// The corner and end rules of polyline offsetting, shared by the 2D polyline
// and the plan offset of the 3D polyline. Internal to the kernel.
#pragma once

#include "CGeoPoint2d.h"

namespace Vask {
namespace curves {

// The offset of corner C between P and N by d on the requested side: on the
// corner bisector where both legs moved by d meet. A fold-back corner moves
// square to its incoming leg.
CGeoPoint2d cornerOffset(bool left, const CGeoPoint2d& P, const CGeoPoint2d& C,
                         const CGeoPoint2d& N, double d);

// `at` moved by d square to the direction from -> to.
CGeoPoint2d endOffset(bool left, const CGeoPoint2d& from, const CGeoPoint2d& to,
                      const CGeoPoint2d& at, double d);

} // namespace curves
} // namespace Vask
