#pragma once
// One element of a planar outline (a point, a segment, a circular arc or a
// full circle) and one vertex of a region outline.
//
// QnGeShape: the inherited point is the anchor (the start of a segment, the
// centre of an arc or circle). R is the signed length or radius: a negative R
// means the stored angle A points opposite to the real start, whose angle is
// A + pi. A is a segment's direction or an arc's start angle seen from the
// centre; B is an arc's sweep (positive counter-clockwise), 0 for points and
// segments. Kind: R == 0 a point; B == 0 a segment; |B| < 2*pi an arc;
// otherwise a circle. Only x and y take part in the planar tests.
#include "QnGePoint.h"
#include "VennickExport.h"

#include <cstdint>

class VENNICK_API QnGeShape : public QnGePoint {
public:
    double R;
    double A;
    double B;

    QnGeShape();
    QnGeShape(double x, double y);
    QnGeShape(const QnGePoint& p);
    // Unit segment from p in direction a.
    QnGeShape(const QnGePoint& p, double a);
    // Segment from p1 to p2 (direction by atan2, in (-pi, pi]).
    QnGeShape(const QnGePoint& p1, const QnGePoint& p2);
    QnGeShape(const QnGePoint& p, double r, double a, double b);
    // Element from p1 to p2 with bulge angle c (0: a segment).
    QnGeShape(const QnGePoint& p1, const QnGePoint& p2, double c);
    // Arc through three points: it starts at p2, passes p3 and ends at p1;
    // collinear points give the segment from p1 to p2.
    QnGeShape(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3);
    QnGeShape(const QnGeShape& other);
    QnGeShape& operator=(const QnGeShape& other);
    virtual ~QnGeShape();

    int IsPoint() const;
    int IsLine() const;
    int IsArc() const;
    int IsCircle() const;

    double GetR() const;
    double GetRadius() const;
    double GetA() const;
    double GetStartAngle() const;
    double GetB() const;
    double GetEndAngle() const;
    double GetLength() const;
    QnGePoint GetStartPoint() const;
    QnGePoint GetEndPoint() const;
    QnGePoint GetMiddlePoint() const;
    // The counter-clockwise angular span of an arc or circle: s in [0, 2*pi)
    // and e = s + |B| (at most s + 2*pi), whichever way the element runs.
    void GetSpan(double& s, double& e) const;

    double Distance(const QnGePoint& p) const;
    int AtLeft(const QnGePoint& p) const;
    int OnShape(const QnGePoint& p, double tol) const;
    int HitTest(const QnGePoint& p, double tol) const;
    // Does the element cross the test segment from p in direction angle with
    // the signed length (0: an unbounded ray)?
    int OverLine(const QnGePoint& p, double angle, double length) const;
    int Intersect(const QnGeShape& other, double tol) const;
    // Intersection points into out[0] and out[1]; answers their number, or -1
    // when the elements overlap along a stretch. A non-zero flag makes that
    // segment an unbounded line.
    int Intersect(const QnGeShape& other, QnGePoint* out, int firstUnbounded,
                  int secondUnbounded) const;
    // Window selection (c2.x >= c1.x) or crossing selection (c2.x < c1.x).
    int Contain(const QnGePoint& c1, const QnGePoint& c2) const;
    void GetRect(QnGePoint& min, QnGePoint& max) const;
    QnGeShape VertMove(double d) const;
    int Similar(const QnGeShape& other, double tol) const;

    QnGeShape& SetA(double a);
    QnGeShape& SetB(double b);
    QnGeShape& SetR(double r);
    QnGeShape& Offset(const QnGePoint& v);
    QnGeShape& Rotate(const QnGePoint& c, double a);
    QnGeShape& Mirror(const QnGePoint& p1, const QnGePoint& p2);
    QnGeShape& Stretch(const QnGePoint& c, double f);
};

// A region vertex: the point and the bulge angle C of the edge that leaves
// it (0 straight; otherwise an arc of sweep -2C, |C| >= 2*pi a full circle).
class VENNICK_API QnGeShoot : public QnGePoint {
public:
    double C;
    double dData[10];  // carried along with the vertex
    int32_t nData[10]; // carried along with the vertex

    QnGeShoot();
    QnGeShoot(double x, double y, double c);
    QnGeShoot(const QnGePoint& p, double c);
    QnGeShoot(const QnGeShoot& other);
    QnGeShoot& operator=(const QnGeShoot& other);
    virtual ~QnGeShoot();

    int IsLine() const;
    int IsArc() const;
    int IsCircle() const;
    double GetC() const;
    void SetC(double c);
};
