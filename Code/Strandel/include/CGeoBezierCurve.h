// Smooth curves through fit points made of one Bezier segment per pair of
// neighbouring fit points (CGeoBezierCurve2d, CGeoBezierCurve3d), and the
// empty surface class CGeoBezierSurface.
#pragma once

#include "StrandelExport.h"
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "CGeoSplineEnt2d.h"
#include "CGeoSplineEnt3d.h"
#include "GeoEntity.h"

#include <vector>

namespace Vask {

// The control list holds the inner control points of every segment,
// order - 1 per segment, segment after segment. Segment i runs from fit point
// i to fit point i + 1. Building lowers the order to n - 1 (at least 1) when
// it is not below the number n of fit points. A fit list whose first and
// last points are equal is closed: its segments wrap around smoothly.
class STRANDEL_API CGeoBezierCurve2d : public CGeoSplineEnt2d {
    VASK_DECLARE_DYNCREATE(CGeoBezierCurve2d)
public:
    CGeoBezierCurve2d() = default;
    CGeoBezierCurve2d(int order, double smoothCoefficient);
    // The points become the control list (no fit points) when the flag is
    // true, else the fit points, and the control points are built.
    CGeoBezierCurve2d(const std::vector<CGeoPoint2d>& points, bool areControlPoints);
    CGeoBezierCurve2d(const CGeoBezierCurve2d& other);
    CGeoBezierCurve2d& operator=(const CGeoBezierCurve2d& other);
    ~CGeoBezierCurve2d() override = default;

    // Each rebuilds the control points when the value changes.
    void setOrder(int k);
    void setSmoothCoefficient(double s);
    void setFitPoints(const std::vector<CGeoPoint2d>& points);

    int order() const { return m_order; }
    double smoothCoefficient() const { return m_smooth; }
    const std::vector<CGeoPoint2d>& fitPoints() const { return m_fitPoints; }

    // `segments` samples per Bezier segment (the segment's end excluded),
    // then the last fit point; coincident neighbours merged. Empty when the
    // control list does not belong to the fit points (fewer than three fit
    // points and not two control points per segment). A segment count below
    // 1 samples nothing but the last fit point.
    CGeoPolyline2d convertToPolyline2d(int segments) const;

private:
    void buildControlPoints();

    std::vector<CGeoPoint2d> m_fitPoints;
    double m_smooth = 1.0;
    int m_order = 3;
};

class STRANDEL_API CGeoBezierCurve3d : public CGeoSplineEnt3d {
    VASK_DECLARE_DYNCREATE(CGeoBezierCurve3d)
public:
    CGeoBezierCurve3d() = default;
    CGeoBezierCurve3d(int order, double smoothCoefficient);
    CGeoBezierCurve3d(const std::vector<CGeoPoint3d>& points, bool areControlPoints);
    CGeoBezierCurve3d(const CGeoBezierCurve3d& other);
    CGeoBezierCurve3d& operator=(const CGeoBezierCurve3d& other);
    ~CGeoBezierCurve3d() override = default;

    void setOrder(int k);
    void setSmoothCoefficient(double s);
    void setFitPoints(const std::vector<CGeoPoint3d>& points);

    int order() const { return m_order; }
    double smoothCoefficient() const { return m_smooth; }
    const std::vector<CGeoPoint3d>& fitPoints() const { return m_fitPoints; }

    CGeoPolyline3d convertToPolyline3d(int segments) const;

private:
    void buildControlPoints();

    std::vector<CGeoPoint3d> m_fitPoints;
    double m_smooth = 1.0;
    int m_order = 3;
};

// A surface with no state beyond its origin and no operation.
class STRANDEL_API CGeoBezierSurface : public CGeoSurface {
public:
    CGeoBezierSurface() = default;
    CGeoBezierSurface(const CGeoBezierSurface& other) : CGeoSurface(other) {}
    ~CGeoBezierSurface() override = default;
};

} // namespace Vask
