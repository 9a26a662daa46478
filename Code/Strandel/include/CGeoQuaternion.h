// Rotation quaternion (w, x, y, z) of the kernel.
#pragma once

#include "CGeoMatrix3d.h"

namespace Vask {

class STRANDEL_API CGeoQuaternion {
public:
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr CGeoQuaternion() = default;
    constexpr CGeoQuaternion(double ww, double xx, double yy, double zz)
        : w(ww),
          x(xx),
          y(yy),
          z(zz)
    {
    }
    CGeoQuaternion(const CGeoQuaternion&) = default;
    CGeoQuaternion& operator=(const CGeoQuaternion&) = default;
    // (cos(angle/2), sin(angle/2) axis), the axis taken as given.
    CGeoQuaternion(const CGeoVector3d& axis, double angle);
    // Inverse of ToMatrix.
    explicit CGeoQuaternion(const CGeoMatrix3d& m);

    CGeoQuaternion& identity();
    CGeoQuaternion& setToRotateAboutX(double angle);
    CGeoQuaternion& setToRotateAboutY(double angle);
    CGeoQuaternion& setToRotateAboutZ(double angle);
    CGeoQuaternion& setToRotateAboutAxis(const CGeoVector3d& axis, double angle);

    // Rotation of this followed by that of q (row form): the Hamilton product q * this.
    CGeoQuaternion operator*(const CGeoQuaternion& q) const;
    CGeoQuaternion& operator*=(const CGeoQuaternion& q);
    CGeoQuaternion& normalize();
    double getRotationAngle() const;
    CGeoVector3d getRotationAxis() const;
    // Rotation matrix for points in the row form.
    CGeoMatrix3d ToMatrix() const;

    // These four do not read the object; they may be called on the class.
    static double dotProduct(const CGeoQuaternion& q1, const CGeoQuaternion& q2);
    static CGeoQuaternion conjugate(const CGeoQuaternion& q);
    static CGeoQuaternion slerp(const CGeoQuaternion& q1, const CGeoQuaternion& q2, double t);
    static CGeoQuaternion pow(const CGeoQuaternion& q, double t);

    static const CGeoQuaternion kQuaternionIdentity;
};

} // namespace Vask
