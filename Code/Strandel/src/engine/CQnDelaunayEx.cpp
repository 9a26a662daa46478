/*
 * Embeds polylines into a triangulation the store already holds, in two phases that must run in
 * order. addConstraint only gathers: it matches or creates vertices and records edges between
 * them, leaving the triangles alone. insert then connects the created vertices one by one and
 * enforces the recorded edges, because an edge can only be forced between vertices that already
 * have triangles. Problems met on the way end up in the report.
 */
#include "CQnDelaunayEx.h"

#include "CGeoTol.h"

#include <stdexcept>

namespace QmdTriMesh {

CQnDelaunayEx::CQnDelaunayEx(CQnMeshData* store) : CQnDelaunay(store)
{
    splitConstraints = false;
    mergeRadius = 0.01;
}

CQnDelaunayEx::~CQnDelaunayEx()
{
    // The store keeps the modified triangulation.
    m_store = nullptr;
}

bool CQnDelaunayEx::addConstraint(const std::vector<CGeoPoint3d>& points, bool closed)
{
    if (points.size() < 2 || !m_store)
        return false;
    // The vertex count stands for "nothing else was added since": if it differs from the one
    // remembered at the end of the last call, the search is built anew.
    if (!m_finder || m_finderRadius != mergeRadius || m_finderCount != m_store->vertices().size()) {
        m_finder = std::make_unique<VertexFinder>(*m_store, mergeRadius, false);
        m_finderRadius = mergeRadius;
    }
    std::vector<MeshVertex*> w;
    w.reserve(points.size());
    for (const CGeoPoint3d& p : points) {
        MeshVertex* v = m_finder->find(p);
        if (!v) {
            const size_t before = m_store->vertices().size();
            v = m_store->addVertex(p, -1);
            if (m_store->vertices().size() != before)
                m_finder->added(v);
            newVertices.push_back(v);
        }
        w.push_back(v);
    }
    m_finderCount = m_store->vertices().size();
    addConstraintChain(w, closed);
    return true;
}

bool CQnDelaunayEx::insert()
{
    if (!m_store)
        return false;
    if (m_constraints.empty())
        return true;
    m_finder.reset();
    m_report = DelaunayReport();
    bool result = false;
    try {
        const double eq = Vask::CGeoContext::gTol.equalPoint();
        for (MeshVertex* v : newVertices)
            if (!insertVertexIndexed(v, eq))
                m_report.droppedPoints.push_back(v->point());
        // Built once for the whole loop, since recoverConstraint looks up vertices in it but adds
        // none.
        m_store->buildVertexIndex();
        for (const ConstraintEdge& e : m_constraints)
            recoverConstraint(e);
        m_store->releaseVertexIndex();
        // Edges with an unconnected end could not be enforced.
        for (const ConstraintEdge& e : m_constraints)
            if (e.start->triangles.empty() || e.end->triangles.empty())
                m_report.lostConstraints.push_back({e.start->point(), e.end->point()});
        result = !m_store->triangles().empty();
    } catch (const std::exception&) {
        // An exception can skip the release above, so the index is dropped here too.
        m_store->releaseVertexIndex();
        result = false;
    }
    m_store->recomputeExtents();
    m_store->requestTriangleIndex();
    return result;
}

} // namespace QmdTriMesh
