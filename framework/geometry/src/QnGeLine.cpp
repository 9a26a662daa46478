// Lines through two points and rays.
#include "QnGeLine.h"

#include <cmath>

namespace {

// Two-sided ray-triangle test on the raw vectors; the determinant threshold
// is given. A hit may lie behind the origin.
bool rayTriangle(const QnGePoint& o, const QnGeVector& d, const QnGePoint& a, const QnGePoint& b,
                 const QnGePoint& c, double threshold, QnGePoint& out)
{
    // With T = o - a, the unknowns u, v and s solve T = u*e1 + v*e2 - s*d by Cramer's rule, and
    // all three share the denominator det.
    const QnGeVector e1 = b - a, e2 = c - a;
    const QnGeVector p = d.crossProduct(e2);
    double det = e1.dotProduct(p);
    QnGeVector t;
    // Flipping t along with det keeps the quotients unchanged and makes det positive, so the u and
    // v bounds can be tested against det without dividing.
    if (det > 0.0) {
        t = o - a;
    } else {
        t = a - o;
        det = -det;
    }
    // |det| is the length of d times twice the triangle's area times the cosine between d and the
    // normal. A tiny triangle therefore fails here just as a grazing direction does.
    if (threshold > det)
        return false;
    const double u = t.dotProduct(p);
    if (u < 0.0 || u > det)
        return false;
    const QnGeVector q = t.crossProduct(e1);
    const double v = d.dotProduct(q);
    if (v < 0.0 || u + v > det)
        return false;
    // Division waits until the hit is certain. For o = (0.25, 0.25, 1), d = (0, 0, -1) and the
    // triangle (0,0,0), (1,0,0), (0,1,0): det = 1, u = v = 0.25, s = 1, so out = (0.25, 0.25, 0).
    const double s = e2.dotProduct(q) / det;
    out = QnGePoint(o.x + s * d.x, o.y + s * d.y, o.z + s * d.z);
    return true;
}

} // namespace

// ------------------------------------------------------------------ QnGeLine

QnGeLine::QnGeLine() : mStart{0.0, 0.0, 0.0}, mEnd{0.0, 0.0, 0.0} {}

QnGeLine::QnGeLine(const QnGePoint& start, const QnGePoint& end)
    : mStart{start.x, start.y, start.z},
      mEnd{end.x, end.y, end.z}
{
}

// The second point lies 100 times v away from the first, so end minus start is 100 * v and not v.
// Code that reads the raw difference sees that factor.
QnGeLine::QnGeLine(const QnGePoint& point, const QnGeVector& v)
    : mStart{point.x, point.y, point.z},
      mEnd{point.x + 100.0 * v.x, point.y + 100.0 * v.y, point.z + 100.0 * v.z}
{
}

QnGeLine& QnGeLine::set(const QnGePoint& point, const QnGeVector& v)
{
    return *this = QnGeLine(point, v);
}
QnGeLine& QnGeLine::set(const QnGePoint& start, const QnGePoint& end)
{
    return *this = QnGeLine(start, end);
}

QnGeVector QnGeLine::getVector() const
{
    // A line whose two points coincide, such as a default-constructed one, has l = 0 and yields
    // NaN components.
    const double dx = mEnd[0] - mStart[0], dy = mEnd[1] - mStart[1], dz = mEnd[2] - mStart[2];
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    return QnGeVector(dx / l, dy / l, dz / l);
}

QnGeVector QnGeLine::getNormDirectionVector() const { return getVector(); }

void QnGeLine::get(QnGePoint& point, QnGeVector& v) const
{
    // The vector is the raw difference of the stored points; getVector gives the unit one.
    point = startPoint();
    v = endPoint() - startPoint();
}

bool QnGeLine::onLine(const QnGePoint& p) const
{
    const double *s = mStart, *e = mEnd;
    const double d = s[0] * (e[1] * p.z - e[2] * p.y) - s[1] * (e[0] * p.z - e[2] * p.x) +
                     s[2] * (e[0] * p.y - e[1] * p.x);
    return std::fabs(d) < 1e-8;
}

bool QnGeLine::getLineInterPoint(const QnGeLine& other, QnGePoint& out, const QnGeTol& tol) const
{
    const QnGePoint p1 = startPoint(), p2 = other.startPoint();
    const QnGeVector d1 = endPoint() - p1, d2 = other.endPoint() - p2;
    const QnGeVector n = d1.crossProduct(d2);
    // l is |d1|^2 * |d2|^2 * sin^2 of the angle, so the parallel test depends on how far apart the
    // defining points lie as well as on the angle.
    const double l = n.lengthSqrd();
    if (tol.equalPoint() > l)
        return false;
    // t and s are unclamped, so the lines count as infinite. For (0,0,0)-(2,0,0) and
    // (1,-1,0)-(1,1,0), l = 16 and t = s = 8 / 16 = 0.5, which puts both q1 and q2 at (1, 0, 0).
    const double t = (p2 - p1).crossProduct(d2).dotProduct(n) / l;
    const double s = (p1 - p2).crossProduct(d1).dotProduct(d2.crossProduct(d1)) / l;
    const QnGePoint q1 = p1 + d1 * t, q2 = p2 + d2 * s;
    // q1 and q2 are the closest points of the two lines, so a gap between them means skew lines.
    // The negated comparison also rejects a NaN distance.
    if (!((q2 - q1).length() < tol.equalPoint()))
        return false;
    out = QnGePoint(q1.x, q1.y, q1.z);
    return true;
}

double QnGeLine::getLeastDistance(const QnGePoint& p) const
{
    const QnGeVector w = endPoint() - startPoint();
    // The cross product is the area of the parallelogram over w; dividing by its base leaves the
    // height. Coincident defining points give 0 / 0.
    return (p - startPoint()).crossProduct(w).length() / w.length();
}

QnGePoint QnGeLine::getPointProjection(const QnGePoint& p, const QnGeTol&) const
{
    const QnGePoint s = startPoint();
    const QnGeVector v = p - s, w = endPoint() - s;
    return s + w * (v.dotProduct(w) / w.lengthSqrd());
}

// ------------------------------------------------------------------- QnGeRay

QnGeRay::QnGeRay() : mOrigin(QnGePoint::kOrigin), mDirection(0.0, 0.0, 1.0) {}

QnGeRay::QnGeRay(const QnGeRay& other) : mOrigin(other.mOrigin), mDirection(other.mDirection)
{
    mOrigin.w = other.mOrigin.w;
}

QnGeRay& QnGeRay::operator=(const QnGeRay& other)
{
    mOrigin = other.mOrigin; // all four coordinates
    mDirection = other.mDirection;
    return *this;
}

QnGeRay::QnGeRay(const QnGePoint& origin, const QnGeVector& direction)
    : mOrigin(origin),
      mDirection(direction)
{
    mOrigin.w = origin.w;
}

// The direction keeps the length of through - origin, so parameter 1 along the ray lands on
// through.
QnGeRay::QnGeRay(const QnGePoint& origin, const QnGePoint& through)
    : mOrigin(origin),
      mDirection(through - origin)
{
    mOrigin.w = origin.w;
}

QnGeRay& QnGeRay::set(const QnGePoint& origin, const QnGeVector& direction)
{
    return *this = QnGeRay(origin, direction);
}

QnGeRay& QnGeRay::set(const QnGePoint& origin, const QnGePoint& through)
{
    return *this = QnGeRay(origin, through);
}

QnGePoint QnGeRay::getOrigin() { return mOrigin; }
QnGeVector QnGeRay::getDirection() { return mDirection; }
QnGeVector QnGeRay::getDirectionNormalized() { return mDirection.normal(QnGeContext::gTol); }

bool QnGeRay::getTriangleIntersection(const QnGePoint& a, const QnGePoint& b, const QnGePoint& c,
                                      QnGePoint& out, const QnGeTol& tol)
{
    // The stored direction goes in at its own length, which scales the determinant compared with
    // the tolerance. As in the helper, a hit behind the origin still returns true.
    return rayTriangle(mOrigin, mDirection, a, b, c, tol.parallelVector(), out);
}

bool ge_ray_triangle_intersection(const QnGeVector& direction, const QnGePoint& origin,
                                  const QnGePoint* vertices, QnGePoint& out)
{
    // A local copy is normalised, so the caller's direction stays as it was and the fixed
    // threshold no longer depends on its length. The vertices pointer must address at least three
    // points.
    QnGeVector d(direction);
    d.normalize(QnGeContext::gTol);
    return rayTriangle(origin, d, vertices[0], vertices[1], vertices[2],
                       static_cast<double>(0.0001f), out);
}
