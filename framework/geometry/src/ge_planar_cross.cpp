// Containment of points in planar figures and crossing tests between
// figures (segments, circles, arcs, convex polygons, partial rings).
#include "ge_planar.h"

#include "ge_planar_internal.h"

#include <algorithm>
#include <cmath>

using namespace ge_planar_detail;

namespace {

// Decides whether points lie in planar figures and whether two figures touch or overlap, answering
// 1 or 0 from the arguments alone, with no state kept between calls. The region tests mostly
// follow one pattern: look for an end, corner or centre of one figure inside the other, which
// finds full containment, then test the boundaries pairwise and return at the first contact.
// Partial rings are first expanded into a Ring, so that their two arcs and two radial edges can go
// to the simpler segment and arc tests. Distances are compared using tol as a length, and angles
// using tol divided by a radius.
struct Ring {
    // r is the middle radius and ro and ri lie half the width outside and inside it; s and e are
    // the start and end angles in radians.
    double cx, cy, r, ro, ri, s, e;
    // Corner points: the first letter tells the outer from the inner radius, the second the start
    // from the end angle. They are derived once in makeRing and must be rebuilt if any input
    // changes.
    double osx, osy, oex, oey, isx, isy, iex, iey;
};

// The width w is split evenly about r, so r = 10 and w = 4 give ro = 12 and ri = 8.
Ring makeRing(double cx, double cy, double r, double w, double s, double e)
{
    Ring g;
    g.cx = cx;
    g.cy = cy;
    g.r = r;
    g.ro = r + w / 2.0;
    g.ri = r - w / 2.0;
    g.s = s;
    g.e = e;
    g.osx = cx + g.ro * std::cos(s);
    g.osy = cy + g.ro * std::sin(s);
    g.oex = cx + g.ro * std::cos(e);
    g.oey = cy + g.ro * std::sin(e);
    g.isx = cx + g.ri * std::cos(s);
    g.isy = cy + g.ri * std::sin(s);
    g.iex = cx + g.ri * std::cos(e);
    g.iey = cy + g.ri * std::sin(e);
    return g;
}

int pointInRing(double px, double py, const Ring& g, double tol)
{
    // Ring does not store the width, so ro - ri recovers it for the call.
    return ge_test_point_in_partial_ring(px, py, g.cx, g.cy, g.r, g.ro - g.ri, g.s, g.e, tol);
}

bool pointInDisc(double px, double py, double cx, double cy, double r, double tol)
{
    // Equivalent to distance < r + tol. With r = 5 and tol = 0.001 a point at distance 5.0005 is
    // in; with tol = 0 a point exactly on the rim is out.
    return r - dist2d(px, py, cx, cy) > -tol;
}

} // namespace

// ====================================================================
// Point tests
// ====================================================================

int ge_test_point_in_rect(double minx, double miny, double maxx, double maxy, double px, double py,
                          double tol)
{
    if (px < minx - tol || px > maxx + tol || py < miny - tol || py > maxy + tol)
        return 0;
    return 1;
}

// Intersects the half planes of the edges, so the polygon must be convex and its vertices must run
// in the direction that gives interior points a non-negative determinant. With n = 0 no edge
// rejects the point and the result is 1.
int ge_test_point_in_tu_polygon(double px, double py, int n, const double* xs, const double* ys,
                                double tol)
{
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1 == n) ? 0 : i + 1;
        const double edge = dist2d(xs[i], ys[i], xs[j], ys[j]);
        // The determinant scales with the length of the edge as well as the distance from it, so
        // tol is multiplied by that length to act as a distance.
        if (ge_get_det_tri(xs[i], ys[i], xs[j], ys[j], px, py) < -tol * edge)
            return 0;
    }
    return 1;
}

int ge_test_point_in_circle(double px, double py, double cx, double cy, double r, double tol)
{
    return pointInDisc(px, py, cx, cy, r, tol) ? 1 : 0;
}

// Tests the curve itself, not the sector: the distance must match r within tol before the angle is
// looked at. r must not be zero because it divides tol.
int ge_test_point_in_arc(double px, double py, double cx, double cy, double r, double s, double e,
                         double tol)
{
    if (std::fabs(r - dist2d(px, py, cx, cy)) > tol)
        return 0;
    // An arc length of tol spans tol / r radians, so tol = 0.01 on r = 2 allows 0.005 beyond
    // either end.
    return ge_test_angle_in_arc(ge_get_angle(cx, cy, px, py), s, e, tol / r);
}

int ge_test_point_in_partial_ring(double px, double py, double cx, double cy, double r, double w,
                                  double s, double e, double tol)
{
    // The angular slack is taken at the middle radius. For r = 10, w = 4 and tol = 0.01 it is
    // 0.001 radians, which is 0.012 at the outer arc and 0.008 at the inner one.
    if (!ge_test_angle_in_arc(ge_get_angle(cx, cy, px, py), s, e, tol / r))
        return 0;
    const double d = dist2d(px, py, cx, cy);
    const double ro = r + w / 2.0, ri = r - w / 2.0;
    return (ri - tol < d && d < ro + tol) ? 1 : 0;
}

int ge_test_point_in_line_section(double px, double py, double x1, double y1, double x2, double y2,
                                  double tol)
{
    double u = px, v = py;
    // Moves the point into a frame with its origin at the first end and its first axis along the
    // segment, so u runs along the segment and v across it. The accepted area is then a plain
    // rectangle grown by tol on all sides.
    toFrame(u, v, x1, y1, ge_get_angle(x1, y1, x2, y2));
    const double len = dist2d(x1, y1, x2, y2);
    return (u >= -tol && u <= len + tol && v >= -tol && v <= tol) ? 1 : 0;
}

// Returns 1 when a ray from P towards +x crosses the edge from point 1 to point 2 an odd number of
// times, which lets a caller add up edges for a parity test. g bends the edge into an arc: its
// size is half the angle the arc sweeps, and its sign chooses the side.
int ge_in_left(double px, double py, double x1, double y1, double x2, double y2, double g)
{
    // Nearly straight edges are handled as segments, since the radius below is divided by sin(g)
    // and grows without bound as g nears zero.
    if (std::fabs(g) < 0.001) {
        if (y1 == y2)
            return 0;
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // The lower end is excluded and the upper one included, so a vertex shared by two rising
        // edges counts once. For edges from y = 0 to 2 and from 2 to 4, a ray at y = 2 meets only
        // the first.
        if (y1 < py && py <= y2 && px <= x1 + (py - y1) * (x2 - x1) / (y2 - y1))
            return 1;
        return 0;
    }

    // Coincident ends give no chord, hence no radius or direction for the arc.
    if (x1 == x2 && y1 == y2)
        return 0;
    const double c = dist2d(x1, y1, x2, y2) / 2.0;
    // r carries the sign of g here, which puts the centre on the correct side of the chord; only
    // afterwards is it made positive. For ends (0,0) and (2,0) with g = pi/2, c = 1, r = 1 and the
    // centre is (1,0).
    double r = c / std::sin(g);
    const double phi = std::atan2(y2 - y1, x2 - x1);
    const double cx = x1 + r * std::sin(phi + g);
    const double cy = y1 - r * std::cos(phi + g);
    r = std::fabs(r);

    // An end straight above or below the centre is the top or bottom of the circle. Its own y then
    // serves as the limit, because cy + r or cy - r may differ from it by rounding and break the
    // agreement with the neighbouring edge.
    if (x1 == cx) {
        if ((y1 > y2 && py > y1) || (y1 <= y2 && py <= y1))
            return 0;
    }
    if (x2 == cx) {
        if ((y2 > y1 && py > y2) || (y2 <= y1 && py <= y2))
            return 0;
    }
    // Same half-open rule for the whole circle: the top height counts and the bottom height does
    // not.
    if (py > cy + r || py <= cy - r)
        return 0;
    const bool outside = dist2d(px, py, cx, cy) > r;
    // A point outside the circle and right of its centre has the whole circle behind the ray.
    if (px > cx && outside)
        return 0;

    // A positive g runs clockwise from point 1 to point 2, so the ends are swapped. From here on
    // the arc goes counterclockwise from (xs, ys) to (xe, ye), and the cases below depend on that.
    double xs = x1, ys = y1, xe = x2, ye = y2;
    if (g > 0.0) {
        std::swap(xs, xe);
        std::swap(ys, ye);
    }
    // The ray from P towards +x meets the circle at a right crossing and, when
    // P lies outside (and so left of the circle), at a left crossing as well.
    // Each counts when it lies on the arc; ends follow the rule of the straight
    // edges (an end below which the arc continues counts, the other does not).
    bool rightOn, leftOn;
    if (xs >= cx) {
        if (xe >= cx && ye > ys) { // within the right half, upwards
            rightOn = ys < py && py <= ye;
            leftOn = false;
        } else if (xe >= cx) { // over the whole left half, back into the right
            // The gap in the arc lies on the right between ye and ys. For centre (0,0), start
            // (3,4) and end (3,-4), a ray at y = 0 misses on the right and hits on the left.
            rightOn = py > ys || py <= ye;
            leftOn = true;
        } else { // over the top into the left half
            // With centre (0,0), start (5,0) and end (-3,4), a ray from far left at y = 2 meets
            // only the right part and counts; at y = 4.5 it meets both parts and cancels out.
            rightOn = py > ys;
            leftOn = py > ye;
        }
    } else {
        if (xe < cx && ys > ye) { // within the left half, downwards
            rightOn = false;
            leftOn = ye < py && py <= ys;
        } else if (xe < cx) { // over the whole right half, back into the left
            rightOn = true;
            // Here ys <= ye and the gap is on the left, so the left crossing counts only at or
            // below the start or above the end.
            leftOn = py <= ys || py > ye;
        } else { // under the bottom into the right half
            rightOn = py <= ye;
            leftOn = py <= ys;
        }
    }
    // From outside both crossings lie ahead, and two hits cancel. From inside, or exactly on the
    // circle, only the right crossing lies ahead.
    const bool hit = outside ? (rightOn != leftOn) : rightOn;
    return hit ? 1 : 0;
}

// ====================================================================
// Curve crossing tests
// ====================================================================

int ge_test_cross_circle_line_section(double cx, double cy, double r, double x1, double y1,
                                      double x2, double y2, double tol)
{
    // A disc is convex, so a segment whose ends are both at least tol inside it never reaches the
    // circle line. With r = 5, ends at distances 3 and 4 give 0 here, while the region variant
    // gives 1.
    if (dist2d(cx, cy, x1, y1) <= r - tol && dist2d(cx, cy, x2, y2) <= r - tol)
        return 0;
    return ge_get_min_dist_point_to_line_section(cx, cy, x1, y1, x2, y2) < r + tol ? 1 : 0;
}

int ge_test_cross_line_section_arc(double x1, double y1, double x2, double y2, double cx, double cy,
                                   double r, double s, double e, double tol)
{
    // Rejects segments that stay clear of the full circle before any intersection points are
    // computed.
    if (!ge_test_cross_circle_line_section(cx, cy, r, x1, y1, x2, y2, tol))
        return 0;
    double px[2], py[2];
    const int n = ge_ge_inter_point_circle_line_section(cx, cy, r, x1, y1, x2, y2, &px[0], &py[0],
                                                        &px[1], &py[1], tol);
    for (int i = 0; i < n; ++i) {
        // The points lie on the full circle, so each must still fall within the arc's angles,
        // widened by tol / r.
        if (ge_test_angle_in_arc(ge_get_angle(cx, cy, px[i], py[i]), s, e, tol / r))
            return 1;
    }
    return 0;
}

// ====================================================================
// Region crossing tests
// ====================================================================

int ge_test_cross_region_circle_circle(double c1x, double c1y, double r1, double c2x, double c2y,
                                       double r2, double tol)
{
    // Discs are filled, so one lying inside the other also counts. For radii 3 and 2 with tol =
    // 0.01, centres 5 apart still touch.
    return dist2d(c1x, c1y, c2x, c2y) < r1 + r2 + tol ? 1 : 0;
}

int ge_test_cross_region_circle_line_section(double cx, double cy, double r, double x1, double y1,
                                             double x2, double y2, double tol)
{
    return ge_get_min_dist_point_to_line_section(cx, cy, x1, y1, x2, y2) - r < tol ? 1 : 0;
}

int ge_test_cross_region_line_section_line_section(double x1, double y1, double x2, double y2,
                                                   double x3, double y3, double x4, double y4,
                                                   double tol)
{
    double x, y;
    const int n =
        ge_get_inter_point_line_section_line_section(x1, y1, x2, y2, x3, y3, x4, y4, &x, &y, tol);
    // Only the number of points matters; the coordinates are discarded, and any result other than
    // 1 or 2 means no crossing.
    return (n == 1 || n == 2) ? 1 : 0;
}

int ge_test_cross_region_line_section_arc(double x1, double y1, double x2, double y2, double cx,
                                          double cy, double r, double s, double e, double tol)
{
    double ax, ay, bx, by;
    const int n = ge_get_inter_point_line_section_arc(x1, y1, x2, y2, cx, cy, r, s, e, &ax, &ay,
                                                      &bx, &by, tol);
    return (n == 1 || n == 2) ? 1 : 0;
}

int ge_test_cross_region_arc_arc(double c1x, double c1y, double r1, double s1, double e1,
                                 double c2x, double c2y, double r2, double s2, double e2,
                                 double tol)
{
    double ax, ay, bx, by;
    const int n = ge_get_inter_point_arc_arc(c1x, c1y, r1, s1, e1, c2x, c2y, r2, s2, e2, &ax, &ay,
                                             &bx, &by, tol);
    // The arc intersection can also report -1, which counts as contact here just as one or two
    // points do.
    return (n == -1 || n == 1 || n == 2) ? 1 : 0;
}

// Tests a filled disc against an arc curve. Checking both arc ends first settles every arc lying
// wholly in the disc, so what remains needs a true intersection of the two circles.
int ge_test_cross_region_circle_arc(double c1x, double c1y, double r1, double cx, double cy,
                                    double r, double s, double e, double tol)
{
    const double sx = cx + r * std::cos(s), sy = cy + r * std::sin(s);
    if (pointInDisc(sx, sy, c1x, c1y, r1, tol))
        return 1;
    const double ex = cx + r * std::cos(e), ey = cy + r * std::sin(e);
    if (pointInDisc(ex, ey, c1x, c1y, r1, tol))
        return 1;
    const double d = dist2d(c1x, c1y, cx, cy);
    const double dr = std::fabs(r1 - r);
    // Positive when one circle lies inside the other without contact (dr - d) or when they are
    // apart (d - r1 - r). Overlap shallower than tol is rejected too: with tol = 0.01, a gap of
    // -0.005 returns 0.
    const double gap = dr > d ? dr - d : d - r1 - r;
    if (gap > -tol)
        return 0;
    // Nearly concentric circles are settled before the division by d below, which would magnify
    // rounding errors.
    if (tol > d)
        return tol > std::fabs(r - r1) ? 1 : 0;
    if (d == 0.0) // concentric (reachable only with tol <= 0): the same circle or none
        return r == r1 ? 1 : 0;
    // u is the distance from the disc centre to the common chord along the line of centres, and h
    // is half that chord. For r1 = r = 5 and d = 6, u = 3 and h = 4. The clamp keeps rounding near
    // tangency from giving the root a negative argument.
    const double u = (d * d + r1 * r1 - r * r) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - u * u));
    const double theta = ge_get_angle(c1x, c1y, cx, cy);
    const double hs[2] = {h, -h};
    for (double hv : hs) {
        double x = u, y = hv;
        fromFrame(x, y, c1x, c1y, theta);
        // The point has been turned back into world coordinates, and its angle is taken about the
        // arc's centre, since s and e are measured there.
        if (ge_test_angle_in_arc(ge_get_angle(cx, cy, x, y), s, e, tol / r))
            return 1;
    }
    return 0;
}

int ge_test_cross_region_line_section_tu_polygon(int n, const double* xs, const double* ys,
                                                 double x1, double y1, double x2, double y2,
                                                 double tol)
{
    // An end inside the polygon covers a segment that never reaches an edge; the edge loop then
    // finds segments that pass right through with both ends outside.
    if (ge_test_point_in_tu_polygon(x1, y1, n, xs, ys, tol))
        return 1;
    if (ge_test_point_in_tu_polygon(x2, y2, n, xs, ys, tol))
        return 1;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1 == n) ? 0 : i + 1;
        if (ge_test_cross_region_line_section_line_section(xs[i], ys[i], xs[j], ys[j], x1, y1, x2,
                                                           y2, tol))
            return 1;
    }
    return 0;
}

int ge_test_cross_region_circle_tu_polygon(double cx, double cy, double r, int n, const double* xs,
                                           const double* ys, double tol)
{
    // Finds a disc lying wholly inside the polygon, which touches neither a vertex nor an edge.
    if (ge_test_point_in_tu_polygon(cx, cy, n, xs, ys, tol))
        return 1;
    for (int i = 0; i < n; ++i) {
        // Finds a polygon lying wholly inside the disc without going through the edge distances.
        if (pointInDisc(xs[i], ys[i], cx, cy, r, tol))
            return 1;
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1 == n) ? 0 : i + 1;
        if (ge_test_cross_region_circle_line_section(cx, cy, r, xs[i], ys[i], xs[j], ys[j], tol))
            return 1;
    }
    return 0;
}

int ge_test_cross_region_tu_polygon_tu_polygon(int na, const double* xsa, const double* ysa, int nb,
                                               const double* xsb, const double* ysb, double tol)
{
    // The first vertex of each polygon seeds its bounding box, so empty or null input must return
    // before it is read.
    if (na <= 0 || nb <= 0 || !xsa || !ysa || !xsb || !ysb)
        return 0;
    double ax0 = xsa[0], ay0 = ysa[0], ax1 = xsa[0], ay1 = ysa[0];
    for (int i = 1; i < na; ++i)
        ge_update_outlook_rect(&ax0, &ay0, &ax1, &ay1, xsa[i], ysa[i]);
    double bx0 = xsb[0], by0 = ysb[0], bx1 = xsb[0], by1 = ysb[0];
    for (int i = 1; i < nb; ++i)
        ge_update_outlook_rect(&bx0, &by0, &bx1, &by1, xsb[i], ysb[i]);
    // Boxes more than tol apart rule out contact cheaply, before the edge loop with its na * nb
    // pairs.
    if (!ge_test_cross_region_rect(ax0, ay0, ax1, ay1, bx0, by0, bx1, by1, tol))
        return 0;
    for (int i = 0; i < na; ++i) {
        // Containment uses a fixed 1e-5 whatever tol is; tol governs the box and edge tests.
        if (ge_test_point_in_tu_polygon(xsa[i], ysa[i], nb, xsb, ysb, 1e-5))
            return 1;
    }
    for (int i = 0; i < nb; ++i) {
        if (ge_test_point_in_tu_polygon(xsb[i], ysb[i], na, xsa, ysa, 1e-5))
            return 1;
    }
    // Still needed after both vertex loops: two long bars laid crosswise overlap with no vertex of
    // either inside the other.
    for (int i = 0; i < na; ++i) {
        const int ni = (i + 1 == na) ? 0 : i + 1;
        for (int j = 0; j < nb; ++j) {
            const int nj = (j + 1 == nb) ? 0 : j + 1;
            if (ge_test_cross_region_line_section_line_section(
                    xsa[i], ysa[i], xsa[ni], ysa[ni], xsb[j], ysb[j], xsb[nj], ysb[nj], tol))
                return 1;
        }
    }
    return 0;
}

// The arc is a curve, not a filled sector, so a polygon in the hollow of the arc that touches
// nothing gives 0.
int ge_test_cross_region_arc_tu_polygon(int n, const double* xs, const double* ys, double cx,
                                        double cy, double r, double s, double e, double tol)
{
    if (ge_test_point_in_tu_polygon(cx + r * std::cos(s), cy + r * std::sin(s), n, xs, ys, tol))
        return 1;
    if (ge_test_point_in_tu_polygon(cx + r * std::cos(e), cy + r * std::sin(e), n, xs, ys, tol))
        return 1;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1 == n) ? 0 : i + 1;
        if (ge_test_cross_line_section_arc(xs[i], ys[i], xs[j], ys[j], cx, cy, r, s, e, tol))
            return 1;
    }
    return 0;
}

int ge_test_cross_region_circle_partial_ring(double c1x, double c1y, double r1, double cx,
                                             double cy, double r, double w, double s, double e,
                                             double tol)
{
    const Ring g = makeRing(cx, cy, r, w, s, e);
    // Catches a disc lying within the ring that reaches none of its boundaries.
    if (pointInRing(c1x, c1y, g, tol))
        return 1;
    const double corners[4][2] = {{g.osx, g.osy}, {g.oex, g.oey}, {g.isx, g.isy}, {g.iex, g.iey}};
    for (const auto& p : corners) {
        if (pointInDisc(p[0], p[1], c1x, c1y, r1, tol))
            return 1;
    }
    if (ge_test_cross_region_circle_arc(c1x, c1y, r1, cx, cy, g.ro, s, e, tol))
        return 1;
    if (ge_test_cross_region_circle_arc(c1x, c1y, r1, cx, cy, g.ri, s, e, tol))
        return 1;
    // This curve test ignores an edge lying wholly inside the disc, so it relies on the corner
    // loop above having already returned 1 for that case.
    if (ge_test_cross_circle_line_section(c1x, c1y, r1, g.isx, g.isy, g.osx, g.osy, tol))
        return 1;
    if (ge_test_cross_circle_line_section(c1x, c1y, r1, g.iex, g.iey, g.oex, g.oey, tol))
        return 1;
    return 0;
}

int ge_test_cross_region_line_section_partial_ring(double x1, double y1, double x2, double y2,
                                                   double cx, double cy, double r, double w,
                                                   double s, double e, double tol)
{
    const Ring g = makeRing(cx, cy, r, w, s, e);
    const double ends[2][2] = {{x1, y1}, {x2, y2}};
    for (const auto& p : ends) {
        const double d = dist2d(cx, cy, p[0], p[1]);
        // The same conditions as pointInRing, reusing d and the ring's radii; they catch a segment
        // lying entirely inside the ring.
        if (g.ri - tol < d && d < g.ro + tol &&
            ge_test_angle_in_arc(ge_get_angle(cx, cy, p[0], p[1]), s, e, tol / r))
            return 1;
    }
    // With both ends outside, a segment can only enter the ring through one of its four
    // boundaries: outer arc, inner arc, start edge or end edge.
    if (ge_test_cross_line_section_arc(x1, y1, x2, y2, cx, cy, g.ro, s, e, tol))
        return 1;
    if (ge_test_cross_line_section_arc(x1, y1, x2, y2, cx, cy, g.ri, s, e, tol))
        return 1;
    if (ge_test_cross_region_line_section_line_section(x1, y1, x2, y2, g.isx, g.isy, g.osx, g.osy,
                                                       tol))
        return 1;
    if (ge_test_cross_region_line_section_line_section(x1, y1, x2, y2, g.iex, g.iey, g.oex, g.oey,
                                                       tol))
        return 1;
    return 0;
}

int ge_test_cross_region_arc_partial_ring(double c1x, double c1y, double r1, double s1, double e1,
                                          double cx, double cy, double r, double w, double s,
                                          double e, double tol)
{
    const Ring g = makeRing(cx, cy, r, w, s, e);
    // An arc lying inside the ring has its ends there, so the remaining tests need only look for
    // boundary crossings.
    if (pointInRing(c1x + r1 * std::cos(s1), c1y + r1 * std::sin(s1), g, tol))
        return 1;
    if (pointInRing(c1x + r1 * std::cos(e1), c1y + r1 * std::sin(e1), g, tol))
        return 1;
    if (ge_test_cross_line_section_arc(g.osx, g.osy, g.isx, g.isy, c1x, c1y, r1, s1, e1, tol))
        return 1;
    if (ge_test_cross_line_section_arc(g.oex, g.oey, g.iex, g.iey, c1x, c1y, r1, s1, e1, tol))
        return 1;
    double ax, ay, bx, by;
    // Any nonzero result counts, so -1 is taken as contact along with real points.
    if (ge_get_inter_point_arc_arc(c1x, c1y, r1, s1, e1, cx, cy, g.ro, s, e, &ax, &ay, &bx, &by,
                                   tol) != 0)
        return 1;
    if (ge_get_inter_point_arc_arc(c1x, c1y, r1, s1, e1, cx, cy, g.ri, s, e, &ax, &ay, &bx, &by,
                                   tol) != 0)
        return 1;
    return 0;
}

int ge_test_cross_region_tu_polygon_partial_ring(int n, const double* xs, const double* ys,
                                                 double cx, double cy, double r, double w, double s,
                                                 double e, double tol)
{
    const Ring g = makeRing(cx, cy, r, w, s, e);
    const double corners[4][2] = {{g.osx, g.osy}, {g.oex, g.oey}, {g.isx, g.isy}, {g.iex, g.iey}};
    // Corners in the polygon reveal a ring lying inside it, and the vertex loop below reveals a
    // polygon lying inside the ring.
    for (const auto& p : corners) {
        if (ge_test_point_in_tu_polygon(p[0], p[1], n, xs, ys, tol))
            return 1;
    }
    for (int i = 0; i < n; ++i) {
        if (pointInRing(xs[i], ys[i], g, tol))
            return 1;
    }
    if (ge_test_cross_region_arc_tu_polygon(n, xs, ys, cx, cy, g.ro, s, e, tol))
        return 1;
    if (ge_test_cross_region_arc_tu_polygon(n, xs, ys, cx, cy, g.ri, s, e, tol))
        return 1;
    // The radial edges go through the full segment test, which repeats the corner containment but
    // also finds edges crossing the polygon with both ends outside.
    if (ge_test_cross_region_line_section_tu_polygon(n, xs, ys, g.osx, g.osy, g.isx, g.isy, tol))
        return 1;
    if (ge_test_cross_region_line_section_tu_polygon(n, xs, ys, g.oex, g.oey, g.iex, g.iey, tol))
        return 1;
    return 0;
}

int ge_test_cross_region_partial_ring_partial_ring(double c1x, double c1y, double r1, double w1,
                                                   double s1, double e1, double c2x, double c2y,
                                                   double r2, double w2, double s2, double e2,
                                                   double tol)
{
    const Ring a = makeRing(c1x, c1y, r1, w1, s1, e1);
    const Ring b = makeRing(c2x, c2y, r2, w2, s2, e2);
    const double ca[4][2] = {{a.osx, a.osy}, {a.oex, a.oey}, {a.isx, a.isy}, {a.iex, a.iey}};
    const double cb[4][2] = {{b.osx, b.osy}, {b.oex, b.oey}, {b.isx, b.isy}, {b.iex, b.iey}};
    // Both directions are needed, because a small ring inside a large one has its corners in the
    // large one but not the reverse.
    for (const auto& p : ca) {
        if (pointInRing(p[0], p[1], b, tol))
            return 1;
    }
    for (const auto& p : cb) {
        if (pointInRing(p[0], p[1], a, tol))
            return 1;
    }
    // Radial edges: start edge Os-Is and end edge Oe-Ie of each ring.
    const double ea[2][4] = {{a.osx, a.osy, a.isx, a.isy}, {a.oex, a.oey, a.iex, a.iey}};
    const double eb[2][4] = {{b.osx, b.osy, b.isx, b.isy}, {b.oex, b.oey, b.iex, b.iey}};
    for (const auto& p : ea) {
        for (const auto& q : eb) {
            if (ge_test_cross_region_line_section_line_section(p[0], p[1], p[2], p[3], q[0], q[1],
                                                               q[2], q[3], tol))
                return 1;
        }
    }
    // Arcs: (outer 1, outer 2), (inner 1, outer 2), (outer 1, inner 2), (inner 1, inner 2).
    const double ra[2] = {a.ro, a.ri};
    const double rb[2] = {b.ro, b.ri};
    double ax, ay, bx, by;
    for (double rr2 : rb) {
        for (double rr1 : ra) {
            // Both arcs keep their own ring's angles; only the radius changes between outer and
            // inner.
            if (ge_get_inter_point_arc_arc(c1x, c1y, rr1, s1, e1, c2x, c2y, rr2, s2, e2, &ax, &ay,
                                           &bx, &by, tol) != 0)
                return 1;
        }
    }
    // A radial edge of one ring crossing an arc of the other: two sectors laid
    // across each other like a plus sign meet with no corner inside the other
    // and no crossing of arcs or of radial edges.
    for (const auto& p : ea) {
        for (double rr2 : rb) {
            if (ge_test_cross_line_section_arc(p[0], p[1], p[2], p[3], c2x, c2y, rr2, s2, e2, tol))
                return 1;
        }
    }
    // The mirror of the loop above: the crossing test takes a segment and an arc, so each ring has
    // to supply the edges once and the arcs once.
    for (const auto& q : eb) {
        for (double rr1 : ra) {
            if (ge_test_cross_line_section_arc(q[0], q[1], q[2], q[3], c1x, c1y, rr1, s1, e1, tol))
                return 1;
        }
    }
    return 0;
}
