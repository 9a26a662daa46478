/*
 * Times CGAL's union, self-intersection test, plane split and plane section on meshes given as
 * flat arrays, returning seconds and handing back figures by which results can be compared. Each
 * call makes its own Surface_mesh, since corefinement and splitting change the mesh they work on.
 * Only unionOf and selfIntersects make it before the clock starts; elsewhere that step is part of
 * the timed work. The closed splits share closedSides, and the sections share slicing, which
 * passes each polyline to a callback. A failed union is reported as a result, while a standard
 * exception in the other operations ends the process through raised.
 */
#include "CgalCheckedPeer.h"
#include "SoupMesh.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Polygon_mesh_processing/bbox.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <unordered_map>

// The settings must be the adapter's: a build that drops them would time
// CGAL without its preconditions and call it the same work.
#if !defined(CGAL_DEBUG) || !defined(CGAL_NO_ASSERTIONS) || defined(CGAL_NO_PRECONDITIONS)
#error "compile with the adapter's CGAL settings"
#endif

namespace cgalchecked {

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;
using Clock = std::chrono::steady_clock;

// Vertices are added in input order, so point k gets index k and the triangle indices apply
// unchanged. The triangles must share indices and agree in orientation: add_face adds no face
// where an edge would be used twice in the same direction.
Mesh build(const FlatMesh& m)
{
    // Built as the benchmarks build their bare CGAL meshes.
    Mesh out;
    // The bound i + 2 drops an incomplete last group: seven numbers give two vertices and the
    // seventh is ignored.
    for (size_t i = 0; i + 2 < m.points.size(); i += 3)
        out.add_vertex(K::Point_3(m.points[i], m.points[i + 1], m.points[i + 2]));
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3)
        out.add_face(Mesh::Vertex_index(static_cast<Mesh::size_type>(m.triangles[i])),
                     Mesh::Vertex_index(static_cast<Mesh::size_type>(m.triangles[i + 1])),
                     Mesh::Vertex_index(static_cast<Mesh::size_type>(m.triangles[i + 2])));
    return out;
}

// A precondition that raises here would make every figure of the run
// meaningless: the run stops as when two results differ.
[[noreturn]] void raised(const char* what)
{
    std::fprintf(stderr,
                 "\n*** BENCHMARK RESULTS DIFFER: CGAL with the adapter's settings raised: %s\n",
                 what);
    std::fflush(stderr);
    // Same opening words and exit status as failLoudly in bench_pairs.h, so both kinds of stop
    // look alike to the caller.
    std::exit(2);
}

// A triangulation whose faces carry their depth inside the loops (-1: not
// reached yet).
using Fb =
    CGAL::Triangulation_face_base_with_info_2<int, K,
                                              CGAL::Constrained_triangulation_face_base_2<K>>;
using Tds = CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_2<K>, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

// The loop (its last point repeating its first) in its plane, its faces
// inside counted and measured. Depth by crossing constraints from the
// infinite faces outwards in.
void fillLoop(const std::vector<K::Point_3>& loop, const Plane& plane, size_t& triangles,
              double& area)
{
    const K::Vector_3 n(plane.a, plane.b, plane.c);
    // Crossing with z fails when the normal is nearly along z, so x is used then: normal (0,0,1)
    // gives u = (0,-1,0) and v = (1,0,0). The threshold scales with the normal's length, which may
    // be anything but zero.
    K::Vector_3 u = std::fabs(plane.c) < 0.9 * std::sqrt(n.squared_length())
                        ? CGAL::cross_product(K::Vector_3(0, 0, 1), n)
                        : CGAL::cross_product(K::Vector_3(1, 0, 0), n);
    // Both axes are brought to unit length so that areas measured in (u, v) coordinates equal
    // areas in the plane.
    u = u / std::sqrt(u.squared_length());
    K::Vector_3 v = CGAL::cross_product(n, u);
    v = v / std::sqrt(v.squared_length());
    const K::Point_3& o = loop.front();
    Cdt cdt;
    std::vector<Cdt::Vertex_handle> vs;
    vs.reserve(loop.size());
    // Stops before the last point, which repeats the first: a square's five points give four
    // vertices. Inserting a point already present returns the existing vertex, so vs can hold a
    // handle twice.
    for (size_t i = 0; i + 1 < loop.size(); ++i) {
        const K::Vector_3 d = loop[i] - o;
        vs.push_back(cdt.insert(K::Point_2(d * u, d * v)));
    }
    // The modulo closes the loop from last vertex to first. Equal neighbours are passed over
    // because a constraint needs two distinct ends. The Exact_predicates_tag lets constraints
    // cross, adding a vertex where they do.
    for (size_t i = 0; i < vs.size(); ++i)
        if (vs[i] != vs[(i + 1) % vs.size()])
            cdt.insert_constraint(vs[i], vs[(i + 1) % vs.size()]);
    // Must follow the insertions, which create and replace faces. Infinite faces are marked too,
    // as the search starts from one.
    for (Cdt::Face_handle f : cdt.all_face_handles())
        f->info() = -1;
    std::vector<Cdt::Face_handle> ring = {cdt.infinite_face()}, next;
    // Each round floods all regions of one depth. For a square, round 0 marks the infinite faces
    // and queues the two inner triangles; round 1 marks both, queues nothing, and the search ends.
    for (int depth = 0; !ring.empty(); ++depth) {
        next.clear();
        while (!ring.empty()) {
            const Cdt::Face_handle start = ring.back();
            ring.pop_back();
            // A face can be queued through several constrained edges, or be reached by the flood
            // after it was queued; its first depth stands.
            if (start->info() != -1)
                continue;
            std::vector<Cdt::Face_handle> stack = {start};
            start->info() = depth;
            while (!stack.empty()) {
                const Cdt::Face_handle f = stack.back();
                stack.pop_back();
                for (int i = 0; i < 3; ++i) {
                    const Cdt::Face_handle g = f->neighbor(i);
                    if (g->info() != -1)
                        continue;
                    if (cdt.is_constrained(Cdt::Edge(f, i))) {
                        // No depth is set yet: the face may still be reachable at the current
                        // depth by a way round the constraint.
                        next.push_back(g);
                    } else {
                        g->info() = depth;
                        stack.push_back(g);
                    }
                }
            }
        }
        ring.swap(next);
    }
    // Odd depth means inside, by the even-odd rule. The totals are added to, not reset, so they
    // run over all loops of a call.
    for (Cdt::Face_handle f : cdt.finite_face_handles())
        if (f->info() % 2 == 1) {
            ++triangles;
            area += std::fabs(CGAL::to_double(
                CGAL::area(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point())));
        }
}

double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

} // namespace

double unionOf(const FlatMesh& a, const FlatMesh& b, bool checkCut, UnionResult& out)
{
    Mesh ma = build(a), mb = build(b), result;
    const auto t = Clock::now();
    try {
        // With checkCut, corefinement throws if it meets self-intersections near the cut. That,
        // like a false return, is recorded as ok = false, and the time is still returned.
        out.ok = PMP::corefine_and_compute_union(
            ma, mb, result, CGAL::parameters::throw_on_self_intersection(checkCut));
    } catch (...) {
        out.ok = false;
    }
    const double s = since(t);
    // Volume is defined only for a closed mesh, so a failed union reports 0 instead of measuring.
    out.volume = out.ok ? PMP::volume(result) : 0.0;
    out.faces = result.number_of_faces();
    return s;
}

// The try block spans the whole body, building included. Its handler needs no return value because
// raised does not return.
double selfIntersects(const FlatMesh& m, bool& crossing)
try {
    const Mesh mesh = build(m);
    const auto t = Clock::now();
    crossing = PMP::does_self_intersect(mesh);
    return since(t);
} catch (const std::exception& e) {
    raised(e.what());
}

double selfIntersectsSoup(const FlatMesh& soup, bool& crossing)
try {
    const auto t = Clock::now();
    const Mesh mesh = soupMesh<Mesh>(soup);
    crossing = PMP::does_self_intersect(mesh);
    return since(t);
} catch (const std::exception& e) {
    raised(e.what());
}

double split(const FlatMesh& m, const Plane& plane, bool check, bool& crossing, double& area)
try {
    const auto t = Clock::now();
    Mesh mesh = build(m);
    // Without check the test is skipped and crossing is false, which then means untested.
    crossing = check && PMP::does_self_intersect(mesh);
    PMP::split(mesh, K::Plane_3(plane.a, plane.b, plane.c, plane.d));
    const double s = since(t);
    // Measured after the clock has stopped. The split leaves the cut open, so no section area is
    // included.
    area = PMP::area(mesh);
    return s;
} catch (const std::exception& e) {
    raised(e.what());
}

namespace {

// Both closed sides of `mesh` by the plane; the seconds since `t` when they
// are made.
double closedSides(Mesh& mesh, const Plane& plane, Clock::time_point t, bool& closed, double& area)
{
    CGAL::Bbox_3 box = PMP::bbox(mesh);
    // The margin keeps the box's walls off the mesh's outermost faces, so only the plane cuts it:
    // an extent of 50 gets 1 on each side, an extent of 500 gets 5.
    const double dx = std::max(1.0, (box.xmax() - box.xmin()) / 100);
    const double dy = std::max(1.0, (box.ymax() - box.ymin()) / 100);
    const double dz = std::max(1.0, (box.zmax() - box.zmin()) / 100);
    box = CGAL::Bbox_3(box.xmin() - dx, box.ymin() - dy, box.zmin() - dz, box.xmax() + dx,
                       box.ymax() + dy, box.zmax() + dz);
    Mesh clipper, below, above;
    // Makes the closed part of the box on the plane's negative side. The function belongs to
    // CGAL's internal namespace, so its signature may change with a CGAL upgrade.
    PMP::internal::clip_to_bbox(K::Plane_3(plane.a, plane.b, plane.c, plane.d), box, clipper,
                                CGAL::parameters::default_values());
    // Only the entries set here are computed, so one corefinement yields both sides: mesh within
    // the clipper, and mesh minus the clipper.
    std::array<boost::optional<Mesh*>, 4> out;
    out[PMP::Corefinement::INTERSECTION] = &below;
    out[PMP::Corefinement::TM1_MINUS_TM2] = &above;
    const std::array<bool, 4> manifold =
        PMP::corefine_and_compute_boolean_operations(mesh, clipper, out);
    const double s = since(t);
    closed = manifold[PMP::Corefinement::INTERSECTION] &&
             manifold[PMP::Corefinement::TM1_MINUS_TM2] && CGAL::is_closed(below) &&
             CGAL::is_closed(above);
    // Each side has its own cap, so the section counts twice: a unit cube cut halfway gives 6 + 2
    // = 8.
    area = PMP::area(below) + PMP::area(above);
    return s;
}

} // namespace

double splitClosed(const FlatMesh& m, const Plane& plane, bool check, bool& crossing, bool& closed,
                   double& area)
try {
    const auto t = Clock::now();
    Mesh mesh = build(m);
    crossing = check && PMP::does_self_intersect(mesh);
    return closedSides(mesh, plane, t, closed, area);
} catch (const std::exception& e) {
    raised(e.what());
}

double splitClosedSoup(const FlatMesh& soup, const Plane& plane, bool& closed, double& area)
try {
    const auto t = Clock::now();
    Mesh mesh = soupMesh<Mesh>(soup);
    return closedSides(mesh, plane, t, closed, area);
} catch (const std::exception& e) {
    raised(e.what());
}

namespace {

// Builds the mesh, optionally tests it, and hands every plane's polylines to
// `take`. Timed: all of it.
double slicing(const FlatMesh& m, const std::vector<Plane>& planes, bool check, bool& crossing,
               const std::function<void(const std::vector<K::Point_3>&, const Plane&)>& take)
try {
    const auto t = Clock::now();
    Mesh mesh = build(m);
    crossing = check && PMP::does_self_intersect(mesh);
    // One slicer serves all planes, so its search tree over the mesh is built once.
    CGAL::Polygon_mesh_slicer<Mesh, K> slicer(mesh);
    for (const Plane& p : planes) {
        std::vector<std::vector<K::Point_3>> lines;
        slicer(K::Plane_3(p.a, p.b, p.c, p.d), std::back_inserter(lines));
        // The callback runs inside the timed span, so filling loops counts towards the time.
        for (const std::vector<K::Point_3>& line : lines)
            take(line, p);
    }
    return since(t);
} catch (const std::exception& e) {
    raised(e.what());
}

} // namespace

double slice(const FlatMesh& m, const std::vector<Plane>& planes, bool check, bool& crossing,
             size_t& loops)
{
    loops = 0;
    // Counts open polylines as well as closed ones, unlike sliceAndFill.
    return slicing(m, planes, check, crossing,
                   [&](const std::vector<K::Point_3>&, const Plane&) { ++loops; });
}

double sliceAndFill(const FlatMesh& m, const std::vector<Plane>& planes, bool check, bool& crossing,
                    size_t& loops, size_t& triangles, double& area)
{
    loops = 0;
    triangles = 0;
    area = 0;
    return slicing(m, planes, check, crossing,
                   [&](const std::vector<K::Point_3>& line, const Plane& p) {
                       // The smallest closed loop is a triangle, three points plus the repeated
                       // first; open polylines enclose nothing and are not counted.
                       if (line.size() >= 4 && line.front() == line.back()) {
                           ++loops;
                           fillLoop(line, p, triangles, area);
                       }
                   });
}

} // namespace cgalchecked
