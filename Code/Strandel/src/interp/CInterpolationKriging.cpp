#include "CInterpolationKriging.h"

#include <cminpack.h>

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

struct ModelSettings {
    double sigma;
    double start;
};

// Weight and start value of each model's fit.
bool modelSettings(_Fitting_Type type, ModelSettings& out)
{
    switch (type) {
    case 0:
        out = {0.07, 1.0};
        return true;
    case 1:
        out = {0.5, 0.0};
        return true;
    case 2:
        out = {0.2, 1.0};
        return true;
    case 3:
        out = {0.2, 1.0};
        return true;
    default:
        return false;
    }
}

struct FitData {
    const double* h;
    const double* gamma;
    _Fitting_Type type;
    double range;
    double sigma;
};

int residuals(void* p, int m, int, const double* x, double* fvec, int)
{
    const FitData& d = *static_cast<const FitData*>(p);
    for (int k = 0; k < m; ++k)
        fvec[k] = (d.gamma[k] - semivariogram(d.type, x[0], d.range, d.h[k])) / d.sigma;
    return 0;
}

double planDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

double semivariogram(_Fitting_Type type, double c, double range, double h)
{
    const double r = h / range;
    switch (type) {
    case 0:
        return c * r;
    case 1:
    case 2:
        return c * (1.0 - std::exp(-r * r));
    case 3:
        return c * (1.0 - std::exp(-r));
    default:
        return 0.0;
    }
}

double fit(size_t count, const double* distances, const double* semivariances, _Fitting_Type type,
           double range)
{
    ModelSettings settings;
    if (count == 0 || !modelSettings(type, settings) || !(range > 0.0))
        return 0.0;
    FitData data{distances, semivariances, type, range, settings.sigma};
    const int m = static_cast<int>(count);
    double x = settings.start;
    std::vector<double> fvec(count), fjac(count), wa4(count);
    double diag = 1.0, qtf = 0.0, wa1 = 0.0, wa2 = 0.0, wa3 = 0.0;
    int ipvt = 0, nfev = 0;
    // Tolerances 1e-10 and machine-precision differences; at most 200
    // iterations (two evaluations each for one parameter).
    lmdif(residuals, &data, m, 1, &x, fvec.data(), 1e-10, 1e-10, 1e-10, 400, 0.0, &diag, 1, 100.0,
          0, &nfev, fjac.data(), m, &ipvt, &qtf, &wa1, &wa2, &wa3, wa4.data());
    return x;
}

bool luDecompose(double* a, int m, int* pivots)
{
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i * m + j];
            for (int k = 0; k < i; ++k)
                sum -= a[i * m + k] * a[k * m + j];
            a[i * m + j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < m; ++i) {
            double sum = a[i * m + j];
            for (int k = 0; k < j; ++k)
                sum -= a[i * m + k] * a[k * m + j];
            a[i * m + j] = sum;
            if (std::fabs(sum) > big) {
                big = std::fabs(sum);
                imax = i;
            }
        }
        // NaN entries never make a pivot either.
        if (!(big > 0.0))
            return false;
        if (imax != j)
            for (int k = 0; k < m; ++k)
                std::swap(a[imax * m + k], a[j * m + k]);
        pivots[j] = imax;
        const double inv = 1.0 / a[j * m + j];
        for (int i = j + 1; i < m; ++i)
            a[i * m + j] *= inv;
    }
    return true;
}

void luSolve(const double* lu, int m, const int* pivots, double* b)
{
    for (int i = 0; i < m; ++i) {
        const int ip = pivots[i];
        double sum = b[ip];
        b[ip] = b[i];
        for (int k = 0; k < i; ++k)
            sum -= lu[i * m + k] * b[k];
        b[i] = sum;
    }
    for (int i = m - 1; i >= 0; --i) {
        double sum = b[i];
        for (int k = i + 1; k < m; ++k)
            sum -= lu[i * m + k] * b[k];
        b[i] = sum / lu[i * m + i];
    }
}

CInterpolationKriging::CInterpolationKriging() { setRange(40, 60); }

CInterpolationKriging::CInterpolationKriging(const std::vector<CGeoPoint3d>& samples)
{
    setRange(40, 60);
    setSamplePoints(samples);
}

CInterpolationKriging::CInterpolationKriging(const std::vector<CGeoAttributePoint3d>& samples)
{
    setRange(40, 60);
    setSamplePoints(samples);
}

CInterpolationKriging::CInterpolationKriging(const CInterpolationKriging& other)
    : CInterpolationBase(other),
      m_method(other.m_method),
      m_fittingType(other.m_fittingType),
      m_driftOrder(other.m_driftOrder),
      m_fittedCoefficient(other.m_fittedCoefficient),
      m_range(other.m_range),
      m_fixed(other.m_fixed),
      m_fixedCoefficient(other.m_fixedCoefficient)
{
}

CInterpolationKriging& CInterpolationKriging::operator=(const CInterpolationKriging& other)
{
    if (this == &other)
        return *this;
    CInterpolationBase::operator=(other);
    m_method = other.m_method;
    m_fittingType = other.m_fittingType;
    m_driftOrder = other.m_driftOrder;
    m_fittedCoefficient = other.m_fittedCoefficient;
    m_range = other.m_range;
    m_fixed = other.m_fixed;
    m_fixedCoefficient = other.m_fixedCoefficient;
    m_systemMatrix.clear();
    m_pivots.clear();
    return *this;
}

CInterpolationKriging::~CInterpolationKriging() { clear(); }

void CInterpolationKriging::setParameter(_Interpolation_Methods method, _Fitting_Type type,
                                         unsigned int driftOrder)
{
    m_method = method;
    m_fittingType = type;
    m_driftOrder = driftOrder;
    std::vector<double>().swap(m_systemMatrix);
    std::vector<int>().swap(m_pivots);
    m_fittedCoefficient = 0.0;
    m_singularCount = 0;
}

void CInterpolationKriging::setVariogramRange(double range)
{
    if (range > 0.0 && std::isfinite(range))
        m_range = range;
}

void CInterpolationKriging::fixVariogram(double coefficient)
{
    m_fixed = true;
    m_fixedCoefficient = coefficient;
}

void CInterpolationKriging::fitVariogram() { m_fixed = false; }

int CInterpolationKriging::systemSize(size_t n) const
{
    const int base = static_cast<int>(n) + 1;
    if (m_method == kUniversalKriging) {
        if (m_driftOrder == 1)
            return base + 2;
        if (m_driftOrder == 2)
            return base + 5;
        return 0;
    }
    return m_method == kOrdinaryKriging ? base : 0;
}

void CInterpolationKriging::FittingSemivariance(const std::vector<CGeoAttributePoint3d>& nb,
                                                _Fitting_Type type)
{
    const size_t n = nb.size();
    const size_t pairs = n * (n - 1) / 2;
    m_pairDistances.resize(pairs);
    m_pairSemivariances.resize(pairs);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j, ++k) {
            m_pairDistances[k] = planDistance(nb[i].x, nb[i].y, nb[j].x, nb[j].y);
            const double d = nb[i].attribute() - nb[j].attribute();
            m_pairSemivariances[k] = 0.5 * d * d;
        }
    }
    m_fittedCoefficient =
        m_fixed ? m_fixedCoefficient
                : fit(pairs, m_pairDistances.data(), m_pairSemivariances.data(), type, m_range);
    // The model values of the pairs, kept in pair order for the matrix.
    for (size_t p = 0; p < pairs; ++p)
        m_pairSemivariances[p] =
            semivariogram(type, m_fittedCoefficient, m_range, m_pairDistances[p]);
}

bool CInterpolationKriging::calculationMatrix(const std::vector<CGeoAttributePoint3d>& nb)
{
    const size_t n = nb.size();
    const int m = systemSize(n);
    m_singular = true;
    if (m <= 0)
        return false;
    m_systemMatrix.assign(static_cast<size_t>(m) * m, 0.0);
    double* a = m_systemMatrix.data();
    size_t pair = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = i + 1; k < n; ++k, ++pair) {
            a[i * m + k] = m_pairSemivariances[pair];
            a[k * m + i] = m_pairSemivariances[pair];
        }
        a[i * m + n] = 1.0;
        a[n * m + i] = 1.0;
    }
    if (m_method == kUniversalKriging) {
        for (size_t i = 0; i < n; ++i) {
            const double x = nb[i].x, y = nb[i].y;
            double drift[5] = {x, y, x * x, x * y, y * y};
            const int terms = m_driftOrder == 2 ? 5 : 2;
            for (int t = 0; t < terms; ++t) {
                a[i * m + n + 1 + t] = drift[t];
                a[(n + 1 + t) * m + i] = drift[t];
            }
        }
    }
    // Entry (0, 0) is 0: the unbiasedness row comes first.
    for (int c = 0; c < m; ++c)
        std::swap(a[c], a[n * m + c]);
    m_pivots.assign(m, 0);
    m_singular = !luDecompose(a, m, m_pivots.data());
    return true;
}

void CInterpolationKriging::calculation(CGeoAttributePoint3d& p)
{
    searchNeighbours(p, m_neighbours);
    const size_t n = m_neighbours.size();
    m_weights.clear();
    if (n == 0)
        return;
    // One shared value: every unbiased estimate is that value, while the
    // fitted model is flat and the system singular.
    bool uniform = true;
    for (size_t i = 1; i < n && uniform; ++i)
        uniform = m_neighbours[i].attribute() == m_neighbours[0].attribute();
    if (uniform) {
        p.set(m_neighbours[0].attribute());
        m_weights.assign(n, 1.0 / static_cast<double>(n));
        return;
    }
    FittingSemivariance(m_neighbours, m_fittingType);
    const bool swapped = calculationMatrix(m_neighbours);
    const int m = systemSize(n);
    if (m <= 0 || m_singular) {
        ++m_singularCount;
        return;
    }
    m_rhs.assign(m, 0.0);
    for (size_t i = 0; i < n; ++i)
        m_rhs[i] = semivariogram(m_fittingType, m_fittedCoefficient, m_range,
                                 planDistance(p.x, p.y, m_neighbours[i].x, m_neighbours[i].y));
    m_rhs[n] = 1.0;
    if (m_method == kUniversalKriging) {
        m_rhs[n + 1] = p.x;
        m_rhs[n + 2] = p.y;
        if (m_driftOrder == 2) {
            m_rhs[n + 3] = p.x * p.x;
            m_rhs[n + 4] = p.x * p.y;
            m_rhs[n + 5] = p.y * p.y;
        }
    }
    if (swapped)
        std::swap(m_rhs[0], m_rhs[n]);
    luSolve(m_systemMatrix.data(), m, m_pivots.data(), m_rhs.data());
    double value = 0.0;
    m_weights.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_weights[i] = m_rhs[i];
        value += m_rhs[i] * m_neighbours[i].attribute();
    }
    p.set(value);
}

void CInterpolationKriging::calculation(CGeoPoint3d& p)
{
    CGeoAttributePoint3d a(p, p.z);
    calculation(a);
    p.z = a.attribute();
}

void CInterpolationKriging::calculation(std::vector<CGeoAttributePoint3d>& points)
{
    for (CGeoAttributePoint3d& p : points)
        calculation(p);
}

void CInterpolationKriging::calculation(std::vector<CGeoPoint3d>& points)
{
    for (CGeoPoint3d& p : points)
        if (p.z == 0.0)
            calculation(p);
}

} // namespace Vask
