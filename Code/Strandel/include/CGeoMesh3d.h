// Common base of the kernel's meshes: result faces, triangulation inputs,
// algorithm settings, transformation matrix, a spatial index over the faces
// with their extents, a valid flag and the last error.
#pragma once

#include "StrandelExport.h"
#include "GeoEntity.h"
#include "CGeoExtents3d.h"
#include "CGeoMatrix3d.h"
#include "CGeoOctree.h"
#include "CGeoPolyline3d.h"
#include "CGeoSegment3d.h"
#include "CGeoTetrahedron.h"
#include "CGeoTol.h"
#include "CGeoTriangle3d.h"
#include "CGeoTriangleTopology.h"

#include "vyplat/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vask {

// Plan grid over a mesh's faces for vertical-line queries (kernel internal).
class MeshFaceIndex;
// Shared points and three point numbers per face (kernel internal).
struct FaceNumbering;

// Status of the last mesh operation (the values are kept in stored state and
// compared by callers).
enum _Lib_GeoMesh_Error_Status : int32_t {
    eMeshSuccess = 0,
    eMeshNoBoundary = 2,
    eMeshTriangulationRaised = 10,
    eMeshMethodUnsupported = 11,
    eMeshInvalidTinObject = 12,
    eMeshAdapterLoadFailed = 13,
    eMeshInvalidResult = 14,
    eMeshLibraryUnsupported = 22,
    eMeshOperationFailed = 23,
};

class STRANDEL_API CGeoMesh3d : public CGeoEntity3d {
public:
    CGeoMesh3d();
    // Faces, settings, matrix and valid flag; status 0 and "成功"; no inputs.
    CGeoMesh3d(const CGeoMesh3d& other);
    ~CGeoMesh3d() override;

    // Empties the faces and tetrahedra and drops the octree over the faces;
    // extents, valid flag and status stay.
    void clearRes();
    // Empties the triangulation inputs, takes CGeoContext::gTal as settings,
    // empties the extents and resets the matrix.
    void clearPara();
    // clearPara, clearRes, valid := false.
    void clear();

    CGeoExtents3d extents() const { return m_extents; }
    bool isValid() const { return m_valid; }
    _Lib_GeoMesh_Error_Status getLastError() const { return m_status; }
    CString getLastErrorMsg() const { return m_message; }
    void setLastError(_Lib_GeoMesh_Error_Status status, const CString& message);
    void setTtransMartix(const CGeoMatrix3d& m) { m_matrix = m; }
    CGeoMatrix3d getTransMartix() const { return m_matrix; }
    bool parameterCheck(const CGeoMatrix3d&) const { return true; }
    const CGeoTal& settings() const { return m_settings; }
    void setSettings(const CGeoTal& tal) { m_settings = tal; }

    // Triangulation inputs.
    const CGeoPolyline3d& boundary() const { return m_boundary; }
    const std::vector<CGeoPolyline3d>& holes() const { return m_holes; }
    const std::vector<CGeoPolyline3d>& constraintLines() const { return m_constraints; }
    const std::vector<CGeoPoint3d>& discretePoints() const { return m_discretePoints; }
    void setInputs(const CGeoPolyline3d& boundary, const std::vector<CGeoPolyline3d>& holes,
                   const std::vector<CGeoPolyline3d>& constraints,
                   const std::vector<CGeoPoint3d>& points);

    const std::vector<CGeoTriangleFace>& faces() const { return m_faces; }
    size_t faceCount() const { return m_faces.size(); }

    // The octree over the faces (items are face addresses), or null while the
    // mesh has no faces. Built on first use after the faces last changed.
    CGeoOctree* octree() const;
    // Builds the caller's tree over this mesh's faces from the stored extents;
    // nothing for a mesh without faces.
    void octree(CGeoOctree& tree) const;

    // The faces whose boxes overlap `box` (touching counts), in face order;
    // returns the number in the list. A mesh without faces answers 0.
    size_t facesInBox(const CGeoExtents3d& box, std::vector<const CGeoTriangleFace*>& out) const;
    // Whether p equals a vertex of some face under tol (vertices only).
    bool isOn(const CGeoPoint3d& p, const CGeoTol& tol = CGeoContext::gTol) const;

    // Multiplies every vertex by m; corner and face normals turn with the
    // linear part of m (inverse transpose, renormalised); extents and the
    // octree are rebuilt. The stored matrix is not used or changed.
    void transformBy(const CGeoMatrix3d& m);
    // Applied only for 9 n corner values and 3 n face values (n faces); a
    // face normal shorter than the equal-vector tolerance leaves that face's.
    void setNormals(const std::vector<double>& perVertex, const std::vector<double>& perFace);

    // Points and index triples with coincident points merged at the
    // equal-point tolerance of gTol.
    void get(CGeoTriangleTopology& topo) const;
    CGeoTriangleTopology topology() const;
    // The points and index triples get(topo) holds for a mesh of faces,
    // without a list per face. False (both empty) for a tetrahedron mesh or
    // for more faces than the triples can number.
    bool mergedFaces(std::vector<CGeoPoint3d>& points,
                     std::vector<std::array<int32_t, 3>>& triples) const;
    // Keeps the shared points the faces were just made from: mergedFaces
    // starts from them, rather than from the faces' corners, while every
    // face still has exactly the corners they give it. Goes with the faces.
    void keepFaceNumbering(std::shared_ptr<const FaceNumbering> numbering);
    // The numbering kept, or null.
    const FaceNumbering* faceNumbering() const { return m_numbering.get(); }
    // Same face count and equal topologies.
    bool isEqualTo(const CGeoMesh3d& other) const;
    bool operator==(const CGeoMesh3d& other) const { return isEqualTo(other); }
    bool operator!=(const CGeoMesh3d& other) const { return !isEqualTo(other); }

    // Flat exchange: results true gives 9 n coordinates and 3 n indexes (no
    // sharing); false gives the triangulation inputs with their header list,
    // each point multiplied by the inverse of the stored matrix.
    void toArrays(std::vector<double>& coords, std::vector<uint64_t>& idx, bool results) const;
    // The faces as toArrays(coords, idx, true) hands them to the adapter, on
    // the shared points of the numbering kept instead of three points a
    // face, while that numbering still gives every face its corners bit for
    // bit in order of first use: the adapter's weld of the corners then
    // takes the points as they come. Otherwise toArrays(coords, idx, true).
    void sharedArrays(std::vector<double>& coords, std::vector<uint64_t>& idx) const;
    // Rebuilds the faces from flat arrays transformed by the stored matrix,
    // then resets the matrix. False (faces emptied, nothing built) when an
    // index names no point; empty coordinates leave no faces.
    bool fromArrays(const std::vector<double>& coords, const std::vector<uint64_t>& idx);
    // The same, the faces made in the room `room` has reserved when it holds
    // them all (its pages may have been written ahead, while the caller did
    // other work); a list of its own is made otherwise. `room` is taken.
    bool fromArrays(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                    std::vector<CGeoTriangleFace>&& room);

protected:
    CGeoMesh3d& assignMesh(const CGeoMesh3d& other);
    // Replaces the face list and renews extents and octree.
    void takeFaces(std::vector<CGeoTriangleFace>&& faces);
    // Recomputes the extents and drops the octree: the next query builds it
    // over the faces as they are now, under the extents as they are now.
    void updateOctree();
    // The octree when it still describes the face list, else null. The
    // first query builds it; readers on several threads may ask at once.
    const CGeoOctree* liveOctree() const;
    // A plan grid over the faces, built on first use after the faces last
    // changed: vertical lines meet a terrain's faces along whole rows of the
    // octree's split planes, where the octree keeps them in its inner nodes.
    // Readers on several threads may ask at once.
    std::shared_ptr<const MeshFaceIndex> planGrid() const;

    std::vector<CGeoTriangleFace> m_faces;
    std::vector<CGeoTetrahedron> m_tetrahedra;
    std::vector<CGeoPoint3d> m_discretePoints;
    CGeoPolyline3d m_boundary;
    std::vector<CGeoPolyline3d> m_holes;
    std::vector<CGeoPolyline3d> m_constraints;
    CGeoTal m_settings;
    CGeoMatrix3d m_matrix;
    // The octree, once a query has built it; only ever set over the face
    // list and root box below.
    mutable std::shared_ptr<CGeoOctree> m_octree;
    // Face count and list address the octree describes, and its root box
    // (the extents when the faces were last set).
    size_t m_octreeFaces = 0;
    const CGeoTriangleFace* m_octreeBase = nullptr;
    CGeoExtents3d m_octreeRoot;
    mutable std::shared_ptr<const MeshFaceIndex> m_planGrid;
    std::shared_ptr<const FaceNumbering> m_numbering;
    CGeoExtents3d m_extents;
    bool m_valid = false;
    _Lib_GeoMesh_Error_Status m_status = eMeshSuccess;
    CString m_message;
};

// A segment with a list of indexes (creatable by name; nothing fills the list).
class STRANDEL_API CGeoEdge3d : public CGeoLineSeg3d {
    VASK_DECLARE_DYNCREATE(CGeoEdge3d)
public:
    CGeoEdge3d() = default;
    CGeoEdge3d(const CGeoEdge3d&) = default;
    CGeoEdge3d& operator=(const CGeoEdge3d&) = default;
    ~CGeoEdge3d() override = default;
    std::vector<uint64_t>& indexes() { return m_indexes; }

private:
    std::vector<uint64_t> m_indexes;
};

} // namespace Vask
