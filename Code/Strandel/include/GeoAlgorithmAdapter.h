// Binding of the outside algorithm adapter "Quorrin.dll" (libQuorrin.so in
// the module folder): one call context per operation, loaded before and
// freed after it, with the adapter's entries resolved by name.
#pragma once

#include "StrandelExport.h"
#include "CGeoPoint3d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vask {

class CGeoMesh3d;

// The adapter's entries in the order the context holds them.
enum AdapterEntry : int {
    kAdapterClearVectorDouble = 0,
    kAdapterClearVectorSize = 1,
    kAdapterClearString = 2,
    kAdapterClearPair = 3,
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
