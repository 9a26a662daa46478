/*
 * Keeps an ellipse by centre, two radii and a normal, and intersects it with lines and segments.
 * The geometry is worked in the x-z plane: the first radius lies along x, the second along z, and
 * crossings take the centre's y. The normal is stored, copied and exported, but the inside test
 * and the intersections do not read it. The segment overload runs the line overload and then
 * filters its points, and the linear entity passes its end points on to the segment overload.
 */
#include "CGeoEllipArc3d.h"

#include "CGeoLine3d.h"
#include "CGeoSegment3d.h"
#include "GeoRecordLines.h"

#include <algorithm>
#include <cmath>

namespace Vask {

CGeoEllipArc3d::CGeoEllipArc3d(const CGeoPoint3d& center, const CGeoVector3d& normal,
                               double radius1, double radius2)
    : m_radius1(radius1),
      m_radius2(radius2),
      m_normal(normal)
{
    m_origin = center;
}

// The base is default-constructed here, so m_origin is the one piece of its state carried over by
// hand.
CGeoEllipArc3d::CGeoEllipArc3d(const CGeoEllipArc3d& other)
    : CGeoCurve3d(),
      m_radius1(other.m_radius1),
      m_radius2(other.m_radius2),
      m_normal(other.m_normal)
{
    m_origin = other.m_origin;
}

CGeoEllipArc3d& CGeoEllipArc3d::operator=(const CGeoEllipArc3d& other)
{
    if (this != &other)
        set(other.m_origin, other.m_normal, other.m_radius1, other.m_radius2);
    return *this;
}

CGeoEllipArc3d& CGeoEllipArc3d::set(const CGeoPoint3d& center, const CGeoVector3d& normal,
                                    double radius1, double radius2)
{
    m_origin = center;
    m_normal = normal;
    m_radius1 = radius1;
    m_radius2 = radius2;
    return *this;
}

void CGeoEllipArc3d::getParameter(double& radius1, double& radius2) const
{
    radius1 = m_radius1;
    radius2 = m_radius2;
}

// Sums the squared offsets divided by the squared radii; below 1 is inside, and a sum within
// tolerance of 1 counts as on the edge. With radii 2 and 1 about the origin, (1, 0, 0.5) gives
// 0.25 + 0.25 = 0.5 and returns 1. The y test has no tolerance: p must have exactly the centre's
// y.
int CGeoEllipArc3d::isInEllip(const CGeoPoint3d& p) const
{
    const CGeoPoint3d& c = m_origin;
    const double s = std::pow(p.z - c.z, 2) / std::pow(m_radius2, 2) +
                     std::pow(p.x - c.x, 2) / std::pow(m_radius1, 2);
    if (s < 1.0 || std::fabs(s - 1.0) < CGeoContext::gTol.equalPoint())
        return p.y == c.y ? 1 : 0;
    return 0;
}

// Treats the line as endless and looks at its x-z projection; the y of its points is not read. Two
// crossings come out in ascending x, or in ascending z for a line of constant x.
bool CGeoEllipArc3d::intersectWith(const CGeoLine3d& line, std::vector<CGeoPoint3d>& points) const
{
    points.clear();
    const CGeoPoint3d& c = m_origin;
    const double r1 = m_radius1, r2 = m_radius2;
    const double t = CGeoContext::gTol.equalPoint();
    CGeoLine3d l(line);
    const CGeoPoint3d s = l.startPoint(), e = l.endPoint();
    // Oblique line: z = k x + q put into the ellipse equation gives alpha x² + beta x + gamma = 0.
    // For radii 2 and 1 about the origin and the line z = x, alpha is 5, beta 0, gamma -4 and
    // delta 80, so x is about -0.894 and 0.894.
    if (s.x != e.x && s.z != e.z) {
        const double k = (s.z - e.z) / (s.x - e.x);
        const double q = (e.z * s.x - e.x * s.z) / (s.x - e.x);
        const double alpha = r2 * r2 + (r1 * k) * (r1 * k);
        const double beta = 2.0 * (r1 * r1 * k * (q - c.z) - r2 * r2 * c.x);
        const double gamma =
            r2 * r2 * c.x * c.x + r1 * r1 * (q - c.z) * (q - c.z) - r1 * r1 * r2 * r2;
        const double delta = beta * beta - 4.0 * alpha * gamma;
        auto at = [&](double x) { points.emplace_back(x, c.y, k * x + q); };
        // A delta within the tolerance of zero counts as a touch and gives one point, not two
        // nearly equal ones or none.
        if (delta > t) {
            at((-beta - std::sqrt(delta)) / (2.0 * alpha));
            at((-beta + std::sqrt(delta)) / (2.0 * alpha));
        } else if (delta > -t) {
            at(-beta / (2.0 * alpha));
        }
    } else if (s.x != e.x) {
        const double q = s.z;
        // The touch at the lowest or highest z is tested first, because rounding could make h
        // slightly negative there and lose the point.
        if (std::fabs(q - (c.z - r2)) < t || std::fabs(q - (c.z + r2)) < t) {
            points.emplace_back(c.x, c.y, q);
        } else {
            // h is the squared half width of the ellipse at height q; a negative value means that
            // the line passes above or below it.
            const double h = (1.0 - (q - c.z) * (q - c.z) / (r2 * r2)) * r1 * r1;
            if (h >= 0.0) {
                points.emplace_back(c.x - std::sqrt(h), c.y, q);
                points.emplace_back(c.x + std::sqrt(h), c.y, q);
            }
        }
    } else if (s.z != e.z) {
        const double x = s.x;
        if (std::fabs(x - (c.x - r1)) < t || std::fabs(x - (c.x + r1)) < t) {
            points.emplace_back(x, c.y, c.z);
        } else {
            const double h = (1.0 - (x - c.x) * (x - c.x) / (r1 * r1)) * r2 * r2;
            if (h >= 0.0) {
                points.emplace_back(x, c.y, c.z - std::sqrt(h));
                points.emplace_back(x, c.y, c.z + std::sqrt(h));
            }
        }
    } else {
        // The projection is a single point, as for a line along y, so there is no direction to
        // intersect.
        return false;
    }
    return !points.empty();
}

bool CGeoEllipArc3d::intersectWith(const CGeoLineSeg3d& seg, std::vector<CGeoPoint3d>& points) const
{
    points.clear();
    CGeoLineSeg3d sg(seg);
    const CGeoPoint3d s = sg.startPoint(), e = sg.endPoint();
    // The returned flag is not needed: the filter below may still empty the list, and the result
    // is taken from what remains.
    intersectWith(CGeoLine3d(s, e), points);
    // Keep the crossings within the segment's reach: along x, or along z when
    // the segment runs along Z (its x range is then a single value).
    const bool alongZ = s.x == e.x;
    const double lo = alongZ ? std::min(s.z, e.z) : std::min(s.x, e.x);
    const double hi = alongZ ? std::max(s.z, e.z) : std::max(s.x, e.x);
    const double t = CGeoContext::gTol.equalPoint();
    points.erase(std::remove_if(points.begin(), points.end(),
                                [&](const CGeoPoint3d& p) {
                                    const double v = alongZ ? p.z : p.x;
                                    // The tolerance keeps a crossing that belongs to an end point
                                    // but was rounded to just outside the segment.
                                    const bool aboveLo = lo < v || std::fabs(v - lo) < t;
                                    const bool belowHi = v < hi || std::fabs(v - hi) < t;
                                    return !(aboveLo && belowHi);
                                }),
                 points.end());
    return !points.empty();
}

bool CGeoEllipArc3d::exportFile(const CString& path) const
{
    // The order of the eight numbers is a contract with fromFile, which reads them back by
    // position.
    return record::writeLine(path, {m_origin.x, m_origin.y, m_origin.z, m_normal.x, m_normal.y,
                                    m_normal.z, m_radius1, m_radius2});
}

bool CGeoEllipArc3d::fromFile(const CString& path)
{
    std::vector<double> v;
    // Nothing is assigned before the read has succeeded, so a failure leaves the ellipse with its
    // old values.
    if (!record::readLastLine(path, 8, v))
        return false;
    set(CGeoPoint3d(v[0], v[1], v[2]), CGeoVector3d(v[3], v[4], v[5]), v[6], v[7]);
    return true;
}

bool CGeoLinearEnt3d::intersectWith(const CGeoEllipArc3d& ellipse,
                                    std::vector<CGeoPoint3d>& points) const
{
    return ellipse.intersectWith(CGeoLineSeg3d(m_start, m_end), points);
}

} // namespace Vask
