// Operations between two triangle meshes given as triangle soups: their
// intersection polylines, and the corefinement of two solids with each
// triangle of either classified against the other. All coordinates are
// taken relative to one local origin so that survey coordinates keep their
// precision.
#include "Quorrin.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

struct Origin {
    double x = 0.0, y = 0.0, z = 0.0;
};

bool soupIsSound(const std::vector<double>* coords, const std::vector<uint64_t>* idx)
{
    if (!coords || !idx || coords->size() % 3 != 0 || idx->size() % 3 != 0)
        return false;
    const uint64_t n = coords->size() / 3;
    for (uint64_t i : *idx)
        if (i >= n)
            return false;
    for (double d : *coords)
        if (!std::isfinite(d))
            return false;
    return true;
}

// The soup as a mesh: coincident corners merged, degenerate and repeated
// triangles dropped; the orientation is kept as given unless the triangles
// do not form an oriented surface, when they are made consistent.
bool soupToMesh(const std::vector<double>& coords, const std::vector<uint64_t>& idx,
                const Origin& o, Mesh& mesh)
{
    std::vector<Point> points;
    points.reserve(coords.size() / 3);
    for (size_t i = 0; i + 2 < coords.size(); i += 3)
        points.emplace_back(coords[i] - o.x, coords[i + 1] - o.y, coords[i + 2] - o.z);
    std::vector<std::array<std::size_t, 3>> faces;
    faces.reserve(idx.size() / 3);
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        faces.push_back({static_cast<std::size_t>(idx[i]), static_cast<std::size_t>(idx[i + 1]),
                         static_cast<std::size_t>(idx[i + 2])});
    PMP::repair_polygon_soup(points, faces);
    if (faces.empty())
        return false;
    if (!PMP::is_polygon_soup_a_polygon_mesh(faces))
        PMP::orient_polygon_soup(points, faces);
    mesh.clear();
    PMP::polygon_soup_to_polygon_mesh(points, faces, mesh);
    return !CGAL::is_empty(mesh);
}

void meshToSoup(const Mesh& mesh, const Origin& o, std::vector<double>& coords,
                std::vector<uint64_t>& idx)
{
    coords.clear();
    idx.clear();
    std::map<Mesh::Vertex_index, uint64_t> number;
    for (Mesh::Vertex_index v : mesh.vertices()) {
        number[v] = coords.size() / 3;
        const Point& p = mesh.point(v);
        coords.push_back(p.x() + o.x);
        coords.push_back(p.y() + o.y);
        coords.push_back(p.z() + o.z);
    }
    for (Mesh::Face_index f : mesh.faces())
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
            idx.push_back(number[v]);
}

// Codes of the classification: inside, outside, on the other surface facing
// the same way, facing the opposite way, undetermined.
enum : uint64_t { kInside = 0, kOutside = 1, kSame = 2, kOpposite = 3, kUndetermined = 4 };

using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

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
    codes.clear();
    codes.reserve(mesh.number_of_faces());
    Tree tree(faces(other).first, faces(other).second, other);
    tree.accelerate_distance_queries();
    const bool closed = CGAL::is_closed(other);
    std::unique_ptr<CGAL::Side_of_triangle_mesh<Mesh, K>> side;
    if (closed)
        side.reset(new CGAL::Side_of_triangle_mesh<Mesh, K>(tree));
    for (Mesh::Face_index f : mesh.faces()) {
        auto h = mesh.halfedge(f);
        const Point c = CGAL::centroid(mesh.point(mesh.source(h)), mesh.point(mesh.target(h)),
                                       mesh.point(mesh.target(mesh.next(h))));
        const auto near = tree.closest_point_and_primitive(c);
        if (std::sqrt(CGAL::to_double(CGAL::squared_distance(c, near.first))) <= onTol) {
            const double dot = faceNormal(mesh, f) * faceNormal(other, near.second);
            codes.push_back(dot > 0.0 ? kSame : (dot < 0.0 ? kOpposite : kUndetermined));
            continue;
        }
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

double diagonal(const Mesh& a, const Mesh& b)
{
    CGAL::Bbox_3 box = PMP::bbox(a) + PMP::bbox(b);
    const double dx = box.xmax() - box.xmin(), dy = box.ymax() - box.ymin(),
                 dz = box.zmax() - box.zmin();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Both soups as meshes about the first one's first point; the reason of a
// refusal, or null.
const char* twoMeshes(const std::vector<double>* coordsA, const std::vector<uint64_t>* idxA,
                      const std::vector<double>* coordsB, const std::vector<uint64_t>* idxB,
                      Origin& o, Mesh& a, Mesh& b)
{
    if (!soupIsSound(coordsA, idxA) || !soupIsSound(coordsB, idxB))
        return "invalid triangle lists";
    if (coordsA->empty() || coordsB->empty())
        return "empty mesh";
    o = Origin{(*coordsA)[0], (*coordsA)[1], (*coordsA)[2]};
    if (!soupToMesh(*coordsA, *idxA, o, a) || !soupToMesh(*coordsB, *idxB, o, b))
        return "no usable triangle";
    return nullptr;
}

} // namespace

extern "C" {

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
            counts->push_back(3 * line.size());
        }
        if (status)
            *status = {true, std::string()};
        return !counts->empty();
    } catch (...) {
        return fail("intersection failed");
    }
}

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
        const double onTol = 1e-9 * std::max(1.0, diagonal(a, b));
        classify(a, b, assumeOutside, onTol, *codesA);
        classify(b, a, assumeOutside, onTol, *codesB);
        meshToSoup(a, o, *outCoordsA, *outIdxA);
        meshToSoup(b, o, *outCoordsB, *outIdxB);
        return true;
    } catch (...) {
        return fail("corefinement failed");
    }
}
}
