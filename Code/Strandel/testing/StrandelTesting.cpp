/*
 * Builds closed test meshes, a sphere and a gridded box, and gives tests plain entry points to the
 * engine's triangulation, queries, booleans and intersection lines. Each wrapper class owns its
 * engine objects through one pointer to a private struct, so their state lasts from the filling
 * call to the reading ones: triangulate() or load() comes first, and counts, samples and queries
 * then read the same store. The free functions keep nothing between calls.
 */
#include "StrandelTesting.h"

#include "CQnDelaunay.h"
#include "CQnMeshData.h"
#include "CQnMeshQuery.h"
#include "DelaunayCore.h"
#include "MeshEngineBridge.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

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

// A sphere of radius r about c from an icosahedron split `level` times.
TestMesh icosphere(const Vask::CGeoPoint3d& c, double r, int level)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    // The 12 corners lie at one distance from the origin, sqrt(1 + t * t), about 1.902; unit()
    // brings them to 1 before the first split.
    std::vector<std::array<double, 3>> p{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                         {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                         {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> f{{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                      {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                      {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                      {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto unit = [](std::array<double, 3> v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    for (auto& v : p)
        v = unit(v);
    // Each round turns a triangle into four, in the parent's winding: level 0 has 20 triangles on
    // 12 points, level 1 has 80 on 12 + 30 = 42.
    for (int k = 0; k < level; ++k) {
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            // Two neighbouring triangles run along their common edge in opposite directions; the
            // sorted key lets both find one middle point. Without it each would add its own and
            // the surface would be open along the edge.
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            const auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            // The sum need not be halved, as unit() scales it to the sphere in any case.
            p.push_back(unit({p[a][0] + p[b][0], p[a][1] + p[b][1], p[a][2] + p[b][2]}));
            return mid[key] = static_cast<int>(p.size()) - 1;
        };
        std::vector<std::array<int, 3>> g;
        for (const auto& tri : f) {
            const int a = middle(tri[0], tri[1]), b = middle(tri[1], tri[2]),
                      d = middle(tri[2], tri[0]);
            g.push_back({tri[0], a, d});
            g.push_back({tri[1], b, a});
            g.push_back({tri[2], d, b});
            g.push_back({a, b, d});
        }
        f.swap(g);
    }
    TestMesh b;
    for (const auto& v : p)
        b.points.emplace_back(c.x + r * v[0], c.y + r * v[1], c.z + r * v[2]);
    b.tris = f;
    return b;
}

// The box [lo, hi] with every face split into n x n cells, outward facing.
TestMesh gridBox(const Vask::CGeoPoint3d& lo, const Vask::CGeoPoint3d& hi, int n)
{
    TestMesh m;
    std::map<std::array<int, 3>, int> index;
    // Keyed by whole grid steps instead of coordinates, so cells and faces that meet share a point
    // exactly. For n = 2 that gives 26 points, the 27 grid nodes less the one inside, and 48
    // triangles. An n of 0 returns an empty mesh.
    auto vertex = [&](int i, int j, int k) {
        const auto it = index.find({i, j, k});
        if (it != index.end())
            return it->second;
        m.points.emplace_back(lo.x + (hi.x - lo.x) * static_cast<double>(i) / n,
                              lo.y + (hi.y - lo.y) * static_cast<double>(j) / n,
                              lo.z + (hi.z - lo.z) * static_cast<double>(k) / n);
        return index[{i, j, k}] = static_cast<int>(m.points.size()) - 1;
    };
    // Each face: a fixed axis at 0 or n, two running axes, and whether the
    // running axes' order faces outward.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // u, v and the axis follow in cyclic order, so the corners listed below run
            // counter-clockwise seen from the axis's positive end; for axis 1, u is z and v is x.
            // The side at 0 looks the other way and its triangles are reversed.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b) {
                    std::array<int, 4> q;
                    const int corners[4][2] = {{a, b}, {a + 1, b}, {a + 1, b + 1}, {a, b + 1}};
                    for (int c = 0; c < 4; ++c) {
                        int ijk[3];
                        ijk[axis] = side ? n : 0;
                        ijk[u] = corners[c][0];
                        ijk[v] = corners[c][1];
                        q[c] = vertex(ijk[0], ijk[1], ijk[2]);
                    }
                    if (side)
                        m.tris.insert(m.tris.end(), {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}});
                    else
                        m.tris.insert(m.tris.end(), {{q[0], q[2], q[1]}, {q[0], q[3], q[2]}});
                }
        }
    return m;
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
    // Declared before tri, so destroyed after it: the triangulator still finds the store it
    // empties when it goes.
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
    // The empty arguments leave constraints and points as the whole input; both settings are
    // written on each call, so neither carries over from an earlier one.
    return tri.triangulate(Vask::CGeoPolyline3d(), {}, constraints, points, {});
}

bool TriangulatedStore::makeTriangleIndex() { return m_store->data.triangleIndex() != nullptr; }

size_t TriangulatedStore::vertices() const { return m_store->data.vertices().size(); }

size_t TriangulatedStore::edges() const { return m_store->data.edges().size(); }

size_t TriangulatedStore::triangles() const { return m_store->data.triangles().size(); }

size_t TriangulatedStore::borderEdges() const
{
    size_t n = 0;
    // Exactly one side has a triangle: two triangles sharing an edge give 4 of their 5 edges. An
    // edge with none is not counted.
    for (const QmdTriMesh::MeshEdge* e : m_store->data.edges())
        n += (e->t0 == nullptr) != (e->t1 == nullptr) ? 1 : 0;
    return n;
}

double TriangulatedStore::recordsMiB() const
{
    const QmdTriMesh::CQnMeshData& d = m_store->data;
    // Counts times record sizes: what a record holds outside itself, and any index, is not
    // included.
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
    // The division rounds down, so more than count may come back: 10 triangles with count 3 give
    // step 3 and take numbers 0, 3, 6 and 9. A count of 0 is treated as 1, and the step stays at
    // least 1 so that the modulo below is valid.
    const size_t step = std::max<size_t>(1, tris.size() / std::max<size_t>(count, 1));
    size_t k = 0;
    for (const QmdTriMesh::MeshTriangle* t : tris)
        if (k++ % step == 0)
            out.push_back({t->v[0]->point(), t->v[1]->point(), t->v[2]->point()});
    return out;
}

struct MeshQueries::Store {
    // Declared first so that it outlives the query built on its address.
    QmdTriMesh::CQnMeshData data;
    QmdTriMesh::CQnMeshQuery query{&data};
};

MeshQueries::MeshQueries() : m_store(new Store) {}

MeshQueries::~MeshQueries() = default;

void MeshQueries::load(const TestMesh& mesh)
{
    // The new mesh replaces the one loaded before; points within 1e-10 of each other become one
    // vertex.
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
        // A place where topZAt() returns false adds nothing, so the sum alone does not tell a miss
        // from a height of 0.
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

bool engineSolidBoolean(Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b, int op)
{
    using QmdTriMesh::SolidOperation;
    // Any op other than 0 and 1 means difference. a is passed on as changeable, so a caller that
    // still needs it must keep a copy.
    return QmdTriMesh::solidBoolean(a, b,
                                    op == 0   ? SolidOperation::Union
                                    : op == 1 ? SolidOperation::Intersection
                                              : SolidOperation::Difference);
}

struct SolidOperandStores::Stores {
    QmdTriMesh::CQnMeshData a, b;
};

SolidOperandStores::SolidOperandStores() : m_stores(new Stores) {}

SolidOperandStores::~SolidOperandStores() = default;

bool SolidOperandStores::load(const Vask::CGeoMeshTrangular3d& a,
                              const Vask::CGeoMeshTrangular3d& b)
{
    // Both stores start empty on each load, and what is loaded stays until clear(), the next load
    // or destruction.
    clear();
    return QmdTriMesh::loadSolidOperands(a, b, m_stores->a, m_stores->b);
}

void SolidOperandStores::clear()
{
    m_stores->a.clear();
    m_stores->b.clear();
}

bool engineIntersectionLines(const Vask::CGeoMeshTrangular3d& a, const Vask::CGeoMeshTrangular3d& b,
                             std::vector<Vask::CGeoPolyline3d>& lines)
{
    return QmdTriMesh::meshIntersectLines(a, b, lines);
}

} // namespace strandeltest
