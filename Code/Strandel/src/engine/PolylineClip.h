// Engine routines on two polylines at once: clipping a polyline by a closed
// bound in plan, the crossing points of two polylines, and making two
// polylines agree where they touch (each gets the other's vertices that lie
// on it; along a stretch they share both end up with the same vertices).
#pragma once

#include "CGeoPolyline3d.h"

#include <vector>

namespace QmdTriMesh {

// The pieces of P inside (keepInside) or outside the closed bound B in plan,
// cut at its crossings with B (the crossing points take P's height there);
// pieces running along B count as kept with keepOnBound. Pieces that meet
// end to end are joined. False when P has fewer than 2 or B fewer than 3
// vertices (out untouched); else out is replaced and the result is true.
bool clipPolylineByBound(const Vask::CGeoPolyline3d& P, const Vask::CGeoPolyline3d& B,
                         std::vector<Vask::CGeoPolyline3d>& out, double t, bool keepInside,
                         bool keepOnBound);
// The single crossing points of the segments of A and B (closing segments
// of closed polylines included), merged; out is emptied first. True when
// there is one.
bool polylineCrossPoints(const Vask::CGeoPolyline3d& A, const Vask::CGeoPolyline3d& B,
                         std::vector<Vask::CGeoPoint3d>& out);
// Each polyline gets the other's vertices lying on it (within t of a vertex
// that vertex moves onto it); along shared stretches both end up with the
// same vertices.
void insertCrossPoints(Vask::CGeoPolyline3d& self, Vask::CGeoPolyline3d& other, double t);
// As insertCrossPoints, with the proper crossing points of the two added to
// both.
void insertCrossPointsEx(Vask::CGeoPolyline3d& self, Vask::CGeoPolyline3d& other, double t);
// Vertices a..b of the polyline keep their two ends and, between them,
// exactly the points of R that lie on the run, in the run's order.
void revertexRun(Vask::CGeoPolyline3d& polyline, int a, int b,
                 const std::vector<Vask::CGeoPoint3d>& R);
// revertexRun on every run of self's vertices that lie on other.
void revertexSharedRuns(Vask::CGeoPolyline3d& self, const Vask::CGeoPolyline3d& other,
                        const std::vector<Vask::CGeoPoint3d>& R, double t);

} // namespace QmdTriMesh
