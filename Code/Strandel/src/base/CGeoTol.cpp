/*
 * Keeps two groups of settings, tolerances and algorithm options, each with one global object.
 * CGeoTol reads and writes through effective(), and globalEffective() picks between the calling
 * thread's override and the global object. A CGeoTolScope installs such an override for its
 * lifetime, so one thread can work with other tolerances without disturbing the rest. push() saves
 * to stacks shared by the whole process under one mutex, whereas the setters take no lock.
 */
#include "CGeoTol.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace Vask {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// Override of the global tolerance set for the calling thread.
thread_local CGeoTol* tlsTolOverride = nullptr;

// One lock serves both stacks. std::mutex is not recursive, so code that runs while it is held
// must not call push() or pop().
std::mutex& settingsMutex()
{
    static std::mutex m;
    return m;
}

std::vector<CGeoTol>& tolStack()
{
    static std::vector<CGeoTol> list;
    return list;
}

std::vector<CGeoTal>& talStack()
{
    static std::vector<CGeoTal> list;
    return list;
}

} // namespace

CGeoTol CGeoContext::gTol;
CGeoTal CGeoContext::gTal;

// ---- CGeoTol ---------------------------------------------------------------

CGeoTol::CGeoTol(const CGeoTol& other) { copyFields(other.effective()); }
CGeoTol::CGeoTol(CGeoTol&& other) noexcept { copyFields(other.effective()); }

// Resolves both sides before copying, so values come from and go to whatever effective() yields,
// while the reference returned is still this object.
CGeoTol& CGeoTol::operator=(const CGeoTol& other)
{
    CGeoTol& target = effective();
    const CGeoTol& source = other.effective();
    if (&target != &source)
        target.copyFields(source);
    return *this;
}

CGeoTol& CGeoTol::operator=(CGeoTol&& other) noexcept
{
    return *this = static_cast<const CGeoTol&>(other);
}

// Copies raw members and resolves nothing; callers pass an already effective source. A new
// tolerance has to be added here, or copies, push() and scopes would lose it.
void CGeoTol::copyFields(const CGeoTol& from)
{
    m_equalPoint = from.m_equalPoint;
    m_equalVector = from.m_equalVector;
    m_equalProject = from.m_equalProject;
    m_includedAngle = from.m_includedAngle;
    m_detailRatio = from.m_detailRatio;
}

CGeoTol& CGeoTol::globalEffective()
{
    CGeoTol* scoped = tlsTolOverride;
    return scoped ? *scoped : CGeoContext::gTol;
}

// Also resets the vector tolerance to a hundredth: 0.001 gives 0.00001. Call setEqualVector()
// after this one, since an earlier value is overwritten.
void CGeoTol::setEqualPoint(double v)
{
    CGeoTol& t = effective();
    t.m_equalPoint = v;
    t.m_equalVector = v * 0.01;
}

void CGeoTol::setEqualVector(double v) { effective().m_equalVector = v; }
void CGeoTol::setEqualProject(double v) { effective().m_equalProject = v; }
void CGeoTol::setIncludedAngle(double v) { effective().m_includedAngle = v; }
void CGeoTol::setDetailRatio(double v) { effective().m_detailRatio = v; }

void CGeoTol::push()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    tolStack().push_back(*this);
}

void CGeoTol::pop()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    if (!tolStack().empty())
        *this = tolStack().back();
}

// ---- CGeoTolScope ----------------------------------------------------------

CGeoTolScope::CGeoTolScope(const CGeoTol& value) : m_value(value), m_previous(tlsTolOverride)
{
    // The override points into this object, so the scope must keep its address and end on the
    // thread that made it. Nested scopes must end in reverse order, as each restores the pointer
    // it found.
    tlsTolOverride = &m_value;
}

CGeoTolScope::~CGeoTolScope() { tlsTolOverride = m_previous; }

// ---- CGeoTal ---------------------------------------------------------------

CGeoTal::CGeoTal(_Tin_Algorithm_Lib lib, _Interpolation_Methods method,
                 _Tin_Algorithm_OptimizationMethods opt)
    : CGeoTal()
{
    m_algorithmLibrary = lib;
    m_interpolationMethod = method;
    setOptimizationMethods(opt);
}

CGeoTal::CGeoTal(bool flagA, bool flagB, double first, double second, double third) : CGeoTal()
{
    setOptimizationParameters(flagA, flagB, first, second, third);
}

CGeoTal::CGeoTal(double isoA, bool flagA, double first, double second, bool flagB, double isoB,
                 double isoC, double isoD, bool isoF)
    : CGeoTal()
{
    setOptimizationParameters(isoA, flagA, first, second, flagB, isoB, isoC, isoD, isoF);
}

void CGeoTal::resetParameters()
{
    m_optValue1 = 0.0;
    m_optValue2 = 0.0;
    m_optValue3 = 0.0;
    m_isoValue1 = -1.0;
    m_isoValue2 = 150.0;
    m_isoValue3 = 170.0;
    m_isoValue4 = kSqrt2;
    m_optFlag1 = true;
    m_optFlag2 = true;
    m_isoFlag = true;
}

// Selecting a method discards parameters set earlier. The 0.05 for method 1 has to follow
// resetParameters(), which would zero it.
void CGeoTal::setOptimizationMethods(_Tin_Algorithm_OptimizationMethods m)
{
    m_optimizationMethod = m;
    resetParameters();
    if (m == 1)
        m_optValue1 = 0.05;
}

// Forces library 2, interpolation 1 and optimization method 1 whatever was chosen before. first
// goes to m_optValue2 and second to m_optValue1, so the five-argument getter hands back second
// ahead of first.
void CGeoTal::setOptimizationParameters(bool flagA, bool flagB, double first, double second,
                                        double third)
{
    m_algorithmLibrary = 2;
    m_interpolationMethod = 1;
    m_optimizationMethod = 1;
    m_optFlag1 = flagA;
    m_optFlag2 = flagB;
    m_isoFlag = flagB;
    m_optValue2 = first;
    m_optValue1 = second;
    m_optValue3 = third;
    m_isoValue1 = -1.0;
    m_isoValue2 = 150.0;
    m_isoValue3 = 170.0;
    m_isoValue4 = kSqrt2;
}

// The method 2 counterpart. It takes no third value, so m_optValue3 is zeroed to leave nothing
// over from an earlier call.
void CGeoTal::setOptimizationParameters(double isoA, bool flagA, double first, double second,
                                        bool flagB, double isoB, double isoC, double isoD,
                                        bool isoF)
{
    m_algorithmLibrary = 2;
    m_interpolationMethod = 1;
    m_optimizationMethod = 2;
    m_isoValue1 = isoA;
    m_optFlag1 = flagA;
    m_optValue1 = first;
    m_optValue2 = second;
    m_optFlag2 = flagB;
    m_isoValue2 = isoB;
    m_isoValue3 = isoC;
    m_isoValue4 = isoD;
    m_isoFlag = isoF;
    m_optValue3 = 0.0;
}

void CGeoTal::getOptimizationParameters(bool& optFlag1, double& optValue1, double& optValue2,
                                        bool& optFlag2, double& optValue3) const
{
    optFlag1 = m_optFlag1;
    optValue1 = m_optValue1;
    optValue2 = m_optValue2;
    optFlag2 = m_optFlag2;
    optValue3 = m_optValue3;
}

void CGeoTal::getOptimizationParameters(double& isoValue1, bool& optFlag1, double& optValue1,
                                        double& optValue2, bool& optFlag2, double& isoValue2,
                                        double& isoValue3, double& isoValue4, bool& isoFlag) const
{
    isoValue1 = m_isoValue1;
    optFlag1 = m_optFlag1;
    optValue1 = m_optValue1;
    optValue2 = m_optValue2;
    optFlag2 = m_optFlag2;
    isoValue2 = m_isoValue2;
    isoValue3 = m_isoValue3;
    isoValue4 = m_isoValue4;
    isoFlag = m_isoFlag;
}

void CGeoTal::push()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    talStack().push_back(*this);
}

void CGeoTal::pop()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    if (!talStack().empty())
        *this = talStack().back();
}

} // namespace Vask
