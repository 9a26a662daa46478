// Plan-point questions about a mesh store: the triangles near a point and the
// heights where a vertical line meets the mesh.
#include "CQnMeshQuery.h"

#include "CGeoTol.h"
#include "MeshPrimitives.h"

#include <algorithm>

using Vask::CGeoPoint3d;
using Vask::CGeoVector3d;

namespace QmdTriMesh {

namespace {

double equalPoint() { return Vask::CGeoContext::gTol.equalPoint(); }

// The vertical-line heights at (x, y) with the intersection tolerance tol.
void heightsAt(const std::vector<MeshTriangle*>& tris, double x, double y, double tol,
               std::vector<double>& out)
{
    const CGeoPoint3d p(x, y, 0.0);
    const CGeoVector3d up(0.0, 0.0, 1.0);
    for (const MeshTriangle* t : tris) {
        CGeoPoint3d hit;
        if (intersectLineTriangle3d(p, up, t->v[0]->point(), t->v[1]->point(), t->v[2]->point(),
                                    hit, tol) == 1)
            out.push_back(hit.z);
    }
}

bool planHeights(const CQnMeshQuery& q, double x, double y, double tol, std::vector<double>& out)
{
    std::vector<MeshTriangle*> tris;
    q.trianglesNear(CGeoPoint3d(x, y, 0.0), tris, false);
    if (tris.empty())
        return false;
    heightsAt(tris, x, y, equalPoint(), out);
    if (out.empty())
        heightsAt(tris, x, y, tol, out);
    if (out.empty())
        return false;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

} // namespace

void CQnMeshQuery::trianglesNear(const CGeoPoint3d& point, std::vector<MeshTriangle*>& triangles,
                                 bool useZ) const
{
    triangles.clear();
    const BoxOctree* index = m_store ? m_store->triangleIndex() : nullptr;
    if (!index || !index->root())
        return;
    const double e = equalPoint();
    const OctBox& root = index->root()->box();
    const OctBox box(point.x - e, point.y - e, useZ ? point.z - e : root.lo[2], point.x + e,
                     point.y + e, useZ ? point.z + e : root.hi[2]);
    std::vector<void*> found;
    index->queryBox(box, found);
    triangles.reserve(found.size());
    for (void* p : found)
        triangles.push_back(static_cast<MeshTriangle*>(p));
}

bool CQnMeshQuery::queryAtPlanPoint(double x, double y, std::vector<double>& heights,
                                    double tol) const
{
    std::vector<double> list;
    if (!planHeights(*this, x, y, tol, list))
        return false;
    heights.swap(list);
    return true;
}

bool CQnMeshQuery::topZAt(double x, double y, double& z, double tol) const
{
    std::vector<double> list;
    if (!planHeights(*this, x, y, tol, list))
        return false;
    z = list.back();
    return true;
}

} // namespace QmdTriMesh
