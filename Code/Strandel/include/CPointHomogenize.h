// Even point generation: lattice points of a given step inside an outline
// and outside its holes, kept away from the points and lines already given.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint2d.h"

#include <vector>

namespace Vask {

class CGeoPolyline2d;

class STRANDEL_API CPointHomogenize {
public:
    // The largest lattice one run builds; larger requests are refused.
    static constexpr unsigned long long kMaxLatticeNodes = 100000000ull;

    CPointHomogenize() = default;
    CPointHomogenize(const CPointHomogenize&) = default;
    CPointHomogenize& operator=(const CPointHomogenize&) = default;
    ~CPointHomogenize() = default;

    void SetStep(double step) { m_step = step; }
    // The ring is closed (its first point repeated at the end unless it is).
    void SetOutline(const std::vector<CGeoPoint2d>& outline);
    // The polyline's vertex list as it is (not closed here).
    void SetOutline(const CGeoPolyline2d& outline);
    void SetYSX(const std::vector<CGeoPolyline2d>& lines);
    void SetHole(const std::vector<CGeoPolyline2d>& holes);
    void SetLSD(const std::vector<CGeoPoint2d>& points) { m_discretePoints = points; }
    void SetYSX(const std::vector<std::vector<CGeoPoint2d>>& lines) { m_constraintLines = lines; }
    void SetHole(const std::vector<std::vector<CGeoPoint2d>>& holes) { m_holes = holes; }
    void SetElevation(double z) { m_elevation = z; }

    // Generates the lattice points strictly inside the outline and outside
    // every hole, dropping those closer than the minimum distance (0.02) to
    // a given point or to the resampled outline, lines and holes near them.
    // Each run starts afresh. False (nothing added) for a step below the
    // global point tolerance, without an outline and points, for a lattice of
    // fewer than two columns or rows and for one larger than
    // kMaxLatticeNodes.
    bool RunGenerate();

    void GetPtAdd(std::vector<CGeoPoint2d>& out) const { out = m_addedPoints; }
    void GetOutline(std::vector<CGeoPoint2d>& out) const { out = m_denseOutline; }
    void GetOutline(CGeoPolyline2d& out) const;
    void GetYSX(std::vector<std::vector<CGeoPoint2d>>& out) const { out = m_denseConstraintLines; }
    void GetHole(std::vector<std::vector<CGeoPoint2d>>& out) const { out = m_denseHoles; }

private:
    double m_step = 0.1;
    double m_minDistance = 0.02;
    std::vector<CGeoPoint2d> m_discretePoints;
    std::vector<CGeoPoint2d> m_outline;
    std::vector<std::vector<CGeoPoint2d>> m_constraintLines;
    std::vector<std::vector<CGeoPoint2d>> m_holes;
    double m_elevation = 0.0;
    std::vector<CGeoPoint2d> m_addedPoints;
    std::vector<std::vector<CGeoPoint2d>> m_denseConstraintLines;
    std::vector<std::vector<CGeoPoint2d>> m_denseHoles;
    std::vector<CGeoPoint2d> m_denseOutline;
};

} // namespace Vask
