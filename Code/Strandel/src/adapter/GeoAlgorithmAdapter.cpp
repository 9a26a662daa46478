/*
 * Loads Quorrin.dll from the kernel's own folder, resolves its exports by name into a table in the
 * call context, and wraps several of them as typed calls. loadAlgorithmAdapter has to run before
 * the wrappers, and unloadAlgorithmAdapter after the last of them. A wrapper fetches its function
 * pointer, turns points or a mesh into flat arrays, makes the call inside a try block and converts
 * what comes back. The containers the adapter filled then go to its own clear functions, so
 * results have to be read before that step. Failure shows as false or 0.
 */
#include "GeoAlgorithmAdapter.h"

#include "GeoAdapterCalls.h"

#include "CGeoMesh3d.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangleTopology.h"
#include "GeoPath.h"

#include "vyplat/Module.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Vask {

namespace {

// The position of a name is its slot: loadAlgorithmAdapter stores export i in ctx.entries[i], and
// the wrappers pick slots through the kAdapter constants. Inserting or reordering names without
// the same change to those constants would call a function through the wrong signature.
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
    "Section_CGAL_Planes",
};

// Both values are mesh error codes, so callAdapterOn can cast ctx.status and pass it to the mesh
// as its last error.
constexpr int32_t kLoadFailed = eMeshAdapterLoadFailed;
constexpr int32_t kEntryRaised = eMeshOperationFailed; // an entry threw

using namespace adaptercall;

using Deduplication = bool (*)(const std::vector<double>*, const std::vector<uint64_t>*,
                               std::vector<uint64_t>*, double, std::pair<bool, std::string>*);
using OptimalBoundingBox = bool (*)(const std::vector<double>*, std::vector<double>*);
using DelaunayNNI = bool (*)(const std::vector<double>*, const std::vector<uint64_t>*,
                             const std::vector<double>*, std::vector<double>*,
                             std::vector<uint64_t>*, std::string*, std::pair<bool, std::string>*);
using IntersectPolylines = bool (*)(const std::vector<double>*, const std::vector<uint64_t>*,
                                    const std::vector<double>*, const std::vector<uint64_t>*,
                                    std::vector<double>*, std::vector<uint64_t>*, std::string*,
                                    std::pair<bool, std::string>*);
using SplitClassify = bool (*)(const std::vector<double>*, const std::vector<uint64_t>*,
                               const std::vector<double>*, const std::vector<uint64_t>*, bool,
                               std::vector<double>*, std::vector<uint64_t>*, std::vector<uint64_t>*,
                               std::vector<double>*, std::vector<uint64_t>*, std::vector<uint64_t>*,
                               std::string*);

// Point i lands at positions 3i to 3i + 2, so point 2 fills slots 6, 7 and 8. The order of the
// points is kept, which lets indices returned by the adapter refer to the original vector.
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

// An index outside the table gives null rather than a read past its end. The names are string
// literals, so the caller must not free them.
const char* adapterEntryName(int index)
{
    return index >= 0 && index < kAdapterEntryCount ? kEntryNames[index] : nullptr;
}

std::wstring getModuleFolder()
{
    // The folder of this library: the adapter ships beside it, wherever the
    // program that uses the kernel runs from (installed, both lie in the
    // module folder).
    std::wstring folder =
        vyplat::folderOfLoadedObject(reinterpret_cast<const void*>(&getModuleFolder));
    // The function's own address identifies the binary that contains it. When that lookup yields
    // an empty path, the general module folder stands in.
    return folder.empty() ? vyplat::moduleFolder() : folder;
}

// A handle already held by ctx is overwritten without being freed, so pass a fresh or unloaded
// context. An export that can't be found is no load failure: its slot stays null, status stays 0,
// and the wrapper that needs it returns false or 0.
void loadAlgorithmAdapter(tagAlgorithmAdapter& ctx)
{
    ctx.owner = nullptr;
    ctx.module = nullptr;
    ctx.status = 0;
    ctx.message = L"成功";
    // The table is nulled before the load is tried, so the early return below leaves no stale
    // pointer for a wrapper to call.
    for (void*& e : ctx.entries)
        e = nullptr;
    // Only the kernel's own folder is searched: the library is never taken
    // from the system's search path.
    const std::wstring folder = getModuleFolder();
    // The path is resolved ahead of the load, so it is requested even when the load then fails.
    vyplat::resolveModulePathIn(folder, L"Quorrin.dll", ctx.libraryPath);
    HMODULE module = vyplat::loadModuleFrom(folder, L"Quorrin.dll");
    if (!module) {
        ctx.status = kLoadFailed;
        ctx.message = L"非法的LoadLibraryExPath: " + folder;
        return;
    }
    ctx.module = module;
    for (int i = 0; i < kAdapterEntryCount; ++i) {
        FARPROC f = GetProcAddress(module, kEntryNames[i]);
        // The bits are copied because a function pointer has no portable direct cast to void*. A
        // missing export arrives as null and is stored as null.
        __builtin_memcpy(&ctx.entries[i], &f, sizeof f);
    }
}

// Can be called twice: the handle is nulled once freed, so FreeLibrary runs a single time per
// load. The owner mesh is only forgotten, not deleted, because the context doesn't own it.
void unloadAlgorithmAdapter(tagAlgorithmAdapter& ctx)
{
    ctx.owner = nullptr;
    if (ctx.module) {
        FreeLibrary(static_cast<HMODULE>(ctx.module));
        ctx.module = nullptr;
    }
    // After FreeLibrary these addresses may point into unmapped code, so none may remain callable.
    for (void*& e : ctx.entries)
        e = nullptr;
    // Swapping with a temporary gives the string's buffer back at once, where clear() may keep the
    // capacity.
    std::wstring().swap(ctx.libraryPath);
    std::wstring().swap(ctx.message);
}

// Hands containers filled by the adapter back to the library whose code allocated their storage,
// instead of freeing it with this module's runtime. Vectors that are empty are skipped, so a
// caller without one of these outputs passes an empty dummy. The contents must not be read
// afterwards.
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

// Returns 1 on success and 0 when the entry is missing, the adapter refuses or something throws.
// The points are replaced only on success; in the other cases they keep their contents.
int adapterDeduplication(tagAlgorithmAdapter& ctx, std::vector<CGeoPoint3d>& points,
                         const CGeoTol& tol)
{
    Deduplication call = entry<Deduplication>(ctx, kAdapterDeduplication);
    // Status and message stay as they were here, so a missing entry looks different from one that
    // raised.
    if (!call)
        return 0;
    std::vector<double> flat = flatten(points);
    std::vector<uint64_t> indices(points.size());
    // Each point starts as its own index: four points give 0, 1, 2, 3. If the adapter keeps 0, 1
    // and 3, the output holds those three points in that order.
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
                // Throwing leads to the catch block below, which still releases the adapter's
                // output. With four points the highest valid index is 3.
                if (k >= points.size())
                    throw std::out_of_range("adapter index outside the points");
                out.push_back(points[static_cast<std::size_t>(k)]);
            }
            // The swap comes after the last index check, so a bad index can't leave the caller
            // with a partial list.
            points.swap(out);
        }
        // This operation has no coordinate output, so an empty vector fills that parameter and its
        // clear call is skipped.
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

// The corners are replaced only when the call succeeds with a non-empty result. Success with an
// empty result returns true and leaves them as they were, so callers shouldn't take true alone as
// proof of new corners.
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
            // The bound i + 2 drops an incomplete last triple instead of reading past the end. A
            // result of 24 doubles gives 8 corners, the last one starting at i = 21.
            for (std::size_t i = 0; i + 2 < result.size(); i += 3)
                out.emplace_back(result[i], result[i + 1], result[i + 2]);
            corners.swap(out);
        }
        // The single vector is released directly, since there is no index or text output to hand
        // to releaseAdapterOutputs.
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

namespace {

// Polylines from the flat points and per-polyline double counts: each with
// coincident points merged (closed when its ends meet).
void polylinesFromFlat(const std::vector<double>& coords, const std::vector<uint64_t>& counts,
                       std::vector<CGeoPolyline3d>& lines)
{
    // With nothing to convert, lines keeps whatever the caller passed in.
    if (coords.empty() || counts.empty())
        return;
    // One slot is made per count, so line j always belongs to counts[j]; a polyline without points
    // stays as an empty entry and doesn't shift its successors.
    lines.assign(counts.size(), CGeoPolyline3d());
    size_t at = 0;
    for (size_t j = 0; j < counts.size(); ++j) {
        std::vector<CGeoPoint3d> pts;
        // A count is in doubles, so 9 means three points. The position runs on across polylines,
        // and the second condition stops the reading if the counts promise more than coords holds.
        for (uint64_t k = 0; k < counts[j] / 3 && at + 2 < coords.size(); ++k, at += 3)
            pts.emplace_back(coords[at], coords[at + 1], coords[at + 2]);
        if (pts.empty())
            continue;
        CGeoPolyline3d scratch(pts);
        // Closure is judged on the points as delivered, before merging, and with the global
        // tolerance; the merge below uses a default-constructed one.
        if (pts.front().isEqualTo(pts.back(), CGeoContext::gTol))
            scratch.setClosed(true);
        lines[j] = scratch.mergeCoincidencePnt(CGeoTol());
    }
}

// A topology as a soup: nine coordinates and three indices per triangle.
void topologyToSoup(const CGeoTriangleTopology& topo, std::vector<double>& coords,
                    std::vector<uint64_t>& idx)
{
    const std::vector<CGeoPoint3d>& pts = topo.points();
    coords.clear();
    idx.clear();
    for (const std::vector<int>& t : topo.indexs()) {
        // Faces with fewer than three indices are left out, and of longer ones only the first
        // three are used.
        if (t.size() < 3)
            continue;
        for (int k = 0; k < 3; ++k) {
            // The negative test comes before the cast to an unsigned type. The exception is caught
            // by adapterSplitClassify, which makes both conversions inside its try block.
            if (t[k] < 0 || static_cast<size_t>(t[k]) >= pts.size())
                throw std::out_of_range("topology index outside its points");
            const CGeoPoint3d& p = pts[static_cast<size_t>(t[k])];
            // The index is taken before the coordinates are appended, so it names the vertex about
            // to be added. Vertices aren't shared: the second triangle starts with 9 doubles
            // stored and gets 3, 4 and 5.
            idx.push_back(coords.size() / 3);
            coords.push_back(p.x);
            coords.push_back(p.y);
            coords.push_back(p.z);
        }
    }
}

} // namespace

// Triangulates the owner mesh and writes the result back into it. Errors found here go to the
// owner's last error, and ctx.status is not changed.
bool adapterDelaunayNNI(tagAlgorithmAdapter& ctx)
{
    // The cast gives null both for a missing owner and for a mesh of another type.
    CGeoMeshTrangular3d* owner = dynamic_cast<CGeoMeshTrangular3d*>(ctx.owner);
    if (!owner)
        return false;
    const CGeoTal& tal = owner->settings();
    if (tal.interpolationMethods() != 1) {
        owner->setLastError(eMeshMethodUnsupported, CString(L"未知的三角剖分构网方法"));
        return false;
    }
    if (!ctx.module) {
        owner->setLastError(eMeshAdapterLoadFailed,
                            CString(L"非法的LoadLibraryExPath: " + getModuleFolder()));
        return false;
    }
    // Both entries share one signature and differ in the parameter list they expect, so this flag
    // must select the entry and the layout of values together.
    const bool isotropic = tal.optimizationMethods() == 2;
    DelaunayNNI call =
        entry<DelaunayNNI>(ctx, isotropic ? kAdapterDelaunayNNIIsotropic : kAdapterDelaunayNNI);
    if (!call)
        return false;
    std::vector<double> values;
    if (isotropic) {
        double iso1, v1, v2, iso2, iso3, iso4;
        bool f1, f2, f3;
        tal.getOptimizationParameters(iso1, f1, v1, v2, f2, iso2, iso3, iso4, f3);
        // The adapter reads these by position, and the order differs from the getter's: iso1 comes
        // out first but goes in fifth. Flags travel as 1.0 or 0.0. This list has nine numbers, the
        // one in the other branch five.
        values = {f1 ? 1.0 : 0.0, v1, v2, f2 ? 1.0 : 0.0, iso1, iso2, iso3, iso4, f3 ? 1.0 : 0.0};
    } else {
        double v1, v2, v3;
        bool f1, f2;
        tal.getOptimizationParameters(f1, v1, v2, f2, v3);
        values = {f1 ? 1.0 : 0.0, v1, v2, f2 ? 1.0 : 0.0, v3};
    }
    std::vector<double> coords, outCoords;
    std::vector<uint64_t> idx, outIdx;
    std::string text;
    std::pair<bool, std::string> status(false, std::string());
    try {
        owner->toArrays(coords, idx, false);
        const bool ok = call(&coords, &idx, &values, &outCoords, &outIdx, &text, &status);
        // A refusal also writes to the owner: it is set to empty arrays with the adapter's text as
        // the message. Both branches read adapter-filled strings, so they must run before the
        // release below.
        if (ok)
            owner->set(outCoords, outIdx, status.first, CString(adapterText(status.second)));
        else
            owner->set(std::vector<double>(), std::vector<uint64_t>(), false,
                       CString(adapterText(text)));
        releaseAdapterOutputs(ctx, outCoords, outIdx, text);
        releasePair(ctx, status);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, outCoords, outIdx, text);
        releasePair(ctx, status);
        owner->setLastError(eMeshTriangulationRaised,
                            CString(L"Delaunay_CGAL_NNI(Delaunay_CGAL_NNI_Isotropic)接口调用失败"));
        return false;
    }
}

bool adapterIntersectPolylines(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                               std::vector<CGeoPolyline3d>& lines)
{
    if (!ctx.owner)
        return false;
    std::vector<double> a, b;
    std::vector<uint64_t> ia, ib;
    // Conversion has its own try block because no adapter output exists yet, so a failure here has
    // nothing to release.
    try {
        ctx.owner->toArrays(a, ia, true);
        other.toArrays(b, ib, true);
    } catch (...) {
        ctx.status = kEntryRaised;
        ctx.message = L"Tools_CGAL_IntersectPolylines接口调用失败";
        return false;
    }
    return adapterIntersectPolylines(ctx, a, ia, b, ib, lines);
}

// On refusal only the message is set and status keeps its value; status changes when something
// throws. The lines are touched only after a successful call.
bool adapterIntersectPolylines(tagAlgorithmAdapter& ctx, const std::vector<double>& a,
                               const std::vector<uint64_t>& ia, const std::vector<double>& b,
                               const std::vector<uint64_t>& ib, std::vector<CGeoPolyline3d>& lines)
{
    IntersectPolylines call = entry<IntersectPolylines>(ctx, kAdapterIntersectPolylines);
    if (!call)
        return false;
    std::vector<double> coords;
    std::vector<uint64_t> counts;
    std::string text;
    std::pair<bool, std::string> status(false, std::string());
    try {
        const bool ok = call(&a, &ia, &b, &ib, &coords, &counts, &text, &status);
        if (ok)
            polylinesFromFlat(coords, counts, lines);
        else
            ctx.message = adapterText(text);
        releaseAdapterOutputs(ctx, coords, counts, text);
        releasePair(ctx, status);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, coords, counts, text);
        releasePair(ctx, status);
        ctx.status = kEntryRaised;
        ctx.message = L"Tools_CGAL_IntersectPolylines接口调用失败";
        return false;
    }
}

bool adapterSplitClassify(tagAlgorithmAdapter& ctx, const CGeoTriangleTopology& a,
                          const CGeoTriangleTopology& b, bool assumeOutside,
                          AdapterSplitResult& out)
{
    if (!ctx.module)
        return false;
    SplitClassify call = nullptr;
    // This export isn't in the name table, so it is looked up on each call. A library without it
    // makes the function return false, with status unchanged.
    FARPROC f = GetProcAddress(static_cast<HMODULE>(ctx.module), "Bool_CGAL_SplitClassify");
    static_assert(sizeof f == sizeof call, "function pointers differ in size");
    __builtin_memcpy(&call, &f, sizeof call);
    if (!call)
        return false;
    std::string text;
    try {
        std::vector<double> ca, cb;
        std::vector<uint64_t> ia, ib;
        topologyToSoup(a, ca, ia);
        topologyToSoup(b, cb, ib);
        const bool ok = call(&ca, &ia, &cb, &ib, assumeOutside, &out.coords[0], &out.indices[0],
                             &out.codes[0], &out.coords[1], &out.indices[1], &out.codes[1], &text);
        // The text has to be converted before the loop, which hands it back to the adapter.
        if (!ok)
            ctx.message = adapterText(text);
        // The results are copied out of the adapter's storage before it is
        // handed back.
        AdapterSplitResult copy;
        // Assigning the vectors makes copies owned by this module, after which the adapter's
        // originals can go. Moving them would carry the adapter's storage along.
        for (int m = 0; m < 2; ++m) {
            copy.coords[m] = out.coords[m];
            copy.indices[m] = out.indices[m];
            copy.codes[m] = out.codes[m];
            std::string none;
            releaseAdapterOutputs(ctx, out.coords[m], out.indices[m], none);
            std::vector<double> noDoubles;
            releaseAdapterOutputs(ctx, noDoubles, out.codes[m], text);
        }
        out = std::move(copy);
        // Every triangle must carry a code and name existing vertices.
        for (int m = 0; ok && m < 2; ++m) {
            // Three indices belong to one code, so 12 indices need 4 codes. The checks run only
            // after a successful call and on the module's own copies.
            if (out.indices[m].size() != 3 * out.codes[m].size())
                throw std::out_of_range("codes do not match the triangles");
            for (uint64_t i : out.indices[m])
                if (i >= out.coords[m].size() / 3)
                    throw std::out_of_range("adapter index outside the points");
        }
        return ok;
    } catch (...) {
        // A result that fails a check is dropped whole, so callers don't see triangles with
        // unverified indices.
        out = AdapterSplitResult();
        ctx.status = kEntryRaised;
        ctx.message = L"Bool_CGAL_SplitClassify接口调用失败";
        return false;
    }
}

} // namespace Vask
