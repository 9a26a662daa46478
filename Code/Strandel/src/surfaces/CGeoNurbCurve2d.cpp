#include "CGeoNurbCurve2d.h"

#include "CGeoPolyline2d.h"
#include "GeoParallel.h"

#include <cmath>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoNurbCurve2d, CObject)

namespace {

// Solves the cyclic system x[k-1] + 4 x[k] + x[k+1] = 6 r[k-1] (indices
// modulo n, n >= 3: row k asks for fit coordinate k - 1) by the
// Sherman-Morrison correction of two tridiagonal solves. The matrix is
// strictly diagonally dominant, so no pivoting is needed.
void solveCyclic(const std::vector<double>& r, std::vector<double>& x)
{
    const std::size_t n = r.size();
    std::vector<double> d(n);
    for (std::size_t k = 0; k < n; ++k)
        d[k] = 6.0 * r[(k + n - 1) % n];
    // A = T + u v^T with u = (gamma, 0, ..., 0, 1), v = (1, 0, ..., 0, 1 / gamma);
    // T has 4 - gamma at (0, 0) and 4 - 1 / gamma at (n-1, n-1).
    const double gamma = -4.0;
    std::vector<double> diag(n, 4.0);
    diag[0] = 4.0 - gamma;
    diag[n - 1] = 4.0 - 1.0 / gamma;
    auto thomas = [&](const std::vector<double>& rhs, std::vector<double>& out) {
        std::vector<double> c(n), r(n);
        c[0] = 1.0 / diag[0];
        r[0] = rhs[0] / diag[0];
        for (std::size_t i = 1; i < n; ++i) {
            const double m = diag[i] - c[i - 1];
            c[i] = 1.0 / m;
            r[i] = (rhs[i] - r[i - 1]) / m;
        }
        out.assign(n, 0.0);
        out[n - 1] = r[n - 1];
        for (std::size_t i = n - 1; i-- > 0;)
            out[i] = r[i] - c[i] * out[i + 1];
    };
    std::vector<double> y, z;
    thomas(d, y);
    std::vector<double> u(n, 0.0);
    u[0] = gamma;
    u[n - 1] = 1.0;
    thomas(u, z);
    const double vy = y[0] + y[n - 1] / gamma;
    const double vz = z[0] + z[n - 1] / gamma;
    const double f = vy / (1.0 + vz);
    x.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = y[i] - f * z[i];
}

} // namespace

CGeoNurbCurve2d::CGeoNurbCurve2d(const std::vector<CGeoPoint2d>& controlPoints, bool closed)
    : m_controlPoints(controlPoints)
{
    if (closed && !m_controlPoints.empty() && !(m_controlPoints.front() == m_controlPoints.back()))
        m_controlPoints.push_back(m_controlPoints.front());
}

void CGeoNurbCurve2d::setFitPoints(const std::vector<CGeoPoint2d>& points)
{
    m_controlPoints.clear();
    m_fitPoints = points;
    buildControlPoints();
}

void CGeoNurbCurve2d::buildControlPoints()
{
    m_controlPoints.clear();
    const std::size_t n = m_fitPoints.size();
    if (n < 3)
        return; // the periodic system needs three points
    // Both loops run over the index range of arrays sized from the fit
    // points, each iteration writing its own element: no bounds checks that
    // could throw inside the parallel region, no locks, and the same result
    // on any number of threads.
    std::vector<double> rx(n), ry(n);
    const std::ptrdiff_t sn = static_cast<std::ptrdiff_t>(n);
    const CGeoPoint2d* fit = m_fitPoints.data();
#pragma omp parallel for schedule(static) if (parallel::worth(sn))
    for (std::ptrdiff_t k = 0; k < sn; ++k) {
        rx[static_cast<std::size_t>(k)] = fit[k].x;
        ry[static_cast<std::size_t>(k)] = fit[k].y;
    }
    std::vector<double> x, y;
    solveCyclic(rx, x);
    solveCyclic(ry, y);
    m_controlPoints.resize(n);
    CGeoPoint2d* control = m_controlPoints.data();
#pragma omp parallel for schedule(static) if (parallel::worth(sn))
    for (std::ptrdiff_t k = 0; k < sn; ++k)
        control[k] = CGeoPoint2d(x[static_cast<std::size_t>(k)], y[static_cast<std::size_t>(k)]);
}

std::vector<CGeoPoint2d> CGeoNurbCurve2d::convertToPoints(double segments) const
{
    std::vector<CGeoPoint2d> out;
    const std::size_t n = m_fitPoints.size();
    if (m_controlPoints.size() < 3 || n < 3 || m_controlPoints.size() != n)
        return out;
    const double sd = std::trunc(segments);
    const long long s = std::isfinite(sd) && sd > 1 ? static_cast<long long>(std::min(sd, 1e6)) : 1;
    const CGeoPoint2d& last = m_fitPoints[n - 1];
    std::vector<CGeoPoint2d> pts;
    pts.reserve(n * static_cast<std::size_t>(s) + 1);
    for (std::size_t index = 0; index < n; ++index) {
        pts.push_back(m_fitPoints[index]);
        for (long long i = 1; i < s; ++i) {
            const double t = static_cast<double>(i) / segments;
            const double t2 = t * t, t3 = t2 * t;
            const double b0 = (1 - t) * (1 - t) * (1 - t) / 6.0;
            const double b1 = (3 * t3 - 6 * t2 + 4) / 6.0;
            const double b2 = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6.0;
            const double b3 = t3 / 6.0;
            const CGeoPoint2d& p0 = m_controlPoints[index];
            const CGeoPoint2d& p1 = m_controlPoints[(index + 1) % n];
            const CGeoPoint2d& p2 = m_controlPoints[(index + 2) % n];
            const CGeoPoint2d& p3 = m_controlPoints[(index + 3) % n];
            pts.emplace_back(b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                             b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y);
        }
        if (m_fitPoints[index] == last)
            pts.push_back(m_fitPoints[(index + 1) % n]);
    }
    // Coincident neighbours merged (the first of a run stays).
    for (const CGeoPoint2d& p : pts)
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    return out;
}

CGeoPolyline2d CGeoNurbCurve2d::convertToPolyline2d(double segments) const
{
    return CGeoPolyline2d(convertToPoints(segments));
}

} // namespace Vask
