#pragma once
// What the kernel's tests and the benchmarks share of the mesh engine: test
// meshes as triangle soups, the engine's triangulations and its queries over
// a mesh store, reached without the engine's own headers.
#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "CGeoMeshTrangular3d.h"
#include "CGeoPoint3d.h"
#include "CGeoPolyline3d.h"
#include "CGeoTriangleTopology.h"

namespace strandeltest {

// A triangle soup with shared corners; triangles counter-clockwise seen from
// outside.
struct TestMesh {
    std::vector<Vask::CGeoPoint3d> points;
    std::vector<std::array<int, 3>> tris;

    TestMesh moved(double dx, double dy, double dz) const;
    Vask::CGeoTriangleTopology topology() const;
};

// The same mesh in a CGAL surface mesh (a CGAL::Surface_mesh of the
// kernel's points), for the checks and benchmarks that compare with CGAL.
template <class Mesh> Mesh cgalMeshOf(const TestMesh& mesh)
{
    Mesh m;
    std::vector<typename Mesh::Vertex_index> v;
    v.reserve(mesh.points.size());
    for (const Vask::CGeoPoint3d& p : mesh.points)
        v.push_back(m.add_vertex(typename Mesh::Point(p.x, p.y, p.z)));
    for (const auto& t : mesh.tris)
        m.add_face(v[t[0]], v[t[1]], v[t[2]]);
    return m;
}

// A sphere of radius r about c from an icosahedron split `level` times
// (20 x 4^level triangles).
TestMesh icosphere(const Vask::CGeoPoint3d& c, double r, int level);

// The box [lo, hi] with every face split into n x n cells (12 n^2
// triangles), outward facing.
TestMesh gridBox(const Vask::CGeoPoint3d& lo, const Vask::CGeoPoint3d& hi, int n);

// The engine's plan Delaunay core over the points: the number of finite
// triangles.
size_t coreTriangles(const std::vector<Vask::CGeoPoint3d>& points);

// The engine's triangulator run into a mesh store that stays for the
// checks afterwards.
class TriangulatedStore {
public:
    TriangulatedStore();
    ~TriangulatedStore();
    TriangulatedStore(const TriangulatedStore&) = delete;
    TriangulatedStore& operator=(const TriangulatedStore&) = delete;

    // Empties the store and triangulates the points and constraint lines
    // into it (no boundary, no holes); answers the triangulator's result.
    bool triangulate(const std::vector<Vask::CGeoPoint3d>& points,
                     const std::vector<Vask::CGeoPolyline3d>& constraints, bool splitConstraints,
                     double mergeRadius);
    // Makes the triangle octree that later queries use (the store makes it
    // when first asked for it); answers whether there is one.
    bool makeTriangleIndex();

    size_t vertices() const;
    size_t edges() const;
    size_t triangles() const;
    // Triangles with an edge on the border (an edge with one triangle).
    size_t borderEdges() const;
    // What the vertex, edge and triangle records take by themselves.
    double recordsMiB() const;
    size_t crossingPoints() const;
    size_t lostConstraints() const;
    // The corners of every k-th triangle in the store's triangle order,
    // about `count` of them.
    std::vector<std::array<Vask::CGeoPoint3d, 3>> sampleTriangles(size_t count) const;

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

// A mesh store with the engine's queries over it.
class MeshQueries {
public:
    MeshQueries();
    ~MeshQueries();
    MeshQueries(const MeshQueries&) = delete;
    MeshQueries& operator=(const MeshQueries&) = delete;

    // Takes the mesh in (corners merged within 1e-10).
    void load(const TestMesh& mesh);
    void makePlanIndex();
    void makeNearIndex();
    void makeTriangleIndex();

    bool topZAt(double x, double y, double& z, double tol) const;
    // The sum of the top heights found at the plan points.
    double sumOfTopHeights(const std::vector<std::pair<double, double>>& xy, double tol) const;
    // ubietyOfPoint for each point along the direction.
    void ubieties(const std::vector<Vask::CGeoPoint3d>& points, const Vask::CGeoVector3d& direction,
                  std::vector<int>& out) const;
    bool projectPolyline(const std::vector<Vask::CGeoPoint3d>& points, bool closed,
                         std::vector<Vask::CGeoPolyline3d>& out, double tol) const;

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

// The engine's solid boolean (0 union, 1 intersection, 2 difference) of
// two closed meshes, as the kernel's solids run it with the engine
// selected: a replaced by the result, or false with a unchanged.
bool engineSolidBoolean(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b, int op);
// Two closed meshes refused or loaded into the engine's stores as its solid
// boolean does before it cuts them; the stores stay until clear() or the
// end of the object.
class SolidOperandStores {
public:
    SolidOperandStores();
    ~SolidOperandStores();
    SolidOperandStores(const SolidOperandStores&) = delete;
    SolidOperandStores& operator=(const SolidOperandStores&) = delete;

    // False when the engine's boolean would refuse the operands.
    bool load(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b);
    void clear();

private:
    struct Stores;
    std::unique_ptr<Stores> m_stores;
};
// The engine's intersection lines of two meshes, linked into polylines.
bool engineIntersectionLines(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                             std::vector<Vask::CGeoPolyline3d>& lines);

} // namespace strandeltest
