// The adapter operations on meshes: booleans, volume, checks, the
// self-intersecting part, hole filling, repair, remeshing, border lines and
// the weld of a topology. Each converts the meshes to soups, calls its
// entry inside a guard, writes the results back and hands the adapter's
// storage back through its release entries.
#include "GeoAlgorithmAdapter.h"

#include "CGeoMesh3d.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoTriangleTopology.h"
#include "GeoAdapterCalls.h"
#include "FaceContact.h"
#include "GeoBackedVector.h"
#include "GeoSideBySide.h"

#include "vyplat/Text.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vask {

using namespace adaptercall;

namespace {

using Doubles = std::vector<double>;
using Indices = std::vector<uint64_t>;

using BooleanCall = bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*,
                             Doubles*, Indices*, std::string*, Pair*);
using BooleanExCall = bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*,
                               Doubles*, Indices*, Indices*, std::string*, Pair*);
using VolumeCall = void (*)(const Doubles*, const Indices*, double*);
using SelfCheckCall = bool (*)(const Doubles*, const Indices*, bool, std::string*);
using SelfIntersectionCall = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, Doubles*,
                                      Indices*, std::string*);
using DetectCall = bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*,
                            Doubles*, Indices*, Doubles*, Indices*, std::string*);
using BooleanCheckCall = bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*,
                                  Doubles*, std::string*);
using MendCall = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, Pair*);
using RemeshCall = bool (*)(const Doubles*, const Indices*, const Indices*, const Indices*,
                            const Indices*, Doubles*, Indices*, double, double, double, double,
                            bool, std::string*, Pair*);
using PolylinesCall = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, std::string*);
using WeldCall = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, double, Pair*);

// The first three values of each list, as 64-bit vertex numbers.
Indices flattenIndexTriples(const std::vector<std::vector<int>>& lists)
{
    Indices flat(3 * lists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].size() < 3)
            throw std::out_of_range("index list shorter than a triangle");
        // Going through int64_t extends the sign, so an index of -1 arrives as the largest 64-bit
        // number and cannot pass for a small valid one.
        for (size_t k = 0; k < 3; ++k)
            flat[3 * i + k] = static_cast<uint64_t>(static_cast<int64_t>(lists[i][k]));
    }
    return flat;
}

// Common path of the three booleans. `extra` selects the extended entry, which also takes index
// triples, and `otherFirst` swaps the operands. The result replaces the owner's mesh. A missing
// owner or entry returns false without touching the context's status, so a caller cannot count on
// a message there.
bool booleanFrame(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other, int plain, int extended,
                  bool otherFirst, std::vector<std::vector<int>>* extra)
{
    if (!ctx.owner)
        return false;
    // Both meshes must already be marked valid, otherwise the adapter is not called at all and the
    // reason is left in the context.
    if (!ctx.owner->isValid() || !other.isValid()) {
        ctx.status = eMeshInvalidResult;
        ctx.message = L"三角网数据无效";
        return false;
    }
    // Just one of the two pointers is looked up, according to `extra`; the other stays null, and
    // the test below then covers a missing entry for either kind.
    const BooleanCall call = extra ? nullptr : entry<BooleanCall>(ctx, plain);
    const BooleanExCall callEx = extra ? entry<BooleanExCall>(ctx, extended) : nullptr;
    if (!call && !callEx)
        return false;
    // These lists live outside the try block because the catch branch must still reach them to
    // hand back whatever the adapter had filled before something threw.
    Doubles a, b, rc;
    Indices ia, ib, ri, triples;
    std::string text;
    Pair status(false, std::string());
    try {
        CGeoMeshTrangular3d& owner = triangleMesh(ctx.owner);
        owner.toArrays(a, ia, true);
        other.toArrays(b, ib, true);
        const Doubles& c1 = otherFirst ? b : a;
        const Indices& i1 = otherFirst ? ib : ia;
        const Doubles& c2 = otherFirst ? a : b;
        const Indices& i2 = otherFirst ? ia : ib;
        bool ok;
        if (extra) {
            // The entry gets a flattened copy, so the caller's `extra` does not change. A list
            // with fewer than three values throws here, before the call, and ends as a failed
            // call.
            triples = flattenIndexTriples(*extra);
            ok = callEx(&c1, &i1, &c2, &i2, &rc, &ri, &triples, &text, &status);
        } else {
            ok = call(&c1, &i1, &c2, &i2, &rc, &ri, &text, &status);
        }
        // Two levels of outcome meet here. `ok` tells whether the entry delivered a mesh, and
        // status.first whether that mesh counts as valid. Without `ok` the owner keeps its faces
        // and just its last error changes.
        if (ok)
            rebuild(owner, rc, ri, status.first, adapterText(status.second));
        else
            owner.setLastError(eMeshInvalidResult, CString(adapterText(text)));
        // The results must have been copied into the mesh by now, since the lists go back to the
        // adapter here. The catch branch repeats the same three releases for the path that skipped
        // these.
        releaseAdapterOutputs(ctx, rc, ri, text);
        releaseIndices(ctx, triples);
        releasePair(ctx, status);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, rc, ri, text);
        releaseIndices(ctx, triples);
        releasePair(ctx, status);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed(adapterEntryName(plain));
        return false;
    }
}

// Hole filling and repair: the owner's soup in, a mesh and a status pair
// out.
bool mendFrame(tagAlgorithmAdapter& ctx, int which, bool& emptyResult)
{
    // Reset before the early returns, so that the flag has a defined value for the caller on each
    // path.
    emptyResult = false;
    if (!ctx.owner)
        return false;
    const MendCall call = entry<MendCall>(ctx, which);
    if (!call)
        return false;
    Doubles a, rc;
    Indices ia, ri;
    std::string none;
    Pair status(false, std::string());
    try {
        CGeoMeshTrangular3d& owner = triangleMesh(ctx.owner);
        owner.toArrays(a, ia, true);
        const bool ok = call(&a, &ia, &rc, &ri, &status);
        // An accepted but empty result does not touch the owner. The decision is left to the
        // caller: adapterHoleFilling goes on to a repair, while adapterRepair empties the mesh.
        if (ok && (rc.empty() || ri.empty()))
            emptyResult = true;
        else if (ok)
            rebuild(owner, rc, ri, status.first, adapterText(status.second));
        else
            owner.setLastError(eMeshInvalidResult, CString(runFailed(adapterEntryName(which))));
        releaseAdapterOutputs(ctx, rc, ri, none);
        releasePair(ctx, status);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, rc, ri, none);
        releasePair(ctx, status);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed(adapterEntryName(which));
        return false;
    }
}

} // namespace

namespace adaptercall {

std::wstring callFailed(const char* entryName)
{
    return vyplat::utf8ToWide(entryName) + L"接口调用失败";
}

std::wstring runFailed(const char* entryName)
{
    return vyplat::utf8ToWide(entryName) + L"接口执行失败";
}

CGeoMeshTrangular3d& triangleMesh(CGeoMesh3d* mesh)
{
    // The cast of a null pointer yields null, so a missing mesh throws just like one of another
    // kind. The operations call this inside their try blocks, where it becomes a failed call.
    CGeoMeshTrangular3d* m = dynamic_cast<CGeoMeshTrangular3d*>(mesh);
    if (!m)
        throw std::invalid_argument("not a triangle mesh");
    return *m;
}

// A result of the adapter welded at the kernel's point tolerance; a result
// that names a vertex it does not hold is refused as a failed call.
void weld(const Doubles& coords, const Indices& idx, WeldedResult& out)
{
    // No coordinates are copied at first: `out` refers to the caller's list, which must therefore
    // outlive `out`.
    out.coords = &coords;
    out.welded.clear();
    out.faces.clear();
    out.nearJoined = false;
    // Coordinates are counted in whole points, so up to two left-over values at the end are
    // ignored. With 12 values there are 4 points, and an index of 4 is refused. The check comes
    // first because everything below uses the indices unchecked.
    const uint64_t points = coords.size() / 3;
    for (uint64_t i : idx)
        if (i >= points)
            throw std::out_of_range("adapter index outside its points");
    // Cut points the adapter constructs beside a vertex they should meet
    // (a cut through a corner) leave slivers without area: such points are
    // welded at the kernel's point tolerance and the faces that collapse
    // dropped, which keeps a closed result closed.
    std::vector<CGeoPoint3d> pts(static_cast<size_t>(points));
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i].set(coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]);
    // The faces on their welded points, those that collapse left out.
    Indices& faces = out.faces;
    // `to` maps an old point number to its welded one, which lets both weld paths share this loop.
    // The list is sized for all faces, filled from the front and then cut, so the surviving faces
    // keep their order and winding. If points 7 and 9 are welded, the face 5, 7, 9 becomes 5, 7, 7
    // and is left out.
    auto keepFaces = [&](const auto& to) {
        faces.resize(idx.size());
        uint64_t* at = faces.data();
        // The bound f + 2 skips an incomplete triple at the end of the index list.
        for (size_t f = 0; f + 2 < idx.size(); f += 3) {
            const uint64_t a = to(idx[f]), b = to(idx[f + 1]), c = to(idx[f + 2]);
            if (a != b && b != c && a != c) {
                at[0] = a;
                at[1] = b;
                at[2] = c;
                at += 3;
            }
        }
        faces.resize(static_cast<size_t>(at - faces.data()));
    };
    // The usual result has no two points that close: then only exactly equal
    // points become one, each face keeps its points' coordinates, and the
    // points can stay where they are.
    std::vector<uint32_t> same;
    if (mergeExactWhenApart(pts, CGeoContext::gTol, same)) {
        // Here `same` names the first point with equal coordinates, so the faces still index the
        // original list. Later duplicates stay in that list, with no face using them.
        keepFaces([&](uint64_t i) { return static_cast<uint64_t>(same[i]); });
        return;
    }
    std::vector<int> slot;
    std::vector<CGeoPoint3d> kept;
    mergeCorners(pts, CGeoContext::gTol, slot, kept);
    // Set for this whole path, also when it was taken because the points lie too far out for the
    // quick test and nothing close was joined. The cost in that case is one additional check in
    // `rebuild`.
    out.nearJoined = true;
    out.welded.resize(3 * kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        out.welded[3 * k] = kept[k].x;
        out.welded[3 * k + 1] = kept[k].y;
        out.welded[3 * k + 2] = kept[k].z;
    }
    // From here the pointer refers to a member of the same object. Copying or moving a
    // WeldedResult would leave the copy pointing into the source, so it has to stay where it was
    // filled.
    out.coords = &out.welded;
    keepFaces([&](uint64_t i) { return static_cast<uint64_t>(slot[i]); });
}

void rebuild(CGeoMeshTrangular3d& mesh, const WeldedResult& result, bool valid,
             const std::wstring& message, std::vector<CGeoTriangleFace>&& room)
{
    // `room` is handed on as storage for the new face list. A refusal by the mesh is turned into
    // an exception, so that the operation's catch branch handles it like any other bad result.
    if (!mesh.set(*result.coords, result.faces, valid, CString(message), std::move(room)))
        throw std::out_of_range("adapter index outside its points");
}

// The mesh takes a result of the adapter; a result that names a vertex it
// does not hold is refused as a failed call.
void rebuild(CGeoMeshTrangular3d& mesh, const Doubles& coords, const Indices& idx, bool valid,
             const std::wstring& message, bool weldFirst)
{
    if (!weldFirst) {
        // Checked before the mesh is touched, so that a refused result keeps
        // it.
        const uint64_t points = coords.size() / 3;
        // This walk repeats the range check of `weld`, because this path does not go through it.
        for (uint64_t i : idx)
            if (i >= points)
                throw std::out_of_range("adapter index outside its points");
        if (!mesh.set(coords, idx, valid, CString(message)))
            throw std::out_of_range("adapter index outside its points");
        return;
    }
    // The weld only drops faces: the mesh's new face list is reserved for
    // all the result's faces, and its pages written, on a thread of its own
    // while the weld runs. Their first write is what costs in a list of
    // hundreds of thousands of faces, and the list is the same either way.
    std::vector<CGeoTriangleFace> room;
    const size_t most = idx.size() / 3;
    // Below this size the second job returns at once, as writing the pages ahead pays off for
    // large lists only.
    const bool ahead = most * sizeof(CGeoTriangleFace) >= backed::kBackedBytes;
    WeldedResult result;
    // The two jobs share no data that either one writes: the weld fills `result`, the other fills
    // `room`. Keep it so, since they may run at the same time.
    parallel::sideBySide(
        ahead, [&] { weld(coords, idx, result); },
        [&room, most, ahead] {
            if (!ahead)
                return;
            try {
                room.reserve(most);
                // The list is reserved but still has no elements; just its raw memory is touched,
                // so `room` arrives at the mesh empty with its capacity ready.
                backed::touchPages(room.data(), most * sizeof(CGeoTriangleFace));
            } catch (...) {
                // No room ahead: the mesh makes its own.
                room = std::vector<CGeoTriangleFace>();
            }
        });
    rebuild(mesh, result, valid, message, std::move(room));
    // Points joined at the tolerance may fold a sound result where they
    // meet: one said to be valid is checked again as the kernel holds it.
    if (valid && result.nearJoined)
        mesh.selfChecking();
}

} // namespace adaptercall

std::wstring adapterText(const std::string& text)
{
    std::wstring wide = vyplat::utf8ToWide(text);
    // Trailing blanks and line ends are cut so that the text fits into a one-line message: "bad
    // mesh \r\n" becomes "bad mesh". Text made up of blanks alone becomes empty.
    while (!wide.empty() && (wide.back() == L' ' || wide.back() == L'\t' || wide.back() == L'\r' ||
                             wide.back() == L'\n'))
        wide.pop_back();
    return wide;
}

bool adapterUnion(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other)
{
    return booleanFrame(ctx, other, kAdapterUnion, kAdapterUnionEx, false, nullptr);
}

bool adapterDifference(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other)
{
    // The difference is the one boolean that hands over `other` as the first operand and the owner
    // as the second. Changing the flag would exchange the roles of the two meshes.
    return booleanFrame(ctx, other, kAdapterDifference, kAdapterDifferenceEx, true, nullptr);
}

bool adapterIntersection(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other)
{
    return booleanFrame(ctx, other, kAdapterIntersection, kAdapterIntersectionEx, false, nullptr);
}

bool adapterUnionEx(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                    std::vector<std::vector<int>>& extra)
{
    // The presence of `extra` is what selects the extended entry; both entry numbers are passed on
    // in either case. The lists are read and not updated.
    return booleanFrame(ctx, other, kAdapterUnion, kAdapterUnionEx, false, &extra);
}

bool adapterDifferenceEx(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                         std::vector<std::vector<int>>& extra)
{
    return booleanFrame(ctx, other, kAdapterDifference, kAdapterDifferenceEx, true, &extra);
}

bool adapterIntersectionEx(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                           std::vector<std::vector<int>>& extra)
{
    return booleanFrame(ctx, other, kAdapterIntersection, kAdapterIntersectionEx, false, &extra);
}

double adapterVolume(tagAlgorithmAdapter& ctx)
{
    const VolumeCall call = entry<VolumeCall>(ctx, kAdapterVolume);
    if (!ctx.owner || !call)
        return 0.0;
    try {
        Doubles a;
        Indices ia;
        ctx.owner->toArrays(a, ia, true);
        double volume = 0.0;
        call(&a, &ia, &volume);
        return volume;
    } catch (...) {
        // Zero also stands for a missing owner, a missing entry and a call that threw, and the
        // context is not marked. A caller cannot tell these from a mesh without volume.
        return 0.0;
    }
}

namespace {

// The mesh's faces as the self-check reads them: every distinct corner (by
// its exact bits) once, in order of first use, and three numbers a face.
// The check welds equal corners itself, in order of first use, so it sees
// the same corners in the same order as from a list with one point a
// corner, which would be several times as large.
void weldedFaces(const CGeoMesh3d& mesh, Doubles& coords, Indices& idx)
{
    coords.clear();
    idx.clear();
    const std::vector<CGeoTriangleFace>& faces = mesh.faces();
    if (faces.empty())
        return;
    // A hash of the point's bytes: every bit reaches the slot.
    const auto hashOf = [](const CGeoPoint3d& p) {
        // The coordinates are hashed as bytes, so 0.0 and -0.0 fall into different slots and count
        // as two corners. The comparison below must use the same rule.
        const double xyz[3] = {p.x, p.y, p.z};
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(xyz), sizeof xyz));
    };
    // Marks a free slot, which means that no point may ever get this number.
    constexpr uint32_t kFree = UINT32_MAX;
    std::vector<uint32_t> table;
    size_t mask = 0;
    // The table is kept at most half full; it doubles as points come.
    const auto grow = [&](size_t slots) {
        table.assign(slots, kFree);
        mask = slots - 1;
        const size_t points = coords.size() / 3;
        for (size_t k = 0; k < points; ++k) {
            const CGeoPoint3d p(coords[3 * k], coords[3 * k + 1], coords[3 * k + 2]);
            size_t slot = static_cast<size_t>(hashOf(p)) & mask;
            // Linear probing, which ends because at least half of the slots are free.
            while (table[slot] != kFree)
                slot = (slot + 1) & mask;
            table[slot] = static_cast<uint32_t>(k);
        }
    };
    size_t slots = 1024;
    // The start size is a power of two no smaller than the face count. A closed mesh has about
    // half as many points as faces, so the table seldom has to grow: 5000 faces give 8192 slots,
    // enough for 4096 points, where about 2500 are expected.
    while (slots < faces.size())
        slots <<= 1;
    grow(slots);
    // Room for the point count of a closed mesh. A looser mesh goes past it and the list simply
    // grows.
    coords.reserve(3 * (faces.size() / 2 + 16));
    idx.resize(3 * faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        for (unsigned k = 0; k < 3; ++k) {
            const CGeoPoint3d& p = faces[f][k];
            size_t slot = static_cast<size_t>(hashOf(p)) & mask;
            uint32_t found = kFree;
            for (; table[slot] != kFree; slot = (slot + 1) & mask) {
                // Read afresh from the list at each step, since adding a point may have moved its
                // storage.
                const double* q = coords.data() + 3 * static_cast<size_t>(table[slot]);
                // Bytes are compared, not values. With == the two zeros would be equal yet hash
                // differently, and a NaN would never match itself, so each occurrence would add
                // another point.
                if (std::memcmp(q, &p.x, 8) == 0 && std::memcmp(q + 1, &p.y, 8) == 0 &&
                    std::memcmp(q + 2, &p.z, 8) == 0) {
                    found = table[slot];
                    break;
                }
            }
            if (found == kFree) {
                found = static_cast<uint32_t>(coords.size() / 3);
                // The probe stopped at a free slot, and that is exactly where this point belongs.
                table[slot] = found;
                coords.push_back(p.x);
                coords.push_back(p.y);
                coords.push_back(p.z);
                // Tested after the point is in `coords`, because `grow` takes the points from
                // there. With 1024 slots the 513th point triggers the doubling. `slot` is out of
                // date afterwards and is worked out again for the next corner.
                if (2 * (static_cast<size_t>(found) + 1) > table.size())
                    grow(2 * table.size());
            }
            idx[3 * f + k] = found;
        }
}

// The self-check on the owner's corners welded as weldedFaces welds them,
// made by `weld` (into the two lists, or pointing them at lists the caller
// holds).
template <class Weld> bool selfCheckingOn(tagAlgorithmAdapter& ctx, Weld weld)
{
    const SelfCheckCall call = entry<SelfCheckCall>(ctx, kAdapterSelfChecking);
    if (!ctx.owner || !call)
        return false;
    std::string text;
    try {
        Doubles a;
        Indices ia;
        // By default the entry reads the two local lists. `weld` either fills them or redirects
        // these pointers to lists that must stay alive until the call returns.
        const Doubles* coords = &a;
        const Indices* idx = &ia;
        weld(a, ia, coords, idx);
        // The entry is told whether the owner is a solid, which is decided by its actual type.
        const bool solid = dynamic_cast<const CGeoMeshTinSolid3d*>(ctx.owner) != nullptr;
        const bool ok = call(coords, idx, solid, &text);
        // The verdict is recorded on the mesh as its last error, for success as well. The
        // context's status changes only when something throws.
        if (ok)
            ctx.owner->setLastError(eMeshSuccess, CString(L"成功"));
        else
            ctx.owner->setLastError(eMeshInvalidResult, CString(adapterText(text)));
        // This entry returns nothing but text; the empty lists are there because the common
        // release takes two.
        Doubles none;
        Indices noIndices;
        releaseAdapterOutputs(ctx, none, noIndices, text);
        return ok;
    } catch (...) {
        Doubles none;
        Indices noIndices;
        releaseAdapterOutputs(ctx, none, noIndices, text);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed("Tools_CGAL_SelfChecking");
        return false;
    }
}

} // namespace

bool adapterSelfChecking(tagAlgorithmAdapter& ctx)
{
    return selfCheckingOn(ctx, [&ctx](Doubles& a, Indices& ia, const Doubles*&, const Indices*&) {
        // The owner may be dereferenced here because selfCheckingOn tests it before it calls this
        // function.
        weldedFaces(*ctx.owner, a, ia);
    });
}

// For a caller that already holds the owner's corners welded as weldedFaces does it, which spares
// building them again. The lists must describe the owner's current faces, because the verdict is
// written to the owner.
bool adapterSelfChecking(tagAlgorithmAdapter& ctx, const std::vector<double>& coords,
                         const std::vector<uint64_t>& idx)
{
    return selfCheckingOn(ctx, [&](Doubles&, Indices&, const Doubles*& c, const Indices*& i) {
        c = &coords;
        i = &idx;
    });
}

bool adapterSelfIntersection(tagAlgorithmAdapter& ctx, CGeoMesh3d& crossing, CGeoMesh3d& rest)
{
    const SelfIntersectionCall call = entry<SelfIntersectionCall>(ctx, kAdapterSelfIntersection);
    if (!ctx.owner || !call)
        return false;
    Doubles c1, c2;
    Indices i1, i2;
    std::string text;
    try {
        Doubles a;
        Indices ia;
        ctx.owner->toArrays(a, ia, true);
        const bool ok = call(&a, &ia, &c1, &i1, &c2, &i2, &text);
        if (ok) {
            // Both parts are pieces of a surface, so they are stored as not valid with a text
            // saying which part they are. If the second one is refused, `crossing` has already
            // been replaced although the operation returns false.
            rebuild(triangleMesh(&crossing), c1, i1, false, L"实体自相交中的相交部分");
            rebuild(triangleMesh(&rest), c2, i2, false, L"实体自相交中的不相交部分");
        } else {
            ctx.message = adapterText(text);
        }
        releaseAdapterOutputs(ctx, c1, i1, text);
        releaseAdapterOutputs(ctx, c2, i2, text);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, c1, i1, text);
        releaseAdapterOutputs(ctx, c2, i2, text);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed("Tools_CGAL_SelfIntersection");
        return false;
    }
}

namespace {

// Tools_CGAL_IntersectDetect; with `parts` the faces of each mesh that take
// part go into the two meshes (not valid), else they are only released.
bool intersectDetectCall(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                         CGeoMeshTrangular3d* parts)
{
    const DetectCall call = entry<DetectCall>(ctx, kAdapterIntersectDetect);
    if (!ctx.owner || !call)
        return false;
    // Even a plain yes or no question makes the entry fill these lists, so they are released
    // whether or not `parts` is given.
    Doubles c1, c2;
    Indices i1, i2;
    std::string text;
    try {
        Doubles a, b;
        Indices ia, ib;
        ctx.owner->toArrays(a, ia, true);
        other.toArrays(b, ib, true);
        const bool ok = call(&a, &ia, &b, &ib, &c1, &i1, &c2, &i2, &text);
        if (!ok) {
            // A refusal leaves its text in the context and does not touch `parts`, which must
            // point at two meshes when it is not null.
            ctx.message = adapterText(text);
        } else if (parts) {
            // The faces come back as they were handed over: no weld.
            rebuild(parts[0], c1, i1, false, std::wstring(), false);
            rebuild(parts[1], c2, i2, false, std::wstring(), false);
        }
        releaseAdapterOutputs(ctx, c1, i1, text);
        releaseAdapterOutputs(ctx, c2, i2, text);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, c1, i1, text);
        releaseAdapterOutputs(ctx, c2, i2, text);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed("Tools_CGAL_IntersectDetect");
        return false;
    }
}

} // namespace

bool adapterIntersectDetect(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other)
{
    return intersectDetectCall(ctx, other, nullptr);
}

bool adapterIntersectFaces(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                           std::vector<CGeoTriangleFace>& faces)
{
    CGeoMeshTrangular3d parts[2];
    // On failure the function leaves before `faces` is touched, so the caller's list keeps its
    // content. On success the faces of the first mesh come before those of the second.
    if (!intersectDetectCall(ctx, other, parts))
        return false;
    std::vector<CGeoTriangleFace> second;
    parts[0].get(faces);
    parts[1].get(second);
    faces.insert(faces.end(), second.begin(), second.end());
    return true;
}

bool adapterBooleanCheck(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other,
                         std::vector<CGeoPoint3d>& points)
{
    const BooleanCheckCall call = entry<BooleanCheckCall>(ctx, kAdapterBooleanCheck);
    if (!ctx.owner || !call)
        return false;
    Doubles found;
    Indices none;
    std::string text;
    try {
        Doubles a, b;
        Indices ia, ib;
        ctx.owner->toArrays(a, ia, true);
        other.toArrays(b, ib, true);
        const bool ok = call(&a, &ia, &b, &ib, &found, &text);
        // The points belong to a failed check. When the check passes, `points` keeps whatever it
        // held before, so callers should read it after a false return only.
        if (!ok) {
            std::vector<CGeoPoint3d> pts;
            pts.reserve(found.size() / 3);
            for (size_t i = 0; i + 2 < found.size(); i += 3)
                pts.emplace_back(found[i], found[i + 1], found[i + 2]);
            // Swapped in once complete, so an exception while collecting leaves the caller's list
            // alone.
            points.swap(pts);
            ctx.message = adapterText(text);
        }
        releaseAdapterOutputs(ctx, found, none, text);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, found, none, text);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed("Tools_CGAL_BooleanCheck");
        return false;
    }
}

bool adapterHoleFilling(tagAlgorithmAdapter& ctx)
{
    bool empty = false;
    const bool ok = mendFrame(ctx, kAdapterHoleFilling, empty);
    // The filling was accepted but returned no mesh, so the owner is repaired instead. The outcome
    // of that repair is not passed on: the return value is still that of the hole filling.
    if (ok && empty)
        adapterRepair(ctx);
    return ok;
}

bool adapterRepair(tagAlgorithmAdapter& ctx)
{
    bool empty = false;
    const bool ok = mendFrame(ctx, kAdapterRepair, empty);
    // A repair that leaves nothing empties the mesh.
    if (ok && empty)
        triangleMesh(ctx.owner).set(Doubles(), Indices(), false, CString(L"修复后无三角形"));
    return ok;
}

namespace {

// The adapter's isotropic remeshing of the owner: `done` takes the
// remeshed corner coordinates, index triples and result check while the
// adapter's lists are still held.
template <class Done>
bool remeshOwner(tagAlgorithmAdapter& ctx, const std::vector<std::vector<int>>& extra,
                 const std::vector<size_t>& faces, const std::vector<size_t>& second, double target,
                 double iterations, double relaxation, double reserved, bool keepBorders, Done done)
{
    static_assert(sizeof(size_t) == sizeof(uint64_t), "index lists cross as 64-bit lists");
    const RemeshCall call = entry<RemeshCall>(ctx, kAdapterIsotropicRemeshing);
    if (!ctx.owner || !call)
        return false;
    Doubles rc;
    Indices ri;
    std::string text;
    Pair status(false, std::string());
    try {
        Doubles a;
        Indices ia;
        ctx.owner->toArrays(a, ia, true);
        const Indices triples = flattenIndexTriples(extra);
        // Copied element by element because size_t and uint64_t can be distinct types of equal
        // size on some platforms, and vectors of the two do not convert into each other.
        const Indices f(faces.begin(), faces.end()), s(second.begin(), second.end());
        const bool ok = call(&a, &ia, &triples, &f, &s, &rc, &ri, target, iterations, relaxation,
                             reserved, keepBorders, &text, &status);
        if (ok)
            done(rc, ri, status.first, adapterText(status.second));
        else
            ctx.message = adapterText(text);
        releaseAdapterOutputs(ctx, rc, ri, text);
        releasePair(ctx, status);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, rc, ri, text);
        releasePair(ctx, status);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed("Tools_CGAL_IsotropicRemeshing");
        return false;
    }
}

} // namespace

bool adapterIsotropicRemeshing(tagAlgorithmAdapter& ctx, const std::vector<std::vector<int>>& extra,
                               const std::vector<size_t>& faces, const std::vector<size_t>& second,
                               double target, double iterations, double relaxation, double reserved,
                               bool keepBorders)
{
    return remeshOwner(
        ctx, extra, faces, second, target, iterations, relaxation, reserved, keepBorders,
        [&ctx](const Doubles& rc, const Indices& ri, bool valid, const std::wstring& message) {
            // This goes through the welding form of `rebuild`, so the new faces may be fewer than
            // the adapter returned.
            rebuild(triangleMesh(ctx.owner), rc, ri, valid, message);
        });
}

bool adapterIsotropicRemeshingArrays(tagAlgorithmAdapter& ctx,
                                     const std::vector<std::vector<int>>& extra,
                                     const std::vector<size_t>& faces,
                                     const std::vector<size_t>& second, double target,
                                     double iterations, double relaxation, double reserved,
                                     bool keepBorders, std::vector<double>& coords,
                                     std::vector<uint64_t>& idx, bool& valid)
{
    // Cleared up front, so that a missing entry or a refusal leaves empty lists and not those of
    // an earlier call.
    coords.clear();
    idx.clear();
    valid = false;
    return remeshOwner(ctx, extra, faces, second, target, iterations, relaxation, reserved,
                       keepBorders,
                       [&](const Doubles& rc, const Indices& ri, bool ok, const std::wstring&) {
                           // The lists are taken as the adapter returned them, without a weld, and
                           // the owner keeps its old faces. They are copied because the adapter's
                           // storage is released right after this function returns.
                           coords.assign(rc.begin(), rc.end());
                           idx.assign(ri.begin(), ri.end());
                           valid = ok;
                       });
}

bool adapterGetPolylines(tagAlgorithmAdapter& ctx, std::vector<CGeoPolyline3d>& lines)
{
    const PolylinesCall call = entry<PolylinesCall>(ctx, kAdapterGetPolylines);
    if (!ctx.owner || !call)
        return false;
    Doubles coords;
    Indices counts;
    std::string text;
    try {
        Doubles a;
        Indices ia;
        ctx.owner->toArrays(a, ia, true);
        const bool ok = call(&a, &ia, &coords, &counts, &text);
        if (ok) {
            std::vector<CGeoPolyline3d> out;
            size_t at = 0;
            for (uint64_t n : counts) {
                // The counts are numbers of coordinates, not of points: 12 means 4 points. The
                // comparison is made on what is left after `at`, so a huge count cannot overflow a
                // sum, and `at` never passes the end of the list.
                if (n % 3 != 0 || n / 3 > (coords.size() - at) / 3)
                    throw std::out_of_range("polyline counts past the points");
                std::vector<CGeoPoint3d> pts;
                for (uint64_t k = 0; k < n / 3; ++k, at += 3)
                    pts.emplace_back(coords[at], coords[at + 1], coords[at + 2]);
                CGeoPolyline3d line(pts);
                // A line counts as closed when it has at least three points and its ends coincide.
                // The repeated last point is not removed.
                line.setClosed(pts.size() > 2 &&
                               pts.front().isEqualTo(pts.back(), CGeoContext::gTol));
                out.push_back(line);
            }
            // Swapped in after the last line has been read, so bad counts leave the caller's lines
            // as they were.
            lines.swap(out);
        } else {
            ctx.message = adapterText(text);
        }
        releaseAdapterOutputs(ctx, coords, counts, text);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, coords, counts, text);
        ctx.status = eMeshOperationFailed;
        ctx.message = callFailed("Tools_CGAL_GetPolylines");
        return false;
    }
}

bool adapterTopoDeduplication(tagAlgorithmAdapter& ctx, CGeoTriangleTopology& topo,
                              double tolerance)
{
    // This operation works on the given topology alone, so in contrast to the others it does not
    // ask for an owner.
    const WeldCall call = entry<WeldCall>(ctx, kAdapterTopoDeduplication);
    if (!call)
        return false;
    Doubles rc;
    Indices ri;
    std::string none;
    Pair status(false, std::string());
    try {
        Doubles coords;
        Indices idx;
        const std::vector<CGeoPoint3d>& pts = topo.points();
        for (const std::vector<int>& t : topo.indexs()) {
            if (t.size() < 3)
                throw std::out_of_range("topology list shorter than a triangle");
            for (int k = 0; k < 3; ++k) {
                // The range is checked here because the index is used to read a point in the very
                // next step.
                if (t[k] < 0 || static_cast<size_t>(t[k]) >= pts.size())
                    throw std::out_of_range("topology index outside its points");
                const CGeoPoint3d& p = pts[static_cast<size_t>(t[k])];
                // Each corner is written as a point of its own and the numbers simply run on, so
                // two triangles give six points and the indices 0 to 5. Finding the equal ones is
                // left to the entry, and points that no triangle uses drop out.
                idx.push_back(coords.size() / 3);
                coords.insert(coords.end(), {p.x, p.y, p.z});
            }
        }
        const bool ok = call(&coords, &idx, &rc, &ri, tolerance, &status);
        if (ok) {
            std::vector<CGeoPoint3d> out;
            for (size_t i = 0; i + 2 < rc.size(); i += 3)
                out.emplace_back(rc[i], rc[i + 1], rc[i + 2]);
            std::vector<std::vector<int>> tris;
            for (size_t i = 0; i + 2 < ri.size(); i += 3) {
                // All indices are checked before the topology is changed, so a bad result leaves
                // it as it was. It also keeps the conversion to int below within the number of
                // points.
                for (size_t k = 0; k < 3; ++k)
                    if (ri[i + k] >= out.size())
                        throw std::out_of_range("adapter index outside its points");
                tris.push_back({static_cast<int>(ri[i]), static_cast<int>(ri[i + 1]),
                                static_cast<int>(ri[i + 2])});
            }
            topo.set(out, tris);
        }
        releaseAdapterOutputs(ctx, rc, ri, none);
        releasePair(ctx, status);
        return ok;
    } catch (...) {
        releaseAdapterOutputs(ctx, rc, ri, none);
        releasePair(ctx, status);
        ctx.status = eMeshOperationFailed;
        ctx.message = L"fn_Tools_CGAL_TopoDeduplication接口调用失败";
        return false;
    }
}

} // namespace Vask
