// Binding of the outside algorithm adapter "Quorrin.dll" (libQuorrin.so
// beside the kernel's library): one call context per operation, loaded before and
// freed after it, with the adapter's entries resolved by name.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"
#include "CGeoPolyline3d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vask {

class CGeoMesh3d;
class CGeoMeshTetrahedron3d;
class CGeoMeshTinSurface3d;
class CGeoPlane;
class CGeoTriangle3d;
class CGeoTriangleFace;
class CGeoTriangleTopology;
struct MergedCutSide;

// The adapter's entries in the order the context holds them.
enum AdapterEntry : int {
    kAdapterClearVectorDouble = 0,
    kAdapterClearVectorSize = 1,
    kAdapterClearString = 2,
    kAdapterClearPair = 3,
    kAdapterClipSurface = 4,
    kAdapterDelaunayNNI = 5,
    kAdapterDelaunayNNIIsotropic = 6,
    kAdapterDivideSurface = 7,
    kAdapterSubdivisionPlane = 8,
    kAdapterSelfChecking = 9,
    kAdapterGetPolylines = 10,
    kAdapterIntersection = 11,
    kAdapterUnion = 12,
    kAdapterDifference = 13,
    kAdapterIntersectPolylines = 14,
    kAdapterIntersectionEx = 15,
    kAdapterUnionEx = 16,
    kAdapterDifferenceEx = 17,
    kAdapterIntersectDetect = 18,
    kAdapterSelfIntersection = 19,
    kAdapterBooleanCheck = 20,
    kAdapterRepairNormals = 21,
    kAdapterHoleFilling = 22,
    kAdapterRepair = 23,
    kAdapterToTetrahedron = 24,
    kAdapterComputeNormals = 25,
    kAdapterIsotropicRemeshing = 26,
    kAdapterDeduplication = 27,
    kAdapterTopoDeduplication = 28,
    kAdapterVolume = 29,
    kAdapterDivideSurfaceByPolyhedron = 30,
    kAdapterBuildingFacades = 31,
    kAdapterSimplification = 32,
    kAdapterOptimalBoundingBox = 33,
    kAdapterSectionPlanes = 34,
    kAdapterEntryCount = 35
};

// The call context of one adapter operation.
struct STRANDEL_API tagAlgorithmAdapter {
    CGeoMesh3d* owner = nullptr;
    std::wstring libraryPath;
    void* module = nullptr;
    // eMeshSuccess after a successful load, eMeshAdapterLoadFailed when the
    // library could not be loaded, eMeshOperationFailed when an entry raised.
    int32_t status = 0;
    std::wstring message;
    // Resolved entries, null where the library lacks one.
    void* entries[kAdapterEntryCount] = {};
};

// The entry's exported name ("clear_vector_double", ...; null outside the
// table).
STRANDEL_API const char* adapterEntryName(int index);
// The folder that holds the kernel's library, with a trailing '/' (the
// module folder of an install); the adapter is loaded from there.
STRANDEL_API std::wstring getModuleFolder();
// Loads the adapter from that folder only and resolves its entries.
STRANDEL_API void loadAlgorithmAdapter(tagAlgorithmAdapter& ctx);
// Frees the library (once per successful load) and clears the context.
STRANDEL_API void unloadAlgorithmAdapter(tagAlgorithmAdapter& ctx);
// Hands one output triple back to the adapter's release entries: the lists
// only when they hold something, the text always.
STRANDEL_API void releaseAdapterOutputs(tagAlgorithmAdapter& ctx, std::vector<double>& doubles,
                                        std::vector<uint64_t>& indices, std::string& text);

// Merges points closer than the tolerance's point tolerance, keeping the
// first of each group in list order. Answers the entry's verdict, 0 when
// the entry is missing or failed (points unchanged).
STRANDEL_API int adapterDeduplication(tagAlgorithmAdapter& ctx, std::vector<CGeoPoint3d>& points,
                                      const CGeoTol& tol);
// The corners of the oriented bounding box of smallest volume, replacing
// `corners` when the adapter answers some; false when the entry is missing,
// fails or raises (status 23).
STRANDEL_API bool adapterOptimalBoundingBox(tagAlgorithmAdapter& ctx,
                                            const std::vector<CGeoPoint3d>& points,
                                            std::vector<CGeoPoint3d>& corners);

// Triangulates the owner (a triangle mesh) again from its triangulation
// inputs with its own settings: interpolation method 1 only (else status
// eMeshMethodUnsupported), the adapter loaded (else eMeshAdapterLoadFailed
// with the folder), optimisation method 2 through the isotropic entry with
// nine values, any other through the plain entry with five. On success the
// owner takes the result mesh and the adapter's status pair; on failure it
// is left without faces, not valid, status eMeshInvalidResult with the
// adapter's text; a raising entry gives status eMeshTriangulationRaised.
STRANDEL_API bool adapterDelaunayNNI(tagAlgorithmAdapter& ctx);
// The polylines where the owner meets `other`, replacing `lines` (coincident
// points merged, closed where the ends meet); false with the adapter's text
// in the context when they do not meet or the entry fails, status 23 when
// it raises.
STRANDEL_API bool adapterIntersectPolylines(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                                            std::vector<CGeoPolyline3d>& lines);
// The same for two soups given as flat lists (nine coordinates and three
// indices per triangle); the context needs no owner.
STRANDEL_API bool
adapterIntersectPolylines(tagAlgorithmAdapter& ctx, const std::vector<double>& coordsA,
                          const std::vector<uint64_t>& idxA, const std::vector<double>& coordsB,
                          const std::vector<uint64_t>& idxB, std::vector<CGeoPolyline3d>& lines);
// Two triangle soups cut along each other, with a code per triangle of
// each (0 inside the other, 1 outside, 2 on it facing the same way, 3 facing
// the opposite way, 4 undetermined): the adapter's entry
// "Bool_CGAL_SplitClassify", resolved by name. The meshes come back with
// shared vertices (x, y, z per vertex, three vertex numbers per triangle).
struct AdapterSplitResult {
    std::vector<double> coords[2];
    std::vector<uint64_t> indices[2];
    std::vector<uint64_t> codes[2];
};
STRANDEL_API bool adapterSplitClassify(tagAlgorithmAdapter& ctx, const CGeoTriangleTopology& a,
                                       const CGeoTriangleTopology& b, bool assumeOutside,
                                       AdapterSplitResult& out);

// Mesh operations on the adapter. The owner (ctx.owner) is the mesh worked
// on. "Rebuilt" below means: the owner takes the adapter's result mesh, its
// valid flag the adapter's verdict on it, status 0 or eMeshInvalidResult
// with the adapter's text. A missing entry answers false and records
// nothing; an entry that raises, or a result naming a vertex it does not
// hold, gives the context eMeshOperationFailed with "<entry>接口调用失败".

// The booleans of the owner with `other` (the difference is the owner less
// `other`): both must be valid (else the context holds eMeshInvalidResult,
// "三角网数据无效"). On success the owner is rebuilt; when the adapter
// refuses, the owner's status becomes eMeshInvalidResult with its text.
STRANDEL_API bool adapterUnion(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other);
STRANDEL_API bool adapterDifference(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other);
STRANDEL_API bool adapterIntersection(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other);
// The same with further triangles of the first operand handed over (the
// first three values of each list, as vertex numbers of its soup).
STRANDEL_API bool adapterUnionEx(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                                 std::vector<std::vector<int>>& extra);
STRANDEL_API bool adapterDifferenceEx(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                                      std::vector<std::vector<int>>& extra);
STRANDEL_API bool adapterIntersectionEx(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                                        std::vector<std::vector<int>>& extra);
// The volume the owner bounds; 0 when the entry is missing or raises.
STRANDEL_API double adapterVolume(tagAlgorithmAdapter& ctx);
// The adapter's check of the owner as given (a solid must be closed and
// bound its volume): status 0 "成功" when it passes, else
// eMeshInvalidResult with the adapter's text. The valid flag is the
// caller's.
STRANDEL_API bool adapterSelfChecking(tagAlgorithmAdapter& ctx);
// The same on the owner's corners as the caller welded them: `coords` the
// distinct corners in order of first use (equal bits are one corner), `idx`
// three numbers a face in face order.
STRANDEL_API bool adapterSelfChecking(tagAlgorithmAdapter& ctx, const std::vector<double>& coords,
                                      const std::vector<uint64_t>& idx);
// The owner's self-intersecting triangles into `crossing`, the others into
// `rest`; both not valid, status eMeshInvalidResult with
// "实体自相交中的相交部分" and "实体自相交中的不相交部分".
STRANDEL_API bool adapterSelfIntersection(tagAlgorithmAdapter& ctx, CGeoMesh3d& crossing,
                                          CGeoMesh3d& rest);
// Whether the owner meets `other` (touching counts).
STRANDEL_API bool adapterIntersectDetect(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other);
// The same call keeping what it reports: `faces` becomes the faces of the
// owner that meet `other` followed by those of `other` that meet the owner.
STRANDEL_API bool adapterIntersectFaces(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                                        std::vector<CGeoTriangleFace>& faces);
// Whether a boolean can run on the owner and `other`; when not, `points`
// holds the corners of the crossing triangles and the context's message
// the reason.
STRANDEL_API bool adapterBooleanCheck(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                                      std::vector<CGeoPoint3d>& points);
// The owner's holes filled and faired (rebuilt); an empty result runs the
// repair instead and stays a success. False: eMeshInvalidResult with
// "Tools_CGAL_HoleFilling接口执行失败".
STRANDEL_API bool adapterHoleFilling(tagAlgorithmAdapter& ctx);
// The owner repaired (rebuilt); false: eMeshInvalidResult with
// "Tools_CGAL_Repair接口执行失败".
STRANDEL_API bool adapterRepair(tagAlgorithmAdapter& ctx);
// Isotropic remeshing of the owner (rebuilt) to `target`; the lists and
// values go to the adapter as they are.
STRANDEL_API bool adapterIsotropicRemeshing(tagAlgorithmAdapter& ctx,
                                            const std::vector<std::vector<int>>& extra,
                                            const std::vector<size_t>& faces,
                                            const std::vector<size_t>& second, double target,
                                            double iterations, double relaxation, double reserved,
                                            bool keepBorders);
// The same remeshing of the owner, which stays as it is: the remeshed
// corner coordinates and index triples as the adapter hands them back, and
// `valid` its check of the remeshed mesh.
STRANDEL_API bool adapterIsotropicRemeshingArrays(
    tagAlgorithmAdapter& ctx, const std::vector<std::vector<int>>& extra,
    const std::vector<size_t>& faces, const std::vector<size_t>& second, double target,
    double iterations, double relaxation, double reserved, bool keepBorders,
    std::vector<double>& coords, std::vector<uint64_t>& idx, bool& valid);
// The owner's border cycles, each closed, replacing `lines`.
STRANDEL_API bool adapterGetPolylines(tagAlgorithmAdapter& ctx, std::vector<CGeoPolyline3d>& lines);
// The topology's points welded at `tolerance` (no owner).
STRANDEL_API bool adapterTopoDeduplication(tagAlgorithmAdapter& ctx, CGeoTriangleTopology& topo,
                                           double tolerance);

// The owner clipped by the closed `other` (rebuilt): the part inside it,
// closed along the cut with `clipVolume`. False: the owner's status
// eMeshInvalidResult with the adapter's text; an entry that raises gives
// the owner eMeshOperationFailed with "Clip_CGAL_Surface接口调用失败".
STRANDEL_API bool adapterClipSurface(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                                     bool clipVolume);
// The owner split by the plane (through the triangle that
// `planeCoverTriangle` lays on it): `first` takes the part its normal faces,
// `second` the other, each with the adapter's verdict; a solid owner is
// closed along the cut. Both outputs are emptied first. False: the
// adapter's text in the context.
STRANDEL_API bool adapterSubdividePlane(tagAlgorithmAdapter& ctx, const CGeoPlane& plane,
                                        CGeoMesh3d& first, CGeoMesh3d& second);
// The same split with each side merged as mergedFaces would merge the mesh
// adapterSubdividePlane makes of it (left empty for a side the adapter
// finds not valid), and its verdict.
STRANDEL_API bool adapterSubdividePlane(tagAlgorithmAdapter& ctx, const CGeoPlane& plane,
                                        MergedCutSide& first, MergedCutSide& second);
// The sections of the closed owner by the planes through the triangles'
// corners: per plane, the faces of each connected region of the plane that
// the solid fills (holes kept), facing along the plane's normal, replacing
// `regions`. False: the adapter's text in the context, `regions` empty.
STRANDEL_API bool
adapterSectionPlanes(tagAlgorithmAdapter& ctx, const std::vector<CGeoTriangle3d>& planes,
                     std::vector<std::vector<std::vector<CGeoTriangleFace>>>& regions);
// The owner rebuilt with a normal per corner and per face; valid, status 0.
// False: eMeshInvalidResult with "Tools_CGAL_ComputeNormals接口执行失败".
STRANDEL_API bool adapterComputeNormals(tagAlgorithmAdapter& ctx);
// Tetrahedra filling the owner (a closed mesh) into `out`, status 0
// "成功"; false: `out` keeps its tetrahedra, status eMeshInvalidResult with
// "Tools_CGAL_ToTetrahedron接口执行失败".
STRANDEL_API bool adapterToTetrahedron(tagAlgorithmAdapter& ctx, CGeoMeshTetrahedron3d& out);
// The part of the owner (a surface, or a solid closed again along the cut)
// inside the closed `polyhedron`, into `output` (emptied first).
STRANDEL_API bool adapterDivideSurface(tagAlgorithmAdapter& ctx, const CGeoMesh3d& polyhedron,
                                       CGeoMesh3d& output);
// The owner divided by each polyhedron in turn: output i holds the part
// inside polyhedron i of what the polyhedra before it left outside. Stops
// at the first pass that fails (its output stays empty) and answers that
// pass's result; true with no outputs when the entry is missing.
STRANDEL_API bool adapterDivideSurfaceMulti(tagAlgorithmAdapter& ctx,
                                            const std::vector<const CGeoMesh3d*>& polyhedra,
                                            std::vector<CGeoMeshTinSurface3d>& outputs);
// The facade of a block of buildings into the owner (emptied first): each
// surface welded at the kernel's point tolerance, then joined with the
// walls two buildings share left out; `ids` gets each triangle's building.
STRANDEL_API bool adapterBuildingFacades(tagAlgorithmAdapter& ctx,
                                         const std::vector<const CGeoMesh3d*>& surfaces,
                                         std::vector<uint64_t>& ids, double tolerance);
// The owner simplified by edge collapse to `ratio` of its edges (rebuilt).
STRANDEL_API bool adapterSimplification(tagAlgorithmAdapter& ctx, double ratio);

// Narrow texts of the adapter (UTF-8) as wide text, trailing white space
// dropped.
STRANDEL_API std::wstring adapterText(const std::string& text);

// A context loaded for the lifetime of the object.
class STRANDEL_API AlgorithmAdapterConnection {
public:
    AlgorithmAdapterConnection() { loadAlgorithmAdapter(m_ctx); }
    ~AlgorithmAdapterConnection() { unloadAlgorithmAdapter(m_ctx); }
    AlgorithmAdapterConnection(const AlgorithmAdapterConnection&) = delete;
    AlgorithmAdapterConnection& operator=(const AlgorithmAdapterConnection&) = delete;
    tagAlgorithmAdapter& context() { return m_ctx; }

private:
    tagAlgorithmAdapter m_ctx;
};

} // namespace Vask
