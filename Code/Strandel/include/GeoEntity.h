// Abstract root classes of the kernel's geometric entities.
#pragma once

#include "GeoObject.h"
#include "CGeoPoint3d.h"

namespace Vask {

// Root of all 2D entities; `origin` is the entity's anchor point.
class STRANDEL_API CGeoEntity2d : public CObject {
public:
    ~CGeoEntity2d() override = default;
    const CGeoPoint2d& origin() const { return m_origin; }
    void setOrigin(const CGeoPoint2d& p) { m_origin = p; }

protected:
    CGeoEntity2d() = default;
    CGeoEntity2d(const CGeoEntity2d&) = default;
    CGeoEntity2d& operator=(const CGeoEntity2d&) = default;

    CGeoPoint2d m_origin;
};

// Root of 2D curves.
class STRANDEL_API CGeoCurve2d : public CGeoEntity2d {
public:
    ~CGeoCurve2d() override = default;

protected:
    CGeoCurve2d() = default;
    CGeoCurve2d(const CGeoCurve2d&) = default;
    CGeoCurve2d& operator=(const CGeoCurve2d&) = default;
};

// Root of all 3D entities; `origin` is the entity's anchor point.
class STRANDEL_API CGeoEntity3d : public CObject {
public:
    ~CGeoEntity3d() override = default;
    const CGeoPoint3d& origin() const { return m_origin; }
    void setOrigin(const CGeoPoint3d& p) { m_origin = p; }

protected:
    CGeoEntity3d() = default;
    CGeoEntity3d(const CGeoEntity3d&) = default;
    CGeoEntity3d& operator=(const CGeoEntity3d&) = default;

    CGeoPoint3d m_origin;
};

// Root of 3D curves.
class STRANDEL_API CGeoCurve3d : public CGeoEntity3d {
public:
    ~CGeoCurve3d() override = default;

protected:
    CGeoCurve3d() = default;
    CGeoCurve3d(const CGeoCurve3d&) = default;
    CGeoCurve3d& operator=(const CGeoCurve3d&) = default;
};

// Root of surfaces and solids; planar entities keep their plane equation
// a x + b y + c z + d = 0 in the four coefficients.
class STRANDEL_API CGeoSurface : public CGeoEntity3d {
public:
    ~CGeoSurface() override = default;
    void getCoefficients(double& a, double& b, double& c, double& d) const
    {
        a = m_coefficients[0];
        b = m_coefficients[1];
        c = m_coefficients[2];
        d = m_coefficients[3];
    }

protected:
    CGeoSurface() = default;
    CGeoSurface(const CGeoSurface&) = default;
    CGeoSurface& operator=(const CGeoSurface&) = default;
    void setCoefficients(double a, double b, double c, double d)
    {
        m_coefficients[0] = a;
        m_coefficients[1] = b;
        m_coefficients[2] = c;
        m_coefficients[3] = d;
    }

    double m_coefficients[4] = {0.0, 0.0, 0.0, 0.0};
};

} // namespace Vask
