// Tetrahedra filling a closed mesh, from CGAL's volume mesher.
#include "Quorrin.h"
#include "QuorrinSoup.h"

#include <CGAL/Mesh_complex_3_in_triangulation_3.h>
#include <CGAL/Mesh_criteria_3.h>
#include <CGAL/Mesh_triangulation_3.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polyhedral_mesh_domain_3.h>
#include <CGAL/make_mesh_3.h>

#include <cmath>
#include <unordered_map>

namespace {

using namespace quorrin;
namespace PMP = CGAL::Polygon_mesh_processing;
using Domain = CGAL::Polyhedral_mesh_domain_3<Mesh, K>;
using Tr = CGAL::Mesh_triangulation_3<Domain, CGAL::Default, CGAL::Sequential_tag>::type;
using C3t3 = CGAL::Mesh_complex_3_in_triangulation_3<Tr>;
using Criteria = CGAL::Mesh_criteria_3<Tr>;

} // namespace

extern "C" {

// Fills a closed triangle mesh with tetrahedra and writes each one as four triangles over a shared
// point list. The input is built into a mesh around a local origin, checked, and oriented when it
// does not yet bound a volume. CGAL's mesher then fills it, and the cells are numbered and moved
// back by that origin. The output corners are the mesher's own points, not a copy of the input's.
bool Tools_CGAL_ToTetrahedron(const std::vector<double>* coords, const std::vector<uint64_t>* idx,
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
        // The order matters: orientation and the mesher's inside test mean something only for a
        // surface that is closed and does not cross itself.
        if (!CGAL::is_closed(m))
            return failWith(status ? &status->second : nullptr, "三角网不封闭");
        if (PMP::does_self_intersect(m))
            return failWith(status ? &status->second : nullptr, "三角网自相交");
        if (!PMP::does_bound_a_volume(m))
            PMP::orient_to_bound_a_volume(m);
        // Sizes relative to the mesh's box; the mesher's random choices are
        // seeded so that a mesh gives the same tetrahedra every time.
        const CGAL::Bbox_3 box = PMP::bbox(m);
        // The box diagonal sets the scale. A 100 x 60 x 40 box gives d of about 123.3, so a facet
        // distance of about 0.62 and a cell size of about 12.3.
        const double d = std::sqrt(CGAL::square(box.xmax() - box.xmin()) +
                                   CGAL::square(box.ymax() - box.ymin()) +
                                   CGAL::square(box.zmax() - box.zmin()));
        // This reseeds CGAL's shared default generator, so it has to come before the domain and
        // the mesher draw from it.
        CGAL::get_default_random() = CGAL::Random(0);
        Domain domain(m);
        namespace params = CGAL::parameters;
        const Criteria criteria(params::facet_angle = 25, params::facet_distance = d / 200,
                                params::cell_radius_edge_ratio = 3, params::cell_size = d / 10);
        // The perturb and exude passes, which improve nearly flat tetrahedra, are switched off, so
        // such cells can stay in the result.
        const C3t3 c3t3 =
            CGAL::make_mesh_3<C3t3>(domain, criteria, params::no_perturb(), params::no_exude());
        std::unordered_map<Tr::Vertex_handle, uint64_t> number;
        for (auto c = c3t3.cells_in_complex_begin(); c != c3t3.cells_in_complex_end(); ++c) {
            // Each cell adds twelve indices, so tetrahedron n starts at entry 12 * n of outIdx.
            uint64_t v[4];
            for (int k = 0; k < 4; ++k) {
                const Tr::Vertex_handle h = c->vertex(k);
                // The number offered is the position the next point will take, so it must be read
                // before the coordinates are appended. A vertex met again keeps its first number.
                auto ins = number.emplace(h, outCoords->size() / 3);
                if (ins.second) {
                    const auto p = h->point().point();
                    outCoords->insert(outCoords->end(), {p.x() + o.x, p.y() + o.y, p.z() + o.z});
                }
                v[k] = ins.first->second;
            }
            // The corners of its four faces.
            outIdx->insert(outIdx->end(), {v[0], v[1], v[2], v[0], v[1], v[3], v[0], v[2], v[3],
                                           v[1], v[2], v[3]});
        }
        if (outIdx->empty())
            return failWith(status ? &status->second : nullptr, "未生成四面体");
        if (status)
            *status = Status(true, "成功");
        return true;
    } catch (...) {
        clearOutputs(outCoords, outIdx);
        return false;
    }
}
}
