#include "CGeoBezierCurve.h"

#include <cmath>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoBezierCurve2d, CGeoSplineEnt2d)
VASK_IMPLEMENT_DYNCREATE(CGeoBezierCurve3d, CGeoSplineEnt3d)

namespace {

// The construction shared by the plan and the space curve; P is the point
// type, whose difference is a vector with length().
template <class P> P lerp(const P& a, const P& b, double t) { return a + (b - a) * t; }

// The inner control points of all segments through the fit points q with
// segments of degree k (k already lowered below q.size()), appended to out.
template <class P>
void innerControlPoints(const std::vector<P>& q, int k, double s, bool closed, std::vector<P>& out)
{
    const std::size_t n = q.size();
    // Extended list: one point before the fit points and k - 2 after them;
    // a closed list wraps around, an open one repeats its ends.
    std::vector<P> e;
    e.reserve(n + static_cast<std::size_t>(k));
    e.push_back(closed ? q[n - 2] : q[0]);
    e.insert(e.end(), q.begin(), q.end());
    for (int j = 1; j <= k - 2; ++j)
        e.push_back(closed ? q[static_cast<std::size_t>(j) % (n - 1)] : q[n - 1]);

    std::vector<P> mid(static_cast<std::size_t>(k));
    std::vector<double> len(static_cast<std::size_t>(k));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const P* w = &e[i];
        for (int j = 0; j < k; ++j) {
            mid[j] = lerp(w[j], w[j + 1], 0.5);
            len[j] = (w[j + 1] - w[j]).length();
        }
        for (int j = 0; j + 1 < k; ++j) {
            // Two empty sides (an open end repeated by the extension, or
            // coincident fit points) have one midpoint: split there.
            const double sum = len[j] + len[j + 1];
            const double ratio = sum > 0.0 ? len[j] / sum : 0.5;
            const P split = lerp(mid[j], mid[j + 1], ratio);
            out.push_back(w[j + 1] + (mid[1] - split) * s);
        }
    }
}

// The order used for n fit points: k unless it is not below n or not
// positive, then n - 1 (at least 1).
int effectiveOrder(int k, std::size_t n)
{
    if (k >= static_cast<int>(n) || k <= 0) {
        k = static_cast<int>(n) - 1;
        if (k <= 0)
            k = 1;
    }
    return k;
}

// Samples of every segment at t = m / segments, m < segments, then the last
// fit point. Empty when the control list does not belong to the fit points.
template <class P>
std::vector<P> sampleCurve(const std::vector<P>& q, const std::vector<P>& c, int k, int segments)
{
    std::vector<P> out;
    const std::size_t n = q.size();
    if (n == 0 || !(n >= 3 || c.size() == 2 * (n - 1)))
        return out;
    if (k > 0 && c.size() >= (n - 1) * static_cast<std::size_t>(k - 1) && segments > 0) {
        // Binomial coefficients of degree k, row by row.
        std::vector<double> binom(1, 1.0);
        for (int r = 1; r <= k; ++r) {
            std::vector<double> next(static_cast<std::size_t>(r) + 1, 1.0);
            for (int j = 1; j < r; ++j)
                next[j] = binom[j - 1] + binom[j];
            binom.swap(next);
        }
        std::vector<P> ctrl(static_cast<std::size_t>(k) + 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            ctrl[0] = q[i];
            for (int j = 1; j < k; ++j)
                ctrl[j] = c[i * static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1)];
            ctrl[k] = q[i + 1];
            for (int m = 0; m < segments; ++m) {
                const double t = double(m) / segments;
                // Sum of offsets from the first control point keeps survey
                // coordinates precise.
                P p = ctrl[0];
                for (int j = 1; j <= k; ++j)
                    p = p + (ctrl[j] - ctrl[0]) *
                                (binom[j] * std::pow(1.0 - t, k - j) * std::pow(t, j));
                out.push_back(p);
            }
        }
    }
    out.push_back(q[n - 1]);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Plan curve

CGeoBezierCurve2d::CGeoBezierCurve2d(int order, double smoothCoefficient)
    : m_smooth(smoothCoefficient),
      m_order(order)
{
}

CGeoBezierCurve2d::CGeoBezierCurve2d(const std::vector<CGeoPoint2d>& points, bool areControlPoints)
{
    if (areControlPoints) {
        m_controlPoints = points;
    } else {
        m_fitPoints = points;
        buildControlPoints();
    }
}

CGeoBezierCurve2d::CGeoBezierCurve2d(const CGeoBezierCurve2d& other)
    : CGeoSplineEnt2d(other),
      m_fitPoints(other.m_fitPoints),
      m_smooth(other.m_smooth),
      m_order(other.m_order)
{
}

CGeoBezierCurve2d& CGeoBezierCurve2d::operator=(const CGeoBezierCurve2d& other)
{
    if (this != &other) {
        m_controlPoints = other.m_controlPoints;
        m_fitPoints = other.m_fitPoints;
        m_smooth = other.m_smooth;
        m_order = other.m_order;
    }
    return *this;
}

void CGeoBezierCurve2d::setOrder(int k)
{
    if (k != m_order) {
        m_order = k;
        buildControlPoints();
    }
}

void CGeoBezierCurve2d::setSmoothCoefficient(double s)
{
    if (!(s == m_smooth)) {
        m_smooth = s;
        buildControlPoints();
    }
}

void CGeoBezierCurve2d::setFitPoints(const std::vector<CGeoPoint2d>& points)
{
    clear();
    m_fitPoints = points;
    buildControlPoints();
}

void CGeoBezierCurve2d::buildControlPoints()
{
    clear();
    const std::size_t n = m_fitPoints.size();
    m_order = effectiveOrder(m_order, n);
    if (n < 2)
        return; // no segment
    const bool closed = m_fitPoints.front() == m_fitPoints.back();
    innerControlPoints(m_fitPoints, m_order, m_smooth, closed, m_controlPoints);
}

CGeoPolyline2d CGeoBezierCurve2d::convertToPolyline2d(int segments) const
{
    const std::vector<CGeoPoint2d> pts =
        sampleCurve(m_fitPoints, m_controlPoints, m_order, segments);
    if (pts.empty())
        return CGeoPolyline2d();
    return CGeoPolyline2d(pts).mergeCoincidencePnt(CGeoContext::gTol);
}

// ---------------------------------------------------------------------------
// Space curve

CGeoBezierCurve3d::CGeoBezierCurve3d(int order, double smoothCoefficient)
    : m_smooth(smoothCoefficient),
      m_order(order)
{
}

CGeoBezierCurve3d::CGeoBezierCurve3d(const std::vector<CGeoPoint3d>& points, bool areControlPoints)
{
    if (areControlPoints) {
        setControlPoints(points);
    } else {
        m_fitPoints = points;
        buildControlPoints();
    }
}

CGeoBezierCurve3d::CGeoBezierCurve3d(const CGeoBezierCurve3d& other)
    : CGeoSplineEnt3d(other),
      m_fitPoints(other.m_fitPoints),
      m_smooth(other.m_smooth),
      m_order(other.m_order)
{
}

CGeoBezierCurve3d& CGeoBezierCurve3d::operator=(const CGeoBezierCurve3d& other)
{
    if (this != &other) {
        setControlPoints(other.m_controlPoints);
        m_fitPoints = other.m_fitPoints;
        m_smooth = other.m_smooth;
        m_order = other.m_order;
    }
    return *this;
}

void CGeoBezierCurve3d::setOrder(int k)
{
    if (k != m_order) {
        m_order = k;
        buildControlPoints();
    }
}

void CGeoBezierCurve3d::setSmoothCoefficient(double s)
{
    if (!(s == m_smooth)) {
        m_smooth = s;
        buildControlPoints();
    }
}

void CGeoBezierCurve3d::setFitPoints(const std::vector<CGeoPoint3d>& points)
{
    clear();
    m_fitPoints = points;
    buildControlPoints();
}

void CGeoBezierCurve3d::buildControlPoints()
{
    clear();
    const std::size_t n = m_fitPoints.size();
    m_order = effectiveOrder(m_order, n);
    if (n < 2)
        return; // no segment
    const bool closed = m_fitPoints.front().isEqualTo(m_fitPoints.back(), CGeoContext::gTol);
    std::vector<CGeoPoint3d> inner;
    innerControlPoints(m_fitPoints, m_order, m_smooth, closed, inner);
    setControlPoints(inner);
}

CGeoPolyline3d CGeoBezierCurve3d::convertToPolyline3d(int segments) const
{
    const std::vector<CGeoPoint3d> pts =
        sampleCurve(m_fitPoints, m_controlPoints, m_order, segments);
    if (pts.empty())
        return CGeoPolyline3d();
    return CGeoPolyline3d(pts).mergeCoincidencePnt(CGeoContext::gTol);
}

} // namespace Vask
