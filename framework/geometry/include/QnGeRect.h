#pragma once
// Axis-parallel planar rectangle of doubles. The four public fields, in this
// order, are read and written directly by other libraries.
#include "QnGePoint.h"
#include "VennickExport.h"

#include <vyplat/WinTypes.h>

class QnGeShape;

class VENNICK_API QnGeRect {
public:
    double xmin;
    double ymin;
    double xmax;
    double ymax;

    QnGeRect();
    // Each pair is ordered so that min <= max.
    QnGeRect(double x1, double y1, double x2, double y2);
    QnGeRect(const QnGePoint& p1, const QnGePoint& p2);
    QnGeRect(const QnGeRect& r);
    // Bounding rectangle of the element drawn with a stroke of the given width.
    QnGeRect(double width, QnGeShape& s);
    virtual ~QnGeRect();
    QnGeRect& operator=(const QnGeRect& r);

    void Init(double x1, double y1, double x2, double y2);
    void Init(const QnGePoint& p1, const QnGePoint& p2);
    void SetFRect(double x1, double y1, double x2, double y2);
    void SetFRect(const QnGePoint& p1, const QnGePoint& p2);

    double Width() const;
    double Height() const;
    double Area() const;
    QnGePoint Nearest() const;
    QnGePoint Furthest() const;
    int IsFRectEmpty(double tol) const;
    int IsFRectNull(double tol) const;
    // Inside or on the border, widened by tol.
    int FpInFRect(const QnGePoint& p, double tol) const;
    int FpInFRect(double x, double y, double tol) const;

    QnGeRect& operator+=(const QnGePoint& v);
    QnGeRect& operator-=(const QnGePoint& v);
    // Common part; (0, 0, 0, 0) when the rectangles do not meet. Closed
    // intervals: equal rectangles and rectangles sharing an edge do meet.
    QnGeRect IntersectFRect(const QnGeRect& r) const;
    QnGeRect operator&(const QnGeRect& r) const;
    QnGeRect UnionFRect(const QnGeRect& r) const;
    QnGeRect operator|(const QnGeRect& r) const;
    void Inflect(double left, double bottom, double right, double top);
    QnGeRect& OffSet(const CSize& s);
    // Integer rectangle, each value truncated toward zero (clamped to the
    // 32-bit range; NaN gives 0).
    operator CRect() const;
    QnGeRect& Rotate(const QnGePoint& c, double a);
    // Corner test: some corner of one lies in the other.
    int IntersectWith(QnGeRect& r) const;
    int Contains(QnGeRect& r) const;
};
