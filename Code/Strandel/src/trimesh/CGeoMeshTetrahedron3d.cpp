/*
 * Keeps a tetrahedral mesh as a plain list and fills it from another mesh, a ready list, a closed
 * surface, an indexed topology or flat arrays. A topology of three-index lists is turned into a
 * solid and goes on to the solid overload, which picks the mesher by the context's algorithm
 * library. The kernel mesher's arrays then pass through the array overload, which rebuilds the
 * corners and records the status. Overloads differ in what a failure leaves behind: some empty the
 * list first, others leave it untouched.
 */
#include "CGeoMeshTetrahedron3d.h"

#include "CGeoMeshTrangular3d.h"
#include "MeshAdapterCall.h"
#include "GeoCompare.h"
#include "SolidTetrahedra.h"
#include "GeoParallel.h"

#include <algorithm>
#include <cmath>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoMeshTetrahedron3d, CObject)

namespace {

const wchar_t* const kSuccessText = L"成功";
const wchar_t* const kUnsupportedText = L"算法库不支持的接口";
const wchar_t* const kFillFailedText = L"Tools_CGAL_ToTetrahedron接口执行失败";

} // namespace

// Only the tetrahedra are copied: the base is default-constructed, so the other mesh's status,
// message and matrix do not come along.
CGeoMeshTetrahedron3d::CGeoMeshTetrahedron3d(const CGeoMeshTetrahedron3d& other) : CGeoMesh3d()
{
    m_tetrahedra = other.m_tetrahedra;
}

CGeoMeshTetrahedron3d& CGeoMeshTetrahedron3d::operator=(const CGeoMeshTetrahedron3d& other)
{
    if (this != &other)
        m_tetrahedra = other.m_tetrahedra;
    return *this;
}

double CGeoMeshTetrahedron3d::volume() const
{
    double sum = 0.0;
    for (const CGeoTetrahedron& t : m_tetrahedra) {
        const CGeoTriangle3d base(t[0], t[1], t[2]);
        // A third of base area times height; fabs makes the corner order irrelevant. Base area 6
        // and distance 2 add 4.
        sum += base.area() * std::fabs(base.distanceTo(t[3])) * 0.3333333333333333;
    }
    return sum;
}

bool CGeoMeshTetrahedron3d::set(const CGeoMeshTetrahedron3d& other)
{
    // Must come before the clear below, which would otherwise empty the source as well.
    if (this == &other)
        return !m_tetrahedra.empty();
    m_tetrahedra.clear();
    if (other.m_tetrahedra.empty())
        return false;
    m_tetrahedra = other.m_tetrahedra;
    return true;
}

bool CGeoMeshTetrahedron3d::set(const std::vector<CGeoTetrahedron>& tets)
{
    m_tetrahedra = tets;
    return true;
}

bool CGeoMeshTetrahedron3d::set(const CGeoMeshTinSolid3d& solid)
{
    if (!solid.isValid())
        return false;
    const _Tin_Algorithm_Lib lib = CGeoContext::gTal.algorithmLibrary();
    if (lib == 2) {
        // The adapter fills this mesh and sets its status; the tetrahedra
        // stay as they were when it fails.
        return callAdapterOn(
            solid, [this](tagAlgorithmAdapter& ctx) { return adapterToTetrahedron(ctx, *this); },
            this);
    }
    // Libraries other than 2 and 0 are refused with a status, and the tetrahedra stay as they
    // were.
    if (lib != 0) {
        setLastError(eMeshLibraryUnsupported, kUnsupportedText);
        return false;
    }
    // The kernel's own mesher: tetrahedra on the solid's own corners, no
    // point added on its faces.
    std::vector<double> coords;
    std::vector<uint64_t> idx;
    // A surface that crosses itself bounds no body: refused before meshing.
    if (solid.isSelfIntersection() || !tetrahedralizeSolid(solid.topology(), coords, idx)) {
        // The tetrahedra stay as they were.
        setLastError(eMeshInvalidResult, kFillFailedText);
        return false;
    }
    set(coords, idx, true, CString());
    // The array overload has just recorded success with an empty message; this call supplies the
    // text.
    setLastError(eMeshSuccess, kSuccessText);
    return true;
}

bool CGeoMeshTetrahedron3d::set(const CGeoTriangleTopology& topo)
{
    // Cleared before any check, so every refusal below leaves the mesh empty.
    m_tetrahedra.clear();
    const std::vector<std::vector<int>>& lists = topo.indexs();
    const std::vector<CGeoPoint3d>& pts = topo.points();
    if (lists.empty())
        return false;
    // The first list alone decides between surface and tetrahedra.
    if (lists.front().size() == 3) {
        // A closed surface: filled as a solid once it passes the self-check.
        CGeoMeshTinSolid3d solid(topo, true);
        return solid.isValid() && set(solid);
    }
    // All indexes are checked before the loop that uses them unchecked; entries past the fourth
    // are ignored.
    for (const std::vector<int>& l : lists) {
        if (l.size() < 4)
            return false;
        for (unsigned k = 0; k < 4; ++k)
            if (l[k] < 0 || static_cast<size_t>(l[k]) >= pts.size())
                return false;
    }
    const long n = static_cast<long>(lists.size());
    // Sized up front so that each parallel iteration writes only its own slot.
    m_tetrahedra.resize(lists.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long i = 0; i < n; ++i) {
        const std::vector<int>& l = lists[static_cast<size_t>(i)];
        m_tetrahedra[static_cast<size_t>(i)] =
            CGeoTetrahedron(pts[static_cast<size_t>(l[0])], pts[static_cast<size_t>(l[1])],
                            pts[static_cast<size_t>(l[2])], pts[static_cast<size_t>(l[3])]);
    }
    return true;
}

void CGeoMeshTetrahedron3d::set(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                                bool valid, const CString& message)
{
    m_valid = valid;
    setLastError(valid ? eMeshSuccess : eMeshInvalidResult, message);
    clearRes();
    if (coords.empty())
        return;
    const size_t points = coords.size() / 3;
    // Twelve corner indexes make one tetrahedron, and a remainder is ignored: 30 indexes give 2.
    const long n = static_cast<long>(idx.size() / 12);
    m_tetrahedra.resize(static_cast<size_t>(n));
#pragma omp parallel for schedule(static) if (parallel::worth(n))
    for (long i = 0; i < n; ++i) {
        std::vector<CGeoPoint3d> corners;
        corners.reserve(12);
        bool inside = true;
        for (size_t k = 0; k < 12 && inside; ++k) {
            const uint64_t j = idx[12 * static_cast<size_t>(i) + k];
            inside = j < points;
            if (inside)
                corners.emplace_back(coords[3 * j], coords[3 * j + 1], coords[3 * j + 2]);
        }
        if (!inside)
            continue;
        // The twelve corners repeat the same few points; merging those within tolerance must leave
        // exactly four, or the slot is not written.
        pointSimilarity(corners, CGeoContext::gTol);
        if (corners.size() == 4)
            m_tetrahedra[static_cast<size_t>(i)] =
                CGeoTetrahedron(corners[0], corners[1], corners[2], corners[3]);
    }
    m_matrix = CGeoMatrix3d();
}

} // namespace Vask
