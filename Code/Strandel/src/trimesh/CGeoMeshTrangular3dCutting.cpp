// Trimming a mesh by another, cutting it in two by a plane or a mesh, and
// the contact test between two meshes.
#include "CGeoMeshTrangular3d.h"

#include "MeshAdapterCall.h"
#include "MeshEngineBridge.h"

namespace Vask {

namespace {

const wchar_t* const kUnsupportedText = L"算法库不支持的接口";

void emptyOutput(CGeoMesh3d& m) { m.clear(); }

bool isSurface(const CGeoMesh3d& m) { return m.IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTinSurface3d)); }

bool isSolidMesh(const CGeoMesh3d& m) { return m.IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTinSolid3d)); }

} // namespace

bool CGeoMeshTrangular3d::trim(const CGeoMeshTrangular3d& cutter, bool reverse, bool clip)
{
    if (!isValid() || !cutter.isValid())
        return false;
    const _Tin_Algorithm_Lib lib = CGeoContext::gTal.algorithmLibrary();
    if (lib == 0)
        return QmdTriMesh::meshTrimBy(*this, cutter, reverse);
    if (lib != 1 && lib != 2) {
        setLastError(eMeshLibraryUnsupported, CString(kUnsupportedText));
        return false;
    }
    // The adapter keeps the part inside the cutter: a reversed copy turns
    // the sides round.
    CGeoMeshTrangular3d reversed;
    const CGeoMeshTrangular3d* used = &cutter;
    if (reverse) {
        reversed = cutter;
        reversed.reverse();
        used = &reversed;
    }
    return callAdapterOn(
        *this, [&](tagAlgorithmAdapter& ctx) { return adapterClipSurface(ctx, *used, clip); });
}

bool CGeoMeshTrangular3d::trim(const CGeoMeshTrangular3d& cutter, const CGeoPoint3d& point,
                               bool flag)
{
    if (!isValid() || !cutter.isValid())
        return false;
    return QmdTriMesh::meshTrimByPoint(*this, cutter, point, flag);
}

bool CGeoMeshTrangular3d::cutting(const CGeoPolyline2d&, CGeoMeshTrangular3d& first,
                                  CGeoMeshTrangular3d& second)
{
    emptyOutput(first);
    emptyOutput(second);
    if (isValid())
        setLastError(eMeshLibraryUnsupported, CString(kUnsupportedText));
    return false;
}

bool CGeoMeshTrangular3d::trimCopy(const CGeoMeshTrangular3d& cutter, bool reverse, bool clip,
                                   CGeoMeshTrangular3d& out)
{
    out = *this;
    if (out.trim(cutter, reverse, clip) && out.isValid())
        return true;
    // The failure is reported on this mesh; the output stays empty.
    if (out.getLastError() != eMeshSuccess)
        setLastError(out.getLastError(), out.getLastErrorMsg());
    else
        setLastError(eMeshInvalidResult, CString(L"三角网裁剪失败"));
    emptyOutput(out);
    return false;
}

bool CGeoMeshTrangular3d::cutting(const CGeoPlane& plane, CGeoMeshTrangular3d& first,
                                  CGeoMeshTrangular3d& second, bool clip)
{
    emptyOutput(first);
    emptyOutput(second);
    if (!isValid())
        return false;
    const _Tin_Algorithm_Lib lib = CGeoContext::gTal.algorithmLibrary();
    if (lib != 0 && lib != 2) {
        setLastError(eMeshLibraryUnsupported, CString(kUnsupportedText));
        return false;
    }
    // The two trims by the plane's surface run on the engine only: the
    // adapter's clip takes closed cutters alone, so on the adapter they
    // would both fail and leave the cut to the plane split below.
    if (isSolidMesh(*this) && lib == 0) {
        const CGeoMeshTinSurface3d surface = FromPlane(plane, CGeoExtents3d());
        // A failed trim hands the cut to the adapter below, which reports
        // for itself.
        const _Lib_GeoMesh_Error_Status status = getLastError();
        const CString message = getLastErrorMsg();
        const bool a = trimCopy(surface, true, clip, first);
        const bool b = trimCopy(surface, false, clip, second);
        if (a && b)
            return true;
        setLastError(status, message);
    }
    // The adapter splits the mesh along the plane; its failures are this
    // mesh's.
    emptyOutput(first);
    emptyOutput(second);
    return callAdapterOn(*this, [&](tagAlgorithmAdapter& ctx) {
        const bool ok = adapterSubdividePlane(ctx, plane, first, second);
        // The adapter's reason is left in the context only.
        if (!ok && ctx.status == eMeshSuccess && !ctx.message.empty())
            setLastError(eMeshInvalidResult, CString(ctx.message));
        return ok;
    });
}

bool CGeoMeshTrangular3d::cutting(const CGeoPlane& plane, MergedCutSide& first,
                                  MergedCutSide& second, bool clip)
{
    first = MergedCutSide();
    second = MergedCutSide();
    if (!isValid())
        return false;
    if (CGeoContext::gTal.algorithmLibrary() != 2) {
        // The engine's trims (or the refusal) as the meshes' cut makes
        // them, into solids for a solid and surfaces for a surface, each
        // valid side then merged.
        CGeoMeshTinSolid3d solids[2];
        CGeoMeshTinSurface3d surfaces[2];
        const bool solid = isSolidMesh(*this);
        CGeoMeshTrangular3d* sides[2] = {
            solid ? static_cast<CGeoMeshTrangular3d*>(&solids[0]) : &surfaces[0],
            solid ? static_cast<CGeoMeshTrangular3d*>(&solids[1]) : &surfaces[1]};
        const bool ok = cutting(plane, *sides[0], *sides[1], clip);
        MergedCutSide* out[2] = {&first, &second};
        for (int s = 0; s < 2; ++s) {
            out[s]->valid = sides[s]->isValid();
            if (out[s]->valid)
                sides[s]->mergedFaces(out[s]->points, out[s]->triples);
        }
        return ok;
    }
    // As the meshes' cut on library 2: the adapter splits the mesh, its
    // failures this mesh's.
    return callAdapterOn(*this, [&](tagAlgorithmAdapter& ctx) {
        const bool ok = adapterSubdividePlane(ctx, plane, first, second);
        if (!ok && ctx.status == eMeshSuccess && !ctx.message.empty())
            setLastError(eMeshInvalidResult, CString(ctx.message));
        return ok;
    });
}

bool CGeoMeshTrangular3d::sections(const std::vector<CGeoTriangle3d>& planes,
                                   std::vector<std::vector<std::vector<CGeoTriangleFace>>>& regions)
{
    regions.clear();
    if (!isValid())
        return false;
    if (planes.empty())
        return true;
    return callAdapterOn(*this, [&](tagAlgorithmAdapter& ctx) {
        const bool ok = adapterSectionPlanes(ctx, planes, regions);
        if (!ok && ctx.status == eMeshSuccess && !ctx.message.empty())
            setLastError(eMeshInvalidResult, CString(ctx.message));
        return ok;
    });
}

bool CGeoMeshTrangular3d::cutting(const CGeoMeshTrangular3d& cutter, CGeoMeshTrangular3d& first,
                                  CGeoMeshTrangular3d& second)
{
    emptyOutput(first);
    emptyOutput(second);
    if (!isValid() || !cutter.isValid())
        return false;
    const _Tin_Algorithm_Lib lib = CGeoContext::gTal.algorithmLibrary();
    if (lib != 0 && lib != 2) {
        setLastError(eMeshLibraryUnsupported, CString(kUnsupportedText));
        return false;
    }
    const bool surface = isSurface(*this);
    const bool solid = isSolidMesh(*this);
    if (!surface && !solid)
        return false;
    const bool cutterSurface = isSurface(cutter);
    if (lib == 0)
        return QmdTriMesh::meshCutting(*this, cutter, first, second);
    const bool touch = isIntersectWith(cutter);
    if (surface) {
        if (cutterSurface && touch) {
            // Both trims run; either failing makes the cut a failure.
            const bool a = trimCopy(cutter, true, false, first);
            const bool b = trimCopy(cutter, false, false, second);
            return a && b;
        }
        return QmdTriMesh::meshCutting(*this, cutter, first, second);
    }
    if (cutterSurface) {
        if (!touch)
            return QmdTriMesh::meshCutting(*this, cutter, first, second);
        const bool a = trimCopy(cutter, true, true, first);
        const bool b = trimCopy(cutter, false, true, second);
        return a && b;
    }
    if (touch) {
        first = *this - cutter;
        second = *this * cutter;
        return first.isValid() && second.isValid();
    }
    if (isInclusion(cutter)) {
        // The cutter is a cavity of this solid.
        // The shells do not meet: the owner's faces and the cutter's,
        // turned inwards, make the solid with the cavity.
        second = cutter;
        CGeoMeshTrangular3d cavity(cutter);
        cavity.reverse();
        std::vector<CGeoTriangleFace> faces = m_faces;
        faces.insert(faces.end(), cavity.faces().begin(), cavity.faces().end());
        first.set(std::move(faces), true);
        return first.isValid();
    }
    if (cutter.isInclusion(*this)) {
        second = *this;
        return true;
    }
    first = *this;
    return true;
}

bool CGeoMeshTrangular3d::isIntersectWith(const CGeoMeshTrangular3d& other) const
{
    if (!isValid() || !other.isValid() || m_faces.empty() || other.m_faces.empty())
        return false;
    return callAdapterOn(
        *this, [&](tagAlgorithmAdapter& ctx) { return adapterIntersectDetect(ctx, other); },
        nullptr);
}

} // namespace Vask
