// Plan queries of the polyline with an explicit tolerance, its crossings
// with lines and other polylines, the split at two points and the direction
// at a point.
#include "CGeoPolyline3d.h"

#include "GeoCompare.h"
#include "GeoPlanPredicates.h"
#include "MeshPrimitives.h"

#include <cfloat>
#include <cmath>

namespace Vask {

namespace {

// Height at p's plan position on the segment a -> b: an end's own z at that
// end, else linear along the axis in which the segment is longer.
double zOnSegment(const CGeoPoint3d& a, const CGeoPoint3d& b, double x, double y)
{
    const double eq = CGeoContext::gTol.equalPoint();
    // The ends are checked before any division, so a point on a zero-length segment takes a.z
    // instead of dividing 0 by 0.
    if (compareDouble(x, a.x, eq) == 0 && compareDouble(y, a.y, eq) == 0)
        return a.z;
    if (compareDouble(x, b.x, eq) == 0 && compareDouble(y, b.y, eq) == 0)
        return b.z;
    const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    // Dividing by the longer extent keeps the fraction stable on steep or flat segments. From
    // (0,0,10) to (10,2,20), x = 4 gives t = 0.4 and a height of 14.
    const double t = dx > dy ? std::fabs(a.x - x) / dx : std::fabs(a.y - y) / dy;
    return a.z * (1.0 - t) + b.z * t;
}

} // namespace

// Finds the closest plan point over all segments, then takes its height from the winning segment.
// p is written while q is still being read, so they must be different objects. With fewer than two
// vertices nothing is set.
bool CGeoPolyline3d::NearPt2D_Temp(const CGeoPoint3d& q, CGeoPoint3d& p, int& i, int& j) const
{
    const std::vector<CGeoPoint3d>& v = m_controlPoints;
    const size_t n = v.size();
    if (n < 2)
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    const size_t segs = segmentCount();
    double best = DBL_MAX;
    size_t seg = 0;
    for (size_t s = 0; s < segs; ++s) {
        const CGeoPoint3d &a = v[s], &b = v[(s + 1) % n];
        double fx = 0.0, fy = 0.0;
        const double e = QmdTriMesh::closestPointOnSegment2d(a.x, a.y, b.x, b.y, q.x, q.y, fx, fy);
        // The strict comparison keeps the first of equally near segments, such as the two that
        // meet at a corner.
        if (e < best) {
            p.x = fx;
            p.y = fy;
            seg = s;
            // Nothing can be nearer than zero distance, so the search stops; seg is already set at
            // this point.
            if (compareDouble(e, 0.0, eq) == 0)
                break;
            best = e;
        }
    }
    i = static_cast<int>(seg);
    j = static_cast<int>((seg + 1) % n);
    p.z = zOnSegment(v[seg], v[(seg + 1) % n], p.x, p.y);
    return true;
}

bool CGeoPolyline3d::NearPt2D_Temp(const CGeoPoint3d& q, CGeoPoint3d& p) const
{
    int i = 0, j = 0;
    return NearPt2D_Temp(q, p, i, j);
}

// Returns 1 for a hit on a vertex, 2 for a hit on a segment and 0 for none. A vertex hit sets only
// i and leaves j as it was.
int CGeoPolyline3d::HitTest2D_Temp(const CGeoPoint3d& q, int& i, int& j, double tol) const
{
    const std::vector<CGeoPoint3d>& v = m_controlPoints;
    const size_t n = v.size();
    if (n < 2)
        return 0;
    // All vertices are tried before any segment, so a result of 2 means that no vertex lies within
    // tol. mergeCoincide relies on this to tell the two cases apart.
    for (size_t k = 0; k < n; ++k)
        if (compareDouble(std::hypot(v[k].x - q.x, v[k].y - q.y), 0.0, tol) == 0) {
            i = static_cast<int>(k);
            return 1;
        }
    const size_t segs = segmentCount();
    for (size_t s = 0; s < segs; ++s) {
        const CGeoPoint3d &a = v[s], &b = v[(s + 1) % n];
        if (QmdTriMesh::isPointOnSegment2d(q.x, q.y, a.x, a.y, b.x, b.y, tol)) {
            i = static_cast<int>(s);
            j = static_cast<int>((s + 1) % n);
            return 2;
        }
    }
    return 0;
}

bool CGeoPolyline3d::GetZbyXY_Temp(double x, double y, double& z, double tol) const
{
    const std::vector<CGeoPoint3d>& v = m_controlPoints;
    const size_t n = v.size();
    if (n == 0 || (n == 1 && !isClosed()))
        return false;
    // A closed polyline of one vertex is treated as a single segment from that vertex to itself,
    // as (0 + 1) % 1 is 0.
    const size_t segs = n == 1 ? 1 : segmentCount();
    for (size_t s = 0; s < segs; ++s) {
        const CGeoPoint3d &a = v[s], &b = v[(s + 1) % n];
        // Where the polyline passes over the same plan position more than once, the first segment
        // in order gives the height.
        if (QmdTriMesh::isPointOnSegment2d(x, y, a.x, a.y, b.x, b.y, tol)) {
            z = zOnSegment(a, b, x, y);
            return true;
        }
    }
    return false;
}

// Sorts the vertices into those between a and b and those beyond them, in either order of a and b.
// The two points themselves are not added to the lists, and both lists are empty when the result
// is false.
bool CGeoPolyline3d::splitAtTwoPoints(const CGeoPoint3d& a, const CGeoPoint3d& b, bool plan,
                                      std::vector<CGeoPoint3d>& inside,
                                      std::vector<CGeoPoint3d>& outside) const
{
    inside.clear();
    outside.clear();
    const std::vector<CGeoPoint3d>& v = m_controlPoints;
    const size_t n = v.size();
    if (n < 2 || a.isEqualTo(b, CGeoContext::gTol))
        return false;
    const double eq = CGeoContext::gTol.equalPoint();
    // A position is the vertex index, or the index of the segment's start plus 0.5 for a point
    // within a segment; -1 means not found yet.
    double pos[2] = {-1.0, -1.0};
    const CGeoPoint3d* pt[2] = {&a, &b};
    // Stops once both points are placed. The modulo used elsewhere is absent, so a segment implied
    // only by the closed state is not searched.
    for (size_t s = 0; s + 1 < n && (pos[0] < 0.0 || pos[1] < 0.0); ++s)
        for (int k = 0; k < 2; ++k) {
            if (pos[k] >= 0.0)
                continue;
            const CGeoPoint3d& p = *pt[k];
            // Vertex 0 needs its own test; every later vertex is covered as the end of the segment
            // before it.
            if (s == 0 && p.isEqualTo(v[0], CGeoContext::gTol))
                pos[k] = 0.0;
            else if (p.isEqualTo(v[s + 1], CGeoContext::gTol))
                pos[k] = static_cast<double>(s + 1);
            else if (plan ? QmdTriMesh::isPointOnSegment2d(p.x, p.y, v[s].x, v[s].y, v[s + 1].x,
                                                           v[s + 1].y, eq)
                          : CGeoLineSeg3d(v[s], v[s + 1]).isOn(p, CGeoContext::gTol))
                pos[k] = static_cast<double>(s) + 0.5;
        }
    if (pos[0] < 0.0 || pos[1] < 0.0)
        return false;
    const double lo = std::min(pos[0], pos[1]), hi = std::max(pos[0], pos[1]);
    for (size_t k = 0; k < n; ++k) {
        const double at = static_cast<double>(k);
        // A vertex exactly at lo or hi goes to neither list. With 5 vertices, a inside segment 0
        // (0.5) and b on vertex 3, inside gets 1 and 2, outside gets 0 and 4. Two points within
        // one segment share a position, which leaves inside empty.
        if (lo < at && at < hi)
            inside.push_back(v[k]);
        else if (at < lo || at > hi)
            outside.push_back(v[k]);
    }
    return true;
}

bool CGeoPolyline3d::getPtsByPtA_PtB(const CGeoPoint3d& a, const CGeoPoint3d& b,
                                     std::vector<CGeoPoint3d>& inside,
                                     std::vector<CGeoPoint3d>& outside) const
{
    // Tests the segments with isOn; GetPtsByPtA_PtB, which differs only in the capital letter,
    // tests them in plan.
    return splitAtTwoPoints(a, b, false, inside, outside);
}

bool CGeoPolyline3d::GetPtsByPtA_PtB(const CGeoPoint3d& a, const CGeoPoint3d& b,
                                     std::vector<CGeoPoint3d>& inside,
                                     std::vector<CGeoPoint3d>& outside) const
{
    return splitAtTwoPoints(a, b, true, inside, outside);
}

// Gives the direction of travel: along the segment for a point within one, the mean of both
// directions at a corner. dir is not touched when the result is false.
bool CGeoPolyline3d::GetPtDir(const CGeoPoint3d& p, CGeoVector3d& dir) const
{
    const std::vector<CGeoPoint3d>& v = m_controlPoints;
    const long long n = static_cast<long long>(v.size());
    int i = -1, j = -1;
    const _Geo_Ubiety_Enum where = ubietyAbout(p, i, j);
    if (where == GEO_UBIETY_ON_VERTEX) {
        const long long k = i;
        if (k < 0 || k >= n)
            return false;
        const bool closed = isClosed();
        if (!closed && k == 0) {
            dir = v[1] - v[0];
        } else if (!closed && k == n - 1) {
            dir = v[n - 1] - v[n - 2];
        } else {
            // A closed polyline holds its first vertex twice: its neighbours
            // across the seam are the other distinct vertices.
            long long prev = k - 1, next = k + 1;
            if (closed) {
                // last counts the distinct vertices. With 5 stored and the fifth repeating the
                // first, last is 4, so k = 4 maps to 0 and its neighbours are 3 and 1.
                const long long last = v[n - 1].isEqualTo(v[0], CGeoContext::gTol) ? n - 1 : n;
                const long long kk = k % last;
                prev = kk == 0 ? last - 1 : kk - 1;
                next = (kk + 1) % last;
            }
            CGeoVector3d u = v[prev] - v[k];
            CGeoVector3d w = v[next] - v[k];
            // Scaled to unit length first, so that a long segment does not outweigh a short one.
            u.normalize(CGeoContext::gTol);
            w.normalize(CGeoContext::gTol);
            // u points backwards, so subtracting it adds the incoming direction. For (0,0),
            // (10,0), (10,2) at the corner, u = (-1,0) and w = (0,1) give (1,1) before the final
            // scaling.
            dir = w - u;
        }
    } else if (where == GEO_UBIETY_ON_SEGMENT) {
        if (i < 0 || j < 0 || i >= n || j >= n)
            return false;
        dir = v[j] - v[i];
    } else {
        return false;
    }
    dir.normalize(CGeoContext::gTol);
    return true;
}

bool CGeoPolyline3d::IntersectWithPolyLine_Temp(const CGeoPolyline3d& other, CGeoPoint3d& x,
                                                double tol) const
{
    const std::vector<CGeoPoint3d>&v = m_controlPoints, &o = other.m_controlPoints;
    if (v.size() < 2 || o.size() < 2)
        return false;
    const size_t ns = segmentCount(), ms = other.segmentCount();
    for (size_t s = 0; s < ns; ++s)
        for (size_t t = 0; t < ms; ++t) {
            CGeoPoint3d e1, e2;
            // Any positive result counts, and the first one found in this polyline's segment order
            // is returned; x is left alone if there is none.
            if (QmdTriMesh::intersectSegments3d(v[s], v[(s + 1) % v.size()], o[t],
                                                o[(t + 1) % o.size()], e1, e2, tol) > 0) {
                x = e1;
                return true;
            }
        }
    return false;
}

// Collects the crossings grouped by this polyline's segments, and within each in the order of
// other's segments, not by distance along the segment.
bool CGeoPolyline3d::IntersectWithPolyLine3D_Temp(const CGeoPolyline3d& other,
                                                  std::vector<CGeoPoint3d>& pts, double tol) const
{
    pts.clear();
    const std::vector<CGeoPoint3d>&v = m_controlPoints, &o = other.m_controlPoints;
    if (v.size() < 2 || o.size() < 2)
        return false;
    const size_t ns = segmentCount(), ms = other.segmentCount();
    for (size_t s = 0; s < ns; ++s) {
        // Reset for each own segment, so a skip never carries over to the next one.
        bool skip = false;
        for (size_t t = 0; t < ms; ++t) {
            if (skip) {
                skip = false;
                continue;
            }
            const CGeoPoint3d& end = o[(t + 1) % o.size()];
            CGeoPoint3d e1, e2;
            // Only a result of exactly 1 is collected, unlike the positive test in
            // IntersectWithPolyLine_Temp.
            if (QmdTriMesh::intersectSegments3d(v[s], v[(s + 1) % v.size()], o[t], end, e1, e2,
                                                tol) != 1)
                continue;
            pts.push_back(e1);
            // A crossing at the end of other's segment is also one at the
            // start of its next segment.
            skip = e1.distanceTo(end) <= tol;
        }
    }
    return !pts.empty();
}

// Treats a and b as a ray from a through b and returns the crossing nearest to a; a crossing past
// b counts as well.
bool CGeoPolyline3d::IntersectWithLine2D_Temp(const CGeoPoint3d& a, const CGeoPoint3d& b,
                                              CGeoPoint3d& x) const
{
    const std::vector<CGeoPoint3d>& v = m_controlPoints;
    const size_t n = v.size();
    if (n < 2)
        return false;
    const size_t segs = segmentCount();
    bool found = false;
    double best = DBL_MAX;
    for (size_t s = 0; s < segs; ++s) {
        CGeoPoint3d c;
        if (QmdTriMesh::intersectSegmentLine2dZ(v[s], v[(s + 1) % n], a, b, c) != 1)
            continue;
        // The dot product is positive only ahead of a. With a = (0,0) and b = (1,0), a crossing at
        // x = -2 gives -2 and is dropped, one at x = 5 is kept. A crossing at a itself gives 0 and
        // is dropped, and so is everything when a equals b.
        if (!((c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y) > 0.0))
            continue;
        const double d = c.distanceTo(a);
        if (d < best) {
            best = d;
            x = c;
            found = true;
        }
    }
    return found;
}

} // namespace Vask
