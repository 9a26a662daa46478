// Planar outline elements and region vertices.
#include "QnGeShape.h"

#include "QnGeContext.h"
#include "ge_planar.h"
#include "ge_planar_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ge_planar_detail;

namespace {

// Is the angle t on the counter-clockwise span from s sweeping b >= 0?
// Both ends count.
bool angleOnSweep(double t, double s, double b)
{
    // fmod keeps the sign of its first argument, so a negative result is lifted into the range
    // from 0 to 2 pi.
    double d = std::fmod(t - s, kTwoPi);
    if (d < 0.0)
        d += kTwoPi;
    // The second test catches an angle that rounding has put just before the start: it wraps to
    // almost 2 pi and would otherwise fail.
    return d <= b || d >= kTwoPi - 1e-12;
}

// A segment is stored as its start point, its length in R and its direction in A; B = 0 is what
// marks it as straight.
void setSegment(QnGeShape& sh, const QnGePoint& p1, const QnGePoint& p2)
{
    sh.x = p1.x;
    sh.y = p1.y;
    sh.z = 0.0;
    sh.w = 1.0;
    sh.R = p1.distanceTo(p2);
    sh.A = ge_get_angle(p1.x, p1.y, p2.x, p2.y);
    sh.B = 0.0;
}

} // namespace

// ====================================================================
// Construction
// ====================================================================

QnGeShape::QnGeShape() : QnGePoint(), R(0.0), A(0.0), B(0.0) {}

QnGeShape::QnGeShape(double xx, double yy) : QnGePoint(xx, yy, 0.0), R(0.0), A(0.0), B(0.0) {}

QnGeShape::QnGeShape(const QnGePoint& p) : QnGePoint(p.x, p.y, 0.0), R(0.0), A(0.0), B(0.0) {}

// A segment of length 1 from p in direction a, enough to stand for a line.
QnGeShape::QnGeShape(const QnGePoint& p, double a) : QnGePoint(p.x, p.y, 0.0), R(1.0), A(a), B(0.0)
{
}

QnGeShape::QnGeShape(const QnGePoint& p1, const QnGePoint& p2)
    : QnGePoint(p1.x, p1.y, 0.0),
      R(p1.distanceTo(p2)),
      A(std::atan2(p2.y - p1.y, p2.x - p1.x)),
      B(0.0)
{
}

// Stores the values as given. With b = 0, p is the start, r the length and a the direction;
// otherwise p is the centre, a the start angle and b the signed sweep, negative for clockwise.
QnGeShape::QnGeShape(const QnGePoint& p, double r, double a, double b)
    : QnGePoint(p.x, p.y, 0.0),
      R(r),
      A(a),
      B(b)
{
}

// c is half the sweep, with the sign reversed: positive c bulges to the left of p1-p2 and runs
// clockwise. From (0, 0) to (2, 0) with c = pi / 2, the centre is (1, 0), R = 1, A = pi and B =
// -pi, so the arc passes (1, 1).
QnGeShape::QnGeShape(const QnGePoint& p1, const QnGePoint& p2, double c)
    : QnGePoint(),
      R(0.0),
      A(0.0),
      B(0.0)
{
    if (c == 0.0) {
        setSegment(*this, p1, p2);
        return;
    }
    const double t = ge_get_angle(p1.x, p1.y, p2.x, p2.y);
    // A chord is 2 R sin(c) long. R takes the sign of c, so a negative c gives a negative R; the
    // other methods have to allow for that, and the start and end points still come out as p1 and
    // p2.
    R = dist2d(p1.x, p1.y, p2.x, p2.y) / (2.0 * std::sin(c));
    x = p1.x + R * std::sin(t + c);
    y = p1.y - R * std::cos(t + c);
    z = 0.0;
    A = t + c + kPi / 2.0;
    B = -2.0 * c;
}

// The arc through three points runs from p2 by way of p3 to p1. For (1, 0), (-1, 0), (0, 1) it
// starts at A = pi and sweeps B = -pi, clockwise over the top.
QnGeShape::QnGeShape(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3)
    : QnGePoint(),
      R(0.0),
      A(0.0),
      B(0.0)
{
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    const double s1 = x1 * x1 + y1 * y1;
    // The centre is equally far from p1 and p2 and from p1 and p3; cy has been eliminated from
    // those two equations.
    const double cx =
        ((s1 - x2 * x2 - y2 * y2) * (y1 - y3) - (s1 - x3 * x3 - y3 * y3) * (y1 - y2)) /
        (2.0 * (x1 - x2) * (y1 - y3) - 2.0 * (x1 - x3) * (y1 - y2));
    double cy;
    // When p1 and p2 are level, their equation cannot yield cy, so the one for p1 and p3 is used.
    if (std::fabs(y1 - y2) < 1e-20)
        cy = (s1 - x3 * x3 - y3 * y3 - 2.0 * cx * (x1 - x3)) / (2.0 * (y1 - y3));
    else
        cy = (s1 - x2 * x2 - y2 * y2 - 2.0 * cx * (x1 - x2)) / (2.0 * (y1 - y2));
    const double rho = dist2d(cx, cy, x1, y1);
    // Written as a negated comparison because any comparison with NaN is false, which sends NaN
    // into this branch as well. The third point is then dropped.
    if (!(rho <= 1e20)) { // collinear points (a non-finite centre counts as such)
        setSegment(*this, p1, p2);
        return;
    }
    x = cx;
    y = cy;
    z = 0.0;
    R = rho;
    // With p3 on the left the three points run counter-clockwise, so the sweep from p2 to p1
    // through p3 is positive. Otherwise the same route is clockwise: its counter-clockwise length
    // is measured from p1 and then reversed.
    if (QnGeShape(p1, p2).AtLeft(p3) == 1) {
        A = ge_get_angle(cx, cy, x2, y2);
        B = std::fmod(ge_get_angle(cx, cy, x1, y1) - A, kTwoPi);
        if (B < 0.0)
            B += kTwoPi;
    } else {
        const double a0 = ge_get_angle(cx, cy, x1, y1);
        double b0 = std::fmod(ge_get_angle(cx, cy, x2, y2) - a0, kTwoPi);
        if (b0 < 0.0)
            b0 += kTwoPi;
        A = a0 + b0;
        B = -b0;
    }
}

QnGeShape::QnGeShape(const QnGeShape& o) : QnGePoint(o), R(o.R), A(o.A), B(o.B) {}

QnGeShape& QnGeShape::operator=(const QnGeShape& o)
{
    QnGePoint::operator=(o);
    R = o.R;
    A = o.A;
    B = o.B;
    return *this;
}

QnGeShape::~QnGeShape() = default;

// ====================================================================
// Queries
// ====================================================================

int QnGeShape::IsPoint() const { return R == 0.0 ? 1 : 0; }
// The kind is not stored but follows from exact zeros: R = 0 is a point, B = 0 a line, and a sweep
// of 2 pi or more in either direction a circle.
int QnGeShape::IsLine() const { return (R != 0.0 && B == 0.0) ? 1 : 0; }
int QnGeShape::IsArc() const { return (R != 0.0 && B != 0.0 && std::fabs(B) < kTwoPi) ? 1 : 0; }
int QnGeShape::IsCircle() const { return (R != 0.0 && std::fabs(B) >= kTwoPi) ? 1 : 0; }

double QnGeShape::GetR() const { return std::fabs(R); }
double QnGeShape::GetRadius() const { return std::fabs(R); }
// A negative R points the opposite way along A, which equals a positive R at A + pi. Pair this
// angle with GetR, and the raw A with the raw R; mixing them puts points on the wrong side.
double QnGeShape::GetA() const { return R >= 0.0 ? A : A + kPi; }
double QnGeShape::GetStartAngle() const { return GetA(); }
double QnGeShape::GetB() const { return B; }
double QnGeShape::GetEndAngle() const { return GetStartAngle() + B; }
// For arcs this is radius times sweep: R = 2 and B = pi / 2 give 3.14.
double QnGeShape::GetLength() const { return B == 0.0 ? std::fabs(R) : std::fabs(R * B); }

// The anchor is the start of a segment but the centre of an arc, hence the two cases. The signed R
// goes with the raw A.
QnGePoint QnGeShape::GetStartPoint() const
{
    if (B == 0.0)
        return QnGePoint(x, y, z);
    return QnGePoint(x + R * std::cos(A), y + R * std::sin(A), 0.0);
}

QnGePoint QnGeShape::GetEndPoint() const
{
    if (B == 0.0)
        return QnGePoint(x + R * std::cos(A), y + R * std::sin(A), 0.0);
    return QnGePoint(x + R * std::cos(A + B), y + R * std::sin(A + B), 0.0);
}

QnGePoint QnGeShape::GetMiddlePoint() const
{
    if (B == 0.0)
        return QnGePoint(x + R / 2.0 * std::cos(A), y + R / 2.0 * std::sin(A), 0.0);
    if (std::fabs(B) < kTwoPi)
        return QnGePoint(x + R * std::cos(A + B / 2.0), y + R * std::sin(A + B / 2.0), 0.0);
    // A full circle has no middle of its own, so its topmost point is returned, whatever the start
    // angle.
    return QnGePoint(x, y + std::fabs(R), 0.0);
}

// Gives the same points as a counter-clockwise span with s <= e, for use with GetR. A clockwise
// arc begins at its far end: A = pi / 2 with B = -pi / 2 becomes 0 to pi / 2. The sweep is capped
// at one turn.
void QnGeShape::GetSpan(double& s, double& e) const
{
    double start = A;
    if (R < 0.0)
        start += kPi;
    if (B < 0.0)
        start += B;
    s = reduceAngle(start);
    e = s + std::min(std::fabs(B), kTwoPi);
}

// Measures to the whole circle or the endless line, not to the part the shape covers. For a
// segment along x from the origin and p = (3, 4), it is 5 * 0.8 = 4.
double QnGeShape::Distance(const QnGePoint& p) const
{
    const QnGePoint anchor(x, y, z);
    const double d = anchor.distanceTo(p);
    if (B != 0.0)
        return std::fabs(d - std::fabs(R));
    return std::fabs(d * std::sin(ge_get_angle(x, y, p.x, p.y) - A));
}

// A point exactly on the line is not on the left.
int QnGeShape::AtLeft(const QnGePoint& p) const
{
    double u = p.x - x, v = p.y - y;
    ge_rotate_xy(u, v, -A);
    return v > 0.0 ? 1 : 0;
}

int QnGeShape::OnShape(const QnGePoint& p, double tol) const
{
    if (B == 0.0) {
        // u runs from the point back to the anchor, so points on the segment have u between -|R|
        // and 0: for a length of 10 along x, the point (4, 0) gives u = -4. The sideways test is
        // strict, so tol = 0 finds nothing on a segment.
        double u = x - p.x, v = y - p.y;
        ge_rotate_xy(u, v, -A);
        if (R < 0.0)
            u = -u;
        return (u - tol <= 0.0 && u + std::fabs(R) + tol >= 0.0 && tol > std::fabs(v)) ? 1 : 0;
    }
    const double d = QnGePoint(x, y, z).distanceTo(p);
    if (std::fabs(d - std::fabs(R)) > tol)
        return 0;
    double s, e;
    GetSpan(s, e);
    double q = std::fmod(ge_get_angle(x, y, p.x, p.y), kTwoPi);
    // The point's angle is raised by full turns until it is past the start. With s = 1.5 pi and a
    // sweep of pi, a point at angle 0 becomes 2 pi and lies before the end at 2.5 pi. tol applies
    // to the radius, not to the ends of the arc.
    while (s > q)
        q += kTwoPi;
    return (s + std::fabs(B) >= q) ? 1 : 0;
}

int QnGeShape::HitTest(const QnGePoint& p, double tol) const { return OnShape(p, tol); }

// Tells whether a probe from p in the given direction meets the shape. A copy is moved so that the
// probe starts at the origin and runs along +x; length 0 means no limit.
int QnGeShape::OverLine(const QnGePoint& p, double angle, double length) const
{
    if (R == 0.0)
        return 0;
    QnGeShape c(*this);
    if (angle != 0.0)
        c.Rotate(p, -angle);
    c.x -= p.x;
    c.y -= p.y;
    c.z -= p.z;
    // A negative length runs the other way, so the copy is given a half turn about the origin and
    // the length made positive.
    if (length < 0.0) {
        c.x = -c.x;
        c.y = -c.y;
        c.A -= kPi;
        length = -length;
    }
    if (IsLine()) {
        const double xi = -c.y / std::tan(c.A) + c.x;
        const double xe = c.x + c.R * std::cos(c.A);
        return (xi >= 0.0 && (length == 0.0 || length >= xi) && (xi - c.x) * (xi - xe) <= 0.0) ? 1
                                                                                               : 0;
    }
    // Arc or circle: the crossings of its circle with the x axis, (x - e, 0)
    // and (x + e, 0), each checked against the counter-clockwise span.
    double a = c.A, r = c.R, b = c.B;
    // Brings the copy to a positive radius and a counter-clockwise sweep, as angleOnSweep requires
    // b >= 0.
    if (r < 0.0) {
        a += kPi;
        r = -r;
    }
    if (b < 0.0) {
        a += b;
        b = -b;
    }
    a = reduceAngle(a);
    const double e = std::sqrt(r * r - c.y * c.y); // NaN when the circle misses the axis
    const double t1 = std::atan(c.y / e) + kPi;    // angle of the left crossing
    bool leftAhead = false;
    // With a NaN in e both distance tests are false, so a circle that misses the axis falls
    // through to return 0. For centre (5, 3) and radius 5, e = 4 and the crossings are at x = 1
    // and x = 9; a length of 6 reaches just the first.
    if (c.x - e >= 0.0) {
        leftAhead = true;
        if (angleOnSweep(t1, a, b) && (length == 0.0 || length >= c.x - e))
            return 1;
    }
    if (leftAhead || c.x + e >= 0.0) {
        const double t2 = kPi - t1; // angle of the right crossing
        if (angleOnSweep(t2, a, b) && (length == 0.0 || length >= c.x + e))
            return 1;
    }
    return 0;
}

int QnGeShape::Intersect(const QnGeShape& o, double tol) const
{
    if (IsPoint() || o.IsPoint())
        return 0;
    const bool segA = (B == 0.0), segB = (o.B == 0.0);
    if (segA && segB) {
        const QnGePoint a1 = GetStartPoint(), a2 = GetEndPoint();
        const QnGePoint b1 = o.GetStartPoint(), b2 = o.GetEndPoint();
        return ge_test_cross_region_line_section_line_section(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y,
                                                              b2.x, b2.y, tol);
    }
    if (segA != segB) {
        // The mixed routine takes the segment first, so the operands are sorted by kind and not by
        // who was called.
        const QnGeShape& seg = segA ? *this : o;
        const QnGeShape& arc = segA ? o : *this;
        const QnGePoint p1 = seg.GetStartPoint(), p2 = seg.GetEndPoint();
        double s, e;
        arc.GetSpan(s, e);
        return ge_test_cross_region_line_section_arc(p1.x, p1.y, p2.x, p2.y, arc.x, arc.y,
                                                     arc.GetR(), s, e, tol);
    }
    double s1, e1, s2, e2;
    GetSpan(s1, e1);
    o.GetSpan(s2, e2);
    return ge_test_cross_region_arc_arc(x, y, GetR(), s1, e1, o.x, o.y, o.GetR(), s2, e2, tol);
}

namespace {

// Writes x and y alone, so z in out keeps the caller's value, and a count of 0 leaves out
// untouched.
int mapPairResult(int n, double ax, double ay, double bx, double by, QnGePoint* out)
{
    if (n >= 1) {
        out[0].x = ax;
        out[0].y = ay;
    }
    if (n == 2) {
        out[1].x = bx;
        out[1].y = by;
    }
    return n;
}

// Is the point on the segment p1-p2 (within tol along it)?
bool alongSegment(double px, double py, const QnGePoint& p1, const QnGePoint& p2, double tol)
{
    double u = px, v = py;
    toFrame(u, v, p1.x, p1.y, ge_get_angle(p1.x, p1.y, p2.x, p2.y));
    (void)v;
    // The sideways offset is ignored because the caller passes a crossing that already lies on the
    // line.
    return u >= -tol && u <= dist2d(p1.x, p1.y, p2.x, p2.y) + tol;
}

} // namespace

// Stores up to two points in out and returns their number. The unbounded flags treat a segment as
// an endless line, but they take effect just between two segments; with an arc involved they are
// ignored.
int QnGeShape::Intersect(const QnGeShape& o, QnGePoint* out, int firstUnbounded,
                         int secondUnbounded) const
{
    if (IsPoint() || o.IsPoint())
        return 0;
    const bool segA = (B == 0.0), segB = (o.B == 0.0);
    const double lineTol = 1e-5;
    if (segA && segB) {
        const QnGePoint a1 = GetStartPoint(), a2 = GetEndPoint();
        const QnGePoint b1 = o.GetStartPoint(), b2 = o.GetEndPoint();
        double ix, iy;
        if (!firstUnbounded && !secondUnbounded) {
            const int n = ge_get_inter_point_line_section_line_section(
                a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, &ix, &iy, lineTol);
            // Two points from a pair of segments are reported as -1 without filling out.
            // QnGeRegion::Intersect hands this value on, and its yes or no form counts it as a
            // hit.
            if (n == 2)
                return -1;
            return mapPairResult(n, ix, iy, 0, 0, out);
        }
        if (!ge_get_inter_point_line_line(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, &ix, &iy,
                                          lineTol))
            return 0;
        // One unbounded, one bounded: the point must lie on the bounded one.
        if (!firstUnbounded && !alongSegment(ix, iy, a1, a2, lineTol))
            return 0;
        if (!secondUnbounded && !alongSegment(ix, iy, b1, b2, lineTol))
            return 0;
        return mapPairResult(1, ix, iy, 0, 0, out);
    }
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (segA != segB) {
        const QnGeShape& seg = segA ? *this : o;
        const QnGeShape& arc = segA ? o : *this;
        const QnGePoint p1 = seg.GetStartPoint(), p2 = seg.GetEndPoint();
        double s, e;
        arc.GetSpan(s, e);
        const int n = ge_get_inter_point_line_section_arc(
            p1.x, p1.y, p2.x, p2.y, arc.x, arc.y, arc.GetR(), s, e, &ax, &ay, &bx, &by, 0.0);
        return mapPairResult(n, ax, ay, bx, by, out);
    }
    double s1, e1, s2, e2;
    GetSpan(s1, e1);
    o.GetSpan(s2, e2);
    const int n = ge_get_inter_point_arc_arc(x, y, GetR(), s1, e1, o.x, o.y, o.GetR(), s2, e2, &ax,
                                             &ay, &bx, &by, 0.0);
    return mapPairResult(n, ax, ay, bx, by, out);
}

// Same window rule as in QnGeRegion: the bounding box decides first, and crossing a side counts
// only if the window is drawn from right to left.
int QnGeShape::Contain(const QnGePoint& c1, const QnGePoint& c2) const
{
    QnGePoint mn, mx;
    GetRect(mn, mx);
    if (mn.Contain(c1, c2) && mx.Contain(c1, c2))
        return 1;
    if (c2.x >= c1.x)
        return 0;
    if (OverLine(c1, 0.0, c2.x - c1.x) || OverLine(c1, kPi / 2.0, c2.y - c1.y) ||
        OverLine(c2, 0.0, c1.x - c2.x) || OverLine(c2, kPi / 2.0, c1.y - c2.y))
        return 1;
    return 0;
}

void QnGeShape::GetRect(QnGePoint& mn, QnGePoint& mx) const
{
    const QnGePoint s = GetStartPoint(), e = GetEndPoint();
    mn.x = std::min(s.x, e.x);
    mn.y = std::min(s.y, e.y);
    mx.x = std::max(s.x, e.x);
    mx.y = std::max(s.y, e.y);
    if (B == 0.0)
        return;
    double sa, ea;
    GetSpan(sa, ea);
    // Uses the full sweep in place of the end that GetSpan caps at one turn.
    ea = sa + std::fabs(B);
    const double r = std::fabs(R);
    const double dirs[4] = {0.0, kPi / 2.0, kPi, 1.5 * kPi};
    for (int i = 0; i < 4; ++i) {
        // An axis direction strictly inside the sweep sets its side to the full radius. For an arc
        // from 1.5 pi to 2.5 pi, direction 0 becomes 2 pi and sets mx.x; directions that fall on
        // an end need nothing, as the end points are already in the box.
        double q = dirs[i];
        if (sa >= q)
            q += kTwoPi;
        if (!(ea > q))
            continue;
        switch (i) {
        case 0:
            mx.x = x + r;
            break;
        case 1:
            mx.y = y + r;
            break;
        case 2:
            mn.x = x - r;
            break;
        default:
            mn.y = y - r;
            break;
        }
    }
}

// A segment moves to its right for positive d: along +x, d = 1 shifts it by (0, -1). A curve keeps
// its centre and changes R, and as d is added to the signed value, R = -5 with d = 1 gives a
// smaller radius of 4.
QnGeShape QnGeShape::VertMove(double d) const
{
    QnGeShape c(*this);
    if (R == 0.0)
        return c;
    if (B == 0.0) {
        c.x += d * std::sin(A);
        c.y -= d * std::cos(A);
    } else {
        c.R = R + d;
    }
    return c;
}

int QnGeShape::Similar(const QnGeShape& o, double tol) const
{
    if (!QnGePoint::Similar(o, QnGeContext::gTol))
        return 0;
    if (std::fabs(R - o.R) > tol)
        return 0;
    // Points have no meaningful angles, and leaving here also keeps R = 0 out of the divisions
    // below.
    if (R == 0.0)
        return 1;
    if (std::fabs(std::fmod(A - o.A, kTwoPi)) > std::fabs(tol / R))
        return 0;
    // Dividing by R turns the distance tol into an angle: 0.01 at radius 10 allows 0.001 radians.
    if (std::fabs(B - o.B) > std::fabs(tol / R))
        return 0;
    return 1;
}

// ====================================================================
// Modifiers
// ====================================================================

QnGeShape& QnGeShape::SetA(double a)
{
    // Stores the angle so that GetA gives the same direction back. This depends on the sign R has
    // at the time of the call.
    A = (R >= 0.0) ? a : a + kPi;
    return *this;
}

QnGeShape& QnGeShape::SetB(double b)
{
    B = b;
    return *this;
}

QnGeShape& QnGeShape::SetR(double r)
{
    // r is taken as a magnitude and the present sign of R is kept, so -3 set to 5 becomes -5 and
    // the direction does not flip.
    R = (R >= 0.0) ? r : -r;
    return *this;
}

QnGeShape& QnGeShape::Offset(const QnGePoint& v)
{
    QnGePoint::Offset(v);
    return *this;
}

QnGeShape& QnGeShape::Rotate(const QnGePoint& c, double a)
{
    double u = x - c.x, v = y - c.y;
    const double ca = std::cos(a), sa = std::sin(a);
    x = c.x + u * ca - v * sa;
    y = c.y + u * sa + v * ca;
    // The turned anchor alone would leave the shape facing its old direction. A is not reduced to
    // one turn.
    A += a;
    return *this;
}

QnGeShape& QnGeShape::Mirror(const QnGePoint& p1, const QnGePoint& p2)
{
    QnGePoint::Mirror(p1, p2, QnGeContext::gTol);
    // Reflecting a direction about an axis at angle m gives 2m - A: across the x axis, 30 degrees
    // becomes -30. The sweep changes sign because turning is reversed.
    A = 2.0 * std::atan2(p2.y - p1.y, p2.x - p1.x) - A;
    B = -B;
    return *this;
}

QnGeShape& QnGeShape::Stretch(const QnGePoint& c, double f)
{
    QnGePoint::Stretch(c, f);
    // A negative f reverses the sign of R, which turns the shape half round without touching A.
    R *= f;
    return *this;
}

// ====================================================================
// QnGeShoot
// ====================================================================

QnGeShoot::QnGeShoot() : QnGePoint(), C(0.0)
{
    std::memset(dData, 0, sizeof(dData));
    std::memset(nData, 0, sizeof(nData));
}

QnGeShoot::QnGeShoot(double xx, double yy, double c) : QnGePoint(xx, yy, 0.0), C(c)
{
    std::memset(dData, 0, sizeof(dData));
    std::memset(nData, 0, sizeof(nData));
}

// Takes x and y from p and sets z to 0, and both data arrays start out cleared.
QnGeShoot::QnGeShoot(const QnGePoint& p, double c) : QnGePoint(p.x, p.y, 0.0), C(c)
{
    std::memset(dData, 0, sizeof(dData));
    std::memset(nData, 0, sizeof(nData));
}

QnGeShoot::QnGeShoot(const QnGeShoot& o) : QnGePoint(o), C(o.C)
{
    std::memcpy(dData, o.dData, sizeof(dData));
    std::memcpy(nData, o.nData, sizeof(nData));
}

QnGeShoot& QnGeShoot::operator=(const QnGeShoot& o)
{
    QnGePoint::operator=(o);
    C = o.C;
    // The arrays are members, so sizeof covers their full contents and the copy shares nothing
    // with o.
    std::memcpy(dData, o.dData, sizeof(dData));
    std::memcpy(nData, o.nData, sizeof(nData));
    return *this;
}

QnGeShoot::~QnGeShoot() = default;

int QnGeShoot::IsLine() const { return C == 0.0 ? 1 : 0; }
// A full turn also counts as an arc here, whereas QnGeShape::IsArc excludes circles.
int QnGeShoot::IsArc() const { return C != 0.0 ? 1 : 0; }
int QnGeShoot::IsCircle() const { return (C >= kTwoPi || C <= -kTwoPi) ? 1 : 0; }
double QnGeShoot::GetC() const { return C; }
void QnGeShoot::SetC(double c) { C = c; }
