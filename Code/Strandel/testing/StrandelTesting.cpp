#include "StrandelTesting.h"

#include "CQnDelaunay.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "DelaunayCore.h"

#include <ctime>

namespace strandeltest {

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

} // namespace

TestMesh TestMesh::moved(double dx, double dy, double dz) const
{
    TestMesh b = *this;
    for (Vask::CGeoPoint3d& p : b.points)
        p = Vask::CGeoPoint3d(p.x + dx, p.y + dy, p.z + dz);
    return b;
}

Vask::CGeoTriangleTopology TestMesh::topology() const
{
    std::vector<std::vector<int>> lists;
    lists.reserve(tris.size());
    for (const auto& t : tris)
        lists.push_back({t[0], t[1], t[2]});
    Vask::CGeoTriangleTopology topo;
    topo.set(points, lists);
    return topo;
}

size_t coreTriangles(const std::vector<Vask::CGeoPoint3d>& points)
{
    QmdTriMesh::DelaunayCore dt;
    dt.reserve(points.size());
    for (const Vask::CGeoPoint3d& p : points)
        dt.addPoint(p.x, p.y);
    dt.triangulate();
    std::vector<std::array<int, 3>> tris;
    dt.finiteTriangles(tris);
    return tris.size();
}

StoreTriangulation triangulateIntoStore(const std::vector<Vask::CGeoPoint3d>& points,
                                        const std::vector<Vask::CGeoPolyline3d>& constraints,
                                        bool splitConstraints, double mergeRadius, bool makeIndex)
{
    StoreTriangulation run;
    QmdTriMesh::CQnMeshData data;
    QmdTriMesh::CQnDelaunay tri(&data);
    tri.splitConstraints = splitConstraints;
    tri.mergeRadius = mergeRadius;
    tri.triangulate(Vask::CGeoPolyline3d(), {}, constraints, points, {});
    if (makeIndex) {
        // The store makes its triangle octree when first asked for it.
        const double c0 = cpuSeconds();
        run.indexed = data.triangleIndex() != nullptr;
        run.indexSeconds = cpuSeconds() - c0;
    }
    run.triangles = data.triangles().size();
    run.recordsMiB =
        static_cast<double>(data.vertices().size() * sizeof(QmdTriMesh::MeshVertex) +
                            data.edges().size() * sizeof(QmdTriMesh::MeshEdge) +
                            data.triangles().size() * sizeof(QmdTriMesh::MeshTriangle)) /
        (1024.0 * 1024.0);
    run.crossingPoints = tri.report().crossingPoints;
    run.lostConstraints = tri.report().lostConstraints.size();
    return run;
}

struct MeshQueries::Store {
    QmdTriMesh::CQnMeshData data;
    QmdTriMesh::CQnMeshQuery query{&data};
};

MeshQueries::MeshQueries() : m_store(new Store) {}

MeshQueries::~MeshQueries() = default;

void MeshQueries::load(const TestMesh& mesh)
{
    m_store->data.setTopology(mesh.topology(), true, 1e-10);
}

void MeshQueries::makePlanIndex() { m_store->data.planIndex(); }

void MeshQueries::makeNearIndex() { m_store->data.nearIndex(); }

void MeshQueries::makeTriangleIndex() { m_store->data.triangleIndex(); }

bool MeshQueries::topZAt(double x, double y, double& z, double tol) const
{
    return m_store->query.topZAt(x, y, z, tol);
}

double MeshQueries::sumOfTopHeights(const std::vector<std::pair<double, double>>& xy,
                                    double tol) const
{
    double sum = 0.0;
    for (const auto& q : xy) {
        double z = 0;
        if (m_store->query.topZAt(q.first, q.second, z, tol))
            sum += z;
    }
    return sum;
}

void MeshQueries::ubieties(const std::vector<Vask::CGeoPoint3d>& points,
                           const Vask::CGeoVector3d& direction, std::vector<int>& out) const
{
    out.resize(points.size());
    for (size_t k = 0; k < points.size(); ++k)
        out[k] = m_store->query.ubietyOfPoint(points[k], direction);
}

bool MeshQueries::projectPolyline(const std::vector<Vask::CGeoPoint3d>& points, bool closed,
                                  std::vector<Vask::CGeoPolyline3d>& out, double tol) const
{
    return m_store->query.projectPolyline(points, closed, out, tol);
}

} // namespace strandeltest
