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

// The engine's plan Delaunay core over the points: the number of finite
// triangles.
size_t coreTriangles(const std::vector<Vask::CGeoPoint3d>& points);

// One run of the engine's triangulator into a mesh store.
struct StoreTriangulation {
    size_t triangles = 0;
    double recordsMiB = 0.0;   // the store's vertex, edge and triangle records
    bool indexed = false;      // the triangle octree was made
    double indexSeconds = 0.0; // processor time of making it
    size_t crossingPoints = 0;
    size_t lostConstraints = 0;
};
StoreTriangulation triangulateIntoStore(const std::vector<Vask::CGeoPoint3d>& points,
                                        const std::vector<Vask::CGeoPolyline3d>& constraints,
                                        bool splitConstraints, double mergeRadius, bool makeIndex);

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
// The engine's intersection lines of two meshes, linked into polylines.
bool engineIntersectionLines(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                             std::vector<Vask::CGeoPolyline3d>& lines);

} // namespace strandeltest
