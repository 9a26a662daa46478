// Planar geometry on bare coordinates: angles, measures, projections,
// ranges, and the intersection points of lines, segments, rays, circles
// and arcs.
#include "ge_planar.h"

#include "ge_planar_internal.h"

#include <algorithm>
#include <cmath>

using namespace ge_planar_detail;

// ====================================================================
// Angles and plane coordinates
// ====================================================================

double ge_polar(double x, double y, const int& mode)
{
    // Mode 1 asks for the length of (x, y); other modes ask for its angle in radians,
    // counter-clockwise from the x axis.
    const double len = std::sqrt(x * x + y * y);
    if (mode == 1)
        return len;
    // Too short a vector has no usable direction and would divide by almost nothing, so its angle
    // is 0 by convention.
    if (len < 1e-8)
        return 0.0;
    // asin covers just the right half plane, from -pi / 2 to pi / 2. Points on the left are
    // mirrored with pi - a, and negative angles move up a turn: (-1, -1) gives -pi / 4, then 5 pi
    // / 4; (1, -1) gives 7 pi / 4.
    double a = std::asin(y / len);
    if (x < 0.0)
        a = kPi - a;
    if (a < 0.0)
        a += kTwoPi;
    return a;
}

// Direction from the first point to the second, so swapping them turns the result by pi.
// Coincident points give 0, unlike ge_get_angle, which answers pi / 2.
double ge_get_line_angle(double x1, double y1, double x2, double y2)
{
    const int mode = 2;
    return ge_polar(x2 - x1, y2 - y1, mode);
}

// Counter-clockwise sweep about (xv, yv) from the first point to the second. With directions of
// 270 and 90 degrees the difference of -180 becomes 180. Swapping the points gives the rest of the
// full turn.
double ge_get_two_line_angle(double x1, double y1, double xv, double yv, double x2, double y2)
{
    const int mode = 2;
    double a = ge_polar(x2 - xv, y2 - yv, mode) - ge_polar(x1 - xv, y1 - yv, mode);
    if (a < 0.0)
        a += kTwoPi;
    return a;
}

double ge_get_angle(double x0, double y0, double x, double y)
{
    const double dx = x - x0;
    const double dy = y - y0;
    // A vertical direction is settled before the division by dx. Coincident points end here as
    // well and get pi / 2.
    if (dx == 0.0)
        return dy < 0.0 ? 1.5 * kPi : 0.5 * kPi;
    // atan can't tell a direction from its opposite, so the signs pick the half plane: (-1, -1)
    // has t = pi / 4 and gives 5 pi / 4, while (1, -1) has t = -pi / 4 and gives 7 pi / 4.
    const double t = std::atan(dy / dx);
    if (dx < 0.0)
        return t + kPi;
    if (dy < 0.0)
        return t + kTwoPi;
    return t;
}

double ge_set_2PI(double a) { return reduceAngle(a); }

// Same reduction as ge_set_2PI under a second name, so a change to reduceAngle reaches both.
double ge_set2PI(double a) { return reduceAngle(a); }

int ge_test_angle_in_arc(double a, double s, double e, double tol)
{
    // The start is accepted before a is reduced, since reducing could move an angle near 0 to the
    // other end of the turn.
    if (tol > std::fabs(s - a))
        return 1;
    // a and e are brought above s so that plain comparisons work on an arc through 0. For s = 5.5
    // and e = 0.5, e becomes 6.78, and a = 0.2 becomes 6.48, which lies inside. s itself is not
    // reduced.
    a = ge_set_2PI(a);
    if (s > e)
        e += kTwoPi;
    if (s > a)
        a += kTwoPi;
    if (a >= s - tol && a <= e + tol)
        return 1;
    // a now lies in [s, s + 2*pi): an angle just below the start comes back
    // almost a full turn later and is still within the tolerance.
    return (a - kTwoPi >= s - tol) ? 1 : 0;
}

void ge_offset_xy(double& x, double& y, double dx, double dy)
{
    x += dx;
    y += dy;
}

// Turns the point counter-clockwise by a about the origin: (1, 0) with a = pi / 2 becomes (0, 1).
// ge_rotate_point0 turns the other way.
void ge_rotate_xy(double& x, double& y, double a)
{
    const double rho = std::sqrt(x * x + y * y);
    const double phi = std::atan2(y, x);
    x = rho * std::cos(a + phi);
    y = rho * std::sin(a + phi);
}

// Makes (x0, y0) the new origin. The offset is subtracted, whereas ge_offset_xy adds it.
void ge_move_point0(double* x, double* y, double x0, double y0)
{
    *x -= x0;
    *y -= y0;
}

// Gives the point's coordinates in axes turned by a, which moves the point by -a: (1, 0) with a =
// pi / 2 becomes (0, -1). Both results are computed before either is stored, because each needs
// the old x and y.
void ge_rotate_point0(double* x, double* y, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    const double u = *x * c + *y * s;
    const double v = *y * c - *x * s;
    *x = u;
    *y = v;
}

// ====================================================================
// Measures
// ====================================================================

double ge_area_tri(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // Signed area, positive when the points run counter-clockwise: (0, 0), (4, 0), (0, 3) gives 12
    // / 2 = 6, and the reverse order gives -6.
    return (x1 * y2 + x2 * y3 + x3 * y1 - y1 * x2 - y2 * x3 - y3 * x1) / 2.0;
}

// Twice the signed area of ge_area_tri. A positive value means that the third point lies left of
// the line from the first to the second, the side test that ge_arc_func relies on.
double ge_get_det_tri(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return x1 * y2 + x2 * y3 + x3 * y1 - y1 * x2 - y2 * x3 - y3 * x1;
}

// The entries are read row by row and expanded along the first row.
double ge_det3(double a, double b, double c, double d, double e, double f, double g, double h,
               double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Counter-clockwise from the first point to the second. The radius comes from the first point,
// while the second gives just a direction. Equal directions give length 0, not a full circle.
double ge_get_len_arc(double cx, double cy, double x1, double y1, double x2, double y2)
{
    double sweep = ge_get_angle(cx, cy, x2, y2) - ge_get_angle(cx, cy, x1, y1);
    if (sweep < 0.0)
        sweep += kTwoPi;
    return dist2d(cx, cy, x1, y1) * sweep;
}

double ge_get_min_dist_point_to_line(double px, double py, double x1, double y1, double x2,
                                     double y2)
{
    double u = px, v = py;
    // In the frame with its origin at (x1, y1) and its axis along the line, the ordinate is the
    // signed distance. The line has no ends here.
    toFrame(u, v, x1, y1, ge_get_angle(x1, y1, x2, y2));
    return std::fabs(v);
}

double ge_get_min_dist_point_to_line_section(double px, double py, double x1, double y1, double x2,
                                             double y2)
{
    double u = px, v = py;
    toFrame(u, v, x1, y1, ge_get_angle(x1, y1, x2, y2));
    const double len = dist2d(x1, y1, x2, y2);
    // Past either end the nearest point is that end. For the segment (0, 0)-(4, 0) and the point
    // (7, 4), u = 7 exceeds 4, so the answer is the distance to (4, 0), which is 5.
    if (u < 0.0)
        return dist2d(px, py, x1, y1);
    if (u > len)
        return dist2d(px, py, x2, y2);
    return std::fabs(v);
}

// Grows the rectangle to take in (x, y) and never shrinks it. The four bounds must start from a
// real point, as segmentBoxesMeet does with the first end of each segment.
void ge_update_outlook_rect(double* minx, double* miny, double* maxx, double* maxy, double x,
                            double y)
{
    if (x < *minx)
        *minx = x;
    if (y < *miny)
        *miny = y;
    if (x > *maxx)
        *maxx = x;
    if (y > *maxy)
        *maxy = y;
}

// ====================================================================
// Projections in space
// ====================================================================

bool ge_point_project_on_plane(double a, double b, double c, double d, double vx, double vy,
                               double vz, double px, double py, double pz, double& ox, double& oy,
                               double& oz, double tol)
{
    // Solves for the step k along v that brings the point onto ax + by + cz + d = 0. For the plane
    // z = 5, given as (0, 0, 1, -5), the point (1, 2, 3) and v = (0, 0, 1), k = 2 and the result
    // is (1, 2, 5).
    const double r = a * vx + b * vy + c * vz;
    const double k = -(a * px + b * py + c * pz + d) / r;
    ox = px + k * vx;
    oy = py + k * vy;
    oz = pz + k * vz;
    // The outputs are already written at this point. A direction parallel to the plane leaves them
    // without meaning, so the result has to be checked before they are used.
    return std::fabs(r) > tol;
}

bool ge_point_ortho_project_on_plane(double a, double b, double c, double d, double px, double py,
                                     double pz, double& ox, double& oy, double& oz)
{
    // Projects along the normal itself, so r is the normal's squared length and the normal needs
    // no unit length. With tolerance 0, a zero normal is refused.
    return ge_point_project_on_plane(a, b, c, d, a, b, c, px, py, pz, ox, oy, oz, 0.0);
}

bool ge_line_intersect_point_with_plane(double x1, double y1, double z1, double x2, double y2,
                                        double z2, double a, double b, double c, double d,
                                        double& ox, double& oy, double& oz, double tol)
{
    const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    // r grows with the distance between the two points and with the length of the normal, so tol
    // is not a pure angle. On failure the outputs stay untouched.
    const double r = dx * a + dy * b + dz * c;
    if (tol > std::fabs(r))
        return false;
    // k is 0 at the first point and 1 at the second. It is not limited to that range, so the
    // crossing may lie outside the two points.
    const double k = -(a * x1 + b * y1 + c * z1 + d) / r;
    ox = x1 + k * dx;
    oy = y1 + k * dy;
    oz = z1 + k * dz;
    return true;
}

// ====================================================================
// Ranges and rectangles
// ====================================================================

bool ge_get_inter_lapped_range(double a1, double a2, double b1, double b2, double& lo, double& hi,
                               double m, double tol)
{
    // The ends of either range may come in any order.
    const double lo1 = std::min(a1, a2), hi1 = std::max(a1, a2);
    const double lo2 = std::min(b1, b2), hi2 = std::max(b1, b2);
    // A range lying within the other, up to tol, is the answer as it stands; m plays no part. For
    // equal ranges this first test decides.
    if ((lo1 > lo2 || tol > std::fabs(lo1 - lo2)) && (hi2 > hi1 || tol > std::fabs(hi1 - hi2))) {
        lo = lo1;
        hi = hi1;
        return true;
    }
    if ((lo2 > lo1 || tol > std::fabs(lo2 - lo1)) && (hi1 > hi2 || tol > std::fabs(hi2 - hi1))) {
        lo = lo2;
        hi = hi2;
        return true;
    }
    // Partial overlap: both ranges must stick out by at least m, and the shared part must be at
    // least m long. For [0, 5] and [3, 9] with m = 1, 3 >= 1, 8 >= 5 and 2 >= 1 hold, giving [3,
    // 5]. With m = 0, ranges that touch share a range of length 0.
    if (lo2 >= lo1 + m && hi2 - m >= hi1 && hi1 - lo2 >= m) {
        lo = lo2;
        hi = hi1;
        return true;
    }
    if (hi2 >= lo1 + m && lo1 - m >= lo2 && hi2 - lo1 >= m) {
        lo = lo1;
        hi = hi2;
        return true;
    }
    return false;
}

// Expects lo <= hi in both ranges and looks for an end of one inside the other. The last two tests
// are needed when the first range lies within the second, as [2, 3] does in [0, 10]. With tol = 0,
// ranges that just touch do not cross.
int ge_test_cross_double_domain(double lo1, double hi1, double lo2, double hi2, double tol)
{
    if (lo1 - tol < lo2 && lo2 < hi1 + tol)
        return 1;
    if (lo1 - tol < hi2 && hi2 < hi1 + tol)
        return 1;
    if (lo2 - tol < lo1 && lo1 < hi2 + tol)
        return 1;
    if (lo2 - tol < hi1 && hi1 < hi2 + tol)
        return 1;
    return 0;
}

int ge_test_cross_region_rect(double minx1, double miny1, double maxx1, double maxy1, double minx2,
                              double miny2, double maxx2, double maxy2, double tol)
{
    // Overlap on one axis is not enough: two boxes side by side share their y range and still lie
    // apart.
    if (ge_test_cross_double_domain(minx1, maxx1, minx2, maxx2, tol) == 1 &&
        ge_test_cross_double_domain(miny1, maxy1, miny2, maxy2, tol) == 1)
        return 1;
    return 0;
}

// ====================================================================
// Straight lines, segments and rays
// ====================================================================

void ge_get_line_function(double x1, double y1, double x2, double y2, double* p, double* q,
                          double* r)
{
    // The line is written as p * y = q * x + r. Dividing by the larger difference keeps both
    // factors at most 1 in size and allows vertical lines. (0, 1)-(2, 2) gives p = 1, q = 0.5, r =
    // 1. Coincident points give a NaN q, which the callers test for.
    if (std::fabs(y2 - y1) > std::fabs(x2 - x1)) {
        *q = 1.0;
        *p = (x2 - x1) / (y2 - y1);
        *r = *p * y1 - x1;
    } else {
        *p = 1.0;
        *q = (y2 - y1) / (x2 - x1);
        *r = y1 - *q * x1;
    }
}

void ge_line_func(double x1, double y1, double x2, double y2, double* p, double* q, double* r)
{
    ge_get_line_function(x1, y1, x2, y2, p, q, r);
}

int ge_get_inter_point_line_byfunc(double p1, double q1, double r1, double p2, double q2, double r2,
                                   double* x, double* y, double tol)
{
    // Determinant of the two equations p * y = q * x + r. For y = x and y = -x + 2, that is (1, 1,
    // 0) and (1, -1, 2), d = 1 + 1 = 2, and both x and y are 2 / 2 = 1. A value near 0 means
    // parallel lines.
    const double d = p2 * q1 - p1 * q2;
    // Parallel lines, and lines through coincident points (non-finite
    // coefficients), have no single crossing.
    if (tol > std::fabs(d) || !(std::fabs(d) > 0.0) || !std::isfinite(d))
        return 0;
    *x = (p1 * r2 - p2 * r1) / d;
    *y = (q1 * r2 - q2 * r1) / d;
    return 1;
}

int ge_get_inter_point_line_line(double x1, double y1, double x2, double y2, double x3, double y3,
                                 double x4, double y4, double* x, double* y, double tol)
{
    // The factors are at most 1 in size, so tol compares slopes and does not depend on how far
    // apart the given points are.
    double p1, q1, r1, p2, q2, r2;
    ge_get_line_function(x1, y1, x2, y2, &p1, &q1, &r1);
    ge_get_line_function(x3, y3, x4, y4, &p2, &q2, &r2);
    return ge_get_inter_point_line_byfunc(p1, q1, r1, p2, q2, r2, x, y, tol);
}

namespace {

int segmentBoxesMeet(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                     double y4, double tol)
{
    // Both boxes start as a single point and grow to the other end, which settles the order of the
    // bounds. This cheap test turns away distant segments before any angle is computed.
    double ax0 = x1, ay0 = y1, ax1 = x1, ay1 = y1;
    ge_update_outlook_rect(&ax0, &ay0, &ax1, &ay1, x2, y2);
    double bx0 = x3, by0 = y3, bx1 = x3, by1 = y3;
    ge_update_outlook_rect(&bx0, &by0, &bx1, &by1, x4, y4);
    return ge_test_cross_region_rect(ax0, ay0, ax1, ay1, bx0, by0, bx1, by1, tol);
}

// Steps shared by the two segment/segment functions once the boxes meet.
// parallelResult is what a parallel, collinear second segment answers.
int segmentCrossing(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                    double y4, double* x, double* y, double tol, int collinearResult)
{
    // In this frame the first segment lies on the axis from 0 to len, so the crossing is where the
    // second segment has ordinate 0.
    const double len = dist2d(x1, y1, x2, y2);
    const double theta = ge_get_angle(x1, y1, x2, y2);
    double u3 = x3, v3 = y3, u4 = x4, v4 = y4;
    toFrame(u3, v3, x1, y1, theta);
    toFrame(u4, v4, x1, y1, theta);
    // Both ends clearly on one side means no crossing. This also confines the crossing to the
    // second segment, which is why just the first one's range is checked later.
    if ((v3 > tol && v4 > tol) || (v3 < -tol && v4 < -tol))
        return 0;
    double p, q, r;
    ge_get_line_function(u3, v3, u4, v4, &p, &q, &r);
    double u0;
    if (!std::isfinite(q)) {
        // The second segment is a single point lying on the first line within
        // tol: it is its own crossing.
        u0 = u3;
    } else {
        // Almost parallel to the axis, with p = 1, so r is the offset from the first line. A small
        // offset means collinear; then the caller's code is returned and x and y are not written.
        if (std::fabs(q) < 1e-5)
            return std::fabs(r) < tol ? collinearResult : 0;
        // Solves 0 = q * u + r. For (0, 0)-(4, 0) and (1, -1)-(3, 1), q = 1 and r = -2, so u0 = 2
        // and the crossing is (2, 0).
        u0 = -r / q;
    }
    if (u0 < -tol || u0 > len + tol)
        return 0;
    double wx = u0, wy = 0.0;
    fromFrame(wx, wy, x1, y1, theta);
    *x = wx;
    *y = wy;
    return 1;
}

} // namespace

int ge_get_inter_point_line_section_line_section(double x1, double y1, double x2, double y2,
                                                 double x3, double y3, double x4, double y4,
                                                 double* x, double* y, double tol)
{
    if (!segmentBoxesMeet(x1, y1, x2, y2, x3, y3, x4, y4, tol))
        return 0;
    // 2 reports collinear segments whose boxes meet. x and y are not set in that case, so test for
    // 1 before reading them.
    return segmentCrossing(x1, y1, x2, y2, x3, y3, x4, y4, x, y, tol, 2);
}

int ge_test_inter_point_line_section_line_section(double x1, double y1, double x2, double y2,
                                                  double x3, double y3, double x4, double y4,
                                                  double* x, double* y, double tol)
{
    if (!segmentBoxesMeet(x1, y1, x2, y2, x3, y3, x4, y4, tol))
        return 0;
    const double at = std::fabs(tol);
    // A second segment without length is its own crossing if it lies on the first: the detour
    // through it must then be no longer than the segment itself.
    if (std::fabs(x3 - x4) < at && std::fabs(y3 - y4) < at) {
        const double off = dist2d(x1, y1, x3, y3) + dist2d(x3, y3, x2, y2) - dist2d(x1, y1, x2, y2);
        if (std::fabs(off) <= at) {
            *x = x3;
            *y = y3;
            return 1;
        }
        return 0;
    }
    // The first segment needs the same care, because segmentCrossing takes its frame from that
    // segment's direction, which a single point lacks.
    if (std::fabs(x1 - x2) < at && std::fabs(y1 - y2) < at) {
        const double off = dist2d(x3, y3, x1, y1) + dist2d(x1, y1, x4, y4) - dist2d(x3, y3, x4, y4);
        if (std::fabs(off) <= at) {
            *x = x1;
            *y = y1;
            return 1;
        }
        return 0;
    }
    // Collinear segments with length count as no crossing here, where the get function answers 2.
    return segmentCrossing(x1, y1, x2, y2, x3, y3, x4, y4, x, y, tol, 0);
}

int ge_test_point_on_line(double px, double py, double x1, double y1, double x2, double y2,
                          double tol)
{
    // The determinant is the distance to the line times the distance between the two points, so
    // tol is not a plain distance. A point 0.1 off a line given by points 10 apart yields 1.
    return tol > std::fabs(ge_get_det_tri(px, py, x1, y1, x2, y2)) ? 1 : 0;
}

int ge_test_point_on_line_section(double px, double py, double x1, double y1, double x2, double y2,
                                  double tol)
{
    // The detour through the point equals the length just on the segment. It grows slowly
    // sideways: 0.1 off the middle of a segment of length 10 adds about 0.002, so a small tol
    // still admits visible offsets.
    const double off = dist2d(px, py, x1, y1) + dist2d(px, py, x2, y2) - dist2d(x1, y1, x2, y2);
    return tol > std::fabs(off) ? 1 : 0;
}

void ge_get_perpendicular_point_to_line(double px, double py, double x1, double y1, double x2,
                                        double y2, double* fx, double* fy)
{
    const double theta = ge_get_angle(x1, y1, x2, y2);
    double u = px, v = py;
    toFrame(u, v, x1, y1, theta);
    // Dropping the ordinate in the line's frame gives the foot, which is then turned back. It may
    // lie beyond the two points.
    v = 0.0;
    fromFrame(u, v, x1, y1, theta);
    *fx = u;
    *fy = v;
}

int ge_get_perpendicular_point_to_line_section(double px, double py, double x1, double y1,
                                               double x2, double y2, double* fx, double* fy,
                                               double tol)
{
    *fx = 0.0;
    *fy = 0.0;
    const double theta = ge_get_angle(x1, y1, x2, y2);
    double u = px, v = py;
    toFrame(u, v, x1, y1, theta);
    // Kept because fromFrame overwrites u, and the range test needs the position along the
    // segment.
    const double footU = u;
    v = 0.0;
    fromFrame(u, v, x1, y1, theta);
    *fx = u;
    *fy = v;
    const double len = dist2d(x1, y1, x2, y2);
    // The foot has already been stored, so the caller also gets it when it lies off the segment
    // and the result is 0.
    return (footU >= -tol && footU <= len + tol) ? 1 : 0;
}

int ge_get_perpendicular_point_to_arc(double px, double py, double cx, double cy, double r,
                                      double s, double e, double* fx, double* fy, double tol)
{
    const double phi = ge_get_angle(cx, cy, px, py);
    // tol is a distance; divided by r it becomes the angle that the same length spans on the
    // circle, so r must not be 0. On failure the outputs stay untouched.
    if (!ge_test_angle_in_arc(phi, s, e, tol / r))
        return 0;
    *fx = cx + r * std::cos(phi);
    *fy = cy + r * std::sin(phi);
    return 1;
}

// ====================================================================
// Circles and arcs
// ====================================================================

int ge_circle_func(double x1, double y1, double x2, double y2, double x3, double y3, double* cx,
                   double* cy)
{
    // The divisor is four times the signed area in size and vanishes for collinear points. Its
    // sign follows the order of the points, and the sums below change with it, so the centre does
    // not depend on that order. For (0, 0), (2, 0), (0, 2), d, nx and ny are all -8, which gives
    // (1, 1).
    const double d = 2.0 * (x2 * y1 - x3 * y1 - x1 * y2 + x3 * y2 + x1 * y3 - x2 * y3);
    if (std::fabs(d) < 1e-5)
        return 0;
    const double nx = x2 * x2 * y1 - x3 * x3 * y1 - x1 * x1 * y2 + x3 * x3 * y2 - y1 * y1 * y2 +
                      y1 * y2 * y2 + x1 * x1 * y3 - x2 * x2 * y3 + y1 * y1 * y3 - y2 * y2 * y3 -
                      y1 * y3 * y3 + y2 * y3 * y3;
    const double ny = x1 * x1 * x2 - x1 * x2 * x2 - x1 * x1 * x3 + x2 * x2 * x3 + x1 * x3 * x3 -
                      x2 * x3 * x3 + x2 * y1 * y1 - x3 * y1 * y1 - x1 * y2 * y2 + x3 * y2 * y2 +
                      x1 * y3 * y3 - x2 * y3 * y3;
    *cx = nx / d;
    *cy = ny / d;
    return 1;
}

int ge_arc_func(double x1, double y1, double x2, double y2, double x3, double y3, double* cx,
                double* cy, double* r, double* s, double* e)
{
    // Centre of the circle through the three points, from the two
    // perpendicular bisectors; collinear (or coincident) points have none.
    const double bx = x2 - x1, by = y2 - y1;
    // Working relative to the first point keeps the squares small when the points lie far from the
    // origin.
    const double qx = x3 - x1, qy = y3 - y1;
    const double den = 2.0 * (bx * qy - by * qx);
    const double scale = std::max({std::fabs(bx), std::fabs(by), std::fabs(qx), std::fabs(qy)});
    // The limit grows with the square of the largest difference, so the test does not depend on
    // the drawing's scale. Coincident points give 0 > 0 and are refused, and the negated form
    // catches NaN.
    if (!(std::fabs(den) > 1e-12 * scale * scale) || !std::isfinite(den))
        return 0;
    const double b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
    // For (0, 0), (2, 0), (0, 2): den = 8 and b2 = q2 = 4, so the centre is (1, 1).
    const double ox = x1 + (qy * b2 - by * q2) / den;
    const double oy = y1 + (bx * q2 - qx * b2) / den;
    const double radius = dist2d(ox, oy, x1, y1);
    if (!(radius <= 1e20)) // practically collinear
        return 0;
    double a1 = ge_get_line_angle(ox, oy, x1, y1);
    double a2 = ge_get_line_angle(ox, oy, x2, y2);
    // A counter-clockwise arc from P1 to P2 lies right of P1->P2; when P3
    // lies left, the arc through it runs counter-clockwise from P2 to P1.
    const bool p3Left = ge_get_det_tri(x1, y1, x2, y2, x3, y3) > 0.0;
    // The first two points are the ends and the third is a point passed on the way. For (0, 0),
    // (2, 0), (0, 2) the third lies left, so the arc starts at (2, 0) with 7 pi / 4 and ends at
    // (0, 0) with 5 pi / 4, raised to 13 pi / 4: a sweep of 3 pi / 2.
    double sa = p3Left ? a2 : a1;
    double ea = p3Left ? a1 : a2;
    // Keeps the end above the start, so *e can exceed 2 pi and callers must not expect a reduced
    // angle.
    if (sa > ea)
        ea += kTwoPi;
    // A tiny radius or sweep is refused before the outputs are written, so they keep their old
    // values on failure.
    if (radius < 1e-5 || std::fabs(sa - ea) < 1.7453292519943296e-05)
        return 0;
    *cx = ox;
    *cy = oy;
    *r = radius;
    *s = sa;
    *e = ea;
    return 1;
}

int ge_ge_inter_point_circle_line_section(double cx, double cy, double r, double x1, double y1,
                                          double x2, double y2, double* ax, double* ay, double* bx,
                                          double* by, double tol)
{
    const double theta = ge_get_angle(x1, y1, x2, y2);
    double cu = cx, cv = cy;
    toFrame(cu, cv, x1, y1, theta);
    // In the segment's frame the second end's abscissa is the segment's length; its ordinate is
    // not needed.
    double len = x2, dummy = y2;
    toFrame(len, dummy, x1, y1, theta);
    if (std::fabs(cv) > r + tol)
        return 0;
    // Within tol of touching, both crossings would nearly coincide, so one point is returned: the
    // foot of the centre on the line.
    if (std::fabs(cv) > r - tol) {
        if (cu < -tol || cu > len + tol)
            return 0;
        double wx = cu, wy = 0.0;
        fromFrame(wx, wy, x1, y1, theta);
        *ax = wx;
        *ay = wy;
        return 1;
    }
    const double h = std::sqrt(r * r - cv * cv);
    // The crossing farther along the segment comes first. For r = 5 about the origin and the
    // segment (0, 3)-(10, 3), cu = 0 and h = 4 give 4, which lies on it, and -4, which does not,
    // so the result is 1 with (4, 3).
    const double ua = cu + h, ub = cu - h;
    const bool okA = ua >= -tol && ua <= len + tol;
    const bool okB = ub >= -tol && ub <= len + tol;
    if (okA) {
        double wx = ua, wy = 0.0;
        fromFrame(wx, wy, x1, y1, theta);
        *ax = wx;
        *ay = wy;
    }
    if (okB) {
        double wx = ub, wy = 0.0;
        fromFrame(wx, wy, x1, y1, theta);
        // A lone crossing goes to the first output pair, whichever of the two it is, so a result
        // of 1 means that (ax, ay) is set.
        if (okA) {
            *bx = wx;
            *by = wy;
        } else {
            *ax = wx;
            *ay = wy;
        }
    }
    return (okA ? 1 : 0) + (okB ? 1 : 0);
}

namespace {

// Whether (x, y), a point of the circle (cx, cy, r), lies within the arc's
// span from s to e; tol is a distance, turned into an angle on the circle.
bool onArcSpan(double cx, double cy, double r, double s, double e, double tol, double x, double y)
{
    return ge_test_angle_in_arc(ge_get_angle(cx, cy, x, y), s, e, tol / r) != 0;
}

// Hands out the first n candidate points that keep accepts, in order: the
// first to (ax, ay), the second to (bx, by). Answers how many were kept.
template <class Keep>
int keepCandidates(const double px[2], const double py[2], int n, double* ax, double* ay,
                   double* bx, double* by, Keep keep)
{
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!keep(px[i], py[i]))
            continue;
        if (count == 0) {
            *ax = px[i];
            *ay = py[i];
        } else {
            *bx = px[i];
            *by = py[i];
        }
        ++count;
    }
    return count;
}

} // namespace

int ge_get_inter_point_line_section_arc(double x1, double y1, double x2, double y2, double cx,
                                        double cy, double r, double s, double e, double* ax,
                                        double* ay, double* bx, double* by, double tol)
{
    // The candidates go to local arrays, so the caller's outputs receive nothing but accepted
    // points. With n = 1 the second slot stays unset, and keepCandidates does not read it.
    double px[2], py[2];
    const int n = ge_ge_inter_point_circle_line_section(cx, cy, r, x1, y1, x2, y2, &px[0], &py[0],
                                                        &px[1], &py[1], tol);
    return keepCandidates(px, py, n, ax, ay, bx, by, [&](double x, double y) {
        return onArcSpan(cx, cy, r, s, e, tol, x, y);
    });
}

int ge_get_inter_point_circle_circle(double c1x, double c1y, double r1, double c2x, double c2y,
                                     double r2, double* ax, double* ay, double* bx, double* by,
                                     double tol)
{
    const double d = dist2d(c1x, c1y, c2x, c2y);
    if (d > r1 + r2 + tol)
        return 0;
    // Touching from outside: the point divides the line of centres in the ratio of the radii.
    // Centres (0, 0) and (5, 0) with radii 2 and 3 give 5 * 2 / 5 = 2, so (2, 0).
    if (d > r1 + r2 - tol) {
        *ax = c1x + (c2x - c1x) * r1 / (r1 + r2);
        *ay = c1y + (c2y - c1y) * r1 / (r1 + r2);
        return 1;
    }
    const double dr = std::fabs(r1 - r2);
    // -1 stands for the same circle, with endless common points. This must come before the inner
    // contact test, which would also accept a centre distance near 0 with equal radii.
    if (tol > d && tol > dr)
        return -1;
    if (d < dr - tol)
        return 0;
    // Touching from inside. The contact lies beyond the smaller centre as seen from the larger
    // one: for r1 = 5 at (0, 0) and r2 = 2 at (3, 0), it is (3 + 2, 0).
    if (d < dr + tol) {
        if (r1 > r2) {
            const double phi = ge_get_angle(c1x, c1y, c2x, c2y);
            *ax = c2x + r2 * std::cos(phi);
            *ay = c2y + r2 * std::sin(phi);
        } else {
            const double phi = ge_get_angle(c2x, c2y, c1x, c1y);
            *ax = c1x + r1 * std::cos(phi);
            *ay = c1y + r1 * std::sin(phi);
        }
        return 1;
    }
    if (d == 0.0) // the same circle (only reachable with tol == 0)
        return -1;
    // u is the distance from the first centre to the common chord, negative when the chord lies
    // behind that centre, and h is half the chord. Radii of 5 at distance 8 give u = 4, h = 3. The
    // clamp to 0 keeps rounding from making the root NaN.
    const double u = (d * d - r2 * r2 + r1 * r1) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - u * u));
    const double theta = ge_get_angle(c1x, c1y, c2x, c2y);
    // The first point lies left of the direction from the first centre to the second, the other
    // one right of it.
    double pax = u, pay = h, pbx = u, pby = -h;
    fromFrame(pax, pay, c1x, c1y, theta);
    fromFrame(pbx, pby, c1x, c1y, theta);
    *ax = pax;
    *ay = pay;
    *bx = pbx;
    *by = pby;
    return 2;
}

int ge_get_inter_point_circle_arc(double c1x, double c1y, double r1, double c2x, double c2y,
                                  double r2, double s, double e, double* ax, double* ay, double* bx,
                                  double* by, double tol)
{
    double px[2], py[2];
    const int n = ge_get_inter_point_circle_circle(c1x, c1y, r1, c2x, c2y, r2, &px[0], &py[0],
                                                   &px[1], &py[1], tol);
    // Passes on both 0 and -1, so two equal circles answer -1 whatever the arc's span is.
    if (n <= 0)
        return n;
    return keepCandidates(px, py, n, ax, ay, bx, by, [&](double x, double y) {
        return onArcSpan(c2x, c2y, r2, s, e, tol, x, y);
    });
}

int ge_get_inter_point_arc_arc(double c1x, double c1y, double r1, double s1, double e1, double c2x,
                               double c2y, double r2, double s2, double e2, double* ax, double* ay,
                               double* bx, double* by, double tol)
{
    double px[2], py[2];
    const int n = ge_get_inter_point_circle_circle(c1x, c1y, r1, c2x, c2y, r2, &px[0], &py[0],
                                                   &px[1], &py[1], tol);
    if (n == 0)
        return 0;
    if (n < 0) {
        // On a common circle the arcs meet if an end of one lies in the other. Both directions are
        // needed: of the arcs 0 to 3 and 1 to 2, the first has no end in the second, but the
        // second's start lies in the first.
        if (ge_test_angle_in_arc(s1, s2, e2, tol / r2) ||
            ge_test_angle_in_arc(e1, s2, e2, tol / r2) ||
            ge_test_angle_in_arc(s2, s1, e1, tol / r1) ||
            ge_test_angle_in_arc(e2, s1, e1, tol / r1))
            return -1;
        return 0;
    }
    // Each angle is taken about its own centre and with its own radius, and a point must pass for
    // both arcs.
    return keepCandidates(px, py, n, ax, ay, bx, by, [&](double x, double y) {
        return onArcSpan(c1x, c1y, r1, s1, e1, tol, x, y) &&
               onArcSpan(c2x, c2y, r2, s2, e2, tol, x, y);
    });
}

int ge_get_inter_point_line_circle(double cx, double cy, double r, double x1, double y1, double x2,
                                   double y2, double xs[2], double ys[2], double tol)
{
    const double theta = ge_get_line_angle(x1, y1, x2, y2);
    // P1 - C in the line's frame; its ordinate is the signed distance of the line.
    double u = x1, h = y1;
    // The origin is the circle's centre here, not the line's first point, so the circle is centred
    // at 0 and the line runs level at height h.
    toFrame(u, h, cx, cy, theta);
    const double ah = std::fabs(h);
    if (ah > r + tol)
        return 0;
    double pu[2];
    int n;
    // Close to touching, the single point is the foot of the centre on the line, at abscissa 0.
    if (ah > r - tol) {
        pu[0] = 0.0;
        n = 1;
    } else {
        // Half the chord. For r = 5 about the origin and the line (0, 3)-(1, 3), h = 3 and w = 4
        // give (4, 3) and then (-4, 3), so the point farther along the line comes first.
        const double w = std::sqrt(r * r - h * h);
        pu[0] = w;
        pu[1] = -w;
        n = 2;
    }
    for (int i = 0; i < n; ++i) {
        // fromFrame changes its arguments in place, so each round starts from fresh copies of the
        // abscissa and h.
        double wx = pu[i], wy = h;
        fromFrame(wx, wy, cx, cy, theta);
        xs[i] = wx;
        ys[i] = wy;
    }
    return n;
}

namespace {

// A positive dot product means that (ix, iy) lies on the side of (ox, oy) that (dx, dy) points to.
// The origin itself gives 0 and is not ahead.
bool aheadOfOrigin(double ox, double oy, double dx, double dy, double ix, double iy)
{
    return (dx - ox) * (ix - ox) + (dy - oy) * (iy - oy) > 0.0;
}

} // namespace

int ge_get_inter_point_ray_cirlce(double cx, double cy, double r, double x1, double y1, double x2,
                                  double y2, double xs[], double ys[], double /*tol*/)
{
    double px[2], py[2];
    // The whole line is cut first with a fixed tolerance of 1e-5, and the points behind the ray's
    // origin are dropped afterwards.
    const int n = ge_get_inter_point_line_circle(cx, cy, r, x1, y1, x2, y2, px, py, 1e-5);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!aheadOfOrigin(x1, y1, x2, y2, px[i], py[i]))
            continue;
        xs[count] = px[i];
        ys[count] = py[i];
        ++count;
    }
    return count;
}

int ge_get_inter_point_ray_arc(double cx, double cy, double r, double s, double e, double x1,
                               double y1, double x2, double y2, double xs[], double ys[],
                               double tol)
{
    // An arc given with e < s passes angle 0: read it as running to e + 2*pi.
    if (e < s)
        e += kTwoPi;
    double px[2], py[2];
    const int n = ge_get_inter_point_ray_cirlce(cx, cy, r, x1, y1, x2, y2, px, py, tol);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double phi = ge_get_line_angle(cx, cy, px[i], py[i]);
        bool on;
        // tol is added to angles here and so counts in radians, unlike in onArcSpan. An end past 2
        // pi splits the arc at angle 0: s = 6, e = 1 is read as 6 to 7.28, and phi = 0.5 passes
        // the second window, which ends at 1.
        if (e < kTwoPi)
            on = s - tol < phi && phi < e + tol;
        else
            on = (s - tol < phi && phi < kTwoPi + tol) || (-tol < phi && phi < e - kTwoPi + tol);
        if (!on)
            continue;
        xs[count] = px[i];
        ys[count] = py[i];
        ++count;
    }
    return count;
}

int ge_get_inter_point_ray_line(double x1, double y1, double x2, double y2, double x3, double y3,
                                double x4, double y4, double* x, double* y, double tol)
{
    double ix, iy;
    // The crossing goes to local variables first, so x and y change just when 1 is returned.
    // Parallel lines answer 0, also when the ray runs along the line.
    if (!ge_get_inter_point_line_line(x1, y1, x2, y2, x3, y3, x4, y4, &ix, &iy, tol))
        return 0;
    if (!aheadOfOrigin(x1, y1, x2, y2, ix, iy))
        return 0;
    *x = ix;
    *y = iy;
    return 1;
}

int ge_get_inter_point_ray_line_section(double x1, double y1, double x2, double y2, double x3,
                                        double y3, double x4, double y4, double* x, double* y,
                                        double tol)
{
    double ix, iy;
    if (!ge_get_inter_point_line_line(x1, y1, x2, y2, x3, y3, x4, y4, &ix, &iy, tol))
        return 0;
    if (!aheadOfOrigin(x1, y1, x2, y2, ix, iy))
        return 0;
    // The lines were treated as endless so far; this confines the crossing to the segment, with
    // tol measuring the detour through the point.
    if (!ge_test_point_on_line_section(ix, iy, x3, y3, x4, y4, tol))
        return 0;
    *x = ix;
    *y = iy;
    return 1;
}

int ge_get_inter_point_ray_ray(double x1, double y1, double x2, double y2, double x3, double y3,
                               double x4, double y4, double* x, double* y, double tol)
{
    double ix, iy;
    if (!ge_get_inter_point_line_line(x1, y1, x2, y2, x3, y3, x4, y4, &ix, &iy, tol))
        return 0;
    // Both rays must reach the crossing. A crossing at either ray's origin is refused, because
    // aheadOfOrigin is strict.
    if (!aheadOfOrigin(x1, y1, x2, y2, ix, iy) || !aheadOfOrigin(x3, y3, x4, y4, ix, iy))
        return 0;
    *x = ix;
    *y = iy;
    return 1;
}

// ====================================================================
// In space
// ====================================================================

bool ge_ray_triangle_intersection(const double dir[3], const double o[3], const double a[3],
                                  const double b[3], const double c[3], double out[3])
{
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // A unit direction keeps the limit on det below independent of the length of dir. dir itself
    // stays unchanged.
    double d[3] = {dir[0], dir[1], dir[2]};
    const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (dl > 1e-10) {
        d[0] /= dl;
        d[1] /= dl;
        d[2] /= dl;
    }
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    auto dot = [](const double* u, const double* v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    double p[3];
    cross(d, e2, p);
    // det is the triple product of the direction and the two edges; near 0 the direction lies
    // almost in the triangle's plane.
    double det = dot(e1, p);
    double t[3];
    // The sign of det tells which face is met. Negating t together with det keeps the tests below
    // valid for both faces, so the order of the corners does not matter.
    if (det > 0.0) {
        t[0] = o[0] - a[0];
        t[1] = o[1] - a[1];
        t[2] = o[2] - a[2];
    } else {
        t[0] = a[0] - o[0];
        t[1] = a[1] - o[1];
        t[2] = a[2] - o[2];
        det = -det;
    }
    if (det < static_cast<double>(0.0001f))
        return false;
    // u and v are the weights of b and c, still multiplied by det, so they are compared with det
    // and the division waits until a hit is certain. Inside the triangle neither is negative and
    // their sum is at most det.
    const double u = dot(t, p);
    if (u < 0.0 || u > det)
        return false;
    double q[3];
    cross(t, e1, q);
    const double v = dot(d, q);
    if (v < 0.0 || u + v > det)
        return false;
    // For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0), o = (0.25, 0.25, 1) and dir = (0, 0, -2):
    // det = 1, u = v = 0.25 and tt = 1, so out is (0.25, 0.25, 0).
    const double tt = dot(e2, q) / det;
    out[0] = o[0] + tt * d[0];
    out[1] = o[1] + tt * d[1];
    out[2] = o[2] + tt * d[2];
    return true;
}
