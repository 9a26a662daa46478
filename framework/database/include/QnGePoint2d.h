#pragma once
// Plane point of the object model (texture coordinates and other 2D data).
#include "OrvandelixExport.h"

class ORVANDELIX_API QnGePoint2d {
public:
    QnGePoint2d() = default;
    QnGePoint2d(double xx, double yy) : x(xx), y(yy) {}
    QnGePoint2d(const QnGePoint2d&) = default;
    QnGePoint2d& operator=(const QnGePoint2d&) = default;

    QnGePoint2d& set(double xx, double yy)
    {
        x = xx;
        y = yy;
        return *this;
    }

    QnGePoint2d operator*(double s) const { return QnGePoint2d(x * s, y * s); }
    QnGePoint2d operator/(double s) const { return QnGePoint2d(x / s, y / s); }
    QnGePoint2d& operator*=(double s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    QnGePoint2d& operator/=(double s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    // Coordinate i: 0 x, 1 y (no range check).
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    double x = 0.0;
    double y = 0.0;
};
