// Region measures: area, centroid, perimeter and turning sense of outlines
// with straight and arc edges.
#include <climits>
#include <cmath>
#include <vector>

#include "ge_planar.h"
#include "ge_planar_internal.h"
#include "ge_region.h"

using namespace ge_planar_detail;

namespace {

// At or below this |C| an edge gets no arc segment in GetXuanMianJi and GetBianXingXin, which also
// keeps GetXuanXingXin away from a 0/0 quotient.
constexpr float kStraightBulge = 0.0017444444820284843f; // about 0.1 degree
constexpr float kCuspTol = 1.0f / 180.0f;

// Chord direction from a to b in [0, 2*pi), tiny angles snapped to 0.
double chordAngle(const QnGePoint& a, const QnGePoint& b)
{
    double phi = std::atan2(b.y - a.y, b.x - a.x);
    if (std::fabs(phi) < 1e-5)
        phi = 0.0;
    return Get2PIAngle(phi);
}

QnGePoint planar(const QnGePoint& p) { return QnGePoint(p.x, p.y, 0.0); }

// p turned about c by a in the xy-plane.
QnGePoint turned(const QnGePoint& p, const QnGePoint& c, double a)
{
    const double u = p.x - c.x, v = p.y - c.y, ca = std::cos(a), sa = std::sin(a);
    return QnGePoint(c.x + u * ca - v * sa, c.y + u * sa + v * ca, 0.0);
}

} // namespace

// Brings a finite angle into [0, 2*pi) and snaps results within 1e-5 of zero to 0. For 5*pi/2,
// turns is 1.25, one turn is removed and pi/2 remains; -pi/2 loses no turn and becomes 3*pi/2 in
// the loop below.
double Get2PIAngle(double a)
{
    if (!std::isfinite(a))
        return std::nan("");
    const double turns = a / kTwoPi;
    // The range check keeps the cast to int32_t defined; larger quotients go through fmod.
    if (std::fabs(turns) < static_cast<double>(INT_MAX))
        a -= kTwoPi * static_cast<double>(static_cast<int32_t>(turns));
    else
        a = std::fmod(a, kTwoPi);
    // This has to precede the loops, or a tiny negative angle would end up just below 2*pi.
    if (std::fabs(a) < 1e-5)
        return 0.0;
    while (a < 0.0)
        a += kTwoPi;
    while (a >= kTwoPi)
        a -= kTwoPi;
    return a;
}

// Direction in which the edge leaves v: the chord direction plus C. An edge along +x with C = pi/2
// starts straight up.
double GetAngle(QnGeShoot v, QnGePoint next) { return Get2PIAngle(chordAngle(v, next) + v.C); }

// Signed: positive when a, b, c run counterclockwise. (0,0), (1,0), (0,1) gives 0.5.
double GetSanJiaoMianJi(QnGePoint a, QnGePoint b, QnGePoint c)
{
    return (a.x * b.y + b.x * c.y + c.x * a.y - a.y * b.x - b.y * c.x - c.y * a.x) / 2.0;
}

// Area between arc and chord, with |C| taken as half the central angle. It is negative for
// positive C, where the arc bulges to the left of the chord and so cuts into a counterclockwise
// outline. For r = 1 and C = -pi/2 the result is pi/2, a half disc.
double GetXuanMianJi(QnGeShoot v, QnGePoint next)
{
    if (std::fabs(v.C) <= kStraightBulge)
        return 0.0;
    const double alpha = Get2PIAngle(std::fabs(v.C));
    const double r = QnGeShape(v, next, v.C).GetRadius();
    const double area = r * r * (2.0 * alpha - std::sin(2.0 * alpha)) / 2.0;
    return v.C > 0.0 ? -area : area;
}

// Signed triangle to the apex plus signed arc segment; summed over a closed outline, the parts
// outside it cancel.
double GetBianMianJi(QnGeShoot v, QnGePoint next, QnGePoint apex)
{
    return GetSanJiaoMianJi(planar(v), next, apex) + GetXuanMianJi(v, next);
}

double GetMianJi(const QnGeRegion& region)
{
    const int n = region.GetSize();
    if (n == 0)
        return 0.0;
    std::vector<QnGeDomainEdge> edges(static_cast<size_t>(n));
    ChangeToEdge(region, edges.data());
    QnGePointInDomain pid;
    return pid.Get_Area(n, edges.data());
}

// The centroid is placed at distance d from (arc.x, arc.y) as if the chord ran along +x, then
// turned to the real chord direction. A half disc gives d = 4r / (3*pi). C must not be zero, since
// d would be 0/0.
QnGePoint GetXuanXingXin(QnGeShoot v, QnGePoint next)
{
    const QnGeShape arc(v, next, v.C);
    const double r = arc.GetRadius();
    const double alpha = Get2PIAngle(std::fabs(v.C));
    const double s = std::sin(alpha);
    const double d = (4.0 * r / 3.0) * s * s * s / (2.0 * alpha - std::sin(2.0 * alpha));
    const double phi = chordAngle(v, next);
    const QnGePoint c(arc.x, arc.y, 0.0);
    const QnGePoint p(arc.x, v.C >= 0.0 ? arc.y + d : arc.y - d, 0.0);
    return turned(p, c, phi);
}

QnGePoint GetSanJiaoXingXin(QnGePoint a, QnGePoint b, QnGePoint c)
{
    return QnGePoint((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, 0.0);
}

// Weights the two centroids by signed area, so a segment that cuts inwards counts negatively. at +
// as must not be zero; GetXingXin skips such pieces first.
QnGePoint GetBianXingXin(QnGeShoot v, QnGePoint next, QnGePoint apex)
{
    const QnGePoint gt = GetSanJiaoXingXin(planar(v), next, apex);
    if (std::fabs(v.C) <= kStraightBulge)
        return gt;
    const QnGePoint gs = GetXuanXingXin(v, next);
    const double at = GetSanJiaoMianJi(planar(v), next, apex);
    const double as = GetXuanMianJi(v, next);
    return QnGePoint((at * gt.x + as * gs.x) / (at + as), (at * gt.y + as * gs.y) / (at + as), 0.0);
}

// Splits the region into a fan around vertex 0. Both the sums and the total change sign with the
// outline's sense, so the quotient does not depend on it. The total signed area must be nonzero.
QnGePoint GetXingXin(const QnGeRegion& region)
{
    const int n = region.GetSize();
    if (n == 0)
        return QnGePoint(0.0, 0.0, 0.0);
    const QnGePoint apex = planar(region.GetAt(0));
    double a = 0.0, sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; ++i) {
        const QnGeShoot& v = region.GetAt(i);
        const QnGePoint next = planar(GetElement(region, i + 1));
        const double ai = GetBianMianJi(v, next, apex);
        if (ai == 0.0) // the first and last fan pieces of straight edges
            continue;
        const QnGePoint gi = GetBianXingXin(v, next, apex);
        a += ai;
        sx += ai * gi.x;
        sy += ai * gi.y;
    }
    return QnGePoint(sx / a, sy / a, 0.0);
}

// Accepts indices beyond either end. C++ keeps the sign of the dividend in %, hence the
// correction: with n = 4, i = -1 gives 3.
QnGeShoot GetElement(const QnGeRegion& region, int i)
{
    const int n = region.GetSize();
    if (n == 0)
        return QnGeShoot();
    i %= n;
    if (i < 0)
        i += n;
    return region.GetAt(i);
}

// C is half the swept angle, negated when starting from the start point: an arc from 0 to pi gives
// -pi/2 there and pi/2 from its end.
QnGeShoot GetFShoot(QnGeShape* element, int fromEnd)
{
    const QnGePoint p = fromEnd ? element->GetEndPoint() : element->GetStartPoint();
    double c = 0.0;
    if (!element->IsLine()) {
        const double half = (element->GetEndAngle() - element->GetStartAngle()) / 2.0;
        c = fromEnd ? half : -half;
    }
    return QnGeShoot(p.x, p.y, c);
}

// Turning along the edge V1 to V2 plus the turn at V2. a1 - 2 * V1.C is the direction in which the
// first edge arrives; t is the change to the second edge's departure, brought to at most pi in
// size. For a left-turning square each call gives pi/2.
double GetShiLiangJiao(QnGeShoot V1, QnGeShoot V2, QnGePoint p)
{
    double a1 = GetAngle(V1, V2);
    double a2 = GetAngle(V2, p);
    double t = Get2PIAngle(a2 - (a1 - 2.0 * V1.C));
    if (std::fabs(t - kPi) < kCuspTol) {
        // The outline doubles back at V2: which way it turns is read from
        // the chords, or for two arcs from points a little way along them.
        if (std::fabs(V1.C) <= 1e-4) {
            a2 = chordAngle(V2, p);
        } else if (std::fabs(V2.C) <= 1e-4) {
            a1 = chordAngle(V1, V2);
        } else {
            const QnGeShape arc1(V1, V2, V1.C), arc2(V2, p, V2.C);
            const double r1 = arc1.GetRadius(), r2 = arc2.GetRadius();
            const double b1 = arc1.GetB(), b2 = arc2.GetB();
            const QnGePoint c1(arc1.x, arc1.y, 0.0), c2(arc2.x, arc2.y, 0.0);
            const QnGePoint v2 = planar(V2);
            // P lies 100 units of arc length before V2, and Q below 100 units after it; a shorter
            // arc uses its far end. The angle is length over radius, signed by GetB().
            const QnGePoint P = arc1.GetLength() < 100.0
                                    ? arc1.GetStartPoint()
                                    : turned(v2, c1, -(100.0 / r1) * b1 / std::fabs(b1));
            const QnGePoint Q = arc2.GetLength() < 100.0
                                    ? arc2.GetEndPoint()
                                    : turned(v2, c2, (100.0 / r2) * b2 / std::fabs(b2));
            a1 = std::atan2(V2.y - P.y, V2.x - P.x);
            a2 = std::atan2(Q.y - V2.y, Q.x - V2.x);
        }
        t = Get2PIAngle(a2 - a1) > kPi ? -kPi : kPi;
    } else if (t > kPi) {
        t -= kTwoPi;
    }
    return t - 2.0 * V1.C;
}

// Adds up the turning over all edges, about 2*pi for a simple counterclockwise outline and -2*pi
// for a clockwise one. Two half circles with C = -pi/2 give pi each.
int IsNiShiZhen(const QnGeRegion& region)
{
    const int n = region.GetSize();
    if (n == 0)
        return 0;
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += GetShiLiangJiao(region.GetAt(i), GetElement(region, i + 1),
                             planar(GetElement(region, i + 2)));
    return s > 0.0 ? 1 : 0;
}

void MakeNiShiZhen(QnGeRegion& region)
{
    if (IsNiShiZhen(region))
        return;
    const int n = region.GetSize();
    if (n < 2)
        return;
    // Vertex j of the reversed outline is vertex n-1-j; the edge leaving it
    // is the old edge from vertex n-2-j run backwards.
    QnGeRegion old(region);
    for (int j = 0; j < n; ++j) {
        QnGeShoot v = old.GetAt(n - 1 - j);
        // With n = 4, new vertex 0 is old vertex 3 and takes the negated C of old edge 2. For j =
        // n - 1 the index is -1 and wraps to the closing edge.
        v.C = -old.GetAt(((n - 2 - j) % n + n) % n).C;
        region.SetAt(j, v);
    }
}

// Swapping the ends by the sign of C makes the arc run counterclockwise from D to E, so start and
// end describe that direction and not necessarily V1 to V2.
void GetArcNetLineParameter(QnGeShoot& V1, QnGeShoot& V2, double& cx, double& cy, double& r,
                            double& start, double& end)
{
    const double c = V1.C;
    const QnGePoint D = c < 0.0 ? planar(V1) : planar(V2);
    const QnGePoint E = c < 0.0 ? planar(V2) : planar(V1);
    double f = std::fabs(c) * 180.0 / kPi;
    if (f > 180.0)
        f = 180.0;
    const double h = (90.0 - f) * kPi / 180.0;
    const double l = dist2d(D.x, D.y, E.x, E.y) / 2.0;
    const double phi = ge_get_line_angle(D.x, D.y, E.x, E.y);
    double m;
    // Both branches give the same radius and the same signed offset m of the centre from the
    // chord's midpoint, to the left of D to E. With l = 1, |c| = pi/2 gives m = 0 and r = 1; |c| =
    // pi/4 gives m = 1 and r = 1.414.
    if (-kPi / 4.0 < h && h < kPi / 4.0) {
        m = l * std::tan(h);
        r = std::sqrt(m * m + l * l);
    } else {
        r = l / std::cos(h);
        m = r * std::sin(h);
    }
    cx = D.x + l * std::cos(phi) - m * std::sin(phi);
    cy = D.y + l * std::sin(phi) + m * std::cos(phi);
    start = ge_get_line_angle(cx, cy, D.x, D.y);
    end = ge_get_line_angle(cx, cy, E.x, E.y);
    // Keeps end - start non-negative, which GetZhouChang relies on for the arc length.
    if (end < start)
        end += kTwoPi;
}

double GetZhouChang(const QnGeRegion& region)
{
    const int n = region.GetSize();
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        QnGeShoot v1 = region.GetAt(i);
        QnGeShoot v2 = region.GetAt((i + 1) % n);
        // Tests for exactly zero and not kStraightBulge, so very flat arcs are still measured as
        // arcs.
        if (v1.C != 0.0) {
            double cx, cy, r, s, e;
            GetArcNetLineParameter(v1, v2, cx, cy, r, s, e);
            sum += r * (e - s);
        } else {
            sum += dist2d(v1.x, v1.y, v2.x, v2.y);
        }
    }
    return sum;
}
