// CGAL's union, self-intersection test, plane split and slicer, compiled
// with the adapter's precondition settings (preconditions raise, inner
// assertions off), for the benchmarks that set the adapter against CGAL.
// Meshes go in as flat arrays and are built inside; each function times
// only what its comment names and answers the seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#define VY_CGAL_CHECKED_PEER __attribute__((visibility("default")))

namespace cgalchecked {

// x, y, z per point and three point numbers per triangle.
struct FlatMesh {
    std::vector<double> points;
    std::vector<uint64_t> triangles;
};

// A plane a x + b y + c z + d = 0.
struct Plane {
    double a, b, c, d;
};

struct UnionResult {
    bool ok = false;
    double volume = 0;
    size_t faces = 0;
};

// corefine_and_compute_union of the two closed meshes (built untimed);
// `checkCut` refuses operands crossing themselves where the cut reaches, as
// the adapter does. Timed: the union alone.
VY_CGAL_CHECKED_PEER double unionOf(const FlatMesh& a, const FlatMesh& b, bool checkCut,
                                    UnionResult& out);

// does_self_intersect on the mesh (built untimed). Timed: the test alone.
VY_CGAL_CHECKED_PEER double selfIntersects(const FlatMesh& m, bool& crossing);

// does_self_intersect on the mesh of a triangle soup (three unshared points
// per triangle), which is built first: equal points become one vertex
// through a hash on their exact coordinates. Timed: the build and the test.
VY_CGAL_CHECKED_PEER double selfIntersectsSoup(const FlatMesh& soup, bool& crossing);

// Builds the mesh, optionally tests it for self-intersections, then splits
// it by the plane. Timed: all of it. `area` is the split mesh's surface.
VY_CGAL_CHECKED_PEER double split(const FlatMesh& m, const Plane& plane, bool check, bool& crossing,
                                  double& area);

// Builds the mesh, optionally tests it for self-intersections, then splits
// it by the plane into its two closed sides: one corefinement with the
// part of the mesh's box (grown by 1 % a side, at least 1) below the plane,
// whose intersection is the side below and whose difference the side
// above. Timed: all of it. `area` is the two sides' surface together; false
// in `closed` when either side would not be a manifold.
VY_CGAL_CHECKED_PEER double splitClosed(const FlatMesh& m, const Plane& plane, bool check,
                                        bool& crossing, bool& closed, double& area);

// As `splitClosed` without the test, the mesh built from a triangle soup
// (three unshared points per triangle) as `selfIntersectsSoup` builds it.
// Timed: the build and both sides.
VY_CGAL_CHECKED_PEER double splitClosedSoup(const FlatMesh& soup, const Plane& plane, bool& closed,
                                            double& area);

// Builds the mesh, optionally tests it for self-intersections, then slices
// it by every plane with one Polygon_mesh_slicer. Timed: all of it. `loops`
// counts the polylines over all planes.
VY_CGAL_CHECKED_PEER double slice(const FlatMesh& m, const std::vector<Plane>& planes, bool check,
                                  bool& crossing, size_t& loops);

// As `slice`, then the flat face each closed loop bounds: the loop turned
// into its plane (about its first point), a constrained Delaunay
// triangulation of its points with its edges as constraints, and the
// triangles inside the loop kept. Timed: all of it. `loops` counts the
// closed loops, `triangles` and `area` the kept triangles.
VY_CGAL_CHECKED_PEER double sliceAndFill(const FlatMesh& m, const std::vector<Plane>& planes,
                                         bool check, bool& crossing, size_t& loops,
                                         size_t& triangles, double& area);

} // namespace cgalchecked
