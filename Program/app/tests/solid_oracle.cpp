/*
 * Measures closed triangle solids, and booleans of two of them, with CGAL, so that tests have
 * volumes to compare with. Each soup first goes through toSolid, which refuses whatever is not a
 * closed, outward solid free of self-intersections. On false, `volume` is left as it was.
 */
#include "SolidOracle.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <array>

namespace oracle {

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The soup as a closed, outward solid; false when it is none.
bool toSolid(const Soup& s, const double origin[3], Mesh& mesh)
{
    std::vector<K::Point_3> points;
    // Coordinates are taken relative to `origin`, which preserves digits when they are large; both
    // operands of a boolean need the same one.
    for (size_t i = 0; i + 2 < s.xyz.size(); i += 3)
        points.emplace_back(s.xyz[i] - origin[0], s.xyz[i + 1] - origin[1],
                            s.xyz[i + 2] - origin[2]);
    std::vector<std::array<size_t, 3>> faces;
    for (size_t i = 0; i + 2 < s.triangles.size(); i += 3)
        faces.push_back({s.triangles[i], s.triangles[i + 1], s.triangles[i + 2]});
    // Triangles that repeat a corner's coordinates share no edge until equal points are merged,
    // and the mesh would not be closed.
    PMP::merge_duplicate_points_in_polygon_soup(points, faces);
    if (!PMP::is_polygon_soup_a_polygon_mesh(faces))
        return false;
    PMP::polygon_soup_to_polygon_mesh(points, faces, mesh);
    // The order matters: the orientation test needs a closed mesh, and an empty one would count as
    // closed.
    return !faces.empty() && CGAL::is_closed(mesh) && !PMP::does_self_intersect(mesh) &&
           PMP::is_outward_oriented(mesh) && PMP::volume(mesh) > 0;
}

} // namespace

bool BooleanVolume(const Soup& a, const Soup& b, Boolean op, const double origin[3], double& volume)
{
    // Corefinement changes its input meshes, so it works on these local copies.
    Mesh first, second, out;
    if (!toSolid(a, origin, first) || !toSolid(b, origin, second))
        return false;
    bool ok = false;
    switch (op) {
    case Boolean::Union:
        ok = PMP::corefine_and_compute_union(first, second, out);
        break;
    case Boolean::Difference:
        ok = PMP::corefine_and_compute_difference(first, second, out);
        break;
    case Boolean::Intersection:
        ok = PMP::corefine_and_compute_intersection(first, second, out);
        break;
    }
    if (!ok)
        return false;
    // An empty result is a success with volume 0, distinct from a failed boolean.
    volume = out.number_of_faces() > 0 ? PMP::volume(out) : 0.0;
    return true;
}

bool ClosedSolidVolume(const Soup& s, const double origin[3], double& volume)
{
    Mesh mesh;
    if (!toSolid(s, origin, mesh))
        return false;
    volume = PMP::volume(mesh);
    return true;
}

} // namespace oracle
