/*
 * Computes reference results for mesh operations with CGAL, behind plain point, triangle and
 * polyline types. Input doubles become CGAL objects in the toCgal overloads, and results are
 * turned back into doubles on the way out. Mesh owns a CGAL surface mesh that the free functions
 * and Locator reach through impl(), while TriangleTree and the double-precision checks work on
 * loose triangles. Many operations need triangle faces, and those about volume or inside and
 * outside need a closed mesh as well; the caller has to see to that.
 */
#include "CgalReference.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <list>
#include <map>
#include <tuple>

namespace CgalReference {

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = K::Point_3;
using SMesh = CGAL::Surface_mesh<P3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// This kernel stores coordinates as doubles, so the conversion loses nothing.
P3 toCgal(const Point& p) { return P3(p.x, p.y, p.z); }
// The coefficients of ax + by + cz + d = 0 pass through without being normalised.
K::Plane_3 toCgal(const Plane& p) { return K::Plane_3(p.a, p.b, p.c, p.d); }

} // namespace

struct Mesh::Impl {
    SMesh mesh;
};

Mesh::Mesh() : impl_(std::make_unique<Impl>()) {}
Mesh::~Mesh() = default;
// Copies the CGAL mesh itself, so the two objects share nothing afterwards.
Mesh::Mesh(const Mesh& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
// Starts with an Impl of its own and swaps, so the moved-from mesh is left empty but still usable
// rather than holding a null pointer.
Mesh::Mesh(Mesh&& other) noexcept : impl_(std::make_unique<Impl>())
{
    std::swap(impl_, other.impl_);
}
Mesh& Mesh::operator=(const Mesh& other)
{
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}
// The source ends up with this mesh's former content, not an empty one; moving a mesh onto itself
// changes nothing.
Mesh& Mesh::operator=(Mesh&& other) noexcept
{
    std::swap(impl_, other.impl_);
    return *this;
}

// Vertices are added in order, so point i becomes vertex i, and points at equal places stay
// separate. The face indexes must lie within points.
Mesh Mesh::indexed(const std::vector<Point>& points, const std::vector<std::array<int, 3>>& faces)
{
    Mesh out;
    SMesh& m = out.impl_->mesh;
    std::vector<SMesh::Vertex_index> v;
    v.reserve(points.size());
    for (const Point& p : points)
        v.push_back(m.add_vertex(toCgal(p)));
    for (const auto& f : faces)
        m.add_face(v[std::size_t(f[0])], v[std::size_t(f[1])], v[std::size_t(f[2])]);
    return out;
}

// Accepts faces that touch in a non-manifold way. Orienting the soup may flip faces and duplicates
// points where the surface pinches: two cubes sharing one corner have 15 points but give 16
// vertices. Vertex numbers therefore need not match the input.
Mesh Mesh::indexedSplittingPinches(const std::vector<Point>& points,
                                   const std::vector<std::array<int, 3>>& faces)
{
    std::vector<P3> soupPoints;
    for (const Point& p : points)
        soupPoints.push_back(toCgal(p));
    std::vector<std::vector<std::size_t>> polygons;
    for (const auto& f : faces)
        polygons.push_back({std::size_t(f[0]), std::size_t(f[1]), std::size_t(f[2])});
    PMP::orient_polygon_soup(soupPoints, polygons);
    Mesh out;
    PMP::polygon_soup_to_polygon_mesh(soupPoints, polygons, out.impl_->mesh);
    return out;
}

Mesh Mesh::soup(const std::vector<Point>& points, const std::vector<std::array<int, 3>>& faces,
                bool& polygonMesh)
{
    Mesh out;
    std::vector<P3> pts;
    pts.reserve(points.size());
    for (const Point& p : points)
        pts.push_back(toCgal(p));
    std::vector<std::vector<std::size_t>> polygons;
    polygons.reserve(faces.size());
    for (const auto& f : faces)
        polygons.push_back({std::size_t(f[0]), std::size_t(f[1]), std::size_t(f[2])});
    // The conversion requires a soup that forms a manifold, consistently wound mesh, so this is
    // tested first. On false the returned mesh stays empty; nothing is reoriented or split to make
    // it fit.
    polygonMesh = PMP::is_polygon_soup_a_polygon_mesh(polygons);
    if (polygonMesh)
        PMP::polygon_soup_to_polygon_mesh(pts, polygons, out.impl_->mesh);
    return out;
}

// Builds a mesh from loose triangles by joining corners whose coordinates are exactly equal; no
// tolerance is applied. A single refused face discards everything and gives an empty mesh, which
// an empty input gives too.
Mesh Mesh::ofTriangles(const std::vector<Triangle>& triangles)
{
    Mesh out;
    SMesh& m = out.impl_->mesh;
    std::map<std::tuple<double, double, double>, SMesh::Vertex_index> at;
    for (const Triangle& t : triangles) {
        SMesh::Vertex_index v[3];
        for (unsigned k = 0; k < 3; ++k) {
            const auto key = std::make_tuple(t[k].x, t[k].y, t[k].z);
            auto it = at.find(key);
            // The vertex is created only on a miss, because creating it for each corner would
            // leave unused vertices in the mesh.
            if (it == at.end())
                it = at.emplace(key, m.add_vertex(toCgal(t[k]))).first;
            v[k] = it->second;
        }
        if (m.add_face(v[0], v[1], v[2]) == SMesh::null_face())
            return Mesh();
    }
    return out;
}

// The returned number is the one addFace expects.
std::size_t Mesh::addVertex(const Point& p)
{
    return std::size_t(impl_->mesh.add_vertex(toCgal(p)));
}

// Takes polygons of any length, wound in the given order. False means the mesh refused the face,
// for instance because an edge already has a face on that side.
bool Mesh::addFace(const std::vector<std::size_t>& vertices)
{
    std::vector<SMesh::Vertex_index> v;
    v.reserve(vertices.size());
    for (std::size_t i : vertices)
        v.push_back(SMesh::Vertex_index(static_cast<SMesh::size_type>(i)));
    return impl_->mesh.add_face(v) != SMesh::null_face();
}

// Needed after addFace made larger polygons, before calls that work on triangles only, such as
// selfIntersects or clip.
void Mesh::triangulateFaces() { PMP::triangulate_faces(impl_->mesh); }

bool Mesh::empty() const { return impl_->mesh.is_empty(); }
std::size_t Mesh::numberOfFaces() const { return impl_->mesh.number_of_faces(); }
std::size_t Mesh::numberOfVertices() const { return impl_->mesh.number_of_vertices(); }
bool Mesh::closed() const { return CGAL::is_closed(impl_->mesh); }
bool Mesh::selfIntersects() const { return PMP::does_self_intersect(impl_->mesh); }
// Tells whether the faces would still form a polygon mesh if vertices at equal coordinates were
// one. Two separate boxes touching along a common edge pass as they stand, but merged that edge
// has four faces and the answer is false. The mesh itself is not changed.
bool Mesh::polygonMeshOnceMerged() const
{
    const auto& m = impl_->mesh;
    std::map<std::tuple<double, double, double>, std::size_t> at;
    std::vector<std::vector<std::size_t>> polygons;
    for (auto f : m.faces()) {
        std::vector<std::size_t> poly;
        for (auto v : CGAL::vertices_around_face(m.halfedge(f), m)) {
            const auto& p = m.point(v);
            // A new point gets the current map size as its number; for a known point emplace
            // inserts nothing and yields the number given earlier.
            poly.push_back(
                at.emplace(std::make_tuple(p.x(), p.y(), p.z()), at.size()).first->second);
        }
        polygons.push_back(poly);
    }
    return PMP::is_polygon_soup_a_polygon_mesh(polygons);
}
// Meaningful only for a closed triangle mesh.
bool Mesh::outwardOriented() const { return PMP::is_outward_oriented(impl_->mesh); }
// Signed by the winding: a closed mesh whose faces point inward gives a negative value.
double Mesh::volume() const { return CGAL::to_double(PMP::volume(impl_->mesh)); }
double Mesh::area() const { return CGAL::to_double(PMP::area(impl_->mesh)); }

// Keeps the part on the plane's negative side, where ax + by + cz + d is below zero. With
// closeVolume the cut of a closed mesh is capped, otherwise it is left open.
void Mesh::clip(const Plane& plane, bool closeVolume)
{
    PMP::clip(impl_->mesh, toCgal(plane), CGAL::parameters::clip_volume(closeVolume));
}

void Mesh::clip(const Mesh& by, bool closeVolume)
{
    // The clipper is taken by reference and may be corefined: a copy keeps
    // `by` as it was.
    SMesh clipper = by.impl_->mesh;
    PMP::clip(impl_->mesh, clipper, CGAL::parameters::clip_volume(closeVolume));
}

// Adds up, per connected component, the signed tetrahedra between the origin and each face. For a
// closed component the parts outside the body cancel, so the origin may lie anywhere; a shell
// wound inward, such as a void, comes out negative.
std::vector<double> Mesh::componentVolumes() const
{
    const SMesh& cg = impl_->mesh;
    std::vector<std::size_t> fcc(num_faces(cg));
    PMP::connected_components(cg, CGAL::make_property_map(fcc));
    std::map<std::size_t, std::vector<SMesh::Face_index>> faces;
    for (SMesh::Face_index f : cg.faces())
        faces[fcc[f]].push_back(f);
    std::vector<double> volumes;
    for (const auto& kv : faces) {
        double v = 0;
        for (SMesh::Face_index f : kv.second) {
            std::vector<P3> p;
            for (auto h : CGAL::halfedges_around_face(cg.halfedge(f), cg))
                p.push_back(cg.point(cg.target(h)));
            // Only the first three corners enter, so the faces must be triangles. Corners at one
            // unit along x, y and z give a determinant of 1 and a volume of 1/6.
            v += CGAL::to_double(CGAL::determinant(p[0] - CGAL::ORIGIN, p[1] - CGAL::ORIGIN,
                                                   p[2] - CGAL::ORIGIN)) /
                 6;
        }
        volumes.push_back(v);
    }
    return volumes;
}

struct Locator::Impl {
    using Primitive = CGAL::AABB_face_graph_triangle_primitive<SMesh>;
    using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

    explicit Impl(const SMesh& m)
        : mesh(m),
          tree(faces(mesh).first, faces(mesh).second, mesh),
          side(mesh)
    {
    }

    // Members are initialised in this order, and both the tree and the side test refer to this
    // copy. It must stay first, and it lets a Locator outlive the Mesh it was made from.
    const SMesh mesh;
    Tree tree;
    const CGAL::Side_of_triangle_mesh<SMesh, K> side;
};

Locator::Locator(const Mesh& mesh) : impl_(std::make_unique<Impl>(mesh.impl().mesh)) {}
Locator::~Locator() = default;

// Strictly inside: a point on the surface itself gives false.
bool Locator::inside(const Point& p) const
{
    return impl_->side(toCgal(p)) == CGAL::ON_BOUNDED_SIDE;
}

// Measured to the surface, so a point deep inside the body also has a positive distance.
double Locator::squaredDistance(const Point& p) const
{
    return CGAL::to_double(impl_->tree.squared_distance(toCgal(p)));
}

// The direction need not have unit length. The result is true for any hit, but a ray running
// within a face's plane can meet it in a segment; then isPoint stays false and at is left
// untouched, so callers must test both.
bool Locator::firstHit(const Point& origin, const Point& direction, bool& isPoint, Point& at) const
{
    const K::Ray_3 ray(toCgal(origin), K::Vector_3(direction.x, direction.y, direction.z));
    const auto hit = impl_->tree.first_intersection(ray);
    isPoint = false;
    if (!hit)
        return false;
    if (const P3* p = boost::get<P3>(&hit->first)) {
        isPoint = true;
        at = {CGAL::to_double(p->x()), CGAL::to_double(p->y()), CGAL::to_double(p->z())};
    }
    return true;
}

namespace {

K::Triangle_3 toCgal(const Triangle& t)
{
    return K::Triangle_3(toCgal(t[0]), toCgal(t[1]), toCgal(t[2]));
}

} // namespace

struct TriangleTree::Impl {
    using Primitive = CGAL::AABB_triangle_primitive<K, std::list<K::Triangle_3>::const_iterator>;
    using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

    // The tree's primitives keep iterators into this list, so it must be complete and unmoved
    // while the tree is in use.
    std::list<K::Triangle_3> faces;
    Tree tree;
};

// The triangles need not be connected or form a manifold. The list is filled first and handed to
// the tree afterwards, and the distance search is prepared here rather than at the first query.
TriangleTree::TriangleTree(const std::vector<Triangle>& triangles) : impl_(std::make_unique<Impl>())
{
    for (const Triangle& t : triangles)
        impl_->faces.push_back(toCgal(t));
    impl_->tree.insert(impl_->faces.begin(), impl_->faces.end());
    impl_->tree.accelerate_distance_queries();
}

TriangleTree::~TriangleTree() = default;

double TriangleTree::squaredDistance(const Point& p) const
{
    return CGAL::to_double(impl_->tree.squared_distance(toCgal(p)));
}

// The nearest point may lie inside a triangle, on an edge or at a corner. There must be at least
// one triangle.
Point TriangleTree::closest(const Point& p) const
{
    const P3 q = impl_->tree.closest_point(toCgal(p));
    return {CGAL::to_double(q.x()), CGAL::to_double(q.y()), CGAL::to_double(q.z())};
}

// Touching counts, even in a single shared corner, and the test is decided exactly for the given
// doubles.
bool intersect(const Triangle& a, const Triangle& b)
{
    return CGAL::do_intersect(toCgal(a), toCgal(b));
}

std::vector<Polyline> surfaceIntersection(const Mesh& a, const Mesh& b)
{
    std::vector<std::vector<P3>> lines;
    PMP::surface_intersection(a.impl().mesh, b.impl().mesh, std::back_inserter(lines));
    std::vector<Polyline> out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        Polyline l;
        l.reserve(line.size());
        for (const P3& p : line)
            l.push_back({CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())});
        out.push_back(std::move(l));
    }
    return out;
}

// A closed section comes back with its first point repeated at the end, which sliceArea uses to
// tell loops from open lines.
std::vector<Polyline> slice(const Mesh& mesh, const Plane& plane)
{
    std::vector<std::vector<P3>> lines;
    CGAL::Polygon_mesh_slicer<SMesh, K> slicer(mesh.impl().mesh);
    slicer(toCgal(plane), std::back_inserter(lines));
    std::vector<Polyline> out;
    for (const auto& line : lines) {
        Polyline l;
        for (const P3& p : line)
            l.push_back({p.x(), p.y(), p.z()});
        out.push_back(std::move(l));
    }
    return out;
}

// Projects the section loops onto a coordinate plane, measures them there and scales the sum back
// to the tilted plane. Loops nested at odd depth count as holes. Returns -1 when some line is not
// closed.
double sliceArea(const Mesh& mesh, const Plane& plane)
{
    const std::vector<Polyline> loops = slice(mesh, plane);
    // The plane's two axes: its normal's largest axis left out.
    const double n[3] = {plane.a, plane.b, plane.c};
    int drop = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(n[k]) > std::fabs(n[drop]))
            drop = k;
    // Undoes the shrinking caused by projection: normal (1, 0, 1) gives the square root of 2.
    // Dropping the largest component keeps the divisor as far from zero as possible.
    const double scale = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / std::fabs(n[drop]);
    auto uv = [drop](const Point& p) {
        const double c[3] = {p.x, p.y, p.z};
        return std::make_pair(c[(drop + 1) % 3], c[(drop + 2) % 3]);
    };
    std::vector<std::vector<std::pair<double, double>>> flat;
    for (const Polyline& l : loops) {
        // The shortest loop is a triangle with its first point repeated, hence four points. The
        // end points are compared exactly.
        if (l.size() < 4 || l.front().x != l.back().x || l.front().y != l.back().y ||
            l.front().z != l.back().z)
            return -1;
        std::vector<std::pair<double, double>> f;
        // Leaves out the repeated last point, as the loops below wrap round by themselves.
        for (std::size_t i = 0; i + 1 < l.size(); ++i)
            f.push_back(uv(l[i]));
        flat.push_back(std::move(f));
    }
    // Even-odd test along a ray towards larger x. Comparing both ends with the same strict sign
    // counts a corner at height y once, and it means the edge is never level when the division is
    // reached.
    auto inside = [](const std::vector<std::pair<double, double>>& poly, double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const auto& a = poly[i];
            const auto& b = poly[j];
            if ((a.second > y) != (b.second > y) &&
                x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
                in = !in;
        }
        return in;
    };
    double total = 0;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        double twice = 0;
        const auto& f = flat[i];
        for (std::size_t k = 0; k < f.size(); ++k) {
            const auto& a = f[k];
            const auto& b = f[(k + 1) % f.size()];
            twice += a.first * b.second - b.first * a.second;
        }
        // A point just inside the loop's first edge, where no other loop
        // runs.
        const double mx = (f[0].first + f[1].first) / 2, my = (f[0].second + f[1].second) / 2;
        // One point of the loop is enough to place it, as long as the loops do not cross each
        // other.
        int depth = 0;
        for (std::size_t j = 0; j < flat.size(); ++j)
            if (j != i && inside(flat[j], mx, my))
                ++depth;
        // A 10 by 10 square with a 4 by 4 hole holding a 1 by 1 island adds up to 100 - 16 + 1 =
        // 85. The absolute value makes the loops' direction irrelevant.
        total += (depth % 2 ? -1.0 : 1.0) * std::fabs(twice) / 2 * scale;
    }
    return total;
}

// Sums the segments between neighbouring points. A closed line needs its first point repeated to
// have its last side counted, and a line of one point adds nothing.
double length(const std::vector<Polyline>& lines)
{
    double l = 0;
    for (const Polyline& line : lines)
        for (std::size_t k = 1; k < line.size(); ++k)
            l += std::sqrt(
                CGAL::to_double(CGAL::squared_distance(toCgal(line[k - 1]), toCgal(line[k]))));
    return l;
}

// The meshes come by value because corefinement inserts the intersection edges into both inputs,
// and the caller's meshes must not change. Difference is a minus b, so the order matters there.
// out is overwritten even when the result is false, so the return value has to be checked first.
bool corefine(Mesh a, Mesh b, Boolean op, Mesh& out)
{
    SMesh& ma = a.impl().mesh;
    SMesh& mb = b.impl().mesh;
    SMesh result;
    bool ok = false;
    switch (op) {
    case Boolean::Union:
        ok = PMP::corefine_and_compute_union(ma, mb, result);
        break;
    case Boolean::Intersection:
        ok = PMP::corefine_and_compute_intersection(ma, mb, result);
        break;
    case Boolean::Difference:
        ok = PMP::corefine_and_compute_difference(ma, mb, result);
        break;
    }
    out.impl().mesh = std::move(result);
    return ok;
}

bool corefineExact(const Mesh& a, const Mesh& b, Boolean op, Mesh& out)
{
    using EK = CGAL::Exact_predicates_exact_constructions_kernel;
    using EMesh = CGAL::Surface_mesh<EK::Point_3>;
    // Converts each coordinate to the exact number type; every double has an exact counterpart, so
    // nothing is rounded here.
    auto exact = [](const SMesh& m) {
        EMesh e;
        CGAL::copy_face_graph(m, e);
        return e;
    };
    EMesh ea = exact(a.impl().mesh), eb = exact(b.impl().mesh), result;
    bool ok = false;
    switch (op) {
    case Boolean::Union:
        ok = PMP::corefine_and_compute_union(ea, eb, result);
        break;
    case Boolean::Intersection:
        ok = PMP::corefine_and_compute_intersection(ea, eb, result);
        break;
    case Boolean::Difference:
        ok = PMP::corefine_and_compute_difference(ea, eb, result);
        break;
    }
    // Rounding to doubles happens only here, after the whole operation was done exactly. The
    // returned flag speaks of the exact result; moving points to the nearest double can still make
    // thin parts of the rounded mesh touch or cross.
    SMesh rounded;
    CGAL::copy_face_graph(result, rounded);
    out.impl().mesh = std::move(rounded);
    return ok;
}

namespace {

using DK = CGAL::Simple_cartesian<double>;
using DMesh = CGAL::Surface_mesh<DK::Point_3>;

// The triangles with equal corners shared; false when a face was refused.
bool doubleMeshOf(const std::vector<Triangle>& triangles, DMesh& mesh, bool stopAtRefusal)
{
    // Corners are joined by exact equality. After a refusal the vertices already added remain, and
    // the caller chooses whether to go on with the other faces or stop at once.
    bool all = true;
    std::map<std::array<double, 3>, DMesh::Vertex_index> vertices;
    for (const Triangle& t : triangles) {
        DMesh::Vertex_index v[3];
        for (unsigned k = 0; k < 3; ++k) {
            const std::array<double, 3> key = {t[k].x, t[k].y, t[k].z};
            auto it = vertices.find(key);
            if (it == vertices.end())
                it = vertices.emplace(key, mesh.add_vertex(DK::Point_3(key[0], key[1], key[2])))
                         .first;
            v[k] = it->second;
        }
        if (mesh.add_face(v[0], v[1], v[2]) == DMesh::null_face()) {
            all = false;
            if (stopAtRefusal)
                return false;
        }
    }
    return all;
}

} // namespace

// Runs the self-intersection search with plain double arithmetic, without exact predicates. The
// pairs hold face numbers of the built mesh, which match positions in triangles only when
// allFacesAdded is true: if triangle 2 is refused, triangle 3 becomes face 2.
std::set<std::pair<std::uint32_t, std::uint32_t>>
doubleSelfIntersections(const std::vector<Triangle>& triangles, bool& allFacesAdded)
{
    DMesh mesh;
    allFacesAdded = doubleMeshOf(triangles, mesh, false);
    std::vector<std::pair<DMesh::Face_index, DMesh::Face_index>> found;
    PMP::self_intersections(mesh, std::back_inserter(found));
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const auto& [a, b] : found) {
        const auto i = static_cast<std::uint32_t>(a.idx()), j = static_cast<std::uint32_t>(b.idx());
        // Puts the smaller number first, so a pair is stored once whichever way round it was
        // reported.
        pairs.emplace(std::min(i, j), std::max(i, j));
    }
    return pairs;
}

bool doubleSoundSolid(const std::vector<Triangle>& triangles)
{
    DMesh mesh;
    if (!doubleMeshOf(triangles, mesh, true))
        return false;
    // Closedness is tested first because the orientation test requires a closed mesh; the
    // short-circuit keeps it from running on an open one.
    return CGAL::is_closed(mesh) && !PMP::does_self_intersect(mesh) &&
           PMP::is_outward_oriented(mesh);
}

} // namespace CgalReference
