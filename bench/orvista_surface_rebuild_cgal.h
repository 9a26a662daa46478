// CGAL's side of the surface rebuild benchmark: the body as a soup, CGAL's
// isotropic remeshing of it with or without the checks the command makes
// of the body and of its result, and what is compared of every result.
// Included by the benchmark (compiled as benchmarks are: CGAL's own checks
// off) and by its reference library (compiled as the algorithm adapter is:
// CGAL's preconditions on), so both run the same lines.
#pragma once

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

namespace rebuildbench {

struct Soup {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<size_t, 3>> faces;
};

// What every side's result is compared by.
struct Outcome {
    size_t triangles = 0; // 0 when the body kept its mesh
    bool closed = false;  // every edge borders exactly two faces, once each way
    double volume = 0.0;
};

// Processor time of the calling thread (the adapter works on it).
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The enclosed volume of triangles over shared points (`corners` three per
// triangle), summed about the first point so that survey coordinates keep
// their precision, and whether every directed edge has its twin and
// appears once.
inline Outcome outcomeOf(const std::vector<std::array<double, 3>>& points,
                         const std::vector<std::array<uint64_t, 3>>& corners)
{
    Outcome o;
    o.triangles = corners.size();
    if (points.empty() || corners.empty())
        return o;
    const std::array<double, 3> c = points[0];
    double six = 0.0;
    std::vector<std::pair<uint64_t, uint64_t>> edges;
    edges.reserve(3 * corners.size());
    for (const auto& f : corners) {
        const auto &p = points[f[0]], &q = points[f[1]], &r = points[f[2]];
        const double a[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double b[3] = {q[0] - c[0], q[1] - c[1], q[2] - c[2]};
        const double d[3] = {r[0] - c[0], r[1] - c[1], r[2] - c[2]};
        six += a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
               a[2] * (b[0] * d[1] - b[1] * d[0]);
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(f[k], f[(k + 1) % 3]);
    }
    o.volume = six / 6.0;
    std::sort(edges.begin(), edges.end());
    o.closed = std::adjacent_find(edges.begin(), edges.end()) == edges.end();
    for (size_t i = 0; o.closed && i < edges.size(); ++i)
        o.closed = std::binary_search(edges.begin(), edges.end(),
                                      std::make_pair(edges[i].second, edges[i].first));
    return o;
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

inline Outcome outcomeOf(const Mesh& m)
{
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<uint64_t, 3>> corners;
    points.reserve(m.number_of_vertices());
    std::vector<uint64_t> number(m.num_vertices(), 0);
    for (Mesh::Vertex_index v : m.vertices()) {
        number[v.idx()] = points.size();
        const K::Point_3& p = m.point(v);
        points.push_back({p.x(), p.y(), p.z()});
    }
    for (Mesh::Face_index f : m.faces()) {
        std::array<uint64_t, 3> t{};
        int k = 0;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m))
            if (k < 3)
                t[k++] = number[v.idx()];
        corners.push_back(t);
    }
    return outcomeOf(points, corners);
}

// Whether a mesh passes the checks the command asks of the body and of
// its remeshed surface: no crossing or degenerate faces, closed, bounding
// its volume with outward faces.
inline bool passesChecks(const Mesh& m)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    return !PMP::does_self_intersect(m) && CGAL::is_closed(m) && PMP::does_bound_a_volume(m) &&
           PMP::is_outward_oriented(m);
}

// CGAL's remeshing of the soup in three passes with one relaxation step
// each, with the checks before and after when asked; its processor seconds
// (building the mesh, checks and remeshing) go to `seconds`. The triangle
// count of the outcome is 0 when a check failed.
inline Outcome remeshWithCgal(const Soup& s, double target, bool check, double& seconds)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    const double t0 = cpuSeconds();
    std::vector<K::Point_3> points;
    points.reserve(s.points.size());
    for (const auto& p : s.points)
        points.emplace_back(p[0], p[1], p[2]);
    std::vector<std::array<size_t, 3>> triangles = s.faces;
    Mesh m;
    PMP::polygon_soup_to_polygon_mesh(points, triangles, m);
    bool ok = !check || passesChecks(m);
    if (ok) {
        PMP::isotropic_remeshing(
            faces(m), target, m,
            CGAL::parameters::number_of_iterations(3).number_of_relaxation_steps(1));
        ok = !check || passesChecks(m);
    }
    seconds = cpuSeconds() - t0;
    return ok ? outcomeOf(m) : Outcome();
}

// The same with the checks, run by the reference library, whose CGAL code
// keeps its preconditions on as the adapter's does.
__attribute__((visibility("default"))) Outcome
remeshWithPreconditionedCgal(const Soup& s, double target, double& seconds);

} // namespace rebuildbench
