// Planar (and a few spatial) geometry on bare coordinates.
//
// Conventions shared by every function here:
//  - points are passed as separate doubles; results go through pointer or
//    reference parameters; yes/no answers are the ints 1 and 0;
//  - angles are radians, counter-clockwise from +x;
//  - an arc (cx, cy, r, s, e) is the part of its circle swept
//    counter-clockwise from s to e; e < s means the arc passes angle 0.
//    An end angle of s + sweep (up to s + 2*pi) is accepted as well;
//  - a line section is the segment P1-P2, a ray starts at P1 and runs
//    through P2;
//  - a tu polygon is a convex polygon listed counter-clockwise;
//  - a partial ring is an annular sector: centre, middle radius r, width w,
//    start and end angle;
//  - tol is a length tolerance; along an arc of radius r it becomes tol / r.
#ifndef VENNICK_GE_PLANAR_H
#define VENNICK_GE_PLANAR_H

#include "VennickExport.h"

// ---------------------------------------------------------------- angles
VENNICK_API double ge_polar(double x, double y, const int& mode);
VENNICK_API double ge_get_line_angle(double x1, double y1, double x2, double y2);
VENNICK_API double ge_get_two_line_angle(double x1, double y1, double xv, double yv, double x2,
                                         double y2);
VENNICK_API double ge_get_angle(double x0, double y0, double x, double y);
// Both reduce an angle to [0, 2*pi); a non-finite angle gives NaN.
VENNICK_API double ge_set_2PI(double a);
// Reducing the end of an arc on its own can lose its sweep: with s = 0 and e = 2*pi the end
// becomes 0, and a full circle can no longer be told from an empty arc. An angle of -pi/2 becomes
// 3*pi/2.
VENNICK_API double ge_set2PI(double a);
// An arc with e < s passes angle 0: s = 3*pi/2 and e = pi/2 contains 0 but not pi. No radius is
// passed, so a length tolerance cannot be turned into tol / r in here; the caller has to do that
// division.
VENNICK_API int ge_test_angle_in_arc(double a, double s, double e, double tol);
// The point is replaced through the references, so a caller that still needs the old position has
// to copy it first.
VENNICK_API void ge_offset_xy(double& x, double& y, double dx, double dy);
// No centre is passed, so turning about a point other than the origin takes a shift before and the
// opposite shift after.
VENNICK_API void ge_rotate_xy(double& x, double& y, double a);
VENNICK_API void ge_move_point0(double* x, double* y, double x0, double y0);
VENNICK_API void ge_rotate_point0(double* x, double* y, double a);

// --------------------------------------------------------------- measures
VENNICK_API double ge_area_tri(double x1, double y1, double x2, double y2, double x3, double y3);
// A determinant changes sign when two of its rows are swapped, so the order of the three points
// matters to a caller that uses the sign.
VENNICK_API double ge_get_det_tri(double x1, double y1, double x2, double y2, double x3, double y3);
// The nine values may be given row by row or column by column, because a matrix and its transpose
// have the same determinant. Swapping two rows flips the sign.
VENNICK_API double ge_det3(double a, double b, double c, double d, double e, double f, double g,
                           double h, double i);
// No radius is passed; it is implied by the distance from the centre to the points, so P1 and P2
// have to lie on one circle about (cx, cy).
VENNICK_API double ge_get_len_arc(double cx, double cy, double x1, double y1, double x2, double y2);
VENNICK_API double ge_get_min_dist_point_to_line(double px, double py, double x1, double y1,
                                                 double x2, double y2);
// Beyond an end of the segment the nearest point is that end. For P (4,4) and the segment
// (0,0)-(1,0) the distance is 5, to (1,0), while the unbounded line is only 4 away.
VENNICK_API double ge_get_min_dist_point_to_line_section(double px, double py, double x1, double y1,
                                                         double x2, double y2);
// The four bounds are updated in place and must be set before the first point, for instance to
// that point itself. Starting from zeros would keep the origin inside the rectangle.
VENNICK_API void ge_update_outlook_rect(double* minx, double* miny, double* maxx, double* maxy,
                                        double x, double y);

// ------------------------------------------------- projections in space
// Plane a*x + b*y + c*z + d = 0.
VENNICK_API bool ge_point_project_on_plane(double a, double b, double c, double d, double vx,
                                           double vy, double vz, double px, double py, double pz,
                                           double& ox, double& oy, double& oz, double tol);
// No direction is passed because the point moves along the plane's normal (a, b, c), which must
// not be zero. With d on the left side of the equation, the plane z = 2 is (0, 0, 1, -2), and (3,
// 4, 7) lands on (3, 4, 2).
VENNICK_API bool ge_point_ortho_project_on_plane(double a, double b, double c, double d, double px,
                                                 double py, double pz, double& ox, double& oy,
                                                 double& oz);
// The plane follows the two points here, whereas both projections above take it first.
VENNICK_API bool ge_line_intersect_point_with_plane(double x1, double y1, double z1, double x2,
                                                    double y2, double z2, double a, double b,
                                                    double c, double d, double& ox, double& oy,
                                                    double& oz, double tol);

// ------------------------------------------------- ranges and rectangles
VENNICK_API bool ge_get_inter_lapped_range(double a1, double a2, double b1, double b2, double& lo,
                                           double& hi, double minOverlap, double tol);
// The values are two (low, high) pairs, not both lows followed by both highs.
VENNICK_API int ge_test_cross_double_domain(double lo1, double hi1, double lo2, double hi2,
                                            double tol);
// Rectangles parallel to the axes meet only where their x ranges and their y ranges both meet: x
// 0..2, y 0..2 and x 1..3, y 5..6 share x values but stay apart in y. Each rectangle is given as
// both minima, then both maxima.
VENNICK_API int ge_test_cross_region_rect(double minx1, double miny1, double maxx1, double maxy1,
                                          double minx2, double miny2, double maxx2, double maxy2,
                                          double tol);

// -------------------------------------------- lines, segments and rays
// Line function p*y - q*x = r, the dominant direction's coefficient 1.
VENNICK_API void ge_get_line_function(double x1, double y1, double x2, double y2, double* p,
                                      double* q, double* r);
VENNICK_API void ge_line_func(double x1, double y1, double x2, double y2, double* p, double* q,
                              double* r);
// Takes lines already in the form p*y - q*x = r. The line through (0,1) and (2,2) is (1, 0.5, 1)
// and the vertical x = 1 is (0, 1, -1); they meet at (1, 1.5). Parallel lines have p1*q2 equal to
// p2*q1 and no single common point.
VENNICK_API int ge_get_inter_point_line_byfunc(double p1, double q1, double r1, double p2,
                                               double q2, double r2, double* x, double* y,
                                               double tol);
// The lines are unbounded, so the point may lie outside both pairs: (0,0)-(1,0) and (3,1)-(3,2)
// meet at (3,0). Use the line section form when the point has to lie on the segments.
VENNICK_API int ge_get_inter_point_line_line(double x1, double y1, double x2, double y2, double x3,
                                             double y3, double x4, double y4, double* x, double* y,
                                             double tol);
// 0 none, 1 one point, 2 collinear overlap (nothing written).
VENNICK_API int ge_get_inter_point_line_section_line_section(double x1, double y1, double x2,
                                                             double y2, double x3, double y3,
                                                             double x4, double y4, double* x,
                                                             double* y, double tol);
VENNICK_API int ge_test_inter_point_line_section_line_section(double x1, double y1, double x2,
                                                              double y2, double x3, double y3,
                                                              double x4, double y4, double* x,
                                                              double* y, double tol);
VENNICK_API int ge_test_point_on_line(double px, double py, double x1, double y1, double x2,
                                      double y2, double tol);
// Narrower than the line test above: (5,0) is on the line through (0,0) and (1,0) but not on the
// section between them.
VENNICK_API int ge_test_point_on_line_section(double px, double py, double x1, double y1, double x2,
                                              double y2, double tol);
// The void result cannot report a failure, so the caller has to make sure that P1 and P2 differ. P
// comes first here, while GetPerpendicularPointToLine in ge_construct.h takes it after the line.
VENNICK_API void ge_get_perpendicular_point_to_line(double px, double py, double x1, double y1,
                                                    double x2, double y2, double* fx, double* fy);
// The answer matters because the foot can fall outside the segment: from (4,4) onto (0,0)-(1,0) it
// would be (4,0).
VENNICK_API int ge_get_perpendicular_point_to_line_section(double px, double py, double x1,
                                                           double y1, double x2, double y2,
                                                           double* fx, double* fy, double tol);
// The foot lies on the line through the centre and P, so a P at the centre has no unique foot.
VENNICK_API int ge_get_perpendicular_point_to_arc(double px, double py, double cx, double cy,
                                                  double r, double s, double e, double* fx,
                                                  double* fy, double tol);

// ---------------------------------------------------- circles and arcs
VENNICK_API int ge_circle_func(double x1, double y1, double x2, double y2, double x3, double y3,
                               double* cx, double* cy);
// Arc from P1 to P2 through P3 as a counter-clockwise span (s, e), e > s.
VENNICK_API int ge_arc_func(double x1, double y1, double x2, double y2, double x3, double y3,
                            double* cx, double* cy, double* r, double* s, double* e);
// The circle comes before the segment. A segment can end inside the circle and then has fewer
// points than its line: (0,0)-(5,0) meets the circle of radius 2 about the origin at (2,0) but not
// at (-2,0).
VENNICK_API int ge_ge_inter_point_circle_line_section(double cx, double cy, double r, double x1,
                                                      double y1, double x2, double y2, double* ax,
                                                      double* ay, double* bx, double* by,
                                                      double tol);
// The segment comes before the arc, the reverse of the circle form above. As the parameters are
// all plain doubles or pointers to them, swapped values compile without a warning.
VENNICK_API int ge_get_inter_point_line_section_arc(double x1, double y1, double x2, double y2,
                                                    double cx, double cy, double r, double s,
                                                    double e, double* ax, double* ay, double* bx,
                                                    double* by, double tol);
// -1 coincident circles, else the number of points.
VENNICK_API int ge_get_inter_point_circle_circle(double c1x, double c1y, double r1, double c2x,
                                                 double c2y, double r2, double* ax, double* ay,
                                                 double* bx, double* by, double tol);
// The first circle is whole and only the second is limited by s and e, so the arc has to be passed
// second.
VENNICK_API int ge_get_inter_point_circle_arc(double c1x, double c1y, double r1, double c2x,
                                              double c2y, double r2, double s, double e, double* ax,
                                              double* ay, double* bx, double* by, double tol);
// A common point has to lie within both spans. Unit circles about (0,0) and (1,0) meet at (0.5,
// 0.866) and (0.5, -0.866); if both arcs run from 0 to pi, only the first point remains.
VENNICK_API int ge_get_inter_point_arc_arc(double c1x, double c1y, double r1, double s1, double e1,
                                           double c2x, double c2y, double r2, double s2, double e2,
                                           double* ax, double* ay, double* bx, double* by,
                                           double tol);
// The results go into two arrays instead of four pointers. The size 2 in the parameter is not
// enforced by the language, so the caller has to provide two entries in each.
VENNICK_API int ge_get_inter_point_line_circle(double cx, double cy, double r, double x1, double y1,
                                               double x2, double y2, double xs[2], double ys[2],
                                               double tol);
// P2 only gives the direction and does not end the ray: from (-3,0) through (-2,0) it meets the
// unit circle about the origin at (-1,0) and (1,0), both beyond P2. Both arrays therefore need
// room for two entries.
VENNICK_API int ge_get_inter_point_ray_cirlce(double cx, double cy, double r, double x1, double y1,
                                              double x2, double y2, double xs[], double ys[],
                                              double tol);
// The arc with its angles comes before the ray, unlike the segment and arc form, where the arc
// comes last.
VENNICK_API int ge_get_inter_point_ray_arc(double cx, double cy, double r, double s, double e,
                                           double x1, double y1, double x2, double y2, double xs[],
                                           double ys[], double tol);
// The first pair of points is the ray and the second the unbounded line, so the pairs cannot be
// exchanged. A ray from (0,0) through (1,0) misses the line x = -1, although the two full lines
// meet at (-1,0).
VENNICK_API int ge_get_inter_point_ray_line(double x1, double y1, double x2, double y2, double x3,
                                            double y3, double x4, double y4, double* x, double* y,
                                            double tol);
// The point has to lie ahead of the ray's start and between P3 and P4; it may lie beyond P2.
VENNICK_API int ge_get_inter_point_ray_line_section(double x1, double y1, double x2, double y2,
                                                    double x3, double y3, double x4, double y4,
                                                    double* x, double* y, double tol);
// The point has to lie ahead of both starts. The rays from (0,0) through (1,0) and from (2,1)
// through (2,2) do not meet, because their lines cross at (2,0), behind the second start.
VENNICK_API int ge_get_inter_point_ray_ray(double x1, double y1, double x2, double y2, double x3,
                                           double y3, double x4, double y4, double* x, double* y,
                                           double tol);

// ----------------------------------------------------------- in space
// Two-sided line/triangle test (the whole line through origin).
VENNICK_API bool ge_ray_triangle_intersection(const double direction[3], const double origin[3],
                                              const double a[3], const double b[3],
                                              const double c[3], double out[3]);

// ------------------------------------------------- containment tests
VENNICK_API int ge_test_point_in_rect(double minx, double miny, double maxx, double maxy, double px,
                                      double py, double tol);
// xs and ys hold n entries each. In a counter-clockwise list such as (0,0), (1,0), (1,1), (0,1)
// the inside is on the left of each edge; a clockwise list puts it on the right and breaks the
// convention.
VENNICK_API int ge_test_point_in_tu_polygon(double px, double py, int n, const double* xs,
                                            const double* ys, double tol);
VENNICK_API int ge_test_point_in_circle(double px, double py, double cx, double cy, double r,
                                        double tol);
VENNICK_API int ge_test_point_in_arc(double px, double py, double cx, double cy, double r, double s,
                                     double e, double tol);
// r is the middle of the ring, not its inner edge: r = 10 and w = 4 cover the radii 8 to 12.
VENNICK_API int ge_test_point_in_partial_ring(double px, double py, double cx, double cy, double r,
                                              double w, double s, double e, double tol);
VENNICK_API int ge_test_point_in_line_section(double px, double py, double x1, double y1, double x2,
                                              double y2, double tol);
// One edge step of the crossing-number test (ray from P towards +x).
VENNICK_API int ge_in_left(double px, double py, double x1, double y1, double x2, double y2,
                           double bulge);

// ------------------------------------------------ curve crossing tests
VENNICK_API int ge_test_cross_circle_line_section(double cx, double cy, double r, double x1,
                                                  double y1, double x2, double y2, double tol);
// Here the segment comes first and the arc second, while the circle test above starts with the
// circle.
VENNICK_API int ge_test_cross_line_section_arc(double x1, double y1, double x2, double y2,
                                               double cx, double cy, double r, double s, double e,
                                               double tol);

// ----------------------------------------------- region crossing tests
VENNICK_API int ge_test_cross_region_circle_circle(double c1x, double c1y, double r1, double c2x,
                                                   double c2y, double r2, double tol);
// The circle's three values come before the segment's four.
VENNICK_API int ge_test_cross_region_circle_line_section(double cx, double cy, double r, double x1,
                                                         double y1, double x2, double y2,
                                                         double tol);
// Only a yes or no comes back; a caller that needs the common point uses
// ge_get_inter_point_line_section_line_section.
VENNICK_API int ge_test_cross_region_line_section_line_section(double x1, double y1, double x2,
                                                               double y2, double x3, double y3,
                                                               double x4, double y4, double tol);
// The segment comes first here, unlike the circle and segment test above.
VENNICK_API int ge_test_cross_region_line_section_arc(double x1, double y1, double x2, double y2,
                                                      double cx, double cy, double r, double s,
                                                      double e, double tol);
VENNICK_API int ge_test_cross_region_arc_arc(double c1x, double c1y, double r1, double s1,
                                             double e1, double c2x, double c2y, double r2,
                                             double s2, double e2, double tol);
// The whole circle comes first with three values, then the arc with five; the circle must not be
// given angles.
VENNICK_API int ge_test_cross_region_circle_arc(double c1x, double c1y, double r1, double cx,
                                                double cy, double r, double s, double e,
                                                double tol);
// The polygon is passed first, although the name puts the line section first.
VENNICK_API int ge_test_cross_region_line_section_tu_polygon(int n, const double* xs,
                                                             const double* ys, double x1, double y1,
                                                             double x2, double y2, double tol);
// The circle is passed first here, so the polygon's count and arrays stand in the middle of the
// list.
VENNICK_API int ge_test_cross_region_circle_tu_polygon(double cx, double cy, double r, int n,
                                                       const double* xs, const double* ys,
                                                       double tol);
// Each polygon's count stands directly before its own arrays. Both have to be convex, so an
// L-shaped outline must be split into convex pieces and tested piece by piece.
VENNICK_API int ge_test_cross_region_tu_polygon_tu_polygon(int na, const double* xsa,
                                                           const double* ysa, int nb,
                                                           const double* xsb, const double* ysb,
                                                           double tol);
// As with the line section, the polygon is passed first although the name starts with the arc.
VENNICK_API int ge_test_cross_region_arc_tu_polygon(int n, const double* xs, const double* ys,
                                                    double cx, double cy, double r, double s,
                                                    double e, double tol);
// A partial ring takes six values, with the width w between r and the start angle, where an arc
// takes five.
VENNICK_API int ge_test_cross_region_circle_partial_ring(double c1x, double c1y, double r1,
                                                         double cx, double cy, double r, double w,
                                                         double s, double e, double tol);
VENNICK_API int ge_test_cross_region_line_section_partial_ring(double x1, double y1, double x2,
                                                               double y2, double cx, double cy,
                                                               double r, double w, double s,
                                                               double e, double tol);
// The first five values after the centre's pattern are an arc without a width, the next six a ring
// with one; leaving out w would shift the angles into the wrong places.
VENNICK_API int ge_test_cross_region_arc_partial_ring(double c1x, double c1y, double r1, double s1,
                                                      double e1, double cx, double cy, double r,
                                                      double w, double s, double e, double tol);
// The polygon comes before the ring, in the order of the name.
VENNICK_API int ge_test_cross_region_tu_polygon_partial_ring(int n, const double* xs,
                                                             const double* ys, double cx, double cy,
                                                             double r, double w, double s, double e,
                                                             double tol);
// Each ring reaches out to r + w/2 from its centre, so two rings with r = 10 and w = 4 cannot
// touch when their centres are more than 24 apart.
VENNICK_API int ge_test_cross_region_partial_ring_partial_ring(double c1x, double c1y, double r1,
                                                               double w1, double s1, double e1,
                                                               double c2x, double c2y, double r2,
                                                               double w2, double s2, double e2,
                                                               double tol);

#endif
