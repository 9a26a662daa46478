/*
 * Keeps a tetrahedron as a base triangle and an apex, with the constructors that take arguments
 * passing through the matching set. Corners 0 to 2 are those of the base and corner 3 is the apex,
 * and volume works from these four points.
 */
#include "CGeoTetrahedron.h"

#include <cmath>

namespace Vask {

CGeoTetrahedron::CGeoTetrahedron()
    : m_baseFace(CGeoPoint3d(0, 0, 0), CGeoPoint3d(1, 0, 0), CGeoPoint3d(0, 1, 0))
{
}

CGeoTetrahedron::CGeoTetrahedron(const CGeoTriangleFace& base, const CGeoPoint3d& apex)
{
    set(base, apex);
}

CGeoTetrahedron::CGeoTetrahedron(const CGeoTriangle3d& base, const CGeoPoint3d& apex)
{
    set(base, apex);
}

CGeoTetrahedron::CGeoTetrahedron(const CGeoPoint3d& p0, const CGeoPoint3d& p1,
                                 const CGeoPoint3d& p2, const CGeoPoint3d& p3)
{
    set(p0, p1, p2, p3);
}

void CGeoTetrahedron::set(const CGeoTriangleFace& base, const CGeoPoint3d& apex)
{
    m_baseFace = base;
    m_apex = apex;
}

void CGeoTetrahedron::set(const CGeoTriangle3d& base, const CGeoPoint3d& apex)
{
    m_baseFace = base;
    m_apex = apex;
}

void CGeoTetrahedron::set(const CGeoPoint3d& p0, const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                          const CGeoPoint3d& p3)
{
    m_baseFace.set(p0, p1, p2);
    m_apex = p3;
}

CGeoPoint3d CGeoTetrahedron::operator[](unsigned int i) const
{
    return i == 3 ? m_apex : m_baseFace[i];
}

// A sixth of the triple product of the three edges leaving corner 0; the absolute value makes the
// winding of the base irrelevant. Unit edges along the three axes give 1/6.
double CGeoTetrahedron::volume() const
{
    const CGeoPoint3d& p0 = m_baseFace[0];
    const CGeoVector3d a = m_baseFace[1] - p0, b = m_baseFace[2] - p0, c = m_apex - p0;
    return std::fabs(a.crossProduct(b).dotProduct(c)) / 6.0;
}

} // namespace Vask
