// The kernel's 3D polyline: an ordered list of vertices joined by straight
// segments. Its whole state is the control-point list of CGeoSplineEnt3d.
#pragma once

#include "StrandelExport.h"
#include "CGeoSplineEnt3d.h"
#include "CGeoSegment3d.h"
#include "GeoUbiety.h"

#include "vyplat/CString.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Vask {

class CGeoPolyline2d;
class CGeoPlane;
class CGeoMeshTrangular3d;
class CGeoTal;

// Closed means the last vertex equals the first within the global point
// tolerance; a closed polyline holds its first vertex twice. Operations that
// walk the segments of a closed polyline also walk the closing segment from
// the last vertex back to vertex 0 (zero length, indexes (count - 1, 0)).
// "Plan" means x and y only.
class STRANDEL_API CGeoPolyline3d : public CGeoSplineEnt3d {
public:
    CGeoPolyline3d() = default;
    // n vertices at the origin.
    explicit CGeoPolyline3d(size_t n);
    CGeoPolyline3d(const CGeoPolyline3d& other);
    CGeoPolyline3d(const std::vector<CGeoPoint3d>& points);
    ~CGeoPolyline3d() override = default;

    // Assignment from any control-point curve copies its points.
    using CGeoSplineEnt3d::operator=;
    CGeoPolyline3d& operator=(const CGeoPolyline3d& other);
    CGeoPolyline3d& operator=(const std::vector<CGeoPoint3d>& points);

    // Same count, same closed state and pairwise equal vertices (global
    // tolerance). Two empty polylines are equal.
    bool operator==(const CGeoPolyline3d& other) const;
    bool operator!=(const CGeoPolyline3d& other) const { return !(*this == other); }

    // Sets z of every vertex.
    void setZ(double z);

    // Point against the polyline.
    // p equals some vertex (false below two vertices).
    bool isOnVertex(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // p lies inside some segment and equals no vertex.
    bool isOnEdge(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Crossing-number test in plan against the ring closed from the last
    // vertex back to vertex 0; no tolerance. A point exactly on the boundary
    // may come out either way.
    bool isInside(const CGeoPoint3d& p) const;
    // p is not on the curve (this is no containment test).
    bool isOutside(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // Plan position of p against the vertex ring: where = 1 inside, 0 outside,
    // -1 on the boundary, and true; false (where untouched) below three
    // vertices.
    bool HitTest_Temp(const CGeoPoint3d& p, int& where, double tol) const;
    // 1 with i = the first vertex within dist of p; else 2 with i, j = the
    // first segment holding p (global tolerance); else 0.
    int HitTest_Temp(const CGeoPoint3d& p, int& i, int& j, double dist) const;
    // p lies on some segment in plan within dist.
    bool IsOn2D_Temp(const CGeoPoint3d& p, double dist) const;
    // GEO_UBIETY_ON_VERTEX with i = vertex index, GEO_UBIETY_ON_SEGMENT with
    // i, j = segment indexes, else GEO_UBIETY_OFF (also below two vertices).
    _Geo_Ubiety_Enum ubietyAbout(const CGeoPoint3d& p, int& i, int& j,
                                 const CGeoTol& tol = CGeoContext::gTol) const;

    // Points at a length measured in 3D along the segments from vertex 0.
    // A length beyond the end gives the last vertex; false below two
    // vertices or for a negative length.
    bool fitPoint(double len, CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    // The point at a length with the segment holding it (i, j = (i + 1) mod
    // count); false beyond the end.
    bool getPointAndIndexs(double len, CGeoPoint3d& p, int& i, int& j) const;

    // z of the polyline at plan position (x, y), interpolated along the first
    // segment that holds the position in plan.
    bool getZ(double x, double y, double& z, const CGeoTol& tol = CGeoContext::gTol) const;

    // Joins.
    // Joins other at a common end point so that the chain runs once through
    // it; an empty polyline becomes a copy of other. False (unchanged) when
    // no end point of other meets an end point of this polyline.
    bool append(const CGeoPolyline3d& other, const CGeoTol& tol = CGeoContext::gTol);
    // Joins one segment at a common end point; an empty polyline takes the
    // segment's two points.
    bool append(const CGeoLineSeg3d& seg, const CGeoTol& tol = CGeoContext::gTol);
    // Chains as many of the segments as join (segment 0 first, segments that
    // did not join yet are retried as the chain grows) and removes the joined
    // ones from the list, keeping the order of the rest.
    void append(std::vector<CGeoLineSeg3d>& segments, const CGeoTol& tol = CGeoContext::gTol);

    // Thins a point list in place: of two consecutive points closer than
    // `spacing` the one at the straighter corner goes, until none goes. The
    // last argument changes nothing. False when fewer than two points remain
    // (the list of a ring that would keep fewer than four stays as it is).
    static bool Simply_Temp(std::vector<CGeoPoint3d>& points, double spacing, bool closed,
                            bool mode);

    // Plan queries and crossings (the segments walked include the closing
    // one of a closed polyline).
    // The nearest point in plan on the polyline to q (z interpolated on its
    // segment) and the vertex indexes i, j = (i + 1) mod count of that
    // segment; the earlier segment wins a tie. False below two vertices.
    bool NearPt2D_Temp(const CGeoPoint3d& q, CGeoPoint3d& p, int& i, int& j) const;
    bool NearPt2D_Temp(const CGeoPoint3d& q, CGeoPoint3d& p) const;
    // 1 with i = the first vertex closer than tol to q in plan; else 2 with
    // i, j = the first segment holding q in plan within tol; else 0.
    int HitTest2D_Temp(const CGeoPoint3d& q, int& i, int& j, double tol) const;
    // z at the plan position (x, y) on the first segment holding it within
    // tol (an end's own z at that end); false when none holds it.
    bool GetZbyXY_Temp(double x, double y, double& z, double tol) const;
    // The vertices strictly between a and b along the polyline (inside) and
    // the others (outside); a vertex at a or b goes to neither. a and b are
    // placed on the segments in 3D. False (both lists empty) when a equals
    // b, below two vertices, or when a or b is not on the polyline.
    bool getPtsByPtA_PtB(const CGeoPoint3d& a, const CGeoPoint3d& b,
                         std::vector<CGeoPoint3d>& inside, std::vector<CGeoPoint3d>& outside) const;
    // The first meeting point found with other (segment pairs in order,
    // intersectSegments3d with tol).
    bool IntersectWithPolyLine_Temp(const CGeoPolyline3d& other, CGeoPoint3d& x, double tol) const;
    // Every single crossing point with other; a crossing at an interior
    // vertex of other is reported once. True when there is one.
    bool IntersectWithPolyLine3D_Temp(const CGeoPolyline3d& other, std::vector<CGeoPoint3d>& pts,
                                      double tol) const;
    // Of the plan crossings of the segments with the line through a and b,
    // the nearest to a (in 3D) among those strictly ahead of a towards b.
    bool IntersectWithLine2D_Temp(const CGeoPoint3d& a, const CGeoPoint3d& b, CGeoPoint3d& x) const;

    // Thinning, dividing and chaining.
    // out = this polyline thinned in plan: by spacing x (bySpacing; the ends
    // always stay), else by dropping vertices whose turn exceeds the angle
    // x (radians). Below three vertices or x below the point tolerance, out
    // holds the vertices unthinned (runs of equal vertices reduced).
    void Sample2D_Temp(double x, CGeoPolyline3d& out, bool bySpacing) const;
    // This polyline := the chain of all parts, each joined (reversed where
    // that brings its ends nearer) at the nearer end of the chain, nearest
    // first; where joined ends coincide the shared vertex is kept once.
    // Parts without vertices are left out; an empty list changes nothing.
    CGeoPolyline3d& link(const std::vector<CGeoPolyline3d>& parts);

    // With the 2D polyline.
    // The 2D polyline's vertices at z = 0.
    CGeoPolyline3d(const CGeoPolyline2d& p);
    // The vertices with z dropped, or carried into the plane's frame.
    CGeoPolyline2d convert2d() const;
    CGeoPolyline2d convert2d(const CGeoPlane& plane) const;
    // Translations: v added to every vertex; vs[i] added to vertex i (nothing
    // when the list's size differs from the vertex count).
    CGeoPolyline3d& offset(const CGeoVector3d& v);
    CGeoPolyline3d& offset(const std::vector<CGeoVector3d>& vs);
    // Side offsets in plan (left: to the left of the direction of travel),
    // heights kept: every inner vertex moves to its mitre point, the ends
    // square to their segments, a closed ring closes with a mitre, and
    // back-folds of large distances are removed. Unchanged below two
    // vertices and for a closed two-vertex polyline.
    CGeoPolyline3d& offset(double d, bool left);
    // By ds[i] at vertex i; unchanged when ds does not hold one distance
    // per vertex.
    CGeoPolyline3d& offset(const std::vector<double>& ds, bool left);
    // By d, tapered to 0 over rampLen at the start and/or the end.
    CGeoPolyline3d& offset(double rampLen, double d, bool left, bool taperStart, bool taperEnd);
    // out = the side offset by d (tapered); false (out untouched) below two
    // vertices and for a closed two-vertex polyline.
    bool GetOffset2D_Temp(double d, CGeoPolyline3d& out, bool left) const;
    bool GetOffset2D_Temp(double rampLen, double d, CGeoPolyline3d& out, bool left, bool taperStart,
                          bool taperEnd) const;
    // The polyline offset in plan as a ring so that every edge moves by d
    // (inwards for d > 0 whichever way the ring runs); edges that shrink to
    // nothing on the way are removed and the offset goes on from the reduced
    // ring. The result runs counter-clockwise; an open polyline's ends are
    // offset square to their own segments. Unchanged for |d| below the point
    // tolerance, when the ring collapses, or when fewer than three points
    // would remain.
    CGeoPolyline3d& offsetV(double d);
    // The polyline draped onto the mesh: with the adapter selected (library
    // 2) and a valid mesh, the intersection lines of the mesh with a
    // vertical wall on the polyline (pieces of three or more vertices turned
    // to run as this polyline does in plan); otherwise the mesh engine's
    // draping. Empty when nothing lies on the mesh.
    std::vector<CGeoPolyline3d> project(const CGeoMeshTrangular3d& mesh, const CGeoTal& tal,
                                        const CGeoTol& tol) const;
    // out = the closed boundary of the triangulation (through the adapter)
    // of the samples inside this plan outline; the outline's own vertices
    // take heights interpolated (Kriging) from the samples, samples on the
    // outline keep theirs. False when the triangulation fails (out untouched)
    // or the boundary has 4 vertices or fewer.
    bool convert2Boundary(const std::vector<CGeoPoint3d>& samples, CGeoPolyline3d& out) const;

    // Against another polyline.
    // The pieces of this polyline inside (outside) the closed bound in plan,
    // cut at the crossings; pieces along the bound count with keepOnBound.
    // False when this polyline has fewer than 2 or the bound fewer than 3
    // vertices.
    bool getInBound(const CGeoPolyline3d& bound, std::vector<CGeoPolyline3d>& pieces,
                    bool keepOnBound, const CGeoTol& tol = CGeoContext::gTol) const;
    bool getOutBound(const CGeoPolyline3d& bound, std::vector<CGeoPolyline3d>& pieces,
                     bool keepOnBound, const CGeoTol& tol = CGeoContext::gTol) const;
    // This polyline and other (changed too) share their vertices where they
    // touch: each gets the other's vertices lying on it, and along a stretch
    // they share both get the same vertices. The Ex form also adds their
    // proper crossing points to both.
    CGeoPolyline3d& addPointWithPolyline(CGeoPolyline3d& other,
                                         const CGeoTol& tol = CGeoContext::gTol);
    CGeoPolyline3d& addPointWithPolylineEx(CGeoPolyline3d& other,
                                           const CGeoTol& tol = CGeoContext::gTol);
    // Changes other: this polyline's vertices lying inside other's segments
    // (plan) are inserted into other, and other's vertices lying inside this
    // polyline's segments with both neighbours on this polyline are removed.
    void mergeCoincide(CGeoPolyline3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // mergeCoincide, then every vertex of other within 0.01 in plan of a
    // vertex of this polyline takes that vertex's z (the last such wins).
    void converges(CGeoPolyline3d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    // The pieces of the closed boundary that run away from this polyline:
    // boundary vertices within nearDist of it in plan are near, at farDist or
    // more far, between them they take a side from their neighbours; each
    // piece runs from the end of one near run to the start of the next.
    // False when the boundary is not closed or has fewer than 3 vertices.
    bool extract(const CGeoPolyline3d& boundary, std::vector<CGeoPolyline3d>& pieces,
                 double nearDist, double farDist) const;

    // Pieces and extension.
    // Appends to `out` the piece between the lengths min(a, b) and max(a, b)
    // (reversed when a > b), coincident vertices merged; a piece reaching
    // both ends replaces out by the whole polyline. False only when a or b is
    // not a number.
    bool getSubPolyline(double a, double b, CGeoPolyline3d& out) const;
    // Extends by len at the start (which = 0), the end (which = 1) or both
    // (any other value), along the end segment or along the chord between the
    // ends. False below two vertices or for a length that is not positive.
    bool extend(double len, bool alongEndSegment, int which, bool unused = false);
    // Restarts a closed polyline at its lower corner (the end of the chain of
    // vertices lower in x, y and z alike) and makes it counter-clockwise in
    // plan; the ring stays closed at its new start.
    CGeoPolyline3d& resortNodes();
    // The vertices of the closed ring strictly between a and b along the arc
    // through via, in order from a to b. False (out empty) when the polyline
    // is not a closed ring of more than two vertices, two of the points are
    // equal, or one of them is not on the ring.
    bool getPtsInPtA_PtB(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& via,
                         std::vector<CGeoPoint3d>& out) const;

    // Direct vertex list.
    unsigned NumVerts_Temp() const { return static_cast<unsigned>(m_controlPoints.size()); }
    bool GetVertex_Temp(unsigned i, CGeoPoint3d& p) const;
    void Clear_Temp() { m_controlPoints.clear(); }
    void AddVertex_Temp(const CGeoPoint3d& p) { m_controlPoints.push_back(p); }
    // p becomes vertex i; an index beyond the count appends.
    void InsertVertex_Temp(unsigned i, const CGeoPoint3d& p);
    // An index off the list does nothing.
    void DelVertex_Temp(unsigned i);
    void SetVertex_Temp(unsigned i, const CGeoPoint3d& p);
    // The list becomes the points with runs of equal consecutive points
    // reduced to their first (global tolerance).
    void SetVertex_Temp(const std::vector<CGeoPoint3d>& points);
    void OutputData_Temp(std::vector<CGeoPoint3d>& out) const { out = m_controlPoints; }
    void Invert_Temp() { reverse(); }

    // Measures.
    // Signed plan area of a closed ring (positive counter-clockwise); 0 when
    // open.
    double GetArea_Temp() const;
    // Axis-aligned bounds; untouched without vertices.
    void GetBound_Temp(CGeoPoint3d& min, CGeoPoint3d& max) const;
    // First vertex closer than tol to p (tol 0: exactly p); -1 when none.
    int GetIndex_Temp(const CGeoPoint3d& p, double tol) const;

    // Moves the vertex at pt by move (three components) and drags the
    // vertices within r1 before it and r2 after it along with a falloff:
    // type -1 none, 0 linear, 1 quadratic, 2 Gaussian. Distances run along
    // the polyline in plan, or in y-only mode as x differences (then only y
    // changes). A polyline whose first x exceeds its last comes back
    // reversed. False for a move without three components, a zero move or no
    // positive radius.
    bool warping(const CGeoPoint3d& pt, std::vector<double> move, double r1, double r2, int type,
                 bool yOnly);

    // Text files: one vertex a line, "x,y,z" with 15 decimals.
    // Writes the file (folder created when missing); false when the file
    // cannot be written completely (an existing file is then kept).
    bool exportFile(const CString& path) const;
    // Writes a new file <folder><name><k>.<ext> beside path, k counting up
    // from the number of files in the folder until a name is free; never
    // touches an existing file.
    bool exportFileEx(const CString& path) const;
    // Appends the points of the file ("$" between points on a line, ","
    // between coordinates; pieces without three fields are skipped). False,
    // with the polyline unchanged, when the file cannot be read or a
    // coordinate is not a finite number.
    bool fromFile(const CString& path);

private:
    friend struct CGeoPolyline3dTestAccess;
    friend struct CGeoPolyline3dLinesAccess;
    friend struct CGeoPolyline3dPlanAccess;

    // getPtsByPtA_PtB with a and b placed on the segments in plan.
    bool GetPtsByPtA_PtB(const CGeoPoint3d& a, const CGeoPoint3d& b,
                         std::vector<CGeoPoint3d>& inside, std::vector<CGeoPoint3d>& outside) const;
    // Unit direction at p: along its segment, or at a vertex the bisecting
    // direction of the two segments meeting there (w - u of their unit
    // directions away from it); an open polyline's ends take their segment.
    bool GetPtDir(const CGeoPoint3d& p, CGeoVector3d& dir) const;
    // out = every segment divided into trunc(parts) equal parts, after
    // dropping vertices closer than minSpacing to the last kept one (thin).
    bool Average(double parts, CGeoPolyline3d& out, bool unused, double minSpacing,
                 bool thin) const;
    // The chaining of link; false (nothing changed) for an empty list.
    bool BuildPLine(const std::vector<CGeoPolyline3d>& parts);
    // The side-offset core: out = this polyline offset by ds[i] at vertex i;
    // out untouched (false) below two vertices, for a closed two-vertex
    // polyline and for a distance list of another size.
    bool GetTrimmedOffset(bool left, const std::vector<double>& ds, CGeoPolyline3d& out) const;
    // The mitre point of vertex i1 between segments (i0, i1) and (i1, i2).
    void CalPtByAnlge(bool left, unsigned i0, unsigned i1, unsigned i2, double d,
                      CGeoPoint3d& p) const;
    // The first (atStart) or last vertex moved square to its segment by d.
    void CalPtByMove(bool left, bool atStart, double d, CGeoPoint3d& p) const;
    // The tapered offset into target; false below two vertices.
    bool taperedOffset(double rampLen, double d, bool left, bool taperStart, bool taperEnd,
                       bool useFitPoint, CGeoPolyline3d& target) const;
    // The ring offset by x (positive: every edge to its left) with collapsed
    // edges removed; false (out empty) when the ring collapses or the
    // offset does not settle within a bounded number of levels.
    static bool offsetVestigial(std::vector<CGeoPoint3d> ring, double x,
                                std::vector<CGeoPoint3d>& out);
    // The offset distance at which edge i (mod n) of the ring shrinks to a
    // point; the largest double when it never does.
    static double getOffsetVestigial(const std::vector<CGeoPoint3d>& ring, int i);
    static void getOffsetVestigialExtents(const std::vector<CGeoPoint3d>& ring, double& lo,
                                          double& hi);

    // Splits at a and b with the 3D (plan false) or plan segment test.
    bool splitAtTwoPoints(const CGeoPoint3d& a, const CGeoPoint3d& b, bool plan,
                          std::vector<CGeoPoint3d>& inside,
                          std::vector<CGeoPoint3d>& outside) const;

    void CopyObj(const CGeoPolyline3d& other);
    void SetGC(double z) { setZ(z); }
    // The point at a length; beyond the end within tol the last vertex,
    // further beyond false.
    bool GetPoint(double len, CGeoPoint3d& p, double tol) const;
    bool GetPoint(double len, CGeoPoint3d& p, int& i, int& j) const;
    // Plan length of the whole polyline (closing segment included).
    double GetLength2d() const;
    // Plan length from vertex 0 to vertex k; -1 for k outside the list.
    double GetLength2d(int k) const;

    // Number of segments walked: count - 1, plus the closing one when closed.
    size_t segmentCount() const;
    // Walks the segments adding their 3D lengths until the sum reaches len
    // within t; the index of that segment, or -1 when the walk ends first.
    long long walkTo(double len, double t, double& sum) const;
    // The point at `len` on segment k whose end lies at length `sum`.
    CGeoPoint3d pointOnSegment(size_t k, double len, double sum, double t) const;

    bool ExtendS(double len, bool alongEndSegment);
    bool ExtendE(double len, bool alongEndSegment);
    bool Extend(double len, bool alongEndSegment);
    bool GetPtsInPtA_PtB(const CGeoPoint3d& a, const CGeoPoint3d& b, const CGeoPoint3d& via,
                         std::vector<CGeoPoint3d>& out) const
    {
        return getPtsInPtA_PtB(a, b, via, out);
    }
    // Adds v to every vertex (add) or subtracts it.
    void Offset(const CGeoPoint3d& v, bool add);
    // 3D length of the whole polyline (closing segment included).
    double GetLength() const;
    // 3D length from vertex 0 to vertex k; -1 for k outside the list.
    double GetLength(int k) const;
    // 3D length from vertex 0 to p along the polyline; -1 off it.
    double GetLength(const CGeoPoint3d& p, double unused) const;
    // Sum of the segment lengths (plan or 3D): up to vertex k, or with k < 0
    // over the whole polyline with the closing segment of a closed one.
    double summedLength(bool plan, long long k) const;
    // Unit normal of the plane through three well-spread vertices.
    bool GetNor(CGeoVector3d& n) const;
    // Number of vertices within length len of the start or of the end.
    int PtNumInLen(double len, bool fromStart) const;
    bool DiverseTypeMove(const CGeoPoint3d& pt, std::vector<double> move, double r1, double r2,
                         int type, bool yOnly)
    {
        return warping(pt, std::move(move), r1, r2, type, yOnly);
    }
    // One falloff pass from vertex 0 towards the vertex at pt.
    void ComputeMovePos(const CGeoPoint3d& pt, const std::vector<double>& move,
                        const CGeoPolyline3d& ref, double r, int type, bool yOnly);
};

} // namespace Vask
