/*
 * Thins polylines by plan distance and gives closed borders a settled start and turning sense.
 * Both thinning passes edit a copy of the control points and write it back at the end; they share
 * one protection test and never consider the first or last vertex. The entry routine runs the
 * straight-line pass before the distance pass and restores the source when a closed line gets too
 * short. The orientation test and the border routine work on rings without the repeated closing
 * point.
 */
#include "VertexThinning.h"

#include "CGeoPolyline3d.h"
#include "CGeoTol.h"
#include "GeoCompare.h"
#include "GeoPredicates.h"

#include <algorithm>
#include <cmath>

using Vask::CGeoPoint3d;
using Vask::CGeoPolyline3d;

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// Needs 1 <= i <= size - 2. The distance is to the segment, not its endless line: for (0,0),
// (5,0), (1,0) the middle vertex measures 4, so a spike is not taken for a straight run.
double chordDistance(const std::vector<CGeoPoint3d>& p, size_t i)
{
    return Vask::distancePointSegment2d(p[i].x, p[i].y, p[i - 1].x, p[i - 1].y, p[i + 1].x,
                                        p[i + 1].y);
}

double cross(const CGeoPoint3d& u0, const CGeoPoint3d& u1, const CGeoPoint3d& w0,
             const CGeoPoint3d& w1)
{
    return (u1.x - u0.x) * (w1.y - w0.y) - (u1.y - u0.y) * (w1.x - w0.x);
}

// The ring without its repeated closing point.
std::vector<CGeoPoint3d> openRing(const std::vector<CGeoPoint3d>& pts)
{
    std::vector<CGeoPoint3d> ring = pts;
    if (ring.size() > 1 && ring.front().isEqualTo(ring.back()))
        ring.pop_back();
    return ring;
}

} // namespace

bool containsPointWithin(const std::vector<CGeoPoint3d>& list, const CGeoPoint3d& p, double t)
{
    for (const CGeoPoint3d& q : list) {
        // The test for exactly 0 keeps a coincident point protected even when t is 0.
        const double d = (q - p).length();
        if (d == 0.0 || d < t)
            return true;
    }
    return false;
}

void dropCollinearVertices(CGeoPolyline3d& line, const std::vector<CGeoPoint3d>& keep, double t)
{
    std::vector<CGeoPoint3d> p = line.controlPoints();
    if (p.size() < 3)
        return;
    const size_t last = p.size() - 1;
    // Walking backwards keeps the lower indices valid after an erase, and each vertex is measured
    // against the neighbours still present.
    for (size_t b = last - 1; b >= 1; --b) {
        if (!containsPointWithin(keep, p[b], t) && chordDistance(p, b) <= eqPoint())
            p.erase(p.begin() + static_cast<long>(b));
    }
    line.setControlPoints(p);
}

void dropNearChordVertices(CGeoPolyline3d& line, const std::vector<CGeoPoint3d>& keep, double d,
                           double t)
{
    std::vector<CGeoPoint3d> p = line.controlPoints();
    const size_t rounds = p.size() + 1;
    const double eq = eqPoint();
    // One vertex goes per round, because each removal changes its neighbours' chords. With d = 0.2
    // and (0,0), (1,0.1), (2,0.3), (3,0), the second vertex goes first at about 0.05; the third
    // then measures 0.3 and stays.
    for (size_t r = 0; r < rounds && p.size() > 2; ++r) {
        size_t best = 0;
        double bestC = 0.0;
        for (size_t g = p.size() - 2; g >= 1; --g) {
            if (containsPointWithin(keep, p[g], t))
                continue;
            const double c = chordDistance(p, g);
            const bool within = c <= d || std::fabs(c - d) <= eq;
            // Index 0 is never a candidate, so best == 0 can mean none found.
            if (within && (best == 0 || c < bestC)) {
                best = g;
                bestC = c;
            }
        }
        if (best == 0)
            break;
        p.erase(p.begin() + static_cast<long>(best));
    }
    line.setControlPoints(p);
}

bool sparsePointList(CGeoPolyline3d& result, const CGeoPolyline3d& source,
                     const std::vector<CGeoPoint3d>& keep, double d, double t)
{
    result.setControlPoints(source.controlPoints());
    // A negative or NaN d also ends here, with the result a full copy of the source.
    if (d == 0.0 || std::fabs(d) < eqPoint() || !(d > 0.0))
        return true;
    const size_t n = source.controlPoints().size();
    const bool closed = source.isClosed();
    if (!closed && n > 1) {
        dropCollinearVertices(result, keep, t);
        dropNearChordVertices(result, keep, d, t);
        return true;
    }
    if (closed && n > 2) {
        dropCollinearVertices(result, keep, t);
        if (result.controlPoints().size() > 2) {
            dropNearChordVertices(result, keep, d, t);
            if (result.controlPoints().size() > 2)
                return true;
        }
    }
    // Open lines of at most one vertex and closed ones of at most two also end here.
    result.setControlPoints(source.controlPoints());
    return false;
}

bool isClockwise(const std::vector<CGeoPoint3d>& points, int& clockwise)
{
    if (points.size() < 3)
        return false;
    std::vector<CGeoPoint3d> p = openRing(points);
    std::vector<CGeoPoint3d> closedList = p;
    closedList.push_back(p.front());
    if (!CGeoPolyline3d::Simply_Temp(closedList, eqPoint(), true, true))
        return false;
    p = openRing(closedList);
    const size_t n = p.size();
    if (n < 3)
        return false;
    size_t v = 0;
    for (size_t i = 1; i < n; ++i)
        if (p[i].x < p[v].x)
            v = i;
    // The turn is taken at the first vertex of smallest x. For (0,0), (1,0), (1,1), (0,1), v is 0,
    // u is 3 and w is 1; the cross product is 1, so clockwise becomes 0.
    const size_t u = (v + n - 1) % n;
    size_t w = (v + 1) % n;
    for (size_t k = 0; k <= n; ++k) {
        const double c = cross(p[u], p[v], p[u], p[w]);
        const int s = Vask::compareDouble(c, 0.0, eqPoint());
        if (s == 1) {
            clockwise = 0;
            return true;
        }
        if (s == -1) {
            clockwise = 1;
            return true;
        }
        // No clear turn yet, so the next vertex is tried; if none decides, clockwise stays
        // untouched.
        w = (w + 1) % n;
    }
    return false;
}

void normaliseClosedBorder(CGeoPolyline3d& line)
{
    if (!line.isClosed() || line.controlPoints().size() < 3)
        return;
    std::vector<CGeoPoint3d> p = line.controlPoints();
    CGeoPolyline3d::Simply_Temp(p, 1e-10, true, true);
    // The closing point must go before the rotation, or it would end up as a duplicate inside the
    // ring.
    p = openRing(p);
    if (p.size() < 2)
        return;
    const double eq = eqPoint();
    size_t cand = 0;
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i].x < p[cand].x - eq && p[i].y < p[cand].y - eq && p[i].z < p[cand].z - eq)
            cand = i;
    std::rotate(p.begin(), p.begin() + static_cast<long>(cand), p.end());
    int cw = 0;
    // Reversing from the second vertex on keeps the start: A B C D becomes A D C B. An undecided
    // orientation leaves the order alone.
    if (isClockwise(p, cw) && cw == 1)
        std::reverse(p.begin() + 1, p.end());
    // The border stays closed: its first vertex is repeated at the end.
    p.push_back(p.front());
    line.setControlPoints(p);
}

} // namespace QmdTriMesh
