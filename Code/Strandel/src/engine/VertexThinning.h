// Thinning of polyline vertices with protected points, and the canonical
// form and orientation of closed borders.
#pragma once

#include "CGeoPoint3d.h"

#include <vector>

namespace Vask {
class CGeoPolyline3d;
}

namespace QmdTriMesh {

// The result takes the source's vertices, then loses interior vertices that
// lie on or within d (in plan) of the chord between their neighbours, except
// those within t (in space) of a point of `keep`. False when thinning would
// leave a closed polyline with two vertices or fewer: the result is then the
// source again.
bool sparsePointList(Vask::CGeoPolyline3d& result, const Vask::CGeoPolyline3d& source,
                     const std::vector<Vask::CGeoPoint3d>& keep, double d, double t);
// Some listed point lies at distance 0 from p or closer than t.
bool containsPointWithin(const std::vector<Vask::CGeoPoint3d>& list, const Vask::CGeoPoint3d& p,
                         double t);
// Drops unprotected interior vertices lying on the chord of their neighbours.
void dropCollinearVertices(Vask::CGeoPolyline3d& line, const std::vector<Vask::CGeoPoint3d>& keep,
                           double t);
// Repeatedly drops the unprotected interior vertex nearest (at most d) to
// the chord of its neighbours.
void dropNearChordVertices(Vask::CGeoPolyline3d& line, const std::vector<Vask::CGeoPoint3d>& keep,
                           double d, double t);
// A closed border, simplified, starting at its lowest corner and turning
// counter-clockwise in plan; it stays closed (first vertex repeated at the
// end). Open polylines and those of fewer than three vertices are left alone.
void normaliseClosedBorder(Vask::CGeoPolyline3d& line);
// Plan orientation of a closed point list (a repeated last point is
// allowed): true when decided, clockwise = 1 for clockwise, 0 otherwise.
bool isClockwise(const std::vector<Vask::CGeoPoint3d>& points, int& clockwise);

} // namespace QmdTriMesh
