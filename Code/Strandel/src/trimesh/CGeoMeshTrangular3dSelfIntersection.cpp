// Faces of a mesh that cross other faces of it, and what builds on them: the
// self-intersection test, the crossing pairs of a solid and the check before
// a boolean; and the normals of a solid.
#include "CGeoMeshTrangular3d.h"

#include "BoxGrid.h"
#include "FaceContact.h"
#include "MeshAdapterCall.h"
#include "GeoNormals.h"
#include "MeshFaceIndex.h"
#include "GeoParallel.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Vask {

namespace {

const wchar_t* const kSuccessText = L"成功";

CGeoVector3d rawNormal(const CGeoTriangle3d& t) { return crossOf(t.B() - t.A(), t.C() - t.A()); }

// A face's raw normal and its length, worked out once for every face it is
// tested against.
struct FacePlane {
    explicit FacePlane(const CGeoTriangle3d& t) : a(t.A()), n(rawNormal(t)), len(lengthOf(n)) {}

    // Signed distance of p from the plane (0 for a face without area).
    double distance(const CGeoPoint3d& p) const
    {
        return len > 0.0 ? n.dotProduct(p - a) / len : 0.0;
    }

    CGeoPoint3d a;
    CGeoVector3d n;
    double len;
};

// Whether direction d at the corner leaves into the open angle between e1
// and e2 (all in the plane with normal n; e1 to e2 turning about n). l1, l2
// and ld are the lengths of e1, e2 and d.
bool insideCorner(const CGeoVector3d& e1, const CGeoVector3d& e2, const CGeoVector3d& d,
                  const CGeoVector3d& n, double l1, double l2, double ld)
{
    const double scale = l1 * ld + l2 * ld;
    const double eps = 1e-12 * scale;
    return crossOf(e1, d).dotProduct(n) > eps && crossOf(d, e2).dotProduct(n) > eps;
}

// Whether two faces with the corner ids ia and ib cross improperly: faces
// sharing nothing meet; faces sharing one corner meet elsewhere; faces
// sharing an edge fold onto each other; repeated faces always. `plane` is
// a's, and so are the edges `ea` (kept from pair to pair); b is face number
// jb, its edges taken from `table`.
bool facesCross(const CGeoTriangle3d& a, TriangleEdgesOnce& ea, const FacePlane& plane,
                const int ia[3], const CGeoTriangle3d& b, const int ib[3], uint32_t jb,
                TriangleEdgesTable& table, double tol)
{
    // Distinct corners the faces share: a face with a repeated corner (two
    // corners merged into one point) would otherwise count one corner twice.
    int shared = 0;
    int pa[3], pb[3];
    // Where in b each of a's corners comes first (-1: nowhere), taken once
    // per distinct corner.
    const auto at = [ib](int c) { return c == ib[0] ? 0 : c == ib[1] ? 1 : c == ib[2] ? 2 : -1; };
    const int at0 = at(ia[0]);
    const int at1 = ia[1] == ia[0] ? -1 : at(ia[1]);
    const int at2 = ia[2] == ia[0] || ia[2] == ia[1] ? -1 : at(ia[2]);
    if (at0 < 0 && at1 < 0 && at2 < 0) {
        TriangleEdgesOnce eb(b, table, jb);
        return trianglesMeet(a, ea, b, eb, tol);
    }
    for (const auto& [i, j] : {std::pair<int, int>{0, at0}, {1, at1}, {2, at2}})
        if (j >= 0) {
            pa[shared] = i;
            pb[shared] = j;
            ++shared;
        }
    if (shared >= 3)
        return true;
    if (shared == 1) {
        const unsigned p = static_cast<unsigned>(pa[0]), q = static_cast<unsigned>(pb[0]);
        TriangleEdgesOnce eb(b, table, jb);
        if (segmentMeetsTriangle(a[(p + 1) % 3], a[(p + 2) % 3], b, eb, tol) ||
            segmentMeetsTriangle(b[(q + 1) % 3], b[(q + 2) % 3], a, ea, tol))
            return true;
        // Coplanar faces that overlap at their common corner.
        if (std::fabs(plane.distance(b[(q + 1) % 3])) > tol ||
            std::fabs(plane.distance(b[(q + 2) % 3])) > tol)
            return false;
        const CGeoVector3d& n = plane.n;
        const CGeoPoint3d& v = a[p];
        const CGeoVector3d a1 = a[(p + 1) % 3] - v, a2 = a[(p + 2) % 3] - v;
        CGeoVector3d b1 = b[(q + 1) % 3] - v, b2 = b[(q + 2) % 3] - v;
        // b's corner taken in a's turning sense.
        if (crossOf(b1, b2).dotProduct(n) < 0.0)
            std::swap(b1, b2);
        // The edges' lengths, each worked out once.
        const double la1 = lengthOf(a1), la2 = lengthOf(a2);
        const double lb1 = lengthOf(b1), lb2 = lengthOf(b2);
        const CGeoVector3d bm =
            b1 * (1.0 / std::max(lb1, 1e-300)) + b2 * (1.0 / std::max(lb2, 1e-300));
        const CGeoVector3d am =
            a1 * (1.0 / std::max(la1, 1e-300)) + a2 * (1.0 / std::max(la2, 1e-300));
        // insideCorner for the edges of a and b, its turns between them each
        // worked out once: the turn from e to d is minus that from d to e,
        // bit for bit (the same products, their difference negated; a zero
        // of either sign compares alike).
        const auto turn = [&n](const CGeoVector3d& e, const CGeoVector3d& d) {
            return crossOf(e, d).dotProduct(n);
        };
        const auto within = [](double from, double to, double l1, double l2, double ld) {
            const double scale = l1 * ld + l2 * ld;
            const double eps = 1e-12 * scale;
            return from > eps && to > eps;
        };
        const double a1b1 = turn(a1, b1), b1a2 = turn(b1, a2);
        const double a1b2 = turn(a1, b2), b2a2 = turn(b2, a2);
        return within(a1b1, b1a2, la1, la2, lb1) || within(a1b2, b2a2, la1, la2, lb2) ||
               insideCorner(a1, a2, bm, n, la1, la2, lengthOf(bm)) ||
               within(-a1b1, a1b2, lb1, lb2, la1) || within(b1a2, -b2a2, lb1, lb2, la2) ||
               insideCorner(b1, b2, am, n, lb1, lb2, lengthOf(am));
    }
    // One common edge: the faces cross when b's far corner lies in a's plane
    // on the same side of the edge as a's far corner.
    const unsigned fa = 3u - static_cast<unsigned>(pa[0] + pa[1]);
    const unsigned fb = 3u - static_cast<unsigned>(pb[0] + pb[1]);
    if (std::fabs(plane.distance(b[fb])) > tol)
        return false;
    const CGeoPoint3d& s = a[static_cast<unsigned>(pa[0])];
    const CGeoVector3d e = a[static_cast<unsigned>(pa[1])] - s;
    const CGeoVector3d& n = plane.n;
    const double sa = crossOf(e, a[fa] - s).dotProduct(n);
    const double sb = crossOf(e, b[fb] - s).dotProduct(n);
    return (sa > 0.0 && sb > 0.0) || (sa < 0.0 && sb < 0.0);
}

} // namespace

std::vector<std::pair<uint32_t, uint32_t>>
CGeoMeshTrangular3d::crossingFacePairs(std::vector<uint32_t>* firstCorner) const
{
    if (firstCorner)
        firstCorner->clear();
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    const size_t n = m_faces.size();
    if (n == 0)
        return pairs;
    std::vector<CGeoPoint3d> corners(3 * n);
    for (size_t i = 0; i < n; ++i)
        for (unsigned k = 0; k < 3; ++k)
            corners[3 * i + k] = m_faces[i][k];
    // Corners that are one point: when only exactly equal corners lie
    // within the tolerance, each is named by the first with its coordinates
    // (the same grouping without sorting every corner).
    std::vector<int> id;
    std::vector<uint32_t> exact;
    if (mergeExactWhenApart(corners, CGeoContext::gTol, exact)) {
        id.assign(exact.begin(), exact.end());
        if (firstCorner)
            firstCorner->swap(exact);
    } else {
        std::vector<CGeoPoint3d> kept;
        mergeCorners(corners, CGeoContext::gTol, id, kept);
    }
    // The corners' points go once they are numbered: the search below
    // reads the faces.
    std::vector<CGeoPoint3d>().swap(corners);
    const double tol = CGeoContext::gTol.equalPoint();
    // Candidates through a grid of face-sized cells in space; the mesh's
    // plan grid (made, and kept with the mesh, only when first needed)
    // answers the boxes that grid cannot. The plan grid alone would crowd
    // the faces of steep parts into few cells, and the octree keeps the
    // many faces that straddle its split planes in its inner nodes, which
    // every face's box would meet.
    // Each face's box is worked out once, for the grid and the searches.
    std::vector<QmdTriMesh::OctBox> boxes(n);
    for (size_t i = 0; i < n; ++i) {
        const CGeoExtents3d e = m_faces[i].extents();
        boxes[i] = QmdTriMesh::OctBox(e.minPoint().x, e.minPoint().y, e.minPoint().z,
                                      e.maxPoint().x, e.maxPoint().y, e.maxPoint().z);
    }
    const auto faceBox = [&boxes](size_t i) { return boxes[i]; };
    const QmdTriMesh::BoxGrid cells(n, faceBox);
    // A face's box widened by the tolerance (half of it on either side).
    const double half = tol / 2.0;
    const long count = static_cast<long>(n);
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> found;
#pragma omp parallel if (parallel::worth(count, parallel::kSearchItems))
    {
#pragma omp single
        found.resize(static_cast<size_t>(omp_get_num_threads()));
        std::vector<std::pair<uint32_t, uint32_t>>& mine =
            found[static_cast<size_t>(omp_get_thread_num())];
        std::vector<uint32_t> near, seen;
        uint32_t stamp = 0;
        // Candidates' edges: a face is mostly a candidate of several faces
        // numbered close together. Face i's own are kept apart (below).
        TriangleEdgesTable table(n);
#pragma omp for schedule(static)
        for (long li = 0; li < count; ++li) {
            const size_t i = static_cast<size_t>(li);
            const CGeoTriangleFace& a = m_faces[i];
            const QmdTriMesh::OctBox& own = boxes[i];
            const QmdTriMesh::OctBox around(own.lo[0] - half, own.lo[1] - half, own.lo[2] - half,
                                            own.hi[0] + half, own.hi[1] + half, own.hi[2] + half);
            // Only the later faces: each pair is tested once.
            if (!cells.queryFrom(around, static_cast<uint32_t>(i + 1), near, seen, stamp)) {
                CGeoExtents3d box = a.extents();
                box.expandBy(tol, tol, tol);
                planGrid()->query(box, near);
            }
            // a's edges, worked out once for all its candidates.
            TriangleEdgesOnce ea(a);
            const FacePlane plane(a);
            for (uint32_t j : near)
                if (j > i &&
                    facesCross(a, ea, plane, &id[3 * i], m_faces[j], &id[3 * j], j, table, tol))
                    mine.emplace_back(static_cast<uint32_t>(i), j);
        }
    }
    for (const auto& part : found)
        pairs.insert(pairs.end(), part.begin(), part.end());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

bool CGeoMeshTrangular3d::isSelfIntersection() const
{
    return !m_faces.empty() && !crossingFacePairs().empty();
}

bool CGeoMeshTrangular3d::isSelfIntersection(std::vector<uint32_t>& firstCorner) const
{
    firstCorner.clear();
    if (m_faces.empty())
        return false;
    std::vector<uint32_t> made;
    const bool crossing = !crossingFacePairs(&made).empty();
    // Kept in a copy made once the test's scratch has gone, so that the
    // numbering the caller holds on to lies where that scratch lay rather
    // than among the test's own lists.
    firstCorner.assign(made.begin(), made.end());
    return crossing;
}

bool CGeoMeshTrangular3d::computeNormals()
{
    if (!m_valid || !isSolid())
        return true;
    // On the algorithm adapter whatever the library: it hands the faces back
    // with their corner and face normals.
    return callAdapterOn(*this,
                         [](tagAlgorithmAdapter& ctx) { return adapterComputeNormals(ctx); });
}

int CGeoMeshTinSolid3d::getSelfIntersectionTriangleFace(
    std::vector<tagSelfIntersectionData>& out) const
{
    if (m_faces.empty())
        return 0;
    // Face 2i of the crossing part crosses face 2i + 1; the faces that cross
    // nothing are not needed here.
    const std::vector<std::pair<uint32_t, uint32_t>> pairs = crossingFacePairs();
    out.resize(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        out[k].face = m_faces[pairs[k].first];
        out[k].crossing.push_back(m_faces[pairs[k].second]);
    }
    return static_cast<int>(pairs.size());
}

bool CGeoMeshTinSolid3d::booleanCheck(const CGeoMeshTinSolid3d& other,
                                      std::vector<CGeoPoint3d>& points, CString& message) const
{
    if (!m_valid || !other.m_valid)
        return false;
    points.clear();
    // A boolean needs two closed solids whose faces do not cross their own:
    // the corners of the faces that cross are reported.
    for (const CGeoMeshTinSolid3d* s : {this, &other})
        for (const auto& [i, j] : s->crossingFacePairs())
            for (uint32_t k : {i, j})
                for (unsigned c = 0; c < 3; ++c)
                    points.push_back(s->m_faces[k][c]);
    if (points.empty()) {
        message = kSuccessText;
        return true;
    }
    message = L"实体自相交";
    return false;
}

} // namespace Vask
