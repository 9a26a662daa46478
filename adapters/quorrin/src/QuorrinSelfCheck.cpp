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

#include <CGAL/Filtered_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/boost/graph/helpers.h>

namespace quorrin {

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

// The same kernel as the adapter's, as a type of its own.
class CheckKernel
    : public CGAL::Filtered_kernel_adaptor<
          CGAL::Type_equality_wrapper<CGAL::Simple_cartesian<double>::Base<CheckKernel>::Type,
                                      CheckKernel>,
          true> {};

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

} // namespace

const char* checkedMeshFault(const Mesh& m, bool solid)
{
    const auto np = CGAL::parameters::vertex_point_map(CheckPoints{&m}).geom_traits(CheckKernel());
    if (PMP::does_self_intersect(m, np))
        return "三角网自相交";
    if (solid && !CGAL::is_closed(m))
        return "三角网不封闭";
    // A single shell turned inwards still bounds a volume: its orientation
    // is tested as well.
    if (solid && (!PMP::does_bound_a_volume(m, np) || !PMP::is_outward_oriented(m, np)))
        return "三角网法向未朝外";
    return nullptr;
}

} // namespace quorrin
