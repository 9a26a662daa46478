// Tolerant comparison of doubles and point-list functions.
#pragma once

#include "CGeoPoint3d.h"

#include <vector>

namespace Vask {

class CGeoPlane;

// 0 when a == b or |a - b| < tol, else 1 when a > b, else -1.
STRANDEL_API int CompDouble(double a, double b, double tol);
// As CompDouble, but for magnitudes below 1 the difference is also measured
// relative to the larger magnitude.
STRANDEL_API int compareDouble(double a, double b, double tol);

STRANDEL_API bool pointFind(const std::vector<CGeoPoint3d>& points, const CGeoPoint3d& p,
                            const CGeoTol& tol = CGeoContext::gTol);
STRANDEL_API bool pointFind(const std::vector<CGeoPoint2d>& points, const CGeoPoint2d& p,
                            const CGeoTol& tol = CGeoContext::gTol);
// Plan match; on a match z receives the element's z.
STRANDEL_API bool pointFind(const std::vector<CGeoPoint3d>& points, const CGeoPoint2d& p, double& z,
                            const CGeoTol& tol = CGeoContext::gTol);

// Sorts in exact lexicographic order (no tolerance), then drops every point
// that is equal within tolerance to a point kept before it; the first point
// of a cluster in sorted order survives.
STRANDEL_API void pointSimilarity(std::vector<CGeoPoint2d>& points,
                                  const CGeoTol& tol = CGeoContext::gTol);
STRANDEL_API void pointSimilarity(std::vector<CGeoPoint3d>& points,
                                  const CGeoTol& tol = CGeoContext::gTol);
STRANDEL_API void pointSimilarity(std::vector<CGeoVertex3d>& points,
                                  const CGeoTol& tol = CGeoContext::gTol);
STRANDEL_API void pointSimilarity(const std::vector<CGeoPoint3d>& in, std::vector<CGeoPoint3d>& out,
                                  const CGeoTol& tol = CGeoContext::gTol);
// As pointSimilarity, comparing plan positions only (the smallest z survives).
STRANDEL_API void pointSimilarity2d(std::vector<CGeoPoint3d>& points,
                                    const CGeoTol& tol = CGeoContext::gTol);
// Merges source into target (sorted by x then y), dropping points whose plan
// position is already present within tolerance.
STRANDEL_API void pointsMerge(std::vector<CGeoPoint3d>& target,
                              const std::vector<CGeoPoint3d>& source,
                              const CGeoTol& tol = CGeoContext::gTol);
// Thins clouds above 3000 points to about one point per occupied grid cell;
// false (list unchanged) for clouds wider than 50000 in x or y.
STRANDEL_API bool pointFilter(std::vector<CGeoPoint3d>& points);

STRANDEL_API bool pointsTo2D(const std::vector<CGeoPoint3d>& in, std::vector<CGeoPoint2d>& out);
STRANDEL_API bool pointsTo3D(const std::vector<CGeoPoint2d>& in, std::vector<CGeoPoint3d>& out);
// Through a plane: x and y in the plane's local frame, and back from (x, y, 0)
// of that frame to world coordinates.
STRANDEL_API bool pointsTo2D(const std::vector<CGeoPoint3d>& in, const CGeoPlane& plane,
                             std::vector<CGeoPoint2d>& out);
STRANDEL_API bool pointsTo3D(const std::vector<CGeoPoint2d>& in, const CGeoPlane& plane,
                             std::vector<CGeoPoint3d>& out);

} // namespace Vask
