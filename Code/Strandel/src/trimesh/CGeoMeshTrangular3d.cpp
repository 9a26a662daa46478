#include "CGeoMeshTrangular3d.h"

#include "MeshAdapterCall.h"
#include "MeshFaceIndex.h"
#include "MeshFileIo.h"
#include "TopologyMerge.h"

#include "GeoBackedVector.h"
#include "GeoCompare.h"
#include "GeoMeshEngine.h"
#include "GeoParallel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoMeshTrangular3d, CObject)
VASK_IMPLEMENT_DYNCREATE(CGeoMeshTinSurface3d, CGeoMeshTrangular3d)
VASK_IMPLEMENT_DYNCREATE(CGeoMeshTinSolid3d, CGeoMeshTrangular3d)

CGeoMeshTrangular3d::CGeoMeshTrangular3d(const CGeoMeshTrangular3d& other) : CGeoMesh3d()
{
    if (!other.m_faces.empty()) {
        m_faces = other.m_faces;
        updateOctree();
    }
    m_valid = other.m_valid;
    m_status = other.m_status;
    m_message = other.m_message;
    m_matrix = other.m_matrix;
}

CGeoMeshTrangular3d& CGeoMeshTrangular3d::operator=(const CGeoMeshTrangular3d& other)
{
    if (this == &other)
        return *this;
    assignMesh(other);
    if (IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTinSolid3d)) &&
        other.IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTinSurface3d)))
        selfChecking();
    return *this;
}

bool CGeoMeshTrangular3d::fillChecked(std::vector<CGeoTriangleFace>&& faces, bool check)
{
    if (faces.empty())
        return false;
    clearRes();
    takeFaces(std::move(faces));
    if (check)
        selfChecking();
    return true;
}

namespace {

bool listOk(const std::vector<int>& list, size_t points)
{
    if (list.size() < 3)
        return false;
    for (unsigned k = 0; k < 3; ++k)
        if (list[k] < 0 || static_cast<size_t>(list[k]) >= points)
            return false;
    return true;
}

// A face whose index list names one point twice has no area: it is left
// out when a mesh is built from indexes.
bool repeatsCorner(int a, int b, int c) { return a == b || b == c || a == c; }

} // namespace

bool CGeoMeshTrangular3d::fillFromIndexes(std::vector<CGeoTriangleFace>&& faces, size_t listed,
                                          bool check)
{
    if (!fillChecked(std::move(faces), check))
        return false;
    const size_t dropped = listed - m_faces.size();
    if (dropped > 0)
        setLastError(m_status, meshfile::droppedFacesText(dropped));
    return true;
}

bool CGeoMeshTrangular3d::set(const CGeoTriangleTopology& topo, bool check)
{
    return set(topo.points(), topo.indexs(), check);
}

bool CGeoMeshTrangular3d::set(const std::vector<CGeoTriangle3d>& tris, bool check)
{
    std::vector<CGeoTriangleFace> faces;
    faces.reserve(tris.size());
    for (const CGeoTriangle3d& t : tris)
        faces.emplace_back(t);
    return fillChecked(std::move(faces), check);
}

bool CGeoMeshTrangular3d::set(const std::vector<CGeoTriangleFace>& faces, bool check)
{
    return fillChecked(std::vector<CGeoTriangleFace>(faces), check);
}

bool CGeoMeshTrangular3d::set(std::vector<CGeoTriangleFace>&& faces, bool check)
{
    return fillChecked(std::move(faces), check);
}

bool CGeoMeshTrangular3d::set(const std::vector<CGeoPoint3d>& pts,
                              const std::vector<std::vector<int>>& lists, bool check)
{
    for (const std::vector<int>& l : lists)
        if (!listOk(l, pts.size()))
            return false;
    std::vector<CGeoTriangleFace> faces;
    faces.reserve(lists.size());
    for (const std::vector<int>& l : lists)
        if (!repeatsCorner(l[0], l[1], l[2]))
            faces.emplace_back(CGeoTriangle3d(pts[static_cast<size_t>(l[0])],
                                              pts[static_cast<size_t>(l[1])],
                                              pts[static_cast<size_t>(l[2])]));
    return fillFromIndexes(std::move(faces), lists.size(), check);
}

bool CGeoMeshTrangular3d::set(const std::vector<CGeoPoint3d>& pts, const std::vector<int>& idx,
                              bool check)
{
    const size_t n = idx.size() / 3;
    for (size_t i = 0; i < 3 * n; ++i)
        if (idx[i] < 0 || static_cast<size_t>(idx[i]) >= pts.size())
            return false;
    std::vector<CGeoTriangleFace> faces;
    faces.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!repeatsCorner(idx[3 * i], idx[3 * i + 1], idx[3 * i + 2]))
            faces.emplace_back(CGeoTriangle3d(pts[static_cast<size_t>(idx[3 * i])],
                                              pts[static_cast<size_t>(idx[3 * i + 1])],
                                              pts[static_cast<size_t>(idx[3 * i + 2])]));
    return fillFromIndexes(std::move(faces), n, check);
}

struct CGeoMeshTrangular3d::WeldedCorners {
    std::vector<CGeoPoint3d> points; // distinct corners, in order of first use
    std::vector<std::array<int32_t, 3>> tris;
    std::vector<double> coords; // the points' coordinates, three a point
    std::vector<uint64_t> idx;  // the triangles' numbers, three a face

    // coords and idx from the points and triangles.
    void fillArrays()
    {
        coords.resize(3 * points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            coords[3 * i] = points[i].x;
            coords[3 * i + 1] = points[i].y;
            coords[3 * i + 2] = points[i].z;
        }
        idx.resize(3 * tris.size());
        for (size_t f = 0; f < tris.size(); ++f)
            for (unsigned k = 0; k < 3; ++k)
                idx[3 * f + k] = static_cast<uint64_t>(tris[f][k]);
    }
};

namespace {

// Whether every triple names points below `n`.
bool triplesWithin(const std::vector<std::array<int32_t, 3>>& triples, size_t n)
{
    for (const std::array<int32_t, 3>& t : triples)
        for (int32_t k : t)
            if (k < 0 || static_cast<size_t>(k) >= n)
                return false;
    return true;
}

// The faces of the triples naming three points. When every triple does, the
// faces are made in a parallel loop, each iteration writing only its own.
std::vector<CGeoTriangleFace> facesOfTriples(const std::vector<CGeoPoint3d>& pts,
                                             const std::vector<std::array<int32_t, 3>>& triples,
                                             bool whole)
{
    std::vector<CGeoTriangleFace> faces;
    if (whole) {
        backed::resize(faces, triples.size());
        const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(triples.size());
        CGeoTriangleFace* out = faces.data();
        const std::array<int32_t, 3>* in = triples.data();
#pragma omp parallel for schedule(static) if (parallel::worth(n))
        for (std::ptrdiff_t i = 0; i < n; ++i)
            out[i] = CGeoTriangle3d(pts[static_cast<size_t>(in[i][0])],
                                    pts[static_cast<size_t>(in[i][1])],
                                    pts[static_cast<size_t>(in[i][2])]);
        return faces;
    }
    faces.reserve(triples.size());
    for (const std::array<int32_t, 3>& t : triples)
        if (!repeatsCorner(t[0], t[1], t[2]))
            faces.emplace_back(CGeoTriangle3d(pts[static_cast<size_t>(t[0])],
                                              pts[static_cast<size_t>(t[1])],
                                              pts[static_cast<size_t>(t[2])]));
    return faces;
}

} // namespace

bool CGeoMeshTrangular3d::weldTriples(const std::vector<CGeoPoint3d>& pts,
                                      const std::vector<std::array<int32_t, 3>>& triples,
                                      WeldedCorners& weld)
{
    // The points renumbered in order of first use by the faces' corners,
    // which is the weld the self-check would make of the faces built from
    // them when the points lie apart.
    const size_t n = pts.size();
    if (n > static_cast<size_t>(INT32_MAX))
        return false;
    std::vector<int32_t> to(n, -1);
    weld.tris.reserve(triples.size());
    for (const std::array<int32_t, 3>& t : triples) {
        if (repeatsCorner(t[0], t[1], t[2]))
            return false;
        std::array<int32_t, 3>& w = weld.tris.emplace_back();
        for (unsigned k = 0; k < 3; ++k) {
            int32_t& at = to[static_cast<size_t>(t[k])];
            if (at < 0) {
                at = static_cast<int32_t>(weld.points.size());
                weld.points.push_back(pts[static_cast<size_t>(t[k])]);
            }
            w[k] = at;
        }
    }
    return true;
}

void CGeoMeshTrangular3d::keepWeldNumbering(WeldedCorners&& weld)
{
    auto numbering = std::make_shared<FaceNumbering>();
    numbering->points = std::move(weld.points);
    numbering->faces.resize(weld.tris.size());
    for (size_t f = 0; f < weld.tris.size(); ++f)
        for (unsigned k = 0; k < 3; ++k)
            numbering->faces[f][k] = static_cast<uint32_t>(weld.tris[f][k]);
    weld = WeldedCorners();
    keepFaceNumbering(std::move(numbering));
}

bool CGeoMeshTrangular3d::set(std::vector<CGeoPoint3d>&& pts,
                              std::vector<std::array<int32_t, 3>>&& triples, bool check)
{
    if (!triplesWithin(triples, pts.size()) || triples.empty())
        return false;
    WeldedCorners weld;
    const bool whole = weldTriples(pts, triples, weld);
    if (whole && check && weldApart(weld))
        return setWhileChecking(std::move(pts), std::move(triples), std::move(weld));
    std::vector<CGeoTriangleFace> faces = facesOfTriples(pts, triples, whole);
    const size_t listed = triples.size();
    std::vector<CGeoPoint3d>().swap(pts);
    std::vector<std::array<int32_t, 3>>().swap(triples);
    if (!whole || !check) {
        weld = WeldedCorners();
        return fillFromIndexes(std::move(faces), listed, check);
    }
    clearRes();
    takeFaces(std::move(faces));
    weld.fillArrays();
    selfChecking(&weld);
    // The faces were made from the weld's points: it is kept as their
    // numbering, for the merges and the adapter's calls that follow.
    keepWeldNumbering(std::move(weld));
    return true;
}

bool CGeoMeshTrangular3d::setWhileChecking(std::vector<CGeoPoint3d>&& pts,
                                           std::vector<std::array<int32_t, 3>>&& triples,
                                           WeldedCorners&& weld)
{
    // The check reads the weld alone (the mesh has no faces while it
    // runs): the faces are made meanwhile on a thread of their own, and
    // taken once both are done.
    clearRes();
    weld.fillArrays();
    std::vector<CGeoTriangleFace> faces;
    std::exception_ptr failed;
    std::thread maker;
    try {
        maker = std::thread([&] {
            try {
                faces = facesOfTriples(pts, triples, false);
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the faces are made first.
        faces = facesOfTriples(pts, triples, true);
    }
    try {
        checkWith(&weld);
    } catch (...) {
        if (maker.joinable())
            maker.join();
        clear();
        throw;
    }
    if (maker.joinable())
        maker.join();
    if (failed) {
        clear();
        std::rethrow_exception(failed);
    }
    std::vector<CGeoPoint3d>().swap(pts);
    std::vector<std::array<int32_t, 3>>().swap(triples);
    takeFaces(std::move(faces));
    // The faces were made from the weld's points: it is kept as their
    // numbering, for the merges and the adapter's calls that follow.
    keepWeldNumbering(std::move(weld));
    return true;
}

bool CGeoMeshTrangular3d::checkTriples(const std::vector<CGeoPoint3d>& pts,
                                       const std::vector<std::array<int32_t, 3>>& triples)
{
    clear();
    if (!triplesWithin(triples, pts.size()) || triples.empty())
        return false;
    WeldedCorners weld;
    if (!weldTriples(pts, triples, weld)) {
        // A triple naming one point twice: the faces made and checked as
        // set makes and checks them.
        const bool valid = set(std::vector<CGeoPoint3d>(pts),
                               std::vector<std::array<int32_t, 3>>(triples), true) &&
                           isValid();
        clear();
        return valid;
    }
    if (!weldApart(weld)) {
        // Points too close for the weld to stand for the checks' own: the
        // faces made, and checked as selfChecking checks them then.
        weld = WeldedCorners();
        takeFaces(facesOfTriples(pts, triples, true));
        const bool valid = checkWith(nullptr);
        clearRes();
        m_valid = false;
        return valid;
    }
    weld.fillArrays();
    const bool valid = checkWith(&weld);
    m_valid = false;
    return valid;
}

bool CGeoMeshTrangular3d::setChecked(std::vector<CGeoPoint3d>&& pts,
                                     std::vector<std::array<int32_t, 3>>&& triples)
{
    if (!triplesWithin(triples, pts.size()) || triples.empty())
        return false;
    WeldedCorners weld;
    if (!weldTriples(pts, triples, weld))
        return false;
    std::vector<CGeoTriangleFace> faces = facesOfTriples(pts, triples, true);
    std::vector<CGeoPoint3d>().swap(pts);
    std::vector<std::array<int32_t, 3>>().swap(triples);
    clearRes();
    takeFaces(std::move(faces));
    keepWeldNumbering(std::move(weld));
    m_valid = true;
    setLastError(eMeshSuccess, CString(L"成功"));
    return true;
}

bool CGeoMeshTrangular3d::set(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                              bool valid, const CString& message)
{
    return set(coords, idx, valid, message, std::vector<CGeoTriangleFace>());
}

bool CGeoMeshTrangular3d::set(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                              bool valid, const CString& message,
                              std::vector<CGeoTriangleFace>&& room)
{
    if (!fromArrays(coords, idx, std::move(room)))
        return false;
    m_valid = valid;
    m_status = valid ? eMeshSuccess : eMeshInvalidResult;
    m_message = message;
    return true;
}

bool CGeoMeshTrangular3d::set(const CGeoExtents3d& box)
{
    clearPara();
    clearRes();
    m_valid = false;
    const CGeoPoint3d& lo = box.minPoint();
    const CGeoPoint3d& hi = box.maxPoint();
    const std::vector<CGeoPoint3d> p = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z},
                                        {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                                        {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const std::vector<std::vector<int>> lists = {{0, 1, 2}, {0, 2, 3}, {5, 4, 7}, {5, 7, 6},
                                                 {4, 0, 3}, {4, 3, 7}, {1, 5, 6}, {1, 6, 2},
                                                 {3, 2, 6}, {3, 6, 7}, {4, 5, 1}, {4, 1, 0}};
    set(p, lists, true);
    return m_valid;
}

double CGeoMeshTrangular3d::area() const
{
    if (!m_valid)
        return 0.0;
    double sum = 0.0;
    for (const CGeoTriangleFace& f : m_faces)
        sum += f.area();
    return sum;
}

bool CGeoMeshTrangular3d::isSolid() const
{
    return IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTinSolid3d));
}

namespace {

uint64_t edgeKey(int a, int b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Directed edges of the topology; false when one occurs twice.
bool directedEdgesOnce(const CGeoTriangleTopology& topo, std::vector<uint64_t>& edges)
{
    edges.clear();
    edges.reserve(topo.indexSize() * 3);
    for (const std::vector<int>& l : topo.indexs()) {
        const size_t m = l.size();
        for (size_t k = 0; k < m; ++k)
            edges.push_back(edgeKey(l[k], l[(k + 1) % m]));
    }
    std::sort(edges.begin(), edges.end());
    return std::adjacent_find(edges.begin(), edges.end()) == edges.end();
}

} // namespace

bool CGeoMeshTrangular3d::isValidNormal() const
{
    std::vector<uint64_t> edges;
    return directedEdgesOnce(topology(), edges);
}

bool CGeoMeshTrangular3d::selfChecking() { return selfChecking(nullptr); }

bool CGeoMeshTrangular3d::selfChecking(const WeldedCorners* weld)
{
    // The mesh counts as valid only when both the structural test below and
    // the algorithm adapter's check pass: a mesh checked without the adapter
    // stays invalid.
    //
    // Both only read the faces, so the structural test runs on a thread of
    // its own while the adapter checks. A mesh the structural test refuses
    // keeps the status and message it had, as if the adapter had not been
    // asked.
    //
    // A weld given stands for the checks' own weld of the corners only when
    // its points lie apart: then the faces' corners fall together exactly
    // where the weld puts them together, and both checks see the same
    // corners, numbered alike.
    // A test that cannot be made (no room for its scratch) leaves the checks
    // to weld as they do without one.
    if (weld && !weldApart(*weld))
        weld = nullptr;
    return checkWith(weld);
}

bool CGeoMeshTrangular3d::weldApart(const WeldedCorners& weld)
{
    try {
        return pointsApartForMerge(weld.points, CGeoContext::gTol.equalPoint());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGeoMeshTrangular3d::checkWith(const WeldedCorners* weld)
{
    m_valid = false;
    const _Lib_GeoMesh_Error_Status status = getLastError();
    const CString message = getLastErrorMsg();
    bool sound = false;
    std::thread structural;
    try {
        structural = std::thread([this, &sound, weld] {
            try {
                sound = weld ? structurallySound(*weld) : structurallySound();
            } catch (...) {
                sound = false;
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the structural test runs first, and the
        // adapter is asked only when it passes.
        sound = weld ? structurallySound(*weld) : structurallySound();
        if (!sound)
            return false;
    }
    bool ok = false;
    try {
        ok = callAdapterOn(*this, [weld](tagAlgorithmAdapter& ctx) {
            return weld ? adapterSelfChecking(ctx, weld->coords, weld->idx)
                        : adapterSelfChecking(ctx);
        });
    } catch (...) {
        if (structural.joinable())
            structural.join();
        throw;
    }
    if (structural.joinable())
        structural.join();
    if (!sound) {
        setLastError(status, message);
        return false;
    }
    m_valid = ok;
    return ok;
}

namespace {

// Whether no directed edge of the triples occurs twice and, for `closed`,
// every edge is met by its twin (b, a). The edges are filed by their first
// point; a point's few edges are compared with each other where they lie,
// and only the lists of points with many edges are sorted, so that the test
// is linear.
bool edgesSound(const std::vector<std::array<int32_t, 3>>& tris, size_t points, bool closed)
{
    std::vector<uint32_t> start(points + 1, 0);
    for (const std::array<int32_t, 3>& t : tris)
        for (int32_t v : t)
            ++start[static_cast<size_t>(v) + 1];
    for (size_t v = 0; v < points; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<int32_t> to(3 * tris.size());
    for (const std::array<int32_t, 3>& t : tris)
        for (unsigned k = 0; k < 3; ++k)
            to[fill[static_cast<size_t>(t[k])]++] = t[(k + 1) % 3];
    std::vector<uint32_t>().swap(fill);
    // Lists longer than this are sorted and searched by halves.
    constexpr uint32_t kShort = 16;
    for (size_t v = 0; v < points; ++v) {
        const auto first = to.begin() + start[v], last = to.begin() + start[v + 1];
        if (start[v + 1] - start[v] > kShort) {
            std::sort(first, last);
            if (std::adjacent_find(first, last) != last)
                return false;
            continue;
        }
        for (auto a = first; a != last; ++a)
            if (std::find(a + 1, last, *a) != last)
                return false;
    }
    if (!closed)
        return true;
    for (size_t v = 0; v < points; ++v)
        for (uint32_t e = start[v]; e < start[v + 1]; ++e) {
            const size_t w = static_cast<size_t>(to[e]);
            const auto first = to.begin() + start[w], last = to.begin() + start[w + 1];
            const int32_t back = static_cast<int32_t>(v);
            const bool met = start[w + 1] - start[w] > kShort
                                 ? std::binary_search(first, last, back)
                                 : std::find(first, last, back) != last;
            if (!met)
                return false;
        }
    return true;
}

// Faces there, every coordinate finite, every face with an area.
bool facesFiniteWithArea(const std::vector<CGeoTriangleFace>& faces)
{
    bool ok = !faces.empty();
    for (size_t i = 0; ok && i < faces.size(); ++i) {
        const CGeoTriangleFace& f = faces[i];
        for (unsigned k = 0; k < 3 && ok; ++k)
            ok = std::isfinite(f[k].x) && std::isfinite(f[k].y) && std::isfinite(f[k].z);
        ok = ok && f.area() > 0.0;
    }
    return ok;
}

// The same for the triangles the triples make of the points, each as its
// face would be made. (One thread: the check runs it beside the adapter's.)
bool trianglesFiniteWithArea(const std::vector<CGeoPoint3d>& points,
                             const std::vector<std::array<int32_t, 3>>& tris)
{
    bool ok = !tris.empty();
    for (size_t i = 0; ok && i < tris.size(); ++i) {
        const std::array<int32_t, 3>& t = tris[i];
        const CGeoTriangle3d f(points[static_cast<size_t>(t[0])], points[static_cast<size_t>(t[1])],
                               points[static_cast<size_t>(t[2])]);
        for (unsigned k = 0; k < 3 && ok; ++k)
            ok = std::isfinite(f[k].x) && std::isfinite(f[k].y) && std::isfinite(f[k].z);
        ok = ok && f.area() > 0.0;
    }
    return ok;
}

} // namespace

bool CGeoMeshTrangular3d::structurallySound(const WeldedCorners& weld) const
{
    // The weld's points lie apart (selfChecking's condition for using it):
    // exactFaceTriples would number the corners as the weld does, but for
    // the names of the points, which edgesSound does not read.
    // Without faces (checkTriples) the weld's triangles stand for them.
    if (m_faces.empty() ? !trianglesFiniteWithArea(weld.points, weld.tris)
                        : !facesFiniteWithArea(m_faces) || weld.tris.size() != m_faces.size())
        return false;
    for (const std::array<int32_t, 3>& t : weld.tris)
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            return false;
    return edgesSound(weld.tris, weld.points.size(), isSolid());
}

bool CGeoMeshTrangular3d::structurallySound() const
{
    if (!facesFiniteWithArea(m_faces))
        return false;
    std::vector<std::array<int32_t, 3>> tris;
    size_t count = 0;
    if (exactFaceTriples(m_faces, CGeoContext::gTol.equalPoint(), tris, count)) {
        // No two corners lie within the weld's reach: the weld joins equal
        // corners only, and a face it would collapse or drop as a repeat
        // shows here as a repeated corner or as directed edges met twice.
        for (const std::array<int32_t, 3>& t : tris)
            if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
                return false;
        return edgesSound(tris, count, isSolid());
    }
    std::vector<CGeoPoint3d> points;
    if (!mergedFaces(points, tris) || points.size() >= UINT32_MAX)
        return false;
    // Merging may collapse faces: every face must survive it.
    return tris.size() == m_faces.size() && edgesSound(tris, points.size(), isSolid());
}

bool CGeoMeshTrangular3d::get(std::vector<CGeoPoint3d>& pts) const
{
    pts.clear();
    pts.reserve(3 * m_faces.size());
    for (const CGeoTriangleFace& f : m_faces) {
        for (unsigned k = 0; k < 3; ++k) {
            CGeoPoint3d q;
            q.setToProduct(m_matrix, f[k]);
            pts.push_back(q);
        }
    }
    pointSimilarity(pts, CGeoContext::gTol);
    return true;
}

bool CGeoMeshTrangular3d::get(std::vector<CGeoTriangle3d>& tris) const
{
    tris.clear();
    tris.reserve(m_faces.size());
    for (const CGeoTriangleFace& f : m_faces)
        tris.emplace_back(f.A(), f.B(), f.C());
    return true;
}

bool CGeoMeshTrangular3d::get(std::vector<CGeoTriangleFace>& faces) const
{
    faces = m_faces;
    return true;
}

bool CGeoMeshTrangular3d::get(std::vector<CGeoPolyline3d>& lines, _Tin_Boundary_Type type) const
{
    lines.clear();
    std::vector<CGeoPolyline3d> borders;
    if (!meshEngine().borderLines(topology(), borders))
        return false;
    if (type == eTinBoundaryNone)
        return true;
    if (type == eTinBoundaryOuter || type == eTinBoundaryHoles) {
        CGeoPolyline3d outer;
        std::vector<CGeoPolyline3d> holes;
        if (!ExplainBjxAndHolds(borders, outer, holes))
            return false;
        if (type == eTinBoundaryHoles) {
            for (CGeoPolyline3d& h : holes) {
                h.setClosed(true);
                lines.push_back(h);
            }
        } else {
            outer.setClosed(true);
            lines.push_back(outer);
        }
        return true;
    }
    for (CGeoPolyline3d& b : borders) {
        b.setClosed(true);
        lines.push_back(b);
    }
    return true;
}

bool CGeoMeshTrangular3d::get(CGeoPolyline3d& boundary) const
{
    boundary = CGeoPolyline3d();
    std::vector<CGeoPolyline3d> borders;
    if (!meshEngine().borderLines(topology(), borders))
        return false;
    std::vector<CGeoPolyline3d> holes;
    if (!ExplainBjxAndHolds(borders, boundary, holes))
        return false;
    if (boundary.numControlPoints() > 2)
        boundary.setClosed(true);
    return true;
}

bool CGeoMeshTrangular3d::getBorderLineByPts(std::vector<CGeoPolyline3d>& lines,
                                             std::vector<std::vector<CGeoPolyline3d>>& groups,
                                             const std::vector<CGeoVertex3d>& vertices) const
{
    lines.clear();
    groups.clear();
    if (vertices.empty())
        return false;
    return meshEngine().borderLinesByPoints(topology(), vertices, constraintLines(), lines, groups);
}

void CGeoMeshTrangular3d::reverse()
{
    // The faces keep their planes and normals: only the vertex order turns.
    for (CGeoTriangleFace& f : m_faces)
        f.swapBCKeepNormal();
}

void CGeoMeshTrangular3d::planeCoverTriangle(CGeoTriangle3d& out, const CGeoPlane& plane) const
{
    CGeoExtents3d box = m_extents;
    box.set(box.minPoint().x - 0.55, box.minPoint().y - 0.55, box.minPoint().z - 0.55,
            box.maxPoint().x + 0.55, box.maxPoint().y + 0.55, box.maxPoint().z + 0.55);
    std::vector<CGeoPoint3d> corners;
    box.get(corners);
    const CGeoMatrix3d toLocal = plane.transformToPlaneLocalCS();
    const CGeoMatrix3d toGlobal = plane.transformToGlobalCS();
    double gx0 = 1.7976931348623157e308, gy0 = gx0, gx1 = -gx0, gy1 = -gx0;
    for (const CGeoPoint3d& c : corners) {
        CGeoPoint3d q;
        q.setToProduct(toLocal, c);
        gx0 = std::min(gx0, q.x);
        gx1 = std::max(gx1, q.x);
        gy0 = std::min(gy0, q.y);
        gy1 = std::max(gy1, q.y);
    }
    const double h = (gx0 + gx1) / 2.0;
    const double j = (gy0 + gy1) / 2.0;
    const double m = std::max(gx1 - gx0, gy1 - gy0);
    CGeoPoint3d pa(h - 2.0 * m, j - m, 0.0), pb(h, j + 2.0 * m, 0.0), pc(h + 2.0 * m, j - m, 0.0);
    CGeoPoint3d a, b, c;
    a.setToProduct(toGlobal, pc);
    b.setToProduct(toGlobal, pb);
    c.setToProduct(toGlobal, pa);
    out.set(a, b, c);
    // Turned by the sign alone: far from the origin the corners' normal is
    // rounded beyond the vector tolerance, which turned it the wrong way.
    if (out.normal().dotProduct(plane.normal()) < 0.0)
        out.swapBC();
}

namespace {

// Height of the face's plane at (x, y) when the plan point lies in the face
// (within the point tolerance of its edges); false for faces standing upright.
bool heightAt(const CGeoTriangle3d& f, double x, double y, double tol, double& z)
{
    const CGeoPoint3d& a = f.A();
    const CGeoPoint3d& b = f.B();
    const CGeoPoint3d& c = f.C();
    const double d = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double scale = std::max(
        {std::fabs(b.x - a.x), std::fabs(c.x - a.x), std::fabs(b.y - a.y), std::fabs(c.y - a.y)});
    if (!(std::fabs(d) > 1e-12 * scale * scale))
        return false;
    const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / d;
    const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / d;
    // Tolerance along the edges, measured in parameter units.
    const double e = scale > 0.0 ? tol / scale : 0.0;
    if (u < -e || v < -e || u + v > 1.0 + e)
        return false;
    z = a.z + u * (b.z - a.z) + v * (c.z - a.z);
    return std::isfinite(z);
}

} // namespace

bool CGeoMeshTrangular3d::verticalProjection(const CGeoPoint3d& p, CGeoPoint3d& out) const
{
    if (!m_valid || m_faces.empty() || liveOctree() == nullptr)
        return false;
    const std::shared_ptr<const MeshFaceIndex> grid = planGrid();
    if (!grid)
        return false;
    const double tol = CGeoContext::gTol.equalPoint();
    size_t count = 0;
    const uint32_t* cell = grid->cellAt(p.x, p.y, count);
    bool found = false;
    double best = 0.0;
    double bestZ = 0.0;
    // Cells list their faces in ascending order: of equally near points the
    // earlier face's wins.
    for (size_t k = 0; k < count; ++k) {
        double z;
        if (!heightAt(m_faces[cell[k]], p.x, p.y, tol, z))
            continue;
        const double d = std::fabs(z - p.z);
        if (!found || d < best) {
            found = true;
            best = d;
            bestZ = z;
        }
    }
    if (found)
        out.set(p.x, p.y, bestZ);
    return found;
}

CGeoPoint3d CGeoMeshTrangular3d::verticalProjection(const CGeoPoint3d& p) const
{
    CGeoPoint3d out;
    if (!verticalProjection(p, out))
        return CGeoPoint3d(0.0, 0.0, 0.0);
    return out;
}

// ---- surfaces ----

bool CGeoMeshTinSurface3d::convertSolid3d(CGeoMeshTinSolid3d& solid) const
{
    CGeoMeshTinSolid3d copy(*this);
    solid = copy;
    return solid.selfChecking();
}

bool CGeoMeshTinSurface3d::separate(const CGeoMeshTinSurface3d& other, double d1, double d2)
{
    if (!isValid() || !other.isValid())
        return false;
    return meshEngine().separate(*this, other, d1, d2);
}

CGeoMeshTinSurface3d& CGeoMeshTinSurface3d::fromBoundary(const CGeoPolyline3d& first,
                                                         const CGeoPolyline3d& second)
{
    const std::vector<CGeoPoint3d> p = first.controlPoints();
    const std::vector<CGeoPoint3d> q = second.controlPoints();
    if (p.size() != q.size() || p.size() < 2)
        return *this;
    std::vector<CGeoTriangle3d> tris;
    tris.reserve(2 * (p.size() - 1));
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        tris.emplace_back(q[i], p[i + 1], p[i]);
        tris.emplace_back(q[i], q[i + 1], p[i + 1]);
    }
    set(tris, true);
    return *this;
}

// ---- solids ----

double CGeoMeshTinSolid3d::volume() const
{
    if (!m_valid)
        return 0.0;
    // About the centre of the extents, so far coordinates lose no digits.
    const CGeoPoint3d o = m_extents.centrePoint();
    double sum = 0.0;
    for (const CGeoTriangleFace& f : m_faces) {
        const CGeoVector3d a = f.A() - o, b = f.B() - o, c = f.C() - o;
        sum += a.dotProduct(b.crossProduct(c));
    }
    return sum / 6.0;
}

} // namespace Vask
