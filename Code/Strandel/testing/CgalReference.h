// CGAL as an independent reference for tests: the polygon-mesh algorithms
// the kernel's results are checked against, compiled once in this library so
// that no test source includes CGAL's heavy headers. Meshes are CGAL surface
// meshes on the kernel with exact predicates and inexact constructions, held
// behind a handle; points, triangles and results cross as plain values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace CgalReference {

struct Point {
    double x = 0, y = 0, z = 0;
};
using Triangle = std::array<Point, 3>;
using Polyline = std::vector<Point>;

// The plane a x + b y + c z + d = 0; clipping keeps its negative side.
struct Plane {
    double a = 0, b = 0, c = 0, d = 0;
    Plane opposite() const { return {-a, -b, -c, -d}; }
};

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(const Mesh& other);
    Mesh& operator=(Mesh&& other) noexcept;

    // The points as vertices in their order and the faces by their indices;
    // a face CGAL refuses (it would not keep a polygon mesh) is left out.
    static Mesh indexed(const std::vector<Point>& points,
                        const std::vector<std::array<int, 3>>& faces);
    // The same, a vertex where faces meet only at that point (a body
    // pinched there) given once to each fan of faces around it, as CGAL's
    // soup orientation makes it; the faces' turn is kept where it is
    // consistent.
    static Mesh indexedSplittingPinches(const std::vector<Point>& points,
                                        const std::vector<std::array<int, 3>>& faces);
    // The triangles with equal corners shared; an empty mesh when a face
    // would not keep a polygon mesh.
    static Mesh ofTriangles(const std::vector<Triangle>& triangles);
    // The points and faces as CGAL's conversion of a polygon soup makes
    // them a mesh, whatever the order of the faces, when they make one
    // (every edge of at most two faces running along it in opposite
    // directions, every vertex with a single fan of faces); else an empty
    // mesh with `polygonMesh` false.
    static Mesh soup(const std::vector<Point>& points, const std::vector<std::array<int, 3>>& faces,
                     bool& polygonMesh);

    // Adds a vertex and a polygon on vertices added before; false when CGAL
    // refuses the face.
    std::size_t addVertex(const Point& p);
    bool addFace(const std::vector<std::size_t>& vertices);
    // Splits polygons into triangles.
    void triangulateFaces();

    bool empty() const;
    std::size_t numberOfFaces() const;
    std::size_t numberOfVertices() const;
    bool closed() const;
    bool selfIntersects() const;
    // Whether its faces, points at one place made one, make a polygon mesh
    // (no point where two of its fans of faces touch).
    bool polygonMeshOnceMerged() const;
    bool outwardOriented() const;
    double volume() const;
    double area() const;

    // Keeps the part on the plane's negative side; with `closeVolume` the
    // cut of a closed mesh is closed by its section.
    void clip(const Plane& plane, bool closeVolume);
    // Keeps the part inside the closed mesh `by`.
    void clip(const Mesh& by, bool closeVolume);

    // The signed volume of each connected component, in CGAL's numbering of
    // the components: the sum over its faces of det(p0, p1, p2) / 6 about
    // the origin, faces in the mesh's order.
    std::vector<double> componentVolumes() const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// CGAL's side-of-mesh test and an AABB tree of the faces of a mesh.
class Locator {
public:
    explicit Locator(const Mesh& mesh);
    ~Locator();
    Locator(const Locator&) = delete;
    Locator& operator=(const Locator&) = delete;

    // Inside the closed mesh (on its bounded side).
    bool inside(const Point& p) const;
    double squaredDistance(const Point& p) const;
    // The first face the ray from `origin` along `direction` meets: false
    // when none; `isPoint` false when the ray meets it in a segment.
    bool firstHit(const Point& origin, const Point& direction, bool& isPoint, Point& at) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// CGAL's AABB tree over a triangle soup: distances and nearest points.
class TriangleTree {
public:
    explicit TriangleTree(const std::vector<Triangle>& triangles);
    ~TriangleTree();
    TriangleTree(const TriangleTree&) = delete;
    TriangleTree& operator=(const TriangleTree&) = delete;

    double squaredDistance(const Point& p) const;
    Point closest(const Point& p) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// CGAL's test of whether two triangles meet (exact predicates).
bool intersect(const Triangle& a, const Triangle& b);

// CGAL's polylines where the two meshes' surfaces meet.
std::vector<Polyline> surfaceIntersection(const Mesh& a, const Mesh& b);
// Their summed lengths.
double length(const std::vector<Polyline>& lines);

// CGAL's slicer: the polylines where the mesh meets the plane (the borders
// of faces lying in it included).
std::vector<Polyline> slice(const Mesh& mesh, const Plane& plane);
// The area in the plane that the slicer's closed polylines bound, nested by
// depth (a loop inside an odd number of others is a hole); -1 when some
// polyline is not closed.
double sliceArea(const Mesh& mesh, const Plane& plane);

enum class Boolean { Union, Intersection, Difference };
// corefine_and_compute_*: `out` the result, false when CGAL gives none.
// The operands are copies (corefinement changes them).
bool corefine(Mesh a, Mesh b, Boolean op, Mesh& out);
// The same on exact constructions (CGAL::Exact_predicates_exact_
// constructions_kernel), the result's points rounded to doubles.
bool corefineExact(const Mesh& a, const Mesh& b, Boolean op, Mesh& out);

// CGAL's answers for triangles with equal corners shared, in the kernel
// with plain double arithmetic (predicates not exact): the pairs (i < j) of
// crossing faces by their order in `triangles`, and whether they make a
// closed, not self-crossing, outward-facing solid. `allFacesAdded` tells
// whether every face was added.
std::set<std::pair<std::uint32_t, std::uint32_t>>
doubleSelfIntersections(const std::vector<Triangle>& triangles, bool& allFacesAdded);
bool doubleSoundSolid(const std::vector<Triangle>& triangles);

} // namespace CgalReference
