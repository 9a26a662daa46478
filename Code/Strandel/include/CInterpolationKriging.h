// Ordinary and universal Kriging over the neighbours of each query point,
// with a one-parameter semivariogram fitted to the neighbours' pairs by
// Levenberg-Marquardt least squares. Distances are plan distances.
#pragma once

#include "CGeoTol.h"
#include "CInterpolationBase.h"

#include <vector>

namespace Vask {

// Semivariogram models (C the fitted coefficient, a the range, 1 by default):
// 0 linear C*h/a; 1 and 2 Gaussian C*(1 - exp(-(h/a)^2)); 3 exponential
// C*(1 - exp(-h/a)). Types 1 and 2 differ in their fit (sigma, start value).
typedef int _Fitting_Type;

// Method codes of the Kriging interpolator.
enum : int {
    kOrdinaryKriging = 9,
    kUniversalKriging = 12,
};

// Least-squares fit of the coefficient C of a model to (distance,
// semivariance) pairs; 0 with no pairs or an unknown model.
STRANDEL_API double fit(size_t count, const double* distances, const double* semivariances,
                        _Fitting_Type type, double range = 1.0);

// Semivariance of a model at plan distance h.
STRANDEL_API double semivariogram(_Fitting_Type type, double coefficient, double range, double h);

// Crout LU decomposition with partial pivoting of an m x m row-major matrix,
// in place; false when a pivot column is exactly zero (singular).
STRANDEL_API bool luDecompose(double* a, int m, int* pivots);
// Solves the decomposed system for b in place.
STRANDEL_API void luSolve(const double* lu, int m, const int* pivots, double* b);

class STRANDEL_API CInterpolationKriging : public CInterpolationBase {
public:
    CInterpolationKriging();
    explicit CInterpolationKriging(const std::vector<CGeoPoint3d>& samples);
    explicit CInterpolationKriging(const std::vector<CGeoAttributePoint3d>& samples);
    CInterpolationKriging(const CInterpolationKriging& other);
    CInterpolationKriging& operator=(const CInterpolationKriging& other);
    ~CInterpolationKriging() override;

    // Method (kOrdinaryKriging, or kUniversalKriging with drift order 1 or 2)
    // and model; discards the working buffers and the fitted coefficient.
    void setParameter(_Interpolation_Methods method, _Fitting_Type type, unsigned int driftOrder);
    // Range of the models (distance units), 1 by default. Models saturate at
    // a few ranges: data in metres wants a range of the order of the sample
    // spacing.
    void setVariogramRange(double range);
    double variogramRange() const { return m_range; }
    // Uses a fixed coefficient instead of fitting one per query point.
    void fixVariogram(double coefficient);
    // Back to fitting per query point.
    void fitVariogram();

    // The estimate at the point. Neighbours that all carry one value give
    // that value. A singular system leaves the attribute as it was and is
    // counted (singularCount).
    void calculation(CGeoAttributePoint3d& p);
    void calculation(CGeoPoint3d& p);
    void calculation(std::vector<CGeoAttributePoint3d>& points);
    // Only points whose z is exactly 0 are interpolated.
    void calculation(std::vector<CGeoPoint3d>& points);

    _Interpolation_Methods method() const { return m_method; }
    _Fitting_Type fittingType() const { return m_fittingType; }
    unsigned int driftOrder() const { return m_driftOrder; }
    double fittedCoefficient() const { return m_work.fittedCoefficient; }
    // Estimates left unchanged because their system was singular, since
    // construction or the last setParameter.
    size_t singularCount() const { return m_singularCount; }
    // The weights of the neighbours at the last estimate (Lagrange and drift
    // weights left out).
    const std::vector<double>& lastWeights() const { return m_work.weights; }

protected:
    // Fits C to the neighbours and keeps the model semivariance of every
    // pair, on this object's own workspace.
    void FittingSemivariance(const std::vector<CGeoAttributePoint3d>& neighbours,
                             _Fitting_Type type);
    // Builds the Kriging matrix and decomposes it; true when rows were
    // interchanged to bring the unbiasedness row first. A singular matrix is
    // reported through the workspace.
    bool calculationMatrix(const std::vector<CGeoAttributePoint3d>& neighbours);

private:
    // The settings a decomposed system was built with.
    struct SystemSettings {
        _Interpolation_Methods method = kOrdinaryKriging;
        _Fitting_Type type = 0;
        unsigned int driftOrder = 0;
        double range = 1.0;
        bool fixed = false;
        double fixedCoefficient = 0.0;
        bool operator==(const SystemSettings& o) const;
    };
    // Everything one estimate works on. The system last decomposed stays
    // with the neighbours and settings it came from: the next estimate with
    // the very same neighbours (positions and values, in the same order) and
    // settings uses it again.
    struct Workspace {
        std::vector<CGeoAttributePoint3d> neighbours;
        std::vector<double> planX, planY;
        std::vector<double> pairSemivariances;
        std::vector<double> pairShapes;
        std::vector<double> systemMatrix;
        std::vector<int> pivots;
        std::vector<double> rhs;
        std::vector<double> weights;
        // Ordinary Kriging through the increments from one neighbour: that
        // neighbour, the model semivariances of the others with it, the
        // lower Cholesky factor of the increments' covariance (row-major,
        // n - 1 rows) and the inverses of its diagonal.
        size_t base = 0;
        std::vector<double> baseGamma;
        std::vector<double> factor;
        std::vector<double> inverseDiagonal;
        double fittedCoefficient = 0.0;
        bool singular = false;
        bool swapped = false;
        bool increments = false;
        bool factored = false;
        SystemSettings settings;
        std::vector<CGeoAttributePoint3d> factoredNeighbours;
    };

    SystemSettings settings() const;
    int systemSize(size_t n) const;
    void fitSemivariance(const std::vector<CGeoAttributePoint3d>& nb, _Fitting_Type type,
                         Workspace& w) const;
    // The matrix of the neighbours, decomposed into w (w.swapped, w.singular).
    void decompose(const std::vector<CGeoAttributePoint3d>& nb, Workspace& w) const;
    // The Cholesky factor of the increments' covariance of ordinary Kriging
    // (w.increments); false when it is not clearly positive definite.
    bool factorIncrements(size_t n, Workspace& w) const;
    // The estimate through that factor, with the weights.
    double solveIncrements(const CGeoAttributePoint3d& p,
                           const std::vector<CGeoAttributePoint3d>& nb, Workspace& w) const;
    // One estimate; false when its system was singular (p unchanged).
    bool estimate(CGeoAttributePoint3d& p, Workspace& w) const;
    // The points at these positions of the list, the last one on this
    // object's own workspace and the others side by side.
    template <class Point>
    void estimateAll(std::vector<Point>& points, const std::vector<size_t>& order);

    _Interpolation_Methods m_method = kOrdinaryKriging;
    _Fitting_Type m_fittingType = 0;
    unsigned int m_driftOrder = 0;
    double m_range = 1.0;
    bool m_fixed = false;
    double m_fixedCoefficient = 0.0;
    size_t m_singularCount = 0;
    Workspace m_work;
};

} // namespace Vask
