/*
 * Keeps a triangle as three corners and a unit normal worked out from them, and a face that adds
 * its own face normal and up to three corner normals. Moving or reordering corners goes through
 * set(), which keeps the plane normal in step with them. Assigning a triangle to a face resets the
 * added normals to the plane normal, so other normals have to be given afterwards.
 */
#include "CGeoTriangle3d.h"

#include <algorithm>
#include <cmath>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoTriangle3d, CGeoEntity3d)
VASK_IMPLEMENT_DYNCREATE(CGeoTriangleFace, CGeoTriangle3d)

namespace {

CGeoVector3d unitOrZero(const CGeoVector3d& v)
{
    // A zero, NaN or overflowing length gives the zero vector instead of a division; (3, 4, 0)
    // gives (0.6, 0.8, 0).
    const double len = std::sqrt(v.lengthSqrd());
    if (!(len > 0.0) || !std::isfinite(len))
        return CGeoVector3d(0.0, 0.0, 0.0);
    return CGeoVector3d(v.x / len, v.y / len, v.z / len);
}

} // namespace

CGeoTriangle3d::CGeoTriangle3d() : m_b(1.0, 0.0, 0.0), m_c(0.0, 1.0, 0.0), m_normal(0.0, 0.0, 1.0)
{
}

CGeoTriangle3d::CGeoTriangle3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
{
    set(a, b, c);
}

void CGeoTriangle3d::set(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
{
    m_origin = a;
    m_b = b;
    m_c = c;
    // Edges are scaled to unit length before the cross product: with edges of 1e-100 the raw
    // product's squared length would underflow to zero and lose the normal.
    const CGeoVector3d e1 = unitOrZero(b - a);
    const CGeoVector3d e2 = unitOrZero(c - a);
    m_normal = unitOrZero(e1.crossProduct(e2));
}

double CGeoTriangle3d::area() const
{
    return 0.5 * std::sqrt((m_b - m_origin).crossProduct(m_c - m_origin).lengthSqrd());
}

CGeoExtents3d CGeoTriangle3d::extents() const
{
    return CGeoExtents3d(std::min({m_origin.x, m_b.x, m_c.x}), std::min({m_origin.y, m_b.y, m_c.y}),
                         std::min({m_origin.z, m_b.z, m_c.z}), std::max({m_origin.x, m_b.x, m_c.x}),
                         std::max({m_origin.y, m_b.y, m_c.y}),
                         std::max({m_origin.z, m_b.z, m_c.z}));
}

bool CGeoTriangle3d::isCoincidenceTo(const CGeoTriangle3d& other, const CGeoTol& tol) const
{
    // Corner order and turning sense do not count, and several corners of other may match the same
    // corner here.
    for (unsigned i = 0; i < 3; ++i) {
        const CGeoPoint3d& q = other[i];
        if (!q.isEqualTo(m_origin, tol) && !q.isEqualTo(m_b, tol) && !q.isEqualTo(m_c, tol))
            return false;
    }
    return true;
}

CGeoTriangle3d& CGeoTriangle3d::transformBy(const CGeoMatrix3d& m)
{
    CGeoPoint3d a, b, c;
    a.setToProduct(m, m_origin);
    b.setToProduct(m, m_b);
    c.setToProduct(m, m_c);
    set(a, b, c);
    return *this;
}

void CGeoTriangle3d::swapBC()
{
    // Copies are needed because set() takes references and overwrites m_b before it reads its
    // third argument.
    const CGeoPoint3d a = m_origin, b = m_b, c = m_c;
    set(a, c, b);
}

CGeoTriangleFace::CGeoTriangleFace(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c)
    : CGeoTriangle3d(a, b, c)
{
}

CGeoTriangleFace::CGeoTriangleFace(const CGeoTriangle3d& t) { *this = t; }

CGeoTriangleFace& CGeoTriangleFace::operator=(const CGeoTriangle3d& t)
{
    // Assigning a face to itself must not reset its own normals.
    if (static_cast<const CGeoTriangle3d*>(this) == &t)
        return *this;
    CGeoTriangle3d::operator=(t);
    m_faceNormal = m_normal;
    m_corners[0] = m_corners[1] = m_corners[2] = m_normal;
    m_cornerCount = 3;
    return *this;
}

void CGeoTriangleFace::setNormals(const std::vector<CGeoVector3d>& corners,
                                  const CGeoVector3d& face)
{
    if (!corners.empty()) {
        // One or two normals shrink the count, while an empty list keeps the stored ones.
        m_cornerCount = static_cast<uint8_t>(std::min<size_t>(corners.size(), 3));
        for (unsigned i = 0; i < m_cornerCount; ++i)
            m_corners[i] = corners[i];
    }
    // A face normal shorter than the tolerance leaves the previous one in place.
    if (!(face.length() < CGeoContext::gTol.equalVector()))
        m_faceNormal = face;
}

void CGeoTriangleFace::getNormals(std::vector<CGeoVector3d>& out) const
{
    out.assign(m_corners, m_corners + m_cornerCount);
}

void CGeoTriangleFace::setAllNormals(const CGeoVector3d corners[3], const CGeoVector3d& face)
{
    for (unsigned i = 0; i < 3; ++i)
        m_corners[i] = corners[i];
    m_cornerCount = 3;
    m_faceNormal = face;
}

double CGeoTriangleFace::volume() const
{
    // Signed volume of the tetrahedron to the coordinate origin: corners (1,0,0), (0,1,0), (0,0,1)
    // give 1/6, and swapping two flips the sign.
    return m_origin.asVector().dotProduct(m_b.asVector().crossProduct(m_c.asVector())) / 6.0;
}

} // namespace Vask
