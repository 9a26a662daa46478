// Offsetting of the 2D polyline: the corner and end rules, the trimmed
// per-vertex offset, the constant and tapered forms and the offset direction.
#include "CGeoPolyline2d.h"
#include "CGeoPolyline3d.h"
#include "GeoCompare.h"
#include "GeoCurveHelpers.h"
#include "GeoCurveOffset.h"

#include <cmath>

namespace Vask {

namespace curves {

// Computes parallel copies of the 2D polyline at a constant, per-vertex or tapered distance.
// Corner vertices move along the angle bisector and open ends move square to their leg;
// GetTrimmedOffset combines both rules and collapses points whose connectors cross. The tapered
// forms supply length, vertex count and point lookup to a shared routine, which hands back
// distances for that same trimmed offset. The constant in-place forms instead go through a 3D
// polyline and copy its points back.
CGeoPoint2d cornerOffset(bool left, const CGeoPoint2d& P, const CGeoPoint2d& C,
                         const CGeoPoint2d& N, double d)
{
    double phi = angleAtVertex2d(P.x, P.y, C.x, C.y, N.x, N.y);
    CGeoPoint2d R = N;
    if (!left) {
        // The right side uses the remaining angle, turned from the leg towards P instead of N, so
        // the bisector falls on the other side.
        phi = 2.0 * M_PI - phi;
        R = P;
    }
    double h = phi * 0.5;
    const CGeoVector2d rc = R - C;
    const CGeoVector2d u = unit2d(CGeoVector2d(rc.x * std::cos(h) - rc.y * std::sin(h),
                                               rc.x * std::sin(h) + rc.y * std::cos(h)));
    if (h > M_PI / 2)
        h = M_PI - h;
    // Dividing by this sine keeps the shifted legs at distance d: a 90 degree corner with d=1
    // gives h=45 degrees and a move of about 1.414. The move grows without limit as the corner
    // sharpens.
    const double s = std::sin(h);
    // A fold-back vertex (the two legs on top of each other) has no corner
    // bisector point: it moves square to its incoming leg instead.
    if (!(s > 1e-12)) {
        CGeoVector2d t = unit2d(C - P);
        // Coinciding P and C give no incoming direction, so the outgoing leg is used.
        if (t.x == 0.0 && t.y == 0.0)
            t = unit2d(N - C);
        return left ? C + CGeoVector2d(-t.y, t.x) * d : C + CGeoVector2d(t.y, -t.x) * d;
    }
    return C + u * (d / s);
}

CGeoPoint2d endOffset(bool left, const CGeoPoint2d& from, const CGeoPoint2d& to,
                      const CGeoPoint2d& at, double d)
{
    const CGeoVector2d t = unit2d(to - from);
    return left ? at + CGeoVector2d(-t.y, t.x) * d : at + CGeoVector2d(t.y, -t.x) * d;
}

} // namespace curves

// The neighbours are passed explicitly so that a closed polyline can wrap around; an index out of
// range leaves out unchanged.
void CGeoPolyline2d::CalPtByAnlge(bool left, unsigned int prev, unsigned int cur, unsigned int next,
                                  double d, CGeoPoint2d& out) const
{
    const size_t n = m_controlPoints.size();
    if (prev >= n || cur >= n || next >= n)
        return;
    out = curves::cornerOffset(left, m_controlPoints[prev], m_controlPoints[cur],
                               m_controlPoints[next], d);
}

void CGeoPolyline2d::CalPtByMove(bool left, bool atStart, double d, CGeoPoint2d& out) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2)
        return;
    if (atStart)
        out =
            curves::endOffset(left, m_controlPoints[0], m_controlPoints[1], m_controlPoints[0], d);
    else
        out = curves::endOffset(left, m_controlPoints[n - 2], m_controlPoints[n - 1],
                                m_controlPoints[n - 1], d);
}

// Needs one distance per vertex, otherwise out is left as it was. The result can have fewer
// vertices than the source, so indices need not correspond afterwards.
void CGeoPolyline2d::GetTrimmedOffset(bool left, const std::vector<double>& dist,
                                      CGeoPolyline2d& out) const
{
    const size_t n = m_controlPoints.size();
    if (n < 2 || (n == 2 && isClosed()) || dist.size() != n)
        return;
    std::vector<CGeoPoint2d> o(n);
    for (size_t i = 1; i + 1 < n; ++i)
        CalPtByAnlge(left, static_cast<unsigned>(i - 1), static_cast<unsigned>(i),
                     static_cast<unsigned>(i + 1), dist[i], o[i]);
    if (isClosed()) {
        // The closed form treats first and last vertex as the same point, so both corners use n-2
        // and 1 as neighbours.
        CalPtByAnlge(left, static_cast<unsigned>(n - 2), 0, 1, dist[0], o[0]);
        CalPtByAnlge(left, static_cast<unsigned>(n - 2), static_cast<unsigned>(n - 1), 1,
                     dist[n - 1], o[n - 1]);
    } else {
        CalPtByMove(left, true, dist[0], o[0]);
        CalPtByMove(left, false, dist[n - 1], o[n - 1]);
    }
    for (size_t i = 1; i < n; ++i) {
        const CGeoLineSeg2d a(m_controlPoints[i - 1], o[i - 1]);
        const CGeoLineSeg2d b(m_controlPoints[i], o[i]);
        CGeoPoint2d x;
        // Crossing connectors mean the offset segment has flipped over, so its two ends are
        // merged. The merged point feeds the next test, which lets a collapse run on along several
        // vertices.
        if (a.intersectWith(b, x, CGeoContext::gTol)) {
            if (i == 1)
                o[0] = o[1];
            else
                o[i] = o[i - 1];
        }
    }
    std::vector<CGeoPoint2d> kept;
    kept.reserve(n);
    // Merged points sit next to each other and are reduced to one here.
    for (const CGeoPoint2d& p : o)
        if (kept.empty() || !(kept.back() == p))
            kept.push_back(p);
    out.setControlPoints(kept);
}

CGeoPolyline2d& CGeoPolyline2d::offset(const std::vector<double>& dist, bool left)
{
    const size_t n = m_controlPoints.size();
    // A refused offset leaves the polyline as it is rather than emptying it.
    if (n < 2 || (n == 2 && isClosed()) || dist.size() != n)
        return *this;
    CGeoPolyline2d tmp;
    GetTrimmedOffset(left, dist, tmp);
    m_controlPoints.swap(tmp.m_controlPoints);
    return *this;
}

bool CGeoPolyline2d::GetOffset2D_Temp(double d, CGeoPolyline2d& out, bool left) const
{
    const size_t n = m_controlPoints.size();
    // The refusals of the trimmed offset are reported, not answered with true.
    if (n < 2 || (n == 2 && isClosed()))
        return false;
    // Every vertex gets the same distance d.
    GetTrimmedOffset(left, std::vector<double>(n, d), out);
    return true;
}

CGeoPolyline2d& CGeoPolyline2d::offset(double d, bool left)
{
    // This path uses the 3D offset rules, not GetTrimmedOffset, so its result may differ from
    // GetOffset2D_Temp with the same d.
    CGeoPolyline3d lifted(*this);
    lifted.offset(d, left);
    pointsTo2D(lifted.controlPoints(), m_controlPoints);
    return *this;
}

CGeoPolyline2d& CGeoPolyline2d::offsetV(double d)
{
    CGeoPolyline3d lifted(*this);
    lifted.offsetV(d);
    pointsTo2D(lifted.controlPoints(), m_controlPoints);
    return *this;
}

// Counts the vertices reached within len from one end, that end included. With open vertices at 0,
// 3, 7 and 12, a len of 7 from the start gives 3, and a len of 6 from the end gives 2.
int CGeoPolyline2d::PtNumInLen(double len, bool fromStart) const
{
    const size_t n = m_controlPoints.size();
    // The negated test also turns away NaN.
    if (!(len > 0.0) || n == 0)
        return 0;
    if (len >= length(0, static_cast<int>(n) - 1))
        return static_cast<int>(n);
    const double eq = CGeoContext::gTol.equalPoint();
    int count = 1;
    double s = 0.0;
    if (fromStart) {
        for (size_t k = 0; k + 1 < n; ++k) {
            s += m_controlPoints[k].distanceTo(m_controlPoints[k + 1]);
            if (compareDouble(s, len, eq) == 1)
                break;
            ++count;
        }
        return count;
    }
    if (isClosed()) {
        s = m_controlPoints[n - 1].distanceTo(m_controlPoints[0]);
        if (compareDouble(s, len, eq) == 1)
            return 1;
        count = 2;
    }
    for (size_t k = n - 1; k >= 1; --k) {
        s += m_controlPoints[k].distanceTo(m_controlPoints[k - 1]);
        if (compareDouble(s, len, eq) == 1)
            break;
        ++count;
    }
    return count;
}

bool CGeoPolyline2d::taperedOffset(double taper, double d, bool left, bool taperStart,
                                   bool taperEnd, bool useFitPoint, CGeoPolyline2d& target) const
{
    // The callbacks measure the same copy whose points go to the shared routine, so lengths and
    // vertices stay in step, and target may be this polyline.
    CGeoPolyline2d c(*this);
    const double eq = CGeoContext::gTol.equalPoint();
    return curves::taperedOffset(
        c.m_controlPoints, taper, d, taperStart, taperEnd,
        [&](int from, int to) { return c.length(from, to); },
        [&](double len, bool fromStart) { return c.PtNumInLen(len, fromStart); },
        [&](double len, CGeoPoint2d& p) {
            return useFitPoint ? c.fitPoint(len, p, CGeoContext::gTol) : c.GetPoint(len, p, eq);
        },
        [&](const std::vector<double>& D) {
            // D needs one entry per vertex of c, or target keeps its content.
            c.GetTrimmedOffset(left, D, target);
            return true;
        });
}

CGeoPolyline2d& CGeoPolyline2d::offset(double taper, double d, bool left, bool taperStart,
                                       bool taperEnd)
{
    if (!taperStart && !taperEnd)
        return offset(d, left);
    // Starting from a copy means that a taper which never reaches the offset step leaves the
    // polyline unchanged.
    CGeoPolyline2d result(*this);
    taperedOffset(taper, d, left, taperStart, taperEnd, true, result);
    m_controlPoints.swap(result.m_controlPoints);
    return *this;
}

bool CGeoPolyline2d::GetOffset2D_Temp(double taper, double d, CGeoPolyline2d& out, bool left,
                                      bool taperStart, bool taperEnd) const
{
    if (!taperStart && !taperEnd)
        return GetOffset2D_Temp(d, out, left);
    // Unlike the in-place form, this looks points up with GetPoint rather than fitPoint.
    return taperedOffset(taper, d, left, taperStart, taperEnd, false, out);
}

bool CGeoPolyline2d::getOffsetDir(int i, bool left, CGeoVector2d& dir) const
{
    const long long n = static_cast<long long>(m_controlPoints.size());
    if (i < 0 || i >= n)
        return false;
    CGeoVector2d v = normal(i);
    // At the ends normal() is taken to point left, so it is flipped for the right side.
    if (i == 0 || i == n - 1) {
        if (!left)
            v = -v;
    } else {
        const CGeoVector2d w = m_controlPoints[i] - m_controlPoints[i - 1];
        // The cross product with the incoming leg tells the side: w=(1,0) and v=(0,-1) give z=-1,
        // so v lies on the right and is flipped to (0,1) when left is asked for.
        const double z = w.x * v.y - w.y * v.x;
        if ((z > 0.0) != left)
            v = -v;
    }
    dir = v;
    return true;
}

} // namespace Vask
