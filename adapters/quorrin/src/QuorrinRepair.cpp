// Checks, repairs and rebuilds of one mesh: volume, self-check, the
// self-intersecting part, the faces where two meshes meet, the boolean
// check, hole filling with fairing, soup repair, isotropic remeshing,
// normals, border polylines and simplification by edge collapse.
#include "Quorrin.h"
#include "QuorrinSelfCheck.h"
#include "QuorrinSoup.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/compute_normal.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/stitch_borders.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_ratio_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace {

using namespace quorrin;
namespace PMP = CGAL::Polygon_mesh_processing;
using Face = Mesh::Face_index;
using Halfedge = Mesh::Halfedge_index;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// Reads the corners off one halfedge: its source, its target and the target of the next one. That
// covers the whole face only when the face is a triangle.
K::Triangle_3 triangleOf(const Mesh& m, Face f)
{
    const Halfedge h = m.halfedge(f);
    return K::Triangle_3(m.point(m.source(h)), m.point(m.target(h)), m.point(m.target(m.next(h))));
}

// The faces of `m` whose mark equals `want`, as a mesh with shared
// vertices.
void markedToSoup(const Mesh& m, const Origin& o, const std::vector<char>& mark, char want,
                  std::vector<double>& coords, std::vector<uint64_t>& idx)
{
    coords.clear();
    idx.clear();
    std::unordered_map<Mesh::Vertex_index, uint64_t> number;
    for (Face f : m.faces()) {
        // Face indices serve directly as positions in `mark`, so it must hold one entry per face
        // and `m` must have no removed faces left in its numbering.
        if (mark[f.idx()] != want)
            continue;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m)) {
            // coords.size() / 3 is the number a new vertex gets; emplace keeps the old number when
            // `v` is already known. Two triangles sharing an edge give 0, 1, 2 and then one new
            // vertex, 3: twelve coordinates and six indices.
            auto ins = number.emplace(v, coords.size() / 3);
            if (ins.second) {
                const Point& p = m.point(v);
                // The mesh holds its points relative to `o`; adding it back returns them to the
                // caller's coordinates.
                coords.push_back(p.x() + o.x);
                coords.push_back(p.y() + o.y);
                coords.push_back(p.z() + o.z);
            }
            idx.push_back(ins.first->second);
        }
    }
}

// Marks the faces of `m` that meet a face of `other`.
bool markMeeting(const Mesh& m, const Mesh& other, std::vector<char>& mark)
{
    // The marks are sized to `m` and describe its faces alone. A caller that wants both sides
    // calls twice, with the meshes exchanged.
    mark.assign(m.number_of_faces(), 0);
    // The tree refers to the faces of `other` instead of copying the mesh, so `other` must stay
    // unchanged while the queries run.
    Tree tree(faces(other).first, faces(other).second, other);
    bool any = false;
    // Touching counts as meeting. A mesh lying wholly inside the other without contact marks
    // nothing, because surfaces are compared and not volumes.
    for (Face f : m.faces())
        if (tree.do_intersect(triangleOf(m, f))) {
            mark[f.idx()] = 1;
            any = true;
        }
    return any;
}

// Both faces of a reported pair are marked, and a face found in several pairs is simply marked
// again. The result holds one flag per face, 1 or 0, at the face's index.
std::vector<char> selfIntersecting(const Mesh& m)
{
    std::vector<std::pair<Face, Face>> pairs;
    PMP::self_intersections(m, std::back_inserter(pairs));
    std::vector<char> mark(m.number_of_faces(), 0);
    for (const auto& p : pairs)
        mark[p.first.idx()] = mark[p.second.idx()] = 1;
    return mark;
}

// The first test that fails gives the text, so an open mesh that also crosses itself is reported
// as self-intersecting. Open borders count as a fault only if `solid` is set.
Status meshVerdict(const Mesh& m, bool solid)
{
    if (m.is_empty())
        return Status(false, "三角网为空");
    if (PMP::does_self_intersect(m))
        return Status(false, "三角网自相交");
    if (solid && !CGAL::is_closed(m))
        return Status(false, "三角网不封闭");
    return Status(true, "成功");
}

// Fills every hole of `m` (refined and faired; a hole that cannot be faired
// is triangulated and refined only); false when a hole stays open.
bool fillHoles(Mesh& m)
{
    // One border halfedge per hole is gathered before any filling. They stay usable through the
    // loop, since filling adds faces and the restored copy keeps the same indices. A closed mesh
    // yields none and passes through unfilled.
    std::vector<Halfedge> cycles;
    PMP::extract_boundary_cycles(m, std::back_inserter(cycles));
    bool all = true;
    for (Halfedge h : cycles) {
        std::vector<Face> newFaces;
        std::vector<Mesh::Vertex_index> newVertices;
        // A failed attempt can leave its new faces in the mesh, so a full copy is taken to go back
        // to. This costs one mesh copy per hole.
        Mesh before = m;
        const bool faired = std::get<0>(PMP::triangulate_refine_and_fair_hole(
            m, h, std::back_inserter(newFaces), std::back_inserter(newVertices)));
        // The crossing test looks at the whole mesh, not at the patch alone. A mesh that crossed
        // itself elsewhere from the start therefore gets the unfaired fill.
        if (faired && !PMP::does_self_intersect(m))
            continue;
        m = before;
        // These lists name elements of the discarded attempt. Left in place, they would make a
        // second fill that adds nothing look successful below.
        newFaces.clear();
        newVertices.clear();
        PMP::triangulate_and_refine_hole(m, h, std::back_inserter(newFaces),
                                         std::back_inserter(newVertices));
        // A fill without new faces leaves its hole open. The failure is remembered in `all` while
        // the loop goes on to the remaining holes.
        all = all && !newFaces.empty();
    }
    m.collect_garbage();
    return all && CGAL::is_closed(m);
}

} // namespace

extern "C" {

void Tools_CGAL_Volume(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                       double* volume)
{
    if (!volume)
        return;
    try {
        Origin o;
        Mesh m;
        *volume = 0.0;
        // Zero stands for refused input and for an open mesh alike, as volume needs a closed one.
        // The value is signed: a closed mesh facing inwards gives a negative volume. Working
        // relative to the origin does not matter, since moving a closed mesh keeps its volume.
        if (oneMesh(coords, idx, o, m) == nullptr && CGAL::is_closed(m))
            *volume = PMP::volume(m);
    } catch (...) {
        *volume = 0.0;
    }
}

// Tests in three stages, each relying on the one before: the lists, the strict build into a mesh,
// then the geometry. The first stage that fails supplies the text. Closedness and outward facing
// are asked only if `solid` is set.
bool Tools_CGAL_SelfChecking(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                             bool solid, std::string* error)
{
    try {
        if (!soupIsSound(coords, idx) || idx->empty())
            return failWith(error, "无效的三角形列表");
        Mesh m;
        std::string why;
        if (!soupToMeshStrict(*coords, *idx, originOf(*coords), m, why))
            return failWith(error, why.c_str());
        if (const char* fault = checkedMeshFault(m, solid))
            return failWith(error, fault);
        return true;
    } catch (...) {
        return failWith(error, "三角网检查失败");
    }
}

// Splits the mesh into crossing faces and the rest. A mesh without crossings is a success too: the
// cross lists stay empty and the rest lists take the whole mesh.
bool Tools_CGAL_SelfIntersection(const std::vector<double>* coords,
                                 const std::vector<uint64_t>* idx, std::vector<double>* crossCoords,
                                 std::vector<uint64_t>* crossIdx, std::vector<double>* restCoords,
                                 std::vector<uint64_t>* restIdx, std::string* error)
{
    try {
        if (!crossCoords || !crossIdx || !restCoords || !restIdx)
            return failWith(error, "缺少输出列表");
        clearOutputs(crossCoords, crossIdx);
        clearOutputs(restCoords, restIdx);
        Origin o;
        Mesh m;
        if (const char* why = oneMesh(coords, idx, o, m))
            return failWith(error, why);
        const std::vector<char> mark = selfIntersecting(m);
        // Both calls read the same marks with opposite values, so each face lands in exactly one
        // output. A vertex on the seam between them is written to both, numbered separately in
        // each.
        markedToSoup(m, o, mark, 1, *crossCoords, *crossIdx);
        markedToSoup(m, o, mark, 0, *restCoords, *restIdx);
        return true;
    } catch (...) {
        clearOutputs(crossCoords, crossIdx);
        clearOutputs(restCoords, restIdx);
        return failWith(error, "自相交检测失败");
    }
}

bool Tools_CGAL_IntersectDetect(const std::vector<double>* coordsA,
                                const std::vector<uint64_t>* idxA,
                                const std::vector<double>* coordsB,
                                const std::vector<uint64_t>* idxB,
                                std::vector<double>* facesACoords, std::vector<uint64_t>* facesAIdx,
                                std::vector<double>* facesBCoords, std::vector<uint64_t>* facesBIdx,
                                std::string* error)
{
    try {
        if (!facesACoords || !facesAIdx || !facesBCoords || !facesBIdx)
            return failWith(error, "缺少输出列表");
        clearOutputs(facesACoords, facesAIdx);
        clearOutputs(facesBCoords, facesBIdx);
        // One origin serves both meshes: the intersection tests compare their points directly, so
        // both must be shifted alike.
        Origin o;
        Mesh a, b;
        if (const char* why = twoMeshes(coordsA, idxA, coordsB, idxB, o, a, b))
            return failWith(error, why);
        std::vector<char> markA, markB;
        // Meeting is symmetric, so the first pass decides the answer for both meshes; the second
        // is run for the marks on `b`.
        const bool meet = markMeeting(a, b, markA);
        markMeeting(b, a, markB);
        if (!meet)
            return failWith(error, "两个三角网不相交");
        markedToSoup(a, o, markA, 1, *facesACoords, *facesAIdx);
        markedToSoup(b, o, markB, 1, *facesBCoords, *facesBIdx);
        return true;
    } catch (...) {
        clearOutputs(facesACoords, facesAIdx);
        clearOutputs(facesBCoords, facesBIdx);
        return failWith(error, "相交检测失败");
    }
}

// True means both meshes are closed and free of crossings, with `points` empty. When crossings are
// found the result is false but `points` stays filled, so the caller can show where they are.
bool Tools_CGAL_BooleanCheck(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                             const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                             std::vector<double>* points, std::string* error)
{
    try {
        if (!points)
            return failWith(error, "缺少输出列表");
        points->clear();
        Origin o;
        Mesh a, b;
        if (const char* why = twoMeshes(coordsA, idxA, coordsB, idxB, o, a, b))
            return failWith(error, why);
        const char* fault = nullptr;
        // The loop does not stop at the first fault, so crossing faces of both meshes are
        // collected.
        for (const Mesh* m : {&a, &b}) {
            // An open mesh sets the text only if there is none yet, while a crossing overwrites
            // it. With `a` crossing itself and `b` open, the report stays self-intersecting.
            if (!CGAL::is_closed(*m) && !fault)
                fault = "三角网不封闭";
            const std::vector<char> mark = selfIntersecting(*m);
            for (Face f : m->faces()) {
                if (!mark[f.idx()])
                    continue;
                fault = "三角网自相交";
                for (Mesh::Vertex_index v : CGAL::vertices_around_face(m->halfedge(f), *m)) {
                    const Point& p = m->point(v);
                    // Corners are written face by face without sharing: nine doubles per marked
                    // face, so two crossing triangles give eighteen.
                    points->insert(points->end(), {p.x() + o.x, p.y() + o.y, p.z() + o.z});
                }
            }
        }
        if (fault)
            return failWith(error, fault);
        return true;
    } catch (...) {
        if (points)
            points->clear();
        return failWith(error, "布尔检查失败");
    }
}

// The return value tells whether a filled mesh was written; its quality goes to `status`. The call
// can thus return true with a status that reports self-intersection.
bool Tools_CGAL_HoleFilling(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                            std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                            std::pair<bool, std::string>* status)
{
    try {
        if (!outCoords || !outIdx)
            return false;
        clearOutputs(outCoords, outIdx);
        Origin o;
        Mesh m;
        if (const char* why = oneMesh(coords, idx, o, m))
            return failWith(status ? &status->second : nullptr, why);
        if (!fillHoles(m))
            return failWith(status ? &status->second : nullptr, "有未能填充的孔洞");
        meshToSoup(m, o, *outCoords, *outIdx);
        if (status)
            *status = meshVerdict(m, true);
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        return false;
    }
}

bool Tools_CGAL_Repair(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                       std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                       std::pair<bool, std::string>* status)
{
    try {
        if (!outCoords || !outIdx)
            return false;
        clearOutputs(outCoords, outIdx);
        if (!soupIsSound(coords, idx) || idx->empty())
            return failWith(status ? &status->second : nullptr, "无效的三角形列表");
        // The soup: equal corners merged, degenerate and repeated triangles
        // dropped, the triangles turned alike, then sewn along equal edges.
        const Origin o = originOf(*coords);
        std::vector<Point> points;
        std::vector<std::array<std::size_t, 3>> faces;
        for (size_t i = 0; i + 2 < coords->size(); i += 3)
            points.emplace_back((*coords)[i] - o.x, (*coords)[i + 1] - o.y, (*coords)[i + 2] - o.z);
        for (size_t i = 0; i + 2 < idx->size(); i += 3)
            faces.push_back({static_cast<std::size_t>((*idx)[i]),
                             static_cast<std::size_t>((*idx)[i + 1]),
                             static_cast<std::size_t>((*idx)[i + 2])});
        // Merging can renumber and drop points, so from here on the faces must be read with the
        // changed `points`, not with the input lists.
        PMP::repair_polygon_soup(points, faces);
        std::vector<std::array<std::size_t, 3>> kept;
        // Three distinct corners can still lie on one line. Such a triangle has no area and no
        // normal, so it is dropped before orientation and building.
        for (const auto& f : faces)
            if (!CGAL::collinear(points[f[0]], points[f[1]], points[f[2]]))
                kept.push_back(f);
        if (kept.empty())
            return failWith(status ? &status->second : nullptr, "无可用的三角形");
        // Orientation also duplicates points where the triangles do not form a manifold, which the
        // conversion to a mesh below depends on. Its result is therefore not needed as a verdict.
        PMP::orient_polygon_soup(points, kept);
        Mesh m;
        PMP::polygon_soup_to_polygon_mesh(points, kept, m);
        // Stitching joins border edges with equal end points, so it can close seams that the
        // duplicated points opened.
        PMP::stitch_borders(m);
        PMP::remove_isolated_vertices(m);
        m.collect_garbage();
        // The order of the conditions matters: asking whether a mesh bounds a volume makes sense
        // only once it is known to be closed and free of crossings.
        if (CGAL::is_closed(m) && !PMP::does_self_intersect(m) && !PMP::does_bound_a_volume(m))
            PMP::orient_to_bound_a_volume(m);
        meshToSoup(m, o, *outCoords, *outIdx);
        // `solid` is false here, so a repaired surface that still has borders can get a good
        // status.
        if (status)
            *status = meshVerdict(m, false);
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        return false;
    }
}

bool Tools_CGAL_IsotropicRemeshing(
    const std::vector<double>* coords, const std::vector<uint64_t>* idx,
    const std::vector<uint64_t>* extra, const std::vector<uint64_t>* faceList,
    const std::vector<uint64_t>* unused, std::vector<double>* outCoords,
    std::vector<uint64_t>* outIdx, double targetLength, double iterations, double relaxation,
    double reserved, bool keepBorders, std::string* error, std::pair<bool, std::string>* status)
{
    (void)unused;
    (void)reserved;
    try {
        if (!outCoords || !outIdx)
            return failWith(error, "缺少输出列表");
        clearOutputs(outCoords, outIdx);
        // The negated comparison also refuses NaN, which compares false with everything; isfinite
        // then refuses infinity.
        if (!(targetLength > 0.0) || !std::isfinite(targetLength))
            return failWith(error, "无效的目标边长");
        if (!soupIsSound(coords, idx) || idx->empty())
            return failWith(error, "无效的三角形列表");
        const Origin o = originOf(*coords);
        Mesh m;
        if (!soupToMesh(*coords, *idx, o, m, extra))
            return failWith(error, "无可用的三角形");
        // Taken before remeshing, so that the result is held to closedness only if the input had
        // it.
        const bool wasClosed = CGAL::is_closed(m);
        // The faces to remesh: the listed ones (numbers of the mesh's
        // faces), or all.
        std::vector<Face> region;
        // Numbers beyond the last face are skipped. A null or empty list means the whole mesh, but
        // a list with no usable number ends in the error below.
        if (faceList && !faceList->empty()) {
            for (uint64_t f : *faceList)
                if (f < m.number_of_faces())
                    region.push_back(Face(static_cast<Mesh::size_type>(f)));
        } else {
            region.assign(m.faces().begin(), m.faces().end());
        }
        if (region.empty())
            return failWith(error, "无待重划分的三角形");
        // Clamped before the cast, since converting a double too large for unsigned is undefined.
        // 2.7 gives 2 and 500 gives 100; values below 1 and NaN fall back to 3.
        const unsigned n =
            iterations >= 1.0 ? static_cast<unsigned>(std::min(iterations, 100.0)) : 3u;
        // Unlike the iterations, zero is accepted here and turns relaxation off; a negative value
        // or NaN gives 1.
        const unsigned r =
            relaxation >= 0.0 ? static_cast<unsigned>(std::min(relaxation, 100.0)) : 1u;
        if (keepBorders) {
            // Kept border edges must not be longer than the remeshing
            // allows: split them first.
            std::vector<Mesh::Edge_index> border;
            // Collected into a list first, because splitting adds edges to the mesh this loop
            // walks over.
            for (Mesh::Edge_index e : m.edges())
                if (m.is_border(e))
                    border.push_back(e);
            PMP::split_long_edges(border, targetLength, m);
        }
        PMP::isotropic_remeshing(region, targetLength, m,
                                 CGAL::parameters::number_of_iterations(n)
                                     .number_of_relaxation_steps(r)
                                     .protect_constraints(keepBorders));
        m.collect_garbage();
        meshToSoup(m, o, *outCoords, *outIdx);
        if (status) {
            // The verdict is the self-check's: a closed result must also
            // bound its volume with outward faces.
            *status = meshVerdict(m, wasClosed);
            // Both facing tests need a closed mesh without crossings, which the passed verdict has
            // just established; hence the test of status->first before them.
            if (status->first && wasClosed &&
                (!PMP::does_bound_a_volume(m) || !PMP::is_outward_oriented(m)))
                *status = Status(false, "三角网法向未朝外");
        }
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        return failWith(error, "各向同性重划分失败");
    }
}

// Writes three doubles per face to `faceNormals` and nine to `cornerNormals`, three for each
// corner. They carry no indices: their place follows the mesh's face order and, within a face, the
// halfedges starting at m.halfedge(f).
bool Tools_CGAL_ComputeNormals(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                               std::vector<double>* outCoords, std::vector<double>* cornerNormals,
                               std::vector<uint64_t>* outIdx, std::vector<double>* faceNormals)
{
    try {
        if (!outCoords || !cornerNormals || !outIdx || !faceNormals)
            return false;
        clearOutputs(outCoords, outIdx);
        cornerNormals->clear();
        faceNormals->clear();
        Origin o;
        Mesh m;
        if (oneMesh(coords, idx, o, m))
            return false;
        // Face normals are computed once up front, since a corner reads those of its neighbours as
        // well as its own.
        auto fnormals = m.add_property_map<Face, K::Vector_3>("f:n", CGAL::NULL_VECTOR).first;
        PMP::compute_face_normals(m, fnormals);
        meshToSoup(m, o, *outCoords, *outIdx);
        // A corner's normal averages, weighted by their angle at the corner,
        // the faces around it that bend from the corner's own face by less
        // than 30 degrees: the edges of a box stay sharp, a shallow apex is
        // smooth.
        const double crease = std::cos(30.0 * 3.141592653589793 / 180.0);
        for (Face f : m.faces()) {
            const K::Vector_3& n = fnormals[f];
            faceNormals->insert(faceNormals->end(), {n.x(), n.y(), n.z()});
            for (Halfedge h : CGAL::halfedges_around_face(m.halfedge(f), m)) {
                const Mesh::Vertex_index v = m.target(h);
                double sum[3] = {0.0, 0.0, 0.0};
                // Walks the faces around the corner's vertex. On a border one of these halfedges
                // has no face and is skipped.
                for (Halfedge g : CGAL::halfedges_around_target(v, m)) {
                    const Face other = m.face(g);
                    if (other == Mesh::null_face())
                        continue;
                    const K::Vector_3& gn = fnormals[other];
                    // The product of two unit normals is the cosine of the bend, and the limit is
                    // about 0.866. Box sides give 0 and are left out; a bend of 20 degrees gives
                    // 0.94 and is averaged in. The face itself is exempt from the test.
                    if (other != f && CGAL::to_double(gn * n) < crease)
                        continue;
                    // Both edges of face `other` that meet at `v`, taken as vectors leaving `v`,
                    // so the angle between them is the face's angle there.
                    const K::Vector_3 in = m.point(m.source(g)) - m.point(v);
                    const K::Vector_3 out = m.point(m.target(m.next(g))) - m.point(v);
                    const double li = std::sqrt(CGAL::to_double(in.squared_length()));
                    const double lo = std::sqrt(CGAL::to_double(out.squared_length()));
                    // An edge of no length has no direction, and the division below would fail on
                    // it.
                    if (li == 0.0 || lo == 0.0)
                        continue;
                    // Rounding can push the quotient slightly past 1 or -1, where acos returns NaN
                    // and would spoil the whole sum.
                    const double c =
                        std::max(-1.0, std::min(1.0, CGAL::to_double(in * out) / (li * lo)));
                    // Weighting by angle keeps the result independent of how a flat side is cut:
                    // one triangle with 90 degrees at the corner counts as much as two with 45.
                    const double w = std::acos(c);
                    sum[0] += w * CGAL::to_double(gn.x());
                    sum[1] += w * CGAL::to_double(gn.y());
                    sum[2] += w * CGAL::to_double(gn.z());
                }
                const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
                // The sum can vanish, for instance when the edges at the corner have no length.
                // The face's own normal is then used, so a corner still gets its three numbers.
                if (len > 0.0)
                    cornerNormals->insert(cornerNormals->end(),
                                          {sum[0] / len, sum[1] / len, sum[2] / len});
                else
                    cornerNormals->insert(cornerNormals->end(), {n.x(), n.y(), n.z()});
            }
        }
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        if (cornerNormals)
            cornerNormals->clear();
        if (faceNormals)
            faceNormals->clear();
        return false;
    }
}

// Writes one closed polyline per border cycle, one after another in `lineCoords`; `counts` tells
// the reader where each ends.
bool Tools_CGAL_GetPolylines(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                             std::vector<double>* lineCoords, std::vector<uint64_t>* counts,
                             std::string* error)
{
    try {
        if (!lineCoords || !counts)
            return failWith(error, "缺少输出列表");
        clearOutputs(lineCoords, counts);
        Origin o;
        Mesh m;
        if (const char* why = oneMesh(coords, idx, o, m))
            return failWith(error, why);
        std::vector<Halfedge> cycles;
        PMP::extract_boundary_cycles(m, std::back_inserter(cycles));
        for (Halfedge start : cycles) {
            uint64_t n = 0;
            Halfedge h = start;
            // For a border halfedge, next leads to the following edge of the same hole, so the
            // walk returns to `start` after one round.
            do {
                const Point& p = m.point(m.source(h));
                lineCoords->insert(lineCoords->end(), {p.x() + o.x, p.y() + o.y, p.z() + o.z});
                ++n;
                h = m.next(h);
            } while (h != start);
            const Point& p = m.point(m.source(start)); // closed: the first point again
            lineCoords->insert(lineCoords->end(), {p.x() + o.x, p.y() + o.y, p.z() + o.z});
            // Counts doubles, not points, with the repeated first point included: a triangular
            // hole has n = 3, four points and a count of 12.
            counts->push_back(3 * (n + 1));
        }
        // A closed mesh has no border cycles, and that is reported as a failure, not as an empty
        // success.
        if (counts->empty())
            return failWith(error, "三角网无边界");
        return true;
    } catch (...) {
        clearOutputs(lineCoords, counts);
        return failWith(error, "边界线提取失败");
    }
}

bool Tools_CIM_Simplification(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
                              std::vector<double>* outCoords, std::vector<uint64_t>* outIdx,
                              double ratio, std::pair<bool, std::string>* status)
{
    namespace SMS = CGAL::Surface_mesh_simplification;
    try {
        if (!outCoords || !outIdx)
            return false;
        clearOutputs(outCoords, outIdx);
        // Written as a negated range so that NaN is refused along with zero, negative values and
        // ratios above 1.
        if (!(ratio > 0.0 && ratio <= 1.0))
            return failWith(status ? &status->second : nullptr, "无效的简化比例");
        Origin o;
        Mesh m;
        if (const char* why = oneMesh(coords, idx, o, m))
            return failWith(status ? &status->second : nullptr, why);
        const bool wasClosed = CGAL::is_closed(m);
        // The ratio applies to the number of edges, not faces. With 3000 edges and 0.25,
        // collapsing goes on until fewer than 750 remain, or ends sooner when no edge can be
        // collapsed.
        SMS::Count_ratio_stop_predicate<Mesh> stop(ratio);
        SMS::edge_collapse(m, stop);
        // Collapsed elements are merely marked as removed until now; this drops them and closes
        // the gaps in the numbering before the mesh is written out.
        m.collect_garbage();
        meshToSoup(m, o, *outCoords, *outIdx);
        // The simplified mesh is written even when the verdict is bad, for example if collapsing
        // made faces cross. Callers must read `status` besides the return value.
        if (status)
            *status = meshVerdict(m, wasClosed);
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        return false;
    }
}
}
