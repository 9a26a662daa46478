// Axis-parallel planar rectangles of doubles.
#include "QnGeRect.h"

#include "QnGeShape.h"
#include "ge_planar.h"
#include "ge_planar_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace ge_planar_detail;

QnGeRect::QnGeRect() : xmin(0.0), ymin(0.0), xmax(0.0), ymax(0.0) {}

QnGeRect::QnGeRect(double x1, double y1, double x2, double y2) { Init(x1, y1, x2, y2); }

QnGeRect::QnGeRect(const QnGePoint& p1, const QnGePoint& p2) { Init(p1, p2); }

QnGeRect::QnGeRect(const QnGeRect& r) : xmin(r.xmin), ymin(r.ymin), xmax(r.xmax), ymax(r.ymax) {}

// Bounding box of the shape drawn with a pen of the given width, h to either side of it. A shape
// that is neither line, arc nor circle collapses to its own position and ignores the width.
QnGeRect::QnGeRect(double width, QnGeShape& s) : xmin(0.0), ymin(0.0), xmax(0.0), ymax(0.0)
{
    const double h = width / 2.0;
    const double r = s.GetR();
    const double a0 = s.GetStartAngle();
    const double b = s.GetB();
    const double cx = s.x, cy = s.y;
    if (s.IsLine()) {
        Init(s.GetStartPoint(), s.GetEndPoint());
        // The ends are cut square, so each is widened by h along the normal alone: a horizontal
        // line with width 2 gets dx = 0 and dy = 1.
        const double dx = std::fabs(h * std::sin(a0)), dy = std::fabs(h * std::cos(a0));
        xmin -= dx;
        xmax += dx;
        ymin -= dy;
        ymax += dy;
    } else if (s.IsArc()) {
        // The band's four corners, inner and outer radius at both end angles, start the box. GetR
        // and GetStartAngle have already absorbed a negative R, so r can be used as a plain radius
        // here.
        const double ends[2] = {a0, a0 + b};
        bool first = true;
        for (double t : ends) {
            for (double rr : {r - h, r + h}) {
                const double px = cx + rr * std::cos(t), py = cy + rr * std::sin(t);
                if (first) {
                    xmin = xmax = px;
                    ymin = ymax = py;
                    first = false;
                } else {
                    ge_update_outlook_rect(&xmin, &ymin, &xmax, &ymax, px, py);
                }
            }
        }
        // The arc's own counter-clockwise span, whichever way it runs.
        double e0, f0;
        s.GetSpan(e0, f0);
        // Corners miss the bulge between the ends. With r = 10 and h = 1, an arc from 45 to 135
        // degrees has corners no higher than 7.78 above the centre, but it passes 90 degrees and
        // reaches 11. Each axis direction on the span therefore pushes its side out to the outer
        // radius.
        if (ge_test_angle_in_arc(0.0, e0, f0, 1e-8))
            xmax = std::max(xmax, cx + r + h);
        if (ge_test_angle_in_arc(kPi, e0, f0, 1e-8))
            xmin = std::min(xmin, cx - r - h);
        if (ge_test_angle_in_arc(kPi / 2.0, e0, f0, 1e-8))
            ymax = std::max(ymax, cy + r + h);
        if (ge_test_angle_in_arc(1.5 * kPi, e0, f0, 1e-8))
            ymin = std::min(ymin, cy - r - h);
    } else if (s.IsCircle()) {
        xmin = cx - (r + h);
        xmax = cx + (r + h);
        ymin = cy - (r + h);
        ymax = cy + (r + h);
    } else {
        xmin = xmax = cx;
        ymin = ymax = cy;
    }
}

QnGeRect::~QnGeRect() = default;

QnGeRect& QnGeRect::operator=(const QnGeRect& r)
{
    xmin = r.xmin;
    ymin = r.ymin;
    xmax = r.xmax;
    ymax = r.ymax;
    return *this;
}

// Accepts any two opposite corners and sorts them, which sets up min <= max for the tests and
// unions below.
void QnGeRect::Init(double x1, double y1, double x2, double y2)
{
    xmin = std::min(x1, x2);
    xmax = std::max(x1, x2);
    ymin = std::min(y1, y2);
    ymax = std::max(y1, y2);
}

void QnGeRect::Init(const QnGePoint& p1, const QnGePoint& p2) { Init(p1.x, p1.y, p2.x, p2.y); }

void QnGeRect::SetFRect(double x1, double y1, double x2, double y2) { Init(x1, y1, x2, y2); }

void QnGeRect::SetFRect(const QnGePoint& p1, const QnGePoint& p2) { Init(p1, p2); }

double QnGeRect::Width() const { return xmax - xmin; }
double QnGeRect::Height() const { return ymax - ymin; }
double QnGeRect::Area() const { return std::fabs(xmax - xmin) * std::fabs(ymax - ymin); }
QnGePoint QnGeRect::Nearest() const { return QnGePoint(xmin, ymin, 0.0); }
QnGePoint QnGeRect::Furthest() const { return QnGePoint(xmax, ymax, 0.0); }

// The comparison is strict, so with tol = 0 even a rectangle of zero width is not empty. One thin
// side is enough.
int QnGeRect::IsFRectEmpty(double tol) const
{
    return (tol > std::fabs(xmax - xmin) || tol > std::fabs(ymax - ymin)) ? 1 : 0;
}

// Asks whether all four coordinates lie near the origin, not whether the size is small: a tiny
// rectangle far away is empty but not null.
int QnGeRect::IsFRectNull(double tol) const
{
    return (tol > std::fabs(xmin) && tol > std::fabs(ymin) && tol > std::fabs(xmax) &&
            tol > std::fabs(ymax))
               ? 1
               : 0;
}

int QnGeRect::FpInFRect(const QnGePoint& p, double tol) const { return FpInFRect(p.x, p.y, tol); }

// The border counts as inside, even with tol = 0; a positive tol widens the rectangle on all four
// sides.
int QnGeRect::FpInFRect(double x, double y, double tol) const
{
    return (x - xmin >= -tol && x - xmax <= tol && y - ymin >= -tol && y - ymax <= tol) ? 1 : 0;
}

QnGeRect& QnGeRect::operator+=(const QnGePoint& v)
{
    xmin += v.x;
    xmax += v.x;
    ymin += v.y;
    ymax += v.y;
    return *this;
}

QnGeRect& QnGeRect::operator-=(const QnGePoint& v)
{
    xmin -= v.x;
    xmax -= v.x;
    ymin -= v.y;
    ymax -= v.y;
    return *this;
}

// Rectangles that merely touch give a result of zero width or height. Disjoint ones give the
// all-zero default, which looks the same as a touch at the origin, so callers that care must tell
// the two apart themselves.
QnGeRect QnGeRect::IntersectFRect(const QnGeRect& r) const
{
    QnGeRect out;
    const double lx = std::max(xmin, r.xmin), hx = std::min(xmax, r.xmax);
    const double ly = std::max(ymin, r.ymin), hy = std::min(ymax, r.ymax);
    if (lx <= hx && ly <= hy) {
        out.xmin = lx;
        out.xmax = hx;
        out.ymin = ly;
        out.ymax = hy;
    }
    return out;
}

QnGeRect QnGeRect::operator&(const QnGeRect& r) const { return IntersectFRect(r); }

// Covers the gap between the two as well. An all-zero rectangle is not treated as empty: it pulls
// the union to the origin.
QnGeRect QnGeRect::UnionFRect(const QnGeRect& r) const
{
    QnGeRect out;
    out.xmin = std::min(xmin, r.xmin);
    out.ymin = std::min(ymin, r.ymin);
    out.xmax = std::max(xmax, r.xmax);
    out.ymax = std::max(ymax, r.ymax);
    return out;
}

QnGeRect QnGeRect::operator|(const QnGeRect& r) const { return UnionFRect(r); }

// Positive amounts grow the sides outwards and negative ones shrink them. Nothing is sorted again,
// so shrinking by more than the size leaves min above max.
void QnGeRect::Inflect(double left, double bottom, double right, double top)
{
    xmin -= left;
    ymin -= bottom;
    xmax += right;
    ymax += top;
}

// Grows the rectangle about its centre instead of moving it: cx = 3 adds 6 to the width. Use +=
// and -= to move it.
QnGeRect& QnGeRect::OffSet(const CSize& s)
{
    xmin -= static_cast<double>(s.cx);
    xmax += static_cast<double>(s.cx);
    ymin -= static_cast<double>(s.cy);
    ymax += static_cast<double>(s.cy);
    return *this;
}

namespace {

int32_t truncToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    // Casting a double outside the int32_t range is undefined behaviour, so the limits are handled
    // before the cast.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v); // truncation toward zero
}

} // namespace

// Truncation goes toward zero on all sides: 0.9 to 5.9 becomes 0 to 5, and -0.9 becomes 0. The
// minimum corner is passed first, with no flip of the y axis.
QnGeRect::operator CRect() const
{
    return CRect(truncToInt32(xmin), truncToInt32(ymin), truncToInt32(xmax), truncToInt32(ymax));
}

// The result is the upright box around the turned corners, so it can grow and turning back does
// not undo it: a unit square turned by 45 degrees about its centre becomes 1.414 wide, and 2 wide
// after turning back.
QnGeRect& QnGeRect::Rotate(const QnGePoint& c, double a)
{
    // The corners are copied first because the loop overwrites the fields from its first pass on.
    const double xs[4] = {xmin, xmax, xmax, xmin};
    const double ys[4] = {ymin, ymin, ymax, ymax};
    const double ca = std::cos(a), sa = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const double u = xs[i] - c.x, v = ys[i] - c.y;
        const double px = c.x + u * ca - v * sa;
        const double py = c.y + u * sa + v * ca;
        if (i == 0) {
            xmin = xmax = px;
            ymin = ymax = py;
        } else {
            ge_update_outlook_rect(&xmin, &ymin, &xmax, &ymax, px, py);
        }
    }
    return *this;
}

int QnGeRect::IntersectWith(QnGeRect& r) const
{
    const double ax[4] = {xmin, xmax, xmax, xmin}, ay[4] = {ymin, ymin, ymax, ymax};
    for (int i = 0; i < 4; ++i) {
        if (r.FpInFRect(ax[i], ay[i], 0.0))
            return 1;
    }
    const double bx[4] = {r.xmin, r.xmax, r.xmax, r.xmin}, by[4] = {r.ymin, r.ymin, r.ymax, r.ymax};
    for (int i = 0; i < 4; ++i) {
        if (FpInFRect(bx[i], by[i], 0.0))
            return 1;
    }
    return 0;
}

// Borders count, so a rectangle contains itself.
int QnGeRect::Contains(QnGeRect& r) const
{
    return (FpInFRect(r.xmin, r.ymin, 0.0) && FpInFRect(r.xmax, r.ymin, 0.0) &&
            FpInFRect(r.xmax, r.ymax, 0.0) && FpInFRect(r.xmin, r.ymax, 0.0))
               ? 1
               : 0;
}
