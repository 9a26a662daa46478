// The 3D ray: starts at `start`, passes through `end` and goes on beyond it.
#pragma once

#include "CGeoLine3d.h"

namespace Vask {

class STRANDEL_API CGeoRay3d : public CGeoLinearEnt3d {
    VASK_DECLARE_DYNCREATE(CGeoRay3d)
public:
    CGeoRay3d() = default;
    CGeoRay3d(const CGeoPoint3d& p, const CGeoVector3d& v) : CGeoLinearEnt3d(p, p + v), m_vector(v)
    {
    }
    CGeoRay3d(const CGeoPoint3d& p1, const CGeoPoint3d& p2)
        : CGeoLinearEnt3d(p1, p2),
          m_vector(p2 - p1)
    {
    }
    CGeoRay3d(const CGeoRay3d& other)
        : CGeoLinearEnt3d(other),
          m_vector(other.m_end - other.m_start)
    {
    }
    ~CGeoRay3d() override = default;

    CGeoRay3d& operator=(const CGeoRay3d& other)
    {
        CGeoLinearEnt3d::operator=(other);
        return *this;
    }
    CGeoRay3d& set(const CGeoPoint3d& p, const CGeoVector3d& v)
    {
        setPoints(p, p + v);
        m_vector = v;
        return *this;
    }
    CGeoRay3d& set(const CGeoPoint3d& p1, const CGeoPoint3d& p2)
    {
        setPoints(p1, p2);
        return *this;
    }

    // end - start, not normalised.
    CGeoVector3d vector() { return m_vector; }

    // Slab test of the ray against the box. A box with a minimum above its
    // maximum, the empty box among them, is never met.
    bool isIntersectWith(const CGeoExtents3d& box) const;

private:
    friend class CGeoLinearEnt3d;
    CGeoVector3d m_vector;
};

} // namespace Vask
