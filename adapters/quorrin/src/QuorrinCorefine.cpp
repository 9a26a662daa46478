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
// none crossing a face of its own mesh, as the ordering of faces around the
// cut's edges needs) is its own search's to find: asked to throw, it
// refuses such an operand, with its preconditions on or off.
//
// The calls run on a kernel type of their own, reading and writing the
// meshes' points through a map, so that none of their code is shared with
// the other entries, which keep CGAL's preconditions on. This file must come
// last among the library's sources with the self-check's: code it still
// shares with the others (templates that depend on the mesh type alone) is
// then taken from their files.
//
// CGAL's assertions are on here (the library builds without them): should
// the corefinement leave its output inconsistent (bodies touching along
// contacts sampled differently on each side), its walk around a vertex of
// the output would never end; the assertion in that walk raises instead,
// and the boolean ends with its message.
#define CGAL_NO_PRECONDITIONS
#undef CGAL_NO_ASSERTIONS

#include "QuorrinCorefine.h"

#include <CGAL/Filtered_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/boost/graph/helpers.h>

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

Corefined corefinedBoolean(BooleanOp op, Mesh& first, Mesh& second, Mesh& out)
{
    // The operand given first to CGAL carries the check along the cut.
    bool ok = false;
    try {
        switch (op) {
        case BooleanOp::Union:
            ok = PMP::corefine_and_compute_union(first, second, out,
                                                 pointsOf(first).throw_on_self_intersection(true),
                                                 pointsOf(second), pointsOf(out));
            break;
        case BooleanOp::Intersection:
            ok = PMP::corefine_and_compute_intersection(
                first, second, out, pointsOf(first).throw_on_self_intersection(true),
                pointsOf(second), pointsOf(out));
            break;
        case BooleanOp::Difference:
            ok = PMP::corefine_and_compute_difference(
                second, first, out, pointsOf(second).throw_on_self_intersection(true),
                pointsOf(first), pointsOf(out));
            break;
        }
    } catch (const PMP::Corefinement::Self_intersection_exception&) {
        return Corefined::CrossesItself;
    }
    return ok ? Corefined::Done : Corefined::NotManifold;
}

} // namespace quorrin
