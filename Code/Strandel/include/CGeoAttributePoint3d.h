// A 3D point carrying one scalar attribute: the samples and targets of the
// kernel's interpolators.
#pragma once

#include "CGeoPoint3d.h"
#include "StrandelExport.h"

namespace Vask {

// Holds a position and one scalar as plain public doubles with no rule tying them together; the
// set overloads that take a position write the scalar too, and each set returns the object so
// calls can be chained.
class STRANDEL_API CGeoAttributePoint3d {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double m_attribute = 0.0;

    CGeoAttributePoint3d() = default;
    CGeoAttributePoint3d(const CGeoAttributePoint3d&) = default;
    CGeoAttributePoint3d(const CGeoPoint3d& p, double a) : x(p.x), y(p.y), z(p.z), m_attribute(a) {}
    CGeoAttributePoint3d(double xx, double yy, double zz, double a)
        : x(xx),
          y(yy),
          z(zz),
          m_attribute(a)
    {
    }

    CGeoAttributePoint3d& set(double xx, double yy, double zz, double a)
    {
        x = xx;
        y = yy;
        z = zz;
        m_attribute = a;
        return *this;
    }
    // To move a sample but keep its value, pass attribute() as a: with value 7, set(p,
    // attribute()) leaves 7, while assigning p alone leaves 0.
    CGeoAttributePoint3d& set(const CGeoPoint3d& p, double a) { return set(p.x, p.y, p.z, a); }
    CGeoAttributePoint3d& set(const CGeoAttributePoint3d& p) { return *this = p; }
    // Replaces the attribute only.
    CGeoAttributePoint3d& set(double a)
    {
        m_attribute = a;
        return *this;
    }
    double attribute() const { return m_attribute; }
    // Builds a new point without the attribute, so changing the result does not move this object.
    CGeoPoint3d point() const { return CGeoPoint3d(x, y, z); }

    CGeoAttributePoint3d& operator=(const CGeoAttributePoint3d&) = default;
    // Position copied, attribute 0.
    CGeoAttributePoint3d& operator=(const CGeoPoint3d& p) { return set(p.x, p.y, p.z, 0.0); }
};

} // namespace Vask
