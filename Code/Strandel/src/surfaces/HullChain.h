// Shared monotone-chain hull of the hull class and the free hull functions.
#pragma once

#include "CGeoPoint3d.h"
#include "CGeoTol.h"

#include <vector>

namespace Vask {
namespace hull {

// Drops the points that lie clearly inside the octagon of the cloud's
// extreme points in eight directions (they can be neither hull vertices nor
// on a hull edge, nor merge with such points under the point tolerance).
void dropInterior(std::vector<CGeoPoint3d>& points, double pointTol);

// Monotone chain of the points merged within tol: the hull counter-clockwise
// from the smallest point, without the closing repeat. Answers the number of
// distinct plan positions; `collinear` tells whether they all lie on one
// line (then `out` holds them in order along the line).
std::size_t monotoneChain(std::vector<CGeoPoint3d> points, const CGeoTol& tol,
                          std::vector<CGeoPoint3d>& out, bool& collinear);

// Removes the vertices of a closed ring (no repeated last point) that do not
// make a strict left turn with their neighbours (exact test).
void removeNonConvex(std::vector<CGeoPoint3d>& ring);

} // namespace hull
} // namespace Vask
