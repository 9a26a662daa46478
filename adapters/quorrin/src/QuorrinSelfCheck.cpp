// The self-check's tests on a mesh whose preconditions the entry has met
// and tested once: a valid triangle mesh (built face by face, or from a
// soup tested to be a polygon mesh), no face with a repeated or collinear
// corner, and closed before its volume and facing are asked.
//
// CGAL repeats such tests inside its calls, the degenerate-face tests on
// both faces of every pair tested for crossing; in this file they are off.
// The calls run on a kernel type of their own, reading the mesh's points
// through a map, so that none of their code is shared with the other
// entries, which keep CGAL's preconditions on. This file must come last
// among the library's sources: code it still shares with them (templates
// that do not depend on the kernel) is then taken from their files.
#define CGAL_NO_PRECONDITIONS

#include "QuorrinSelfCheck.h"
#include "QuorrinCoplanar.h"

#include "vyplat/Processors.h"

#include <CGAL/Filtered_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace quorrin {

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

// The same kernel as the adapter's, as a type of its own, its coplanar
// orientation and its intersection test of figures lying in one plane
// tested in doubles first.
class CheckKernel
    : public CGAL::Filtered_kernel_adaptor<
          CGAL::Type_equality_wrapper<CGAL::Simple_cartesian<double>::Base<CheckKernel>::Type,
                                      CheckKernel>,
          true> {
    using Filtered = CGAL::Filtered_kernel_adaptor<
        CGAL::Type_equality_wrapper<CGAL::Simple_cartesian<double>::Base<CheckKernel>::Type,
                                    CheckKernel>,
        true>;

public:
    using Coplanar_orientation_3 =
        CoplanarOrientationInDoubles<Filtered::Coplanar_orientation_3, Filtered::Point_3>;
    Coplanar_orientation_3 coplanar_orientation_3_object() const
    {
        return Coplanar_orientation_3(Filtered::coplanar_orientation_3_object());
    }
    using Do_intersect_3 = DoIntersectInDoubles<Filtered>;
    Do_intersect_3 do_intersect_3_object() const
    {
        return Do_intersect_3(Filtered::do_intersect_3_object(), Filtered::orientation_3_object());
    }
};

// The mesh's points as points of the check kernel.
struct CheckPoints {
    using key_type = Mesh::Vertex_index;
    using value_type = CheckKernel::Point_3;
    using reference = value_type;
    using category = boost::readable_property_map_tag;

    const Mesh* mesh = nullptr;

    friend value_type get(const CheckPoints& map, key_type v)
    {
        const Point& p = map.mesh->point(v);
        return value_type(p.x(), p.y(), p.z());
    }
};

using Box =
    CGAL::Box_intersection_d::Box_with_info_d<double, 3, Mesh::Face_index,
                                              CGAL::Box_intersection_d::ID_FROM_BOX_ADDRESS>;

// Raised in a part's search: a pair of faces crosses, or another part
// found one.
struct Crossing {};
struct Stopped {};

// Whether two faces of `m` cross, as does_self_intersect answers it, with
// the search for pairs of face boxes dealt into parts that run side by
// side. The boxes are ordered by their lowest coordinate along y or z,
// whichever their lowest corners spread more on, and cut into runs of equal
// count; a
// part tests the pairs within its run and the pairs of its run with the
// boxes of later runs that start before its run's boxes end along that
// axis, so every pair of boxes that meet is tested by one part exactly.
bool crossesItself(const Mesh& m)
{
    const CheckPoints points{&m};
    const CheckKernel gt;
    std::vector<Box> boxes;
    boxes.reserve(m.number_of_faces());
    for (Mesh::Face_index f : m.faces()) {
        const Mesh::Halfedge_index h = m.halfedge(f);
        const CheckKernel::Point_3 p = get(points, m.target(h)),
                                   q = get(points, m.target(m.next(h))),
                                   r = get(points, m.target(m.prev(h)));
        if (gt.collinear_3_object()(p, q, r))
            return true;
        boxes.push_back(Box(p.bbox() + q.bbox() + r.bbox(), f));
    }
    const unsigned cores = vyplat::usableProcessors();
    const size_t parts = std::min<size_t>({cores, 8, boxes.size() / 20000});
    const std::ptrdiff_t cutoff = 2000; // as does_self_intersect's
    if (parts < 2)
        return PMP::does_self_intersect(
            m, CGAL::parameters::vertex_point_map(points).geom_traits(CheckKernel()));
    // The runs are cut across y or z, never across x: the search sweeps
    // its smallest sets of boxes along x, which a run thin in x would make
    // a sweep through boxes that nearly all overlap there.
    int axis = 1;
    {
        double lo[3], hi[3];
        for (int k = 1; k < 3; ++k) {
            lo[k] = std::numeric_limits<double>::infinity();
            hi[k] = -lo[k];
        }
        for (const Box& b : boxes)
            for (int k = 1; k < 3; ++k) {
                lo[k] = std::min(lo[k], b.min_coord(k));
                hi[k] = std::max(hi[k], b.min_coord(k));
            }
        if (hi[2] - lo[2] > hi[1] - lo[1])
            axis = 2;
    }
    std::vector<const Box*> order(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        order[i] = &boxes[i];
    std::sort(order.begin(), order.end(), [axis](const Box* a, const Box* b) {
        return a->min_coord(axis) < b->min_coord(axis);
    });
    std::atomic<bool> found(false);
    // What a part raises besides its answer reaches the caller through
    // runParts, once every part has ended.
    auto search = [&](size_t part) {
        const size_t from = order.size() * part / parts, to = order.size() * (part + 1) / parts;
        double reach = -std::numeric_limits<double>::infinity();
        for (size_t i = from; i < to; ++i)
            reach = std::max(reach, order[i]->max_coord(axis));
        const size_t last = static_cast<size_t>(
            std::upper_bound(order.begin() + static_cast<std::ptrdiff_t>(to), order.end(), reach,
                             [axis](double x, const Box* b) { return x < b->min_coord(axis); }) -
            order.begin());
        // Each part sorts its own copies of the pointers.
        std::vector<const Box*> own(order.begin() + static_cast<std::ptrdiff_t>(from),
                                    order.begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<const Box*> later(order.begin() + static_cast<std::ptrdiff_t>(to),
                                      order.begin() + static_cast<std::ptrdiff_t>(last));
        const auto segment = gt.construct_segment_3_object();
        const auto triangle = gt.construct_triangle_3_object();
        const auto meet = gt.do_intersect_3_object();
        auto test = [&](const Box* b, const Box* c) {
            if (found.load(std::memory_order_relaxed))
                throw Stopped();
            if (PMP::internal::do_faces_intersect<CheckKernel>(m.halfedge(b->info()),
                                                               m.halfedge(c->info()), m, points,
                                                               segment, triangle, meet))
                throw Crossing();
        };
        try {
            CGAL::box_self_intersection_d<CGAL::Sequential_tag>(own.begin(), own.end(), test,
                                                                cutoff);
            if (!later.empty())
                CGAL::box_intersection_d<CGAL::Sequential_tag>(
                    own.begin(), own.end(), later.begin(), later.end(), test, cutoff);
        } catch (const Crossing&) {
            found = true;
        } catch (const Stopped&) {
        }
    };
    runParts(parts, search);
    return found;
}

// Whether the mesh is of one piece: its vertices joined along its edges,
// read in the order they are stored, fall into one set. With every face at
// a vertex in the vertex's one fan (as the self-check's meshes are built),
// these sets are the pieces the faces make across their edges.
bool oneComponent(const Mesh& m)
{
    if (m.is_empty())
        return false;
    std::vector<uint32_t> up(m.num_vertices());
    for (uint32_t v = 0; v < up.size(); ++v)
        up[v] = v;
    auto root = [&up](uint32_t v) {
        while (up[v] != v) {
            up[v] = up[up[v]];
            v = up[v];
        }
        return v;
    };
    size_t sets = m.number_of_vertices();
    for (Mesh::Edge_index e : m.edges()) {
        const Mesh::Halfedge_index h = m.halfedge(e);
        const uint32_t a = root(m.source(h).idx()), b = root(m.target(h).idx());
        if (a == b)
            continue;
        up[std::max(a, b)] = std::min(a, b);
        --sets;
    }
    return sets == 1;
}

} // namespace

bool meshCrossesItself(const Mesh& m) { return crossesItself(m); }

const char* checkedMeshFault(const Mesh& m, bool solid)
{
    const auto np = CGAL::parameters::vertex_point_map(CheckPoints{&m}).geom_traits(CheckKernel());
    if (crossesItself(m))
        return "三角网自相交";
    if (solid && !CGAL::is_closed(m))
        return "三角网不封闭";
    // A single shell turned inwards still bounds a volume: its orientation
    // is tested as well. A closed mesh of one piece always bounds one (the
    // outside, when it faces inwards), so there only its facing is asked.
    if (solid && ((!oneComponent(m) && !PMP::does_bound_a_volume(m, np)) ||
                  !PMP::is_outward_oriented(m, np)))
        return "三角网法向未朝外";
    return nullptr;
}

} // namespace quorrin
