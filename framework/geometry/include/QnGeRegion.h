#pragma once
// A closed planar region: one outline of straight and circular edges held as
// an array of vertices. The bulge angle C of a vertex belongs to the edge that
// leaves it; the last vertex closes back to the first. Every query rebuilds
// its edges from the vertices; nothing is cached.
//
// An empty region answers 0 (or nothing) from every query.
#include <vyplat/Collections.h>

#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeShape.h"
#include "VennickExport.h"

class QnGeRect;

class VENNICK_API QnGeRegion : public CArray<QnGeShoot, QnGeShoot> {
public:
    QnGeRegion();
    // Vertex i gets x and y of pts[i] and C = 0.
    QnGeRegion(QnGePoint* const pts, int n);
    // (xmin, ymin), (xmax, ymin), (xmax, ymax), (xmin, ymax).
    explicit QnGeRegion(const QnGeRect& r);
    QnGeRegion(const QnGeRegion& other);
    QnGeRegion& operator=(const QnGeRegion& other);
    virtual ~QnGeRegion();

    void Init(QnGePoint* const pts, int n);
    void Init(double* xs, double* ys, int n);
    void Init(const QnGeRegion& other);

    // Crossing count of the ray from p towards +x (ge_in_left per edge).
    int InRegion(const QnGePoint& p) const;
    int HitTest(const QnGePoint& p, double tol) const;
    int InRegion(const QnGeShape& s) const;
    int Similar(const QnGeRegion& other, double tol) const;
    // 1 when the outline runs counter-clockwise (positive signed area).
    int IsOrder() const;
    // Intersection points of the outline with an element; -1 when they
    // overlap along a stretch. out needs room for two points per edge.
    int Intersect(const QnGeShape& s, QnGePoint* const out) const;
    // Intersection points of two outlines (the other's closing edge first);
    // a non-zero firstOnly stops after the first edge that yields points.
    // out needs room for two points per pair of edges.
    int Intersect(const QnGeRegion& other, QnGePoint* const out, int firstOnly) const;
    // containment != 0: every vertex of other lies inside this region;
    // containment == 0: the two regions meet.
    int Intersect(const QnGeRegion& other, int containment) const;
    // Window selection (c2.x >= c1.x) or crossing selection (c2.x < c1.x).
    int Contain(const QnGePoint& c1, const QnGePoint& c2) const;
    void GetRect(QnGePoint& min, QnGePoint& max) const;
    QnGeRegion getTransformOf(const QnGeMatrix& m) const;

    QnGeRegion& Offset(const QnGePoint& v);
    QnGeRegion& Rotate(const QnGePoint& c, double a);
    QnGeRegion& Mirror(const QnGePoint& p1, const QnGePoint& p2);
    QnGeRegion& Stretch(const QnGePoint& c, double f);
    // Vertex positions transformed, z dropped; a matrix that mirrors the
    // xy-plane negates the bulges so that arcs keep their shape.
    QnGeRegion& transformBy(const QnGeMatrix& m);

    // Edge i: from vertex i to the next one (the last closes to vertex 0).
    QnGeShape GetEdge(int i) const;
};
