#pragma once
// Construction points of interactive planar drawing: where segments, lines,
// circles and arcs meet, feet of perpendiculars, tangent points, angle-in-arc
// tests and ortho points. Every function works in the xy-plane.
//
// Arcs are (cx, cy, r, start, end) in radians, counter-clockwise from start
// to end; an end beyond 2*pi continues past the +x axis. Functions with a
// variable number of results write the count n and up to two points into
// xs and ys, and answer 1 when they deliver at least one point.
#include "QnGeCoor.h"
#include "QnGePlane.h"
#include "QnGePoint.h"
#include "VennickExport.h"

VENNICK_API int GetInterPoint_LineSection_LineSection(double x1, double y1, double x2, double y2,
                                                      double x3, double y3, double x4, double y4,
                                                      double& x, double& y);
VENNICK_API int TestPointOnRay(double x0, double y0, double x1, double y1, double px, double py,
                               double tol);
VENNICK_API void GetPerpendicularPointToLine(double x1, double y1, double x2, double y2, double px,
                                             double py, QnGePoint& foot);
VENNICK_API int GetPerpendicularPointToLineSection(double x1, double y1, double x2, double y2,
                                                   double px, double py, QnGePoint& foot);
// The points of the circle on the line through its centre and P, the nearer
// first; none for P at the centre.
VENNICK_API int GetPerpendicularPointToCircle(double cx, double cy, double r, double px, double py,
                                              int& n, double* xs, double* ys);
VENNICK_API int GetPerpendicularPointToArc(double cx, double cy, double r, double start, double end,
                                           double px, double py, int& n, double* xs, double* ys);
VENNICK_API int GetTangentPointCircleLine(double cx, double cy, double r, double px, double py,
                                          int& n, double* xs, double* ys);
VENNICK_API int GetTangentPointArcLine(double cx, double cy, double r, double start, double end,
                                       double px, double py, int& n, double* xs, double* ys);
VENNICK_API int GetInterPoint_LineCircle(double x1, double y1, double x2, double y2, double cx,
                                         double cy, double r, int& n, double* xs, double* ys);
VENNICK_API int GetInterPoint_LineSection_Circle(double x1, double y1, double x2, double y2,
                                                 double cx, double cy, double r, int& n, double* xs,
                                                 double* ys);
VENNICK_API int GetInterPoint_LineSection_Arc(double x1, double y1, double x2, double y2, double cx,
                                              double cy, double r, double start, double end, int& n,
                                              double* xs, double* ys);
VENNICK_API int GetInterSection_Circle_Circle(double x1, double y1, double r1, double x2, double y2,
                                              double r2, int& n, double* xs, double* ys);
VENNICK_API int GetInterSection_Arc_Arc(double x1, double y1, double r1, double start1, double end1,
                                        double x2, double y2, double r2, double start2, double end2,
                                        int& n, double* xs, double* ys);
VENNICK_API int GetInterSection_Arc_Circle(double x1, double y1, double r1, double start1,
                                           double end1, double x2, double y2, double r2, int& n,
                                           double* xs, double* ys);
// All in degrees.
VENNICK_API int TestAngleInArc(double a, double start, double end);
VENNICK_API int FindCommonValue(double* a, int na, double* b, int nb, double& out, double tol);
VENNICK_API QnGePoint GetOrthoPoint(QnGePoint base, QnGePoint p);
// 1 for a horizontal axis (x or y), 2 for the z axis of the view.
VENNICK_API int GetOrthoPointZ(QnGeCoor* view, const QnGePlane& plane, const QnGePoint& base,
                               const QnGePoint& p, QnGePoint& out);
