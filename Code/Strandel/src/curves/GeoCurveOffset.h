// The corner and end rules of polyline offsetting, shared by the 2D polyline
// and the plan offset of the 3D polyline. Internal to the kernel.
#pragma once

#include <vector>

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

// The offset by d of a plan or spatial polyline whose distance grows from
// nothing over the first `ramp` of its length (taperStart) and shrinks to
// nothing over the last (taperEnd); a ramp longer than half the line is cut
// to half. The points where the ramps end are first inserted into pts, the
// control points of the line the helpers work on:
//   length(i, j)            its length from point i to point j
//   pointsWithin(len, from) its points within len of the start or the end
//   pointAt(len, p)         its point at len along it
//   trim(distances)         its trimmed offset by a distance per point.
template <class Point, class Length, class PointsWithin, class PointAt, class Trim>
bool taperedOffset(std::vector<Point>& pts, double ramp, double d, bool taperStart, bool taperEnd,
                   Length length, PointsWithin pointsWithin, PointAt pointAt, Trim trim)
{
    int m = static_cast<int>(pts.size());
    if (m < 2)
        return false;
    const double L = length(0, m - 1);
    double a = ramp;
    if (2.0 * a > L)
        a = L / 2.0;
    int s = pointsWithin(a, true);
    int e = pointsWithin(a, false);
    if (s + e > m)
        s = e = m / 2;
    Point S, E;
    if (taperStart && s >= 1) {
        pointAt(a, S);
        if (!S.isEqualTo(pts[static_cast<size_t>(s - 1)])) {
            pts.insert(pts.begin() + s, S);
            ++s;
            ++m;
        }
    }
    if (taperEnd) {
        pointAt(L - a, E);
        const int k = m - e;
        if (k >= 0 && k < m && !E.isEqualTo(pts[static_cast<size_t>(k)]) &&
            (!taperStart || !E.isEqualTo(S))) {
            pts.insert(pts.begin() + k, E);
            ++e;
            ++m;
        }
    }
    // A ramp of zero length keeps the full distance.
    auto ratio = [](double num, double den) { return den > 0.0 ? num / den : 1.0; };
    std::vector<double> D(static_cast<size_t>(m), d);
    if (taperStart)
        for (int i = 0; i < s && i < m; ++i)
            D[i] = ratio(length(0, i), length(0, s - 1)) * d;
    const double total = length(0, m - 1);
    if (taperEnd)
        for (int j = 0; m - e + j < m; ++j)
            if (m - e + j >= 0)
                D[m - e + j] = ratio(total - length(0, m - e + j), total - length(0, m - e)) * d;
    return trim(D);
}

} // namespace curves
} // namespace Vask
