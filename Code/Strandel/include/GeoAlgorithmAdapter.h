// Binding of the outside algorithm adapter "Quorrin.dll" (libQuorrin.so in
// the module folder): one call context per operation, loaded before and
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
class CGeoTriangleTopology;

// The adapter's entries in the order the context holds them.
enum AdapterEntry : int {
    kAdapterClearVectorDouble = 0,
    kAdapterClearVectorSize = 1,
    kAdapterClearString = 2,
    kAdapterClearPair = 3,
    kAdapterDelaunayNNI = 5,
    kAdapterDelaunayNNIIsotropic = 6,
    kAdapterIntersectPolylines = 14,
    kAdapterDeduplication = 27,
    kAdapterOptimalBoundingBox = 33,
    kAdapterEntryCount = 34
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
// The folder modules are loaded from, with a trailing '/'.
STRANDEL_API std::wstring getModuleFolder();
// Loads the adapter from the module folder only and resolves its entries.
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
