#pragma once
// Domains: closed planar outlines of straight and circular edges handed over
// as plain arrays of edge records, with point-in-domain and on-edge tests,
// area, centroid and perimeter, and crossing tests against circles,
// four-cornered polygons and other domains.
//
// Edge i runs from edges[i] to edges[(i + 1) mod count]. The area is signed:
// positive for a counter-clockwise outline.
#include <cstdint>

#include <vyplat/Collections.h>

#include "VennickExport.h"

class VENNICK_API QnGeDomainEdge {
public:
    int32_t reserved;
    int32_t side;      // crossing-count work value: +1 above, -1 below, 0 on the axis
    int32_t kind;      // 0 straight, 1 circular arc
    double x, y;       // start point
    double extra1;     // not read
    double cx, cy;     // arc centre
    double extra2;     // not read
    int32_t direction; // 1: the arc runs counter-clockwise, 0: clockwise

    QnGeDomainEdge();
    QnGeDomainEdge(const QnGeDomainEdge&) = default;
    QnGeDomainEdge& operator=(const QnGeDomainEdge&) = default;
};

class VENNICK_API QnGePointInDomain {
public:
    // Bounding box of the last domain given to Point_In_OutLook_Domain.
    double xmin, ymin, xmax, ymax;

    QnGePointInDomain();

    void Swap(double& a, double& b);
    void Get_OutLook_One_Edge(QnGeDomainEdge* e, QnGeDomainEdge* next, double& xmin, double& ymin,
                              double& xmax, double& ymax);
    void Get_OutLook_Domain(int count, QnGeDomainEdge* edges, double& xmin, double& ymin,
                            double& xmax, double& ymax);
    int Point_In_OutLook_Domain(int count, QnGeDomainEdge* edges, double x, double y, double tol);
    int Point_On_One_Edge(QnGeDomainEdge* e, QnGeDomainEdge* next, double x, double y, double tol);
    int Point_On_Edge_Domain(int count, QnGeDomainEdge* edges, double x, double y, double tol);
    // Crossings of the ray from (x, y) towards +x with the outline.
    int Find_Cross_Points_H(int count, QnGeDomainEdge* edges, double x, double y, double tol);
    int Point_Into_Domain(int count, QnGeDomainEdge* edges, double x, double y, double tol);
    // Inside or on the outline.
    int Point_In_Domain(int count, QnGeDomainEdge* edges, double x, double y, double tol);

    // Steps of the crossing count on a working list of heap records whose
    // test point has been moved to the origin.
    void Break_The_Edge(POSITION pos, QnGeDomainEdge* e, QnGeDomainEdge* next, CPtrList* list,
                        double tol);
    void Find_SegmentPosition(QnGeDomainEdge* e, QnGeDomainEdge* next, double tol);
    void Add_OneBian_AfterPosition(CPtrList* list, int kind, double x, double y, double cx,
                                   double cy, int side, int direction, POSITION pos);

    void Get_Tri_Area(QnGeDomainEdge* e, QnGeDomainEdge* next, double x0, double y0, double& area,
                      double& gx, double& gy);
    void Get_Arc_Para(QnGeDomainEdge* e, QnGeDomainEdge* next, double& area, double& gx,
                      double& gy);
    double Get_Area(int count, QnGeDomainEdge* edges);
    // Centroid; the signed area divides, so either turning sense gives it.
    void Get_Centroid(int count, QnGeDomainEdge* edges, double& gx, double& gy);
    double Get_ZhouChang(int count, QnGeDomainEdge* edges);

    int Test_CrossRegon_Domain_Circle(int count, QnGeDomainEdge* edges, double cx, double cy,
                                      double r, double tol);
    int Test_CrossRegon_Domain_Rect(int count, QnGeDomainEdge* edges, double* xs, double* ys,
                                    double tol);
    // 1 when the two domains share a point: a vertex of one inside or on
    // the other, or two edges that meet.
    int Test_CrossRegon_Domain_Domain(int count, QnGeDomainEdge* edges, int count2,
                                      QnGeDomainEdge* edges2, double tol);
};
