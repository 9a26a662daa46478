// Closed interpolating spline in the plane: a uniform periodic cubic B-spline
// whose control points are solved so that the curve passes through every fit
// point.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "CGeoPoint2d.h"

#include <vector>

namespace Vask {

class CGeoPolyline2d;

class STRANDEL_API CGeoNurbCurve2d : public CGeoCurve2d {
    VASK_DECLARE_DYNCREATE(CGeoNurbCurve2d)
public:
    CGeoNurbCurve2d() = default;
    // Control points given directly; no fit points. `closed` repeats the
    // first point at the end unless it already is.
    CGeoNurbCurve2d(const std::vector<CGeoPoint2d>& controlPoints, bool closed);
    CGeoNurbCurve2d(const CGeoNurbCurve2d&) = default;
    CGeoNurbCurve2d& operator=(const CGeoNurbCurve2d&) = default;
    ~CGeoNurbCurve2d() override = default;

    void setFitTolerance(double t) { m_fitTolerance = t; }
    double fitTolerance() const { return m_fitTolerance; }
    // Stores the fit points and solves the control points P so that
    // Q[m] = (P[m] + 4 P[m+1] + P[m+2]) / 6 for every m (indices modulo n).
    // Fewer than three fit points give no control points.
    void setFitPoints(const std::vector<CGeoPoint2d>& points);
    const std::vector<CGeoPoint2d>& fitPoints() const { return m_fitPoints; }
    const std::vector<CGeoPoint2d>& controlPoints() const { return m_controlPoints; }

    // The closed curve sampled into points: every fit point followed by
    // trunc(segments) - 1 samples of the B-spline segment that starts at it,
    // closed by the first fit point, coincident neighbours merged. Empty
    // below three fit or control points or when their counts differ.
    std::vector<CGeoPoint2d> convertToPoints(double segments) const;
    // The same points as a polyline.
    CGeoPolyline2d convertToPolyline2d(double segments) const;

private:
    void buildControlPoints();

    std::vector<CGeoPoint2d> m_controlPoints;
    std::vector<CGeoPoint2d> m_fitPoints;
    double m_fitTolerance = 4.0;
};

} // namespace Vask
