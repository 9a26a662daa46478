// The control-point curve's cleanings that hand back a new polyline.
#include "CGeoPolyline3d.h"
#include "CGeoSplineEnt3d.h"

namespace Vask {

CGeoPolyline3d CGeoSplineEnt3d::mergeConllinear(const CGeoTol& tol) const
{
    CGeoPolyline3d result;
    result.setControlPoints(mergeConllinearPoints(tol));
    return result;
}

CGeoPolyline3d CGeoSplineEnt3d::mergeCoincidencePnt(const CGeoTol& tol) const
{
    CGeoPolyline3d result;
    result.setControlPoints(mergeCoincidencePoints(tol));
    return result;
}

} // namespace Vask
