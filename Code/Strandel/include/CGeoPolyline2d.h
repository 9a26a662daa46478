// The kernel's plan polyline: an ordered list of 2D vertices joined by
// straight segments. Its whole state is the control-point list of
// CGeoSplineEnt2d; it is closed when its last vertex equals its first.
#pragma once

#include "StrandelExport.h"
#include "CGeoSplineEnt2d.h"
#include "GeoUbiety.h"
#include "vyplat/CString.h"

#include <vector>

namespace Vask {

class CGeoPoint3d;
class CGeoPolyline3d;
class CGeoMeshTrangular3d;

// "Left" is the segment direction turned by +90 degrees. Operations that
// walk a closed polyline's segments also walk the zero-length segment from
// its last vertex back to vertex 0.
class STRANDEL_API CGeoPolyline2d : public CGeoSplineEnt2d {
    VASK_DECLARE_DYNCREATE(CGeoPolyline2d)
public:
    CGeoPolyline2d() = default;
    CGeoPolyline2d(const CGeoPolyline2d& other) : CGeoSplineEnt2d(other) {}
    CGeoPolyline2d(const CGeoSplineEnt2d& other) : CGeoSplineEnt2d(other) {}
    // The 3D polyline's vertices with z dropped.
    CGeoPolyline2d(const CGeoPolyline3d& other);
    CGeoPolyline2d(const std::vector<CGeoPoint2d>& points) { m_controlPoints = points; }
    ~CGeoPolyline2d() override = default;

    CGeoPolyline2d& operator=(const CGeoPolyline2d& other)
    {
        CGeoSplineEnt2d::operator=(other);
        return *this;
    }

    // Conversion and read access.
    CGeoPolyline3d convert3d() const;
    // Replaces only the control points of `out` (z = 0).
    void convert3d(CGeoPolyline3d& out) const;
    void OutputData_Temp(std::vector<CGeoPoint2d>& out) const { out = m_controlPoints; }
    unsigned int NumVerts_Temp() const { return static_cast<unsigned int>(m_controlPoints.size()); }
    bool GetVertex_Temp(unsigned int i, CGeoPoint2d& p) const;

    // Editing.
    void AddVertex_Temp(const CGeoPoint2d& p) { m_controlPoints.push_back(p); }
    // Inserts before vertex i; appends for i beyond the list.
    void InsertVertex_Temp(unsigned int i, const CGeoPoint2d& p);
    void DelVertex_Temp(unsigned int i);
    void SetVertex_Temp(unsigned int i, const CGeoPoint2d& p);
    // The vertices become pts with repeated consecutive points dropped.
    void SetVertex_Temp(const std::vector<CGeoPoint2d>& pts);
    void Clear() { clear(); }
    void Invert() { reverse(); }
    void Offset(const CGeoPoint2d& d, bool add);
    CGeoPolyline2d& offset(const CGeoVector2d& v);
    // Vertex i moves by vs[i]; a list of another length changes nothing.
    CGeoPolyline2d& offset(const std::vector<CGeoVector2d>& vs);

    // Members kept for callers of the interface; they do nothing and answer
    // false, leaving their arguments as they are.
    bool append(const CGeoPolyline2d& other) const;
    bool controlPointIndex(double dist, int& index, CGeoPoint2d& p);
    bool controlPointIndex(int from, double dist, int& index, CGeoPoint2d& p);
    bool fitPoint(int from, double dist, CGeoPoint2d& p, const CGeoTol& tol) const;

    // Text export: one record "x,y,0.0" per vertex with 15 decimals, one per
    // line or separated by '$', then a line end. The folder is created when
    // missing; the file is replaced only when the whole text was written.
    bool exportFile(const CString& path, bool onePerLine) const;

    // Lengths, positions and point queries.
    // The point at distance dist along the polyline.
    bool fitPoint(double dist, CGeoPoint2d& p, const CGeoTol& tol = CGeoContext::gTol) const;
    bool getPointAndIndexs(double dist, CGeoPoint2d& p, int& i0, int& i1) const;
    bool GetPoint(double dist, CGeoPoint2d& p, double tol) const;
    double GetLength() const;
    // From vertex 0 to vertex i, or -1.
    double GetLength(int i) const;
    // From vertex 0 to the point p on the polyline, or -1.
    double GetLength(const CGeoPoint2d& p, double tol) const;
    // Signed area of a closed polyline (counter-clockwise positive), else 0.
    double GetArea_Temp() const;
    bool isClosedAndClockwise(bool& clockwise);
    // Whether the extreme vertices span a triangle; v is not written.
    bool GetNor(CGeoVector2d& v) const;
    void GetBound_Temp(CGeoPoint2d& lo, CGeoPoint2d& hi) const;
    int GetIndex(const CGeoPoint2d& p, double tol) const;
    _Geo_Ubiety_Enum ubietyAbout(const CGeoPoint2d& p, int& i0, int& i1,
                                 const CGeoTol& tol = CGeoContext::gTol);
    // where = 1 inside, 0 outside, -1 on the boundary; false below three vertices.
    bool HitTest_Temp(const CGeoPoint2d& p, int& where, double tol) const;
    // 1 at a vertex (i0), 2 on a segment (i0, i1), else 0.
    int HitTest2D_Temp(const CGeoPoint2d& p, int& i0, int& i1,
                       const CGeoTol& tol = CGeoContext::gTol) const;
    bool IsSegOnPLine2D(const CGeoPoint2d& a, const CGeoPoint2d& b,
                        const CGeoTol& tol = CGeoContext::gTol) const;
    // The vertices of a closed polyline between A and B on the side of C.
    bool GetPtsInPtA_PtB(const CGeoPoint2d& a, const CGeoPoint2d& b, const CGeoPoint2d& c,
                         std::vector<CGeoPoint2d>& out) const;
    bool GetPtsByPtA_PtB(const CGeoPoint2d& a, const CGeoPoint2d& b,
                         std::vector<CGeoPoint2d>& between,
                         std::vector<CGeoPoint2d>& outside) const;

    // Offsetting.
    bool getOffsetDir(int i, bool left, CGeoVector2d& dir) const;
    // Vertex i moves by dist[i]; `out` is left as it was (and the answer of
    // the callers is false) below two vertices, for a closed two-vertex
    // polyline and for a distance list of another length.
    void GetTrimmedOffset(bool left, const std::vector<double>& dist, CGeoPolyline2d& out) const;
    void CalPtByAnlge(bool left, unsigned int prev, unsigned int cur, unsigned int next, double d,
                      CGeoPoint2d& out) const;
    void CalPtByMove(bool left, bool atStart, double d, CGeoPoint2d& out) const;
    // Unchanged when the offset is refused.
    CGeoPolyline2d& offset(const std::vector<double>& dist, bool left);
    bool GetOffset2D_Temp(double d, CGeoPolyline2d& out, bool left) const;
    CGeoPolyline2d& offset(double d, bool left);
    CGeoPolyline2d& offsetV(double d);
    CGeoPolyline2d& offset(double taper, double d, bool left, bool taperStart, bool taperEnd);
    bool GetOffset2D_Temp(double taper, double d, CGeoPolyline2d& out, bool left, bool taperStart,
                          bool taperEnd) const;
    int PtNumInLen(double len, bool fromStart) const;

    // Extension, linking, intersection, overlap and draping.
    bool extend(double len, bool tangent, int which, bool unused = false);
    bool ExtendS(double len, bool tangent);
    bool ExtendE(double len, bool tangent);
    bool Extend(double len, bool tangent);
    // Chains the parts end to end, nearest ends first; empty parts are skipped.
    CGeoPolyline2d& link(const std::vector<CGeoPolyline2d>& parts);
    bool BuildPLine(const std::vector<CGeoPolyline2d>& parts);
    bool IntersectWithPolyLine(const CGeoPolyline2d& other, CGeoPoint2d& p,
                               double unused = 0.0) const;
    bool IntersectWithLine2D_Temp(const CGeoPoint2d& a, const CGeoPoint2d& b, CGeoPoint3d& p) const;
    // Cuts A and B to their common x range; this polyline is not read.
    bool GetOverLapX(CGeoPolyline2d& a, CGeoPolyline2d& b) const;
    bool isSimilarTo(const CGeoPolyline2d& other, const CGeoTol& tol = CGeoContext::gTol) const;
    std::vector<CGeoPolyline3d> project(const CGeoMeshTrangular3d& mesh);

    // Thinning, resampling and local deformation.
    void Sample2D_Temp(double x, CGeoPolyline2d& out, bool byDistance) const;
    static bool Simply_Temp(std::vector<CGeoPoint2d>& pts, double tol, bool closed,
                            bool unused = false);
    bool Average(double parts, CGeoPolyline2d& out, bool unused, double minGap, bool thin) const;
    bool DiverseTypeMove(const CGeoPoint2d& pt, std::vector<double> move, double range1,
                         double range2, int type, bool verticalOnly);
    void ComputeMovePos(const CGeoPoint2d& pt, std::vector<double> move, CGeoPolyline2d& ref,
                        double range, int type, bool verticalOnly);

private:
    bool GetPoint(double dist, CGeoPoint2d& p, int& i0, int& i1) const;
    // Segments walked: n - 1, plus the closing one when closed.
    size_t walkCount() const;
    bool taperedOffset(double taper, double d, bool left, bool taperStart, bool taperEnd,
                       bool useFitPoint, CGeoPolyline2d& target) const;
};

} // namespace Vask
