// The 3D polyline: pieces between two lengths, extension at the ends,
// restarting a closed ring at its lower corner, and the vertices of a ring
// between two points.
#include "CGeoPolyline3d.h"
#include "CGeoLine3d.h"
#include "GeoCompare.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

// Signed plan area of the ring (last point joined to the first), measured
// from the first point so that survey coordinates keep their digits.
double planArea(const std::vector<CGeoPoint3d>& v)
{
    if (v.size() < 3)
        return 0.0;
    const double ox = v[0].x, oy = v[0].y;
    double a2 = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        const CGeoPoint3d& p = v[i];
        const CGeoPoint3d& q = v[(i + 1) % v.size()];
        // Cross product of the two edges seen from the first point, positive for a
        // counter-clockwise ring. The square (0,0), (1,0), (1,1), (0,1) sums to 2, which gives an
        // area of 1. A repeated end vertex adds nothing.
        a2 += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
    }
    return 0.5 * a2;
}

} // namespace

bool CGeoPolyline3d::getSubPolyline(double a, double b, CGeoPolyline3d& out) const
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    // The piece is always cut in the polyline's own direction, from the smaller length to the
    // larger, and is reversed at the end if the caller gave them the other way round.
    const double c = std::min(a, b);
    const double d = std::max(a, b);
    const size_t n = m_controlPoints.size();
    const double total = n < 2 ? 0.0 : length(0, static_cast<int>(n) - 1);
    CGeoPoint3d p1, p2;
    int i1 = 0, j1 = 0, i2 = 0, j2 = 0;
    // The four cases depend on which cuts fall inside the polyline. With a total of 10, lengths -1
    // and 4 keep the start up to 4, -1 and 12 keep everything, 2 and 4 keep the middle, and 2 and
    // 12 keep 2 up to the end.
    if (c <= 0.0 && d < total) {
        if (getPointAndIndexs(d, p2, i2, j2)) {
            for (int k = 0; k < j2; ++k)
                out.m_controlPoints.push_back(m_controlPoints[static_cast<size_t>(k)]);
            out.m_controlPoints.push_back(p2);
        }
    } else if (c <= 0.0) {
        out = *this;
    } else if (d < total) {
        if (getPointAndIndexs(c, p1, i1, j1) && getPointAndIndexs(d, p2, i2, j2)) {
            out.m_controlPoints.push_back(p1);
            // j1 and j2 are the vertices that follow the two cut points, so the vertices between
            // the cuts are j1 up to j2 - 1. When both cuts lie on one segment, j1 equals j2 and
            // only the cut points are listed.
            for (int k = j1; k < j2; ++k)
                out.m_controlPoints.push_back(m_controlPoints[static_cast<size_t>(k)]);
            out.m_controlPoints.push_back(p2);
        }
    } else if (getPointAndIndexs(c, p1, i1, j1)) {
        out.m_controlPoints.push_back(p1);
        for (size_t k = static_cast<size_t>(j1); k < n; ++k)
            out.m_controlPoints.push_back(m_controlPoints[k]);
    }
    // A cut that falls on a vertex lists the same place twice, as cut point and as vertex; merging
    // leaves it once.
    out = out.mergeCoincidencePnt(CGeoContext::gTol);
    if (a > b)
        out.reverse();
    return true;
}

bool CGeoPolyline3d::extend(double len, bool alongEndSegment, int which, bool)
{
    // Written as a negated comparison so that a NaN length is refused as well. The three methods
    // below index the second and the last vertex without checking, so they depend on this test for
    // at least two vertices.
    if (m_controlPoints.size() < 2 || !(len > 0.0))
        return false;
    if (which == 0)
        return ExtendS(len, alongEndSegment);
    if (which == 1)
        return ExtendE(len, alongEndSegment);
    return Extend(len, alongEndSegment);
}

bool CGeoPolyline3d::ExtendS(double len, bool alongEndSegment)
{
    const CGeoPoint3d& first = m_controlPoints.front();
    // The direction points outwards, either along the first segment or along the chord from the
    // last vertex to the first. For (0,0,0), (3,0,0), (3,4,0) with the chord and a length of 5,
    // the unit vector is (-0.6, -0.8, 0) and the new start is (-3, -4, 0). The old end stays as a
    // vertex.
    CGeoVector3d u = first - (alongEndSegment ? m_controlPoints[1] : m_controlPoints.back());
    u.normalize(CGeoContext::gTol);
    m_controlPoints.insert(m_controlPoints.begin(), first + u * len);
    return true;
}

bool CGeoPolyline3d::ExtendE(double len, bool alongEndSegment)
{
    const size_t n = m_controlPoints.size();
    const CGeoPoint3d last = m_controlPoints[n - 1];
    CGeoVector3d u = last - (alongEndSegment ? m_controlPoints[n - 2] : m_controlPoints.front());
    u.normalize(CGeoContext::gTol);
    m_controlPoints.push_back(last + u * len);
    return true;
}

bool CGeoPolyline3d::Extend(double len, bool alongEndSegment)
{
    const CGeoPoint3d first = m_controlPoints.front();
    CGeoVector3d us = first - (alongEndSegment ? m_controlPoints[1] : m_controlPoints.back());
    us.normalize(CGeoContext::gTol);
    m_controlPoints.insert(m_controlPoints.begin(), first + us * len);
    const size_t n = m_controlPoints.size();
    const CGeoPoint3d last = m_controlPoints[n - 1];
    // By now front() is the vertex just inserted, so the chord direction is taken from us,
    // computed before the insertion, and turned round for the other end.
    CGeoVector3d ue = alongEndSegment ? last - m_controlPoints[n - 2] : us * -1.0;
    if (alongEndSegment)
        ue.normalize(CGeoContext::gTol);
    m_controlPoints.push_back(last + ue * len);
    return true;
}

CGeoPolyline3d& CGeoPolyline3d::resortNodes()
{
    const size_t n = m_controlPoints.size();
    if (n <= 2 || !isClosed())
        return *this;
    const double t = CGeoContext::gTol.equalPoint();
    size_t c = 0;
    for (size_t i = 1; i < n; ++i) {
        const CGeoPoint3d& pc = m_controlPoints[c];
        const CGeoPoint3d& pi = m_controlPoints[i];
        // The start moves only to a vertex that is lower in x, y and z together, each by more than
        // the tolerance, so near ties keep the earlier vertex.
        if (pc.x - pi.x > t && pc.y - pi.y > t && pc.z - pi.z > t)
            c = i;
    }
    // The stored ring without its repeated end vertex; the last stored vertex
    // is vertex 0 again.
    std::vector<CGeoPoint3d> ring(m_controlPoints.begin(), m_controlPoints.end() - 1);
    if (c == n - 1)
        c = 0;
    std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(c), ring.end());
    // The ring is made counter-clockwise in plan. Reversing from the second vertex on leaves the
    // chosen start in first place.
    if (!(planArea(ring) > 0.0))
        std::reverse(ring.begin() + 1, ring.end());
    ring.push_back(ring.front());
    m_controlPoints.swap(ring);
    return *this;
}

bool CGeoPolyline3d::getPtsInPtA_PtB(const CGeoPoint3d& a, const CGeoPoint3d& b,
                                     const CGeoPoint3d& via, std::vector<CGeoPoint3d>& out) const
{
    // Empties the list and releases its storage, so every false return leaves out empty.
    std::vector<CGeoPoint3d>().swap(out);
    const size_t n = m_controlPoints.size();
    const CGeoTol& tol = CGeoContext::gTol;
    if (n <= 2 || a.isEqualTo(b, tol) || a.isEqualTo(via, tol) || b.isEqualTo(via, tol) ||
        !isClosed())
        return false;

    const CGeoPoint3d* pts[3] = {&a, &b, &via};
    // run is the length along the ring from vertex 0 to each point, and seg is the segment on
    // which it was first found. A point's run grows by whole segments until it is located and then
    // stays fixed.
    double run[3] = {0.0, 0.0, 0.0};
    long long seg[3] = {-1, -1, -1};
    int located = 0;
    for (size_t i = 0; i < n && located < 3; ++i) {
        const CGeoPoint3d& s = m_controlPoints[i];
        const CGeoPoint3d& e = m_controlPoints[(i + 1) % n];
        const CGeoLineSeg3d segment(s, e);
        const double segLen = s.distanceTo(e);
        for (int k = 0; k < 3; ++k) {
            if (seg[k] >= 0)
                continue;
            const bool on = pts[k]->isEqualTo(s, tol) || pts[k]->isEqualTo(e, tol) ||
                            segment.isOn(*pts[k], tol);
            if (on) {
                seg[k] = static_cast<long long>(i);
                run[k] += s.distanceTo(*pts[k]);
                ++located;
            } else {
                run[k] += segLen;
            }
        }
    }
    if (located < 3)
        return false;

    const size_t ia = static_cast<size_t>(seg[0]);
    const size_t ib = static_cast<size_t>(seg[1]);
    const double sa = run[0], sb = run[1], sv = run[2];
    size_t count = 0, start = 0;
    bool prepend = false;
    // The ring offers two ways between a and b, and the one that passes via is taken. If via lies
    // between them in running length, the way is direct; otherwise it crosses vertex 0. For a
    // closed square of side 10 (n = 5) with a at 5 and b at 25, via at 15 takes vertices 1 and 2,
    // while via at 35 takes 3, 4 and 0, starting from b.
    if ((sb < sv && sv < sa) || (sa < sv && sv < sb)) {
        if (sa < sb) {
            count = ib - ia;
            start = ia;
        } else {
            count = ia - ib;
            start = ib;
            prepend = true;
        }
    } else if (sa < sb) {
        count = ia + n - ib;
        start = ib;
        prepend = true;
    } else {
        count = ib + n - ia;
        start = ia;
    }

    std::vector<size_t> taken;
    taken.reserve(count);
    for (size_t k = 0; k < count; ++k)
        taken.push_back((start + k + 1) % n);
    // The last stored vertex repeats vertex 0: list that corner once.
    const bool hasZero = std::find(taken.begin(), taken.end(), size_t(0)) != taken.end();
    std::vector<CGeoPoint3d> pts2;
    pts2.reserve(taken.size());
    for (size_t idx : taken) {
        if (idx == n - 1 && hasZero)
            continue;
        const CGeoPoint3d& v = m_controlPoints[idx];
        // Strictly between: a and b themselves are never listed.
        if (v.isEqualTo(a, tol) || v.isEqualTo(b, tol))
            continue;
        pts2.push_back(v);
    }
    // These vertices were collected from b towards a; reversing them makes the list run from a to
    // b in every case.
    if (prepend)
        std::reverse(pts2.begin(), pts2.end());
    out.swap(pts2);
    return true;
}

} // namespace Vask
