#include "CInterpolationKriging.h"
#include "GeoParallel.h"

#include <cminpack.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// Every model is its coefficient times a shape of the distance alone, so the
// shapes are worked out once per fit and each evaluation is a product.
struct FitData {
    const double* shape;
    const double* gamma;
    double sigma;
};

int residuals(void* p, int m, int, const double* x, double* fvec, int)
{
    const FitData& d = *static_cast<const FitData*>(p);
    const double c = x[0];
    int k = 0;
#ifdef __SSE2__
    // Two residuals at a time; each lane rounds as the plain expression.
    const __m128d vc = _mm_set1_pd(c), vs = _mm_set1_pd(d.sigma);
    for (; k + 2 <= m; k += 2) {
        const __m128d g = _mm_loadu_pd(d.gamma + k), sh = _mm_loadu_pd(d.shape + k);
        _mm_storeu_pd(fvec + k, _mm_div_pd(_mm_sub_pd(g, _mm_mul_pd(vc, sh)), vs));
    }
#endif
    for (; k < m; ++k)
        fvec[k] = (d.gamma[k] - c * d.shape[k]) / d.sigma;
    return 0;
}

// The Levenberg-Marquardt fit of the coefficient to the semivariances, given
// the model's shape at every distance.
double fitShapes(size_t count, const double* shapes, const double* semivariances,
                 const ModelSettings& settings)
{
    FitData data{shapes, semivariances, settings.sigma};
    const int m = static_cast<int>(count);
    double x = settings.start;
    thread_local std::vector<double> fvec, fjac, wa4;
    fvec.resize(count);
    fjac.resize(count);
    wa4.resize(count);
    double diag = 1.0, qtf = 0.0, wa1 = 0.0, wa2 = 0.0, wa3 = 0.0;
    int ipvt = 0, nfev = 0;
    // Tolerances 1e-10 and machine-precision differences; at most 200
    // iterations (two evaluations each for one parameter).
    lmdif(residuals, &data, m, 1, &x, fvec.data(), 1e-10, 1e-10, 1e-10, 400, 0.0, &diag, 1, 100.0,
          0, &nfev, fjac.data(), m, &ipvt, &qtf, &wa1, &wa2, &wa3, wa4.data());
    return x;
}

double planDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x1 - x2, dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

// The models, inline for the loops over pairs and neighbours; the
// exported semivariogram() is this function.
inline double modelOfRatio(_Fitting_Type type, double c, double r)
{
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

inline double model(_Fitting_Type type, double c, double range, double h)
{
    return modelOfRatio(type, c, h / range);
}

} // namespace

double semivariogram(_Fitting_Type type, double c, double range, double h)
{
    return model(type, c, range, h);
}

double fit(size_t count, const double* distances, const double* semivariances, _Fitting_Type type,
           double range)
{
    ModelSettings settings;
    if (count == 0 || !modelSettings(type, settings) || !(range > 0.0))
        return 0.0;
    std::vector<double> shapes(count);
    for (size_t k = 0; k < count; ++k)
        shapes[k] = semivariogram(type, 1.0, range, distances[k]);
    return fitShapes(count, shapes.data(), semivariances, settings);
}

namespace {

// Column j of rows i .. i+3 less their products with rows 0 .. kEnd-1, each
// sum taken in ascending k.
void subtractFourRows(const double* a, int m, int i, int j, int kEnd, double s[4])
{
    const double* r0 = a + static_cast<size_t>(i) * m;
    const double* r1 = r0 + m;
    const double* r2 = r1 + m;
    const double* r3 = r2 + m;
    s[0] = r0[j];
    s[1] = r1[j];
    s[2] = r2[j];
    s[3] = r3[j];
    for (int k = 0; k < kEnd; ++k) {
        const double akj = a[static_cast<size_t>(k) * m + j];
        s[0] -= r0[k] * akj;
        s[1] -= r1[k] * akj;
        s[2] -= r2[k] * akj;
        s[3] -= r3[k] * akj;
    }
}

// The same for rows i .. i+7.
void subtractEightRows(const double* a, int m, int i, int j, int kEnd, double s[8])
{
    const double* r0 = a + static_cast<size_t>(i) * m;
    const double* r1 = r0 + m;
    const double* r2 = r1 + m;
    const double* r3 = r2 + m;
    const double* r4 = r3 + m;
    const double* r5 = r4 + m;
    const double* r6 = r5 + m;
    const double* r7 = r6 + m;
    double s0 = r0[j], s1 = r1[j], s2 = r2[j], s3 = r3[j];
    double s4 = r4[j], s5 = r5[j], s6 = r6[j], s7 = r7[j];
    for (int k = 0; k < kEnd; ++k) {
        const double akj = a[static_cast<size_t>(k) * m + j];
        s0 -= r0[k] * akj;
        s1 -= r1[k] * akj;
        s2 -= r2[k] * akj;
        s3 -= r3[k] * akj;
        s4 -= r4[k] * akj;
        s5 -= r5[k] * akj;
        s6 -= r6[k] * akj;
        s7 -= r7[k] * akj;
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
    s[4] = s4;
    s[5] = s5;
    s[6] = s6;
    s[7] = s7;
}

} // namespace

bool luDecompose(double* a, int m, int* pivots)
{
    // Crout's order: column by column, the upper entries by forward
    // substitution, then the lower entries and the pivot. Each entry's sum is
    // taken over k in ascending order as in the textbook loop; rows are only
    // worked several at a time (eight or four below the diagonal, four
    // above) so that their independent sums overlap.
    for (int j = 0; j < m; ++j) {
        // Upper part, rows 0 .. j-1: a row needs the finished entries of the
        // rows above it in this column.
        int i = 0;
        for (; i + 4 <= j; i += 4) {
            double s[4];
            subtractFourRows(a, m, i, j, i, s);
            const double* r = a + static_cast<size_t>(i) * m;
            s[1] -= r[m + i] * s[0];
            s[2] -= r[2 * m + i] * s[0];
            s[3] -= r[3 * m + i] * s[0];
            s[2] -= r[2 * m + i + 1] * s[1];
            s[3] -= r[3 * m + i + 1] * s[1];
            s[3] -= r[3 * m + i + 2] * s[2];
            for (int t = 0; t < 4; ++t)
                a[static_cast<size_t>(i + t) * m + j] = s[t];
        }
        for (; i < j; ++i) {
            const double* ri = a + static_cast<size_t>(i) * m;
            double sum = ri[j];
            for (int k = 0; k < i; ++k)
                sum -= ri[k] * a[static_cast<size_t>(k) * m + j];
            a[static_cast<size_t>(i) * m + j] = sum;
        }
        // Lower part, rows j .. m-1: independent of each other.
        i = j;
        for (; i + 8 <= m; i += 8) {
            double s[8];
            subtractEightRows(a, m, i, j, j, s);
            for (int t = 0; t < 8; ++t)
                a[static_cast<size_t>(i + t) * m + j] = s[t];
        }
        for (; i + 4 <= m; i += 4) {
            double s[4];
            subtractFourRows(a, m, i, j, j, s);
            for (int t = 0; t < 4; ++t)
                a[static_cast<size_t>(i + t) * m + j] = s[t];
        }
        for (; i < m; ++i) {
            const double* ri = a + static_cast<size_t>(i) * m;
            double sum = ri[j];
            for (int k = 0; k < j; ++k)
                sum -= ri[k] * a[static_cast<size_t>(k) * m + j];
            a[static_cast<size_t>(i) * m + j] = sum;
        }
        // The pivot: the first row of largest magnitude.
        double big = 0.0;
        int imax = j;
        for (int r = j; r < m; ++r) {
            const double v = std::fabs(a[static_cast<size_t>(r) * m + j]);
            if (v > big) {
                big = v;
                imax = r;
            }
        }
        // NaN entries never make a pivot either.
        if (!(big > 0.0))
            return false;
        if (imax != j)
            for (int k = 0; k < m; ++k)
                std::swap(a[static_cast<size_t>(imax) * m + k], a[static_cast<size_t>(j) * m + k]);
        pivots[j] = imax;
        const double inv = 1.0 / a[static_cast<size_t>(j) * m + j];
        for (int r = j + 1; r < m; ++r)
            a[static_cast<size_t>(r) * m + j] *= inv;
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
      m_range(other.m_range),
      m_fixed(other.m_fixed),
      m_fixedCoefficient(other.m_fixedCoefficient)
{
    m_work.fittedCoefficient = other.m_work.fittedCoefficient;
}

CInterpolationKriging& CInterpolationKriging::operator=(const CInterpolationKriging& other)
{
    if (this == &other)
        return *this;
    CInterpolationBase::operator=(other);
    m_method = other.m_method;
    m_fittingType = other.m_fittingType;
    m_driftOrder = other.m_driftOrder;
    m_range = other.m_range;
    m_fixed = other.m_fixed;
    m_fixedCoefficient = other.m_fixedCoefficient;
    const double fitted = other.m_work.fittedCoefficient;
    const std::vector<double> weights = m_work.weights;
    m_work = Workspace();
    m_work.fittedCoefficient = fitted;
    m_work.weights = weights;
    return *this;
}

CInterpolationKriging::~CInterpolationKriging() { clear(); }

bool CInterpolationKriging::SystemSettings::operator==(const SystemSettings& o) const
{
    return method == o.method && type == o.type && driftOrder == o.driftOrder && range == o.range &&
           fixed == o.fixed && fixedCoefficient == o.fixedCoefficient;
}

CInterpolationKriging::SystemSettings CInterpolationKriging::settings() const
{
    SystemSettings s;
    s.method = m_method;
    s.type = m_fittingType;
    s.driftOrder = m_driftOrder;
    s.range = m_range;
    s.fixed = m_fixed;
    s.fixedCoefficient = m_fixedCoefficient;
    return s;
}

void CInterpolationKriging::setParameter(_Interpolation_Methods method, _Fitting_Type type,
                                         unsigned int driftOrder)
{
    m_method = method;
    m_fittingType = type;
    m_driftOrder = driftOrder;
    const std::vector<double> weights = m_work.weights;
    m_work = Workspace();
    m_work.weights = weights;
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
    fitSemivariance(nb, type, m_work);
}

bool CInterpolationKriging::calculationMatrix(const std::vector<CGeoAttributePoint3d>& nb)
{
    decompose(nb, m_work);
    return m_work.swapped;
}

void CInterpolationKriging::fitSemivariance(const std::vector<CGeoAttributePoint3d>& nb,
                                            _Fitting_Type type, Workspace& w) const
{
    const size_t n = nb.size();
    const size_t pairs = n * (n - 1) / 2;
    w.pairShapes.resize(pairs);
    w.pairSemivariances.resize(pairs);
    // Plan coordinates from the first neighbour in units of the range, so
    // that a pair's distance is its ratio to the range; then that ratio for
    // every pair in pair order, two pairs at a time where the processor has
    // two-lane arithmetic (each lane rounds as the plain expression).
    w.planX.resize(n);
    w.planY.resize(n);
    for (size_t i = 0; i < n; ++i) {
        w.planX[i] = (nb[i].x - nb[0].x) / m_range;
        w.planY[i] = (nb[i].y - nb[0].y) / m_range;
    }
    const double* px = w.planX.data();
    const double* py = w.planY.data();
    double* shapes = w.pairShapes.data();
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t j = i + 1;
#ifdef __SSE2__
        const __m128d xi = _mm_set1_pd(px[i]), yi = _mm_set1_pd(py[i]);
        for (; j + 2 <= n; j += 2, k += 2) {
            const __m128d dx = _mm_sub_pd(xi, _mm_loadu_pd(px + j));
            const __m128d dy = _mm_sub_pd(yi, _mm_loadu_pd(py + j));
            _mm_storeu_pd(shapes + k,
                          _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))));
        }
#endif
        for (; j < n; ++j, ++k)
            shapes[k] = planDistance(px[i], py[i], px[j], py[j]);
    }
    // The models at unit coefficient (the linear one is the ratio itself);
    // c * shape is bit for bit the model value at coefficient c.
    if (type != 0)
        for (size_t p = 0; p < pairs; ++p)
            shapes[p] = modelOfRatio(type, 1.0, shapes[p]);
    ModelSettings fitting;
    if (m_fixed) {
        // The empirical semivariances only serve the fit.
        w.fittedCoefficient = m_fixedCoefficient;
    } else if (pairs == 0 || !modelSettings(type, fitting) || !(m_range > 0.0)) {
        w.fittedCoefficient = 0.0;
    } else {
        k = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j, ++k) {
                const double d = nb[i].attribute() - nb[j].attribute();
                w.pairSemivariances[k] = 0.5 * d * d;
            }
        w.fittedCoefficient =
            fitShapes(pairs, w.pairShapes.data(), w.pairSemivariances.data(), fitting);
    }
    // The model values of the pairs, kept in pair order for the matrix.
    for (size_t p = 0; p < pairs; ++p)
        w.pairSemivariances[p] = w.fittedCoefficient * w.pairShapes[p];
}

void CInterpolationKriging::decompose(const std::vector<CGeoAttributePoint3d>& nb,
                                      Workspace& w) const
{
    const size_t n = nb.size();
    const int m = systemSize(n);
    w.singular = true;
    w.swapped = false;
    w.increments = false;
    if (m <= 0)
        return;
    w.systemMatrix.assign(static_cast<size_t>(m) * m, 0.0);
    double* a = w.systemMatrix.data();
    size_t pair = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = i + 1; k < n; ++k, ++pair) {
            a[i * m + k] = w.pairSemivariances[pair];
            a[k * m + i] = w.pairSemivariances[pair];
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
    w.pivots.assign(m, 0);
    w.singular = !luDecompose(a, m, w.pivots.data());
    w.swapped = true;
}

namespace {

// Index of pair (i, j), i < j, among the n(n-1)/2 pairs in pair order.
inline size_t pairIndex(size_t i, size_t j, size_t n)
{
    return i * (2 * n - i - 1) / 2 + j - i - 1;
}

// dst[k] -= f * src[k] for k < len; each entry rounds as the plain loop.
inline void subtractScaled(double* dst, const double* src, double f, size_t len)
{
    size_t k = 0;
#ifdef __SSE2__
    const __m128d vf = _mm_set1_pd(f);
    for (; k + 4 <= len; k += 4) {
        _mm_storeu_pd(dst + k,
                      _mm_sub_pd(_mm_loadu_pd(dst + k), _mm_mul_pd(vf, _mm_loadu_pd(src + k))));
        _mm_storeu_pd(dst + k + 2, _mm_sub_pd(_mm_loadu_pd(dst + k + 2),
                                              _mm_mul_pd(vf, _mm_loadu_pd(src + k + 2))));
    }
    for (; k + 2 <= len; k += 2)
        _mm_storeu_pd(dst + k,
                      _mm_sub_pd(_mm_loadu_pd(dst + k), _mm_mul_pd(vf, _mm_loadu_pd(src + k))));
#endif
    for (; k < len; ++k)
        dst[k] -= f * src[k];
}

// dst[k] -= f[0] * r0[k], then f[1] * r1[k], f[2] * r2[k], f[3] * r3[k],
// for k < len: four successive subtractScaled in one pass.
inline void subtractFourScaled(double* dst, const double* r0, const double* r1, const double* r2,
                               const double* r3, const double f[4], size_t len)
{
    size_t k = 0;
#ifdef __SSE2__
    const __m128d f0 = _mm_set1_pd(f[0]), f1 = _mm_set1_pd(f[1]);
    const __m128d f2 = _mm_set1_pd(f[2]), f3 = _mm_set1_pd(f[3]);
    for (; k + 2 <= len; k += 2) {
        __m128d v = _mm_loadu_pd(dst + k);
        v = _mm_sub_pd(v, _mm_mul_pd(f0, _mm_loadu_pd(r0 + k)));
        v = _mm_sub_pd(v, _mm_mul_pd(f1, _mm_loadu_pd(r1 + k)));
        v = _mm_sub_pd(v, _mm_mul_pd(f2, _mm_loadu_pd(r2 + k)));
        v = _mm_sub_pd(v, _mm_mul_pd(f3, _mm_loadu_pd(r3 + k)));
        _mm_storeu_pd(dst + k, v);
    }
#endif
    for (; k < len; ++k) {
        double v = dst[k];
        v -= f[0] * r0[k];
        v -= f[1] * r1[k];
        v -= f[2] * r2[k];
        v -= f[3] * r3[k];
        dst[k] = v;
    }
}

// Sum of a[k] * b[k] for k < len.
inline double dot(const double* a, const double* b, size_t len)
{
    size_t k = 0;
    double s = 0.0;
#ifdef __SSE2__
    __m128d v0 = _mm_setzero_pd(), v1 = v0;
    for (; k + 4 <= len; k += 4) {
        v0 = _mm_add_pd(v0, _mm_mul_pd(_mm_loadu_pd(a + k), _mm_loadu_pd(b + k)));
        v1 = _mm_add_pd(v1, _mm_mul_pd(_mm_loadu_pd(a + k + 2), _mm_loadu_pd(b + k + 2)));
    }
    v0 = _mm_add_pd(v0, v1);
    s = _mm_cvtsd_f64(_mm_add_sd(v0, _mm_unpackhi_pd(v0, v0)));
#endif
    for (; k < len; ++k)
        s += a[k] * b[k];
    return s;
}

} // namespace

bool CInterpolationKriging::factorIncrements(size_t n, Workspace& w) const
{
    // With weights summing to one the estimate is z_b + sum of w_i (z_i - z_b)
    // over the neighbours other than b, and those weights are the simple
    // Kriging weights of the increments z_i - z_b, whose covariance is
    // g(i, b) + g(j, b) - g(i, j). For a valid model over distinct points it
    // is positive definite, so a Cholesky factor of n - 1 rows replaces the
    // LU of n + 1 rows. The base is the neighbour nearest the neighbours'
    // centroid, which keeps the increments small.
    w.increments = false;
    if (n < 2)
        return false;
    const double* g = w.pairSemivariances.data();
    double cx = 0.0, cy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        cx += w.planX[i];
        cy += w.planY[i];
    }
    cx /= static_cast<double>(n);
    cy /= static_cast<double>(n);
    size_t b = 0;
    double nearest = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = w.planX[i] - cx, dy = w.planY[i] - cy;
        const double d = dx * dx + dy * dy;
        if (i == 0 || d < nearest) {
            nearest = d;
            b = i;
        }
    }
    w.base = b;
    const size_t q = n - 1;
    w.baseGamma.resize(q);
    for (size_t a = 0; a < q; ++a) {
        const size_t i = a < b ? a : a + 1;
        w.baseGamma[a] = i < b ? g[pairIndex(i, b, n)] : g[pairIndex(b, i, n)];
    }
    // The upper triangle of the covariance, row-major.
    w.factor.resize(q * q);
    double* u = w.factor.data();
    const double* gb = w.baseGamma.data();
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i == b) {
            k += n - i - 1;
            continue;
        }
        const size_t ai = i < b ? i : i - 1;
        double* row = u + ai * q;
        row[ai] = 2.0 * gb[ai];
        for (size_t j = i + 1; j < n; ++j, ++k)
            if (j != b) {
                const size_t aj = j < b ? j : j - 1;
                row[aj] = gb[ai] + gb[aj] - g[k];
            }
    }
    // Cholesky factor U (upper, covariance = U^T U), row by row: each
    // finished row is subtracted from the rows below it at once, so the
    // work is independent updates of contiguous entries; the rows below a
    // panel of four take the panel's four subtractions in one pass, in the
    // order single rows would give them. A pivot that lost all but a few
    // digits to cancellation leaves the system to the LU.
    std::vector<double>& inv = w.inverseDiagonal;
    inv.resize(q);
    for (size_t j0 = 0; j0 < q; j0 += 4) {
        const size_t end = std::min(q, j0 + 4);
        for (size_t j = j0; j < end; ++j) {
            double* rj = u + j * q;
            const double d = rj[j];
            if (!(d > 1e-9 * 2.0 * gb[j]) || !std::isfinite(d))
                return false;
            const double ujj = std::sqrt(d);
            const double invj = 1.0 / ujj;
            rj[j] = ujj;
            inv[j] = invj;
            for (size_t t = j + 1; t < q; ++t)
                rj[t] *= invj;
            const size_t last = end - j0 == 4 ? end : q;
            for (size_t i = j + 1; i < last; ++i)
                subtractScaled(u + i * q + i, rj + i, rj[i], q - i);
        }
        if (end - j0 < 4)
            continue;
        const double* r0 = u + j0 * q;
        for (size_t i = end; i < q; ++i) {
            const double f[4] = {r0[i], r0[q + i], r0[2 * q + i], r0[3 * q + i]};
            subtractFourScaled(u + i * q + i, r0 + i, r0 + q + i, r0 + 2 * q + i, r0 + 3 * q + i, f,
                               q - i);
        }
    }
    w.increments = true;
    w.singular = false;
    w.swapped = false;
    return true;
}

double CInterpolationKriging::solveIncrements(const CGeoAttributePoint3d& p,
                                              const std::vector<CGeoAttributePoint3d>& nb,
                                              Workspace& w) const
{
    const size_t n = nb.size(), q = n - 1, b = w.base;
    const double* u = w.factor.data();
    const double* inv = w.inverseDiagonal.data();
    // Covariance of each increment with the target's: g(i, b) + g(p, b) -
    // g(p, i).
    w.rhs.resize(q);
    double* y = w.rhs.data();
    const double c = w.fittedCoefficient;
    const double tx = (p.x - nb[0].x) / m_range, ty = (p.y - nb[0].y) / m_range;
    const double* px = w.planX.data();
    const double* py = w.planY.data();
    const double toBase = modelOfRatio(m_fittingType, c, planDistance(tx, ty, px[b], py[b]));
    for (size_t a = 0; a < q; ++a) {
        const size_t i = a < b ? a : a + 1;
        y[a] = w.baseGamma[a] + toBase -
               modelOfRatio(m_fittingType, c, planDistance(tx, ty, px[i], py[i]));
    }
    // U^T y' = y, then U x = y'.
    for (size_t a = 0; a < q; ++a) {
        y[a] *= inv[a];
        subtractScaled(y + a + 1, u + a * q + a + 1, y[a], q - a - 1);
    }
    for (size_t a = q; a-- > 0;)
        y[a] = (y[a] - dot(u + a * q + a + 1, y + a + 1, q - a - 1)) * inv[a];
    const double zb = nb[b].attribute();
    double value = zb, rest = 1.0;
    w.weights.resize(n);
    for (size_t a = 0; a < q; ++a) {
        const size_t i = a < b ? a : a + 1;
        w.weights[i] = y[a];
        rest -= y[a];
        value += y[a] * (nb[i].attribute() - zb);
    }
    w.weights[b] = rest;
    return value;
}

bool CInterpolationKriging::estimate(CGeoAttributePoint3d& p, Workspace& w) const
{
    std::vector<CGeoAttributePoint3d>& nb = w.neighbours;
    searchNeighbours(p, nb);
    const size_t n = nb.size();
    w.weights.clear();
    if (n == 0)
        return true;
    // One shared value: every unbiased estimate is that value, while the
    // fitted model is flat and the system singular.
    bool uniform = true;
    for (size_t i = 1; i < n && uniform; ++i)
        uniform = nb[i].attribute() == nb[0].attribute();
    if (uniform) {
        p.set(nb[0].attribute());
        w.weights.assign(n, 1.0 / static_cast<double>(n));
        return true;
    }
    const SystemSettings now = settings();
    bool same = w.factored && w.settings == now && w.factoredNeighbours.size() == n;
    for (size_t i = 0; i < n && same; ++i) {
        const CGeoAttributePoint3d& a = nb[i];
        const CGeoAttributePoint3d& b = w.factoredNeighbours[i];
        same = a.x == b.x && a.y == b.y && a.attribute() == b.attribute();
    }
    if (!same) {
        w.factored = false;
        fitSemivariance(nb, m_fittingType, w);
        if (m_method != kOrdinaryKriging || !factorIncrements(n, w))
            decompose(nb, w);
        w.factored = true;
        w.settings = now;
        w.factoredNeighbours = nb;
    }
    if (w.increments) {
        p.set(solveIncrements(p, nb, w));
        return true;
    }
    const int m = systemSize(n);
    if (m <= 0 || w.singular)
        return false;
    w.rhs.assign(m, 0.0);
    for (size_t i = 0; i < n; ++i)
        w.rhs[i] = model(m_fittingType, w.fittedCoefficient, m_range,
                         planDistance(p.x, p.y, nb[i].x, nb[i].y));
    w.rhs[n] = 1.0;
    if (m_method == kUniversalKriging) {
        w.rhs[n + 1] = p.x;
        w.rhs[n + 2] = p.y;
        if (m_driftOrder == 2) {
            w.rhs[n + 3] = p.x * p.x;
            w.rhs[n + 4] = p.x * p.y;
            w.rhs[n + 5] = p.y * p.y;
        }
    }
    if (w.swapped)
        std::swap(w.rhs[0], w.rhs[n]);
    luSolve(w.systemMatrix.data(), m, w.pivots.data(), w.rhs.data());
    double value = 0.0;
    w.weights.resize(n);
    for (size_t i = 0; i < n; ++i) {
        w.weights[i] = w.rhs[i];
        value += w.rhs[i] * nb[i].attribute();
    }
    p.set(value);
    return true;
}

void CInterpolationKriging::calculation(CGeoAttributePoint3d& p)
{
    if (!estimate(p, m_work))
        ++m_singularCount;
}

void CInterpolationKriging::calculation(CGeoPoint3d& p)
{
    CGeoAttributePoint3d a(p, p.z);
    calculation(a);
    p.z = a.attribute();
}

namespace {

CGeoAttributePoint3d& asAttributed(CGeoAttributePoint3d& p, CGeoAttributePoint3d&) { return p; }
CGeoAttributePoint3d& asAttributed(CGeoPoint3d& p, CGeoAttributePoint3d& scratch)
{
    scratch = CGeoAttributePoint3d(p, p.z);
    return scratch;
}
void takeBack(CGeoAttributePoint3d&, const CGeoAttributePoint3d&) {}
void takeBack(CGeoPoint3d& p, const CGeoAttributePoint3d& a) { p.z = a.attribute(); }

} // namespace

template <class Point>
void CInterpolationKriging::estimateAll(std::vector<Point>& points,
                                        const std::vector<size_t>& order)
{
    if (order.empty())
        return;
    // Each estimate depends on its own point alone, so the points before the
    // last go side by side, each thread on its own workspace; the last goes
    // on this object's workspace, which then holds its weights and
    // coefficient as after a loop in order.
    const int64_t count = static_cast<int64_t>(order.size()) - 1;
    size_t singular = 0;
#pragma omp parallel if (parallel::worth(count, parallel::kSolveItems)) reduction(+ : singular)
    {
        Workspace w;
        CGeoAttributePoint3d scratch;
#pragma omp for schedule(dynamic, 64)
        for (int64_t k = 0; k < count; ++k) {
            Point& p = points[order[static_cast<size_t>(k)]];
            CGeoAttributePoint3d& a = asAttributed(p, scratch);
            if (!estimate(a, w))
                ++singular;
            takeBack(p, a);
        }
    }
    Point& last = points[order.back()];
    CGeoAttributePoint3d scratch;
    CGeoAttributePoint3d& a = asAttributed(last, scratch);
    if (!estimate(a, m_work))
        ++singular;
    takeBack(last, a);
    m_singularCount += singular;
}

void CInterpolationKriging::calculation(std::vector<CGeoAttributePoint3d>& points)
{
    estimateAll(points, planOrder(points));
}

void CInterpolationKriging::calculation(std::vector<CGeoPoint3d>& points)
{
    std::vector<size_t> order;
    for (size_t i : planOrder(points))
        if (points[i].z == 0.0)
            order.push_back(i);
    estimateAll(points, order);
}

} // namespace Vask
