// The kernel's triangle mesh and its two kinds: the open surface
// CGeoMeshTinSurface3d and the closed solid CGeoMeshTinSolid3d.
#pragma once

#include "StrandelExport.h"
#include "CGeoAttributePoint3d.h"
#include "CGeoMesh3d.h"
#include "CGeoPlane.h"

#include "vyplat/CString.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vask {

// Which border lines `get(lines, type)` answers.
enum _Tin_Boundary_Type : int32_t {
    eTinBoundaryAll = 0,   // every border line, each closed
    eTinBoundaryOuter = 1, // the outer boundary only
    eTinBoundaryHoles = 2, // the holes only
    eTinBoundaryNone = 3,  // nothing
};

class CGeoMeshTinSurface3d;
class CGeoMeshTinSolid3d;
class CGeoPolyline2d;
class CGeoRay3d;
class CGeoCircArc3d;
class CGeoEllipArc3d;
class CGeoRibbon;
class CGeoLinearEnt3d;

// One side of a mesh cut in two, as its merged points and triples (what
// mergedFaces gives of the side's mesh), with the side's verdict.
struct MergedCutSide {
    std::vector<CGeoPoint3d> points;
    std::vector<std::array<int32_t, 3>> triples;
    bool valid = false;
};

class STRANDEL_API CGeoMeshTrangular3d : public CGeoMesh3d {
    VASK_DECLARE_DYNCREATE(CGeoMeshTrangular3d)
public:
    CGeoMeshTrangular3d() = default;
    // Faces (with octree), valid flag, status, message and matrix; settings and
    // inputs keep their defaults.
    CGeoMeshTrangular3d(const CGeoMeshTrangular3d& other);
    ~CGeoMeshTrangular3d() override = default;
    // Faces, status, message, valid flag and matrix; a solid assigned from a
    // surface runs the self-check.
    CGeoMeshTrangular3d& operator=(const CGeoMeshTrangular3d& other);

    // Filling. Each answers false and changes nothing when the input holds no
    // face or a face names a point that does not exist (or has fewer than
    // three indexes); otherwise replaces the faces, rebuilds the octree and,
    // with `check`, runs the self-check that sets the valid flag.
    bool set(const CGeoTriangleTopology& topo, bool check);
    bool set(const std::vector<CGeoTriangle3d>& tris, bool check);
    bool set(const std::vector<CGeoTriangleFace>& faces, bool check);
    bool set(std::vector<CGeoTriangleFace>&& faces, bool check);
    bool set(const std::vector<CGeoPoint3d>& pts, const std::vector<std::vector<int>>& lists,
             bool check);
    bool set(const std::vector<CGeoPoint3d>& pts, const std::vector<int>& idx, bool check);
    // Faces from points and index triples, corner k of face f at
    // points[triples[f][k]] (a triple naming one point twice is left out, as
    // the index lists above). The inputs are emptied. The self-check takes
    // the corners' weld from the triples instead of welding the faces' corners
    // again whenever that gives the same weld (every point used lies apart
    // from the others); the check's answer is the same either way.
    bool set(std::vector<CGeoPoint3d>&& pts, std::vector<std::array<int32_t, 3>>&& triples,
             bool check);
    // The same faces, taken with the verdict of a self-check the caller made
    // before of these very points and triples (valid, status 0, "成功"),
    // without checking them again. False, nothing changed, as set refuses
    // them, and for a triple naming one point twice (which set leaves out,
    // so that the faces checked before were others).
    bool setChecked(std::vector<CGeoPoint3d>&& pts, std::vector<std::array<int32_t, 3>>&& triples);
    // The self-check's answer for the faces set(pts, triples, true) would
    // make, with the status and message it leaves; where the check can start
    // from the triples' weld (the points they use lie apart) it is made
    // without making the faces. This mesh is left without faces and not
    // valid either way.
    bool checkTriples(const std::vector<CGeoPoint3d>& pts,
                      const std::vector<std::array<int32_t, 3>>& triples);
    // An adapter result: fromArrays, then valid := valid, status 0 or
    // eMeshInvalidResult, message := message. False when fromArrays refused.
    bool set(const std::vector<double>& coords, const std::vector<uint64_t>& idx, bool valid,
             const CString& message);
    // The same, the faces made in `room` as fromArrays makes them.
    bool set(const std::vector<double>& coords, const std::vector<uint64_t>& idx, bool valid,
             const CString& message, std::vector<CGeoTriangleFace>&& room);
    // The closed box of the extents (12 outward faces); answers the valid
    // flag after the self-check.
    bool set(const CGeoExtents3d& box);

    // Queries.
    uint64_t numTriangles() const { return m_faces.size(); }
    // 0 for a mesh that is not valid; else the sum of the face areas.
    double area() const;
    bool isSolid() const;
    // No directed edge occurs twice in the merged topology.
    bool isValidNormal() const;
    // The self-check: a mesh is valid when it has faces, every coordinate is
    // finite, every face has an area and every directed edge of the merged
    // topology occurs once; a solid must also be closed (every edge used by
    // exactly two faces running along it in opposite directions). The
    // algorithm adapter then checks it whatever the library (no face crosses
    // another; a solid bounds its volume with outward faces) and leaves its
    // status and text; without the adapter the status is
    // eMeshAdapterLoadFailed. Sets and answers the valid flag.
    bool selfChecking();
    // Whether some face crosses another face of the mesh: faces without a
    // common corner that meet, faces with one common corner that meet
    // elsewhere, faces with a common edge folded onto each other, repeated
    // faces. The mesh is not changed.
    bool isSelfIntersection() const;
    // The same test; when it could tell the corners apart by their exact
    // positions alone (no two distinct corners near each other), also gives
    // for each corner (three per face, in face order) the first corner with
    // equal coordinates, for a merge of the faces to reuse; else empty.
    bool isSelfIntersection(std::vector<uint32_t>& firstCorner) const;
    // For a valid solid: corner normals averaged over the faces meeting at
    // the corner across edges that do not bend by 30 degrees or more (angle
    // weighted), face normals from the faces' planes; valid, status 0. Any
    // other mesh: true, nothing changed.
    bool computeNormals();

    // Getters (each output emptied first).
    // Vertices times the stored matrix, sorted exactly and thinned at gTol.
    bool get(std::vector<CGeoPoint3d>& pts) const;
    bool get(std::vector<CGeoTriangle3d>& tris) const;
    bool get(std::vector<CGeoTriangleFace>& faces) const;
    void get(CGeoTriangleTopology& topo) const { CGeoMesh3d::get(topo); }
    void get(std::vector<double>& coords, std::vector<uint64_t>& idx, bool results) const
    {
        toArrays(coords, idx, results);
    }
    // Border lines of the given kind, each closed; false when the mesh has no
    // border the engine could link.
    bool get(std::vector<CGeoPolyline3d>& lines, _Tin_Boundary_Type type) const;
    // The outer boundary (closed when it has more than two points).
    bool get(CGeoPolyline3d& boundary) const;
    // The outlines of the region that labelled points mark on the mesh (label
    // 0 the region, 1 its border, 2 outside; a point labels the mesh vertex
    // within the projection tolerance of it in plan; the mesh's constraint
    // lines bound the labelling): one outer border per region in `lines`
    // and that region's holes, possibly none, at the same place in
    // `groups` (mesh engine). False when no region was found.
    bool getBorderLineByPts(std::vector<CGeoPolyline3d>& lines,
                            std::vector<std::vector<CGeoPolyline3d>>& groups,
                            const std::vector<CGeoVertex3d>& vertices) const;

    // Triangulates again from the boundary, hole and constraint polylines
    // and the points: library 0 on the installed mesh engine, library 2 on
    // the algorithm adapter (constrained Delaunay in plan, refined as the
    // settings ask, added points' heights by natural neighbours). The
    // inputs and settings are kept whatever the outcome; a failed
    // triangulation leaves no faces. False with the last error
    // eMeshInvalidTinObject for a solid, eMeshNoBoundary for an empty
    // boundary outside library 0, eMeshMethodUnsupported for library 1 and
    // unknown libraries, eMeshAdapterLoadFailed without the adapter.
    bool refresh(const CGeoPolyline3d& boundary, const std::vector<CGeoPolyline3d>& holes,
                 const std::vector<CGeoPolyline3d>& constraints,
                 const std::vector<CGeoPoint3d>& points, CGeoTal settings);
    // Swaps every edge that a segment of the line crosses strictly in plan
    // (where its two triangles allow it), on the mesh engine; true when one
    // was swapped (the mesh is then written anew).
    bool swapEdge(const CGeoPolyline3d& line);

    // Editing on the mesh engine, whatever library CGeoContext::gTal names.
    // Cuts the mesh along the closed plan outline: inner gets the part whose
    // triangles lie inside it, outer the rest (both cleared first). dig lays
    // the outline in by tracing it over the triangles, digEx as constraint
    // edges of the outline draped on the mesh. With holes the parts inside a
    // hole go to outer. False, with both results empty, when the mesh is not
    // valid or the outline cannot be laid in. The hole rings may come as 3D
    // polylines (the lines of a section, say): only their plan positions
    // count, as for the outline.
    bool dig(const CGeoPolyline2d& outline, CGeoMeshTrangular3d& inner,
             CGeoMeshTrangular3d& outer) const;
    bool dig(const CGeoPolyline2d& outline, const std::vector<CGeoPolyline2d>& holes,
             CGeoMeshTrangular3d& inner, CGeoMeshTrangular3d& outer) const;
    bool dig(const CGeoPolyline2d& outline, const std::vector<CGeoPolyline3d>& lines,
             CGeoMeshTrangular3d& inner, CGeoMeshTrangular3d& outer) const;
    bool digEx(const CGeoPolyline2d& outline, CGeoMeshTrangular3d& inner,
               CGeoMeshTrangular3d& outer) const;
    bool digEx(const CGeoPolyline2d& outline, const std::vector<CGeoPolyline2d>& holes,
               CGeoMeshTrangular3d& inner, CGeoMeshTrangular3d& outer) const;
    bool digEx(const CGeoPolyline2d& outline, const std::vector<CGeoPolyline3d>& lines,
               CGeoMeshTrangular3d& inner, CGeoMeshTrangular3d& outer) const;
    // Lays the open plan polyline and the polyline through the points into
    // the triangulation (heights follow the mesh); true, with the mesh
    // written anew, when a vertex then lies strictly inside the outline.
    bool moveVertexs(const std::vector<CGeoPoint3d>& points, const CGeoPolyline2d& outline);
    // Raises the mesh around its vertex at `point` by dz with a fall-off over
    // the plan radius (mode 0 linear, 1 quadratic, 2 Gaussian bell).
    bool moveVertex(const CGeoPoint3d& point, double dz, double radius, int mode);
    // Strips border triangles whose base angle at the border is at most
    // `degrees` (0 < degrees < 90), over again as the border moves in.
    bool amendEdge(double degrees);
    // The mesh's edge-connected parts: closed shells each with the inward
    // shells inside it, and every other part on its own. False for none.
    bool explode(std::vector<CGeoMeshTinSurface3d>& parts) const;
    bool explode(std::vector<CGeoMeshTinSolid3d>& parts) const;
    // Lowers the parts of this mesh that lie on or above `other` to
    // `clearance` below it (border vertices stay); false, mesh unchanged,
    // when it cannot be done.
    bool movePart(const CGeoMeshTrangular3d& other, double clearance = 0.01);
    // Whether this mesh rises above `other` anywhere (passes through it).
    bool isAcross(const CGeoMeshTrangular3d& other) const;

    // Booleans with `other` in place (difference: this less `other`), on the
    // backend CGeoContext::gTal names: library 0 the mesh engine, 2 the
    // algorithm adapter. False without an error when either mesh is not
    // valid; eMeshLibraryUnsupported for any other library; on the engine a
    // failure gives eMeshOperationFailed "岫衡Qmd算法库" and keeps the
    // triangles. A result that holds nothing (an intersection of solids
    // apart or touching, a difference with this mesh inside `other`) is no
    // failure on either backend: true, the mesh emptied and not valid, with
    // eMeshInvalidResult "布尔运算结果为空". On the
    // adapter a failure carries the call's status (eMeshAdapterLoadFailed
    // without the adapter) or the adapter's own, and leaves the mesh not
    // valid so that nobody takes its old triangles for the result.
    bool unionWith(const CGeoMeshTrangular3d& other);
    bool differenceWith(const CGeoMeshTrangular3d& other);
    bool intersectionWith(const CGeoMeshTrangular3d& other);
    // The same with further triangles of the first operand (the first three
    // values of each list); adapter only (any other library gives
    // eMeshLibraryUnsupported).
    bool unionWith(const CGeoMeshTrangular3d& other, std::vector<std::vector<int>>& extra);
    bool differenceWith(const CGeoMeshTrangular3d& other, std::vector<std::vector<int>>& extra);
    bool intersectionWith(const CGeoMeshTrangular3d& other, std::vector<std::vector<int>>& extra);
    // New meshes holding the booleans; this mesh is not changed. A failed
    // boolean answers an empty, invalid mesh that carries the failure's
    // status and message.
    CGeoMeshTrangular3d operator+(const CGeoMeshTrangular3d& other) const;
    CGeoMeshTrangular3d operator-(const CGeoMeshTrangular3d& other) const;
    CGeoMeshTrangular3d operator*(const CGeoMeshTrangular3d& other) const;
    // The booleans in place; success shows in the valid flag and the last
    // error.
    CGeoMeshTrangular3d& operator+=(const CGeoMeshTrangular3d& other);
    CGeoMeshTrangular3d& operator-=(const CGeoMeshTrangular3d& other);
    CGeoMeshTrangular3d& operator*=(const CGeoMeshTrangular3d& other);

    // Repairs through the algorithm adapter whatever the library. Hole
    // filling fills and fairs every hole (an empty answer repairs instead);
    // repair merges, orients and sews the triangles. Both rebuild the mesh
    // with the adapter's verdict as valid flag.
    bool holeFilling();
    void repair();
    // The self-intersecting triangles, or the others, into `out` (not valid,
    // with the part's name as message).
    bool getSelfIntersectionPart(CGeoMeshTrangular3d& out) const;
    bool getUnSelfIntersectionPart(CGeoMeshTrangular3d& out) const;
    // Isotropic remeshing to the target edge length (false for a mesh that
    // is not valid); `faces` names faces to remesh (all when empty),
    // `first` and `second` are the adapter's iteration and relaxation counts.
    // The result's valid flag is its self-check, done on the remeshed mesh
    // while the adapter still holds it: the same answer selfChecking would
    // give, without converting the mesh once more.
    bool isotropicRemeshing(double target, const std::vector<std::vector<int>>& extra,
                            const std::vector<size_t>& faces, const std::vector<size_t>& second,
                            double first, double relaxation, double reserved, bool keepBorders);
    // The same remeshing handed back instead of taken in: the remeshed
    // mesh's corner coordinates (x, y, z each) and index triples, this mesh
    // unchanged. False, the lists empty, for a mesh that is not valid, when
    // the remeshing fails, and when the remeshed mesh fails the adapter's
    // self-check (crossing or degenerate faces; for a solid also an open
    // mesh or one that does not bound its volume with outward faces).
    bool isotropicRemeshing(double target, const std::vector<std::vector<int>>& extra,
                            const std::vector<size_t>& faces, const std::vector<size_t>& second,
                            double first, double relaxation, double reserved, bool keepBorders,
                            std::vector<double>& coords, std::vector<uint64_t>& idx) const;

    // Trims this mesh by `cutter`, keeping one side of it: on library 0 (the
    // mesh engine) the part outside the cutter, with `reverse` the part
    // inside (faces lying on the cutter dropped; `clip` unused); on
    // libraries 1 and 2 (the adapter) the part inside the cutter, with
    // `reverse` the part outside, closed along the cut with `clip`. False
    // for a mesh that is not valid, eMeshLibraryUnsupported for any other
    // library; the adapter's failures are reported on this mesh.
    bool trim(const CGeoMeshTrangular3d& cutter, bool reverse, bool clip);
    // Cuts this mesh along `cutter` (mesh engine, whatever the library) and
    // keeps the piece holding the point, or removes it with `flag`.
    bool trim(const CGeoMeshTrangular3d& cutter, const CGeoPoint3d& point, bool flag);
    // A cut by a plan polyline has no backend: false, both outputs emptied,
    // eMeshLibraryUnsupported on a valid mesh.
    bool cutting(const CGeoPolyline2d& line, CGeoMeshTrangular3d& first,
                 CGeoMeshTrangular3d& second);
    // Cuts this mesh in two by the plane (library 0 or 2). A solid is trimmed
    // by the plane's surface twice (first: the trim with the surface
    // reversed, second: as built; `clip` closes the parts along the cut);
    // when a trim fails, and for any other mesh, the adapter splits it
    // (first the side the plane's normal faces). Both outputs are emptied
    // first; this mesh is not changed except for its status on failure.
    bool cutting(const CGeoPlane& plane, CGeoMeshTrangular3d& first, CGeoMeshTrangular3d& second,
                 bool clip);
    // The same cut with each side given merged (its points and triples as
    // mergedFaces gives them of the side's mesh, empty for a side that is
    // not valid) and its verdict; the sides are made as solids for a solid,
    // as surfaces otherwise. On library 2 the adapter's sides are merged
    // from the shared points they come on, without making their faces.
    bool cutting(const CGeoPlane& plane, MergedCutSide& first, MergedCutSide& second, bool clip);
    // The sections of this closed mesh by the planes through each triangle's
    // corners (through the adapter): per plane, the faces of each connected
    // region of the plane that the solid fills or its faces in the plane
    // cover, holes kept, facing along the plane's normal, replacing
    // `regions`. False, `regions` empty, when the mesh is not valid or a
    // section could not be made soundly (the reason in the status).
    bool sections(const std::vector<CGeoTriangle3d>& planes,
                  std::vector<std::vector<std::vector<CGeoTriangleFace>>>& regions);
    // Cuts this surface or solid by `cutter` into first and second, by the
    // library and the kinds and contact of the two meshes: trims on both
    // sides, a split on the mesh engine, or for two solids the difference
    // and the intersection (one inside the other: the outer with a cavity
    // and the inner). False when a part that should be there could not be
    // made (the failure's status on this mesh), for a mesh that is neither
    // surface nor solid, and eMeshLibraryUnsupported for libraries other
    // than 0 and 2.
    bool cutting(const CGeoMeshTrangular3d& cutter, CGeoMeshTrangular3d& first,
                 CGeoMeshTrangular3d& second);
    // Where the line, segment or ray meets the mesh, in the mesh's own
    // coordinates (its matrix undone), sorted along the entity and merged
    // within the tolerance; false (and nothing) for a mesh that is not
    // valid or a miss. A vertical line is answered from the faces over its
    // point.
    bool intersectWith(const CGeoLinearEnt3d& line, std::vector<CGeoPoint3d>& points,
                       const CGeoTol& tol) const;
    // The hit nearest to the ray's start.
    bool intersectWith(const CGeoRay3d& ray, CGeoPoint3d& point, const CGeoTol& tol) const;
    // The crossings of the polyline's segments in order, merged within the
    // tolerance.
    bool intersectWith(const CGeoPolyline3d& polyline, std::vector<CGeoPoint3d>& points,
                       const CGeoTol& tol) const;
    // The mesh's section in the arc's plane kept under the arc: between the
    // first and the last place it crosses the arc (from the arc's side at
    // the centre's height when the centre lies below the section), running
    // towards +x. False (output emptied where a section was found) when the
    // plane meets the mesh in other than one line, an end of it lies inside
    // the arc, or the arc is crossed fewer than twice.
    bool intersectWith(const CGeoCircArc3d& arc, CGeoPolyline3d& out) const;
    bool intersectWith(const CGeoEllipArc3d& arc, CGeoPolyline3d& out) const;
    // The smallest distance between a face of this mesh and a face of the
    // other (0 where they touch or cross); 0 when either has no face.
    double distanceTo(const CGeoMeshTrangular3d& other) const;
    // The vertex of this mesh nearest to the faces of the other (the first
    // such vertex, face by face, on ties); the origin when either mesh has
    // no face.
    CGeoPoint3d closestPointTo(const CGeoMeshTrangular3d& other) const;
    // The same vertex, and in `fit` the point of the other mesh's faces
    // nearest to it (both the origin when either mesh has no face).
    CGeoPoint3d closestFitPointTo(const CGeoMeshTrangular3d& other, CGeoPoint3d& fit) const;
    // Whether this mesh lies above (GEO_UBIETY_ABOVE) or below
    // (GEO_UBIETY_BELOW) the other, crossing it or not, on the mesh engine;
    // GEO_UBIETY_UNDETERMINED when it cannot tell or a mesh is not valid.
    _Geo_Ubiety_Enum ubietyAbout(const CGeoMeshTrangular3d& other) const;
    // The two meshes meet along closed lines only (one passes through the
    // other); false without contact or with an open line.
    bool isPenetration(const CGeoMeshTrangular3d& other) const;

    // The mesh coloured by the field the samples give (inverse distance
    // weighting) through the ribbon: with its gradient flag one colour per
    // shared vertex (the lists replaced), else the faces cut into the
    // ribbon's value bands, each piece one colour (appended); with its
    // isoline flag the lines at the ribbon's values, the pieces of one band
    // that meet joined (appended). False, lists untouched, without samples.
    bool get(const CGeoRibbon& ribbon, const std::vector<CGeoAttributePoint3d>& samples,
             std::vector<CGeoAttributePoint3d>& points, std::vector<std::vector<int>>& triangles,
             std::vector<CGeoPolyline3d>& isolines) const;

    // Whether the two meshes meet, touching included (through the adapter);
    // false when either is not valid or has no face.
    bool isIntersectWith(const CGeoMeshTrangular3d& other) const;

    // Where the point lies against this closed mesh (normals outward):
    // GEO_UBIETY_OUTSIDE, GEO_UBIETY_INSIDE, or on the mesh
    // GEO_UBIETY_ON_SURFACE_OUTWARD when `direction` points outwards and
    // GEO_UBIETY_ON_SURFACE_INWARD otherwise; GEO_UBIETY_UNDETERMINED (255)
    // for an empty mesh or when no face near the point can decide. Decided
    // by the mesh engine from the planes of the faces nearest the point.
    _Geo_Ubiety_Enum ubietyAbout(const CGeoPoint3d& point, const CGeoVector3d& direction) const;
    // Every face of `other` lies inside this closed mesh (taken at its
    // centroid, on the mesh engine); false when `other` has no face.
    bool isInclusion(const CGeoMeshTrangular3d& other) const;
    // The polylines where this mesh meets `other` (through the adapter),
    // replacing `lines`; false when they do not meet or the adapter fails.
    bool intersectWith(const CGeoMeshTrangular3d& other, std::vector<CGeoPolyline3d>& lines) const;
    // intersectWith(*others[i], lines[i]) for each of `others` in order,
    // its answer in found[i]; the faces near each of them are found in one
    // pass over this mesh's faces.
    void intersectEach(const std::vector<const CGeoMeshTrangular3d*>& others,
                       std::vector<std::vector<CGeoPolyline3d>>& lines,
                       std::vector<bool>& found) const;
    // The faces of this mesh that meet `other` followed by the faces of
    // `other` that meet this mesh (through the adapter, touching counts),
    // replacing `faces`; false, `faces` empty, when either mesh is not valid
    // or has no face, the meshes do not meet or the adapter fails.
    bool intersectWith(const CGeoMeshTrangular3d& other,
                       std::vector<CGeoTriangleFace>& faces) const;

    // The polylines where the mesh meets the plane (through the adapter,
    // against a triangle of the plane that covers the mesh), replacing
    // `out`; false for a mesh that is not valid or does not reach the plane.
    bool intersectWith(const CGeoPlane& plane, std::vector<CGeoPolyline3d>& out) const;

    // Swaps B and C of every face; normals, extents and octree stay.
    void reverse();
    // The plane triangulated over a triangle that encloses the box (or the
    // stored extents when the box is flat or empty: a proper box replaces
    // them), through the points where this mesh crosses the plane; faces
    // turned along the plane's normal. Empty when the mesh is not valid or
    // does not reach the plane.
    CGeoMeshTinSurface3d FromPlane(const CGeoPlane& plane, const CGeoExtents3d& box);
    // A triangle on the plane that encloses the extents grown by 0.55, its
    // normal along the plane's.
    void planeCoverTriangle(CGeoTriangle3d& out, const CGeoPlane& plane) const;
    // The point of the mesh straight above or below p nearest to p; false
    // (out untouched) for an invalid mesh or when the vertical line through p
    // meets no face. Of equally near points the first face's wins.
    bool verticalProjection(const CGeoPoint3d& p, CGeoPoint3d& out) const;
    // As above, answering (0, 0, 0) for a miss: callers that must tell a miss
    // from a hit at the origin use the form above.
    CGeoPoint3d verticalProjection(const CGeoPoint3d& p) const;

    // Files. Writers answer false when the file cannot be written (a good file
    // of that name is then left as it was); readers answer false and leave
    // the mesh unchanged for a missing, unreadable or malformed file.
    bool exportFile(const CString& path) const;
    bool exportBinaryFile(const CString& path, uint32_t colour) const;
    bool export3dFaceFile(const CString& path) const;
    bool export3dTopoFile(const CString& path) const;
    // ASCII or binary STL; faces keep file normals that differ from their own.
    bool fromStlFile(const CString& path);
    // ASCII or binary STL as plain triangles; `colour` receives the colour
    // word of a binary STL written here and is untouched otherwise.
    bool fromStlFile(const CString& path, uint32_t& colour);
    bool fromTxtFile(const CString& path);
    bool fromTopoFile(const CString& path);

protected:
    // The boolean `op` (0 union, 1 difference, 2 intersection) dispatched
    // on CGeoContext::gTal; `extra` selects the adapter's extended entry.
    bool booleanWith(const CGeoMeshTrangular3d& other, int op,
                     std::vector<std::vector<int>>* extra);
    CGeoMeshTrangular3d booleanCopy(const CGeoMeshTrangular3d& other, int op) const;
    bool fillChecked(std::vector<CGeoTriangleFace>&& faces, bool check);
    // `out` becomes a copy of this mesh trimmed by `cutter`; on failure it is
    // emptied and the failure's status goes onto this mesh.
    bool trimCopy(const CGeoMeshTrangular3d& cutter, bool reverse, bool clip,
                  CGeoMeshTrangular3d& out);
    // The kernel's own part of the self-check (no adapter).
    bool structurallySound() const;
    // The faces' corners welded: the distinct corners in order of first use
    // and each face's three numbers.
    struct WeldedCorners;
    // selfChecking with the weld of the faces' corners given (null: the
    // check welds them itself).
    bool selfChecking(const WeldedCorners* weld);
    // Whether the weld's points lie apart, so that the checks may take it.
    static bool weldApart(const WeldedCorners& weld);
    // selfChecking with the weld given (null: the checks weld the faces'
    // corners), once it is known to stand for the checks' own weld.
    bool checkWith(const WeldedCorners* weld);
    // The points as the triples first use them, and the triples on them;
    // false for a triple naming one point twice or too many points.
    static bool weldTriples(const std::vector<CGeoPoint3d>& pts,
                            const std::vector<std::array<int32_t, 3>>& triples,
                            WeldedCorners& weld);
    // Keeps the weld's points and triples as the faces' numbering.
    void keepWeldNumbering(WeldedCorners&& weld);
    // set(pts, triples, true) of triples each naming three points whose
    // weld lies apart: the check on the weld while the faces are made.
    bool setWhileChecking(std::vector<CGeoPoint3d>&& pts,
                          std::vector<std::array<int32_t, 3>>&& triples, WeldedCorners&& weld);
    bool structurallySound(const WeldedCorners& weld) const;
    // fillChecked of the faces built from `listed` index lists; the lists
    // left out (a corner named twice) are counted in the message.
    bool fillFromIndexes(std::vector<CGeoTriangleFace>&& faces, size_t listed, bool check);
    // The pairs of faces that cross (see isSelfIntersection), the lower
    // face number first, ascending.
    // `firstCorner`, when given, receives the exact numbering of the
    // corners the test made (see isSelfIntersection), or is emptied.
    std::vector<std::pair<uint32_t, uint32_t>>
    crossingFacePairs(std::vector<uint32_t>* firstCorner = nullptr) const;
};

class STRANDEL_API CGeoMeshTinSurface3d : public CGeoMeshTrangular3d {
    VASK_DECLARE_DYNCREATE(CGeoMeshTinSurface3d)
public:
    CGeoMeshTinSurface3d() = default;
    CGeoMeshTinSurface3d(const CGeoMeshTrangular3d& m) : CGeoMeshTrangular3d(m) {}
    CGeoMeshTinSurface3d(const CGeoMeshTinSurface3d& m) : CGeoMeshTrangular3d(m) {}
    CGeoMeshTinSurface3d(const CGeoTriangleTopology& topo, bool check) { set(topo, check); }
    CGeoMeshTinSurface3d(const std::vector<CGeoTriangle3d>& tris, bool check) { set(tris, check); }
    CGeoMeshTinSurface3d(const std::vector<CGeoTriangleFace>& faces, bool check)
    {
        set(faces, check);
    }
    // Takes the faces without copying them.
    CGeoMeshTinSurface3d(std::vector<CGeoTriangleFace>&& faces, bool check)
    {
        set(std::move(faces), check);
    }
    CGeoMeshTinSurface3d(const std::vector<CGeoPoint3d>& pts, const std::vector<int>& idx,
                         bool check)
    {
        set(pts, idx, check);
    }
    CGeoMeshTinSurface3d(const std::vector<CGeoPoint3d>& pts,
                         const std::vector<std::vector<int>>& lists)
    {
        set(pts, lists, false);
    }
    // FromPlane run on the new, empty surface: nothing crosses the plane, so
    // the surface stays empty and not valid.
    CGeoMeshTinSurface3d(const CGeoPlane& plane, const CGeoExtents3d& box);
    ~CGeoMeshTinSurface3d() override = default;
    CGeoMeshTinSurface3d& operator=(const CGeoMeshTinSurface3d& other)
    {
        CGeoMeshTrangular3d::operator=(other);
        return *this;
    }
    CGeoMeshTinSurface3d& operator=(const CGeoMeshTrangular3d& other)
    {
        CGeoMeshTrangular3d::operator=(other);
        return *this;
    }

    // `solid` becomes a copy of this surface and is self-checked; answers the
    // self-check's verdict.
    bool convertSolid3d(CGeoMeshTinSolid3d& solid) const;
    // Separation of this surface from `other` by the mesh engine; nothing
    // when either surface is not valid. False when nothing was done.
    bool separate(const CGeoMeshTinSurface3d& other, double d1, double d2);
    // The ruled strip between two polylines of the same number (at least two)
    // of points; unchanged otherwise.
    CGeoMeshTinSurface3d& fromBoundary(const CGeoPolyline3d& first, const CGeoPolyline3d& second);
};

// A face of a solid and the faces that cross it.
struct STRANDEL_API tagSelfIntersectionData {
    CGeoTriangleFace face;
    std::vector<CGeoTriangleFace> crossing;
};

class STRANDEL_API CGeoMeshTinSolid3d : public CGeoMeshTrangular3d {
    VASK_DECLARE_DYNCREATE(CGeoMeshTinSolid3d)
public:
    CGeoMeshTinSolid3d() = default;
    CGeoMeshTinSolid3d(const CGeoMeshTrangular3d& m) : CGeoMeshTrangular3d(m) {}
    CGeoMeshTinSolid3d(const CGeoMeshTinSolid3d& m) : CGeoMeshTrangular3d(m) {}
    CGeoMeshTinSolid3d(const CGeoTriangleTopology& topo, bool check) { set(topo, check); }
    CGeoMeshTinSolid3d(const std::vector<CGeoTriangle3d>& tris, bool check) { set(tris, check); }
    CGeoMeshTinSolid3d(const std::vector<CGeoTriangleFace>& faces, bool check)
    {
        set(faces, check);
    }
    // Takes the faces without copying them.
    CGeoMeshTinSolid3d(std::vector<CGeoTriangleFace>&& faces, bool check)
    {
        set(std::move(faces), check);
    }
    CGeoMeshTinSolid3d(const std::vector<CGeoPoint3d>& pts, const std::vector<int>& idx, bool check)
    {
        set(pts, idx, check);
    }
    CGeoMeshTinSolid3d(const std::vector<CGeoPoint3d>& pts,
                       const std::vector<std::vector<int>>& lists)
    {
        set(pts, lists, false);
    }
    explicit CGeoMeshTinSolid3d(const CGeoExtents3d& box) { set(box); }
    ~CGeoMeshTinSolid3d() override = default;
    CGeoMeshTinSolid3d& operator=(const CGeoMeshTinSolid3d& other)
    {
        CGeoMeshTrangular3d::operator=(other);
        return *this;
    }
    CGeoMeshTinSolid3d& operator=(const CGeoMeshTrangular3d& other)
    {
        CGeoMeshTrangular3d::operator=(other);
        return *this;
    }

    // 0 for a solid that is not valid; else the enclosed volume (sum of the
    // signed tetrahedra of the faces, taken about the extents' centre).
    double volume() const;
    // Whether the two solids touch or cross: some face of one coincides with
    // or meets a face of the other. Solids without faces never collide.
    bool IsCollisionWith(const CGeoMeshTinSolid3d& other,
                         const CGeoTol& tol = CGeoContext::gTol) const;
    // Whether a boolean can run on the two valid solids: neither has faces
    // that cross each other. `points` receives the corners of crossing
    // faces, `message` "成功" or what failed. False with the outputs
    // untouched when either solid is not valid.
    bool booleanCheck(const CGeoMeshTinSolid3d& other, std::vector<CGeoPoint3d>& points,
                      CString& message) const;
    // One record per crossing pair (its first face, the second in its list);
    // `out` is resized to the number of pairs, which is returned.
    int getSelfIntersectionTriangleFace(std::vector<tagSelfIntersectionData>& out) const;
};

} // namespace Vask
