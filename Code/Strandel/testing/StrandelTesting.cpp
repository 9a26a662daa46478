#include "StrandelTesting.h"

#include "CQnDelaunay.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "DelaunayCore.h"

#include <algorithm>

namespace strandeltest {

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

// The triangulator empties its store when it goes: it stays with it.
struct TriangulatedStore::Store {
    QmdTriMesh::CQnMeshData data;
    QmdTriMesh::CQnDelaunay tri{&data};
};

TriangulatedStore::TriangulatedStore() : m_store(new Store) {}

TriangulatedStore::~TriangulatedStore() = default;

bool TriangulatedStore::triangulate(const std::vector<Vask::CGeoPoint3d>& points,
                                    const std::vector<Vask::CGeoPolyline3d>& constraints,
                                    bool splitConstraints, double mergeRadius)
{
    QmdTriMesh::CQnDelaunay& tri = m_store->tri;
    tri.splitConstraints = splitConstraints;
    tri.mergeRadius = mergeRadius;
    return tri.triangulate(Vask::CGeoPolyline3d(), {}, constraints, points, {});
}

bool TriangulatedStore::makeTriangleIndex() { return m_store->data.triangleIndex() != nullptr; }

size_t TriangulatedStore::vertices() const { return m_store->data.vertices().size(); }

size_t TriangulatedStore::edges() const { return m_store->data.edges().size(); }

size_t TriangulatedStore::triangles() const { return m_store->data.triangles().size(); }

size_t TriangulatedStore::borderEdges() const
{
    size_t n = 0;
    for (const QmdTriMesh::MeshEdge* e : m_store->data.edges())
        n += (e->t0 == nullptr) != (e->t1 == nullptr) ? 1 : 0;
    return n;
}

double TriangulatedStore::recordsMiB() const
{
    const QmdTriMesh::CQnMeshData& d = m_store->data;
    return static_cast<double>(d.vertices().size() * sizeof(QmdTriMesh::MeshVertex) +
                               d.edges().size() * sizeof(QmdTriMesh::MeshEdge) +
                               d.triangles().size() * sizeof(QmdTriMesh::MeshTriangle)) /
           (1024.0 * 1024.0);
}

size_t TriangulatedStore::crossingPoints() const { return m_store->tri.report().crossingPoints; }

size_t TriangulatedStore::lostConstraints() const
{
    return m_store->tri.report().lostConstraints.size();
}

std::vector<std::array<Vask::CGeoPoint3d, 3>> TriangulatedStore::sampleTriangles(size_t count) const
{
    std::vector<std::array<Vask::CGeoPoint3d, 3>> out;
    const auto& tris = m_store->data.triangles();
    const size_t step = std::max<size_t>(1, tris.size() / std::max<size_t>(count, 1));
    size_t k = 0;
    for (const QmdTriMesh::MeshTriangle* t : tris)
        if (k++ % step == 0)
            out.push_back({t->v[0]->point(), t->v[1]->point(), t->v[2]->point()});
    return out;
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
