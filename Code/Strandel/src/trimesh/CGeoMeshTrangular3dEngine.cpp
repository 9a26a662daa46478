// The triangle mesh's operations that run on the mesh engine or the
// algorithm adapter: triangulating again from its inputs, swapping the edges
// a line crosses, and the section by a plane.
#include "CGeoMeshTrangular3d.h"

#include "GeoAlgorithmAdapter.h"
#include "GeoMeshEngine.h"
#include "MeshEngineBridge.h"

#include "GeoParallel.h"

#include <algorithm>
#include <omp.h>

namespace Vask {

bool CGeoMeshTrangular3d::refresh(const CGeoPolyline3d& boundary,
                                  const std::vector<CGeoPolyline3d>& holes,
                                  const std::vector<CGeoPolyline3d>& constraints,
                                  const std::vector<CGeoPoint3d>& points, CGeoTal settings)
{
    if (dynamic_cast<const CGeoMeshTinSolid3d*>(this)) {
        setLastError(eMeshInvalidTinObject, CString(L"非法的三角网对象。"));
        return false;
    }
    const _Tin_Algorithm_Lib lib = settings.algorithmLibrary();
    if (lib != 0 && boundary.numControlPoints() == 0) {
        setLastError(eMeshNoBoundary, CString(L"边界线数据为空(无边界线)。"));
        return false;
    }
    // The inputs are kept whatever the outcome; an argument that is the
    // mesh's own input list leaves it as it is.
    if (&boundary != &m_boundary)
        m_boundary = boundary;
    if (&holes != &m_holes)
        m_holes = holes;
    if (&constraints != &m_constraints)
        m_constraints = constraints;
    if (&points != &m_discretePoints)
        m_discretePoints = points;
    setSettings(settings);
    if (lib == 1) {
        setLastError(eMeshMethodUnsupported, CString(L"不支持的三角剖分构网方法"));
        return false;
    }
    if (lib != 0 && lib != 2) {
        setLastError(eMeshMethodUnsupported, CString(L"未知的三角剖分构网方法"));
        return false;
    }
    // A failed triangulation leaves the mesh without faces.
    if (lib == 2) {
        clearRes();
        AlgorithmAdapterConnection adapter;
        adapter.context().owner = this;
        const bool ok = adapterDelaunayNNI(adapter.context());
        adapter.context().owner = nullptr;
        return ok;
    }
    const CGeoPolyline3d b = m_boundary;
    const std::vector<CGeoPolyline3d> h = m_holes, c = m_constraints;
    const std::vector<CGeoPoint3d> p = m_discretePoints;
    clearRes();
    return meshEngine().refresh(*this, b, h, c, p);
}

bool CGeoMeshTrangular3d::swapEdge(const CGeoPolyline3d& line)
{
    if (line.numControlPoints() < 2)
        return false;
    return meshEngine().swapEdges(*this, line);
}

_Geo_Ubiety_Enum CGeoMeshTrangular3d::ubietyAbout(const CGeoPoint3d& point,
                                                  const CGeoVector3d& direction) const
{
    if (m_faces.empty())
        return GEO_UBIETY_UNDETERMINED;
    switch (meshEngine().ubietyOfPoint(topology(), point, direction)) {
    case 1:
        return GEO_UBIETY_OUTSIDE;
    case 2:
        return GEO_UBIETY_INSIDE;
    case 3:
        return GEO_UBIETY_ON_SURFACE_OUTWARD;
    case 4:
        return GEO_UBIETY_ON_SURFACE_INWARD;
    default:
        return GEO_UBIETY_UNDETERMINED;
    }
}

bool CGeoMeshTrangular3d::isInclusion(const CGeoMeshTrangular3d& other) const
{
    if (m_faces.empty() || other.m_faces.empty())
        return false;
    return meshEngine().isInclusion(topology(), other.topology());
}

namespace {

// A box grown by a pad on every side, and whether a face's box meets it.
struct Reach {
    Reach(const CGeoExtents3d& box, double pad)
    {
        const CGeoPoint3d& lo = box.minPoint();
        const CGeoPoint3d& hi = box.maxPoint();
        x0 = lo.x - pad, y0 = lo.y - pad, z0 = lo.z - pad;
        x1 = hi.x + pad, y1 = hi.y + pad, z1 = hi.z + pad;
    }
    bool meets(const CGeoTriangleFace& f) const
    {
        const CGeoPoint3d& a = f.A();
        const CGeoPoint3d& b = f.B();
        const CGeoPoint3d& c = f.C();
        return !(std::max({a.x, b.x, c.x}) < x0 || std::min({a.x, b.x, c.x}) > x1 ||
                 std::max({a.y, b.y, c.y}) < y0 || std::min({a.y, b.y, c.y}) > y1 ||
                 std::max({a.z, b.z, c.z}) < z0 || std::min({a.z, b.z, c.z}) > z1);
    }
    double x0, y0, z0, x1, y1, z1;
};

// The faces that meet each reach, in list order, found in one pass: each
// thread finds them in its part of the list; the parts are joined in
// thread order (= list order under a static schedule).
std::vector<std::vector<uint32_t>> facesMeeting(const std::vector<CGeoTriangleFace>& faces,
                                                const std::vector<Reach>& reaches)
{
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(faces.size());
    // parts[thread][reach]
    std::vector<std::vector<std::vector<uint32_t>>> parts;
#pragma omp parallel if (parallel::worth(n, parallel::kSearchItems))
    {
#pragma omp single
        parts.assign(static_cast<size_t>(omp_get_num_threads()),
                     std::vector<std::vector<uint32_t>>(reaches.size()));
        std::vector<std::vector<uint32_t>>& found =
            parts[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const CGeoTriangleFace& f = faces[static_cast<size_t>(i)];
            for (size_t r = 0; r < reaches.size(); ++r)
                if (reaches[r].meets(f))
                    found[r].push_back(static_cast<uint32_t>(i));
        }
    }
    std::vector<std::vector<uint32_t>> kept(reaches.size());
    for (size_t r = 0; r < reaches.size(); ++r)
        for (const std::vector<std::vector<uint32_t>>& found : parts)
            kept[r].insert(kept[r].end(), found[r].begin(), found[r].end());
    return kept;
}

// The kept faces as a soup: nine coordinates and three indices per face, in
// the order kept, copied out in parallel.
void soupOf(const std::vector<CGeoTriangleFace>& faces, const std::vector<uint32_t>& kept,
            std::vector<double>& coords, std::vector<uint64_t>& idx)
{
    coords.clear();
    idx.clear();
    const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(kept.size());
    coords.resize(9 * kept.size());
    idx.resize(3 * kept.size());
#pragma omp parallel for schedule(static) if (parallel::worth(m))
    for (std::ptrdiff_t j = 0; j < m; ++j) {
        const CGeoTriangleFace& f = faces[kept[static_cast<size_t>(j)]];
        for (unsigned k = 0; k < 3; ++k) {
            const size_t at = 3 * static_cast<size_t>(j) + k;
            idx[at] = at;
            coords[3 * at] = f[k].x;
            coords[3 * at + 1] = f[k].y;
            coords[3 * at + 2] = f[k].z;
        }
    }
}

// The faces whose boxes meet `box` grown by `pad`, as a soup.
void soupWithin(const std::vector<CGeoTriangleFace>& faces, const CGeoExtents3d& box, double pad,
                std::vector<double>& coords, std::vector<uint64_t>& idx)
{
    soupOf(faces, facesMeeting(faces, {Reach(box, pad)}).front(), coords, idx);
}

} // namespace

bool CGeoMeshTrangular3d::intersectWith(const CGeoMeshTrangular3d& other,
                                        std::vector<CGeoPolyline3d>& lines) const
{
    lines.clear();
    if (!isValid() || !other.isValid() || m_faces.empty() || other.m_faces.empty())
        return false;
    // The backend of the process-wide settings; a library without one
    // answers false and records nothing.
    const _Tin_Algorithm_Lib lib = CGeoContext::gTal.algorithmLibrary();
    if (lib == 0)
        return QmdTriMesh::meshIntersectLines(*this, other, lines);
    if (lib != 2)
        return false;
    // Only faces whose boxes reach the other mesh's box can meet it: a large
    // mesh against a small one (a body against one plane of a grid) hands
    // the adapter a strip of its faces, not all of them.
    const double pad = CGeoContext::gTol.equalPoint();
    std::vector<double> a, b;
    std::vector<uint64_t> ia, ib;
    soupWithin(m_faces, other.m_extents, pad, a, ia);
    soupWithin(other.m_faces, m_extents, pad, b, ib);
    if (ia.empty() || ib.empty())
        return false;
    AlgorithmAdapterConnection adapter;
    return adapterIntersectPolylines(adapter.context(), a, ia, b, ib, lines);
}

void CGeoMeshTrangular3d::intersectEach(const std::vector<const CGeoMeshTrangular3d*>& others,
                                        std::vector<std::vector<CGeoPolyline3d>>& lines,
                                        std::vector<bool>& found) const
{
    lines.assign(others.size(), {});
    found.assign(others.size(), false);
    const bool takesStrips = CGeoContext::gTal.algorithmLibrary() == 2 && isValid() &&
                             !m_faces.empty() && others.size() > 1;
    // The meshes this one can meet, and the strip of its faces near each,
    // all from one pass over its faces.
    const double pad = CGeoContext::gTol.equalPoint();
    std::vector<size_t> met;
    std::vector<Reach> reaches;
    for (size_t i = 0; takesStrips && i < others.size(); ++i)
        if (others[i] && others[i]->isValid() && !others[i]->m_faces.empty()) {
            met.push_back(i);
            reaches.emplace_back(others[i]->m_extents, pad);
        }
    if (!takesStrips) {
        for (size_t i = 0; i < others.size(); ++i)
            if (others[i])
                found[i] = intersectWith(*others[i], lines[i]);
        return;
    }
    const std::vector<std::vector<uint32_t>> strips = facesMeeting(m_faces, reaches);
    for (size_t k = 0; k < met.size(); ++k) {
        const CGeoMeshTrangular3d& other = *others[met[k]];
        std::vector<double> a, b;
        std::vector<uint64_t> ia, ib;
        soupOf(m_faces, strips[k], a, ia);
        soupWithin(other.m_faces, m_extents, pad, b, ib);
        if (ia.empty() || ib.empty())
            continue;
        AlgorithmAdapterConnection adapter;
        found[met[k]] = adapterIntersectPolylines(adapter.context(), a, ia, b, ib, lines[met[k]]);
    }
}

bool CGeoMeshTrangular3d::intersectWith(const CGeoMeshTrangular3d& other,
                                        std::vector<CGeoTriangleFace>& faces) const
{
    faces.clear();
    if (!isValid() || !other.isValid() || m_faces.empty() || other.m_faces.empty())
        return false;
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = const_cast<CGeoMeshTrangular3d*>(this);
    const bool ok = adapterIntersectFaces(adapter.context(), other, faces);
    adapter.context().owner = nullptr;
    if (!ok)
        faces.clear();
    return ok;
}

bool CGeoMeshTrangular3d::intersectWith(const CGeoPlane& plane,
                                        std::vector<CGeoPolyline3d>& out) const
{
    out.clear();
    if (!isValid())
        return false;
    CGeoTriangle3d cover;
    planeCoverTriangle(cover, plane);
    CGeoMeshTinSurface3d sheet(std::vector<CGeoTriangle3d>{cover}, true);
    AlgorithmAdapterConnection adapter;
    adapter.context().owner = const_cast<CGeoMeshTrangular3d*>(this);
    const bool ok = adapterIntersectPolylines(adapter.context(), sheet, out);
    adapter.context().owner = nullptr;
    return ok;
}

} // namespace Vask
