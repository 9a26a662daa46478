// Editing a mesh by its vertices: laying an outline and a point polyline
// into its triangulation, raising the mesh around a vertex with a fall-off,
// and stripping thin triangles from its border.
#include "CQnMeshTrans.h"

#include "CGeoContext.h"
#include "CQnMeshQuery.h"

#include <cmath>
#include <unordered_map>

namespace QmdTriMesh {

namespace {

double eqPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

double fallOffWeight(double u, int32_t mode)
{
    switch (mode) {
    case 0:
        return 1.0 - u;
    case 1:
        return 1.0 - u * u;
    case 2:
        return std::exp(-u * u / 2.0);
    default:
        return 0.0;
    }
}

} // namespace

bool CQnMeshTrans::moveVertices(const std::vector<CGeoPoint3d>& points,
                                const std::vector<CGeoPoint3d>& outline)
{
    if (points.empty())
        return false;
    m_store->resetMarks();
    layPolyline(outline, false, false);
    m_store->resetMarks();
    if (points.size() == 1) {
        double z = 0.0;
        if (!CQnMeshQuery(m_store).topZAt(points[0].x, points[0].y, z, eqPoint()))
            return false;
    } else {
        layPolyline(points, false, false);
        m_store->resetMarks();
    }
    m_store->rebuild();
    std::vector<MeshVertex*> inside;
    return CQnMeshQuery(m_store).verticesInPolygon(outline, inside);
}

bool CQnMeshTrans::moveVertex(const CGeoPoint3d& point, double dz, const double& r, int32_t mode)
{
    const double tol = eqPoint();
    if (!(std::fabs(dz) >= tol) || !std::isfinite(dz) || !std::isfinite(r))
        return false;
    const CQnMeshQuery query(m_store);
    double top = 0.0;
    if (!query.topZAt(point.x, point.y, top, tol))
        return false;
    std::vector<MeshVertex*> around;
    if (!query.verticesAround(point, r, around) || around.empty())
        return false;
    // The new heights first; each vertex then leaves the store's ordered
    // set and comes back at its new place.
    std::vector<std::pair<MeshVertex*, double>> moves;
    for (MeshVertex* v : around) {
        const double d = std::hypot(v->x - point.x, v->y - point.y);
        if (d >= r || std::fabs(d - r) < tol)
            continue;
        const double w = fallOffWeight(d / r, mode);
        if (w != 0.0)
            moves.emplace_back(v, v->z + dz * w);
    }
    for (const auto& m : moves)
        if (!m_store->moveVertex(m.first, CGeoPoint3d(m.first->x, m.first->y, m.second)))
            return false;
    return true;
}

bool CQnMeshTrans::amendEdge(double degrees)
{
    if (!(degrees > 0.0) || !(degrees < 90.0) || m_store->triangles().empty())
        return false;
    const double limit = degrees * M_PI / 180.0;
    std::vector<MeshEdge*> work;
    std::unordered_map<const MeshEdge*, size_t> placeOf;
    for (MeshEdge* e : m_store->edges())
        if ((e->t0 != nullptr) != (e->t1 != nullptr)) {
            placeOf.emplace(e, work.size());
            work.push_back(e);
        }
    // An edge already listed leaves the list; any other joins it.
    auto toggle = [&](MeshEdge* e) {
        const auto it = placeOf.find(e);
        if (it != placeOf.end()) {
            work[it->second] = nullptr;
            placeOf.erase(it);
        } else {
            placeOf.emplace(e, work.size());
            work.push_back(e);
        }
    };
    for (size_t i = 0; i < work.size(); ++i) {
        MeshEdge* e = work[i];
        if (!e)
            continue;
        MeshEdge *e1 = nullptr, *e2 = nullptr;
        if (thinBorderTriangleEdges(e, limit, e1, e2)) {
            MeshTriangle* t = e->t0 ? e->t0 : e->t1;
            toggle(e1);
            toggle(e2);
            placeOf.erase(e);
            work[i] = nullptr;
            m_store->deleteTriangle(t);
            continue;
        }
        placeOf.erase(e);
        work[i] = nullptr;
    }
    m_store->removeFreeVertices();
    // Nothing left is no mesh to write back.
    return !m_store->triangles().empty();
}

} // namespace QmdTriMesh
