// Operations between two triangle meshes given as triangle soups: their
// intersection polylines, and the corefinement of two solids with each
// triangle of either classified against the other. All coordinates are
// taken relative to one local origin so that survey coordinates keep their
// precision.
#include "Quorrin.h"
#include "QuorrinSoup.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/boost/graph/copy_face_graph.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace quorrin;
namespace PMP = CGAL::Polygon_mesh_processing;

// Codes of the classification: inside, outside, on the other surface facing
// the same way, facing the opposite way, undetermined.
enum : uint64_t { kInside = 0, kOutside = 1, kSame = 2, kOpposite = 3, kUndetermined = 4 };

using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

// Not normalised: its length is twice the face's area, and it is zero for a face without area.
// `classify` uses only the sign of the product of two such normals, for which length does not
// matter.
K::Vector_3 faceNormal(const Mesh& m, Mesh::Face_index f)
{
    auto h = m.halfedge(f);
    const Point& a = m.point(m.source(h));
    const Point& b = m.point(m.target(h));
    const Point& c = m.point(m.target(m.next(h)));
    return CGAL::cross_product(b - a, c - a);
}

// Each face of `mesh` against the solid `other`, at the face's centroid: on
// the other's surface (within `onTol`) by the facing of the nearest face,
// else inside or outside by a ray test of the closed other.
void classify(const Mesh& mesh, const Mesh& other, bool assumeOutside, double onTol,
              std::vector<uint64_t>& codes)
{
    // One code is pushed for each face, in the order of `mesh.faces()`; every path through the
    // loop must push exactly one or the codes shift against the triangles.
    codes.clear();
    codes.reserve(mesh.number_of_faces());
    // The tree refers to the faces of `other`, which must not change while it is in use. `side` is
    // declared after it and borrows it, so it is also destroyed first.
    Tree tree(faces(other).first, faces(other).second, other);
    tree.accelerate_distance_queries();
    const bool closed = CGAL::is_closed(other);
    std::unique_ptr<CGAL::Side_of_triangle_mesh<Mesh, K>> side;
    if (closed)
        side.reset(new CGAL::Side_of_triangle_mesh<Mesh, K>(tree));
    for (Mesh::Face_index f : mesh.faces()) {
        auto h = mesh.halfedge(f);
        // One point can stand for the face only because the caller has cut both meshes along each
        // other beforehand.
        const Point c = CGAL::centroid(mesh.point(mesh.source(h)), mesh.point(mesh.target(h)),
                                       mesh.point(mesh.target(mesh.next(h))));
        const auto near = tree.closest_point_and_primitive(c);
        // Tested before the ray test, since a centroid on the surface, moved a little by rounding,
        // could fall on either side by chance.
        if (std::sqrt(CGAL::to_double(CGAL::squared_distance(c, near.first))) <= onTol) {
            // Normals (0, 0, 1) and (0, 0, -1) give -1, facing opposite ways. A product of zero,
            // from a face without area or one at a right angle, decides nothing.
            const double dot = faceNormal(mesh, f) * faceNormal(other, near.second);
            codes.push_back(dot > 0.0 ? kSame : (dot < 0.0 ? kOpposite : kUndetermined));
            continue;
        }
        // An open mesh has no inside to test against, so the caller's `assumeOutside` decides
        // between outside and undetermined.
        if (!side) {
            codes.push_back(assumeOutside ? kOutside : kUndetermined);
            continue;
        }
        switch ((*side)(c)) {
        case CGAL::ON_BOUNDED_SIDE:
            codes.push_back(kInside);
            break;
        case CGAL::ON_UNBOUNDED_SIDE:
            codes.push_back(kOutside);
            break;
        default:
            codes.push_back(assumeOutside ? kOutside : kUndetermined);
        }
    }
}

// The sum of two boxes is the box around both, so this is the diagonal of the two meshes together.
double diagonal(const Mesh& a, const Mesh& b)
{
    CGAL::Bbox_3 box = PMP::bbox(a) + PMP::bbox(b);
    const double dx = box.xmax() - box.xmin(), dy = box.ymax() - box.ymin(),
                 dz = box.zmax() - box.zmin();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

extern "C" {

// Writes the polylines one after another into `coords`, with their lengths in `counts`, moved back
// from the local origin. `error` and `status` may be null; `status` is written only when the
// intersection was computed.
bool Tools_CGAL_IntersectPolylines(const std::vector<double>* coordsA,
                                   const std::vector<uint64_t>* idxA,
                                   const std::vector<double>* coordsB,
                                   const std::vector<uint64_t>* idxB, std::vector<double>* coords,
                                   std::vector<uint64_t>* counts, std::string* error,
                                   std::pair<bool, std::string>* status)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    try {
        if (!coords || !counts)
            return fail("missing output list");
        Origin o;
        Mesh a, b;
        // `twoMeshes` gives back a reason when the input cannot be used, and null when both meshes
        // are ready.
        if (const char* why = twoMeshes(coordsA, idxA, coordsB, idxB, o, a, b))
            return fail(why);
        std::vector<std::vector<Point>> lines;
        PMP::surface_intersection(a, b, std::back_inserter(lines));
        coords->clear();
        counts->clear();
        for (const std::vector<Point>& line : lines) {
            if (line.empty())
                continue;
            for (const Point& p : line) {
                coords->push_back(p.x() + o.x);
                coords->push_back(p.y() + o.y);
                coords->push_back(p.z() + o.z);
            }
            // Counts doubles, not points: a polyline of 4 points adds 12.
            counts->push_back(3 * line.size());
        }
        if (status)
            *status = {true, std::string()};
        // Meshes that do not meet give false as well, but with `status` true and `error`
        // untouched; that is how a caller tells them from a failure.
        return !counts->empty();
    } catch (...) {
        return fail("intersection failed");
    }
}

// Cuts both meshes along their common lines, then gives every resulting triangle a code against
// the other mesh. The code lists follow the face order of the cut meshes, so they fit the written
// triangles only while `meshToSoup` keeps that order.
bool Bool_CGAL_SplitClassify(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                             const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                             bool assumeOutside, std::vector<double>* outCoordsA,
                             std::vector<uint64_t>* outIdxA, std::vector<uint64_t>* codesA,
                             std::vector<double>* outCoordsB, std::vector<uint64_t>* outIdxB,
                             std::vector<uint64_t>* codesB, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    try {
        if (!outCoordsA || !outIdxA || !codesA || !outCoordsB || !outIdxB || !codesB)
            return fail("missing output list");
        Origin o;
        Mesh a, b;
        if (const char* why = twoMeshes(coordsA, idxA, coordsB, idxB, o, a, b))
            return fail(why);
        // Each mesh is cut along the other; the classification then holds
        // for whole triangles.
        PMP::corefine(a, b);
        // Grows with the size of the meshes, as rounding does: a diagonal of 2000 gives 2e-6,
        // while anything up to 1 gives 1e-9.
        const double onTol = 1e-9 * std::max(1.0, diagonal(a, b));
        // Both calls come after the cut and only read the meshes, so the second sees the same
        // faces as the first.
        classify(a, b, assumeOutside, onTol, *codesA);
        classify(b, a, assumeOutside, onTol, *codesB);
        meshToSoup(a, o, *outCoordsA, *outIdxA);
        meshToSoup(b, o, *outCoordsB, *outIdxB);
        return true;
    } catch (...) {
        return fail("corefinement failed");
    }
}
// Parts a surface by a closed polyhedron into triangles inside and outside, both lists indexing
// the one `outCoords`. A closed surface with `solid` set goes through two booleans, which cap the
// cut; any other is only cut open and sorted by centroid.
bool Tools_CIM_DivideSurfaceByPolyhedron(
    const std::vector<double>* polyCoords, const std::vector<uint64_t>* polyIdx,
    const std::vector<double>* coords, const std::vector<uint64_t>* idx,
    std::vector<double>* outCoords, std::vector<uint64_t>* allIdx, std::vector<uint64_t>* insideIdx,
    std::vector<uint64_t>* outsideIdx, bool solid, std::string* error,
    std::pair<bool, std::string>* insideStatus, std::pair<bool, std::string>* outsideStatus)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    // Also called from the handler below, so an exception halfway leaves empty lists and no
    // partial result. It tests for null itself because the handler does not.
    auto clearAll = [&]() {
        for (std::vector<uint64_t>* l : {allIdx, insideIdx, outsideIdx})
            if (l)
                l->clear();
        if (outCoords)
            outCoords->clear();
    };
    try {
        if (!outCoords || !allIdx || !insideIdx || !outsideIdx)
            return fail("缺少输出列表");
        clearAll();
        Origin o;
        Mesh surface, polyhedron;
        if (const char* why = twoMeshes(coords, idx, polyCoords, polyIdx, o, surface, polyhedron))
            return fail(why);
        if (!CGAL::is_closed(polyhedron))
            return fail("多面体不封闭");
        // The booleans take the side away from the normals as the solid, so a polyhedron turned
        // inward would stand for all the space around it.
        if (!PMP::does_bound_a_volume(polyhedron))
            PMP::orient_to_bound_a_volume(polyhedron);
        // The surface is cut along the polyhedron; each of its triangles
        // then lies inside or outside as a whole. A closed surface (`solid`)
        // is closed again along the cut on both sides.
        if (solid && CGAL::is_closed(surface)) {
            // The corefinement cuts new edges into both of its operands. Each boolean therefore
            // works on copies, and `cutter` is set afresh from `polyhedron` before the second.
            Mesh inside = surface, outside = surface, cutter = polyhedron;
            PMP::corefine_and_compute_intersection(inside, cutter, inside);
            cutter = polyhedron;
            PMP::corefine_and_compute_difference(outside, cutter, outside);
            surface.clear();
            surface = inside;
            // Must be read before the outside part is appended, as it is the border between the
            // two. With 12 faces inside and 20 outside, triangles 0 to 11 go to `insideIdx` and 12
            // to 31 to `outsideIdx`.
            const auto firstOutside = surface.number_of_faces();
            CGAL::copy_face_graph(outside, surface);
            meshToSoup(surface, o, *outCoords, *allIdx);
            for (size_t t = 0; 3 * t < allIdx->size(); ++t) {
                std::vector<uint64_t>* to = t < firstOutside ? insideIdx : outsideIdx;
                to->insert(to->end(), allIdx->begin() + 3 * t, allIdx->begin() + 3 * t + 3);
            }
        } else {
            PMP::split(surface, polyhedron);
            // Drops elements marked as removed, so that the faces are numbered without gaps before
            // they are written and walked.
            surface.collect_garbage();
            meshToSoup(surface, o, *outCoords, *allIdx);
            // Built after the cut, so that it refers to the polyhedron as it is from here on.
            Tree tree(faces(polyhedron).first, faces(polyhedron).second, polyhedron);
            const CGAL::Side_of_triangle_mesh<Mesh, K> side(tree);
            size_t t = 0;
            for (Mesh::Face_index f : surface.faces()) {
                auto h = surface.halfedge(f);
                const Point c = CGAL::centroid(surface.point(surface.source(h)),
                                               surface.point(surface.target(h)),
                                               surface.point(surface.target(surface.next(h))));
                // A centroid exactly on the polyhedron counts as inside; unlike `classify`, this
                // has no separate code for it.
                std::vector<uint64_t>* to =
                    side(c) == CGAL::ON_UNBOUNDED_SIDE ? outsideIdx : insideIdx;
                // Pairs the t-th face with the t-th index triple, which relies on `meshToSoup`
                // writing the faces in the order of `surface.faces()`.
                to->insert(to->end(), allIdx->begin() + 3 * t, allIdx->begin() + 3 * t + 3);
                ++t;
            }
        }
        // Each part reports for itself, whatever the function returns: a surface wholly outside
        // sets `insideStatus` false and `outsideStatus` true.
        if (insideStatus)
            *insideStatus = insideIdx->empty()
                                ? std::pair<bool, std::string>(false, "多面体内无三角形")
                                : std::pair<bool, std::string>(true, "成功");
        if (outsideStatus)
            *outsideStatus = outsideIdx->empty()
                                 ? std::pair<bool, std::string>(false, "多面体外无三角形")
                                 : std::pair<bool, std::string>(true, "成功");
        // Nothing inside counts as failure, yet the lists are kept: `outCoords`, `allIdx` and
        // `outsideIdx` still hold the outside triangles.
        if (insideIdx->empty())
            return fail("曲面与多面体不相交");
        return true;
    } catch (...) {
        clearAll();
        return fail("曲面分割失败");
    }
}
}
