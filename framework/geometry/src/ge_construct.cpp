// Construction points: intersections, perpendiculars, tangents, ortho points.
#include "ge_construct.h"

#include <cmath>
#include <utility>

#include "QnGeVecMat.h"
#include "ge_planar.h"
#include "ge_planar_internal.h"

using namespace ge_planar_detail;

namespace {

// These are floats: a comparison with a double widens them, so the limit here is about
// 0.00100000005 and not the double 0.001. Changing the type shifts borderline results.
constexpr float kF001 = 0.001f;
constexpr float kF01 = 0.1f;
constexpr float kF1e5 = 1e-5f;
constexpr float kF0_01 = 0.01f;

// Frame of the line from (x1, y1) to (x2, y2).
struct LineFrame {
    // Cosine and sine of the line's direction. The frame is turned but not moved, so its
    // coordinates count from the world origin. The two points must differ, or the division by l
    // leaves both values NaN.
    double c, s;
    LineFrame(double x1, double y1, double x2, double y2)
    {
        const double l = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
        c = (x2 - x1) / l;
        s = (y2 - y1) / l;
    }
    double along(double x, double y) const { return c * x + s * y; }
    // Constant for the points of one line and larger to its left, so the difference of two values
    // is a signed distance. The line from (0, 2) to (5, 2) has c = 1, s = 0 and the value 2
    // throughout.
    double across(double x, double y) const { return -s * x + c * y; }
    // Inverse of along and across: back(along(p), across(p)) returns p up to rounding.
    void back(double a, double b, double& x, double& y) const
    {
        x = c * a - s * b;
        y = s * a + c * b;
    }
};

// Angle of the ray from (cx, cy) to (x, y), from 0 up to 360 degrees; 0 when the points are closer
// than 1e-8.
double degreesFrom(double cx, double cy, double x, double y)
{
    return ge_get_line_angle(cx, cy, x, y) * 180.0 / kPi;
}

double toDegrees(double a) { return a * 180.0 / kPi; }

// The arc test of the tangent and segment-arc points (degrees).
bool inArcDegrees(double a, double s, double e, double tol, double fullTol)
{
    // An end beyond 360 means that the arc passes angle 0, while a runs from 0 to 360, so two
    // windows are needed. With s = 350 and e = 370, a = 355 falls in the first and a = 5 in the
    // second, which ends at 10. An end within fullTol of 360 still counts as not wrapped.
    if (e < 360.0 || std::fabs(e - 360.0) < fullTol)
        return s - tol < a && a < e + tol;
    return (s - tol < a && a < 360.0 + tol) || (-tol < a && a < e - 360.0 + tol);
}

// Keeps the points of (xs, ys) for which keep(x, y) holds, in order.
template <class Keep> int filterPoints(int& n, double* xs, double* ys, Keep keep)
{
    // m never runs ahead of i, so the arrays can be packed in place. If just the second of two
    // points is kept, it moves to slot 0 and n becomes 1.
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (keep(xs[i], ys[i])) {
            xs[m] = xs[i];
            ys[m] = ys[i];
            ++m;
        }
    n = m;
    return n > 0 ? 1 : 0;
}

} // namespace

int GetInterPoint_LineSection_LineSection(double x1, double y1, double x2, double y2, double x3,
                                          double y3, double x4, double y4, double& x, double& y)
{
    // In the frame of the first segment that segment lies level at ordinate t, from B to C. The
    // second runs from (D, u) to (E, v).
    const LineFrame f(x1, y1, x2, y2);
    const double t = f.across(x1, y1);
    const double u = f.across(x3, y3), v = f.across(x4, y4);
    const double B = f.along(x1, y1), C = f.along(x2, y2);
    const double D = f.along(x3, y3), E = f.along(x4, y4);
    // A product above 0 puts both ends of the second segment on one side of the first line. The
    // negated test also turns away the NaN of a first segment without length.
    const double side = (u - t) * (v - t);
    if (!(side <= 0.0))
        return 0;
    double I;
    // Divides by the larger extent to keep the slope at most 1. For (0, 0)-(4, 0) and (1, -1)-(1,
    // 1) the second branch has k = 0 and I = 1, so the crossing is (1, 0). Exactly collinear
    // segments arrive with v == u and end in 0 / 0.
    if (std::fabs(E - D) > std::fabs(v - u)) {
        const double k = (v - u) / (E - D);
        I = (t - (u - k * D)) / k;
    } else {
        const double k = (E - D) / (v - u);
        I = k * t + (D - k * u);
    }
    if (!(std::fabs(std::fabs(I - B) + std::fabs(I - C) - std::fabs(C - B)) < 1e-7))
        return 0;
    f.back(I, t, x, y);
    return 1;
}

int TestPointOnRay(double x0, double y0, double x1, double y1, double px, double py, double tol)
{
    // Answered first because the strict test at the end would refuse the origin for tol = 0.
    if (px == x0 && py == y0)
        return 1; // the origin lies on its ray
    const double o[3] = {x0, y0, 0.0}, d[3] = {x1, y1, 0.0}, p[3] = {px, py, 0.0};
    double u[3] = {0, 0, 0}, w[3] = {0, 0, 0};
    ge_form_vector(o, d, u);
    ge_form_vector(o, p, w);
    // The across test below measures the distance to the whole line, so points behind the origin
    // have to be ruled out here. A dot product of 0 passes.
    if (ge_vector_dot_vector(u, w) < 0.0)
        return 0;
    const LineFrame f(x0, y0, x1, y1);
    return tol > std::fabs(f.across(px, py) - f.across(x0, y0)) ? 1 : 0;
}

void GetPerpendicularPointToLine(double x1, double y1, double x2, double y2, double px, double py,
                                 QnGePoint& foot)
{
    // Keeps the point's position along the line and takes the line's own offset. For the line (0,
    // 2)-(5, 2) and the point (3, 7) that is 3 and 2, so the foot is (3, 2). Just x and y of foot
    // are written.
    const LineFrame f(x1, y1, x2, y2);
    f.back(f.along(px, py), f.across(x1, y1), foot.x, foot.y);
}

int GetPerpendicularPointToLineSection(double x1, double y1, double x2, double y2, double px,
                                       double py, QnGePoint& foot)
{
    const LineFrame f(x1, y1, x2, y2);
    const double A = f.along(px, py);
    const double a1 = f.along(x1, y1), a2 = f.along(x2, y2);
    const double lo = std::min(a1, a2), hi = std::max(a1, a2);
    // The foot may lie up to about 0.001 beyond either end and is returned there, not moved to the
    // end. On failure foot keeps its old value.
    if ((A > lo || std::fabs(A - lo) < kF001) && (A < hi || std::fabs(A - hi) < kF001)) {
        f.back(A, f.across(x1, y1), foot.x, foot.y);
        return 1;
    }
    return 0;
}

int GetPerpendicularPointToCircle(double cx, double cy, double r, double px, double py, int& n,
                                  double* xs, double* ys)
{
    n = 0;
    const double d = dist2d(cx, cy, px, py);
    // A point at the centre has no direction to follow. The caller's arrays need room for two
    // points.
    if (!(d > 0.0) || !(r > 0.0))
        return 0;
    const double ux = (px - cx) / d, uy = (py - cy) / d;
    // The side facing the point comes first, the far side second: for r = 5 about the origin and
    // the point (10, 0), (5, 0) and then (-5, 0).
    xs[0] = cx + r * ux;
    ys[0] = cy + r * uy;
    xs[1] = cx - r * ux;
    ys[1] = cy - r * uy;
    n = 2;
    return 1;
}

int GetPerpendicularPointToArc(double cx, double cy, double r, double start, double end, double px,
                               double py, int& n, double* xs, double* ys)
{
    if (!GetPerpendicularPointToCircle(cx, cy, r, px, py, n, xs, ys))
        return 0;
    // The limits arrive in radians, while TestAngleInArc works in degrees. When both feet drop
    // out, n is 0 and so is the result.
    const double s = toDegrees(start), e = toDegrees(end);
    return filterPoints(n, xs, ys, [&](double x, double y) {
        return TestAngleInArc(degreesFrom(cx, cy, x, y), s, e) != 0;
    });
}

int GetTangentPointCircleLine(double cx, double cy, double r, double px, double py, int& n,
                              double* xs, double* ys)
{
    n = 0;
    const double d = dist2d(cx, cy, px, py);
    // A point inside or on the circle gives no tangent points here; the test also keeps the root
    // below real.
    if (!(r >= 0.0) || !(d > r))
        return 0;
    // m is the tangent length, a the distance from the centre to the chord of contact and b half
    // that chord. For r = 3 and d = 5: k = 0.6, l = 0.8, m = 4, a = 5 - 3.2 = 1.8, b = 2.4, and
    // 1.8^2 + 2.4^2 = 9 = r^2.
    const double k = r / d, l = std::sqrt(1.0 - k * k), m = std::sqrt(d * d - r * r);
    const double a = d - l * m, b = k * m;
    const double th = std::atan2(py - cy, px - cx), c = std::cos(th), s = std::sin(th);
    // Turns (a, b) and (a, -b) by the direction to the point and moves them to the centre.
    xs[0] = cx + c * a - s * b;
    ys[0] = cy + s * a + c * b;
    xs[1] = cx + c * a + s * b;
    ys[1] = cy + s * a - c * b;
    n = 2;
    return 1;
}

int GetTangentPointArcLine(double cx, double cy, double r, double start, double end, double px,
                           double py, int& n, double* xs, double* ys)
{
    if (!GetTangentPointCircleLine(cx, cy, r, px, py, n, xs, ys))
        return 0;
    const double s = toDegrees(start), e = toDegrees(end);
    return filterPoints(n, xs, ys, [&](double x, double y) {
        return inArcDegrees(degreesFrom(cx, cy, x, y), s, e, 1.7453292519943296e-05, 0.001);
    });
}

int GetInterPoint_LineCircle(double x1, double y1, double x2, double y2, double cx, double cy,
                             double r, int& n, double* xs, double* ys)
{
    n = 0;
    const LineFrame f(x1, y1, x2, y2);
    const double v = f.across(x1, y1), w = f.across(cx, cy), E = f.along(cx, cy);
    // |v - w| is the distance from the centre to the line and F half the chord. For r = 5 about
    // the origin and the line y = 3 running towards +x, F = 4 gives (4, 3) and then (-4, 3).
    if (r > std::fabs(v - w)) {
        const double F = std::sqrt(r * r - (w - v) * (w - v));
        f.back(E + F, v, xs[0], ys[0]);
        f.back(E - F, v, xs[1], ys[1]);
        n = 2;
    } else if (std::fabs(std::fabs(w - v) - r) < kF001) {
        f.back(E, v, xs[0], ys[0]);
        n = 1;
    }
    return n > 0 ? 1 : 0;
}

int GetInterPoint_LineSection_Circle(double x1, double y1, double x2, double y2, double cx,
                                     double cy, double r, int& n, double* xs, double* ys)
{
    if (!GetInterPoint_LineCircle(x1, y1, x2, y2, cx, cy, r, n, xs, ys))
        return 0;
    const double L = dist2d(x1, y1, x2, y2);
    // An overshoot past an end counts twice in this sum, so a crossing may lie about 0.05 beyond
    // the segment.
    return filterPoints(n, xs, ys, [&](double x, double y) {
        return kF01 > std::fabs(L - dist2d(x, y, x1, y1) - dist2d(x, y, x2, y2));
    });
}

int GetInterPoint_LineSection_Arc(double x1, double y1, double x2, double y2, double cx, double cy,
                                  double r, double start, double end, int& n, double* xs,
                                  double* ys)
{
    if (!GetInterPoint_LineSection_Circle(x1, y1, x2, y2, cx, cy, r, n, xs, ys))
        return 0;
    double s = toDegrees(start), e = toDegrees(end);
    // An arc through angle 0 needs an end above its start for the two windows of inArcDegrees: 350
    // to 10 becomes 350 to 370.
    if (s > e)
        e += 360.0;
    return filterPoints(n, xs, ys, [&](double x, double y) {
        return inArcDegrees(degreesFrom(cx, cy, x, y), s, e, 0.057295781789812046, kF001);
    });
}

int GetInterSection_Circle_Circle(double x1, double y1, double r1, double x2, double y2, double r2,
                                  int& n, double* xs, double* ys)
{
    n = 0;
    if (x1 == x2 && y1 == y2)
        return 0; // concentric: no frame, no points
    const LineFrame f(x1, y1, x2, y2);
    const double u1 = f.along(x1, y1), u2 = f.along(x2, y2), vc = f.across(x1, y1);
    const double D = std::fabs(u1 - u2);
    const double tol = kF1e5;
    if (D < tol)
        return 0;
    double along[2], across[2];
    // One circle touches the other from inside. The contact is the point of the larger circle on
    // the line of centres nearer to the smaller centre: for r1 = 5 at 0 and r2 = 2 at 3, the
    // choice between -5 and 5 falls on 5.
    if (std::fabs(std::fabs(r1 - r2) - D) < tol) {
        const bool first = r1 > r2;
        const double u = first ? u1 : u2, r = first ? r1 : r2, other = first ? u2 : u1;
        const double lo = u - r, hi = u + r;
        along[0] = std::fabs(lo - other) < std::fabs(hi - other) ? lo : hi;
        across[0] = vc;
        n = 1;
    } else if (std::fabs(D - r1 - r2) < tol) {
        along[0] = u1 + r1;
        across[0] = vc;
        n = 1;
    } else {
        // Cosine of the angle between the two radii at a crossing, by the law of cosines. Values
        // at or beyond the limits mean circles apart or nested; the negated test also refuses the
        // NaN of a zero radius.
        const double cg = (r1 * r1 + r2 * r2 - D * D) / (2.0 * r1 * r2);
        if (!(tol - 1.0 < cg && cg < 1.0 - tol))
            return 0;
        // h is half the common chord. The chord's foot can lie on either side of each centre, so
        // both signs are tried and the value the two circles share is taken. For r1 = r2 = 5 and D
        // = 8, h = 3, the candidates are {4, -4} and {12, 4}, and u = 4.
        const double h = r1 * r2 * std::sqrt(1.0 - cg * cg) / D;
        const double q1 = std::sqrt(r1 * r1 - h * h), q2 = std::sqrt(r2 * r2 - h * h);
        double a[2] = {u1 + q1, u1 - q1}, b[2] = {u2 + q2, u2 - q2};
        double u;
        if (!FindCommonValue(a, 2, b, 2, u, kF01))
            u = u1 + (D * D + r1 * r1 - r2 * r2) / (2.0 * D);
        along[0] = along[1] = u;
        across[0] = vc + h;
        across[1] = vc - h;
        n = 2;
    }
    for (int i = 0; i < n; ++i)
        f.back(along[i], across[i], xs[i], ys[i]);
    return 1;
}

int GetInterSection_Arc_Arc(double x1, double y1, double r1, double start1, double end1, double x2,
                            double y2, double r2, double start2, double end2, int& n, double* xs,
                            double* ys)
{
    if (!GetInterSection_Circle_Circle(x1, y1, r1, x2, y2, r2, n, xs, ys))
        return 0;
    const double s1 = toDegrees(start1), e1 = toDegrees(end1);
    const double s2 = toDegrees(start2), e2 = toDegrees(end2);
    // A crossing has to lie in both spans, and its angle differs for the two centres, so it is
    // measured from each one.
    return filterPoints(n, xs, ys, [&](double x, double y) {
        return TestAngleInArc(degreesFrom(x1, y1, x, y), s1, e1) &&
               TestAngleInArc(degreesFrom(x2, y2, x, y), s2, e2);
    });
}

int GetInterSection_Arc_Circle(double x1, double y1, double r1, double start1, double end1,
                               double x2, double y2, double r2, int& n, double* xs, double* ys)
{
    if (!GetInterSection_Circle_Circle(x1, y1, r1, x2, y2, r2, n, xs, ys))
        return 0;
    const double s1 = toDegrees(start1), e1 = toDegrees(end1);
    return filterPoints(n, xs, ys, [&](double x, double y) {
        return TestAngleInArc(degreesFrom(x1, y1, x, y), s1, e1) != 0;
    });
}

// Works in degrees with a from 0 to 360. An arc through 0 must come with its end above 360: s =
// 300, e = 400 accepts a = 20 through the second window, while s = 350, e = 10 would match
// nothing.
int TestAngleInArc(double a, double s, double e)
{
    const double tol = kF0_01;
    if (e < 360.0001)
        return (s - tol < a && a < e + tol) ? 1 : 0;
    return ((s - tol < a && a < 360.0 + tol) || (-tol < a && a < e - 360.0 + tol)) ? 1 : 0;
}

// Takes the closest pair within tol and returns its member from a; on a tie the first pair stays.
// out is untouched when no pair matches.
int FindCommonValue(double* a, int na, double* b, int nb, double& out, double tol)
{
    bool found = false;
    double best = 0.0, bestValue = 0.0;
    for (int j = 0; j < na; ++j)
        for (int k = 0; k < nb; ++k) {
            const double diff = std::fabs(a[j] - b[k]);
            if (diff < tol && (!found || diff < best)) {
                found = true;
                best = diff;
                bestValue = a[j];
            }
        }
    if (!found)
        return 0;
    out = bestValue;
    return 1;
}

QnGePoint GetOrthoPoint(QnGePoint base, QnGePoint p)
{
    QnGePoint out = base;
    out[3] = base[3];
    // Sectors of 90 degrees centred on the axes decide which coordinate follows p. From base (0,
    // 0) to p (10, 4) the angle is about 21.8, so the result is (10, 0); exactly 45 moves y.
    const double t = degreesFrom(base.x, base.y, p.x, p.y);
    if ((315.0 <= t && t <= 360.0) || (0.0 <= t && t < 45.0))
        out.x = p.x;
    else if (45.0 <= t && t < 135.0)
        out.y = p.y;
    else if (135.0 <= t && t < 225.0)
        out.x = p.x;
    else
        out.y = p.y;
    return out;
}

int GetOrthoPointZ(QnGeCoor* view, const QnGePlane& /*plane*/, const QnGePoint& base,
                   const QnGePoint& p, QnGePoint& out)
{
    // Probe steps along the six world directions, projected below to find where each axis points
    // in the view. offsets uses the same order, so one index serves both.
    const QnGeVector steps[6] = {QnGeVector(1000, 0, 0),  QnGeVector(0, 1000, 0),
                                 QnGeVector(-1000, 0, 0), QnGeVector(0, -1000, 0),
                                 QnGeVector(0, 0, 1000),  QnGeVector(0, 0, -1000)};
    const QnGePoint sb = view->FPtoDPF(base);
    const QnGePoint sp = view->FPtoDPF(p);
    double theta[6];
    int index[6];
    for (int k = 0; k < 6; ++k) {
        const QnGePoint sk = view->FPtoDPF(base + steps[k]);
        theta[k] = degreesFrom(sb.x, sb.y, sk.x, sk.y);
        index[k] = k;
    }
    const double tau = degreesFrom(sb.x, sb.y, sp.x, sp.y);
    const double dx = std::fabs(p.x - base.x), dy = std::fabs(p.y - base.y);
    // The size of a z step comes from the vertical distance in the view, cut to a whole number by
    // the cast; x and y steps use world distances.
    const double g = view->DPtoFP(static_cast<int>(std::fabs(sb.y - sp.y)));
    const QnGeVector offsets[6] = {QnGeVector(dx, 0, 0),  QnGeVector(0, dy, 0),
                                   QnGeVector(-dx, 0, 0), QnGeVector(0, -dy, 0),
                                   QnGeVector(0, 0, g),   QnGeVector(0, 0, -g)};
    // Sorting makes neighbours in the array neighbours on the screen; index travels along to
    // remember which axis each angle belongs to.
    for (int j = 0; j < 6; ++j)
        for (int k = j + 1; k < 6; ++k)
            if (theta[k] < theta[j]) {
                std::swap(theta[j], theta[k]);
                std::swap(index[j], index[k]);
            }
    const double tol = 0.001;
    int chosen = -1;
    for (int j = 0; j < 6 && chosen < 0; ++j) {
        const double a = theta[j];
        double b = theta[(j + 1) % 6];
        // The last direction is paired with the first across 0: 270 and 0 are compared as 270 and
        // 360.
        if (a > b)
            b += 360.0;
        // The bisector splits the gap between neighbours, and each half goes to its nearer axis.
        // With directions at 0 and 90, tau = 30 lies below mid = 45 and takes the first.
        const double mid = (a + b) / 2.0;
        if (std::fabs(tau - a) < tol || (tau > a - tol && tau < mid + tol))
            chosen = index[j];
        if (std::fabs(tau - b) < tol || (tau < b + tol && tau > mid - tol))
            chosen = index[(j + 1) % 6];
    }
    // offsets needs a valid index, and -1 would read before the array.
    if (chosen < 0)
        chosen = 0;
    out = base + offsets[chosen];
    out[3] = base[3];
    // 1 stands for a step along x or y, 2 for one along z.
    return chosen < 4 ? 1 : 2;
}
