// The plan triangle CGeoTriangle2d. Vertex, edge and position tests,
// measures and the edge stretch are computed in the plane; the other
// relations lift the triangle and their argument to z = 0 and use the 3D
// triangle's (CGeoTriangle3d.h).
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "GeoUbiety.h"
#include "CGeoExtents2d.h"
#include "CGeoPoint2d.h"
#include "CGeoVector2d.h"

namespace Vask {

class CGeoCircArc2d;
class CGeoLinearEnt2d;
class CGeoLine2d;
class CGeoLineSeg2d;
class CGeoRay2d;

// Vertices P0, P1, P2; edge 0 runs P0 -> P1, edge 1 P1 -> P2, edge 2
// P2 -> P0. The entity's own origin member stays at (0, 0).
class STRANDEL_API CGeoTriangle2d : public CGeoCurve2d {
public:
    // All three vertices at (0, 0).
    CGeoTriangle2d() = default;
    CGeoTriangle2d(const CGeoPoint2d& p0, const CGeoPoint2d& p1, const CGeoPoint2d& p2);
    // Copies the vertices only.
    CGeoTriangle2d(const CGeoTriangle2d& other);
    CGeoTriangle2d& operator=(const CGeoTriangle2d& other);
    ~CGeoTriangle2d() override = default;

    CGeoTriangle2d& set(const CGeoPoint2d& p0, const CGeoPoint2d& p1, const CGeoPoint2d& p2);
    // Vertex i = 0, 1, 2 replaced; other i change nothing.
    void set(const CGeoPoint2d& p, unsigned int i);
    void get(CGeoPoint2d& p0, CGeoPoint2d& p1, CGeoPoint2d& p2) const;
    // origin = P0, u = P1 - P0, v = P2 - P0.
    void get(CGeoPoint2d& origin, CGeoVector2d& u, CGeoVector2d& v) const;
    // Vertex 1 or 2 for those indexes, vertex 0 for any other.
    CGeoPoint2d operator[](unsigned int i) const { return i == 1 ? m_p1 : (i == 2 ? m_p2 : m_p0); }
    CGeoPoint2d& operator[](unsigned int i) { return i == 1 ? m_p1 : (i == 2 ? m_p2 : m_p0); }
    // Vertex 0 (not the entity's origin member).
    CGeoPoint2d origin() const { return m_p0; }
    // Swaps P1 and P2.
    void reverse();
    // New (P0, P1, P2) = old (P2, P0, P1); no orientation test.
    void anticlockwise();
    // The area is not below the projection tolerance of gTol.
    bool isValid() const;
    // P0, P1, P2 equal t's in order.
    bool isEqualTo(const CGeoTriangle2d& t, const CGeoTol& tol = CGeoContext::gTol) const;
    // Exact lexicographic order of the centroids (x, then y): a strict weak
    // order for sorting.
    bool operator<(const CGeoTriangle2d& t) const;

    // Position code: GEO_UBIETY_VERTEX0..2, GEO_UBIETY_EDGE0..2, the first
    // edge (0, 1, 2) with the point at least the vector tolerance of gTol to
    // its right (GEO_UBIETY_OUTSIDE_EDGE0..2), else GEO_UBIETY_INSIDE. The
    // triangle is taken as anticlockwise.
    _Geo_Ubiety_Enum ubietyAbout(const CGeoPoint2d& p,
                                 const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOnVertex(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOnEdge(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Strictly inside: points on an edge or at a vertex are not.
    bool isInside(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOn(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isOutside(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    // The stretch in which the line, ray or segment meets the boundary,
    // oriented along e (see CGeoTriangle3d::intersectWithEdge).
    bool intersectWithEdge(const CGeoLinearEnt2d& e, CGeoLineSeg2d& seg,
                           const CGeoTol& tol = CGeoContext::gTol) const;

    double perimeter() const;
    // Never negative.
    double area() const;
    CGeoExtents2d extents() const;
    // Interior angle at the vertex exactly equal to p, or at vertex i; -1 when
    // p is no vertex or i is not 0, 1, 2.
    double angle(const CGeoPoint2d& p) const;
    double angle(int i) const;
    // Centroid.
    CGeoPoint2d focus() const;
    // -det of the rows (x, y, 1) of P0, P1, P2: minus twice the signed area.
    double determinant() const;

    // Centres and circles: incentre, circumcentre, orthocentre, the Euler
    // (nine-point) circle, the escribed circle opposite the vertex equal to p
    // (P0 when p is no vertex).
    CGeoPoint2d heart() const;
    CGeoPoint2d outerCore() const;
    CGeoPoint2d orthocenter() const;
    CGeoCircArc2d inscribedCircle() const;
    CGeoCircArc2d circumscribedCircle() const;
    CGeoCircArc2d eulerCircle() const;
    // (p + orthocentre) / 2.
    CGeoPoint2d eulerPoint(const CGeoPoint2d& p) const;
    // Through the centroid (first point) and the circumcentre.
    CGeoLine2d eulerLine() const;
    CGeoCircArc2d escribedCircle(const CGeoPoint2d& p,
                                 const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoPoint2d escribedCenter(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    // Distances are true distances to the closed triangle, except the point
    // distance, which is the distance to the nearest edge also for a point
    // inside.
    double distanceTo(const CGeoPoint2d& p) const;
    double distanceTo(const CGeoLine2d& l) const;
    double distanceTo(const CGeoLineSeg2d& s) const;
    double distanceTo(const CGeoRay2d& r) const;
    double distanceTo(const CGeoTriangle2d& t) const;
    // Nearest vertex (P0 on ties, then P1).
    CGeoPoint2d closestPointTo(const CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoPoint2d closestPointTo(const CGeoLine2d& l, const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoPoint2d closestPointTo(const CGeoLineSeg2d& s,
                               const CGeoTol& tol = CGeoContext::gTol) const;
    CGeoPoint2d closestPointTo(const CGeoRay2d& r, const CGeoTol& tol = CGeoContext::gTol) const;
    // The vertex of this triangle nearest to t (by t's point distance).
    CGeoPoint2d closestPointTo(const CGeoTriangle2d& t,
                               const CGeoTol& tol = CGeoContext::gTol) const;
    // The same; fit is left as it is.
    CGeoPoint2d closestFitPointTo(const CGeoTriangle2d& t, CGeoPoint2d& fit,
                                  const CGeoTol& tol = CGeoContext::gTol) const;

    // True unless the triangle has no area.
    bool isCoplanarWith(const CGeoLine2d& l, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCoplanarWith(const CGeoLineSeg2d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    bool isCoplanarWith(const CGeoRay2d& r, const CGeoTol& tol = CGeoContext::gTol) const;
    // The segment equals or lies within an edge.
    bool isOn(const CGeoLineSeg2d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    // Both end points strictly inside.
    bool isInside(const CGeoLineSeg2d& s, const CGeoTol& tol = CGeoContext::gTol) const;
    // Neither on an edge nor wholly inside (a segment crossing the boundary
    // is outside).
    bool isOutside(const CGeoLineSeg2d& s, const CGeoTol& tol = CGeoContext::gTol) const;

    // Same vertex set, order free.
    bool isCoincidenceTo(const CGeoTriangle2d& t, const CGeoTol& tol = CGeoContext::gTol) const;
    // Two plan triangles lie in one plane: never a cut segment (seg keeps its
    // points), never piercing.
    bool intersectWithTri(const CGeoTriangle2d& t, CGeoLineSeg2d& seg,
                          const CGeoTol& tol = CGeoContext::gTol) const;
    bool isIntersectAcrossWithTri(const CGeoTriangle2d& t,
                                  const CGeoTol& tol = CGeoContext::gTol) const;
    bool isAcrossTri(const CGeoTriangle2d& t, const CGeoTol& tol = CGeoContext::gTol) const;
    // The two share interior area.
    bool overlap(const CGeoTriangle2d& t, const CGeoTol& tol = CGeoContext::gTol) const;
    // An edge shared with t: seg becomes it on true, (0,0)-(1,0) on false.
    bool isCoplanarToEdge(const CGeoTriangle2d& t, CGeoLineSeg2d& seg) const;

private:
    CGeoPoint2d m_p0;
    CGeoPoint2d m_p1;
    CGeoPoint2d m_p2;
};

} // namespace Vask
