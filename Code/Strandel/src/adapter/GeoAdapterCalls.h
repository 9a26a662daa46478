// Helpers of the adapter operations: typed entry addresses, the release of
// status pairs and the conversion of kernel lists to the adapter's flat
// lists.
#pragma once

#include "CGeoMesh3d.h"
#include "GeoAlgorithmAdapter.h"

#include <string>
#include <utility>
#include <vector>

namespace Vask {

class CGeoMeshTrangular3d;

namespace adaptercall {

using Pair = std::pair<bool, std::string>;
using ClearDoubles = void (*)(std::vector<double>*);
using ClearIndices = void (*)(std::vector<uint64_t>*);
using ClearText = void (*)(std::string*);
using ClearPair = void (*)(Pair*);

// The resolved entry as a function pointer of type F, null when missing.
template <class F> F entry(const tagAlgorithmAdapter& ctx, int i)
{
    F f;
    static_assert(sizeof f == sizeof ctx.entries[i], "function and data pointers differ in size");
    __builtin_memcpy(&f, &ctx.entries[i], sizeof f);
    return f;
}

// "<entry>接口调用失败" and "<entry>接口执行失败".
std::wstring callFailed(const char* entryName);
std::wstring runFailed(const char* entryName);

// The mesh as a triangle mesh; raises for any other kind.
CGeoMeshTrangular3d& triangleMesh(CGeoMesh3d* mesh);

// The mesh takes a result of the adapter; a result that names a vertex it
// does not hold raises before the mesh is touched. With `weldFirst`, points
// equal at the kernel's point tolerance become one and faces left without
// three corners are dropped (results the adapter constructed); without it
// the faces come as they are (one per face the caller handed over).
void rebuild(CGeoMeshTrangular3d& mesh, const std::vector<double>& coords,
             const std::vector<uint64_t>& idx, bool valid, const std::wstring& message,
             bool weldFirst = true);

// A result welded as `rebuild` welds it, not yet in a mesh: the points are
// the result's own (`coords` points at them) unless some had to be merged
// into others, and the faces index them. The weld of one result does not
// touch another's, so that several can be welded at once.
struct WeldedResult {
    const std::vector<double>* coords = nullptr;
    std::vector<double> welded;
    std::vector<uint64_t> faces;
    // Distinct points were joined at the point tolerance.
    bool nearJoined = false;
};
// Raises, as `rebuild`, for a result naming a vertex it does not hold.
void weld(const std::vector<double>& coords, const std::vector<uint64_t>& idx, WeldedResult& out);
// `room`: as CGeoMeshTrangular3d::set takes it.
void rebuild(CGeoMeshTrangular3d& mesh, const WeldedResult& result, bool valid,
             const std::wstring& message,
             std::vector<CGeoTriangleFace>&& room = std::vector<CGeoTriangleFace>());

// An entry that raised: the context records the failure; false.
inline bool raised(tagAlgorithmAdapter& ctx, const std::wstring& text)
{
    ctx.status = eMeshOperationFailed;
    ctx.message = text;
    return false;
}

inline void releasePair(tagAlgorithmAdapter& ctx, Pair& pair)
{
    if (ClearPair clear = entry<ClearPair>(ctx, kAdapterClearPair))
        clear(&pair);
}

// A list the adapter may have filled, handed back when it holds something.
inline void releaseIndices(tagAlgorithmAdapter& ctx, std::vector<uint64_t>& list)
{
    if (!list.empty())
        if (ClearIndices clear = entry<ClearIndices>(ctx, kAdapterClearVectorSize))
            clear(&list);
}

inline void releaseDoubles(tagAlgorithmAdapter& ctx, std::vector<double>& list)
{
    if (!list.empty())
        if (ClearDoubles clear = entry<ClearDoubles>(ctx, kAdapterClearVectorDouble))
            clear(&list);
}

} // namespace adaptercall
} // namespace Vask
