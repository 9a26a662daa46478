// Crossings of lines with the quadric solids, extents along coordinate
// lines, plane sections and the measures of surface patches spanned by three
// points.
#include "CGeoQuadricSurfacEnt.h"

#include "CGeoEllipArc3d.h"
#include "CGeoLine3d.h"
#include "CGeoPrism.h"
#include "CGeoSegment3d.h"
#include "CGeoTriangle3d.h"
#include "GeoPrecision.h"

#include <algorithm>
#include <cmath>

namespace Vask {

namespace {

// The ellipsoid's local offsets: p - c turned by -angle about +Z.
CGeoVector3d toLocal(const CGeoVector3d& d, double angle)
{
    // With angle at 90 degrees ca is 0 and sa is 1, so (0, 1, 0) becomes (1, 0, 0): a direction at
    // the solid's own angle ends up along local +X.
    const double ca = std::cos(angle), sa = std::sin(angle);
    return CGeoVector3d(ca * d.x + sa * d.y, -sa * d.x + ca * d.y, d.z);
}

CGeoPoint3d startOf(const CGeoLinearEnt3d& e)
{
    return const_cast<CGeoLinearEnt3d&>(e).startPoint();
}
CGeoPoint3d endOf(const CGeoLinearEnt3d& e) { return const_cast<CGeoLinearEnt3d&>(e).endPoint(); }

// Orders two crossings so that p1 is the one further along the first
// coordinate in which the entity varies (x, then y, then z).
void orderAlongEntity(const CGeoVector3d& d, CGeoPoint3d& p1, CGeoPoint3d& p2)
{
    // The order follows the coordinate axis, not the sense of d: with d = (-5, 0, 0) k is 0 and p1
    // is still the crossing with the larger x.
    const double e = CGeoContext::gTol.equalPoint();
    const int k = std::fabs(d.x) > e ? 0 : (std::fabs(d.y) > e ? 1 : 2);
    auto key = [k](const CGeoPoint3d& p) { return k == 0 ? p.x : (k == 1 ? p.y : p.z); };
    if (key(p1) < key(p2))
        std::swap(p1, p2);
}

} // namespace

// Each branch solves for the unbounded line through the two end points; the tail then drops
// crossings the entity itself does not reach. The result is true just when count ends as 1 or 2.
// On false, p1 and p2 may have been written all the same.
bool CGeoQuadricSurfacEnt::intersectWith(const CGeoLinearEnt3d& line, int& count, CGeoPoint3d& p1,
                                         CGeoPoint3d& p2) const
{
    count = 0;
    const CGeoTol& g = CGeoContext::gTol;
    const double eqP = g.equalPoint();
    const CGeoPoint3d S = startOf(line), E = endOf(line);
    const CGeoVector3d d = E - S;
    if (d.length() <= eqP)
        return false;

    if (IsKindOf(CGeoSphere::GetThisClass())) {
        // |S + t d - c|^2 = r^2, worked relative to S.
        const CGeoVector3d s = S - m_origin;
        double t1 = 0.0, t2 = 0.0;
        // t is measured in units of d, 0 at S and 1 at E, and dividing by a makes the leading
        // coefficient 1. For radius 3 about the origin, S = (-5, 0, 0) and E = (5, 0, 0) the
        // equation is t^2 - t + 0.16 = 0, so t is 0.2 and 0.8 and the crossings lie at x = -3 and
        // x = 3; the ordering puts x = 3 in p1.
        const double a = d.dotProduct(d);
        const int n = quadratic(1.0, 2.0 * s.dotProduct(d) / a,
                                (s.dotProduct(s) - m_radius * m_radius) / a, t1, t2, eqP);
        if (n == 0)
            return false;
        p1 = S + d * t1;
        p2 = S + d * t2;
        orderAlongEntity(d, p1, p2);
        count = n;
    } else if (IsKindOf(CGeoCylinder::GetThisClass())) {
        // With unit vectors t is a length and C the cosine between line and axis. The lateral
        // surface is taken as unbounded along the axis.
        CGeoVector3d u = d;
        u.normalize(g);
        CGeoVector3d w = m_axis;
        w.normalize(g);
        // Parallel lines must leave before the divisions below, where n.length() and 1 - C * C
        // would go to zero. The end points are handed back with count 0.
        if (u.isParallelTo(w, g)) {
            p1 = S;
            p2 = E;
            return false;
        }
        // Distance and nearest point between the entity's line and the axis.
        const CGeoVector3d s = S - m_origin;
        const CGeoVector3d n = u.crossProduct(w);
        const double D = std::fabs(s.dotProduct(n)) / n.length();
        const double C = u.dotProduct(w), B = s.dotProduct(w);
        // Minimises the distance between S + u * t and its foot on the axis, m_origin + w * (B + C
        // * t).
        const double tNear = (B * C - u.dotProduct(s)) / (1.0 - C * C);
        if (std::fabs(D - m_radius) < eqP) {
            p1 = p2 = S + u * tNear;
            count = 1;
        } else if (D < m_radius) {
            double t1 = 0.0, t2 = 0.0;
            // Squared distance from the axis set equal to the squared radius: |s + u t|^2 - (B + C
            // t)^2 = r^2, divided by 1 - C^2.
            const double k = 1.0 - C * C;
            count = quadratic(1.0, (2.0 * u.dotProduct(s) - 2.0 * B * C) / k,
                              (s.dotProduct(s) - B * B - m_radius * m_radius) / k, t1, t2, eqP);
            if (count == 0)
                return false;
            p1 = S + u * t1;
            p2 = S + u * t2;
        } else {
            // A miss still reports the closest pair: p1 on the entity's line, p2 on the axis.
            p1 = S + u * tNear;
            p2 = m_origin + w * (B + C * tNear);
            return false;
        }
    } else if (IsKindOf(CGeoEllipsoid::GetThisClass())) {
        const double a = m_coefficients[0], b = m_coefficients[1], c = m_coefficients[2];
        const CGeoVector3d s = toLocal(S - m_origin, m_angle);
        const CGeoVector3d dl = toLocal(d, m_angle);
        // Dividing by the semi-axes turns the ellipsoid into the unit sphere. The turn and the
        // scaling are linear, so the t found there holds for the unturned S and d as well.
        const CGeoVector3d sn(s.x / a, s.y / b, s.z / c), dn(dl.x / a, dl.y / b, dl.z / c);
        const double qa = dn.dotProduct(dn);
        double t1 = 0.0, t2 = 0.0;
        count = quadratic(1.0, 2.0 * sn.dotProduct(dn) / qa, (sn.dotProduct(sn) - 1.0) / qa, t1, t2,
                          eqP);
        if (count == 0)
            return false;
        p1 = S + d * t1;
        p2 = S + d * t2;
    } else {
        return false;
    }

    // Keep the crossings within the entity's reach (the rounding of survey
    // coordinates widens the point tolerance).
    const CGeoTol onTol = precision::widened(g, precision::roundingSlack({S, E, p1, p2}));
    const bool on1 = line.isOn(p1, onTol), on2 = line.isOn(p2, onTol);
    // When one of two crossings is within reach, it is copied over the other so that p1 and p2
    // agree. When both tests give the same answer, on1 alone decides between keeping two and
    // keeping none.
    if (count == 2) {
        if (on1 && !on2) {
            p2 = p1;
            count = 1;
        } else if (on2 && !on1) {
            p1 = p2;
            count = 1;
        } else if (!on1) {
            count = 0;
        }
    } else if (count == 1 && !on1) {
        count = 0;
    }
    return count > 0;
}

// dir has to be +X, +Y or +Z, and u and v are the other two coordinates in x, y, z order; what
// matches neither +Z nor +Y is placed as for +X. For a sphere of radius 5 about (0, 0, 10), u = 3,
// v = 0 and dir = +Z give lo = 6 and hi = 14.
bool CGeoQuadricSurfacEnt::getAxisValue(double u, double v, double& lo, double& hi,
                                        const CGeoVector3d& dir) const
{
    const double eqV = CGeoContext::gTol.equalVector();
    auto dist = [&dir](const CGeoVector3d& k) { return (dir - k).length(); };
    int axis = 0;
    CGeoPoint3d p(m_origin.x, u, v);
    if (dist(CGeoVector3d(0, 0, 1)) < eqV) {
        p = CGeoPoint3d(u, v, m_origin.z);
        axis = 2;
    } else if (dist(CGeoVector3d(0, 1, 0)) < eqV) {
        p = CGeoPoint3d(u, m_origin.y, v);
        axis = 1;
    }
    int count = 0;
    CGeoPoint3d p1, p2;
    if (!intersectWith(CGeoLine3d(p, p + dir), count, p1, p2))
        return false;
    auto key = [axis](const CGeoPoint3d& q) { return axis == 0 ? q.x : (axis == 1 ? q.y : q.z); };
    lo = std::min(key(p1), key(p2));
    hi = std::max(key(p1), key(p2));
    return true;
}

// ---------------------------------------------------------------------------
// Plane sections

namespace {

// The two points where the plane meets the vertical plane X = x on a solid
// centred at c reaching rho along X. For a plane containing the vertical,
// `height(y, s)` gives the half height s of the solid over (x, y) (not a
// number when outside), the points being checked against the plane; else
// `coefficients(e, qa, qb, qc)` gives the quadratic in y with
// e = C c.z + A x + D.
template <class Height, class Coefficients>
bool sectionAtAbscissa(const CGeoPlane& plane, double x, const CGeoPoint3d& c, double rho,
                       Height height, Coefficients coefficients, CGeoPoint3d& p1, CGeoPoint3d& p2)
{
    const double eqP = CGeoContext::gTol.equalPoint();
    if (x < c.x - rho - eqP || x > c.x + rho + eqP)
        return false;
    double A, B, C, D;
    plane.getCoefficients(A, B, C, D);
    // A plane holding the vertical fixes a single y over x. With B near zero as well it is
    // perpendicular to X and fixes no y at all.
    if (std::fabs(C) < eqP) {
        if (std::fabs(B) < eqP)
            return false;
        const double y = -(A * x + D) / B;
        const double s = height(y);
        if (!std::isfinite(s))
            return false;
        const CGeoPoint3d lo(x, y, c.z - s), hi(x, y, c.z + s);
        if (!(plane.distanceTo(lo) < eqP && plane.distanceTo(hi) < eqP))
            return false;
        p1 = lo;
        p2 = hi;
        return true;
    }
    double qa, qb, qc;
    // Putting z - c.z = -(B y + e) / C from the plane into the solid's equation leaves y as the
    // sole unknown. For the plane z = 0 and a sphere of radius 5 about the origin, x = 3 gives y^2
    // - 16 = 0, hence y = -4 and y = 4.
    coefficients(C * c.z + A * x + D, qa, qb, qc);
    double y1 = 0.0, y2 = 0.0;
    if (quadratic(qa, qb, qc, y1, y2, eqP) == 0)
        return false;
    p1.set(x, y1, -(B * y1 + A * x + D) / C);
    p2.set(x, y2, -(B * y2 + A * x + D) / C);
    return true;
}

} // namespace

bool CGeoSphere::intersectWithPlane(const CGeoPlane& plane, double x, CGeoPoint3d& p1,
                                    CGeoPoint3d& p2) const
{
    const CGeoPoint3d& c = m_origin;
    const double r = m_radius;
    double A, B, C, D;
    plane.getCoefficients(A, B, C, D);
    return sectionAtAbscissa(
        plane, x, c, r,
        [&](double y) { return std::sqrt(r * r - (x - c.x) * (x - c.x) - (y - c.y) * (y - c.y)); },
        [&](double e, double& qa, double& qb, double& qc) {
            qa = B * B + C * C;
            qb = 2.0 * e * B - 2.0 * C * C * c.y;
            qc = C * C * c.y * c.y + e * e - (r * r - (x - c.x) * (x - c.x)) * C * C;
        },
        p1, p2);
}

// pts must have room for two points. The quadratic is the ellipsoid's equation at this x,
// multiplied by (b * cz)^2.
bool CGeoEllipsoid::intersectWithPlane(const CGeoPlane& plane, double x,
                                       CGeoPoint3d* const pts) const
{
    const CGeoPoint3d& c = m_origin;
    const double a = m_coefficients[0], b = m_coefficients[1], cz = m_coefficients[2];
    double A, B, C, D;
    plane.getCoefficients(A, B, C, D);
    return sectionAtAbscissa(
        plane, x, c, a,
        [&](double y) {
            return cz * std::sqrt(1.0 - (x - c.x) * (x - c.x) / (a * a) -
                                  (y - c.y) * (y - c.y) / (b * b));
        },
        [&](double e, double& qa, double& qb, double& qc) {
            const double bc = b / C;
            qa = bc * B * bc * B + cz * cz;
            qb = 2.0 * (bc * bc * B * e - c.y * cz * cz);
            qc = (bc * e) * (bc * e) + (c.y * cz) * (c.y * cz) -
                 (1.0 - (x - c.x) * (x - c.x) / (a * a)) * (cz * b) * (cz * b);
        },
        pts[0], pts[1]);
}

bool CGeoEllipsoid::intersectWithPlane(double y, CGeoEllipArc3d& arc) const
{
    const double eqP = CGeoContext::gTol.equalPoint();
    const CGeoPoint3d& c = m_origin;
    const double a = m_coefficients[0], b = m_coefficients[1], cz = m_coefficients[2];
    if (!(c.y - b + eqP < y && y < c.y + b - eqP))
        return false;
    // Both semi-axes shrink by the same factor: 3 off the centre with b = 5 gives k = 0.8. The
    // margin tested above keeps the root real and the ellipse from collapsing to a point.
    const double k = std::sqrt(1.0 - (y - c.y) * (y - c.y) / (b * b));
    arc.set(CGeoPoint3d(c.x, y, c.z), CGeoVector3d(0.0, 1.0, 0.0), a * k, cz * k);
    return true;
}

// ---------------------------------------------------------------------------
// Patch measures

namespace {

// Three distinct surface points that are not on one line.
bool patchCorners(const CGeoQuadricSurfacEnt& solid, const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                  const CGeoPoint3d& p3)
{
    const CGeoTol& g = CGeoContext::gTol;
    return !p1.isConllinear(p2, p3, g) && solid.isOn(p1, g) && solid.isOn(p2, g) &&
           solid.isOn(p3, g);
}

// The central angles between the three directions from the centre.
void centralAngles(const CGeoPoint3d& c, const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                   const CGeoPoint3d& p3, double& alpha, double& beta, double& gamma)
{
    const CGeoTol& g = CGeoContext::gTol;
    // alpha lies opposite p3, beta opposite p1 and gamma opposite p2; the corner angles in the
    // ellipsoid's area() depend on that pairing.
    const CGeoVector3d w1 = p1 - c, w2 = p2 - c, w3 = p3 - c;
    alpha = w1.angleTo(w2, g);
    beta = w2.angleTo(w3, g);
    gamma = w3.angleTo(w1, g);
}

} // namespace

double CGeoSphere::area(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const
{
    if (!patchCorners(*this, p1, p2, p3))
        return 0.0;
    double alpha, beta, gamma;
    centralAngles(m_origin, p1, p2, p3, alpha, beta, gamma);
    // L'Huilier's theorem for the spherical excess.
    const double s = (alpha + beta + gamma) / 2.0;
    // For an octant the three angles are pi/2, s is 3 pi/4 and the excess comes out as pi/2, so
    // the area is an eighth of 4 pi r^2.
    const double excess =
        4.0 * std::atan(std::sqrt(std::tan(s / 2.0) * std::tan((s - alpha) / 2.0) *
                                  std::tan((s - beta) / 2.0) * std::tan((s - gamma) / 2.0)));
    return m_radius * m_radius * excess;
}

// The sector between the centre and the patch has the volume of a cone, area times radius over 3.
// Rejected corners give 0 through area().
double CGeoSphere::volume(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const
{
    return area(p1, p2, p3) * m_radius / 3.0;
}

double CGeoEllipsoid::area(const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                           const CGeoPoint3d& p3) const
{
    if (!patchCorners(*this, p1, p2, p3))
        return 0.0;
    double alpha, beta, gamma;
    centralAngles(m_origin, p1, p2, p3, alpha, beta, gamma);
    const double ca = std::cos(alpha), cb = std::cos(beta), cg = std::cos(gamma);
    const double sa = std::sin(alpha), sb = std::sin(beta), sg = std::sin(gamma);
    // Spherical law of cosines: a1, a2 and a3 are the angles at p1, p2 and p3, and what their sum
    // has beyond pi is the excess.
    const double a3 = std::acos((ca - cg * cb) / (sg * sb));
    const double a1 = std::acos((cb - cg * ca) / (sg * sa));
    const double a2 = std::acos((cg - cb * ca) / (sb * sa));
    const double excess = a1 + a2 + a3 - M_PI;
    // The result is an estimate: r is the radius of the sphere of equal volume, 2 for semi-axes 1,
    // 2 and 4. Where that sphere's patch is smaller than the flat triangle, the flat area enlarged
    // by the excess is returned instead.
    const double r = std::cbrt(m_coefficients[0] * m_coefficients[1] * m_coefficients[2]);
    const double flat = CGeoTriangle3d(p1, p2, p3).area();
    return flat > r * r * excess ? (excess + 1.0) * flat : r * r * excess;
}

double CGeoCylinder::areaLateral(const CGeoPoint3d& p1, const CGeoPoint3d& p2,
                                 const CGeoPoint3d& p3) const
{
    if (!patchCorners(*this, p1, p2, p3))
        return 0.0;
    const CGeoTol& g = CGeoContext::gTol;
    const CGeoPoint3d p[3] = {p1, p2, p3};
    const CGeoLine3d axisLine(m_origin, m_origin + m_axis);
    // Looks for the corner of middle height, whose level plane cuts the opposite side. The chord
    // from it to the cut x splits the patch into an upper and a lower part on a common base.
    for (int i = 0; i < 3; ++i) {
        const CGeoPlane level(p[i], m_axis);
        const CGeoLineSeg3d other(p[(i + 1) % 3], p[(i + 2) % 3]);
        CGeoPoint3d x;
        if (!level.intersectWith(other, x, g))
            continue;
        const double h = axisLine.distanceTo(CGeoLine3d(p[i], x));
        // phi is half the angle the chord subtends at the axis; the min keeps rounding from
        // pushing acos out of its range. With radius 5 and h = 3 the arc is 2 * 0.9273 * 5 =
        // 9.273, and heights 2 and 4 give 9.273 * 6 / 2 = 27.82.
        const double phi = std::acos(std::min(1.0, h / m_radius));
        const double d1 = level.distanceTo(p[(i + 1) % 3]), d2 = level.distanceTo(p[(i + 2) % 3]);
        return phi * 2.0 * m_radius * (d1 + d2) * 0.5;
    }
    return 0.0;
}

double CGeoCylinder::area(const CGeoPoint3d& p1, const CGeoPoint3d& p2, const CGeoPoint3d& p3) const
{
    return areaLateral(p1, p2, p3);
}

} // namespace Vask
