#pragma once
// Plane kept as a frame: a point on it and two unit in-plane axes U, V; the
// normal is U x V.
#include "QnGeContext.h"
#include "QnGeLine.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeTol.h"
#include "QnGeVector.h"
#include "VennickExport.h"

class VENNICK_API QnGePlane {
public:
    static const QnGePlane kXYPlane;
    static const QnGePlane kYZPlane;
    static const QnGePlane kZXPlane;

    QnGePlane();
    QnGePlane(const QnGePlane&) = default;
    QnGePlane& operator=(const QnGePlane&) = default;
    QnGePlane(const QnGePoint& point, const QnGeVector& normal);
    // Origin p2; normal along (p1 - p2) x (p3 - p2).
    QnGePlane(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3);
    // Origin point, U along u; v only chooses the side of the normal.
    QnGePlane(const QnGePoint& point, const QnGeVector& u, const QnGeVector& v);
    // The plane a x + b y + c z + d = 0.
    QnGePlane(double a, double b, double c, double d);

    QnGePlane& set(const QnGePoint& point, const QnGeVector& normal);
    QnGePlane& set(const QnGePoint& p1, const QnGePoint& p2, const QnGePoint& p3);
    QnGePlane& set(const QnGePoint& point, const QnGeVector& u, const QnGeVector& v);
    QnGePlane& set(double a, double b, double c, double d);

    QnGePoint pointOnPlane() const;
    QnGeVector normal() const;
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    void get(QnGePoint& point, QnGeVector& normal) const;
    void get(QnGePoint& origin, QnGeVector& u, QnGeVector& v) const;
    void getCoordSystem(QnGePoint& origin, QnGeVector& u, QnGeVector& v) const;

    double signedDistanceTo(const QnGePoint& p) const;
    bool isPointInPlane(const QnGePoint& p, const QnGeTol& tol = QnGeContext::gTol);
    bool intersectWith(const QnGeLine& line, QnGePoint& point,
                       const QnGeTol& tol = QnGeContext::gTol) const;
    // Hits at or behind the ray's origin answer false (point is written all the same).
    bool intersectWith(const QnGeRay& ray, QnGePoint& point,
                       const QnGeTol& tol = QnGeContext::gTol) const;
    // The common line of two planes; false for parallel planes.
    bool intersectWith(const QnGePlane& other, QnGeLine& line,
                       const QnGeTol& tol = QnGeContext::gTol) const;
    QnGePoint projectedPointOnPlane(const QnGePoint& p,
                                    const QnGeTol& tol = QnGeContext::gTol) const;
    // In-plane parameters (u, v) of p as the point (u, v, 0).
    QnGePoint paramOf(const QnGePoint& p, const QnGeTol& tol = QnGeContext::gTol) const;
    QnGePoint projectedPointInPlaneCS(const QnGePoint& p,
                                      const QnGeTol& tol = QnGeContext::gTol) const;
    QnGeMatrix transformToPlaneLocalCS() const;
    QnGeMatrix transformToGlobalCS() const;
    QnGeMatrix getRotateToPlaneMatrix() const;

private:
    QnGeVector mOrigin;
    QnGeVector mU;
    QnGeVector mV;
};
