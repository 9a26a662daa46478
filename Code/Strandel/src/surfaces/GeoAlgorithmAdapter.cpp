/*
 * Binds the exported functions of a native library to a table of raw pointers and wraps two of
 * them for callers that hold points. loadAlgorithmAdapter fills the table; the wrappers fetch a
 * typed pointer by index, flatten the points to plain doubles, make the call and turn the answer
 * back into points. Vectors and strings cross the library boundary, so what the library filled
 * goes back through its own clear entries before a wrapper returns. Loading comes first and
 * unloading last; with an empty slot a wrapper just reports failure.
 */
#include "GeoAlgorithmAdapter.h"

#include "CGeoMesh3d.h"

#include "vyplat/Module.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Vask {

namespace {

// Position carries the meaning: name i is resolved into ctx.entries[i], and callers pick slots by
// the kAdapter constants. The order here must follow those constants, or a function gets called
// through the wrong signature. Fewer names than kAdapterEntryCount still compile, but leave null
// names at the end.
const char* const kEntryNames[kAdapterEntryCount] = {
    "clear_vector_double",
    "clear_vector_size",
    "clear_string",
    "clear_pair",
    "Clip_CGAL_Surface",
    "Delaunay_CGAL_NNI",
    "Delaunay_CGAL_NNI_Isotropic",
    "Divide_CGAL_Surface",
    "Subdivision_CGAL_Plane",
    "Tools_CGAL_SelfChecking",
    "Tools_CGAL_GetPolylines",
    "Bool_CGAL_Intersection",
    "Bool_CGAL_Union",
    "Bool_CGAL_Difference",
    "Tools_CGAL_IntersectPolylines",
    "Bool_CGAL_IntersectionEx",
    "Bool_CGAL_UnionEx",
    "Bool_CGAL_DifferenceEx",
    "Tools_CGAL_IntersectDetect",
    "Tools_CGAL_SelfIntersection",
    "Tools_CGAL_BooleanCheck",
    "Tools_CGAL_RepairNormals",
    "Tools_CGAL_HoleFilling",
    "Tools_CGAL_Repair",
    "Tools_CGAL_ToTetrahedron",
    "Tools_CGAL_ComputeNormals",
    "Tools_CGAL_IsotropicRemeshing",
    "Tools_CGAL_Deduplication",
    "Tools_CGAL_TopoDeduplication",
    "Tools_CGAL_Volume",
    "Tools_CIM_DivideSurfaceByPolyhedron",
    "Tools_CIM_BuildingFacades",
    "Tools_CIM_Simplification",
    "Tools_CGAL_OptimalBoundingBox",
};

constexpr int32_t kLoadFailed = eMeshAdapterLoadFailed;
constexpr int32_t kEntryRaised = eMeshOperationFailed; // an entry threw

using ClearDoubles = void (*)(std::vector<double>*);
using ClearIndices = void (*)(std::vector<uint64_t>*);
using ClearText = void (*)(std::string*);
using ClearPair = void (*)(std::pair<bool, std::string>*);
using Deduplication = bool (*)(const std::vector<double>*, const std::vector<uint64_t>*,
                               std::vector<uint64_t>*, double, std::pair<bool, std::string>*);
using OptimalBoundingBox = bool (*)(const std::vector<double>*, std::vector<double>*);

// Copies the bits of slot i into a function pointer of type F. Nothing checks F against the
// exported function, so the caller must name the alias that belongs to the slot. An unresolved
// slot comes out null, which callers test before the call.
template <class F> F entry(const tagAlgorithmAdapter& ctx, int i)
{
    F f;
    static_assert(sizeof f == sizeof ctx.entries[i], "function and data pointers differ in size");
    __builtin_memcpy(&f, &ctx.entries[i], sizeof f);
    return f;
}

void releasePair(tagAlgorithmAdapter& ctx, std::pair<bool, std::string>& pair)
{
    if (ClearPair clear = entry<ClearPair>(ctx, kAdapterClearPair))
        clear(&pair);
}

// Point k lands at 3k, 3k + 1 and 3k + 2: (1, 2, 3), (4, 5, 6) becomes 1, 2, 3, 4, 5, 6.
std::vector<double> flatten(const std::vector<CGeoPoint3d>& points)
{
    std::vector<double> flat;
    flat.reserve(points.size() * 3);
    for (const CGeoPoint3d& p : points) {
        flat.push_back(p.x);
        flat.push_back(p.y);
        flat.push_back(p.z);
    }
    return flat;
}

} // namespace

const char* adapterEntryName(int index)
{
    return index >= 0 && index < kAdapterEntryCount ? kEntryNames[index] : nullptr;
}

std::wstring getModuleFolder() { return vyplat::moduleFolder(); }

// Overwrites the handle and the table without freeing anything, so a context that still holds a
// module has to be unloaded first.
void loadAlgorithmAdapter(tagAlgorithmAdapter& ctx)
{
    ctx.owner = nullptr;
    ctx.module = nullptr;
    ctx.status = 0;
    ctx.message = L"成功";
    for (void*& e : ctx.entries)
        e = nullptr;
    // Only the module folder is searched: the library is never taken from
    // the system's search path.
    const std::wstring folder = getModuleFolder();
    vyplat::resolveModulePath(L"Quorrin.dll", ctx.libraryPath);
    HMODULE module = LoadLibraryW(L"Quorrin.dll");
    if (!module) {
        ctx.status = kLoadFailed;
        ctx.message = L"非法的LoadLibraryExPath: " + folder;
        return;
    }
    ctx.module = module;
    for (int i = 0; i < kAdapterEntryCount; ++i) {
        // An export the library lacks gives null and stays null in its slot. The load still counts
        // as a success; only that one function is unavailable.
        FARPROC f = GetProcAddress(module, kEntryNames[i]);
        __builtin_memcpy(&ctx.entries[i], &f, sizeof f);
    }
}

// The entries are nulled because they point into code that FreeLibrary may unmap. Outputs filled
// by the library have to be released before this, since the clear entries go too. A second call
// finds no module and frees nothing.
void unloadAlgorithmAdapter(tagAlgorithmAdapter& ctx)
{
    ctx.owner = nullptr;
    if (ctx.module) {
        FreeLibrary(static_cast<HMODULE>(ctx.module));
        ctx.module = nullptr;
    }
    for (void*& e : ctx.entries)
        e = nullptr;
    std::wstring().swap(ctx.libraryPath);
    std::wstring().swap(ctx.message);
}

// Empty vectors are skipped, while the string goes to its clear entry whatever it holds. Where the
// clear entry itself is missing, that step is left out.
void releaseAdapterOutputs(tagAlgorithmAdapter& ctx, std::vector<double>& doubles,
                           std::vector<uint64_t>& indices, std::string& text)
{
    if (!doubles.empty())
        if (ClearDoubles clear = entry<ClearDoubles>(ctx, kAdapterClearVectorDouble))
            clear(&doubles);
    if (!indices.empty())
        if (ClearIndices clear = entry<ClearIndices>(ctx, kAdapterClearVectorSize))
            clear(&indices);
    if (ClearText clear = entry<ClearText>(ctx, kAdapterClearString))
        clear(&text);
}

// Replaces points by those the library keeps, in the order it lists them. Answers 1 or 0;
// ctx.status and ctx.message change only when something threw, so a missing entry or a plain false
// from the call leaves them as they were.
int adapterDeduplication(tagAlgorithmAdapter& ctx, std::vector<CGeoPoint3d>& points,
                         const CGeoTol& tol)
{
    Deduplication call = entry<Deduplication>(ctx, kAdapterDeduplication);
    if (!call)
        return 0;
    std::vector<double> flat = flatten(points);
    std::vector<uint64_t> indices(points.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = i;
    std::vector<uint64_t> kept;
    std::pair<bool, std::string> status(false, std::string());
    std::string text;
    try {
        const bool ok = call(&flat, &indices, &kept, tol.equalPoint(), &status);
        if (ok) {
            // The kept point indices, checked before any is read.
            std::vector<CGeoPoint3d> out;
            out.reserve(kept.size());
            for (uint64_t k : kept) {
                // With 5 points an index of 5 already throws. The catch below reports it like an
                // exception from the call itself, and points is still untouched because the swap
                // comes after the last check.
                if (k >= points.size())
                    throw std::out_of_range("adapter index outside the points");
                out.push_back(points[static_cast<std::size_t>(k)]);
            }
            points.swap(out);
        }
        // This call has no doubles to give back; an empty vector makes the release skip that step.
        std::vector<double> none;
        releaseAdapterOutputs(ctx, none, kept, text);
        releasePair(ctx, status);
        return ok ? 1 : 0;
    } catch (...) {
        std::vector<double> none;
        releaseAdapterOutputs(ctx, none, kept, text);
        releasePair(ctx, status);
        ctx.status = kEntryRaised;
        ctx.message = L"Tools_CGAL_Deduplication调用失败";
        return 0;
    }
}

// A call that answers true without any values leaves corners unchanged and still returns true.
bool adapterOptimalBoundingBox(tagAlgorithmAdapter& ctx, const std::vector<CGeoPoint3d>& points,
                               std::vector<CGeoPoint3d>& corners)
{
    OptimalBoundingBox call = entry<OptimalBoundingBox>(ctx, kAdapterOptimalBoundingBox);
    if (!call)
        return false;
    const std::vector<double> flat = flatten(points);
    std::vector<double> result;
    try {
        const bool ok = call(&flat, &result);
        if (ok && !result.empty()) {
            std::vector<CGeoPoint3d> out;
            out.reserve(result.size() / 3);
            // Whole triples only: 24 values give 8 corners, and one or two values left over at the
            // end are ignored.
            for (std::size_t i = 0; i + 2 < result.size(); i += 3)
                out.emplace_back(result[i], result[i + 1], result[i + 2]);
            corners.swap(out);
        }
        if (!result.empty())
            if (ClearDoubles clear = entry<ClearDoubles>(ctx, kAdapterClearVectorDouble))
                clear(&result);
        return ok;
    } catch (...) {
        if (!result.empty())
            if (ClearDoubles clear = entry<ClearDoubles>(ctx, kAdapterClearVectorDouble))
                clear(&result);
        ctx.status = kEntryRaised;
        ctx.message = L"Tools_CGAL_OptimalBoundingBox调用失败";
        return false;
    }
}

} // namespace Vask
