#pragma once
// Unbounded straight line through two points, and a ray (origin + direction).
#include "QnGeContext.h"
#include "QnGePoint.h"
#include "QnGeTol.h"
#include "QnGeVector.h"
#include "VennickExport.h"

class VENNICK_API QnGeLine {
public:
    static const QnGeLine kXAxis; // (0,0,0) - (100,0,0)
    static const QnGeLine kYAxis;
    static const QnGeLine kZAxis;

    QnGeLine();
    QnGeLine(const QnGeLine&) = default;
    QnGeLine& operator=(const QnGeLine&) = default;
    QnGeLine(const QnGePoint& start, const QnGePoint& end);
    // The end lies 100 vector lengths beyond the point.
    QnGeLine(const QnGePoint& point, const QnGeVector& v);

    QnGeLine& set(const QnGePoint& point, const QnGeVector& v);
    QnGeLine& set(const QnGePoint& start, const QnGePoint& end);

    QnGePoint startPoint() const { return QnGePoint(mStart[0], mStart[1], mStart[2]); }
    QnGePoint endPoint() const { return QnGePoint(mEnd[0], mEnd[1], mEnd[2]); }

    // Unit vector from start to end (no guard against coincident points).
    QnGeVector getVector() const;
    QnGeVector getNormDirectionVector() const;
    void get(QnGePoint& point, QnGeVector& v) const;
    // True when start, end and p, as position vectors, have a determinant
    // below 1e-8: p lies in the plane through the coordinate origin and the
    // line. This is not a distance test.
    bool onLine(const QnGePoint& p) const;
    bool getLineInterPoint(const QnGeLine& other, QnGePoint& out,
                           const QnGeTol& tol = QnGeContext::gTol) const;
    double getLeastDistance(const QnGePoint& p) const;
    QnGePoint getPointProjection(const QnGePoint& p, const QnGeTol& tol = QnGeContext::gTol) const;

private:
    double mStart[3];
    double mEnd[3];
};

class VENNICK_API QnGeRay {
public:
    QnGeRay();
    QnGeRay(const QnGeRay& other);
    QnGeRay& operator=(const QnGeRay& other);
    QnGeRay(const QnGePoint& origin, const QnGeVector& direction);
    QnGeRay(const QnGePoint& origin, const QnGePoint& through);

    QnGeRay& set(const QnGePoint& origin, const QnGeVector& direction);
    QnGeRay& set(const QnGePoint& origin, const QnGePoint& through);

    QnGePoint getOrigin();
    QnGeVector getDirection();
    QnGeVector getDirectionNormalized();
    // Two-sided test against the triangle ABC on the whole line through the
    // ray (a triangle behind the origin is hit too); out is written on a hit.
    bool getTriangleIntersection(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c,
                                 QnGePoint& out, const QnGeTol& tol = QnGeContext::gTol);

private:
    QnGePoint mOrigin;
    QnGeVector mDirection;
};

// The ray test with the direction scaled to unit length and a fixed
// determinant threshold of 1e-4; vertices points to three points.
VENNICK_API bool ge_ray_triangle_intersection(const QnGeVector& direction, const QnGePoint& origin,
                                              const QnGePoint* vertices, QnGePoint& out);
