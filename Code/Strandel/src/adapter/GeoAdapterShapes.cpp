// The adapter operations that cut, divide and rebuild meshes: the clip by a
// closed mesh, the split by a plane, normals, tetrahedra, the division of a
// surface by polyhedra, the facade of a block of buildings and the
// simplification. Each converts its meshes to soups, calls its entry inside
// a guard, writes the results back and hands the adapter's storage back
// through its release entries.
#include "GeoAlgorithmAdapter.h"

#include "CGeoMesh3d.h"
#include "CGeoMeshTetrahedron3d.h"
#include "CGeoMeshTrangular3d.h"
#include "CGeoPlane.h"
#include "GeoAdapterCalls.h"
#include "TopologyMerge.h"

#include <exception>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Vask {

using namespace adaptercall;

namespace {

using Doubles = std::vector<double>;
using Indices = std::vector<uint64_t>;

using ClipCall = bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*, Doubles*,
                          Indices*, bool, std::string*, Pair*);
using PlaneCall = bool (*)(const Doubles*, const Indices*, const Doubles*, Doubles*, Indices*,
                           Doubles*, Indices*, bool, std::string*, Pair*, Pair*);
using SectionCall = bool (*)(const Doubles*, const Indices*, const Doubles*, Doubles*, Indices*,
                             Indices*, std::string*);
using NormalsCall = bool (*)(const Doubles*, const Indices*, Doubles*, Doubles*, Indices*,
                             Doubles*);
using MendCall = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, Pair*);
using DivideCall = bool (*)(const Doubles*, const Indices*, const Doubles*, const Indices*,
                            Doubles*, Indices*, Indices*, Indices*, bool, std::string*, Pair*,
                            Pair*);
using WeldCall = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, double, Pair*);
using KeyedCoords = std::list<std::pair<uint64_t, Doubles>>;
using KeyedIndices = std::list<std::pair<uint64_t, Indices>>;
using FacadesCall = bool (*)(const KeyedCoords*, const KeyedIndices*, Doubles*, Indices*, Indices*,
                             double, Pair*);
using SimplifyCall = bool (*)(const Doubles*, const Indices*, Doubles*, Indices*, double, Pair*);

// The word means "success". It goes with a rebuilt mesh where the adapter gives no verdict text of
// its own.
const wchar_t* const kSuccessText = L"成功";

// The dynamic type decides, so a class derived from CGeoMeshTinSolid3d counts too, and a null mesh
// gives false. The answer travels to the split and division entries as their bool argument.
bool isSolid(const CGeoMesh3d* mesh)
{
    return dynamic_cast<const CGeoMeshTinSolid3d*>(mesh) != nullptr;
}

// An output mesh emptied: no parameters, no faces, not valid.
void clearOutput(CGeoMesh3d& mesh) { mesh.clear(); }

// Hands back what a call filled: coordinate vectors, then index vectors, then status pairs, then
// the text. Each entry has its own mix of outputs, hence the lists; `text` is null for calls that
// return none. Callers convert or copy what they need before this runs.
void releaseAll(tagAlgorithmAdapter& ctx, std::initializer_list<Doubles*> doubles,
                std::initializer_list<Indices*> indices, std::initializer_list<Pair*> pairs,
                std::string* text)
{
    for (Doubles* d : doubles)
        releaseDoubles(ctx, *d);
    for (Indices* i : indices)
        releaseIndices(ctx, *i);
    for (Pair* p : pairs)
        releasePair(ctx, *p);
    if (text) {
        // The release entry for a string takes a coordinate and an index vector along with it, so
        // two empty ones fill those places.
        Doubles none;
        Indices noIndices;
        releaseAdapterOutputs(ctx, none, noIndices, *text);
    }
}

// A result mesh and its status pair into `mesh`, or the pair's text into
// the context; the outputs go back either way.
bool takeResult(tagAlgorithmAdapter& ctx, CGeoMeshTrangular3d& mesh, bool ok, Doubles& rc,
                Indices& ri, Pair& status)
{
    // rebuild may throw, and the adapter's storage has to go back even then. The exception is
    // passed on so that the calling operation can record its own text.
    try {
        // `ok` says that the call ran through, while status.first is the verdict on the mesh. A
        // call can succeed and still give a mesh that is marked not valid.
        if (ok)
            rebuild(mesh, rc, ri, status.first, adapterText(status.second));
        else
            ctx.message = adapterText(status.second);
    } catch (...) {
        releaseAll(ctx, {&rc}, {&ri}, {&status}, nullptr);
        throw;
    }
    releaseAll(ctx, {&rc}, {&ri}, {&status}, nullptr);
    return ok;
}

// A call that raised: its outputs go back and the context records `text`.
bool callRaised(tagAlgorithmAdapter& ctx, Doubles& rc, Indices& ri, Pair& status,
                const wchar_t* text)
{
    releaseAll(ctx, {&rc}, {&ri}, {&status}, nullptr);
    return raised(ctx, text);
}

// One pass of the division: `surface` (a soup) cut by the polyhedron,
// `output` taking the part inside; `rest` the part outside as a soup.
bool dividePass(tagAlgorithmAdapter& ctx, DivideCall call, const CGeoMesh3d& polyhedron,
                const Doubles& surface, const Indices& surfaceIdx, bool solid,
                CGeoMeshTrangular3d& output, Doubles* restCoords, Indices* restIdx)
{
    // `inside` and `outside` are two index lists into the one coordinate array `c`, so either part
    // is only complete together with `c`.
    Doubles c;
    Indices all, inside, outside;
    std::string text;
    Pair in(false, std::string()), out(false, std::string());
    try {
        Doubles p;
        Indices ip;
        polyhedron.toArrays(p, ip, true);
        // The polyhedron goes first and the surface second. Swapping the two pairs would still
        // compile, since their types are the same.
        const bool ok = call(&p, &ip, &surface, &surfaceIdx, &c, &all, &inside, &outside, solid,
                             &text, &in, &out);
        if (ok) {
            rebuild(output, c, inside, in.first, adapterText(in.second));
            if (restCoords && restIdx) {
                // The rest goes back into the adapter as the surface of the next pass, so each
                // index is checked first. With 24 numbers in `c` there are 8 points, and an index
                // of 8 throws.
                for (uint64_t i : outside)
                    if (i >= c.size() / 3)
                        throw std::out_of_range("adapter index outside its points");
                *restCoords = c;
                *restIdx = outside;
            }
        } else {
            // The two rest vectors stay untouched on this path, so a caller must not go on with
            // them after false.
            ctx.message = adapterText(text);
        }
        releaseAll(ctx, {&c}, {&all, &inside, &outside}, {&in, &out}, &text);
        return ok;
    } catch (...) {
        releaseAll(ctx, {&c}, {&all, &inside, &outside}, {&in, &out}, &text);
        throw;
    }
}

// Each result welded into its slot of `out`, the results at once, one per
// thread; an exception of any weld is raised again once all have ended.
// With `numbered`, each slot of it also takes the numbering of the welded
// faces, or stays null when they cannot be numbered.
void weldAtOnce(std::initializer_list<std::pair<const Doubles*, const Indices*>> results,
                WeldedResult* out, std::shared_ptr<const FaceNumbering>* numbered = nullptr)
{
    // An initializer_list has no indexing, which the parallel loop needs. The pointers are copied,
    // not the arrays, so the results must outlive this call.
    const std::vector<std::pair<const Doubles*, const Indices*>> list(results);
    const int n = static_cast<int>(list.size());
    // An exception may not leave an OpenMP region, so each iteration parks its own here. With one
    // slot per iteration the threads need no lock.
    std::vector<std::exception_ptr> failed(list.size());
#pragma omp parallel for schedule(static) num_threads(n) if (n > 1)
    for (int i = 0; i < n; ++i) {
        try {
            WeldedResult& welded = out[i];
            weld(*list[static_cast<size_t>(i)].first, *list[static_cast<size_t>(i)].second, welded);
            if (numbered) {
                // The numbering is made on the thread that welded the side, and is stored only
                // when numberFaces succeeds. Otherwise the slot keeps the null it came with, which
                // callers test for.
                auto numbering = std::make_shared<FaceNumbering>();
                if (numberFaces(welded.coords->data(), welded.coords->size() / 3,
                                welded.faces.data(), welded.faces.size() / 3, *numbering))
                    numbered[i] = std::move(numbering);
            }
        } catch (...) {
            failed[static_cast<size_t>(i)] = std::current_exception();
        }
    }
    // The scan runs in list order, so if several welds failed the first in the list is raised and
    // the others are dropped.
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}

} // namespace

// Clips the owner in place: it is both the input and, on success, the mesh rebuilt. Unlike most
// operations here, failures are recorded on the owner itself, not in the context. Without an owner
// or an entry it returns false and records nothing.
bool adapterClipSurface(tagAlgorithmAdapter& ctx, const CGeoMesh3d& other, bool clipVolume)
{
    const ClipCall call = entry<ClipCall>(ctx, kAdapterClipSurface);
    if (!ctx.owner || !call)
        return false;
    Doubles rc;
    Indices ri;
    std::string text;
    Pair status(false, std::string());
    try {
        // The triangleMesh call stands inside the guard, so an exception from it is reported like
        // a failed call.
        CGeoMeshTrangular3d& owner = triangleMesh(ctx.owner);
        Doubles a, b;
        Indices ia, ib;
        owner.toArrays(a, ia, true);
        other.toArrays(b, ib, true);
        // The arrays `a` and `b` are filled before the call, so rebuilding the owner afterwards
        // does not touch the adapter's input.
        const bool ok = call(&a, &ia, &b, &ib, &rc, &ri, clipVolume, &text, &status);
        if (ok)
            rebuild(owner, rc, ri, status.first, adapterText(status.second));
        else
            owner.setLastError(eMeshInvalidResult, CString(adapterText(text)));
        releaseAll(ctx, {&rc}, {&ri}, {&status}, &text);
        return ok;
    } catch (...) {
        releaseAll(ctx, {&rc}, {&ri}, {&status}, &text);
        // This code differs from the eMeshInvalidResult above: here something threw, there the
        // adapter ran and refused.
        ctx.owner->setLastError(eMeshOperationFailed, CString(callFailed("Clip_CGAL_Surface")));
        return false;
    }
}

namespace {

// The adapter's split of the owner by the plane, its two sides welded at
// once, each on its own thread, with the numbering of each side's welded
// faces (null where they cannot be numbered), handed to
// take(sides, numbered, verdicts). False: the adapter's text in the context.
template <class Take>
bool subdividePlane(tagAlgorithmAdapter& ctx, const CGeoPlane& plane, Take take)
{
    // The entry and the owner are checked before anything is converted, and `take` is then not
    // called. Callers empty their outputs beforehand, so false from here leaves them empty.
    const PlaneCall call = entry<PlaneCall>(ctx, kAdapterSubdivisionPlane);
    if (!ctx.owner || !call)
        return false;
    Doubles c1, c2;
    Indices i1, i2;
    std::string text;
    Pair p1(false, std::string()), p2(false, std::string());
    try {
        const CGeoMeshTrangular3d& owner = triangleMesh(ctx.owner);
        Doubles a;
        Indices ia;
        owner.sharedArrays(a, ia);
        // The adapter receives the plane as nine numbers, the three corners of a triangle that the
        // owner derives from it, and not as a normal with an offset.
        CGeoTriangle3d cover;
        owner.planeCoverTriangle(cover, plane);
        const Doubles flatPlane = {cover[0].x, cover[0].y, cover[0].z, cover[1].x, cover[1].y,
                                   cover[1].z, cover[2].x, cover[2].y, cover[2].z};
        const bool ok =
            call(&a, &ia, &flatPlane, &c1, &i1, &c2, &i2, isSolid(ctx.owner), &text, &p1, &p2);
        if (ok) {
            WeldedResult sides[2];
            std::shared_ptr<const FaceNumbering> numbered[2];
            // Welding comes before `take` and the release after it, so the raw results stay alive
            // while the sides are used.
            weldAtOnce({{&c1, &i1}, {&c2, &i2}}, sides, numbered);
            // These point to the local pairs, which are released right after `take` returns, so
            // `take` must copy what it wants to keep.
            const Pair* verdicts[2] = {&p1, &p2};
            take(sides, numbered, verdicts);
        } else {
            ctx.message = adapterText(text);
        }
        releaseAll(ctx, {&c1, &c2}, {&i1, &i2}, {&p1, &p2}, &text);
        return ok;
    } catch (...) {
        // Exceptions from the welds and from `take` also end here, so both overloads report them
        // as a failed split.
        releaseAll(ctx, {&c1, &c2}, {&i1, &i2}, {&p1, &p2}, &text);
        return raised(ctx, callFailed("Subdivision_CGAL_Plane"));
    }
}

} // namespace

// Gives the two sides of the split as meshes. Both are emptied first, so nothing of an earlier
// result survives a call that cannot start.
bool adapterSubdividePlane(tagAlgorithmAdapter& ctx, const CGeoPlane& plane, CGeoMesh3d& first,
                           CGeoMesh3d& second)
{
    clearOutput(first);
    clearOutput(second);
    return subdividePlane(
        ctx, plane,
        [&](WeldedResult(&sides)[2], std::shared_ptr<const FaceNumbering>(&numbered)[2],
            const Pair* const(&verdicts)[2]) {
            // Each mesh is made with all threads; the pieces keep
            // the shared points they are made from, which spares
            // their merge finding the equal corners again.
            CGeoMeshTrangular3d* meshes[2] = {&triangleMesh(&first), &triangleMesh(&second)};
            // The numbering describes the welded faces the mesh was just rebuilt from, so it is
            // handed over after the rebuild. It is moved, and may be null when the side could not
            // be numbered.
            for (int s = 0; s < 2; ++s) {
                rebuild(*meshes[s], sides[s], verdicts[s]->first, adapterText(verdicts[s]->second));
                meshes[s]->keepFaceNumbering(std::move(numbered[s]));
            }
        });
}

// Gives each side as merged points and triples. It takes the short way through the numbering where
// it can and builds a mesh only as a fallback.
bool adapterSubdividePlane(tagAlgorithmAdapter& ctx, const CGeoPlane& plane, MergedCutSide& first,
                           MergedCutSide& second)
{
    first = MergedCutSide();
    second = MergedCutSide();
    return subdividePlane(
        ctx, plane,
        [&](WeldedResult(&sides)[2], std::shared_ptr<const FaceNumbering>(&numbered)[2],
            const Pair* const(&verdicts)[2]) {
            MergedCutSide* out[2] = {&first, &second};
            // One tolerance is read for both sides, so their points are merged by the same
            // measure.
            const double tol = CGeoContext::gTol.equalPoint();
            for (int s = 0; s < 2; ++s) {
                MergedCutSide& side = *out[s];
                side.valid = verdicts[s]->first;
                // A side the adapter judged not valid keeps the empty points and triples of its
                // reset, and the other side is still worked out.
                if (!side.valid)
                    continue;
                // The side's mesh would have its faces from the welded
                // points, bit for bit: its merge is the numbering's.
                if (numbered[s] && mergedNumbering(*numbered[s], tol, side.points, side.triples))
                    continue;
                // Reached when there is no numbering or mergedNumbering declines it. A temporary
                // mesh then does the merge. The verdict is known to be true here, hence the
                // literal in the rebuild.
                CGeoMeshTrangular3d mesh;
                rebuild(mesh, sides[s], true, adapterText(verdicts[s]->second));
                mesh.keepFaceNumbering(std::move(numbered[s]));
                mesh.mergedFaces(side.points, side.triples);
            }
        });
}

// Cuts the owner by many planes in one call and sorts the section faces into
// regions[plane][region]. The first index follows the order of `planes`. On any failure `regions`
// is left empty.
bool adapterSectionPlanes(tagAlgorithmAdapter& ctx, const std::vector<CGeoTriangle3d>& planes,
                          std::vector<std::vector<std::vector<CGeoTriangleFace>>>& regions)
{
    regions.clear();
    const SectionCall call = entry<SectionCall>(ctx, kAdapterSectionPlanes);
    if (!ctx.owner || !call)
        return false;
    Doubles rc;
    Indices ri, tags;
    std::string text;
    try {
        Doubles a;
        Indices ia;
        ctx.owner->sharedArrays(a, ia);
        Doubles flat;
        // Nine numbers per plane, three corners of three coordinates, in the order of `planes`;
        // the plane tags read below count in that same order.
        flat.reserve(9 * planes.size());
        for (const CGeoTriangle3d& t : planes)
            for (int k = 0; k < 3; ++k) {
                flat.push_back(t[k].x);
                flat.push_back(t[k].y);
                flat.push_back(t[k].z);
            }
        const bool ok = call(&a, &ia, &flat, &rc, &ri, &tags, &text);
        if (ok) {
            // Each face has three indices and two tags, its plane and its region. Six indices make
            // two faces and need four tags; any other count would pair faces with the wrong tags.
            const size_t faces = ri.size() / 3;
            if (ri.size() % 3 != 0 || tags.size() != 2 * faces || rc.size() % 3 != 0)
                throw std::out_of_range("sections do not match their tags");
            const size_t points = rc.size() / 3;
            // Every plane gets an entry, so one that does not meet the mesh keeps an empty list
            // and the positions still match.
            regions.assign(planes.size(), {});
            auto at = [&](uint64_t v) {
                if (v >= points)
                    throw std::out_of_range("a section face names a missing point");
                return CGeoPoint3d(rc[3 * v], rc[3 * v + 1], rc[3 * v + 2]);
            };
            for (size_t f = 0; f < faces; ++f) {
                const uint64_t plane = tags[2 * f], region = tags[2 * f + 1];
                // The region number is bounded by the face count because it sets the size of the
                // resize below. Without the bound a single bad tag could ask for a huge
                // allocation.
                if (plane >= planes.size() || region > faces)
                    throw std::out_of_range("a section face names a missing plane");
                auto& list = regions[plane];
                // Regions need not arrive in order. If the first face is tagged plane 0, region 2,
                // regions[0] grows to three lists, the first two empty until their faces come.
                if (list.size() <= region)
                    list.resize(region + 1);
                list[region].emplace_back(
                    CGeoTriangle3d(at(ri[3 * f]), at(ri[3 * f + 1]), at(ri[3 * f + 2])));
            }
        } else {
            ctx.message = adapterText(text);
        }
        releaseAll(ctx, {&rc}, {&ri, &tags}, {}, &text);
        return ok;
    } catch (...) {
        // A bad face may turn up after others were stored, so the partly filled result is dropped.
        regions.clear();
        releaseAll(ctx, {&rc}, {&ri, &tags}, {}, &text);
        return raised(ctx, callFailed("Section_CGAL_Planes"));
    }
}

// Computes normals for the owner's faces and stores them on it. The owner is rebuilt from the
// triangles the call returns, so that normals and faces share one order.
bool adapterComputeNormals(tagAlgorithmAdapter& ctx)
{
    const NormalsCall call = entry<NormalsCall>(ctx, kAdapterComputeNormals);
    if (!ctx.owner || !call)
        return false;
    Doubles rc, corner, face;
    Indices ri;
    try {
        CGeoMeshTrangular3d& owner = triangleMesh(ctx.owner);
        Doubles a;
        Indices ia;
        owner.toArrays(a, ia, true);
        const bool ok = call(&a, &ia, &rc, &corner, &ri, &face);
        if (ok) {
            // A face has three corner normals and one face normal, so two faces need 18 and 6
            // numbers. The check comes before the rebuild, so a mismatch leaves the owner's faces
            // as they were.
            const size_t faces = ri.size() / 3;
            if (corner.size() != 9 * faces || face.size() != 3 * faces)
                throw std::out_of_range("normals do not match the faces");
            // The triangles come back as they were: the mesh stays valid.
            rebuild(owner, rc, ri, true, kSuccessText, false);
            // The normals are stored face by face for the rebuilt faces, so they are set after the
            // rebuild.
            owner.setNormals(corner, face);
        } else {
            // This entry returns neither a text nor a status pair, so the message is made from its
            // name.
            owner.setLastError(eMeshInvalidResult, CString(runFailed("Tools_CGAL_ComputeNormals")));
        }
        releaseAll(ctx, {&rc, &corner, &face}, {&ri}, {}, nullptr);
        return ok;
    } catch (...) {
        releaseAll(ctx, {&rc, &corner, &face}, {&ri}, {}, nullptr);
        return raised(ctx, callFailed("Tools_CGAL_ComputeNormals"));
    }
}

// Fills `out` with tetrahedra made from the owner, which is only read. A refusal is recorded on
// `out`, an exception in the context.
bool adapterToTetrahedron(tagAlgorithmAdapter& ctx, CGeoMeshTetrahedron3d& out)
{
    const MendCall call = entry<MendCall>(ctx, kAdapterToTetrahedron);
    if (!ctx.owner || !call)
        return false;
    Doubles rc;
    Indices ri;
    Pair status(false, std::string());
    try {
        Doubles a;
        Indices ia;
        ctx.owner->toArrays(a, ia, true);
        const bool ok = call(&a, &ia, &rc, &ri, &status);
        if (ok) {
            // A tetrahedron is stored as its four triangles of three corners, twelve indices in
            // all: 24 make two tetrahedra, and 20 are rejected.
            if (ri.size() % 12 != 0)
                throw std::out_of_range("tetrahedra come in twelve corners");
            out.set(rc, ri, status.first, CString(adapterText(status.second)));
            // This records that the call ran. The verdict on the tetrahedra themselves went in
            // through status.first above.
            out.setLastError(eMeshSuccess, CString(kSuccessText));
        } else {
            out.setLastError(eMeshInvalidResult, CString(runFailed("Tools_CGAL_ToTetrahedron")));
        }
        releaseAll(ctx, {&rc}, {&ri}, {&status}, nullptr);
        return ok;
    } catch (...) {
        releaseAll(ctx, {&rc}, {&ri}, {&status}, nullptr);
        return raised(ctx, callFailed("Tools_CGAL_ToTetrahedron"));
    }
}

// Divides the owner by one polyhedron and keeps the part inside it. The owner is not changed.
bool adapterDivideSurface(tagAlgorithmAdapter& ctx, const CGeoMesh3d& polyhedron,
                          CGeoMesh3d& output)
{
    clearOutput(output);
    const DivideCall call = entry<DivideCall>(ctx, kAdapterDivideSurfaceByPolyhedron);
    if (!ctx.owner || !call)
        return false;
    try {
        Doubles a;
        Indices ia;
        ctx.owner->toArrays(a, ia, true);
        // With null rest pointers the pass neither checks nor copies the part outside, as no
        // further pass needs it.
        return dividePass(ctx, call, polyhedron, a, ia, isSolid(ctx.owner), triangleMesh(&output),
                          nullptr, nullptr);
    } catch (...) {
        return raised(ctx, L"DivideSurfaceByPolyhedron接口调用失败");
    }
}

// Divides the owner by the polyhedra in turn, so outputs[i] is the part inside polyhedra[i] and
// outside all before it. The order matters: where two polyhedra overlap, the earlier one gets the
// shared part.
bool adapterDivideSurfaceMulti(tagAlgorithmAdapter& ctx,
                               const std::vector<const CGeoMesh3d*>& polyhedra,
                               std::vector<CGeoMeshTinSurface3d>& outputs)
{
    outputs.clear();
    const DivideCall call = entry<DivideCall>(ctx, kAdapterDivideSurfaceByPolyhedron);
    if (!ctx.owner || !call)
        return true;
    try {
        // Each polyhedron divides what the ones before it left outside.
        Doubles surface;
        Indices surfaceIdx;
        ctx.owner->toArrays(surface, surfaceIdx, true);
        // Asked once of the owner, since later passes work on bare arrays that have no mesh type
        // to test.
        const bool solid = isSolid(ctx.owner);
        bool ok = true;
        outputs.reserve(polyhedra.size());
        for (const CGeoMesh3d* polyhedron : polyhedra) {
            if (!polyhedron)
                throw std::invalid_argument("no polyhedron");
            // The slot is added before the pass, which keeps positions in step with the polyhedra.
            // If the pass fails, its slot is the last one in the list.
            outputs.emplace_back();
            Doubles restCoords;
            Indices restIdx;
            ok = dividePass(ctx, call, *polyhedron, surface, surfaceIdx, solid, outputs.back(),
                            &restCoords, &restIdx);
            // A failed pass leaves the rest vectors empty, so going on would divide an empty
            // surface.
            if (!ok)
                break;
            // The part outside becomes the next surface without a copy, and the old surface is
            // freed with the loop's locals.
            surface.swap(restCoords);
            surfaceIdx.swap(restIdx);
        }
        return ok;
    } catch (...) {
        return raised(ctx, L"CIM_DivideSurfaceByPolyhedron接口调用失败");
    }
}

// Welds each surface by itself, then makes one facade of them all. The owner is purely the output
// here and is emptied even if the entries turn out to be missing.
bool adapterBuildingFacades(tagAlgorithmAdapter& ctx,
                            const std::vector<const CGeoMesh3d*>& surfaces,
                            std::vector<uint64_t>& ids, double tolerance)
{
    if (ctx.owner)
        clearOutput(*ctx.owner);
    // This local name hides the `weld` helper that weldAtOnce uses; inside this function it means
    // the adapter's entry.
    const WeldCall weld = entry<WeldCall>(ctx, kAdapterTopoDeduplication);
    const FacadesCall call = entry<FacadesCall>(ctx, kAdapterBuildingFacades);
    if (!ctx.owner || !weld || !call)
        return false;
    Doubles rc;
    Indices ri;
    Pair status(false, std::string());
    try {
        CGeoMeshTrangular3d& facade = triangleMesh(ctx.owner);
        KeyedCoords coords;
        KeyedIndices indices;
        // The single surfaces are welded with the context's point tolerance, while the caller's
        // `tolerance` goes to the facade call alone.
        const double equalPoint = CGeoContext::gTol.equalPoint();
        for (size_t i = 0; i < surfaces.size(); ++i) {
            if (!surfaces[i])
                throw std::invalid_argument("no building surface");
            Doubles a, wc;
            Indices ia, wi;
            Pair welded(false, std::string());
            surfaces[i]->toArrays(a, ia, true);
            weld(&a, &ia, &wc, &wi, equalPoint, &welded);
            // The key is the surface's position in `surfaces`, the same in both lists. The arrays
            // are copied in, so the adapter's own can go back at once instead of piling up over
            // the loop.
            coords.emplace_back(i, wc);
            indices.emplace_back(i, wi);
            releaseAll(ctx, {&wc}, {&wi}, {&welded}, nullptr);
        }
        // The call is an argument, so it has finished before takeResult starts; `rc`, `ri` and
        // `status` are passed by reference and are read there already filled.
        return takeResult(ctx, facade, call(&coords, &indices, &rc, &ri, &ids, tolerance, &status),
                          rc, ri, status);
    } catch (...) {
        return callRaised(ctx, rc, ri, status, L"CIM_BuildingFacades接口调用失败");
    }
}

// Simplifies the owner in place. `ratio` is passed on unchecked, so its range is for the adapter
// to judge.
bool adapterSimplification(tagAlgorithmAdapter& ctx, double ratio)
{
    const SimplifyCall call = entry<SimplifyCall>(ctx, kAdapterSimplification);
    if (!ctx.owner || !call)
        return false;
    Doubles rc;
    Indices ri;
    Pair status(false, std::string());
    try {
        CGeoMeshTrangular3d& owner = triangleMesh(ctx.owner);
        Doubles a;
        Indices ia;
        owner.toArrays(a, ia, true);
        // On a refusal takeResult puts the adapter's text into the context and does not rebuild,
        // so the owner keeps its faces.
        return takeResult(ctx, owner, call(&a, &ia, &rc, &ri, ratio, &status), rc, ri, status);
    } catch (...) {
        return callRaised(ctx, rc, ri, status, L"CIM_Simplification接口调用失败");
    }
}

} // namespace Vask
