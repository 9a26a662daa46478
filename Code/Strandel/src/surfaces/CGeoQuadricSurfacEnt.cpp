/*
 * Implements the measures and setters of cones, cuboids, cylinders, ellipsoids and spheres. The
 * point-on-surface test and the tangent plane sit in the common base and choose their formula by
 * run-time class, reading the origin, axis, radius, angle and coefficients that the setters of the
 * derived classes fill in. Cones and cuboids have no branch there, so for them the test is false
 * and the plane gets a zero normal. Sizes are stored as passed, without range checks.
 */
#include "CGeoQuadricSurfacEnt.h"

#include <boost/math/special_functions/ellint_1.hpp>
#include <boost/math/special_functions/ellint_2.hpp>

#include <algorithm>
#include <cmath>

namespace Vask {

VASK_IMPLEMENT_DYNAMIC(CGeoQuadricSurfacEnt, CGeoSurface)
VASK_IMPLEMENT_DYNCREATE(CGeoCone, CGeoQuadricSurfacEnt)
VASK_IMPLEMENT_DYNCREATE(CGeoCuboid, CGeoQuadricSurfacEnt)
VASK_IMPLEMENT_DYNCREATE(CGeoCylinder, CGeoQuadricSurfacEnt)
VASK_IMPLEMENT_DYNCREATE(CGeoEllipsoid, CGeoQuadricSurfacEnt)
VASK_IMPLEMENT_DYNCREATE(CGeoSphere, CGeoQuadricSurfacEnt)

namespace {

// p - c turned by -angle about +Z: the ellipsoid's local offsets.
CGeoVector3d toLocal(const CGeoPoint3d& p, const CGeoPoint3d& c, double angle)
{
    // At an angle of 90 degrees the world offset (0, 1) becomes the local (1, 0). fromLocal
    // applies the opposite turn, so the two must change together.
    const double ca = std::cos(angle), sa = std::sin(angle);
    const double dx = p.x - c.x, dy = p.y - c.y;
    return CGeoVector3d(ca * dx + sa * dy, -sa * dx + ca * dy, p.z - c.z);
}

// Turns a direction back to world axes; the centre is not added, since a normal has no position.
CGeoVector3d fromLocal(const CGeoVector3d& v, double angle)
{
    const double ca = std::cos(angle), sa = std::sin(angle);
    return CGeoVector3d(ca * v.x - sa * v.y, sa * v.x + ca * v.y, v.z);
}

// Foot of p on the line through a with unit direction u (u zero: a).
CGeoPoint3d footOnAxis(const CGeoPoint3d& p, const CGeoPoint3d& a, const CGeoVector3d& u)
{
    // The dot product is the distance along the axis only while u has unit length; a longer u
    // would push the foot too far.
    return a + u * (p - a).dotProduct(u);
}

} // namespace

// ---------------------------------------------------------------------------
// Queries shared through the base class

bool CGeoQuadricSurfacEnt::isOn(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double t = tol.equalPoint();
    if (IsKindOf(CGeoSphere::GetThisClass()))
        return std::fabs(m_origin.distanceTo(p) - m_radius) < t;
    if (IsKindOf(CGeoCylinder::GetThisClass())) {
        // The distance is taken to the endless axis, so neither the length of the cylinder nor its
        // end discs play a part.
        const CGeoPoint3d foot = footOnAxis(p, m_origin, m_axis);
        return std::fabs(foot.distanceTo(p) - m_radius) < t;
    }
    if (IsKindOf(CGeoEllipsoid::GetThisClass())) {
        const CGeoVector3d q = toLocal(p, m_origin, m_angle);
        const double a = m_coefficients[0], b = m_coefficients[1], c = m_coefficients[2];
        const double s =
            std::pow(q.x, 2) / (a * a) + std::pow(q.y, 2) / (b * b) + std::pow(q.z, 2) / (c * c);
        // s has no unit, so here the tolerance is relative and not a length. With all semi-axes
        // 100, a point 0.01 outside gives s of about 1.0002.
        return std::fabs(s - 1.0) < t;
    }
    return false;
}

// p is taken to lie on the surface and is not checked; the plane passes through p in any case. The
// normal points away from the centre or axis.
CGeoPlane CGeoQuadricSurfacEnt::tangentPlane(const CGeoPoint3d& p) const
{
    CGeoVector3d n(0.0, 0.0, 0.0);
    if (IsKindOf(CGeoSphere::GetThisClass())) {
        n = p - m_origin;
    } else if (IsKindOf(CGeoCylinder::GetThisClass())) {
        n = p - footOnAxis(p, m_origin, m_axis);
    } else if (IsKindOf(CGeoEllipsoid::GetThisClass())) {
        const double a = m_coefficients[0], b = m_coefficients[1], c = m_coefficients[2];
        // Guards the divisions below; with a semi-axis that is not positive the normal stays zero.
        if (a > 0.0 && b > 0.0 && c > 0.0) {
            const CGeoVector3d q = toLocal(p, m_origin, m_angle);
            // The gradient of the ellipsoid equation in local axes, turned back to world axes. Its
            // factor 2 is dropped because the normal is normalized afterwards.
            n = fromLocal(CGeoVector3d(q.x / (a * a), q.y / (b * b), q.z / (c * c)), m_angle);
        }
    }
    CGeoPlane plane;
    plane.set(p, n.normalize(CGeoContext::gTol)); // a zero normal stays zero
    return plane;
}

// ---------------------------------------------------------------------------
// Cone

CGeoCone::CGeoCone()
{
    m_radius = 1.0;
    m_height = 1.0;
    m_axis = CGeoVector3d(0.0, 0.0, 1.0);
}

CGeoCone::CGeoCone(const CGeoPoint3d& position, double radius, double height,
                   const CGeoVector3d& normal)
{
    set(position, radius, height, normal);
}

// This and the other setters return the object itself, so calls can be chained.
CGeoCone& CGeoCone::setPosition(const CGeoPoint3d& p)
{
    m_origin = p;
    return *this;
}

CGeoCone& CGeoCone::setNomal(const CGeoVector3d& v)
{
    m_axis = v;
    return *this;
}

CGeoCone& CGeoCone::setRadius(double r)
{
    m_radius = r;
    return *this;
}

CGeoCone& CGeoCone::setHeight(double h)
{
    m_height = h;
    return *this;
}

CGeoCone& CGeoCone::set(const CGeoPoint3d& position, double radius, double height,
                        const CGeoVector3d& normal)
{
    m_origin = position;
    m_radius = radius;
    m_height = height;
    // The direction is stored as passed, not normalized; the areas and the volume do not depend on
    // it.
    m_axis = normal;
    return *this;
}

double CGeoCone::areaLateral() const
{
    // The root is the slant height. Radius 3 and height 4 give a slant of 5 and a lateral area of
    // 15 pi; the base disc adds 9 pi for a total of 24 pi.
    return M_PI * m_radius * std::sqrt(m_radius * m_radius + m_height * m_height);
}

double CGeoCone::area() const { return areaLateral() + M_PI * m_radius * m_radius; }

double CGeoCone::volume() const { return M_PI / 3.0 * m_radius * m_radius * m_height; }

// ---------------------------------------------------------------------------
// Cuboid

CGeoCuboid::CGeoCuboid()
{
    m_length = 1.0;
    m_width = 1.0;
    m_height = 1.0;
}

CGeoCuboid::CGeoCuboid(const CGeoPoint3d& position, double length, double width, double height)
{
    set(position, length, width, height);
}

CGeoCuboid& CGeoCuboid::setPosition(const CGeoPoint3d& p)
{
    m_origin = p;
    return *this;
}

CGeoCuboid& CGeoCuboid::setLength(double v)
{
    m_length = v;
    return *this;
}

CGeoCuboid& CGeoCuboid::setWidth(double v)
{
    m_width = v;
    return *this;
}

CGeoCuboid& CGeoCuboid::setHeight(double v)
{
    m_height = v;
    return *this;
}

CGeoCuboid& CGeoCuboid::set(const CGeoPoint3d& position, double length, double width, double height)
{
    m_origin = position;
    m_length = length;
    m_width = width;
    m_height = height;
    return *this;
}

double CGeoCuboid::area() const
{
    // Each pair of opposite faces counts twice: 2 by 3 by 4 gives 2 * (6 + 8 + 12) = 52.
    return 2.0 * (m_length * m_width + m_length * m_height + m_width * m_height);
}

double CGeoCuboid::volume() const { return m_length * m_width * m_height; }

// ---------------------------------------------------------------------------
// Cylinder

CGeoCylinder::CGeoCylinder() = default;

CGeoCylinder::CGeoCylinder(const CGeoPoint3d& center1, const CGeoPoint3d& center2, double radius)
{
    set(center1, center2, radius);
}

// Copies through set, so the axis is derived again from the two centres and agrees with them.
CGeoCylinder::CGeoCylinder(const CGeoCylinder& other) : CGeoQuadricSurfacEnt()
{
    set(other.m_origin, other.m_center2, other.m_radius);
}

CGeoCylinder& CGeoCylinder::operator=(const CGeoCylinder& other)
{
    if (this != &other)
        set(other.m_origin, other.m_center2, other.m_radius);
    return *this;
}

double CGeoCylinder::length() const { return m_origin.distanceTo(m_center2); }

CGeoCylinder& CGeoCylinder::set(const CGeoPoint3d& center1, const CGeoPoint3d& center2,
                                double radius)
{
    m_origin = center1;
    m_center2 = center2;
    m_radius = radius;
    // The base class queries read this derived axis, so the centres have to be changed through
    // set. With coincident centres the axis is zero and footOnAxis falls back to the first centre.
    m_axis = (center2 - center1).normalize(CGeoContext::gTol);
    return *this;
}

double CGeoCylinder::area() const { return area(length()); }
// Takes the caller's height in place of the distance between the centres and includes both end
// discs: radius 1 and h = 2 give 2 pi + 4 pi = 6 pi.
double CGeoCylinder::area(double h) const
{
    return 2.0 * M_PI * m_radius * m_radius + 2.0 * M_PI * m_radius * h;
}
double CGeoCylinder::areaLateral() const { return areaLateral(length()); }
double CGeoCylinder::areaLateral(double h) const { return 2.0 * M_PI * m_radius * h; }
double CGeoCylinder::volume() const { return volume(length()); }
double CGeoCylinder::volume(double h) const { return M_PI * m_radius * m_radius * h; }

// ---------------------------------------------------------------------------
// Ellipsoid

CGeoEllipsoid::CGeoEllipsoid() { setCoefficients(1.0, 1.0, 1.0, 0.0); }

CGeoEllipsoid::CGeoEllipsoid(const CGeoPoint3d& center, double a, double b, double c)
{
    set(center, a, b, c);
}

CGeoEllipsoid::CGeoEllipsoid(const CGeoEllipsoid& other) : CGeoQuadricSurfacEnt()
{
    set(other.m_origin, other.m_coefficients[0], other.m_coefficients[1], other.m_coefficients[2]);
}

CGeoEllipsoid& CGeoEllipsoid::operator=(const CGeoEllipsoid& other)
{
    if (this != &other)
        set(other.m_origin, other.m_coefficients[0], other.m_coefficients[1],
            other.m_coefficients[2]);
    return *this;
}

CGeoEllipsoid& CGeoEllipsoid::set(const CGeoPoint3d& center, double a, double b, double c)
{
    m_origin = center;
    setCoefficients(a, b, c, m_coefficients[3]);
    return *this;
}

CGeoEllipsoid& CGeoEllipsoid::set(const CGeoVector3d& v)
{
    m_axis = v;
    m_angle = v.angleTo(CGeoVector3d(0.0, 1.0, 0.0), CGeoContext::gTol);
    return *this;
}

// Sets angle and axis together, the axis being +Y turned about +Z, so that an angle of 0 leaves it
// on +Y. Changing one without the other would part the axis from the angle that isOn and
// tangentPlane use.
CGeoEllipsoid& CGeoEllipsoid::set(double angle)
{
    m_angle = angle;
    m_axis = CGeoVector3d(0.0, 1.0, 0.0);
    m_axis.rotateBy(angle, CGeoVector3d(0.0, 0.0, 1.0));
    return *this;
}

void CGeoEllipsoid::get(CGeoPoint3d& center, double& a, double& b, double& c) const
{
    center = m_origin;
    a = m_coefficients[0];
    b = m_coefficients[1];
    c = m_coefficients[2];
}

// Computes the surface with incomplete elliptic integrals of the first and second kind, after the
// degenerate shapes have been taken out. For semi-axes 2, 1, 1, phi is 60 degrees and k is 0, both
// integrals equal phi, and the area is about 21.48.
double CGeoEllipsoid::area() const
{
    double s[3] = {std::fabs(m_coefficients[0]), std::fabs(m_coefficients[1]),
                   std::fabs(m_coefficients[2])};
    // The formula needs a >= b >= c; sorting the absolute values makes the result independent of
    // which axis is the longest.
    std::sort(s, s + 3, [](double x, double y) { return x > y; });
    const double a = s[0], b = s[1], c = s[2];
    if (!(a > 0.0) || !(b > 0.0))
        return 0.0; // a point or a segment
    // For a near sphere sinPhi and the denominator of k2 go to zero, so the plain sphere formula
    // takes over before those divisions.
    if (a - c <= 1e-12 * a)
        return 4.0 * M_PI * a * a;
    // Here k would be 1 and phi a right angle, where the integral of the first kind is infinite.
    if (c == 0.0)
        return 2.0 * M_PI * a * b; // both faces of a flat disc
    const double phi = std::acos(c / a);
    const double sinPhi = std::sin(phi), cosPhi = c / a;
    double k2 = (a * a * (b * b - c * c)) / (b * b * (a * a - c * c));
    // Rounding can carry the ratio just past 1, most easily when a equals b and its exact value is
    // 1. The clamp keeps the root and the integrals within their domain.
    k2 = std::min(1.0, std::max(0.0, k2));
    const double k = std::sqrt(k2);
    // Boost takes the modulus k as first argument, not its square, hence the root above.
    const double e = boost::math::ellint_2(k, phi);
    const double f = boost::math::ellint_1(k, phi);
    return 2.0 * M_PI * c * c +
           2.0 * M_PI * a * b / sinPhi * (e * sinPhi * sinPhi + f * cosPhi * cosPhi);
}

double CGeoEllipsoid::volume() const
{
    return 4.0 * M_PI / 3.0 * m_coefficients[0] * m_coefficients[1] * m_coefficients[2];
}

// ---------------------------------------------------------------------------
// Sphere

CGeoSphere::CGeoSphere() { m_radius = 1.0; }

CGeoSphere::CGeoSphere(double radius, const CGeoPoint3d& center) { set(radius, center); }

CGeoSphere& CGeoSphere::setCenter(const CGeoPoint3d& c)
{
    m_origin = c;
    return *this;
}

CGeoSphere& CGeoSphere::setRadius(double r)
{
    m_radius = r;
    return *this;
}

CGeoSphere& CGeoSphere::set(double radius, const CGeoPoint3d& center)
{
    m_radius = radius;
    m_origin = center;
    return *this;
}

double CGeoSphere::area() const { return 4.0 * M_PI * m_radius * m_radius; }
// The curved area of a cap or zone of height h, without the flat discs; h equal to the diameter
// gives the whole sphere.
double CGeoSphere::area(double h) const { return 2.0 * M_PI * m_radius * h; }
double CGeoSphere::volume() const { return 4.0 * M_PI / 3.0 * m_radius * m_radius * m_radius; }
// Volume of a cap of height h, meant for h from 0 to the diameter: h equal to the radius gives
// half the sphere, twice the radius all of it.
double CGeoSphere::volume(double h) const { return M_PI * h * h * (m_radius - h / 3.0); }

} // namespace Vask
