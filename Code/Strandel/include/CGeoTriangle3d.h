// Triangles of the kernel's meshes: the plain triangle CGeoTriangle3d and the
// mesh face CGeoTriangleFace, which also carries corner and face normals.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoPoint3d.h"
#include "CGeoVector3d.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Vask {

class CGeoPlane;
class CGeoCircArc3d;
class CGeoLinearEnt3d;
class CGeoLine3d;
class CGeoLineSeg3d;
class CGeoRay3d;
class CGeoTriangle2d;

// Three vertices A, B, C and the unit normal of their plane. Vertex A is the
// plane's origin (the entity's anchor point).
class STRANDEL_API CGeoTriangle3d : public CGeoEntity3d {
    VASK_DECLARE_DYNCREATE(CGeoTriangle3d)
public:
    // The unit right triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) with normal +z.
    CGeoTriangle3d();
    CGeoTriangle3d(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c);
    // The plan triangle lifted to z = 0, vertices in the same order.
    explicit CGeoTriangle3d(const CGeoTriangle2d& t);
    CGeoTriangle3d(const CGeoTriangle3d&) = default;
    CGeoTriangle3d& operator=(const CGeoTriangle3d&) = default;
    ~CGeoTriangle3d() override = default;

    // Sets the vertices and recomputes the normal: the cross product of the
    // normalised edges B - A and C - A, normalised; (0, 0, 0) for a triangle
    // without area.
    void set(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c);

    const CGeoPoint3d& A() const { return m_origin; }
    const CGeoPoint3d& B() const { return m_b; }
    const CGeoPoint3d& C() const { return m_c; }
    // Vertex 1 or 2 for those indexes, vertex 0 for any other value.
    const CGeoPoint3d& operator[](unsigned i) const
    {
        return i == 1 ? m_b : (i == 2 ? m_c : m_origin);
    }
    const CGeoVector3d& normal() const { return m_normal; }

    // Half the length of (B - A) x (C - A).
    double area() const;
    CGeoExtents3d extents() const;
    // Each vertex of `other` equals some vertex of this triangle under tol.
    bool isCoincidenceTo(const CGeoTriangle3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // Multiplies the three vertices by m and recomputes the normal.
    CGeoTriangle3d& transformBy(const CGeoMatrix3d& m);
    // Swaps B and C; the normal is recomputed.
    void swapBC();
    // Swaps B and C and keeps the stored normal (the face turns over in its
    // vertex order only).
    void swapBCKeepNormal() { std::swap(m_b, m_c); }

    // Vertex i = 0, 1, 2 replaced and the normal recomputed; other i change
    // nothing.
    void set(const CGeoPoint3d& p, unsigned int i);
    void get(CGeoPoint3d& a, CGeoPoint3d& b, CGeoPoint3d& c) const;
    // The plane through the three vertices in their current order.
    CGeoPlane plane() const;
    // Swaps B and C, keeping the stored normal (same as swapBCKeepNormal).
    void reverse() { swapBCKeepNormal(); }
    // New (A, B, C) = old (C, A, B); the stored normal stays.
    void anticlockwise();

    // The stored normal has unit length: false for collinear or coincident
    // vertices.
    bool isValid() const;
    // The vertices equal t's in the same order.
    bool isEqualTo(const CGeoTriangle3d& t, const CGeoTol& tol = CGeoContext::gTol) const;
    // Exact lexicographic order of the centroids (x, then y, then z): a
    // strict weak order for sorting; tolerances belong to the merging step.
    bool operator<(const CGeoTriangle3d& t) const;

    bool isOnVertex(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // On one of the three edge segments.
    bool isOnEdge(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // In the plane (distance below the point tolerance) and strictly inside:
    // points on an edge or at a vertex are not inside.
    bool isInside(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const
    {
        return isOnEdge(p, tol) || isInside(p, tol);
    }
    bool isOutside(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const
    {
        return !isOn(p, tol);
    }
    // Distance to the nearest edge for a point in the plane, else the
    // distance from the supporting plane.
    double distanceTo(const CGeoPoint3d& p) const;
    // Distance from the supporting plane (stored normal).
    double planeDistance(const CGeoPoint3d& p) const;
    // The vertex nearest to p (A on ties, then B).
    CGeoPoint3d closestPointTo(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    double perimeter() const;
    // Interior angle at vertex i (radians); -1 for any other i.
    double angle(int i) const;
    // -det of the matrix of rows A, B, C (A . (C x B)).
    double determinant() const;
    // Centroid, incentre, circumcentre and orthocentre.
    CGeoPoint3d focus() const;
    CGeoPoint3d heart() const;
    CGeoPoint3d outerCore() const;
    CGeoPoint3d orthocenter() const;
    double circumradius() const;
    // Centre of the escribed circle opposite the vertex equal to p (A when p
    // is no vertex), and its radius.
    CGeoPoint3d escribedCenter(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    double escribedRadius(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    // Whether each triangle has vertices strictly on both sides of the
    // other's plane (signed volumes against the global point tolerance).
    bool isIntersectAcrossWithTri(const CGeoTriangle3d& t) const;
    // The same test; the tolerance does not enter the answer.
    bool isIntersectAcrossWithTri(const CGeoTriangle3d& t, const CGeoTol& tol) const
    {
        (void)tol;
        return isIntersectAcrossWithTri(t);
    }
    // Two coplanar triangles share interior area. Touching along edges or at
    // vertices does not count, and neither does a triangle with the same three
    // vertices (in any order, point equality under gTol): that is the same
    // face, not an overlapping one.
    bool overlap(const CGeoTriangle3d& t, const CGeoTol& tol = CGeoContext::gTol) const;

    // Relations with segments, lines and rays.
    // The segment equals an edge (either direction) or lies within one.
    bool isOn(const CGeoLineSeg3d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    // Both end points strictly inside.
    bool isInside(const CGeoLineSeg3d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    // Not on an edge, not wholly inside and not crossing the closed triangle
    // out of its plane.
    bool isOutside(const CGeoLineSeg3d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    // Both defining points within the point tolerance of the plane.
    bool isCoplanarWith(const CGeoLine3d& l, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCoplanarWith(const CGeoLineSeg3d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    // Parallel to the plane with the start point in it.
    bool isCoplanarWith(const CGeoRay3d& r, const CGeoTol& tol = CGeoContext::gTol) const;
    // Smallest distance between the line and the three edges' carriers.
    double distanceTo(const CGeoLine3d& l) const;
    // Smallest distance from the entity to a vertex (the interior is not
    // considered).
    double distanceTo(const CGeoLineSeg3d& s) const;
    double distanceTo(const CGeoRay3d& r) const;
    // The vertex nearest to the entity (A on ties, then B).
    CGeoPoint3d closestPointTo(const CGeoLinearEnt3d& e,
                               const CGeoTol& tol = CGeoContext::gTol) const;

    // Circles: circumscribed, inscribed (radius to edge 0), Euler (nine-point)
    // and escribed opposite the vertex equal to p; normal the stored normal.
    CGeoCircArc3d circumscribedCircle() const;
    CGeoCircArc3d inscribedCircle() const;
    CGeoCircArc3d eulerCircle() const;
    CGeoCircArc3d escribedCircle(const CGeoPoint3d& p,
                                 const CGeoTol& tol = CGeoContext::gTol) const;

    // The stretch in which the line, ray or segment meets the triangle's
    // boundary, oriented along e: two edge crossings give the segment between
    // them; one crossing pairs with an end of a segment e lying inside (the
    // second end wins). False for no crossing, for coincident crossings and
    // when the stretch is not in the plane; seg is written whenever one or
    // two crossings were found.
    bool intersectWithEdge(const CGeoLinearEnt3d& e, CGeoLineSeg3d& seg,
                           const CGeoTol& tol = CGeoContext::gTol) const;
    // An edge of this triangle equals an edge of t in either direction: seg
    // becomes that edge as this triangle runs it. seg is untouched on false.
    bool isCoplanarToEdge(const CGeoTriangle3d& t, CGeoLineSeg3d& seg) const;
    // The segment in which two triangles in different planes cut each other
    // (a shared edge counts). Coplanar triangles give false with seg
    // untouched; a failed search of crossing planes leaves seg as
    // ((0,0,0), (1,0,0)).
    bool intersectWithTri(const CGeoTriangle3d& t, CGeoLineSeg3d& seg,
                          const CGeoTol& tol = CGeoContext::gTol) const;
    // The triangles cut each other and pierce each other's planes.
    bool isAcrossTri(const CGeoTriangle3d& t, const CGeoTol& tol = CGeoContext::gTol) const;
    // The vertex of this triangle nearest to t by t's point distance.
    CGeoPoint3d closestPointTo(const CGeoTriangle3d& t,
                               const CGeoTol& tol = CGeoContext::gTol) const;
    // The same vertex; fit is left as it is.
    CGeoPoint3d closestFitPointTo(const CGeoTriangle3d& t, CGeoPoint3d& fit,
                                  const CGeoTol& tol = CGeoContext::gTol) const;
    // The true distance between the two closed triangles: 0 when they touch
    // or cut each other, else the smallest gap between them.
    double distanceTo(const CGeoTriangle3d& t) const;

protected:
    CGeoPoint3d m_b;
    CGeoPoint3d m_c;
    CGeoVector3d m_normal;
};

// A mesh face: a triangle with up to three corner normals and a face normal
// ((0, 0, 0) when unset).
class STRANDEL_API CGeoTriangleFace : public CGeoTriangle3d {
    VASK_DECLARE_DYNCREATE(CGeoTriangleFace)
public:
    CGeoTriangleFace() = default;
    // No normal is set.
    CGeoTriangleFace(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& c);
    CGeoTriangleFace(const CGeoTriangleFace&) = default;
    CGeoTriangleFace& operator=(const CGeoTriangleFace&) = default;
    // A face of the triangle: the face normal and the three corner normals
    // all become the triangle's unit normal.
    explicit CGeoTriangleFace(const CGeoTriangle3d& t);
    CGeoTriangleFace& operator=(const CGeoTriangle3d& t);
    ~CGeoTriangleFace() override = default;

    // Replaces the corner normals when `corners` is not empty (the first three
    // are kept), and the face normal unless `face` is shorter than the
    // equal-vector tolerance of gTol.
    void setNormals(const std::vector<CGeoVector3d>& corners, const CGeoVector3d& face);
    void getNormals(std::vector<CGeoVector3d>& out) const;
    void getNormal(CGeoVector3d& out) const { out = m_faceNormal; }
    const CGeoVector3d& faceNormal() const { return m_faceNormal; }
    unsigned cornerNormalCount() const { return m_cornerCount; }
    const CGeoVector3d& cornerNormal(unsigned i) const { return m_corners[i < 3 ? i : 0]; }
    // Sets the face normal and the three corner normals directly.
    void setAllNormals(const CGeoVector3d corners[3], const CGeoVector3d& face);
    // Signed volume of the tetrahedron of the origin and the three vertices.
    double volume() const;

private:
    CGeoVector3d m_corners[3];
    uint8_t m_cornerCount = 0;
    CGeoVector3d m_faceNormal;
};

} // namespace Vask
