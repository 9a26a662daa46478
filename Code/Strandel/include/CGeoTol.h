// Tolerance set, algorithm settings and the kernel's process-wide instances.
#pragma once

#include "StrandelExport.h"

namespace Vask {

typedef int _Tin_Algorithm_Lib;                 // 0 in-house engine, 2 outside adapter
typedef int _Interpolation_Methods;             // 1 natural neighbour
typedef int _Tin_Algorithm_OptimizationMethods; // 1 plain, 2 isotropic

class CGeoContext;

// Five tolerances.  The instance CGeoContext::gTol is the kernel's global set;
// reading it honours a CGeoTolScope active on the calling thread.
class STRANDEL_API CGeoTol {
public:
    constexpr CGeoTol()
        : m_equalPoint(1e-10),
          m_equalVector(1e-12),
          m_equalProject(0.01),
          m_includedAngle(0.0019198621771937625 /* 0.11 degrees */),
          m_detailRatio(1.0)
    {
    }
    constexpr CGeoTol(double pointTol, double projectTol, double angleTol)
        : m_equalPoint(pointTol),
          m_equalVector(pointTol * 0.01),
          m_equalProject(projectTol),
          m_includedAngle(angleTol),
          m_detailRatio(1.0)
    {
    }
    CGeoTol(const CGeoTol& other);
    CGeoTol(CGeoTol&& other) noexcept;
    CGeoTol& operator=(const CGeoTol& other);
    CGeoTol& operator=(CGeoTol&& other) noexcept;

    double equalPoint() const { return effective().m_equalPoint; }
    double equalVector() const { return effective().m_equalVector; }
    double equalProject() const { return effective().m_equalProject; }
    double equalIncludedAngle() const { return effective().m_includedAngle; }
    double detailRatio() const { return effective().m_detailRatio; }

    // Sets equalPoint and equalVector = v * 0.01.
    void setEqualPoint(double v);
    void setEqualVector(double v);
    void setEqualProject(double v);
    void setIncludedAngle(double v);
    void setDetailRatio(double v);

private:
    friend class CGeoTolScope;
    friend struct CGeoTolTestAccess;

    // The object whose fields are read: for the global set, the calling
    // thread's scoped override when one is active.
    const CGeoTol& effective() const { return isGlobal() ? globalEffective() : *this; }
    CGeoTol& effective() { return isGlobal() ? globalEffective() : *this; }
    bool isGlobal() const;
    static CGeoTol& globalEffective();
    void copyFields(const CGeoTol& from);

    // Saved-settings list of the class (process-wide; pop keeps the entry).
    void push();
    void pop();

    double m_equalPoint;
    double m_equalVector;
    double m_equalProject;
    double m_includedAngle;
    double m_detailRatio;
};

// Algorithm settings handed to the mesh operations.
class STRANDEL_API CGeoTal {
public:
    constexpr CGeoTal()
        : m_algorithmLibrary(2),
          m_interpolationMethod(1),
          m_optimizationMethod(1),
          m_optFlag1(true),
          m_optValue1(0.05),
          m_optValue2(0.0),
          m_optFlag2(true),
          m_optValue3(0.0),
          m_isoValue1(-1.0),
          m_isoValue2(150.0),
          m_isoValue3(170.0),
          m_isoValue4(1.4142135623730951),
          m_isoFlag(true)
    {
    }
    CGeoTal(_Tin_Algorithm_Lib lib, _Interpolation_Methods method,
            _Tin_Algorithm_OptimizationMethods opt);
    CGeoTal(bool flagA, bool flagB, double first, double second, double third);
    CGeoTal(double isoA, bool flagA, double first, double second, bool flagB, double isoB,
            double isoC, double isoD, bool isoF);
    CGeoTal(const CGeoTal&) = default;
    CGeoTal(CGeoTal&&) = default;
    CGeoTal& operator=(const CGeoTal&) = default;
    CGeoTal& operator=(CGeoTal&&) = default;

    _Tin_Algorithm_Lib algorithmLibrary() const { return m_algorithmLibrary; }
    _Interpolation_Methods interpolationMethods() const { return m_interpolationMethod; }
    _Tin_Algorithm_OptimizationMethods optimizationMethods() const { return m_optimizationMethod; }
    void setAlgorithmLibrary(_Tin_Algorithm_Lib lib) { m_algorithmLibrary = lib; }
    void setInterpolationMethods(_Interpolation_Methods m) { m_interpolationMethod = m; }
    void setOptimizationMethods(_Tin_Algorithm_OptimizationMethods m);

    // Parameter set 1: (flagA, flagB, first -> optValue2, second -> optValue1, third -> optValue3).
    void setOptimizationParameters(bool flagA, bool flagB, double first, double second,
                                   double third);
    // Parameter set 2.
    void setOptimizationParameters(double isoA, bool flagA, double first, double second, bool flagB,
                                   double isoB, double isoC, double isoD, bool isoF);
    // Set 1 in its order: optFlag1, optValue1, optValue2, optFlag2, optValue3.
    void getOptimizationParameters(bool& optFlag1, double& optValue1, double& optValue2,
                                   bool& optFlag2, double& optValue3) const;
    // Set 2 in its order: isoValue1, optFlag1, optValue1, optValue2, optFlag2,
    // isoValue2, isoValue3, isoValue4, isoFlag.
    void getOptimizationParameters(double& isoValue1, bool& optFlag1, double& optValue1,
                                   double& optValue2, bool& optFlag2, double& isoValue2,
                                   double& isoValue3, double& isoValue4, bool& isoFlag) const;

private:
    friend struct CGeoTalTestAccess;
    void resetParameters();
    void push();
    void pop();

    _Tin_Algorithm_Lib m_algorithmLibrary;
    _Interpolation_Methods m_interpolationMethod;
    _Tin_Algorithm_OptimizationMethods m_optimizationMethod;
    bool m_optFlag1;
    double m_optValue1;
    double m_optValue2;
    bool m_optFlag2;
    double m_optValue3;
    double m_isoValue1;
    double m_isoValue2;
    double m_isoValue3;
    double m_isoValue4;
    bool m_isoFlag;
};

// Holder of the kernel's global settings.
class STRANDEL_API CGeoContext {
public:
    CGeoContext() = default;
    CGeoContext(const CGeoContext&) = default;
    CGeoContext& operator=(const CGeoContext&) { return *this; }
    CGeoContext& operator=(CGeoContext&&) noexcept { return *this; }

    static CGeoTol gTol;
    static CGeoTal gTal;
};

// Replaces the global tolerance set CGeoContext::gTol for the calling thread
// only, until the scope ends.  Other threads keep reading the process-wide
// values.  While a scope is active, writes through CGeoContext::gTol on this
// thread change the scoped copy.  Scopes nest.
class STRANDEL_API CGeoTolScope {
public:
    explicit CGeoTolScope(const CGeoTol& value);
    ~CGeoTolScope();
    CGeoTolScope(const CGeoTolScope&) = delete;
    CGeoTolScope& operator=(const CGeoTolScope&) = delete;

private:
    CGeoTol m_value;
    CGeoTol* m_previous;
};

inline bool CGeoTol::isGlobal() const { return this == &CGeoContext::gTol; }

} // namespace Vask
