/*
 * Holds a mesh as a list of independent triangles, with tetrahedra and triangulation inputs beside
 * it, and converts it to and from flat arrays and merged topology. A box tree, a plan grid and a
 * shared-corner numbering go with the faces. Tree and grid are built by the first query that needs
 * them and kept in atomically swapped shared pointers, as const readers may build them at the same
 * time. The tree stores face addresses, so a change to the face list has to end in updateOctree,
 * which drops tree and grid; replaced faces also drop the numbering.
 */
#include "CGeoMesh3d.h"

#include "CGeoMeshTetrahedron3d.h"
#include "FaceContact.h"
#include "MeshFaceIndex.h"
#include "GeoBackedVector.h"
#include "GeoParallel.h"
#include "TopologyMerge.h"

#include <algorithm>
#include <iterator>
#include <array>
#include <cmath>
#include <cstring>
#include <omp.h>

namespace Vask {

VASK_IMPLEMENT_DYNCREATE(CGeoEdge3d, CGeoLineSeg3d)

namespace {

const wchar_t* const kSuccessText = L"成功";

bool nearIdentity(const CGeoMatrix3d& m, double tol)
{
    const CGeoMatrix3d id;
    // The comparison is written as not <= so that a NaN entry answers false.
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            if (!(std::fabs(m(i, j) - id(i, j)) <= tol))
                return false;
    return true;
}

// Turns a normal with the linear part of m (points in row form, p' = p M):
// n' = n (M^-1)^T, renormalised.
CGeoVector3d turnNormal(const CGeoMatrix3d& inverse, const CGeoVector3d& n)
{
    // The inverse transpose keeps a normal perpendicular to its surface under uneven scaling.
    // Doubling x turns the direction (1, 1, 0) into (0.5, 1, 0), about (0.447, 0.894, 0) after
    // scaling to length 1; the plain matrix would give (2, 1, 0).
    CGeoVector3d r(inverse(0, 0) * n.x + inverse(0, 1) * n.y + inverse(0, 2) * n.z,
                   inverse(1, 0) * n.x + inverse(1, 1) * n.y + inverse(1, 2) * n.z,
                   inverse(2, 0) * n.x + inverse(2, 1) * n.y + inverse(2, 2) * n.z);
    const double len = std::sqrt(r.lengthSqrd());
    // A zero or NaN length has no direction, so the old normal is kept.
    if (!(len > 0.0))
        return n;
    return CGeoVector3d(r.x / len, r.y / len, r.z / len);
}

} // namespace

CGeoMesh3d::CGeoMesh3d() : m_message(kSuccessText) {}

// Tree, grid and numbering are not taken over; the tree in particular points into the other mesh's
// face array. The copy starts with the success text instead of the other mesh's message.
CGeoMesh3d::CGeoMesh3d(const CGeoMesh3d& other)
    : CGeoEntity3d(other),
      m_faces(other.m_faces),
      m_tetrahedra(other.m_tetrahedra),
      m_settings(other.m_settings),
      m_matrix(other.m_matrix),
      m_valid(other.m_valid),
      m_message(kSuccessText)
{
}

CGeoMesh3d::~CGeoMesh3d() = default;

// Takes over the faces with status, message, valid flag and matrix. Tetrahedra, settings and
// triangulation inputs of this mesh stay as they are.
CGeoMesh3d& CGeoMesh3d::assignMesh(const CGeoMesh3d& other)
{
    if (this == &other)
        return *this;
    m_faces = other.m_faces;
    m_numbering.reset();
    // Needed even when the face count is unchanged: the assignment may reuse the same buffer, and
    // liveOctree, which compares only size and address, would then accept the old tree.
    updateOctree();
    m_status = other.m_status;
    m_message = other.m_message;
    m_valid = other.m_valid;
    m_matrix = other.m_matrix;
    return *this;
}

// Drops the results and what was derived from them. The extents, the matrix and the inputs stay;
// clearPara resets those.
void CGeoMesh3d::clearRes()
{
    m_faces.clear();
    m_tetrahedra.clear();
    // The octree refers to faces by address: it goes with them.
    std::atomic_store(&m_octree, std::shared_ptr<CGeoOctree>());
    m_octreeFaces = 0;
    m_octreeBase = nullptr;
    std::atomic_store(&m_planGrid, std::shared_ptr<const MeshFaceIndex>());
    m_numbering.reset();
}

void CGeoMesh3d::clearPara()
{
    m_discretePoints.clear();
    m_boundary = CGeoPolyline3d();
    m_holes.clear();
    m_constraints.clear();
    m_settings = CGeoContext::gTal;
    m_extents = CGeoExtents3d();
    m_matrix = CGeoMatrix3d();
}

void CGeoMesh3d::clear()
{
    clearPara();
    clearRes();
    m_valid = false;
}

void CGeoMesh3d::setLastError(_Lib_GeoMesh_Error_Status status, const CString& message)
{
    m_status = status;
    m_message = message;
}

void CGeoMesh3d::setInputs(const CGeoPolyline3d& boundary, const std::vector<CGeoPolyline3d>& holes,
                           const std::vector<CGeoPolyline3d>& constraints,
                           const std::vector<CGeoPoint3d>& points)
{
    m_boundary = boundary;
    m_holes = holes;
    m_constraints = constraints;
    m_discretePoints = points;
}

// Makes the given list the mesh's faces without copying them. The numbering described the old
// faces and is dropped, so keepFaceNumbering has to be called after this, not before.
void CGeoMesh3d::takeFaces(std::vector<CGeoTriangleFace>&& faces)
{
    m_faces = std::move(faces);
    m_numbering.reset();
    updateOctree();
}

namespace {

CGeoExtents3d faceBox(const CGeoTriangleFace& f)
{
    const CGeoPoint3d& a = f.A();
    const CGeoPoint3d& b = f.B();
    const CGeoPoint3d& c = f.C();
    return CGeoExtents3d(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                         std::min({a.z, b.z, c.z}), std::max({a.x, b.x, c.x}),
                         std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}));
}

// Root over the extents grown by 1 % per side, depth limit 8; every face
// filed under its own box, in list order.
void fillOctree(CGeoOctree& tree, const std::vector<CGeoTriangleFace>& faces,
                const CGeoExtents3d& extents)
{
    // The tree stores the address of each face: it can be used only while the list keeps its
    // buffer.
    const CGeoPoint3d& lo = extents.minPoint();
    const CGeoPoint3d& hi = extents.maxPoint();
    tree.createNode(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, 0.02);
    for (const CGeoTriangleFace& f : faces)
        tree.insert(&f, faceBox(f));
}

// The box of the faces' corners. Large lists are taken a part per thread
// and the parts' boxes joined in thread order (= face order under a static
// schedule): of equal values (0 and -0) the first met stays, as in one pass.
CGeoExtents3d facesBox(const std::vector<CGeoTriangleFace>& faces)
{
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(faces.size());
    std::vector<CGeoExtents3d> parts;
#pragma omp parallel if (parallel::worth(n))
    {
#pragma omp single
        // The single block ends in a barrier, so parts has its final size before a thread takes a
        // reference into it. A later resize could move the boxes away from under the threads.
        parts.resize(static_cast<size_t>(omp_get_num_threads()));
        CGeoExtents3d& box = parts[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (std::ptrdiff_t i = 0; i < n; ++i)
            for (unsigned k = 0; k < 3; ++k)
                box.addPoint(faces[static_cast<size_t>(i)][k]);
    }
    CGeoExtents3d all;
    for (const CGeoExtents3d& box : parts)
        all.addExt(box);
    return all;
}

} // namespace

// Builds no tree: it drops the old one, measures the faces and notes their count, address and box
// for liveOctree. It has to run after changes in place too, since moved corners leave count and
// address the same.
void CGeoMesh3d::updateOctree()
{
    std::atomic_store(&m_planGrid, std::shared_ptr<const MeshFaceIndex>());
    // Most meshes are made, handed on and dropped without a query by box:
    // the tree is left to the first query.
    std::atomic_store(&m_octree, std::shared_ptr<CGeoOctree>());
    m_extents = facesBox(m_faces);
    // With no faces there is nothing to point at: no tree is left to name
    // freed ones.
    m_octreeFaces = m_faces.size();
    m_octreeBase = m_faces.empty() ? nullptr : m_faces.data();
    // Kept apart from m_extents, which may be given another box before the tree is built.
    m_octreeRoot = m_extents;
}

// Answers null when there are no faces or when the list no longer has the noted count and address,
// because a tree would then name other memory. The pointer handed out belongs to m_octree and ends
// with it; callers must not hold it across a change of the faces.
const CGeoOctree* CGeoMesh3d::liveOctree() const
{
    if (m_faces.empty() || m_octreeFaces != m_faces.size() || m_octreeBase != m_faces.data())
        return nullptr;
    std::shared_ptr<CGeoOctree> tree = std::atomic_load(&m_octree);
    if (tree)
        return tree.get();
    auto built = std::make_shared<CGeoOctree>();
    fillOctree(*built, m_faces, m_octreeRoot);
    // Of readers building at once the first to store wins and the others
    // take its tree: a tree once handed out stays while the faces do.
    if (std::atomic_compare_exchange_strong(&m_octree, &tree, built))
        return built.get();
    // The exchange failed, so it has loaded the winner's tree into this variable; the one built
    // here is discarded.
    return tree.get();
}

CGeoOctree* CGeoMesh3d::octree() const { return const_cast<CGeoOctree*>(liveOctree()); }

// The caller gets a share of the grid, which therefore outlives a replacement in the mesh. A kept
// grid is checked by face count alone, so changed corners are noticed only because updateOctree
// drops it.
std::shared_ptr<const MeshFaceIndex> CGeoMesh3d::planGrid() const
{
    if (m_faces.empty())
        return nullptr;
    std::shared_ptr<const MeshFaceIndex> grid = std::atomic_load(&m_planGrid);
    if (grid && grid->faceCount() == m_faces.size())
        return grid;
    // Over the faces' own box: FromPlane may have put another in the extents.
    CGeoExtents3d box;
    for (const CGeoTriangleFace& f : m_faces)
        for (unsigned k = 0; k < 3; ++k)
            box.addPoint(f[k]);
    grid = std::make_shared<const MeshFaceIndex>(m_faces, box);
    // Readers that build at once each store their own grid; the last one stays, and the others
    // remain usable by those who hold them.
    std::atomic_store(&m_planGrid, grid);
    return grid;
}

void CGeoMesh3d::octree(CGeoOctree& tree) const
{
    if (m_faces.empty())
        return;
    fillOctree(tree, m_faces, m_extents);
}

size_t CGeoMesh3d::facesInBox(const CGeoExtents3d& box,
                              std::vector<const CGeoTriangleFace*>& out) const
{
    out.clear();
    const CGeoOctree* tree = liveOctree();
    if (tree == nullptr)
        return 0;
    // One buffer per thread, reused between calls to save allocations; the caller's list gets its
    // own copy of the pointers.
    thread_local std::vector<const void*> found;
    found.clear();
    tree->query(box, found);
    out.reserve(found.size());
    for (const void* p : found)
        if (p != nullptr)
            out.push_back(static_cast<const CGeoTriangleFace*>(p));
    // The faces sit in one array: address order is face order.
    std::sort(out.begin(), out.end());
    return out.size();
}

// Only corners count: a point in the middle of a face answers false. The box is a coarse filter,
// with a tolerance of 0.001 and x = 5 reaching from 4.999 to 5.001, and isEqualTo decides.
bool CGeoMesh3d::isOn(const CGeoPoint3d& p, const CGeoTol& tol) const
{
    const double e = tol.equalPoint();
    std::vector<const CGeoTriangleFace*> near;
    facesInBox(CGeoExtents3d(p.x - e, p.y - e, p.z - e, p.x + e, p.y + e, p.z + e), near);
    for (const CGeoTriangleFace* f : near)
        for (unsigned k = 0; k < 3; ++k)
            if ((*f)[k].isEqualTo(p, tol))
                return true;
    return false;
}

// Moves the corners of the faces and turns their stored normals by the inverse transpose. A matrix
// without an inverse still moves the corners, but then no normals are set here. m_numbering is
// left in place, so its points may no longer match the faces.
void CGeoMesh3d::transformBy(const CGeoMatrix3d& m)
{
    CGeoMatrix3d inverse;
    const bool invertible = m.inverse(inverse);
    const long n = static_cast<long>(m_faces.size());
#pragma omp parallel for schedule(static) if (parallel::worth(n, parallel::kSearchItems))
    for (long i = 0; i < n; ++i) {
        CGeoTriangleFace& f = m_faces[static_cast<size_t>(i)];
        CGeoVector3d corners[3];
        // The normals are read before the corners move, because they are turned from their old
        // directions.
        for (unsigned k = 0; k < 3; ++k)
            corners[k] = f.cornerNormal(k);
        const unsigned count = f.cornerNormalCount();
        const CGeoVector3d face = f.faceNormal();
        f.CGeoTriangle3d::transformBy(m);
        if (invertible) {
            std::vector<CGeoVector3d> turned;
            for (unsigned k = 0; k < count; ++k)
                turned.push_back(turnNormal(inverse, corners[k]));
            // A zero face normal means none is set; it is passed on as zero instead of being
            // turned.
            const bool faceSet = face.lengthSqrd() > 0.0;
            f.setNormals(turned, faceSet ? turnNormal(inverse, face) : CGeoVector3d());
        }
    }
    updateOctree();
}

// Expects nine values per face for the corners and three for the face, 18 and 6 for two faces;
// with other sizes nothing is changed. Corner 2 of face 1 starts at 9 * 1 + 6 = 15. Positions do
// not move, so tree and grid stay valid.
void CGeoMesh3d::setNormals(const std::vector<double>& perVertex,
                            const std::vector<double>& perFace)
{
    const size_t n = m_faces.size();
    if (perVertex.size() != 9 * n || perFace.size() != 3 * n)
        return;
    const long count = static_cast<long>(n);
#pragma omp parallel for schedule(static) if (parallel::worth(count, parallel::kSearchItems))
    for (long li = 0; li < count; ++li) {
        const size_t i = static_cast<size_t>(li);
        std::vector<CGeoVector3d> corners = {
            CGeoVector3d(perVertex[9 * i], perVertex[9 * i + 1], perVertex[9 * i + 2]),
            CGeoVector3d(perVertex[9 * i + 3], perVertex[9 * i + 4], perVertex[9 * i + 5]),
            CGeoVector3d(perVertex[9 * i + 6], perVertex[9 * i + 7], perVertex[9 * i + 8])};
        m_faces[i].setNormals(corners,
                              CGeoVector3d(perFace[3 * i], perFace[3 * i + 1], perFace[3 * i + 2]));
    }
}

namespace {

// Four points per tetrahedron merged at the equal-point tolerance (the first
// of a run in exact order survives), one index quadruple per tetrahedron;
// tetrahedra that lose a corner to a merge, and repeats of the same four
// corners, are dropped. Points come out in exact order.
void tetrahedronTopology(const std::vector<CGeoTetrahedron>& tets, CGeoTriangleTopology& topo)
{
    const size_t n = 4 * tets.size();
    std::vector<CGeoPoint3d> pts(n);
    const long count = static_cast<long>(tets.size());
#pragma omp parallel for schedule(static) if (parallel::worth(count))
    for (long i = 0; i < count; ++i)
        for (unsigned k = 0; k < 4; ++k)
            pts[4 * static_cast<size_t>(i) + k] = tets[static_cast<size_t>(i)][k];
    std::vector<int> slot;
    std::vector<CGeoPoint3d> kept;
    mergeCorners(pts, CGeoContext::gTol, slot, kept);
    std::vector<std::vector<int>> lists;
    lists.reserve(tets.size());
    std::vector<std::array<int, 4>> seen;
    seen.reserve(tets.size());
    for (size_t i = 0; i < tets.size(); ++i) {
        const std::vector<int> l = {slot[4 * i], slot[4 * i + 1], slot[4 * i + 2], slot[4 * i + 3]};
        // The sorted key only serves comparison: corners merged into one stand side by side in it,
        // and 7, 2, 9, 4 meets 4, 7, 9, 2 as 2, 4, 7, 9. The list l keeps the original order and
        // with it the orientation.
        std::array<int, 4> key = {l[0], l[1], l[2], l[3]};
        std::sort(key.begin(), key.end());
        if (key[0] == key[1] || key[1] == key[2] || key[2] == key[3])
            continue;
        seen.push_back(key);
        lists.push_back(l);
    }
    // Repeats: the same four corners seen before.
    std::vector<size_t> idx(seen.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    // A stable sort leaves equal keys in list order, so the first tetrahedron of a repeated set
    // survives.
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return seen[a] < seen[b]; });
    std::vector<char> drop(seen.size(), 0);
    for (size_t r = 1; r < idx.size(); ++r)
        if (seen[idx[r]] == seen[idx[r - 1]])
            drop[idx[r]] = 1;
    std::vector<std::vector<int>> out;
    out.reserve(lists.size());
    for (size_t i = 0; i < lists.size(); ++i)
        if (!drop[i])
            out.push_back(std::move(lists[i]));
    // Only points some tetrahedron uses, in their order.
    std::vector<int> used(kept.size(), -1);
    for (const std::vector<int>& l : out)
        for (int k : l)
            used[static_cast<size_t>(k)] = 0;
    std::vector<CGeoPoint3d> outPoints;
    for (size_t k = 0; k < kept.size(); ++k)
        if (used[k] == 0) {
            used[k] = static_cast<int>(outPoints.size());
            outPoints.push_back(kept[k]);
        }
    for (std::vector<int>& l : out)
        for (int& k : l)
            k = used[static_cast<size_t>(k)];
    topo.set(outPoints, out);
}

} // namespace

// A tetrahedron mesh gives index quadruples from its tetrahedra and ignores its faces; other
// meshes give triangles with corners merged at the point tolerance. An empty mesh leaves topo
// empty.
void CGeoMesh3d::get(CGeoTriangleTopology& topo) const
{
    topo.clear();
    if (IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTetrahedron3d))) {
        if (!m_tetrahedra.empty())
            tetrahedronTopology(m_tetrahedra, topo);
        return;
    }
    if (m_faces.empty())
        return;
    topo.set(m_faces);
    topo.DuplicateRemoval(CGeoContext::gTol.equalPoint());
}

// Tries the kept numbering first and merges the corners from scratch when there is none or it is
// not accepted. Tetrahedron meshes answer false with both lists empty.
bool CGeoMesh3d::mergedFaces(std::vector<CGeoPoint3d>& points,
                             std::vector<std::array<int32_t, 3>>& triples) const
{
    points.clear();
    triples.clear();
    if (IsKindOf(VASK_RUNTIME_CLASS(CGeoMeshTetrahedron3d)))
        return false;
    const double tol = CGeoContext::gTol.equalPoint();
    if (m_numbering && mergedNumberedTriples(m_faces, *m_numbering, tol, points, triples))
        return true;
    return mergedFaceTriples(m_faces, tol, points, triples);
}

// Comes after the faces are in place, as takeFaces and clearRes drop the numbering. Nothing is
// compared here; sharedArrays tests it against the faces before use.
void CGeoMesh3d::keepFaceNumbering(std::shared_ptr<const FaceNumbering> numbering)
{
    m_numbering = std::move(numbering);
}

CGeoTriangleTopology CGeoMesh3d::topology() const
{
    CGeoTriangleTopology topo;
    get(topo);
    return topo;
}

bool CGeoMesh3d::isEqualTo(const CGeoMesh3d& other) const
{
    if (m_faces.size() != other.m_faces.size())
        return false;
    return topology().isEqualTo(other.topology());
}

// Writes one of two layouts. With results set, the faces come out without shared corners: two
// faces give 18 coordinates and the indices 0 to 5. Otherwise the triangulation inputs are
// written, taken back through the inverse of m_matrix, with idx holding counts instead of corner
// indices.
void CGeoMesh3d::toArrays(std::vector<double>& coords, std::vector<uint64_t>& idx,
                          bool results) const
{
    coords.clear();
    idx.clear();
    if (results) {
        const size_t n = m_faces.size();
        if (n == 0)
            return;
        // Both lists are sized once, their pages backed first, and filled
        // in a parallel loop over the faces, each face writing its own nine
        // values and three indices.
        backed::resize(coords, 9 * n);
        backed::resize(idx, 3 * n);
        const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n);
        const CGeoTriangleFace* faces = m_faces.data();
        double* xyz = coords.data();
        uint64_t* corner = idx.data();
#pragma omp parallel for schedule(static) if (parallel::worth(count))
        for (std::ptrdiff_t i = 0; i < count; ++i) {
            for (unsigned k = 0; k < 3; ++k) {
                const CGeoPoint3d& p = faces[i][k];
                const size_t at = 3 * static_cast<size_t>(i) + k;
                xyz[3 * at] = p.x;
                xyz[3 * at + 1] = p.y;
                xyz[3 * at + 2] = p.z;
                corner[at] = at;
            }
        }
        return;
    }
    const CGeoMatrix3d inverse = m_matrix.inverse();
    auto addPoints = [&](const std::vector<CGeoPoint3d>& pts) {
        for (const CGeoPoint3d& p : pts) {
            CGeoPoint3d q;
            q.setToProduct(inverse, p);
            coords.push_back(q.x);
            coords.push_back(q.y);
            coords.push_back(q.z);
        }
    };
    // The counts come in the order in which the points follow, so both sequences must change
    // together. A boundary of 4 points, one hole of 3, no constraints and 2 loose points give 1,
    // 4, 1, 3, 0, 2 and nine points in coords.
    idx.push_back(1);
    idx.push_back(m_boundary.numControlPoints());
    idx.push_back(m_holes.size());
    for (const CGeoPolyline3d& h : m_holes)
        idx.push_back(h.numControlPoints());
    idx.push_back(m_constraints.size());
    for (const CGeoPolyline3d& c : m_constraints)
        idx.push_back(c.numControlPoints());
    idx.push_back(m_discretePoints.size());
    addPoints(m_boundary.controlPoints());
    for (const CGeoPolyline3d& h : m_holes)
        addPoints(h.controlPoints());
    for (const CGeoPolyline3d& c : m_constraints)
        addPoints(c.controlPoints());
    addPoints(m_discretePoints);
}

// Writes the faces with shared points when the kept numbering still describes them exactly, and
// otherwise falls back to three separate points per face. The caller gets the same corner
// positions either way, only with different counts and indices.
void CGeoMesh3d::sharedArrays(std::vector<double>& coords, std::vector<uint64_t>& idx) const
{
    coords.clear();
    idx.clear();
    const FaceNumbering* numbering = m_numbering.get();
    const size_t n = m_faces.size();
    if (numbering && numbering->faces.size() == n && n > 0) {
        const std::vector<CGeoPoint3d>& points = numbering->points;
        // Numbered in order of first use, every point used.
        size_t next = 0;
        bool same = true;
        for (size_t f = 0; same && f < n; ++f)
            for (uint32_t k : numbering->faces[f]) {
                if (k > next || k >= points.size()) {
                    same = false;
                    break;
                }
                next += k == next;
            }
        same = same && next == points.size();
        const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n);
        const CGeoTriangleFace* faces = m_faces.data();
        // Bits are compared instead of values, so 0 and -0 differ and equal NaN patterns match.
        // This also catches corners moved since the numbering was kept, for instance by
        // transformBy.
        const auto bitsEqual = [](const CGeoPoint3d& a, const CGeoPoint3d& b) {
            return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 &&
                   std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
                   std::memcmp(&a.z, &b.z, sizeof a.z) == 0;
        };
        if (same) {
#pragma omp parallel for schedule(static) reduction(&& : same) if (parallel::worth(count))
            for (std::ptrdiff_t i = 0; i < count; ++i)
                for (unsigned k = 0; k < 3; ++k)
                    same = same && bitsEqual(faces[i][k],
                                             points[numbering->faces[static_cast<size_t>(i)][k]]);
        }
        if (same) {
            backed::resize(coords, 3 * points.size());
            backed::resize(idx, 3 * n);
            for (size_t v = 0; v < points.size(); ++v) {
                coords[3 * v] = points[v].x;
                coords[3 * v + 1] = points[v].y;
                coords[3 * v + 2] = points[v].z;
            }
            for (size_t f = 0; f < n; ++f)
                for (unsigned k = 0; k < 3; ++k)
                    idx[3 * f + k] = numbering->faces[f][k];
            return;
        }
    }
    toArrays(coords, idx, true);
}

bool CGeoMesh3d::fromArrays(const std::vector<double>& coords, const std::vector<uint64_t>& idx)
{
    return fromArrays(coords, idx, std::vector<CGeoTriangleFace>());
}

// Builds the faces from coordinate and index triples and applies m_matrix to them. Incomplete
// triples at the end are ignored: 8 indices make 2 faces. An index beyond the points clears the
// old results and answers false, while empty lists give an empty mesh and true. room only lends
// its storage; its faces are discarded.
bool CGeoMesh3d::fromArrays(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                            std::vector<CGeoTriangleFace>&& room)
{
    const size_t points = coords.size() / 3;
    const size_t n = idx.size() / 3;
    for (size_t i = 0; i < 3 * n; ++i) {
        if (idx[i] >= points) {
            clearRes();
            return false;
        }
    }
    clearRes();
    if (coords.empty())
        return true;
    // The faces are made in a parallel loop, each iteration writing only its
    // own face; a face's corners and normals do not depend on the thread.
    std::vector<CGeoTriangleFace> faces(std::move(room));
    // Emptied first, so the resize below makes fresh faces and nothing of the old content shows
    // through.
    faces.clear();
    if (faces.capacity() >= n)
        faces.resize(n);
    else
        backed::resize(faces, n);
    const bool moved = !nearIdentity(m_matrix, CGeoContext::gTol.equalPoint());
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n);
    CGeoTriangleFace* out = faces.data();
    const double* xyz = coords.data();
    const uint64_t* corner = idx.data();
    const CGeoMatrix3d matrix = m_matrix;
#pragma omp parallel for schedule(static) if (parallel::worth(count))
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        CGeoPoint3d p[3];
        for (unsigned k = 0; k < 3; ++k) {
            const size_t j = static_cast<size_t>(corner[3 * i + k]);
            p[k].set(xyz[3 * j], xyz[3 * j + 1], xyz[3 * j + 2]);
        }
        CGeoTriangleFace& f = out[i];
        f = CGeoTriangle3d(p[0], p[1], p[2]);
        if (moved) {
            CGeoVector3d corners[3] = {f.cornerNormal(0), f.cornerNormal(1), f.cornerNormal(2)};
            const CGeoVector3d face = f.faceNormal();
            f.CGeoTriangle3d::transformBy(matrix);
            f.setAllNormals(corners, face);
        }
    }
    // The matrix is now part of the corners. Left in place, it would be applied a second time by
    // the next call.
    m_matrix = CGeoMatrix3d();
    takeFaces(std::move(faces));
    return true;
}

} // namespace Vask
