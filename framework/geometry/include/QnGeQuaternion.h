#pragma once
// Rotation quaternion (w, x, y, z).
#include "QnGeMatrix.h"
#include "QnGeVector.h"
#include "VennickExport.h"

class VENNICK_API QnGeQuaternion {
public:
    double w, x, y, z;

    static const QnGeQuaternion kQuaternionIdentity;

    constexpr QnGeQuaternion() noexcept : w(1.0), x(0.0), y(0.0), z(0.0) {}
    constexpr QnGeQuaternion(double ww, double xx, double yy, double zz) noexcept
        : w(ww),
          x(xx),
          y(yy),
          z(zz)
    {
    }
    QnGeQuaternion(const QnGeQuaternion&) = default;
    QnGeQuaternion& operator=(const QnGeQuaternion&) = default;
    // The axis is used as given (not normalised).
    QnGeQuaternion(const QnGeVector& axis, double angle);
    // The rotation of the matrix's axes (translation ignored).
    explicit QnGeQuaternion(const QnGeMatrix& m);

    QnGeQuaternion& identity();
    QnGeQuaternion& setToRotateAboutX(double angle);
    QnGeQuaternion& setToRotateAboutY(double angle);
    QnGeQuaternion& setToRotateAboutZ(double angle);
    QnGeQuaternion& setToRotateAboutAxis(const QnGeVector& axis, double angle);

    // a * b is the rotation a followed by the rotation b.
    QnGeQuaternion operator*(const QnGeQuaternion& b) const;
    QnGeQuaternion& operator*=(const QnGeQuaternion& b);
    QnGeQuaternion& normalize();
    double getRotationAngle() const;
    QnGeVector getRotationAxis() const;
    // The rotation matrix in the current matrix form.
    QnGeMatrix ToMatrix() const;
};

VENNICK_API double dotProduct(const QnGeQuaternion& a, const QnGeQuaternion& b);
VENNICK_API QnGeQuaternion slerp(const QnGeQuaternion& a, const QnGeQuaternion& b, double t);
VENNICK_API QnGeQuaternion conjugate(const QnGeQuaternion& q);
VENNICK_API QnGeQuaternion pow(const QnGeQuaternion& q, double exponent);
