/*
 * Holds eight doubles in one public array, which the eight-argument constructor fills through the
 * setter.
 */
#pragma once
// One vertex of a driving path: eight doubles, filed in member order.
#include "OrvandelixExport.h"

class ORVANDELIX_API QnGeDriverPathPoint {
public:
    QnGeDriverPathPoint() = default;
    QnGeDriverPathPoint(double a0, double a1, double a2, double a3, double a4, double a5, double a6,
                        double a7)
    {
        set(a0, a1, a2, a3, a4, a5, a6, a7);
    }
    QnGeDriverPathPoint(const QnGeDriverPathPoint&) = default;
    QnGeDriverPathPoint& operator=(const QnGeDriverPathPoint&) = default;

    // Overwrites all eight elements by position, a0 into v[0] up to a7 into v[7], and returns this
    // object for chaining.
    QnGeDriverPathPoint& set(double a0, double a1, double a2, double a3, double a4, double a5,
                             double a6, double a7)
    {
        v[0] = a0;
        v[1] = a1;
        v[2] = a2;
        v[3] = a3;
        v[4] = a4;
        v[5] = a5;
        v[6] = a6;
        v[7] = a7;
        return *this;
    }

    // These initializers zero a default-constructed point; the defaulted constructor has no body
    // to do it.
    double v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
