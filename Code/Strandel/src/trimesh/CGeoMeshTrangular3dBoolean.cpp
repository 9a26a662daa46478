// The triangle mesh's booleans on the mesh engine or the algorithm adapter,
// and its repairs, self-intersection parts and remeshing on the adapter.
#include "CGeoMeshTrangular3d.h"

#include "MeshEngineBridge.h"
#include "GeoAlgorithmAdapter.h"

namespace Vask {

namespace {

// Combines two triangle meshes by union, difference or intersection, and hands repairs,
// self-intersection splits and remeshing to the adapter. The named booleans and the compound
// operators end in booleanWith, which works in place and picks its backend from the process-wide
// settings. The binary operators reach it through booleanCopy, on a scratch solid. Adapter calls
// keep one order: open a connection, make the mesh the context's owner, call, then set the owner
// back to null. These enum values are the op codes passed along that path.
enum BooleanOp : int { kUnion = 0, kDifference = 1, kIntersection = 2 };

// The boolean on the mesh engine: both solids cut along each other in one
// pass and the chosen parts joined. False, with the mesh unchanged, when an
// operand is not a closed solid or crosses itself, when the cut fails and
// when the result would be empty or open.
bool engineBoolean(CGeoMeshTrangular3d& a, const CGeoMeshTrangular3d& b, int op)
{
    using QmdTriMesh::SolidOperation;
    // A code other than 0 or 1 means intersection here, and the default case of adapterBoolean
    // agrees, so both backends read op alike.
    const SolidOperation what = op == kUnion        ? SolidOperation::Union
                                : op == kDifference ? SolidOperation::Difference
                                                    : SolidOperation::Intersection;
    return QmdTriMesh::solidBoolean(a, b, what);
}

// The left operand is not a parameter: it reaches the adapter as ctx.owner, which has to be set
// before this call. A non-null extra selects the Ex variants, which take the list as well.
bool adapterBoolean(tagAlgorithmAdapter& ctx, const CGeoMeshTrangular3d& b, int op,
                    std::vector<std::vector<int>>* extra)
{
    switch (op) {
    case kUnion:
        return extra ? adapterUnionEx(ctx, b, *extra) : adapterUnion(ctx, b);
    case kDifference:
        return extra ? adapterDifferenceEx(ctx, b, *extra) : adapterDifference(ctx, b);
    default:
        return extra ? adapterIntersectionEx(ctx, b, *extra) : adapterIntersection(ctx, b);
    }
}

} // namespace

// Library 0 serves calls without an extra list, library 2 serves both kinds. A call with extra
// under library 0 is therefore refused as unsupported, just like library 1, and the mesh is not
// touched.
bool CGeoMeshTrangular3d::booleanWith(const CGeoMeshTrangular3d& other, int op,
                                      std::vector<std::vector<int>>* extra)
{
    // No error is recorded for an invalid operand; booleanCopy detects this case by finding its
    // own success status still in place.
    if (!isValid() || !other.isValid())
        return false;
    // The settings are read once for the whole operation.
    const _Tin_Algorithm_Lib lib = CGeoContext::gTal.algorithmLibrary();
    // A failed engine run leaves the old triangles whole, so only the error is set and m_valid
    // stays, unlike the adapter branch below.
    if (lib == 0 && !extra) {
        const bool ok = engineBoolean(*this, other, op);
        if (!ok)
            setLastError(eMeshOperationFailed, CString(L"岫衡Qmd算法库"));
        return ok;
    }
    if (lib != 2) {
        setLastError(eMeshLibraryUnsupported, CString(L"算法库不支持的接口"));
        return false;
    }
    AlgorithmAdapterConnection adapter;
    tagAlgorithmAdapter& ctx = adapter.context();
    // The adapter works on the mesh behind this pointer. It is reset after the call so that the
    // context does not keep hold of a mesh it does not own.
    ctx.owner = this;
    const bool ok = adapterBoolean(ctx, other, op, extra);
    ctx.owner = nullptr;
    if (!ok) {
        // The context can report failure with its status still at success; then no error is set
        // here and the cleared m_valid is the sign left on the mesh.
        if (ctx.status != eMeshSuccess)
            setLastError(static_cast<_Lib_GeoMesh_Error_Status>(ctx.status), CString(ctx.message));
        // The old triangles are not the result.
        m_valid = false;
    }
    return ok;
}

bool CGeoMeshTrangular3d::unionWith(const CGeoMeshTrangular3d& other)
{
    return booleanWith(other, kUnion, nullptr);
}

bool CGeoMeshTrangular3d::differenceWith(const CGeoMeshTrangular3d& other)
{
    return booleanWith(other, kDifference, nullptr);
}

bool CGeoMeshTrangular3d::intersectionWith(const CGeoMeshTrangular3d& other)
{
    return booleanWith(other, kIntersection, nullptr);
}

// Handing over the address of extra is what rules out the engine, so this overload and its two
// siblings need library 2.
bool CGeoMeshTrangular3d::unionWith(const CGeoMeshTrangular3d& other,
                                    std::vector<std::vector<int>>& extra)
{
    return booleanWith(other, kUnion, &extra);
}

bool CGeoMeshTrangular3d::differenceWith(const CGeoMeshTrangular3d& other,
                                         std::vector<std::vector<int>>& extra)
{
    return booleanWith(other, kDifference, &extra);
}

bool CGeoMeshTrangular3d::intersectionWith(const CGeoMeshTrangular3d& other,
                                           std::vector<std::vector<int>>& extra)
{
    return booleanWith(other, kIntersection, &extra);
}

// Computes on a copy, so neither operand changes and this mesh's last error stays as it was. A
// failure is read from the returned mesh, not from the operands.
CGeoMeshTrangular3d CGeoMeshTrangular3d::booleanCopy(const CGeoMeshTrangular3d& other, int op) const
{
    CGeoMeshTinSolid3d scratch(*this);
    // The copy may carry an old error. Starting from success makes the test after the boolean mean
    // that no reason was recorded.
    scratch.setLastError(eMeshSuccess, CString(L"成功"));
    const bool ok = scratch.booleanWith(other, op, nullptr);
    if (!ok) {
        // An operand that is not valid records nothing of its own.
        if (scratch.getLastError() == eMeshSuccess)
            scratch.setLastError(eMeshInvalidResult, CString(L"三角网数据无效"));
        // A failed engine run leaves the left operand in scratch, which would otherwise be
        // returned as if it were the result.
        scratch.clear();
    }
    CGeoMeshTrangular3d out(scratch);
    // The copy starts as a success: a failure keeps its reason.
    if (!ok)
        out.setLastError(scratch.getLastError(), scratch.getLastErrorMsg());
    return out;
}

CGeoMeshTrangular3d CGeoMeshTrangular3d::operator+(const CGeoMeshTrangular3d& other) const
{
    return booleanCopy(other, kUnion);
}

CGeoMeshTrangular3d CGeoMeshTrangular3d::operator-(const CGeoMeshTrangular3d& other) const
{
    return booleanCopy(other, kDifference);
}

CGeoMeshTrangular3d CGeoMeshTrangular3d::operator*(const CGeoMeshTrangular3d& other) const
{
    return booleanCopy(other, kIntersection);
}

// The success flag is dropped in the compound operators. After a failure on library 0 the mesh is
// still valid and carries an error; on library 2 it is no longer valid.
CGeoMeshTrangular3d& CGeoMeshTrangular3d::operator+=(const CGeoMeshTrangular3d& other)
{
    unionWith(other);
    return *this;
}

CGeoMeshTrangular3d& CGeoMeshTrangular3d::operator-=(const CGeoMeshTrangular3d& other)
{
    differenceWith(other);
    return *this;
}

CGeoMeshTrangular3d& CGeoMeshTrangular3d::operator*=(const CGeoMeshTrangular3d& other)
{
    intersectionWith(other);
    return *this;
}

// No validity test comes first, so a mesh that is not valid reaches the adapter too.
bool CGeoMeshTrangular3d::holeFilling()
{
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = this;
    const bool ok = adapterHoleFilling(adapter.context());
    adapter.context().owner = nullptr;
    return ok;
}

void CGeoMeshTrangular3d::repair()
{
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = this;
    adapterRepair(adapter.context());
    adapter.context().owner = nullptr;
}

// One adapter call yields both the crossing part and the rest; the half not asked for lands in a
// local and is dropped.
bool CGeoMeshTrangular3d::getSelfIntersectionPart(CGeoMeshTrangular3d& out) const
{
    CGeoMeshTrangular3d rest;
    AlgorithmAdapterConnection adapter;
    // The owner pointer is not const although this method is, so the adapter call used here must
    // leave the mesh unchanged.
    adapter.context().owner = const_cast<CGeoMeshTrangular3d*>(this);
    const bool ok = adapterSelfIntersection(adapter.context(), out, rest);
    adapter.context().owner = nullptr;
    return ok;
}

// The same split with the two outputs exchanged: out now takes the place of the rest.
bool CGeoMeshTrangular3d::getUnSelfIntersectionPart(CGeoMeshTrangular3d& out) const
{
    CGeoMeshTrangular3d crossing;
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = const_cast<CGeoMeshTrangular3d*>(this);
    const bool ok = adapterSelfIntersection(adapter.context(), crossing, out);
    adapter.context().owner = nullptr;
    return ok;
}

bool CGeoMeshTrangular3d::isotropicRemeshing(double target,
                                             const std::vector<std::vector<int>>& extra,
                                             const std::vector<size_t>& faces,
                                             const std::vector<size_t>& second, double first,
                                             double relaxation, double reserved, bool keepBorders)
{
    if (!isValid())
        return false;
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = this;
    // The adapter takes the lists first and target after them. Target, first, relaxation and
    // reserved are all doubles, so a swapped pair would still compile.
    const bool ok = adapterIsotropicRemeshing(adapter.context(), extra, faces, second, target,
                                              first, relaxation, reserved, keepBorders);
    adapter.context().owner = nullptr;
    // The adapter judged the crossing faces and, for a solid, the volume;
    // the structural half of the self-check is the kernel's own.
    if (ok && m_valid && !structurallySound())
        m_valid = false;
    // This can be true while m_valid is false, so a caller has to ask isValid as well.
    return ok;
}

// Delivers the remeshed triangles as arrays and leaves this mesh alone; both arrays are emptied
// before the first test.
bool CGeoMeshTrangular3d::isotropicRemeshing(
    double target, const std::vector<std::vector<int>>& extra, const std::vector<size_t>& faces,
    const std::vector<size_t>& second, double first, double relaxation, double reserved,
    bool keepBorders, std::vector<double>& coords, std::vector<uint64_t>& idx) const
{
    coords.clear();
    idx.clear();
    if (!isValid())
        return false;
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = const_cast<CGeoMeshTrangular3d*>(this);
    bool valid = false;
    const bool ok =
        adapterIsotropicRemeshingArrays(adapter.context(), extra, faces, second, target, first,
                                        relaxation, reserved, keepBorders, coords, idx, valid);
    adapter.context().owner = nullptr;
    // Success needs the adapter's flag, a valid result and at least one index. Otherwise both
    // arrays are cleared, so no partial result gets out.
    if (ok && valid && !idx.empty())
        return true;
    coords.clear();
    idx.clear();
    return false;
}

} // namespace Vask
