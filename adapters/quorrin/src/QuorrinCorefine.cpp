// The booleans' corefinement and the readying of their operands, without
// CGAL's preconditions.
//
// With its preconditions on, CGAL tests in every boolean what the boolean
// entries make sure of once, before they call it:
//  - each operand a triangle mesh, and a valid one (tested over every
//    halfedge of both operands when the result's patches are sorted, about
//    a tenth of the whole union of two spheres of 10^5 faces): soupToMesh
//    builds its meshes face by face, or from a soup tested to be a polygon
//    mesh, and turning a mesh keeps it valid;
//  - every vertex on a face: soupToMesh keeps only the points faces use;
//  - each operand closed (tested a dozen times over all of its edges):
//    solidReady refuses an open mesh before anything else is asked;
//  - each operand bounding a volume: solidReady turns one that does not.
// What the corefinement asks of the faces along the cut (faces with area,
// none crossing a face of its own mesh) the entries test of each operand
// whole before they call.
//
// The readying and the mending of results run on a kernel type of their
// own, reading and writing the meshes' points through a map, and the
// corefinement on meshes of exact points, so that none of their code is
// shared with the other entries, which keep CGAL's preconditions on. This
// file must come last among the library's sources with the self-check's:
// code it still shares with the others (templates that depend on the mesh
// type alone) is then taken from their files.
//
// The corefinement runs on exact constructions (on rounded ones it can leave
// its result crossing itself), in a child process with a deadline: where
// two bodies touch along contacts sampled differently, its walk over the
// patches of its output has been seen never to end, on exact constructions
// as well. CGAL's assertions are on here (the library builds without them),
// so that a walk that finds its output inconsistent raises rather than
// runs on.
#define CGAL_NO_PRECONDITIONS
#undef CGAL_NO_ASSERTIONS

#include "QuorrinCorefine.h"
#include "vyplat/System.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Filtered_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/boost/graph/helpers.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace quorrin {

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

// The same kernel as the adapter's, as a type of its own.
class CoreKernel
    : public CGAL::Filtered_kernel_adaptor<
          CGAL::Type_equality_wrapper<CGAL::Simple_cartesian<double>::Base<CoreKernel>::Type,
                                      CoreKernel>,
          true> {};

// The mesh's points as points of the core kernel, both ways.
struct CorePoints {
    using key_type = Mesh::Vertex_index;
    using value_type = CoreKernel::Point_3;
    using reference = value_type;
    using category = boost::read_write_property_map_tag;

    Mesh* mesh = nullptr;

    friend value_type get(const CorePoints& map, key_type v)
    {
        const Point& p = map.mesh->point(v);
        return value_type(p.x(), p.y(), p.z());
    }
    friend void put(const CorePoints& map, key_type v, const value_type& p)
    {
        map.mesh->point(v) = Point(p.x(), p.y(), p.z());
    }
};

auto pointsOf(Mesh& m) { return CGAL::parameters::vertex_point_map(CorePoints{&m}); }

} // namespace

const char* solidReady(Mesh& m)
{
    if (!CGAL::is_closed(m))
        return "三角网不封闭";
    const auto np = pointsOf(m).geom_traits(CoreKernel());
    if (!PMP::does_bound_a_volume(m, np))
        PMP::orient_to_bound_a_volume(m, np);
    return nullptr;
}

namespace {

using ExactKernel = CGAL::Exact_predicates_exact_constructions_kernel;

using ExactMesh = CGAL::Surface_mesh<ExactKernel::Point_3>;

// CGAL's boolean `op` into `out`: false when the result would not be a
// manifold. Difference: the second less the first.
bool run(BooleanOp op, ExactMesh& first, ExactMesh& second, ExactMesh& out)
{
    switch (op) {
    case BooleanOp::Union:
        return PMP::corefine_and_compute_union(first, second, out);
    case BooleanOp::Intersection:
        return PMP::corefine_and_compute_intersection(first, second, out);
    case BooleanOp::Difference:
        return PMP::corefine_and_compute_difference(second, first, out);
    }
    return false;
}

// The result on exact constructions, on copies of the operands with exact
// points; its points then rounded to the nearest doubles. The operands have
// been tested whole for faces crossing their own (the boolean entries do it
// before they call): the corefinement does not test them again along the
// cut.
bool exactBoolean(BooleanOp op, const Mesh& first, const Mesh& second, Mesh& out)
{
    ExactMesh a, b, result;
    CGAL::copy_face_graph(first, a);
    CGAL::copy_face_graph(second, b);
    const bool ok = run(op, a, b, result);
    out.clear();
    CGAL::copy_face_graph(result, out);
    return ok;
}

// A boolean's time: at least this, and this more for each face of its
// operands (two spheres of 10^5 faces each take 0.4 s on two cores).
constexpr double kSecondsAtLeast = 5.0;
constexpr double kSecondsPerFace = 5e-5;

template <class T> void putRaw(std::string& to, const T& value)
{
    to.append(reinterpret_cast<const char*>(&value), sizeof value);
}
template <class T> bool takeRaw(const std::string& from, size_t& at, T& value)
{
    if (from.size() - at < sizeof value)
        return false;
    std::memcpy(&value, from.data() + at, sizeof value);
    at += sizeof value;
    return true;
}

// `step` run in a child process, its answer and the mesh it leaves handed
// back as the points' doubles and the faces' corner numbers; a child at
// work after `seconds` is ended (TooLong), one that fails or dies is
// Unfinished.
Corefined inChild(const std::function<Corefined(Mesh&)>& step, Mesh& out, double seconds)
{
    std::string bytes;
    bool timedOut = false;
    const bool ran = vyplat::runInChildProcess(
        [&](std::string& to) {
            Mesh result;
            const Corefined code = step(result);
            to.push_back(static_cast<char>(code));
            if (code != Corefined::Done)
                return true;
            std::vector<uint32_t> number(result.number_of_vertices() +
                                         result.number_of_removed_vertices());
            putRaw(to, static_cast<uint64_t>(result.number_of_vertices()));
            uint32_t next = 0;
            for (Mesh::Vertex_index v : result.vertices()) {
                number[v.idx()] = next++;
                const Point& p = result.point(v);
                putRaw(to, p.x());
                putRaw(to, p.y());
                putRaw(to, p.z());
            }
            putRaw(to, static_cast<uint64_t>(result.number_of_faces()));
            for (Mesh::Face_index f : result.faces())
                for (Mesh::Vertex_index v : CGAL::vertices_around_face(result.halfedge(f), result))
                    putRaw(to, number[v.idx()]);
            return true;
        },
        bytes, seconds, timedOut);
    out.clear();
    if (timedOut)
        return Corefined::TooLong;
    if (!ran || bytes.empty())
        return Corefined::Unfinished;
    const Corefined code = static_cast<Corefined>(bytes[0]);
    if (code != Corefined::Done)
        return code;
    size_t at = 1;
    uint64_t points = 0, faces = 0;
    if (!takeRaw(bytes, at, points) || points > bytes.size() / 24)
        return Corefined::Unfinished;
    std::vector<Point> corners(points);
    for (Point& p : corners) {
        double x = 0, y = 0, z = 0;
        if (!takeRaw(bytes, at, x) || !takeRaw(bytes, at, y) || !takeRaw(bytes, at, z))
            return Corefined::Unfinished;
        p = Point(x, y, z);
    }
    if (!takeRaw(bytes, at, faces) || faces > bytes.size() / 12)
        return Corefined::Unfinished;
    std::vector<std::array<uint32_t, 3>> triples(faces);
    for (std::array<uint32_t, 3>& t : triples)
        for (uint32_t& k : t)
            if (!takeRaw(bytes, at, k) || k >= points)
                return Corefined::Unfinished;
    // The mesh made again face by face in its order; where that order will
    // not do, from the soup as CGAL orders it (the step kept only a polygon
    // mesh).
    std::vector<Mesh::Vertex_index> vertex(points);
    for (uint64_t i = 0; i < points; ++i)
        vertex[i] = out.add_vertex(corners[i]);
    for (const std::array<uint32_t, 3>& t : triples)
        if (out.add_face(vertex[t[0]], vertex[t[1]], vertex[t[2]]) == Mesh::null_face()) {
            out.clear();
            if (!PMP::is_polygon_soup_a_polygon_mesh(triples))
                return Corefined::Unfinished;
            PMP::polygon_soup_to_polygon_mesh(corners, triples, out);
            break;
        }
    return Corefined::Done;
}

// The signed volume the mesh bounds, summed about its first point.
double volumeOf(const Mesh& m)
{
    if (m.is_empty())
        return 0;
    const Point o = m.point(*m.vertices().begin());
    double sum = 0;
    for (Mesh::Face_index f : m.faces()) {
        const Mesh::Halfedge_index h = m.halfedge(f);
        const Point &p = m.point(m.target(h)), &q = m.point(m.target(m.next(h))),
                    &r = m.point(m.target(m.prev(h)));
        const double ax = p.x() - o.x(), ay = p.y() - o.y(), az = p.z() - o.z();
        const double bx = q.x() - o.x(), by = q.y() - o.y(), bz = q.z() - o.z();
        const double cx = r.x() - o.x(), cy = r.y() - o.y(), cz = r.z() - o.z();
        sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
    }
    return sum / 6;
}

// Rounding the exact points of a result to doubles can leave faces along
// the cut without area, or tip a sliver across its neighbour: such faces
// and those around them lose their needles and caps (edges collapsed or
// flipped), a few times over.
void mendRounded(Mesh& m)
{
    const auto np = pointsOf(m).geom_traits(CoreKernel());
    for (int round = 0; round < 4; ++round) {
        std::vector<std::pair<Mesh::Face_index, Mesh::Face_index>> pairs;
        PMP::self_intersections(m, std::back_inserter(pairs), np);
        std::set<Mesh::Face_index> near;
        for (const auto& p : pairs) {
            near.insert(p.first);
            near.insert(p.second);
        }
        for (Mesh::Face_index f : m.faces())
            if (PMP::is_degenerate_triangle_face(f, m, np))
                near.insert(f);
        if (near.empty())
            return;
        std::set<Mesh::Face_index> around(near);
        for (Mesh::Face_index f : near)
            for (Mesh::Halfedge_index h : CGAL::halfedges_around_face(m.halfedge(f), m))
                for (Mesh::Face_index g : CGAL::faces_around_target(h, m))
                    if (g != Mesh::null_face())
                        around.insert(g);
        PMP::experimental::remove_almost_degenerate_faces(
            around, m, std::cos(179.0 / 180 * CGAL_PI), 1e4, 0.0, np);
        m.collect_garbage();
    }
}

// The boolean on exact constructions, its result rounded, judged, and
// mended where it is not sound.
Corefined exactCorefined(BooleanOp op, const Mesh& first, const Mesh& second, Mesh& out,
                         const std::function<void(Mesh&)>& place,
                         const std::function<bool(Mesh&)>& sound)
{
    bool ok = false;
    try {
        ok = exactBoolean(op, first, second, out);
    } catch (const CGAL::Failure_exception&) {
        out.clear();
        return Corefined::Unfinished;
    }
    if (!ok)
        return Corefined::NotManifold;
    place(out);
    if (sound(out))
        return Corefined::Done;
    // Mended, it must keep its volume (within a ten-millionth).
    const double before = volumeOf(out);
    try {
        mendRounded(out);
    } catch (const CGAL::Failure_exception&) {
        return Corefined::Unsound;
    }
    if (std::fabs(volumeOf(out) - before) > 1e-7 * std::fabs(before))
        return Corefined::Unsound;
    return sound(out) ? Corefined::Done : Corefined::Unsound;
}

} // namespace

Corefined corefinedBoolean(BooleanOp op, Mesh& first, Mesh& second, Mesh& out,
                           const std::function<void(Mesh&)>& place,
                           const std::function<bool(Mesh&)>& sound)
{
    // On exact constructions: a corefinement on rounded ones can leave its
    // result crossing itself. In a process of its own with a deadline: on
    // bodies touching along contacts sampled differently, CGAL's walk over
    // the patches of its output has been seen never to end, on exact
    // constructions as well; the child is then ended, and the boolean with
    // it (the operands are the caller's, untouched).
    const double seconds =
        kSecondsAtLeast +
        kSecondsPerFace * static_cast<double>(first.number_of_faces() + second.number_of_faces());
    return inChild(
        [&](Mesh& result) { return exactCorefined(op, first, second, result, place, sound); }, out,
        seconds);
}

} // namespace quorrin
