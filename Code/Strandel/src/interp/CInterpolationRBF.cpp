/*
 * Estimates an attribute at a point from nearby samples with radial basis functions. The
 * neighbours of the query point are gathered, a square system built from their mutual plan
 * distances is solved for one weight each, and the weighted sum of the same function at the query
 * point is the result. The overloads for plain points and for lists all end in the single
 * attribute-point calculation, which leaves its point as it was when no estimate can be made.
 */
#include "CInterpolationRBF.h"

#include "CInterpolationKriging.h"

#include <cmath>
#include <vector>

namespace Vask {

namespace {

// Multiquadric kernel in plan: z takes no part, and the 1.0 under the root keeps the value at 1 or
// more, even for coincident points.
double phi(double x1, double y1, double x2, double y2)
{
    const double dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy + 1.0);
}

} // namespace

CInterpolationRBF::CInterpolationRBF() { setRange(40, 60); }

CInterpolationRBF::CInterpolationRBF(const std::vector<CGeoPoint3d>& samples)
{
    setRange(40, 60);
    setSamplePoints(samples);
}

CInterpolationRBF::CInterpolationRBF(const std::vector<CGeoAttributePoint3d>& samples)
{
    setRange(40, 60);
    setSamplePoints(samples);
}

CInterpolationRBF::~CInterpolationRBF() { clear(); }

bool CInterpolationRBF::calculationMatrix(const std::vector<CGeoAttributePoint3d>& nb,
                                          double* weights) const
{
    const int n = static_cast<int>(nb.size());
    std::vector<double> a(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k)
            a[static_cast<size_t>(i) * n + k] = phi(nb[i].x, nb[i].y, nb[k].x, nb[k].y);
        // The array carries the sample values in as the right-hand side and the solved weights
        // out.
        weights[i] = nb[i].attribute();
    }
    std::vector<int> pivots(n);
    if (!luDecompose(a.data(), n, pivots.data()))
        return false;
    luSolve(a.data(), n, pivots.data(), weights);
    return true;
}

void CInterpolationRBF::calculation(CGeoAttributePoint3d& p) const
{
    const std::vector<CGeoAttributePoint3d>& s = samples();
    if (s.empty())
        return;
    // One sample gives a constant surface, so no system is solved.
    if (s.size() == 1) {
        p.set(s[0].attribute());
        return;
    }
    std::vector<CGeoAttributePoint3d> nb;
    searchNeighbours(p, nb);
    if (nb.empty())
        return;
    std::vector<double> w(nb.size());
    if (!calculationMatrix(nb, w.data()))
        return;
    double value = 0.0;
    for (size_t i = 0; i < nb.size(); ++i)
        value += w[i] * phi(p.x, p.y, nb[i].x, nb[i].y);
    p.set(value);
}

void CInterpolationRBF::calculation(CGeoPoint3d& p) const
{
    // The point's own z seeds the attribute, so when no estimate is made the same z is written
    // back.
    CGeoAttributePoint3d a(p, p.z);
    calculation(a);
    p.z = a.attribute();
}

void CInterpolationRBF::calculation(std::vector<CGeoAttributePoint3d>& points) const
{
    for (size_t i : planOrder(points))
        calculation(points[i]);
}

void CInterpolationRBF::calculation(std::vector<CGeoPoint3d>& points) const
{
    for (size_t i : planOrder(points))
        calculation(points[i]);
}

} // namespace Vask
